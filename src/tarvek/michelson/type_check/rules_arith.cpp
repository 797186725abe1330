// Typing rules of the arithmetic, bitwise, comparison and conversion instructions: the operand
// tables of ADD, SUB, MUL and EDIV, and the fixed-shape rules.

#include <array>
#include <map>
#include <string>

#include "tarvek/michelson/type_check/instr_rule.hpp"
#if __has_include("tarvek/michelson/typed/arith.hpp")
#include "tarvek/michelson/typed/arith.hpp"
// Whether the arithmetic header exists decides only how the record functions further down get
// their value. The typing tables don't depend on it, so the same programs typecheck either way.
#define TARVEK_HAVE_ARITH 1
#endif
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::type_check {

using namespace rule_detail;
using untyped::InstrTag;
namespace ty = typed;
using ty::InstrOp;

namespace {

// Fits only kinds that take no type arguments; options, pairs, lists and the like need their own
// constructors.
T leaf(K k) { return ty::tLeaf(k); }

// The result is a whole type rather than a kind, because EDIV yields a nested option of a pair.
// Shape, further down, can make do with a kind.
struct Row {
  K top, second;
  T result;
};

// Operand tables keyed by (top, second).
const std::vector<Row>& arithTable(InstrTag tag) {
  // Addition is listed in both operand orders where both are allowed, since lookup never swaps the
  // operands: int with timestamp and timestamp with int each need their own row.
  static const std::vector<Row> add = {
      {K::TInt, K::TInt, leaf(K::TInt)},
      {K::TInt, K::TNat, leaf(K::TInt)},
      {K::TInt, K::TTimestamp, leaf(K::TTimestamp)},
      {K::TNat, K::TInt, leaf(K::TInt)},
      {K::TNat, K::TNat, leaf(K::TNat)},
      {K::TMutez, K::TMutez, leaf(K::TMutez)},
      {K::TBls12381Fr, K::TBls12381Fr, leaf(K::TBls12381Fr)},
      {K::TBls12381G1, K::TBls12381G1, leaf(K::TBls12381G1)},
      {K::TBls12381G2, K::TBls12381G2, leaf(K::TBls12381G2)},
      {K::TTimestamp, K::TInt, leaf(K::TTimestamp)},
  };
  // Subtracting two nats gives an int because the difference can be negative: 3 - 5 is -2. Mutez
  // has no row here, and arithByTable rejects that pair with its own message before searching.
  static const std::vector<Row> sub = {
      {K::TInt, K::TInt, leaf(K::TInt)},
      {K::TInt, K::TNat, leaf(K::TInt)},
      {K::TNat, K::TInt, leaf(K::TInt)},
      {K::TNat, K::TNat, leaf(K::TInt)},
      {K::TTimestamp, K::TInt, leaf(K::TTimestamp)},
      {K::TTimestamp, K::TTimestamp, leaf(K::TInt)},
  };
  // The curve points G1 and G2 multiply only with the point on top and the Fr scalar second; the
  // swapped order has no row and so fails to typecheck.
  static const std::vector<Row> mul = {
      {K::TInt, K::TInt, leaf(K::TInt)},
      {K::TInt, K::TNat, leaf(K::TInt)},
      {K::TInt, K::TBls12381Fr, leaf(K::TBls12381Fr)},
      {K::TNat, K::TInt, leaf(K::TInt)},
      {K::TNat, K::TNat, leaf(K::TNat)},
      {K::TNat, K::TMutez, leaf(K::TMutez)},
      {K::TNat, K::TBls12381Fr, leaf(K::TBls12381Fr)},
      {K::TMutez, K::TNat, leaf(K::TMutez)},
      {K::TBls12381Fr, K::TInt, leaf(K::TBls12381Fr)},
      {K::TBls12381Fr, K::TNat, leaf(K::TBls12381Fr)},
      {K::TBls12381Fr, K::TBls12381Fr, leaf(K::TBls12381Fr)},
      {K::TBls12381G1, K::TBls12381Fr, leaf(K::TBls12381G1)},
      {K::TBls12381G2, K::TBls12381Fr, leaf(K::TBls12381G2)},
  };
  // Builds option (pair quotient remainder). The option is there because division by zero yields
  // None instead of failing. For mutez by mutez the quotient is a plain nat and the remainder
  // stays mutez: 7 by 2 gives (3, 1).
  auto ediv = [](K q, K r) { return ty::TOption(ty::TPair(leaf(q), leaf(r))); };
  static const std::vector<Row> edivRows = {
      {K::TInt, K::TInt, ediv(K::TInt, K::TNat)},
      {K::TInt, K::TNat, ediv(K::TInt, K::TNat)},
      {K::TNat, K::TInt, ediv(K::TInt, K::TNat)},
      {K::TNat, K::TNat, ediv(K::TNat, K::TNat)},
      {K::TMutez, K::TNat, ediv(K::TMutez, K::TMutez)},
      {K::TMutez, K::TMutez, ediv(K::TNat, K::TMutez)},
  };
  // Every tag other than ADD, SUB and MUL falls through to the EDIV rows, so callers must pass one
  // of the four table-driven tags.
  switch (tag) {
    case InstrTag::ADD: return add;
    case InstrTag::SUB: return sub;
    case InstrTag::MUL: return mul;
    default: return edivRows;
  }
}

// Finds the typed op whose plain name equals the untyped constructor's name, so the two enums need
// not share an order or numbering. A tag without a namesake is an internal error, not a user's
// type error.
InstrOp annOp(InstrTag tag) {
  // Built once, on the first call. The keys are string views, so the text returned by
  // instrOpPlainName has to outlive this map.
  static const auto table = [] {
    std::map<std::string_view, InstrOp> m;
    for (std::size_t i = 0; i < ty::instrOpCount; ++i) {
      auto op = static_cast<InstrOp>(i);
      std::string_view plain = ty::instrOpPlainName(op);
      // Ops with an empty plain name are left out, and emplace keeps the first op if two share a
      // name.
      if (!plain.empty()) m.emplace(plain, op);
    }
    return m;
  }();
  auto it = table.find(untyped::instrConName(tag));
  if (it == table.end()) util::internalError("annOp: no annotated typed op");
  return it->second;
}

#ifdef TARVEK_HAVE_ARITH
// Picks the marker under which the record of a two-operand instruction is looked up. A two-operand
// instruction added to shapes or arithTable needs a case here too, or building its typed form ends
// in an internal error.
ty::ArithMarker binaryMarker(InstrTag tag) {
  switch (tag) {
    case InstrTag::ADD: return ty::ArithMarker::Add;
    case InstrTag::SUB: return ty::ArithMarker::Sub;
    case InstrTag::SUB_MUTEZ: return ty::ArithMarker::SubMutez;
    case InstrTag::MUL: return ty::ArithMarker::Mul;
    case InstrTag::EDIV: return ty::ArithMarker::EDiv;
    case InstrTag::OR: return ty::ArithMarker::Or;
    case InstrTag::AND: return ty::ArithMarker::And;
    case InstrTag::XOR: return ty::ArithMarker::Xor;
    case InstrTag::LSL: return ty::ArithMarker::Lsl;
    case InstrTag::LSR: return ty::ArithMarker::Lsr;
    default: util::internalError("binaryMarker: not a binary operation");
  }
}

// The one-operand counterpart of binaryMarker. The comparisons with zero, EQ to GE, belong here
// because they take a single int.
ty::ArithMarker unaryMarker(InstrTag tag) {
  switch (tag) {
    case InstrTag::ABS: return ty::ArithMarker::Abs;
    case InstrTag::NEG: return ty::ArithMarker::Neg;
    case InstrTag::NOT: return ty::ArithMarker::Not;
    case InstrTag::EQ: return ty::ArithMarker::Eq;
    case InstrTag::NEQ: return ty::ArithMarker::Neq;
    case InstrTag::LT: return ty::ArithMarker::Lt;
    case InstrTag::GT: return ty::ArithMarker::Gt;
    case InstrTag::LE: return ty::ArithMarker::Le;
    case InstrTag::GE: return ty::ArithMarker::Ge;
    case InstrTag::INT: return ty::ArithMarker::ToInt;
    case InstrTag::BYTES: return ty::ArithMarker::ToBytes;
    case InstrTag::NAT: return ty::ArithMarker::ToNat;
    default: util::internalError("unaryMarker: not a one-operand operation");
  }
}

// The record of the arithmetic table for the operand types; the typing tables above decide
// what typechecks, the record is what the interpreter runs.
const void* binaryRecord(InstrTag tag, T l, T r) {
  return ty::lookupArith(binaryMarker(tag), l, r);
}
const void* unaryRecord(InstrTag tag, T a) { return ty::lookupUnaryArith(unaryMarker(tag), a); }
#else
// Without the arithmetic header the typed instructions are still built with the right types, but
// they carry a null record, so nothing may run them through it.
const void* binaryRecord(InstrTag, T, T) { return nullptr; }
const void* unaryRecord(InstrTag, T) { return nullptr; }
#endif

// Takes operands in stack order, top first, and passes that order on to the record lookup. The
// caller has already settled the result type; both operands are replaced by it.
RuleOut binary(InstrTag tag, T top, T second, T result, const VarAnn& va) {
  return out(ty::AnnArith(annOp(tag), binaryRecord(tag, top, second), varAnns(va)), 2, {result});
}

// NOT has a typed constructor of its own that also keeps the operand type; the other one-operand
// instructions share AnnArith.
RuleOut unary(InstrTag tag, T a, T result, const VarAnn& va) {
  if (tag == InstrTag::NOT) return out(ty::AnnNOT(a, unaryRecord(tag, a), varAnns(va)), 1, {result});
  return out(ty::AnnArith(annOp(tag), unaryRecord(tag, a), varAnns(va)), 1, {result});
}

// A binary or unary fixed-shape table: (top, second, result); second unused for one operand.
struct Shape {
  // One-operand rows repeat the top kind as second, as in {TInt, TInt, TNat} for ABS, which must
  // not be read as a demand for two ints.
  K top, second;
  K result;
};
// Lists the accepted operand kinds per tag. AND accepts an int on top of a nat but not the
// reverse, and its result is a nat because masking with a nat cannot go negative. NOT on a nat
// gives an int: the complement of 5 is -6.
const std::vector<Shape>& shapes(InstrTag tag) {
  static const std::map<InstrTag, std::vector<Shape>> table = {
      {InstrTag::LSL, {{K::TNat, K::TNat, K::TNat}, {K::TBytes, K::TNat, K::TBytes}}},
      {InstrTag::LSR, {{K::TNat, K::TNat, K::TNat}, {K::TBytes, K::TNat, K::TBytes}}},
      {InstrTag::OR,
       {{K::TBool, K::TBool, K::TBool}, {K::TNat, K::TNat, K::TNat}, {K::TBytes, K::TBytes, K::TBytes}}},
      {InstrTag::XOR,
       {{K::TBool, K::TBool, K::TBool}, {K::TNat, K::TNat, K::TNat}, {K::TBytes, K::TBytes, K::TBytes}}},
      {InstrTag::AND,
       {{K::TInt, K::TNat, K::TNat}, {K::TNat, K::TNat, K::TNat}, {K::TBool, K::TBool, K::TBool},
        {K::TBytes, K::TBytes, K::TBytes}}},
      {InstrTag::ABS, {{K::TInt, K::TInt, K::TNat}}},
      {InstrTag::NEG,
       {{K::TInt, K::TInt, K::TInt}, {K::TNat, K::TNat, K::TInt},
        {K::TBls12381Fr, K::TBls12381Fr, K::TBls12381Fr},
        {K::TBls12381G1, K::TBls12381G1, K::TBls12381G1},
        {K::TBls12381G2, K::TBls12381G2, K::TBls12381G2}}},
      {InstrTag::NOT,
       {{K::TNat, K::TNat, K::TInt}, {K::TBool, K::TBool, K::TBool}, {K::TInt, K::TInt, K::TInt},
        {K::TBytes, K::TBytes, K::TBytes}}},
      {InstrTag::EQ, {{K::TInt, K::TInt, K::TBool}}},
      {InstrTag::NEQ, {{K::TInt, K::TInt, K::TBool}}},
      {InstrTag::LT, {{K::TInt, K::TInt, K::TBool}}},
      {InstrTag::GT, {{K::TInt, K::TInt, K::TBool}}},
      {InstrTag::LE, {{K::TInt, K::TInt, K::TBool}}},
      {InstrTag::GE, {{K::TInt, K::TInt, K::TBool}}},
      {InstrTag::INT,
       {{K::TNat, K::TNat, K::TInt}, {K::TBytes, K::TBytes, K::TInt},
        {K::TBls12381Fr, K::TBls12381Fr, K::TInt}}},
      {InstrTag::BYTES, {{K::TInt, K::TInt, K::TBytes}, {K::TNat, K::TNat, K::TBytes}}},
      {InstrTag::NAT, {{K::TBytes, K::TBytes, K::TNat}}},
  };
  // Throws std::out_of_range for a tag without rows, so any tag that ruleSimple sends to byShapes
  // must have an entry in the table.
  return table.at(tag);
}

// Must agree with the table in shapes: a two-operand tag missing here would be typed from its top
// operand alone and consume one entry instead of two.
bool isBinaryShape(InstrTag tag) {
  switch (tag) {
    case InstrTag::LSL: case InstrTag::LSR: case InstrTag::OR: case InstrTag::XOR:
    case InstrTag::AND: return true;
    default: return false;
  }
}

}  // namespace

// ---- ADD, SUB, MUL, EDIV --------------------------------------------------------------------------

std::optional<T> arithResultType(InstrTag tag, T top, T second) {
  // Comparing kinds is enough because every operand in these tables is a leaf type. No pair occurs
  // twice within a table, so row order does not affect the answer. An empty result means the pair
  // is not accepted.
  for (const Row& r : arithTable(tag))
    if (r.top == top.kind() && r.second == second.kind()) return r.result;
  return std::nullopt;
}

namespace {

RuleOut arithByTable(InstrTag tag, T top, T second, const VarAnn& va) {
  // The top type is examined first, then the second among that top's rows.
  if (tag == InstrTag::SUB && is(top, K::TMutez) && is(second, K::TMutez)) {
    // The tables have no mutez row for SUB, so without this check the user would get only the
    // general non-numeric error and no pointer to SUB_MUTEZ.
    failRule(RuleContext::ArithmeticOperation,
             invalidInstruction("Use of SUB on `mutez` operands is deprecated; use SUB_MUTEZ"));
  }
  auto r = arithResultType(tag, top, second);
  // The error carries both operand types, and the dereference of r below relies on failRule not
  // returning.
  if (!r) failRule(RuleContext::ArithmeticOperation, notNumericTypes(top, second));
  return binary(tag, top, second, *r, va);
}

}  // namespace

RuleOut arithImplAdd(T top, T second, const VarAnn& va) {
  return arithByTable(InstrTag::ADD, top, second, va);
}
RuleOut arithImplSub(T top, T second, const VarAnn& va) {
  return arithByTable(InstrTag::SUB, top, second, va);
}
RuleOut arithImplMul(T top, T second, const VarAnn& va) {
  return arithByTable(InstrTag::MUL, top, second, va);
}
RuleOut edivImpl(T top, T second, const VarAnn& va) {
  return arithByTable(InstrTag::EDIV, top, second, va);
}

RuleOut ruleArith(InstrTag tag, const Stk& s, const VarAnn& va) {
  // Has to come first, since every branch reads both s[0] and s[1].
  need(s, 2);
  switch (tag) {
    case InstrTag::ADD: return arithImplAdd(s[0], s[1], va);
    case InstrTag::SUB: return arithImplSub(s[0], s[1], va);
    case InstrTag::MUL: return arithImplMul(s[0], s[1], va);
    default: return edivImpl(s[0], s[1], va);
  }
}

// ---- COMPARE -------------------------------------------------------------------------------------

RuleOut ruleCOMPARE(const Stk& s, const VarAnn& va) {
  need(s, 2);
  T a = s[0];
  // Full types are compared, not just kinds, so pair int nat against pair int int fails here. Once
  // they are equal, checking a alone for comparability covers both operands.
  if (a != s[1]) failRule(RuleContext::ComparisonArguments, typeEqError(s[1], a));
  auto c = ty::detectComparability(a);
  if (!c)
    failRule(RuleContext::ComparisonArguments,
             unsupportedType(a, ty::BadTypeForScope::BtNotComparable));
  return out(ty::AnnCOMPARE(*c, a, varAnns(va)), 2, {ty::TInt()});
}

// ---- the fixed-shape rules ---------------------------------------------------------------------

namespace {

// Tries the rows in order and takes the first that fits. With LSL on bytes over nat, the nat row
// is skipped on its top kind, then the bytes row matches and gives bytes.
RuleOut byShapes(InstrTag tag, const Stk& s, const VarAnn& va) {
  need(s, 1);
  bool two = isBinaryShape(tag);
  for (const Shape& sh : shapes(tag)) {
    if (s[0].kind() != sh.top) continue;
    if (!two) return unary(tag, s[0], leaf(sh.result), va);
    // Only one entry is guaranteed at this point, so the size is tested before s[1] is read.
    if (s.size() >= 2 && s[1].kind() == sh.second)
      return binary(tag, s[0], s[1], leaf(sh.result), va);
  }
  // A two-operand instruction on a one-entry stack is reported as a short stack; with two or more
  // entries this passes and the operand types are blamed instead.
  if (two) need(s, 2);
  wrongTypes(tag);
}

// One operand of a fixed type replaced by a result of a fixed type.
RuleOut oneToOne(InstrTag tag, const Stk& s, K operand, T result, const VarAnn& va) {
  need(s, 1);
  // Only the outermost kind is tested, which lets ADDRESS accept a contract with any parameter
  // type.
  if (!is(s[0], operand)) wrongTypes(tag);
  return out(ty::AnnOnly(annOp(tag), varAnns(va)), 1, {result});
}

}  // namespace

RuleOut ruleSimple(InstrTag tag, const Stk& s, const VarAnn& va) {
  switch (tag) {
    case InstrTag::ISNAT:
      need(s, 1);
      if (!is(s[0], K::TInt)) wrongTypes(tag);
      // The option reflects that a negative int has no nat: 5 becomes Some 5 and -5 becomes None.
      return out(ty::AnnISNAT(varAnns(va)), 1, {ty::TOption(ty::TNat())});
    case InstrTag::SUB_MUTEZ:
      need(s, 1);
      if (is(s[0], K::TMutez) && s.size() >= 2 && is(s[1], K::TMutez))
        return out(ty::AnnSUB_MUTEZ(varAnns(va)), 2, {ty::TOption(ty::TMutez())});
      // Reached when the mutez pair did not match. A stack of one entry is reported as too short,
      // a deeper one as having wrong types.
      need(s, 2);
      wrongTypes(tag);
    case InstrTag::ABS: case InstrTag::NEG: case InstrTag::LSL: case InstrTag::LSR:
    case InstrTag::OR: case InstrTag::AND: case InstrTag::XOR: case InstrTag::NOT:
    case InstrTag::EQ: case InstrTag::NEQ: case InstrTag::LT: case InstrTag::GT:
    case InstrTag::LE: case InstrTag::GE: case InstrTag::INT: case InstrTag::BYTES:
      return byShapes(tag, s, va);
    case InstrTag::NAT:
      need(s, 1);
      if (!is(s[0], K::TBytes)) wrongTypes(tag);
      return out(ty::AnnNAT(varAnns(va)), 1, {ty::TNat()});

    // environment values
    case InstrTag::NOW: return out(ty::AnnOnly(annOp(tag), varAnns(va)), 0, {ty::TTimestamp()});
    // Environment values consume nothing and read no operand, so there is no depth check and they
    // typecheck on an empty stack too.
    case InstrTag::AMOUNT: case InstrTag::BALANCE:
      return out(ty::AnnOnly(annOp(tag), varAnns(va)), 0, {ty::TMutez()});
    case InstrTag::TOTAL_VOTING_POWER: case InstrTag::LEVEL:
      return out(ty::AnnOnly(annOp(tag), varAnns(va)), 0, {ty::TNat()});
    case InstrTag::SOURCE: case InstrTag::SENDER: case InstrTag::SELF_ADDRESS:
      return out(ty::AnnOnly(annOp(tag), varAnns(va)), 0, {ty::TAddress()});
    case InstrTag::CHAIN_ID: return out(ty::AnnOnly(annOp(tag), varAnns(va)), 0, {ty::TChainId()});

    // one-value conversions
    case InstrTag::IMPLICIT_ACCOUNT:
      return oneToOne(tag, s, K::TKeyHash, ty::TContract(ty::TUnit()), va);
    case InstrTag::VOTING_POWER: return oneToOne(tag, s, K::TKeyHash, ty::TNat(), va);
    case InstrTag::SHA256: case InstrTag::SHA512: case InstrTag::BLAKE2B: case InstrTag::SHA3:
    case InstrTag::KECCAK: return oneToOne(tag, s, K::TBytes, ty::TBytes(), va);
    case InstrTag::HASH_KEY: return oneToOne(tag, s, K::TKey, ty::TKeyHash(), va);
    case InstrTag::ADDRESS: return oneToOne(tag, s, K::TContract, ty::TAddress(), va);
    case InstrTag::PAIRING_CHECK: {
      need(s, 1);
      T l = s[0];
      // Each test guards the next: the element type is read only once the operand is known to be a
      // list, and the pair's parts only once that element is known to be a pair.
      bool ok = is(l, K::TList) && is(l.ty1(), K::TPair) && is(l.ty1().ty1(), K::TBls12381G1) &&
                is(l.ty1().ty2(), K::TBls12381G2);
      if (!ok) wrongTypes(tag);
      return out(ty::AnnOnly(annOp(tag), varAnns(va)), 1, {ty::TBool()});
    }
    case InstrTag::CHECK_SIGNATURE: {
      need(s, 2);
      // The depth check above covers two entries only, so the size test must stay first to protect
      // s[2]. A stack of exactly two entries is therefore reported as wrong types.
      bool ok = s.size() >= 3 && is(s[0], K::TKey) && is(s[1], K::TSignature) &&
                is(s[2], K::TBytes);
      if (!ok) wrongTypes(tag);
      return out(ty::AnnOnly(annOp(tag), varAnns(va)), 3, {ty::TBool()});
    }

    // tickets
    case InstrTag::TICKET: case InstrTag::TICKET_DEPRECATED: {
      need(s, 2);
      // The amount lies under the contents, so s[1] must be a nat while s[0] may be any
      // well-formed comparable type.
      if (!is(s[1], K::TNat)) wrongTypes(tag);
      T a = s[0];
      requireWellTyped(a);
      auto c = ty::detectComparability(a);
      if (!c) failRule(RuleContext::ComparisonArguments, std::nullopt);
      // TICKET yields an option because a zero amount produces no ticket, while the deprecated
      // form yields the bare ticket type.
      if (tag == InstrTag::TICKET)
        return out(ty::AnnTICKET(*c, varAnns(va)), 2, {ty::TOption(ty::TTicket(a))});
      return out(ty::AnnTICKET_DEPRECATED(*c, varAnns(va)), 2, {ty::TTicket(a)});
    }
    case InstrTag::READ_TICKET: {
      need(s, 1);
      if (!is(s[0], K::TTicket)) wrongTypes(tag);
      T a = s[0].ty1();
      // Zero entries are consumed, so the ticket stays on the stack beneath the new pair. A ticket
      // nat gives pair address (pair nat nat), with the amount last.
      return out(ty::AnnOnly(annOp(tag), varAnns(va)), 0,
                 {ty::TPair(ty::TAddress(), ty::TPair(a, ty::TNat()))});
    }
    case InstrTag::SPLIT_TICKET: {
      need(s, 2);
      T t = s[0], p = s[1];
      bool ok = is(t, K::TTicket) && is(p, K::TPair) && is(p.ty1(), K::TNat) &&
                is(p.ty2(), K::TNat);
      if (!ok) wrongTypes(tag);
      // Both parts keep the ticket's type; only the amounts differ. The option is None when the
      // two amounts do not add up to the original, so 7 splits by (3, 4) but not by (3, 3).
      return out(ty::AnnOnly(annOp(tag), varAnns(va)), 2, {ty::TOption(ty::TPair(t, t))});
    }
    case InstrTag::JOIN_TICKETS: {
      need(s, 1);
      T p = s[0];
      bool ok = is(p, K::TPair) && is(p.ty1(), K::TTicket) && is(p.ty2(), K::TTicket);
      if (!ok) wrongTypes(tag);
      // Two tickets of different contents, such as ticket nat and ticket string, pass the kind
      // test above and get their own mismatch error here.
      if (p.ty1() != p.ty2()) failRule(RuleContext::TicketsJoin, typeEqError(p.ty2(), p.ty1()));
      return out(ty::AnnOnly(annOp(tag), varAnns(va)), 1, {ty::TOption(p.ty2())});
    }

    // sapling
    case InstrTag::SAPLING_VERIFY_UPDATE: {
      need(s, 2);
      bool ok = is(s[0], K::TSaplingTransaction) && is(s[1], K::TSaplingState);
      if (!ok) wrongTypes(tag);
      // The memo size is part of both types, so it can be compared during typechecking. The
      // resulting state reuses s[1] and thus keeps that size.
      if (s[0].memoSize() != s[1].memoSize())
        failRule(invalidInstruction("Memo sizes of two sapling states or transactions do not match."));
      return out(ty::AnnOnly(annOp(tag), varAnns(va)), 2,
                 {ty::TOption(ty::TPair(ty::TBytes(), ty::TPair(ty::TInt(), s[1])))});
    }
    default: util::internalError("ruleSimple: not a fixed-shape instruction");
  }
}

RuleOut ruleOPEN_CHEST(const Stk& s, const VarAnn& va, const RuleEnv& env) {
  need(s, 3);
  bool ok = is(s[0], K::TChestKey) && is(s[1], K::TChest) && is(s[2], K::TNat);
  if (!ok) wrongTypes(InstrTag::OPEN_CHEST);
  // Comes after the operand check, so in strict mode a badly typed stack is still reported as
  // wrong types and only a well-typed use gets the deprecation error.
  if (env.strict) failRule(invalidInstruction("OPEN_CHEST temporarily deprecated"));
  return out(ty::AnnOnly(InstrOp::AnnOPEN_CHEST, varAnns(va)), 3,
             {ty::TOr(ty::TBytes(), ty::TBool())});
}

RuleOut ruleSAPLING_EMPTY_STATE(const Stk&, const VarAnn& va, const mpz_class& memo) {
  // Memo sizes are machine words on the typed side.
  static_assert(sizeof(unsigned long) == sizeof(std::uint64_t));
  // Accepts 0 to 18446744073709551615; a negative size is refused as well. It must precede get_ui,
  // which keeps only the low bits and would turn 2^64 + 8 into 8.
  if (!memo.fits_ulong_p())
    failRule(invalidInstruction("The memo size of SAPLING_EMPTY_STATE is past 18446744073709551615"));
  util::SingNat n = util::someSingNat(memo.get_ui());
  return out(ty::AnnSAPLING_EMPTY_STATE(varAnns(va), n), 0, {ty::STSaplingState(n)});
}

// Passes the full annotation list through unchanged, unlike the other rules here, which work from
// a single variable annotation.
RuleOut ruleMIN_BLOCK_TIME(const Stk&, const std::vector<untyped::AnyAnn>& anns) {
  return out(ty::AnnMIN_BLOCK_TIME(anns), 0, {ty::TNat()});
}

}  // namespace tarvek::michelson::type_check
