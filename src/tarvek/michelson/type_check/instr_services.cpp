// What the instruction typechecker over ExpandedOp asks of the rest of the typechecker: PUSH
// literals, CREATE_CONTRACT literals and extension instructions. The value, contract and
// extension typecheckers provide these bodies.

#include "tarvek/michelson/type_check/instr.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::type_check {

using untyped::ExpandedOp;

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
