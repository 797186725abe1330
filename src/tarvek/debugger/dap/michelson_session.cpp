/*
 * Answers debugger requests about a finished, recorded Michelson run by moving along its tape of
 * snapshots, so stepping runs no code again. mkDebuggerState and mkMichelsonSession build the
 * session, which keeps its state, remembered stack and variables in std::any fields that the
 * accessors here cast back. A step first remembers the stack and renews the variable references,
 * then moves the tape; the output and stop reports read the snapshot it landed on. Stack trace,
 * scopes and variables requests describe that same stop: frames come from the snapshot about to
 * run, stack values from the current one.
 */
#include "tarvek/debugger/dap/michelson_session.hpp"

#include <algorithm>
#include <array>
#include <sstream>

#include "tarvek/debugger/core/debug_print.hpp"
#include "tarvek/debugger/dap/handlers.hpp"
#include "tarvek/michelson/printer.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/typed/util.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::debugger::dap {

namespace t = michelson::typed;
using core::SnapshotP;
using Nav = core::SnapshotNav<SnapshotP>;
using Traversed = core::TraversedSnapshots<SnapshotP>;

namespace {

// What the session keeps of the language: the debugger state, and the texts of the launch's
// values, which the copies of the session that requests work on share.
struct MichelsonSession {
  // Held by value, unlike the two pointers below: copying the session copies this state but not
  // the texts or their columns.
  core::MichelsonDebuggerState state;
  std::shared_ptr<const ValueTexts> texts;
  // Built from the same texts as `texts`, so a value's origin is a key in both.
  std::shared_ptr<const SessionColumns> columns;
};

// The stack shown at the stop the session left last; none before its first move.
const std::vector<core::SomeStackElem>* prevStack(const DAPSessionState& s) {
  // The pointer form of any_cast gives null for an empty any, which is how a session before its
  // first move is told apart.
  return std::any_cast<std::vector<core::SomeStackElem>>(&s.dssPrevStack);
}
// Precondition: the field holds a VariablesMap, as mkMichelsonSession leaves it and as each step
// renews it.
VariablesMap& variablesStore(DAPSessionState& s) { return *std::any_cast<VariablesMap>(&s.dssVariables); }

SnapshotP current(HandlerContext& hc) { return michelsonState(*hc.session)._dsSnapshots.current(); }

// The snapshot whose frames the stop shows: the one about to run, or at the end of a failed run
// the failing one; none at the end of a run that succeeded.
std::optional<SnapshotP> framesSnapshot(HandlerContext& hc) {
  // The tape's current snapshot is the state already reached, and the next one knows the
  // instruction that is about to run. With no next snapshot, the status of the current one decides
  // between a failure, whose frames are still worth showing, and a clean end.
  const auto& tape = michelsonState(*hc.session)._dsSnapshots;
  if (std::optional<SnapshotP> next = tape.next()) return next;
  if (std::holds_alternative<core::InterpretFailedArg>(tape.current()->issStatus)) return tape.current();
  return std::nullopt;
}

// The frame a stack trace shows under the id (1: the innermost), with a position.
std::optional<core::FrameList::iterator> shownFrame(const core::FrameList& frames, std::int64_t id) {
  // The lower bound is needed for id 0: it would pass the size test, skip the walk and be taken
  // for the innermost frame.
  if (id < 1 || static_cast<std::uint64_t>(id) > frames.size()) return std::nullopt;
  auto it = frames.begin();
  // Id 1 stays at the first frame, id 3 advances twice.
  for (std::int64_t k = 1; k < id; ++k) ++it;
  // A frame without a position is refused, although the walk has counted it: ids are places in the
  // whole list, so the ids shown may have gaps.
  if (it.position() == nullptr) return std::nullopt;
  return it;
}

// The stack an outer frame (index > 0) shows: what it keeps below the call that runs inside it,
// with the cells its own DIPs hide on top, as far as the next call out. Frames inside no
// lambda or view call share the innermost frame's stack.
std::optional<core::SomeStack> outerFrameStack(const core::FrameList& frames, std::size_t index) {
  // Walks outwards from the innermost frame. Take frame 0 a call, frame 1 a DIP inside the caller,
  // frame 2 the next call: index 1 starts with what frame 0 keeps below its call, puts the cells
  // of frame 1 on top, and stops at frame 2. Index 2 gives the same stack, as both frames belong
  // to the same code.
  std::optional<core::SomeStack> v;
  std::size_t j = 0;
  for (auto f = frames.begin(); f != frames.end(); ++f, ++j) {
    // A call before the index starts the stack afresh, dropping what deeper calls had gathered; a
    // call at the index or beyond belongs to the next caller out and ends the walk.
    if (core::isCallFrameName(f.name())) {
      if (j >= index) break;
      v = f.outer();
    } else if (v) {
      // Skipped until a call has been met, since the cells hidden by the innermost code's own DIPs
      // are no part of an outer frame's stack.
      v = core::stackAppend(f.outer(), *v);
    }
  }
  // Empty when no call lies before the index, which tells the caller to keep the innermost frame's
  // stack.
  return v;
}

// The location of the current snapshot; a final snapshot records none, and then the innermost
// frame's position stands for it. A run that ended before its first located instruction has no
// positioned frame: it is at the start of its source, where its first snapshot stands.
core::SourceLocation lastPosition(HandlerContext& hc) {
  // The handle is kept in a local so that the references taken into the snapshot below hold until
  // the function returns its copy.
  SnapshotP held = current(hc);
  const core::InterpretSnapshot& s = *held;
  if (const auto* r = std::get_if<core::InterpretRunningArg>(&s.issStatus)) return r->iraLastLocation;
  core::FrameList::PositionedPage innermost = s.issLastStackFrames.positionedPage(0, 1);
  if (!innermost.frames.empty()) return *innermost.frames.front().position;
  const auto& sources = michelsonState(*hc.session)._dsSources;
  if (sources.empty()) util::internalError("Unexpectedly no last position");
  // mkDebuggerState enters a single source, so the first one is the code that was launched.
  return core::SourceLocation{sources.begin()->first, {0, 0}, {0, 0}};
}

// The position is converted with the columns of the text it stands in, so the source given to `of`
// must be that of `at`, not the launched file's in general.
own::OutputEvent outputAt(HandlerContext& hc, std::string category, std::string text, const core::SourceLocation& at) {
  own::OutputEvent e = own::defaultOutputEvent;
  e.bodyOutputEvent.categoryOutputEventBody = std::move(category);
  e.bodyOutputEvent.outputOutputEventBody = std::move(text);
  e.bodyOutputEvent.sourceOutputEventBody = toDapSource(at._slPath);
  VSCodeSrcLoc p = toVSCodeSrcLoc(at._slStart, sessionColumns(*hc.session).of(at._slPath));
  e.bodyOutputEvent.lineOutputEventBody = p.line;
  e.bodyOutputEvent.columnOutputEventBody = p.column;
  return e;
}

// A run's failure as error output, at the position of the failing step.
own::OutputEvent failureOutput(HandlerContext& hc, const std::string& text) {
  // The line break is added here because failure texts are also used without one, as the text of a
  // stop.
  return outputAt(hc, "stderr", text + "\n", lastPosition(hc));
}

// The navigation moves for the step dispatcher.
struct MichelsonNav {
  using Result = core::MovementResult<core::PausedReason<>, core::RunFailure>;
  // Keeps a reference path to the session's state and to the list of traversed snapshots, so both
  // must outlive the moves made through it.
  core::Navigator<SnapshotP> nav;

  // Gives a move that succeeds without a reason the plain one, so that its result has the same
  // type as that of the two continue moves, which bring their own reason.
  static Result withPlainPaused(const core::MovementResult<std::monostate, core::RunFailure>& r) {
    return core::mapMovement(r, [](const std::monostate&) { return core::PausedReason<>(core::PlainPaused{}); });
  }
  core::MovementResult<std::monostate, core::RunFailure> navigateNext(core::Direction d) { return nav.navigateNext(d); }
  core::MovementResult<std::monostate, core::RunFailure> navigateStepIn(core::Direction d) { return nav.navigateStepIn(d); }
  core::MovementResult<std::monostate, core::RunFailure> navigateStepOut() { return nav.navigateStepOut(); }
  core::MovementResult<std::monostate, core::RunFailure> navigateRestartFrame(std::int64_t k) {
    return nav.navigateRestartFrame(k);
  }
  Result continueToBreakpoint() { return nav.continueToBreakpoint(); }
  Result reverseContinueToBreakpoint() { return nav.reverseContinueToBreakpoint(); }
};

// ---- the end-of-run report ----

struct RunEnd {
  enum Kind { Succeed, ViewCall, Failure, Error } kind;
  // Filled by kind: Succeed has the operations in `a` and the storage in `b`, ViewCall the result
  // in `a`, Error its message in `a`, and Failure leaves both empty.
  std::string a, b;
};

// Tells the kind of end from the shape of the final stack. One cell holding a pair with a list on
// its left is a contract's result, operations and new storage; another single cell is a view's
// result; a stack of any other size, the empty one included, is a failure.
RunEnd classifyRunEnd(const std::vector<core::SomeStackElem>& k) {
  if (k.size() != 1) return {RunEnd::Failure, {}, {}};
  const t::Value& v = *k.front().value;
  if (v.kind == t::ValueKind::VPair && v.left()->kind == t::ValueKind::VList) {
    if (t::containsOp(v.right()->type)) return {RunEnd::Error, "Internal Error: Invalid storage type.", {}};
    std::string ops;
    const t::PList& list = v.left()->list();
    if (list.empty()) ops = "[]\n";
    // An operation's text may span lines: the first gets a dash and the others are indented under
    // it, so "A\nB" becomes "- A\n  B\n" and still reads as one entry.
    for (const auto& op : list) {
      std::string text = t::buildTypedValue(*op);
      std::istringstream lines(text);
      std::string line;
      bool first = true;
      while (std::getline(lines, line)) {
        ops += (first ? "- " : "  ") + line + "\n";
        first = false;
      }
    }
    return {RunEnd::Succeed, std::move(ops), michelson::printTypedValue(false, *v.right())};
  }
  if (t::containsOp(v.type)) return {RunEnd::Error, "Internal Error: unexpected type.", {}};
  return {RunEnd::ViewCall, michelson::printTypedValue(false, v), {}};
}

// Built from a bare TerminatedEvent, not from a filled default as the output events are, so its
// type and event name have to be set here.
void sendTerminated(HandlerContext& hc) {
  lib::TerminatedEvent terminated;
  terminated.typeTerminatedEvent = "event";
  terminated.eventTerminatedEvent = "terminated";
  sendEvent(hc, DAPSpecificEvent(std::move(terminated)));
}

void reportRunEnd(HandlerContext& hc) {
  // A failed run ends with its failure, whatever its stack still holds.
  SnapshotP end = current(hc);
  // Tested before the stack is classified: a failed run may have one cell left, which would
  // otherwise be reported as the result of a view.
  if (const auto* f = std::get_if<core::InterpretFailedArg>(&end->issStatus)) {
    sendEvent(hc, DAPSpecificEvent(failureOutput(hc, core::runFailureText(f->ifaError))));
    sendTerminated(hc);
    return;
  }
  RunEnd r = classifyRunEnd(core::stackElems(core::snapshotVisibleStack(*end).first));
  own::OutputEvent out = own::defaultOutputEvent;
  auto& body = out.bodyOutputEvent;
  if (r.kind == RunEnd::Error) {
    // The step request has had its response already: the reason goes out as error output.
    body.categoryOutputEventBody = "stderr";
    body.outputOutputEventBody = r.a;
    sendEvent(hc, DAPSpecificEvent(std::move(out)));
    return;
  }
  switch (r.kind) {
    case RunEnd::Succeed:
      body.categoryOutputEventBody = "stdout";
      // The operations text ends with its own line break, so the one before "Storage:" makes an
      // empty line: no operations and storage 5 give "Operations:\n[]\n\nStorage:\n5\n".
      body.outputOutputEventBody =
          "Execution completed successfully.\n\nOperations:\n" + r.a + "\nStorage:\n" + r.b + "\n";
      break;
    case RunEnd::ViewCall:
      body.categoryOutputEventBody = "stdout";
      body.outputOutputEventBody = "Execution completed successfully.\n\nResult of executing view:\n" + r.a + "\n";
      break;
    // Reached by Failure alone, since Error has returned above.
    default:
      body.categoryOutputEventBody = "stderr";
      body.outputOutputEventBody = "Exit due to an exception.";
      break;
  }
  sendEvent(hc, DAPSpecificEvent(std::move(out)));
  sendTerminated(hc);
}

}  // namespace

core::MichelsonDebuggerState mkDebuggerState(const core::MichelsonSource& source, core::Tape<SnapshotP> run,
                                             const t::InstrP& code, std::vector<t::InstrP> reached,
                                             std::optional<michelson::SrcPos> codeAt) {
  core::DebugSource ds;
  // Only breakpoints need the positions: they are gathered when the first one is set.
  ds._dsInstrLocations = util::SharedValue<util::FlatSet<core::SrcLoc>>::later([code, reached = std::move(reached), codeAt] {
    // This runs when the positions are first asked for, after mkDebuggerState has returned, so the
    // code, the reached code and the brace position are captured by value.
    t::DfsSettings settings = t::defaultDfsSettings();
    // Without this the visit would stay out of code held inside values, and breakpoints in such
    // lambdas would find no position.
    settings.dsEnterValues = true;
    std::vector<core::SrcLoc> locations;
    auto gather = [&](const t::InstrP& c) {
      t::visitInstrDepthFirst(
          settings,
          [&](const t::Instr& i) {
            if (core::isLocatedInstruction(i)) locations.push_back(core::toSrcLoc(i.srcPos().unErrorSrcPos));
          },
          c);
    };
    gather(code);
    // Code with no located instruction stops at its braces.
    if (codeAt && locations.empty()) locations.push_back(core::toSrcLoc(*codeAt));
    // Gathered after the test for braces: a located instruction in a view must not count as one of
    // the launched code, or an empty launched `{ }` would lose its stop.
    for (const t::InstrP& c : reached) gather(c);
    return util::FlatSet<core::SrcLoc>(std::move(locations));
  });
  core::MichelsonDebuggerState d{std::move(run), {}};
  d._dsSources.emplace(source, std::move(ds));
  return d;
}

// The reference returned points into this object or to the shared empty columns, so it is good for
// as long as the session's columns are kept.
const SourceColumns& SessionColumns::of(const core::MichelsonSource& source) const {
  // A session runs code of one file.
  if (std::holds_alternative<michelson::parser::MSFile>(source.v)) return program;
  // A value is found by its origin; a source without an origin and an origin without a text both
  // fall through to the empty columns.
  if (auto origin = core::valueOrigin(source))
    if (auto it = values.find(*origin); it != values.end()) return it->second;
  return SourceColumns::none();
}

DAPSessionState mkMichelsonSession(core::MichelsonDebuggerState state, ValueTexts texts, std::string programText) {
  auto columns = std::make_shared<SessionColumns>();
  columns->program = SourceColumns(std::move(programText));
  // Must come before the next statement, which moves the texts away.
  for (const auto& [origin, text] : texts) columns->values.emplace(origin, SourceColumns(text));
  MichelsonSession session{std::move(state), std::make_shared<const ValueTexts>(std::move(texts)), std::move(columns)};
  // The empty any stands for no remembered stack: the first stop then has nothing to compare with,
  // where an empty vector would show the whole stack as added.
  return DAPSessionState{std::move(session), std::any(), VariablesMap{}};
}

// Precondition: the session was made by mkMichelsonSession. The result refers to the state inside
// the session, so moving its tape moves the session itself.
core::MichelsonDebuggerState& michelsonState(DAPSessionState& s) {
  return std::any_cast<MichelsonSession>(&s.dssDebuggerState)->state;
}

const SessionColumns& sessionColumns(const DAPSessionState& s) {
  return *std::any_cast<MichelsonSession>(&s.dssDebuggerState)->columns;
}

void handleMichelsonSource(HandlerContext& hc, const own::SourceRequest& q) {
  const std::int64_t ref = q.argumentsSourceRequest.sourceReferenceSourceRequestArguments;
  const ValueTexts& texts = *std::any_cast<MichelsonSession>(&hc.session->dssDebuggerState)->texts;
  for (const auto& [origin, text] : texts) {
    // No table of references is kept: the reference of every origin is worked out again and
    // compared, so sourceReference must give the same number for an origin throughout the session.
    if (sourceReference(origin) != ref) continue;
    own::SourceResponse r = own::defaultSourceResponse;
    r.request_seqSourceResponse = q.seqSourceRequest;
    r.successSourceResponse = true;
    r.bodySourceResponse.contentSourceResponseBody = text;
    sendResponse(hc, DAPSpecificResponse(std::move(r)));
    return;
  }
  sendErrorResponse(hc, RequestBase{q.seqSourceRequest, q.commandSourceRequest},
                    plainMessage("Unknown source reference " + std::to_string(ref)));
}

StepOutcome processMichelsonStep(HandlerContext& hc, const StepCommand<StepParameter>& command) {
  // The stop is left whatever the move: its stack is what the next stop's difference compares
  // with, and the references it handed out are unknown from now on.
  rememberStackBeforeStep(hc);
  VariablesMap& store = variablesStore(*hc.session);
  // The new map goes on from the old numbering, so a reference from a stop already left is unknown
  // instead of naming some other value. If the next one was 57, the new stop starts at 57. Above
  // 2^30 the count goes back to 1, well before the protocol's limit of 2^31 - 1.
  std::int64_t next = store.nextReference();
  store = VariablesMap(next > (std::int64_t{1} << 30) ? 1 : next);
  Traversed traversed;
  // The navigator records the snapshots it passes in `traversed`, which is therefore moved into
  // the outcome after the command has finished.
  MichelsonNav nav{core::Navigator<SnapshotP>(michelsonState(*hc.session), traversed)};
  MichelsonNav::Result r = processStepCommand(nav, command);
  StepOutcome out;
  // Relies on Movement listing its values in the order of the result's alternatives; a change to
  // one order needs the same change to the other.
  out.movement = static_cast<Movement>(r.index());
  // The payload is the bare failure or the paused reason, the exact types reportMichelsonStop
  // casts back to; the other movements leave it empty.
  if (auto* f = std::get_if<core::MovedToException<core::RunFailure>>(&r)) out.payload = f->failure;
  if (auto* m = std::get_if<core::MovedSuccessfully<core::PausedReason<>>>(&r)) out.payload = m->payload;
  out.passedSteps = std::move(traversed);
  return out;
}

void reportMichelsonStepOutput(HandlerContext& hc, const std::any& passedSteps) {
  // Anything but a list of traversed snapshots, an empty any included, gives null here and reports
  // nothing.
  const auto* t = std::any_cast<Traversed>(&passedSteps);
  if (!t || !t->anyOutput()) return;
  // Taken once, after the move: all lines passed by a long step are placed where the step ended,
  // not where they were logged.
  const core::SourceLocation where = lastPosition(hc);
  t->forEachNew([&](std::size_t at) {
    // The short record of the step tells whether it logged anything, so the full snapshot is asked
    // for just when there are lines to send.
    if (!t->run()->info(at).output) return;
    for (const auto& line : t->run()->at(at)->issLogs.unTarvekLogs)
      sendEvent(hc, DAPSpecificEvent(outputAt(hc, "console", line + "\n", where)));
  });
}

void reportMichelsonStop(const HasSpecificMessages& language, HandlerContext& hc, const StoppedReason& reason) {
  // The case numbers are places in StoppedReason: 0 is ExceptionMet and 1 is Paused, as the
  // std::get calls show. Reordering that variant would send stops to the wrong report.
  switch (reason.index()) {
    case 0: {
      const auto& f = std::any_cast<const core::RunFailure&>(std::get<ExceptionMet>(reason).failure);
      std::string text = core::runFailureText(f);
      own::StoppedEvent e = own::defaultStoppedEvent;
      auto& b = e.bodyStoppedEvent;
      b.reasonStoppedEventBody = "exception";
      b.descriptionStoppedEventBody = "Paused on exception";
      b.threadIdStoppedEventBody = 1;
      b.textStoppedEventBody = text;
      b.allThreadsStoppedStoppedEventBody = true;
      sendEvent(hc, DAPSpecificEvent(std::move(e)));
      // The failure goes out twice, as the text of the stop and as output, where it stays readable
      // after the stop is left.
      sendEvent(hc, DAPSpecificEvent(failureOutput(hc, text)));
      return;
    }
    case 1: {
      const auto& p = std::get<Paused>(reason);
      sendStoppedEvent(language, hc, std::any_cast<const core::PausedReason<>&>(p.pausedReason), p.reasonText);
      return;
    }
    // The stop at entry has no reason from a move, so it is sent as a plain pause with its own
    // text.
    case 4: sendStoppedEvent(language, hc, core::PlainPaused{}, "entry"); return;
    default: reportRunEnd(hc); return;
  }
}

StackFramesPage snapshotStackFrames(const core::InterpretSnapshot& s, const SessionColumns& columns, std::uint64_t start,
                                    std::uint64_t count) {
  StackFramesPage page;
  std::vector<own::StackFrame>& frames = page.frames;
  bool ok = std::holds_alternative<core::InterpretTerminatedOkArg>(s.issStatus);
  // Only the frames of the page are read; the others are counted.
  core::FrameList::PositionedPage positioned = s.issLastStackFrames.positionedPage(start, count);
  page.total = static_cast<std::int64_t>(positioned.total);
  frames.reserve(positioned.frames.size());
  // Frames share their sources: each is made once for a run of frames in it.
  const core::MichelsonSource* lastSource = nullptr;
  lib::Source source;
  const SourceColumns* sourceColumns = &SourceColumns::none();
  // The frames of a recursion stand at a few locations, which they share: each is converted
  // again only when another has taken its place here.
  struct Converted {
    const core::SourceLocation* at = nullptr;
    VSCodeSrcLoc start, end;
  };
  // A small table indexed by the location's address. It lives for this call alone, while the
  // snapshot keeps the locations in place, so an address cannot come to mean another location.
  std::array<Converted, 16> converted{};
  for (const core::FrameList::FrameRef& f : positioned.frames) {
    const core::SourceLocation& l = *f.position;
    if (&l._slPath.get() != lastSource) {
      lastSource = &l._slPath.get();
      source = toDapSource(*lastSource);
      sourceColumns = &columns.of(*lastSource);
    }
    own::StackFrame& d = frames.emplace_back(own::defaultStackFrame);
    // The id comes from the frame's index and not from its place in the page, so a frame has the
    // same id on whichever page it is asked for; index 20 is id 21. shownFrame turns the id back
    // into the frame.
    d.idStackFrame = static_cast<std::int64_t>(f.index) + 1;
    d.nameStackFrame = *f.name;
    d.sourceStackFrame = source;
    d.canRestartStackFrame = true;
    // Mixes two parts of the address to spread the locations over the 16 slots: 0x1230 gives 0x123
    // ^ 0x4 = 0x127, slot 7.
    const auto key = reinterpret_cast<std::uintptr_t>(&l);
    Converted& c = converted[((key >> 4) ^ (key >> 10)) % converted.size()];
    // The full address is compared, so two locations falling in one slot replace each other and
    // cost time, not correctness.
    if (c.at != &l) c = {&l, toVSCodeSrcLoc(l._slStart, *sourceColumns), toVSCodeSrcLoc(l._slEnd, *sourceColumns)};
    const VSCodeSrcLoc &start = c.start, &end = c.end;
    if (ok) {
      // After the run: the start of the last instruction's line.
      d.lineStackFrame = d.endLineStackFrame = end.line;
      d.columnStackFrame = d.endColumnStackFrame = 1;
    } else {
      d.lineStackFrame = start.line;
      d.columnStackFrame = start.column;
      d.endLineStackFrame = end.line;
      d.endColumnStackFrame = end.column;
    }
  }
  return page;
}

void handleMichelsonStackTrace(HandlerContext& hc, const lib::StackTraceRequest& q) {
  // A start before the first frame is the first frame; no levels, 0 or fewer, are all of them.
  const auto& args = q.argumentsStackTraceRequest;
  std::int64_t start = std::max<std::int64_t>(0, args.startFrameStackTraceRequestArguments.value_or(0));
  std::int64_t levels = args.levelsStackTraceRequestArguments.value_or(0);
  // No limit becomes the largest count, so the page runs from `start` to the last frame.
  std::uint64_t count = levels > 0 ? static_cast<std::uint64_t>(levels) : UINT64_MAX;
  StackFramesPage page;
  // After a successful run there is no snapshot to show, and the answer is a success with no
  // frames and a total of 0.
  if (std::optional<SnapshotP> shown = framesSnapshot(hc))
    page = snapshotStackFrames(**shown, sessionColumns(*hc.session), static_cast<std::uint64_t>(start), count);
  own::StackTraceResponse r = own::defaultStackTraceResponse;
  r.request_seqStackTraceResponse = q.seqStackTraceRequest;
  r.successStackTraceResponse = true;
  // The number of all the frames with a position, not of those in this page, so the front end can
  // tell that more can be asked for.
  r.bodyStackTraceResponse.totalFramesStackTraceResponseBody = page.total;
  r.bodyStackTraceResponse.stackFramesStackTraceResponseBody = std::move(page.frames);
  sendResponse(hc, DAPSpecificResponse(std::move(r)));
}

void handleMichelsonScopes(HandlerContext& hc, const lib::ScopesRequest& q) {
  std::int64_t id = q.argumentsScopesRequest.frameIdScopesRequestArguments;
  std::optional<SnapshotP> shown = framesSnapshot(hc);
  std::optional<core::FrameList::iterator> frame;
  if (shown) frame = shownFrame((*shown)->issLastStackFrames, id);
  // Covers an id out of range, a frame without a position, and any id once the run has ended
  // successfully.
  if (!frame) {
    sendErrorResponse(hc, RequestBase{q.seqScopesRequest, q.commandScopesRequest}, plainMessage("Unknown frame " + std::to_string(id)));
    return;
  }
  auto [visible, named] = core::snapshotVisibleStack(*current(hc));
  // The innermost frame's stack, read above from the current snapshot, also serves an outer frame
  // with no call between the two.
  if (id > 1)
    if (auto outer = outerFrameStack((*shown)->issLastStackFrames, static_cast<std::size_t>(id - 1))) {
      visible = std::move(*outer);
      // The names belong to the innermost frame's cells and would label the wrong ones on another
      // stack.
      named.reset();
    }
  // The references of every scope asked at this stop stay known until the stop is left.
  std::int64_t top = addStackVariables(variablesStore(*hc.session), core::stackElems(visible), named);
  lib::ScopesResponse r;
  r.typeScopesResponse = "response";
  r.commandScopesResponse = "scopes";
  r.request_seqScopesResponse = q.seqScopesRequest;
  r.successScopesResponse = true;
  lib::Scope stack, diff;
  stack.nameScope = "stack";
  stack.variablesReferenceScope = top;
  diff.nameScope = "stack diff";
  // A fixed reference, whichever frame is asked: its content is not stored here but worked out
  // when the variables are requested.
  diff.variablesReferenceScope = kStackDiffReference;
  r.bodyScopesResponse.scopesScopesResponseBody = {stack, diff};
  sendResponse(hc, DAPSpecificResponse(std::move(r)));
}

void handleMichelsonVariables(HandlerContext& hc, const lib::VariablesRequest& q) {
  std::int64_t ref = q.argumentsVariablesRequest.variablesReferenceVariablesRequestArguments;
  own::VariablesResponse ok = own::defaultVariablesResponse;
  ok.request_seqVariablesResponse = q.seqVariablesRequest;
  ok.successVariablesResponse = true;
  VariablesMap& store = variablesStore(*hc.session);
  const auto* remembered = prevStack(*hc.session);
  // Looked up first; references of earlier stops are gone from the map since the step that left
  // them, and end in the refusal below.
  if (const auto* vars = store.find(ref)) {
    ok.bodyVariablesResponse.variablesVariablesResponseBody = *vars;
  } else if (ref == kStackDiffReference && !remembered) {
    // The first stop has no stop before it to compare with.
  } else if (ref == kStackDiffReference) {
    // Compares the innermost stacks of the two stops, even when the scopes were asked for an outer
    // frame.
    auto now = core::stackElems(core::snapshotVisibleStack(*current(hc)).first);
    auto diffs = core::stackDiff(*remembered, now);
    auto text = [](const core::SomeStackElem& c) { return core::debugValueText(core::DebugPrintMode::DpmNormal, *c.value); };
    // Listed from the last difference to the first. A cell going from 1 to 2 at position 0 reads
    // "Modified #0" with the value "1 -> 2".
    for (auto it = diffs.rbegin(); it != diffs.rend(); ++it) {
      own::Variable v = own::defaultVariable;
      const auto& [pos, d] = *it;
      if (const auto* a = std::get_if<core::StackDiffAdd<core::SomeStackElem>>(&d)) {
        v.nameVariable = "Added #" + std::to_string(pos);
        v.valueVariable = text(a->added);
      } else if (const auto* r = std::get_if<core::StackDiffRemove<core::SomeStackElem>>(&d)) {
        v.nameVariable = "Removed #" + std::to_string(pos);
        v.valueVariable = text(r->removed);
      } else {
        const auto& m = std::get<core::StackDiffModify<core::SomeStackElem>>(d);
        v.nameVariable = "Modified #" + std::to_string(pos);
        v.valueVariable = text(m.before) + " -> " + text(m.after);
      }
      ok.bodyVariablesResponse.variablesVariablesResponseBody.push_back(std::move(v));
    }
  } else {
    sendErrorResponse(hc, RequestBase{q.seqVariablesRequest, q.commandVariablesRequest},
                      plainMessage("Unknown variables reference " + std::to_string(ref)));
    return;
  }
  sendResponse(hc, DAPSpecificResponse(std::move(ok)));
}

std::string runFailureKind(const core::RunFailure& f) {
  using Ext = michelson::MichelsonExt<core::DebuggerFailure>;
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, michelson::MichelsonFailedWith>) return "FAILWITH";
        else if constexpr (std::is_same_v<V, michelson::MichelsonArithError>) return "ArithmeticError";
        else if constexpr (std::is_same_v<V, michelson::MichelsonGasExhaustion>) return "GasExhaustion";
        else if constexpr (std::is_same_v<V, michelson::MichelsonFailedTestAssert>) return "TestAssertFailed";
        else if constexpr (std::is_same_v<V, michelson::MichelsonUnsupported>) return "Unsupported";
        else if constexpr (std::is_same_v<V, michelson::MichelsonValueLimit>) return "ValueLimit";
        else {
          // Makes a failure kind added to the variant a compile error here, instead of letting it
          // pass under one of the two names below.
          static_assert(std::is_same_v<V, Ext>);
          return std::holds_alternative<core::DebuggerInfiniteLoop>(v.ext) ? "StepLimit" : "RecordingLimit";
        }
      },
      f.mfwsFailed.v);
}

void handleMichelsonExceptionInfo(HandlerContext& hc, const own::ExceptionInfoRequest& q) {
  const auto* failed = std::get_if<core::InterpretFailedArg>(&current(hc)->issStatus);
  if (failed == nullptr) {
    sendErrorResponse(hc, RequestBase{q.seqExceptionInfoRequest, q.commandExceptionInfoRequest},
                      plainMessage("No exception: the run has not failed here"));
    return;
  }
  own::ExceptionInfoResponse r = own::defaultExceptionInfoResponse;
  r.request_seqExceptionInfoResponse = q.seqExceptionInfoRequest;
  r.successExceptionInfoResponse = true;
  r.bodyExceptionInfoResponse.exceptionIdExceptionInfoResponseBody = runFailureKind(failed->ifaError);
  // The same text the exception stop showed, as both are made by runFailureText from the recorded
  // failure.
  r.bodyExceptionInfoResponse.descriptionExceptionInfoResponseBody = core::runFailureText(failed->ifaError);
  sendResponse(hc, DAPSpecificResponse(std::move(r)));
}

void rememberStackBeforeStep(HandlerContext& hc) {
  // Has to run before the tape moves, since it reads the current snapshot. The stored type must
  // stay the vector that prevStack casts to, or the stack would be taken for missing.
  hc.session->dssPrevStack = core::stackElems(core::snapshotVisibleStack(*current(hc)).first);
}

bool michelsonStopHasFrame(HandlerContext& hc, std::int64_t frameId) {
  // Uses the same snapshot and the same frame search as the scopes request, so a frame reported
  // here is one whose scopes can be asked for.
  std::optional<SnapshotP> shown = framesSnapshot(hc);
  return shown && shownFrame((*shown)->issLastStackFrames, frameId).has_value();
}

}  // namespace tarvek::debugger::dap
