// Expected-versus-actual reports: labelled lines, the line difference, list mismatches and the
// text forms.
#include "tarvek/util/mismatch_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvek::util {
namespace {
namespace mismatch_error_test {

// A value whose document is its text split into lines (a vertical stack).
struct V {
  std::string s;
};
// Splits at each newline and aligns the pieces, so that later lines start in the column where the
// value began, which is column 10 after a padded label.
Doc toDoc(RenderContext, const V& v) {
  Doc d;
  size_t start = 0;
  // The bound includes the end of the text, so "" gives one empty line and "a\n" gives "a" and an
  // empty line. After the last piece, start is one past the size and the loop ends.
  for (bool first = true; start <= v.s.size(); first = false) {
    size_t nl = v.s.find('\n', start);
    if (nl == std::string::npos) nl = v.s.size();
    d = std::move(d) + (first ? empty() : linebreak()) + text(v.s.substr(start, nl - start));
    start = nl + 1;
  }
  return align(d);
}
void showsPrec(std::string& out, int prec, const V& v) { showCon(out, prec, "V", v.s); }

// Renders with line breaks; passing true instead lays everything out on one line, where the label
// padding disappears too.
std::string pretty(const Doc& d) { return printDocument(false, d); }

TEST(Mismatch, OneLineValuesGiveTwoLabelledLines) {
  EXPECT_EQ(pretty(renderMismatchDiff(MkMismatchError(V{"int"}, V{"nat"}))),
            "Expected: int\nActual:   nat");
  // With empty values the first label ends at its colon, while the last one keeps two blanks of
  // its padding.
  EXPECT_EQ(pretty(renderMismatchDiff(MkMismatchError(V{""}, V{""}))), "Expected:\nActual:  ");
  // Each value is tested on its own: 75 columns fit alone although not after the label.
  std::string wide(75, 'w');
  Doc d = renderMismatchDiff(MkMismatchError(V{wide}, V{"x"}));
  EXPECT_EQ(pretty(d), "Expected: " + wide + "\nActual:   x");
  EXPECT_EQ(printDocument(true, d), "Expected: " + wide + " Actual: x");
}

TEST(Mismatch, MultiLineValuesAddTheDifference) {
  struct Case {
    const char* name;
    std::string e, a, out;
  };
  // One value with several lines is enough to add the difference block. Lines equal up to
  // surrounding whitespace count as unchanged and appear in their actual form. An unchanged empty
  // line is left out, but a removed or added one shows as a bare sign. In EmptyLines, the empty
  // line before b is removed and another is added after it, so b itself stays unmarked.
  std::vector<Case> cases{
      {"LineRemoved", "a\nb\nc", "a\nc",
       "Expected: a\n          b\n          c\nActual:   a\n          c\nMismatch:\n"
       "  --- expected +++ actual\n  a\n- b\n  c"},
      {"ReplacedMinusFirst", "a\nb", "a\nz",
       "Expected: a\n          b\nActual:   a\n          z\nMismatch:\n"
       "  --- expected +++ actual\n  a\n- b\n+ z"},
      {"WhitespaceOnlyDifferenceShowsActual", "x\n  y", "x\ny \xC2\xA0",
       "Expected: x\n            y\nActual:   x\n          y \xC2\xA0\nMismatch:\n"
       "  --- expected +++ actual\n  x\n  y \xC2\xA0"},
      {"EmptyLines", "a\n\nb", "a\nb\n\nc",
       "Expected: a\n          \n          b\nActual:   a\n          b\n          \n          c\n"
       "Mismatch:\n  --- expected +++ actual\n  a\n-\n  b\n+\n+ c"},
      {"UnchangedEmptyLineLeftOut", "a\n\nb", "a\n\nc",
       "Expected: a\n          \n          b\nActual:   a\n          \n          c\nMismatch:\n"
       "  --- expected +++ actual\n  a\n- b\n+ c"},
      {"OnlyActualMultiLine", "q", "q\nr",
       "Expected: q\nActual:   q\n          r\nMismatch:\n  --- expected +++ actual\n  q\n+ r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pretty(renderMismatchDiff(MkMismatchError(V{c.e}, V{c.a}))), c.out);
  }
}

TEST(Mismatch, DiffOrdersDeletionsBeforeInsertions) {
  std::vector<std::string_view> xs{"a", "b", "c", "d"}, ys{"a", "x", "y", "d", "e"};
  auto items = diffLines(xs, ys);
  std::string s;
  // An item found on both sides takes its text from the second one, in keeping with the report
  // showing the actual line.
  for (const auto& it : items)
    s += (it.kind == DiffItem::First ? "-" : it.kind == DiffItem::Second ? "+" : "=") +
         std::string(it.kind == DiffItem::First ? it.first : it.second) + " ";
  // Only a and d are common. Between them both deletions come out before both insertions, and e
  // follows as an addition at the end.
  EXPECT_EQ(s, "=a -b -c +x +y =d +e ");
  EXPECT_TRUE(diffLines({}, {}).empty());
  EXPECT_EQ(diffLines({"a"}, {}).size(), 1u);
  EXPECT_EQ(diffLines({}, {"a", "b"}).size(), 2u);
}

TEST(Mismatch, LinesMatchTrimsUnicodeSpace) {
  EXPECT_TRUE(linesMatch(" \t a \r", "a"));
  EXPECT_TRUE(linesMatch("\xE3\x80\x80x\xE2\x80\x80", "x"));  // U+3000, U+2000
  // Only the ends are trimmed; whitespace inside a line still counts.
  EXPECT_FALSE(linesMatch("a b", "ab"));
  EXPECT_FALSE(linesMatch("\xE2\x80\x8Bx", "x"));  // U+200B is not a space separator
}

TEST(Mismatch, ListMismatch) {
  std::vector<V> e{{"1"}, {"2"}, {"3"}}, a{{"1"}, {"3"}};
  // Each element is laid out on its own line with its opening bracket or comma. The 3 is third on
  // one side and second on the other, yet both lines read ", 3" and so match, leaving 2 as the
  // only removal.
  EXPECT_EQ(pretty(buildListMismatch(e, a)),
            "Expected: [1, 2, 3]\nActual:   [1, 3]\nMismatch:\n  --- expected +++ actual\n"
            "  [ 1\n- , 2\n  , 3\n  ]");
  EXPECT_EQ(pretty(buildListMismatch(MkMismatchError(e, a))), pretty(buildListMismatch(e, a)));
  // One element each, on one line: no difference block.
  EXPECT_EQ(pretty(buildListMismatch(std::vector<V>{{"int"}}, std::vector<V>{{"nat"}})),
            "Expected: [int]\nActual:   [nat]");
  // An empty side never shows a difference.
  EXPECT_EQ(pretty(buildListMismatch(std::vector<V>{}, e)),
            "Expected: []\nActual:   [1, 2, 3]");
  EXPECT_EQ(pretty(buildListMismatch(e, std::vector<V>{})),
            "Expected: [1, 2, 3]\nActual:   []");
  // An element that breaks after "[ " at 80 columns forces the block for one element each.
  std::string w39(39, 'w');
  // Joins two words with a space if they fit and with a line break if not.
  auto words = [](RenderContext, const std::string& s) {
    size_t sp = s.find(' ');
    return group(catLine(text(s.substr(0, sp)), text(s.substr(sp + 1))));
  };
  // The element alone is 39 + 1 + 39 = 79 columns wide and would fit, but "[ " brings it to 81.
  EXPECT_EQ(pretty(buildListMismatch(words, std::vector<std::string>{w39 + " " + w39},
                                     std::vector<std::string>{"x y"})),
            "Expected: [" + w39 + "\n          " + w39 +
                "]\nActual:   [x y]\nMismatch:\n  --- expected +++ actual\n- [ " + w39 +
                "\n-   " + w39 + " ]\n+ [ x y ]");
}

TEST(Mismatch, InlineListBreaksWhenTooWide) {
  std::vector<V> e(3, V{std::string(30, 'e')}), a{{"x"}, {"y"}};
  std::string e30(30, 'e');
  // On one line the list would take 3 * 30 columns plus two separators and two brackets, 96 in
  // all, so each element gets its own line. The closing bracket is the same on both sides and
  // carries no sign.
  EXPECT_EQ(pretty(buildListMismatch(e, a)),
            "Expected: [" + e30 + "\n          , " + e30 + "\n          , " + e30 +
                "]\nActual:   [x, y]\nMismatch:\n  --- expected +++ actual\n- [ " + e30 +
                "\n- , " + e30 + "\n- , " + e30 + "\n+ [ x\n+ , y\n  ]");
}

TEST(Mismatch, VerticalListForms) {
  // No elements give bare brackets and one stays on a single line; from two on, the closing
  // bracket gets its own line. An empty element still counts as one, which leaves two spaces
  // between the brackets.
  EXPECT_EQ(pretty(renderListVertical({})), "[]");
  EXPECT_EQ(pretty(renderListVertical({empty()})), "[  ]");
  EXPECT_EQ(pretty(renderListVertical({text("a")})), "[ a ]");
  // The commas and the closing bracket line up under the opening one, not under the start of the
  // line.
  EXPECT_EQ(pretty(text("> ") + renderListVertical({text("a"), text("b")})), "> [ a\n  , b\n  ]");
  EXPECT_EQ(pretty(renderListInline({})), "[]");
  EXPECT_EQ(pretty(renderListInline({text("a")})), "[a]");
}

TEST(Mismatch, RenderingIgnoresContext) {
  auto m = MkMismatchError(V{"a\nb"}, V{"c"});
  EXPECT_EQ(pretty(toDoc(parensNeeded, m)), pretty(toDoc(parensNotNeeded, m)));
  // The plain document form has the labelled values only, with no difference block even when a
  // value has several lines.
  EXPECT_EQ(pretty(toDoc(parensNeeded, m)), "Expected: a\n          b\nActual:   c");
  RenderDoc<V> rec = renderDocOf<V>();
  // Handing over the rendering explicitly must give the same result as letting it be found from
  // the type.
  EXPECT_EQ(pretty(renderMismatchDiff(rec, parensNeeded, m)), pretty(renderMismatchDiff(m)));
  auto lm = MkMismatchError(std::vector<V>{{"1"}}, std::vector<V>{{"2"}});
  EXPECT_EQ(pretty(buildListMismatch(rec, parensNeeded, lm)), "Expected: [1]\nActual:   [2]");
  auto intDoc = [](RenderContext, const int& x) { return text(std::to_string(x)); };
  EXPECT_EQ(pretty(renderMismatchError(intDoc, 1, 2)), "Expected: 1\nActual:   2");
  EXPECT_EQ(pretty(renderMismatch(renderDocOf<V>().toDoc, V{"a\nb"}, V{"a"})),
            pretty(renderMismatchDiff(MkMismatchError(V{"a\nb"}, V{"a"}))));
  EXPECT_EQ(pretty(renderExpectedActual(
                [](RenderContext, const int& x) { return text(std::to_string(x)); }, 1, 2)),
            "Expected: 1\nActual:   2");
}

TEST(Mismatch, DebugText) {
  auto m = MkMismatchError(V{"a"}, V{"b"});
  // Parentheses start at precedence 11, where the text stands as an argument. Field values need
  // none, not even the constructor form of V or the negative number below.
  EXPECT_EQ(showPrec(10, m), "MkMismatchError {meExpected = V \"a\", meActual = V \"b\"}");
  EXPECT_EQ(showPrec(11, m), "(MkMismatchError {meExpected = V \"a\", meActual = V \"b\"})");
  EXPECT_EQ(show(std::vector{MkMismatchError(-1, 2)}),
            "[MkMismatchError {meExpected = -1, meActual = 2}]");
}

TEST(Mismatch, EqualityAndMapping) {
  EXPECT_EQ(MkMismatchError(1, 2), MkMismatchError(1, 2));
  EXPECT_NE(MkMismatchError(1, 2), MkMismatchError(1, 3));
  // The function is applied to both sides, and each stays in its place.
  auto m = fmap([](int x) { return x * 10; }, MkMismatchError(1, 2));
  EXPECT_EQ(m.meExpected, 10);
  EXPECT_EQ(m.meActual, 20);
  EXPECT_EQ(MkMismatchError(1, 2).elems(), (std::array<int, 2>{1, 2}));
}

TEST(Mismatch, LabelledTextBlocks) {
  auto build = [](std::string& out, const std::string& s) { out += s; };
  EXPECT_EQ(buildMismatchError(build, MkMismatchError(std::string("int"), std::string("nat"))),
            "Expected: int\nActual: nat\n");
  // This form has no column padding. Text with line breaks moves below its label, indented by two,
  // and empty lines keep the indent; the final newline adds no further line. Empty text leaves the
  // bare label.
  EXPECT_EQ(buildMismatchError(build, MkMismatchError(std::string(""), std::string("a\n\nb\n"))),
            "Expected:\nActual:\n  a\n  \n  b\n");
}

}  // namespace mismatch_error_test
}  // namespace
}  // namespace tarvek::util
