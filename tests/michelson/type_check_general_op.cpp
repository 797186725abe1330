// The typechecker's instance over the test-only op type.

#include "type_check_general_op.hpp"
#include "tarvek/michelson/type_check/general.hpp"

namespace tarvek::michelson::type_check {

using tc_test::TOp;

// Defines the instance that the header declares extern, so the tests link to this single copy
// instead of building their own.
template TypeCheckedSeq<TOp> withStackTypeCommentSeq<TOp>(const OpTypeChecker<TOp>&, const std::vector<TOp>&,
                                                          const HST&, const TcCtx<TOp>&);
// Checks one instruction; nested code comes back through the op checker passed in.
template TypeCheckedSeq<TOp> typeCheckPrimInstr<TOp>(const OpTypeChecker<TOp>&, const untyped::InstrAbstract<TOp>&,
                                                     const HST&, const TcCtx<TOp>&);

}  // namespace tarvek::michelson::type_check
