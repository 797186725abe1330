/*
 * Checks how typed instructions are built and queried: shared argument-free nodes, default
 * annotation lists, joining into sequences, the always-fails analysis and matching by opcode.
 * Plain nodes come from plainShared with default annotations, while the named constructors take
 * explicit ones. Many checks compare handles rather than printed text, so they also pin down which
 * nodes and lists are shared.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/typed/instr.hpp"

namespace {
namespace typed_instr_test {

using namespace tarvek::michelson::typed;
using tarvek::michelson::ErrorSrcPos;

InstrP failwith() { return FAILWITH(TInt(), ConstantScope{TInt()}); }
InstrP car() { return plainShared(InstrOp::AnnCAR); }

TEST(TypedInstr, SharedLeavesAndDefaults) {
  EXPECT_EQ(Nop(), Nop());
  EXPECT_EQ(DROP(), DROP());
  EXPECT_EQ(plainShared(InstrOp::AnnBALANCE), plainShared(InstrOp::AnnBALANCE));
  const Anns& a = car()->annList();
  ASSERT_EQ(a.elems.size(), 2u);
  EXPECT_EQ(a, mkAnns({annElem(VarAnn{}), annElem(FieldAnn{})}));
  EXPECT_EQ(plainShared(InstrOp::AnnPAIR)->annList(),
            mkAnns({annElem(TypeAnn{}), annElem(VarAnn{}), annElem(FieldAnn{}),
                    annElem(FieldAnn{})}));
  // This opcode stores a plain vector of annotations instead of an Anns list, so it is read
  // through get.
  EXPECT_TRUE(plainShared(InstrOp::AnnMIN_BLOCK_TIME)->get<std::vector<AnyAnn>>().empty());
  // The two notes elements follow the order of the types passed in: key type first, then value
  // type.
  EXPECT_EQ(defaultAnns(InstrOp::AnnEMPTY_MAP, {TNat(), TString()}),
            mkAnns({annElem(TypeAnn{}), annElem(VarAnn{}), notesElem(notesWithoutAnns(TNat())),
                    notesElem(notesWithoutAnns(TString()))}));
  int shared = 0;
  // Tries each opcode by number; those that plainShared refuses throw and are not counted. Giving
  // another opcode a shared form, or taking one away, changes the expected total.
  for (std::size_t k = 0; k < instrOpCount; ++k) {
    try {
      plainShared(static_cast<InstrOp>(k));
      ++shared;
    } catch (const std::exception&) {
    }
  }
  EXPECT_EQ(shared, 38);
}

TEST(TypedInstr, ConcatNonEmpty) {
  EXPECT_EQ(concatInstrsNonEmpty(DROP(), {}), DROP());
  // The list nests to the right and ends in its own last element: DROP, SWAP, Nop gives Seq(DROP,
  // Seq(SWAP, Nop)), and this Nop comes from the input.
  InstrP s = concatInstrsNonEmpty(DROP(), {SWAP(), Nop()});
  ASSERT_EQ(s->op, InstrOp::Seq);
  EXPECT_EQ(s->c1, DROP());
  ASSERT_EQ(s->c2->op, InstrOp::Seq);
  EXPECT_EQ(s->c2->c1, SWAP());
  EXPECT_EQ(s->c2->c2, Nop());
}

TEST(TypedInstr, AlwaysFailing) {
  ErrorSrcPos p{};
  struct Case {
    const char* what;
    InstrP i;
    bool fails;
  };
  // For a sequence the second half decides, so a FAILWITH followed by DROP does not count as
  // failing. Wrappers pass on the answer of their content, IF needs both branches to fail, and DIP
  // does not count even around FAILWITH.
  const Case cases[] = {
      {"FAILWITH", failwith(), true},
      {"NEVER", NEVER(), true},
      {"DROP; FAILWITH", Seq(DROP(), failwith()), true},
      {"FAILWITH; DROP", Seq(failwith(), DROP()), false},
      {"Nested (WithLoc FAILWITH)", Nested(WithLoc(p, failwith())), true},
      {"IF both fail", IF(failwith(), NEVER()), true},
      {"IF one fails", IF(failwith(), Nop()), false},
      {"DIP FAILWITH", DIP(failwith()), false},
      {"Nop", Nop(), false},
      {"CAR", car(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(instrAlwaysFails(*c.i), c.fails) << c.what;
}

TEST(TypedInstr, LongSequenceAnalysisIsIterative) {
  InstrP s = failwith();
  // The failing instruction ends up at the far right under 200000 Seq nodes, so one stack frame
  // per node could exhaust the stack.
  for (int k = 0; k < 200000; ++k) s = Seq(DROP(), s);
  EXPECT_TRUE(instrAlwaysFails(*s));
}

TEST(TypedInstr, PlainMatchIgnoresAnnotations) {
  InstrP annotated = AnnCAR(mkAnns({annElem(VarAnn{"x"}), annElem(FieldAnn{"f"})}));
  EXPECT_TRUE(matchPlain(InstrOp::AnnCAR, annotated));
  // A location wrapper is a node of its own and is not looked through.
  EXPECT_FALSE(matchPlain(InstrOp::AnnCAR, WithLoc(ErrorSrcPos{}, annotated)));
  EXPECT_FALSE(matchPlain(InstrOp::AnnEQ,
                          AnnArith(InstrOp::AnnNEQ, nullptr, defaultAnns(InstrOp::AnnNEQ))));
}

// An annotation list handed over by annsOf is the list the constructor would have made of the
// same elements: the one shared list when they are all empty, else a list of its own.
TEST(TypedInstr, AnnotationListsFromElementsAndFromLists) {
  InstrP viaElems = AnnPAIR(annsOf({annElem(TypeAnn{}), annElem(VarAnn{}), annElem(FieldAnn{}), annElem(FieldAnn{})}));
  InstrP viaList = AnnPAIR(mkAnns({annElem(TypeAnn{}), annElem(VarAnn{}), annElem(FieldAnn{}), annElem(FieldAnn{})}));
  // Compares the list handles, not just the contents: both routes must end at the same shared
  // list.
  EXPECT_EQ(viaElems->anns, viaList->anns);
  EXPECT_EQ(viaElems->annList().elems.size(), 4u);
  // UNIT's list has two empty elements and PAIR's four, so the two must not share one list.
  EXPECT_NE(AnnUNIT(annsOf({annElem(TypeAnn{}), annElem(VarAnn{})}))->anns, viaElems->anns);
  EXPECT_TRUE(AnnUNIT(annsOf({}))->annList().elems.empty());
  InstrP named = AnnCAR(annsOf({annElem(VarAnn{"x"}), annElem(FieldAnn{})}));
  EXPECT_EQ(named->annList(), mkAnns({annElem(VarAnn{"x"}), annElem(FieldAnn{})}));
  InstrP five = AnnLEFT(TInt(), annsOf({annElem(TypeAnn{}), annElem(VarAnn{}), annElem(FieldAnn{}),
                                        annElem(FieldAnn{}), annElem(VarAnn{})}));
  EXPECT_EQ(five->annList().elems.size(), 5u);
  InstrP withNotes = AnnNIL(TInt(), annsOf({annElem(TypeAnn{}), notesElem(notesWithoutAnns(TInt()))}));
  EXPECT_TRUE(annsHaveShape(withNotes->annList(), "AN"));
}

}  // namespace typed_instr_test
}  // namespace
