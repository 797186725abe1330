/*
 * Checks lowering of a first character, enclosing of text, and conversion between UTF-8 and code
 * points. Faulty input does not stop decoding: the bytes that form no valid sequence become
 * U+FFFD, one per byte in these cases. The later tests place such sequences at many offsets within
 * ASCII runs and compare decodeUtf8Into with decodeUtf8, so both decoders must agree on text and
 * length.
 */
#include "tarvek/util/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek/util/internal_error.hpp"

namespace {
namespace text_test {

using namespace tarvek::util;

TEST(Text, LowerFirstChar) {
  struct Case {
    std::u32string in, out;
  };
  // The mapping is one code point to one code point, but the byte length may change: U+212A takes
  // three bytes and its lowercase k takes one. Only the first character counts, so a leading digit
  // or space leaves the text as it is.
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
    // Reached only when nothing was thrown; without it the test would then pass.
    FAIL();
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Empty text");
  }
}

TEST(Text, Enclose) {
  EXPECT_EQ(encloseInDoubleQuotes(std::string()), "\"\"");
  // The inner quote is not escaped: enclosing only adds text at both ends, unlike show.
  EXPECT_EQ(encloseInDoubleQuotes(std::string("a\"b")), "\"a\"b\"");
  EXPECT_EQ(encloseWith<std::string>("[", "]", ""), "[]");
  EXPECT_EQ(encloseWith<std::string>("{", "}", "a, b"), "{a, b}");
}

TEST(Text, Utf8RoundTrip) {
  std::u32string s = U"a\u00e9\u20ac\U0001F600";
  EXPECT_EQ(decodeUtf8(encodeUtf8(s)), s);
  // The four characters need one, two, three and four bytes, so every UTF-8 sequence length is
  // covered.
  EXPECT_EQ(encodeUtf8(s).size(), 1u + 2u + 3u + 4u);
  EXPECT_EQ(utf8Length(encodeUtf8(s)), 4u);
  // An encoded surrogate is invalid in UTF-8, and each of its three bytes gives its own U+FFFD.
  // The overlong form of zero on the next line gives two.
  EXPECT_EQ(decodeUtf8("\xed\xa0\x80"), U"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(decodeUtf8("\xc0\x80"), U"\uFFFD\uFFFD");
  // A lone surrogate cannot be encoded, so the bytes of U+FFFD are written in its place.
  EXPECT_EQ(encodeUtf8(std::u32string(1, char32_t{0xD800})), "\xef\xbf\xbd");
}

// Runs of ASCII longer and shorter than a word, broken by multi-byte and faulty sequences at
// every offset, decode as they do one byte at a time.
TEST(Text, Utf8DecodeAcrossAsciiRuns) {
  EXPECT_EQ(decodeUtf8(""), U"");
  EXPECT_EQ(decodeUtf8("abcdefgh"), U"abcdefgh");
  EXPECT_EQ(decodeUtf8("abcdefghijklmnopq"), U"abcdefghijklmnopq");
  EXPECT_EQ(decodeUtf8("abcdefghijklmnopqrstuvwxyz0123456789"), U"abcdefghijklmnopqrstuvwxyz0123456789");
  // The upper limit is inclusive so that the sequence is also tried after the last x.
  for (std::size_t at = 0; at <= 37; ++at) {
    std::string ascii(37, 'x');
    std::u32string want(37, U'x');
    std::string withEuro = ascii;
    withEuro.insert(at, "\xe2\x82\xac");
    std::u32string wantEuro = want;
    wantEuro.insert(at, 1, U'\u20ac');
    EXPECT_EQ(decodeUtf8(withEuro), wantEuro) << at;
    // The euro sign lacks its third byte here, and the two left over become one U+FFFD each.
    std::string cut = ascii.substr(0, at) + "\xe2\x82";
    EXPECT_EQ(decodeUtf8(cut), want.substr(0, at) + U"\uFFFD\uFFFD") << at;
    std::string stray = ascii;
    stray.insert(at, "\x80");
    std::u32string wantStray = want;
    wantStray.insert(at, 1, U'\uFFFD');
    EXPECT_EQ(decodeUtf8(stray), wantStray) << at;
  }
}

// Decoding into room notes every line feed and tab at its offset in code points, whichever path
// (sixteen bytes, eight bytes, one byte, a multi-byte or faulty sequence) reads it.
TEST(Text, Utf8DecodeIntoNotesLineFeedsAndTabs) {
  const std::string texts[] = {
      "",
      "\n",
      "a\tb\nc",
      "0123456789abcdef\n\t0123456789abcdef\t\n",
      "\xe2\x82\xac\n\t\x80\nxx\tyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\n\xe2\x82\tz",
      "      { UNIT ; DROP } ;\n      { UNIT ; DROP } ;\n\t\t{ FAILWITH }\n",
  };
  for (const std::string& text : texts) {
    // The expected marks come from the decoded text, so they count code points. In the text
    // starting with the euro sign, the first line feed is at 1, although its byte offset is 3.
    const std::u32string want = decodeUtf8(text);
    std::vector<std::size_t> wantFeeds, wantTabs;
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (want[i] == U'\n') wantFeeds.push_back(i);
      if (want[i] == U'\t') wantTabs.push_back(i);
    }
    // Each code point uses up at least one byte, so text.size() slots are enough. The extra slot
    // holds # to reveal a write past that limit.
    std::vector<char32_t> room(text.size() + 1, U'#');
    LineMarks marks;
    const std::size_t n = decodeUtf8Into(text, room.data(), &marks);
    EXPECT_EQ(std::u32string(room.data(), n), want) << text;
    EXPECT_EQ(room[text.size()], U'#') << text;
    EXPECT_EQ(marks.lineFeeds, wantFeeds) << text;
    EXPECT_EQ(marks.tabs, wantTabs) << text;
    // The marks argument may be left out; the returned length must not depend on it.
    EXPECT_EQ(decodeUtf8Into(text, room.data()), want.size()) << text;
  }
}

}  // namespace text_test
}  // namespace
