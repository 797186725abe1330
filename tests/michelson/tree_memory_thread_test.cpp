// Threads that parse and typecheck, started and ended one batch after another: what a thread
// took for its trees serves the threads after it, so the process does not grow with their number.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/util/node_pool.hpp"
#include "tarvek/util/node_region.hpp"

namespace {
namespace tree_memory_thread_test {

namespace m = tarvek::michelson;
namespace p = tarvek::michelson::parser;
namespace tc = tarvek::michelson::type_check;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool mallocCounted = false;  // the sanitizer's allocator keeps its own books
#else
constexpr bool mallocCounted = true;
#endif

std::size_t heapInUse() {
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

std::size_t poolChunkBytes() { return tarvek::util::nodePoolStats().chunkBytes; }

std::string contractText() {
  auto dir = tarvek::test::fixturesDir();
  return dir ? tarvek::test::readFile(*dir / "mini_scenarios" / "fa12_reference.tz") : std::string();
}

std::optional<tc::SomeContract> parseAndCheck(const std::string& text) {
  auto c = m::parseExpandContract(p::MSFile{"fa12_reference.tz"}, text);
  if (!c) return std::nullopt;
  auto r = tc::typeCheckContract(*c, tc::defaultTypeCheckOptions);
  if (!r) return std::nullopt;
  return std::move(r).value();
}

// Threads at once, each parsing and typechecking the contract twice.
void runBatch(const std::string& text, int threads) {
  std::vector<std::thread> ts;
  std::vector<char> ok(static_cast<std::size_t>(threads), 0);
  for (int i = 0; i < threads; ++i)
    ts.emplace_back([&, i] {
      ok[static_cast<std::size_t>(i)] = parseAndCheck(text).has_value() && parseAndCheck(text).has_value();
    });
  for (auto& t : ts) t.join();
  for (char k : ok) ASSERT_TRUE(k);
}

// After `warmUp` (the pools, the type tables and the allocator's arenas settle), `run` grows
// the pools' chunks by at most `poolSlack` bytes and the heap by at most `heapSlack`, and leaves
// no node region behind.
void expectBoundedGrowth(const std::function<void()>& warmUp, const std::function<void()>& run,
                         std::size_t poolSlack, std::size_t heapSlack) {
  warmUp();
  const std::size_t poolBefore = poolChunkBytes();
  const std::size_t heapBefore = heapInUse();
  const std::size_t regionsBefore = tarvek::util::NodeRegion::liveBytes();
  run();
  EXPECT_LE(poolChunkBytes(), poolBefore + poolSlack);
  EXPECT_EQ(tarvek::util::NodeRegion::liveBytes(), regionsBefore);
  const std::size_t heapAfter = heapInUse();
  if (mallocCounted) {
    EXPECT_LT(heapAfter, heapBefore + heapSlack) << heapBefore << " -> " << heapAfter;
  }
}

void batches(const std::string& text, int count, int perBatch) {
  for (int b = 0; b < count; ++b) runBatch(text, perBatch);
}

// One thread after another: each takes exactly what the one before it gave back.
TEST(TreeMemoryThreads, MemoryDoesNotGrowWithTheNumberOfThreads) {
  const std::string text = contractText();
  if (text.empty()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  expectBoundedGrowth([&] { batches(text, 2, 1); }, [&] { batches(text, 40, 1); }, 0, 256 * 1024);
}

// Batches of threads at once: what they take depends on how their work overlaps, but not on
// how many batches ran before (each thread's trees take some 700 kB).
TEST(TreeMemoryThreads, MemoryOfConcurrentThreadsIsBounded) {
  const std::string text = contractText();
  if (text.empty()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  // 48 threads after the first 12
  expectBoundedGrowth([&] { batches(text, 3, 4); }, [&] { batches(text, 12, 4); }, 1024 * 1024, 1024 * 1024);
}

// Trees made on one thread and freed on another, both threads ending: the freed nodes serve
// the threads after them.
TEST(TreeMemoryThreads, TreesFreedOnAnotherThreadAreReused) {
  const std::string text = contractText();
  if (text.empty()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  auto rounds = [&](int n) {
    for (int i = 0; i < n; ++i) {
      std::optional<tc::SomeContract> kept;
      std::thread maker([&] { kept = parseAndCheck(text); });
      maker.join();
      ASSERT_TRUE(kept.has_value());
      std::thread freer([&] { kept.reset(); });
      freer.join();
    }
  };
  expectBoundedGrowth([&] { rounds(3); }, [&] { rounds(20); }, 0, 256 * 1024);
}

}  // namespace tree_memory_thread_test
}  // namespace
