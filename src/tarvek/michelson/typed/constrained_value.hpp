#pragma once
// Typed values in the constrained wrapper, one builder and matcher per scope record. A matcher
// always matches: it hands the record and the value to its continuation, and the fallback is
// there only for the shape of a match.

#include <memory>
#include <utility>

#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/util/constrained.hpp"

namespace tarvek::michelson::typed {

struct Value;
using ValueP = std::shared_ptr<const Value>;

template <class Scope>
using ConstrainedValue = util::Constrained<ValueP, Scope>;

template <class Scope, class K, class F>
decltype(auto) matchConstrainedValue(const ConstrainedValue<Scope>& w, K&& k, F&& /*fallback*/) {
  return std::forward<K>(k)(w.evidence, w.value);
}

inline ConstrainedValue<ConstantScope> someConstant(ConstantScope r, ValueP v) { return {r, std::move(v)}; }
template <class K, class F>
decltype(auto) matchSomeConstant(const ConstrainedValue<ConstantScope>& w, K&& k, F&& f) {
  return matchConstrainedValue(w, std::forward<K>(k), std::forward<F>(f));
}

inline ConstrainedValue<StorageScope> someStorage(StorageScope r, ValueP v) { return {r, std::move(v)}; }
template <class K, class F>
decltype(auto) matchSomeStorage(const ConstrainedValue<StorageScope>& w, K&& k, F&& f) {
  return matchConstrainedValue(w, std::forward<K>(k), std::forward<F>(f));
}

inline ConstrainedValue<PackedValScope> somePackedVal(PackedValScope r, ValueP v) { return {r, std::move(v)}; }
template <class K, class F>
decltype(auto) matchSomePackedVal(const ConstrainedValue<PackedValScope>& w, K&& k, F&& f) {
  return matchConstrainedValue(w, std::forward<K>(k), std::forward<F>(f));
}

// Any well-typed value: the one the adapter builds.
inline ConstrainedValue<WellTyped> someValue(WellTyped r, ValueP v) { return {r, std::move(v)}; }
template <class K, class F>
decltype(auto) matchSomeValue(const ConstrainedValue<WellTyped>& w, K&& k, F&& f) {
  return matchConstrainedValue(w, std::forward<K>(k), std::forward<F>(f));
}

inline ConstrainedValue<UnpackedValScope> someUnpackedVal(UnpackedValScope r, ValueP v) { return {r, std::move(v)}; }
template <class K, class F>
decltype(auto) matchSomeUnpackedVal(const ConstrainedValue<UnpackedValScope>& w, K&& k, F&& f) {
  return matchConstrainedValue(w, std::forward<K>(k), std::forward<F>(f));
}

}  // namespace tarvek::michelson::typed
