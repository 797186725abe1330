// The general form of the instruction typechecker: the same template instantiated for a second,
// test-only op type, run over the same tables as the program's ExpandedOp instance. The tables
// cover the rules with nested code (branches, loops, DIP, MAP, ITER, lambdas) and the block
// typechecker's partial results.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarvek/michelson/type_check/error_impl.hpp"
#include "tarvek/michelson/type_check/instr.hpp"
#include "type_check_general_op.hpp"

namespace tc_test {

namespace ty = typed;
using untyped::ExpandedOp;
using BT = typed::BadTypeForScope;

// ---- per-op typecheckers -----------------------------------------------------------------------

template <class Op>
struct Checker;

// Ties an op type to the table: check typechecks one op, get passes that on as the function used
// for nested code, and lift and block build ops. The cases and the test handle ops through these
// members alone, so one table serves both types.
template <>
struct Checker<TOp> {
  static TypeCheckedSeq<TOp> check(const TOp& op, const HST& s, const TcCtx<TOp>& ctx);
  static const OpTypeChecker<TOp>& get() {
    // Kept static because get returns a reference, which must outlive the call. It also closes the
    // recursion: check passes get() to the rules, and they come back to check for nested ops.
    static const OpTypeChecker<TOp> c = check;
    return c;
  }
  static TOp lift(untyped::InstrAbstract<TOp> i) { return TOp{TPrim{std::move(i)}}; }
  static TOp block(std::vector<TOp> ops) { return TOp{TBlock{std::move(ops)}}; }
};
// An instruction goes to its rule. A block is checked as a sequence on the same stack, and its
// typed instruction is then wrapped in Nested so that the block stays visible in the typed code.
TypeCheckedSeq<TOp> Checker<TOp>::check(const TOp& op, const HST& s, const TcCtx<TOp>& ctx) {
  if (const auto* p = std::get_if<TPrim>(&op.v)) return typeCheckPrimInstr<TOp>(get(), p->instr, s, ctx);
  return mapSeqInstr([](const SomeTcInstr& r) { return mapTcInstr([](const InstrP& i) { return ty::Nested(i); }, r); },
                     withStackTypeCommentSeq<TOp>(get(), std::get<TBlock>(op.v).ops, s, ctx));
}

template <>
struct Checker<ExpandedOp> {
  using E = ExpandedOp;
  // Follows the same two paths as the check for TOp and adds a third for ops that carry a source
  // position.
  static TypeCheckedSeq<E> check(const E& op, const HST& s, const TcCtx<E>& ctx) {
    if (const auto* p = std::get_if<untyped::PrimEx>(&op.v)) return typeCheckPrimInstr<E>(get(), p->instr, s, ctx);
    if (const auto* q = std::get_if<untyped::SeqEx>(&op.v)) {
      return mapSeqInstr(
          [](const SomeTcInstr& r) { return mapTcInstr([](const InstrP& i) { return ty::Nested(i); }, r); },
          withStackTypeCommentSeq<E>(get(), q->ops, s, ctx));
    }
    const auto& w = std::get<untyped::WithSrcEx>(op.v);
    // The position enters the context before the inner check, so failures inside report it; the
    // wrapper puts it on the typed instruction afterwards.
    return wrapWithLocSeq(w.pos, check(*w.op, s, ctx.withErrorPos(w.pos)));
  }
  static const OpTypeChecker<E>& get() {
    static const OpTypeChecker<E> c = check;
    return c;
  }
  // Built without a source position, so the table's ops have the same shape for both op types.
  static E lift(untyped::InstrAbstract<E> i) { return untyped::PrimExOp(std::move(i)); }
  static E block(std::vector<E> ops) { return untyped::SeqExOp(std::move(ops)); }
};

// ---- the table --------------------------------------------------------------------------------------

enum class Outcome { Ok, AnyOut, IllTyped, Mixed };

// One row: run code on the stack in and compare with the expected outcome. Both stack lists start
// at the top, so {i, n} is an int lying over a nat.
template <class Op>
struct Case {
  std::string name;
  std::vector<T> in;
  std::vector<Op> code;
  // IllTyped and Mixed both mean failure. They differ in whether some op of the top-level code was
  // typed before it.
  Outcome outcome;
  std::vector<T> out;                  // Ok
  // An empty context is an expectation too: the failure must then carry none.
  std::optional<TypeContext> ctx;      // failures on an instruction
  std::optional<TcTypeError> err;
  // This is the innermost instruction at fault, not always the one in the row's code: a DIP around
  // a failing SWAP names SWAP.
  std::optional<untyped::InstrTag> failedInstr;  // the instruction the failure names
};

// Builds the rows afresh for each op type. Stacks use typed types while instruction fields take
// untyped ones, hence the conversions in the rows.
template <class Op>
std::vector<Case<Op>> cases() {
  using C = Checker<Op>;
  using namespace untyped;
  using T = typed::T;
  auto op = [](auto x) { return C::lift(InstrAbstract<Op>(std::move(x))); };
  T i = ty::TInt(), n = ty::TNat(), u = ty::TUnit(), b = ty::TBool(), st = ty::TString();
  T orin = ty::TOr(i, n);
  // Converts a typed type for use in an instruction's type field, so a row can name the same type
  // on its stack and in its code.
  auto ut = [](T t) { return ty::tToUntypedT(t); };
  auto ok = [](std::string nm, std::vector<T> in, std::vector<Op> code, std::vector<T> out) {
    return Case<Op>{std::move(nm), std::move(in), std::move(code), Outcome::Ok, std::move(out), {}, {}, {}};
  };
  // For code in which no path returns; there is no output stack to give.
  auto anyOut = [](std::string nm, std::vector<T> in, std::vector<Op> code) {
    return Case<Op>{std::move(nm), std::move(in), std::move(code), Outcome::AnyOut, {}, {}, {}, {}};
  };
  // The outcome defaults to IllTyped, which fits a row whose first op fails. Rows with a typed op
  // ahead of the failure must pass Mixed.
  auto bad = [](std::string nm, std::vector<T> in, std::vector<Op> code, std::optional<TypeContext> c,
                std::optional<TcTypeError> e, InstrTag who, Outcome o = Outcome::IllTyped) {
    return Case<Op>{std::move(nm), std::move(in), std::move(code), o, {}, c, std::move(e), who};
  };
  TcTypeError notEnough{NotEnoughItemsOnStack{}};
  // The outer list holds the alternatives the rule would accept: ITER over an int gives three, for
  // set, list and map.
  auto unexpected = [](std::vector<std::vector<std::string>> a) { return TcTypeError{UnexpectedType{std::move(a)}}; };
  // FAILWITH takes its argument from the top of the stack, so rows that use it leave a cell there,
  // even inside a branch or a lambda body.
  Op drop = op(DROP<Op>{}), dup = op(DUP<Op>{}), fail = op(FAILWITH<Op>{}), swap = op(SWAP<Op>{});
  Op unit = op(UNIT<Op>{});
  // In the ITER output row the body starts on [nat, unit], drops the nat and pushes option int. It
  // ends on [option int, unit] where [unit] is required.
  Op pushIntLike = op(NONE<Op>{{}, {}, ut(i)});  // pushes option int
  // In the LOOP row the body starts on [int] once the bool is taken. NIL pushes a list, SIZE makes
  // it a nat, INT an int and EQ a bool, so it ends on [bool, int], the stack the loop started
  // from. The order inside stack errors depends on the rule: LOOP, ITER and LAMBDA put the
  // required stack first, MAP puts what the body left under its result first, and the IF rows put
  // the second branch first.
  return {
      // blocks
      ok("empty block", {i}, {}, {i}),
      ok("nested block", {i, n}, {C::block({swap, swap})}, {i, n}),
      bad("unreachable", {i, n}, {fail, drop, swap}, std::nullopt, std::nullopt, InstrTag::DROP, Outcome::Mixed),
      bad("third op fails", {i}, {dup, drop, op(CAR<Op>{})}, std::nullopt, unexpected({{"pair 'a 'b"}}),
          InstrTag::CAR, Outcome::Mixed),
      bad("first op fails", {}, {drop, unit, unit}, std::nullopt, notEnough, InstrTag::DROP),
      // IF and friends
      ok("IF", {b, i}, {op(IF<Op>{{}, {}})}, {i}),
      bad("IF not bool", {i}, {op(IF<Op>{{}, {}})}, std::nullopt, unexpected({{"bool"}}), InstrTag::IF),
      bad("IF branches differ", {b, i}, {op(IF<Op>{{drop}, {}})}, TypeContext::If,
          mkStackEqError({i}, {}), InstrTag::IF),
      ok("IF then fails", {b, i}, {op(IF<Op>{{fail}, {drop}})}, {}),
      anyOut("IF both fail", {b, i}, {op(IF<Op>{{fail}, {fail}})}),
      bad("IF both fail then more", {b, i}, {op(IF<Op>{{fail}, {fail}}), drop}, std::nullopt, std::nullopt,
          InstrTag::DROP, Outcome::Mixed),
      bad("IF first branch fails first", {b}, {op(IF<Op>{{drop}, {op(CAR<Op>{})}})}, std::nullopt, notEnough,
          InstrTag::DROP),
      ok("IF_NONE", {ty::TOption(n), i}, {op(IF_NONE<Op>{{}, {drop}})}, {i}),
      bad("IF_NONE int", {i}, {op(IF_NONE<Op>{{}, {}})}, std::nullopt, unexpected({{"option 'a"}}), InstrTag::IF_NONE),
      bad("IF_NONE empty", {}, {op(IF_NONE<Op>{{}, {}})}, std::nullopt, notEnough, InstrTag::IF_NONE),
      bad("IF_LEFT differ", {orin}, {op(IF_LEFT<Op>{{}, {}})}, TypeContext::If, mkStackEqError({n}, {i}),
          InstrTag::IF_LEFT),
      bad("IF_LEFT pair", {ty::TPair(i, n)}, {op(IF_LEFT<Op>{{}, {}})}, std::nullopt, unexpected({{"or 'a 'b"}}),
          InstrTag::IF_LEFT),
      ok("IF_CONS", {ty::TList(i), u}, {op(IF_CONS<Op>{{drop, drop}, {}})}, {u}),
      // loops
      ok("LOOP", {b, i}, {op(LOOP<Op>{{op(NIL<Op>{{}, {}, ut(i)}), op(SIZE<Op>{}), op(INT<Op>{}), op(EQ<Op>{})}})}, {i}),
      bad("LOOP one int", {i}, {op(LOOP<Op>{{}})}, std::nullopt, notEnough, InstrTag::LOOP),
      bad("LOOP int over int", {i, i}, {op(LOOP<Op>{{}})}, std::nullopt, unexpected({{"bool"}}), InstrTag::LOOP),
      bad("LOOP body output", {b, i}, {op(LOOP<Op>{{}})}, TypeContext::Iteration, mkStackEqError({b, i}, {i}),
          InstrTag::LOOP),
      ok("LOOP body fails", {b, i}, {op(LOOP<Op>{{fail}})}, {i}),
      ok("LOOP_LEFT", {orin, u}, {op(LOOP_LEFT<Op>{{op(LEFT<Op>{{}, {}, {}, {}, ut(n)})}})}, {n, u}),
      bad("LOOP_LEFT body output", {orin}, {op(LOOP_LEFT<Op>{{}})}, TypeContext::Iteration,
          mkStackEqError({orin}, {i}), InstrTag::LOOP_LEFT),
      // DIP
      ok("DIP", {i, n, u}, {op(DIP<Op>{{drop}})}, {i, u}),
      bad("DIP empty", {}, {op(DIP<Op>{{}})}, std::nullopt, notEnough, InstrTag::DIP),
      bad("DIP fails", {i, n}, {op(DIP<Op>{{fail}})}, TypeContext::DipCode, TcTypeError{CodeAlwaysFails{}},
          InstrTag::DIP),
      ok("DIP 0", {i, n}, {op(DIPN<Op>{0, {drop}})}, {n}),
      ok("DIP 2", {i, n, st, u}, {op(DIPN<Op>{2, {drop}})}, {i, n, u}),
      ok("DIP 2 to empty", {i, n}, {op(DIPN<Op>{2, {unit}})}, {i, n, u}),
      bad("DIP 2 short", {i}, {op(DIPN<Op>{2, {drop}})}, std::nullopt, notEnough, InstrTag::DIPN),
      bad("DIP 1 fails", {i, n}, {op(DIPN<Op>{1, {fail}})}, TypeContext::DipCode, TcTypeError{CodeAlwaysFails{}},
          InstrTag::DIPN),
      bad("DIP inner failure", {i, n}, {op(DIP<Op>{{swap}})}, std::nullopt, notEnough, InstrTag::SWAP),
      // ITER and MAP
      bad("ITER empty body", {ty::TList(n)}, {op(ITER<Op>{{}})}, TypeContext::Iteration, TcTypeError{EmptyCode{}},
          InstrTag::ITER),
      ok("ITER", {ty::TList(n), u}, {op(ITER<Op>{{drop}})}, {u}),
      bad("ITER body output", {ty::TList(n), u}, {op(ITER<Op>{{drop, pushIntLike}})}, TypeContext::Iteration,
          mkStackEqError({u}, {ty::TOption(i), u}), InstrTag::ITER),
      ok("ITER fails", {ty::TSet(st), u}, {op(ITER<Op>{{fail}})}, {u}),
      ok("ITER map", {ty::TMap(st, i), u}, {op(ITER<Op>{{op(CDR<Op>{}), drop}})}, {u}),
      bad("ITER int", {i}, {op(ITER<Op>{{drop}})}, std::nullopt, unexpected({{"set 'a"}, {"list 'a"}, {"map 'k 'v"}}),
          InstrTag::ITER),
      ok("MAP empty body", {ty::TList(n)}, {op(MAP<Op>{{}, {}})}, {ty::TList(n)}),
      bad("MAP drop to empty", {ty::TList(n)}, {op(MAP<Op>{{}, {drop}})}, TypeContext::Iteration, std::nullopt,
          InstrTag::MAP),
      bad("MAP drop", {ty::TList(n), i}, {op(MAP<Op>{{}, {drop}})}, TypeContext::Iteration, mkStackEqError({}, {i}),
          InstrTag::MAP),
      bad("MAP dup", {ty::TList(n)}, {op(MAP<Op>{{}, {dup}})}, TypeContext::Iteration, mkStackEqError({n}, {}),
          InstrTag::MAP),
      bad("MAP fails", {ty::TList(n)}, {op(MAP<Op>{{}, {fail}})}, TypeContext::Iteration,
          TcTypeError{CodeAlwaysFails{}}, InstrTag::MAP),
      ok("MAP map", {ty::TMap(st, n)}, {op(MAP<Op>{{}, {op(CDR<Op>{})}})}, {ty::TMap(st, n)}),
      ok("MAP option", {ty::TOption(n)}, {op(MAP<Op>{{}, {unit, swap, drop}})}, {ty::TOption(u)}),
      bad("MAP body failure", {ty::TList(n)}, {op(MAP<Op>{{}, {unit, op(CAR<Op>{})}})}, std::nullopt,
          unexpected({{"pair 'a 'b"}}), InstrTag::CAR),
      // lambdas
      ok("LAMBDA", {}, {op(LAMBDA<Op>{{}, ut(i), ut(i), {}})}, {ty::TLambda(i, i)}),
      bad("LAMBDA empty body", {}, {op(LAMBDA<Op>{{}, ut(i), ut(n), {}})}, TypeContext::LambdaCodeCtx,
          mkStackEqError({n}, {i}), InstrTag::LAMBDA),
      ok("LAMBDA fails", {u}, {op(LAMBDA<Op>{{}, ut(i), ut(n), {fail}})}, {ty::TLambda(i, n), u}),
      bad("LAMBDA two cells", {}, {op(LAMBDA<Op>{{}, ut(i), ut(i), {dup}})}, TypeContext::LambdaCodeCtx,
          mkStackEqError({i}, {i, i}), InstrTag::LAMBDA),
      bad("LAMBDA set of lists", {}, {op(LAMBDA<Op>{{}, ut(ty::TSet(ty::TList(i))), ut(i), {}})}, std::nullopt,
          mkUnsupportedTypeForScope(ty::TList(i), BT::BtNotComparable), InstrTag::LAMBDA),
      bad("LAMBDA SELF", {}, {op(LAMBDA<Op>{{}, ut(i), ut(i), {op(IF<Op>{{op(SELF<Op>{})}, {}}), op(SELF<Op>{})}})},
          TypeContext::LambdaCodeCtx, mkInvalidInstruction(InstrAbstract<Op>(SELF<Op>{}), "SELF instruction cannot be used in a LAMBDA"),
          InstrTag::LAMBDA),
      bad("LAMBDA_REC empty body", {}, {op(LAMBDA_REC<Op>{{}, ut(i), ut(i), {}})}, TypeContext::LambdaCodeCtx,
          mkStackEqError({i}, {i, ty::TLambda(i, i)}), InstrTag::LAMBDA_REC),
      ok("LAMBDA_REC", {}, {op(LAMBDA_REC<Op>{{}, ut(i), ut(i), {op(DIP<Op>{{drop}})}})}, {ty::TLambda(i, i)}),
      bad("LAMBDA body failure", {}, {op(LAMBDA<Op>{{}, ut(i), ut(i), {drop, drop}})}, std::nullopt, notEnough,
          InstrTag::DROP),
  };
}

// An empty fixture; the op type it is instantiated with is the one thing that varies.
template <class Op>
class GeneralForm : public ::testing::Test {};
using OpTypes = ::testing::Types<TOp, ExpandedOp>;
// Runs the test once for each listed op type, so a row that fails for one type alone points at
// that type's support code.
TYPED_TEST_SUITE(GeneralForm, OpTypes);

TYPED_TEST(GeneralForm, Table) {
  using Op = TypeParam;
  for (const Case<Op>& c : cases<Op>()) {
    // Puts the row's name into failure messages. A failed ASSERT leaves the whole test body, so
    // later rows do not run after it.
    SCOPED_TRACE(c.name);
    // A new context for each row, so nothing a row changes can affect the next.
    TcCtx<Op> ctx = mkTestTcCtx<Op>(TypeCheckOptions{});
    // Even a single instruction is run as a block, through the sequence checker, which is what
    // makes partial results possible.
    TypeCheckedSeq<Op> r = withStackTypeCommentSeq<Op>(Checker<Op>::get(), c.code, hstFromTypes(c.in), ctx);
    switch (c.outcome) {
      case Outcome::Ok: {
        const SomeTcInstr* w = r.wellTyped();
        ASSERT_TRUE(w);
        // Must come before the output is read: code that fits any output has no particular stack
        // to compare.
        ASSERT_FALSE(w->out.isAnyOut());
        EXPECT_EQ(hstToTs(*w->out.output), c.out);
        break;
      }
      case Outcome::AnyOut: {
        const SomeTcInstr* w = r.wellTyped();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->out.isAnyOut());
        break;
      }
      case Outcome::IllTyped: case Outcome::Mixed: {
        // A typed prefix counts at the top level alone. In the MAP body failure row UNIT succeeds
        // before CAR fails, yet the result is ill-typed, since MAP is the first op of the row's
        // code.
        if (c.outcome == Outcome::IllTyped) ASSERT_TRUE(std::holds_alternative<IllTypedSeq<Op>>(r.v));
        else ASSERT_TRUE(std::holds_alternative<MixedSeq<Op>>(r.v));
        const TcErrorOf<Op>* e = r.error();
        // Unreachable code is a different kind of error, so the row's context, type error and
        // instruction tag are not compared here.
        if (const auto* u = e->template get<TcUnreachableCode>()) {
          ASSERT_FALSE(u->ops.empty());
          // Relies on the first op being the one that does not return. For fail, drop, swap the
          // unreachable ops are drop and swap, that is 3 - 1 = 2.
          EXPECT_EQ(u->ops.front(), c.code[1]);
          EXPECT_EQ(u->ops.size(), c.code.size() - 1);
          break;
        }
        const auto* f = e->template get<TcFailedOnInstr>();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->context, c.ctx);
        // Some failures carry just a context, such as a MAP body that drops its element and leaves
        // an empty stack. Comparing presence first makes both sides readable below.
        ASSERT_EQ(f->err.has_value(), c.err.has_value());
        if (c.err) {
          EXPECT_TRUE(*f->err == *c.err) << buildTcTypeError(*f->err);
        }
        // The tag can be dereferenced because the helper for failing rows sets it each time.
        EXPECT_EQ(f->instr.tag(), *c.failedInstr);
        break;
      }
    }
  }
}

}  // namespace tc_test
