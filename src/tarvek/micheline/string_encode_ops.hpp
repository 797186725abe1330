#pragma once
// StringEncode behaves as the number it carries: order, bounds, bit operations and arithmetic
// are the carried type's (mpz_class for integers and naturals, std::int64_t), results wrapped.

#include <gmpxx.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarvek/micheline/json.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::micheline {

template <class N>
using SE = StringEncode<N>;

template <class N>
SE<N> wrapSE(N n) {
  return SE<N>{std::move(n)};
}

// max(x, y) is y unless y < x; min(x, y) is x unless y < x.
template <class N>
SE<N> maxStringEncode(const SE<N>& x, const SE<N>& y) {
  return y < x ? x : y;
}
template <class N>
SE<N> minStringEncode(const SE<N>& x, const SE<N>& y) {
  return y < x ? y : x;
}

// Bounds exist for the 64-bit integer only.
inline SE<std::int64_t> minBoundStringEncodeInt64() { return {std::numeric_limits<std::int64_t>::min()}; }
inline SE<std::int64_t> maxBoundStringEncodeInt64() { return {std::numeric_limits<std::int64_t>::max()}; }

// ---- arithmetic ----

template <class N>
SE<N> operator+(const SE<N>& a, const SE<N>& b) {
  if constexpr (std::is_same_v<N, std::int64_t>)
    return {static_cast<std::int64_t>(static_cast<std::uint64_t>(a.unStringEncode) + static_cast<std::uint64_t>(b.unStringEncode))};
  else
    return {N(a.unStringEncode + b.unStringEncode)};
}
template <class N>
SE<N> operator-(const SE<N>& a, const SE<N>& b) {
  if constexpr (std::is_same_v<N, std::int64_t>)
    return {static_cast<std::int64_t>(static_cast<std::uint64_t>(a.unStringEncode) - static_cast<std::uint64_t>(b.unStringEncode))};
  else
    return {N(a.unStringEncode - b.unStringEncode)};
}
template <class N>
SE<N> operator*(const SE<N>& a, const SE<N>& b) {
  if constexpr (std::is_same_v<N, std::int64_t>)
    return {static_cast<std::int64_t>(static_cast<std::uint64_t>(a.unStringEncode) * static_cast<std::uint64_t>(b.unStringEncode))};
  else
    return {N(a.unStringEncode * b.unStringEncode)};
}
template <class N>
SE<N> operator-(const SE<N>& a) {
  return SE<N>{N(0)} - a;
}
template <class N>
SE<N> absStringEncode(const SE<N>& a) {
  return a.unStringEncode < N(0) ? -a : a;
}
template <class N>
SE<N> signumStringEncode(const SE<N>& a) {
  return {N(a.unStringEncode < N(0) ? -1 : a.unStringEncode > N(0) ? 1 : 0)};
}
// From an unbounded integer; the 64-bit integer keeps it modulo 2^64.
SE<mpz_class> fromIntegerStringEncode(const mpz_class& n);
SE<std::int64_t> fromIntegerStringEncodeInt64(const mpz_class& n);
// Naturals: a result below 0 fails as the natural does, with "arithmetic underflow".
SE<mpz_class> subStringEncodeNatural(const SE<mpz_class>& a, const SE<mpz_class>& b);
SE<mpz_class> negateStringEncodeNatural(const SE<mpz_class>& a);
SE<mpz_class> fromIntegerStringEncodeNatural(const mpz_class& n);

// ---- integral division ----
// Truncated (quot, rem) and floored (div, mod); a zero divisor raises InternalError.

template <class N>
void requireNonZero(const SE<N>& d) {
  if (d.unStringEncode == N(0)) util::internalError("divide by zero");
}
template <class N>
SE<N> quotStringEncode(const SE<N>& a, const SE<N>& d) {
  requireNonZero(d);
  if constexpr (std::is_same_v<N, std::int64_t>) {
    if (d.unStringEncode == -1 && a.unStringEncode == std::numeric_limits<std::int64_t>::min())
      util::internalError("arithmetic overflow");
    return {a.unStringEncode / d.unStringEncode};
  } else {
    mpz_class q;
    mpz_tdiv_q(q.get_mpz_t(), a.unStringEncode.get_mpz_t(), d.unStringEncode.get_mpz_t());
    return {q};
  }
}
// A divisor of -1 leaves no remainder (and no overflow).
template <class N>
SE<N> remStringEncode(const SE<N>& a, const SE<N>& d) {
  requireNonZero(d);
  if (d.unStringEncode == N(-1)) return {N(0)};
  return a - quotStringEncode(a, d) * d;
}
template <class N>
SE<N> divStringEncode(const SE<N>& a, const SE<N>& d) {
  SE<N> q = quotStringEncode(a, d);
  SE<N> r = a - q * d;
  bool adjust = !(r.unStringEncode == N(0)) && ((r.unStringEncode < N(0)) != (d.unStringEncode < N(0)));
  return adjust ? q - SE<N>{N(1)} : q;
}
template <class N>
SE<N> modStringEncode(const SE<N>& a, const SE<N>& d) {
  requireNonZero(d);
  if (d.unStringEncode == N(-1)) return {N(0)};
  return a - divStringEncode(a, d) * d;
}
template <class N>
std::pair<SE<N>, SE<N>> quotRemStringEncode(const SE<N>& a, const SE<N>& d) {
  return {quotStringEncode(a, d), remStringEncode(a, d)};
}
template <class N>
std::pair<SE<N>, SE<N>> divModStringEncode(const SE<N>& a, const SE<N>& d) {
  return {divStringEncode(a, d), modStringEncode(a, d)};
}
template <class N>
mpz_class toIntegerStringEncode(const SE<N>& a) {
  if constexpr (std::is_same_v<N, std::int64_t>)
    return mpz_class(static_cast<long>(a.unStringEncode));
  else
    return a.unStringEncode;
}

// ---- bits ----
// Naturals share these with integers except where a Natural form follows below.

template <class N>
SE<N> operator&(const SE<N>& a, const SE<N>& b) {
  return {N(a.unStringEncode & b.unStringEncode)};
}
template <class N>
SE<N> operator|(const SE<N>& a, const SE<N>& b) {
  return {N(a.unStringEncode | b.unStringEncode)};
}
template <class N>
SE<N> operator^(const SE<N>& a, const SE<N>& b) {
  return {N(a.unStringEncode ^ b.unStringEncode)};
}
template <class N>
SE<N> operator~(const SE<N>& a) {
  return {N(~a.unStringEncode)};
}

// A shift to the left by i bits; bits beyond the width are lost, a right shift keeps the sign.
template <class N>
SE<N> shiftLStringEncode(const SE<N>& a, int i) {
  if constexpr (std::is_same_v<N, std::int64_t>) {
    if (i >= 64) return {0};
    return {static_cast<std::int64_t>(static_cast<std::uint64_t>(a.unStringEncode) << i)};
  } else {
    mpz_class r;
    mpz_mul_2exp(r.get_mpz_t(), a.unStringEncode.get_mpz_t(), static_cast<mp_bitcnt_t>(i));
    return {r};
  }
}
template <class N>
SE<N> shiftRStringEncode(const SE<N>& a, int i) {
  if constexpr (std::is_same_v<N, std::int64_t>) {
    if (i >= 64) return {a.unStringEncode < 0 ? -1 : 0};
    return {a.unStringEncode >> i};
  } else {
    mpz_class r;
    mpz_fdiv_q_2exp(r.get_mpz_t(), a.unStringEncode.get_mpz_t(), static_cast<mp_bitcnt_t>(i));
    return {r};
  }
}
// Positive distances shift left, negative ones right.
template <class N>
SE<N> shiftStringEncode(const SE<N>& a, int i) {
  return i >= 0 ? shiftLStringEncode(a, i) : shiftRStringEncode(a, -i);
}
template <class N>
SE<N> unsafeShiftLStringEncode(const SE<N>& a, int i) {
  return shiftLStringEncode(a, i);
}
template <class N>
SE<N> unsafeShiftRStringEncode(const SE<N>& a, int i) {
  return shiftRStringEncode(a, i);
}
// Rotation is rotation for the 64-bit integer and a shift for unbounded integers.
template <class N>
SE<N> rotateStringEncode(const SE<N>& a, int i) {
  if constexpr (std::is_same_v<N, std::int64_t>)
    return {static_cast<std::int64_t>(std::rotl(static_cast<std::uint64_t>(a.unStringEncode), i % 64))};
  else
    return shiftStringEncode(a, i);
}
template <class N>
SE<N> rotateLStringEncode(const SE<N>& a, int i) {
  return rotateStringEncode(a, i);
}
template <class N>
SE<N> rotateRStringEncode(const SE<N>& a, int i) {
  return rotateStringEncode(a, -i);
}
template <class N>
SE<N> zeroBitsStringEncode() {
  return {N(0)};
}
template <class N>
SE<N> bitStringEncode(int i) {
  return shiftLStringEncode(SE<N>{N(1)}, i);
}
template <class N>
bool testBitStringEncode(const SE<N>& a, int i) {
  return !((a & bitStringEncode<N>(i)) == zeroBitsStringEncode<N>());
}
template <class N>
SE<N> setBitStringEncode(const SE<N>& a, int i) {
  return a | bitStringEncode<N>(i);
}
template <class N>
SE<N> clearBitStringEncode(const SE<N>& a, int i) {
  return a & ~bitStringEncode<N>(i);
}
template <class N>
SE<N> complementBitStringEncode(const SE<N>& a, int i) {
  return a ^ bitStringEncode<N>(i);
}
template <class N>
std::optional<int> bitSizeMaybeStringEncode(const SE<N>&) {
  if constexpr (std::is_same_v<N, std::int64_t>)
    return 64;
  else
    return std::nullopt;
}
// Unbounded integers have no bit size: an internal error.
template <class N>
int bitSizeStringEncode(const SE<N>& a) {
  if (auto n = bitSizeMaybeStringEncode(a)) return *n;
  util::internalError("Data.Bits.bitSize(Integer)");
}
template <class N>
bool isSignedStringEncode(const SE<N>&) {
  return true;
}

// Naturals: no complement and no bit size (internal errors), unsigned, and a bit is cleared
// without a complement.
SE<mpz_class> complementStringEncodeNatural(const SE<mpz_class>& a);
SE<mpz_class> clearBitStringEncodeNatural(const SE<mpz_class>& a, int i);
int bitSizeStringEncodeNatural(const SE<mpz_class>& a);
bool isSignedStringEncodeNatural(const SE<mpz_class>& a);
// Set bits; a negative unbounded integer gives minus the count of its negation.
template <class N>
int popCountStringEncode(const SE<N>& a) {
  if constexpr (std::is_same_v<N, std::int64_t>) {
    return std::popcount(static_cast<std::uint64_t>(a.unStringEncode));
  } else {
    if (sgn(a.unStringEncode) >= 0) return static_cast<int>(mpz_popcount(a.unStringEncode.get_mpz_t()));
    mpz_class n = -a.unStringEncode;
    return -static_cast<int>(mpz_popcount(n.get_mpz_t()));
  }
}


// ---- enumeration ----
// Naturals share mpz_class with integers: their operations carry a Natural suffix where they
// differ. Failures are the carried type's: the 64-bit integer at its bounds, the natural below 0.

SE<mpz_class> succStringEncode(const SE<mpz_class>& a);
SE<std::int64_t> succStringEncode(const SE<std::int64_t>& a);
SE<mpz_class> predStringEncode(const SE<mpz_class>& a);
SE<std::int64_t> predStringEncode(const SE<std::int64_t>& a);
SE<mpz_class> predStringEncodeNatural(const SE<mpz_class>& a);

// To and from a machine integer: an integer keeps its low 64 bits; a natural refuses what does
// not fit.
SE<mpz_class> toEnumStringEncode(std::int64_t i);
SE<std::int64_t> toEnumStringEncodeInt64(std::int64_t i);
SE<mpz_class> toEnumStringEncodeNatural(std::int64_t i);
std::int64_t fromEnumStringEncode(const SE<mpz_class>& a);
std::int64_t fromEnumStringEncode(const SE<std::int64_t>& a);
std::int64_t fromEnumStringEncodeNatural(const SE<mpz_class>& a);

// The ranges from, from-then, from-to and from-then-to (the step is then - from; a step of 0 or
// more goes up, a negative one down). Unbounded ones (and a step of 0) are cut after `limit`
// values; the 64-bit integer ends at its bounds, a natural going down at 0.
std::vector<SE<mpz_class>> enumFromStringEncode(const SE<mpz_class>& a, std::size_t limit);
std::vector<SE<std::int64_t>> enumFromStringEncode(const SE<std::int64_t>& a, std::size_t limit);
std::vector<SE<mpz_class>> enumFromThenStringEncode(const SE<mpz_class>& a, const SE<mpz_class>& b,
                                                    std::size_t limit);
std::vector<SE<std::int64_t>> enumFromThenStringEncode(const SE<std::int64_t>& a, const SE<std::int64_t>& b,
                                                       std::size_t limit);
std::vector<SE<mpz_class>> enumFromThenStringEncodeNatural(const SE<mpz_class>& a, const SE<mpz_class>& b,
                                                           std::size_t limit);
std::vector<SE<mpz_class>> enumFromToStringEncode(const SE<mpz_class>& a, const SE<mpz_class>& z,
                                                  std::size_t limit);
std::vector<SE<std::int64_t>> enumFromToStringEncode(const SE<std::int64_t>& a, const SE<std::int64_t>& z,
                                                     std::size_t limit);
std::vector<SE<mpz_class>> enumFromThenToStringEncode(const SE<mpz_class>& a, const SE<mpz_class>& b,
                                                      const SE<mpz_class>& z, std::size_t limit);
std::vector<SE<std::int64_t>> enumFromThenToStringEncode(const SE<std::int64_t>& a, const SE<std::int64_t>& b,
                                                         const SE<std::int64_t>& z, std::size_t limit);

// ---- exact rational and hashing ----

template <class N>
mpq_class toRationalStringEncode(const SE<N>& a) {
  return mpq_class(toIntegerStringEncode(a));
}

// The carried number's hash. A number that fits 64 bits hashes as that word (plainly, the word
// itself); a larger integer folds in its magnitude's words from the lowest, then its sign.
std::uint64_t hashWithSaltStringEncode(std::uint64_t salt, const SE<mpz_class>& a);
std::uint64_t hashWithSaltStringEncode(std::uint64_t salt, const SE<std::int64_t>& a);
std::uint64_t hashStringEncode(const SE<mpz_class>& a);
std::uint64_t hashStringEncode(const SE<std::int64_t>& a);

}  // namespace tarvek::micheline
