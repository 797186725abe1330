/*
 * Checks a host-side big map, which pairs an ordinary ordered map with an optional id. Folds,
 * reductions and searches see the values in key order, whatever order they were inserted in. Other
 * tests follow what happens to the id: edits of single keys keep it, and merging several maps
 * drops it. Operations that need at least one value are checked on empty maps for their error or
 * empty result.
 */
#include <gtest/gtest.h>

#include <string>

#include "tarvek/michelson/typed/host_big_map.hpp"

namespace {
namespace typed_host_big_map_test {

using namespace tarvek::michelson::typed::host;
using tarvek::util::InternalError;

using M = BigMap<int, std::string>;
using Id = BigMapId<int, std::string>;

// Builds a map that already has an id, so tests can see whether an operation keeps or drops it.
M withId(long id, std::map<int, std::string> entries) { return M{Id{Natural{mpz_class(id)}}, std::move(entries)}; }

// Returns the message of an InternalError, or a fixed text when nothing is thrown. An exception of
// another type passes through and fails the test.
std::string failure(auto f) {
  try {
    f();
  } catch (const InternalError& e) {
    return e.what();
  }
  return "no failure";
}

TEST(HostBigMap, ValuesInKeyOrder) {
  // Key 2 is given first, so results that start with "y" prove the order comes from the keys and
  // not from insertion.
  M m = bigMapFromList<int, std::string>({{2, "x"}, {1, "y"}});
  EXPECT_EQ(bigMapValues(m), (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(firstValue(m), "y");
  EXPECT_EQ(bigMapSize(m), 2u);
  EXPECT_FALSE(bigMapIsEmpty(m));
  EXPECT_TRUE(bigMapHasValue(m, std::string("x")));
  EXPECT_TRUE(bigMapLacksValue(m, std::string("z")));
  // Folds see y then x.
  EXPECT_EQ(foldValuesRight(m, [](const std::string& x, std::string acc) { return "(" + x + acc + ")"; }, std::string("0")),
            "(y(x0))");
  // The strict folds give the same result as the lazy ones would for this function; only the
  // parentheses are left out of the text.
  EXPECT_EQ(foldValuesRightStrict(m, [](const std::string& x, std::string acc) { return x + acc; }, std::string("0")),
            "yx0");
  EXPECT_EQ(foldValuesLeft(m, [](std::string acc, const std::string& x) { return "(" + acc + x + ")"; }, std::string("0")),
            "((0y)x)");
  EXPECT_EQ(foldValuesLeftStrict(m, [](std::string acc, const std::string& x) { return acc + x; }, std::string("0")),
            "0yx");
  auto cat = [](std::string a, std::string b) { return a + b; };
  EXPECT_EQ(combineValues(m, cat, std::string()), "yx");
  auto len = [](const std::string& s) { return std::to_string(s.size()); };
  // The "!" is no neutral element, so it shows where the start value enters: at the right end
  // here, at the left end in the strict form.
  EXPECT_EQ(combineMappedValues(m, cat, std::string("!"), len), "11!");
  EXPECT_EQ(combineMappedValuesStrict(m, cat, std::string("!"), len), "!11");
  EXPECT_EQ(findValue(m, [](const std::string& s) { return s != "y"; }), "x");
  // Reductions take no start value; with two entries the function runs exactly once, on "y" and
  // "x".
  EXPECT_EQ(reduceValuesRight(m, [](const std::string& a, const std::string& b) { return "(" + a + b + ")"; }), "(yx)");
  EXPECT_EQ(reduceValuesLeft(m, [](const std::string& a, const std::string& b) { return "[" + a + b + "]"; }), "[yx]");
  EXPECT_EQ(bigMapToList(m), (std::vector<std::pair<int, std::string>>{{1, "y"}, {2, "x"}}));
}

TEST(HostBigMap, EmptyAndOneEntry) {
  M e = emptyBigMap<int, std::string>();
  EXPECT_TRUE(bigMapValues(e).empty());
  EXPECT_TRUE(bigMapIsEmpty(e));
  EXPECT_EQ(bigMapSize(e), 0u);
  EXPECT_FALSE(bigMapHasValue(e, std::string("x")));
  EXPECT_FALSE(firstValue(e));
  EXPECT_FALSE(greatestValue(e));
  EXPECT_FALSE(leastValue(e));
  EXPECT_FALSE(findValue(e, [](const std::string&) { return true; }));
  // Fails the test if it is called at all, which proves that reducing zero or one value does not
  // need the function. The return only satisfies the signature.
  auto never = [](const std::string&, const std::string&) -> std::string { ADD_FAILURE(); return ""; };
  EXPECT_FALSE(reduceValuesRightOptional(e, never));
  EXPECT_FALSE(reduceValuesLeftOptional(e, never));
  // The plain forms throw on an empty map, while the optional forms above return nothing.
  EXPECT_EQ(failure([&] { maximumValue(e); }), "maximum: empty structure");
  EXPECT_EQ(failure([&] { minimumValue(e); }), "minimum: empty structure");
  EXPECT_EQ(failure([&] { reduceValuesRight(e, never); }), "foldr1: empty structure");
  EXPECT_EQ(failure([&] { reduceValuesLeft(e, never); }), "foldl1: empty structure");
  EXPECT_EQ(combineValues(e, [](std::string a, std::string b) { return a + b; }, std::string("n")), "n");
  // With no values to examine, "all" holds and "any" does not, even though the predicates say the
  // opposite.
  EXPECT_TRUE(allValues(e, [](const std::string&) { return false; }));
  EXPECT_FALSE(anyValue(e, [](const std::string&) { return true; }));

  // One entry reduces to its value without calling the function.
  M one = singletonBigMap(std::pair<int, std::string>{4, "v"});
  // A map built from host data has no id.
  EXPECT_FALSE(one.bmId);
  EXPECT_EQ(reduceValuesRight(one, never), "v");
  EXPECT_EQ(reduceValuesLeftOptional(one, never), "v");
}

TEST(HostBigMap, NumbersTruthsAndOrders) {
  BigMap<int, int> n = bigMapFromList<int, int>({{1, 3}, {2, 4}, {3, 3}});
  EXPECT_EQ(sumValues(n), 10);
  // The value 3 stands under two keys and counts twice: 3 * 4 * 3 = 36.
  EXPECT_EQ(productValues(n), 36);
  EXPECT_EQ(sumValues(emptyBigMap<int, int>()), 0);
  EXPECT_EQ(productValues(emptyBigMap<int, int>()), 1);
  EXPECT_EQ(maximumValue(n), 4);
  EXPECT_EQ(minimumValue(n), 3);
  // The comparison decides what greatest means. Under std::greater the order is reversed, so the
  // numerically smallest value, 3, comes out.
  EXPECT_EQ(greatestValue(n, std::greater<>()), 3);
  EXPECT_EQ(leastValue(n), 3);

  int seen = 0;
  EXPECT_FALSE(allValues(n, [&](int x) { ++seen; return x != 4; }));
  EXPECT_EQ(seen, 2);  // stops at the first failure
  seen = 0;
  EXPECT_TRUE(anyValue(n, [&](int x) { ++seen; return x == 4; }));
  // The search reads 3, then 4, and stops there; the third entry is not visited.
  EXPECT_EQ(seen, 2);

  BigMap<int, bool> b = bigMapFromList<int, bool>({{1, true}, {2, false}});
  EXPECT_FALSE(andValues(b));
  EXPECT_TRUE(orValues(b));
  EXPECT_TRUE(andValues(emptyBigMap<int, bool>()));
  EXPECT_FALSE(orValues(emptyBigMap<int, bool>()));
}

TEST(HostBigMap, FromContainers) {
  std::vector<std::pair<int, std::string>> pairs{{1, "x"}, {1, "y"}};
  // Both pairs use key 1, and the later one replaces the earlier.
  EXPECT_EQ(bigMapFromList(pairs).bmMap, (std::map<int, std::string>{{1, "y"}}));
  // The count argument does not limit or pad the result: 7 is passed for two pairs, which still
  // collapse into one entry.
  EXPECT_EQ(bigMapFromListN(7, pairs).bmMap, (std::map<int, std::string>{{1, "y"}}));
  EXPECT_EQ(toBigMap(pairs).bmMap, (std::map<int, std::string>{{1, "y"}}));
  auto sized = tarvek::util::SizedList<std::pair<int, std::string>>::ofList(pairs);
  EXPECT_EQ(toBigMap(sized).bmMap, (std::map<int, std::string>{{1, "y"}}));
  // The first pair of a non-empty list wins; among the rest the last one does.
  NonEmptyList<std::pair<int, std::string>> ne{{1, "x"}, {{1, "y"}, {2, "a"}, {2, "b"}}};
  EXPECT_EQ(toBigMap(ne).bmMap, (std::map<int, std::string>{{1, "x"}, {2, "b"}}));
  std::map<int, std::string> plain{{3, "c"}};
  M fromMap = toBigMap(plain);
  EXPECT_FALSE(fromMap.bmId);
  EXPECT_EQ(fromMap.bmMap, plain);
  EXPECT_FALSE(toBigMap(ne).bmId);
}

TEST(HostBigMap, Union) {
  M a = withId(5, {{1, "a1"}, {2, "a2"}});
  M b = withId(5, {{2, "b2"}, {3, "b3"}});
  // Both maps carry id 5, yet the union has none. For the shared key 2 the left map wins, giving
  // "a2".
  M u = unionBigMaps(a, b);
  EXPECT_FALSE(u.bmId);
  EXPECT_EQ(u.bmMap, (std::map<int, std::string>{{1, "a1"}, {2, "a2"}, {3, "b3"}}));

  // A list of one map involves no merge, so the map comes back with its id.
  M single = unionBigMapsList(NonEmptyList<M>{a, {}});
  ASSERT_TRUE(single.bmId);
  EXPECT_EQ(single.bmId->unBigMapId, Natural{5});
  M c = withId(6, {{3, "c3"}, {4, "c4"}});
  M three = unionBigMapsList(NonEmptyList<M>{a, {b, c}});
  EXPECT_FALSE(three.bmId);
  // Key 3 occurs in b and c, and the earlier map in the list wins, giving "b3".
  EXPECT_EQ(three.bmMap, (std::map<int, std::string>{{1, "a1"}, {2, "a2"}, {3, "b3"}, {4, "c4"}}));

  M once = repeatBigMap(1, a);
  ASSERT_TRUE(once.bmId);
  // Three copies merge into the same entries, but merging costs the id even when the contents do
  // not change. One copy above keeps it.
  M twice = repeatBigMap(3, a);
  EXPECT_FALSE(twice.bmId);
  EXPECT_EQ(twice.bmMap, a.bmMap);
  EXPECT_THROW(repeatBigMap(0, a), InternalError);
}

TEST(HostBigMap, KeyedAccess) {
  M m = withId(9, {{1, "a"}});
  auto at2 = bigMapAt(2);
  EXPECT_FALSE(at2.view(m));
  // Setting returns a new map and leaves m as it was, which is why the checks below can go on
  // using m with its single entry.
  M added = at2.set(m, std::optional<std::string>("b"));
  EXPECT_EQ(added.bmMap, (std::map<int, std::string>{{1, "a"}, {2, "b"}}));
  ASSERT_TRUE(added.bmId);
  EXPECT_EQ(added.bmId->unBigMapId, Natural{9});
  EXPECT_EQ(bigMapAt(1).view(m), "a");
  EXPECT_EQ(bigMapAt(1).set(m, std::optional<std::string>("z")).bmMap.at(1), "z");
  // Setting an empty optional removes the key. The id survives even when the last entry goes, so
  // an empty map may still have one.
  M removed = bigMapAt(1).set(m, std::optional<std::string>());
  EXPECT_TRUE(removed.bmMap.empty());
  ASSERT_TRUE(removed.bmId);
  EXPECT_EQ(bigMapAt(2).set(m, std::optional<std::string>()).bmMap, m.bmMap);
  // The function receives the optional itself and must handle an absent key; what it returns
  // decides whether the entry stays.
  EXPECT_EQ(bigMapAt(1).over(m, [](std::optional<std::string> v) { return v ? std::optional(*v + "!") : v; }).bmMap.at(1),
            "a!");

  auto ix2 = bigMapIx(2);
  EXPECT_FALSE(ix2.preview(m));
  // Unlike bigMapAt, this accessor reaches only entries that exist: setting the absent key 2
  // inserts nothing.
  EXPECT_EQ(ix2.set(m, std::string("b")).bmMap, m.bmMap);
  EXPECT_EQ(ix2.over(m, [](const std::string& s) { return s + "!"; }).bmMap, m.bmMap);
  M changed = bigMapIx(1).over(m, [](const std::string& s) { return s + "!"; });
  EXPECT_EQ(changed.bmMap.at(1), "a!");
  ASSERT_TRUE(changed.bmId);
  EXPECT_EQ(bigMapIx(1).set(m, std::string("q")).bmMap.at(1), "q");
  EXPECT_EQ(bigMapIx(1).preview(m), "a");
}

}  // namespace typed_host_big_map_test
}  // namespace
