#include "tarvek/util/node_region.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace tarvek::util {
namespace {
namespace node_region_test {

// A region of its own for the test, taken from the thread's current one.
NodeRegion& fresh() {
  NodeRegion::rotate();
  NodeRegion& r = NodeRegion::current();
  r.retain();
  NodeRegion::rotate();  // the test's count is the only one left
  return r;
}

// The regions alive once the thread's current one is let go.
std::size_t regionsNow() {
  NodeRegion::rotate();
  return NodeRegion::liveRegions();
}

TEST(NodeRegion, NodesAreTakenInBuildOrderAndKnowTheirRegion) {
  NodeRegion& r = fresh();
  std::vector<char*> taken;
  for (int i = 0; i < 200; ++i) taken.push_back(static_cast<char*>(r.take(48)));
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(taken[i]) % 16, 0u);
    EXPECT_EQ(NodeRegion::of(taken[i]), &r);
    // on the same page, right after the one before
    if (i > 0 && NodeRegion::of(taken[i - 1]) == &r &&
        reinterpret_cast<std::uintptr_t>(taken[i]) / NodeRegion::pageSize ==
            reinterpret_cast<std::uintptr_t>(taken[i - 1]) / NodeRegion::pageSize) {
      EXPECT_EQ(taken[i], taken[i - 1] + 48);
    }
  }
  r.release();
}

TEST(NodeRegion, ARegionGoesWithItsLastCountAndRunsItsRecordsNewestFirst) {
  const std::size_t before = regionsNow();
  NodeRegion& r = fresh();
  EXPECT_EQ(NodeRegion::liveRegions(), before + 1);
  std::vector<int> order;
  struct Rec {
    std::vector<int>* order;
    int k;
  };
  for (int k = 0; k < 3; ++k) {
    auto* rec = new (r.take(sizeof(Rec))) Rec{&order, k};
    r.atRelease([](void* p) { auto* x = static_cast<Rec*>(p); x->order->push_back(x->k); }, rec);
  }
  r.retain();
  r.release();
  EXPECT_TRUE(order.empty());
  r.release();
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(NodeRegion::liveRegions(), before);
}

TEST(NodeRegion, AKeptRegionLivesAsLongAsTheOneKeepingIt) {
  const std::size_t before = regionsNow();
  NodeRegion& older = fresh();
  NodeRegion& newer = fresh();
  newer.keep(&older);
  newer.keep(&older);  // kept once
  newer.keep(&newer);  // itself: nothing
  newer.keep(&NodeRegion::immortal());
  older.release();
  EXPECT_EQ(NodeRegion::liveRegions(), before + 2);
  newer.release();
  EXPECT_EQ(NodeRegion::liveRegions(), before);
}

// Each region keeps the one before: freeing the newest frees them all, one after another.
TEST(NodeRegion, ALongChainOfRegionsIsFreedWithoutRecursion) {
  const std::size_t before = regionsNow();
  NodeRegion* last = nullptr;
  for (int i = 0; i < 200000; ++i) {
    NodeRegion& r = fresh();
    if (last) {
      r.keep(last);
      last->release();
    }
    last = &r;
  }
  EXPECT_EQ(NodeRegion::liveRegions(), before + 200000);
  last->release();
  EXPECT_EQ(NodeRegion::liveRegions(), before);
}

TEST(NodeRegion, AScopeBuildsInAFreshRegionSharedByTheScopesInsideIt) {
  NodeRegion* outside = &NodeRegion::current();
  outside->retain();  // so that no later region takes its place
  NodeRegion* in = nullptr;
  {
    NodeRegion::Scope s;
    in = &NodeRegion::current();
    in->retain();
    EXPECT_NE(in, outside);
    {
      NodeRegion::Scope inner;
      EXPECT_EQ(&NodeRegion::current(), in);
    }
    EXPECT_EQ(&NodeRegion::current(), in);
  }
  // After the scope the thread builds in a new region again (not the one before it).
  NodeRegion* after = &NodeRegion::current();
  EXPECT_NE(after, in);
  EXPECT_NE(after, outside);
  in->release();
  outside->release();
}

// Built outside any scope, a region takes slabs of 1, 2, 4 and 8 pages and puts nodes on every
// page of them before the next region starts. A node too big for what its last page has left
// takes one page more, and the region stops there.
TEST(NodeRegion, ALooseRegionUsesEveryPageOfItsSlabs) {
  constexpr std::size_t sharePages = 1 + 2 + 4 + 8;
  struct Built {
    NodeRegion* region;
    std::set<std::uintptr_t> pages;
  };
  std::vector<Built> built;
  // Takes a node in the thread's current region, keeping each region seen.
  auto build = [&](std::size_t size) {
    NodeRegion& r = NodeRegion::current();
    void* p = r.take(size);
    if (built.empty() || built.back().region != &r) {
      r.retain();
      built.push_back({&r, {}});
    }
    built.back().pages.insert(reinterpret_cast<std::uintptr_t>(p) / NodeRegion::pageSize);
  };
  // What the region gives back when it goes.
  auto bytesOf = [](NodeRegion* r) {
    const std::size_t before = NodeRegion::liveBytes();
    r->release();
    return before - NodeRegion::liveBytes();
  };
  const std::size_t before = regionsNow();
  for (int i = 0; i < 2000; ++i) build(48);
  ASSERT_GE(built.size(), 4u);
  // A fresh region up to its last page (each loop bounded: a share is some 300 such nodes),
  // then a node that does not fit there.
  const std::size_t started = built.size();
  for (int i = 0; i < 1000 && built.size() == started; ++i) build(48);
  ASSERT_EQ(built.size(), started + 1);
  for (int i = 0; i < 1000 && built.size() == started + 1 && built.back().pages.size() < sharePages; ++i) build(48);
  ASSERT_EQ(built.size(), started + 1);
  ASSERT_EQ(built.back().pages.size(), sharePages);
  const std::size_t full = built.size();
  build(NodeRegion::maxNodeSize);
  ASSERT_EQ(built.size(), full);
  build(48);
  ASSERT_EQ(built.size(), full + 1);
  NodeRegion::rotate();
  for (std::size_t k = 0; k + 1 < built.size(); ++k) {
    SCOPED_TRACE(k);
    const bool spilled = k + 2 == built.size();
    EXPECT_EQ(built[k].pages.size(), sharePages + (spilled ? 1 : 0));
    EXPECT_EQ(bytesOf(built[k].region), built[k].pages.size() * NodeRegion::pageSize);
  }
  bytesOf(built.back().region);
  EXPECT_EQ(NodeRegion::liveRegions(), before);
}

TEST(NodeRegion, AThreadsRegionGoesWhenTheThreadEnds) {
  const std::size_t before = regionsNow();
  for (int i = 0; i < 20; ++i) std::thread([] { NodeRegion::current().take(64); }).join();
  EXPECT_EQ(NodeRegion::liveRegions(), before);
}

}  // namespace node_region_test
}  // namespace
}  // namespace tarvek::util
