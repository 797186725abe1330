#pragma once
// The parts of a typed value, and a walk over a value and its parts at any depth.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tarvek/michelson/typed/value.hpp"

namespace tarvek::michelson::typed {

// f(part) for the parts of a value in order: an option's value, list and set elements, a pair's
// left then right, an or's value, map keys each followed by its value. A lambda's code and a
// ticket's contents are not parts.
template <class F>
void forEachValuePart(const Value& v, F&& f) {
  switch (v.kind) {
    case ValueKind::VOption:
      if (v.option()) f(v.option());
      break;
    case ValueKind::VList:
      for (const ValueP& x : v.list()) f(x);
      break;
    case ValueKind::VSet:
      for (const ValueP& x : v.set()) f(x);
      break;
    case ValueKind::VPair:
      f(v.left());
      f(v.right());
      break;
    case ValueKind::VOr:
      f(v.orValue().value);
      break;
    case ValueKind::VMap:
    case ValueKind::VBigMap:
      for (const auto& kv : v.entries()) {
        f(kv.key);
        f(kv.value);
      }
      break;
    default:
      break;
  }
}

// visit(value) for the value and then, depth first in part order, the parts of each value for
// which visit returns true. Deep values are walked with an explicit stack.
template <class F>
void visitValueParts(const Value& root, F&& visit) {
  std::vector<const Value*> todo{&root};
  while (!todo.empty()) {
    const Value& v = *todo.back();
    todo.pop_back();
    if (!visit(v)) continue;
    const std::size_t from = todo.size();
    forEachValuePart(v, [&](const ValueP& x) { todo.push_back(x.get()); });
    std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(from), todo.end());
  }
}

}  // namespace tarvek::michelson::typed
