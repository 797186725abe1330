#pragma once
// Peano numbers and their singletons, carried as plain counts. Their debug texts stay unary:
// SS (SS SZ) for the singleton of 2, S (S Z) for the number.

#include <cstdint>
#include <optional>
#include <string>

#include "tarvek/util/stubbed_proof.hpp"

namespace tarvek::util {

// A Peano number Z / S m.
struct Nat {
  std::uint64_t count = 0;
  friend bool operator==(const Nat&, const Nat&) = default;
};

// The run-time witness of a Peano index: SZ / SS m.
struct SingNat {
  std::uint64_t count = 0;
  friend bool operator==(const SingNat&, const SingNat&) = default;
};

inline constexpr Nat Z{0};
inline constexpr Nat S(Nat m) { return Nat{m.count + 1}; }
inline constexpr SingNat SZ{0};
inline constexpr SingNat SS(SingNat m) { return SingNat{m.count + 1}; }

void showsPrec(std::string& out, int prec, const Nat& n);
void showsPrec(std::string& out, int prec, const SingNat& n);

inline constexpr Nat fromSingNat(SingNat s) { return Nat{s.count}; }
inline constexpr SingNat toSingNat(Nat n) { return SingNat{n.count}; }
inline constexpr SingNat someSingNat(std::uint64_t n) { return SingNat{n}; }
inline constexpr SingNat peanoSingFromNatural(std::uint64_t n) { return SingNat{n}; }
inline constexpr std::uint64_t peanoToNatural(Nat n) { return n.count; }

// Equality decision: present proof when the two singletons are the same.
inline constexpr bool decideEqPeano(SingNat a, SingNat b) { return a.count == b.count; }
inline std::optional<TypeEq> testEqualityPeano(SingNat a, SingNat b) {
  if (decideEqPeano(a, b)) return stubbedEquality;
  return std::nullopt;
}
inline constexpr bool peanoGreaterThan(SingNat a, SingNat b) { return a.count > b.count; }
inline constexpr bool peanoGreaterOrEqual(SingNat a, SingNat b) { return a.count >= b.count; }

inline constexpr SingNat addPeanoSing(SingNat a, SingNat b) { return SingNat{a.count + b.count}; }
inline std::optional<SingNat> peanoPredecessor(SingNat s) {
  if (s.count == 0) return std::nullopt;
  return SingNat{s.count - 1};
}

// Stack-length requirements, checked at run time on a stack of the given length.
// Longer than n: more than n elements. At least n: n elements or more.
inline constexpr bool checkLongerThan(std::uint64_t stackLength, SingNat n) {
  return stackLength > n.count;
}
inline constexpr bool checkLongerOrSameLength(std::uint64_t stackLength, SingNat n) {
  return stackLength >= n.count;
}

}  // namespace tarvek::util
