#pragma once
// Existential wrappers and the run-time witness of a list of types (its length).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::util {

// A value whose index is hidden; its debug text is "Some1 " and the value at precedence 11.
template <class V>
struct Some1 {
  V value;
  friend bool operator==(const Some1&, const Some1&) = default;
};
template <class V>
void showsPrec(std::string& out, int prec, const Some1<V>& s) {
  showCon(out, prec, "Some1", s.value);
}

// The witness of a compile-time list of types: KCons per element, ending in KNil.
struct KList {
  std::uint64_t length = 0;
  friend bool operator==(const KList&, const KList&) = default;
};
inline constexpr KList KNil{0};
inline constexpr KList KCons(KList rest) { return KList{rest.length + 1}; }

// Only the shape (length) of the run-time list counts.
template <class R>
KList knownListFromShape(const R& shape) {
  return KList{static_cast<std::uint64_t>(std::size(shape))};
}

// The first k.length elements and the rest; a shorter list is an internal error.
template <class T>
std::pair<std::vector<T>, std::vector<T>> recordFromListPrefix(KList k, const std::vector<T>& l) {
  if (l.size() < k.length) throw InternalError("src/Tarvek/Util/Type:(327,14)-(329,20)|lambda");
  auto mid = l.begin() + static_cast<std::ptrdiff_t>(k.length);
  return {std::vector<T>(l.begin(), mid), std::vector<T>(mid, l.end())};
}

// p with g applied to its first side.
template <class A, class B, class G>
auto overFirst(const std::pair<A, B>& p, G&& g) {
  return std::pair(g(p.first), p.second);
}

}  // namespace tarvek::util
