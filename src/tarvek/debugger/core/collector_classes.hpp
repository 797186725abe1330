#pragma once
// How the snapshot collector classifies the nodes of a typed instruction tree: real
// instructions, braced blocks, block instructions (recorded when their body starts), the
// conditional macro shapes, loop-like nesting and the call frames that nodes open.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tarvek/michelson/typed/instr.hpp"

namespace tarvek::debugger::core {

using michelson::typed::Instr;

// The node with its Meta (or Nested) wrappers taken off.
const Instr& withoutMeta(const Instr& i);
const Instr& withoutNested(const Instr& i);

// Anything but the wrappers WithLoc, Meta, Seq, Nop, Nested and DocGroup (Meta taken off).
bool isRealInstr(const Instr& i);
bool isNestedBlock(const Instr& i);
// IF_NONE, IF_LEFT, IF_CONS, ITER, IF, LOOP, LOOP_LEFT, MAP, DIP, DIPN, EXEC, VIEW and
// TEST_ASSERT, under Nested and Meta wrappers.
bool isBlockInstr(const Instr& i);
// A braced IF_NONE or IF_LEFT, or a braced comparison then IF, with or without a COMPARE first.
bool isMacroBranchBlock(const Instr& i);
// LOOP, LOOP_LEFT, ITER, MAP (Meta taken off) or EXEC.
bool isLoopLikeOrExec(const Instr& i);

// The frame a node opens: "DIP" (one hidden cell), "DIP <n>" (n cells), "LAMBDA" and "VIEW"
// (none).
struct FrameOpening {
  std::string name;
  std::uint64_t outerCells = 0;
};
std::optional<FrameOpening> frameOpening(const Instr& i);

// The classes above of one node, as the collector asks them of each node it meets.
struct NodeClass {
  bool real = false;      // isRealInstr
  bool nested = false;    // isNestedBlock
  bool block = false;     // isBlockInstr or isMacroBranchBlock
  bool loopLike = false;  // isLoopLikeOrExec
  bool opens = false;     // frameOpening gives a frame
};
// A node under Meta or Nested wrappers.
NodeClass classifyWrapped(const Instr& i);

namespace detail {
// The class of a node by its op alone; `wrapped` marks the ops whose class depends on more.
struct OpClass {
  NodeClass k;
  bool wrapped = false;
};
constexpr std::array<OpClass, 256> opClasses() {
  using michelson::typed::InstrOp;
  std::array<OpClass, 256> t{};
  for (auto& c : t) c.k = {true, false, false, false, false};
  auto at = [&](InstrOp op) -> OpClass& { return t[static_cast<std::uint8_t>(op)]; };
  for (InstrOp op : {InstrOp::WithLoc, InstrOp::Seq, InstrOp::Nop, InstrOp::DocGroup}) at(op).k = {};
  for (InstrOp op : {InstrOp::Meta, InstrOp::Nested, InstrOp::Ext}) at(op).wrapped = true;
  for (InstrOp op : {InstrOp::IF_NONE, InstrOp::IF_LEFT, InstrOp::IF_CONS, InstrOp::IF}) at(op).k = {true, false, true, false, false};
  for (InstrOp op : {InstrOp::LOOP, InstrOp::LOOP_LEFT, InstrOp::ITER, InstrOp::AnnMAP}) at(op).k = {true, false, true, true, false};
  for (InstrOp op : {InstrOp::DIP, InstrOp::DIPN, InstrOp::AnnVIEW}) at(op).k = {true, false, true, false, true};
  at(InstrOp::AnnEXEC).k = {true, false, true, true, true};
  return t;
}
inline constexpr std::array<OpClass, 256> kOpClasses = opClasses();
}  // namespace detail

// One table load for every node but the wrappers and extensions.
[[gnu::always_inline]] inline NodeClass classifyNode(const Instr& i) {
  const detail::OpClass& c = detail::kOpClasses[static_cast<std::uint8_t>(i.op)];
  if (!c.wrapped) [[likely]]
    return c.k;
  if (i.op == michelson::typed::InstrOp::Ext)
    return {true, false, i.ext().kind == michelson::typed::ExtInstrKind::TEST_ASSERT, false, false};
  return classifyWrapped(i);
}

}  // namespace tarvek::debugger::core
