// The copy, move, destruction and equality of a parsed instruction, compiled once.

#include "tarvek/michelson/macro.hpp"

namespace tarvek::michelson {

template struct untyped::InstrAbstract<ParsedOp>;

}  // namespace tarvek::michelson
