/*
 * Checks how HexJSONByteString values turn into JSON hex text and back, singly and in lists, and
 * how they order, hash and print. Text to be read goes through parseJson, then a JsonCursor over
 * the parsed value, then the typed reader, whose error text carries the path. Writing is checked
 * in two forms, one giving a Json value and one filling a string, and both must agree.
 */
#include "tarvek/util/byte_string.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "tarvek/util/show.hpp"

namespace tarvek::util {
namespace {
namespace json_byte_string_test {

HexJSONByteString bytes(std::vector<std::uint8_t> b) { return HexJSONByteString{std::move(b)}; }

std::string readFailure(std::string_view text, bool list) {
  auto parsed = parseJson(text);
  EXPECT_TRUE(parsed.hasValue()) << text;
  JsonCursor c(parsed.value());
  if (list) {
    auto r = parseJSONHexJSONByteStringList(c);
    return r ? "ok" : r.error().text();
  }
  auto r = parseJSONHexJSONByteString(c);
  return r ? "ok" : r.error().text();
}

TEST(HexJSONByteString, WritesLowerCaseHex) {
  EXPECT_EQ(encodeCompact(toJSONHexJSONByteString(bytes({0x00, 0xAB, 0xFF}))), "\"00abff\"");
  std::string out;
  toEncodingHexJSONByteString(out, bytes({}));
  EXPECT_EQ(out, "\"\"");
  // Cleared between calls so that each expectation covers the text of one call alone.
  out.clear();
  toEncodingHexJSONByteStringList(out, {bytes({0x01}), bytes({})});
  EXPECT_EQ(out, "[\"01\",\"\"]");
  out.clear();
  toEncodingHexJSONByteStringList(out, {});
  EXPECT_EQ(out, "[]");
  EXPECT_EQ(encodeCompact(toJSONHexJSONByteStringList({})), "[]");
  EXPECT_EQ(encodeCompact(toJSONHexJSONByteStringList({bytes({0x01}), bytes({})})), "[\"01\",\"\"]");
}

TEST(HexJSONByteString, ReadsAnyCase) {
  auto parsed = parseJson("\"00ABff\"");
  auto r = parseJSONHexJSONByteString(JsonCursor(parsed.value()));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, bytes({0x00, 0xAB, 0xFF}));
  EXPECT_EQ(encodeCompact(toJSONHexJSONByteString(*r)), "\"00abff\"");
  auto empty = parseJson("\"\"");
  EXPECT_EQ(*parseJSONHexJSONByteString(JsonCursor(empty.value())), bytes({}));
}

TEST(HexJSONByteString, ReadingFailures) {
  struct Case {
    const char* text;
    bool list;
    const char* expected;
  };
  // "abc" fails for its odd length, while the two UTF-8 bytes of the accented letter have an even
  // length and fail as digits. In the list with 7 and "zz" only index 1 is reported, because
  // reading stops at the first bad element.
  for (const Case& c : std::vector<Case>{
           {"\"abc\"", false, "Error in $: Invalid hex encoding"},
           {"\"0x00\"", false, "Error in $: Invalid hex encoding"},
           {"\"00 \"", false, "Error in $: Invalid hex encoding"},
           {"\"zz\"", false, "Error in $: Invalid hex encoding"},
           {"\"\xC3\xA9\"", false, "Error in $: Invalid hex encoding"},
           {"5", false, "Error in $: parsing Hex-encoded bytestring failed, expected String, but encountered Number"},
           {"null", false, "Error in $: parsing Hex-encoded bytestring failed, expected String, but encountered Null"},
           {"true", false, "Error in $: parsing Hex-encoded bytestring failed, expected String, but encountered Boolean"},
           {"[\"01\",7,\"zz\"]", true,
            "Error in $[1]: parsing Hex-encoded bytestring failed, expected String, but encountered Number"},
           {"[\"01\",\"zz\"]", true, "Error in $[1]: Invalid hex encoding"},
           {"\"01\"", true, "Error in $: parsing [] failed, expected Array, but encountered String"},
           {"[]", true, "ok"},
       })
    EXPECT_EQ(readFailure(c.text, c.list), c.expected) << c.text;
}

TEST(HexJSONByteString, OrderHashAndDebugText) {
  EXPECT_LT(bytes({}), bytes({0x00}));
  EXPECT_LT(bytes({0x01}), bytes({0x01, 0x00}));
  // Bytes compare as unsigned values; as signed chars 0x80 would be -128 and sort before 0x7F.
  EXPECT_LT(bytes({0x7F}), bytes({0x80}));
  EXPECT_EQ(std::hash<HexJSONByteString>()(bytes({1, 2})), std::hash<HexJSONByteString>()(bytes({1, 2})));
  std::unordered_set<HexJSONByteString> set{bytes({1}), bytes({1}), bytes({2})};
  EXPECT_EQ(set.size(), 2u);

  EXPECT_EQ(show(bytes({0x41, 0x0A})), "HexJSONByteString {unHexJSONByteString = \"A\\n\"}");
  EXPECT_EQ(showPrec(11, bytes({0x41, 0x0A})), "(HexJSONByteString {unHexJSONByteString = \"A\\n\"})");
  // The \& keeps the decimal escape apart from the digit after it: without it \255 followed by 1
  // would read as \2551. The list below needs the same for \SO before H, since \SOH names another
  // character.
  EXPECT_EQ(show(bytes({0xFF, '1'})), "HexJSONByteString {unHexJSONByteString = \"\\255\\&1\"}");
  EXPECT_EQ(show(bytes({0x22})), "HexJSONByteString {unHexJSONByteString = \"\\\"\"}");
  EXPECT_EQ(show(std::vector<HexJSONByteString>{bytes({}), bytes({0x0E, 'H'})}),
            "[HexJSONByteString {unHexJSONByteString = \"\"},HexJSONByteString {unHexJSONByteString = \"\\SO\\&H\"}]");
}

}  // namespace json_byte_string_test
}  // namespace
}  // namespace tarvek::util
