/*
 * Checks the conversions between Micheline expressions and the untyped types, values, annotations
 * and view names, in both directions. Most tests build an expression by hand, then compare it with
 * what the writer gives or feed it to the reader. Failures are compared as whole FromExpError
 * objects in the case tables, so both the message and the expression it blames are fixed. Values
 * need an instruction type, which a small local one supplies together with its own reader and
 * writer. The last test nests values 100000 levels deep and compares their encoded bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tarvek/micheline/binary.hpp"
#include "tarvek/micheline/class.hpp"
#include "tarvek/michelson/untyped/annotation.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::micheline {
namespace {
namespace micheline_class_test {

using untyped::FieldAnn;
using untyped::T;
using untyped::TKind;
using untyped::Ty;
using untyped::TypeAnn;
using untyped::VarAnn;

// The name is not checked against the known primitives, so the failure cases can also spell names
// that the readers refuse, such as "Foo" or "Int".
Exp prim(std::string name, std::vector<Exp> args = {}, std::vector<Annotation> annots = {}) {
  return regularPrimApp(std::move(name), std::move(args), std::move(annots));
}

// Leaving ann out gives the empty text, which the writer drops: ty(TKind::TInt) is written as a
// bare int with no annotation.
Ty ty(TKind k, std::string ann = "") { return Ty{T(k), TypeAnn{std::move(ann)}}; }

// ---- failures ---------------------------------------------------------------------------------

TEST(MichelineClassFailure, TextAndDebugForms) {
  FromExpError e(prim("Pair", {ExpInt(1)}), "Expected a pair with at least 2 arguments");
  // The space after "Pair (1)" belongs to the printed primitive and not to the frame around it:
  // the integer 0 in the next test is printed without one.
  EXPECT_EQ(renderFromExpError(e),
            "Failed to convert expression:\n  Pair (1) \n\nError:\n  Expected a pair with at least 2 arguments\n");
  EXPECT_STREQ(e.what(), renderFromExpError(e).c_str());
  // The debug form follows Haskell's Show: a negative number gets parentheses, a tab inside the
  // message is escaped, and at precedence 11 the whole application is wrapped, as the next line
  // shows.
  EXPECT_EQ(util::show(FromExpError(ExpInt(-1), "a\tb")), "FromExpError (ExpInt () (-1)) \"a\\tb\"");
  EXPECT_EQ(util::showPrec(11, FromExpError(ExpInt(1), "m")), "(FromExpError (ExpInt () 1) \"m\")");
  EXPECT_NE(FromExpError(ExpInt(1), "m"), FromExpError(ExpInt(1), "M"));
  // Empty text still gives one indented line. In the second case the final newline ends the last
  // line and does not start a fourth one, while the blank line in the middle is indented as well.
  EXPECT_EQ(indentText(2, ""), "  \n");
  EXPECT_EQ(indentText(2, "a\n\nb\n"), "  a\n  \n  b\n");
}

TEST(MichelineClassFailure, AnnotationCountMessage) {
  // The three limits stand in the order type, field, variable. Two field annotations exceed the
  // limit of 1, and the message then lists all three limits and all three counts, not just the one
  // that failed.
  auto r = checkAnnotationCount(ExpInt(0), splitExpAnnotations({AnnotationField("a"), AnnotationField("b")}), 1, 1, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            "Expected at most\n  1 type annotations,\n  1 field annotations,\n  1 variable annotations\n"
            "but found:\n  0 type annotations,\n  2 field annotations,\n  0 variable annotations.\n");
  // Reaching a limit exactly is allowed: one field annotation passes with a field limit of 1, and
  // the zero limits pass because no annotation of those kinds is present.
  EXPECT_TRUE(checkAnnotationCount(ExpInt(0), splitExpAnnotations({AnnotationField("a")}), 0, 1, 0));
  // The message keeps its layout inside the rendered text.
  EXPECT_EQ(renderFromExpError(r.error()),
            "Failed to convert expression:\n  0\n\nError:\n  Expected at most\n    1 type annotations,\n"
            "    1 field annotations,\n    1 variable annotations\n  but found:\n    0 type annotations,\n"
            "    2 field annotations,\n    0 variable annotations.\n");
}

TEST(MichelineClassFailure, NaturalsAndWords) {
  EXPECT_EQ(fromExpNatural(ExpInt(5)).value(), 5);
  // A number of the wrong sign and an expression that is no number at all give different messages,
  // so the kind is checked apart from the range.
  EXPECT_EQ(fromExpNatural(ExpInt(-1)).error().message, "Value is out of bounds");
  EXPECT_EQ(fromExpNatural(ExpString("5")).error().message, "Expected a number here");
  // 2^64 - 1 is the largest value that fits. 2^64 and -1 give an empty result and do not wrap
  // around to 0 or to the maximum.
  EXPECT_EQ(integerToWordChecked(mpz_class("18446744073709551615")), 18446744073709551615ULL);
  EXPECT_FALSE(integerToWordChecked(mpz_class("18446744073709551616")));
  EXPECT_FALSE(integerToWordChecked(mpz_class(-1)));
}

// ---- annotations ------------------------------------------------------------------------------

TEST(MichelineClassAnnotations, SplitAndMake) {
  // Splitting keeps the order within each kind and keeps empty annotations, such as the second
  // type annotation here. How the kinds were interleaved is lost.
  auto s = splitExpAnnotations({AnnotationField("a"), AnnotationType("t"), AnnotationVariable("v"), AnnotationField("b"),
                                AnnotationType("")});
  EXPECT_EQ(s.asTypes, (std::vector<TypeAnn>{TypeAnn{"t"}, TypeAnn{""}}));
  EXPECT_EQ(s.asFields, (std::vector<FieldAnn>{FieldAnn{"a"}, FieldAnn{"b"}}));
  EXPECT_EQ(s.asVars, (std::vector<VarAnn>{VarAnn{"v"}}));
  // Only trailing empty annotations are dropped. The first empty field stays because it holds the
  // place of the one after it: "", "b", "" becomes "", "b". Without it "b" would move to the first
  // position.
  EXPECT_EQ(mkExpAnnotations({TypeAnn{""}}, {FieldAnn{""}, FieldAnn{"b"}, FieldAnn{""}}, {VarAnn{"v"}}),
            (std::vector<Annotation>{AnnotationField(""), AnnotationField("b"), AnnotationVariable("v")}));
  // When a kind holds nothing but empty annotations, all of them count as trailing and nothing is
  // written.
  EXPECT_TRUE(mkExpAnnotations({TypeAnn{""}}, {FieldAnn{""}}, {VarAnn{""}}).empty());
  EXPECT_EQ(mkExpAnnotations({TypeAnn{""}, TypeAnn{"t"}}, {}, {}),
            (std::vector<Annotation>{AnnotationType(""), AnnotationType("t")}));
  EXPECT_EQ(annotationFromAnyAnn(untyped::AnyAnnField(FieldAnn{"f"})), AnnotationField("f"));
  // A single annotation is converted as it is, so the empty one is kept here, unlike in
  // mkExpAnnotations.
  EXPECT_EQ(annotationFromAnyAnn(untyped::AnyAnnVar(VarAnn{""})), AnnotationVariable(""));
}

// The Micheline body check and the untyped annotation check agree.
TEST(MichelineClassAnnotations, BodyCheckAgreesWithUntyped) {
  // The loop does not say which texts are valid. It requires the same verdict from both checks
  // and, for a refused text, the same error, so a rule changed in one check must be changed in the
  // other.
  for (std::string s : {"", "@", "%", "%%", "%%%", "a", "_a.b%c@d", ".a", "a b", "\xc3\xa9", "a\xc3\xa9", "1", "-",
                        "a-", "@a", "%a", ":a", "a:"}) {
    auto a = checkAnnotationBody(s);
    auto b = untyped::checkAnnotationText(s);
    ASSERT_EQ(bool(a), bool(b)) << s;
    if (!a) {
      EXPECT_EQ(a.error(), b.error());
    }
  }
}

// ---- small decoders ---------------------------------------------------------------------------

TEST(MichelineClassDecoders, SeqEltViewName) {
  // Fails with the expression it was given, which lets the test see which element of a sequence
  // was blamed.
  auto readInt = [](const Exp& e) -> FromExp<int> {
    if (!e.isInt()) return fromExpFail(e, "int");
    return static_cast<int>(e.integer().get_si());
  };
  EXPECT_TRUE(fromExpSeq(readInt, ExpSeq({}))->empty());
  // Two elements are bad, "x" and "y". The error is the one for "x", so the first failure in order
  // is the one reported.
  auto bad = fromExpSeq(readInt, ExpSeq({ExpInt(1), ExpString("x"), ExpInt(3), ExpString("y")}));
  EXPECT_EQ(bad.error(), FromExpError(ExpString("x"), "int"));
  // For anything but a sequence the element reader has no say: the whole expression is blamed with
  // the message about the sequence.
  for (Exp e : {ExpInt(1), ExpString("s"), ExpBytes({}), prim("P")})
    EXPECT_EQ(fromExpSeq(readInt, e).error(), FromExpError(e, "'ExpressionSeq' expected"));

  EXPECT_EQ(fromExpViewName(ExpInt(1)).error().message, "Expected view name");
  // 31 characters is the longest name accepted; 32 fails. The space in the next case is refused
  // for its character, not its length.
  EXPECT_EQ(fromExpViewName(ExpString(std::string(31, 'a')))->unViewName, std::string(31, 'a'));
  EXPECT_FALSE(fromExpViewName(ExpString(std::string(32, 'a'))));
  EXPECT_FALSE(fromExpViewName(ExpString("a b")));

  Exp tvf = prim("int", {}, {AnnotationType("t"), AnnotationVariable("v"), AnnotationField("f")});
  // The predicate picks what is removed; the other annotations keep their order. An expression
  // without annotations, like the integer below, comes back unchanged.
  EXPECT_EQ(removeExpAnnotations(tvf, isFieldAnnotation), prim("int", {}, {AnnotationType("t"), AnnotationVariable("v")}));
  EXPECT_EQ(removeExpAnnotations(ExpInt(3), isFieldAnnotation), ExpInt(3));
}

// ---- types ------------------------------------------------------------------------------------

TEST(MichelineClassTypes, WritesAndReadsBack) {
  // The four slots before the component types are left field, right field, left variable and right
  // variable annotation.
  Ty pairInner{untyped::TPair({}, {}, {}, {}, ty(TKind::TNat), ty(TKind::TString)), {}};
  Ty flat{untyped::TPair({}, {}, {}, {}, ty(TKind::TInt), pairInner), {}};
  // A pair in the right component with no annotations is merged into its parent, so int and (nat,
  // string) become one pair with three arguments.
  EXPECT_EQ(tyToExpression(flat), prim("pair", {prim("int"), prim("nat"), prim("string")}));

  // The type annotation "p" stops the merging. It is written on the inner pair, so that pair must
  // remain a node of its own.
  Ty annotatedInner{untyped::TPair({}, {}, {}, {}, ty(TKind::TNat), ty(TKind::TString)), TypeAnn{"p"}};
  Ty nested{untyped::TPair({}, {}, {}, {}, ty(TKind::TInt), annotatedInner), {}};
  EXPECT_EQ(tyToExpression(nested),
            prim("pair", {prim("int"), prim("pair", {prim("nat"), prim("string")}, {AnnotationType("p")})}));
  // A field annotation in the outer pair's right slot has the same effect, because it too is
  // written on the inner pair's expression.
  Ty fieldInner{untyped::TPair({}, FieldAnn{"r"}, {}, {}, ty(TKind::TInt), pairInner), {}};
  EXPECT_EQ(tyToExpression(fieldInner),
            prim("pair", {prim("int"), prim("pair", {prim("nat"), prim("string")}, {AnnotationField("r")})}));
  // Only the right side is merged. Flattening a pair on the left would read back as a different,
  // right-nested type.
  Ty leftPair{untyped::TPair({}, {}, {}, {}, pairInner, ty(TKind::TInt)), {}};
  EXPECT_EQ(tyToExpression(leftPair), prim("pair", {prim("pair", {prim("nat"), prim("string")}), prim("int")}));

  // The field annotation of a branch is stored in the or but written on the branch itself, after
  // that branch's own type annotation. The empty one for the second branch leaves no trace.
  Ty orTy{untyped::TOr(FieldAnn{"l"}, FieldAnn{}, ty(TKind::TInt, "a"), ty(TKind::TNat)), TypeAnn{"o"}};
  EXPECT_EQ(tyToExpression(orTy), prim("or", {prim("int", {}, {AnnotationType("a"), AnnotationField("l")}), prim("nat")},
                                       {AnnotationType("o")}));
  Ty sap{untyped::TSaplingState(8), {}};
  EXPECT_EQ(tyToExpression(sap), prim("sapling_state", {ExpInt(8)}));
  Ty lam{untyped::TLambda(ty(TKind::TUnit), Ty{untyped::TList(ty(TKind::TOperation)), {}}), {}};
  EXPECT_EQ(tyToExpression(lam), prim("lambda", {prim("unit"), prim("list", {prim("operation")})}));

  // Each type must survive writing and reading. For the flat pair this also shows that three
  // arguments are read back as a right-nested pair, and the last entry fills all four annotation
  // slots at once.
  for (const Ty& t : {flat, nested, fieldInner, leftPair, orTy, sap, lam, ty(TKind::TBls12381G1, "g"),
                      Ty{untyped::TBigMap(ty(TKind::TAddress), ty(TKind::TChestKey)), {}},
                      Ty{untyped::TTicket(ty(TKind::TChainId)), TypeAnn{"t"}},
                      Ty{untyped::TPair(FieldAnn{"a"}, FieldAnn{"b"}, VarAnn{"x"}, VarAnn{"y"}, ty(TKind::TKey, "k"),
                                        ty(TKind::TNever)),
                         {}}}) {
    auto back = fromExpUntypedTy(tyToExpression(t));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back.value(), t) << buildExp(tyToExpression(t));
  }
  // The root annotation is put on the type's own primitive, listed ahead of its type annotation;
  // on the or branch above, the type annotation is listed first.
  EXPECT_EQ(parameterBlockToExpression(untyped::ParameterType{ty(TKind::TUnit, "u"), FieldAnn{"root"}}),
            prim("parameter", {prim("unit", {}, {AnnotationField("root"), AnnotationType("u")})}));
  EXPECT_EQ(storageBlockToExpression(ty(TKind::TNat)), prim("storage", {prim("nat")}));
}

TEST(MichelineClassTypes, EveryKeywordReads) {
  // The cast relies on the kinds being numbered from 0 without gaps up to tKindCount. Kinds that
  // take arguments are skipped, because the bare keyword built here would not be a complete type
  // for them.
  for (std::size_t k = 0; k < untyped::tKindCount; ++k) {
    auto kind = static_cast<TKind>(k);
    if (!untyped::tKindIsNullary(kind)) continue;
    auto r = fromExpUntypedTy(prim(std::string(untyped::tKeyword(kind))));
    ASSERT_TRUE(r) << untyped::tKeyword(kind);
    EXPECT_EQ(r->t.kind(), kind);
  }
}

TEST(MichelineClassTypes, ReaderFailures) {
  Exp pair1 = prim("pair", {prim("int")});
  Exp orVar = prim("or", {prim("int", {}, {AnnotationVariable("v")}), prim("nat")});
  Exp pair2f = prim("pair", {prim("int", {}, {AnnotationField("a"), AnnotationField("b")}), prim("nat")});
  Exp lam1 = prim("lambda", {prim("int")});
  Exp int2 = prim("int", {}, {AnnotationType("a"), AnnotationType("b")});
  Exp sapNeg = ExpInt(-1);
  Exp sapHuge = ExpInt(mpz_class("18446744073709551616"));
  Exp sapStr = ExpString("8");
  struct Case {
    Exp input;
    // The expression the error must carry. It is often a part of the input, or the input with its
    // type annotations already taken off.
    Exp blamed;
    std::string message;
  };
  // The first three numbers are the limits and the last three the counts found, each in the order
  // type, field, variable. A branch of an or may have one type and one field annotation but no
  // variable annotation, and one was found.
  const std::string count = annotationCountMessage(1, 1, 0, 0, 0, 1);
  // Type annotations are counted first and then taken off, so "Int" with one is blamed without it,
  // while an int with two is blamed whole. A field annotation is left in place and makes the
  // primitive a misfit. For sapling types, a wrong kind of argument, a value outside the word
  // range and a missing argument fail in different ways. The deprecated type is refused for its
  // name even with an annotation present, whereas the rollup message needs an empty argument list.
  const std::vector<Case> cases = {
      {ExpInt(1), ExpInt(1), "Expected a type"},
      {ExpSeq({}), ExpSeq({}), "Expected a type"},
      {prim("Int"), prim("Int"), "Expected a type"},
      {prim("Int", {}, {AnnotationType("t")}), prim("Int"), "Expected a type"},
      {prim("int", {}, {AnnotationField("f")}), prim("int", {}, {AnnotationField("f")}), "Expected a type"},
      {prim("option", {prim("int", {}, {AnnotationField("f")})}), prim("int", {}, {AnnotationField("f")}), "Expected a type"},
      {int2, int2, "Expected expression with at most 1 type annotation"},
      {prim("int", {}, {AnnotationType(""), AnnotationType("b")}), prim("int", {}, {AnnotationType(""), AnnotationType("b")}),
       "Expected expression with at most 1 type annotation"},
      {prim("option"), prim("option"), "Expected a type"},
      {prim("option", {prim("int"), prim("int")}), prim("option", {prim("int"), prim("int")}), "Expected a type"},
      {prim("or", {prim("int")}), prim("or", {prim("int")}), "Expected a type"},
      {prim("key", {prim("int")}), prim("key", {prim("int")}), "Expected a type"},
      {prim("pair"), prim("pair"), "Expected a pair with at least 2 arguments"},
      {pair1, pair1, "Expected a pair with at least 2 arguments"},
      {prim("pair", {prim("int"), prim("nat")}, {AnnotationField("f")}),
       prim("pair", {prim("int"), prim("nat")}, {AnnotationField("f")}), "Expected a type"},
      {pair2f, pair2f, annotationCountMessage(1, 1, 1, 0, 2, 0)},
      {orVar, orVar, count},
      // both "or" branches are counted before either is read
      {prim("or", {ExpInt(1), prim("nat", {}, {AnnotationVariable("v")})}),
       prim("or", {ExpInt(1), prim("nat", {}, {AnnotationVariable("v")})}), count},
      {lam1, lam1, "Expected a lambda with input and output types"},
      {prim("lambda", {ExpInt(1), ExpInt(2)}), ExpInt(1), "Expected a type"},
      {prim("map"), prim("map"), "Expected a map with key and value types"},
      {prim("big_map", {prim("int")}), prim("big_map", {prim("int")}), "Expected a big_map with key and value types"},
      {prim("sapling_state", {sapNeg}), sapNeg, "Value is out of bounds"},
      // typed sapling types hold their memo size in a machine word
      {prim("sapling_state", {sapHuge}), sapHuge, "Value is out of bounds"},
      {prim("sapling_transaction", {sapHuge}), sapHuge, "Value is out of bounds"},
      {prim("sapling_state", {sapStr}), sapStr, "Expected a number here"},
      {prim("sapling_state"), prim("sapling_state"), "Expected a type"},
      {prim("tx_rollup_l2_address"), prim("tx_rollup_l2_address"), "Transaction rollups are not supported"},
      {prim("tx_rollup_l2_address", {prim("int")}), prim("tx_rollup_l2_address", {prim("int")}), "Expected a type"},
      {prim("sapling_transaction_deprecated", {ExpInt(1)}, {AnnotationField("x")}),
       prim("sapling_transaction_deprecated", {ExpInt(1)}, {AnnotationField("x")}),
       "Use of deprecated type: sapling_transaction_deprecated"},
  };
  for (const auto& c : cases) {
    auto r = fromExpUntypedTy(c.input);
    ASSERT_FALSE(r) << buildExp(c.input);
    // The blamed expression and the message are compared together, so a right message attached to
    // the wrong node also fails.
    EXPECT_EQ(r.error(), FromExpError(c.blamed, c.message)) << buildExp(c.input) << " / " << util::show(r.error());
  }
  // A second, empty type annotation is accepted.
  auto ok = fromExpUntypedTy(prim("int", {}, {AnnotationType("a"), AnnotationType("")}));
  // The order matters: an empty type annotation followed by "b" is refused in the cases above.
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok.value(), ty(TKind::TInt, "a"));
  // The bare-constructor reader keeps type annotations as a misfit.
  EXPECT_FALSE(fromExpUntypedT(prim("int", {}, {AnnotationType("a")})));
  EXPECT_EQ(fromExpUntypedT(prim("int")).value(), T(TKind::TInt));
}

TEST(MichelineClassTypes, PairComponentsCarryTheirAnnotations) {
  // The field annotations sit on the components in the expression but move into the pair's own
  // slots when read, which leaves int and nat bare.
  auto r = fromExpUntypedTy(prim("pair", {prim("int", {}, {AnnotationField("a")}), prim("nat", {}, {AnnotationField("b")})}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value(), (Ty{untyped::TPair(FieldAnn{"a"}, FieldAnn{"b"}, {}, {}, ty(TKind::TInt), ty(TKind::TNat)), {}}));
  // Annotations of three kinds on one component are shared out: "t" stays with the int, while "f"
  // and "v" go to the pair's left field and left variable slots.
  auto tfv = fromExpUntypedTy(
      prim("pair", {prim("int", {}, {AnnotationType("t"), AnnotationField("f"), AnnotationVariable("v")}), prim("nat")}));
  ASSERT_TRUE(tfv);
  EXPECT_EQ(tfv.value(), (Ty{untyped::TPair(FieldAnn{"f"}, {}, VarAnn{"v"}, {}, ty(TKind::TInt, "t"), ty(TKind::TNat)), {}}));
}

// ---- values -----------------------------------------------------------------------------------

// A stand-in instruction type: the primitive "UNIT" or a nested sequence of them.
struct Op {
  // Records how the op was read: 1 for UNIT, or 100 plus the number of nested ops for a sequence,
  // so {} gives 100 and {UNIT} gives 101. The order test below uses it as a plain label instead.
  int n = 0;
  friend bool operator==(const Op&, const Op&) = default;
};
[[maybe_unused]] void showsPrec(std::string& out, int, const Op& o) { out += "Op " + std::to_string(o.n); }

FromExp<Op> readOp(const Exp& e) {
  if (e.isSeq()) {
    auto inner = fromExpList(readOp, e.seq());
    // The inner error is passed on untouched, so the blame stays on the nested element that failed
    // and does not move to the enclosing sequence.
    if (!inner) return util::Unexpected(std::move(inner).error());
    return Op{100 + static_cast<int>(inner->size())};
  }
  // Only the name and the missing arguments are looked at; annotations on UNIT make no difference.
  if (e.isPrim() && e.prim().mpaPrim.name == "UNIT" && e.prim().mpaArgs.empty()) return Op{1};
  return fromExpFail(e, "Expected an instruction");
}
// Only 1 and 100 survive a round trip. Any other number is also written as an empty sequence and
// would read back as 100.
Exp writeOp(const Op& o) { return o.n == 1 ? prim("UNIT") : ExpSeq({}); }

using V = untyped::Value<Op>;

FromExp<V> readValue(const Exp& e) { return fromExpUntypedValue<Op>(readOp, e); }

TEST(MichelineClassValues, WritesAndReadsBack) {
  V pair3 = untyped::ValuePair<Op>(untyped::ValueInt<Op>(1),
                                   untyped::ValuePair<Op>(untyped::ValueInt<Op>(2), untyped::ValueInt<Op>(3)));
  // Unlike pair types, pair values are written nested even when the right component is a pair.
  EXPECT_EQ(untypedValueToExpression(pair3, writeOp),
            prim("Pair", {ExpInt(1), prim("Pair", {ExpInt(2), ExpInt(3)})}));
  // The reader also takes the flat form with three arguments and builds the same right-nested
  // value from it, so the two spellings are equal after reading.
  EXPECT_EQ(readValue(prim("Pair", {ExpInt(1), ExpInt(2), ExpInt(3)})).value(), pair3);
  // No empty sequence, map or lambda is listed, because {} reads back as ValueNil and the
  // comparison would fail. The long negative integer is far outside 64 bits and so shows that
  // numbers are not cut to a machine word.
  const std::vector<V> values = {
      untyped::ValueUnit<Op>(), untyped::ValueTrue<Op>(), untyped::ValueFalse<Op>(), untyped::ValueNone<Op>(),
      untyped::ValueNil<Op>(), untyped::ValueString<Op>(michelson::MText{"a\nb"}),
      untyped::ValueBytes<Op>(untyped::InternalByteString{{0, 255}}),
      untyped::ValueLeft<Op>(untyped::ValueSome<Op>(untyped::ValueInt<Op>(mpz_class("-123456789012345678901234567890")))),
      untyped::ValueRight<Op>(untyped::ValueUnit<Op>()),
      untyped::ValueSeq<Op>({untyped::ValueInt<Op>(1), untyped::ValueUnit<Op>()}),
      untyped::ValueMap<Op>({untyped::Elt<Op>{untyped::ValueInt<Op>(1), untyped::ValueInt<Op>(2)}}),
      untyped::ValueLambda<Op>({Op{1}, Op{1}}),
      untyped::ValueLamRec<Op>({Op{1}}),
      pair3,
  };
  for (const V& v : values) {
    Exp e = untypedValueToExpression(v, writeOp);
    auto back = readValue(e);
    ASSERT_TRUE(back) << buildExp(e) << ": " << back.error().message;
    EXPECT_EQ(back.value(), v) << buildExp(e);
  }
  // The round trip alone would also pass if writer and reader shared a mistake, so the written
  // form of a map and of a recursive lambda is fixed here by hand.
  EXPECT_EQ(untypedValueToExpression(untyped::ValueMap<Op>({untyped::Elt<Op>{untyped::ValueInt<Op>(1), untyped::ValueInt<Op>(2)}}), writeOp),
            ExpSeq({prim("Elt", {ExpInt(1), ExpInt(2)})}));
  EXPECT_EQ(untypedValueToExpression(untyped::ValueLamRec<Op>({Op{1}}), writeOp), prim("Lambda_rec", {ExpSeq({prim("UNIT")})}));
}

TEST(MichelineClassValues, SequencesAreToldApartByTheirFirstElement) {
  // {{}}: a lambda holding one empty block; {{1}}: a list of lists.
  EXPECT_EQ(readValue(ExpSeq({ExpSeq({})})).value(), untyped::ValueLambda<Op>({Op{100}}));
  EXPECT_EQ(readValue(ExpSeq({ExpSeq({ExpInt(1)})})).value(),
            untyped::ValueSeq<Op>({untyped::ValueSeq<Op>({untyped::ValueInt<Op>(1)})}));
  // The first element {} can be read as an instruction, which settles that the whole is a lambda.
  // The second element is then read as an instruction too, and the 1 inside it fails; the reader
  // does not go back and try a list.
  EXPECT_EQ(readValue(ExpSeq({ExpSeq({}), ExpSeq({ExpInt(1)})})).error(), FromExpError(ExpInt(1), "Expected an instruction"));
  // With the order reversed, {1} comes first and is no instruction, so the whole is a list. The
  // same {} now reads as an empty value.
  EXPECT_EQ(readValue(ExpSeq({ExpSeq({ExpInt(1)}), ExpSeq({})})).value(),
            untyped::ValueSeq<Op>({untyped::ValueSeq<Op>({untyped::ValueInt<Op>(1)}), untyped::ValueNil<Op>()}));
  // Names are matched with their case: UNIT is an instruction and makes a lambda, while Unit is a
  // value and makes a list.
  EXPECT_EQ(readValue(ExpSeq({prim("UNIT")})).value(), untyped::ValueLambda<Op>({Op{1}}));
  EXPECT_EQ(readValue(ExpSeq({prim("Unit")})).value(), untyped::ValueSeq<Op>({untyped::ValueUnit<Op>()}));
}

TEST(MichelineClassValues, ReaderFailures) {
  Exp foo = prim("Foo");
  // A tab is refused in a string value, while the line break in the round trip above is accepted.
  Exp tab = ExpString("a\tb");
  struct Case {
    Exp input;
    Exp blamed;
    std::string message;
  };
  // In a sequence the first element selects the kind, and later ones get that kind's message: {Elt
  // 1} alone gives the general message, but after a good Elt it gives the one about exactly 2
  // elements. The general message also replaces the cause inside a first element, so the tab
  // inside Some loses its own text although the string is still blamed. For an Elt, annotations
  // are checked before the number of arguments, as the entry with both faults shows.
  const std::vector<Case> cases = {
      {prim("Pair", {ExpInt(1)}), prim("Pair", {ExpInt(1)}), "Expected a pair with at least 2 arguments"},
      {prim("Pair"), prim("Pair"), "Expected a pair with at least 2 arguments"},
      {prim("Pair", {ExpInt(1), ExpInt(2)}, {AnnotationField("f")}), prim("Pair", {ExpInt(1), ExpInt(2)}, {AnnotationField("f")}),
       "Expected a value"},
      {prim("Pair", {ExpInt(1), foo}), foo, "Expected a value"},
      {prim("Unit", {ExpInt(1)}), prim("Unit", {ExpInt(1)}), "Expected a value"},
      {prim("Some", {ExpInt(1), ExpInt(2)}), prim("Some", {ExpInt(1), ExpInt(2)}), "Expected a value"},
      {prim("Left"), prim("Left"), "Expected a value"},
      {prim("None", {}, {AnnotationVariable("v")}), prim("None", {}, {AnnotationVariable("v")}), "Expected a value"},
      {prim("unit"), prim("unit"), "Expected a value"},
      {prim("Elt", {ExpInt(1), ExpInt(2)}), prim("Elt", {ExpInt(1), ExpInt(2)}), "Expected a value"},
      {ExpSeq({prim("Elt", {ExpInt(1), ExpInt(2)}), ExpInt(3)}), ExpInt(3), "Expected 'Elt' expression"},
      {ExpSeq({prim("Elt", {ExpInt(1), ExpInt(2)}), prim("Elt", {ExpInt(1), ExpInt(2), ExpInt(3)}, {AnnotationField("f")})}),
       prim("Elt", {ExpInt(1), ExpInt(2), ExpInt(3)}, {AnnotationField("f")}), "Expected 'Elt' expression without annotations"},
      {ExpSeq({prim("Elt", {ExpInt(1), ExpInt(2)}), prim("Elt", {ExpInt(1)})}), prim("Elt", {ExpInt(1)}),
       "Expected 'Elt' expression with exactly 2 elements"},
      {ExpSeq({prim("Elt", {ExpInt(1), ExpInt(2)}), prim("elt", {ExpInt(1), ExpInt(2)})}), prim("elt", {ExpInt(1), ExpInt(2)}),
       "Expected 'Elt' expression"},
      {ExpSeq({ExpInt(1), prim("Elt", {ExpInt(1), ExpInt(2)})}), prim("Elt", {ExpInt(1), ExpInt(2)}), "Expected a value"},
      {ExpSeq({foo}), foo, "Value, instruction or 'Elt' expression expected"},
      {ExpSeq({prim("Elt", {ExpInt(1)})}), prim("Elt", {ExpInt(1)}), "Value, instruction or 'Elt' expression expected"},
      {ExpSeq({prim("Some", {tab})}), tab, "Value, instruction or 'Elt' expression expected"},
      {tab, tab, "Invalid character in string literal: \t"},
      {prim("Lambda_rec", {ExpSeq({})}), prim("Lambda_rec", {ExpSeq({})}), "Expected at least one instruction"},
      {prim("Lambda_rec", {ExpInt(5)}), ExpInt(5), "'ExpressionSeq' expected"},
      {prim("Lambda_rec", {ExpSeq({}), ExpSeq({})}), prim("Lambda_rec", {ExpSeq({}), ExpSeq({})}), "Expected a value"},
  };
  for (const auto& c : cases) {
    auto r = readValue(c.input);
    ASSERT_FALSE(r) << buildExp(c.input);
    EXPECT_EQ(r.error(), FromExpError(c.blamed, c.message)) << buildExp(c.input) << " / " << util::show(r.error());
  }
}

TEST(MichelineClassValues, PartsAndLambdasKeepTheirOrder) {
  // The lambdas numbered as they read; the writer meets them in that order.
  std::vector<int> seen;
  // Each op is written as the same UNIT, so the expressions cannot show which op was written
  // where; only the numbers collected in seen can.
  auto write = [&](const Op& o) {
    seen.push_back(o.n);
    return prim("UNIT");
  };
  auto lam = [](int n) { return untyped::ValueLambda<Op>({Op{n}}); };
  // The numbers follow reading order: a map key before its value, the left of a pair before its
  // right, one sequence element before the next. The recursive lambda holds two ops, 5 and 6, to
  // cover the order within a body.
  const V v = untyped::ValueSeq<Op>(
      {untyped::ValueMap<Op>({untyped::Elt<Op>{lam(1), lam(2)},
                              untyped::Elt<Op>{untyped::ValueInt<Op>(0),
                                               untyped::ValuePair<Op>(lam(3), untyped::ValueSome<Op>(lam(4)))}}),
       untyped::ValueLamRec<Op>({Op{5}, Op{6}}),
       untyped::ValueRight<Op>(untyped::ValuePair<Op>(untyped::ValueLeft<Op>(lam(7)), untyped::ValueNil<Op>()))});
  const Exp block = ExpSeq({prim("UNIT")});
  EXPECT_EQ(untypedValueToExpression(v, write),
            ExpSeq({ExpSeq({prim("Elt", {block, block}),
                            prim("Elt", {ExpInt(0), prim("Pair", {block, prim("Some", {block})})})}),
                    prim("Lambda_rec", {ExpSeq({prim("UNIT"), prim("UNIT")})}),
                    prim("Right", {prim("Pair", {prim("Left", {block}), ExpSeq({})})})}));
  // C++ leaves the order in which function arguments are evaluated open. A writer that converts
  // both parts of a pair inside one call could give the right expression above and still fail
  // here.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(MichelineClassValues, DeepValuesConvertAndEncode) {
  // Each wrapper once around a lambda, written by hand; nested 100000 times, the bytes repeat
  // its parts before and after the lambda's.
  const V leaf = untyped::ValueLambda<Op>({Op{1}});
  const Exp leafExp = ExpSeq({prim("UNIT")});
  struct Case {
    std::function<V(V)> wrap;
    Exp once;
  };
  // The lambda sits in the right part of a pair, in the left part, and alone under one argument,
  // so bytes can follow it as well as precede it.
  const std::vector<Case> cases = {
      {[](V x) { return untyped::ValuePair<Op>(untyped::ValueInt<Op>(7), std::move(x)); },
       prim("Pair", {ExpInt(7), leafExp})},
      {[](V x) { return untyped::ValuePair<Op>(std::move(x), untyped::ValueUnit<Op>()); },
       prim("Pair", {leafExp, prim("Unit")})},
      {[](V x) { return untyped::ValueSome<Op>(std::move(x)); }, prim("Some", {leafExp})},
      {[](V x) { return untyped::ValueRight<Op>(std::move(x)); }, prim("Right", {leafExp})},
  };
  // Deep enough that a converter or encoder calling itself once per level would be likely to run
  // out of native stack.
  const std::size_t depth = 100000;
  const Bytes leafBytes = encodeExpressionBytes(leafExp);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    const Case& c = cases[k];
    // The expected bytes are derived from the hand-written form, so that form is first checked
    // against the writer at a single level.
    ASSERT_EQ(untypedValueToExpression(c.wrap(leaf), writeOp), c.once);
    const Bytes once = encodeExpressionBytes(c.once);
    // Cuts the encoding of one wrapper into the bytes before the lambda, the lambda, and the bytes
    // after it.
    const auto mid = std::search(once.begin(), once.end(), leafBytes.begin(), leafBytes.end());
    ASSERT_NE(mid, once.end());
    Bytes want;
    // For depth 2 the result is before, before, lambda, after, after. This works because the
    // encoding of these primitives, with one or two arguments and no annotations, carries no
    // length. A sequence does carry one, so it could not serve as a wrapper here.
    for (std::size_t i = 0; i < depth; ++i) want.insert(want.end(), once.begin(), mid);
    want.insert(want.end(), leafBytes.begin(), leafBytes.end());
    for (std::size_t i = 0; i < depth; ++i) want.insert(want.end(), mid + static_cast<std::ptrdiff_t>(leafBytes.size()), once.end());

    // Every level is kept and let go from the outside in: the untyped value's own destructor
    // would go down the native stack.
    std::vector<V> levels{leaf};
    // The wrapper gets its own copy of the last level, and the new value is complete before
    // push_back can move the vector's storage.
    for (std::size_t i = 0; i < depth; ++i) levels.push_back(c.wrap(levels.back()));
    {
      // The expression lives only in this inner block, so it is destroyed before the levels are
      // released one by one.
      const Exp e = untypedValueToExpression(levels.back(), writeOp);
      // Comparing inside EXPECT_TRUE keeps a failure from printing two byte strings that are each
      // longer than 100000 bytes.
      EXPECT_TRUE(encodeExpressionBytes(e) == want);
    }
    while (!levels.empty()) levels.pop_back();
  }
}

}  // namespace micheline_class_test
}  // namespace
}  // namespace tarvek::micheline
