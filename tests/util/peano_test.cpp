/*
 * Checks unary numbers as plain Nat, as singleton SingNat and as PeanoNatural, which pairs a
 * singleton with an ordinary number, and then a constraint wrapper and comparisons of values that
 * carry an index. The number tests convert between the forms and pin their debug texts, orderings
 * and failed matches. The last tests pass in callbacks that count or record their calls, which
 * fixes the order of the comparisons and the moment a delayed singleton is made. Two more headers
 * are included further down, right before the tests that need them.
 */
#include "tarvek/util/peano.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tarvek/util/constrained.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/peano_natural.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace peano_test {

using namespace tarvek::util;

struct PrecCase {
  std::uint64_t n;
  int prec;
  const char* sing;
  const char* nat;
  const char* pn;
};

TEST(Peano, DebugTexts) {
  // Parentheses start at precedence 11 and go only around a text with arguments: 0 stays "SZ" at
  // 11, while 1 turns from "SS SZ" at 10 into "(SS SZ)". PN has two arguments, so even zero is
  // wrapped there.
  const PrecCase cases[] = {
      {0, 0, "SZ", "Z", "PN SZ 0"},
      {0, 11, "SZ", "Z", "(PN SZ 0)"},
      {1, 10, "SS SZ", "S Z", "PN (SS SZ) 1"},
      {1, 11, "(SS SZ)", "(S Z)", "(PN (SS SZ) 1)"},
      {2, 0, "SS (SS SZ)", "S (S Z)", "PN (SS (SS SZ)) 2"},
      {2, 11, "(SS (SS SZ))", "(S (S Z))", "(PN (SS (SS SZ)) 2)"},
      {3, 0, "SS (SS (SS SZ))", "S (S (S Z))", "PN (SS (SS (SS SZ))) 3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(showPrec(c.prec, someSingNat(c.n)), c.sing);
    EXPECT_EQ(showPrec(c.prec, fromSingNat(someSingNat(c.n))), c.nat);
    EXPECT_EQ(showPrec(c.prec, peanoNatural(c.n)), c.pn);
  }
  EXPECT_EQ(show(std::vector<Nat>{Z, S(Z)}), "[Z,S Z]");
  EXPECT_EQ(show(std::vector<PeanoNatural>{peanoZero, peanoOne}), "[PN SZ 0,PN (SS SZ) 1]");
  EXPECT_EQ(show(std::vector<PeanoNatural>{}), "[]");
}

TEST(Peano, ConversionsAndDecisions) {
  EXPECT_EQ(peanoToNatural(fromSingNat(someSingNat(3))), 3u);
  EXPECT_EQ(toSingNat(Z), SZ);
  EXPECT_EQ(fromSingNat(toSingNat(S(S(Z)))), S(S(Z)));
  EXPECT_TRUE(decideEqPeano(SZ, SZ));
  EXPECT_FALSE(decideEqPeano(SS(SZ), SZ));
  EXPECT_FALSE(decideEqPeano(SS(SS(SZ)), SS(SZ)));
  EXPECT_TRUE(testEqualityPeano(SS(SZ), SS(SZ)).has_value());
  EXPECT_EQ(addPeanoSing(SS(SZ), SS(SZ)), SS(SS(SZ)));
  EXPECT_FALSE(peanoGreaterThan(SZ, SZ));
  EXPECT_TRUE(peanoGreaterThan(SS(SZ), SZ));
  EXPECT_TRUE(peanoGreaterOrEqual(SZ, SZ));
  // Zero has no predecessor and gives an empty result instead of wrapping round or throwing.
  EXPECT_FALSE(peanoPredecessor(SZ).has_value());
  EXPECT_EQ(peanoPredecessor(SS(SZ)), SZ);
}

TEST(Peano, StackLengthChecks) {
  EXPECT_FALSE(checkLongerThan(0, SZ));
  EXPECT_TRUE(checkLongerThan(1, SZ));
  // Strictly longer: with 2 on the left the check holds for one and fails for two. The same-length
  // form below also accepts equal numbers.
  EXPECT_TRUE(checkLongerThan(2, SS(SZ)));
  EXPECT_FALSE(checkLongerThan(2, SS(SS(SZ))));
  EXPECT_TRUE(checkLongerOrSameLength(0, SZ));
  EXPECT_FALSE(checkLongerOrSameLength(0, SS(SZ)));
  EXPECT_TRUE(checkLongerOrSameLength(1, SS(SZ)));
  EXPECT_FALSE(checkLongerOrSameLength(1, SS(SS(SZ))));
}

TEST(PeanoNatural, Views) {
  EXPECT_EQ(peanoNaturalFromSingNat(SZ), peanoZero);
  EXPECT_EQ(peanoNaturalValue(peanoNaturalFromSingNat(someSingNat(3))), 3u);
  EXPECT_EQ(addPeanoNaturals(peanoOne, peanoOne), peanoTwo);
  EXPECT_EQ(matchPeanoSucc(peanoOne), peanoZero);
  EXPECT_FALSE(matchPeanoSucc(peanoZero).has_value());
  EXPECT_TRUE(matchPeanoZero(peanoZero));
  // PN takes a singleton and a number that disagree, and such pairs show what a match reads. Here
  // the singleton is zero, but the number 5 makes the match fail.
  EXPECT_FALSE(matchPeanoZero(PN(SZ, 5)));
  EXPECT_TRUE(matchPeanoOne(peanoOne));
  EXPECT_FALSE(matchPeanoOne(PN(SS(SZ), 2)));
  EXPECT_TRUE(matchPeanoTwo(peanoTwo));
  EXPECT_FALSE(matchPeanoTwo(peanoOne));
  EXPECT_EQ(peanoSucc(peanoOne), peanoTwo);
  // A number of 0 beside the singleton for one is reported as an internal error, not as a plain
  // "no match".
  EXPECT_THROW(matchPeanoOne(PN(SS(SZ), 0)), InternalError);
  // Equality looks at both fields, the proof only at the singletons.
  EXPECT_FALSE(PN(SS(SZ), 1) == PN(SS(SZ), 7));
  EXPECT_TRUE(testEqualityPeanoNatural(PN(SS(SZ), 1), PN(SS(SZ), 7)).has_value());
}

TEST(Constrained, TextAndComparisons) {
  Constrained<int> a(-3), b(4);
  // The held value is shown as an argument, which is why a negative number gets its own
  // parentheses and 4 does not.
  EXPECT_EQ(show(a), "Constrained (-3)");
  EXPECT_EQ(showPrec(10, b), "Constrained 4");
  EXPECT_EQ(showPrec(11, b), "(Constrained 4)");
  EXPECT_EQ(show(std::vector<Constrained<int>>{}), "[]");
  EXPECT_TRUE(a < b);
  EXPECT_EQ(a, Constrained<int>(-3));
  // The callback receives the constraint first and the value second. Mapping wraps the result
  // again, 4 * 2 giving a Constrained 8, while withConstrained hands back the bare result.
  auto m = mapConstrained([](NullConstraint, int v) { return v * 2; }, b);
  EXPECT_EQ(m.value, 8);
  EXPECT_EQ(withConstrained(a, [](NullConstraint, int v) { return v; }), -3);
}

}  // namespace peano_test
}  // namespace

#include "tarvek/util/instances.hpp"

namespace {
namespace peano_test {

TEST(PeanoNatural, RendersItsNumber) {
  using namespace tarvek::util;
  // A number is a single word, so it gets no parentheses even in a context that asks for them.
  EXPECT_EQ(printDocument(false, toDoc(parensNeeded, peanoTwo)), "2");
  EXPECT_EQ(printDocument(true, toDoc(parensNotNeeded, peanoNatural(12))), "12");
  EXPECT_TRUE(isPrintable(peanoZero));
  // Thirty digits do not fit in 64 bits, so this value has to be built from text through
  // mpz_class.
  EXPECT_EQ(buildNatural(mpz_class("123456789012345678901234567890")), "123456789012345678901234567890");
  EXPECT_EQ(buildNatural(std::uint64_t{0}), "0");
}

}  // namespace peano_test
}  // namespace

#include "tarvek/util/sing.hpp"

namespace {
namespace peano_test {

TEST(Sing, NamingAndComparisons) {
  using namespace tarvek::util;
  EXPECT_EQ(singletonTypeName("Color"), "SingColor");
  // Everything up to the last dot is dropped before the prefix is added.
  EXPECT_EQ(singletonTypeName("Tarvek.Util.Peano.Nat"), "SingNat");
  EXPECT_EQ(singletonConstructorName("Red"), "SRed");
  EXPECT_EQ(singletonConstructorName("Data.Blue"), "SBlue");
  EXPECT_EQ(castBySingletons(SS(SZ), SS(SZ), 4), 4);
  EXPECT_FALSE(castBySingletons(SZ, SS(SZ), 4).has_value());
  // The values are equal, yet different indices alone make the answer false.
  EXPECT_FALSE(equalAcrossIndex(SZ, SS(SZ), 1, 1));
  EXPECT_TRUE(equalAcrossIndex(SZ, SZ, 1, 1));
  EXPECT_FALSE(matchAcrossIndex(SZ, SZ, 1, 2).has_value());
  EXPECT_TRUE(matchAcrossIndex(SZ, SZ, 2, 2).has_value());
}

TEST(Sing, ComparisonsAcrossSeveralIndices) {
  using namespace tarvek::util;
  // Counts how often each test is asked, to show the order and the early stop.
  struct Counted {
    int v;
    int* asked;
    // Counts through a pointer because the operator is const and because copies of a value must
    // add to the same counter. Only the left operand counts, so one comparison adds one.
    bool operator==(const Counted& o) const {
      ++*asked;
      return v == o.v;
    }
  };
  int valueAsked = 0;
  std::vector<char> decided;
  // The returned callback notes its name before it answers. It holds the name by value, since the
  // parameter is gone once decide returns.
  auto decide = [&](char name) {
    return [&decided, name](SingNat a, SingNat b) {
      decided.push_back(name);
      return decideEqPeano(a, b);
    };
  };
  const Counted one{1, &valueAsked}, alsoOne{1, &valueAsked}, two{2, &valueAsked};
  const SingNat z = SZ, s = SS(SZ);

  EXPECT_FALSE(equalAcrossIndices2(z, s, z, z, decide('a'), decide('b'), one, alsoOne));
  EXPECT_EQ(decided, std::vector<char>{'a'});  // the second decision is not asked
  EXPECT_EQ(valueAsked, 0);
  decided.clear();
  EXPECT_TRUE(equalAcrossIndices2(z, z, s, s, decide('a'), decide('b'), one, alsoOne));
  EXPECT_EQ(decided, (std::vector<char>{'a', 'b'}));
  EXPECT_EQ(valueAsked, 1);
  EXPECT_FALSE(equalAcrossIndices2(z, z, s, s, one, two));

  decided.clear();
  valueAsked = 0;
  // Only the third pair differs, so all three decisions are asked and the values are still not
  // compared.
  EXPECT_FALSE(equalAcrossIndices3(z, z, s, s, z, s, decide('a'), decide('b'), decide('c'), one, alsoOne));
  EXPECT_EQ(decided, (std::vector<char>{'a', 'b', 'c'}));
  EXPECT_EQ(valueAsked, 0);
  EXPECT_TRUE(equalAcrossIndices3(z, z, s, s, z, z, one, alsoOne));

  const TypeIdentity nat{1, 2}, other{1, 3};
  decided.clear();
  EXPECT_FALSE(equalAcrossTypeAndIndices(nat, other, z, z, z, z, decide('a'), decide('b'), one, alsoOne));
  EXPECT_TRUE(decided.empty());  // the types are compared first
  EXPECT_TRUE(equalAcrossTypeAndIndices(nat, nat, z, z, s, s, one, alsoOne));
  EXPECT_FALSE(equalAcrossTypeAndIndices(nat, nat, z, z, s, z, one, alsoOne));
}

TEST(Sing, AppliedSingletonIsMadeOnceAndShared) {
  using namespace tarvek::util;
  int applied = 0;
  SingIOne<SingNat, SingNat> succ{[&](const SingNat& n) {
    ++applied;
    return SS(n);
  }};
  auto runner = applySingIOne(succ, SS(SZ));
  EXPECT_EQ(applied, 0);  // not before a run needs it
  // Copied before either runner has run, so the count of 1 below shows that both share one pending
  // result. SS turns one into two: the first run reads 2, and the copy adds 1 and gets 3.
  auto copy = runner;
  EXPECT_EQ(runner([](const SingNat& n) { return n.count; }), 2u);
  EXPECT_EQ(copy([](const SingNat& n) { return n.count + 1; }), 3u);
  EXPECT_EQ(applied, 1);
}

}  // namespace peano_test
}  // namespace
