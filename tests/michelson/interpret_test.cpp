// Instruction semantics, failures and their texts, state, logs and the run entry points.

#include <gtest/gtest.h>

#include <optional>

#include "interpret_test_util.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::testing {
namespace {
namespace interpret_test {

using util::show;
using util::showPrec;

ValueP I(std::int64_t n) { return VInt(Integer(n)); }
ValueP N(std::int64_t n) { return VNat(Integer(n)); }
// The amount goes straight into Mutez as an unsigned 64-bit number, so callers keep n at or below
// maxMutez.
ValueP M(std::uint64_t n) { return VMutez(tezos::Mutez{n}); }
ValueP B(std::vector<std::uint8_t> b) { return VBytes(std::move(b)); }
ValueP S(std::string s) { return VString(MText{std::move(s)}); }
// 2^63 - 1, the largest signed 64-bit number. Adding 0 to it must succeed and adding 1 must fail,
// which is how the tests pin the exact boundary.
constexpr std::uint64_t maxMutez = 9223372036854775807ull;

// Stacks are written top first, both in the input and in the result: SWAP turns {1, 2} into {2,
// 1}, and DROP on {1, 2} leaves {2}. A failure comes back in the Outcome rather than being
// reported here, so callers can test for either result.
Outcome<std::vector<ValueP>> run(const InstrP& code, const std::vector<ValueP>& in,
                                 const ContractEnv& env = testEnv()) {
  return runInstrDefaultValues(env, code, in);
}

// ASSERT_ macros return from this helper alone, so a mismatch marks the test as failed but the
// caller carries on with its next statement.
void expectStack(const Outcome<std::vector<ValueP>>& r, const std::vector<ValueP>& want) {
  // The streamed text is evaluated only when the assertion fails, so r.error() is not touched on a
  // result that holds a value.
  ASSERT_TRUE(r) << show(r.error());
  // The sizes must agree before the loop, because it indexes both vectors with the same k.
  ASSERT_EQ(r.value().size(), want.size());
  // Elements are dereferenced and compared with eqValue. Comparing the ValueP handles themselves
  // would not express equality of separately built values.
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_TRUE(eqValue(*r.value()[k], *want[k])) << k << ": " << showValue(*r.value()[k]);
}

// One row of the instruction table. Both in and out are top first, and in stays empty for code
// that pushes its own operands.
struct Case {
  std::string name;
  InstrP code;
  std::vector<ValueP> in, out;
};

TEST(Interpret, InstructionTable) {
  // Input type of the lambda in the APPLY row. APPLY fixes the first component to 5 and EXEC
  // supplies 3, so the body unpairs (5, 3) with 5 on top and SUB gives 5 - 3 = 2. Swapped
  // components would give -2.
  T pairII = TPair(TInt(), TInt());
  // Shared by the CAR, CDR and UPDATEN 0 rows. UPDATEN 0 replaces the whole pair instead of one
  // component, so 9 alone remains.
  ValueP p12 = VPair(I(1), I(2));
  // The elements are deliberately out of order, since the ITER row checks ascending traversal. Its
  // body computes acc * 10 + element, so starting from 0 the accumulator goes 1, 12, 123; another
  // order would give other digits.
  ValueP set312 = VSet(TInt(), PSet::fromUnsorted({I(3), I(1), I(2)}));
  // Also built from unsorted entries. GET_AND_UPDATE on key 1 must return the old "a" above a map
  // that now holds "z", while updating the absent key 5 with None must leave the map as it was.
  // The MAP row takes CAR of each entry, so the keys become the new values and the value type
  // changes from string to int.
  ValueP map = VMap(TInt(), TString(), PMap::fromUnsorted({{I(2), S("b")}, {I(1), S("a")}}));
  // Many rows sit on an edge. In the comb (1, (2, 3)) index 3 selects the 2, and index 4 selects
  // the rest after it, 3. SLICE needs an offset strictly below the length, so 0 0 gives None on ""
  // but Some "" on "a"; offset 1 with length 2 just fits three bytes, and length 3 does not. EDIV
  // keeps the remainder non-negative: -7 = 2 * -4 + 1.
  std::vector<Case> cases = {
      {"CAR", AnnCAR(defaultAnns(InstrOp::AnnCAR)), {p12}, {I(1)}},
      {"CDR", AnnCDR(defaultAnns(InstrOp::AnnCDR)), {p12}, {I(2)}},
      {"DROP", DROP(), {I(1), I(2)}, {I(2)}},
      {"DROPN 0", DROPN(util::peanoNatural(0)), {}, {}},
      {"DUPN 2", AnnDUPN(DupableScope{TInt()}, defaultAnns(InstrOp::AnnDUPN), util::peanoNatural(2)),
       {I(1), I(2)}, {I(2), I(1), I(2)}},
      {"SWAP", SWAP(), {I(1), I(2)}, {I(2), I(1)}},
      {"DIG 2", DIG(util::peanoNatural(2)), {I(1), I(2), I(3), I(4)}, {I(3), I(1), I(2), I(4)}},
      {"DIG 0 on empty", DIG(util::peanoNatural(0)), {}, {}},
      {"DUG 2", DUG(util::peanoNatural(2)), {I(1), I(2), I(3), I(4)}, {I(2), I(3), I(1), I(4)}},
      {"PAIRN 3", AnnPAIRN(defaultAnns(InstrOp::AnnPAIRN), util::peanoNatural(3)),
       {I(1), I(2), I(3)}, {VPair(I(1), VPair(I(2), I(3)))}},
      {"UNPAIRN 3 of a longer comb", UNPAIRN(util::peanoNatural(3)),
       {VPair(I(0), VPair(I(1), VPair(I(2), I(3))))}, {I(0), I(1), VPair(I(2), I(3))}},
      {"GETN 3", AnnGETN(defaultAnns(InstrOp::AnnGETN), util::peanoNatural(3)),
       {VPair(I(1), VPair(I(2), I(3)))}, {I(2)}},
      {"GETN 4", AnnGETN(defaultAnns(InstrOp::AnnGETN), util::peanoNatural(4)),
       {VPair(I(1), VPair(I(2), I(3)))}, {I(3)}},
      {"UPDATEN 3", AnnUPDATEN(defaultAnns(InstrOp::AnnUPDATEN), util::peanoNatural(3)),
       {I(9), VPair(I(1), VPair(I(2), I(3)))}, {VPair(I(1), VPair(I(9), I(3)))}},
      {"UPDATEN 0", AnnUPDATEN(defaultAnns(InstrOp::AnnUPDATEN), util::peanoNatural(0)),
       {I(9), p12}, {I(9)}},
      {"CONS", AnnCONS(defaultAnns(InstrOp::AnnCONS)), {I(1), VList(TInt(), PList())},
       {VList(TInt(), std::vector<ValueP>{I(1)})}},
      {"IF_CONS non-empty", IF_CONS(DROP(), pushInt(0)), {VList(TInt(), std::vector<ValueP>{I(4), I(5)})},
       {VList(TInt(), std::vector<ValueP>{I(5)})}},
      {"IF_NONE some", IF_NONE(pushInt(0), Nop()), {VOption(TInt(), I(3))}, {I(3)}},
      {"IF_LEFT right", IF_LEFT(pushInt(0), Nop()), {VOr(TInt(), TNat(), true, N(3))}, {N(3)}},
      {"LOOP_LEFT right ends", LOOP_LEFT(Nop()), {VOr(TInt(), TNat(), true, N(3))}, {N(3)}},
      {"SIZE of a set", AnnSIZE(TSet(TInt()), defaultAnns(InstrOp::AnnSIZE)), {set312}, {N(3)}},
      {"ITER over a set ascending",
       ITER(TSet(TInt()), seqOf({SWAP(), pushInt(10), arith(InstrOp::AnnMUL, ArithMarker::Mul, TInt(), TInt()), addIntInt()})),
       {set312, I(0)}, {I(123)}},
      {"MEM", AnnMEM(TSet(TInt()), defaultAnns(InstrOp::AnnMEM)), {I(2), set312}, {VBool(true)}},
      {"GET absent", AnnGET(TMap(TInt(), TString()), TString(), defaultAnns(InstrOp::AnnGET)), {I(5), map},
       {VOption(TString(), nullptr)}},
      {"UPDATE absent key with None", AnnUPDATE(TMap(TInt(), TString()), defaultAnns(InstrOp::AnnUPDATE)),
       {I(5), VOption(TString(), nullptr), map}, {map}},
      {"GET_AND_UPDATE", AnnGET_AND_UPDATE(TMap(TInt(), TString()), TString(), defaultAnns(InstrOp::AnnGET_AND_UPDATE)),
       {I(1), VOption(TString(), S("z")), map},
       {VOption(TString(), S("a")), VMap(TInt(), TString(), PMap::fromUnsorted({{I(2), S("b")}, {I(1), S("z")}}))}},
      {"MAP over a map", AnnMAP(TMap(TInt(), TString()), TInt(), defaultAnns(InstrOp::AnnMAP), AnnCAR(defaultAnns(InstrOp::AnnCAR))),
       {map}, {VMap(TInt(), TInt(), PMap::fromUnsorted({{I(1), I(1)}, {I(2), I(2)}}))}},
      {"MAP over None", AnnMAP(TOption(TInt()), TNat(), defaultAnns(InstrOp::AnnMAP), FAILWITH(TInt(), ConstantScope{TInt()})),
       {VOption(TInt(), nullptr)}, {VOption(TNat(), nullptr)}},
      {"CONCAT", AnnCONCAT(TString(), defaultAnns(InstrOp::AnnCONCAT)), {S("ab"), S("c")}, {S("abc")}},
      {"CONCAT' of none", AnnCONCAT_(TString(), defaultAnns(InstrOp::AnnCONCAT_)), {VList(TString(), PList())}, {S("")}},
      {"SLICE 0 0 of empty", AnnSLICE(TString(), defaultAnns(InstrOp::AnnSLICE)), {N(0), N(0), S("")},
       {VOption(TString(), nullptr)}},
      {"SLICE 0 0 of one char", AnnSLICE(TString(), defaultAnns(InstrOp::AnnSLICE)), {N(0), N(0), S("a")},
       {VOption(TString(), S(""))}},
      {"SLICE to the end", AnnSLICE(TBytes(), defaultAnns(InstrOp::AnnSLICE)), {N(1), N(2), B({1, 2, 3})},
       {VOption(TBytes(), B({2, 3}))}},
      {"SLICE one past", AnnSLICE(TBytes(), defaultAnns(InstrOp::AnnSLICE)), {N(1), N(3), B({1, 2, 3})},
       {VOption(TBytes(), nullptr)}},
      {"EDIV by zero", arith(InstrOp::AnnEDIV, ArithMarker::EDiv, TNat(), TNat()), {N(7), N(0)},
       {VOption(TPair(TNat(), TNat()), nullptr)}},
      {"EDIV -7 2", arith(InstrOp::AnnEDIV, ArithMarker::EDiv, TInt(), TInt()), {I(-7), I(2)},
       {VOption(TPair(TInt(), TNat()), VPair(I(-4), N(1)))}},
      {"SUB_MUTEZ short", AnnSUB_MUTEZ(defaultAnns(InstrOp::AnnSUB_MUTEZ)), {M(1), M(2)}, {VOption(TMutez(), nullptr)}},
      {"ISNAT -1", AnnISNAT(defaultAnns(InstrOp::AnnISNAT)), {I(-1)}, {VOption(TNat(), nullptr)}},
      {"COMPARE", AnnCOMPARE(Comparable{TInt()}, TInt(), defaultAnns(InstrOp::AnnCOMPARE, {})), {I(1), I(2)}, {I(-1)}},
      {"ADD mutez at the limit", arith(InstrOp::AnnADD, ArithMarker::Add, TMutez(), TMutez()), {M(maxMutez), M(0)}, {M(maxMutez)}},
      {"LSL nat 1 by 256", arith(InstrOp::AnnLSL, ArithMarker::Lsl, TNat(), TNat()), {N(1), N(256)},
       {VNat(Integer(mpz_class(1) << 256))}},
      {"APPLY then EXEC", seqOf({AnnLAMBDA(pairII, TInt(), defaultAnns(InstrOp::AnnLAMBDA, {pairII, TInt()}), false,
                                          Seq(AnnUNPAIR(defaultAnns(InstrOp::AnnUNPAIR)), arith(InstrOp::AnnSUB, ArithMarker::Sub, TInt(), TInt()))),
                                pushInt(5), AnnAPPLY(ConstantScope{TInt()}, TInt(), defaultAnns(InstrOp::AnnAPPLY)),
                                pushInt(3), plain(InstrOp::AnnEXEC)}),
       {}, {I(2)}},
      {"TICKET of 0 is None", AnnTICKET(Comparable{TInt()}, defaultAnns(InstrOp::AnnTICKET)), {I(1), N(0)},
       {VOption(TTicket(TInt()), nullptr)}},
      {"NOW, LEVEL, AMOUNT, BALANCE", seqOf({plain(InstrOp::AnnNOW), plain(InstrOp::AnnLEVEL), plain(InstrOp::AnnAMOUNT), plain(InstrOp::AnnBALANCE)}),
       {}, {M(100), M(5), N(7), VTimestamp(tezos::Timestamp{mpz_class(0)})}},
      {"TOTAL_VOTING_POWER empty", plain(InstrOp::AnnTOTAL_VOTING_POWER), {}, {N(0)}},
      {"SHA256 of nothing", plain(InstrOp::AnnSHA256), {B({})},
       {B({0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4, 0xc8, 0x99, 0x6f, 0xb9, 0x24,
           0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b, 0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55})}},
      {"PAIRING_CHECK of nothing", plain(InstrOp::AnnPAIRING_CHECK),
       {VList(TPair(TBls12381G1(), TBls12381G2()), PList())}, {VBool(true)}},
      {"VOTING_POWER unknown", plain(InstrOp::AnnVOTING_POWER), {VKeyHash(testImplicitAddress().hash)}, {N(0)}},
      {"READ_TICKET keeps the ticket", Seq(AnnTICKET_DEPRECATED(Comparable{TInt()}, defaultAnns(InstrOp::AnnTICKET_DEPRECATED)),
                                           Seq(plain(InstrOp::AnnREAD_TICKET), Seq(AnnCDR(defaultAnns(InstrOp::AnnCDR)), DIP(DROP())))),
       {I(4), N(2)}, {VPair(I(4), N(2))}},
  };
  // Every row runs even after an earlier one fails, because the assertions that can stop early
  // live inside expectStack.
  for (const Case& c : cases) {
    // The trace lasts until the end of the iteration and adds the row name to failures raised
    // inside expectStack, which would otherwise not tell the rows apart.
    SCOPED_TRACE(c.name);
    expectStack(run(c.code, c.in), c.out);
  }
}

// ---- failures ---------------------------------------------------------------------------


TEST(Interpret, ArithmeticFailures) {
  // A row whose code must fail. There is no expected stack; instead the row names the class of
  // arithmetic error and the exact type within it.
  struct F {
    std::string name;
    InstrP code;
    std::vector<ValueP> in;
    // alt holds an ArithError::Alt and kind a value of the matching error enum. Both are narrowed
    // to a byte because kind comes from different enums in different rows.
    std::uint8_t alt, kind;
  };
  using A = ArithError::Alt;
  // Each row lies just past a limit. maxMutez / 2 + 1 is 2^62, and twice that is 2^63, one more
  // than maxMutez. Shifting a nat by 256 is accepted in InstructionTable, so 257 is the first
  // count refused. The LSR row shifts 0, which shows that the count alone decides and not the size
  // of the result.
  std::vector<F> cases = {
      {"ADD mutez overflow", arith(InstrOp::AnnADD, ArithMarker::Add, TMutez(), TMutez()), {M(maxMutez), M(1)},
       std::uint8_t(A::MutezArithError), std::uint8_t(MutezArithErrorType::AddOverflow)},
      {"MUL mutez overflow", arith(InstrOp::AnnMUL, ArithMarker::Mul, TNat(), TMutez()), {N(2), M(maxMutez / 2 + 1)},
       std::uint8_t(A::MutezArithError), std::uint8_t(MutezArithErrorType::MulOverflow)},
      {"LSL by 257", arith(InstrOp::AnnLSL, ArithMarker::Lsl, TNat(), TNat()), {N(1), N(257)},
       std::uint8_t(A::ShiftArithError), std::uint8_t(ShiftArithErrorType::LslOverflow)},
      {"LSR by 257", arith(InstrOp::AnnLSR, ArithMarker::Lsr, TNat(), TNat()), {N(0), N(257)},
       std::uint8_t(A::ShiftArithError), std::uint8_t(ShiftArithErrorType::LsrUnderflow)},
      {"LSL bytes by 64001", arith(InstrOp::AnnLSL, ArithMarker::Lsl, TBytes(), TNat()), {B({1}), N(64001)},
       std::uint8_t(A::ShiftArithError), std::uint8_t(ShiftArithErrorType::LslOverflow)},
  };
  // The ASSERT_FALSE below is in the test body itself, so a row that unexpectedly succeeds ends
  // the whole test and the later rows are not run.
  for (const F& c : cases) {
    SCOPED_TRACE(c.name);
    // The position wrapped around the instruction is the one the failure must report, which the
    // next check compares.
    auto r = run(at(2, 6, c.code), c.in);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mfwsErrorSrcPos, (ErrorSrcPos{SrcPos(2, 6)}));
    // std::get throws if the failure holds another alternative, so a wrong kind of failure still
    // fails the test.
    const auto& e = std::get<MichelsonArithError>(r.error().mfwsFailed.v);
    EXPECT_EQ(std::uint8_t(e.error.alt), c.alt);
    EXPECT_EQ(e.error.kind, c.kind);
    // The error keeps both operands in stack order: left is the value that was on top, right the
    // one below it.
    EXPECT_TRUE(eqValue(*e.error.left, *c.in[0]));
    EXPECT_TRUE(eqValue(*e.error.right, *c.in[1]));
  }
}

TEST(Interpret, FailureTextsAndPositions) {
  // The two instructions get different columns, so the text proves that the position comes from
  // the FAILWITH and not from the push before it. Positions are stored from 0 and printed from 1:
  // column 4 becomes "char 5".
  auto r = run(Seq(at(0, 0, pushInt(1)), at(0, 4, FAILWITH(TInt(), ConstantScope{TInt()}))), {});
  ASSERT_FALSE(r);
  std::string text = failureWithStackText(renderNoExt, r.error());
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  // Together with the suffix check it leaves the rendering of the failed value open.
  EXPECT_EQ(text.rfind("Reached FAILWITH instruction with ", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with(" at Error occurred on line 1 char 5.")) << text;
  // The build variant yields the same text with a newline at the end.
  EXPECT_EQ(buildMichelsonFailureWithStack(renderNoExt, r.error()), text + "\n");

  MichelsonFailureWithStack<NoExt> gas{MichelsonGasExhaustion{}, ErrorSrcPos{SrcPos(0, 4)}};
  EXPECT_EQ(failureWithStackText(renderNoExt, gas),
            "Gas limit exceeded on contract execution at Error occurred on line 1 char 5.");
  // buildMichelsonFailed is given just the failure and not its position, so the expected text has
  // no " at Error occurred" part.
  MichelsonFailureWithStack<NoExt> sap{MichelsonUnsupported{"SAPLING_EMPTY_STATE"}, ErrorSrcPos{}};
  EXPECT_EQ(buildMichelsonFailed(renderNoExt, sap.mfwsFailed),
            "SAPLING_EMPTY_STATE instruction is not supported.");
  // The text of a test assertion is used as it stands. An empty one therefore leaves the position
  // part alone, including its leading space.
  MichelsonFailureWithStack<NoExt> ta{MichelsonFailedTestAssert{""}, ErrorSrcPos{}};
  EXPECT_EQ(failureWithStackText(renderNoExt, ta), " at Error occurred on line 1 char 1.");
  EXPECT_EQ(buildViewLookupError(ViewNotFound{ViewName{"foo"}}), "View 'foo' not found");
}

TEST(Interpret, DebugTexts) {
  // The expected strings in this test are exact, so renaming a shown field or changing the spacing
  // breaks them.
  InterpreterState st{RemainingSteps{10}, GlobalCounter{0}, BigMapCounter{Integer(0)}};
  EXPECT_EQ(show(st),
            "InterpreterState {isRemainingSteps = RemainingSteps 10, isGlobalCounter = GlobalCounter "
            "{unGlobalCounter = 0}, isBigMapCounter = BigMapCounter {_bigMapCounter = 0}}");
  // Precedence 11 is that of a function argument: a constructor with arguments gains parentheses
  // there, while one without arguments, as in the MichelsonGasExhaustion check below, stays bare.
  EXPECT_EQ(showPrec(11, RemainingSteps{1000}), "(RemainingSteps 1000)");
  // The step count prints as an unsigned number; treated as signed, the same bits would show as
  // -1.
  EXPECT_EQ(show(RemainingSteps{~0ull}), "RemainingSteps 18446744073709551615");
  EXPECT_EQ(show(TarvekLogs{}), "TarvekLogs {unTarvekLogs = []}");
  // Log entries are shown as quoted strings, so the quote and the newline inside the second entry
  // must come out escaped.
  EXPECT_EQ(show(TarvekLogs{{"x", "y\"\n"}}), "TarvekLogs {unTarvekLogs = [\"x\",\"y\\\"\\n\"]}");
  // The debug form prints the stored position, 3 and 4, without the shift by one that the
  // user-facing failure text applies.
  InterpretError<NoExt> e{TarvekLogs{}, {MichelsonGasExhaustion{}, ErrorSrcPos{SrcPos(3, 4)}}};
  EXPECT_EQ(show(e),
            "InterpretError {ieLogs = TarvekLogs {unTarvekLogs = []}, ieFailure = "
            "MichelsonFailureWithStack {mfwsFailed = MichelsonGasExhaustion, mfwsErrorSrcPos = "
            "ErrorSrcPos {unErrorSrcPos = SrcPos {srcLine = Pos {unPos = 3}, srcCol = Pos {unPos = "
            "4}}}}}");
  MichelsonFailed<NoExt> fw = MichelsonFailedWith{TInt(), I(42)};
  // The failure carries its type beside the value, but the text shows the value alone.
  EXPECT_EQ(show(fw), "MichelsonFailedWith (VInt 42)");
  EXPECT_EQ(showPrec(11, fw), "(MichelsonFailedWith (VInt 42))");
  EXPECT_EQ(showPrec(11, MichelsonFailed<NoExt>(MichelsonGasExhaustion{})), "MichelsonGasExhaustion");
  EXPECT_EQ(show(MichelsonFailed<NoExt>(MichelsonFailedWith{TUnit(), VUnit()})),
            "MichelsonFailedWith VUnit");
  // The first argument is the expected type and the second the actual one; swapping them would
  // still compile, and this text would catch it.
  ViewLookupError v = ViewRetMismatch{util::MkMismatchError(TNat(), TInt())};
  EXPECT_EQ(show(v), "ViewRetMismatch (MkMismatchError {meExpected = TNat, meActual = TInt})");
  EXPECT_EQ(show(ViewLookupError{ViewNotFound{ViewName{"v"}}}),
            "ViewNotFound (UnsafeViewName {unViewName = \"v\"})");
}

TEST(Interpret, FailureEquality) {
  using MF = MichelsonFailed<NoExt>;
  // Both sides hold the number 1, but one is an int and the other a nat, so the type has to take
  // part in the comparison.
  EXPECT_FALSE(MF(MichelsonFailedWith{TInt(), I(1)}) == MF(MichelsonFailedWith{TNat(), N(1)}));
  EXPECT_TRUE(MF(MichelsonFailedWith{TInt(), I(1)}) == MF(MichelsonFailedWith{TInt(), I(1)}));
  // The same text inside different alternatives must not compare equal.
  EXPECT_FALSE(MF(MichelsonFailedTestAssert{"a"}) == MF(MichelsonUnsupported{"a"}));
  MichelsonFailureWithStack<NoExt> a{MichelsonGasExhaustion{}, ErrorSrcPos{SrcPos(1, 2)}};
  // Differs from a in the column alone, which shows that the position counts in the equality of
  // the whole failure.
  MichelsonFailureWithStack<NoExt> b{MichelsonGasExhaustion{}, ErrorSrcPos{SrcPos(1, 3)}};
  EXPECT_TRUE(a == a);
  EXPECT_FALSE(a == b);
}

// ---- budget, logs, tests, state -----------------------------------------------------------

TEST(Interpret, GasExhaustionAtTheChargedInstruction) {
  // A budget of a single step.
  ContractEnv env = testEnv(1);
  typed::Contract c{};
  // The first push uses up the one step and the second, at (1, 2), finds none left. The Seq around
  // them is not charged; otherwise the failure would already come at the first push.
  c.cCode = Seq(at(0, 0, pushInt(1)), at(1, 2, pushInt(2)));
  auto r = interpretContract(c, unsafeEpcCallRoot(ParameterScope{TUnit()}), VUnit(), VUnit(),
                             GlobalCounter{5}, BigMapCounter{Integer(3)}, env);
  ASSERT_FALSE(r.rslResult);
  EXPECT_TRUE(std::holds_alternative<MichelsonGasExhaustion>(r.rslResult.error().mfwsFailed.v));
  EXPECT_EQ(r.rslResult.error().mfwsErrorSrcPos, (ErrorSrcPos{SrcPos(1, 2)}));
  // The state is returned beside a failed result too. The steps end at 0 without wrapping round,
  // and both counters keep their starting values because nothing in the code uses them.
  EXPECT_EQ(r.rslState, (InterpreterState{RemainingSteps{0}, GlobalCounter{5}, BigMapCounter{Integer(3)}}));

  // Budget 0 and only wrappers: success.
  auto ok = runInstrDefault(testEnv(0), Seq(Nop(), Nop()), {});
  // An empty budget is no failure in itself; it matters once an instruction that costs a step is
  // reached.
  EXPECT_TRUE(ok);
}

// Follows the log through a run that fails in the middle: what was written before the failure must
// still be in the result.
TEST(Interpret, PrintAndTestAssertLogs) {
  ContractEnv env = testEnv();
  typed::Contract c{};
  InstrP print = Ext(ExtInstr{ExtInstrKind::PRINT, PrintComment{{std::string("line \"1\"")}}});
  // The assertion has an empty name and its code leaves false. That code contains the same PRINT,
  // so the line is logged once by the plain instruction and once more from inside the assertion.
  InstrP failing = at(4, 1, Ext(ExtInstr{ExtInstrKind::TEST_ASSERT,
                                        TestAssert{"", PrintComment{{std::string("comment")}},
                                                   Seq(print, pushBool(false))}}));
  // The closing FAILWITH is not reached: the assertion before it stops the run, so the failure
  // must be a MichelsonFailedTestAssert.
  c.cCode = seqOf({print, failing, FAILWITH(TInt(), ConstantScope{TInt()})});
  auto r = interpretContract(c, unsafeEpcCallRoot(ParameterScope{TUnit()}), VUnit(), VUnit(),
                             GlobalCounter{0}, BigMapCounter{Integer(0)}, env);
  ASSERT_FALSE(r.rslResult);
  const auto& f = std::get<MichelsonFailedTestAssert>(r.rslResult.error().mfwsFailed.v);
  // The two spaces surround the empty assertion name.
  EXPECT_EQ(f.text, "TEST_ASSERT  failed");
  EXPECT_EQ(r.rslResult.error().mfwsErrorSrcPos, (ErrorSrcPos{SrcPos(4, 1)}));
  // The comment comes last because it is logged after the assertion's code has run and left false.
  EXPECT_EQ(r.rslLogs.unTarvekLogs,
            (std::vector<std::string>{"line \"1\"", "line \"1\"", "comment"}));
}

// Drives the Machine directly instead of using run, because the test needs the counters after the
// run as well as the stack.
TEST(Interpret, BigMapIdsAndOperationCounters) {
  ContractEnv env = testEnv();
  InterpreterState st{RemainingSteps{100}, GlobalCounter{5}, BigMapCounter{Integer(7)}};
  interp::StepMeter meter;
  interp::Machine<interp::StepMeter> m(env, st, meter);
  // The same instruction object is executed twice below, so the identifiers must come from the
  // counter at run time and not from the instruction.
  InstrP emptyBm = AnnEMPTY_BIG_MAP(TInt(), TInt(), Comparable{TInt()}, HasNoBigMap{},
                                    defaultAnns(InstrOp::AnnEMPTY_BIG_MAP, {TInt(), TInt()}));
  InstrP setDelegate = AnnSET_DELEGATE(defaultAnns(InstrOp::AnnSET_DELEGATE));
  InstrP none = AnnNONE(TKeyHash(), defaultAnns(InstrOp::AnnNONE, {TKeyHash()}));
  // PAIR puts the newer map on the left, giving (8, 7). DUP then places the renumbered copy on
  // top. The first SET_DELEGATE operation is dropped and the second stays, so the final stack is
  // operation, copy, original.
  m.start(seqOf({emptyBm, emptyBm, plain(InstrOp::AnnPAIR), AnnDUP(DupableScope{TUnit()}, defaultAnns(InstrOp::AnnDUP)),
                 none, setDelegate, DROP(), none, setDelegate}),
          nullptr);
  ASSERT_EQ(m.run(), interp::MachineStatus::Finished);
  // Two new big maps (7, 8), then DUP renumbers the copy (9, 10).
  EXPECT_EQ(m.state().isBigMapCounter._bigMapCounter, Integer(11));
  // From 5, the two SET_DELEGATE instructions lead to 6 and 7. Dropping the first operation does
  // not give its counter back.
  EXPECT_EQ(m.state().isGlobalCounter, GlobalCounter{7});
  std::vector<ValueP> out = stackToValues(m.stack());
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0]->operation().counter(), GlobalCounter{7});
  // Renumbering goes from left to right, so the left map of the copy gets the lower identifier
  // although it was the higher one in the original.
  EXPECT_EQ(*out[1]->left()->bigMap().id, Integer(9));
  EXPECT_EQ(*out[1]->right()->bigMap().id, Integer(10));
  // The original pair keeps its identifiers (the second big map made is on the left).
  EXPECT_EQ(*out[2]->left()->bigMap().id, Integer(8));
  EXPECT_EQ(*out[2]->right()->bigMap().id, Integer(7));
}

// Separates the two ways CONTRACT can miss: a type that does not fit yields None and the run goes
// on, while a rollup address ends the run with a failure.
TEST(Interpret, ContractOnImplicitAndRollupAddresses) {
  InstrP contractUnit = AnnCONTRACT(ParameterScope{TUnit()}, defaultAnns(InstrOp::AnnCONTRACT, {TUnit()}), EpNameField{});
  InstrP contractNat = AnnCONTRACT(ParameterScope{TNat()}, defaultAnns(InstrOp::AnnCONTRACT, {TNat()}), EpNameField{});
  ValueP implicit = VAddress(EpAddress{tezos::Address(testImplicitAddress()), {}});
  auto r1 = run(contractUnit, {implicit});
  ASSERT_TRUE(r1);
  // A non-null option is Some: the implicit account accepts a unit parameter.
  EXPECT_TRUE(r1.value()[0]->option());
  auto r2 = run(contractNat, {implicit});
  ASSERT_TRUE(r2);
  // The run itself succeeded, so the mismatch between nat and unit shows up as None on the stack.
  EXPECT_FALSE(r2.value()[0]->option());
  ValueP rollup = VAddress(EpAddress{
      tezos::Address(tezos::SmartRollupAddress(tezos::crypto::Hash{tezos::crypto::HashSR{}, tezos::crypto::Bytes(20, 3)})),
      {}});
  auto r3 = run(at(0, 2, contractUnit), {rollup});
  ASSERT_FALSE(r3);
  EXPECT_EQ(buildMichelsonFailed(renderNoExt, r3.error().mfwsFailed),
            "sr1 addresses with CONTRACT instruction is not supported.");
}

// The ticket content is 1 and its amount 10. Creating it uses the top two inputs and leaves the
// pair of amounts right below the ticket, where SPLIT_TICKET expects it.
TEST(Interpret, TicketsSplitAndJoin) {
  InstrP ticket = AnnTICKET_DEPRECATED(Comparable{TInt()}, defaultAnns(InstrOp::AnnTICKET_DEPRECATED));
  InstrP split = plain(InstrOp::AnnSPLIT_TICKET);
  auto r = run(Seq(ticket, split), {I(1), N(10), VPair(N(3), N(7))});
  ASSERT_TRUE(r);
  const ValueP& o = r.value()[0]->option();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->left()->ticket().amount, Integer(3));
  EXPECT_EQ(o->right()->ticket().amount, Integer(7));
  // 3 + 8 = 11 differs from the 10 in the ticket, so the split must yield None without failing the
  // run.
  auto bad = run(Seq(ticket, split), {I(1), N(10), VPair(N(3), N(8))});
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad.value()[0]->option());
  // Splitting 10 into 3 and 7 and joining the halves must give the full 10 back. The None branch
  // is there to complete IF_NONE and is not taken with these amounts.
  auto joined = run(seqOf({ticket, split, IF_NONE(pushInt(0), plain(InstrOp::AnnJOIN_TICKETS))}),
                    {I(1), N(10), VPair(N(3), N(7))});
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined.value()[0]->option()->ticket().amount, Integer(10));
}

// A recursive lambda calling itself 100000 times runs without growing the native stack.
TEST(Interpret, DeepLambdaRecursion) {
  InstrP eq = unary(InstrOp::AnnEQ, ArithMarker::Eq, TInt());
  InstrP dup = AnnDUP(DupableScope{TInt()}, defaultAnns(InstrOp::AnnDUP));
  InstrP exec = plain(InstrOp::AnnEXEC);
  // On entry the argument n is on top and the lambda itself lies below it. At zero, DIP(DROP())
  // removes the lambda and leaves 0 as the result. Otherwise n - 1 replaces n, and EXEC finds the
  // argument and the lambda already in the order it needs.
  InstrP body = seqOf({dup, eq, IF(DIP(DROP()), seqOf({pushInt(-1), addIntInt(), exec}))});
  InstrP lam = AnnLAMBDA_REC(TInt(), TInt(), defaultAnns(InstrOp::AnnLAMBDA_REC, {TInt(), TInt()}), false, body);
  // The new lambda lands above the input, so SWAP puts the argument back on top for EXEC.
  InstrP code = seqOf({lam, SWAP(), exec});
  // This also relies on the default budget of testEnv being large enough for all 100000 rounds;
  // lowering it there would break this check.
  expectStack(run(code, {I(100000)}), {I(0)});
  // With a small budget it stops with gas exhaustion instead.
  InterpreterState st{RemainingSteps{5000}, GlobalCounter{0}, BigMapCounter{Integer(0)}};
  ContractEnv env = testEnv();
  interp::StepMeter meter;
  interp::Machine<interp::StepMeter> m(env, st, meter);
  m.start(code, stackFromValues({I(100000)}));
  // Each round charges at least its PUSH and ADD, so 5000 steps run out long before the argument
  // reaches zero.
  EXPECT_EQ(m.run(), interp::MachineStatus::Failed);
  EXPECT_TRUE(std::holds_alternative<MichelsonGasExhaustion>(m.failure()->mfwsFailed.v));
}

TEST(Interpret, LogsAndStepsHelpers) {
  EXPECT_EQ(buildTarvekLogs(TarvekLogs{}), "[]\n");
  // Later lines of an entry are indented by two spaces so that they stay under the text after the
  // dash.
  EXPECT_EQ(buildTarvekLogs(TarvekLogs{{"a", "b\nc"}}), "- a\n- b\n  c\n");
  // An empty entry prints a dash without a space, while an entry holding just a newline prints the
  // dash and the space. An empty line inside an entry keeps its two-space indent.
  EXPECT_EQ(buildTarvekLogs(TarvekLogs{{"", "\n", "x\n\ny"}}), "-\n- \n- x\n  \n  y\n");
  // The conversion wraps modulo 2^64 instead of clamping or failing: -1 becomes the largest count,
  // and 2^64 + 5 becomes 5.
  EXPECT_EQ(remainingStepsFromInteger(mpz_class(-1)).unRemainingSteps, ~0ull);
  EXPECT_EQ(remainingStepsFromInteger((mpz_class(1) << 64) + 5).unRemainingSteps, 5u);
  TarvekLogs a{{"x"}}, b{{"y"}};
  EXPECT_EQ((a + b).unTarvekLogs, (std::vector<std::string>{"x", "y"}));
  // Repeating zero times gives the empty log, and a negative count is refused with an exception.
  EXPECT_EQ(stimesLogs(0, a), TarvekLogs{});
  EXPECT_THROW(stimesLogs(-1, a), util::InternalError);
}

}  // namespace interpret_test
}  // namespace
}  // namespace tarvek::michelson::testing

namespace tarvek::michelson::testing {
namespace {
namespace interpret_test {

// Builds the contract that the view tests call. Its views start with one value, the pair of
// argument and storage. The main code is left unset, since the tests run nothing but the views.
std::shared_ptr<const typed::Contract> viewContract() {
  auto c = std::make_shared<typed::Contract>();
  c->paramScope = ParameterScope{TUnit()};
  c->storageScope = StorageScope{TInt()};
  c->cParamNotes = paramNotesWithoutAnns(TUnit());
  c->cStoreNotes = notesWithoutAnns(TInt());
  // Uses both halves of the pair: argument 5 and storage 10 give 15.
  auto add = std::make_shared<const View>(View{ViewName{"add"}, notesWithoutAnns(TInt()), notesWithoutAnns(TInt()),
                                               Seq(AnnUNPAIR(defaultAnns(InstrOp::AnnUNPAIR)), addIntInt())});
  // Ignores its input and returns the balance, which tells whether the view runs in the context of
  // the called contract or of the caller.
  auto bal = std::make_shared<const View>(View{ViewName{"bal"}, notesWithoutAnns(TInt()), notesWithoutAnns(TMutez()),
                                               Seq(DROP(), plain(InstrOp::AnnBALANCE))});
  // Fails with its own argument at (9, 9), a position distinct from that of the VIEW instruction
  // calling it.
  auto boom = std::make_shared<const View>(View{ViewName{"boom"}, notesWithoutAnns(TInt()), notesWithoutAnns(TInt()),
                                                Seq(AnnCAR(defaultAnns(InstrOp::AnnCAR)), at(9, 9, FAILWITH(TInt(), ConstantScope{TInt()})))});
  // Code of one instruction, no sequence around it.
  auto first = std::make_shared<const View>(View{ViewName{"first"}, notesWithoutAnns(TInt()), notesWithoutAnns(TInt()),
                                                 AnnCAR(defaultAnns(InstrOp::AnnCAR))});
  // The key repeats the name held inside the View. Keep the two the same, because views are looked
  // up by this key.
  c->cViews.unViewsSetF.emplace(ViewName{"first"}, SomeView{first});
  c->cViews.unViewsSetF.emplace(ViewName{"add"}, SomeView{add});
  c->cViews.unViewsSetF.emplace(ViewName{"bal"}, SomeView{bal});
  c->cViews.unViewsSetF.emplace(ViewName{"boom"}, SomeView{boom});
  return c;
}

TEST(Interpret, Views) {
  ContractEnv env = testEnv();
  auto callee = viewContract();
  tezos::KindedAddress calleeAddr = testContractAddress(9);
  // The lambda captures callee and calleeAddr by reference, so env must not be used after they go
  // out of scope. The contract it returns has storage 10 and balance 42; that balance differs from
  // the caller's 100 on purpose.
  env.envContractLookup = [&](const tezos::KindedAddress& k, InterpreterState&) -> std::optional<ContractState> {
    if (k != calleeAddr) return std::nullopt;
    return ContractState{callee->paramScope, callee->storageScope, callee, I(10), std::nullopt, tezos::Mutez{42}};
  };
  ValueP addr = VAddress(EpAddress{tezos::Address(calleeAddr), {}});
  // Fixes the argument type to int and leaves the name and the return type open, so the calls
  // below can ask for a wrong name or a wrong type.
  auto view = [](const char* name, T ret) {
    return AnnVIEW(TInt(), ViewableScope{ret}, defaultAnns(InstrOp::AnnVIEW, {ret}), ViewName{name});
  };
  InterpreterState st{RemainingSteps{100}, GlobalCounter{0}, BigMapCounter{Integer(0)}};
  interp::StepMeter meter;
  {
    interp::Machine<interp::StepMeter> m(env, st, meter);
    // VIEW takes the argument from the top and the address from below it.
    m.start(view("add", TInt()), stackFromValues({I(5), addr}));
    ASSERT_EQ(m.run(), interp::MachineStatus::Finished);
    EXPECT_TRUE(eqValue(*interp::top(m.stack()), *VOption(TInt(), I(15))));
    // VIEW, then UNPAIR and ADD of the view's code (its Seq is free).
    EXPECT_EQ(m.state().isRemainingSteps.unRemainingSteps, 97u);
  }
  {
    // The outermost instruction of a view's code costs nothing, through VIEW or run on its own;
    // the ones inside it are charged. A budget that only pays for the rest suffices.
    struct Case {
      const char* view;
      std::uint64_t budget;
      std::optional<std::uint64_t> viaView, direct;  // steps left; none: out of steps
    };
    // For "add" with 3 steps, VIEW, UNPAIR and ADD use them all, and the direct run, which has no
    // VIEW to pay for, keeps 1. With 2 steps the direct run still ends at exactly 0, but through
    // VIEW the last instruction cannot be paid. For "first", the single CAR is free, so a direct
    // run succeeds even with 0.
    const std::vector<Case> cases = {
        {"first", 100, 99, 100},
        {"first", 1, 0, 1},
        {"first", 0, std::nullopt, 0},
        {"add", 3, 0, 1},  // VIEW, UNPAIR and ADD
        {"add", 2, std::nullopt, 0},
    };
    for (const Case& c : cases) {
      const std::string name = std::string(c.view) + " with " + std::to_string(c.budget);
      // Each row starts from its own state, so steps spent by one row cannot affect the next.
      InterpreterState budget{RemainingSteps{c.budget}, GlobalCounter{0}, BigMapCounter{Integer(0)}};
      interp::Machine<interp::StepMeter> m(env, budget, meter);
      m.start(view(c.view, TInt()), stackFromValues({I(5), addr}));
      const interp::MachineStatus status = m.run();
      if (c.viaView) {
        EXPECT_EQ(status, interp::MachineStatus::Finished) << name;
        EXPECT_EQ(m.state().isRemainingSteps.unRemainingSteps, *c.viaView) << name;
      } else {
        EXPECT_EQ(status, interp::MachineStatus::Failed) << name;
        EXPECT_TRUE(m.failure() && std::holds_alternative<MichelsonGasExhaustion>(m.failure()->mfwsFailed.v)) << name;
      }
      // runViewCode takes the storage before the argument, the reverse of their order in the pair
      // the view receives. It is given the same budget as the run through VIEW.
      auto direct = runViewCode(*callee->cViews.unViewsSetF.at(ViewName{c.view}), I(10), I(5), env, budget);
      EXPECT_EQ(static_cast<bool>(direct.rslResult), c.direct.has_value()) << name;
      if (c.direct) {
        EXPECT_EQ(direct.rslState.isRemainingSteps.unRemainingSteps, *c.direct) << name;
      }
    }
  }
  // The view sees the callee's 42, and the BALANCE after it must see the caller's 100 again, so
  // the context has to be restored when the view returns.
  expectStack(run(Seq(view("bal", TMutez()), plain(InstrOp::AnnBALANCE)), {I(5), addr}, env),
              {M(100), VOption(TMutez(), M(42))});
  // An unknown name, a return type that does not match and an address without a contract behind it
  // all give None, and the run continues.
  expectStack(run(view("missing", TInt()), {I(5), addr}, env), {VOption(TInt(), nullptr)});
  expectStack(run(view("add", TNat()), {I(5), addr}, env), {VOption(TNat(), nullptr)});
  expectStack(run(view("add", TInt()), {I(5), VAddress(EpAddress{tezos::Address(testImplicitAddress()), {}})}, env),
              {VOption(TInt(), nullptr)});
  // A failure inside the view's code is not turned into None. It ends the whole run and keeps the
  // inner position (9, 9) instead of the (1, 1) of the VIEW.
  auto failed = run(at(1, 1, view("boom", TInt())), {I(5), addr}, env);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().mfwsErrorSrcPos, (ErrorSrcPos{SrcPos(9, 9)}));
}

}  // namespace interpret_test
}  // namespace
}  // namespace tarvek::michelson::testing

namespace tarvek::michelson::testing {
namespace {
namespace interpret_test {

TEST(Interpret, OperationsCarryConsecutiveCounters) {
  ContractEnv env = testEnv();
  // The address of a created contract is derived from this hash, and the check further down
  // dereferences it, so it must be set before the run.
  env.envOperationHash = michelson::OperationHash{std::vector<std::uint8_t>(32, 7)};
  auto created = std::make_shared<typed::Contract>();
  created->paramScope = ParameterScope{TUnit()};
  created->storageScope = StorageScope{TInt()};
  created->cCode = Nop();
  // Takes the optional delegate, the amount and the initial storage from the stack, and leaves the
  // operation above the new address.
  InstrP create = AnnCREATE_CONTRACT(ParameterScope{TUnit()}, StorageScope{TInt()},
                                     defaultAnns(InstrOp::AnnCREATE_CONTRACT), created);
  InstrP emit = AnnEMIT(PackedValScope{TInt()}, defaultAnns(InstrOp::AnnEMIT), FieldAnn{"tag"}, std::nullopt);
  InstrP implicit = plain(InstrOp::AnnIMPLICIT_ACCOUNT);
  InstrP transfer = AnnTRANSFER_TOKENS(ParameterScope{TUnit()}, defaultAnns(InstrOp::AnnTRANSFER_TOKENS));
  // IMPLICIT_ACCOUNT kh ; PUSH mutez 0 ; UNIT ; TRANSFER_TOKENS, then EMIT and CREATE_CONTRACT.
  InstrP code = seqOf({implicit, pushValue(M(0)), plain(InstrOp::AnnUNIT), transfer, DIP(Seq(emit, DIP(create)))});
  ValueP kh = VKeyHash(testImplicitAddress().hash);
  InterpreterState st{RemainingSteps{100}, GlobalCounter{5}, BigMapCounter{Integer(0)}};
  interp::StepMeter meter;
  interp::Machine<interp::StepMeter> m(env, st, meter);
  // The top input feeds the transfer, the 1 feeds EMIT, and None, 3 and 0 feed CREATE_CONTRACT.
  // Each DIP steps over the operation just made, so the results lie in order of creation from the
  // top: transfer, event, origination, address.
  m.start(code, stackFromValues({kh, I(1), VOption(TKeyHash(), nullptr), M(3), I(0)}));
  ASSERT_EQ(m.run(), interp::MachineStatus::Finished);
  // Three operations from 5 lead to 8. The counter is raised before it is used, so the first
  // operation carries 6 and the last carries the final value.
  EXPECT_EQ(m.state().isGlobalCounter, GlobalCounter{8});
  std::vector<ValueP> out = stackToValues(m.stack());
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0]->operation().counter(), GlobalCounter{6});
  EXPECT_EQ(out[1]->operation().counter(), GlobalCounter{7});
  const auto& emitted = std::get<OpEmit>(out[1]->operation().op).record;
  EXPECT_EQ(emitted.emTag, "tag");
  EXPECT_EQ(out[2]->operation().counter(), GlobalCounter{8});
  // The originated address: BLAKE2b-160 of the operation hash and the counter.
  EXPECT_EQ(out[3]->address().eaAddress.value,
            deriveContractAddress(*env.envOperationHash, GlobalCounter{8}));
  // The derived address must also be of the contract kind, not that of an implicit account.
  EXPECT_EQ(out[3]->address().eaAddress.value.kind, tezos::AddressKind::AddressKindContract);
}

TEST(Interpret, SelfAddressAndEntrypoints) {
  ContractEnv env = testEnv();
  // A call to an entrypoint named "foo" with an int parameter. The name has to survive SELF
  // followed by ADDRESS, which drops the type but not the entrypoint.
  auto epc = std::make_shared<const SomeEntrypointCallT>(
      SomeEntrypointCallT{ParameterScope{TInt()},
                          EntrypointCallT{ParameterScope{TInt()}, untyped::EpName{"foo"}, TInt(), {}}});
  InstrP self = AnnSELF(ParameterScope{TInt()}, defaultAnns(InstrOp::AnnSELF), epc);
  auto r = run(Seq(self, plain(InstrOp::AnnADDRESS)), {}, env);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value()[0]->address().eaAddress.value, env.envSelf);
  EXPECT_EQ(r.value()[0]->address().eaEntrypoint.unEpName, "foo");
  // For contrast, SENDER gives an address with an empty entrypoint name.
  auto s = run(plain(InstrOp::AnnSENDER), {}, env);
  ASSERT_TRUE(s);
  EXPECT_EQ(s.value()[0]->address().eaAddress.value, testImplicitAddress());
  EXPECT_TRUE(s.value()[0]->address().eaEntrypoint.unEpName.empty());
}

TEST(Interpret, SaplingIsUnsupported) {
  auto r = run(at(0, 3, AnnSAPLING_EMPTY_STATE(defaultAnns(InstrOp::AnnSAPLING_EMPTY_STATE), util::SingNat{8})), {});
  ASSERT_FALSE(r);
  EXPECT_EQ(failureWithStackText(renderNoExt, r.error()),
            "SAPLING_EMPTY_STATE instruction is not supported. at Error occurred on line 1 char 4.");
}

}  // namespace interpret_test
}  // namespace
}  // namespace tarvek::michelson::testing
