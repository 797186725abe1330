/*
 * Pins the fixed values that the runtime offers for running contracts without a real chain: the
 * genesis accounts and the dummy environment, account and origination. The genesis tests check
 * that keys, hashes and addresses at one index belong together, and the dummy tests then build on
 * them, expecting the first genesis address as source, sender and originator. One test also
 * interprets the dummy code, so the constants are shown to work together and not just to have the
 * expected values.
 */
#include <gtest/gtest.h>

#include <set>

#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_dummy_test {

// Each hash is recomputed from the secret key at its index and each address from the hash, so a
// list in a different order would fail at once.
TEST(RuntimeGenesis, ListsAgreePositionByPosition) {
  const auto& keys = genesisSecretKeys();
  const auto& hashes = genesisKeyHashes();
  const auto& addrs = genesisAddresses();
  std::set<tezos::KindedAddress> distinct;
  for (std::size_t i = 0; i < kGenesisCount; ++i) {
    EXPECT_EQ(hashes[i], tezos::crypto::hashKey(tezos::crypto::toPublic(keys[i])));
    EXPECT_EQ(addrs[i], tezos::ImplicitAddress(hashes[i]));
    EXPECT_EQ(addrs[i].kind, tezos::AddressKind::AddressKindImplicit);
    EXPECT_EQ(keys[i], deriveGenesisSecretKey(i));
    distinct.insert(addrs[i]);
  }
  // The set drops duplicates, so its size equals the count only if no two addresses are the same.
  EXPECT_EQ(distinct.size(), kGenesisCount);
  EXPECT_EQ(firstGenesisAddress(), addrs[0]);
  EXPECT_EQ(firstGenesisKeyHash(), hashes[0]);
  EXPECT_EQ(firstGenesisSecretKey(), keys[0]);
  EXPECT_EQ(genesisAddressAt<9>(), addrs[9]);
  EXPECT_EQ(genesisAddress1(), addrs[1]);
  EXPECT_EQ(genesisAddress3(), addrs[3]);
}

TEST(RuntimeGenesis, BalanceAndVotingPowers) {
  // This is the largest mutez amount, 9223372036854775807, divided by ten and rounded down, so ten
  // such balances still add up without overflow.
  EXPECT_EQ(genesisBalance().unMutez, 922337203685477580u);
  const auto& vp = genesisVotingPowers();
  ASSERT_EQ(vp.size(), 2u);
  EXPECT_EQ(vp.at(genesisKeyHashes()[0]), Integer(50));
  EXPECT_EQ(vp.at(genesisKeyHashes()[1]), Integer(50));
  EXPECT_EQ(sumVotingPowers(Integer(0), vp), Integer(100));
}

// Three entries go in and two come out: the repeated key gets 3 + 4 = 7, not the last value given.
TEST(RuntimeGenesis, RepeatedKeysAddUp) {
  const auto& h = genesisKeyHashes();
  auto vp = mkVotingPowers({{h[2], Integer(3)}, {h[4], Integer(1)}, {h[2], Integer(4)}});
  ASSERT_EQ(vp.size(), 2u);
  EXPECT_EQ(vp.at(h[2]), Integer(7));
  EXPECT_TRUE(mkVotingPowers({}).empty());
}

TEST(RuntimeDummy, EnvironmentFields) {
  ContractEnv env = dummyEnv();
  EXPECT_EQ(env.envNow, tezos::Timestamp{mpz_class("100000000000000")});
  EXPECT_EQ(env.envStepBudget.unRemainingSteps, 100500u);
  EXPECT_EQ(env.envBalance.unMutez, 100u);
  EXPECT_EQ(env.envAmount.unMutez, 100u);
  EXPECT_EQ(env.envSelf, dummySelfAddress());
  EXPECT_EQ(env.envSelf.kind, tezos::AddressKind::AddressKindContract);
  EXPECT_EQ(env.envSource.value, genesisAddresses()[0]);
  EXPECT_EQ(env.envSender.value, env.envSource.value);
  EXPECT_NE(env.envSource.value, genesisAddress1());
  EXPECT_EQ(env.envVotingPowers, genesisVotingPowers());
  EXPECT_EQ(env.envChainId, tezos::dummyChainId());
  EXPECT_FALSE(env.envOperationHash.has_value());
  EXPECT_EQ(env.envLevel, Integer(4000));
  EXPECT_EQ(env.envMinBlockTime, Integer(1));
  EXPECT_EQ(env.envErrorSrcPos, ErrorSrcPos{});
  EXPECT_EQ(env.envInstrWrapper, nullptr);
  InterpreterState st = defaultInterpreterState();
  // The lookup knows no contract, not even the one the environment names as itself.
  EXPECT_FALSE(env.envContractLookup(dummySelfAddress(), st).has_value());
  EXPECT_FALSE(env.envContractLookup(genesisAddresses()[0], st).has_value());
}

TEST(RuntimeDummy, Counters) {
  EXPECT_EQ(zeroGlobalCounter.unGlobalCounter, 0u);
  EXPECT_EQ(zeroBigMapCounter._bigMapCounter, Integer(0));
  EXPECT_EQ(dummyMinimalBlockTime, Integer(1));
}

// Two accounts built separately must agree in code and notes. The run then starts from a single
// stack item, the pair of parameter 5 and storage unit, as a contract's code expects.
TEST(RuntimeDummy, AccountRunsTheDummyCode) {
  typed::ParameterScope p{typed::TNat()};
  auto a = dummyAccountFor(p, typed::paramNotesWithoutAnns(typed::TNat()));
  auto b = dummyAccountFor(p, typed::paramNotesWithoutAnns(typed::TNat()));
  EXPECT_EQ(a.csBalance.unMutez, 100u);
  EXPECT_FALSE(a.csDelegate.has_value());
  EXPECT_EQ(a.csContract->cCode, b.csContract->cCode);
  EXPECT_EQ(a.csContract->cParamNotes, b.csContract->cParamNotes);

  ContractEnv env = dummyEnv();
  auto out = runInstrDefault(env, dummyContractCode(),
                             {typed::VPair(typed::VNat(Integer(5)), typed::VUnit())});
  ASSERT_TRUE(out.hasValue());
  auto vals = stackToValues(*out);
  // Contract code must leave exactly one value, the pair that fromFinalStack splits into
  // operations and storage.
  ASSERT_EQ(vals.size(), 1u);
  auto [ops, storage] = fromFinalStack(*out);
  EXPECT_TRUE(ops.empty());
  EXPECT_EQ(storage->type, typed::TUnit());
}

TEST(RuntimeDummy, OriginationByTheFirstGenesisAddress) {
  typed::ParameterScope p{typed::TUnit()};
  typed::StorageScope st{typed::TUnit()};
  auto account = dummyAccountFor(p, typed::paramNotesWithoutAnns(typed::TUnit()));
  OriginationOperation o = dummyOriginationOp(p, st, typed::VUnit(), account.csContract, GlobalCounter{7});
  EXPECT_EQ(o.ooOriginator.value, genesisAddresses()[0]);
  EXPECT_FALSE(o.ooDelegate.has_value());
  EXPECT_EQ(o.ooBalance.unMutez, 100u);
  EXPECT_EQ(o.ooStorage->type, typed::TUnit());
  EXPECT_EQ(o.ooContract, account.csContract);
  EXPECT_EQ(o.ooCounter.unGlobalCounter, 7u);
  EXPECT_FALSE(o.ooAlias.has_value());

  std::string text = util::showPrec(11, o);
  // Precedence 11 asks for the form used as a function argument, hence the parentheses around the
  // record.
  EXPECT_EQ(text.rfind("(OriginationOperation {ooOriginator = ", 0), 0u) << text;
  // The labels are searched for one by one, which leaves the values between them open.
  for (const char* label : {", ooDelegate = Nothing, ooBalance = ", ", ooStorage = ", ", ooContract = ",
                            ", ooCounter = ", ", ooAlias = Nothing})"})
    EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
}

}  // namespace runtime_dummy_test
}  // namespace
}  // namespace tarvek::michelson::runtime
