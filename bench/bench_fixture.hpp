#pragma once
// What several benchmarks run: the contracts of the fixtures folder, sizes set in the
// environment, and a countdown.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tarvek::bench {

// The text of a file of the fixtures folder (`path` inside it). When $TARVEK_FIXTURES is not set,
// nothing, and the benchmark ends with the error "TARVEK_FIXTURES is not set" (which
// cmake/bench-run.sh counts as a skip). Throws when the file cannot be read.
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
