/*
 * Checks which view names are accepted, how refusals are worded, and how names are shown, ordered,
 * printed and carried through JSON. mkViewName, the argument reader and the JSON key reader apply
 * the naming rule; UnsafeViewName and the JSON object reader do not, which lets the tests build
 * names that break it. The message helpers spell out the expected wording once for the tests that
 * compare against it.
 */
#include "tarvek/michelson/internal/view_name.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::internal {
namespace {
namespace view_name_test {

using util::show;
using util::showPrec;

// n counts characters, not bytes, which matters for text outside ASCII.
std::string tooLongMessage(int n) {
  return "Bad view name length of " + std::to_string(n) +
         " characters, must not exceed 31 characters length";
}

// The name goes in as it is, with no escaping, even when it contains quotes or backslashes.
std::string illegalMessage(const std::string& t) {
  return "Invalid characters in the view \"" + t + "\", allowed characters set is [a-zA-Z0-9_.%@]";
}

// Length is checked before characters, and the limit of 31 is inclusive. An empty name passes.
TEST(ViewName, Rule) {
  EXPECT_TRUE(mkViewName("").hasValue());
  EXPECT_TRUE(mkViewName(std::string(31, 'a')).hasValue());
  EXPECT_EQ(mkViewName(std::string(32, 'a')).error(), BadViewNameError(BadViewTooLong{32}));
  // Forty spaces break both rules; the length is what gets reported.
  EXPECT_EQ(mkViewName(std::string(40, ' ')).error(), BadViewNameError(BadViewTooLong{40}));
  // Each emoji is one character but four bytes in UTF-8. Twenty take 80 bytes yet pass the length
  // check and fail on characters; thirty-three fail on length, reported as 33 and not 132.
  std::string emoji20, emoji33;
  for (int i = 0; i < 20; ++i) emoji20 += "\U0001F600";
  for (int i = 0; i < 33; ++i) emoji33 += "\U0001F600";
  EXPECT_EQ(mkViewName(emoji20).error(), BadViewNameError(BadViewIllegalChars{emoji20}));
  EXPECT_EQ(mkViewName(emoji33).error(), BadViewNameError(BadViewTooLong{33}));
  EXPECT_EQ(mkViewName("my-view").error(), BadViewNameError(BadViewIllegalChars{"my-view"}));
  // There is no special rule for the first character: a digit or punctuation may lead.
  for (const char* ok : {"_.%@", "1view", "BALANCE", "view_1"})
    EXPECT_EQ(mkViewName(ok)->unViewName, ok);
  // The slash sits in ASCII between "." and "0", and the backtick between "_" and "a", so these
  // catch a range check that is off by one. The accented letter shows that letters outside ASCII
  // do not count.
  for (const char* bad : {"a b", "a-b", "a\tb", "a/b", "a`b", "caf\u00E9"})
    EXPECT_FALSE(mkViewName(bad).hasValue()) << bad;
}

// The rendered message keeps the offending text raw, while the debug text quotes and escapes it.
TEST(ViewName, ErrorTexts) {
  EXPECT_EQ(renderBadViewNameError(BadViewTooLong{32}), tooLongMessage(32));
  EXPECT_EQ(renderBadViewNameError(BadViewIllegalChars{"my-view"}), illegalMessage("my-view"));
  EXPECT_EQ(renderBadViewNameError(BadViewIllegalChars{"a\"\\"}), illegalMessage("a\"\\"));
  EXPECT_EQ(show(BadViewNameError(BadViewTooLong{32})), "BadViewTooLong 32");
  EXPECT_EQ(showPrec(11, BadViewNameError(BadViewTooLong{32})), "(BadViewTooLong 32)");
  EXPECT_EQ(show(BadViewNameError(BadViewTooLong{-1})), "BadViewTooLong (-1)");
  EXPECT_EQ(show(BadViewNameError(BadViewIllegalChars{"a\"\\"})),
            "BadViewIllegalChars \"a\\\"\\\\\"");
  // The kind of error decides the order first: a too-long error sorts before an illegal-characters
  // one whatever they hold, here 1000 against an empty text.
  EXPECT_LT(BadViewNameError(BadViewTooLong{1000}), BadViewNameError(BadViewIllegalChars{""}));
  EXPECT_LT(BadViewNameError(BadViewIllegalChars{"ab"}),
            BadViewNameError(BadViewIllegalChars{"abc"}));
  // Text compares by character code, so upper case comes before lower: B is 0x42, a is 0x61.
  EXPECT_LT(BadViewNameError(BadViewIllegalChars{"B"}), BadViewNameError(BadViewIllegalChars{"a"}));
}

// Debug text escapes the name in Haskell style, whereas buildViewName and viewNameToMText hand
// over its characters unchanged.
TEST(ViewName, TextForms) {
  EXPECT_EQ(show(UnsafeViewName("total")), "UnsafeViewName {unViewName = \"total\"}");
  EXPECT_EQ(showPrec(10, UnsafeViewName("total")), "UnsafeViewName {unViewName = \"total\"}");
  EXPECT_EQ(showPrec(11, UnsafeViewName("total")), "(UnsafeViewName {unViewName = \"total\"})");
  EXPECT_EQ(show(UnsafeViewName("")), "UnsafeViewName {unViewName = \"\"}");
  EXPECT_EQ(show(std::vector{UnsafeViewName("a"), UnsafeViewName("b")}),
            "[UnsafeViewName {unViewName = \"a\"},UnsafeViewName {unViewName = \"b\"}]");
  // U+00E9 is 233 in decimal. A following digit would read as part of that number, so "\&" goes
  // between; the x in the next check needs none.
  EXPECT_EQ(show(UnsafeViewName("\u00E91")), "UnsafeViewName {unViewName = \"\\233\\&1\"}");
  EXPECT_EQ(show(UnsafeViewName("\u00E9x")), "UnsafeViewName {unViewName = \"\\233x\"}");
  EXPECT_EQ(show(UnsafeViewName("\x0EH")), "UnsafeViewName {unViewName = \"\\SO\\&H\"}");
  EXPECT_EQ(show(UnsafeViewName("\x0EI")), "UnsafeViewName {unViewName = \"\\SOI\"}");
  EXPECT_EQ(show(UnsafeViewName("\n\x01\x7F")),
            "UnsafeViewName {unViewName = \"\\n\\SOH\\DEL\"}");
  std::string plain;
  buildViewName(plain, UnsafeViewName("my\"\\"));
  EXPECT_EQ(plain, "my\"\\");
  EXPECT_LT(UnsafeViewName("B"), UnsafeViewName("a"));
  EXPECT_LT(UnsafeViewName("%"), UnsafeViewName("."));
  EXPECT_LT(UnsafeViewName("@"), UnsafeViewName("A"));
  EXPECT_LT(UnsafeViewName("_"), UnsafeViewName("a"));
  // Order goes by code point. Comparing UTF-16 units would reverse this pair, since the emoji's
  // first surrogate, 0xD83D, is below 0xFFFD.
  EXPECT_LT(UnsafeViewName("\uFFFD"), UnsafeViewName("\U0001F600"));
  EXPECT_EQ(viewNameToMText(UnsafeViewName("view_1")).unMText, "view_1");
  // Text allows a newline that the naming rule forbids, so an unchecked name can still convert. A
  // tab is outside both, and the conversion throws.
  EXPECT_EQ(viewNameToMText(UnsafeViewName("a\nb")).unMText, "a\nb");
  EXPECT_THROW(viewNameToMText(UnsafeViewName("a\tb")), util::InternalError);
}

// The reader applies the same rule as mkViewName but reports a refusal as finished message text
// instead of an error value.
TEST(ViewName, ArgReader) {
  EXPECT_EQ(viewNameArgReader("balance")->unViewName, "balance");
  EXPECT_EQ(viewNameArgReader(std::string(40, 'a')).error(), tooLongMessage(40));
  EXPECT_EQ(viewNameArgReader("a-b").error(), illegalMessage("a-b"));
  EXPECT_EQ(viewNameArgReader("")->unViewName, "");
  EXPECT_EQ(viewNameMetavar, "VIEW NAME");
}

}  // namespace view_name_test
}  // namespace
}  // namespace tarvek::michelson::internal

namespace tarvek::michelson::internal {
namespace {
namespace view_name_test {

// Takes the result unchecked, so the text has to be valid JSON.
util::Json parseJ(const std::string& t) { return *util::parseJson(t); }

// A template because the single and the list reader return different result types; both offer the
// same test for success and the same error text.
template <class F>
std::string jsonFailure(F f, const std::string& text) {
  // Kept in a named variable so the document outlives both the cursor and the reading of the
  // error.
  util::Json j = parseJ(text);
  auto r = f(util::JsonCursor(j));
  return r ? "<ok>" : r.error().text();
}

// Ends just before the name of the JSON type found; each use appends that name and a full stop.
const std::string kCon =
    "When parsing the constructor UnsafeViewName of type "
    "Tarvek.Michelson.Internal.ViewName.ViewName expected Object but got ";

// A name prints as a quoted string and takes no parentheses, even in a context that asks for them.
TEST(ViewName, Document) {
  EXPECT_EQ(util::renderPretty(toDoc(util::parensNeeded, UnsafeViewName("myView"))), "\"myView\"");
  EXPECT_EQ(util::renderPretty(renderViewName(UnsafeViewName(""))), "\"\"");
  EXPECT_TRUE(isPrintable(UnsafeViewName("x")));
}

// A name is an object with one key, so the tree and the direct writer give the same text. Reading
// that object checks its shape but not the naming rule.
TEST(ViewName, Json) {
  std::string out;
  toEncodingViewName(out, UnsafeViewName("balance"));
  EXPECT_EQ(out, "{\"viewName\":\"balance\"}");
  EXPECT_EQ(util::encodeCompact(toJSONViewName(UnsafeViewName("balance"))), out);
  // One string serves several writers in turn, so it is emptied before each; the comparison with
  // the tree's text has to come before this.
  out.clear();
  toEncodingListViewName(out, {});
  EXPECT_EQ(out, "[]");
  out.clear();
  toEncodingListViewName(out, {UnsafeViewName("balance"), UnsafeViewName("counter")});
  EXPECT_EQ(out, "[{\"viewName\":\"balance\"},{\"viewName\":\"counter\"}]");
  EXPECT_EQ(parseJSONViewName(util::JsonCursor(parseJ("{\"viewName\":\"balance\",\"other\":5}")))
                ->unViewName,
            "balance");
  // Forty spaces would fail mkViewName on both counts, yet they are read back as they stand. Code
  // that needs a valid name from JSON has to apply the rule itself.
  std::string spaced(40, ' ');
  EXPECT_EQ(parseJSONViewName(util::JsonCursor(parseJ("{\"viewName\":\"" + spaced + "\"}")))
                ->unViewName,
            spaced);
  // A missing key is reported at the object, $; a key with the wrong type, in the next check, at
  // $.viewName.
  EXPECT_EQ(jsonFailure(parseJSONViewName, "{}"),
            "Error in $: When parsing the record UnsafeViewName of type "
            "Tarvek.Michelson.Internal.ViewName.ViewName the key viewName was not present.");
  EXPECT_EQ(jsonFailure(parseJSONViewName, "{\"viewName\":5}"),
            "Error in $.viewName: parsing Text failed, expected String, but encountered Number");
  EXPECT_EQ(jsonFailure(parseJSONViewName, "\"balance\""), "Error in $: " + kCon + "String.");
  EXPECT_EQ(jsonFailure(parseJSONViewName, "true"), "Error in $: " + kCon + "Boolean.");
  EXPECT_EQ(jsonFailure(parseJSONListViewName, "{\"viewName\":\"balance\"}"),
            "Error in $: parsing [] failed, expected Array, but encountered Object");
  // Reading stops at the first bad element: index 1 is reported, and the empty object after it is
  // not mentioned.
  EXPECT_EQ(jsonFailure(parseJSONListViewName, "[{\"viewName\":\"balance\"},7,{}]"),
            "Error in $[1]: " + kCon + "Number.");
  // An empty document is enough here, since the key's text is passed separately from the cursor.
  util::Json root;
  util::JsonCursor c(root);
  EXPECT_EQ(fromJSONKeyViewName(c, "balance")->unViewName, "balance");
  // Unlike the object form, a key must satisfy the naming rule; the message field holds the bare
  // wording without the "Error in $" prefix.
  EXPECT_EQ(fromJSONKeyViewName(c, std::string(32, 'a')).error().message,
            "Bad view name length of 32 characters, must not exceed 31 characters length");
  EXPECT_EQ(fromJSONKeyViewName(c, "a b").error().message,
            "Invalid characters in the view \"a b\", allowed characters set is [a-zA-Z0-9_.%@]");
  // Writing a key does not check it, so "a b" is written although the key reader refuses it.
  EXPECT_EQ(toJSONKeyViewName(UnsafeViewName("a b")), "a b");
}

}  // namespace view_name_test
}  // namespace
}  // namespace tarvek::michelson::internal
