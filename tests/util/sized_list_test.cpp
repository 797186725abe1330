/*
 * Exercises a list whose length is checked at run time against a natural number built from SZ
 * (zero) and SS (one more), so SS(SS(SZ)) means two. Wrong lengths, bad indexes and folds over an
 * empty list throw InternalError with a fixed message, while sizedFromList and the safe forms
 * return a result without a value. SomeSizedList keeps a list together with its length in sing,
 * and the tests on combining check that the two stay in step. The last groups cover the printed
 * form and the safe variants.
 */
#include "tarvek/util/sized_list.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace sized_list_test {

using namespace tarvek::util;
using L = SizedList<int>;

// Returns the message of the InternalError that f throws, or an empty string if f returns
// normally, so comparing with a non-empty message also fails when nothing is thrown. Other
// exception types pass through and fail the test.
std::string errorOf(auto f) {
  try {
    f();
  } catch (const InternalError& e) {
    return e.what();
  }
  return "";
}

TEST(SizedList, FromListChecksTheLength) {
  EXPECT_TRUE(unsafeFromList<int>(SZ, {}).empty());
  EXPECT_EQ(errorOf([] { unsafeFromList<int>(SZ, {1}); }), invalidListSizeMessage);
  // Both directions count as a mismatch: too few elements here, too many in the next case.
  EXPECT_EQ(errorOf([] { unsafeFromList<int>(SS(SZ), {}); }), invalidListSizeMessage);
  EXPECT_EQ(errorOf([] { unsafeFromList<int>(SS(SZ), {1, 2, 3}); }), invalidListSizeMessage);
  EXPECT_TRUE(sizedFromList<int>(SZ, {}).has_value());
  EXPECT_FALSE(sizedFromList<int>(SZ, {1}).has_value());
  EXPECT_FALSE(sizedFromList<int>(SS(SZ), {}).has_value());
  EXPECT_EQ(sizedFromList<int>(SS(SZ), {1})->toList(), std::vector<int>{1});
  EXPECT_FALSE(sizedFromList<int>(SS(SZ), {1, 2}).has_value());
}

TEST(SizedList, Access) {
  L l = unsafeFromList<int>(SS(SS(SZ)), {7, 8});
  EXPECT_EQ(indexSizedList(SZ, l), 7);
  EXPECT_EQ(indexSizedList(SS(SZ), l), 8);
  // Indexes start at zero, so a list of two accepts SZ and SS(SZ), and two is the first index out
  // of range.
  EXPECT_EQ(errorOf([&] { indexSizedList(SS(SS(SZ)), l); }),
            "src/Tarvek/Util/SizedList:(352,1)-(353,37)|function index'");
  EXPECT_EQ(headSizedList(l), 7);
  EXPECT_EQ(tailSizedList(l).toList(), std::vector<int>{8});
  EXPECT_FALSE(elementAtNatural<int>(0, {}).has_value());
  EXPECT_EQ(elementAtNatural<int>(2, {1, 2, 3}), 3);
  EXPECT_FALSE(elementAtNatural<int>(3, {1, 2, 3}).has_value());
}

TEST(SizedList, CombiningAndOrder) {
  auto s = someSizedListFromList<int>({5});
  // Repeating multiplies the length along with the elements: 3 times a list of one gives sing 3.
  // Zero and negative multipliers throw, although an empty list exists.
  auto t = stimes(3, s);
  EXPECT_EQ(t.sing, someSingNat(3));
  EXPECT_EQ(t.list.toList(), (std::vector<int>{5, 5, 5}));
  EXPECT_EQ(errorOf([&] { stimes(0, s); }), "stimes: positive multiplier expected");
  EXPECT_EQ(errorOf([&] { stimes(-1, s); }), "stimes: positive multiplier expected");
  // A default-constructed value is the empty list with length zero and acts as the identity of +;
  // mconcat of nothing returns the same value.
  EXPECT_EQ((SomeSizedList<int>{} + s), s);
  auto m = mconcat<int>({someSizedListFromList<int>({1, 2}), someSizedListFromList<int>({3})});
  EXPECT_EQ(m.sing, someSingNat(3));
  EXPECT_EQ(m.list.toList(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(mconcat<int>({}), SomeSizedList<int>{});
  // The comparison is lexicographic: 1 against 2 decides, and the larger 9 in second place does
  // not matter.
  EXPECT_LT(L::ofList({1, 9}), L::ofList({2, 0}));
  EXPECT_EQ(appendSizedList(L{}, L::ofList({1})), L::ofList({1}));
}

TEST(SizedList, Folds) {
  L e{}, l = L::ofList({3, 1, 3});
  EXPECT_EQ(errorOf([&] { maximumSizedList(e); }), "maximum: empty structure");
  EXPECT_EQ(errorOf([&] { minimumSizedList(e); }), "minimum: empty structure");
  EXPECT_EQ(errorOf([&] { foldr1SizedList(std::minus<int>(), e); }), "foldr1: empty structure");
  EXPECT_EQ(errorOf([&] { foldl1SizedList(std::minus<int>(), e); }), "foldl1: empty structure");
  EXPECT_EQ(maximumSizedList(l), 3);
  EXPECT_EQ(minimumSizedList(l), 1);
  // Subtraction is not associative, so it tells the two directions apart: grouping from the right
  // gives 3 - (1 - 3) = 5, from the left (3 - 1) - 3 = -1.
  EXPECT_EQ(foldr1SizedList(std::minus<int>(), l), 3 - (1 - 3));
  EXPECT_EQ(foldl1SizedList(std::minus<int>(), l), (3 - 1) - 3);
  EXPECT_EQ(foldrSizedList([](int x, std::string acc) { return std::to_string(x) + acc; }, std::string(), l), "313");
  EXPECT_EQ(sumSizedList(l), 7);
  EXPECT_EQ(productSizedList(l), 9);
  // Sum and product have a neutral element to return for an empty list, 0 and 1, so unlike maximum
  // and foldr1 they do not throw.
  EXPECT_EQ(sumSizedList(e), 0);
  EXPECT_EQ(productSizedList(e), 1);
  EXPECT_TRUE(elemSizedList(1, l));
  EXPECT_FALSE(elemSizedList(2, l));
}

TEST(SizedList, MappingAndBuilding) {
  L a = L::ofList({5, 1}), b = L::ofList({2, 1});
  EXPECT_EQ(zipWithSizedList(std::minus<int>(), a, b).toList(), (std::vector<int>{3, 0}));
  EXPECT_EQ(replaceAllSizedList(9, L::ofList({1, 2, 3})).toList(), (std::vector<int>{9, 9, 9}));
  EXPECT_EQ(mapSizedList([](int x) { return x * 10; }, a).toList(), (std::vector<int>{50, 10}));
  auto [xs, ys] = unzipSizedList(zipSizedList(a, b));
  EXPECT_EQ(xs, a);
  EXPECT_EQ(ys, b);
  std::vector<std::uint64_t> seen;
  // The callback gets the position twice, as a singleton and as a plain integer, and is called in
  // ascending order. That order matters to callbacks with side effects, such as the one filling
  // seen.
  auto g = generateSizedList(someSingNat(3), [&](SingNat s, std::uint64_t i) {
    EXPECT_EQ(s.count, i);
    seen.push_back(i);
    return static_cast<int>(i * i);
  });
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(g.toList(), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(reverseSizedList(L::ofList({1, 2, 3})).toList(), (std::vector<int>{3, 2, 1}));
  auto [front, back] = splitAtSizedList(SZ, a);
  EXPECT_TRUE(front.empty());
  EXPECT_EQ(back, a);
  // Counts beyond the end are accepted: with three asked of a list of two, take returns the whole
  // list and drop an empty one.
  EXPECT_EQ(takeSizedList(SS(SS(SZ)), a), a);
  EXPECT_TRUE(dropSizedList(SS(SS(SZ)), a).empty());
  // Bind keeps the length by taking the diagonal. 1 yields {10, 100}, of which element 0 is kept;
  // 2 yields {20, 200}, of which element 1 is kept; the result is {10, 200}.
  auto m = bindSizedList(L::ofList({1, 2}), [](int x) { return L::ofList({10 * x, 100 * x}); });
  EXPECT_EQ(m.toList(), (std::vector<int>{10, 200}));
  // One failing element makes the whole result an error: 1 would map to 2, but -1 fails, so no
  // list is returned.
  auto t = traverseSizedList([](int x) -> Expected<int, std::string> {
    if (x < 0) return makeUnexpected(std::string("neg"));
    return x + 1;
  }, L::ofList({1, -1, -2}));
  EXPECT_EQ(t.error(), "neg");
  // The count comes first and the value second: two copies of 4.
  EXPECT_EQ(replicateSomeSizedList(2, 4).sing, SS(SS(SZ)));
  EXPECT_EQ(singletonSizedList(4).toList(), std::vector<int>{4});
}

TEST(SizedList, Texts) {
  EXPECT_EQ(showPrec(11, L{}), "Nil");
  EXPECT_EQ(showPrec(5, L::ofList({1})), "1 :< Nil");
  EXPECT_EQ(showPrec(6, L::ofList({1})), "(1 :< Nil)");
  // The chain nests to the right without parentheses. A head that is itself a list does get them,
  // as in the nested case below.
  EXPECT_EQ(show(L::ofList({1, -2})), "1 :< -2 :< Nil");
  EXPECT_EQ(show(std::vector<L>{L{}, L::ofList({1})}), "[Nil,1 :< Nil]");
  EXPECT_EQ(show(SizedList<L>::ofList({L::ofList({1})})), "(1 :< Nil) :< Nil");
  EXPECT_EQ(show(SomeSizedList<int>{}), "SomeSizedList SZ Nil");
  // The length and the list are shown as constructor arguments, so each is wrapped unless it is a
  // single word such as SZ or Nil.
  EXPECT_EQ(show(someSizedListFromList<int>({7, 8})), "SomeSizedList (SS (SS SZ)) (7 :< 8 :< Nil)");
  EXPECT_EQ(showPrec(11, SomeSizedList<int>{}), "(SomeSizedList SZ Nil)");
  std::string out;
  buildSizedList(out, L::ofList({1, 2, 3}), [](std::string& o, int x) { o += std::to_string(x); });
  EXPECT_EQ(out, "[1,2,3]");
}

}  // namespace sized_list_test
}  // namespace

namespace {
namespace sized_list_test {

// The same operations as the throwing ones, but an empty list gives no value.
TEST(SizedList, SafeForms) {
  using namespace tarvek::util;
  L e{}, l = L::ofList({2, 7, 1});
  EXPECT_FALSE(safeHead(e).has_value());
  EXPECT_FALSE(safeMaximum(e).has_value());
  EXPECT_FALSE(safeFoldr1(std::minus<int>(), e).has_value());
  EXPECT_EQ(safeHead(l), 2);
  EXPECT_EQ(safeMaximum(l), 7);
  EXPECT_EQ(safeMinimum(l), 1);
  // With one element there is nothing to combine, so the element itself is the result.
  EXPECT_EQ(safeFoldr1(std::minus<int>(), L::ofList({4})), 4);
  EXPECT_EQ(safeFoldl1(std::minus<int>(), l), (2 - 7) - 1);
  EXPECT_EQ(findSizedList([](int x) { return x > 5; }, l), 7);
  EXPECT_FALSE(findSizedList([](int x) { return x > 9; }, l).has_value());
  EXPECT_TRUE(notElemSizedList(3, l));
}

}  // namespace sized_list_test
}  // namespace
