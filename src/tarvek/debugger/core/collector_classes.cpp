/*
 * Classifies instruction nodes by taking off Meta or Nested wrappers and switching on the op
 * underneath. The collector asks through `classifyNode`, which reads the class from a table
 * indexed by op and comes to `classifyWrapped` for Meta and Nested nodes. The answer for an op is
 * thus held twice, in the table and in the predicates here, and a change to one needs the same
 * change in the other, or a node would change class once wrapped.
 */
#include "tarvek/debugger/core/collector_classes.hpp"

namespace tarvek::debugger::core {

using michelson::typed::InstrOp;

const Instr& withoutMeta(const Instr& i) {
  const Instr* p = &i;
  while (p->op == InstrOp::Meta) p = p->c1.get();
  return *p;
}

const Instr& withoutNested(const Instr& i) {
  const Instr* p = &i;
  while (p->op == InstrOp::Nested) p = p->c1.get();
  return *p;
}

bool isRealInstr(const Instr& i) {
  switch (withoutMeta(i).op) {
    case InstrOp::WithLoc:
    case InstrOp::Meta:
    case InstrOp::Seq:
    case InstrOp::Nop:
    case InstrOp::Nested:
    case InstrOp::DocGroup: return false;
    default: return true;
  }
}

bool isNestedBlock(const Instr& i) { return withoutMeta(i).op == InstrOp::Nested; }

// Nested layers come off before Meta ones, so Nested(Meta(DIP)) counts as a block.
bool isBlockInstr(const Instr& i) {
  const Instr& b = withoutMeta(withoutNested(i));
  switch (b.op) {
    case InstrOp::IF_NONE:
    case InstrOp::IF_LEFT:
    case InstrOp::IF_CONS:
    case InstrOp::ITER:
    case InstrOp::IF:
    case InstrOp::LOOP:
    case InstrOp::LOOP_LEFT:
    case InstrOp::AnnMAP:
    case InstrOp::DIP:
    case InstrOp::DIPN:
    case InstrOp::AnnEXEC:
    case InstrOp::AnnVIEW: return true;
    case InstrOp::Ext: return b.ext().kind == michelson::typed::ExtInstrKind::TEST_ASSERT;
    default: return false;
  }
}

namespace {

bool isComparison(InstrOp op) {
  switch (op) {
    case InstrOp::AnnEQ:
    case InstrOp::AnnNEQ:
    case InstrOp::AnnLT:
    case InstrOp::AnnGT:
    case InstrOp::AnnLE:
    case InstrOp::AnnGE: return true;
    default: return false;
  }
}

// A sequence of exactly a comparison and IF.
bool isCompareThenIf(const Instr& s) {
  return s.op == InstrOp::Seq && isComparison(withoutMeta(*s.c1).op) && withoutMeta(*s.c2).op == InstrOp::IF;
}

}  // namespace

// The braces are required: a bare IF_NONE is no macro, though `isBlockInstr` accepts it. Sequences
// are matched as right-nested pairs, so Nested(Seq(COMPARE, Seq(EQ, IF))) matches, and
// Nested(Seq(EQ, IF)) does too.
bool isMacroBranchBlock(const Instr& i) {
  const Instr& n = withoutMeta(i);
  if (n.op != InstrOp::Nested) return false;
  const Instr& body = withoutMeta(*n.c1);
  if (body.op == InstrOp::IF_NONE || body.op == InstrOp::IF_LEFT) return true;
  if (isCompareThenIf(body)) return true;
  return body.op == InstrOp::Seq && withoutMeta(*body.c1).op == InstrOp::AnnCOMPARE &&
         isCompareThenIf(withoutMeta(*body.c2));
}

bool isLoopLikeOrExec(const Instr& i) {
  // EXEC is matched on the bare node, before Meta is taken off.
  if (i.op == InstrOp::AnnEXEC) return true;
  switch (withoutMeta(i).op) {
    case InstrOp::LOOP:
    case InstrOp::LOOP_LEFT:
    case InstrOp::ITER:
    case InstrOp::AnnMAP: return true;
    default: return false;
  }
}

std::optional<FrameOpening> frameOpening(const Instr& i) {
  const Instr& b = withoutMeta(i);
  switch (b.op) {
    case InstrOp::DIP: return FrameOpening{"DIP", 1};
    // DIP 3 gives the frame name "DIP 3" and hides 3 cells.
    case InstrOp::DIPN: return FrameOpening{"DIP " + std::to_string(b.n), b.n};
    case InstrOp::AnnEXEC: return FrameOpening{"LAMBDA", 0};
    case InstrOp::AnnVIEW: return FrameOpening{"VIEW", 0};
    default: return std::nullopt;
  }
}

NodeClass classifyWrapped(const Instr& i) {
  // A macro: one instruction, whose snapshot comes when the code inside it starts, or after it.
  if (michelson::typed::isStepScope(i)) return {true, false, true, false, false};
  // For Nested(DIP) this gives nested and block but not opens: `frameOpening` looks through Meta
  // alone, so the frame belongs to the DIP inside the braces, not to the braces.
  return {isRealInstr(i), isNestedBlock(i), isBlockInstr(i) || isMacroBranchBlock(i), isLoopLikeOrExec(i),
          frameOpening(i).has_value()};
}

}  // namespace tarvek::debugger::core
