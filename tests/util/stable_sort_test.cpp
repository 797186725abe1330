#include "tarvek/util/stable_sort.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace stable_sort_test {

using tarvek::util::stableSort;
using Item = std::pair<int, std::string>;

bool keyLess(const Item& a, const Item& b) { return a.first < b.first; }

// Sorted by key; equal keys keep their order, at every length around the run widths.
TEST(StableSort, OrdersByKeyKeepingTies) {
  for (int n = 0; n <= 33; ++n) {
    std::vector<Item> v;
    for (int i = 0; i < n; ++i) v.emplace_back((i * 7) % 5, std::to_string(i));
    std::vector<Item> want;
    for (int k = 0; k < 5; ++k)
      for (const Item& x : v)
        if (x.first == k) want.push_back(x);
    stableSort(v, keyLess);
    EXPECT_EQ(v, want) << n;
  }
}

// Elements are moved, not copied: a move-only type sorts.
TEST(StableSort, MovesElements) {
  std::vector<std::unique_ptr<int>> v;
  for (int x : {3, 1, 2}) v.push_back(std::make_unique<int>(x));
  stableSort(v, [](const auto& a, const auto& b) { return *a < *b; });
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(*v[0], 1);
  EXPECT_EQ(*v[1], 2);
  EXPECT_EQ(*v[2], 3);
}

}  // namespace stable_sort_test
}  // namespace
