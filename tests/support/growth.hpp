#pragma once
// Test helper for how work grows with the size of the input: the time of a run at size n·k over
// the time at size n, each the best of several runs (a shared machine only ever adds time).
// Linear work gives about k, quadratic work about k².

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>

#include "support/bounds.hpp"

namespace tarvek::test {

// Whether times tell the work apart: not under AddressSanitizer, whose frames and allocator make
// deep recursion cost more than its depth.
inline constexpr bool kTimesMeasureWork = !kUnderAddressSanitizer;

// The time of one call of f(n), in seconds: f repeats until it took at least a millisecond, so
// that small sizes are measured over many repeats.
inline double timeOnce(const std::function<void(std::size_t)>& f, std::size_t n) {
  using Clock = std::chrono::steady_clock;
  std::size_t reps = 0;
  const auto start = Clock::now();
  std::chrono::duration<double> took{};
  do {
    f(n);
    ++reps;
    took = Clock::now() - start;
  } while (took.count() < 1e-3);
  return took.count() / static_cast<double>(reps);
}

// The two sizes are timed in turns, so that a busy spell of the machine falls on both alike.
inline double growthRatio(const std::function<void(std::size_t)>& f, std::size_t n, std::size_t k, int runs = 9) {
  f(n * k);  // warm up allocators and caches once
  double small = 1e9, large = 1e9;
  for (int r = 0; r < runs; ++r) {
    small = std::min(small, timeOnce(f, n));
    large = std::min(large, timeOnce(f, n * k));
  }
  return large / std::max(small, 1e-9);
}

}  // namespace tarvek::test
