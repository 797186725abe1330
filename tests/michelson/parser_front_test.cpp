// The front end: parse runner, source names, error items and the error report.
#include <gtest/gtest.h>

#include "tarvek/michelson/parser.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace parser_front_test {

namespace p = tarvek::michelson::parser;
namespace k = tarvek::michelson::parser::kernel;
namespace m = tarvek::michelson;
using tarvek::util::show;

// These three helpers build error items by hand, so the report tests can lay out an error without
// running a parse. The kind decides how the text is shown: tokens are quoted, labels are printed
// as they stand, and the end of input carries no text at all.
k::OwnedItem tok(std::u32string s) { return k::OwnedItem{k::ItemKind::Tokens, std::move(s)}; }
k::OwnedItem lab(std::u32string s) { return k::OwnedItem{k::ItemKind::Label, std::move(s)}; }
k::OwnedItem eoi() { return k::OwnedItem{k::ItemKind::EndOfInput, {}}; }

// Since `exp` is a set, repeated items collapse and the order written in a test is lost; a report
// lists them in the set's order.
p::ParseError trivial(std::size_t off, std::optional<k::OwnedItem> unexp,
                      std::set<k::OwnedItem> exp) {
  p::ParseError e;
  e.offset = off;
  e.unexpected = std::move(unexp);
  e.expected = std::move(exp);
  return e;
}

// Error offsets count code points of `input`, from 0, since the text is a `std::u32string` and not
// UTF-8 bytes.
p::ParseErrorBundle bundle(std::u32string input, std::string name,
                           std::vector<p::ParseError> errs) {
  p::ParseErrorBundle b;
  b.input = std::move(input);
  b.sourceName = std::move(name);
  b.errors = std::move(errs);
  return b;
}

// Eleven lines of five characters, newline included, take offsets 0 to 54, so the last line starts
// at offset 55 and has the two-digit number 12.
std::u32string twelveLines() {
  std::u32string s;
  for (int i = 1; i < 12; ++i) s += U"line\n";
  s += U"abcdxyz";
  return s;
}

TEST(ParserReport, OneError) {
  auto b = bundle(twelveLines(), "a.tz", {trivial(59, tok(U"x"), {lab(U"string"), lab(U"integer")})});
  EXPECT_EQ(p::renderErrorBundle(b),
            "a.tz:12:5:\n"
            "   |\n"
            "12 | abcdxyz\n"
            "   |     ^\n"
            "unexpected 'x'\n"
            "expecting integer or string\n");
  // Without a source name the report starts at the line number, with no leading colon.
  b.sourceName.clear();
  EXPECT_EQ(p::renderErrorBundle(b).substr(0, 6), "12:5:\n");
}

TEST(ParserReport, TwoErrorsAndEndOfInput) {
  auto b = bundle(U"ab\n", "f",
                  {trivial(0, tok(U"a"), {lab(U"nat"), lab(U"int"), lab(U"key"), tok(U"("),
                                          lab(U"int")}),
                   trivial(3, eoi(), {})});
  // Each error gets its own position and source excerpt, with a blank line between the two. An
  // error with no expected items has no "expecting" line.
  EXPECT_EQ(p::renderErrorBundle(b),
            "f:1:1:\n"
            "  |\n"
            "1 | ab\n"
            "  | ^\n"
            "unexpected 'a'\n"
            "expecting '(', int, key, or nat\n"
            "\n"
            "f:2:1:\n"
            "  |\n"
            "2 | <empty line>\n"
            "  | ^\n"
            "unexpected end of input\n");
}

TEST(ParserReport, CaretsClippedAndTabs) {
  // Carets cover the unexpected text but go at most one column past the line. From column 10 of a
  // 12-character line there is room for four, enough for "abcd"; in the 10-character line below,
  // the three of "abc" are cut to two.
  auto b = bundle(U"123456789abc", "", {trivial(9, tok(U"abcd"), {})});
  EXPECT_EQ(p::renderErrorBundle(b), "1:10:\n  |\n1 | 123456789abc\n  |          ^^^^\nunexpected \"abcd\"\n");
  b = bundle(U"123456789a", "", {trivial(9, tok(U"abc"), {})});
  EXPECT_EQ(p::renderErrorBundle(b), "1:10:\n  |\n1 | 123456789a\n  |          ^^\nunexpected \"abc\"\n");
  // A tab advances to the next multiple of eight columns, so offset 1 is column 9, and the excerpt
  // prints eight spaces in its place to keep the caret aligned.
  b = bundle(U"\tx", "", {trivial(1, tok(U"x"), {})});
  EXPECT_EQ(p::renderErrorBundle(b), "1:9:\n  |\n1 |         x\n  |         ^\nunexpected 'x'\n");
}

TEST(ParserReport, ItemTexts) {
  EXPECT_EQ(p::errorItemText(tok(U" ")), "space");
  EXPECT_EQ(p::errorItemText(tok(U"\n")), "newline");
  EXPECT_EQ(p::errorItemText(tok(U"\u00a0")), "non-breaking space");
  EXPECT_EQ(p::errorItemText(tok(U"\x7f")), "delete");
  // The two-character line ending has a name of its own. Other longer texts are put in double
  // quotes, where a tab is spelled out but an inner space stays a space.
  EXPECT_EQ(p::errorItemText(tok(U"\r\n")), "crlf newline");
  EXPECT_EQ(p::errorItemText(tok(U"a\tb c")), "\"a<tab>b c\"");
  EXPECT_EQ(p::errorItemText(eoi()), "end of input");
  EXPECT_EQ(p::errorItemText(lab(U"value")), "value");
  // With neither an unexpected nor an expected item there is nothing to list, so a fixed text
  // stands in; a fancy error without messages has a different one.
  p::ParseError none;
  EXPECT_EQ(p::errorMessageBlock(none), "unknown parse error\n");
  p::ParseError fancy;
  fancy.fancy = true;
  EXPECT_EQ(p::errorMessageBlock(fancy), "unknown fancy parse error\n");
  // The messages go in as the reverse of the order they are printed in, which shows that the set
  // sorts them: plain text first, then the custom errors by their own order.
  fancy.messages.insert(k::MessageItem<p::CustomParserException>{
      p::CustomParserException{p::ExcessFieldAnnotation{}}});
  fancy.messages.insert(k::MessageItem<p::CustomParserException>{
      p::CustomParserException{p::StringLiteralException{p::InvalidChar{U'\n'}}}});
  fancy.messages.insert(k::MessageItem<p::CustomParserException>{std::u32string(U"boom")});
  EXPECT_EQ(p::errorMessageBlock(fancy),
            "boom\ninvalid character '\n'\nexcess field annotation\n");
}

TEST(ParserErrorItems, OrderAndDebugText) {
  using C = p::CustomParserException;
  // `esc` picks the kind of string literal error: a bad escape sequence or a bad character.
  auto slc = [](char32_t ch, bool esc) {
    return esc ? C{p::StringLiteralException{p::InvalidEscapeSequence{ch}}}
               : C{p::StringLiteralException{p::InvalidChar{ch}}};
  };
  // The kind is compared before the character: an escape error with 'z' still sorts before a
  // character error with 'a'.
  EXPECT_TRUE(p::compareCustomParserException(slc(U'z', true), slc(U'a', false)) < 0);
  EXPECT_TRUE(p::compareCustomParserException(slc(U'a', false), slc(U'b', false)) < 0);
  // Characters compare by code point. In UTF-16 units the emoji would start with 0xD83D and sort
  // below 0xFFFD.
  EXPECT_TRUE(p::compareCustomParserException(slc(U'\U0001F600', false), slc(U'\uFFFD', false)) > 0);
  C tooLong{p::ViewNameException{tarvek::michelson::internal::BadViewTooLong{100}}};
  C illegal{p::ViewNameException{tarvek::michelson::internal::BadViewIllegalChars{""}}};
  C odd{p::OddNumberBytesException{}};
  C excess{p::ExcessFieldAnnotation{}};
  // This chain fixes the order of the kinds, and with it the order of messages in a report: string
  // literal, view name too long, view name with illegal characters, odd number of bytes, excess
  // annotation.
  EXPECT_TRUE(p::compareCustomParserException(slc(U'a', false), tooLong) < 0);
  EXPECT_TRUE(p::compareCustomParserException(tooLong, illegal) < 0);
  EXPECT_TRUE(p::compareCustomParserException(illegal, odd) < 0);
  EXPECT_TRUE(p::compareCustomParserException(odd, excess) < 0);
  EXPECT_TRUE(p::eqCustomParserException(odd, C{p::OddNumberBytesException{}}));
  C ab{p::ViewNameException{tarvek::michelson::internal::BadViewIllegalChars{"ab"}}};
  C abc{p::ViewNameException{tarvek::michelson::internal::BadViewIllegalChars{"abc"}}};
  C b{p::ViewNameException{tarvek::michelson::internal::BadViewIllegalChars{"b"}}};
  // Names compare character by character, not by length: "ab" precedes "abc" as its prefix, while
  // the shorter "b" follows it.
  EXPECT_TRUE(p::compareCustomParserException(ab, abc) < 0);
  EXPECT_TRUE(p::compareCustomParserException(b, abc) > 0);

  EXPECT_EQ(show(slc(U'\n', false)), "StringLiteralException (InvalidChar '\\n')");
  // At precedence 11, that of a constructor's argument, a value with fields is put in parentheses;
  // one without fields, like `odd` below, is not.
  EXPECT_EQ(tarvek::util::showPrec(11, slc(U'\n', false)),
            "(StringLiteralException (InvalidChar '\\n'))");
  EXPECT_EQ(show(p::StringLiteralParserException{p::InvalidChar{U'\''}}), "InvalidChar '\\''");
  // Characters beyond ASCII are escaped by their decimal code: U+00E9 is 233.
  EXPECT_EQ(show(p::StringLiteralParserException{p::InvalidChar{U'\u00e9'}}), "InvalidChar '\\233'");
  EXPECT_EQ(tarvek::util::showPrec(11, odd), "OddNumberBytesException");
  EXPECT_EQ(show(C{p::ViewNameException{tarvek::michelson::internal::BadViewTooLong{40}}}),
            "ViewNameException (BadViewTooLong 40)");
  EXPECT_EQ(p::customErrorText(slc(U'q', true)), "invalid escape sequence '\\q'");
  EXPECT_EQ(p::customErrorText(odd), "odd number bytes");
}

TEST(ParserSource, RenderingAndDebugText) {
  using S = p::MichelsonSource;
  // Just the exact names "<stdin>" and "<cli>" are replaced. Another case or a leading space keeps
  // the name as it is, and so does a file that happens to be called "<stdin>".
  EXPECT_EQ(p::renderMichelsonSource(S(p::MSName{"<stdin>"})), "<user input>");
  EXPECT_EQ(p::renderMichelsonSource(S(p::MSName{"<cli>"})), "<user input via CLI>");
  EXPECT_EQ(p::renderMichelsonSource(S(p::MSName{"<CLI>"})), "<CLI>");
  EXPECT_EQ(p::renderMichelsonSource(S(p::MSName{" <cli>"})), " <cli>");
  EXPECT_EQ(p::renderMichelsonSource(S(p::MSFile{"<stdin>"})), "<stdin>");
  // Sources are compared by what they store, not by how they are rendered.
  EXPECT_NE(S(p::MSName{"<user input>"}), S(p::MSName{"<stdin>"}));
  // A default source is the unspecified one: it renders as nothing, yet differs from a source with
  // an empty name.
  EXPECT_EQ(p::renderMichelsonSource(S()), "");
  EXPECT_NE(S(), S(p::MSName{""}));
  p::SrcLoc loc{"pkg", "Mod", "src/entry", 12, 5, 12, 30};
  EXPECT_EQ(p::renderMichelsonSource(S(p::MSCode{loc})), "src/entry:12:5");
  p::SrcLoc loc2 = loc;
  // The end column is not rendered but still takes part in equality.
  loc2.srcLocEndCol = 31;
  EXPECT_NE(S(p::MSCode{loc}), S(p::MSCode{loc2}));
  EXPECT_EQ(show(S(p::MSFile{"a.tz"})), "MSFile \"a.tz\"");
  EXPECT_EQ(tarvek::util::showPrec(11, S(p::MSFile{"a.tz"})), "(MSFile \"a.tz\")");
  EXPECT_EQ(tarvek::util::showPrec(11, S()), "MSUnspecified");
  EXPECT_EQ(show(S(p::MSCode{loc})),
            "MSCode (SrcLoc {srcLocPackage = \"pkg\", srcLocModule = \"Mod\", srcLocFile = "
            "\"src/entry\", srcLocStartLine = 12, srcLocStartCol = 5, srcLocEndLine = 12, "
            "srcLocEndCol = 30})");
  EXPECT_EQ(show(S(p::MSName{"a\"b\\"})), "MSName \"a\\\"b\\\\\"");
}

TEST(ParserRunner, TypesToTheEnd) {
  auto ok = m::parseUntypedType(p::MSName{"t"}, "pair int nat");
  ASSERT_TRUE(ok);
  // The type itself is complete after "int"; the parse fails because the runner requires the end
  // of input there, at offset 3, column 4.
  auto bad = m::parseUntypedType(p::MSFile{"in.tz"}, "int)");
  ASSERT_FALSE(bad);
  EXPECT_EQ(p::buildParserException(bad.error()),
            "in.tz:1:4:\n"
            "  |\n"
            "1 | int)\n"
            "  |    ^\n"
            "unexpected ')'\n"
            "expecting ':', ']', '{', '}', or end of input\n");
  // The offset is 4, after "int ", and the unexpected item holds one decoded character, not both
  // emojis.
  auto astral = m::parseRawType(p::MSUnspecified{}, "int \U0001F600\U0001F600");
  ASSERT_FALSE(astral);
  ASSERT_EQ(astral.error().errors.size(), 1u);
  EXPECT_EQ(astral.error().errors[0].offset, 4u);
  EXPECT_EQ(astral.error().errors[0].unexpected->text, U"\U0001F600");
  // Unlike a value text, a type text may not start with a blank, so the error is at the very first
  // character.
  auto tab = m::parseUntypedType(p::MSUnspecified{}, "\tint");
  ASSERT_FALSE(tab);
  EXPECT_EQ(p::buildParserException(tab.error()).substr(0, 4), "1:1:");
  // The same text fails in the same way under two names, and the exceptions differ by their source
  // alone.
  auto two = m::parseUntypedType(p::MSName{"x"}, "int )");
  auto three = m::parseUntypedType(p::MSName{"y"}, "int )");
  ASSERT_FALSE(two);
  ASSERT_FALSE(three);
  EXPECT_FALSE(p::eqParserException(two.error(), three.error()));
  EXPECT_EQ(show(two.error()).substr(0, 17), "ParserException (");
  EXPECT_EQ(tarvek::util::showPrec(11, two.error()).substr(0, 18), "(ParserException (");
  // An exception survives the trip through `std::exception_ptr` unchanged, while a pointer to
  // another exception type gives an empty result.
  auto ex = p::parserExceptionToException(two.error());
  auto back = p::parserExceptionFromException(ex);
  ASSERT_TRUE(back);
  EXPECT_TRUE(p::eqParserException(*back, two.error()));
  EXPECT_FALSE(p::parserExceptionFromException(std::make_exception_ptr(std::runtime_error("x"))));
}

// Blanks and comments before a value are skipped as before a contract's first block; positions
// stay those of the text as given.
TEST(ParserRunner, AValueTextMayStartWithBlanksAndComments) {
  auto bare = m::parseUntypedValue(p::MSName{"v"}, "Pair 1 { 2 }");
  ASSERT_TRUE(bare);
  for (const char* text : {" Pair 1 { 2 }", "\n\tPair 1 { 2 }", "# c\nPair 1 { 2 }", "/* c */Pair 1 { 2 }",
                           "# a\n /* b\n */ ; Pair 1 { 2 } # d"}) {
    // The last text also has a stray ';' before the value and a comment after it; both are
    // skipped.
    auto v = m::parseUntypedValue(p::MSName{"v"}, text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(show(*v), show(*bare)) << text;
  }
  auto bad = m::parseUntypedValue(p::MSName{"v"}, "# c\n  (Pair 1");
  ASSERT_FALSE(bad);
  EXPECT_EQ(p::buildParserException(bad.error()).substr(0, 6), "v:2:10");
  // The comment is consumed before the value is found missing, so the error is at the end, after
  // five characters.
  auto empty = m::parseUntypedValue(p::MSName{"v"}, "  # c");
  ASSERT_FALSE(empty);
  EXPECT_EQ(p::buildParserException(empty.error()).substr(0, 5), "v:1:6");
}

TEST(ParserRunner, SourcePositionsAreZeroBased) {
  // Offset 7 is the 'z'. The two blanks bring the column to 2 and the tab moves it on to 8, so the
  // position is 2:8 from zero where a report would print 3:9.
  std::u32string in = U"a\nb\n  \tz";
  p::Ctx c(in);
  c.offset = 7;
  auto pos = m::currentSrcPos(c);
  EXPECT_EQ(pos.srcLine.unPos, 2u);
  EXPECT_EQ(pos.srcCol.unPos, 8u);
  // Moving the offset back must give the earlier position again, so the result may not depend on
  // the last one asked for.
  c.offset = 2;
  pos = m::currentSrcPos(c);
  EXPECT_EQ(pos.srcLine.unPos, 1u);
  EXPECT_EQ(pos.srcCol.unPos, 0u);
}

}  // namespace parser_front_test
}  // namespace
