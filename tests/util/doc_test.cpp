// Layout rules of the document engine: the fit rule, indentation, empty joins, one-line mode,
// code-point widths and large inputs.
#include "tarvek/util/doc.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tarvek::util {
namespace {
namespace doc_test {

std::string rep(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One document with both of its renderings: pretty is the layout at the default width, oneLine the
// text with breaks flattened. Keeping them side by side shows where the two modes differ in more
// than line feeds.
struct LayoutCase {
  const char* name;
  Doc doc;
  std::string pretty;
  std::string oneLine;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, RendersAsExpected) {
  const auto& c = GetParam();
  EXPECT_EQ(renderPretty(c.doc), c.pretty);
  EXPECT_EQ(renderOneLine(c.doc), c.oneLine);
}

// Joins the words with vsep and no surrounding group, so the breaks are real line feeds in the
// pretty layout and single spaces in one-line mode.
Doc words(std::initializer_list<const char*> ws) {
  std::vector<Doc> ds;
  for (const char* w : ws) ds.push_back(text(w));
  return vsep(ds);
}

// Most widths here are chosen around the default of 80 columns. A group stays flat when its text
// and whatever follows up to the next possible break fit: 39 + 1 + 40 is exactly 80 and fits,
// while 41 in place of 40 breaks. In RestOfLineCounts the group alone needs 78 columns, but the
// trailing xyz makes 81. In RestEndsAtPendingGroupBreak the x lands on column 80 and the later
// group can still break before y, so the first group stays flat.
std::vector<LayoutCase> layoutCases() {
  // InnerGroupDecidesAfresh needs 60 + 1 + 10 + 1 + 10 = 82 columns, so the outer group breaks;
  // the inner one then starts on a new line, needs only 21 and stays flat. SoftlineWraps decides
  // at each gap: 50 + 1 + 29 fills 80 columns, so only the gap before y breaks.
  const std::string a39 = rep("a", 39), b40 = rep("b", 40), b41 = rep("b", 41);
  // These letters take two bytes each but one column. e39, a space and e40 make 159 bytes and
  // exactly 80 columns, so the case stays flat only if width is counted in code points.
  const std::string e40 = rep("\xC3\xA9", 40), e39 = rep("\xC3\xA9", 39);
  // Padding from spaces, fill, fillBreak and indent belongs to the layout and vanishes in one-line
  // mode, whereas blanks inside a text stay. A hardline likewise leaves nothing there, hence "a
  // bc". In FillBreakTooWide the six letters exceed the width of 3, so the following text moves to
  // a new line at column 3. ListBroken would need 88 columns, so it breaks, with the comma under
  // the opening bracket at column 5.
  return {
      {"Exactly80StaysFlat", group(catLine(text(a39), text(b40))), a39 + " " + b40,
       a39 + " " + b40},
      {"Column81Breaks", group(catLine(text(a39), text(b41))), a39 + "\n" + b41,
       a39 + " " + b41},
      {"RestOfLineCounts", group(catLine(text(a39), text(rep("b", 38)))) + text("xyz"),
       a39 + "\n" + rep("b", 38) + "xyz", a39 + " " + rep("b", 38) + "xyz"},
      {"RestEndsAtNextBreak",
       catLine(group(catLine(text(a39), text(b40))), text(rep("c", 100))),
       a39 + " " + b40 + "\n" + rep("c", 100), a39 + " " + b40 + " " + rep("c", 100)},
      {"RestEndsAtPendingGroupBreak",
       group(catLine(text(a39), text(rep("b", 39)))) + group(catBreak(text("x"), text("y"))),
       a39 + " " + rep("b", 39) + "x\ny", a39 + " " + rep("b", 39) + "xy"},
      {"CodePointWidthFits", group(catLine(text(e39), text(e40))), e39 + " " + e40,
       e39 + " " + e40},
      {"CodePointWidthBreaks", group(catLine(text(e40), text(e40))), e40 + "\n" + e40,
       e40 + " " + e40},
      {"LinebreakIsNothingWhenFlat", group(catBreak(text("a"), text("b"))), "ab", "ab"},
      {"UngroupedLinesBreak", catLine(text("a"), text("b")), "a\nb", "a b"},
      {"Nest", text("a") + nest(2, catLine(text("b"), text("c"))), "ab\n  c", "ab c"},
      {"NestOnlyAffectsLaterBreaks", nest(4, catLine(text("a"), nest(2, catLine(text("b"), text("c"))))),
       "a\n    b\n      c", "a b c"},
      {"Align", text("xx ") + align(words({"a", "b"})), "xx a\n   b", "xx a b"},
      {"AlignInsideNest", nest(2, catLine(text("x"), text("y ") + align(words({"a", "b"})))),
       "x\n  y a\n    b", "x y a b"},
      {"Hang", text("x") + hang(2, words({"a", "b", "c"})), "xa\n   b\n   c", "xa b c"},
      {"Indent", text("x") + indent(2, words({"a", "b"})), "x  a\n   b", "xa b"},
      {"SpacesDroppedOneLine", text("a") + spaces(3) + text("b"), "a   b", "ab"},
      {"FillPads", fill(9, text("Actual:")) + text("|"), "Actual:  |", "Actual:|"},
      {"FillExactWidthAddsNothing", fill(9, text("Expected:")) + text("|"), "Expected:|",
       "Expected:|"},
      {"FillBreakTooWide", fillBreak(3, text("abcdef")) + text("x"), "abcdef\n   x", "abcdefx"},
      {"FillBreakShort", fillBreak(4, text("ab")) + text("x"), "ab  x", "abx"},
      {"ColumnSeesCurrentColumn",
       text("abc") + column([](int k) { return text(std::to_string(k)); }), "abc3", "abc3"},
      {"NestingSeesIndent",
       nest(3, catLine(text("a"), nesting([](int i) { return text(std::to_string(i)); }))),
       "a\n   3", "a 0"},
      {"HardlineForcesGroupToBreak", group(catLine(text("a"), text("b")) + hardline() + text("c")),
       "a\nb\nc", "a bc"},
      {"SoftlineWraps", fillSep({text(rep("w", 50)), text(rep("x", 29)), text("y"), text("z")}),
       rep("w", 50) + " " + rep("x", 29) + "\ny z", rep("w", 50) + " " + rep("x", 29) + " y z"},
      {"SoftbreakWraps", text(rep("a", 80)) + softbreak() + text("b"), rep("a", 80) + "\nb",
       rep("a", 80) + "b"},
      {"ListFlat", list({text("1"), text("2"), text("3")}), "[1,2,3]", "[1,2,3]"},
      {"ListBroken", text("xs = ") + list({text(rep("a", 40)), text(rep("b", 40))}),
       "xs = [" + rep("a", 40) + "\n     ," + rep("b", 40) + "]",
       "xs = [" + rep("a", 40) + "," + rep("b", 40) + "]"},
      {"EncloseSepNoneAndOne", catSpace(tupled({}), tupled({text("x")})), "() (x)", "() (x)"},
      {"FlatAlt", group(flatAlt(text("broken"), text("flat"))), "flat", "flat"},
      {"TextWithLineFeedIsOnePiece", group(catLine(text("a\nb"), text("c"))), "a\nb c", "a\nb c"},
      {"InnerGroupDecidesAfresh",
       group(catLine(text(rep("a", 60)), group(catLine(text(rep("b", 10)), text(rep("c", 10)))))),
       rep("a", 60) + "\n" + rep("b", 10) + " " + rep("c", 10),
       rep("a", 60) + " " + rep("b", 10) + " " + rep("c", 10)},
      {"BlankLineKeepsIndentation", nest(2, catLine(text("a"), line() + text("b"))), "a\n  \n  b",
       "a  b"},
      {"Enclosers",
       hsep({parens(text("p")), brackets(text("b")), braces(text("c")), angles(text("a")),
             squotes(text("s")), dquotes(text("d")), parens(empty())}),
       "(p) [b] {c} <a> 's' \"d\" ()", "(p) [b] {c} <a> 's' \"d\" ()"},
  };
}

// The case name becomes the test's suffix, so names must be unique and use only letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Doc, Layout, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocEmpty, JoinsReturnTheOtherSide) {
  Doc a = text("a");
  using Join = Doc (*)(Doc, Doc);
  // Each conversion to Join picks the overload that takes two documents, so the functions can sit
  // in one list even where a name has other overloads.
  for (Join j : {Join(operator+), Join(catSpace), Join(catLine), Join(catBreak),
                 Join(catSoftline), Join(catSoftbreak)}) {
    EXPECT_EQ(renderPretty(j(a, empty())), "a");
    EXPECT_EQ(renderPretty(j(empty(), a)), "a");
    // Emptiness has to survive the join itself; otherwise nested joins of empty parts would leave
    // stray spaces or line feeds behind.
    EXPECT_TRUE(j(empty(), empty()).isEmpty());
  }
}

TEST(DocEmpty, ListJoinsSkipEmptyElements) {
  // Empty elements stand at the front, at the end and doubled in the middle, so a separator added
  // per element instead of between non-empty ones would show up in the results.
  std::vector<Doc> ds{empty(), text("a"), empty(), empty(), text("b"), empty()};
  EXPECT_EQ(renderPretty(hsep(ds)), "a b");
  EXPECT_EQ(renderPretty(vsep(ds)), "a\nb");
  EXPECT_EQ(renderPretty(vcat(ds)), "a\nb");
  // sep and cat stay on one line because the items fit, unlike vsep and vcat above, which break
  // regardless of width.
  EXPECT_EQ(renderPretty(sep(ds)), "a b");
  EXPECT_EQ(renderPretty(cat(ds)), "ab");
  EXPECT_EQ(renderPretty(hcat(ds)), "ab");
  EXPECT_EQ(renderPretty(fillSep(ds)), "a b");
  // Deducing one list type requires that these functions share the same signature.
  for (auto f : {hsep, vsep, vcat, sep, cat, hcat, fillSep, fillCat}) {
    EXPECT_TRUE(f({}).isEmpty());
    EXPECT_TRUE(f({empty(), empty()}).isEmpty());
  }
}

TEST(DocEmpty, WrappersKeepEmptiness) {
  EXPECT_TRUE(text("").isEmpty());
  EXPECT_TRUE(text(std::string()).isEmpty());
  EXPECT_TRUE(spaces(0).isEmpty());
  EXPECT_TRUE(nest(2, empty()).isEmpty());
  EXPECT_TRUE(align(empty()).isEmpty());
  EXPECT_TRUE(group(empty()).isEmpty());
  EXPECT_TRUE(hang(2, empty()).isEmpty());
  EXPECT_TRUE(indent(2, empty()).isEmpty());
  // A line break has no text of its own but is still content, so emptiness must not be judged by
  // the width of the text.
  EXPECT_FALSE(line().isEmpty());
  // The empty operand removes the break as well as the indentation, so no trailing line feed or
  // blanks remain.
  EXPECT_EQ(renderPretty(catLine(text("a"), indent(2, empty()))), "a");
}

// The separator is attached to each item except the last before hsep drops empty ones. The empty
// middle item therefore becomes a lone semicolon and survives, while an empty last item receives
// none and disappears.
TEST(DocEmpty, PunctuateKeepsSeparatorOfEmptyItem) {
  auto ds = punctuate(semi(), {text("P"), empty(), text("S")});
  EXPECT_EQ(renderOneLine(hsep(ds)), "P; ; S");
  EXPECT_EQ(renderOneLine(hsep(punctuate(semi(), {text("P"), empty()}))), "P;");
  EXPECT_TRUE(punctuate(semi(), {}).empty());
}

TEST(DocRender, WidthParameter) {
  Doc d = group(catLine(text("aaaa"), text("bbbb")));
  // Flat, the text takes 4 + 1 + 4 = 9 columns, so 9 is the smallest width that keeps it on one
  // line.
  EXPECT_EQ(renderPretty(d, 9), "aaaa bbbb");
  EXPECT_EQ(renderPretty(d, 8), "aaaa\nbbbb");
}

TEST(DocRender, RibbonLimitsTextAfterIndentation) {
  // Ribbon 0.5 of 20 columns: at most 10 characters after the indentation.
  Doc d = nest(8, catLine(text("x"), group(catLine(text("aaaa"), text("bbbb")))));
  // The group ends at column 8 + 9 = 17 and its 9 characters also stay within the ribbon of 10, so
  // both ribbon settings give the same layout.
  EXPECT_EQ(renderPretty(d, 20, 1.0), "x\n        aaaa bbbb");
  EXPECT_EQ(renderPretty(d, 20, 0.5), "x\n        aaaa bbbb");
  Doc e = nest(8, catLine(text("x"), group(catLine(text("aaaaa"), text("bbbbb")))));
  // Here 8 + 11 = 19 still fits the page of 20, but 11 characters exceed the ribbon of 10, so the
  // ribbon alone forces the break.
  EXPECT_EQ(renderPretty(e, 20, 0.5), "x\n        aaaaa\n        bbbbb");
}

// Both functions extend the string they are given, so output can be built up in one buffer without
// losing what it already holds.
TEST(DocRender, AppendsToExistingText) {
  std::string out = "> ";
  renderPrettyTo(out, text("a"));
  renderOneLineTo(out, catLine(text("b"), text("c")));
  EXPECT_EQ(out, "> ab c");
}

// A prefix is the one-line text cut one byte past the limit, or all of it when shorter.
TEST(DocRender, AOneLinePrefixStopsOneBytePastItsLimit) {
  // The first piece, "Pair", is four bytes long, so the limits 3, 4 and 5 stop just before, at and
  // after the boundary between pieces.
  const Doc d = group(vsep({text("Pair"), text(rep("a", 50)), nest(4, catBreak(text("{"), text("}")))}));
  const std::string whole = renderOneLine(d);
  for (std::size_t limit : {std::size_t{0}, std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{30},
                            whole.size() - 1, whole.size(), whole.size() + 10}) {
    SCOPED_TRACE(limit);
    // The extra byte tells a caller that the text went past the limit without rendering the rest.
    // The whole text is 58 bytes: limit 57 yields all of it, and larger limits yield no more.
    EXPECT_EQ(renderOneLinePrefix(d, limit), whole.substr(0, limit + 1));
  }
}

TEST(DocRender, CharacterEncodesUtf8) {
  // The four characters need one, two, three and four bytes in UTF-8, which covers each encoding
  // length; the width stays 4 although the text has 10 bytes.
  Doc d = character(U'a') + character(U'\u00e9') + character(U'\u20ac') + character(U'\U0001F600');
  EXPECT_EQ(renderPretty(d), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(codePointWidth("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4);
}

// At these sizes, code that used one stack frame per level could exhaust the call stack. Each
// block ends the life of its document, so releasing the structure is exercised along with
// rendering it.
TEST(DocLarge, LongJoinsAndDeepNestingDoNotOverflow) {
  constexpr int n = 1'000'000;
  {
    // Left-nested concatenation.
    Doc d;
    // Each step puts the whole previous document on the left, giving a chain about a million joins
    // deep. Moving d hands it over instead of keeping a second reference to it during the join.
    for (int i = 0; i < n; ++i) d = std::move(d) + text("x");
    EXPECT_EQ(renderOneLine(d).size(), size_t(n));
    EXPECT_EQ(renderPretty(d).size(), size_t(n));
  }
  {
    // Deep nesting of groups.
    constexpr int depth = 200'000;
    Doc d = text("x");
    for (int i = 0; i < depth; ++i) d = group(catBreak(text("("), d) + text(")"));
    // Each level adds one opening and one closing parenthesis around the single x, so the flat
    // text has 2 * 200,000 + 1 bytes. The pretty layout also adds line feeds, so only a lower
    // bound is checked below.
    EXPECT_EQ(renderOneLine(d).size(), size_t(2 * depth + 1));
    EXPECT_GT(renderPretty(d).size(), size_t(2 * depth));
  }
  {
    std::vector<Doc> ds(n, text("item"));
    Doc d = group(vsep(punctuate(semi(), std::move(ds))));
    // Each item takes six bytes, "item;" and a line feed, and the last has neither semicolon nor
    // line feed: 6,000,000 - 2.
    EXPECT_EQ(renderPretty(d).size(), size_t(n * 6 - 2));
  }
}

TEST(DocLarge, MegabyteRendersFast) {
  // Nested braced blocks, about 1 MB of text.
  auto block = [](std::vector<Doc> items) {
    // align fixes the current column as the indentation, so the later items of a block line up
    // with its opening brace even when the block starts in the middle of a line.
    return group(align(text("{ ") + vsep(punctuate(semi(), std::move(items))) + text(" }")));
  };
  std::vector<Doc> outer;
  for (int i = 0; i < 4000; ++i) {
    std::vector<Doc> inner;
    // The 20 instructions of one block hold 210 bytes before separators, far more than 80 columns,
    // so each inner group has to break and the fit decision is repeated thousands of times.
    for (int j = 0; j < 20; ++j) inner.push_back(text("PUSH nat " + std::to_string(j)));
    outer.push_back(catSpace(text("IF"), block(std::move(inner))));
  }
  Doc d = block(std::move(outer));
  auto t0 = std::chrono::steady_clock::now();
  std::string s = renderPretty(d);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - t0)
                .count();
  EXPECT_GT(s.size(), size_t(1'000'000));
  // The bound is wall-clock time, so it also depends on the machine and its load. It covers
  // rendering only, because the clock starts after the document is built.
  EXPECT_LT(ms, 1000);
}

}  // namespace doc_test
}  // namespace
}  // namespace tarvek::util
