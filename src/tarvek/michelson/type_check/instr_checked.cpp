// The copy, move, destruction and equality of an instruction with typechecked nested code,
// compiled once.

#include "tarvek/michelson/type_check/frame_op.hpp"

namespace tarvek::michelson::untyped {

template struct InstrAbstract<type_check::TypeCheckedOp<ExpandedOp>>;

}  // namespace tarvek::michelson::untyped
