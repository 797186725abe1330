// The value grammar over a small stand-in instruction parser.
#include <gtest/gtest.h>

#include <random>

#include "parser_test_util.hpp"
#include "tarvek/michelson/parser/value.hpp"

namespace {
namespace parser_value_test {

namespace p = tarvek::michelson::parser;
namespace u = tarvek::michelson::untyped;
using parser_test::run;

// The stand-in instruction: an upper-case word, or a braced sequence of them.
struct TOp {
  // The instruction in normalised form: a word as written, or a block such as "{DROP;}" with its
  // spaces removed.
  std::string text;
};
using V = u::Value<TOp>;

// Declared ahead because a block contains instructions and an instruction may be a block.
bool testOp(p::Ctx& c, TOp& out);

bool opBlock(p::Ctx& c, TOp& out) {
  std::vector<TOp> ops;
  auto semi = [](p::Ctx& cc) { return p::semicolon(cc); };
  // Makes the list optional. If it fails without moving, the position is reset and the block
  // counts as empty; if it fails after reading something, the failure stands, so a broken
  // instruction is not mistaken for an empty block.
  auto inner = [&](p::Ctx& cc, std::vector<TOp>& o) {
    auto m = cc.mark();
    cc.hints.clear();
    if (p::sepEndByNonEmpty(cc, testOp, semi, o)) return true;
    if (cc.offset != m.offset) return false;
    cc.reset(m);
    return true;
  };
  if (!p::braces(c, inner, ops)) return false;
  // Rebuilds the text from the parsed items with a semicolon after each, so "{ DROP }" and "{ DROP
  // ; }" both give "{DROP;}".
  out.text = "{";
  for (const auto& o : ops) out.text += o.text + ";";
  out.text += "}";
  return true;
}

bool testOp(p::Ctx& c, TOp& out) {
  // The guard lives for the whole call, so nested blocks add up, and it is checked before
  // descending so that deep input ends in a parse failure and not in a stack overflow.
  tarvek::michelson::parser::kernel::DepthGuard<p::Ctx> g(c);
  if (!g.ok()) return false;
  if (!c.atEnd() && c.input[c.offset] == U'{') return opBlock(c, out);
  std::size_t s = c.offset;
  while (c.offset < c.input.size() && c.input[c.offset] >= U'A' && c.input[c.offset] <= U'Z')
    ++c.offset;
  // Fails without moving and names no unexpected item, which is why "Lambda_rec {}" reports just
  // "expecting instruction".
  if (c.offset == s) return c.failTrivial(std::nullopt, {tarvek::michelson::parser::kernel::Item::label(U"instruction")});
  out.text = tarvek::util::encodeUtf8(c.input.substr(s, c.offset - s));
  // A word must end at a token boundary. Going back to its start makes the failure empty, so the
  // caller can still try another alternative.
  if (!p::tokenSeparator(c)) {
    c.offset = s;
    return false;
  }
  return true;
}

struct OpP {
  bool operator()(p::Ctx& c, TOp& o) const { return testOp(c, o); }
};

// Declared ahead because lists print values and values print lists.
std::string showV(const V& v);
std::string showVs(const std::vector<V>& vs) {
  std::string s;
  // The test for an empty string puts commas between items only; it works because showV returns at
  // least one character.
  for (const auto& x : vs) s += (s.empty() ? "" : ",") + showV(x);
  return s;
}
std::string showV(const V& v) {
  switch (v.kind()) {
    case u::ValueKind::ValueInt: return v.integer().get_str();
    case u::ValueKind::ValueString: return "\"" + v.string().unMText + "\"";
    case u::ValueKind::ValueBytes: {
      std::string s = "0x";
      for (auto b : v.bytes().unInternalByteString) {
        char buf[3];
        // Two digits and the terminator fill the buffer. The zero padding keeps small bytes two
        // digits wide, so "0x00Ff" prints as 0x00ff.
        std::snprintf(buf, sizeof buf, "%02x", b);
        s += buf;
      }
      return s;
    }
    case u::ValueKind::ValueUnit: return "U";
    case u::ValueKind::ValueTrue: return "T";
    case u::ValueKind::ValueFalse: return "F";
    case u::ValueKind::ValuePair: return "P(" + showV(v.first()) + "," + showV(v.second()) + ")";
    case u::ValueKind::ValueLeft: return "L(" + showV(v.inner()) + ")";
    case u::ValueKind::ValueRight: return "R(" + showV(v.inner()) + ")";
    case u::ValueKind::ValueSome: return "S(" + showV(v.inner()) + ")";
    case u::ValueKind::ValueNone: return "N";
    case u::ValueKind::ValueNil: return "[]";
    case u::ValueKind::ValueSeq: return "[" + showVs(v.values()) + "]";
    // Prints the entries in stored order without sorting or merging, so the tests can see order
    // and duplicate keys.
    case u::ValueKind::ValueMap: {
      std::string s = "M[";
      for (const auto& e : v.elts()) s += "(" + showV(e.key) + "," + showV(e.value) + ")";
      return s + "]";
    }
    case u::ValueKind::ValueLambda:
    case u::ValueKind::ValueLamRec: {
      std::string s = v.kind() == u::ValueKind::ValueLambda ? "Lam[" : "Rec[";
      for (const auto& o : v.ops()) s += o.text + ";";
      return s + "]";
    }
  }
  return "?";
}

// Appends the printed value on success; on failure the text stands alone.
std::string val(std::string_view in) {
  V v;
  OpP op;
  std::string r =
      run([&](p::Ctx& c, V& o) { return p::valueLiteralParser<TOp>(c, op, o); }, in, v);
  return r.rfind("ok", 0) == 0 ? r + " " + showV(v) : r;
}

struct Case {
  const char* in;
  const char* out;
};

TEST(ParserValue, Forms) {
  // The contents of the braces decide the form: none gives [], values a sequence, Elt entries a
  // map and instructions a lambda. So "{ { DROP } }" is a lambda holding one block, but "{ { 1 }
  // }" is a sequence in a sequence. A pair of more than two items nests to the right, as in
  // P(1,P(2,P(3,4))). Maps keep the written order and repeated keys.
  const Case cases[] = {
      {"0", "ok@1 0"},
      {"-007", "ok@4 -7"},
      {"+42", "ok@3 42"},
      {"1234567890123456789012345678901234567890", "ok@40 1234567890123456789012345678901234567890"},
      {"12)", "ok@2 12"},
      {"\"\"", "ok@2 \"\""},
      {"\"a\\\\\\\"\\nb\" ", "ok@11 \"a\\\"\nb\""},
      {"0x00Ff", "ok@6 0x00ff"},
      {"0x", "ok@2 0x"},
      {"0x 12", "ok@3 0x"},
      {"Unit", "ok@4 U"},
      {"(Unit)", "ok@6 U"},
      {"( Unit )", "ok@8 U"},
      {"((Unit))", "ok@8 U"},
      {"True", "ok@4 T"},
      {"False", "ok@5 F"},
      {"None", "ok@4 N"},
      {"Pair 1 2", "ok@8 P(1,2)"},
      {"Pair 1 2 3 4", "ok@12 P(1,P(2,P(3,4)))"},
      {"(Pair 1 2)", "ok@10 P(1,2)"},
      {"Left Right 5", "ok@12 L(R(5))"},
      {"Some (Pair 1 2)", "ok@15 S(P(1,2))"},
      {"Left (1)", "ok@8 L(1)"},
      {"Left(1)", "ok@7 L(1)"},
      {"Pair # c\n /* d */ 1 2", "ok@21 P(1,2)"},
      {"{}", "ok@2 []"},
      {"{ # c\n }", "ok@8 []"},
      {"{ 1 }", "ok@5 [1]"},
      {"{ 1 ; 2 ; 3 ; }", "ok@15 [1,2,3]"},
      {"{ DROP ; SWAP }", "ok@15 Lam[DROP;SWAP;]"},
      {"{ { DROP } }", "ok@12 Lam[{DROP;};]"},
      {"{ { 1 } }", "ok@9 [[1]]"},
      {"{ (Pair 1 2) ; Unit }", "ok@21 [P(1,2),U]"},
      {"{ Elt 1 2 }", "ok@11 M[(1,2)]"},
      {"{ Elt 3 4 ; Elt 1 2 ; Elt 1 5 ; }", "ok@33 M[(3,4)(1,2)(1,5)]"},
      {"{ Elt 1 { Elt 2 3 } }", "ok@21 M[(1,M[(2,3)])]"},
      {"{ Elt Left 1 2 }", "ok@16 M[(L(1),2)]"},
      {"Lambda_rec { DROP ; }", "ok@21 Rec[DROP;]"},
      {"Lambda_rec{DROP}", "ok@16 Rec[DROP;]"},
  };
  for (const auto& k : cases) EXPECT_EQ(val(k.in), k.out) << k.in;
}

TEST(ParserValue, Failures) {
  // Many failures deep inside braces are still empty, such as "{ Elt 1 }" at 8, because the whole
  // braced form is given up and the position returns to its start. String and byte errors are
  // consumed and point behind the offending text: the tab at index 2 is reported at 3, and "0x123"
  // is read to its end at 5 before the odd digit count is refused.
  const Case cases[] = {
      {"foo", "fail@0 empty: unexpected \"foo\" | expecting '(' or value"},
      {"", "fail@0 empty: unexpected end of input | expecting '(' or value"},
      {"-x", "fail@1 empty: unexpected 'x' | expecting value"},
      {"- 5", "fail@1 empty: unexpected space | expecting value"},
      {"()", "fail@1 consumed: unexpected ')' | expecting '(' or value"},
      {"(Unit", "fail@5 consumed: unexpected end of input | expecting ')', ',', '.', ':', ';', "
                "']', '{', '|', or '}'"},
      {"Unitx", "fail@4 empty: unexpected 'x' | expecting value"},
      {"Elt 1 2", "fail@0 empty: unexpected \"Elt 1 2\" | expecting '(' or value"},
      {"12ab", "fail@2 consumed: unexpected \"ab\" | expecting ')', ',', '.', ':', ';', ']', '{', "
               "'|', '}', digit, or end of input"},
      {"0x123", "fail@5 consumed: odd number bytes"},
      {"0xg", "fail@2 consumed: unexpected 'g' | expecting ')', ',', '.', ':', ';', ']', '{', '|', "
              "'}', or end of input"},
      {"\"a\tb\"", "fail@3 consumed: invalid character '\t'"},
      {"\"ab\\q\"", "fail@5 consumed: invalid escape sequence '\\q'"},
      {"\"ab", "fail@3 consumed: unexpected end of input | expecting '\"' or '\\'"},
      {"\"ab\\", "fail@4 consumed: unexpected end of input | expecting '\"', '\\', or 'n'"},
      {"\"\u00e9\"", "fail@2 consumed: invalid character '\u00e9'"},
      {"Pair 1", "fail@6 consumed: unexpected end of input | expecting '(', ')', ',', '.', ':', "
                "';', ']', '{', '|', '}', digit, or value"},
      {"Somebody", "fail@4 empty: unexpected \"bo\" | expecting value"},
      {"{ Elt 1 2 ; 3 }", "fail@12 empty: unexpected '3' | expecting value"},
      {"{ Elt 1 }", "fail@8 empty: unexpected '}' | expecting value"},
      {"{ 1 2 }", "fail@4 empty: unexpected '2' | expecting value"},
      {"{ ; }", "fail@2 empty: unexpected \"; }\" | expecting value"},
      {"Lambda_rec {}", "fail@12 consumed: expecting instruction"},
      {"Lambda_rec 1", "fail@11 consumed: unexpected '1' | expecting '{'"},
      {"{ DROP ; 1 }", "fail@9 empty: unexpected '1' | expecting value"},
  };
  for (const auto& k : cases) EXPECT_EQ(val(k.in), k.out) << k.in;
}

TEST(ParserValue, DeepNestingFailsWithAMessage) {
  // The openers cost different numbers of levels and characters, so the test looks for the message
  // and leaves the offset open.
  for (const char* open : {"{ ", "(", "Some ", "Pair 1 "}) {
    std::string in;
    for (int i = 0; i < 100000; ++i) in += open;
    std::string r = val(in);
    EXPECT_NE(r.find("nesting too deep: more than 1000 levels"), std::string::npos) << open << r;
  }
  // No brackets are needed to reach the limit: 5000 items form 4999 pairs nested to the right.
  std::string pairs = "Pair";
  for (int i = 0; i < 5000; ++i) pairs += " 1";
  EXPECT_NE(val(pairs).find("nesting too deep"), std::string::npos);
}

TEST(ParserValue, RandomInputNeverCrashes) {
  // The fixed seed gives the same input on each run, so a crash can be reproduced.
  std::mt19937 rng(7);
  const char32_t alphabet[] = U"{}();\"\\ \n#/*0x19abPairEltLeftUnit%:@-+\t\u00e9\U0001F600";
  std::u32string in;
  // Subtracting one leaves out the terminating zero of the literal.
  for (int i = 0; i < 1 << 20; ++i) in.push_back(alphabet[rng() % (std::size(alphabet) - 1)]);
  OpP op;
  // The step is 1048576 / 64 = 16384, which gives 64 starting points, and each parse may read from
  // there to the end of the text.
  for (std::size_t start = 0; start < in.size(); start += in.size() / 64) {
    p::Ctx c(std::u32string_view(in).substr(start));
    V v;
    (void)p::valueLiteralParser<TOp>(c, op, v);
    // Either outcome of the parse is accepted; reaching this point is what counts.
    SUCCEED();
  }
}

}  // namespace parser_value_test
}  // namespace
