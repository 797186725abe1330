/*
 * Checks that fromExpTypedT turns Micheline type expressions into typed types with annotations
 * removed, and that it fails exactly as the untyped decoder does. Successes are compared with
 * types built by hand, failures with the error fromExpUntypedTy gives for the same input.
 */
#include <gtest/gtest.h>

#include "tarvek/micheline/class_typed.hpp"

namespace {
namespace micheline_typed_type_test {

namespace mi = tarvek::micheline;
namespace ty = tarvek::michelson::typed;

mi::Exp prim(const char* name, std::vector<mi::Exp> args = {}, std::vector<mi::Annotation> anns = {}) {
  return mi::ExpPrim(mi::MichelinePrimAp{mi::MichelinePrimitive{name}, std::move(args), std::move(anns)});
}

TEST(MichelineTypedType, DecodesThroughTheUntypedTypeAndDropsAnnotations) {
  struct Case {
    mi::Exp e;
    ty::T t;
  };
  // A pair of three components nests to the right: pair int nat string becomes TPair(int,
  // TPair(nat, string)).
  const Case cases[] = {
      {prim("int", {}, {mi::AnnotationType("x")}), ty::TInt()},
      {prim("pair", {prim("int", {}, {mi::AnnotationField("a")}), prim("nat"), prim("string")}),
       ty::TPair(ty::TInt(), ty::TPair(ty::TNat(), ty::TString()))},
      {prim("or", {prim("unit", {}, {mi::AnnotationField("l")}), prim("option", {prim("bytes")})}),
       ty::TOr(ty::TUnit(), ty::TOption(ty::TBytes()))},
      {prim("big_map", {prim("address"), prim("lambda", {prim("mutez"), prim("bool")})}),
       ty::TBigMap(ty::TAddress(), ty::TLambda(ty::TMutez(), ty::TBool()))},
  };
  for (const auto& c : cases) {
    auto r = mi::fromExpTypedT(c.e);
    ASSERT_TRUE(r.hasValue()) << mi::renderFromExpError(r.error());
    EXPECT_EQ(*r, c.t);
  }
}

TEST(MichelineTypedType, FailuresAreThoseOfTheUntypedDecoder) {
  // Faults of different kinds: not a primitive, a field annotation on the outermost type, too few
  // arguments, and two type annotations.
  const mi::Exp bad[] = {
      mi::ExpInt(1),
      prim("int", {}, {mi::AnnotationField("f")}),
      prim("pair", {prim("int")}),
      prim("int", {}, {mi::AnnotationType("a"), mi::AnnotationType("b")}),
  };
  for (const auto& e : bad) {
    auto typedR = mi::fromExpTypedT(e);
    auto untypedR = mi::fromExpUntypedTy(e);
    ASSERT_FALSE(typedR.hasValue());
    ASSERT_FALSE(untypedR.hasValue());
    // Equality of the whole error covers the blamed expression along with the message.
    EXPECT_EQ(typedR.error(), untypedR.error());
  }
  EXPECT_EQ(mi::fromExpTypedT(mi::ExpInt(1)).error().message, "Expected a type");
}

}  // namespace micheline_typed_type_test
}  // namespace
