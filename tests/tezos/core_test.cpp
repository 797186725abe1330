/*
 * Checks mutez amounts, timestamps and chain identifiers: how they are built within their limits,
 * computed with, printed, parsed and carried through JSON. Amounts run from 0 to 2^63 - 1, and
 * many cases sit directly on either side of these ends. Timestamps are counts of picoseconds in
 * big integers, so expected values come from decimal texts through ts and no floating point is
 * involved. Helpers turn thrown or returned errors into texts, so an unexpected success shows up
 * as a mismatch. The later blocks reopen the same namespace and reuse the helpers of the first.
 */
#include "tarvek/tezos/core.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::tezos {
namespace {
namespace core_test {

using util::InternalError;
using util::show;
using util::showPrec;

// 2^63 - 1, the largest value of the 63-bit word and also the largest amount in mutez.
constexpr std::uint64_t kMax = 9223372036854775807ULL;

// Takes the number as text because many of the values used here don't fit any built-in integer
// type.
mpz_class Z(const char* s) { return mpz_class(s); }

// Returns the message of an InternalError thrown by f, or a marker text when nothing was thrown.
// Other exception types pass through and fail the test.
template <class F>
std::string thrownMessage(F&& f) {
  try {
    f();
  } catch (const InternalError& e) {
    return e.what();
  }
  return "<no error>";
}

// ---- the 63-bit word ----

TEST(Word63, WrapsModulo2To63) {
  EXPECT_EQ(word63::add(kMax, 1), 0u);
  // 2^62 * 2 is 2^63, one past the largest value, which wraps to 0. The product still fits in 64
  // bits, so the wrap has to come from cutting it to 63 bits and not from the machine type.
  EXPECT_EQ(word63::mul(4611686018427387904ULL, 2), 0u);
  EXPECT_EQ(word63::sub(0, 1), kMax);
  EXPECT_EQ(word63::negate(0), 0u);
  EXPECT_EQ(word63::negate(1), kMax);
  EXPECT_EQ(word63::fromInteger(-1), kMax);
  EXPECT_EQ(word63::fromInteger(Z("9223372036854775808")), 0u);
  // 2^64 is a multiple of 2^63, so just the 5 remains.
  EXPECT_EQ(word63::fromInteger(Z("18446744073709551621")), 5u);  // 2^64 + 5
  EXPECT_EQ(word63::signum(0), 0u);
  EXPECT_EQ(word63::signum(kMax), 1u);
  EXPECT_EQ(word63::succ(kMax), 0u);
  EXPECT_EQ(word63::pred(0), kMax);
}

TEST(Word63, DivisionAndEnumeration) {
  EXPECT_EQ(word63::quot(7, 2), 3u);
  EXPECT_EQ(word63::rem(7, 2), 1u);
  EXPECT_EQ(thrownMessage([] { (void)word63::quot(5, 0); }), "divide by zero");
  EXPECT_EQ(thrownMessage([] { (void)word63::rem(5, 0); }), "divide by zero");
  EXPECT_EQ(thrownMessage([] { (void)word63::quotRem(5, 0); }), "divide by zero");
  // toEnum checks its range and throws, while fromInteger(-1) above wraps to the largest value.
  EXPECT_EQ(thrownMessage([] { (void)word63::toEnum(-1); }),
            "OddWord: toEnum: Index out of bounds.");
  EXPECT_EQ(word63::enumFromTo(3, 5), (std::vector<std::uint64_t>{3, 4, 5}));
  EXPECT_TRUE(word63::enumFromTo(5, 3).empty());
  // The second argument sets the step: 3 - 1 = 2 gives 1, 3, 5, 7, and 9 would pass the limit of
  // 8. In the next case the step is -3, so the list falls 8, 5, 2 and stops before going below 0.
  EXPECT_EQ(word63::enumFromThenTo(1, 3, 8), (std::vector<std::uint64_t>{1, 3, 5, 7}));
  EXPECT_EQ(word63::enumFromThenTo(8, 5, 0), (std::vector<std::uint64_t>{8, 5, 2}));
  // The value after kMax would wrap to 0 and be within the limit again, so the list has to end
  // here instead of stepping on.
  EXPECT_EQ(word63::enumFromThenTo(kMax - 1, kMax, kMax),
            (std::vector<std::uint64_t>{kMax - 1, kMax}));
}

// ---- checked construction and arithmetic ----

TEST(Mutez, MkMutez) {
  EXPECT_EQ(*mkMutez(0), Mutez{0});
  EXPECT_EQ(*mkMutez(Z("9223372036854775807")), Mutez{kMax});
  EXPECT_EQ(mkMutez(Z("9223372036854775808")).error(), "arithmetic overflow");
  EXPECT_EQ(mkMutez(-1).error(), "arithmetic underflow");
  // 2^64 + 1 would look like 1 if it were cut to 64 bits first; the range check has to see the
  // whole integer.
  EXPECT_EQ(mkMutez(Z("18446744073709551617")).error(), "arithmetic overflow");
  EXPECT_EQ(mkMutez(INT64_MIN).error(), "arithmetic underflow");
  EXPECT_EQ(*mkMutez(UINT64_C(100)), Mutez{100});
}

TEST(Mutez, AddSubChecked) {
  EXPECT_EQ(addMutez(Mutez{kMax}, Mutez{0}), Mutez{kMax});
  EXPECT_EQ(addMutez(Mutez{kMax}, Mutez{1}), std::nullopt);
  // 2^62 + (2^62 - 1) is exactly the largest amount. One more, in the next line, is 2^63 and gives
  // no value.
  EXPECT_EQ(addMutez(Mutez{4611686018427387904ULL}, Mutez{4611686018427387903ULL}), Mutez{kMax});
  EXPECT_EQ(addMutez(Mutez{4611686018427387904ULL}, Mutez{4611686018427387904ULL}), std::nullopt);
  EXPECT_EQ(safeSubMutez(Mutez{5}, Mutez{5}), Mutez{0});
  EXPECT_EQ(safeSubMutez(Mutez{4}, Mutez{5}), std::nullopt);
}

TEST(Mutez, Unsafe) {
  EXPECT_EQ(unsafeAddMutez(Mutez{kMax}, Mutez{0}), Mutez{kMax});
  // The unsafe forms report a result out of range by throwing an InternalError, where addMutez and
  // safeSubMutez return nullopt. Their callers must already know that the result fits.
  EXPECT_EQ(thrownMessage([] { unsafeAddMutez(Mutez{kMax}, Mutez{1}); }),
            "unsafeAddMutez: overflow");
  EXPECT_EQ(thrownMessage([] {
              unsafeAddMutez(Mutez{4611686018427387904ULL}, Mutez{4611686018427387904ULL});
            }),
            "unsafeAddMutez: overflow");
  EXPECT_EQ(unsafeSubMutez(Mutez{5}, Mutez{5}), Mutez{0});
  EXPECT_EQ(unsafeSubMutez(Mutez{kMax}, Mutez{0}), Mutez{kMax});
  EXPECT_EQ(thrownMessage([] { unsafeSubMutez(Mutez{0}, Mutez{1}); }),
            "unsafeSubMutez: underflow");
  EXPECT_EQ(unsafeMulMutez(Mutez{7}, 0), Mutez{0});
  // The limit applies to the product, not to the factor, so zero times a number far beyond 64 bits
  // is still zero.
  EXPECT_EQ(unsafeMulMutez(Mutez{0}, Z("123456789012345678901234567890")), Mutez{0});
  EXPECT_EQ(unsafeMulMutez(Mutez{1}, Z("9223372036854775807")), Mutez{kMax});
  EXPECT_EQ(thrownMessage([] { unsafeMulMutez(Mutez{1}, Z("9223372036854775808")); }),
            "unsafeMulMutez: overflow");
}

TEST(Mutez, DivModAndMul) {
  EXPECT_EQ(divModMutez(Mutez{7}, Mutez{0}), std::nullopt);
  // Dividing one amount by another gives a plain count and an amount left over: 5 by kMax is 0
  // times with 5 left. divModMutezBy divides by a number instead, and both of its parts are
  // amounts.
  EXPECT_EQ(divModMutez(Mutez{0}, Mutez{5}), (std::pair<std::uint64_t, Mutez>{0, Mutez{0}}));
  EXPECT_EQ(divModMutez(Mutez{kMax}, Mutez{1}), (std::pair<std::uint64_t, Mutez>{kMax, Mutez{0}}));
  EXPECT_EQ(divModMutez(Mutez{5}, Mutez{kMax}), (std::pair<std::uint64_t, Mutez>{0, Mutez{5}}));
  EXPECT_EQ(divModMutezBy(Mutez{kMax}, 10),
            (std::pair{Mutez{922337203685477580ULL}, Mutez{7}}));
  // A negative divisor gives no value, just like zero.
  EXPECT_EQ(divModMutezBy(Mutez{100}, -3), std::nullopt);
  EXPECT_EQ(divModMutezBy(Mutez{100}, 0), std::nullopt);
  // The divisor 2^64 would become 0 if cut to 64 bits. Taken whole it is merely larger than the
  // amount, so the quotient is 0 and all 100 are left.
  EXPECT_EQ(divModMutezBy(Mutez{100}, Z("18446744073709551616")), (std::pair{Mutez{0}, Mutez{100}}));
  EXPECT_EQ(mulMutez(Mutez{kMax}, 1), Mutez{kMax});
  EXPECT_EQ(mulMutez(Mutez{4611686018427387904ULL}, 2), std::nullopt);
  // 3074457345618258602 * 3 is one below the largest amount; raising the amount by one adds 3 to
  // the product and passes the limit.
  EXPECT_EQ(mulMutez(Mutez{3074457345618258602ULL}, 3), Mutez{9223372036854775806ULL});
  EXPECT_EQ(mulMutez(Mutez{3074457345618258603ULL}, 3), std::nullopt);
  // The sign of the product is what counts: 0 * -5 is 0 and therefore valid.
  EXPECT_EQ(mulMutez(Mutez{0}, -5), Mutez{0});
  EXPECT_EQ(mulMutez(Mutez{9}, 0), Mutez{0});
  // A negative product throws, whereas one that is too large gives nullopt, so a caller that
  // handles just nullopt doesn't cover negative factors.
  EXPECT_EQ(thrownMessage([] { (void)mulMutez(Mutez{1}, -1); }), "arithmetic underflow");
}

// ---- texts ----

TEST(Mutez, RenderAndTez) {
  EXPECT_EQ(renderMutez(Mutez{0}), "0 \u03BC\uA729");
  EXPECT_EQ(renderMutez(Mutez{1500000}), "1500000 \u03BC\uA729");
  EXPECT_EQ(renderMutez(Mutez{kMax}), "9223372036854775807 \u03BC\uA729");
  // One tez is 1000000 mutez, so the amount is split into a whole part and six decimals, with
  // trailing zeros dropped: 1500000 gives 1.5 and 10 gives 0.00001. When no decimals are left, the
  // point goes too.
  const std::pair<std::uint64_t, const char*> tez[] = {
      {0, "0"},           {1, "0.000001"},  {10, "0.00001"},         {100000, "0.1"},
      {1000000, "1"},     {1000001, "1.000001"}, {1500000, "1.5"}, {10000000, "10"},
      {123456789, "123.456789"}, {kMax, "9223372036854.775807"}};
  for (const auto& [m, text] : tez) EXPECT_EQ(formatTez(Mutez{m}), std::string(text) + " \uA729");
}

TEST(Mutez, ShowForms) {
  EXPECT_EQ(show(Mutez{1000000}), "UnsafeMutez {unMutez = 1000000}");
  EXPECT_EQ(showPrec(11, Mutez{0}), "(UnsafeMutez {unMutez = 0})");
}

TEST(Mutez, ArgReader) {
  EXPECT_EQ(*mutezArgReader("100"), Mutez{100});
  EXPECT_EQ(*mutezArgReader("9223372036854775807"), Mutez{kMax});
  // A number that parses but is too large reports the range error of mkMutez. A sign or a decimal
  // point already fails the parse, so -1 isn't reported as an underflow.
  EXPECT_EQ(mutezArgReader("9223372036854775808").error(), "arithmetic overflow");
  EXPECT_EQ(mutezArgReader("1.5").error(), "cannot parse value `1.5'");
  EXPECT_EQ(mutezArgReader("abc").error(), "cannot parse value `abc'");
  EXPECT_EQ(mutezArgReader("-1").error(), "cannot parse value `-1'");
}

// One input for parseMutezText and its expected outcome. If mutez is set the text must be accepted
// and error is null; if it is empty, error holds the exact message.
struct MutezTextCase {
  const char* input;
  std::optional<std::uint64_t> mutez;
  const char* error;
};

class MutezTextTest : public ::testing::TestWithParam<MutezTextCase> {};

TEST_P(MutezTextTest, Reads) {
  const auto& c = GetParam();
  auto r = parseMutezText(c.input);
  if (c.mutez) {
    // The streamed text is evaluated when the assertion fails, so error() is called just when
    // there is an error to read.
    ASSERT_TRUE(r.hasValue()) << c.input << ": " << r.error();
    EXPECT_EQ(r->unMutez, *c.mutez) << c.input;
  } else {
    ASSERT_FALSE(r.hasValue()) << c.input;
    EXPECT_EQ(r.error(), c.error) << c.input;
  }
}

// The cases hold plain char pointers, so these two texts are compared up to their terminating null
// character.
const char* kBounds = mutezOutOfBounds.data();
const char* kFraction = mutezFraction.data();

// Without a unit the number counts tez: "1" is 1000000 mutez and " 1.5k " is 1.5 * 1000 * 1000000.
// "3u" is 3 mutez and "1e3m" is 1000 * 1000. The value must come out as a whole number within the
// range after scaling: "1.5" is fine, "1.5 u" isn't. The fraction is tested before the bounds, so
// "-0.5u" reports a fraction and "-1.5", which is -1500000 mutez, reports the bounds. Huge
// exponents end in the same two errors. Units are case-sensitive, and the Greek mu is accepted
// where the micro sign isn't.
INSTANTIATE_TEST_SUITE_P(
    Cases, MutezTextTest,
    ::testing::Values(
        MutezTextCase{"1", 1000000, nullptr}, MutezTextCase{" 1.5k ", 1500000000, nullptr},
        MutezTextCase{"2 M", 2000000000000, nullptr}, MutezTextCase{"3u", 3, nullptr},
        MutezTextCase{"3 \u03BC", 3, nullptr}, MutezTextCase{"0.000001", 1, nullptr},
        MutezTextCase{"1e3m", 1000000, nullptr}, MutezTextCase{"1E-6", 1, nullptr},
        MutezTextCase{"1e-3m", 1, nullptr}, MutezTextCase{"+1", 1000000, nullptr},
        MutezTextCase{"1_000", 1000000000, nullptr}, MutezTextCase{"1__000 u", 1000, nullptr},
        MutezTextCase{"1_.5", 1500000, nullptr}, MutezTextCase{"1.0000000", 1000000, nullptr},
        MutezTextCase{"mi_lli", std::nullopt, "no parse"},
        MutezTextCase{"1 mi_lli", 1000, nullptr},
        MutezTextCase{"1 Mega", 1000000000000, nullptr},
        MutezTextCase{"9223372036854.775807", kMax, nullptr},
        MutezTextCase{"9223372036854775807u", kMax, nullptr},
        MutezTextCase{"9223372036854.775808", std::nullopt, kBounds},
        MutezTextCase{"9223372036854775808 u", std::nullopt, kBounds},
        MutezTextCase{"0", 0, nullptr}, MutezTextCase{"0 M", 0, nullptr},
        MutezTextCase{"-0", 0, nullptr}, MutezTextCase{"0e-5", 0, nullptr},
        MutezTextCase{"0.0u", 0, nullptr}, MutezTextCase{"1.5 u", std::nullopt, kFraction},
        MutezTextCase{"0.0000005", std::nullopt, kFraction},
        MutezTextCase{"1e-400", std::nullopt, kFraction},
        MutezTextCase{"-0.5u", std::nullopt, kFraction},
        MutezTextCase{"1e400", std::nullopt, kBounds}, MutezTextCase{"-1", std::nullopt, kBounds},
        MutezTextCase{"-1.5", std::nullopt, kBounds},
        MutezTextCase{"10000000000000", std::nullopt, kBounds},
        MutezTextCase{"1e99999999999999999999999", std::nullopt, kBounds},
        MutezTextCase{"1e-99999999999999999999999", std::nullopt, kFraction},
        MutezTextCase{"\t1\n", 1000000, nullptr},
        MutezTextCase{"\u00A01\u2003", 1000000, nullptr},
        MutezTextCase{"\u00851", std::nullopt, "no parse"},
        MutezTextCase{"", std::nullopt, "no parse"}, MutezTextCase{"k", std::nullopt, "no parse"},
        MutezTextCase{".5", std::nullopt, "no parse"}, MutezTextCase{"1.", std::nullopt, "no parse"},
        MutezTextCase{"1.k", std::nullopt, "no parse"}, MutezTextCase{"1e", std::nullopt, "no parse"},
        MutezTextCase{"1 e3", std::nullopt, "no parse"},
        MutezTextCase{"1 000", std::nullopt, "no parse"},
        MutezTextCase{"1 Kilo", std::nullopt, "no parse"},
        MutezTextCase{"1mm", std::nullopt, "no parse"},
        MutezTextCase{"1 k k", std::nullopt, "no parse"},
        MutezTextCase{"1\u03BCs", std::nullopt, "no parse"},
        MutezTextCase{"1 \u00B5", std::nullopt, "no parse"}));

// ---- timestamps ----

// Seconds given as an exact decimal text.
Timestamp ts(const char* seconds) {
  std::string s = seconds;
  bool neg = !s.empty() && s[0] == '-';
  // The sign is set aside first and applied to the whole result at the end. The whole part of
  // "-0.5" is -0, which as an integer would lose the sign.
  if (neg) s.erase(0, 1);
  std::string whole = s, frac;
  if (auto dot = s.find('.'); dot != std::string::npos) {
    whole = s.substr(0, dot);
    frac = s.substr(dot + 1);
  }
  // Pads the decimals on the right to twelve digits, which makes them a count of picoseconds: ".5"
  // becomes 500000000000. Digits past the twelfth are cut off.
  frac.resize(12, '0');
  mpz_class p = mpz_class(whole) * picosPerSecond() + mpz_class(frac);
  return Timestamp{neg ? mpz_class(-p) : p};
}

TEST(Timestamp, Format) {
  // Printing rounds down to a whole second, so 0.999999999999 is still second 0 and -0.5 falls in
  // the last second of 1969. Years aren't padded: 999 and 0 print as they are. Dates are used from
  // year 0 to year 9999, both whole; one second beyond either end the text is the count of
  // seconds, also rounded down, so -62167219200.5 gives -62167219201.
  const std::pair<const char*, const char*> cases[] = {
      {"0", "1970-01-01T00:00:00Z"},
      {"0.999999999999", "1970-01-01T00:00:00Z"},
      {"86399", "1970-01-01T23:59:59Z"},
      {"86399.999999999999", "1970-01-01T23:59:59Z"},
      {"86400", "1970-01-02T00:00:00Z"},
      {"-1", "1969-12-31T23:59:59Z"},
      {"-0.5", "1969-12-31T23:59:59Z"},
      {"951782400", "2000-02-29T00:00:00Z"},
      {"1550768052", "2019-02-21T16:54:12Z"},
      {"1550768052.2344523", "2019-02-21T16:54:12Z"},
      {"-2208988800", "1900-01-01T00:00:00Z"},
      {"-30610224001", "999-12-31T23:59:59Z"},
      {"-30627460800", "999-06-15T12:00:00Z"},
      {"-62135596800", "1-01-01T00:00:00Z"},
      {"-62135596801", "0-12-31T23:59:59Z"},
      {"-62167219200", "0-01-01T00:00:00Z"},
      {"-62167219199.5", "0-01-01T00:00:00Z"},
      {"253402300799", "9999-12-31T23:59:59Z"},
      {"253402300799.999999999999", "9999-12-31T23:59:59Z"},
      // Outside the years RFC 3339 text holds: the whole seconds, as the chain writes them.
      {"-62167219201", "-62167219201"},
      {"-62167219200.5", "-62167219201"},
      {"-62198755200", "-62198755200"},
      {"253402300800", "253402300800"},
  };
  for (const auto& [secs, text] : cases) EXPECT_EQ(formatTimestamp(ts(secs)), text) << secs;
  // Far beyond 64-bit picoseconds.
  EXPECT_EQ(formatTimestamp(secondsToTimestamp(mpz_class("31556952000000000"))), "31556952000000000");
  std::string built = "at ";
  // buildTimestamp appends, so the text already in the buffer stays.
  buildTimestamp(built, ts("-62167219201"));
  EXPECT_EQ(built, "at -62167219201");
}

TEST(Timestamp, Rfc3339Years) {
  // The limits apply to the second after rounding down. Half a second before year 0 belongs to the
  // second before it and has no date text, while 253402300799.5 still belongs to the last second
  // of 9999.
  const std::pair<const char*, bool> cases[] = {
      {"-62167219201", false}, {"-62167219200.5", false}, {"-62167219200", true}, {"0", true},
      {"253402300799.5", true}, {"253402300800", false}, {"-31556952000000000", false},
  };
  for (const auto& [secs, holds] : cases) EXPECT_EQ(timestampHasRfc3339Text(ts(secs)), holds) << secs;
  EXPECT_EQ(timestampFloorSeconds(ts("-0.5")), -1);
  EXPECT_EQ(timestampFloorSeconds(ts("2.75")), 2);
}

TEST(Timestamp, WholeSeconds) {
  // Halves go to the even neighbour: 1.5 and 2.5 both give 2, and -0.5 gives 0. One picosecond to
  // either side of 2.5 decides the case normally. This differs from timestampFloorSeconds, which
  // gives -1 for -0.5.
  const std::pair<const char*, long> rounding[] = {
      {"1.5", 2},  {"2.5", 2},   {"3.5", 4},          {"-0.5", 0},
      {"-1.5", -2}, {"2.499999999999", 2}, {"2.500000000001", 3}};
  for (const auto& [t, s] : rounding) EXPECT_EQ(timestampToWholeSeconds(ts(t)), s) << t;
  EXPECT_EQ(secondsToTimestamp(0), epochTimestamp());
  EXPECT_EQ(secondsToTimestamp(mpz_class("1000000000000")), distantTimestamp());
  EXPECT_EQ(secondsToTimestamp(-1), ts("-1"));
  // The timestamp is rounded before the seconds are added: 2.5 becomes 2, plus 1 is 3. Adding
  // first would give 3.5 and then 4.
  EXPECT_EQ(addSecondsToTimestamp(ts("2.5"), 1), ts("3"));
  // Adding zero isn't neutral, because the fraction is still rounded away.
  EXPECT_EQ(addSecondsToTimestamp(ts("3.5"), 0), ts("4"));
  EXPECT_EQ(addSecondsToTimestamp(ts("7.25"), -10), ts("-3"));
  for (long n : {-100000L, -1L, 0L, 1L, 123456789L})
    EXPECT_EQ(timestampToWholeSeconds(secondsToTimestamp(n)), n);
}

TEST(Timestamp, ShowAndOrder) {
  EXPECT_EQ(show(ts("1554478800")), "Timestamp {unTimestamp = 1554478800s}");
  EXPECT_EQ(show(ts("1.5")), "Timestamp {unTimestamp = 1.5s}");
  // The debug text keeps the exact value down to one picosecond, unlike formatTimestamp, which
  // drops the fraction.
  EXPECT_EQ(show(ts("0.000000000001")), "Timestamp {unTimestamp = 0.000000000001s}");
  EXPECT_EQ(show(ts("-2.25")), "Timestamp {unTimestamp = -2.25s}");
  EXPECT_EQ(show(ts("0")), "Timestamp {unTimestamp = 0s}");
  EXPECT_EQ(showPrec(11, ts("0")), "(Timestamp {unTimestamp = 0s})");
  EXPECT_LT(ts("-1"), ts("0.5"));
}

TEST(Timestamp, UtcTime) {
  UTCTime u = utcTimeOfTimestamp(ts("-0.5"));
  // Days count as in the Modified Julian Date, where 1970-01-01 is 40587. Half a second earlier is
  // therefore day 40586 with 86399.5 seconds elapsed, held in picoseconds; the time within the day
  // stays non-negative even before 1970.
  EXPECT_EQ(u.day, 40586);
  EXPECT_EQ(u.dayTime, mpz_class("86399500000000000"));
  EXPECT_EQ(timestampOfUtcTime(u), ts("-0.5"));
  EXPECT_EQ(utcTimeOfTimestamp(ts("1550768052")).day, 58535);
}

struct ParseCase {
  const char* text;
  const char* seconds;  // nullptr: refused
};

class TimestampParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TimestampParseTest, Reads) {
  const auto& c = GetParam();
  auto r = timestampFromText(c.text);
  if (c.seconds) {
    ASSERT_TRUE(r.has_value()) << c.text;
    // Compares the full picosecond value, so a lost or rounded fraction fails here.
    EXPECT_EQ(*r, ts(c.seconds)) << c.text;
  } else {
    EXPECT_FALSE(r.has_value()) << c.text;
  }
}

// An offset is subtracted from the local time: 17:54:12+01:00 is 16:54:12 UTC. Its size isn't
// limited, so +99:99 takes off 99 * 3600 + 99 * 60 = 362340 seconds. Second 60 is accepted in any
// minute and becomes the start of the next one, without its fraction. Fraction digits past the
// twelfth are cut, not rounded. Date and time may be joined by T, t, one space or tabs, but not by
// two spaces. Days are checked against the month and leap year, so 1900-02-29 is refused and
// 2000-02-29 isn't.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampParseTest,
    ::testing::Values(
        ParseCase{"2019-02-21T16:54:12Z", "1550768052"},
        ParseCase{"2019-02-21T16:54:12.2344523Z", "1550768052.2344523"},
        ParseCase{"2019-02-21 16:54:12Z", "1550768052"},
        ParseCase{"2019-02-21\t16:54:12Z", "1550768052"},
        ParseCase{"2019-02-21 \t16:54:12Z", "1550768052"},
        ParseCase{"2019-02-21\t\t16:54:12Z", "1550768052"},
        ParseCase{"2019-02-21t16:54:12z", "1550768052"},
        ParseCase{"2019-02-21T17:54:12+01:00", "1550768052"},
        ParseCase{"2019-02-21T17:54:12+0100", "1550768052"},
        ParseCase{"2019-02-21T16:54:12-00:00", "1550768052"},
        ParseCase{"2019-02-21T16:54:12.5+01:00", "1550764452.5"},
        ParseCase{"2019-02-21T16:54:12.Z", "1550768052"},
        ParseCase{"2019-02-21T16:54:12.0000000000019Z", "1550768052.000000000001"},
        ParseCase{"2019-02-21T16:54:12+99:99", "1550405712"},
        ParseCase{"2016-12-31T23:59:60Z", "1483228800"},
        ParseCase{"2016-12-31T23:59:60.5Z", "1483228800"},
        ParseCase{"2019-02-21T10:30:60Z", "1550745060"},
        ParseCase{"2020-02-29T00:00:00Z", "1582934400"},
        ParseCase{"2000-02-29T00:00:00Z", "951782400"},
        ParseCase{"999-06-15T12:00:00Z", "-30627460800"},
        ParseCase{"0-01-01T00:00:00Z", "-62167219200"},
        ParseCase{"02019-02-21T16:54:12Z", "1550768052"},
        ParseCase{"12019-02-21T16:54:12Z", "317120288052"},
        ParseCase{"1969-12-31T23:59:59Z", "-1"},
        ParseCase{"2019-02-21  16:54:12Z", nullptr},
        ParseCase{" 2019-02-21T16:54:12Z", nullptr},
        ParseCase{"2019-02-21T16:54:12Z ", nullptr},
        ParseCase{"2019-02-21T16:54:12", nullptr}, ParseCase{"2019-02-21T16:54Z", nullptr},
        ParseCase{"2019-02-21", nullptr}, ParseCase{"2019-2-21T16:54:12Z", nullptr},
        ParseCase{"2019-02-21T6:54:12Z", nullptr}, ParseCase{"2019-13-01T00:00:00Z", nullptr},
        ParseCase{"2019-02-29T00:00:00Z", nullptr}, ParseCase{"1900-02-29T00:00:00Z", nullptr},
        ParseCase{"2019-04-31T00:00:00Z", nullptr}, ParseCase{"2019-02-21T24:00:00Z", nullptr},
        ParseCase{"2019-02-21T16:60:00Z", nullptr}, ParseCase{"2019-02-21T16:54:61Z", nullptr},
        ParseCase{"-1-01-01T00:00:00Z", nullptr}, ParseCase{"+2019-02-21T16:54:12Z", nullptr},
        ParseCase{"2019-02-21T16:54:12+01", nullptr},
        ParseCase{"2019-02-21T16:54:12+1:00", nullptr},
        ParseCase{"2019-02-21T16:54:12UTC", nullptr},
        ParseCase{"2019-02-21T16:54:12,5Z", nullptr}, ParseCase{"1550768052", nullptr}));

// A literal is a signed count of seconds or RFC 3339 text; the text reader alone takes no count.
TEST(Timestamp, LiteralsOfSecondsOrText) {
  // A plus sign, a negative zero and leading zeros are all valid in a count, and its size isn't
  // bound to 64 bits.
  const std::pair<const char*, const char*> read[] = {
      {"1", "1"}, {"-1", "-1"}, {"+12", "12"}, {"-0", "0"}, {"000", "0"},
      {"98765432109876543210", "98765432109876543210"}, {"1970-01-01T00:00:01Z", "1"},
  };
  for (const auto& [text, secs] : read) {
    auto r = timestampFromLiteral(text);
    ASSERT_TRUE(r.has_value()) << text;
    EXPECT_EQ(*r, ts(secs)) << text;
  }
  // Refused are a missing digit, a double sign, a decimal point, a trailing space, a base prefix,
  // a digit outside ASCII and a date without a time.
  for (const char* text : {"", "-", "+-1", "1.0", "1 ", "0b1", "\xd9\xa1", "1970-01-01"})
    EXPECT_FALSE(timestampFromLiteral(text).has_value()) << text;
  EXPECT_FALSE(timestampFromText("1").has_value());
}

TEST(Timestamp, PrintedFormsReadBack) {
  for (const char* secs : {"-0.5", "0", "1550768052.9", "-62167219200", "253402300799", "-62135596801", "-30610224001"}) {
    auto back = timestampFromText(formatTimestamp(ts(secs)));
    ASSERT_TRUE(back.has_value()) << secs;
    Timestamp t = ts(secs);
    mpz_class floorSecs;
    // Printing drops the fraction, so what comes back is the second rounded down. mpz_fdiv_q
    // rounds towards minus infinity, which gives -1 for -0.5; plain integer division would round
    // towards zero and give 0.
    mpz_fdiv_q(floorSecs.get_mpz_t(), t.unTimestamp.get_mpz_t(), picosPerSecond().get_mpz_t());
    EXPECT_EQ(*back, secondsToTimestamp(floorSecs)) << secs;
  }
  // Every printed form, date or seconds, reads back as a Michelson timestamp literal.
  for (const char* secs : {"-62167219201", "-62167219200", "253402300799", "253402300800", "-98765432109876543210", "0"}) {
    // The inputs here are whole seconds, so nothing is lost in printing and the same value must
    // return. Texts outside the date range are plain counts, which timestampFromText would refuse.
    auto back = timestampFromLiteral(formatTimestamp(ts(secs)));
    ASSERT_TRUE(back.has_value()) << secs;
    EXPECT_EQ(*back, ts(secs)) << secs;
  }
}

// ---- chain identifiers (without base58) ----

TEST(ChainId, MkAndErrors) {
  EXPECT_EQ(mkChainId({1, 2, 3, 4})->unChainId, (Bytes{1, 2, 3, 4}));
  // A chain id has exactly four bytes; the error carries the size that was given.
  EXPECT_EQ(mkChainId({1, 2, 3}).error(), ParseChainIdError(ParseChainIdWrongSize{3}));
  EXPECT_EQ(mkChainId({1, 2, 3, 4, 5}).error(), ParseChainIdError(ParseChainIdWrongSize{5}));
  EXPECT_EQ(mkChainId({}).error(), ParseChainIdError(ParseChainIdWrongSize{0}));
  EXPECT_EQ(displayParseChainIdError(ParseChainIdWrongBase58Check{}), "Wrong base58check format");
  EXPECT_EQ(displayParseChainIdError(ParseChainIdWrongTag{{0x06, 0xA1, 0x9F}}),
            "Wrong tag for a chain id: 06a19f");
  EXPECT_EQ(displayParseChainIdError(ParseChainIdWrongTag{{0xFF, 0x00}}),
            "Wrong tag for a chain id: ff00");
  // An empty tag adds no digits, so the message ends right after the colon and space.
  EXPECT_EQ(displayParseChainIdError(ParseChainIdWrongTag{{}}), "Wrong tag for a chain id: ");
  EXPECT_EQ(displayParseChainIdError(ParseChainIdWrongSize{5}), "Wrong size for a chain id: 5");
  EXPECT_EQ(displayParseChainIdError(ParseChainIdWrongSize{0}), "Wrong size for a chain id: 0");
}

TEST(ChainId, ShowAndOrder) {
  EXPECT_EQ(show(dummyChainId()), "UnsafeChainId {unChainId = \"\\NUL\\NUL\\NUL\\NUL\"}");
  // Printable bytes stand for themselves and others are escaped by name or in decimal: 7a is z, 06
  // is \ACK, a7 is \167 and 70 is p.
  EXPECT_EQ(show(UnsafeChainId({0x7a, 0x06, 0xa7, 0x70})),
            "UnsafeChainId {unChainId = \"z\\ACK\\167p\"}");
  // The \& keeps an escape apart from the character after it: \255 from the digit 1, and \SO from
  // H, which together would read as \SOH.
  EXPECT_EQ(show(UnsafeChainId({0xff, '1', 14, 'H', '"', '\\', 127})),
            "UnsafeChainId {unChainId = \"\\255\\&1\\SO\\&H\\\"\\\\\\DEL\"}");
  EXPECT_EQ(showPrec(11, dummyChainId()).front(), '(');
  EXPECT_EQ(showPrec(11, ParseChainIdError(ParseChainIdWrongBase58Check{})),
            "ParseChainIdWrongBase58Check");
  EXPECT_EQ(show(ParseChainIdError(ParseChainIdWrongSize{5})), "ParseChainIdWrongSize 5");
  EXPECT_EQ(show(ParseChainIdError(ParseChainIdWrongSize{-3})), "ParseChainIdWrongSize (-3)");
  EXPECT_EQ(showPrec(11, ParseChainIdError(ParseChainIdWrongSize{5})),
            "(ParseChainIdWrongSize 5)");
  EXPECT_EQ(show(ParseChainIdError(ParseChainIdWrongTag{{0x57, 0x52}})),
            "ParseChainIdWrongTag \"WR\"");
  // Identifiers compare byte by byte from the left, and a shorter one that matches so far comes
  // first. Bytes count as unsigned, or 0x80 would sort before 0x7f. UnsafeChainId doesn't check
  // the size, which is what allows the short values here.
  EXPECT_LT(UnsafeChainId({0, 0, 0, 1}), UnsafeChainId({0, 0, 1, 0}));
  EXPECT_LT(UnsafeChainId({0, 0, 0}), UnsafeChainId({0, 0, 0, 1}));
  EXPECT_LT(UnsafeChainId({0x7f}), UnsafeChainId({0x80}));
}

}  // namespace core_test
}  // namespace
}  // namespace tarvek::tezos

namespace tarvek::tezos {
namespace {
namespace core_test {

TEST(ChainId, Base58Texts) {
  EXPECT_EQ(chainIdText(dummyChainId()), "NetXH12Aer3be93");
  EXPECT_EQ(chainIdText(UnsafeChainId({0xff, 0xff, 0xff, 0xff})), "NetY1pYNDRnsvVJ");
  EXPECT_EQ(chainIdText(UnsafeChainId({0x12, 0x34, 0x56, 0x78})), "NetXL3dJx57BHTq");
  for (const char* t : {"NetXH12Aer3be93", "NetY1pYNDRnsvVJ", "NetXL3dJx57BHTq"})
    EXPECT_EQ(chainIdText(*readChainIdText(t)), t);
  // Just the last character differs from a valid text, so the checksum fails. A character outside
  // the alphabet and an empty text give this same error.
  EXPECT_EQ(readChainIdText("NetXH12Aer3be94").error(),
            ParseChainIdError(ParseChainIdWrongBase58Check{}));
  EXPECT_EQ(readChainIdText("").error(), ParseChainIdError(ParseChainIdWrongBase58Check{}));
  EXPECT_EQ(readChainIdText("NetXH12Aer3be9O").error(),
            ParseChainIdError(ParseChainIdWrongBase58Check{}));
  // The checksum of this text holds, but its third byte is 01 where the tag has 00. The tag is
  // therefore tested after the checksum, and the error reports the three bytes that were found.
  EXPECT_EQ(readChainIdText("NetY1pYNDXqppZJ").error(),
            ParseChainIdError(ParseChainIdWrongTag{{0x57, 0x52, 0x01}}));
  EXPECT_EQ(displayParseChainIdError(readChainIdText("NetY1pYNDXqppZJ").error()),
            "Wrong tag for a chain id: 575201");
  // When fewer bytes than the tag are present, the error holds all of them.
  EXPECT_EQ(readChainIdText("kV4xFyHv").error(),
            ParseChainIdError(ParseChainIdWrongTag{{0x57, 0x52}}));
  // The tag matches and nothing follows it, so the size check is the one that answers, with 0. The
  // next text has five bytes after the tag.
  EXPECT_EQ(readChainIdText("4JveBCNBUd").error(), ParseChainIdError(ParseChainIdWrongSize{0}));
  EXPECT_EQ(readChainIdText("2eaEQdd69bmjibEQa").error(),
            ParseChainIdError(ParseChainIdWrongSize{5}));
  std::string built;
  buildChainId(built, dummyChainId());
  EXPECT_EQ(built, "NetXH12Aer3be93");
}

}  // namespace core_test
}  // namespace
}  // namespace tarvek::tezos

namespace tarvek::tezos {
namespace {
namespace core_test {

// Dereferences the parse result unchecked, so t must be valid JSON; it is meant for the fixed
// texts in these tests.
util::Json parseJ(const std::string& t) { return *util::parseJson(t); }

template <class F>
std::string jsonFailure(F f, const std::string& text) {
  // The parsed value gets a name so that it is still alive while the cursor made from it is in
  // use.
  util::Json j = parseJ(text);
  auto r = f(util::JsonCursor(j));
  // A success gives a marker text, which lets a test ask merely whether reading failed.
  return r ? "<ok>" : r.error().text();
}

TEST(Mutez, Json) {
  EXPECT_EQ(util::encodeCompact(toJSONMutez(Mutez{9223372036854775807ULL})), "9223372036854775807");
  std::string out;
  toEncodingMutez(out, Mutez{0});
  EXPECT_EQ(out, "0");
  // The buffer is emptied first, since the expected text below is the list alone.
  out.clear();
  toEncodingListMutez(out, {Mutez{1}, Mutez{1000000}});
  EXPECT_EQ(out, "[1,1000000]");
  EXPECT_EQ(util::encodeCompact(toJSONListMutez({})), "[]");
  // A number counts as whole by its value and not by its spelling, so 1.0 and 1e3 are read as 1
  // and 1000.
  const std::pair<const char*, std::uint64_t> ok[] = {
      {"0", 0}, {"9223372036854775807", 9223372036854775807ULL}, {"1.0", 1}, {"1e3", 1000}};
  for (const auto& [t, m] : ok) EXPECT_EQ(parseJSONMutez(util::JsonCursor(parseJ(t)))->unMutez, m);
  // -1 passes the Int64 reader and is then refused by the range check for amounts. 2^63 below
  // already fails in the Int64 reader, so its message differs from the one mkMutez gives.
  EXPECT_EQ(jsonFailure(parseJSONMutez, "-1"), "Error in $: arithmetic underflow");
  EXPECT_EQ(jsonFailure(parseJSONMutez, "1.5"),
            "Error in $: parsing Int64 failed, value is either floating or will cause over or "
            "underflow 1.5");
  // Compares just the fixed start of the message; the part that renders the number is left open.
  EXPECT_EQ(jsonFailure(parseJSONMutez, "9223372036854775808").substr(0, 80),
            "Error in $: parsing Int64 failed, value is either floating or will cause over or");
  EXPECT_EQ(jsonFailure(parseJSONMutez, "\"5\""),
            "Error in $: parsing Int64 failed, expected Number, but encountered String");
}

TEST(Timestamp, Json) {
  EXPECT_EQ(util::encodeCompact(toJSONTimestamp(secondsToTimestamp(60))), "{\"timestamp\":60}");
  EXPECT_EQ(util::encodeCompact(toJSONTimestamp(epochTimestamp())), "{\"timestamp\":0}");
  EXPECT_EQ(util::encodeCompact(toJSONTimestamp(secondsToTimestamp(-5))), "{\"timestamp\":-5}");
  Timestamp half = ts("1.5");
  std::string direct;
  toEncodingTimestamp(direct, half);
  // The direct encoder and the one that goes through a Json value must write the same bytes, here
  // for a time with a fraction.
  EXPECT_EQ(direct, util::encodeCompact(toJSONTimestamp(half)));
  EXPECT_EQ(*parseJSONTimestamp(util::JsonCursor(parseJ(direct))), half);
  // Unknown keys beside timestamp are ignored.
  EXPECT_EQ(*parseJSONTimestamp(util::JsonCursor(parseJ("{\"timestamp\":60,\"other\":true}"))),
            secondsToTimestamp(60));
  EXPECT_EQ(*parseJSONTimestamp(util::JsonCursor(parseJ("{\"timestamp\":1e3}"))),
            secondsToTimestamp(1000));
  // 10e1024 is 10^1025 seconds, or 10^1037 picoseconds: a 1 followed by 1025 + 12 zeros. The next
  // check refuses 1e1025, which is the same number, so the limit applies to the exponent as
  // written and not to the value.
  EXPECT_EQ(*parseJSONTimestamp(util::JsonCursor(parseJ("{\"timestamp\":10e1024}"))),
            Timestamp{mpz_class("1" + std::string(1025 + 12, '0'))});
  EXPECT_NE(jsonFailure(parseJSONTimestamp, "{\"timestamp\":1e1025}"), "<ok>");
  EXPECT_EQ(jsonFailure(parseJSONTimestamp, "{}"),
            "Error in $: When parsing the record Timestamp of type Tarvek.Tezos.Core.Timestamp "
            "the key timestamp was not present.");
  // Date text is refused in JSON even though timestampFromText reads it; the form here is an
  // object with a number.
  EXPECT_EQ(jsonFailure(parseJSONTimestamp, "\"2019-02-21T16:54:12Z\""),
            "Error in $: When parsing the constructor Timestamp of type Tarvek.Tezos.Core.Timestamp "
            "expected Object but got String.");
  EXPECT_TRUE(jsonFailure(parseJSONTimestamp, "null").ends_with("expected Object but got Null."));
  // The path in the message names the key, which places the error in the field and not in the
  // object around it.
  EXPECT_EQ(jsonFailure(parseJSONTimestamp, "{\"timestamp\":\"60\"}").substr(0, 22),
            "Error in $.timestamp: ");
  std::string list;
  toEncodingListTimestamp(list, {});
  EXPECT_EQ(list, "[]");
  list.clear();
  toEncodingListTimestamp(list, {secondsToTimestamp(1), secondsToTimestamp(2)});
  EXPECT_EQ(list, "[{\"timestamp\":1},{\"timestamp\":2}]");
  // Elements 1 and 2 are both bad, and the error names index 1: reading stops at the first
  // failure.
  EXPECT_EQ(jsonFailure(parseJSONListTimestamp, "[{\"timestamp\":1},5,{}]"),
            "Error in $[1]: When parsing the constructor Timestamp of type "
            "Tarvek.Tezos.Core.Timestamp expected Object but got Number.");
}

TEST(ChainId, Json) {
  EXPECT_EQ(util::encodeCompact(chainIdToJson(dummyChainId())), "\"NetXH12Aer3be93\"");
  std::string out;
  toEncodingChainId(out, dummyChainId());
  EXPECT_EQ(out, "\"NetXH12Aer3be93\"");
  // Reads back the encoder's own output, quotes included, to close the round trip.
  EXPECT_EQ(*chainIdFromJson(util::JsonCursor(parseJ(out))), dummyChainId());
  EXPECT_EQ(jsonFailure(chainIdFromJson, "5"),
            "Error in $: parsing chain id failed, expected String, but encountered Number");
  // Errors from reading the text appear in the wording of displayParseChainIdError, with the JSON
  // path in front. A value that isn't a string fails earlier, with the message about the type.
  EXPECT_EQ(jsonFailure(chainIdFromJson, "\"NetXH12Aer3be94\""),
            "Error in $: Wrong base58check format");
  EXPECT_EQ(jsonFailure(chainIdFromJson, "\"2eaEQdd69bmjibEQa\""),
            "Error in $: Wrong size for a chain id: 5");
  EXPECT_EQ(jsonFailure(chainIdFromJson, "\"kV4xFyHv\""), "Error in $: Wrong tag for a chain id: 5752");
}

}  // namespace core_test
}  // namespace
}  // namespace tarvek::tezos
