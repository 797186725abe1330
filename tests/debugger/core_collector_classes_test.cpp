// How the collector classifies typed instruction nodes.
#include <gtest/gtest.h>

#include "tarvek/debugger/core/collector_classes.hpp"

namespace {
namespace core_collector_classes_test {

using namespace tarvek::debugger::core;
namespace t = tarvek::michelson::typed;
using t::InstrOp;

// Checks how instruction nodes are sorted into real instructions, braces, blocks, macro branches,
// loop-like nodes and frame openers. The first tests ask the separate predicates about hand-picked
// nodes; the last builds nodes for every op and requires classifyNode to give the same five
// answers as those predicates. Nodes come from the typed constructors, or from plain, which sets
// just the op, and at, which wraps a node in a source position.
t::InstrP plain(InstrOp op) {
  t::Instr i;
  i.op = op;
  return t::makeInstr(std::move(i));
}
t::InstrP at(t::InstrP i) { return t::WithLoc(tarvek::michelson::ErrorSrcPos{{1, 2}}, std::move(i)); }

TEST(CoreCollectorClasses, RealInstructionsAndBlocks) {
  auto drop = t::DROP();
  auto ifI = t::IF(t::Nop(), t::Nop());
  EXPECT_TRUE(isRealInstr(*drop));
  // The question is about the node itself, not what it holds: the DROP that is real when bare no
  // longer counts under a location, a sequence or braces.
  EXPECT_FALSE(isRealInstr(*at(drop)));
  EXPECT_FALSE(isRealInstr(*t::Seq(drop, drop)));
  EXPECT_FALSE(isRealInstr(*t::Nested(drop)));
  EXPECT_FALSE(isRealInstr(*t::Nop()));
  EXPECT_TRUE(isNestedBlock(*t::Nested(drop)));
  EXPECT_TRUE(isBlockInstr(*ifI));
  // Braces do not hide an IF from isBlockInstr, whereas braces around a DROP stop it counting as
  // real.
  EXPECT_TRUE(isBlockInstr(*t::Nested(ifI)));
  EXPECT_FALSE(isBlockInstr(*drop));
  EXPECT_TRUE(isBlockInstr(*t::DIPN(tarvek::util::peanoNatural(0), t::Nop())));
  EXPECT_TRUE(isBlockInstr(*plain(InstrOp::AnnEXEC)));
}

TEST(CoreCollectorClasses, MacroBranchShapes) {
  auto ifI = t::IF(t::Nop(), t::Nop());
  auto eq = plain(InstrOp::AnnEQ);
  EXPECT_TRUE(isMacroBranchBlock(*t::Nested(t::Seq(eq, ifI))));
  EXPECT_TRUE(isMacroBranchBlock(*t::Nested(t::IF_NONE(t::Nop(), t::Nop()))));
  // The IF has to close the sequence; with a DROP after it the braces are no macro branch.
  EXPECT_FALSE(isMacroBranchBlock(*t::Nested(t::Seq(eq, t::Seq(ifI, t::DROP())))));
  EXPECT_FALSE(isMacroBranchBlock(*t::Seq(eq, ifI)));  // not braced
  // A lone IF in braces is not enough, though a lone IF_NONE is: the IF needs a test such as AnnEQ
  // before it.
  EXPECT_FALSE(isMacroBranchBlock(*t::Nested(ifI)));
}

TEST(CoreCollectorClasses, FramesAndNesting) {
  EXPECT_EQ(frameOpening(*t::DIP(t::Nop()))->name, "DIP");
  EXPECT_EQ(frameOpening(*t::DIP(t::Nop()))->outerCells, 1u);
  auto dip0 = frameOpening(*t::DIPN(tarvek::util::peanoNatural(0), t::Nop()));
  EXPECT_EQ(dip0->name, "DIP 0");
  // DIP 0 sets no cell aside and still opens a frame, and its name keeps the count, so it differs
  // from a plain DIP, which sets one aside.
  EXPECT_EQ(dip0->outerCells, 0u);
  EXPECT_EQ(frameOpening(*t::DIPN(tarvek::util::peanoNatural(3), t::Nop()))->name, "DIP 3");
  EXPECT_EQ(frameOpening(*plain(InstrOp::AnnEXEC))->name, "LAMBDA");
  EXPECT_FALSE(frameOpening(*t::DROP()));
  EXPECT_TRUE(isLoopLikeOrExec(*plain(InstrOp::AnnEXEC)));
  EXPECT_FALSE(isLoopLikeOrExec(*t::IF(t::Nop(), t::Nop())));
}

// The collector's one-switch classes of a node are the predicates', for a node of every op (an
// extension of each kind that matters: TEST_ASSERT is a block, the others are not).
TEST(CoreCollectorClasses, TheNodeClassesAreThePredicates) {
  // Spells the flags out as words, so a failed comparison prints which classes differ.
  auto text = [](const NodeClass& c) {
    return std::string(c.real ? "real " : "") + (c.nested ? "nested " : "") + (c.block ? "block " : "") +
           (c.loopLike ? "loopLike " : "") + (c.opens ? "opens" : "");
  };
  const t::InstrP drop = t::DROP();
  for (std::size_t k = 0; k < t::instrOpCount; ++k) {
    const auto op = static_cast<InstrOp>(k);
    std::vector<t::InstrP> nodes;
    // An Ext node's class depends on its payload, so setting the op alone would not do; three
    // kinds are built in full.
    if (op == InstrOp::Ext) {
      nodes.push_back(t::Ext(t::ExtInstr{t::ExtInstrKind::TEST_ASSERT, t::TestAssert{"a", {}, t::Nop()}}));
      nodes.push_back(t::Ext(t::ExtInstr{t::ExtInstrKind::PRINT, t::PrintComment{}}));
      nodes.push_back(t::Ext(t::ExtInstr{t::ExtInstrKind::COMMENT_ITEM, t::CommentType{t::CommentTypeKind::JustComment, "c", {}}}));
    } else {
      t::Instr i;
      i.op = op;
      i.c1 = drop;  // the wrappers' and blocks' children
      i.c2 = drop;
      i.n = 2;
      nodes.push_back(t::makeInstr(std::move(i)));
    }
    for (const t::InstrP& n : nodes) {
      SCOPED_TRACE(std::string(t::instrOpName(op)));
      // The block flag joins two predicates, because classifyNode reports a macro branch as a
      // block too.
      const NodeClass byPredicates{isRealInstr(*n), isNestedBlock(*n), isBlockInstr(*n) || isMacroBranchBlock(*n),
                                   isLoopLikeOrExec(*n), frameOpening(*n).has_value()};
      EXPECT_EQ(text(classifyNode(*n)), text(byPredicates));
    }
  }
}

}  // namespace core_collector_classes_test
}  // namespace
