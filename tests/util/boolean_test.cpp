/*
 * Checks Boolean operations that work on several carriers: plain bool, predicates, deferred
 * actions and results that may fail. The folds and the Any and All wrappers are tested for their
 * neutral values and for how much they evaluate. A second group covers turning a failed result
 * into an InternalError or into an error text. Lambdas with counters and logs record what was
 * actually run, which return values alone would not show.
 */
#include "tarvek/prelude/boolean.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tarvek/prelude/show.hpp"
#include "tarvek/prelude/unsafe.hpp"
#include "tarvek/util/internal_error.hpp"

namespace {
namespace boolean_test {

using namespace tarvek::prelude;
using tarvek::util::InternalError;

TEST(Boolean, TruthValues) {
  EXPECT_TRUE(boolAnd(true, true));
  EXPECT_FALSE(boolAnd(true, false));
  EXPECT_TRUE(boolOr(false, true));
  EXPECT_FALSE(boolNot(true));
  EXPECT_FALSE(boolFalse<bool>());
  EXPECT_TRUE(boolTrue<bool>());
}

TEST(Boolean, FoldsStopAtTheDecidingElement) {
  std::vector<bool> empty;
  // With no elements each fold gives its neutral value: false for or, true for and.
  EXPECT_FALSE(orOf(empty));
  EXPECT_TRUE(andOf(empty));
  EXPECT_FALSE(anyOf([](bool b) { return b; }, empty));
  EXPECT_TRUE(allOf([](bool b) { return b; }, empty));
  std::vector<int> xs{1, 2, 3, 4};
  int calls = 0;
  EXPECT_FALSE(allOf([&](int x) { ++calls; return x < 2; }, xs));
  // 1 passes and 2 fails, so 3 and 4 are never looked at.
  EXPECT_EQ(calls, 2);
  calls = 0;
  EXPECT_TRUE(anyOf([&](int x) { ++calls; return x == 3; }, xs));
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(orOf(std::vector<bool>{false, true, false}));
  // The first element is a separate argument, so the rest may be empty.
  EXPECT_TRUE(orOfNonEmpty(true, std::vector<bool>{}));
  EXPECT_FALSE(andOfNonEmpty(true, std::vector<bool>{true, false}));
}

TEST(Boolean, Functions) {
  auto pos = [](int x) { return x > 0; };
  auto even = [](int x) { return x % 2 == 0; };
  EXPECT_TRUE(fnAnd<bool>(pos, even)(4));
  EXPECT_FALSE(fnAnd<bool>(pos, even)(3));
  EXPECT_TRUE(fnOr<bool>(pos, even)(-2));
  EXPECT_TRUE(fnNot<bool>(pos)(-1));
}

TEST(Boolean, AnyAllWrappers) {
  EXPECT_EQ((Any<bool>{false} + Any<bool>{true}), Any<bool>{true});
  EXPECT_EQ((All<bool>{true} + All<bool>{false}), All<bool>{false});
  EXPECT_EQ(stimes(3, All<bool>{true}), All<bool>{true});
  try {
    (void)stimes(0, All<bool>{true});
    // Reached only when nothing was thrown, so a silent return cannot pass.
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "stimes: positive multiplier expected");
  }
  EXPECT_EQ(showText(Any<bool>{true}), "Any {getAny = True}");
  EXPECT_EQ(tarvek::util::showPrec(11, All<bool>{false}), "(All {getAll = False})");
  EXPECT_EQ(showText(std::vector<Any<bool>>{{true}, {false}}),
            "[Any {getAny = True},Any {getAny = False}]");
}

TEST(Unsafe, LeftBecomesInternalError) {
  using E = tarvek::util::Expected<int, int>;
  int renders = 0;
  auto render = [&](int e) { ++renders; return "bad " + std::to_string(e); };
  EXPECT_EQ(unsafe(E(5), render), 5);
  // The render function runs for failures alone, so a successful value costs no message.
  EXPECT_EQ(renders, 0);
  try {
    (void)unsafe(E(tarvek::util::makeUnexpected(7)), render);
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "bad 7");
  }
  try {
    (void)unsafe(tarvek::util::Expected<int, std::string>(tarvek::util::makeUnexpected(std::string())));
    FAIL();
  } catch (const InternalError& e) {
    // Without a render function the error string itself becomes the message, even when it is
    // empty.
    EXPECT_STREQ(e.what(), "");
  }
  // Converts the error to text but keeps it in the result and does not throw.
  auto f = failOnLeft(E(tarvek::util::makeUnexpected(1)), render);
  EXPECT_EQ(f.error(), "bad 1");
  EXPECT_EQ(showText(std::optional<int>(-1)), "Just (-1)");
}

}  // namespace boolean_test
}  // namespace

namespace {
namespace boolean_test {

TEST(Boolean, ActionsRunBothOperands) {
  using namespace tarvek::prelude;
  std::vector<int> log;
  std::function<bool()> x = [&] { log.push_back(1); return false; };
  std::function<bool()> y = [&] { log.push_back(2); return true; };
  // x already gives false, yet y must still run: operands here are actions whose effects count, so
  // there is no short cut as in the folds.
  EXPECT_FALSE(boolAnd(x, y)());
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  EXPECT_TRUE(boolOr(x, y)());
  EXPECT_TRUE(boolNot(x)());
  EXPECT_FALSE(boolFalse<std::function<bool()>>()());
}

TEST(Boolean, FailingComputations) {
  using namespace tarvek::prelude;
  using X = tarvek::util::Expected<bool, std::string>;
  X t = true, f = false, e1 = tarvek::util::makeUnexpected(std::string("e1")),
    e2 = tarvek::util::makeUnexpected(std::string("e2"));
  EXPECT_EQ(boolAnd(t, f), X(false));
  // A false left side does not settle an or, so the right side's error comes through.
  EXPECT_EQ(boolOr(f, e2).error(), "e2");
  // When both sides fail, the left error is the one reported.
  EXPECT_EQ(boolAnd(e1, e2).error(), "e1");
  EXPECT_EQ(boolNot(f), X(true));
  EXPECT_EQ(boolTrue<X>(), X(true));
}

}  // namespace boolean_test
}  // namespace
