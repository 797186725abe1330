/*
 * Checks that expChildren hands a callback the direct children of one expression, left to right,
 * and builds the result from what the callback returns, leaving the node kind, primitive name and
 * annotations alone.
 */
#include <gtest/gtest.h>

#include "tarvek/micheline/expression.hpp"

namespace {
namespace exp_children_test {

using namespace tarvek::micheline;

Exp prim(const char* n, std::vector<Exp> args, std::vector<Annotation> anns = {}) {
  return ExpPrim(MichelinePrimAp{MichelinePrimitive{n}, std::move(args), std::move(anns)});
}

TEST(ExpChildren, VisitsImmediateSubExpressionsInOrderAndRebuilds) {
  struct Case {
    Exp e;
    std::vector<Exp> visited;
  };
  // inner holds ExpInt(9), which is absent from the visited lists below, so a walk that went
  // deeper than one level would fail.
  Exp inner = ExpSeq({ExpInt(9)});
  const Case cases[] = {
      {ExpInt(1), {}},
      {ExpString("s"), {}},
      {ExpBytes({1, 2}), {}},
      {ExpSeq({}), {}},
      {prim("Unit", {}), {}},
      {ExpSeq({inner}), {inner}},
      {prim("Pair", {ExpInt(1), ExpString("a"), inner}, {AnnotationField("f")}), {ExpInt(1), ExpString("a"), inner}},
      {ExpSeq({ExpInt(1), ExpInt(2), ExpInt(3)}), {ExpInt(1), ExpInt(2), ExpInt(3)}},
  };
  for (const auto& c : cases) {
    std::vector<Exp> seen;
    Exp same = expChildren(
        [&](const Exp& x) {
          seen.push_back(x);
          return x;
        },
        c.e);
    EXPECT_EQ(seen, c.visited);
    EXPECT_EQ(same, c.e);
  }
}

TEST(ExpChildren, ResultsReplaceTheChildrenAndKeepTheRest) {
  Exp e = prim("Pair", {ExpInt(1), ExpInt(2)}, {AnnotationType("t")});
  // The counter ties each result to the call order: the first child becomes 10 and the second 11.
  int k = 0;
  Exp r = expChildren([&](const Exp&) { return ExpInt(10 + k++); }, e);
  EXPECT_EQ(r, prim("Pair", {ExpInt(10), ExpInt(11)}, {AnnotationType("t")}));
}

}  // namespace exp_children_test
}  // namespace
