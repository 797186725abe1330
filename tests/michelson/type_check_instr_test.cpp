// The instruction typechecker over ExpandedOp: tiny programs typed from a given stack, with the
// output stack or the exact failure they get.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarvek/michelson/type_check/general.hpp"
#include "tarvek/michelson/type_check/instr.hpp"

namespace {
namespace type_check_instr_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::type_check;
using untyped::ExpandedOp;
using E = ExpandedOp;
using typed::T;
namespace ty = typed;

// The per-op typechecker the tests pass: PrimEx to the dispatch, SeqEx as a nested block,
// WithSrcEx under its position.
TypeCheckedSeq<E> checkOp(const E& op, const HST& s, const TcCtx<E>& ctx);
// checkOp and opChecker refer to each other: the typechecker gets opChecker as its callback, and
// checkOp passes that same object down again for inner code. The declaration above must therefore
// stay ahead of this line, with the body after it. Nested blocks and lambda bodies then go through
// the same three-way dispatch as the outer code.
const OpTypeChecker<E> opChecker = checkOp;

// Tries the alternatives in turn, PrimEx first. The last one is taken with std::get, so an op that
// is none of the three would raise std::bad_variant_access instead of giving a typing result.
TypeCheckedSeq<E> checkOp(const E& op, const HST& s, const TcCtx<E>& ctx) {
  if (const auto* p = std::get_if<untyped::PrimEx>(&op.v)) return typeCheckPrimInstr<E>(opChecker, p->instr, s, ctx);
  if (const auto* q = std::get_if<untyped::SeqEx>(&op.v)) {
    // The inner ops are typed as a block of their own, and the typed instruction is then wrapped
    // in Nested. Without the wrapper a braced block could not be told apart from the same ops
    // written straight into the parent sequence.
    return mapSeqInstr(
        [](const SomeTcInstr& r) { return mapTcInstr([](const InstrP& i) { return ty::Nested(i); }, r); },
        withStackTypeCommentSeq<E>(opChecker, q->ops, s, ctx));
  }
  const auto& w = std::get<untyped::WithSrcEx>(op.v);
  // The position goes into the context before the inner op is checked, so that a failure inside
  // reports w.pos. The wrapping afterwards covers the other outcome, putting a WithLoc around what
  // did type. FailuresCarryTheCurrentPosition tests both halves.
  return wrapWithLocSeq(w.pos, checkOp(*w.op, s, ctx.withErrorPos(w.pos)));
}

// Builds a bare op without a WithSrcEx around it, so errors on it carry the context's own
// position. Tests that care about positions wrap the result in WithSrcExOp themselves.
template <class X>
E op(X x) {
  return untyped::PrimExOp(untyped::InstrAbstract<E>(std::move(x)));
}
// Instructions that take a type operand, such as NONE or LAMBDA, hold it in untyped form.
// Converting here lets a case write the operand and the expected stack with the same typed
// constructors.
untyped::Ty uty(T t) { return ty::tToUntypedT(t); }
// The first element is the top of the stack: SWAP on {int, nat, unit} is expected to leave {nat,
// int, unit}.
HST stack(const std::vector<T>& ts) { return hstFromTypes(ts); }

// With no argument both option flags are at their defaults. This mode has no contract parameter,
// which is why the table expects SELF to be refused here; tests that need SELF to resolve use
// contractCtx.
TcCtx<E> testCtx(TypeCheckOptions o = {}) { return mkTestTcCtx<E>(o); }
// Gives a context in which code is typed as part of a contract with parameter param. Passing false
// for outsideView places the code at the top level of a view, where SELF and SET_DELEGATE are
// refused.
TcCtx<E> contractCtx(T param, bool outsideView = true) {
  SomeParamType p{ty::ParameterScope{param}, ty::paramNotesWithoutAnns(param)};
  // The mode must hold the parameter type, since SELF takes its entrypoints and its contract type
  // from there.
  TcCtx<E> c = mkTcCtx<E>(TypeCheckMode<E>{TypeCheckContract<E>{p}}, TypeCheckOptions{});
  return c.withOutsideView(outsideView);
}

// Even a single op is sent through the block typechecker, so results have the block's shapes: well
// typed, IllTypedSeq when the first op fails, or MixedSeq when some prefix was typed before the
// failure.
TypeCheckedSeq<E> run(const std::vector<T>& in, const std::vector<E>& code, const TcCtx<E>& ctx = testCtx()) {
  return withStackTypeCommentSeq<E>(opChecker, code, stack(in), ctx);
}

// The reference returned points into r, so r must be a named result that outlives its use, not a
// temporary. Another kind of outcome, such as success or a failure on a value, throws; that ends
// the calling test instead of letting it read a missing error.
const TcFailedOnInstr<E>& instrFailure(const TypeCheckedSeq<E>& r) {
  const TcErrorOf<E>* e = r.error();
  if (!e) throw std::runtime_error("expected a failure");
  const auto* f = e->get<TcFailedOnInstr>();
  if (!f) throw std::runtime_error("expected a failure on an instruction");
  return *f;
}

// ---- the table ------------------------------------------------------------------------------------

struct Case {
  // Shown through SCOPED_TRACE, as it is the only thing that tells which row of the table an
  // assertion failed on.
  std::string name;
  // Top of the stack first. For failing cases it is also the expected stack inside the error,
  // which must be the untouched input.
  std::vector<T> in;
  // One op per failing case: Table expects an IllTypedSeq with exactly one instruction, which a
  // longer program would not give.
  std::vector<E> code;
  // Success: the output types (anyOut: the code always fails).
  std::optional<std::vector<T>> out;
  // Needed beside out because code that cannot finish has no output stack to list. When this is
  // false and out is empty, the case is a failure case.
  bool anyOut = false;
  // Failure: the context and the detail.
  std::optional<TypeContext> ctx;
  // Left empty when the failure is expected to carry a context but no further detail, as in
  // "TICKET not comparable". It is not a wildcard: Table also checks that the actual detail is
  // absent.
  std::optional<TcTypeError> err;
};

// An empty out vector still makes the optional hold a value, so "DROP 0 empty" with {} means
// success with an empty stack, not a failure.
Case ok(std::string n, std::vector<T> in, std::vector<E> code, std::vector<T> out) {
  return Case{std::move(n), std::move(in), std::move(code), std::move(out), false, {}, {}};
}
// For code that types but never reaches its end, such as FAILWITH. out stays nullopt, and anyOut
// alone marks the case as a success.
Case fails(std::string n, std::vector<T> in, std::vector<E> code) {
  return Case{std::move(n), std::move(in), std::move(code), std::nullopt, true, {}, {}};
}
// Leaving out at nullopt and anyOut at false is what sends the case to the failure half of Table.
// A nullopt context is an expectation too: the error must then have none.
Case bad(std::string n, std::vector<T> in, std::vector<E> code, std::optional<TypeContext> c,
         std::optional<TcTypeError> e) {
  return Case{std::move(n), std::move(in), std::move(code), std::nullopt, false, c, std::move(e)};
}

TcTypeError notEnough() { return {NotEnoughItemsOnStack{}}; }
// Each inner vector is one accepted stack shape, top first, and the outer vector lists the
// alternatives. {{"nat", "nat", "string"}, {"nat", "nat", "bytes"}} thus reads as two shapes of
// three items each.
TcTypeError unexpected(std::vector<std::vector<std::string>> a) { return {UnexpectedType{std::move(a)}}; }
// Takes the instruction as well as the text, so a case has to repeat the op with its operands, as
// "DUP 0" does with DUPN<E>{{}, 0}.
TcTypeError invalid(const untyped::InstrAbstract<E>& i, std::string text) { return mkInvalidInstruction(i, std::move(text)); }

T tInt() { return ty::TInt(); }
T tNat() { return ty::TNat(); }
T tUnit() { return ty::TUnit(); }
T tStr() { return ty::TString(); }
T tBytes() { return ty::TBytes(); }
T tBool() { return ty::TBool(); }
T tMutez() { return ty::TMutez(); }

using namespace untyped;
using BT = typed::BadTypeForScope;

// Several rows fix which check wins when more than one would fail. "DUP 0 empty" reports the short
// stack and only "DUP 0" the bad count, while "PAIR 1 empty" reports the count first. "UPDATE key
// first" has both a wrong key and a wrong value and expects the key error. "CONTRACT operation"
// has a refused annotation too, yet expects the type error. Reordering checks in the typechecker
// shows up in these rows even when each check is still right.
std::vector<Case> cases() {
  // A type that may be dropped or moved but not copied. DROP, DIG-like access and READ_TICKET keep
  // working on it, while DUP is refused, also when the ticket sits inside a pair; the error then
  // names the whole pair, not the ticket.
  T tick = ty::TTicket(tNat());
  // Used both as a result and as an operand: PAIR builds it and UNPAIR takes it apart. In "APPLY"
  // it is the lambda's argument, so applying an int to lambda (pair int nat) string leaves lambda
  // nat string.
  T pin = ty::TPair(tInt(), tNat());
  // GET n and UPDATE n walk a right comb: an odd n picks a left component, an even n the remaining
  // tail. On pair int (pair nat string), 3 gives nat and 4 gives string. The expected shape names
  // n / 2 rounded up, plus one, components: 5 needs 'a1 to 'a4, and 4000000000 ends at
  // 'a2000000001. UNPAIR n names exactly n. Sixteen names are still spelled out in full, while the
  // huge counts show fifteen, an elision and the last, so the message stays short whatever the
  // count.
  return {
      // stack
      bad("DROP empty", {}, {op(DROP<E>{})}, std::nullopt, notEnough()),
      ok("DROP ticket", {tick, tInt()}, {op(DROP<E>{})}, {tInt()}),
      ok("DROP 0 empty", {}, {op(DROPN<E>{0})}, {}),
      ok("DROP n = depth", {tInt(), tNat()}, {op(DROPN<E>{2})}, {}),
      bad("DROP n > depth", {tInt(), tNat()}, {op(DROPN<E>{3})}, std::nullopt, notEnough()),
      ok("DUP", {tInt()}, {op(DUP<E>{})}, {tInt(), tInt()}),
      bad("DUP ticket in pair", {ty::TPair(tInt(), tick)}, {op(DUP<E>{})}, std::nullopt,
          mkUnsupportedTypeForScope(ty::TPair(tInt(), tick), BT::BtHasTicket)),
      ok("DUP big_map", {ty::TBigMap(tNat(), tInt())}, {op(DUP<E>{})},
         {ty::TBigMap(tNat(), tInt()), ty::TBigMap(tNat(), tInt())}),
      bad("DUP 0 empty", {}, {op(DUPN<E>{{}, 0})}, std::nullopt, notEnough()),
      bad("DUP 0", {tInt()}, {op(DUPN<E>{{}, 0})}, std::nullopt,
          invalid(DUPN<E>{{}, 0}, "'DUP n' expects n > 0")),
      ok("DUP 1", {tInt()}, {op(DUPN<E>{{}, 1})}, {tInt(), tInt()}),
      bad("DUP 2 short", {tInt()}, {op(DUPN<E>{{}, 2})}, std::nullopt, notEnough()),
      bad("DUP 2 ticket", {tInt(), tick}, {op(DUPN<E>{{}, 2})}, std::nullopt,
          mkUnsupportedTypeForScope(tick, BT::BtHasTicket)),
      ok("DUP 2", {tick, tInt()}, {op(DUPN<E>{{}, 2})}, {tInt(), tick, tInt()}),
      bad("SWAP one", {tInt()}, {op(SWAP<E>{})}, std::nullopt, notEnough()),
      ok("SWAP", {tInt(), tNat(), tUnit()}, {op(SWAP<E>{})}, {tNat(), tInt(), tUnit()}),
      bad("DIG 0 empty", {}, {op(DIG<E>{0})}, std::nullopt, notEnough()),
      ok("DIG 0", {tInt()}, {op(DIG<E>{0})}, {tInt()}),
      ok("DIG 2", {tInt(), tNat(), tStr(), tUnit()}, {op(DIG<E>{2})}, {tStr(), tInt(), tNat(), tUnit()}),
      ok("DUG 2", {tInt(), tNat(), tStr(), tUnit()}, {op(DUG<E>{2})}, {tNat(), tStr(), tInt(), tUnit()}),
      bad("DIG 2 short", {tInt(), tNat()}, {op(DIG<E>{2})}, std::nullopt, notEnough()),
      bad("DIG huge", {tInt(), tNat(), tStr()}, {op(DIG<E>{~std::uint64_t{0}})}, std::nullopt, notEnough()),
      bad("DUG 1 short", {tInt()}, {op(DUG<E>{1})}, std::nullopt, notEnough()),
      bad("DUG 0 empty", {}, {op(DUG<E>{0})}, std::nullopt, notEnough()),
      // options, unit, pairs
      bad("SOME empty", {}, {op(SOME<E>{})}, std::nullopt, notEnough()),
      ok("SOME", {tInt(), tNat()}, {op(SOME<E>{})}, {ty::TOption(tInt()), tNat()}),
      ok("NONE empty", {}, {op(NONE<E>{{}, {}, uty(tInt())})}, {ty::TOption(tInt())}),
      bad("NONE set of lists", {}, {op(NONE<E>{{}, {}, uty(ty::TSet(ty::TList(tInt())))})}, std::nullopt,
          mkUnsupportedTypeForScope(ty::TList(tInt()), BT::BtNotComparable)),
      ok("UNIT empty", {}, {op(UNIT<E>{})}, {tUnit()}),
      bad("PAIR one", {tInt()}, {op(PAIR<E>{})}, std::nullopt, notEnough()),
      ok("PAIR", {tInt(), tNat(), tUnit()}, {op(PAIR<E>{})}, {pin, tUnit()}),
      bad("UNPAIR int", {tInt()}, {op(UNPAIR<E>{})}, std::nullopt, unexpected({{"pair 'a 'b"}})),
      ok("UNPAIR", {pin, tUnit()}, {op(UNPAIR<E>{})}, {tInt(), tNat(), tUnit()}),
      bad("PAIR 1 empty", {}, {op(PAIRN<E>{{}, 1})}, std::nullopt,
          invalid(PAIRN<E>{{}, 1}, "'PAIR n' expects n \u2265 2")),
      bad("PAIR 3 short", {tInt(), tNat()}, {op(PAIRN<E>{{}, 3})}, std::nullopt, notEnough()),
      ok("PAIR 3", {tInt(), tNat(), tStr(), tUnit()}, {op(PAIRN<E>{{}, 3})},
         {ty::TPair(tInt(), ty::TPair(tNat(), tStr())), tUnit()}),
      bad("UNPAIR 0 empty", {}, {op(UNPAIRN<E>{0})}, std::nullopt, notEnough()),
      bad("UNPAIR 1", {pin}, {op(UNPAIRN<E>{1})}, std::nullopt,
          invalid(UNPAIRN<E>{1}, "UNPAIR expects an argument of at least 2.")),
      bad("UNPAIR 2 int", {tInt()}, {op(UNPAIRN<E>{2})}, std::nullopt, unexpected({{"pair 'a1 'a2"}})),
      bad("UNPAIR 3 short comb", {pin}, {op(UNPAIRN<E>{3})}, std::nullopt, unexpected({{"pair 'a1 'a2 'a3"}})),
      ok("UNPAIR 3", {ty::TPair(tInt(), ty::TPair(tNat(), tStr()))}, {op(UNPAIRN<E>{3})}, {tInt(), tNat(), tStr()}),
      ok("UNPAIR 2 comb", {ty::TPair(tInt(), ty::TPair(tNat(), tStr()))}, {op(UNPAIRN<E>{2})},
         {tInt(), ty::TPair(tNat(), tStr())}),
      bad("CAR empty", {}, {op(CAR<E>{})}, std::nullopt, notEnough()),
      bad("CAR int", {tInt()}, {op(CAR<E>{})}, std::nullopt, unexpected({{"pair 'a 'b"}})),
      ok("CDR", {pin}, {op(CDR<E>{})}, {tNat()}),
      ok("LEFT", {tInt()}, {op(LEFT<E>{{}, {}, {}, {}, uty(tNat())})}, {ty::TOr(tInt(), tNat())}),
      ok("RIGHT", {tInt()}, {op(RIGHT<E>{{}, {}, {}, {}, uty(tNat())})}, {ty::TOr(tNat(), tInt())}),
      bad("LEFT empty", {}, {op(LEFT<E>{{}, {}, {}, {}, uty(tNat())})}, std::nullopt, notEnough()),
      ok("NIL empty", {}, {op(NIL<E>{{}, {}, uty(tInt())})}, {ty::TList(tInt())}),
      bad("CONS not a list", {tInt(), tNat()}, {op(CONS<E>{})}, TypeContext::ConsArgument,
          mkTypeEqError(tNat(), ty::TList(tInt()))),
      ok("CONS", {tInt(), ty::TList(tInt())}, {op(CONS<E>{})}, {ty::TList(tInt())}),
      // collections
      ok("SIZE map", {ty::TMap(tInt(), tNat())}, {op(SIZE<E>{})}, {tNat()}),
      bad("SIZE big_map", {ty::TBigMap(tInt(), tNat())}, {op(SIZE<E>{})}, std::nullopt,
          unexpected({{"list 'a"}, {"set 'a"}, {"map 'k 'v"}, {"string"}, {"bytes"}})),
      ok("EMPTY_MAP", {}, {op(EMPTY_MAP<E>{{}, {}, uty(tStr()), uty(tNat())})}, {ty::TMap(tStr(), tNat())}),
      bad("EMPTY_BIG_MAP of big maps", {}, {op(EMPTY_BIG_MAP<E>{{}, {}, uty(tStr()), uty(ty::TBigMap(tNat(), tNat()))})},
          std::nullopt, mkUnsupportedTypeForScope(ty::TBigMap(tNat(), tNat()), BT::BtHasBigMap)),
      bad("MEM key", {tInt(), ty::TSet(tNat())}, {op(MEM<E>{})}, TypeContext::ContainerKeyType,
          mkTypeEqError(tNat(), tInt())),
      bad("MEM not a container", {tInt(), tNat()}, {op(MEM<E>{})}, std::nullopt,
          unexpected({{"'a", "set 'a"}, {"'k", "map 'k 'v"}, {"'k", "big_map 'k 'v"}})),
      ok("MEM map", {tStr(), ty::TMap(tStr(), tBytes())}, {op(MEM<E>{})}, {tBool()}),
      ok("GET big_map", {tNat(), ty::TBigMap(tNat(), tStr())}, {op(GET<E>{})}, {ty::TOption(tStr())}),
      bad("UPDATE map value", {tNat(), ty::TOption(tNat()), ty::TMap(tNat(), tStr())}, {op(UPDATE<E>{})},
          TypeContext::ContainerValueType, mkTypeEqError(ty::TOption(tStr()), ty::TOption(tNat()))),
      bad("UPDATE set value", {tNat(), ty::TOption(tBool()), ty::TSet(tNat())}, {op(UPDATE<E>{})},
          TypeContext::ContainerValueType, mkTypeEqError(tBool(), ty::TOption(tBool()))),
      bad("UPDATE key first", {tInt(), tInt(), ty::TSet(tNat())}, {op(UPDATE<E>{})},
          TypeContext::ContainerKeyType, mkTypeEqError(tNat(), tInt())),
      bad("UPDATE short", {tNat(), tBool()}, {op(UPDATE<E>{})}, std::nullopt, notEnough()),
      ok("UPDATE big_map", {tNat(), ty::TOption(tStr()), ty::TBigMap(tNat(), tStr()), tUnit()}, {op(UPDATE<E>{})},
         {ty::TBigMap(tNat(), tStr()), tUnit()}),
      bad("GET_AND_UPDATE value", {tNat(), tStr(), ty::TMap(tNat(), tStr())}, {op(GET_AND_UPDATE<E>{})},
          TypeContext::ContainerValueType, mkTypeEqError(ty::TOption(tStr()), tStr())),
      ok("GET_AND_UPDATE", {tNat(), ty::TOption(tStr()), ty::TMap(tNat(), tStr())}, {op(GET_AND_UPDATE<E>{})},
         {ty::TOption(tStr()), ty::TMap(tNat(), tStr())}),
      ok("GET 0", {pin}, {op(GETN<E>{{}, 0})}, {pin}),
      ok("GET 3", {ty::TPair(tInt(), ty::TPair(tNat(), tStr()))}, {op(GETN<E>{{}, 3})}, {tNat()}),
      ok("GET 4", {ty::TPair(tInt(), ty::TPair(tNat(), tStr()))}, {op(GETN<E>{{}, 4})}, {tStr()}),
      bad("GET 5", {ty::TPair(tInt(), ty::TPair(tNat(), tStr()))}, {op(GETN<E>{{}, 5})}, std::nullopt,
          unexpected({{"pair 'a1 'a2 'a3 'a4"}})),
      ok("UPDATE 2", {tUnit(), ty::TPair(tInt(), tNat())}, {op(UPDATEN<E>{{}, 2})}, {ty::TPair(tInt(), tUnit())}),
      ok("UPDATE 3", {tUnit(), ty::TPair(tInt(), ty::TPair(tNat(), tStr()))}, {op(UPDATEN<E>{{}, 3})},
         {ty::TPair(tInt(), ty::TPair(tUnit(), tStr()))}),
      bad("UPDATE 3 int", {tUnit(), tInt()}, {op(UPDATEN<E>{{}, 3})}, std::nullopt,
          unexpected({{"'val", "pair 'a1 'a2 'a3"}})),
      bad("UPDATE 0 short", {tUnit()}, {op(UPDATEN<E>{{}, 0})}, std::nullopt, notEnough()),
      // A huge count is described with its first names, an elision and its last name.
      bad("GET huge", {tInt()}, {op(GETN<E>{{}, 4000000000})}, std::nullopt,
          unexpected({{"pair 'a1 'a2 'a3 'a4 'a5 'a6 'a7 'a8 'a9 'a10 'a11 'a12 'a13 'a14 'a15 \u2026 'a2000000001"}})),
      bad("UPDATE huge", {tUnit(), tInt()}, {op(UPDATEN<E>{{}, 4000000000})}, std::nullopt,
          unexpected({{"'val", "pair 'a1 'a2 'a3 'a4 'a5 'a6 'a7 'a8 'a9 'a10 'a11 'a12 'a13 'a14 'a15 \u2026 'a2000000001"}})),
      bad("UNPAIR huge", {pin}, {op(UNPAIRN<E>{4000000000})}, std::nullopt,
          unexpected({{"pair 'a1 'a2 'a3 'a4 'a5 'a6 'a7 'a8 'a9 'a10 'a11 'a12 'a13 'a14 'a15 \u2026 'a4000000000"}})),
      bad("UNPAIR 16 int", {tInt()}, {op(UNPAIRN<E>{16})}, std::nullopt,
          unexpected({{"pair 'a1 'a2 'a3 'a4 'a5 'a6 'a7 'a8 'a9 'a10 'a11 'a12 'a13 'a14 'a15 'a16"}})),
      // arithmetic
      ok("ADD int timestamp", {tInt(), ty::TTimestamp()}, {op(ADD<E>{})}, {ty::TTimestamp()}),
      bad("ADD timestamps", {ty::TTimestamp(), ty::TTimestamp()}, {op(ADD<E>{})}, TypeContext::ArithmeticOperation,
          TcTypeError{NotNumericTypes{ty::TTimestamp(), ty::TTimestamp()}}),
      bad("ADD one", {tInt()}, {op(ADD<E>{})}, std::nullopt, notEnough()),
      ok("SUB nats", {tNat(), tNat()}, {op(SUB<E>{})}, {tInt()}),
      bad("SUB mutez", {tMutez(), tMutez()}, {op(SUB<E>{})}, TypeContext::ArithmeticOperation,
          invalid(SUB<E>{}, "Use of SUB on `mutez` operands is deprecated; use SUB_MUTEZ")),
      bad("MUL fr g1", {ty::TBls12381Fr(), ty::TBls12381G1()}, {op(MUL<E>{})}, TypeContext::ArithmeticOperation,
          TcTypeError{NotNumericTypes{ty::TBls12381Fr(), ty::TBls12381G1()}}),
      ok("EDIV mutez", {tMutez(), tMutez()}, {op(EDIV<E>{})}, {ty::TOption(ty::TPair(tNat(), tMutez()))}),
      ok("SUB_MUTEZ", {tMutez(), tMutez()}, {op(SUB_MUTEZ<E>{})}, {ty::TOption(tMutez())}),
      bad("SUB_MUTEZ one", {tMutez()}, {op(SUB_MUTEZ<E>{})}, std::nullopt, notEnough()),
      bad("SLICE two", {tNat(), tNat()}, {op(SLICE<E>{})}, std::nullopt, notEnough()),
      bad("SLICE int", {tNat(), tNat(), tInt()}, {op(SLICE<E>{})}, std::nullopt,
          unexpected({{"nat", "nat", "string"}, {"nat", "nat", "bytes"}})),
      ok("SLICE bytes", {tNat(), tNat(), tBytes()}, {op(SLICE<E>{})}, {ty::TOption(tBytes())}),
      bad("AND nat int", {tNat(), tInt()}, {op(AND<E>{})}, std::nullopt,
          unexpected({{"int", "nat"}, {"nat", "nat"}, {"bool", "bool"}, {"bytes", "bytes"}})),
      ok("AND int nat", {tInt(), tNat()}, {op(AND<E>{})}, {tNat()}),
      bad("OR one bool", {tBool()}, {op(OR<E>{})}, std::nullopt, notEnough()),
      ok("NOT nat", {tNat()}, {op(NOT<E>{})}, {tInt()}),
      ok("NEG g2", {ty::TBls12381G2()}, {op(NEG<E>{})}, {ty::TBls12381G2()}),
      ok("LSL bytes", {tBytes(), tNat()}, {op(LSL<E>{})}, {tBytes()}),
      bad("COMPARE different", {tInt(), tNat()}, {op(COMPARE<E>{})}, TypeContext::ComparisonArguments,
          mkTypeEqError(tNat(), tInt())),
      bad("COMPARE lists", {ty::TList(tInt()), ty::TList(tInt())}, {op(COMPARE<E>{})}, TypeContext::ComparisonArguments,
          mkUnsupportedTypeForScope(ty::TList(tInt()), BT::BtNotComparable)),
      ok("EQ", {tInt()}, {op(EQ<E>{})}, {tBool()}),
      bad("EQ nat", {tNat()}, {op(EQ<E>{})}, std::nullopt, unexpected({{"int"}})),
      ok("INT fr", {ty::TBls12381Fr()}, {op(INT<E>{})}, {tInt()}),
      ok("BYTES", {tNat()}, {op(BYTES<E>{})}, {tBytes()}),
      ok("NAT", {tBytes()}, {op(NAT<E>{})}, {tNat()}),
      bad("CONCAT list int", {ty::TList(tInt())}, {op(CONCAT<E>{})}, std::nullopt,
          unexpected({{"string", "string"}, {"bytes", "bytes"}, {"list string"}, {"list bytes"}})),
      bad("CONCAT lone string", {tStr()}, {op(CONCAT<E>{})}, std::nullopt,
          unexpected({{"string", "string"}, {"bytes", "bytes"}, {"list string"}, {"list bytes"}})),
      ok("CONCAT list bytes", {ty::TList(tBytes())}, {op(CONCAT<E>{})}, {tBytes()}),
      ok("CONCAT strings", {tStr(), tStr(), tInt()}, {op(CONCAT<E>{})}, {tStr(), tInt()}),
      bad("PACK operation", {ty::TOperation()}, {op(PACK<E>{})}, std::nullopt,
          mkUnsupportedTypeForScope(ty::TOperation(), BT::BtIsOperation)),
      ok("UNPACK", {tBytes()}, {op(UNPACK<E>{{}, {}, uty(tNat())})}, {ty::TOption(tNat())}),
      // lambdas applied, failures, casts
      bad("EXEC argument", {tNat(), ty::TLambda(tInt(), tInt())}, {op(EXEC<E>{})}, TypeContext::LambdaArgument,
          mkTypeEqError(tInt(), tNat())),
      ok("EXEC", {tInt(), ty::TLambda(tInt(), tStr())}, {op(EXEC<E>{})}, {tStr()}),
      bad("APPLY not a pair", {tInt(), ty::TLambda(tInt(), tInt())}, {op(APPLY<E>{})}, std::nullopt,
          unexpected({{"'a", "lambda (pair 'a 'b) 'c"}})),
      bad("APPLY operation", {ty::TOperation(), ty::TLambda(ty::TPair(ty::TOperation(), tInt()), tInt())},
          {op(APPLY<E>{})}, TypeContext::LambdaArgument,
          mkUnsupportedTypeForScope(ty::TOperation(), BT::BtIsOperation)),
      ok("APPLY", {tInt(), ty::TLambda(pin, tStr())}, {op(APPLY<E>{})}, {ty::TLambda(tNat(), tStr())}),
      fails("FAILWITH", {tInt()}, {op(FAILWITH<E>{})}),
      bad("FAILWITH operation", {ty::TOperation()}, {op(FAILWITH<E>{})}, TypeContext::FailwithArgument,
          mkUnsupportedTypeForScope(ty::TOperation(), BT::BtIsOperation)),
      bad("CAST", {tInt()}, {op(CAST<E>{{}, uty(tNat())})}, TypeContext::Cast, mkTypeEqError(tInt(), tNat())),
      ok("RENAME", {tInt()}, {op(RENAME<E>{})}, {tInt()}),
      fails("NEVER", {ty::TNever()}, {op(NEVER<E>{})}),
      // chain
      ok("NOW empty", {}, {op(NOW<E>{})}, {ty::TTimestamp()}),
      bad("CHECK_SIGNATURE two", {ty::TKey(), ty::TSignature()}, {op(CHECK_SIGNATURE<E>{})}, std::nullopt,
          unexpected({{"key", "signature", "bytes"}})),
      bad("CHECK_SIGNATURE one", {ty::TKey()}, {op(CHECK_SIGNATURE<E>{})}, std::nullopt, notEnough()),
      ok("PAIRING_CHECK", {ty::TList(ty::TPair(ty::TBls12381G1(), ty::TBls12381G2()))}, {op(PAIRING_CHECK<E>{})}, {tBool()}),
      bad("TICKET", {tInt(), tInt()}, {op(TICKET<E>{})}, std::nullopt, unexpected({{"a'", "nat"}})),
      ok("TICKET", {tInt(), tNat()}, {op(TICKET<E>{})}, {ty::TOption(ty::TTicket(tInt()))}),
      bad("TICKET not comparable", {ty::TList(tInt()), tNat()}, {op(TICKET<E>{})}, TypeContext::ComparisonArguments,
          std::nullopt),
      bad("SPLIT_TICKET", {tick, ty::TPair(tNat(), tInt())}, {op(SPLIT_TICKET<E>{})}, std::nullopt,
          unexpected({{"pair nat nat", "ticket 'a"}})),
      bad("JOIN_TICKETS", {ty::TPair(tick, ty::TTicket(tInt()))}, {op(JOIN_TICKETS<E>{})}, TypeContext::TicketsJoin,
          mkTypeEqError(ty::TTicket(tInt()), tick)),
      ok("READ_TICKET", {tick}, {op(READ_TICKET<E>{})}, {ty::TPair(ty::TAddress(), ty::TPair(tNat(), tNat())), tick}),
      bad("OPEN_CHEST short", {ty::TChestKey(), ty::TChest()}, {op(OPEN_CHEST<E>{})}, std::nullopt, notEnough()),
      ok("OPEN_CHEST lenient", {ty::TChestKey(), ty::TChest(), tNat()}, {op(OPEN_CHEST<E>{})},
         {ty::TOr(tBytes(), tBool())}),
      bad("SAPLING memo sizes", {ty::TSaplingTransaction(tarvek::util::Nat{8}), ty::TSaplingState(tarvek::util::Nat{9})},
          {op(SAPLING_VERIFY_UPDATE<E>{})}, std::nullopt,
          invalid(SAPLING_VERIFY_UPDATE<E>{}, "Memo sizes of two sapling states or transactions do not match.")),
      ok("SAPLING_EMPTY_STATE", {}, {op(SAPLING_EMPTY_STATE<E>{{}, 8})}, {ty::TSaplingState(tarvek::util::Nat{8})}),
      bad("SAPLING_EMPTY_STATE past a word", {}, {op(SAPLING_EMPTY_STATE<E>{{}, mpz_class("18446744073709551616")})},
          std::nullopt,
          invalid(SAPLING_EMPTY_STATE<E>{{}, mpz_class("18446744073709551616")},
                  "The memo size of SAPLING_EMPTY_STATE is past 18446744073709551615")),
      bad("CONTRACT default", {ty::TAddress()}, {op(CONTRACT<E>{{}, FieldAnn{"default"}, uty(tNat())})}, std::nullopt,
          TcTypeError{IllegalEntrypoint{InEpNameBadAnnotation{FieldAnn{"default"}}}}),
      bad("CONTRACT operation", {ty::TAddress()}, {op(CONTRACT<E>{{}, FieldAnn{"default"}, uty(ty::TOperation())})},
          TypeContext::ContractParameter, mkUnsupportedTypeForScope(ty::TOperation(), BT::BtIsOperation)),
      ok("CONTRACT", {ty::TAddress()}, {op(CONTRACT<E>{{}, {}, uty(tNat())})}, {ty::TOption(ty::TContract(tNat()))}),
      bad("VIEW ticket", {tInt(), ty::TAddress()}, {op(VIEW<E>{{}, {}, uty(tick)})}, std::nullopt,
          mkUnsupportedTypeForScope(tick, BT::BtHasTicket)),
      bad("TRANSFER_TOKENS value", {tInt(), tMutez(), ty::TContract(tNat())}, {op(TRANSFER_TOKENS<E>{})},
          TypeContext::ContractParameter, mkTypeEqError(tInt(), tNat())),
      bad("SET_DELEGATE", {ty::TOption(tStr())}, {op(SET_DELEGATE<E>{})}, std::nullopt,
          unexpected({{"option key_hash"}})),
      bad("SELF test mode", {}, {op(SELF<E>{})}, std::nullopt, invalid(SELF<E>{}, "'SELF' appears in test typechecking")),
      bad("EMIT ticket", {tick}, {op(EMIT<E>{{}, {}, std::nullopt})}, std::nullopt,
          mkUnsupportedTypeForScope(tick, BT::BtHasTicket)),
      bad("EMIT named type", {tInt()}, {op(EMIT<E>{{}, {}, uty(tNat())})}, TypeContext::EmitArgument,
          mkTypeEqError(tNat(), tInt())),
      ok("EMIT", {tNat()}, {op(EMIT<E>{{}, {}, std::nullopt})}, {ty::TOperation()}),
      ok("MIN_BLOCK_TIME", {}, {op(MIN_BLOCK_TIME<E>{})}, {tNat()}),
  };
}

// The EXPECT checks let the loop go on to the next case, but a failed ASSERT returns from the test
// body, so the cases after it are not run. They guard the places where the following lines would
// read something that is not there.
TEST(TypeCheckInstr, Table) {
  for (const Case& c : cases()) {
    // The trace lives until the end of this iteration, so it covers the checks below and is gone
    // before the next case.
    SCOPED_TRACE(c.name);
    // Declared outside the try so that the result outlives it; r below refers into it.
    std::optional<TypeCheckedSeq<E>> got;
    try {
      got = run(c.in, c.code);
    } catch (const std::exception& x) {
      // An exception counts as a failure of this case only, and the loop goes on. Typing errors
      // are meant to come back as values, so none of the cases expects a throw.
      ADD_FAILURE() << "raised " << x.what();
      continue;
    }
    const TypeCheckedSeq<E>& r = *got;
    // Either field marks a success case; bad() leaves both unset.
    if (c.out || c.anyOut) {
      const SomeTcInstr* w = r.wellTyped();
      // The error text is built only when the assertion fails, and the null test keeps the message
      // itself from reading a missing error.
      ASSERT_TRUE(w) << (r.error() ? buildTcError(*r.error()) : std::string());
      if (c.anyOut) {
        EXPECT_TRUE(w->out.isAnyOut());
      } else {
        // An ASSERT, because the next line dereferences the output stack, and code that never
        // finishes has none.
        ASSERT_FALSE(w->out.isAnyOut());
        // Compares the whole stack, so items below the ones the op touches must come through
        // unchanged, like the unit under SWAP.
        EXPECT_EQ(hstToTs(*w->out.output), *c.out);
      }
      continue;
    }
    ASSERT_FALSE(r.wellTyped());
    const auto& f = instrFailure(r);
    // Both sides are optional, so a context where none was expected fails just like a wrong one.
    EXPECT_EQ(f.context, c.ctx);
    // Checked apart from the value: the comparison below is skipped when either side is missing,
    // and a missing or extra detail would otherwise go unnoticed.
    EXPECT_EQ(f.err.has_value(), c.err.has_value());
    if (f.err && c.err) {
      EXPECT_TRUE(*f.err == *c.err) << buildTcTypeError(*f.err) << " vs " << buildTcTypeError(*c.err);
    }
    // The whole input stack and the instruction itself.
    EXPECT_EQ(hstToTs(f.stack.hst), c.in);
    // The only op of the case is the one that fails, so there is no typed prefix and the result
    // must be an IllTypedSeq rather than a MixedSeq.
    const auto* ill = std::get_if<IllTypedSeq<E>>(&r.v);
    ASSERT_TRUE(ill);
    ASSERT_EQ(ill->instrs.size(), 1u);
  }
}


// ---- the block typechecker ---------------------------------------------------------------------------

TEST(TypeCheckInstr, SequencesJoinToTheRightAndDropALeadingNop) {
  // The stack goes int, nat to nat, int, back to int, nat, and ends as nat. The expected tree is
  // Seq(SWAP, Seq(SWAP, DROP)).
  TypeCheckedSeq<E> r = run({tInt(), tNat()}, {op(SWAP<E>{}), op(SWAP<E>{}), op(DROP<E>{})});
  const SomeTcInstr* w = r.wellTyped();
  ASSERT_TRUE(w);
  const InstrP& i = w->out.instr;
  // Has to hold before c1 and c2 are read. With a leading Nop kept, c1 below would be Nop instead
  // of the first SWAP.
  ASSERT_EQ(i->op, ty::InstrOp::Seq);
  EXPECT_EQ(i->c1->op, ty::InstrOp::SWAP);
  ASSERT_EQ(i->c2->op, ty::InstrOp::Seq);
  // The last op stands directly as the right child, with no trailing Nop after it.
  EXPECT_EQ(i->c2->c2->op, ty::InstrOp::DROP);
  // An empty block types to Nop.
  TypeCheckedSeq<E> e = run({tInt()}, {});
  ASSERT_TRUE(e.wellTyped());
  EXPECT_EQ(e.wellTyped()->out.instr->op, ty::InstrOp::Nop);
}

TEST(TypeCheckInstr, PartialResults) {
  // The third op fails: the prefix of the first two, the error, the op itself.
  TypeCheckedSeq<E> m = run({tInt()}, {op(DUP<E>{}), op(DROP<E>{}), op(CAR<E>{}), op(DROP<E>{})});
  // DUP makes int, int and DROP brings it back to int, so CAR meets an int where it needs a pair.
  // Two ops were typed before that, which makes the result a MixedSeq.
  const auto* mixed = std::get_if<MixedSeq<E>>(&m.v);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(hstToTs(*mixed->prefix.out.output), std::vector<T>{tInt()});
  // The failing CAR and the DROP after it, which was never tried.
  EXPECT_EQ(mixed->rest.size(), 2u);
  // The first op fails: an IllTypedSeq with every op untyped.
  TypeCheckedSeq<E> ill = run({}, {op(DROP<E>{}), op(UNIT<E>{}), op(UNIT<E>{})});
  const auto* i = std::get_if<IllTypedSeq<E>>(&ill.v);
  ASSERT_TRUE(i);
  // Includes the failing DROP itself. The two UNITs would type on an empty stack, but nothing is
  // checked past the first failure.
  EXPECT_EQ(i->instrs.size(), 3u);
  // Code after FAILWITH: unreachable, at the position of the first such op.
  ErrorSrcPos pos{tarvek::michelson::SrcPos{tarvek::michelson::Pos{3}, tarvek::michelson::Pos{4}}};
  // Only the DROP carries a position; the SWAP after it has none. The error must take its position
  // from the first unreachable op.
  TypeCheckedSeq<E> u = run({tInt()}, {op(FAILWITH<E>{}), WithSrcExOp(pos, op(DROP<E>{})), op(SWAP<E>{})});
  const auto* um = std::get_if<MixedSeq<E>>(&u.v);
  ASSERT_TRUE(um);
  // The typed prefix is the FAILWITH alone, and its open-ended output is what makes the code after
  // it unreachable.
  EXPECT_TRUE(um->prefix.out.isAnyOut());
  const auto* unreachable = um->error.get<TcUnreachableCode>();
  ASSERT_TRUE(unreachable);
  EXPECT_EQ(unreachable->pos, pos);
  // The error lists both dead ops, DROP and SWAP, while rest has a single entry.
  EXPECT_EQ(unreachable->ops.size(), 2u);
  EXPECT_EQ(um->rest.size(), 1u);
  // Without a position the unreachable code is reported at line 0, column 0.
  TypeCheckedSeq<E> u0 = run({tInt()}, {op(FAILWITH<E>{}), op(DROP<E>{})});
  EXPECT_EQ(std::get<MixedSeq<E>>(u0.v).error.get<TcUnreachableCode>()->pos, ErrorSrcPos{});
}

TEST(TypeCheckInstr, FailuresCarryTheCurrentPosition) {
  ErrorSrcPos pos{tarvek::michelson::SrcPos{tarvek::michelson::Pos{7}, tarvek::michelson::Pos{2}}};
  // SWAP needs two items and the stack is empty, so the failure arises in the op under the
  // position, not in the wrapper.
  TypeCheckedSeq<E> r = run({}, {WithSrcExOp(pos, op(SWAP<E>{}))});
  EXPECT_EQ(instrFailure(r).pos, pos);
  // A typed op under a position is wrapped in WithLoc.
  TypeCheckedSeq<E> w = run({tInt(), tNat()}, {WithSrcExOp(pos, op(SWAP<E>{}))});
  ASSERT_TRUE(w.wellTyped());
  EXPECT_EQ(w.wellTyped()->out.instr->op, ty::InstrOp::WithLoc);
}

TEST(TypeCheckInstr, StackTypeComments) {
  // The first flag turns on the stack comments and the second is strict mode, as the strict tests
  // set it.
  TypeCheckOptions verbose{true, false};
  // Seq(Seq(Seq(comment s0, op1), Seq(comment s1, op2)), comment s2).
  TypeCheckedSeq<E> r = run({tInt(), tNat()}, {op(SWAP<E>{}), op(DROP<E>{})}, testCtx(verbose));
  const InstrP& i = r.wellTyped()->out.instr;
  ASSERT_EQ(i->op, ty::InstrOp::Seq);
  // The right child of the outermost Seq is the closing comment, whose stack is the block's
  // output: SWAP turns int, nat into nat, int, and DROP leaves int.
  ASSERT_EQ(i->c2->op, ty::InstrOp::Ext);
  // Index 3 is the CommentType alternative that the std::get on the next line relies on.
  EXPECT_EQ(i->c2->ext().payload.index(), 3u);
  EXPECT_EQ(*std::get<ty::CommentType>(i->c2->ext().payload).stack, std::vector<T>{tInt()});
  // The left child holds one Seq per op, each pairing a comment of the stack before the op with
  // the op itself.
  const InstrP& body = i->c1;
  ASSERT_EQ(body->op, ty::InstrOp::Seq);
  ASSERT_EQ(body->c1->op, ty::InstrOp::Seq);
  // The extra parentheses are needed: the commas within the braces would otherwise split the
  // macro's arguments. The one-element vectors elsewhere do without them.
  EXPECT_EQ(*std::get<ty::CommentType>(body->c1->c1->ext().payload).stack, (std::vector<T>{tInt(), tNat()}));
  EXPECT_EQ(body->c1->c2->op, ty::InstrOp::SWAP);
  // The comment before DROP shows the stack SWAP left, nat on top of int.
  EXPECT_EQ(*std::get<ty::CommentType>(body->c2->c1->ext().payload).stack, (std::vector<T>{tNat(), tInt()}));
  // An always-failing block closes with a comment without a stack.
  TypeCheckedSeq<E> f = run({tInt()}, {op(FAILWITH<E>{})}, testCtx(verbose));
  const InstrP& fi = f.wellTyped()->out.instr;
  // The code never finishes, so there is no output stack to print, but the closing comment is
  // still there.
  EXPECT_FALSE(std::get<ty::CommentType>(fi->c2->ext().payload).stack.has_value());
  // An empty block: Seq(Nop, comment).
  TypeCheckedSeq<E> e = run({tInt()}, {}, testCtx(verbose));
  EXPECT_EQ(e.wellTyped()->out.instr->c1->op, ty::InstrOp::Nop);
}

TEST(TypeCheckInstr, StrictModeRefusesDeprecatedTypesInTheInputStack) {
  // Only the second flag, strict mode, is set; comments stay off so that the results keep their
  // plain shape.
  TypeCheckOptions strict{false, true};
  // The deprecated types are hidden inside a pair, and the pair is second on the stack, so the
  // check has to look below the top and into compound types.
  T chests = ty::TPair(ty::TChestKey(), ty::TChest());
  TypeCheckedSeq<E> r = run({tInt(), chests}, {op(DROP<E>{}), op(DROP<E>{})}, testCtx(strict));
  const auto* ill = std::get_if<IllTypedSeq<E>>(&r.v);
  ASSERT_TRUE(ill);
  // The refusal is an error of its own kind rather than a failure on an instruction, so
  // instrFailure would throw on it.
  const auto* d = ill->error.get<TcDeprecatedType>();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->message, "Timelock mechanism is affected by a vulnerability.");
  // Names the inner type that was met first, not the pair around it.
  EXPECT_EQ(d->type, ty::TChestKey());
  // Neither op was typed, although both DROPs are fine by themselves: the input stack is checked
  // before the first op.
  EXPECT_EQ(ill->instrs.size(), 2u);
  // The same program with default options is the control: only strict mode makes the difference.
  EXPECT_TRUE(run({tInt(), chests}, {op(DROP<E>{}), op(DROP<E>{})}).wellTyped());
  // OPEN_CHEST is refused in strict mode once its stack fits.
  TypeCheckedSeq<E> o = run({ty::TChestKey(), ty::TChest(), tNat()}, {op(OPEN_CHEST<E>{})}, testCtx({false, false}));
  EXPECT_TRUE(o.wellTyped());
  TcCtx<E> strictNoCheck = testCtx(strict);
  // Calls the dispatch directly instead of run. The block typechecker would refuse the chest types
  // in the input stack first, as shown above, and the check inside OPEN_CHEST would never be
  // reached.
  TypeCheckedSeq<E> o2 = typeCheckPrimInstr<E>(opChecker, untyped::InstrAbstract<E>(OPEN_CHEST<E>{}),
                                                stack({ty::TChestKey(), ty::TChest(), tNat()}), strictNoCheck);
  EXPECT_TRUE(*instrFailure(o2).err == invalid(OPEN_CHEST<E>{}, "OPEN_CHEST temporarily deprecated"));
}

TEST(TypeCheckInstr, ViewRestrictionAndSelf) {
  T param = ty::TOr(tInt(), tNat());
  // Outside a view: SELF resolves against the parameter.
  TypeCheckedSeq<E> s = run({}, {op(SELF<E>{})}, contractCtx(param));
  ASSERT_TRUE(s.wellTyped());
  // Without a field annotation SELF gives a contract of the whole parameter, the or of int and
  // nat, not of one branch.
  EXPECT_EQ(hstToTs(*s.wellTyped()->out.output), std::vector<T>{ty::TContract(param)});
  // At the top level of a view.
  TypeCheckedSeq<E> v = run({}, {op(SELF<E>{})}, contractCtx(param, false));
  EXPECT_TRUE(*instrFailure(v).err == invalid(SELF<E>{}, "This instruction cannot be used on the top level of a view"));
  // The stack is exactly what SET_DELEGATE needs, so the view restriction is the only thing left
  // to fail on.
  TypeCheckedSeq<E> t = run({ty::TOption(ty::TKeyHash())}, {op(SET_DELEGATE<E>{})}, contractCtx(param, false));
  EXPECT_TRUE(*instrFailure(t).err == invalid(SET_DELEGATE<E>{}, "This instruction cannot be used on the top level of a view"));
  // The stack shape is checked before the view restriction.
  TypeCheckedSeq<E> t2 = run({tInt()}, {op(TRANSFER_TOKENS<E>{})}, contractCtx(param, false));
  // TRANSFER_TOKENS needs three items and gets one. The short stack is reported even though the op
  // is also barred here.
  EXPECT_TRUE(*instrFailure(t2).err == notEnough());
  // In a lambda of a view the restriction is lifted.
  std::vector<E> body{op(DROP<E>{}), op(NONE<E>{{}, {}, uty(ty::TKeyHash())}), op(SET_DELEGATE<E>{})};
  // The body drops the unit argument, pushes an empty option key_hash and turns it into an
  // operation, which matches the declared unit to operation. The context is still that of a view,
  // so success shows that checking the lambda's body lifts the ban.
  TypeCheckedSeq<E> l = run({}, {op(LAMBDA<E>{{}, uty(tUnit()), uty(ty::TOperation()), body})}, contractCtx(param, false));
  EXPECT_TRUE(l.wellTyped());
  // An unknown entrypoint.
  TypeCheckedSeq<E> n = run({}, {op(SELF<E>{{}, FieldAnn{"nope"}})}, contractCtx(param));
  // The parameter has no annotated entrypoints, so "nope" cannot be resolved; the error names the
  // entrypoint asked for.
  EXPECT_TRUE(*instrFailure(n).err == TcTypeError{EntrypointNotFound{EpName{"nope"}}});
  // SELF inside a value: a failure on the value.
  untyped::Value<E> lit = untyped::ValueUnit<E>();
  // In this mode the code being typed belongs to a value, so there is no contract parameter for
  // SELF to refer to. The literal and its type are kept in the mode to be reported in the error.
  TcCtx<E> vctx = mkTcCtx<E>(TypeCheckMode<E>{TypeCheckValue<E>{lit, tUnit(), {}}}, TypeCheckOptions{});
  // Marked as outside a view so that the view restriction cannot be the reason for the failure.
  TypeCheckedSeq<E> sv = run({}, {op(SELF<E>{})}, vctx.withOutsideView(true));
  const auto* fv = sv.error()->get<TcFailedOnValue>();
  ASSERT_TRUE(fv);
  EXPECT_EQ(fv->message, "The SELF instruction cannot appear in a lambda");
  // The type comes from the mode set up above, not from the empty stack or from SELF.
  EXPECT_EQ(fv->type, tUnit());
}

}  // namespace type_check_instr_test
}  // namespace
