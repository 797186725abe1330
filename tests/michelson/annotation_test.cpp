/*
 * Checks annotations of untyped Michelson code: which characters and texts are accepted, how lists
 * and sets are trimmed, counted, joined and repeated, and how they print as source text and as
 * debug text. Most values come from three short helpers that call the constructors directly, while
 * the checked path goes through makeAnnotation, which gives either a value or a message. The block
 * at the end holds literals to the same rules at compile time, so a break there stops the build
 * instead of failing a test. The tests share no state of their own, though annotation texts are
 * interned for the whole process.
 */
#include "tarvek/michelson/untyped/annotation.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::untyped {
namespace {
namespace annotation_test {

using util::renderOneLine;
using util::show;
using util::showPrec;

// The text goes straight to the constructor, so a test can hold an odd text, such as the quote and
// backslash in DebugText, without unwrapping a result.
TypeAnn ta(const char* s) { return TypeAnn{s}; }
FieldAnn fa(const char* s) { return FieldAnn{s}; }
VarAnn va(const char* s) { return VarAnn{s}; }

TEST(Annotation, CharacterRules) {
  for (char32_t c : {U'a', U'Z', U'0', U'9', U'_'}) {
    EXPECT_TRUE(isAnnotationStartChar(c));
    EXPECT_TRUE(isAnnotationChar(c));
  }
  // These may follow a first character but not open a text. The exceptions are whole texts, "%",
  // "%%" and "@", which MakeAnnotation covers.
  for (char32_t c : {U'.', U'%', U'@'}) {
    EXPECT_FALSE(isAnnotationStartChar(c));
    EXPECT_TRUE(isAnnotationChar(c));
  }
  // The accented, Greek, Arabic-digit, superscript, fullwidth and mathematical characters are
  // letters or digits to Unicode, so a check built on Unicode classes would let them in. Only the
  // ASCII ones may pass.
  for (char32_t c : {U':', U'-', U'$', U'#', U'/', U'!', U' ', U'\t', U'\u00E9', U'\u03A3',
                     U'\u0663', U'\u00B2', U'\uFF21', U'\U0001D400'}) {
    EXPECT_FALSE(isAnnotationStartChar(c));
    EXPECT_FALSE(isAnnotationChar(c));
  }
  EXPECT_EQ(invalidAnnotationChar(U'-'), "Invalid character: '-'");
  // The offending character is put between the quotes unescaped, even when it is a quote itself.
  EXPECT_EQ(invalidAnnotationChar(U'\''), "Invalid character: '''");
  EXPECT_EQ(invalidAnnotationChar(U'\U0001F600'), "Invalid character: '\U0001F600'");
}

TEST(Annotation, MakeAnnotation) {
  for (const char* ok : {"", "%", "%%", "@", "_", "1", "a", "a1", "a.%@_9", "a.b%c@z_9"})
    EXPECT_EQ(makeAnnotation<AnnTag::VarTag>(ok)->unAnnotation, ok) << ok;
  EXPECT_TRUE(makeAnnotation<AnnTag::TypeTag>("%%").hasValue());
  // A bad first character is reported ahead of any later one, with its own wording. "%%%" is not
  // one of the accepted whole texts, so it falls back to the first-character rule, while "ab-c"
  // starts well and is reported for the '-'.
  const std::pair<const char*, const char*> bad[] = {
      {"%%%", "Invalid first character: '%'"}, {"@%", "Invalid first character: '@'"},
      {"@%%", "Invalid first character: '@'"}, {"%@", "Invalid first character: '%'"},
      {".a", "Invalid first character: '.'"},  {"ab-c", "Invalid character: '-'"},
      {"a b", "Invalid character: ' '"},       {"-a-", "Invalid first character: '-'"},
      {" a", "Invalid first character: ' '"},  {"a ", "Invalid character: ' '"},
      {"\U0001F600", "Invalid first character: '\U0001F600'"}};
  for (const auto& [text, msg] : bad)
    EXPECT_EQ(makeAnnotation<AnnTag::FieldTag>(text).error(), msg) << text;
}

TEST(Annotation, Trimming) {
  EXPECT_TRUE(dropTrailingEmptyVarAnns({}).empty());
  EXPECT_TRUE(dropTrailingEmptyVarAnns({va(""), va("")}).empty());
  // Only the empty tail goes. The empty annotation between "a" and "b" stays because annotations
  // count by position, and dropping it would make "b" the second one instead of the third.
  EXPECT_EQ(dropTrailingEmptyVarAnns({va("a"), va(""), va("b"), va(""), va("")}),
            (std::vector{va("a"), va(""), va("b")}));
  EXPECT_EQ(dropTrailingEmptyFieldAnns({fa(""), fa("x")}), (std::vector{fa(""), fa("x")}));
  // "%" is a text of one character, not an empty annotation, so trimming keeps it.
  EXPECT_EQ(dropTrailingEmptyFieldAnns({fa("%")}).size(), 1u);
  AnnotationSet s{{ta("")}, {}, {va(""), va("v")}};
  EXPECT_EQ(dropTrailingEmptyAnnotationSet(s), (AnnotationSet{{}, {}, {va(""), va("v")}}));
  // The count is taken after trimming: no types, no fields and two variables, since the empty
  // variable stands before "v".
  EXPECT_EQ(trimmedAnnotationCount(s), 2u);
  EXPECT_FALSE(isEmptyAnnotationSet(s));
  EXPECT_TRUE(isEmptyAnnotationSet(emptyAnnotationSet()));
  // Lists that hold nothing but empty annotations still make an empty set.
  EXPECT_TRUE(isEmptyAnnotationSet(AnnotationSet{{ta("")}, {fa("")}, {}}));
}

TEST(Annotation, CountsAndLookups) {
  AnnotationSet s{{ta("a"), ta("")}, {}, {va("x"), va("y"), va("z")}};
  // These counts are raw, so the trailing empty type is included. Trimming would leave one type
  // instead of two.
  EXPECT_EQ(annotationSetCounts(s), std::make_tuple(2u, 0u, 3u));
  EXPECT_EQ(firstAnnOrEmpty(std::vector<VarAnn>{}), va(""));
  // The first annotation is taken by position, not the first one with a text.
  EXPECT_EQ(firstAnnOrEmpty(std::vector{va(""), va("x")}), va(""));
  // A missing position and an empty annotation give the same answer, so callers cannot tell them
  // apart.
  EXPECT_EQ(secondAnnOrEmpty(std::vector{va("x")}), va(""));
  EXPECT_EQ(secondAnnOrEmpty(std::vector{va("x"), va("y"), va("z")}), va("y"));
  EXPECT_EQ(firstAnnotationOfTag<AnnTag::VarTag>(s), va("x"));
  EXPECT_EQ(secondAnnotationOfTag<AnnTag::TypeTag>(s), ta(""));
  EXPECT_EQ(annotationSetOfOne(ta("t")), (AnnotationSet{{ta("t")}, {}, {}}));
}

TEST(Annotation, Combination) {
  EXPECT_EQ(combineAnnotations(va(""), va("")), va(""));
  EXPECT_EQ(combineAnnotations(va("x"), va("")), va("x"));
  EXPECT_EQ(combineAnnotations(va(""), va("y")), va("y"));
  EXPECT_EQ(combineAnnotations(va("p.q"), va("r")), va("p.q.r"));
  // The dot goes only between two texts that are not empty, so the empty middle one leaves "x.y"
  // and not "x..y".
  EXPECT_EQ(concatAnnotations(std::vector{va("x"), va(""), va("y")}), va("x.y"));
  EXPECT_EQ(concatAnnotations(std::vector<VarAnn>{}), va(""));
  EXPECT_EQ(concatAnnotationsNonEmpty(va("x"), {}), va("x"));
  EXPECT_EQ(repeatAnnotation(3, va("x")), va("x.x.x"));
  EXPECT_EQ(repeatAnnotation(1, va("x")), va("x"));
  EXPECT_EQ(repeatAnnotation(2, va("")), va(""));
  // Zero is refused like a negative count, although an empty annotation might seem a natural
  // result for it.
  for (std::int64_t n : {0, -1}) {
    try {
      repeatAnnotation(n, va("x"));
      // Without this line a call that throws nothing would pass unnoticed.
      ADD_FAILURE();
    } catch (const util::InternalError& e) {
      EXPECT_STREQ(e.what(), "stimes: positive multiplier expected");
    }
  }
  AnnotationSet l{{ta("A")}, {}, {va("X")}}, r{{ta("B")}, {fa("F")}, {}};
  // Sets are joined kind by kind by appending lists. The texts are not merged with a dot, so "A"
  // and "B" remain two types.
  EXPECT_EQ(combineAnnotationSets(l, r), (AnnotationSet{{ta("A"), ta("B")}, {fa("F")}, {va("X")}}));
  EXPECT_EQ(combineAnnotationSets(l, emptyAnnotationSet()), l);
  EXPECT_EQ(combineAnnotationSets(emptyAnnotationSet(), l), l);
  EXPECT_EQ(concatAnnotationSets({}), emptyAnnotationSet());
  // Repeated annotations are kept, in the order of the operands.
  EXPECT_EQ(concatAnnotationSets({l, r, l}).asTypes, (std::vector{ta("A"), ta("B"), ta("A")}));
  EXPECT_EQ(concatAnnotationSetsNonEmpty(l, {}), l);
  EXPECT_EQ(repeatAnnotationSet(3, r).asFields, (std::vector{fa("F"), fa("F"), fa("F")}));
  EXPECT_THROW(repeatAnnotationSet(0, r), util::InternalError);
}

TEST(Annotation, Rendering) {
  EXPECT_EQ(renderOneLine(typeAnnText(ta(""))), ":");
  EXPECT_EQ(renderOneLine(fieldAnnText(fa(""))), "%");
  EXPECT_EQ(renderOneLine(varAnnText(va(""))), "@");
  EXPECT_EQ(renderOneLine(typeAnnText(ta("abc"))), ":abc");
  EXPECT_EQ(renderOneLine(fieldAnnText(fa("%"))), "%%");
  // The prefix is added to whatever the text is, so a field holding "%%" prints three percent
  // signs.
  EXPECT_EQ(renderOneLine(fieldAnnText(fa("%%"))), "%%%");
  EXPECT_EQ(renderOneLine(varAnnText(va("%%"))), "@%%");
  EXPECT_EQ(buildAnnotation(ta("abc")), ":abc");
  struct Case {
    std::vector<TypeAnn> ts;
    std::vector<FieldAnn> fs;
    std::vector<VarAnn> vs;
    const char* printed;
  };
  // Types come first, then fields, then variables. Each kind loses its empty tail, but an empty
  // annotation with a later one behind it prints as a bare prefix to hold its place: fields "" and
  // "b" give "% %b".
  const Case cases[] = {
      {{}, {}, {}, ""},
      {{ta("")}, {fa("")}, {va("")}, ""},
      {{}, {}, {va("x")}, "@x"},
      {{ta("t")}, {fa("")}, {va("v")}, ":t @v"},
      {{ta("t")}, {fa(""), fa("b")}, {va("v")}, ":t % %b @v"},
      {{}, {fa("a"), fa(""), fa("")}, {}, "%a"},
      {{ta(""), ta("t")}, {}, {}, ": :t"},
      {{}, {fa("a"), fa("b")}, {va("x"), va("y")}, "%a %b @x @y"},
  };
  for (const auto& c : cases) {
    // The document renderer and the string builder must agree on each row.
    EXPECT_EQ(renderOneLine(renderInstrAnnotations(c.ts, c.fs, c.vs)), c.printed);
    EXPECT_EQ(buildAnnotationSet(AnnotationSet{c.ts, c.fs, c.vs}), c.printed);
  }
  EXPECT_EQ(renderOneLine(renderAnyAnn(AnyAnnType(ta("t")))), ":t");
  EXPECT_EQ(renderOneLine(renderAnyAnn(AnyAnnField(fa("")))), "%");
  EXPECT_EQ(renderOneLine(renderAnyAnnList({})), "");
  EXPECT_EQ(renderOneLine(renderAnyAnnList({AnyAnnVar(va("x")), AnyAnnType(ta("t"))})), "@x :t");
  // A list of mixed annotations is neither trimmed nor sorted by kind, so two empty fields both
  // print.
  EXPECT_EQ(renderOneLine(renderAnyAnnList({AnyAnnField(fa("")), AnyAnnField(fa(""))})), "% %");
}

TEST(Annotation, DebugText) {
  EXPECT_EQ(show(ta("abc")), "UnsafeAnnotation @TypeTag \"abc\"");
  // 16 characters for the constructor name, 8 for the tag, 5 for the quoted text and 2 spaces make
  // 31.
  EXPECT_EQ(show(ta("abc")).size(), 31u);
  // Parentheses appear once the precedence passes 10, as for an argument of a constructor.
  EXPECT_EQ(showPrec(11, ta("abc")), "(UnsafeAnnotation @TypeTag \"abc\")");
  EXPECT_EQ(showPrec(10, ta("abc")), "UnsafeAnnotation @TypeTag \"abc\"");
  EXPECT_EQ(show(fa("")).size(), 29u);
  // Quotes and backslashes inside the text are printed raw, with no escaping.
  EXPECT_EQ(show(va("a\"b\\")), "UnsafeAnnotation @VarTag \"a\"b\\\"");
  EXPECT_EQ(show(std::vector{ta("a"), ta("b")}),
            "[UnsafeAnnotation @TypeTag \"a\",UnsafeAnnotation @TypeTag \"b\"]");
  EXPECT_EQ(show(AnyAnnType(ta("t"))), "AnyAnnType (UnsafeAnnotation @TypeTag \"t\")");
  EXPECT_EQ(showPrec(11, AnyAnnField(fa("x"))), "(AnyAnnField (UnsafeAnnotation @FieldTag \"x\"))");
  EXPECT_EQ(show(VarAnns(OneVarAnn{va("")})), "OneVarAnn (UnsafeAnnotation @VarTag \"\")");
  EXPECT_EQ(show(VarAnns(TwoVarAnns{va("a"), va("b")})),
            "TwoVarAnns (UnsafeAnnotation @VarTag \"a\") (UnsafeAnnotation @VarTag \"b\")");
  EXPECT_EQ(show(AnnotationSet{{}, {fa("f")}, {}}),
            "AnnotationSet {asTypes = [], asFields = [UnsafeAnnotation @FieldTag \"f\"], asVars = []}");
  EXPECT_EQ(show(std::vector{AnyAnnType(ta("t")), AnyAnnVar(va("v"))}),
            "[AnyAnnType (UnsafeAnnotation @TypeTag \"t\"),AnyAnnVar (UnsafeAnnotation @VarTag \"v\")]");
}

TEST(Annotation, Equality) {
  EXPECT_EQ(va(""), va(""));
  EXPECT_NE(va(""), va("a"));
  EXPECT_NE(va("A"), va("a"));
  // The kind is part of the value, so equal texts under different tags differ.
  EXPECT_NE(AnyAnnType(ta("x")), AnyAnnVar(va("x")));
  EXPECT_EQ(AnyAnnField(fa("x")), AnyAnnField(fa("x")));
  EXPECT_NE((AnnotationSet{{}, {fa("x")}, {}}), (AnnotationSet{{}, {}, {va("x")}}));
  EXPECT_NE((AnnotationSet{{ta("a"), ta("b")}, {}, {}}), (AnnotationSet{{ta("b"), ta("a")}, {}, {}}));
}

// Texts are held once per process: equal texts from any source share one copy, and the order
// is that of the texts, not of when they were first seen.
TEST(Annotation, InternedTexts) {
  // Built at run time so that its characters start out in a buffer of their own. Two equal
  // literals could share storage anyway, and the address check below would prove nothing.
  std::string built = std::string("inter") + "ned_" + std::to_string(42);
  VarAnn a{built}, b{std::string_view("interned_42")};
  EXPECT_EQ(a, b);
  // On char pointers EXPECT_EQ compares addresses, not characters, so this holds only when both
  // annotations use the one interned copy.
  EXPECT_EQ(a.unAnnotation.str().data(), b.unAnnotation.str().data());
  EXPECT_EQ(a.unAnnotation, "interned_42");
  EXPECT_EQ(combineAnnotations(va("interned"), va("42")).unAnnotation, "interned.42");
  EXPECT_EQ(repeatAnnotation(3, va("r")).unAnnotation, "r.r.r");

  VarAnn empty{std::string()};
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, VarAnn{});
  EXPECT_EQ(empty.unAnnotation.str(), "");

  // The text that sorts last is interned first, so an order based on first sight would fail the
  // next check.
  VarAnn late{"zz_first_seen"}, early{"aa_seen_later"};
  EXPECT_LT(early, late);
  EXPECT_LT(VarAnn{}, early);
  EXPECT_EQ(early <=> VarAnn{"aa_seen_later"}, std::strong_ordering::equal);
}

}  // namespace annotation_test
}  // namespace
}  // namespace tarvek::michelson::untyped

namespace tarvek::michelson::untyped {
namespace {
namespace annotation_test {

static_assert(isValidAnnotationLiteral(""));
static_assert(isValidAnnotationLiteral("%%") && isValidAnnotationLiteral("%") &&
              isValidAnnotationLiteral("@"));
static_assert(isValidAnnotationLiteral("a.b%c@z_9"));
static_assert(!isValidAnnotationLiteral(" a"));
static_assert(!isValidAnnotationLiteral("a "));
static_assert(!isValidAnnotationLiteral("a-b"));
// The two bytes are the UTF-8 form of an accented letter, refused here as in CharacterRules.
static_assert(!isValidAnnotationLiteral("caf\xc3\xa9"));

TEST(Annotation, Literals) {
  EXPECT_EQ(typeAnnLiteral<"">().unAnnotation, "");
  EXPECT_EQ(fieldAnnLiteral<"%%">().unAnnotation, "%%");
  EXPECT_EQ(varAnnLiteral<"a.b%c@z_9">().unAnnotation, "a.b%c@z_9");
  EXPECT_EQ((annotationLiteral<AnnTag::TypeTag, "@">()), TypeAnn{"@"});
  // Every literal accepted at compile time is accepted by makeAnnotation as well.
  for (std::string_view t : {"", "%", "%%", "@", "_1", "a.b%c@z_9"})
    EXPECT_TRUE(makeAnnotation<AnnTag::VarTag>(t).hasValue());
}

}  // namespace annotation_test
}  // namespace
}  // namespace tarvek::michelson::untyped
