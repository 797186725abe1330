#pragma once
// What several benchmarks run: the contracts of the fixtures folder, sizes set in the
// environment, and a countdown.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tarvek::bench {

// Runs a benchmark's body with the arguments it is registered with: what the body throws ends that
// benchmark with the exception's text as its error, and the program goes on with the next one
// (Google Benchmark catches nothing: an exception left to it ends the program). Every benchmark is
// registered through it, with TARVEK_BENCHMARK or as RegisterBenchmark(name, guarded(fn), ...).
template <class Body>
auto guarded(Body body) {
  return [body](benchmark::State& state, const auto&... args) {
    try {
      body(state, args...);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  };
}

#define TARVEK_BENCH_CONCAT2(a, b) a##b
#define TARVEK_BENCH_CONCAT(a, b) TARVEK_BENCH_CONCAT2(a, b)
#define TARVEK_BENCH_REGISTERED [[maybe_unused]] static ::benchmark::internal::Benchmark* const TARVEK_BENCH_CONCAT(tarvek_bench_, __COUNTER__)
// BENCHMARK(fn) and BENCHMARK_CAPTURE(fn, name, args...) for a body that may throw (see guarded).
#define TARVEK_BENCHMARK(fn) TARVEK_BENCH_REGISTERED = ::benchmark::RegisterBenchmark(#fn, ::tarvek::bench::guarded(fn))
#define TARVEK_BENCHMARK_CAPTURE(fn, name, ...) \
  TARVEK_BENCH_REGISTERED = ::benchmark::RegisterBenchmark(#fn "/" #name, ::tarvek::bench::guarded(fn), __VA_ARGS__)

// Runs `registration`, which registers benchmarks before main runs (as TARVEK_BENCHMARK does).
// What it throws (a size in the environment that is no number) ends the program with that text and
// the status 2, before any benchmark runs.
template <class Registration>
bool registering(Registration registration) {
  try {
    registration();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(2);
  }
  return true;
}

// The text of a file of the fixtures folder (`path` inside it). When $TARVEK_FIXTURES is not set,
// nothing, and the benchmark ends with the error "TARVEK_FIXTURES is not set" (which
// cmake/bench-run.sh counts as a skip). Throws when the file cannot be read: the benchmark ends
// with that error.
inline std::optional<std::string> fixture(benchmark::State& state, const std::string& path) {
  const char* dir = std::getenv("TARVEK_FIXTURES");
  if (!dir) {
    state.SkipWithError("TARVEK_FIXTURES is not set");
    return std::nullopt;
  }
  const std::string file = std::string(dir) + "/" + path;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the fixture " + file);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A benchmark's size from the environment variable named; nothing when it is not set. Throws when
// it is not a whole number.
inline std::optional<std::uint64_t> sizeFromEnv(const char* name) {
  const char* text = std::getenv(name);
  if (!text) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || errno != 0)
    throw std::runtime_error(std::string(name) + " is not a whole number: " + text);
  return n;
}

// The budget steps of the long countdowns: TARVEK_BENCH_STEPS, 10^8 unless set. Throws as
// sizeFromEnv does: read it while `registering`.
inline std::uint64_t countdownSteps() { return sizeFromEnv("TARVEK_BENCH_STEPS").value_or(100000000); }

// Counts its parameter down to 0: ten instructions per round.
inline const char* const kCountdown =
    "parameter nat;\n"
    "storage nat;\n"
    "code { UNPAIR;\n"
    "       LEFT nat;\n"
    "       LOOP_LEFT { DUP; INT; EQ;\n"
    "                   IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } };\n"
    "       ADD;\n"
    "       NIL operation;\n"
    "       PAIR }\n";

}  // namespace tarvek::bench
