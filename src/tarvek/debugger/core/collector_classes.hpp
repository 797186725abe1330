#pragma once
// How the snapshot collector classifies the nodes of a typed instruction tree: real
// instructions, braced blocks, block instructions (recorded when their body starts), the
// conditional macro shapes, loop-like nesting and the call frames that nodes open.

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
inline NodeClass classifyNode(const Instr& i) {
  using michelson::typed::InstrOp;
  switch (i.op) {
    case InstrOp::WithLoc:
    case InstrOp::Seq:
    case InstrOp::Nop:
    case InstrOp::DocGroup: return {};
    case InstrOp::Meta:
    case InstrOp::Nested: return classifyWrapped(i);
    case InstrOp::IF_NONE:
    case InstrOp::IF_LEFT:
    case InstrOp::IF_CONS:
    case InstrOp::IF: return {true, false, true, false, false};
    case InstrOp::LOOP:
    case InstrOp::LOOP_LEFT:
    case InstrOp::ITER:
    case InstrOp::AnnMAP: return {true, false, true, true, false};
    case InstrOp::DIP:
    case InstrOp::DIPN:
    case InstrOp::AnnVIEW: return {true, false, true, false, true};
    case InstrOp::AnnEXEC: return {true, false, true, true, true};
    case InstrOp::Ext: return {true, false, i.ext().kind == michelson::typed::ExtInstrKind::TEST_ASSERT, false, false};
    default: return {true, false, false, false, false};
  }
}

}  // namespace tarvek::debugger::core
