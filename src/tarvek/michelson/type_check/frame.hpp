#pragma once
// The typechecker framework: the instruction representation interface, options, modes and
// environments, the outcome of typechecking a sequence with the operations that combine partial
// results, the shared comparisons and failures, stack-type comments and location wrapping.
//
// A computation is a plain function of a `TcCtx` (the three environments). A failing one throws
// `TcFailure<Op>` (error.hpp); a "safe" one never throws and records failures inside the
// `TypeCheckedSeq` it returns. Entry points turn a throw into an `Expected`.

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/type_check/frame_op.hpp"
#include "tarvek/michelson/type_check/frame_types.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/michelson/untyped/value.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::michelson::type_check {

// ---- instruction representation interface --------------------------------------------------------

// What the typechecker needs of a representation of untyped instructions; specialise
// `InstrOpTraits<Op>` with the four operations. Ops also compare, show and render.
template <class Op>
struct InstrOpTraits;

template <class Op>
concept IsInstrOp = requires(const Op& op, const untyped::InstrAbstract<Op>& i,
                             const untyped::Value<Op>& v, std::string& out) {
  { InstrOpTraits<Op>::liftInstr(i) } -> std::same_as<Op>;
  { InstrOpTraits<Op>::opSrcPos(op) } -> std::same_as<std::optional<ErrorSrcPos>>;
  { InstrOpTraits<Op>::opsToValue(op) } -> std::same_as<std::optional<untyped::Value<Op>>>;
  { InstrOpTraits<Op>::valueToOps(v) } -> std::same_as<std::optional<Op>>;
  { op == op } -> std::convertible_to<bool>;
  util::showsAt(out, 0, op);
  { util::AdlRender{}.toDoc(util::parensNotNeeded, op) } -> std::convertible_to<util::Doc>;
};

template <>
struct InstrOpTraits<untyped::ExpandedOp> {
  using Op = untyped::ExpandedOp;
  static Op liftInstr(const untyped::InstrAbstract<Op>& i) { return untyped::PrimExOp(i); }
  // Only the outermost constructor is looked at.
  static std::optional<ErrorSrcPos> opSrcPos(const Op& op);
  // A block as a value: {} is ValueNil, a block of blocks the ValueSeq of theirs, a block that
  // holds an instruction the ValueLambda of its ops (the value typechecker reads a ValueLambda of
  // blocks as code or as those values, by the expected type). Not a block: nothing.
  static std::optional<untyped::Value<Op>> opsToValue(const Op& op);
  // Back: ValueNil and a ValueLambda are their block, a ValueSeq the block of its elements' blocks.
  static std::optional<Op> valueToOps(const untyped::Value<Op>& v);
};

template <IsInstrOp Op>
Op liftInstr(const untyped::InstrAbstract<Op>& i) {
  return InstrOpTraits<Op>::liftInstr(i);
}
template <IsInstrOp Op>
std::optional<ErrorSrcPos> opSrcPos(const Op& op) {
  return InstrOpTraits<Op>::opSrcPos(op);
}
template <IsInstrOp Op>
std::optional<untyped::Value<Op>> opsToValue(const Op& op) {
  return InstrOpTraits<Op>::opsToValue(op);
}
template <IsInstrOp Op>
std::optional<Op> valueToOps(const untyped::Value<Op>& v) {
  return InstrOpTraits<Op>::valueToOps(v);
}

// ---- options, modes, environments ----------------------------------------------------------------

struct TypeCheckOptions {
  bool tcoStackTypeComments = false;  // add a stack-type comment after every typed instruction
  bool tcoStrictChecks = false;       // refuse what is accepted only in tests
  friend bool operator==(const TypeCheckOptions&, const TypeCheckOptions&) = default;
};
inline constexpr TypeCheckOptions strictTypeCheckOptions{false, true};
inline constexpr TypeCheckOptions defaultTypeCheckOptions{false, false};

struct TypeCheckInstrEnv {
  ErrorSrcPos tieErrorPos{};
  bool tieOutsideView = false;  // the not-in-view marker
};
inline constexpr TypeCheckInstrEnv initialTypeCheckInstrEnv{};

// The parameter type of a contract with its scope evidence.
struct SomeParamType {
  typed::ParameterScope scope;
  typed::ParamNotes notes;
};
// The scope check first, then the entrypoint declarations.
util::Expected<SomeParamType, TcTypeError> someParamTypeFromUntyped(const untyped::ParameterType& p);
untyped::ParameterType someParamTypeToUntyped(const SomeParamType& p);
bool operator==(const SomeParamType& a, const SomeParamType& b);
void showsPrec(std::string& out, int prec, const SomeParamType& p);
std::string buildSomeParamType(const SomeParamType& p);

// A big-map identifier to the big map's typed value, if known.
using BigMapFinder = std::function<std::optional<typed::ValueP>(const mpz_class&)>;

template <class Op>
struct TypeCheckValue {
  untyped::Value<Op> value;
  T type;
  BigMapFinder bigMapFinder;  // empty: none
};
template <class Op>
struct TypeCheckContract {
  SomeParamType param;
};
template <class Op>
struct TypeCheckTest {};

template <class Op>
struct TypeCheckMode {
  std::variant<TypeCheckValue<Op>, TypeCheckContract<Op>, TypeCheckTest<Op>> v;
  template <template <class> class X>
  const X<Op>* get() const {
    return std::get_if<X<Op>>(&v);
  }
};
template <class Op>
struct TypeCheckEnv {
  TypeCheckMode<Op> tceMode;
};

// The three environments of a computation. A context made by withErrorPos borrows the
// environment of the one it comes from (no count on the shared pointer: there is one per op), so
// it lives no longer than that one; like every derived context it lives in the call it is made for.
template <class Op>
struct TcCtx {
  TypeCheckInstrEnv instrEnv;
  std::shared_ptr<const TypeCheckEnv<Op>> env;
  TypeCheckOptions options;

  const TypeCheckMode<Op>& mode() const { return env->tceMode; }
  const ErrorSrcPos& errorPos() const { return instrEnv.tieErrorPos; }
  TcCtx withErrorPos(ErrorSrcPos p) const {
    return TcCtx{TypeCheckInstrEnv{p, instrEnv.tieOutsideView},
                 std::shared_ptr<const TypeCheckEnv<Op>>(std::shared_ptr<const TypeCheckEnv<Op>>(), env.get()),
                 options};
  }
  TcCtx withOutsideView(bool marker = true) const {
    TcCtx c = *this;
    c.instrEnv.tieOutsideView = marker;
    return c;
  }
  TcCtx withMode(TypeCheckMode<Op> m) const {
    TcCtx c = *this;
    c.env = std::make_shared<const TypeCheckEnv<Op>>(TypeCheckEnv<Op>{std::move(m)});
    return c;
  }
};
template <class Op>
TcCtx<Op> mkTcCtx(TypeCheckMode<Op> mode, TypeCheckOptions opts,
                  TypeCheckInstrEnv ie = initialTypeCheckInstrEnv) {
  return TcCtx<Op>{ie, std::make_shared<const TypeCheckEnv<Op>>(TypeCheckEnv<Op>{std::move(mode)}), opts};
}
template <class Op>
TcCtx<Op> mkTestTcCtx(TypeCheckOptions opts, TypeCheckInstrEnv ie = initialTypeCheckInstrEnv) {
  return mkTcCtx<Op>(TypeCheckMode<Op>{TypeCheckTest<Op>{}}, opts, ie);
}

// Runs a failing computation: its value, or the error it raised.
template <class Op, class F>
auto runTc(F&& f) -> util::Expected<decltype(f()), TcErrorOf<Op>> {
  using R = decltype(f());
  try {
    if constexpr (std::is_void_v<R>) {
      f();
      return {};
    } else {
      return f();
    }
  } catch (TcFailure<Op>& e) {
    return util::makeUnexpected(std::move(e.error));
  }
}
// Runs a failing computation; the error handler's result replaces a raised error.
template <class Op, class F, class H>
auto withErrorHandler(F&& f, H&& onError) -> decltype(f()) {
  try {
    return f();
  } catch (TcFailure<Op>& e) {
    return onError(std::move(e.error));
  }
}

// ---- the outcome of typechecking a sequence --------------------------------------------------------

template <class Op>
struct WellTypedSeq {
  SomeTcInstr result;
};
template <class Op>
struct MixedSeq {
  SomeTcInstr prefix;
  TcErrorOf<Op> error;
  std::vector<IllTypedInstr<Op>> rest;
};
template <class Op>
struct IllTypedSeq {
  TcErrorOf<Op> error;
  std::vector<IllTypedInstr<Op>> instrs;
};

template <class Op>
struct TypeCheckedSeq {
  std::variant<WellTypedSeq<Op>, MixedSeq<Op>, IllTypedSeq<Op>> v;

  template <class X>
    requires std::is_constructible_v<decltype(v), X&&>
  TypeCheckedSeq(X&& x) : v(std::forward<X>(x)) {}

  const SomeTcInstr* wellTyped() const {
    const auto* w = std::get_if<WellTypedSeq<Op>>(&v);
    return w ? &w->result : nullptr;
  }
  // The error of a MixedSeq or IllTypedSeq.
  const TcErrorOf<Op>* error() const {
    if (const auto* m = std::get_if<MixedSeq<Op>>(&v)) return &m->error;
    if (const auto* i = std::get_if<IllTypedSeq<Op>>(&v)) return &i->error;
    return nullptr;
  }
};

// The per-op typechecker: one op against a stack, under the environments.
template <class Op>
using OpTypeChecker = std::function<TypeCheckedSeq<Op>(const Op&, const HST&, const TcCtx<Op>&)>;

template <class Op>
std::vector<TypeCheckedOp<Op>> typeCheckedSeqToOps(const TypeCheckedSeq<Op>& s) {
  std::vector<TypeCheckedOp<Op>> out;
  if (const auto* w = std::get_if<WellTypedSeq<Op>>(&s.v)) {
    out.push_back(typedResultToOp<Op>(w->result));
  } else if (const auto* m = std::get_if<MixedSeq<Op>>(&s.v)) {
    out.reserve(m->rest.size() + 1);
    out.push_back(typedResultToOp<Op>(m->prefix));
    for (const auto& i : m->rest) out.push_back(mkIllTypedOp<Op>(i));
  } else {
    const auto& i = std::get<IllTypedSeq<Op>>(s.v);
    out.reserve(i.instrs.size());
    for (const auto& x : i.instrs) out.push_back(mkIllTypedOp<Op>(x));
  }
  return out;
}

template <class Op, class Fail, class Ok>
auto foldTypeCheckedSeq(Fail&& onFail, Ok&& onOk, const TypeCheckedSeq<Op>& s) {
  if (const auto* r = s.wellTyped()) return onOk(*r);
  return onFail(typeCheckedSeqToOps(s), *s.error());
}

// The typed result, or a throw of the sequence's error.
template <class Op>
SomeTcInstr failOnPartial(const TypeCheckedSeq<Op>& s) {
  if (const auto* r = s.wellTyped()) return *r;
  throwTcError<Op>(*s.error());
}

// Nested code typed (acquired) first; on failure the parent becomes one SemiTypedInstr made by
// wrap from the nested ops, and the continuation is not run.
template <class Op, class Wrap, class Cont>
TypeCheckedSeq<Op> bindTypeCheckedSeq(const TypeCheckedSeq<Op>& acquired, Wrap&& wrap, Cont&& cont) {
  if (const auto* r = acquired.wellTyped()) return cont(*r);
  return IllTypedSeq<Op>{*acquired.error(),
                         {mkSemiTypedInstr<Op>(wrap(typeCheckedSeqToOps(acquired)))}};
}
// As bindTypeCheckedSeq with a continuation that may throw: its failure keeps the typed nested
// code inside the parent.
template <class Op, class Wrap, class Cont>
TypeCheckedSeq<Op> bindTypeCheckedSeqOp(const TypeCheckedSeq<Op>& acquired, Wrap&& wrap, Cont&& cont) {
  const SomeTcInstr* r = acquired.wellTyped();
  if (!r) {
    return IllTypedSeq<Op>{*acquired.error(),
                           {mkSemiTypedInstr<Op>(wrap(typeCheckedSeqToOps(acquired)))}};
  }
  try {
    return WellTypedSeq<Op>{cont(*r)};
  } catch (TcFailure<Op>& e) {
    std::vector<TypeCheckedOp<Op>> one{typedResultToOp<Op>(*r)};
    return IllTypedSeq<Op>{std::move(e.error), {mkSemiTypedInstr<Op>(wrap(std::move(one)))}};
  }
}
// A precondition that must hold before nested code is examined: its failure keeps the
// instruction as written (NonTypedInstr).
template <IsInstrOp Op, class Check, class Cont>
TypeCheckedSeq<Op> nonTypedSeq(const untyped::InstrAbstract<Op>& instr, Check&& check, Cont&& cont) {
  using V = decltype(check());
  if constexpr (std::is_void_v<V>) {
    try {
      check();
    } catch (TcFailure<Op>& e) {
      return IllTypedSeq<Op>{std::move(e.error), {mkNonTypedInstr<Op>(liftInstr(instr))}};
    }
    return cont();
  } else {
    std::optional<V> v;
    try {
      v.emplace(check());
    } catch (TcFailure<Op>& e) {
      return IllTypedSeq<Op>{std::move(e.error), {mkNonTypedInstr<Op>(liftInstr(instr))}};
    }
    return cont(std::move(*v));
  }
}
template <IsInstrOp Op, class Check, class Next>
TypeCheckedSeq<Op> nonTypedSeqConst(const untyped::InstrAbstract<Op>& instr, Check&& check, Next&& next) {
  return nonTypedSeq<Op>(instr, [&] { (void)check(); }, [&] { return next(); });
}
// Runs a failing computation as a safe one: a success is WellTypedSeq, a failure an
// IllTypedSeq holding the instruction as written.
template <IsInstrOp Op, class F>
TypeCheckedSeq<Op> catchNonTyped(const untyped::InstrAbstract<Op>& instr, F&& f) {
  try {
    return WellTypedSeq<Op>{f()};
  } catch (TcFailure<Op>& e) {
    return IllTypedSeq<Op>{std::move(e.error), {mkNonTypedInstr<Op>(liftInstr(instr))}};
  }
}

// ---- stack and type comparisons ----------------------------------------------------------------------

std::size_t hstDepth(const HST& s);
// Pointwise; different lengths differ.
bool decideTypeListEq(const std::vector<T>& a, const std::vector<T>& b);
// The first stack is the actual one, the second the expected one.
std::optional<TcTypeError> eqStackTypes(const HST& actual, const HST& expected);
// The stack is exactly [t].
std::optional<TcTypeError> eqHSTOrError(T t, const HST& s);
// Annotations never matter; the first type is the actual one.
std::optional<TcTypeError> eqType(T actual, T expected);
// The first out-of-order pair of neighbours (equal counts as out of order), as
// "Entries are unordered (x >= y)".
template <class X, class Less, class Show>
std::optional<std::string> ensureStrictlyAscending(const std::vector<X>& xs, Less&& less, Show&& show) {
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    if (!less(xs[i], xs[i + 1]))
      return "Entries are unordered (" + show(xs[i]) + " >= " + show(xs[i + 1]) + ")";
  }
  return std::nullopt;
}

template <class Op>
[[noreturn]] void throwInstrError(const TcCtx<Op>& c, const untyped::InstrAbstract<Op>& instr,
                                  const HST& s, std::optional<TypeContext> ctx = std::nullopt) {
  throwTcError<Op>(TcFailedOnInstr<Op>{instr, SomeHST{s}, c.errorPos(), ctx, std::nullopt});
}
template <class Op>
[[noreturn]] void throwInstrTypeError(const TcCtx<Op>& c, const untyped::InstrAbstract<Op>& instr,
                                      const HST& s, std::optional<TypeContext> ctx, TcTypeError e) {
  throwTcError<Op>(TcFailedOnInstr<Op>{instr, SomeHST{s}, c.errorPos(), ctx, std::move(e)});
}
// A comparison's failure raised as the instruction's failure.
template <class Op>
void liftInstrTypeError(const TcCtx<Op>& c, const untyped::InstrAbstract<Op>& instr, const HST& s,
                        std::optional<TypeContext> ctx, const std::optional<TcTypeError>& e) {
  if (e) throwInstrTypeError(c, instr, s, ctx, *e);
}
template <class Op, class X>
X liftInstrTypeError(const TcCtx<Op>& c, const untyped::InstrAbstract<Op>& instr, const HST& s,
                     std::optional<TypeContext> ctx, util::Expected<X, TcTypeError> e) {
  if (!e) throwInstrTypeError(c, instr, s, ctx, std::move(e).error());
  return std::move(e).value();
}
// A scope refusal of t raised as UnsupportedTypeForScope.
template <class Op>
void liftInstrScopeError(const TcCtx<Op>& c, const untyped::InstrAbstract<Op>& instr, const HST& s,
                         std::optional<TypeContext> ctx, T t, std::optional<BadTypeForScope> refusal) {
  if (refusal) throwInstrTypeError(c, instr, s, ctx, mkUnsupportedTypeForScope(t, *refusal));
}
// Fails with context ComparisonArguments and no detail when t is not comparable.
template <class Op>
void requireComparable(const TcCtx<Op>& c, const HST& s, T t, const untyped::InstrAbstract<Op>& instr) {
  if (!t.has(typed::PropComparable)) throwInstrError(c, instr, s, TypeContext::ComparisonArguments);
}

// ---- stack-type comments and location wrapping -----------------------------------------------------

// Nothing but extension instructions and no-ops.
bool isNopOrExtOnly(const typed::Instr& i);
// The comment instruction listing the types of a stack, top first (absent: no list).
InstrP stackTypeComment(std::optional<std::vector<T>> types);
// Puts a comment listing the input stack's types before an instruction that does something,
// when the options ask for it.
SomeTcInstr withStackTypeComment(const TypeCheckOptions& o, const HST& inp, const SomeTcInstrOut& out);
template <class Op>
SomeTcInstr withStackTypeComment(const TcCtx<Op>& c, const HST& inp, const SomeTcInstrOut& out) {
  return withStackTypeComment(c.options, inp, out);
}
SomeTcInstr wrapWithLoc(ErrorSrcPos loc, const SomeTcInstr& r);

// The list per thread that the blocks being typechecked keep their typed prefixes in, and the
// return of a block's slice (from `base` on) when it is done.
std::vector<InstrP>& typedPrefixStack();
void releaseTypedPrefix(std::size_t base);
void wrapWithLocIn(ErrorSrcPos loc, SomeTcInstr& r);

template <class Op, class F>
TypeCheckedSeq<Op> mapSeqInstr(F&& f, const TypeCheckedSeq<Op>& s) {
  if (const auto* w = std::get_if<WellTypedSeq<Op>>(&s.v)) return WellTypedSeq<Op>{f(w->result)};
  if (const auto* m = std::get_if<MixedSeq<Op>>(&s.v)) return MixedSeq<Op>{f(m->prefix), m->error, m->rest};
  return s;
}
// f(typed part) changes the typed part of s in place (the result of each op passes through
// a few of these on its way up: no copy of the sequence result each time).
template <class Op, class F>
void updateSeqInstr(F&& f, TypeCheckedSeq<Op>& s) {
  if (auto* w = std::get_if<WellTypedSeq<Op>>(&s.v)) f(w->result);
  else if (auto* m = std::get_if<MixedSeq<Op>>(&s.v)) f(m->prefix);
}
// The typed part wrapped in WithLoc (a `:::` result already a WithLoc stays as it is).
template <class Op>
TypeCheckedSeq<Op> wrapWithLocSeq(ErrorSrcPos loc, const TypeCheckedSeq<Op>& s) {
  return mapSeqInstr([&](const SomeTcInstr& r) { return wrapWithLoc(loc, r); }, s);
}
template <class Op>
TypeCheckedSeq<Op> wrapWithLocSeq(ErrorSrcPos loc, TypeCheckedSeq<Op>&& s) {
  updateSeqInstr([&](SomeTcInstr& r) { wrapWithLocIn(loc, r); }, s);
  return std::move(s);
}

// The typed code of every view and of the contract itself changed by f.
typed::Contract mapSomeContractInstrs(const std::function<InstrP(const InstrP&)>& f, const typed::Contract& c);

}  // namespace tarvek::michelson::type_check
