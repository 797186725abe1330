// Log text of the DAP records (the generic formatter).
#include <gtest/gtest.h>

#include "tarvek/debugger/protocol/dap.hpp"

namespace tarvek::debugger::protocol {
namespace {
namespace protocol_format_test {

// A record prints as its name with its fields indented below. Each level adds two spaces: the
// arguments label sits at column 2, the nested record name at 4 and its fields at 6. Labels are
// whole C++ field names, suffix included.
TEST(ProtocolFormat, StepBackRequest) {
  StepBackRequest r{7, "request", "stepBack", {1, std::nullopt}};
  EXPECT_EQ(logText(r),
            "StepBackRequest:\n"
            "  seqStepBackRequest: 7\n"
            "  typeStepBackRequest: request\n"
            "  commandStepBackRequest: stepBack\n"
            "  argumentsStepBackRequest:\n"
            "    StepBackRequestArguments:\n"
            "      threadIdStepBackRequestArguments: 1\n"
            "      granularityStepBackRequestArguments: <Nothing>\n");
}

// A record with a single field folds onto its header line when the field's value fits on one line.
// Folding applies at depth too, so the request's arguments field holds label, record name and
// value together.
TEST(ProtocolFormat, OneFieldRecordsFold) {
  ReverseContinueRequestArguments a{3};
  EXPECT_EQ(logText(a), "ReverseContinueRequestArguments: threadIdReverseContinueRequestArguments: 3\n");
  ReverseContinueRequest r{1, "request", "reverseContinue", a};
  EXPECT_NE(logText(r).find("  argumentsReverseContinueRequest: ReverseContinueRequestArguments: "
                            "threadIdReverseContinueRequestArguments: 3\n"),
            std::string::npos);
  EXPECT_EQ(logText(RestartFrameRequestArguments{3}),
            "RestartFrameRequestArguments: frameIdRestartFrameRequestArguments: 3\n");
  // An empty list counts as a one-line value, so this record still folds; a filled list of records
  // does not, as VariablesListLayout shows.
  EXPECT_EQ(logText(VariablesResponseBody{}), "VariablesResponseBody: variablesVariablesResponseBody: []\n");
}

// Whether a one-field record folds depends on the value it holds. With no error it takes one line,
// but a present Message has several fields, so the body and the error label both break onto new
// lines.
TEST(ProtocolFormat, ErrorResponseBody) {
  EXPECT_EQ(logText(ErrorResponseBody{}), "ErrorResponseBody: errorErrorResponseBody: <Nothing>\n");
  ErrorResponseBody b{defaultMessage};
  // The format text is empty, so its label ends at the colon with no trailing space. The two flags
  // are optionals that hold a value and print without any wrapper.
  EXPECT_EQ(logText(b),
            "ErrorResponseBody:\n"
            "  errorErrorResponseBody:\n"
            "    Message:\n"
            "      idMessage: 0\n"
            "      formatMessage:\n"
            "      variablesMessage: <Nothing>\n"
            "      sendTelemetryMessage: False\n"
            "      showUserMessage: True\n"
            "      urlMessage: <Nothing>\n"
            "      urlLabelMessage: <Nothing>\n");
}

// A list of multi-line records opens with a bracket before the first item, puts the comma before
// each later item and closes on its own line. All three marks share column 4, and item fields sit
// at column 6, measured from the list and not from the record name after the bracket.
TEST(ProtocolFormat, VariablesListLayout) {
  Variable x = defaultVariable;
  x.nameVariable = "x";
  x.valueVariable = "5";
  x.typeVariable = "int";
  x.evaluateNameVariable = "x";
  Variable s = defaultVariable;
  s.nameVariable = "s";
  s.valueVariable = "Pair 1 2";
  s.typeVariable = "pair int int";
  s.variablesReferenceVariable = 7;
  s.namedVariablesVariable = 2;
  EXPECT_EQ(logText(VariablesResponseBody{{x, s}}),
            "VariablesResponseBody:\n"
            "  variablesVariablesResponseBody:\n"
            "    [Variable:\n"
            "      nameVariable: x\n"
            "      valueVariable: 5\n"
            "      typeVariable: int\n"
            "      presentationHintVariable: <Nothing>\n"
            "      evaluateNameVariable: x\n"
            "      variablesReferenceVariable: 0\n"
            "      namedVariablesVariable: <Nothing>\n"
            "      indexedVariablesVariable: <Nothing>\n"
            "      __vscodeVariableMenuContextVariable: <Nothing>\n"
            "    , Variable:\n"
            "      nameVariable: s\n"
            "      valueVariable: Pair 1 2\n"
            "      typeVariable: pair int int\n"
            "      presentationHintVariable: <Nothing>\n"
            "      evaluateNameVariable: <Nothing>\n"
            "      variablesReferenceVariable: 7\n"
            "      namedVariablesVariable: 2\n"
            "      indexedVariablesVariable: <Nothing>\n"
            "      __vscodeVariableMenuContextVariable: <Nothing>\n"
            "    ]\n");
}

// Text is laid out by its number of lines: none leaves a bare label, one goes after the label, and
// two or more each take a line indented two past the label. A newline ends a line instead of
// starting another, which decides the cases below.
TEST(ProtocolFormat, TextValuesAndLines) {
  NextResponse r{};
  r.messageNextResponse = "";
  EXPECT_NE(logText(r).find("  messageNextResponse:\n"), std::string::npos);
  r.messageNextResponse = "a\nb";
  EXPECT_NE(logText(r).find("  messageNextResponse:\n    a\n    b\n"), std::string::npos);
  // One newline is one empty line, so the inline form applies and the space after the colon stays.
  // The empty string above has no lines and gets no space.
  r.messageNextResponse = "\n";
  EXPECT_NE(logText(r).find("  messageNextResponse: \n"), std::string::npos);
  r.messageNextResponse = "a\n";
  EXPECT_NE(logText(r).find("  messageNextResponse: a\n"), std::string::npos);
  // The two newlines end two lines, a and an empty one, so the block form is used and the empty
  // line still carries its four spaces.
  r.messageNextResponse = "a\n\n";
  EXPECT_NE(logText(r).find("  messageNextResponse:\n    a\n    \n"), std::string::npos);
  r.messageNextResponse = "a\rb";
  EXPECT_NE(logText(r).find("  messageNextResponse: a\rb\n"), std::string::npos);
  r.seqNextResponse = -5;
  EXPECT_NE(logText(r).find("  seqNextResponse: -5\n"), std::string::npos);
  // The smallest Int has no positive counterpart in 64 bits, so printing a sign and then the
  // negated value would overflow.
  r.seqNextResponse = INT64_MIN;
  EXPECT_NE(logText(r).find("  seqNextResponse: -9223372036854775808\n"), std::string::npos);
}

TEST(ProtocolFormat, LibraryRecords) {
  EXPECT_EQ(logText(ExitedEventBody{0}), "ExitedEventBody: exitCodeExitedEventBody: 0\n");
  EXPECT_EQ(logText(ContinuedEvent{3, "event", "continued", {1, true}}),
            "ContinuedEvent:\n"
            "  seqContinuedEvent: 3\n"
            "  typeContinuedEvent: event\n"
            "  eventContinuedEvent: continued\n"
            "  bodyContinuedEvent:\n"
            "    ContinuedEventBody:\n"
            "      threadIdContinuedEventBody: 1\n"
            "      allThreadsContinuedContinuedEventBody: True\n");
  // Each item folds to one line, yet the list of records still gets one line per item. The list of
  // plain texts in the next check stays inline and unquoted.
  EXPECT_EQ(logText(CompletionsResponseBody{{{"a"}, {"b"}}}),
            "CompletionsResponseBody:\n"
            "  targetsCompletionsResponseBody:\n"
            "    [CompletionsItem: labelCompletionsItem: a\n"
            "    , CompletionsItem: labelCompletionsItem: b\n"
            "    ]\n");
  EXPECT_EQ(logText(VariablePresentationHint{"property", {"readOnly", "static"}, "public"}),
            "VariablePresentationHint:\n"
            "  kindVariablePresentationHint: property\n"
            "  attributesVariablePresentationHint: [readOnly, static]\n"
            "  visibilityVariablePresentationHint: public\n");
  // The header name can differ from the C++ type: it reads PauseArguments, while the label keeps
  // the suffix PauseRequestArguments.
  EXPECT_EQ(logText(PauseRequestArguments{1}), "PauseArguments: threadIdPauseRequestArguments: 1\n");
  TerminateRequest t{4, "request", "terminate", std::nullopt};
  EXPECT_EQ(logText(t),
            "TerminateRequest:\n"
            "  seqTerminateRequest: 4\n"
            "  typeTerminateRequest: request\n"
            "  commandTerminateRequest: terminate\n"
            "  argumentsTerminateRequest: <Nothing>\n");
  t.argumentsTerminateRequest = TerminateRequestArguments{};
  EXPECT_NE(logText(t).find("  argumentsTerminateRequest: TerminateArguments: "
                            "restartTerminateRequestArguments: <Nothing>\n"),
            std::string::npos);
  LaunchRequestArguments l{};
  // Entries are given as B then A and print as A then B, so the output follows key order, not
  // insertion order.
  l.interpreterEnvLaunchRequestArguments = {{"B", "2"}, {"A", "1"}};
  EXPECT_NE(logText(l).find(": {A: 1, B: 2}\n"), std::string::npos);
  EXPECT_EQ(logText(lib::StackTraceRequestArguments{1, std::nullopt, 20}),
            "StackTraceRequestArguments:\n"
            "  threadIdStackTraceRequestArguments: 1\n"
            "  startFrameStackTraceRequestArguments: <Nothing>\n"
            "  levelsStackTraceRequestArguments: 20\n");
  // An empty text inside an inline list leaves nothing before its comma, so the list opens with
  // bracket and comma.
  List<Text> l2{"", "x"};
  SetExceptionBreakpointsRequestArguments e{l2};
  EXPECT_EQ(logText(e), "SetExceptionBreakpointsRequestArguments: filtersSetExceptionBreakpointsRequestArguments: [, x]\n");
}

TEST(ProtocolFormat, StoppedAndInvalidated) {
  InvalidatedEvent e{4, "event", "invalidated", {{"all"}, std::nullopt, 7}};
  EXPECT_EQ(logText(e),
            "InvalidatedEvent:\n"
            "  seqInvalidatedEvent: 4\n"
            "  typeInvalidatedEvent: event\n"
            "  eventInvalidatedEvent: invalidated\n"
            "  bodyInvalidatedEvent:\n"
            "    InvalidatedEventBody:\n"
            "      areasInvalidatedEventBody: [all]\n"
            "      threadIdInvalidatedEventBody: <Nothing>\n"
            "      stackFrameIdInvalidatedEventBody: 7\n");
  // Description and text are empty, not absent, so they give bare labels where an absent optional
  // would print the Nothing marker.
  StoppedEventBody b{"step", "", 1, "", true, {3, 5}};
  EXPECT_EQ(logText(b),
            "StoppedEventBody:\n"
            "  reasonStoppedEventBody: step\n"
            "  descriptionStoppedEventBody:\n"
            "  threadIdStoppedEventBody: 1\n"
            "  textStoppedEventBody:\n"
            "  allThreadsStoppedStoppedEventBody: True\n"
            "  hitBreakpointIdsStoppedEventBody: [3, 5]\n");
}

TEST(ProtocolFormat, StackTraceResponse) {
  StackTraceResponse r = defaultStackTraceResponse;
  r.seqStackTraceResponse = 4;
  r.request_seqStackTraceResponse = 3;
  r.successStackTraceResponse = true;
  EXPECT_EQ(logText(r),
            "StackTraceResponse:\n"
            "  seqStackTraceResponse: 4\n"
            "  typeStackTraceResponse: response\n"
            "  request_seqStackTraceResponse: 3\n"
            "  successStackTraceResponse: True\n"
            "  commandStackTraceResponse: stackTrace\n"
            "  messageStackTraceResponse:\n"
            "  bodyStackTraceResponse:\n"
            "    StackTraceResponseBody:\n"
            "      stackFramesStackTraceResponseBody: []\n"
            "      totalFramesStackTraceResponseBody: 0\n");
  // The source is a record held by value, so it prints in full even when nothing is set. After the
  // nested block the remaining fields return to column 2.
  StackFrame f = defaultStackFrame;
  EXPECT_EQ(logText(f),
            "StackFrame:\n"
            "  idStackFrame: 0\n"
            "  nameStackFrame:\n"
            "  sourceStackFrame:\n"
            "    Source:\n"
            "      nameSource: <Nothing>\n"
            "      pathSource:\n"
            "      sourceReferenceSource: <Nothing>\n"
            "      origineSource: <Nothing>\n"
            "  lineStackFrame: 0\n"
            "  columnStackFrame: 0\n"
            "  endLineStackFrame: 0\n"
            "  endColumnStackFrame: 0\n"
            "  canRestartStackFrame: False\n");
}

TEST(ProtocolFormat, InitializeBodyHasSixteenLines) {
  std::string t = logText(defaultInitializeResponseBody);
  // Sixteen fields, each on one line in the default body, plus the header line make 17 newlines.
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 17);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(t.rfind("InitializeResponseBody:\n", 0), 0u);
}

}  // namespace protocol_format_test
}  // namespace
}  // namespace tarvek::debugger::protocol
