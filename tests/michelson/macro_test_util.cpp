// The one-line text of expanded ops for the macro tests, compiled once.

#include "macro_test_util.hpp"

namespace macro_test {

namespace {

// Renders nested code with positions.
struct PosRender {
  tarvek::util::Doc toDoc(tarvek::util::RenderContext, const ExpandedOp& op) const {
    // Going back into showEx gives code nested inside an instruction the same position marks as
    // top-level code.
    return tarvek::util::text(showEx(op));
  }
  bool isPrintable(const ExpandedOp&) const { return true; }
};

}  // namespace

std::string showEx(const ExpandedOp& op) {
  if (const auto* w = std::get_if<u::WithSrcEx>(&op.v)) {
    const SrcPos& p = w->pos.unErrorSrcPos;
    return "@" + std::to_string(p.srcLine.unPos) + ":" + std::to_string(p.srcCol.unPos) + " " +
           showEx(*w->op);
  }
  if (const auto* s = std::get_if<u::SeqEx>(&op.v)) {
    std::string out = "{";
    // The separator precedes each element but the first, so an empty sequence gives "{}".
    for (std::size_t i = 0; i < s->ops.size(); ++i) out += (i ? "; " : "") + showEx(s->ops[i]);
    return out + "}";
  }
  // std::get throws std::bad_variant_access if the node is not a PrimEx here.
  return tarvek::util::renderOneLine(u::renderInstrAbstract(PosRender{}, std::get<u::PrimEx>(op.v).instr));
}

std::string showOps(const std::vector<ExpandedOp>& ops) {
  std::string out;
  for (std::size_t i = 0; i < ops.size(); ++i) out += (i ? "; " : "") + showEx(ops[i]);
  return out;
}

}  // namespace macro_test
