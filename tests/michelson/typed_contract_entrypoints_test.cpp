/*
 * Checks two stages of work with annotated contract parameters: validating the names in a tree of
 * or types, and finding an entrypoint by name in such a tree. The validation test sends a table
 * through check, which turns the outcome of mkParamNotes into a string. The lookup test builds
 * ParamNotes directly, with no validation first, and reads the way from the whole parameter to the
 * chosen arm as a string of L and R.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/typed/entrypoints.hpp"

namespace {
namespace typed_contract_entrypoints_test {

using namespace tarvek::michelson::typed;
using tarvek::michelson::untyped::EpName;

Notes nat() { return NTNat(TypeAnn{}); }
Notes int_() { return NTInt(TypeAnn{}); }
Notes unit() { return NTUnit(TypeAnn{}); }
Notes str() { return NTString(TypeAnn{}); }
// Each label names the arm before it and is stored in this or, not in the child. A nested or
// therefore gets its name from the or that holds it.
Notes orN(Notes l, std::string fl, Notes r, std::string fr) {
  return NTOr(TypeAnn{}, FieldAnn{fl}, FieldAnn{fr}, l, r);
}

// Yields "ok" or the rendered error, so one string comparison covers both outcomes. The root is
// the name of the parameter as a whole.
std::string check(Notes n, std::string root = "") {
  auto r = mkParamNotes(n, FieldAnn{root});
  if (r) return "ok";
  return buildParamEpError(r.error());
}

const std::string armHeader =
    "Due to presence of 'default' entrypoint, one of contract \"arms\" cannot be called: \"";

TEST(TypedParamNotes, Validation) {
  struct Case {
    const char* what;
    Notes n;
    std::string root;
    std::string expected;
  };
  // Once a default entrypoint exists, an unnamed leaf that no named or encloses is uncallable, and
  // the first such leaf from the left is reported. In "left-left-right" the leaves nat, unit and
  // str are all unnamed; nat comes first, so the path is left, left, right.
  const Case cases[] = {
      {"uncallable right-left", orN(int_(), "default", orN(nat(), "", unit(), ""), ""), "",
       armHeader + "right - left\" (in top-to-bottom order)"},
      {"inner or named", orN(int_(), "default", orN(nat(), "", unit(), ""), "x"), "", "ok"},
      {"inner arms named", orN(int_(), "default", orN(nat(), "n", unit(), "u"), ""), "", "ok"},
      {"left-right", orN(orN(int_(), "default", nat(), ""), "", unit(), "b"), "",
       armHeader + "left - right\" (in top-to-bottom order)"},
      {"left-left-right",
       orN(orN(orN(int_(), "default", nat(), ""), "", unit(), ""), "", str(), ""), "",
       armHeader + "left - left - right\" (in top-to-bottom order)"},
      {"right", orN(int_(), "default", nat(), ""), "", armHeader + "right\""},
      {"left", orN(nat(), "", int_(), "default"), "", armHeader + "left\""},
      {"root named", orN(int_(), "default", nat(), ""), "root", "ok"},
      {"dup a", orN(int_(), "a", nat(), "a"), "", "Duplicated entrypoint names: 'a'"},
      {"dup a b", orN(int_(), "b", orN(nat(), "a", orN(unit(), "b", str(), "a"), ""), ""), "",
       "Duplicated entrypoint names: 'a', 'b'"},
      {"dup default", orN(int_(), "default", nat(), "default"), "",
       "Duplicated entrypoint names: '<default>'"},
      {"root default dup", orN(int_(), "default", nat(), "x"), "default",
       "Duplicated entrypoint names: '<default>'"},
      {"root dup", orN(nat(), "a", int_(), "c"), "a", "Duplicated entrypoint names: 'a'"},
      {"dups beat arms", orN(orN(nat(), "", int_(), "a"), "", orN(unit(), "a", str(), "default"), ""),
       "", "Duplicated entrypoint names: 'a'"},
      {"unannotated", orN(int_(), "", nat(), ""), "", "ok"},
      {"no or", nat(), "", "ok"},
      {"or under option", orN(NTOption(TypeAnn{}, orN(int_(), "default", nat(), "")), "", unit(), ""),
       "", "ok"},
  };
  // Duplicates are listed once each in sorted order, although the "dup a b" row meets b first.
  // They also take precedence over an uncallable arm.
  for (const auto& c : cases) EXPECT_EQ(check(c.n, c.root), c.expected) << c.what;
  // An empty path still closes the quote but gets no order hint. The rows above show that hint for
  // two or more steps and omit it for one.
  EXPECT_EQ(buildParamEpError(ParamEpUncallableArm{{}}), armHeader + "\"");
  EXPECT_EQ(buildParamEpError(ParamEpDuplicatedNames{{EpName{"foo"}, EpName{"bar"}}}),
            "Duplicated entrypoint names: 'foo', 'bar'");
}

std::string path(const EpLiftSequence& s) {
  std::string out;
  // Steps run from the outermost or inward, so "LR" is the left arm and then the right arm inside
  // it.
  for (const auto& st : s.steps) out += st.right ? "R" : "L";
  return out;
}

TEST(TypedEntrypoints, Lookup) {
  Notes p1 = orN(nat(), "a", int_(), "b");
  ParameterScope s1{p1.type()};
  auto b = mkEntrypointCall(s1, EpName{"b"}, ParamNotes{p1, FieldAnn{}});
  ASSERT_TRUE(b);
  EXPECT_EQ(b->argNotes, int_());
  EXPECT_EQ(path(b->call.epcLiftSequence), "R");
  // The proxy stays the type of the whole parameter, while argNotes narrows to the arm that was
  // found.
  EXPECT_EQ(b->call.epcParamProxy, p1.type());

  Notes inner = orN(nat(), "a", int_(), "b");
  Notes p2 = orN(inner, "", unit(), "c");
  auto b2 = mkEntrypointCall(ParameterScope{p2.type()}, EpName{"b"}, ParamNotes{p2, FieldAnn{}});
  ASSERT_TRUE(b2);
  ASSERT_EQ(path(b2->call.epcLiftSequence), "LR");
  // A step keeps the types of both arms, not just the one taken: the outer or has the nested or on
  // its left and unit on its right.
  EXPECT_EQ(b2->call.epcLiftSequence.steps[0].l, inner.type());
  EXPECT_EQ(b2->call.epcLiftSequence.steps[0].r, TUnit());
  EXPECT_EQ(b2->call.epcLiftSequence.steps[1].l, TNat());

  auto root = mkEntrypointCall(ParameterScope{TNat()}, EpName{"root"},
                               ParamNotes{nat(), FieldAnn{"root"}});
  ASSERT_TRUE(root);
  EXPECT_EQ(path(root->call.epcLiftSequence), "");
  EXPECT_EQ(root->argNotes, nat());

  ParamNotes plain{nat(), FieldAnn{}};
  EXPECT_FALSE(mkEntrypointCall(ParameterScope{TNat()}, EpName{"x"}, plain));
  // With no arm called default, the whole parameter is the argument. This lookup therefore returns
  // a call directly, with no failure case to test.
  auto def = mkDefEntrypointCall(ParameterScope{TNat()}, plain);
  EXPECT_EQ(def.call.epcName, EpName{});
  EXPECT_EQ(path(def.call.epcLiftSequence), "");

  Notes p3 = orN(unit(), "default", nat(), "x");
  auto d3 = mkDefEntrypointCall(ParameterScope{p3.type()}, ParamNotes{p3, FieldAnn{}});
  EXPECT_EQ(path(d3.call.epcLiftSequence), "L");
  EXPECT_EQ(d3.argNotes, unit());
  // The root and the left arm are both called default here, and the root wins, which leaves no
  // steps. mkParamNotes rejects the same clash in the "root default dup" row.
  auto d4 = mkDefEntrypointCall(ParameterScope{p3.type()}, ParamNotes{p3, FieldAnn{"default"}});
  EXPECT_EQ(path(d4.call.epcLiftSequence), "");

  // Names differing only in case are distinct: "a" must skip the left arm "A" and end on the
  // right.
  Notes p5 = orN(nat(), "A", int_(), "a");
  auto a5 = mkEntrypointCall(ParameterScope{p5.type()}, EpName{"a"}, ParamNotes{p5, FieldAnn{}});
  ASSERT_TRUE(a5);
  EXPECT_EQ(path(a5->call.epcLiftSequence), "R");

  // Both "default" and the empty name select the default entrypoint, which exists even for a
  // parameter without annotations.
  EXPECT_TRUE(entrypointCallByName(ParameterScope{TNat()}, EpName{"default"}, plain));
  EXPECT_TRUE(entrypointCallByName(ParameterScope{TNat()}, EpName{""}, plain));
  EXPECT_FALSE(entrypointCallByName(ParameterScope{TNat()}, EpName{"x"}, plain));
}

}  // namespace typed_contract_entrypoints_test
}  // namespace
