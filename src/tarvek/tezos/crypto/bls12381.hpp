// BLS12-381 values of Michelson: scalars (`bls12_381_fr`), G1 and G2 points, their byte forms,
// decoding errors, arithmetic and the pairing check.
#pragma once

#include <blst.h>
#include <gmpxx.h>

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/tezos/crypto/hash.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::tezos::crypto {

// The platform's arithmetic exception; what() is its standard text.
class ArithException : public std::runtime_error {
public:
  enum class Kind { Overflow, Underflow, DivideByZero };
  explicit ArithException(Kind k);
  Kind kind() const noexcept { return kind_; }

private:
  Kind kind_;
};

// r, the group order (the scalar field modulus).
const mpz_class& scalarFieldOrder();
// q, the base field modulus.
const mpz_class& baseFieldModulus();

enum class FieldId { Scalar, Base };

// An element of the prime field of r or q, held as its canonical residue in [0, modulus).
template <FieldId F>
class PrimeField {
public:
  PrimeField() = default;

  static const mpz_class& modulus() {
    return F == FieldId::Scalar ? scalarFieldOrder() : baseFieldModulus();
  }
  // n modulo the modulus, floored (so -1 gives modulus - 1).
  static PrimeField fromInteger(const mpz_class& n);
  static PrimeField fromInt64(std::int64_t n) { return fromInteger(mpz_class(static_cast<long>(n))); }
  static PrimeField minBound() { return PrimeField(); }
  static PrimeField maxBound() { return PrimeField(modulus() - 1, Canonical{}); }

  const mpz_class& toInteger() const noexcept { return v_; }
  // The low 64 bits of the residue read as two's complement.
  std::int64_t toInt64() const;

  PrimeField operator+(const PrimeField& b) const;
  PrimeField operator-(const PrimeField& b) const;
  PrimeField operator*(const PrimeField& b) const;
  PrimeField operator-() const { return negate(); }
  PrimeField negate() const;
  PrimeField abs() const { return *this; }
  PrimeField signum() const { return PrimeField(mpz_class(1), Canonical{}); }
  // Throws "divide by zero" for 0.
  PrimeField recip() const;
  // Nothing for 0.
  bool inverse(PrimeField& out) const;
  PrimeField operator/(const PrimeField& b) const { return *this * b.recip(); }
  PrimeField quot(const PrimeField& b) const { return *this / b; }
  PrimeField rem(const PrimeField&) const { return PrimeField(); }
  std::pair<PrimeField, PrimeField> quotRem(const PrimeField& b) const { return {quot(b), PrimeField()}; }
  // n / d with d > 0; "divide by zero" when d is a multiple of the modulus.
  static PrimeField fromRational(const mpz_class& n, const mpz_class& d);
  // "arithmetic overflow" at the greatest element.
  PrimeField succ() const;
  // "arithmetic underflow" at 0.
  PrimeField pred() const;

  friend bool operator==(const PrimeField& a, const PrimeField& b) { return a.v_ == b.v_; }
  friend std::strong_ordering operator<=>(const PrimeField& a, const PrimeField& b) {
    int c = cmp(a.v_, b.v_);
    return c < 0 ? std::strong_ordering::less
                 : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }

private:
  struct Canonical {};
  PrimeField(mpz_class v, Canonical) : v_(std::move(v)) {}
  mpz_class v_;
};

using Fr = PrimeField<FieldId::Scalar>;
using Fq = PrimeField<FieldId::Base>;

extern template class PrimeField<FieldId::Scalar>;
extern template class PrimeField<FieldId::Base>;

// The scalar field operations under their own names.
inline Fr frAdd(const Fr& a, const Fr& b) { return a + b; }
inline Fr frSub(const Fr& a, const Fr& b) { return a - b; }
inline Fr frMul(const Fr& a, const Fr& b) { return a * b; }
inline Fr frNegate(const Fr& a) { return a.negate(); }
inline Fr frAbs(const Fr& a) { return a; }
inline Fr frSignum(const Fr& a) { return a.signum(); }
inline Fr frFromInteger(const mpz_class& n) { return Fr::fromInteger(n); }
inline Fr frRecip(const Fr& a) { return a.recip(); }
inline Fr frDiv(const Fr& a, const Fr& b) { return a / b; }
inline Fr frFromRational(const mpz_class& n, const mpz_class& d) { return Fr::fromRational(n, d); }
inline Fq fqMul(const Fq& a, const Fq& b) { return a * b; }

// An element c0 + c1·u of Fq[u]/(u² + 1).
struct Fq2 {
  Fq c0;
  Fq c1;
  friend bool operator==(const Fq2&, const Fq2&) = default;
};

// A point of G1 (y² = x³ + 4 over Fq): the point at infinity or an affine point. Points off the
// prime-order subgroup are allowed.
class G1Point {
public:
  G1Point() = default;  // the point at infinity
  static G1Point infinity() { return G1Point(); }
  static G1Point generator();
  // No curve check.
  static G1Point affine(const Fq& x, const Fq& y);

  bool isInfinity() const;
  Fq x() const;
  Fq y() const;
  bool onCurve() const;
  // y² = x³ + 4 for the affine point (x, y).
  static bool onCurve(const Fq& x, const Fq& y);
  const blst_p1_affine& raw() const noexcept { return a_; }
  static G1Point fromRaw(const blst_p1_affine& a) {
    G1Point p;
    p.a_ = a;
    return p;
  }

  friend bool operator==(const G1Point& a, const G1Point& b);

private:
  blst_p1_affine a_{};  // (0, 0) stands for infinity, as in blst
};

// A point of G2 (y² = x³ + 4(1 + u) over Fq2).
class G2Point {
public:
  G2Point() = default;
  static G2Point infinity() { return G2Point(); }
  static G2Point generator();
  static G2Point affine(const Fq2& x, const Fq2& y);

  bool isInfinity() const;
  Fq2 x() const;
  Fq2 y() const;
  bool onCurve() const;
  static bool onCurve(const Fq2& x, const Fq2& y);
  const blst_p2_affine& raw() const noexcept { return a_; }
  static G2Point fromRaw(const blst_p2_affine& a) {
    G2Point p;
    p.a_ = a;
    return p;
  }

  friend bool operator==(const G2Point& a, const G2Point& b);

private:
  blst_p2_affine a_{};
};

// Michelson `bls12_381_fr`.
struct Bls12381Fr {
  Fr unBls12381Fr;
  friend bool operator==(const Bls12381Fr&, const Bls12381Fr&) = default;
  friend auto operator<=>(const Bls12381Fr&, const Bls12381Fr&) = default;
};

// Michelson `bls12_381_g1`.
struct Bls12381G1 {
  G1Point unBls12381G1;
  friend bool operator==(const Bls12381G1&, const Bls12381G1&) = default;
};

// Michelson `bls12_381_g2`.
struct Bls12381G2 {
  G2Point unBls12381G2;
  friend bool operator==(const Bls12381G2&, const Bls12381G2&) = default;
};

// Debug texts: "Bls12381Fr {unBls12381Fr = P (5 `modulo` r)}", points as "O" or
// "A (P (x `modulo` q)) (P (y `modulo` q))", G2 coordinates as "(E (P (c1 `modulo` q) * X + P (c0 `modulo` q)))".
void showsPrec(std::string& out, int prec, const Fr& x);
void showsPrec(std::string& out, int prec, const Fq& x);
void showsPrec(std::string& out, int prec, const G1Point& p);
void showsPrec(std::string& out, int prec, const G2Point& p);
void showsPrec(std::string& out, int prec, const Bls12381Fr& x);
void showsPrec(std::string& out, int prec, const Bls12381G1& x);
void showsPrec(std::string& out, int prec, const Bls12381G2& x);

// ---- decoding errors ----

struct CompressedFormIsNotSupported {
  friend bool operator==(const CompressedFormIsNotSupported&, const CompressedFormIsNotSupported&) = default;
};
struct UnexpectedLength {
  std::int64_t expected;
  std::int64_t given;
  friend bool operator==(const UnexpectedLength&, const UnexpectedLength&) = default;
};
struct TooLargeLength {
  std::int64_t limit;
  std::int64_t given;
  friend bool operator==(const TooLargeLength&, const TooLargeLength&) = default;
};
struct ValueOutsideOfField {
  mpz_class value;
  friend bool operator==(const ValueOutsideOfField& a, const ValueOutsideOfField& b) {
    return a.value == b.value;
  }
};
struct PointNotOnCurve {
  Bytes bytes;
  friend bool operator==(const PointNotOnCurve&, const PointNotOnCurve&) = default;
};

// Why bytes are not a BLS12-381 value.
struct DeserializationError {
  std::variant<CompressedFormIsNotSupported, UnexpectedLength, TooLargeLength, ValueOutsideOfField,
               PointNotOnCurve>
      v;
  friend bool operator==(const DeserializationError&, const DeserializationError&) = default;
};

// The message document of the error (one line, no break points).
util::Doc buildDeserializationError(const DeserializationError& e);
inline util::Doc toDoc(util::RenderContext, const DeserializationError& e) { return buildDeserializationError(e); }
inline bool isPrintable(const DeserializationError&) { return true; }
// The message as text.
std::string deserializationErrorMessage(const DeserializationError& e);
void showsPrec(std::string& out, int prec, const DeserializationError& e);

// Raises InternalError with the error's message.
[[noreturn]] void unsafeDeserialization(const DeserializationError& e);

template <class T>
using DecodeResult = util::Expected<T, DeserializationError>;

// ---- curve objects ----

template <class T>
T curveZero();
template <>
inline Bls12381Fr curveZero<Bls12381Fr>() { return {}; }
template <>
inline Bls12381G1 curveZero<Bls12381G1>() { return {}; }
template <>
inline Bls12381G2 curveZero<Bls12381G2>() { return {}; }

Bls12381Fr curveNegate(const Bls12381Fr& a);
Bls12381G1 curveNegate(const Bls12381G1& a);
Bls12381G2 curveNegate(const Bls12381G2& a);
Bls12381Fr curveAdd(const Bls12381Fr& a, const Bls12381Fr& b);
Bls12381G1 curveAdd(const Bls12381G1& a, const Bls12381G1& b);
Bls12381G2 curveAdd(const Bls12381G2& a, const Bls12381G2& b);

template <class T>
DecodeResult<T> curveFromBytes(const Bytes& b);
template <>
DecodeResult<Bls12381Fr> curveFromBytes<Bls12381Fr>(const Bytes& b);
template <>
DecodeResult<Bls12381G1> curveFromBytes<Bls12381G1>(const Bytes& b);
template <>
DecodeResult<Bls12381G2> curveFromBytes<Bls12381G2>(const Bytes& b);

Bytes curveToBytes(const Bls12381Fr& a);
Bytes curveToBytes(const Bls12381G1& a);
Bytes curveToBytes(const Bls12381G2& a);

// Hex text to a value; "bad hex" or the decoding error's message as an InternalError.
template <class T>
T curveObjectFromHex(std::string_view hex);

// n·P; for n < 0 the inverse of (-n)·P. Works for any point of the curve.
Bls12381G1 scalarMultiply(const mpz_class& n, const Bls12381G1& p);
Bls12381G2 scalarMultiply(const mpz_class& n, const Bls12381G2& p);
Bls12381G1 scalarMultiply(const Bls12381Fr& n, const Bls12381G1& p);
Bls12381G2 scalarMultiply(const Bls12381Fr& n, const Bls12381G2& p);

// Whether the product of the pairings of the pairs is the identity of GT.
bool checkPairing(const std::vector<std::pair<Bls12381G1, Bls12381G2>>& pairs);

// ---- random drawing ----

// The SplitMix64 generator: a seed word and an odd gamma.
struct SMGen {
  std::uint64_t seed = 0;
  std::uint64_t gamma = 1;

  // The published seeding from a 64-bit word.
  static SMGen mkSMGen(std::uint64_t s);
  std::uint64_t nextWord64();
  // A uniform integer in [lo, hi] (lo when hi < lo).
  mpz_class nextInteger(const mpz_class& lo, const mpz_class& hi);
};

// A scalar drawn uniformly between the residues of the bounds, both included.
Fr randomFrBetween(SMGen& g, const Fr& lo, const Fr& hi);

// A random value of the type drawn from the generator.
Bls12381Fr curveRandom(SMGen& g, const Bls12381Fr*);
Bls12381G1 curveRandom(SMGen& g, const Bls12381G1*);
Bls12381G2 curveRandom(SMGen& g, const Bls12381G2*);

// Deterministic value from a seed.
template <class T>
T generateFromSeed(std::uint64_t seed) {
  SMGen g = SMGen::mkSMGen(seed);
  return curveRandom(g, static_cast<const T*>(nullptr));
}

// ---- byte helpers ----

// x mod 256^n in n bytes, most significant first; empty for n <= 0.
Bytes naturalToBytesBE(std::int64_t n, const mpz_class& x);
// Big-endian bytes as a number, reduced modulo q.
Fq fqFromBytesBE(const std::uint8_t* data, std::size_t size);
inline Fq fqFromBytesBE(const Bytes& b) { return fqFromBytesBE(b.data(), b.size()); }
// 96 bytes: c1 then c0.
Fq2 bytesToFq2(const std::uint8_t* data);

// The 95 zero bytes after the marker of the G1 point at infinity.
const Bytes& g1InfinityFiller();

}  // namespace tarvek::tezos::crypto
