/*
 * Checks the result type that holds either a value or an error. parseDigit supplies both outcomes,
 * and the tests follow them through access, chaining, moving and the form without a value.
 * Ordinary failures travel as data; only reading the side that is not held raises InternalError.
 */
#include "tarvek/util/expected.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tarvek/util/internal_error.hpp"

namespace {
namespace expected_test {

using tarvek::util::Expected;
using tarvek::util::InternalError;
using tarvek::util::makeUnexpected;
using tarvek::util::Unexpected;

Expected<int, std::string> parseDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return makeUnexpected(std::string("not a digit: ") + c);
}

TEST(Expected, ValueAndError) {
  auto ok = parseDigit('7');
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok.hasValue());
  EXPECT_EQ(ok.value(), 7);
  EXPECT_EQ(*ok, 7);
  auto bad = parseDigit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "not a digit: x");
  EXPECT_EQ(bad.valueOr(-1), -1);
}

TEST(Expected, WrongSideAccessIsInternalError) {
  EXPECT_THROW((void)parseDigit('x').value(), InternalError);
  EXPECT_THROW((void)parseDigit('1').error(), InternalError);
}

TEST(Expected, SameTypeOnBothSides) {
  Expected<std::string, std::string> v = std::string("v");
  // With the same type on both sides a plain string becomes the value, so the Unexpected wrapper
  // is what marks this one as an error.
  Expected<std::string, std::string> e = Unexpected(std::string("e"));
  EXPECT_TRUE(v.hasValue());
  EXPECT_EQ(v->size(), 1u);
  EXPECT_FALSE(e.hasValue());
  EXPECT_EQ(e.error(), "e");
  EXPECT_FALSE(v == e);
}

TEST(Expected, MapAndThen) {
  auto twice = [](int x) { return 2 * x; };
  EXPECT_EQ(parseDigit('4').map(twice).value(), 8);
  EXPECT_EQ(parseDigit('z').map(twice).error(), "not a digit: z");
  auto next = [](int x) { return parseDigit(static_cast<char>('0' + x + 1)); };
  EXPECT_EQ(parseDigit('3').andThen(next).value(), 4);
  // The step after 9 computes '0' + 10, which is a colon, so the error comes from the second call
  // and not the first.
  EXPECT_EQ(parseDigit('9').andThen(next).error(), "not a digit: :");
  // The message is 13 characters plus the offending one, hence 14; mapError changes the type of
  // the error.
  EXPECT_EQ(parseDigit('q').mapError([](const std::string& s) { return s.size(); }).error(), 14u);
}

TEST(Expected, MoveOnlyValues) {
  Expected<std::unique_ptr<int>, int> p = std::make_unique<int>(5);
  // A unique_ptr cannot be copied, so value() must be called on an rvalue to move the pointer out.
  std::unique_ptr<int> q = std::move(p).value();
  EXPECT_EQ(*q, 5);
}

TEST(Expected, VoidValue) {
  Expected<void, int> ok;
  Expected<void, int> bad = makeUnexpected(3);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error(), 3);
  EXPECT_THROW(bad.value(), InternalError);
  // With no value to pass on, map calls its function without arguments.
  EXPECT_EQ(ok.map([] { return 1; }).value(), 1);
}

TEST(InternalError, WhatIsTheMessage) {
  try {
    tarvek::util::internalError("Maybe.fromJust: Nothing");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Maybe.fromJust: Nothing");
  }
}

}  // namespace expected_test
}  // namespace
