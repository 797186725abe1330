/*
 * Checks that a set built from a list sorts it, drops duplicates and then behaves like std::set,
 * which serves as the reference for contents and printed form.
 */
#include "tarvek/util/flat_set.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {
namespace flat_set_test {

using tarvek::util::FlatSet;

TEST(FlatSet, HoldsTheDistinctElementsInOrderAsASet) {
  struct Case {
    std::vector<int> items;
    std::vector<int> held;
  };
  const Case cases[] = {
      {{}, {}},
      {{3, 1, 2}, {1, 2, 3}},
      {{1, 1, 2, 2, 2}, {1, 2}},
      {{5, 4, 5, 4}, {4, 5}},
  };
  for (const auto& c : cases) {
    FlatSet<int> s(c.items);
    EXPECT_EQ(std::vector<int>(s.begin(), s.end()), c.held);
    EXPECT_EQ(s, FlatSet<int>(std::set<int>(c.items.begin(), c.items.end())));
    EXPECT_EQ(tarvek::util::show(s), tarvek::util::show(std::set<int>(c.items.begin(), c.items.end())));
  }
}

TEST(FlatSet, FindsTheFirstElementFromAPointAndTakesNewOnes) {
  FlatSet<int> s{10, 20, 30};
  EXPECT_EQ(*s.lower_bound(5), 10);
  EXPECT_EQ(*s.lower_bound(20), 20);
  // Between two elements the search lands on the next larger one, and past the last it gives
  // end().
  EXPECT_EQ(*s.lower_bound(21), 30);
  EXPECT_EQ(s.lower_bound(31), s.end());
  EXPECT_TRUE(s.contains(20));
  EXPECT_FALSE(s.contains(25));
  s.insert(25);
  // Inserting an element already present changes nothing, while 25 goes into its sorted place.
  s.insert(20);
  EXPECT_EQ(s, (FlatSet<int>{10, 20, 25, 30}));
  EXPECT_LT((FlatSet<int>{1, 2}), (FlatSet<int>{1, 3}));
}

}  // namespace flat_set_test
}  // namespace
