/*
 * Gives the string-encoded numbers their stepping, enumeration, natural-number arithmetic and
 * hashing. Naturals and integers share mpz_class, so the type cannot keep a natural from going
 * negative; the functions with Natural in their name do that, the arithmetic ones through
 * fromIntegerStringEncodeNatural. Enumerations are worked out in mpz_class by progression and
 * narrowed afterwards by wrapAll, so 64-bit sequences can reach the ends of their range without
 * overflow. Operations without a valid result report it through util::internalError.
 */
#include "tarvek/micheline/string_encode_ops.hpp"

#include <optional>
#include <string>

#include "tarvek/util/internal_error.hpp"

namespace tarvek::micheline {

namespace {

// Built from decimal text, so the full value arrives even where long is narrower than 64 bits, and
// kept in a static made on the first call.
const mpz_class& int64Min() {
  static const mpz_class v(std::to_string(std::numeric_limits<std::int64_t>::min()));
  return v;
}
const mpz_class& int64Max() {
  static const mpz_class v(std::to_string(std::numeric_limits<std::int64_t>::max()));
  return v;
}

// Does not check the range: get_si drops high bits of a value that does not fit, so callers pass
// only values already known to lie within 64 bits.
std::int64_t toInt64(const mpz_class& n) { return static_cast<std::int64_t>(n.get_si()); }

// from, from + step, ... while not past `to` (up for a step of 0 or more, down otherwise); at
// most `limit` values.
std::vector<mpz_class> progression(const mpz_class& from, const mpz_class& step, const std::optional<mpz_class>& to,
                                   std::size_t limit) {
  std::vector<mpz_class> out;
  bool up = sgn(step) >= 0;
  // With from 1, step 3 and end 8 this gives 1, 4, 7 and stops at 10. A start already past the end
  // gives nothing, and a step of 0 repeats the start until the limit, which is also the only stop
  // when there is no end.
  for (mpz_class x = from; out.size() < limit; x += step) {
    if (to && (up ? x > *to : x < *to)) break;
    out.push_back(x);
  }
  return out;
}

template <class N>
std::vector<SE<N>> wrapAll(const std::vector<mpz_class>& xs) {
  std::vector<SE<N>> out;
  out.reserve(xs.size());
  for (const mpz_class& x : xs) {
    if constexpr (std::is_same_v<N, std::int64_t>)
      out.push_back({toInt64(x)});
    else
      out.push_back({x});
  }
  return out;
}

mpz_class wide(std::int64_t n) { return mpz_class(static_cast<long>(n)); }

// Multiplying before the xor makes the result depend on the order of the words; the unsigned
// product wraps modulo 2^64.
std::uint64_t mixWord(std::uint64_t salt, std::uint64_t w) { return (salt * 16777619u) ^ w; }

}  // namespace

SE<mpz_class> succStringEncode(const SE<mpz_class>& a) { return {a.unStringEncode + 1}; }
SE<std::int64_t> succStringEncode(const SE<std::int64_t>& a) {
  // Tested first because adding 1 to the largest value would be signed overflow, which is
  // undefined.
  if (a.unStringEncode == std::numeric_limits<std::int64_t>::max())
    util::internalError("Enum.succ{Int64}: tried to take `succ' of maxBound");
  return {a.unStringEncode + 1};
}
SE<mpz_class> predStringEncode(const SE<mpz_class>& a) { return {a.unStringEncode - 1}; }
SE<std::int64_t> predStringEncode(const SE<std::int64_t>& a) {
  if (a.unStringEncode == std::numeric_limits<std::int64_t>::min())
    util::internalError("Enum.pred{Int64}: tried to take `pred' of minBound");
  return {a.unStringEncode - 1};
}
// Going through the checked subtraction makes the predecessor of 0 fail with the underflow error.
SE<mpz_class> predStringEncodeNatural(const SE<mpz_class>& a) { return subStringEncodeNatural(a, {mpz_class(1)}); }

SE<mpz_class> subStringEncodeNatural(const SE<mpz_class>& a, const SE<mpz_class>& b) {
  return fromIntegerStringEncodeNatural(a.unStringEncode - b.unStringEncode);
}
// Succeeds only for 0, as the negative of any other natural is refused.
SE<mpz_class> negateStringEncodeNatural(const SE<mpz_class>& a) { return fromIntegerStringEncodeNatural(-a.unStringEncode); }
// The one place where the results of natural subtraction and negation are held to 0 or more.
SE<mpz_class> fromIntegerStringEncodeNatural(const mpz_class& n) {
  if (sgn(n) < 0) util::internalError("arithmetic underflow");
  return {n};
}

// Flipping all bits of an unbounded n gives -n-1, which is negative for every natural, so there is
// no value to return.
SE<mpz_class> complementStringEncodeNatural(const SE<mpz_class>&) {
  util::internalError("Bits.complement: Natural complement undefined");
}
// Isolates the bit and flips it off, avoiding the complement that naturals lack. For 6 and bit 1,
// 2 & 6 is 2 and 6 ^ 2 is 4; for bit 0, 1 & 6 is 0 and 6 stays as it is.
SE<mpz_class> clearBitStringEncodeNatural(const SE<mpz_class>& a, int i) {
  return a ^ (bitStringEncode<mpz_class>(i) & a);
}
int bitSizeStringEncodeNatural(const SE<mpz_class>&) { util::internalError("Data.Bits.bitSize(Natural)"); }
bool isSignedStringEncodeNatural(const SE<mpz_class>&) { return false; }

SE<mpz_class> toEnumStringEncode(std::int64_t i) { return {wide(i)}; }
SE<std::int64_t> toEnumStringEncodeInt64(std::int64_t i) { return {i}; }
SE<mpz_class> toEnumStringEncodeNatural(std::int64_t i) {
  if (i < 0) util::internalError("toEnum: unexpected negative Int");
  return {wide(i)};
}
// An integer beyond 64 bits wraps modulo 2^64 here, whereas the natural form below raises an
// error.
std::int64_t fromEnumStringEncode(const SE<mpz_class>& a) {
  return toInt64(fromIntegerStringEncodeInt64(a.unStringEncode).unStringEncode);
}
std::int64_t fromEnumStringEncode(const SE<std::int64_t>& a) { return a.unStringEncode; }
std::int64_t fromEnumStringEncodeNatural(const SE<mpz_class>& a) {
  // Only the upper bound needs a test, since a natural is never below 0.
  if (a.unStringEncode > int64Max()) util::internalError("fromEnum: out of Int range");
  return toInt64(a.unStringEncode);
}

std::vector<SE<mpz_class>> enumFromStringEncode(const SE<mpz_class>& a, std::size_t limit) {
  return wrapAll<mpz_class>(progression(a.unStringEncode, 1, std::nullopt, limit));
}
// The largest 64-bit value serves as the end, so starting one below it gives two values even when
// the limit is higher.
std::vector<SE<std::int64_t>> enumFromStringEncode(const SE<std::int64_t>& a, std::size_t limit) {
  return wrapAll<std::int64_t>(progression(wide(a.unStringEncode), 1, int64Max(), limit));
}
std::vector<SE<mpz_class>> enumFromThenStringEncode(const SE<mpz_class>& a, const SE<mpz_class>& b,
                                                    std::size_t limit) {
  return wrapAll<mpz_class>(progression(a.unStringEncode, b.unStringEncode - a.unStringEncode, std::nullopt, limit));
}
std::vector<SE<std::int64_t>> enumFromThenStringEncode(const SE<std::int64_t>& a, const SE<std::int64_t>& b,
                                                       std::size_t limit) {
  // The step is taken in mpz_class because the distance between two 64-bit values can reach
  // 2^64-1. Its sign picks which end of the range stops the sequence.
  mpz_class from = wide(a.unStringEncode), step = wide(b.unStringEncode) - from;
  return wrapAll<std::int64_t>(progression(from, step, sgn(step) >= 0 ? int64Max() : int64Min(), limit));
}
std::vector<SE<mpz_class>> enumFromThenStringEncodeNatural(const SE<mpz_class>& a, const SE<mpz_class>& b,
                                                           std::size_t limit) {
  mpz_class step = b.unStringEncode - a.unStringEncode;
  // A falling sequence ends at 0 so that no negative natural appears: 5 then 3 gives 5, 3, 1. A
  // rising one is bounded by the limit alone.
  return wrapAll<mpz_class>(
      progression(a.unStringEncode, step, sgn(step) >= 0 ? std::nullopt : std::optional<mpz_class>(0), limit));
}
std::vector<SE<mpz_class>> enumFromToStringEncode(const SE<mpz_class>& a, const SE<mpz_class>& z,
                                                  std::size_t limit) {
  return wrapAll<mpz_class>(progression(a.unStringEncode, 1, z.unStringEncode, limit));
}
std::vector<SE<std::int64_t>> enumFromToStringEncode(const SE<std::int64_t>& a, const SE<std::int64_t>& z,
                                                     std::size_t limit) {
  return wrapAll<std::int64_t>(progression(wide(a.unStringEncode), 1, wide(z.unStringEncode), limit));
}
std::vector<SE<mpz_class>> enumFromThenToStringEncode(const SE<mpz_class>& a, const SE<mpz_class>& b,
                                                      const SE<mpz_class>& z, std::size_t limit) {
  return wrapAll<mpz_class>(progression(a.unStringEncode, b.unStringEncode - a.unStringEncode, z.unStringEncode, limit));
}
std::vector<SE<std::int64_t>> enumFromThenToStringEncode(const SE<std::int64_t>& a, const SE<std::int64_t>& b,
                                                         const SE<std::int64_t>& z, std::size_t limit) {
  mpz_class from = wide(a.unStringEncode);
  return wrapAll<std::int64_t>(progression(from, wide(b.unStringEncode) - from, wide(z.unStringEncode), limit));
}

std::uint64_t hashWithSaltStringEncode(std::uint64_t salt, const SE<std::int64_t>& a) {
  return mixWord(salt, static_cast<std::uint64_t>(a.unStringEncode));
}
std::uint64_t hashWithSaltStringEncode(std::uint64_t salt, const SE<mpz_class>& a) {
  const mpz_class& n = a.unStringEncode;
  // Values that fit 64 bits take the 64-bit path, so the same number hashes alike whichever type
  // carries it.
  if (n >= int64Min() && n <= int64Max()) return hashWithSaltStringEncode(salt, SE<std::int64_t>{toInt64(n)});
  mpz_class m = abs(n);
  std::uint64_t h = salt;
  // Mixes the magnitude in 64-bit words, lowest first. For 2^64 the words are 0 and then 1; the
  // shift at the end of each round shortens m until it is 0.
  while (sgn(m) != 0) {
    mpz_class word;
    mpz_fdiv_r_2exp(word.get_mpz_t(), m.get_mpz_t(), 64);
    std::uint64_t w = static_cast<std::uint64_t>(mpz_getlimbn(word.get_mpz_t(), 0));
    // Where limbs are 32 bits wide, the upper half of the word sits in a second limb and is joined
    // here.
    if (sizeof(mp_limb_t) < 8 && mpz_size(word.get_mpz_t()) > 1)
      w |= static_cast<std::uint64_t>(mpz_getlimbn(word.get_mpz_t(), 1)) << 32;
    h = mixWord(h, w);
    mpz_fdiv_q_2exp(m.get_mpz_t(), m.get_mpz_t(), 64);
  }
  // The sign was dropped by abs, so it is mixed in last; otherwise 2^64 and -2^64 would hash
  // alike.
  return mixWord(h, sgn(n) < 0 ? 1u : 0u);
}
// Equals the salted hash with salt 0, where the product vanishes and only the value's bits remain;
// the larger integers below use that same salt.
std::uint64_t hashStringEncode(const SE<std::int64_t>& a) { return static_cast<std::uint64_t>(a.unStringEncode); }
std::uint64_t hashStringEncode(const SE<mpz_class>& a) {
  const mpz_class& n = a.unStringEncode;
  if (n >= int64Min() && n <= int64Max()) return hashStringEncode(SE<std::int64_t>{toInt64(n)});
  return hashWithSaltStringEncode(0, a);
}

}  // namespace tarvek::micheline
