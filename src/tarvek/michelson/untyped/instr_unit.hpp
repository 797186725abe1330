#pragma once
// The instruction with its nested code erased, as type errors keep it: its copy, move,
// destruction and equality are compiled once, in instr_unit.cpp.

#include <variant>

#include "tarvek/michelson/untyped/instr.hpp"

namespace tarvek::michelson::untyped {

extern template struct InstrAbstract<std::monostate>;
extern template InstrAbstract<std::monostate> replaceInstrOps(const std::monostate&,
                                                              const InstrAbstract<ExpandedOp>&);

}  // namespace tarvek::michelson::untyped
