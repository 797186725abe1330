/*
 * Pins down the exact texts and the equality of the typechecker's errors. Errors are built by
 * hand, without running the typechecker, and go through two kinds of output: show and showPrec
 * give the debug text, while the build functions give the report for a user. Most tests are tables
 * of an error and its expected text, so a change in wording, spacing or line breaks shows up here.
 * The last tests compare errors with each other and carry one through an exception and back.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace type_check_error_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::type_check;
using tarvek::util::show;
namespace util = tarvek::util;
using tarvek::util::showPrec;
using typed::TInt;
using typed::TNat;
using typed::TUnit;
using untyped::ExpandedOp;

ErrorSrcPos pos(std::uint64_t l, std::uint64_t c) { return ErrorSrcPos{SrcPos{Pos{l}, Pos{c}}}; }
untyped::InstrAbstract<ExpandedOp> drop() { return untyped::DROP<ExpandedOp>{}; }
ExpandedOp dropOp() { return untyped::PrimExOp(drop()); }

TEST(TcError, TypeContextTexts) {
  EXPECT_EQ(typeContextText(TypeContext::LambdaArgument), "argument to some lambda");
  EXPECT_EQ(typeContextText(TypeContext::Iteration), "iteration (ITER / MAP / etc) code");
  EXPECT_EQ(typeContextText(TypeContext::If), "conditional expression");
  EXPECT_EQ(typeContextText(TypeContext::EmitArgument), "argument to EMIT");
  // The first argument is the precedence of the surrounding text. At 11, the level of an argument,
  // a name with fields gets parentheses and a bare name does not, while at 10 StackSize 0 still
  // stands without them.
  EXPECT_EQ(showPrec(11, TypeContext::If), "If");
  EXPECT_EQ(showPrec(11, TopLevelType::TltStorageType), "TltStorageType");
  EXPECT_EQ(buildStackSize(StackSize{0}), "stack size 0");
  EXPECT_EQ(showPrec(10, StackSize{0}), "StackSize 0");
  EXPECT_EQ(showPrec(11, StackSize{3}), "(StackSize 3)");
}

TEST(TcError, TypeErrorDebugText) {
  // The precedence in a case applies to the outermost error. Its fields are shown as arguments
  // whatever that number is, which is why -1 is in parentheses even at 0 while 7 is not. In
  // UnexpectedType both levels are non-empty lists, written as a first item, :| and the list of
  // the others. A mismatch names the expected type before the actual one.
  struct Case {
    TcTypeError e;
    int prec;
    const char* text;
  } cases[] = {
      {mkTypeEqError(TUnit(), TNat()), 0, "TypeEqError (MkMismatchError {meExpected = TUnit, meActual = TNat})"},
      {mkTypeEqError(TUnit(), TNat()), 11, "(TypeEqError (MkMismatchError {meExpected = TUnit, meActual = TNat}))"},
      {mkStackEqError({}, {TInt()}), 0, "StackEqError (MkMismatchError {meExpected = [], meActual = [TInt]})"},
      {TcTypeError{NotNumericTypes{TUnit(), typed::TList(TUnit())}}, 11, "(NotNumericTypes TUnit (TList TUnit))"},
      {TcTypeError{NegativeNat{}}, 11, "NegativeNat"},
      {TcTypeError{NotEnoughItemsOnStack{}}, 11, "NotEnoughItemsOnStack"},
      {TcTypeError{InvalidBigMapId{-1}}, 0, "InvalidBigMapId (-1)"},
      {TcTypeError{InvalidBigMapId{7}}, 0, "InvalidBigMapId 7"},
      {TcTypeError{UnexpectedType{{{"int"}}}}, 0, "UnexpectedType ((\"int\" :| []) :| [])"},
      {TcTypeError{UnexpectedType{{{"int", "nat"}, {"string"}}}}, 0,
       "UnexpectedType ((\"int\" :| [\"nat\"]) :| [\"string\" :| []])"},
      {TcTypeError{UnexpectedTopLevelType{TopLevelType::TltStorageType, util::MkMismatchError(TInt(), TNat())}}, 0,
       "UnexpectedTopLevelType TltStorageType (MkMismatchError {meExpected = TInt, meActual = TNat})"},
      {mkUnsupportedTypeForScope(TUnit(), BadTypeForScope::BtHasTicket), 0, "UnsupportedTypeForScope TUnit BtHasTicket"},
      {TcTypeError{EntrypointNotFound{untyped::EpName{}}}, 0, "EntrypointNotFound (UnsafeEpName {unEpName = \"\"})"},
      {TcTypeError{UnexpectedBigMapType{2, util::MkMismatchError(TInt(), TNat())}}, 0,
       "UnexpectedBigMapType 2 (MkMismatchError {meExpected = TInt, meActual = TNat})"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the cases that differ.
  for (const auto& c : cases) EXPECT_EQ(showPrec(c.prec, c.e), c.text);
}

TEST(TcError, InvalidInstructionKeepsNoCode) {
  // Two ops in the body show what is kept: the debug text has one () for each, so their number
  // survives but not what they were.
  untyped::DIP<ExpandedOp> dip{{dropOp(), dropOp()}};
  TcTypeError e = mkInvalidInstruction(untyped::InstrAbstract<ExpandedOp>(dip), "why");
  EXPECT_EQ(show(e), "InvalidInstruction (DIP [(),()]) \"why\"");
  // The report goes further than the debug text and writes dots in place of the body's ops.
  EXPECT_EQ(buildTcTypeError(e), "Invalid instruction DIP { ...; ... }\nReason: why");
}

TEST(TcError, TypeErrorMessages) {
  // The spacing is part of what is checked. Alternatives of one type each are joined by "or" on
  // the same line, while the case that starts with [int,nat] has a line break after it. The empty
  // entrypoint name is shown as <default>, and an empty reason leaves "Reason:" without a trailing
  // space.
  struct Case {
    TcTypeError e;
    const char* text;
  } cases[] = {
      {TcTypeError{NotEnoughItemsOnStack{}}, "Not enough items on stack"},
      {TcTypeError{UnexpectedType{{{"int"}}}}, "Wrong stack type for instruction, expect stack type to begin with  [int]"},
      {TcTypeError{UnexpectedType{{{"int"}, {"nat"}}}},
       "Wrong stack type for instruction, expect stack type to begin with  [int]or[nat]"},
      {TcTypeError{UnexpectedType{{{"int", "nat"}, {"string"}}}},
       "Wrong stack type for instruction, expect stack type to begin with  [int,nat]or\n[string]"},
      {mkUnsupportedTypeForScope(typed::TBigMap(TInt(), TInt()), BadTypeForScope::BtHasNestedBigMap),
       "Type 'big_map int int' is unsupported here because it has nested 'big_map'"},
      {TcTypeError{NotNumericTypes{TUnit(), TNat()}},
       "Some of the types in an arithmetic operation are not numeric: unit and nat"},
      {TcTypeError{InvalidBigMapId{-1}}, "No big_map with ID -1 was found."},
      {TcTypeError{EntrypointNotFound{untyped::EpName{}}}, "No such entrypoint `<default>`"},
      {TcTypeError{InvalidValueType{TUnit()}}, "Value type is never a valid `unit`"},
      {TcTypeError{EmptyCode{}}, "Code block is empty"},
      {TcTypeError{InvalidInstruction{untyped::InstrAbstract<UnitOp>(untyped::DROP<UnitOp>{}), ""}},
       "Invalid instruction DROP\nReason:"},
  };
  // The texts here come from buildTcTypeError alone, without the position or the stack that a
  // complete report adds.
  for (const auto& c : cases) EXPECT_EQ(buildTcTypeError(c.e), c.text);
}

TEST(TcError, ExtErrorTexts) {
  // References count from 0, so a stack of size 2 has %[0] and %[1], and 3 is out of range.
  untyped::StackRef r{3};
  EXPECT_EQ(buildExtError(ExtError{InvalidStackReference{r, StackSize{2}}}),
            "InvalidStackReference: reference is out of the stack: %[3] >= stack size 2");
  EXPECT_EQ(buildExtError(ExtError{TestAssertError{""}}), "TestAssertError: ");
  // The pattern is printed along with its length, so the empty pattern gives [] and 0.
  EXPECT_EQ(buildExtError(ExtError{LengthMismatch{untyped::StackTypePattern::empty()}}),
            "Unexpected length of stack: pattern [] has length 0");
  EXPECT_EQ(show(ExtError{TestAssertError{"x"}}), "TestAssertError \"x\"");
}

TEST(TcError, Reports) {
  // The last push is the top of the stack, and reports list the top first: [ int, nat ].
  HST s = SNil().push(TNat()).push(TInt());
  // The three instruction errors differ in their optional parts: this one has a context and a
  // cause, the next has neither, and the third has a context alone. An absent part leaves no
  // placeholder in the report.
  TcError instrFull = TcFailedOnInstr<ExpandedOp>{drop(), SomeHST{s}, pos(0, 0), TypeContext::ArithmeticOperation,
                                                  TcTypeError{NotEnoughItemsOnStack{}}};
  TcError instrBare = TcFailedOnInstr<ExpandedOp>{drop(), SomeHST{SNil()}, pos(2, 4), std::nullopt, std::nullopt};
  TcError instrCtx = TcFailedOnInstr<ExpandedOp>{drop(), SomeHST{SNil()}, pos(0, 0), TypeContext::If, std::nullopt};
  // This error has a cause and an empty message, and the one after it a message and no cause, so
  // that both halves of the value report are covered separately.
  TcError value = TcFailedOnValue<ExpandedOp>{untyped::ValueInt<ExpandedOp>(-1), TNat(), "", pos(0, 0),
                                              TcTypeError{NegativeNat{}}};
  TcError valueMsg = TcFailedOnValue<ExpandedOp>{untyped::ValueUnit<ExpandedOp>(), TNat(), "unknown value", pos(0, 0),
                                                 std::nullopt};
  TcError contract = TcContractError<ExpandedOp>{"no instructions in contract code", TcTypeError{EmptyCode{}}};
  TcError contractEmpty = TcContractError<ExpandedOp>{"", std::nullopt};
  TcError view = TcViewError<ExpandedOp>{"m", ViewName{"v"}, std::nullopt};
  // Three ops are the most that the report lists. Three are printed in full, while with four the
  // list stops after the third and is followed by dots.
  TcError unreach3 = TcUnreachableCode<ExpandedOp>{pos(1, 2), {dropOp(), dropOp(), dropOp()}};
  TcError unreach4 = TcUnreachableCode<ExpandedOp>{pos(1, 2), {dropOp(), dropOp(), dropOp(), dropOp()}};
  TcError ext = TcExtError<ExpandedOp>{SomeHST{SNil()}, pos(0, 0), ExtError{TestAssertError{"x"}}};
  TcError depr = mkTcDeprecatedType<ExpandedOp>("Timelock mechanism is affected by a vulnerability.",
                                                typed::TPair(typed::TChest(), TInt()));
  // The wrapper adds just a line break before the report of the error inside it, and nothing of
  // the partly typed view is printed.
  TcError inView = mkTcIncompletelyTypedView<ExpandedOp>(contract, untyped::View<TypeCheckedOp<ExpandedOp>>{});
  // The error is held by reference, so the entries point at the locals declared above, which
  // outlive the loop.
  struct Case {
    const TcError& e;
    const char* text;
  } cases[] = {
      {instrFull,
       "\nError checking expression:\n\n    DROP\n\nagainst input stack type:\n\n    [ int, nat ]\n\n"
       "Error in arguments to arithmetic operation: Not enough items on stack.\n\nError occurred on line 1 char 1."},
      {instrBare,
       "\nError checking expression:\n\n    DROP\n\nagainst input stack type:\n\n    []\n\n"
       "Error occurred on line 3 char 5."},
      {instrCtx,
       "\nError checking expression:\n\n    DROP\n\nagainst input stack type:\n\n    []\n\n"
       "Error in conditional expressionError occurred on line 1 char 1."},
      {value, "Error checking value\n-1 against type nat. \nNatural number cannot be negative\n Error occurred on line 1 char 1."},
      {valueMsg, "Error checking value\nUnit against type nat: unknown value Error occurred on line 1 char 1."},
      {contract, "Error occurred during contract typecheck:\nno instructions in contract code Code block is empty"},
      {contractEmpty, "Error occurred during contract typecheck:"},
      {view, "Error occurred during typecheck of view \"v\":\nm"},
      {unreach3, "Unreachable code:\n[DROP, DROP, DROP]. Error occurred on line 2 char 3."},
      {unreach4, "Unreachable code:\n[DROP, DROP, DROP] .... Error occurred on line 2 char 3."},
      {ext, "Error occurred during Tarvek extension typecheck:TestAssertError: x on stack []. Error occurred on line 1 char 1."},
      {depr, "Found deprecated type: pair chest int\nTimelock mechanism is affected by a vulnerability."},
      {inView, "\nError occurred during contract typecheck:\nno instructions in contract code Code block is empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(buildTcError(c.e), c.text);
}

TEST(TcError, DebugTextAndEquality) {
  TcError a = TcFailedOnInstr<ExpandedOp>{drop(), SomeHST{SNil()}, pos(0, 0), std::nullopt, std::nullopt};
  EXPECT_EQ(show(a), "TcFailedOnInstr DROP (SomeHST SNil) (ErrorSrcPos {unErrorSrcPos = SrcPos {srcLine = Pos {unPos = 0}, srcCol = Pos {unPos = 0}}}) Nothing Nothing");
  // Differs from the first error in the column alone, and the next one in the context alone, so
  // equality has to look at both fields.
  TcError b = TcFailedOnInstr<ExpandedOp>{drop(), SomeHST{SNil()}, pos(0, 1), std::nullopt, std::nullopt};
  TcError c = TcFailedOnInstr<ExpandedOp>{drop(), SomeHST{SNil()}, pos(0, 0), TypeContext::If, std::nullopt};
  EXPECT_EQ(a, a);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, TcError(TcContractError<ExpandedOp>{"", std::nullopt}));
  // Wrapping twice checks that the debug text nests, with parentheses around each inner error. The
  // rfind from position 0 tests for a prefix, which leaves the long remainder unchecked.
  TcError nested = mkTcIncompletelyTypedView<ExpandedOp>(mkTcIncompletelyTypedView<ExpandedOp>(a, {}), {});
  EXPECT_EQ(show(nested).rfind("TcIncompletelyTypedView (TcIncompletelyTypedView (TcFailedOnInstr DROP", 0), 0u);
  // The first 18 characters are the 17 of the name and the space after it.
  EXPECT_EQ(show(TcError(TcUnreachableCode<ExpandedOp>{pos(0, 0), {dropOp()}})).substr(0, 18), "TcUnreachableCode ");
}

TEST(TcError, Exceptions) {
  TcError e = TcContractError<ExpandedOp>{"m", std::nullopt};
  // The error is turned into an exception pointer and read back without a throw in the test
  // itself. The result must equal the original, so nothing is lost on the way.
  auto p = toExceptionTcError(e);
  auto back = fromExceptionTcError(p);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, e);
  try {
    // Nothing follows the rethrow because it does not return. An exception not derived from
    // std::exception would escape the handler and fail the test.
    std::rethrow_exception(p);
  } catch (const std::exception& x) {
    // A handler that knows nothing of the typechecker still gets the same text as in the full
    // report.
    EXPECT_STREQ(x.what(), "Error occurred during contract typecheck:\nm");
  }
  // An exception that carries a bare TcTypeError is not a TcError, and neither is an unrelated
  // runtime_error. Both give an empty result instead of being thrown on.
  EXPECT_FALSE(fromExceptionTcError(std::make_exception_ptr(TcTypeErrorException(TcTypeError{EmptyCode{}}))));
  EXPECT_FALSE(fromExceptionTcError(std::make_exception_ptr(std::runtime_error("x"))));
}

}  // namespace type_check_error_test
}  // namespace
