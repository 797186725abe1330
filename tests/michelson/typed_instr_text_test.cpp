/*
 * Pins down the exact text written for typed instructions, lambda values and contracts, in the
 * style of Haskell's derived Show. Instructions go through showInstr, or through showsPrecInstr
 * when the surrounding precedence matters; contracts go through showsPrecTypedContract. A nested
 * instruction, value or contract is written as an argument, so text made of several words gains
 * parentheses there. The expected strings are compared in full for the small cases, and by length,
 * prefix or position for the very long ones.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/value.hpp"

namespace {
namespace typed_instr_text_test {

using namespace tarvek::michelson::typed;
using tarvek::michelson::ErrorSrcPos;
using tarvek::michelson::SrcPos;
namespace u = tarvek::michelson::untyped;
namespace util = tarvek::util;

// Both constants hold text in argument position, parentheses included. Where a record field needs
// the bare form, the contract test cuts off the first and last character.
const std::string kVar = "(AnnsCons (UnsafeAnnotation @VarTag \"\") AnnsNil)";
const std::string kNatNotes = "(NTNat (UnsafeAnnotation @TypeTag \"\"))";

InstrP failwith() { return FAILWITH(TInt(), ConstantScope{TInt()}); }
InstrP ann(InstrOp op) { return plainShared(op); }
InstrP ext(ExtInstrKind k, decltype(ExtInstr::payload) p) { return Ext(ExtInstr{k, std::move(p)}); }

// Precedence 0 is the top level and 11 the argument position, where a constructor with fields
// needs parentheses.
std::string at(int prec, const InstrP& i) {
  std::string out;
  showsPrecInstr(out, prec, *i);
  return out;
}

TEST(TypedInstrText, ConstructorsWithTheirDataFields) {
  struct Case {
    InstrP i;
    std::string text;
  };
  const ErrorSrcPos pos{SrcPos{2, 5}};
  // Type and scope arguments leave no trace in the text: AnnMAP shows its annotations and body,
  // ITER its body, and FAILWITH just its name. Counts given as PN show both forms, so 2 becomes PN
  // (SS (SS SZ)) 2, while the bare SingNat of AnnSAPLING_EMPTY_STATE shows the unary form alone.
  // The flag given to the lambda constructors selects the RfNormal or RfAlwaysFails wrapper.
  // Optional fields appear as Nothing or Just, and documentation items as fixed placeholder text.
  const Case cases[] = {
      {Nop(), "Nop"},
      {DROP(), "DROP"},
      {SWAP(), "SWAP"},
      {failwith(), "FAILWITH"},
      {NEVER(), "NEVER"},
      {DROPN(util::peanoNatural(2)), "DROPN (PN (SS (SS SZ)) 2)"},
      {DIG(util::peanoNatural(0)), "DIG (PN SZ 0)"},
      {ann(InstrOp::AnnCAR),
       "AnnCAR (AnnsCons (UnsafeAnnotation @VarTag \"\") (AnnsCons (UnsafeAnnotation @FieldTag \"\") AnnsNil))"},
      {AnnCAR(mkAnns({annElem(VarAnn{"x"}), annElem(FieldAnn{"f"})})),
       "AnnCAR (AnnsCons (UnsafeAnnotation @VarTag \"x\") (AnnsCons (UnsafeAnnotation @FieldTag \"f\") AnnsNil))"},
      {ann(InstrOp::AnnBALANCE), "AnnBALANCE " + kVar},
      {AnnDUPN(DupableScope{TNat()}, defaultAnns(InstrOp::AnnDUPN), util::peanoNatural(1)),
       "AnnDUPN " + kVar + " (PN (SS SZ) 1)"},
      {AnnPUSH(ConstantScope{TNat()}, defaultAnns(InstrOp::AnnPUSH, {TNat()}), VNat(Integer(5))),
       "AnnPUSH (AnnsCons (UnsafeAnnotation @VarTag \"\") (AnnsTyCons " + kNatNotes + " AnnsNil)) (VNat 5)"},
      {IF(DROP(), Nested(SWAP())), "IF DROP (Nested SWAP)"},
      {IF_NONE(Nop(), DROP()), "IF_NONE Nop DROP"},
      {LOOP(DROP()), "LOOP DROP"},
      {DIP(Seq(DROP(), SWAP())), "DIP (Seq DROP SWAP)"},
      {DIPN(util::peanoNatural(1), DROP()), "DIPN (PN (SS SZ) 1) DROP"},
      {AnnMAP(TList(TNat()), TNat(), defaultAnns(InstrOp::AnnMAP), DROP()), "AnnMAP " + kVar + " DROP"},
      {ITER(TList(TNat()), DROP()), "ITER DROP"},
      {AnnLAMBDA(TNat(), TNat(), defaultAnns(InstrOp::AnnLAMBDA, {TNat(), TNat()}), false, Nop()),
       "AnnLAMBDA (AnnsCons (UnsafeAnnotation @VarTag \"\") (AnnsTyCons " + kNatNotes + " (AnnsTyCons " +
           kNatNotes + " AnnsNil))) (RfNormal Nop)"},
      {AnnLAMBDA_REC(TNat(), TNat(), defaultAnns(InstrOp::AnnLAMBDA_REC, {TNat(), TNat()}), true, failwith()),
       "AnnLAMBDA_REC (AnnsCons (UnsafeAnnotation @VarTag \"\") (AnnsTyCons " + kNatNotes + " (AnnsTyCons " +
           kNatNotes + " AnnsNil))) (RfAlwaysFails FAILWITH)"},
      {WithLoc(pos, DROP()),
       "WithLoc (ErrorSrcPos {unErrorSrcPos = SrcPos {srcLine = Pos {unPos = 2}, srcCol = Pos {unPos = 5}}}) DROP"},
      {DocGroup(ItemGrouping{}, DROP()), "DocGroup <doc grouping> DROP"},
      {AnnVIEW(TNat(), ViewableScope{TNat()}, defaultAnns(InstrOp::AnnVIEW, {TNat()}), ViewName{"v"}),
       "AnnVIEW (AnnsCons (UnsafeAnnotation @VarTag \"\") (AnnsTyCons " + kNatNotes +
           " AnnsNil)) (UnsafeViewName {unViewName = \"v\"})"},
      {AnnCONTRACT(ParameterScope{TNat()}, defaultAnns(InstrOp::AnnCONTRACT, {TNat()}), EpNameField{"go"}),
       "AnnCONTRACT (AnnsCons (UnsafeAnnotation @VarTag \"\") (AnnsTyCons " + kNatNotes +
           " AnnsNil)) (UnsafeEpName {unEpName = \"go\"})"},
      {AnnSAPLING_EMPTY_STATE(defaultAnns(InstrOp::AnnSAPLING_EMPTY_STATE), util::SingNat{2}),
       "AnnSAPLING_EMPTY_STATE " + kVar + " (SS (SS SZ))"},
      {ann(InstrOp::AnnMIN_BLOCK_TIME), "AnnMIN_BLOCK_TIME []"},
      {AnnMIN_BLOCK_TIME({u::AnyAnnVar(VarAnn{"t"})}),
       "AnnMIN_BLOCK_TIME [AnyAnnVar (UnsafeAnnotation @VarTag \"t\")]"},
      {AnnEMIT(PackedValScope{TNat()}, defaultAnns(InstrOp::AnnEMIT), FieldAnn{"ev"}, std::nullopt),
       "AnnEMIT " + kVar + " (UnsafeAnnotation @FieldTag \"ev\") Nothing"},
      {AnnEMIT(PackedValScope{TNat()}, defaultAnns(InstrOp::AnnEMIT), FieldAnn{}, notesWithoutAnns(TNat())),
       "AnnEMIT " + kVar + " (UnsafeAnnotation @FieldTag \"\") (Just " + kNatNotes + ")"},
      {ext(ExtInstrKind::DOC_ITEM, SomeDocItem{}), "Ext (DOC_ITEM <doc item>)"},
      {ext(ExtInstrKind::COMMENT_ITEM, CommentType{CommentTypeKind::JustComment, "hi", std::nullopt}),
       "Ext (COMMENT_ITEM (JustComment \"hi\"))"},
      {ext(ExtInstrKind::COMMENT_ITEM, CommentType{CommentTypeKind::FunctionStarts, "f", std::nullopt}),
       "Ext (COMMENT_ITEM (FunctionStarts \"f\"))"},
      {ext(ExtInstrKind::COMMENT_ITEM, CommentType{CommentTypeKind::StackTypeComment, "", std::nullopt}),
       "Ext (COMMENT_ITEM (StackTypeComment Nothing))"},
      {ext(ExtInstrKind::COMMENT_ITEM,
           CommentType{CommentTypeKind::StackTypeComment, "", std::vector<T>{TInt(), TList(TNat())}}),
       "Ext (COMMENT_ITEM (StackTypeComment (Just [TInt,TList TNat])))"},
      {ext(ExtInstrKind::PRINT, PrintComment{{std::string("x = "), StackRef{util::peanoNatural(0)}}}),
       "Ext (PRINT (PrintComment {unPrintComment = [Left \"x = \",Right (StackRef (PN SZ 0))]}))"},
      {ext(ExtInstrKind::TEST_ASSERT, TestAssert{"t", PrintComment{}, DROP()}),
       "Ext (TEST_ASSERT (TestAssert \"t\" (PrintComment {unPrintComment = []}) DROP))"},
  };
  // On a mismatch gtest prints both strings, which is enough to find the row, as the constructor
  // name is in the text.
  for (const auto& c : cases) EXPECT_EQ(showInstr(*c.i), c.text);
}

TEST(TypedInstrText, SequencesNestToTheRightAndParenthesiseAsArguments) {
  EXPECT_EQ(at(0, Seq(DROP(), Seq(SWAP(), Nop()))), "Seq DROP (Seq SWAP Nop)");
  EXPECT_EQ(at(11, Seq(DROP(), Seq(SWAP(), Nop()))), "(Seq DROP (Seq SWAP Nop))");
  // A sequence in the first position keeps its own parentheses; the printer does not regroup the
  // tree, so left and right nesting stay distinguishable.
  EXPECT_EQ(at(0, Seq(Seq(DROP(), SWAP()), Nop())), "Seq (Seq DROP SWAP) Nop");
  EXPECT_EQ(at(11, DROP()), "DROP");
  EXPECT_EQ(at(11, LOOP(DROP())), "(LOOP DROP)");
  // A long chain is written without deep recursion.
  InstrP s = Nop();
  const int n = 200000;
  // Each pass puts one more DROP in front, so Nop stays the innermost right operand of n nested
  // sequences.
  for (int k = 0; k < n; ++k) s = Seq(DROP(), s);
  std::string text = showInstr(*s);
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // check.
  EXPECT_EQ(text.rfind("Seq DROP (Seq DROP ", 0), 0u);
  // "Seq DROP ", then n - 1 times "(Seq DROP ", "Nop" and n - 1 closing parentheses.
  EXPECT_EQ(text.size(), 11 * std::size_t(n) + 1);
  // Just the n - 1 closing parentheses may follow Nop. For n = 2 it starts at 23 - 3 - 1 = 19.
  EXPECT_EQ(text.find("Nop"), text.size() - 3 - (n - 1));
}

TEST(TypedInstrText, LambdaValuesShowTheirCode) {
  // The failure kind is handed over by the caller here, and the text shows it as the wrapper
  // around the code.
  ValueP lam = makeLambda(TNat(), TNat(), RemFailKind::RfNormal, Seq(DROP(), SWAP()));
  EXPECT_EQ(showValue(*lam), "VLam (LambdaCode (RfNormal (Seq DROP SWAP)))");
  ValueP rec = makeRecLambda(TNat(), TNat(), RemFailKind::RfAlwaysFails, failwith());
  EXPECT_EQ(showValue(*rec), "VLam (LambdaCodeRec (RfAlwaysFails FAILWITH))");
  // The code of a PUSHed lambda is written inside the value.
  InstrP push = AnnPUSH(ConstantScope{lam->type}, defaultAnns(InstrOp::AnnPUSH, {lam->type}), lam);
  // The search text starts with a space and a parenthesis because the value is the last argument
  // of AnnPUSH.
  EXPECT_NE(showInstr(*push).find(" (VLam (LambdaCode (RfNormal (Seq DROP SWAP))))"), std::string::npos);
}

// Builds a fresh contract without views at each call, so a test may add views to its copy without
// affecting another.
Contract smallContract() {
  Contract c{ParameterScope{TUnit()}, StorageScope{TNat()}, Seq(ann(InstrOp::AnnCAR), DROP()),
             UnsafeParamNotes(notesWithoutAnns(TUnit()), FieldAnn{}), notesWithoutAnns(TNat()), ViewsSet{},
             u::canonicalEntryPositions()};
  return c;
}

TEST(TypedInstrText, TypedContractRecord) {
  Contract c = smallContract();
  auto view = std::make_shared<const View>(View{ViewName{"v"}, notesWithoutAnns(TUnit()), notesWithoutAnns(TNat()), DROP()});
  // The set is keyed by view name and the view also carries its name, so the expected text
  // contains "v" twice.
  c.cViews.unViewsSetF.emplace(ViewName{"v"}, SomeView{view});
  std::string out;
  showsPrecTypedContract(out, 0, c);
  const std::string car =
      "AnnCAR (AnnsCons (UnsafeAnnotation @VarTag \"\") (AnnsCons (UnsafeAnnotation @FieldTag \"\") AnnsNil))";
  std::string entries;
  // The entry order is rendered separately and spliced into the expected text. The comparison
  // below therefore proves where it stands in the record, and the prefix check after it covers how
  // it begins.
  util::showsAt(entries, 0, c.cEntriesOrder);
  EXPECT_EQ(out, "Contract {cCode = ContractCode {unContractCode = Seq (" + car +
                     ") DROP}, cParamNotes = UnsafeParamNotes {pnNotes = NTUnit (UnsafeAnnotation @TypeTag \"\"), "
                     "pnRootAnn = UnsafeAnnotation @FieldTag \"\"}, cStoreNotes = " +
                     kNatNotes.substr(1, kNatNotes.size() - 2) +
                     ", cViews = UnsafeViewsSet {unViewsSet = fromList [(UnsafeViewName {unViewName = \"v\"},SomeView "
                     "(View {vName = UnsafeViewName {unViewName = \"v\"}, vArgument = NTUnit (UnsafeAnnotation "
                     "@TypeTag \"\"), vReturn = " +
                     kNatNotes.substr(1, kNatNotes.size() - 2) + ", vCode = DROP}))]}, cEntriesOrder = " + entries +
                     "}");
  EXPECT_EQ(entries.rfind("EntriesOrder {unEntriesOrder = fromList [", 0), 0u);
  std::string paren;
  showsPrecTypedContract(paren, 11, c);
  // At argument precedence the text is the same apart from one outer pair of parentheses.
  EXPECT_EQ(paren, "(" + out + ")");
  // CREATE_CONTRACT writes the contract as its argument.
  InstrP cc = AnnCREATE_CONTRACT(ParameterScope{TUnit()}, StorageScope{TNat()}, defaultAnns(InstrOp::AnnCREATE_CONTRACT),
                                 std::make_shared<const Contract>(smallContract()));
  std::string ccText = showInstr(*cc);
  EXPECT_EQ(ccText.rfind("AnnCREATE_CONTRACT (AnnsCons (UnsafeAnnotation @VarTag \"\") (AnnsCons (UnsafeAnnotation "
                         "@VarTag \"\") AnnsNil)) (Contract {cCode = ContractCode {",
                         0),
            0u);
  // The contract is the last argument, so its closing parenthesis ends the whole text.
  EXPECT_EQ(ccText.back(), ')');
}

}  // namespace typed_instr_text_test
}  // namespace
