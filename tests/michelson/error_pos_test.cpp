/*
 * Checks source positions: the construction of a Pos from a signed number, the texts, order and
 * printed document, and the JSON forms of single positions and lists. Positions are stored from
 * zero and the error text adds one to both line and column. The JSON tests write with the
 * encoders, read back through a cursor over the parsed text, and pin the exact path and wording of
 * failures.
 */
#include "tarvek/michelson/error_pos.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/show.hpp"

namespace tarvek::michelson {
namespace {
namespace error_pos_test {

using util::show;
using util::showPrec;

TEST(ErrorPos, MkPos) {
  EXPECT_EQ(mkPos(0)->unPos, 0u);
  EXPECT_EQ(mkPos(-1).error(), "negative pos: -1");
  // The magnitude of INT64_MIN does not fit in an int64_t, so its text cannot be made by negating
  // the number first.
  EXPECT_EQ(mkPos(INT64_MIN).error(), "negative pos: -9223372036854775808");
  EXPECT_EQ(mkPos(INT64_MAX)->unPos, 9223372036854775807ULL);
}

TEST(ErrorPos, Texts) {
  EXPECT_EQ(buildErrorSrcPos(ErrorSrcPos{SrcPos(0, 0)}), "Error occurred on line 1 char 1.");
  EXPECT_EQ(buildErrorSrcPos(ErrorSrcPos{SrcPos(9, 14)}), "Error occurred on line 10 char 15.");
  EXPECT_EQ(buildSrcPos(SrcPos(0, 4)), "0:4");
  EXPECT_EQ(buildErrorSrcPos(ErrorSrcPos{SrcPos(0, 4)}), "Error occurred on line 1 char 5.");
}

TEST(ErrorPos, ShowAndOrder) {
  EXPECT_EQ(show(defaultSrcPos), "SrcPos {srcLine = Pos {unPos = 0}, srcCol = Pos {unPos = 0}}");
  EXPECT_EQ(show(std::vector{Pos{1}, Pos{2}}), "[Pos {unPos = 1},Pos {unPos = 2}]");
  EXPECT_EQ(showPrec(11, ErrorSrcPos{SrcPos(3, 7)}),
            "(ErrorSrcPos {unErrorSrcPos = SrcPos {srcLine = Pos {unPos = 3}, srcCol = Pos "
            "{unPos = 7}}})");
  // The line decides before the column, so a larger column on an earlier line is still less.
  EXPECT_LT(SrcPos(1, 5), SrcPos(2, 0));
  EXPECT_LT(SrcPos(2, 0), SrcPos(2, 1));
  EXPECT_EQ(SrcPos(2, 1), SrcPos(2, 1));
  EXPECT_LT(ErrorSrcPos{SrcPos(1, 5)}, ErrorSrcPos{SrcPos(2, 0)});
}

}  // namespace error_pos_test
}  // namespace
}  // namespace tarvek::michelson

namespace tarvek::michelson {
namespace {
namespace error_pos_test {

// Dereferences the parse result unchecked, so t must be well-formed JSON.
util::Json parseJ(const std::string& t) { return *util::parseJson(t); }

// Runs the parser f on text and returns its error text, or a marker on success so that a test
// expecting an error shows the mismatch. The parsed document is kept in a local so that it lives
// throughout the parse.
template <class F>
std::string jsonFailure(F f, const std::string& text) {
  util::Json j = parseJ(text);
  auto r = f(util::JsonCursor(j));
  return r ? "<ok>" : r.error().text();
}

TEST(ErrorPos, Document) {
  EXPECT_EQ(util::renderPretty(renderErrorSrcPos(0, 0)), "Error occurred on line 1 char 1.");
  EXPECT_EQ(util::renderPretty(toDoc(util::parensNeeded, ErrorSrcPos{SrcPos(9, 14)})),
            "Error occurred on line 10 char 15.");
  EXPECT_TRUE(isPrintable(ErrorSrcPos{}));
}

TEST(ErrorPos, Json) {
  std::string out;
  toEncodingPos(out, Pos{0});
  EXPECT_EQ(out, "{\"pos\":0}");
  EXPECT_EQ(out.size(), 9u);
  // The encoders append to out, so it must be cleared between cases.
  out.clear();
  toEncodingPos(out, Pos{UINT64_MAX});
  // The braces, key and colon take 8 characters and UINT64_MAX has 20 digits, which makes 28.
  // Reading it back exactly shows that no precision is lost on the way.
  EXPECT_EQ(out.size(), 28u);
  EXPECT_EQ(parseJSONPos(util::JsonCursor(parseJ(out)))->unPos, UINT64_MAX);
  out.clear();
  toEncodingSrcPos(out, SrcPos(3, 7));
  EXPECT_EQ(out, "{\"line\":{\"pos\":3},\"col\":{\"pos\":7}}");
  EXPECT_EQ(out.size(), 34u);
  // Compact encoding of the JSON value puts col before line, while encodeDirect keeps the field
  // order of the direct encoder, line first.
  EXPECT_EQ(util::encodeCompact(toJSONSrcPos(SrcPos(3, 7))),
            "{\"col\":{\"pos\":7},\"line\":{\"pos\":3}}");
  EXPECT_EQ(util::encodeDirect(toJSONSrcPos(SrcPos(3, 7))), out);
  out.clear();
  toEncodingErrorSrcPos(out, ErrorSrcPos{SrcPos(3, 7)});
  // The wrapper object adds 16 characters to the 34 of the inner position.
  EXPECT_EQ(out.size(), 50u);
  EXPECT_EQ(*parseJSONErrorSrcPos(util::JsonCursor(parseJ(out))), ErrorSrcPos{SrcPos(3, 7)});
  EXPECT_EQ(*parseJSONSrcPos(util::JsonCursor(parseJ(util::encodeCompact(toJSONSrcPos(SrcPos(3, 7)))))),
            SrcPos(3, 7));
  // Both fields are wrong here, but line is read first and its error ends the parse.
  EXPECT_EQ(jsonFailure(parseJSONSrcPos, "{\"line\":3,\"col\":7}"),
            "Error in $.line: When parsing the constructor Pos of type Tarvek.Michelson.ErrorPos.Pos "
            "expected Object but got Number.");
  EXPECT_EQ(jsonFailure(parseJSONSrcPos, "{}"),
            "Error in $: When parsing the record SrcPos of type Tarvek.Michelson.ErrorPos.SrcPos the "
            "key line was not present.");
  // An explicit null counts as a present value of the wrong kind, not as a missing key.
  EXPECT_EQ(jsonFailure(parseJSONSrcPos, "{\"line\":null}"),
            "Error in $.line: When parsing the constructor Pos of type Tarvek.Michelson.ErrorPos.Pos "
            "expected Object but got Null.");
  // The three numbers are negative, fractional, and one more than UINT64_MAX. The first 15
  // characters are just the error path, so the wording after it is left open.
  for (const char* bad : {"{\"pos\":-1}", "{\"pos\":1.5}", "{\"pos\":18446744073709551616}"})
    EXPECT_EQ(jsonFailure(parseJSONPos, bad).substr(0, 15), "Error in $.pos:") << bad;
  EXPECT_EQ(parseJSONPos(util::JsonCursor(parseJ("{\"pos\":4,\"x\":1}")))->unPos, 4u);
  EXPECT_EQ(jsonFailure(parseJSONErrorSrcPos, "{\"line\":{\"pos\":3},\"col\":{\"pos\":7}}"),
            "Error in $: When parsing the record ErrorSrcPos of type "
            "Tarvek.Michelson.ErrorPos.ErrorSrcPos the key errorSrcPos was not present.");
  out.clear();
  toEncodingListSrcPos(out, {});
  EXPECT_EQ(out, "[]");
  EXPECT_TRUE(parseJSONListSrcPos(util::JsonCursor(parseJ("[]")))->empty());
  EXPECT_EQ(jsonFailure(parseJSONListSrcPos, "{}"),
            "Error in $: parsing [] failed, expected Array, but encountered Object");
}

}  // namespace error_pos_test
}  // namespace
}  // namespace tarvek::michelson

namespace tarvek::michelson {
namespace {
namespace error_pos_test {

TEST(ErrorPos, JsonLists) {
  std::vector<ErrorSrcPos> ps{ErrorSrcPos{SrcPos(1, 2)}, ErrorSrcPos{SrcPos(3, 4)}};
  std::string out;
  toEncodingListErrorSrcPos(out, ps);
  // Building the JSON value first and encoding it directly must give the same text as the
  // streaming encoder.
  EXPECT_EQ(util::encodeDirect(toJSONListErrorSrcPos(ps)), out);
  util::Json j = *util::parseJson(out);
  EXPECT_EQ(*parseJSONListErrorSrcPos(util::JsonCursor(j)), ps);
  out.clear();
  toEncodingListPos(out, {Pos{1}, Pos{2}});
  EXPECT_EQ(out, "[{\"pos\":1},{\"pos\":2}]");
  // The second element lacks its key, so the path carries the zero-based index 1.
  util::Json bad = *util::parseJson("[{\"pos\":1},{}]");
  EXPECT_EQ(parseJSONListPos(util::JsonCursor(bad)).error().text(),
            "Error in $[1]: When parsing the record Pos of type Tarvek.Michelson.ErrorPos.Pos the "
            "key pos was not present.");
}

}  // namespace error_pos_test
}  // namespace
}  // namespace tarvek::michelson
