// A value an instruction rebuilds from parts carries the type of its new parts: UPDATE n may
// give a field of a comb a value of another type, and what reads the value's type (the options
// and pairs built on it, PACK, DUP's copies of big maps) sees the new one.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "interpret_test_util.hpp"
#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::testing {
namespace {
namespace interpret_rebuilt_types_test {

namespace p = parser;

ValueP I(std::int64_t n) { return VInt(Integer(n)); }
ValueP N(std::int64_t n) { return VNat(Integer(n)); }
ValueP S(std::string s) { return VString(MText{std::move(s)}); }

// The lambda of that type and code, run on the input: the stack it leaves.
std::vector<ValueP> run(T arg, T res, const std::string& code, ValueP input) {
  auto u = parseExpandValue(p::MSName{"test"}, code);
  if (!u) throw std::runtime_error(p::buildParserException(u.error()));
  auto v = type_check::typeCheckValue(TLambda(arg, res), *u, type_check::defaultTypeCheckOptions);
  if (!v) throw std::runtime_error(type_check::buildTcError(v.error()));
  auto r = runInstrDefaultValues(testEnv(), (*v)->lambda().code, {std::move(input)});
  if (!r) throw std::runtime_error(util::show(r.error()));
  return r.value();
}

// (1, 4, 2, Unit), the comb of nat nat nat unit.
ValueP comb() { return VPair(N(1), VPair(N(4), VPair(N(2), VUnit()))); }
T combT() { return TPair(TNat(), TPair(TNat(), TPair(TNat(), TUnit()))); }

TEST(InterpretRebuiltTypes, UpdateNGivesTheCombTheTypesOfItsNewFields) {
  struct Case {
    const char* code;
    T res;
    ValueP out;
  };
  const Case cases[] = {
      {"{ PUSH int 2 ; UPDATE 1 }", TPair(TInt(), TPair(TNat(), TPair(TNat(), TUnit()))),
       VPair(I(2), VPair(N(4), VPair(N(2), VUnit())))},
      {"{ PUSH string \"x\" ; UPDATE 3 }", TPair(TNat(), TPair(TString(), TPair(TNat(), TUnit()))),
       VPair(N(1), VPair(S("x"), VPair(N(2), VUnit())))},
      {"{ PUSH string \"toto\" ; UPDATE 5 }", TPair(TNat(), TPair(TNat(), TPair(TString(), TUnit()))),
       VPair(N(1), VPair(N(4), VPair(S("toto"), VUnit())))},
      {"{ PUSH bytes 0x01 ; UPDATE 6 }", TPair(TNat(), TPair(TNat(), TPair(TNat(), TBytes()))),
       VPair(N(1), VPair(N(4), VPair(N(2), VBytes({1}))))},
      // A whole tail, by one of another shape.
      {"{ PUSH int 7 ; UPDATE 2 }", TPair(TNat(), TInt()), VPair(N(1), I(7))},
      {"{ PUSH (pair int int) (Pair 8 9) ; UPDATE 4 }", TPair(TNat(), TPair(TNat(), TPair(TInt(), TInt()))),
       VPair(N(1), VPair(N(4), VPair(I(8), I(9))))},
      {"{ PUSH int 0 ; UPDATE 0 }", TInt(), I(0)},
      // A field given a value of its own type keeps the comb's type.
      {"{ PUSH nat 5 ; UPDATE 3 }", combT(), VPair(N(1), VPair(N(5), VPair(N(2), VUnit())))},
      // What the next instructions build on it: a pair, an option.
      {"{ PUSH int 2 ; UPDATE 1 ; PUSH string \"toto\" ; UPDATE 5 ; PUSH bytes 0x01 ; UPDATE 6 ; SOME }",
       TOption(TPair(TInt(), TPair(TNat(), TPair(TString(), TBytes())))),
       VOption(TPair(TInt(), TPair(TNat(), TPair(TString(), TBytes()))),
               VPair(I(2), VPair(N(4), VPair(S("toto"), VBytes({1})))))},
      {"{ PUSH int 2 ; UPDATE 1 ; UNIT ; PAIR }", TPair(TUnit(), TPair(TInt(), TPair(TNat(), TPair(TNat(), TUnit())))),
       VPair(VUnit(), VPair(I(2), VPair(N(4), VPair(N(2), VUnit()))))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<ValueP> out = run(combT(), c.res, c.code, comb());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->type, c.res) << buildT(out[0]->type);
    EXPECT_TRUE(eqValueAnyType(*out[0], *c.out)) << showValue(*out[0]);
  }
}

// PACK reads the type of what it packs: a field that held an operation and now holds an int
// packs as the int it holds.
TEST(InterpretRebuiltTypes, PackReadsTheNewType) {
  std::vector<ValueP> updated =
      run(TNat(), TBytes(), "{ NONE key_hash ; SET_DELEGATE ; PAIR ; PUSH int 1 ; UPDATE 1 ; PACK }", N(3));
  std::vector<ValueP> built = run(TNat(), TBytes(), "{ PUSH int 1 ; PAIR ; PACK }", N(3));
  ASSERT_EQ(updated.size(), 1u);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_TRUE(eqValue(*updated[0], *built[0])) << showValue(*updated[0]) << " " << showValue(*built[0]);
}

// DUP copies the big maps a value holds under fresh identifiers, found by the value's type: a
// big map put into a field of another type is copied too.
TEST(InterpretRebuiltTypes, DupCopiesABigMapPutInByUpdateN) {
  T res = TPair(TPair(TBigMap(TNat(), TNat()), TNat()), TPair(TBigMap(TNat(), TNat()), TNat()));
  std::vector<ValueP> out =
      run(TNat(), res, "{ UNIT ; PAIR ; EMPTY_BIG_MAP nat nat ; UPDATE 1 ; DUP ; PAIR }", N(3));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->type, res) << buildT(out[0]->type);
  const auto& a = out[0]->left()->left()->bigMap().id;
  const auto& b = out[0]->right()->left()->bigMap().id;
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
}

}  // namespace interpret_rebuilt_types_test
}  // namespace
}  // namespace tarvek::michelson::testing
