// The step budget's arithmetic, the starting state of a run and the outcome record as a container.
#include <gtest/gtest.h>

#include "tarvek/michelson/interpret/run_result.hpp"
#include "tarvek/michelson/runtime/dummy.hpp"

namespace tarvek::michelson {
namespace {
namespace interpret_run_result_test {

TEST(InterpretRunResult, RemainingStepsWrapLikeUnsignedWords) {
  constexpr std::uint64_t top = ~0ull;
  // The sum is taken modulo 2^64: top + 2 is 2^64 + 1, which leaves 1. The lines below go under
  // zero, or over the top, in the same way.
  EXPECT_EQ(RemainingSteps{top} + RemainingSteps{2}, RemainingSteps{1});
  EXPECT_EQ(RemainingSteps{0} - RemainingSteps{1}, RemainingSteps{top});
  EXPECT_EQ(-RemainingSteps{1}, RemainingSteps{top});
  EXPECT_EQ(RemainingSteps{1ull << 63} * RemainingSteps{2}, RemainingSteps{0});
  EXPECT_EQ(signumRemainingSteps(RemainingSteps{0}), RemainingSteps{0});
  // The word has no sign, so top counts as positive and gives 1. Read as a signed number it would
  // be -1, and signum and abs would both give other results.
  EXPECT_EQ(signumRemainingSteps(RemainingSteps{top}), RemainingSteps{1});
  EXPECT_EQ(absRemainingSteps(RemainingSteps{top}), RemainingSteps{top});
  EXPECT_EQ(remainingStepsFromInteger(mpz_class(-1)), RemainingSteps{top});
}

TEST(InterpretRunResult, StartingStateAndEnvironment) {
  ContractEnv env = runtime::dummyEnv();
  InterpreterState s = initInterpreterState(GlobalCounter{3}, BigMapCounter{Integer(4)}, env);
  // Both counters come through as given, and 100500 steps are what a run in the dummy environment
  // starts with.
  EXPECT_EQ(s, (InterpreterState{RemainingSteps{100500}, GlobalCounter{3}, BigMapCounter{Integer(4)}}));
  EXPECT_EQ(initialInterpreterState(GlobalCounter{3}, BigMapCounter{Integer(4)}, env), s);
  // A cell with no node and no outer cell is enough here, since the test checks that the pointer
  // is dropped while the step budget stays.
  env.envInstrWrapper = std::make_shared<const WrapperCell>(WrapperCell{nullptr, nullptr});
  ContractEnv r = resetInstrWrapper(env);
  EXPECT_EQ(r.envInstrWrapper, nullptr);
  EXPECT_EQ(r.envStepBudget, env.envStepBudget);
}

TEST(InterpretRunResult, HandleRunResultAndFolds) {
  InterpreterState st = defaultInterpreterState();
  TarvekLogs logs{{"a"}};
  ResultStateLogs<Outcome<int>> ok{7, st, logs};
  auto h = handleRunResult(ok);
  ASSERT_TRUE(h);
  EXPECT_EQ(h.value().rslResult, 7);
  EXPECT_EQ(h.value().rslLogs, logs);
  // The failure moves to the error side and takes the logs along, so what was logged before a
  // failed run ended can still be read.
  ResultStateLogs<Outcome<int>> bad{util::makeUnexpected(MichelsonFailureWithStack<NoExt>{MichelsonGasExhaustion{}, {}}), st, logs};
  auto f = handleRunResult(bad);
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().ieLogs, logs);

  ResultStateLogs<int> r{5, st, logs};
  // Subtraction tells the two folds apart: the right fold computes 5 - 1 = 4, the left one 1 - 5 =
  // -4.
  EXPECT_EQ(foldrResultStateLogs([](int x, int z) { return x - z; }, 1, r), 4);
  EXPECT_EQ(foldlResultStateLogs([](int z, int x) { return z - x; }, 1, r), -4);
  EXPECT_EQ(toListResultStateLogs(r), std::vector<int>{5});
  EXPECT_EQ(lengthResultStateLogs(r), 1u);
  EXPECT_FALSE(nullResultStateLogs(r));
  EXPECT_TRUE(elemResultStateLogs(5, r));
  auto t = traverseResultStateLogs([](int x) -> util::Expected<std::string, int> { return std::to_string(x); }, r);
  ASSERT_TRUE(t);
  EXPECT_EQ(t.value().rslResult, "5");
  EXPECT_EQ(t.value().rslLogs, logs);
  // When the function fails, its error comes back alone, without the state or the logs.
  auto u = traverseResultStateLogs([](int x) -> util::Expected<std::string, int> { return util::makeUnexpected(x); }, r);
  ASSERT_FALSE(u);
  EXPECT_EQ(u.error(), 5);
  EXPECT_EQ(replaceResultStateLogs(std::string("x"), r).rslState, st);
}

}  // namespace interpret_run_result_test
}  // namespace
}  // namespace tarvek::michelson
