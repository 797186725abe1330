#include "tarvek/util/text.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"

namespace {
namespace text_test {

using namespace tarvek::util;

TEST(Text, LowerFirstChar) {
  struct Case {
    std::u32string in, out;
  };
  const Case cases[] = {
      {U"A", U"a"},
      {U"ABC", U"aBC"},
      {U"1AB", U"1AB"},
      {U" A", U" A"},
      {U"abc", U"abc"},
      {U"\U00010400x", U"\U00010428x"},
      {U"\u0130Z", U"iZ"},
      {U"\u03a3", U"\u03c3"},
      {U"\u1e9e", U"\u00df"},
      {U"\u01c4", U"\u01c6"},
      {U"\u01c5", U"\u01c6"},
      {U"\u212a", U"k"},
  };
  for (const auto& c : cases) {
    std::string got = lowerFirstChar(encodeUtf8(c.in));
    EXPECT_EQ(decodeUtf8(got), c.out) << encodeUtf8(c.in);
  }
}

TEST(Text, LowerFirstCharOfEmptyText) {
  try {
    (void)lowerFirstChar("");
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Empty text");
  }
}

TEST(Text, Enclose) {
  EXPECT_EQ(encloseInDoubleQuotes(std::string()), "\"\"");
  EXPECT_EQ(encloseInDoubleQuotes(std::string("a\"b")), "\"a\"b\"");
  EXPECT_EQ(encloseWith<std::string>("[", "]", ""), "[]");
  EXPECT_EQ(encloseWith<std::string>("{", "}", "a, b"), "{a, b}");
}

TEST(Text, Utf8RoundTrip) {
  std::u32string s = U"a\u00e9\u20ac\U0001F600";
  EXPECT_EQ(decodeUtf8(encodeUtf8(s)), s);
  EXPECT_EQ(encodeUtf8(s).size(), 1u + 2u + 3u + 4u);
  EXPECT_EQ(utf8Length(encodeUtf8(s)), 4u);
  EXPECT_EQ(decodeUtf8("\xed\xa0\x80"), U"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(decodeUtf8("\xc0\x80"), U"\uFFFD\uFFFD");
  EXPECT_EQ(encodeUtf8(std::u32string(1, char32_t{0xD800})), "\xef\xbf\xbd");
}

}  // namespace text_test
}  // namespace
