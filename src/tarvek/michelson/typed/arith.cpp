/*
 * Implements the arithmetic of typed values through two tables, one of binary and one of unary
 * records, built once on first use. A lookup scans a table for a marker and operand types and
 * returns a pointer to a record, whose function pointer then runs one of the small evaluators
 * here. Evaluators read their operands without checking kinds, so they rely on having been reached
 * through a record that matches the operand types. Only mutez addition and multiplication, nat
 * shifts and the left shift of bytes can return an ArithError; zero divisors and negative mutez
 * differences become None instead.
 */
#include "tarvek/michelson/typed/arith.hpp"

#include <array>
#include <limits>

#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::typed {

namespace bls = tezos::crypto;

std::string_view arithMarkerName(ArithMarker m) {
  // Indexed by the numeric value of the marker with no bounds check, so the order must follow the
  // declaration of ArithMarker exactly. Adding or moving a marker means changing this list in the
  // same place.
  static constexpr std::array<std::string_view, 23> names = {
      "Add", "Sub", "SubMutez", "Mul", "EDiv", "Abs", "Neg", "Or",  "And",   "Xor",     "Not", "Lsl",
      "Lsr", "Compare", "Eq'", "Neq", "Lt", "Gt", "Le", "Ge", "ToInt", "ToBytes", "ToNat"};
  return names[static_cast<std::size_t>(m)];
}

// Having a marker does not imply having a record: AnnCOMPARE maps to Compare, yet neither table
// has a Compare row, so both lookups return null for it. The result of a comparison comes from
// compareToInt.
std::optional<ArithMarker> arithMarkerOf(InstrOp op) {
  using M = ArithMarker;
  switch (op) {
    case InstrOp::AnnADD: return M::Add;
    case InstrOp::AnnSUB: return M::Sub;
    case InstrOp::AnnSUB_MUTEZ: return M::SubMutez;
    case InstrOp::AnnMUL: return M::Mul;
    case InstrOp::AnnEDIV: return M::EDiv;
    case InstrOp::AnnABS: return M::Abs;
    case InstrOp::AnnNEG: return M::Neg;
    case InstrOp::AnnLSL: return M::Lsl;
    case InstrOp::AnnLSR: return M::Lsr;
    case InstrOp::AnnOR: return M::Or;
    case InstrOp::AnnAND: return M::And;
    case InstrOp::AnnXOR: return M::Xor;
    case InstrOp::AnnNOT: return M::Not;
    case InstrOp::AnnCOMPARE: return M::Compare;
    case InstrOp::AnnEQ: return M::Eq;
    case InstrOp::AnnNEQ: return M::Neq;
    case InstrOp::AnnLT: return M::Lt;
    case InstrOp::AnnGT: return M::Gt;
    case InstrOp::AnnLE: return M::Le;
    case InstrOp::AnnGE: return M::Ge;
    case InstrOp::AnnINT: return M::ToInt;
    case InstrOp::AnnBYTES: return M::ToBytes;
    case InstrOp::AnnNAT: return M::ToNat;
    default: return std::nullopt;
  }
}

// ---- errors -----------------------------------------------------------------------------------

ArithError MutezArithError(MutezArithErrorType k, ValueP l, ValueP r) {
  // The kind is stored as a bare byte, and alt decides which enum it is read back as. The two must
  // be set together, which is why errors are built through this function and its shift
  // counterpart.
  return ArithError{ArithError::Alt::MutezArithError, static_cast<std::uint8_t>(k), std::move(l),
                    std::move(r)};
}
ArithError ShiftArithError(ShiftArithErrorType k, ValueP l, ValueP r) {
  return ArithError{ArithError::Alt::ShiftArithError, static_cast<std::uint8_t>(k), std::move(l),
                    std::move(r)};
}

// Compares the operands by value, not by pointer, so two errors from separate runs can be equal.
// Both operand pointers are dereferenced and must not be null. The raw kind bytes are comparable
// because alt has already been found equal.
bool operator==(const ArithError& a, const ArithError& b) {
  return a.alt == b.alt && a.kind == b.kind && eqValue(*a.left, *b.left) &&
         eqValue(*a.right, *b.right);
}

std::strong_ordering operator<=>(const ArithError& a, const ArithError& b) {
  if (auto c = a.alt <=> b.alt; c != 0) return c;
  if (auto c = a.kind <=> b.kind; c != 0) return c;
  if (auto c = tcompare(*a.left, *b.left); c != 0) return c;
  return tcompare(*a.right, *b.right);
}

void showsPrec(std::string& out, int, MutezArithErrorType k) {
  out += k == MutezArithErrorType::AddOverflow ? "AddOverflow" : "MulOverflow";
}
void showsPrec(std::string& out, int, ShiftArithErrorType k) {
  out += k == ShiftArithErrorType::LslOverflow ? "LslOverflow" : "LsrUnderflow";
}

// The accessor has to match alt, since kind value 0 means AddOverflow under one alternative and
// LslOverflow under the other.
void showsPrecArithError(std::string& out, int prec, const ArithError& e) {
  if (e.alt == ArithError::Alt::MutezArithError) {
    util::showCon(out, prec, "MutezArithError", e.mutezKind(), *e.left, *e.right);
  } else {
    util::showCon(out, prec, "ShiftArithError", e.shiftKind(), *e.left, *e.right);
  }
}

std::string showArithError(const ArithError& e) {
  std::string out;
  showsPrecArithError(out, 0, e);
  return out;
}

// Elements are separated by a bare comma with no space and shown at precedence 0, so they get no
// parentheses of their own.
void showListArithError(std::string& out, const std::vector<ArithError>& es) {
  out += '[';
  for (std::size_t i = 0; i < es.size(); ++i) {
    if (i) out += ',';
    showsPrecArithError(out, 0, es[i]);
  }
  out += ']';
}

std::string_view mutezArithErrorText(MutezArithErrorType k) {
  return k == MutezArithErrorType::AddOverflow ? "add overflow" : "mul overflow";
}
std::string_view shiftArithErrorText(ShiftArithErrorType k) {
  return k == ShiftArithErrorType::LslOverflow ? "lsl overflow" : "lsr underflow";
}

// Only mutez errors carry a prefix; shift errors start directly with their text. The operands are
// written left first, in the order the failed operation received them, and their formatting is
// left entirely to the callback.
void buildArithError(std::string& out, const ArithError& e, ValueBuilder value) {
  if (e.alt == ArithError::Alt::MutezArithError) {
    out += "Mutez ";
    out += mutezArithErrorText(e.mutezKind());
  } else {
    out += shiftArithErrorText(e.shiftKind());
  }
  out += " with ";
  value(out, *e.left);
  out += ", ";
  value(out, *e.right);
}

// ---- bytes and numbers ------------------------------------------------------------------------

mpz_class bytesToNatural(const Bytes& b) {
  mpz_class n;
  // The arguments select one-byte words with the most significant first. Empty input skips the
  // import and leaves n at its initial 0.
  if (!b.empty()) mpz_import(n.get_mpz_t(), b.size(), 1, 1, 1, 0, b.data());
  return n;
}

// Reads the bytes as unsigned, then subtracts 2^(8 * size) if the top bit of the first byte is
// set. For example 0xFF gives 255 - 256 = -1, while 0x00FF has a clear top bit and stays 255.
mpz_class bytesToSigned(const Bytes& b) {
  mpz_class u = bytesToNatural(b);
  if (!b.empty() && (b[0] & 0x80)) {
    mpz_class m;
    mpz_ui_pow_ui(m.get_mpz_t(), 2, 8 * b.size());
    u -= m;
  }
  return u;
}

Bytes naturalToBytes(const mpz_class& n) {
  // mpz_export writes no words for zero, so the single zero byte is produced by hand. Callers that
  // need empty bytes for zero must test for it first, as integerToBytes and bytesOfNat do.
  if (sgn(n) == 0) return Bytes{0};
  // Rounds the bit length up to whole bytes: 255 has 8 bits and takes 1 byte, 256 has 9 bits and
  // takes 2.
  std::size_t count = (mpz_sizeinbase(n.get_mpz_t(), 2) + 7) / 8;
  Bytes out(count);
  std::size_t written = 0;
  mpz_export(out.data(), &written, 1, 1, 1, 0, n.get_mpz_t());
  out.resize(written);
  return out;
}

Bytes integerToBytes(const mpz_class& i) {
  if (sgn(i) == 0) return {};
  mpz_class a = abs(i);
  std::size_t b = mpz_sizeinbase(a.get_mpz_t(), 2);
  // The lowest set bit is also the highest exactly when the magnitude is a power of two. This
  // matters for negative numbers, because k bytes reach down to -2^(8k-1) but up only to 2^(8k-1)
  // - 1.
  bool powerOfTwo = mpz_scan1(a.get_mpz_t(), 0) == b - 1;
  // The usual size leaves room for a sign bit: 128 has 8 bits, so k is (8 + 8) / 8 = 2. A negative
  // power of two needs no extra bit: for -128, k is (8 + 7) / 8 = 1, and the result is the single
  // byte 0x80.
  std::size_t k = (sgn(i) < 0 && powerOfTwo) ? (b + 7) / 8 : (b + 8) / 8;
  Bytes s;
  if (sgn(i) > 0) {
    s = naturalToBytes(i);
  } else {
    // Two's complement of a negative number is 2^(8k) minus its magnitude. For -129, k is 2 and
    // 65536 - 129 = 65407, which is 0xFF7F.
    mpz_class m;
    mpz_ui_pow_ui(m.get_mpz_t(), 2, 8 * k);
    s = naturalToBytes(m - a);
  }
  // Restores the leading zero that keeps a positive number from reading as negative: 128 is
  // exported as 0x80 and becomes 0x0080. Without it bytesToSigned would return -128.
  if (s.size() < k) s.insert(s.begin(), k - s.size(), 0);
  return s;
}

// ---- timestamps -------------------------------------------------------------------------------

mpz_class timestampWholeSeconds(const Timestamp& t) { return tezos::timestampToWholeSeconds(t); }

// A Timestamp holds picoseconds, so the seconds are scaled up. Every timestamp built by the
// evaluators below passes through here and therefore has no fraction of a second.
Timestamp timestampFromWholeSeconds(const mpz_class& s) {
  return Timestamp{mpz_class(s * tezos::picosPerSecond())};
}

// ---- evaluations ------------------------------------------------------------------------------

namespace {

// The largest mutez amount, 2^63 - 1. It is half the range of the unsigned type that holds it,
// which lets addMutez form the sum first and check it afterwards.
constexpr std::uint64_t mutezMax = 9223372036854775807ULL;

// Serves int and nat operands alike, since both hold an Integer. The evaluator then picks VInt or
// VNat to agree with the result type of its row, which is why addInt and addNat exist separately.
const Integer& I(const ValueP& v) { return v->integer(); }

// int and nat.
ArithResult addInt(const ArithOp&, const ValueP& l, const ValueP& r) { return VInt(I(l) + I(r)); }
ArithResult addNat(const ArithOp&, const ValueP& l, const ValueP& r) { return VNat(I(l) + I(r)); }
// Also serves the nat minus nat row, whose result type is int because the difference can be
// negative: 2 - 5 gives -3.
ArithResult subInt(const ArithOp&, const ValueP& l, const ValueP& r) { return VInt(I(l) - I(r)); }
ArithResult mulInt(const ArithOp&, const ValueP& l, const ValueP& r) { return VInt(I(l) * I(r)); }
ArithResult mulNat(const ArithOp&, const ValueP& l, const ValueP& r) { return VNat(I(l) * I(r)); }

// Timestamps, in whole seconds.
ArithResult addIntTimestamp(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VTimestamp(timestampFromWholeSeconds(timestampWholeSeconds(r->timestamp()) + I(l).toMpz()));
}
ArithResult addTimestampInt(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VTimestamp(timestampFromWholeSeconds(timestampWholeSeconds(l->timestamp()) + I(r).toMpz()));
}
ArithResult subTimestampInt(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VTimestamp(timestampFromWholeSeconds(timestampWholeSeconds(l->timestamp()) - I(r).toMpz()));
}
// Each timestamp is reduced to whole seconds before the subtraction, so the result is the
// difference of two rounded values and not the rounded difference.
ArithResult subTimestamps(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VInt(Integer(mpz_class(timestampWholeSeconds(l->timestamp()) -
                                timestampWholeSeconds(r->timestamp()))));
}

// Mutez.
ArithResult addMutez(const ArithOp&, const ValueP& l, const ValueP& r) {
  std::uint64_t s = l->mutez().unMutez + r->mutez().unMutez;  // both below 2^63: no wrap
  if (s > mutezMax) return util::makeUnexpected(MutezArithError(MutezArithErrorType::AddOverflow, l, r));
  return VMutez(Mutez{s});
}
// Shared by both operand orders: n is the nat factor and m the mutez amount, while l and r are
// passed only so that an error reports the operands in their original order.
ArithResult mulMutezNat(const ValueP& l, const ValueP& r, const Integer& n, std::uint64_t m) {
  std::optional<std::uint64_t> k = n.toU64();
  unsigned __int128 p = 0;
  // A 64-bit factor times an amount below 2^63 always fits in 128 bits, so the product is exact
  // and can be compared with the limit afterwards.
  if (k) p = static_cast<unsigned __int128>(*k) * m;
  // An empty k means the nat does not fit in 64 bits, which overflows for any amount except zero.
  // With m equal to 0, p is 0 whatever the nat is, and the result is a valid 0 mutez.
  if (m != 0 && (!k || p > mutezMax))
    return util::makeUnexpected(MutezArithError(MutezArithErrorType::MulOverflow, l, r));
  return VMutez(Mutez{static_cast<std::uint64_t>(p)});
}
ArithResult mulMutezByNat(const ArithOp&, const ValueP& l, const ValueP& r) {
  return mulMutezNat(l, r, I(r), l->mutez().unMutez);
}
ArithResult mulNatByMutez(const ArithOp&, const ValueP& l, const ValueP& r) {
  return mulMutezNat(l, r, I(l), r->mutez().unMutez);
}
ArithResult subMutezRow(const ArithOp&, const ValueP& l, const ValueP& r) { return subMutez(*l, *r); }

// BLS12-381.
ArithResult addFr(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VBls12381Fr(bls::curveAdd(l->fr(), r->fr()));
}
ArithResult addG1(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VBls12381G1(bls::curveAdd(l->g1(), r->g1()));
}
ArithResult addG2(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VBls12381G2(bls::curveAdd(l->g2(), r->g2()));
}
ArithResult mulFr(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VBls12381Fr(bls::Bls12381Fr{l->fr().unBls12381Fr * r->fr().unBls12381Fr});
}
ValueP frTimesInteger(const Bls12381Fr& f, const Integer& k) {
  return VBls12381Fr(bls::Bls12381Fr{bls::Fr::fromInteger(k.toMpz()) * f.unBls12381Fr});
}
ArithResult mulIntFr(const ArithOp&, const ValueP& l, const ValueP& r) {
  return frTimesInteger(r->fr(), I(l));
}
ArithResult mulFrInt(const ArithOp&, const ValueP& l, const ValueP& r) {
  return frTimesInteger(l->fr(), I(r));
}
// The row fixes the point on the left and the scalar on the right, while scalarMultiply takes the
// scalar first. There is no row for the opposite order, so this one has no commutativity evidence;
// mulG2 follows the same pattern.
ArithResult mulG1(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VBls12381G1(bls::scalarMultiply(r->fr(), l->g1()));
}
ArithResult mulG2(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VBls12381G2(bls::scalarMultiply(r->fr(), l->g2()));
}

// EDIV.
ArithResult edivRow(const ArithOp& op, const ValueP& l, const ValueP& r) {
  return evalEDiv(op, *l, *r);
}

// Bitwise.
ArithResult orBool(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VBool(l->boolean() || r->boolean());
}
ArithResult andBool(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VBool(l->boolean() && r->boolean());
}
ArithResult xorBool(const ArithOp&, const ValueP& l, const ValueP& r) {
  return VBool(l->boolean() != r->boolean());
}

// Uses a plain word operation when both operands are small and GMP otherwise. The result is tagged
// as a nat, so the operation must give a non-negative number for the operand types of its rows.
template <class F>
ValueP bitNat(const ValueP& l, const ValueP& r, F f, int (*mpzOp)(const mpz_class&, const mpz_class&, mpz_class&)) {
  const Integer& a = I(l);
  const Integer& b = I(r);
  if (a.isSmall() && b.isSmall()) return VNat(Integer(f(a.small(), b.small())));
  mpz_class out;
  mpzOp(a.toMpz(), b.toMpz(), out);
  return VNat(Integer(out));
}
int mpzIor(const mpz_class& a, const mpz_class& b, mpz_class& o) { mpz_ior(o.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t()); return 0; }
int mpzAnd(const mpz_class& a, const mpz_class& b, mpz_class& o) { mpz_and(o.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t()); return 0; }
int mpzXor(const mpz_class& a, const mpz_class& b, mpz_class& o) { mpz_xor(o.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t()); return 0; }

// Two's-complement AND matches mpz_and on signed operands, and a word AND for small ones.
ArithResult orNat(const ArithOp&, const ValueP& l, const ValueP& r) {
  return bitNat(l, r, [](std::int64_t a, std::int64_t b) { return a | b; }, mpzIor);
}
// Also serves the row with an int on the left and a nat on the right. A negative int acts as an
// endless run of leading one bits, and the nat clears the sign: -1 AND 5 is 5.
ArithResult andNat(const ArithOp&, const ValueP& l, const ValueP& r) {
  return bitNat(l, r, [](std::int64_t a, std::int64_t b) { return a & b; }, mpzAnd);
}
ArithResult xorNat(const ArithOp&, const ValueP& l, const ValueP& r) {
  return bitNat(l, r, [](std::int64_t a, std::int64_t b) { return a ^ b; }, mpzXor);
}

enum class ByteOp { Or, And, Xor };
ValueP bitBytes(const Bytes& a, const Bytes& b, ByteOp op) {
  // OR and XOR extend the shorter operand with leading zeros, while AND drops the leading bytes of
  // the longer one. So 0xFF OR 0x0102 is 0x01FF, but 0xFF AND 0x0102 is 0x02.
  std::size_t n = op == ByteOp::And ? std::min(a.size(), b.size()) : std::max(a.size(), b.size());
  Bytes out(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    // Right-aligned: byte i of the result is byte i of each operand padded or cut to n bytes.
    std::size_t ka = i + a.size();
    // The offset is added before n is subtracted because the sizes are unsigned: i + size - n
    // would wrap for a short operand. For 0xFF padded to n = 2, byte 0 has ka = 1 < 2 and reads as
    // 0, and byte 1 has ka = 2 and reads a[0].
    std::size_t kb = i + b.size();
    std::uint8_t x = ka >= n ? a[ka - n] : 0;
    std::uint8_t y = kb >= n ? b[kb - n] : 0;
    out[i] = op == ByteOp::Or ? (x | y) : op == ByteOp::And ? (x & y) : (x ^ y);
  }
  return VBytes(std::move(out));
}
ArithResult orBytes(const ArithOp&, const ValueP& l, const ValueP& r) {
  return bitBytes(l->bytes(), r->bytes(), ByteOp::Or);
}
ArithResult andBytes(const ArithOp&, const ValueP& l, const ValueP& r) {
  return bitBytes(l->bytes(), r->bytes(), ByteOp::And);
}
ArithResult xorBytes(const ArithOp&, const ValueP& l, const ValueP& r) {
  return bitBytes(l->bytes(), r->bytes(), ByteOp::Xor);
}

// Shifts.
ArithResult lslNat(const ArithOp&, const ValueP& l, const ValueP& r) {
  auto s = I(r).toU64();
  // A shift of exactly 256 is accepted. An amount that does not fit in 64 bits leaves s empty and
  // fails the same way; lsrNat applies the same limit with its own error kind.
  if (!s || *s > 256) return util::makeUnexpected(ShiftArithError(ShiftArithErrorType::LslOverflow, l, r));
  const Integer& a = I(l);
  // The bound keeps the shifted value below 2^62, so the word shift cannot overflow. With a shift
  // of 60 only values below 4 qualify; larger ones go through GMP.
  if (a.isSmall() && *s < 62 && a.small() < (std::int64_t{1} << (62 - *s)))
    return VNat(Integer(a.small() << *s));
  mpz_class out;
  mpz_mul_2exp(out.get_mpz_t(), a.toMpz().get_mpz_t(), *s);
  return VNat(Integer(out));
}
ArithResult lsrNat(const ArithOp&, const ValueP& l, const ValueP& r) {
  auto s = I(r).toU64();
  if (!s || *s > 256) return util::makeUnexpected(ShiftArithError(ShiftArithErrorType::LsrUnderflow, l, r));
  const Integer& a = I(l);
  // Shift amounts up to 256 get this far, but shifting a 64-bit word by 64 or more is undefined in
  // C++. From 63 on, the answer for a non-negative word is 0 anyway.
  if (a.isSmall()) return VNat(Integer(*s >= 63 ? 0 : (a.small() >> *s)));
  mpz_class out;
  mpz_fdiv_q_2exp(out.get_mpz_t(), a.big()->get_mpz_t(), *s);
  return VNat(Integer(out));
}
ArithResult lslBytes(const ArithOp&, const ValueP& l, const ValueP& r) {
  auto s = I(r).toU64();
  if (!s || *s > 64000)
    return util::makeUnexpected(ShiftArithError(ShiftArithErrorType::LslOverflow, l, r));
  const Bytes& b = l->bytes();
  // The result grows by the shift rounded up to whole bytes, even when the top bits are zero. For
  // 0x01 shifted by 9, k is 2 and the number is 0x0200, which is padded to three bytes as
  // 0x000200.
  std::size_t k = (*s + 7) / 8;
  mpz_class x = bytesToNatural(b);
  mpz_mul_2exp(x.get_mpz_t(), x.get_mpz_t(), *s);
  Bytes e = naturalToBytes(x);
  std::size_t total = b.size() + k;
  if (total > e.size()) e.insert(e.begin(), total - e.size(), 0);
  return VBytes(std::move(e));
}
// Unlike the other shifts this one cannot fail: a shift that removes every whole byte gives empty
// bytes, however large the amount.
ArithResult lsrBytes(const ArithOp&, const ValueP& l, const ValueP& r) {
  auto s = I(r).toU64();
  if (!s || *s > 9223372036854775807ULL) return VBytes({});
  const Bytes& b = l->bytes();
  std::uint64_t whole = *s / 8;
  if (whole >= b.size()) return VBytes({});
  // Only whole bytes shorten the result; the remaining bits shift within it. 0x0102 shifted by 8
  // keeps one byte, 0x01, while shifted by 4 it keeps two, and the number 0x10 is padded to
  // 0x0010.
  std::size_t t = b.size() - whole;
  mpz_class x = bytesToNatural(b);
  mpz_fdiv_q_2exp(x.get_mpz_t(), x.get_mpz_t(), *s);
  Bytes e = naturalToBytes(x);
  if (e.size() <= t) {
    e.insert(e.begin(), t - e.size(), 0);
  } else {
    e.erase(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(e.size() - t));
  }
  return VBytes(std::move(e));
}

// ---- unary ----

ValueP negInt(const UnaryArithOp&, const ValueP& v) { return VInt(-I(v)); }
ValueP absInt(const UnaryArithOp&, const ValueP& v) { return VNat(I(v).abs()); }
ValueP negFr(const UnaryArithOp&, const ValueP& v) { return VBls12381Fr(bls::curveNegate(v->fr())); }
ValueP negG1(const UnaryArithOp&, const ValueP& v) { return VBls12381G1(bls::curveNegate(v->g1())); }
ValueP negG2(const UnaryArithOp&, const ValueP& v) { return VBls12381G2(bls::curveNegate(v->g2())); }
ValueP notBool(const UnaryArithOp&, const ValueP& v) { return VBool(!v->boolean()); }
// Computes the two's-complement NOT arithmetically as -v - 1, so it works at any size: 5 gives -6
// and -6 gives 5. The nat row shares it and has an int result because the answer is negative.
ValueP notInt(const UnaryArithOp&, const ValueP& v) { return VInt(-I(v) - Integer(1)); }
ValueP notBytes(const UnaryArithOp&, const ValueP& v) {
  Bytes out = v->bytes();
  for (auto& x : out) x = static_cast<std::uint8_t>(~x);
  return VBytes(std::move(out));
}
ValueP eqZero(const UnaryArithOp&, const ValueP& v) { return VBool(I(v).sign() == 0); }
ValueP neqZero(const UnaryArithOp&, const ValueP& v) { return VBool(I(v).sign() != 0); }
ValueP ltZero(const UnaryArithOp&, const ValueP& v) { return VBool(I(v).sign() < 0); }
ValueP gtZero(const UnaryArithOp&, const ValueP& v) { return VBool(I(v).sign() > 0); }
ValueP leZero(const UnaryArithOp&, const ValueP& v) { return VBool(I(v).sign() <= 0); }
ValueP geZero(const UnaryArithOp&, const ValueP& v) { return VBool(I(v).sign() >= 0); }
ValueP intOfNat(const UnaryArithOp&, const ValueP& v) { return VInt(I(v)); }
ValueP intOfFr(const UnaryArithOp&, const ValueP& v) {
  return VInt(Integer(v->fr().unBls12381Fr.toInteger()));
}
ValueP intOfBytes(const UnaryArithOp&, const ValueP& v) {
  return VInt(Integer(bytesToSigned(v->bytes())));
}
ValueP natOfBytes(const UnaryArithOp&, const ValueP& v) { return natFromBytes(*v); }
// Uses the unsigned encoding, whereas bytesOfInt reserves a sign bit: 128 becomes 0x80 here and
// 0x0080 there. Zero gives empty bytes in both.
ValueP bytesOfNat(const UnaryArithOp&, const ValueP& v) {
  if (I(v).isZero()) return VBytes({});
  return VBytes(naturalToBytes(I(v).toMpz()));
}
ValueP bytesOfInt(const UnaryArithOp&, const ValueP& v) {
  return VBytes(integerToBytes(I(v).toMpz()));
}

// ---- the tables ----

struct Tables {
  std::vector<ArithOp> binary;
  std::vector<UnaryArithOp> unary;
  std::vector<const ArithOp*> binaryPtrs;
  std::vector<const UnaryArithOp*> unaryPtrs;
};

// How a row's commutativity evidence is found once every row exists.
enum class Comm { None, Self, Swapped };

// The function-local static is initialized once even when threads race to the first call, and it
// is not modified afterwards, so record pointers can be shared freely.
const Tables& tables() {
  static const Tables t = [] {
    Tables x;
    using M = ArithMarker;
    T i = TInt(), n = TNat(), m = TMutez(), ts = TTimestamp(), by = TBytes(), b = TBool(),
      fr = TBls12381Fr(), g1 = TBls12381G1(), g2 = TBls12381G2();
    struct Row {
      M mk;
      T l, r, res;
      ArithResult (*f)(const ArithOp&, const ValueP&, const ValueP&);
      Comm comm;
    };
    const std::vector<Row> rows = {
        {M::Add, i, i, i, addInt, Comm::Self},
        {M::Add, i, n, i, addInt, Comm::Swapped},
        {M::Add, n, i, i, addInt, Comm::Swapped},
        {M::Add, n, n, n, addNat, Comm::Self},
        {M::Add, i, ts, ts, addIntTimestamp, Comm::Swapped},
        {M::Add, ts, i, ts, addTimestampInt, Comm::Swapped},
        {M::Add, m, m, m, addMutez, Comm::Self},
        {M::Add, fr, fr, fr, addFr, Comm::Self},
        {M::Add, g1, g1, g1, addG1, Comm::Self},
        {M::Add, g2, g2, g2, addG2, Comm::Self},
        {M::Sub, i, i, i, subInt, Comm::None},
        {M::Sub, i, n, i, subInt, Comm::None},
        {M::Sub, n, i, i, subInt, Comm::None},
        {M::Sub, n, n, i, subInt, Comm::None},
        {M::Sub, ts, i, ts, subTimestampInt, Comm::None},
        {M::Sub, ts, ts, i, subTimestamps, Comm::None},
        {M::SubMutez, m, m, TOption(m), subMutezRow, Comm::None},
        {M::Mul, i, i, i, mulInt, Comm::Self},
        {M::Mul, i, n, i, mulInt, Comm::Swapped},
        {M::Mul, n, i, i, mulInt, Comm::Swapped},
        {M::Mul, n, n, n, mulNat, Comm::Self},
        {M::Mul, m, n, m, mulMutezByNat, Comm::Swapped},
        {M::Mul, n, m, m, mulNatByMutez, Comm::Swapped},
        {M::Mul, fr, fr, fr, mulFr, Comm::Self},
        {M::Mul, i, fr, fr, mulIntFr, Comm::Swapped},
        {M::Mul, n, fr, fr, mulIntFr, Comm::Swapped},
        {M::Mul, fr, i, fr, mulFrInt, Comm::Swapped},
        {M::Mul, fr, n, fr, mulFrInt, Comm::Swapped},
        {M::Mul, g1, fr, g1, mulG1, Comm::None},
        {M::Mul, g2, fr, g2, mulG2, Comm::None},
        {M::EDiv, i, i, TOption(TPair(i, n)), edivRow, Comm::None},
        {M::EDiv, i, n, TOption(TPair(i, n)), edivRow, Comm::None},
        {M::EDiv, n, i, TOption(TPair(i, n)), edivRow, Comm::None},
        {M::EDiv, n, n, TOption(TPair(n, n)), edivRow, Comm::None},
        {M::EDiv, m, n, TOption(TPair(m, m)), edivRow, Comm::None},
        {M::EDiv, m, m, TOption(TPair(n, m)), edivRow, Comm::None},
        {M::Or, b, b, b, orBool, Comm::Self},
        {M::Or, n, n, n, orNat, Comm::Self},
        {M::Or, by, by, by, orBytes, Comm::Self},
        {M::And, b, b, b, andBool, Comm::Self},
        {M::And, n, n, n, andNat, Comm::Self},
        {M::And, i, n, n, andNat, Comm::None},
        {M::And, by, by, by, andBytes, Comm::Self},
        {M::Xor, b, b, b, xorBool, Comm::Self},
        {M::Xor, n, n, n, xorNat, Comm::Self},
        {M::Xor, by, by, by, xorBytes, Comm::Self},
        {M::Lsl, n, n, n, lslNat, Comm::None},
        {M::Lsl, by, n, by, lslBytes, Comm::None},
        {M::Lsr, n, n, n, lsrNat, Comm::None},
        {M::Lsr, by, n, by, lsrBytes, Comm::None},
    };
    // The vector must not reallocate once addresses of its elements are taken for the evidence and
    // the pointer lists. Returning x elides or moves it, which keeps the element storage in place;
    // copying a Tables would leave the copy pointing into the original.
    x.binary.reserve(rows.size());
    for (const Row& r : rows) x.binary.push_back(ArithOp{r.mk, r.l, r.r, r.res, r.f, nullptr});
    // Runs as a second pass because a partner may come later in the list: Add (int, nat) points to
    // Add (nat, int), which follows it. A Swapped row without a partner would silently keep a null
    // pointer.
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (rows[k].comm == Comm::Self) x.binary[k].commutativityEvidence = &x.binary[k];
      if (rows[k].comm == Comm::Swapped) {
        for (std::size_t j = 0; j < rows.size(); ++j)
          if (rows[j].mk == rows[k].mk && rows[j].l == rows[k].r && rows[j].r == rows[k].l)
            x.binary[k].commutativityEvidence = &x.binary[j];
      }
    }
    x.unary = {
        {M::Neg, i, i, negInt},      {M::Neg, n, i, negInt},        {M::Neg, fr, fr, negFr},
        {M::Neg, g1, g1, negG1},     {M::Neg, g2, g2, negG2},       {M::Abs, i, n, absInt},
        {M::Not, b, b, notBool},     {M::Not, n, i, notInt},        {M::Not, i, i, notInt},
        {M::Not, by, by, notBytes},  {M::Eq, i, b, eqZero},         {M::Neq, i, b, neqZero},
        {M::Lt, i, b, ltZero},       {M::Gt, i, b, gtZero},         {M::Le, i, b, leZero},
        {M::Ge, i, b, geZero},       {M::ToInt, n, i, intOfNat},    {M::ToInt, fr, i, intOfFr},
        {M::ToInt, by, i, intOfBytes}, {M::ToBytes, i, by, bytesOfInt},
        {M::ToBytes, n, by, bytesOfNat}, {M::ToNat, by, n, natOfBytes},
    };
    for (const auto& r : x.binary) x.binaryPtrs.push_back(&r);
    for (const auto& r : x.unary) x.unaryPtrs.push_back(&r);
    return x;
  }();
  return t;
}

}  // namespace

// A linear scan that needs an exact match of marker and both types in the given order; operands
// are not swapped to find a record. The returned pointer refers to static storage and stays valid.
const ArithOp* lookupArith(ArithMarker m, T left, T right) {
  for (const ArithOp& r : tables().binary)
    if (r.marker == m && r.left == left && r.right == right) return &r;
  return nullptr;
}

const UnaryArithOp* lookupUnaryArith(ArithMarker m, T operand) {
  for (const UnaryArithOp& r : tables().unary)
    if (r.marker == m && r.operand == operand) return &r;
  return nullptr;
}

const std::vector<const ArithOp*>& allArithOps() { return tables().binaryPtrs; }
const std::vector<const UnaryArithOp*>& allUnaryArithOps() { return tables().unaryPtrs; }

// ---- operations used directly -----------------------------------------------------------------

ValueP subMutez(const Value& a, const Value& b) {
  static const T optMutez = TOption(TMutez());
  std::uint64_t x = a.mutez().unMutez, y = b.mutez().unMutez;
  // The test must precede the subtraction, because the amounts are unsigned and a negative
  // difference would wrap to a huge value.
  if (x < y) return mkOption(optMutez, nullptr);
  return mkOption(optMutez, VMutez(Mutez{x - y}));
}

ValueP evalEDiv(const ArithOp& op, const Value& l, const Value& r) {
  // The record supplies the types of the built value: its result is an option, and the argument of
  // that option is the pair of quotient and remainder. Passing a record for other operand types
  // would mislabel the value.
  T optType = op.result;
  T pairType = optType.ty1();
  if (l.kind == ValueKind::VMutez) {
    std::uint64_t a = l.mutez().unMutez;
    if (r.kind == ValueKind::VMutez) {
      std::uint64_t b = r.mutez().unMutez;
      if (b == 0) return mkOption(optType, nullptr);
      return mkOption(optType, mkPair(pairType, VNat(Integer::fromU64(a / b)), VMutez(Mutez{a % b})));
    }
    const Integer& b = r.integer();
    if (b.isZero()) return mkOption(optType, nullptr);
    auto bw = b.toU64();
    // A nat too large for 64 bits exceeds any mutez amount, so the quotient is 0 and the whole
    // amount is the remainder.
    if (!bw) return mkOption(optType, mkPair(pairType, VMutez(Mutez{0}), VMutez(Mutez{a})));
    return mkOption(optType, mkPair(pairType, VMutez(Mutez{a / *bw}), VMutez(Mutez{a % *bw})));
  }
  const Integer& a = l.integer();
  const Integer& b = r.integer();
  if (b.isZero()) return mkOption(optType, nullptr);
  bool natQuot = l.kind == ValueKind::VNat && r.kind == ValueKind::VNat;
  Integer q, rem;
  // A divisor of -1 takes the GMP path because dividing the smallest 64-bit integer by -1
  // overflows a machine word.
  if (a.isSmall() && b.isSmall() && b.small() != -1) {
    std::int64_t x = a.small(), y = b.small();
    std::int64_t qq = x / y, rr = x % y;
    // C++ division truncates toward zero and can leave a negative remainder. For -7 / 2 it gives
    // -3 and -1, corrected to -4 and 1; for -7 / -2 it gives 3 and -1, corrected to 4 and 1.
    if (rr < 0) {  // make the remainder non-negative: q = sign(b) * floor(a / |b|)
      if (y > 0) {
        qq -= 1;
        rr += y;
      } else {
        qq += 1;
        rr -= y;
      }
    }
    q = Integer(qq);
    rem = Integer(rr);
  } else {
    mpz_class x = a.toMpz(), y = b.toMpz(), qq, rr;
    mpz_class ay = abs(y);
    // Floor division by the magnitude of the divisor gives a remainder from 0 to |b| - 1 directly.
    // Negating the quotient for a negative divisor then keeps a = q * b + rem, in agreement with
    // the word path.
    mpz_fdiv_qr(qq.get_mpz_t(), rr.get_mpz_t(), x.get_mpz_t(), ay.get_mpz_t());
    if (sgn(y) < 0) qq = -qq;
    q = Integer(qq);
    rem = Integer(rr);
  }
  ValueP qv = natQuot ? VNat(q) : VInt(q);
  return mkOption(optType, mkPair(pairType, std::move(qv), VNat(rem)));
}

// Collapses the ordering from tcompare to exactly -1, 0 or 1, the form that the unary comparisons
// with zero, such as ltZero and eqZero, then test by sign.
ValueP compareToInt(const Value& a, const Value& b) {
  auto c = tcompare(a, b);
  return VInt(Integer(c < 0 ? -1 : (c > 0 ? 1 : 0)));
}

ValueP natFromBytes(const Value& b) { return VNat(Integer(bytesToNatural(b.bytes()))); }

// The number itself is unchanged; only its tag goes from int to nat. Zero counts as a nat, so the
// test rejects strictly negative values only.
ValueP isNat(const Value& i) {
  static const T optNat = TOption(TNat());
  if (i.integer().sign() < 0) return mkOption(optNat, nullptr);
  return mkOption(optNat, VNat(i.integer()));
}

}  // namespace tarvek::michelson::typed
