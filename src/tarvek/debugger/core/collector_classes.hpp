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

}  // namespace tarvek::debugger::core
