#pragma once
// Container operations over a structure that holds at most one element, from two functions the
// structure's own namespace provides (found by argument-dependent lookup):
//   elementOf(c)       a pointer to the element, or null when the structure holds none;
//   mapElement(f, c)   the same structure with f applied to the element (f not called when
//                      there is none); the element type may change.
// Everything else (folds, reductions, traversal) follows here once for all such structures.

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarvek/util/expected.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::util::element {

template <class C>
using ElementOf = std::remove_cvref_t<decltype(*elementOf(std::declval<const C&>()))>;

// The structure with every element replaced by v.
template <class V, class C>
auto replace(V v, const C& c) {
  return mapElement([&](const auto&) { return v; }, c);
}

template <class C>
std::vector<ElementOf<C>> toList(const C& c) {
  if (const auto* x = elementOf(c)) return {*x};
  return {};
}
template <class C>
bool null(const C& c) {
  return elementOf(c) == nullptr;
}
template <class C>
std::size_t length(const C& c) {
  return null(c) ? 0 : 1;
}
template <class V, class C>
bool elem(const V& v, const C& c) {
  const auto* x = elementOf(c);
  return x && v == *x;
}

// f(x, z) / f(z, x), or z without an element.
template <class F, class B, class C>
B foldr(F&& f, B z, const C& c) {
  if (const auto* x = elementOf(c)) return f(*x, std::move(z));
  return z;
}
template <class F, class B, class C>
B foldl(F&& f, B z, const C& c) {
  if (const auto* x = elementOf(c)) return f(std::move(z), *x);
  return z;
}
// f(x), or the monoid's identity (the value-initialised M) without an element.
template <class F, class C>
auto foldMap(F&& f, const C& c) {
  using M = std::remove_cvref_t<std::invoke_result_t<F&, const ElementOf<C>&>>;
  if (const auto* x = elementOf(c)) return M(f(*x));
  return M{};
}
// The element itself when it is a monoid value, or the identity.
template <class C>
ElementOf<C> fold(const C& c) {
  if (const auto* x = elementOf(c)) return *x;
  return ElementOf<C>{};
}

namespace detail {
template <class C>
const ElementOf<C>& theElement(const C& c, const char* empty) {
  const auto* x = elementOf(c);
  if (!x) internalError(empty);
  return *x;
}
}  // namespace detail

// With one element the reductions without a start value are that element.
template <class F, class C>
ElementOf<C> foldr1(F&&, const C& c) {
  return detail::theElement(c, "foldr1: empty structure");
}
template <class F, class C>
ElementOf<C> foldl1(F&&, const C& c) {
  return detail::theElement(c, "foldl1: empty structure");
}
template <class C>
ElementOf<C> maximum(const C& c) {
  return detail::theElement(c, "maximum: empty structure");
}
template <class C>
ElementOf<C> minimum(const C& c) {
  return detail::theElement(c, "minimum: empty structure");
}
template <class C>
ElementOf<C> sum(const C& c) {
  using N = ElementOf<C>;
  if (const auto* x = elementOf(c)) return N(N(0) + *x);
  return N(0);
}
template <class C>
ElementOf<C> product(const C& c) {
  using N = ElementOf<C>;
  if (const auto* x = elementOf(c)) return N(N(1) * *x);
  return N(1);
}

// ---- traversal in a failure effect (Expected or optional) -----------------------------------------

namespace detail {
template <class R>
struct Effect;
template <class T, class E>
struct Effect<Expected<T, E>> {
  using Value = T;
  template <class U>
  using Rebind = Expected<U, E>;
  template <class U>
  static Rebind<U> failure(Expected<T, E>&& r) {
    return makeUnexpected(std::move(r).error());
  }
};
template <class T>
struct Effect<std::optional<T>> {
  using Value = T;
  template <class U>
  using Rebind = std::optional<U>;
  template <class U>
  static Rebind<U> failure(std::optional<T>&&) {
    return std::nullopt;
  }
};
}  // namespace detail

// g run on the element, the structure rebuilt around its result; g's failure is the result.
// Without an element g is not called and the structure comes back, re-typed, as a success.
template <class G, class C>
auto traverse(G&& g, const C& c) {
  using A = ElementOf<C>;
  using R = std::remove_cvref_t<std::invoke_result_t<G&, const A&>>;
  using B = typename detail::Effect<R>::Value;
  auto never = [](const A&) -> B { internalError("traverse: no element to map"); };
  using Out = typename detail::Effect<R>::template Rebind<decltype(mapElement(never, c))>;
  if (const A* x = elementOf(c)) {
    R r = g(*x);
    if (!r) return detail::Effect<R>::template failure<typename Out::value_type>(std::move(r));
    return Out(mapElement([&](const A&) -> B { return std::move(*r); }, c));
  }
  return Out(mapElement(never, c));
}
// The element is itself an effect: run it and rebuild the structure around its result.
template <class C>
auto sequence(const C& c) {
  return traverse([](const ElementOf<C>& m) { return m; }, c);
}

}  // namespace tarvek::util::element
