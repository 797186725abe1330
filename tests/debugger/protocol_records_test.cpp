/*
 * Checks the values the protocol records start out with, the message helper, record equality and
 * the field descriptions that describe returns. The default objects are shared, but the tests only
 * read them and change local values, so they need no order among themselves. A description gives a
 * record's constructor and type name with a counted array of fields, and a field has both its C++
 * name and a shorter key.
 */
#include <gtest/gtest.h>

#include "tarvek/debugger/protocol/dap.hpp"

namespace tarvek::debugger::protocol {
namespace {
namespace protocol_records_test {

TEST(ProtocolRecords, EventDefaults) {
  EXPECT_EQ(defaultStoppedEventBody.reasonStoppedEventBody, "breakpoint");
  EXPECT_EQ(defaultStoppedEventBody.threadIdStoppedEventBody, 0);
  EXPECT_TRUE(defaultStoppedEventBody.allThreadsStoppedStoppedEventBody);
  EXPECT_TRUE(defaultStoppedEventBody.hitBreakpointIdsStoppedEventBody.empty());
  EXPECT_EQ(defaultStoppedEvent.eventStoppedEvent, "stopped");
  EXPECT_EQ(defaultInvalidatedEventBody.areasInvalidatedEventBody, List<Text>{"all"});
  EXPECT_FALSE(defaultInvalidatedEventBody.threadIdInvalidatedEventBody);
  EXPECT_EQ(defaultInvalidatedEvent.eventInvalidatedEvent, "invalidated");
  EXPECT_EQ(defaultOutputEvent.bodyOutputEvent, defaultOutputEventBody);
  EXPECT_EQ(defaultOutputEventBody.categoryOutputEventBody, "console");
  EXPECT_FALSE(defaultOutputEventBody.sourceOutputEventBody);
  EXPECT_FALSE(defaultOutputEventBody.lineOutputEventBody);
  EXPECT_EQ(defaultOutputEvent.typeOutputEvent, "event");
}

// Success does not start out the same everywhere: the two step responses begin as true, while
// RestartFrame and the generic Response begin as false, so code that reuses a default must know
// which one it has.
TEST(ProtocolRecords, ResponseDefaults) {
  EXPECT_TRUE(defaultStepBackResponse.successStepBackResponse);
  EXPECT_TRUE(defaultStepOutResponse.successStepOutResponse);
  EXPECT_FALSE(defaultRestartFrameResponse.successRestartFrameResponse);
  EXPECT_FALSE(defaultResponse.successResponse);
  EXPECT_EQ(defaultResponse.typeResponse, "response");
  EXPECT_EQ(defaultResponse.commandResponse, "");
  EXPECT_EQ(defaultStackTraceResponse.commandStackTraceResponse, "stackTrace");
  EXPECT_EQ(defaultVariablesResponse.commandVariablesResponse, "variables");
  EXPECT_EQ(defaultSetBreakpointsResponse.commandSetBreakpointsResponse, "setBreakpoints");
  EXPECT_EQ(defaultReverseContinueResponse.commandReverseContinueResponse, "reverseContinue");
  EXPECT_EQ(defaultInitializeResponse.commandInitializeResponse, "initialize");
  EXPECT_EQ(defaultInitializeResponse.bodyInitializeResponse, defaultInitializeResponseBody);
  EXPECT_EQ(defaultErrorResponse.commandErrorResponse, "");
  EXPECT_FALSE(defaultErrorResponse.messageErrorResponse);
  EXPECT_FALSE(defaultErrorResponseBody.errorErrorResponseBody);
  // Both flags are optionals, and comparing with a full optional checks the stored value;
  // EXPECT_FALSE on the optional itself would only test whether a value is absent.
  EXPECT_EQ(defaultMessage.sendTelemetryMessage, std::optional<bool>(false));
  EXPECT_EQ(defaultMessage.showUserMessage, std::optional<bool>(true));
  EXPECT_FALSE(defaultMessage.variablesMessage);
  EXPECT_EQ(defaultStackFrame.endLineStackFrame, 0);
  EXPECT_FALSE(defaultStackFrame.canRestartStackFrame);
  EXPECT_FALSE(defaultBreakpoint.idBreakpoint);
  EXPECT_FALSE(defaultBreakpoint.verifiedBreakpoint);
  EXPECT_EQ(defaultRestartFrameRequestArguments.frameIdRestartFrameRequestArguments, 0);
  EXPECT_EQ(defaultReverseContinueRequestArguments.threadIdReverseContinueRequestArguments, 0);
}

TEST(ProtocolRecords, MkMessage) {
  EXPECT_EQ(mkMessage("A", "b").formatMessage, "A: b");
  // The separator stays even when the second part is empty.
  EXPECT_EQ(mkMessage("Title", "").formatMessage, "Title: ");
  // Putting the default format text back must restore equality, which shows that mkMessage changes
  // no other field.
  Message m = mkMessage("x", "y");
  m.formatMessage = defaultMessage.formatMessage;
  EXPECT_EQ(m, defaultMessage);
}

TEST(ProtocolRecords, Equality) {
  // Neither record has an initialiser here, so they compare equal only because the type gives its
  // own members starting values.
  StoppedEventBody a, b;
  EXPECT_EQ(a, b);
  b.hitBreakpointIdsStoppedEventBody = {1};
  EXPECT_NE(a, b);
  Variable v, w;
  w.evaluateNameVariable = "";
  EXPECT_NE(v, w);  // present empty text differs from absent
  ErrorResponse e1, e2;
  EXPECT_EQ(e1, e2);
}

TEST(ProtocolRecords, Descriptions) {
  const RecordDesc& d = describe<Variable>();
  EXPECT_STREQ(d.constructor, "Variable");
  EXPECT_STREQ(d.typeName, "Tarvek.Debugger.Protocol.DAP.Variable");
  // Nine fields must exist before index 8 is used, hence an assertion that stops the test.
  ASSERT_EQ(d.count, 9u);
  EXPECT_STREQ(d.fields[8].name, "__vscodeVariableMenuContextVariable");
  EXPECT_STREQ(d.fields[8].key, "__vscodeVariableMenuContext");
  const RecordDesc& t = describe<TerminateRequestArguments>();
  // The constructor name may differ from the C++ type name, and it is the one logText prints as
  // the header. The key instead drops the C++ type name from the field name, so
  // restartTerminateRequestArguments gives restart.
  EXPECT_STREQ(t.constructor, "TerminateArguments");
  EXPECT_STREQ(t.typeName, "Quenda.DAP.TerminateRequestArguments");
  EXPECT_STREQ(t.fields[0].key, "restart");
  EXPECT_EQ(describe<ErrorResponse>().count, 6u);
  EXPECT_EQ(describe<InitializeResponseBody>().count, 16u);
  EXPECT_EQ(describe<lib::InitializeResponseBody>().count, 16u);
  EXPECT_EQ(describe<LaunchRequestArguments>().count, 17u);
  // The key is the field name origineSource with its record suffix removed, spelling included.
  EXPECT_STREQ(describe<Source>().fields[3].key, "origine");
}

}  // namespace protocol_records_test
}  // namespace
}  // namespace tarvek::debugger::protocol
