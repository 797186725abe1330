/*
 * Checks the string type of Michelson, which admits printable ASCII and the newline. The strict
 * constructors, the literal reader, the argument reader and the JSON reader refuse other
 * characters with the same message, while the lossy constructor drops them. The tests follow a
 * text from input through escaping, debug and JSON output to operations such as slicing and
 * ordering. UnsafeMText builds expected values and inputs directly, so some tests can hold
 * characters that the checked constructors refuse.
 */
#include "tarvek/michelson/text.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson {
namespace {
namespace text_test {

using util::show;
using util::showPrec;

const std::string kInvalid = "Invalid character in string literal: ";

TEST(MText, CharacterRule) {
  EXPECT_TRUE(isMTextChar(' '));
  EXPECT_TRUE(isMTextChar('~'));
  EXPECT_TRUE(isMTextChar('\n'));
  // The neighbours of the range are tested: 1F lies just below the space and 7F just above the
  // tilde. Newline is the one control character accepted above; tab and carriage return are not.
  for (char32_t c : {U'\x1F', U'\r', U'\t', U'\x7F', U'\u00E9'}) EXPECT_FALSE(isMTextChar(c));
  EXPECT_TRUE(isAsciiPrintableChar(' '));
  EXPECT_FALSE(isAsciiPrintableChar('\n'));
  EXPECT_FALSE(isAsciiPrintableChar(0x7F));
}

TEST(MText, MkMText) {
  EXPECT_EQ(mkMText("")->unMText, "");
  EXPECT_EQ(mkMText("a\nb")->unMText, "a\nb");
  EXPECT_EQ(mkMText("q\"\\")->unMText, "q\"\\");
  EXPECT_EQ(mkMText("a\tb").error(), kInvalid + "\t");
  EXPECT_EQ(mkMText("caf\u00E9").error(), kInvalid + "\u00E9");
  EXPECT_EQ(mkMText("x\U0001F600").error(), kInvalid + "\U0001F600");
  // With two bad characters the first one from the left is reported, here the carriage return and
  // not the tab.
  EXPECT_EQ(mkMText("a\rb\tc").error(), kInvalid + "\r");
  try {
    mkMTextOrFail("a\tb");
    FAIL();
  } catch (const util::InternalError& e) {
    EXPECT_EQ(std::string(e.what()), kInvalid + "\t");
  }
  EXPECT_EQ(mkMTextOrFail("ok").unMText, "ok");
}

TEST(MText, UnescapeLiteral) {
  // Bodies are given as they stand between the quotes. Escapes are taken from left to right: in
  // the fourth case two backslashes make one and the n after them is plain, so no newline results.
  // A bare quote is accepted.
  const std::pair<const char*, const char*> ok[] = {
      {"", ""}, {"\\\\", "\\"}, {"\\n", "\n"}, {"\\\\n", "\\n"}, {"say \"hi\"", "say \"hi\""}};
  for (const auto& [body, text] : ok) EXPECT_EQ(unescapeMTextLiteral(body)->unMText, text) << body;
  // Three backslashes fail because the first two form a pair and the last has nothing after it. A
  // tab right after a backslash counts as an unknown escape, not as an invalid character. In the
  // last two cases the leftmost error wins.
  const std::pair<const char*, std::string> bad[] = {
      {"\\", "Unterminated '\\' in string literal"},
      {"\\\\\\", "Unterminated '\\' in string literal"},
      {"\\\"", "Unknown escape sequence: '\\\"'"},
      {"\\t", "Unknown escape sequence: '\\t'"},
      {"\\\t", "Unknown escape sequence: '\\\t'"},
      {"a\nb", kInvalid + "\n"},
      {"\t\\q", kInvalid + "\t"},
      {"\\q\t", "Unknown escape sequence: '\\q'"}};
  for (const auto& [body, msg] : bad) EXPECT_EQ(unescapeMTextLiteral(body).error(), msg) << body;
  // A printed string with a quote does not read back.
  EXPECT_FALSE(unescapeMTextLiteral(escapeMText(UnsafeMText("\""))).hasValue());
}

TEST(MText, ArgReader) {
  // An argument is taken literally: the backslash and the n stay two characters, unlike in a
  // string literal.
  EXPECT_EQ(mTextArgReader("a\\nb")->unMText, "a\\nb");
  EXPECT_EQ(mTextArgReader("a\tb").error(), kInvalid + "\t");
  // These bytes encode a surrogate, which UTF-8 forbids, so the message shows the replacement
  // character. It takes three bytes in UTF-8, hence the 3 added to the length.
  EXPECT_EQ(mTextArgReader("\xED\xA0\x80").error().substr(0, kInvalid.size() + 3),
            kInvalid + "\uFFFD");  // lone surrogate
  EXPECT_EQ(mTextMetavar, "MICHELSON STRING");
}

TEST(MText, Escape) {
  EXPECT_EQ(escapeMText(UnsafeMText("")), "");
  EXPECT_EQ(escapeMText(UnsafeMText("\\")), "\\\\");
  EXPECT_EQ(escapeMText(UnsafeMText("\\n")), "\\\\n");
  EXPECT_EQ(escapeMText(UnsafeMText("\n")), "\\n");
  // A backslash and a newline become four characters: two backslashes, then a backslash and an n.
  // Escaping the backslash too keeps this apart from a written-out escape.
  EXPECT_EQ(escapeMText(UnsafeMText("\\\n")), "\\\\\\n");
  EXPECT_EQ(escapeMText(UnsafeMText("say \"hi\"")), "say \\\"hi\\\"");
  // Escaping doesn't check its input, so a tab placed there through UnsafeMText passes unchanged.
  EXPECT_EQ(escapeMText(UnsafeMText("a\tb")), "a\tb");
  std::string built;
  // buildMText writes the raw text, without the escapes added above.
  buildMText(built, UnsafeMText("\"\\\n"));
  EXPECT_EQ(built, "\"\\\n");
}

TEST(MText, Show) {
  EXPECT_EQ(show(UnsafeMText("abc")), "UnsafeMText {unMText = \"abc\"}");
  EXPECT_EQ(showPrec(10, UnsafeMText("abc")), "UnsafeMText {unMText = \"abc\"}");
  EXPECT_EQ(showPrec(11, UnsafeMText("abc")), "(UnsafeMText {unMText = \"abc\"})");
  EXPECT_EQ(show(UnsafeMText("a\n\"")), "UnsafeMText {unMText = \"a\\n\\\"\"}");
  EXPECT_EQ(show(std::vector{UnsafeMText("a"), UnsafeMText("b")}),
            "[UnsafeMText {unMText = \"a\"},UnsafeMText {unMText = \"b\"}]");
  EXPECT_EQ(show(std::vector<MText>{}), "[]");
}

TEST(MText, Operations) {
  EXPECT_EQ(capitalizeMText(UnsafeMText("hello")).unMText, "Hello");
  EXPECT_EQ(capitalizeMText(UnsafeMText("Hello")).unMText, "Hello");
  EXPECT_EQ(capitalizeMText(UnsafeMText("1abc")).unMText, "1abc");
  EXPECT_EQ(capitalizeMText(UnsafeMText("x")).unMText, "X");
  // There is no first character to capitalize, so an empty text is an error, while one that starts
  // with a digit comes back unchanged.
  EXPECT_THROW(capitalizeMText(UnsafeMText("")), util::InternalError);
  EXPECT_EQ(mkMTextLossy("a\n\tb\rc\u00E9").unMText, "a\nbc");
  EXPECT_EQ(mkMTextLossy("\u00E9\t").unMText, "");
  EXPECT_LT(UnsafeMText("B"), UnsafeMText("a"));
  EXPECT_LT(UnsafeMText("ab"), UnsafeMText("abc"));
  EXPECT_LT(UnsafeMText("abc"), UnsafeMText("abd"));
  EXPECT_LT(UnsafeMText("\n"), UnsafeMText(" "));
  EXPECT_LT(UnsafeMText(""), UnsafeMText("a"));
  // Order follows code points: FFFD comes before 1F600. Comparing UTF-16 units would reverse the
  // two, since the emoji starts with the unit D83D.
  EXPECT_LT(UnsafeMText("\uFFFD"), UnsafeMText("\U0001F600"));
  EXPECT_EQ(takeCharsMText(2, UnsafeMText("abc")).unMText, "ab");
  EXPECT_EQ(takeCharsMText(0, UnsafeMText("abc")).unMText, "");
  // Counts outside the text are clamped: a negative one acts as zero and one past the end as the
  // full length, for taking and dropping alike.
  EXPECT_EQ(takeCharsMText(-1, UnsafeMText("abc")).unMText, "");
  EXPECT_EQ(takeCharsMText(5, UnsafeMText("abc")).unMText, "abc");
  EXPECT_EQ(dropCharsMText(1, UnsafeMText("abc")).unMText, "bc");
  EXPECT_EQ(dropCharsMText(5, UnsafeMText("abc")).unMText, "");
  EXPECT_EQ(dropCharsMText(-1, UnsafeMText("abc")).unMText, "abc");
  // Counts are in code points, so taking one character keeps all four bytes of the emoji together.
  EXPECT_EQ(takeCharsMText(1, UnsafeMText("\U0001F600x")).unMText, "\U0001F600");
  EXPECT_EQ(dropCharsMText(1, UnsafeMText("\U0001F600x")).unMText, "x");
  EXPECT_EQ(appendMText(UnsafeMText("ab"), UnsafeMText("c")).unMText, "abc");
  EXPECT_EQ(concatMText({UnsafeMText("a"), UnsafeMText("b"), UnsafeMText("c")}).unMText, "abc");
  EXPECT_EQ(repeatMText(3, UnsafeMText("ab")).unMText, "ababab");
  EXPECT_EQ(mTextMaxChar(UnsafeMText("banana")), U'n');
  EXPECT_EQ(mTextMinChar(UnsafeMText("banana")), U'a');
  EXPECT_EQ(mTextFirstChar(UnsafeMText("")), std::nullopt);
  // Two characters, although the text takes five bytes in UTF-8.
  EXPECT_EQ(mTextLength(UnsafeMText("a\U0001F600")), 2u);
}

}  // namespace text_test
}  // namespace
}  // namespace tarvek::michelson

#include "tarvek/tezos/core.hpp"

namespace tarvek::michelson {
namespace {
namespace text_test {

TEST(MText, ChainIdMText) {
  EXPECT_EQ(chainIdMText(tezos::dummyChainId()).unMText, "NetXH12Aer3be93");
}

}  // namespace text_test
}  // namespace
}  // namespace tarvek::michelson

namespace tarvek::michelson {
namespace {
namespace text_test {

TEST(MText, JsonAndHash) {
  EXPECT_EQ(util::encodeCompact(toJSONMText(UnsafeMText("abc"))), "\"abc\"");
  std::string out;
  toEncodingMText(out, UnsafeMText(""));
  EXPECT_EQ(out, "\"\"");
  // The string is reused, so it is cleared to keep earlier output out of the next comparison.
  out.clear();
  toEncodingListMText(out, {UnsafeMText("a"), UnsafeMText("b")});
  EXPECT_EQ(out, "[\"a\",\"b\"]");
  EXPECT_EQ(util::encodeCompact(toJSONListMText({})), "[]");
  MText tricky = UnsafeMText("\"\\\n");
  out.clear();
  toEncodingMText(out, tricky);
  // A quote, a backslash and a newline each need a JSON escape, and must come back unchanged after
  // a round trip.
  EXPECT_EQ(*parseJSONMText(util::JsonCursor(*util::parseJson(out))), tricky);
  auto fail = [](const char* text) {
    util::Json j = *util::parseJson(text);
    auto r = parseJSONMText(util::JsonCursor(j));
    return r ? std::string("<ok>") : r.error().text();
  };
  EXPECT_EQ(fail("42"), "Error in $: parsing Text failed, expected String, but encountered Number");
  // JSON decoding turns the escape into a real tab first, and the character rule then refuses it.
  EXPECT_EQ(fail("\"a\\tb\""), "Error in $: Invalid character in string literal: \t");
  EXPECT_EQ(fail("\"\\u00e9\""), "Error in $: Invalid character in string literal: \u00e9");
  // JSON decoding leaves a backslash and an n, and these aren't unescaped a second time as a
  // Michelson literal.
  EXPECT_EQ(parseJSONMText(util::JsonCursor(*util::parseJson("\"a\\\\nb\"")))->unMText, "a\\nb");
  util::Json list = *util::parseJson("[\"a\",1]");
  // The path in the message points at the element that failed, counted from zero.
  EXPECT_EQ(parseJSONListMText(util::JsonCursor(list)).error().text(),
            "Error in $[1]: parsing Text failed, expected String, but encountered Number");
  EXPECT_EQ(std::hash<MText>()(UnsafeMText("x")), std::hash<MText>()(UnsafeMText("x")));
}

}  // namespace text_test
}  // namespace
}  // namespace tarvek::michelson

namespace tarvek::michelson {
namespace {
namespace text_test {

TEST(MText, ReadersAndLabels) {
  auto r = mTextCLReader();
  EXPECT_EQ(r.clMetavar, "MICHELSON STRING");
  EXPECT_EQ(r.clReader("ok")->unMText, "ok");
  EXPECT_EQ(mkMTextOrFailFromLabel(util::Label<"name">{}).unMText, "name");
}

}  // namespace text_test
}  // namespace
}  // namespace tarvek::michelson
