/*
 * Checks that StringEncode behaves like the number it carries when read from text, compared,
 * computed with, enumerated and hashed. Two instances are used: one over mpz_class, unbounded, and
 * one over int64_t, which wraps or throws at its bounds. Naturals share the mpz_class instance, so
 * the function chosen, not the type, decides whether natural rules apply. Readers return a list of
 * results with the length consumed, an empty list meaning no parse, while failing arithmetic
 * throws InternalError.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tarvek/micheline/json.hpp"
#include "tarvek/micheline/string_encode_ops.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace string_encode_test {

using namespace tarvek::micheline;
using I = StringEncode<mpz_class>;
using W = StringEncode<std::int64_t>;

const ReadPrec<mpz_class> integer = readIntegerPrec;

// The values read with the code points left over.
std::vector<std::pair<std::string, std::u32string>> readI(int prec, std::u32string_view t) {
  std::vector<std::pair<std::string, std::u32string>> out;
  // The reader gives the count of code points consumed, and substr turns that into the text left
  // over.
  for (auto& [v, n] : readStringEncode(integer, prec, t))
    out.emplace_back(v.unStringEncode.get_str(), std::u32string(t.substr(n)));
  return out;
}

TEST(StringEncodeRead, TheRecordFormInAnyParentheses) {
  using R = std::vector<std::pair<std::string, std::u32string>>;
  struct Case {
    int prec;
    std::u32string_view text;
    R want;
  };
  // The record form binds at precedence 11: it reads bare up to 11 and needs its own parentheses
  // at 12. The space in "= -5" matters, since "=-5" is refused. Text after the closing brace is
  // not an error but is handed back, including its leading space.
  const Case cases[] = {
      {0, U"StringEncode {unStringEncode = 5}", {{"5", U""}}},
      {0, U" ( (StringEncode{unStringEncode=5}) )", {{"5", U""}}},
      {11, U"StringEncode {unStringEncode = 5}", {{"5", U""}}},
      {12, U"StringEncode {unStringEncode = 5}", {}},
      {12, U"(StringEncode {unStringEncode = 5})", {{"5", U""}}},
      {0, U"StringEncode {unStringEncode = -5}", {{"-5", U""}}},
      {0, U"StringEncode\n{ unStringEncode\t=\u00a0(-0x1F) }", {{"-31", U""}}},
      {0, U"StringEncode {unStringEncode =-5}", {}},
      {0, U"StringEncodeX {unStringEncode = 5}", {}},
      {0, U"StringEncode {unTezosMutez = 5}", {}},
      {0, U"StringEncode unStringEncode = 5", {}},
      {0, U"StringEncode {unStringEncode = 5", {}},
      {0, U"StringEncode {unStringEncode = 5.0}", {}},
      {0, U"StringEncode {unStringEncode = 5e2}", {}},
      {0, U"5", {}},
      {0, U"StringEncode {unStringEncode = 5} rest", {{"5", U" rest"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(readI(c.prec, c.text), c.want) << c.prec;
}

TEST(StringEncodeRead, WrittenTextReadsBackAndListsRead) {
  for (long n : {0L, 7L, -7L}) {
    for (int prec : {0, 11}) {
      std::string text = tarvek::util::showPrec(prec, I{mpz_class(n)});
      // Copying char by char into code points is valid only because the shown text is plain ASCII.
      std::u32string t(text.begin(), text.end());
      auto r = readStringEncode(integer, prec, t);
      ASSERT_EQ(r.size(), 1u) << text;
      EXPECT_EQ(r[0].first, I{mpz_class(n)});
      // The full length must be consumed; a result that stopped early would otherwise pass on its
      // value alone.
      EXPECT_EQ(r[0].second, t.size());
    }
  }
  // A negative natural gives no parse rather than an exception, while the 64-bit reader below
  // accepts 2^63 and wraps it to INT64_MIN.
  EXPECT_TRUE(readStringEncode(ReadPrec<mpz_class>(readNaturalPrec), 0, U"StringEncode {unStringEncode = -1}").empty());
  auto w = readStringEncode(ReadPrec<std::int64_t>(readInt64Prec), 0, U"StringEncode {unStringEncode = 9223372036854775808}");
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].first.unStringEncode, INT64_MIN);

  auto list = readStringEncodeList(integer, U" ([StringEncode {unStringEncode = 1} , StringEncode {unStringEncode = 2}])");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, (std::vector<I>{I{1}, I{2}}));
  auto empty = readStringEncodeList(integer, U"[ ]");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].first.empty());
  // A trailing comma demands another element, so the list has no parse at all.
  EXPECT_TRUE(readStringEncodeList(integer, U"[StringEncode {unStringEncode = 1},]").empty());
}

TEST(StringEncodeOps, BehaveAsTheCarriedNumber) {
  // Ordering is numeric: compared as text, "9" would come after "10".
  EXPECT_LT(I{9}, I{10});
  EXPECT_LT(W{9}, W{10});
  EXPECT_LT(W{-1}, W{0});
  EXPECT_EQ(TezosMutez{tarvek::tezos::UnsafeMutez(0)} <=> TezosMutez{tarvek::tezos::UnsafeMutez(9223372036854775807ull)},
            std::strong_ordering::less);
  EXPECT_EQ(minBoundStringEncodeInt64(), W{INT64_MIN});
  EXPECT_EQ(maxBoundStringEncodeInt64(), W{INT64_MAX});
  EXPECT_EQ(popCountStringEncode(W{7}), 3);
  // A negative integer has endlessly many one bits in two's complement, so the result is the count
  // for its magnitude, negated: 7 has three bits, giving -3.
  EXPECT_EQ(popCountStringEncode(I{-7}), -3);
  EXPECT_EQ(~W{0}, W{-1});
  EXPECT_EQ(~I{0}, I{-1});
  EXPECT_EQ(W{12} & W{10}, W{8});
  EXPECT_EQ(I{12} | I{10}, I{14});
  EXPECT_EQ(I{12} ^ I{10}, I{6});
  EXPECT_EQ(shiftStringEncode(I{1}, 70), I{mpz_class("1180591620717411303424")});
  // A negative amount shifts right and rounds toward minus infinity: -5 / 2 is -2.5, so the result
  // is -3, not -2.
  EXPECT_EQ(shiftStringEncode(I{-5}, -1), I{-3});
  // Shifting by the full width gives 0, where the built-in C++ operator would be undefined for a
  // 64-bit operand.
  EXPECT_EQ(shiftLStringEncode(W{1}, 64), W{0});
  EXPECT_EQ(rotateLStringEncode(W{INT64_MIN}, 1), W{1});
  EXPECT_TRUE(testBitStringEncode(setBitStringEncode(W{0}, 5), 5));
  EXPECT_EQ(clearBitStringEncode(W{7}, 1), W{5});
  EXPECT_EQ(complementBitStringEncode(I{5}, 1), I{7});
  EXPECT_EQ(bitSizeMaybeStringEncode(W{0}), 64);
  EXPECT_EQ(bitSizeMaybeStringEncode(I{0}), std::nullopt);
  EXPECT_EQ(I{2} + I{3}, I{5});
  // Overflow wraps here instead of being undefined as in plain signed C++ arithmetic.
  EXPECT_EQ(W{INT64_MAX} + W{1}, W{INT64_MIN});
  EXPECT_EQ(-I{4} * I{2}, I{-8});
  EXPECT_EQ(absStringEncode(W{-3}), W{3});
  EXPECT_EQ(signumStringEncode(I{-9}), I{-1});
  // 2^64 has 64 zero low bits, so reducing it to a 64-bit value leaves 0.
  EXPECT_EQ(fromIntegerStringEncodeInt64(mpz_class("18446744073709551616")), W{0});
  // quotRem truncates toward zero and the remainder follows the dividend: -7 = 2 * -3 - 1.
  EXPECT_EQ(quotRemStringEncode(I{-7}, I{2}), std::make_pair(I{-3}, I{-1}));
  // divMod rounds down and the remainder follows the divisor: -7 = 2 * -4 + 1, and below 7 = -2 *
  // -4 - 1.
  EXPECT_EQ(divModStringEncode(I{-7}, I{2}), std::make_pair(I{-4}, I{1}));
  EXPECT_EQ(divModStringEncode(W{7}, W{-2}), std::make_pair(W{-4}, W{-1}));
  // The quotient would be 2^63, which int64_t cannot hold, so it throws. The remainder of the same
  // division is representable and must be 0.
  EXPECT_THROW(quotStringEncode(W{INT64_MIN}, W{-1}), tarvek::util::InternalError);
  EXPECT_EQ(remStringEncode(W{INT64_MIN}, W{-1}), W{0});
  EXPECT_THROW(modStringEncode(W{1}, W{0}), tarvek::util::InternalError);
  EXPECT_EQ(toIntegerStringEncode(W{-5}), mpz_class(-5));
  EXPECT_EQ(maxStringEncode(I{1}, I{2}), I{2});
  EXPECT_EQ(minStringEncode(I{1}, I{2}), I{1});
}

// A natural carried in mpz_class has its own bit forms where they differ from the integer's: no
// complement, no sign, and clearing a bit without one.
TEST(StringEncodeOps, NaturalBitsAreTheNaturalsOwn) {
  EXPECT_FALSE(isSignedStringEncodeNatural(I{0}));
  EXPECT_TRUE(isSignedStringEncode(I{0}));
  EXPECT_TRUE(isSignedStringEncode(W{0}));
  struct Case {
    std::uint64_t value;
    int bit;
    std::uint64_t cleared;
  };
  // Clearing a bit that is already zero leaves the value alone, as with bit 1 of 5, which is 101
  // in binary.
  for (const Case& c : {Case{7, 1, 5}, Case{5, 1, 5}, Case{0, 0, 0}, Case{1, 0, 0}, Case{255, 7, 127}}) {
    const I v{mpz_class(static_cast<unsigned long>(c.value))};
    EXPECT_EQ(clearBitStringEncodeNatural(v, c.bit), (I{mpz_class(static_cast<unsigned long>(c.cleared))})) << c.value;
  }
  const I big{mpz_class("1180591620717411303425")};  // 2^70 + 1
  // Removing bit 70 leaves only bit 0, so the value is 1. Bit 100 lies above the highest set bit,
  // and clearing it changes nothing.
  EXPECT_EQ(clearBitStringEncodeNatural(big, 70), I{1});
  EXPECT_EQ(clearBitStringEncodeNatural(big, 100), big);
  EXPECT_EQ(popCountStringEncode(big), 2);
  EXPECT_EQ(bitSizeMaybeStringEncode(big), std::nullopt);
  const std::pair<std::function<void()>, std::string> failures[] = {
      {[] { complementStringEncodeNatural(I{0}); }, "Bits.complement: Natural complement undefined"},
      {[] { bitSizeStringEncodeNatural(I{5}); }, "Data.Bits.bitSize(Natural)"},
      {[] { bitSizeStringEncode(I{5}); }, "Data.Bits.bitSize(Integer)"},
  };
  for (const auto& [run, message] : failures) {
    try {
      run();
      // Reached only when run returns normally. ADD_FAILURE is not fatal, so the remaining entries
      // are still checked.
      ADD_FAILURE() << message;
    } catch (const tarvek::util::InternalError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}


std::vector<std::string> texts(const std::vector<I>& xs) {
  std::vector<std::string> out;
  for (const I& x : xs) out.push_back(x.unStringEncode.get_str());
  return out;
}
std::vector<std::int64_t> words(const std::vector<W>& xs) {
  std::vector<std::int64_t> out;
  for (const W& x : xs) out.push_back(x.unStringEncode);
  return out;
}

TEST(StringEncodeEnum, StepsAndRangesAreTheCarriedNumbers) {
  using S = std::vector<std::string>;
  EXPECT_EQ(succStringEncode(I{-1}), I{0});
  EXPECT_EQ(predStringEncode(I{0}), I{-1});
  EXPECT_EQ(predStringEncodeNatural(I{1}), I{0});
  EXPECT_EQ(subStringEncodeNatural(I{3}, I{3}), I{0});
  EXPECT_EQ(negateStringEncodeNatural(I{0}), I{0});
  // 2^64 stays whole as a natural, whereas the 64-bit conversion in the previous test reduces it
  // to 0.
  EXPECT_EQ(fromIntegerStringEncodeNatural(mpz_class("18446744073709551616")), I{mpz_class("18446744073709551616")});
  EXPECT_EQ(succStringEncode(W{INT64_MAX - 1}), W{INT64_MAX});
  EXPECT_EQ(predStringEncode(W{INT64_MIN + 1}), W{INT64_MIN});
  EXPECT_EQ(toEnumStringEncode(-3), I{-3});
  EXPECT_EQ(toEnumStringEncodeInt64(INT64_MIN), W{INT64_MIN});
  EXPECT_EQ(toEnumStringEncodeNatural(INT64_MAX), I{mpz_class("9223372036854775807")});
  // The integer version keeps the low 64 bits, so 2^64 - 1 becomes -1. The natural version throws
  // once the value exceeds INT64_MAX, as the failure table shows for 2^63.
  EXPECT_EQ(fromEnumStringEncode(I{mpz_class("18446744073709551615")}), -1);
  EXPECT_EQ(fromEnumStringEncode(W{-9}), -9);
  EXPECT_EQ(fromEnumStringEncodeNatural(I{mpz_class("9223372036854775807")}), INT64_MAX);

  struct Failure {
    std::function<void()> run;
    std::string message;
  };
  // The bounded type fails at both ends of its range, and naturals fail wherever a result would
  // drop below zero. Each entry fixes the exact message, which differs by operation.
  const Failure failures[] = {
      {[] { succStringEncode(W{INT64_MAX}); }, "Enum.succ{Int64}: tried to take `succ' of maxBound"},
      {[] { predStringEncode(W{INT64_MIN}); }, "Enum.pred{Int64}: tried to take `pred' of minBound"},
      {[] { predStringEncodeNatural(I{0}); }, "arithmetic underflow"},
      {[] { subStringEncodeNatural(I{2}, I{3}); }, "arithmetic underflow"},
      {[] { negateStringEncodeNatural(I{1}); }, "arithmetic underflow"},
      {[] { fromIntegerStringEncodeNatural(mpz_class(-1)); }, "arithmetic underflow"},
      {[] { toEnumStringEncodeNatural(-1); }, "toEnum: unexpected negative Int"},
      {[] { fromEnumStringEncodeNatural(I{mpz_class("9223372036854775808")}); }, "fromEnum: out of Int range"},
  };
  for (const auto& f : failures) {
    try {
      f.run();
      ADD_FAILURE() << f.message;
    } catch (const tarvek::util::InternalError& e) {
      EXPECT_EQ(std::string(e.what()), f.message);
    }
  }

  // The last argument caps the number of elements, which is what ends a range that has no upper
  // limit.
  EXPECT_EQ(texts(enumFromStringEncode(I{-1}, 3)), (S{"-1", "0", "1"}));
  EXPECT_EQ(texts(enumFromThenStringEncode(I{1}, I{-2}, 3)), (S{"1", "-2", "-5"}));
  EXPECT_EQ(texts(enumFromThenStringEncode(I{4}, I{4}, 2)), (S{"4", "4"}));
  // The step is 4 - 7 = -3. After 1 the next value would be -2, so the natural range ends there,
  // well before its cap of 10.
  EXPECT_EQ(texts(enumFromThenStringEncodeNatural(I{7}, I{4}, 10)), (S{"7", "4", "1"}));
  EXPECT_EQ(texts(enumFromThenStringEncodeNatural(I{1}, I{3}, 3)), (S{"1", "3", "5"}));
  EXPECT_EQ(texts(enumFromToStringEncode(I{-1}, I{1}, 10)), (S{"-1", "0", "1"}));
  EXPECT_EQ(texts(enumFromToStringEncode(I{2}, I{1}, 10)), S{});
  EXPECT_EQ(texts(enumFromThenToStringEncode(I{10}, I{7}, I{1}, 10)), (S{"10", "7", "4", "1"}));
  // The limit need not be hit exactly: after 5 comes 7, which is past 6.
  EXPECT_EQ(texts(enumFromThenToStringEncode(I{1}, I{3}, I{6}, 10)), (S{"1", "3", "5"}));
  // With a zero step the limit decides between nothing and endless repetition: 1 is already past
  // 0, so the range is empty, while a limit of 1 repeats until the cap of 2.
  EXPECT_EQ(texts(enumFromThenToStringEncode(I{1}, I{1}, I{0}, 10)), S{});
  EXPECT_EQ(texts(enumFromThenToStringEncode(I{1}, I{1}, I{1}, 2)), (S{"1", "1"}));

  // The 64-bit ranges end at the bounds without wrapping.
  using V = std::vector<std::int64_t>;
  EXPECT_EQ(words(enumFromStringEncode(W{INT64_MAX - 1}, 10)), (V{INT64_MAX - 1, INT64_MAX}));
  // The step is -2, and the next value would be INT64_MIN - 1, so the range stops after two
  // elements.
  EXPECT_EQ(words(enumFromThenStringEncode(W{INT64_MIN + 3}, W{INT64_MIN + 1}, 10)), (V{INT64_MIN + 3, INT64_MIN + 1}));
  EXPECT_EQ(words(enumFromThenStringEncode(W{INT64_MAX - 4}, W{INT64_MAX - 2}, 10)),
            (V{INT64_MAX - 4, INT64_MAX - 2, INT64_MAX}));
  EXPECT_EQ(words(enumFromToStringEncode(W{INT64_MAX - 1}, W{INT64_MAX}, 10)), (V{INT64_MAX - 1, INT64_MAX}));
  // The step from INT64_MIN to INT64_MAX is 2^64 - 1, which does not fit in int64_t, so computing
  // it as a signed difference would overflow.
  EXPECT_EQ(words(enumFromThenToStringEncode(W{INT64_MIN}, W{INT64_MAX}, W{INT64_MAX}, 10)),
            (V{INT64_MIN, INT64_MAX}));
}

TEST(StringEncodeOps, RationalsAndHashesAreTheCarriedNumbers) {
  EXPECT_EQ(toRationalStringEncode(I{-7}), mpq_class(-7));
  EXPECT_EQ(toRationalStringEncode(W{INT64_MIN}), mpq_class(mpz_class("-9223372036854775808")));
  // An integer that fits 64 bits hashes as the 64-bit integer does.
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN, INT64_MAX}) {
    // Equal numbers must hash alike in either carrier, with and without a salt, and the bounds are
    // included because they are the last values that fit.
    EXPECT_EQ(hashStringEncode(I{mpz_class(static_cast<long>(n))}), hashStringEncode(W{n}));
    EXPECT_EQ(hashWithSaltStringEncode(42, I{mpz_class(static_cast<long>(n))}), hashWithSaltStringEncode(42, W{n}));
  }
  EXPECT_EQ(hashStringEncode(W{5}), 5u);
  // This is 2^128 + 1, too large for the 64-bit rule. Separately built equal values must still
  // agree, and both the sign and the salt must affect the hash.
  const I big{mpz_class("340282366920938463463374607431768211457")};
  EXPECT_EQ(hashStringEncode(big), hashStringEncode(I{mpz_class("340282366920938463463374607431768211457")}));
  EXPECT_NE(hashStringEncode(big), hashStringEncode(-big));
  EXPECT_NE(hashWithSaltStringEncode(1, big), hashWithSaltStringEncode(2, big));
}

}  // namespace string_encode_test
}  // namespace
