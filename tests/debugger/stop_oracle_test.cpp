// The stacks the adapter shows at its stops, against what the plain interpreter says each
// instruction starts with: every contract of the fixtures and the examples with small values
// of its types, and hand rows for each kind of block. The adapter is driven in this process as
// an editor drives it: launch, configurationDone, then stepIn to the end, reading the top frame
// and the stack scope at every stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/fixtures.hpp"
#include "support/stop_oracle.hpp"
#include "support/stop_walk.hpp"

namespace tarvek::test::dap {
namespace {
namespace stop_oracle_test {

namespace fs = std::filesystem;
namespace ti = tarvek::michelson::typed;
using util::Json;

constexpr std::size_t kMaxStops = 3000;

using walk::listText;
using walk::shownOf;
using walk::Stop;
using walk::Stops;
using Shown = walk::Shown;

// An expected stack at a stop of a hand row: the `occurrence`-th stop (from 1) at a position.
struct Expect {
  std::int64_t line, column;
  int occurrence;
  Shown stack;
};

struct Row {
  std::string name;
  std::string launch;  // the launch arguments
  std::vector<Expect> expects;
};

std::string jsonString(const std::string& s) { return util::encodeCompact(Json(s)); }

// A budget that lets most runs finish; each row runs again with a small one (see buildTable).
constexpr const char* kEnv = R"({"now":"2020-01-01T00:00:00Z","instrLimit":200000})";

// The same launch with another step budget.
std::string withBudget(std::string launch, std::uint64_t steps) {
  const std::string from = "\"instrLimit\":200000";
  return launch.replace(launch.find(from), from.size(), "\"instrLimit\":" + std::to_string(steps));
}

std::string launchArgs(const std::string& program, const std::string& parameter, const std::string& storage,
                       const std::string& entrypoint = "") {
  std::string r = "{\"program\":" + jsonString(program) + ",\"parameter\":" + jsonString(parameter) +
                  ",\"storage\":" + jsonString(storage) + ",\"contractEnv\":" + kEnv;
  if (!entrypoint.empty()) r += ",\"entrypoint\":" + jsonString(entrypoint);
  return r + "}";
}

// Compares the adapter's stops with the oracle's run, and with the row's own expectations at
// their stops; the first mismatch, or nothing.
std::optional<std::string> firstMismatch(const Row& row, const oracle::Run& o, const Stops& d) {
  walk::Comparison c;
  c.atStop = [&](std::size_t k, const Stop& s, int seen) -> std::optional<std::string> {
    for (const Expect& e : row.expects)
      if (e.line == s.line && e.column == s.column && e.occurrence == seen && e.stack != s.stack)
        return walk::where(k, s) + ": expected " + listText(e.stack) + ", shown " + listText(s.stack);
    return std::nullopt;
  };
  return walk::firstMismatch(o, d, c);
}

// ---- small values of a type ----

std::optional<std::string> smallValue(ti::T t, int depth = 0) {
  using K = ti::TKind;
  if (depth > 12) return std::nullopt;
  switch (t.kind()) {
    case K::TUnit: return "Unit";
    case K::TInt: case K::TNat: case K::TMutez: return "0";
    case K::TString: return "\"\"";
    case K::TBytes: return "0x";
    case K::TBool: return "False";
    case K::TOption: return "None";
    case K::TList: case K::TSet: case K::TMap: case K::TBigMap: return "{}";
    case K::TTimestamp: return "0";
    case K::TAddress: case K::TKeyHash: return "\"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx\"";
    case K::TKey: return "\"edpkuK9zjcc3erU4FBynNahs26L28szykrzxdAaNpcjUT4UjBki5X8\"";
    case K::TChainId: return "\"NetXdQprcVkpaWU\"";
    case K::TBls12381Fr: return "0";
    case K::TContract:
      if (t.ty1().kind() == K::TUnit) return "\"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx\"";
      return std::nullopt;
    case K::TPair: {
      auto a = smallValue(t.ty1(), depth + 1), b = smallValue(t.ty2(), depth + 1);
      if (!a || !b) return std::nullopt;
      return "(Pair " + *a + " " + *b + ")";
    }
    case K::TOr: {
      if (auto a = smallValue(t.ty1(), depth + 1)) return "(Left " + *a + ")";
      if (auto b = smallValue(t.ty2(), depth + 1)) return "(Right " + *b + ")";
      return std::nullopt;
    }
    case K::TLambda: {
      if (auto r = smallValue(t.ty2(), depth + 1)) return "{ DROP ; PUSH " + ti::buildT(t.ty2()) + " " + *r + " }";
      return "{ FAILWITH }";
    }
    default: return std::nullopt;
  }
}

// The parameter and storage types of a contract file, or nothing when it does not typecheck.
std::optional<std::pair<ti::T, ti::T>> contractTypes(const fs::path& file) {
  namespace mi = tarvek::michelson;
  namespace tc = tarvek::michelson::type_check;
  const mi::MichelsonSource source{mi::parser::MSFile{file.string()}};
  auto contract = mi::parseExpandContract(source, readFile(file));
  if (!contract) return std::nullopt;
  auto checked = tc::typeCheckContract(contract.value(), debugger::core::debuggerTypeCheckOptions);
  if (!checked) return std::nullopt;
  std::shared_ptr<const ti::Contract> typed = checked.value();
  return std::pair{typed->paramScope.sing, typed->storageScope.sing};
}

// ---- the hand rows ----

struct HandContract {
  std::string name, code, parameter, storage;
  std::vector<Expect> expects;
};

// One instruction per line; the lines count from 1.
std::vector<HandContract> handContracts() {
  return {
      {"exec_return",
       "parameter unit;\nstorage int;\ncode { DROP;\nPUSH int 5;\nLAMBDA int int { PUSH int 1;\nADD };\nPUSH int 7;\nEXEC;\n"
       "ADD;\nNIL operation;\nPAIR }",
       "Unit", "0", {{9, 1, 1, {"8 : int", "5 : int"}}}},
      {"view_return",
       "parameter nat;\nstorage nat;\ncode { CAR;\nPUSH nat 1;\nSWAP;\nSELF_ADDRESS;\nSWAP;\nVIEW \"inc\" nat;\n"
       "IF_NONE { PUSH nat 0 } {};\nADD;\nNIL operation;\nPAIR };\nview \"inc\" nat nat { CAR;\nPUSH nat 1;\nADD }",
       "5", "0", {{9, 1, 1, {"Some 6 : option nat", "1 : nat"}}}},
      {"map_turns",
       "parameter unit;\nstorage (list int);\ncode { CDR;\nPUSH int 5;\nSWAP;\nMAP { PUSH int 1;\nADD };\nDIP { DROP };\n"
       "NIL operation;\nPAIR }",
       "Unit", "{ 10 ; 20 ; 30 }",
       {{6, 7, 2, {"20 : int", "5 : int"}}, {8, 1, 1, {"[11, 21, 31] : list int", "5 : int"}}}},
      {"set_car_macro",
       "parameter string;\nstorage (pair string nat);\ncode { UNPAIR;\nSWAP;\nSET_CAR;\nNIL operation;\nPAIR }",
       "\"b\"", "(Pair \"a\" 1)", {{6, 1, 1, {"(\"b\", 1) : pair string nat"}}}},
      {"dip_empty_branch_last",
       "parameter unit;\nstorage nat;\ncode { DROP;\nPUSH nat 5;\nPUSH nat 1;\nDIP { PUSH bool True;\n"
       "IF {} { DROP; PUSH nat 9 } };\nADD;\nNIL operation;\nPAIR }",
       "Unit", "0", {{8, 1, 1, {"1 : nat", "5 : nat"}}}},
      {"if_kinds",
       "parameter (or int (option nat));\nstorage (list int);\ncode { UNPAIR;\nIF_LEFT { PUSH bool False;\n"
       "IF { DROP } { CONS } }\n{ IF_NONE {} { INT;\nCONS } };\nPUSH (list int) { 1 ; 2 };\nIF_CONS { DROP 2 } {};\n"
       "NIL operation;\nPAIR }",
       "(Left 3)", "{ 7 }", {}},
      {"if_none_some",
       "parameter (or int (option nat));\nstorage (list int);\ncode { UNPAIR;\nIF_LEFT { DROP }\n{ IF_NONE {} { INT;\nCONS } };\n"
       "NIL operation;\nPAIR }",
       "(Right (Some 4))", "{}", {}},
      {"loops",
       "parameter unit;\nstorage nat;\ncode { CDR;\nPUSH nat 3;\nPUSH bool True;\nLOOP { DIP { PUSH nat 1;\nADD };\n"
       "PUSH nat 1;\nSWAP;\nSUB;\nISNAT;\nIF_NONE { PUSH nat 0;\nPUSH bool False } { DUP;\nNEQ } };\nDROP;\n"
       "LEFT nat;\nLOOP_LEFT { PUSH nat 2;\nSWAP;\nEDIV;\nIF_NONE { PUSH nat 0 } { CAR };\nDUP;\nNEQ;\n"
       "IF { LEFT nat } { RIGHT nat } };\nNIL operation;\nPAIR }",
       "Unit", "12", {}},
      {"iter_dipn",
       "parameter unit;\nstorage int;\ncode { CDR;\nPUSH int 0;\nPUSH (set int) { 1 ; 2 ; 3 };\n"
       "ITER { DIP 2 { PUSH int 10 };\nDIG 2;\nADD;\nADD };\nADD;\nNIL operation;\nPAIR }",
       "Unit", "100", {}},
      {"lambda_rec",
       "parameter nat;\nstorage nat;\ncode { CAR;\nLAMBDA_REC nat nat { DUP;\nEQ;\nIF { DROP 2;\nPUSH nat 0 }\n"
       "{ PUSH nat 1;\nSWAP;\nSUB;\nABS;\nEXEC;\nPUSH nat 2;\nADD } };\nSWAP;\nEXEC;\nNIL operation;\nPAIR }",
       "3", "0", {}},
      {"failwith_in_dip",
       "parameter unit;\nstorage nat;\ncode { CDR;\nPUSH string \"x\";\nDIP { PUSH string \"no\";\nFAILWITH };\n"
       "DROP;\nNIL operation;\nPAIR }",
       "Unit", "1", {}},
      {"assert_some_last_in_dip",
       "parameter unit;\nstorage nat;\ncode { CDR;\nPUSH nat 2;\nDIP { SOME;\nASSERT_SOME };\nADD;\nNIL operation;\nPAIR }",
       "Unit", "1", {{7, 1, 1, {"2 : nat", "1 : nat"}}, {6, 1, 1, {"2 : nat", "Some 1 : option nat"}}}},
      {"exec_in_dip",
       "parameter unit;\nstorage int;\ncode { CDR;\nPUSH int 3;\nDIP { LAMBDA int int { PUSH int 2;\nMUL };\nSWAP;\nEXEC };\n"
       "ADD;\nNIL operation;\nPAIR }",
       "Unit", "4", {{9, 1, 1, {"3 : int", "8 : int"}}}},
  };
}

void traceRow(const oracle::Run& o, const Stops& d) {
  std::cout << "oracle:\n";
  for (const oracle::Entry& e : o.entries)
    std::cout << "  " << e.line + 1 << ":" << e.column + 1 << (e.turn ? " turn " : " ") << e.what << " " << listText(shownOf(e.stack)) << "\n";
  if (o.final) std::cout << "  final " << listText(shownOf(*o.final)) << "\n";
  if (o.failure) std::cout << "  failed at " << o.failLine + 1 << ":" << o.failColumn + 1 << ": " << *o.failure << "\n";
  if (o.cut) std::cout << "  the step budget cuts it at " << o.cut->line + 1 << ":" << o.cut->column + 1 << " after " << o.cut->stopsBefore << " stops\n";
  std::cout << "adapter:\n";
  for (std::size_t k = 0; k < d.stops.size(); ++k) {
    const Stop& s = d.stops[k];
    std::cout << "  " << k << " " << s.line << ":" << s.column << " " << s.reason << " " << listText(s.stack) << (s.reason == "exception" ? " " + s.text : "") << "\n";
  }
}

struct Table {
  std::vector<Row> rows;
  std::size_t skipped = 0;
  std::vector<std::string> skippedNames;
};

Table buildTable(const fs::path& handDir) {
  Table t;
  fs::create_directories(handDir);
  for (const HandContract& h : handContracts()) {
    fs::path file = handDir / (h.name + ".tz");
    std::ofstream(file, std::ios::binary) << h.code;
    t.rows.push_back({h.name, launchArgs(file.string(), h.parameter, h.storage), h.expects});
  }
  if (auto root = fixturesDir()) {
    const fs::path comb = *root / "opcodes" / "comb-set-2.tz";
    // After UPDATE 1 (line 7): the pair's first part is an int now.
    t.rows.push_back({"opcodes/comb-set-2.tz (hand)", launchArgs(comb.string(), "(Pair 1 4 2 Unit)", "None"),
                      {{8, 8, 1, {"(2, (4, (2, ()))) : pair int nat nat unit"}}}});
  }
  std::vector<fs::path> files = fixtureFiles({"opcodes", "macros", "mini_scenarios", "entrypoints", "big_maps", "attic",
                                              "non_regression"});
  for (const auto& e : fs::directory_iterator(fs::path(TARVEK_SOURCE_DIR) / "examples"))
    if (e.path().extension() == ".tz") files.push_back(e.path());
  for (const fs::path& f : files) {
    auto types = contractTypes(f);
    std::optional<std::string> p = types ? smallValue(types->first) : std::nullopt;
    std::optional<std::string> s = types ? smallValue(types->second) : std::nullopt;
    std::string name = f.parent_path().filename().string() + "/" + f.filename().string();
    if (!p || !s) {
      ++t.skipped;
      t.skippedNames.push_back(name);
      continue;
    }
    t.rows.push_back({name, launchArgs(f.string(), *p, *s), {}});
  }
  // Every run again with a budget that cuts most of them short: where the debugger's count of
  // steps ends a run, and the stops up to there.
  const std::size_t whole = t.rows.size();
  for (std::size_t k = 0; k < whole; ++k) t.rows.push_back({t.rows[k].name + " (60 steps)", withBudget(t.rows[k].launch, 60), {}});
  return t;
}

TEST(StopOracle, TheStackAtEveryStopIsTheInstructionsInput) {
  if (!fixturesDir()) GTEST_LOG_(INFO) << "TARVEK_FIXTURES is unset: the fixtures' contracts are left out";
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_" + std::to_string(::getpid()));
  Table table = buildTable(dir);
  const auto started = std::chrono::steady_clock::now();
  std::size_t refused = 0, checked = 0, failed = 0, stops = 0;
  std::string report;
  // TARVEK_STOP_ORACLE_TRACE=part-of-a-row-name prints both sides of the rows it names.
  const char* trace = std::getenv("TARVEK_STOP_ORACLE_TRACE");
  for (const Row& row : table.rows) {
    auto launch = util::parseJson(row.launch);
    ASSERT_TRUE(launch) << row.launch;
    oracle::Run o = oracle::runOracle(launch.value());
    if (!o.setupError.empty()) {
      // Values the contract refuses (a contract it cannot find, a value out of its domain).
      EXPECT_TRUE(row.expects.empty()) << row.name << ": " << o.setupError;
      ++refused;
      continue;
    }
    const auto rowStarted = std::chrono::steady_clock::now();
    Stops d = walk::driveAdapter(row.launch, kMaxStops);
    const double rowSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - rowStarted).count();
    if (rowSeconds > 2) std::cout << row.name << ": " << rowSeconds << " s, " << d.stops.size() << " stops\n";
    if (trace && row.name.find(trace) != std::string::npos) traceRow(o, d);
    ++checked;
    stops += d.stops.size();
    if (auto bad = firstMismatch(row, o, d)) {
      ++failed;
      report += "  " + row.name + ": " + *bad + "\n";
    }
  }
  fs::remove_all(dir);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "stop oracle: " << checked << " runs, " << stops << " stops, " << failed << " failed, " << refused
            << " refused by the oracle's launch, " << table.skipped << " without small values, " << seconds << " s\n";
  EXPECT_EQ(failed, 0u) << "first mismatch of each failing run:\n" << report;
}

// The hand rows' stacks, worked out by hand, are the oracle's too.
TEST(StopOracle, TheHandRowsAgreeWithTheOracle) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_hand_" + std::to_string(::getpid()));
  Table table = buildTable(dir);
  for (const Row& row : table.rows) {
    if (row.expects.empty()) continue;
    oracle::Run o = oracle::runOracle(util::parseJson(row.launch).value());
    ASSERT_EQ(o.setupError, "") << row.name;
    for (const Expect& e : row.expects) {
      int seen = 0;
      const oracle::Entry* at = nullptr;
      for (const oracle::Entry& x : o.entries)
        if (static_cast<std::int64_t>(x.line) + 1 == e.line && static_cast<std::int64_t>(x.column) + 1 == e.column &&
            ++seen == e.occurrence) {
          at = &x;
          break;
        }
      ASSERT_NE(at, nullptr) << row.name << " " << e.line << ":" << e.column;
      EXPECT_EQ(listText(shownOf(at->stack)), listText(e.stack)) << row.name << " " << e.line << ":" << e.column;
    }
  }
  fs::remove_all(dir);
}

// The oracle against the instructions' semantics, worked out by hand.
TEST(StopOracle, TheOracleKeepsTheInputStacks) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_own_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "c.tz";
  std::ofstream(file, std::ios::binary)
      << "parameter unit;\nstorage int;\ncode { CDR;\nPUSH int 2;\nDIP { LAMBDA int int { PUSH int 1;\nADD };\n"
         "SWAP;\nEXEC };\nPUSH bool True;\nLOOP { PUSH bool False };\nADD;\nNIL operation;\nPAIR }";
  auto launch = util::parseJson(launchArgs(file.string(), "Unit", "4"));
  oracle::Run o = oracle::runOracle(launch.value());
  fs::remove_all(dir);
  ASSERT_EQ(o.setupError, "");
  std::vector<std::string> got;
  for (const oracle::Entry& e : o.entries)
    got.push_back(std::to_string(e.line + 1) + (e.turn ? " turn " : " ") + listText(shownOf(e.stack)));
  const std::vector<std::string> want = {
      "3 [((), 4) : pair unit int]",
      "4 [4 : int]",
      "5 [2 : int; 4 : int]",                            // DIP
      "5 [2 : int; 4 : int]",                            // LAMBDA: the cell DIP hides on top
      "7 [2 : int; <code> : lambda int int; 4 : int]",  // SWAP
      "8 [2 : int; 4 : int; <code> : lambda int int]",  // EXEC
      "5 [4 : int]",                                     // inside the lambda, its own stack alone
      "6 [1 : int; 4 : int]",
      "9 [2 : int; 5 : int]",                            // after the DIP
      "10 [True : bool; 2 : int; 5 : int]",             // LOOP
      "10 [2 : int; 5 : int]",                           // its body
      "10 turn [False : bool; 2 : int; 5 : int]",       // coming round
      "11 [2 : int; 5 : int]",
      "12 [7 : int]",
      "13 [[] : list operation; 7 : int]",
  };
  EXPECT_EQ(got, want);
  ASSERT_TRUE(o.final);
  EXPECT_EQ(listText(shownOf(*o.final)), "[([], 7) : pair (list operation) int]");
}

// ---- where a run fails or ends: every stop, worked out by hand ----

struct EndRow {
  std::string name, code, parameter, storage;
  std::string limit;       // the launch's instrLimit, or "" for the default
  std::string entrypoint;  // entrypointOrOnChainView, or "" for the default entrypoint
  std::vector<std::string> stops;  // "line:column reason [value : type; ...]", the last stop last
};

std::string endRowLaunch(const std::string& program, const EndRow& r) {
  std::string env = R"({"now":"2020-01-01T00:00:00Z")";
  if (!r.limit.empty()) env += ",\"instrLimit\":" + r.limit;
  std::string a = "{\"program\":" + jsonString(program) + ",\"parameter\":" + jsonString(r.parameter) +
                  ",\"storage\":" + jsonString(r.storage) + ",\"contractEnv\":" + env + "}";
  if (!r.entrypoint.empty()) a += ",\"entrypointOrOnChainView\":" + jsonString(r.entrypoint);
  return a + "}";
}

std::string stopText(const Stop& s) {
  return std::to_string(s.line) + ":" + std::to_string(s.column) + " " + s.reason + " " + listText(s.stack);
}

const char* const kOverflows =
    "parameter (or (or unit unit) (or unit unit));\nstorage unit;\ncode { CAR;\nIF_LEFT { IF_LEFT { PUSH nat 2;\n"
    "PUSH mutez 9223372036854775807;\nMUL;\nDROP 2 } { PUSH mutez 1;\nPUSH mutez 9223372036854775807;\nADD;\n"
    "DROP 2 } } { IF_LEFT { PUSH nat 257;\nPUSH nat 1;\nLSL;\nDROP 2 } { PUSH string \"x\";\nFAILWITH } };\n"
    "UNIT;\nNIL operation;\nPAIR }";
const char* const kLambda =
    "parameter unit;\nstorage int;\ncode { DROP;\nLAMBDA int int\n{ PUSH int 1;\nADD };\nPUSH int 7;\nEXEC;\n"
    "NIL operation;\nPAIR }";
const char* const kSetCar = "parameter string;\nstorage (pair string nat);\ncode { UNPAIR;\nSWAP;\nSET_CAR;\nNIL operation;\nPAIR }";

std::vector<EndRow> endRows() {
  const std::string pairUnit = "((), ()) : pair unit unit";
  const std::string ors = " : or (or unit unit) (or unit unit)";
  return {
      // The stop on an exception shows the failing instruction's input, as the stop at it does.
      {"mul_overflow", kOverflows, "Left (Left Unit)", "Unit", "", "",
       {"3:8 entry [(Left (Left ()), ()) : pair (or (or unit unit) (or unit unit)) unit]", "4:1 step [Left (Left ())" + ors + "]",
        "4:11 step [Left () : or unit unit]", "4:21 step [() : unit]", "5:1 step [2 : nat; () : unit]",
        "6:1 step [9223372036854775807 : mutez; 2 : nat; () : unit]",
        "6:1 exception [9223372036854775807 : mutez; 2 : nat; () : unit]"}},
      {"add_overflow", kOverflows, "Left (Right Unit)", "Unit", "", "",
       {"3:8 entry [(Left (Right ()), ()) : pair (or (or unit unit) (or unit unit)) unit]", "4:1 step [Left (Right ())" + ors + "]",
        "4:11 step [Right () : or unit unit]", "7:12 step [() : unit]", "8:1 step [1 : mutez; () : unit]",
        "9:1 step [9223372036854775807 : mutez; 1 : mutez; () : unit]",
        "9:1 exception [9223372036854775807 : mutez; 1 : mutez; () : unit]"}},
      {"lsl_overflow", kOverflows, "Right (Left Unit)", "Unit", "", "",
       {"3:8 entry [(Right (Left ()), ()) : pair (or (or unit unit) (or unit unit)) unit]", "4:1 step [Right (Left ())" + ors + "]",
        "10:14 step [Left () : or unit unit]", "10:24 step [() : unit]", "11:1 step [257 : nat; () : unit]",
        "12:1 step [1 : nat; 257 : nat; () : unit]", "12:1 exception [1 : nat; 257 : nat; () : unit]"}},
      {"failwith", kOverflows, "Right (Right Unit)", "Unit", "", "",
       {"3:8 entry [(Right (Right ()), ()) : pair (or (or unit unit) (or unit unit)) unit]", "4:1 step [Right (Right ())" + ors + "]",
        "10:14 step [Right () : or unit unit]", "13:12 step [() : unit]", "14:1 step [\"x\" : string; () : unit]",
        "14:1 exception [\"x\" : string; () : unit]"}},
      {"fail_macro_in_a_branch",
       "parameter unit;\nstorage unit;\ncode { PUSH nat 1;\nPUSH bool True;\nIF { FAIL } {};\nDROP;\nCDR;\nNIL operation;\nPAIR }",
       "Unit", "Unit", "", "",
       {"3:8 entry [" + pairUnit + "]", "4:1 step [1 : nat; " + pairUnit + "]",
        "5:1 step [True : bool; 1 : nat; " + pairUnit + "]", "5:6 step [1 : nat; " + pairUnit + "]",
        "5:6 exception [1 : nat; " + pairUnit + "]"}},
      // A failing assertion made of macros is one step.
      {"assert_cmpeq",
       "parameter unit;\nstorage unit;\ncode { DROP;\nPUSH int 1;\nPUSH int 2;\nASSERT_CMPEQ;\nUNIT;\nNIL operation;\nPAIR }",
       "Unit", "Unit", "", "",
       {"3:8 entry [" + pairUnit + "]", "4:1 step []", "5:1 step [1 : int]", "6:1 step [2 : int; 1 : int]",
        "6:1 exception [2 : int; 1 : int]"}},
      // The last instruction of a code has its stop, an empty block or a macro too; the end stop
      // stands at the start of its line.
      {"empty_if_last",
       "parameter unit;\nstorage unit;\ncode { DROP;\nUNIT;\nNIL operation;\nPAIR;\nPUSH bool True;\nIF {} {} }",
       "Unit", "Unit", "", "",
       {"3:8 entry [" + pairUnit + "]", "4:1 step []", "5:1 step [() : unit]", "6:1 step [[] : list operation; () : unit]",
        "7:1 step [([], ()) : pair (list operation) unit]", "8:1 step [True : bool; ([], ()) : pair (list operation) unit]",
        "8:1 step [([], ()) : pair (list operation) unit]"}},
      {"macro_last", "parameter unit;\nstorage (pair int int);\ncode { CDR;\nNIL operation;\nSWAP;\nPUSH int 0;\nPAIR;\nSET_CAR }",
       "Unit", "(Pair 1 2)", "", "",
       {"3:8 entry [((), (1, 2)) : pair unit int int]", "4:1 step [(1, 2) : pair int int]",
        "5:1 step [[] : list operation; (1, 2) : pair int int]", "6:1 step [(1, 2) : pair int int; [] : list operation]",
        "7:1 step [0 : int; (1, 2) : pair int int; [] : list operation]",
        "8:1 step [(0, (1, 2)) : pair int int int; [] : list operation]",
        "8:1 step [([], (1, 2)) : pair (list operation) int int]"}},
      {"view_macro_last",
       "parameter unit;\nstorage (map nat nat);\ncode { CDR;\nNIL operation;\nPAIR };\nview \"get\" nat nat { UNPAIR;\nGET;\nASSERT_SOME }",
       "1", "{ Elt 1 10 }", "", "get,on-chain view",
       {"6:22 entry [(1, {1 -> 10}) : pair nat (map nat nat)]", "7:1 step [1 : nat; {1 -> 10} : map nat nat]",
        "8:1 step [Some 10 : option nat]", "8:1 step [10 : nat]"}},
      {"view_of_one_macro", "parameter unit;\nstorage (pair int int);\ncode { CDR;\nNIL operation;\nPAIR };\nview \"snd\" unit int { CDDR }",
       "Unit", "(Pair 1 2)", "", "snd,on-chain view",
       {"6:23 entry [((), (1, 2)) : pair unit int int]", "6:1 step [2 : int]"}},
      // A budget spent at a frame's first instruction: the stop entering the frame stays.
      {"budget_at_a_lambdas_first", kLambda, "Unit", "0", "12", "",
       {"3:8 entry [((), 0) : pair unit int]", "4:1 step []", "7:1 step [<code> : lambda int int]",
        "8:1 step [7 : int; <code> : lambda int int]", "5:3 step [7 : int]", "5:3 exception [7 : int]"}},
      // 12 nodes run the code up to EXEC, 3 more the lambda's first instruction.
      {"budget_after_a_lambdas_first", kLambda, "Unit", "0", "15", "",
       {"3:8 entry [((), 0) : pair unit int]", "4:1 step []", "7:1 step [<code> : lambda int int]",
        "8:1 step [7 : int; <code> : lambda int int]", "5:3 step [7 : int]", "6:1 step [1 : int; 7 : int]",
        "6:1 exception [1 : int; 7 : int]"}},
      // A budget spent in a loop: 9 nodes to the loop's first turn, 3 for each turn after.
      {"budget_in_a_loop", "parameter unit;\nstorage unit;\ncode { CDR;\nPUSH bool True;\nLOOP { PUSH bool True };\nNIL operation;\nPAIR }",
       "Unit", "Unit", "15", "",
       {"3:8 entry [" + pairUnit + "]", "4:1 step [() : unit]", "5:1 step [True : bool; () : unit]", "5:8 step [() : unit]",
        "5:1 step [True : bool; () : unit]", "5:8 step [() : unit]", "5:1 step [True : bool; () : unit]",
        "5:1 exception [True : bool; () : unit]"}},
      // A loop's turn in a branch runs again in the locations around it: spent there, the budget
      // stops at the loop.
      {"budget_at_a_turn_in_a_branch",
       "parameter unit;\nstorage unit;\ncode { DROP;\nPUSH bool False;\nIF { UNIT }\n{ PUSH unit Unit;\nLEFT unit;\n"
       "LOOP_LEFT { DROP;\nPUSH unit Unit;\nLEFT unit } };\nNIL operation;\nPAIR }",
       "Unit", "Unit", "36", "",
       {"3:8 entry [" + pairUnit + "]", "4:1 step []", "5:1 step [False : bool]", "6:3 step []", "7:1 step [() : unit]",
        "8:1 step [Left () : or unit unit]", "8:13 step [() : unit]", "9:1 step []", "10:1 step [() : unit]",
        "8:1 step [Left () : or unit unit]", "8:13 step [() : unit]", "9:1 step []", "10:1 step [() : unit]",
        "8:1 step [Left () : or unit unit]", "8:1 exception [Left () : or unit unit]"}},
      // A macro's mark costs no step: 25 steps run this contract, 24 do not.
      {"macro_costs_no_step", kSetCar, "\"b\"", "(Pair \"a\" 1)", "25", "",
       {"3:8 entry [(\"b\", (\"a\", 1)) : pair string string nat]",
        "4:1 step [\"b\" : string; (\"a\", 1) : pair string nat]", "5:1 step [(\"a\", 1) : pair string nat; \"b\" : string]",
        "6:1 step [(\"b\", 1) : pair string nat]", "7:1 step [[] : list operation; (\"b\", 1) : pair string nat]",
        "7:1 step [([], (\"b\", 1)) : pair (list operation) string nat]"}},
      {"macro_budget_one_short", kSetCar, "\"b\"", "(Pair \"a\" 1)", "24", "",
       {"3:8 entry [(\"b\", (\"a\", 1)) : pair string string nat]",
        "4:1 step [\"b\" : string; (\"a\", 1) : pair string nat]", "5:1 step [(\"a\", 1) : pair string nat; \"b\" : string]",
        "6:1 step [(\"b\", 1) : pair string nat]", "7:1 step [[] : list operation; (\"b\", 1) : pair string nat]",
        "7:1 exception [[] : list operation; (\"b\", 1) : pair string nat]"}},
  };
}

TEST(StopOracle, WhereARunFailsOrEnds) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_end_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const EndRow& row : endRows()) {
    const fs::path file = dir / (row.name + ".tz");
    std::ofstream(file, std::ios::binary) << row.code;
    const std::string launch = endRowLaunch(file.string(), row);
    Stops d = walk::driveAdapter(launch, kMaxStops);
    ASSERT_EQ(d.launchError, "") << row.name;
    std::vector<std::string> got;
    for (const Stop& s : d.stops) got.push_back(stopText(s));
    EXPECT_EQ(got, row.stops) << row.name;
    const bool failed = !row.stops.empty() && row.stops.back().find(" exception ") != std::string::npos;
    EXPECT_EQ(d.ended, !failed) << row.name;
    // and the plain run agrees
    oracle::Run o = oracle::runOracle(util::parseJson(launch).value());
    ASSERT_EQ(o.setupError, "") << row.name;
    if (auto bad = walk::firstMismatch(o, d)) ADD_FAILURE() << row.name << ": " << *bad;
  }
  fs::remove_all(dir);
}

// The exception stop shows what the stop before it shows, the cell that stop names too (the
// lambda's argument, where a budget runs out at the lambda's first instruction).
TEST(StopOracle, TheExceptionStopNamesTheCellsTheStopBeforeNames) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_names_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "lambda.tz";
  std::ofstream(file, std::ios::binary) << kLambda;
  walk::Session s;
  s.ask("initialize", R"({"adapterID":"tarvek","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})");
  s.exchange("launch", endRowLaunch(file.string(), EndRow{"lambda", kLambda, "Unit", "0", "12", "", {}}),
             [](const Json& j) { return walk::isEvent(j, "initialized"); });
  auto stoppedOrEnd = [](const Json& j) { return walk::isEvent(j, "stopped") || walk::isEvent(j, "terminated"); };
  std::vector<Json> got = s.exchange("configurationDone", "{}", stoppedOrEnd);
  std::vector<std::pair<std::string, std::string>> stops;  // reason, the stack's cells as "name=value"
  while (!walk::isEvent(got.back(), "terminated") && stops.size() < 20) {
    Json scopes = s.ask("scopes", R"({"frameId":1})");
    const Json* list = walk::path(scopes, {"body", "scopes"});
    std::string cells;
    if (list && list->isArray() && !list->asArray().empty()) {
      Json vars = s.ask("variables", R"({"variablesReference":)" + std::to_string(walk::number(list->asArray()[0], {"variablesReference"})) + "}");
      if (const Json* vs = walk::path(vars, {"body", "variables"}); vs && vs->isArray())
        for (const Json& v : vs->asArray()) cells += walk::text(v, {"name"}) + "=" + walk::text(v, {"value"}) + ";";
    }
    stops.emplace_back(walk::text(got.back(), {"body", "reason"}), cells);
    if (stops.back().first == "exception") break;
    got = s.exchange("stepIn", R"({"threadId":1})", stoppedOrEnd);
  }
  s.ask("disconnect", "{}");
  fs::remove_all(dir);
  ASSERT_GE(stops.size(), 2u);
  EXPECT_EQ(stops.back().first, "exception");
  EXPECT_EQ(stops[stops.size() - 2].second, "Exec=7;");
  EXPECT_EQ(stops.back().second, "Exec=7;");
}

// A breakpoint on the last instruction of a code or a view is hit.
TEST(StopOracle, ABreakpointOnTheLastInstructionIsHit) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_last_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<EndRow> rows = endRows();
  auto rowNamed = [&](const std::string& n) {
    for (const EndRow& r : rows)
      if (r.name == n) return r;
    return EndRow{};
  };
  for (const auto& [name, line] : std::vector<std::pair<std::string, int>>{{"empty_if_last", 8}, {"macro_last", 8}, {"view_macro_last", 8}}) {
    const EndRow row = rowNamed(name);
    const fs::path file = dir / (row.name + ".tz");
    std::ofstream(file, std::ios::binary) << row.code;
    walk::Session s;
    s.ask("initialize", R"({"adapterID":"tarvek","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})");
    s.exchange("launch", endRowLaunch(file.string(), row), [](const Json& j) { return walk::isEvent(j, "initialized"); });
    Json set = s.ask("setBreakpoints", R"({"source":{"path":)" + jsonString(file.string()) + R"(},"breakpoints":[{"line":)" +
                                           std::to_string(line) + "}]}");
    EXPECT_EQ(walk::text(set, {"body", "breakpoints"}).find("\"verified\":true") != std::string::npos, true) << name;
    auto stoppedOrEnd = [](const Json& j) { return walk::isEvent(j, "stopped") || walk::isEvent(j, "terminated"); };
    s.exchange("configurationDone", "{}", stoppedOrEnd);
    std::vector<Json> got = s.exchange("continue", R"({"threadId":1})", stoppedOrEnd);
    EXPECT_EQ(walk::text(got.back(), {"body", "reason"}), "breakpoint") << name;
    Json trace = s.ask("stackTrace", R"({"threadId":1,"levels":1})");
    EXPECT_EQ(walk::text(trace, {"body", "stackFrames"}).find("\"line\":" + std::to_string(line)) != std::string::npos, true)
        << name << ": " << walk::text(trace, {"body", "stackFrames"});
    s.ask("disconnect", "{}");
  }
  fs::remove_all(dir);
}

}  // namespace stop_oracle_test
}  // namespace
}  // namespace tarvek::test::dap
