// How the collector classifies typed instruction nodes.
#include <gtest/gtest.h>

#include "tarvek/debugger/core/collector_classes.hpp"

namespace {
namespace core_collector_classes_test {

using namespace tarvek::debugger::core;
namespace t = tarvek::michelson::typed;
using t::InstrOp;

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
  EXPECT_FALSE(isRealInstr(*at(drop)));
  EXPECT_FALSE(isRealInstr(*t::Seq(drop, drop)));
  EXPECT_FALSE(isRealInstr(*t::Nested(drop)));
  EXPECT_FALSE(isRealInstr(*t::Nop()));
  EXPECT_TRUE(isNestedBlock(*t::Nested(drop)));
  EXPECT_TRUE(isBlockInstr(*ifI));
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
  EXPECT_FALSE(isMacroBranchBlock(*t::Nested(t::Seq(eq, t::Seq(ifI, t::DROP())))));
  EXPECT_FALSE(isMacroBranchBlock(*t::Seq(eq, ifI)));  // not braced
  EXPECT_FALSE(isMacroBranchBlock(*t::Nested(ifI)));
}

TEST(CoreCollectorClasses, FramesAndNesting) {
  EXPECT_EQ(frameOpening(*t::DIP(t::Nop()))->name, "DIP");
  EXPECT_EQ(frameOpening(*t::DIP(t::Nop()))->outerCells, 1u);
  auto dip0 = frameOpening(*t::DIPN(tarvek::util::peanoNatural(0), t::Nop()));
  EXPECT_EQ(dip0->name, "DIP 0");
  EXPECT_EQ(dip0->outerCells, 0u);
  EXPECT_EQ(frameOpening(*t::DIPN(tarvek::util::peanoNatural(3), t::Nop()))->name, "DIP 3");
  EXPECT_EQ(frameOpening(*plain(InstrOp::AnnEXEC))->name, "LAMBDA");
  EXPECT_FALSE(frameOpening(*t::DROP()));
  EXPECT_TRUE(isLoopLikeOrExec(*plain(InstrOp::AnnEXEC)));
  EXPECT_FALSE(isLoopLikeOrExec(*t::IF(t::Nop(), t::Nop())));
}

}  // namespace core_collector_classes_test
}  // namespace
