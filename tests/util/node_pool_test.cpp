#include "tarvek/util/node_pool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tarvek::util {
namespace {
namespace node_pool_test {

struct Node {
  std::string text;
  std::shared_ptr<const Node> next;
};

std::shared_ptr<const Node> node(std::string text, std::shared_ptr<const Node> next = nullptr) {
  return std::allocate_shared<const Node>(PoolAllocator<Node>{}, Node{std::move(text), std::move(next)});
}

TEST(NodePool, FreedBlocksAreTakenAgain) {
  PoolAllocator<Node> a;
  Node* first = a.allocate(1);
  a.deallocate(first, 1);
  Node* again = a.allocate(1);
  EXPECT_EQ(first, again);
  a.deallocate(again, 1);
}

TEST(NodePool, BlocksAreDistinctAndAligned) {
  PoolAllocator<Node> a;
  std::vector<Node*> taken;
  std::set<Node*> seen;
  for (int i = 0; i < 1000; ++i) {  // several chunks' worth
    Node* p = a.allocate(1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    EXPECT_TRUE(seen.insert(p).second);
    taken.push_back(p);
  }
  for (Node* p : taken) a.deallocate(p, 1);
}

TEST(NodePool, ArraysGoToTheAllocator) {
  PoolAllocator<Node> a;
  Node* p = a.allocate(3);
  a.deallocate(p, 3);
}

// Nodes built on one thread and released on another: each thread keeps the blocks it frees.
TEST(NodePool, SharedNodesCrossThreads) {
  std::shared_ptr<const Node> list;
  std::thread builder([&] {
    for (int i = 0; i < 5000; ++i) list = node(std::to_string(i), list);
  });
  builder.join();
  int n = 0;
  for (const Node* p = list.get(); p; p = p->next.get()) ++n;
  EXPECT_EQ(n, 5000);
  EXPECT_EQ(list->text, "4999");
  // Released here, node by node, so the chain does not recurse.
  while (list) list = list->next;
  auto fresh = node("fresh");
  EXPECT_EQ(fresh->text, "fresh");
}

// Each thread takes and frees many nodes and ends: its lists go to the depot, and the next
// threads take them instead of new chunks.
TEST(NodePool, EndedThreadsHandTheirListsOn) {
  auto churn = [] {
    std::vector<std::shared_ptr<const Node>> nodes;
    for (int i = 0; i < 3000; ++i) nodes.push_back(node("n"));
  };
  std::thread(churn).join();
  const NodePoolStats before = nodePoolStats();
  EXPECT_GT(before.depotBytes, 0u);
  for (int i = 0; i < 20; ++i) std::thread(churn).join();
  const NodePoolStats after = nodePoolStats();
  EXPECT_EQ(after.chunkBytes, before.chunkBytes);
  EXPECT_EQ(after.depotBytes, before.depotBytes);
}

// A thread that only frees blocks made elsewhere hands them on too.
TEST(NodePool, AThreadThatOnlyFreesHandsItsListsOn) {
  std::vector<std::shared_ptr<const Node>> nodes;
  std::thread([&] {
    for (int i = 0; i < 1000; ++i) nodes.push_back(node("made"));
  }).join();
  const NodePoolStats before = nodePoolStats();
  std::thread([&] { nodes.clear(); }).join();
  const NodePoolStats after = nodePoolStats();
  EXPECT_GT(after.depotBytes, before.depotBytes);
  EXPECT_EQ(after.chunkBytes, before.chunkBytes);
}

}  // namespace node_pool_test
}  // namespace
}  // namespace tarvek::util
