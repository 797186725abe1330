/*
 * Checks conversions between fixed-width integers and arbitrary-precision ones. The same
 * out-of-range input is handled in different ways depending on the form used: an error naming the
 * side, an exception with the display text, an empty optional, or a wrapped result. The cases sit
 * on the edges of the ranges, where an error of one would show.
 */
#include "tarvek/prelude/from_integral.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace from_integral_test {

using namespace tarvek::prelude;
using tarvek::util::InternalError;

// Builds the power as a big integer because 2^63 does not fit in int64_t, nor 2^64 in uint64_t,
// the types whose limits are probed.
mpz_class pow2(unsigned k) {
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 2, k);
  return r;
}

TEST(FromIntegral, EitherReportsTheSide) {
  EXPECT_EQ(fromIntegralEither<std::uint8_t>(300).error(), ArithmeticFailure::Overflow);
  EXPECT_EQ(fromIntegralEither<std::uint8_t>(-1).error(), ArithmeticFailure::Underflow);
  EXPECT_EQ(fromIntegralEither<std::uint8_t>(255).value(), 255);
  EXPECT_EQ(fromIntegralEither<std::int64_t>(pow2(63)).error(), ArithmeticFailure::Overflow);
  // The signed range is lopsided: -2^63 is still a value, as checked next, and only one below it
  // underflows, while +2^63 already overflows.
  EXPECT_EQ(fromIntegralEither<std::int64_t>(mpz_class(-pow2(63) - 1)).error(),
            ArithmeticFailure::Underflow);
  EXPECT_EQ(fromIntegralEither<std::int64_t>(mpz_class(-pow2(63))).value(),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(fromIntegralEither<std::uint64_t>(mpz_class(pow2(64) - 1)).value(),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(fromIntegralEither<std::uint64_t>(pow2(64)).error(), ArithmeticFailure::Overflow);
  EXPECT_EQ(fromIntegralEither<mpz_class>(std::numeric_limits<std::uint64_t>::max()).value(),
            pow2(64) - 1);
  // The comparison goes by numeric value: reinterpreted as unsigned, -1 would look like 2^64 - 1
  // and seem to fit.
  EXPECT_EQ(fromIntegralEither<std::uint64_t>(std::int64_t{-1}).error(), ArithmeticFailure::Underflow);
  // 2^31 is one past the largest int32_t, 2147483647. Its bits alone would read as a negative
  // number, yet the failure is reported as overflow.
  EXPECT_EQ(fromIntegralEither<std::int32_t>(std::uint32_t{1u << 31}).error(),
            ArithmeticFailure::Overflow);
  EXPECT_EQ(fromIntegralEither<std::int32_t>(std::int32_t{-7}).value(), -7);
  EXPECT_EQ(toNatural(mpz_class(-5)).error(), ArithmeticFailure::Underflow);
  EXPECT_EQ(toNatural(mpz_class(5)).value(), 5);
}

TEST(FromIntegral, RaisingFormsCarryTheDisplayText) {
  try {
    (void)fromIntegral<std::uint8_t>(300);
    // Reached only if the conversion did not throw, so a silent success cannot pass as a correct
    // message.
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "arithmetic overflow");
  }
  try {
    (void)fromIntegerChecked<std::uint16_t>(mpz_class(-1));
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "arithmetic underflow");
  }
  EXPECT_EQ(fromIntegral<int>(std::int64_t{42}), 42);
}

TEST(FromIntegral, DisplayTexts) {
  EXPECT_EQ(displayText(ArithmeticFailure::LossOfPrecision), "loss of precision");
  EXPECT_EQ(displayText(ArithmeticFailure::DivideByZero), "divide by zero");
  EXPECT_EQ(displayText(ArithmeticFailure::Denormal), "denormal");
  EXPECT_EQ(displayText(ArithmeticFailure::RatioZeroDenominator), "Ratio has zero denominator");
  EXPECT_EQ(tarvek::util::show(ArithmeticFailure::Overflow), "arithmetic overflow");
}

TEST(FromIntegral, OptionalWrappingWidening) {
  EXPECT_FALSE(fromIntegralOptional<std::int8_t>(128).has_value());
  EXPECT_EQ(fromIntegralOptional<std::int8_t>(127), std::optional<std::int8_t>(127));
  EXPECT_EQ(fromIntegralOptional<mpz_class>(-3), std::optional<mpz_class>(-3));
  // Wrapping keeps the value modulo 2^8: 300 - 256 = 44, for a built-in int and a big integer
  // alike.
  EXPECT_EQ(fromIntegralWrapping<std::uint8_t>(300), 44);
  EXPECT_EQ(fromIntegralWrapping<std::uint8_t>(mpz_class(300)), 44);
  // -129 lies one below the range, and adding 256 brings it round to the top, 127.
  EXPECT_EQ(fromIntegralWrapping<std::int8_t>(mpz_class(-129)), 127);
  EXPECT_EQ(fromIntegralWrapping<std::int64_t>(pow2(64) + 5), 5);
  EXPECT_EQ(fromIntegralWidening<std::int64_t>(std::uint32_t{4000000000u}), 4000000000LL);
  EXPECT_EQ(fromIntegralWidening<mpz_class>(std::int8_t{-3}), -3);
  EXPECT_DOUBLE_EQ(fromIntegralToFractional<double>(mpz_class(12345)), 12345.0);
  // Checked at compile time: widening is refused where some source value has no place in the
  // target, here negative numbers for uint64_t and values above 2^31 - 1 for int32_t. A larger
  // size alone is not enough.
  static_assert(!wideningAdmitted<std::int32_t, std::uint64_t>);
  static_assert(!wideningAdmitted<std::uint32_t, std::int32_t>);
}

}  // namespace from_integral_test
}  // namespace
