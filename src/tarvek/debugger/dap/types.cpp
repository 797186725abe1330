/*
 * Turns JSON into typed requests, responses and events and back, renders them as debug and log
 * text, and holds the shared machinery that request handlers run on. The position of an
 * alternative inside its variant ties the conversion half together: name tables, command tags and
 * reader tables are indexed by it, and position 0 belongs to the language extension. An incoming
 * message is matched on its "command" or "event" text, read by the reader at that position, and
 * handed to the extension when no standard name matches. Outgoing messages go to the output
 * channel, either at once or held in an outbox until commit. A separate watcher thread raises an
 * interrupt flag when a stop request stays unserved past a grace period or the output has closed.
 */
#include "tarvek/debugger/dap/types.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "tarvek/debugger/dap/codec.hpp"
#include "tarvek/util/limits.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::debugger::dap {

// ---- request base ----

void showsPrec(std::string& out, int prec, const RequestBase& r) {
  util::showRecord(out, prec, "RequestBase", util::field("seqRequestBase", r.seqRequestBase),
                   util::field("commandRequestBase", r.commandRequestBase));
}

// Checks run in a fixed order: object, then "seq", then "command". A value lacking both keys is
// therefore reported as missing "seq". Each field is read through a cursor extended with its key,
// so a failure inside the field carries that key in its path.
util::Decoded<RequestBase> parseRequestBase(const Json& value) {
  static constexpr std::string_view con = "RequestBase";
  static constexpr std::string_view type = "Tarvek.Debugger.DAP.Types.RequestBase";
  util::JsonCursor c(value);
  if (!value.isObject())
    return c.fail(util::constructorMismatchMessage(con, type, "Object", util::jsonKindName(value.kind())));
  const Json* seq = value.find("seq");
  if (seq == nullptr) return c.fail(util::recordKeyMissingMessage(con, type, "seq"));
  auto n = util::readInt(c.key("seq", *seq));
  if (!n) return util::makeUnexpected(std::move(n).error());
  const Json* command = value.find("command");
  if (command == nullptr) return c.fail(util::recordKeyMissingMessage(con, type, "command"));
  auto text = util::readText(c.key("command", *command));
  if (!text) return util::makeUnexpected(std::move(text).error());
  return RequestBase{n.value(), std::move(text).value()};
}

// ---- alternative names ----

namespace {

// The order must be that of the DAPSpecificRequest alternatives, because the same index selects
// the name here, the command text in commandOf and the reader in kReaders. Entry 0 is the
// extension's request, which has no fixed command, so the searches start at 1.
constexpr std::array<std::string_view, 25> kRequestNames = {
    "ExtraRequest", "InitializeRequest", "DisconnectRequest", "PauseRequest", "TerminateRequest",
    "LaunchRequest", "SetBreakpointsRequest", "SetFunctionBreakpointsRequest",
    "SetExceptionBreakpointsRequest", "ConfigurationDoneRequest", "ThreadsRequest",
    "StackTraceRequest", "ScopesRequest", "VariablesRequest", "ContinueRequest",
    "ReverseContinueRequest", "NextRequest", "StepBackRequest", "StepInRequest", "StepOutRequest",
    "EvaluateRequest", "CompletionsRequest", "RestartFrameRequest", "ExceptionInfoRequest", "SourceRequest"};

// Indexed by variant position like the request names. The response tags used for reading are cut
// from these texts, so changing a name changes which "command" is recognised.
constexpr std::array<std::string_view, 25> kResponseNames = {
    "ExtraResponse", "ErrorResponse", "GeneralResponse", "InitializeResponse", "DisconnectResponse",
    "TerminateResponse", "LaunchResponse", "SetBreakpointsResponseSource",
    "SetFunctionBreakpointsResponseSource", "ConfigurationDoneResponse", "ThreadsResponse",
    "StackTraceResponse", "ContinueResponse", "ReverseContinueResponse", "ScopesResponse",
    "VariablesResponse", "NextResponse", "StepBackResponse", "StepInResponse", "StepOutResponse",
    "EvaluateResponse", "CompletionsResponse", "RestartFrameResponse", "ExceptionInfoResponse",
    "SourceResponse"};

constexpr std::array<std::string_view, 8> kEventNames = {
    "ExtraEvent", "OutputEvent", "InitializedEvent", "TerminatedEvent",
    "ExitedEvent", "ContinuedEvent", "StoppedEvent", "InvalidatedEvent"};

// These catch an alternative added to a variant without a name, or the reverse. They compare
// counts only: two swapped entries would still compile and would pair names with the wrong
// alternatives.
static_assert(std::variant_size_v<DAPSpecificRequest> == kRequestNames.size());
static_assert(std::variant_size_v<DAPSpecificResponse> == kResponseNames.size());
static_assert(std::variant_size_v<DAPSpecificEvent> == kEventNames.size());

// The "command" text of request alternative i: its name without "Request", first letter
// lower-cased.
std::string commandOf(std::size_t i) {
  // Seven is the length of "Request": "StackTraceRequest" has 17 characters, the first 10 give
  // "StackTrace", and lowering the first letter gives "stackTrace". The letter arithmetic relies
  // on names starting with an ASCII capital.
  std::string s(kRequestNames[i].substr(0, kRequestNames[i].size() - 7));
  s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// The tail shared by the error messages about a bad "command" field. It is built once, on first
// use, and lists the standard commands from index 1 on, starting "initialize, disconnect, pause".
const std::string& expectedCommands() {
  static const std::string text = [] {
    std::string s = "expected it to be one of [";
    for (std::size_t i = 1; i < kRequestNames.size(); ++i) {
      if (i > 1) s += ", ";
      s += commandOf(i);
    }
    return s + "]";
  }();
  return text;
}

}  // namespace

// The lookups use at(), so a position outside the table throws std::out_of_range instead of
// reading past the end.
std::string_view requestAlternativeName(std::size_t position) { return kRequestNames.at(position); }
std::string_view responseAlternativeName(std::size_t position) { return kResponseNames.at(position); }
std::string_view eventAlternativeName(std::size_t position) { return kEventNames.at(position); }

// ---- JSON debugging text ----

void showsPrec(std::string& out, int prec, const Json& v) {
  // Null is a bare constructor and needs no parentheses at any precedence. The other kinds are a
  // constructor applied to an argument, so they are wrapped when they stand as an argument
  // themselves, that is, when prec is at least appPrec1.
  switch (v.kind()) {
    case util::JsonKind::Null: out += "Null"; return;
    case util::JsonKind::Boolean:
      util::showParen(out, prec >= util::appPrec1, [&] { out += v.asBool() ? "Bool True" : "Bool False"; });
      return;
    case util::JsonKind::Number:
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "Number ";
        // A negative number gets its own parentheses whatever the outer precedence, since a minus
        // sign directly after the constructor would read as a subtraction.
        util::showParen(out, v.asNumber().isNegative(), [&] { out += v.asNumber().show(); });
      });
      return;
    case util::JsonKind::String:
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "String ";
        util::showStringLit(out, std::string_view(v.asString()));
      });
      return;
    case util::JsonKind::Array:
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "Array [";
        bool first = true;
        for (const auto& e : v.asArray()) {
          if (!first) out += ',';
          first = false;
          // Elements are separated by commas and brackets, so precedence 0 is enough and they
          // carry no outer parentheses.
          showsPrec(out, 0, e);
        }
        out += ']';
      });
      return;
    case util::JsonKind::Object:
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "Object (fromList [";
        bool first = true;
        for (const auto& [k, e] : v.asObject()) {
          if (!first) out += ',';
          first = false;
          out += '(';
          util::showStringLit(out, std::string_view(k));
          out += ',';
          showsPrec(out, 0, e);
          out += ')';
        }
        out += "])";
      });
      return;
  }
}

namespace {

std::string jsonDebugText(const Json& v) {
  std::string out;
  showsPrec(out, 0, v);
  return out;
}

}  // namespace

// Only the outermost value gets the angle-bracket form. Elements and members are written by
// showsPrec, so an array holding true logs as "<Array: [Bool True]>", while true alone logs as
// "<Bool: True>".
std::string jsonLogText(const Json& value) {
  switch (value.kind()) {
    case util::JsonKind::Null: return "Null";
    case util::JsonKind::Boolean: return std::string("<Bool: ") + (value.asBool() ? "True" : "False") + ">";
    case util::JsonKind::Number: return "<Number: " + value.asNumber().show() + ">";
    // A top-level string is inserted as it stands, without quotes or escapes; strings nested in
    // arrays or objects are shown as literals.
    case util::JsonKind::String: return "<String: " + value.asString() + ">";
    case util::JsonKind::Array: {
      std::string s = "<Array: [";
      bool first = true;
      for (const auto& e : value.asArray()) {
        if (!first) s += ',';
        first = false;
        showsPrec(s, 0, e);
      }
      return s + "]>";
    }
    case util::JsonKind::Object: {
      std::string s = "<Object: fromList [";
      bool first = true;
      for (const auto& [k, e] : value.asObject()) {
        if (!first) s += ',';
        first = false;
        s += '(';
        util::showStringLit(s, std::string_view(k));
        s += ',';
        showsPrec(s, 0, e);
        s += ')';
      }
      return s + "]>";
    }
  }
  return {};
}

// ---- request decoding ----

namespace {

using RequestReader = util::Decoded<DAPSpecificRequest> (*)(const ExtensionRequestReaders&, const Json&);

// Decodes the value as alternative I. Launch and extra requests carry payloads that only the
// language can read, so they go through the supplied readers; the remaining alternatives are plain
// records with a generic reader. An error is passed on unchanged.
template <std::size_t I>
util::Decoded<DAPSpecificRequest> readAlternative(const ExtensionRequestReaders& readers,
                                                                const Json& v) {
  using P = std::variant_alternative_t<I, DAPSpecificRequest>;
  if constexpr (std::is_same_v<P, LaunchRequest>) {
    auto r = readers.launchRequest(v);
    if (!r) return util::makeUnexpected(std::move(r).error());
    return atAlternative<I, DAPSpecificRequest>(LaunchRequest{std::move(r).value()});
  } else if constexpr (std::is_same_v<P, ExtraRequest>) {
    auto r = readers.extraRequest(v);
    if (!r) return util::makeUnexpected(std::move(r).error());
    return atAlternative<I, DAPSpecificRequest>(ExtraRequest{std::move(r).value()});
  } else {
    auto r = recordFromJson<P>(v);
    if (!r) return util::makeUnexpected(std::move(r).error());
    return atAlternative<I, DAPSpecificRequest>(std::move(r).value());
  }
}

// Expands to one function pointer per index, entry i being readAlternative<i>. A position found by
// searching the names can then be used directly to pick the reader.
template <std::size_t... I>
constexpr std::array<RequestReader, sizeof...(I)> makeReaders(std::index_sequence<I...>) {
  return {&readAlternative<I>...};
}

const auto kReaders = makeReaders(std::make_index_sequence<std::variant_size_v<DAPSpecificRequest>>());

}  // namespace

// Finds the alternative by its "command" text and lets that alternative's reader decode the whole
// object. For example "next" equals commandOf(16), so kReaders[16] reads a NextRequest. The object
// and string checks come first because the comparison needs a string.
util::Decoded<DAPSpecificRequest> parseDAPSpecificRequest(const ExtensionRequestReaders& readers,
                                                          const Json& value) {
  util::JsonCursor c(value);
  if (!value.isObject())
    return c.fail(util::contextMessage("Request", util::typeMismatchMessage("Object", value.kind())));
  const Json* command = value.find("command");
  if (command == nullptr) return c.fail("No 'command' field, " + expectedCommands());
  if (!command->isString())
    return c.fail("Unexpected non-string 'command' field (" + jsonDebugText(*command) + "), " + expectedCommands());
  for (std::size_t i = 1; i < kRequestNames.size(); ++i)
    if (command->asString() == commandOf(i)) return kReaders[i](readers, value);
  // An unknown command is not an error at this point: it goes to the extension's reader, which
  // accepts or refuses it. Callers wanting to single out such commands beforehand can ask
  // isUnsupportedCommand.
  return kReaders[0](readers, value);
}

// True when the command is neither a standard one nor listed by the extension. An empty
// extraCommands list switches the test off, so the answer is then false even for an unknown
// command.
bool isUnsupportedCommand(const ExtensionRequestReaders& readers, std::string_view command) {
  if (readers.extraCommands.empty()) return false;
  for (std::size_t i = 1; i < kRequestNames.size(); ++i)
    if (command == commandOf(i)) return false;
  return std::find(readers.extraCommands.begin(), readers.extraCommands.end(), command) == readers.extraCommands.end();
}

// Pairs the decoded request with the JSON it came from, so that both forms can be logged.
util::Decoded<DAPRequest> parseDAPRequest(const ExtensionRequestReaders& readers, const Json& value) {
  auto r = parseDAPSpecificRequest(readers, value);
  if (!r) return util::makeUnexpected(std::move(r).error());
  return DAPRequest{std::move(r).value(), value};
}

// ---- JSON writers ----

namespace {

// The four extension alternatives hold a polymorphic payload that writes itself; the others go
// through the generic record writer. The payload is dereferenced without a test, so a request,
// response or event passed here must hold a non-null one.
template <class V>
Json kindToJson(const V& v) {
  return std::visit(
      [](const auto& p) -> Json {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, ExtraRequest> || std::is_same_v<P, LaunchRequest> ||
                      std::is_same_v<P, ExtraResponse> || std::is_same_v<P, ExtraEvent>)
          return p.payload->toJson();
        else
          return recordToJson(p);
      },
      v);
}

}  // namespace

Json dapSpecificRequestToJson(const DAPSpecificRequest& request) { return kindToJson(request); }
Json dapSpecificResponseToJson(const DAPSpecificResponse& response) { return kindToJson(response); }
Json dapSpecificEventToJson(const DAPSpecificEvent& event) { return kindToJson(event); }

// The DAPResponse or DAPEvent wrapper leaves no trace in the JSON; only the message inside is
// written.
Json dapOutputMessageToJson(const DAPOutputMessage& message) {
  if (auto* r = std::get_if<DAPResponse>(&message)) return dapSpecificResponseToJson(r->response);
  return dapSpecificEventToJson(std::get<DAPEvent>(message).event);
}

std::string dapSpecificRequestToEncoding(const DAPSpecificRequest& request) {
  return util::encodeCompact(dapSpecificRequestToJson(request));
}

Json dapSpecificRequestListToJson(const std::vector<DAPSpecificRequest>& requests) {
  util::JsonArray a;
  a.reserve(requests.size());
  for (const auto& r : requests) a.push_back(dapSpecificRequestToJson(r));
  return Json(std::move(a));
}

std::string dapSpecificRequestListToEncoding(const std::vector<DAPSpecificRequest>& requests) {
  return util::encodeCompact(dapSpecificRequestListToJson(requests));
}

// ---- log texts ----

namespace {

// The caller supplies the name from its table by variant index, giving for instance "NextRequest:
// " followed by the record's own log text. As in kindToJson, an extension payload must be
// non-null.
template <class V>
std::string kindLogText(const V& v, std::string_view name) {
  std::string out(name);
  out += ": ";
  std::visit(
      [&](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, ExtraRequest> || std::is_same_v<P, LaunchRequest> ||
                      std::is_same_v<P, ExtraResponse> || std::is_same_v<P, ExtraEvent>)
          out += p.payload->logText();
        else
          out += own::logText(p);
      },
      v);
  return out;
}

}  // namespace

std::string logText(const DAPSpecificRequest& request) {
  return kindLogText(request, kRequestNames[request.index()]);
}
std::string logText(const DAPSpecificResponse& response) {
  return kindLogText(response, kResponseNames[response.index()]);
}
std::string logText(const DAPSpecificEvent& event) { return kindLogText(event, kEventNames[event.index()]); }

std::string logText(const DAPOutputMessage& message) {
  if (auto* r = std::get_if<DAPResponse>(&message)) return "DAPResponse: " + logText(r->response);
  return "DAPEvent: " + logText(std::get<DAPEvent>(message).event);
}

std::string logText(const DAPRequest& request) {
  std::string block = own::labelledText("drSpecific", logText(request.drSpecific)) +
                      own::labelledText("drRaw", jsonLogText(request.drRaw));
  return own::labelledText("DAPRequest", block);
}

// ---- context ----

RioContext newRioContext() {
  // Each part is a separately allocated shared object, so copies of the context refer to the same
  // log, state, channel and interrupt. Creating the RunInterrupt also starts its watcher thread.
  RioContext ctx;
  ctx.rcLogHandle = std::make_shared<LogSink>();
  ctx.rcLanguageServerState = std::make_shared<SharedVar<std::any>>();
  ctx.rcSessionState = std::make_shared<SharedVar<std::optional<DAPSessionState>>>();
  ctx.rcOutputChan = std::make_shared<OutputChannel>();
  ctx.rcInterrupt = std::make_shared<RunInterrupt>();
  return ctx;
}

// The thread may enter watch() before the constructor returns. Members are initialised in
// declaration order, so the mutex, the condition variable and the state that watch() uses have to
// be declared before watcher_.
RunInterrupt::RunInterrupt() : watcher_([this] { watch(); }) {}

// quit_ is set under the mutex so that the watcher cannot miss it between testing the flag and
// starting to wait. The lock must be released before join(), because watch() needs the mutex to
// wake up and leave its loop; joining while holding it would deadlock.
RunInterrupt::~RunInterrupt() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

// The caller must hold mutex_. A deadline already running is kept, so a second stop request
// arriving halfway through the grace period does not postpone the interrupt. Nothing is armed once
// the flag is up. The notify moves the watcher from its open-ended wait to a timed one.
void RunInterrupt::armLocked() {
  if (!due_ && !raised_.load())
    due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(util::limits::kRunInterruptGraceMs);
  wake_.notify_all();
}

// Counts the request and queues its command in arrival order; stopServed removes them in the same
// order and cause() reports the oldest.
void RunInterrupt::stopRequested(const std::string& command) {
  std::lock_guard lock(mutex_);
  ++pending_;
  waiting_.push_back(command);
  armLocked();
}

// Only the last outstanding request withdraws the deadline and lowers the flag. With two requests
// pending, serving one leaves pending_ at 1 and the interrupt stays as it was. After outputClosed
// nothing here lowers it again. The guards let a call without a matching request pass without
// underflowing the count or popping an empty queue.
void RunInterrupt::stopServed() {
  std::lock_guard lock(mutex_);
  if (pending_ > 0) --pending_;
  if (!waiting_.empty()) waiting_.pop_front();
  if (pending_ == 0 && !closed_) {
    due_.reset();
    raised_.store(false);
  }
  wake_.notify_all();
}

// Records the end of input without arming a deadline, unlike outputClosed.
void RunInterrupt::inputEnded() {
  std::lock_guard lock(mutex_);
  ended_ = true;
}

// closed_ is set before arming and makes the condition permanent: stopServed no longer clears the
// deadline or the flag once it is true.
void RunInterrupt::outputClosed() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  armLocked();
}

// The oldest stop command not yet served. It is empty when none is waiting, as when closed output
// alone raised the interrupt.
std::string RunInterrupt::cause() {
  std::lock_guard lock(mutex_);
  return waiting_.empty() ? std::string() : waiting_.front();
}

// Runs on the watcher thread and holds the mutex except while waiting. With no deadline it sleeps
// until notified, with a future one it sleeps until then, and with a past one it raises the flag.
// Each wake-up re-examines the state from the top, so spurious wake-ups and deadlines withdrawn
// during the sleep need no special handling.
void RunInterrupt::watch() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (!due_) {
      wake_.wait(lock);
    } else if (std::chrono::steady_clock::now() >= *due_) {
      // Clearing the deadline sends the loop back to the open-ended wait; otherwise it would find
      // the same past deadline again and spin.
      due_.reset();
      raised_.store(true);
    } else {
      // The deadline is copied because wait_until takes it by reference and releases the mutex
      // while sleeping, during which stopServed may reset due_.
      auto until = *due_;
      wake_.wait_until(lock, until);
    }
  }
}

void logMessage(const RioContext& ctx, std::string_view text) { ctx.rcLogHandle->write(text); }
void openLogFile(const RioContext& ctx, const std::string& path) { ctx.rcLogHandle->open(path); }
void closeLogFile(const RioContext& ctx) { ctx.rcLogHandle->close(); }

// A buffered outbox keeps messages in the order they were put until commit; an unbuffered one
// forwards each at once.
void Outbox::put(DAPOutputMessage message) {
  if (buffered_) pending_.push_back(std::move(message));
  else channel_->put(std::move(message));
}

// Hands over the whole batch in one call. The explicit clear puts the moved-from container into a
// known empty state, so the outbox can be filled again.
void Outbox::commit() {
  channel_->putAll(std::move(pending_));
  pending_.clear();
}

void sendMessage(HandlerContext& hc, DAPOutputMessage message) { hc.env.heOutputChan->put(std::move(message)); }
void sendResponse(HandlerContext& hc, DAPSpecificResponse response) {
  sendMessage(hc, DAPResponse{std::move(response)});
}
void sendEvent(HandlerContext& hc, DAPSpecificEvent event) { sendMessage(hc, DAPEvent{std::move(event)}); }
// Only queues the action; it does not run here. Whatever the action captures must therefore still
// be alive when the queue is worked off later.
void deferAction(HandlerContext& hc, std::function<void()> action) {
  hc.env.heDeferredActions.push_back(std::move(action));
}

// ---- language interface defaults ----

util::Expected<StepParameter, std::string> rejectCustomValue(const std::optional<std::string>& value) {
  // An absent value gives the default step parameter. Any value present is refused, even an empty
  // string.
  if (!value) return StepParameter{};
  return util::makeUnexpected("No custom value is allowed, but '" + *value + "' was passed");
}

// Defaults for a language that does not provide the optional features: empty texts, no extra event
// data and hooks that do nothing.
std::string HasSpecificMessages::snapshotDisplay(const std::any&) const { return {}; }
std::string HasSpecificMessages::stopDetailText(const std::any&) const { return {}; }
void HasSpecificMessages::onTerminate(HandlerContext&) const {}
// The default is null, so a caller has to test the pointer before using it.
core::Sources* HasSpecificMessages::sessionSources(DAPSessionState&) const { return nullptr; }
const SourceColumns& HasSpecificMessages::sourceColumns(DAPSessionState&, const core::MichelsonSource&) const {
  return SourceColumns::none();
}
bool HasSpecificMessages::supportsExceptionInfoFlag() const { return false; }
bool HasSpecificMessages::stopHasFrame(HandlerContext&, std::int64_t) const { return true; }
void HasSpecificMessages::afterStepCommand(HandlerContext&) const {}
StoppedEventExtras HasSpecificMessages::stoppedEventExtras(HandlerContext&) const { return {}; }
util::Expected<StepParameter, std::string> HasSpecificMessages::checkCustomStepValue(
    const std::optional<std::string>& value) const {
  return rejectCustomValue(value);
}
// The default hands the dispatch function back untouched. An override can return a function that
// does work around the call.
std::function<bool()> HasSpecificMessages::wrapRequest(const RequestBase&, std::function<bool()> dispatch) const {
  return dispatch;
}

}  // namespace tarvek::debugger::dap

namespace tarvek::debugger::dap {

// Comparing the handles first settles both the shared payload and the case of two nulls. After
// that a single null means different, and only two non-null payloads reach equals().
bool samePayload(const LanguagePayload& a, const LanguagePayload& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->equals(*b);
}

// ---- text forms ----

namespace {

// Writes the alternative's name followed by its payload at appPrec1, the precedence of a
// constructor argument, so that a payload which is itself an application comes out in parentheses.
template <class V, std::size_t N>
void showKind(std::string& out, int prec, const V& v, const std::array<std::string_view, N>& names) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += names[v.index()];
    out += ' ';
    std::visit(
        [&](const auto& p) {
          using P = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<P, ExtraRequest> || std::is_same_v<P, LaunchRequest> ||
                        std::is_same_v<P, ExtraResponse> || std::is_same_v<P, ExtraEvent>)
            p.payload->showsPrec(out, util::appPrec1);
          else
            own::showsPrec(out, util::appPrec1, p);
        },
        v);
  });
}

}  // namespace

void showsPrec(std::string& out, int prec, const DAPSpecificRequest& v) { showKind(out, prec, v, kRequestNames); }
void showsPrec(std::string& out, int prec, const DAPSpecificResponse& v) { showKind(out, prec, v, kResponseNames); }
void showsPrec(std::string& out, int prec, const DAPSpecificEvent& v) { showKind(out, prec, v, kEventNames); }

void showsPrec(std::string& out, int prec, const DAPOutputMessage& v) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    if (auto* r = std::get_if<DAPResponse>(&v)) {
      out += "DAPResponse ";
      showsPrec(out, util::appPrec1, r->response);
    } else {
      out += "DAPEvent ";
      // Passing appPrec1 makes showKind add parentheses, giving "DAPEvent (StoppedEvent ...)".
      showsPrec(out, util::appPrec1, std::get<DAPEvent>(v).event);
    }
  });
}

void showsPrec(std::string& out, int prec, const DAPRequest& v) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "DAPRequest {drSpecific = ";
    // Record fields are delimited by "=" and commas, so they are shown at precedence 0: an object
    // in drRaw appears as "drRaw = Object (fromList [...])" without outer parentheses.
    showsPrec(out, 0, v.drSpecific);
    out += ", drRaw = ";
    showsPrec(out, 0, v.drRaw);
    out += '}';
  });
}

void showsPrec(std::string& out, int prec, const LazyJson& v) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "LazyJson {unLazyJson = ";
    showsPrec(out, 0, v.unLazyJson);
    out += '}';
  });
}

void showsPrec(std::string& out, int prec, const StopEventDesc& v) {
  util::showRecord(out, prec, "StopEventDesc", util::field("unStopEventDesc", v.unStopEventDesc));
}

void showsPrec(std::string& out, int prec, const ShouldStop& v) {
  util::showRecord(out, prec, "ShouldStop", util::field("unShouldStop", v.unShouldStop));
}

std::string logText(const LazyJson& v) { return own::labelledText("LazyJson", own::labelledText("unLazyJson", jsonLogText(v.unLazyJson))); }

// ---- reading responses and events back ----

namespace {

// Entry i belongs to event alternative i + 1, since alternative 0 is the extension's and has no
// fixed tag. The order has to follow the variant, because the reader for a matched tag is taken
// from the same index.
constexpr std::array<std::string_view, 7> kEventTags = {"output", "initialized", "terminated", "exited",
                                                        "continued", "stopped", "invalidated"};

std::string expectedList(std::size_t count, std::string_view (*tag)(std::size_t)) {
  std::string s = "expected it to be one of [";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) s += ", ";
    s += tag(i);
  }
  return s + "]";
}

std::string_view eventTag(std::size_t i) { return kEventTags[i]; }

template <class V, std::size_t I>
util::Decoded<V> readRecordAlternative(const Json& v) {
  using P = std::variant_alternative_t<I, V>;
  auto r = recordFromJson<P>(v);
  if (!r) return util::makeUnexpected(std::move(r).error());
  return atAlternative<I, V>(std::move(r).value());
}

// Shifted by one to skip the extension: entry i reads alternative i + 1, which lines the table up
// with the tag lists.
template <class V, std::size_t... I>
constexpr auto recordReaders(std::index_sequence<I...>) {
  return std::array<util::Decoded<V> (*)(const Json&), sizeof...(I)>{&readRecordAlternative<V, I + 1>...};
}

// Every response alternative but the extension's.
constexpr std::size_t kResponseTagCount = std::variant_size_v<DAPSpecificResponse> - 1;

const auto kResponseReaders = recordReaders<DAPSpecificResponse>(std::make_index_sequence<kResponseTagCount>());
const auto kEventReaders = recordReaders<DAPSpecificEvent>(std::make_index_sequence<7>());

// The tag of response alternative i + 1: its name without its last eight characters, first
// letter lower-cased (so "setBreakpointsRespon" for SetBreakpointsResponseSource).
const std::array<std::string, kResponseTagCount>& responseTags() {
  static const std::array<std::string, kResponseTagCount> tags = [] {
    std::array<std::string, kResponseTagCount> t;
    for (std::size_t i = 0; i < kResponseTagCount; ++i) {
      std::string n(kResponseNames[i + 1]);
      // "Response" has eight letters, so "ThreadsResponse" is cut to "Threads" and becomes
      // "threads".
      n = n.substr(0, n.size() - 8);
      n[0] = static_cast<char>(n[0] - 'A' + 'a');
      t[i] = n;
    }
    return t;
  }();
  return tags;
}

// Shared by responses and events. tags and readers must correspond index by index. A string
// matching no tag goes to the extension reader, whose payload wrap turns into the variant's
// extension alternative; a tag that is not a string is refused before the extension is asked.
template <class V, class Tags, class Readers, class Wrap>
util::Decoded<V> readByTag(const Json& value, std::string_view key, std::string_view kindName, const Tags& tags,
                           const Readers& readers, const std::string& expected, const ExtensionReader& extension,
                           Wrap wrap) {
  util::JsonCursor c(value);
  if (!value.isObject()) return c.fail(util::contextMessage(kindName, util::typeMismatchMessage("Object", value.kind())));
  const Json* tag = value.find(key);
  if (tag == nullptr) return c.fail("No '" + std::string(key) + "' field, " + expected);
  if (tag->isString())
    for (std::size_t i = 0; i < tags.size(); ++i)
      if (tag->asString() == tags[i]) return readers[i](value);
  if (!tag->isString())
    return c.fail("Unexpected non-string '" + std::string(key) + "' field (" + jsonDebugText(*tag) + "), " + expected);
  auto r = extension(value);
  if (!r) return util::makeUnexpected(std::move(r).error());
  return wrap(std::move(r).value());
}

}  // namespace

std::string_view responseCommandTag(std::size_t position) { return responseTags().at(position); }

util::Decoded<DAPSpecificResponse> parseDAPSpecificResponse(const ExtensionReader& extraResponse, const Json& value) {
  // Built on the first call and reused, as the tags do not change.
  static const std::string expected = expectedList(kResponseTagCount, &responseCommandTag);
  return readByTag<DAPSpecificResponse>(value, "command", "Response", responseTags(), kResponseReaders, expected,
                                        extraResponse, [](LanguagePayload p) {
                                          return DAPSpecificResponse(ExtraResponse{std::move(p)});
                                        });
}

util::Decoded<DAPSpecificEvent> parseDAPSpecificEvent(const ExtensionReader& extraEvent, const Json& value) {
  static const std::string expected = expectedList(7, &eventTag);
  return readByTag<DAPSpecificEvent>(value, "event", "Event", kEventTags, kEventReaders, expected, extraEvent,
                                     [](LanguagePayload p) { return DAPSpecificEvent(ExtraEvent{std::move(p)}); });
}

namespace {

// Each element read from its own root; a failure gets the element's index in front of its path.
template <class V, class Read>
util::Decoded<std::vector<V>> readKindList(const Json& value, Read&& read) {
  // The inner reader starts a fresh cursor for each element, so its error path is relative to that
  // element. Prefixing element.path() restores the position in the list: a failure at "body" is
  // reported as the element's index followed by "body".
  return util::readList(util::JsonCursor(value), [&](const util::JsonCursor& element) -> util::Decoded<V> {
    auto r = read(element.value());
    if (r) return r;
    util::JsonDecodeError e = std::move(r).error();
    util::JsonPath path = element.path();
    path.insert(path.end(), e.path.begin(), e.path.end());
    e.path = std::move(path);
    return util::makeUnexpected(std::move(e));
  });
}

}  // namespace

util::Decoded<std::vector<DAPSpecificResponse>> parseDAPSpecificResponseList(const ExtensionReader& extraResponse,
                                                                             const Json& value) {
  return readKindList<DAPSpecificResponse>(value, [&](const Json& v) { return parseDAPSpecificResponse(extraResponse, v); });
}

util::Decoded<std::vector<DAPSpecificEvent>> parseDAPSpecificEventList(const ExtensionReader& extraEvent,
                                                                       const Json& value) {
  return readKindList<DAPSpecificEvent>(value, [&](const Json& v) { return parseDAPSpecificEvent(extraEvent, v); });
}

}  // namespace tarvek::debugger::dap

namespace tarvek::debugger::dap {

// A string is returned unparsed, so its content is not checked here. A whole number becomes its
// decimal text, and everything else is refused.
util::Decoded<std::string> michelsonValueText(const util::JsonCursor& c) {
  const Json& v = c.value();
  if (v.isString()) return v.asString();
  if (v.isNumber() && v.asNumber().isWhole()) {
    const util::JsonNumber& n = v.asNumber();
    // GMP may report one digit more than the exact count for base 10, so this is an upper
    // estimate.
    std::size_t digits = mpz_sizeinbase(n.coefficient().get_mpz_t(), 10);
    // The size is judged before the number is expanded, because a short text such as 1e1000000000
    // would otherwise grow to a billion digits. 12e3 counts 2 digits and needs room for 3 more,
    // then yields "12000". Testing digits against the limit first keeps the unsigned subtraction
    // from wrapping, and an exponent of zero or less adds no digits.
    bool fits = digits <= kMaxMichelsonNumberDigits &&
                (n.exponent() <= 0 || static_cast<std::uint64_t>(n.exponent()) <= kMaxMichelsonNumberDigits - digits);
    if (fits)
      if (auto whole = n.toInteger()) return whole->get_str();
  }
  // Fractions, numbers over the digit limit and other JSON kinds all end here with the same
  // message.
  return c.fail("Expected string or integer value");
}

void michelsonJsonToJson() { util::internalError("not implemented"); }

}  // namespace tarvek::debugger::dap
