#pragma once
// The stack shown as a tree of DAP variables: one variable per cell, the parts of compound
// values below it. A level is built when the front end asks for its reference, so a value that
// shares its parts costs no more than what is shown of it; every text is bounded.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarvek/debugger/core/debug_print.hpp"
#include "tarvek/debugger/core/getters.hpp"
#include "tarvek/debugger/protocol/dap.hpp"

namespace tarvek::debugger::dap {

// The levels of one stack's tree under their reference numbers, from 1 in the order the
// references are given out: a variable with children gets its reference when it is built, and
// its children when that reference is first looked up.
// The stack difference's reference: the largest one a client takes, which no container reaches.
inline constexpr std::int64_t kStackDiffReference = 2147483647;

class VariablesMap {
public:
  VariablesMap() = default;
  // A store whose references start at `first` (from 1 up, below the stack difference's).
  explicit VariablesMap(std::int64_t first) : next_(first < 1 || first >= kStackDiffReference ? 1 : first) {}
  // The list under the reference, built now if it was not yet; null for an unknown reference.
  const std::vector<protocol::Variable>* find(std::int64_t ref);
  // As find, for a reference that is known.
  const std::vector<protocol::Variable>& at(std::int64_t ref);

  // Stores the list under the next number and gives the number.
  std::int64_t createVariables(std::vector<protocol::Variable> vars);
  // The variable of a value, its children left for later.
  protocol::Variable buildVariable(const michelson::typed::ValueP& v, std::string name);
  // Levels built so far.
  std::size_t builtLevels() const { return built_.size(); }
  // The reference the next level gets.
  std::int64_t nextReference() const { return next_; }

private:
  std::int64_t takeReference();
  std::int64_t next_ = 1;
  std::map<std::int64_t, std::vector<protocol::Variable>> built_;
  std::map<std::int64_t, michelson::typed::ValueP> pending_;  // whose children are not built yet
};

// Cells top first, named "Cell <n>" counting from the bottom; `override` renames the cell at
// a position (0 = top). Gives the store and the reference of the cells' own list.
std::pair<VariablesMap, std::int64_t> buildStackVariables(
    const std::vector<core::SomeStackElem>& cells, const std::optional<std::pair<std::size_t, std::string>>& override);
// The same into a store that keeps what it holds; gives the reference of the cells' own list.
std::int64_t addStackVariables(VariablesMap& store, const std::vector<core::SomeStackElem>& cells,
                               const std::optional<std::pair<std::size_t, std::string>>& override);

}  // namespace tarvek::debugger::dap
