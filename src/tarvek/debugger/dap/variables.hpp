#pragma once
// The stack shown as a tree of DAP variables: one variable per cell, the parts of compound
// values below it, every level stored under its reference number.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarvek/debugger/core/getters.hpp"
#include "tarvek/debugger/protocol/dap.hpp"

namespace tarvek::debugger::dap {

using VariablesMap = std::map<std::int64_t, std::vector<protocol::Variable>>;

// Numbers lists in the order they are stored, from 1.
class VarsBuilder {
public:
  // Stores the list under the next number and gives the number.
  std::int64_t createVariables(std::vector<protocol::Variable> vars);
  protocol::Variable buildVariable(const michelson::typed::ValueP& v, std::string name);
  VariablesMap take() { return std::move(refs_); }

private:
  std::int64_t next_ = 1;
  VariablesMap refs_;
};

// Cells top first, named "Cell <n>" counting from the bottom; `override` renames the cell at
// a position (0 = top). Gives the lists and the reference of the cells' own list.
std::pair<VariablesMap, std::int64_t> buildStackVariables(
    const std::vector<core::SomeStackElem>& cells, const std::optional<std::pair<std::size_t, std::string>>& override);

}  // namespace tarvek::debugger::dap
