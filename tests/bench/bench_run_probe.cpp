// A benchmark program for the tests of cmake/bench-run.sh: each benchmark ends in one of the ways
// the script tells apart. They run in this order, so one that fails is followed by one that
// passes.
#include <benchmark/benchmark.h>

#include <csignal>

#include "answers.hpp"
#include "bench_fixture.hpp"
#include "tarvek/util/json.hpp"

namespace {

// An answer the adapter refused, read as the benchmarks read answers.
void BM_Refused(benchmark::State& state) {
  const auto answer = tarvek::util::parseJson(R"({"type":"response","success":false,"message":"no"})").value();
  for (auto _ : state) benchmark::DoNotOptimize(tarvek::bench::successBody(answer));
}
TARVEK_BENCHMARK(BM_Refused);

// A file of the fixtures folder that is not there.
void BM_MissingFixture(benchmark::State& state) {
  const auto text = tarvek::bench::fixture(state, "no_such_folder/no_such_contract.tz");
  if (!text) return;
  for (auto _ : state) benchmark::DoNotOptimize(text->size());
}
TARVEK_BENCHMARK(BM_MissingFixture);

void BM_Crashes(benchmark::State& state) {
  for (auto _ : state) std::raise(SIGSEGV);
}
TARVEK_BENCHMARK(BM_Crashes);

void BM_Passes(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(++n);
}
TARVEK_BENCHMARK(BM_Passes);

}  // namespace
