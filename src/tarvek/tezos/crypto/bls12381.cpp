/*
 * Implements BLS12-381 arithmetic over two representations: field elements are GMP integers kept
 * reduced, while points wrap blst affine structs whose coordinates are in Montgomery form.
 * Coordinates cross between the two as 48-byte big-endian strings. Group operations lift affine
 * points to blst's projective form, compute there and convert back, with the all-zero affine
 * struct standing for infinity throughout. Decoding checks length, then flag bits, then the curve
 * equation, and returns failures as values; membership of the prime-order subgroup is not part of
 * it, so scalar multiplication is written to hold for the whole curve. Random values and debug
 * texts build on the same operations.
 */
#include "tarvek/tezos/crypto/bls12381.hpp"

#include <cstring>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::tezos::crypto {

namespace {

const char* arithText(ArithException::Kind k) {
  switch (k) {
    case ArithException::Kind::Overflow: return "arithmetic overflow";
    case ArithException::Kind::Underflow: return "arithmetic underflow";
    case ArithException::Kind::DivideByZero: break;
  }
  return "divide by zero";
}

// The quotient is rounded down, so for a positive m the result lies in [0, m): -1 modulo 7 gives
// 6, where a truncating remainder would give -1.
mpz_class floorMod(const mpz_class& n, const mpz_class& m) {
  mpz_class r;
  mpz_fdiv_r(r.get_mpz_t(), n.get_mpz_t(), m.get_mpz_t());
  return r;
}

// The first 1 after the size puts the most significant byte first; fromBytesLE passes -1 instead.
// Bytes 01 02 read as 258 here and as 513 there. Empty input gives 0.
mpz_class fromBytesBE(const std::uint8_t* data, std::size_t size) {
  mpz_class v;
  if (size) mpz_import(v.get_mpz_t(), size, 1, 1, 1, 0, data);
  return v;
}

mpz_class fromBytesLE(const std::uint8_t* data, std::size_t size) {
  mpz_class v;
  if (size) mpz_import(v.get_mpz_t(), size, -1, 1, 1, 0, data);
  return v;
}

// q has 381 bits, so a residue fits in 48 bytes. blst converts to Montgomery form while reading,
// which is why the limbs are not copied directly.
blst_fp toBlst(const Fq& a) {
  Bytes b = naturalToBytesBE(48, a.toInteger());
  blst_fp r;
  blst_fp_from_bendian(&r, b.data());
  return r;
}

// Leaves Montgomery form through the byte string. The number read back is already below q, so
// fromInteger does not change it.
Fq fromBlst(const blst_fp& a) {
  std::uint8_t b[48];
  blst_bendian_from_fp(b, &a);
  return Fq::fromInteger(fromBytesBE(b, 48));
}

blst_fp2 toBlst(const Fq2& a) {
  blst_fp2 r;
  r.fp[0] = toBlst(a.c0);
  r.fp[1] = toBlst(a.c1);
  return r;
}

Fq2 fromBlst(const blst_fp2& a) { return Fq2{fromBlst(a.fp[0]), fromBlst(a.fp[1])}; }

// Fq2 arithmetic on residues, for the curve check of decoded points.
Fq2 mul2(const Fq2& a, const Fq2& b) {
  // Since u² = -1, the product of the two u terms is subtracted from the constant part: u·u, that
  // is (0, 1) times (0, 1), gives (-1, 0).
  return Fq2{a.c0 * b.c0 - a.c1 * b.c1, a.c0 * b.c1 + a.c1 * b.c0};
}

// Zero in Montgomery form is also all zero limbs, so this byte scan recognises the pair (0, 0).
// That pair can stand for infinity because it satisfies neither curve equation.
bool blstIsZero(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

void appendBytes(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

// ---- point arithmetic through blst's projective formulas (valid on the whole curve) ----

blst_p1 proj(const G1Point& p) {
  // A zeroed projective point has Z = 0, blst's form of infinity, so that case needs no
  // conversion.
  blst_p1 r{};
  if (!p.isInfinity()) blst_p1_from_affine(&r, &p.raw());
  return r;
}
blst_p2 proj(const G2Point& p) {
  blst_p2 r{};
  if (!p.isInfinity()) blst_p2_from_affine(&r, &p.raw());
  return r;
}
G1Point toPoint(const blst_p1& p) {
  // Going back to affine divides by Z, which is 0 at infinity; the zeroed struct is kept instead,
  // and isInfinity recognises it.
  blst_p1_affine a{};
  if (!blst_p1_is_inf(&p)) blst_p1_to_affine(&a, &p);
  return G1Point::fromRaw(a);
}
G2Point toPoint(const blst_p2& p) {
  blst_p2_affine a{};
  if (!blst_p2_is_inf(&p)) blst_p2_to_affine(&a, &p);
  return G2Point::fromRaw(a);
}

// Ops1 and Ops2 give multiply one set of names for both groups. add must accept equal operands,
// because building the table starts by adding the base to itself.
struct Ops1 {
  using P = blst_p1;
  static void add(P* o, const P* a, const P* b) { blst_p1_add_or_double(o, a, b); }
  static void dbl(P* o, const P* a) { blst_p1_double(o, a); }
  static void neg(P* p) { blst_p1_cneg(p, true); }
};
struct Ops2 {
  using P = blst_p2;
  static void add(P* o, const P* a, const P* b) { blst_p2_add_or_double(o, a, b); }
  static void dbl(P* o, const P* a) { blst_p2_double(o, a); }
  static void neg(P* p) { blst_p2_cneg(p, true); }
};

// Left-to-right double-and-add with a 4-bit window. blst's own multiplication uses the GLV
// endomorphism, which is only right on the prime-order subgroup.
template <class Ops>
typename Ops::P multiply(const mpz_class& n, const typename Ops::P& base) {
  using P = typename Ops::P;
  // The sign is dropped here and put back by negating the result at the end, so the bit tests
  // below see a non-negative number.
  mpz_class k = abs(n);
  P acc{};
  if (k == 0) return acc;
  P table[16]{};
  table[1] = base;
  // table[i] becomes i times the base. Entry 0 stays at infinity and is not read, since zero
  // digits skip the addition.
  for (int i = 2; i < 16; ++i) Ops::add(&table[i], &table[i - 1], &base);
  std::size_t bits = mpz_sizeinbase(k.get_mpz_t(), 2);
  std::size_t windows = (bits + 3) / 4;
  // Each round multiplies the accumulator by 16 and adds the next digit, highest first. For n =
  // 37, binary 100101, there are 6 bits and 2 windows with digits 2 and 5: the accumulator goes to
  // 2P, then 32P, then 37P. Bits above the top of k read as 0, which pads the first window.
  for (std::size_t w = windows; w-- > 0;) {
    for (int d = 0; d < 4; ++d) Ops::dbl(&acc, &acc);
    unsigned digit = 0;
    for (int bit = 3; bit >= 0; --bit)
      digit = (digit << 1) | static_cast<unsigned>(mpz_tstbit(k.get_mpz_t(), w * 4 + bit));
    if (digit) Ops::add(&acc, &acc, &table[digit]);
  }
  if (n < 0) Ops::neg(&acc);
  return acc;
}

}  // namespace

ArithException::ArithException(Kind k) : std::runtime_error(arithText(k)), kind_(k) {}

// The constant is built on the first call, so static initialisers in other source files can use it
// whatever their order. baseFieldModulus works the same way.
const mpz_class& scalarFieldOrder() {
  static const mpz_class r("73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001", 16);
  return r;
}

const mpz_class& baseFieldModulus() {
  static const mpz_class q(
      "1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffffffffaaab",
      16);
  return q;
}

// ---- prime fields ----

template <FieldId F>
PrimeField<F> PrimeField<F>::fromInteger(const mpz_class& n) {
  // The Canonical tag is the caller's promise that the value is already in [0, modulus). Nothing
  // checks it, and equality and ordering compare the stored integers directly, so an operation
  // that builds an element must reduce first.
  return PrimeField(floorMod(n, modulus()), Canonical{});
}

template <FieldId F>
std::int64_t PrimeField<F>::toInt64() const {
  // Takes the lowest limb, which GMP reports as 0 for the value 0. A residue of 2^64 + 5 gives 5,
  // and 2^64 - 1 gives -1.
  std::uint64_t low = mpz_getlimbn(v_.get_mpz_t(), 0);
  return static_cast<std::int64_t>(low);
}

template <FieldId F>
PrimeField<F> PrimeField<F>::operator+(const PrimeField& b) const {
  mpz_class s = v_ + b.v_;
  // Two residues sum to at most 2·modulus - 2, so one subtraction is enough and no division is
  // needed. With modulus 7, 5 + 4 = 9 becomes 2.
  if (s >= modulus()) s -= modulus();
  return PrimeField(std::move(s), Canonical{});
}

template <FieldId F>
PrimeField<F> PrimeField<F>::operator-(const PrimeField& b) const {
  // Splitting on the order keeps both results non-negative without a division. With modulus 7, 2 -
  // 5 takes the second path and gives 7 - 3 = 4.
  if (v_ >= b.v_) return PrimeField(v_ - b.v_, Canonical{});
  return PrimeField(modulus() - (b.v_ - v_), Canonical{});
}

template <FieldId F>
PrimeField<F> PrimeField<F>::operator*(const PrimeField& b) const {
  mpz_class p = v_ * b.v_;
  return PrimeField(floorMod(p, modulus()), Canonical{});
}

template <FieldId F>
PrimeField<F> PrimeField<F>::negate() const {
  // Zero must be returned as it is: modulus - 0 would be the modulus itself, which is not a
  // canonical residue and would compare unequal to 0.
  if (v_ == 0) return *this;
  return PrimeField(modulus() - v_, Canonical{});
}

template <FieldId F>
bool PrimeField<F>::inverse(PrimeField& out) const {
  // On failure out is left untouched. The modulus is prime, so 0 is the one residue without an
  // inverse, and mpz_invert already returns a value in the canonical range.
  if (v_ == 0) return false;
  mpz_class w;
  if (!mpz_invert(w.get_mpz_t(), v_.get_mpz_t(), modulus().get_mpz_t())) return false;
  out = PrimeField(std::move(w), Canonical{});
  return true;
}

template <FieldId F>
PrimeField<F> PrimeField<F>::recip() const {
  PrimeField w;
  if (!inverse(w)) throw ArithException(ArithException::Kind::DivideByZero);
  return w;
}

template <FieldId F>
PrimeField<F> PrimeField<F>::fromRational(const mpz_class& n, const mpz_class& d) {
  // A denominator of 1 skips the costly inversion. Otherwise d is reduced and inverted: with
  // modulus 7, 3/2 becomes 3·4 = 12, which reduces to 5, and 5·2 is indeed 3.
  if (d == 1) return fromInteger(n);
  PrimeField inv;
  if (!fromInteger(d).inverse(inv)) throw ArithException(ArithException::Kind::DivideByZero);
  return fromInteger(n) * inv;
}

template <FieldId F>
PrimeField<F> PrimeField<F>::succ() const {
  // Unlike operator+, which wraps round to 0, stepping past the last element is an error; pred
  // does the same below 0.
  if (v_ == modulus() - 1) throw ArithException(ArithException::Kind::Overflow);
  return PrimeField(v_ + 1, Canonical{});
}

template <FieldId F>
PrimeField<F> PrimeField<F>::pred() const {
  if (v_ == 0) throw ArithException(ArithException::Kind::Underflow);
  return PrimeField(v_ - 1, Canonical{});
}

// The header declares these instantiations extern and the member bodies live here, so another
// FieldId would need its own line in both places.
template class PrimeField<FieldId::Scalar>;
template class PrimeField<FieldId::Base>;

// ---- points ----

G1Point G1Point::generator() { return fromRaw(*blst_p1_affine_generator()); }

// Passing x = y = 0 yields the point at infinity, as both share the all-zero struct.
G1Point G1Point::affine(const Fq& x, const Fq& y) {
  blst_p1_affine a;
  a.x = toBlst(x);
  a.y = toBlst(y);
  return fromRaw(a);
}

bool G1Point::isInfinity() const { return blstIsZero(&a_, sizeof a_); }
// At infinity both coordinates read as 0, so code that prints or encodes a point tests isInfinity
// first.
Fq G1Point::x() const { return fromBlst(a_.x); }
Fq G1Point::y() const { return fromBlst(a_.y); }

// Infinity has to be tested first: its stored (0, 0) fails the equation, since 0 is not 4.
bool G1Point::onCurve() const { return isInfinity() || onCurve(x(), y()); }

bool G1Point::onCurve(const Fq& x, const Fq& y) { return y * y == x * x * x + Fq::fromInt64(4); }

bool operator==(const G1Point& a, const G1Point& b) {
  // Residues in Montgomery form are canonical, so the limbs compare as the numbers do.
  return std::memcmp(&a.a_.x, &b.a_.x, sizeof a.a_.x) == 0 &&
         std::memcmp(&a.a_.y, &b.a_.y, sizeof a.a_.y) == 0;
}

G2Point G2Point::generator() { return fromRaw(*blst_p2_affine_generator()); }

G2Point G2Point::affine(const Fq2& x, const Fq2& y) {
  blst_p2_affine a;
  a.x = toBlst(x);
  a.y = toBlst(y);
  return fromRaw(a);
}

bool G2Point::isInfinity() const { return blstIsZero(&a_, sizeof a_); }
Fq2 G2Point::x() const { return fromBlst(a_.x); }
Fq2 G2Point::y() const { return fromBlst(a_.y); }

bool G2Point::onCurve() const { return isInfinity() || onCurve(x(), y()); }

bool G2Point::onCurve(const Fq2& x, const Fq2& y) {
  // The curve constant is 4(1 + u) = 4 + 4u, hence 4 is added to both components of x³.
  Fq2 rhs = mul2(mul2(x, x), x);
  rhs.c0 = rhs.c0 + Fq::fromInt64(4);
  rhs.c1 = rhs.c1 + Fq::fromInt64(4);
  return mul2(y, y) == rhs;
}

// A byte comparison is enough because affine coordinates are unique for a point and their limbs
// are canonical; projective coordinates could not be compared this way.
bool operator==(const G2Point& a, const G2Point& b) {
  return std::memcmp(&a.a_.x, &b.a_.x, sizeof a.a_.x) == 0 &&
         std::memcmp(&a.a_.y, &b.a_.y, sizeof a.a_.y) == 0;
}

// ---- debug texts ----

namespace {

template <FieldId F>
void showField(std::string& out, int prec, const PrimeField<F>& x) {
  util::showParen(out, prec >= 11, [&] {
    out += "P (";
    out += x.toInteger().get_str();
    out += " `modulo` ";
    out += PrimeField<F>::modulus().get_str();
    out += ')';
  });
}

// An Fq2 coordinate, always at precedence 11.
void showFq2(std::string& out, const Fq2& c) {
  out += "(E ";
  // Written as a polynomial in X, highest term first. With c1 = 0 only the constant is shown, as a
  // bare 0 when that is zero too; with c1 nonzero both terms appear, even if c0 is 0.
  if (c.c1 == Fq()) {
    if (c.c0 == Fq())
      out += '0';
    else
      showField(out, 11, c.c0);
  } else {
    out += '(';
    showField(out, 7, c.c1);
    out += " * X + ";
    showField(out, 7, c.c0);
    out += ')';
  }
  out += ')';
}

}  // namespace

void showsPrec(std::string& out, int prec, const Fr& x) { showField(out, prec, x); }
void showsPrec(std::string& out, int prec, const Fq& x) { showField(out, prec, x); }

// The precedence is ignored, so "A x y" gets no parentheses of its own even where it is an
// argument.
void showsPrec(std::string& out, int, const G1Point& p) {
  if (p.isInfinity()) {
    out += 'O';
    return;
  }
  out += "A ";
  showField(out, 11, p.x());
  out += ' ';
  showField(out, 11, p.y());
}

void showsPrec(std::string& out, int, const G2Point& p) {
  if (p.isInfinity()) {
    out += 'O';
    return;
  }
  out += "A ";
  showFq2(out, p.x());
  out += ' ';
  showFq2(out, p.y());
}

void showsPrec(std::string& out, int prec, const Bls12381Fr& x) {
  util::showRecord(out, prec, "Bls12381Fr", util::field("unBls12381Fr", x.unBls12381Fr));
}
void showsPrec(std::string& out, int prec, const Bls12381G1& x) {
  util::showRecord(out, prec, "Bls12381G1", util::field("unBls12381G1", x.unBls12381G1));
}
void showsPrec(std::string& out, int prec, const Bls12381G2& x) {
  util::showRecord(out, prec, "Bls12381G2", util::field("unBls12381G2", x.unBls12381G2));
}

// ---- curve objects ----

Bls12381Fr curveNegate(const Bls12381Fr& a) { return {a.unBls12381Fr.negate()}; }

Bls12381G1 curveNegate(const Bls12381G1& a) {
  if (a.unBls12381G1.isInfinity()) return a;
  blst_p1_affine r = a.unBls12381G1.raw();
  // The inverse of (x, y) on this curve is (x, -y), so the affine struct can be changed in place,
  // without the projective round trip and its inversion.
  blst_fp_cneg(&r.y, &r.y, true);
  return {G1Point::fromRaw(r)};
}

Bls12381G2 curveNegate(const Bls12381G2& a) {
  if (a.unBls12381G2.isInfinity()) return a;
  blst_p2_affine r = a.unBls12381G2.raw();
  blst_fp2_cneg(&r.y, &r.y, true);
  return {G2Point::fromRaw(r)};
}

Bls12381Fr curveAdd(const Bls12381Fr& a, const Bls12381Fr& b) {
  return {a.unBls12381Fr + b.unBls12381Fr};
}

Bls12381G1 curveAdd(const Bls12381G1& a, const Bls12381G1& b) {
  blst_p1 pa = proj(a.unBls12381G1), pb = proj(b.unBls12381G1), r;
  // The operands may be the same point, a case the ordinary addition formula does not cover, so
  // the variant that falls back to doubling is used.
  blst_p1_add_or_double(&r, &pa, &pb);
  // Returning to affine form costs a field inversion, so a long sum made of curveAdd calls pays
  // for one at each finite result. multiply avoids this by staying projective until the end.
  return {toPoint(r)};
}

Bls12381G2 curveAdd(const Bls12381G2& a, const Bls12381G2& b) {
  blst_p2 pa = proj(a.unBls12381G2), pb = proj(b.unBls12381G2), r;
  blst_p2_add_or_double(&r, &pa, &pb);
  return {toPoint(r)};
}

// Do not reduce n modulo r before calling this. Outside the prime-order subgroup r·P need not be
// infinity, so n and n + r can give different points.
Bls12381G1 scalarMultiply(const mpz_class& n, const Bls12381G1& p) {
  return {toPoint(multiply<Ops1>(n, proj(p.unBls12381G1)))};
}
Bls12381G2 scalarMultiply(const mpz_class& n, const Bls12381G2& p) {
  return {toPoint(multiply<Ops2>(n, proj(p.unBls12381G2)))};
}
Bls12381G1 scalarMultiply(const Bls12381Fr& n, const Bls12381G1& p) {
  return scalarMultiply(n.unBls12381Fr.toInteger(), p);
}
Bls12381G2 scalarMultiply(const Bls12381Fr& n, const Bls12381G2& p) {
  return scalarMultiply(n.unBls12381Fr.toInteger(), p);
}

// An empty list gives true, because the accumulator starts at one. The pairs (P, Q) and (-P, Q)
// built from the two generators also give true, as their pairings cancel.
bool checkPairing(const std::vector<std::pair<Bls12381G1, Bls12381G2>>& pairs) {
  // Product of the Miller values, one final exponentiation; a pair holding the point at
  // infinity pairs to the identity.
  blst_fp12 acc = *blst_fp12_one();
  for (const auto& [p, q] : pairs) {
    if (p.unBls12381G1.isInfinity() || q.unBls12381G2.isInfinity()) continue;
    blst_fp12 m;
    // blst takes the G2 point first, the reverse of the order in the pair.
    blst_miller_loop(&m, &q.unBls12381G2.raw(), &p.unBls12381G1.raw());
    blst_fp12_mul(&acc, &acc, &m);
  }
  blst_fp12 r;
  // A Miller value is a pairing only up to factors that the final exponentiation removes, so the
  // comparison with one must come after it. Exponentiation respects products, so doing it once for
  // the whole list is enough.
  blst_final_exp(&r, &acc);
  return blst_fp12_is_one(&r);
}

// ---- random drawing ----

namespace {

// Each step, a shifted XOR or a multiplication by an odd constant modulo 2^64, can be undone, so
// distinct inputs give distinct outputs.
std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 33)) * 0xff51afd7ed558ccdULL;
  z = (z ^ (z >> 33)) * 0xc4ceb9fe1a85ec53ULL;
  return z ^ (z >> 33);
}

std::uint64_t mixGamma(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  // Setting the low bit makes gamma odd, so repeated addition visits all 2^64 seeds before
  // repeating.
  z = (z ^ (z >> 31)) | 1;
  // z ^ (z >> 1) has a one wherever neighbouring bits differ. Fewer than 24 such places means too
  // regular a gamma, and flipping alternate bits breaks it up; the mask is even, so the result
  // stays odd.
  return __builtin_popcountll(z ^ (z >> 1)) < 24 ? z ^ 0xaaaaaaaaaaaaaaaaULL : z;
}

}  // namespace

SMGen SMGen::mkSMGen(std::uint64_t s) { return SMGen{mix64(s), mixGamma(s + 0x9e3779b97f4a7c15ULL)}; }

std::uint64_t SMGen::nextWord64() {
  // The seed advances before it is mixed, so the first output comes from seed + gamma. Changing
  // this order would change every value derived from a given seed.
  seed += gamma;
  return mix64(seed);
}

mpz_class SMGen::nextInteger(const mpz_class& lo, const mpz_class& hi) {
  // A single-valued range returns here without consuming a word from the generator.
  if (hi <= lo) return lo;
  mpz_class span = hi - lo;  // draw in [0, span] by rejection
  std::size_t bits = mpz_sizeinbase(span.get_mpz_t(), 2);
  std::size_t words = (bits + 63) / 64;
  // Draws as many bits as span has and retries when the value is too large, since reducing modulo
  // the range would favour small values. For span 9, 4 bits give 0 to 15 and 10 to 15 are
  // rejected. span has its top bit set, so a draw succeeds more than half the time.
  for (;;) {
    mpz_class v;
    for (std::size_t i = 0; i < words; ++i) {
      v <<= 64;
      // mpz_class has no constructor from unsigned long long, hence the cast; it relies on
      // unsigned long being 64 bits wide.
      v += mpz_class(static_cast<unsigned long>(nextWord64()));
    }
    mpz_fdiv_r_2exp(v.get_mpz_t(), v.get_mpz_t(), bits);
    if (v <= span) return lo + v;
  }
}

Fr randomFrBetween(SMGen& g, const Fr& lo, const Fr& hi) {
  const mpz_class& a = lo.toInteger();
  const mpz_class& b = hi.toInteger();
  // Reversed bounds are swapped here, because nextInteger would answer them with its first
  // argument instead of drawing.
  return Fr::fromInteger(a <= b ? g.nextInteger(a, b) : g.nextInteger(b, a));
}

// The unnamed pointer only selects the overload for generateFromSeed and is not read, so null is
// the normal argument.
Bls12381Fr curveRandom(SMGen& g, const Bls12381Fr*) {
  return {Fr::fromInteger(g.nextInteger(0, scalarFieldOrder() - 1))};
}

// Multiplying the generator by a random scalar keeps the result in the prime-order subgroup; a
// scalar of 0 gives infinity.
Bls12381G1 curveRandom(SMGen& g, const Bls12381G1*) {
  return scalarMultiply(curveRandom(g, static_cast<const Bls12381Fr*>(nullptr)),
                        Bls12381G1{G1Point::generator()});
}

Bls12381G2 curveRandom(SMGen& g, const Bls12381G2*) {
  return scalarMultiply(curveRandom(g, static_cast<const Bls12381Fr*>(nullptr)),
                        Bls12381G2{G2Point::generator()});
}

// ---- byte forms ----

Bytes naturalToBytesBE(std::int64_t n, const mpz_class& x) {
  if (n < 1) return {};
  Bytes out(static_cast<std::size_t>(n), 0);
  mpz_class acc = x;
  // Fills from the last byte backwards and stops once nothing is left, as the buffer already holds
  // zeros: n = 4 and x = 258 give 00 00 01 02. Bytes of x beyond the first n are dropped.
  for (std::size_t i = out.size(); i-- > 0;) {
    out[i] = static_cast<std::uint8_t>(mpz_get_ui(acc.get_mpz_t()) & 0xff);
    mpz_fdiv_q_2exp(acc.get_mpz_t(), acc.get_mpz_t(), 8);
    if (acc == 0) break;
  }
  return out;
}

Fq fqFromBytesBE(const std::uint8_t* data, std::size_t size) {
  return Fq::fromInteger(fromBytesBE(data, size));
}

Fq2 bytesToFq2(const std::uint8_t* data) {
  // The bytes carry c1 first while Fq2 lists c0 first, hence the swapped offsets; curveToBytes
  // writes the same order.
  return Fq2{fqFromBytesBE(data + 48, 48), fqFromBytesBE(data, 48)};
}

const Bytes& g1InfinityFiller() {
  static const Bytes filler(95, 0);
  return filler;
}

template <>
DecodeResult<Bls12381Fr> curveFromBytes<Bls12381Fr>(const Bytes& b) {
  // Shorter input is accepted, its missing high bytes counting as zero, so 05 and 05 00 both
  // decode to 5 and empty input decodes to 0.
  if (b.size() > 32)
    return util::Unexpected(DeserializationError{TooLargeLength{32, static_cast<std::int64_t>(b.size())}});
  mpz_class v = fromBytesLE(b.data(), b.size());
  // This test must precede fromInteger, which would reduce silently and turn r itself into 0.
  if (v >= scalarFieldOrder()) return util::Unexpected(DeserializationError{ValueOutsideOfField{v}});
  return Bls12381Fr{Fr::fromInteger(v)};
}

template <>
DecodeResult<Bls12381G1> curveFromBytes<Bls12381G1>(const Bytes& b) {
  if (b.size() != 96)
    return util::Unexpected(DeserializationError{UnexpectedLength{96, static_cast<std::int64_t>(b.size())}});
  // A 381-bit coordinate leaves the top three bits of its 48 bytes free for flags: 0x80 marks the
  // compressed form and 0x40 infinity. Compression is tested first, so a leading 0xc0 is reported
  // as compressed.
  if (b[0] & 0x80) return util::Unexpected(DeserializationError{CompressedFormIsNotSupported{}});
  if (b[0] & 0x40) return Bls12381G1{};
  // The flag bits are cleared in a copy, because b is const and the error below reports the bytes
  // as they were given.
  Bytes raw(b.begin(), b.begin() + 48);
  raw[0] &= 0x1f;
  Fq x = fqFromBytesBE(raw), y = fqFromBytesBE(b.data() + 48, 48);
  if (!G1Point::onCurve(x, y)) return util::Unexpected(DeserializationError{PointNotOnCurve{b}});
  return Bls12381G1{G1Point::affine(x, y)};
}

template <>
DecodeResult<Bls12381G2> curveFromBytes<Bls12381G2>(const Bytes& b) {
  if (b.size() != 192)
    return util::Unexpected(DeserializationError{UnexpectedLength{192, static_cast<std::int64_t>(b.size())}});
  if (b[0] & 0x80) return util::Unexpected(DeserializationError{CompressedFormIsNotSupported{}});
  if (b[0] & 0x40) return Bls12381G2{};
  Bytes raw(b.begin(), b.begin() + 96);
  raw[0] &= 0x1f;
  // x takes bytes 0 to 95 and y bytes 96 to 191. The flags share a byte with the top of x's c1, so
  // only the first half needs masking.
  Fq2 x = bytesToFq2(raw.data()), y = bytesToFq2(b.data() + 96);
  if (!G2Point::onCurve(x, y)) return util::Unexpected(DeserializationError{PointNotOnCurve{b}});
  return Bls12381G2{G2Point::affine(x, y)};
}

Bytes curveToBytes(const Bls12381Fr& a) {
  Bytes out(32, 0);
  const mpz_class& v = a.unBls12381Fr.toInteger();
  std::size_t count = 0;
  // mpz_export writes only the significant bytes, and none for 0; the zero-filled buffer supplies
  // the padding. r is below 2^255, so 32 bytes are enough.
  mpz_export(out.data(), &count, -1, 1, 1, 0, v.get_mpz_t());
  return out;
}

Bytes curveToBytes(const Bls12381G1& a) {
  const G1Point& p = a.unBls12381G1;
  Bytes out;
  if (p.isInfinity()) {
    // The marker is what tells infinity apart: without it the decoder would read (0, 0) and reject
    // it as off the curve.
    out.push_back(0x40);
    appendBytes(out, g1InfinityFiller());
    return out;
  }
  // No flag needs clearing: x is below q, so its first byte is at most 0x1a and the top three bits
  // are already 0.
  appendBytes(out, naturalToBytesBE(48, p.x().toInteger()));
  appendBytes(out, naturalToBytesBE(48, p.y().toInteger()));
  return out;
}

Bytes curveToBytes(const Bls12381G2& a) {
  const G2Point& p = a.unBls12381G2;
  Bytes out;
  if (p.isInfinity()) {
    out.assign(192, 0);
    out[0] = 0x40;
    return out;
  }
  for (const Fq2& c : {p.x(), p.y()}) {
    appendBytes(out, naturalToBytesBE(48, c.c1.toInteger()));
    appendBytes(out, naturalToBytesBE(48, c.c0.toInteger()));
  }
  return out;
}

namespace {

// Takes bare digits of either case, with no 0x prefix; "2f" gives 2·16 + 15 = 47. When a bad digit
// stops it, out keeps the bytes decoded so far, so use out only after a true result.
bool hexDecode(std::string_view hex, Bytes& out) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (hex.size() % 2) return false;
  out.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

template <class T>
T curveObjectFromHex(std::string_view hex) {
  Bytes b;
  if (!hexDecode(hex, b)) util::internalError("bad hex");
  DecodeResult<T> r = curveFromBytes<T>(b);
  // This call does not return, so the value below is taken only from a successful result.
  if (!r) unsafeDeserialization(r.error());
  return std::move(r).value();
}

template Bls12381Fr curveObjectFromHex<Bls12381Fr>(std::string_view);
template Bls12381G1 curveObjectFromHex<Bls12381G1>(std::string_view);
template Bls12381G2 curveObjectFromHex<Bls12381G2>(std::string_view);

// ---- decoding errors ----

std::string deserializationErrorMessage(const DeserializationError& e) {
  // std::visit needs an overload for each alternative, so adding an error kind to the variant
  // fails to compile until it has a message here and a case in showsPrec.
  struct Msg {
    std::string operator()(const CompressedFormIsNotSupported&) const {
      return "Compressed form of BLS12-381 point is not supported by Tezos";
    }
    std::string operator()(const UnexpectedLength& x) const {
      return "Unexpected length of BLS12-381 primitive: expected " + std::to_string(x.expected) +
             ", but given " + std::to_string(x.given);
    }
    std::string operator()(const TooLargeLength& x) const {
      return "Too large length of BLS12-381 primitive: limit is " + std::to_string(x.limit) +
             ", but given " + std::to_string(x.given);
    }
    std::string operator()(const ValueOutsideOfField& x) const {
      return "Value is too large for the given field of values: " + x.value.get_str();
    }
    std::string operator()(const PointNotOnCurve& x) const {
      static const char digits[] = "0123456789abcdef";
      std::string s = "Point is not on curve: 0x";
      for (std::uint8_t c : x.bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
      }
      return s;
    }
  };
  return std::visit(Msg{}, e.v);
}

util::Doc buildDeserializationError(const DeserializationError& e) {
  return util::text(deserializationErrorMessage(e));
}

void unsafeDeserialization(const DeserializationError& e) {
  util::internalError(deserializationErrorMessage(e));
}

namespace {

// A labelled value: (fromLabel @"name" :! n).
struct Labelled {
  // The text is not owned; the uses below pass string literals, which outlive the object.
  std::string_view label;
  std::int64_t value;
};
void showsPrec(std::string& out, int prec, const Labelled& l) {
  util::showParen(out, prec > 10, [&] {
    out += "fromLabel @\"";
    out += l.label;
    out += "\" :! ";
    util::showsAt(out, 10, l.value);
  });
}

// A byte string as a string literal of the characters 0-255.
struct ByteLit {
  // Only a reference, so the wrapper must not outlive the bytes; below it is created within the
  // call that prints it.
  const Bytes& b;
};
void showsPrec(std::string& out, int, const ByteLit& l) {
  out += '"';
  // Each byte is passed with its successor, or -1 after the last, because in a Haskell-style
  // literal a digit following a numeric escape would be read as part of it.
  for (std::size_t i = 0; i < l.b.size(); ++i)
    util::showLitChar(out, l.b[i], i + 1 < l.b.size() ? static_cast<std::int64_t>(l.b[i + 1]) : -1);
  out += '"';
}

}  // namespace

void showsPrec(std::string& out, int prec, const DeserializationError& e) {
  struct Show {
    std::string& out;
    int prec;
    void operator()(const CompressedFormIsNotSupported&) const { out += "CompressedFormIsNotSupported"; }
    void operator()(const UnexpectedLength& x) const {
      util::showCon(out, prec, "UnexpectedLength", Labelled{"expected", x.expected},
                    Labelled{"given", x.given});
    }
    void operator()(const TooLargeLength& x) const {
      util::showCon(out, prec, "TooLargeLength", Labelled{"limit", x.limit}, Labelled{"given", x.given});
    }
    void operator()(const ValueOutsideOfField& x) const {
      util::showCon(out, prec, "ValueOutsideOfField", x.value);
    }
    void operator()(const PointNotOnCurve& x) const {
      util::showCon(out, prec, "PointNotOnCurve", ByteLit{x.bytes});
    }
  };
  std::visit(Show{out, prec}, e.v);
}

}  // namespace tarvek::tezos::crypto
