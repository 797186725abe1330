#pragma once
// Singleton naming and comparisons of values across their indices (checked in argument order:
// indices first, then the values).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// ---- any indices, with their decisions -------------------------------------------------------
// A decision is a callable (s1, s2) -> bool telling whether two singletons stand for one index.
// Tests run in argument order and stop at the first that fails: types, then the decisions of
// a, b, c, then the values (x is the left operand).

// The run-time identity of a type: its fingerprint.
struct TypeIdentity {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  friend bool operator==(const TypeIdentity&, const TypeIdentity&) = default;
};

template <class A, class B, class DecideA, class DecideB, class T>
bool equalAcrossIndices2(const A& a1, const A& a2, const B& b1, const B& b2, DecideA&& decideA, DecideB&& decideB,
                         const T& x, const T& y) {
  return decideA(a1, a2) && decideB(b1, b2) && x == y;
}

template <class A, class B, class C, class DecideA, class DecideB, class DecideC, class T>
bool equalAcrossIndices3(const A& a1, const A& a2, const B& b1, const B& b2, const C& c1, const C& c2,
                         DecideA&& decideA, DecideB&& decideB, DecideC&& decideC, const T& x, const T& y) {
  return decideA(a1, a2) && decideB(b1, b2) && decideC(c1, c2) && x == y;
}

template <class A, class B, class DecideA, class DecideB, class T>
bool equalAcrossTypeAndIndices(TypeIdentity t1, TypeIdentity t2, const A& a1, const A& a2, const B& b1, const B& b2,
                               DecideA&& decideA, DecideB&& decideB, const T& x, const T& y) {
  return t1 == t2 && decideA(a1, a2) && decideB(b1, b2) && x == y;
}

// The Peano forms decide with decideEqPeano.
template <class T>
bool equalAcrossIndices2(SingNat a1, SingNat a2, SingNat b1, SingNat b2, const T& x, const T& y) {
  return equalAcrossIndices2(a1, a2, b1, b2, decideEqPeano, decideEqPeano, x, y);
}
template <class T>
bool equalAcrossIndices3(SingNat a1, SingNat a2, SingNat b1, SingNat b2, SingNat c1, SingNat c2, const T& x,
                         const T& y) {
  return equalAcrossIndices3(a1, a2, b1, b2, c1, c2, decideEqPeano, decideEqPeano, decideEqPeano, x, y);
}
template <class T>
bool equalAcrossTypeAndIndices(TypeIdentity t1, TypeIdentity t2, SingNat a1, SingNat a2, SingNat b1, SingNat b2,
                               const T& x, const T& y) {
  return equalAcrossTypeAndIndices(t1, t2, a1, a2, b1, b2, decideEqPeano, decideEqPeano, x, y);
}

// ---- singletons of an applied index ------------------------------------------------------------

// Evidence that the singleton of x gives the singleton of f x.
template <class From, class To>
struct SingIOne {
  std::function<To(const From&)> singIOne;
};

// Runs computations that need the singleton of f x. The evidence is applied once, when a run
// first needs it; copies of the runner share that result.
template <class To>
class SingIOneRunner {
public:
  template <class From>
  SingIOneRunner(SingIOne<From, To> evidence, From s)
      : state_(std::make_shared<State>([e = std::move(evidence), s = std::move(s)] { return e.singIOne(s); })) {}

  template <class K>
  decltype(auto) operator()(K&& k) const {
    std::call_once(state_->once, [&] { state_->value.emplace(state_->make()); });
    return std::forward<K>(k)(static_cast<const To&>(*state_->value));
  }

private:
  struct State {
    explicit State(std::function<To()> m) : make(std::move(m)) {}
    std::function<To()> make;
    std::once_flag once;
    std::optional<To> value;
  };
  std::shared_ptr<State> state_;
};

template <class From, class To>
SingIOneRunner<To> applySingIOne(SingIOne<From, To> evidence, From s) {
  return SingIOneRunner<To>(std::move(evidence), std::move(s));
}

}  // namespace tarvek::util
