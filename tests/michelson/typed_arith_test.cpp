/*
 * Looks up typed Michelson arithmetic by marker and operand types, evaluates it on sample values
 * and compares the outcome with worked results. Binary cases go through run, which finds the table
 * row and returns its raw result, and ok, which unwraps that result and checks its type against
 * the row; un does the same for unary operations. Many samples sit where 64-bit arithmetic or C++
 * division would give another answer, so they guard the arbitrary-precision and rounding rules.
 * The remaining tests cover the table's own consistency and the text and ordering of errors.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/typed/arith.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"

namespace {
namespace typed_arith_test {

using namespace tarvek::michelson::typed;
namespace tz = tarvek::tezos;
using M = ArithMarker;

// The S variants take decimal text for numbers beyond int64, such as 2^64 or -2^100.
ValueP natS(const char* n) { return VNat(Integer(mpz_class(n))); }
ValueP nat(std::int64_t n) { return VNat(Integer(n)); }
ValueP intS(const char* n) { return VInt(Integer(mpz_class(n))); }
ValueP int_(std::int64_t n) { return VInt(Integer(n)); }
ValueP mutez(std::uint64_t m) { return VMutez(Mutez{m}); }
ValueP bytes(Bytes b) { return VBytes(std::move(b)); }
// Takes picoseconds: "2500000000000" is 2.5 seconds. This lets tests supply fractions of a second
// and watch how they are rounded.
ValueP ts(const char* picos) { return VTimestamp(tz::Timestamp{mpz_class(picos)}); }
ValueP fr(const mpz_class& n) { return VBls12381Fr(tz::crypto::Bls12381Fr{tz::crypto::Fr::fromInteger(n)}); }
std::string show(const ValueP& v) { return showValue(*v); }

// Operand order matters, since rows are keyed by left and right type separately. The error is left
// in the result so overflow tests can inspect it.
ArithResult run(M m, const ValueP& l, const ValueP& r) {
  const ArithOp* op = lookupArith(m, l->type, r->type);
  if (!op) ADD_FAILURE() << "no record for " << arithMarkerName(m);
  return op->evaluateArith(l, r);
}
// Also checks that the value's runtime type is the one the row declares. On an error it records a
// failure and returns unit, so the calling test carries on.
ValueP ok(M m, const ValueP& l, const ValueP& r) {
  ArithResult res = run(m, l, r);
  if (!res) {
    ADD_FAILURE() << "failed: " << showArithError(res.error());
    return VUnit();
  }
  EXPECT_EQ(res.value()->type, lookupArith(m, l->type, r->type)->result);
  return res.value();
}
// Unary evaluation returns a value directly, with no error to unwrap; the declared result type is
// still verified.
ValueP un(M m, const ValueP& v) {
  const UnaryArithOp* op = lookupUnaryArith(m, v->type);
  if (!op) {
    ADD_FAILURE() << "no unary record for " << arithMarkerName(m);
    return VUnit();
  }
  ValueP r = op->evaluateUnaryArith(v);
  EXPECT_EQ(r->type, op->result);
  return r;
}

TEST(TypedArith, TableHasFiftyRowsWithEvidence) {
  const auto& rows = allArithOps();
  EXPECT_EQ(rows.size(), 50u);
  for (const ArithOp* r : rows) {
    // The evidence points to the row with the operand types swapped, and the link must be mutual:
    // same marker, same result, and the partner pointing back at r.
    if (const ArithOp* c = r->commutativityEvidence) {
      EXPECT_EQ(c->marker, r->marker);
      EXPECT_EQ(c->left, r->right);
      EXPECT_EQ(c->right, r->left);
      EXPECT_EQ(c->result, r->result);
      EXPECT_EQ(c->commutativityEvidence, r);
    }
    // Compares pointers, so two rows with the same marker and operand types could not both pass;
    // each key must lead back to its own row.
    EXPECT_EQ(lookupArith(r->marker, r->left, r->right), r);
  }
  // These combinations must have no row. Mutez subtraction goes through subMutez, which returns an
  // option, and the rest exist in one operand order only: And takes int then nat, Mul takes G1
  // then Fr.
  EXPECT_EQ(lookupArith(M::Sub, TMutez(), TMutez()), nullptr);
  EXPECT_EQ(lookupArith(M::And, TNat(), TInt()), nullptr);
  EXPECT_EQ(lookupArith(M::Sub, TInt(), TTimestamp()), nullptr);
  EXPECT_EQ(lookupArith(M::Mul, TBls12381Fr(), TBls12381G1()), nullptr);
  // And on int, nat has no swapped counterpart, so it carries no evidence.
  EXPECT_EQ(lookupArith(M::And, TInt(), TNat())->commutativityEvidence, nullptr);
  // Dividing mutez by mutez counts how many times it fits, so the quotient is a nat; dividing by a
  // nat gives a mutez quotient. The remainder is mutez in both.
  EXPECT_EQ(lookupArith(M::EDiv, TMutez(), TMutez())->result, TOption(TPair(TNat(), TMutez())));
  EXPECT_EQ(lookupArith(M::EDiv, TMutez(), TNat())->result, TOption(TPair(TMutez(), TMutez())));
}

TEST(TypedArith, IntegerNaturalAndTimestamp) {
  struct Case {
    M m;
    ValueP l, r;
    const char* result;
  };
  // Subtracting nats gives an int, so 3 - 5 is -2. Timestamps are rounded to whole seconds with
  // halves going to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. Rounding precedes
  // subtraction: 2.5 and 1.5 both become 2, so their difference is 0 and not 1.
  const Case cases[] = {
      {M::Sub, nat(3), nat(5), "VInt (-2)"},
      {M::Sub, nat(5), nat(5), "VInt 0"},
      {M::Add, int_(2), nat(3), "VInt 5"},
      {M::Mul, nat(4), int_(-1), "VInt (-4)"},
      {M::Mul, nat(0), nat(7), "VNat 0"},
      {M::Mul, natS("18446744073709551616"), natS("18446744073709551616"),
       "VNat 340282366920938463463374607431768211456"},
      {M::Add, int_(std::numeric_limits<std::int64_t>::min()), int_(std::numeric_limits<std::int64_t>::min()),
       "VInt (-18446744073709551616)"},
      {M::Add, ts("2500000000000"), int_(0), "VTimestamp (Timestamp {unTimestamp = 2s})"},
      {M::Add, ts("3500000000000"), int_(0), "VTimestamp (Timestamp {unTimestamp = 4s})"},
      {M::Add, ts("-2500000000000"), int_(0), "VTimestamp (Timestamp {unTimestamp = -2s})"},
      {M::Add, ts("1400000000000"), int_(0), "VTimestamp (Timestamp {unTimestamp = 1s})"},
      {M::Add, ts("1600000000000"), int_(0), "VTimestamp (Timestamp {unTimestamp = 2s})"},
      {M::Sub, ts("10000000000000"), int_(20), "VTimestamp (Timestamp {unTimestamp = -10s})"},
      {M::Sub, ts("2500000000000"), ts("1500000000000"), "VInt 0"},
      {M::Sub, ts("0"), ts("100000000000000"), "VInt (-100)"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(ok(c.m, c.l, c.r)), c.result) << arithMarkerName(c.m);
  EXPECT_TRUE(eqValue(*ok(M::Add, int_(60), ts("0")), *ok(M::Add, ts("0"), int_(60))));
}

TEST(TypedArith, MutezOverflowsCarryTheOperands) {
  // The limit is 2^63 - 1 although the storage is unsigned 64-bit. The second sum below, 2^62 +
  // (2^62 - 1), lands exactly on it.
  const std::uint64_t max = 9223372036854775807ULL;
  EXPECT_EQ(ok(M::Add, mutez(max), mutez(0))->mutez().unMutez, max);
  EXPECT_EQ(ok(M::Add, mutez(4611686018427387904ULL), mutez(4611686018427387903ULL))->mutez().unMutez, max);
  struct Fail {
    M m;
    ValueP l, r;
    MutezArithErrorType kind;
  };
  // max + max is 2^64 - 2, which does not wrap in 64 bits, so looking for wraparound would miss
  // it. 2 times 2^62 is one past the limit. The factor 2^64 must not be cut to 64 bits, or it
  // would turn into 0 and appear to succeed.
  const Fail fails[] = {
      {M::Add, mutez(max), mutez(1), MutezArithErrorType::AddOverflow},
      {M::Add, mutez(max), mutez(max), MutezArithErrorType::AddOverflow},
      {M::Mul, nat(2), mutez(4611686018427387904ULL), MutezArithErrorType::MulOverflow},
      {M::Mul, natS("18446744073709551616"), mutez(1), MutezArithErrorType::MulOverflow},
      {M::Mul, mutez(1), natS("18446744073709551616"), MutezArithErrorType::MulOverflow},
  };
  for (const auto& f : fails) {
    ArithResult r = run(f.m, f.l, f.r);
    ASSERT_FALSE(r);
    // The error holds the operands in the order given, so nat times mutez and mutez times nat
    // produce different errors.
    EXPECT_EQ(r.error(), MutezArithError(f.kind, f.l, f.r));
  }
  // The limit applies to the product, not the factors: 2^64 times 0 is fine. The next case gives
  // 2^63 - 2, just inside the limit.
  EXPECT_EQ(ok(M::Mul, natS("18446744073709551616"), mutez(0))->mutez().unMutez, 0u);
  EXPECT_EQ(ok(M::Mul, nat(3), mutez(3074457345618258602ULL))->mutez().unMutez, 9223372036854775806ULL);
  // Going below zero is an ordinary empty option and not an error. The option type is still
  // attached to the empty result.
  EXPECT_EQ(show(subMutez(*mutez(5), *mutez(6))), "VOption Nothing");
  EXPECT_EQ(show(subMutez(*mutez(5), *mutez(5))), "VOption (Just (VMutez (UnsafeMutez {unMutez = 0})))");
  EXPECT_EQ(subMutez(*mutez(5), *mutez(6))->type, TOption(TMutez()));
}

TEST(TypedArith, EuclideanDivision) {
  struct Case {
    ValueP l, r;
    const char* result;
  };
  // The remainder r satisfies 0 <= r < |divisor|. C++ truncates -7 / 2 to -3 with remainder -1, so
  // the quotient moves to -4 and the remainder to 1; for -7 / -2 it moves to 4, since 4 * -2 + 1 =
  // -7. Exact divisions such as 6 / -2 stay unadjusted. Dividing the int64 minimum by -1 needs
  // 2^63, and 5 mutez over 2^70 gives quotient 0, remainder 5.
  const Case cases[] = {
      {int_(7), int_(2), "VOption (Just (VPair (VInt 3,VNat 1)))"},
      {int_(-7), int_(2), "VOption (Just (VPair (VInt (-4),VNat 1)))"},
      {int_(7), int_(-2), "VOption (Just (VPair (VInt (-3),VNat 1)))"},
      {int_(-7), int_(-2), "VOption (Just (VPair (VInt 4,VNat 1)))"},
      {int_(6), int_(-2), "VOption (Just (VPair (VInt (-3),VNat 0)))"},
      {int_(-6), int_(-2), "VOption (Just (VPair (VInt 3,VNat 0)))"},
      {int_(0), int_(-5), "VOption (Just (VPair (VInt 0,VNat 0)))"},
      {nat(7), int_(-2), "VOption (Just (VPair (VInt (-3),VNat 1)))"},
      {int_(-7), nat(2), "VOption (Just (VPair (VInt (-4),VNat 1)))"},
      {nat(7), nat(2), "VOption (Just (VPair (VNat 3,VNat 1)))"},
      {int_(5), int_(0), "VOption Nothing"},
      {nat(5), nat(0), "VOption Nothing"},
      {mutez(5), mutez(0), "VOption Nothing"},
      {int_(std::numeric_limits<std::int64_t>::min()), int_(-1),
       "VOption (Just (VPair (VInt 9223372036854775808,VNat 0)))"},
      {mutez(10), mutez(3), "VOption (Just (VPair (VNat 3,VMutez (UnsafeMutez {unMutez = 1}))))"},
      {mutez(10), nat(3),
       "VOption (Just (VPair (VMutez (UnsafeMutez {unMutez = 3}),VMutez (UnsafeMutez {unMutez = 1}))))"},
      {mutez(5), natS("1180591620717411303424"),
       "VOption (Just (VPair (VMutez (UnsafeMutez {unMutez = 0}),VMutez (UnsafeMutez {unMutez = 5}))))"},
      {intS("-1267650600228229401496703205376"), int_(3),
       "VOption (Just (VPair (VInt (-422550200076076467165567735126),VNat 2)))"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(ok(M::EDiv, c.l, c.r)), c.result);
  // A zero divisor gives an empty option, but its type must still name the quotient and remainder
  // types.
  EXPECT_EQ(ok(M::EDiv, int_(1), int_(0))->type, TOption(TPair(TInt(), TNat())));
}

TEST(TypedArith, BitwiseAndShifts) {
  struct Case {
    M m;
    ValueP l, r;
    ValueP expected;
  };
  // Or and Xor align bytes at the right and pad the shorter with zeros: 05 or 0106 is 0107. And
  // cuts to the shorter length. Negative ints act as endless two's complement, so -2 and 5 is 4.
  // For bytes, Lsl by n adds a byte per started group of eight bits, and Lsr drops one per full
  // group: 1234 shifted right by 12 is 01, by 16 is empty. Empty bytes shifted left by 0 still
  // give one zero byte.
  const Case cases[] = {
      {M::Or, bytes({0x05}), bytes({0x01, 0x06}), bytes({0x01, 0x07})},
      {M::Xor, bytes({0x01, 0x01}), bytes({0x01}), bytes({0x01, 0x00})},
      {M::And, bytes({0x0f, 0x0f}), bytes({0xff}), bytes({0x0f})},
      {M::Or, bytes({}), bytes({0xab, 0xcd}), bytes({0xab, 0xcd})},
      {M::And, bytes({}), bytes({0xab, 0xcd}), bytes({})},
      {M::And, int_(-1), nat(5), nat(5)},
      {M::And, int_(-2), nat(5), nat(4)},
      {M::And, int_(6), nat(3), nat(2)},
      {M::And, intS("-1180591620717411303424"), natS("2361183241434822606847"),
       natS("1180591620717411303424")},
      {M::Xor, VBool(true), VBool(true), VBool(false)},
      {M::Or, VBool(false), VBool(false), VBool(false)},
      {M::And, VBool(true), VBool(false), VBool(false)},
      {M::Or, nat(12), nat(3), nat(15)},
      {M::Lsl, nat(1), nat(256),
       natS("115792089237316195423570985008687907853269984665640564039457584007913129639936")},
      {M::Lsl, nat(3), nat(2), nat(12)},
      {M::Lsr, natS("115792089237316195423570985008687907853269984665640564039457584007913129639936"),
       nat(256), nat(1)},
      {M::Lsr, nat(12), nat(2), nat(3)},
      {M::Lsl, bytes({0x06}), nat(1), bytes({0x00, 0x0c})},
      {M::Lsl, bytes({0x06}), nat(8), bytes({0x06, 0x00})},
      {M::Lsl, bytes({0x00, 0x06}), nat(0), bytes({0x00, 0x06})},
      {M::Lsl, bytes({}), nat(0), bytes({0x00})},
      {M::Lsl, bytes({}), nat(8), bytes({0x00})},
      {M::Lsl, bytes({}), nat(9), bytes({0x00, 0x00})},
      {M::Lsr, bytes({0x00, 0x06}), nat(1), bytes({0x00, 0x03})},
      {M::Lsr, bytes({0x12, 0x34}), nat(4), bytes({0x01, 0x23})},
      {M::Lsr, bytes({0x12, 0x34}), nat(12), bytes({0x01})},
      {M::Lsr, bytes({0x12, 0x34}), nat(15), bytes({0x00})},
      {M::Lsr, bytes({0x12, 0x34}), nat(16), bytes({})},
      {M::Lsr, bytes({0x01, 0x00}), nat(8), bytes({0x01})},
      {M::Lsr, bytes({0x06}), nat(8), bytes({})},
      {M::Lsr, bytes({0x00, 0x01, 0x00}), nat(8), bytes({0x00, 0x01})},
      {M::Lsr, bytes({}), nat(0), bytes({})},
      {M::Lsr, bytes({0x80, 0x00, 0x00}), nat(1), bytes({0x40, 0x00, 0x00})},
      {M::Lsr, bytes({0xff}), natS("9223372036854775808"), bytes({})},
  };
  int i = 0;
  for (const auto& c : cases) {
    EXPECT_TRUE(eqValue(*ok(c.m, c.l, c.r), *c.expected)) << "case " << i << ": " << show(ok(c.m, c.l, c.r));
    ++i;
  }
  // 64000 bits is the largest left shift for bytes and adds 8000 bytes to the original one: 01
  // followed by 8000 zeros.
  Bytes big(8001, 0);
  big[0] = 0x01;
  EXPECT_TRUE(eqValue(*ok(M::Lsl, bytes({0x01}), nat(64000)), *bytes(big)));
  struct Fail {
    M m;
    ValueP l, r;
    ShiftArithErrorType kind;
  };
  // Nat shifts stop at 256 in both directions, whatever the value: 0 shifted by 300 fails although
  // the answer would be 0. Bytes have the separate limit of 64000 on the left; a right shift of
  // bytes by 2^63 succeeds above and gives empty bytes.
  const Fail fails[] = {
      {M::Lsl, nat(1), nat(257), ShiftArithErrorType::LslOverflow},
      {M::Lsl, nat(0), nat(300), ShiftArithErrorType::LslOverflow},
      {M::Lsr, nat(5), nat(257), ShiftArithErrorType::LsrUnderflow},
      {M::Lsl, bytes({0x01}), nat(64001), ShiftArithErrorType::LslOverflow},
  };
  for (const auto& f : fails) {
    ArithResult r = run(f.m, f.l, f.r);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ShiftArithError(f.kind, f.l, f.r));
  }
}

TEST(TypedArith, UnaryAndConversions) {
  struct Case {
    M m;
    ValueP v;
    ValueP expected;
  };
  // Not maps n to -n - 1, so a nat gives an int, while on bytes it flips bits and keeps the
  // length. ToInt reads big-endian two's complement, ToNat reads unsigned. ToBytes picks the
  // shortest form that reads back: int 128 needs 0080, because 80 alone means -128, but nat 128 is
  // just 80. -129 becomes ff7f, and zero becomes empty bytes.
  const Case cases[] = {
      {M::Not, bytes({0x00, 0xff}), bytes({0xff, 0x00})},
      {M::Not, bytes({}), bytes({})},
      {M::Not, nat(0), int_(-1)},
      {M::Not, nat(5), int_(-6)},
      {M::Not, int_(-1), int_(0)},
      {M::Not, int_(5), int_(-6)},
      {M::Not, VBool(true), VBool(false)},
      {M::Neg, int_(5), int_(-5)},
      {M::Neg, int_(std::numeric_limits<std::int64_t>::min()), intS("9223372036854775808")},
      {M::Neg, nat(0), int_(0)},
      {M::Abs, int_(-7), nat(7)},
      {M::Abs, intS("-1267650600228229401496703205376"), natS("1267650600228229401496703205376")},
      {M::ToInt, bytes({}), int_(0)},
      {M::ToInt, bytes({0x7f}), int_(127)},
      {M::ToInt, bytes({0x80}), int_(-128)},
      {M::ToInt, bytes({0xff}), int_(-1)},
      {M::ToInt, bytes({0x00, 0xff}), int_(255)},
      {M::ToInt, bytes({0xff, 0x00}), int_(-256)},
      {M::ToInt, bytes({0xff, 0xff}), int_(-1)},
      {M::ToInt, bytes({0x80, 0, 0, 0, 0, 0, 0, 0, 0}), intS("-2361183241434822606848")},
      {M::ToInt, nat(9), int_(9)},
      {M::ToNat, bytes({}), nat(0)},
      {M::ToNat, bytes({0, 0, 0, 1}), nat(1)},
      {M::ToNat, bytes(Bytes(9, 0xff)), natS("4722366482869645213695")},
      {M::ToBytes, nat(0), bytes({})},
      {M::ToBytes, int_(0), bytes({})},
      {M::ToBytes, nat(128), bytes({0x80})},
      {M::ToBytes, nat(256), bytes({0x01, 0x00})},
      {M::ToBytes, int_(128), bytes({0x00, 0x80})},
      {M::ToBytes, int_(-128), bytes({0x80})},
      {M::ToBytes, int_(-129), bytes({0xff, 0x7f})},
      {M::ToBytes, int_(-1), bytes({0xff})},
      {M::ToBytes, int_(-256), bytes({0xff, 0x00})},
      {M::ToBytes, int_(-32769), bytes({0xff, 0x7f, 0xff})},
      {M::ToBytes, intS("9223372036854775808"), bytes({0, 0x80, 0, 0, 0, 0, 0, 0, 0})},
      {M::ToBytes, int_(std::numeric_limits<std::int64_t>::min()), bytes({0x80, 0, 0, 0, 0, 0, 0, 0})},
  };
  int i = 0;
  for (const auto& c : cases) {
    EXPECT_TRUE(eqValue(*un(c.m, c.v), *c.expected)) << "case " << i << ": " << show(un(c.m, c.v));
    ++i;
  }
  // Values on either side of byte boundaries must survive the trip through bytes, which catches a
  // missing or surplus sign byte.
  for (std::int64_t n : {-70000, -256, -255, -129, -1, 1, 127, 255, 256, 65535}) {
    ValueP b = un(M::ToBytes, int_(n));
    EXPECT_TRUE(eqValue(*un(M::ToInt, b), *int_(n))) << n;
  }
}

TEST(TypedArith, ComparisonResults) {
  struct Case {
    M m;
    ValueP v;
    bool expected;
  };
  // Each comparison marker tests a single int against zero. 2^64 has 64 zero low bits, so cutting
  // it to 64 bits would make Eq report true.
  const Case cases[] = {
      {M::Eq, int_(0), true},  {M::Eq, int_(1), false}, {M::Eq, int_(-1), false},
      {M::Neq, int_(0), false}, {M::Neq, int_(3), true}, {M::Lt, int_(-1), true},
      {M::Lt, int_(0), false}, {M::Gt, int_(0), false}, {M::Gt, int_(1), true},
      {M::Le, int_(0), true},  {M::Ge, int_(0), true},  {M::Ge, int_(-1), false},
      {M::Le, int_(1), false}, {M::Lt, intS("-1267650600228229401496703205376"), true},
      {M::Gt, intS("1267650600228229401496703205376"), true}, {M::Eq, intS("18446744073709551616"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(un(c.m, c.v)->boolean(), c.expected) << arithMarkerName(c.m);
  // This is where two values are compared; the result is -1, 0 or 1, ready for the zero tests
  // above.
  EXPECT_EQ(show(compareToInt(*int_(1), *int_(2))), "VInt (-1)");
  EXPECT_EQ(show(compareToInt(*int_(2), *int_(2))), "VInt 0");
  EXPECT_EQ(show(compareToInt(*int_(3), *int_(2))), "VInt 1");
}

TEST(TypedArith, ScalarField) {
  const mpz_class& r = tz::crypto::scalarFieldOrder();
  EXPECT_TRUE(eqValue(*ok(M::Add, fr(r - 1), fr(1)), *fr(0)));
  // Sums and products are taken modulo the order r: (r - 1) + (r - 1) = 2r - 2, which is r - 2,
  // and (r - 1) squared is 1 because r - 1 stands for -1.
  EXPECT_TRUE(eqValue(*ok(M::Add, fr(r - 1), fr(r - 1)), *fr(r - 2)));
  EXPECT_TRUE(eqValue(*ok(M::Mul, fr(r - 1), fr(r - 1)), *fr(1)));
  EXPECT_TRUE(eqValue(*un(M::Neg, fr(0)), *fr(0)));
  EXPECT_TRUE(eqValue(*un(M::Neg, fr(1)), *fr(r - 1)));
  EXPECT_TRUE(eqValue(*ok(M::Mul, int_(-1), fr(5)), *fr(r - 5)));
  // Int and nat factors are reduced modulo r as well, so r + 1 acts as 1 and 2r as 0. The
  // mpz_class(...) wrapper turns GMP's lazy expression into a number before Integer takes it.
  EXPECT_TRUE(eqValue(*ok(M::Mul, fr(5), VInt(Integer(mpz_class(r + 1)))), *fr(5)));
  EXPECT_TRUE(eqValue(*ok(M::Mul, VNat(Integer(mpz_class(2 * r))), fr(5)), *fr(0)));
  EXPECT_EQ(show(un(M::ToInt, fr(7))), "VInt 7");
  using tz::crypto::Bls12381G1;
  using tz::crypto::G1Point;
  ValueP g = VBls12381G1(Bls12381G1{G1Point::generator()});
  // A default-constructed G1 is the point at infinity, the identity of the group. It is therefore
  // the result of adding a point to its negation and of multiplying by zero.
  ValueP inf = VBls12381G1(Bls12381G1{});
  EXPECT_TRUE(eqValue(*ok(M::Add, g, g), *ok(M::Mul, g, fr(2))));
  EXPECT_TRUE(eqValue(*ok(M::Add, g, un(M::Neg, g)), *inf));
  EXPECT_TRUE(eqValue(*ok(M::Mul, g, fr(0)), *inf));
  EXPECT_TRUE(eqValue(*un(M::Neg, inf), *inf));
}

// Passed to buildArithError as the operand printer, so the message text can be tested apart from
// how values are rendered.
void plainValue(std::string& out, const Value& v) { out += showValue(v); }

TEST(TypedArith, ErrorTexts) {
  ArithError m = MutezArithError(MutezArithErrorType::MulOverflow, mutez(1), nat(2));
  EXPECT_EQ(showArithError(m),
            "MutezArithError MulOverflow (VMutez (UnsafeMutez {unMutez = 1})) (VNat 2)");
  std::string at11;
  // Precedence 11 is that of a function argument in Haskell's show convention, so the text gets
  // parentheses; at 10 it stays bare.
  showsPrecArithError(at11, 11, m);
  EXPECT_EQ(at11, "(" + showArithError(m) + ")");
  std::string at10;
  showsPrecArithError(at10, 10, m);
  EXPECT_EQ(at10, showArithError(m));
  ArithError s = ShiftArithError(ShiftArithErrorType::LslOverflow, nat(1), nat(257));
  std::string text;
  buildArithError(text, s, plainValue);
  EXPECT_EQ(text, "lsl overflow with VNat 1, VNat 257");
  // The builders append to the string, so it has to be emptied before each reuse.
  text.clear();
  buildArithError(text, m, plainValue);
  // rfind with start position 0 can match at the beginning only, which makes this a prefix test.
  EXPECT_EQ(text.rfind("Mutez mul overflow with ", 0), 0u);
  std::string list;
  showListArithError(list, {});
  EXPECT_EQ(list, "[]");
  list.clear();
  showListArithError(list, {m, s});
  EXPECT_EQ(list, "[" + showArithError(m) + "," + showArithError(s) + "]");
  ArithError s2 = ShiftArithError(ShiftArithErrorType::LslOverflow, nat(1), nat(258));
  EXPECT_FALSE(s == s2);
  // The kinds and left operands are equal, so the order is decided by the right operand, 257
  // before 258. Across kinds, a mutez error sorts before a shift error.
  EXPECT_LT(s, s2);
  EXPECT_LT(m, s);
}

}  // namespace typed_arith_test
}  // namespace
