// Where typed trees live: the nodes of a tree in their regions, freed with them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/fixtures.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/util/node_region.hpp"

namespace {
namespace typed_instr_layout_test {

using namespace tarvek::michelson::typed;
namespace m = tarvek::michelson;
namespace p = tarvek::michelson::parser;
namespace tc = tarvek::michelson::type_check;
using tarvek::util::NodeRegion;

// A fresh region for what the test builds, so that the counts below see only it.
struct Fresh {
  Fresh() { NodeRegion::rotate(); }
  ~Fresh() { NodeRegion::rotate(); }
};

// The regions alive once the thread's current one is let go.
std::size_t regionsNow() {
  NodeRegion::rotate();
  return NodeRegion::liveRegions();
}

TEST(TypedInstrLayout, ANodeKeepsItsTreeAndTheTreeGoesWithTheLastHandle) {
  const std::size_t before = regionsNow();
  InstrP tree;
  {
    Fresh f;
    tree = Seq(AnnUNIT(annsOf({})), Seq(DROP(), AnnUNIT(annsOf({}))));
  }
  EXPECT_EQ(NodeRegion::liveRegions(), before + 1);
  InstrP child = tree->c2;  // a child taken out keeps the whole region
  tree.reset();
  EXPECT_EQ(NodeRegion::liveRegions(), before + 1);
  EXPECT_EQ(child->op, InstrOp::Seq);
  EXPECT_EQ(child->c1->op, InstrOp::DROP);
  child.reset();
  EXPECT_EQ(NodeRegion::liveRegions(), before);
}

TEST(TypedInstrLayout, NodesAreLaidOutInBuildOrder) {
  Fresh f;
  InstrP a = AnnUNIT(annsOf({}));
  InstrP b = WithLoc(m::ErrorSrcPos{{1, 2}}, a);
  InstrP c = Seq(a, b);
  EXPECT_EQ(NodeRegion::of(a.get()), NodeRegion::of(c.get()));
  EXPECT_LT(a.get(), b.get());
  EXPECT_LT(b.get(), c.get());
}

// A tree that links to another region's nodes keeps that region.
TEST(TypedInstrLayout, ALinkToAnotherRegionKeepsIt) {
  const std::size_t before = regionsNow();
  InstrP outer;
  {
    InstrP inner;
    {
      Fresh f;
      inner = AnnUNIT(annsOf({}));
    }
    Fresh f;
    outer = Nested(inner);
  }
  EXPECT_EQ(NodeRegion::liveRegions(), before + 2);
  EXPECT_EQ(outer->c1->op, InstrOp::AnnUNIT);
  outer.reset();
  EXPECT_EQ(NodeRegion::liveRegions(), before);
}

// Lambdas pushing lambdas, as APPLY nests them: no region keeps itself, and a deep nest is
// freed without recursion.
TEST(TypedInstrLayout, PushedLambdasNestWithoutCyclesOrRecursion) {
  const std::size_t before = regionsNow();
  {
    T lam = TLambda(TUnit(), TUnit());
    ValueP v = makeLambda(TUnit(), TUnit(), RemFailKind::RfNormal, Nop());
    for (int k = 0; k < 20000; ++k) {
      InstrP body = Seq(DROP(), AnnPUSH(ConstantScope{lam}, annsOf({}), v));
      v = makeLambda(TUnit(), lam, RemFailKind::RfNormal, body);
    }
    NodeRegion::rotate();
    EXPECT_GT(NodeRegion::liveRegions(), before);
  }
  EXPECT_EQ(NodeRegion::liveRegions(), before);
}

TEST(TypedInstrLayout, ALongSequenceIsFreedAtOnce) {
  const std::size_t before = NodeRegion::liveBytes();
  {
    Fresh f;
    InstrP acc = Nop();
    for (int k = 0; k < 300000; ++k) acc = Seq(WithLoc(m::ErrorSrcPos{{1, 2}}, AnnUNIT(annsOf({}))), acc);
  }
  EXPECT_EQ(NodeRegion::liveBytes(), before);
}

// An annotation list of a node's own sits in a region that the node keeps: built outside any
// scope, across the ends of many loose regions, each node still reads its list, and a list held
// only by a node taken into a new region (a pushed lambda) lives on with that node.
TEST(TypedInstrLayout, AnOwnAnnotationListLivesAsLongAsItsNode) {
  const Anns expected = mkAnns({annElem(VarAnn{"x"}), annElem(FieldAnn{"f"})});
  for (int k = 0; k < 5000; ++k) {
    InstrP i = AnnCAR(mkAnns({annElem(VarAnn{"x"}), annElem(FieldAnn{"f"})}));
    ASSERT_EQ(i->annList(), expected) << k;
    EXPECT_EQ(NodeRegion::of(i->anns), NodeRegion::of(i.get()));
  }
  const std::size_t before = regionsNow();
  {
    T lam = TLambda(TUnit(), TUnit());
    InstrP push;
    {
      Fresh f;
      push = AnnPUSH(ConstantScope{lam}, defaultAnns(InstrOp::AnnPUSH, {lam}),
                     makeLambda(TUnit(), TUnit(), RemFailKind::RfNormal, Nop()));
    }
    EXPECT_EQ(push->annList(), defaultAnns(InstrOp::AnnPUSH, {lam}));
  }
  EXPECT_EQ(regionsNow(), before);
}

// A typechecked contract sits in one region, which goes with the contract.
TEST(TypedInstrLayout, AContractsTreeGoesWithTheContract) {
  auto dir = tarvek::test::fixturesDir();
  if (!dir) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  const std::string text = tarvek::test::readFile(*dir / "mini_scenarios" / "fa12_reference.tz");
  auto c = m::parseExpandContract(p::MSFile{"fa12_reference.tz"}, text);
  ASSERT_TRUE(c.hasValue());
  const std::size_t regions = regionsNow();
  const std::size_t bytes = NodeRegion::liveBytes();
  {
    auto r = tc::typeCheckContract(*c, tc::defaultTypeCheckOptions);
    ASSERT_TRUE(r.hasValue());
    EXPECT_EQ(NodeRegion::liveRegions(), regions + 1);
    EXPECT_GT(NodeRegion::liveBytes(), bytes);
  }
  EXPECT_EQ(NodeRegion::liveRegions(), regions);
  EXPECT_EQ(NodeRegion::liveBytes(), bytes);
}

}  // namespace typed_instr_layout_test
}  // namespace
