#pragma once
// Type-equality proofs carry nothing at run time: one shared marker.

namespace tarvek::util {

struct TypeEq {
  friend constexpr bool operator==(TypeEq, TypeEq) { return true; }
};

inline constexpr TypeEq stubbedEquality{};

template <class T>
constexpr TypeEq stubbedEqualityFor(const T&) {
  return stubbedEquality;
}

}  // namespace tarvek::util
