/*
 * Implements the byte-level pieces of the Micheline form: variable-length integers, four-byte
 * big-endian length fields and checked UTF-8 text. Integers go out lowest bits first in 7-bit
 * groups, with 0x80 marking that another byte follows; a signed number's first byte holds six bits
 * and the sign in 0x40. Values that fit a machine word take a shorter path than larger ones, with
 * the same output. The reader moves a cursor towards its end pointer and returns false once an
 * error is recorded.
 */
#include "tarvek/micheline/binary/internal.hpp"

#include "tarvek/prelude/from_integral.hpp"

namespace tarvek::micheline::binary {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendHexByte(std::string& out, std::uint8_t b) {
  out += kHex[b >> 4];
  out += kHex[b & 0xf];
}

// Writes the 7-bit groups of |n| from bit `shift` up; |n| has a bit at or above `shift`.
void buildZarithRest(Bytes& out, int shift, const mpz_class& m) {
  const std::size_t bits = mpz_sizeinbase(m.get_mpz_t(), 2);
  // The last group contains the highest set bit, so it is not zero; getZarithRest rejects a zero
  // byte.
  for (std::size_t s = static_cast<std::size_t>(shift); s < bits; s += 7) {
    std::uint8_t group = 0;
    for (int i = 0; i < 7; ++i)
      if (mpz_tstbit(m.get_mpz_t(), s + static_cast<std::size_t>(i))) group |= static_cast<std::uint8_t>(1u << i);
    out.push_back(s + 7 < bits ? static_cast<std::uint8_t>(group | 0x80) : group);
  }
}

// m must have a bit at or above shift, or a zero byte that the reader rejects would be written.
// The callers ensure it by handling small values in one byte.
void buildZarithRestSmall(Bytes& out, int shift, std::uint64_t m) {
  m >>= shift;
  while (m >= 0x80) {
    out.push_back(static_cast<std::uint8_t>((m & 0x7f) | 0x80));
    m >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(m));
}

// A signed zarith number of magnitude m.
void buildIntegerWord(Bytes& out, bool negative, std::uint64_t m) {
  const std::uint8_t sign = negative ? 0x40 : 0x00;
  if (m <= 0x3f) {
    out.push_back(static_cast<std::uint8_t>(m | sign));
    return;
  }
  out.push_back(static_cast<std::uint8_t>((m & 0x3f) | 0x80 | sign));
  buildZarithRestSmall(out, 6, m);
}

}  // namespace

void buildInteger(Bytes& out, std::int64_t n) {
  const bool negative = n < 0;
  // Negating in unsigned arithmetic keeps the smallest int64 defined; its magnitude 2^63 does not
  // fit the signed type.
  buildIntegerWord(out, negative, negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
}

void buildInteger(Bytes& out, const mpz_class& n) {
  const bool negative = sgn(n) < 0;
  // One limb (or none, for zero) holds the magnitude.
  if (mpz_size(n.get_mpz_t()) <= 1) return buildIntegerWord(out, negative, mpz_getlimbn(n.get_mpz_t(), 0));
  const std::uint64_t low = mpz_getlimbn(n.get_mpz_t(), 0);
  out.push_back(static_cast<std::uint8_t>((low & 0x3f) | 0x80 | (negative ? 0x40 : 0x00)));
  // mpz_tstbit reads a negative number as two's complement, so the groups have to come from the
  // absolute value.
  mpz_class m = abs(n);
  buildZarithRest(out, 6, m);
}

// No sign bit, so the first byte carries seven bits: 300 gives 0x2c | 0x80 = AC, then 300 >> 7 =
// 02.
void buildNatural(Bytes& out, const mpz_class& n) {
  if (sgn(n) < 0) prelude::unsafeFailure(prelude::ArithmeticFailure::Underflow);
  if (mpz_cmp_ui(n.get_mpz_t(), 0x80) < 0) {
    out.push_back(static_cast<std::uint8_t>(mpz_get_ui(n.get_mpz_t())));
    return;
  }
  const std::uint64_t low = mpz_getlimbn(n.get_mpz_t(), 0);
  out.push_back(static_cast<std::uint8_t>((low & 0x7f) | 0x80));
  if (mpz_size(n.get_mpz_t()) == 1) buildZarithRestSmall(out, 7, low);
  else buildZarithRest(out, 7, n);
}

void endDynamic(Bytes& out, std::size_t at) {
  // The four bytes at the offset are the length field itself and are not counted: with at = 10 and
  // 19 bytes written, the length is 5, stored as 00 00 00 05.
  const std::size_t len = out.size() - at - 4;
  if (len > 0xffffffffULL) prelude::unsafeFailure(prelude::ArithmeticFailure::Overflow);
  out[at] = static_cast<std::uint8_t>(len >> 24);
  out[at + 1] = static_cast<std::uint8_t>(len >> 16);
  out[at + 2] = static_cast<std::uint8_t>(len >> 8);
  out[at + 3] = static_cast<std::uint8_t>(len);
}

bool BinaryReader::getWord32(std::uint32_t& w) {
  if (!requireBytes(4)) return false;
  w = (std::uint32_t{pos_[0]} << 24) | (std::uint32_t{pos_[1]} << 16) | (std::uint32_t{pos_[2]} << 8) |
      std::uint32_t{pos_[3]};
  pos_ += 4;
  return true;
}

bool BinaryReader::getZarithRest(int shift, std::uint64_t first, mpz_class& out) {
  // Find the extent first, checking every byte, then assemble the groups.
  const std::uint8_t* start = pos_;
  for (;;) {
    std::uint8_t b = 0;
    if (!getByte(b)) return false;
    // A final zero group adds nothing to the value, so 80 00 is refused as a longer spelling of
    // zero. A middle byte 80 is accepted, as it holds a place for higher groups.
    if (b == 0) return fail(std::string(trailingZeroText));
    if ((b & 0x80) == 0) break;
  }
  const std::size_t count = static_cast<std::size_t>(pos_ - start);
  // Up to eight further bytes fit a word: 6 + 56 = 62 or 7 + 56 = 63 bits. A ninth goes to the
  // big-number path.
  if (static_cast<std::size_t>(shift) + 7 * count <= 64) {
    std::uint64_t v = first;
    for (std::size_t i = 0; i < count; ++i)
      v |= std::uint64_t{start[i] & 0x7fu} << (static_cast<std::size_t>(shift) + 7 * i);
    mpz_set_ui(out.get_mpz_t(), v);
    return true;
  }
  mpz_class v;
  // Starts from the last byte, which holds the highest bits, and shifts by seven before adding
  // each lower group.
  for (std::size_t i = count; i-- > 0;) {
    mpz_mul_2exp(v.get_mpz_t(), v.get_mpz_t(), 7);
    mpz_add_ui(v.get_mpz_t(), v.get_mpz_t(), start[i] & 0x7fu);
  }
  mpz_mul_2exp(v.get_mpz_t(), v.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
  // first is below 2^shift, so it lands in the bits just freed by the shift.
  mpz_add_ui(v.get_mpz_t(), v.get_mpz_t(), first);
  out = std::move(v);
  return true;
}

bool BinaryReader::getInteger(mpz_class& out) {
  std::uint8_t b0 = 0;
  if (!getByte(b0)) return false;
  if ((b0 & 0x80) == 0) {
    mpz_set_ui(out.get_mpz_t(), b0 & 0x3fu);
  } else if (!getZarithRest(6, b0 & 0x3fu, out)) {
    return false;
  }
  // The sign sits in the first byte whatever the length. E4 01 reads as 36 + 64 = 100, then
  // becomes -100; a lone 40 reads as 0.
  if (b0 & 0x40) mpz_neg(out.get_mpz_t(), out.get_mpz_t());
  return true;
}

bool BinaryReader::getNatural(mpz_class& out) {
  std::uint8_t b0 = 0;
  if (!getByte(b0)) return false;
  if ((b0 & 0x80) == 0) {
    mpz_set_ui(out.get_mpz_t(), b0);
    return true;
  }
  return getZarithRest(7, b0 & 0x7fu, out);
}

bool BinaryReader::getRemainingBytes(Bytes& out) {
  out.assign(pos_, end_);
  pos_ = end_;
  return true;
}

// Gives the index of the lead byte of the first bad sequence, or n if there is none. A sequence
// cut off by the end of input also counts as bad.
std::size_t firstInvalidUtf8(const std::uint8_t* s, std::size_t n) {
  std::size_t i = 0;
  auto cont = [&](std::size_t j, std::uint8_t lo = 0x80, std::uint8_t hi = 0xbf) {
    return j < n && s[j] >= lo && s[j] <= hi;
  };
  while (i < n) {
    const std::uint8_t b = s[i];
    if (b < 0x80) { ++i; continue; }
    // The narrower second-byte ranges shut out overlong forms (E0, F0), surrogates (ED) and values
    // above U+10FFFF (F4). Lead bytes matched by no branch keep length 0 and are invalid.
    std::size_t len = 0;
    if (b >= 0xc2 && b <= 0xdf) len = cont(i + 1) ? 2 : 0;
    else if (b == 0xe0) len = cont(i + 1, 0xa0, 0xbf) && cont(i + 2) ? 3 : 0;
    else if ((b >= 0xe1 && b <= 0xec) || b == 0xee || b == 0xef) len = cont(i + 1) && cont(i + 2) ? 3 : 0;
    else if (b == 0xed) len = cont(i + 1, 0x80, 0x9f) && cont(i + 2) ? 3 : 0;
    else if (b == 0xf0) len = cont(i + 1, 0x90, 0xbf) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    else if (b >= 0xf1 && b <= 0xf3) len = cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    else if (b == 0xf4) len = cont(i + 1, 0x80, 0x8f) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    if (len == 0) return i;
    i += len;
  }
  return n;
}

bool BinaryReader::getRemainingText(std::string& out) {
  const std::size_t n = remaining();
  const std::size_t bad = firstInvalidUtf8(pos_, n);
  if (bad < n) {
    std::string msg = "Cannot decode byte '\\x";
    appendHexByte(msg, pos_[bad]);
    msg += "': Data.Text.Internal.Encoding.decodeUtf8: Invalid UTF-8 stream";
    // The field counts as fully consumed even on failure, and out is left unchanged.
    pos_ = end_;
    return fail(std::move(msg));
  }
  out.assign(reinterpret_cast<const char*>(pos_), n);
  pos_ = end_;
  return true;
}

bool BinaryReader::expectEndOfInput() {
  const std::size_t n = remaining();
  if (n == 0) return true;
  std::string msg = "Expected end of entry, unconsumed bytes (";
  msg += std::to_string(n);
  msg += "): \"";
  // Lists the leftover bytes in hex without separators: 0A FF appears as "0aff" with a count of 2.
  for (const std::uint8_t* p = pos_; p != end_; ++p) appendHexByte(msg, *p);
  msg += '"';
  pos_ = end_;
  return fail(std::move(msg));
}

bool BinaryReader::failIsolate(std::size_t consumed, std::size_t expected) {
  return fail("isolate: the decoder consumed " + std::to_string(consumed) +
              " bytes which is less than the expected " + std::to_string(expected) + " bytes");
}

}  // namespace tarvek::micheline::binary
