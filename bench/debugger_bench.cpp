// The debugger over a long recorded run: recording it, and single commands at points of it.
#include <benchmark/benchmark.h>

#include "../tests/michelson/interpret_test_util.hpp"
#include "tarvek/debugger/core/collector.hpp"
#include "tarvek/debugger/dap/handlers.hpp"
#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/michelson_session.hpp"

namespace {

using namespace tarvek::debugger;
namespace m = tarvek::michelson;
namespace mt = tarvek::michelson::testing;
namespace t = tarvek::michelson::typed;

const core::MichelsonSource kSrc = core::MichelsonSource(m::parser::MSFile{"loop.tz"});

// ITER { DROP } over a list of n integers: 2n located instructions run, about 2n snapshots.
struct LongRun {
  t::InstrP code;
  m::Stack stack;
  std::shared_ptr<const m::ContractEnv> env;
};
LongRun longRun(std::size_t n) {
  std::vector<t::ValueP> xs;
  for (std::size_t i = 0; i < n; ++i) xs.push_back(t::VInt(static_cast<std::int64_t>(i)));
  return {mt::at(0, 0, t::ITER(t::TList(t::TInt()), mt::at(1, 2, t::DROP()))), m::stackFromValues({t::VList(t::TInt(), xs)}),
          std::make_shared<const m::ContractEnv>(mt::testEnv(100000000))};
}

// Records the whole run.
void BM_RecordRun(benchmark::State& state) {
  LongRun run = longRun(static_cast<std::size_t>(state.range(0)));
  std::size_t count = 0;
  for (auto _ : state) {
    auto tape = core::collectCodeSnapshots(kSrc, run.code, run.stack, "code", run.env);
    count = tape.snapshotsAhead() + 1;
    benchmark::DoNotOptimize(count);
  }
  state.counters["snapshots"] = static_cast<double>(count);
}
BENCHMARK(BM_RecordRun)->Arg(50000)->Unit(benchmark::kMillisecond);

// One step request through the handler, from the middle of a recorded run.
void stepBench(benchmark::State& state, dap::RequestStepCommand command, bool breakpointAtEnd, int from = 50000) {
  LongRun run = longRun(50000);
  auto tape = core::collectCodeSnapshots(kSrc, run.code, run.stack, "code", run.env);
  tape.snapshotsAhead();  // record everything first
  auto session = dap::mkMichelsonSession(dap::mkDebuggerState(kSrc, tape, run.code));
  dap::MichelsonSpecificMessages language;
  dap::RioContext rio = dap::newRioContext();
  {
    core::TraversedSnapshots<core::SnapshotP> sink;
    core::Navigator<core::SnapshotP> nav(dap::michelsonState(session), sink);
    for (int i = 0; i < from; ++i) nav.move(core::Direction::Forward);
    // Breakpoints in another source: every step looks them up, none stops the run.
    if (breakpointAtEnd)
      dap::michelsonState(session)._dsSources[core::MichelsonSource(m::parser::MSFile{"other.tz"})] =
          core::DebugSource{{{core::SrcLoc{0, 0}, core::BreakpointId{0}}}, {core::SrcLoc{0, 0}}, core::BreakpointId{1}};
  }
  for (auto _ : state) {
    std::optional<dap::DAPSessionState> copy = session;  // a session handler works on a copy
    dap::Outbox outbox(rio.rcOutputChan, true);
    dap::HandlerEnv env{&outbox, rio.rcLanguageServerState, false, {}};
    dap::HandlerContext hc{rio, env, copy};
    dap::handleStepCommand(language, hc, dap::RequestBase{1, "next"}, command);
    benchmark::DoNotOptimize(outbox.pending().size());
  }
}
using G = std::optional<std::string>;
void BM_Next(benchmark::State& s) { stepBench(s, dap::CNext<G>{core::Direction::Forward, std::nullopt}, false); }
void BM_StepBack(benchmark::State& s) { stepBench(s, dap::CNext<G>{core::Direction::Backward, std::nullopt}, false); }
void BM_ContinueToTheEnd(benchmark::State& s) { stepBench(s, dap::CContinue{core::Direction::Forward}, false); }
void BM_ContinueFromTheStart(benchmark::State& s) { stepBench(s, dap::CContinue{core::Direction::Forward}, false, 0); }
void BM_ContinueWithBreakpointsElsewhere(benchmark::State& s) { stepBench(s, dap::CContinue{core::Direction::Forward}, true, 0); }
void BM_ReverseContinueToTheStart(benchmark::State& s) { stepBench(s, dap::CContinue{core::Direction::Backward}, false); }
void BM_StepOutOfTheLoop(benchmark::State& s) { stepBench(s, dap::CStepOut<G>{std::nullopt}, false); }
BENCHMARK(BM_Next)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContinueToTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContinueFromTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContinueWithBreakpointsElsewhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReverseContinueToTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepOutOfTheLoop)->Unit(benchmark::kMillisecond);

}  // namespace
