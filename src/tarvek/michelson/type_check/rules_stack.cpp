// Typing rules of the stack instructions and of the instructions that build options, pairs,
// unions and lists, with FAILWITH, CAST, RENAME, NEVER, EXEC and APPLY.

#include "tarvek/michelson/type_check/instr_rule.hpp"
#include "tarvek/michelson/typed/extract.hpp"

namespace tarvek::michelson::type_check {

using namespace rule_detail;
using untyped::InstrTag;
using util::peanoNatural;
namespace ty = typed;

// ---- dropping, duplicating, reordering -----------------------------------------------------------

RuleOut ruleDROP(const Stk& s) {
  need(s, 1);
  return out(ty::DROP(), 1, {});
}

RuleOut ruleDROPN(const Stk& s, std::uint64_t n) {
  // The walk meets the bottom of the stack before the count reaches zero.
  if (n > s.size()) failNotEnoughItems();
  // n = 0 is allowed and leaves the stack as it is; n equal to the stack size empties it. The cast
  // cannot lose bits, as n is already bounded by s.size().
  return out(ty::DROPN(peanoNatural(n)), static_cast<std::size_t>(n), {});
}

// A type that contains a ticket anywhere is refused, since tickets must not be duplicated. DUP and
// DUP n both get their scope evidence here.
ty::DupableScope requireDupable(T t) {
  if (ty::containsTicket(t)) failRule(unsupportedType(t, ty::BadTypeForScope::BtHasTicket));
  return ty::DupableScope{t};
}

RuleOut ruleDUP(const Stk& s, const VarAnn& va) {
  need(s, 1);
  return out(ty::AnnDUP(requireDupable(s[0]), varAnns(va)), 0, {s[0]});
}

// Counts from 1, so DUP 1 copies the same cell as DUP. On an empty stack the missing cell is
// checked before n, so even n = 0 is first held to the depth check.
RuleOut ruleDUPN(const Stk& s, const VarAnn& va, std::uint64_t n) {
  need(s, 1);
  if (n == 0) failRule(invalidInstruction("'DUP n' expects n > 0"));
  if (n > s.size()) failNotEnoughItems();
  T x = s[static_cast<std::size_t>(n - 1)];
  return out(ty::AnnDUPN(requireDupable(x), varAnns(va), peanoNatural(n)), 0, {x});
}

RuleOut ruleSWAP(const Stk& s) {
  need(s, 2);
  return out(ty::SWAP(), 2, {s[1], s[0]});
}

// Moves the cell at index n to the top. With n = 2 on {a, b, c, d}, push is {c, a, b} and three
// cells are dropped, which gives {c, a, b, d}.
RuleOut ruleDIG(const Stk& s, std::uint64_t n) {
  need(s, 1);
  // n is an index from 0, so n equal to the size is already out of range, unlike in DROP n and DUP
  // n.
  if (n >= s.size()) failNotEnoughItems();
  auto k = static_cast<std::size_t>(n);
  std::vector<T> push{s[k]};
  push.insert(push.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k));
  return out(ty::DIG(peanoNatural(n)), k + 1, std::move(push));
}

// The inverse of DIG: with n = 2 on {a, b, c, d}, push is {b, c, a} and the result {b, c, a, d}.
// For n = 0 the range is empty and the top is pushed back alone.
RuleOut ruleDUG(const Stk& s, std::uint64_t n) {
  need(s, 1);
  if (n >= s.size()) failNotEnoughItems();
  auto k = static_cast<std::size_t>(n);
  std::vector<T> push(s.begin() + 1, s.begin() + static_cast<std::ptrdiff_t>(k) + 1);
  push.push_back(s[0]);
  return out(ty::DUG(peanoNatural(n)), k + 1, std::move(push));
}

// ---- options and unit --------------------------------------------------------------------------

RuleOut ruleSOME(const Stk& s, const TypeAnn& ta, const VarAnn& va) {
  need(s, 1);
  return out(ty::AnnSOME(anns({annElem(ta), annElem(va)})), 1, {ty::TOption(s[0])});
}

RuleOut ruleNONE(const Stk&, const TypeAnn& ta, const VarAnn& va, const untyped::Ty& tyArg) {
  ty::SomeTypedInfo e = ty::someTypedInfoOf(tyArg);
  // The argument comes from the code and not from the stack, so nothing has vouched for it yet and
  // it is checked here.
  requireWellTyped(e.sing);
  return out(ty::AnnNONE(e.sing, anns({annElem(ta), annElem(va), notesElem(e.notes)})), 0,
             {ty::TOption(e.sing)});
}

RuleOut ruleUNIT(const Stk&, const TypeAnn& ta, const VarAnn& va) {
  return out(ty::AnnUNIT(anns({annElem(ta), annElem(va)})), 0, {ty::TUnit()});
}

// ---- pairs ---------------------------------------------------------------------------------------

RuleOut rulePAIR(const Stk& s, const TypeAnn& ta, const VarAnn& va, const FieldAnn& fa1,
                 const FieldAnn& fa2) {
  need(s, 2);
  T p = ty::TPair(s[0], s[1]);
  requireWellTyped(p);
  return out(ty::AnnPAIR(anns({annElem(ta), annElem(va), annElem(fa1), annElem(fa2)})), 2, {p});
}

RuleOut ruleUNPAIR(const Stk& s, const VarAnn& va1, const VarAnn& va2, const FieldAnn& fa1,
                   const FieldAnn& fa2) {
  need(s, 1);
  if (!is(s[0], K::TPair)) wrongTypes(InstrTag::UNPAIR);
  return out(ty::AnnUNPAIR(anns({annElem(va1), annElem(va2), annElem(fa1), annElem(fa2)})), 1,
             {s[0].ty1(), s[0].ty2()});
}

RuleOut rulePAIRN(const Stk& s, const VarAnn& va, std::uint64_t n) {
  // Must precede the indexing below: with n at least 2 and no larger than the stack, k - 1 is a
  // valid cell.
  if (n < 2) failRule(invalidInstruction("'PAIR n' expects n \u2265 2"));
  if (n > s.size()) failNotEnoughItems();
  auto k = static_cast<std::size_t>(n);
  T comb = s[k - 1];
  // Builds a right comb from the deepest cell up. For n = 3 on {a, b, c}, comb starts as c,
  // becomes pair b c, then pair a (pair b c). Each step is checked, so a bad inner pair is
  // reported before the outer one is built.
  for (std::size_t i = k - 1; i-- > 0;) {
    comb = ty::TPair(s[i], comb);
    requireWellTyped(comb);
  }
  return out(ty::AnnPAIRN(varAnns(va), peanoNatural(n)), k, {comb});
}

RuleOut ruleUNPAIRN(const Stk& s, std::uint64_t n) {
  need(s, 1);
  if (n < 2) failRule(invalidInstruction("UNPAIR expects an argument of at least 2."));
  std::vector<T> parts;
  T cur = s[0];
  // Takes one left component per level and, at level 2, the remainder too, which makes n parts.
  // For n = 3 on pair a (pair b c), level 3 gives a and level 2 gives b and c. A remainder that is
  // itself a pair stays whole.
  for (std::uint64_t level = n; level >= 2; --level) {
    // The text names all n components, even when the walk fails at a deeper level.
    if (!is(cur, K::TPair)) failRule(unexpectedType({{pairNTypeText(n)}}));
    parts.push_back(cur.ty1());
    cur = cur.ty2();
    if (level == 2) parts.push_back(cur);
  }
  return out(ty::UNPAIRN(peanoNatural(n)), 1, std::move(parts));
}

RuleOut ruleCAR(const Stk& s, const VarAnn& va, const FieldAnn& fa) {
  need(s, 1);
  if (!is(s[0], K::TPair)) wrongTypes(InstrTag::CAR);
  return out(ty::AnnCAR(anns({annElem(va), annElem(fa)})), 1, {s[0].ty1()});
}

RuleOut ruleCDR(const Stk& s, const VarAnn& va, const FieldAnn& fa) {
  need(s, 1);
  if (!is(s[0], K::TPair)) wrongTypes(InstrTag::CDR);
  return out(ty::AnnCDR(anns({annElem(va), annElem(fa)})), 1, {s[0].ty2()});
}

// ---- unions and lists ------------------------------------------------------------------------------

namespace {

// Shared by LEFT and RIGHT. The stack supplies one side of the union and the type argument the
// other: with nat on top and argument string, LEFT gives or nat string and RIGHT gives or string
// nat.
RuleOut injection(bool left, const Stk& s, const TypeAnn& ta, const VarAnn& va,
                  const FieldAnn& fa1, const FieldAnn& fa2, const untyped::Ty& tyArg) {
  need(s, 1);
  ty::SomeTypedInfo b = ty::someTypedInfoOf(tyArg);
  requireWellTyped(b.sing);
  ty::AnnsArg a = anns({annElem(ta), annElem(va), annElem(fa1), annElem(fa2), notesElem(b.notes)});
  if (left) return out(ty::AnnLEFT(b.sing, std::move(a)), 1, {ty::TOr(s[0], b.sing)});
  return out(ty::AnnRIGHT(b.sing, std::move(a)), 1, {ty::TOr(b.sing, s[0])});
}

}  // namespace

RuleOut ruleLEFT(const Stk& s, const TypeAnn& ta, const VarAnn& va, const FieldAnn& fa1,
                 const FieldAnn& fa2, const untyped::Ty& tyArg) {
  return injection(true, s, ta, va, fa1, fa2, tyArg);
}
RuleOut ruleRIGHT(const Stk& s, const TypeAnn& ta, const VarAnn& va, const FieldAnn& fa1,
                  const FieldAnn& fa2, const untyped::Ty& tyArg) {
  return injection(false, s, ta, va, fa1, fa2, tyArg);
}

RuleOut ruleNIL(const Stk&, const TypeAnn& ta, const VarAnn& va, const untyped::Ty& tyArg) {
  ty::SomeTypedInfo e = ty::someTypedInfoOf(tyArg);
  T l = ty::TList(e.sing);
  requireWellTyped(l);
  return out(ty::AnnNIL(e.sing, anns({annElem(ta), annElem(va), notesElem(e.notes)})), 0, {l});
}

RuleOut ruleCONS(const Stk& s, const VarAnn& va) {
  need(s, 2);
  T l = s[1];
  // The comparison is made on list types, so a mismatch shows two lists and not the bare element
  // types. With a nat on a list string, the error holds list string as expected and list nat as
  // actual.
  T expected = ty::TList(s[0]);
  // The second cell is compared with list of the top whatever its kind.
  if (l != expected) failRule(RuleContext::ConsArgument, typeEqError(l, expected));
  requireWellTyped(l);
  return out(ty::AnnCONS(varAnns(va)), 2, {l});
}

// ---- lambdas applied -------------------------------------------------------------------------------

RuleOut ruleEXEC(const Stk& s, const VarAnn& va) {
  need(s, 2);
  if (!is(s[1], K::TLambda)) wrongTypes(InstrTag::EXEC);
  T p = s[1].ty1(), r = s[1].ty2();
  // The argument type must equal the lambda's parameter type exactly. Only the result type is
  // pushed, so it is the one checked for being well typed.
  if (s[0] != p) failRule(RuleContext::LambdaArgument, typeEqError(p, s[0]));
  requireWellTyped(r);
  return out(ty::AnnEXEC(varAnns(va)), 2, {r});
}

RuleOut ruleAPPLY(const Stk& s, const VarAnn& va) {
  need(s, 2);
  T l = s[1];
  // The lambda must take a pair, as APPLY fixes its left half. The first test guards the second,
  // which reads the parameter type.
  if (!is(l, K::TLambda) || !is(l.ty1(), K::TPair)) wrongTypes(InstrTag::APPLY);
  requireWellTyped(l);
  T a = l.ty1().ty1(), b = l.ty1().ty2(), r = l.ty2();
  if (s[0] != a) failRule(RuleContext::LambdaArgument, typeEqError(a, s[0]));
  // The applied value becomes a constant inside the new lambda, so its type must be allowed as
  // one. With a nat on lambda (pair nat string) bool, the result is lambda string bool.
  auto c = ty::checkConstantScope(a);
  if (!c) failRule(RuleContext::LambdaArgument, unsupportedType(a, c.error()));
  return out(ty::AnnAPPLY(*c, b, varAnns(va)), 2, {ty::TLambda(b, r)});
}

// ---- failing, casting, renaming ------------------------------------------------------------------

RuleOut ruleFAILWITH(const Stk& s) {
  need(s, 1);
  auto c = ty::checkConstantScope(s[0]);
  if (!c) failRule(RuleContext::FailwithArgument, unsupportedType(s[0], c.error()));
  // Control does not go past FAILWITH, so drop and push describe no result stack and the flag is
  // set instead. ruleNEVER returns the same form.
  return RuleOut{ty::FAILWITH(s[0], *c), true, 0, {}};
}

RuleOut ruleCAST(const Stk& s, const VarAnn& va, const untyped::Ty& tyArg) {
  ty::SomeTypedInfo k = ty::someTypedInfoOf(tyArg);
  need(s, 1);
  // The types must be equal, so CAST can change the annotations but not the type itself.
  if (k.sing != s[0]) failRule(RuleContext::Cast, typeEqError(s[0], k.sing));
  requireWellTyped(k.sing);
  return out(ty::AnnCAST(k.sing, anns({annElem(va), notesElem(k.notes)})), 1, {k.sing});
}

RuleOut ruleRENAME(const Stk& s, const VarAnn& va) {
  need(s, 1);
  // Needs a cell to name but neither drops nor pushes one, as variable names are not part of the
  // type.
  return out(ty::AnnRENAME(varAnns(va)), 0, {});
}

RuleOut ruleNEVER(const Stk& s) {
  need(s, 1);
  if (!is(s[0], K::TNever)) wrongTypes(InstrTag::NEVER);
  return RuleOut{ty::NEVER(), true, 0, {}};
}

// ---- shape checks of the rules with nested code ----------------------------------------------

T ifNoneShape(const Stk& s) {
  need(s, 1);
  if (!is(s[0], K::TOption)) wrongTypes(InstrTag::IF_NONE);
  return s[0].ty1();
}

// The tag only selects the expected-type text, so different instructions that branch on a union
// can share this check.
std::pair<T, T> orShape(const Stk& s, InstrTag tag) {
  need(s, 1);
  if (!is(s[0], K::TOr)) wrongTypes(tag);
  return {s[0].ty1(), s[0].ty2()};
}

T ifConsShape(const Stk& s) {
  need(s, 1);
  if (!is(s[0], K::TList)) wrongTypes(InstrTag::IF_CONS);
  return s[0].ty1();
}

void ifShape(const Stk& s) {
  need(s, 1);
  if (!is(s[0], K::TBool)) wrongTypes(InstrTag::IF);
}

void loopShape(const Stk& s) {
  need(s, 1);
  if (!is(s[0], K::TBool)) {
    // A single cell that is not a bool is reported as missing items; the wrong-types failure is
    // kept for deeper stacks.
    if (s.size() == 1) failNotEnoughItems();
    wrongTypes(InstrTag::LOOP);
  }
}

}  // namespace tarvek::michelson::type_check
