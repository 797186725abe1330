#pragma once
// The op tree as parsed: primitive instructions, macros and braced sequences, each with the
// 0-based source position of its first character.

#include <memory>
#include <variant>
#include <vector>

#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/untyped/instr.hpp"

namespace tarvek::michelson {

struct ParsedOp;
// A macro as parsed; defined with the macro expansion.
struct Macro;

struct Prim {
  untyped::InstrAbstract<ParsedOp> instr;
  SrcPos pos;
};
struct Mac {
  std::shared_ptr<const Macro> macro;
  SrcPos pos;
};
struct Seq {
  std::vector<ParsedOp> ops;
  SrcPos pos;
};

// Prim, Mac, Seq, in this order.
struct ParsedOp {
  std::variant<Prim, Mac, Seq> v;
};

inline ParsedOp PrimOp(untyped::InstrAbstract<ParsedOp> i, SrcPos pos) {
  return ParsedOp{Prim{std::move(i), pos}};
}
inline ParsedOp SeqOp(std::vector<ParsedOp> ops, SrcPos pos) {
  return ParsedOp{Seq{std::move(ops), pos}};
}

// The position of an op.
inline SrcPos parsedOpPos(const ParsedOp& op) {
  return std::visit([](const auto& x) { return x.pos; }, op.v);
}

}  // namespace tarvek::michelson
