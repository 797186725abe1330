// Calls made by code with no position (a lambda made by UNPACK), and the moves from an exception
// stop, driven through the adapter's server loop as an editor drives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.hpp"
#include "support/stop_walk.hpp"

namespace tarvek::test::dap {
namespace {
namespace call_frames_test {

namespace fs = std::filesystem;
using util::Json;
using walk::number;

// A contract written to a file of its own for the test's run.
class ContractFile {
public:
  ContractFile(const std::string& name, const std::string& code) {
    dir_ = fs::path(::testing::TempDir()) / ("tarvek_call_frames_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    path_ = (dir_ / (name + ".tz")).string();
    std::ofstream(path_, std::ios::binary) << code;
  }
  ~ContractFile() { fs::remove(path_); }
  const std::string& path() const { return path_; }

private:
  fs::path dir_;
  std::string path_;
};

std::string launchArgs(const std::string& program, const std::string& parameter, const std::string& storage, std::uint64_t budget = 0) {
  std::string env = R"({"now":"2020-01-01T00:00:00Z")";
  if (budget > 0) env += R"(,"instrLimit":)" + std::to_string(budget);
  return R"({"program":)" + util::encodeCompact(Json(program)) + R"(,"parameter":)" + util::encodeCompact(Json(parameter)) +
         R"(,"storage":)" + util::encodeCompact(Json(storage)) + R"(,"contractEnv":)" + env + "}}";
}

// A stop in one line: "exception" for an exception stop, then each frame innermost first
// ("LAMBDA 6:38", a value's source after "@"), then the innermost frame's cells, "name=value".
std::string stopText(const walk::Stop& s) {
  std::string out = s.reason == "exception" ? "exception " : "";
  for (std::size_t k = 0; k < s.frames.size(); ++k) {
    const walk::ShownFrame& f = s.frames[k];
    out += (k ? " < " : "") + f.name + " " + std::to_string(f.line) + ":" + std::to_string(f.column);
    if (f.sourceReference > 0) out += "@" + f.sourceName;
  }
  out += " |";
  for (std::size_t k = 0; k < s.stack.size() && k < s.names.size(); ++k)
    out += " " + s.names[k] + "=" + s.stack[k].substr(0, s.stack[k].rfind(" : "));
  return out;
}

std::vector<std::string> stopTexts(const walk::Stops& d) {
  std::vector<std::string> out;
  for (const walk::Stop& s : d.stops) out.push_back(stopText(s));
  return out;
}

// The stops from the `from`-th (from 0), `n` of them, or all there are past it.
std::vector<std::string> stopsFrom(const walk::Stops& d, std::size_t from, std::size_t n) {
  std::vector<std::string> all = stopTexts(d);
  from = std::min(from, all.size());
  return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from),
                                  all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), from + n)));
}

std::vector<std::string> lastStops(const walk::Stops& d, std::size_t n) {
  std::vector<std::string> all = stopTexts(d);
  return std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
}

// The unpacked lambda `unpacked` of type (lambda (lambda int int) int) applied to a lambda
// written in the file that doubles its argument (MUL at 6:38, its PUSH at 6:25); the EXEC at 7:8.
std::string unpackedCalling(const std::string& unpacked) {
  return "parameter unit;\n"
         "storage int;\n"
         "code { DROP;\n"
         "       PUSH (lambda (lambda int int) int) " + unpacked + ";\n"
         "       PACK; UNPACK (lambda (lambda int int) int); ASSERT_SOME;\n"
         "       LAMBDA int int { PUSH int 2 ; MUL };\n"
         "       EXEC;\n"
         "       NIL operation; PAIR }";
}

constexpr std::size_t kMaxStops = 400;

walk::Stops drive(const ContractFile& f, const std::string& parameter, const std::string& storage, std::uint64_t budget = 0) {
  walk::Stops d = walk::driveAdapter(launchArgs(f.path(), parameter, storage, budget), kMaxStops);
  EXPECT_EQ(d.launchError, "");
  EXPECT_FALSE(d.capped);
  return d;
}

const char* const kAtTheExec = "code 7:8 | Cell 1=<code> Cell 0=<code>";

// Once the call it made has returned, the unpacked code stands at the EXEC that runs it: no stop
// of its own, and a failure there is the EXEC's, with the EXEC's input and names.
TEST(CallFrames, AFailureAfterACallStandsAtTheInstructionThatRunsTheCode) {
  struct Row {
    const char* name;
    std::string unpacked;
    std::uint64_t budget;
    const char* exceptionId;
  };
  const std::vector<Row> rows = {
      {"failwith", "{ PUSH int 1 ; EXEC ; FAILWITH }", 0, "FAILWITH"},
      {"overflow", "{ PUSH int 1 ; EXEC ; DROP ; PUSH mutez 9223372036854775807 ; PUSH mutez 1 ; ADD ; DROP ; PUSH int 0 }", 0,
       "ArithmeticError"},
      // The budget spent in the unpacked code after the call: at its PUSH, its ADD, after it.
      {"budget 32", "{ PUSH int 1 ; EXEC ; PUSH int 0 ; ADD }", 32, "StepLimit"},
      {"budget 33", "{ PUSH int 1 ; EXEC ; PUSH int 0 ; ADD }", 33, "StepLimit"},
      {"budget 34", "{ PUSH int 1 ; EXEC ; PUSH int 0 ; ADD }", 34, "StepLimit"},
  };
  for (const Row& row : rows) {
    ContractFile f(std::string("fails_after_a_call_") + row.name[0], unpackedCalling(row.unpacked));
    walk::Stops d = drive(f, "Unit", "0", row.budget);
    EXPECT_EQ(lastStops(d, 4), (std::vector<std::string>{"code 7:8 | Cell 1=<code> Cell 0=<code>", "LAMBDA 6:25 < code 7:8 | Exec=1",
                                                         "LAMBDA 6:38 < code 7:8 | Cell 1=2 Cell 0=1", std::string("exception ") + kAtTheExec}))
        << row.name;
    EXPECT_EQ(d.stops.size(), 10u) << row.name;
    if (row.budget > 0) {
      // The whole run's stops up to the MUL, then the exception.
      ContractFile whole("whole_run", unpackedCalling(row.unpacked));
      std::vector<std::string> all = stopTexts(drive(whole, "Unit", "0"));
      std::vector<std::string> cut = stopTexts(d);
      cut.pop_back();
      ASSERT_GE(all.size(), cut.size()) << row.name;
      EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut.size())), cut) << row.name;
    }
  }
}

// Each call the unpacked code makes opens a frame of its own and names its argument as the first
// call does, through loops too; between two calls the unpacked code has no stop.
TEST(CallFrames, EachCallOfCodeWithNoPositionIsAFrameOfItsOwn) {
  struct Row {
    const char* name;
    std::string unpacked;
    std::vector<std::string> stops;  // from the EXEC's stop on
  };
  const std::string call1 = "LAMBDA 6:25 < code 7:8 | Exec=1", mul1 = "LAMBDA 6:38 < code 7:8 | Cell 1=2 Cell 0=1";
  const std::string call2 = "LAMBDA 6:25 < code 7:8 | Exec=2", mul2 = "LAMBDA 6:38 < code 7:8 | Cell 1=2 Cell 0=2";
  const std::string call3 = "LAMBDA 6:25 < code 7:8 | Exec=3", mul3 = "LAMBDA 6:38 < code 7:8 | Cell 1=2 Cell 0=3";
  const std::vector<Row> rows = {
      {"two calls", "{ DUP ; PUSH int 1 ; EXEC ; SWAP ; PUSH int 3 ; EXEC ; ADD }",
       {kAtTheExec, call1, mul1, call3, mul3, "code 8:8 | Cell 0=8"}},
      {"iter", "{ PUSH int 0 ; PUSH (list int) { 1 ; 2 } ; ITER { DIP 2 { DUP } ; DIG 2 ; SWAP ; EXEC ; ADD } ; DIP { DROP } }",
       {kAtTheExec, call1, mul1, call2, mul2, "code 8:8 | Cell 0=6"}},
      {"loop", "{ PUSH int 2 ; PUSH bool True ; LOOP { DIP { DUP } ; EXEC ; DUP ; PUSH int 8 ; COMPARE ; GT } ; SWAP ; DROP }",
       {kAtTheExec, call2, mul2, "LAMBDA 6:25 < code 7:8 | Exec=4", "LAMBDA 6:38 < code 7:8 | Cell 1=2 Cell 0=4", "code 8:8 | Cell 0=8"}},
      {"loop_left", "{ PUSH int 1 ; LEFT int ; LOOP_LEFT { DIP { DUP } ; EXEC ; DUP ; PUSH int 4 ; COMPARE ; GT ; IF { LEFT int } { RIGHT int } } ; SWAP ; DROP }",
       {kAtTheExec, call1, mul1, call2, mul2, "code 8:8 | Cell 0=4"}},
  };
  for (const Row& row : rows) {
    ContractFile f("calls", unpackedCalling(row.unpacked));
    walk::Stops d = drive(f, "Unit", "0");
    ASSERT_TRUE(d.ended) << row.name;
    std::vector<std::string> all = stopTexts(d);
    ASSERT_EQ(all.size(), 6 + row.stops.size() + 2) << row.name;  // the stops before the EXEC; NIL and PAIR after
    EXPECT_EQ(std::vector<std::string>(all.begin() + 6, all.end() - 2), row.stops) << row.name;
  }
}

// A view called by code with no position is a VIEW frame, its input unnamed as when located code
// calls it; code that came from the storage stands in the storage's text, the unpacked code it
// runs at the storage lambda's EXEC.
TEST(CallFrames, CallsOfCodeWithNoPositionNameTheirFrameAndSource) {
  {
    ContractFile f("view",
                   "parameter unit;\nstorage int;\ncode { DROP;\n"
                   "       PUSH (lambda int int) { SELF_ADDRESS ; SWAP ; VIEW \"dbl\" int ; ASSERT_SOME ; PUSH int 1 ; ADD };\n"
                   "       PACK; UNPACK (lambda int int); ASSERT_SOME;\n"
                   "       PUSH int 4; EXEC;\n"
                   "       NIL operation; PAIR };\n"
                   "view \"dbl\" int int { CAR ; PUSH int 2 ; MUL };");
    EXPECT_EQ(stopsFrom(drive(f, "Unit", "0"), 7, 4),
              (std::vector<std::string>{"VIEW 8:22 < code 6:20 | Cell 0=(4, 0)", "VIEW 8:28 < code 6:20 | Cell 0=4",
                                        "VIEW 8:41 < code 6:20 | Cell 1=2 Cell 0=4", "code 7:8 | Cell 0=9"}));
  }
  {
    ContractFile f("storage_lambda",
                   "parameter unit;\n"
                   "storage (pair (lambda (pair (lambda int int) (lambda (lambda int int) int)) int) int);\n"
                   "code { CDR; UNPAIR;\n"
                   "       PUSH (lambda (lambda int int) int) { PUSH int 1 ; EXEC ; PUSH int 0 ; ADD };\n"
                   "       PACK; UNPACK (lambda (lambda int int) int); ASSERT_SOME;\n"
                   "       LAMBDA int int { PUSH int 2 ; MUL };\n"
                   "       PAIR; DIP { DUP }; EXEC;\n"
                   "       DIP 2 { DROP }; SWAP; PAIR; NIL operation; PAIR }");
    const char* const storage = "(Pair { UNPAIR ; EXEC } 0)";
    for (std::uint64_t budget : {48, 49}) {
      walk::Stops d = drive(f, "Unit", storage, budget);
      EXPECT_EQ(lastStops(d, 3),
                (std::vector<std::string>{"LAMBDA 6:25 < LAMBDA 1:18@storage < code 7:27 | Exec=1",
                                          "LAMBDA 6:38 < LAMBDA 1:18@storage < code 7:27 | Cell 1=2 Cell 0=1",
                                          "exception LAMBDA 1:18@storage < code 7:27 | Cell 1=<code> Cell 0=<code>"}))
          << budget;
    }
  }
  {
    // The doubling lambda given as the parameter.
    ContractFile f("parameter_lambda",
                   "parameter (lambda int int);\nstorage int;\ncode { CAR;\n"
                   "       PUSH (lambda (lambda int int) int) { PUSH int 1 ; EXEC ; PUSH int 0 ; ADD };\n"
                   "       PACK; UNPACK (lambda (lambda int int) int); ASSERT_SOME;\n"
                   "       SWAP; EXEC;\n"
                   "       NIL operation; PAIR }");
    EXPECT_EQ(stopsFrom(drive(f, "{ PUSH int 2 ; MUL }", "0"), 7, 3),
              (std::vector<std::string>{"LAMBDA 1:3@parameter < code 6:14 | Exec=1", "LAMBDA 1:16@parameter < code 6:14 | Cell 1=2 Cell 0=1",
                                        "code 7:8 | Cell 0=2"}));
    walk::Stops cut = drive(f, "{ PUSH int 2 ; MUL }", "0", 33);  // in the unpacked code after the call
    EXPECT_EQ(lastStops(cut, 2), (std::vector<std::string>{"LAMBDA 1:16@parameter < code 6:14 | Cell 1=2 Cell 0=1",
                                                           "exception code 6:14 | Cell 1=<code> Cell 0=<code>"}));
  }
}

// ---- moves from an exception stop ----

// The adapter driven by hand: each move's stop read as a walk reads it, in stopText's form.
class Driver {
public:
  // A breakpoint's position: a line, and a column on it where not 0.
  struct At {
    At(int line, int column = 0) : line(line), column(column) {}
    int line, column;
  };
  // `breakpoints`: the positions in the launched file to set them at before the run starts.
  explicit Driver(const std::string& launch, const std::vector<At>& breakpoints = {}) {
    if (auto refused = walk::launch(s_, launch)) throw std::runtime_error("the launch is refused: " + *refused);
    if (!breakpoints.empty()) {
      std::string lines;
      for (const At& b : breakpoints)
        lines += (lines.empty() ? "" : ",") + std::string(R"({"line":)") + std::to_string(b.line) +
                 (b.column ? R"(,"column":)" + std::to_string(b.column) : std::string()) + "}";
      const std::string program = walk::text(util::parseJson(launch).value(), {"program"});
      s_.ask("setBreakpoints", R"({"source":{"path":)" + util::encodeCompact(Json(program)) + R"(},"breakpoints":[)" + lines + "]}");
    }
    last_ = s_.exchange("configurationDone", "{}", walk::stoppedOrEnded).back();
  }
  ~Driver() { s_.ask("disconnect", "{}"); }
  // The stop configurationDone gave.
  std::string first() {
    std::map<std::int64_t, std::string> sources;
    return walk::isEvent(last_, "terminated") ? "terminated" : stopText(walk::readStop(s_, last_, sources));
  }
  // Sends a move; gives its stop.
  std::string move(const std::string& command, const std::string& arguments = R"({"threadId":1})") {
    last_ = s_.exchange(command, arguments, walk::stoppedOrEnded).back();
    if (walk::isEvent(last_, "terminated")) return "terminated";
    std::map<std::int64_t, std::string> sources;
    return stopText(walk::readStop(s_, last_, sources));
  }
  // Sends a move whose stop is not read.
  void step(const std::string& command, const std::string& arguments = R"({"threadId":1})") {
    last_ = s_.exchange(command, arguments, walk::stoppedOrEnded).back();
  }
  // Steps in to the run's end or its exception stop: that stop, and the one before it.
  struct Ended {
    std::string at, last;
  };
  Ended stepToTheEnd() {
    Ended e;
    for (std::size_t moves = 0; e.at.rfind("exception", 0) != 0 && e.at != "terminated" && moves < 200; ++moves)
      e.last = std::exchange(e.at, move("stepIn"));
    return e;
  }
  // Back to the run's first stop: the root frame restarted.
  void restartRoot() {
    Json trace = s_.ask("stackTrace", R"({"threadId":1})");
    const auto& frames = walk::path(trace, {"body", "stackFrames"})->asArray();
    step("restartFrame", R"({"frameId":)" + std::to_string(number(frames.back(), {"id"})) + "}");
  }
  std::string frameId(std::size_t k) {
    Json trace = s_.ask("stackTrace", R"({"threadId":1})");
    const Json* frames = walk::path(trace, {"body", "stackFrames"});
    return std::to_string(number(frames->asArray()[k], {"id"}));
  }

private:
  walk::Session s_;
  Json last_;
};

// The stops of a launch stepped in to its end or its exception stop (that one included).
std::vector<std::string> steppedStops(const std::string& launch) {
  Driver d(launch);
  std::vector<std::string> stops{d.first()};
  while (stops.back() != "terminated" && stops.back().rfind("exception", 0) != 0 && stops.size() < 300) stops.push_back(d.move("stepIn"));
  return stops;
}

// The launch with `members` ("instrLimit":5, …) added to its contractEnv.
std::string withEnv(std::string launch, const std::string& members) {
  launch.insert(launch.rfind('}', launch.size() - 2), members);
  return launch;
}

// stepBack from an exception stop lands where it lands from the stop the exception stop shows:
// the failing instruction's stop, or, where the failure stands at the call that runs code with no
// position, that call's stop.
TEST(CallFrames, StepBackFromAnExceptionStopMovesAsFromTheStopItShows) {
  struct Row {
    const char* name;
    std::string code;
    std::size_t shownStop;   // the stepIns that reach the stop the exception stop shows
    std::size_t exception;   // those that reach the exception stop
    std::string landing;     // where stepBack lands from both
  };
  const std::vector<Row> rows = {
      {"failwith after a call",
       "parameter unit;\nstorage int;\ncode { DROP;\n       LAMBDA int int { PUSH int 2 ; MUL };\n       PUSH int 1;\n       EXEC;\n"
       "       FAILWITH }",
       6, 7, "code 6:8 | Cell 1=1 Cell 0=<code>"},
      {"failwith in a call",
       "parameter unit;\nstorage int;\ncode { DROP;\n       LAMBDA int int { PUSH int 2 ; FAILWITH };\n       PUSH int 1;\n       EXEC;\n"
       "       FAILWITH }",
       5, 6, "LAMBDA 4:25 < code 6:8 | Exec=1"},
      {"failure after a call made by code with no position", unpackedCalling("{ PUSH int 1 ; EXEC ; FAILWITH }"), 6, 9,
       "code 6:8 | Some=<code>"},
  };
  for (const Row& row : rows) {
    ContractFile f("step_back", row.code);
    const std::string launch = launchArgs(f.path(), "Unit", "0");
    std::string fromShown, fromException, shown, exception;
    {
      Driver d(launch);
      for (std::size_t k = 0; k < row.shownStop; ++k) shown = d.move("stepIn");
      fromShown = d.move("stepBack");
    }
    {
      Driver d(launch);
      for (std::size_t k = 0; k < row.exception; ++k) exception = d.move("stepIn");
      ASSERT_EQ(exception.substr(0, 10), "exception ") << row.name;
      EXPECT_EQ(exception.substr(10), shown) << row.name;
      fromException = d.move("stepBack");
      // And forward again to the same exception stop.
      std::string again;
      for (std::size_t k = 0; k < 10 && again.substr(0, 10) != "exception "; ++k) again = d.move("stepIn");
      EXPECT_EQ(again, exception) << row.name;
    }
    EXPECT_EQ(fromShown, row.landing) << row.name;
    EXPECT_EQ(fromException, row.landing) << row.name;
  }
}

// The same at every budget of a recursion, each cut a failure of its own.
TEST(CallFrames, StepBackFromEveryBudgetsExceptionStopMovesAsFromTheStopBefore) {
  ContractFile f("fact",
                 "parameter nat;\nstorage nat;\ncode { CAR;\n"
                 "       LAMBDA_REC nat nat { DUP; PUSH nat 0; COMPARE; EQ; IF { DROP 2; PUSH nat 1 } { DUP; PUSH nat 1; SWAP; SUB; ABS; DIG 2; SWAP; EXEC; MUL } };\n"
                 "       SWAP; EXEC; NIL operation; PAIR }");
  std::size_t checked = 0;
  for (std::uint64_t budget = 1; budget <= 90; ++budget) {
    const std::string launch = launchArgs(f.path(), "3", "0", budget);
    std::size_t n = 0;  // the stepIns to the exception stop
    std::string fromBefore, fromException;
    {
      Driver drv(launch);
      std::string at;
      while (at != "terminated" && at.substr(0, 10) != "exception ") at = drv.move("stepIn"), ++n;
      if (at == "terminated") break;  // the budget suffices
      fromException = drv.move("stepBack");
    }
    if (n < 2) continue;
    {
      Driver drv(launch);
      for (std::size_t k = 0; k + 1 < n; ++k) drv.move("stepIn");
      fromBefore = drv.move("stepBack");
    }
    EXPECT_EQ(fromException, fromBefore) << "budget " << budget;
    ++checked;
  }
  EXPECT_GT(checked, 40u);
}

// Restarting a frame goes back to the first stop of the call it shows: the second of two calls
// restarts the second, whether the code that makes them has a position or not, and inside a
// recursion of unpacked code, the call of its current level.
TEST(CallFrames, RestartingAFrameGoesBackToTheFirstStopOfItsOwnCall) {
  struct Row {
    const char* name;
    std::string code;
    std::string at;       // the stop to restart from (the n-th stop with this text)
    std::size_t nth;
    std::string landing;  // where the restart of the innermost frame lands
  };
  const std::string mul2 = "LAMBDA 6:38 < code 7:8 | Cell 1=2 Cell 0=3";
  const std::vector<Row> rows = {
      {"unpacked code calls twice", unpackedCalling("{ DUP ; PUSH int 1 ; EXEC ; SWAP ; PUSH int 3 ; EXEC ; ADD }"), mul2, 1,
       "LAMBDA 6:25 < code 7:8 | Exec=3"},
      {"located code calls twice",
       "parameter unit;\nstorage int;\ncode { DROP;\n       LAMBDA int int { PUSH int 2 ; MUL };\n"
       "       DUP; PUSH int 1; EXEC; SWAP; PUSH int 3; EXEC; ADD;\n       NIL operation; PAIR }",
       "LAMBDA 4:38 < code 5:49 | Cell 1=2 Cell 0=3", 1, "LAMBDA 4:25 < code 5:49 | Exec=3"},
      // A recursion in unpacked code that calls the written lambda with 2, then with 1.
      {"unpacked recursion calls at each level",
       unpackedCalling("{ LAMBDA_REC (pair int (lambda int int)) int { UNPAIR ; DUP ; EQ ; IF { DROP 3 ; PUSH int 0 } "
                       "{ DUP 2 ; DUP 2 ; EXEC ; DROP ; PUSH int 1 ; SWAP ; SUB ; PAIR ; EXEC } } ; SWAP ; PUSH int 2 ; PAIR ; EXEC }"),
       "LAMBDA 6:38 < code 7:8 | Cell 1=2 Cell 0=1", 1, "LAMBDA 6:25 < code 7:8 | Exec=1"},
  };
  for (const Row& row : rows) {
    ContractFile f("restart", row.code);
    Driver d(launchArgs(f.path(), "Unit", "0"));
    std::string at;
    std::size_t seen = 0, moves = 0;
    while (seen < row.nth && at != "terminated" && ++moves < 200)
      if ((at = d.move("stepIn")) == row.at) ++seen;
    ASSERT_EQ(at, row.at) << row.name;
    EXPECT_EQ(d.move("restartFrame", R"({"frameId":)" + d.frameId(0) + "}"), row.landing) << row.name;
    // From the call's first stop, the same call again.
    EXPECT_EQ(d.move("restartFrame", R"({"frameId":)" + d.frameId(0) + "}"), row.landing) << row.name;
  }
}

// A frame whose first instruction ends the run (it fails, or the step budget runs out there) has
// that one stop: restarting the frame there, or from the exception stop, lands at it, and the
// stepIns from it replay the exception.
TEST(CallFrames, RestartingAFrameWhoseFirstInstructionEndsTheRun) {
  struct Row {
    const char* name;
    std::string code;
    std::string parameter;
    std::vector<std::uint64_t> budgets;  // none: the whole run
    std::string at;                      // the last stop before the exception: the frame's only one
  };
  const std::string twoCalls =
      "parameter unit;\nstorage int;\ncode { DROP;\n       LAMBDA int int { PUSH int 2 ; MUL };\n"
      "       DUP; PUSH int 1; EXEC; SWAP; PUSH int 3; EXEC; ADD;\n       NIL operation; PAIR }";
  const std::vector<Row> rows = {
      {"a lambda that fails at once",
       "parameter unit;\nstorage int;\ncode { DROP;\n       LAMBDA int int { FAILWITH };\n       PUSH int 3;\n       EXEC;\n"
       "       NIL operation; PAIR }",
       "Unit", {}, "LAMBDA 4:25 < code 6:8 | Exec=3"},
      {"a DIP whose ADD overflows",
       "parameter unit;\nstorage int;\ncode { DROP;\n       PUSH mutez 9223372036854775807; PUSH mutez 1; PUSH int 0;\n"
       "       DIP { ADD };\n       DROP 2; PUSH int 0; NIL operation; PAIR }",
       "Unit", {}, "DIP 5:14 < code 5:8 | Cell 2=0 Cell 1=1 Cell 0=9223372036854775807"},
      {"a lambda cut at its first instruction",
       "parameter int;\nstorage int;\ncode { CAR ; LAMBDA int int { PUSH int 2 ; MUL ; PUSH int 1 ; ADD } ; SWAP ; EXEC ; NIL\n"
       "       operation ; PAIR }",
       "3", {12, 13, 14}, "LAMBDA 3:31 < code 3:78 | Exec=3"},
      {"the second call of one lambda cut at its first instruction", twoCalls, "Unit", {29, 30, 31},
       "LAMBDA 4:25 < code 5:49 | Exec=3"},
      {"a second lambda that fails at once after a first one",
       "parameter unit;\nstorage int;\ncode { DROP;\n       LAMBDA int int { PUSH int 2 ; MUL }; PUSH int 1; EXEC;\n"
       "       LAMBDA int int { FAILWITH }; SWAP; EXEC;\n       NIL operation; PAIR }",
       "Unit", {}, "LAMBDA 5:25 < code 5:43 | Exec=2"},
      {"the second call of unpacked code cut at its first instruction",
       unpackedCalling("{ DUP ; PUSH int 1 ; EXEC ; SWAP ; PUSH int 3 ; EXEC ; ADD }"), "Unit", {40, 41, 42}, "LAMBDA 6:25 < code 7:8 | Exec=3"},
      {"the second view call of unpacked code cut at its first instruction",
       "parameter unit;\nstorage int;\ncode { DROP;\n"
       "       PUSH (lambda int int) { DUP ; SELF_ADDRESS ; SWAP ; VIEW \"dbl\" int ; ASSERT_SOME ; DROP ; SELF_ADDRESS ; SWAP ; VIEW \"dbl\" int ; ASSERT_SOME };\n"
       "       PACK; UNPACK (lambda int int); ASSERT_SOME;\n"
       "       PUSH int 4; EXEC;\n"
       "       NIL operation; PAIR };\n"
       "view \"dbl\" int int { CAR ; PUSH int 2 ; MUL };",
       "Unit", {50, 51}, "VIEW 8:22 < code 6:20 | Cell 0=(4, 0)"},
      {"a view that fails at once",
       "parameter unit;\nstorage int;\ncode { DROP; SELF_ADDRESS; PUSH int 3; VIEW \"v\" int; ASSERT_SOME;\n"
       "       NIL operation; PAIR };\nview \"v\" int int { FAILWITH }",
       "Unit", {}, "VIEW 5:20 < code 3:40 | Cell 0=(3, 0)"},
      // The first instruction is a macro or a block, and the run ends inside it before any
      // located instruction of its own.
      {"a DIP whose ASSERT fails at once",
       "parameter unit;\nstorage int;\ncode { DROP;\n       PUSH bool False; PUSH int 0;\n       DIP { ASSERT };\n"
       "       NIL operation; PAIR }",
       "Unit", {}, "DIP 5:14 < code 5:8 | Cell 1=0 Cell 0=False"},
      {"a DIP 2 whose ASSERT fails at once",
       "parameter unit;\nstorage int;\ncode { DROP;\n       PUSH bool False; PUSH int 0; PUSH int 0;\n       DIP 2 { ASSERT };\n"
       "       DROP; NIL operation; PAIR }",
       "Unit", {}, "DIP 2 5:16 < code 5:8 | Cell 2=0 Cell 1=0 Cell 0=False"},
      {"a view that fails at once in FAIL",
       "parameter unit;\nstorage int;\ncode { DROP; SELF_ADDRESS; PUSH int 3; VIEW \"v\" int; ASSERT_SOME;\n"
       "       NIL operation; PAIR };\nview \"v\" int int { FAIL }",
       "Unit", {}, "VIEW 5:20 < code 3:40 | Cell 0=(3, 0)"},
      {"the recursive call of a LAMBDA_REC whose ASSERT fails at once",
       "parameter unit;\nstorage int;\ncode { DROP;\n       LAMBDA_REC bool int { ASSERT ; PUSH bool False ; EXEC };\n"
       "       PUSH bool True;\n       EXEC;\n       NIL operation; PAIR }",
       "Unit", {}, "LAMBDA 4:30 < LAMBDA 4:57 < code 6:8 | Exec=False Cell 0=<code>"},
      {"the second call of a lambda whose ASSERT_SOME fails at once",
       "parameter unit;\nstorage nat;\ncode { DROP ;\n       LAMBDA (option nat) nat { ASSERT_SOME } ;\n"
       "       DUP ; PUSH nat 4 ; SOME ; EXEC ; DROP ;\n       NONE nat ; EXEC ;\n       NIL operation ; PAIR }",
       "Unit", {}, "LAMBDA 4:34 < code 6:19 | Exec=None"},
      // The budget runs out inside the first instruction's block: in IF_NONE, in its empty branch.
      {"a lambda cut inside its IF_NONE",
       "parameter int;\nstorage int;\ncode { CAR ; SOME ;\n       LAMBDA (option int) int { IF_NONE { PUSH int 0 } {} } ;\n"
       "       SWAP ; EXEC ;\n       NIL operation ; PAIR }",
       "3", {15, 16, 17}, "LAMBDA 4:34 < code 5:15 | Exec=Some 3"},
  };
  // A lambda whose first instruction, a macro or a block, fails at once on the argument given.
  struct FirstFails {
    const char* name;
    std::string type, body, argument, shown;
    std::size_t inner = 0;  // how far into the body the instruction that stops stands, past "{ "
  };
  const FirstFails firstFails[] = {
      {"ASSERT_SOME on None", "(option int)", "{ ASSERT_SOME }", "NONE int", "None"},
      {"FAIL", "int", "{ FAIL }", "PUSH int 3", "3"},
      {"ASSERT on False", "bool", "{ ASSERT ; PUSH int 1 }", "PUSH bool False", "False"},
      {"ASSERT_NONE on Some", "(option int)", "{ ASSERT_NONE ; PUSH int 1 }", "PUSH (option int) (Some 1)", "Some 1"},
      {"ASSERT_LEFT on Right", "(or int int)", "{ ASSERT_LEFT }", "PUSH (or int int) (Right 1)", "Right 1"},
      {"ASSERT_RIGHT on Left", "(or int int)", "{ ASSERT_RIGHT }", "PUSH (or int int) (Left 1)", "Left 1"},
      // The nested block is no instruction of its own: the FAIL in it is the frame's stop.
      {"a nested FAIL", "int", "{ { FAIL } }", "PUSH int 3", "3", 2},
  };
  std::vector<Row> all = rows;
  for (const FirstFails& f : firstFails) {
    const std::string lambda = "       LAMBDA " + f.type + " int ";
    all.push_back({f.name,
                   "parameter unit;\nstorage int;\ncode { DROP;\n" + lambda + f.body + ";\n       " + f.argument +
                       ";\n       EXEC;\n       NIL operation; PAIR }",
                   "Unit", {}, "LAMBDA 4:" + std::to_string(lambda.size() + 3 + f.inner) + " < code 6:8 | Exec=" + f.shown});
  }
  for (const Row& row : all) {
    ContractFile f("first_ends", row.code);
    std::vector<std::uint64_t> budgets = row.budgets.empty() ? std::vector<std::uint64_t>{0} : row.budgets;
    for (std::uint64_t budget : budgets) {
      const std::string launch = launchArgs(f.path(), row.parameter, "0", budget);
      Driver d(launch);
      const auto [at, last] = d.stepToTheEnd();
      ASSERT_EQ(at.rfind("exception", 0), 0u) << row.name << " budget " << budget << ": " << at;
      EXPECT_EQ(last, row.at) << row.name << " budget " << budget;
      const std::string exception = at;
      // From the exception stop, then from the frame's stop itself.
      EXPECT_EQ(d.move("restartFrame", R"({"frameId":)" + d.frameId(0) + "}"), row.at) << row.name << " budget " << budget;
      EXPECT_EQ(d.move("restartFrame", R"({"frameId":)" + d.frameId(0) + "}"), row.at) << row.name << " budget " << budget;
      EXPECT_EQ(d.move("stepIn"), exception) << row.name << " budget " << budget;
    }
  }
}

// A frame whose first instruction is a macro or a block, cut by the budget inside it before any
// located instruction of its own: at every budget whose exception stop shows the frame's stop,
// restarting the frame from the exception stop and from that stop lands there.
TEST(CallFrames, RestartingAFrameCutInsideItsFirstBlock) {
  struct Row {
    const char* name;
    std::string code;
    std::string parameter, storage;
    std::string at;     // the frame's first stop
    std::size_t cuts;   // the budgets whose exception stop shows it
  };
  // A lambda on the parameter's int made into `argument`'s type, the lambda's type `type`.
  auto lambda = [](const std::string& make, const std::string& type, const std::string& body) {
    return "parameter int;\nstorage int;\ncode { CAR ; " + make + " ;\n       LAMBDA " + type + " int " + body +
           " ;\n       SWAP ; EXEC ;\n       NIL operation ; PAIR }";
  };
  const std::vector<Row> rows = {
      {"IF_NONE ending in its empty branch", lambda("SOME", "(option int)", "{ IF_NONE { PUSH int 0 } {} }"), "3", "0",
       "LAMBDA 4:34 < code 5:15 | Exec=Some 3", 3},
      {"ASSERT_SOME that passes", lambda("SOME", "(option int)", "{ ASSERT_SOME }"), "3", "0", "LAMBDA 4:34 < code 5:15 | Exec=Some 3", 4},
      {"IF_SOME that passes", lambda("SOME", "(option int)", "{ IF_SOME {} { PUSH int 0 } }"), "3", "0",
       "LAMBDA 4:34 < code 5:15 | Exec=Some 3", 4},
      {"IF_LEFT {} {}", lambda("LEFT int", "(or int int)", "{ IF_LEFT {} {} }"), "3", "0", "LAMBDA 4:34 < code 5:15 | Exec=Left 3", 3},
      {"an empty DIP", lambda("PUSH int 0 ; ADD", "int", "{ DIP {} }"), "3", "0", "LAMBDA 4:25 < code 5:15 | Exec=3", 3},
      {"CAAR", lambda("PUSH int 1 ; SWAP ; PAIR ; PUSH int 2 ; SWAP ; PAIR", "(pair (pair int int) int)", "{ CAAR }"), "3", "0",
       "LAMBDA 4:47 < code 5:15 | Exec=((3, 1), 2)", 5},
      {"CDAR in a view",
       "parameter int;\nstorage (pair int int);\ncode { CAR ; SELF_ADDRESS ; SWAP ; VIEW \"v\" int ; ASSERT_SOME ;\n"
       "       PUSH int 0 ; SWAP ; PAIR ; NIL operation ; PAIR };\nview \"v\" int int { CDAR }",
       "3", "(Pair 5 6)", "VIEW 5:20 < code 3:36 | Cell 0=(3, (5, 6))", 4},
      {"DIP 2 with IF_NONE after a DIP",
       "parameter int;\nstorage int;\ncode { CAR ; SOME ; PUSH int 1 ; PUSH int 2 ;\n       DIP { DROP ; PUSH int 1 } ;\n"
       "       DIP 2 { IF_NONE { PUSH int 0 } {} } ;\n       DROP 2 ; NIL operation ; PAIR }",
       "3", "0", "DIP 2 5:16 < code 5:8 | Cell 2=2 Cell 1=1 Cell 0=Some 3", 3},
  };
  for (const Row& row : rows) {
    ContractFile f("cut_inside", row.code);
    std::size_t cuts = 0;
    for (std::uint64_t budget = 1; budget < 200; ++budget) {
      Driver d(launchArgs(f.path(), row.parameter, row.storage, budget));
      const std::string at = d.stepToTheEnd().at;
      if (at == "terminated") break;
      if (at != "exception " + row.at) continue;
      ++cuts;
      EXPECT_EQ(d.move("restartFrame", R"({"frameId":)" + d.frameId(0) + "}"), row.at) << row.name << " budget " << budget;
      EXPECT_EQ(d.move("restartFrame", R"({"frameId":)" + d.frameId(0) + "}"), row.at) << row.name << " budget " << budget;
      EXPECT_EQ(d.move("stepIn"), at) << row.name << " budget " << budget;
    }
    EXPECT_EQ(cuts, row.cuts) << row.name;
  }
}

// A public contract whose DIP { ASSERT_LEFT ; UNPAIR } fails at once: the DIP's frame restarts at
// its one stop, from the exception stop and from that stop.
TEST(CallFrames, RestartingTheFixturesDipThatFailsAtOnce) {
  const std::optional<fs::path> root = fixturesDir();
  if (!root) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  const std::string file = (*root / "mini_scenarios" / "big_map_magic.tz").string();
  std::string launch = launchArgs(file, "{ Pair \"k\" \"v\" }", "Right Unit");
  launch.insert(launch.size() - 1, R"(,"entrypointOrOnChainView":"add,entrypoint")");
  Driver d(launch);
  const auto [at, last] = d.stepToTheEnd();
  ASSERT_EQ(at, "exception " + last);
  EXPECT_EQ(last.rfind("DIP 35:30 < code 35:24 |", 0), 0u) << last;
  EXPECT_EQ(d.move("restartFrame", R"({"frameId":)" + d.frameId(0) + "}"), last);
  EXPECT_EQ(d.move("restartFrame", R"({"frameId":)" + d.frameId(0) + "}"), last);
  EXPECT_EQ(d.move("stepIn"), at);
}

// A run cut by the budget moves as the whole run does from every stop both have (those before the
// cut run's exception stop): stepBack, next, stepOut, and continue with a breakpoint at every
// line, land at the same stop.
TEST(CallFrames, ACutRunMovesAsTheWholeRunFromEveryStopBothHave) {
  struct Row {
    const char* name;
    std::string code;
    std::string parameter;
  };
  const std::vector<Row> rows = {
      // Code with no position calls a view twice.
      {"two view calls from unpacked code",
       "parameter int;\nstorage int;\ncode { CAR ; DUP ; GE ;\n"
       "       IF { PUSH (lambda int int) { SELF_ADDRESS ; SWAP ; VIEW \"c\" int ; ASSERT_SOME ;\n"
       "                                    SELF_ADDRESS ; SWAP ; VIEW \"c\" int ; ASSERT_SOME } }\n"
       "          { PUSH (lambda int int) { SELF_ADDRESS ; SWAP ; VIEW \"f\" int ; ASSERT_SOME } } ;\n"
       "       PACK ; UNPACK (lambda int int) ; ASSERT_SOME ;\n"
       "       SWAP ; EXEC ; NIL operation ; PAIR } ;\n"
       "view \"c\" int int { CAR } ;\nview \"f\" int int { FAILWITH } ;\n",
       "7"},
      {"two lambda calls from unpacked code", unpackedCalling("{ DUP ; PUSH int 1 ; EXEC ; SWAP ; PUSH int 3 ; EXEC ; ADD }"), "Unit"},
      // A loop of an empty body, cut once it has started: the run stands at the loop's stop.
      {"a loop of an empty body",
       "parameter unit;\nstorage int;\ncode { CDR ; PUSH (list int) { 1 ; 2 } ;\n       MAP {} ;\n       ITER { DROP } ;\n"
       "       NIL operation ; PAIR }",
       "Unit"},
  };
  const char* const moves[] = {"stepBack", "next", "stepOut", "continue"};
  for (const Row& row : rows) {
    ContractFile f("cut_moves", row.code);
    // The stops of a run up to its end or its exception stop (that one included).
    auto stopsOf = [&](std::uint64_t budget) { return steppedStops(launchArgs(f.path(), row.parameter, "5", budget)); };
    std::vector<Driver::At> lines;
    for (int l = 1; l <= static_cast<int>(std::count(row.code.begin(), row.code.end(), '\n')) + 1; ++l) lines.push_back(l);
    // Where `move` lands from each of the first `n` stops: one session, back to the entry and on
    // to the next stop after each move; a new one after the run's end.
    auto landings = [&](std::uint64_t budget, std::size_t n, const char* move) {
      std::vector<std::string> out;
      auto start = [&] {
        return std::make_unique<Driver>(launchArgs(f.path(), row.parameter, "5", budget),
                                        std::string(move) == "continue" ? lines : std::vector<Driver::At>{});
      };
      auto d = start();
      for (std::size_t k = 0; k < n; ++k) {
        out.push_back(d->move(move));
        if (out.back() == "terminated") d = start();
        else d->restartRoot();
        for (std::size_t j = 0; j <= k; ++j) d->step("stepIn");
      }
      return out;
    };
    const std::vector<std::string> whole = stopsOf(0);
    ASSERT_EQ(whole.back(), "terminated") << row.name;
    std::map<std::string, std::vector<std::string>> wholeMoves;
    for (const char* m : moves) wholeMoves[m] = landings(0, whole.size() - 1, m);
    std::size_t compared = 0;
    for (std::uint64_t budget = 1;; ++budget) {
      const std::vector<std::string> cut = stopsOf(budget);
      if (cut.back() == "terminated") break;
      ASSERT_LE(cut.size(), whole.size()) << row.name << " budget " << budget;
      for (std::size_t k = 0; k + 1 < cut.size(); ++k) ASSERT_EQ(cut[k], whole[k]) << row.name << " budget " << budget << " stop " << k;
      for (const char* m : moves) {
        const std::vector<std::string> cutMoves = landings(budget, cut.size() - 1, m);
        for (std::size_t k = 0; k < cutMoves.size(); ++k) {
          const std::string& landed = cutMoves[k];
          const std::string& expected = wholeMoves[m][k];
          ++compared;
          // A forward move that the whole run takes past the cut stops at the exception stop.
          const auto shared = whole.begin() + static_cast<std::ptrdiff_t>(cut.size() - 1);
          if (std::string(m) != "stepBack" && landed == cut.back())
            EXPECT_TRUE(std::find(whole.begin() + static_cast<std::ptrdiff_t>(k) + 1, shared, expected) == shared)
                << row.name << ": " << m << " from stop " << k << " at budget " << budget << " stops at the cut, the whole run at " << expected;
          else
            EXPECT_EQ(landed, expected) << row.name << ": " << m << " from stop " << k << " at budget " << budget;
        }
      }
    }
    EXPECT_GT(compared, 0u) << row.name;
  }
}

// Cut in braced blocks with nothing located in them (in a loop's body, after a call), the run has
// a stop of its own there: a move the whole run takes past the cut stops at it where the levels
// allow (`next` from a stop at its level or deeper, `stepOut` from a deeper one), else at the
// exception stop.
TEST(CallFrames, AMovePastTheCutStopsAtItsOwnStopWhereTheLevelsAllow) {
  ContractFile f("braced_cut",
                 "parameter (list int);\nstorage int;\ncode { UNPAIR ; LAMBDA int int { PUSH int 1 ; ADD } ; DUG 2 ;\n"
                 "       ITER { ADD ; DUP 2 ; SWAP ; EXEC ;\n              { {} } ; PUSH int 1 ; ADD } ;\n"
                 "       DIP { DROP } ; NIL operation ; PAIR }");
  struct Row {
    std::uint64_t budget;  // the own stop: 5:15 at 29, 5:17 at 31, in the first turn
    std::size_t from;      // the stop the move starts at: 3 the ITER, 4 the ADD, 7 the EXEC, 8 and 9 in the lambda
    const char* move;
    const char* lands;
  };
  const Row rows[] = {
      {29, 8, "stepOut", "code 5:15"},           {29, 9, "next", "code 5:15"},
      {29, 7, "next", "code 5:15"},              {29, 4, "stepOut", "exception code 5:15"},
      {29, 3, "next", "exception code 5:15"},    {31, 8, "stepOut", "code 5:17"},
      {31, 9, "next", "code 5:17"},              {31, 4, "stepOut", "exception code 5:17"},
  };
  for (const Row& r : rows) {
    Driver d(launchArgs(f.path(), "{ 5 ; 7 }", "0", r.budget));
    for (std::size_t k = 0; k < r.from; ++k) d.step("stepIn");
    const std::string landed = d.move(r.move);
    EXPECT_EQ(landed.substr(0, landed.find(" |")), r.lands) << r.move << " from stop " << r.from << " at budget " << r.budget;
  }
}

// A run cut by the budget shows the whole run's stops up to the cut, then one stop of its own and
// the exception stop: that stop is added, it never takes the place of one the whole run made, and
// a stop shown once stays shown as the budget grows. The code's last instruction here runs code
// of its own after its stop (a macro, an empty branch, a loop's exit, a call's return), or the
// code runs braced blocks only (in a macro, a lambda, a DIP, a launched view).
TEST(CallFrames, ACutRunKeepsEveryStopTheWholeRunMadeBeforeIt) {
  struct Row {
    const char* name;
    std::string code;
    std::string view = "";  // launched instead of the code
  };
  // A MAP_CAR or MAP_CDR over (3, True) whose code is `body`: the macro's own code runs after it.
  auto mapOf = [](const std::string& map, const std::string& body) {
    return "parameter int;\nstorage int;\ncode { CAR ; PUSH bool True ; DUUP ;\n       PAIR ; " + map + " {\n           " + body +
           " } ; CAR ; ADD ;\n       NIL operation ; PAIR }";
  };
  const std::string views =
      "parameter nat;\nstorage nat;\ncode { CAR ; NIL operation ; PAIR } ;\nview \"b\" nat (pair nat nat) { {} } ;\n"
      "view \"c\" nat (pair nat nat) { { {} } } ;\nview \"d\" nat (pair nat nat) { {} ; {} } ;\n"
      "view \"g\" nat (pair nat nat) { {} ; {} ; {} }";
  auto inMap = [](const std::string& map, const std::string& body, const std::string& views = "") {
    return "parameter int;\nstorage int;\ncode { CAR ; DUP ; SOME ; SWAP ; PAIR ;\n       " + map + " { " + body +
           " } ;\n       CDR ; NIL operation ; PAIR } ;\n" + views;
  };
  std::vector<Row> rows = {
      {"ASSERT_SOME", inMap("MAP_CDR", "ASSERT_SOME")},
      {"an empty IF_NONE branch", inMap("MAP_CDR", "IF_NONE { PUSH int 0 } {}")},
      {"IF_SOME", inMap("MAP_CDR", "IF_SOME {} { PUSH int 0 }")},
      {"ASSERT_CMPEQ", inMap("MAP_CDR", "ASSERT_SOME ; DUP ; DUP ; ASSERT_CMPEQ")},
      {"CAAR", inMap("MAP_CDR", "ASSERT_SOME ; DUP ; PAIR ; DUP ; PAIR ; CAAR")},
      {"a loop's exit", inMap("MAP_CDR", "ASSERT_SOME ; NIL int ; PUSH int 1 ; CONS ; ITER { ADD ; { {} } }")},
      {"a lambda whose last instruction is a macro", inMap("MAP_CDR", "LAMBDA (option int) int { ASSERT_SOME } ; SWAP ; EXEC")},
      {"a view's return", inMap("MAP_CDR", "ASSERT_SOME ; SELF_ADDRESS ; SWAP ; VIEW \"v\" int ; ASSERT_SOME", "view \"v\" int int { CAR }")},
      {"a lambda's return", inMap("MAP_CDR", "ASSERT_SOME ; LAMBDA int (option int) { SOME } ; SWAP ; EXEC ; ASSERT_SOME")},
      {"MAP_CAR", "parameter int;\nstorage int;\ncode { CAR ; DUP ; SOME ; PAIR ;\n       MAP_CAR { ASSERT_SOME } ;\n"
                  "       CAR ; NIL operation ; PAIR }"},
      {"MAP_CDDR", "parameter int;\nstorage int;\ncode { CAR ; DUP ; SOME ; PUSH int 0 ; PAIR ; SWAP ; PAIR ;\n"
                   "       MAP_CDDR { ASSERT_SOME } ;\n       CDR ; CDR ; NIL operation ; PAIR }"},
      {"code after the last instruction", inMap("MAP_CDR", "ASSERT_SOME ; PUSH int 1 ; ADD")},
      {"code of braced blocks only", inMap("MAP_CDR", "ASSERT_SOME ; DUP ; PAIR ; MAP_CDR { {} ; { {} } } ; CDR")},
      {"MAP_CAR { {} }", mapOf("MAP_CAR", "{}")},
      {"MAP_CDR { {} }", mapOf("MAP_CDR", "{}")},
      {"MAP_CDR { {} ; {} }", mapOf("MAP_CDR", "{} ; {}")},
      {"MAP_CAR { { {} } }", mapOf("MAP_CAR", "{ {} }")},
      {"MAP_CDR { { {} } }", mapOf("MAP_CDR", "{ {} }")},
      {"MAP_CAR { {} } in a lambda",
       "parameter int;\nstorage int;\ncode { CAR ;\n       LAMBDA int int { PUSH bool True ; DUUP ; PAIR ; MAP_CAR {\n"
       "           {} } ; CAR ; ADD } ;\n       SWAP ; EXEC ; NIL operation ; PAIR }"},
      {"MAP_CDR { {} ; {} } under a DIP",
       "parameter int;\nstorage int;\ncode { CAR ; PUSH bool True ; DUUP ; PAIR ; UNIT ;\n       DIP { MAP_CDR {\n"
       "           {} ; {} } } ; DROP ; CAR ; ADD ;\n       NIL operation ; PAIR }"},
  };
  for (const char* v : {"b", "c", "d", "g"}) rows.push_back({"a launched view of braced blocks only", views, v});
  // Code with no position calls a view ending in a `{}`, then runs on: a cut there has no stop of
  // its own, and the exception stop stands at the EXEC.
  rows.push_back({"code with no position after the view it called",
                  "parameter int;\nstorage int;\ncode { CDR ;\n"
                  "       LAMBDA int int { SELF_ADDRESS ; SWAP ; VIEW \"v\" int ; IF_NONE { PUSH int 0 } {} } ;\n"
                  "       PACK ; UNPACK (lambda int int) ; ASSERT_SOME ;\n       SWAP ; EXEC ; NIL operation ; PAIR } ;\n"
                  "view \"v\" int int { {} ; CAR ; {} }"});
  for (const Row& row : rows) {
    ContractFile f("cut_keeps_stops", row.code);
    auto stopsOf = [&](std::optional<std::uint64_t> budget) {
      std::string launch = launchArgs(f.path(), "3", "0");
      if (budget) launch = withEnv(launch, R"(,"instrLimit":)" + std::to_string(*budget));
      if (!row.view.empty()) launch.insert(launch.size() - 1, R"(,"entrypointOrOnChainView":")" + row.view + R"(,on-chain view")");
      return steppedStops(launch);
    };
    const std::vector<std::string> whole = stopsOf(std::nullopt);
    ASSERT_EQ(whole.back(), "terminated") << row.name;
    // What the run at the budget before must still show: the whole run's stops it made before its
    // own, and that one where it is the whole run's next.
    std::vector<std::string> kept;
    std::size_t madeBefore = 0;
    std::uint64_t budget = 0;
    for (;; ++budget) {
      const std::vector<std::string> cut = stopsOf(budget);
      const std::string at = row.name + (row.view.empty() ? "" : " " + row.view) + std::string(" at budget ") + std::to_string(budget);
      if (cut.back() == "terminated") {
        EXPECT_EQ(cut, whole) << at;
        break;
      }
      ASSERT_GE(cut.size(), 2u) << at;
      ASSERT_LE(cut.size() - 1, whole.size()) << at;
      const std::vector<std::string> shown(cut.begin(), cut.end() - 1);
      // The stop before the exception stop is the cut's own where both stand in one place; code
      // with no position that spent the budget after a call it made has none (the run stands at
      // the EXEC again).
      auto place = [](const std::string& stop) { return stop.substr(0, stop.find(" |")); };
      const bool own = place(cut.back().substr(std::string("exception ").size())) == place(shown.back());
      const std::vector<std::string> made(shown.begin(), shown.end() - (own ? 1 : 0));
      EXPECT_EQ(made, std::vector<std::string>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(made.size()))) << at;
      EXPECT_TRUE(shown.size() >= kept.size() && std::equal(kept.begin(), kept.end(), shown.begin()))
          << at << ": a stop the run at the budget before showed is gone";
      EXPECT_GE(made.size(), madeBefore) << at << ": a stop of the whole run that the run at the budget before made is its own";
      // The cut's own stop stays where it is the whole run's next one.
      kept = made;
      madeBefore = made.size();
      if (own && whole[made.size()] == shown.back()) kept.push_back(shown.back());
    }
    EXPECT_GT(budget, row.view.empty() ? 10u : 0u) << row.name;
  }
}

// A run cut where a loop takes its next turn or ends shows its own last stop, and its exception
// stop, as the whole run's stop there, names and all: the loop takes the top of what its body
// left, and a value a DIP ending the body named below that top keeps its name.
// A cut run whose own last stop stands where the whole run's next one does shows that stop, names
// and all, and so does its exception stop, at every budget that cuts it.
struct CutRow {
  const char* name;
  std::string code;  // on line 4, the parameter 3 on top
};
void expectCutsStopAsTheWholeRun(const std::vector<CutRow>& rows) {
  auto place = [](const std::string& stop) { return stop.substr(0, stop.find(" |")); };
  for (const CutRow& row : rows) {
    ContractFile f("cut_at_turn", "parameter int;\nstorage int;\ncode { CAR ;\n       " + row.code + " ;\n       NIL operation ; PAIR }");
    const std::string launch = launchArgs(f.path(), "3", "0");
    const std::vector<std::string> whole = steppedStops(launch);
    ASSERT_EQ(whole.back(), "terminated") << row.name;
    std::size_t compared = 0;
    for (std::uint64_t budget = 0;; ++budget) {
      const std::vector<std::string> cut = steppedStops(withEnv(launch, R"(,"instrLimit":)" + std::to_string(budget)));
      if (cut.back() == "terminated") break;
      const std::string at = row.name + std::string(" at budget ") + std::to_string(budget);
      ASSERT_GE(cut.size(), 2u) << at;
      ASSERT_EQ(cut.back().rfind("exception ", 0), 0u) << at;
      const std::string exception = cut.back().substr(std::string("exception ").size());
      const std::string& last = cut[cut.size() - 2];
      // Its own stop, where the whole run's next one stands.
      const std::size_t before = cut.size() - 2;
      if (place(last) != place(exception) || before >= whole.size() || place(whole[before]) != place(last)) continue;
      ++compared;
      EXPECT_EQ(last, whole[before]) << at;
      EXPECT_EQ(exception, whole[before]) << at << ": the exception stop";
    }
    EXPECT_GT(compared, 4u) << row.name;
  }
}

TEST(CallFrames, ACutAtALoopsTurnNamesItsCellsAsTheWholeRunThere) {
  const std::vector<CutRow> rows = {
      {"ITER ending in an empty branch", "PUSH (list int) { 1 ; 2 } ; ITER { ADD ; SOME ; IF_NONE { PUSH int 0 } {} }"},
      {"ITER ending in ASSERT_SOME", "PUSH (list int) { 1 ; 2 } ; ITER { ADD ; SOME ; ASSERT_SOME }"},
      {"ITER ending in IF_SOME", "PUSH (list int) { 1 ; 2 } ; ITER { ADD ; SOME ; IF_SOME {} { PUSH int 0 } }"},
      {"ITER ending in IFCMPEQ", "PUSH (list int) { 1 ; 2 } ; ITER { ADD ; DUP ; PUSH int 4 ; IFCMPEQ { SOME ; ASSERT_SOME } {} }"},
      {"ITER ending in a DIP", "PUSH int 7 ; PUSH (list int) { 1 ; 2 } ; ITER { ADD ; DIP { SOME ; ASSERT_SOME } } ; ADD"},
      {"ITER ending in a DIP 2", "PUSH int 7 ; PUSH int 8 ; PUSH (list int) { 1 ; 2 } ; ITER { ADD ; DIP 2 { SOME ; ASSERT_SOME } } ; ADD ; ADD"},
      {"ITER over a set", "PUSH (set int) { 1 ; 2 } ; ITER { ADD ; LEFT unit ; ASSERT_LEFT }"},
      {"ITER over a map", "PUSH (map int int) { Elt 1 2 ; Elt 3 4 } ; ITER { CDR ; ADD ; SOME ; ASSERT_SOME }"},
      {"the inner ITER of two", "PUSH (list (list int)) { { 1 ; 2 } ; { 3 } } ; ITER { ITER { ADD ; SOME ; ASSERT_SOME } }"},
      {"LOOP ending in ASSERT_SOME", "PUSH bool True ; LOOP { PUSH (option bool) (Some False) ; ASSERT_SOME }"},
      {"LOOP ending in a DIP", "PUSH bool True ; LOOP { PUSH bool False ; DIP { SOME ; ASSERT_SOME } }"},
      {"LOOP ending in a DIP 0", "PUSH bool True ; LOOP { PUSH bool False ; DIP 0 { SOME ; ASSERT_SOME } }"},
      {"LOOP_LEFT ending in ASSERT_LEFT",
       "LEFT int ; LOOP_LEFT { PUSH int 1 ; ADD ; DUP ; PUSH int 5 ; COMPARE ; LT ; IF { RIGHT int } { LEFT int } ; LEFT int ; ASSERT_LEFT }"},
      {"LOOP_LEFT ending in IF_LEFT",
       "LEFT int ; LOOP_LEFT { PUSH int 1 ; ADD ; DUP ; PUSH int 5 ; COMPARE ; LT ; IF { RIGHT int } { LEFT int } ; LEFT int ;\n"
       "                   IF_LEFT {} { DROP ; PUSH (or int int) (Right 0) } }"},
      {"LOOP_LEFT ending in a DIP", "PUSH int 0 ; LEFT int ; LOOP_LEFT { RIGHT int ; DIP { SOME ; ASSERT_SOME } } ; ADD"},
      {"MAP ending in ASSERT_SOME", "PUSH (list int) { 1 ; 2 } ; MAP { SOME ; ASSERT_SOME } ; DROP"},
      {"MAP ending in a DIP", "DUP ; PUSH (list int) { 1 ; 2 } ; MAP { DIP { SOME ; IF_NONE { PUSH int 0 } {} } } ; DROP ; DROP"},
  };
  expectCutsStopAsTheWholeRun(rows);
}

// The same past a MAP_C[AD]+R whose code names a cell below its pair, however far down.
TEST(CallFrames, ACutPastAMacroNamesTheCellsBelowItsPairAsTheWholeRun) {
  const std::string pair = "DUP ; PUSH (pair int int) (Pair 4 5) ; ";
  expectCutsStopAsTheWholeRun({
      {"MAP_CDR ending in a DIP 2", pair + "MAP_CDR { DIP 2 { SOME ; ASSERT_SOME } } ; DROP ; ADD"},
      {"MAP_CDR ending in nested DIPs", pair + "MAP_CDR { DIP { DIP { SOME ; IF_NONE { PUSH int 0 } {} } } } ; DROP ; ADD"},
      {"MAP_CDR ending in a DIIP", pair + "MAP_CDR { DIIP { LEFT nat ; IF_LEFT {} { INT } } } ; DROP ; ADD"},
      {"MAP_CDR ending in a DIP 3", "DUP ; " + pair + "MAP_CDR { DIP 3 { SOME ; ASSERT_SOME } } ; DROP ; ADD ; ADD"},
      {"MAP_CADR ending in a DIP 2", "DUP ; PUSH (pair (pair int int) int) (Pair (Pair 4 5) 6) ; MAP_CADR { DIP 2 { SOME ; ASSERT_SOME } } ; DROP ; ADD"},
      {"MAP_CDDR ending in a DIIP", "DUP ; PUSH (pair int (pair int int)) (Pair 4 (Pair 5 6)) ; MAP_CDDR { DIIP { SOME ; ASSERT_SOME } } ; DROP ; ADD"},
  });
}

// A run past its recordingLimit stops as the run cut by some step budget does, at every limit up
// to the run's end. Here nothing located runs after the last stops: unpacked code, the code's last
// instruction, after the call it made; a macro's own code after its argument's.
TEST(CallFrames, ARunPastItsRecordingLimitStopsAsARunTheBudgetCuts) {
  struct Row {
    const char* name;
    std::string code;
  };
  auto unpackedLast = [](const std::string& unpacked) {
    const std::string type = "(lambda (lambda int int) (pair (list operation) int))";
    return "parameter unit;\nstorage int;\ncode { DROP;\n       PUSH " + type + " " + unpacked + ";\n       PACK; UNPACK " + type +
           "; ASSERT_SOME;\n       LAMBDA int int { PUSH int 2 ; MUL };\n       EXEC }";
  };
  const std::vector<Row> rows = {
      {"unpacked code ending the run after its call", unpackedLast("{ PUSH int 3 ; EXEC ; NIL operation ; PAIR }")},
      {"unpacked code running on after its call", unpackedLast("{ PUSH int 3 ; EXEC ; PUSH int 1 ; ADD ; PUSH int 2 ; MUL ; NIL operation ; PAIR }")},
      {"a macro's own code last in the code",
       "parameter unit;\nstorage int;\ncode { CDR ; NIL operation ; PAIR ;\n       MAP_CDR { PUSH int 1 ; ADD } }"},
      {"a macro's own code after braces, last in the code",
       "parameter unit;\nstorage int;\ncode { CDR ; NIL operation ; PAIR ;\n       MAP_CDR { PUSH int 1 ; ADD ; {} } }"},
      {"unpacked code calling nothing, last in the code",
       "parameter unit;\nstorage int;\ncode { CDR ; PUSH (lambda int (pair (list operation) int)) { PUSH int 1 ; ADD ; NIL operation ; PAIR } ;\n"
       "       PACK ; UNPACK (lambda int (pair (list operation) int)) ; ASSERT_SOME ;\n       SWAP ; EXEC }"},
      {"unpacked code calling nothing",
       "parameter unit;\nstorage int;\ncode { CDR ; PUSH (lambda int int) { PUSH int 1 ; ADD ; PUSH int 2 ; MUL } ;\n"
       "       PACK ; UNPACK (lambda int int) ; ASSERT_SOME ;\n       SWAP ; EXEC ;\n       NIL operation ; PAIR }"},
      {"an empty DIP", "parameter unit;\nstorage int;\ncode { CDR ; PUSH int 1 ; DIP {} ; DROP ;\n       NIL operation ; PAIR }"},
      {"an empty DIP 2", "parameter unit;\nstorage int;\ncode { CDR ; PUSH int 1 ; PUSH int 2 ; DIP 2 {} ; DROP 2 ;\n       NIL operation ; PAIR }"},
      // Cut where the loop takes its next turn, the name of the block its body ended in gone.
      {"an ITER's turn after an empty branch",
       "parameter unit;\nstorage int;\ncode { CDR ; PUSH (list int) { 1 ; 2 } ;\n       ITER { ADD ; SOME ; IF_NONE { PUSH int 0 } {} } ;\n"
       "       NIL operation ; PAIR }"},
      {"a LOOP's turn after a DIP",
       "parameter unit;\nstorage int;\ncode { CDR ; PUSH bool True ;\n       LOOP { PUSH bool False ; DIP { SOME ; ASSERT_SOME } } ;\n"
       "       NIL operation ; PAIR }"},
  };
  for (const Row& row : rows) {
    ContractFile f("past_recording_limit", row.code);
    auto stopsOf = [&](std::optional<std::uint64_t> budget, std::optional<std::uint64_t> limit) {
      const std::string env = (budget ? R"(,"instrLimit":)" + std::to_string(*budget) : std::string()) +
                              (limit ? R"(,"recordingLimit":)" + std::to_string(*limit) : std::string());
      return steppedStops(withEnv(launchArgs(f.path(), "Unit", "5"), env));
    };
    std::vector<std::vector<std::string>> cuts;
    for (std::uint64_t budget = 1;; ++budget) {
      cuts.push_back(stopsOf(budget, std::nullopt));
      if (cuts.back().back() == "terminated") break;
    }
    std::size_t limited = 0;
    for (std::uint64_t limit = 0;; limit += 4) {
      const std::vector<std::string> cut = stopsOf(std::nullopt, limit);
      if (cut.back() == "terminated") {
        EXPECT_EQ(cut, cuts.back()) << row.name << " at recording limit " << limit;
        break;
      }
      ++limited;
      EXPECT_TRUE(std::find(cuts.begin(), cuts.end(), cut) != cuts.end())
          << row.name << " at recording limit " << limit << ": stops as no budget does; its last stops:\n  "
          << (cut.size() >= 2 ? cut[cut.size() - 2] : "") << "\n  " << cut.back();
    }
    EXPECT_GT(limited, 0u) << row.name;
  }
}

// A macro's own code fails building a value past `maxValueBytes` after the code written in it
// ran, whatever that code ends with: the run shows every stop the same run without the bound
// makes up to the macro's end, then the exception stop at the macro, showing the macro's stop.
TEST(CallFrames, AFailureInAMacrosOwnCodeKeepsEveryStopItsCodeMade) {
  struct Row {
    std::string code;  // the code written in the macro, on line 5
    std::string macro = "MAP_CDR";
    std::string pushed = "(pair int (option int)) (Pair 4 (Some 3))";
    std::uint64_t bytes = 2;
  };
  const std::vector<Row> rows = {
      {"PUSH bool True ; ASSERT"},
      {"PUSH int 1 ; ASSERT_NEQ"},
      {"PUSH int 2 ; PUSH int 1 ; ASSERT_CMPLT"},
      {"ASSERT_SOME"},
      {"LEFT unit ; ASSERT_LEFT"},
      {"RIGHT unit ; ASSERT_RIGHT"},
      {"IF_SOME {} { PUSH int 0 }"},
      {"RIGHT unit ; IF_RIGHT {} { DROP ; PUSH (option int) None }"},
      {"PUSH int 1 ; PUSH int 2 ; IFCMPNEQ {} {}"},
      {"PUSH int 0 ; IFEQ {} { PUSH int 1 ; DROP }"},
      {"DIIP {}"},
      {"IF_NONE { PUSH int 0 } {}"},
      {"LEFT unit ; IF_LEFT {} { DROP ; PUSH (option int) None }"},
      {"PUSH bool True ; IF {} { PUSH int 0 ; DROP }"},
      {"PUSH bool True ; LOOP { PUSH bool False }"},
      {"DROP ; PUSH int 1 ; LEFT int ; LOOP_LEFT { RIGHT int }"},
      {"PUSH (list int) { 1 ; 2 } ; ITER { DROP }"},
      {"DIP {}"},
      {"DIP 2 {}"},
      {"DROP ; LAMBDA int int {} ; PUSH int 1 ; EXEC"},
      {"LAMBDA (option int) int { ASSERT_SOME } ; SWAP ; EXEC"},
      {"ASSERT_SOME ; PUSH int 1 ; ADD"},
      {"{}"},
      {"ASSERT_SOME ; {}"},
      {"MAP_CDR { {} }", "MAP_CAR", "(pair (pair int int) int) (Pair (Pair 1 2) 3)", 4},
      {"DIP { {} }", "MAP_CAR", "(pair int int) (Pair 4 3)"},
      {"MAP_CDR { ASSERT_SOME }", "MAP_CAR", "(pair (pair int (option int)) int) (Pair (Pair 1 (Some 2)) 3)", 4},
  };
  for (const Row& row : rows) {
    ContractFile f("fails_in_macro", "parameter int;\nstorage int;\ncode { CAR ; PUSH " + row.pushed + " ;\n       " + row.macro +
                                         " {\n           " + row.code + " } ;\n       DROP ; NIL operation ; PAIR }");
    const std::string name = row.macro + " { " + row.code + " }";
    const std::vector<std::string> whole = stopTexts(drive(f, "2", "1"));
    std::string bounded = launchArgs(f.path(), "2", "1");
    bounded.insert(bounded.find("\"now\""), "\"maxValueBytes\":" + std::to_string(row.bytes) + ",");
    const walk::Stops d = walk::driveAdapter(bounded, kMaxStops);
    ASSERT_EQ(d.launchError, "") << name;
    const std::vector<std::string> failing = stopTexts(d);
    // The whole run's stops before the first one past the macro (line 6), then the exception stop
    // showing the macro's stop.
    std::vector<std::string> expected(whole.begin(), std::find_if(whole.begin(), whole.end(), [](const std::string& t) {
                                        return t.rfind("code 6:", 0) == 0;
                                      }));
    const auto atMacro = std::find_if(expected.begin(), expected.end(), [](const std::string& t) { return t.rfind("code 4:8 ", 0) == 0; });
    ASSERT_NE(atMacro, expected.end()) << name;
    expected.push_back("exception " + *atMacro);
    EXPECT_EQ(failing, expected) << name;
  }
}

// A breakpoint at the instruction that fails, or that the budget does not let run, stops before
// it as at any other instruction; the next continue stops at the exception there.
TEST(CallFrames, AContinueStopsAtABreakpointWhereTheRunFails) {
  struct Row {
    const char* name;
    std::uint64_t budget;
    int line;
    std::string at;
  };
  const Row rows[] = {
      {"the FAILWITH", 0, 5, "code 5:8 | Cell 0=1"},
      {"the PUSH the budget cuts", 3, 4, "code 4:8 |"},
      {"the FAILWITH in a lambda", 0, 6, "LAMBDA 6:12 < code 7:14 | Exec=2"},
  };
  ContractFile f("fails_at_a_breakpoint",
                 "parameter unit;\nstorage int;\ncode { DROP;\n       PUSH int 1;\n       FAILWITH }");
  ContractFile g("fails_in_a_lambda_at_a_breakpoint",
                 "parameter unit;\nstorage int;\ncode { DROP;\n       PUSH int 2 ;\n       LAMBDA int int\n         { FAILWITH };\n"
                 "       SWAP; EXEC;\n       NIL operation; PAIR }");
  for (const Row& row : rows) {
    const ContractFile& file = row.line == 6 ? g : f;
    Driver d(launchArgs(file.path(), "Unit", "0", row.budget), {row.line});
    EXPECT_EQ(d.move("continue"), row.at) << row.name;
    EXPECT_EQ(d.move("continue"), "exception " + row.at) << row.name;
    // And back: reverseContinue from the exception stop stops at the breakpoint again.
    EXPECT_EQ(d.move("reverseContinue"), row.at) << row.name;
  }
  // The budget runs out inside a macro that has started, before any code written in it ran, or
  // after: the run ends at the macro, which a breakpoint there stops at (after its stop in the
  // whole run, where code written in it ran), its input stack named as there.
  struct Cut {
    const char* name;
    std::string code;
    const char* parameter;
    std::uint64_t from, to;
    Driver::At at;
    std::vector<std::string> stops;  // continue, from the entry to the exception stop's
  };
  const std::string assertSome = "parameter unit;\nstorage int;\ncode { CDR;\n       SOME;\n       ASSERT_SOME;\n       NIL operation; PAIR }";
  const std::string mapCdr = "parameter unit;\nstorage int;\ncode { CDR; PUSH int 1; PAIR;\n       MAP_CDR { PUSH int 1; ADD };\n"
                             "       CDR; NIL operation; PAIR }";
  // A MAP_CAR (4:62) over the pair in a Some that ASSERT_SOME names.
  const std::string namedMapCar = "parameter int;\nstorage int;\ncode { CAR ; DUP ;\n"
                                  "       PUSH (pair int int) (Pair 4 5) ; SOME ; ASSERT_SOME ; MAP_CAR { PUSH int 1 ; ADD } ;\n"
                                  "       DROP ; DROP ; NIL operation ; PAIR }";
  const std::string atNamedMapCar = "code 4:62 | Some=(4, 5) Cell 1=3 Cell 0=3";
  const Cut cuts[] = {
      {"ASSERT_SOME", assertSome, "Unit", 6, 10, 5, {"code 5:8 | Cell 0=Some 0", "exception code 5:8 | Cell 0=Some 0"}},
      {"MAP_CDR after its code", mapCdr, "Unit", 23, 27, 4,
       {"code 4:8 | Cell 0=(1, 0)", "code 4:8 | Cell 0=(1, 0)", "exception code 4:8 | Cell 0=(1, 0)"}},
      {"MAP_CAR after its code, its input named", namedMapCar, "3", 34, 36, {4, 62}, {atNamedMapCar, atNamedMapCar, "exception " + atNamedMapCar}},
  };
  for (const Cut& cut : cuts) {
    ContractFile file("cut_in_a_macro_at_a_breakpoint", cut.code);
    for (std::uint64_t budget = cut.from; budget <= cut.to; ++budget) {
      Driver d(launchArgs(file.path(), cut.parameter, "0", budget), {cut.at});
      const std::string name = std::string(cut.name) + " at budget " + std::to_string(budget);
      for (const std::string& stop : cut.stops) EXPECT_EQ(d.move("continue"), stop) << name;
      EXPECT_EQ(d.move("reverseContinue"), cut.stops[cut.stops.size() - 2]) << name;
    }
  }
}

// The outermost instruction of a called view's code has its stop (a view whose first instruction
// fails stops there, in the view, and restarting the view's frame lands there) but takes no step
// of the budget. Each row's budget is the least that lets the run end as it ends with the default
// one; a step less cuts it.
TEST(CallFrames, AViewsOutermostInstructionIsStoppedAtButCostsNoStep) {
  struct Row {
    const char* name;
    std::string view;    // the view's code
    bool twice;          // the code calls it twice
    std::uint64_t budget;
    std::string failure;  // how the run fails, or none: it terminates
    std::string last;     // the stop before the end
    std::string cut;      // the stop the run cut one step earlier ends at
  };
  const std::vector<Row> rows = {
      {"a sequence", "{ CAR ; PUSH int 2 ; MUL }", false, 29, "", "code 4:1 | Cell 0=([], 6)", "code 4:23 | Cell 1=[] Cell 0=6"},
      {"one instruction", "{ CAR }", false, 23, "", "code 4:1 | Cell 0=([], 3)", "code 4:23 | Cell 1=[] Cell 0=3"},
      {"a block of one instruction", "{ { CAR } }", false, 25, "", "code 4:1 | Cell 0=([], 3)", "code 4:23 | Cell 1=[] Cell 0=3"},
      {"called twice", "{ UNPAIR ; ADD }", true, 44, "", "code 5:1 | Cell 0=([], 3)", "code 5:23 | Cell 1=[] Cell 0=3"},
      {"failing at once", "{ FAILWITH }", false, 13, "Reached FAILWITH instruction with Pair 3 0",
       "VIEW 5:20 < code 3:40 | Cell 0=(3, 0)", "VIEW 5:20 < code 3:40 | Cell 0=(3, 0)"},
  };
  const std::string gas = "Gas limit exceeded on contract execution.";
  auto startsWith = [](const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; };
  for (const Row& row : rows) {
    const std::string code = std::string("parameter unit;\nstorage int;\ncode { DROP; SELF_ADDRESS; PUSH int 3; VIEW \"v\" int; ASSERT_SOME;\n") +
                             (row.twice ? "       SELF_ADDRESS; SWAP; VIEW \"v\" int; ASSERT_SOME;\n" : "") +
                             "       NIL operation; PAIR };\nview \"v\" int int " + row.view;
    ContractFile f("view_top", code);
    for (std::uint64_t budget : {std::uint64_t{0}, row.budget}) {
      walk::Stops d = drive(f, "Unit", "0", budget);
      ASSERT_GE(d.stops.size(), 2u) << row.name << " budget " << budget;
      const std::vector<std::string> last = lastStops(d, 2);
      if (row.failure.empty()) {
        EXPECT_TRUE(d.ended) << row.name << " budget " << budget << ": " << d.stops.back().text;
        EXPECT_EQ(last.back(), row.last) << row.name << " budget " << budget;
      } else {
        EXPECT_FALSE(d.ended) << row.name << " budget " << budget;
        EXPECT_TRUE(startsWith(d.stops.back().text, row.failure)) << row.name << " budget " << budget << ": " << d.stops.back().text;
        EXPECT_EQ(last, (std::vector<std::string>{row.last, "exception " + row.last})) << row.name << " budget " << budget;
      }
    }
    walk::Stops cut = drive(f, "Unit", "0", row.budget - 1);
    ASSERT_FALSE(cut.stops.empty()) << row.name;
    EXPECT_FALSE(cut.ended) << row.name;
    EXPECT_TRUE(startsWith(cut.stops.back().text, gas)) << row.name << ": " << cut.stops.back().text;
    EXPECT_EQ(stopText(cut.stops.back()), "exception " + row.cut) << row.name;
    if (!startsWith(row.last, "VIEW")) continue;
    // Ended in the view: restarting its frame from the exception stop lands at its one stop.
    for (std::uint64_t budget : {row.budget, row.budget - 1}) {
      Driver d(launchArgs(f.path(), "Unit", "0", budget));
      const std::string at = d.stepToTheEnd().at;
      ASSERT_TRUE(startsWith(at, "exception")) << row.name << " budget " << budget << ": " << at;
      EXPECT_EQ(d.move("restartFrame", R"({"frameId":)" + d.frameId(0) + "}"), row.last) << row.name << " budget " << budget;
    }
  }
}

// A name a stop waits to give (a lambda's argument, the value a block binds) never passes into
// another call's frame or past a return: at a call's first stop the input is named as the same
// call from located code names it, and after a call returns its result is unnamed. A name given
// inside a macro's code stays inside the macro: the value the macro builds after it is unnamed.
TEST(CallFrames, ANameStaysWhileTheValueItNamesIsThere) {
  struct Row {
    std::string name;
    std::string code;
    std::string parameter;
    std::string from;                // the first stop compared: the first one whose text starts so
    std::vector<std::string> stops;  // from there
  };
  const char* const view = "view \"dbl\" int int { CAR ; PUSH int 2 ; MUL };";
  std::vector<Row> rows = {
      // Unpacked code calls a lambda that runs no located code, then a view: the view's input is
      // unnamed, as without the first call.
      {"a view after a call that ran no located code",
       std::string("parameter unit;\nstorage int;\ncode { DROP;\n"
                   "       PUSH (lambda int int) { SELF_ADDRESS ; SWAP ; LAMBDA int int {} ; SWAP ; EXEC ; VIEW \"dbl\" int ; ASSERT_SOME };\n"
                   "       PACK; UNPACK (lambda int int); ASSERT_SOME;\n"
                   "       PUSH int 4; EXEC;\n"
                   "       NIL operation; PAIR };\n") + view,
       "Unit", "VIEW", {"VIEW 8:22 < code 6:20 | Cell 0=(4, 0)", "VIEW 8:28 < code 6:20 | Cell 0=4"}},
      // Unpacked code calls a written lambda, then one that runs no located code, and returns:
      // after the located call, its result is unnamed.
      {"a return after a call that ran no located code",
       "parameter unit;\nstorage int;\ncode { DROP;\n"
       "       PUSH (lambda (lambda int int) int) { PUSH int 1 ; EXEC ; LAMBDA int int {} ; SWAP ; EXEC };\n"
       "       PACK; UNPACK (lambda (lambda int int) int); ASSERT_SOME;\n"
       "       LAMBDA int int { PUSH int 2 ; MUL };\n"
       "       EXEC;\n"
       "       NIL operation; PAIR }",
       "Unit", "code 8:8", {"code 8:8 | Cell 0=2"}},
      // ... then a written lambda: its argument is "Exec", as a located call names it.
      {"a written lambda after a call that ran no located code",
       "parameter unit;\nstorage int;\ncode { DROP;\n"
       "       PUSH (lambda (lambda int int) int) { LAMBDA int int {} ; PUSH int 4 ; EXEC ; EXEC };\n"
       "       PACK; UNPACK (lambda (lambda int int) int); ASSERT_SOME;\n"
       "       LAMBDA int int { PUSH int 2 ; MUL };\n"
       "       EXEC;\n"
       "       NIL operation; PAIR }",
       "Unit", "code 7:8", {kAtTheExec, "LAMBDA 6:25 < code 7:8 | Exec=4", "LAMBDA 6:38 < code 7:8 | Cell 1=2 Cell 0=4", "code 8:8 | Cell 0=8"}},
      // A written lambda called by unpacked code ends in an empty branch: the value it binds is
      // not the name of the view's input the unpacked code calls next.
      {"a view after a lambda that ends in an empty branch",
       "parameter unit;\nstorage int;\ncode { DROP;\n"
       "       PUSH (lambda (lambda int int) int) { PUSH int 2 ; EXEC ; SELF_ADDRESS ; SWAP ; VIEW \"w\" int ; IF_NONE { PUSH int 0 } {} };\n"
       "       PACK; UNPACK (lambda (lambda int int) int); ASSERT_SOME;\n"
       "       LAMBDA int int { SOME ; IF_NONE { PUSH int 7 } {} };\n"
       "       EXEC;\n"
       "       NIL operation; PAIR };\n"
       "view \"w\" int int { CAR ; PUSH int 1 ; ADD };",
       "Unit", "code 7:8",
       {kAtTheExec, "LAMBDA 6:25 < code 7:8 | Exec=2", "LAMBDA 6:32 < code 7:8 | Cell 0=Some 2", "VIEW 9:20 < code 7:8 | Cell 0=(2, 0)",
        "VIEW 9:26 < code 7:8 | Cell 0=2", "VIEW 9:39 < code 7:8 | Cell 1=1 Cell 0=2", "code 8:8 | Cell 0=3"}},
      // Located code calls unpacked code that calls a lambda: after the located call returns, its
      // result is unnamed.
      {"the result of a call whose code calls another",
       "parameter int;\nstorage int;\ncode { CAR ;\n"
       "       PUSH (lambda int int) { LAMBDA int int { PUSH int 1 ; ADD } ; SWAP ; EXEC } ;\n"
       "       PACK ; UNPACK (lambda int int) ; ASSERT_SOME ;\n"
       "       SWAP ; EXEC ;\n"
       "       NIL operation ; PAIR }",
       "3", "code 7:8", {"code 7:8 | Cell 0=4"}},
      // The same call made by a written lambda.
      {"the result of a written lambda's call of unpacked code",
       "parameter int;\nstorage int;\ncode { CAR ;\n"
       "       LAMBDA int int { PUSH (lambda int int) { PUSH int 1 ; ADD } ; PACK ; UNPACK (lambda int int) ; ASSERT_SOME ; SWAP ; EXEC } ;\n"
       "       SWAP ; EXEC ;\n"
       "       NIL operation ; PAIR }",
       "3", "code 6:8", {"code 6:8 | Cell 0=4"}},
      // A written lambda ending in an empty branch, called by located code: past its return the
      // caller's stop does not name the value the branch bound.
      {"the result of a lambda that ends in an empty branch",
       "parameter int;\nstorage int;\ncode { CAR ;\n"
       "       LAMBDA int int { SOME ; IF_NONE { PUSH int 7 } {} } ;\n"
       "       SWAP ; EXEC ;\n"
       "       NIL operation ; PAIR }",
       "3", "LAMBDA 4:32", {"LAMBDA 4:32 < code 5:15 | Cell 0=Some 3", "code 6:8 | Cell 0=3"}},
  };
  // A lambda of braced blocks only runs no instruction: after the call its result is unnamed, as
  // after `{}`, and a cell a DIP keeps below the call is no argument either.
  for (const std::string body : {"{}", "{ {} }", "{ { {} } }", "{ {} ; {} }", "{ DUP ; DROP }"}) {
    rows.push_back({"a lambda of braced blocks", "parameter int;\nstorage int;\ncode { CAR ;\n       LAMBDA int int " + body +
                                                     " ;\n       SWAP ; EXEC ;\n       NIL operation ; PAIR }",
                    "3", "code 6:8", {"code 6:8 | Cell 0=3"}});
    rows.push_back({"a lambda of braced blocks under a DIP",
                    "parameter int;\nstorage int;\ncode { CAR ; DUP ;\n       LAMBDA int int " + body +
                        " ;\n       SWAP ; DIP { SWAP ; EXEC } ;\n       DROP ; NIL operation ; PAIR }",
                    "3", "code 6:8", {"code 6:8 | Cell 1=3 Cell 0=3"}});
  }
  rows.push_back({"a lambda ending in an empty braced branch",
                  "parameter int;\nstorage int;\ncode { CAR ;\n       LAMBDA (option int) int { IF_NONE { PUSH int 0 } { {} } } ;\n"
                  "       SWAP ; SOME ; EXEC ;\n       NIL operation ; PAIR }",
                  "3", "code 6:8", {"code 6:8 | Cell 0=3"}});
  // The pair (3, Some 3), its cdr mapped by `map`'s code, then its cdr taken (5:8).
  auto mapped = [](const std::string& map, const std::string& body) {
    return "parameter int;\nstorage int;\ncode { CAR ; DUP ; SOME ; SWAP ; PAIR ;\n       " + map + " { " + body +
           " } ;\n       CDR ; NIL operation ; PAIR }";
  };
  for (const char* body : {"ASSERT_SOME", "IF_NONE { PUSH int 0 } {}", "IF_SOME {} { PUSH int 0 }", "ASSERT_SOME ; LEFT int ; IF_LEFT {} { DROP ; PUSH int 0 }"})
    rows.push_back({"a name given inside MAP_CDR's code", mapped("MAP_CDR", body), "3", "code 5:8", {"code 5:8 | Cell 0=(3, 3)"}});
  rows.push_back({"a name given inside MAP_CAR's code",
                  "parameter int;\nstorage int;\ncode { CAR ; DUP ; SOME ; PAIR ;\n       MAP_CAR { ASSERT_SOME } ;\n"
                  "       CAR ; NIL operation ; PAIR }",
                  "3", "code 5:8", {"code 5:8 | Cell 0=(3, 3)"}});
  rows.push_back({"a name given inside MAP_CDDR's code",
                  "parameter int;\nstorage int;\ncode { CAR ; DUP ; SOME ; PUSH int 0 ; PAIR ; SWAP ; PAIR ;\n"
                  "       MAP_CDDR { ASSERT_SOME } ;\n       CDR ; CDR ; NIL operation ; PAIR }",
                  "3", "code 5:8", {"code 5:8 | Cell 0=(3, (0, 3))"}});
  // Inside the macro the name stands, as written out.
  rows.push_back({"a name given inside MAP_CDR's code, inside it", mapped("MAP_CDR", "ASSERT_SOME ; PUSH int 1 ; ADD"), "3",
                  "code 4:32", {"code 4:32 | Some=3 Cell 0=(3, Some 3)"}});
  // A name shows at the first stop of its block's code only, even where its value stays.
  rows.push_back({"a lambda's argument after its first stop",
                  "parameter int;\nstorage int;\ncode { CAR ;\n       LAMBDA int int { PUSH int 1 ; DROP } ;\n       SWAP ; EXEC ;\n"
                  "       NIL operation ; PAIR }",
                  "3", "LAMBDA 4:25", {"LAMBDA 4:25 < code 5:15 | Exec=3", "LAMBDA 4:38 < code 5:15 | Cell 1=1 Cell 0=3"}});
  // The name a macro gives itself stands past it, as the same code written out gives it.
  rows.push_back({"a name given by IF_SOME", "parameter int;\nstorage int;\ncode { CAR ; SOME ;\n       IF_SOME {} { PUSH int 0 } ;\n"
                  "       NIL operation ; PAIR }", "3", "code 5:8", {"code 5:8 | Some=3"}});
  // A name passed on as it is stays, as with the same code written out; one whose value a loop's
  // next turn or end replaces, or a MAP builds into its list, goes. `twice` holds the code on line
  // 4, `then` the code starting line 5, on the parameter 3 twice.
  auto twice = [](const std::string& code, const std::string& then) {
    return "parameter int;\nstorage int;\ncode { CAR ; DUP ;\n       " + code + " ;\n       " + then + " ; NIL operation ; PAIR }";
  };
  const std::vector<std::pair<std::string, std::string>> passedOn = {
      {"IFCMPEQ", "DUP ; PUSH int 3 ; IFCMPEQ { SOME ; ASSERT_SOME } { DROP ; PUSH int 6 }"},
      {"IFNEQ", "DUP ; PUSH int 3 ; COMPARE ; IFNEQ { DROP ; PUSH int 6 } { SOME ; IF_NONE { PUSH int 0 } {} }"},
      {"IF written out", "DUP ; PUSH int 3 ; COMPARE ; EQ ; IF { SOME ; ASSERT_SOME } { DROP ; PUSH int 6 }"},
      {"IF_SOME", "SOME ; IF_SOME { SOME ; ASSERT_SOME } { PUSH int 6 }"},
      {"IF_NONE", "SOME ; IF_NONE { PUSH int 0 } {}"},
  };
  for (const auto& [name, code] : passedOn)
    rows.push_back({"a name passed on by " + name, twice(code, "ADD"), "3", "code 5:8", {"code 5:8 | Some=3 Cell 0=3"}});
  rows.push_back({"a name passed on by DIIP", twice("DUP ; DIIP { SOME ; ASSERT_SOME }", "DROP ; ADD"), "3", "code 5:8",
                  {"code 5:8 | Cell 2=3 Cell 1=3 Some=3"}});
  rows.push_back({"a name passed on by DIP", twice("DIP { SOME ; IF_NONE { PUSH int 0 } {} }", "ADD"), "3", "code 5:8",
                  {"code 5:8 | Cell 1=3 Some=3"}});
  rows.push_back({"a MAP's next element and its list", twice("DROP ; PUSH (list (option int)) { Some 1 ; Some 2 } ; MAP { ASSERT_SOME }", "SIZE ; ADD"),
                  "3", "code 4:68", {"code 4:68 | Map=Some 1 Cell 0=3", "code 4:68 | Cell 1=Some 2 Cell 0=3", "code 5:8 | Cell 1=[1, 2] Cell 0=3"}});
  rows.push_back({"a MAP's list after an empty branch", twice("DROP ; PUSH (list (option int)) { Some 1 ; None } ; MAP { IF_NONE { PUSH int 0 } {} }", "SIZE ; ADD"),
                  "3", "code 4:66", {"code 4:66 | Map=Some 1 Cell 0=3", "code 4:66 | Cell 1=None Cell 0=3", "code 4:76 | Cell 0=3", "code 5:8 | Cell 1=[1, 0] Cell 0=3"}});
  rows.push_back({"a MAP's next element after IF_LEFT", twice("DROP ; PUSH (list (or int int)) { Left 1 ; Right 2 } ; MAP { IF_LEFT {} { PUSH int 1 ; ADD } }", "SIZE ; ADD"),
                  "3", "code 4:69", {"code 4:69 | Map=Left 1 Cell 0=3", "code 4:69 | Cell 1=Right 2 Cell 0=3", "code 4:82 | Right=2 Cell 0=3", "code 4:95 | Cell 2=1 Cell 1=2 Cell 0=3", "code 5:8 | Cell 1=[1, 3] Cell 0=3"}});
  rows.push_back({"the list of MAP {}", twice("DROP ; PUSH (list int) { 1 ; 2 } ; MAP {}", "SIZE ; ADD"), "3", "code 4:43",
                  {"code 4:43 | Cell 1=[1, 2] Cell 0=3", "code 5:8 | Cell 1=[1, 2] Cell 0=3"}});
  rows.push_back({"the list of a MAP over no element", twice("DROP ; PUSH (list int) {} ; MAP { PUSH int 1 ; ADD }", "SIZE ; ADD"), "3", "code 4:36",
                  {"code 4:36 | Cell 1=[] Cell 0=3", "code 5:8 | Cell 1=[] Cell 0=3"}});
  rows.push_back({"an ITER's next turn", twice("DROP ; PUSH (list (option int)) { Some 1 ; Some 2 } ; ITER { ASSERT_SOME ; DROP }", "DUP ; ADD"), "3",
                  "code 4:69 | Iter=Some 2", {"code 4:69 | Iter=Some 2 Cell 0=3", "code 4:83 | Some=2 Cell 0=3", "code 4:62 | Cell 1=[] Cell 0=3", "code 5:8 | Cell 0=3"}});
  // A map's entry is built for each turn: "Iter" names it all the same.
  rows.push_back({"an ITER's turns over a map",
                  "parameter int;\nstorage int;\ncode { CAR ;\n       PUSH (map int int) { Elt 1 2 ; Elt 3 4 } ; ITER { CDR ; ADD } ;\n"
                  "       NIL operation ; PAIR }",
                  "3", "code 4:58",
                  {"code 4:58 | Iter=(1, 2) Cell 0=3", "code 4:64 | Cell 1=2 Cell 0=3", "code 4:51 | Cell 1={3 -> 4} Cell 0=5",
                   "code 4:58 | Iter=(3, 4) Cell 0=5", "code 4:64 | Cell 1=4 Cell 0=5", "code 4:51 | Cell 1={} Cell 0=9"}});
  rows.push_back({"a LOOP's condition", twice("DROP ; PUSH bool True ; LOOP { PUSH (option bool) (Some False) ; ASSERT_SOME }", "DUP ; ADD"), "3",
                  "code 4:73", {"code 4:73 | Cell 1=Some False Cell 0=3", "code 4:32 | Cell 1=False Cell 0=3", "code 5:8 | Cell 0=3"}});
  rows.push_back({"a LOOP_LEFT's exit", twice("DROP ; PUSH int 0 ; LEFT int ; LOOP_LEFT { SOME ; ASSERT_SOME ; RIGHT int }", "ADD"), "3", "code 4:72",
                  {"code 4:72 | Some=0 Cell 0=3", "code 4:39 | Cell 1=Right 0 Cell 0=3", "code 5:8 | Cell 1=0 Cell 0=3"}});
  // A loop's turn takes the top of what its body left; a value a DIP ending the body named below
  // it keeps its name, one cell further down under ITER's rest of the list.
  rows.push_back({"a LOOP's turn past a DIP", twice("PUSH bool True ; LOOP { PUSH bool False ; DIP { SOME ; ASSERT_SOME } }", "ADD"), "3",
                  "DIP 4:63", {"DIP 4:63 < code 4:50 | Cell 2=False Cell 1=Some 3 Cell 0=3", "code 4:25 | Cell 2=False Some=3 Cell 0=3", "code 5:8 | Cell 1=3 Cell 0=3"}});
  rows.push_back({"a LOOP's turn past a DIP 0", twice("PUSH bool True ; LOOP { PUSH bool False ; DIP 0 { SOME ; ASSERT_SOME } }", "ADD"), "3",
                  "DIP 0 4:65", {"DIP 0 4:65 < code 4:50 | Cell 2=Some False Cell 1=3 Cell 0=3", "code 4:25 | Cell 2=False Cell 1=3 Cell 0=3"}});
  rows.push_back({"an ITER's turns past a DIP", twice("PUSH (list int) { 1 ; 2 } ; ITER { ADD ; DIP { SOME ; ASSERT_SOME } }", "ADD"), "3",
                  "code 4:36 | Cell 2=[2]",
                  {"code 4:36 | Cell 2=[2] Cell 1=4 Some=3", "code 4:43 | Iter=2 Cell 1=4 Cell 0=3", "code 4:49 | Cell 1=6 Cell 0=3",
                   "DIP 4:55 < code 4:49 | Cell 1=6 Cell 0=3", "DIP 4:62 < code 4:49 | Cell 1=6 Cell 0=Some 3", "code 4:36 | Cell 2=[] Cell 1=6 Some=3",
                   "code 5:8 | Cell 1=6 Cell 0=3"}});
  rows.push_back({"an ITER's turn past a DIP 2", twice("PUSH int 7 ; PUSH (list int) { 1 } ; ITER { ADD ; DIP 2 { SOME ; ASSERT_SOME } }", "DROP ; ADD"),
                  "3", "code 4:45 | Cell 3=[]", {"code 4:45 | Cell 3=[] Cell 2=8 Cell 1=3 Some=3", "code 5:8 | Cell 2=8 Cell 1=3 Cell 0=3"}});
  rows.push_back({"a LOOP_LEFT's exit past a DIP", twice("PUSH int 0 ; LEFT int ; LOOP_LEFT { RIGHT int ; DIP { SOME ; ASSERT_SOME } }", "ADD ; ADD"),
                  "3", "DIP 4:69", {"DIP 4:69 < code 4:56 | Cell 2=Right 0 Cell 1=Some 3 Cell 0=3", "code 4:32 | Cell 2=Right 0 Some=3 Cell 0=3", "code 5:8 | Cell 2=0 Cell 1=3 Cell 0=3"}});
  rows.push_back({"a MAP's turn and end past a DIP", twice("PUSH (list int) { 1 ; 2 } ; MAP { DIP { SOME ; IF_NONE { PUSH int 0 } {} } }", "DROP ; ADD"),
                  "3", "code 4:42",
                  {"code 4:42 | Map=1 Cell 1=3 Cell 0=3", "DIP 4:48 < code 4:42 | Cell 2=1 Cell 1=3 Cell 0=3", "DIP 4:55 < code 4:42 | Cell 2=1 Cell 1=Some 3 Cell 0=3",
                   "code 4:42 | Cell 2=2 Some=3 Cell 0=3", "DIP 4:48 < code 4:42 | Cell 2=2 Cell 1=3 Cell 0=3",
                   "DIP 4:55 < code 4:42 | Cell 2=2 Cell 1=Some 3 Cell 0=3", "code 5:8 | Cell 2=[1, 2] Some=3 Cell 0=3", "code 5:15 | Cell 1=3 Cell 0=3"}});
  // A MAP_C[AD]+R's own code builds its pair past the code written in it: of the value MAP_CDR's
  // DIP named below, the pair; MAP_CAR's DIP names the cell below the pair, which stays.
  rows.push_back({"MAP_CAR past a DIP", twice("PUSH (pair int int) (Pair 4 5) ; MAP_CAR { DIP { SOME ; ASSERT_SOME } }", "DROP ; ADD"), "3",
                  "DIP 4:64", {"DIP 4:64 < code 4:51 | Cell 2=4 Cell 1=Some 3 Cell 0=3", "code 5:8 | Cell 2=(4, 5) Some=3 Cell 0=3", "code 5:15 | Cell 1=3 Cell 0=3"}});
  rows.push_back({"MAP_CDR past a DIP",
                  twice("PUSH (pair int int) (Pair 4 5) ; MAP_CDR { DIP { SOME ; IF_NONE { PUSH (pair int int) (Pair 0 0) } {} } }", "DROP ; ADD"), "3",
                  "DIP 4:64", {"DIP 4:64 < code 4:51 | Cell 3=5 Cell 2=Some (4, 5) Cell 1=3 Cell 0=3", "code 5:8 | Cell 2=(4, 5) Cell 1=3 Cell 0=3"}});
  // A block in a MAP_C[AD]+R's code that reaches below the pair, at any depth and by any way down:
  // the cell it names stays named past the macro, counted from the bottom.
  struct Deep {
    std::string map, pair, shown, code;
  };
  const std::vector<Deep> deep = {
      {"MAP_CDR", "(pair int int) (Pair 4 5)", "(4, 5)", "DIP 2 { SOME ; ASSERT_SOME }"},
      {"MAP_CDR", "(pair int int) (Pair 4 5)", "(4, 5)", "DIP { DIP { SOME ; ASSERT_SOME } }"},
      {"MAP_CDR", "(pair int int) (Pair 4 5)", "(4, 5)", "DIIP { SOME ; ASSERT_SOME }"},
      {"MAP_CDR", "(pair int int) (Pair 4 5)", "(4, 5)", "DIP 2 { SOME ; IF_NONE { PUSH int 0 } {} }"},
      {"MAP_CDR", "(pair int int) (Pair 4 5)", "(4, 5)", "DIP { DIP { LEFT nat ; IF_LEFT {} { INT } } }"},
      {"MAP_CAR", "(pair int int) (Pair 4 5)", "(4, 5)", "DIP { SOME ; ASSERT_SOME }"},
      {"MAP_CADR", "(pair (pair int int) int) (Pair (Pair 4 5) 6)", "((4, 5), 6)", "DIP 2 { SOME ; ASSERT_SOME }"},
      {"MAP_CDDR", "(pair int (pair int int)) (Pair 4 (Pair 5 6))", "(4, (5, 6))", "DIP 2 { SOME ; ASSERT_SOME }"},
      {"MAP_CAAR", "(pair (pair int int) int) (Pair (Pair 4 5) 6)", "((4, 5), 6)", "DIP { SOME ; ASSERT_SOME }"},
  };
  for (const Deep& d : deep) {
    const std::string name = d.code.find("LEFT") != std::string::npos ? "Left" : "Some";
    rows.push_back({d.map + " { " + d.code + " } naming below its pair",
                    twice("PUSH " + d.pair + " ; " + d.map + " { " + d.code + " }", "DROP ; ADD"), "3", "code 5:8",
                    {"code 5:8 | Cell 2=" + d.shown + " " + name + "=3 Cell 0=3", "code 5:15 | Cell 1=3 Cell 0=3"}});
  }
  // The same inside a DIP, whose hidden cell stands on top, and inside a lambda, whose stack is
  // its own.
  rows.push_back({"MAP_CDR { DIP 2 } naming below its pair inside a DIP",
                  twice("PUSH int 9 ; DIP { DUP ; PUSH (pair int int) (Pair 4 5) ; MAP_CDR { DIP 2 { SOME ; ASSERT_SOME } } ;\n"
                        "             DROP ; ADD } ; DROP",
                        "ADD"),
                  "3", "DIP 5:14",
                  {"DIP 5:14 < code 4:21 | Cell 4=9 Cell 3=(4, 5) Some=3 Cell 1=3 Cell 0=3", "DIP 5:21 < code 4:21 | Cell 3=9 Cell 2=3 Cell 1=3 Cell 0=3"}});
  rows.push_back({"MAP_CDR { DIP 2 } naming below its pair inside a lambda",
                  twice("LAMBDA int int { DUP ; PUSH (pair int int) (Pair 4 5) ; MAP_CDR { DIP 2 { SOME ; ASSERT_SOME } } ;\n"
                        "             DROP ; ADD } ; SWAP ; EXEC",
                        "ADD"),
                  "3", "LAMBDA 5:14", {"LAMBDA 5:14 < code 5:36 | Cell 2=(4, 5) Some=3 Cell 0=3", "LAMBDA 5:21 < code 5:36 | Cell 1=3 Cell 0=3"}});
  // The run failing at the stop after the macro: its exception stop names the cell as that stop.
  rows.push_back({"MAP_CDR { DIP 2 } naming below its pair, then failing",
                  "parameter int;\nstorage int;\ncode { CAR ; DUP ;\n       PUSH (pair int int) (Pair 4 5) ; MAP_CDR { DIP 2 { SOME ; ASSERT_SOME } } ;\n"
                  "       FAILWITH }",
                  "3", "code 5:8",
                  {"code 5:8 | Cell 2=(4, 5) Some=3 Cell 0=3", "exception code 5:8 | Cell 2=(4, 5) Some=3 Cell 0=3"}});
  // Three cells down: the bottom one.
  rows.push_back({"MAP_CDR { DIP 3 } naming below its pair",
                  twice("PUSH (pair int int) (Pair 4 5) ; MAP_CDR { DIP 3 { SOME ; ASSERT_SOME } }", "DROP ; ADD"), "3", "code 5:8",
                  {"code 5:8 | Cell 2=(4, 5) Cell 1=3 Some=3"}});
  for (const Row& row : rows) {
    ContractFile f("names", row.code);
    std::vector<std::string> all = stopTexts(drive(f, row.parameter, "0"));
    auto from = std::find_if(all.begin(), all.end(), [&](const std::string& t) { return t.rfind(row.from, 0) == 0; });
    ASSERT_NE(from, all.end()) << row.name << ": no stop starts with " << row.from << " of " << ::testing::PrintToString(all);
    EXPECT_EQ(std::vector<std::string>(from, std::min(all.end(), from + static_cast<std::ptrdiff_t>(row.stops.size()))), row.stops)
        << row.name;
  }
}

}  // namespace call_frames_test
}  // namespace
}  // namespace tarvek::test::dap
