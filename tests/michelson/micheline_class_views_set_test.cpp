/*
 * Checks a set of views keyed by name: building it from a list, looking names up, adding to it,
 * and turning it into JSON and back. The set gets each view's name through a function passed in,
 * so a plain struct with a name and a number is enough here. Building and adding return either a
 * set or an error that carries the repeated name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek/michelson/internal/views_set.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::internal {
namespace {
namespace micheline_class_views_set_test {

// A stand-in view: its name and a number.
struct V {
  std::string name;
  int body = 0;
};
[[maybe_unused]] void showsPrec(std::string& out, int, const V& v) { out += "V " + v.name; }

ViewName nameOf(const V& v) { return UnsafeViewName(v.name); }

TEST(ViewsSet, BuildsWithUniqueNames) {
  // Both names occur twice. Reading from the front, "b" is the first to repeat, yet the error
  // names "a"; a plain front-to-back insert would change this result.
  auto dup = viewsSetFromList(nameOf, std::vector<V>{{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}});
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error(), ViewsSetError{UnsafeViewName("a")});
  EXPECT_EQ(renderViewsSetError(dup.error()), "Duplicated view name 'a'");
  EXPECT_EQ(util::show(dup.error()), "DuplicatedViewName (UnsafeViewName {unViewName = \"a\"})");

  auto s = viewsSetFromList(nameOf, std::vector<V>{{"x.y", 1}, {"alpha", 2}, {"_a", 3}, {"Zeta", 4}, {"x", 5}});
  ASSERT_TRUE(s);
  std::vector<std::string> order;
  for (const auto& n : viewNamesOf(s.value())) order.push_back(n.unViewName);
  // Names come out in character code order, not list order: capitals before the underscore, that
  // before small letters, and "x" before the longer "x.y".
  EXPECT_EQ(order, (std::vector<std::string>{"Zeta", "_a", "alpha", "x", "x.y"}));
  EXPECT_EQ(findViewByName(UnsafeViewName("x"), s.value())->body, 5);
  // Lookup respects case, and a missing name gives a null pointer, not an error.
  EXPECT_EQ(findViewByName(UnsafeViewName("ALPHA"), s.value()), nullptr);

  // Adding a name that is present fails even when the view is identical to the stored one; nothing
  // is replaced.
  auto again = insertUniqueView(nameOf, V{"x", 5}, s.value());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().name.unViewName, "x");
  auto added = insertUniqueView(nameOf, V{"y", 6}, s.value());
  ASSERT_TRUE(added);
  EXPECT_EQ(added->size(), 6u);
  EXPECT_EQ(findViewByName(UnsafeViewName("x.y"), added.value())->body, 1);

  EXPECT_TRUE(viewsSetFromList(nameOf, std::vector<V>{})->empty());
  EXPECT_EQ(util::show(noViews<V>()), "ViewsSetF {unViewsSetF = fromList []}");
}

TEST(ViewsSet, JsonForm) {
  auto s = viewsSetFromList(nameOf, std::vector<V>{{"b", 1}, {"a", 2}}).value();
  auto write = [](const V& v) { return util::Json(v.body); };
  // The keys follow the order of the set, so "a" comes first although "b" was listed first.
  EXPECT_EQ(util::encodeCompact(toJSONViewsSet(s, write)), R"({"a":2,"b":1})");
  EXPECT_EQ(util::encodeCompact(toJSONViewsSet(noViews<V>(), write)), "{}");

  auto read = [](const util::JsonCursor& c) -> util::Decoded<V> {
    auto n = util::readInt(c);
    if (!n) return util::Unexpected(std::move(n).error());
    // The name is left empty because the reader sees only the value under the key.
    return V{"", static_cast<int>(n.value())};
  };
  auto doc = util::parseJson(R"({"a":2,"b":1})").value();
  auto back = parseJSONViewsSet<V>(util::JsonCursor(doc), read);
  ASSERT_TRUE(back);
  EXPECT_EQ(findViewByName(UnsafeViewName("a"), back.value())->body, 2);  // looked up by its key
  // The number is fine; the key of 32 characters is what fails, so keys are checked as view names.
  auto bad = util::parseJson("{\"" + std::string(32, 'a') + "\":1}").value();
  EXPECT_FALSE(parseJSONViewsSet<V>(util::JsonCursor(bad), read));
  // Even an empty array is refused and does not count as an empty set.
  auto notObject = util::parseJson("[]").value();
  EXPECT_FALSE(parseJSONViewsSet<V>(util::JsonCursor(notObject), read));
}

}  // namespace micheline_class_views_set_test
}  // namespace
}  // namespace tarvek::michelson::internal
