/*
 * Pins down the behaviour of untyped Michelson types: equality, ownership, classification,
 * printing, debug text and JSON in both directions. Short builders make types from a kind or
 * fields plus an annotation, and the tests feed them to the library and compare the result with
 * exact text or with another type. Printing is checked through a width-aware renderer and a
 * one-line builder, JSON through a value tree and a direct text writer whose key order differs.
 * Parsing failures are compared as full messages, so wording, constructor order and the reported
 * path are all part of what is tested. The annotation tests stand beside the type tests because
 * annotation JSON is embedded in type JSON.
 */
#include "tarvek/michelson/untyped/type.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/json.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::untyped {
namespace {
namespace untyped_type_test {

using util::Json;
using util::JsonCursor;
using util::show;
using util::showPrec;

// An empty string stands for no annotation: tInt() equals a type built with a default TypeAnn and
// prints as plain "int".
Ty ty(T t, const char* ann = "") { return Ty{std::move(t), TypeAnn{ann}}; }
Ty tInt(const char* ann = "") { return ty(T(TKind::TInt), ann); }
Ty tNat(const char* ann = "") { return ty(T(TKind::TNat), ann); }
Ty tString(const char* ann = "") { return ty(T(TKind::TString), ann); }
Ty tUnit(const char* ann = "") { return ty(T(TKind::TUnit), ann); }
FieldAnn fa(const char* s) { return FieldAnn{s}; }
VarAnn va(const char* s) { return VarAnn{s}; }
// Returns a bare T, so callers wrap it in ty() where a Ty is needed. f1 and f2 are the field
// annotations of the left and right component; the variable annotations stay empty, and tests that
// need them call TPair directly.
T pair(Ty l, Ty r, const char* f1 = "", const char* f2 = "") {
  return TPair(fa(f1), fa(f2), {}, {}, std::move(l), std::move(r));
}

// With parens set, the type is rendered as an argument of another type: "list (int :e)" becomes
// "(list (int :e))", while a plain "int" stays bare.
std::string pretty(const Ty& t, bool parens = false) {
  return util::renderPretty(renderTy(t, parens));
}

TEST(UntypedType, Names) {
  EXPECT_EQ(tConstructorName(TKind::TKey), "TKey");
  EXPECT_EQ(tConstructorName(TKind::TNever), "TNever");
  EXPECT_EQ(tKeyword(TKind::TBls12381G2), "bls12_381_g2");
  EXPECT_EQ(tKeyword(TKind::TSaplingTransaction), "sapling_transaction");
  int nullary = 0;
  // Walks the enum by number, which needs the kinds to run from 0 to tKindCount - 1 without gaps.
  // Each true result adds 1, so adding a kind without fields changes the expected 20.
  for (std::size_t i = 0; i < tKindCount; ++i) nullary += tKindIsNullary(static_cast<TKind>(i));
  EXPECT_EQ(nullary, 20);
}

// Annotations take part in equality, down to the variable annotation of one pair component and the
// letter case of a field name. Kind and contents must both match, so TSaplingState(8) differs from
// TSaplingTransaction(8).
TEST(UntypedType, Equality) {
  T a = TPair({}, {}, {}, va("x"), tInt(), tNat());
  T b = TPair({}, {}, {}, va("y"), tInt(), tNat());
  EXPECT_NE(a, b);
  EXPECT_EQ(a, TPair({}, {}, {}, va("x"), tInt(), tNat()));
  EXPECT_NE(TOr(fa("l"), {}, tInt(), tNat()), TOr(fa("L"), {}, tInt(), tNat()));
  EXPECT_NE(tUnit(), tUnit("a"));
  EXPECT_EQ(tUnit(), tUnit());
  EXPECT_EQ(TSaplingState(8), TSaplingState(8));
  EXPECT_NE(TSaplingState(8), TSaplingState(9));
  EXPECT_NE(TSaplingState(8), TSaplingTransaction(8));
  // The two numbers are built separately and do not fit in 64 bits, so equality has to compare the
  // values in full precision.
  EXPECT_EQ(TSaplingState(mpz_class("123456789012345678901234567890")),
            TSaplingState(mpz_class("123456789012345678901234567890")));
  EXPECT_NE((ParameterType{tInt(), fa("a")}), (ParameterType{tInt(), fa("b")}));
  EXPECT_NE(T(TKind::TInt), T(TKind::TNat));
  // unannotatedPair gives a bare T, whereas unannotatedOrTy gives a Ty that also has an empty type
  // annotation; hence the ty() around only the second expected value.
  EXPECT_EQ(unannotatedPair(tInt(), tNat()), TPair({}, {}, {}, {}, tInt(), tNat()));
  EXPECT_EQ(unannotatedOrTy(tInt(), tNat()), ty(TOr({}, {}, tInt(), tNat())));
}

// Copies share fields, the last owner frees them; assignment over itself, over a type with
// fields and from a moved value all leave whole values behind.
TEST(UntypedType, CopiesAndAssignments) {
  T a = TLambda(tInt("a"), ty(TList(tNat())));
  {
    // b shares the fields of a, and c takes them over from b. Both are destroyed at the end of
    // this block, and the check of a.ty1() after it shows that a still owns its fields.
    T b = a;
    T c = std::move(b);
    EXPECT_EQ(c, a);
    EXPECT_EQ(c.kind(), TKind::TLambda);
    EXPECT_EQ(c.ty2().t.ty1(), tNat());
  }
  EXPECT_EQ(a.ty1(), tInt("a"));
  // Through the reference, source and target are the same object. An assignment that released the
  // old fields before taking hold of the source would lose the lambda here.
  T& self = a;
  a = self;
  EXPECT_EQ(a.kind(), TKind::TLambda);
  // Goes from a kind with two fields to one without any, so the old fields have to be let go and
  // must not affect equality with a fresh TString.
  a = T(TKind::TString);
  EXPECT_EQ(a, T(TKind::TString));
  T d = TMap(tInt(), tString());
  // After this copy a and d share the map's fields. Giving d a new value must detach only d, which
  // is why a is compared with a newly built map afterwards.
  a = d;
  d = T(TKind::TBool);
  EXPECT_EQ(a, TMap(tInt(), tString()));
  EXPECT_EQ(d.kind(), TKind::TBool);
  // A deep chain of owned types frees without trouble.
  Ty deep = tInt();
  // The old value is moved into the new TOption before the result is assigned back, so each pass
  // adds one level around the same chain. After 1000 passes the outermost kind is TOption and the
  // int lies at the bottom.
  for (int i = 0; i < 1000; ++i) deep = ty(TOption(std::move(deep)));
  EXPECT_EQ(deep.t.kind(), TKind::TOption);
}

// An annotation matters for one question and not for another: "int :a" is no longer atomic, yet it
// is still comparable. Lacking fields is not enough to be atomic either, as TChainId shows.
TEST(UntypedType, Classification) {
  EXPECT_FALSE(tyIsAtomic(ty(T(TKind::TChainId))));
  EXPECT_FALSE(tyIsAtomic(tInt("a")));
  EXPECT_TRUE(tyIsAtomic(tInt()));
  EXPECT_TRUE(tyIsComparable(tInt("a")));
  EXPECT_TRUE(tyIsIntegerLike(ty(T(TKind::TTimestamp))));
  EXPECT_FALSE(tyIsIntegerLike(tString()));
}

// One type with its expected texts. flat is what both the renderer without parentheses and buildTy
// must give; asArgument is the parenthesised form, and nullptr there means that form is not
// checked.
struct PrintCase {
  Ty type;
  const char* flat;
  const char* asArgument;
};

TEST(UntypedType, PrintsOnOneLine) {
  // Pairs nested on the right fold into one comb, so pair(int, pair(nat, string)) prints "pair int
  // nat string", while a pair on the left keeps its parentheses. A field annotation on the inner
  // pair stops the folding, because it needs a pair of its own to sit on: "pair int (pair %p nat
  // string)". A type annotation on the inner pair does not stop it and is not printed. Annotations
  // on a component come in the order type, field, variable, as in "(int :t %f @v)".
  const PrintCase cases[] = {
      {tInt(), "int", "int"},
      {tInt("a"), "int :a", "(int :a)"},
      {ty(TList(tInt("e"))), "list (int :e)", "(list (int :e))"},
      {ty(TOption(ty(pair(tInt(), tNat())))), "option (pair int nat)", nullptr},
      {ty(TLambda(tInt(), ty(TOption(tNat())))), "lambda int (option nat)", nullptr},
      {ty(TMap(tString(), ty(TBigMap(tInt(), tNat())))), "map string (big_map int nat)", nullptr},
      {ty(pair(tInt(), tNat())), "pair int nat", "(pair int nat)"},
      {ty(pair(ty(pair(tInt(), tNat())), tString())), "pair (pair int nat) string", nullptr},
      {ty(pair(tInt(), ty(pair(tNat(), tString())))), "pair int nat string", nullptr},
      {ty(TPair(fa("a"), {}, {}, {}, tInt(), ty(pair(tNat(), tString(), "b", "c")))),
       "pair (int %a) (nat %b) (string %c)", nullptr},
      {ty(pair(tInt(), ty(pair(tNat(), tString())), "", "p")), "pair int (pair %p nat string)",
       nullptr},
      {ty(pair(tInt(), ty(pair(tNat(), tString()), "q"))), "pair int nat string", nullptr},
      {ty(TPair(fa("f"), fa("g"), va("v"), va("w"), tInt("t"), tNat("u"))),
       "pair (int :t %f @v) (nat :u %g @w)", nullptr},
      {ty(TOr({}, {}, tInt(), tNat())), "or int nat", "(or int nat)"},
      {ty(TOr(fa("l"), fa("r"), tInt(), tNat()), "o"), "or :o (int %l) (nat %r)", nullptr},
      {ty(TSaplingState(8)), "sapling_state 8", "(sapling_state 8)"},
      {ty(TSaplingTransaction(8), "s"), "sapling_transaction :s 8", nullptr},
      {ty(T(TKind::TNever)), "never", "never"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pretty(c.type), c.flat);
    EXPECT_EQ(buildTy(c.type), c.flat);
    // The null test has to come first, since a null pointer cannot be turned into the expected
    // string.
    if (c.asArgument) {
      EXPECT_EQ(pretty(c.type, true), c.asArgument);
    }
  }
  EXPECT_EQ(buildUntypedT(pair(tInt(), tNat())), "pair int nat");
  // The root annotation is printed with the outer type, after its type annotation and ahead of the
  // branches, not as a separate item.
  EXPECT_EQ(buildType(ParameterType{ty(TOr(fa("a"), fa("b"), tInt(), tNat()), "t"), fa("root")}),
            "or :t %root (int %a) (nat %b)");
  EXPECT_EQ(buildType(ParameterType{tUnit("t"), fa("r")}), "unit :t %r");
  // An empty root annotation leaves no trace, so the output equals that of the type alone.
  EXPECT_EQ(buildType(ParameterType{tUnit("t"), fa("")}), buildTy(tUnit("t")));
}

TEST(UntypedType, BreaksLines) {
  // On one line this comb takes 95 characters. The renderer then puts each of the three folded
  // components on its own line, indented by two.
  Ty comb = ty(TPair(fa("first_component_field"), {}, {}, {}, tInt(),
                     ty(pair(tNat(), tString(), "second_component_field", "third_component_field"))));
  EXPECT_EQ(pretty(comb),
            "pair\n"
            "  (int %first_component_field)\n"
            "  (nat %second_component_field)\n"
            "  (string %third_component_field)");
  // buildTy ignores the width: the same comb stays on a single line.
  EXPECT_EQ(buildTy(comb),
            "pair (int %first_component_field) (nat %second_component_field) (string "
            "%third_component_field)");
  Ty longOr = ty(TOr(fa("left_branch_with_a_long_field_name"),
                     fa("right_branch_with_a_long_field_name"), tInt(), tNat()));
  // Unlike a pair, an or keeps its first branch on the keyword's line and aligns the second below
  // it, three columns in, the length of "or ".
  EXPECT_EQ(pretty(longOr),
            "or (int %left_branch_with_a_long_field_name)\n"
            "   (nat %right_branch_with_a_long_field_name)");
  // The two layouts add up: the pair indents by 2, the opening parenthesis takes 1 and "or " takes
  // 3, so the second branch starts at column 6.
  EXPECT_EQ(pretty(ty(pair(longOr, tNat()))),
            "pair\n"
            "  (or (int %left_branch_with_a_long_field_name)\n"
            "      (nat %right_branch_with_a_long_field_name))\n"
            "  nat");
  // Breaking spreads from the outside in: the list breaks, then the pair inside it, which puts the
  // components at four spaces. For components with arguments, the field annotation follows the
  // keyword and precedes the arguments, as in "(option %... string)".
  Ty listOfPair = ty(TList(ty(pair(ty(TOption(tString())), ty(TMap(tInt(), tNat())),
                                   "a_long_field_annotation_number_one",
                                   "a_long_field_annotation_number_two"))));
  EXPECT_EQ(pretty(listOfPair),
            "list\n"
            "  (pair\n"
            "    (option %a_long_field_annotation_number_one string)\n"
            "    (map %a_long_field_annotation_number_two int nat))");
}

// The text follows the style of Haskell's derived Show. A constructor with arguments is
// parenthesised at precedence 11 but not at 10, and one without arguments stays bare at 11 too.
// Even empty annotations are written out with their tag, unlike in the printed form.
TEST(UntypedType, DebugText) {
  EXPECT_EQ(show(T(TKind::TNever)), "TNever");
  EXPECT_EQ(showPrec(11, T(TKind::TNever)), "TNever");
  EXPECT_EQ(show(tUnit()), "Ty TUnit (UnsafeAnnotation @TypeTag \"\")");
  EXPECT_EQ(showPrec(10, tUnit()), "Ty TUnit (UnsafeAnnotation @TypeTag \"\")");
  EXPECT_EQ(showPrec(11, tUnit()), "(Ty TUnit (UnsafeAnnotation @TypeTag \"\"))");
  EXPECT_EQ(show(TOption(tUnit())), "TOption (Ty TUnit (UnsafeAnnotation @TypeTag \"\"))");
  EXPECT_EQ(show(TSaplingState(8)), "TSaplingState 8");
  EXPECT_EQ(showPrec(11, TSaplingState(8)), "(TSaplingState 8)");
  EXPECT_EQ(show(TSaplingState(0)), "TSaplingState 0");
  // List elements are separated by a comma without a space and, being inside brackets, need no
  // parentheses of their own.
  EXPECT_EQ(show(std::vector{tInt(), tNat()}),
            "[Ty TInt (UnsafeAnnotation @TypeTag \"\"),Ty TNat (UnsafeAnnotation @TypeTag \"\")]");
  EXPECT_EQ(show(ParameterType{tUnit(), {}}),
            "ParameterType (Ty TUnit (UnsafeAnnotation @TypeTag \"\")) (UnsafeAnnotation "
            "@FieldTag \"\")");
  // Shows the field order of TPair: both field annotations, both variable annotations, then the
  // two component types. The type annotation "p" belongs to the enclosing Ty and so comes last.
  EXPECT_EQ(show(ty(pair(tInt(), tNat(), "a", "b"), "p")),
            "Ty (TPair (UnsafeAnnotation @FieldTag \"a\") (UnsafeAnnotation @FieldTag \"b\") "
            "(UnsafeAnnotation @VarTag \"\") (UnsafeAnnotation @VarTag \"\") (Ty TInt "
            "(UnsafeAnnotation @TypeTag \"\")) (Ty TNat (UnsafeAnnotation @TypeTag \"\"))) "
            "(UnsafeAnnotation @TypeTag \"p\")");
  EXPECT_EQ(show(TOr({}, {}, tInt(), tNat())),
            "TOr (UnsafeAnnotation @FieldTag \"\") (UnsafeAnnotation @FieldTag \"\") (Ty TInt "
            "(UnsafeAnnotation @TypeTag \"\")) (Ty TNat (UnsafeAnnotation @TypeTag \"\"))");
  EXPECT_EQ(show(TLambda(tInt(), tNat())),
            "TLambda (Ty TInt (UnsafeAnnotation @TypeTag \"\")) (Ty TNat (UnsafeAnnotation "
            "@TypeTag \"\"))");
}

TEST(UntypedType, JsonWriting) {
  Ty opt = ty(TOption(tNat("a")), "b");
  const char* optText =
      "[{\"contents\":[{\"tag\":\"TNat\"},{\"annotation\":\"a\"}],\"tag\":\"TOption\"},"
      "{\"annotation\":\"b\"}]";
  // The compact form of the value tree puts "contents" before "tag", whereas the direct writer
  // below puts "tag" first. The two texts hold the same data but cannot be compared as strings.
  EXPECT_EQ(util::encodeCompact(toJSONTy(opt)), optText);
  std::string direct;
  toEncodingTy(direct, opt);
  EXPECT_EQ(direct,
            "[{\"tag\":\"TOption\",\"contents\":[{\"tag\":\"TNat\"},{\"annotation\":\"a\"}]},"
            "{\"annotation\":\"b\"}]");
  // encodeDirect brings the tree into the direct writer's key order, which ties the two writers
  // together byte for byte.
  EXPECT_EQ(util::encodeDirect(toJSONTy(opt)), direct);
  EXPECT_EQ(util::encodeCompact(toJSONT(T(TKind::TKey))), "{\"tag\":\"TKey\"}");
  EXPECT_EQ(util::encodeCompact(toJSONT(TSaplingState(8))),
            "{\"contents\":8,\"tag\":\"TSaplingState\"}");
  // A large number is written with all its digits, without an exponent or rounding.
  EXPECT_EQ(util::encodeCompact(toJSONT(TSaplingState(mpz_class("123456789012345678901234")))),
            "{\"contents\":123456789012345678901234,\"tag\":\"TSaplingState\"}");
  Json p = toJSONT(TPair({}, {}, {}, {}, tInt(), tNat()));
  // The array lengths are part of the format: six entries for a pair (four annotations, two
  // types), four for an or (two annotations, two types) and two for a map. The parser rejects a
  // pair or an or of another length.
  EXPECT_EQ(p.find("contents")->asArray().size(), 6u);
  EXPECT_EQ(toJSONT(TOr({}, {}, tInt(), tNat())).find("contents")->asArray().size(), 4u);
  EXPECT_EQ(toJSONT(TMap(tInt(), tNat())).find("contents")->asArray().size(), 2u);
  EXPECT_EQ(util::encodeCompact(toJSONTyList({})), "[]");
  std::string list;
  toEncodingTyList(list, {});
  EXPECT_EQ(list, "[]");
  std::string param;
  // A parameter type is a two-element array of type and root annotation. The type is itself such
  // an array, of kind and type annotation, which explains the doubled opening bracket.
  toEncodingParameterType(param, ParameterType{tUnit(), fa("r")});
  EXPECT_EQ(param, "[[{\"tag\":\"TUnit\"},{\"annotation\":\"\"}],{\"annotation\":\"r\"}]");
}

// The result is dereferenced without a check, so the text has to be well-formed JSON; the error
// cases below are valid JSON with the wrong shape.
Json parse(const char* text) { return *util::parseJson(text); }

// Runs the parser f on the text and returns its error message. Success gives "<ok>", which matches
// none of the expected messages, so input that is wrongly accepted fails the comparison. The
// parsed document is a named local so that it outlives the cursor and the result.
template <class F>
std::string failure(F f, const char* text) {
  Json j = parse(text);
  auto r = f(JsonCursor(j));
  if (r) return "<ok>";
  return r.error().text();
}

TEST(UntypedType, JsonRoundTrip) {
  const std::vector<Ty> types = {
      tInt(),
      ty(TPair(fa("f"), fa("g"), va("v"), va("w"), tInt("t"), tNat("u")), "p"),
      ty(TOr(fa("l"), {}, ty(TList(tString())), ty(TSet(tNat())))),
      ty(TLambda(tUnit(), ty(TContract(tUnit()))), "lam"),
      ty(TBigMap(tInt(), ty(TTicket(tNat())))),
      ty(TSaplingTransaction(mpz_class("99999999999999999999999"))),
  };
  // Each type is read back from both writers. Since these order their keys differently, this also
  // shows that the parser does not depend on key order.
  for (const auto& t : types) {
    Json j = toJSONTy(t);
    EXPECT_EQ(*parseJSONTy(JsonCursor(j)), t) << show(t);
    std::string direct;
    toEncodingTy(direct, t);
    Json back = parse(direct.c_str());
    EXPECT_EQ(*parseJSONTy(JsonCursor(back)), t) << direct;
  }
  ParameterType p{ty(TOr(fa("a"), fa("b"), tInt(), tNat())), fa("root")};
  Json pj = toJSONParameterType(p);
  EXPECT_EQ(*parseJSONParameterType(JsonCursor(pj)), p);
}

// Reading is lenient about extras: a kind without fields ignores "contents" whatever it holds, and
// unknown keys are skipped. A number such as 8.0 counts as the integer 8, while 8.5 is refused.
TEST(UntypedType, JsonReading) {
  EXPECT_EQ(*parseJSONT(JsonCursor(parse("{\"tag\":\"TInt\"}"))), T(TKind::TInt));
  EXPECT_EQ(*parseJSONT(JsonCursor(parse("{\"tag\":\"TNever\",\"contents\":[1,2]}"))),
            T(TKind::TNever));
  EXPECT_EQ(*parseJSONT(JsonCursor(parse("{\"tag\":\"TKey\",\"contents\":null,\"x\":1}"))),
            T(TKind::TKey));
  EXPECT_EQ(*parseJSONT(JsonCursor(parse("{\"tag\":\"TSaplingState\",\"contents\":8.0}"))),
            TSaplingState(8));
  // The message lists all 32 constructors in this order, so adding, renaming or moving one changes
  // the expected text.
  const std::string names =
      "TKey, TUnit, TSignature, TChainId, TOption, TList, TSet, TOperation, TContract, TTicket, "
      "TPair, TOr, TLambda, TMap, TBigMap, TInt, TNat, TString, TBytes, TMutez, TBool, TKeyHash, "
      "TBls12381Fr, TBls12381G1, TBls12381G2, TTimestamp, TAddress, TChest, TChestKey, "
      "TSaplingState, TSaplingTransaction, TNever";
  // Input and full message. The array length is checked before the elements, so a TOr with six
  // numbers reports its length and not the numbers. Elements are then read from the front: in the
  // six-element TPair both the 1 and the 7 are wrong, but the error is about the annotation at
  // index 0. A wrong tag value is reported at $.tag, whereas errors in "contents" carry no path
  // step for it. The exponent limit turns 1e1025 away with a message of its own.
  const std::pair<const char*, std::string> bad[] = {
      {"{\"tag\":\"tkey\"}",
       "Error in $: When parsing Tarvek.Michelson.Untyped.Type.T expected an Object with a tag "
       "field where the value is one of [" + names + "], but got tkey."},
      {"{\"tag\":\"\"}",
       "Error in $: When parsing Tarvek.Michelson.Untyped.Type.T expected an Object with a tag "
       "field where the value is one of [" + names + "], but got ."},
      {"{\"tag\":5}", "Error in $.tag: parsing Key failed, expected String, but encountered Number"},
      {"{}", "Error in $: key \"tag\" not found"},
      {"[]", "Error in $: When parsing Tarvek.Michelson.Untyped.Type.T expected Object but got Array."},
      {"{\"tag\":\"TOption\"}", "Error in $: key \"contents\" not found"},
      {"{\"tag\":\"TOption\",\"contents\":null}",
       "Error in $: When parsing the constructor Ty of type Tarvek.Michelson.Untyped.Type.Ty "
       "expected Array but got Null."},
      {"{\"tag\":\"TOption\",\"contents\":[[{\"tag\":\"TInt\"},{\"annotation\":\"\"}]]}",
       "Error in $: When parsing the constructor Ty of type Tarvek.Michelson.Untyped.Type.Ty "
       "expected Array of length 2 but got Array of length 1."},
      {"{\"tag\":\"TPair\",\"contents\":[]}",
       "Error in $: When parsing the constructor TPair of type Tarvek.Michelson.Untyped.Type.T "
       "expected Array of length 6 but got Array of length 0."},
      {"{\"tag\":\"TPair\",\"contents\":true}",
       "Error in $: When parsing the constructor TPair of type Tarvek.Michelson.Untyped.Type.T "
       "expected Array but got Boolean."},
      {"{\"tag\":\"TOr\",\"contents\":[1,2,3,4,5,6]}",
       "Error in $: When parsing the constructor TOr of type Tarvek.Michelson.Untyped.Type.T "
       "expected Array of length 4 but got Array of length 6."},
      {"{\"tag\":\"TLambda\",\"contents\":[1,2,3]}",
       "Error in $: When parsing the constructor TLambda of type Tarvek.Michelson.Untyped.Type.T "
       "expected Array of length 2 but got Array of length 3."},
      {"{\"tag\":\"TPair\",\"contents\":[1,{\"annotation\":\"\"},{\"annotation\":\"\"},"
       "{\"annotation\":\"\"},[{\"tag\":\"TInt\"},{\"annotation\":\"\"}],7]}",
       "Error in $: When parsing the constructor UnsafeAnnotation of type "
       "Tarvek.Michelson.Untyped.Annotation.Annotation expected Object but got Number."},
      {"{\"tag\":\"TSaplingState\",\"contents\":\"8\"}",
       "Error in $: parsing Natural failed, expected Number, but encountered String"},
      {"{\"tag\":\"TSaplingState\",\"contents\":8.5}",
       "Error in $: parsing Natural failed, unexpected floating number 8.5"},
      {"{\"tag\":\"TSaplingState\",\"contents\":-1}",
       "Error in $: parsing Natural failed, unexpected negative number -1"},
      {"{\"tag\":\"TSaplingState\",\"contents\":1e1025}",
       "Error in $: parsing Natural failed, found a number with exponent 1025, but it must not be "
       "greater than 1024"},
  };
  for (const auto& [text, msg] : bad) EXPECT_EQ(failure(parseJSONT, text), msg) << text;
  // Both elements are wrong, and the type is reported before the annotation. The first 60
  // characters are enough to tell which, and leave out the long list of constructors.
  EXPECT_EQ(failure(parseJSONTy, "[{\"tag\":\"X\"},5]").substr(0, 60),
            "Error in $: When parsing Tarvek.Michelson.Untyped.Type.T exp");
  // The path names the "annotation" key but not the position in the enclosing pair; only real
  // lists, as below, add an index such as $[2].
  EXPECT_EQ(failure(parseJSONTy, "[{\"tag\":\"TInt\"},{\"annotation\":5}]"),
            "Error in $.annotation: parsing Text failed, expected String, but encountered Number");
  EXPECT_EQ(failure(parseJSONListTy, "{}"),
            "Error in $: parsing [] failed, expected Array, but encountered Object");
  EXPECT_EQ(failure(parseJSONListTy,
                    "[[{\"tag\":\"TInt\"},{\"annotation\":\"\"}],[{\"tag\":\"TInt\"},{\"annotation\":\"\"}],3]"),
            "Error in $[2]: When parsing the constructor Ty of type Tarvek.Michelson.Untyped.Type.Ty "
            "expected Array but got Number.");
  EXPECT_EQ(parseJSONListTy(JsonCursor(parse("[]")))->size(), 0u);
  EXPECT_EQ(failure(parseJSONParameterType, "{}"),
            "Error in $: When parsing the constructor ParameterType of type "
            "Tarvek.Michelson.Untyped.Type.ParameterType expected Array but got Object.");
}

// ---- annotation JSON, which the type JSON embeds ----

TEST(AnnotationJson, Forms) {
  // The encoders append to the string they are given, so it is cleared before each new case.
  std::string out;
  toEncodingAnnotation(out, TypeAnn{""});
  EXPECT_EQ(out, "{\"annotation\":\"\"}");
  // Braces 2, quoted key 12, colon 1 and two quotes make 17 bytes around an empty annotation.
  EXPECT_EQ(out.size(), 17u);
  out.clear();
  toEncodingAnnotation(out, VarAnn{"a\"\\\t\n\r\x01\x1f/\x7f\u00e9"});
  EXPECT_EQ(out, "{\"annotation\":\"a\\\"\\\\\\t\\n\\r\\u0001\\u001f/\x7f\u00e9\"}");
  out.clear();
  toEncodingListAnnotation(out, std::vector{FieldAnn{"a"}, FieldAnn{"b"}});
  EXPECT_EQ(out, "[{\"annotation\":\"a\"},{\"annotation\":\"b\"}]");
  out.clear();
  toEncodingAnyAnn(out, AnyAnnType(TypeAnn{"abc"}));
  EXPECT_EQ(out, "{\"tag\":\"AnyAnnType\",\"contents\":{\"annotation\":\"abc\"}}");
  // The 17 bytes of an empty annotation plus "abc" make 20, and the tagged object around them adds
  // 32. AnyAnnVar is one letter shorter than AnyAnnType, so with an empty annotation the size
  // below is 31 + 17 = 48.
  EXPECT_EQ(out.size(), 52u);
  out.clear();
  toEncodingAnyAnn(out, AnyAnnVar(VarAnn{""}));
  EXPECT_EQ(out.size(), 48u);
  EXPECT_EQ(util::encodeCompact(toJSONAnyAnn(AnyAnnField(FieldAnn{""}))),
            "{\"contents\":{\"annotation\":\"\"},\"tag\":\"AnyAnnField\"}");
  out.clear();
  toEncodingListAnyAnn(out, {});
  EXPECT_EQ(out, "[]");
}

TEST(AnnotationJson, Reading) {
  EXPECT_EQ(parseJSONAnnotation<AnnTag::TypeTag>(JsonCursor(parse("{\"annotation\":\"x\",\"y\":1}")))
                ->unAnnotation,
            "x");
  // The reader takes the string as it is: a dot or a space in an annotation is not rejected.
  EXPECT_EQ(parseJSONAnnotation<AnnTag::TypeTag>(JsonCursor(parse("{\"annotation\":\".a b\"}")))
                ->unAnnotation,
            ".a b");
  EXPECT_EQ(failure(parseJSONAnnotation<AnnTag::VarTag>, "\"x\""),
            "Error in $: When parsing the constructor UnsafeAnnotation of type "
            "Tarvek.Michelson.Untyped.Annotation.Annotation expected Object but got String.");
  // Keys are matched by exact case, so "Annotation" counts as absent. A key that is present but
  // null gives a type error at $.annotation instead.
  EXPECT_EQ(failure(parseJSONAnnotation<AnnTag::VarTag>, "{\"Annotation\":\"x\"}"),
            "Error in $: When parsing the record UnsafeAnnotation of type "
            "Tarvek.Michelson.Untyped.Annotation.Annotation the key annotation was not present.");
  EXPECT_EQ(failure(parseJSONAnnotation<AnnTag::VarTag>, "{\"annotation\":null}"),
            "Error in $.annotation: parsing Text failed, expected String, but encountered Null");
  EXPECT_EQ(failure(parseJSONListAnnotation<AnnTag::VarTag>, "[{\"annotation\":\"\"},1]"),
            "Error in $[1]: When parsing the constructor UnsafeAnnotation of type "
            "Tarvek.Michelson.Untyped.Annotation.Annotation expected Object but got Number.");
  EXPECT_EQ(*parseJSONAnyAnn(JsonCursor(
                parse("{\"tag\":\"AnyAnnVar\",\"contents\":{\"annotation\":\"\"}}"))),
            AnyAnnVar(VarAnn{""}));
  EXPECT_EQ(failure(parseJSONAnyAnn, "{\"tag\":\"anyanntype\"}"),
            "Error in $: When parsing Tarvek.Michelson.Untyped.Annotation.AnyAnn expected an Object "
            "with a tag field where the value is one of [AnyAnnType, AnyAnnField, AnyAnnVar], but "
            "got anyanntype.");
  EXPECT_EQ(failure(parseJSONAnyAnn, "{\"tag\":3}"),
            "Error in $.tag: parsing Key failed, expected String, but encountered Number");
  EXPECT_EQ(failure(parseJSONAnyAnn, "null"),
            "Error in $: When parsing Tarvek.Michelson.Untyped.Annotation.AnyAnn expected Object "
            "but got Null.");
  EXPECT_EQ(failure(parseJSONAnyAnn, "{\"tag\":\"AnyAnnType\",\"contents\":\"x\"}"),
            "Error in $: When parsing the constructor UnsafeAnnotation of type "
            "Tarvek.Michelson.Untyped.Annotation.Annotation expected Object but got String.");
  EXPECT_EQ(failure(parseJSONAnyAnn, "{\"tag\":\"AnyAnnType\",\"contents\":{\"annotation\":1}}"),
            "Error in $.annotation: parsing Text failed, expected String, but encountered Number");
  // Only the first 15 characters are compared, enough to show that the error is placed at the
  // second element.
  EXPECT_EQ(failure(parseJSONListAnyAnn,
                    "[{\"tag\":\"AnyAnnType\",\"contents\":{\"annotation\":\"\"}},5]")
                .substr(0, 15),
            "Error in $[1]: ");
}

}  // namespace untyped_type_test
}  // namespace
}  // namespace tarvek::michelson::untyped

namespace tarvek::michelson::untyped {
namespace {
namespace untyped_type_test {

TEST(UntypedType, RenderInstances) {
  Ty t{T(TKind::TInt), TypeAnn{"a"}};
  // The generic rendering entry point must apply the same parenthesis rule as renderTy: an
  // annotated int is wrapped only where parentheses are needed.
  EXPECT_EQ(util::renderPretty(util::AdlRender{}.toDoc(util::parensNeeded, t)), "(int :a)");
  EXPECT_EQ(util::renderPretty(util::AdlRender{}.toDoc(util::parensNotNeeded, t)), "int :a");
  EXPECT_TRUE(util::AdlRender{}.isPrintable(t));
  ParameterType p{Ty{T(TKind::TUnit), TypeAnn{"t"}}, FieldAnn{"r"}};
  EXPECT_EQ(util::renderPretty(util::AdlRender{}.toDoc(util::parensNeeded, p)), "(unit :t %r)");
  // A lone annotation stays bare even where parentheses are asked for. An empty one still prints
  // its sigil, here "@", although inside a type it is left out.
  EXPECT_EQ(util::renderPretty(util::AdlRender{}.toDoc(util::parensNeeded, FieldAnn{"x"})), "%x");
  EXPECT_EQ(util::renderPretty(util::AdlRender{}.toDoc(util::parensNeeded, AnyAnnVar(VarAnn{""}))),
            "@");
  std::string m = buildTyMismatch(util::MkMismatchError(Ty{T(TKind::TInt), {}}, Ty{T(TKind::TNat), {}}));
  // Only fragments are looked for, so the layout of the message may change as long as both types
  // and the "Expected:" label appear.
  EXPECT_NE(m.find("int"), std::string::npos);
  EXPECT_NE(m.find("nat"), std::string::npos);
  EXPECT_NE(m.find("Expected:"), std::string::npos);
}

}  // namespace untyped_type_test
}  // namespace
}  // namespace tarvek::michelson::untyped

namespace tarvek::michelson::untyped {
namespace {
namespace untyped_type_test {

// Wrapping a type in Prettier must not alter its text; both sides render the list as an argument,
// with parentheses.
TEST(UntypedType, PrettierPrintsTheSame) {
  Ty t{TList(Ty{T(TKind::TInt), TypeAnn{"e"}}), {}};
  EXPECT_EQ(util::renderPretty(util::AdlRender{}.toDoc(util::parensNeeded, util::Prettier<Ty>{t})),
            util::renderPretty(renderTy(t, true)));
}

}  // namespace untyped_type_test
}  // namespace
}  // namespace tarvek::michelson::untyped
