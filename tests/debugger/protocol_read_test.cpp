// Text readers of the DAP records.
#include <gtest/gtest.h>

#include "tarvek/debugger/protocol/dap.hpp"
#include "support/bounds.hpp"

namespace tarvek::debugger::protocol {
namespace {
namespace protocol_read_test {

// Returns each parse of a record at the start of the text, paired with the text left after it. An
// empty result means no parse, and the precedence says how tightly the surrounding context binds.
template <class R>
std::vector<std::pair<R, std::string>> rd(std::string_view text, int prec = 0) {
  return readFromText<R>(prec, text);
}

// Accepts the text only if there is exactly one parse and it uses up the whole input. An empty
// optional covers no parse, several parses and leftover text alike, so tests that must tell these
// apart call rd.
template <class R>
std::optional<R> one(std::string_view text, int prec = 0) {
  auto rs = readFromText<R>(prec, text);
  if (rs.size() != 1 || !rs[0].second.empty()) return std::nullopt;
  return rs[0].first;
}

Breakpoint sampleBreakpoint() {
  Breakpoint b = defaultBreakpoint;
  b.idBreakpoint = 4;
  b.verifiedBreakpoint = true;
  // These characters need care in a quoted form. The 1 after the accented letter must not join its
  // decimal escape, 233, and the H after 0x0e must not turn the escape SO into SOH.
  b.messageBreakpoint = "two\nlines \"q\" \\ \u00e9" "1 \x0eH";
  b.sourceBreakpoint = Source{"c.tz", "/tmp/c.tz", -2, std::nullopt};
  b.lineBreakpoint = -5;
  return b;
}

// Writes the value at precedence 0 and 11 and reads each text back at both, so parentheses added
// by the writer may not affect the result. A failed ASSERT leaves this helper only; the calling
// test goes on with its next record.
template <class R>
void roundTrip(const R& r) {
  for (int prec : {0, 11}) {
    std::string text;
    showsPrec(text, prec, r);
    auto back = one<R>(text, 0);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, r) << text;
    EXPECT_EQ(one<R>(text, 11), r) << text;
  }
}

TEST(ProtocolRead, RoundTripsEveryReadableRecord) {
  roundTrip(defaultInvalidatedEvent);
  roundTrip(InvalidatedEventBody{{"stacks", "x"}, 3, -1});
  roundTrip(defaultStoppedEvent);
  roundTrip(StoppedEventBody{"step", "d", 1, "t", false, {3, -5}});
  StackFrame f = defaultStackFrame;
  f.nameStackFrame = "main";
  f.sourceStackFrame.nameSource = "x";
  roundTrip(f);
  StackTraceResponse st = defaultStackTraceResponse;
  st.bodyStackTraceResponse.stackFramesStackTraceResponseBody = {f, defaultStackFrame};
  st.bodyStackTraceResponse.totalFramesStackTraceResponseBody = 2;
  roundTrip(st);
  roundTrip(st.bodyStackTraceResponse);
  Variable v = defaultVariable;
  v.presentationHintVariable = VariablePresentationHint{"property", {"readOnly"}, "public"};
  v.__vscodeVariableMenuContextVariable = "address";
  v.namedVariablesVariable = -3;
  roundTrip(v);
  VariablesResponse vr = defaultVariablesResponse;
  vr.bodyVariablesResponse.variablesVariablesResponseBody = {v, defaultVariable};
  roundTrip(vr);
  roundTrip(vr.bodyVariablesResponse);
  roundTrip(defaultRestartFrameResponse);
  roundTrip(RestartFrameRequest{3, "request", "restartFrame", {7}});
  roundTrip(RestartFrameRequestArguments{-1});
  SetBreakpointsResponse sb = defaultSetBreakpointsResponse;
  sb.bodySetBreakpointsResponse.breakpointsSetBreakpointsResponseBody = {sampleBreakpoint(), defaultBreakpoint};
  roundTrip(sb);
  roundTrip(sb.bodySetBreakpointsResponse);
  roundTrip(sampleBreakpoint());
  roundTrip(defaultReverseContinueResponse);
  roundTrip(ReverseContinueRequest{1, "request", "reverseContinue", {2}});
  roundTrip(ReverseContinueRequestArguments{9});
  roundTrip(Source{std::nullopt, "p", 5, "o"});
}

TEST(ProtocolRead, ParenthesesAndPrecedence) {
  const char* bare = "ReverseContinueRequestArguments {threadIdReverseContinueRequestArguments = 7}";
  EXPECT_TRUE(one<ReverseContinueRequestArguments>(bare));
  std::string wrapped = std::string("(  (") + bare + " ) )";
  EXPECT_EQ(one<ReverseContinueRequestArguments>(wrapped)->threadIdReverseContinueRequestArguments, 7);
  // A bare record reads in contexts up to precedence 11 but not at 12. Parentheses reset the
  // precedence for what they enclose, which is why the wrapped text still reads there.
  EXPECT_TRUE(rd<ReverseContinueRequestArguments>(bare, 12).empty());
  EXPECT_EQ(rd<ReverseContinueRequestArguments>(wrapped, 12).size(), 1u);
  EXPECT_EQ(one<ReverseContinueRequestArguments>(
                "ReverseContinueRequestArguments{threadIdReverseContinueRequestArguments=7}")
                ->threadIdReverseContinueRequestArguments,
            7);
  // Reading stops right after the last closing parenthesis, and even the spaces that follow are
  // handed back unread. That is why the helper one refuses text with trailing spaces.
  auto rest = rd<ReverseContinueRequestArguments>(std::string("((") + bare + "))  x");
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].second, "  x");
  auto words = rd<ReverseContinueRequestArguments>(std::string(bare) + " and more");
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].second, " and more");
  EXPECT_TRUE(one<VariablesResponseBody>("VariablesResponseBody{variablesVariablesResponseBody=[]}"));
}

TEST(ProtocolRead, Integers) {
  auto thread = [](std::string_view v) -> std::optional<Int> {
    auto r = one<ReverseContinueRequestArguments>(
        "ReverseContinueRequestArguments {threadIdReverseContinueRequestArguments " + std::string(v) + "}");
    if (!r) return std::nullopt;
    return r->threadIdReverseContinueRequestArguments;
  };
  // Without a space the equals and minus signs read as one operator token, so the field has no
  // equals sign and the record fails.
  EXPECT_EQ(thread("=-1"), std::nullopt);
  EXPECT_EQ(thread("= -1"), -1);
  EXPECT_EQ(thread("= - 1"), -1);
  EXPECT_EQ(thread("= (-1)"), -1);
  EXPECT_EQ(thread("= 1.0"), std::nullopt);
  EXPECT_EQ(thread("= 1e3"), std::nullopt);
  EXPECT_EQ(thread("= 0x10"), 16);
  EXPECT_EQ(thread("= 0x1F"), 31);
  EXPECT_EQ(thread("= 0o10"), 8);
  // Values beyond 64 bits wrap modulo 2^64 instead of failing: 2^64 + 1 gives 1, 2^64 gives 0,
  // 2^63 gives the smallest Int, and -(2^63 + 1) gives the largest.
  EXPECT_EQ(thread("= 18446744073709551617"), 1);
  EXPECT_EQ(thread("= 18446744073709551616"), 0);
  EXPECT_EQ(thread("= 9223372036854775808"), INT64_MIN);
  EXPECT_EQ(thread("= -9223372036854775809"), INT64_MAX);
  EXPECT_EQ(thread("= +1"), std::nullopt);
  EXPECT_EQ(thread("= ((3))"), 3);
}

// Fields must all be present, in declaration order and under their full suffixed names. Each text
// departs from the accepted form in one way, and an empty result from rd proves there is no parse,
// not merely leftover text.
TEST(ProtocolRead, FieldShapeErrors) {
  EXPECT_TRUE(rd<ReverseContinueRequest>("ReverseContinueRequest {seqReverseContinueRequest = 1, "
                                         "typeReverseContinueRequest = \"r\", commandReverseContinueRequest = \"c\"}")
                  .empty());  // missing field
  EXPECT_TRUE(rd<ReverseContinueRequest>(
                  "ReverseContinueRequest {typeReverseContinueRequest = \"r\", seqReverseContinueRequest = 1, "
                  "commandReverseContinueRequest = \"c\", argumentsReverseContinueRequest = "
                  "ReverseContinueRequestArguments {threadIdReverseContinueRequestArguments = 1}}")
                  .empty());  // swapped
  EXPECT_TRUE(rd<ReverseContinueRequestArguments>("ReverseContinueRequestArguments {threadId = 1}").empty());
  EXPECT_TRUE(rd<ReverseContinueRequestArguments>("ReverseContinueRequestArguments {threadIdReverseContinueRequestArguments = 1,}").empty());
  EXPECT_TRUE(rd<ReverseContinueRequestArguments>("reverseContinueRequestArguments {threadIdReverseContinueRequestArguments = 1}").empty());
  EXPECT_TRUE(rd<ReverseContinueRequestArguments>("(ReverseContinueRequestArguments {threadIdReverseContinueRequestArguments = 1}").empty());
  EXPECT_TRUE(rd<VariablesResponseBody>("VariablesResponseBody {variables = []}").empty());
}

// Builds a breakpoint text in which only the line and the message vary. Both are pasted in as they
// are, so a message must bring its own quotes or brackets.
std::string breakpointText(std::string_view line, std::string_view message = "\"\"") {
  return "Breakpoint {idBreakpoint = Nothing, verifiedBreakpoint = False, messageBreakpoint = " +
         std::string(message) +
         ", sourceBreakpoint = Source {nameSource = Nothing, pathSource = \"\", sourceReferenceSource = Nothing, "
         "origineSource = Nothing}, lineBreakpoint = " +
         std::string(line) + ", columnBreakpoint = Nothing, endLineBreakpoint = Nothing, endColumnBreakpoint = Nothing}";
}

TEST(ProtocolRead, OptionalsAndTexts) {
  EXPECT_EQ(one<Breakpoint>(breakpointText("Nothing"))->lineBreakpoint, std::nullopt);
  EXPECT_EQ(one<Breakpoint>(breakpointText("(Nothing)"))->lineBreakpoint, std::nullopt);
  EXPECT_EQ(one<Breakpoint>(breakpointText("Just 5"))->lineBreakpoint, 5);
  EXPECT_EQ(one<Breakpoint>(breakpointText("Just (-5)"))->lineBreakpoint, -5);
  EXPECT_EQ(one<Breakpoint>(breakpointText("Just -5"))->lineBreakpoint, -5);
  EXPECT_EQ(one<Breakpoint>(breakpointText("(Just 5)"))->lineBreakpoint, 5);
  // The field is an optional of Int with one layer, so a bare number, a Just without a value and a
  // nested Just all fail.
  EXPECT_FALSE(one<Breakpoint>(breakpointText("5")));
  EXPECT_FALSE(one<Breakpoint>(breakpointText("Just")));
  EXPECT_FALSE(one<Breakpoint>(breakpointText("Just (Just 5)")));
  EXPECT_EQ(one<Breakpoint>(breakpointText("Nothing", "\"a\\nb\""))->messageBreakpoint, "a\nb");
  EXPECT_EQ(one<Breakpoint>(breakpointText("Nothing", "['h','i']"))->messageBreakpoint, "hi");
  // The empty separator ends the decimal escape: 233 is the accented letter and 1 is a plain
  // digit. Joined together they would read as escape 2331.
  EXPECT_EQ(one<Breakpoint>(breakpointText("Nothing", "\"\\233\\&1\""))->messageBreakpoint, "\u00e9" "1");
  EXPECT_EQ(one<Breakpoint>(breakpointText("Nothing", "\"a\\&b\\   \\c\""))->messageBreakpoint, "abc");
  // SOH is 0x01 and is preferred over the shorter SO; SO alone is 0x0e, control A is 0x01,
  // hexadecimal 41 and octal 101 are both 65, the letter A, and DEL is 0x7f.
  EXPECT_EQ(one<Breakpoint>(breakpointText("Nothing", "\"\\SOH\\SO\\^A\\x41\\o101\\DEL\""))->messageBreakpoint,
            "\x01\x0e\x01" "AA\x7f");
  // 1114112 is 0x110000, one past the largest Unicode code point, so the escape is refused.
  EXPECT_FALSE(one<Breakpoint>(breakpointText("Nothing", "\"\\1114112\"")));
  // A parenthesised character list gives two parses, so the count is checked with rd; the helper
  // one would report a failure.
  EXPECT_EQ(rd<Breakpoint>(breakpointText("Nothing", "(['a'])")).size(), 2u);
  EXPECT_FALSE(one<Breakpoint>(breakpointText("Nothing", "\"\\q\"")));
}

TEST(ProtocolRead, DeepParenthesesReadOnANormalStack) {
  // A reader that used stack for each open parenthesis would need 100000 nested calls here. The
  // nesting is tried around a whole record, a negative number and a character inside a list.
  const std::size_t n = 100000;
  auto wrap = [&](const std::string& s) { return std::string(n, '(') + s + std::string(n, ')'); };
  const std::string bare = "ReverseContinueRequestArguments {threadIdReverseContinueRequestArguments = ";
  test::onNormalStack([&] {
    EXPECT_EQ(one<ReverseContinueRequestArguments>(wrap(bare + "7}"))->threadIdReverseContinueRequestArguments, 7);
    EXPECT_EQ(one<ReverseContinueRequestArguments>(bare + wrap("-7") + "}")->threadIdReverseContinueRequestArguments,
              -7);
    EXPECT_FALSE(one<ReverseContinueRequestArguments>(wrap(bare + "7}") + ")"));
    EXPECT_EQ(one<Breakpoint>(breakpointText("Nothing", "[" + wrap("'h'") + ",'i']"))->messageBreakpoint, "hi");
  });
}

TEST(ProtocolRead, Lists) {
  EXPECT_TRUE(one<SetBreakpointsResponseBody>("SetBreakpointsResponseBody {breakpointsSetBreakpointsResponseBody = []}"));
  auto two = one<SetBreakpointsResponseBody>("SetBreakpointsResponseBody {breakpointsSetBreakpointsResponseBody = [" +
                                             breakpointText("Just 1") + ", " + breakpointText("Just 2") + "]}");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->breakpointsSetBreakpointsResponseBody.size(), 2u);
  EXPECT_EQ(two->breakpointsSetBreakpointsResponseBody[1].lineBreakpoint, 2);
  // An element must follow each comma and precede the first, so a trailing comma and a lone comma
  // both fail.
  EXPECT_FALSE(one<SetBreakpointsResponseBody>("SetBreakpointsResponseBody {breakpointsSetBreakpointsResponseBody = [" +
                                               breakpointText("Just 1") + ",]}"));
  EXPECT_FALSE(one<SetBreakpointsResponseBody>("SetBreakpointsResponseBody {breakpointsSetBreakpointsResponseBody = [,]}"));
  // A list also reads without an enclosing record. Its elements may be parenthesised one by one,
  // and the text after the closing bracket is returned.
  auto list = readListFromText<RestartFrameRequestArguments>(
      "[RestartFrameRequestArguments {frameIdRestartFrameRequestArguments = 1},(RestartFrameRequestArguments "
      "{frameIdRestartFrameRequestArguments = 2})] rest");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first.size(), 2u);
  EXPECT_EQ(list[0].second, " rest");
}

}  // namespace protocol_read_test
}  // namespace
}  // namespace tarvek::debugger::protocol

namespace tarvek::debugger::protocol {
namespace {
namespace protocol_read_test {

// The last field's name is a parameter so that a misspelled one can be tried. The named-variables
// count is fixed at Just (-2), a negative number inside an optional.
std::string variableText(std::string_view hint, std::string_view evaluate, std::string_view menuField) {
  return "Variable {nameVariable = \"x\", valueVariable = \"5\", typeVariable = \"int\", presentationHintVariable = " +
         std::string(hint) + ", evaluateNameVariable = " + std::string(evaluate) +
         ", variablesReferenceVariable = 0, namedVariablesVariable = Just (-2), indexedVariablesVariable = Nothing, " +
         std::string(menuField) + " = Nothing}";
}

TEST(ProtocolRead, VariableForms) {
  const std::string hint =
      "VariablePresentationHint {kindVariablePresentationHint = \"data\", attributesVariablePresentationHint = "
      "[\"static\"], visibilityVariablePresentationHint = \"public\"}";
  const VariablePresentationHint expected{"data", {"static"}, "public"};
  // A record after Just needs no parentheses, because it still reads at precedence 11, that of an
  // argument. The four spellings must each give exactly one parse, so redundant parentheses may
  // not multiply the results.
  for (const std::string& h : {"Just " + hint, "Just (" + hint + ")", "Just ((" + hint + "))", "(Just " + hint + ")"}) {
    auto v = readFromText<Variable>(0, variableText(h, "Nothing", "__vscodeVariableMenuContextVariable"));
    ASSERT_EQ(v.size(), 1u) << h;
    EXPECT_EQ(v[0].first.presentationHintVariable, expected);
    EXPECT_EQ(v[0].first.namedVariablesVariable, -2);
  }
  auto chars = readFromText<Variable>(0, variableText("Nothing", "Just ['a','b']", "__vscodeVariableMenuContextVariable"));
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].first.evaluateNameVariable, "ab");
  // This name has one leading underscore fewer than the field, and a wrong last name rejects the
  // whole record.
  EXPECT_TRUE(readFromText<Variable>(0, variableText("Nothing", "Nothing", "_vscodeVariableMenuContextVariable")).empty());
  EXPECT_TRUE(readFromText<Variable>(0, variableText("just 1", "Nothing", "__vscodeVariableMenuContextVariable")).empty());
  // Field order is enforced inside the nested record too, and its failure leaves the outer
  // Variable with no parse.
  const std::string swapped =
      "VariablePresentationHint {attributesVariablePresentationHint = [], kindVariablePresentationHint = \"data\", "
      "visibilityVariablePresentationHint = \"public\"}";
  EXPECT_TRUE(readFromText<Variable>(0, variableText("Just " + swapped, "Nothing", "__vscodeVariableMenuContextVariable")).empty());
}

}  // namespace protocol_read_test
}  // namespace
}  // namespace tarvek::debugger::protocol
