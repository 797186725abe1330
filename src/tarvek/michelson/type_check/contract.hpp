/*
 * Turns untyped contracts and views into typed ones, throwing the first error found.
 * typeCheckContractGeneric checks the parameter declaration, builds the context and hands over to
 * typeCheckContractImpl, which checks the code, then the views, then the parameter notes and the
 * output stack. With tcoStackTypeComments on, errors from the code onwards can carry a partly
 * typed contract, so each stage passes on what is already finished. The remaining contract entry
 * points wrap this path and add a storage value or a comparison with required types.
 */
#pragma once
// Typechecking of whole contracts and of their on-chain views, over any op type, with the
// per-op and block typecheckers given by the caller.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/type_check/frame.hpp"
#include "tarvek/michelson/type_check/value.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/extract.hpp"
#include "tarvek/michelson/untyped/contract.hpp"

namespace tarvek::michelson::type_check {

using SomeContract = std::shared_ptr<const typed::Contract>;

using typed::SomeContractAndStorage;

// ---- declaration errors ------------------------------------------------------------------------

template <class Op>
[[noreturn]] void failContractTypeScope(T t, std::string_view role, BadTypeForScope r) {
  // The role is spliced into the message, as in "contract storage type error".
  throwTcError<Op>(TcContractError<Op>{"contract " + std::string(role) + " type error", mkUnsupportedTypeForScope(t, r)});
}
template <class Op>
TcErrorOf<Op> emptyCodeError() {
  return TcContractError<Op>{"no instructions in contract code", TcTypeError{EmptyCode{}}};
}
// The refusal of a type that is not well typed, without a name.
template <class Op>
void requireWellTyped(T t) {
  if (auto why = notWellTypedText(t)) throwTcError<Op>(TcContractError<Op>{*why, std::nullopt});
}

// The typed views back as untyped views over typechecked ops, keys unchanged.
template <class Op>
untyped::ViewsSet<TypeCheckedOp<Op>> typeCheckedViewsMap(const typed::ViewsSet& vs, T storage) {
  // The storage argument must be the type the views were checked against, as it is used to rebuild
  // every view's op form.
  untyped::ViewsSet<TypeCheckedOp<Op>> out;
  for (const auto& [name, v] : vs.unViewsSetF) out.unViewsSet.emplace(name, typedViewToOpView<Op>(v, storage));
  return out;
}

// ---- views -----------------------------------------------------------------------------------------

template <IsInstrOp Op>
typed::SomeView typeCheckView(const TcCtx<Op>& ctx, T storage, const OpTypeChecker<Op>& check,
                              const SeqTypeChecker<Op>& seq, const untyped::View<Op>& v) {
  typed::SomeTypedInfo arg = typed::someTypedInfoOf(v.viewArgument);
  typed::SomeTypedInfo ret = typed::someTypedInfoOf(v.viewReturn);
  // Both types must be well typed before either scope is tested, so an ill-typed return is
  // reported ahead of an argument that is not viewable.
  requireWellTyped<Op>(arg.sing);
  requireWellTyped<Op>(ret.sing);
  if (auto s = typed::checkViewableScope(arg.sing); !s)
    throwTcError<Op>(TcViewError<Op>{"parameter type error in view", v.viewName, mkUnsupportedTypeForScope(arg.sing, s.error())});
  if (auto s = typed::checkViewableScope(ret.sing); !s)
    throwTcError<Op>(TcViewError<Op>{"return type error in view", v.viewName, mkUnsupportedTypeForScope(ret.sing, s.error())});
  // A view starts from the initial instruction environment and not from ctx's own; unlike the
  // contract code's context, this one does not get tieOutsideView set.
  TcCtx<Op> c{initialTypeCheckInstrEnv, ctx.env, ctx.options};
  // The code starts on a stack of one element, the argument paired with the storage: for an int
  // argument and a string storage, that is pair int string.
  TypeCheckedSeq<Op> r = seq(check, v.viewCode, SNil().push(typed::TPair(arg.sing, storage)), c);
  const SomeTcInstr* ok = r.wellTyped();
  if (!ok) {
    // The verbose error keeps the ops checked so far inside an untyped view, which
    // typeCheckViewsSet later places in the surrounding contract. The plain error drops them.
    if (ctx.options.tcoStackTypeComments)
      throwTcError<Op>(mkTcIncompletelyTypedView<Op>(
          *r.error(), untyped::View<TypeCheckedOp<Op>>{v.viewName, v.viewArgument, v.viewReturn, typeCheckedSeqToOps(r)}));
    throwTcError<Op>(*r.error());
  }
  // Without an output stack there is nothing to compare with the declared return type, and the
  // view is accepted. Otherwise the stack must match that type alone.
  if (ok->out.output) {
    if (auto e = eqHSTOrError(ret.sing, *ok->out.output))
      throwTcError<Op>(TcViewError<Op>{"view return type mismatch:", v.viewName, *e});
  }
  return typed::SomeView{std::make_shared<const typed::View>(typed::View{v.viewName, arg.notes, ret.notes, ok->out.instr, v.viewCodeAt})};
}

// Every view in name order; a view whose code fails hides the views after it.
template <IsInstrOp Op>
typed::ViewsSet typeCheckViewsSet(const TcCtx<Op>& ctx, T storage, const OpTypeChecker<Op>& check,
                                  const SeqTypeChecker<Op>& seq, const untyped::Contract<TypeCheckedOp<Op>>& partial,
                                  const untyped::ViewsSet<Op>& views) {
  typed::ViewsSet out;
  for (const auto& [name, v] : views.unViewsSet) {
    try {
      out.unViewsSetF.emplace(name, typeCheckView<Op>(ctx, storage, check, seq, v));
    } catch (TcFailure<Op>& f) {
      const auto* inc = f.error.template get<TcIncompletelyTypedView>();
      // Only an incompletely typed view can be built into a partial contract. Other failures, such
      // as a scope error or a return type mismatch, go on unchanged, even in verbose mode.
      if (!inc) throw;
      if (!ctx.options.tcoStackTypeComments) throwTcError<Op>(*inc->inner);
      untyped::Contract<TypeCheckedOp<Op>> c = partial;
      // At this point out holds just the views that passed. If get, put and sum are checked and
      // put fails, the report has get fully typed, put as far as it came, and no sum.
      c.contractViews = typeCheckedViewsMap<Op>(out, storage);
      c.contractViews.unViewsSet.emplace(name, *inc->view);
      throwTcError<Op>(mkTcIncompletelyTyped<Op>(*inc->inner, std::move(c)));
    }
  }
  return out;
}

// ---- contracts -------------------------------------------------------------------------------------

// The contract body: declared types, code, views, entrypoints and the final stack, in this order.
template <IsInstrOp Op>
SomeContract typeCheckContractImpl(const TcCtx<Op>& ctx, const OpTypeChecker<Op>& check,
                                   const SeqTypeChecker<Op>& seq, const untyped::Contract<Op>& c) {
  using TCO = TypeCheckedOp<Op>;
  // This comes before the type checks below, so a contract with empty code and a bad storage type
  // is reported for its code.
  if (c.contractCode.empty()) throwTcError<Op>(emptyCodeError<Op>());
  typed::SomeTypedInfo param = typed::someTypedInfoOf(c.contractParameter.ty);
  typed::SomeTypedInfo store = typed::someTypedInfoOf(c.contractStorage);
  // Well-typedness is tested for the storage first, while the scopes further down are tested for
  // the parameter first; the order decides which error a doubly wrong contract reports.
  requireWellTyped<Op>(store.sing);
  requireWellTyped<Op>(param.sing);
  auto pscope = typed::checkParameterScope(param.sing);
  if (!pscope) failContractTypeScope<Op>(param.sing, "parameter", pscope.error());
  auto sscope = typed::checkStorageScope(store.sing);
  if (!sscope) failContractTypeScope<Op>(store.sing, "storage", sscope.error());
  const bool verbose = ctx.options.tcoStackTypeComments;
  T input = typed::TPair(param.sing, store.sing);
  // Rebuilds an untyped contract around the results so far. Declared types and entry order are
  // copied from the input, so a report differs from it only in code and views.
  auto partial = [&](std::vector<TCO> code, untyped::ViewsSet<TCO> views) {
    return untyped::Contract<TCO>{c.contractParameter, c.contractStorage, std::move(code), c.entriesOrder, std::move(views)};
  };

  // The code's ops are outside any view. The block itself reads nothing of the marker, so the
  // context carries it from the start rather than each op taking a copy that sets it.
  TcCtx<Op> codeCtx{initialTypeCheckInstrEnv, ctx.env, ctx.options};
  codeCtx.instrEnv.tieOutsideView = true;
  TypeCheckedSeq<Op> code = seq(check, c.contractCode, SNil().push(input), codeCtx);
  const SomeTcInstr* ok = code.wellTyped();
  if (!ok) {
    // Views are checked after the code, so none can be reported here.
    if (verbose) throwTcError<Op>(mkTcIncompletelyTyped<Op>(*code.error(), partial(typeCheckedSeqToOps(code), {})));
    throwTcError<Op>(*code.error());
  }
  // The whole typed body is wrapped as one op, so from here on a partial contract has a code list
  // of one element. It must exist before the views are checked, because their failure reports
  // include it.
  TCO codeOp = typedResultToOp<Op>(*ok);
  typed::ViewsSet views = typeCheckViewsSet<Op>(ctx, store.sing, check, seq, partial({codeOp}, {}), c.contractViews);

  // Reports errors found once code and views have passed, with both attached in verbose mode. It
  // throws on both paths, and the code below relies on that: after the notes check, notes is known
  // to hold a value.
  auto late = [&](TcErrorOf<Op> e) {
    if (verbose) throwTcError<Op>(mkTcIncompletelyTyped<Op>(std::move(e), partial({codeOp}, typeCheckedViewsMap<Op>(views, store.sing))));
    throwTcError<Op>(std::move(e));
  };
  // The root annotation is combined with the parameter's notes only now, so an error in the code
  // or in a view is reported before an illegal declaration found here.
  auto notes = typed::mkParamNotes(param.notes, c.contractParameter.rootAnn);
  if (!notes) late(TcContractError<Op>{"invalid parameter declaration: ", mkIllegalParamDecl(notes.error())});
  // The final stack must be one pair of an operation list and the storage: for int storage, pair
  // (list operation) int. Code without an output stack skips this test.
  if (ok->out.output) {
    T expected = typed::TPair(typed::TList(typed::TOperation()), store.sing);
    if (auto e = eqHSTOrError(expected, *ok->out.output))
      late(TcContractError<Op>{"contract output type violates convention:", *e});
  }
  auto tc = std::make_shared<typed::Contract>();
  tc->paramScope = *pscope;
  tc->storageScope = *sscope;
  tc->cCode = ok->out.instr;
  tc->cParamNotes = *notes;
  tc->cStoreNotes = store.notes;
  // The views can be moved out only here, because late reads them by reference and must not be
  // called afterwards.
  tc->cViews = std::move(views);
  tc->cEntriesOrder = c.entriesOrder;
  return tc;
}

// The contract's parameter type first ("illegal parameter declaration: "), then the body in the
// mode of that parameter type.
template <IsInstrOp Op>
SomeContract typeCheckContractGeneric(const OpTypeChecker<Op>& check, const SeqTypeChecker<Op>& seq,
                                      const untyped::Contract<Op>& c, TypeCheckOptions opts) {
  // The mode needs the converted parameter type, so this runs before the body's checks, including
  // the one for empty code.
  auto p = someParamTypeFromUntyped(c.contractParameter);
  if (!p) throwTcError<Op>(TcContractError<Op>{"illegal parameter declaration: ", p.error()});
  TcCtx<Op> ctx = mkTcCtx<Op>(TypeCheckMode<Op>{TypeCheckContract<Op>{*p}}, opts);
  return typeCheckContractImpl<Op>(ctx, check, seq, c);
}

// The contract, then its storage value (default instruction environment, value mode).
template <IsInstrOp Op>
SomeContractAndStorage typeCheckContractWithStorageGeneric(const OpTypeChecker<Op>& check,
                                                           const SeqTypeChecker<Op>& seq,
                                                           const untyped::Contract<Op>& c,
                                                           const untyped::Value<Op>& storage, TypeCheckOptions opts) {
  SomeContract tc = typeCheckContractGeneric<Op>(check, seq, c, opts);
  // The type comes from the checked contract, so the value is typechecked only after the contract
  // itself has passed.
  T st = tc->storageScope.sing;
  TcCtx<Op> vctx = mkTcCtx<Op>(TypeCheckMode<Op>{TypeCheckValue<Op>{storage, st, {}}}, opts);
  typed::ValueP v = typeCheckValueImpl<Op>(vctx, st, nullptr, check, seq, storage);
  // Elements of a braced list are evaluated left to right, so both scopes are read through tc
  // before it is moved from.
  return SomeContractAndStorage{tc->storageScope, tc->paramScope, std::move(tc), std::move(v)};
}

// The contract, whose parameter and then storage type must be the given ones.
template <IsInstrOp Op>
SomeContract checkContractTypesGeneric(T param, T storage, const OpTypeChecker<Op>& check,
                                       const SeqTypeChecker<Op>& seq, const untyped::Contract<Op>& c,
                                       TypeCheckOptions opts) {
  // The full check runs first, so an error inside the contract takes precedence over a mismatch
  // with the required types.
  SomeContract tc = typeCheckContractGeneric<Op>(check, seq, c, opts);
  auto mismatch = [&](TopLevelType which, T expected, T actual) {
    throwTcError<Op>(TcContractError<Op>{
        "error in contract type", TcTypeError{UnexpectedTopLevelType{which, util::MkMismatchError(expected, actual)}}});
  };
  if (tc->paramScope.sing != param) mismatch(TopLevelType::TltParameterType, param, tc->paramScope.sing);
  if (tc->storageScope.sing != storage) mismatch(TopLevelType::TltStorageType, storage, tc->storageScope.sing);
  return tc;
}

// One view on its own, in the test mode, with required argument and return types.
template <IsInstrOp Op>
typed::View typeCheckViewWithTypes(T arg, T ret, T storage, const OpTypeChecker<Op>& check,
                                   const SeqTypeChecker<Op>& seq, const untyped::View<Op>& v, TypeCheckOptions opts) {
  // The view is checked against its own declared types first; the required types are compared
  // afterwards with those in the result's notes.
  typed::SomeView sv = typeCheckView<Op>(mkTestTcCtx<Op>(opts), storage, check, seq, v);
  auto mismatch = [&](T expected, T actual) {
    throwTcError<Op>(TcContractError<Op>{
        "error in view type",
        TcTypeError{UnexpectedTopLevelType{TopLevelType::TltParameterType, util::MkMismatchError(expected, actual)}}});
  };
  if (sv->vArgument.type() != arg) mismatch(arg, sv->vArgument.type());
  if (sv->vReturn.type() != ret) mismatch(ret, sv->vReturn.type());
  return *sv;
}

}  // namespace tarvek::michelson::type_check
