/*
 * Checks the BLS12-381 fields, curve points, pairing and byte forms against fixed values,
 * algebraic laws and blst itself. Small helpers build the inputs, among them curve points outside
 * the prime-order subgroup, which the byte forms and the scalar multiplication have to accept like
 * points inside it. The decoding tests also settle which check answers first when an input is
 * wrong in more than one way. Error texts, debug texts and seeded random values come last. The
 * tests share helper functions but no mutable state, so they can run in any order.
 */
#include "tarvek/tezos/crypto/bls12381.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace bls12381_test {

using namespace tarvek::tezos::crypto;
using tarvek::util::showPrec;

const mpz_class& r() { return scalarFieldOrder(); }
const mpz_class& q() { return baseFieldModulus(); }

mpz_class pow2(unsigned long n) {
  mpz_class x;
  mpz_ui_pow_ui(x.get_mpz_t(), 2, n);
  return x;
}

Fr fr(const mpz_class& n) { return Fr::fromInteger(n); }

// Runs f and returns the message of an ArithException. A missing throw gives "no exception", which
// shows up as a text mismatch, while an exception of another type passes through and fails the
// test.
std::string arithText(const std::function<void()>& f) {
  try {
    f();
  } catch (const ArithException& e) {
    return e.what();
  }
  return "no exception";
}

// Writes v as n bytes, lowest byte first: 256 in 3 bytes is 00 01 00. mpz_export writes just the
// bytes v needs and does no bounds check, so v must fit in n bytes; the zero fill supplies the
// rest. The sign of v is dropped.
Bytes leBytes(const mpz_class& v, std::size_t n) {
  Bytes out(n, 0);
  std::size_t count = 0;
  mpz_export(out.data(), &count, -1, 1, 1, 0, v.get_mpz_t());
  return out;
}

// A point of the G1 curve outside the prime-order subgroup.
Bls12381G1 g1OffSubgroup() {
  for (long x = 1;; ++x) {
    Fq fx = Fq::fromInteger(x);
    Fq rhs = fx * fx * fx + Fq::fromInteger(4);
    mpz_class y;
    // The field modulus is 3 modulo 4, so raising a square to (q + 1) / 4 gives one of its roots.
    // For a non-square the power is still some number, which is why the result is squared and
    // compared before the point is used.
    mpz_powm(y.get_mpz_t(), rhs.toInteger().get_mpz_t(), mpz_class((q() + 1) / 4).get_mpz_t(),
             q().get_mpz_t());
    Fq fy = Fq::fromInteger(y);
    if (fy * fy != rhs) continue;
    G1Point p = G1Point::affine(fx, fy);
    // A curve point inside the subgroup is passed over and the search goes on. The search starts
    // at x = 1 on each call, so repeated calls return the same point.
    if (!blst_p1_affine_in_g1(&p.raw())) return {p};
  }
}

// A point of the G2 curve outside the prime-order subgroup.
Bls12381G2 g2OffSubgroup() {
  for (long x = 1;; ++x) {
    Fq2 fx{Fq::fromInteger(x), Fq::fromInteger(1)};
    // The probe needn't lie on the curve. It is built just to have the coordinate converted into
    // blst's internal form, which the blst_fp2 calls below work on; b, the curve constant 4 + 4u,
    // is obtained the same way.
    G2Point probe = G2Point::affine(fx, fx);
    blst_fp2 bx = probe.raw().x, rhs, y;
    blst_fp2_sqr(&rhs, &bx);
    blst_fp2_mul(&rhs, &rhs, &bx);
    blst_fp2 b = G2Point::affine(Fq2{Fq::fromInteger(4), Fq::fromInteger(4)}, Fq2{}).raw().x;
    blst_fp2_add(&rhs, &rhs, &b);
    // blst_fp2_sqrt reports whether a root exists; if it doesn't, no curve point has this x and
    // the next one is tried.
    if (!blst_fp2_sqrt(&y, &rhs)) continue;
    blst_p2_affine a{bx, y};
    G2Point p = G2Point::fromRaw(a);
    EXPECT_TRUE(p.onCurve());
    if (!blst_p2_affine_in_g2(&a)) return {p};
  }
}

template <class P>
void expectMultiplyIsRepeatedAddition(const P& p) {
  P sum = curveZero<P>();
  // At the top of each round sum equals n times p, built by addition alone, so it serves as an
  // independent result for both n and -n.
  for (int n = 0; n <= 40; ++n) {
    EXPECT_EQ(scalarMultiply(mpz_class(n), p), sum) << n;
    EXPECT_EQ(scalarMultiply(mpz_class(-n), p), curveNegate(sum)) << n;
    sum = curveAdd(sum, p);
  }
  // (a + b)·P = a·P + b·P for scalars far above r.
  mpz_class a = r() * 3 + 12345, b("987654321987654321987654321");
  EXPECT_EQ(scalarMultiply(mpz_class(a + b), p), curveAdd(scalarMultiply(a, p), scalarMultiply(b, p)));
  // 2a·P = a·P + a·P
  EXPECT_EQ(scalarMultiply(mpz_class(2 * a), p), curveAdd(scalarMultiply(a, p), scalarMultiply(a, p)));
}

// ---- scalar field ----

TEST(Bls12381Fr, FromInteger) {
  EXPECT_EQ(fr(-1).toInteger(), r() - 1);
  EXPECT_EQ(fr(r()).toInteger(), 0);
  EXPECT_EQ(fr(-r()).toInteger(), 0);
  EXPECT_EQ(fr(2 * r() + 5).toInteger(), 5);
  // 2^256 is a little more than twice r, so two subtractions of r bring it into the range 0 to r -
  // 1.
  EXPECT_EQ(fr(pow2(256)).toInteger(), pow2(256) - 2 * r());
  EXPECT_EQ(Fr::fromInt64(-1).toInteger(), r() - 1);
}

TEST(Bls12381Fr, Arithmetic) {
  Fr zero, one = fr(1), top = fr(r() - 1);
  EXPECT_EQ(frNegate(zero), zero);
  EXPECT_EQ(frNegate(one), top);
  EXPECT_EQ(frAdd(top, one), zero);
  EXPECT_EQ(frSub(zero, one), top);
  EXPECT_EQ(frMul(top, top), one);
  // A field has no sign: frSignum gives 1 even for zero, and frAbs returns r - 1 unchanged
  // although it equals -1.
  EXPECT_EQ(frSignum(zero), one);
  EXPECT_EQ(frAbs(top), top);
  // The remainder by zero is defined as zero here, while quot by zero throws, as the Division test
  // shows.
  EXPECT_EQ(zero.rem(zero), zero);
  EXPECT_LT(zero, top);
  EXPECT_EQ(Fr::maxBound(), top);
  // toInt64 keeps the low 64 bits and reads them as signed. The top one of these bits is set in r
  // - 1, so the result is negative; the unsigned cast below gives back the plain residue modulo
  // 2^64.
  EXPECT_LT(top.toInt64(), 0);
  EXPECT_EQ(mpz_class(static_cast<unsigned long>(top.toInt64())) ,
            mpz_class(top.toInteger() % pow2(64)));
}

TEST(Bls12381Fr, Division) {
  Fr one = fr(1), two = fr(2), top = fr(r() - 1);
  EXPECT_EQ(frRecip(one), one);
  // Twice (r + 1) / 2 is r + 1, which is 1 modulo r. The halves further down follow the same way:
  // twice (r + 3) / 2 is r + 3, which is 3.
  EXPECT_EQ(frRecip(two).toInteger(), (r() + 1) / 2);
  EXPECT_EQ(frRecip(top), top);
  EXPECT_EQ(arithText([] { (void)frRecip(Fr()); }), "divide by zero");
  EXPECT_EQ(arithText([] { (void)frDiv(Fr(), Fr()); }), "divide by zero");
  EXPECT_EQ(arithText([] { (void)Fr().quot(Fr()); }), "divide by zero");
  EXPECT_EQ(frDiv(Fr(), fr(5)), Fr());
  EXPECT_EQ(frFromRational(3, 2).toInteger(), (r() + 3) / 2);
  EXPECT_EQ(frFromRational(-1, 2).toInteger(), (r() - 1) / 2);
  EXPECT_EQ(frFromRational(7, 1).toInteger(), 7);
  EXPECT_EQ(frFromRational(-7, 1).toInteger(), r() - 7);
  // The denominator is a nonzero integer but reduces to zero in the field, so the zero test has to
  // come after the reduction.
  EXPECT_EQ(arithText([] { (void)frFromRational(1, scalarFieldOrder()); }), "divide by zero");
}

TEST(Bls12381Fr, Enumeration) {
  // succ and pred throw at the ends of the range 0 to r - 1, unlike frAdd and frSub, which wrap
  // around.
  EXPECT_EQ(arithText([] { (void)Fr::maxBound().succ(); }), "arithmetic overflow");
  EXPECT_EQ(arithText([] { (void)Fr().pred(); }), "arithmetic underflow");
  EXPECT_EQ(fr(1).pred(), Fr());
  EXPECT_EQ(Fr().succ(), fr(1));
}

// ---- byte helpers ----

TEST(Bls12381Bytes, NaturalToBytesBE) {
  EXPECT_EQ(naturalToBytesBE(0, 5), Bytes{});
  EXPECT_EQ(naturalToBytesBE(-3, 5), Bytes{});
  EXPECT_EQ(naturalToBytesBE(2, 1), (Bytes{0, 1}));
  EXPECT_EQ(naturalToBytesBE(3, 66051), (Bytes{1, 2, 3}));
  // A value too large for the width loses its high bytes without an error: 256 in one byte leaves
  // 00, and 511 leaves ff. Callers must choose a width that holds the value.
  EXPECT_EQ(naturalToBytesBE(1, 256), (Bytes{0}));
  EXPECT_EQ(naturalToBytesBE(1, 511), (Bytes{0xff}));
  Bytes top = naturalToBytesBE(48, q() - 1);
  ASSERT_EQ(top.size(), 48u);
  EXPECT_EQ(top[0], 0x1a);
  EXPECT_EQ(top[1], 0x01);
  EXPECT_EQ(top[46], 0xaa);
  EXPECT_EQ(top[47], 0xaa);
}

TEST(Bls12381Bytes, FqFromBytesBE) {
  EXPECT_EQ(fqFromBytesBE(Bytes{}).toInteger(), 0);
  EXPECT_EQ(fqFromBytesBE(Bytes{1, 0}).toInteger(), 256);
  // Reading reduces modulo q instead of refusing, so the bytes of q itself give zero.
  EXPECT_EQ(fqFromBytesBE(naturalToBytesBE(48, q())).toInteger(), 0);
  EXPECT_EQ(fqFromBytesBE(Bytes(48, 0xff)).toInteger(), mpz_class((pow2(384) - 1) % q()));
}

// ---- Fr byte form ----

TEST(Bls12381FrBytes, Read) {
  EXPECT_EQ(curveFromBytes<Bls12381Fr>(Bytes{}).value(), Bls12381Fr{});
  EXPECT_EQ(curveFromBytes<Bls12381Fr>(Bytes{1}).value().unBls12381Fr, fr(1));
  // Unlike Fr::fromInteger, the byte reader refuses values from r upwards and reports the number
  // it read. The two cases below fix the border: r fails and r - 1 passes.
  EXPECT_EQ(curveFromBytes<Bls12381Fr>(Bytes(32, 0xff)).error(),
            DeserializationError{ValueOutsideOfField{pow2(256) - 1}});
  EXPECT_EQ(curveFromBytes<Bls12381Fr>(leBytes(r(), 32)).error(),
            DeserializationError{ValueOutsideOfField{r()}});
  EXPECT_EQ(curveFromBytes<Bls12381Fr>(leBytes(r() - 1, 32)).value().unBls12381Fr.toInteger(), r() - 1);
  // Inputs shorter than 32 bytes are taken as the low bytes of the number, but a 33rd byte is
  // refused even when it is zero.
  EXPECT_EQ(curveFromBytes<Bls12381Fr>(Bytes(33, 0)).error(), (DeserializationError{TooLargeLength{32, 33}}));
}

TEST(Bls12381FrBytes, Write) {
  Bytes one(32, 0);
  one[0] = 1;
  EXPECT_EQ(curveToBytes(Bls12381Fr{fr(1)}), one);
  EXPECT_EQ(curveToBytes(Bls12381Fr{}), Bytes(32, 0));
  for (const mpz_class& v : {mpz_class(0), mpz_class(77), mpz_class(r() - 1), mpz_class(pow2(200) + 3)}) {
    Bls12381Fr x{fr(v)};
    EXPECT_EQ(curveFromBytes<Bls12381Fr>(curveToBytes(x)).value(), x);
  }
}

// ---- G1 / G2 byte forms ----

TEST(Bls12381G1Bytes, Read) {
  // All zero bytes mean the coordinates (0, 0), which don't satisfy y^2 = x^3 + 4. Infinity has to
  // be marked by its flag bit.
  EXPECT_EQ(curveFromBytes<Bls12381G1>(Bytes(96, 0)).error(), DeserializationError{PointNotOnCurve{Bytes(96, 0)}});
  EXPECT_EQ(curveFromBytes<Bls12381G1>(Bytes{}).error(), (DeserializationError{UnexpectedLength{96, 0}}));
  // The length is checked before the flags, so a 48-byte input is a length error although its
  // first byte carries the compressed flag.
  EXPECT_EQ(curveFromBytes<Bls12381G1>(Bytes(48, 0xc0)).error(), (DeserializationError{UnexpectedLength{96, 48}}));
  // These first bytes have bit 0x40 set and bit 0x80 clear. That alone means infinity; the other
  // bits and the 0x13 filler are ignored.
  for (std::uint8_t first : {0x40, 0x55, 0x7f}) {
    Bytes b(96, 0x13);
    b[0] = first;
    EXPECT_TRUE(curveFromBytes<Bls12381G1>(b).value().unBls12381G1.isInfinity());
  }
  // Bit 0x80 marks the compressed form and wins over the infinity bit, so 0xc0 is refused too.
  for (std::uint8_t first : {0x80, 0xc0}) {
    Bytes b(96, 0);
    b[0] = first;
    EXPECT_EQ(curveFromBytes<Bls12381G1>(b).error(), DeserializationError{CompressedFormIsNotSupported{}});
  }
}

TEST(Bls12381G1Bytes, LenientForms) {
  Bls12381G1 g = g1OffSubgroup();
  Bytes b = curveToBytes(g);
  ASSERT_EQ(b.size(), 96u);
  EXPECT_EQ(b[0] & 0xe0, 0);
  Bytes flagged = b;
  // Bit 0x20 is ignored on reading, so the flagged bytes give the same point.
  flagged[0] |= 0x20;
  EXPECT_EQ(curveFromBytes<Bls12381G1>(flagged).value(), g);
  // x + q still fits in 381 bits for a small x.
  mpz_class xq = g.unBls12381G1.x().toInteger() + q();
  // The sum must stay below 2^381, or it would run into the three flag bits of the first byte.
  ASSERT_LT(xq, pow2(381));
  Bytes unreduced = naturalToBytesBE(48, xq);
  Bytes y = naturalToBytesBE(48, g.unBls12381G1.y().toInteger());
  unreduced.insert(unreduced.end(), y.begin(), y.end());
  auto back = curveFromBytes<Bls12381G1>(unreduced);
  // Two byte strings can thus stand for one point: x and x + q both read as x, and writing yields
  // the reduced form. Equality has to be tested on points, not on input bytes.
  EXPECT_EQ(back.value(), g);
  EXPECT_EQ(curveToBytes(back.value()), b);
}

TEST(Bls12381G1Bytes, RoundTrip) {
  Bls12381G1 inf{};
  Bytes ib = curveToBytes(inf);
  ASSERT_EQ(ib.size(), 96u);
  EXPECT_EQ(ib[0], 0x40);
  EXPECT_EQ(Bytes(ib.begin() + 1, ib.end()), g1InfinityFiller());
  EXPECT_EQ(curveFromBytes<Bls12381G1>(ib).value(), inf);
  for (const Bls12381G1& p : {Bls12381G1{G1Point::generator()}, g1OffSubgroup(),
                              scalarMultiply(mpz_class(12345), Bls12381G1{G1Point::generator()})}) {
    Bytes b = curveToBytes(p);
    ASSERT_EQ(b.size(), 96u);
    EXPECT_EQ(curveFromBytes<Bls12381G1>(b).value(), p);
  }
  // A point off the curve keeps its input bytes, flags included.
  Bytes bad = curveToBytes(Bls12381G1{G1Point::generator()});
  // Changes y by one and keeps x, which moves the point off the curve without touching the length
  // or the flags.
  bad[95] ^= 1;
  bad[0] |= 0x20;
  EXPECT_EQ(curveFromBytes<Bls12381G1>(bad).error(), DeserializationError{PointNotOnCurve{bad}});
}

TEST(Bls12381G2Bytes, ReadWrite) {
  EXPECT_EQ(curveFromBytes<Bls12381G2>(Bytes(192, 0)).error(), DeserializationError{PointNotOnCurve{Bytes(192, 0)}});
  EXPECT_EQ(curveFromBytes<Bls12381G2>(Bytes(96, 0)).error(), (DeserializationError{UnexpectedLength{192, 96}}));
  Bytes c(192, 0);
  c[0] = 0xc0;
  EXPECT_EQ(curveFromBytes<Bls12381G2>(c).error(), DeserializationError{CompressedFormIsNotSupported{}});
  Bls12381G2 inf{};
  Bytes ib = curveToBytes(inf);
  ASSERT_EQ(ib.size(), 192u);
  EXPECT_EQ(ib[0], 0x40);
  // Infinity in G2 is 0x40 followed by 191 zero bytes, whereas the G1 form fills its remaining
  // bytes from g1InfinityFiller.
  EXPECT_EQ(std::count(ib.begin(), ib.end(), 0), 191);
  EXPECT_EQ(curveFromBytes<Bls12381G2>(ib).value(), inf);
  Bls12381G2 g{G2Point::generator()};
  Bytes gb = curveToBytes(g);
  ASSERT_EQ(gb.size(), 192u);
  // c1 first: the generator's x.c1 is written in bytes 0-47.
  EXPECT_EQ(Bytes(gb.begin(), gb.begin() + 48), naturalToBytesBE(48, g.unBls12381G2.x().c1.toInteger()));
  for (const Bls12381G2& p : {g, g2OffSubgroup(), scalarMultiply(mpz_class(99), g)})
    EXPECT_EQ(curveFromBytes<Bls12381G2>(curveToBytes(p)).value(), p);
  // A coordinate with c1 = 0 is written with 48 zero bytes first.
  Bls12381G2 off = g2OffSubgroup();
  Fq2 x = off.unBls12381G2.x();
  Bytes written = curveToBytes(off);
  EXPECT_EQ(Bytes(written.begin() + 48, written.begin() + 96), naturalToBytesBE(48, x.c0.toInteger()));
}

// ---- points ----

TEST(Bls12381Points, Equality) {
  Bls12381G1 g{G1Point::generator()}, inf{};
  EXPECT_EQ(inf, inf);
  EXPECT_NE(inf, g);
  EXPECT_NE(g, curveNegate(g));
  // A point and its negative share x, so equality has to compare y as well.
  EXPECT_EQ(g.unBls12381G1.x(), curveNegate(g).unBls12381G1.x());
  Bls12381G2 g2{G2Point::generator()}, inf2{};
  EXPECT_NE(inf2, g2);
  EXPECT_NE(g2, curveNegate(g2));
}

TEST(Bls12381Points, GroupLaw) {
  Bls12381G1 g{G1Point::generator()};
  EXPECT_EQ(curveAdd(g, curveZero<Bls12381G1>()), g);
  EXPECT_EQ(curveAdd(curveZero<Bls12381G1>(), g), g);
  EXPECT_EQ(curveNegate(curveZero<Bls12381G1>()), curveZero<Bls12381G1>());
  EXPECT_TRUE(curveAdd(g, curveNegate(g)).unBls12381G1.isInfinity());
  Bls12381G2 h{G2Point::generator()};
  EXPECT_TRUE(curveAdd(h, curveNegate(h)).unBls12381G2.isInfinity());
  EXPECT_EQ(curveAdd(h, curveZero<Bls12381G2>()), h);
  Bls12381Fr x{fr(17)};
  EXPECT_EQ(curveAdd(x, curveNegate(x)), Bls12381Fr{});
  EXPECT_EQ(curveNegate(Bls12381Fr{}), Bls12381Fr{});
}

TEST(Bls12381Points, ScalarMultiplicationG1) {
  Bls12381G1 g{G1Point::generator()};
  expectMultiplyIsRepeatedAddition(g);
  Bls12381G1 off = g1OffSubgroup();
  EXPECT_TRUE(off.unBls12381G1.onCurve());
  expectMultiplyIsRepeatedAddition(off);
  // r·P is the identity only on the subgroup: the scalar is never reduced modulo r.
  EXPECT_TRUE(scalarMultiply(r(), g).unBls12381G1.isInfinity());
  EXPECT_FALSE(scalarMultiply(r(), off).unBls12381G1.isInfinity());
  EXPECT_EQ(scalarMultiply(Bls12381Fr{fr(5)}, off), scalarMultiply(mpz_class(5), off));
  EXPECT_TRUE(scalarMultiply(Bls12381Fr{}, g).unBls12381G1.isInfinity());
  EXPECT_TRUE(scalarMultiply(mpz_class(7), Bls12381G1{}).unBls12381G1.isInfinity());
  // On the subgroup the result agrees with blst's own multiplication.
  mpz_class k("31415926535897932384626433832795028841971693993751");
  // blst reads the scalar as little-endian bytes and is told its size in bits, so 32 bytes go with
  // 256 below.
  Bytes kb = leBytes(k, 32);
  blst_p1 out;
  blst_p1_mult(&out, blst_p1_generator(), kb.data(), 256);
  blst_p1_affine a;
  // The product comes back in projective form, where one point has many representations; the
  // affine form is unique and can be compared.
  blst_p1_to_affine(&a, &out);
  EXPECT_EQ(scalarMultiply(k, g).unBls12381G1, G1Point::fromRaw(a));
}

TEST(Bls12381Points, ScalarMultiplicationG2) {
  Bls12381G2 g{G2Point::generator()};
  expectMultiplyIsRepeatedAddition(g);
  Bls12381G2 off = g2OffSubgroup();
  expectMultiplyIsRepeatedAddition(off);
  EXPECT_TRUE(scalarMultiply(r(), g).unBls12381G2.isInfinity());
  EXPECT_FALSE(scalarMultiply(r(), off).unBls12381G2.isInfinity());
  EXPECT_TRUE(scalarMultiply(mpz_class(-3), Bls12381G2{}).unBls12381G2.isInfinity());
}

TEST(Bls12381Pairing, Check) {
  using Pairs = std::vector<std::pair<Bls12381G1, Bls12381G2>>;
  Bls12381G1 p{G1Point::generator()};
  // This local q is a G2 point and hides the modulus function of the same name.
  Bls12381G2 q{G2Point::generator()};
  // The check asks whether the product of the pairings is one. An empty product is one, and a pair
  // with infinity on either side contributes a factor of one.
  EXPECT_TRUE(checkPairing({}));
  EXPECT_TRUE(checkPairing(Pairs{{Bls12381G1{}, q}, {p, Bls12381G2{}}}));
  EXPECT_FALSE(checkPairing(Pairs{{p, q}}));
  EXPECT_TRUE(checkPairing(Pairs{{p, q}, {curveNegate(p), q}}));
  EXPECT_TRUE(checkPairing(Pairs{{p, q}, {p, curveNegate(q)}}));
  mpz_class a("123456789123456789");
  // By bilinearity e(aP, Q) * e(-P, aQ) = e(P, Q)^(a - a) = 1. With a + 1 in the first pair, as in
  // the last check, the exponent is 1 and the product is e(P, Q), which isn't one.
  Pairs bilinear{{scalarMultiply(a, p), q}, {curveNegate(p), scalarMultiply(a, q)}};
  EXPECT_TRUE(checkPairing(bilinear));
  EXPECT_TRUE(checkPairing(Pairs{bilinear[1], bilinear[0]}));
  EXPECT_FALSE(checkPairing(Pairs{{scalarMultiply(a + 1, p), q}, {curveNegate(p), scalarMultiply(a, q)}}));
}

// ---- decoding errors ----

TEST(Bls12381Errors, Messages) {
  EXPECT_EQ(deserializationErrorMessage({CompressedFormIsNotSupported{}}),
            "Compressed form of BLS12-381 point is not supported by Tezos");
  EXPECT_EQ(deserializationErrorMessage({UnexpectedLength{96, 95}}),
            "Unexpected length of BLS12-381 primitive: expected 96, but given 95");
  EXPECT_EQ(deserializationErrorMessage({TooLargeLength{32, 33}}),
            "Too large length of BLS12-381 primitive: limit is 32, but given 33");
  // The wording is fixed and doesn't depend on the value, so -1 is called too large as well.
  EXPECT_EQ(deserializationErrorMessage({ValueOutsideOfField{-1}}),
            "Value is too large for the given field of values: -1");
  EXPECT_EQ(deserializationErrorMessage({PointNotOnCurve{}}), "Point is not on curve: 0x");
  EXPECT_EQ(deserializationErrorMessage({PointNotOnCurve{Bytes{0x00, 0xab}}}), "Point is not on curve: 0x00ab");
  DeserializationError e{UnexpectedLength{96, 0}};
  // A width of 10 is far shorter than the message, yet it stays on one line, and parensNeeded adds
  // no parentheses.
  EXPECT_EQ(tarvek::util::renderPretty(toDoc(tarvek::util::parensNeeded, e), 10),
            "Unexpected length of BLS12-381 primitive: expected 96, but given 0");
}

TEST(Bls12381Errors, DebugText) {
  DeserializationError c{CompressedFormIsNotSupported{}};
  EXPECT_EQ(showPrec(11, c), "CompressedFormIsNotSupported");
  EXPECT_EQ(showPrec(0, DeserializationError{TooLargeLength{32, 33}}),
            "TooLargeLength (fromLabel @\"limit\" :! 32) (fromLabel @\"given\" :! 33)");
  EXPECT_EQ(showPrec(11, DeserializationError{UnexpectedLength{96, -1}}),
            "(UnexpectedLength (fromLabel @\"expected\" :! 96) (fromLabel @\"given\" :! (-1)))");
  // The outer parentheses start at precedence 11, so 10 prints without them; a negative number
  // keeps its own pair in either case.
  EXPECT_EQ(showPrec(10, DeserializationError{ValueOutsideOfField{-1}}), "ValueOutsideOfField (-1)");
  EXPECT_EQ(showPrec(11, DeserializationError{PointNotOnCurve{Bytes{0x00, 0xab}}}),
            "(PointNotOnCurve \"\\NUL\\171\")");
  // The \& ends the decimal escape: without it the digit 1 that follows would be read as part of
  // \2551. In the next case it keeps \SO and H from reading as \SOH.
  EXPECT_EQ(showPrec(0, DeserializationError{PointNotOnCurve{Bytes{0xff, 0x31}}}),
            "PointNotOnCurve \"\\255\\&1\"");
  EXPECT_EQ(showPrec(0, DeserializationError{PointNotOnCurve{Bytes{0x0e, 'H', '"', '\\'}}}),
            "PointNotOnCurve \"\\SO\\&H\\\"\\\\\"");
}

TEST(Bls12381Errors, FromHex) {
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const tarvek::util::InternalError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { curveObjectFromHex<Bls12381Fr>("zz"); }), "bad hex");
  // Plain hex digits are required, so a 0x prefix is refused like any other bad character.
  EXPECT_EQ(message([] { curveObjectFromHex<Bls12381Fr>("0x00"); }), "bad hex");
  EXPECT_EQ(message([] { curveObjectFromHex<Bls12381G1>("00"); }),
            "Unexpected length of BLS12-381 primitive: expected 96, but given 1");
  // Bytes 01 00 are little-endian and shorter than 32, which gives 1.
  EXPECT_EQ(curveObjectFromHex<Bls12381Fr>("0100").unBls12381Fr, fr(1));
}

TEST(Bls12381Text, Forms) {
  std::string rs = r().get_str(), qs = q().get_str();
  EXPECT_EQ(showPrec(0, Bls12381Fr{fr(5)}), "Bls12381Fr {unBls12381Fr = P (5 `modulo` " + rs + ")}");
  EXPECT_EQ(showPrec(11, Bls12381Fr{}), "(Bls12381Fr {unBls12381Fr = P (0 `modulo` " + rs + ")})");
  EXPECT_EQ(showPrec(0, Bls12381G1{}), "Bls12381G1 {unBls12381G1 = O}");
  EXPECT_EQ(showPrec(0, Bls12381G2{}), "Bls12381G2 {unBls12381G2 = O}");
  // The point (1, 2) isn't on the curve, since 4 differs from 1 + 4. G1Point::affine takes it
  // anyway, which is enough for a text check with short numbers.
  G1Point p = G1Point::affine(Fq::fromInteger(1), Fq::fromInteger(2));
  EXPECT_EQ(showPrec(0, Bls12381G1{p}),
            "Bls12381G1 {unBls12381G1 = A (P (1 `modulo` " + qs + ")) (P (2 `modulo` " + qs + "))}");
  // Fq2 takes the constant term first, but the text puts the X term first: {3, 4} prints 4 * X +
  // 3. A zero X term is left out, a zero constant beside an X term is kept, and a zero element
  // prints as 0.
  G2Point g = G2Point::affine(Fq2{Fq::fromInteger(3), Fq::fromInteger(4)}, Fq2{Fq::fromInteger(5), Fq()});
  EXPECT_EQ(showPrec(0, Bls12381G2{g}), "Bls12381G2 {unBls12381G2 = A (E (P (4 `modulo` " + qs + ") * X + P (3 `modulo` " +
                                            qs + "))) (E (P (5 `modulo` " + qs + ")))}");
  G2Point z = G2Point::affine(Fq2{}, Fq2{Fq(), Fq::fromInteger(1)});
  EXPECT_EQ(showPrec(0, Bls12381G2{z}),
            "Bls12381G2 {unBls12381G2 = A (E 0) (E (P (1 `modulo` " + qs + ") * X + P (0 `modulo` " + qs + ")))}");
  EXPECT_EQ(tarvek::util::show(std::vector<Bls12381Fr>{}), "[]");
}

TEST(Bls12381Random, Seeded) {
  SMGen g = SMGen::mkSMGen(0);
  EXPECT_EQ(g.gamma & 1, 1u);
  // The generator adds gamma to its state at each step, and an odd step is what lets it pass
  // through all 2^64 states.
  for (std::uint64_t s : {0ull, 1ull, 12345ull, ~0ull}) EXPECT_EQ(SMGen::mkSMGen(s).gamma & 1, 1u);
  EXPECT_EQ(generateFromSeed<Bls12381Fr>(7), generateFromSeed<Bls12381Fr>(7));
  EXPECT_NE(generateFromSeed<Bls12381Fr>(7), generateFromSeed<Bls12381Fr>(8));
  EXPECT_EQ(generateFromSeed<Bls12381G1>(7), generateFromSeed<Bls12381G1>(7));
  EXPECT_TRUE(generateFromSeed<Bls12381G2>(3).unBls12381G2.onCurve());
  for (int i = 0; i < 50; ++i) {
    // The bounds are given in descending order on purpose of the call: the range is the same
    // either way, with both ends included.
    Fr f = randomFrBetween(g, fr(20), fr(17));
    EXPECT_GE(f, fr(17));
    EXPECT_LE(f, fr(20));
    mpz_class v = g.nextInteger(10, 13);
    EXPECT_GE(v, 10);
    EXPECT_LE(v, 13);
  }
}

}  // namespace bls12381_test
}  // namespace
