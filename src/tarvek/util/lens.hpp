#pragma once
// A focus on one field of a record: read it (calling the lens), replace it in a copy (set,
// which never reads the old value) or change it through a function (over).

#include <utility>

namespace tarvek::util {

template <class S, class A>
struct Lens {
  const A& (*get)(const S&);
  void (*put)(S&, A);

  const A& operator()(const S& s) const { return get(s); }
  S set(A a, S s) const {
    put(s, std::move(a));
    return s;
  }
  template <class F>
  S over(F&& f, S s) const {
    A a = f(get(s));
    put(s, std::move(a));
    return s;
  }
};

namespace detail {
template <auto M>
struct MemberTraits;
template <class S, class A, A S::*M>
struct MemberTraits<M> {
  using Record = S;
  using Field = A;
};
}  // namespace detail

// The lens of a plain data member.
template <auto M>
constexpr Lens<typename detail::MemberTraits<M>::Record, typename detail::MemberTraits<M>::Field> fieldLens() {
  using S = typename detail::MemberTraits<M>::Record;
  using A = typename detail::MemberTraits<M>::Field;
  return {[](const S& s) -> const A& { return s.*M; }, [](S& s, A a) { s.*M = std::move(a); }};
}

}  // namespace tarvek::util
