// The Michelson session over a recorded run: stepping, stop reports, the end-of-run report,
// the stack trace, scopes, variables and breakpoints, through the generic handlers.
#include <gtest/gtest.h>

#include <chrono>

#include "../michelson/interpret_test_util.hpp"
#include "tarvek/debugger/dap/handlers.hpp"
#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/michelson_session.hpp"

namespace {
namespace michelson_session_test {

using namespace tarvek::debugger;
using namespace tarvek::debugger::dap;
namespace m = tarvek::michelson;
namespace mt = tarvek::michelson::testing;
namespace t = tarvek::michelson::typed;
using tarvek::util::Json;

// The session's sources are keyed by this value, and the breakpoint test names the same path. The
// stack trace shows the full path and, as the name, only its last component.
const core::MichelsonSource kSrc = core::MichelsonSource(m::parser::MSFile{"dir/c.tz"});

// CDR ; NIL operation ; PAIR on lines 0, 1 and 2, run on Pair 3 5.
t::InstrP contractCode() {
  // Positions given to mt::at are zero-based. On Pair 3 5, CDR leaves 5, NIL puts an empty list on
  // top, and PAIR makes ([], 5), which the end-of-run report splits into operations [] and storage
  // 5.
  return t::Seq(mt::at(0, 2, t::AnnCDR(t::defaultAnns(t::InstrOp::AnnCDR))),
                t::Seq(mt::at(1, 2, t::AnnNIL(t::TOperation(), t::defaultAnns(t::InstrOp::AnnNIL, {t::TOperation()}))),
                       mt::at(2, 2, t::AnnPAIR(t::defaultAnns(t::InstrOp::AnnPAIR)))));
}

// Drives the handlers directly, without a process or a transport. GoogleTest builds a new fixture
// for each test, so every test begins at the first snapshot, while the calls within one test share
// the session and move it along.
class MichelsonSession : public ::testing::Test {
protected:
  void SetUp() override {
    auto env = std::make_shared<const m::ContractEnv>(mt::testEnv(1000));
    t::InstrP code = contractCode();
    // The run is recorded here, before any request is handled; the steps in the tests then move
    // over this tape in either direction.
    auto tape = core::collectCodeSnapshots(kSrc, code, m::stackFromValues({t::VPair(t::VInt(3), t::VInt(5))}), "code", env);
    session_ = mkMichelsonSession(mkDebuggerState(kSrc, std::move(tape), code));
  }

  // Runs one handler and gives the JSON of what it sent.
  std::vector<Json> run(const std::function<void(HandlerContext&)>& h) {
    // A new outbox for each call means the result holds only what this handler sent. The
    // environment keeps a pointer to it, so it has to outlive the handler call.
    Outbox outbox(rio_.rcOutputChan, true);
    HandlerEnv env{&outbox, rio_.rcLanguageServerState, false, {}};
    HandlerContext hc{rio_, env, session_};
    h(hc);
    std::vector<Json> out;
    for (const auto& msg : outbox.pending()) out.push_back(dapOutputMessageToJson(msg));
    return out;
  }
  std::vector<Json> step(RequestStepCommand c, const char* command = "next") {
    return run([&](HandlerContext& hc) {
      // Only the first three alternatives of the step command variant get the preparation call.
      // Reordering the variant would silently change which commands these are.
      if (c.index() <= 2) language_.beforeStep(hc);
      handleStepCommand(language_, hc, RequestBase{7, command}, c);
    });
  }
  static std::string at(const Json& j, std::initializer_list<const char*> path) {
    const Json* cur = &j;
    for (const char* k : path) {
      cur = cur->find(k);
      if (!cur) return "<none>";
    }
    return cur->isString() ? cur->asString() : tarvek::util::encodeCompact(*cur);
  }

  RioContext rio_ = newRioContext();
  std::optional<DAPSessionState> session_;
  MichelsonSpecificMessages language_;
};

using G = std::optional<std::string>;

TEST_F(MichelsonSession, InstructionPositionsAndStackTrace) {
  const auto& ds = michelsonState(*session_)._dsSources.at(kSrc);
  EXPECT_EQ(ds._dsInstrLocations, (tarvek::util::FlatSet<core::SrcLoc>{{0, 2}, {1, 2}, {2, 2}}));
  auto out = run([&](HandlerContext& hc) {
    lib::StackTraceRequest q;
    q.seqStackTraceRequest = 4;
    handleMichelsonStackTrace(hc, q);
  });
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(at(out[0], {"body", "stackFrames"}),
            R"([{"canRestart":true,"column":3,"endColumn":3,"endLine":1,"id":1,"line":1,"name":"code","source":{"name":"c.tz","path":"dir/c.tz"}}])");
  EXPECT_EQ(at(out[0], {"body", "totalFrames"}), "1");
}

TEST_F(MichelsonSession, TheInterfaceDisplaysASnapshot) {
  const core::SnapshotP& first = michelsonState(*session_)._dsSnapshots.current();
  // The any holds a copy of the shared pointer type itself, so the implementation must cast back
  // to exactly core::SnapshotP.
  const std::string text = language_.snapshotDisplay(std::any(first));
  EXPECT_EQ(text, core::displayInterpretSnapshot(*first));
  EXPECT_EQ(text.rfind("InterpretSnapshot {issState = ", 0), 0u) << text;
  EXPECT_NE(text.find("issSnapNo = SnapshotNo 0"), std::string::npos) << text;
}

TEST_F(MichelsonSession, SteppingToTheEndReportsTheRun) {
  auto first = step(CNext<G>{core::Direction::Forward, std::nullopt});
  // A step that stops sends two messages, the response and then the stopped event.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(at(first[0], {"command"}), "next");
  EXPECT_EQ(at(first[1], {"body", "reason"}), "step");
  auto back = step(CNext<G>{core::Direction::Backward, std::nullopt}, "stepBack");
  // After one step forward, two steps back reach the start of the tape, which is reported as
  // "entry" rather than "step".
  auto again = step(CNext<G>{core::Direction::Backward, std::nullopt}, "stepBack");
  EXPECT_EQ(at(again[1], {"body", "reason"}), "entry");
  auto end = step(CContinue{core::Direction::Forward}, "continue");
  // Running off the end puts the report between the response and the terminated event, hence three
  // messages instead of two.
  ASSERT_EQ(end.size(), 3u);
  EXPECT_EQ(at(end[1], {"body", "category"}), "stdout");
  EXPECT_EQ(at(end[1], {"body", "output"}), "Execution completed successfully.\n\nOperations:\n[]\n\nStorage:\n5\n");
  EXPECT_EQ(at(end[2], {"event"}), "terminated");
  auto past = step(CContinue{core::Direction::Forward}, "continue");
  EXPECT_EQ(past.size(), 3u);  // the report again
  auto trace = run([&](HandlerContext& hc) { handleMichelsonStackTrace(hc, lib::StackTraceRequest{}); });
  // At the end no instruction is about to run, so there are no frames left to list.
  EXPECT_EQ(at(trace[0], {"body", "totalFrames"}), "0");
  auto refused = step(CNext<G>{core::Direction::Forward, std::string("expression")});
  // A refused granularity gives the error response alone, with no stopped event after it.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(at(refused[0], {"body", "error", "format"}),
            "Unexpected stepping granularity: No custom value is allowed, but 'expression' was passed");
}

TEST_F(MichelsonSession, BreakpointsStopContinue) {
  auto placed = run([&](HandlerContext& hc) {
    lib::SetBreakpointsRequest q;
    q.argumentsSetBreakpointsRequest.sourceSetBreakpointsRequestArguments.pathSource = "dir/c.tz";
    lib::SourceBreakpoint b;
    b.lineSourceBreakpoint = 3;
    q.argumentsSetBreakpointsRequest.breakpointsSetBreakpointsRequestArguments = {b};
    handleSetBreakpoints(language_, hc, q);
  });
  EXPECT_EQ(at(placed[0], {"body", "breakpoints"}),
            R"([{"column":3,"id":0,"line":3,"message":"","source":{"path":"dir/c.tz"},"verified":true}])");
  auto stop = step(CContinue{core::Direction::Forward}, "continue");
  ASSERT_EQ(stop.size(), 2u);
  EXPECT_EQ(at(stop[1], {"body", "reason"}), "breakpoint");
  // This is the id handed out when the breakpoint was placed.
  EXPECT_EQ(at(stop[1], {"body", "hitBreakpointIds"}), "[0]");
  // the instruction about to run is the PAIR at line 3
  auto trace = run([&](HandlerContext& hc) { handleMichelsonStackTrace(hc, lib::StackTraceRequest{}); });
  EXPECT_EQ(at(trace[0], {"body", "stackFrames"}).find(R"("line":3)") != std::string::npos, true);
}

TEST_F(MichelsonSession, ScopesAndStackDifferences) {
  auto scopes = run([&](HandlerContext& hc) {
    lib::ScopesRequest q;
    // Frame ids count from 1 at the innermost frame, so this is the frame the stack trace lists
    // first.
    q.argumentsScopesRequest.frameIdScopesRequestArguments = 1;
    handleMichelsonScopes(hc, q);
  });
  // The stack diff has the fixed reference 2147483647, the largest signed 32-bit integer, far from
  // the small number given to the stack scope.
  EXPECT_EQ(at(scopes[0], {"body", "scopes"}),
            R"([{"expensive":false,"name":"stack","variablesReference":2},{"expensive":false,"name":"stack diff","variablesReference":2147483647}])");
  auto vars = [&](std::int64_t ref) {
    return run([&](HandlerContext& hc) {
      lib::VariablesRequest q;
      q.commandVariablesRequest = "variables";
      q.argumentsVariablesRequest.variablesReferenceVariablesRequestArguments = ref;
      handleMichelsonVariables(hc, q);
    });
  };
  EXPECT_EQ(at(vars(2)[0], {"body", "variables"}).find(R"("name":"Cell 0")") != std::string::npos, true);
  const std::int64_t diffRef = 2147483647;
  // The first snapshot has nothing before it to compare with, so the diff is empty.
  EXPECT_EQ(at(vars(diffRef)[0], {"body", "variables"}), "[]");
  step(CNext<G>{core::Direction::Forward, std::nullopt});  // CDR: Pair 3 5 becomes 5
  auto diff = vars(diffRef);
  EXPECT_EQ(at(diff[0], {"body", "variables"}),
            R"([{"name":"Modified #0","type":"","value":"(3, 5) -> 5","variablesReference":0}])");
  // A reference that no scope gave out makes a failed response with a message for the user, not an
  // empty list.
  auto bad = vars(77);
  EXPECT_EQ(at(bad[0], {"success"}), "false");
  EXPECT_EQ(at(bad[0], {"command"}), "variables");
  EXPECT_EQ(at(bad[0], {"body", "error", "format"}), "Unknown variables reference 77");
  EXPECT_EQ(at(bad[0], {"body", "error", "showUser"}), "true");
}

// The stack trace answers the page asked for: from startFrame (0 when absent), at most levels
// frames (all when absent or 0), and always the count of every frame.
TEST_F(MichelsonSession, TheStackTraceAnswersThePageAskedFor) {
  // DIP { DIP { DIP { DROP } } } on lines 0 to 3: inside, four frames.
  t::InstrP code = mt::at(0, 0, t::DIP(mt::at(1, 0, t::DIP(mt::at(2, 0, t::DIP(mt::at(3, 0, t::DROP())))))));
  auto env = std::make_shared<const m::ContractEnv>(mt::testEnv(1000));
  // Each DIP sets one value aside, so the DROP inside three of them needs a fourth value to
  // remove.
  auto tape = core::collectCodeSnapshots(kSrc, code, m::stackFromValues({t::VInt(1), t::VInt(2), t::VInt(3), t::VInt(4)}),
                                         "code", env);
  // Replaces the session made in SetUp; the run and step helpers use the new one from here on.
  session_ = mkMichelsonSession(mkDebuggerState(kSrc, std::move(tape), code));
  auto trace = [&](std::optional<std::int64_t> start, std::optional<std::int64_t> levels) {
    lib::StackTraceRequest q;
    q.argumentsStackTraceRequest.startFrameStackTraceRequestArguments = start;
    q.argumentsStackTraceRequest.levelsStackTraceRequestArguments = levels;
    // This is the vector's own at, which throws if the handler sent nothing, not the fixture's
    // JSON helper.
    return run([&](HandlerContext& hc) { handleMichelsonStackTrace(hc, q); }).at(0);
  };
  // Steps in until all four frames are open. The bound of 10 keeps a broken step from looping
  // forever; the totalFrames checks below would then fail.
  for (int i = 0; i < 10 && at(trace(std::nullopt, std::nullopt), {"body", "totalFrames"}) != "4"; ++i)
    step(CStepIn<G>{std::nullopt}, "stepIn");
  struct Case {
    std::optional<std::int64_t> start, levels;
    std::vector<std::int64_t> ids;
  };
  // Ids stay those of the full trace: start 1 with levels 2 skips frame 1 and gives 2 and 3. Start
  // 3 with levels 5 is cut to the one frame left, and start 4 gives an empty page. Negative values
  // act as if absent. The INT64_MAX rows would overflow a plain sum of start and levels.
  const Case cases[] = {
      {std::nullopt, std::nullopt, {1, 2, 3, 4}},
      {0, 0, {1, 2, 3, 4}},
      {std::nullopt, 1, {1}},
      {1, 2, {2, 3}},
      {3, 5, {4}},
      {4, std::nullopt, {}},
      {1000000, 1, {}},
      {-1, -1, {1, 2, 3, 4}},
      {2, INT64_MAX, {3, 4}},
      {INT64_MAX, INT64_MAX, {}},
  };
  for (const Case& c : cases) {
    // The -99 only marks an absent value in the failure text.
    SCOPED_TRACE(::testing::Message() << c.start.value_or(-99) << " " << c.levels.value_or(-99));
    Json r = trace(c.start, c.levels);
    EXPECT_EQ(at(r, {"body", "totalFrames"}), "4");
    std::vector<std::int64_t> ids;
    for (const auto& f : r.find("body")->find("stackFrames")->asArray()) ids.push_back(*f.find("id")->asNumber().toInt64());
    EXPECT_EQ(ids, c.ids);
  }
}

// A page of a deep recursion's frames costs the page, not the depth: the innermost and the
// outermost pages of a million calls come about as fast as those of ten thousand.
TEST(MichelsonSessionFrames, APageOfADeepRecursionIsBuiltAlone) {
  const core::SharedSource src("r.tz");
  auto call = std::make_shared<const core::SourceLocation>(core::SourceLocation{src, {4, 6}, {4, 10}});
  auto inside = std::make_shared<const core::SourceLocation>(core::SourceLocation{src, {2, 8}, {2, 11}});
  // Builds the frames by hand, running no code. Each round moves the current top frame to the
  // call, then pushes a LAMBDA placed inside the body. For depth 2 this leaves LAMBDA inside,
  // LAMBDA at the call and "code" at the call, so there is always one frame more than the depth.
  auto recursion = [&](std::size_t depth) {
    core::FrameList frames{core::StackFrame{"code", std::nullopt, nullptr}};
    for (std::size_t i = 0; i < depth; ++i) frames = frames.withFrontPosition(call).pushed("LAMBDA", call, nullptr).withFrontPosition(inside);
    return core::InterpretSnapshot{m::InterpreterState{}, core::InterpretRunningArg{nullptr, *inside, nullptr}, std::move(frames), 0, {}, 1, {}, false};
  };
  auto ids = [](const StackFramesPage& p) {
    std::vector<std::int64_t> r;
    for (const auto& f : p.frames) r.push_back(f.idStackFrame);
    return r;
  };
  // The least time of a few, in seconds, of the innermost and the outermost page of 20 frames.
  auto pages = [&](const core::InterpretSnapshot& s) {
    const std::uint64_t depth = s.issLastStackFrames.size();
    double best = 1e9;
    for (int k = 0; k < 5; ++k) {
      auto t0 = std::chrono::steady_clock::now();
      // Both pages are timed together. The start of the bottom page is an unsigned subtraction, so
      // the list must have at least 20 frames.
      StackFramesPage top = snapshotStackFrames(s, SessionColumns{}, 0, 20), bottom = snapshotStackFrames(s, SessionColumns{}, depth - 20, 20);
      // The clock is read before the checks below, so their cost stays out of the measurement.
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      EXPECT_EQ(top.total, static_cast<std::int64_t>(depth));
      EXPECT_EQ(bottom.total, static_cast<std::int64_t>(depth));
      std::vector<std::int64_t> topIds, bottomIds;
      // With 10001 frames the bottom ids run from 9982 to 10001.
      for (std::int64_t i = 1; i <= 20; ++i) topIds.push_back(i), bottomIds.push_back(static_cast<std::int64_t>(depth) - 20 + i);
      EXPECT_EQ(ids(top), topIds);
      EXPECT_EQ(ids(bottom), bottomIds);
      EXPECT_EQ(top.frames.front().nameStackFrame, "LAMBDA");
      EXPECT_EQ(top.frames.front().lineStackFrame, 3);
      EXPECT_EQ(top.frames.back().lineStackFrame, 5);
      EXPECT_EQ(bottom.frames.back().nameStackFrame, "code");
      EXPECT_EQ(bottom.frames.back().lineStackFrame, 5);
    }
    return best;
  };
  const double shallow = pages(recursion(10000)), deep = pages(recursion(1000000));
  // The depths differ a hundredfold, so a cost dominated by depth would break the tenfold limit.
  // The extra millisecond absorbs timer noise: a shallow time of 0.00002 s allows 0.0012 s.
  EXPECT_LT(deep, 10 * shallow + 0.001) << "a page of 10^4 frames: " << shallow << " s, of 10^6: " << deep << " s";
}

}  // namespace michelson_session_test
}  // namespace
