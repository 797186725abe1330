#pragma once
// Generic building blocks over the parser type: defaults for absent pieces, non-empty and
// separated repetitions, fixed counts and permutations with defaults.

#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

#include "tarvek/michelson/parser/kernel.hpp"

namespace tarvek::michelson::parser {

using kernel::optionalWithDefault;

// One or more p; the result is never empty.
template <class C, class P, class T>
bool someNonEmpty(C& c, P&& p, std::vector<T>& out) {
  return kernel::some(c, std::forward<P>(p), out);
}

// p, then any number of (s p), with one optional s at the end.
template <class C, class P, class S, class T>
bool sepEndByNonEmpty(C& c, P&& p, S&& s, std::vector<T>& out) {
  T first{};
  c.hints.clear();
  if (!p(c, first)) return false;
  out.push_back(std::move(first));
  for (;;) {
    kernel::Unit u;
    auto r = kernel::attempt(c, [&](C& cc, kernel::Unit&) { return s(cc); }, u);
    if (r == kernel::Attempt::Failed) return false;
    if (r == kernel::Attempt::Empty) return true;
    T v{};
    auto q = kernel::attempt(c, p, v);
    if (q == kernel::Attempt::Failed) return false;
    if (q == kernel::Attempt::Empty) return true;
    out.push_back(std::move(v));
  }
}

// p s p, then any number of (s p): a trailing separator is an error.
template <class C, class P, class S, class T>
bool sepByAtLeastTwo(C& c, P&& p, S&& s, std::vector<T>& out) {
  T a{}, b{};
  kernel::Seq seq(c);
  if (!seq(p, a) || !seq([&](C& cc) { return s(cc); }) || !seq(p, b)) return false;
  out.push_back(std::move(a));
  out.push_back(std::move(b));
  for (;;) {
    T v{};
    auto r = kernel::attempt(
        c,
        [&](C& cc, T& x) {
          kernel::Seq q(cc);
          return q([&](C& c2) { return s(c2); }) && q(p, x);
        },
        v);
    if (r == kernel::Attempt::Failed) return false;
    if (r == kernel::Attempt::Empty) return true;
    out.push_back(std::move(v));
  }
}

// Exactly n times p.
template <class C, class P, class T>
bool countSized(C& c, std::size_t n, P&& p, std::vector<T>& out) {
  kernel::Seq seq(c);
  for (std::size_t i = 0; i < n; ++i) {
    T v{};
    if (!seq(p, v)) return false;
    out.push_back(std::move(v));
  }
  return true;
}

namespace detail {
// An attempt whose result is stored only on success.
template <class C, class P, class T>
kernel::Attempt attemptInto(C& c, P& p, T& slot) {
  T v{};
  kernel::Attempt r = kernel::attempt(c, p, v);
  if (r == kernel::Attempt::Ok) slot = std::move(v);
  return r;
}

// Tries the pending elements in order; the first that succeeds is taken and the round starts
// again; when every pending element fails without consumed input the permutation is done.
template <class C, std::size_t N, class Try>
bool permute(C& c, Try&& tryElement) {
  bool done[N] = {};
  c.hints.clear();
  for (;;) {
    bool taken = false;
    for (std::size_t i = 0; i < N; ++i) {
      if (done[i]) continue;
      kernel::Attempt r = tryElement(i);
      if (r == kernel::Attempt::Failed) return false;
      if (r == kernel::Attempt::Ok) {
        done[i] = true;
        taken = true;
        break;
      }
    }
    if (!taken) return true;
  }
}
}  // namespace detail

// Two elements in any order, each at most once; an absent one takes its default.
template <class C, class A, class B, class PA, class PB>
bool permuteWithDefault(C& c, const A& da, const B& db, PA&& pa, PB&& pb, std::pair<A, B>& out) {
  out.first = da;
  out.second = db;
  return detail::permute<C, 2>(c, [&](std::size_t i) {
    return i == 0 ? detail::attemptInto(c, pa, out.first) : detail::attemptInto(c, pb, out.second);
  });
}

template <class C, class A, class B, class D, class PA, class PB, class PD>
bool permuteWithDefault3(C& c, const A& da, const B& db, const D& dd, PA&& pa, PB&& pb, PD&& pd,
                         std::tuple<A, B, D>& out) {
  out = std::tuple<A, B, D>(da, db, dd);
  return detail::permute<C, 3>(c, [&](std::size_t i) {
    switch (i) {
      case 0: return detail::attemptInto(c, pa, std::get<0>(out));
      case 1: return detail::attemptInto(c, pb, std::get<1>(out));
      default: return detail::attemptInto(c, pd, std::get<2>(out));
    }
  });
}

}  // namespace tarvek::michelson::parser
