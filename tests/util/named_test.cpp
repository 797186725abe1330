/*
 * Checks labels whose name is part of their type and the values tagged with them. The debug text
 * follows Haskell syntax, parentheses included, while the build functions write plain text. The
 * JSON tests pass in the reader or writer for the content and show how optional values map to
 * null.
 */
#include "tarvek/util/named.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tarvek/util/label.hpp"

namespace {
namespace named_test {

using namespace tarvek::util;

TEST(Label, TextsAndEquality) {
  Label<"x"> a, b;
  EXPECT_TRUE(a == b);
  EXPECT_EQ(show(a), "Label @\"x\"");
  EXPECT_EQ(showPrec(10, a), "Label @\"x\"");
  // Precedence 10 needs no parentheses, but 11 does, because the label text is itself an
  // application.
  EXPECT_EQ(showPrec(11, a), "(Label @\"x\")");
  EXPECT_EQ(show(std::vector<Label<"x">>{a, b}), "[Label @\"x\",Label @\"x\"]");
  // A quote inside the name is escaped in the debug text, so q" is shown as q\".
  EXPECT_EQ(show(Label<"q\"">{}), "Label @\"q\\\"\"");
  EXPECT_EQ(labelText(a), "x");
  std::string out;
  buildLabel(out, a);
  EXPECT_EQ(out, "x");
  // A lone surrogate has no UTF-8 encoding, so U+FFFD takes its place.
  EXPECT_EQ(stringToText(std::u32string(1, char32_t{0xD800})), "\xef\xbf\xbd");
  EXPECT_EQ(stringToText(U""), "");
}

TEST(Named, TextsAndOrder) {
  auto n = ArgF<"has">(5);
  EXPECT_EQ(show(n), "fromLabel @\"has\" :! 5");
  EXPECT_EQ(showPrec(10, n), "fromLabel @\"has\" :! 5");
  EXPECT_EQ(showPrec(11, n), "(fromLabel @\"has\" :! 5)");
  EXPECT_EQ(show(ArgF<"v">(std::optional<int>(3))), "fromLabel @\"v\" :! Just 3");
  // A negative number gets parentheses as the operand of the operator, unlike 5 above.
  EXPECT_EQ(show(ArgF<"v">(-3)), "fromLabel @\"v\" :! (-3)");
  EXPECT_EQ(show(ArgF<"a\"b">(1)), "fromLabel @\"a\\\"b\" :! 1");
  EXPECT_EQ(show(std::vector<Named<"x", int>>{}), "[]");
  EXPECT_EQ(show(std::vector<Named<"x", int>>{{1}, {2}}), "[fromLabel @\"x\" :! 1,fromLabel @\"x\" :! 2]");
  EXPECT_TRUE(ArgF<"x">(1) < ArgF<"x">(2));
  EXPECT_EQ((NamedOptional<"x", int>{}), (NamedOptional<"x", int>{}));
  std::string out;
  buildNamed(out, n, [](std::string& o, int v) { o += std::to_string(v); });
  EXPECT_EQ(out, "has: 5");
}

}  // namespace named_test
}  // namespace

namespace {
namespace named_test {

TEST(Named, Json) {
  using namespace tarvek::util;
  auto write = [](std::int64_t v) { return Json(v); };
  EXPECT_EQ(toJSONNamed(ArgF<"x">(std::int64_t{5}), write), Json(5));
  EXPECT_TRUE(toJSONNamed(NamedOptional<"x", std::int64_t>{}, write).isNull());
  // Zero is a present value and must not be written as null.
  EXPECT_EQ(toJSONNamed(NamedOptional<"x", std::int64_t>{0}, write), Json(0));
  Json null;
  // For an optional value, null is a successful parse with empty content; the required form
  // further down fails on the same input.
  auto absent = parseJSONNamedOptional<"x", std::int64_t>(JsonCursor(null), readInt64);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->content.has_value());
  Json seven(7);
  auto present = parseJSONNamedOptional<"x", std::int64_t>(JsonCursor(seven), readInt64);
  EXPECT_EQ(present->content, std::optional<std::int64_t>(7));
  EXPECT_FALSE((parseJSONNamed<"x", std::int64_t>(JsonCursor(null), readInt64)).hasValue());
  EXPECT_EQ((parseJSONNamed<"x", std::int64_t>(JsonCursor(seven), readInt64))->content, 7);
}

}  // namespace named_test
}  // namespace
