// Time travel inside a deep recursion, over DAP as an editor does it: a LAMBDA_REC countdown of
// N calls launched in a fresh tarvek-dap, run to its end, then a reverse continue to the deepest
// call and a stack trace page of 20 frames there; then breakpoints on every instruction and
// 2,000 reverse continues, each followed by a stack trace page of 20 frames; and the whole stack
// trace at that depth. Wall times seen by
// the client, and memory for each budget step of the run: the adapter's resident memory after
// the run was recorded, at the end and at its peak (each less that after the launch), and the
// heap the same recording holds when made in this process.
//
// The adapter is the one built with this bench, or those listed in $TARVEK_DAP_EXE (separated by
// ':'), one benchmark each; run with --benchmark_enable_random_interleaving=true and
// --benchmark_repetitions=N to alternate them on a noisy machine.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bench_fixture.hpp"
#include "dap_client.hpp"
#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/michelson_session.hpp"
#include "tarvek/util/json.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using tarvek::bench::Adapter;
namespace dap = tarvek::debugger::dap;
namespace core = tarvek::debugger::core;


// One instruction a line; line 11 (the second DROP of the base case) runs at the deepest call only.
const char* kRec =
    "parameter nat;\n"
    "storage nat;\n"
    "code { CAR;\n"
    "       LAMBDA_REC nat nat\n"
    "         { DUP;\n"
    "           PUSH nat 0;\n"
    "           COMPARE;\n"
    "           EQ;\n"
    "           IF\n"
    "             { DROP;\n"
    "               DROP;\n"
    "               PUSH nat 0 }\n"
    "             { PUSH nat 1;\n"
    "               SWAP;\n"
    "               SUB;\n"
    "               ABS;\n"
    "               EXEC;\n"
    "               PUSH nat 1;\n"
    "               ADD } };\n"
    "       SWAP;\n"
    "       EXEC;\n"
    "       NIL operation;\n"
    "       PAIR }\n";
constexpr int kDeepestLine = 11;
constexpr int kFirstLine = 3, kLastLine = 23;
constexpr int kBackwardStops = 2000;
constexpr std::uint64_t kInstrLimit = 100000000;

// The same lines, each after a comment holding a character outside the BMP and a tab: every
// column the adapter writes is counted in code units from the line's text.
std::string tabbedRec() {
  std::string out, line;
  for (std::istringstream in(kRec); std::getline(in, line);) out += "/* \xF0\x9F\x98\x80 */\t" + line + "\n";
  return out;
}

struct ContractFile {
  std::string path;
  ContractFile(const char* name, const std::string& text)
      : path((std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()) + ".tz")).string()) {
    std::ofstream(path) << text;
  }
  ~ContractFile() { std::remove(path.c_str()); }
};
const std::string& contractFile(bool tabbed = false) {
  static const ContractFile file("tarvek_bench_rec_", kRec), tabs("tarvek_bench_rec_tabs_", tabbedRec());
  return tabbed ? tabs.path : file.path;
}

std::string launchArguments(std::uint64_t depth, bool tabbed = false) {
  return R"({"program":")" + contractFile(tabbed) + R"(","parameter":")" + std::to_string(depth) +
         R"(","storage":"0","contractEnv":{"instrLimit":)" + std::to_string(kInstrLimit) + "}}";
}

double heapBytes() { return static_cast<double>(::mallinfo2().uordblks); }

// The run recorded in this process through the library, once per depth: the budget steps it
// takes and the heap bytes its recording holds at its end.
struct RunSize {
  double steps = 0, heap = 0;
};
RunSize runSize(std::uint64_t depth) {
  static std::map<std::uint64_t, RunSize> known;
  if (auto it = known.find(depth); it != known.end()) return it->second;
  dap::RioContext rio = dap::newRioContext();
  const double before = heapBytes();
  auto session = dap::prepareSession(rio, dap::LazyJson{tarvek::util::parseJson(launchArguments(depth)).value()});
  if (!session) throw std::runtime_error(session.error().formatMessage);
  auto& d = dap::michelsonState(session.value());
  core::TraversedSnapshots<core::SnapshotP> sink;
  core::Navigator<core::SnapshotP> nav(d, sink);
  while (movedSuccessfully(nav.move(core::Direction::Forward))) {
  }
  RunSize r;
  r.heap = heapBytes() - before;
  r.steps = static_cast<double>(kInstrLimit - d._dsSnapshots.current()->issState.isRemainingSteps.unRemainingSteps);
  return known[depth] = r;
}

int seq = 1;
std::string request(const std::string& command, const std::string& arguments = "") {
  std::string r = R"({"seq":)" + std::to_string(seq++) + R"(,"type":"request","command":")" + command + "\"";
  if (!arguments.empty()) r += R"(,"arguments":)" + arguments;
  return r + "}";
}
std::string breakpointsAt(int from, int to, bool tabbed = false) {
  std::string lines;
  for (int l = from; l <= to; ++l) lines += (lines.empty() ? "" : ",") + (R"({"line":)" + std::to_string(l) + "}");
  return R"({"source":{"path":")" + contractFile(tabbed) + R"("},"breakpoints":[)" + lines + "]}";
}
const char* kThread = R"({"threadId":1})";
const char* kTwentyFrames = R"({"threadId":1,"startFrame":0,"levels":20})";

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A stack trace page of 20 frames; its total frame count.
std::int64_t stackTrace(Adapter& a) {
  a.send(request("stackTrace", kTwentyFrames));
  auto r = a.response("stackTrace");
  return tarvek::bench::integer(r, {"body", "totalFrames"});
}

// Initializes the adapter and launches the countdown of `depth` calls.
void launch(Adapter& a, std::uint64_t depth, bool tabbed = false) {
  a.send(request("initialize", R"({"adapterID":"tarvek","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"})"));
  a.response("initialize");
  a.send(request("launch", launchArguments(depth, tabbed)));
  a.response("launch");
}

void BM_NavigateDeepRecursion(benchmark::State& state, const std::string& exe) {
  const auto depth = static_cast<std::uint64_t>(state.range(0));
  const RunSize size = runSize(depth);
  const double steps = size.steps;
  for (auto _ : state) {
    Adapter a(exe);
    launch(a, depth);
    const double idle = a.statusBytes("VmRSS");
    a.send(request("configurationDone"));
    a.event("stopped");
    auto t0 = Clock::now();
    a.send(request("continue", kThread));
    a.event("terminated");
    const double recordMs = msSince(t0);
    const double recorded = a.statusBytes("VmRSS");

    a.send(request("setBreakpoints", breakpointsAt(kDeepestLine, kDeepestLine)));
    a.response("setBreakpoints");
    auto t1 = Clock::now();
    a.send(request("reverseContinue", kThread));
    a.event("stopped");
    const double reverseMs = msSince(t1);
    auto t2 = Clock::now();
    const std::int64_t frames = stackTrace(a);
    const double firstTraceMs = msSince(t2);

    a.send(request("setBreakpoints", breakpointsAt(kFirstLine, kLastLine)));
    a.response("setBreakpoints");
    std::vector<double> stops;
    auto t3 = Clock::now();
    for (int k = 0; k < kBackwardStops; ++k) {
      auto t = Clock::now();
      a.send(request("reverseContinue", kThread));
      a.event("stopped");
      stackTrace(a);
      stops.push_back(msSince(t));
    }
    const double backwardMs = msSince(t3);
    const double peak = a.statusBytes("VmHWM"), end = a.statusBytes("VmRSS");
    a.closeInput();
    a.waitExit();
    state.SetIterationTime((msSince(t1)) / 1000);
    std::sort(stops.begin(), stops.end());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["record_ms"] = recordMs;
    state.counters["reverseContinue_ms"] = reverseMs;
    state.counters["first_stackTrace_ms"] = firstTraceMs;
    state.counters["backward_stops_s"] = backwardMs / 1000;
    state.counters["stop_max_ms"] = stops.back();
    state.counters["stop_p99_ms"] = stops[stops.size() * 99 / 100];
    state.counters["stop_median_ms"] = stops[stops.size() / 2];
    state.counters["budget_steps"] = steps;
    state.counters["heap_bytes_per_step"] = size.heap / steps;  // in this process, through the library
    state.counters["recorded_bytes_per_step"] = (recorded - idle) / steps;
    state.counters["end_bytes_per_step"] = (end - idle) / steps;
    state.counters["peak_bytes_per_step"] = (peak - idle) / steps;
  }
}

// The whole stack trace (no levels) as an editor asks it at every stop, at the deepest call of
// the countdown and the stops next to it: each iteration steps back or forward to another stop
// and times one stackTrace there, from its request's bytes written to its response's bytes read.
// The second argument 1 takes the contract whose lines start with a tab (see tabbedRec).
void BM_WholeStackTraceAtDepth(benchmark::State& state, const std::string& exe) {
  const auto depth = static_cast<std::uint64_t>(state.range(0));
  const bool tabbed = state.range(1) != 0;
  Adapter a(exe);
  launch(a, depth, tabbed);
  a.send(request("configurationDone"));
  a.event("stopped");
  a.send(request("continue", kThread));
  a.event("terminated");
  a.send(request("setBreakpoints", breakpointsAt(kDeepestLine, kDeepestLine, tabbed)));
  a.response("setBreakpoints");
  a.send(request("reverseContinue", kThread));
  a.event("stopped");
  std::int64_t frames = 0;
  std::size_t bytes = 0;
  bool back = true;
  double firstMs = -1;  // the first answer of the adapter this large
  for (auto _ : state) {
    a.send(request(back ? "stepBack" : "stepIn", kThread));
    a.event("stopped");
    back = !back;
    const std::string ask = request("stackTrace", kThread);
    auto t = Clock::now();
    a.send(ask);
    a.waitWholeMessage();
    const double ms = msSince(t);
    state.SetIterationTime(ms / 1000);
    if (firstMs < 0) firstMs = ms;
    auto r = a.response("stackTrace");
    frames = tarvek::bench::integer(r, {"body", "totalFrames"});
    bytes = a.lastFrameBytes();
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["response_bytes"] = static_cast<double>(bytes);
  state.counters["first_ms"] = firstMs;
  a.closeInput();
  a.waitExit();
}

// Registered before main runs, as TARVEK_BENCHMARK() does; at the depths 50,000 and 200,000, or at the
// one TARVEK_BENCH_DEPTH sets.
const bool kRegistered = tarvek::bench::registering([] {
  std::vector<std::int64_t> depths = {50000, 200000};
  if (auto depth = tarvek::bench::sizeFromEnv("TARVEK_BENCH_DEPTH")) depths = {static_cast<std::int64_t>(*depth)};
  for (const auto& exe : tarvek::bench::adapterList()) {
    auto* b = benchmark::RegisterBenchmark(("BM_NavigateDeepRecursion/" + exe).c_str(), tarvek::bench::guarded(BM_NavigateDeepRecursion), exe);
    for (std::int64_t depth : depths) b->Arg(depth);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  for (const auto& exe : tarvek::bench::adapterList()) {
    auto* b = benchmark::RegisterBenchmark(("BM_WholeStackTraceAtDepth/" + exe).c_str(), tarvek::bench::guarded(BM_WholeStackTraceAtDepth), exe);
    for (std::int64_t tabbed : {0, 1})
      for (std::int64_t depth : depths) b->Args({depth, tabbed});
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  }
});

}  // namespace
