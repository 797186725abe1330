// The copy, move, destruction and equality of the test-only op type's instructions with
// typechecked nested code.

#include "type_check_general_op.hpp"

namespace tarvek::michelson {

template struct untyped::InstrAbstract<type_check::TypeCheckedOp<tc_test::TOp>>;

}  // namespace tarvek::michelson
