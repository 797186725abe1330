#pragma once
// Test helper for how work grows with the size of the input: the time of a run at size n·k over
// the time at size n, each the best of several runs (a shared machine only ever adds time).
// Linear work gives about k, quadratic work about k².

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>

namespace tarvek::test {

// The shortest time of `runs` calls of f(n), in seconds; each call repeats f until it took at
// least a millisecond, so that small sizes are measured over many repeats.
inline double bestSeconds(const std::function<void(std::size_t)>& f, std::size_t n, int runs = 7) {
  using Clock = std::chrono::steady_clock;
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    std::size_t reps = 0;
    const auto start = Clock::now();
    std::chrono::duration<double> took{};
    do {
      f(n);
      ++reps;
      took = Clock::now() - start;
    } while (took.count() < 1e-3);
    best = std::min(best, took.count() / static_cast<double>(reps));
  }
  return best;
}

inline double growthRatio(const std::function<void(std::size_t)>& f, std::size_t n, std::size_t k) {
  f(n * k);  // warm up allocators and caches once
  const double small = bestSeconds(f, n);
  const double large = bestSeconds(f, n * k);
  return large / std::max(small, 1e-9);
}

}  // namespace tarvek::test
