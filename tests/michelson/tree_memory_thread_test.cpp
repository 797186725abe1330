// Threads that parse and typecheck, started and ended one batch after another: what a thread
// took for its trees serves the threads after it, so the process does not grow with their number.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/util/node_pool.hpp"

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

// One thread after another: each takes exactly what the one before it gave back.
TEST(TreeMemoryThreads, MemoryDoesNotGrowWithTheNumberOfThreads) {
  const std::string text = contractText();
  if (text.empty()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  // Two threads first: the pools, the type tables and the allocator's arenas settle.
  for (int b = 0; b < 2; ++b) runBatch(text, 1);
  const std::size_t poolBefore = poolChunkBytes();
  const std::size_t heapBefore = heapInUse();
  for (int b = 0; b < 40; ++b) runBatch(text, 1);
  EXPECT_EQ(poolChunkBytes(), poolBefore);
  const std::size_t heapAfter = heapInUse();
  if (mallocCounted) {
    EXPECT_LT(heapAfter, heapBefore + 256 * 1024) << heapBefore << " -> " << heapAfter;
  }
}

// Batches of threads at once: what they take depends on how their work overlaps, but not on
// how many batches ran before (each thread's trees take some 700 kB).
TEST(TreeMemoryThreads, MemoryOfConcurrentThreadsIsBounded) {
  const std::string text = contractText();
  if (text.empty()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  constexpr int perBatch = 4;
  for (int b = 0; b < 3; ++b) runBatch(text, perBatch);
  const std::size_t poolBefore = poolChunkBytes();
  const std::size_t heapBefore = heapInUse();
  for (int b = 0; b < 12; ++b) runBatch(text, perBatch);
  // 48 more threads
  EXPECT_LT(poolChunkBytes(), poolBefore + 1024 * 1024);
  const std::size_t heapAfter = heapInUse();
  if (mallocCounted) {
    EXPECT_LT(heapAfter, heapBefore + 1024 * 1024) << heapBefore << " -> " << heapAfter;
  }
}

// Trees made on one thread and freed on another, both threads ending: the freed nodes serve
// the threads after them.
TEST(TreeMemoryThreads, TreesFreedOnAnotherThreadAreReused) {
  const std::string text = contractText();
  if (text.empty()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  auto round = [&] {
    std::optional<tc::SomeContract> kept;
    std::thread maker([&] { kept = parseAndCheck(text); });
    maker.join();
    ASSERT_TRUE(kept.has_value());
    std::thread freer([&] { kept.reset(); });
    freer.join();
  };
  for (int i = 0; i < 3; ++i) round();
  const std::size_t poolBefore = poolChunkBytes();
  const std::size_t heapBefore = heapInUse();
  for (int i = 0; i < 20; ++i) round();
  EXPECT_EQ(poolChunkBytes(), poolBefore);
  const std::size_t heapAfter = heapInUse();
  if (mallocCounted) {
    EXPECT_LT(heapAfter, heapBefore + 256 * 1024) << heapBefore << " -> " << heapAfter;
  }
}

}  // namespace tree_memory_thread_test
}  // namespace
