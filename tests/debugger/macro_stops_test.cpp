// Stepping over macros with tarvek-dap as a child process: a macro of the source is one step, a
// stop at it with its input stack and the next stop with its output, whatever it expands to.
// And the types the stack shows after an instruction that gives a value parts of other types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "spine_support.hpp"
#include "tarvek/debugger/core/collector.hpp"
#include "tarvek/debugger/dap/contract_env.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::test::dap {
namespace {
namespace macro_stops_test {

namespace fs = std::filesystem;

// One stop: the line of the instruction about to run, and the stack's cells as "value : type".
struct Stop {
  std::int64_t line = -1;
  std::vector<std::string> cells;
};

// A session with a running adapter, one request at a time.
class Session {
public:
  using Check = std::function<void(const Frame&, std::int64_t)>;
  // `check` checks every frame the adapter writes, with its number.
  Session(const std::string& exe, Check check) : adapter_(exe), check_(std::move(check)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Sends a request and reads frames up to its response; with an event name, up to that event
  // (or "terminated").
  std::vector<Json> exchange(const std::string& command, const std::string& arguments, const std::string& event = "") {
    adapter_.send(request(++seq_, command, arguments));
    std::vector<Json> got;
    while (auto f = adapter_.next(std::chrono::seconds(30))) {
      check_(*f, written_++);
      got.push_back(f->json);
      const Json& j = got.back();
      bool done = event.empty() ? jsonText(j, "type") == "response"
                                : jsonText(j, "type") == "event" &&
                                      (jsonText(j, "event") == event || jsonText(j, "event") == "terminated");
      if (done) return got;
    }
    ADD_FAILURE() << command << ": the adapter stopped answering";
    return got;
  }
  Json ask(const std::string& command, const std::string& arguments = "{}") {
    auto got = exchange(command, arguments);
    return got.empty() ? Json() : got.back();
  }

  // Initializes and launches the program; false when the launch is refused.
  bool launch(const std::string& program, const std::string& parameter, const std::string& storage) {
    ask("initialize", R"({"adapterID":"tarvek","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})");
    Json launched = ask("launch", R"({"program":")" + program + R"(","parameter":")" + parameter +
                                      R"(","storage":")" + storage + R"("})");
    const Json* ok = launched.find("success");
    if (ok == nullptr || !ok->isBool() || !ok->asBool()) {
      ADD_FAILURE() << "launch refused: " << util::encodeCompact(launched);
      return false;
    }
    return true;
  }

  // Launches the program and gives every stop from the entry to the end, stepping in.
  std::vector<Stop> stops(const std::string& program, const std::string& parameter, const std::string& storage) {
    if (!launch(program, parameter, storage)) return {};
    std::vector<Stop> r;
    bool running = isStop(exchange("configurationDone", "{}", "stopped").back());
    for (int k = 0; running && k < 200; ++k) {
      r.push_back(current());
      running = isStop(exchange("stepIn", R"({"threadId":1})", "stopped").back());
    }
    return r;
  }

  static bool isStop(const Json& j) { return jsonText(j, "event") == "stopped"; }
  static const Json& member(const Json& v, const char* key) {
    static const Json null;
    const Json* m = v.find(key);
    return m ? *m : null;
  }
  static std::int64_t number(const Json& v, const char* key) {
    const Json& m = member(v, key);
    return m.isNumber() ? m.asNumber().toInt64().value_or(-1) : -1;
  }

  // The stop the session is at.
  Stop current() {
    Stop s;
    const Json trace = ask("stackTrace", R"({"threadId":1})");
    const Json& frames = member(member(trace, "body"), "stackFrames");
    if (!frames.isArray() || frames.asArray().empty()) return s;
    const Json& top = frames.asArray()[0];
    s.line = number(top, "line");
    const Json scopes = ask("scopes", R"({"frameId":)" + std::to_string(number(top, "id")) + "}");
    const Json& list = member(member(scopes, "body"), "scopes");
    if (!list.isArray() || list.asArray().empty()) return s;
    const Json vars = ask("variables", R"({"variablesReference":)" +
                                           std::to_string(number(list.asArray()[0], "variablesReference")) + "}");
    const Json& cells = member(member(vars, "body"), "variables");
    if (cells.isArray())
      for (const Json& v : cells.asArray()) s.cells.push_back(jsonText(v, "value") + " : " + jsonText(v, "type"));
    return s;
  }

private:
  Adapter adapter_;
  Check check_;
  std::int64_t seq_ = 0, written_ = 0;
};

class MacroStops : public AdapterProcessTest {
protected:
  void SetUp() override {
    AdapterProcessTest::SetUp();
    if (IsSkipped()) return;
    dir_ = fs::path(::testing::TempDir()) / ("tarvek_macro_stops_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<Stop> run(const std::string& program, const std::string& parameter, const std::string& storage) {
    Session s(exe_, [this](const Frame& f, std::int64_t n) { checkFrame(f, n); });
    return s.stops(program, parameter, storage);
  }

  fs::path dir_;
};

std::string shown(const std::vector<Stop>& stops) {
  std::string out;
  for (const Stop& s : stops) {
    out += "line " + std::to_string(s.line) + ":";
    for (const std::string& c : s.cells) out += " [" + c + "]";
    out += "\n";
  }
  return out;
}

// The contract of a case: the code before the macro on line 3, the macro from line 4, the rest
// after it.
struct Case {
  const char* name;
  const char* parameterType;
  const char* storageType;
  const char* before;
  const char* macro;
  const char* after;
  const char* parameter;
  const char* storage;
  std::vector<std::string> input;  // the stack at the macro's stop
  std::int64_t nextLine;           // the next stop: line and stack
  std::vector<std::string> next;
};

TEST_F(MacroStops, AMacroIsOneStep) {
  const Case cases[] = {
      {"SET_CAR", "string", "pair string nat", "UNPAIR; SWAP", "SET_CAR", "NIL operation; PAIR", R"(\"b\")",
       R"((Pair \"a\" 1))", {"(\"a\", 1) : pair string nat", "\"b\" : string"}, 5, {"(\"b\", 1) : pair string nat"}},
      {"SET_CDR", "nat", "pair string nat", "UNPAIR; SWAP", "SET_CDR", "NIL operation; PAIR", "7", R"((Pair \"a\" 1))",
       {"(\"a\", 1) : pair string nat", "7 : nat"}, 5, {"(\"a\", 7) : pair string nat"}},
      {"SET_CADR", "int", "pair (pair int int) int", "UNPAIR; SWAP", "SET_CADR", "NIL operation; PAIR", "9",
       "(Pair (Pair 1 2) 3)", {"((1, 2), 3) : pair (pair int int) int", "9 : int"}, 5,
       {"((1, 9), 3) : pair (pair int int) int"}},
      {"CADR", "unit", "pair (pair int int) int", "CDR; DUP", "CADR", "DROP; NIL operation; PAIR", "Unit",
       "(Pair (Pair 1 2) 3)", {"((1, 2), 3) : pair (pair int int) int", "((1, 2), 3) : pair (pair int int) int"}, 5,
       {"2 : int", "((1, 2), 3) : pair (pair int int) int"}},
      {"CDDR", "unit", "pair int int int", "CDR; DUP", "CDDR", "DROP; NIL operation; PAIR", "Unit", "(Pair 1 2 3)",
       {"(1, (2, 3)) : pair int int int", "(1, (2, 3)) : pair int int int"}, 5,
       {"3 : int", "(1, (2, 3)) : pair int int int"}},
      {"CAR k", "unit", "pair int int int", "CDR; DUP", "CAR 1", "DROP; NIL operation; PAIR", "Unit", "(Pair 1 2 3)",
       {"(1, (2, 3)) : pair int int int", "(1, (2, 3)) : pair int int int"}, 5,
       {"2 : int", "(1, (2, 3)) : pair int int int"}},
      {"PAPAPAIR", "unit", "pair int int int int", "DROP; PUSH int 4; PUSH int 3; PUSH int 2; PUSH int 1", "PAPAPAIR",
       "NIL operation; PAIR", "Unit", "(Pair 0 0 0 0)", {"1 : int", "2 : int", "3 : int", "4 : int"}, 5,
       {"(1, (2, (3, 4))) : pair int int int int"}},
      {"UNPAPAIR", "unit", "pair int int int", "CDR", "UNPAPAIR", "DIP { PAIR }; PAIR; NIL operation; PAIR", "Unit",
       "(Pair 1 2 3)", {"(1, (2, 3)) : pair int int int"}, 5, {"1 : int", "2 : int", "3 : int"}},
      {"DUUP", "unit", "int", "CDR; PUSH int 1", "DUUP", "DROP; DROP; NIL operation; PAIR", "Unit", "5",
       {"1 : int", "5 : int"}, 5, {"5 : int", "1 : int", "5 : int"}},
      {"CMPEQ", "int", "bool", "CAR; PUSH int 3", "CMPEQ", "NIL operation; PAIR", "3", "False", {"3 : int", "3 : int"}, 5,
       {"True : bool"}},
      {"ASSERT_CMPEQ", "int", "int", "UNPAIR; PUSH int 3", "ASSERT_CMPEQ", "NIL operation; PAIR", "3", "0",
       {"3 : int", "3 : int", "0 : int"}, 5, {"0 : int"}},
      {"ASSERT_SOME", "option int", "int", "CAR", "ASSERT_SOME", "NIL operation; PAIR", "(Some 4)", "0",
       {"Some 4 : option int"}, 5, {"4 : int"}},
      {"ASSERT", "bool", "unit", "CAR", "ASSERT", "UNIT; NIL operation; PAIR", "True", "Unit", {"True : bool"}, 5, {}},
      // A branch macro stops next in the branch it takes, as a branch does.
      {"IFCMPEQ", "int", "int", "UNPAIR; PUSH int 3", "IFCMPEQ\n         { DROP; PUSH int 1 }\n         { DROP; PUSH int 2 }",
       "NIL operation; PAIR", "3", "0", {"3 : int", "3 : int", "0 : int"}, 5, {"0 : int"}},
      // DIIP is DIP n: the next stop is in its body, the cells it keeps on top.
      {"DIIP", "unit", "int", "CDR; PUSH int 1; PUSH int 2", "DIIP\n         { DROP; PUSH int 7 }",
       "DROP; DROP; NIL operation; PAIR", "Unit", "5", {"2 : int", "1 : int", "5 : int"}, 5,
       {"2 : int", "1 : int", "5 : int"}},
      {"IF_SOME", "option int", "int", "CAR", "IF_SOME\n         { DROP; PUSH int 1 }\n         { PUSH int 2 }",
       "NIL operation; PAIR", "(Some 4)", "0", {"Some 4 : option int"}, 5, {"4 : int"}},
      // A macro with code of its own stops next in that code, with the stack it starts with.
      {"MAP_CDR", "unit", "pair int int", "CDR", "MAP_CDR\n         { PUSH int 1;\n           ADD }",
       "NIL operation; PAIR", "Unit", "(Pair 1 2)", {"(1, 2) : pair int int"}, 5, {"2 : int", "(1, 2) : pair int int"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string program = write("m.tz", std::string("parameter (") + c.parameterType + ");\nstorage (" + c.storageType +
                                             ");\ncode { " + c.before + ";\n       " + c.macro + ";\n       " +
                                             c.after + " }\n");
    std::vector<Stop> stops = run(program, c.parameter, c.storage);
    std::size_t at = 0;
    while (at < stops.size() && stops[at].line != 4) ++at;
    if (at + 1 >= stops.size()) {
      ADD_FAILURE() << "no stop at the macro and after it\n" << shown(stops);
      continue;
    }
    EXPECT_EQ(stops[at].cells, c.input) << shown(stops);
    EXPECT_EQ(stops[at + 1].line, c.nextLine) << shown(stops);
    EXPECT_EQ(stops[at + 1].cells, c.next) << shown(stops);
    // The macro is stopped at once.
    for (std::size_t k = at + 1; k < stops.size(); ++k) EXPECT_NE(stops[k].line, 4) << shown(stops);
  }
}

// A breakpoint on a macro's line stops there, before the macro ran.
TEST_F(MacroStops, ABreakpointOnAMacroStopsThere) {
  std::string program = write("m.tz", "parameter string;\nstorage (pair string nat);\ncode { UNPAIR; SWAP;\n"
                                      "       SET_CAR;\n       NIL operation; PAIR }\n");
  Session s(exe_, [this](const Frame& f, std::int64_t n) { checkFrame(f, n); });
  ASSERT_TRUE(s.launch(program, R"(\"b\")", R"((Pair \"a\" 1))"));
  Json placed = s.ask("setBreakpoints", R"({"source":{"path":")" + program + R"("},"breakpoints":[{"line":4}]})");
  EXPECT_NE(util::encodeCompact(placed).find(R"("verified":true)"), std::string::npos) << util::encodeCompact(placed);
  s.exchange("configurationDone", "{}", "stopped");
  Json stop = s.exchange("continue", R"({"threadId":1})", "stopped").back();
  EXPECT_EQ(util::encodeCompact(stop).find(R"("reason":"breakpoint")") != std::string::npos, true) << util::encodeCompact(stop);
  Stop at = s.current();
  EXPECT_EQ(at.line, 4);
  EXPECT_EQ(at.cells, (std::vector<std::string>{"(\"a\", 1) : pair string nat", "\"b\" : string"}));
}

// A comb whose fields UPDATE n gives other types: the stack shows the comb of the new types,
// and the option built on it at the end.
TEST_F(MacroStops, TheStackShowsTheTypesUpdateNGives) {
  const char* root = std::getenv("TARVEK_FIXTURES");
  if (root == nullptr) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  std::string program = (fs::path(root) / "opcodes" / "comb-set-2.tz").string();
  std::vector<Stop> stops = run(program, "(Pair 1 4 2 Unit)", "None");
  // The stop after UPDATE 1, at the PUSH on the next line.
  std::size_t at = 0;
  while (at < stops.size() && stops[at].line != 8) ++at;
  ASSERT_LT(at, stops.size()) << shown(stops);
  EXPECT_EQ(stops[at].cells, std::vector<std::string>{"(2, (4, (2, ()))) : pair int nat nat unit"}) << shown(stops);
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.back().cells,
            std::vector<std::string>{"([], Some (2, (4, (\"toto\", 0x01)))) : pair (list operation) (option (pair int nat string bytes))"})
      << shown(stops);
}

// Macros in a loop, recorded compactly: every snapshot rebuilt from a checkpoint, walked forward
// and back, is the one the eager collection holds.
TEST(MacroStopsRebuild, MacrosInALoopRebuildAsRecorded) {
  namespace core = tarvek::debugger::core;
  namespace m = tarvek::michelson;
  namespace tc = tarvek::michelson::type_check;
  const core::MichelsonSource src(m::parser::MSFile{"m.tz"});
  const char* text =
      "parameter unit; storage (pair int int int);\n"
      "code { CDR; PUSH bool True;\n"
      "       LOOP { DUP; CAR; PUSH int 1; ADD; SWAP; SET_CAR; UNPAPAIR; PAPAIR;\n"
      "              DUP; CAR; DUUP; CDAR; CMPGT };\n"
      "       NIL operation; PAIR }\n";
  auto parsed = m::parseExpandContract(src, text);
  ASSERT_TRUE(parsed.hasValue());
  auto st = m::parseExpandValue(src, "Pair 0 300 0");
  ASSERT_TRUE(st.hasValue());
  auto checked = tc::typeCheckContractWithStorage(*parsed, *st, tc::defaultTypeCheckOptions);
  ASSERT_TRUE(checked.hasValue()) << tc::buildTcError(checked.error());
  const auto& c = checked.value().contract;
  m::ContractEnv env = tarvek::debugger::dap::buildContractEnv(std::nullopt, c, checked.value().storage);
  env.envStepBudget = m::RemainingSteps{1000000};
  auto shared = std::make_shared<const m::ContractEnv>(std::move(env));
  core::SomeStack initial = m::push(m::typed::VPair(m::typed::VUnit(), checked.value().storage), nullptr);
  auto eager = core::collectCodeSnapshotsEagerly(src, c->cCode, initial, "code", shared);
  auto lazy = core::collectCodeSnapshots(src, c->cCode, initial, "code", shared);
  auto shown = [](const core::SnapshotP& s) { return util::show(*s) + "\n" + core::displayInterpretSnapshot(*s); };
  std::vector<std::string> expected{shown(eager.current())};
  while (eager.forward()) expected.push_back(shown(eager.current()));
  ASSERT_GT(expected.size(), 2000u);
  for (std::size_t i = 0;; ++i) {
    ASSERT_EQ(shown(lazy.current()), expected[i]) << i;
    if (!lazy.forward()) break;
  }
  ASSERT_EQ(lazy.snapshotsAhead(), 0u);
  for (std::size_t i = expected.size() - 1;; --i) {
    ASSERT_EQ(shown(lazy.current()), expected[i]) << i;
    if (!lazy.backward()) break;
  }
}

}  // namespace macro_stops_test
}  // namespace
}  // namespace tarvek::test::dap
