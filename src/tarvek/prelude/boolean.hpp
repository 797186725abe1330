#pragma once
// Conjunction, disjunction and negation over any carrier with a Boolean record, the Any and All
// wrappers, and folds of containers with them.
//
// A carrier B provides BooleanOps<B> (boolAnd, boolOr, boolNot) and, for the folds that need a
// neutral element, BooleanMonoidOps<B> (boolFalse, boolTrue). Truth values and callables that
// yield a carrier are provided here; other types specialise the two structs.

#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "tarvek/util/expected.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::prelude {

template <class B>
struct BooleanOps;
template <class B>
struct BooleanMonoidOps;

template <>
struct BooleanOps<bool> {
  static bool boolAnd(bool x, bool y) { return x && y; }
  static bool boolOr(bool x, bool y) { return x || y; }
  static bool boolNot(bool x) { return !x; }
};
template <>
struct BooleanMonoidOps<bool> : BooleanOps<bool> {
  static bool boolFalse() { return false; }
  static bool boolTrue() { return true; }
};

template <class B>
B boolAnd(const B& x, const B& y) {
  return BooleanOps<B>::boolAnd(x, y);
}
template <class B>
B boolOr(const B& x, const B& y) {
  return BooleanOps<B>::boolOr(x, y);
}
template <class B>
B boolNot(const B& x) {
  return BooleanOps<B>::boolNot(x);
}
template <class B>
B boolFalse() {
  return BooleanMonoidOps<B>::boolFalse();
}
template <class B>
B boolTrue() {
  return BooleanMonoidOps<B>::boolTrue();
}

// Actions yielding a carrier (std::function<B()>): both actions always run, the first first.
template <class B>
struct BooleanOps<std::function<B()>> {
  using F = std::function<B()>;
  static F boolAnd(F x, F y) {
    return [x, y] { B a = x(); B b = y(); return BooleanOps<B>::boolAnd(a, b); };
  }
  static F boolOr(F x, F y) {
    return [x, y] { B a = x(); B b = y(); return BooleanOps<B>::boolOr(a, b); };
  }
  static F boolNot(F x) {
    return [x] { return BooleanOps<B>::boolNot(x()); };
  }
};
template <class B>
struct BooleanMonoidOps<std::function<B()>> : BooleanOps<std::function<B()>> {
  static std::function<B()> boolFalse() { return [] { return BooleanMonoidOps<B>::boolFalse(); }; }
  static std::function<B()> boolTrue() { return [] { return BooleanMonoidOps<B>::boolTrue(); }; }
};

// Computations that may fail (the applicative of Expected): the first failure wins, otherwise
// the results combine.
template <class B, class E>
struct BooleanOps<util::Expected<B, E>> {
  using X = util::Expected<B, E>;
  static X boolAnd(const X& x, const X& y) { return lift2(x, y, BooleanOps<B>::boolAnd); }
  static X boolOr(const X& x, const X& y) { return lift2(x, y, BooleanOps<B>::boolOr); }
  static X boolNot(const X& x) { return x.map([](const B& b) { return BooleanOps<B>::boolNot(b); }); }

private:
  template <class Op>
  static X lift2(const X& x, const X& y, Op op) {
    if (!x) return x;
    if (!y) return y;
    return op(*x, *y);
  }
};
template <class B, class E>
struct BooleanMonoidOps<util::Expected<B, E>> : BooleanOps<util::Expected<B, E>> {
  static util::Expected<B, E> boolFalse() { return BooleanMonoidOps<B>::boolFalse(); }
  static util::Expected<B, E> boolTrue() { return BooleanMonoidOps<B>::boolTrue(); }
};

// Functions from A to a carrier: applied to the same argument, results combined. With truth
// values the second function runs only when the first does not decide.
template <class B, class F, class G>
auto fnAnd(F f, G g) {
  return [f = std::move(f), g = std::move(g)](const auto& a) -> B {
    if constexpr (std::is_same_v<B, bool>) return f(a) && g(a);
    else return boolAnd<B>(f(a), g(a));
  };
}
template <class B, class F, class G>
auto fnOr(F f, G g) {
  return [f = std::move(f), g = std::move(g)](const auto& a) -> B {
    if constexpr (std::is_same_v<B, bool>) return f(a) || g(a);
    else return boolOr<B>(f(a), g(a));
  };
}
template <class B, class F>
auto fnNot(F f) {
  return [f = std::move(f)](const auto& a) -> B { return boolNot<B>(f(a)); };
}

// Any / All: disjunction / conjunction as a semigroup and a monoid.
template <class B>
struct Any {
  B getAny;
  friend bool operator==(const Any&, const Any&) = default;
  friend auto operator<=>(const Any&, const Any&) = default;
};
template <class B>
struct All {
  B getAll;
  friend bool operator==(const All&, const All&) = default;
  friend auto operator<=>(const All&, const All&) = default;
};

template <class B>
Any<B> operator+(const Any<B>& a, const Any<B>& b) {
  return Any<B>{boolOr<B>(a.getAny, b.getAny)};
}
template <class B>
All<B> operator+(const All<B>& a, const All<B>& b) {
  return All<B>{boolAnd<B>(a.getAll, b.getAll)};
}

// The value combined with itself n times; n must be at least 1.
template <class W>
W stimes(long long n, const W& x) {
  if (n <= 0) throw util::InternalError("stimes: positive multiplier expected");
  W r = x;
  for (long long i = 1; i < n; ++i) r = r + x;
  return r;
}

template <class B>
void showsPrec(std::string& out, int prec, const Any<B>& a) {
  util::showRecord(out, prec, "Any", util::field("getAny", a.getAny));
}
template <class B>
void showsPrec(std::string& out, int prec, const All<B>& a) {
  util::showRecord(out, prec, "All", util::field("getAll", a.getAll));
}

// Folds: e1 op (e2 op (... op (en op neutral))). Truth values stop at the first deciding element.
template <class B = bool, class R, class P>
B anyOf(P&& pred, const R& range) {
  if constexpr (std::is_same_v<B, bool>) {
    for (const auto& e : range)
      if (pred(e)) return true;
    return false;
  } else {
    // Right-nested: fold from the back.
    B acc = boolFalse<B>();
    for (auto it = std::rbegin(range); it != std::rend(range); ++it)
      acc = boolOr<B>(static_cast<B>(pred(*it)), acc);
    return acc;
  }
}
template <class B = bool, class R, class P>
B allOf(P&& pred, const R& range) {
  if constexpr (std::is_same_v<B, bool>) {
    for (const auto& e : range)
      if (!pred(e)) return false;
    return true;
  } else {
    B acc = boolTrue<B>();
    for (auto it = std::rbegin(range); it != std::rend(range); ++it)
      acc = boolAnd<B>(static_cast<B>(pred(*it)), acc);
    return acc;
  }
}
template <class R>
auto orOf(const R& range) {
  // The element type, not the reference type (a proxy in a vector<bool> of some libraries).
  using B = std::iter_value_t<decltype(std::begin(range))>;
  return anyOf<B>([](const B& b) -> const B& { return b; }, range);
}
template <class R>
auto andOf(const R& range) {
  using B = std::iter_value_t<decltype(std::begin(range))>;
  return allOf<B>([](const B& b) -> const B& { return b; }, range);
}

// Non-empty folds: a1 op (a2 op (... op an)); no neutral element takes part.
template <class B, class R>
B orOfNonEmpty(const B& first, const R& rest) {
  if constexpr (std::is_same_v<B, bool>) {
    if (first) return true;
    for (bool b : rest)
      if (b) return true;
    return false;
  } else {
    if (std::begin(rest) == std::end(rest)) return first;
    auto it = std::rbegin(rest);
    B acc = *it;
    for (++it; it != std::rend(rest); ++it) acc = boolOr<B>(*it, acc);
    return boolOr<B>(first, acc);
  }
}
template <class B, class R>
B andOfNonEmpty(const B& first, const R& rest) {
  if constexpr (std::is_same_v<B, bool>) {
    if (!first) return false;
    for (bool b : rest)
      if (!b) return false;
    return true;
  } else {
    if (std::begin(rest) == std::end(rest)) return first;
    auto it = std::rbegin(rest);
    B acc = *it;
    for (++it; it != std::rend(rest); ++it) acc = boolAnd<B>(*it, acc);
    return boolAnd<B>(first, acc);
  }
}

}  // namespace tarvek::prelude
