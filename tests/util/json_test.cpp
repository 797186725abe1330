/*
 * Tests the JSON value type, its number representation, the parser and the three writers: compact,
 * pretty and direct. Much of it is a round trip: text is parsed or a value is built, written out,
 * compared with the exact expected text and parsed again to an equal value. Numbers get the
 * closest attention, because they keep their digits as a coefficient and a power of ten and each
 * output form has its own rule for using an exponent. Other tests pin error positions, UTF-8
 * checks, nesting limits and parsing time. The last part repeats the round trip on random
 * documents from a fixed seed.
 */
#include "tarvek/util/json.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

namespace tarvek::util {
namespace {
namespace json_test {

// Records a failure with the parser's message and then gives a null Json, so the caller's next
// comparison still has a value to work on.
Json parsed(std::string_view text) {
  auto r = parseJson(text);
  EXPECT_TRUE(r.hasValue()) << text << ": " << (r ? "" : r.error().message());
  return r ? r.value() : Json();
}

// ---- numbers ----

struct NumberCase {
  std::string text;
  // Whole numbers are written in full up to a large exponent: 1e400 becomes a 1 and 400 zeros,
  // while 1e1025 stays in exponent form. A number whose own exponent is negative keeps its
  // fraction, so 2.0 stays 2.0.
  std::string compact;
  // Switches to exponent form much earlier than the compact text: 10000000000000000000 is written
  // plainly, but one more than that becomes 1.0000000000000000001e19.
  std::string pretty;
  // Has a decimal point even for whole numbers, as in 7.0. It uses an exponent for large and small
  // values: 1234567.5 is plain and 12345678.5 is 1.23456785e7, 0.25 is plain and 0.05 is 5.0e-2.
  std::string show;
};

class JsonNumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumberText, RoundTripsWithEveryDigit) {
  const NumberCase& c = GetParam();
  Json v = parsed(c.text);
  ASSERT_TRUE(v.isNumber());
  EXPECT_EQ(encodeCompact(v), c.compact);
  EXPECT_EQ(encodePretty(v), c.pretty);
  EXPECT_EQ(v.asNumber().show(), c.show);
  // What the writer gives reads back to the same value.
  EXPECT_EQ(parsed(encodeCompact(v)), v);
  // Value equality is what makes this hold for both layouts, since the same number may be spelled
  // 1000 in one and with an exponent in another.
  EXPECT_EQ(parsed(encodePretty(v)), v);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, JsonNumberText,
    ::testing::Values(
        NumberCase{"0", "0", "0", "0.0"},
        NumberCase{"-0", "0", "0", "0.0"},
        NumberCase{"7", "7", "7", "7.0"},
        NumberCase{"-42", "-42", "-42", "-42.0"},
        NumberCase{"1.5", "1.5", "1.5", "1.5"},
        NumberCase{"1.50", "1.5", "1.5", "1.5"},
        NumberCase{"2.0", "2.0", "2.0", "2.0"},
        NumberCase{"0.25", "0.25", "0.25", "0.25"},
        NumberCase{"0.05", "5.0e-2", "5.0e-2", "5.0e-2"},
        NumberCase{"-1.5", "-1.5", "-1.5", "-1.5"},
        NumberCase{"1234567.5", "1234567.5", "1234567.5", "1234567.5"},
        NumberCase{"12345678.5", "1.23456785e7", "1.23456785e7", "1.23456785e7"},
        NumberCase{"1e3", "1000", "1000", "1000.0"},
        NumberCase{"1E+2", "100", "100", "100.0"},
        NumberCase{"1.5e3", "1500", "1500", "1500.0"},
        NumberCase{"9223372036854775807", "9223372036854775807", "9223372036854775807",
                   "9.223372036854775807e18"},
        NumberCase{"9223372036854775808", "9223372036854775808", "9223372036854775808",
                   "9.223372036854775808e18"},
        NumberCase{"-9223372036854775809", "-9223372036854775809", "-9223372036854775809",
                   "-9.223372036854775809e18"},
        NumberCase{"18446744073709551615", "18446744073709551615", "1.8446744073709551615e19",
                   "1.8446744073709551615e19"},
        NumberCase{"10000000000000000000", "10000000000000000000", "10000000000000000000",
                   "1.0e19"},
        NumberCase{"10000000000000000001", "10000000000000000001", "1.0000000000000000001e19",
                   "1.0000000000000000001e19"},
        NumberCase{"100000000000000000000", "100000000000000000000", "1.0e20", "1.0e20"},
        NumberCase{"-100000000000000000000", "-100000000000000000000", "-1.0e20", "-1.0e20"},
        NumberCase{"123456789012345678901234567890123456789", "123456789012345678901234567890123456789",
                   "1.23456789012345678901234567890123456789e38",
                   "1.23456789012345678901234567890123456789e38"},
        NumberCase{"1e1025", "1.0e1025", "1.0e1025", "1.0e1025"},
        NumberCase{"-2.5e-400", "-2.5e-400", "-2.5e-400", "-2.5e-400"},
        NumberCase{"1e400", "1" + std::string(400, '0'), "1.0e400", "1.0e400"}));

// The value is the coefficient times ten to the exponent, and neither is reduced. The digits are
// taken without the point, and each digit after the point lowers the exponent by one: 1.0e3 gives
// 10 and 3 - 1 = 2, and 1.50 gives 150 and -2.
TEST(JsonNumber, KeepsTheWrittenCoefficientAndExponent) {
  struct Case {
    const char* text;
    const char* coefficient;
    std::int64_t exponent;
  };
  for (const Case& c : std::vector<Case>{{"1.50", "150", -2},
                                         {"1e1025", "1", 1025},
                                         {"10e1024", "10", 1024},
                                         {"200e-2", "200", -2},
                                         {"1.0e3", "10", 2},
                                         {"-0.001", "-1", -3},
                                         {"123456789012345678901234567890", "123456789012345678901234567890", 0}}) {
    auto n = JsonNumber::fromText(c.text);
    ASSERT_TRUE(n) << c.text;
    EXPECT_EQ(n->coefficient().get_str(), c.coefficient) << c.text;
    EXPECT_EQ(n->exponent(), c.exponent) << c.text;
  }
  // The whole text must be one JSON number, so a trailing space, a leading plus or a leading zero
  // before another digit is refused.
  for (const char* bad : {"", "-", "01", "1.", ".5", "1e", "1e+", "+1", "0x10", "1 ", "NaN"})
    EXPECT_FALSE(JsonNumber::fromText(bad)) << bad;
}

// The bound is on the exponent the writers print (that of 1.5e3 is 3), so whatever reads also
// writes in a form that reads back, however its exponent was written.
TEST(JsonNumber, ExponentBoundHoldsForTheWrittenForm) {
  struct Case {
    std::string text;
    std::string written;  // empty: refused
  };
  // Ten to the 15th, the largest exponent accepted in either direction. It is kept as text so that
  // the cases can be joined from it.
  const std::string e15 = "1000000000000000";
  // The limit applies after the point has moved behind the first digit. 100e999999999999998 adds 2
  // and lands exactly on the limit, while 10e1000000000000000 adds 1 and is refused. Zero has no
  // such exponent, so it is accepted even when the written one does not fit in 64 bits.
  const std::vector<Case> cases = {
      {"1e" + e15, "1.0e" + e15},
      {"-1.5e" + e15, "-1.5e" + e15},
      {"1e-" + e15, "1.0e-" + e15},
      {"100e999999999999998", "1.0e" + e15},
      {"0.001e1000000000000002", "1.0e999999999999999"},
      {"12345e-1000000000000004", "1.2345e-" + e15},
      {"0.1e-" + e15, ""},
      {"10e" + e15, ""},
      {"1e1000000000000001", ""},
      {"1e-1000000000000001", ""},
      {"1e99999999999999999999999999", ""},
      {"0e99999999999999999999999999", "0.0"},
      {"-0.0e-" + e15 + "0", "0.0"},
  };
  for (const Case& c : cases) {
    auto n = JsonNumber::fromText(c.text);
    EXPECT_EQ(n.has_value(), !c.written.empty()) << c.text;
    auto r = parseJson(c.text);
    ASSERT_EQ(r.hasValue(), !c.written.empty()) << c.text;
    if (!r) {
      // A refused number is reported at its first character, not at the exponent.
      EXPECT_EQ(r.error().offset, 0u) << c.text;
      continue;
    }
    const std::string out = encodeCompact(r.value());
    EXPECT_EQ(out, c.written) << c.text;
    EXPECT_EQ(parsed(out), r.value()) << c.text;
    EXPECT_EQ(parsed(encodePretty(r.value())), r.value()) << c.text;
  }
}

TEST(JsonNumber, ConvertsOnlyWholeValuesInRange) {
  // Unwraps without a check, so the texts given to it must be well-formed numbers.
  auto num = [](const char* t) { return *JsonNumber::fromText(t); };
  EXPECT_EQ(num("3.0").toInt64(), 3);
  EXPECT_EQ(num("0.3e1").toInt64(), 3);
  EXPECT_EQ(num("30e-1").toInt64(), 3);
  EXPECT_EQ(num("-9223372036854775808").toInt64(), INT64_MIN);
  EXPECT_FALSE(num("9223372036854775808").toInt64());
  EXPECT_FALSE(num("1.5").toInt64());
  EXPECT_FALSE(num("1e400").toInt64());
  EXPECT_EQ(num("18446744073709551615").toUint64(), UINT64_MAX);
  EXPECT_FALSE(num("18446744073709551616").toUint64());
  EXPECT_FALSE(num("-1").toUint64());
  // Negative zero is plain zero and converts to an unsigned value, unlike -1 above.
  EXPECT_EQ(num("-0.0").toUint64(), 0u);
  EXPECT_TRUE(num("1e2").isWhole());
  EXPECT_FALSE(num("1.25").isWhole());
  // 1000e-2 is exactly 10, while 1001e-2 is 10.01 and has no integer form.
  EXPECT_EQ(num("1000e-2").toInteger(), mpz_class(10));
  EXPECT_FALSE(num("1001e-2").toInteger());
  // Equal values are equal however written.
  EXPECT_EQ(num("1.0"), num("1"));
  EXPECT_EQ(num("100e-2"), num("0.1e1"));
  EXPECT_EQ(num("0"), num("-0.0e7"));
  EXPECT_NE(num("1"), num("-1"));
  EXPECT_NE(num("1.5"), num("15"));
  // Coefficients inside and beyond 64 bits, however they were built.
  EXPECT_EQ(JsonNumber(mpz_class(5)), JsonNumber(5));
  EXPECT_EQ(JsonNumber(UINT64_MAX), num("18446744073709551615"));
  EXPECT_EQ(JsonNumber(mpz_class("-9223372036854775808")), JsonNumber(INT64_MIN));
  EXPECT_EQ(JsonNumber(mpz_class("-9223372036854775809")), num("-9223372036854775809"));
  EXPECT_EQ(num("0.0000000000000000000001").coefficient(), mpz_class(1));
  // The size of INT64_MIN does not fit in an int64_t, so negating it in 64 bits to get its digits
  // would overflow.
  EXPECT_EQ(JsonNumber(INT64_MIN).coefficient(), mpz_class("-9223372036854775808"));
  EXPECT_EQ(JsonNumber(INT64_MIN).show(), "-9.223372036854775808e18");
  // The coefficient ends in 8, so dividing it by ten to the 20th leaves a fraction and there is no
  // integer to return.
  EXPECT_EQ(JsonNumber(mpz_class("170141183460469231731687303715884105728"), -20).toInteger(), std::nullopt);
}

TEST(JsonNumber, BuiltFromIntegersPrintsPlainDigits) {
  EXPECT_EQ(encodeCompact(Json(std::uint64_t{18446744073709551615u})), "18446744073709551615");
  EXPECT_EQ(encodeCompact(Json(std::int64_t{INT64_MIN})), "-9223372036854775808");
  EXPECT_EQ(encodeCompact(Json(mpz_class("123456789012345678901234567890"))),
            "123456789012345678901234567890");
  // One above INT64_MAX still prints as plain digits in the pretty form, although UINT64_MAX from
  // the table above does not.
  EXPECT_EQ(encodePretty(Json(std::uint64_t{9223372036854775808u})), "9223372036854775808");
}

// ---- strings ----

TEST(JsonString, EscapesOnlyWhatJsonNeeds) {
  struct Case {
    std::string text;
    std::string written;
  };
  for (const Case& c : std::vector<Case>{
           {"plain", "\"plain\""},
           {"a\"b\\c", "\"a\\\"b\\\\c\""},
           {"\n\r\t", "\"\\n\\r\\t\""},
           {"\b", "\"\\u0008\""},
           {"\f", "\"\\u000c\""},
           {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
           {"/ \x7f", "\"/ \x7f\""},
           {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
       }) {
    EXPECT_EQ(jsonString(c.text), c.written);
    EXPECT_EQ(encodeCompact(Json(c.text)), c.written);
    EXPECT_EQ(parsed(c.written), Json(c.text));
  }
  EXPECT_EQ(parsed("\"\\b\\f\\/\\u00e9\\ud83d\\ude00\""), Json("\b\f/\xC3\xA9\xF0\x9F\x98\x80"));
}

// ---- objects and layout ----

TEST(JsonObject, KeysAreOrderedByCodePoint) {
  // Upper case sorts before lower case. The two long keys share "contractAddress" and then differ
  // in A and e, so contractAddressAliases comes first.
  Json o = Json::object({{"contractAddresses", 1},
                         {"b", 2},
                         {"contractAddressAliases", 3},
                         {"\xC3\xA9", 4},
                         {"Z", 5},
                         {"", 6},
                         {"bb", 7}});
  EXPECT_EQ(encodeCompact(o),
            "{\"\":6,\"Z\":5,\"b\":2,\"bb\":7,\"contractAddressAliases\":3,\"contractAddresses\":1,"
            "\"\xC3\xA9\":4}");
  EXPECT_EQ(*o.find("bb"), Json(7));
  // An absent key gives a null pointer, so a result must be checked before it is used.
  EXPECT_EQ(o.find("c"), nullptr);
  // A repeated key keeps its last value.
  EXPECT_EQ(encodeCompact(parsed(R"({"a":1,"b":2,"a":3})")), R"({"a":3,"b":2})");
}

TEST(JsonObject, RecordKeepsItsDeclaredOrderForTheDirectEncoding) {
  Json inner = Json::object({{"z", 1}, {"a", 2}});
  // Only the record keeps its own order. The inner value was made with Json::object, so even the
  // direct encoding writes its keys sorted, a before z.
  Json r = Json::record({{"seq", 1}, {"type", "response"}, {"body", inner}, {"arr", Json::array({inner})}});
  EXPECT_EQ(encodeDirect(r),
            R"({"seq":1,"type":"response","body":{"a":2,"z":1},"arr":[{"a":2,"z":1}]})");
  EXPECT_EQ(encodeCompact(r), R"({"arr":[{"a":2,"z":1}],"body":{"a":2,"z":1},"seq":1,"type":"response"})");
  // The declared order takes no part in equality, so a record equals the sorted object that reads
  // back from its text.
  EXPECT_EQ(r, parsed(encodeCompact(r)));
  auto declared = r.asObject().declaredMembers();
  ASSERT_EQ(declared.size(), 4u);
  EXPECT_EQ(declared[0]->first, "seq");
  EXPECT_EQ(declared[3]->first, "arr");

  JsonObjectBuilder b;
  // An empty optional leaves the key out altogether instead of writing null.
  b.add("message", "m").addOptional("error", std::optional<int>()).addOptional("id", std::optional<int>(3));
  // buildRecord is called on an rvalue, which gives up the builder's contents, so b is not used
  // again afterwards.
  EXPECT_EQ(encodeDirect(std::move(b).buildRecord()), R"({"message":"m","id":3})");
  EXPECT_EQ(encodeDirect(Json::record({})), "{}");
}

TEST(JsonWriter, PrettyLayoutUsesFourSpaces) {
  Json v = parsed(R"({"b":[1,{"x":[],"y":{}},"s"],"a":null,"c":{"d":true,"e":false}})");
  EXPECT_EQ(encodeCompact(v), R"({"a":null,"b":[1,{"x":[],"y":{}},"s"],"c":{"d":true,"e":false}})");
  // Empty arrays and objects stay on one line at any level, and a space follows each colon. An
  // indent other than four is passed as the second argument, as in the last check of this test.
  EXPECT_EQ(encodePretty(v),
            "{\n"
            "    \"a\": null,\n"
            "    \"b\": [\n"
            "        1,\n"
            "        {\n"
            "            \"x\": [],\n"
            "            \"y\": {}\n"
            "        },\n"
            "        \"s\"\n"
            "    ],\n"
            "    \"c\": {\n"
            "        \"d\": true,\n"
            "        \"e\": false\n"
            "    }\n"
            "}");
  EXPECT_EQ(encodePretty(Json::object({})), "{}");
  EXPECT_EQ(encodePretty(Json::array({})), "[]");
  EXPECT_EQ(encodePretty(Json("a\bb")), "\"a\\u0008b\"");
  EXPECT_EQ(encodePretty(Json::object({{"a", 1}}), 2), "{\n  \"a\": 1\n}");
}

// ---- parser failures ----

TEST(JsonParser, RejectsWhatIsNotOneJsonText) {
  // The mix covers cut-off texts, trailing commas, text after the value, a raw tab inside a
  // string, a lone surrogate escape and a byte order mark. The exact reasons are left open here;
  // only the common prefix and a reason that is not empty are required.
  for (std::string bad : {std::string(""), std::string(" "), std::string("tru"), std::string("[1,2"),
                          std::string("[1] x"), std::string("{\"a\":1,}"), std::string("[1,]"),
                          std::string("01"), std::string("1."), std::string("'a'"), std::string("\"a"),
                          std::string("\"a\tb\""), std::string("{a:1}"), std::string("[1 2]"),
                          std::string("nul"), std::string("\"\\x\""), std::string("\"\\ud800\""),
                          std::string("\xEF\xBB\xBF{}"), std::string("NaN"), std::string("[-]")}) {
    auto r = parseJson(bad);
    EXPECT_FALSE(r.hasValue()) << bad;
    if (!r) {
      EXPECT_EQ(r.error().message().rfind("Error in $: line ", 0), 0u) << r.error().message();
      EXPECT_FALSE(r.error().reason.empty());
    }
  }
}

TEST(JsonParser, ReportsWhereAndWhy) {
  auto r = parseJson("{\"a\": [1,\n  2 3]}");
  ASSERT_FALSE(r);
  // Lines and columns count from 1 and the offset from 0. The first line takes ten bytes with its
  // line feed, and the 3 is the fifth character of the next, so column 5 goes with offset 10 + 4 =
  // 14.
  EXPECT_EQ(r.error().line, 2u);
  EXPECT_EQ(r.error().column, 5u);
  EXPECT_EQ(r.error().offset, 14u);
  EXPECT_EQ(r.error().excerpt, "3]}");
  EXPECT_NE(r.error().reason.find("unexpected number literal"), std::string::npos) << r.error().reason;
  EXPECT_EQ(r.error().message(), "Error in $: line 2, column 5: " + r.error().reason + " at '3]}'");

  auto end = parseJson("[1,2");
  ASSERT_FALSE(end);
  // At the end of input the offset equals the length of the text and there is nothing left to
  // quote.
  EXPECT_EQ(end.error().offset, 4u);
  EXPECT_EQ(end.error().excerpt, "");
  EXPECT_NE(end.error().reason.find("unexpected end of input"), std::string::npos);

  // The excerpt stops before a line feed and after 100 bytes.
  auto lf = parseJson("[1] x\nmore");
  ASSERT_FALSE(lf);
  EXPECT_EQ(lf.error().excerpt, "x");
  auto longer = parseJson("[1] " + std::string(300, 'x'));
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error().excerpt, std::string(100, 'x'));
}

TEST(JsonParser, NulByteOutsideAStringIsAnErrorAtItsOffset) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::size_t offset;
  };
  // The s suffix keeps the zero bytes and what follows them, which a plain char pointer would
  // lose. A digit placed straight after \0 would become part of the octal escape. Each offset is
  // that of the zero byte itself, so it must not be taken for the end of the input: the first
  // object is 26 bytes long and the error is at 26.
  const std::vector<Case> cases = {
      {"{\"seq\":1,\"type\":\"request\"}\0{\"garbage\": "s, 26},
      {"78886777.00000\0junk"s, 14},
      {"[1]\0"s, 3},
      {"true \0"s, 5},
      {"\0"s, 0},
      {"\0[1]"s, 0},
      {"[1,\0 2]"s, 3},
      {"{\"a\":\0}"s, 5},
      {"[tr\0ue]"s, 3},
  };
  for (const Case& c : cases) {
    auto r = parseJson(c.text);
    ASSERT_FALSE(r.hasValue()) << c.text;
    EXPECT_EQ(r.error().offset, c.offset) << c.text << ": " << r.error().reason;
    EXPECT_NE(r.error().reason.find("<U+0000>"), std::string::npos) << r.error().reason;
    EXPECT_EQ(r.error().message().rfind("Error in $: line 1, column ", 0), 0u) << r.error().message();
  }
  // Inside a string a raw NUL is an unescaped control character; escaped it is a character.
  auto raw = parseJson("[\"a\0b\"]"s);
  ASSERT_FALSE(raw.hasValue());
  // The bracket, the quote and the letter take offsets 0 to 2, so the raw zero byte is at 3.
  EXPECT_EQ(raw.error().offset, 3u);
  EXPECT_EQ(parsed("\"a\\u0000b\"").asString(), "a\0b"s);
}

TEST(JsonParser, RejectsInvalidUtf8) {
  // In order: a byte that never occurs in UTF-8, a sequence cut short by the quote, an overlong
  // form, an encoded surrogate, a code point above U+10FFFF and a stray continuation byte. The
  // last text is valid UTF-8 but begins no JSON value.
  for (std::string bad : {std::string("\"\xff\""), std::string("\"\xC3\""), std::string("\"\xC0\xAF\""),
                          std::string("\"\xED\xA0\x80\""), std::string("\"\xF4\x90\x80\x80\""),
                          std::string("[\"ok\", \"\x80\"]"), std::string("\xC3\xA9")}) {
    auto r = parseJson(bad);
    ASSERT_FALSE(r.hasValue()) << bad;
    // The failure text itself is valid UTF-8 (it may go into a JSON message).
    auto again = parseJson(jsonString(r.error().message()));
    EXPECT_TRUE(again.hasValue()) << r.error().message();
  }
}

TEST(JsonParser, DeepNestingIsAnErrorNotACrash) {
  for (const char* open : {"[", "{\"a\":"}) {
    std::string deep;
    for (std::size_t i = 0; i < 200000; ++i) deep += open;
    auto r = parseJson(deep);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().reason.find("nesting deeper than"), std::string::npos) << r.error().reason;
    // The error points at the first opening past the limit. With kMaxJsonDepth openings before it,
    // its offset is that count times the length of one opening, which is 1 for the bracket and 5
    // for the object.
    EXPECT_EQ(r.error().offset, kMaxJsonDepth * std::string_view(open).size());
  }
  // Up to the limit it parses, and the value is written and freed without trouble.
  std::string ok(kMaxJsonDepth, '[');
  ok += std::string(kMaxJsonDepth, ']');
  Json v = parsed(ok);
  EXPECT_EQ(encodeCompact(v), ok);
  // One more level around the deepest accepted text is enough to be refused.
  std::string over = "[" + ok + "]";
  EXPECT_FALSE(parseJson(over));
}

TEST(JsonWriter, DeepValuesBuiltInCodeAreWrittenAndFreed) {
  // Deeper than the parser accepts, since the limit on nesting applies to text being read and not
  // to values put together in code.
  constexpr std::size_t depth = 200000;
  Json v = Json::array({});
  // Even steps wrap the value in an array and odd steps in a record. The last step is odd, so the
  // outermost level is an object and the text starts with {"k":[.
  for (std::size_t i = 0; i < depth; ++i) v = i % 2 == 0 ? Json::array({v, 1}) : Json::record({{"k", v}});
  std::string compact = encodeCompact(v);
  EXPECT_EQ(compact.substr(0, 12), "{\"k\":[{\"k\":[");
  // Each record here has a single key, so declared and sorted order give the same text.
  EXPECT_EQ(encodeDirect(v), compact);
  Json same = Json::array({});
  for (std::size_t i = 0; i < depth; ++i) same = i % 2 == 0 ? Json::array({same, 1}) : Json::object({{"k", same}});
  EXPECT_EQ(v, same);  // compared without recursion
  // One extra level must make the values unequal, so the comparison cannot stop at some depth and
  // call the rest equal.
  EXPECT_NE(v, Json::array({same}));
  v = Json();  // freed without recursion
  // Pretty text grows with the square of the depth; a smaller one is enough.
  Json w = Json::array({});
  for (std::size_t i = 0; i < 3000; ++i) w = Json::array({w});
  std::string pretty = encodePretty(w);
  // Brackets, line breaks and 4 * (2l + 1) spaces around the array at level l.
  EXPECT_EQ(pretty.size(), (2 * 3000 + 2) + 2 * 3000 + 4 * 3000 * 3000);
}

TEST(JsonParser, LargeDocumentParsesQuickly) {
  std::string doc = "[";
  std::size_t i = 0;
  // Adds elements until the text reaches 10 MB. The count i is then the number of elements and is
  // compared with the size of the parsed array.
  while (doc.size() < 10'000'000) {
    if (i > 0) doc += ',';
    doc += R"({"id":)" + std::to_string(i) + R"(,"name":"element \u00e9 )" + std::to_string(i) +
           R"(","value":12345.678e-3,"flags":[true,false,null],"big":123456789012345678901234567890})";
    ++i;
  }
  doc += "]";
  auto start = std::chrono::steady_clock::now();
  auto r = parseJson(doc);
  // Covers parsing only, as building and writing the document fall outside the two clock readings.
  // It is elapsed time, so a heavily loaded machine adds to it.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->asArray().size(), i);
  EXPECT_EQ(encodeCompact(r->asArray().back().asObject().find("big") ? *r->asArray().back().find("big") : Json()),
            "123456789012345678901234567890");
  EXPECT_LT(ms.count(), 5000) << "parsing 10 MB took " << ms.count() << " ms";
  std::string back = encodeCompact(*r);
  EXPECT_GT(back.size(), 9'000'000u);
}

TEST(Json, AccessorsAndEquality) {
  Json v = parsed(R"({"n":1.0,"s":"x","a":[true,null],"o":{}})");
  EXPECT_EQ(v.kind(), JsonKind::Object);
  EXPECT_EQ(jsonKindName(v.kind()), "Object");
  EXPECT_EQ(jsonKindName(JsonKind::Boolean), "Boolean");
  EXPECT_EQ(v.find("s")->asString(), "x");
  EXPECT_TRUE(v.find("a")->asArray()[0].asBool());
  EXPECT_TRUE(v.find("a")->asArray()[1].isNull());
  EXPECT_EQ(*v.find("n"), Json(1));
  EXPECT_EQ(v, Json::object({{"o", Json::object({})}, {"a", Json::array({true, nullptr})}, {"s", "x"}, {"n", 1}}));
  EXPECT_NE(Json(false), Json());
  EXPECT_NE(Json("1"), Json(1));
  // Asking for the wrong kind throws instead of giving an empty array, so callers check the kind
  // first.
  EXPECT_THROW((void)v.asArray(), std::exception);
  Json copy = v;  // shares the node
  EXPECT_EQ(copy, v);
}

}  // namespace json_test
}  // namespace
}  // namespace tarvek::util


namespace tarvek::util {
namespace {
namespace json_test {

// Random documents survive both writers and the parser unchanged.
Json randomJson(std::mt19937& rng, int depth) {
  // Gives 0 to n - 1. It takes the remainder of the raw generator output and uses no standard
  // distribution, whose results may differ between libraries.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Past depth 4 only the four scalar kinds are left, which ends the recursion: containers occur
  // at depths 0 to 4 and depth 5 holds leaves.
  const int kind = depth > 4 ? pick(4) : pick(6);
  switch (kind) {
    case 0: return Json();
    case 1: return Json(pick(2) == 1);
    case 2: {
      // The number given to pick must match the entries of the table, nine here. 1e1100 is
      // included because the compact writer cannot spell it out in full digits.
      static const char* numbers[] = {"0", "-7", "1.5", "1e30", "-2.5e-9", "18446744073709551616",
                                      "123456789012345678901234567890e5", "0.000001", "1e1100"};
      return Json(*JsonNumber::fromText(numbers[pick(9)]));
    }
    case 3: {
      static const char* texts[] = {"", "a", "\b\f\n\r\t\"\\/", "caf\xC3\xA9", "\xF0\x9F\x98\x80", "\x01\x1f\x7f"};
      return Json(texts[pick(6)]);
    }
    case 4: {
      JsonArray a;
      for (int i = pick(4); i > 0; --i) a.push_back(randomJson(rng, depth + 1));
      return Json(std::move(a));
    }
    default: {
      std::vector<JsonMember> m;
      static const char* keys[] = {"a", "b", "ab", "B", "", "\xC3\xA9", "key with space"};
      // Adds up to three members. Keys are drawn independently, so one may repeat within an object
      // and Json::object has to deal with that too.
      for (int i = pick(4); i > 0; --i) m.emplace_back(keys[pick(7)], randomJson(rng, depth + 1));
      return Json::object(std::move(m));
    }
  }
}

TEST(JsonRoundTrip, RandomDocumentsSurviveTheWriters) {
  // The fixed seed makes the generator give the same numbers on each run, so a failure can be
  // repeated.
  std::mt19937 rng(12345);
  for (int i = 0; i < 500; ++i) {
    Json v = randomJson(rng, 0);
    for (const std::string& text : {encodeCompact(v), encodePretty(v), encodeDirect(v)}) {
      auto back = parseJson(text);
      ASSERT_TRUE(back.hasValue()) << text;
      EXPECT_EQ(back.value(), v) << text;
      // Adds to the check above, which goes by value: 2.0 and 2 are equal there but have different
      // compact texts, so this catches a number whose written form has changed.
      EXPECT_EQ(encodeCompact(back.value()), encodeCompact(v));
    }
  }
}

}  // namespace json_test
}  // namespace
}  // namespace tarvek::util
