/*
 * Answers the debugger client's requests. handleRequest wraps dispatch, which picks a handler by
 * the request's variant index and runs it through withSessionState or withOptionalSessionState;
 * these read the shared session, run the handler on a local one, write it back and then run the
 * deferred actions. Handlers send their responses and events through the handler context, and
 * errors raised outside a handler go straight to the output channel. The boolean passed back up is
 * the handler's stop request, which is set here on disconnect. Stepping, breakpoints and source
 * positions share the conversion between the client's 1-based positions and the 0-based ones used
 * inside.
 */
#include "tarvek/debugger/dap/handlers.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "tarvek/michelson/interpret.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/path_text.hpp"

namespace tarvek::debugger::dap {

namespace {

// Without a base, as when the request could not be identified, the response carries sequence
// number 0 and an empty command. The message text is stored twice, at the top level and inside the
// body.
own::ErrorResponse errorResponse(const std::optional<RequestBase>& base, const own::Message& message) {
  own::ErrorResponse r = own::defaultErrorResponse;
  r.request_seqErrorResponse = base ? base->seqRequestBase : 0;
  r.commandErrorResponse = base ? base->commandRequestBase : std::string();
  // Clients show the top-level message; the body keeps the structured one.
  r.messageErrorResponse = message.formatMessage;
  r.bodyErrorResponse.errorErrorResponseBody = message;
  return r;
}

// Both session wrappers call this last, after the session is written back, so an action runs with
// the handler's changes already stored. The stop flag is read after the actions have run.
bool runDeferred(HandlerEnv& env) {
  for (auto& action : env.heDeferredActions) action();
  return env.heStopRequested;
}

}  // namespace

void sendInitializedEvent(HandlerContext& hc) {
  lib::InitializedEvent initialized;
  initialized.typeInitializedEvent = "event";
  initialized.eventInitializedEvent = "initialized";
  sendEvent(hc, DAPSpecificEvent(std::move(initialized)));
}

own::Message plainMessage(std::string text) {
  own::Message m = own::defaultMessage;
  m.formatMessage = std::move(text);
  return m;
}

// Puts the response on the output channel itself, for callers that have no handler context: before
// a handler starts, or after one has been left by an exception.
void sendErrorResponse(const RioContext& ctx, const std::optional<RequestBase>& base, const own::Message& message) {
  ctx.rcOutputChan->put(DAPResponse{DAPSpecificResponse(errorResponse(base, message))});
}

// The variant for use inside a handler: it goes through the handler's own sending path, so the
// error keeps its place among what that handler sends.
void sendErrorResponse(HandlerContext& hc, const RequestBase& base, const own::Message& message) {
  sendResponse(hc, DAPSpecificResponse(errorResponse(base, message)));
}

// For requests that are valid with or without a session. The handler may fill or empty the
// optional, and whatever it leaves there is written back, an empty one included: that is how
// terminate ends a session. If the handler throws, the write is skipped and the stored session is
// not replaced.
bool withOptionalSessionState(const RioContext& ctx, const std::function<void(HandlerContext&)>& handler) {
  Outbox outbox(ctx.rcOutputChan, false);
  HandlerEnv env{&outbox, ctx.rcLanguageServerState, false, {}};
  std::optional<DAPSessionState> session = ctx.rcSessionState->read();
  HandlerContext hc{ctx, env, session};
  handler(hc);
  ctx.rcSessionState->write(std::move(session));
  return runDeferred(env);
}

bool withSessionState(const RioContext& ctx, const std::function<void(HandlerContext&)>& handler) {
  std::optional<DAPSessionState> session = ctx.rcSessionState->read();
  // The handler is not run and nothing is sent here. The false returned looks the same as "do not
  // stop", so dispatch tells the two apart with a flag of its own.
  if (!session) return false;
  Outbox outbox(ctx.rcOutputChan, true);
  HandlerEnv env{&outbox, ctx.rcLanguageServerState, false, {}};
  HandlerContext hc{ctx, env, session};
  handler(hc);
  // The session is stored before the outbox is committed, and both come after the handler has
  // returned. An exception from the handler skips both steps, and the deferred actions too.
  ctx.rcSessionState->write(std::move(session));
  outbox.commit();
  return runDeferred(env);
}

// Turns the result of a move into the reason to report, which depends on the direction: hitting
// the boundary means past the finish going forward and back at the start going backward. Normal
// termination and exceptions are expected only going forward; met backward, they break out of the
// switch to the internal error, as does an unknown movement.
StoppedReason stoppedReasonFromMovement(const StepCommand<StepParameter>& command, const StepOutcome& outcome) {
  bool forward = stepCommandDirection(command) == Direction::Forward;
  switch (outcome.movement) {
    case Movement::HitBoundary:
      if (forward) return PastFinish{};
      return ReachedStart{};
    case Movement::ReachedTerminatedOk:
      if (forward) return TerminatedOkMet{};
      break;
    case Movement::MovedToException:
      if (forward) return ExceptionMet{outcome.payload};
      break;
    case Movement::MovedSuccessfully:
      return Paused{outcome.payload, stepCommandReasonText(command)};
  }
  util::internalError("Unexpected move result");
}

void sendStoppedEvent(const HasSpecificMessages& language, HandlerContext& hc, const core::PausedReason<>& reason,
                      const std::string& reasonText) {
  own::StoppedEvent e = own::defaultStoppedEvent;
  auto& b = e.bodyStoppedEvent;
  // Breakpoint ids are listed only when the pause came from breakpoints; for other reasons the
  // list stays as the default event has it.
  if (const auto* bp = std::get_if<core::BreakpointPaused>(&reason))
    for (const auto& id : bp->ids) b.hitBreakpointIdsStoppedEventBody.push_back(id.unBreakpointId);
  StoppedEventExtras extras = language.stoppedEventExtras(hc);
  // An addition from the language is joined on with a comma: "step" with the addition "loop" is
  // shown as "step, loop".
  b.reasonStoppedEventBody = extras.reasonAddition ? reasonText + ", " + *extras.reasonAddition : reasonText;
  // The same id that handleThreads gives for its single thread; the two must agree for the client
  // to match the stop to a thread.
  b.threadIdStoppedEventBody = 1;
  b.textStoppedEventBody = extras.stopDetail ? language.stopDetailText(*extras.stopDetail) : std::string();
  b.allThreadsStoppedStoppedEventBody = true;
  sendEvent(hc, DAPSpecificEvent(std::move(e)));
}

void handleStepCommand(const HasSpecificMessages& language, HandlerContext& hc, const RequestBase& base,
                       const RequestStepCommand& command) {
  // Without stepping granularities of its own the language has one step, which each of the
  // protocol's granularities takes; clients send them unasked.
  auto judged = traverseGranularity<StepParameter, std::optional<std::string>, std::string>(
      command, [&](const std::optional<std::string>& g) {
        // "line" is judged as if no granularity was given when the language has none of its own. A
        // value outside these three, such as "token", is passed on unchanged, so the language can
        // still refuse it.
        bool protocolValue = g && (*g == "statement" || *g == "line" || *g == "instruction");
        if (protocolValue && !language.supportsSteppingGranularityFlag()) return language.checkCustomStepValue(std::nullopt);
        return language.checkCustomStepValue(g);
      });
  if (!judged) {
    sendErrorResponse(hc, base, own::mkMessage("Unexpected stepping granularity", judged.error()));
  } else {
    // The step runs before its response is sent. If it throws, the request is still unanswered
    // here, and handleRequest can reply with an error without answering twice.
    StepOutcome outcome = language.processStep(hc, judged.value());
    // Only continuing forward has a response type with a body. Continuing backward is also a
    // CContinue, so the direction is tested too, and it takes the plain response below along with
    // the other steps.
    if (const auto* c = std::get_if<CContinue>(&command); c && c->direction == Direction::Forward) {
      lib::ContinueResponse ok;
      ok.typeContinueResponse = "response";
      ok.request_seqContinueResponse = base.seqRequestBase;
      ok.commandContinueResponse = base.commandRequestBase;
      ok.successContinueResponse = true;
      ok.bodyContinueResponse.allThreadsContinuedContinueResponseBody = true;
      sendResponse(hc, DAPSpecificResponse(std::move(ok)));
    } else {
      own::Response ok = own::defaultResponse;
      ok.request_seqResponse = base.seqRequestBase;
      ok.commandResponse = base.commandRequestBase;
      ok.successResponse = true;
      sendResponse(hc, atAlternative<2, DAPSpecificResponse>(ok));
    }
    // The client gets the step's response first, then the output of the steps passed, then the
    // stop.
    language.reportStepOutput(hc, outcome.passedSteps);
    language.reportStop(hc, stoppedReasonFromMovement(judged.value(), outcome));
  }
  // Reached after a refused granularity as well, so the hook must not assume that a step was
  // taken.
  language.afterStepCommand(hc);
}

namespace {

// Why the client's conventions are not the adapter's: lines and columns counted from 1 and
// sources named by their paths, in requests and in answers alike.
std::optional<own::Message> refusedConventions(const lib::InitializeRequestArguments& a) {
  // The conventions are checked in this order and the first one refused is the one reported. An
  // empty result means that all three are accepted.
  if (!a.linesStartAt1InitializeRequestArguments)
    return own::mkMessage("Only 1-based lines are supported", "linesStartAt1 must be true");
  if (!a.columnsStartAt1InitializeRequestArguments)
    return own::mkMessage("Only 1-based columns are supported", "columnsStartAt1 must be true");
  if (const std::string& f = a.pathFormatInitializeRequestArguments; f != "path")
    return own::mkMessage("Only file paths are supported",
                          "pathFormat must be \"path\", not " + util::jsonString(f));
  return std::nullopt;
}

void handleInitialize(const HasSpecificMessages& language, HandlerContext& hc, const lib::InitializeRequest& q) {
  // A refused client gets an error in place of the capabilities, and the session is left as it
  // was.
  if (auto refused = refusedConventions(q.argumentsInitializeRequest)) {
    sendErrorResponse(hc, RequestBase{q.seqInitializeRequest, q.commandInitializeRequest}, *refused);
    return;
  }
  own::InitializeResponse r = own::defaultInitializeResponse;
  r.request_seqInitializeResponse = q.seqInitializeRequest;
  r.successInitializeResponse = true;
  auto& b = r.bodyInitializeResponse;
  // These three are fixed because dispatch serves them for every language; the next three follow
  // the language's own flags. A capability added here needs a matching case in dispatch.
  b.supportsConfigurationDoneRequestInitializeResponseBody = true;
  b.supportsStepBackInitializeResponseBody = true;
  b.supportsTerminateRequestInitializeResponseBody = true;
  b.supportsRestartFrameInitializeResponseBody = language.supportsRestartFrameFlag();
  b.supportsSteppingGranularityInitializeResponseBody = language.supportsSteppingGranularityFlag();
  b.supportsExceptionInfoRequestInitializeResponseBody = language.supportsExceptionInfoFlag();
  sendResponse(hc, DAPSpecificResponse(std::move(r)));
}

void handleDisconnect(HandlerContext& hc, const lib::DisconnectRequest& q) {
  lib::DisconnectResponse r;
  r.typeDisconnectResponse = "response";
  r.commandDisconnectResponse = "disconnect";
  r.request_seqDisconnectResponse = q.seqDisconnectRequest;
  r.successDisconnectResponse = true;
  sendResponse(hc, DAPSpecificResponse(std::move(r)));
  // Logged before the log file is closed, as the order cannot be swapped without losing the
  // message.
  logMessage(hc.rio, "Debugging session has been disconnected\n");
  closeLogFile(hc.rio);
  // The session ends, and the adapter with it once the response is written.
  hc.env.heStopRequested = true;
}

own::OutputEvent stdoutEvent(std::string text) {
  own::OutputEvent e = own::defaultOutputEvent;
  e.bodyOutputEvent.categoryOutputEventBody = "stdout";
  e.bodyOutputEvent.outputOutputEventBody = std::move(text);
  return e;
}

// Ends the debugging session but does not ask the adapter to stop, so a later launch can still be
// handled. The response and the terminated event are sent before the language's hook runs, so a
// failing hook does not withhold them.
void handleTerminate(const HasSpecificMessages& language, HandlerContext& hc, const lib::TerminateRequest& q) {
  lib::TerminateResponse r;
  r.typeTerminateResponse = "response";
  r.commandTerminateResponse = "terminate";
  r.request_seqTerminateResponse = q.seqTerminateRequest;
  r.successTerminateResponse = true;
  sendResponse(hc, DAPSpecificResponse(std::move(r)));
  sendEvent(hc, DAPSpecificEvent(stdoutEvent("Debug session is requested to be terminated.\n")));
  lib::TerminatedEvent terminated;
  terminated.typeTerminatedEvent = "event";
  terminated.eventTerminatedEvent = "terminated";
  sendEvent(hc, DAPSpecificEvent(std::move(terminated)));
  try {
    language.onTerminate(hc);
  } catch (const std::exception& e) {
    // The text is copied because the exception is gone once the catch block ends, while the action
    // runs later, from runDeferred. The failure is only logged, so the session is still dropped
    // below.
    std::string text = e.what();
    deferAction(hc, [&rio = hc.rio, text] { logMessage(rio, "An error thrown by onTerminate: " + text); });
  }
  // Done after onTerminate, which may still need the session. From then on, requests that need one
  // are answered with "No contract is being debugged".
  hc.session.reset();
}

// Acknowledges the request and reports a stop at entry straight away. No step is run here, so the
// client starts out paused with the session where launch left it.
void handleConfigurationDone(HandlerContext& hc, const lib::ConfigurationDoneRequest& q) {
  lib::ConfigurationDoneResponse r;
  r.typeConfigurationDoneResponse = "response";
  r.commandConfigurationDoneResponse = "configurationDone";
  r.request_seqConfigurationDoneResponse = q.seqConfigurationDoneRequest;
  r.successConfigurationDoneResponse = true;
  sendResponse(hc, DAPSpecificResponse(std::move(r)));
  own::StoppedEvent e = own::defaultStoppedEvent;
  e.bodyStoppedEvent.reasonStoppedEventBody = "entry";
  e.bodyStoppedEvent.threadIdStoppedEventBody = 1;
  e.bodyStoppedEvent.textStoppedEventBody = "Entering the contract";
  e.bodyStoppedEvent.allThreadsStoppedStoppedEventBody = true;
  sendEvent(hc, DAPSpecificEvent(std::move(e)));
}

// The contract is shown as one thread with a fixed id, whatever the state of the session.
void handleThreads(HandlerContext& hc, const lib::ThreadsRequest& q) {
  lib::ThreadsResponse r;
  r.typeThreadsResponse = "response";
  r.commandThreadsResponse = "threads";
  r.request_seqThreadsResponse = q.seqThreadsRequest;
  r.successThreadsResponse = true;
  lib::Thread t;
  t.idThread = 1;
  t.nameThread = "contract";
  r.bodyThreadsResponse.threadsThreadsResponseBody = {t};
  sendResponse(hc, DAPSpecificResponse(std::move(r)));
}

// Evaluates nothing: the expression is sent back as its own result, so "x + 1" gives "x + 1".
void handleEvaluate(HandlerContext& hc, const lib::EvaluateRequest& q) {
  lib::EvaluateResponse r;
  r.typeEvaluateResponse = "response";
  r.commandEvaluateResponse = "evaluate";
  r.request_seqEvaluateResponse = q.seqEvaluateRequest;
  r.successEvaluateResponse = true;
  r.bodyEvaluateResponse.resultEvaluateResponseBody = q.argumentsEvaluateRequest.expressionEvaluateRequestArguments;
  sendResponse(hc, DAPSpecificResponse(std::move(r)));
}

// The step handler gives the one response, before the stop it reports.
void handleRestartFrame(const HasSpecificMessages& language, HandlerContext& hc, const RequestBase& base,
                        const own::RestartFrameRequest& q) {
  std::int64_t id = q.argumentsRestartFrameRequest.frameIdRestartFrameRequestArguments;
  // Checked before anything is sent, so an unknown frame gets the error alone, without the output
  // event.
  if (!language.stopHasFrame(hc, id)) {
    sendErrorResponse(hc, base, plainMessage("Unknown frame " + std::to_string(id)));
    return;
  }
  sendEvent(hc, DAPSpecificEvent(stdoutEvent("Restart frame request was sent.\n")));
  // Ids far outside any frame count restart nothing either way; clamped, the frame index
  // and its neighbours stay within the integer range.
  constexpr std::int64_t kFarFrameId = std::int64_t{1} << 62;
  id = std::clamp(id, -kFarFrameId, kFarFrameId);
  // The client's frame ids start at 1 and the command's index at 0, so frame 1 becomes
  // CRestartFrame{0}.
  handleStepCommand(language, hc, base, CRestartFrame{id - 1});
}

// next, stepBack, stepIn and stepOut: the language's pre-step hook, then the command.
void handleSingleStep(const HasSpecificMessages& language, HandlerContext& hc, const RequestBase& base,
                      RequestStepCommand command) {
  // Runs before the granularity is judged, so also for a step that is then refused. Continue and
  // restart frame go to handleStepCommand directly and skip this hook.
  language.beforeStep(hc);
  handleStepCommand(language, hc, base, command);
}

using G = std::optional<std::string>;

// The case labels are positions in the DAPSpecificRequest variant. Inserting or moving an
// alternative there shifts them, and a label that no longer matches its std::get index throws
// std::bad_variant_access when that request arrives. The result tells the caller whether the
// adapter is to stop.
bool dispatch(const HasSpecificMessages& language, const RioContext& ctx, const RequestBase& base,
              const DAPSpecificRequest& request) {
  // A session request without a launched contract is answered with an error.
  auto session = [&](auto&& handler) {
    // Set inside the handler, as withSessionState returns false both for a missing session and for
    // a handler that did not ask to stop.
    bool ran = false;
    bool stop = withSessionState(ctx, [&](HandlerContext& hc) {
      ran = true;
      handler(hc);
    });
    if (!ran)
      sendErrorResponse(ctx, base,
                        plainMessage("No contract is being debugged: launch one before '" + base.commandRequestBase + "'"));
    return stop;
  };
  auto lifecycle = [&](auto&& handler) { return withOptionalSessionState(ctx, handler); };
  switch (request.index()) {
    // Handled outside both wrappers: the language gets the bare context and must deal with the
    // session and its answer itself, and it cannot request a stop through the result.
    case 0:
      language.handleExtraRequest(ctx, *std::get<0>(request).payload);
      return false;
    case 1:
      return lifecycle([&](HandlerContext& hc) { handleInitialize(language, hc, std::get<1>(request)); });
    case 2:
      return lifecycle([&](HandlerContext& hc) { handleDisconnect(hc, std::get<2>(request)); });
    case 4:
      logMessage(ctx, "Terminating the contract\n");
      return lifecycle([&](HandlerContext& hc) { handleTerminate(language, hc, std::get<4>(request)); });
    case 5:
      return lifecycle([&](HandlerContext& hc) { language.handleLaunch(hc, *std::get<5>(request).payload); });
    case 6:
      return session([&](HandlerContext& hc) { handleSetBreakpoints(language, hc, std::get<6>(request)); });
    case 9:
      return session([&](HandlerContext& hc) { handleConfigurationDone(hc, std::get<9>(request)); });
    case 10:
      return session([&](HandlerContext& hc) { handleThreads(hc, std::get<10>(request)); });
    case 11:
      return session([&](HandlerContext& hc) { language.handleStackTraceRequest(hc, std::get<11>(request)); });
    case 12:
      return session([&](HandlerContext& hc) { language.handleScopesRequest(hc, std::get<12>(request)); });
    case 13:
      return session([&](HandlerContext& hc) { language.handleVariablesRequest(hc, std::get<13>(request)); });
    case 14:
      return session([&](HandlerContext& hc) { handleStepCommand(language, hc, base, CContinue{Direction::Forward}); });
    case 15:
      return session([&](HandlerContext& hc) { handleStepCommand(language, hc, base, CContinue{Direction::Backward}); });
    case 16:
      return session([&](HandlerContext& hc) {
        const auto& a = std::get<16>(request).argumentsNextRequest;
        handleSingleStep(language, hc, base, CNext<G>{Direction::Forward, a.granularityNextRequestArguments});
      });
    case 17:
      return session([&](HandlerContext& hc) {
        const auto& a = std::get<17>(request).argumentsStepBackRequest;
        handleSingleStep(language, hc, base, CNext<G>{Direction::Backward, a.granularityStepBackRequestArguments});
      });
    case 18:
      return session([&](HandlerContext& hc) {
        const auto& a = std::get<18>(request).argumentsStepInRequest;
        handleSingleStep(language, hc, base, CStepIn<G>{a.granularityStepInRequestArguments});
      });
    case 19:
      return session([&](HandlerContext& hc) {
        const auto& a = std::get<19>(request).argumentsStepOutRequest;
        handleSingleStep(language, hc, base, CStepOut<G>{a.granularityStepOutRequestArguments});
      });
    case 20:
      return session([&](HandlerContext& hc) { handleEvaluate(hc, std::get<20>(request)); });
    case 22:
      return session([&](HandlerContext& hc) { handleRestartFrame(language, hc, base, std::get<22>(request)); });
    case 23:
      return session([&](HandlerContext& hc) { language.handleExceptionInfoRequest(hc, std::get<23>(request)); });
    case 24:
      return session([&](HandlerContext& hc) { language.handleSourceRequest(hc, std::get<24>(request)); });
    // Needs no session, so the client gets this answer even before a launch. A new request type
    // also ends up here until it has a case of its own.
    default:  // pause, setFunctionBreakpoints, setExceptionBreakpoints, completions
      sendErrorResponse(ctx, base, plainMessage("The request '" + base.commandRequestBase + "' is not supported"));
      return false;
  }
}

}  // namespace

// What a language gets unless it supplies its own handling: the request is refused, so it still
// receives a response.
void HasSpecificMessages::handleExceptionInfoRequest(HandlerContext& hc, const own::ExceptionInfoRequest& q) const {
  sendErrorResponse(hc, RequestBase{q.seqExceptionInfoRequest, q.commandExceptionInfoRequest},
                    plainMessage("The request '" + q.commandExceptionInfoRequest + "' is not supported"));
}

void HasSpecificMessages::handleSourceRequest(HandlerContext& hc, const own::SourceRequest& q) const {
  sendErrorResponse(hc, RequestBase{q.seqSourceRequest, q.commandSourceRequest},
                    plainMessage("The request '" + q.commandSourceRequest + "' is not supported"));
}

VSCodeSrcLoc toVSCodeSrcLoc(const core::SrcLoc& l, const SourceColumns& columns) {
  constexpr std::uint64_t maxLine = static_cast<std::uint64_t>(INT64_MAX) - 1;
  const std::uint64_t units = columns.unitsOf(l.slLine, l.slColumn);
  if (l.slLine > maxLine || units > maxLine) util::internalError("toVSCodeSrcLoc: position out of range");
  return VSCodeSrcLoc{static_cast<std::int64_t>(l.slLine) + 1, static_cast<std::int64_t>(units) + 1};
}

std::optional<core::SrcLoc> srcLocFromDap(std::int64_t line, std::int64_t column, const SourceColumns& columns) {
  if (line < 1 || column < 1) return std::nullopt;
  const auto l = static_cast<std::uint64_t>(line - 1);
  return core::SrcLoc{l, columns.columnOf(l, static_cast<std::uint64_t>(column - 1))};
}

// A file is named by its last path part, so "/a/b/c.tz" is shown as "c.tz" with the full path kept
// beside it; a path without a slash is its own name. Other sources have no path, and get a
// reference when they have a value origin, by which the client can ask for their text.
lib::Source toDapSource(const core::MichelsonSource& source) {
  lib::Source s;
  if (const auto* f = std::get_if<michelson::parser::MSFile>(&source.v)) {
    auto slash = f->path.find_last_of('/');
    s.nameSource = slash == std::string::npos ? f->path : f->path.substr(slash + 1);
    s.pathSource = f->path;
  } else {
    s.nameSource = michelson::parser::renderMichelsonSource(source);
    if (auto origin = core::valueOrigin(source)) s.sourceReferenceSource = sourceReference(*origin);
  }
  return s;
}

namespace {

// The session's file that the path names by the file's identity (its device and inode).
std::optional<core::MichelsonSource> sameFileSource(const core::Sources& sources, const std::string& path) {
  if (!util::isWholePathText(path)) return std::nullopt;
  for (const auto& entry : sources) {
    const auto* f = std::get_if<michelson::parser::MSFile>(&entry.first.v);
    std::error_code ec;
    // The error code overload makes a missing or unreadable file count as no match instead of
    // throwing, so the search goes on to the next entry. The first match wins.
    if (f && util::isWholePathText(f->path) && std::filesystem::equivalent(f->path, path, ec)) return entry.first;
  }
  return std::nullopt;
}

// The path as the client spelt it, made absolute against the working directory, without its "."
// parts and with separators in a row as one (a trailing one stays): its links and ".." parts stay
// as they are.
std::string absoluteSpelling(const std::string& path) {
  if (path.empty() || !util::isWholePathText(path)) return path;
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(path, ec).string();
  if (ec) return path;
  std::string spelt;
  bool trailing = false;
  // The bound includes the end of the text so that the empty part after a final slash is seen.
  // "/a//./b/" gives the parts "", "a", "", ".", "b" and "", of which only "a" and "b" are
  // appended; the last part being empty restores the slash, for "/a/b/". A ".." is appended like a
  // name.
  for (std::size_t from = 0; from <= absolute.size();) {
    std::size_t to = absolute.find('/', from);
    if (to == std::string::npos) to = absolute.size();
    const std::string_view part = std::string_view(absolute).substr(from, to - from);
    trailing = part.empty() || part == ".";
    if (!trailing) spelt.append("/").append(part);
    from = to + 1;
  }
  return trailing ? spelt + "/" : spelt;
}

}  // namespace

void handleSetBreakpoints(const HasSpecificMessages& language, HandlerContext& hc, const lib::SetBreakpointsRequest& q) {
  const auto& args = q.argumentsSetBreakpointsRequest;
  const std::string& path = args.sourceSetBreakpointsRequestArguments.pathSource;
  // Without a session, or when the language gives no sources, an empty map takes their place, so
  // the rest runs unchanged and each breakpoint is answered as unbound.
  core::Sources* sources = hc.session ? language.sessionSources(*hc.session) : nullptr;
  core::Sources none;
  core::Sources& target = sources ? *sources : none;
  // A source given by its reference is a text of the adapter's own, whatever its path.
  const std::optional<std::int64_t>& reference = args.sourceSetBreakpointsRequestArguments.sourceReferenceSource;
  const bool byReference = reference && *reference > 0;
  // The session names its files by absolute paths; the client may name one relatively, or by
  // another path to the same file (a link, or the file a link names).
  core::MichelsonSource name(michelson::parser::MSFile{path});
  if (!byReference && target.find(name) == target.end())
    name = core::MichelsonSource(michelson::parser::MSFile{util::absolutePathText(path)});
  // The last try, since it asks the file system about the session's files one by one. On success
  // name becomes the session's own key, which the placing below needs.
  if (!byReference && target.find(name) == target.end())
    if (auto same = sameFileSource(target, path)) name = *same;
  auto known = byReference ? target.end() : target.find(name);
  // The request replaces the breakpoints of the source as it names it: those set by another
  // path to the same file stay. A relative path is the absolute one it stands for, a ".." after
  // a link the path the system takes it to. It replaces too what its spelling set while a link
  // in it led elsewhere.
  const std::string client = util::absolutePathText(path);
  const std::string spelling = absoluteSpelling(path);
  // Clearing comes before placing and does not depend on the list, so a request with no
  // breakpoints removes the old ones. The same two spellings are passed to placeBreakpoint, which
  // lets a later request find what this one sets.
  if (!byReference) core::clearPathBreakpoints(target, client, spelling);
  // Why no breakpoint of the file can bind, if none can.
  std::string unboundFile;
  // Also serves as the flag for the loop below: as long as it is empty, breakpoints can bind.
  if (byReference) {
    unboundFile = "Unknown source reference " + std::to_string(*reference);
    // A reference that stands for one of the launch values gets a more telling reason than an
    // unknown one.
    for (core::ValueOrigin origin : {core::ValueOrigin::Parameter, core::ValueOrigin::Storage})
      if (sourceReference(origin) == *reference)
        unboundFile = "Code from the " + michelson::parser::renderMichelsonSource(core::valueSource(origin)) +
                      " value: breakpoints bind only in the launched program's file";
  } else if (known == target.end()) {
    std::error_code ec;
    bool exists = util::isWholePathText(path) && std::filesystem::exists(path, ec);
    unboundFile = exists ? "Not the launched program" : "No such file";
  }
  // The request's columns are code units of the file's lines.
  const SourceColumns& columns = hc.session && unboundFile.empty() ? language.sourceColumns(*hc.session, name) : SourceColumns::none();
  std::vector<own::Breakpoint> placed;
  // Each requested breakpoint gets one entry, in the order asked, including those that fail: the
  // client pairs them up by position.
  for (const auto& b : args.breakpointsSetBreakpointsRequestArguments) {
    own::Breakpoint r = own::defaultBreakpoint;
    r.sourceBreakpoint = args.sourceSetBreakpointsRequestArguments;
    // A missing column counts as 1, the start of the line.
    std::optional<core::SrcLoc> pos = srcLocFromDap(b.lineSourceBreakpoint, b.columnSourceBreakpoint.value_or(1), columns);
    // The line and the column asked for are each given back where the client can hold it: the
    // protocol's lines and columns stop at the largest integer a JSON client holds exactly.
    constexpr std::int64_t kMaxClientPosition = (std::int64_t{1} << 53) - 1;
    if (pos) {
      if (b.lineSourceBreakpoint <= kMaxClientPosition) r.lineBreakpoint = b.lineSourceBreakpoint;
      // Copies the optional itself, so a column the client left out stays out of the answer unless
      // the breakpoint binds.
      if (b.columnSourceBreakpoint.value_or(1) <= kMaxClientPosition) r.columnBreakpoint = b.columnSourceBreakpoint;
    }
    auto bound = pos && unboundFile.empty() ? core::placeBreakpoint(target, name, *pos, client, spelling) : std::nullopt;
    if (bound) {
      // The place where the breakpoint bound overwrites the one asked for, as it may lie further
      // on: asked for on a line without an instruction, it is reported at the next one found.
      VSCodeSrcLoc at = toVSCodeSrcLoc(bound->first, columns);
      r.verifiedBreakpoint = true;
      r.lineBreakpoint = at.line;
      r.columnBreakpoint = at.column;
      r.idBreakpoint = bound->second.unBreakpointId;
    } else if (!unboundFile.empty()) {
      // The file's reason goes before a bad position, since correcting the position would not
      // help.
      r.messageBreakpoint = unboundFile;
    } else if (!pos) {
      r.messageBreakpoint = "No such position: lines and columns start at 1";
    } else {
      r.messageBreakpoint = "No instruction at or after this position";
    }
    placed.push_back(std::move(r));
  }
  own::SetBreakpointsResponse response = own::defaultSetBreakpointsResponse;
  response.request_seqSetBreakpointsResponse = q.seqSetBreakpointsRequest;
  // The request succeeds even when nothing could bind; each failure is told by its entry's message
  // and missing verified mark.
  response.successSetBreakpointsResponse = true;
  response.bodySetBreakpointsResponse.breakpointsSetBreakpointsResponseBody = std::move(placed);
  sendResponse(hc, DAPSpecificResponse(std::move(response)));
}

bool handleRequest(const HasSpecificMessages& language, const RioContext& ctx, const RequestBase& base,
                   const DAPRequest& request) {
  // This only builds the call. The dispatch runs inside the try below, so what the handlers throw
  // becomes an error response.
  auto wrapped = language.wrapRequest(base, [&] { return dispatch(language, ctx, base, request.drSpecific); });
  try {
    return wrapped();
  } catch (const michelson::RunInterrupted&) {
    // The run was cut short from outside: the request has no answer of its own.
    std::string cause = ctx.rcInterrupt->cause();
    // Sent on the channel directly, as the handler's outbox has already been destroyed by the
    // exception. An empty cause is reported as a closed output.
    sendErrorResponse(ctx, base,
                      plainMessage("The request '" + base.commandRequestBase + "' was interrupted" +
                                   (cause.empty() ? std::string(": the output is closed") : " by '" + cause + "'")));
  } catch (const std::exception& e) {
    sendErrorResponse(ctx, base, own::mkMessage("Internal error: failed to handle", e.what()));
  } catch (...) {
    sendErrorResponse(ctx, base, own::mkMessage("Internal error: failed to handle", "unknown exception"));
  }
  // A failed request does not stop the adapter, which can go on to the next one.
  return false;
}

}  // namespace tarvek::debugger::dap
