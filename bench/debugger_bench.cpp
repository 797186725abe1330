// The debugger over a long recorded run: launching a contract file whose run takes about
// 100,000 instructions (the whole tape recorded), and single step requests at points of it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tarvek/debugger/dap/handlers.hpp"
#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/michelson_session.hpp"
#include "tarvek/util/json.hpp"

namespace {

using namespace tarvek::debugger;

// Counts its parameter down to 0: ten instructions per round.
const char* kCountdown =
    "parameter nat;\n"
    "storage nat;\n"
    "code { UNPAIR;\n"
    "       LEFT nat;\n"
    "       LOOP_LEFT { DUP; INT; EQ;\n"
    "                   IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } };\n"
    "       ADD;\n"
    "       NIL operation;\n"
    "       PAIR }\n";
constexpr int kRounds = 10000;

// The contract in a temporary file, removed at exit.
struct ContractFile {
  std::string path = (std::filesystem::temp_directory_path() / ("tarvek_bench_countdown_" + std::to_string(::getpid()) + ".tz")).string();
  ContractFile() { std::ofstream(path) << kCountdown; }
  ~ContractFile() { std::remove(path.c_str()); }
};
const std::string& contractFile() {
  static const ContractFile file;
  return file.path;
}

dap::LazyJson launchArguments() {
  std::string json = R"({"program":")" + contractFile() + R"(","parameter":")" + std::to_string(kRounds) +
                     R"(","storage":"0","contractEnv":{"instrLimit":1000000}})";
  return dap::LazyJson{tarvek::util::parseJson(json).value()};
}

// The launch with every snapshot recorded.
dap::DAPSessionState launchAll(const dap::RioContext& rio, std::size_t& snapshots) {
  auto session = dap::prepareSession(rio, launchArguments());
  if (!session) throw std::runtime_error(session.error().formatMessage);
  snapshots = core::snapshotsAhead(dap::michelsonState(session.value())) + 1;
  return std::move(session).value();
}

double maxRssMb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_LaunchAndRecord(benchmark::State& state) {
  dap::RioContext rio = dap::newRioContext();
  std::size_t snapshots = 0;
  for (auto _ : state) {
    auto session = launchAll(rio, snapshots);
    benchmark::DoNotOptimize(session);
  }
  state.counters["snapshots"] = static_cast<double>(snapshots);
  state.counters["maxRSS_MB"] = maxRssMb();
}
BENCHMARK(BM_LaunchAndRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

// One step request through the handler, `from` snapshots into the launched run.
void stepBench(benchmark::State& state, dap::RequestStepCommand command, bool breakpointElsewhere, std::size_t from) {
  dap::RioContext rio = dap::newRioContext();
  std::size_t snapshots = 0;
  dap::DAPSessionState session = launchAll(rio, snapshots);
  dap::MichelsonSpecificMessages language;
  {
    core::TraversedSnapshots<core::SnapshotP> sink;
    core::Navigator<core::SnapshotP> nav(dap::michelsonState(session), sink);
    for (std::size_t i = 0; i < std::min(from, snapshots - 1); ++i) nav.move(core::Direction::Forward);
    // Breakpoints in another source: every step looks them up, none stops the run.
    if (breakpointElsewhere)
      dap::michelsonState(session)._dsSources[core::MichelsonSource(tarvek::michelson::parser::MSFile{"other.tz"})] =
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
  state.counters["snapshots"] = static_cast<double>(snapshots);
}
using G = std::optional<std::string>;
constexpr std::size_t kMiddle = 50000;
void BM_Next(benchmark::State& s) { stepBench(s, dap::CNext<G>{core::Direction::Forward, std::nullopt}, false, kMiddle); }
void BM_StepBack(benchmark::State& s) { stepBench(s, dap::CNext<G>{core::Direction::Backward, std::nullopt}, false, kMiddle); }
void BM_StepIn(benchmark::State& s) { stepBench(s, dap::CStepIn<G>{std::nullopt}, false, kMiddle); }
void BM_ContinueToTheEnd(benchmark::State& s) { stepBench(s, dap::CContinue{core::Direction::Forward}, false, kMiddle); }
void BM_ContinueFromTheStart(benchmark::State& s) { stepBench(s, dap::CContinue{core::Direction::Forward}, false, 0); }
void BM_ContinueWithBreakpointsElsewhere(benchmark::State& s) {
  stepBench(s, dap::CContinue{core::Direction::Forward}, true, 0);
}
void BM_ReverseContinueToTheStart(benchmark::State& s) { stepBench(s, dap::CContinue{core::Direction::Backward}, false, kMiddle); }
void BM_StepOutOfTheLoop(benchmark::State& s) { stepBench(s, dap::CStepOut<G>{std::nullopt}, false, kMiddle); }
BENCHMARK(BM_Next)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepIn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContinueToTheEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContinueFromTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContinueWithBreakpointsElsewhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReverseContinueToTheStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepOutOfTheLoop)->Unit(benchmark::kMillisecond);

}  // namespace
