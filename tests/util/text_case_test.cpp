/*
 * Checks conversions between identifier styles with tables of inputs and expected texts, covering
 * abbreviations, digits, separators and non-ASCII letters. The word forms lower a leading
 * abbreviation, split at case changes and keep a separator at either end; toSpinalCase,
 * toSnakeCase and toCamelCase drop outer separators and also split abbreviations inside the text.
 * stripPrefixToCamelCase first loses everything before the first capital. Since many results
 * differ only in where a capital run is cut, a change to the splitting shows up in several columns
 * at once.
 */
#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/text.hpp"

namespace {
namespace text_case_test {

using namespace tarvek::util;

// One input with the expected result of each conversion. wordSpinal serves two functions, since
// the snake form of a word is derived from it in the loop.
struct Row {
  const char* in;
  const char* lead;
  const char* wordSpinal;
  const char* spinal;
  const char* snake;
  const char* camel;
  const char* strip;
};

TEST(TextCase, Table) {
  // The last capital of a run starts the next word, even at the end of the text: TCPServer gives
  // tcp-server, but ID gives i-d and FOO_BAR gives fo-o-ba-r. myURLParser separates the two spinal
  // columns: the word form yields my-urlparser, since its abbreviation is not at the start, and
  // the other yields my-url-parser.
  const Row rows[] = {
      {"", "", "", "", "", "", ""},
      {"a", "a", "a", "a", "a", "a", ""},
      {"_", "_", "-", "", "", "", ""},
      {"fooBar", "fooBar", "foo-bar", "foo-bar", "foo_bar", "fooBar", "bar"},
      {"foo_bar", "foo_bar", "foo-bar", "foo-bar", "foo_bar", "fooBar", ""},
      {"_foo_", "_foo_", "-foo-", "foo", "foo", "foo", ""},
      {"TCPServer", "tcpServer", "tcp-server", "tcp-server", "tcp_server", "tcpServer", "tcpServer"},
      {"JSONValue", "jsonValue", "json-value", "json-value", "json_value", "jsonValue", "jsonValue"},
      {"myURLParser", "myURLParser", "my-urlparser", "my-url-parser", "my_url_parser", "myURLParser",
       "urlParser"},
      {"XMLTreeNode", "xmlTreeNode", "xml-tree-node", "xml-tree-node", "xml_tree_node", "xmlTreeNode",
       "xmlTreeNode"},
      {"ID", "iD", "i-d", "i-d", "i_d", "iD", "iD"},
      {"FOO_BAR", "foo_baR", "foo-ba-r", "fo-o-ba-r", "fo_o_ba_r", "fooBaR", "fooBaR"},
      {"ABC def", "abc def", "abc-def", "ab-c-def", "ab_c_def", "abcDef", "abcDef"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(lowerLeadingAbbreviation(r.in), r.lead) << r.in;
    EXPECT_EQ(wordToSpinalCase(r.in), r.wordSpinal) << r.in;
    // The word forms differ only in the separator, so swapping each dash for an underscore gives
    // the expected snake text.
    std::string snakeWord = r.wordSpinal;
    for (auto& ch : snakeWord)
      if (ch == '-') ch = '_';
    EXPECT_EQ(wordToSnakeCase(r.in), snakeWord) << r.in;
    EXPECT_EQ(toSpinalCase(r.in), r.spinal) << r.in;
    EXPECT_EQ(toSnakeCase(r.in), r.snake) << r.in;
    EXPECT_EQ(toCamelCase(r.in), r.camel) << r.in;
    EXPECT_EQ(stripPrefixToCamelCase(r.in), r.strip) << r.in;
  }
}

TEST(TextCase, LeadingAbbreviation) {
  // A capital is lowered while a character follows that is not a lowercase letter. In ABCdef, A
  // and B change but C stays because d follows; in FOO the last O stays because nothing follows;
  // in AB1c the digit lets B change too.
  const std::pair<const char*, const char*> cases[] = {
      {"ABc", "aBc"},         {"ABCdef", "abCdef"},   {"\u00c0\u00c9x", "\u00e0\u00c9x"},
      {"AB1c", "ab1c"},       {"A1", "a1"},           {"AB_CD", "ab_cD"},
      {"FOO", "foO"},         {"\u03a3\u0391\u03a3", "\u03c3\u03b1\u03a3"},
      {"A", "A"},             {"Abc", "Abc"},         {"aBC", "aBC"},
      {"\u0130stanbul", "\u0130stanbul"},             {"\u01c5ungla", "\u01c5ungla"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(lowerLeadingAbbreviation(in), out) << in;
}

TEST(TextCase, SpinalAndCamelDetails) {
  // Runs of separators shrink to one dash, which also stays at the ends: __a__b__ gives -a-b-. A
  // combining accent counts as a separator, hence cafe-. Lowercasing may lengthen the text, as
  // U+0130 becomes i plus a combining dot, and a sigma at the end becomes the ordinary small
  // sigma, not the final form.
  const std::pair<const char*, const char*> word[] = {
      {"getUTF8Decoder", "get-utf8-decoder"}, {"a1B2c", "a1-b2c"}, {"ABCdef", "ab-cdef"},
      {"FOO", "fo-o"}, {"a.b", "a-b"}, {"x_A", "x-a"}, {"__a__b__", "-a-b-"},
      {"\u0130stanbul", "i\u0307stanbul"}, {"\u03a3\u0391\u03a3", "\u03c3\u03b1-\u03c3"},
      {"\u01c5ungla", "\u01c6ungla"}, {"cafe\u0301", "cafe-"}, {"\u24b6b", "-b"},
  };
  for (const auto& [in, out] : word) EXPECT_EQ(wordToSpinalCase(in), out) << in;
  // Here outer separators vanish, so text made only of them gives an empty result. In mURLs the
  // run is cut before its last capital, which joins the s: m-ur-ls.
  const std::pair<const char*, const char*> spinal[] = {
      {"UTF8Reader", "utf8-reader"}, {"fooBarBaz", "foo-bar-baz"}, {"a__b", "a-b"},
      {"mURLs", "m-ur-ls"}, {"userID", "user-i-d"}, {"camelCaseXYZ", "camel-case-xy-z"},
      {"\u6f22\u5b57Name", "\u6f22\u5b57-name"}, {"a\u00b2b", "a\u00b2b"}, {"\u24b6b", "b"},
      {"a\u01c5b", "a-\u01c6b"}, {"\u0130\u0130a", "i-i\u0307a"}, {"cafe\u0301", "cafe"},
      {"\u0301", ""}, {"--", ""},
  };
  for (const auto& [in, out] : spinal) EXPECT_EQ(toSpinalCase(in), out) << in;
  // The letter after a separator is raised with full case mapping, which can yield two letters: x_
  // followed by U+00DF gives xSSa. With only an underscore in front, the first of the two is
  // lowered again, giving sSa.
  const std::pair<const char*, const char*> camel[] = {
      {"foo bar", "fooBar"}, {"foo-bar", "fooBar"}, {"foo.bar", "fooBar"}, {"FooBar", "fooBar"},
      {"fooBAR", "fooBAR"}, {"__foo__", "foo"}, {"_Foo", "foo"}, {"a__b", "aB"}, {"x_1a", "x1a"},
      {"a\u01c5b", "a\u01c4b"}, {"a\u2160b", "a\u2170b"}, {"x_\u00dfa", "xSSa"},
      {"\u00dfa", "\u00dfa"}, {"_\u00dfa", "sSa"}, {"\u0130stanbul", "i\u0307stanbul"},
      {"--", ""}, {"cafe\u0301", "cafe"}, {"e\u0301x", "eX"}, {"x_\ufb01", "xFI"},
  };
  for (const auto& [in, out] : camel) EXPECT_EQ(toCamelCase(in), out) << in;
  EXPECT_EQ(toSnakeCase("myURLParser"), "my_url_parser");
}

TEST(TextCase, PrefixesAndUncapitalize) {
  EXPECT_EQ(dropLowerPrefix("fooBar"), "Bar");
  // Digits belong to the prefix, so the cut falls at the first capital. Without a capital nothing
  // is left, while text starting with one is unchanged.
  EXPECT_EQ(dropLowerPrefix("foo1Bar"), "Bar");
  EXPECT_EQ(dropLowerPrefix("FooBar"), "FooBar");
  EXPECT_EQ(dropLowerPrefix("foo"), "");
  EXPECT_EQ(dropLowerPrefix("a\u01c5b"), "\u01c5b");
  const std::pair<const char*, const char*> strip[] = {
      {"mSomeField", "someField"}, {"getUTF8Decoder", "utf8Decoder"}, {"fooID", "iD"},
      {"fooBAR", "baR"}, {"x2y", ""}, {"123", ""},
  };
  for (const auto& [in, out] : strip) EXPECT_EQ(stripPrefixToCamelCase(in), out) << in;
  EXPECT_EQ(uncapitalize("FOO"), "fOO");
  // A single capital is lowered here, whereas lowerLeadingAbbreviation leaves it alone.
  EXPECT_EQ(uncapitalize("F"), "f");
  // This mapping is one to one: U+0130 becomes a plain i, without the combining dot that
  // wordToSpinalCase produces.
  EXPECT_EQ(uncapitalize("\u0130stanbul"), "istanbul");
  EXPECT_EQ(uncapitalize("\u01c5ungla"), "\u01c6ungla");
  EXPECT_EQ(uncapitalize("_Foo"), "_Foo");
  EXPECT_THROW((void)uncapitalize(""), InternalError);
  EXPECT_EQ(surround<std::string>("[", "]", "x"), "[x]");
  EXPECT_EQ(quoted<std::string>("a"), "\"a\"");
  // Words keep their case. A digit stays with the letters before it, and a break follows it only
  // when a capital comes next, so foo1bar remains one word.
  EXPECT_EQ(splitWords("getUTF8Decoder"), (std::vector<std::string>{"get", "UTF8", "Decoder"}));
  EXPECT_EQ(splitWords("x1B"), (std::vector<std::string>{"x1", "B"}));
  EXPECT_EQ(splitWords("foo1bar"), (std::vector<std::string>{"foo1bar"}));
}

}  // namespace text_case_test
}  // namespace
