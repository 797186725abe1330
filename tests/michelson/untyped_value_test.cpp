/*
 * Builds small value trees over a toy instruction type and checks their equality, printed text,
 * debug text, mapping and JSON. The factory functions at the top make the trees; the library
 * reaches the instructions through the free functions beside the type or through callbacks a test
 * passes in. What opJson and opEncode write, opRead must accept, because each written case is read
 * back and compared with its source value. Expected texts are matched character by character, so
 * spacing, quoting and key order all count. The tests share no mutable state and need no order
 * among themselves.
 */
#include "tarvek/michelson/untyped/value.hpp"

#include <gtest/gtest.h>

namespace tarvek::michelson::untyped {

namespace {
namespace untyped_value_test {

// A small instruction type: its printed text, and whether it prints at all.
struct TestOp {
  // Doubles as the instruction's printed form and its JSON form, so a text such as "PUSH int 1"
  // stands for a whole instruction and is not parsed further.
  std::string text;
  bool printable = true;
  // Compares printable as well as text, so {"X", false} and {"X"} are different instructions.
  friend bool operator==(const TestOp&, const TestOp&) = default;
};
// Feeds the debug text of lambdas. The name and signature must stay as they are, because show
// finds this overload through the argument's namespace.
void showsPrec(std::string& out, int prec, const TestOp& op) {
  util::showCon(out, prec, "TestOp", op.text);
}
// Ignores the render context, so an instruction gets no parentheses of its own wherever it stands.
util::Doc toDoc(util::RenderContext, const TestOp& op) { return util::text(op.text); }
// A false answer drops the instruction's text from a printed lambda: the body of {"X", false}
// comes out as "{  }".
bool isPrintable(const TestOp& op) { return op.printable; }

using V = Value<TestOp>;
using util::Json;
using util::JsonCursor;
using util::show;
using util::showPrec;

// Limited to the range of long; larger numbers go through ValueInt with an mpz_class, as the
// thirty-digit cases below do.
V vint(long n) { return ValueInt<TestOp>(n); }
// A C string carries no length, so the text ends at the first NUL; bytes that include zero go
// through vbytes instead.
V vstr(const char* s) { return ValueString<TestOp>(UnsafeMText(s)); }
V vbytes(std::vector<std::uint8_t> b) { return ValueBytes<TestOp>(InternalByteString{std::move(b)}); }
// Takes both halves by value and moves them on, so nested calls hand their subtrees upward.
V pair(V a, V b) { return ValuePair<TestOp>(std::move(a), std::move(b)); }
V some(V a) { return ValueSome<TestOp>(std::move(a)); }
V left(V a) { return ValueLeft<TestOp>(std::move(a)); }
V right(V a) { return ValueRight<TestOp>(std::move(a)); }
V unit() { return ValueUnit<TestOp>(); }
// A call such as lambda({{"DROP"}}) has one brace pair for the vector and one for each
// instruction, whose printable flag then defaults to true.
V lambda(std::vector<TestOp> ops) { return ValueLambda<TestOp>(std::move(ops)); }
V lamRec(std::vector<TestOp> ops) { return ValueLamRec<TestOp>(std::move(ops)); }
Elt<TestOp> elt(V k, V v) { return mkElt(std::move(k), std::move(v)); }

const util::AdlRender ops{};

// Lays the value out with line breaks where it is too wide. With parens set, the value is printed
// as an argument would be: Pair 1 2 becomes (Pair 1 2), while -1 stays bare.
std::string pretty(const V& v, bool parens = false) {
  return util::renderPretty(renderValue(ops, parens, v));
}

// Equality looks at the kind of node, the order of its children and their number, not at how the
// printed forms resemble each other.
TEST(UntypedValue, TreeAndEquality) {
  EXPECT_EQ(vint(1), vint(1));
  EXPECT_NE(vint(1), vint(2));
  EXPECT_NE(pair(vint(1), unit()), pair(unit(), vint(1)));
  // The bodies are identical, so the kind of lambda alone has to tell these apart.
  EXPECT_NE(lambda({{"DROP"}}), lamRec({{"DROP"}}));
  EXPECT_NE(ValueSeq<TestOp>({unit()}), ValueMap<TestOp>({elt(unit(), unit())}));
  EXPECT_NE(ValueNil<TestOp>(), ValueSeq<TestOp>({unit()}));
  EXPECT_NE(ValueSeq<TestOp>({unit()}), ValueSeq<TestOp>({unit(), unit()}));
  // Entries are compared in the order given. A map is not sorted or normalised on construction, so
  // swapping two entries yields a different value.
  EXPECT_NE(ValueMap<TestOp>({elt(vint(1), unit()), elt(vint(2), unit())}),
            ValueMap<TestOp>({elt(vint(2), unit()), elt(vint(1), unit())}));
  // 0x61 is the ASCII code of "a": the same content as bytes and as a string is still unequal.
  EXPECT_NE(vbytes({0x61}), vstr("a"));
  // Thirty digits do not fit in 64 bits, so this proves the number is kept exactly and with its
  // sign.
  V big = ValueInt<TestOp>(mpz_class("-123456789012345678901234567890"));
  EXPECT_EQ(big.integer(), mpz_class("-123456789012345678901234567890"));
  // Equal keys are both kept; building a map neither merges nor rejects them.
  V dup = ValueMap<TestOp>({elt(vint(1), unit()), elt(vint(1), unit())});
  EXPECT_EQ(dup.elts().size(), 2u);
  // A sequence node holds at least one element. The empty case is a node of its own, ValueNil, and
  // building ValueSeq from nothing throws.
  EXPECT_THROW(ValueSeq<TestOp>({}), util::InternalError);
  // An accessor checks the kind of node it is called on, so asking a unit for its integer throws
  // instead of returning a default.
  EXPECT_THROW(unit().integer(), util::InternalError);
}

// Covers the layout of values narrow enough to stay on one line, where both printers must agree.
// Arguments that are themselves applications get parentheses, while negative numbers, braces and
// Lambda_rec do not. Pairs nested to the right stay nested: "Pair 1 (Pair 2 3)". Strings escape
// the quote, backslash and newline, and bytes print as lower-case hex after 0x.
TEST(UntypedValue, PrintsOnOneLine) {
  // Two near-identical rows differ on purpose: ValueNil gives "{ }" with one space, whereas a
  // lambda whose sole instruction does not print gives "{  }" with two.
  const std::pair<V, const char*> cases[] = {
      {some(pair(vint(1), left(vstr("a")))), "Some (Pair 1 (Left \"a\"))"},
      {pair(vint(1), pair(vint(-2), right(unit()))), "Pair 1 (Pair -2 (Right Unit))"},
      {ValueMap<TestOp>({elt(vint(1), vstr("one")), elt(vint(2), some(pair(vint(3), vint(4))))}),
       "{ Elt 1 \"one\"; Elt 2 (Some (Pair 3 4)) }"},
      {lambda({{"DROP"}, {"PUSH int 1"}}), "{ DROP; PUSH int 1 }"},
      {some(lamRec({{"DROP"}})), "Some Lambda_rec { DROP }"},
      {some(lambda({{"DROP"}})), "Some { DROP }"},
      {vstr("say \"hi\"\\\n"), "\"say \\\"hi\\\"\\\\\\n\""},
      {vbytes({0x00, 0xAB, 0x10}), "0x00ab10"},
      {vbytes({}), "0x"},
      {vstr(""), "\"\""},
      {vstr("\\"), "\"\\\\\""},
      {ValueNil<TestOp>(), "{ }"},
      {lambda({{"X", false}}), "{  }"},
      {some(vint(-1)), "Some -1"},
      {pair(vint(-2), vint(3)), "Pair -2 3"},
      {pair(vint(1), pair(vint(2), vint(3))), "Pair 1 (Pair 2 3)"},
      {ValueSeq<TestOp>({pair(vint(1), vint(2)), pair(vint(3), vint(4))}), "{ Pair 1 2; Pair 3 4 }"},
      {ValueMap<TestOp>({elt(vint(1), vint(2)), elt(pair(vint(1), vint(2)), some(vint(3)))}),
       "{ Elt 1 2; Elt (Pair 1 2) (Some 3) }"},
      {ValueTrue<TestOp>(), "True"},
      {ValueNone<TestOp>(), "None"},
  };
  // The debug text is attached to a failure because it names the constructors, which the printed
  // form can leave ambiguous: a sequence and a lambda both use braces.
  for (const auto& [v, text] : cases) {
    EXPECT_EQ(pretty(v), text) << show(v);
    EXPECT_EQ(buildValue(ops, v), text);
  }
  // The same values printed as arguments: applications gain parentheses, a number and Lambda_rec
  // stay as they were.
  EXPECT_EQ(pretty(pair(vint(1), vint(2)), true), "(Pair 1 2)");
  EXPECT_EQ(pretty(some(vint(1)), true), "(Some 1)");
  EXPECT_EQ(pretty(vint(-1), true), "-1");
  EXPECT_EQ(pretty(lamRec({{"DROP"}}), true), "Lambda_rec { DROP }");
  // An entry prints its key and value as arguments, hence the parentheses around Some 2.
  EXPECT_EQ(buildElt(ops, elt(vint(1), some(vint(2)))), "Elt 1 (Some 2)");
}

// Covers values too wide for one line. A group that does not fit breaks at each of its separators,
// not just where the line runs out.
TEST(UntypedValue, BreaksLines) {
  std::vector<V> twelve;
  // Five digits each, so the one-line form takes 2 + 12*5 + 11*2 + 2 = 86 characters: the braces
  // with their spaces, the numbers, and eleven "; " separators.
  for (int i = 10000; i < 10012; ++i) twelve.push_back(vint(i));
  V seq = ValueSeq<TestOp>(twelve);
  // Several numbers would fit on a line, yet each gets its own, with the semicolon leading the
  // line.
  EXPECT_EQ(pretty(seq),
            "{ 10000\n; 10001\n; 10002\n; 10003\n; 10004\n; 10005\n; 10006\n; 10007\n; 10008\n"
            "; 10009\n; 10010\n; 10011 }");
  // buildValue does not break lines: the same sequence comes out as the full 86 characters.
  EXPECT_EQ(buildValue(ops, seq).size(), 86u);
  // Arguments move to a new line indented by two. The inner ones stand at column 5: two for Some,
  // one for the parenthesis, two for Pair.
  EXPECT_EQ(pretty(some(pair(vstr("the first component of the pair, fifty characters."),
                             vstr("and the second one, of forty characters.")))),
            "Some\n"
            "  (Pair\n"
            "     \"the first component of the pair, fifty characters.\"\n"
            "     \"and the second one, of forty characters.\")");
  // Instructions put the semicolon at the end of the line, unlike sequence elements, and align
  // under the first one, 13 columns in, the width of "Lambda_rec { ".
  EXPECT_EQ(pretty(lamRec({{"PUSH string \"a string long enough to need a second line\""},
                           {"DROP"},
                           {"PUSH nat 100"}})),
            "Lambda_rec { PUSH string \"a string long enough to need a second line\";\n"
            "             DROP;\n"
            "             PUSH nat 100 }");
  std::vector<Elt<TestOp>> entries;
  for (int i = 0; i < 4; ++i)
    entries.push_back(elt(vstr(("k" + std::to_string(i)).c_str()), pair(vint(i), vstr("value number"))));
  // One entry takes 32 characters, so the four with separators and braces need 4*32 + 3*2 + 4 =
  // 138. The break falls between entries; each entry fits its line and stays whole.
  EXPECT_EQ(pretty(ValueMap<TestOp>(entries)),
            "{ Elt \"k0\" (Pair 0 \"value number\")\n"
            "; Elt \"k1\" (Pair 1 \"value number\")\n"
            "; Elt \"k2\" (Pair 2 \"value number\")\n"
            "; Elt \"k3\" (Pair 3 \"value number\") }");
  // With its quotes and the leading "{ " the string already takes 82 columns and cannot be split,
  // so the closing brace drops to a line of its own.
  std::string s78(78, 'x');
  EXPECT_EQ(pretty(ValueSeq<TestOp>({vstr(s78.c_str())})), "{ \"" + s78 + "\"\n}");
  // The same rule for parentheses: the closing one goes to its own line, at the column of the one
  // it closes.
  EXPECT_EQ(pretty(some(some(vstr(
                "a text of eighty characters that cannot share its line with the closing bracket.")))),
            "Some\n"
            "  (Some\n"
            "     \"a text of eighty characters that cannot share its line with the closing "
            "bracket.\"\n"
            "  )");
}

// The debug text follows the conventions of Haskell's derived Show: constructor application binds
// at precedence 10, so parentheses appear from 11 up, negative numbers are wrapped as arguments,
// and a non-empty list is written as its first element, ":|", and a list of the rest.
TEST(UntypedValue, DebugText) {
  EXPECT_EQ(show(pair(vint(-1), unit())), "ValuePair (ValueInt (-1)) ValueUnit");
  EXPECT_EQ(showPrec(11, vint(42)), "(ValueInt 42)");
  EXPECT_EQ(showPrec(10, vint(42)), "ValueInt 42");
  EXPECT_EQ(show(vint(0)), "ValueInt 0");
  EXPECT_EQ(show(ValueSeq<TestOp>({vint(1), vint(2)})), "ValueSeq (ValueInt 1 :| [ValueInt 2])");
  // A single element still shows its empty rest, "[]".
  EXPECT_EQ(show(ValueSeq<TestOp>({vint(-1)})), "ValueSeq (ValueInt (-1) :| [])");
  EXPECT_EQ(show(ValueSeq<TestOp>({vint(-1), vint(-2)})),
            "ValueSeq (ValueInt (-1) :| [ValueInt (-2)])");
  EXPECT_EQ(show(ValueMap<TestOp>({elt(vint(1), ValueTrue<TestOp>()),
                                   elt(vint(2), ValueFalse<TestOp>())})),
            "ValueMap (Elt (ValueInt 1) ValueTrue :| [Elt (ValueInt 2) ValueFalse])");
  EXPECT_EQ(show(some(left(ValueNone<TestOp>()))), "ValueSome (ValueLeft ValueNone)");
  // Constructors without fields stay bare even at precedence 11, as there is no application to
  // group.
  EXPECT_EQ(showPrec(11, ValueNil<TestOp>()), "ValueNil");
  EXPECT_EQ(showPrec(11, unit()), "ValueUnit");
  EXPECT_EQ(showPrec(11, elt(unit(), ValueNil<TestOp>())), "(Elt ValueUnit ValueNil)");
  EXPECT_EQ(show(std::vector{unit(), ValueNone<TestOp>()}), "[ValueUnit,ValueNone]");
  // Record syntax is still wrapped when it is an argument, despite its own braces.
  EXPECT_EQ(show(vstr("a")), "ValueString (UnsafeMText {unMText = \"a\"})");
  EXPECT_EQ(show(vstr("a\n")), "ValueString (UnsafeMText {unMText = \"a\\n\"})");
  // 0xFF is written in decimal as \255. The next byte, 0x31, is the digit 1 and would read as part
  // of that number, so "\&" separates them.
  EXPECT_EQ(show(vbytes({0x00, 0xFF, 0x31})), "ValueBytes (InternalByteString \"\\NUL\\255\\&1\")");
  // 0x0E is \SO, and an H right after it would read as \SOH, which is byte 0x01; the "\&" keeps
  // the two apart. The next case is that other byte followed by H and needs no separator.
  EXPECT_EQ(show(vbytes({0x0E, 0x48})), "ValueBytes (InternalByteString \"\\SO\\&H\")");
  EXPECT_EQ(show(vbytes({0x01, 0x48})), "ValueBytes (InternalByteString \"\\SOHH\")");
  EXPECT_EQ(show(vbytes({})), "ValueBytes (InternalByteString \"\")");
  EXPECT_EQ(show(std::vector{InternalByteString{}, InternalByteString{{0x41}}}),
            "[InternalByteString \"\",InternalByteString \"A\"]");
  EXPECT_EQ(show(lambda({{"a"}, {"b"}, {"c"}})),
            "ValueLambda (TestOp \"a\" :| [TestOp \"b\",TestOp \"c\"])");
  EXPECT_EQ(show(ValueInt<TestOp>(mpz_class("123456789012345678901234567890"))),
            "ValueInt 123456789012345678901234567890");
}

// Checks that functions applied to instructions reach each one at any depth, in order, and leave
// the rest of the tree alone.
TEST(UntypedValue, MappingAndDeepEvaluation) {
  int calls = 0;
  auto count = [&](const TestOp& op) {
    ++calls;
    return op.text.size();
  };
  // Holds no instruction, so the mapping must change the instruction type without calling count at
  // all.
  V plain = pair(vint(1), ValueSeq<TestOp>({vstr("a"), some(unit())}));
  Value<std::size_t> mapped = fmapValue(count, plain);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(buildValue(util::RenderDoc<std::size_t>{[](util::RenderContext, std::size_t n) {
                         return util::text(std::to_string(n));
                       }},
                       mapped),
            "Pair 1 { \"a\"; Some Unit }");
  // Buries the lambda under a sequence, a map entry's value, a Some and the second half of a pair,
  // so a traversal that skips one of these kinds misses it.
  V deep = ValueSeq<TestOp>({ValueMap<TestOp>(
      {elt(unit(), some(pair(unit(), lambda({{"a"}, {"bb"}, {"ccc"}}))))})});
  Value<std::size_t> deepMapped = fmapValue(count, deep);
  // Checked before the result is read: the mapping does its work at once, not on first access.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(deepMapped.values()[0].elts()[0].value.inner().second().ops(),
            (std::vector<std::size_t>{1, 2, 3}));
  // Each instruction is replaced in place, so two remain two, and the recursive lambda stays
  // recursive.
  V replaced = replaceValueOps(TestOp{"x"}, lamRec({{"a"}, {"b"}}));
  EXPECT_EQ(replaced, lamRec({{"x"}, {"x"}}));
  std::vector<std::string> seen;
  // The callback sees the instructions in tree order, which makes the visit observable.
  rnfValue([&](const TestOp& op) { seen.push_back(op.text); }, deep);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "bb", "ccc"}));
  seen.clear();
  forEachValueOp(deep, [&](const TestOp& op) { seen.push_back(op.text); });
  EXPECT_EQ(seen.size(), 3u);
  // Follows pairs nested in the second half: 1, 2 and 3 give three parts. A value that is not a
  // pair counts as a chain of one.
  EXPECT_EQ(flattenPairChain(pair(vint(1), pair(vint(2), vint(3)))).size(), 3u);
  EXPECT_EQ(flattenPairChain(unit()).size(), 1u);
}

// Must describe an instruction just as opEncode writes it, or the comparison of the two writers
// below fails on lambdas.
Json opJson(const TestOp& op) { return Json(op.text); }
void opEncode(std::string& out, const TestOp& op) { util::writeJsonString(out, op.text); }
// Rebuilds an instruction from its text alone, so printable comes back true; an unprintable
// instruction would not compare equal after a round trip.
util::Decoded<TestOp> opRead(const JsonCursor& c) {
  return util::readText(c).map([](std::string s) { return TestOp{std::move(s)}; });
}

// Takes the result without checking it, so the text must be valid JSON even in tests of rejected
// values.
Json parse(const std::string& text) { return *util::parseJson(text); }

// Two writers are compared: one builds a JSON tree, the other appends text directly. The compact
// form of the tree puts "contents" before "tag", the direct form the other way round, and the
// reader must accept both. Constructors without fields write no "contents" key.
TEST(UntypedValue, JsonWriting) {
  const std::pair<V, const char*> cases[] = {
      {vint(5), "{\"contents\":5,\"tag\":\"ValueInt\"}"},
      {vint(-12), "{\"contents\":-12,\"tag\":\"ValueInt\"}"},
      {vstr("a"), "{\"contents\":\"a\",\"tag\":\"ValueString\"}"},
      {vbytes({0x0A, 0xFF}), "{\"contents\":\"0aff\",\"tag\":\"ValueBytes\"}"},
      {vbytes({}), "{\"contents\":\"\",\"tag\":\"ValueBytes\"}"},
      {unit(), "{\"tag\":\"ValueUnit\"}"},
      {ValueNil<TestOp>(), "{\"tag\":\"ValueNil\"}"},
      {pair(unit(), ValueTrue<TestOp>()),
       "{\"contents\":[{\"tag\":\"ValueUnit\"},{\"tag\":\"ValueTrue\"}],\"tag\":\"ValuePair\"}"},
      {some(vint(1)), "{\"contents\":{\"contents\":1,\"tag\":\"ValueInt\"},\"tag\":\"ValueSome\"}"},
      {ValueSeq<TestOp>({vint(1)}),
       "{\"contents\":[{\"contents\":1,\"tag\":\"ValueInt\"}],\"tag\":\"ValueSeq\"}"},
      {ValueMap<TestOp>({elt(vint(1), vstr("a"))}),
       "{\"contents\":[[{\"contents\":1,\"tag\":\"ValueInt\"},{\"contents\":\"a\",\"tag\":"
       "\"ValueString\"}]],\"tag\":\"ValueMap\"}"},
      {lambda({{"DROP"}}), "{\"contents\":[\"DROP\"],\"tag\":\"ValueLambda\"}"},
  };
  for (const auto& [v, text] : cases) {
    EXPECT_EQ(util::encodeCompact(toJSONValue(opJson, v)), text);
    std::string direct;
    toEncodingValue(opEncode, direct, v);
    // encodeDirect prints the tree in the direct writer's key order, so equality here means the
    // two writers agree on content as well.
    EXPECT_EQ(direct, util::encodeDirect(toJSONValue(opJson, v)));
    EXPECT_EQ(*parseJSONValue<TestOp>(opRead, JsonCursor(parse(direct))), v) << direct;
    EXPECT_EQ(*parseJSONValue<TestOp>(opRead, JsonCursor(parse(text))), v) << text;
  }
  std::string direct;
  toEncodingValue(opEncode, direct, vint(5));
  // Fixes the direct key order literally; the loop above would not notice if both sides changed
  // together.
  EXPECT_EQ(direct, "{\"tag\":\"ValueInt\",\"contents\":5}");
  // A bare list may be empty, unlike the contents of a ValueSeq or ValueMap.
  EXPECT_EQ(util::encodeCompact(toJSONValueList(opJson, std::vector<V>{})), "[]");
  EXPECT_EQ(util::encodeCompact(toJSONEltList(opJson, std::vector<Elt<TestOp>>{})), "[]");
  std::string bs;
  toEncodingInternalByteStringList(bs, {InternalByteString{{0x00, 0xAB}}, InternalByteString{{0xFF}}});
  EXPECT_EQ(bs, "[\"00ab\",\"ff\"]");
}

// Gives "<ok>" when the text is accepted, so a missing error shows up as a plain mismatch rather
// than a read of an error that is not there.
std::string failure(const std::string& text) {
  // The JSON document is a temporary that ends with this statement, so nothing in r may point into
  // it.
  auto r = parseJSONValue<TestOp>(opRead, JsonCursor(parse(text)));
  return r ? "<ok>" : r.error().text();
}

// The first checks show what the reader tolerates, the table what it refuses and with which exact
// message.
TEST(UntypedValue, JsonReading) {
  // Contents given to a constructor without fields are ignored, and so, in the next check, are
  // unknown keys.
  EXPECT_EQ(*parseJSONValue<TestOp>(opRead, JsonCursor(parse("{\"tag\":\"ValueNone\",\"contents\":{\"x\":1}}"))),
            ValueNone<TestOp>());
  EXPECT_EQ(*parseJSONValue<TestOp>(opRead, JsonCursor(parse("{\"tag\":\"ValueUnit\",\"note\":true}"))),
            unit());
  // An exponent is fine as long as the number is whole: 1e2 reads as 100, while 1.5 is refused in
  // the table below.
  EXPECT_EQ(*parseJSONValue<TestOp>(opRead, JsonCursor(parse("{\"tag\":\"ValueInt\",\"contents\":1e2}"))),
            vint(100));
  // 1024 is the largest exponent accepted; 1e1025 is in the table of failures. The value has 1025
  // digits, so the check settles for its sign.
  EXPECT_GT(parseJSONValue<TestOp>(opRead, JsonCursor(parse("{\"tag\":\"ValueInt\",\"contents\":1e1024}")))
                ->integer(),
            0);
  EXPECT_EQ(*parseJSONValue<TestOp>(
                opRead, JsonCursor(parse("{\"tag\":\"ValueInt\",\"contents\":123456789012345678901234567890}"))),
            ValueInt<TestOp>(mpz_class("123456789012345678901234567890")));
  // Hex digits of either case are read, though the writer produces lower case.
  EXPECT_EQ(*parseJSONValue<TestOp>(opRead, JsonCursor(parse("{\"tag\":\"ValueBytes\",\"contents\":\"00Ab\"}"))),
            vbytes({0x00, 0xAB}));
  // The message lists the tags in this order, so adding or reordering constructors changes it.
  const std::string names =
      "ValueInt, ValueString, ValueBytes, ValueUnit, ValueTrue, ValueFalse, ValuePair, ValueLeft, "
      "ValueRight, ValueSome, ValueNone, ValueNil, ValueSeq, ValueMap, ValueLambda, ValueLamRec";
  const std::string unmatched =
      "Error in $: When parsing Tarvek.Michelson.Untyped.Value.Value' expected an Object with a "
      "tag field where the value is one of [" + names + "], but got ";
  // Paths in these messages leave out "contents": a wrong payload is reported at $, an element of
  // it at $[1]. A bad tag type does name its key, as $.tag. Tags match exactly, so neither other
  // letter case nor a leading space is forgiven.
  const std::pair<std::string, std::string> bad[] = {
      {"{\"tag\":\"valueunit\"}", unmatched + "valueunit."},
      {"{\"tag\":\" ValueUnit\"}", unmatched + " ValueUnit."},
      {"{\"contents\":5}", "Error in $: key \"tag\" not found"},
      {"{\"tag\":7}", "Error in $.tag: parsing Key failed, expected String, but encountered Number"},
      {"[1,2]", "Error in $: When parsing Tarvek.Michelson.Untyped.Value.Value' expected Object but got Array."},
      {"{\"tag\":\"ValueInt\"}", "Error in $: key \"contents\" not found"},
      {"{\"tag\":\"ValueInt\",\"contents\":1.5}",
       "Error in $: parsing Integer failed, unexpected floating number 1.5"},
      {"{\"tag\":\"ValueInt\",\"contents\":\"5\"}",
       "Error in $: parsing Integer failed, expected Number, but encountered String"},
      {"{\"tag\":\"ValueInt\",\"contents\":1e1025}",
       "Error in $: parsing Integer failed, found a number with exponent 1025, but it must not be "
       "greater than 1024"},
      {"{\"tag\":\"ValuePair\",\"contents\":[{\"tag\":\"ValueUnit\"}]}",
       "Error in $: When parsing the constructor ValuePair of type "
       "Tarvek.Michelson.Untyped.Value.Value' expected Array of length 2 but got Array of length 1."},
      {"{\"tag\":\"ValuePair\",\"contents\":{\"a\":1}}",
       "Error in $: When parsing the constructor ValuePair of type "
       "Tarvek.Michelson.Untyped.Value.Value' expected Array but got Object."},
      {"{\"tag\":\"ValueSeq\",\"contents\":[]}", "Error in $: parsing NonEmpty failed, unexpected empty list"},
      {"{\"tag\":\"ValueSeq\",\"contents\":{}}",
       "Error in $: parsing NonEmpty failed, expected Array, but encountered Object"},
      {"{\"tag\":\"ValueSeq\",\"contents\":[{\"tag\":\"ValueUnit\"},3]}",
       "Error in $[1]: When parsing Tarvek.Michelson.Untyped.Value.Value' expected Object but got Number."},
      {"{\"tag\":\"ValueMap\",\"contents\":[{}]}",
       "Error in $[0]: When parsing the constructor Elt of type Tarvek.Michelson.Untyped.Value.Elt "
       "expected Array but got Object."},
      {"{\"tag\":\"ValueMap\",\"contents\":[[1]]}",
       "Error in $[0]: When parsing the constructor Elt of type Tarvek.Michelson.Untyped.Value.Elt "
       "expected Array of length 2 but got Array of length 1."},
      {"{\"tag\":\"ValueString\",\"contents\":5}",
       "Error in $: parsing Text failed, expected String, but encountered Number"},
      {"{\"tag\":\"ValueString\",\"contents\":\"a\\tb\"}",
       "Error in $: Invalid character in string literal: \t"},
      {"{\"tag\":\"ValueBytes\",\"contents\":\"0x00\"}", "Error in $: Invalid hex encoding"},
      {"{\"tag\":\"ValueBytes\",\"contents\":\"abc\"}", "Error in $: Invalid hex encoding"},
      {"{\"tag\":\"ValueBytes\",\"contents\":null}",
       "Error in $: parsing Hex-encoded bytestring failed, expected String, but encountered Null"},
      {"{\"tag\":\"ValueLambda\",\"contents\":[\"a\",5]}",
       "Error in $[1]: expected String, but encountered Number"},
      {"{\"tag\":\"ValueSome\",\"contents\":{\"tag\":\"ValueLeft\",\"contents\":{\"tag\":\"X\"}}}",
       unmatched + "X."},
  };
  for (const auto& [text, msg] : bad) EXPECT_EQ(failure(text), msg) << text;
  auto list = parseJSONValueList<TestOp>(opRead, JsonCursor(parse("{}")));
  EXPECT_EQ(list.error().text(), "Error in $: parsing [] failed, expected Array, but encountered Object");
  EXPECT_EQ(parseJSONEltList<TestOp>(opRead, JsonCursor(parse("[]")))->size(), 0u);
  // Elements 1 and 2 are both wrong; the first failure in order is the one reported.
  auto bsList = parseJSONInternalByteStringList(JsonCursor(parse("[\"00\",5,\"zz\"]")));
  EXPECT_EQ(bsList.error().text(),
            "Error in $[1]: parsing Hex-encoded bytestring failed, expected String, but encountered Number");
}

}  // namespace untyped_value_test
}  // namespace
}  // namespace tarvek::michelson::untyped
