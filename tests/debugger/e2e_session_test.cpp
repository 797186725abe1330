// Debugging sessions with tarvek-dap as a child process over a real pipe: every message it
// writes is checked against the DAP schema and numbered from 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "spine_support.hpp"
#include "support/fixtures.hpp"
#include "tarvek/util/limits.hpp"

namespace tarvek::test::dap {
namespace {
namespace e2e_session_test {

namespace fs = std::filesystem;

const char* kAdd =
    "parameter nat;\n"
    "storage nat;\n"
    "code { UNPAIR;\n"
    "       DUP;\n"
    "       PUSH nat 0;\n"
    "       IFCMPEQ { PUSH string \"zero\"; FAILWITH } {};\n"
    "       ADD;\n"
    "       NIL operation;\n"
    "       PAIR }\n";

std::string str(const Json& v, const char* key) { return jsonText(v, key); }
std::int64_t num(const Json& v, const char* key) {
  const Json* m = v.find(key);
  return m != nullptr && m->isNumber() ? m->asNumber().toInt64().value_or(-1) : -1;
}
const Json& at(const Json& v, const char* key) {
  static const Json null;
  const Json* m = v.find(key);
  return m ? *m : null;
}
bool isEvent(const Json& v, const std::string& name) { return str(v, "type") == "event" && str(v, "event") == name; }

class E2eSession : public AdapterProcessTest {
protected:
  void SetUp() override {
    AdapterProcessTest::SetUp();
    if (IsSkipped()) return;
    dir_ = fs::path(::testing::TempDir()) / ("tarvek_e2e_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (adapter_) {
      int status = -1;
      for (const auto& f : adapter_->finish(status)) checked(f);
      EXPECT_EQ(status, 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  Adapter& adapter(std::size_t memoryCap = 0, std::optional<uid_t> user = std::nullopt) {
    if (!adapter_) adapter_.emplace(exe_, memoryCap, user);
    return *adapter_;
  }

  // The numbering and the schema of every frame the adapter writes.
  Json checked(const Frame& f) {
    checkFrame(f, written_++);
    return f.json;
  }

  // Sends a request and reads frames up to the first that `last` accepts. A long run under the
  // sanitizers on a busy machine may take a while to answer.
  std::vector<Json> exchange(const std::string& command, const std::string& arguments,
                             const std::function<bool(const Json&)>& last) {
    std::int64_t seq = ++seq_;
    adapter().send(request(seq, command, arguments));
    std::vector<Json> got;
    while (auto f = adapter().next(std::chrono::seconds(30))) {
      got.push_back(checked(*f));
      if (last(got.back())) return got;
    }
    ADD_FAILURE() << command << ": the adapter stopped answering after " << got.size() << " frames";
    return got;
  }
  // A request answered by its response alone.
  Json ask(const std::string& command, const std::string& arguments = "{}") {
    auto got = exchange(command, arguments, [](const Json& j) { return str(j, "type") == "response"; });
    EXPECT_EQ(got.size(), 1u) << command;
    if (got.empty()) return Json();
    EXPECT_EQ(num(got.back(), "request_seq"), seq_);
    return got.back();
  }
  // A request answered up to the given event.
  std::vector<Json> askUntil(const std::string& command, const std::string& event, const std::string& arguments = "{}") {
    return exchange(command, arguments, [&](const Json& j) { return isEvent(j, event); });
  }

  void initialize() {
    Json got = ask("initialize", R"({"adapterID":"tarvek","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})");
    EXPECT_TRUE(at(got, "success").asBool());
  }
  // The launch response; a successful launch is followed by the initialized event, a refused
  // one by nothing.
  Json launch(const std::string& arguments) {
    Json r = ask("launch", arguments);
    if (!at(r, "success").isBool() || !at(r, "success").asBool()) return r;
    auto initialized = adapter().next();
    EXPECT_TRUE(initialized && isEvent(checked(*initialized), "initialized"));
    return r;
  }
  std::string launchArgs(const std::string& program, const std::string& parameter, const std::string& storage,
                         const std::string& more = "") {
    return R"({"program":")" + program + R"(","parameter":")" + parameter + R"(","storage":")" + storage + "\"" + more + "}";
  }
  // Configures, continues from the entry to the end and gives the output written just before the
  // terminated event.
  std::string outputAtTheEnd() {
    askUntil("configurationDone", "stopped");
    auto end = askUntil("continue", "terminated", R"({"threadId":1})");
    if (end.size() < 2) {
      ADD_FAILURE() << "no output before the end";
      return "";
    }
    return str(at(end[end.size() - 2], "body"), "output");
  }
  // Launches, continues from the entry to the exception stop and gives the stopped event's body.
  Json exceptionStop(const std::string& launchArguments) {
    EXPECT_TRUE(at(launch(launchArguments), "success").asBool());
    askUntil("configurationDone", "stopped");
    auto stop = askUntil("continue", "output", R"({"threadId":1})");
    if (stop.size() < 2) {
      ADD_FAILURE() << "no stop before the output";
      return Json();
    }
    Json body = at(stop[stop.size() - 2], "body");
    EXPECT_EQ(str(body, "reason"), "exception");
    return body;
  }

  // Launches a countdown of 3000 calls of a LAMBDA_REC and stops at the breakpoint of its deepest
  // call, on line 8; gives the contract's path.
  std::string stopAtTheDeepestCall() {
    std::string c = write("deep.tz",
                          "parameter unit;\n"
                          "storage nat;\n"
                          "code { DROP;\n"
                          "       PUSH nat 3000;\n"
                          "       LAMBDA_REC nat nat\n"
                          "         { DUP; INT; EQ;\n"
                          "           IF { DROP 2;\n"
                          "                PUSH nat 0 }\n"
                          "              { PUSH nat 1; SWAP; SUB; ABS; EXEC; PUSH nat 1; ADD } };\n"
                          "       SWAP; EXEC; NIL operation; PAIR }\n");
    Json stop = stopAtBreakpoint(c, launchArgs(c, "Unit", "0", R"(,"contractEnv":{"instrLimit":10000000})"), 8);
    EXPECT_EQ(str(at(stop, "body"), "reason"), "breakpoint");
    return c;
  }
  // Launches, sets a breakpoint on the line of the contract and continues from the entry to the
  // stop there; gives the stopped event.
  Json stopAtBreakpoint(const std::string& contract, const std::string& launchArguments, int line) {
    initialize();
    EXPECT_TRUE(at(launch(launchArguments), "success").asBool());
    ask("setBreakpoints",
        R"({"source":{"path":")" + contract + R"("},"breakpoints":[{"line":)" + std::to_string(line) + "}]}");
    askUntil("configurationDone", "stopped");
    auto hit = askUntil("continue", "stopped", R"({"threadId":1})");
    return hit.empty() ? Json() : hit.back();
  }

  // "line:column" of the top frame of the stack trace, "-" with no frame.
  std::string topPlace() {
    Json trace = ask("stackTrace", R"({"threadId":1})");
    const auto& frames = at(at(trace, "body"), "stackFrames");
    if (!frames.isArray() || frames.asArray().empty()) return "-";
    return std::to_string(num(frames.asArray()[0], "line")) + ":" + std::to_string(num(frames.asArray()[0], "column"));
  }
  // The line of the top frame of the stack trace.
  std::int64_t topLine() {
    Json r = ask("stackTrace", R"({"threadId":1})");
    const auto& frames = at(at(r, "body"), "stackFrames");
    if (!frames.isArray() || frames.asArray().empty()) return -1;
    return num(frames.asArray()[0], "line");
  }

  fs::path dir_;
  std::optional<Adapter> adapter_;
  std::int64_t seq_ = 0;
  std::int64_t written_ = 0;
};

TEST_F(E2eSession, AWholeSession) {
  std::string add = write("add.tz", kAdd);
  initialize();
  Json launched = launch(launchArgs(add, "3", "5"));
  EXPECT_TRUE(at(launched, "success").asBool()) << util::encodeCompact(launched);
  EXPECT_EQ(str(launched, "command"), "launch");

  Json bps = ask("setBreakpoints", R"({"source":{"path":")" + add + R"("},"breakpoints":[{"line":7}]})");
  const auto& list = at(at(bps, "body"), "breakpoints").asArray();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(at(list[0], "verified").asBool());
  EXPECT_EQ(num(list[0], "line"), 7);

  auto entry = askUntil("configurationDone", "stopped");
  ASSERT_EQ(entry.size(), 2u);
  EXPECT_EQ(str(at(entry[1], "body"), "reason"), "entry");
  EXPECT_EQ(topLine(), 3);

  Json scopes = ask("scopes", R"({"frameId":1})");
  const auto& sc = at(at(scopes, "body"), "scopes").asArray();
  ASSERT_EQ(sc.size(), 2u);
  EXPECT_EQ(str(sc[0], "name"), "stack");
  EXPECT_EQ(str(sc[1], "name"), "stack diff");
  Json vars = ask("variables", R"({"variablesReference":)" + std::to_string(num(sc[0], "variablesReference")) + "}");
  const auto& cells = at(at(vars, "body"), "variables").asArray();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(str(cells[0], "value"), "(3, 5)");

  auto step = askUntil("next", "stopped", R"({"threadId":1})");
  EXPECT_EQ(str(step.front(), "command"), "next");
  EXPECT_EQ(str(at(step.back(), "body"), "reason"), "step");
  EXPECT_EQ(topLine(), 4);
  // After a step the stack diff shows what changed.
  Json diff = ask("variables", R"({"variablesReference":)" + std::to_string(num(sc[1], "variablesReference")) + "}");
  EXPECT_FALSE(at(at(diff, "body"), "variables").asArray().empty()) << util::encodeCompact(diff);

  auto toBreakpoint = askUntil("continue", "stopped", R"({"threadId":1})");
  EXPECT_TRUE(at(at(toBreakpoint.front(), "body"), "allThreadsContinued").asBool());
  EXPECT_EQ(str(at(toBreakpoint.back(), "body"), "reason"), "breakpoint");
  EXPECT_EQ(topLine(), 7);

  auto back = askUntil("stepBack", "stopped", R"({"threadId":1})");
  EXPECT_EQ(str(at(back.back(), "body"), "reason"), "step");
  EXPECT_LT(topLine(), 7);

  auto reverse = askUntil("reverseContinue", "stopped", R"({"threadId":1})");
  EXPECT_EQ(topLine(), 3);

  // A notice, the one answer, then the stop.
  auto restart = askUntil("restartFrame", "stopped", R"({"frameId":1})");
  ASSERT_EQ(restart.size(), 3u);
  EXPECT_EQ(str(at(restart[0], "body"), "output"), "Restart frame request was sent.\n");
  EXPECT_EQ(str(restart[1], "command"), "restartFrame");
  EXPECT_TRUE(at(restart[1], "success").asBool());
  EXPECT_TRUE(isEvent(restart[2], "stopped"));
  EXPECT_EQ(topLine(), 3);

  askUntil("continue", "stopped", R"({"threadId":1})");
  EXPECT_EQ(topLine(), 7);
  auto end = askUntil("continue", "terminated", R"({"threadId":1})");
  ASSERT_GE(end.size(), 3u);
  const Json& output = end[end.size() - 2];
  ASSERT_TRUE(isEvent(output, "output"));
  EXPECT_EQ(str(at(output, "body"), "category"), "stdout");
  EXPECT_EQ(str(at(output, "body"), "output"),
            "Execution completed successfully.\n\nOperations:\n[]\n\nStorage:\n8\n");

  auto terminated = askUntil("terminate", "terminated");
  EXPECT_EQ(str(terminated.front(), "command"), "terminate");
  Json bye = ask("disconnect");
  EXPECT_TRUE(at(bye, "success").asBool());
}

// Every request the adapter refuses is answered with a text that says why (the frame check
// asks it of every refusal).
TEST_F(E2eSession, EveryRefusalSaysWhy) {
  std::string add = write("add.tz", kAdd);
  Json early = ask("scopes", R"({"frameId":1})");
  EXPECT_EQ(errorFormat(early), "No contract is being debugged: launch one before 'scopes'");
  initialize();
  EXPECT_FALSE(at(launch(R"({"storage":"5","parameter":"3"})"), "success").asBool());
  EXPECT_TRUE(at(launch(launchArgs(add, "3", "5")), "success").asBool());
  askUntil("configurationDone", "stopped");
  askUntil("next", "stopped", R"({"threadId":1})");
  Json unknown = ask("variables", R"({"variablesReference":1000})");
  EXPECT_FALSE(at(unknown, "success").asBool());
  EXPECT_EQ(errorFormat(unknown), "Unknown variables reference 1000");
  EXPECT_FALSE(at(ask("next", R"({"threadId":1,"granularity":"expression"})"), "success").asBool());
  EXPECT_FALSE(at(ask("pause", R"({"threadId":1})"), "success").asBool());
  EXPECT_FALSE(at(ask("getContractMetadata", R"({"file":")" + (dir_ / "none.tz").string() + R"("})"), "success").asBool());
  EXPECT_FALSE(at(ask("stackTrace", R"({"threadId":"one"})"), "success").asBool());
}

// Breakpoints that bind to one instruction (a comment line and the line under it, the same line
// twice, a line and a column on it) all stop the run there; each is answered verified.
TEST_F(E2eSession, BreakpointsOnOneInstructionAllStopThere) {
  std::string c = write("one.tz",
                        "parameter int;\nstorage int;\ncode { CAR ;\n# add one\n       PUSH int 1 ;\n"
                        "       ADD ; NIL operation ; PAIR }\n");
  const char* requested[] = {
      R"([{"line":4},{"line":5}])",
      R"([{"line":5},{"line":5}])",
      R"([{"line":5},{"line":5,"column":8}])",
      R"([{"line":5,"column":8},{"line":4}])",
  };
  initialize();
  for (const char* list : requested) {
    SCOPED_TRACE(list);
    ASSERT_TRUE(at(launch(launchArgs(c, "2", "1")), "success").asBool());
    Json bps = ask("setBreakpoints", R"({"source":{"path":")" + c + R"("},"breakpoints":)" + list + "}");
    const auto& placed = at(at(bps, "body"), "breakpoints").asArray();
    ASSERT_EQ(placed.size(), 2u);
    for (const auto& b : placed) {
      EXPECT_TRUE(at(b, "verified").asBool());
      EXPECT_EQ(num(b, "line"), 5);
      EXPECT_EQ(num(b, "column"), 8);
    }
    askUntil("configurationDone", "stopped");
    auto stop = askUntil("continue", "stopped", R"({"threadId":1})");
    EXPECT_EQ(str(at(stop.back(), "body"), "reason"), "breakpoint");
    EXPECT_EQ(topLine(), 5);
    // Setting them again leaves them set: the run stops there once more.
    ask("setBreakpoints", R"({"source":{"path":")" + c + R"("},"breakpoints":)" + list + "}");
    askUntil("reverseContinue", "stopped", R"({"threadId":1})");
    askUntil("continue", "stopped", R"({"threadId":1})");
    EXPECT_EQ(topLine(), 5);
  }
}

// Only continue and reverseContinue look at breakpoints: next, stepBack and stepOut pass over
// those in the loop's body or the call's code they step over, where continuing from the same stop
// stops. A view's code runs at the level of its VIEW, as a DIP's code does: next stops in it,
// stepBack lands in it, and stepOut leaves it past the loop or the lambda around the VIEW, or
// runs to the end.
TEST_F(E2eSession, SteppingOverPassesTheBreakpointsInWhatItStepsOver) {
  struct Case {
    const char* name;
    std::string code;
    const char* parameter;
    std::vector<int> lines;  // the breakpoints
    int continues;           // from the entry to the stop moved from
    const char* from;
    const char* move;
    const char* moved;      // where the move stops ("end": the run ends)
    const char* continued;  // where continuing the same way from there stops
  };
  const std::string iter = "parameter (list int);\nstorage int;\ncode { UNPAIR ;\n       ITER\n         { ADD } ;\n       NIL operation ; PAIR }";
  // The view "v" adds 1 to its input: its CAR on line 9, PUSH on 10, ADD on 11.
  auto viewed = [](const std::string& parameter, const std::string& code) {
    return "parameter " + parameter + ";\nstorage int;\n" + code + " ;\nview \"v\" int int\n     { CAR ;\n       PUSH int 1 ;\n       ADD }";
  };
  const std::string view = viewed("int", "code { CAR ;\n       DUP ; SELF_ADDRESS ; SWAP ;\n       VIEW \"v\" int ;\n       ASSERT_SOME ; ADD ;\n       NIL operation ; PAIR }");
  const std::string viewInLambda = viewed(
      "int", "code { CAR ;\n       LAMBDA int int { SELF_ADDRESS ; SWAP ; VIEW \"v\" int ; ASSERT_SOME } ;\n       SWAP ; EXEC ;\n       DROP ;\n"
      "       PUSH int 0 ; NIL operation ; PAIR }");
  const std::string viewInIter = viewed(
      "(list int)", "code { UNPAIR ;\n       ITER { SELF_ADDRESS ; SWAP ; VIEW \"v\" int ; ASSERT_SOME ; ADD } ;\n       NIL operation ;\n       PAIR ;\n"
      "       DUP ; DROP }");
  // Two turns each: the counter goes 0, 1, 2.
  const std::string loop =
      "parameter int;\nstorage int;\ncode { CAR ; PUSH bool True ;\n       LOOP\n"
      "         { PUSH int 1 ; ADD ; DUP ; PUSH int 2 ; COMPARE ; GT } ;\n       NIL operation ; PAIR }";
  const std::string loopLeft =
      "parameter int;\nstorage int;\ncode { CAR ; LEFT int ;\n       LOOP_LEFT\n"
      "         { PUSH int 1 ; ADD ; DUP ; PUSH int 2 ; COMPARE ; GT ; IF { LEFT int } { RIGHT int } } ;\n       NIL operation ; PAIR }";
  const Case cases[] = {
      {"next at ITER", iter, "{ 1 ; 2 }", {4, 5}, 1, "4:8", "next", "6:8", "5:12"},
      {"next at ITER's second turn", iter, "{ 1 ; 2 }", {4, 5}, 3, "4:8", "next", "6:8", "5:12"},
      {"stepBack from past ITER", iter, "{ 1 ; 2 }", {5, 6}, 3, "6:8", "stepBack", "4:8", "5:12"},
      {"stepBack at ITER's second turn", iter, "{ 1 ; 2 }", {4}, 2, "4:8", "stepBack", "5:12", "4:8"},
      {"next at ITER over three elements", iter, "{ 1 ; 2 ; 3 }", {4}, 1, "4:8", "next", "6:8", "4:8"},
      {"next at LOOP_LEFT",
       "parameter int;\nstorage int;\ncode { CAR ; LEFT int ;\n       LOOP_LEFT\n         { RIGHT int } ;\n       NIL operation ; PAIR }", "3",
       {4, 5}, 1, "4:8", "next", "6:8", "5:12"},
      {"next at MAP",
       "parameter (list int);\nstorage int;\ncode { CAR ;\n       MAP\n         { PUSH int 1 ; ADD } ;\n       DROP ; PUSH int 0 ;\n"
       "       NIL operation ; PAIR }",
       "{ 1 ; 2 }", {4, 5}, 1, "4:8", "next", "6:8", "5:12"},
      {"next at EXEC",
       "parameter int;\nstorage int;\ncode { CAR ; LAMBDA int int\n         { PUSH int 1 ; ADD } ;\n       SWAP ;\n       EXEC ;\n"
       "       NIL operation ; PAIR }",
       "3", {4, 6}, 1, "6:8", "next", "7:8", "4:12"},
      {"stepOut of ITER's body", iter, "{ 1 ; 2 }", {5}, 1, "5:12", "stepOut", "6:8", "5:12"},
      {"next at VIEW", view, "3", {5, 10}, 1, "5:8", "next", "9:8", "10:8"},
      {"stepBack from past VIEW", view, "3", {6, 10}, 2, "6:8", "stepBack", "11:8", "10:8"},
      {"stepOut of a view's code", view, "3", {10, 11}, 1, "10:8", "stepOut", "end", "11:8"},
      {"stepOut of a view's code in a lambda", viewInLambda, "3", {10, 11}, 1, "10:8", "stepOut", "6:8", "11:8"},
      {"stepOut of a view's code in ITER's body", viewInIter, "{ 1 ; 2 }", {10, 11}, 1, "10:8", "stepOut", "5:8", "11:8"},
      // LOOP and LOOP_LEFT run each turn inside the one before, as ITER does.
      {"stepOut at LOOP's stop before its second turn", loop, "0", {4}, 2, "4:8", "stepOut", "6:8", "4:8"},
      {"next at LOOP's stop before its second turn", loop, "0", {4}, 2, "4:8", "next", "6:8", "4:8"},
      {"stepBack at LOOP's stop after its last turn", loop, "0", {4}, 3, "4:8", "stepBack", "5:60", "4:8"},
      {"stepOut at LOOP_LEFT's stop before its second turn", loopLeft, "0", {4}, 2, "4:8", "stepOut", "6:8", "4:8"},
      {"stepOut at LOOP's first stop", loop, "0", {4}, 1, "4:8", "stepOut", "end", "4:8"},
  };
  initialize();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string c = write("step.tz", k.code);
    // The stop moved from, then the move or the continue the same way from it.
    auto reach = [&] {
      ASSERT_TRUE(at(launch(launchArgs(c, k.parameter, "0")), "success").asBool());
      std::string list;
      for (int line : k.lines) list += (list.empty() ? "" : ",") + std::string(R"({"line":)") + std::to_string(line) + "}";
      ask("setBreakpoints", R"({"source":{"path":")" + c + R"("},"breakpoints":[)" + list + "]}");
      askUntil("configurationDone", "stopped");
      for (int i = 0; i < k.continues; ++i) askUntil("continue", "stopped", R"({"threadId":1})");
      ASSERT_EQ(topPlace(), k.from);
    };
    reach();
    auto moved = exchange(k.move, R"({"threadId":1})", [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); });
    ASSERT_FALSE(moved.empty());
    if (isEvent(moved.back(), "terminated")) {
      EXPECT_EQ("end", std::string(k.moved));
    } else {
      EXPECT_EQ(str(at(moved.back(), "body"), "reason"), "step");
      EXPECT_EQ(topPlace(), k.moved);
    }
    reach();
    const std::string back = k.move == std::string("stepBack") ? "reverseContinue" : "continue";
    auto continued = askUntil(back, "stopped", R"({"threadId":1})");
    EXPECT_EQ(str(at(continued.back(), "body"), "reason"), "breakpoint");
    EXPECT_EQ(topPlace(), k.continued);
  }
}

// The README's table of the moves, read from the README itself: every cell is where the adapter
// lands from that row's stop, and every stop a cell names is one stop of the whole run.
TEST_F(E2eSession, TheReadmesMovesTableIsWhereEachMoveLands) {
  const std::string readme = readFile(fs::path(TARVEK_SOURCE_DIR) / "README.md");
  std::vector<std::string> lines;
  {
    std::istringstream in(readme);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // The contracts: "`X` (parameter `P`):", then the code in a fenced block.
  struct Contract {
    std::string parameter, path;
    std::vector<std::string> stops;  // each stop's "line:column | stack" from the entry, stepping in
  };
  std::map<std::string, Contract> contracts;
  const std::regex named(R"(^`([A-Z])` \(parameter `([^`]*)`\):$)");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (!std::regex_match(lines[i], m, named)) continue;
    std::size_t open = i + 1;
    while (open < lines.size() && lines[open].empty()) ++open;
    ASSERT_TRUE(open < lines.size() && lines[open] == "```") << lines[i];
    std::string code;
    for (std::size_t j = open + 1; j < lines.size() && lines[j] != "```"; ++j) code += lines[j] + "\n";
    contracts[m[1]] = Contract{m[2], write(std::string(m[1]) + ".tz", code), {}};
  }
  ASSERT_FALSE(contracts.empty()) << "no contract of the moves table in the README";
  // The table: its rows, each cell split at " | ".
  const std::string header = "| where the run stands | `next` | `stepBack` | `stepOut` |";
  auto top = std::find(lines.begin(), lines.end(), header);
  ASSERT_NE(top, lines.end()) << "no moves table in the README";
  std::vector<std::vector<std::string>> rows;
  for (auto it = top + 2; it != lines.end() && it->rfind("| ", 0) == 0; ++it) {
    std::vector<std::string> cells;
    std::string row = it->substr(2, it->size() - 4);
    for (std::size_t at = 0;;) {
      std::size_t bar = row.find(" | ", at);
      cells.push_back(row.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      if (bar == std::string::npos) break;
      at = bar + 3;
    }
    ASSERT_EQ(cells.size(), 4u) << *it;
    rows.push_back(std::move(cells));
  }
  ASSERT_FALSE(rows.empty());

  initialize();
  auto start = [&](const Contract& c) {
    EXPECT_TRUE(at(launch(launchArgs(c.path, c.parameter, "0")), "success").asBool());
    askUntil("configurationDone", "stopped");
  };
  // "line:column | name=value ..." of the stop, from the top frame and its stack scope.
  auto shown = [&]() -> std::string {
    Json trace = ask("stackTrace", R"({"threadId":1})");
    const auto& frames = at(at(trace, "body"), "stackFrames");
    if (!frames.isArray() || frames.asArray().empty()) return "-";
    const Json& f = frames.asArray()[0];
    Json scopes = ask("scopes", R"({"frameId":)" + std::to_string(num(f, "id")) + "}");
    const auto& sc = at(at(scopes, "body"), "scopes");
    std::string stack;
    if (sc.isArray() && !sc.asArray().empty()) {
      Json vars = ask("variables", R"({"variablesReference":)" + std::to_string(num(sc.asArray()[0], "variablesReference")) + "}");
      for (const auto& v : at(at(vars, "body"), "variables").asArray()) stack += " " + str(v, "name") + "=" + str(v, "value");
    }
    return std::to_string(num(f, "line")) + ":" + std::to_string(num(f, "column")) + " |" + stack;
  };
  // A move: the stop it lands at, or "end".
  auto move = [&](const std::string& command) -> std::string {
    auto got = exchange(command, R"({"threadId":1})", [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); });
    if (got.empty()) return "-";
    return isEvent(got.back(), "terminated") ? "end" : shown();
  };
  for (auto& [name, c] : contracts) {
    start(c);
    for (std::string s = shown(); s != "end" && c.stops.size() < 200; s = move("stepIn")) c.stops.push_back(s);
  }
  // The stop a cell names: its position, and the cells of the stack it quotes (a backquoted text
  // with "="); exactly one stop of the run. "end" where the cell names no position.
  const std::regex place(R"(\b(\d+:\d+)\b)"), quoted("`([^`]*=[^`]*)`");
  auto stopOf = [&](const Contract& c, const std::string& cell) -> std::optional<std::size_t> {
    std::smatch p, q;
    if (!std::regex_search(cell, p, place)) return std::nullopt;
    const std::string cells = std::regex_search(cell, q, quoted) ? " " + q[1].str() + " " : " ";
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < c.stops.size(); ++k) {
      const std::string& s = c.stops[k];
      if (s.rfind(p[1].str() + " |", 0) == 0 && (s.substr(s.find('|') + 1) + " ").find(cells) != std::string::npos) found.push_back(k);
    }
    EXPECT_EQ(found.size(), 1u) << "\"" << cell << "\" names " << found.size() << " stops";
    return found.empty() ? std::nullopt : std::optional<std::size_t>(found[0]);
  };
  const char* const moves[] = {"next", "stepBack", "stepOut"};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[0]);
    std::smatch m;
    const std::regex which("`([A-Z])` at ");
    ASSERT_TRUE(std::regex_search(row[0], m, which)) << "no contract named";
    ASSERT_TRUE(contracts.count(m[1])) << m[1];
    const Contract& c = contracts.at(m[1]);
    std::optional<std::size_t> from = stopOf(c, row[0]);
    ASSERT_TRUE(from.has_value()) << "the row names no stop";
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(moves[j]);
      std::optional<std::size_t> lands = stopOf(c, row[j + 1]);
      if (!lands) {
        EXPECT_NE(row[j + 1].find("the end"), std::string::npos) << row[j + 1];
      }
      start(c);
      for (std::size_t k = 0; k < *from; ++k) move("stepIn");
      ASSERT_EQ(shown(), c.stops[*from]);
      EXPECT_EQ(move(moves[j]), lands ? c.stops[*lands] : "end") << row[j + 1];
    }
  }
}

// Breakpoints that can never stop are answered unverified with the reason; the others of the
// request still bind.
TEST_F(E2eSession, BreakpointsThatCannotStopAreUnverified) {
  std::string c = write("one.tz", "parameter int;\nstorage int;\ncode { CAR ;\n       PUSH int 1 ;\n"
                                  "       ADD ; NIL operation ; PAIR }\n");
  std::string other = write("other.tz", "parameter unit;\nstorage unit;\ncode { CDR ; NIL operation ; PAIR }\n");
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(c, "2", "1")), "success").asBool());
  struct Case {
    std::string path;
    std::string list;
    std::string message;
  };
  const Case cases[] = {
      {c, R"([{"line":99}])", "No instruction at or after this position"},
      {c, R"([{"line":5,"column":80}])", "No instruction at or after this position"},
      {c, R"([{"line":0}])", "No such position: lines and columns start at 1"},
      {c, R"([{"line":-3}])", "No such position: lines and columns start at 1"},
      {c, R"([{"line":4,"column":0}])", "No such position: lines and columns start at 1"},
      {c, R"([{"line":-9223372036854775808}])", "No such position: lines and columns start at 1"},
      {c, R"([{"line":4,"column":-9223372036854775808}])", "No such position: lines and columns start at 1"},
      // Every line past the file's end, up to the largest a request holds.
      {c, R"([{"line":4294967296}])", "No instruction at or after this position"},
      {c, R"([{"line":9007199254740992}])", "No instruction at or after this position"},
      {c, R"([{"line":4611686018427387904}])", "No instruction at or after this position"},
      {c, R"([{"line":9223372036854775807}])", "No instruction at or after this position"},
      {c, R"([{"line":9223372036854775807,"column":9223372036854775807}])", "No instruction at or after this position"},
      {c, R"([{"line":5,"column":9223372036854775807}])", "No instruction at or after this position"},
      {other, R"([{"line":3}])", "Not the launched program"},
      {(dir_ / "none.tz").string(), R"([{"line":3}])", "No such file"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path + " " + k.list);
    Json bps = ask("setBreakpoints", R"({"source":{"path":")" + k.path + R"("},"breakpoints":)" + k.list + "}");
    const auto& placed = at(at(bps, "body"), "breakpoints").asArray();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_FALSE(at(placed[0], "verified").asBool());
    EXPECT_EQ(str(placed[0], "message"), k.message);
    EXPECT_EQ(at(placed[0], "id"), Json());
  }
  // An unbound breakpoint gives back each of its line and column that the protocol's largest
  // position holds, the other not (-1: absent).
  const struct {
    const char* list;
    std::int64_t line, column;
  } echoed[] = {
      {R"([{"line":99}])", 99, -1},
      {R"([{"line":99,"column":3}])", 99, 3},
      {R"([{"line":99,"column":9007199254740991}])", 99, 9007199254740991},
      {R"([{"line":99,"column":9007199254740992}])", 99, -1},
      {R"([{"line":9007199254740992,"column":3}])", -1, 3},
      {R"([{"line":9007199254740992,"column":9007199254740992}])", -1, -1},
  };
  for (const auto& k : echoed) {
    SCOPED_TRACE(k.list);
    Json bps = ask("setBreakpoints", R"({"source":{"path":")" + c + R"("},"breakpoints":)" + k.list + "}");
    const auto& placed = at(at(bps, "body"), "breakpoints").asArray();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_FALSE(at(placed[0], "verified").asBool());
    EXPECT_EQ(num(placed[0], "line"), k.line);
    EXPECT_EQ(num(placed[0], "column"), k.column);
  }
  // A column past the end of its line, however far, binds to the next instruction.
  for (const char* column : {"2147483648", "9007199254740992", "9223372036854775807"}) {
    SCOPED_TRACE(column);
    Json bps = ask("setBreakpoints", R"({"source":{"path":")" + c + R"("},"breakpoints":[{"line":4,"column":)" + column + "}]}");
    const auto& placed = at(at(bps, "body"), "breakpoints").asArray();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_TRUE(at(placed[0], "verified").asBool());
    EXPECT_EQ(num(placed[0], "line"), 5);
    EXPECT_EQ(num(placed[0], "column"), 8);
  }
  Json mixed = ask("setBreakpoints", R"({"source":{"path":")" + c + R"("},"breakpoints":[{"line":99},{"line":4}]})");
  const auto& placed = at(at(mixed, "body"), "breakpoints").asArray();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_FALSE(at(placed[0], "verified").asBool());
  EXPECT_TRUE(at(placed[1], "verified").asBool());
  askUntil("configurationDone", "stopped");
  askUntil("continue", "stopped", R"({"threadId":1})");
  EXPECT_EQ(topLine(), 4);
}

// A breakpoint in the text of a value, named by the reference the adapter gives that text, is
// answered unverified with why: the code came in that value, and only the file binds. A reference
// decides over the path; an unknown one is answered as the source request answers it.
TEST_F(E2eSession, BreakpointsInAValuesTextSayWhyTheyDoNotBind) {
  std::string c = write("lam.tz",
                        "parameter (lambda int int);\nstorage int;\ncode { UNPAIR;\n       SWAP;\n       EXEC;\n"
                        "       NIL operation; PAIR }\n");
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(c, "{ PUSH int 1 ; ADD }", "5")), "success").asBool());
  const std::string unbound = " value: breakpoints bind only in the launched program's file";
  struct Case {
    std::string source;
    std::string message;  // empty: verified
  };
  // The file's own breakpoint first: the requests after it name other sources.
  const Case cases[] = {
      {R"({"path":")" + c + R"(","sourceReference":0})", ""},
      {R"({"name":"parameter","path":"","sourceReference":1})", "Code from the parameter" + unbound},
      {R"({"name":"storage","path":"","sourceReference":2})", "Code from the storage" + unbound},
      {R"({"name":"parameter","sourceReference":1})", "Code from the parameter" + unbound},
      {R"({"path":")" + c + R"(","sourceReference":2})", "Code from the storage" + unbound},
      {R"({"name":"x","path":"","sourceReference":7})", "Unknown source reference 7"},
      {R"({"name":"parameter","path":""})", "No such file"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.source);
    Json bps = ask("setBreakpoints", R"({"source":)" + k.source + R"(,"breakpoints":[{"line":5}]})");
    ASSERT_TRUE(at(bps, "success").asBool());
    const auto& placed = at(at(bps, "body"), "breakpoints").asArray();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(at(placed[0], "verified").asBool(), k.message.empty());
    EXPECT_EQ(str(placed[0], "message"), k.message);
  }
  // The file's own breakpoint is kept by the requests that named other sources.
  askUntil("configurationDone", "stopped");
  auto hit = exchange("continue", R"({"threadId":1})", [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); });
  ASSERT_TRUE(isEvent(hit.back(), "stopped")) << "the run ended: the file's breakpoint is gone";
  EXPECT_EQ(str(at(hit.back(), "body"), "reason"), "breakpoint");
  EXPECT_EQ(topLine(), 5);
}

// The protocol's granularities take the one step there is (clients send them unasked); another
// value is refused without moving.
TEST_F(E2eSession, SteppingGranularitiesOfTheProtocolStep) {
  std::string add = write("add.tz", kAdd);
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(add, "3", "5")), "success").asBool());
  askUntil("configurationDone", "stopped");
  auto statement = askUntil("next", "stopped", R"({"threadId":1,"granularity":"statement"})");
  EXPECT_TRUE(at(statement.front(), "success").asBool());
  EXPECT_EQ(topLine(), 4);
  askUntil("stepIn", "stopped", R"({"threadId":1,"granularity":"line"})");
  EXPECT_EQ(topLine(), 5);
  askUntil("stepBack", "stopped", R"({"threadId":1,"granularity":"instruction"})");
  EXPECT_EQ(topLine(), 4);
  Json refused = ask("next", R"({"threadId":1,"granularity":"expression"})");
  EXPECT_FALSE(at(refused, "success").asBool());
  EXPECT_EQ(errorFormat(refused), "Unexpected stepping granularity: No custom value is allowed, but 'expression' was passed");
  EXPECT_EQ(topLine(), 4);
}

// Commands the adapter does not support, known to the protocol or not, are answered as such.
TEST_F(E2eSession, UnsupportedCommandsAreAnsweredAsSuch) {
  initialize();
  for (const char* command : {"loadedSources", "modules", "goto", "fooBar", "ParseValue"}) {
    Json r = ask(command, R"({"threadId":1,"targetId":1,"source":{"path":"a.tz"}})");
    EXPECT_FALSE(at(r, "success").asBool());
    EXPECT_EQ(str(r, "command"), command);
    EXPECT_EQ(str(r, "message"), std::string("The request '") + command + "' is not supported");
  }
  // source answers the texts of a launched session.
  Json r = ask("source", R"({"sourceReference":1})");
  EXPECT_FALSE(at(r, "success").asBool());
  EXPECT_EQ(str(r, "message"), "No contract is being debugged: launch one before 'source'");
}

// exceptionInfo at an exception stop names the failure's kind and gives the stop's text.
TEST_F(E2eSession, ExceptionInfoDescribesTheFailure) {
  std::string add = write("add.tz", kAdd);
  std::string overflow =
      write("overflow.tz", "parameter unit; storage mutez; code { DROP; PUSH mutez 9223372036854775807; PUSH mutez 1; "
                           "ADD; NIL operation; PAIR }\n");
  std::string loop = write("loop.tz", "parameter unit;\nstorage unit;\n"
                                      "code { CDR; PUSH bool True; LOOP { PUSH bool True }; NIL operation; PAIR }\n");
  struct Case {
    std::string arguments;
    const char* id;
  };
  const Case cases[] = {
      {launchArgs(add, "0", "5"), "FAILWITH"},
      {launchArgs(overflow, "Unit", "0"), "ArithmeticError"},
      {launchArgs(loop, "Unit", "Unit", R"(,"contractEnv":{"instrLimit":500})"), "StepLimit"},
  };
  Json init = ask("initialize", R"({"adapterID":"tarvek"})");
  EXPECT_TRUE(at(at(init, "body"), "supportsExceptionInfoRequest").asBool());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(at(launch(c.arguments), "success").asBool());
    askUntil("configurationDone", "stopped");
    Json early = ask("exceptionInfo", R"({"threadId":1})");
    EXPECT_FALSE(at(early, "success").asBool());
    auto stop = askUntil("continue", "output", R"({"threadId":1})");
    ASSERT_GE(stop.size(), 2u);
    std::string text = str(at(stop[stop.size() - 2], "body"), "text");
    Json info = ask("exceptionInfo", R"({"threadId":1})");
    EXPECT_TRUE(at(info, "success").asBool());
    EXPECT_EQ(str(info, "command"), "exceptionInfo");
    EXPECT_EQ(str(at(info, "body"), "exceptionId"), c.id);
    EXPECT_EQ(str(at(info, "body"), "description"), text);
    EXPECT_EQ(str(at(info, "body"), "breakMode"), "always");
  }
}

// A relative program: frames name the file by its absolute path, and breakpoints set by that
// path or by the launch's own text bind.
TEST_F(E2eSession, ARelativeProgramIsNamedByItsAbsolutePath) {
  std::string add = write("add.tz", kAdd);
  std::string relative = fs::relative(add, fs::current_path()).string();
  ASSERT_FALSE(relative.empty());
  ASSERT_NE(relative.front(), '/');
  initialize();
  for (const std::string& named : {relative, add}) {
    SCOPED_TRACE(named);
    ASSERT_TRUE(at(launch(launchArgs(relative, "3", "5")), "success").asBool());
    Json bps = ask("setBreakpoints", R"({"source":{"path":")" + named + R"("},"breakpoints":[{"line":7}]})");
    EXPECT_TRUE(at(at(at(bps, "body"), "breakpoints").asArray().at(0), "verified").asBool());
    askUntil("configurationDone", "stopped");
    askUntil("continue", "stopped", R"({"threadId":1})");
    Json trace = ask("stackTrace", R"({"threadId":1})");
    const Json& top = at(at(trace, "body"), "stackFrames").asArray().at(0);
    EXPECT_EQ(num(top, "line"), 7);
    EXPECT_EQ(str(at(top, "source"), "path"), add);
    EXPECT_EQ(str(at(top, "source"), "name"), "add.tz");
  }
}

// A breakpoint binds by any path that names the launched file: a symbolic link to it, the file
// the link names (as an editor that resolves links sends it), a hard link. Frames name the file
// by the path it was launched by.
TEST_F(E2eSession, ABreakpointByAnyPathOfTheLaunchedFileBinds) {
  std::string real = write("add.tz", kAdd);
  std::string copy = write("copy.tz", kAdd);
  fs::create_directories(dir_ / "links");
  const std::string link = (dir_ / "links" / "link.tz").string(), hard = (dir_ / "hard.tz").string();
  fs::create_symlink(real, link);
  fs::create_hard_link(real, hard);
  const std::string roundabout = (dir_ / "links" / ".." / "add.tz").string();
  struct Case {
    std::string named;
    bool binds;
  };
  initialize();
  for (const std::string& launched : {link, real}) {
    for (const Case& c : {Case{link, true}, Case{real, true}, Case{hard, true}, Case{roundabout, true}, Case{copy, false}}) {
      SCOPED_TRACE(launched + " by " + c.named);
      ASSERT_TRUE(at(launch(launchArgs(launched, "3", "5")), "success").asBool());
      Json bps = ask("setBreakpoints", R"({"source":{"path":")" + c.named + R"("},"breakpoints":[{"line":7}]})");
      const Json& placed = at(at(bps, "body"), "breakpoints").asArray().at(0);
      EXPECT_EQ(at(placed, "verified").asBool(), c.binds);
      EXPECT_EQ(str(placed, "message"), c.binds ? "" : "Not the launched program");
      EXPECT_EQ(str(at(placed, "source"), "path"), c.named);
      askUntil("configurationDone", "stopped");
      auto got = exchange("continue", R"({"threadId":1})", [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); });
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(isEvent(got.back(), "stopped"), c.binds);
      if (!c.binds || !isEvent(got.back(), "stopped")) continue;
      Json trace = ask("stackTrace", R"({"threadId":1})");
      const Json& top = at(at(trace, "body"), "stackFrames").asArray().at(0);
      EXPECT_EQ(num(top, "line"), 7);
      EXPECT_EQ(str(at(top, "source"), "path"), launched);
    }
  }
}

// A ".." after a link to a folder leaves the folder the link names, as the system takes it: the
// program run is the file opened there, frames name a path that opens it, and a breakpoint binds
// by a path to that file alone. A path through a folder that is not there names no file.
TEST_F(E2eSession, ADotDotAfterALinkToAFolderLeavesTheFolderTheLinkNames) {
  fs::create_directories(dir_ / "D");
  fs::create_directories(dir_ / "X" / "in");
  fs::create_directory_symlink(dir_ / "X" / "in", dir_ / "D" / "dl");
  fs::create_directory_symlink("../X/in", dir_ / "D" / "rl");  // the same by a relative target
  const std::string runs = write("X/real.tz", kAdd);
  // Another file by the name a text-only folding of the ".." gives.
  const std::string other = write("D/real.tz", "# another contract\n" + std::string(kAdd));
  const std::string viaLink = (dir_ / "D" / "dl" / ".." / "real.tz").string();
  const std::string viaRelativeLink = (dir_ / "D" / "rl" / ".." / "real.tz").string();
  const std::string relative = (fs::relative(dir_, fs::current_path()) / "D" / "dl" / ".." / "real.tz").string();
  ASSERT_NE(relative.front(), '/');
  struct Case {
    std::string named;
    std::string message;  // empty: binds
  };
  const Case cases[] = {
      {runs, ""},
      {viaLink, ""},
      {viaRelativeLink, ""},
      {relative, ""},
      {(dir_ / "X" / "in" / ".." / "real.tz").string(), ""},
      {(dir_ / "D" / "dl" / "." / ".." / "in" / ".." / "real.tz").string(), ""},
      {other, "Not the launched program"},
      {(dir_ / "D" / "dl2" / ".." / "real.tz").string(), "No such file"},
      {(dir_ / "D" / "real.tz" / ".." / "real.tz").string(), "No such file"},
  };
  initialize();
  for (const std::string& launched : {viaLink, relative, viaRelativeLink}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(launched + " by " + c.named);
      ASSERT_TRUE(at(launch(launchArgs(launched, "3", "5")), "success").asBool());
      Json bps = ask("setBreakpoints", R"({"source":{"path":")" + c.named + R"("},"breakpoints":[{"line":7}]})");
      const Json& placed = at(at(bps, "body"), "breakpoints").asArray().at(0);
      EXPECT_EQ(at(placed, "verified").asBool(), c.message.empty());
      EXPECT_EQ(str(placed, "message"), c.message);
      EXPECT_EQ(str(at(placed, "source"), "path"), c.named);
      // The frames name the file that runs, from the entry on.
      askUntil("configurationDone", "stopped");
      Json entry = ask("stackTrace", R"({"threadId":1})");
      const Json& source = at(at(at(entry, "body"), "stackFrames").asArray().at(0), "source");
      const std::string shown = str(source, "path");
      EXPECT_EQ(shown.front(), '/') << shown;
      std::error_code ec;
      EXPECT_TRUE(fs::equivalent(shown, runs, ec)) << shown;
      EXPECT_FALSE(fs::equivalent(shown, other, ec)) << shown;
      EXPECT_EQ(str(source, "name"), "real.tz");
      auto got = exchange("continue", R"({"threadId":1})", [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); });
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(isEvent(got.back(), "stopped"), c.message.empty());
      if (isEvent(got.back(), "stopped")) {
        EXPECT_EQ(topLine(), 7);
        askUntil("continue", "terminated", R"({"threadId":1})");
      }
    }
  }
}

// Each setBreakpoints replaces the breakpoints of the source as the request names it: those set
// by another path to the same file (a link to it, the file a link names) stay, are shown
// verified and are hit. A relative path and its absolute spelling are one source, and so are a
// path with a ".." after a link to a folder and the path the system takes it to; the file that
// a text-only folding of that ".." would give is another one. Two paths at one position share
// its breakpoint, which stays while either holds it. A request by a path with a ".." after a link
// that has moved since also replaces what that path set before, but never what a request by
// another path set. After every request the breakpoints hit are those the paths hold, each by the
// identifier its last request answered.
TEST_F(E2eSession, BreakpointsSetByTwoPathsToTheLaunchedFileBothStay) {
  const std::string text =
      "parameter int;\n"
      "storage int;\n"
      "code { CAR ;\n"
      "       LAMBDA int int { PUSH int 2 ; MUL ; PUSH int 1 ; ADD } ;\n"
      "       SWAP ; EXEC ;\n"
      "       NIL operation ; PAIR }\n";
  const std::string real = write("lambda.tz", text);
  const std::string link = (dir_ / "link.tz").string();
  fs::create_symlink(real, link);
  const std::string relative = fs::relative(real, fs::current_path()).string();
  ASSERT_FALSE(relative.empty());
  ASSERT_NE(relative.front(), '/');
  // w/deeplink links to the folder in: w/deeplink/.. is the launched file's folder, while the
  // text w/deeplink/../lambda.tz folds to names w/lambda.tz, a copy.
  fs::create_directories(dir_ / "in");
  fs::create_directories(dir_ / "w");
  fs::create_directory_symlink(dir_ / "in", dir_ / "w" / "deeplink");
  const std::string roundabout = (dir_ / "w" / "deeplink" / ".." / "lambda.tz").string();
  // The same path spelt with a "." and with a separator twice.
  const std::string dotted = (dir_ / "w" / "." / "deeplink" / ".." / "lambda.tz").string();
  const std::string doubled = (dir_ / "w").string() + "//deeplink/../lambda.tz";
  const std::string folded = write("w/lambda.tz", text);
  // Where w/deeplink may be moved to: a folder next to another copy, the folder next to the copy
  // w/lambda.tz, and nowhere.
  fs::create_directories(dir_ / "elsewhere" / "in");
  fs::create_directories(dir_ / "w" / "in");
  const std::string in = (dir_ / "in").string();
  const std::string elsewhereIn = (dir_ / "elsewhere" / "in").string();
  const std::string elsewhereCopy = write("elsewhere/lambda.tz", text);
  const std::string wIn = (dir_ / "w" / "in").string();
  const std::string gone = (dir_ / "gone").string();
  const std::string notLaunched = "Not the launched program";
  const std::string noFile = "No such file";
  using Position = std::pair<std::int64_t, std::int64_t>;  // line, column
  struct Set {
    std::string path;
    std::vector<Position> at = {};
    std::string as = "";       // the path whose breakpoints the request replaces, when not its own
    std::string refused = "";  // the message of each of its breakpoints, when none can bind
    std::string link = "";     // where w/deeplink points from this request on, when it moves
    std::vector<std::string> also = {};  // what its path was taken to before a move, replaced too
  };
  using Stop = std::tuple<std::int64_t, std::int64_t, std::vector<std::int64_t>>;  // line, column, hitBreakpointIds
  struct Case {
    const char* name;
    std::string launched;
    std::vector<Set> sets;
    std::vector<Position> stops;  // once every set is made, in run order
    bool sameIds = false;         // the breakpoints of the first two sets share one identifier
    std::string shown = "";       // the path frames name, when not the launched one
  };
  const std::vector<Case> cases = {
      {"the link's, then the file's", link, {{link, {{5, 8}}}, {real, {{6, 8}}}}, {{5, 8}, {6, 8}}},
      {"the file's, then the link's", link, {{real, {{5, 8}}}, {link, {{6, 8}}}}, {{5, 8}, {6, 8}}},
      {"launched by the file", real, {{link, {{5, 8}}}, {real, {{6, 8}}}}, {{5, 8}, {6, 8}}},
      {"the link's cleared", link, {{link, {{5, 8}}}, {real, {{6, 8}}}, {link, {}}}, {{6, 8}}},
      {"the file's cleared", link, {{link, {{5, 8}}}, {real, {{6, 8}}}, {real, {}}}, {{5, 8}}},
      {"the link's replaced", link, {{link, {{5, 8}}}, {real, {{6, 8}}}, {link, {{4, 8}}}}, {{4, 8}, {6, 8}}},
      {"one position by both", link, {{link, {{5, 8}}}, {real, {{5, 8}}}}, {{5, 8}}, true},
      {"one position by both, the link's cleared", link, {{link, {{5, 8}}}, {real, {{5, 8}}}, {link, {}}}, {{5, 8}}, true},
      {"one position by both, the file's cleared", link, {{real, {{5, 8}}}, {link, {{5, 8}}}, {real, {}}}, {{5, 8}}, true},
      {"one position by both, both cleared", link, {{link, {{5, 8}}}, {real, {{5, 8}}}, {real, {}}, {link, {}}}, {}, true},
      {"a relative path is its absolute one", real, {{real, {{5, 8}}}, {relative, {{6, 8}}, real}}, {{6, 8}}},
      {"an absolute path is its relative one", real, {{relative, {{5, 8}}, real}, {real, {{6, 8}}}, {relative, {}, real}}, {}},
      {"a .. after a link, then the folded text's file cleared", real, {{roundabout, {{5, 8}}, real}, {folded, {}}}, {{5, 8}}},
      {"a .. after a link, then the folded text's file refused",
       real,
       {{roundabout, {{5, 8}}, real}, {folded, {{6, 8}}, "", notLaunched}},
       {{5, 8}}},
      {"a .. after a link replaces its own",
       link,
       {{roundabout, {{5, 8}}, real}, {link, {{6, 8}}}, {roundabout, {}, real}},
       {{6, 8}}},
      {"a .. after a link is the path it leads to", real, {{real, {{5, 8}}}, {roundabout, {{6, 8}}, real}}, {{6, 8}}},
      {"one position by a .. after a link and by the link", link,
       {{roundabout, {{5, 8}}, real}, {link, {{5, 8}}}, {roundabout, {}, real}}, {{5, 8}}, true},
      {"launched by a .. after a link",
       roundabout,
       {{real, {{5, 8}}}, {folded, {{4, 8}}, "", notLaunched}, {link, {{6, 8}}}, {folded, {}}},
       {{5, 8}, {6, 8}},
       false,
       real},
      {"a .. after a link cleared after the link moved",
       roundabout,
       {{roundabout, {{4, 8}}, real}, {.path = roundabout, .as = elsewhereCopy, .link = elsewhereIn, .also = {real}}},
       {},
       false,
       real},
      {"a .. after a link replaced after the link moved",
       roundabout,
       {{roundabout, {{4, 8}}, real},
        {.path = roundabout,
         .at = {{5, 8}},
         .as = elsewhereCopy,
         .refused = notLaunched,
         .link = elsewhereIn,
         .also = {real}}},
       {},
       false,
       real},
      {"a .. after a link cleared after the link moved, spelt with a .",
       roundabout,
       {{roundabout, {{4, 8}}, real}, {.path = dotted, .as = elsewhereCopy, .link = elsewhereIn, .also = {real}}},
       {},
       false,
       real},
      {"a .. after a link cleared after the link moved, spelt with //",
       roundabout,
       {{roundabout, {{4, 8}}, real}, {.path = doubled, .as = elsewhereCopy, .link = elsewhereIn, .also = {real}}},
       {},
       false,
       real},
      {"a .. after a link spelt with a . and //, replaced after the link moved",
       real,
       {{dotted, {{5, 8}}, real},
        {.path = doubled, .at = {{6, 8}}, .as = elsewhereCopy, .refused = notLaunched, .link = elsewhereIn, .also = {real}}},
       {}},
      {"a .. after a link spelt with a ., cleared by another spelling",
       real,
       {{dotted, {{5, 8}}, real}, {doubled, {}, real}},
       {}},
      {"a .. after a link cleared after the link broke",
       roundabout,
       {{roundabout, {{4, 8}}, real}, {.path = roundabout, .link = gone, .also = {real}}},
       {},
       false,
       real},
      {"a .. after a link replaced after the link broke",
       real,
       {{roundabout, {{4, 8}}, real},
        {.path = roundabout, .at = {{5, 8}}, .refused = noFile, .link = gone, .also = {real}}},
       {}},
      {"a .. after a link cleared after the link moved, the link's own stays",
       real,
       {{roundabout, {{5, 8}}, real},
        {link, {{6, 8}}},
        {.path = roundabout, .as = elsewhereCopy, .link = elsewhereIn, .also = {real}}},
       {{6, 8}}},
      {"a .. after a link, then the file's, then the .. cleared after the link moved",
       real,
       {{roundabout, {{5, 8}}, real}, {real, {{6, 8}}}, {.path = roundabout, .as = elsewhereCopy, .link = elsewhereIn}},
       {{6, 8}}},
      {"a .. after a link, then the file's at its position, then the .. cleared after the link moved",
       real,
       {{roundabout, {{5, 8}}, real}, {real, {{5, 8}}}, {.path = roundabout, .as = elsewhereCopy, .link = elsewhereIn}},
       {{5, 8}}},
      {"a .. after a link moved to the folded text's folder, then that file's and its own cleared",
       real,
       {{roundabout, {{5, 8}}, real}, {.path = folded, .link = wIn}, {.path = roundabout, .as = folded, .also = {real}}},
       {}},
      {"a .. after a link replaced after the link moved and moved back",
       real,
       {{roundabout, {{5, 8}}, real},
        {.path = roundabout,
         .at = {{6, 8}},
         .as = elsewhereCopy,
         .refused = notLaunched,
         .link = elsewhereIn,
         .also = {real}},
        {.path = roundabout, .at = {{4, 8}}, .as = real, .link = in}},
       {{4, 8}}},
      {"launched by the folded text's file, a .. after a link moved there cleared after it moved back",
       folded,
       {{.path = roundabout, .at = {{5, 8}}, .as = folded, .link = wIn},
        {.path = roundabout, .as = real, .link = in, .also = {folded}}},
       {}},
  };
  const auto moveLink = [&](const fs::path& to) {
    fs::remove(dir_ / "w" / "deeplink");
    fs::create_directory_symlink(to, dir_ / "w" / "deeplink");
  };
  initialize();
  for (const Case& c : cases) {
    // Each run checks the breakpoints after the first n requests.
    for (std::size_t n = 1; n <= c.sets.size(); ++n) {
      SCOPED_TRACE(std::string(c.name) + ", after " + std::to_string(n) + " requests");
      moveLink(in);
      ASSERT_TRUE(at(launch(launchArgs(c.launched, "3", "0")), "success").asBool());
      std::map<std::string, std::set<Position>> held;  // what each path holds, as the requests say
      std::map<Position, std::int64_t> ids;            // the last identifier answered, by position
      std::vector<std::int64_t> firstIds;
      for (std::size_t k = 0; k < n; ++k) {
        const Set& s = c.sets[k];
        if (!s.link.empty()) moveLink(s.link);
        std::string list;
        for (const auto& [line, column] : s.at)
          list += (list.empty() ? "" : ",") + std::string(R"({"line":)") + std::to_string(line) + R"(,"column":)" +
                  std::to_string(column) + "}";
        Json r = ask("setBreakpoints", R"({"source":{"path":")" + s.path + R"("},"breakpoints":[)" + list + "]}");
        const auto& placed = at(at(r, "body"), "breakpoints").asArray();
        ASSERT_EQ(placed.size(), s.at.size());
        for (const std::string& before : s.also) held[before].clear();
        std::set<Position>& mine = held[s.as.empty() ? s.path : s.as];
        mine.clear();
        for (std::size_t i = 0; i < placed.size(); ++i) {
          EXPECT_EQ(str(at(placed[i], "source"), "path"), s.path);
          EXPECT_EQ(at(placed[i], "verified").asBool(), s.refused.empty()) << s.path;
          EXPECT_EQ(str(placed[i], "message"), s.refused) << s.path;
          if (!s.refused.empty()) continue;
          EXPECT_EQ(num(placed[i], "line"), s.at[i].first);
          EXPECT_EQ(num(placed[i], "column"), s.at[i].second);
          mine.insert(s.at[i]);
          ids[s.at[i]] = num(placed[i], "id");
          if (firstIds.size() < 2) firstIds.push_back(num(placed[i], "id"));
        }
      }
      if (c.sameIds && n >= 2) {
        ASSERT_EQ(firstIds.size(), 2u);
        EXPECT_EQ(firstIds[0], firstIds[1]);
      }
      // The contract runs its positions in their order.
      std::set<Position> positions;
      for (const auto& [path, theirs] : held) positions.insert(theirs.begin(), theirs.end());
      if (n == c.sets.size()) {
        EXPECT_EQ(std::vector<Position>(positions.begin(), positions.end()), c.stops);
      }
      std::vector<Stop> got, wanted;
      for (const auto& [line, column] : positions) wanted.emplace_back(line, column, std::vector<std::int64_t>{ids[{line, column}]});
      askUntil("configurationDone", "stopped");
      for (std::size_t round = 0; round <= positions.size(); ++round) {
        auto moved = exchange("continue", R"({"threadId":1})",
                              [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); });
        ASSERT_FALSE(moved.empty());
        if (isEvent(moved.back(), "terminated")) break;
        EXPECT_EQ(str(at(moved.back(), "body"), "reason"), "breakpoint");
        std::vector<std::int64_t> hit;
        for (const auto& id : at(at(moved.back(), "body"), "hitBreakpointIds").asArray())
          hit.push_back(id.asNumber().toInt64().value_or(-1));
        Json trace = ask("stackTrace", R"({"threadId":1})");
        const Json& top = at(at(trace, "body"), "stackFrames").asArray().at(0);
        EXPECT_EQ(str(at(top, "source"), "path"), c.shown.empty() ? c.launched : c.shown);
        got.emplace_back(num(top, "line"), num(top, "column"), std::move(hit));
      }
      EXPECT_EQ(got, wanted);
    }
  }
}

// The output texts end their lines, and output with no position carries none.
TEST_F(E2eSession, OutputEndsItsLinesAndCarriesOnlyRealPositions) {
  std::string add = write("add.tz", kAdd);
  initialize();
  // An empty Lua table arrives as an empty array: no environment members.
  ASSERT_TRUE(at(launch(launchArgs(add, "3", "5", R"(,"contractEnv":[])")), "success").asBool());
  askUntil("configurationDone", "stopped");
  auto restart = exchange("restartFrame", R"({"frameId":1})", [](const Json& j) { return isEvent(j, "stopped"); });
  ASSERT_FALSE(restart.empty());
  EXPECT_EQ(str(at(restart[0], "body"), "output"), "Restart frame request was sent.\n");
  // the restartFrame answer that may follow the stop
  while (auto f = adapter().next(std::chrono::milliseconds(300))) checked(*f);
  auto end = askUntil("continue", "terminated", R"({"threadId":1})");
  ASSERT_GE(end.size(), 2u);
  const Json& body = at(end[end.size() - 2], "body");
  EXPECT_EQ(str(body, "category"), "stdout");
  for (const char* key : {"source", "line", "column"}) EXPECT_EQ(body.find(key), nullptr) << key;
  auto terminated = askUntil("terminate", "terminated");
  ASSERT_GE(terminated.size(), 2u);
  EXPECT_EQ(str(at(terminated[1], "body"), "output"), "Debug session is requested to be terminated.\n");
}

TEST_F(E2eSession, AFailwithStopsOnAnException) {
  std::string add = write("add.tz", kAdd);
  initialize();
  EXPECT_TRUE(at(launch(launchArgs(add, "0", "5")), "success").asBool());
  askUntil("configurationDone", "stopped");
  // The stop, then the failure as error output.
  auto stop = askUntil("continue", "output", R"({"threadId":1})");
  ASSERT_GE(stop.size(), 2u);
  EXPECT_EQ(str(at(stop.back(), "body"), "category"), "stderr");
  const Json& body = at(stop[stop.size() - 2], "body");
  EXPECT_EQ(str(body, "reason"), "exception");
  EXPECT_NE(str(body, "text").find("with \"zero\""), std::string::npos) << str(body, "text");
  EXPECT_EQ(topLine(), 6);
  // The run cannot go on: the next continue reports the failure as the run's end.
  auto after = askUntil("continue", "terminated", R"({"threadId":1})");
  bool stderrOutput = false;
  for (const auto& j : after)
    if (isEvent(j, "output") && str(at(j, "body"), "output") == str(body, "text") + "\n") stderrOutput = true;
  EXPECT_TRUE(stderrOutput);
}

// A failed run is reported as its failure however its end is reached again: each forward move
// from the failure, and a step back followed by moves forward onto it and past it.
TEST_F(E2eSession, AFailedRunIsReportedAsItsFailureAtTheEnd) {
  struct Case {
    const char* name;
    const char* code;
    const char* text;
  };
  const Case cases[] = {
      {"overflow.tz",
       "parameter unit; storage mutez; code { DROP; PUSH mutez 9223372036854775807; PUSH mutez 1; ADD; NIL operation; "
       "PAIR }\n",
       "Mutez add overflow"},
      {"countdown.tz",
       "parameter unit;\nstorage nat;\ncode { DROP;\n       PUSH nat 100000;\n       PUSH bool True;\n"
       "       LOOP { PUSH nat 1; SWAP; SUB; ABS; DUP; INT; NEQ };\n       NIL operation;\n       PAIR }\n",
       "Gas limit exceeded on contract execution."},
  };
  initialize();
  for (const Case& c : cases) {
    std::string path = write(c.name, c.code);
    for (const char* move : {"continue", "next", "stepIn", "stepOut", "stepBack"}) {
      SCOPED_TRACE(std::string(c.name) + " " + move);
      std::string failure = str(exceptionStop(launchArgs(path, "Unit", "0")), "text");
      EXPECT_EQ(failure.rfind(c.text, 0), 0u) << failure;
      if (std::string(move) == "stepBack") {
        askUntil("stepBack", "stopped", R"({"threadId":1})");
        auto again = askUntil("continue", "output", R"({"threadId":1})");
        ASSERT_GE(again.size(), 2u);
        EXPECT_EQ(str(at(again[again.size() - 2], "body"), "reason"), "exception");
        move = "continue";
      }
      for (int round = 0; round < 2; ++round) {
        auto end = askUntil(move, "terminated", R"({"threadId":1})");
        ASSERT_EQ(end.size(), 3u);
        EXPECT_TRUE(at(end[0], "success").asBool());
        ASSERT_TRUE(isEvent(end[1], "output"));
        EXPECT_EQ(str(at(end[1], "body"), "category"), "stderr");
        EXPECT_EQ(str(at(end[1], "body"), "output"), failure + "\n");
      }
    }
  }
}

// A failed run whose remaining stack holds an operation is reported as its failure: the step
// past the failure gets exactly one response, and the failure comes as error output.
TEST_F(E2eSession, AnEndReportThatFailsKeepsOneResponse) {
  const char* codes[] = {
      "code { DROP; NIL operation; PUSH unit Unit; FAILWITH }",
      "code { DROP; NIL operation; NIL operation; PAIR; PUSH unit Unit; FAILWITH }",
  };
  initialize();
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    std::string path = write("ops.tz", std::string("parameter unit;\nstorage unit;\n") + code + "\n");
    std::string failure = str(exceptionStop(launchArgs(path, "Unit", "Unit")), "text");
    std::int64_t seq = seq_ + 1;
    auto got = exchange("continue", R"({"threadId":1})", [&](const Json& j) {
      return isEvent(j, "terminated") || (str(j, "type") == "response" && num(j, "request_seq") != seq);
    });
    std::vector<Json> responses;
    for (const auto& j : got)
      if (str(j, "type") == "response") responses.push_back(j);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(num(responses[0], "request_seq"), seq);
    EXPECT_TRUE(at(responses[0], "success").asBool());
    ASSERT_GE(got.size(), 2u);
    EXPECT_TRUE(isEvent(got.back(), "terminated"));
    const Json& output = got[got.size() - 2];
    EXPECT_TRUE(isEvent(output, "output"));
    EXPECT_EQ(str(at(output, "body"), "category"), "stderr");
    EXPECT_EQ(str(at(output, "body"), "output"), failure + "\n");
    // Nothing else is pending: the next request is answered by its response alone.
    ask("threads");
  }
}

TEST_F(E2eSession, AnInfiniteLoopRunsOutOfSteps) {
  std::string loop = write("loop.tz",
                           "parameter unit;\nstorage unit;\n"
                           "code { CDR; PUSH bool True; LOOP { PUSH bool True }; NIL operation; PAIR }\n");
  initialize();
  Json body = exceptionStop(launchArgs(loop, "Unit", "Unit", R"(,"contractEnv":{"instrLimit":500})"));
  EXPECT_FALSE(str(body, "text").empty());
}

// A run stopped by one of its budgets names the position of the instruction it stopped at: the
// loop on line 8.
TEST_F(E2eSession, ABudgetFailureNamesTheInstructionItStoppedAt) {
  const std::string countdown =
      "parameter unit;\nstorage nat;\ncode { DROP;\n       PUSH nat 100000;\n       PUSH bool True;\n\n\n"
      "       LOOP { PUSH nat 1; SWAP; SUB; ABS; DUP; INT; NEQ };\n       NIL operation;\n       PAIR }\n";
  const std::string doubling =
      "parameter unit;\nstorage string;\ncode { CDR;\n       PUSH bool True;\n\n\n\n"
      "       LOOP { DUP; CONCAT; PUSH bool True };\n       NIL operation;\n       PAIR }\n";
  struct Case {
    const std::string& code;
    const char* storage;
    const char* env;
    const char* text;
  };
  const Case cases[] = {
      {countdown, "0", "", "Gas limit exceeded on contract execution. This might be due to an infinite loop at "},
      {countdown, "0", R"(,"contractEnv":{"instrLimit":18446744073709551615,"recordingLimit":100000})",
       "Memory limit exceeded while recording the run"},
      {doubling, R"(\"a\")", R"(,"contractEnv":{"maxValueBytes":4096})",
       "Value size limit exceeded on contract execution: CONCAT would build a value of 8192 bytes"},
      {doubling, R"(\"a\")", R"(,"contractEnv":{"maxRunBytes":10000})",
       "Memory limit exceeded on contract execution: the values built would pass 10000 bytes"},
  };
  initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    std::string path = write("budget.tz", c.code);
    std::string text = str(exceptionStop(launchArgs(path, "Unit", c.storage, c.env)), "text");
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << text;
    EXPECT_NE(text.find("Error occurred on line 8 char "), std::string::npos) << text;
  }
}

// A deep recursion asks for its stack trace a page at a time: each page is small, and the count
// names every frame.
TEST_F(E2eSession, ADeepRecursionsStackTraceComesInPages) {
  stopAtTheDeepestCall();
  auto page = [&](std::int64_t start, std::int64_t levels) {
    std::int64_t seq = seq_ + 1;
    adapter().send(request(++seq_, "stackTrace",
                           R"({"threadId":1,"startFrame":)" + std::to_string(start) + R"(,"levels":)" +
                               std::to_string(levels) + "}"));
    auto f = adapter().next();
    if (!f) return Json();
    EXPECT_LT(f->body.size(), 8000u);
    Json r = checked(*f);
    EXPECT_EQ(num(r, "request_seq"), seq);
    return r;
  };
  Json first = page(0, 20);
  std::int64_t total = num(at(first, "body"), "totalFrames");
  EXPECT_GT(total, 3000);
  const auto& frames = at(at(first, "body"), "stackFrames").asArray();
  ASSERT_EQ(frames.size(), 20u);
  EXPECT_EQ(num(frames[0], "line"), 8);
  Json last = page(total - 1, 20);
  EXPECT_EQ(num(at(last, "body"), "totalFrames"), total);
  const auto& bottom = at(at(last, "body"), "stackFrames").asArray();
  ASSERT_EQ(bottom.size(), 1u);
  EXPECT_EQ(str(bottom[0], "name"), "code");
  EXPECT_TRUE(at(at(page(total, 20), "body"), "stackFrames").asArray().empty());
}

// The whole stack trace (no levels, as an editor asks it at every stop) is, byte for byte, the
// document of every frame: members in key order, every frame naming its source.
TEST_F(E2eSession, AWholeStackTraceIsWrittenExactly) {
  std::string c = write("frames.tz",
                        "parameter unit;\n"
                        "storage nat;\n"
                        "code { CDR;\n"
                        "       LAMBDA nat nat\n"
                        "         { PUSH nat 1;\n"
                        "           ADD };\n"  // 6
                        "       SWAP;\n"
                        "       PUSH unit Unit;\n"
                        "       DIP { EXEC };\n"  // 9
                        "       DROP;\n"
                        "       NIL operation;\n"
                        "       PAIR }\n");
  stopAtBreakpoint(c, launchArgs(c, "Unit", "5"), 6);
  const std::int64_t seq = ++seq_;
  adapter().send(request(seq, "stackTrace", R"({"threadId":1})"));
  auto f = adapter().next();
  ASSERT_TRUE(f);
  Json r = checked(*f);
  const std::string source = R"("source":{"name":"frames.tz","path":")" + c + R"("})";
  EXPECT_EQ(f->body,
            R"({"body":{"stackFrames":[)"
            R"({"canRestart":true,"column":12,"endColumn":12,"endLine":6,"id":1,"line":6,"name":"LAMBDA",)" + source + "},"
            R"({"canRestart":true,"column":14,"endColumn":14,"endLine":9,"id":2,"line":9,"name":"DIP",)" + source + "},"
            R"({"canRestart":true,"column":8,"endColumn":8,"endLine":9,"id":3,"line":9,"name":"code",)" + source + "}"
            R"(],"totalFrames":3},"command":"stackTrace","message":"","request_seq":)" + std::to_string(seq) +
                R"(,"seq":)" + std::to_string(num(r, "seq")) + R"(,"success":true,"type":"response"})");
}

// Deep in a recursion the whole stack trace has every frame, numbered from the innermost, the
// same frames its pages have.
TEST_F(E2eSession, ADeepRecursionsWholeStackTraceHasEveryFrame) {
  const std::string c = stopAtTheDeepestCall();
  Json whole = ask("stackTrace", R"({"threadId":1})");
  const std::int64_t total = num(at(whole, "body"), "totalFrames");
  EXPECT_EQ(total, 3002);  // the root, the lambda's first call and its 3000 calls of itself
  const auto& frames = at(at(whole, "body"), "stackFrames").asArray();
  ASSERT_EQ(static_cast<std::int64_t>(frames.size()), total);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(num(frames[i], "id"), static_cast<std::int64_t>(i) + 1);
    EXPECT_EQ(str(frames[i], "name"), i + 1 == frames.size() ? "code" : "LAMBDA") << i;
    EXPECT_EQ(str(at(frames[i], "source"), "path"), c) << i;
  }
  EXPECT_EQ(num(frames.front(), "line"), 8);
  std::vector<Json> paged;
  for (std::int64_t start = 0; start < total; start += 1000) {
    Json page = ask("stackTrace", R"({"threadId":1,"startFrame":)" + std::to_string(start) + R"(,"levels":1000})");
    EXPECT_EQ(num(at(page, "body"), "totalFrames"), total);
    for (const Json& f : at(at(page, "body"), "stackFrames").asArray()) paged.push_back(f);
  }
  EXPECT_TRUE(paged == std::vector<Json>(frames.begin(), frames.end()));
}

// A run whose last instruction opens a frame (DIP, DIP n, EXEC) ends with the frames of the final
// state: its result is reported, not an exception.
TEST_F(E2eSession, ARunEndingInsideAFrameSucceeds) {
  const char* codes[] = {
      "code { DUP; CAR; NIL operation; PAIR; DIP {DROP} }",
      "code { DUP; CAR; NIL operation; PAIR; DIP 1 {DROP} }",
      ("code { DUP; CAR; NIL operation; PAIR; SWAP; DROP; LAMBDA (pair (list operation) int) (pair (list operation) int) {}; "
       "SWAP; EXEC }"),
  };
  initialize();
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    std::string c = write("frame.tz", std::string("parameter int;\nstorage int;\n") + code + "\n");
    EXPECT_TRUE(at(launch(launchArgs(c, "2", "1")), "success").asBool());
    askUntil("configurationDone", "stopped");
    // step to the end; at the final snapshot the stack trace shows the root frame alone
    std::vector<Json> end;
    Json trace;
    for (int i = 0; i < 40; ++i) {
      end = exchange("next", R"({"threadId":1})", [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); });
      if (end.empty() || isEvent(end.back(), "terminated")) break;
      trace = ask("stackTrace", R"({"threadId":1})");
    }
    ASSERT_GE(end.size(), 2u);
    EXPECT_EQ(str(at(end[end.size() - 2], "body"), "output"),
              "Execution completed successfully.\n\nOperations:\n[]\n\nStorage:\n2\n");
    const auto& frames = at(at(trace, "body"), "stackFrames");
    ASSERT_TRUE(frames.isArray());
    ASSERT_EQ(frames.asArray().size(), 1u) << util::encodeCompact(trace);
    EXPECT_EQ(num(frames.asArray()[0], "column"), 1);  // lines and columns start at 1
  }
}

// Breakpoints inside pushed lambdas (alone, in an option, in a map) bind where they are set, and
// continue stops there.
TEST_F(E2eSession, BreakpointsInsidePushedLambdas) {
  std::string c = write("lambda.tz",
                        "parameter int;\n"                                                 // 1
                        "storage int;\n"                                                   // 2
                        "code { CAR;\n"                                                    // 3
                        "       PUSH (lambda int int)\n"                                   // 4
                        "            { PUSH int 1;\n"                                      // 5
                        "              ADD };\n"                                           // 6
                        "       SWAP;\n"                                                   // 7
                        "       EXEC;\n"                                                   // 8
                        "       PUSH (option (lambda int int)) (Some { PUSH int 2;\n"      // 9
                        "                                              ADD });\n"          // 10
                        "       DROP;\n"                                                   // 11
                        "       PUSH (map int (lambda int int)) { Elt 0 { PUSH int 3;\n"   // 12
                        "                                                 ADD } };\n"      // 13
                        "       DROP;\n"                                                   // 14
                        "       NIL operation;\n"                                          // 15
                        "       PAIR }\n");                                                // 16
  initialize();
  EXPECT_TRUE(at(launch(launchArgs(c, "2", "1")), "success").asBool());
  Json bps = ask("setBreakpoints",
                 R"({"source":{"path":")" + c + R"("},"breakpoints":[{"line":6},{"line":10},{"line":13}]})");
  const auto& list = at(at(bps, "body"), "breakpoints").asArray();
  ASSERT_EQ(list.size(), 3u);
  std::int64_t want[] = {6, 10, 13};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(num(list[i], "line"), want[i]) << util::encodeCompact(bps);
  askUntil("configurationDone", "stopped");
  auto hit = askUntil("continue", "stopped", R"({"threadId":1})");
  EXPECT_EQ(str(at(hit.back(), "body"), "reason"), "breakpoint");
  EXPECT_EQ(topLine(), 6);
}

// Code that came from a value (a lambda of the parameter or of the storage) stands in that value's
// own text: its frames name a source of its own, whose text the source request answers, and no
// breakpoint of the contract file stops inside it.
TEST_F(E2eSession, CodeFromAValueStandsInASourceOfItsOwn) {
  const std::string stored = write("stored.tz",
                                   "parameter int;\n"                    // 1
                                   "storage (lambda int int);\n"         // 2
                                   "code { UNPAIR ;\n"                   // 3
                                   "       DUP 2 ;\n"                    // 4
                                   "       SWAP ;\n"                     // 5
                                   "       EXEC ;\n"                     // 6
                                   "       DROP ; NIL operation ; PAIR }\n");
  struct Case {
    std::string program;
    std::string parameter, storage;  // as they stand in the launch's JSON
    std::string origin;              // the value the code came from
    std::string text;                // that value's text
    std::int64_t valueLine;          // the line of the value's code in its own text
    std::int64_t fileLine;           // a line of the file that the run passes
  };
  std::vector<Case> cases;
  const std::string mapped = "(Pair { PUSH int 3 ; MUL } { 1 ; 2 ; 3 ; 4 })";
  if (auto dir = fixturesDir())
    cases.push_back({fs::absolute(*dir / "attic" / "reduce_map.tz").string(), mapped, "{}", "parameter", mapped, 1, 12});
  // The stored lambda's PUSH stands at 3:8 of its own text, where the file has its UNPAIR.
  cases.push_back({stored, "5", "{\\n\\n       PUSH int 1 ; ADD }", "storage", "{\n\n       PUSH int 1 ; ADD }", 3, 6});

  auto stopOrEnd = [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); };
  auto frames = [&]() -> std::vector<Json> {
    const Json trace = ask("stackTrace", R"({"threadId":1})");
    const Json& list = at(at(trace, "body"), "stackFrames");
    return list.isArray() ? list.asArray() : std::vector<Json>{};
  };
  auto reference = [](const Json& frame) { return num(at(frame, "source"), "sourceReference"); };
  auto breakpoints = [&](const Case& k) {
    Json bps = ask("setBreakpoints", R"({"source":{"path":")" + k.program + R"("},"breakpoints":[{"line":)" +
                                         std::to_string(k.valueLine) + R"(},{"line":)" + std::to_string(k.fileLine) + "}]}");
    for (const Json& b : at(at(bps, "body"), "breakpoints").asArray()) EXPECT_TRUE(at(b, "verified").asBool());
  };
  initialize();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.program);
    const std::string args = launchArgs(k.program, k.parameter, k.storage);
    ASSERT_TRUE(at(launch(args), "success").asBool());
    breakpoints(k);
    askUntil("configurationDone", "stopped");
    std::vector<Json> shown = frames();
    for (int n = 0; n < 100 && !shown.empty() && reference(shown.front()) <= 0; ++n) {
      ASSERT_TRUE(isEvent(exchange("stepIn", R"({"threadId":1})", stopOrEnd).back(), "stopped"));
      shown = frames();
    }
    ASSERT_GE(shown.size(), 2u);
    const Json& inner = shown.front();
    const std::int64_t ref = reference(inner);
    ASSERT_GT(ref, 0) << "no stop inside the value's code";
    EXPECT_EQ(str(at(inner, "source"), "name"), k.origin);
    EXPECT_EQ(str(at(inner, "source"), "path"), "");
    EXPECT_EQ(str(at(shown.back(), "source"), "path"), k.program);
    EXPECT_EQ(reference(shown.back()), -1);

    // The frame's position is one of the value's text, at the lambda's first instruction.
    std::istringstream lines(k.text);
    std::string line;
    for (std::int64_t l = 0; l < num(inner, "line"); ++l) std::getline(lines, line);
    EXPECT_EQ(num(inner, "line"), k.valueLine);
    EXPECT_EQ(line.substr(static_cast<std::size_t>(num(inner, "column") - 1), 4), "PUSH");

    for (const std::string& arguments :
         {R"({"sourceReference":)" + std::to_string(ref) + "}",
          R"({"source":)" + util::encodeCompact(at(inner, "source")) + R"(,"sourceReference":)" + std::to_string(ref) + "}"}) {
      Json got = ask("source", arguments);
      EXPECT_TRUE(at(got, "success").asBool()) << arguments;
      EXPECT_EQ(str(at(got, "body"), "content"), k.text);
    }
    for (std::int64_t unknown : {std::int64_t{0}, ref + 100, std::int64_t{-1}}) {
      Json refused = ask("source", R"({"sourceReference":)" + std::to_string(unknown) + "}");
      EXPECT_FALSE(at(refused, "success").asBool());
      EXPECT_EQ(errorFormat(refused), "Unknown source reference " + std::to_string(unknown));
    }
    // Breakpoints bind in the contract file alone.
    Json inValue = ask("setBreakpoints", R"({"source":)" + util::encodeCompact(at(inner, "source")) +
                                             R"(,"breakpoints":[{"line":)" + std::to_string(k.valueLine) + "}]}");
    EXPECT_FALSE(at(at(at(inValue, "body"), "breakpoints").asArray().at(0), "verified").asBool());
    EXPECT_EQ(str(at(at(inValue, "body"), "breakpoints").asArray().at(0), "message"),
              "Code from the " + k.origin + " value: breakpoints bind only in the launched program's file");

    // From the entry to the end, the breakpoints stop on the file's lines and never inside the value.
    ASSERT_TRUE(at(launch(args), "success").asBool());
    breakpoints(k);
    askUntil("configurationDone", "stopped");
    std::vector<std::int64_t> stoppedOn;
    for (int n = 0; n < 50 && isEvent(exchange("continue", R"({"threadId":1})", stopOrEnd).back(), "stopped"); ++n) {
      shown = frames();
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(reference(shown.front()), -1) << util::encodeCompact(shown.front());
      stoppedOn.push_back(num(shown.front(), "line"));
    }
    EXPECT_NE(std::find(stoppedOn.begin(), stoppedOn.end(), k.fileLine), stoppedOn.end());
  }
}

// A run that runs out of steps before its first located instruction stops on the exception; a
// budget past a machine word is refused at launch.
TEST_F(E2eSession, AStepBudgetSpentBeforeTheFirstInstruction) {
  std::string add = write("add.tz", kAdd);
  initialize();
  for (const char* move : {"next", "continue"}) {
    for (int limit : {0, 1, 2}) {
      SCOPED_TRACE(std::string(move) + " " + std::to_string(limit));
      EXPECT_TRUE(at(launch(launchArgs(add, "3", "5", R"(,"contractEnv":{"instrLimit":)" + std::to_string(limit) + "}")),
                     "success")
                      .asBool());
      askUntil("configurationDone", "stopped");
      auto stop = askUntil(move, "output", R"({"threadId":1})");
      ASSERT_GE(stop.size(), 2u);
      EXPECT_TRUE(at(stop.front(), "success").asBool()) << util::encodeCompact(stop.front());
      const Json& body = at(stop[stop.size() - 2], "body");
      EXPECT_EQ(str(body, "reason"), "exception");
      EXPECT_EQ(str(body, "text").rfind("Gas limit exceeded on contract execution.", 0), 0u) << str(body, "text");
      EXPECT_EQ(str(at(stop.back(), "body"), "category"), "stderr");
    }
  }
  Json r = launch(launchArgs(add, "3", "5", R"(,"contractEnv":{"instrLimit":18446744073709551616})"));
  EXPECT_FALSE(at(r, "success").asBool());
  EXPECT_EQ(errorFormat(r), "Error in launch.json configuration: instrLimit is past 18446744073709551615");
  EXPECT_TRUE(at(launch(launchArgs(add, "3", "5", R"(,"contractEnv":{"instrLimit":18446744073709551615})")), "success")
                  .asBool());
}

// The voting powers the run sees: an empty array of contents, as a Lua client writes an empty
// table, is no delegate at all; a non-empty array is refused.
TEST_F(E2eSession, VotingPowersContentsMayBeAnEmptyArray) {
  std::string c = write("total.tz",
                        "parameter unit;\nstorage nat;\ncode { DROP; TOTAL_VOTING_POWER; NIL operation; PAIR }\n");
  initialize();
  struct Case {
    std::string env;
    std::string storage;
  } cases[] = {
      {"", "100"},
      {R"(,"contractEnv":{"votingPowers":{"kind":"simple","contents":{}}})", "0"},
      {R"(,"contractEnv":{"votingPowers":{"kind":"simple","contents":[]}})", "0"},
      {R"(,"contractEnv":{"votingPowers":{"kind":"simple","contents":{"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx":"7"}}})", "7"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.env);
    Json r = launch(launchArgs(c, "Unit", "0", k.env));
    ASSERT_TRUE(at(r, "success").asBool()) << util::encodeCompact(r);
    EXPECT_EQ(outputAtTheEnd(), "Execution completed successfully.\n\nOperations:\n[]\n\nStorage:\n" + k.storage + "\n");
  }
  Json r = launch(launchArgs(c, "Unit", "0", R"(,"contractEnv":{"votingPowers":{"kind":"simple","contents":[1]}})"));
  EXPECT_FALSE(at(r, "success").asBool());
  EXPECT_EQ(errorFormat(r),
            "Error in launch.json configuration: Error in $.contractEnv.votingPowers.contents: parsing Map failed, "
            "expected Object, but encountered Array");
}

// The storage a run ends with is written in a form that launches again as the same storage: a
// timestamp outside the years RFC 3339 text holds as its seconds, the others as their date.
TEST_F(E2eSession, AFinalTimestampStorageLaunchesAgain) {
  std::string c = write("timestamp.tz", "parameter unit;\nstorage timestamp;\ncode { CDR; NIL operation; PAIR }\n");
  initialize();
  auto quoted = [](std::string text) {
    for (std::size_t at = 0; (at = text.find('"', at)) != std::string::npos; at += 2) text.insert(at, "\\");
    return text;
  };
  auto finalStorage = [&](const std::string& storage) {
    Json r = launch(launchArgs(c, "Unit", quoted(storage)));
    EXPECT_TRUE(at(r, "success").asBool()) << storage << ": " << util::encodeCompact(r);
    std::string out = outputAtTheEnd();
    const std::string head = "Execution completed successfully.\n\nOperations:\n[]\n\nStorage:\n";
    EXPECT_EQ(out.substr(0, head.size()), head) << out;
    return out.size() > head.size() ? out.substr(head.size(), out.size() - head.size() - 1) : "";
  };
  const std::pair<const char*, const char*> cases[] = {
      {"-62167219201", "-62167219201"},
      {"-62167219200", "\"0-01-01T00:00:00Z\""},
      {"253402300799", "\"9999-12-31T23:59:59Z\""},
      {"253402300800", "253402300800"},
      {"\"10000-01-01T00:00:00Z\"", "253402300800"},
  };
  for (const auto& [storage, written] : cases) {
    SCOPED_TRACE(storage);
    std::string first = finalStorage(storage);
    EXPECT_EQ(first, written);
    EXPECT_EQ(finalStorage(first), first);
  }
}

// An endless loop under an endless step budget ends when its recording passes its memory budget.
TEST_F(E2eSession, ARecordingLimitEndsAnEndlessRun) {
  std::string loop = write("loop.tz",
                           "parameter unit;\nstorage unit;\n"
                           "code { CDR; PUSH bool True; LOOP { PUSH bool True }; NIL operation; PAIR }\n");
  initialize();
  Json body = exceptionStop(launchArgs(loop, "Unit", "Unit",
                                       R"(,"contractEnv":{"instrLimit":18446744073709551615,"recordingLimit":1000000})"));
  EXPECT_EQ(str(body, "text").rfind("Memory limit exceeded while recording the run: it passed 1000000 bytes", 0), 0u)
      << str(body, "text");
  Json r = launch(launchArgs(loop, "Unit", "Unit", R"(,"contractEnv":{"recordingLimit":18446744073709551616})"));
  EXPECT_EQ(errorFormat(r), "Error in launch.json configuration: recordingLimit is past 18446744073709551615");
}

TEST_F(E2eSession, AGrowingValueStopsAtItsBound) {
  std::string grow = write("grow.tz",
                           "parameter unit;\nstorage string;\n"
                           "code { CDR; PUSH bool True; LOOP { DUP; CONCAT; PUSH bool True }; NIL operation; PAIR }\n");
  initialize();
  Json body = exceptionStop(launchArgs(grow, "Unit", R"(\"a\")", R"(,"contractEnv":{"maxValueBytes":4096})"));
  EXPECT_NE(str(body, "text").find("CONCAT would build a value of 8192 bytes, over the limit of 4096"), std::string::npos)
      << str(body, "text");
}

TEST_F(E2eSession, AViewRunReportsItsResult) {
  std::string c = write("view.tz",
                        "parameter unit;\nstorage nat;\ncode { CDR; NIL operation; PAIR };\n"
                        "view \"plus\" nat nat { UNPAIR; ADD }\n");
  initialize();
  EXPECT_TRUE(at(launch(launchArgs(c, "2", "40", R"(,"entrypointOrOnChainView":"plus,on-chain view")")), "success")
                  .asBool());
  EXPECT_EQ(outputAtTheEnd(), "Execution completed successfully.\n\nResult of executing view:\n42\n");
}

// A view run binds breakpoints in the view's own code and stops on its failure at its line.
TEST_F(E2eSession, AViewRunKnowsItsOwnLines) {
  std::string c = write("failing_view.tz",
                        "parameter unit;\n"                        // 1
                        "storage nat;\n"                           // 2
                        "code { CDR;\n"                            // 3
                        "       NIL operation;\n"                  // 4
                        "       PAIR };\n"                         // 5
                        "view \"fails\" nat nat\n"                 // 6
                        "     { UNPAIR;\n"                         // 7
                        "       ADD;\n"                            // 8
                        "       FAILWITH }\n");                    // 9
  initialize();
  EXPECT_TRUE(at(launch(launchArgs(c, "2", "40", R"(,"entrypointOrOnChainView":"fails,on-chain view")")), "success")
                  .asBool());
  Json bps = ask("setBreakpoints", R"({"source":{"path":")" + c + R"("},"breakpoints":[{"line":8}]})");
  const auto& list = at(at(bps, "body"), "breakpoints").asArray();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(num(list[0], "line"), 8) << util::encodeCompact(bps);
  askUntil("configurationDone", "stopped");
  auto hit = askUntil("continue", "stopped", R"({"threadId":1})");
  EXPECT_EQ(str(at(hit.back(), "body"), "reason"), "breakpoint");
  EXPECT_EQ(topLine(), 8);
  auto stop = askUntil("continue", "output", R"({"threadId":1})");
  ASSERT_GE(stop.size(), 2u);
  EXPECT_EQ(str(at(stop[stop.size() - 2], "body"), "reason"), "exception");
  EXPECT_EQ(topLine(), 9);
}

TEST_F(E2eSession, LaunchFailuresAreReportedInOrder) {
  std::string add = write("add.tz", kAdd);
  std::string bad = write("bad.tz", "parameter nat;\nstorage nat;\ncode { UNPAIR; ADD; NIL operation; PAIR ;\n");
  std::string illTyped = write("ill.tz", "parameter nat;\nstorage nat;\ncode { UNPAIR; ADD; NIL operation; SWAP; PAIR }\n");
  std::string eps = write("eps.tz",
                          "parameter (or (nat %a) (string %b));\nstorage nat;\n"
                          "code { CDR; NIL operation; PAIR };\nview \"v\" nat nat { CAR }\n");
  struct Case {
    std::string arguments;
    std::string format;  // the start of the message
  } cases[] = {
      {R"({"storage":"5","parameter":"3"})", R"(Required configuration option "program" not found in launch.json.)"},
      {launchArgs(dir_.string() + "/none.tz", "3", "5"), "Contract file not found: " + dir_.string() + "/none.tz"},
      {launchArgs(bad, "3", "5"), "Could not parse contract: " + bad + ":4:"},
      {launchArgs(add, "3 3", "5"), "Could not parse parameter: parameter:1:"},
      {launchArgs(add, "3", "{"), "Could not parse storage: storage:1:"},
      {launchArgs(add, "3", "5", R"(,"entrypointOrOnChainView":"default,entrypoint")"), "Could not parse entrypoint: "},
      {launchArgs(add, "3", "5", R"(,"entrypointOrOnChainView":"a!b,on-chain view")"), "Could not parse on-chain view: "},
      {launchArgs(illTyped, "3", "5"), "Could not typecheck contract: "},
      {launchArgs(add, "3", "\\\"x\\\""), "Storage does not typecheck: "},
      {launchArgs(eps, "3", "5", R"(,"entrypointOrOnChainView":"c,entrypoint")"), "Entrypoint not found: c"},
      {launchArgs(eps, "3", "5", R"(,"entrypointOrOnChainView":"b,entrypoint")"), "Parameter does not typecheck: "},
      {launchArgs(eps, "3", "5", R"(,"entrypointOrOnChainView":"w,on-chain view")"), "On-chain view not found: w"},
      {launchArgs(eps, "Unit", "5", R"(,"entrypointOrOnChainView":"v,on-chain view")"), "View argument does not typecheck: "},
  };
  initialize();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    Json r = launch(c.arguments);
    EXPECT_FALSE(at(r, "success").asBool());
    EXPECT_EQ(str(r, "command"), "launch");
    EXPECT_EQ(errorFormat(r).rfind(c.format, 0), 0u) << errorFormat(r);
  }
  // None of them left a session behind: session requests are refused.
  EXPECT_EQ(errorFormat(ask("threads")), "No contract is being debugged: launch one before 'threads'");
  // Named entrypoints and views that exist run.
  EXPECT_TRUE(at(launch(launchArgs(eps, "\\\"s\\\"", "5", R"(,"entrypointOrOnChainView":"b,entrypoint")")), "success").asBool());
  EXPECT_TRUE(at(launch(launchArgs(eps, "3", "5", R"(,"entrypointOrOnChainView":"v,on-chain view")")), "success").asBool());
}

// The errors of the parameter's and the storage's texts name the text they are in, as the frames of
// code from those texts do, never the contract file.
TEST_F(E2eSession, ValueErrorsNameTheValuesText) {
  std::string add = write("add.tz", kAdd);
  std::string lam = write("lam.tz", "parameter (lambda int int);\nstorage int;\ncode { UNPAIR; SWAP; EXEC; NIL operation; PAIR }\n");
  std::string view = write("view.tz", "parameter unit;\nstorage nat;\ncode { CDR; NIL operation; PAIR };\nview \"v\" nat nat { CAR }\n");
  struct Case {
    std::string arguments;
    std::string format;  // the whole message, or (ending in "...") its start
  } cases[] = {
      {launchArgs(add, "(Pair 3", "5"),
       "Could not parse parameter: parameter:1:8:\n  |\n1 | (Pair 3\n  |        ^\nunexpected end of input\n..."},
      {launchArgs(lam, "{ PUSH int 1 ;\\n  ADD ; FOO }", "5"),
       "Could not parse parameter: parameter:2:9:\n  |\n2 |   ADD ; FOO }\n  |         ^\nunexpected 'F'\nexpecting value\n"},
      {launchArgs(add, "3", "{ 1 ;\\n  2 ]"), "Could not parse storage: storage:2:5:\n..."},
      {launchArgs(add, "3", "\\\"x\\\""),
       "Storage does not typecheck: Error at storage\nError checking value\n\"x\" against type nat: unknown value "
       "Error occurred on line 1 char 1."},
      {launchArgs(lam, "{ PUSH int 1 ;\\n  FAILWITH ; UNIT }", "5"),
       "Parameter does not typecheck: Error at parameter\nUnreachable code:\n[UNIT]. Error occurred on line 2 char 14."},
      {launchArgs(view, "Unit", "5", R"(,"entrypointOrOnChainView":"v,on-chain view")"),
       "View argument does not typecheck: Error at parameter\nError checking value\nUnit against type nat: unknown value "
       "Error occurred on line 1 char 1."},
  };
  initialize();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    Json r = launch(c.arguments);
    EXPECT_FALSE(at(r, "success").asBool());
    const std::string got = errorFormat(r);
    if (c.format.size() > 3 && c.format.compare(c.format.size() - 3, 3, "...") == 0)
      EXPECT_EQ(got.rfind(c.format.substr(0, c.format.size() - 3), 0), 0u) << got;
    else
      EXPECT_EQ(got, c.format);
    EXPECT_EQ(got.find(dir_.string()), std::string::npos) << got;
  }
}

// A value's text may start, as it may end, with blanks and comments; later errors still point at
// the line and column of the text as given.
TEST_F(E2eSession, AValuesTextMayStartWithBlanksAndComments) {
  std::string add = write("add.tz", kAdd);
  std::string lam = write("lam.tz", "parameter (lambda int int);\nstorage int;\ncode { UNPAIR; SWAP; EXEC; NIL operation; PAIR }\n");
  initialize();
  for (const char* parameter : {" 3", "\\n3", "\\t\\n 3 ", "# c\\n3", "/* c */ 3", "# a\\n  # b\\n/* c\\n */ 3 # d"}) {
    SCOPED_TRACE(parameter);
    ASSERT_TRUE(at(launch(launchArgs(add, parameter, parameter)), "success").asBool());
    EXPECT_EQ(outputAtTheEnd(), "Execution completed successfully.\n\nOperations:\n[]\n\nStorage:\n6\n");
  }
  struct Case {
    std::string arguments, format;
  } cases[] = {
      {launchArgs(add, "# c\\n(Pair 3", "5"),
       "Could not parse parameter: parameter:2:8:\n  |\n2 | (Pair 3\n  |        ^\nunexpected end of input\n"},
      {launchArgs(lam, "# c\\n{ PUSH int 1 ;\\n  FAILWITH ; UNIT }", "5"),
       "Parameter does not typecheck: Error at parameter\nUnreachable code:\n[UNIT]. Error occurred on line 3 char 14."},
      {launchArgs(add, "/* c */", "5"),
       "Could not parse parameter: parameter:1:8:\n  |\n1 | /* c */\n  |        ^\nunexpected end of input\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    Json r = launch(c.arguments);
    EXPECT_FALSE(at(r, "success").asBool());
    EXPECT_EQ(errorFormat(r).substr(0, c.format.size()), c.format);
  }
  // What parseValue says of a value's text, the launch says too.
  adapter().send(request(++seq_, "getContractMetadata", R"({"file":")" + add + R"("})"));
  auto meta = adapter().next();
  ASSERT_TRUE(meta);
  checked(*meta);
  Json checkedValue = ask("parseValue", R"({"value":"# c\n 5","category":"storage"})");
  EXPECT_TRUE(at(checkedValue, "success").asBool());
  EXPECT_EQ(str(checkedValue, "message"), "");
}

// A huge value or instruction in a refusal is quoted by its start: the reason after it stays.
TEST_F(E2eSession, AHugeValueKeepsTheReasonOfItsRefusal) {
  std::string add = write("add.tz", kAdd);
  std::string lam = write("lam.tz", "parameter (lambda int int);\nstorage int;\ncode { UNPAIR; SWAP; EXEC; NIL operation; PAIR }\n");
  const std::string big(1100000, 'a');
  std::string list = "{";
  for (int i = 0; i < 300000; ++i) list += " 1 ;";
  list += " 1 }";
  std::string bytes = write("bytes.tz", "parameter bytes;\nstorage unit;\ncode { CDR; NIL operation; PAIR }\n");
  auto nested = [](int depth) { return std::string(static_cast<std::size_t>(depth), '{') + "\\\"a\\\"" + std::string(static_cast<std::size_t>(depth), '}'); };
  const std::string deep = nested(505);
  // A quoted text of exactly the bound stands whole; one byte more is cut to the bound.
  const std::string whole(tarvek::util::limits::kMaxQuotedCodeText - 2, 'a'),
      over(tarvek::util::limits::kMaxQuotedCodeText - 1, 'a');
  struct Case {
    std::string arguments, head, tail;
    bool exact = false;  // the text is head and tail
  } cases[] = {
      {launchArgs(add, "\\\"" + whole + "\\\"", "5"),
       "Parameter does not typecheck: Error at parameter\nError checking value\n\"" + whole + "\"",
       " against type nat: unknown value Error occurred on line 1 char 1.", true},
      {launchArgs(add, "\\\"" + over + "\\\"", "5"),
       "Parameter does not typecheck: Error at parameter\nError checking value\n\"" + over,
       "\u2026 against type nat: unknown value Error occurred on line 1 char 1.", true},
      {launchArgs(add, "\\\"" + big + "\\\"", "5"),
       "Parameter does not typecheck: Error at parameter\nError checking value\n\"aaaa",
       "a\u2026 against type nat: unknown value Error occurred on line 1 char 1."},
      {launchArgs(add, "3", "\\\"" + big + "\\\""), "Storage does not typecheck: Error at storage\nError checking value\n\"aaaa",
       "a\u2026 against type nat: unknown value Error occurred on line 1 char 1."},
      {launchArgs(add, "3", list), "Storage does not typecheck: Error at storage\nError checking value\n{ 1; 1; 1; ",
       "\u2026 against type nat: unknown value Error occurred on line 1 char 1."},
      {launchArgs(lam, "{ FAILWITH ; PUSH string \\\"" + big + "\\\" }", "5"),
       "Parameter does not typecheck: Error at parameter\nUnreachable code:\n[PUSH string \"aaaa",
       "a\u2026]. Error occurred on line 1 char 14."},
      {launchArgs(lam, "{ IF_LEFT { PUSH string \\\"" + big + "\\\" ; DROP } {} }", "5"),
       "Parameter does not typecheck: Error at parameter\n\nError checking expression:\n\n    IF_LEFT { PUSH string \"aaaa",
       "a\u2026\n\nagainst input stack type:\n\n    [ int ]\n\n: Wrong stack type for instruction, expect stack type to begin "
       "with  [or 'a 'b].\n\nError occurred on line 1 char 3."},
      // Short on one line, laid out with an indentation that grows each level.
      {launchArgs(bytes, deep, "Unit"), "Parameter does not typecheck: Error at parameter\nError checking value\n{ { { { ",
       "} } } } } against type bytes: unknown value Error occurred on line 1 char 1."},
  };
  initialize();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    std::string got = errorFormat(launch(c.arguments));
    EXPECT_LT(got.size(), 2300u);
    EXPECT_EQ(got.substr(0, c.head.size()), c.head);
    EXPECT_EQ(got.substr(got.size() - std::min(got.size(), c.tail.size())), c.tail);
    if (c.exact) {
      EXPECT_EQ(got, c.head + c.tail);
    }
  }
  // A short value is laid out as ever.
  EXPECT_EQ(errorFormat(launch(launchArgs(bytes, nested(20), "Unit"))),
            "Parameter does not typecheck: Error at parameter\nError checking value\n"
            "{ { { { { { { { { { { { { { { { { { { { \"a\" } } } } } } } } } } } } } } } } } }\n"
            "  } } against type bytes: unknown value Error occurred on line 1 char 1.");
}

// A parse error on a long line quotes a window of the line around the error, marked where it is
// cut, with the caret under the character the error is at and the line:column header kept.
TEST_F(E2eSession, AnErrorOnALongLineQuotesAWindowOfIt) {
  const std::string head = "parameter unit; storage unit; code { CDR; ";
  std::string nested;
  for (int i = 0; i < 1100; ++i) nested += "{ ";
  nested += "DUP; DROP";
  for (int i = 0; i < 1100; ++i) nested += " }";
  std::string many;
  for (int i = 0; i < 300; ++i) many += "DUP; DROP; ";
  struct Case {
    std::string line;
    bool cutBefore, cutAfter;
  };
  const Case cases[] = {
      {head + nested + "; NIL operation; PAIR }", true, true},
      {head + many + "DUP DROP; " + many + "NIL operation; PAIR }", true, true},
      {"parameter unit; storage unit unit; code { " + many + "NIL operation; PAIR }", false, true},
      {head + many + "NIL operation; PAIR PAIR }", true, false},
      {head + "DUP DROP; NIL operation; PAIR }", false, false},
  };
  initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 60));
    std::string path = write("long.tz", c.line + "\n");
    std::string text = errorFormat(launch(launchArgs(path, "Unit", "Unit")));
    EXPECT_LT(text.size(), 600u) << text;
    // "Could not parse contract: <path>:1:<column>:", the bar, the quote, the caret
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 4u) << text;
    std::string header = "Could not parse contract: " + path + ":1:";
    ASSERT_EQ(lines[0].rfind(header, 0), 0u) << text;
    std::size_t column = std::stoul(lines[0].substr(header.size()));
    ASSERT_EQ(lines[2].rfind("1 | ", 0), 0u) << text;
    std::string quote = lines[2].substr(4);
    EXPECT_LE(quote.size(), 120u) << quote;
    EXPECT_EQ(quote.rfind("...", 0) == 0, c.cutBefore) << quote;
    EXPECT_EQ(quote.size() >= 3 && quote.compare(quote.size() - 3, 3, "...") == 0, c.cutAfter) << quote;
    if (!c.cutBefore && !c.cutAfter) {
      EXPECT_EQ(quote, c.line);
    }
    std::size_t caret = lines[3].find('^');
    ASSERT_NE(caret, std::string::npos) << text;
    ASSERT_LT(caret - 4, quote.size());
    EXPECT_EQ(quote[caret - 4], c.line.at(column - 1)) << text;
    EXPECT_EQ(quote.substr(caret - 4, 8), c.line.substr(column - 1, 8)) << text;
  }
}

TEST_F(E2eSession, AFailedLaunchKeepsTheSession) {
  std::string add = write("add.tz", kAdd);
  initialize();
  EXPECT_TRUE(at(launch(launchArgs(add, "3", "5")), "success").asBool());
  EXPECT_FALSE(at(launch(launchArgs(add, "3", "Unit")), "success").asBool());
  Json threads = ask("threads");
  EXPECT_EQ(at(at(threads, "body"), "threads").asArray().size(), 1u);
}

TEST_F(E2eSession, TheAdaptersOwnRequestsOverALoadedContract) {
  std::string c = write("meta.tz",
                        "parameter (or (nat %a) (string %b));\nstorage nat;\n"
                        "code { CDR; NIL operation; PAIR };\nview \"v\" int nat { CDR }\n");
  initialize();
  adapter().send(request(++seq_, "getContractMetadata", R"({"file":")" + c + R"(","logDir":")" + dir_.string() + R"("})"));
  auto got = adapter().next();
  ASSERT_TRUE(got);
  Json meta = checked(*got);
  const std::string metadata =
      R"x({"entrypoints":{"a":"nat","b":"string","default":"or (nat %a) (string %b)"},)x"
      R"x("onChainViews":{"v":"int"},"parameterType":"or (nat %a) (string %b)","storageType":"nat"})x";
  EXPECT_EQ(util::encodeCompact(meta),
            R"({"body":{"contractMetadata":)" + metadata + R"(},"command":"getContractMetadata","contractMetadata":)" +
                metadata + R"(,"request_seq":)" + std::to_string(seq_) + R"(,"seq":)" + std::to_string(written_ - 1) +
                R"(,"success":true,"type":"response"})");
  struct Case {
    std::string arguments;
    std::string message;
  } cases[] = {
      {R"({"value":"5","category":"storage"})", ""},
      {R"({"value":"Unit","category":"storage"})", "<typecheck>"},
      {R"({"value":"Left 1","category":"parameter"})", ""},
      {R"({"value":"7","category":"parameter","entrypointType":"nat"})", ""},
      {R"({"value":"7","category":"parameter","onChainViewType":"string","entrypointType":"nat"})", "<typecheck>"},
      {R"({"value":"\"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx\"","category":"address"})", ""},
      {R"({"value":"\"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx\"","category":"contract"})", ""},
      {R"({"value":"1","category":"address"})", "<typecheck>"},
      {R"({"value":"1","category":"Parameter"})",
       "<refused>Unknown category: Parameter (expected parameter, storage, address or contract)"},
      {R"({"value":"1","category":"Storage"})",
       "<refused>Unknown category: Storage (expected parameter, storage, address or contract)"},
      {R"({"value":"(","category":"Parameter"})", "<parse>"},
  };
  const std::string refused = "<refused>";
  for (const auto& k : cases) {
    SCOPED_TRACE(k.arguments);
    Json r = ask("parseValue", k.arguments);
    EXPECT_EQ(str(r, "command"), "parseValue");
    std::string m = str(r, "message");
    if (k.message.rfind(refused, 0) == 0) {
      // A request the adapter cannot answer is refused, its reason as the message and the format.
      EXPECT_FALSE(at(r, "success").asBool());
      EXPECT_EQ(m, k.message.substr(refused.size()));
      EXPECT_EQ(errorFormat(r), m);
      continue;
    }
    EXPECT_TRUE(at(r, "success").asBool());
    EXPECT_EQ(str(at(r, "body"), "message"), m);
    if (k.message == "<typecheck>" || k.message == "<parse>") {
      EXPECT_FALSE(m.empty());
      EXPECT_EQ(m.find("Error occurred on"), std::string::npos) << m;
      EXPECT_NE(m.back(), '\n');
    } else {
      EXPECT_EQ(m == "<none>" ? "" : m, k.message);
    }
  }
  std::ifstream log(dir_ / "meta.tz.log");
  std::string all((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(all.find("Getting metadata for a contract " + c + " finished: <Right: ()>"), std::string::npos) << all;
  EXPECT_NE(all.find("Parsing value 5 finished: <Right: 5>"), std::string::npos) << all;
}

// The stack-diff scope keeps its own reference however many containers the variables hold.
TEST_F(E2eSession, TheStackDiffNeverMeetsAContainer) {
  std::string storage = "{";
  for (int i = 0; i < 1200; ++i) storage += (i ? "; Pair " : " Pair ") + std::to_string(i) + " 0";
  storage += " }";
  std::string c = write("many.tz", "parameter unit;\nstorage (list (pair int int));\ncode { CDR;\n NIL operation;\n PAIR }\n");
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(c, "Unit", storage)), "success").asBool());
  askUntil("configurationDone", "stopped");
  askUntil("next", "stopped", R"({"threadId":1})");
  Json scopes = ask("scopes", R"({"frameId":1})");
  const auto& sc = at(at(scopes, "body"), "scopes").asArray();
  ASSERT_EQ(sc.size(), 2u);
  std::int64_t stack = num(sc[0], "variablesReference"), diff = num(sc[1], "variablesReference");
  EXPECT_NE(diff, stack);
  // Opening the list numbers its 1200 pairs: more than a thousand containers.
  Json cells = ask("variables", R"({"variablesReference":)" + std::to_string(stack) + "}");
  std::int64_t list = num(at(at(cells, "body"), "variables").asArray().at(0), "variablesReference");
  Json pairs = ask("variables", R"({"variablesReference":)" + std::to_string(list) + "}");
  std::int64_t most = 0;
  for (const auto& x : at(at(pairs, "body"), "variables").asArray()) most = std::max(most, num(x, "variablesReference"));
  EXPECT_GT(most, 1000);
  // Every container is itself; the diff shows the step's change.
  for (std::int64_t ref : {list, std::int64_t{999}, std::int64_t{1000}, std::int64_t{1001}, stack}) {
    Json v = ask("variables", R"({"variablesReference":)" + std::to_string(ref) + "}");
    for (const auto& x : at(at(v, "body"), "variables").asArray())
      EXPECT_EQ(str(x, "name").find("#"), std::string::npos) << ref << " " << util::encodeCompact(x);
  }
  Json d = ask("variables", R"({"variablesReference":)" + std::to_string(diff) + "}");
  const auto& changes = at(at(d, "body"), "variables").asArray();
  ASSERT_FALSE(changes.empty()) << util::encodeCompact(d);
  for (const auto& x : changes) {
    std::string name = str(x, "name");
    EXPECT_TRUE(name.rfind("Added #", 0) == 0 || name.rfind("Removed #", 0) == 0 || name.rfind("Modified #", 0) == 0)
        << util::encodeCompact(x);
  }
}

// Integer arguments at the ends of their range are answered as any other.
TEST_F(E2eSession, ExtremeIntegerArgumentsAreAnswered) {
  std::string add = write("add.tz", kAdd);
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(add, "3", "5")), "success").asBool());
  askUntil("configurationDone", "stopped");
  const std::string lo = "-9223372036854775808", hi = "9223372036854775807";
  for (const std::string& n : {lo, hi, std::string("0")}) {
    SCOPED_TRACE(n);
    // No frame has such an id: refused, and the run stays where it is.
    Json restart = ask("restartFrame", R"({"frameId":)" + n + "}");
    EXPECT_FALSE(at(restart, "success").asBool()) << util::encodeCompact(restart);
    EXPECT_EQ(str(at(at(restart, "body"), "error"), "format"), "Unknown frame " + n);
    EXPECT_EQ(str(ask("stackTrace", R"({"threadId":)" + n + R"(,"startFrame":)" + n + R"(,"levels":)" + n + "}"), "command"),
              "stackTrace");
    Json vars = ask("variables", R"({"variablesReference":)" + n + "}");
    EXPECT_EQ(str(vars, "command"), "variables");
    EXPECT_EQ(str(at(at(vars, "body"), "error"), "format"), "Unknown variables reference " + n);
    Json scopes = ask("scopes", R"({"frameId":)" + n + "}");
    EXPECT_EQ(str(at(at(scopes, "body"), "error"), "format"), "Unknown frame " + n);
    Json bps = ask("setBreakpoints", R"({"source":{"path":")" + add + R"("},"breakpoints":[{"line":)" + n +
                                         R"(,"column":)" + n + "}]}");
    EXPECT_TRUE(at(bps, "success").asBool()) << util::encodeCompact(bps);
    auto step = askUntil("next", "stopped", R"({"threadId":)" + n + "}");
    EXPECT_TRUE(at(step.front(), "success").asBool());
  }
}

// A path holding a NUL is refused: the system would read it cut short, as another file.
TEST_F(E2eSession, PathsWithANulAreRefused) {
  std::string add = write("add.tz", kAdd);
  std::string nul = add + "\\u0000.nonexistent";
  std::string refused = "Path with a NUL character refused: \"" + add + "\\u0000.nonexistent\"";
  initialize();
  Json launched = launch(launchArgs(nul, "3", "5"));
  EXPECT_FALSE(at(launched, "success").asBool());
  EXPECT_EQ(errorFormat(launched), refused);
  // The log would land on the contract itself: dir/add.tz.
  for (const std::string& args : {R"({"file":")" + nul + R"(","logDir":")" + dir_.string() + R"("})",
                                  R"({"file":")" + add + R"(","logDir":")" + dir_.string() + R"(/\u0000x"})"}) {
    SCOPED_TRACE(args);
    Json r = ask("getContractMetadata", args);
    EXPECT_FALSE(at(r, "success").asBool());
    EXPECT_EQ(errorFormat(r).rfind("Path with a NUL character refused: ", 0), 0u) << errorFormat(r);
  }
  std::ifstream in(add, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), kAdd);
}

// Contract files above the size limit are refused before a byte is read.
TEST_F(E2eSession, AHugeContractFileIsRefusedUnread) {
  std::string huge = write("huge.tz", "");
  fs::resize_file(huge, std::uintmax_t{6} << 30);  // sparse
  std::string refused = "Contract file too large: " + huge + " holds 6442450944 bytes, the limit is 67108864";
  adapter(std::size_t{2} << 30);
  initialize();
  Json launched = launch(launchArgs(huge, "Unit", "Unit"));
  EXPECT_EQ(errorFormat(launched), refused);
  Json meta = ask("getContractMetadata", R"({"file":")" + huge + R"("})");
  EXPECT_EQ(errorFormat(meta), refused);
  fs::remove(huge);
}

// A program that is no readable contract file is refused, by the launch and by getContractMetadata
// alike, with what stands at the path or the system's reason; a FIFO is refused unopened.
TEST_F(E2eSession, AContractFileThatCannotBeReadSaysWhy) {
  std::string locked = write("locked.tz", kAdd);
  fs::permissions(locked, fs::perms::none);
  std::string fifo = (dir_ / "pipe.tz").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string folder = (dir_ / "folder.tz").string();
  fs::create_directory(folder);
  std::string loop = (dir_ / "loop.tz").string();
  fs::create_symlink(loop, loop);
  const std::string unreadable = "Could not read contract file: ";
  const std::string irregular = "Contract file is not a regular file: ";
  struct Case {
    std::string program, launch, metadata;
  } cases[] = {
      {locked, unreadable + locked + ": " + std::strerror(EACCES), ""},
      // Opens, but fails at the first read.
      {"/proc/self/mem", unreadable + "/proc/self/mem: " + std::strerror(EIO), ""},
      {loop, unreadable + loop + ": " + std::strerror(ELOOP), ""},
      {folder, irregular + folder + " is a directory", ""},
      {fifo, irregular + fifo + " is a FIFO", ""},
      {"/dev/null", irregular + "/dev/null is a character device", ""},
      {(dir_ / "none.tz").string(), "Contract file not found: " + (dir_ / "none.tz").string(), ""},
      {locked + "/x.tz", "Contract file not found: " + locked + "/x.tz", ""},
      {"", "No contract file given: the launch's program is empty",
       "No contract file given: getContractMetadata's file is empty"},
  };
  // Root reads any file: the adapter runs as nobody then, where nobody may run it (the build
  // folder may lie below a folder only root enters).
  constexpr uid_t kNobody = 65534;
  if (::getuid() == 0 && !runnableBy(kNobody, exe_)) GTEST_SKIP() << "user " << kNobody << " cannot run " << exe_;
  adapter(0, ::getuid() == 0 ? std::optional<uid_t>(kNobody) : std::nullopt);
  initialize();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    Json launched = launch(launchArgs(c.program, "3", "5"));
    EXPECT_FALSE(at(launched, "success").asBool());
    EXPECT_EQ(errorFormat(launched), c.launch);
    Json meta = ask("getContractMetadata", "{\"file\":" + util::jsonString(c.program) + "}");
    EXPECT_FALSE(at(meta, "success").asBool());
    EXPECT_EQ(errorFormat(meta), c.metadata.empty() ? c.launch : c.metadata);
  }
  EXPECT_EQ(errorFormat(ask("threads")), "No contract is being debugged: launch one before 'threads'");
}

// A log file that fails never changes an answer nor ends the adapter; it is reported once.
TEST_F(E2eSession, AFailingLogIsReportedOnce) {
  std::string add = write("add.tz", kAdd);
  fs::create_symlink("/dev/full", dir_ / "add.tz.log");
  std::string input = request(1, "getContractMetadata", R"({"file":")" + add + R"(","logDir":")" + dir_.string() + R"("})") +
                      request(2, "launch", launchArgs(add, "3", "5")) + request(3, "threads") + request(4, "disconnect");
  ChildRun r = runAdapter(exe_, input);
  EXPECT_EQ(r.status, 0) << r.err;
  auto frames = splitFrames(r.out);
  ASSERT_EQ(frames.size(), 5u) << r.out;  // the launch is followed by the initialized event
  for (std::size_t i = 0; i < frames.size(); ++i) checkFrame(frames[i], static_cast<std::int64_t>(i));
  EXPECT_TRUE(isEvent(frames[2].json, "initialized"));
  frames.erase(frames.begin() + 2);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(num(frames[i].json, "request_seq"), static_cast<std::int64_t>(i + 1));
    EXPECT_TRUE(at(frames[i].json, "success").asBool()) << frames[i].body;
  }
  EXPECT_EQ(r.err.find("tarvek-dap: "), r.err.rfind("tarvek-dap: ")) << r.err;
  EXPECT_NE(r.err.find("writing the log file " + (dir_ / "add.tz.log").string() + " failed: No space left on device"),
            std::string::npos)
      << r.err;
}

// A run that would go on for long stops at its next step once the client asks to end or goes.
TEST_F(E2eSession, ALongRunStopsWhenTheClientEnds) {
  std::string loop = write("loop.tz",
                           "parameter unit;\nstorage unit;\n"
                           "code { CDR; PUSH bool True; LOOP { PUSH bool True }; NIL operation; PAIR }\n");
  std::string add = write("add.tz", kAdd);
  std::string endless = launchArgs(loop, "Unit", "Unit", R"(,"contractEnv":{"instrLimit":1000000000000})");
  for (const char* end : {"terminate", "disconnect", "end of input"}) {
    SCOPED_TRACE(end);
    adapter_.reset();
    written_ = 0;
    adapter(std::size_t{3} << 30);
    initialize();
    adapter().send(request(++seq_, "launch", endless));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    std::vector<Json> got;
    if (std::string(end) == "end of input") {
      int status = -1;
      for (const auto& f : adapter().finish(status, std::chrono::seconds(20))) got.push_back(checked(f));
      adapter_.reset();
      EXPECT_EQ(status, 0);
    } else {
      std::string command = end;
      got = exchange(command, "{}", [&](const Json& j) {
        return command == "terminate" ? isEvent(j, "terminated") : str(j, "command") == command;
      });
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(str(got[0], "command"), "launch");
    if (std::string(end) != "end of input") {
      bool answered = false;
      for (const auto& j : got) answered = answered || (str(j, "type") == "response" && str(j, "command") == end);
      EXPECT_TRUE(answered);
      // The next run is not cut short.
      if (std::string(end) == "terminate") {
        ASSERT_TRUE(at(launch(launchArgs(add, "3", "5")), "success").asBool());
        EXPECT_EQ(outputAtTheEnd().rfind("Execution completed successfully.", 0), 0u);
      }
    }
  }
}

// A recursion 200000 calls deep: a continue that records it takes more than the grace a stop
// waits for.
const char* kDeepRecursion =
    "parameter nat; storage nat; code { CAR ; LAMBDA_REC nat nat { DUP ; PUSH nat 0 ; COMPARE ; EQ ; IF { DROP ; "
    "DROP ; PUSH nat 0 } { PUSH nat 1 ; SWAP ; SUB ; ABS ; EXEC ; PUSH nat 1 ; ADD } } ; SWAP ; EXEC ; NIL operation ; "
    "PAIR }\n";

// A session ended at the bottom of a deep recursion exits cleanly: what the run holds at that
// depth (a wrapper a level) is released without recursing once a level, on whatever thread.
TEST_F(E2eSession, ASessionEndedDeepInARecursionExitsCleanly) {
  std::string rec = write("rec.tz", kDeepRecursion);
  const std::string deepest = std::to_string(std::string(kDeepRecursion).find("DROP ; DROP") + 1);
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(rec, "200000", "0", R"(,"contractEnv":{"instrLimit":100000000})")), "success").asBool());
  ask("setBreakpoints", R"({"source":{"path":")" + rec + R"("},"breakpoints":[{"line":1,"column":)" + deepest + "}]}");
  askUntil("configurationDone", "stopped");
  auto hit = askUntil("continue", "stopped", R"({"threadId":1})");
  EXPECT_EQ(str(at(hit.back(), "body"), "reason"), "breakpoint");
  EXPECT_TRUE(at(ask("disconnect"), "success").asBool());
  EXPECT_EQ(adapter().exitStatus(std::chrono::seconds(20), false), 0);
  adapter_.reset();
}

// A session written whole and closed (a replayed session file) is answered to its end, however
// long its runs take: the end of input alone cuts nothing.
TEST_F(E2eSession, AReplayedSessionIsAnsweredToItsEnd) {
  std::string rec = write("rec.tz", kDeepRecursion);
  std::string input = request(1, "initialize", R"({"adapterID":"tarvek"})") +
                      request(2, "launch", launchArgs(rec, "200000", "0", R"(,"contractEnv":{"instrLimit":100000000})")) +
                      request(3, "configurationDone") + request(4, "continue", R"({"threadId":1})") +
                      request(5, "threads");
  ChildRun r = runAdapter(exe_, input, std::chrono::seconds(60));
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<Frame> frames = splitFrames(r.out);
  std::vector<std::string> responses;
  bool completed = false;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    Json j = checked(frames[i]);
    if (str(j, "type") == "response") responses.push_back(str(j, "command") + ":" + (at(j, "success").asBool() ? "ok" : errorFormat(j)));
    if (isEvent(j, "output"))
      completed = completed || str(at(j, "body"), "output") ==
                                   "Execution completed successfully.\n\nOperations:\n[]\n\nStorage:\n200000\n";
  }
  EXPECT_EQ(responses, (std::vector<std::string>{"initialize:ok", "launch:ok", "configurationDone:ok", "continue:ok",
                                                 "threads:ok"}));
  EXPECT_TRUE(completed);
}

// A terminate or disconnect written right behind a long continue cuts the recording short: the
// continue is answered as interrupted (never an internal error, never a failure the run does not
// have), and a disconnect ends the adapter after its response.
TEST_F(E2eSession, AStopBehindALongRunCutsItCleanly) {
  std::string rec = write("rec.tz", kDeepRecursion);
  std::string loop = write("loop.tz",
                           "parameter unit;\nstorage unit;\n"
                           "code { CDR; PUSH bool True; LOOP { PUSH bool True }; NIL operation; PAIR }\n");
  struct Case {
    std::string program, parameter, storage, stop;
    bool mayFinish;  // the deep recursion may finish within the grace on a fast machine
  };
  for (const Case& c : {Case{loop, "Unit", "Unit", "disconnect", false}, Case{loop, "Unit", "Unit", "terminate", false},
                        Case{rec, "200000", "0", "disconnect", true}, Case{rec, "200000", "0", "terminate", true}}) {
    SCOPED_TRACE(c.program + " " + c.stop);
    adapter_.reset();
    written_ = 0;
    initialize();
    ASSERT_TRUE(at(launch(launchArgs(c.program, c.parameter, c.storage, R"(,"contractEnv":{"instrLimit":1000000000000})")),
                   "success")
                    .asBool());
    askUntil("configurationDone", "stopped");
    std::int64_t continueSeq = ++seq_, stopSeq = ++seq_;
    adapter().send(request(continueSeq, "continue", R"({"threadId":1})") + request(stopSeq, c.stop));
    std::vector<Json> got;
    std::optional<std::size_t> stopAt;  // where the stop's response came
    while (auto f = adapter().next(std::chrono::seconds(30))) {
      got.push_back(checked(*f));
      if (str(got.back(), "type") == "response" && num(got.back(), "request_seq") == stopSeq) stopAt = got.size() - 1;
      if (stopAt && (c.stop == "disconnect" || isEvent(got.back(), "terminated"))) break;
    }
    ASSERT_TRUE(stopAt.has_value());
    ASSERT_FALSE(got.empty());
    const Json& answer = got.front();
    EXPECT_EQ(num(answer, "request_seq"), continueSeq);
    if (!at(answer, "success").asBool()) {
      EXPECT_EQ(errorFormat(answer), "The request 'continue' was interrupted by '" + c.stop + "'");
    } else {
      EXPECT_TRUE(c.mayFinish) << util::encodeCompact(answer);
    }
    for (const Json& j : got) {
      EXPECT_EQ(util::encodeCompact(j).find("Internal error"), std::string::npos) << util::encodeCompact(j);
      EXPECT_EQ(util::encodeCompact(j).find("Gas limit exceeded"), std::string::npos) << util::encodeCompact(j);
    }
    const Json& stopAnswer = got[*stopAt];
    EXPECT_EQ(str(stopAnswer, "command"), c.stop);
    EXPECT_TRUE(at(stopAnswer, "success").asBool());
    if (c.stop == "disconnect") {
      // The session has ended: the adapter exits at once, its input still open.
      EXPECT_EQ(adapter().exitStatus(std::chrono::seconds(10), false), 0);
      adapter_.reset();
    } else {
      // The session is dropped, and a new launch records its run afresh.
      ASSERT_TRUE(at(launch(launchArgs(c.program, c.parameter, c.storage, R"(,"contractEnv":{"instrLimit":100000000})")),
                     "success")
                      .asBool());
      if (c.mayFinish) {
        EXPECT_EQ(outputAtTheEnd(), "Execution completed successfully.\n\nOperations:\n[]\n\nStorage:\n200000\n");
      }
    }
  }
}

// With its input ended and its output closed nobody is left to read the answers: a long run in
// progress stops at once.
TEST_F(E2eSession, ALongRunStopsWhenInputAndOutputAreClosed) {
  std::string loop = write("loop.tz",
                           "parameter unit;\nstorage unit;\n"
                           "code { CDR; PUSH bool True; LOOP { PUSH bool True }; NIL operation; PAIR }\n");
  initialize();
  ASSERT_TRUE(
      at(launch(launchArgs(loop, "Unit", "Unit", R"(,"contractEnv":{"instrLimit":1000000000000})")), "success").asBool());
  askUntil("configurationDone", "stopped");
  adapter().send(request(++seq_, "continue", R"({"threadId":1})"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  adapter().closeOutput();
  auto start = std::chrono::steady_clock::now();
  // The answer of the cut continue finds no reader.
  EXPECT_EQ(adapter().exitStatus(std::chrono::seconds(20)), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  adapter_.reset();
}

// restartFrame answers once, before its stop; a frame id the stop does not show is refused and
// the run stays where it was.
TEST_F(E2eSession, RestartFrameAnswersOnceAndKnowsItsFrames) {
  std::string add = write("add.tz", kAdd);
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(add, "3", "5")), "success").asBool());
  ask("setBreakpoints", R"({"source":{"path":")" + add + R"("},"breakpoints":[{"line":7}]})");
  askUntil("configurationDone", "stopped");
  askUntil("continue", "stopped", R"({"threadId":1})");
  EXPECT_EQ(topLine(), 7);
  for (const char* id : {"0", "2", "-1", "4611686018427387904"}) {
    SCOPED_TRACE(id);
    Json refused = ask("restartFrame", std::string(R"({"frameId":)") + id + "}");
    EXPECT_FALSE(at(refused, "success").asBool());
    EXPECT_EQ(errorFormat(refused), std::string("Unknown frame ") + id);
    EXPECT_EQ(topLine(), 7);
  }
  auto restart = askUntil("restartFrame", "stopped", R"({"frameId":1})");
  int responses = 0;
  for (const Json& j : restart) responses += str(j, "type") == "response";
  EXPECT_EQ(responses, 1);
  // Nothing more comes for it.
  EXPECT_FALSE(adapter().next(std::chrono::milliseconds(300)).has_value());
  EXPECT_EQ(topLine(), 3);
}

// A variables reference is known at the stop that handed it out only; one never handed out is
// unknown, before the first step too.
TEST_F(E2eSession, VariablesReferencesBelongToTheirStop) {
  std::string add = write("add.tz", kAdd);
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(add, "3", "5")), "success").asBool());
  for (const char* ref : {"1", "5"}) {
    Json unknown = ask("variables", std::string(R"({"variablesReference":)") + ref + "}");
    EXPECT_EQ(errorFormat(unknown), std::string("Unknown variables reference ") + ref);
  }
  askUntil("configurationDone", "stopped");
  auto stackRef = [&] {
    Json scopes = ask("scopes", R"({"frameId":1})");
    return num(at(at(scopes, "body"), "scopes").asArray()[0], "variablesReference");
  };
  std::int64_t first = stackRef();
  Json cells = ask("variables", R"({"variablesReference":)" + std::to_string(first) + "}");
  EXPECT_EQ(str(at(at(cells, "body"), "variables").asArray()[0], "value"), "(3, 5)");
  askUntil("next", "stopped", R"({"threadId":1})");
  Json old = ask("variables", R"({"variablesReference":)" + std::to_string(first) + "}");
  EXPECT_EQ(errorFormat(old), "Unknown variables reference " + std::to_string(first));
  std::int64_t second = stackRef();
  EXPECT_NE(second, first);
  Json now = ask("variables", R"({"variablesReference":)" + std::to_string(second) + "}");
  EXPECT_EQ(str(at(at(now, "body"), "variables").asArray()[0], "value"), "3");
}

// The scopes of an outer frame show the stack it keeps below the call running inside it.
TEST_F(E2eSession, TheCallersScopesShowItsOwnStack) {
  std::string c = write("call.tz",
                        "parameter int;\n"
                        "storage int;\n"
                        "code { UNPAIR;\n"
                        "       DIP { PUSH int 7 };\n"
                        "       LAMBDA int int\n"
                        "         { PUSH int 2;\n"
                        "           MUL };\n"
                        "       SWAP;\n"
                        "       EXEC;\n"
                        "       DIP { DROP };\n"
                        "       ADD; NIL operation; PAIR }\n");
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(c, "3", "5")), "success").asBool());
  ask("setBreakpoints", R"({"source":{"path":")" + c + R"("},"breakpoints":[{"line":7}]})");
  askUntil("configurationDone", "stopped");
  askUntil("continue", "stopped", R"({"threadId":1})");
  Json trace = ask("stackTrace", R"({"threadId":1})");
  const auto& frames = at(at(trace, "body"), "stackFrames").asArray();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(str(frames[0], "name"), "LAMBDA");
  EXPECT_EQ(num(frames[0], "line"), 7);
  EXPECT_EQ(str(frames[1], "name"), "code");
  EXPECT_EQ(num(frames[1], "line"), 9);
  auto values = [&](std::int64_t frameId) {
    Json scopes = ask("scopes", R"({"frameId":)" + std::to_string(frameId) + "}");
    std::int64_t ref = num(at(at(scopes, "body"), "scopes").asArray()[0], "variablesReference");
    Json vars = ask("variables", R"({"variablesReference":)" + std::to_string(ref) + "}");
    std::string out;
    for (const auto& v : at(at(vars, "body"), "variables").asArray()) out += str(v, "value") + ";";
    return out;
  };
  EXPECT_EQ(values(1), "2;3;");
  EXPECT_EQ(values(2), "7;5;");
  EXPECT_EQ(values(1), "2;3;");  // the references of both stay known at this stop
  Json unknown = ask("scopes", R"({"frameId":3})");
  EXPECT_EQ(errorFormat(unknown), "Unknown frame 3");
}

// The stack difference compares with the stack shown at the stop before, whatever the move.
TEST_F(E2eSession, TheStackDiffComparesWithThePreviousStop) {
  std::string add = write("add.tz", kAdd);
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(add, "3", "5")), "success").asBool());
  ask("setBreakpoints", R"({"source":{"path":")" + add + R"("},"breakpoints":[{"line":7}]})");
  askUntil("configurationDone", "stopped");
  auto diff = [&] {
    Json vars = ask("variables", R"({"variablesReference":2147483647})");
    std::string out;
    for (const auto& v : at(at(vars, "body"), "variables").asArray()) out += str(v, "name") + "=" + str(v, "value") + ";";
    return out;
  };
  EXPECT_EQ(diff(), "");  // no stop before the entry
  askUntil("continue", "stopped", R"({"threadId":1})");
  EXPECT_EQ(diff(), "Added #1=3;Modified #0=(3, 5) -> 5;");
  askUntil("reverseContinue", "stopped", R"({"threadId":1})");
  EXPECT_EQ(diff(), "Removed #1=3;Modified #0=5 -> (3, 5);");
  askUntil("next", "stopped", R"({"threadId":1})");  // UNPAIR: (3, 5) becomes 3 and 5
  askUntil("continue", "stopped", R"({"threadId":1})");  // to ADD, the stack as it was after UNPAIR
  EXPECT_EQ(diff(), "");
  askUntil("restartFrame", "stopped", R"({"frameId":1})");
  EXPECT_EQ(diff(), "Removed #1=3;Modified #0=5 -> (3, 5);");
}

// Every well-typed contract of the corpus answers getContractMetadata, in one adapter run.
TEST_F(E2eSession, EveryFixtureContractAnswersGetContractMetadata) {
  const char* root = std::getenv("TARVEK_FIXTURES");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (e.path().extension() == ".tz" && rel.rfind("ill_typed", 0) != 0 && rel.rfind("unsupported", 0) != 0)
      files.push_back(e.path().string());
  }
  ASSERT_FALSE(files.empty());
  std::string input;
  for (std::size_t i = 0; i < files.size(); ++i)
    input += request(static_cast<std::int64_t>(i + 1), "getContractMetadata", "{\"file\":" + util::encodeCompact(Json(files[i])) + "}");
  ChildRun r = runAdapter(exe_, input, std::chrono::seconds(60));
  EXPECT_EQ(r.status, 0);
  auto frames = splitFrames(r.out);
  ASSERT_EQ(frames.size(), files.size());
  // The few files the grammar refuses on purpose are answered with the parse error.
  auto refused = [](const fs::path& f) {
    for (const char* name : {"tx_rollup_deposit_013_014.tz", "tx_rollup_deposit_015_015.tz"})
      if (f.filename() == name) return true;
    return false;
  };
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(num(frames[i].json, "request_seq"), static_cast<std::int64_t>(i + 1));
    if (refused(files[i])) {
      EXPECT_EQ(errorFormat(frames[i].json).rfind("Could not parse contract: " + files[i] + ":", 0), 0u);
      continue;
    }
    EXPECT_TRUE(at(frames[i].json, "success").asBool()) << frames[i].body.substr(0, 400);
    EXPECT_NE(frames[i].json.find("contractMetadata"), nullptr);
  }
}


// One stop of a walk: the top frame's position and the stack scope's cells ("value : type; ").
struct WalkStop {
  std::int64_t line = 0, column = 0;
  std::string cells;
  std::int64_t endLine = 0, endColumn = 0;
};

class E2eStops : public E2eSession {
protected:
  // Launches, then steps in from the entry to the end, reading every stop.
  std::vector<WalkStop> walk(const std::string& launchArguments) {
    std::vector<WalkStop> stops;
    if (!at(launch(launchArguments), "success").asBool()) {
      ADD_FAILURE() << "launch refused";
      return stops;
    }
    askUntil("configurationDone", "stopped");
    for (int i = 0; i < 200; ++i) {
      Json trace = ask("stackTrace", R"({"threadId":1})");
      const auto& frames = at(at(trace, "body"), "stackFrames").asArray();
      if (frames.empty()) break;
      WalkStop s{num(frames[0], "line"), num(frames[0], "column"), cells(1), num(frames[0], "endLine"), num(frames[0], "endColumn")};
      stops.push_back(s);
      auto got = exchange("stepIn", R"({"threadId":1})", [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); });
      if (got.empty() || isEvent(got.back(), "terminated")) break;
      // An exception stop is followed by the failure's output.
      if (str(at(got.back(), "body"), "reason") == "exception") {
        auto f = adapter().next();
        EXPECT_TRUE(f && isEvent(checked(*f), "output"));
      }
    }
    return stops;
  }
  std::string cells(std::int64_t frameId) {
    Json scopes = ask("scopes", R"({"frameId":)" + std::to_string(frameId) + "}");
    std::int64_t ref = num(at(at(scopes, "body"), "scopes").asArray()[0], "variablesReference");
    Json vars = ask("variables", R"({"variablesReference":)" + std::to_string(ref) + "}");
    std::string out;
    for (const auto& v : at(at(vars, "body"), "variables").asArray()) out += str(v, "value") + " : " + str(v, "type") + "; ";
    return out;
  }
  // The stack shown at the nth stop (from 0) at the line.
  static std::string at_(const std::vector<WalkStop>& stops, std::int64_t line, int nth = 0) {
    for (const WalkStop& s : stops)
      if (s.line == line && nth-- == 0) return s.cells;
    return "<no stop at line " + std::to_string(line) + ">";
  }
};

// A stop shows the stack the instruction at its position starts with, also right after a block
// that finished: a lambda or a view returned, a MAP turn, a DIP whose body ends in an empty branch.
TEST_F(E2eStops, AStopShowsTheInputStackOfItsInstruction) {
  struct Check {
    std::int64_t line;
    int nth;
    const char* cells;
  };
  struct Case {
    const char* name;
    const char* code;
    const char* parameter;
    const char* storage;
    std::vector<Check> checks;
  };
  const Case cases[] = {
      {"after EXEC",
       "parameter unit;\nstorage int;\ncode { DROP;\n       PUSH int 5;\n       LAMBDA int int\n         { PUSH int 1;\n"
       "           ADD };\n       PUSH int 7;\n       EXEC;\n       ADD;\n       NIL operation;\n       PAIR }\n",
       "Unit", "0",
       {{7, 0, "1 : int; 7 : int; "}, {10, 0, "8 : int; 5 : int; "}, {11, 0, "13 : int; "}}},
      {"after VIEW",
       "parameter nat;\nstorage nat;\ncode { CAR;\n       PUSH nat 1;\n       SWAP;\n       SELF_ADDRESS;\n       SWAP;\n"
       "       VIEW \"inc\" nat;\n       IF_NONE { PUSH nat 0 } {};\n       ADD;\n       NIL operation;\n       PAIR };\n"
       "view \"inc\" nat nat { CAR; PUSH nat 1; ADD }\n",
       "5", "0",
       {{9, 0, "Some 6 : option nat; 1 : nat; "}, {10, 0, "6 : nat; 1 : nat; "}}},
      {"MAP turns",
       "parameter unit;\nstorage (list int);\ncode { CDR;\n       PUSH int 5;\n       SWAP;\n       MAP\n         { PUSH int 1;\n"
       "           ADD };\n       DIP { DROP };\n       NIL operation;\n       PAIR }\n",
       "Unit", "{ 10 ; 20 ; 30 }",
       {{7, 0, "10 : int; 5 : int; "},
        {7, 1, "20 : int; 5 : int; "},
        {7, 2, "30 : int; 5 : int; "},
        {9, 0, "[11, 21, 31] : list int; 5 : int; "}}},
      {"a DIP ending in an empty branch",
       "parameter unit;\nstorage nat;\ncode { DROP;\n       PUSH nat 5;\n       PUSH nat 1;\n       DIP { PUSH bool True;\n"
       "             IF {} { DROP; PUSH nat 9 } };\n       ADD;\n       NIL operation;\n       PAIR }\n",
       "Unit", "0",
       {{7, 0, "1 : nat; True : bool; 5 : nat; "}, {8, 0, "1 : nat; 5 : nat; "}}},
      {"a DIP ending in ASSERT_SOME",
       "parameter unit;\nstorage nat;\ncode { DROP;\n       PUSH nat 5;\n       PUSH nat 1;\n       DIP { DROP;\n"
       "             PUSH (option nat) (Some 3);\n             ASSERT_SOME };\n       ADD;\n       NIL operation;\n       PAIR }\n",
       "Unit", "0",
       {{8, 0, "1 : nat; Some 3 : option nat; "}, {9, 0, "1 : nat; 3 : nat; "}}},
      {"a loop's turns",
       "parameter unit;\nstorage nat;\ncode { DROP;\n       PUSH nat 2;\n       PUSH bool True;\n       LOOP\n"
       "         { PUSH nat 1;\n           SWAP;\n           SUB;\n           ABS;\n           DUP; INT; NEQ };\n"
       "       NIL operation;\n       PAIR }\n",
       "Unit", "0",
       {{6, 0, "True : bool; 2 : nat; "}, {6, 1, "True : bool; 1 : nat; "}, {12, 0, "0 : nat; "}}},
  };
  initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = write("stops.tz", c.code);
    std::vector<WalkStop> stops = walk(launchArgs(path, c.parameter, c.storage));
    for (const Check& k : c.checks) EXPECT_EQ(at_(stops, k.line, k.nth), k.cells) << "line " << k.line << " #" << k.nth;
    // The end shows the final stack at a real position.
    ASSERT_FALSE(stops.empty());
    EXPECT_GE(stops.back().column, 1);
  }
}

const char* kViewCaller =
    "parameter nat;\n"
    "storage nat;\n"
    "code { CAR;\n"
    "       PUSH nat 7;\n"
    "       SWAP;\n"
    "       SELF_ADDRESS;\n"
    "       SWAP;\n"
    "       VIEW \"double\" nat;\n"
    "       ASSERT_SOME;\n"
    "       ADD;\n"
    "       NIL operation;\n"
    "       PAIR };\n"
    "view \"double\" nat nat\n"
    "     { CAR;\n"
    "       DUP;\n"
    "       ADD }\n";

// A breakpoint in a view the code calls binds there and stops there; inside the view, the
// caller's frame shows what the caller keeps below the call.
TEST_F(E2eStops, AViewTheCodeCallsHasItsBreakpointsAndItsCallersStack) {
  std::string c = write("caller.tz", kViewCaller);
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(c, "5", "0")), "success").asBool());
  Json set = ask("setBreakpoints", R"({"source":{"path":")" + c + R"("},"breakpoints":[{"line":15}]})");
  const auto& bps = at(at(set, "body"), "breakpoints").asArray();
  ASSERT_EQ(bps.size(), 1u);
  EXPECT_TRUE(at(bps[0], "verified").asBool()) << util::encodeCompact(set);
  EXPECT_EQ(num(bps[0], "line"), 15);
  askUntil("configurationDone", "stopped");
  auto got = askUntil("continue", "stopped", R"({"threadId":1})");
  Json trace = ask("stackTrace", R"({"threadId":1})");
  const auto& frames = at(at(trace, "body"), "stackFrames").asArray();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(str(frames[0], "name"), "VIEW");
  EXPECT_EQ(num(frames[0], "line"), 15);
  EXPECT_EQ(num(frames[1], "line"), 8);
  EXPECT_EQ(cells(1), "5 : nat; ");
  EXPECT_EQ(cells(2), "7 : nat; ");
}

// A spent step budget stops at the instruction it names: the stop before it shows that
// instruction's input stack at its position, and so does the exception stop's frame.
TEST_F(E2eStops, ASpentBudgetStopsAtTheInstructionItNames) {
  std::string c = write("rec.tz",
                        "parameter nat;\nstorage nat;\ncode { CAR;\n       LAMBDA_REC nat nat\n         { DUP;\n"
                        "           PUSH nat 0;\n           COMPARE;\n           EQ;\n           IF { DROP;\n"
                        "                DROP;\n                PUSH nat 0 }\n              { PUSH nat 1;\n"
                        "                SWAP;\n                SUB;\n                ABS;\n                EXEC;\n"
                        "                PUSH nat 1;\n                ADD } };\n       SWAP;\n       EXEC;\n"
                        "       NIL operation;\n       PAIR }\n");
  initialize();
  // Budgets that run out on a location, inside a sequence and on the EXEC of a recursive call.
  for (int limit : {20, 21, 40, 41}) {
    SCOPED_TRACE(limit);
    std::vector<WalkStop> stops = walk(launchArgs(c, "5", "0", R"(,"contractEnv":{"instrLimit":)" + std::to_string(limit) + "}"));
    ASSERT_GE(stops.size(), 2u);
    // the last stop is at the failure: its frame is where the text says the run stopped
    const WalkStop& before = stops[stops.size() - 2];
    const WalkStop& failed = stops.back();
    EXPECT_EQ(before.line, failed.line);
    EXPECT_EQ(before.column, failed.column);
    Json info = ask("exceptionInfo", R"({"threadId":1})");
    std::string text = str(at(info, "body"), "description");
    EXPECT_NE(text.find("on line " + std::to_string(failed.line) + " char " + std::to_string(failed.column)), std::string::npos)
        << text;
    adapter_.reset();
    seq_ = 0;
    written_ = 0;
    initialize();
  }
}

// A run cut by its recording budget: the stop before the failure stands where the run stopped,
// and shows the stack the instruction there starts with, as the failure does.
TEST_F(E2eStops, ARecordingCutByItsBudgetStopsWhereTheRunStopped) {
  std::string c = write("countdown.tz",
                        "parameter unit;\nstorage nat;\ncode { DROP;\n       PUSH nat 100000;\n       PUSH bool True;\n"
                        "       LOOP { PUSH nat 1;\n              SWAP;\n              SUB;\n              ABS;\n"
                        "              DUP;\n              INT;\n              NEQ };\n       NIL operation;\n       PAIR }\n");
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(c, "Unit", "0", R"(,"contractEnv":{"instrLimit":10000000,"recordingLimit":100000})")),
                 "success").asBool());
  askUntil("configurationDone", "stopped");
  auto stop = askUntil("continue", "output", R"({"threadId":1})");
  ASSERT_GE(stop.size(), 2u);
  EXPECT_EQ(str(at(stop[stop.size() - 2], "body"), "reason"), "exception");
  std::string failedAt = topPlace(), failedCells = cells(1);
  // back to the instruction before, then in to the one the run stopped at
  askUntil("stepBack", "stopped", R"({"threadId":1})");
  EXPECT_NE(topPlace(), failedAt);
  askUntil("stepIn", "stopped", R"({"threadId":1})");
  EXPECT_EQ(topPlace(), failedAt);
  // the failure shows that input too
  EXPECT_EQ(cells(1), failedCells);
  EXPECT_NE(failedCells, "");
}

// Columns are UTF-16 code units of their line, as the protocol counts them: a tab is one, a
// character outside the BMP two. Stops, frames' ends and breakpoints read them so, in the file and
// in a value's text alike; the texts that quote a position count a tab to the next multiple of 8.
TEST_F(E2eStops, ColumnsCountTheUtf16CodeUnitsOfTheirLine) {
  using Place = std::pair<std::int64_t, std::int64_t>;
  struct Breakpoint {
    Place asked, bound;
  };
  struct Case {
    const char* name;
    std::string code, parameter;
    std::vector<Place> stops;  // then the end, at the start of the last line
    std::vector<Breakpoint> breakpoints;
  };
  const std::string lam = "parameter (lambda int int);\nstorage int;\ncode { UNPAIR; SWAP; EXEC; NIL operation; PAIR }\n";
  const Case cases[] = {
      {"tabs first", "parameter int;\nstorage int;\ncode {\n\tUNPAIR;\n\tADD; NIL operation;\n\tPAIR }\n", "1",
       {{4, 2}, {5, 2}, {5, 7}, {6, 2}},
       {{{5, 7}, {5, 7}}, {{5, 3}, {5, 7}}, {{5, 1}, {5, 2}}, {{4, 2}, {4, 2}}, {{6, 1}, {6, 2}}}},
      {"a character outside the BMP", "parameter int;\nstorage int;\ncode { UNPAIR;\n       /* \U0001F600 */ ADD;\n       NIL operation; PAIR }\n",
       "1", {{3, 8}, {4, 17}, {5, 8}, {5, 23}},
       // 4:12 falls between the halves of the pair: the character it lands in
       {{{4, 17}, {4, 17}}, {{4, 12}, {4, 17}}, {{4, 18}, {5, 8}}, {{5, 23}, {5, 23}}}},
      {"a tab after it", "parameter int;\nstorage int;\ncode { UNPAIR; /*\U0001F600\t*/ ADD; NIL operation; PAIR }\n", "1",
       {{3, 8}, {3, 24}, {3, 29}, {3, 44}},
       {{{3, 20}, {3, 24}}, {{3, 24}, {3, 24}}, {{3, 25}, {3, 29}}}},
      {"in the parameter's text", lam, "{\\t/* \U0001F600 */ PUSH int 1 ;\\tADD }",
       {{3, 8}, {3, 16}, {3, 22}, {1, 12}, {1, 25}, {3, 28}, {3, 43}}, {}},
  };
  initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = write("columns.tz", c.code);
    std::vector<WalkStop> stops = walk(launchArgs(path, c.parameter, "2"));
    ASSERT_EQ(stops.size(), c.stops.size() + 1);
    for (std::size_t k = 0; k < c.stops.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(Place(stops[k].line, stops[k].column), c.stops[k]);
      EXPECT_EQ(Place(stops[k].endLine, stops[k].endColumn), c.stops[k]);
    }
    EXPECT_EQ(Place(stops.back().line, stops.back().column), Place(c.stops.back().first, 1));
    if (c.breakpoints.empty()) continue;
    ASSERT_TRUE(at(launch(launchArgs(path, c.parameter, "2")), "success").asBool());
    std::string list;
    for (const Breakpoint& b : c.breakpoints)
      list += std::string(list.empty() ? "" : ",") + R"({"line":)" + std::to_string(b.asked.first) + R"(,"column":)" + std::to_string(b.asked.second) + "}";
    Json set = ask("setBreakpoints", R"({"source":{"path":")" + path + R"("},"breakpoints":[)" + list + "]}");
    const auto& placed = at(at(set, "body"), "breakpoints").asArray();
    ASSERT_EQ(placed.size(), c.breakpoints.size());
    std::vector<Place> hit;
    for (std::size_t k = 0; k < placed.size(); ++k) {
      SCOPED_TRACE(list);
      EXPECT_TRUE(at(placed[k], "verified").asBool());
      EXPECT_EQ(Place(num(placed[k], "line"), num(placed[k], "column")), c.breakpoints[k].bound);
      hit.push_back(c.breakpoints[k].bound);
    }
    // From the entry, the run stops at each after it, in the order of the run.
    std::sort(hit.begin(), hit.end());
    hit.erase(std::unique(hit.begin(), hit.end()), hit.end());
    hit.erase(std::remove(hit.begin(), hit.end(), c.stops.front()), hit.end());
    askUntil("configurationDone", "stopped");
    for (const Place& p : hit) {
      auto got = exchange("continue", R"({"threadId":1})", [](const Json& j) { return isEvent(j, "stopped") || isEvent(j, "terminated"); });
      ASSERT_TRUE(!got.empty() && isEvent(got.back(), "stopped")) << "no stop at " << p.first << ":" << p.second;
      Json trace = ask("stackTrace", R"({"threadId":1})");
      const Json& top = at(at(trace, "body"), "stackFrames").asArray().at(0);
      EXPECT_EQ(Place(num(top, "line"), num(top, "column")), p);
    }
  }
}

// A failure's output and stop stand at the failing instruction's column in code units; its text
// quotes the position as the contract's positions count it.
TEST_F(E2eStops, AFailureOnALineWithTabsNamesItsColumnInCodeUnits) {
  std::string path = write("fails.tz", "parameter int;\nstorage int;\ncode {\n\tUNPAIR; /* \U0001F600 */ FAILWITH }\n");
  initialize();
  ASSERT_TRUE(at(launch(launchArgs(path, "1", "2")), "success").asBool());
  askUntil("configurationDone", "stopped");
  // The exception stop and its output, then at the end the output once more.
  auto failed = askUntil("continue", "output", R"({"threadId":1})");
  ASSERT_GE(failed.size(), 2u);
  const Json& stop = at(failed[failed.size() - 2], "body");
  EXPECT_EQ(str(stop, "reason"), "exception");
  EXPECT_NE(str(stop, "text").find("on line 4 char 25"), std::string::npos) << str(stop, "text");
  Json trace = ask("stackTrace", R"({"threadId":1})");
  const Json& top = at(at(trace, "body"), "stackFrames").asArray().at(0);
  EXPECT_EQ(num(top, "line"), 4);
  EXPECT_EQ(num(top, "column"), 19);
  auto end = askUntil("continue", "terminated", R"({"threadId":1})");
  ASSERT_GE(end.size(), 2u);
  for (const Json* output : {&failed.back(), &end[end.size() - 2]}) {
    const Json& body = at(*output, "body");
    EXPECT_EQ(str(body, "category"), "stderr");
    EXPECT_EQ(num(body, "line"), 4);
    EXPECT_EQ(num(body, "column"), 19);
  }
}

}  // namespace e2e_session_test
}  // namespace
}  // namespace tarvek::test::dap
