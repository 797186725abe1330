// The copy, move, destruction and equality of a parsed instruction and of a macro, compiled once.

#include "tarvek/michelson/macro.hpp"

namespace tarvek::michelson {

template struct untyped::InstrAbstract<ParsedOp>;

ParsedOp MacOp(Macro m, SrcPos pos) {
  return ParsedOp{Mac{std::make_shared<const Macro>(std::move(m)), pos}};
}
bool operator==(const Mac& a, const Mac& b) {
  return (a.macro == b.macro || *a.macro == *b.macro) && a.pos == b.pos;
}

}  // namespace tarvek::michelson
