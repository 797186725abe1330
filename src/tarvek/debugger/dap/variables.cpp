/*
 * Turns typed Michelson values into DAP variables, one level of the tree at a time. buildVariable
 * renders a value's texts and, when hasChildren finds something below it, takes a reference and
 * parks the value in pending_. The first find on that reference lists the parts through
 * childrenOf, builds a variable for each, and moves the level from pending_ to built_. The stack's
 * own list is built at once by addStackVariables, so only what lies below the cells waits for a
 * lookup.
 */
#include "tarvek/debugger/dap/variables.hpp"

#include <stdexcept>

#include "tarvek/debugger/core/debug_print.hpp"
#include "tarvek/michelson/text.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::debugger::dap {

namespace t = michelson::typed;
using t::ValueKind;

namespace {

// The children of a value, by name, in the order they show.
std::vector<std::pair<t::ValueP, std::string>> childrenOf(const t::Value& v) {
  std::vector<std::pair<t::ValueP, std::string>> out;
  auto child = [&](const t::ValueP& x, std::string n) { out.emplace_back(x, std::move(n)); };
  switch (v.kind) {
    case ValueKind::VOption:
      if (v.option()) child(v.option(), "Some");
      break;
    case ValueKind::VList: {
      std::size_t i = 0;
      // The increment comes first, so a list of three shows its elements as 1, 2 and 3; sets count
      // the same way.
      for (const auto& x : v.list()) child(x, std::to_string(++i));
      break;
    }
    case ValueKind::VSet: {
      std::size_t i = 0;
      for (const auto& x : v.set()) child(x, std::to_string(++i));
      break;
    }
    case ValueKind::VPair:
      child(v.left(), "first");
      child(v.right(), "second");
      break;
    case ValueKind::VOr: child(v.orValue().value, v.orValue().isRight ? "Right" : "Left"); break;
    case ValueKind::VMap:
    case ValueKind::VBigMap:
      // An entry shows as its value, named by the printed key; the key gets no variable of its
      // own.
      for (const auto& kv : v.entries()) child(kv.value, core::debugValueText(core::DebugPrintMode::DpmNormal, *kv.key));
      break;
    case ValueKind::VAddress: {
      const t::EpAddress& a = v.address();
      // Only an entrypoint other than "default" splits an address in two. The "address" part is
      // made with an empty entrypoint, so it fails this same test and is a leaf.
      if (!a.eaEntrypoint.unEpName.empty() && a.eaEntrypoint.unEpName != "default") {
        child(t::VAddress(t::EpAddress{a.eaAddress, t::EpName{}}), "address");
        child(t::VString(michelson::MText{a.eaEntrypoint.unEpName}), "entrypoint");
      }
      break;
    }
    default: break;
  }
  return out;
}

// Whether the value shows children, found without listing them.
bool hasChildren(const t::Value& v) {
  // Must agree with childrenOf case by case: true here with nothing listed there gives a reference
  // that opens on an empty level, and the reverse hides the children.
  switch (v.kind) {
    case ValueKind::VOption: return v.option() != nullptr;
    case ValueKind::VList: return !v.list().empty();
    case ValueKind::VSet: return !v.set().empty();
    case ValueKind::VPair:
    case ValueKind::VOr: return true;
    case ValueKind::VMap:
    case ValueKind::VBigMap: return !v.entries().empty();
    case ValueKind::VAddress: {
      const std::string& ep = v.address().eaEntrypoint.unEpName;
      return !ep.empty() && ep != "default";
    }
    default: return false;
  }
}

}  // namespace

std::int64_t VariablesMap::takeReference() {
  // Checked before the number is given out, so the last one handed to a level is 2147483646.
  if (next_ >= kStackDiffReference) util::internalError("too many variables to show");
  return next_++;
}

std::int64_t VariablesMap::createVariables(std::vector<protocol::Variable> vars) {
  std::int64_t n = takeReference();
  built_.emplace(n, std::move(vars));
  return n;
}

protocol::Variable VariablesMap::buildVariable(const t::ValueP& v, std::string name) {
  protocol::Variable var = protocol::defaultVariable;
  var.nameVariable = std::move(name);
  var.valueVariable = core::debugValueText(core::DebugPrintMode::DpmNormal, *v);
  var.typeVariable = t::buildT(v->type);
  var.evaluateNameVariable = core::debugValueText(core::DebugPrintMode::DpmEvaluated, *v);
  if (v->kind == ValueKind::VContract) var.__vscodeVariableMenuContextVariable = "contract";
  if (v->kind == ValueKind::VAddress) var.__vscodeVariableMenuContextVariable = "address";
  if (hasChildren(*v)) {
    // The reference is taken now, but the children take theirs when this level is opened, so
    // numbers follow the order of lookups. A value shown in two places gets a reference for each.
    std::int64_t n = takeReference();
    pending_.emplace(n, v);
    var.variablesReferenceVariable = n;
  }
  return var;
}

const std::vector<protocol::Variable>* VariablesMap::find(std::int64_t ref) {
  if (auto it = built_.find(ref); it != built_.end()) return &it->second;
  auto p = pending_.find(ref);
  if (p == pending_.end()) return nullptr;
  // The value is moved out before the erase, which ends the entry p points at; v then keeps it
  // alive while its children are built.
  t::ValueP v = std::move(p->second);
  pending_.erase(p);
  std::vector<protocol::Variable> vars;
  for (auto& [x, n] : childrenOf(*v)) vars.push_back(buildVariable(x, std::move(n)));
  // Stored under the same reference, so a repeated lookup gives the same children with the same
  // references. The pointer outlasts later insertions, as std::map does not move its elements.
  return &built_.emplace(ref, std::move(vars)).first->second;
}

const std::vector<protocol::Variable>& VariablesMap::at(std::int64_t ref) {
  const auto* vs = find(ref);
  if (!vs) throw std::out_of_range("no variables under reference " + std::to_string(ref));
  return *vs;
}

std::int64_t addStackVariables(VariablesMap& store, const std::vector<core::SomeStackElem>& cells,
                               const std::optional<std::pair<std::size_t, std::string>>& override) {
  std::vector<protocol::Variable> vars;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    // With three cells, k = 0 is "Cell 2" and k = 2 is "Cell 0".
    std::string name = "Cell " + std::to_string(cells.size() - 1 - k);
    if (override && override->first == k) name = override->second;
    vars.push_back(store.buildVariable(cells[k].value, std::move(name)));
  }
  // The list is numbered after its cells: two pairs in a new store take 1 and 2, and the list gets
  // 3.
  return store.createVariables(std::move(vars));
}

std::pair<VariablesMap, std::int64_t> buildStackVariables(
    const std::vector<core::SomeStackElem>& cells, const std::optional<std::pair<std::size_t, std::string>>& override) {
  VariablesMap b;
  std::int64_t top = addStackVariables(b, cells, override);
  return {std::move(b), top};
}

}  // namespace tarvek::debugger::dap
