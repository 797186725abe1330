#pragma once
// The request dispatcher, the handler runners and the generic handlers.

#include <functional>
#include <cstdint>
#include <optional>

#include "tarvek/debugger/dap/source_columns.hpp"
#include "tarvek/debugger/dap/types.hpp"

namespace tarvek::debugger::dap {

// ---- positions between the debugger and the front end ----

// A 1-based line and column as the front end counts them: the column in UTF-16 code units.
struct VSCodeSrcLoc {
  std::int64_t line = 0;
  std::int64_t column = 0;
  friend bool operator==(const VSCodeSrcLoc&, const VSCodeSrcLoc&) = default;
};
// Between a position of a source and the front end's, by the columns of that source's text.
VSCodeSrcLoc toVSCodeSrcLoc(const core::SrcLoc& l, const SourceColumns& columns);
// Coordinates below 1 give nothing.
std::optional<core::SrcLoc> srcLocFromDap(std::int64_t line, std::int64_t column, const SourceColumns& columns);
// A file source: its last path component as the name, the path; other sources: their text as
// the name, an empty path. The text of a value (the source of code that came from it) has its
// reference too, by which the source request answers the text.
lib::Source toDapSource(const core::MichelsonSource& source);
// The reference of a value's text, the same in every session.
inline std::int64_t sourceReference(core::ValueOrigin origin) { return static_cast<std::int64_t>(origin); }

// setBreakpoints: clears the source's breakpoints, then sets one at each requested position (two
// that bind to one instruction share it). A source named by a relative path is looked up by its
// absolute one. A request that cannot bind (no such file, not the launched program, no line
// there, a value's text given by its reference) is answered unverified with the reason.
void handleSetBreakpoints(const HasSpecificMessages& language, HandlerContext& hc, const lib::SetBreakpointsRequest& q);

// The initialized event: sent once a launch has succeeded, so that the client configures a
// session that exists.
void sendInitializedEvent(HandlerContext& hc);

// A message of the text alone, shown to the user.
own::Message plainMessage(std::string text);

// Puts an error response on the output channel: request_seq and command from the request's
// base fields (0 and "" without them), the message in the body.
void sendErrorResponse(const RioContext& ctx, const std::optional<RequestBase>& base, const own::Message& message);
// The same from inside a handler, through its outbox.
void sendErrorResponse(HandlerContext& hc, const RequestBase& base, const own::Message& message);

// Runs a handler with a fresh environment over the optional session: read before, written
// back after; its messages go out as it sends them. Returns the stop flag.
bool withOptionalSessionState(const RioContext& ctx, const std::function<void(HandlerContext&)>& handler);
// Runs a handler over a copy of the present session with a local outbox: on success the
// session is written back and the messages go out together; on a failure nothing it did is
// seen. Without a session nothing runs and the result is false.
bool withSessionState(const RioContext& ctx, const std::function<void(HandlerContext&)>& handler);

// The stop reason of a move, by the command's direction; a backward move that reports the
// end of the run or a failure breaks the navigation contract ("Unexpected move result").
StoppedReason stoppedReasonFromMovement(const StepCommand<StepParameter>& command, const StepOutcome& outcome);

// The stopped event of a pause: reason (with the language's addition), thread 1, the
// language's stop detail as text, all threads stopped, the ids of the breakpoints met.
void sendStoppedEvent(const HasSpecificMessages& language, HandlerContext& hc, const core::PausedReason<>& reason,
                      const std::string& reasonText);

// The stepping handler: judges the granularity, runs the move, answers and reports the stop.
void handleStepCommand(const HasSpecificMessages& language, HandlerContext& hc, const RequestBase& base,
                       const RequestStepCommand& command);

// Chooses the handler by the request's kind, runs it inside the language's wrapper and
// answers a failure with "Internal error: failed to handle". Returns whether to stop.
bool handleRequest(const HasSpecificMessages& language, const RioContext& ctx, const RequestBase& base,
                   const DAPRequest& request);

}  // namespace tarvek::debugger::dap
