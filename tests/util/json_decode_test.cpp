/*
 * Pins the exact failure texts and results of the JSON decoding helpers, from single values up to
 * records, tagged sums, tuples and whole documents. A text is parsed into a Json, wrapped in a
 * JsonCursor that tracks the path from the root, and handed to a reader that yields a value or an
 * error. Readers nest: a list, key or record helper passes a child cursor to an inner reader, so
 * the path in the message grows with each step. The expectations compare full strings, so a change
 * of wording in a helper shows up here.
 */
#include "tarvek/util/json_decode.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvek::util {
namespace {
namespace json_decode_test {

// Gives a null Json when the text does not parse. The failure is already recorded by then, and the
// calling test goes on instead of reading a missing value.
Json doc(std::string_view text) {
  auto r = parseJson(text);
  EXPECT_TRUE(r.hasValue()) << text;
  return r ? r.value() : Json();
}

// The failure text of reading `text` with `reader`, or "ok".
template <class F>
std::string failure(std::string_view text, F reader) {
  // The document is a named local, so it outlives the cursor and the reader that work on it.
  Json v = doc(text);
  JsonCursor c(v);
  auto r = reader(c);
  return r ? "ok" : r.error().text();
}

// A key is written after a dot when it starts with a letter and goes on with letters or digits;
// otherwise it goes in brackets and quotes. So "a1" gives .a1, but "1a", "a_b" and the empty key
// are quoted. Letters beyond ASCII count as letters, and a quote or backslash inside a quoted key
// gets a backslash before it.
TEST(JsonPath, FormatsKeysIndicesAndOddKeys) {
  struct Case {
    JsonPath path;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {{}, "$"},
           {{std::string("arguments"), std::string("breakpoints"), std::size_t{0}, std::string("line")},
            "$.arguments.breakpoints[0].line"},
           {{std::string("a1"), std::size_t{12}}, "$.a1[12]"},
           {{std::string("odd key")}, "$['odd key']"},
           {{std::string("1a")}, "$['1a']"},
           {{std::string("")}, "$['']"},
           {{std::string("it's\\")}, "$['it\\'s\\\\']"},
           {{std::string("a_b")}, "$['a_b']"},
           {{std::string("\xC3\xA9t\xC3\xA9" "2")}, "$.\xC3\xA9t\xC3\xA9" "2"},
           {{std::string("tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx")}, "$.tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx"},
       })
    EXPECT_EQ(formatJsonPath(c.path), c.text);
}

// One row of the table below. The reader is held as a std::function that returns text, because
// readers of different result types could not otherwise share one parameter type.
struct ReaderCase {
  std::string text;
  std::function<std::string(const JsonCursor&)> read;
  std::string expected;  // "ok" or the failure text
};

// Wraps a reader so that its decoded type disappears: a success becomes "ok" whatever the value
// was, and a failure becomes its full text. Tests that care about the value itself call the reader
// directly.
template <class F>
std::function<std::string(const JsonCursor&)> reads(F f) {
  return [f](const JsonCursor& c) {
    auto r = f(c);
    return r ? std::string("ok") : r.error().text();
  };
}

class JsonReaders : public ::testing::TestWithParam<ReaderCase> {};

// Runs once for each row of the table. The cursor starts at the root, so a failure on the value
// itself has the path $, and only the list reader adds an index.
TEST_P(JsonReaders, GiveTheStandardFailureTexts) {
  const ReaderCase& c = GetParam();
  Json v = doc(c.text);
  EXPECT_EQ(c.read(JsonCursor(v)), c.expected) << c.text;
}

auto intR = reads([](const JsonCursor& c) { return readInt(c); });
auto int8R = reads([](const JsonCursor& c) { return readInt8(c); });
auto word64R = reads([](const JsonCursor& c) { return readWord64(c); });
auto wordR = reads([](const JsonCursor& c) { return readWord(c); });
auto word16R = reads([](const JsonCursor& c) { return readWord16(c); });
auto boolR = reads([](const JsonCursor& c) { return readBool(c); });
auto textR = reads([](const JsonCursor& c) { return readText(c); });
auto integerR = reads([](const JsonCursor& c) { return readInteger(c); });
auto naturalR = reads([](const JsonCursor& c) { return readNatural(c); });
// Each element is read through its own cursor, which puts the index in the path. For [1,"x",null]
// the result is the failure at $[1], and the null after it is not reported.
auto intListR = reads([](const JsonCursor& c) { return readList(c, [](const JsonCursor& e) { return readInt(e); }); });

INSTANTIATE_TEST_SUITE_P(
    Values, JsonReaders,
    ::testing::Values(
        ReaderCase{"3", intR, "ok"}, ReaderCase{"3.0", intR, "ok"}, ReaderCase{"0.3e1", intR, "ok"},
        ReaderCase{"30e-1", intR, "ok"}, ReaderCase{"-9223372036854775808", intR, "ok"},
        ReaderCase{"9223372036854775807", intR, "ok"},
        ReaderCase{"\"1\"", intR, "Error in $: parsing Int failed, expected Number, but encountered String"},
        ReaderCase{"null", intR, "Error in $: parsing Int failed, expected Number, but encountered Null"},
        ReaderCase{"1.5", intR, "Error in $: parsing Int failed, value is either floating or will cause over or underflow 1.5"},
        ReaderCase{"-1.5", intR, "Error in $: parsing Int failed, value is either floating or will cause over or underflow -1.5"},
        ReaderCase{"0.05", intR, "Error in $: parsing Int failed, value is either floating or will cause over or underflow 5.0e-2"},
        ReaderCase{"9223372036854775808", intR,
                   "Error in $: parsing Int failed, value is either floating or will cause over or underflow 9.223372036854775808e18"},
        ReaderCase{"1e19", intR, "Error in $: parsing Int failed, value is either floating or will cause over or underflow 1.0e19"},
        ReaderCase{"1e400000", intR,
                   "Error in $: parsing Int failed, value is either floating or will cause over or underflow 1.0e400000"},
        ReaderCase{"128", int8R, "Error in $: parsing Int8 failed, value is either floating or will cause over or underflow 128.0"},
        ReaderCase{"-128", int8R, "ok"},
        ReaderCase{"18446744073709551615", word64R, "ok"},
        ReaderCase{"18446744073709551616", word64R,
                   "Error in $: parsing Word64 failed, value is either floating or will cause over or underflow 1.8446744073709551616e19"},
        ReaderCase{"-1", wordR, "Error in $: parsing Word failed, value is either floating or will cause over or underflow -1.0"},
        ReaderCase{"{}", word16R, "Error in $: parsing Word16 failed, expected Number, but encountered Object"},
        ReaderCase{"true", boolR, "ok"},
        ReaderCase{"\"true\"", boolR, "Error in $: expected Bool, but encountered String"},
        ReaderCase{"0", boolR, "Error in $: expected Bool, but encountered Number"},
        ReaderCase{"\"\"", textR, "ok"},
        ReaderCase{"null", textR, "Error in $: expected String, but encountered Null"},
        ReaderCase{"[]", textR, "Error in $: expected String, but encountered Array"},
        ReaderCase{"1e1024", integerR, "ok"}, ReaderCase{"10e1023", integerR, "ok"},
        ReaderCase{"1.0", integerR, "ok"},
        ReaderCase{"1e1025", integerR,
                   "Error in $: parsing Integer failed, found a number with exponent 1025, but it must not be greater than 1024"},
        ReaderCase{"1.5", integerR, "Error in $: parsing Integer failed, unexpected floating number 1.5"},
        ReaderCase{"\"5\"", integerR, "Error in $: parsing Integer failed, expected Number, but encountered String"},
        ReaderCase{"200e-2", naturalR, "ok"}, ReaderCase{"-0", naturalR, "ok"},
        ReaderCase{"8.5", naturalR, "Error in $: parsing Natural failed, unexpected floating number 8.5"},
        ReaderCase{"-1.5", naturalR, "Error in $: parsing Natural failed, unexpected floating number -1.5"},
        ReaderCase{"-5", naturalR, "Error in $: parsing Natural failed, unexpected negative number -5"},
        ReaderCase{"1e1025", naturalR,
                   "Error in $: parsing Natural failed, found a number with exponent 1025, but it must not be greater than 1024"},
        ReaderCase{"false", naturalR, "Error in $: parsing Natural failed, expected Number, but encountered Boolean"},
        ReaderCase{"[]", intListR, "ok"}, ReaderCase{"[1,2]", intListR, "ok"},
        ReaderCase{"{}", intListR, "Error in $: parsing [] failed, expected Array, but encountered Object"},
        ReaderCase{"null", intListR, "Error in $: parsing [] failed, expected Array, but encountered Null"},
        ReaderCase{"[1,\"x\",null]", intListR, "Error in $[1]: parsing Int failed, expected Number, but encountered String"}));

TEST(JsonDecode, ReadsExactValues) {
  Json v = doc("[7.0, 7e0, 12345678901234567890123, 18446744073709551615]");
  JsonCursor c(v);
  // The caller gives both the position and the element. The position only feeds the path, so the
  // two must match for a failure to point at the right place.
  EXPECT_EQ(*readInt(c.index(0, v.asArray()[0])), 7);
  EXPECT_EQ(*readInt(c.index(1, v.asArray()[1])), 7);
  // This number has 23 digits, more than 64 bits can hold, so the comparison fails if the digits
  // pass through a machine integer or a double on the way.
  EXPECT_EQ(*readInteger(c.index(2, v.asArray()[2])), mpz_class("12345678901234567890123"));
  EXPECT_EQ(*readWord64(c.index(3, v.asArray()[3])), UINT64_MAX);
}

// A record reader in the shape the record decoders take.
struct Breakpoint {
  std::int64_t line;
  // Empty both when the key is absent and when its value is null.
  std::optional<std::string> condition;
};
// The constructor name and the full type name. Both are printed when the object has the wrong
// shape or lacks a key.
constexpr RecordName kBreakpoint{"SourceBreakpoint", "Tarvek.DAP.SourceBreakpoint"};

// The object check comes first, so a value of another kind is reported at its own path before a
// field is looked up. The fields are then read in order, and the first failure is returned
// unchanged with the path it already has.
Decoded<Breakpoint> parseBreakpoint(const JsonCursor& c) {
  if (auto ok = expectRecordObject(c, kBreakpoint); !ok) return Unexpected(ok.error());
  auto line = recordField(c, kBreakpoint, "line", [](const JsonCursor& f) { return readInt(f); });
  if (!line) return Unexpected(line.error());
  auto cond = recordOptionalField(c, "condition", [](const JsonCursor& f) { return readText(f); });
  if (!cond) return Unexpected(cond.error());
  return Breakpoint{*line, *cond};
}

// withObject reports a wrong kind under the name "Arguments", requiredKey steps into the key, and
// readList calls parseBreakpoint for each element. The path $.breakpoints[0].line is built from
// those three steps.
Decoded<std::vector<Breakpoint>> parseArguments(const JsonCursor& c) {
  return withObject("Arguments", c, [](const JsonCursor& o, const JsonObject&) {
    return requiredKey(o, "breakpoints", [](const JsonCursor& b) { return readList(b, parseBreakpoint); });
  });
}

TEST(JsonDecode, RecordsReportTheFirstFailureWithItsPath) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A missing key is reported at the record that lacks it, as in $.breakpoints[1], because there
  // is no value to point at. A key with a wrong value is reported at the key itself, as in
  // $.breakpoints[0].line.
  for (const Case& c : std::vector<Case>{
           {R"({"breakpoints":[{"line":1},{"line":2,"condition":null}]})", "ok"},
           {R"({"breakpoints":[{"line":"1"}]})",
            "Error in $.breakpoints[0].line: parsing Int failed, expected Number, but encountered String"},
           {R"({"breakpoints":[{"line":1},{}]})",
            "Error in $.breakpoints[1]: When parsing the record SourceBreakpoint of type "
            "Tarvek.DAP.SourceBreakpoint the key line was not present."},
           {R"({"breakpoints":[[]]})",
            "Error in $.breakpoints[0]: When parsing the constructor SourceBreakpoint of type "
            "Tarvek.DAP.SourceBreakpoint expected Object but got Array."},
           {R"({"breakpoints":[{"line":1,"condition":5}]})",
            "Error in $.breakpoints[0].condition: expected String, but encountered Number"},
           {R"({"breakpoints":{"line":1}})",
            "Error in $.breakpoints: parsing [] failed, expected Array, but encountered Object"},
           {R"({})", "Error in $: key \"breakpoints\" not found"},
           {R"([])", "Error in $: parsing Arguments failed, expected Object, but encountered Array"},
       })
    EXPECT_EQ(failure(c.text, parseArguments), c.expected) << c.text;
}

TEST(JsonDecode, OptionalKeys) {
  Json v = doc(R"({"a":null,"b":1})");
  JsonCursor c(v);
  auto rd = [](const JsonCursor& f) { return readInt(f); };
  // The star unwraps the decoding result, and what is compared is the optional inside it. A null
  // and an absent key therefore both count as a successful read of nothing.
  EXPECT_EQ(*optionalKey(c, "a", rd), std::nullopt);
  EXPECT_EQ(*optionalKey(c, "b", rd), 1);
  EXPECT_EQ(*optionalKey(c, "z", rd), std::nullopt);
  EXPECT_EQ(*optionalKeyStrict(c, "z", rd), std::nullopt);
  // The strict form treats only an absent key as empty. A null is passed on to the reader, which
  // refuses it as it would refuse another wrong kind.
  auto strict = optionalKeyStrict(c, "a", rd);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().text(), "Error in $.a: parsing Int failed, expected Number, but encountered Null");
  auto missing = requiredKey(c, "odd key", rd);
  ASSERT_FALSE(missing);
  // The message field leaves out the "Error in" prefix and the path, which text() adds.
  EXPECT_EQ(missing.error().message, "key \"odd key\" not found");
}

TEST(JsonDecode, TaggedSums) {
  // The order matters: readTag returns the position of the tag in this list, and the reader below
  // relies on index 1 being ValueUnit. The failure text also prints the names in this order.
  const std::vector<std::string_view> names{"ValueInt", "ValueUnit"};
  constexpr std::string_view type = "Tarvek.Michelson.Untyped.Value.Value'";
  auto read = [&](const JsonCursor& c) -> Decoded<std::string> {
    auto tag = readTag(c, type, names);
    if (!tag) return Unexpected(tag.error());
    // Returns before the contents are looked for, so a ValueUnit without a "contents" key is
    // accepted.
    if (*tag == 1) return std::string("unit");
    // A failure inside the contents keeps the path of the tagged object: for 1.5 under "x" the
    // text says $.x and not $.x.contents. A failure on the tag value, by contrast, is reported at
    // $.tag.
    auto n = readContents(c, [](const JsonCursor& k) { return readInteger(k); });
    if (!n) return Unexpected(n.error());
    return n->get_str();
  };
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {R"({"tag":"ValueUnit"})", "ok"},
           {R"({"tag":"ValueInt","contents":5})", "ok"},
           {R"([1])", "Error in $: When parsing Tarvek.Michelson.Untyped.Value.Value' expected Object but got Array."},
           {R"({"contents":1})", "Error in $: key \"tag\" not found"},
           {R"({"tag":3})", "Error in $.tag: parsing Key failed, expected String, but encountered Number"},
           {R"({"tag":"valueunit"})",
            "Error in $: When parsing Tarvek.Michelson.Untyped.Value.Value' expected an Object with a tag field "
            "where the value is one of [ValueInt, ValueUnit], but got valueunit."},
           {R"({"tag":"ValueInt"})", "Error in $: key \"contents\" not found"},
           {R"({"x":{"tag":"ValueInt","contents":1.5}})", "Error in $.x: parsing Integer failed, unexpected floating number 1.5"},
       }) {
    // Steps into "x" when the root has that key, so that one table can also test a sum below the
    // root and show that the path is carried through.
    auto reader = [&](const JsonCursor& root) -> Decoded<std::string> {
      if (const Json* x = root.value().find("x")) return read(root.key("x", *x));
      return read(root);
    };
    EXPECT_EQ(failure(c.text, reader), c.expected) << c.text;
  }
}

TEST(JsonDecode, ConstructorFieldArrays) {
  constexpr RecordName lambda{"TLambda", "Tarvek.Michelson.Untyped.Type.T"};
  // Checks the kind first and the length second, each with its own message. The length must be
  // exactly 2 here, so an extra element is refused as well.
  auto read = [&](const JsonCursor& c) { return expectFieldArray(c, lambda, 2); };
  EXPECT_EQ(failure("[1,2]", read), "ok");
  EXPECT_EQ(failure("[1,2,3]", read),
            "Error in $: When parsing the constructor TLambda of type Tarvek.Michelson.Untyped.Type.T "
            "expected Array of length 2 but got Array of length 3.");
  EXPECT_EQ(failure("{}", read),
            "Error in $: When parsing the constructor TLambda of type Tarvek.Michelson.Untyped.Type.T "
            "expected Array but got Object.");
}

TEST(JsonDecode, MapMembersAndContexts) {
  auto read = [](const JsonCursor& c) {
    // The callback runs for each member with a cursor already moved to that key, so m.fail and
    // readNatural both report the member's own path. Returning an error ends the walk with that
    // error.
    return forEachMember(c, "Map", [](std::string_view key, const JsonCursor& m) -> Decoded<void> {
      if (key.empty()) return m.fail("empty key");
      auto n = readNatural(m);
      if (!n) return Unexpected(n.error());
      return {};
    });
  };
  EXPECT_EQ(failure(R"({"b":1,"a":2})", read), "ok");
  EXPECT_EQ(failure(R"([])", read), "Error in $: parsing Map failed, expected Object, but encountered Array");
  // Both members are negative, but the one named "a x" is reported because members are visited in
  // key order, not in the order of the text.
  EXPECT_EQ(failure(R"({"b":-1,"a x":-2})", read),
            "Error in $['a x']: parsing Natural failed, unexpected negative number -2");
  // A base path carries on below a decoder that was handed one.
  Json v = doc("{\"k\":\"s\"}");
  JsonCursor based(v, {std::string("body"), std::size_t{2}});
  auto r = requiredKey(based, "k", [](const JsonCursor& k) { return readInt(k); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Error in $.body[2].k: parsing Int failed, expected Number, but encountered String");
  // The context is put before the message alone. The path of the error is not part of this field,
  // so the expected text has no "Error in" part.
  EXPECT_EQ(prependContext("X", r.error()).message,
            "parsing X failed, parsing Int failed, expected Number, but encountered String");
}

TEST(JsonDecode, WholeDocuments) {
  auto read = [](const JsonCursor& c) { return readInt(c); };
  // Parses and reads in one call. White space around the value is accepted, and an error comes
  // back as a finished string, with no further call to text().
  EXPECT_EQ(*decodeJsonText("  42 ", read), 42);
  EXPECT_EQ(decodeJsonText("\"x\"", read).error(),
            "Error in $: parsing Int failed, expected Number, but encountered String");
  // Compares the start only, since the wording after the position comes from the parser. The text
  // is one byte long, so the missing element is reported at column 2.
  EXPECT_EQ(decodeJsonText("[", read).error().rfind("Error in $: line 1, column 2: ", 0), 0u);
}

}  // namespace json_decode_test
}  // namespace
}  // namespace tarvek::util

namespace tarvek::util {
namespace {
namespace json_decode_test {

TEST(JsonDecode, NonEmptyListsTuplesAndText) {
  // The emptiness check is separate from the kind check: [] and {} fail with different texts.
  // Elements of a list that is not empty are read with their index in the path.
  auto ints = [](const JsonCursor& c) {
    return readNonEmptyList(c, [](const JsonCursor& e) { return readInt(e); });
  };
  EXPECT_EQ(failure("[1]", ints), "ok");
  EXPECT_EQ(failure("[]", ints), "Error in $: parsing NonEmpty failed, unexpected empty list");
  EXPECT_EQ(failure("{}", ints), "Error in $: parsing NonEmpty failed, expected Array, but encountered Object");
  EXPECT_EQ(failure("[1,true]", ints), "Error in $[1]: parsing Int failed, expected Number, but encountered Boolean");

  // Only the kind and the number of elements are checked, not the elements themselves. The tuple
  // named in a kind failure follows the requested length, so 2 gives (a, b) and 3 gives (a, b, c).
  auto pair = [](const JsonCursor& c) { return expectTuple(c, 2); };
  EXPECT_EQ(failure("[\"a\",\"b\"]", pair), "ok");
  EXPECT_EQ(failure("[1,2,3]", pair), "Error in $: cannot unpack array of length 3 into a tuple of length 2");
  EXPECT_EQ(failure("\"x\"", pair), "Error in $: parsing (a, b) failed, expected Array, but encountered String");
  EXPECT_EQ(failure("null", [](const JsonCursor& c) { return expectTuple(c, 3); }),
            "Error in $: parsing (a, b, c) failed, expected Array, but encountered Null");

  // Differs from readText in its message, which here includes "parsing Text failed".
  EXPECT_EQ(failure("5", [](const JsonCursor& c) { return readStrictText(c); }),
            "Error in $: parsing Text failed, expected String, but encountered Number");
  EXPECT_EQ(jsonKeyText("seq"), "\"seq\":");

  // readNullable goes inside readList, so null is allowed for an element but not for the list. A
  // value that is not null must still satisfy the inner reader, which is why "2" fails at $[1].
  auto nullableInts = [](const JsonCursor& c) {
    return readList(c, [](const JsonCursor& e) { return readNullable(e, [](const JsonCursor& x) { return readInt(x); }); });
  };
  Json v = doc("[1,null]");
  auto r = nullableInts(JsonCursor(v));
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0], 1);
  EXPECT_EQ((*r)[1], std::nullopt);
  EXPECT_EQ(failure("[1,\"2\"]", nullableInts), "Error in $[1]: parsing Int failed, expected Number, but encountered String");
}

}  // namespace json_decode_test
}  // namespace
}  // namespace tarvek::util
