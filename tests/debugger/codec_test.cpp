// JSON codecs of the DAP records.
#include <gtest/gtest.h>

#include <functional>

#include "codec_round_trip.hpp"
#include "tarvek/debugger/dap/codec.hpp"

namespace tarvek::debugger::dap {
namespace {
namespace codec_test {

namespace p = protocol;
using util::Json;

// The record list is a macro table: including it here turns each DAP_RECORD entry into one
// roundTripAll call, so a record added to the table is covered without touching this test. Each
// call checks three shapes of the record: default, filled, and filled with its optionals cleared.
TEST(Codec, EveryRecordRoundTrips) {
// The ASSERT checks behind this call return only from the helper they stand in, so a record that
// fails does not keep the later ones from running.
#define DAP_RECORD(R, C) codec_round_trip::roundTripAll<DAP_NS::R>();
// Only the record names matter here, so the field and end entries expand to nothing. They still
// have to be defined, or the entries in the table would not compile.
#define DAP_FIELD(f, k, T, d)
#define DAP_END(R)
// DAP_NS is replaced where a DAP_RECORD entry is expanded, not where DAP_RECORD is defined, so it
// may be defined after it.
#define DAP_NS p
#include "tarvek/debugger/protocol/records.def"
#undef DAP_NS
#undef DAP_RECORD
#undef DAP_FIELD
#undef DAP_END
}

// ---- golden texts -------------------------------------------------------------

Json parse(std::string_view text) {
  // EXPECT is used since ASSERT can only return from a void function. A text that does not parse
  // is reported and a default value handed back, so the caller runs on and may report a second
  // failure.
  auto j = util::parseJson(text);
  EXPECT_TRUE(j) << text;
  return j ? j.value() : Json();
}

// Decodes a text as R and gives the failure as one string, path included. The text must be valid
// JSON, because only the record decoding is meant to fail.
template <class R>
std::string failure(std::string_view text) {
  // Success yields the word "decoded", which matches none of the expected error texts, so an input
  // that is wrongly accepted shows up as a plain string mismatch.
  auto r = parseJSON<R>(parse(text));
  if (r) return "decoded";
  return r.error().text();
}

// Uses a flat response with integer, text and Bool members to pin the two member orders and the
// exact wording of the basic decoding failures.
TEST(Codec, RestartFrameResponse) {
  const auto& r = p::defaultRestartFrameResponse;
  // Both encodings carry the same members but in different order: seq comes first in the direct
  // text, while the sorted document starts with command. Empty texts and zeros are written, not
  // left out.
  EXPECT_EQ(toEncoding(r),
            R"({"seq":0,"type":"response","request_seq":0,"success":false,"command":"restartFrame","message":""})");
  EXPECT_EQ(util::encodeCompact(toJSON(r)),
            R"({"command":"restartFrame","message":"","request_seq":0,"seq":0,"success":false,"type":"response"})");
  // The default is reached through a const reference, so a copy is changed to check that both
  // encoders keep the minus sign.
  p::RestartFrameResponse neg = r;
  neg.seqRestartFrameResponse = -5;
  EXPECT_NE(toEncoding(neg).find(R"("seq":-5)"), std::string::npos);
  EXPECT_NE(util::encodeCompact(toJSON(neg)).find(R"("seq":-5)"), std::string::npos);

  using R = p::RestartFrameResponse;
  // Two wordings are told apart: "parsing the constructor" when the value is not an object at all,
  // and "parsing the record" when it is an object but lacks a key.
  EXPECT_EQ(failure<R>("[]"),
            "Error in $: When parsing the constructor RestartFrameResponse of type "
            "Tarvek.Debugger.Protocol.DAP.RestartFrameResponse expected Object but got Array.");
  EXPECT_EQ(failure<R>("null"),
            "Error in $: When parsing the constructor RestartFrameResponse of type "
            "Tarvek.Debugger.Protocol.DAP.RestartFrameResponse expected Object but got Null.");
  // With every key missing, the one reported is seq, the first in the record's field order.
  EXPECT_EQ(failure<R>("{}"),
            "Error in $: When parsing the record RestartFrameResponse of type "
            "Tarvek.Debugger.Protocol.DAP.RestartFrameResponse the key seq was not present.");
  // The empty type and command pass, since only the presence and JSON type of a member count, not
  // its content. The failure is therefore the missing message.
  EXPECT_EQ(failure<R>(R"({"seq":0,"type":"","request_seq":0,"success":false,"command":""})"),
            "Error in $: When parsing the record RestartFrameResponse of type "
            "Tarvek.Debugger.Protocol.DAP.RestartFrameResponse the key message was not present.");
  // The later keys are missing too, but members are decoded in order and the first failure ends
  // the work, so the bad seq is what gets reported. Its key is added to the path, giving $.seq.
  EXPECT_EQ(failure<R>(R"({"seq":"1"})"), "Error in $.seq: parsing Int failed, expected Number, but encountered String");
  EXPECT_EQ(failure<R>(R"({"seq":1.5})"),
            "Error in $.seq: parsing Int failed, value is either floating or will cause over or underflow 1.5");
  // This is one more than the largest 64-bit signed value. It must be refused rather than wrapped,
  // and the message shows it in exponent form with all its digits.
  EXPECT_EQ(failure<R>(R"({"seq":9223372036854775808})"),
            "Error in $.seq: parsing Int failed, value is either floating or will cause over or underflow "
            "9.223372036854775808e18");
  // A small fraction is also shown in exponent form, 5.0e-2, while 1.5 above is shown plainly.
  // Both spellings are part of the fixed error text.
  EXPECT_EQ(failure<R>(R"({"seq":0.05})"),
            "Error in $.seq: parsing Int failed, value is either floating or will cause over or underflow 5.0e-2");
  // The text "true" is not converted to a Bool. The missing command and message go unmentioned
  // because success comes before them.
  EXPECT_EQ(failure<R>(R"({"seq":0,"type":"","request_seq":0,"success":"true"})"),
            "Error in $.success: expected Bool, but encountered String");
  // A required text does not take null. Null stands for absence only where the field is optional,
  // as in the Source and FunctionBreakpoint cases further down.
  EXPECT_EQ(failure<R>(R"({"seq":0,"type":"","request_seq":0,"success":true,"command":"","message":null})"),
            "Error in $.message: expected String, but encountered Null");
  // Accepted input may be looser than what is written: 2.0 and 3e0 count as integers because their
  // values are whole, the unknown body key is ignored, and a type or command that belongs to
  // another message is kept as given.
  auto ok = parseJSON<R>(parse(
      R"({"seq":2.0,"type":"request","request_seq":3e0,"success":true,"command":"next","message":"a\"\n","body":{}})"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok.value().seqRestartFrameResponse, 2);
  EXPECT_EQ(ok.value().request_seqRestartFrameResponse, 3);
  EXPECT_EQ(ok.value().commandRestartFrameResponse, "next");
  EXPECT_EQ(ok.value().messageRestartFrameResponse, "a\"\n");
  // The decoded quote and line break must be escaped again on the way out. The raw string holds
  // the backslashes themselves, so this looks for the escaped form.
  EXPECT_NE(toEncoding(ok.value()).find(R"("message":"a\"\n")"), std::string::npos);
  // Both ends of the 64-bit range sit in one record: seq is the smallest value and request_seq the
  // largest, so neither may be taken for an overflow.
  EXPECT_EQ(parseJSON<R>(parse(R"({"seq":-9223372036854775808,"type":"","request_seq":9223372036854775807,)"
                               R"("success":true,"command":"","message":""})"))
                .value()
                .seqRestartFrameResponse,
            INT64_MIN);
}

// Nests a list of records inside a body record, to check how the error path grows by one key or
// index for each level.
TEST(Codec, CompletionsResponse) {
  // The three opening braces are the body, its targets list and the first item.
  p::CompletionsResponse r{3, "response", 2, true, "completions", "", {{{"a"}, {"b"}}}};
  EXPECT_EQ(toEncoding(r),
            R"({"seq":3,"type":"response","request_seq":2,"success":true,"command":"completions","message":"",)"
            R"("body":{"targets":[{"label":"a"},{"label":"b"}]}})");
  EXPECT_EQ(util::encodeCompact(toJSON(r)),
            R"({"body":{"targets":[{"label":"a"},{"label":"b"}]},"command":"completions","message":"",)"
            R"("request_seq":2,"seq":3,"success":true,"type":"response"})");
  // An empty list is written as [] and not dropped.
  EXPECT_EQ(toEncoding(p::CompletionsResponseBody{}), R"({"targets":[]})");
  using R = p::CompletionsResponse;
  // A valid start of the object, left open after its last comma. Each case adds a body and the
  // closing brace, so a failure can only come from the body.
  const std::string head = R"({"seq":3,"type":"response","request_seq":2,"success":true,"command":"c","message":"",)";
  // The first target is fine and the second lacks its label, so the index in the path is 1,
  // counted from zero. The type prefix in the text differs between records: this one has
  // Quenda.DAP, RestartFrameResponse above does not.
  EXPECT_EQ(failure<R>(head + R"("body":{"targets":[{"label":"a"},{}]}})"),
            "Error in $.body.targets[1]: When parsing the record CompletionsItem of type Quenda.DAP.CompletionsItem "
            "the key label was not present.");
  EXPECT_EQ(failure<R>(head + R"("body":{"targets":{}}})"),
            "Error in $.body.targets: parsing [] failed, expected Array, but encountered Object");
  // The path starts at the value being decoded. The same mistake reads $.targets when the body is
  // decoded alone and $.body.targets inside the whole response.
  EXPECT_EQ(failure<p::CompletionsResponseBody>(R"({"targets":{}})"),
            "Error in $.targets: parsing [] failed, expected Array, but encountered Object");
  EXPECT_EQ(failure<R>(head + R"("body":{"targets":["a"]}})"),
            "Error in $.body.targets[0]: When parsing the constructor CompletionsItem of type "
            "Quenda.DAP.CompletionsItem expected Object but got String.");
  EXPECT_EQ(failure<R>(head + R"("body":[]})"),
            "Error in $.body: When parsing the constructor CompletionsResponseBody of type "
            "Quenda.DAP.CompletionsResponseBody expected Object but got Array.");
  // A missing key is reported at the object that lacks it, so the path stays $ and the key is
  // named only in the sentence.
  EXPECT_EQ(failure<R>(R"({"type":"response"})"),
            "Error in $: When parsing the record CompletionsResponse of type Quenda.DAP.CompletionsResponse the key "
            "seq was not present.");
}

// Covers optional members, a text map and an optional record inside a body, each both present and
// absent.
TEST(Codec, ErrorResponseAndMessage) {
  // The error inside the body is absent, so the body is written as an empty object. The body
  // member itself is required and stays.
  EXPECT_EQ(util::encodeCompact(toJSON(p::defaultErrorResponse)),
            R"({"body":{},"command":"","request_seq":0,"success":false,"type":"response"})");
  EXPECT_EQ(util::encodeCompact(toJSON(p::defaultMessage)), R"({"format":"","id":0,"sendTelemetry":false,"showUser":true})");
  // The two arguments are joined as "Internal error: x" in the format. The other members come out
  // as in the default message, with id 0 and showUser true.
  p::Message m = p::mkMessage("Internal error", "x");
  // The map is filled with b before a, yet the direct text lists a first: the keys of a text map
  // are sorted even where record members are not.
  m.variablesMessage = p::TextMap{{"b", "2"}, {"a", "1"}};
  m.urlLabelMessage = "l";
  EXPECT_EQ(toEncoding(m),
            R"({"variables":{"a":"1","b":"2"},"sendTelemetry":false,"showUser":true,"urlLabel":"l","id":0,)"
            R"("format":"Internal error: x"})");
  EXPECT_EQ(failure<p::Message>(R"({"id":1,"format":"","variables":[]})"),
            "Error in $.variables: parsing Map failed, expected Object, but encountered Array");
  // Inside a map the entry's key extends the path, so the bad value of k is found at
  // $.variables.k.
  EXPECT_EQ(failure<p::Message>(R"({"id":1,"format":"","variables":{"k":1}})"),
            "Error in $.variables.k: expected String, but encountered Number");
  auto d = parseJSON<p::Message>(parse(R"({"id":1,"format":"f"})"));
  ASSERT_TRUE(d);
  EXPECT_FALSE(d.value().sendTelemetryMessage);  // absent, not the default's false
  // The default message has showUser true, but decoding does not fill in an absent optional from
  // it. The check is on presence: an optional holding false would count as true here.
  EXPECT_FALSE(d.value().showUserMessage);
  p::ErrorResponse e = p::defaultErrorResponse;
  // Once the optional error is set, the body gains an error object. Its own absent members,
  // variables and urlLabel, are still left out.
  e.bodyErrorResponse.errorErrorResponseBody = p::mkMessage("A", "b");
  EXPECT_EQ(toEncoding(e),
            R"({"type":"response","request_seq":0,"success":false,"command":"","body":{"error":)"
            R"({"sendTelemetry":false,"showUser":true,"id":0,"format":"A: b"}}})");
}

// Checks event bodies whose optional members come and go, and that an empty list is told apart
// from a missing one.
TEST(Codec, EventBodies) {
  p::OutputEvent o = p::defaultOutputEvent;
  o.bodyOutputEvent.categoryOutputEventBody = "stdout";
  o.bodyOutputEvent.outputOutputEventBody = "Restart frame request was sent.";
  // No position: no source, line or column.
  EXPECT_EQ(util::encodeCompact(toJSON(o)),
            R"({"body":{"category":"stdout","output":"Restart frame request was sent.",)"
            R"("variablesReference":0},"event":"output","seq":0,"type":"event"})");
  // The two empty braces leave the last two optionals of the source absent, so only name and path
  // reach the text.
  o.bodyOutputEvent.sourceOutputEventBody = p::Source{"a.tz", "/c/a.tz", {}, {}};
  o.bodyOutputEvent.lineOutputEventBody = 3;
  o.bodyOutputEvent.columnOutputEventBody = 8;
  // Keys are sorted at every level, so column and line fall between category and output in the
  // body, and source is sorted within itself.
  EXPECT_EQ(util::encodeCompact(toJSON(o)),
            R"({"body":{"category":"stdout","column":8,"line":3,"output":"Restart frame request was sent.",)"
            R"("source":{"name":"a.tz","path":"/c/a.tz"},"variablesReference":0},"event":"output","seq":0,"type":"event"})");
  // The default body names the area "all" and leaves threadId and stackFrameId absent, so areas is
  // the only member written.
  EXPECT_EQ(util::encodeCompact(toJSON(p::defaultInvalidatedEventBody)), R"({"areas":["all"]})");
  // The initializer gives areas first, then the two numbers, but the direct text puts areas last.
  // The order of the text is that of the field description and need not match the order of the
  // struct's members.
  p::InvalidatedEventBody b{{"stacks"}, 1, 2};
  EXPECT_EQ(toEncoding(b), R"({"threadId":1,"stackFrameId":2,"areas":["stacks"]})");
  EXPECT_EQ(toEncoding(p::defaultStoppedEventBody),
            R"({"reason":"breakpoint","description":"","threadId":0,"text":"","allThreadsStopped":true,)"
            R"("hitBreakpointIds":[]})");
  // All members but the list are given. An empty list is written as [], yet a missing one is not
  // read back as empty: the key has to be there.
  auto sb = parseJSON<p::StoppedEventBody>(
      parse(R"({"reason":"r","description":"d","threadId":1,"text":"t","allThreadsStopped":true})"));
  ASSERT_FALSE(sb);
  // The message member is the bare sentence. The "Error in $: " start seen elsewhere belongs to
  // text().
  EXPECT_EQ(sb.error().message,
            "When parsing the record StoppedEventBody of type Tarvek.Debugger.Protocol.DAP.StoppedEventBody the key "
            "hitBreakpointIds was not present.");
}

// Moves between records with optional, required and defaulted members, since the three react
// differently to a missing key.
TEST(Codec, VariablesAndFrames) {
  p::Variable v = p::defaultVariable;
  v.__vscodeVariableMenuContextVariable = "address";
  EXPECT_EQ(toEncoding(v),
            R"({"__vscodeVariableMenuContext":"address","name":"","value":"","type":"","variablesReference":0})");
  EXPECT_EQ(util::encodeCompact(toJSON(p::defaultVariable)), R"({"name":"","type":"","value":"","variablesReference":0})");
  // An optional record may be left out, but once it is present it is decoded in full, so an empty
  // object fails for want of its kind.
  EXPECT_EQ(failure<p::Variable>(R"({"name":"n","value":"v","type":"t","variablesReference":0,"presentationHint":{}})"),
            "Error in $.presentationHint: When parsing the record VariablePresentationHint of type "
            "Quenda.DAP.VariablePresentationHint the key kind was not present.");
  EXPECT_EQ(failure<p::Variable>(R"({"value":"v"})"),
            "Error in $: When parsing the record Variable of type Tarvek.Debugger.Protocol.DAP.Variable the key name "
            "was not present.");
  // The source of a frame is written even when it is empty, reduced to its path; its absent
  // optionals are dropped.
  EXPECT_EQ(toEncoding(p::defaultStackFrame),
            R"({"id":0,"name":"","source":{"path":""},"line":0,"column":0,"endLine":0,"endColumn":0,)"
            R"("canRestart":false})");
  EXPECT_EQ(failure<p::StackTraceResponseBody>(R"({"stackFrames":[],"totalFrames":1.5})"),
            "Error in $.totalFrames: parsing Int failed, value is either floating or will cause over or underflow 1.5");
  // Null and a missing key mean the same for an optional field: name and sourceReference end up
  // absent, while origine keeps its value.
  auto src = parseJSON<p::Source>(parse(R"({"path":"p","name":null,"sourceReference":null,"origine":"o"})"));
  ASSERT_TRUE(src);
  // The extra parentheses keep the macro from splitting the braced initializer at its commas.
  EXPECT_EQ(src.value(), (p::Source{std::nullopt, "p", std::nullopt, "o"}));
  EXPECT_EQ(toEncoding(src.value()), R"({"origine":"o","path":"p"})");
  // A source may come without a path (one named by its reference, say).
  auto named = parseJSON<p::Source>(parse(R"({"name":"n"})"));
  ASSERT_TRUE(named);
  // The missing path becomes an empty text rather than an absent value, which is why it is written
  // as "path":"" in the default frame above.
  EXPECT_EQ(named.value(), (p::Source{"n", "", std::nullopt, std::nullopt}));
  // The debugger's own Breakpoint has an optional line: it is written only because it is set here,
  // and it comes before the required members.
  p::Breakpoint own = p::defaultBreakpoint;
  own.lineBreakpoint = 3;
  EXPECT_EQ(toEncoding(own), R"({"line":3,"verified":false,"message":"","source":{"path":""}})");
  // The library record of the same name writes line, column and the two end positions as zeros
  // when unset. The local name std does not get in the way of std:: elsewhere, because lookup of a
  // name before :: skips variables.
  p::lib::Breakpoint std{};
  EXPECT_EQ(toEncoding(std),
            R"({"verified":false,"message":"","source":{"path":""},"line":0,"column":0,"endLine":0,"endColumn":0})");
}

// Checks an optional granularity beside a required threadId in the arguments of the step requests.
TEST(Codec, StepRequests) {
  auto next = parseJSON<p::NextRequest>(
      parse(R"({"seq":4,"type":"request","command":"next","arguments":{"threadId":7}})"));
  ASSERT_TRUE(next);
  // Tests that the optional is absent; the step request is still valid without it.
  EXPECT_FALSE(next.value().argumentsNextRequest.granularityNextRequestArguments);
  auto in = parseJSON<p::StepInRequest>(
      parse(R"({"seq":4,"type":"request","command":"stepIn","arguments":{"threadId":1,"granularity":"line"}})"));
  ASSERT_TRUE(in);
  EXPECT_EQ(in.value().argumentsStepInRequest.granularityStepInRequestArguments, "line");
  // granularity was read after threadId but is written before it: the output follows the field
  // description, not the input.
  EXPECT_EQ(toEncoding(in.value()),
            R"({"seq":4,"type":"request","command":"stepIn","arguments":{"granularity":"line","threadId":1}})");
  // Null stands in for a missing optional only, so a required integer refuses it, with the same
  // wording as for any other non-number.
  EXPECT_EQ(failure<p::StepOutRequest>(R"({"seq":1,"type":"request","command":"stepOut","arguments":{"threadId":null}})"),
            "Error in $.arguments.threadId: parsing Int failed, expected Number, but encountered Null");
  // Here arguments itself is required, unlike in TerminateRequest below, and the missing key is
  // reported at the request.
  EXPECT_EQ(failure<p::RestartFrameRequest>(R"({"seq":1,"type":"request","command":"restartFrame"})"),
            "Error in $: When parsing the record RestartFrameRequest of type "
            "Tarvek.Debugger.Protocol.DAP.RestartFrameRequest the key arguments was not present.");
}

// Covers requests whose arguments may be left out as a whole, and keeps three states apart: no
// arguments, empty arguments and arguments with a value.
TEST(Codec, TerminatePauseDisconnect) {
  auto t = parseJSON<p::TerminateRequest>(parse(R"({"seq":1,"type":"request","command":"terminate"})"));
  ASSERT_TRUE(t);
  EXPECT_FALSE(t.value().argumentsTerminateRequest);
  // Absent arguments are not turned into an empty object when the request is written again.
  EXPECT_EQ(toEncoding(t.value()), R"({"seq":1,"type":"request","command":"terminate"})");
  // Both inputs give arguments that are present but hold nothing. They are written as {}, so the
  // null is gone while the object stays.
  for (const char* args : {R"({})", R"({"restart":null})"}) {
    auto d = parseJSON<p::DisconnectRequest>(
        parse(std::string(R"({"seq":1,"type":"request","command":"disconnect","arguments":)") + args + "}"));
    ASSERT_TRUE(d) << args;
    EXPECT_EQ(toEncoding(d.value()), R"({"arguments":{},"seq":1,"type":"request","command":"disconnect"})");
  }
  // The codec does not compare type or command with the record it decodes into: a pause event is
  // accepted as a TerminateRequest. Choosing the right record is up to the caller.
  auto f = parseJSON<p::TerminateRequest>(
      parse(R"({"seq":1,"type":"event","command":"pause","arguments":{"restart":false}})"));
  ASSERT_TRUE(f);
  // A restart of false is a value and is written; only an absent one is dropped.
  EXPECT_EQ(util::encodeCompact(toJSON(f.value())),
            R"({"arguments":{"restart":false},"command":"pause","seq":1,"type":"event"})");
  EXPECT_EQ(failure<p::TerminateRequest>("[]"),
            "Error in $: When parsing the constructor TerminateRequest of type Quenda.DAP.TerminateRequest expected "
            "Object but got Array.");
  // arguments is missing as well but is optional, so the first complaint is about type, the next
  // required member after seq.
  EXPECT_EQ(failure<p::TerminateRequest>(R"({"seq":1})"),
            "Error in $: When parsing the record TerminateRequest of type Quenda.DAP.TerminateRequest the key type was "
            "not present.");
  EXPECT_EQ(failure<p::TerminateRequest>(R"({"seq":1,"type":"","command":"","arguments":{"restart":"yes"}})"),
            "Error in $.arguments.restart: expected Bool, but encountered String");
  // The constructor name and the type name in the text differ here, DisconnectArguments against
  // DisconnectRequestArguments. Both are fixed parts of the expected message, as with
  // PauseArguments below.
  EXPECT_EQ(failure<p::DisconnectRequest>(R"({"seq":1,"type":"","command":"","arguments":[]})"),
            "Error in $.arguments: When parsing the constructor DisconnectArguments of type "
            "Quenda.DAP.DisconnectRequestArguments expected Object but got Array.");
  EXPECT_EQ(failure<p::PauseRequest>(R"({"seq":1,"type":"","command":"","arguments":{}})"),
            "Error in $.arguments: When parsing the record PauseArguments of type Quenda.DAP.PauseRequestArguments the "
            "key threadId was not present.");
  EXPECT_EQ(failure<p::PauseRequest>(R"({"seq":1,"type":"","command":"","arguments":{"threadId":2.5}})"),
            "Error in $.arguments.threadId: parsing Int failed, value is either floating or will cause over or "
            "underflow 2.5");
  // Decoded on its own the arguments record is the root, so arguments does not appear in the path.
  EXPECT_EQ(failure<p::PauseRequestArguments>(R"({"threadId":"x"})"),
            "Error in $.threadId: parsing Int failed, expected Number, but encountered String");
}

// Covers members that take a default when missing, a third behaviour beside required and optional
// ones.
TEST(Codec, InitializeRequest) {
  // The four argument values are adapterID, linesStartAt1, columnsStartAt1 and pathFormat, in that
  // order.
  p::InitializeRequest r{1, "request", "initialize", {"a1", true, true, "path"}};
  EXPECT_EQ(toEncoding(r),
            R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"a1","linesStartAt1":true,)"
            R"("columnsStartAt1":true,"pathFormat":"path"}})");
  EXPECT_EQ(util::encodeCompact(toJSON(r)),
            R"({"arguments":{"adapterID":"a1","columnsStartAt1":true,"linesStartAt1":true,"pathFormat":"path"},)"
            R"("command":"initialize","seq":1,"type":"request"})");
  using R = p::InitializeRequest;
  // The members the client may leave out take their defaults; adapterID may not be left out.
  auto defaulted = parseJSON<R>(parse(R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"a"}})"));
  ASSERT_TRUE(defaulted);
  // The filled-in defaults are real values, so they are written out in full, unlike optionals that
  // were absent.
  EXPECT_EQ(toEncoding(defaulted.value().argumentsInitializeRequest),
            R"({"adapterID":"a","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})");
  EXPECT_EQ(failure<R>(R"({"seq":1,"type":"request","command":"initialize","arguments":{"pathFormat":"path"}})"),
            "Error in $.arguments: When parsing the record InitializeRequestArguments of type "
            "Quenda.DAP.InitializeRequestArguments the key adapterID was not present.");
  // A default replaces a missing key only. An explicit null is decoded as a Bool and fails,
  // whereas an optional field would take it as absent.
  EXPECT_EQ(failure<R>(R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"a",)"
                       R"("linesStartAt1":null}})"),
            "Error in $.arguments.linesStartAt1: expected Bool, but encountered Null");
  EXPECT_EQ(failure<R>(R"({"type":"request"})"),
            "Error in $: When parsing the record InitializeRequest of type Quenda.DAP.InitializeRequest the key seq "
            "was not present.");
  // The unknown locale is dropped on writing, and the given false and "uri" win over the defaults
  // true and "path".
  auto extra = parseJSON<R>(parse(R"({"seq":1,"type":"event","command":"launch","arguments":{"adapterID":"a",)"
                                  R"("linesStartAt1":true,"columnsStartAt1":false,"pathFormat":"uri","locale":"en"}})"));
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra.value().typeInitializeRequest, "event");
  EXPECT_EQ(toEncoding(extra.value().argumentsInitializeRequest),
            R"({"adapterID":"a","linesStartAt1":true,"columnsStartAt1":false,"pathFormat":"uri"})");
}

// A record of Bool flags only: those switched on here must come out true and the rest must still
// be written as false.
TEST(Codec, InitializeResponseBody) {
  // The adapter's answer: configurationDone, stepBack, restartFrame and terminate.
  p::InitializeResponseBody b = p::defaultInitializeResponseBody;
  b.supportsConfigurationDoneRequestInitializeResponseBody = true;
  b.supportsStepBackInitializeResponseBody = true;
  b.supportsRestartFrameInitializeResponseBody = true;
  b.supportsTerminateRequestInitializeResponseBody = true;
  // The flags are plain values and not optionals, so a client sees each capability spelled out
  // even when it is off.
  EXPECT_EQ(toEncoding(b),
            R"({"supportsConfigurationDoneRequest":true,"supportsFunctionBreakpoints":false,)"
            R"("supportsConditionalBreakpoints":false,"supportsHitConditionalBreakpoints":false,)"
            R"("supportsEvaluateForHovers":false,"supportsStepBack":true,"supportsSetVariable":false,)"
            R"("supportsRestartFrame":true,"supportsGotoTargetsRequest":false,"supportsStepInTargetsRequest":false,)"
            R"("supportsCompletionsRequest":false,"supportsModulesRequest":false,"supportsLogPoints":false,)"
            R"("supportsTerminateRequest":true,"supportsSteppingGranularity":false,"supportsExceptionInfoRequest":false})");
  // Long shared prefixes test the sorting: Completions comes before Conditional, and that before
  // Configuration, decided at m against n and then d against f.
  EXPECT_EQ(util::encodeCompact(toJSON(b)),
            R"({"supportsCompletionsRequest":false,"supportsConditionalBreakpoints":false,)"
            R"("supportsConfigurationDoneRequest":true,"supportsEvaluateForHovers":false,"supportsExceptionInfoRequest":false,)"
            R"("supportsFunctionBreakpoints":false,"supportsGotoTargetsRequest":false,)"
            R"("supportsHitConditionalBreakpoints":false,"supportsLogPoints":false,"supportsModulesRequest":false,)"
            R"("supportsRestartFrame":true,"supportsSetVariable":false,"supportsStepBack":true,)"
            R"("supportsStepInTargetsRequest":false,"supportsSteppingGranularity":false,)"
            R"("supportsTerminateRequest":true})");
  EXPECT_EQ(failure<p::InitializeResponseBody>("{}"),
            "Error in $: When parsing the record InitializeResponseBody of type "
            "Tarvek.Debugger.Protocol.DAP.InitializeResponseBody the key supportsConfigurationDoneRequest was not "
            "present.");
  // The second flag has the wrong type and the later ones are missing. The wrong type is reported,
  // as it is met first.
  EXPECT_EQ(failure<p::InitializeResponseBody>(
                R"({"supportsConfigurationDoneRequest":true,"supportsFunctionBreakpoints":"x"})"),
            "Error in $.supportsFunctionBreakpoints: expected Bool, but encountered String");
}

// Checks a list of records as the outermost value, without a record around it.
TEST(Codec, ListForms) {
  EXPECT_EQ(toEncodingList(std::vector<p::Thread>{}), "[]");
  EXPECT_EQ(toEncodingList(std::vector<p::Thread>{{1, "main"}}), R"([{"id":1,"name":"main"}])");
  // One bad element fails the whole list; the good first thread is not handed back. The path is
  // $[1], with the index straight after the root.
  auto l = parseJSONList<p::Thread>(parse(R"([{"id":1,"name":"a"},{"id":2}])"));
  ASSERT_FALSE(l);
  EXPECT_EQ(l.error().text(),
            "Error in $[1]: When parsing the record Thread of type Quenda.DAP.Thread the key name was not present.");
  EXPECT_EQ(parseJSONList<p::Thread>(parse("{}")).error().message,
            "parsing [] failed, expected Array, but encountered Object");
}

}  // namespace codec_test
}  // namespace
}  // namespace tarvek::debugger::dap

namespace tarvek::debugger::dap {
namespace {
namespace codec_test {

namespace p = protocol;

// Records written both ways: the direct encoding, fields in declared order, and the JSON
// document, keys sorted.
struct Golden {
  // Only a label for the failure output. Expected and produced rows are matched by position, not
  // by this name.
  const char* name;
  // Depends on the field description: reordering its fields changes this text but not the sorted
  // one.
  std::string direct;
  std::string document;
};

// Makes one row by writing the same record both ways, so the two texts cannot come from different
// values.
template <class R>
Golden golden(const char* name, const R& r) {
  return Golden{name, toEncoding(r), util::encodeCompact(toJSON(r))};
}

// Compares a row of produced texts with a row of literal ones. Round trips alone would miss a
// mistake that the encoder and decoder share, such as a misspelled key; fixed texts do not.
TEST(Codec, GoldenTexts) {
  p::Variable v = p::defaultVariable;
  v.nameVariable = "c";
  v.valueVariable = "v";
  v.typeVariable = "t";
  v.evaluateNameVariable = "c";
  v.variablesReferenceVariable = 5;
  v.namedVariablesVariable = 2;
  v.__vscodeVariableMenuContextVariable = "contract";
  // The last three numbers are variablesReference 5, namedVariables 2 and indexedVariables 3. They
  // differ so that a mix-up shows, and the text writes the 2 and 3 ahead of the 5.
  p::EvaluateResponseBody e{"x", "int", p::VariablePresentationHint{"data", {"static"}, "public"}, 5, 2, 3};
  // Only request_seq and success are changed; seq 0, the command and the empty variables list in
  // the expected text come from the default.
  p::VariablesResponse vr = p::defaultVariablesResponse;
  vr.request_seqVariablesResponse = 5;
  vr.successVariablesResponse = true;
  // The two numbers are seq and request_seq, with type between them. They differ (12 and 7) so
  // that swapping them would change the text.
  p::StepInResponse si{12, "response", 7, false, "stepIn", "error"};
  p::NextResponse nr{12, "response", 11, true, "next", ""};
  // The final empty braces are the body, whose empty list is written as "scopes":[].
  p::ScopesResponse sr{5, "response", 4, true, "scopes", "", {}};
  // No body is given, yet the expected text has allThreadsContinued true, so this row also pins
  // that default.
  p::ContinueResponse cr{3, "response", 2, true, "continue", ""};
  // The third member is absent and leaves no trace in the text; the 2 after it comes out as
  // indexedVariables.
  p::Scope sc{"main", 7, std::nullopt, 2, false};
  // 10 is the line and 4 the column. The direct text starts with column and ends with line.
  p::SourceBreakpoint sb{10, 4, "c", "h", "m"};
  p::FunctionBreakpoint fb{"f", "c", "h"};
  p::SetExceptionBreakpointsRequest se{3, "request", "setExceptionBreakpoints", {{"a", "b"}}};
  // The braces open the arguments, the breakpoint list and one breakpoint. Its two absent
  // conditions are left out, so only the name is written.
  p::SetFunctionBreakpointsRequest sf{4, "request", "setFunctionBreakpoints", {{{"f", std::nullopt, std::nullopt}}}};
  p::TerminateRequest tr{5, "request", "terminate", p::TerminateRequestArguments{true}};
  p::PauseRequest pr{7, "request", "pause", p::PauseRequestArguments{1}};
  // Each row holds a label, the direct text and the sorted text. A new row needs its counterpart
  // at the same position in the array below.
  const Golden cases[] = {
      {"variable",
       R"({"evaluateName":"c","namedVariables":2,"__vscodeVariableMenuContext":"contract","name":"c","value":"v","type":"t","variablesReference":5})",
       R"({"__vscodeVariableMenuContext":"contract","evaluateName":"c","name":"c","namedVariables":2,"type":"t","value":"v","variablesReference":5})"},
      {"evaluate body",
       R"({"presentationHint":{"kind":"data","attributes":["static"],"visibility":"public"},"namedVariables":2,"indexedVariables":3,"result":"x","type":"int","variablesReference":5})",
       R"({"indexedVariables":3,"namedVariables":2,"presentationHint":{"attributes":["static"],"kind":"data","visibility":"public"},"result":"x","type":"int","variablesReference":5})"},
      {"variables response",
       R"({"seq":0,"type":"response","request_seq":5,"success":true,"command":"variables","message":"","body":{"variables":[]}})",
       R"({"body":{"variables":[]},"command":"variables","message":"","request_seq":5,"seq":0,"success":true,"type":"response"})"},
      {"step in response", R"({"seq":12,"type":"response","request_seq":7,"success":false,"command":"stepIn","message":"error"})",
       R"({"command":"stepIn","message":"error","request_seq":7,"seq":12,"success":false,"type":"response"})"},
      {"next response", R"({"seq":12,"type":"response","request_seq":11,"success":true,"command":"next","message":""})",
       R"({"command":"next","message":"","request_seq":11,"seq":12,"success":true,"type":"response"})"},
      {"scopes response",
       R"({"seq":5,"type":"response","request_seq":4,"success":true,"command":"scopes","message":"","body":{"scopes":[]}})",
       R"({"body":{"scopes":[]},"command":"scopes","message":"","request_seq":4,"seq":5,"success":true,"type":"response"})"},
      {"continue response",
       R"({"seq":3,"type":"response","request_seq":2,"success":true,"command":"continue","message":"","body":{"allThreadsContinued":true}})",
       R"({"body":{"allThreadsContinued":true},"command":"continue","message":"","request_seq":2,"seq":3,"success":true,"type":"response"})"},
      {"scope", R"({"indexedVariables":2,"name":"main","variablesReference":7,"expensive":false})",
       R"({"expensive":false,"indexedVariables":2,"name":"main","variablesReference":7})"},
      {"source breakpoint", R"({"column":4,"condition":"c","hitCondition":"h","logMessage":"m","line":10})",
       R"({"column":4,"condition":"c","hitCondition":"h","line":10,"logMessage":"m"})"},
      {"function breakpoint", R"({"condition":"c","hitCondition":"h","name":"f"})",
       R"({"condition":"c","hitCondition":"h","name":"f"})"},
      {"exception breakpoints request",
       R"({"seq":3,"type":"request","command":"setExceptionBreakpoints","arguments":{"filters":["a","b"]}})",
       R"({"arguments":{"filters":["a","b"]},"command":"setExceptionBreakpoints","seq":3,"type":"request"})"},
      {"function breakpoints request",
       R"({"seq":4,"type":"request","command":"setFunctionBreakpoints","arguments":{"breakpoints":[{"name":"f"}]}})",
       R"({"arguments":{"breakpoints":[{"name":"f"}]},"command":"setFunctionBreakpoints","seq":4,"type":"request"})"},
      {"terminate request", R"({"arguments":{"restart":true},"seq":5,"type":"request","command":"terminate"})",
       R"({"arguments":{"restart":true},"command":"terminate","seq":5,"type":"request"})"},
      {"pause request", R"({"arguments":{"threadId":1},"seq":7,"type":"request","command":"pause"})",
       R"({"arguments":{"threadId":1},"command":"pause","seq":7,"type":"request"})"},
  };
  // Must keep the order of the expected rows, since the loop pairs them by index.
  const Golden got[] = {golden("variable", v), golden("evaluate body", e), golden("variables response", vr),
                        golden("step in response", si), golden("next response", nr), golden("scopes response", sr),
                        golden("continue response", cr), golden("scope", sc), golden("source breakpoint", sb),
                        golden("function breakpoint", fb), golden("exception breakpoints request", se),
                        golden("function breakpoints request", sf), golden("terminate request", tr),
                        golden("pause request", pr)};
  // Catches a row added to one array only. It compares lengths, not order; two swapped rows show
  // up as text mismatches in the loop.
  static_assert(std::size(cases) == std::size(got));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // EXPECT lets the loop go on, so one run reports all rows that differ.
    EXPECT_EQ(got[i].direct, cases[i].direct) << cases[i].name;
    EXPECT_EQ(got[i].document, cases[i].document) << cases[i].name;
  }
  EXPECT_EQ(toEncoding(p::lib::VariablesResponseBody{}), R"({"variables":[]})");
  // Explicit nulls are read as absent conditions, and writing the record again drops both keys
  // instead of repeating the nulls.
  p::FunctionBreakpoint nulls = parseJSON<p::FunctionBreakpoint>(
                                    util::parseJson(R"({"name":"main","condition":null,"hitCondition":null})").value())
                                    .value();
  EXPECT_EQ(toEncoding(nulls), R"({"name":"main"})");
}

}  // namespace codec_test
}  // namespace
}  // namespace tarvek::debugger::dap

namespace tarvek::debugger::dap {
namespace {
namespace codec_test {

namespace p = protocol;

// The decoding rules on the stack trace response body: a list of records, then an integer.
TEST(Codec, DecodingRulesTable) {
  // One string serves both outcomes: a decoded row gives its number as text, a failed row gives
  // the error. They cannot be confused, as each failure text starts with "Error in".
  struct Case {
    // The whole input, which may also be a bare null, true or string, to check that the root must
    // be an object.
    const char* json;
    const char* result;  // the total frames, or the failure text
  };
  // Integers go by value and not by spelling: 3.0, 0.3e1 and 30e-1 are all 3, and 1e2 is 100.
  // Where a row holds several mistakes, the first in field and element order is expected:
  // [{"id":1},5,{}] fails at index 0, and with a complete first frame it fails at the 5, index 1.
  // A wrong stackFrames likewise hides the bad totalFrames after it.
  const Case cases[] = {
      {R"({"stackFrames":[],"totalFrames":3.0})", "3"},
      {R"({"stackFrames":[],"totalFrames":0.3e1})", "3"},
      {R"({"stackFrames":[],"totalFrames":30e-1})", "3"},
      {R"({"stackFrames":[],"totalFrames":1e2})", "100"},
      {R"({"stackFrames":[],"totalFrames":-9223372036854775808})", "-9223372036854775808"},
      {R"({"stackFrames":[],"totalFrames":9223372036854775807})", "9223372036854775807"},
      {R"({"stackFrames":[],"totalFrames":-1.5})",
       "Error in $.totalFrames: parsing Int failed, value is either floating or will cause over or underflow -1.5"},
      {R"({"stackFrames":[],"totalFrames":null})",
       "Error in $.totalFrames: parsing Int failed, expected Number, but encountered Null"},
      {R"({"stackFrames":[],"totalFrames":"3"})",
       "Error in $.totalFrames: parsing Int failed, expected Number, but encountered String"},
      {R"({})",
       "Error in $: When parsing the record StackTraceResponseBody of type "
       "Tarvek.Debugger.Protocol.DAP.StackTraceResponseBody the key stackFrames was not present."},
      {R"({"stackFrames":{}})", "Error in $.stackFrames: parsing [] failed, expected Array, but encountered Object"},
      {R"({"stackFrames":[{"id":1},5,{}]})",
       "Error in $.stackFrames[0]: When parsing the record StackFrame of type Tarvek.Debugger.Protocol.DAP.StackFrame "
       "the key name was not present."},
      {R"({"stackFrames":[{"id":1,"name":"n","source":{"path":"p"},"line":1,"column":1,"endLine":1,"endColumn":1,)"
       R"("canRestart":true},5,{}]})",
       "Error in $.stackFrames[1]: When parsing the constructor StackFrame of type "
       "Tarvek.Debugger.Protocol.DAP.StackFrame expected Object but got Number."},
      {R"({"stackFrames":[{"id":1,"name":"n","source":{"path":1}}]})",
       "Error in $.stackFrames[0].source.path: expected String, but encountered Number"},
      {R"({"stackFrames":[{"id":1,"name":"n","source":{"path":"p"},"line":1,"column":1,"endLine":1,"endColumn":1,)"
       R"("canRestart":"true"}]})",
       "Error in $.stackFrames[0].canRestart: expected Bool, but encountered String"},
      {R"({"stackFrames":5,"totalFrames":"x"})",
       "Error in $.stackFrames: parsing [] failed, expected Array, but encountered Number"},
      {"null", "Error in $: When parsing the constructor StackTraceResponseBody of type "
               "Tarvek.Debugger.Protocol.DAP.StackTraceResponseBody expected Object but got Null."},
      {"true", "Error in $: When parsing the constructor StackTraceResponseBody of type "
               "Tarvek.Debugger.Protocol.DAP.StackTraceResponseBody expected Object but got Boolean."},
      {R"("s")", "Error in $: When parsing the constructor StackTraceResponseBody of type "
                 "Tarvek.Debugger.Protocol.DAP.StackTraceResponseBody expected Object but got String."},
  };
  for (const Case& c : cases) {
    auto v = util::parseJson(c.json);
    // A row that is not valid JSON would be a mistake in the table itself, so it ends the test; a
    // wrong decoding result below only marks its row as failed.
    ASSERT_TRUE(v) << c.json;
    auto r = parseJSON<p::StackTraceResponseBody>(v.value());
    // Only totalFrames is shown on success, so the accepted rows check the integer rules and leave
    // stackFrames empty.
    std::string got = r ? std::to_string(r.value().totalFramesStackTraceResponseBody) : r.error().text();
    EXPECT_EQ(got, c.result) << c.json;
  }
}

}  // namespace codec_test
}  // namespace
}  // namespace tarvek::debugger::dap
