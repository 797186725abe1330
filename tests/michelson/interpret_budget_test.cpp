// The value budget of a run: one string, bytes value or integer, and all of them together, are
// bounded; an instruction whose result would pass a bound fails before building it.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "interpret_test_util.hpp"
#include "support/bounds.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"

namespace tarvek::michelson::testing {
namespace {
namespace interpret_budget_test {

namespace p = parser;

// The code of a lambda of that type, from its text.
InstrP lambdaCode(T arg, T res, const std::string& code) {
  auto u = parseExpandValue(p::MSName{"test"}, code);
  if (!u) throw std::runtime_error(p::buildParserException(u.error()));
  auto v = type_check::typeCheckValue(TLambda(arg, res), *u, type_check::defaultTypeCheckOptions);
  if (!v) throw std::runtime_error(type_check::buildTcError(v.error()));
  return (*v)->lambda().code;
}

// The failure text of the run, or nothing when it succeeds or fails otherwise.
std::optional<std::string> valueLimitFailure(const ContractEnv& env, const InstrP& code, ValueP input) {
  auto r = runInstrDefaultValues(env, code, {std::move(input)});
  if (r) return std::nullopt;
  const auto* f = std::get_if<MichelsonValueLimit>(&r.error().mfwsFailed.v);
  if (!f) return std::nullopt;
  return f->text;
}

ContractEnv budgetEnv(std::uint64_t maxValue, std::uint64_t maxRun) {
  ContractEnv env = testEnv(100000);
  env.envValueBudget = ValueBudget{maxValue, maxRun};
  return env;
}

constexpr const char* kDoubling = "{ PUSH bool True ; LOOP { DUP ; CONCAT ; PUSH bool True } }";

struct BudgetCase {
  const char* name;
  T arg, res;
  std::string code;
  ValueP input;
  ValueBudget budget;
  const char* failure;  // the start of the failure text
};

TEST(InterpretBudget, OversizedResultsFailBeforeTheyAreBuilt) {
  const ValueBudget defaults{};
  ValueP unit = VUnit();
  std::string pairs;
  for (int k = 0; k < 48; ++k) pairs += "DUP ; PAIR ; ";
  const BudgetCase cases[] = {
      {"a string doubling at the default bound", TString(), TString(), kDoubling, VString(MText{"a"}), defaults,
       "Value size limit exceeded on contract execution: CONCAT would build a value of 33554432 bytes, over the "
       "limit of 16777216"},
      {"bytes doubling", TBytes(), TBytes(), kDoubling, VBytes({0}), ValueBudget{1000, defaults.maxRunBytes},
       "Value size limit exceeded on contract execution: CONCAT would build a value of 1024 bytes, over the limit "
       "of 1000"},
      {"an integer squared again and again", TInt(), TInt(),
       "{ PUSH bool True ; LOOP { DUP ; MUL ; PUSH bool True } }", VInt(Integer(std::int64_t{3})),
       ValueBudget{1 << 20, defaults.maxRunBytes},
       "Value size limit exceeded on contract execution: MUL would build a value of "},
      {"a list of strings joined", TString(), TString(), "{ DUP ; DUP ; NIL string ; SWAP ; CONS ; SWAP ; CONS ; CONCAT ; DIP { DROP } }",
       VString(MText{std::string(600, 'x')}), ValueBudget{1000, defaults.maxRunBytes},
       "Value size limit exceeded on contract execution: CONCAT would build a value of 1200 bytes, over the limit "
       "of 1000"},
      {"what the run builds in all", TString(), TString(),
       "{ DUP ; CONCAT ; DUP ; CONCAT ; DUP ; CONCAT }", VString(MText{"aaaaaaaaaa"}), ValueBudget{1000, 100},
       "Memory limit exceeded on contract execution: the values built would pass 100 bytes"},
      {"pairs of a value with itself", TUnit(), TBytes(), "{ " + pairs + "PACK }", unit, defaults,
       "Value size limit exceeded on contract execution: PAIR would build a value of 33554431 parts written out, "
       "over the limit of 16777216"},
      {"a PACK past the bound", TString(), TBytes(), "{ DUP ; PAIR ; PACK }", VString(MText{std::string(600, 'x')}),
       ValueBudget{1000, defaults.maxRunBytes},
       "Value size limit exceeded on contract execution: PACK would build a value of more than 1000 bytes"},
  };
  for (const auto& c : cases) {
    InstrP code = lambdaCode(c.arg, c.res, c.code);
    ContractEnv env = budgetEnv(c.budget.maxValueBytes, c.budget.maxRunBytes);
    // Within a cap well under what the unbounded results would take.
    auto check = [&] {
      auto text = valueLimitFailure(env, code, c.input);
      if (text && text->rfind(c.failure, 0) == 0) return true;
      std::fprintf(stderr, "%s\n", text.value_or("no value limit failure").c_str());
      return false;
    };
    TARVEK_EXPECT_WITHIN_MIB(1024, check) << c.name;
  }
}

TEST(InterpretBudget, ResultsWithinTheBoundsRun) {
  InstrP code = lambdaCode(TString(), TString(), "{ DUP ; CONCAT ; DUP ; CONCAT }");
  auto r = runInstrDefaultValues(budgetEnv(40, 60), code, {VString(MText{"aaaaaaaaaa"})});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->front()->string().unMText, std::string(40, 'a'));
  // One byte less for the run and the second CONCAT no longer fits.
  EXPECT_TRUE(valueLimitFailure(budgetEnv(40, 59), code, VString(MText{"aaaaaaaaaa"})));
}

// With no room for built values at all, an integer result runs only when both operands are sized
// to fit a word: sums and differences of operands below 2^55 in magnitude, products of operands
// below 2^31.
TEST(InterpretBudget, IntegerResultsAtTheEdgeOfAWord) {
  const std::int64_t b55 = std::int64_t{1} << 55, b31 = std::int64_t{1} << 31;
  struct Case {
    const char* code;
    std::int64_t input;
    bool runs;
  };
  const Case cases[] = {
      {"{ DUP ; ADD }", b55 - 1, true},  {"{ DUP ; ADD }", b55, false},
      {"{ DUP ; ADD }", -(b55 - 1), true}, {"{ DUP ; ADD }", -b55, false},
      {"{ DUP ; SUB }", b55 - 1, true},  {"{ DUP ; SUB }", b55, false},
      {"{ DUP ; MUL }", b31 - 1, true},  {"{ DUP ; MUL }", b31, false},
      {"{ DUP ; MUL }", -(b31 - 1), true}, {"{ DUP ; MUL }", -b31, false},
  };
  const ContractEnv env = budgetEnv(ValueBudget{}.maxValueBytes, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " on " + std::to_string(c.input));
    InstrP code = lambdaCode(TInt(), TInt(), c.code);
    auto text = valueLimitFailure(env, code, VInt(Integer(c.input)));
    if (c.runs) {
      EXPECT_FALSE(text) << *text;
      EXPECT_TRUE(runInstrDefaultValues(env, code, {VInt(Integer(c.input))}));
    } else {
      EXPECT_EQ(text, "Memory limit exceeded on contract execution: the values built would pass 0 bytes");
    }
  }
}

// Lambdas n deep, each pushing the one before (what APPLY builds in a loop).
ValueP nestedLambdas(std::size_t n) {
  T lam = TLambda(TUnit(), TUnit());
  ValueP v = makeLambda(TUnit(), TUnit(), RemFailKind::RfNormal, Nop());
  for (std::size_t k = 1; k < n; ++k)
    v = makeLambda(TUnit(), TUnit(), RemFailKind::RfNormal,
                   typed::Seq(AnnPUSH(ConstantScope{lam}, defaultAnns(InstrOp::AnnPUSH, {lam}), v), DROP()));
  return v;
}

TEST(InterpretBudget, DeeplyNestedLambdasPackOrFailOnANormalStack) {
  tarvek::test::onNormalStack([] {
    InstrP pack = plain(InstrOp::AnnPACK);
    auto fine = runInstrDefaultValues(testEnv(), pack, {nestedLambdas(900)});
    EXPECT_TRUE(fine);
    auto text = valueLimitFailure(testEnv(), pack, nestedLambdas(100000));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind("Value nesting limit exceeded on contract execution: PACK met a value nested", 0), 0u)
        << *text;
  });
}

}  // namespace interpret_budget_test
}  // namespace
}  // namespace tarvek::michelson::testing
