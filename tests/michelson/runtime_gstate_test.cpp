#include <gtest/gtest.h>

#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/runtime/gstate.hpp"

namespace tarvek::michelson::runtime {
namespace {

using untyped::ExpandedOp;
using R = util::Expected<GState, GStateUpdateError>;

TicketKey key(long n, untyped::Ty ty = untyped::intTy()) {
  return TicketKey{dummySelfAddress(), untyped::ValueInt<ExpandedOp>(mpz_class(n)), std::move(ty)};
}

KindedAddress freshImplicit() {
  auto h = genesisKeyHashes()[0];
  h.hBytes[0] ^= 0xff;
  return tezos::ImplicitAddress(h);
}

tezos::KindRestrictedAddress restricted(const KindedAddress& a) {
  return tezos::KindRestrictedAddress(tezos::constrainAddressKindDict(), a);
}

template <class E>
const E& refusal(const R& r) {
  EXPECT_FALSE(r.hasValue());
  return std::get<E>(r.error());
}

const ImplicitState& implicitAt(const GState& s, const KindedAddress& a) {
  return s.gsImplicitAddresses.at(a);
}

TEST(RuntimeGState, InitialState) {
  const GState& g = initGState();
  EXPECT_EQ(g.gsImplicitAddresses.size(), 10u);
  EXPECT_TRUE(g.gsContractAddresses.empty());
  EXPECT_TRUE(g.gsSmartRollupAddresses.empty());
  EXPECT_TRUE(g.gsImplicitAddressAliases.byAlias.empty());
  EXPECT_EQ(g.gsCounter.unGlobalCounter, 0u);
  EXPECT_EQ(g.gsBigMapCounter._bigMapCounter, Integer(0));
  std::uint64_t total = 0;
  for (const auto& [a, acc] : g.gsImplicitAddresses) {
    EXPECT_EQ(acc, genesisAccount());
    total += acc.isBalance.unMutez;
  }
  EXPECT_EQ(total, 9223372036854775800u);
  EXPECT_EQ(sumVotingPowers(Integer(0), g.gsVotingPowers), Integer(100));
  EXPECT_EQ(votingPowerOf(genesisKeyHashes()[5], g.gsVotingPowers), Integer(0));
}

TEST(RuntimeGState, AddImplicitAccount) {
  const GState& g = initGState();
  auto again = applyUpdate(GSAddImplicitAddress{genesisAddress1(), tezos::Mutez{1}, {}}, g);
  EXPECT_EQ(refusal<GStateAddressExists>(again).address, genesisAddress1());
  auto fresh = freshImplicit();
  auto r = applyUpdate(GSAddImplicitAddress{fresh, tezos::Mutez{7}, {{key(1), Integer(3)}, {key(1), Integer(5)}}}, g);
  ASSERT_TRUE(r.hasValue());
  EXPECT_EQ(r->gsImplicitAddresses.size(), 11u);
  EXPECT_EQ(implicitAt(*r, fresh).isBalance.unMutez, 7u);
  EXPECT_EQ(lookupTicketAmount(key(1), implicitAt(*r, fresh).isTickets), Integer(5));
  EXPECT_EQ(g.gsImplicitAddresses.size(), 10u);
}

TEST(RuntimeGState, BalancesCountersAndAliases) {
  const GState& g = initGState();
  auto unknown = applyUpdate(GSSetBalance{restricted(dummySelfAddress()), tezos::Mutez{1}}, g);
  EXPECT_EQ(refusal<GStateUnknownAddress>(unknown).address, dummySelfAddress());
  auto set = applyUpdate(GSSetBalance{restricted(genesisAddress2()), tezos::Mutez{42}}, g);
  ASSERT_TRUE(set.hasValue());
  EXPECT_EQ(lookupBalance(genesisAddress2(), *set), tezos::Mutez{42});

  auto walk = applyUpdates({GSIncrementCounter{}, GSSetBalance{restricted(dummySelfAddress()), tezos::Mutez{1}},
                            GSIncrementCounter{}},
                           g);
  EXPECT_FALSE(walk.hasValue());
  auto counted = applyUpdates({GSIncrementCounter{}, GSIncrementCounter{},
                               GSSetBigMapCounter{BigMapCounter{Integer(9)}}},
                              g);
  ASSERT_TRUE(counted.hasValue());
  EXPECT_EQ(counted->gsCounter.unGlobalCounter, 2u);
  EXPECT_EQ(counted->gsBigMapCounter._bigMapCounter, Integer(9));

  auto a = tezos::address::ContractAlias("a");
  auto b = tezos::address::ContractAlias("b");
  KindedAddress other = dummySelfAddress();
  other.hash.hBytes[0] ^= 1;
  auto al = applyUpdates({GSAddContractAddressAlias{a, dummySelfAddress()}, GSAddContractAddressAlias{a, other},
                          GSAddContractAddressAlias{b, other}},
                         g);
  ASSERT_TRUE(al.hasValue());
  const auto& t = al->gsContractAddressAliases;
  ASSERT_EQ(t.byAlias.size(), 1u);
  EXPECT_EQ(t.byAlias.at(b), other);
  EXPECT_EQ(t.byAddress.size(), 1u);
}

TEST(RuntimeGState, Storage) {
  typed::ParameterScope p{typed::TUnit()};
  auto acc = dummyAccountFor(p, typed::paramNotesWithoutAnns(typed::TUnit()));
  auto g = applyUpdate(GSAddContractAddress{dummySelfAddress(), acc}, initGState());
  ASSERT_TRUE(g.hasValue());
  auto twice = applyUpdate(GSAddContractAddress{dummySelfAddress(), acc}, *g);
  EXPECT_EQ(refusal<GStateAddressExists>(twice).address, dummySelfAddress());
  auto bad = applyUpdate(GSSetStorageValue{dummySelfAddress(), typed::VNat(Integer(1)), typed::StorageScope{typed::TNat()}}, *g);
  EXPECT_EQ(refusal<GStateStorageNotMatch>(bad).address, dummySelfAddress());
  auto ok = applyUpdate(GSSetStorageValue{dummySelfAddress(), typed::VUnit(), typed::StorageScope{typed::TUnit()}}, *g);
  ASSERT_TRUE(ok.hasValue());
  EXPECT_EQ(ok->gsContractAddresses.at(dummySelfAddress()).csBalance.unMutez, 100u);
}

TEST(RuntimeGState, Delegates) {
  const GState& g = initGState();
  const auto& hs = genesisKeyHashes();
  auto self = [&](std::size_t i) { return GSSetDelegate{restricted(genesisAddresses()[i]), hs[i]}; };
  auto reg = applyUpdate(self(0), g);
  ASSERT_TRUE(reg.hasValue());
  EXPECT_TRUE(isRegisteredDelegate(genesisAddresses()[0], reg->gsImplicitAddresses));

  EXPECT_TRUE(std::holds_alternative<GStateAlreadySetDelegate>(applyUpdate(self(0), *reg).error()));
  auto drop = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[0]), std::nullopt}, *reg);
  EXPECT_EQ(refusal<GStateCantDeleteDelegate>(drop).address, genesisAddresses()[0]);
  auto elsewhere = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[0]), hs[1]}, *reg);
  EXPECT_TRUE(std::holds_alternative<GStateCantDeleteDelegate>(elsewhere.error()));

  auto follow = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[1]), hs[0]}, *reg);
  ASSERT_TRUE(follow.hasValue());
  EXPECT_EQ(implicitAt(*follow, genesisAddresses()[1]).isDelegate, hs[0]);
  auto notDelegate = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[1]), hs[2]}, *reg);
  EXPECT_EQ(refusal<GStateNotDelegate>(notDelegate).address, genesisAddresses()[2]);

  auto none = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[3]), std::nullopt}, g);
  ASSERT_TRUE(none.hasValue());
  auto missing = applyUpdate(GSSetDelegate{restricted(dummySelfAddress()), std::nullopt}, g);
  EXPECT_EQ(refusal<GStateUnknownAddress>(missing).address, dummySelfAddress());

  KeyHash bls = hs[4];
  bls.hTag = tezos::crypto::HashKey{tezos::crypto::KeyType::KeyTypeBLS};
  auto blsR = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[4]), bls}, g);
  EXPECT_TRUE(std::holds_alternative<GStateNoBLSDelegate>(blsR.error()));
  auto text = buildGStateUpdateError(blsR.error());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("Can not set delegate for tz"), 0u);
  EXPECT_NE(text.find(": tz4 addresses can't be delegates: tz4"), std::string::npos);
}

TEST(RuntimeGState, Tickets) {
  auto a = genesisAddresses()[5];
  auto add = [&](TicketKey k, long n) { return GStateUpdate(GSAddTickets{a, std::move(k), Integer(n)}); };
  auto rem = [&](TicketKey k, long n) { return GStateUpdate(GSRemoveTickets{a, std::move(k), Integer(n)}); };
  auto g = applyUpdates({add(key(1), 2), add(key(1), 3), add(key(2), 0), add(key(1, untyped::natTy()), 1)},
                        initGState());
  ASSERT_TRUE(g.hasValue());
  const auto& t = implicitAt(*g, a).isTickets;
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(lookupTicketAmount(key(1), t), Integer(5));
  EXPECT_EQ(lookupTicketAmount(key(2), t), Integer(0));

  auto short_ = applyUpdate(rem(key(1), 6), *g);
  const auto& e = refusal<GStateInsufficientTickets>(short_);
  EXPECT_EQ(e.has, Integer(5));
  EXPECT_EQ(e.needs, Integer(6));
  EXPECT_EQ(buildGStateUpdateError(short_.error()),
            "Address " + tezos::formatAddress(a) + " does not have enough tickets of type (" +
                tezos::formatAddress(dummySelfAddress()) + ", 1, int): has 5, needs 6");

  auto all = applyUpdate(rem(key(1), 5), *g);
  ASSERT_TRUE(all.hasValue());
  EXPECT_FALSE(lookupTicketAmount(key(1), implicitAt(*all, a).isTickets).has_value());
  EXPECT_EQ(refusal<GStateInsufficientTickets>(applyUpdate(rem(key(1), 0), *all)).has, Integer(0));
  auto zero = applyUpdate(rem(key(2), 0), *g);
  ASSERT_TRUE(zero.hasValue());
  EXPECT_FALSE(lookupTicketAmount(key(2), implicitAt(*zero, a).isTickets).has_value());
  auto unknown = applyUpdate(GSAddTickets{freshImplicit(), key(1), Integer(1)}, initGState());
  EXPECT_TRUE(std::holds_alternative<GStateUnknownAddress>(unknown.error()));
}

TEST(RuntimeGState, RefusalTexts) {
  auto a = genesisAddress1();
  std::string t = tezos::formatAddress(a);
  EXPECT_EQ(buildGStateUpdateError(GStateAddressExists{a}), "Address already exists: " + t);
  EXPECT_EQ(buildGStateUpdateError(GStateUnknownAddress{a}), "Unknown address: " + t);
  EXPECT_EQ(buildGStateUpdateError(GStateNotDelegate{a}), "Address " + t + " is not registered as delegate.");
  EXPECT_EQ(buildGStateUpdateError(GStateCantDeleteDelegate{a}), "Delegate deletion is forbidden for " + t);
  EXPECT_EQ(buildGStateUpdateError(GStateAlreadySetDelegate{a, std::nullopt}),
            "Already set delegate for " + t + " to <nothing>");
}

}  // namespace
}  // namespace tarvek::michelson::runtime
