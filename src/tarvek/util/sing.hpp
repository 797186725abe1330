#pragma once
// Singleton naming and comparisons of values across their indices (checked in argument order:
// indices first, then the values).

#include <optional>
#include <string>
#include <string_view>

#include "tarvek/util/peano.hpp"
#include "tarvek/util/stubbed_proof.hpp"

namespace tarvek::util {

namespace detail {
inline std::string_view baseName(std::string_view name) {
  // The module qualifier ends at the last '.'.
  for (std::size_t i = name.size(); i-- > 0;)
    if (name[i] == '.' && i + 1 < name.size()) return name.substr(i + 1);
  return name;
}
}  // namespace detail

// "Sing" + the type's base name: Nat -> SingNat.
inline std::string singletonTypeName(std::string_view type) {
  return "Sing" + std::string(detail::baseName(type));
}
// "S" + the constructor's base name: Z -> SZ.
inline std::string singletonConstructorName(std::string_view con) {
  return "S" + std::string(detail::baseName(con));
}

// x as an index-b value when a and b are the same index.
template <class T>
std::optional<T> castBySingletons(SingNat a, SingNat b, const T& x) {
  if (!decideEqPeano(a, b)) return std::nullopt;
  return x;
}
template <class T>
bool equalAcrossIndex(SingNat a1, SingNat a2, const T& x, const T& y) {
  return decideEqPeano(a1, a2) && x == y;
}
template <class T>
std::optional<TypeEq> matchAcrossIndex(SingNat a1, SingNat a2, const T& x, const T& y) {
  if (!decideEqPeano(a1, a2) || !(x == y)) return std::nullopt;
  return stubbedEquality;
}

}  // namespace tarvek::util
