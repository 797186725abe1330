#pragma once
// What callers of the interpreter do around a run: the step budget's arithmetic, the starting
// state, the environment without its instruction wrapper, and the outcome record read as a
// container of its one result.

#include <type_traits>
#include <utility>
#include <vector>

#include "tarvek/michelson/interpret.hpp"
#include "tarvek/util/element_view.hpp"

namespace tarvek::michelson {

// ---- the step budget: unsigned 64-bit arithmetic ----------------------------------------------

constexpr RemainingSteps operator+(RemainingSteps a, RemainingSteps b) {
  return {a.unRemainingSteps + b.unRemainingSteps};
}
constexpr RemainingSteps operator-(RemainingSteps a, RemainingSteps b) {
  return {a.unRemainingSteps - b.unRemainingSteps};
}
constexpr RemainingSteps operator*(RemainingSteps a, RemainingSteps b) {
  return {a.unRemainingSteps * b.unRemainingSteps};
}
constexpr RemainingSteps operator-(RemainingSteps a) { return {0 - a.unRemainingSteps}; }
constexpr RemainingSteps absRemainingSteps(RemainingSteps a) { return a; }
constexpr RemainingSteps signumRemainingSteps(RemainingSteps a) { return {a.unRemainingSteps ? 1u : 0u}; }

// ---- starting a run ---------------------------------------------------------------------------

// The budget from the environment, the counters from the caller.
inline InterpreterState initInterpreterState(GlobalCounter g, BigMapCounter b, const ContractEnv& env) {
  return InterpreterState{env.envStepBudget, g, std::move(b)};
}
inline InterpreterState initialInterpreterState(GlobalCounter g, BigMapCounter b, const ContractEnv& env) {
  return initInterpreterState(g, std::move(b), env);
}
// The environment with the identity as its instruction wrapper.
inline ContractEnv resetInstrWrapper(ContractEnv env) {
  env.envInstrWrapper = nullptr;
  return env;
}

// ---- the outcome of a run -----------------------------------------------------------------------

// The failure with the run's lines (the state dropped), or the plain result.
template <class X>
util::Expected<ResultStateLogs<X>, InterpretError<NoExt>> handleRunResult(ResultStateLogs<Outcome<X>> r) {
  if (!r.rslResult)
    return util::makeUnexpected(InterpretError<NoExt>{std::move(r.rslLogs), std::move(r.rslResult).error()});
  return ResultStateLogs<X>{std::move(r.rslResult).value(), r.rslState, std::move(r.rslLogs)};
}

// The record as a container of exactly one element, the result (see util/element_view.hpp).
template <class R>
const R* elementOf(const ResultStateLogs<R>& r) {
  return &r.rslResult;
}
template <class F, class R>
auto mapElement(F&& f, const ResultStateLogs<R>& r) -> ResultStateLogs<std::remove_cvref_t<std::invoke_result_t<F&, const R&>>> {
  return {f(r.rslResult), r.rslState, r.rslLogs};
}

// f's effect on the result, mapped back to the record; `f` returns an Expected.
template <class F, class R>
auto traverseResultStateLogs(F&& f, const ResultStateLogs<R>& r) {
  return util::element::traverse(std::forward<F>(f), r);
}
template <class R, class X>
ResultStateLogs<X> replaceResultStateLogs(X x, const ResultStateLogs<R>& r) {
  return util::element::replace(std::move(x), r);
}

// Folds see exactly one element, the result.
template <class F, class B, class R>
auto foldrResultStateLogs(F&& f, B z, const ResultStateLogs<R>& r) {
  return util::element::foldr(std::forward<F>(f), std::move(z), r);
}
template <class F, class B, class R>
auto foldlResultStateLogs(F&& f, B z, const ResultStateLogs<R>& r) {
  return util::element::foldl(std::forward<F>(f), std::move(z), r);
}
template <class R>
std::vector<R> toListResultStateLogs(const ResultStateLogs<R>& r) {
  return util::element::toList(r);
}
template <class R>
constexpr std::size_t lengthResultStateLogs(const ResultStateLogs<R>&) {
  return 1;
}
template <class R>
constexpr bool nullResultStateLogs(const ResultStateLogs<R>&) {
  return false;
}
template <class R>
bool elemResultStateLogs(const R& x, const ResultStateLogs<R>& r) {
  return util::element::elem(x, r);
}

}  // namespace tarvek::michelson
