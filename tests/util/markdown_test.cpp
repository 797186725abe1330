/*
 * Pins the exact text produced by the Markdown builders, mostly through tables of a built value
 * and its expected string. Anchors get the closest look: escaping happens when a tag or link is
 * rendered, so both must agree on the name. The remaining tests cover a header level that fails
 * only when read and a builder made of very many appended pieces.
 */
#include "tarvek/util/markdown.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"

namespace {
namespace markdown_test {

using namespace tarvek::util;

std::string text(const MarkdownBuilder& m) { return m.toText(); }

TEST(Markdown, Builders) {
  struct Case {
    MarkdownBuilder got;
    std::string want;
  };
  // Header levels give that many '#' signs with no upper limit at six; zero and negative levels
  // give none but keep the space. Contents entries indent two spaces for each level past 2, so
  // level 5 gives 2 * (5 - 2) = 6, and lower levels give none. INT64_MIN guards that calculation
  // against overflow. Titles, link texts and targets go through unescaped.
  const Case cases[] = {
      {markdownHeader(HeaderLevel(1), "Storage"), "# Storage\n\n"},
      {markdownHeader(HeaderLevel(3), "Storage"), "### Storage\n\n"},
      {markdownHeader(HeaderLevel(0), "Storage"), " Storage\n\n"},
      {markdownHeader(HeaderLevel(-4), "Storage"), " Storage\n\n"},
      {markdownHeader(HeaderLevel(8), "S"), "######## S\n\n"},
      {markdownHeader(deeperHeaderLevel(HeaderLevel(2)), "S"), "### S\n\n"},
      {markdownBold(""), "****"},
      {markdownBold("a*b"), "**a*b**"},
      {markdownItalic("x"), "*x*"},
      {markdownCode("a`b"), "`a`b`"},
      {markdownComment("a\n-->b"), "<!---\na\n-->b\n-->"},
      {markdownLabel("Parameter"), "**Parameter:**"},
      {markdownLabelledText("Parameter", "unit"), "**Parameter:** unit"},
      {markdownAnchorTag(Anchor{""}), "<a name=\"\"></a>\n\n"},
      {markdownAnchorTag(std::string("a \"b\"")), "<a name=\"a-\"b\"\"></a>\n\n"},
      {markdownContentsEntry(HeaderLevel(1), "T", std::string("a b")), "- [T](#a-b)\n"},
      {markdownContentsEntry(HeaderLevel(2), "T", std::string("x")), "- [T](#x)\n"},
      {markdownContentsEntry(HeaderLevel(0), "T", std::string("x")), "- [T](#x)\n"},
      {markdownContentsEntry(HeaderLevel(INT64_MIN), "T", std::string("x")), "- [T](#x)\n"},
      {markdownContentsEntry(HeaderLevel(3), "T", std::string("x")), "  - [T](#x)\n"},
      {markdownContentsEntry(HeaderLevel(5), "T", std::string("x")), "      - [T](#x)\n"},
      {markdownLink("", ""), "[]()"},
      {markdownLink("a[b]", "u(v))"), "[a[b]](u(v)))"},
      {markdownAnchorLink("t", std::string("f(x) 1.a-b")), "[t](#flparenxrparen-1.a-b)"},
      {markdownAnchorLink("t", Anchor{""}), "[t](#)"},
      {markdownSeparator(), "---\n\n"},
      {markdownCollapsible("", ""), "<p>\n<details>\n  <summary><b></b></summary>\n\n</details>\n</p>"},
      {markdownCollapsible("T", "a\nb") + markdownCollapsible("U", "c"),
       "<p>\n<details>\n  <summary><b>T</b></summary>\na\nb\n</details>\n</p>"
       "<p>\n<details>\n  <summary><b>U</b></summary>\nc\n</details>\n</p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(c.got), c.want);
}

TEST(Markdown, EscapeAnchor) {
  struct Case {
    std::string in, out;
  };
  // Spaces become dashes and some punctuation becomes words, while characters past U+007F become
  // 'c' and the decimal code point: U+00E9 is 233, hence c233. U+007F itself stays, so U+0080 is
  // the first to change.
  const Case cases[] = {
      {"Foo Bar", "Foo-Bar"},
      {"f(x, y)", "flparenxcomma-yrparen"},
      {"a-b", "a-b"},
      {"a b", "a-b"},
      {"#", "hash"},
      {":;[]{}", "colonsemicolonlbracketrbracketlbracerbrace"},
      {"\u00e9", "c233"},
      {"\U0001F600", "c128512"},
      {"\u007f\u0080", "\u007fc128"},
      {"AZaz09._\"<>&/\\*~\n", "AZaz09._\"<>&/\\*~\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(escapeAnchor(c.in)), c.out) << c.in;
    // The tag and every link to the same anchor carry the same name.
    EXPECT_EQ(text(markdownAnchorTag(c.in)), "<a name=\"" + c.out + "\"></a>\n\n");
    EXPECT_EQ(text(markdownAnchorLink("x", c.in)), "[x](#" + c.out + ")");
  }
  // The anchor keeps its text unescaped.
  EXPECT_EQ(anchorOf(Anchor{"a b"}).text, "a b");
}

TEST(Markdown, ManualAnchor) {
  // The prefix is joined to the raw text; the space turns into a dash only when the anchor is
  // escaped.
  EXPECT_EQ(manualAnchor("").text, "manual-");
  EXPECT_EQ(manualAnchor("a b").text, "manual-a b");
  EXPECT_EQ(text(escapeAnchor(manualAnchor("a b"))), "manual-a-b");
}

TEST(Markdown, ForbiddenLevelRaisesOnlyWhenRead) {
  HeaderLevel bad = HeaderLevel::forbidden("no headers here");
  HeaderLevel deeper = deeperHeaderLevel(bad);  // handing it on does not fail
  EXPECT_TRUE(deeper.isForbidden());
  try {
    (void)markdownHeader(deeper, "x");
    FAIL();
  } catch (const InternalError& e) {
    // The message given to the original level survives the step to a deeper one.
    EXPECT_STREQ(e.what(), "no headers here");
  }
}

TEST(Markdown, LongAppendChainRendersAndFrees) {
  MarkdownBuilder m;
  // Even steps add "a" and odd steps "b". With 200000 pieces, rendering or freeing that recursed
  // once per piece could exhaust the stack.
  for (int i = 0; i < 200000; ++i) m += (i % 2 ? MarkdownBuilder("b") : MarkdownBuilder::literal("a"));
  EXPECT_EQ(m.size(), 200000u);
  std::string s = m.toText();
  EXPECT_EQ(s.substr(0, 4), "abab");
  MarkdownBuilder shared = m;
  // Dropping one holder must leave the copy's text intact.
  m = MarkdownBuilder();
  EXPECT_EQ(shared.toText(), s);
}

}  // namespace markdown_test
}  // namespace
