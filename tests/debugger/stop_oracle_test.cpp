// The stacks the adapter shows at its stops, against what the plain interpreter says each
// instruction starts with: every contract of the fixtures and the examples with small values
// of its types, hand rows for each kind of block, and each hand contract with every budget up
// to its end. The adapter is driven in this process as an editor drives it: launch,
// configurationDone, then stepIn to the end, reading at every stop the stack trace, each
// frame's stack scope and source, and the cells' names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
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
  bool hand = false;  // a hand row: the launch must be taken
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

// ---- the hand rows ----

struct HandContract {
  std::string name, code, parameter, storage;
  std::vector<Expect> expects;
  std::optional<std::uint64_t> maxValueBytes = std::nullopt;  // a bound on the bytes of a value built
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
       "PUSH nat 1;\nSWAP;\nSUB;\nISNAT;\nIF_NONE { PUSH nat 0;\nPUSH bool False } { DUP;\nINT;\nNEQ } };\nDROP;\n"
       "LEFT nat;\nLOOP_LEFT { PUSH nat 2;\nSWAP;\nEDIV;\nIF_NONE { PUSH nat 0 } { CAR };\nDUP;\nINT;\nNEQ;\n"
       "IF { LEFT nat } { RIGHT nat } };\nNIL operation;\nPAIR }",
       "Unit", "12", {}},
      {"iter_dipn",
       "parameter unit;\nstorage int;\ncode { CDR;\nPUSH int 0;\nPUSH (set int) { 1 ; 2 ; 3 };\n"
       "ITER { DIP 2 { PUSH int 10 };\nDIG 2;\nADD;\nADD };\nADD;\nNIL operation;\nPAIR }",
       "Unit", "100", {}},
      {"lambda_rec",
       "parameter nat;\nstorage nat;\ncode { CAR;\nLAMBDA_REC nat nat { DUP;\nINT;\nEQ;\nIF { DROP 2;\nPUSH nat 0 }\n"
       "{ PUSH nat 1;\nSWAP;\nSUB;\nABS;\nEXEC;\nPUSH nat 2;\nADD } };\nSWAP;\nEXEC;\nNIL operation;\nPAIR }",
       "3", "0", {}},
      {"failwith_in_dip",
       "parameter unit;\nstorage nat;\ncode { CDR;\nPUSH string \"x\";\nDIP { PUSH string \"no\";\nPUSH bool True;\nIF { FAILWITH } { DROP } };\n"
       "DROP;\nNIL operation;\nPAIR }",
       "Unit", "1", {}},
      {"assert_some_last_in_dip",
       "parameter unit;\nstorage nat;\ncode { CDR;\nPUSH nat 2;\nDIP { SOME;\nASSERT_SOME };\nADD;\nNIL operation;\nPAIR }",
       "Unit", "1", {{7, 1, 1, {"2 : nat", "1 : nat"}}, {6, 1, 1, {"2 : nat", "Some 1 : option nat"}}}},
      {"exec_in_dip",
       "parameter unit;\nstorage int;\ncode { CDR;\nPUSH int 3;\nDIP { LAMBDA int int { PUSH int 2;\nMUL };\nSWAP;\nEXEC };\n"
       "ADD;\nNIL operation;\nPAIR }",
       "Unit", "4", {{9, 1, 1, {"3 : int", "8 : int"}}}},
      // A MAP over lambdas applied in its turns: each call runs APPLY's code of no position
      // before the body's first instruction (every budget of it is walked by the sweep).
      {"map_of_applied_lambdas",
       "parameter unit;\nstorage (list int);\ncode { CDR;\nLAMBDA (pair int int) int { UNPAIR;\nADD };\nSWAP;\n"
       "MAP { DUP 2;\nSWAP;\nAPPLY;\nPUSH int 10;\nEXEC };\nDIP { DROP };\nNIL operation;\nPAIR }",
       "Unit", "{ 1 ; 2 ; 3 }", {{12, 1, 1, {"[11, 12, 13] : list int", "<code> : lambda (pair int int) int"}}}},
      // A view called from a lambda fails: the lambda's frame keeps 3 below the call, the code's 10.
      {"view_fails_in_a_lambda",
       "parameter nat;\nstorage nat;\ncode { UNPAIR;\nLAMBDA nat (option nat)\n{ PUSH nat 3;\nSWAP;\nSELF_ADDRESS;\nSWAP;\n"
       "VIEW \"check\" nat;\nDIP { DROP } };\nSWAP;\nEXEC;\nASSERT_SOME;\nADD;\nNIL operation;\nPAIR };\n"
       "view \"check\" nat nat { CAR;\nDUP;\nPUSH nat 3;\nASSERT_CMPLT }",
       "1", "10", {{20, 1, 1, {"3 : nat", "1 : nat", "1 : nat"}}}},
      // The parameter's lambda, with a macro whose own code runs after the code written in it.
      {"parameter_lambda_map_cdr",
       "parameter (lambda (pair int (list int)) (pair int (list int)));\nstorage (pair int (list int));\ncode { UNPAIR;\nSWAP;\n"
       "EXEC;\nNIL operation;\nPAIR }",
       "{ MAP_CDR { MAP { PUSH int 1 ; ADD } } }", "(Pair 0 { 1 ; 2 })", {{1, 19, 2, {"2 : int", "(0, [1, 2]) : pair int (list int)"}}}},
      // Empty blocks and blocks with nothing located in front, where a budget may run out; macros
      // a budget may run out in, before and after the code written in them ran.
      {"empty_block_after_an_instruction",
       "parameter unit;\nstorage int;\ncode { CDR ;\n       {} ;\n       PUSH int 1 ; ADD ;\n       NIL operation ; PAIR }", "Unit", "0", {}},
      {"block_opening_with_an_empty_block",
       "parameter int;\nstorage int;\ncode { CAR ;\n       { {} ; PUSH int 2 ; ADD } ;\n       NIL operation ; PAIR }", "3", "0", {}},
      {"lambda_empty_block_then_assert_some",
       "parameter unit;\nstorage nat;\ncode { DROP ;\n       LAMBDA (pair (option nat) int) nat\n              { CAR ;\n"
       "                {} ; ASSERT_SOME } ;\n       PUSH (pair (option nat) int) (Pair None 3) ;\n"
       "       EXEC ; DROP ; PUSH nat 0 ; NIL operation ; PAIR }",
       "Unit", "0", {}},
      {"lambda_block_empty_block_then_assert_some",
       "parameter unit;\nstorage nat;\ncode { DROP ;\n       LAMBDA (pair (option nat) int) nat\n              { { CAR ;\n"
       "                {} ; ASSERT_SOME } } ;\n       PUSH (pair (option nat) int) (Pair (Some 4) 3) ;\n"
       "       EXEC ; DROP ; PUSH nat 0 ; NIL operation ; PAIR }",
       "Unit", "0", {}},
      {"dip_with_an_empty_block",
       "parameter unit;\nstorage nat;\ncode { DROP ;\n       PUSH nat 1 ; PUSH nat 2 ; PUSH nat 3 ;\n       DIP { SWAP ;\n"
       "             {} ; DROP } ;\n       ADD ; NIL operation ; PAIR }",
       "Unit", "0", {}},
      {"lambda_with_an_empty_block_inside",
       "parameter int;\nstorage int;\ncode { CAR ;\n       LAMBDA int int { PUSH int 1 ; ADD ;\n                        {} ;\n"
       "                        PUSH int 2 ; ADD } ;\n       SWAP ; EXEC ; NIL operation ; PAIR }",
       "3", "0", {}},
      {"applied_lambda_opening_with_an_empty_block",
       "parameter int;\nstorage int;\ncode { CAR ;\n       LAMBDA (pair int int) int { {} ; UNIT ; DROP ;\n"
       "                                   CAR ; PUSH int 1 ; ADD } ;\n       SWAP ; APPLY ; PUSH int 5 ; EXEC ;\n"
       "       NIL operation ; PAIR }",
       "3", "0", {}},
      {"map_cdr_cut_after_its_code",
       "parameter int;\nstorage int;\ncode { CAR ; PUSH int 1 ; PAIR ;\n       MAP_CDR { PUSH int 1 ; ADD } ;\n"
       "       CDR ; NIL operation ; PAIR }",
       "3", "0", {}},
      {"assert_some_alone_on_its_line",
       "parameter int;\nstorage int;\ncode { CAR ;\n       SOME ;\n       ASSERT_SOME ;\n       NIL operation ; PAIR }", "3", "0", {}},
      {"assert_neq_that_fails",
       "parameter int;\nstorage int;\ncode { CAR ;\n       ASSERT_NEQ ;\n       PUSH int 0 ; NIL operation ; PAIR }", "1", "0", {}},
      {"ifcmpeq_with_an_empty_branch",
       "parameter unit;\nstorage int;\ncode { CDR ;\n       PUSH int 1 ; PUSH int 1 ;\n       IFCMPEQ {} { PUSH int 2 ; DROP } ;\n"
       "       NIL operation ; PAIR }",
       "Unit", "0", {}},
      // A loop's next turn inside a macro's branch, which the machine wraps in the macro again.
      {"iter_in_a_macro_branch",
       "parameter unit;\nstorage int;\ncode { CDR ; PUSH int 1 ; PUSH int 2 ;\n       IFCMPGE { PUSH (list int) { 1 ; 2 } ; {} ;\n"
       "                 ITER { ADD } } { } ;\n       NIL operation ; PAIR }",
       "Unit", "0", {}},
      {"lambda_if_none_with_an_empty_branch",
       "parameter unit;\nstorage int;\ncode { DROP ;\n       LAMBDA (option int) int\n              { IF_NONE { PUSH int 0 } {} } ;\n"
       "       PUSH (option int) (Some 4) ; EXEC ; NIL operation ; PAIR }",
       "Unit", "0", {}},
      // A macro whose code runs braced blocks only, then its own code: a cut there stands at the
      // macro as its stop shows it, after that stop.
      {"map_car_of_braced_blocks",
       "parameter int;\nstorage int;\ncode { CAR ; PUSH bool True ; DUUP ;\n       PAIR ; MAP_CAR {\n           {} } ; CAR ; ADD ;\n"
       "       NIL operation ; PAIR }",
       "3", "0", {}},
      {"map_cdr_of_braced_blocks_in_a_dip_in_a_lambda",
       "parameter int;\nstorage int;\ncode { CAR ;\n       LAMBDA int int { PUSH bool True ; DUUP ; PAIR ; UNIT ;\n"
       "                        DIP { MAP_CDR { {} ; { {} } } } ; DROP ; CAR ; ADD } ;\n       SWAP ; EXEC ; NIL operation ; PAIR }",
       "3", "0", {}},
      // A macro's own code fails building the pair after its code ran (the value is too big).
      {"map_car_of_a_block_failing_after_it",
       "parameter int;\nstorage int;\ncode { CAR ; PUSH (pair int int) (Pair 4 3) ;\n       MAP_CAR {\n           {} } ; DROP ;\n"
       "       NIL operation ; PAIR }",
       "2", "1", {}, 2},
      {"map_car_of_blocks_failing_after_them",
       "parameter int;\nstorage int;\ncode { CAR ; PUSH (pair int int) (Pair 4 3) ;\n       MAP_CAR {\n           {} ; { {} } } ; DROP ;\n"
       "       NIL operation ; PAIR }",
       "2", "1", {}, 2},
      {"map_car_failing_after_its_code",
       "parameter int;\nstorage int;\ncode { CAR ; PUSH (pair int int) (Pair 4 3) ;\n       MAP_CAR {\n           PUSH int 1 ; ADD } ; DROP ;\n"
       "       NIL operation ; PAIR }",
       "2", "1", {}, 2},
      {"map_cdr_failing_after_its_code_and_a_block",
       "parameter int;\nstorage int;\ncode { CAR ; PUSH (pair int int) (Pair 4 3) ;\n       MAP_CDR {\n           PUSH int 1 ; ADD ; {} } ; DROP ;\n"
       "       NIL operation ; PAIR }",
       "2", "1", {}, 2},
      // A MAP whose body is a `{}`, then a macro whose code is one.
      {"map_of_a_block_then_map_car_of_one",
       "parameter int;\nstorage int;\ncode { CAR ; PUSH (list int) { 0 ; 5 } ; MAP {\n           {} } ; DROP ; PUSH (pair int int) (Pair 4 3) ;\n"
       "       MAP_CAR {\n           {} } ; DROP ; NIL operation ; PAIR }",
       "3", "0", {}},
  };
}

void traceRow(const oracle::Run& o, const Stops& d) {
  std::cout << "oracle:\n";
  for (const oracle::Entry& e : o.entries)
    std::cout << "  " << e.line + 1 << ":" << e.column + 1 << (e.turn ? " turn " : " ") << e.what << " " << listText(shownOf(e.stack)) << " "
              << walk::framesText(oracle::framesAt(o.root, e.line, e.column, e.origin, e.opened)) << "\n";
  if (o.final) std::cout << "  final " << listText(shownOf(*o.final)) << "\n";
  if (o.failure)
    std::cout << "  failed at " << o.failLine + 1 << ":" << o.failColumn + 1 << ": " << *o.failure << " " << walk::framesText(o.failAround.frames) << "\n";
  if (o.cut)
    std::cout << "  the step budget cuts it at " << o.cut->line + 1 << ":" << o.cut->column + 1 << " after " << o.cut->stopsBefore << " stops"
              << (o.cut->inside ? ", inside " : " ") << walk::framesText(o.cut->around.frames) << "\n";
  std::cout << "adapter:\n";
  for (std::size_t k = 0; k < d.stops.size(); ++k) {
    const Stop& s = d.stops[k];
    std::cout << "  " << k << " " << s.line << ":" << s.column << " " << s.reason << " " << listText(s.stack) << " "
              << walk::namesText(s.names) << " " << walk::framesText(s.frames) << (s.reason == "exception" ? " " + s.text : "") << "\n";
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
    std::string launch = launchArgs(file.string(), h.parameter, h.storage);
    if (h.maxValueBytes) launch.insert(launch.find("\"instrLimit\""), "\"maxValueBytes\":" + std::to_string(*h.maxValueBytes) + ",");
    t.rows.push_back({h.name, launch, h.expects, true});
  }
  if (auto root = fixturesDir()) {
    const fs::path comb = *root / "opcodes" / "comb-set-2.tz";
    // After UPDATE 1 (line 7): the pair's first part is an int now.
    t.rows.push_back({"opcodes/comb-set-2.tz (hand)", launchArgs(comb.string(), "(Pair 1 4 2 Unit)", "None"),
                      {{8, 8, 1, {"(2, (4, (2, ()))) : pair int nat nat unit"}}}});
  }
  std::vector<fs::path> files = fixtureFiles({"opcodes", "macros", "mini_scenarios", "entrypoints", "big_maps", "attic",
                                              "non_regression"});
  // The examples in order too: each shard builds the same table.
  const std::size_t fixtures = files.size();
  for (const auto& e : fs::directory_iterator(fs::path(TARVEK_SOURCE_DIR) / "examples"))
    if (e.path().extension() == ".tz") files.push_back(e.path());
  std::sort(files.begin() + static_cast<std::ptrdiff_t>(fixtures), files.end());
  for (const fs::path& f : files) {
    auto types = oracle::contractTypes(f.string());
    std::optional<std::string> p = types ? oracle::smallValue(types->first) : std::nullopt;
    std::optional<std::string> s = types ? oracle::smallValue(types->second) : std::nullopt;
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
  for (std::size_t k = 0; k < whole; ++k) t.rows.push_back({t.rows[k].name + " (60 steps)", withBudget(t.rows[k].launch, 60), {}, t.rows[k].hand});
  return t;
}

// The heavy tests walk their corpus (the table's rows, the swept contracts) in shards, each a test
// of its own, so that they run side by side.
class StopOracle : public ::testing::TestWithParam<Shard> {};
constexpr std::size_t kShards = 8;
// The rows the budget cuts at its end, each up to most of a minute of the oracle's: one to a shard.
const std::vector<std::string> kLongestRows = {"attic/infinite_loop.tz", "mini_scenarios/gas_burner.tz", "mini_scenarios/parsable_contract.tz",
                                               "mini_scenarios/gas_burner_with_internal_op.tz"};

std::vector<std::size_t> rowsOf(const Table& t, const Shard& shard) {
  std::vector<std::string> names;
  for (const Row& r : t.rows) names.push_back(r.name);
  return shardPlaces(names, kLongestRows, shard);
}
INSTANTIATE_TEST_SUITE_P(, StopOracle, ::testing::ValuesIn(shards(kShards)),
                         [](const ::testing::TestParamInfo<Shard>& i) { return shardName(i.param); });

TEST_P(StopOracle, TheStackAtEveryStopIsTheInstructionsInput) {
  if (!fixturesDir()) GTEST_LOG_(INFO) << "TARVEK_FIXTURES is unset: the fixtures' contracts are left out";
  const Shard shard = GetParam();
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_" + std::to_string(::getpid()));
  Table table = buildTable(dir);
  const auto started = std::chrono::steady_clock::now();
  std::size_t refused = 0, checked = 0, failed = 0, stops = 0, rows = 0;
  std::string report;
  // TARVEK_STOP_ORACLE_TRACE=part-of-a-row-name prints both sides of the rows it names.
  const char* trace = std::getenv("TARVEK_STOP_ORACLE_TRACE");
  for (std::size_t k : rowsOf(table, shard)) {
    ++rows;
    const Row& row = table.rows[k];
    auto launch = util::parseJson(row.launch);
    ASSERT_TRUE(launch) << row.launch;
    const auto rowStarted = std::chrono::steady_clock::now();
    oracle::Run o = oracle::runOracle(launch.value());
    const double plainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - rowStarted).count();
    if (!o.setupError.empty()) {
      // Values the contract refuses (a contract it cannot find, a value out of its domain).
      EXPECT_TRUE(row.expects.empty() && !row.hand) << row.name << ": " << o.setupError;
      ++refused;
      continue;
    }
    Stops d = walk::driveAdapter(row.launch, kMaxStops);
    const double rowSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - rowStarted).count();
    if (rowSeconds > 2)
      std::cout << row.name << ": " << rowSeconds << " s (the plain run " << plainSeconds << " s), " << d.stops.size() << " stops\n";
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
  std::cout << "stop oracle, " << shardText(shard) << ": " << rows << " of " << table.rows.size() << " rows, " << checked << " runs, " << stops
            << " stops, " << failed << " failed, " << refused << " refused by the oracle's launch, " << table.skipped
            << " without small values, " << seconds << " s\n";
  EXPECT_EQ(failed, 0u) << "first mismatch of each failing run:\n" << report;
}

// The hand rows' stacks, worked out by hand, are the oracle's too.
TEST_F(StopOracle, TheHandRowsAgreeWithTheOracle) {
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
TEST_F(StopOracle, TheOracleKeepsTheInputStacks) {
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
const char* const kAssertCmpeq =
    "parameter unit;\nstorage unit;\ncode { DROP;\nPUSH int 1;\nPUSH int 1;\nASSERT_CMPEQ;\nUNIT;\nNIL operation;\nPAIR }";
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
      // A view ending in a loop: the loop's last turn is its last stop, and the end stands on its line.
      {"view_loop_last", "parameter unit;\nstorage (list int);\ncode { CDR;\nNIL operation;\nPAIR };\nview \"sum\" int int\n  { UNPAIR;\n    SWAP;\n    ITER\n      { ADD } }",
       "1", "{ 2 ; 3 }", "", "sum,on-chain view",
       {"7:5 entry [(1, [2, 3]) : pair int (list int)]", "8:5 step [1 : int; [2, 3] : list int]", "9:5 step [[2, 3] : list int; 1 : int]",
        "10:9 step [2 : int; 1 : int]", "9:5 step [[3] : list int; 3 : int]", "10:9 step [3 : int; 3 : int]",
        "9:5 step [[] : list int; 6 : int]", "9:1 step [6 : int]"}},
      {"view_of_one_macro", "parameter unit;\nstorage (pair int int);\ncode { CDR;\nNIL operation;\nPAIR };\nview \"snd\" unit int { CDDR }",
       "Unit", "(Pair 1 2)", "", "snd,on-chain view",
       {"6:23 entry [((), (1, 2)) : pair unit int int]", "6:1 step [2 : int]"}},
      // A view whose code runs no instruction stops once, at its braces, with its input.
      {"view_of_no_instruction", "parameter nat;\nstorage nat;\ncode { CAR;\nNIL operation;\nPAIR };\nview \"empty\" nat (pair nat nat) { }",
       "3", "5", "", "empty,on-chain view", {"6:33 entry [(3, 5) : pair nat nat]", "6:1 step [(3, 5) : pair nat nat]"}},
      {"view_of_empty_blocks", "parameter nat;\nstorage nat;\ncode { CAR;\nNIL operation;\nPAIR };\nview \"empty\" nat (pair nat nat)\n{ {} ;\n  {} }",
       "3", "5", "", "empty,on-chain view", {"7:1 entry [(3, 5) : pair nat nat]", "7:1 step [(3, 5) : pair nat nat]"}},
      {"view_of_empty_blocks_cut", "parameter nat;\nstorage nat;\ncode { CAR;\nNIL operation;\nPAIR };\nview \"empty\" nat (pair nat nat)\n{ {} ;\n  {} }",
       "3", "5", "0", "empty,on-chain view",
       {"7:1 entry [(3, 5) : pair nat nat]", "7:3 step [(3, 5) : pair nat nat]", "7:3 exception [(3, 5) : pair nat nat]"}},
      {"view_of_nested_blocks", "parameter nat;\nstorage nat;\ncode { CAR;\nNIL operation;\nPAIR };\nview \"nested\" nat (pair nat nat)\n{ { {} } }",
       "3", "5", "", "nested,on-chain view", {"7:1 entry [(3, 5) : pair nat nat]", "7:1 step [(3, 5) : pair nat nat]"}},
      // Cut before its top node, the outer block: the stop at its braces, then the block's.
      {"view_of_nested_blocks_cut", "parameter nat;\nstorage nat;\ncode { CAR;\nNIL operation;\nPAIR };\nview \"nested\" nat (pair nat nat)\n{ { {} } }",
       "3", "5", "0", "nested,on-chain view",
       {"7:1 entry [(3, 5) : pair nat nat]", "7:3 step [(3, 5) : pair nat nat]", "7:3 exception [(3, 5) : pair nat nat]"}},
      {"view_of_no_instruction_cut", "parameter nat;\nstorage nat;\ncode { CAR;\nNIL operation;\nPAIR };\nview \"empty\" nat (pair nat nat) { }",
       "3", "5", "0", "empty,on-chain view", {"6:33 entry [(3, 5) : pair nat nat]", "6:33 exception [(3, 5) : pair nat nat]"}},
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
      // A passing assertion made of macros (a comparison macro and FAIL) is one step for its
      // mark, counted by hand: the root sequence 1, each of the other six instructions 2 (its
      // location and itself) and the sequence before each of the last five 1, 18; ASSERT_CMPEQ
      // its location 1, its mark none, then Nested, Nested, Seq, COMPARE, Seq, EQ, IF and the
      // empty branch's Nop 8, 9. 27 steps run it, 26 do not.
      {"assert_cmpeq_passes", kAssertCmpeq, "Unit", "Unit", "27", "",
       {"3:8 entry [" + pairUnit + "]", "4:1 step []", "5:1 step [1 : int]", "6:1 step [1 : int; 1 : int]", "7:1 step []",
        "8:1 step [() : unit]", "9:1 step [[] : list operation; () : unit]", "9:1 step [([], ()) : pair (list operation) unit]"}},
      {"assert_cmpeq_one_short", kAssertCmpeq, "Unit", "Unit", "26", "",
       {"3:8 entry [" + pairUnit + "]", "4:1 step []", "5:1 step [1 : int]", "6:1 step [1 : int; 1 : int]", "7:1 step []",
        "8:1 step [() : unit]", "9:1 step [[] : list operation; () : unit]", "9:1 exception [[] : list operation; () : unit]"}},
  };
}

TEST_F(StopOracle, WhereARunFailsOrEnds) {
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
TEST_F(StopOracle, TheExceptionStopNamesTheCellsTheStopBeforeNames) {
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
TEST_F(StopOracle, ABreakpointOnTheLastInstructionIsHit) {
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

// ---- every budget of the hand contracts ----

struct Swept {
  std::string name, code, parameter, storage, entrypoint;
};

// The contracts of the hand rows and of the end rows, each once.
std::vector<Swept> sweptContracts() {
  std::vector<Swept> out;
  std::set<std::vector<std::string>> seen;
  auto add = [&](Swept c) {
    if (seen.insert({c.code, c.parameter, c.storage, c.entrypoint}).second) out.push_back(std::move(c));
  };
  for (const HandContract& h : handContracts()) add({h.name, h.code, h.parameter, h.storage, ""});
  for (const EndRow& r : endRows()) add({r.name, r.code, r.parameter, r.storage, r.entrypoint});
  return out;
}

// The budgets a run that never ends is walked with, from 0.
constexpr std::uint64_t kEndlessBudgets = 120;

// The contracts whose runs never end, each most of a minute of the oracle's: one to a shard.
const std::vector<std::string> kLongestSwept = {"budget_in_a_loop", "budget_at_a_turn_in_a_branch"};

std::vector<std::size_t> sweptOf(const std::vector<Swept>& all, const Shard& shard) {
  std::vector<std::string> names;
  for (const Swept& c : all) names.push_back(c.name);
  return shardPlaces(names, kLongestSwept, shard);
}

// The shards take every row of the table and every swept contract once, and the longest ones each
// to a shard of its own.
TEST_F(StopOracle, TheShardsTakeEveryRowAndEveryContractOnce) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_shards_" + std::to_string(::getpid()));
  const Table table = buildTable(dir);
  fs::remove_all(dir);
  const std::vector<Swept> swept = sweptContracts();
  std::vector<int> rowTaken(table.rows.size(), 0), sweptTaken(swept.size(), 0);
  std::set<std::string> longRowsSeen, longSweptSeen;
  for (const Shard& shard : shards(kShards)) {
    std::size_t longRows = 0, longSwept = 0;
    for (std::size_t k : rowsOf(table, shard)) {
      ++rowTaken[k];
      const bool isLong = std::count(kLongestRows.begin(), kLongestRows.end(), table.rows[k].name) > 0;
      longRows += isLong;
      if (isLong) longRowsSeen.insert(table.rows[k].name);
    }
    for (std::size_t c : sweptOf(swept, shard)) {
      ++sweptTaken[c];
      const bool isLong = std::count(kLongestSwept.begin(), kLongestSwept.end(), swept[c].name) > 0;
      longSwept += isLong;
      if (isLong) longSweptSeen.insert(swept[c].name);
    }
    EXPECT_LE(longRows, 1u) << shardText(shard);
    EXPECT_LE(longSwept, 1u) << shardText(shard);
  }
  for (std::size_t k = 0; k < rowTaken.size(); ++k) EXPECT_EQ(rowTaken[k], 1) << table.rows[k].name;
  for (std::size_t c = 0; c < sweptTaken.size(); ++c) EXPECT_EQ(sweptTaken[c], 1) << swept[c].name;
  if (fixturesDir()) {
    EXPECT_EQ(longRowsSeen.size(), kLongestRows.size()) << "a longest row is not in the table";
  }
  EXPECT_EQ(longSweptSeen.size(), kLongestSwept.size()) << "a longest contract is not swept";
}

std::string budgetLaunch(const std::string& program, const Swept& c, std::uint64_t steps) {
  return endRowLaunch(program, EndRow{c.name, c.code, c.parameter, c.storage, std::to_string(steps), c.entrypoint, {}});
}

// Each hand contract walked with every budget from 0 steps to the one at which its run ends (the
// debugger's count of its steps, on the plain machine): wherever the budget runs out, every stop
// up to there, read whole, and the exception stop are the plain run's, the stops up to the cut
// the whole run's, and the exception stop where the whole run's record has the budget end
// (oracle::cutPlace). The runs, the whole ones too, go on a few threads.
TEST_P(StopOracle, EveryBudgetOfTheHandContractsStopsWhereThePlainRunIs) {
  const Shard shard = GetParam();
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_sweep_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<Swept> all = sweptContracts();
  std::vector<Swept> contracts;  // this shard's
  for (std::size_t c : sweptOf(all, shard)) contracts.push_back(all[c]);
  struct Job {
    std::size_t contract;
    std::uint64_t steps, end;
  };
  std::vector<Job> jobs;
  std::vector<Stops> wholes(contracts.size());  // the adapter's stops of each whole run
  std::vector<oracle::Run> plain(contracts.size());  // and the plain run's
  for (std::size_t c = 0; c < contracts.size(); ++c) {
    const fs::path file = dir / (contracts[c].name + ".tz");
    std::ofstream(file, std::ios::binary) << contracts[c].code;
    const auto wholeStarted = std::chrono::steady_clock::now();
    oracle::Run whole = oracle::runOracle(util::parseJson(budgetLaunch(file.string(), contracts[c], 200000)).value());
    const double wholeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wholeStarted).count();
    if (wholeSeconds > 2) std::cout << contracts[c].name << ": the plain whole run, " << wholeSeconds << " s\n";
    ASSERT_EQ(whole.setupError, "") << contracts[c].name;
    // A run that never ends (a loop without end) is walked up to a budget that turns it many times.
    const std::uint64_t end = whole.cut ? 0 : whole.debuggerSteps;
    ASSERT_TRUE(whole.cut || end > 0) << contracts[c].name;
    plain[c] = std::move(whole);
    for (std::uint64_t steps = 0; steps <= (end ? end : kEndlessBudgets); ++steps) jobs.push_back({c, steps, end});
  }
  const auto started = std::chrono::steady_clock::now();
  std::atomic<std::size_t> next{0}, stops{0};
  walk::Failures failed;
  auto wholeRuns = [&] {
    for (std::size_t c; (c = next++) < contracts.size();) {
      try {
        wholes[c] = walk::driveAdapter(budgetLaunch((dir / (contracts[c].name + ".tz")).string(), contracts[c], 200000), kMaxStops);
      } catch (const std::exception& e) {
        failed(contracts[c].name + " (whole run): the walk failed: " + e.what());
      }
    }
  };
  auto cutRuns = [&] {
    for (std::size_t j; (j = next++) < jobs.size();) {
      const Job& job = jobs[j];
      const Swept& c = contracts[job.contract];
      const std::string launch = budgetLaunch((dir / (c.name + ".tz")).string(), c, job.steps);
      std::optional<std::string> bad;
      try {
        walk::Walked w = walk::walkLaunch(launch, kMaxStops, &wholes[job.contract]);
        stops += w.stops.stops.size();
        // The budget at which the run ends lets it end; one step less cuts it.
        if (job.end && job.steps == job.end && w.oracle.cut) bad = "the oracle cuts the run at its own count of steps";
        else if (job.steps + 1 == job.end && !w.oracle.cut) bad = "the oracle's run ends a step short of its count";
        else if (w.mismatch) bad = w.mismatch;
        else if (w.oracle.cut) bad = walk::cutPlaceMismatch(plain[job.contract], job.steps, w.stops);
      } catch (const std::exception& e) {
        bad = std::string("the walk failed: ") + e.what();
      }
      if (bad)
        failed(c.name + " (" + std::to_string(job.steps) + " of " + (job.end ? std::to_string(job.end) : std::string("endless")) + " steps): " + *bad);
    }
  };
  auto onThreads = [&](const std::function<void()>& work) {
    next = 0;
    walk::onWalkThreads(work);
  };
  onThreads(wholeRuns);
  onThreads(cutRuns);
  fs::remove_all(dir);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "budget sweep, " << shardText(shard) << ": " << contracts.size() << " of " << all.size() << " contracts, " << jobs.size()
            << " runs, " << stops << " stops, " << failed.size() << " failed, " << seconds << " s\n";
  const std::string report = failed.report(40);
  EXPECT_TRUE(failed.size() == 0) << failed.size() << " runs failed, the first:\n" << report;
}

// ---- the frames where a run ends inside a call ----

std::string frameText(const walk::ShownFrame& f) {
  return f.name + " " + std::to_string(f.line) + ":" + std::to_string(f.column) + (f.sourceReference > 0 ? " in " + f.sourceName : "");
}
std::vector<std::string> framesOf(const Stop& s) {
  std::vector<std::string> out;
  for (const walk::ShownFrame& f : s.frames) out.push_back(frameText(f));
  return out;
}

// A run cut while the code in front of a lambda's body runs (what APPLY puts there, without a
// position) or inside a body that has none (a lambda made by UNPACK) is still at the EXEC: the
// stop before the failure and the exception stop stand there, in the caller's frame alone with
// the EXEC's input. One step more (where given), the run stands inside the lambda's code.
struct CallRow {
  std::string name, code, parameter, storage;
  std::uint64_t from, to;  // the budgets cut there
  std::string at;          // the EXEC, "line:column"
  Shown stack;             // its input
  std::vector<std::string> after;  // the frames one step more shows, or nothing
};

const char* const kApply =
    "parameter unit;\nstorage int;\ncode { DROP;\nLAMBDA (pair int int) int\n{ UNPAIR;\nADD };\nPUSH int 1;\nAPPLY;\nPUSH int 2;\n"
    "EXEC;\nNIL operation;\nPAIR }";

std::vector<CallRow> callRows() {
  // 17 steps run each contract up to its EXEC's node, the 18th that node; APPLY puts 4 nodes in
  // front of the body. The unpacked lambda: 22 steps to the EXEC, the 23rd its node, and 3 more
  // nodes for its body (a sequence of PUSH and ADD).
  return {
      {"apply", kApply, "Unit", "0", 15, 21, "10:1", {"2 : int", "<code> : lambda int int"}, {"LAMBDA 5:3", "code 10:1"}},
      {"apply_storage_lambda",
       "parameter int;\nstorage (lambda (pair int int) int);\ncode { UNPAIR;\nDUP 2;\nSWAP;\nAPPLY;\nPUSH int 3;\nEXEC;\nDROP;\n"
       "NIL operation;\nPAIR }",
       "4", "{ UNPAIR ; ADD }", 15, 21, "8:1",
       {"3 : int", "<code> : lambda int int", "<code> : lambda (pair int int) int"}, {"LAMBDA 1:3 in storage", "code 8:1"}},
      {"unpacked_lambda",
       "parameter unit;\nstorage int;\ncode { DROP;\nLAMBDA int int\n{ PUSH int 1;\nADD };\nPACK;\nUNPACK (lambda int int);\n"
       "ASSERT_SOME;\nPUSH int 2;\nEXEC;\nNIL operation;\nPAIR }",
       "Unit", "0", 21, 25, "11:1", {"2 : int", "<code> : lambda int int"}, {}},
  };
}

TEST_F(StopOracle, ACallStandsAtItsExecUntilCodeWithAPositionStarts) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_calls_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const CallRow& row : callRows()) {
    const fs::path file = dir / (row.name + ".tz");
    std::ofstream(file, std::ios::binary) << row.code;
    for (std::uint64_t steps = row.from; steps <= row.to + (row.after.empty() ? 0 : 1); ++steps) {
      const std::string launch = endRowLaunch(file.string(), EndRow{row.name, row.code, row.parameter, row.storage, std::to_string(steps), "", {}});
      Stops d = walk::driveAdapter(launch, kMaxStops);
      const std::string name = row.name + " (" + std::to_string(steps) + " steps)";
      ASSERT_EQ(d.launchError, "") << name;
      ASSERT_GE(d.stops.size(), 2u) << name;
      const Stop& before = d.stops[d.stops.size() - 2];
      const Stop& failed = d.stops.back();
      EXPECT_EQ(failed.reason, "exception") << name;
      if (steps <= row.to) {
        for (const Stop* s : {&before, &failed}) {
          EXPECT_EQ(std::to_string(s->line) + ":" + std::to_string(s->column), row.at) << name << " " << s->reason;
          EXPECT_EQ(framesOf(*s), std::vector<std::string>{"code " + row.at}) << name << " " << s->reason;
          EXPECT_EQ(listText(s->stack), listText(row.stack)) << name << " " << s->reason;
        }
      } else {
        EXPECT_EQ(framesOf(failed), row.after) << name;
      }
      oracle::Run o = oracle::runOracle(util::parseJson(launch).value());
      if (auto bad = walk::firstMismatch(o, d)) ADD_FAILURE() << name << ": " << *bad;
    }
  }
  fs::remove_all(dir);
}

// A call whose code has no position runs as part of its EXEC: the stop after it shows the
// lambda's result, which is no longer the argument the EXEC names.
TEST_F(StopOracle, TheResultOfACallWithoutPositionsIsNotNamedItsArgument) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_unnamed_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const CallRow row = callRows().back();
  ASSERT_EQ(row.name, "unpacked_lambda");
  const fs::path file = dir / (row.name + ".tz");
  std::ofstream(file, std::ios::binary) << row.code;
  const std::string launch = endRowLaunch(file.string(), EndRow{row.name, row.code, row.parameter, row.storage, "", "", {}});
  Stops d = walk::driveAdapter(launch, kMaxStops);
  oracle::Run o = oracle::runOracle(util::parseJson(launch).value());
  fs::remove_all(dir);
  ASSERT_EQ(d.launchError, "");
  ASSERT_TRUE(d.ended);
  bool seen = false;
  for (const Stop& s : d.stops)
    if (s.line == 12 && s.column == 1) {  // NIL, right after the EXEC
      seen = true;
      EXPECT_EQ(listText(s.stack), "[3 : int]");
      EXPECT_EQ(s.names, std::vector<std::string>{"Cell 0"});
    }
  EXPECT_TRUE(seen);
  ASSERT_EQ(o.setupError, "");
  if (auto bad = walk::firstMismatch(o, d)) ADD_FAILURE() << *bad;
}

// ---- the names at an exception stop in a DIP ----

// The exception stop shows the cells the stop before it shows, named as there: a FAILWITH after
// a DIP whose assertion named a cell, an overflow there, a budget spent there, and the same
// inside the DIP.
struct NamesRow {
  std::string name, code, parameter, storage, limit;
  std::vector<std::string> cells;  // "name = value", at the stop before the exception and at the exception stop
};

const char* const kDipAssert =
    "parameter int;\nstorage (big_map nat int);\ncode { UNPAIR; DIP { DUP; PUSH nat 1; GET; ASSERT_SOME }; FAILWITH }";

std::vector<NamesRow> namesRows() {
  const char* const overflowAfter =
      "parameter mutez;\nstorage (big_map nat mutez);\ncode { UNPAIR; DIP { DUP; PUSH nat 1; GET; ASSERT_SOME }; ADD;\n"
      "DROP; NIL operation; PAIR }";
  const char* const overflowIn =
      "parameter mutez;\nstorage (big_map nat mutez);\ncode { UNPAIR; DIP { DUP; PUSH nat 1; GET; ASSERT_SOME;\n"
      "PUSH mutez 9223372036854775807; ADD }; FAILWITH }";
  return {
      {"failwith_after_the_dip", kDipAssert, "3", "{ Elt 1 10 }", "", {"Cell 2 = 3", "Some = 10", "Cell 0 = {1 -> 10}"}},
      {"overflow_after_the_dip", overflowAfter, "9223372036854775807", "{ Elt 1 1 }", "", {}},
      // 20 steps run up to FAILWITH's location (the assertion's passing branch is a Nop), 21 the
      // location too.
      {"budget_at_the_failwith_after_the_dip", kDipAssert, "3", "{ Elt 1 10 }", "20", {}},
      {"budget_at_the_failwith_node_after_the_dip", kDipAssert, "3", "{ Elt 1 10 }", "21", {}},
      {"overflow_in_the_dip", overflowIn, "3", "{ Elt 1 10 }", "", {}},
      // 16 steps run up to ASSERT_SOME's location, 17 the location too.
      {"budget_at_the_assertion_in_the_dip", kDipAssert, "3", "{ Elt 1 10 }", "16", {}},
      {"budget_inside_the_assertion_in_the_dip", kDipAssert, "3", "{ Elt 1 10 }", "17", {}},
  };
}

TEST_F(StopOracle, AnExceptionStopInADipNamesTheCellsAsTheStopBefore) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_stop_oracle_dip_names_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const NamesRow& row : namesRows()) {
    const fs::path file = dir / (row.name + ".tz");
    std::ofstream(file, std::ios::binary) << row.code;
    const std::string launch = endRowLaunch(file.string(), EndRow{row.name, row.code, row.parameter, row.storage, row.limit, "", {}});
    Stops d = walk::driveAdapter(launch, kMaxStops);
    ASSERT_EQ(d.launchError, "") << row.name;
    ASSERT_GE(d.stops.size(), 2u) << row.name;
    auto cells = [](const Stop& s) {
      std::vector<std::string> out;
      for (std::size_t k = 0; k < s.stack.size() && k < s.names.size(); ++k) out.push_back(s.names[k] + " = " + s.stack[k].substr(0, s.stack[k].rfind(" : ")));
      return out;
    };
    const Stop& before = d.stops[d.stops.size() - 2];
    EXPECT_EQ(d.stops.back().reason, "exception") << row.name;
    if (!row.cells.empty()) {
      EXPECT_EQ(cells(before), row.cells) << row.name << ": the stop before the exception";
    }
    EXPECT_EQ(cells(d.stops.back()), cells(before)) << row.name << ": the exception stop";
    oracle::Run o = oracle::runOracle(util::parseJson(launch).value());
    if (auto bad = walk::firstMismatch(o, d)) ADD_FAILURE() << row.name << ": " << *bad;
  }
  fs::remove_all(dir);
}

}  // namespace stop_oracle_test
}  // namespace
}  // namespace tarvek::test::dap
