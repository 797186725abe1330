// White space, comments, punctuation, keywords and quoted view names.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "parser_test_util.hpp"
#include "tarvek/michelson/parser/common.hpp"
#include "tarvek/michelson/parser/lexer.hpp"
#include "tarvek/util/text.hpp"

namespace {
namespace parser_lexer_test {

namespace p = tarvek::michelson::parser;
using parser_test::run;
using parser_test::runThenFail;

// One table row: UTF-8 input and the complete text the harness returns for it, so a single
// comparison covers the outcome, the offset, consumed or empty, and the expected items.
struct Case {
  const char* input;
  const char* expected;
};

// Follows the skipper with a token that cannot match, so the second half of the result shows which
// hints the skipper left behind. "unknown parse error" there means it left none. Offsets count
// code points, because the harness decodes the input to UTF-32 first.
std::string skip(std::string_view in) {
  p::Unit u;
  return runThenFail([](p::Ctx& c, p::Unit&) { return p::skipSpaceAndComments(c); }, in, u);
}

// The white space characters: the ASCII controls from tab to carriage return, space, and the
// Unicode space separators.
TEST(ParserLexer, WhiteSpaceCharacters) {
  const char32_t spaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x2005,
                             0x200A, 0x202F, 0x205F, 0x3000};
  for (char32_t c = 0; c < 0x3100; ++c) {
    // The table lists only three members of the 0x2000 to 0x200A block, so the range test supplies
    // the rest, such as 0x2003.
    bool want = std::find(std::begin(spaces), std::end(spaces), c) != std::end(spaces) ||
                (c >= 0x2000 && c <= 0x200A);
    // The cast makes a failure print the code point as a number.
    EXPECT_EQ(p::isWhiteSpace(c), want) << static_cast<std::uint32_t>(c);
  }
  EXPECT_FALSE(p::isWhiteSpace(0x10FFFF));
  EXPECT_FALSE(p::isWhiteSpace(0xFEFF));
}

// Runs of spaces of every length, at every alignment, broken by other white space or ending
// in a word or at the end of the input, are skipped to their end.
TEST(ParserLexer, LongRunsOfSpaces) {
  for (std::size_t lead = 0; lead < 5; ++lead) {
    for (std::size_t len = 0; len < 13; ++len) {
      for (const char* tail : {"x", "", "\t  x", "\n     \u3000 x"}) {
        // The leading letters shift where the run starts, and setting the offset to lead puts the
        // skipper on the first space. With lead 2, len 3 and the tail "\t  x", skipping starts at
        // 2 and must stop at 2 + 3 + 3 = 8.
        std::string in = std::string(lead, 'a') + std::string(len, ' ') + tail;
        std::u32string text = tarvek::util::decodeUtf8(in);
        p::Ctx c(text);
        c.offset = lead;
        ASSERT_TRUE(p::skipSpaceAndComments(c));
        // Neither the lead nor the spaces contain an x, so the first x marks the end of the run.
        // The empty tail has none, and the skipper must then stop at the end of the text.
        std::size_t end = text.find(U'x');
        EXPECT_EQ(c.offset, end == std::u32string::npos ? text.size() : end) << lead << " " << len << " " << tail;
      }
    }
  }
}

TEST(ParserLexer, SpaceConsumer) {
  const Case cases[] = {
      {"", "ok@0 then fail@0 empty: unknown parse error"},
      {"  \t\r\n\f\v\u00a0\u3000x", "ok@9 then fail@9 empty: unknown parse error"},
      {"\u200bx", "ok@0 then fail@0 empty: unknown parse error"},
      {"\ufeff", "ok@0 then fail@0 empty: unknown parse error"},
      {"#", "ok@1 then fail@1 empty: expecting ';' or white space"},
      {"# note\r\nx", "ok@8 then fail@8 empty: expecting ';'"},
      {"# a\rb", "ok@5 then fail@5 empty: expecting ';' or white space"},
      {"/**/x", "ok@4 then fail@4 empty: expecting ';'"},
      {"/* /* */ */", "ok@9 then fail@9 empty: expecting ';'"},
      {"/ x", "ok@0 then fail@0 empty: unknown parse error"},
      {"# c\n; ;", "ok@6 then fail@6 empty: unknown parse error"},
      {"/* c */;x", "ok@8 then fail@8 empty: unknown parse error"},
      {"; # c", "ok@0 then fail@0 empty: unknown parse error"},
      {"# a\n;# b\n;x", "ok@10 then fail@10 empty: unknown parse error"},
      {"# a\n;# b", "ok@8 then fail@8 empty: expecting ';'"},
      {"# /* x\ny", "ok@7 then fail@7 empty: expecting ';'"},
      {"/* # */ y", "ok@8 then fail@8 empty: expecting ';'"},
      {"/* \U0001F600 */x", "ok@7 then fail@7 empty: expecting ';'"},
      {"/*", "fail@2 consumed: unexpected end of input | expecting \"*/\""},
      {"/*/", "fail@3 consumed: unexpected end of input | expecting \"*/\""},
      {"/* abc", "fail@6 consumed: unexpected end of input | expecting \"*/\""},
      {"# a\n; /* b", "fail@10 consumed: unexpected end of input | expecting \"*/\""},
  };
  for (const auto& k : cases) EXPECT_EQ(skip(k.input), k.expected) << k.input;
}

TEST(ParserLexer, LongCommentChainsRunWithoutRecursion) {
  std::string in;
  // Each round adds five characters, so the x sits at offset 1000000. A skipper that called itself
  // per comment would need 200000 nested calls here.
  for (int i = 0; i < 200000; ++i) in += "# c\n;";
  in += "x";
  EXPECT_EQ(skip(in), "ok@" + std::to_string(in.size() - 1) + " then fail@" +
                          std::to_string(in.size() - 1) + " empty: unknown parse error");
}

// Matches the literal and the space and comments after it, then shows the hints that remain.
std::string sym(std::u32string_view lit, std::string_view in) {
  p::Unit u;
  return runThenFail([lit](p::Ctx& c, p::Unit&) { return p::symbol(c, lit); }, in, u);
}

TEST(ParserLexer, Symbols) {
  EXPECT_EQ(sym(U";", "; DUP"), "ok@2 then fail@2 empty: unknown parse error");
  EXPECT_EQ(sym(U";", ";DUP"), "ok@1 then fail@1 empty: unknown parse error");
  EXPECT_EQ(sym(U";", "DUP"), "fail@0 empty: unexpected 'D' | expecting ';'");
  EXPECT_EQ(sym(U";", ""), "fail@0 empty: unexpected end of input | expecting ';'");
  EXPECT_EQ(sym(U"code", "cod"), "fail@0 empty: unexpected \"cod\" | expecting \"code\"");
  EXPECT_EQ(sym(U"code", "Code"), "fail@0 empty: unexpected \"Code\" | expecting \"code\"");
  // A symbol checks no word boundary, so "code" matches the front of "codex". Keywords, tested
  // further down, do check it.
  EXPECT_EQ(sym(U"code", "codex"), "ok@4 then fail@4 empty: unknown parse error");
  EXPECT_EQ(sym(U";", "; # c\n/* d */DUP"), "ok@13 then fail@13 empty: expecting ';'");
  // The semicolon has already been read when the comment turns out to be unclosed, so the failure
  // counts as consumed and is reported at the end of the input.
  EXPECT_EQ(sym(U";", "; /* d"), "fail@6 consumed: unexpected end of input | expecting \"*/\"");
  EXPECT_EQ(sym(U"", "  DUP"), "ok@2 then fail@2 empty: unknown parse error");
  EXPECT_EQ(sym(U"\U0001F600", "\U0001F600x"), "ok@1 then fail@1 empty: unknown parse error");
}

TEST(ParserLexer, Brackets) {
  auto intTok = [](p::Ctx& c, p::Unit&) { return p::symbol(c, U"int"); };
  auto par = [&](std::string_view in) {
    p::Unit u;
    return run([&](p::Ctx& c, p::Unit& o) { return p::parens(c, intTok, o); }, in, u);
  };
  EXPECT_EQ(par("(int)"), "ok@5");
  EXPECT_EQ(par("( int ) x"), "ok@8");
  EXPECT_EQ(par("(int"), "fail@4 consumed: unexpected end of input | expecting ')'");
  EXPECT_EQ(par("int)"), "fail@0 empty: unexpected 'i' | expecting '('");
  // Succeeds without reading anything. It clears the hints so that it reports none of its own, yet
  // the ';' hint from the comment after the opening brace still shows up in the last expectation
  // below.
  auto empty = [](p::Ctx& c, p::Unit&) {
    c.hints.clear();
    return true;
  };
  auto br = [&](std::string_view in) {
    p::Unit u;
    return run([&](p::Ctx& c, p::Unit& o) { return p::braces(c, empty, o); }, in, u);
  };
  EXPECT_EQ(br("{}"), "ok@2");
  EXPECT_EQ(br("{ # c\n }"), "ok@8");
  EXPECT_EQ(br("{ # c\n x"), "fail@7 consumed: unexpected 'x' | expecting ';' or '}'");
}

// A keyword needs a delimiter, white space, a block comment or the end of input after the word.
// The delimiter itself is not consumed, as "Unit)" ending at 4 shows.
std::string kw(std::u32string_view w, std::string_view in) {
  p::Unit u;
  return runThenFail([w](p::Ctx& c, p::Unit&) { return p::keyword(c, w); }, in, u);
}

TEST(ParserLexer, Keywords) {
  const char* delims = "expecting ')', ',', '.', ':', ';', ']', '{', '|', '}', or end of input";
  // The error points at 4, behind the word, but the failure is empty: the position went back to
  // the start, so another alternative such as LOOP_LEFT can still be tried.
  EXPECT_EQ(kw(U"LOOP", "LOOP_LEFT"), std::string("fail@4 empty: unexpected \"_L\" | ") + delims);
  EXPECT_EQ(kw(U"LOOP_LEFT", "LOOP_LEFT"),
            "ok@9 then fail@9 empty: expecting ')', ',', '.', ':', ';', ']', '{', '|', or '}'");
  EXPECT_EQ(kw(U"Unit", "Unit)"), "ok@4 then fail@4 empty: expecting ']', '{', or '}'");
  EXPECT_EQ(kw(U"DROP", "DROP;"),
            "ok@4 then fail@4 empty: expecting ')', ',', ']', '{', '|', or '}'");
  EXPECT_EQ(kw(U"DROP", "DROP#c"), std::string("fail@4 empty: unexpected \"#c\" | ") + delims);
  // A '#' directly after the word does not end it, but after a space it starts a line comment. A
  // block comment may follow the word directly.
  EXPECT_EQ(kw(U"DROP", "DROP #c"), "ok@7 then fail@7 empty: expecting ';' or white space");
  EXPECT_EQ(kw(U"DROP", "DROP/* c */ DUP"), "ok@12 then fail@12 empty: unknown parse error");
  EXPECT_EQ(kw(U"DROP", "DROP/* c */;"), "ok@11 then fail@11 empty: unknown parse error");
  EXPECT_EQ(kw(U"DROP", "DROP /* c */;"), "ok@13 then fail@13 empty: unknown parse error");
  // Even an unclosed comment rewinds the keyword, so this failure is empty where the same mistake
  // after a symbol is consumed.
  EXPECT_EQ(kw(U"DROP", "DROP/* c"),
            "fail@8 empty: unexpected end of input | expecting \"*/\"");
  EXPECT_EQ(kw(U"Unit", "unit"), "fail@0 empty: unexpected \"unit\" | expecting \"Unit\"");
  EXPECT_EQ(kw(U"Pair", "Pai"), "fail@0 empty: unexpected \"Pai\" | expecting \"Pair\"");
  EXPECT_EQ(kw(U"Pair", ""), "fail@0 empty: unexpected end of input | expecting \"Pair\"");
  EXPECT_EQ(kw(U"Unit", "Unit\u00a0x"), "ok@5 then fail@5 empty: unknown parse error");
  EXPECT_EQ(kw(U"Unit", "Unit\u3000x"), "ok@5 then fail@5 empty: unknown parse error");
  EXPECT_EQ(kw(U"Unit", "Unit\u200bx"),
            std::string("fail@4 empty: unexpected \"\u200bx\" | ") + delims);
  EXPECT_EQ(kw(U"Unit", "Unitx"), std::string("fail@4 empty: unexpected 'x' | ") + delims);
  // A delimiter hints the delimiters tried before it.
  EXPECT_EQ(kw(U"DROP", "DROP}"), "ok@4 then fail@4 empty: unknown parse error");
  EXPECT_EQ(kw(U"DROP", "DROP{"), "ok@4 then fail@4 empty: expecting '}'");
  // The full stop is tried last, so its hints name the other eight delimiters.
  EXPECT_EQ(kw(U"DROP", "DROP."),
            "ok@4 then fail@4 empty: expecting ')', ',', ':', ';', ']', '{', '|', or '}'");
  EXPECT_EQ(kw(U"DROP", "DROP\u00ff"), std::string("fail@4 empty: unexpected '\u00ff' | ") + delims);
}

std::string view(std::string_view in) {
  tarvek::michelson::internal::ViewName v;
  std::string r = run(p::viewNameToken, in, v);
  // The name is appended only on success; an empty name therefore leaves a trailing space after
  // the offset.
  return r + (r.rfind("ok", 0) == 0 ? " " + v.unViewName : "");
}

TEST(ParserLexer, ViewNames) {
  EXPECT_EQ(view("\"\""), "ok@2 ");
  EXPECT_EQ(view("\"a_B.9%@\" x"), "ok@10 a_B.9%@");
  // The longest accepted name has 31 characters, which with two quotes ends at 33. One more is
  // refused at 34, so the length is checked after the closing quote has been read.
  EXPECT_EQ(view(std::string("\"") + std::string(31, 'a') + "\""), "ok@33 " + std::string(31, 'a'));
  EXPECT_EQ(view(std::string("\"") + std::string(32, 'a') + "\""),
            "fail@34 consumed: Bad view name length of 32 characters, must not exceed 31 characters "
            "length");
  EXPECT_EQ(view("\"a b\""),
            "fail@5 consumed: Invalid characters in the view \"a b\", allowed characters set is "
            "[a-zA-Z0-9_.%@]");
  EXPECT_EQ(view("\"abc"), "fail@4 consumed: unexpected end of input | expecting '\"'");
  EXPECT_EQ(view("abc"), "fail@0 empty: unexpected 'a' | expecting '\"'");
  EXPECT_EQ(view("\"ab\")"), "ok@4 ab");
  // A delimiter must follow the closing quote. Unlike a keyword, the token does not rewind when it
  // is missing, so the failure is consumed.
  EXPECT_EQ(view("\"ab\"c"),
            "fail@4 consumed: unexpected 'c' | expecting ')', ',', '.', ':', ';', ']', '{', '|', "
            "'}', or end of input");
}

}  // namespace parser_lexer_test
}  // namespace
