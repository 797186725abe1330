// The instruction typechecker over ExpandedOp.

#include "tarvek/michelson/type_check/instr.hpp"

#include "tarvek/michelson/type_check/general.hpp"

namespace tarvek::michelson::type_check {

using untyped::ExpandedOp;

// Instantiates the block and single-instruction typecheckers for ExpandedOp from the template
// definitions in general.hpp.
template TypeCheckedSeq<ExpandedOp> withStackTypeCommentSeq<ExpandedOp>(
    const OpTypeChecker<ExpandedOp>&, const std::vector<ExpandedOp>&, const HST&,
    const TcCtx<ExpandedOp>&);
// Pairs with the extern template declaration in instr.hpp, which suppresses implicit instantiation
// in including units; without this definition their calls could fail to link.
template TypeCheckedSeq<ExpandedOp> typeCheckPrimInstr<ExpandedOp>(
    const OpTypeChecker<ExpandedOp>&, const untyped::InstrAbstract<ExpandedOp>&, const HST&,
    const TcCtx<ExpandedOp>&);

}  // namespace tarvek::michelson::type_check
