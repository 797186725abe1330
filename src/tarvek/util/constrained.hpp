#pragma once
// A value whose index is hidden, kept with the evidence of a requirement on it. With the trivial
// requirement (NullConstraint) the evidence is empty and only the value remains; equality,
// ordering and pretty text are the value's, the debug text is "Constrained " and the value.

#include <compare>
#include <string>
#include <type_traits>
#include <utility>

#include "tarvek/util/show.hpp"

namespace tarvek::util {

struct NullConstraint {
  friend constexpr bool operator==(NullConstraint, NullConstraint) { return true; }
};

template <class V, class Evidence = NullConstraint>
struct Constrained {
  Evidence evidence{};
  V value;

  // Only where the evidence may be made from nothing (not the kind proofs, whose constructor
  // is private).
  Constrained()
    requires std::is_default_constructible_v<Evidence>
  = default;
  explicit Constrained(V v) : value(std::move(v)) {}
  Constrained(Evidence e, V v) : evidence(std::move(e)), value(std::move(v)) {}

  // The evidence takes no part in comparisons.
  friend bool operator==(const Constrained& a, const Constrained& b) { return a.value == b.value; }
  friend auto operator<=>(const Constrained& a, const Constrained& b)
    requires std::three_way_comparable<V>
  {
    return a.value <=> b.value;
  }
};

template <class V, class E, class G>
decltype(auto) withConstrained(const Constrained<V, E>& w, G&& g) {
  return std::forward<G>(g)(w.evidence, w.value);
}
template <class G, class V, class E>
decltype(auto) foldConstrained(G&& g, const Constrained<V, E>& w) {
  return std::forward<G>(g)(w.evidence, w.value);
}
template <class G, class V, class E>
auto mapConstrained(G&& g, const Constrained<V, E>& w) {
  using W = std::decay_t<decltype(g(w.evidence, w.value))>;
  return Constrained<W, E>(w.evidence, std::forward<G>(g)(w.evidence, w.value));
}

template <class V, class E>
void showsPrec(std::string& out, int prec, const Constrained<V, E>& w) {
  showCon(out, prec, "Constrained", w.value);
}

}  // namespace tarvek::util
