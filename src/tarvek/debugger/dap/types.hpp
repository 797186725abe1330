#pragma once
// The envelope types of the adapter (requests, responses and events by kind, outgoing
// messages), the request base fields, the adapter context, the handler environment, the
// session state and the language interface HasSpecificMessages.
//
// The language extension supplies four message types of its own (launch request, extra
// request, extra response, extra event). They travel as LanguagePayload: a shared immutable
// value behind the small LanguageMessage interface, which gives the spine their JSON writer,
// log text, text form and equality.

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/debugger/core/navigate.hpp"
#include "tarvek/debugger/dap/channel.hpp"
#include "tarvek/debugger/protocol/dap.hpp"
#include "tarvek/debugger/dap/rio.hpp"
#include "tarvek/debugger/dap/source_columns.hpp"
#include "tarvek/debugger/dap/step_command.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::debugger::dap {

using util::Json;
using util::JsonDecodeError;

// The adapter's own DAP records and the DAP types library's.
namespace own = tarvek::debugger::protocol;
namespace lib = tarvek::debugger::protocol::lib;

// ---- language payloads ----

// A value of one of the language extension's own message types.
class LanguageMessage {
public:
  virtual ~LanguageMessage() = default;
  // JSON writer (extra responses and events; requests write their own too).
  virtual Json toJson() const = 0;
  // Multi-line log text.
  virtual std::string logText() const = 0;
  // One-line text form at a context precedence.
  virtual void showsPrec(std::string& out, int prec) const = 0;
  virtual bool equals(const LanguageMessage& other) const = 0;
};
using LanguagePayload = std::shared_ptr<const LanguageMessage>;

// ---- request base fields ----

struct RequestBase {
  std::int64_t seqRequestBase = 0;
  std::string commandRequestBase;
  friend bool operator==(const RequestBase&, const RequestBase&) = default;
};
void showsPrec(std::string& out, int prec, const RequestBase& r);

// The base fields of a request object: "seq" (64-bit integer) and "command" (string).
util::Decoded<RequestBase> parseRequestBase(const Json& value);

// ---- request, response and event kinds ----

// The alternatives that carry a language value; they compare by the language's equality.
bool samePayload(const LanguagePayload& a, const LanguagePayload& b);
struct ExtraRequest {
  LanguagePayload payload;
  friend bool operator==(const ExtraRequest& a, const ExtraRequest& b) { return samePayload(a.payload, b.payload); }
};
struct LaunchRequest {
  LanguagePayload payload;
  friend bool operator==(const LaunchRequest& a, const LaunchRequest& b) { return samePayload(a.payload, b.payload); }
};
struct ExtraResponse {
  LanguagePayload payload;
  friend bool operator==(const ExtraResponse& a, const ExtraResponse& b) { return samePayload(a.payload, b.payload); }
};
struct ExtraEvent {
  LanguagePayload payload;
  friend bool operator==(const ExtraEvent& a, const ExtraEvent& b) { return samePayload(a.payload, b.payload); }
};

// DAPSpecificRequest: 25 alternatives; the position is the variant index.
using DAPSpecificRequest = std::variant<
    ExtraRequest, lib::InitializeRequest, lib::DisconnectRequest, lib::PauseRequest,
    lib::TerminateRequest, LaunchRequest, lib::SetBreakpointsRequest,
    lib::SetFunctionBreakpointsRequest, lib::SetExceptionBreakpointsRequest,
    lib::ConfigurationDoneRequest, lib::ThreadsRequest, lib::StackTraceRequest,
    lib::ScopesRequest, lib::VariablesRequest, lib::ContinueRequest, own::ReverseContinueRequest,
    own::NextRequest, own::StepBackRequest, own::StepInRequest, own::StepOutRequest,
    lib::EvaluateRequest, lib::CompletionsRequest, own::RestartFrameRequest, own::ExceptionInfoRequest,
    own::SourceRequest>;

// DAPSpecificResponse: 25 alternatives. GeneralResponse carries the library's Response,
// SetBreakpointsResponseSource the adapter's own SetBreakpointsResponse.
using DAPSpecificResponse = std::variant<
    ExtraResponse, own::ErrorResponse, lib::Response, own::InitializeResponse,
    lib::DisconnectResponse, lib::TerminateResponse, lib::LaunchResponse,
    own::SetBreakpointsResponse, lib::SetFunctionBreakpointsResponse,
    lib::ConfigurationDoneResponse, lib::ThreadsResponse, own::StackTraceResponse,
    lib::ContinueResponse, own::ReverseContinueResponse, lib::ScopesResponse,
    own::VariablesResponse, lib::NextResponse, own::StepBackResponse, lib::StepInResponse,
    own::StepOutResponse, lib::EvaluateResponse, lib::CompletionsResponse,
    own::RestartFrameResponse, own::ExceptionInfoResponse, own::SourceResponse>;

// DAPSpecificEvent: 8 alternatives.
using DAPSpecificEvent =
    std::variant<ExtraEvent, own::OutputEvent, lib::InitializedEvent, lib::TerminatedEvent,
                 lib::ExitedEvent, lib::ContinuedEvent, own::StoppedEvent, own::InvalidatedEvent>;

// The names of the alternatives by position.
std::string_view requestAlternativeName(std::size_t position);
std::string_view responseAlternativeName(std::size_t position);
std::string_view eventAlternativeName(std::size_t position);

// Builds a kind at the alternative of the given position (for the alternatives whose payload
// type appears once, the payload alone selects it).
template <std::size_t I, class V, class P>
V atAlternative(P&& payload) {
  return V(std::in_place_index<I>, std::forward<P>(payload));
}

// An incoming request: the request by kind, and the whole message as received.
struct DAPRequest {
  DAPSpecificRequest drSpecific;
  Json drRaw;
  friend bool operator==(const DAPRequest&, const DAPRequest&) = default;
};

// One outgoing message.
struct DAPResponse {
  DAPSpecificResponse response;
  friend bool operator==(const DAPResponse&, const DAPResponse&) = default;
};
struct DAPEvent {
  DAPSpecificEvent event;
  friend bool operator==(const DAPEvent&, const DAPEvent&) = default;
};
using DAPOutputMessage = std::variant<DAPResponse, DAPEvent>;

// A JSON value held as received, for its reader to decode later; its JSON is the value.
struct LazyJson {
  Json unLazyJson;
  friend bool operator==(const LazyJson&, const LazyJson&) = default;
};

// Small wrappers: the description of a stop event, and whether the adapter is to stop.
struct StopEventDesc {
  std::string unStopEventDesc;
  friend bool operator==(const StopEventDesc&, const StopEventDesc&) = default;
};
struct ShouldStop {
  bool unShouldStop = false;
  friend bool operator==(const ShouldStop&, const ShouldStop&) = default;
};

// ---- JSON of the envelopes ----

// A language's readers of its launch and extra requests: the whole request object in, the
// payload or a failure text out.
struct ExtensionRequestReaders {
  std::function<util::Decoded<LanguagePayload>(const Json&)> extraRequest;
  std::function<util::Decoded<LanguagePayload>(const Json&)> launchRequest;
  // The commands extraRequest reads. When there are some, a command that neither they nor a
  // request of the protocol name is one the adapter does not support; when there are none,
  // every such command goes to extraRequest.
  std::vector<std::string> extraCommands;
};

// Whether the command is one the adapter does not read at all (see extraCommands).
bool isUnsupportedCommand(const ExtensionRequestReaders& readers, std::string_view command);

// Runs a reader on a JSON document; a failure becomes its one-line text "Error in <path>: <message>".
template <class Reader>
auto decodeJsonValue(Reader&& reader, const Json& value)
    -> util::Expected<typename std::invoke_result_t<Reader, const util::JsonCursor&>::value_type, std::string> {
  auto r = reader(util::JsonCursor(value));
  if (!r) return util::makeUnexpected(r.error().text());
  return std::move(r).value();
}

// ---- Michelson values in request arguments ----

// A chain value of host type T read from JSON as Michelson text. Its JSON writer refuses.
template <class T>
struct MichelsonJson {
  T unMichelsonJson;
  friend bool operator==(const MichelsonJson&, const MichelsonJson&) = default;
  friend auto operator<=>(const MichelsonJson& a, const MichelsonJson& b) { return a.unMichelsonJson <=> b.unMichelsonJson; }
};

// The text of a Michelson value given as a JSON string (as it stands) or as a JSON number
// with a whole value (its decimal digits); anything else fails with "Expected string or
// integer value". Numbers of more than kMaxMichelsonNumberDigits digits fail the same way.
inline constexpr std::size_t kMaxMichelsonNumberDigits = 100000;
util::Decoded<std::string> michelsonValueText(const util::JsonCursor& c);

// Reads the text with `read` (the value import for the expected type: text in, the host value
// or the rendered value-read error out); when that fails, reads the text once more between
// double quotes, and when that fails too reports the first attempt's error.
template <class T, class Read>
util::Decoded<MichelsonJson<T>> readMichelsonText(const util::JsonCursor& c, const std::string& text, Read&& read) {
  util::Expected<T, std::string> first = read(text);
  if (first) return MichelsonJson<T>{std::move(first).value()};
  util::Expected<T, std::string> second = read("\"" + text + "\"");
  if (second) return MichelsonJson<T>{std::move(second).value()};
  return c.fail(first.error());
}

template <class T, class Read>
util::Decoded<MichelsonJson<T>> michelsonJsonFromJson(const util::JsonCursor& c, Read&& read) {
  auto text = michelsonValueText(c);
  if (!text) return util::makeUnexpected(std::move(text).error());
  return readMichelsonText<T>(c, text.value(), std::forward<Read>(read));
}

// An object key read as a Michelson value: the key is the text.
template <class T, class Read>
util::Decoded<MichelsonJson<T>> michelsonJsonFromJsonKey(const util::JsonCursor& c, const std::string& key, Read&& read) {
  return readMichelsonText<T>(c, key, std::forward<Read>(read));
}

// The JSON writer of MichelsonJson: refuses with the program error "not implemented"; an
// empty list is written as an empty array.
[[noreturn]] void michelsonJsonToJson();
template <class T>
Json michelsonJsonListToJson(const std::vector<MichelsonJson<T>>& values) {
  if (!values.empty()) michelsonJsonToJson();
  return Json(util::JsonArray{});
}

template <class T>
void showsPrec(std::string& out, int prec, const MichelsonJson<T>& v) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "MichelsonJson {unMichelsonJson = ";
    util::showsAt(out, 0, v.unMichelsonJson);
    out += '}';
  });
}

// The request kind by its "command" member, the payload read from the whole object.
util::Decoded<DAPSpecificRequest> parseDAPSpecificRequest(const ExtensionRequestReaders& readers,
                                                          const Json& value);
// The request with its raw JSON kept.
util::Decoded<DAPRequest> parseDAPRequest(const ExtensionRequestReaders& readers, const Json& value);

// Kinds are written untagged: as the JSON of the record they carry.
Json dapSpecificRequestToJson(const DAPSpecificRequest& request);
Json dapSpecificResponseToJson(const DAPSpecificResponse& response);
Json dapSpecificEventToJson(const DAPSpecificEvent& event);
Json dapOutputMessageToJson(const DAPOutputMessage& message);
// The compact text of a request's JSON, and the list forms (arrays in list order).
std::string dapSpecificRequestToEncoding(const DAPSpecificRequest& request);
Json dapSpecificRequestListToJson(const std::vector<DAPSpecificRequest>& requests);
std::string dapSpecificRequestListToEncoding(const std::vector<DAPSpecificRequest>& requests);

// Responses and events read back by their "command" and "event" members, with the
// language's reader for any other string (the adapter itself never reads them).
using ExtensionReader = std::function<util::Decoded<LanguagePayload>(const Json&)>;
util::Decoded<DAPSpecificResponse> parseDAPSpecificResponse(const ExtensionReader& extraResponse, const Json& value);
util::Decoded<DAPSpecificEvent> parseDAPSpecificEvent(const ExtensionReader& extraEvent, const Json& value);
// Arrays of them, element by element; a failing element fails the list at its index.
util::Decoded<std::vector<DAPSpecificResponse>> parseDAPSpecificResponseList(const ExtensionReader& extraResponse,
                                                                             const Json& value);
util::Decoded<std::vector<DAPSpecificEvent>> parseDAPSpecificEventList(const ExtensionReader& extraEvent,
                                                                       const Json& value);

// The 24 response command tags in the order they are tried ("error" ... "source").
std::string_view responseCommandTag(std::size_t position);

// ---- log texts and text forms ----

// Text forms (record syntax, alternatives applied to their payload at precedence 11).
void showsPrec(std::string& out, int prec, const DAPSpecificRequest& v);
void showsPrec(std::string& out, int prec, const DAPSpecificResponse& v);
void showsPrec(std::string& out, int prec, const DAPSpecificEvent& v);
void showsPrec(std::string& out, int prec, const DAPOutputMessage& v);
void showsPrec(std::string& out, int prec, const DAPRequest& v);
void showsPrec(std::string& out, int prec, const LazyJson& v);
void showsPrec(std::string& out, int prec, const StopEventDesc& v);
void showsPrec(std::string& out, int prec, const ShouldStop& v);
// The JSON library's debugging text of a value: Null, Bool True, Number 5.0, String "x",
// Array [...], Object (fromList [...]).
void showsPrec(std::string& out, int prec, const Json& v);
std::string logText(const LazyJson& v);

std::string logText(const DAPSpecificRequest& request);
std::string logText(const DAPSpecificResponse& response);
std::string logText(const DAPSpecificEvent& event);
std::string logText(const DAPOutputMessage& message);
std::string logText(const DAPRequest& request);
// The log text of a JSON value: "Null", or "<Kind: value>" with the value's debugging text.
std::string jsonLogText(const Json& value);

// ---- step outcomes and stop reasons ----

// The types of the navigation core travel erased here; the language that produced a value
// is the one that reads it.
struct ExceptionMet { std::any failure; };
struct Paused {
  std::any pausedReason;
  std::string reasonText;
};
struct TerminatedOkMet {};
struct PastFinish {};
struct ReachedStart {};
using StoppedReason = std::variant<ExceptionMet, Paused, TerminatedOkMet, PastFinish, ReachedStart>;

// What processStep gives: the movement result (its alternative, and the failure of
// MovedToException or the PausedReason of MovedSuccessfully) and what the move passed over.
enum class Movement : std::uint8_t { HitBoundary, ReachedTerminatedOk, MovedToException, MovedSuccessfully };
struct StepOutcome {
  Movement movement = Movement::HitBoundary;
  std::any payload;
  std::any passedSteps;
};

// The language's value for an accepted stepping granularity.
using StepParameter = std::any;

// Extras of the stopped event of a pause: an addition to the reason and a stop detail.
struct StoppedEventExtras {
  std::optional<std::string> reasonAddition;
  std::optional<std::any> stopDetail;
};

// ---- adapter context, handler environment, session state ----

// A cell read and replaced atomically.
template <class T>
class SharedVar {
public:
  T read() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void write(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

private:
  mutable std::mutex mutex_;
  T value_{};
};

// The session: the navigation state over the recorded run and two values of the language.
struct DAPSessionState {
  std::any dssDebuggerState;  // the language's DebuggerState
  std::any dssPrevStack;      // stack items kept by beforeStep
  std::any dssVariables;      // the variables value built by the scopes answer
};

using OutputChannel = Channel<DAPOutputMessage>;

// The process-wide context. Built once; only the contents of its cells change.
// Raised while the run in progress should stop at its next step: a terminate or disconnect
// waits behind it, or nobody is left to read the answers (the output is closed). The running
// machine polls flag(). A stop is raised only once it has waited a short grace period, so a
// client that writes a whole session at once still sees its short runs complete. The end of
// input alone stops nothing: every request read is answered.
class RunInterrupt {
public:
  RunInterrupt();
  ~RunInterrupt();
  RunInterrupt(const RunInterrupt&) = delete;
  RunInterrupt& operator=(const RunInterrupt&) = delete;

  void stopRequested(const std::string& command);  // the reader met a terminate or disconnect
  void stopServed();     // the request loop has handled one
  void inputEnded();     // for good
  void outputClosed();   // for good
  const std::atomic<bool>& flag() const { return raised_; }
  // Why a run is cut: the command of the first stop waiting ("disconnect", "terminate"), or
  // empty when the output is closed.
  std::string cause();

private:
  void armLocked();
  void watch();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::int64_t pending_ = 0;
  std::deque<std::string> waiting_;  // the commands of the stops not served yet
  bool ended_ = false;
  bool closed_ = false;
  bool quit_ = false;
  std::optional<std::chrono::steady_clock::time_point> due_;  // when a waiting stop is raised
  std::atomic<bool> raised_{false};
  std::thread watcher_;
};

struct RioContext {
  std::shared_ptr<LogSink> rcLogHandle;
  std::shared_ptr<SharedVar<std::any>> rcLanguageServerState;
  std::shared_ptr<SharedVar<std::optional<DAPSessionState>>> rcSessionState;
  std::shared_ptr<OutputChannel> rcOutputChan;
  std::shared_ptr<RunInterrupt> rcInterrupt;
};
RioContext newRioContext();

void logMessage(const RioContext& ctx, std::string_view text);
void openLogFile(const RioContext& ctx, const std::string& path);
void closeLogFile(const RioContext& ctx);

// Logs the text that make() builds, building it only while a log file is open.
template <class F>
void logMessageWith(const RioContext& ctx, F&& make) {
  if (ctx.rcLogHandle->isOpen()) ctx.rcLogHandle->write(make());
}

// Where a handler's messages go: straight onto the output channel, or into a local outbox
// that is committed in one step when a state-bound handler succeeds.
class Outbox {
public:
  explicit Outbox(std::shared_ptr<OutputChannel> channel, bool buffered)
      : channel_(std::move(channel)), buffered_(buffered) {}
  void put(DAPOutputMessage message);
  // Moves the buffered messages onto the channel, in order, in one step.
  void commit();
  bool buffered() const { return buffered_; }
  const std::vector<DAPOutputMessage>& pending() const { return pending_; }

private:
  std::shared_ptr<OutputChannel> channel_;
  bool buffered_;
  std::vector<DAPOutputMessage> pending_;
};

// The environment of one request handler. It lives on the request loop's thread only, so
// the stop flag and the deferred actions are plain fields.
struct HandlerEnv {
  Outbox* heOutputChan;
  std::shared_ptr<SharedVar<std::any>> heLanguageServerState;
  bool heStopRequested = false;
  std::vector<std::function<void()>> heDeferredActions;
};

// What a handler runs with: the context, its environment and the session it works on.
struct HandlerContext {
  const RioContext& rio;
  HandlerEnv& env;
  std::optional<DAPSessionState>& session;
};

// Puts a message on the handler's output channel (or its outbox).
void sendMessage(HandlerContext& hc, DAPOutputMessage message);
void sendResponse(HandlerContext& hc, DAPSpecificResponse response);
void sendEvent(HandlerContext& hc, DAPSpecificEvent event);
// Runs the action after the handler has finished, after the ones deferred before it.
void deferAction(HandlerContext& hc, std::function<void()> action);

// ---- the language interface ----

// HasSpecificMessages: what the generic adapter asks of the language, slot by slot. Slot 0 (the
// navigation capability) is carried by the language's own processStep and has no entry here.
// Slots 6, 7, 10 and 16 have their default behaviour.
class HasSpecificMessages {
public:
  virtual ~HasSpecificMessages() = default;

  // Slot 1: the display text of one of the language's snapshots (empty by default).
  virtual std::string snapshotDisplay(const std::any& snapshot) const;
  // Slot 2: the log text of a stop detail (the second value of stoppedEventExtras).
  virtual std::string stopDetailText(const std::any& detail) const;
  // Slots 3 and 4.
  virtual bool supportsSteppingGranularityFlag() const = 0;
  virtual bool supportsRestartFrameFlag() const = 0;
  // Slot 5: answers launch and leaves the new session in hc.session.
  virtual void handleLaunch(HandlerContext& hc, const LanguageMessage& request) const = 0;
  // Slot 6: the reaction to terminate; does nothing by default.
  virtual void onTerminate(HandlerContext& hc) const;
  // Slot 7: runs last in every step command; does nothing by default.
  virtual void afterStepCommand(HandlerContext& hc) const;
  // Slot 8: reports what a move passed over.
  virtual void reportStepOutput(HandlerContext& hc, const std::any& passedSteps) const = 0;
  // Slot 9: reports why a move stopped.
  virtual void reportStop(HandlerContext& hc, const StoppedReason& reason) const = 0;
  // Slot 10: two absent values by default.
  virtual StoppedEventExtras stoppedEventExtras(HandlerContext& hc) const;
  // Slots 11 to 13.
  virtual void handleStackTraceRequest(HandlerContext& hc, const lib::StackTraceRequest& request) const = 0;
  virtual void handleScopesRequest(HandlerContext& hc, const lib::ScopesRequest& request) const = 0;
  virtual void handleVariablesRequest(HandlerContext& hc, const lib::VariablesRequest& request) const = 0;
  // Slot 14: runs before next, stepBack, stepIn and stepOut.
  virtual void beforeStep(HandlerContext& hc) const = 0;
  // Slot 15: the language's own requests, in the adapter context.
  virtual void handleExtraRequest(const RioContext& rio, const LanguageMessage& request) const = 0;
  // Slot 16: accepts an absent granularity and refuses a present one by default.
  virtual util::Expected<StepParameter, std::string> checkCustomStepValue(
      const std::optional<std::string>& value) const;
  // Slot 17: runs a judged step command on the session's debugger state.
  virtual StepOutcome processStep(HandlerContext& hc, const StepCommand<StepParameter>& command) const = 0;
  // Slot 18: wraps the handling of every request; the handling itself by default.
  virtual std::function<bool()> wrapRequest(const RequestBase& base, std::function<bool()> dispatch) const;

  // Whether the current stop shows a frame under the id, as its stack trace numbers them (any
  // id by default).
  virtual bool stopHasFrame(HandlerContext& hc, std::int64_t frameId) const;

  // The sources with their breakpoints inside the session's debugger state (none by default).
  virtual core::Sources* sessionSources(DAPSessionState& session) const;
  // The columns of a source's text, by which positions reach the front end and come from it
  // (by default the positions' own).
  virtual const SourceColumns& sourceColumns(DAPSessionState& session, const core::MichelsonSource& source) const;

  // exceptionInfo: whether the language answers it (no by default), and its answer at the
  // current stop; by default it is refused as not supported.
  virtual bool supportsExceptionInfoFlag() const;
  virtual void handleExceptionInfoRequest(HandlerContext& hc, const own::ExceptionInfoRequest& request) const;
  // source: the text of a source the session holds by its reference; refused as not supported
  // by default.
  virtual void handleSourceRequest(HandlerContext& hc, const own::SourceRequest& request) const;

  // The JSON readers of the language's launch and extra requests.
  virtual ExtensionRequestReaders requestReaders() const = 0;
};

// The default of slot 16, as a plain function.
util::Expected<StepParameter, std::string> rejectCustomValue(const std::optional<std::string>& value);

}  // namespace tarvek::debugger::dap
