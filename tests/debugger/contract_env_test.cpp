// The chain environment of a launch.
#include <gtest/gtest.h>

#include "tarvek/debugger/dap/contract_env.hpp"
#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/util/json.hpp"

namespace {
namespace contract_env_test {

using namespace tarvek::debugger::dap;
namespace m = tarvek::michelson;
namespace t = tarvek::michelson::typed;

// Parses and decodes launch arguments. A decoding error is recorded as a test failure and yields
// nullopt, which buildContractEnv accepts as no arguments, so the calling test carries on with
// defaults.
std::optional<TarvekContractEnvArguments> env(const std::string& json) {
  auto r = decodeJsonValue(readTarvekContractEnvArguments, tarvek::util::parseJson(json).value());
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return r ? std::optional(r.value()) : std::nullopt;
}

TEST(ContractEnv, Defaults) {
  auto contract = std::make_shared<const t::Contract>();
  // Absent arguments and an empty object must give the same environment, so every expectation runs
  // for both.
  for (const auto& args : {std::optional<TarvekContractEnvArguments>(), env("{}")}) {
    m::ContractEnv e = buildContractEnv(args, contract, t::VUnit());
    EXPECT_EQ(e.envBalance.unMutez, 1000000u);
    EXPECT_EQ(e.envAmount.unMutez, 0u);
    EXPECT_EQ(e.envLevel, t::Integer(10000));
    EXPECT_EQ(e.envStepBudget.unRemainingSteps, 10000u);
    EXPECT_EQ(e.envValueBudget, m::ValueBudget{});
    EXPECT_EQ(e.envChainId, tarvek::tezos::dummyChainId());
    EXPECT_EQ(e.envSource.value, defaultImplicitAddress());
    EXPECT_EQ(e.envSender.value, e.envSource.value);
    EXPECT_EQ(e.envSelf, defaultContractAddress());
    // An assertion, because the lines below dereference begin(), which an empty map does not
    // allow.
    ASSERT_EQ(e.envVotingPowers.size(), 1u);
    EXPECT_EQ(e.envVotingPowers.begin()->second, t::Integer(100));
    // The runtime's placeholder accounts; the delegate is not the source.
    EXPECT_EQ(e.envSelf, m::runtime::dummySelfAddress());
    EXPECT_EQ(e.envSource.value, m::runtime::genesisAddress());
    EXPECT_NE(tarvek::tezos::KindedAddress(tarvek::tezos::ImplicitAddress(e.envVotingPowers.begin()->first)), e.envSource.value);
    m::InterpreterState st = m::defaultInterpreterState();
    // The looked-up contract carries a balance of 0 although envBalance is 1000000, so the two are
    // separate values.
    auto self = e.envContractLookup(e.envSelf, st);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->csBalance.unMutez, 0u);
    EXPECT_FALSE(e.envContractLookup(defaultImplicitAddress(), st));
  }
}

TEST(ContractEnv, GivenMembers) {
  auto contract = std::make_shared<const t::Contract>();
  // Numbers may come as JSON numbers or as strings, as level does here. The instrLimit is 2^64 +
  // 1, which wraps to 1.
  auto args = env(R"({"now":"2020-01-01T00:00:00Z","balance":5,"level":"12","instrLimit":18446744073709551617,)"
                  R"("votingPowers":{"kind":"simple","contents":{}}})");
  m::ContractEnv e = buildContractEnv(args, contract, t::VUnit());
  // 1577836800 is the given date in Unix seconds.
  EXPECT_EQ(e.envNow, tarvek::tezos::secondsToTimestamp(1577836800));
  EXPECT_EQ(e.envBalance.unMutez, 5u);
  EXPECT_EQ(e.envLevel, t::Integer(12));
  EXPECT_EQ(e.envStepBudget.unRemainingSteps, 1u);  // the low 64 bits
  // Explicitly empty contents replace the default single voter instead of falling back to it.
  EXPECT_TRUE(e.envVotingPowers.empty());
}

TEST(ContractEnv, ValueBudget) {
  auto contract = std::make_shared<const t::Contract>();
  // maxRunBytes is 2^65, whose low 64 bits are 0. Wrapping it as instrLimit does would leave a
  // zero budget, so it saturates.
  m::ContractEnv e = buildContractEnv(env(R"({"maxValueBytes":"1000","maxRunBytes":36893488147419103232})"), contract,
                                      t::VUnit());
  EXPECT_EQ(e.envValueBudget.maxValueBytes, 1000u);
  EXPECT_EQ(e.envValueBudget.maxRunBytes, UINT64_MAX);  // past a machine word: no bound
  // Decoded directly, since env() would report the expected error as a failure.
  EXPECT_FALSE(decodeJsonValue(readTarvekContractEnvArguments, tarvek::util::parseJson(R"({"maxValueBytes":-1})").value()));
}

}  // namespace contract_env_test
}  // namespace
