#pragma once
// The Michelson session: the debugger state of a recorded run, stepping over it, the stop
// reports, the stack trace, the scopes and variables of the stack.

#include <any>
#include <map>
#include <optional>
#include <string>

#include "tarvek/debugger/core/collector.hpp"
#include "tarvek/debugger/dap/types.hpp"
#include "tarvek/debugger/dap/variables.hpp"

namespace tarvek::debugger::dap {

// The session's debugger state over a recorded run of the code: one source, no breakpoints,
// the positions of every located instruction of the code and of the other code the run may
// reach (the views it calls), inside lambdas and created contracts too. Code with no located
// instruction stops at its braces, `codeAt`, when given (a launched view's `{ }`).
core::MichelsonDebuggerState mkDebuggerState(const core::MichelsonSource& source, core::Tape<core::SnapshotP> run,
                                             const michelson::typed::InstrP& code,
                                             std::vector<michelson::typed::InstrP> reached = {},
                                             std::optional<michelson::SrcPos> codeAt = std::nullopt);
// The texts of the values whose code a run may enter: each is the content of its own source.
using ValueTexts = std::map<core::ValueOrigin, std::string>;

// The columns of the texts a session's code stands in: the launched file's and the values'.
struct SessionColumns {
  SourceColumns program;
  std::map<core::ValueOrigin, SourceColumns> values;
  // Those of a source's text; the positions' own for a source without one.
  const SourceColumns& of(const core::MichelsonSource& source) const;
};

// The session state of a launch: the debugger state, no stop left yet (no remembered stack), no
// variables, the texts of the launch's values, and the launched file's text, whose columns the
// front end counts.
DAPSessionState mkMichelsonSession(core::MichelsonDebuggerState state, ValueTexts texts = {}, std::string programText = {});

core::MichelsonDebuggerState& michelsonState(DAPSessionState& s);
const SessionColumns& sessionColumns(const DAPSessionState& s);

// The step command on the session's tape; the outcome carries the failure or the paused
// reason, and the traversed snapshots.
StepOutcome processMichelsonStep(HandlerContext& hc, const StepCommand<StepParameter>& command);
void reportMichelsonStepOutput(HandlerContext& hc, const std::any& passedSteps);
void reportMichelsonStop(const HasSpecificMessages& language, HandlerContext& hc, const StoppedReason& reason);
void handleMichelsonStackTrace(HandlerContext& hc, const lib::StackTraceRequest& q);
void handleMichelsonScopes(HandlerContext& hc, const lib::ScopesRequest& q);
void handleMichelsonVariables(HandlerContext& hc, const lib::VariablesRequest& q);
// Keeps the stack the current stop shows: the next stop's stack difference compares with it.
void rememberStackBeforeStep(HandlerContext& hc);
// exceptionInfo at an exception stop: the kind of the failure, the stop's text, break mode
// "always". Refused when the run has not failed.
void handleMichelsonExceptionInfo(HandlerContext& hc, const own::ExceptionInfoRequest& q);
// The name of a failure's kind: "FAILWITH", "ArithmeticError", "StepLimit", ...
std::string runFailureKind(const core::RunFailure& f);
// source: the text of a value by its source's reference; an unknown reference is refused.
void handleMichelsonSource(HandlerContext& hc, const own::SourceRequest& q);
// Whether the stack trace of the current stop shows a frame under the id.
bool michelsonStopHasFrame(HandlerContext& hc, std::int64_t frameId);

// The DAP frames of a snapshot: at most `count` of them from index `start` (0: the innermost),
// and the number of them all; their columns by the columns of the sources' texts.
struct StackFramesPage {
  std::vector<own::StackFrame> frames;
  std::int64_t total = 0;
};
StackFramesPage snapshotStackFrames(const core::InterpretSnapshot& s, const SessionColumns& columns, std::uint64_t start = 0,
                                    std::uint64_t count = UINT64_MAX);

}  // namespace tarvek::debugger::dap
