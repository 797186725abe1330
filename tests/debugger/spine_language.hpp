/*
 * Drives the adapter's request handling with a run simple enough to predict. The request readers
 * wrap the raw JSON in a TestPayload, which the launch and extra request handlers cast back and
 * read. A launch stores a TestTape in the session, and later handlers change it in place through
 * tape(), so they need a launch first. Step commands move the tape's position and return an
 * outcome, and reportStop turns a stop reason into an event. Chosen inputs make handlers throw at
 * different points: before any answer, after the answer, or after the state has changed.
 */
#pragma once
// A small language extension for testing the spine: its "run" is a tape of `steps` positions
// (the launch argument "steps", default 3), with an optional failing position "failAt". Its
// own requests are "echo" (answered with its arguments) and "openLog" (opens the log file
// at arguments.path).

#include <any>
#include <stdexcept>
#include <string>
#include <utility>

#include "tarvek/debugger/dap/types.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::test::dap {

using namespace tarvek::debugger::dap;
namespace core = tarvek::debugger::core;

// A payload of the test language: the JSON of the request.
class TestPayload final : public LanguageMessage {
public:
  explicit TestPayload(Json json) : json_(std::move(json)) {}
  Json toJson() const override { return json_; }
  // The text carries its own line end.
  std::string logText() const override { return "TestPayload: " + util::encodeCompact(json_) + "\n"; }
  void showsPrec(std::string& out, int prec) const override {
    // The text is a constructor applied to one argument, so it needs parentheses from precedence
    // 11 on.
    util::showParen(out, prec >= 11, [&] { out += "TestPayload " + util::encodeCompact(json_); });
  }
  bool equals(const LanguageMessage& other) const override {
    // A message of another type gives a null pointer here and so compares unequal instead of
    // throwing.
    auto* o = dynamic_cast<const TestPayload*>(&other);
    return o != nullptr && o->json_ == json_;
  }
  const Json& json() const { return json_; }

private:
  Json json_;
};

// The session's "debugger state" of the test language.
struct TestTape {
  // Steps move this between 0 and steps; reaching steps ends the run.
  std::int64_t position = 0;
  std::int64_t steps = 3;
  // With steps of 0 or more no step lands on -1, so the default means a run that does not fail.
  std::int64_t failAt = -1;
  core::Sources sources;  // "c.tz" with the instruction positions of "locations"
};

class TestLanguage final : public HasSpecificMessages {
public:
  bool supportsSteppingGranularityFlag() const override { return false; }
  bool supportsRestartFrameFlag() const override { return true; }

  // The success response goes out before the arguments are read. With "fail" set, the exception
  // therefore comes after a positive answer and before the session is assigned. The cast relies on
  // the payload having been made by requestReaders.
  void handleLaunch(HandlerContext& hc, const LanguageMessage& request) const override {
    const Json& q = static_cast<const TestPayload&>(request).json();
    lib::LaunchResponse r;
    r.typeLaunchResponse = "response";
    r.commandLaunchResponse = "launch";
    r.request_seqLaunchResponse = *q.find("seq")->asNumber().toInt64();
    r.successLaunchResponse = true;
    sendResponse(hc, DAPSpecificResponse(r));
    const Json* args = q.find("arguments");
    TestTape tape;
    // Without an arguments object the tape keeps its defaults: 3 steps, no failing position, no
    // sources.
    if (args != nullptr && args->isObject()) {
      if (const Json* s = args->find("steps")) tape.steps = *s->asNumber().toInt64();
      if (const Json* f = args->find("failAt")) tape.failAt = *f->asNumber().toInt64();
      if (const Json* f = args->find("fail"); f && f->asBool()) throw std::runtime_error("launch failed");
      // Each location is an array of two numbers, passed to SrcLoc in that order; all of them are
      // filed under the one source "c.tz".
      if (const Json* ls = args->find("locations")) {
        core::DebugSource ds;
        for (const Json& l : ls->asArray())
          ds._dsInstrLocations.mut().insert(core::SrcLoc{static_cast<std::uint64_t>(*l.asArray()[0].asNumber().toInt64()),
                                                   static_cast<std::uint64_t>(*l.asArray()[1].asNumber().toInt64())});
        tape.sources[core::MichelsonSource(michelson::parser::MSFile{"c.tz"})] = std::move(ds);
      }
    }
    // The session holds its own copy of the tape, so from here on changes must go through tape()
    // or sessionSources(). The vector has the type that beforeStep later assigns to the previous
    // stack.
    hc.session = DAPSessionState{tape, std::vector<std::int64_t>{}, std::int64_t{0}};
  }

  // A tape of 13 steps makes terminate's hook fail.
  void onTerminate(HandlerContext& hc) const override {
    // The session is tested first because tape() dereferences it, and terminate may find none.
    if (hc.session && tape(hc).steps == 13) throw std::runtime_error("cannot stop 13");
  }

  // Leaves an output event in the stream, which shows when this hook ran relative to the other
  // events.
  void afterStepCommand(HandlerContext& hc) const override { sendEvent(hc, DAPSpecificEvent(output("after step"))); }

  void reportStepOutput(HandlerContext&, const std::any&) const override {}

  // Pauses, the start and exceptions share one stopped event on thread 1 and differ in its reason.
  // Any other reason counts as the end of the run: it sends a terminated event and returns, so no
  // stopped event follows.
  void reportStop(HandlerContext& hc, const StoppedReason& reason) const override {
    own::StoppedEvent e = own::defaultStoppedEvent;
    e.bodyStoppedEvent.threadIdStoppedEventBody = 1;
    if (auto* p = std::get_if<Paused>(&reason)) e.bodyStoppedEvent.reasonStoppedEventBody = p->reasonText;
    else if (std::holds_alternative<ReachedStart>(reason)) e.bodyStoppedEvent.reasonStoppedEventBody = "entry";
    else if (auto* x = std::get_if<ExceptionMet>(&reason)) {
      e.bodyStoppedEvent.reasonStoppedEventBody = "exception";
      e.bodyStoppedEvent.descriptionStoppedEventBody = "Paused on exception";
      // The cast throws unless the failure holds a std::string, the type processStep uses for
      // texts such as "failed at 2".
      e.bodyStoppedEvent.textStoppedEventBody = std::any_cast<std::string>(x->failure);
    } else {
      lib::TerminatedEvent t;
      t.typeTerminatedEvent = "event";
      t.eventTerminatedEvent = "terminated";
      sendEvent(hc, DAPSpecificEvent(t));
      return;
    }
    sendEvent(hc, DAPSpecificEvent(e));
  }

  void handleStackTraceRequest(HandlerContext& hc, const lib::StackTraceRequest& q) const override {
    own::StackTraceResponse r = own::defaultStackTraceResponse;
    r.request_seqStackTraceResponse = q.seqStackTraceRequest;
    r.successStackTraceResponse = true;
    own::StackFrame f = own::defaultStackFrame;
    // The single frame's name carries the position, so a client can read from a stack trace where
    // the tape stands.
    f.nameStackFrame = "pos " + std::to_string(tape(hc).position);
    f.sourceStackFrame.pathSource = "test.tz";
    r.bodyStackTraceResponse.stackFramesStackTraceResponseBody = {f};
    r.bodyStackTraceResponse.totalFramesStackTraceResponseBody = 1;
    sendResponse(hc, DAPSpecificResponse(r));
    // startFrame 99: fail after answering and after moving the tape.
    if (q.argumentsStackTraceRequest.startFrameStackTraceRequestArguments == 99) {
      // This writes into the session's own tape, so the position stays 1000 unless the caller puts
      // the earlier state back.
      tape(hc).position = 1000;
      throw std::runtime_error("boom");
    }
  }

  // Unlike the stack trace handler, this one and the next throw before sending anything.
  void handleScopesRequest(HandlerContext&, const lib::ScopesRequest&) const override {
    throw std::runtime_error("no scopes");
  }
  void handleVariablesRequest(HandlerContext&, const lib::VariablesRequest&) const override {
    throw std::runtime_error("no variables");
  }

  // Must run before processStep, which overwrites the position; the old one is kept as a list of
  // one element.
  void beforeStep(HandlerContext& hc) const override {
    hc.session->dssPrevStack = std::vector<std::int64_t>{tape(hc).position};
  }

  void handleExtraRequest(const RioContext& rio, const LanguageMessage& request) const override {
    const Json& q = static_cast<const TestPayload&>(request).json();
    // openLog needs a path in its arguments. Afterwards it is answered like echo, but if opening
    // throws, no answer is queued.
    if (q.find("command")->asString() == "openLog") openLogFile(rio, q.find("arguments")->find("path")->asString());
    Json answer = Json::object({{"type", "response"},
                                {"command", *q.find("command")},
                                {"request_seq", *q.find("seq")},
                                {"success", true},
                                {"body", q.find("arguments") ? *q.find("arguments") : Json()}});
    // There is no HandlerContext here, so the answer goes straight to the output channel.
    rio.rcOutputChan->put(DAPResponse{DAPSpecificResponse(ExtraResponse{std::make_shared<TestPayload>(answer)})});
  }

  // With 3 steps, a forward step from 2 lands on 3 and ends the run; another one gives HitBoundary
  // and leaves the position at 3.
  StepOutcome processStep(HandlerContext& hc, const StepCommand<StepParameter>& command) const override {
    TestTape& t = tape(hc);
    auto moveTo = [&](std::int64_t p) -> StepOutcome {
      t.position = p;
      // Tested before the end, so a failAt equal to steps yields the exception and not a normal
      // termination.
      if (p == t.failAt) return {Movement::MovedToException, std::string("failed at " + std::to_string(p)), {}};
      if (p == t.steps) return {Movement::ReachedTerminatedOk, {}, {}};
      return {Movement::MovedSuccessfully, std::string("PlainPaused"), {}};
    };
    bool forward = stepCommandDirection(command) == Direction::Forward;
    // Alternative 4 returns to 0 whatever the direction or position, so it has to come before the
    // boundary checks.
    if (command.index() == 4) return moveTo(0);
    // The comparison is >= because the stack trace handler can put the position at 1000, beyond
    // the end.
    if (forward && t.position >= t.steps) return {Movement::HitBoundary, {}, {}};
    if (!forward && t.position == 0) return {Movement::HitBoundary, {}, {}};
    // Alternative 3 jumps to the end or the start in one move. Only the landing position is
    // compared with failAt: with failAt 1 and 3 steps, a forward jump from 0 ends normally.
    if (command.index() == 3) return moveTo(forward ? t.steps : 0);
    return moveTo(t.position + (forward ? 1 : -1));
  }

  // The first reader refuses commands other than "echo" and "openLog" with an error naming the
  // command. The second wraps its JSON unchecked, so its contents are first examined by the
  // handler that receives it.
  ExtensionRequestReaders requestReaders() const override {
    return {[](const Json& v) -> util::Decoded<LanguagePayload> {
              const std::string& c = v.find("command")->asString();
              if (c != "echo" && c != "openLog")
                return util::JsonCursor(v).fail("Unknown test command " + util::jsonString(c));
              return LanguagePayload(std::make_shared<TestPayload>(v));
            },
            [](const Json& v) -> util::Decoded<LanguagePayload> {
              return LanguagePayload(std::make_shared<TestPayload>(v));
            },
            {}};  // every other command goes to the extra reader
  }

  // The pointer leads into the session's stored tape and is valid only while that state is not
  // replaced.
  core::Sources* sessionSources(DAPSessionState& session) const override {
    return &std::any_cast<TestTape&>(session.dssDebuggerState).sources;
  }

  // Returns a reference, so that changes persist in the session; it needs a session whose state is
  // a TestTape.
  static TestTape& tape(HandlerContext& hc) { return std::any_cast<TestTape&>(hc.session->dssDebuggerState); }

  static own::OutputEvent output(std::string text) {
    own::OutputEvent e = own::defaultOutputEvent;
    e.bodyOutputEvent.outputOutputEventBody = std::move(text);
    return e;
  }
};

}  // namespace tarvek::test::dap
