// The debugger over a long recorded run: launching a contract file whose run takes about
// 100,000 instructions (the whole tape recorded), and single step requests at points of it.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// The heap bytes in use.
double heapBytes() { return static_cast<double>(::mallinfo2().uordblks); }

void BM_LaunchAndRecord(benchmark::State& state) {
  dap::RioContext rio = dap::newRioContext();
  std::size_t snapshots = 0;
  double bytes = 0;
  for (auto _ : state) {
    double before = heapBytes();
    auto session = launchAll(rio, snapshots);
    bytes = heapBytes() - before;
    benchmark::DoNotOptimize(session);
  }
  state.counters["snapshots"] = static_cast<double>(snapshots);
  state.counters["bytes_per_snapshot"] = bytes / static_cast<double>(snapshots);
  state.counters["maxRSS_MB"] = maxRssMb();
}
BENCHMARK(BM_LaunchAndRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

// Recording a run whose calls nest: a LAMBDA_REC countdown reaching call depth N, and the
// fixture view that calls itself until the step budget runs out. The cost per snapshot stays
// flat when the frames are shared between snapshots.
const char* kRecursion =
    "parameter nat;\n"
    "storage nat;\n"
    "code { UNPAIR;\n"
    "       LAMBDA_REC nat nat { DUP; INT; EQ;\n"
    "                            IF { DROP 2; PUSH nat 0 } { PUSH nat 1; SWAP; SUB; ABS; EXEC; PUSH nat 1; ADD } };\n"
    "       SWAP; EXEC; ADD; NIL operation; PAIR }\n";

std::string writeTemp(const std::string& name, const std::string& text) {
  std::string path = (std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()) + ".tz")).string();
  std::ofstream(path) << text;
  return path;
}

void recordRun(benchmark::State& state, const std::string& path, const std::string& parameter, const std::string& storage,
               std::uint64_t instrLimit) {
  dap::RioContext rio = dap::newRioContext();
  std::string json = R"({"program":")" + path + R"(","parameter":")" + parameter + R"(","storage":")" + storage +
                     R"(","contractEnv":{"instrLimit":)" + std::to_string(instrLimit) + "}}";
  dap::LazyJson arguments{tarvek::util::parseJson(json).value()};
  std::size_t snapshots = 0;
  double bytes = 0, seconds = 0;
  for (auto _ : state) {
    double before = heapBytes();
    auto start = std::chrono::steady_clock::now();
    auto session = dap::prepareSession(rio, arguments);
    if (!session) throw std::runtime_error(session.error().formatMessage);
    snapshots = core::snapshotsAhead(dap::michelsonState(session.value())) + 1;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes = heapBytes() - before;
    benchmark::DoNotOptimize(session);
  }
  std::remove(path.c_str());
  state.counters["snapshots"] = static_cast<double>(snapshots);
  state.counters["bytes_per_snapshot"] = bytes / static_cast<double>(snapshots);
  state.counters["us_per_snapshot"] = seconds * 1e6 / static_cast<double>(snapshots);
  state.counters["maxRSS_MB"] = maxRssMb();
}

void BM_RecordAtCallDepth(benchmark::State& state) {
  const auto depth = static_cast<std::uint64_t>(state.range(0));
  recordRun(state, writeTemp("tarvek_bench_recursion_", kRecursion), std::to_string(depth), "0", 20 * depth + 100);
}
BENCHMARK(BM_RecordAtCallDepth)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecordSelfCallingView(benchmark::State& state) {
  const char* dir = std::getenv("TARVEK_FIXTURES");
  if (dir == nullptr) {
    state.SkipWithError("TARVEK_FIXTURES is not set");
    return;
  }
  std::ifstream in(std::string(dir) + "/opcodes/view_rec.tz", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  recordRun(state, writeTemp("tarvek_bench_view_rec_", text), "Unit", "Unit", static_cast<std::uint64_t>(state.range(0)));
}
BENCHMARK(BM_RecordSelfCallingView)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
