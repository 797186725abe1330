/*
 * Checks the printed form of Some1, list shapes built from KNil and KCons, splitting a list by
 * such a shape, and mapping the first half of a pair.
 */
#include "tarvek/util/type.hpp"

#include <gtest/gtest.h>

namespace {
namespace type_test {

using namespace tarvek::util;

TEST(Type, Some1Text) {
  EXPECT_EQ(show(Some1<int>{-1}), "Some1 (-1)");
  EXPECT_EQ(showPrec(10, Some1<int>{2}), "Some1 2");
  EXPECT_EQ(showPrec(11, Some1<int>{2}), "(Some1 2)");
  EXPECT_EQ(show(std::vector<Some1<int>>{}), "[]");
}

TEST(Type, KListAndRecords) {
  EXPECT_EQ(knownListFromShape(std::vector<int>{}), KNil);
  // Only the number of elements matters: three give three nested KCons.
  EXPECT_EQ(knownListFromShape(std::vector<int>{1, 2, 3}), KCons(KCons(KCons(KNil))));
  auto [rec, rest] = recordFromListPrefix(KNil, std::vector<int>{1, 2});
  EXPECT_TRUE(rec.empty());
  EXPECT_EQ(rest, (std::vector<int>{1, 2}));
  // The shape asks for two, so {1, 2} is taken and {3} is left over; a shorter list throws.
  auto [rec2, rest2] = recordFromListPrefix(KCons(KCons(KNil)), std::vector<int>{1, 2, 3});
  EXPECT_EQ(rec2, (std::vector<int>{1, 2}));
  EXPECT_EQ(rest2, std::vector<int>{3});
  try {
    (void)recordFromListPrefix(KCons(KCons(KNil)), std::vector<int>{1});
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "src/Tarvek/Util/Type:(327,14)-(329,20)|lambda");
  }
  EXPECT_EQ(overFirst(std::pair(1, 'x'), [](int v) { return v + 1; }), std::pair(2, 'x'));
}

}  // namespace type_test
}  // namespace
