// The copy, move, destruction and equality of the expanded instruction, compiled once.

#include "tarvek/michelson/untyped/instr.hpp"

namespace tarvek::michelson::untyped {

template struct InstrAbstract<ExpandedOp>;

}  // namespace tarvek::michelson::untyped
