/*
 * Pins down how Micheline expressions are named, compared and printed: the primitive code table,
 * annotation parsing, equality and two text renderings. The tests share no state and mostly walk
 * tables of inputs and expected results. Expressions come from the factory functions and the local
 * prim helper, then go to util::show for a Haskell-style debug form or to buildExp for a plain
 * form. The debug form escapes and parenthesises, while the plain form writes strings raw.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek/micheline/expression.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::micheline {
namespace {
namespace expression_test {

// Builds through regularPrimApp, so comparing its result with regularPrim in the equality test
// also checks that the two construction routes agree.
Exp prim(std::string name, std::vector<Exp> args = {}, std::vector<Annotation> annots = {}) {
  return regularPrimApp(std::move(name), std::move(args), std::move(annots));
}

TEST(MichelinePrimitives, Table) {
  // A fatal check, because the last loop dereferences the name of each code up to 156 and must not
  // run on a shorter table.
  ASSERT_EQ(michelinePrimitiveTable().size(), 157u);
  // Several names differ only in case, such as 7 "Pair", 66 "PAIR" and 101 "pair", so a lookup
  // that ignored case would return the wrong code.
  const std::vector<std::pair<std::size_t, std::string>> codes = {
      {0, "parameter"}, {11, "Unit"}, {12, "PACK"}, {88, "RENAME"}, {89, "bool"}, {110, "address"},
      {111, "SLICE"}, {156, "NAT"}, {154, "TICKET"}, {136, "TICKET_DEPRECATED"}, {135, "ticket"},
      {150, "sapling_transaction"}, {132, "sapling_transaction_deprecated"}, {144, "VIEW"}, {145, "view"},
      {121, "NEVER"}, {120, "never"}, {117, "CHAIN_ID"}, {116, "chain_id"}, {28, "CREATE_ACCOUNT"},
      {74, "STEPS_TO_QUOTA"}, {148, "tx_rollup_l2_address"}, {146, "constant"}, {152, "Lambda_rec"},
      {153, "LAMBDA_REC"}, {49, "LAMBDA"}, {94, "lambda"}, {7, "Pair"}, {66, "PAIR"}, {101, "pair"},
  };
  for (const auto& [code, name] : codes) {
    EXPECT_EQ(primitiveNameOfCode(code), name);
    EXPECT_EQ(primitiveCodeOfName(name), code) << name;
  }
  // These codes still fit in one byte but lie past the last entry, 156, and must give an empty
  // result.
  for (std::size_t c = 157; c < 256; ++c) EXPECT_FALSE(primitiveNameOfCode(c));
  for (std::string n : {"", "Parameter", " PAIR", "PAIR ", "unit_"}) EXPECT_FALSE(primitiveCodeOfName(n)) << n;
  // Going from code to name and back also proves the names unique: if two codes shared a name, one
  // of them would come back as the other.
  for (std::size_t c = 0; c < 157; ++c) EXPECT_EQ(primitiveCodeOfName(*primitiveNameOfCode(c)), c);
}

TEST(MichelineAnnotations, FromText) {
  // Only the first character selects the kind; what follows is the body, which may be empty or
  // contain prefix characters again. So "%%%" is a field annotation with body "%%", and writing it
  // back restores the prefix.
  const std::vector<std::pair<std::string, Annotation>> ok = {
      {":", AnnotationType("")},       {"@", AnnotationVariable("")}, {"%", AnnotationField("")},
      {"%%", AnnotationField("%")},    {"%%%", AnnotationField("%%")}, {":%%", AnnotationType("%%")},
      {"@@", AnnotationVariable("@")}, {"@%", AnnotationVariable("%")}, {":@", AnnotationType("@")},
      {":1a", AnnotationType("1a")},   {"@x.y", AnnotationVariable("x.y")}, {":t", AnnotationType("t")},
  };
  for (const auto& [t, a] : ok) {
    auto r = annotationFromText(t);
    ASSERT_TRUE(r) << t << ": " << r.error();
    EXPECT_EQ(r.value(), a);
    EXPECT_EQ(annotationToText(r.value()), t);
  }
  // The first body character has a stricter rule than later ones: "@x.y" is accepted above, but
  // ":.a" fails on its leading dot. Messages quote the full input and name the offending character
  // whole, so a two-byte UTF-8 character is not cut in half.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"", "Annotation '' is missing an annotation prefix."},
      {"abc", "Unknown annotation type: abc"},
      {"#x", "Unknown annotation type: #x"},
      {" :a", "Unknown annotation type:  :a"},
      {"\xf0\x9f\x98\x80", "Unknown annotation type: \xf0\x9f\x98\x80"},
      {":.a", "Failed to parse annotation ':.a': Invalid first character: '.'"},
      {"%a b", "Failed to parse annotation '%a b': Invalid character: ' '"},
      {":\xc3\xa9", "Failed to parse annotation ':\xc3\xa9': Invalid first character: '\xc3\xa9'"},
      {"@:a", "Failed to parse annotation '@:a': Invalid first character: ':'"},
      {":-a", "Failed to parse annotation ':-a': Invalid first character: '-'"},
  };
  for (const auto& [t, msg] : bad) {
    auto r = annotationFromText(t);
    ASSERT_FALSE(r) << t;
    EXPECT_EQ(r.error(), msg);
  }
}

TEST(MichelineExpression, Equality) {
  EXPECT_EQ(ExpSeq({}), ExpSeq({}));
  EXPECT_NE(ExpSeq({}), ExpSeq({ExpInt(1)}));
  EXPECT_NE(ExpInt(0), ExpString("0"));
  EXPECT_EQ(ExpInt(mpz_class("123456789012345678901234567890")), ExpInt(mpz_class("123456789012345678901234567890")));
  EXPECT_NE(ExpBytes({1, 2}), ExpBytes({1, 3}));
  EXPECT_NE(AnnotationType("a"), AnnotationField("a"));
  EXPECT_EQ(prim("X", {}, {AnnotationField("a"), AnnotationType("b")}), prim("X", {}, {AnnotationField("a"), AnnotationType("b")}));
  // The same two annotations in another order make a different expression, so code that reorders
  // them changes the value.
  EXPECT_NE(prim("X", {}, {AnnotationField("a"), AnnotationType("b")}), prim("X", {}, {AnnotationType("b"), AnnotationField("a")}));
  EXPECT_NE(prim("UNIT"), prim("Unit"));
  EXPECT_EQ(prim("P", {}), regularPrim(MichelinePrimAp{MichelinePrimitive{"P"}, {}, {}}));
  // Asking for the wrong kind through an accessor throws, whereas matchExpPrim reports it with a
  // null pointer.
  EXPECT_THROW((void)ExpInt(1).string(), std::exception);
  ASSERT_NE(matchExpPrim(prim("P")), nullptr);
  EXPECT_EQ(matchExpPrim(ExpInt(1)), nullptr);
}

TEST(MichelineExpression, DebugText) {
  // The empty escape \& keeps neighbouring characters apart. Byte 200 followed by the digit 1
  // would otherwise read as \2001, and byte 14 followed by H would read as \SOH, which is byte 1.
  // Byte 1 followed by 2 needs no separator.
  const std::vector<std::pair<Exp, std::string>> cases = {
      {ExpInt(5), "ExpInt () 5"},
      {ExpInt(0), "ExpInt () 0"},
      {ExpInt(-5), "ExpInt () (-5)"},
      {ExpString("abc"), "ExpString () \"abc\""},
      {ExpString("a\"b"), "ExpString () \"a\\\"b\""},
      {ExpBytes({1, 50}), "ExpBytes () \"\\SOH2\""},
      {ExpBytes({200, 49}), "ExpBytes () \"\\200\\&1\""},
      {ExpBytes({14, 72}), "ExpBytes () \"\\SO\\&H\""},
      {ExpSeq({}), "ExpSeq () []"},
      {ExpSeq({ExpInt(1), ExpString("a")}), "ExpSeq () [ExpInt () 1,ExpString () \"a\"]"},
      {prim("UNIT"), "ExpPrim () (MichelinePrimAp {mpaPrim = MichelinePrimitive \"UNIT\", mpaArgs = [], mpaAnnots = []})"},
      {prim("DROP", {}, {AnnotationVariable("x")}),
       "ExpPrim () (MichelinePrimAp {mpaPrim = MichelinePrimitive \"DROP\", mpaArgs = [], mpaAnnots = "
       "[AnnotationVariable (UnsafeAnnotation @VarTag \"x\")]})"},
      {prim("PUSH", {prim("nat"), ExpInt(5)}),
       "ExpPrim () (MichelinePrimAp {mpaPrim = MichelinePrimitive \"PUSH\", mpaArgs = [ExpPrim () "
       "(MichelinePrimAp {mpaPrim = MichelinePrimitive \"nat\", mpaArgs = [], mpaAnnots = []}),ExpInt () 5], "
       "mpaAnnots = []})"},
  };
  for (const auto& [e, s] : cases) {
    EXPECT_EQ(util::show(e), s);
    // Precedence 11 is that of a constructor argument, so the same text gains one outer pair of
    // parentheses.
    EXPECT_EQ(util::showPrec(11, e), "(" + s + ")");
  }
  EXPECT_EQ(util::showPrec(11, MichelinePrimitive{"X"}), "(MichelinePrimitive \"X\")");
  EXPECT_EQ(util::show(AnnotationField("f")), "AnnotationField (UnsafeAnnotation @FieldTag \"f\")");
}

TEST(MichelineExpression, TextForm) {
  // A primitive prints as its name, a space, the parenthesised arguments, another space and the
  // annotations. The last space stays when there are no annotations, hence "Pair (1, 2) " and " ()
  // " for an empty name.
  const std::vector<std::pair<Exp, std::string>> cases = {
      {prim("Pair", {ExpInt(1), ExpInt(2)}), "Pair (1, 2) "},
      {prim("int", {}, {AnnotationType("t"), AnnotationField("f")}), "int () :t, %f"},
      {ExpSeq({prim("Unit"), ExpString("ab")}), "(Unit () , ab)"},
      {ExpSeq({}), "()"},
      {ExpSeq({ExpInt(-3)}), "(-3)"},
      {ExpString("a\"\\\n"), "a\"\\\n"},
      {ExpString(""), ""},
      {prim("", {}), " () "},
      {prim("X", {}, {AnnotationVariable(""), AnnotationField("")}), "X () @, %"},
      {ExpInt(mpz_class("-123456789012345678901234567890")), "-123456789012345678901234567890"},
      {ExpBytes({0}), "1Wh4bh"},
  };
  for (const auto& [e, s] : cases) EXPECT_EQ(buildExp(e), s);
  // Empty bytes still print six characters, unlike the empty string, which prints nothing.
  EXPECT_EQ(buildExp(ExpBytes({})).size(), 6u);
}

}  // namespace expression_test
}  // namespace
}  // namespace tarvek::micheline
