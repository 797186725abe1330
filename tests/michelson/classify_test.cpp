/*
 * Checks the table that describes each InstrOp and the classes derived from it. The table tests
 * pin names, positions, keywords and annotation shapes, then walk all ops by number to compare
 * columns and count totals. The class tests turn the four axes of an InstrClass into one line of
 * text, which serves both as the expected value and as a key for counting distinct classes. The
 * remaining tests treat the axes as ordered enumerations, with stepping, conversion from a
 * position and ranges, including the exact failure messages.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tarvek/michelson/typed/classify.hpp"
#include "tarvek/util/internal_error.hpp"

namespace {
namespace classify_test {

using namespace tarvek::michelson::typed;

// Gives the message of the InternalError that f throws. A call that throws nothing yields a marker
// text, so the comparison with the expected message fails visibly. Other exceptions pass through
// to the test framework.
std::string failure(auto&& f) {
  try {
    f();
  } catch (const tarvek::util::InternalError& e) {
    return e.what();
  }
  return "<no failure>";
}

// Prints the values as a list with commas and no spaces. Precedence 11 is that of a constructor
// argument.
template <class E>
std::string names(const std::vector<E>& vs) {
  std::string out = "[";
  for (std::size_t i = 0; i < vs.size(); ++i) {
    if (i) out += ",";
    showsPrec(out, 11, vs[i]);
  }
  return out + "]";
}

TEST(InstrOpTable, NamesKeywordsAndShapes) {
  EXPECT_EQ(instrOpName(InstrOp::WithLoc), "WithLoc");
  EXPECT_EQ(instrOpName(InstrOp::AnnCAR), "AnnCAR");
  EXPECT_EQ(instrOpName(InstrOp::AnnCONCAT_), "AnnCONCAT'");
  EXPECT_EQ(instrOpName(InstrOp::AnnEMIT), "AnnEMIT");
  // Fixed positions catch an op that is inserted or moved, since the ops behind it would shift.
  EXPECT_EQ(static_cast<int>(InstrOp::AnnCAR), 7);
  EXPECT_EQ(static_cast<int>(InstrOp::AnnISNAT), 60);
  EXPECT_EQ(static_cast<int>(InstrOp::AnnADD), 61);
  EXPECT_EQ(static_cast<int>(InstrOp::NEVER), 110);
  EXPECT_EQ(static_cast<int>(InstrOp::AnnEMIT), 120);
  EXPECT_EQ(instrOpKeyword(InstrOp::DROPN), "DROP");
  EXPECT_EQ(instrOpKeyword(InstrOp::AnnCONCAT_), "CONCAT");
  EXPECT_EQ(instrOpKeyword(InstrOp::Seq), "");
  EXPECT_EQ(instrOpAnnShape(InstrOp::AnnLEFT), "TVFFN");
  EXPECT_EQ(instrOpAnnShape(InstrOp::AnnEMPTY_MAP), "TVNN");
  EXPECT_EQ(instrOpAnnShape(InstrOp::AnnMIN_BLOCK_TIME), "*");
  EXPECT_EQ(instrOpPlainName(InstrOp::AnnCAR), "CAR");
  EXPECT_EQ(instrOpPlainName(InstrOp::DROP), "");
  int annotated = 0;
  // Walking by number relies on the enumerators running from 0 to instrOpCount - 1 without gaps.
  // An op must have both a plain name and an annotation shape, or neither.
  for (std::size_t i = 0; i < instrOpCount; ++i) {
    auto op = static_cast<InstrOp>(i);
    bool ann = !instrOpPlainName(op).empty();
    annotated += ann;
    EXPECT_EQ(ann, !instrOpAnnShape(op).empty()) << instrOpName(op);
  }
  // The total catches an op that lost both texts at once, which the comparison in the loop would
  // accept.
  EXPECT_EQ(annotated, 97);
}

// Joins the axes in a fixed order with single spaces, so two ops give the same text exactly when
// they agree on all four axes.
std::string classText(InstrOp op) {
  const InstrClass& c = instrOpClass(op);
  std::string out;
  showsPrec(out, 0, c.numChildren);
  out += " ";
  showsPrec(out, 0, c.failureType);
  out += " ";
  showsPrec(out, 0, c.isMichelson);
  out += " ";
  showsPrec(out, 0, c.hasAnns);
  return out;
}

TEST(InstrClassifier, ClassesOfTheTable) {
  struct Case {
    InstrOp op;
    const char* cls;
  };
  // The 17 rows cover 13 distinct classes, four of them twice, which is the full number of classes
  // counted in the next test.
  const Case cases[] = {
      {InstrOp::Seq, "TwoChildren FailingNormal Structural DoesNotHaveAnns"},
      {InstrOp::Nop, "NoChildren FailingNormal Additional DoesNotHaveAnns"},
      {InstrOp::Ext, "MayHaveChildren FailingNormal Additional DoesNotHaveAnns"},
      {InstrOp::WithLoc, "OneChild FailingNormal Phantom DoesNotHaveAnns"},
      {InstrOp::DocGroup, "OneChild FailingNormal Phantom DoesNotHaveAnns"},
      {InstrOp::Nested, "OneChild FailingNormal Structural DoesNotHaveAnns"},
      {InstrOp::IF, "TwoChildren FailingNormal FromMichelson DoesNotHaveAnns"},
      {InstrOp::DIPN, "OneChild FailingNormal FromMichelson DoesNotHaveAnns"},
      {InstrOp::AnnMAP, "OneChild FailingNormal FromMichelson DoesHaveStandardAnns"},
      {InstrOp::AnnDUPN, "NoChildren FailingNormal FromMichelson DoesHaveStandardAnns"},
      {InstrOp::UNPAIRN, "NoChildren FailingNormal FromMichelson DoesNotHaveAnns"},
      {InstrOp::FAILWITH, "NoChildren AlwaysFailing FromMichelson DoesNotHaveAnns"},
      {InstrOp::NEVER, "NoChildren AlwaysFailing FromMichelson DoesNotHaveAnns"},
      {InstrOp::AnnPUSH, "HasIndirectChildren FailingNormal FromMichelson DoesHaveStandardAnns"},
      {InstrOp::AnnCREATE_CONTRACT,
       "HasIndirectChildren FailingNormal FromMichelson DoesHaveStandardAnns"},
      {InstrOp::AnnMIN_BLOCK_TIME,
       "NoChildren FailingNormal FromMichelson DoesHaveNonStandardAnns"},
      {InstrOp::AnnEMIT, "NoChildren FailingNormal FromMichelson DoesHaveNonStandardAnns"},
  };
  for (const auto& c : cases) EXPECT_EQ(classText(c.op), c.cls) << instrOpName(c.op);
}

TEST(InstrClassifier, NinetyStandardLeavesAndThirteenClasses) {
  int stdLeaves = 0;
  std::set<std::string> classes;
  for (std::size_t i = 0; i < instrOpCount; ++i) {
    auto op = static_cast<InstrOp>(i);
    classes.insert(classText(op));
    const InstrClass& c = instrOpClass(op);
    stdLeaves += c.numChildren == NumChildren::NoChildren &&
                 c.hasAnns == HasAnns::DoesHaveStandardAnns;
    // Only the Ann ops have annotations.
    EXPECT_EQ(c.hasAnns != HasAnns::DoesNotHaveAnns, !instrOpPlainName(op).empty());
  }
  // Of the 97 annotated ops, these 90 have no children and standard annotations. The other seven
  // have children or non-standard annotations, such as AnnMAP, AnnPUSH and AnnEMIT.
  EXPECT_EQ(stdLeaves, 90);
  EXPECT_EQ(classes.size(), 13u);
  // One shared value per class.
  EXPECT_EQ(&instrOpClass(InstrOp::AnnCAR), &instrOpClass(InstrOp::AnnCDR));
}

TEST(InstrClassAxes, StepFailures) {
  EXPECT_EQ(successor(HasAnns::DoesHaveStandardAnns), HasAnns::DoesHaveNonStandardAnns);
  EXPECT_EQ(failure([] { successor(HasAnns::DoesHaveNonStandardAnns); }),
            "succ{HasAnns}: tried to take `succ' of last tag in enumeration");
  // The order of this axis is MayHaveChildren, HasIndirectChildren, NoChildren, OneChild,
  // TwoChildren, at positions 0 to 4. The ranges below depend on it.
  EXPECT_EQ(predecessor(NumChildren::NoChildren), NumChildren::HasIndirectChildren);
  EXPECT_EQ(failure([] { predecessor(NumChildren::MayHaveChildren); }),
            "pred{NumChildren}: tried to take `pred' of first tag in enumeration");
  EXPECT_EQ(failure([] { successor(FailureType::FailingNormal); }),
            "succ{FailureType}: tried to take `succ' of last tag in enumeration");
  EXPECT_EQ(failure([] { predecessor(IsMichelson::FromMichelson); }),
            "pred{IsMichelson}: tried to take `pred' of first tag in enumeration");
}

TEST(InstrClassAxes, FromPosition) {
  // The range in the message gives the first and last valid position, not the number of values:
  // three values give (0,2).
  EXPECT_EQ(failure([] { fromPosition<HasAnns>(-1); }),
            "toEnum{HasAnns}: tag (-1) is outside of enumeration's range (0,2)");
  EXPECT_EQ(failure([] { fromPosition<HasAnns>(3); }),
            "toEnum{HasAnns}: tag (3) is outside of enumeration's range (0,2)");
  EXPECT_EQ(fromPosition<HasAnns>(2), HasAnns::DoesHaveNonStandardAnns);
  EXPECT_EQ(failure([] { fromPosition<NumChildren>(5); }),
            "toEnum{NumChildren}: tag (5) is outside of enumeration's range (0,4)");
  // The smallest 64-bit number must reach the message unchanged, so the position may not be
  // narrowed or negated before the check.
  EXPECT_EQ(failure([] { fromPosition<IsMichelson>(INT64_MIN); }),
            "toEnum{IsMichelson}: tag (-9223372036854775808) is outside of enumeration's range "
            "(0,3)");
  EXPECT_EQ(fromPosition<NumChildren>(0), NumChildren::MayHaveChildren);
}

TEST(InstrClassAxes, Ranges) {
  using NC = NumChildren;
  using IM = IsMichelson;
  using HA = HasAnns;
  EXPECT_EQ(names(valuesFrom(IM::Structural).all()), "[Structural]");
  EXPECT_EQ(names(valuesFrom(FailureType::AlwaysFailing).all()), "[AlwaysFailing,FailingNormal]");
  // Without a limit, the step between the first two values decides the direction: upwards runs to
  // the last value, downwards to the first.
  EXPECT_EQ(names(valuesFromThen(HA::DoesNotHaveAnns, HA::DoesHaveNonStandardAnns).all()),
            "[DoesNotHaveAnns,DoesHaveNonStandardAnns]");
  EXPECT_EQ(names(valuesFromThen(HA::DoesHaveNonStandardAnns, HA::DoesHaveStandardAnns).all()),
            "[DoesHaveNonStandardAnns,DoesHaveStandardAnns,DoesNotHaveAnns]");
  // Equal first and second values make a step of zero, so the range repeats one value for ever and
  // is read with take instead of all.
  auto endless = valuesFromThen(IM::Phantom, IM::Phantom);
  EXPECT_TRUE(endless.endless());
  EXPECT_EQ(names(endless.take(4)), "[Phantom,Phantom,Phantom,Phantom]");
  EXPECT_EQ(names(valuesFromTo(IM::Phantom, IM::FromMichelson).all()), "[]");
  EXPECT_EQ(names(valuesFromTo(NC::NoChildren, NC::NoChildren).all()), "[NoChildren]");
  EXPECT_EQ(names(valuesFromThenTo(NC::MayHaveChildren, NC::NoChildren, NC::TwoChildren).all()),
            "[MayHaveChildren,NoChildren,TwoChildren]");
  // The step is from 0 to 4 and the limit is 3, so the second value is already past it and only
  // the first remains.
  EXPECT_EQ(names(valuesFromThenTo(NC::MayHaveChildren, NC::TwoChildren, NC::OneChild).all()),
            "[MayHaveChildren]");
  // The step goes up from 3 but the limit is 1, below the start, so not even the first value is
  // given.
  EXPECT_EQ(names(valuesFromThenTo(NC::OneChild, NC::TwoChildren, NC::HasIndirectChildren).all()),
            "[]");
  EXPECT_EQ(names(valuesFromThenTo(NC::TwoChildren, NC::OneChild, NC::NoChildren).all()),
            "[TwoChildren,OneChild,NoChildren]");
  // The positions are 3, 1 and 2, so the step is -2. After Structural the next value would be 1,
  // beyond the limit of 2.
  EXPECT_EQ(names(valuesFromThenTo(IM::Structural, IM::Additional, IM::Phantom).all()),
            "[Structural]");
}

}  // namespace classify_test
}  // namespace
