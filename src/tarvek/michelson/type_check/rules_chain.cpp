// Typing rules of PUSH, views, SELF, contract references, operations and events.

#include "tarvek/michelson/type_check/instr_rule.hpp"
#include "tarvek/michelson/typed/extract.hpp"

namespace tarvek::michelson::type_check {

using namespace rule_detail;
using untyped::InstrTag;
namespace ty = typed;

// Completes PUSH once the literal has a type and a value. The constant-scope result is not just a
// test: it is stored in the typed instruction, so it must be obtained before the instruction is
// built.
RuleOut pushFinish(const Stk&, const VarAnn& va, T t, Notes n, ty::ValueP v) {
  auto c = ty::checkConstantScope(t);
  if (!c) failRule(unsupportedType(t, c.error()));
  requireWellTyped(t);
  return out(ty::AnnPUSH(*c, anns({annElem(va), notesElem(n)}), std::move(v)), 0, {t});
}

RuleOut ruleVIEW(const Stk& s, const VarAnn& va, const internal::ViewName& name,
                 const untyped::Ty& tyArg) {
  ty::SomeTypedInfo r = ty::someTypedInfoOf(tyArg);
  need(s, 2);
  // The address lies under the view's argument. The argument's type is recorded as found in s[0],
  // while the return type has to be viewable and comes back wrapped in an option.
  if (!is(s[1], K::TAddress)) wrongTypes(InstrTag::VIEW);
  requireWellTyped(r.sing);
  auto v = ty::checkViewableScope(r.sing);
  if (!v) failRule(unsupportedType(r.sing, v.error()));
  return out(ty::AnnVIEW(s[0], *v, anns({annElem(va), notesElem(r.notes)}), name), 2,
             {ty::TOption(r.sing)});
}

// Resolves the named entrypoint of the contract's own parameter. With parameter or (int %a) (nat
// %b), SELF %a gives contract int, while plain SELF gives a contract of the whole or.
RuleOut ruleSELF(const Stk&, const VarAnn& va, const FieldAnn& fa, const RuleEnv& env) {
  requireNotInView(env);
  if (env.mode == ModeKind::Test) failRule(invalidInstruction("'SELF' appears in test typechecking"));
  if (env.mode == ModeKind::Value) failRule(RuleError{RuleError::Kind::SelfInValue});
  // The dereferences rely on the mode checks above: any mode that gets this far must have set both
  // paramScope and paramNotes.
  const ty::ParameterScope& ps = *env.paramScope;
  const ty::ParamNotes& pn = *env.paramNotes;
  untyped::EpName name{fa.unAnnotation};
  std::optional<ty::MkEntrypointCallRes> res;
  if (name.unEpName.empty() || name.unEpName == "default") {
    res = ty::mkEntrypointCall(ps, untyped::EpName{}, pn);
    // A parameter without an explicit default entrypoint falls back to its root, so plain SELF
    // does not fail; an unknown explicit name does.
    if (!res) res = ty::MkEntrypointCallRes{ps, pn.pnNotes, ty::unsafeEpcCallRoot(ps)};
  } else {
    res = ty::mkEntrypointCall(ps, name, pn);
    if (!res) {
      RuleError e{RuleError::Kind::EntrypointNotFound};
      e.epName = name;
      failRule(std::move(e));
    }
  }
  T arg = res->argScope.sing;
  T c = ty::TContract(arg);
  requireWellTyped(c);
  auto epc = std::make_shared<const ty::SomeEntrypointCallT>(ty::SomeEntrypointCallT{ps, res->call});
  return out(ty::AnnSELF(res->argScope, varAnns(va), std::move(epc)), 0, {c});
}

RuleOut ruleCONTRACT(const Stk& s, const VarAnn& va, const FieldAnn& fa, const untyped::Ty& tyArg) {
  need(s, 1);
  if (!is(s[0], K::TAddress)) wrongTypes(InstrTag::CONTRACT);
  ty::SomeTypedInfo t = ty::someTypedInfoOf(tyArg);
  auto p = ty::checkParameterScope(t.sing);
  if (!p) failRule(RuleContext::ContractParameter, unsupportedType(t.sing, p.error()));
  // The annotation may not form a legal entrypoint name, in which case the error keeps the
  // offending annotation for the message.
  auto ep = untyped::epNameFromRefAnn(fa);
  if (!ep) {
    RuleError e{RuleError::Kind::IllegalEntrypoint};
    e.ann = ep.error().ann;
    failRule(std::move(e));
  }
  requireWellTyped(ty::TContract(t.sing));
  return out(ty::AnnCONTRACT(*p, anns({annElem(va), notesElem(t.notes)}),
                             ty::EpNameField{ep->unEpName}),
             1, {ty::TOption(ty::TContract(t.sing))});
}

RuleOut ruleTRANSFER_TOKENS(const Stk& s, const VarAnn& va, const RuleEnv& env) {
  need(s, 3);
  if (!is(s[1], K::TMutez) || !is(s[2], K::TContract)) wrongTypes(InstrTag::TRANSFER_TOKENS);
  requireNotInView(env);
  // Safe to take apart only after the contract check above. This parameter type must be allowed in
  // parameters and equal the type of the value on top.
  T p = s[2].ty1();
  auto ps = ty::checkParameterScope(p);
  if (!ps) failRule(RuleContext::ContractParameter, unsupportedType(p, ps.error()));
  // p is compared first, so the value's type is the expected one.
  if (p != s[0]) failRule(RuleContext::ContractParameter, typeEqError(s[0], p));
  return out(ty::AnnTRANSFER_TOKENS(*ps, varAnns(va)), 3, {ty::TOperation()});
}

RuleOut ruleSET_DELEGATE(const Stk& s, const VarAnn& va, const RuleEnv& env) {
  need(s, 1);
  if (!is(s[0], K::TOption) || !is(s[0].ty1(), K::TKeyHash)) wrongTypes(InstrTag::SET_DELEGATE);
  requireNotInView(env);
  return out(ty::AnnSET_DELEGATE(varAnns(va)), 1, {ty::TOperation()});
}

// Checks the delegate and the amount and returns the type of the initial storage, which
// createContractFinish then compares with the storage type the contract declares.
T createContractPrecheck(const Stk& s, const RuleEnv& env) {
  need(s, 3);
  bool ok = is(s[0], K::TOption) && is(s[0].ty1(), K::TKeyHash) && is(s[1], K::TMutez);
  if (!ok) wrongTypes(InstrTag::CREATE_CONTRACT);
  requireNotInView(env);
  return s[2];
}

RuleOut createContractFinish(T storageOnStack, const VarAnn& va1, const VarAnn& va2,
                             std::shared_ptr<const ty::Contract> c) {
  T st = c->storageScope.sing;
  if (storageOnStack != st) failRule(RuleContext::ContractStorage, typeEqError(st, storageOnStack));
  // Both scopes are copied out first because c is moved within the call below, where the
  // evaluation order of arguments is unspecified.
  ty::ParameterScope ps = c->paramScope;
  ty::StorageScope ss = c->storageScope;
  return out(ty::AnnCREATE_CONTRACT(ps, ss, anns({annElem(va1), annElem(va2)}), std::move(c)), 3,
             {ty::TOperation(), ty::TAddress()});
}

// The event type is that of the stack value. A written type must equal it exactly and serves only
// to supply field notes, which stay empty when no type is given.
RuleOut ruleEMIT(const Stk& s, const VarAnn& va, const FieldAnn& tag,
                 const std::optional<untyped::Ty>& tyArg) {
  need(s, 1);
  T t = s[0];
  auto p = ty::checkPackedValScope(t);
  if (!p) failRule(unsupportedType(t, p.error()));
  std::optional<Notes> notes;
  if (tyArg) {
    ty::SomeTypedInfo named = ty::someTypedInfoOf(*tyArg);
    if (named.sing != t) failRule(RuleContext::EmitArgument, typeEqError(named.sing, t));
    notes = named.notes;
  }
  return out(ty::AnnEMIT(*p, varAnns(va), tag, notes), 1, {ty::TOperation()});
}

}  // namespace tarvek::michelson::type_check
