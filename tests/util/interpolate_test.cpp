/*
 * Checks text templates with #{name} placeholders, first by their stages and then as a whole. A
 * template may be unescaped, unindented and trimmed before its placeholders are found, and the
 * values are then spliced in with their later lines indented. The stages work on code points,
 * while interpolate takes and returns UTF-8. Bad escapes only give warnings, whereas an unknown
 * variable is an error.
 */
#include "tarvek/util/interpolate.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

namespace {
namespace interpolate_test {

using namespace tarvek::util;
using T = Transformation;

// These two split the result of unescapeText so that a test can look at the text or the warnings
// alone, with plain UTF-8 literals as input.
std::string unesc(std::string_view s) { return encodeUtf8(unescapeText(decodeUtf8(s)).text); }
std::vector<std::string> warns(std::string_view s) { return unescapeText(decodeUtf8(s)).warnings; }

TEST(Interpolate, UnescapeTable) {
  struct Case {
    const char* in;
    std::u32string out;
  };
  // Numeric escapes take as many digits as follow, so \& is needed to end one: \65\&5 gives A5.
  // Names prefer the longest match, so \SOH is one character rather than \SO and an H. The text is
  // read once: \92n yields a backslash and an n, not a line feed. A backslash before # stays,
  // because the placeholder stage still needs it.
  const Case cases[] = {
      {"", U""},
      {"plain", U"plain"},
      {R"(\n\t\\)", U"\n\t\\"},
      {R"(a\)", U"a\\"},
      {R"(\#{x})", U"\\#{x}"},
      {R"(\65\&5)", U"A5"},
      {R"(a\&b)", U"ab"},
      {R"(\65)", U"A"},
      {R"(\x41)", U"A"},
      {R"(\X41)", U"A"},
      {R"(\x4a)", U"J"},
      {R"(\o101)", U"A"},
      {R"(\x10FFFF)", U"\U0010FFFF"},
      {R"(\0065)", U"A"},
      {R"(\92n)", U"\\n"},
      {R"(\^A)", U"\x01"},
      {R"(\^@\^_)", std::u32string(1, U'\0') + U"\x1f"},
      {R"(\SOH)", U"\x01"},
      {R"(\SO)", U"\x0e"},
      {R"(\SOx)", U"\x0ex"},
      {R"(\DEL)", U"\x7f"},
      {R"(\SP)", U" "},
      {R"(\"\')", U"\"'"},
      {R"(\a\b\f\r\v)", U"\a\b\f\r\v"},
      {R"(\35{x})", U"#{x}"},
  };
  for (const auto& c : cases) {
    auto r = unescapeText(decodeUtf8(c.in));
    EXPECT_EQ(r.text, c.out) << c.in;
    EXPECT_TRUE(r.warnings.empty()) << c.in;
  }
  // A lone surrogate is kept at this stage, so the check compares code points directly; UTF-8 has
  // no encoding for it.
  EXPECT_EQ(unescapeText(U"\\xD800").text, std::u32string(1, char32_t{0xD800}));
}

TEST(Interpolate, UnescapeWarnings) {
  // The number is one past the largest code point. A bad escape loses only its backslash, and the
  // rest stays as ordinary text.
  EXPECT_EQ(unesc(R"(\x110000)"), "x110000");
  EXPECT_EQ(warns(R"(\x110000)"), std::vector<std::string>{R"(Unrecognized escape sequence near '\x110000')"});
  EXPECT_EQ(unesc(R"(\xg)"), "xg");
  EXPECT_EQ(unesc(R"(\^a)"), "^a");
  EXPECT_EQ(warns(R"(\^a)").size(), 1u);
  EXPECT_EQ(unesc("\\qrs more"), "qrs more");
  // The warning quotes the input up to the next white space, so a backslash directly before a
  // space is quoted alone, as below.
  EXPECT_EQ(warns("\\qrs more"), std::vector<std::string>{"Unrecognized escape sequence near '\\qrs'"});
  EXPECT_EQ(unesc("\\\nx"), "\nx");
  EXPECT_EQ(warns("\\ x"), std::vector<std::string>{"Unrecognized escape sequence near '\\'"});
  EXPECT_EQ(warns(R"(\q \z)"),
            (std::vector<std::string>{"Unrecognized escape sequence near '\\q'",
                                      "Unrecognized escape sequence near '\\z'"}));
}

TEST(Interpolate, UnindentAndTrim) {
  auto un = [](std::u32string_view s) { return unindentText(s); };
  auto tr = [](std::u32string_view s) { return trimBlankLines(s); };
  // The line feed right after the opening is dropped, and the smallest indentation, 4, is taken
  // off each line. Trimming then removes the line feed left at the end.
  EXPECT_EQ(un(U"\n    A\n      B\n    "), U"A\n  B\n");
  EXPECT_EQ(tr(un(U"\n    A\n      B\n    ")), U"A\n  B");
  EXPECT_EQ(un(U"  A\n\n  B"), U"A\n\nB");
  // An empty line does not count towards the smallest indentation, but one made of blanks does:
  // its two spaces set the amount here, so A and B keep two of their four.
  EXPECT_EQ(un(U"    A\n  \n    B"), U"  A\n\n  B");
  // A tab does not count as indentation, so the smallest amount is zero and nothing is removed.
  EXPECT_EQ(un(U"\n\tA\n  B"), U"\tA\n  B");
  EXPECT_EQ(un(U""), U"");
  EXPECT_EQ(un(U"\n"), U"");
  EXPECT_EQ(un(U"\n\n"), U"\n");
  // Only whole blank lines at either end go; the indentation of the first line with text is kept.
  EXPECT_EQ(tr(U"\n\n  A\n  \n"), U"  A");
  EXPECT_EQ(tr(U"  \n \n"), U"");
  EXPECT_EQ(tr(U"A\n\n \nB\n"), U"A\n\n \nB");
}

TEST(Interpolate, IndentSplicedValues) {
  EXPECT_EQ(indentF(3, ""), "");
  EXPECT_EQ(indentF(5, "one line"), "one line");
  // The first line stays as it is because it continues the line that holds the placeholder.
  EXPECT_EQ(indentF(3, "A\nB"), "A\n   B");
  EXPECT_EQ(indentF(2, "A\n"), "A\n");
  EXPECT_EQ(indentF(2, "A\n\nB"), "A\n\n  B");
  // A line holding blanks is indented like any other, 2 + 2 = 4 spaces, while the empty line in
  // the case above stays empty.
  EXPECT_EQ(indentF(2, "A\n  \nB"), "A\n    \n  B");
  EXPECT_EQ(indentF(0, "A\nB"), "A\nB");
  EXPECT_EQ(indentF(-4, "A\nB"), "A\nB");
  EXPECT_EQ(indentF(1, "A\r\nB"), "A\r\n B");
  auto nl = [](char32_t c) { return c == U'\n'; };
  EXPECT_EQ(splitTextLazy(nl, U"").size(), 1u);
  // Each separator closes a piece, so four line feeds give five pieces, including empty ones at
  // both ends.
  EXPECT_EQ(splitTextLazy(nl, U"\na\n\nb\n"),
            (std::vector<std::u32string>{U"", U"a", U"", U"b", U""}));
}

TEST(Interpolate, Templates) {
  TransformationSet none{};
  TransformationSet esc{T::Unescaping};
  EXPECT_EQ(interpolate(none, "", {}).value(), "");
  // The indentation is the width of the text before the placeholder: "Result: " is 8 columns, so
  // the second line gets 8 spaces.
  EXPECT_EQ(interpolate(none, "Result: #{v}", {{"v", "1\n2"}}).value(), "Result: 1\n        2");
  EXPECT_EQ(interpolate(none, "Sum: #{a}\n  total #{b}.", {{"a", "x\ny"}, {"b", "p\nq"}}).value(),
            "Sum: x\n     y\n  total p\n        q.");
  // Only the template's own text counts towards the column. " and " gives 5 spaces, although the
  // spliced 1 pushes the value to column 6.
  EXPECT_EQ(interpolate(none, "#{a} and #{b}", {{"a", "1"}, {"b", "2\n3"}}).value(), "1 and 2\n     3");
  EXPECT_EQ(interpolate(none, "x\n#{a}", {{"a", "1\n2"}}).value(), "x\n1\n2");
  EXPECT_EQ(interpolate(none, "a #{b", {}).value(), "a #{b");
  EXPECT_EQ(interpolate(none, "\\#{x}", {}).value(), "#{x}");
  EXPECT_EQ(interpolate(none, "\\\\#{x}", {}).value(), "\\#{x}");
  // Two stages each take one backslash: unescaping leaves \#{x}, and the placeholder stage then
  // reads that as a literal #{x}. Without unescaping, as in the case before the last, one
  // backslash remains.
  EXPECT_EQ(interpolate(esc, "\\\\#{x}", {}).value(), "#{x}");
  EXPECT_EQ(interpolate(esc, "\\#{x}", {}).value(), "#{x}");
  EXPECT_EQ(interpolate(none, "a\\b", {}).value(), "a\\b");
  EXPECT_EQ(interpolate(none, "ends #", {}).value(), "ends #");
  EXPECT_EQ(interpolate(none, "ends \\", {}).value(), "ends \\");
  // The escape becomes # before placeholders are looked for, so it forms a real placeholder and v
  // is spliced in.
  EXPECT_EQ(interpolate(esc, "\\35{v}!", {{"v", "ok"}}).value(), "ok!");
  EXPECT_EQ(interpolate(none, "#{a}}", {{"a", "1"}}).value(), "1}");
  EXPECT_EQ(interpolate(esc, "\\xD800", {}).value(), "\xef\xbf\xbd");
  // The emoji is four bytes but one code point, so the second line gets a single space.
  EXPECT_EQ(interpolate(none, "\U0001F600#{a}", {{"a", "1\n2"}}).value(), "\U0001F6001\n 2");
}

TEST(Interpolate, ScopeErrors) {
  TransformationSet none{};
  EXPECT_EQ(interpolate(none, "#{}", {}).error(), "Variable '' is not in scope");
  // The name is everything between the braces, taken exactly, so blanks make it a different name.
  EXPECT_EQ(interpolate(none, "#{ a }", {{"a", "1"}}).error(), "Variable ' a ' is not in scope");
  // Both b and c are unknown, and the first in template order is the one reported.
  EXPECT_EQ(interpolate(none, "#{a}#{b}#{c}", {{"a", "1"}}).error(), "Variable 'b' is not in scope");
}

TEST(Interpolate, TransformationOrderAndFacilities) {
  TransformationSet all{T::Polymorphic, T::Trimming, T::Unindenting, T::Unescaping};
  // The blanks on the last line set the smallest indentation to 2, so two spaces remain before a
  // and b. The prefix "  a: " is then 5 columns wide, which indents the second line of v by 5.
  EXPECT_EQ(interpolate(all, "\n    a: #{v}\\n    b\n  ", {{"v", "1\n2"}}).value(),
            "  a: 1\n     2\n  b");
  EXPECT_EQ(templateFacilityName(all), "itu");
  EXPECT_EQ(templateFacilityName({}), "lib");
  std::vector<std::string> names;
  // Four transformations give 16 sets, each with its own name. The empty set is lib and the full
  // one itu, so some letters mark a transformation that is absent.
  for (auto s : allTransformationSets()) names.push_back(templateFacilityName(s));
  EXPECT_EQ(names, (std::vector<std::string>{"lib", "ib", "iub", "itub", "itu", "iu", "itb", "it",
                                             "i", "liub", "litub", "litu", "liu", "litb", "lit",
                                             "li"}));
  EXPECT_EQ(facilityByName("itb"), (TransformationSet{T::Unescaping, T::Trimming}));
  EXPECT_FALSE(facilityByName("x").has_value());
  // Warnings are available from compiling alone, before any values are supplied.
  auto w = Template::compile("\\q", {T::Unescaping});
  EXPECT_EQ(w.warnings().size(), 1u);
}

TEST(Interpolate, TransformationEnumeration) {
  EXPECT_EQ(show(T::Trimming), "Trimming");
  EXPECT_EQ(succTransformation(T::Unescaping), T::Unindenting);
  EXPECT_EQ(predTransformation(T::Polymorphic), T::Trimming);
  // Returns an empty string when nothing is thrown, so the comparison with the expected message
  // then fails.
  auto msg = [](auto f) {
    try {
      f();
    } catch (const InternalError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(msg([] { succTransformation(T::Polymorphic); }),
            "succ{Transformation}: tried to take `succ' of last tag in enumeration");
  EXPECT_EQ(msg([] { predTransformation(T::Unescaping); }),
            "pred{Transformation}: tried to take `pred' of first tag in enumeration");
  EXPECT_EQ(msg([] { toEnumTransformation(-2); }),
            "toEnum{Transformation}: tag (-2) is outside of enumeration's range (0,3)");
  EXPECT_EQ(enumFromTransformation(T::Trimming), (std::vector<T>{T::Trimming, T::Polymorphic}));
  EXPECT_TRUE(enumFromToTransformation(T::Trimming, T::Unescaping).empty());
  EXPECT_EQ(enumFromThenTransformation(T::Unescaping, T::Trimming),
            (std::vector<T>{T::Unescaping, T::Trimming}));
  // The step comes from the first two tags: from 3 to 1 is -2, and the next tag, -1, is outside
  // the range, so two remain.
  EXPECT_EQ(enumFromThenTransformation(T::Polymorphic, T::Unindenting),
            (std::vector<T>{T::Polymorphic, T::Unindenting}));
  EXPECT_EQ(enumFromThenToTransformation(T::Unescaping, T::Polymorphic, T::Trimming),
            (std::vector<T>{T::Unescaping}));
  // Equal first and second tags make a step of zero, which counts as going upwards; since the
  // start, 3, is already past the limit, 2, the result is empty.
  EXPECT_TRUE(enumFromThenToTransformation(T::Polymorphic, T::Polymorphic, T::Trimming).empty());
}

}  // namespace interpolate_test
}  // namespace
