#pragma once
// Macro tests: building parsed ops and showing expanded ops on one line with their positions
// ("@line:col" before every positioned node).

#include <string>
#include <vector>

#include "tarvek/michelson/macro.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/render.hpp"

namespace macro_test {

namespace m = tarvek::michelson;
namespace u = tarvek::michelson::untyped;
using m::ExpandedOp;
using m::Macro;
using m::ParsedOp;
using m::SrcPos;

std::string showEx(const ExpandedOp& op);

// Renders nested code with positions.
struct PosRender {
  tarvek::util::Doc toDoc(tarvek::util::RenderContext, const ExpandedOp& op) const {
    return tarvek::util::text(showEx(op));
  }
  bool isPrintable(const ExpandedOp&) const { return true; }
};

inline std::string showEx(const ExpandedOp& op) {
  if (const auto* w = std::get_if<u::WithSrcEx>(&op.v)) {
    const SrcPos& p = w->pos.unErrorSrcPos;
    return "@" + std::to_string(p.srcLine.unPos) + ":" + std::to_string(p.srcCol.unPos) + " " +
           showEx(*w->op);
  }
  if (const auto* s = std::get_if<u::SeqEx>(&op.v)) {
    std::string out = "{";
    for (std::size_t i = 0; i < s->ops.size(); ++i) out += (i ? "; " : "") + showEx(s->ops[i]);
    return out + "}";
  }
  return tarvek::util::renderOneLine(u::renderInstrAbstract(PosRender{}, std::get<u::PrimEx>(op.v).instr));
}

inline std::string showOps(const std::vector<ExpandedOp>& ops) {
  std::string out;
  for (std::size_t i = 0; i < ops.size(); ++i) out += (i ? "; " : "") + showEx(ops[i]);
  return out;
}

inline u::VarAnn va(std::string s) { return u::VarAnn{std::move(s)}; }
inline u::FieldAnn fa(std::string s) { return u::FieldAnn{std::move(s)}; }
inline u::TypeAnn ta(std::string s) { return u::TypeAnn{std::move(s)}; }

inline ParsedOp drop(SrcPos p) { return m::PrimOp(u::DROP<ParsedOp>{}, p); }
inline ParsedOp swap(SrcPos p) { return m::PrimOp(u::SWAP<ParsedOp>{}, p); }
inline m::ParsedInstr eq(u::VarAnn v = {}) { return u::EQ<ParsedOp>{std::move(v)}; }

}  // namespace macro_test
