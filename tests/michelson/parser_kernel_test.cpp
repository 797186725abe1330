// Outcomes, failure merging and hints of the parser kernel.
#include "tarvek/michelson/parser/kernel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
namespace parser_kernel_test {

namespace k = tarvek::michelson::parser::kernel;

// Payload for the custom failures that the custom helper raises. It is ordered by v alone, which
// is why custom(2) tried before custom(1) still prints as "#1 #2".
struct TestCustom {
  int v = 0;
};
std::strong_ordering compareCustom(const TestCustom& a, const TestCustom& b) { return a.v <=> b.v; }

using Ctx = k::Ctx<TestCustom>;
using P = std::function<bool(Ctx&)>;

// Each code point is cut down to one char, so U+0A0A would come out as a line feed byte. Text that
// reaches runCase must therefore stay within ASCII, as must labels and messages.
std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) out.push_back(static_cast<char>(c));  // test inputs are ASCII
  return out;
}

// Tokens are quoted and labels are not, so an expected string can tell the token 'a' from a label
// spelled a.
std::string itemText(const k::OwnedItem& i) {
  switch (i.kind) {
    case k::ItemKind::Tokens: return "'" + utf8(i.text) + "'";
    case k::ItemKind::Label: return utf8(i.text);
    case k::ItemKind::EndOfInput: return "eoi";
  }
  // Reached only for a kind outside the three enumerators above.
  return "?";
}

// "ok@3" or "fail@2 consumed|empty: unexpected 'x' expecting 'a','b'" / "fancy m1|#5".
std::string runCase(const P& p, std::u32string_view input) {
  Ctx c(input);
  k::Unit u;
  bool ok = p(c);
  (void)u;
  // Success shows only where the parser stopped, so hints still pending at that point stay
  // invisible. Cases that check hints add a further step that fails.
  if (ok) return "ok@" + std::to_string(c.offset);
  auto e = k::finish(c.err);
  // Two offsets are at work: e.offset is where the failure is reported, c.offset is where the
  // parser was left. They part after backtracking: tryP over 'a' then 'b' on "ax" reports offset 1
  // but leaves the input at 0, which prints "fail@1 empty". Comparing with 0 is enough because the
  // context above is new for each run.
  std::string s = "fail@" + std::to_string(e.offset) + (c.offset > 0 ? " consumed" : " empty");
  // A fancy failure prints its messages alone and returns before the unexpected and expected
  // items.
  if (e.fancy) {
    s += ": fancy";
    for (const auto& m : e.messages)
      s += " " + (m.isMessage() ? utf8(std::get<0>(m.item))
                                : "#" + std::to_string(std::get<1>(m.item).v));
    return s;
  }
  s += ":";
  if (e.unexpected) s += " unexpected " + itemText(*e.unexpected);
  if (!e.expected.empty()) {
    s += " expecting";
    bool first = true;
    // Items are printed in the order the kernel hands them over, so the cases pin that order too:
    // tokens first, then labels, then end of input, as in "'b',as" and "digit,eoi".
    for (const auto& i : e.expected) {
      s += (first ? " " : ",") + itemText(i);
      first = false;
    }
  }
  return s;
}

// The helpers from here on build parsers that run after the helper has returned, so their lambdas
// capture by value.
P ch(char32_t c) {
  return [c](Ctx& x) { return k::charP(x, c); };
}
// Only the pointer is captured, not the characters. The argument must outlive the parser, which
// string literals do; the same holds for label, message and keywordTable.
P lit(const char32_t* s) {
  return [s](Ctx& x) { return k::chunk(x, s); };
}
P seq(std::vector<P> ps) {
  return [ps](Ctx& x) {
    // One Seq covers all steps of a run, which lets hints left by one step join the failure of the
    // next: opt(a) then b on "c" expects both 'a' and 'b'. It is bound to x, so it has to be made
    // inside the lambda. The first failing step ends the sequence without a rewind.
    k::Seq<Ctx> s(x);
    for (const auto& p : ps)
      if (!s(p)) return false;
    return true;
  };
}
template <class... Ps>
P alt(Ps... ps) {
  // The pack is captured by value and expanded in argument order, which is the order of the
  // attempts. Each parser is wrapped because the kernel's choice passes an output argument that P
  // does not take.
  return [=](Ctx& x) {
    k::Unit u;
    return k::alt(x, u, [&](Ctx& c, k::Unit&) { return ps(c); }...);
  };
}
P tryP(P p) {
  return [p](Ctx& x) {
    k::Unit u;
    return k::tryP(x, [&](Ctx& c, k::Unit&) { return p(c); }, u);
  };
}
P opt(P p) {
  return [p](Ctx& x) {
    std::optional<k::Unit> u;
    return k::optionalP(x, [&](Ctx& c, k::Unit&) { return p(c); }, u);
  };
}
P manyP(P p) {
  return [p](Ctx& x) {
    std::vector<k::Unit> us;
    return k::many(x, [&](Ctx& c, k::Unit&) { return p(c); }, us);
  };
}
P someP(P p) {
  return [p](Ctx& x) {
    std::vector<k::Unit> us;
    return k::some(x, [&](Ctx& c, k::Unit&) { return p(c); }, us);
  };
}
P label(const char32_t* l, P p) {
  return [l, p](Ctx& x) {
    k::Unit u;
    return k::label(x, l, [&](Ctx& c, k::Unit&) { return p(c); }, u);
  };
}
// Built on label, so the hidden parser still runs and can fail; only its expected items go missing
// from the message.
P hide(P p) { return label(U"", p); }
P look(P p) {
  return [p](Ctx& x) {
    k::Unit u;
    return k::lookAhead(x, [&](Ctx& c, k::Unit&) { return p(c); }, u);
  };
}
P notFollowed(P p) {
  return [p](Ctx& x) { return k::notFollowedBy(x, [&](Ctx& c) { return p(c); }); };
}
// Unlike a plain sequence, a half-read attempt is undone: 'a' then 'b' on "ac" falls back to the
// default, and the following 'x' fails at offset 0. The value in out is dropped, since runCase
// looks only at the offset and the error.
P withDefault(P p) {
  return [p](Ctx& x) {
    int out = 0;
    return k::optionalWithDefault(
        x, 7, [&](Ctx& c, int& o) { o = 1; return p(c); }, out);
  };
}
P message(const char32_t* m) {
  return [m](Ctx& x) { return x.failMessage(m); };
}
P custom(int v) {
  return [v](Ctx& x) { return x.failCustom(TestCustom{v}); };
}
P eof() {
  return [](Ctx& x) { return k::eof(x); };
}
P digits() {
  return [](Ctx& x) {
    std::u32string_view out;
    return k::takeWhile1P(x, U"digit", [](char32_t c) { return c >= U'0' && c <= U'9'; }, out);
  };
}
// The lambda owns its copy of the words, so the iterators passed to altRange stay valid for the
// whole run. Words are tried in table order and the first match wins: with DU before DUP, the
// input "DUP" stops at offset 2.
P keywordTable(std::vector<const char32_t*> words) {
  return [words](Ctx& x) {
    k::Unit u;
    return k::altRange(x, u, words.begin(), words.end(),
                       [](Ctx& c, k::Unit&, const char32_t* w) { return k::chunk(c, w); });
  };
}

// Owns its input, so the view handed to runCase stays valid while the case runs.
struct Case {
  const char* name;
  P parser;
  std::u32string input;
  std::string expected;
};

TEST(ParserKernel, Outcomes) {
  // The unexpected text is as long as the literal that failed, cut at the end of input. In the
  // last case "ax" sees 'ab' and "abc" sees 'abd' at the same offset, and the greater, 'abd', is
  // kept while both literals are listed as expected.
  const std::vector<Case> cases = {
      {"literal mismatch shows as many characters as the literal", lit(U"abc"), U"abdef",
       "fail@0 empty: unexpected 'abd' expecting 'abc'"},
      {"literal mismatch near the end takes what is left", lit(U"abc"), U"ab",
       "fail@0 empty: unexpected 'ab' expecting 'abc'"},
      {"literal at end of input", lit(U"abc"), U"", "fail@0 empty: unexpected eoi expecting 'abc'"},
      {"choice unites expected items", alt(lit(U"a"), lit(U"b")), U"c",
       "fail@0 empty: unexpected 'c' expecting 'a','b'"},
      {"consumed failure ends the choice", alt(seq({ch(U'a'), ch(U'b')}), ch(U'a')), U"ax",
       "fail@1 consumed: unexpected 'x' expecting 'b'"},
      {"backtracking keeps the farther failure", alt(tryP(seq({ch(U'a'), ch(U'b')})), ch(U'c')),
       U"ax", "fail@1 empty: unexpected 'x' expecting 'b'"},
      {"backtracking then success", alt(tryP(seq({ch(U'a'), ch(U'b')})), ch(U'a')), U"ax", "ok@1"},
      {"hints of an empty optional join the next failure", seq({opt(ch(U'a')), ch(U'b')}), U"c",
       "fail@0 empty: unexpected 'c' expecting 'a','b'"},
      {"hints of many join the next failure", seq({manyP(ch(U'a')), ch(U'b')}), U"aac",
       "fail@2 consumed: unexpected 'c' expecting 'a','b'"},
      {"a consuming step drops earlier hints", seq({opt(ch(U'a')), ch(U'b'), ch(U'c')}), U"bd",
       "fail@1 consumed: unexpected 'd' expecting 'c'"},
      {"label names an empty failure", label(U"letter a", ch(U'a')), U"z",
       "fail@0 empty: unexpected 'z' expecting letter a"},
      {"label replaces the latest hint", seq({label(U"as", manyP(ch(U'a'))), ch(U'b')}), U"c",
       "fail@0 empty: unexpected 'c' expecting 'b',as"},
      {"label keeps hints of a consuming success",
       seq({label(U"as", manyP(ch(U'a'))), ch(U'b')}), U"ac",
       "fail@1 consumed: unexpected 'c' expecting 'a','b'"},
      {"hidden optional hands on no hints", seq({hide(opt(ch(U'a'))), ch(U'b')}), U"c",
       "fail@0 empty: unexpected 'c' expecting 'b'"},
      {"hidden failure expects nothing", hide(ch(U'a')), U"c", "fail@0 empty: unexpected 'c'"},
      {"fancy beats trivial at one offset", alt(ch(U'x'), message(U"boom")), U"y",
       "fail@0 empty: fancy boom"},
      {"fancy failures unite", alt(custom(2), custom(1), message(U"m")), U"",
       "fail@0 empty: fancy m #1 #2"},
      {"fancy takes no hints", seq({opt(ch(U'a')), message(U"m")}), U"",
       "fail@0 empty: fancy m"},
      {"farther failure wins over fancy", alt(tryP(seq({ch(U'a'), ch(U'b')})), message(U"m")),
       U"ac", "fail@1 empty: unexpected 'c' expecting 'b'"},
      {"not followed by: fails on a match", notFollowed(ch(U'a')), U"ab",
       "fail@0 empty: unexpected 'a'"},
      {"not followed by: succeeds otherwise", seq({notFollowed(ch(U'a')), ch(U'b')}), U"b",
       "ok@1"},
      {"not followed by at the end", notFollowed(eof()), U"", "fail@0 empty: unexpected eoi"},
      {"look-ahead consumes nothing and hands on no hints",
       seq({look(seq({opt(ch(U'x')), lit(U"ab")})), lit(U"abc")}), U"abd",
       "fail@0 empty: unexpected 'abd' expecting 'abc'"},
      {"look-ahead passes a consumed failure", look(seq({ch(U'a'), ch(U'b')})), U"ac",
       "fail@1 consumed: unexpected 'c' expecting 'b'"},
      {"default after a half-read parser gives back the input",
       seq({withDefault(seq({ch(U'a'), ch(U'b')})), ch(U'x')}), U"ac",
       "fail@0 empty: unexpected 'a' expecting 'x'"},
      {"default after an empty failure hands on its items",
       seq({withDefault(ch(U'a')), ch(U'x')}), U"c",
       "fail@0 empty: unexpected 'c' expecting 'a','x'"},
      {"default after a custom failure hands on nothing", seq({withDefault(custom(1)), ch(U'x')}),
       U"c", "fail@0 empty: unexpected 'c' expecting 'x'"},
      {"some fails like its element", someP(ch(U'a')), U"b",
       "fail@0 empty: unexpected 'b' expecting 'a'"},
      {"some then next", seq({someP(ch(U'a')), eof()}), U"aab",
       "fail@2 consumed: unexpected 'b' expecting 'a',eoi"},
      {"takeWhile1 with label", digits(), U"x", "fail@0 empty: unexpected 'x' expecting digit"},
      {"takeWhile1 hands on its label", seq({digits(), eof()}), U"12x",
       "fail@2 consumed: unexpected 'x' expecting digit,eoi"},
      {"eof expects the end", eof(), U"a", "fail@0 empty: unexpected 'a' expecting eoi"},
      {"keyword table fails with all its items",
       keywordTable({U"DROP", U"DUP", U"DIG"}), U"DUX",
       "fail@0 empty: unexpected 'DUX' expecting 'DIG','DROP','DUP'"},
      {"keyword table takes the first match", seq({keywordTable({U"DU", U"DUP"}), eof()}),
       U"DUP", "fail@2 consumed: unexpected 'P' expecting eoi"},
      {"unexpected item: the greater one wins", alt(lit(U"ax"), lit(U"abc")), U"abd",
       "fail@0 empty: unexpected 'abd' expecting 'abc','ax'"},
  };
  // EXPECT rather than ASSERT, so one failing case does not hide those after it; the name tells
  // which one failed.
  for (const auto& tc : cases) EXPECT_EQ(runCase(tc.parser, tc.input), tc.expected) << tc.name;
}

// A label over a table whose last entry succeeds without consuming: the label replaces only
// the first hint set, exactly as nested choices would.
TEST(ParserKernel, TableHintsMatchNestedChoice) {
  auto emptyOk = [](Ctx&) { return true; };
  P nested = alt(ch(U'a'), ch(U'b'), P(emptyOk));
  P table = [emptyOk](Ctx& x) {
    std::vector<int> idx = {0, 1, 2};
    k::Unit u;
    return k::altRange(x, u, idx.begin(), idx.end(), [&](Ctx& c, k::Unit&, int i) {
      // With no declared return type, all returns of this lambda must deduce to the same type.
      if (i == 0) return k::charP(c, U'a');
      if (i == 1) return k::charP(c, U'b');
      return emptyOk(c);
    });
  };
  // On "q" the first two entries fail empty and the third succeeds at offset 0, leaving hints for
  // 'a' and 'b'. The label takes the place of 'a', 'b' survives, and the failing 'z' adds itself,
  // for the nested choice and the table alike.
  for (const P& p : {nested, table}) {
    EXPECT_EQ(runCase(seq({label(U"L", p), ch(U'z')}), U"q"),
              "fail@0 empty: unexpected 'q' expecting 'b','z',L");
  }
}

TEST(ParserKernel, Positions) {
  Ctx c(U"a\tb\n\tc\r\nd");
  EXPECT_EQ(c.posAt(0), (k::SourcePos{1, 1}));
  EXPECT_EQ(c.posAt(1), (k::SourcePos{1, 2}));
  // Tabs advance to the next stop, and stops lie eight columns apart: the tab at column 2 puts the
  // next character at column 9.
  EXPECT_EQ(c.posAt(2), (k::SourcePos{1, 9}));
  EXPECT_EQ(c.posAt(4), (k::SourcePos{2, 1}));
  EXPECT_EQ(c.posAt(5), (k::SourcePos{2, 9}));
  EXPECT_EQ(c.posAt(7), (k::SourcePos{2, 11}));  // a carriage return is a plain character
  EXPECT_EQ(c.posAt(8), (k::SourcePos{3, 1}));
  EXPECT_EQ(c.posAt(2), (k::SourcePos{1, 9}));  // going back recomputes
  // The text has nine characters, so an offset beyond it gives the position just after the last
  // one, 'd'.
  EXPECT_EQ(c.posAt(100), (k::SourcePos{3, 2}));
}

// Over a long text (line feeds and tabs in long runs, characters whose code units contain the
// bytes of a line feed or a tab), every offset has the position a walk from the start gives.
TEST(ParserKernel, PositionsOfALongTextMatchAWalk) {
  std::u32string text;
  for (int line = 0; line < 300; ++line) {
    // Leading runs of 0 to 36 spaces make the tabs that follow start at many different columns.
    text += std::u32string(static_cast<std::size_t>(line % 37), U' ');
    if (line % 3 == 0) text += U"\t\tx";
    text += U"\u0a0a\u0909\U0001000a y";
    if (line % 5 == 0) text += U"\t";
    text += U'\n';
  }
  Ctx c(text);
  k::SourcePos walk;
  std::vector<k::SourcePos> all;
  // The bound is inclusive because the end of the text has a position too; the guard below keeps
  // the walk from reading a character there.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    ASSERT_EQ(c.posAt(i), walk) << i;
    all.push_back(walk);
    if (i < text.size()) k::advancePos(walk, text[i]);
  }
  // Queries out of order: backwards, and in jumps over many lines either way.
  Ctx d(text);
  // The decrement happens in the test, so the body sees text.size() down to 0 and the unsigned
  // counter never wraps inside it.
  for (std::size_t i = text.size() + 1; i-- > 0;) ASSERT_EQ(d.posAt(i), all[i]) << i;
  // The jumps follow a fixed formula, so a failure repeats on every run, and the modulo keeps i a
  // valid index into all.
  for (std::size_t k = 0, i = 0; k < 2000; ++k, i = (i * 7919 + 104729) % all.size())
    ASSERT_EQ(d.posAt(i), all[i]) << i;
}

TEST(ParserKernel, BundleSortsFailuresByOffset) {
  std::u32string input = U"abc";
  Ctx c(input);
  k::Unit u;
  auto p = [](Ctx& x, k::Unit&) {
    x.offset = 2;
    x.err.setFancy(2, k::MessageItem<TestCustom>{std::u32string(U"late")});
    x.registerFailure(x.err);
    x.offset = 0;
    // The same x.err is set again, so the bundle can hold both failures only if the first
    // registration kept its own content. The later offset is registered first to make the sorting
    // visible.
    x.err.setFancy(1, k::MessageItem<TestCustom>{std::u32string(U"early")});
    x.registerFailure(x.err);
    // Offset 3 is the end of "abc", so the parser itself succeeds; the result is still not ok
    // because of the registered failures.
    x.offset = 3;
    return k::eof(x);
  };
  auto r = k::runParser(c, p, u, "src");
  ASSERT_FALSE(r.ok);
  // Must be an ASSERT, since the lines below index both entries.
  ASSERT_EQ(r.bundle.errors.size(), 2u);
  EXPECT_EQ(r.bundle.errors[0].offset, 1u);
  EXPECT_EQ(r.bundle.errors[1].offset, 2u);
  EXPECT_EQ(r.bundle.sourceName, "src");
  EXPECT_EQ(r.bundle.input, input);
}

// No time is measured: quadratic work over 200000 elements would show only as a very slow run. The
// size check confirms one result per character.
TEST(ParserKernel, ManyOverLongInputIsLinear) {
  std::u32string input(200000, U'a');
  Ctx c(input);
  std::vector<k::Unit> out;
  ASSERT_TRUE(k::many(c, [](Ctx& x, k::Unit&) { return k::charP(x, U'a'); }, out));
  EXPECT_EQ(out.size(), input.size());
}

}  // namespace parser_kernel_test
}  // namespace
