// Envelopes: request base fields, request decoding by "command", the untagged JSON of
// responses and events, the writer's numbering and framing, log texts and stop reasons.
#include <gtest/gtest.h>

#include "spine_language.hpp"
#include "spine_support.hpp"
#include "tarvek/debugger/dap/codec.hpp"
#include "tarvek/debugger/dap/handlers.hpp"
#include "tarvek/debugger/dap/output.hpp"
#include "tarvek/debugger/dap/server.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::test::dap {
namespace {
namespace envelope_test {

// Unwraps the parse result without looking at it, so pass only text that is valid JSON. Cases
// about unreadable bodies go through requestEntry instead.
Json parse(const std::string& text) { return util::parseJson(text).value(); }

// Takes a RequestBase rather than a template parameter so that callers can pass a braced list such
// as {5, "next"}, from which a template could not deduce a type. showsPrec appends to its first
// argument, hence the fresh string.
std::string showAt(int prec, const RequestBase& r) {
  std::string out;
  tarvek::debugger::dap::showsPrec(out, prec, r);
  return out;
}

// The text form follows Haskell's derived Show. Parentheses appear from precedence 11 on, so 10
// still prints the bare record, and a negative number in a record field gets none.
TEST(EnvelopeRequestBase, TextForm) {
  EXPECT_EQ(showAt(0, {5, "next"}), R"(RequestBase {seqRequestBase = 5, commandRequestBase = "next"})");
  EXPECT_EQ(showAt(11, {5, "next"}), R"((RequestBase {seqRequestBase = 5, commandRequestBase = "next"}))");
  EXPECT_EQ(showAt(10, {-3, ""}), R"(RequestBase {seqRequestBase = -3, commandRequestBase = ""})");
  // The two bytes C3 A9 are one UTF-8 character, code point 233, and it must print as the single
  // decimal escape \233, not as one escape for each byte.
  EXPECT_EQ(showAt(0, {1, "a\"b\\c\n\xC3\xA9"}), R"(RequestBase {seqRequestBase = 1, commandRequestBase = "a\"b\\c\n\233"})");
  // C3 88 is code point 200. As the digit 1 follows, \& has to separate them, or the text would
  // read back as character 2001. Likewise byte 0E prints as \SO, and an H straight after it would
  // turn it into \SOH, a different control character. The C++ literal is split because \x88
  // followed directly by 1 would be taken as one longer hex escape.
  EXPECT_EQ(showAt(0, {1, "\xC3\x88" "1\x0EH"}), R"(RequestBase {seqRequestBase = 1, commandRequestBase = "\200\&1\SO\&H"})");
  EXPECT_NE((RequestBase{1, "a"}), (RequestBase{1, "b"}));
  EXPECT_NE((RequestBase{1, "a"}), (RequestBase{2, "a"}));
}

// Pins the order of the checks: seq is looked up before command, so an empty object reports seq. A
// member holding null counts as present with the wrong type, not as missing. Members the record
// does not know are ignored, whatever their type, and an empty command is accepted.
TEST(EnvelopeRequestBase, Decoding) {
  const std::string rec = "RequestBase of type Tarvek.Debugger.DAP.Types.RequestBase";
  struct Case {
    std::string json;
    std::string error;  // empty: decodes
  } cases[] = {
      {R"({"seq":3,"command":"next"})", ""},
      {R"({"seq":3,"command":"","type":"event","arguments":[]})", ""},
      {R"({})", "Error in $: When parsing the record " + rec + " the key seq was not present."},
      {R"({"seq":3})", "Error in $: When parsing the record " + rec + " the key command was not present."},
      {R"({"command":"next"})", "Error in $: When parsing the record " + rec + " the key seq was not present."},
      {R"({"seq":"3","command":"next"})", "Error in $.seq: parsing Int failed, expected Number, but encountered String"},
      {R"({"seq":null,"command":"next"})", "Error in $.seq: parsing Int failed, expected Number, but encountered Null"},
      {R"({"seq":3,"command":7})", "Error in $.command: expected String, but encountered Number"},
      {R"([])", "Error in $: When parsing the constructor " + rec + " expected Object but got Array."},
  };
  // Each row that decodes must use seq 3, because that value is checked for them all.
  for (const auto& c : cases) {
    auto r = parseRequestBase(parse(c.json));
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.json;
      EXPECT_EQ(r.value().seqRequestBase, 3);
    } else {
      ASSERT_FALSE(r) << c.json;
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
}

// The shared tail of the messages about a missing or non-string command. The names and their order
// are part of the expected text. The test language's own "echo" is not among them, although its
// readers accept it.
const std::string kExpected =
    "expected it to be one of [initialize, disconnect, pause, terminate, launch, setBreakpoints, "
    "setFunctionBreakpoints, setExceptionBreakpoints, configurationDone, threads, stackTrace, scopes, variables, "
    "continue, reverseContinue, next, stepBack, stepIn, stepOut, evaluate, completions, restartFrame, exceptionInfo, "
    "source]";

// The rows climb one step at a time: not an object, no command, a command that is not a string,
// then a string that matches no name. The last gives the test language's own message without the
// list of names, and "Threads" shows that matching is case-sensitive. Numbers are shown as
// doubles, so 5 becomes 5.0.
TEST(EnvelopeRequest, DecodingFailures) {
  TestLanguage language;
  auto readers = language.requestReaders();
  struct Case {
    std::string json;
    std::string error;
  } cases[] = {
      {"[1]", "Error in $: parsing Request failed, expected Object, but encountered Array"},
      {"\"x\"", "Error in $: parsing Request failed, expected Object, but encountered String"},
      {R"({"seq":1})", "Error in $: No 'command' field, " + kExpected},
      {R"({"seq":1,"command":null})", "Error in $: Unexpected non-string 'command' field (Null), " + kExpected},
      {R"({"seq":1,"command":true})", "Error in $: Unexpected non-string 'command' field (Bool True), " + kExpected},
      {R"({"seq":1,"command":5})", "Error in $: Unexpected non-string 'command' field (Number 5.0), " + kExpected},
      {R"({"seq":1,"command":"Threads"})", "Error in $: Unknown test command \"Threads\""},
  };
  for (const auto& c : cases) {
    auto r = parseDAPRequest(readers, parse(c.json));
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().text(), c.error);
  }
}

TEST(EnvelopeRequest, EveryCommandSelectsItsAlternative) {
  TestLanguage language;
  auto readers = language.requestReaders();
  // The position in this array is the index of the alternative in the request variant, and the
  // loop compares the two directly. A new command must therefore go in at the position its
  // alternative has; elsewhere it shifts the expected index of the entries after it.
  const char* commands[] = {"echo", "initialize", "disconnect", "pause", "terminate", "launch",
                            "setBreakpoints", "setFunctionBreakpoints", "setExceptionBreakpoints",
                            "configurationDone", "threads", "stackTrace", "scopes", "variables", "continue",
                            "reverseContinue", "next", "stepBack", "stepIn", "stepOut", "evaluate",
                            "completions", "restartFrame", "exceptionInfo"};
  // Arguments that every record of the table accepts.
  const std::string args =
      R"({"adapterID":"a","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path","threadId":1,)"
      R"("frameId":1,"variablesReference":1,"expression":"e","text":"t","column":1,"filters":[],)"
      R"("breakpoints":[],"source":{"path":"p"}})";
  // One body serves every command, since each record picks the arguments it needs and ignores the
  // others. The added "extra" member is read by no record and so shows that drRaw keeps the
  // complete input.
  for (std::size_t i = 0; i < std::size(commands); ++i) {
    std::string text = std::string(R"({"seq":4,"type":"request","command":")") + commands[i] +
                       R"(","arguments":)" + args + R"(,"extra":[1]})";
    auto r = parseDAPRequest(readers, parse(text));
    ASSERT_TRUE(r) << commands[i] << ": " << r.error().text();
    EXPECT_EQ(r.value().drSpecific.index(), i) << commands[i];
    EXPECT_EQ(r.value().drRaw, parse(text));  // kept whole, with the members no record reads
    // Subtracting 32 turns a lowercase ASCII letter into its capital: 'n' is 110 and 'N' is 78, so
    // "next" must select a name starting with N. Index 0 (echo) and index 5 (launch) are left out
    // of this comparison.
    if (i != 0 && i != 5) {
      EXPECT_EQ(requestAlternativeName(i).substr(0, 1), std::string(1, static_cast<char>(commands[i][0] - 32)));
    }
  }
  auto next = parseDAPRequest(readers, parse(std::string(R"({"seq":4,"type":"request","command":"next","arguments":{"threadId":2,"granularity":"line"}})")));
  ASSERT_TRUE(next);
  // Index 16 is the place of "next" in the array above. std::get raises std::bad_variant_access if
  // another alternative is held.
  const auto& n = std::get<16>(next.value().drSpecific);
  EXPECT_EQ(n.seqNextRequest, 4);
  EXPECT_EQ(n.argumentsNextRequest.granularityNextRequestArguments, std::optional<std::string>("line"));
}

// Once the command matches a known name, the outcome of that record's reader is final. The missing
// arguments are reported with the record's own message, and the request is not offered to the
// language's reader as an unknown command.
TEST(EnvelopeRequest, ARecordThatCannotBeReadFailsWithoutFallingBack) {
  TestLanguage language;
  auto r = parseDAPRequest(language.requestReaders(), parse(R"({"seq":1,"type":"request","command":"initialize"})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Error in $: When parsing the record InitializeRequest of type Quenda.DAP.InitializeRequest the key "
            "arguments was not present.");
}

// Envelopes add nothing to the JSON: an event wrapped as DAPSpecificEvent, and again as DAPEvent,
// gives the same value as the bare record. A reader must therefore tell kinds apart by members
// such as "command" and "event".
TEST(EnvelopeOutput, KindsAreWrittenAsTheirRecords) {
  own::StoppedEvent stopped = own::defaultStoppedEvent;
  stopped.bodyStoppedEvent.reasonStoppedEventBody = "step";
  EXPECT_EQ(dapSpecificEventToJson(DAPSpecificEvent(stopped)), recordToJson(stopped));
  EXPECT_EQ(dapOutputMessageToJson(DAPEvent{DAPSpecificEvent(stopped)}), recordToJson(stopped));
  own::Response general = own::defaultResponse;
  general.commandResponse = "next";
  general.successResponse = true;
  // The alternative is chosen by index, not by the type of the value; 2 is the general response,
  // the same index that reading one back yields.
  EXPECT_EQ(dapOutputMessageToJson(DAPResponse{atAlternative<2, DAPSpecificResponse>(general)}),
            recordToJson(general));
  own::ErrorResponse error = own::defaultErrorResponse;
  Json e = dapSpecificResponseToJson(DAPSpecificResponse(error));
  // An error response carries no seq of its own, so the number on the wire comes from the writer
  // alone.
  EXPECT_EQ(e.find("seq"), nullptr);
  own::RestartFrameResponse restart = own::defaultRestartFrameResponse;
  EXPECT_EQ(dapSpecificResponseToJson(DAPSpecificResponse(restart)).find("body"), nullptr);
  // The language's payload supplies its whole JSON, which need not be an object.
  Json extra = Json::array({1, "x"});
  EXPECT_EQ(dapSpecificResponseToJson(DAPSpecificResponse(ExtraResponse{std::make_shared<TestPayload>(extra)})), extra);
}

// withSeq adds the member or replaces the one already there, so 12 becomes 0. Members come out
// sorted by key, which is why "type" moves from first to last. A value that is not an object has
// no place for the number and comes back unchanged.
TEST(EnvelopeOutput, TheWriterSetsSeqAndFrames) {
  EXPECT_EQ(util::encodeCompact(withSeq(parse(R"({"a":1})"), 7)), R"({"a":1,"seq":7})");
  EXPECT_EQ(util::encodeCompact(withSeq(parse(R"({"type":"event","seq":12,"event":"x"})"), 0)),
            R"({"event":"x","seq":0,"type":"event"})");
  EXPECT_EQ(withSeq(parse("[1]"), 3), parse("[1]"));
  // The header is 16 characters of "Content-Length: ", 2 digits and 4 bytes for the two line ends,
  // 22 in all; with a body of 45 the frame is 67 bytes long.
  std::string body(45, 'x');
  std::string f = frameBody(body);
  EXPECT_EQ(f.size(), 67u);
  EXPECT_EQ(f.substr(0, 22), "Content-Length: 45\r\n\r\n");
  // The length counts bytes, not characters: two quotes, 2 bytes for the first character and 3 for
  // the second make 7, though only four characters are visible.
  EXPECT_EQ(frameBody("\"\xC3\xA9\xE2\x82\xAC\""), "Content-Length: 7\r\n\r\n\"\xC3\xA9\xE2\x82\xAC\"");
}

// Numbers start at 0 and follow the order in the channel. Whatever seq a message was built with is
// overwritten.
TEST(EnvelopeOutput, MessagesAreNumberedInTheOrderTheyLeave) {
  RioContext ctx = newRioContext();
  int fds[2];
  // The writer fills the pipe before anything reads from it, on the same thread. The frames must
  // fit in the pipe's buffer together, or the write would block for good.
  ASSERT_EQ(::pipe(fds), 0);
  for (int i = 0; i < 10; ++i) {
    own::OutputEvent e = own::defaultOutputEvent;
    // A value the writer would not reach here, so a seq left untouched would show up in the
    // comparison with i.
    e.seqOutputEvent = 99;
    e.bodyOutputEvent.outputOutputEventBody = std::to_string(i);
    ctx.rcOutputChan->put(DAPEvent{DAPSpecificEvent(e)});
  }
  ctx.rcOutputChan->put(DAPResponse{DAPSpecificResponse(ExtraResponse{std::make_shared<TestPayload>(Json("bare"))})});
  ctx.rcOutputChan->put(DAPResponse{DAPSpecificResponse(own::defaultErrorResponse)});
  // The channel is closed before the writer starts. It runs on this thread, so no one could add a
  // message or close the channel while it works.
  ctx.rcOutputChan->close();
  writeOutputMessage(ctx, fds[1]);
  ::close(fds[1]);
  // The write end has to be closed by now: a reader of a pipe sees the end of the data only when
  // no write end is open.
  auto frames = splitFrames(drain(fds[0]));
  ::close(fds[0]);
  ASSERT_EQ(frames.size(), 12u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(frames[i].json.find("seq")->asNumber().toInt64(), i);
    EXPECT_EQ(frames[i].json.find("body")->find("output")->asString(), std::to_string(i));
  }
  EXPECT_EQ(frames[10].body, "\"bare\"");  // not an object: unchanged, its number used up
  // The ten events took 0 to 9 and the bare string took 10, so the error response, which had no
  // seq member, gets 11.
  EXPECT_EQ(frames[11].json.find("seq")->asNumber().toInt64(), 11);
}

// Log texts stack the name of each wrapper in front of the text of what it holds, outermost first.
TEST(EnvelopeLogText, KindsAndJson) {
  own::ErrorResponse error = own::defaultErrorResponse;
  std::string t = logText(DAPOutputMessage(DAPResponse{DAPSpecificResponse(error)}));
  EXPECT_EQ(t, "DAPResponse: ErrorResponse: " + own::logText(error));
  own::StepBackRequest sb;
  sb.seqStepBackRequest = 7;
  // The name appears twice because the alternative's name comes first and the record's own text
  // begins with the same word. Each "StepBackRequest:" has 16 characters, and with the space
  // between them that makes 33.
  EXPECT_EQ(logText(DAPSpecificRequest(atAlternative<17, DAPSpecificRequest>(sb))).substr(0, 33),
            "StepBackRequest: StepBackRequest:");
  // Null is the one kind checked here that is written without angle brackets.
  EXPECT_EQ(jsonLogText(Json()), "Null");
  EXPECT_EQ(jsonLogText(Json(true)), "<Bool: True>");
  EXPECT_EQ(jsonLogText(Json("abc")), "<String: abc>");
  EXPECT_EQ(jsonLogText(Json(5)), "<Number: 5.0>");
  TestLanguage language;
  // The log text of a full request shows both the decoded part and the raw JSON. In both,
  // "command" comes before "seq" although the input has them the other way round, since members
  // are kept sorted by key.
  auto r = parseDAPRequest(language.requestReaders(), parse(R"({"seq":1,"command":"echo"})"));
  EXPECT_EQ(logText(r.value()),
            "DAPRequest:\n  drSpecific: ExtraRequest: TestPayload: {\"command\":\"echo\",\"seq\":1}\n"
            "  drRaw: <Object: fromList [(\"command\",String \"echo\"),(\"seq\",Number 1.0)]>\n");
}

// The stop reason depends on the movement and on the command that caused it. At a boundary, going
// forward means past the finish and going backward means the start. A frame restart has no
// direction and counts as reaching the start.
TEST(EnvelopeStop, ReasonFromMovement) {
  using SC = StepCommand<StepParameter>;
  SC next = CNext<StepParameter>{Direction::Forward, {}};
  SC back = CNext<StepParameter>{Direction::Backward, {}};
  SC cont = CContinue{Direction::Forward};
  SC restart = CRestartFrame{0};
  EXPECT_TRUE(std::holds_alternative<PastFinish>(stoppedReasonFromMovement(next, {Movement::HitBoundary, {}, {}})));
  EXPECT_TRUE(std::holds_alternative<ReachedStart>(stoppedReasonFromMovement(back, {Movement::HitBoundary, {}, {}})));
  EXPECT_TRUE(std::holds_alternative<ReachedStart>(stoppedReasonFromMovement(restart, {Movement::HitBoundary, {}, {}})));
  EXPECT_TRUE(std::holds_alternative<TerminatedOkMet>(stoppedReasonFromMovement(next, {Movement::ReachedTerminatedOk, {}, {}})));
  // The failure travels as std::any, and any_cast needs the exact stored type. It is put in as a
  // std::string because a plain literal would be stored as a char pointer and the cast would
  // raise.
  auto ex = stoppedReasonFromMovement(next, {Movement::MovedToException, std::string("f"), {}});
  EXPECT_EQ(std::any_cast<std::string>(std::get<ExceptionMet>(ex).failure), "f");
  // After a successful move the command alone decides the text: continue gives "breakpoint",
  // restart gives "restart" and a step gives "step", even backward.
  EXPECT_EQ(std::get<Paused>(stoppedReasonFromMovement(cont, {Movement::MovedSuccessfully, {}, {}})).reasonText, "breakpoint");
  EXPECT_EQ(std::get<Paused>(stoppedReasonFromMovement(restart, {Movement::MovedSuccessfully, {}, {}})).reasonText, "restart");
  EXPECT_EQ(std::get<Paused>(stoppedReasonFromMovement(back, {Movement::MovedSuccessfully, {}, {}})).reasonText, "step");
  // Neither a normal end nor an exception is accepted as the result of a backward step; both raise
  // an internal error instead of giving a reason.
  for (Movement m : {Movement::ReachedTerminatedOk, Movement::MovedToException}) {
    try {
      stoppedReasonFromMovement(back, {m, {}, {}});
      // Without this line a call that returns normally would pass unnoticed, because the check on
      // the message sits in the catch block.
      ADD_FAILURE() << "no failure";
    } catch (const util::InternalError& e) {
      EXPECT_STREQ(e.what(), "Unexpected move result");
    }
  }
}

// A language that overrides none of these slots refuses custom step values, adds nothing to
// stopped events and runs requests as they are.
TEST(EnvelopeLanguage, DefaultSlots) {
  TestLanguage language;
  EXPECT_TRUE(language.checkCustomStepValue(std::nullopt));
  auto refused = language.checkCustomStepValue(std::string("line"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "No custom value is allowed, but 'line' was passed");
  // An empty string is still a value and is refused; only the absence of a value is accepted.
  EXPECT_EQ(rejectCustomValue(std::string("")).error(), "No custom value is allowed, but '' was passed");
  RioContext ctx = newRioContext();
  // The environment keeps a pointer to this outbox, so the outbox must be declared first and
  // outlive it.
  Outbox outbox(ctx.rcOutputChan, false);
  HandlerEnv env{&outbox, ctx.rcLanguageServerState, false, {}};
  std::optional<DAPSessionState> session;
  HandlerContext hc{ctx, env, session};
  auto extras = language.stoppedEventExtras(hc);
  EXPECT_FALSE(extras.reasonAddition.has_value());
  EXPECT_FALSE(extras.stopDetail.has_value());
  // wrapRequest returns a callable and does not run the action itself; the trailing call does. The
  // result of the action must come through unchanged.
  EXPECT_TRUE(language.wrapRequest({1, "x"}, [] { return true; })());
  EXPECT_TRUE(ctx.rcOutputChan->empty());
}

// Deferred actions wait until the handler body has finished and then run in the order they were
// added. They have run by the time the call returns, so they may capture locals of the caller by
// reference, as here.
TEST(EnvelopeRunners, DeferredActionsRunInOrderAfterTheHandler) {
  RioContext ctx = newRioContext();
  std::vector<std::string> order;
  bool stop = withOptionalSessionState(ctx, [&](HandlerContext& hc) {
    deferAction(hc, [&] { order.push_back("first"); });
    deferAction(hc, [&] { order.push_back("second"); });
    order.push_back("handler");
    // The flag set inside the handler becomes the return value of the runner.
    hc.env.heStopRequested = true;
  });
  EXPECT_TRUE(stop);
  EXPECT_EQ(order, (std::vector<std::string>{"handler", "first", "second"}));
  // Same context, yet the result is false: a stop requested in one run does not carry over into
  // the next.
  EXPECT_FALSE(withOptionalSessionState(ctx, [](HandlerContext&) {}));
  // No session: a state-bound handler does not run.
  bool ran = false;
  EXPECT_FALSE(withSessionState(ctx, [&](HandlerContext&) { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace envelope_test
}  // namespace
}  // namespace tarvek::test::dap

namespace tarvek::test::dap {
namespace {
namespace envelope_test {

// Like showAt, but for values whose type is already known, since a template parameter cannot be
// deduced from a braced list.
template <class T>
std::string showAtT(int prec, const T& v) {
  std::string out;
  tarvek::debugger::dap::showsPrec(out, prec, v);
  return out;
}

// Each wrapper prints its kind name and its payload in parentheses. The whole gets parentheses of
// its own only from precedence 11, so 0 and 10 give the same text.
TEST(EnvelopeTextForm, KindsWrapTheirRecordPayloads) {
  lib::InitializedEvent init;
  std::string rec = own::show(init);
  EXPECT_EQ(showAtT(0, DAPSpecificEvent(init)), "InitializedEvent (" + rec + ")");
  EXPECT_EQ(showAtT(10, DAPSpecificEvent(init)), "InitializedEvent (" + rec + ")");
  EXPECT_EQ(showAtT(11, DAPSpecificEvent(init)), "(InitializedEvent (" + rec + "))");
  lib::NextResponse next;
  EXPECT_EQ(showAtT(0, DAPOutputMessage(DAPResponse{DAPSpecificResponse(next)})),
            "DAPResponse (NextResponse (" + own::show(next) + "))");
  own::Response general = own::defaultResponse;
  std::string g = showAtT(0, atAlternative<2, DAPSpecificResponse>(general));
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(g.rfind("GeneralResponse (Response {", 0), 0u) << g;
  own::NextRequest q;
  // The number is an argument of a constructor, not a record field, so the negative value is
  // wrapped as (-1.5); a negative field such as seqRequestBase = -3 stays bare.
  DAPRequest r{atAlternative<16, DAPSpecificRequest>(q), parse(R"({"a":[true,null,-1.5]})")};
  EXPECT_EQ(showAtT(0, r), "DAPRequest {drSpecific = NextRequest (" + own::show(q) +
                               "), drRaw = Object (fromList [(\"a\",Array [Bool True,Null,Number (-1.5)])])}");
  EXPECT_EQ(showAtT(11, ShouldStop{false}), "(ShouldStop {unShouldStop = False})");
  EXPECT_EQ(showAtT(0, StopEventDesc{"a\"\n"}), R"(StopEventDesc {unStopEventDesc = "a\"\n"})");
  EXPECT_EQ(showAtT(0, LazyJson{Json("x")}), R"(LazyJson {unLazyJson = String "x"})");
}

// Two requests are equal only if the decoded part and the raw JSON both match, so a difference in
// a member that no record reads still counts.
TEST(EnvelopeEquality, SameAlternativeAndPayload) {
  own::NextRequest q;
  DAPRequest a{atAlternative<16, DAPSpecificRequest>(q), parse(R"({"a":1})")};
  DAPRequest b{atAlternative<16, DAPSpecificRequest>(q), parse(R"({"a":2})")};
  EXPECT_FALSE(a == b);  // same kind, different raw JSON
  lib::ThreadsRequest t;
  lib::ConfigurationDoneRequest c;
  EXPECT_FALSE(DAPSpecificRequest(t) == DAPSpecificRequest(c));
  // Two separate objects with equal content, so the comparison must look at the payloads and not
  // at the pointers.
  auto p1 = std::make_shared<TestPayload>(Json(1));
  auto p2 = std::make_shared<TestPayload>(Json(1));
  EXPECT_TRUE(DAPSpecificRequest(ExtraRequest{p1}) == DAPSpecificRequest(ExtraRequest{p2}));
}

// The argument is a position in the list of tags below, not an index of the response variant:
// "general" is second in that list but sits at variant index 2. The tags at 6 and 7 end in
// "Respon", so they differ from the command names used for requests.
TEST(EnvelopeReadBack, ResponsesByCommandTag) {
  EXPECT_EQ(responseCommandTag(0), "error");
  EXPECT_EQ(responseCommandTag(6), "setBreakpointsRespon");
  EXPECT_EQ(responseCommandTag(7), "setFunctionBreakpointsRespon");
  EXPECT_EQ(responseCommandTag(21), "restartFrame");
  // Fails with a text of its own, which shows in the error whenever reading was passed on to the
  // language. Bodies without a string command are rejected before that point.
  ExtensionReader refuse = [](const Json& v) -> util::Decoded<LanguagePayload> {
    return util::JsonCursor(v).fail("not mine");
  };
  const std::string expected =
      "expected it to be one of [error, general, initialize, disconnect, terminate, launch, setBreakpointsRespon, "
      "setFunctionBreakpointsRespon, configurationDone, threads, stackTrace, continue, reverseContinue, scopes, "
      "variables, next, stepBack, stepIn, stepOut, evaluate, completions, restartFrame, exceptionInfo, source]";
  EXPECT_EQ(parseDAPSpecificResponse(refuse, parse("[]")).error().text(),
            "Error in $: parsing Response failed, expected Object, but encountered Array");
  EXPECT_EQ(parseDAPSpecificResponse(refuse, parse("{}")).error().text(), "Error in $: No 'command' field, " + expected);
  EXPECT_EQ(parseDAPSpecificResponse(refuse, parse(R"({"command":null})")).error().text(),
            "Error in $: Unexpected non-string 'command' field (Null), " + expected);
  // The plain command name is not one of the tags, so this body goes to the language's reader.
  EXPECT_EQ(parseDAPSpecificResponse(refuse, parse(R"({"command":"setBreakpoints"})")).error().text(),
            "Error in $: not mine");
  own::Response general = own::defaultResponse;
  // A general response is recognised only by this literal tag, so the command has to be set to it
  // for the record to be read back.
  general.commandResponse = "general";
  auto r = parseDAPSpecificResponse(refuse, recordToJson(general));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r.value().index(), 2u);
}

TEST(EnvelopeReadBack, ListsReadElementByElement) {
  ExtensionReader accept = [](const Json& v) -> util::Decoded<LanguagePayload> {
    return LanguagePayload(std::make_shared<TestPayload>(v));
  };
  own::Response general = own::defaultResponse;
  general.commandResponse = "general";
  own::StoppedEvent stopped = own::defaultStoppedEvent;
  auto responses = parseDAPSpecificResponseList(accept, Json(util::JsonArray{recordToJson(general), recordToJson(general)}));
  ASSERT_TRUE(responses) << responses.error().text();
  EXPECT_EQ(responses.value().size(), 2u);
  EXPECT_TRUE(parseDAPSpecificEventList(accept, parse("[]")).value().empty());
  EXPECT_EQ(parseDAPSpecificEventList(accept, parse("{}")).error().text(),
            "Error in $: parsing [] failed, expected Array, but encountered Object");
  // The first element is readable and the second has no "event", so the whole list fails and the
  // path names index 1. The accepting reader is not asked, as there is no tag to decide on.
  auto second = parseDAPSpecificEventList(accept, Json(util::JsonArray{recordToJson(stopped), parse(R"({"body":{}})")}));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(),
            "Error in $[1]: No 'event' field, expected it to be one of [output, initialized, terminated, exited, "
            "continued, stopped, invalidated]");
  // An element's own path continues after its index.
  std::string badSeq = util::encodeCompact(recordToJson(general));
  // Replaces the 7 characters of "seq":0 in the compact text. It relies on that encoding having no
  // spaces and on the default seq being 0; if the text were not found, replace would raise
  // std::out_of_range.
  badSeq.replace(badSeq.find(R"("seq":0)"), 7, R"("seq":"x")");
  auto deep = parseDAPSpecificResponseList(accept, parse("[" + badSeq + "]"));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().text().rfind("Error in $[0].seq: ", 0), 0u) << deep.error().text();
}

TEST(EnvelopeOutput, RequestsAreWrittenAsTheirRecordsAloneOrInLists) {
  own::NextRequest next;
  next.seqNextRequest = 4;
  next.commandNextRequest = "stepIn";  // written as the record holds it
  DAPSpecificRequest r = atAlternative<16, DAPSpecificRequest>(next);
  EXPECT_EQ(dapSpecificRequestToJson(r), recordToJson(next));
  // The direct encoder and the JSON value are two ways to the same output and must agree. The
  // search for "NextRequest" makes sure that no kind name slips into the text.
  const std::string text = dapSpecificRequestToEncoding(r);
  EXPECT_EQ(parse(text), recordToJson(next));
  EXPECT_EQ(text.find("NextRequest"), std::string::npos);
  EXPECT_NE(text.find(R"("command":"stepIn")"), std::string::npos);
  EXPECT_EQ(dapSpecificRequestListToJson({}), Json(util::JsonArray{}));
  EXPECT_EQ(dapSpecificRequestListToEncoding({}), "[]");
  // An array as payload shows that a list may hold elements that are not objects. The list's text
  // is the elements' own texts joined by commas, with no space.
  Json extra = parse(R"([1,"not an object"])");
  DAPSpecificRequest x(ExtraRequest{std::make_shared<TestPayload>(extra)});
  EXPECT_EQ(dapSpecificRequestListToEncoding({r, x}), "[" + text + "," + util::encodeCompact(extra) + "]");
  EXPECT_EQ(dapSpecificRequestListToJson({r, x}), Json(util::JsonArray{recordToJson(next), extra}));
}

// Events are told apart by "event", not "command". Index 0 is the language's own event, so the
// named kinds start at 1: "stopped" is sixth in the list and has index 6. "Stopped" with a capital
// matches no name and goes to the language's reader.
TEST(EnvelopeReadBack, EventsByEventTag) {
  ExtensionReader accept = [](const Json& v) -> util::Decoded<LanguagePayload> {
    return LanguagePayload(std::make_shared<TestPayload>(v));
  };
  const std::string expected =
      "expected it to be one of [output, initialized, terminated, exited, continued, stopped, invalidated]";
  EXPECT_EQ(parseDAPSpecificEvent(accept, parse("[]")).error().text(),
            "Error in $: parsing Event failed, expected Object, but encountered Array");
  EXPECT_EQ(parseDAPSpecificEvent(accept, parse(R"({"body":{}})")).error().text(),
            "Error in $: No 'event' field, " + expected);
  EXPECT_EQ(parseDAPSpecificEvent(accept, parse(R"({"event":5})")).error().text(),
            "Error in $: Unexpected non-string 'event' field (Number 5.0), " + expected);
  own::StoppedEvent stopped = own::defaultStoppedEvent;
  auto s = parseDAPSpecificEvent(accept, recordToJson(stopped));
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_EQ(s.value().index(), 6u);
  auto x = parseDAPSpecificEvent(accept, parse(R"({"event":"Stopped"})"));
  ASSERT_TRUE(x);
  EXPECT_EQ(x.value().index(), 0u);
}

}  // namespace envelope_test
}  // namespace
}  // namespace tarvek::test::dap

namespace tarvek::test::dap {
namespace {
namespace envelope_test {

TEST(EnvelopeDecodeJsonValue, FailuresBecomeOneLine) {
  // Fails on every input; only the reported path differs. Each call to key adds a step to the
  // path, so a failure two levels down is reported at $.contractEnv.balance.
  auto balance = [](const util::JsonCursor& c) -> util::Decoded<std::int64_t> {
    const Json* env = c.value().find("contractEnv");
    if (env == nullptr) return c.fail("Expected string or integer value");
    auto envC = c.key("contractEnv", *env);
    const Json* b = env->find("balance");
    return envC.key("balance", *b).fail("Expected string or integer value");
  };
  EXPECT_EQ(decodeJsonValue(balance, parse("{}")).error(), "Error in $: Expected string or integer value");
  EXPECT_EQ(decodeJsonValue(balance, parse(R"({"contractEnv":{"balance":true}})")).error(),
            "Error in $.contractEnv.balance: Expected string or integer value");
  auto ok = [](const util::JsonCursor& c) { return util::readInt(c); };
  EXPECT_EQ(decodeJsonValue(ok, parse("42")).value(), 42);
}

}  // namespace envelope_test
}  // namespace
}  // namespace tarvek::test::dap

namespace tarvek::test::dap {
namespace {
namespace envelope_test {

// A stand-in for the value import of a natural number: digits only, no quotes.
util::Expected<std::int64_t, std::string> readNat(const std::string& text) {
  // Text in Michelson quotes is refused here, so a number must reach this reader bare.
  if (text.empty() || text[0] == '"') return util::makeUnexpected(std::string("Failed to parse the value: " + text));
  // A minus sign gets its own message, which lets the test see that a negative whole number was
  // handed to the reader and not rejected earlier as a non-integer.
  if (text[0] == '-') return util::makeUnexpected(std::string("Invalid value for required type: " + text));
  for (char ch : text)
    if (ch < '0' || ch > '9') return util::makeUnexpected(std::string("Failed to parse the value: " + text));
  // The digits must fit in a signed 64-bit integer, as std::stoll raises std::out_of_range
  // otherwise.
  return std::stoll(text);
}
// A stand-in for a timestamp: the text form only between Michelson quotes.
util::Expected<std::string, std::string> readTimestamp(const std::string& text) {
  // Two quotes with nothing between them have size 2 and are refused.
  if (text.size() > 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return util::makeUnexpected(std::string("Failed to parse the value: " + text));
}

TEST(EnvelopeMichelsonJson, ValuesFromStringsAndWholeNumbers) {
  auto nat = [](const std::string& json) {
    return decodeJsonValue([](const util::JsonCursor& c) { return michelsonJsonFromJson<std::int64_t>(c, readNat); },
                           parse(json));
  };
  // Different spellings of one whole number: 50e-1 is 5, and a JSON string holding the digits is
  // read as well.
  for (const char* j : {"5", "5.0", "50e-1", "\"5\""}) {
    auto r = nat(j);
    ASSERT_TRUE(r) << j << ": " << r.error();
    EXPECT_EQ(r.value().unMichelsonJson, 5) << j;
  }
  EXPECT_EQ(nat("1e2").value().unMichelsonJson, 100);
  // Negative zero must reach the reader without its sign, since readNat refuses any text starting
  // with a minus.
  EXPECT_EQ(nat("-0.0").value().unMichelsonJson, 0);
  // The last entry is a whole number, but writing it out would take a hundred million digits; it
  // is refused with the same message as a fraction.
  for (const char* j : {"5.5", "1e-1", "true", "null", "[5]", "{}", "1e100000000"})
    EXPECT_EQ(nat(j).error(), "Error in $: Expected string or integer value") << j;
  EXPECT_EQ(nat("-3").error(), "Error in $: Invalid value for required type: -3");
  // The message quotes abc without Michelson quotes, so the failure reported is the one for the
  // bare text.
  EXPECT_EQ(nat("\"abc\"").error(), "Error in $: Failed to parse the value: abc");
  auto ts = [](const std::string& json) {
    return decodeJsonValue(
        [](const util::JsonCursor& c) { return michelsonJsonFromJson<std::string>(c, readTimestamp); }, parse(json));
  };
  // readTimestamp accepts quoted text only, yet this string has no inner quotes, so the decoder
  // must also offer the text with quotes added. The next case already contains them and gives the
  // same value.
  EXPECT_EQ(ts(R"("2020-01-01T00:00:00Z")").value().unMichelsonJson, "2020-01-01T00:00:00Z");
  EXPECT_EQ(ts(R"("\"2020-01-01T00:00:00Z\"")").value().unMichelsonJson, "2020-01-01T00:00:00Z");
  Json root = parse("{}");
  // An object key is plain text with no JSON value behind it, so it is passed beside the cursor.
  // It too has to be tried with quotes for this reader to take it.
  auto key = michelsonJsonFromJsonKey<std::string>(util::JsonCursor(root), "tz1abc", readTimestamp);
  EXPECT_EQ(key.value().unMichelsonJson, "tz1abc");
}

TEST(EnvelopeMichelsonJson, TextFormOrderingAndTheRefusingWriter) {
  std::string out;
  tarvek::debugger::dap::showsPrec(out, 11, MichelsonJson<std::int64_t>{-2});
  EXPECT_EQ(out, "(MichelsonJson {unMichelsonJson = -2})");
  EXPECT_LT((MichelsonJson<std::int64_t>{1}), (MichelsonJson<std::int64_t>{2}));
  // An empty list is written without touching an element writer, so it succeeds; a single element
  // is enough to raise the internal error below.
  EXPECT_EQ(michelsonJsonListToJson(std::vector<MichelsonJson<int>>{}), Json(util::JsonArray{}));
  try {
    michelsonJsonListToJson(std::vector<MichelsonJson<int>>{{1}});
    ADD_FAILURE();
  } catch (const util::InternalError& e) {
    EXPECT_STREQ(e.what(), "not implemented");
  }
}

}  // namespace envelope_test
}  // namespace
}  // namespace tarvek::test::dap

namespace tarvek::test::dap {
namespace {
namespace envelope_test {

// The "type" member is kept as it came: "event" is accepted for a request. A missing pathFormat
// reads as "path", which the second row relies on, and unknown arguments such as x are ignored.
// Failures inside the arguments carry their path, while a missing member is reported at the object
// that lacks it.
TEST(EnvelopeInitialize, TheRecordIsReadFromTheWholeRequest) {
  TestLanguage language;
  auto readers = language.requestReaders();
  const std::string args = R"("adapterID":"a1","linesStartAt1":true,"columnsStartAt1":true)";
  const std::string rec = "InitializeRequestArguments of type Quenda.DAP.InitializeRequestArguments";
  struct Case {
    std::string json;
    std::string error;
  } cases[] = {
      {R"({"seq":1,"type":"event","command":"initialize","arguments":{)" + args + R"(,"pathFormat":"path","x":1}})", ""},
      {R"({"seq":1,"type":"event","command":"initialize","arguments":{)" + args + "}}", ""},
      {R"({"seq":1,"type":"request","command":"initialize","arguments":{"pathFormat":"path"}})",
       "Error in $.arguments: When parsing the record " + rec + " the key adapterID was not present."},
      {R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"a","linesStartAt1":null}})",
       "Error in $.arguments.linesStartAt1: expected Bool, but encountered Null"},
      {R"({"seq":1,"type":"request","command":"initialize","arguments":[]})",
       "Error in $.arguments: When parsing the constructor " + rec + " expected Object but got Array."},
      {R"({"command":"initialize"})",
       "Error in $: When parsing the record InitializeRequest of type Quenda.DAP.InitializeRequest the key seq was not present."},
  };
  for (const auto& c : cases) {
    auto r = parseDAPSpecificRequest(readers, parse(c.json));
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error().text();
      const auto& q = std::get<1>(r.value());
      EXPECT_EQ(q.typeInitializeRequest, "event");
      EXPECT_EQ(q.argumentsInitializeRequest.pathFormatInitializeRequestArguments, "path");
    } else {
      ASSERT_FALSE(r) << c.json;
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
}

}  // namespace envelope_test
}  // namespace
}  // namespace tarvek::test::dap

namespace tarvek::test::dap {
namespace {
namespace envelope_test {

// Arbitrary bodies never make the reader raise: each gives an input error or a request.
TEST(EnvelopeInput, ArbitraryBodiesNeverRaise) {
  TestLanguage language;
  auto readers = language.requestReaders();
  // A fixed seed makes each run produce the same bodies. It must not be zero, because this
  // shift-and-xor generator would then return zero forever.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Fragments of real requests, so that some bodies get past the first characters, mixed with a
  // lone FF byte, which is not valid UTF-8.
  const std::string pieces[] = {"{", "}", "[", "]", "\"seq\"", "\"command\"", ":", ",", "1", "-2.5e3", "\"next\"",
                                "\"launch\"", "\"arguments\"", "null", "true", "\"\\u00e9\"", "\xff", "\"x\"", " "};
  for (int i = 0; i < 3000; ++i) {
    std::string body;
    // Gives 0 to 23 pieces, so the empty body is among the inputs.
    int n = static_cast<int>(next() % 24);
    for (int k = 0; k < n; ++k) body += pieces[next() % std::size(pieces)];
    EXPECT_NO_THROW({
      auto entry = requestEntry(readers, body);
      if (auto* e = std::get_if<InputError>(&entry)) {
        // An input error must say something; an empty text would leave the user without a reason.
        EXPECT_FALSE(e->text.empty());
      }
    }) << body;
  }
}

// A body is the whole frame: a NUL byte after a request does not end it.
TEST(EnvelopeInput, NulByteAfterARequestIsAnInputError) {
  TestLanguage language;
  auto readers = language.requestReaders();
  const std::string request = R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"a"}})";
  // The same bytes are accepted without the extra NUL, so the failures below come from what is
  // appended.
  EXPECT_TRUE(std::holds_alternative<IncomingRequest>(requestEntry(readers, request)));
  for (const std::string& rest : {std::string(), std::string("{\"garbage\": "), std::string(" ")}) {
    // The NUL is added as a counted string, since a literal "\0" would be taken as an empty C
    // string and append nothing. Even a NUL at the very end makes the body unreadable as JSON, so
    // no seq or command can be taken from it.
    auto entry = requestEntry(readers, request + std::string(1, '\0') + rest);
    auto* e = std::get_if<InputError>(&entry);
    ASSERT_NE(e, nullptr) << rest;
    EXPECT_EQ(e->text, "No base fields for request");
  }
}

}  // namespace envelope_test
}  // namespace
}  // namespace tarvek::test::dap
