// Step commands: direction, reason text, traversal over the granularity and the dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek/debugger/dap/step_command.hpp"

namespace tarvek::debugger::dap {
namespace {
namespace spine_step_command_test {

using G = std::optional<std::string>;

// CStepIn, CStepOut and CRestartFrame are built without a direction: the first two count as
// forward, the restart as backward. A continue has the reason "breakpoint" whichever way it runs.
TEST(SpineStepCommand, DirectionAndReasonText) {
  struct Case {
    RequestStepCommand command;
    Direction direction;
    std::string reason;
  } cases[] = {
      {CNext<G>{Direction::Forward, {}}, Direction::Forward, "step"},
      {CNext<G>{Direction::Backward, {}}, Direction::Backward, "step"},
      {CStepIn<G>{{}}, Direction::Forward, "step"},
      {CStepOut<G>{{}}, Direction::Forward, "step"},
      {CContinue{Direction::Forward}, Direction::Forward, "breakpoint"},
      {CContinue{Direction::Backward}, Direction::Backward, "breakpoint"},
      {CRestartFrame{2}, Direction::Backward, "restart"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stepCommandDirection(c.command), c.direction) << c.command.index();
    EXPECT_EQ(stepCommandReasonText(c.command), c.reason) << c.command.index();
  }
}

TEST(SpineStepCommand, TraversalRunsTheCheckOnlyOnAGranularity) {
  int calls = 0;
  auto refuse = [&](const G&) -> util::Expected<int, std::string> {
    ++calls;
    return util::makeUnexpected(std::string("no"));
  };
  // An absent granularity is still handed to the check: the CStepIn and CStepOut here hold an
  // empty optional, and calls must be 1 for them too.
  for (RequestStepCommand c : {RequestStepCommand(CNext<G>{Direction::Backward, "line"}),
                               RequestStepCommand(CStepIn<G>{{}}), RequestStepCommand(CStepOut<G>{{}})}) {
    calls = 0;
    auto r = traverseGranularity<int, G, std::string>(c, refuse);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no");
    EXPECT_EQ(calls, 1);
  }
  // These two carry no granularity, so even a check that refuses everything is not asked, and the
  // command comes through as the same alternative.
  for (RequestStepCommand c : {RequestStepCommand(CContinue{Direction::Backward}),
                               RequestStepCommand(CRestartFrame{4})}) {
    calls = 0;
    auto r = traverseGranularity<int, G, std::string>(c, refuse);
    ASSERT_TRUE(r);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r.value().index(), c.index());
  }
  // Gives 1 for a granularity that is present and 0 for an empty one, so CNext with "x" becomes
  // CNext<int> with 1 and keeps its Backward direction.
  auto accept = [](const G& g) -> util::Expected<int, std::string> { return g ? 1 : 0; };
  auto r = traverseGranularity<int, G, std::string>(RequestStepCommand(CNext<G>{Direction::Backward, "x"}), accept);
  ASSERT_TRUE(r);
  EXPECT_EQ(std::get<0>(r.value()), (CNext<int>{Direction::Backward, 1}));
  // A restart has no granularity to replace, so the 9 has no effect.
  EXPECT_EQ(std::get<4>(replaceGranularity<int, G>(CRestartFrame{3}, 9)), CRestartFrame{3});
  EXPECT_EQ(std::get<2>(mapGranularity<G>(CStepOut<G>{"ab"}, [](const G& g) { return g->size(); })).granularity, 2u);
}

// A navigation stand-in that records the moves it is asked for.
struct FakeNav {
  struct Result {
    std::string kind;     // "boundary", "ok", "moved"
    std::string payload;  // of "moved"
    bool operator==(const Result&) const = default;
  };
  // The answer every move gives, set by the test beforehand.
  Result next;
  std::vector<std::string> calls;

  // Overwrites the payload of a move that happened and passes other kinds through, so a boundary
  // keeps its empty payload. Finding "PlainPaused" in a result tells the test that the dispatcher
  // applied this.
  static Result withPlainPaused(Result r) {
    if (r.kind == "moved") r.payload = "PlainPaused";
    return r;
  }
  Result navigateNext(Direction d) { calls.push_back(d == Direction::Forward ? "next F" : "next B"); return next; }
  Result navigateStepIn(Direction d) { calls.push_back(d == Direction::Forward ? "in F" : "in B"); return next; }
  Result navigateStepOut() { calls.push_back("out"); return next; }
  Result navigateRestartFrame(std::int64_t f) { calls.push_back("restart " + std::to_string(f)); return next; }
  Result continueToBreakpoint() { calls.push_back("continue"); return next; }
  Result reverseContinueToBreakpoint() { calls.push_back("reverse"); return next; }
};

TEST(SpineStepCommand, DispatcherRunsTheMoveOfEachCommand) {
  struct Case {
    StepCommand<int> command;
    std::string call;
    // True where the pause is to be reported as plain: for the steps and the restart. The two
    // continues keep the breakpoint payload.
    bool plain;
  } cases[] = {
      {CNext<int>{Direction::Forward, 1}, "next F", true},
      {CNext<int>{Direction::Backward, 2}, "next B", true},
      {CStepIn<int>{3}, "in F", true},
      {CStepOut<int>{4}, "out", true},
      {CContinue{Direction::Forward}, "continue", false},
      {CContinue{Direction::Backward}, "reverse", false},
      {CRestartFrame{5}, "restart 5", true},
  };
  for (const auto& c : cases) {
    FakeNav nav;
    nav.next = {"moved", "BreakpointPaused [1]"};
    auto r = processStepCommand(nav, c.command);
    EXPECT_EQ(nav.calls, std::vector<std::string>{c.call});
    EXPECT_EQ(r.payload, c.plain ? "PlainPaused" : "BreakpointPaused [1]") << c.call;
    nav.next = {"boundary", ""};
    EXPECT_EQ(processStepCommand(nav, c.command), nav.next);
  }
}

}  // namespace spine_step_command_test
}  // namespace
}  // namespace tarvek::debugger::dap
