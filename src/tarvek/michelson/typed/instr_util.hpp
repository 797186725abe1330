#pragma once
// Small operations on typed instructions and values: sequence linearization, origin,
// bytes and string matching, value folds, sequencing, stack extension and the annotations of a
// node.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/util.hpp"
#include "tarvek/michelson/typed/value.hpp"

namespace tarvek::michelson::typed {

// ---- sequences and small predicates ----

// The root Seq chain as a left-nested chain without trailing Nop steps; other nodes (wrappers,
// branches, bodies) are not entered.
InstrP linearizeSeq(const InstrP& i);
// linearizeSeq applied bottom-up to every node outside values, lambda bodies and created
// contracts.
InstrP linearizeSeqDeep(const InstrP& i);
const DfsSettings& linearizeSeqDeepSettings();
// True for Michelson instructions, Seq and Nested; false for Nop, Ext and the wrappers.
bool hasMichelsonOrigin(const Instr& i);
std::optional<Bytes> matchBytesValue(const Value& v);
std::optional<MText> matchStringValue(const Value& v);

// ---- value folds ----

// Calls f on every node of the value in post-order: a node after its parts, a pair's left before
// its right, list elements first to last, set elements and map keys ascending, a key before its
// value. Lambda bodies hold no visited node.
void forEachValueNodeDepthFirst(const std::function<void(const ValueP&)>& f, const ValueP& v);
// The append of f over the nodes in that order.
template <class M, class F, class Append>
M foldValueDepthFirst(M empty, F&& f, Append&& append, const ValueP& v) {
  M acc = std::move(empty);
  forEachValueNodeDepthFirst([&](const ValueP& n) { acc = append(std::move(acc), f(n)); }, v);
  return acc;
}
template <class X, class F>
std::vector<X> foldValueToList(F&& f, const ValueP& v) {
  std::vector<X> out;
  forEachValueNodeDepthFirst(
      [&](const ValueP& n) {
        std::vector<X> xs = f(n);
        out.insert(out.end(), std::make_move_iterator(xs.begin()), std::make_move_iterator(xs.end()));
      },
      v);
  return out;
}
// The items that the selector picks, in visiting order.
template <class X, class F>
std::vector<X> collectFromValue(F&& select, const ValueP& v) {
  return foldValueToList<X>(
      [&](const ValueP& n) {
        std::vector<X> one;
        if (std::optional<X> x = select(n)) one.push_back(std::move(*x));
        return one;
      },
      v);
}

// The label of the effects ("Do nothing" for the default ones).
void renderCtorEffectsApp(std::string& out, const CtorEffectsApp& e);

// ---- sequencing and stack extension ----

// Seq(a, b).
inline InstrP appendInstrs(InstrP a, InstrP b) { return Seq(std::move(a), std::move(b)); }
// Nop for none; [x] gives Seq(x, Nop), [x, y] gives Seq(x, Seq(y, Nop)).
InstrP concatInstrs(const std::vector<InstrP>& is);
// n >= 1 copies joined from the right: Seq(i, Seq(i, ... i)); n = 0 raises InternalError.
InstrP stimesInstr(std::uint64_t n, const InstrP& i);
// The same tree, for a stack with further cells below (nodes keep no stack types); a DUPN with
// index 0 in code on the same stack raises InternalError.
InstrP extendInstrStack(const InstrP& i);

// ---- annotations of a node ----

struct SomeAnns {
  Anns anns;
  friend bool operator==(const SomeAnns&, const SomeAnns&) = default;
};
// Never empty.
struct SomeUncheckedAnns {
  std::vector<AnyAnn> anns;
  friend bool operator==(const SomeUncheckedAnns&, const SomeUncheckedAnns&) = default;
};
using InstrAnnotations = std::variant<SomeAnns, SomeUncheckedAnns>;
// The node's own annotations (children are not looked at); none for the ops without any.
std::optional<InstrAnnotations> instrAnnotations(const Instr& i);

}  // namespace tarvek::michelson::typed
