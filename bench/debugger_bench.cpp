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
#include <set>

#include "tarvek/debugger/core/collector_classes.hpp"
#include "tarvek/debugger/dap/contract_env.hpp"
#include "tarvek/debugger/dap/handlers.hpp"
#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/michelson_session.hpp"
#include "tarvek/michelson/interpret/machine.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/util/json.hpp"
#include "answers.hpp"
#include "bench_fixture.hpp"

namespace {

using namespace tarvek::debugger;

using tarvek::bench::kCountdown;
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
TARVEK_BENCHMARK(BM_LaunchAndRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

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

// Moves the session's tape to the end of the run, or back to its start.
void moveToTheEnd(dap::DAPSessionState& session, core::Direction d) {
  core::TraversedSnapshots<core::SnapshotP> sink;
  core::Navigator<core::SnapshotP> nav(dap::michelsonState(session), sink);
  while (movedSuccessfully(nav.move(d))) {
  }
}

// The budget steps a launched run took: the launch's budget less what its final snapshot has left.
std::uint64_t budgetStepsTaken(dap::DAPSessionState& session, std::uint64_t instrLimit) {
  moveToTheEnd(session, core::Direction::Forward);
  std::uint64_t left = dap::michelsonState(session)._dsSnapshots.current()->issState.isRemainingSteps.unRemainingSteps;
  return instrLimit - left;
}

void recordRun(benchmark::State& state, const std::string& path, const std::string& parameter, const std::string& storage,
               std::uint64_t instrLimit) {
  dap::RioContext rio = dap::newRioContext();
  std::string json = R"({"program":")" + path + R"(","parameter":")" + parameter + R"(","storage":")" + storage +
                     R"(","contractEnv":{"instrLimit":)" + std::to_string(instrLimit) + "}}";
  dap::LazyJson arguments{tarvek::util::parseJson(json).value()};
  std::size_t snapshots = 0;
  double bytes = 0, seconds = 0, steps = 0;
  for (auto _ : state) {
    double before = heapBytes();
    auto start = std::chrono::steady_clock::now();
    auto session = dap::prepareSession(rio, arguments);
    if (!session) throw std::runtime_error(session.error().formatMessage);
    snapshots = core::snapshotsAhead(dap::michelsonState(session.value())) + 1;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes = heapBytes() - before;
    steps = static_cast<double>(budgetStepsTaken(session.value(), instrLimit));
    benchmark::DoNotOptimize(session);
  }
  std::remove(path.c_str());
  state.counters["budget_steps"] = steps;
  state.counters["bytes_per_budget_step"] = bytes / steps;
  state.counters["snapshots"] = static_cast<double>(snapshots);
  state.counters["bytes_per_snapshot"] = bytes / static_cast<double>(snapshots);
  state.counters["us_per_snapshot"] = seconds * 1e6 / static_cast<double>(snapshots);
  state.counters["maxRSS_MB"] = maxRssMb();
}

void BM_RecordAtCallDepth(benchmark::State& state) {
  const auto depth = static_cast<std::uint64_t>(state.range(0));
  recordRun(state, writeTemp("tarvek_bench_recursion_", kRecursion), std::to_string(depth), "0", 20 * depth + 100);
}
TARVEK_BENCHMARK(BM_RecordAtCallDepth)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The recursion launched to the given depth and moved half-way through its snapshots, deep in
// the calls; the number of snapshots passed.
std::size_t launchDeepRecursion(const dap::RioContext& rio, std::uint64_t depth, std::optional<dap::DAPSessionState>& out) {
  const std::string path = writeTemp("tarvek_bench_deep_", kRecursion);
  std::string json = R"({"program":")" + path + R"(","parameter":")" + std::to_string(depth) +
                     R"(","storage":"0","contractEnv":{"instrLimit":)" + std::to_string(20 * depth + 100) + "}}";
  auto session = dap::prepareSession(rio, dap::LazyJson{tarvek::util::parseJson(json).value()});
  std::remove(path.c_str());
  if (!session) throw std::runtime_error(session.error().formatMessage);
  out = std::move(session).value();
  auto& d = dap::michelsonState(*out);
  const std::size_t half = (core::snapshotsAhead(d) + 1) / 2;
  core::TraversedSnapshots<core::SnapshotP> sink;
  core::Navigator<core::SnapshotP> nav(d, sink);
  for (std::size_t k = 0; k < half; ++k) (void)nav.move(core::Direction::Forward);
  return half;
}

// A snapshot asked for deep inside a long recursion, away from the ones rebuilt before: the
// rebuild replays from the checkpoint before it.
void BM_SnapshotInADeepRecursion(benchmark::State& state) {
  dap::RioContext rio = dap::newRioContext();
  std::optional<dap::DAPSessionState> session;
  const std::size_t half = launchDeepRecursion(rio, static_cast<std::uint64_t>(state.range(0)), session);
  auto& d = dap::michelsonState(*session);
  core::TraversedSnapshots<core::SnapshotP> sink;
  core::Navigator<core::SnapshotP> nav(d, sink);
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) (void)nav.move(core::Direction::Backward);
    benchmark::DoNotOptimize(d._dsSnapshots.current());
  }
  state.counters["snapshots"] = static_cast<double>(2 * half);
}
TARVEK_BENCHMARK(BM_SnapshotInADeepRecursion)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A countdown whose every turn opens two frames (DIP 1 and a DIP inside it), recorded on one
// thread or on several at once, as sessions on threads record their runs.
const char* kFramePushes =
    "parameter nat;\n"
    "storage nat;\n"
    "code { UNPAIR;\n"
    "       LEFT nat;\n"
    "       LOOP_LEFT { DUP; INT; EQ;\n"
    "                   IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; DIP 1 { DIP { } }; LEFT nat } };\n"
    "       ADD;\n"
    "       NIL operation;\n"
    "       PAIR }\n";
void BM_RecordFramePushes(benchmark::State& state) {
  const std::string path = writeTemp("tarvek_bench_pushes_" + std::to_string(state.thread_index()) + "_", kFramePushes);
  dap::RioContext rio = dap::newRioContext();
  const std::uint64_t rounds = 20000;
  std::string json = R"({"program":")" + path + R"(","parameter":")" + std::to_string(rounds) +
                     R"(","storage":"0","contractEnv":{"instrLimit":100000000}})";
  dap::LazyJson arguments{tarvek::util::parseJson(json).value()};
  for (auto _ : state) {
    auto session = dap::prepareSession(rio, arguments);
    if (!session) throw std::runtime_error(session.error().formatMessage);
    benchmark::DoNotOptimize(core::snapshotsAhead(dap::michelsonState(session.value())));
  }
  std::remove(path.c_str());
  state.counters["frame_pushes"] = static_cast<double>(2 * rounds);
}
TARVEK_BENCHMARK(BM_RecordFramePushes)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(6)->UseRealTime();

// One frame push and pop of a DIP 2 on a list of frames: with the name's text built and interned
// under the process-wide lock on each push (0), or interned once (1); on one thread or six.
void BM_FramePush(benchmark::State& state) {
  namespace t = tarvek::michelson::typed;
  const t::InstrP dip = t::DIPN(tarvek::util::peanoNatural(2), t::Nop());
  const bool interned = state.range(0) != 0;
  const core::FrameList::Name name = core::FrameList::Name::intern(core::frameOpening(*dip)->name);
  auto at = std::make_shared<const core::SourceLocation>(core::SourceLocation{core::SharedSource("f.tz"), {1, 2}, {1, 2}});
  core::FrameList list{core::StackFrame{"code", std::nullopt, nullptr}};
  for (auto _ : state) {
    core::FrameList pushed = interned ? list.pushed(name, at, nullptr) : list.pushed(core::frameOpening(*dip)->name, at, nullptr);
    benchmark::DoNotOptimize(pushed.size());
  }
}
TARVEK_BENCHMARK(BM_FramePush)->Arg(0)->Arg(1)->Threads(1)->Threads(6)->UseRealTime();

// A snapshot rebuilt `offset` snapshots past a checkpoint (one every 1024 in the countdown), each
// time in an interval no rebuild has been to: the rebuild replays the steps before it.
void BM_SnapshotPastACheckpoint(benchmark::State& state) {
  dap::RioContext rio = dap::newRioContext();
  std::size_t snapshots = 0;
  dap::DAPSessionState session = launchAll(rio, snapshots);
  auto& tape = dap::michelsonState(session)._dsSnapshots;
  const auto offset = static_cast<std::size_t>(state.range(0));
  std::size_t interval = 0;
  for (auto _ : state) {
    const std::size_t at = 1 + 1024 * (++interval) + offset;
    if (at >= snapshots) throw std::runtime_error("past the run's end");
    tape.jump(at);
    benchmark::DoNotOptimize(tape.current());
  }
}
TARVEK_BENCHMARK(BM_SnapshotPastACheckpoint)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(80);

// The countdown loop recorded, with its peak heap per budget step.
void BM_RecordCountdown(benchmark::State& state) {
  const auto steps = static_cast<std::uint64_t>(state.range(0));
  recordRun(state, writeTemp("tarvek_bench_countdown_rec_", kCountdown), std::to_string(steps), "0", steps);
}
TARVEK_BENCHMARK(BM_RecordCountdown)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecordSelfCallingView(benchmark::State& state) {
  const auto text = tarvek::bench::fixture(state, "opcodes/view_rec.tz");
  if (!text) return;
  recordRun(state, writeTemp("tarvek_bench_view_rec_", *text), "Unit", "Unit", static_cast<std::uint64_t>(state.range(0)));
}
TARVEK_BENCHMARK(BM_RecordSelfCallingView)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
          core::DebugSource{{{core::SrcLoc{0, 0}, core::BreakpointId{0}}}, tarvek::util::FlatSet<core::SrcLoc>{core::SrcLoc{0, 0}}, core::BreakpointId{1}};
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
TARVEK_BENCHMARK(BM_Next)->Unit(benchmark::kMicrosecond);
TARVEK_BENCHMARK(BM_StepBack)->Unit(benchmark::kMicrosecond);
TARVEK_BENCHMARK(BM_StepIn)->Unit(benchmark::kMicrosecond);
TARVEK_BENCHMARK(BM_ContinueToTheEnd)->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK(BM_ContinueFromTheStart)->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK(BM_ContinueWithBreakpointsElsewhere)->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK(BM_ReverseContinueToTheStart)->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK(BM_StepOutOfTheLoop)->Unit(benchmark::kMillisecond);

// ---- a recorded run beside the bare interpreter, and navigation at scale ----

// The countdown contract typed, with its launch environment and input stack.
struct TypedCountdown {
  std::shared_ptr<const tarvek::michelson::typed::Contract> contract;
  tarvek::michelson::ContractEnv env;
  tarvek::michelson::Stack input;
};
TypedCountdown typedCountdown(std::uint64_t rounds, std::uint64_t budget) {
  namespace m = tarvek::michelson;
  namespace tc = tarvek::michelson::type_check;
  m::parser::MichelsonSource src(m::parser::MSName{"bench"});
  auto code = m::parseExpandContract(src, kCountdown);
  auto storage = m::parseExpandValue(src, "0");
  auto cs = tc::typeCheckContractWithStorage(code.value(), storage.value(), tc::defaultTypeCheckOptions);
  auto param = m::parseExpandValue(src, std::to_string(rounds));
  auto arg = tc::typeCheckValue(cs.value().contract->paramScope.sing, param.value(), tc::defaultTypeCheckOptions);
  m::ContractEnv env = dap::buildContractEnv(std::nullopt, cs.value().contract, cs.value().storage);
  env.envStepBudget = m::RemainingSteps{budget};
  return {cs.value().contract, std::move(env), m::push(tarvek::michelson::typed::VPair(arg.value(), cs.value().storage), nullptr)};
}

dap::LazyJson countdownLaunch(std::uint64_t rounds, std::uint64_t instrLimit) {
  std::string json = R"({"program":")" + contractFile() + R"(","parameter":")" + std::to_string(rounds) +
                     R"(","storage":"0","contractEnv":{"instrLimit":)" + std::to_string(instrLimit) + "}}";
  return dap::LazyJson{tarvek::util::parseJson(json).value()};
}

double msSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The same countdown run bare (the step meter) and recorded through a launch, in turns, in one
// process: time per budget step of each and their ratio.
void BM_RecordedBesideBare(benchmark::State& state) {
  namespace m = tarvek::michelson;
  const auto rounds = static_cast<std::uint64_t>(state.range(0));
  const std::uint64_t limit = 1000000000;
  TypedCountdown bare = typedCountdown(rounds, limit);
  dap::RioContext rio = dap::newRioContext();
  double bareMs = 0, recordedMs = 0, bareSteps = 0, recordedSteps = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    m::interp::StepMeter meter;
    m::interp::Machine<m::interp::StepMeter> machine(bare.env, m::InterpreterState{bare.env.envStepBudget, {}, {}}, meter);
    machine.start(bare.contract->cCode, bare.input, true);
    machine.run();
    bareMs += msSince(t0);
    bareSteps = static_cast<double>(limit - machine.state().isRemainingSteps.unRemainingSteps);
    auto t1 = std::chrono::steady_clock::now();
    auto session = dap::prepareSession(rio, countdownLaunch(rounds, limit));
    if (!session) throw std::runtime_error(session.error().formatMessage);
    benchmark::DoNotOptimize(core::snapshotsAhead(dap::michelsonState(session.value())));
    recordedMs += msSince(t1);
    recordedSteps = static_cast<double>(budgetStepsTaken(session.value(), limit));
  }
  double n = static_cast<double>(state.iterations());
  state.counters["bare_ms"] = bareMs / n;
  state.counters["recorded_ms"] = recordedMs / n;
  state.counters["bare_steps"] = bareSteps;
  state.counters["recorded_steps"] = recordedSteps;
  state.counters["bare_ns_per_step"] = bareMs / n * 1e6 / bareSteps;
  state.counters["recorded_ns_per_step"] = recordedMs / n * 1e6 / recordedSteps;
  state.counters["ratio_per_step"] = (recordedMs / recordedSteps) / (bareMs / bareSteps);
}
TARVEK_BENCHMARK(BM_RecordedBesideBare)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One handler on a copy of the session, as the request loop runs them; the response it sent,
// which must have succeeded.
tarvek::util::Json runHandler(const dap::RioContext& rio, dap::DAPSessionState& session,
                              const std::function<void(dap::HandlerContext&)>& h) {
  std::optional<dap::DAPSessionState> copy = session;
  dap::Outbox outbox(rio.rcOutputChan, true);
  dap::HandlerEnv env{&outbox, rio.rcLanguageServerState, false, {}};
  dap::HandlerContext hc{rio, env, copy};
  h(hc);
  session = std::move(*copy);
  std::optional<tarvek::util::Json> response;
  for (const auto& msg : outbox.pending()) {
    tarvek::util::Json j = dap::dapOutputMessageToJson(msg);
    if (const auto* type = j.find("type"); type && type->isString() && type->asString() == "response") response = j;
  }
  if (!response) throw std::runtime_error("the handler sent no response");
  return tarvek::bench::succeeded(*response);
}

// A stack trace page of 20 frames (the innermost, or the outermost) at the deepest call of a long
// recursion.
void BM_StackTraceInADeepRecursion(benchmark::State& state) {
  dap::RioContext rio = dap::newRioContext();
  std::optional<dap::DAPSessionState> session;
  launchDeepRecursion(rio, static_cast<std::uint64_t>(state.range(0)), session);
  {  // on to the deepest call
    auto& d = dap::michelsonState(*session);
    core::TraversedSnapshots<core::SnapshotP> sink;
    core::Navigator<core::SnapshotP> nav(d, sink);
    for (std::int64_t deepest = 0, n = 0; n + 2 > deepest && movedSuccessfully(nav.move(core::Direction::Forward));) {
      n = core::SnapshotNav<core::SnapshotP>::frameCount(d._dsSnapshots.current());
      deepest = std::max(deepest, n);
    }
  }
  const bool outermost = state.range(1) != 0;
  dap::lib::StackTraceRequest q;
  q.argumentsStackTraceRequest.levelsStackTraceRequestArguments = 20;
  std::int64_t total = 0;
  if (outermost) {
    auto first = runHandler(rio, *session, [&](dap::HandlerContext& hc) { dap::handleMichelsonStackTrace(hc, q); });
    total = tarvek::bench::integer(first, {"body", "totalFrames"});
    q.argumentsStackTraceRequest.startFrameStackTraceRequestArguments = std::max<std::int64_t>(0, total - 20);
  }
  for (auto _ : state) {
    auto out = runHandler(rio, *session, [&](dap::HandlerContext& hc) { dap::handleMichelsonStackTrace(hc, q); });
    total = tarvek::bench::integer(out, {"body", "totalFrames"});
  }
  state.counters["totalFrames"] = static_cast<double>(total);
}
TARVEK_BENCHMARK(BM_StackTraceInADeepRecursion)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMicrosecond);

// A long countdown launched with TARVEK_BENCH_STEPS budget steps (10^8 unless set), run to its
// end: the time and heap of the recording, then single requests at points spread over the run
// (each at a snapshot not asked for before), and continue / reverse continue over the whole run
// to a breakpoint at its far end.
void BM_NavigateAtScale(benchmark::State& state, std::uint64_t steps) {
  // 27 budget steps a round: the loop ends just before the budget does.
  const std::uint64_t rounds = steps / 28;
  dap::RioContext rio = dap::newRioContext();
  dap::MichelsonSpecificMessages language;
  for (auto _ : state) {
    double before = heapBytes();
    auto t0 = std::chrono::steady_clock::now();
    auto prepared = dap::prepareSession(rio, countdownLaunch(rounds, steps));
    if (!prepared) throw std::runtime_error(prepared.error().formatMessage);
    dap::DAPSessionState session = std::move(prepared).value();
    std::size_t snapshots = core::snapshotsAhead(dap::michelsonState(session)) + 1;
    state.counters["record_s"] = msSince(t0) / 1000;
    state.counters["bytes_per_budget_step"] = (heapBytes() - before) / static_cast<double>(steps);
    state.counters["snapshots"] = static_cast<double>(snapshots);
    state.counters["maxRSS_MB"] = maxRssMb();
    state.counters["budget_steps"] = static_cast<double>(budgetStepsTaken(session, steps));
    moveToTheEnd(session, core::Direction::Backward);
    using G = std::optional<std::string>;
    const int kPoints = 10;
    double nextUs = 0, backUs = 0, inUs = 0, traceUs = 0;
    std::size_t at = 0;
    for (int k = 1; k <= kPoints; ++k) {
      std::size_t target = snapshots / (kPoints + 2) * k + 977 * k;
      {
        core::TraversedSnapshots<core::SnapshotP> sink;
        core::Navigator<core::SnapshotP> nav(dap::michelsonState(session), sink);
        for (; at < target; ++at) nav.move(core::Direction::Forward);
      }
      auto step = [&](dap::RequestStepCommand c, const char* name) {
        auto t = std::chrono::steady_clock::now();
        runHandler(rio, session, [&](dap::HandlerContext& hc) { dap::handleStepCommand(language, hc, dap::RequestBase{1, name}, c); });
        return msSince(t) * 1000;
      };
      nextUs += step(dap::CNext<G>{core::Direction::Forward, std::nullopt}, "next");
      backUs += step(dap::CNext<G>{core::Direction::Backward, std::nullopt}, "stepBack");
      inUs += step(dap::CStepIn<G>{std::nullopt}, "stepIn");
      auto t = std::chrono::steady_clock::now();
      auto trace = runHandler(rio, session, [&](dap::HandlerContext& hc) {
        dap::lib::StackTraceRequest q;
        q.seqStackTraceRequest = 2;
        dap::handleMichelsonStackTrace(hc, q);
      });
      const std::int64_t frame = tarvek::bench::integer(tarvek::bench::element(trace, {"body", "stackFrames"}, 0), {"id"});
      auto scopes = runHandler(rio, session, [&](dap::HandlerContext& hc) {
        dap::lib::ScopesRequest q;
        q.seqScopesRequest = 3;
        q.argumentsScopesRequest.frameIdScopesRequestArguments = frame;
        dap::handleMichelsonScopes(hc, q);
      });
      const std::int64_t ref =
          tarvek::bench::integer(tarvek::bench::element(scopes, {"body", "scopes"}, 0), {"variablesReference"});
      runHandler(rio, session, [&](dap::HandlerContext& hc) {
        dap::lib::VariablesRequest q;
        q.seqVariablesRequest = 4;
        q.argumentsVariablesRequest.variablesReferenceVariablesRequestArguments = ref;
        dap::handleMichelsonVariables(hc, q);
      });
      traceUs += msSince(t) * 1000;
      at = dap::michelsonState(session)._dsSnapshots.position();
    }
    state.counters["next_us"] = nextUs / kPoints;
    state.counters["stepBack_us"] = backUs / kPoints;
    state.counters["stepIn_us"] = inUs / kPoints;
    state.counters["stackTrace_scopes_variables_us"] = traceUs / kPoints;
    // continue from the start to a breakpoint on ADD, after the loop; reverse continue from the
    // end to one on UNPAIR, the first instruction
    moveToTheEnd(session, core::Direction::Backward);
    auto continueTo = [&](core::SrcLoc at, core::Direction dir, const std::string& name) {
      auto& sources = dap::michelsonState(session)._dsSources;
      if (sources.empty()) throw std::runtime_error("the launched session has no source");
      auto& points = sources.begin()->second._dsBreakpoints;
      points.clear();
      points[at] = core::BreakpointId{1};
      auto t = std::chrono::steady_clock::now();
      runHandler(rio, session, [&](dap::HandlerContext& hc) {
        dap::handleStepCommand(language, hc, dap::RequestBase{1, name}, dap::CContinue{dir});
      });
      state.counters[name + "_ms"] = msSince(t);
      state.counters[name + "_stopped_at"] = static_cast<double>(dap::michelsonState(session)._dsSnapshots.position());
    };
    continueTo(core::SrcLoc{6, 7}, core::Direction::Forward, "continue");
    moveToTheEnd(session, core::Direction::Forward);
    continueTo(core::SrcLoc{2, 7}, core::Direction::Backward, "reverseContinue");
  }
}
// Registered before main runs, as TARVEK_BENCHMARK() does, with its size read there.
const bool kRegistered = tarvek::bench::registering([] {
  benchmark::RegisterBenchmark("BM_NavigateAtScale", tarvek::bench::guarded(BM_NavigateAtScale), tarvek::bench::countdownSteps())
      ->Unit(benchmark::kSecond)->Iterations(1);
});

}  // namespace
