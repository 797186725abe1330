/*
 * Writes debug text for typed instructions and presents a typed view as a view over partially
 * typechecked ops.
 */
#include "tarvek/michelson/type_check/frame_op.hpp"

#include "tarvek/michelson/typed/annotation.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson::type_check {

// Only the operation's name is written, without its arguments, so no parentheses are needed at any
// precedence.
void showsPrecTypedInstr(std::string& out, int, const typed::Instr& i) {
  out += typed::instrOpName(i.op);
}

std::string buildTypedInstr(const typed::Instr& i) {
  return util::printDocument(true, renderWellTypedOp(i));
}

std::vector<untyped::ExpandedOp> typedInstrToOps(const typed::Instr&) { return {}; }

util::Doc renderWellTypedOp(const typed::Instr& i) {
  return util::renderOpsList(false, typedInstrToOps(i));
}

template <class Op>
untyped::View<TypeCheckedOp<Op>> typedViewToOpView(const typed::SomeView& v, T storage) {
  T arg = v->vArgument.type();
  T ret = v->vReturn.type();
  return untyped::View<TypeCheckedOp<Op>>{
      v->vName, typed::notesToUntypedTy(v->vArgument), typed::notesToUntypedTy(v->vReturn),
      {mkWellTypedOp<Op>({typed::TPair(arg, storage)}, {ret}, v->vCode)}};
}
// The template body is visible only here, so another op type needs its own instantiation line or
// linking fails.
template untyped::View<TypeCheckedOp<untyped::ExpandedOp>> typedViewToOpView<untyped::ExpandedOp>(
    const typed::SomeView&, T);

}  // namespace tarvek::michelson::type_check
