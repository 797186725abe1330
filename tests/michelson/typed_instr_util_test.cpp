/*
 * Exercises the helpers that work on whole instructions and values: regrouping sequences to the
 * left, joining and repeating instructions, collecting from values, and reading the annotations of
 * a node. Results that are rebuilt trees are compared through their printed text, which shows the
 * nesting exactly. Where a helper must hand back its input, the handles are compared instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek/michelson/typed/instr_util.hpp"
#include "tarvek/util/internal_error.hpp"

namespace {
namespace typed_instr_util_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::typed;
// The typed instruction, not the macro of the same name (for batches that also see macro.hpp).
using tarvek::michelson::typed::Seq;
using tarvek::util::PN;
using tarvek::util::someSingNat;

// Four short instructions whose texts differ, so a changed order or nesting shows up in the
// comparison.
InstrP A() { return plainShared(InstrOp::AnnCAR); }
InstrP B() { return plainShared(InstrOp::AnnCDR); }
InstrP C() { return plainShared(InstrOp::AnnUNIT); }
InstrP D() { return SWAP(); }
std::string text(const InstrP& i) { return showInstr(*i); }

TEST(TypedInstrUtil, LinearizeSeq) {
  struct Case {
    InstrP in, out;
  };
  // Sequences are regrouped to the left and a Nop on the right of a sequence is dropped, while a
  // leading Nop stays. Seq(Nop, Seq(Nop, A)) regroups to Seq(Seq(Nop, Nop), A), and the inner pair
  // shrinks to Nop, leaving Seq(Nop, A). In the last row the top node is a location wrapper, not a
  // sequence, so what it holds is left as it was.
  const Case cases[] = {
      {Seq(A(), Seq(B(), C())), Seq(Seq(A(), B()), C())},
      {Seq(A(), Seq(B(), Seq(C(), D()))), Seq(Seq(Seq(A(), B()), C()), D())},
      {Seq(Seq(A(), Nop()), B()), Seq(A(), B())},
      {Seq(A(), Nop()), A()},
      {Seq(Nop(), Nop()), Nop()},
      {Seq(A(), Seq(B(), Nop())), Seq(A(), B())},
      {Seq(Nop(), A()), Seq(Nop(), A())},
      {Seq(Nop(), Seq(Nop(), A())), Seq(Nop(), A())},
      {WithLoc(ErrorSrcPos{}, Seq(A(), Seq(B(), C()))), WithLoc(ErrorSrcPos{}, Seq(A(), Seq(B(), C())))},
  };
  for (const auto& c : cases) EXPECT_EQ(text(linearizeSeq(c.in)), text(c.out)) << text(c.in);
  // A long right-nested chain does not recurse.
  InstrP chain = A();
  for (int k = 0; k < 200000; ++k) chain = Seq(B(), chain);
  InstrP lin = linearizeSeq(chain);
  EXPECT_EQ(lin->op, InstrOp::Seq);
  // After regrouping, the right operand of the top node is the last instruction of the chain, the
  // single CAR.
  EXPECT_EQ(lin->c2->op, InstrOp::AnnCAR);
}

TEST(TypedInstrUtil, LinearizeSeqDeepReachesNestedCode) {
  // The top node is an IF, so the shallow form would have nothing to regroup; the deep form works
  // inside both branches.
  InstrP i = IF(Seq(A(), Seq(B(), C())), Seq(A(), Nop()));
  EXPECT_EQ(text(linearizeSeqDeep(i)), text(IF(Seq(Seq(A(), B()), C()), A())));
  EXPECT_EQ(text(linearizeSeqDeep(DIP(A()))), text(DIP(A())));
  // With values not entered, the deep form leaves lambda bodies and pushed values as they are.
  EXPECT_FALSE(linearizeSeqDeepSettings().dsEnterValues);
}

TEST(TypedInstrUtil, OriginAndValueMatches) {
  // The outermost node decides: Nested answers true although it holds a location wrapper, which on
  // its own answers false, as does Nop.
  EXPECT_TRUE(hasMichelsonOrigin(*Nested(WithLoc(ErrorSrcPos{}, DROP()))));
  EXPECT_FALSE(hasMichelsonOrigin(*WithLoc(ErrorSrcPos{}, DROP())));
  EXPECT_TRUE(hasMichelsonOrigin(*Seq(A(), B())));
  EXPECT_TRUE(hasMichelsonOrigin(*DROP()));
  EXPECT_FALSE(hasMichelsonOrigin(*Nop()));
  EXPECT_FALSE(matchBytesValue(*VString(MText{"ab"})));
  EXPECT_EQ(matchBytesValue(*VBytes({1, 2})), (Bytes{1, 2}));
  auto s = matchStringValue(*VString(MText{""}));
  // Tests that there is a match at all; an empty string must still count as one.
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->unMText.empty());
  EXPECT_FALSE(matchStringValue(*VInt(1)));
}

// Collects integers and naturals as decimal text in visiting order; nodes for which the callback
// returns nothing add no entry.
std::vector<std::string> ints(const ValueP& v) {
  return collectFromValue<std::string>(
      [](const ValueP& n) -> std::optional<std::string> {
        if (n->kind == ValueKind::VInt || n->kind == ValueKind::VNat) return n->integer().toMpz().get_str();
        return std::nullopt;
      },
      v);
}

TEST(TypedInstrUtil, ValueFoldsInPostOrder) {
  ValueP pair = VPair(VInt(1), VInt(2));
  auto kinds = foldValueToList<std::string>(
      [](const ValueP& n) { return std::vector<std::string>{std::string(valueKindName(n->kind))}; }, pair);
  EXPECT_EQ(kinds, (std::vector<std::string>{"VInt", "VInt", "VPair"}));
  EXPECT_EQ(ints(pair), (std::vector<std::string>{"1", "2"}));
  // A list keeps its order and duplicates, whereas the set and map below come out in key order,
  // with a map key just before its value.
  EXPECT_EQ(ints(VList(TInt(), std::vector<ValueP>{VInt(3), VInt(1), VInt(3)})), (std::vector<std::string>{"3", "1", "3"}));
  EXPECT_EQ(ints(VSet(TInt(), PSet::fromUnsorted({VInt(3), VInt(1)}))), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(ints(VMap(TNat(), TInt(), PMap::fromUnsorted({{VNat(2), VInt(5)}, {VNat(1), VInt(7)}}))),
            (std::vector<std::string>{"1", "7", "2", "5"}));
  EXPECT_TRUE(ints(VString(MText{"x"})).empty());
  InstrP pushes9 = AnnPUSH(ConstantScope{TInt()}, defaultAnns(InstrOp::AnnPUSH, {TInt()}), VInt(9));
  // The 9 sits in the code of the lambda, and a value fold does not look into code, so nothing is
  // found.
  EXPECT_TRUE(ints(makeLambda(TUnit(), TInt(), RemFailKind::RfNormal, Seq(DROP(), pushes9))).empty());
  // Counts nodes by giving each one 1 and adding up: an option around an integer makes 2, while an
  // empty list or empty option makes 1.
  auto count = [](const ValueP& v) {
    return foldValueDepthFirst(0, [](const ValueP&) { return 1; }, [](int a, int b) { return a + b; }, v);
  };
  EXPECT_EQ(count(VOption(TInt(), VInt(4))), 2);
  EXPECT_EQ(count(VList(TInt(), std::vector<ValueP>{})), 1);
  EXPECT_EQ(count(VOption(TInt(), nullptr)), 1);
  std::string label;
  renderCtorEffectsApp(label, doNothingCtorEffects());
  EXPECT_EQ(label, "Do nothing");
}

TEST(TypedInstrUtil, SequencingAndStackExtension) {
  EXPECT_EQ(text(concatInstrs({})), text(Nop()));
  // The plain join always ends in an added Nop, even after a single instruction; the non-empty
  // variant adds none.
  EXPECT_EQ(text(concatInstrs({A()})), text(Seq(A(), Nop())));
  EXPECT_EQ(text(concatInstrs({A(), B()})), text(Seq(A(), Seq(B(), Nop()))));
  EXPECT_EQ(text(appendInstrs(A(), B())), text(Seq(A(), B())));
  EXPECT_EQ(text(concatInstrsNonEmpty(A(), {})), text(A()));
  EXPECT_EQ(text(concatInstrsNonEmpty(A(), {B()})), text(Seq(A(), B())));
  EXPECT_EQ(text(stimesInstr(1, A())), text(A()));
  EXPECT_EQ(text(stimesInstr(3, A())), text(Seq(A(), Seq(A(), A()))));
  // Zero repetitions have no result here, so the call throws instead of returning Nop.
  EXPECT_THROW(stimesInstr(0, A()), tarvek::util::InternalError);

  for (InstrP i : {Nop(), DROP(), SWAP(), NEVER(), Seq(DIG(PN(someSingNat(2), 2)), DUG(PN(someSingNat(2), 2))),
                   DIP(WithLoc(ErrorSrcPos{}, DROPN(PN(someSingNat(2), 2))))})
    EXPECT_EQ(extendInstrStack(i), i);
  // A DUPN count of zero is rejected, and placing it under DIP shows that the check reaches nested
  // code.
  InstrP dup0 = AnnDUPN(DupableScope{TInt()}, defaultAnns(InstrOp::AnnDUPN), PN(someSingNat(0), 0));
  EXPECT_THROW(extendInstrStack(DIP(dup0)), tarvek::util::InternalError);
}

TEST(TypedInstrUtil, AnnotationsOfANode) {
  EXPECT_FALSE(instrAnnotations(*Seq(A(), B())));
  EXPECT_FALSE(instrAnnotations(*WithLoc(ErrorSrcPos{}, A())));
  EXPECT_FALSE(instrAnnotations(*DROP()));
  auto car = instrAnnotations(*A());
  ASSERT_TRUE(car);
  EXPECT_EQ(std::get<SomeAnns>(*car).anns, A()->annList());
  // An empty unchecked vector reports no annotations at all, not an empty list.
  EXPECT_FALSE(instrAnnotations(*AnnMIN_BLOCK_TIME({})));
  std::vector<AnyAnn> two{untyped::AnyAnnVar(VarAnn{"a"}), untyped::AnyAnnField(FieldAnn{"b"})};
  auto mbt = instrAnnotations(*AnnMIN_BLOCK_TIME(two));
  ASSERT_TRUE(mbt);
  EXPECT_EQ(std::get<SomeUncheckedAnns>(*mbt).anns, two);
  Anns va = mkAnns({annElem(VarAnn{"v"})});
  auto noType = instrAnnotations(*AnnEMIT(PackedValScope{TInt()}, va, FieldAnn{"tag"}, std::nullopt));
  ASSERT_TRUE(noType);
  // The order differs from that of the constructor arguments: the tag comes first, then the notes
  // if there are any, then the variable annotation.
  EXPECT_EQ(std::get<SomeAnns>(*noType).anns, mkAnns({annElem(FieldAnn{"tag"}), annElem(VarAnn{"v"})}));
  auto typed = instrAnnotations(*AnnEMIT(PackedValScope{TInt()}, va, FieldAnn{"tag"}, notesWithoutAnns(TInt())));
  ASSERT_TRUE(typed);
  EXPECT_EQ(std::get<SomeAnns>(*typed).anns,
            mkAnns({annElem(FieldAnn{"tag"}), notesElem(notesWithoutAnns(TInt())), annElem(VarAnn{"v"})}));
}

}  // namespace typed_instr_util_test
}  // namespace
