#include "tarvek/debugger/dap/variables.hpp"

#include "tarvek/debugger/core/debug_print.hpp"
#include "tarvek/michelson/text.hpp"

namespace tarvek::debugger::dap {

namespace t = michelson::typed;
using t::ValueKind;

std::int64_t VarsBuilder::createVariables(std::vector<protocol::Variable> vars) {
  std::int64_t n = next_++;
  refs_.emplace(n, std::move(vars));
  return n;
}

protocol::Variable VarsBuilder::buildVariable(const t::ValueP& v, std::string name) {
  std::vector<protocol::Variable> children;
  auto child = [&](const t::ValueP& x, std::string n) { children.push_back(buildVariable(x, std::move(n))); };
  switch (v->kind) {
    case ValueKind::VOption:
      if (v->option()) child(v->option(), "Some");
      break;
    case ValueKind::VList: {
      std::size_t i = 0;
      for (const auto& x : v->list()) child(x, std::to_string(++i));
      break;
    }
    case ValueKind::VSet: {
      std::size_t i = 0;
      for (const auto& x : v->set()) child(x, std::to_string(++i));
      break;
    }
    case ValueKind::VPair:
      child(v->left(), "first");
      child(v->right(), "second");
      break;
    case ValueKind::VOr: child(v->orValue().value, v->orValue().isRight ? "Right" : "Left"); break;
    case ValueKind::VMap:
    case ValueKind::VBigMap:
      for (const auto& kv : v->entries()) child(kv.value, core::debugValueText(core::DebugPrintMode::DpmNormal, *kv.key));
      break;
    case ValueKind::VAddress: {
      const t::EpAddress& a = v->address();
      if (!a.eaEntrypoint.unEpName.empty() && a.eaEntrypoint.unEpName != "default") {
        child(t::VAddress(t::EpAddress{a.eaAddress, t::EpName{}}), "address");
        child(t::VString(michelson::MText{a.eaEntrypoint.unEpName}), "entrypoint");
      }
      break;
    }
    default: break;
  }
  protocol::Variable var = protocol::defaultVariable;
  var.nameVariable = std::move(name);
  var.valueVariable = core::debugValueText(core::DebugPrintMode::DpmNormal, *v);
  var.typeVariable = t::buildT(v->type);
  var.evaluateNameVariable = core::debugValueText(core::DebugPrintMode::DpmEvaluated, *v);
  if (v->kind == ValueKind::VContract) var.__vscodeVariableMenuContextVariable = "contract";
  if (v->kind == ValueKind::VAddress) var.__vscodeVariableMenuContextVariable = "address";
  if (!children.empty()) var.variablesReferenceVariable = createVariables(std::move(children));
  return var;
}

std::pair<VariablesMap, std::int64_t> buildStackVariables(
    const std::vector<core::SomeStackElem>& cells, const std::optional<std::pair<std::size_t, std::string>>& override) {
  VarsBuilder b;
  std::vector<protocol::Variable> vars;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    std::string name = "Cell " + std::to_string(cells.size() - 1 - k);
    if (override && override->first == k) name = override->second;
    vars.push_back(b.buildVariable(cells[k].value, std::move(name)));
  }
  std::int64_t top = b.createVariables(std::move(vars));
  return {b.take(), top};
}

}  // namespace tarvek::debugger::dap
