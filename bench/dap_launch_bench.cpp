// A launch as an editor makes it: a fresh tarvek-dap process, `initialize`, `launch` of a
// contract file, until the launch response; then `configurationDone` until the stop at the
// entry, and the end of the process. Wall times of the phases, medians of the runs.
//
// The adapter is the one built with this bench, or those listed in $TARVEK_DAP_EXE (separated by
// ':'), one benchmark each; run with --benchmark_enable_random_interleaving=true and
// --benchmark_repetitions=N to alternate them on a noisy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "dap_client.hpp"

namespace {

using Clock = std::chrono::steady_clock;


double msSince(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

using tarvek::bench::Adapter;

const char* kInitialize =
    R"({"seq":1,"type":"request","command":"initialize","arguments":{"adapterID":"tarvek","linesStartAt1":true,"columnsStartAt1":true,"pathFormat":"path"}})";

std::string launchRequest(const std::string& program) {
  return R"({"seq":2,"type":"request","command":"launch","arguments":{"program":")" + program +
         R"(","parameter":"Unit","storage":"Unit","contractEnv":{"instrLimit":100000}}})";
}
std::string setBreakpointsRequest(const std::string& program) {
  return R"({"seq":3,"type":"request","command":"setBreakpoints","arguments":{"source":{"path":")" + program +
         R"("},"breakpoints":[{"line":5}]}})";
}
const char* kConfigurationDone = R"({"seq":4,"type":"request","command":"configurationDone"})";

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The session's start: initialize, then the launch, each until its response; the time the
// initialize response came.
Clock::time_point initializeThenLaunch(Adapter& a, const std::string& launch) {
  a.send(kInitialize);
  a.waitFor("response", "command", "initialize");
  const auto initialized = Clock::now();
  a.send(launch);
  a.waitFor("response", "command", "launch");
  return initialized;
}

struct Phases {
  std::vector<double> initialize, launch, total, breakpoints, entryStop, exit;
};

void report(benchmark::State& state, const Phases& p) {
  state.counters["init_ms"] = median(p.initialize);  // start of the process to the initialize response
  state.counters["launch_ms"] = median(p.launch);    // launch sent to its response
  state.counters["total_ms"] = median(p.total);      // start of the process to the launch response
  state.counters["total_min_ms"] = p.total.empty() ? 0 : *std::min_element(p.total.begin(), p.total.end());
  state.counters["total_max_ms"] = p.total.empty() ? 0 : *std::max_element(p.total.begin(), p.total.end());
  if (!p.breakpoints.empty()) state.counters["breakpoints_ms"] = median(p.breakpoints);  // setBreakpoints to its response
  if (!p.entryStop.empty()) state.counters["entry_stop_ms"] = median(p.entryStop);  // configurationDone to the stop
  state.counters["exit_ms"] = median(p.exit);        // input closed to the end of the process
}

// One fresh process per iteration, timed from its start to the launch response; with a
// breakpoint, one is set between the launch and configurationDone.
void BM_FreshLaunch(benchmark::State& state, const std::string& exe, const std::string& program, bool breakpoint) {
  Phases p;
  const std::string launch = launchRequest(program);
  const std::string breakpoints = setBreakpointsRequest(program);
  for (auto _ : state) {
    auto t0 = Clock::now();
    Adapter a(exe);
    auto t1 = initializeThenLaunch(a, launch);
    auto t2 = Clock::now();
    a.waitFor("event", "event", "initialized");  // sent after a successful launch
    if (breakpoint) {
      a.send(breakpoints);
      a.waitFor("response", "command", "setBreakpoints");
      p.breakpoints.push_back(msSince(t2, Clock::now()));
    }
    auto tc = Clock::now();
    a.send(kConfigurationDone);
    a.waitFor("event", "event", "stopped");
    auto t3 = Clock::now();
    a.closeInput();
    a.waitExit();
    auto t4 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    p.initialize.push_back(msSince(t0, t1));
    p.launch.push_back(msSince(t1, t2));
    p.total.push_back(msSince(t0, t2));
    p.entryStop.push_back(msSince(tc, t3));
    p.exit.push_back(msSince(t3, t4));
  }
  report(state, p);
}

using tarvek::bench::kCountdown;

// A countdown run recorded until its budget of `steps` (TARVEK_BENCH_STEPS, 10^8 unless set)
// runs out, as an editor runs it: launch, configurationDone until the stop at the entry, continue
// until the stop at the failure.
void BM_RecordedRunToTheEnd(benchmark::State& state, const std::string& exe, std::uint64_t steps) {
  std::string program = "/tmp/tarvek_bench_countdown_dap_" + std::to_string(::getpid()) + ".tz";
  {
    FILE* f = std::fopen(program.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + program);
    std::fputs(kCountdown, f);
    std::fclose(f);
  }
  const std::string launch = R"({"seq":2,"type":"request","command":"launch","arguments":{"program":")" + program +
                             R"(","parameter":")" + std::to_string(steps) + R"(","storage":"0","contractEnv":{"instrLimit":)" +
                             std::to_string(steps) + "}}}";
  const std::string resume = R"({"seq":5,"type":"request","command":"continue","arguments":{"threadId":1}})";
  std::vector<double> total;
  for (auto _ : state) {
    try {
      Adapter a(exe);
      auto t0 = initializeThenLaunch(a, launch);
      a.send(kConfigurationDone);
      a.waitFor("event", "event", "stopped");
      a.send(resume);
      a.waitFor("event", "event", "stopped");
      auto t1 = Clock::now();
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
      total.push_back(msSince(t0, t1));
      a.closeInput();
      a.waitExit();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  std::remove(program.c_str());
  state.counters["total_ms"] = median(total);
  state.counters["ns_per_step"] = median(total) * 1e6 / static_cast<double>(steps);
}

// The bare process: started with its input at end, until it ends.
void BM_StartAndExit(benchmark::State& state, const std::string& exe) {
  std::vector<double> total;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      Adapter a(exe);
      a.closeInput();
      a.waitExit();
    }
    auto t1 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    total.push_back(msSince(t0, t1));
  }
  state.counters["total_ms"] = median(total);
}

// Registered before main runs, as TARVEK_BENCHMARK() does.
const bool kRegistered = tarvek::bench::registering([] {
  const char* fixtures = std::getenv("TARVEK_FIXTURES");
  std::vector<std::pair<std::string, std::string>> programs;
  if (fixtures) programs.emplace_back("large_flat_contract", std::string(fixtures) + "/mini_scenarios/large_flat_contract.tz");
  const std::uint64_t steps = tarvek::bench::countdownSteps();
  for (const auto& exe : tarvek::bench::adapterList()) {
    benchmark::RegisterBenchmark(("BM_StartAndExit/" + exe).c_str(), tarvek::bench::guarded(BM_StartAndExit), exe)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
    benchmark::RegisterBenchmark(("BM_RecordedRunToTheEnd/" + std::to_string(steps) + "/" + exe).c_str(),
                                 tarvek::bench::guarded(BM_RecordedRunToTheEnd), exe, steps)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    for (const auto& [name, path] : programs)
      for (bool breakpoint : {false, true})
        benchmark::RegisterBenchmark(
            ((breakpoint ? "BM_FreshLaunchWithBreakpoint/" : "BM_FreshLaunch/") + name + "/" + exe).c_str(),
            tarvek::bench::guarded(BM_FreshLaunch), exe, path, breakpoint)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
  }
});

}  // namespace
