/*
 * Exercises the rules for extension instructions: matching a stack against a type pattern,
 * resolving stack references in a print comment, and typechecking the instruction itself. The
 * pattern and print tests call their functions directly, while the last test goes through ext,
 * which fixes the error position and supplies both checkers. The block checker handed in returns a
 * prepared result, so a TEST_ASSERT body is not really typechecked: each case picks the body's
 * outcome and looks at how the rule reacts.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/type_check/ext.hpp"

namespace {
namespace type_check_ext_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::type_check;
using untyped::ExpandedOp;
using Op = ExpandedOp;
namespace ty = typed;
namespace ut = untyped;

// Builds the pattern from its tail, walking xs backwards, so xs[0] ends up outermost and stands
// for the top of the stack. An open pattern ends in StkRest and admits more cells below; a closed
// one fixes the depth.
ut::StackTypePattern pat(std::vector<ut::TyVar> xs, bool open) {
  ut::StackTypePattern p = open ? ut::StkRest() : ut::StkEmpty();
  for (auto it = xs.rbegin(); it != xs.rend(); ++it) p = ut::StkCons(*it, p);
  return p;
}
ut::TyVar var(const char* n) { return ut::VarID(ut::Var{n}); }

TEST(TcExt, StackPatterns) {
  // The last push is the top, so cell 0 is int and cell 1 is nat in the matches below.
  HST s = SNil().push(ty::TNat()).push(ty::TInt());
  EXPECT_TRUE(matchStackTypePattern(ut::StkRest(), SNil()));
  EXPECT_TRUE(matchStackTypePattern(ut::StkEmpty(), SNil()));
  EXPECT_FALSE(matchStackTypePattern(ut::StkEmpty(), s));
  auto two = pat({var("a"), var("b")}, false);
  EXPECT_TRUE(matchStackTypePattern(two, s));
  EXPECT_EQ(matchStackTypePattern(two, SNil().push(ty::TInt())).error(), ExtError{LengthMismatch{two}});
  // Cell 0 binds a to int, then cell 1 offers nat for the same variable, so the mismatch is
  // reported at index 1.
  auto same = pat({var("a"), var("a")}, true);
  auto e = matchStackTypePattern(same, s);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), (ExtError{TypeMismatch{same, 1, mkTypeEqError(ty::TNat(), ty::TInt())}}));
  auto con = pat({ut::TyCon(ut::natTy()), var("x"), var("y")}, false);
  auto conMatch = matchStackTypePattern(con, s);
  ASSERT_FALSE(conMatch);
  const auto& tm = std::get<TypeMismatch>(conMatch.error().v);
  EXPECT_EQ(tm.index, 0);
  // One variable with an open tail takes the int; the nat cell left over comes back as the
  // remaining stack.
  auto bound = matchStackTypePattern(pat({var("a")}, true), s);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->vars.at(ut::Var{"a"}), ut::intTy());
  EXPECT_EQ(hstToTs(bound->stack->hst), std::vector<ty::T>{ty::TNat()});
}

TEST(TcExt, PrintReferences) {
  HST s = SNil().push(ty::TInt());
  ut::PrintComment ok{{std::string("x"), ut::StackRef{0}}};
  EXPECT_TRUE(resolvePrintComment(s, ok));
  // Both references are out of range at depth 1, where 0 is the sole valid index; the error names
  // the first one met.
  ut::PrintComment bad{{ut::StackRef{1}, ut::StackRef{5}}};
  EXPECT_EQ(resolvePrintComment(s, bad).error(), (ExtError{InvalidStackReference{ut::StackRef{1}, StackSize{1}}}));
  EXPECT_EQ(resolvePrintComment(SNil(), ut::PrintComment{{ut::StackRef{0}}}).error(),
            (ExtError{InvalidStackReference{ut::StackRef{0}, StackSize{0}}}));
}

// The block's outcome is fixed by the test.
struct FakeSeq {
  TypeCheckedSeq<Op> result;
  SeqTypeChecker<Op> fn() const {
    // The result is captured by copy because ext calls fn on a temporary, which is gone before the
    // function runs.
    return [r = result](const OpTypeChecker<Op>&, const std::vector<Op>&, const HST&, const TcCtx<Op>&) { return r; };
  }
};
// Throws to show that the rules leave nested code to the block checker and do not call the per-op
// checker themselves.
const OpTypeChecker<Op> noCheck = [](const Op&, const HST&, const TcCtx<Op>&) -> TypeCheckedSeq<Op> {
  throw std::logic_error("not called");
};

TypeCheckedSeq<Op> ext(const ut::ExtInstrAbstract<Op>& e, const HST& s, const TypeCheckedSeq<Op>& code) {
  auto ctx = mkTestTcCtx<Op>({}).withErrorPos(ErrorSrcPos{SrcPos{Pos{4}, Pos{2}}});
  return typeCheckExtension<Op>(ctx, noCheck, FakeSeq{code}.fn(), e, s);
}

// Gives an empty text for no error and "?" for an error of another kind, so either case fails the
// comparison at the call. The position checked here must stay equal to the one ext puts in the
// context.
std::string extErrorText(const TypeCheckedSeq<Op>& r) {
  const TcError* e = r.error();
  if (!e) return "";
  const auto* x = e->get<TcExtError>();
  if (!x) return "?";
  EXPECT_EQ(x->pos, (ErrorSrcPos{SrcPos{Pos{4}, Pos{2}}}));
  return buildExtError(x->err);
}

TEST(TcExt, Rules) {
  HST s = SNil().push(ty::TInt());
  // A failing body result. Instructions without nested code still come out well typed with it,
  // which shows they ignore it.
  TypeCheckedSeq<Op> unused = IllTypedSeq<Op>{TcContractError<Op>{"x", std::nullopt}, {}};
  auto c = ext(ut::mkUCOMMENT<Op>("hi"), s, unused);
  ASSERT_TRUE(c.wellTyped());
  EXPECT_EQ(std::get<ty::CommentType>(c.wellTyped()->out.instr->ext().payload).text, "hi");
  EXPECT_TRUE(ext(ut::mkSTACKTYPE<Op>(pat({var("a")}, false)), s, unused).wellTyped());
  auto bad = ext(ut::mkSTACKTYPE<Op>(ut::StkEmpty()), s, unused);
  EXPECT_EQ(extErrorText(bad), "Unexpected length of stack: pattern [] has length 0");
  EXPECT_TRUE(std::holds_alternative<NonTypedInstr<Op>>(std::get<IllTypedSeq<Op>>(bad.v).instrs.at(0).v));
  EXPECT_EQ(extErrorText(ext(ut::mkUPRINT<Op>(ut::PrintComment{{ut::StackRef{3}}}), s, unused)),
            "InvalidStackReference: reference is out of the stack: %[3] >= stack size 1");

  auto assertWith = [&](TypeCheckedSeq<Op> code) {
    return ext(ut::mkUTEST_ASSERT<Op>(ut::TestAssert<Op>{"t", ut::PrintComment{{ut::StackRef{0}}}, {}}), s, code);
  };
  auto failing = assertWith(WellTypedSeq<Op>{SomeTcInstr{s, AnyOutInstr(ty::FAILWITH(ty::TInt(), ty::ConstantScope{ty::TInt()}))}});
  EXPECT_EQ(extErrorText(failing), "TestAssertError: TEST_ASSERT has to return Bool, but it always fails");
  // With a body already checked, the failed instruction is kept as semi-typed, unlike the
  // STACKTYPE failure above, which keeps it untyped.
  const auto& semi = std::get<SemiTypedInstr<Op>>(std::get<IllTypedSeq<Op>>(failing.v).instrs.at(0).v);
  EXPECT_EQ(semi.instr.tag(), ut::InstrTag::EXT);
  EXPECT_EQ(extErrorText(assertWith(WellTypedSeq<Op>{SomeTcInstr{s, withOutput(ty::DROP(), SNil())}})),
            "TestAssertError: TEST_ASSERT has to return Bool, but the stack is empty");
  EXPECT_EQ(extErrorText(assertWith(WellTypedSeq<Op>{SomeTcInstr{s, withOutput(ty::Nop(), s)}})),
            "TestAssertError: TEST_ASSERT has to return Bool, but returned something else");
  // The body leaves bool over int, as required. The assertion's own output is the very input
  // stack, not the body's output.
  auto good = assertWith(WellTypedSeq<Op>{SomeTcInstr{s, withOutput(ty::Nop(), s.push(ty::TBool()))}});
  ASSERT_TRUE(good.wellTyped());
  EXPECT_TRUE(good.wellTyped()->out.output->sameAs(s));
  // An error inside the body passes through unchanged and is not turned into a TestAssertError.
  auto inner = assertWith(unused);
  EXPECT_EQ(*inner.error(), TcError(TcContractError<Op>{"x", std::nullopt}));
}

}  // namespace type_check_ext_test
}  // namespace
