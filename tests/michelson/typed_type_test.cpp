/*
 * Exercises the typed representation of Michelson types: interned nodes, their debug and source
 * texts, annotated notes, and the checks that decide where a type may appear. Types compare by
 * node identity, which the first tests establish and the later equality checks rely on. Notes
 * carry annotations beside such a type and convert to and from the untyped form. The scope tests
 * go from single detectors through well-typedness to the combined scope checks, where the reason
 * reported first matters as much as the refusal.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tarvek/michelson/typed/annotation.hpp"
#include "tarvek/michelson/typed/extract.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/typed/sing.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace typed_type_test {
using namespace tarvek::michelson::typed;
using tarvek::util::show;
using tarvek::util::showPrec;

TypeAnn ta(const char* s) { return TypeAnn{s}; }

// Building the same type twice must give the same node. Kind, order of children and the sapling
// number are all part of the identity, so a map differs from a big map and a sapling state of 8
// differs from one of 9.
TEST(TypedT, InterningGivesPointerEquality) {
  EXPECT_EQ(TPair(TInt(), TNat()), TPair(TInt(), TNat()));
  EXPECT_NE(TPair(TInt(), TNat()), TPair(TNat(), TInt()));
  EXPECT_NE(TLambda(TUnit(), TInt()), TLambda(TInt(), TUnit()));
  EXPECT_NE(TMap(TString(), TNat()), TBigMap(TString(), TNat()));
  EXPECT_NE(TOption(TOption(TUnit())), TOption(TUnit()));
  EXPECT_EQ(TSaplingState({8}), TSaplingState({8}));
  EXPECT_NE(TSaplingState({8}), TSaplingState({9}));
  EXPECT_NE(TSaplingState({8}), TSaplingTransaction({8}));
  EXPECT_EQ(TPair(TInt(), TNat()).node(), TPair(TInt(), TNat()).node());
}

// The unit leaf is built ahead of any interning; every way to the bare unit gives that one node,
// with the properties of any other comparable leaf.
TEST(TypedT, OneUnitLeaf) {
  const TypeNode* u = TUnit().node();
  EXPECT_EQ(T().node(), u);
  EXPECT_EQ(Notes().node(), u);
  EXPECT_EQ(leafNode(TKind::TUnit), u);
  EXPECT_EQ(mkT(TKind::TUnit, {}).node(), u);
  EXPECT_EQ(u->bare, u);
  EXPECT_EQ(TOption(TUnit()).ty1().node(), u);
  // An annotation yields a separate node, whose bare pointer leads back to the plain one. The
  // plain node points to itself, so following bare needs no null check here.
  const TypeNode* annotated = internNode(TKind::TUnit, nullptr, nullptr, 0, ta("a"), {}, {}, {}, {});
  EXPECT_NE(annotated, u);
  EXPECT_EQ(annotated->bare, u);
  // The unit node's property bits have to match those of an interned leaf such as key; a bit
  // missed in its separate construction would show here.
  EXPECT_EQ(u->props, TKey().node()->props);
  EXPECT_TRUE(TUnit().has(PropComparable) && TUnit().has(PropPacked) && TUnit().has(PropDupable));
  EXPECT_FALSE(TUnit().has(PropHasAnns));
  EXPECT_EQ(u->size, 1u);
}

// Eight threads build the same chain of 200 nested pairs at once, so they compete to intern
// identical nodes at every level. If two threads could each create a node for the same level, the
// final pointers would differ.
TEST(TypedT, InterningIsThreadSafe) {
  std::vector<std::thread> ts;
  // Sized before the threads start and never resized; each thread writes its own slot, so no lock
  // is needed. The slots are read only after the joins.
  std::vector<const TypeNode*> got(8);
  for (int i = 0; i < 8; ++i)
    ts.emplace_back([&, i] {
      T t = TUnit();
      for (int d = 0; d < 200; ++d) t = TPair(TNat(), TOption(t));
      got[i] = t.node();
    });
  for (auto& t : ts) t.join();
  for (auto* g : got) EXPECT_EQ(g, got[0]);
}

// Matches come back in the order they are met from left to right, through lists, options and both
// sides of a lambda. A type that matches itself is included, as the bare chest shows.
TEST(TypedT, CollectSubtypesPreOrder) {
  auto isChest = [](T t) {
    return t.kind() == TKind::TChest || t.kind() == TKind::TChestKey;
  };
  auto r = collectSubtypes(isChest, TPair(TList(TChestKey()), TOption(TChest())));
  // Stops the test before the indexing below if a match is missing.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], TChestKey());
  EXPECT_EQ(r[1], TChest());
  EXPECT_EQ(collectSubtypes(isChest, TLambda(TChest(), TUnit())).size(), 1u);
  EXPECT_EQ(collectSubtypes(isChest, TChest()).size(), 1u);
  EXPECT_TRUE(collectSubtypes(isChest, TSaplingState({5})).empty());
}

// Precedence 11 is that of a constructor argument: a type with arguments gets parentheses there, a
// leaf does not, and at 10 neither does. Sapling numbers print in Peano form, so 8 is eight S
// around Z.
TEST(TypedT, DebugText) {
  EXPECT_EQ(showT(TUnit()), "TUnit");
  EXPECT_EQ(showPrec(11, TUnit()), "TUnit");
  EXPECT_EQ(showPrec(11, TOption(TInt())), "(TOption TInt)");
  EXPECT_EQ(showPrec(10, TList(TInt())), "TList TInt");
  EXPECT_EQ(show(TPair(TOption(TInt()), TMap(TString(), TNat()))),
            "TPair (TOption TInt) (TMap TString TNat)");
  EXPECT_EQ(show(TLambda(TList(TList(TNat())), TBigMap(TAddress(), TUnit()))),
            "TLambda (TList (TList TNat)) (TBigMap TAddress TUnit)");
  EXPECT_EQ(show(TSaplingState({8})), "TSaplingState (S (S (S (S (S (S (S (S Z))))))))");
  EXPECT_EQ(show(TSaplingTransaction({0})), "TSaplingTransaction Z");
  EXPECT_EQ(show(std::vector<T>{TPair(TInt(), TNat()), TUnit()}), "[TPair TInt TNat,TUnit]");
  EXPECT_EQ(show(std::vector<T>{}), "[]");
  // The index is the constructor's position among the type constructors, so adding or reordering
  // kinds changes these numbers.
  EXPECT_EQ(tConstructorRecord(TPair(TInt(), TInt())).index, 11);
  EXPECT_EQ(tConstructorRecord(TNever()).index, 32);
}

TEST(TypedT, MichelsonText) {
  T pm = TPair(TOption(TNat()), TMap(TString(), TInt()));
  EXPECT_EQ(buildT(pm), "pair (option nat) (map string int)");
  EXPECT_EQ(tarvek::util::printDocument(true, toDoc({true}, pm)),
            "(pair (option nat) (map string int))");
  EXPECT_EQ(buildT(TPair(TNat(), TPair(TInt(), TPair(TString(), TBytes())))),
            "pair nat int string bytes");
  EXPECT_EQ(buildT(TPair(TPair(TNat(), TInt()), TString())), "pair (pair nat int) string");
  EXPECT_EQ(buildT(TOr(TInt(), TOr(TNat(), TString()))), "or int (or nat string)");
  EXPECT_EQ(buildT(TOption(TSaplingState({8}))), "option (sapling_state 8)");
  EXPECT_EQ(tarvek::util::printDocument(true, toDoc({true}, TNat())), "nat");
  EXPECT_EQ(buildT(TNever()), "never");
}

// Singletons print like types but with an ST prefix, and sapling numbers use SS and SZ.
TEST(TypedSing, TextAndMismatch) {
  EXPECT_EQ(showSingT(STUnit()), "STUnit");
  EXPECT_EQ(showSingT(STList(STOption(STInt()))), "STList (STOption STInt)");
  EXPECT_EQ(showSingT(STMap(STString(), STPair(STInt(), STNat()))),
            "STMap STString (STPair STInt STNat)");
  std::string out;
  showsPrecSingT(out, 11, STOption(STInt()));
  EXPECT_EQ(out, "(STOption STInt)");
  EXPECT_EQ(showSingT(STSaplingState({2})), "STSaplingState (SS (SS SZ))");
  out.clear();
  showListSingT(out, {STInt(), STNat()});
  EXPECT_EQ(out, "[STInt,STNat]");
  // The cast hands the value back when both types agree; otherwise the error names the expected
  // type first and the actual one second.
  auto r = tryCastSing(STNat(), STInt(), 5);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Type mismatch: expected 'nat', but got 'int'");
  EXPECT_EQ(*tryCastSing(STNat(), STNat(), 5), 5);
  // Equal children do not help when the outer constructors differ, so a pair and an or are told
  // apart at once.
  EXPECT_EQ(decideSingEq(STPair(STInt(), STNat()), STOr(STInt(), STNat())),
            Decision::Disproved);
}

TEST(TypedNotes, DebugTextAndConversions) {
  EXPECT_EQ(show(notesWithoutAnns(TUnit())), "NTUnit (UnsafeAnnotation @TypeTag \"\")");
  EXPECT_EQ(show(notesWithoutAnns(TOption(TInt()))),
            "NTOption (UnsafeAnnotation @TypeTag \"\") (NTInt (UnsafeAnnotation @TypeTag \"\"))");
  EXPECT_EQ(showPrec(11, notesWithoutAnns(TUnit())),
            "(NTUnit (UnsafeAnnotation @TypeTag \"\"))");
  std::string sap = show(notesWithoutAnns(TSaplingState({2})));
  EXPECT_NE(sap.find("(SS (SS SZ))"), std::string::npos) << sap;
  EXPECT_EQ(show(Anns{}), "AnnsNil");
  EXPECT_EQ(showPrec(11, mkAnns({annElem(VarAnn{})})),
            "(AnnsCons (UnsafeAnnotation @VarTag \"\") AnnsNil)");
  // Argument order is the type annotation, the two field annotations, then the two variable
  // annotations. The variable and field names belong to the pair node but print on its components,
  // as in (int %a @x).
  Notes p = NTPair(ta("p"), FieldAnn{"a"}, FieldAnn{"b"}, VarAnn{"x"}, VarAnn{"y"}, NTInt({}),
                   NTInt({}));
  EXPECT_EQ(p.type(), TPair(TInt(), TInt()));
  EXPECT_FALSE(isStar(p));
  // Notes count as a star when they hold no annotation at all; p has five, so it fails above.
  EXPECT_TRUE(isStar(notesWithoutAnns(TPair(TInt(), TInt()))));
  EXPECT_NE(p, notesWithoutAnns(TPair(TInt(), TInt())));
  EXPECT_EQ(buildNotes(p), "pair :p (int %a @x) (int %b @y)");
  // Replacing the root type annotation must leave the field annotations in place.
  Notes q = setNotesTypeAnn(ta("q"), p);
  EXPECT_EQ(q.fieldAnn1().unAnnotation, "a");
  EXPECT_EQ(q.typeAnn().unAnnotation, "q");
  auto ty = notesToUntypedTy(p);
  EXPECT_EQ(ty.ann.unAnnotation, "p");
  EXPECT_EQ(ty.t.varAnn2().unAnnotation, "y");
  // Round trip through the untyped type.
  SomeTypedInfo i = someTypedInfoOf(ty);
  // The notes keep every annotation across the round trip, while sing is the bare type.
  EXPECT_EQ(i.notes, p);
  EXPECT_EQ(i.sing, TPair(TInt(), TInt()));
  // The typed pair's type is equal to the annotation-free interned pair.
  EXPECT_EQ(untypedTyToT(ty), TPair(TInt(), TInt()));
}

// Each detector looks into its own set of components. The argument of a contract and both sides of
// a lambda are not searched for operations, but map keys are. The contract detector, by contrast,
// skips map keys and finds only the value side.
TEST(TypedScope, DetectorsFollowTheirTables) {
  EXPECT_TRUE(containsOp(TList(TOperation())));
  EXPECT_TRUE(containsOp(TSet(TOperation())));
  EXPECT_TRUE(containsOp(TTicket(TOperation())));
  EXPECT_FALSE(containsOp(TContract(TOperation())));
  EXPECT_FALSE(containsOp(TLambda(TUnit(), TOperation())));
  EXPECT_TRUE(containsOp(TMap(TOperation(), TNat())));
  EXPECT_TRUE(containsContract(TMap(TNat(), TContract(TUnit()))));
  EXPECT_FALSE(containsContract(TMap(TContract(TUnit()), TNat())));
  EXPECT_TRUE(containsTicket(TOr(TTicket(TNat()), TUnit())));
  EXPECT_FALSE(containsTicket(TContract(TTicket(TNat()))));
  EXPECT_FALSE(containsTicket(TSet(TTicket(TNat()))));
  EXPECT_TRUE(containsBigMap(TBigMap(TNat(), TNat())));
  // A big map counts as nested only when its value holds another one. An ordinary map of big maps
  // does not, and a lambda in between hides the inner big map; options, pairs and maps do not hide
  // it.
  EXPECT_FALSE(containsNestedBigMaps(TBigMap(TNat(), TNat())));
  EXPECT_FALSE(containsNestedBigMaps(TMap(TNat(), TBigMap(TNat(), TNat()))));
  EXPECT_TRUE(containsNestedBigMaps(TBigMap(TNat(), TOption(TBigMap(TNat(), TNat())))));
  EXPECT_TRUE(containsNestedBigMaps(
      TPair(TUnit(), TBigMap(TNat(), TMap(TNat(), TBigMap(TNat(), TNat()))))));
  EXPECT_FALSE(containsNestedBigMaps(TBigMap(TNat(), TLambda(TUnit(), TBigMap(TNat(), TNat())))));
  EXPECT_TRUE(containsSaplingState(TBigMap(TNat(), TSaplingState({8}))));
  EXPECT_FALSE(containsSaplingState(TSaplingTransaction({8})));
}

// Comparability needs every component to be comparable, so a list inside an option is enough to
// refuse it. Types with no comparison at all can still be well typed, which the loop checks
// separately.
TEST(TypedScope, Comparability) {
  EXPECT_FALSE(detectComparability(TOption(TList(TNat()))));
  EXPECT_TRUE(detectComparability(TOr(TInt(), TPair(TString(), TBytes()))));
  EXPECT_TRUE(detectComparability(TOption(TPair(TKeyHash(), TNever()))));
  for (T t : {TOperation(), TChest(), TChestKey(), TBls12381Fr(), TBls12381G1(), TBls12381G2()}) {
    EXPECT_FALSE(detectComparability(t)) << showT(t);
    EXPECT_TRUE(checkWellTyped(t)) << showT(t);
  }
}

TEST(TypedScope, WellTypednessNamesTheInnermostComponent) {
  struct C {
    T type;
    T offending;
    BadTypeForScope reason;
  };
  using B = BadTypeForScope;
  // The offending type is the deepest part that breaks a rule, not the type passed in: a pair
  // holding a set of lists blames the list. In the fourth case both key and value could be
  // refused, and the key is reported, so keys are checked before values.
  std::vector<C> cases{
      {TSet(TList(TNat())), TList(TNat()), B::BtNotComparable},
      {TPair(TInt(), TSet(TList(TNat()))), TList(TNat()), B::BtNotComparable},
      {TMap(TSet(TInt()), TNat()), TSet(TInt()), B::BtNotComparable},
      {TBigMap(TList(TInt()), TBigMap(TInt(), TInt())), TList(TInt()), B::BtNotComparable},
      {TBigMap(TInt(), TList(TOperation())), TList(TOperation()), B::BtIsOperation},
      {TBigMap(TNat(), TBigMap(TNat(), TNat())), TBigMap(TNat(), TNat()), B::BtHasBigMap},
      {TContract(TOperation()), TOperation(), B::BtIsOperation},
      {TTicket(TList(TNat())), TList(TNat()), B::BtNotComparable},
  };
  for (const C& c : cases) {
    auto r = checkWellTyped(c.type);
    // A success has no error to read, so the test must stop here before the next two lines.
    ASSERT_FALSE(r) << showT(c.type);
    EXPECT_EQ(r.error().type, c.offending) << showT(c.type);
    EXPECT_EQ(r.error().reason, c.reason) << showT(c.type);
  }
  EXPECT_TRUE(checkWellTyped(TContract(TUnit())));
  EXPECT_EQ(buildNotWellTyped(checkWellTyped(TPair(TInt(), TSet(TList(TNat())))).error()),
            "Given type is not well typed because 'list nat' is not comparable");
  EXPECT_EQ(buildNotWellTyped({TBigMap(TInt(), TNat()), B::BtHasBigMap}),
            "Given type is not well typed because 'big_map int nat' has 'big_map'");
  EXPECT_EQ(checkWellTypedScope(TSet(TList(TNat()))).error(), B::BtNotComparable);
}

// A type may break several rules, and callers see one reason, so these cases pin which one wins.
// For a constant, a big map is reported ahead of a contract elsewhere in the pair.
TEST(TypedScope, ScopeChecksRefuseInOrder) {
  using B = BadTypeForScope;
  // The reason equals the one checkWellTyped gives for the same type, not BtHasNestedBigMap.
  EXPECT_EQ(checkParameterScope(TBigMap(TNat(), TBigMap(TNat(), TNat()))).error(),
            B::BtHasBigMap);
  EXPECT_TRUE(checkParameterScope(TContract(TUnit())));
  EXPECT_EQ(checkStorageScope(TContract(TUnit())).error(), B::BtHasContract);
  EXPECT_EQ(checkConstantScope(TPair(TBigMap(TInt(), TInt()), TContract(TUnit()))).error(),
            B::BtHasBigMap);
  // Packing accepts a contract that unpacking refuses.
  EXPECT_TRUE(checkPackedValScope(TContract(TUnit())));
  EXPECT_EQ(checkUnpackedValScope(TContract(TUnit())).error(), B::BtHasContract);
  EXPECT_EQ(checkPackedValScope(TSaplingState({8})).error(), B::BtHasSaplingState);
  EXPECT_TRUE(checkPackedValScope(TSaplingTransaction({8})));
  // Operations inside a lambda type do not count against a constant, since the detector does not
  // enter lambdas.
  EXPECT_TRUE(checkConstantScope(TLambda(TUnit(), TList(TOperation()))));
  EXPECT_EQ(checkDupableScope(TOption(TTicket(TNat()))).error(), B::BtHasTicket);
  // The dupable check looks for tickets and does not ask for well-typedness: this set of lists is
  // rejected by checkWellTyped but passes here.
  EXPECT_TRUE(checkDupableScope(TSet(TList(TNat()))));
  EXPECT_EQ(checkViewableScope(TList(TOperation())).error(), B::BtIsOperation);
  EXPECT_EQ(checkComparabilityScope(TList(TInt())).error(), B::BtNotComparable);
}

// The text is a phrase that completes a sentence after the quoted type, while show gives the
// enumerator's name.
TEST(TypedScope, ReasonTexts) {
  using B = BadTypeForScope;
  EXPECT_EQ(badTypeForScopeText(B::BtHasNestedBigMap), "has nested 'big_map'");
  EXPECT_EQ(badTypeForScopeText(B::BtHasSaplingState), "has 'sapling_state' type");
  EXPECT_EQ(showPrec(11, B::BtHasSaplingState), "BtHasSaplingState");
}

}  // namespace typed_type_test
}  // namespace
