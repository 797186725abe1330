#pragma once
// A number known both as a Peano singleton and as a plain natural (instruction depths).

#include <cstdint>
#include <optional>
#include <string>

#include "tarvek/util/peano.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::util {

struct PeanoNatural {
  SingNat sing;
  std::uint64_t value = 0;
  // Singletons first, then the naturals.
  friend bool operator==(const PeanoNatural&, const PeanoNatural&) = default;
};

// No check that the two fields agree.
inline constexpr PeanoNatural PN(SingNat s, std::uint64_t value) { return PeanoNatural{s, value}; }

inline constexpr SingNat peanoNaturalSing(const PeanoNatural& p) { return p.sing; }
inline constexpr std::uint64_t peanoNaturalValue(const PeanoNatural& p) { return p.value; }
inline constexpr std::uint64_t singNatToNatural(SingNat s) { return s.count; }
inline constexpr PeanoNatural peanoNaturalFromSingNat(SingNat s) { return PN(s, s.count); }
inline constexpr PeanoNatural toPeanoNatural(SingNat s) { return peanoNaturalFromSingNat(s); }
// The number n with its singleton.
inline constexpr PeanoNatural peanoNatural(std::uint64_t n) { return PN(SingNat{n}, n); }

inline constexpr PeanoNatural addPeanoNaturals(const PeanoNatural& a, const PeanoNatural& b) {
  return PN(addPeanoSing(a.sing, b.sing), a.value + b.value);
}
// Compares the singletons only.
inline std::optional<TypeEq> testEqualityPeanoNatural(const PeanoNatural& a,
                                                      const PeanoNatural& b) {
  return testEqualityPeano(a.sing, b.sing);
}

inline constexpr PeanoNatural peanoZero{SingNat{0}, 0};
inline constexpr PeanoNatural peanoOne{SingNat{1}, 1};
inline constexpr PeanoNatural peanoTwo{SingNat{2}, 2};
inline constexpr PeanoNatural peanoSucc(const PeanoNatural& p) {
  return PN(SS(p.sing), p.value + 1);
}

// The views check both fields; the one, two and successor views subtract 1 from the natural and
// raise "arithmetic underflow" on a value whose singleton is a successor but whose natural is 0.
bool matchPeanoZero(const PeanoNatural& p);
bool matchPeanoOne(const PeanoNatural& p);
bool matchPeanoTwo(const PeanoNatural& p);
// The predecessor when the singleton is a successor.
std::optional<PeanoNatural> matchPeanoSucc(const PeanoNatural& p);

// PN (SS (SS SZ)) 2
void showsPrec(std::string& out, int prec, const PeanoNatural& p);

// Renders the decimal digits of the natural, never parenthesised; always printable.
Doc toDoc(RenderContext, const PeanoNatural& p);
inline bool isPrintable(const PeanoNatural&) { return true; }

}  // namespace tarvek::util
