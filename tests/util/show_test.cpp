/*
 * Checks the text that show and showPrec produce, which follows Haskell's notation, as in Just 3,
 * fromList [1,3] or \SOH. showPrec takes the precedence of the surrounding context, and a value
 * wraps itself in parentheses once that number is too high for its form. Negative numbers gain
 * them from 7, constructor applications from 11 and the infix sample from 6. The sample types
 * provide their own showsPrec overloads, which the tests then call directly through show and also
 * nested inside vectors, optionals and maps.
 */
#include "tarvek/util/show.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {
namespace show_test {

using tarvek::util::show;
using tarvek::util::showPrec;

// The expected text includes the surrounding double quotes, so empty input gives two quote
// characters.
struct EscapeCase {
  std::u32string input;
  std::string expected;
};

class StringEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(StringEscape, MatchesDebugText) {
  std::string out;
  tarvek::util::showStringLit(out, std::u32string_view(GetParam().input));
  EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringEscape,
    testing::Values(
        EscapeCase{U"", R"("")"}, EscapeCase{U"abc", R"("abc")"},
        EscapeCase{U"a\"b", R"("a\"b")"}, EscapeCase{U"a\\b", R"("a\\b")"},
        EscapeCase{U"it's", R"("it's")"}, EscapeCase{U" ~", R"(" ~")"},
        EscapeCase{U"\x7f", R"("\DEL")"}, EscapeCase{U"\x7f" U"1", R"("\DEL1")"},
        EscapeCase{U"\a\b\t\n\v\f\r", R"("\a\b\t\n\v\f\r")"},
        EscapeCase{U"\x0e", R"("\SO")"}, EscapeCase{U"\x0eH", R"("\SO\&H")"},
        EscapeCase{U"\x0eI", R"("\SOI")"}, EscapeCase{U"\x0f", R"("\SI")"},
        EscapeCase{std::u32string(1, U'\0'), R"("\NUL")"},
        EscapeCase{U"\x01\x02\x03\x04\x05\x06", R"("\SOH\STX\ETX\EOT\ENQ\ACK")"},
        EscapeCase{U"\x10\x11\x12\x13\x14\x15\x16\x17",
                   R"("\DLE\DC1\DC2\DC3\DC4\NAK\SYN\ETB")"},
        EscapeCase{U"\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f", R"("\CAN\EM\SUB\ESC\FS\GS\RS\US")"},
        EscapeCase{U"\x01" U"2", R"("\SOH2")"}, EscapeCase{U"\u00e9", R"("\233")"},
        EscapeCase{U"\u00e9" U"1", R"("\233\&1")"}, EscapeCase{U"\u00e9x", R"("\233x")"},
        EscapeCase{U"\x80", R"("\128")"}, EscapeCase{U"\U0001F600", R"("\128512")"},
        EscapeCase{U"\u00e9\u00e9", R"("\233\233")"}));

TEST(Show, Utf8StringsAreDecoded) {
  // The bytes C3 A9 are one code point, U+00E9, so one escape with its decimal value 233 comes
  // out, not two.
  EXPECT_EQ(show(std::string("caf\xc3\xa9")), R"("caf\233")");
  // FF cannot occur in UTF-8; it is read as the replacement character U+FFFD, which is 65533 in
  // decimal.
  EXPECT_EQ(show(std::string_view("x\xff")), R"("x\65533")");
  EXPECT_EQ(show("lit"), R"("lit")");
  EXPECT_EQ(show(std::u32string(U"\u03a3")), R"("\931")");
}

TEST(Show, ByteLiterals) {
  std::string out;
  // Bytes are escaped one by one without UTF-8 decoding, so FF gives \255 here. Both separator
  // cases occur: \255 before the digit 1, and \SO before H.
  tarvek::util::showBytesLit(out, std::vector<std::uint8_t>{0xFF, '1', 0x22, 0x0E, 'H', 0x41, 0x0A});
  EXPECT_EQ(out, R"("\255\&1\"\SO\&HA\n")");
}

TEST(Show, CharLiterals) {
  EXPECT_EQ(show(U'a'), "'a'");
  // The quote rule is the reverse of the one for strings: inside a character literal the single
  // quote is escaped and the double quote is not.
  EXPECT_EQ(show(U'\''), R"('\'')");
  EXPECT_EQ(show(U'"'), R"('"')");
  EXPECT_EQ(show(U'\x0e'), R"('\SO')");
  EXPECT_EQ(show(U'\u00e9'), R"('\233')");
}

TEST(Show, Numbers) {
  EXPECT_EQ(show(5), "5");
  EXPECT_EQ(show(-5), "-5");
  // A minus sign binds at precedence 6, so -5 stays bare in a context of 6 and is wrapped from 7
  // on. Numbers without a sign are not wrapped even at 11.
  EXPECT_EQ(showPrec(6, -5), "-5");
  EXPECT_EQ(showPrec(7, -5), "(-5)");
  EXPECT_EQ(showPrec(11, 5), "5");
  // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
  // in a signed long long literal.
  EXPECT_EQ(showPrec(11, std::int64_t{-9223372036854775807LL - 1}), "(-9223372036854775808)");
  EXPECT_EQ(show(std::uint64_t{18446744073709551615ULL}), "18446744073709551615");
  // An unsigned char is shown as a number, not as a character.
  EXPECT_EQ(showPrec(11, static_cast<unsigned char>(200)), "200");
  EXPECT_EQ(showPrec(11, mpz_class("-123456789012345678901234567890")),
            "(-123456789012345678901234567890)");
  EXPECT_EQ(showPrec(6, mpz_class(-1)), "-1");
  EXPECT_EQ(show(mpz_class(0)), "0");
}

TEST(Show, BoolUnitOptional) {
  EXPECT_EQ(show(true), "True");
  EXPECT_EQ(show(false), "False");
  EXPECT_EQ(show(std::monostate{}), "()");
  EXPECT_EQ(show(std::optional<int>{}), "Nothing");
  EXPECT_EQ(showPrec(11, std::optional<int>{}), "Nothing");
  EXPECT_EQ(show(std::optional<int>{3}), "Just 3");
  // The payload is shown as a constructor argument, at precedence 11, so -3 gets parentheses while
  // 3 does not. The same rule wraps the inner Just in the nested case below.
  EXPECT_EQ(show(std::optional<int>{-3}), "Just (-3)");
  EXPECT_EQ(showPrec(10, std::optional<int>{3}), "Just 3");
  EXPECT_EQ(showPrec(11, std::optional<int>{3}), "(Just 3)");
  EXPECT_EQ(show(std::optional<std::optional<int>>{std::optional<int>{1}}), "Just (Just 1)");
}

TEST(Show, Containers) {
  EXPECT_EQ(show(std::vector<int>{}), "[]");
  // Brackets already delimit the elements, so these are shown at low precedence and -2 stays bare,
  // unlike the payload of Just.
  EXPECT_EQ(show(std::vector<int>{1, -2, 3}), "[1,-2,3]");
  EXPECT_EQ(showPrec(11, std::vector<int>{1}), "[1]");
  EXPECT_EQ(show(std::vector<std::optional<int>>{1, std::nullopt}), "[Just 1,Nothing]");
  EXPECT_EQ(show(std::vector<std::string>{"a", "b"}), R"(["a","b"])");
  EXPECT_EQ(show(std::pair<int, bool>{-1, true}), "(-1,True)");
  EXPECT_EQ(show(std::tuple<int, std::string, bool>{1, "x", false}), R"((1,"x",False))");
  EXPECT_EQ(show(std::tuple<>{}), "()");
  // std::map iterates in key order, so the pairs come out sorted although key 2 is listed first.
  EXPECT_EQ(show(std::map<int, std::string>{{2, "b"}, {1, "a"}}), R"(fromList [(1,"a"),(2,"b")])");
  // The fromList form counts as a function application and is wrapped at 11 even when empty,
  // whereas a vector at 11 keeps its plain brackets.
  EXPECT_EQ(showPrec(11, std::map<int, int>{}), "(fromList [])");
  EXPECT_EQ(showPrec(10, std::set<int>{3, 1}), "fromList [1,3]");
  EXPECT_EQ(show(std::optional<std::set<int>>{std::set<int>{}}), "Just (fromList [])");
  EXPECT_EQ(show(std::array<int, 2>{4, 5}), "[4,5]");
}

}  // namespace show_test
}  // namespace

namespace {
namespace show_test {

// A user type found through ADL from inside the generic helpers.
namespace sample {
struct Point {
  int x;
  std::optional<int> y;
};
// Passing prec on lets showCon decide about the outer parentheses, and the fields are shown as
// arguments: x = -1 with no y gives Point (-1) Nothing.
void showsPrec(std::string& out, int prec, const Point& p) {
  tarvek::util::showCon(out, prec, "Point", p.x, p.y);
}
struct Unit {};
// A constructor without arguments is a single word, so it is not wrapped even at 11.
void showsPrec(std::string& out, int prec, const Unit&) {
  tarvek::util::showCon(out, prec, "Unit");
}
struct Rec {
  int f;
  Point g;
  std::vector<int> h;
};
// Field values follow an equals sign and need no parentheses of their own: f = -1 and g = Point 2
// Nothing stay bare. The record as a whole is still wrapped at 11.
void showsPrec(std::string& out, int prec, const Rec& r) {
  using tarvek::util::field;
  tarvek::util::showRecord(out, prec, "Rec", field("f", r.f), field("g", r.g), field("h", r.h));
}
struct Cons {
  int head;
  std::vector<int> tail;
};
// The operator has precedence 5, so the whole expression stays bare at 5 and is wrapped at 6. The
// spaces around the operator are part of the text passed in.
void showsPrec(std::string& out, int prec, const Cons& c) {
  tarvek::util::showInfix(out, prec, 5, " :< ", c.head, c.tail);
}
}  // namespace sample

}  // namespace show_test
}  // namespace

namespace {
namespace show_test {

TEST(Show, Constructors) {
  EXPECT_EQ(show(sample::Point{1, 2}), "Point 1 (Just 2)");
  EXPECT_EQ(show(sample::Point{-1, std::nullopt}), "Point (-1) Nothing");
  EXPECT_EQ(showPrec(11, sample::Point{1, 2}), "(Point 1 (Just 2))");
  EXPECT_EQ(showPrec(11, sample::Unit{}), "Unit");
  EXPECT_EQ(show(std::vector<sample::Point>{{1, 2}}), "[Point 1 (Just 2)]");
  EXPECT_EQ(show(std::optional<sample::Unit>{sample::Unit{}}), "Just Unit");
  EXPECT_EQ(show(std::map<int, sample::Point>{{0, {0, 0}}}), "fromList [(0,Point 0 (Just 0))]");
}

TEST(Show, Records) {
  sample::Rec r{-1, {2, std::nullopt}, {1}};
  EXPECT_EQ(show(r), "Rec {f = -1, g = Point 2 Nothing, h = [1]}");
  EXPECT_EQ(showPrec(11, r), "(Rec {f = -1, g = Point 2 Nothing, h = [1]})");
  EXPECT_EQ(show(std::optional<sample::Rec>{r}), "Just (Rec {f = -1, g = Point 2 Nothing, h = [1]})");
}

TEST(Show, InfixAndCustomPieces) {
  EXPECT_EQ(show(sample::Cons{1, {2}}), "1 :< [2]");
  EXPECT_EQ(showPrec(5, sample::Cons{-1, {}}), "-1 :< []");
  EXPECT_EQ(showPrec(6, sample::Cons{1, {}}), "(1 :< [])");
  // showsWith turns a function into a showable value. ShowRaw puts SZ out as it stands, where a
  // string would get quotes. Because the lambda hands on the prec it receives, the same piece
  // gains parentheses inside Just.
  auto piece = tarvek::util::showsWith([](std::string& out, int prec) {
    tarvek::util::showCon(out, prec, "PN", tarvek::util::ShowRaw{"SZ"}, 0);
  });
  EXPECT_EQ(show(piece), "PN SZ 0");
  EXPECT_EQ(show(std::optional<decltype(piece)>{piece}), "Just (PN SZ 0)");
}

}  // namespace show_test
}  // namespace
