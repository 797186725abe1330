// The instruction typechecker over ExpandedOp.

#include "tarvek/michelson/type_check/instr.hpp"

#include "tarvek/michelson/type_check/general.hpp"

namespace tarvek::michelson::type_check {

using untyped::ExpandedOp;

template TypeCheckedSeq<ExpandedOp> withStackTypeCommentSeq<ExpandedOp>(
    const OpChecker<ExpandedOp>&, const std::vector<ExpandedOp>&, const HST&,
    const TcCtx<ExpandedOp>&);
template TypeCheckedSeq<ExpandedOp> typeCheckPrimInstr<ExpandedOp>(
    const OpChecker<ExpandedOp>&, const untyped::InstrAbstract<ExpandedOp>&, const HST&,
    const TcCtx<ExpandedOp>&);

typed::ValueP InstrOpServices<ExpandedOp>::value(T, const untyped::Value<ExpandedOp>&,
                                                 const OpChecker<ExpandedOp>&,
                                                 const TcCtx<ExpandedOp>&) {
  util::internalError("PUSH: value typechecking is not available");
}
std::shared_ptr<const typed::Contract> InstrOpServices<ExpandedOp>::contract(
    const untyped::Contract<ExpandedOp>&, const OpChecker<ExpandedOp>&, const TcCtx<ExpandedOp>&) {
  util::internalError("CREATE_CONTRACT: contract typechecking is not available");
}
TypeCheckedSeq<ExpandedOp> InstrOpServices<ExpandedOp>::ext(const untyped::ExtInstrAbstract<ExpandedOp>&,
                                                            const HST&, const OpChecker<ExpandedOp>&,
                                                            const TcCtx<ExpandedOp>&) {
  util::internalError("EXT: extension typechecking is not available");
}

}  // namespace tarvek::michelson::type_check
