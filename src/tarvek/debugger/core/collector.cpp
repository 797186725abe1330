#include "tarvek/debugger/core/collector.hpp"

#include <deque>
#include <functional>

#include "tarvek/debugger/core/collector_classes.hpp"
#include "tarvek/debugger/core/snapshots.hpp"
#include "tarvek/michelson/interpret/machine.hpp"
#include "tarvek/util/limits.hpp"

namespace tarvek::debugger::core {

namespace t = michelson::typed;
using michelson::interp::HookAction;
using michelson::interp::MachineStatus;
using t::InstrOp;

NamedInstr blockName(const t::Instr& i, const SomeStack& input) {
  const t::Instr& b = withoutMeta(withoutNested(i));
  const t::Value* top = input ? input->seValue.get() : nullptr;
  switch (b.op) {
    case InstrOp::IF_NONE:
      if (top && top->option()) return std::string(someBlockName);
      break;
    case InstrOp::IF_LEFT:
      if (top) return std::string(top->orValue().isRight ? rightBlockName : leftBlockName);
      break;
    case InstrOp::IF_CONS:
      if (top && !top->list().empty()) return std::string(consBlockName);
      break;
    case InstrOp::ITER:
      if (top && michelson::interp::iterTakeFirst(*top)) return std::string(iterBlockName);
      break;
    case InstrOp::LOOP_LEFT:
      if (top && !top->orValue().isRight) return std::string(loopLeftBlockName);
      break;
    case InstrOp::AnnMAP: return std::string(mapBlockName);
    case InstrOp::AnnEXEC: return std::string(execBlockName);
    default: break;
  }
  return std::nullopt;
}

namespace {

// A snapshot waiting for its number and the stack of the snapshot before it.
using Builder = std::function<InterpretSnapshot(std::uint64_t n, const SomeStack& prev)>;

// The top n cells of a stack.
SomeStack topCells(const SomeStack& s, std::uint64_t n) {
  std::vector<t::ValueP> cells;
  for (const michelson::StackNode* p = s.get(); p && cells.size() < n; p = p->rest.get()) cells.push_back(p->seValue);
  return michelson::stackFromValues(cells);
}

struct Collector;
using CollectingMachine = michelson::interp::Machine<Collector>;

// What a recorded node restores when its execution ends.
struct Recording {
  bool block;
  bool pushedFrame;
  bool raisedLevel;
  bool nested;
  ConsiderableInstr before;
  std::size_t logsStart;
  SourceLocation loc;
  std::int64_t level;
};

// What one snapshot keeps alive besides the values on its stacks: the snapshot itself, its places
// in the history and the navigation records, the cells of its stack, with the allocator's overhead.
constexpr std::uint64_t kSnapshotBytes = sizeof(InterpretSnapshot) + 256;

struct Collector {
  using Ext = DebuggerFailure;

  SharedSource source;
  std::uint64_t recordingLimit = util::limits::kDefaultRecordingLimit;
  std::uint64_t recorded = 0;  // the estimated bytes of the snapshots emitted so far
  FrameList frames;
  std::int64_t level = 0;
  std::optional<SourceLocation> pending;
  ConsiderableInstr mark = ConsiderableInstr::NoInstr;
  std::function<InterpretSnapshot(std::uint64_t, const SomeStack&, const SomeStack&)> deferred;  // (n, prev, body stack)
  std::vector<Recording> recordings;
  std::deque<Builder> out;

  void emit(CollectingMachine& m, Builder b, std::uint64_t extraBytes = 0) {
    recorded += kSnapshotBytes + extraBytes;
    out.push_back(std::move(b));
    m.pause();
  }

  HookAction enter(CollectingMachine& m, const t::InstrP& ip) {
    const t::Instr& i = *ip;
    auto& steps = m.state().isRemainingSteps.unRemainingSteps;
    if (steps == 0 || recorded > recordingLimit) {
      // At the node's own position, or at that of the located instruction it runs inside.
      michelson::ErrorSrcPos at = i.op == InstrOp::WithLoc ? i.srcPos() : m.errorSrcPos();
      if (steps == 0)
        m.fail(michelson::MichelsonExt<DebuggerFailure>{DebuggerInfiniteLoop{}}, at);
      else
        m.fail(michelson::MichelsonExt<DebuggerFailure>{DebuggerRecordingLimit{recordingLimit}}, at);
      return HookAction::Stop;
    }
    --steps;
    std::optional<SourceLocation> l = pending;
    std::int64_t d = level;
    if (i.op == InstrOp::WithLoc) {
      SrcLoc at = toSrcLoc(i.srcPos().unErrorSrcPos);
      pending = SourceLocation{source, at, at};
      if (deferred) {
        auto finish = std::move(deferred);
        deferred = nullptr;
        SomeStack body = m.stack();
        emit(m, [finish = std::move(finish), body](std::uint64_t n, const SomeStack& prev) { return finish(n, prev, body); });
      }
    }
    bool real = isRealInstr(i);
    if (real) mark = mark + ConsiderableInstr::RealInstr;
    if (!l || (!real && !isNestedBlock(i))) return HookAction::Run;

    pending.reset();
    frames = frames.withFrontPosition(*l);
    bool block = isBlockInstr(i) || isMacroBranchBlock(i);
    if (block) {
      mark = ConsiderableInstr::SnapshotInstr;
      auto opening = frameOpening(i);
      SomeStack outer = topCells(m.stack(), opening ? opening->outerCells : 0);
      deferred = [state = m.state(), fs = frames, d, name = blockName(i, m.stack()), loc = *l, outer](
                     std::uint64_t n, const SomeStack& prev, const SomeStack& body) {
        return InterpretSnapshot{state, InterpretRunningArg{stackAppend(outer, body), loc, prev}, fs, d, name, n, {}};
      };
    }
    // Execute: open the frame, raise the level, start a fresh scope mark.
    Recording r{block, false, false, isNestedBlock(i), mark, m.logs().size(), *l, d};
    if (auto opening = frameOpening(i)) {
      frames = frames.pushed(StackFrame{opening->name, *l, topCells(m.stack(), opening->outerCells)});
      r.pushedFrame = true;
    }
    if (isLoopLikeOrExec(i)) {
      ++level;
      r.raisedLevel = true;
    }
    mark = ConsiderableInstr::NoInstr;
    recordings.push_back(std::move(r));
    return HookAction::RunWithExit;
  }

  void exit(CollectingMachine& m, const t::InstrP&) {
    Recording r = std::move(recordings.back());
    recordings.pop_back();
    ConsiderableInstr x = r.before + mark;
    mark = x;
    if (r.raisedLevel) --level;
    if (r.pushedFrame) frames = frames.popped();
    if (r.block) return;
    if (r.nested && x != ConsiderableInstr::RealInstr) return;
    michelson::TarvekLogs logs;
    logs.unTarvekLogs.assign(m.logs().begin() + static_cast<std::ptrdiff_t>(r.logsStart), m.logs().end());
    std::uint64_t logBytes = 0;
    for (const std::string& line : logs.unTarvekLogs) logBytes += sizeof(std::string) + line.size();
    SomeStack after = m.stack();
    emit(m, [state = m.state(), fs = frames, after, loc = r.loc, d = r.level, logs = std::move(logs)](
                std::uint64_t n, const SomeStack& prev) {
      return InterpretSnapshot{state, InterpretRunningArg{after, loc, prev}, fs, d, std::nullopt, n, logs};
    }, logBytes);
    mark = ConsiderableInstr::SnapshotInstr;
  }
};

// One run being recorded, driven by the tape's requests.
struct Run {
  std::shared_ptr<const michelson::ContractEnv> env;
  Collector hook;
  std::unique_ptr<CollectingMachine> machine;
  bool finished = false;
  std::uint64_t next = 0;
  SomeStack prev;

  std::optional<SnapshotP> pull() {
    while (hook.out.empty()) {
      if (finished) return std::nullopt;
      MachineStatus st = machine->run();
      if (st == MachineStatus::Paused) continue;
      finished = true;
      hook.deferred = nullptr;
      InterpretStatus status = InterpretTerminatedOkArg{};
      if (st == MachineStatus::Failed) status = InterpretFailedArg{*machine->failure(), {}};
      // A finished run shows its output stack: the last snapshot may have been taken inside a
      // frame (a trailing DIP or EXEC) that has closed since.
      SomeStack output = machine->stack();
      hook.out.push_back([state = machine->state(), fs = hook.frames, status, output](std::uint64_t n, const SomeStack& p) {
        InterpretStatus s = status;
        if (auto* ok = std::get_if<InterpretTerminatedOkArg>(&s)) ok->itoaPrevStack = output;
        if (auto* failed = std::get_if<InterpretFailedArg>(&s)) failed->ifaPrevStack = p;
        return InterpretSnapshot{state, std::move(s), fs, 0, std::nullopt, n, {}};
      });
    }
    Builder b = std::move(hook.out.front());
    hook.out.pop_front();
    auto snap = std::make_shared<const InterpretSnapshot>(b(next++, prev));
    prev = snapshotCurrentStack(*snap);
    return SnapshotP(snap);
  }
};

}  // namespace

Tape<SnapshotP> collectCodeSnapshots(const MichelsonSource& source, t::InstrP code, SomeStack initial, std::string rootFrame,
                                     std::shared_ptr<const michelson::ContractEnv> env, std::uint64_t recordingLimit) {
  auto run = std::make_shared<Run>();
  run->env = std::move(env);
  run->hook.source = source;
  run->hook.recordingLimit = recordingLimit;
  run->hook.frames = FrameList{StackFrame{std::move(rootFrame), std::nullopt, nullptr}};
  michelson::InterpreterState state{run->env->envStepBudget, michelson::GlobalCounter{}, michelson::BigMapCounter{}};
  run->machine = std::make_unique<CollectingMachine>(*run->env, state, run->hook);
  run->machine->start(std::move(code), initial, true);
  SourceLocation origin{run->hook.source, {0, 0}, {0, 0}};
  run->hook.out.push_back([state, fs = run->hook.frames, initial, origin](std::uint64_t n, const SomeStack&) {
    return InterpretSnapshot{state, InterpretRunningArg{initial, origin, nullptr}, fs, 0, std::nullopt, n, {}};
  });
  auto first = run->pull();
  return tapeFromHistory<SnapshotP>({*first}, [run] { return run->pull(); });
}

Tape<SnapshotP> collectContractSnapshots(const MichelsonSource& source, std::shared_ptr<const t::Contract> contract,
                                         const t::EntrypointCallT& epc, t::ValueP argument, t::ValueP storage,
                                         std::shared_ptr<const michelson::ContractEnv> env, std::uint64_t recordingLimit) {
  t::ValueP parameter = michelson::liftEntrypointArg(epc, std::move(argument));
  SomeStack initial = michelson::push(t::VPair(std::move(parameter), std::move(storage)), nullptr);
  t::InstrP code = contract->cCode;
  return collectCodeSnapshots(source, std::move(code), std::move(initial), "code", std::move(env), recordingLimit);
}

Tape<SnapshotP> collectViewSnapshots(const MichelsonSource& source, std::shared_ptr<const t::View> view, t::ValueP argument,
                                     t::ValueP storage, std::shared_ptr<const michelson::ContractEnv> env,
                                     std::uint64_t recordingLimit) {
  SomeStack initial = michelson::push(t::VPair(std::move(argument), std::move(storage)), nullptr);
  return collectCodeSnapshots(source, view->vCode, std::move(initial), "view", std::move(env), recordingLimit);
}

}  // namespace tarvek::debugger::core
