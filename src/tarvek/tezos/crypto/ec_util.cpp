// Byte forms of secp256k1 and P-256 keys and signatures, decoded with GMP.
#include "tarvek/tezos/crypto/util.hpp"

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::tezos::crypto {

namespace {

mpz_class hexInt(const char* hex) { return mpz_class(hex, 16); }

}  // namespace

// Returns the same object on every call, and the backend recognises secp256k1 by that object's
// address.
const EcCurve& secp256k1Curve() {
  static const EcCurve c{
      "secp256k1",
      hexInt("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F"),
      mpz_class(0),
      mpz_class(7),
      hexInt("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141"),
      hexInt("79BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798"),
      hexInt("483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8"),
      256};
  return c;
}

// The second constant, a, is p - 3, that is -3 modulo p, kept as a positive number.
const EcCurve& p256Curve() {
  static const EcCurve c{
      "p256",
      hexInt("FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF"),
      hexInt("FFFFFFFF00000001000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFC"),
      hexInt("5AC635D8AA3A93E7B3EBBD55769886BC651D06B0CC53B0F63BCE3C3E27D2604B"),
      hexInt("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551"),
      hexInt("6B17D1F2E12C4247F8BCE6E563A440F277037D812DEB33A0F4A13945D898C296"),
      hexInt("4FE342E2FE1A7F9B8EE7EB4A7C0F9E162BCE33576B315ECECBB6406837BF51F5"),
      256};
  return c;
}

// Infinity prints as a bare name, without its coordinates.
void showsPrec(std::string& out, int prec, const EcPoint& p) {
  if (p.infinity)
    out += "PointO";
  else
    util::showCon(out, prec, "Point", p.x, p.y);
}

void showsPrec(std::string& out, int prec, const EcdsaPublicKey& k) {
  util::showRecord(out, prec, "PublicKey", util::field("public_curve", util::ShowRaw{k.curve->name}),
                   util::field("public_q", k.q));
}

void showsPrec(std::string& out, int prec, const EcdsaSignature& s) {
  util::showRecord(out, prec, "Signature", util::field("sign_r", s.r), util::field("sign_s", s.s));
}

// Reads the bytes as an unsigned big-endian number: 01 02 gives 258. Empty input gives 0, and
// leading zeros do not matter.
mpz_class integerFromBytes(ByteView bytes) {
  mpz_class v;
  if (!bytes.empty()) mpz_import(v.get_mpz_t(), bytes.size(), 1, 1, 1, 0, bytes.data());
  return v;
}

// Writes v as exactly n big-endian bytes, padded with zeros on the left. For n = 4 and v = 258 the
// value has 9 bits, so len is 2, and the export starts at offset 2: 00 00 01 02. Negative values
// are refused because mpz_export ignores the sign.
Bytes integerToBytes(std::size_t n, const mpz_class& v) {
  if (sgn(v) < 0) util::internalError("i2ospOf_: integer is larger than expected");
  Bytes out(n, 0);
  // mpz_export writes nothing for zero, while mpz_sizeinbase counts one digit for it; the
  // zero-filled buffer is already the answer.
  if (sgn(v) == 0) return out;
  std::size_t len = (mpz_sizeinbase(v.get_mpz_t(), 2) + 7) / 8;
  if (len > n) util::internalError("i2ospOf_: integer is larger than expected");
  std::size_t count = 0;
  mpz_export(out.data() + (n - len), &count, 1, 1, 1, 0, v.get_mpz_t());
  return out;
}

// Compressed form: a byte for the parity of y (02 even, 03 odd), then x at full width. Infinity
// has no such form.
Bytes publicKeyToBytes_(const EcCurve& curve, const EcdsaPublicKey& key) {
  if (key.q.infinity) util::internalError("PublicKey somehow contains infinity point");
  Bytes out{static_cast<std::uint8_t>(mpz_odd_p(key.q.y.get_mpz_t()) ? 0x03 : 0x02)};
  Bytes x = integerToBytes(curveBytes(curve), key.q.x);
  out.insert(out.end(), x.begin(), x.end());
  return out;
}

// Recovers y from x by solving y^2 = x^3 + ax + b modulo p, then takes the root whose parity
// matches the first byte.
CryptoParsed<EcdsaPublicKey> publicKeyFromBytes_(const EcCurve& curve, ByteView bytes) {
  std::size_t n = curveBytes(curve);
  if (bytes.size() != n + 1)
    return util::makeUnexpected(CryptoParseError(
        CryptoParseUnexpectedLength{"public key", static_cast<std::int64_t>(bytes.size())}));
  bool wantOdd = (bytes[0] & 1) != 0;
  mpz_class x = integerFromBytes(bytes.subspan(1));
  const mpz_class& p = curve.p;
  mpz_class rhs = x * x * x + curve.a * x + curve.b;
  // Both primes are 3 mod 4: a root, if any, is rhs^((p+1)/4).
  mpz_class rhsMod = rhs % p;
  if (rhsMod < 0) rhsMod += p;
  mpz_class e = (p + 1) / 4;
  mpz_class y0;
  // With p = 7 the exponent is 2: for rhs 2 it gives y0 = 4, and 16 - 2 = 14 is divisible by 7, so
  // 4 is a root. For rhs 3 it gives 2, and 4 - 3 = 1 is not, so x has no point on the curve.
  mpz_powm(y0.get_mpz_t(), rhsMod.get_mpz_t(), e.get_mpz_t(), p.get_mpz_t());
  mpz_class check = y0 * y0 - rhs;
  if (!mpz_divisible_p(check.get_mpz_t(), p.get_mpz_t()))
    return util::makeUnexpected(CryptoParseError(CryptoParseBinaryError{"Could not find square root."}));
  bool y0Odd = mpz_odd_p(y0.get_mpz_t()) != 0;
  // p is odd, so y0 and p - y0 have opposite parity and exactly one of them matches.
  mpz_class other = p - y0;
  mpz_class even = y0Odd ? other : y0;
  mpz_class odd = y0Odd ? y0 : other;
  return EcdsaPublicKey{&curve, EcPoint{false, x, wantOdd ? odd : even}};
}

Bytes ecdsaSignatureToBytes(const EcCurve& curve, const EcdsaSignature& sig) {
  std::size_t n = curveBytes(curve);
  return concatBytes(integerToBytes(n, sig.r), integerToBytes(n, sig.s));
}

// Splits r from s by length alone; zero or values not below the group order still parse, and
// ecdsaVerify returns false for them.
CryptoParsed<EcdsaSignature> ecdsaSignatureFromBytes(const EcCurve& curve, ByteView bytes) {
  std::size_t n = curveBytes(curve);
  if (bytes.size() != 2 * n)
    return util::makeUnexpected(CryptoParseError(
        CryptoParseUnexpectedLength{"signature", static_cast<std::int64_t>(bytes.size())}));
  return EcdsaSignature{integerFromBytes(bytes.first(n)), integerFromBytes(bytes.subspan(n))};
}

Bytes ecdsaSecretToBytes(const EcdsaKeyPair& pair) {
  return integerToBytes(curveBytes(*pair.curve), pair.d);
}

// d is stored as read, not reduced, so ecdsaSecretToBytes gives back the same number. The point
// comes from d modulo n: a secret of n + 1 has the public point of 1. A zero secret yields the
// point at infinity.
EcdsaKeyPair keyPairFromSecretBytes(const EcCurve& curve, ByteView secret) {
  mpz_class d = integerFromBytes(secret);
  return EcdsaKeyPair{&curve, multiplyGenerator(curve, d), d};
}

}  // namespace tarvek::tezos::crypto
