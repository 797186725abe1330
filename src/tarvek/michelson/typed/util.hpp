#pragma once
// Depth-first traversals of typed instructions: post-order, children in field order, the
// instruction hook after a node's children; Seq chains and deep nesting are walked with an
// explicit stack. Effects are the hooks' own, run in visiting order; a hook that throws stops
// the walk.

#include <functional>
#include <string>

#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/instr.hpp"

namespace tarvek::michelson::typed {

// The per-node wrapping effect: given the node as found and the computation of its rebuilt,
// hooked subtree, yields the node's result. It may run the computation (at most once), add
// effects around it, or not run it at all (then nothing below the node is visited).
using WrapStep = std::function<InstrP(const InstrP& found, const std::function<InstrP()>& step)>;

struct CtorEffectsApp {
  std::string ceaLabel;
  WrapStep ceaWrapStep;  // empty: doNothingEffects
};

// Returns the step's result unchanged.
InstrP doNothingEffects(const InstrP& found, const std::function<InstrP()>& step);
// Label "Do nothing", wrap step doNothingEffects.
const CtorEffectsApp& doNothingCtorEffects();

using InstrHook = std::function<InstrP(const InstrP&)>;
using ValueHook = std::function<ValueP(const ValueP&)>;

struct DfsSettings {
  bool dsEnterValues = false;  // enter PUSH values, lambda code and created contracts
  CtorEffectsApp dsCtorEffects = doNothingCtorEffects();
  InstrHook dsInstrHook;  // empty: return the node
  ValueHook dsValueHook;  // empty: return the value
};

DfsSettings defaultDfsSettings();

// Rebuilds the tree bottom-up through the hooks; untouched subtrees are shared.
InstrP traverseInstrDepthFirst(const DfsSettings& s, const InstrP& i);
inline InstrP traverseInstrDepthFirstPure(const DfsSettings& s, const InstrP& i) {
  return traverseInstrDepthFirst(s, i);
}
// Rebuilds a value bottom-up through the value hook (parts in order, sets and maps in ascending
// key order), entering every lambda body with the instruction traversal; untouched parts are
// shared.
ValueP traverseValueDepthFirst(const DfsSettings& s, const ValueP& v);
inline ValueP traverseValueDepthFirstPure(const DfsSettings& s, const ValueP& v) {
  return traverseValueDepthFirst(s, v);
}
// As traverseInstrDepthFirst with `step` in place of the instruction hook.
InstrP modifyInstrDepthFirst(const DfsSettings& s, const InstrHook& step, const InstrP& i);
// Calls f on every node that reaches the instruction hook, in hook order.
void foldInstrDepthFirst(const DfsSettings& s, const std::function<void(const InstrP&)>& f,
                         const InstrP& i);
// As foldInstrDepthFirst, with the nodes alone: no handle is taken to each.
void visitInstrDepthFirst(const DfsSettings& s, const std::function<void(const Instr&)>& f, const InstrP& i);
// The monoid form: append of f over the visited nodes, first to last.
template <class M, class F, class Append>
M foldInstrDepthFirst(const DfsSettings& s, M empty, F&& f, Append&& append, const InstrP& i) {
  M acc = std::move(empty);
  foldInstrDepthFirst(
      s, [&](const InstrP& n) { acc = append(std::move(acc), f(n)); }, i);
  return acc;
}

}  // namespace tarvek::michelson::typed
