/*
 * Checks how chain-state updates succeed or are refused, and how states, accounts and tickets are
 * printed, compared and ordered. The update tests start from initGState(), pass updates to
 * applyUpdate or applyUpdates, and receive either a new state or the refusal. The input state
 * stays as it was, so one base state can serve several independent attempts within a test. Later
 * steps often build on a state returned earlier, which is why its hasValue check has to come
 * before it is dereferenced.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/runtime/gstate.hpp"

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_gstate_test {

using untyped::ExpandedOp;
using R = util::Expected<GState, GStateUpdateError>;

// The type belongs to the key. With natTy the same contents 1 from the same ticketer name another
// ticket than with the default int.
TicketKey key(long n, untyped::Ty ty = untyped::intTy()) {
  return TicketKey{dummySelfAddress(), untyped::ValueInt<ExpandedOp>(mpz_class(n)), std::move(ty)};
}

// Flipping all bits of the first byte is sure to change it, so the address differs from the
// genesis account it was copied from. The tests rely on it being absent from the initial state.
KindedAddress freshImplicit() {
  auto h = genesisKeyHashes()[0];
  h.hBytes[0] ^= 0xff;
  return tezos::ImplicitAddress(h);
}

// Packs an address with its kind evidence, the form in which GSSetBalance and GSSetDelegate expect
// it. It takes contract addresses as well as implicit ones.
tezos::KindRestrictedAddress restricted(const KindedAddress& a) {
  return tezos::KindRestrictedAddress(tezos::constrainAddressKindDict(), a);
}

// Returns the refusal as type E, or records a test failure if r succeeded or was refused for
// another reason. The reference points into r, so r must outlive its use. E needs a default value,
// because that is what a failed lookup returns.
template <class E>
const E& refusal(const R& r) {
  // One shared empty object per type E gives the caller something valid to read after a failure,
  // so the test goes on and reports instead of crashing.
  static const E none{};
  if (r.hasValue()) {
    ADD_FAILURE() << "no refusal";
    return none;
  }
  if (!std::holds_alternative<E>(r.error())) {
    ADD_FAILURE() << "another refusal: " << buildGStateUpdateError(r.error());
    return none;
  }
  return std::get<E>(r.error());
}

// at() throws for an unknown address instead of adding an entry, and the thrown exception fails
// the test. The result refers into s, so s must stay alive while it is used.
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
  // Ten equal balances of 922337203685477580 add up to 9223372036854775800. That is 7 below the
  // largest signed 64-bit value, the remainder of dividing that value by ten, and it fits the
  // unsigned total.
  std::uint64_t total = 0;
  for (const auto& [a, acc] : g.gsImplicitAddresses) {
    EXPECT_EQ(acc, genesisAccount());
    total += acc.isBalance.unMutez;
  }
  EXPECT_EQ(total, 9223372036854775800u);
  EXPECT_EQ(sumVotingPowers(Integer(0), g.gsVotingPowers), Integer(100));
  // The lookup answers 0 here rather than an empty result, so callers can add powers without a
  // separate check.
  EXPECT_EQ(votingPowerOf(genesisKeyHashes()[5], g.gsVotingPowers), Integer(0));
}

TEST(RuntimeGState, AddImplicitAccount) {
  const GState& g = initGState();
  // Adding a known address is refused even with a different balance; the update does not serve to
  // overwrite an account.
  auto again = applyUpdate(GSAddImplicitAddress{genesisAddress1(), tezos::Mutez{1}, {}}, g);
  EXPECT_EQ(refusal<GStateAddressExists>(again).address, genesisAddress1());
  auto fresh = freshImplicit();
  // The same ticket key is given twice, with 3 and then 5. The later amount replaces the earlier,
  // so 5 is expected and not 8. GSAddTickets behaves differently and sums.
  auto r = applyUpdate(GSAddImplicitAddress{fresh, tezos::Mutez{7}, {{key(1), Integer(3)}, {key(1), Integer(5)}}}, g);
  ASSERT_TRUE(r.hasValue());
  EXPECT_EQ(r->gsImplicitAddresses.size(), 11u);
  EXPECT_EQ(implicitAt(*r, fresh).isBalance.unMutez, 7u);
  EXPECT_EQ(lookupTicketAmount(key(1), implicitAt(*r, fresh).isTickets), Integer(5));
  // The state passed in still has its ten accounts, so the update worked on a copy.
  EXPECT_EQ(g.gsImplicitAddresses.size(), 10u);
}

TEST(RuntimeGState, BalancesCountersAndAliases) {
  const GState& g = initGState();
  auto unknown = applyUpdate(GSSetBalance{restricted(dummySelfAddress()), tezos::Mutez{1}}, g);
  EXPECT_EQ(refusal<GStateUnknownAddress>(unknown).address, dummySelfAddress());
  auto set = applyUpdate(GSSetBalance{restricted(genesisAddress2()), tezos::Mutez{42}}, g);
  ASSERT_TRUE(set.hasValue());
  EXPECT_EQ(lookupBalance(genesisAddress2(), *set), tezos::Mutez{42});

  // The second of three updates is refused, and then the whole sequence is: the caller gets no
  // state with the first increment applied.
  auto walk = applyUpdates({GSIncrementCounter{}, GSSetBalance{restricted(dummySelfAddress()), tezos::Mutez{1}},
                            GSIncrementCounter{}},
                           g);
  EXPECT_FALSE(walk.hasValue());
  // Updates run in order on the result of the one before, so two increments take the counter from
  // 0 to 2.
  auto counted = applyUpdates({GSIncrementCounter{}, GSIncrementCounter{},
                               GSSetBigMapCounter{BigMapCounter{Integer(9)}}},
                              g);
  ASSERT_TRUE(counted.hasValue());
  EXPECT_EQ(counted->gsCounter.unGlobalCounter, 2u);
  EXPECT_EQ(counted->gsBigMapCounter._bigMapCounter, Integer(9));

  auto a = tezos::address::ContractAlias("a");
  auto b = tezos::address::ContractAlias("b");
  // One flipped bit is enough for a second contract address. Neither address has an account in g,
  // and the alias updates are accepted all the same.
  KindedAddress other = dummySelfAddress();
  other.hash.hBytes[0] ^= 1;
  // An alias has one address and an address one alias. First a names the dummy address, then a
  // moves to other, then b takes other over and a disappears. One pair remains, b with other.
  auto al = applyUpdates({GSAddContractAddressAlias{a, dummySelfAddress()}, GSAddContractAddressAlias{a, other},
                          GSAddContractAddressAlias{b, other}},
                         g);
  ASSERT_TRUE(al.hasValue());
  const auto& t = al->gsContractAddressAliases;
  ASSERT_EQ(t.byAlias.size(), 1u);
  EXPECT_EQ(t.byAlias.at(b), other);
  // The reverse table must shrink along with the forward one. A leftover entry for the dummy
  // address would make this 2.
  EXPECT_EQ(t.byAddress.size(), 1u);
}

TEST(RuntimeGState, Storage) {
  typed::ParameterScope p{typed::TUnit()};
  // The account takes unit as parameter and its storage is unit too, which decides which of the
  // storage updates below fits.
  auto acc = dummyAccountFor(p, typed::paramNotesWithoutAnns(typed::TUnit()));
  auto g = applyUpdate(GSAddContractAddress{dummySelfAddress(), acc}, initGState());
  ASSERT_TRUE(g.hasValue());
  // The second attempt uses the state returned by the first, where the address is already taken.
  // On the initial state it would succeed again.
  auto twice = applyUpdate(GSAddContractAddress{dummySelfAddress(), acc}, *g);
  EXPECT_EQ(refusal<GStateAddressExists>(twice).address, dummySelfAddress());
  // A natural number does not fit a contract whose storage is unit. The refusal names the
  // contract, and the storage is not converted.
  auto bad = applyUpdate(GSSetStorageValue{dummySelfAddress(), typed::VNat(Integer(1)), typed::StorageScope{typed::TNat()}}, *g);
  EXPECT_EQ(refusal<GStateStorageNotMatch>(bad).address, dummySelfAddress());
  // With the matching type the update passes, and the balance of 100 shows that the rest of the
  // account was kept.
  auto ok = applyUpdate(GSSetStorageValue{dummySelfAddress(), typed::VUnit(), typed::StorageScope{typed::TUnit()}}, *g);
  ASSERT_TRUE(ok.hasValue());
  EXPECT_EQ(ok->gsContractAddresses.at(dummySelfAddress()).csBalance.unMutez, 100u);
}

TEST(RuntimeGState, Delegates) {
  const GState& g = initGState();
  const auto& hs = genesisKeyHashes();
  // Address i and key hash i belong together, so this update makes an account its own delegate,
  // which is how it becomes registered. The later steps need account 0 registered in reg.
  auto self = [&](std::size_t i) { return GSSetDelegate{restricted(genesisAddresses()[i]), hs[i]}; };
  auto reg = applyUpdate(self(0), g);
  ASSERT_TRUE(reg.hasValue());
  EXPECT_TRUE(isRegisteredDelegate(genesisAddresses()[0], reg->gsImplicitAddresses));

  // Repeating the same choice is refused instead of being accepted without effect.
  EXPECT_TRUE(std::holds_alternative<GStateAlreadySetDelegate>(applyUpdate(self(0), *reg).error()));
  // A registered delegate can neither drop its delegate nor, as the next step shows, point to
  // another key. Both attempts give the same refusal.
  auto drop = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[0]), std::nullopt}, *reg);
  EXPECT_EQ(refusal<GStateCantDeleteDelegate>(drop).address, genesisAddresses()[0]);
  auto elsewhere = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[0]), hs[1]}, *reg);
  EXPECT_TRUE(std::holds_alternative<GStateCantDeleteDelegate>(elsewhere.error()));

  // An ordinary account may choose key 0, because account 0 is registered in reg. On g the same
  // key has not been registered yet.
  auto follow = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[1]), hs[0]}, *reg);
  ASSERT_TRUE(follow.hasValue());
  EXPECT_EQ(implicitAt(*follow, genesisAddresses()[1]).isDelegate, hs[0]);
  // The genesis keys are on several curves: ask for one that is not BLS.
  std::size_t other = 2;
  while (std::get<tezos::crypto::HashKey>(hs[other].hTag).keyType == tezos::crypto::KeyType::KeyTypeBLS) ++other;
  // This key has an account but never registered itself. The refusal carries the address of the
  // chosen delegate, not of the account that asked.
  auto notDelegate = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[1]), hs[other]}, *reg);
  EXPECT_EQ(refusal<GStateNotDelegate>(notDelegate).address, genesisAddresses()[other]);

  // Clearing a delegate that was never set is accepted, unlike setting the same delegate twice.
  auto none = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[3]), std::nullopt}, g);
  ASSERT_TRUE(none.hasValue());
  auto missing = applyUpdate(GSSetDelegate{restricted(dummySelfAddress()), std::nullopt}, g);
  EXPECT_EQ(refusal<GStateUnknownAddress>(missing).address, dummySelfAddress());

  // Retagging the hash as BLS changes the key while its bytes stay. The refusal is about this kind
  // of key, and its text shows the hash as a tz4 address.
  KeyHash bls = hs[4];
  bls.hTag = tezos::crypto::HashKey{tezos::crypto::KeyType::KeyTypeBLS};
  auto blsR = applyUpdate(GSSetDelegate{restricted(genesisAddresses()[4]), bls}, g);
  EXPECT_TRUE(std::holds_alternative<GStateNoBLSDelegate>(blsR.error()));
  auto text = buildGStateUpdateError(blsR.error());
  // This message ends with a newline. The exact texts in RefusalTexts and the ticket message end
  // without one, so code that joins messages must allow for both.
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("Can not set delegate for tz"), 0u);
  EXPECT_NE(text.find(": tz4 addresses can't be delegates: tz4"), std::string::npos);
}

TEST(RuntimeGState, Tickets) {
  auto a = genesisAddresses()[5];
  // Both helpers return the general update type, so adding and removing can be mixed in one list.
  // They act on the same account a, and n is the amount.
  auto add = [&](TicketKey k, long n) { return GStateUpdate(GSAddTickets{a, std::move(k), Integer(n)}); };
  auto rem = [&](TicketKey k, long n) { return GStateUpdate(GSRemoveTickets{a, std::move(k), Integer(n)}); };
  // Amounts for one key add up: 2 and 3 give 5. Adding 0 of key(2) still creates an entry, and the
  // nat key is separate from the int one, which makes three entries.
  auto g = applyUpdates({add(key(1), 2), add(key(1), 3), add(key(2), 0), add(key(1, untyped::natTy()), 1)},
                        initGState());
  ASSERT_TRUE(g.hasValue());
  const auto& t = implicitAt(*g, a).isTickets;
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(lookupTicketAmount(key(1), t), Integer(5));
  EXPECT_EQ(lookupTicketAmount(key(2), t), Integer(0));

  // Asking for 6 out of 5 is refused as a whole; no partial removal takes place. The result gets a
  // name because the reference e below points into it.
  auto short_ = applyUpdate(rem(key(1), 6), *g);
  const auto& e = refusal<GStateInsufficientTickets>(short_);
  EXPECT_EQ(e.has, Integer(5));
  EXPECT_EQ(e.needs, Integer(6));
  EXPECT_EQ(buildGStateUpdateError(short_.error()),
            "Address " + tezos::formatAddress(a) + " does not have enough tickets of type (" +
                tezos::formatAddress(dummySelfAddress()) + ", 1, int): has 5, needs 6");

  // Removing exactly what is there erases the entry, and the lookup then finds nothing instead of
  // 0.
  auto all = applyUpdate(rem(key(1), 5), *g);
  ASSERT_TRUE(all.hasValue());
  EXPECT_FALSE(lookupTicketAmount(key(1), implicitAt(*all, a).isTickets).has_value());
  // Even removing 0 is refused when the key has no entry, and the refusal reports 0 held. A
  // missing entry and an entry of 0 thus behave differently, as the next step shows.
  EXPECT_EQ(refusal<GStateInsufficientTickets>(applyUpdate(rem(key(1), 0), *all)).has, Integer(0));
  // key(2) has an entry with amount 0, so removing 0 succeeds and takes the entry away.
  auto zero = applyUpdate(rem(key(2), 0), *g);
  ASSERT_TRUE(zero.hasValue());
  EXPECT_FALSE(lookupTicketAmount(key(2), implicitAt(*zero, a).isTickets).has_value());
  // Tickets cannot be added to an unknown address; the update does not create the account on the
  // way.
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
  // A missing delegate is written as <nothing> in this refusal, while the text of the update
  // GSSetDelegate says <nobody>.
  EXPECT_EQ(buildGStateUpdateError(GStateAlreadySetDelegate{a, std::nullopt}),
            "Already set delegate for " + t + " to <nothing>");
}

}  // namespace runtime_gstate_test
}  // namespace
}  // namespace tarvek::michelson::runtime

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_gstate_test {

// The text test below sees this account with balance 100, storage Unit and no delegate. Each call
// builds a new one, which the equality test uses to compare accounts made separately.
ContractState unitAccount() {
  return dummyAccountFor(typed::ParameterScope{typed::TUnit()}, typed::paramNotesWithoutAnns(typed::TUnit()));
}

// Splits at newlines and starts with one empty line, so the result has one element more than there
// are newlines. "a\n" gives "a" and an empty string, and empty input gives one empty string.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == '\n')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

TEST(RuntimeGStateText, ContractState) {
  ContractState acc = unitAccount();
  auto ls = lines(buildContractState(acc));
  // The count must hold before the lines are indexed. Five also means that the contract code stays
  // on one line and that no newline ends the text.
  ASSERT_EQ(ls.size(), 5u);
  EXPECT_EQ(ls[0], "Contractstate:");
  // The indentation is uneven: one space before Balance, two before the other fields.
  EXPECT_EQ(ls[1], " Balance: 100 μꜩ");
  EXPECT_EQ(ls[2], "  Storage: Unit");
  EXPECT_EQ(ls[3].rfind("  Contract: parameter unit;", 0), 0u);
  EXPECT_NE(ls[3].find("PAIR"), std::string::npos);
  EXPECT_EQ(ls[4], "  Delegate: ");
  acc.csDelegate = genesisKeyHashes()[0];
  EXPECT_EQ(lines(buildContractState(acc))[4], "  Delegate: " + tezos::crypto::formatHash(genesisKeyHashes()[0]));
}

TEST(RuntimeGStateText, Updates) {
  auto a = genesisAddress1();
  std::string t = tezos::formatAddress(a);
  // Tickets print as (ticketer, contents, type), here with contents 1 and type int.
  std::string k = "(" + tezos::formatAddress(dummySelfAddress()) + ", 1, int)";
  auto restricted = [](const KindedAddress& x) {
    return tezos::KindRestrictedAddress(tezos::constrainAddressKindDict(), x);
  };
  // Thirty digits, far beyond 64 bits, for the amounts and counters that have no fixed size.
  mpz_class big("123456789012345678901234567890");
  struct Case {
    GStateUpdate u;
    std::string text;
  };
  // The readable texts leave out some data: the tickets given with a new implicit account are not
  // mentioned. An alias is printed as it is, without the quotes and escapes of the debug text.
  std::vector<Case> cases = {
      {GSAddImplicitAddress{a, tezos::Mutez{0}, {{key(1), Integer(3)}}}, "Add implicit address " + t + " with balance 0 μꜩ"},
      {GSAddContractAddressAlias{tezos::address::ContractAlias("my alias!"), dummySelfAddress()},
       "Add an alias my alias! for address " + tezos::formatAddress(dummySelfAddress())},
      {GSSetStorageValue{dummySelfAddress(), typed::VNat(Integer(7)), typed::StorageScope{typed::TNat()}},
       "Set storage value of address " + tezos::formatAddress(dummySelfAddress()) + " to 7"},
      {GSSetBalance{restricted(a), tezos::Mutez{1000000}}, "Set balance of address " + t + " to 1000000 μꜩ"},
      {GSAddTickets{a, key(1), Integer(1)}, "Add 1 tickets to " + t + " type " + k},
      {GSRemoveTickets{a, key(1), Integer(big)}, "Remove " + big.get_str() + " tickets from " + t + " type " + k},
      {GSIncrementCounter{}, "Increment internal counter after operation"},
      {GSUpdateCounter{GlobalCounter{0}}, "Set internal counter to 0 after interpreting several 'CREATE_CONTRACT' instructions"},
      {GSSetBigMapCounter{BigMapCounter{Integer(big)}}, "Increment internal big_map counter by: " + big.get_str()},
      {GSSetDelegate{restricted(a), std::nullopt}, "Set delegate for " + t + " to <nobody>"},
      {GSSetDelegate{restricted(a), genesisKeyHashes()[2]},
       "Set delegate for " + t + " to " + tezos::crypto::formatHash(genesisKeyHashes()[2])},
  };
  for (const auto& c : cases) EXPECT_EQ(buildGStateUpdate(c.u), c.text);
  // This text contains the whole account text, so unlike the entries of the table it runs over
  // several lines.
  EXPECT_EQ(buildGStateUpdate(GSAddContractAddress{dummySelfAddress(), unitAccount()}),
            "Add contract address " + tezos::formatAddress(dummySelfAddress()) + " with state " +
                buildContractState(unitAccount()));
}

TEST(RuntimeGStateEquality, ContractAccountsAndStates) {
  ContractState a = unitAccount();
  ContractState b = unitAccount();
  // Two accounts built separately are equal, so their contents are compared and not the identity
  // of the contract objects.
  EXPECT_TRUE(eqContractState(a, b));
  EXPECT_FALSE(neContractState(a, b));
  b.csBalance = tezos::Mutez{1};
  EXPECT_FALSE(eqContractState(a, b));
  // b is rebuilt before the next change, so that the delegate is the sole difference. With the
  // changed balance left in, the check would pass for the wrong reason.
  b = unitAccount();
  b.csDelegate = genesisKeyHashes()[0];
  EXPECT_FALSE(eqContractState(a, b));
  // Here the parameter type differs. Comparing contracts of different types has to be possible and
  // to answer false.
  ContractState nat = dummyAccountFor(typed::ParameterScope{typed::TNat()}, typed::paramNotesWithoutAnns(typed::TNat()));
  EXPECT_FALSE(eqContractState(a, nat));

  GState g = initGState();
  EXPECT_TRUE(g == initGState());
  auto with = applyUpdate(GSAddContractAddress{dummySelfAddress(), a}, g);
  ASSERT_TRUE(with.hasValue());
  EXPECT_FALSE(*with == g);
  // Built from a new account, the second state must still equal the first, so equality of states
  // also goes down to the contents of contracts.
  auto again = applyUpdate(GSAddContractAddress{dummySelfAddress(), unitAccount()}, g);
  EXPECT_TRUE(*with == *again);
  GState c = g;
  c.gsCounter = GlobalCounter{1};
  EXPECT_FALSE(c == g);
  // Resetting c removes the changed counter, and the alias alone has to make the states unequal.
  c = g;
  c.gsImplicitAddressAliases.insert(tezos::address::ImplicitAlias("x"), genesisAddress());
  EXPECT_FALSE(c == g);
}

TEST(RuntimeGStateKeys, OrdersAndOriginatedTypes) {
  // tz1 accounts before tz4 ones, whatever the bytes; same bytes on another curve is another key.
  KeyHash ed = genesisKeyHashes()[0];
  // The copy gets another curve tag and all-zero bytes. If bytes decided the order it would come
  // first, and it is also inserted first.
  KeyHash bls = ed;
  bls.hTag = tezos::crypto::HashKey{tezos::crypto::KeyType::KeyTypeBLS};
  bls.hBytes.assign(20, 0);
  std::map<KindedAddress, ImplicitState> m;
  m[tezos::ImplicitAddress(bls)] = genesisAccount();
  m[tezos::ImplicitAddress(ed)] = genesisAccount();
  EXPECT_EQ(m.begin()->first, tezos::ImplicitAddress(ed));
  KeyHash bls2 = ed;
  bls2.hTag = bls.hTag;
  // The two entries for ed are summed, 3 + 4 = 7. The hash with the same bytes but a BLS tag
  // counts as another key, so two entries remain.
  VotingPowers vp = mkVotingPowers({{ed, Integer(3)}, {bls2, Integer(1)}, {ed, Integer(4)}});
  EXPECT_EQ(vp.size(), 2u);
  EXPECT_EQ(votingPowerOf(ed, vp), Integer(7));

  EXPECT_TRUE(originatedContractTypes(initGState()).empty());
  GState g = initGState();
  // Contracts go in with first bytes 2, 1, 0. The loop further down expects 0, 1, 2, so the result
  // is ordered by hash and not by insertion.
  for (int i = 2; i >= 0; --i) {
    KindedAddress a = dummySelfAddress();
    a.hash.hBytes[0] = static_cast<std::uint8_t>(i);
    g = putAccount(g, a, unitAccount());
  }
  auto t = originatedContractTypes(g);
  ASSERT_EQ(t.size(), 3u);
  std::uint8_t expect = 0;
  // The result maps a contract's hash to its parameter type, which is unit for each of these
  // accounts.
  for (const auto& [h, p] : t) {
    EXPECT_EQ(h.hBytes[0], expect++);
    EXPECT_EQ(p.scope.sing, typed::TUnit());
  }
}

}  // namespace runtime_gstate_test
}  // namespace
}  // namespace tarvek::michelson::runtime

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_gstate_test {

TEST(RuntimeGStateEquality, VotingPowersAndStates) {
  KeyHash ed{tezos::crypto::HashKey{tezos::crypto::KeyType::KeyTypeEd25519}, tezos::crypto::Bytes(20, 1)};
  // The bytes are the same and the curve is not, which must be enough to tell two voting tables
  // apart.
  KeyHash secp = ed;
  secp.hTag = tezos::crypto::HashKey{tezos::crypto::KeyType::KeyTypeSecp256k1};
  EXPECT_TRUE(eqVotingPowers({}, {}));
  EXPECT_TRUE(neVotingPowers({}, mkVotingPowers({{ed, Integer(1)}})));
  EXPECT_TRUE(neVotingPowers(mkVotingPowers({{ed, Integer(1)}}), mkVotingPowers({{secp, Integer(1)}})));
  EXPECT_TRUE(neVotingPowers(mkVotingPowers({{ed, Integer(1)}}), mkVotingPowers({{ed, Integer(2)}})));
  // The same entries in another order give equal tables.
  EXPECT_TRUE(eqVotingPowers(mkVotingPowers({{ed, Integer(1)}, {secp, Integer(2)}}),
                             mkVotingPowers({{secp, Integer(2)}, {ed, Integer(1)}})));
  GState a = initGState();
  GState b = a;
  b.gsCounter = GlobalCounter{1};
  EXPECT_TRUE(neGState(a, b));
  EXPECT_FALSE(eqGState(a, b));
  // Copying a again undoes the counter change, so the next comparison depends on the chain id
  // alone.
  b = a;
  b.gsChainId = tezos::UnsafeChainId({0, 0, 0});
  EXPECT_TRUE(neGState(a, b));
  EXPECT_TRUE(eqGState(a, initGState()));
}

TEST(RuntimeGStateKeys, AddressesOfKind) {
  using tezos::AddressKind;
  GState g = initGState();
  // The kind chooses at run time which table is visited, and the tables hold different entry
  // types. The function passed in must therefore accept all of them, hence the auto parameter.
  auto size = [](const auto& m) { return m.size(); };
  EXPECT_EQ(addressesOfKind(AddressKind::AddressKindImplicit, g, size), 10u);
  EXPECT_EQ(addressesOfKind(AddressKind::AddressKindContract, g, size), 0u);
  KindedAddress rollup =
      tezos::SmartRollupAddress(tezos::crypto::Hash{tezos::crypto::HashSR{}, tezos::crypto::Bytes(20, 7)});
  // Works like the lookup above, but lets the function change the chosen table and returns the
  // resulting state. g itself is not changed, as the last comparison needs.
  GState r = overAddressesOfKind(
      AddressKind::AddressKindSmartRollup,
      [&](auto& m) {
        // The body is compiled for each table type, though it runs on one. Without if constexpr
        // the assignment of a SmartRollupEntry would not compile for tables with other values.
        // decay_t strips the reference so that the types can match.
        if constexpr (std::is_same_v<std::decay_t<decltype(m)>, std::map<KindedAddress, SmartRollupEntry>>)
          m[rollup] = SmartRollupEntry{};
      },
      g);
  EXPECT_EQ(addressesOfKind(AddressKind::AddressKindSmartRollup, r, size), 1u);
  // Clearing the rollup table must give back the initial state, so the update touched nothing
  // else.
  GState back = r;
  back.gsSmartRollupAddresses.clear();
  EXPECT_TRUE(back == g);
}

TEST(RuntimeGStateTickets, KeyOfATicketValue) {
  // Arguments are the contents type, the ticketer, the contents 5 and the amount 0. An amount of 0
  // is returned as it is and does not prevent a key from being made.
  auto ticket = typed::VTicket(typed::TNat(), tezos::Address(dummySelfAddress()), typed::VNat(Integer(5)), Integer(0));
  auto [k, n] = ticketKeyAndAmount(*ticket);
  // The typed contents appear in the key in untyped form, with nat as their type, so a ticket
  // value can be looked up in a ticket table.
  EXPECT_EQ(k, (TicketKey{dummySelfAddress(), untyped::ValueInt<ExpandedOp>(mpz_class(5)), untyped::natTy()}));
  EXPECT_EQ(n, Integer(0));
  // Type and contents match the first ticket, so the ticketer is what separates the keys. The
  // amount 9 is returned beside the key and is no part of it.
  auto other = typed::VTicket(typed::TNat(), tezos::Address(genesisAddress()), typed::VNat(Integer(5)), Integer(9));
  EXPECT_FALSE(ticketKeyAndAmount(*other).first == k);
}

}  // namespace runtime_gstate_test
}  // namespace
}  // namespace tarvek::michelson::runtime
