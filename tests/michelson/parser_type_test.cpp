// Annotations after keywords and the type grammar.
#include <gtest/gtest.h>

#include <tuple>

#include "parser_test_util.hpp"
#include "tarvek/michelson/parser/annotations.hpp"
#include "tarvek/michelson/parser/type.hpp"
#include "tarvek/util/text.hpp"

namespace {
namespace parser_type_test {

namespace p = tarvek::michelson::parser;
namespace u = tarvek::michelson::untyped;
using parser_test::run;
using parser_test::runThenFail;

// The brackets keep an empty annotation visible as "[]", which matters when several are joined
// into one string.
template <u::AnnTag Tag>
std::string ann(const u::Annotation<Tag>& a) {
  return "[" + a.unAnnotation + "]";
}

// Puts the annotation in front of the harness text on success and returns the failure text alone
// otherwise, since the annotation has no meaning then.
std::string fieldAnn(std::string_view in) {
  u::FieldAnn a;
  std::string r = runThenFail(p::fieldAnnParser, in, a);
  return r.rfind("ok", 0) == 0 ? ann(a) + " " + r : r;
}

TEST(ParserAnnotations, SingleAnnotation) {
  // A bare marker is a valid, empty annotation. A character that cannot begin a name, such as the
  // dot in "%.a", is left unread, and the hints then list the special forms "%%", '%' and '@'.
  // Those forms end the annotation at once: "%@foo" stops at 2, and "%%%%" takes the marker plus
  // "%%" and leaves the fourth sign at 3.
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"%abc", "[abc] ok@4 then fail@4 empty: unknown parse error"},
      {"%a_1.b%%", "[a_1.b%%] ok@8 then fail@8 empty: unknown parse error"},
      {"%_x1", "[_x1] ok@4 then fail@4 empty: unknown parse error"},
      {"%1a", "[1a] ok@3 then fail@3 empty: unknown parse error"},
      {"% x", "[] ok@2 then fail@2 empty: unknown parse error"},
      {"%", "[] ok@1 then fail@1 empty: expecting \"%%\", '%', or '@'"},
      {"%.a", "[] ok@1 then fail@1 empty: expecting \"%%\", '%', or '@'"},
      {"%\u00e9", "[] ok@1 then fail@1 empty: expecting \"%%\", '%', or '@'"},
      {"%@foo", "[@] ok@2 then fail@2 empty: unknown parse error"},
      {"%%abc", "[%] ok@2 then fail@2 empty: unknown parse error"},
      {"%%%%", "[%%] ok@3 then fail@3 empty: unknown parse error"},
      {"x", "fail@0 empty: unexpected 'x' | expecting '%'"},
      {"", "fail@0 empty: unexpected end of input | expecting '%'"},
      {"%a /* x", "fail@7 consumed: unexpected end of input | expecting \"*/\""},
  };
  for (const auto& k : cases) EXPECT_EQ(fieldAnn(k.in), k.out) << k.in;
  u::VarAnn v;
  EXPECT_EQ(run(p::varAnnParser, "@%%%", v), "ok@3");
  EXPECT_EQ(v.unAnnotation, "%%");
  u::TypeAnn t;
  EXPECT_EQ(run(p::typeAnnParser, ":%a", t), "ok@2");
  EXPECT_EQ(t.unAnnotation, "%");
  u::FieldAnn f;
  // The bare variant leaves the space after the annotation unread, so it ends at 2 rather than 4.
  EXPECT_EQ(run(p::fieldAnnParserBare, "%a  ", f), "ok@2");
}

TEST(ParserAnnotations, Groups) {
  std::pair<u::TypeAnn, u::VarAnn> tv;
  // Both annotations are optional, so other input succeeds without moving and leaves the two
  // markers as hints.
  EXPECT_EQ(runThenFail(p::typeVarAnns, ";", tv), "ok@0 then fail@0 empty: expecting ':' or '@'");
  EXPECT_EQ(run(p::typeVarAnns, "@v :t", tv), "ok@5");
  EXPECT_EQ(ann(tv.first) + ann(tv.second), "[t][v]");
  // A group takes one annotation of each kind in either order. The second '@' is left at 3, and
  // the type slot comes back empty although the previous call had filled it, so results do not
  // carry over in the reused variable.
  EXPECT_EQ(run(p::typeVarAnns, "@a @b", tv), "ok@3");
  EXPECT_EQ(ann(tv.first) + ann(tv.second), "[][a]");

  std::pair<u::VarAnn, u::FieldAnn> vf;
  EXPECT_EQ(run(p::varFieldAnns, "%f @v", vf), "ok@5");
  EXPECT_EQ(ann(vf.first) + ann(vf.second), "[v][f]");
  EXPECT_EQ(run(p::varFieldAnns, "@v /* note */ %f", vf), "ok@16");
  // The lone '@' is a complete empty annotation and fills the variable slot, so "@v" stays unread
  // at 2.
  EXPECT_EQ(run(p::varFieldAnns, "@ @v", vf), "ok@2");
  EXPECT_EQ(ann(vf.first) + ann(vf.second), "[][]");

  std::tuple<u::TypeAnn, u::VarAnn, std::pair<u::FieldAnn, u::FieldAnn>> tvff;
  auto show3 = [&] {
    return ann(std::get<0>(tvff)) + ann(std::get<1>(tvff)) + ann(std::get<2>(tvff).first) +
           ann(std::get<2>(tvff).second);
  };
  EXPECT_EQ(run(p::typeVarFieldPairAnns, ":t @p %l %r", tvff), "ok@11");
  EXPECT_EQ(show3(), "[t][p][l][r]");
  // The two field annotations form one unit and must be adjacent. Once ":t" comes between them the
  // pair is closed, so "%r" is left at 6 and the second field stays empty.
  EXPECT_EQ(run(p::typeVarFieldPairAnns, "%l :t %r", tvff), "ok@6");
  EXPECT_EQ(show3(), "[t][][l][]");
  EXPECT_EQ(run(p::typeVarFieldPairAnns, "%l %r %s", tvff), "ok@6");
  EXPECT_EQ(show3(), "[][][l][r]");

  std::pair<std::pair<u::VarAnn, u::VarAnn>, std::pair<u::FieldAnn, u::FieldAnn>> vvff;
  auto show4 = [&] {
    return ann(vvff.first.first) + ann(vvff.first.second) + ann(vvff.second.first) +
           ann(vvff.second.second);
  };
  EXPECT_EQ(run(p::varPairFieldPairAnns, "%x %y @a @b", vvff), "ok@11");
  EXPECT_EQ(show4(), "[a][b][x][y]");
  // The same holds for the pair of variable annotations: after "%x" the second '@' is no longer
  // accepted.
  EXPECT_EQ(run(p::varPairFieldPairAnns, "@a %x @b", vvff), "ok@6");
  EXPECT_EQ(show4(), "[a][][x][]");

  std::pair<u::VarAnn, u::VarAnn> vv;
  EXPECT_EQ(run(p::varAnnWithOptionalSecond, "@a @b @c", vv), "ok@6");
  // Here the first annotation is required and only the second is optional, so a wrong marker fails
  // instead of giving an empty result.
  EXPECT_EQ(run(p::varAnnWithOptionalSecond, "%x", vv), "fail@0 empty: unexpected '%' | expecting '@'");

  u::AnyAnn a;
  EXPECT_EQ(run(p::anyAnnParser, ";", a), "fail@0 empty: unexpected ';' | expecting '%', ':', or '@'");
  EXPECT_EQ(run(p::anyAnnParser, "@%%", a), "ok@3");
  // The variant index shows which kind was read; '@' selects alternative 2.
  EXPECT_EQ(a.index(), 2u);
}

TEST(ParserAnnotations, FieldAndTypePair) {
  std::pair<u::FieldAnn, u::TypeAnn> ft;
  // The field source is passed in, which lets one routine serve places that accept a field
  // annotation and places that do not. The default d is returned when no field annotation is read.
  auto go = [&](p::FieldAnnSource fp, std::string_view in, u::FieldAnn d = {}) {
    std::string r = run([&](p::Ctx& c, std::pair<u::FieldAnn, u::TypeAnn>& o) {
      return p::fieldAndTypeAnns(c, d, fp, o);
    }, in, ft);
    return r + " " + ann(ft.first) + ann(ft.second);
  };
  EXPECT_EQ(go(p::fieldAnnParser, "%f :t"), "ok@5 [f][t]");
  EXPECT_EQ(go(p::fieldAnnParser, ":t %f"), "ok@5 [f][t]");
  EXPECT_EQ(go(p::fieldAnnParser, "%f :t %g"), "ok@6 [f][t]");
  // This source reads nothing, so "%f" blocks the way to ":t" and the result is two empty
  // annotations at offset 0.
  EXPECT_EQ(go(p::noFieldAnn, "%f :t"), "ok@0 [][]");
  EXPECT_EQ(go(p::noFieldAnn, ":t"), "ok@2 [][t]");
  EXPECT_EQ(go(p::fieldAnnParser, "x", u::FieldAnn{"d"}), "ok@0 [d][]");
}

// Shows the end offset, the field annotation of the outermost type and the type printed back as
// text. The field annotation is returned beside the type because it belongs to whatever encloses
// the type.
std::string ty(p::FieldAnnSource fp, std::string_view in) {
  p::TypeResult r;
  std::string s = run([fp](p::Ctx& c, p::TypeResult& o) { return p::typeDispatcher(c, fp, o); },
                      in, r);
  if (s.rfind("ok", 0) != 0) return s;
  return s + " " + ann(r.first) + " " + u::buildTy(r.second);
}
// The two entries differ in whether the outermost type may carry a field annotation: at reads one,
// pt does not.
std::string at(std::string_view in) { return ty(p::fieldAnnParser, in); }
std::string pt(std::string_view in) { return ty(p::noFieldAnn, in); }

TEST(ParserType, Types) {
  struct {
    const char* in;
    const char* annotated;
  } cases[] = {
      {"int", "ok@3 [] int"},
      {"nat :n %f", "ok@9 [f] nat :n"},
      {"nat %f :n", "ok@9 [f] nat :n"},
      {"key_hash", "ok@8 [] key_hash"},
      {"key", "ok@3 [] key"},
      {"key:k", "ok@5 [] key :k"},
      {"never", "ok@5 [] never"},
      {"\u22a5 :t", "ok@4 [] never :t"},
      {"option int :t", "ok@13 [] option (int :t)"},
      {"list :l int :i", "ok@14 [] list :l (int :i)"},
      {"set %s :t nat", "ok@13 [s] set :t nat"},
      {"list (int %f)", "ok@13 [] list int"},
      {"contract unit", "ok@13 [] contract unit"},
      {"ticket string", "ok@13 [] ticket string"},
      {"lambda int nat", "ok@14 [] lambda int nat"},
      {"map (int %k) nat", "ok@16 [] map int nat"},
      {"big_map :b nat bytes", "ok@20 [] big_map :b nat bytes"},
      {"or (int %l) (nat %r)", "ok@20 [] or (int %l) (nat %r)"},
      {"pair int nat string", "ok@19 [] pair int nat string"},
      {"pair :p %q (int %a) (nat %b)", "ok@28 [q] pair :p (int %a) (nat %b)"},
      {"sapling_state :s %f 8", "ok@21 [f] sapling_state :s 8"},
      {"sapling_transaction 0042", "ok@24 [] sapling_transaction 42"},
      {"(int %a)", "ok@8 [a] int"},
      {"((int %a))", "ok@10 [a] int"},
      {"chest_key", "ok@9 [] chest_key"},
      {"chest", "ok@5 [] chest"},
      {"bls12_381_g2", "ok@12 [] bls12_381_g2"},
  };
  for (const auto& k : cases) EXPECT_EQ(at(k.in), k.annotated) << k.in;
}

TEST(ParserType, PlainEntryReadsNoFieldAnnotation) {
  EXPECT_EQ(pt("int %a"), "ok@4 [] int");
  // Inside parentheses a field annotation is accepted even from the plain entry, and it becomes
  // the annotation of the whole.
  EXPECT_EQ(pt("(int %a)"), "ok@8 [a] int");
  // The unread "%a" stops the argument list before it begins, hence the count of 0 arguments and
  // the failure at 5.
  EXPECT_EQ(pt("pair %a int nat"),
            "fail@5 consumed: The 'pair' type expects at least 2 type arguments, but 0 were given.");
  EXPECT_EQ(at("pair %a int nat"), "ok@15 [a] pair int nat");
  EXPECT_EQ(pt("sapling_state %f 8"),
            "fail@14 consumed: unexpected '%' | expecting ':' or integer");
  // The refusal comes after the annotations this entry accepts, so it is reported at 21, just
  // before "%f". The annotated entry below reads ":t %f" first and fails at 26.
  EXPECT_EQ(pt("tx_rollup_l2_address %f"),
            "fail@21 consumed: Transaction rollups are not supported");
}

TEST(ParserType, Failures) {
  // A keyword that does not match rewinds, so "intx" fails empty at 3; once a bracket or a type
  // name has been accepted, later failures are consumed. That also separates the two unclosed
  // comments: directly after mutez the comment belongs to the keyword and the failure is empty,
  // after ":t" it is consumed. A parenthesised pair counts as one argument, and an argument
  // without parentheses takes no field annotation.
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "fail@0 empty: unexpected end of input | expecting type"},
      {"5", "fail@0 empty: unexpected '5' | expecting type"},
      {"intx", "fail@3 empty: unexpected 'x' | expecting type"},
      {"(5", "fail@1 consumed: unexpected '5' | expecting type"},
      {"(int", "fail@4 consumed: unexpected end of input | expecting '%', ')', ',', '.', ':', ';', "
              "']', '{', '|', or '}'"},
      {"pair", "fail@4 consumed: The 'pair' type expects at least 2 type arguments, but 0 were given."},
      {"pair int", "fail@8 consumed: The 'pair' type expects at least 2 type arguments, but only 1 "
                   "was given: 'int'."},
      {"pair (int :t)", "fail@13 consumed: The 'pair' type expects at least 2 type arguments, but "
                        "only 1 was given: 'int :t'."},
      {"pair (pair int nat)", "fail@19 consumed: The 'pair' type expects at least 2 type "
                              "arguments, but only 1 was given: 'pair int nat'."},
      {"or int", "fail@6 consumed: unexpected end of input | expecting '%', ')', ',', '.', ':', "
                "';', ']', '{', '|', '}', or type"},
      {"map int %k nat", "fail@8 consumed: unexpected \"%k nat\" | expecting ':' or type"},
      {"sapling_state", "fail@13 consumed: unexpected end of input | expecting '%', ')', ',', '.', "
                       "':', ';', ']', '{', '|', '}', or integer"},
      {"sapling_transaction_deprecated 8",
       "fail@31 consumed: Use of deprecated type: sapling_transaction_deprecated"},
      {"tx_rollup_l2_address :t %f", "fail@26 consumed: Transaction rollups are not supported"},
      {"tx_rollup_l2_address_x", "fail@20 empty: unexpected \"_x\" | expecting type"},
      {"contract :a :b unit", "fail@12 consumed: unexpected \":b unit\" | expecting '%' or type"},
      {"mutez /* x", "fail@10 empty: unexpected end of input | expecting type"},
      {"mutez :t /* x", "fail@13 consumed: unexpected end of input | expecting \"*/\""},
  };
  for (const auto& k : cases) EXPECT_EQ(at(k.in), k.out) << k.in;
}

TEST(ParserType, NaturalLiteral) {
  mpz_class n;
  EXPECT_EQ(run(p::naturalLiteral, "0042", n), "ok@4");
  EXPECT_EQ(n, 42);
  // A hundred digits do not fit a machine integer, so this shows that the value is kept at full
  // precision.
  std::string hundred(100, '7');
  EXPECT_EQ(run(p::naturalLiteral, hundred, n), "ok@100");
  EXPECT_EQ(n.get_str(), hundred);
  EXPECT_EQ(run(p::naturalLiteral, "-1", n), "fail@0 empty: unexpected '-' | expecting integer");
  // A literal needs no delimiter after it: it stops at the x and leaves a hint for another digit.
  // Signs and digits outside ASCII do not start one.
  EXPECT_EQ(runThenFail(p::naturalLiteral, "7x", n), "ok@1 then fail@1 empty: expecting digit");
  EXPECT_EQ(run(p::naturalLiteral, "\u0663", n),
            "fail@0 empty: unexpected '\u0663' | expecting integer");
}

TEST(ParserType, DeepNestingFailsWithAMessage) {
  std::string in;
  // Each repetition is eight characters long and costs two levels, one for the parenthesis and one
  // for option. The limit of 1000 is therefore passed after 500 repetitions, at offset 500 * 8 =
  // 4000, long before the input ends.
  for (int i = 0; i < 100000; ++i) in += "(option ";
  EXPECT_EQ(at(in), "fail@4000 consumed: nesting too deep: more than 1000 levels");
}

// A run without items (the first run of every parse) ends where the run with items does, with
// the same outcome and the failure at the same offset.
TEST(ParserTypes, RunWithoutItemsHasTheOutcomeOfTheRunWithItems) {
  const char* inputs[] = {"pair int nat", "(pair %a int nat)", "nevr", "never", "\u22a5", "bls12_381_fr",
                          "chest_key", "chest", "sapling_state 8", "foo", "", "(", "int :t",
                          "option (list nat)", "lambda unit", "big_map nat", "ticket", "(or (int) nat",
                          "Pair", "key", "key_hash", "contract unit", "map int", "%a int", "1"};
  for (const char* in : inputs) {
    std::u32string text = tarvek::util::decodeUtf8(in);
    auto runOnce = [&](bool exact) {
      // Each run gets a fresh context because the context carries the position and the error;
      // exact is the only setting that differs between the two.
      p::Ctx c(text);
      c.exact = exact;
      u::Ty t;
      bool ok = p::typeParser(c, t);
      // After a success the error fields are replaced by fixed values, so only the outcome and the
      // end offset count. After a failure the error offset and its fancy flag must agree too, but
      // the message text is not compared.
      return std::tuple<bool, std::size_t, std::size_t, bool>{ok, c.offset, ok ? 0 : c.err.offset,
                                                              ok ? false : c.err.fancy};
    };
    EXPECT_EQ(runOnce(false), runOnce(true)) << in;
  }
}

}  // namespace parser_type_test
}  // namespace
