/*
 * Checks how nested instruction sequences are spliced into the code around them: one layer at a
 * time in an op list, then inside instructions and pushed lambdas. Small builders make the ops,
 * sequences and source-position wrappers, and results are compared by value. A wrapper counts as a
 * layer of its own.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/untyped/splice.hpp"

namespace {
namespace untyped_splice_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::untyped;
using Op = ExpandedOp;
using I = InstrAbstract<Op>;

Op prim(I i) { return PrimExOp(std::move(i)); }
Op a() { return prim(DROP<Op>{}); }
Op b() { return prim(SWAP<Op>{}); }
Op c() { return prim(UNIT<Op>{}); }
Op seq(std::vector<Op> ops) { return SeqExOp(std::move(ops)); }
Op at(Op op) { return WithSrcExOp(ErrorSrcPos{SrcPos(1, 2)}, std::move(op)); }
I dip(std::vector<Op> ops) { return DIP<Op>{std::move(ops)}; }

// One call removes one layer per top-level element, so at(at(b())) becomes at(b()) and
// at(seq(...)) still holds its sequence afterwards.
TEST(Splice, OneLevelFromTheFront) {
  struct Case {
    std::vector<Op> in, out;
  };
  const Case cases[] = {
      {{}, {}},
      {{b(), seq({})}, {b()}},
      {{at(seq({a(), b()}))}, {seq({a(), b()})}},
      {{seq({seq({a()})})}, {seq({a()})}},
      {{a(), at(at(b())), seq({b(), at(c())})}, {a(), at(b()), b(), at(c())}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(spliceNestedSeqs(k.in), k.out);
    EXPECT_EQ(spliceOps(k.in), k.out);
  }
}

// Position decides how many layers go: at(seq({b()})) loses only its wrapper at index 0 but both
// layers at index 1, and three layers go at index 2.
TEST(Splice, NestedCodeOfFlattenedInstructions) {
  struct Case {
    const char* name;
    std::vector<Op> block, spliced;
  };
  const Case cases[] = {
      {"a wrapped sequence after an op", {a(), at(seq({b()}))}, {a(), b()}},
      {"a wrapped sequence alone is spliced once", {at(seq({b()}))}, {seq({b()})}},
      {"inner sequences first", {seq({a(), seq({b()})})}, {a(), b()}},
      {"later elements pass more times", {c(), a(), at(at(seq({b()})))}, {c(), a(), b()}},
      {"plain code unchanged", {a(), b(), c()}, {a(), b(), c()}},
  };
  for (const auto& k : cases) {
    // The trailing empty sequence yields no instruction, so only the DIP is left.
    auto flat = flattenToInstrs(at(seq({prim(dip(k.block)), seq({})})));
    ASSERT_EQ(flat.size(), 1u) << k.name;
    EXPECT_EQ(flat[0], dip(k.spliced)) << k.name;
  }
  // Sequences flatten into their instructions, each rewritten.
  auto flat = flattenToInstrs(at(seq({a(), seq({prim(dip({seq({b(), seq({c()})})}))})})));
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_EQ(flat[0], I(DROP<Op>{}));
  EXPECT_EQ(flat[1], dip({b(), c()}));
  EXPECT_TRUE(flattenToInstrs(seq({})).empty());
}

// The first op stays as written, even a wrapped sequence; splicing starts with the second.
TEST(Splice, LambdaCodeKeepsItsHeadAndSplicesItsTail) {
  auto push = [](std::vector<Op> code) {
    return I(PUSH<Op>{{}, mkTy(TLambda(unitTy(), unitTy())), ValueLambda<Op>(std::move(code))});
  };
  EXPECT_EQ(spliceRewrite(push({a(), seq({b()})})), push({a(), b()}));
  EXPECT_EQ(spliceRewrite(push({at(seq({b()})), c()})), push({at(seq({b()})), c()}));
}

}  // namespace untyped_splice_test
}  // namespace
