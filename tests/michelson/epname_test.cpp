/*
 * Checks entrypoint names: their conversions to and from annotations and text, their show and JSON
 * forms, the collection of entrypoints from a parameter type, and the two-valued switch for an
 * implicit default. The conversions share one convention: the default entrypoint is held as the
 * empty name, written as default in a parameter annotation and left empty in a reference. The
 * collection tests rely on it too, since they look the default up under the empty name.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tarvek/michelson/untyped/entrypoints.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace epname_test {

using namespace tarvek::michelson::untyped;
using tarvek::util::show;
using tarvek::util::showPrec;

TEST(EpName, DefaultAndConversions) {
  EXPECT_TRUE(isDefaultEpName(EpName{""}));
  EXPECT_TRUE(isDefaultEpName(EpName{"default"}));
  EXPECT_FALSE(isDefaultEpName(EpName{"Default"}));
  EXPECT_FALSE(isDefaultEpName(EpName{" default"}));
  // A missing parameter annotation yields no entrypoint at all, whereas the annotation default
  // yields the empty name.
  EXPECT_EQ(epNameFromParamAnn(FieldAnn{""}), std::nullopt);
  EXPECT_EQ(epNameFromParamAnn(FieldAnn{"default"}), EpName{""});
  EXPECT_EQ(epNameFromParamAnn(FieldAnn{"Default"}), EpName{"Default"});
  EXPECT_EQ(epNameToParamAnn(EpName{""}), FieldAnn{"default"});
  // Both spellings of the default give the same annotation, so a round trip turns EpName default
  // into the empty name.
  EXPECT_EQ(epNameToParamAnn(EpName{"default"}), FieldAnn{"default"});
  EXPECT_THROW(epNameToParamAnn(EpName{"a b"}), tarvek::util::InternalError);
  EXPECT_EQ(epNameFromRefAnn(FieldAnn{""}).value(), EpName{""});
  // A reference to the default must be written as an empty annotation, so the word itself is
  // rejected. The match is case-sensitive, which is why DEFAULT passes on the next line.
  EXPECT_EQ(epNameFromRefAnn(FieldAnn{"default"}).error(), InEpNameBadAnnotation{FieldAnn{"default"}});
  EXPECT_EQ(epNameFromRefAnn(FieldAnn{"DEFAULT"}).value(), EpName{"DEFAULT"});
  EXPECT_EQ(epNameToRefAnn(EpName{""}), FieldAnn{""});
  EXPECT_EQ(epNameToRefAnn(EpName{"transfer"}), FieldAnn{"transfer"});
  try {
    epNameToRefAnn(EpName{"-x"});
    FAIL();
  } catch (const tarvek::util::InternalError& e) {
    // The exception carries the annotation checker's own message unchanged.
    EXPECT_EQ(std::string(e.what()), checkAnnotationText("-x").error());
  }
}

TEST(EpName, FromTextAndTexts) {
  EXPECT_EQ(epNameFromText("").value(), EpName{""});
  EXPECT_EQ(epNameFromText("a").value(), EpName{"a"});
  EXPECT_EQ(epNameFromText("default").error(), "Invalid entrypoint reference `default`");
  // The fixed prefix is 28 characters long, counting its final space; the parser's own message
  // after it is not pinned.
  EXPECT_EQ(epNameFromText("a b").error().substr(0, 28), "Failed to parse entrypoint: ");
  EXPECT_EQ(epNameArgReader("").value(), EpName{""});
  EXPECT_EQ(epNameMetavar, "ENTRYPOINT");
  EXPECT_EQ(buildEpName(EpName{""}), "<default>");
  // The name default prints as itself, so it stays distinguishable from the empty name although
  // isDefaultEpName accepts both.
  EXPECT_EQ(buildEpName(EpName{"default"}), "default");
  EXPECT_EQ(show(EpName{""}), "UnsafeEpName {unEpName = \"\"}");
  // Parentheses appear at precedence 11, that of a constructor argument, but not at 10.
  EXPECT_EQ(showPrec(11, EpName{"transfer"}), "(UnsafeEpName {unEpName = \"transfer\"})");
  EXPECT_EQ(showPrec(10, EpName{"transfer"}), "UnsafeEpName {unEpName = \"transfer\"}");
  EXPECT_EQ(show(EpName{"a\"\\"}), "UnsafeEpName {unEpName = \"a\\\"\\\\\"}");
  EXPECT_EQ(show(std::vector<EpName>{EpName{"a"}, EpName{"b"}}),
            "[UnsafeEpName {unEpName = \"a\"},UnsafeEpName {unEpName = \"b\"}]");
  InEpNameBadAnnotation e{FieldAnn{"default"}};
  EXPECT_EQ(show(e), "InEpNameBadAnnotation (UnsafeAnnotation @FieldTag \"default\")");
  EXPECT_EQ(showPrec(11, e), "(InEpNameBadAnnotation (UnsafeAnnotation @FieldTag \"default\"))");
  EXPECT_EQ(buildEpNameFromRefAnnError(InEpNameBadAnnotation{FieldAnn{""}}), "Invalid entrypoint reference ``");
}

TEST(EpName, Json) {
  std::string out;
  toEncodingEpName(out, EpName{""});
  EXPECT_EQ(out, R"({"epName":""})");
  EXPECT_EQ(tarvek::util::encodeCompact(toJSONEpName(EpName{"a\"b"})), R"({"epName":"a\"b"})");
  std::string list;
  toEncodingListEpName(list, {EpName{"a"}, EpName{"b"}});
  EXPECT_EQ(list, R"([{"epName":"a"},{"epName":"b"}])");
  auto rd = [](std::string_view t) { return tarvek::util::decodeJsonText(t, parseJSONEpName); };
  // Unknown keys are skipped, and the name is taken as it stands: default is not turned into the
  // empty name as epNameFromParamAnn would do.
  EXPECT_EQ(rd(R"({"x":1,"epName":"default"})").value(), EpName{"default"});
  EXPECT_EQ(rd(R"("a")").error(),
            "Error in $: When parsing the constructor UnsafeEpName of type "
            "Tarvek.Michelson.Untyped.Entrypoints.EpName expected Object but got String.");
  EXPECT_EQ(rd(R"({"epname":"a"})").error(),
            "Error in $: When parsing the record UnsafeEpName of type "
            "Tarvek.Michelson.Untyped.Entrypoints.EpName the key epName was not present.");
  // A key with a value of the wrong type is reported at the key's own path, while an absent key is
  // reported at the enclosing object.
  EXPECT_EQ(rd(R"({"epName":null})").error(),
            "Error in $.epName: parsing Text failed, expected String, but encountered Null");
  auto rl = [](std::string_view t) { return tarvek::util::decodeJsonText(t, parseJSONListEpName); };
  EXPECT_EQ(rl("{}").error(), "Error in $: parsing [] failed, expected Array, but encountered Object");
  EXPECT_EQ(rl(R"([{"epName":"a"},1])").error(),
            "Error in $[1]: When parsing the constructor UnsafeEpName of type "
            "Tarvek.Michelson.Untyped.Entrypoints.EpName expected Object but got Number.");
}

TEST(EpName, CollectEntrypoints) {
  Ty l = natTy(), r = intTy();
  ParameterType p = mkParameterType(mkTy(TOr(FieldAnn{"a"}, FieldAnn{"b"}, l, r)));
  auto m = collectEntrypoints(WithoutImplicitDefaultEp, p);
  EXPECT_EQ(m, (std::map<EpName, Ty>{{EpName{"a"}, l}, {EpName{"b"}, r}}));
  p.rootAnn = FieldAnn{"root"};
  // A root annotation adds an entry for the whole parameter type.
  EXPECT_EQ(collectEntrypoints(WithoutImplicitDefaultEp, p).at(EpName{"root"}), p.ty);
  // Field annotations on a pair do not name entrypoints.
  EXPECT_TRUE(collectEntrypoints(WithoutImplicitDefaultEp,
                                 mkParameterType(mkTy(TPair(FieldAnn{"x"}, {}, {}, {}, l, r)))).empty());
  // Left arm beats right arm however deep.
  Ty inner = mkTy(TOr(FieldAnn{"a"}, {}, l, unitTy()));
  ParameterType q = mkParameterType(mkTy(TOr({}, FieldAnn{"a"}, inner, r)));
  // The name a stands on the nat inside inner and on the int right arm; the nat is kept although
  // it lies one level deeper.
  EXPECT_EQ(collectEntrypoints(WithoutImplicitDefaultEp, q).at(EpName{"a"}), l);
  // An or-branch beats its own branches.
  ParameterType o = mkParameterType(mkTy(TOr(FieldAnn{"a"}, {}, inner, r)));
  EXPECT_EQ(collectEntrypoints(WithoutImplicitDefaultEp, o).at(EpName{"a"}), inner);
  auto withDefault = collectEntrypoints(WithImplicitDefaultEp, mkParameterType(natTy()));
  // With no default named in the type, the whole type is entered under the empty name.
  EXPECT_EQ(withDefault, (std::map<EpName, Ty>{{EpName{""}, natTy()}}));
  ParameterType d = mkParameterType(mkTy(TOr(FieldAnn{"default"}, {}, l, r)));
  // A branch annotated default fills the empty name with its own type, nat, so the implicit entry
  // for the whole or-type is not used.
  EXPECT_EQ(collectEntrypoints(WithImplicitDefaultEp, d).at(EpName{""}), l);
}

TEST(EpName, ImplicitDefaultSwitchEnumeration) {
  using H = HandleImplicitDefaultEp;
  const H wo = WithoutImplicitDefaultEp, wi = WithImplicitDefaultEp;
  EXPECT_LT(wo, wi);
  EXPECT_EQ(std::max(wo, wi), wi);
  EXPECT_EQ(std::min(wi, wo), wo);
  EXPECT_EQ(succHandleImplicitDefaultEp(wo), wi);
  EXPECT_EQ(predHandleImplicitDefaultEp(wi), wo);
  EXPECT_EQ(toEnumHandleImplicitDefaultEp(1), wi);
  EXPECT_EQ(fromEnumHandleImplicitDefaultEp(wi), 1);
  EXPECT_EQ(showPrec(11, wi), "WithImplicitDefaultEp");
  EXPECT_EQ(show(std::vector<H>{wo, wi}), "[WithoutImplicitDefaultEp,WithImplicitDefaultEp]");

  // Returns the message of the InternalError thrown by f. If nothing is thrown, the fixed text
  // makes the comparison fail readably; other exceptions pass through.
  auto failure = [](auto f) -> std::string {
    try {
      f();
    } catch (const tarvek::util::InternalError& e) {
      return e.what();
    }
    return "no failure";
  };
  EXPECT_EQ(failure([&] { succHandleImplicitDefaultEp(wi); }),
            "succ{HandleImplicitDefaultEp}: tried to take `succ' of last tag in enumeration");
  EXPECT_EQ(failure([&] { predHandleImplicitDefaultEp(wo); }),
            "pred{HandleImplicitDefaultEp}: tried to take `pred' of first tag in enumeration");
  EXPECT_EQ(failure([] { toEnumHandleImplicitDefaultEp(2); }),
            "toEnum{HandleImplicitDefaultEp}: tag (2) is outside of enumeration's range (0,1)");
  EXPECT_EQ(failure([] { toEnumHandleImplicitDefaultEp(-1); }),
            "toEnum{HandleImplicitDefaultEp}: tag (-1) is outside of enumeration's range (0,1)");

  using L = std::vector<H>;
  EXPECT_EQ(enumFromHandleImplicitDefaultEp(wo), (L{wo, wi}));
  EXPECT_EQ(enumFromHandleImplicitDefaultEp(wi), (L{wi}));
  // A start beyond the end gives an empty list, since this form counts upwards.
  EXPECT_EQ(enumFromToHandleImplicitDefaultEp(wi, wo), L{});
  EXPECT_EQ(enumFromToHandleImplicitDefaultEp(wo, wi), (L{wo, wi}));
  EXPECT_EQ(enumFromToHandleImplicitDefaultEp(wi, wi), (L{wi}));
  // The step from 1 to 0 is downwards and stops at the first tag, well before the limit of 10.
  EXPECT_EQ(enumFromThenHandleImplicitDefaultEp(wi, wo, 10), (L{wi, wo}));
  EXPECT_EQ(enumFromThenHandleImplicitDefaultEp(wo, wi, 10), (L{wo, wi}));
  // Equal first and second elements make a step of zero, which would repeat without end; the limit
  // cuts it to three.
  EXPECT_EQ(enumFromThenHandleImplicitDefaultEp(wi, wi, 3), (L{wi, wi, wi}));
  struct Case {
    H x, y, z;
    std::size_t limit;
    L expected;
  };
  // The sign of y minus x picks the direction, with zero counted as upwards. So wi, wi, wo is
  // empty because 1 is already past the bound 0, while wo, wo, wi never reaches its bound and ends
  // at the limit of 4.
  for (const Case& c : std::vector<Case>{{wo, wi, wo, 10, {wo}},
                                         {wi, wo, wo, 10, {wi, wo}},
                                         {wi, wi, wo, 10, {}},
                                         {wo, wo, wi, 4, {wo, wo, wo, wo}},
                                         {wo, wi, wi, 10, {wo, wi}}})
    EXPECT_EQ(enumFromThenToHandleImplicitDefaultEp(c.x, c.y, c.z, c.limit), c.expected)
        << show(c.x) << " " << show(c.y) << " " << show(c.z);
}

}  // namespace epname_test
}  // namespace
