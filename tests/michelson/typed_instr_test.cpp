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
  EXPECT_TRUE(plainShared(InstrOp::AnnMIN_BLOCK_TIME)->get<std::vector<AnyAnn>>().empty());
  EXPECT_EQ(defaultAnns(InstrOp::AnnEMPTY_MAP, {TNat(), TString()}),
            mkAnns({annElem(TypeAnn{}), annElem(VarAnn{}), notesElem(notesWithoutAnns(TNat())),
                    notesElem(notesWithoutAnns(TString()))}));
  int shared = 0;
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
  for (int k = 0; k < 200000; ++k) s = Seq(DROP(), s);
  EXPECT_TRUE(instrAlwaysFails(*s));
}

TEST(TypedInstr, PlainMatchIgnoresAnnotations) {
  InstrP annotated = AnnCAR(mkAnns({annElem(VarAnn{"x"}), annElem(FieldAnn{"f"})}));
  EXPECT_TRUE(matchPlain(InstrOp::AnnCAR, annotated));
  EXPECT_FALSE(matchPlain(InstrOp::AnnCAR, WithLoc(ErrorSrcPos{}, annotated)));
  EXPECT_FALSE(matchPlain(InstrOp::AnnEQ,
                          AnnArith(InstrOp::AnnNEQ, nullptr, defaultAnns(InstrOp::AnnNEQ))));
}

}  // namespace typed_instr_test
}  // namespace
