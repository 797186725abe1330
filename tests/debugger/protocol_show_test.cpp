// Text form (record syntax) of the DAP records.
#include <gtest/gtest.h>

#include "tarvek/debugger/protocol/dap.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::debugger::protocol {
namespace {
namespace protocol_show_test {

// The braces fill the fields in declaration order, so -1 becomes the optional stack frame id. A
// negative number that is a constructor's argument is wrapped, giving Just (-1); as a plain field
// value it stays bare, as in "seqStoppedEvent = -3" further down.
TEST(ProtocolShow, InvalidatedEventBody) {
  InvalidatedEventBody b{{"stacks"}, std::nullopt, -1};
  EXPECT_EQ(show(b),
            "InvalidatedEventBody {areasInvalidatedEventBody = [\"stacks\"], threadIdInvalidatedEventBody = "
            "Nothing, stackFrameIdInvalidatedEventBody = Just (-1)}");
}

// Precedence 11 is that of a constructor's argument and puts the record in parentheses, while 10
// is the highest that leaves it bare. The body record nested in the event has none even at 11,
// because field values start again at the lowest precedence.
TEST(ProtocolShow, PrecedenceWrapsOnlyTheOuterRecord) {
  std::string at11;
  showsPrec(at11, 11, defaultInvalidatedEvent);
  EXPECT_EQ(at11,
            "(InvalidatedEvent {seqInvalidatedEvent = 0, typeInvalidatedEvent = \"event\", eventInvalidatedEvent = "
            "\"invalidated\", bodyInvalidatedEvent = InvalidatedEventBody {areasInvalidatedEventBody = [\"all\"], "
            "threadIdInvalidatedEventBody = Nothing, stackFrameIdInvalidatedEventBody = Nothing}})");
  std::string at10;
  showsPrec(at10, 10, defaultRestartFrameRequestArguments);
  EXPECT_EQ(at10, "RestartFrameRequestArguments {frameIdRestartFrameRequestArguments = 0}");
  // Through the shared toolkit, e.g. inside an optional.
  EXPECT_EQ(util::show(std::optional<RestartFrameRequestArguments>(RestartFrameRequestArguments{2})),
            "Just (RestartFrameRequestArguments {frameIdRestartFrameRequestArguments = 2})");
}

TEST(ProtocolShow, ErrorResponseBodyAndMessage) {
  EXPECT_EQ(show(defaultErrorResponseBody), "ErrorResponseBody {errorErrorResponseBody = Nothing}");
  Message m = defaultMessage;
  // The entries are given as b, a and expected as a, b: the map prints in key order, and its pairs
  // have no space after the comma.
  m.variablesMessage = TextMap{{"b", "2"}, {"a", "1"}};
  EXPECT_EQ(show(ErrorResponseBody{m}),
            "ErrorResponseBody {errorErrorResponseBody = Just (Message {idMessage = 0, formatMessage = \"\", "
            "variablesMessage = Just (fromList [(\"a\",\"1\"),(\"b\",\"2\")]), sendTelemetryMessage = Just False, "
            "showUserMessage = Just True, urlMessage = Nothing, urlLabelMessage = Nothing})}");
  m.variablesMessage = TextMap{};
  // A map that is present but empty must stay distinct from an absent one, which would print as
  // Nothing.
  EXPECT_NE(show(m).find("variablesMessage = Just (fromList [])"), std::string::npos);
  // rfind with start 0 can match only at the beginning, so a result of 0 means the text has this
  // prefix.
  EXPECT_EQ(show(defaultErrorResponse).rfind("ErrorResponse {typeErrorResponse = ", 0), 0u);
}

TEST(ProtocolShow, IntegersListsAndTexts) {
  StoppedEvent e = defaultStoppedEvent;
  e.seqStoppedEvent = -3;
  EXPECT_EQ(show(e).rfind("StoppedEvent {seqStoppedEvent = -3, ", 0), 0u);
  StackTraceResponseBody b{};
  EXPECT_EQ(show(b), "StackTraceResponseBody {stackFramesStackTraceResponseBody = [], totalFramesStackTraceResponseBody = 0}");
  // Two equal frames show the list's separator, a bare comma, whereas fields are separated by a
  // comma and a space.
  b.stackFramesStackTraceResponseBody = {defaultStackFrame, defaultStackFrame};
  std::string f = show(defaultStackFrame);
  EXPECT_EQ(show(b), "StackTraceResponseBody {stackFramesStackTraceResponseBody = [" + f + "," + f +
                         "], totalFramesStackTraceResponseBody = 0}");
  EXPECT_EQ(f,
            "StackFrame {idStackFrame = 0, nameStackFrame = \"\", sourceStackFrame = Source {nameSource = Nothing, "
            "pathSource = \"\", sourceReferenceSource = Nothing, origineSource = Nothing}, lineStackFrame = 0, "
            "columnStackFrame = 0, endLineStackFrame = 0, endColumnStackFrame = 0, canRestartStackFrame = False}");
  Variable v = defaultVariable;
  // U+00E9 prints as its decimal code, \233. The digit 1 after it would read as part of that
  // number, so the empty escape \& must stand between them. The single quote needs no escape
  // inside a string.
  v.nameVariable = "\"\\\n\t\u00e9" "1'";
  EXPECT_NE(show(v).find("nameVariable = \"\\\"\\\\\\n\\t\\233\\&1'\""), std::string::npos);
  // Code 14 prints as \SO. Followed by H it would read as \SOH, which is code 1, hence the \& here
  // and none before the A below.
  v.nameVariable = "\x0eH";
  EXPECT_NE(show(v).find("nameVariable = \"\\SO\\&H\""), std::string::npos);
  // The literal is split because A is a hex digit and would otherwise be taken into the \x escape.
  v.nameVariable = "\x0e" "A";
  EXPECT_NE(show(v).find("nameVariable = \"\\SOA\""), std::string::npos);
}

TEST(ProtocolShow, ShowList) {
  std::string out;
  showList(out, std::vector<RestartFrameRequestArguments>{});
  EXPECT_EQ(out, "[]");
  // showList appends to its output, so the string has to be emptied before the second use.
  out.clear();
  showList(out, std::vector<RestartFrameRequestArguments>{{1}});
  EXPECT_EQ(out, "[RestartFrameRequestArguments {frameIdRestartFrameRequestArguments = 1}]");
}

}  // namespace protocol_show_test
}  // namespace
}  // namespace tarvek::debugger::protocol

namespace tarvek::debugger::protocol {
namespace {
namespace protocol_show_test {

// Here the records are reached through util::show on a container. A list shows its elements
// without parentheses, an optional wraps its record in them.
TEST(ProtocolShow, LibraryRecordsThroughTheToolkit) {
  EXPECT_EQ(util::show(std::vector<lib::Source>{Source{"n", "p", 1, std::nullopt}}),
            "[Source {nameSource = Just \"n\", pathSource = \"p\", sourceReferenceSource = Just 1, origineSource = "
            "Nothing}]");
  EXPECT_EQ(util::show(std::optional<VariablePresentationHint>(VariablePresentationHint{"k", {}, "v"})),
            "Just (VariablePresentationHint {kindVariablePresentationHint = \"k\", attributesVariablePresentationHint = "
            "[], visibilityVariablePresentationHint = \"v\"})");
}

}  // namespace protocol_show_test
}  // namespace
}  // namespace tarvek::debugger::protocol
