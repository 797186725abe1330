/*
 * Drives the checks that surround a contract's code: its declarations, its final stack, its views
 * and the types required of it. Contracts are built from untyped parts, and run typechecks them
 * with a scripted block checker whose result depends on the first op, so choosing an op chooses
 * how a block ends. The message helper then reduces the outcome to a short text to compare. With
 * the options {true, false} a failure carries the partly typed contract, where the defaults give
 * the bare error.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/type_check/contract.hpp"

namespace {
namespace type_check_contract_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::type_check;
using untyped::ExpandedOp;
using Op = ExpandedOp;
namespace ty = typed;
namespace ut = untyped;
namespace util = tarvek::util;

// The block typechecker of the tests: an op DROP leaves [pair (list operation) storage] computed
// from the input's storage, FAILWITH always fails, anything else keeps the stack; an op UNIT is
// refused. Enough to drive the contract layer, which only reads the outcome.
const OpTypeChecker<Op> noCheck = [](const Op&, const HST&, const TcCtx<Op>&) -> TypeCheckedSeq<Op> {
  // fakeSeq ignores the op checker it is given, so this throw is reached only if the contract
  // layer calls the checker itself.
  throw std::logic_error("not called");
};
SeqTypeChecker<Op> fakeSeq() {
  return [](const OpTypeChecker<Op>& check, const std::vector<Op>& ops, const HST& s, const TcCtx<Op>& c) -> TypeCheckedSeq<Op> {
    (void)check;
    (void)c;
    // An empty block types as Nop with its input as output, which lets a view without code succeed
    // when it returns its own input pair.
    if (ops.empty()) return WellTypedSeq<Op>{SomeTcInstr{s, withOutput(ty::Nop(), s)}};
    const auto* i = ut::expandedInstr(ops[0]);
    // The refused op is handed back as a non-typed op, so that a partly typed contract can still
    // show it.
    if (i && i->tag() == ut::InstrTag::UNIT)
      return IllTypedSeq<Op>{TcFailedOnInstr<Op>{*i, SomeHST{s}, {}, std::nullopt, std::nullopt}, {mkNonTypedInstr<Op>(ops[0])}};
    // AnyOutInstr names no output stack, so there is nothing to hold against the result type of
    // the contract.
    if (i && i->tag() == ut::InstrTag::FAILWITH)
      return WellTypedSeq<Op>{SomeTcInstr{s, AnyOutInstr(ty::FAILWITH(s.top(), ty::ConstantScope{s.top()}))}};
    if (i && i->tag() == ut::InstrTag::DROP) {
      // The input must have a pair on top. For parameter unit and storage int the top is pair unit
      // int, ty2 is int, and the output becomes [pair (list operation) int].
      HST out = SNil().push(ty::TPair(ty::TList(ty::TOperation()), s.top().ty2()));
      return WellTypedSeq<Op>{SomeTcInstr{s, withOutput(ty::DROP(), out)}};
    }
    return WellTypedSeq<Op>{SomeTcInstr{s, withOutput(ty::Nop(), s)}};
  };
}

Op prim(ut::InstrAbstract<Op> i) { return ut::PrimExOp(std::move(i)); }
ut::Contract<Op> contract(ut::Ty param, ut::Ty storage, std::vector<Op> code) {
  return ut::Contract<Op>{ut::mkParameterType(std::move(param)), std::move(storage), std::move(code),
                          ut::canonicalEntryPositions(), {}};
}

util::Expected<SomeContract, TcError> run(const ut::Contract<Op>& c, TypeCheckOptions o = {}) {
  return runTc<Op>([&] { return typeCheckContractGeneric<Op>(noCheck, fakeSeq(), c, o); });
}
std::string message(const util::Expected<SomeContract, TcError>& r) {
  if (r) return "ok";
  if (const auto* e = r.error().get<TcContractError>()) return e->message;
  if (r.error().get<TcIncompletelyTyped>()) return "incomplete";
  return "other";
}

TEST(TcContract, DeclarationChecks) {
  ut::Ty op = ut::mkTy(ut::T(ut::TKind::TOperation));
  auto drop = prim(ut::DROP<Op>{});
  // The code is empty here too, yet the report is about the parameter: its declaration is checked
  // before the code.
  EXPECT_EQ(message(run(contract(op, ut::unitTy(), {}))), "illegal parameter declaration: ");
  auto empty = run(contract(ut::unitTy(), ut::unitTy(), {}));
  EXPECT_EQ(message(empty), "no instructions in contract code");
  EXPECT_EQ(empty.error().get<TcContractError>()->err, TcTypeError{EmptyCode{}});
  // A list is not comparable, so it cannot be the element of a set. The report explains this in
  // its message and leaves err empty.
  ut::Ty badSet = ut::mkTy(ut::TSet(ut::mkTy(ut::TList(ut::intTy()))));
  auto nwt = run(contract(ut::unitTy(), badSet, {drop}));
  EXPECT_EQ(message(nwt).rfind("Given type is not well typed because '", 0), 0u);
  EXPECT_FALSE(nwt.error().get<TcContractError>()->err);
  // A list of operations is a well-typed type but not a storable one. The cause names the whole
  // list type, not just the operation inside it.
  auto lo = run(contract(ut::unitTy(), ut::mkTy(ut::TList(op)), {drop}));
  EXPECT_EQ(message(lo), "contract storage type error");
  EXPECT_EQ(lo.error().get<TcContractError>()->err,
            mkUnsupportedTypeForScope(ty::TList(ty::TOperation()), BadTypeForScope::BtIsOperation));
}

TEST(TcContract, CodeAndFinalStack) {
  auto ok = run(contract(ut::unitTy(), ut::intTy(), {prim(ut::DROP<Op>{})}));
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)->storageScope.sing, ty::TInt());
  EXPECT_TRUE(run(contract(ut::unitTy(), ut::intTy(), {prim(ut::FAILWITH<Op>{})})));
  // SWAP makes fakeSeq keep the stack, so the block ends with [pair unit int] where [pair (list
  // operation) int] is required.
  auto conv = run(contract(ut::unitTy(), ut::intTy(), {prim(ut::SWAP<Op>{})}));
  EXPECT_EQ(message(conv), "contract output type violates convention:");
  EXPECT_EQ(conv.error().get<TcContractError>()->err,
            mkStackEqError({ty::TPair(ty::TList(ty::TOperation()), ty::TInt())}, {ty::TPair(ty::TUnit(), ty::TInt())}));
  auto verbose = run(contract(ut::unitTy(), ut::intTy(), {prim(ut::SWAP<Op>{})}), {true, false});
  EXPECT_EQ(message(verbose), "incomplete");
  auto bad = run(contract(ut::unitTy(), ut::intTy(), {prim(ut::UNIT<Op>{})}));
  EXPECT_TRUE(bad.error().get<TcFailedOnInstr>());
  // The wrapper keeps the original failure in inner, and the refused op still counts as the one op
  // of contractCode.
  auto badVerbose = run(contract(ut::unitTy(), ut::intTy(), {prim(ut::UNIT<Op>{})}), {true, false});
  const auto* inc = badVerbose.error().get<TcIncompletelyTyped>();
  ASSERT_TRUE(inc);
  EXPECT_TRUE(inc->inner->get<TcFailedOnInstr>());
  EXPECT_EQ(inc->contract->contractCode.size(), 1u);
}

TEST(TcContract, Views) {
  auto c = contract(ut::unitTy(), ut::intTy(), {prim(ut::DROP<Op>{})});
  auto addView = [&](const char* name, ut::Ty arg, ut::Ty ret, std::vector<Op> code) {
    c.contractViews.unViewsSet.emplace(ViewName{name}, ut::View<Op>{ViewName{name}, arg, ret, std::move(code)});
  };
  ut::Ty pairNatInt = ut::mkTy(ut::unannotatedPair(ut::natTy(), ut::intTy()));
  // A view starts from the pair of its argument and the storage, here pair nat int. Empty code
  // keeps that pair, so it has to be the return type as well.
  addView("alpha", ut::natTy(), pairNatInt, {});
  auto ok = run(c);
  ASSERT_TRUE(ok);
  EXPECT_EQ((*ok)->cViews.size(), 1u);
  // Both new views are wrong, beta in its code and gamma in its return type. The failure on an
  // instruction shows that beta is the one reported.
  addView("beta", ut::natTy(), ut::natTy(), {prim(ut::UNIT<Op>{})});
  addView("gamma", ut::natTy(), ut::natTy(), {});
  EXPECT_TRUE(run(c).error().get<TcFailedOnInstr>());
  auto v = run(c, {true, false});
  const auto* inc = v.error().get<TcIncompletelyTyped>();
  ASSERT_TRUE(inc);
  // Two views and not three: checking stops at beta, which leaves gamma out of the partly typed
  // contract.
  EXPECT_EQ(inc->contract->contractViews.size(), 2u);
  ut::View<Op> mismatch{ViewName{"m"}, ut::natTy(), ut::natTy(), {}};
  auto one = runTc<Op>([&] { return typeCheckView<Op>(mkTestTcCtx<Op>({}), ty::TInt(), noCheck, fakeSeq(), mismatch); });
  ASSERT_FALSE(one);
  const auto* ve = one.error().get<TcViewError>();
  ASSERT_TRUE(ve);
  EXPECT_EQ(ve->message, "view return type mismatch:");
  ut::View<Op> opArg{ViewName{"o"}, ut::mkTy(ut::T(ut::TKind::TOperation)), ut::natTy(), {}};
  auto two = runTc<Op>([&] { return typeCheckView<Op>(mkTestTcCtx<Op>({}), ty::TInt(), noCheck, fakeSeq(), opArg); });
  EXPECT_EQ(two.error().get<TcViewError>()->message, "parameter type error in view");
}

TEST(TcContract, RequiredTypes) {
  // Neither nat matches the contract, whose parameter is unit and storage int. The parameter
  // mismatch is the one reported, so it is compared first.
  auto c = contract(ut::unitTy(), ut::intTy(), {prim(ut::DROP<Op>{})});
  auto r = runTc<Op>([&] { return checkContractTypesGeneric<Op>(ty::TNat(), ty::TNat(), noCheck, fakeSeq(), c, {}); });
  ASSERT_FALSE(r);
  const auto* e = r.error().get<TcContractError>();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message, "error in contract type");
  EXPECT_EQ(e->err, (TcTypeError{UnexpectedTopLevelType{TopLevelType::TltParameterType,
                                                        util::MkMismatchError(ty::TNat(), ty::TUnit())}}));
}

}  // namespace type_check_contract_test
}  // namespace
