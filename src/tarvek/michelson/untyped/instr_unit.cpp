// The copy, move, destruction and equality of an instruction without its nested code, and the
// erasure of an expanded instruction's nested code, compiled once.

#include "tarvek/michelson/untyped/instr_unit.hpp"

namespace tarvek::michelson::untyped {

template struct InstrAbstract<std::monostate>;
template InstrAbstract<std::monostate> replaceInstrOps(const std::monostate&, const InstrAbstract<ExpandedOp>&);

Box<InstrAbstract<std::monostate>> eraseInstrOps(const InstrAbstract<ExpandedOp>& i) {
  return Box<InstrAbstract<std::monostate>>(replaceInstrOps(std::monostate{}, i));
}

}  // namespace tarvek::michelson::untyped
