#pragma once
// The arithmetic of typed values: one constant record per operation and operand types. The
// typechecker looks a record up by (operation, left type, right type), puts `result` on its
// stack and stores the record pointer in the instruction (`Instr::arith`); the interpreter calls
// `evaluateArith` / `evaluateUnaryArith` on it (a plain function pointer, no lookup). The left
// operand is the top of the stack. Records live for the whole run and may be used from any
// thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek/michelson/typed/instr_op.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::michelson::typed {

// ---- operation markers ------------------------------------------------------------------------

enum class ArithMarker : std::uint8_t {
  Add, Sub, SubMutez, Mul, EDiv, Abs, Neg, Or, And, Xor, Not, Lsl, Lsr, Compare, Eq, Neq, Lt,
  Gt, Le, Ge,
  // Conversions: INT, BYTES, NAT.
  ToInt, ToBytes, ToNat,
};
// "Add" .. "Ge" ("Eq'" for Eq), "ToInt", "ToBytes", "ToNat".
std::string_view arithMarkerName(ArithMarker m);
// The marker of an arithmetic, unary or conversion op (AnnADD .. AnnNAT), or nothing.
std::optional<ArithMarker> arithMarkerOf(InstrOp op);

// ---- errors -----------------------------------------------------------------------------------

enum class MutezArithErrorType : std::uint8_t { AddOverflow, MulOverflow };
enum class ShiftArithErrorType : std::uint8_t { LslOverflow, LsrUnderflow };

// A failed binary operation with both operands as received.
struct ArithError {
  enum class Alt : std::uint8_t { MutezArithError, ShiftArithError };
  Alt alt;
  std::uint8_t kind;  // MutezArithErrorType or ShiftArithErrorType
  ValueP left, right;

  MutezArithErrorType mutezKind() const { return static_cast<MutezArithErrorType>(kind); }
  ShiftArithErrorType shiftKind() const { return static_cast<ShiftArithErrorType>(kind); }
};
ArithError MutezArithError(MutezArithErrorType k, ValueP l, ValueP r);
ArithError ShiftArithError(ShiftArithErrorType k, ValueP l, ValueP r);

// Alternative, kind, left, right.
bool operator==(const ArithError& a, const ArithError& b);
std::strong_ordering operator<=>(const ArithError& a, const ArithError& b);

void showsPrec(std::string& out, int prec, MutezArithErrorType k);
void showsPrec(std::string& out, int prec, ShiftArithErrorType k);
// "MutezArithError AddOverflow (VMutez ...) (VMutez ...)", in parentheses at 11.
void showsPrecArithError(std::string& out, int prec, const ArithError& e);
inline void showsPrec(std::string& out, int prec, const ArithError& e) {
  showsPrecArithError(out, prec, e);
}
std::string showArithError(const ArithError& e);
void showListArithError(std::string& out, const std::vector<ArithError>& es);
// "add overflow", "mul overflow", "lsl overflow", "lsr underflow".
std::string_view mutezArithErrorText(MutezArithErrorType k);
std::string_view shiftArithErrorText(ShiftArithErrorType k);
// "Mutez add overflow with A, B" / "lsl overflow with A, B", the operands written by `value`.
void buildArithError(std::string& out, const ArithError& e, ValueBuilder value);

using ArithResult = util::Expected<ValueP, ArithError>;

// ---- records ----------------------------------------------------------------------------------

// A binary operation on one ordered pair of operand types.
struct ArithOp {
  ArithMarker marker;
  T left, right, result;
  ArithResult (*evaluate)(const ArithOp& self, const ValueP& l, const ValueP& r);
  // The same operation on the swapped pair, with the same result type (null: none).
  const ArithOp* commutativityEvidence;

  ArithResult evaluateArith(const ValueP& l, const ValueP& r) const { return evaluate(*this, l, r); }
};

// A one-operand operation or conversion on one operand type; it cannot fail.
struct UnaryArithOp {
  ArithMarker marker;
  T operand, result;
  ValueP (*evaluate)(const UnaryArithOp& self, const ValueP& v);

  ValueP evaluateUnaryArith(const ValueP& v) const { return evaluate(*this, v); }
};
// INT is a conversion record of the same shape.
using ToIntArithOp = UnaryArithOp;

// The record of a binary operation on (left, right), or null when the pair has none. Markers:
// Add, Sub, SubMutez, Mul, EDiv, Or, And, Xor, Lsl, Lsr.
const ArithOp* lookupArith(ArithMarker m, T left, T right);
// The record of a one-operand operation, or null. Markers: Abs, Neg, Not, Eq .. Ge, ToInt,
// ToBytes, ToNat.
const UnaryArithOp* lookupUnaryArith(ArithMarker m, T operand);
// Every record, for tests and listings.
const std::vector<const ArithOp*>& allArithOps();
const std::vector<const UnaryArithOp*>& allUnaryArithOps();

// ---- operations used directly -----------------------------------------------------------------

// SUB_MUTEZ: Some (a - b), None when b > a.
ValueP subMutez(const Value& a, const Value& b);
// EDIV of the pair of a record (None for a zero divisor); the record's result type is the
// option type of the value.
ValueP evalEDiv(const ArithOp& op, const Value& l, const Value& r);
// COMPARE's int: -1, 0 or 1.
ValueP compareToInt(const Value& a, const Value& b);
// NAT of bytes: the unsigned big-endian number.
ValueP natFromBytes(const Value& b);
// ISNAT: Some nat of a non-negative int, else None.
ValueP isNat(const Value& i);

// ---- bytes and numbers ----------------------------------------------------------------------

// The unsigned big-endian number of the bytes (0 for none).
mpz_class bytesToNatural(const Bytes& b);
// The two's-complement big-endian number of the bytes (0 for none).
mpz_class bytesToSigned(const Bytes& b);
// The minimal unsigned big-endian bytes of n >= 0 (0 gives the single byte 0x00).
Bytes naturalToBytes(const mpz_class& n);
// The minimal two's-complement big-endian bytes (0 gives no bytes).
Bytes integerToBytes(const mpz_class& n);

// ---- timestamps -----------------------------------------------------------------------------

// Whole seconds, rounded to the nearest, ties to even.
mpz_class timestampWholeSeconds(const Timestamp& t);
Timestamp timestampFromWholeSeconds(const mpz_class& s);

}  // namespace tarvek::michelson::typed
