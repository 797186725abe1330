/*
 * Checks the JSON form of Micheline expressions and of numbers carried as strings, in both
 * directions. Text goes through util::parseJson, then a JsonCursor, then one of the parseJSON
 * functions, and the failure text records the path to the offending value. Writers are checked
 * both as direct text output and as a Json tree that is encoded afterwards. The reader accepts
 * more spellings than the writer produces, so reading and writing again can change the text but
 * not the value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek/micheline/expression.hpp"
#include "tarvek/micheline/json.hpp"
#include "tarvek/util/show.hpp"
#include "support/bounds.hpp"

namespace tarvek::micheline {
namespace {
namespace json_test {

using util::Json;

Exp prim(std::string name, std::vector<Exp> args = {}, std::vector<Annotation> annots = {}) {
  return regularPrimApp(std::move(name), std::move(args), std::move(annots));
}

// Malformed JSON throws here, so a typing error in a test input cannot pass for a decoding
// failure, which is returned as a value.
Json parse(std::string_view text) {
  auto j = util::parseJson(text);
  if (!j) throw std::runtime_error(j.error().message());
  return j.value();
}

util::Decoded<Exp> readExp(std::string_view text) {
  Json j = parse(text);
  return parseJSONExpression(util::JsonCursor(j));
}

// The "<ok>" marker makes an unexpected success show up as a plain text mismatch instead of an
// access to a missing error.
std::string readExpError(std::string_view text) {
  auto r = readExp(text);
  return r ? "<ok>" : r.error().text();
}

TEST(MichelineJson, WritesTheCanonicalForm) {
  mpz_class big("-1267650600228229401496703205376");
  // Object keys come out in alphabetical order (annots, args, prim), and empty args or annots are
  // left out. Integers are written as decimal strings, so values beyond 64 bits keep their digits.
  const std::vector<std::pair<Exp, std::string>> cases = {
      {ExpInt(0), R"({"int":"0"})"},
      {ExpInt(-17), R"({"int":"-17"})"},
      {ExpInt(big), R"({"int":"-1267650600228229401496703205376"})"},
      {ExpString("a\"\\\n"), R"({"string":"a\"\\\n"})"},
      {ExpBytes({}), R"({"bytes":""})"},
      {ExpBytes({0x00, 0xff, 0xab}), R"({"bytes":"00ffab"})"},
      {ExpSeq({}), "[]"},
      {prim("UNIT"), R"({"prim":"UNIT"})"},
      {prim("UNIT", {ExpInt(5)}), R"({"args":[{"int":"5"}],"prim":"UNIT"})"},
      {prim("UNIT", {ExpInt(5)}, {AnnotationType("t"), AnnotationVariable("v"), AnnotationField("")}),
       R"({"annots":[":t","@v","%"],"args":[{"int":"5"}],"prim":"UNIT"})"},
      {prim("X\"", {}, {AnnotationField("f")}), R"({"annots":["%f"],"prim":"X\""})"},
      {ExpSeq({prim("A"), prim("B")}), R"([{"prim":"A"},{"prim":"B"}])"},
  };
  for (const auto& [e, text] : cases) {
    // The direct writer and the tree writer must agree byte for byte, and the text must read back
    // to the same expression.
    EXPECT_EQ(toEncodingExpression(e), text);
    EXPECT_EQ(util::encodeCompact(toJSONExpression(e)), text);
    auto back = readExp(text);
    ASSERT_TRUE(back) << text << ": " << back.error().text();
    EXPECT_EQ(back.value(), e);
  }
  // The list writers put their text into the caller's string, which is emptied before it is used
  // again. An empty list gives [] here, although a primitive omits its empty lists.
  std::string list;
  toEncodingListMichelinePrimAp(list, {MichelinePrimAp{MichelinePrimitive{"A"}, {}, {}}});
  EXPECT_EQ(list, R"([{"prim":"A"}])");
  list.clear();
  toEncodingListMichelineAnnotation(list, {});
  EXPECT_EQ(list, "[]");
}

TEST(MichelineJson, ReaderTriesInOrder) {
  // An object may carry several known keys, and the order of attempts decides: string wins over
  // int, and prim wins over bytes. An attempt that fails falls through to the next, so
  // {"prim":5,"int":"7"} reads as the integer 7. Null annots count as absent, and primitive names
  // need not be in the table.
  const std::vector<std::pair<std::string, Exp>> cases = {
      {"[]", ExpSeq({})},
      {R"({"prim":"PAIR","args":[],"annots":null})", prim("PAIR")},
      {R"({"prim":"NOT_A_PRIM"})", prim("NOT_A_PRIM")},
      {R"({"string":"s","int":"1"})", ExpString("s")},
      {R"({"prim":"P","bytes":"00"})", prim("P")},
      {R"({"prim":5,"int":"7"})", ExpInt(7)},
      {R"({"int":"0x1F"})", ExpInt(31)},
      {R"({"int":" (-12) "})", ExpInt(-12)},
      {R"({"bytes":"ABCD"})", ExpBytes({0xab, 0xcd})},
      {R"({"other":1,"string":""})", ExpString("")},
  };
  for (const auto& [text, want] : cases) {
    auto r = readExp(text);
    ASSERT_TRUE(r) << text << ": " << r.error().text();
    EXPECT_EQ(r.value(), want) << text;
  }
  // Hexadecimal input is not remembered: 0x1F is stored as 31 and written in decimal.
  EXPECT_EQ(toEncodingExpression(readExp(R"({"int":"0x1F"})").value()), R"({"int":"31"})");
}

TEST(MichelineJson, ReaderFailures) {
  // Bytes is the last form tried, so its error is the one reported whatever went wrong earlier.
  // That is why {"int":5} complains about a missing "bytes" key, and why a bad element inside an
  // array is reported as an unexpected Array at the root.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"5", "Error in $: parsing ExpressionBytes failed, expected Object, but encountered Number"},
      {"null", "Error in $: parsing ExpressionBytes failed, expected Object, but encountered Null"},
      {"[5]", "Error in $: parsing ExpressionBytes failed, expected Object, but encountered Array"},
      {R"([{"prim":"A","args":[true]}])",
       "Error in $: parsing ExpressionBytes failed, expected Object, but encountered Array"},
      {R"({"int":5})", "Error in $: key \"bytes\" not found"},
      {R"({"a":{"int":5}})", "Error in $: key \"bytes\" not found"},
      {R"({"bytes":5})", "Error in $.bytes: parsing Hex-encoded bytestring failed, expected String, but encountered Number"},
      {R"({"bytes":"abc"})", "Error in $.bytes: Invalid hex encoding"},
      {R"({"bytes":"0x00"})", "Error in $.bytes: Invalid hex encoding"},
      {R"({"prim":"A","annots":["x"]})", "Error in $: key \"bytes\" not found"},
  };
  for (const auto& [text, msg] : cases) EXPECT_EQ(readExpError(text), msg) << text;
}

TEST(MichelineJson, PrimitiveApplicationReaderFailures) {
  // Calling the primitive reader directly skips the fallback to other forms, so its own messages
  // and paths become visible.
  auto err = [](std::string_view text) {
    Json j = parse(text);
    auto r = parseJSONMichelinePrimAp(util::JsonCursor(j));
    return r ? std::string("<ok>") : r.error().text();
  };
  EXPECT_EQ(err("[]"), "Error in $: parsing Prim failed, expected Object, but encountered Array");
  EXPECT_EQ(err("{}"), "Error in $: key \"prim\" not found");
  EXPECT_EQ(err(R"({"prim":1})"), "Error in $.prim: parsing Text failed, expected String, but encountered Number");
  EXPECT_EQ(err(R"({"prim":"A","args":{}})"), "Error in $.args: parsing [] failed, expected Array, but encountered Object");
  EXPECT_EQ(err(R"({"prim":"A","annots":"%a"})"),
            "Error in $.annots: parsing [] failed, expected Array, but encountered String");
  // Reading stops at the first bad element: index 1 is reported for the number, and the invalid
  // "bad" at index 2 is not reached.
  EXPECT_EQ(err(R"({"prim":"A","annots":["%a",5,"bad"]})"),
            "Error in $.annots[1]: parsing Annotation failed, expected String, but encountered Number");
  EXPECT_EQ(err(R"({"prim":"A","annots":["%a","bad"]})"), "Error in $.annots[1]: Unknown annotation type: bad");
  EXPECT_EQ(err(R"({"prim":"A","args":[5]})"),
            "Error in $.args[0]: parsing ExpressionBytes failed, expected Object, but encountered Number");
}

TEST(MichelineJson, DeepNestingReadsWithoutCrashing) {
  // As deep as the JSON parser goes.
  std::string deep;
  for (int i = 0; i < 9000; ++i) deep += "[";
  for (int i = 0; i < 9000; ++i) deep += "]";
  auto r = readExp(deep);
  ASSERT_TRUE(r);
  EXPECT_EQ(toEncodingExpression(r.value()), deep);
  std::string prims;
  Exp e = prim("Unit");
  // The text grows from the outside in while e grows from the inside out; they match because the
  // layers are identical. Each layer nests an object and an array, so 2000 layers add 4000 JSON
  // levels.
  for (int i = 0; i < 2000; ++i) {
    prims += R"({"prim":"Some","args":[)";
    e = prim("Some", {e});
  }
  prims += R"({"prim":"Unit"})";
  for (int i = 0; i < 2000; ++i) prims += "]}";
  auto p = readExp(prims);
  ASSERT_TRUE(p);
  // Comparing inside EXPECT_TRUE means a mismatch does not make gtest print two expressions 2000
  // levels deep.
  EXPECT_TRUE(p.value() == e);
}

// ---- numbers as strings ------------------------------------------------------------------------

TEST(MichelineJsonNumbers, IntegerLiterals) {
  // Space is allowed around the number and between the minus sign and the digits, and includes
  // Unicode spaces. Leading zeros do not mean octal: "007" is 7, while "0o17" is 15. The last
  // literal is split in two because a hex escape would otherwise take the following 1 as another
  // digit.
  const std::vector<std::pair<std::string, long>> ok = {
      {"42", 42},   {" 42 ", 42}, {"(42)", 42},  {"((42))", 42}, {"-42", -42},     {"- 42", -42},
      {"(-42)", -42}, {"007", 7}, {"0x1F", 31},  {"0o17", 15},   {"0X1f", 31},     {"( - 0O7 )", -7},
      {"\xc2\xa0" "1\xe3\x80\x80", 1},
  };
  for (const auto& [t, v] : ok) EXPECT_EQ(readIntegerLiteral(t), mpz_class(v)) << t;
  // A minus sign must belong to the digits, so "(-42)" is read but "-(42)" is not. A plus sign,
  // fractions, exponents and underscores are refused too.
  for (std::string t : {"", "  ", "+42", "4.2", "1e3", "42abc", "--42", "-(42)", "0x", "(42", "42)", "0b1", "4_2"})
    EXPECT_FALSE(readIntegerLiteral(t)) << t;
}

TEST(MichelineJsonNumbers, ParenthesesNestAnyDepthOnANormalStack) {
  const std::size_t n = 100000;
  std::string open(n, '('), close(n, ')');
  // One recursive call per parenthesis would need 100000 frames here. The two failing inputs are
  // one closing parenthesis short and one over.
  test::onNormalStack([&] {
    EXPECT_EQ(readIntegerLiteral(open + "-7" + close), mpz_class(-7));
    EXPECT_FALSE(readIntegerLiteral(open + "7" + close.substr(1)));
    EXPECT_FALSE(readIntegerLiteral(open + "7" + close + ")"));
  });
}

TEST(MichelineJsonNumbers, StringEncodeForms) {
  mpz_class p100;
  mpz_ui_pow_ui(p100.get_mpz_t(), 2, 100);
  EXPECT_EQ(util::encodeCompact(toJSONStringEncode(StringEncode<mpz_class>{p100})), "\"1267650600228229401496703205376\"");
  std::string out;
  toEncodingStringEncode(out, StringEncode<std::int64_t>{INT64_MIN});
  EXPECT_EQ(out, "\"-9223372036854775808\"");
  out.clear();
  toEncodingTezosMutez(out, TezosMutez{tezos::Mutez{9223372036854775807ULL}});
  EXPECT_EQ(out, "\"9223372036854775807\"");

  // Takes any of the readers and turns success or failure into text, so value types that differ
  // can share one kind of check.
  auto at = [](auto f, std::string_view text) {
    Json j = parse(text);
    auto r = f(util::JsonCursor(j));
    return r ? util::show(r.value()) : r.error().text();
  };
  EXPECT_EQ(at(parseJSONStringEncodeInteger, "\"-42\""), "StringEncode {unStringEncode = -42}");
  EXPECT_EQ(at(parseJSONStringEncodeInteger, "42"), "Error in $: parsing Integer failed, expected String, but encountered Number");
  EXPECT_EQ(at(parseJSONStringEncodeInteger, "\"4.2\""), "Error in $: Failed to parse string");
  EXPECT_EQ(at(parseJSONStringEncodeNatural, "\"-1\""), "Error in $: Failed to parse string");
  EXPECT_EQ(at(parseJSONStringEncodeNatural, "\"-0\""), "StringEncode {unStringEncode = 0}");
  EXPECT_EQ(at(parseJSONStringEncodeNatural, "true"), "Error in $: parsing Natural failed, expected String, but encountered Boolean");
  EXPECT_EQ(at(parseJSONStringEncodeInt64, "\"9223372036854775807\""), "StringEncode {unStringEncode = 9223372036854775807}");
  // The 64-bit reader wraps modulo 2^64 instead of failing: 2^63 becomes -2^63, and 2^64 - 1
  // becomes -1.
  EXPECT_EQ(at(parseJSONStringEncodeInt64, "\"9223372036854775808\""), "StringEncode {unStringEncode = -9223372036854775808}");
  EXPECT_EQ(at(parseJSONStringEncodeInt64, "\"18446744073709551615\""), "StringEncode {unStringEncode = -1}");
  EXPECT_EQ(at(parseJSONTezosMutez, "\"-1\""), "Error in $: arithmetic underflow");
  // 2^63 is one above the largest amount and gives the same underflow as -1, which fits a value
  // that has wrapped to a negative 64-bit integer before the sign is checked.
  EXPECT_EQ(at(parseJSONTezosMutez, "\"9223372036854775808\""), "Error in $: arithmetic underflow");
  EXPECT_EQ(at(parseJSONTezosMutez, "1000000"), "Error in $: parsing Int64 failed, expected String, but encountered Number");
  {
    Json j = parse("\"1000000\"");
    auto m = parseJSONTezosMutez(util::JsonCursor(j));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->unTezosMutez.unMutez, 1000000u);
  }
  Json list = parse(R"(["1", 2])");
  // The list reader adds the element index to the path, so the unquoted 2 is reported at $[1].
  auto r = util::readList(util::JsonCursor(list), parseJSONStringEncodeInteger);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Error in $[1]: parsing Integer failed, expected String, but encountered Number");
}

}  // namespace json_test
}  // namespace
}  // namespace tarvek::micheline
