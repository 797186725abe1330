#pragma once
// Stack cells whose Michelson type travels with the value, and the comparison of two stacks.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "tarvek/michelson/typed/value.hpp"

namespace tarvek::debugger::core {

// One stack cell; equal when the types and the values are equal.
struct SomeStackElem {
  michelson::typed::ValueP value;
  friend bool operator==(const SomeStackElem& a, const SomeStackElem& b) {
    return a.value->type == b.value->type && michelson::typed::eqValue(*a.value, *b.value);
  }
};
void showsPrec(std::string& out, int prec, const SomeStackElem& e);

// How one cell position differs between two stacks.
template <class C>
struct StackDiffAdd {
  C added;
};
template <class C>
struct StackDiffRemove {
  C removed;
};
template <class C>
struct StackDiffModify {
  C before;
  C after;
};
template <class C>
using StackDiffType = std::variant<StackDiffAdd<C>, StackDiffRemove<C>, StackDiffModify<C>>;

// The differing positions (0 = the bottom cell), ascending; stacks are given top first and
// aligned at the bottom.
template <class C>
std::vector<std::pair<std::int64_t, StackDiffType<C>>> stackDiff(const std::vector<C>& old, const std::vector<C>& now) {
  std::vector<std::pair<std::int64_t, StackDiffType<C>>> r;
  std::size_t n = std::max(old.size(), now.size());
  for (std::size_t i = 0; i < n; ++i) {
    const C* o = i < old.size() ? &old[old.size() - 1 - i] : nullptr;
    const C* w = i < now.size() ? &now[now.size() - 1 - i] : nullptr;
    auto at = static_cast<std::int64_t>(i);
    if (!o) r.emplace_back(at, StackDiffAdd<C>{*w});
    else if (!w) r.emplace_back(at, StackDiffRemove<C>{*o});
    else if (!(*o == *w)) r.emplace_back(at, StackDiffModify<C>{*o, *w});
  }
  return r;
}

}  // namespace tarvek::debugger::core
