/*
 * Checks the pieces the typechecking rules are built on: type stacks and their kept copies,
 * comparisons, conversion between ops and values, sequencing of partial results, stack comments,
 * source locations and parameter types. Failures travel in two forms here, either inside a
 * TypeCheckedSeq or thrown and caught again by runTc, and the sequencing test covers the passage
 * between them. The small helpers at the top give the tests a common instruction, error and typed
 * result, which are compared by value to see what came through.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tarvek/michelson/type_check/frame.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace type_check_frame_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::type_check;
using tarvek::util::show;
using typed::TInt;
using typed::TNat;
using untyped::ExpandedOp;
using Op = ExpandedOp;

ErrorSrcPos pos(std::uint64_t l, std::uint64_t c) { return ErrorSrcPos{SrcPos{Pos{l}, Pos{c}}}; }
untyped::InstrAbstract<Op> drop() { return untyped::DROP<Op>{}; }
TcError someError() { return TcContractError<Op>{"e", std::nullopt}; }
// Needs a stack with at least one cell, since the output is what lies below the top.
SomeTcInstr dropResult(const HST& s) { return SomeTcInstr{s, withOutput(typed::DROP(), s.rest())}; }
TcCtx<Op> testCtx(TypeCheckOptions o = {}) { return mkTestTcCtx<Op>(o); }

// The stack an error keeps is a copy of its own, which other threads may copy while the
// typechecking thread goes on with the stack it came from.
TEST(TcFrame, AnErrorsStackIsACopyThreadsMayShare) {
  HST s = SNil().push(TNat()).push(TInt());
  // Keeping a stack copies its cells: the types stay equal, yet sameAs tells the two apart.
  SomeHST kept{s};
  EXPECT_FALSE(kept.hst.sameAs(s));
  EXPECT_EQ(hstToTs(kept.hst), hstToTs(s));
  // Keeping a stack that is already a kept copy does not copy it again; the new holder has the
  // same cells.
  EXPECT_TRUE(SomeHST{kept.hst}.hst.sameAs(kept.hst));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&kept] {
      // Each round copies the holder and pushes onto the copy, giving depth 2 + 1 = 3. No lock
      // guards this, so the test depends on kept having no unsynchronised state in common with s.
      for (int k = 0; k < 20000; ++k) {
        SomeHST copy = kept;
        HST more = copy.hst.push(TInt());
        ASSERT_EQ(more.depth(), 3u);
      }
    });
  // Pushing a cell and taking the rest leaves the same types, but keeps this thread busy on the
  // original cells while the others use the copy.
  for (int k = 0; k < 20000; ++k) s = s.push(TNat()).rest();
  // The threads hold kept by reference, so they must end before it goes out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(hstToTs(kept.hst), (std::vector<typed::T>{TInt(), TNat()}));
}

TEST(TcFrame, Stacks) {
  HST s = SNil().push(TNat()).push(TInt());
  EXPECT_EQ(hstDepth(s), 2u);
  EXPECT_EQ(hstDepth(SNil()), 0u);
  EXPECT_TRUE(hstToTs(SNil()).empty());
  // Lists and printed forms start at the top of the stack, so the cell pushed last comes first.
  EXPECT_EQ(hstToTs(s), (std::vector<typed::T>{TInt(), TNat()}));
  EXPECT_EQ(buildHST(s), "[ int, nat ]");
  EXPECT_EQ(buildHST(SNil().push(TInt())), "[ int ]");
  EXPECT_EQ(buildHST(SNil()), "[]");
  EXPECT_EQ(show(s), "(STInt,Dict) ::& ((STNat,Dict) ::& SNil)");
  EXPECT_EQ(show(SomeHST{SNil()}), "SomeHST SNil");
  EXPECT_EQ(show(SomeHST{SNil().push(TInt())}), "SomeHST ((STInt,Dict) ::& SNil)");
  // Equality of kept stacks goes by their types: one is pushed cell by cell, the other is built
  // from a list given top first.
  EXPECT_TRUE(eqSomeHST(SomeHST{s}, SomeHST{hstFromTypes({TInt(), TNat()})}));
  EXPECT_FALSE(eqSomeHST(SomeHST{s}, SomeHST{SNil().push(TInt())}));
  EXPECT_EQ(s.at(1), TNat());
  // Dropping one cell removes the int at the top and leaves the nat.
  EXPECT_EQ(hstToTs(s.drop(1)), std::vector<typed::T>{TNat()});
  EXPECT_EQ(show(SomeTcInstr{s, AnyOutInstr(typed::DROP())}).substr(0, 1), "(");
}

// The rules' view of a stack: cells by index, walks from any cell to the bottom, lists.
TEST(TcFrame, StackTypesView) {
  // Unit is pushed first and so sits at the bottom, at index 2.
  HST s = SNil().push(typed::TUnit()).push(TNat()).push(TInt());
  Stk v(s);
  EXPECT_EQ(v.size(), 3u);
  EXPECT_FALSE(v.empty());
  EXPECT_EQ(v[0], TInt());
  EXPECT_EQ(v[2], typed::TUnit());
  EXPECT_EQ(v.toVector(), (std::vector<typed::T>{TInt(), TNat(), typed::TUnit()}));
  // Starting at begin() + 1 skips the top int and walks nat, then unit; three steps from begin()
  // reach end().
  EXPECT_EQ(std::vector<typed::T>(v.begin() + 1, v.end()), (std::vector<typed::T>{TNat(), typed::TUnit()}));
  EXPECT_EQ(std::vector<typed::T>(v.begin(), v.begin() + 2), (std::vector<typed::T>{TInt(), TNat()}));
  EXPECT_TRUE(v.begin() + 3 == v.end());
  EXPECT_EQ(std::distance(v.begin(), v.end()), 3);
  HST nil;
  EXPECT_TRUE(Stk(nil).empty());
  EXPECT_TRUE(Stk(nil).begin() == Stk(nil).end());
  EXPECT_TRUE(Stk(nil).toVector().empty());
}

TEST(TcFrame, LongStackIsFreedWithoutRecursion) {
  HST s;
  // Builds a chain of a million cells. If freeing one cell freed the next by a nested call, the
  // assignment below would need a million frames and overflow the call stack.
  for (int i = 0; i < 1000000; ++i) s = s.push(TInt());
  EXPECT_EQ(s.depth(), 1000000u);
  s = HST();
  EXPECT_TRUE(s.empty());
}

TEST(TcFrame, Comparisons) {
  // These comparisons return an optional error, so a false result means the stacks are equal.
  EXPECT_FALSE(eqStackTypes(SNil(), SNil()));
  auto e = eqStackTypes(SNil().push(TInt()), SNil());
  ASSERT_TRUE(e);
  // The error lists the second argument's types first: comparing [int] with [] gives ({}, {int}).
  // The eqType check below shows the same swap.
  EXPECT_EQ(*e, mkStackEqError({}, {TInt()}));
  EXPECT_EQ(*eqHSTOrError(TNat(), SNil()), mkStackEqError({TNat()}, {}));
  // The stack must be exactly one cell of the given type; a second nat below the first is already
  // an error.
  EXPECT_TRUE(eqHSTOrError(TNat(), SNil().push(TNat()).push(TNat())));
  EXPECT_FALSE(eqHSTOrError(TNat(), SNil().push(TNat())));
  EXPECT_EQ(*eqType(TInt(), TNat()), mkTypeEqError(TNat(), TInt()));
  EXPECT_FALSE(eqType(TInt(), TInt()));
}

TEST(TcFrame, StrictlyAscending) {
  auto less = [](int a, int b) { return a < b; };
  auto txt = [](int a) { return std::to_string(a); };
  // With no entry or a single one there is no neighbouring pair to compare, so the order holds.
  EXPECT_FALSE(ensureStrictlyAscending(std::vector<int>{}, less, txt));
  EXPECT_FALSE(ensureStrictlyAscending(std::vector<int>{5}, less, txt));
  // The pair 1, 3 passes and 3, 2 does not, so the message names that pair.
  EXPECT_EQ(*ensureStrictlyAscending(std::vector<int>{1, 3, 2}, less, txt), "Entries are unordered (3 >= 2)");
  // Two pairs are out of order, and the first of them, 3 and 2, is the one reported.
  EXPECT_EQ(*ensureStrictlyAscending(std::vector<int>{3, 2, 1}, less, txt), "Entries are unordered (3 >= 2)");
  // Equal neighbours fail too, since the order is strict; this is how duplicates are caught.
  EXPECT_EQ(*ensureStrictlyAscending(std::vector<int>{4, 4}, less, txt), "Entries are unordered (4 >= 4)");
}

TEST(TcFrame, OpsAndValues) {
  using V = untyped::Value<Op>;
  // The empty block and the empty value convert into each other in both directions.
  Op empty = untyped::SeqExOp({});
  EXPECT_EQ(*opsToValue(empty), untyped::ValueNil<Op>());
  EXPECT_EQ(*valueToOps(untyped::ValueNil<Op>()), empty);
  Op nested = untyped::WithSrcExOp(pos(1, 1), untyped::SeqExOp({empty, untyped::WithSrcExOp(pos(2, 2), empty)}));
  // Source positions are looked through, at the outer level and inside, and do not appear in the
  // value.
  EXPECT_EQ(*opsToValue(nested), untyped::ValueSeq<Op>({untyped::ValueNil<Op>(), untyped::ValueNil<Op>()}));
  // A block that holds an instruction is code, kept as it is; a bare op is no value.
  Op code = untyped::SeqExOp({empty, untyped::PrimExOp(drop())});
  EXPECT_EQ(*opsToValue(code), untyped::ValueLambda<Op>({empty, untyped::PrimExOp(drop())}));
  // The outer block holds no instruction directly, just another block, so it becomes a sequence
  // whose one element is the code.
  EXPECT_EQ(*opsToValue(untyped::SeqExOp({code})), untyped::ValueSeq<Op>({*opsToValue(code)}));
  EXPECT_FALSE(opsToValue(untyped::PrimExOp(drop())));
  // One element that is not a block, here the integer, makes the whole conversion fail; there is
  // no partial result.
  EXPECT_FALSE(valueToOps(untyped::ValueSeq<Op>({untyped::ValueNil<Op>(), untyped::ValueInt<Op>(1)})));
  // Going to a value and back keeps the nesting but loses the source positions, so the result is
  // two plain empty blocks.
  EXPECT_EQ(*valueToOps(*opsToValue(nested)), untyped::SeqExOp({empty, empty}));
  EXPECT_EQ(*valueToOps(untyped::ValueSeq<Op>({untyped::ValueNil<Op>(), *opsToValue(code)})),
            untyped::SeqExOp({empty, code}));
  EXPECT_EQ(*opSrcPos(nested), pos(1, 1));
  // The position is read from the op's own wrapper; one on an op inside the block is not picked
  // up.
  EXPECT_FALSE(opSrcPos(untyped::SeqExOp({untyped::WithSrcExOp(pos(1, 1), empty)})));
  (void)V{};
}

TEST(TcFrame, Sequencing) {
  HST s = SNil().push(TInt()).push(TInt());
  // Rebuilds the surrounding instruction, here DIP, around nested ops in whatever state they are
  // in, so a failure can show how far checking got.
  auto wrap = [](std::vector<TypeCheckedOp<Op>> ops) {
    return untyped::InstrAbstract<TypeCheckedOp<Op>>(untyped::DIP<TypeCheckedOp<Op>>{std::move(ops)});
  };
  // A body that failed part way: one typed instruction, the error, then two ops that were not
  // typechecked.
  TypeCheckedSeq<Op> mixed = MixedSeq<Op>{dropResult(s), someError(),
                                          {mkNonTypedInstr<Op>(untyped::PrimExOp(drop())),
                                           mkNonTypedInstr<Op>(untyped::PrimExOp(drop()))}};
  bool ran = false;
  // The continuation stands for the rest of the rule and must not run, as the body has no complete
  // type.
  auto r = bindTypeCheckedSeq<Op>(mixed, wrap, [&](const SomeTcInstr&) -> TypeCheckedSeq<Op> {
    ran = true;
    return WellTypedSeq<Op>{dropResult(s)};
  });
  EXPECT_FALSE(ran);
  const auto* ill = std::get_if<IllTypedSeq<Op>>(&r.v);
  ASSERT_TRUE(ill);
  EXPECT_EQ(ill->error, someError());
  ASSERT_EQ(ill->instrs.size(), 1u);
  const auto& semi = std::get<SemiTypedInstr<Op>>(ill->instrs[0].v);
  const auto& nestedOps = semi.instr.get<untyped::DIP<TypeCheckedOp<Op>>>()->ops;
  // One typed prefix and two untyped ops make three, in their source order, so the first is well
  // typed and the second is not.
  ASSERT_EQ(nestedOps.size(), 3u);
  EXPECT_TRUE(nestedOps[0].isWellTyped());
  EXPECT_FALSE(nestedOps[1].isWellTyped());

  TypeCheckedSeq<Op> emptyIll = IllTypedSeq<Op>{someError(), {}};
  // With neither a prefix nor remaining ops, the wrapper is still called, with an empty list.
  auto r2 = bindTypeCheckedSeq<Op>(emptyIll, wrap, [](const SomeTcInstr& x) -> TypeCheckedSeq<Op> {
    return WellTypedSeq<Op>{x};
  });
  EXPECT_TRUE(std::get<SemiTypedInstr<Op>>(std::get<IllTypedSeq<Op>>(r2.v).instrs[0].v)
                  .instr.get<untyped::DIP<TypeCheckedOp<Op>>>()->ops.empty());

  TypeCheckedSeq<Op> good = WellTypedSeq<Op>{dropResult(s)};
  // Here the body is fine and the rule fails afterwards by throwing. The throw becomes an
  // ill-typed result that still holds the body as one typed op.
  auto r3 = bindTypeCheckedSeqOp<Op>(good, wrap, [&](const SomeTcInstr&) -> SomeTcInstr {
    throwTcError<Op>(someError());
  });
  const auto& ill3 = std::get<IllTypedSeq<Op>>(r3.v);
  const auto& ops3 = std::get<SemiTypedInstr<Op>>(ill3.instrs[0].v).instr.get<untyped::DIP<TypeCheckedOp<Op>>>()->ops;
  ASSERT_EQ(ops3.size(), 1u);
  EXPECT_TRUE(ops3[0].isWellTyped());
  auto r4 = bindTypeCheckedSeqOp<Op>(good, wrap, [&](const SomeTcInstr& x) { return x; });
  EXPECT_TRUE(r4.wellTyped());

  // The first function is a check that runs before the rule proper. Its throw stops the second
  // from running, and the instruction is kept untyped, since nothing of it was checked.
  auto r5 = nonTypedSeq<Op>(drop(), [] { throwTcError<Op>(someError()); }, [&]() -> TypeCheckedSeq<Op> {
    ran = true;
    return good;
  });
  EXPECT_FALSE(ran);
  const auto& nt = std::get<NonTypedInstr<Op>>(std::get<IllTypedSeq<Op>>(r5.v).instrs.at(0).v);
  EXPECT_EQ(nt.op, untyped::PrimExOp(drop()));
  // When the first function returns a value, the second receives it; when it returns nothing, as
  // above, the second takes no argument.
  auto r6 = nonTypedSeq<Op>(drop(), [] { return 5; }, [&](int v) -> TypeCheckedSeq<Op> {
    EXPECT_EQ(v, 5);
    return good;
  });
  EXPECT_TRUE(r6.wellTyped());

  // failOnPartial throws the error held in a mixed result, and runTc turns the throw back into a
  // returned failure.
  auto failed = runTc<Op>([&] { return failOnPartial(mixed); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), someError());
  // Flattened into ops, the mixed result gives its typed prefix plus the two remaining ops; the
  // error itself is not among them.
  EXPECT_EQ(typeCheckedSeqToOps(mixed).size(), 3u);
  EXPECT_TRUE(typeCheckedSeqToOps(emptyIll).empty());
}

TEST(TcFrame, FailuresCarryTheCurrentPosition) {
  auto c = testCtx();
  HST s = SNil().push(typed::TBigMap(TInt(), TInt()));
  // A big map is not comparable, so the check throws. The position in the error comes from the
  // context passed in, so a caller has to update the context before checking.
  auto r = runTc<Op>([&] { requireComparable(c.withErrorPos(pos(3, 4)), s, s.top(), drop()); });
  ASSERT_FALSE(r);
  const auto* f = r.error().get<TcFailedOnInstr>();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->pos, pos(3, 4));
  EXPECT_EQ(f->context, TypeContext::ComparisonArguments);
  // The type context already tells why the check failed, so no separate type error is attached.
  EXPECT_FALSE(f->err);
  EXPECT_TRUE(runTc<Op>([&] { requireComparable(c, s, TInt(), drop()); }));
  // The optional error from eqType is thrown as a failure on the instruction, with the type error
  // kept inside.
  auto r2 = runTc<Op>([&] { liftInstrTypeError(c, drop(), s, std::nullopt, eqType(TInt(), TNat())); });
  EXPECT_EQ(*r2.error().get<TcFailedOnInstr>()->err, mkTypeEqError(TNat(), TInt()));
}

TEST(TcFrame, StackTypeComments) {
  HST s = SNil().push(TInt());
  TypeCheckOptions on{true, false};
  SomeTcInstr off = withStackTypeComment(TypeCheckOptions{}, s, withOutput(typed::DROP(), SNil()));
  EXPECT_EQ(off.out.instr, typed::DROP());
  // A sequence made of nothing but Nops, even nested ones, gets no comment: the first child is
  // still the Nop it started with.
  SomeTcInstr nop = withStackTypeComment(on, s, withOutput(typed::Seq(typed::Nop(), typed::Nested(typed::Nop())), s));
  EXPECT_EQ(nop.out.instr->op, typed::InstrOp::Seq);
  EXPECT_EQ(nop.out.instr->c1, typed::Nop());
  // The comment goes before the instruction and records the input stack: it says [int], although
  // DROP leaves an empty stack.
  SomeTcInstr d = withStackTypeComment(on, s, withOutput(typed::DROP(), SNil()));
  ASSERT_EQ(d.out.instr->op, typed::InstrOp::Seq);
  EXPECT_EQ(d.out.instr->c2, typed::DROP());
  const auto& ct = std::get<typed::CommentType>(d.out.instr->c1->ext().payload);
  EXPECT_EQ(ct.kind, typed::CommentTypeKind::StackTypeComment);
  EXPECT_EQ(ct.stack, std::vector<typed::T>{TInt()});
  // Code that does not return gets its comment as well, and must stay marked as fitting any output
  // stack.
  SomeTcInstr f = withStackTypeComment(on, s, AnyOutInstr(typed::FAILWITH(TInt(), typed::ConstantScope{TInt()})));
  EXPECT_TRUE(f.out.isAnyOut());
  EXPECT_EQ(f.out.instr->op, typed::InstrOp::Seq);
}

TEST(TcFrame, LocationWrapping) {
  HST s = SNil().push(TInt());
  TypeCheckedSeq<Op> w = WellTypedSeq<Op>{dropResult(s)};
  // For code that returns, the innermost location wins: wrapping with (1,1) and then (2,2) leaves
  // one wrapper at (1,1) directly around DROP.
  auto twice = wrapWithLocSeq(pos(2, 2), wrapWithLocSeq(pos(1, 1), w));
  const auto& i = twice.wellTyped()->out.instr;
  ASSERT_EQ(i->op, typed::InstrOp::WithLoc);
  EXPECT_EQ(i->srcPos(), pos(1, 1));
  EXPECT_EQ(i->c1, typed::DROP());
  TypeCheckedSeq<Op> f = WellTypedSeq<Op>{SomeTcInstr{s, AnyOutInstr(typed::DROP())}};
  // For code that does not return, both wrappers stay, with the later (2,2) outside and (1,1)
  // within.
  auto f2 = wrapWithLocSeq(pos(2, 2), wrapWithLocSeq(pos(1, 1), f));
  const auto& j = f2.wellTyped()->out.instr;
  EXPECT_EQ(j->srcPos(), pos(2, 2));
  EXPECT_EQ(j->c1->srcPos(), pos(1, 1));
  // A failed result has no typed instruction to attach a location to and stays ill-typed.
  TypeCheckedSeq<Op> ill = IllTypedSeq<Op>{someError(), {}};
  EXPECT_TRUE(std::holds_alternative<IllTypedSeq<Op>>(wrapWithLocSeq(pos(1, 1), ill).v));
}

TEST(TcFrame, ParamTypes) {
  using namespace untyped;
  auto bad = someParamTypeFromUntyped(mkParameterType(mkTy(untyped::T(TKind::TOperation))));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), mkUnsupportedTypeForScope(typed::TOperation(), BadTypeForScope::BtIsOperation));
  // Both arms of the or carry the field name a, so the type alone is not enough: the names are
  // also checked for duplicates when the parameter is built.
  Ty dup = mkTy(TOr(FieldAnn{"a"}, FieldAnn{"a"}, intTy(), natTy()));
  auto d = someParamTypeFromUntyped(mkParameterType(dup));
  ASSERT_FALSE(d);
  EXPECT_TRUE(d.error().get<IllegalParamDecl>());
  // The root annotation is part of a parameter type's identity: two int parameters differ if just
  // one has a root name.
  auto p1 = someParamTypeFromUntyped(mkParameterType(intTy(), FieldAnn{"r"}));
  auto p2 = someParamTypeFromUntyped(mkParameterType(intTy()));
  ASSERT_TRUE(p1 && p2);
  EXPECT_FALSE(*p1 == *p2);
  EXPECT_EQ(buildSomeParamType(*p2), "int");
}

}  // namespace type_check_frame_test
}  // namespace
