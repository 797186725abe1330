/*
 * Checks a holder whose copies share one value until one of them is changed through mut(), and
 * whose later() form puts off making the value until it is first read. Addresses tell sharing
 * apart from mere equality, and counters in the makers show how often a value is made.
 */
#include "tarvek/util/shared_value.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {
namespace shared_value_test {

using tarvek::util::SharedValue;

TEST(SharedValue, CopiesShareUntilOneChanges) {
  SharedValue<std::set<int>> a(std::set<int>{1, 2, 3});
  SharedValue<std::set<int>> b = a;
  EXPECT_EQ(&*a, &*b);
  b.mut().insert(4);
  EXPECT_EQ(*a, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(*b, (std::set<int>{1, 2, 3, 4}));
  // A value held alone is changed in place.
  const std::set<int>* before = &*b;
  // The first mut() gave b its own set, so no other holder is left and no copy is needed.
  b.mut().erase(1);
  EXPECT_EQ(&*b, before);
  // Empty until set; equal and ordered by what they hold.
  SharedValue<std::set<int>> none;
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(none, SharedValue<std::set<int>>(std::set<int>{}));
  EXPECT_EQ(a, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(SharedValue<std::set<int>>(std::set<int>{1, 2, 3}), a);
  // Sets compare element by element: a starts with 1, and b, now {2, 3, 4}, starts with 2.
  EXPECT_LT(a, b);
  none.mut().insert(7);
  EXPECT_EQ(*none, std::set<int>{7});
  EXPECT_EQ(tarvek::util::show(a), "fromList [1,2,3]");
}

TEST(SharedValue, LaterIsMadeOnceWhenFirstReadAndSharedByCopies) {
  int made = 0;
  auto a = SharedValue<std::set<int>>::later([&] {
    ++made;
    return std::set<int>{1, 2};
  });
  SharedValue<std::set<int>> b = a;
  EXPECT_EQ(made, 0);
  EXPECT_EQ(*b, (std::set<int>{1, 2}));
  EXPECT_EQ(*a, (std::set<int>{1, 2}));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(&*a, &*b);
  // A change makes the changed copy its own.
  b.mut().insert(3);
  EXPECT_EQ(*a, (std::set<int>{1, 2}));
  EXPECT_EQ(*b, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(tarvek::util::show(a), "fromList [1,2]");
  EXPECT_EQ(made, 1);
}

TEST(SharedValue, LaterReadFromManyThreadsIsMadeOnce) {
  // Atomic because any of the reading threads may be the one that runs the maker.
  std::atomic<int> made{0};
  auto a = SharedValue<std::set<int>>::later([&] {
    ++made;
    return std::set<int>{7};
  });
  std::vector<std::thread> readers;
  std::vector<SharedValue<std::set<int>>> copies(8, a);
  // Each thread refers to its own element, so copies must not grow or go away before the joins
  // below.
  for (auto& c : copies) readers.emplace_back([&c] { EXPECT_EQ(*c, std::set<int>{7}); });
  for (auto& t : readers) t.join();
  EXPECT_EQ(made.load(), 1);
}

}  // namespace shared_value_test
}  // namespace
