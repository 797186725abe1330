// Debug texts of the chain state and its parts, the text of implicit accounts, and the direct
// JSON encodings of the chain-state records.
#include <gtest/gtest.h>

#include <algorithm>

#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/runtime/gstate_json.hpp"
#include "tarvek/michelson/runtime/gstate_show.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_gstate_show_test {

using untyped::ExpandedOp;

// Builds a fresh account on each call, so a test can change its copy. The texts below show it with
// balance 100 and no delegate.
ContractState unitAccount() {
  return dummyAccountFor(typed::ParameterScope{typed::TUnit()}, typed::paramNotesWithoutAnns(typed::TUnit()));
}

// The ticket contents are the integer n and their type is int. Two keys from here therefore differ
// just by n or by the ticketer, which makes key(1) and key(2) separate entries in a ticket table.
TicketKey key(long n, KindedAddress ticketer = dummySelfAddress()) {
  return TicketKey{std::move(ticketer), untyped::ValueInt<ExpandedOp>(mpz_class(n)), untyped::intTy()};
}

// The address is a copy with its first hash byte replaced, so contractAt(1) and contractAt(2)
// agree in the other bytes and in kind.
KindedAddress contractAt(std::uint8_t b) {
  KindedAddress a = dummySelfAddress();
  a.hash.hBytes[0] = b;
  return a;
}

// All 20 hash bytes are set to b, and the hash carries the smart rollup tag instead of a key or
// contract one.
KindedAddress rollupAt(std::uint8_t b) {
  return tezos::SmartRollupAddress(tezos::crypto::Hash{tezos::crypto::HashSR{}, tezos::crypto::Bytes(20, b)});
}

// GSSetBalance and GSSetDelegate take an address together with evidence of its kind. The texts
// expected below show the plain address, without that evidence.
tezos::KindRestrictedAddress restricted(const KindedAddress& a) {
  return tezos::KindRestrictedAddress(tezos::constrainAddressKindDict(), a);
}

// The precedence follows the convention of Haskell's showsPrec: a constructor applied to arguments
// gets parentheses from 11 upwards. Hence the tests ask for 0, 10 and 11, where 10 is the last
// value without parentheses and 11 the first with them.
template <class X>
std::string at(int prec, const X& x) {
  return util::showPrec(prec, x);
}

// The address and hash texts the forms embed, taken from their own debug texts.
std::string addr(const KindedAddress& a) { return at(11, a); }
// Rendered at 11 because the hash stands as a constructor argument, for example after Just, and so
// brings its own parentheses.
std::string hash11(const KeyHash& h) { return at(11, h); }
// Rebuilds the key text from its three parts: the ticketer at precedence 11, then contents and
// type, joined by commas without spaces. The outer parentheses are fixed, so the result fits in a
// field, a pair or an argument position alike.
std::string keyText(const TicketKey& k) {
  return "(Constrained " + addr(k.tkTicketer) + "," + util::show(k.tkContents) + "," + util::show(k.tkType) + ")";
}

// 1180591620717411303424, which is too large for 64 bits. A ticket amount, voting power or big map
// counter cut to a machine word would print differently.
const mpz_class two70 = mpz_class(1) << 70;

// ---- accounts and tables ----------------------------------------------------------------------

TEST(RuntimeGStateShow, ImplicitStateAndCounter) {
  // An account with zero balance, no tickets and no delegate still names all three fields. The
  // same text must come back at 0 and 10, and in parentheses at 11.
  ImplicitState empty{tezos::Mutez{0}, {}, std::nullopt};
  const std::string plain =
      "ImplicitState {isBalance = UnsafeMutez {unMutez = 0}, isTickets = fromList [], isDelegate = Nothing}";
  EXPECT_EQ(at(0, empty), plain);
  EXPECT_EQ(at(10, empty), plain);
  EXPECT_EQ(at(11, empty), "(" + plain + ")");

  // The other extreme: one ticket entry and a delegate. The entry prints as a (key,amount) pair
  // without a space after the comma, and the amount has no parentheses.
  ImplicitState full{tezos::Mutez{7}, ticketTableFromList({{key(1), Integer(two70)}}), genesisKeyHashes()[0]};
  EXPECT_EQ(at(0, full), "ImplicitState {isBalance = UnsafeMutez {unMutez = 7}, isTickets = fromList [(" +
                             keyText(key(1)) + "," + two70.get_str() + ")], isDelegate = Just " +
                             hash11(genesisKeyHashes()[0]) + "}");
  // Both searches must stop at the same position, so the ticket list follows the field name
  // directly. Of the parentheses, the first opens the pair, the second the key and the third the
  // address inside it.
  EXPECT_EQ(at(0, full).find("isTickets = fromList [((Constrained ("), at(0, full).find("isTickets"));

  // The counter follows the same rule as the larger records, with the boundary between 10 and 11,
  // and its value may exceed 64 bits.
  EXPECT_EQ(at(10, BigMapCounter{Integer(0)}), "BigMapCounter {_bigMapCounter = 0}");
  EXPECT_EQ(at(11, BigMapCounter{Integer(0)}), "(BigMapCounter {_bigMapCounter = 0})");
  EXPECT_EQ(at(0, BigMapCounter{Integer(two70)}), "BigMapCounter {_bigMapCounter = " + two70.get_str() + "}");
}

TEST(RuntimeGStateShow, TicketKeys) {
  TicketKey k = key(1);
  // A key prints as a parenthesised group of its own, so the precedence must make no difference,
  // unlike for the records above.
  EXPECT_EQ(at(0, k), at(11, k));
  // rfind with start position 0 can match just at the beginning, so comparing its result with 0 is
  // a prefix test. The same form is used throughout these tests.
  EXPECT_EQ(at(0, k).rfind("(Constrained (ContractAddress (Hash {", 0), 0u) << at(0, k);
  // The ticketer's kind picks the constructor name in the text, here a smart rollup instead of a
  // contract.
  EXPECT_EQ(at(0, key(1, rollupAt(3))).rfind("(Constrained (SmartRollupAddress (Hash {", 0), 0u);
  EXPECT_EQ(util::show(std::vector<TicketKey>{}), "[]");
  // Elements are joined by a bare comma. The parentheses seen around each one belong to the key
  // text and are not added by the list.
  EXPECT_EQ(util::show(std::vector<TicketKey>{key(1), key(2)}), "[" + keyText(key(1)) + "," + keyText(key(2)) + "]");
}

TEST(RuntimeGStateShow, VotingPowers) {
  std::string out;
  // The function appends to out, which is why the string is cleared before each further call.
  // Without that the comparison would see the earlier text too.
  showsPrecVotingPowers(out, 0, {});
  EXPECT_EQ(out, "VotingPowers (fromList [])");
  out.clear();
  showsPrecVotingPowers(out, 10, {});
  EXPECT_EQ(out, "VotingPowers (fromList [])");
  out.clear();
  showsPrecVotingPowers(out, 11, {});
  EXPECT_EQ(out, "(VotingPowers (fromList []))");
  const KeyHash& h = genesisKeyHashes()[0];
  // Inside the pair the hash is rendered at precedence 0 and stands without parentheses, in
  // contrast to a delegate after Just.
  EXPECT_EQ(showVotingPowers(mkVotingPowers({{h, Integer(50)}})),
            "VotingPowers (fromList [(" + at(0, h) + ",50)])");
  EXPECT_EQ(at(0, h).rfind("Hash {", 0), 0u);
  EXPECT_EQ(showVotingPowers(mkVotingPowers({{h, Integer(two70)}})),
            "VotingPowers (fromList [(" + at(0, h) + "," + two70.get_str() + ")])");
  out.clear();
  // The last argument is text to put after the closing bracket. The exclamation mark makes it
  // visible that the tail is appended once, behind the whole list.
  showListVotingPowers(out, {{}, {}}, "!");
  EXPECT_EQ(out, "[VotingPowers (fromList []),VotingPowers (fromList [])]!");
}

TEST(RuntimeGStateShow, ContractState) {
  ContractState acc = unitAccount();
  // The contract part is taken from the typed printer at precedence 0, as a record field needs no
  // parentheses. The test thus checks how the record embeds it and leaves the contract text itself
  // to that printer.
  std::string contract;
  typed::showsPrecTypedContract(contract, 0, *acc.csContract);
  const std::string plain = "ContractState {csBalance = UnsafeMutez {unMutez = 100}, csContract = " + contract +
                            ", csStorage = " + util::show(acc.csStorage) + ", csDelegate = Nothing}";
  EXPECT_EQ(showContractState(acc), plain);
  EXPECT_EQ(at(10, acc), plain);
  EXPECT_EQ(at(11, acc), "(" + plain + ")");
  EXPECT_EQ(contract.rfind("Contract {", 0), 0u);
  // From here on the account has a delegate, while plain still describes the one without. The list
  // check further down therefore builds new accounts.
  acc.csDelegate = genesisKeyHashes()[1];
  std::string withDelegate = showContractState(acc);
  // The final characters are the parenthesis closing the hash after Just and the brace closing the
  // record.
  EXPECT_EQ(withDelegate.substr(withDelegate.size() - 2), ")}");
  EXPECT_NE(withDelegate.find(", csDelegate = Just " + hash11(genesisKeyHashes()[1]) + "}"), std::string::npos);
  // The string is deliberately kept between the two calls. The second list lands behind the first,
  // giving "[][" at the start, which shows that the function appends and does not overwrite.
  std::string list;
  showListContractState(list, {});
  EXPECT_EQ(list, "[]");
  showListContractState(list, {unitAccount(), unitAccount()});
  EXPECT_EQ(list, "[][" + plain + "," + plain + "]");
}

// ---- refusals and updates ---------------------------------------------------------------------

template <class X>
void expectTexts(const std::vector<std::pair<X, std::string>>& cases, const std::string& bare = {}) {
  // Each text must be the same at 0 and 10. At 11 it gains parentheses, except for the text passed
  // as bare: a constructor without arguments is a single word and needs none.
  for (const auto& [x, text] : cases) {
    EXPECT_EQ(at(0, x), text);
    EXPECT_EQ(at(10, x), text);
    if (text == bare)
      EXPECT_EQ(at(11, x), text);
    else
      EXPECT_EQ(at(11, x), "(" + text + ")");
  }
}

// Refusals differ in how they show an address. Some wrap it as (Constrained ...), others give the
// address alone, so the table spells out the form for each one. An optional delegate appears as
// Nothing or as a parenthesised Just.
TEST(RuntimeGStateShow, UpdateErrors) {
  KindedAddress a = genesisAddress1();
  const KeyHash& h = genesisKeyHashes()[2];
  std::string con = "(Constrained " + addr(a) + ")";
  std::vector<std::pair<GStateUpdateError, std::string>> cases = {
      {GStateAddressExists{a}, "GStateAddressExists " + con},
      {GStateUnknownAddress{contractAt(1)}, "GStateUnknownAddress (Constrained " + addr(contractAt(1)) + ")"},
      {GStateStorageNotMatch{contractAt(1)}, "GStateStorageNotMatch " + addr(contractAt(1))},
      {GStateNotDelegate{a}, "GStateNotDelegate " + addr(a)},
      {GStateCantDeleteDelegate{a}, "GStateCantDeleteDelegate " + addr(a)},
      {GStateNoBLSDelegate{a, h}, "GStateNoBLSDelegate " + con + " " + hash11(h)},
      {GStateAlreadySetDelegate{a, std::nullopt}, "GStateAlreadySetDelegate " + con + " Nothing"},
      {GStateAlreadySetDelegate{a, h}, "GStateAlreadySetDelegate " + con + " (Just " + hash11(h) + ")"},
      {GStateInsufficientTickets{a, key(1), Integer(two70), Integer(0)},
       "GStateInsufficientTickets " + addr(a) + " " + keyText(key(1)) + " (fromLabel @\"needs\" :! " +
           two70.get_str() + ") (fromLabel @\"has\" :! 0)"},
  };
  expectTexts(cases);
  // The genesis address is an implicit account, and addr renders it at 11, hence the leading
  // parenthesis before the constructor name.
  EXPECT_EQ(addr(a).rfind("(ImplicitAddress (Hash {", 0), 0u);
  std::string list;
  // List elements are rendered without parentheses of their own, although these are constructors
  // with an argument.
  showListGStateUpdateError(list, {GStateNotDelegate{a}, GStateNotDelegate{a}});
  EXPECT_EQ(list, "[GStateNotDelegate " + addr(a) + ",GStateNotDelegate " + addr(a) + "]");
  EXPECT_EQ(showGStateUpdateError(GStateNotDelegate{a}), "GStateNotDelegate " + addr(a));
}

TEST(RuntimeGStateShow, Updates) {
  KindedAddress a = genesisAddress1();
  KindedAddress c = contractAt(1);
  const KeyHash& h = genesisKeyHashes()[0];
  ContractState acc = unitAccount();
  // The quotes inside the alias check escaping: in the debug text they must come out with a
  // backslash before each.
  auto alias = tezos::address::ContractAlias("my \"alias\"");
  // Later checks pick entries by position: cases[4] is GSSetStorageValue and cases[5] is
  // GSSetBalance. A new case placed before them shifts those indexes, so add it further down.
  std::vector<std::pair<GStateUpdate, std::string>> cases = {
      {GSAddImplicitAddress{a, tezos::Mutez{5}, {}}, "GSAddImplicitAddress " + addr(a) + " (UnsafeMutez {unMutez = 5}) []"},
      {GSAddImplicitAddress{a, tezos::Mutez{5}, {{key(1), Integer(3)}, {key(2), Integer(4)}}},
       "GSAddImplicitAddress " + addr(a) + " (UnsafeMutez {unMutez = 5}) [(" + keyText(key(1)) + ",3),(" +
           keyText(key(2)) + ",4)]"},
      {GSAddContractAddress{c, acc}, "GSAddContractAddress " + addr(c) + " (" + showContractState(acc) + ")"},
      {GSAddContractAddressAlias{alias, c},
       "GSAddContractAddressAlias (ContractAlias \"my \\\"alias\\\"\") " + addr(c)},
      {GSSetStorageValue{c, typed::VNat(Integer(7)), typed::StorageScope{typed::TNat()}},
       "GSSetStorageValue " + addr(c) + " " + at(11, typed::VNat(Integer(7)))},
      {GSSetBalance{restricted(c), tezos::Mutez{1}}, "GSSetBalance " + addr(c) + " (UnsafeMutez {unMutez = 1})"},
      {GSAddTickets{a, key(1), Integer(0)}, "GSAddTickets " + addr(a) + " " + keyText(key(1)) + " 0"},
      {GSRemoveTickets{a, key(1, rollupAt(2)), Integer(two70)},
       "GSRemoveTickets " + addr(a) + " " + keyText(key(1, rollupAt(2))) + " " + two70.get_str()},
      {GSIncrementCounter{}, "GSIncrementCounter"},
      {GSUpdateCounter{GlobalCounter{18446744073709551615ull}},
       "GSUpdateCounter (GlobalCounter {unGlobalCounter = 18446744073709551615})"},
      {GSSetBigMapCounter{BigMapCounter{Integer(3)}}, "GSSetBigMapCounter (BigMapCounter {_bigMapCounter = 3})"},
      {GSSetDelegate{restricted(a), std::nullopt}, "GSSetDelegate " + addr(a) + " Nothing"},
      {GSSetDelegate{restricted(a), h}, "GSSetDelegate " + addr(a) + " (Just " + hash11(h) + ")"},
  };
  // GSIncrementCounter has no arguments and is the one entry here that stays without parentheses
  // at 11.
  expectTexts(cases, "GSIncrementCounter");
  EXPECT_EQ(keyText(key(1, rollupAt(2))).rfind("(Constrained (SmartRollupAddress ", 0), 0u);
  // The evidence is not part of the text.
  EXPECT_EQ(showGStateUpdate(GSSetStorageValue{c, typed::VNat(Integer(7)), typed::StorageScope{typed::TInt()}}),
            cases[4].second);
  // The list mixes an update without arguments and one with them. Neither gets parentheses between
  // the brackets.
  std::string list;
  showListGStateUpdate(list, {GSIncrementCounter{}, GSSetBalance{restricted(c), tezos::Mutez{1}}});
  EXPECT_EQ(list, "[GSIncrementCounter," + cases[5].second + "]");
}

// ---- the chain state --------------------------------------------------------------------------

GState emptyState() {
  GState s;
  // The bytes exercise the string escapes. Zero prints as \NUL, and 200 prints as the decimal
  // escape \200. As the digit 5 follows, \& must separate them, or a reader would take the escape
  // as \2005.
  s.gsChainId = tezos::UnsafeChainId({0, '1', 200, '5'});
  return s;
}

TEST(RuntimeGStateShow, EmptyChainState) {
  const std::string plain =
      "GState {gsChainId = UnsafeChainId {unChainId = \"\\NUL1\\200\\&5\"}, gsImplicitAddresses = fromList [], "
      "gsContractAddresses = fromList [], gsSmartRollupAddresses = fromList [], "
      "gsVotingPowers = VotingPowers (fromList []), gsCounter = GlobalCounter {unGlobalCounter = 0}, "
      "gsBigMapCounter = BigMapCounter {_bigMapCounter = 0}, gsImplicitAddressAliases = fromList [], "
      "gsContractAddressAliases = fromList []}";
  // The state obeys the same precedence boundary as its parts, and the votingPowers field is shown
  // at precedence 0, so it has no outer parentheses.
  EXPECT_EQ(showGState(emptyState()), plain);
  EXPECT_EQ(at(10, emptyState()), plain);
  EXPECT_EQ(at(11, emptyState()), "(" + plain + ")");
  std::string list;
  showListGState(list, {emptyState(), emptyState()});
  EXPECT_EQ(list, "[" + plain + "," + plain + "]");
}

TEST(RuntimeGStateShow, ChainStateEntriesInKeyOrder) {
  GState s = emptyState();
  ImplicitState acc{tezos::Mutez{1}, {}, std::nullopt};
  // Accounts and aliases are inserted out of order, so the expected order below has to come from
  // the tables and not from the sequence of calls.
  s = putAccount(s, genesisAddresses()[1], acc);
  s = putAccount(s, genesisAddresses()[0], acc);
  s = putAccount(s, contractAt(2), unitAccount());
  // A rollup entry holds no data; it is shown as the unit value (), paired with its address.
  s.gsSmartRollupAddresses[rollupAt(9)] = SmartRollupEntry{};
  s.gsCounter = GlobalCounter{18446744073709551615ull};
  // Alias "b" goes in first and belongs to the first genesis address, "a" to the second. The
  // expected text lists "a" first, each alias still beside its own address.
  s.gsImplicitAddressAliases.insert(tezos::address::ImplicitAlias("b"), genesisAddresses()[0]);
  s.gsImplicitAddressAliases.insert(tezos::address::ImplicitAlias("a"), genesisAddresses()[1]);
  std::string text = showGState(s);
  // The order of the two genesis addresses is computed with their own comparison. The expectation
  // then holds whichever of them is smaller.
  auto [lo, hi] = std::minmax(genesisAddresses()[0], genesisAddresses()[1]);
  std::string implicits = "gsImplicitAddresses = fromList [(" + at(0, lo) + "," + at(0, acc) + "),(" + at(0, hi) +
                          "," + at(0, acc) + ")]";
  EXPECT_NE(text.find(implicits), std::string::npos) << text;
  EXPECT_NE(text.find("gsContractAddresses = fromList [(" + at(0, contractAt(2)) + ",ContractState {"),
            std::string::npos);
  EXPECT_NE(text.find("gsSmartRollupAddresses = fromList [(" + at(0, rollupAt(9)) + ",())]"), std::string::npos);
  // The counter is at the largest unsigned 64-bit value, 18446744073709551615. It would print as
  // -1 if it passed through a signed type.
  EXPECT_NE(text.find("gsCounter = GlobalCounter {unGlobalCounter = 18446744073709551615}"), std::string::npos);
  EXPECT_NE(text.find("gsImplicitAddressAliases = fromList [(ImplicitAlias \"a\"," + at(0, genesisAddresses()[1]) +
                      "),(ImplicitAlias \"b\"," + at(0, genesisAddresses()[0]) + ")]"),
            std::string::npos);
  EXPECT_EQ(at(0, genesisAddresses()[0]).rfind("ImplicitAddress (Hash {", 0), 0u);
}

// ---- text of implicit accounts ----------------------------------------------------------------

TEST(RuntimeGStateText, ImplicitState) {
  ImplicitState acc{tezos::Mutez{5}, {}, std::nullopt};
  EXPECT_EQ(buildImplicitState(acc), "Implicit state:\n  Balance: 5 μꜩ\n  Delegate:\n");
  // Adding tickets leaves the readable text unchanged: it covers balance and delegate, while the
  // debug text also lists tickets.
  acc.isTickets = ticketTableFromList({{key(1), Integer(2)}});
  EXPECT_EQ(buildImplicitState(acc), "Implicit state:\n  Balance: 5 μꜩ\n  Delegate:\n");
  acc.isDelegate = genesisKeyHashes()[0];
  // The largest signed 64-bit amount is printed in full. With a delegate set, a space and the hash
  // follow the colon; without one the line ends at the colon.
  acc.isBalance = tezos::Mutez{9223372036854775807ull};
  EXPECT_EQ(buildImplicitState(acc), "Implicit state:\n  Balance: 9223372036854775807 μꜩ\n  Delegate: " +
                                         tezos::crypto::formatHash(genesisKeyHashes()[0]) + "\n");
}

// Zero is a printed balance, not an omitted one. Finding the newline at index 14, the length of
// the heading, shows that the balance line comes directly after it.
TEST(RuntimeGStateText, ContractStateZeroBalance) {
  ContractState acc = unitAccount();
  acc.csBalance = tezos::Mutez{0};
  std::string text = buildContractState(acc);
  EXPECT_EQ(text.find("\n Balance: 0 μꜩ\n"), std::string("Contractstate:").size());
  // These 13 characters are a newline, two spaces, "Delegate:" and a trailing space. Unlike the
  // implicit account's text, this one keeps the space and has no final newline when there is no
  // delegate.
  EXPECT_EQ(text.substr(text.size() - 13), "\n  Delegate: ");
}

// ---- direct encodings -------------------------------------------------------------------------

template <class X, class F>
std::string encoded(F f, const X& x) {
  // The direct encoders append their JSON to a string they are given. This wraps such a call so
  // that its result can be used inside a comparison.
  std::string out;
  f(out, x);
  return out;
}

// Every table filled, big numbers, accounts with and without delegates and tickets.
GState busyState() {
  GState s = initGState();
  ImplicitState acc = genesisAccount();
  // The second ticket has amount 0, so the round trip below also has to keep an entry whose amount
  // is zero.
  acc.isTickets = ticketTableFromList({{key(1), Integer(two70)}, {key(2), Integer(0)}});
  acc.isDelegate = genesisKeyHashes()[3];
  s = putAccount(s, genesisAddresses()[4], acc);
  ContractState c = unitAccount();
  // The account is stored before its delegate is set, so contractAt(1) has none and contractAt(2)
  // has one. SameJsonAsTheDocument relies on this order when it looks up the encoding of a plain
  // unitAccount under contractAt(1).
  s = putAccount(s, contractAt(1), c);
  c.csDelegate = genesisKeyHashes()[0];
  s = putAccount(s, contractAt(2), c);
  s.gsSmartRollupAddresses[rollupAt(7)] = SmartRollupEntry{};
  s.gsVotingPowers = mkVotingPowers({{genesisKeyHashes()[0], Integer(two70)}, {genesisKeyHashes()[1], Integer(1)}});
  s.gsCounter = GlobalCounter{18446744073709551615ull};
  s.gsBigMapCounter = BigMapCounter{Integer(two70)};
  // "bob" is inserted before "alice", so the sorted output expected later differs from the
  // insertion order.
  s.gsImplicitAddressAliases.insert(tezos::address::ImplicitAlias("bob"), genesisAddress1());
  s.gsImplicitAddressAliases.insert(tezos::address::ImplicitAlias("alice"), genesisAddress2());
  s.gsContractAddressAliases.insert(tezos::address::ContractAlias("Bob"), contractAt(1));
  return s;
}

TEST(RuntimeGStateEncoding, ImplicitState) {
  // A missing delegate of an implicit account is written as null. For contract accounts the member
  // is left out altogether, as a later test shows.
  EXPECT_EQ(encoded(toEncodingImplicitState, ImplicitState{tezos::Mutez{0}, {}, std::nullopt}),
            R"({"balance":0,"tickets":[],"delegate":null})");
  ImplicitState acc{tezos::Mutez{3}, ticketTableFromList({{key(1), Integer(two70)}}), genesisKeyHashes()[0]};
  // Tickets are encoded as an array of [key, amount] arrays, since a ticket key is itself a JSON
  // structure and cannot name an object member. The amount stays a plain number beyond 64 bits.
  EXPECT_EQ(encoded(toEncodingImplicitState, acc),
            R"({"balance":3,"tickets":[[)" + util::encodeCompact(toJSONTicketKey(key(1))) + "," + two70.get_str() +
                R"(]],"delegate":")" + tezos::crypto::formatHash(genesisKeyHashes()[0]) + R"("})");
  // Text written directly must parse to the same value that the tree-building encoder returns,
  // which keeps the two encoders in step.
  EXPECT_EQ(util::parseJson(encoded(toEncodingImplicitState, acc)).value(), toJSONImplicitState(acc));
}

TEST(RuntimeGStateEncoding, EmptyChainState) {
  GState s = emptyState();
  // Empty account and voting tables are objects, while empty alias tables are arrays. The order of
  // members is part of this comparison, because it is made on text and not on parsed values.
  EXPECT_EQ(encoded(toEncodingGState, s),
            R"({"chainId":")" + tezos::chainIdText(s.gsChainId) +
                R"(","implicitAddresses":{},"contractAddresses":{},"smartRollupAddresses":{},"votingPowers":{},)"
                R"("counter":0,"bigMapCounter":0,"implicitAddressAliases":[],"contractAddressAliases":[]})");
}

TEST(RuntimeGStateEncoding, SameJsonAsTheDocument) {
  // For each state the direct text is checked against the JSON tree and then decoded back. A
  // change to one encoder or to the decoder alone breaks one of the two comparisons.
  for (const GState& s : {initGState(), busyState(), emptyState()}) {
    std::string text = encoded(toEncodingGState, s);
    // The encoding is compact. The check covers the whole text, so the names and aliases in these
    // states must contain no white space either.
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos);
    auto parsed = util::parseJson(text);
    // ASSERT rather than EXPECT, because the next line dereferences the result and needs a value
    // there.
    ASSERT_TRUE(parsed.hasValue()) << text;
    EXPECT_EQ(*parsed, toJSONGState(s));
    EXPECT_TRUE(decodeGStateFile(text) == s);
  }
  std::string text = encoded(toEncodingGState, busyState());
  // Both counters are JSON numbers, not strings, and keep digits that a double could not hold
  // exactly.
  EXPECT_NE(text.find(R"("counter":18446744073709551615,)"), std::string::npos);
  EXPECT_NE(text.find(R"("bigMapCounter":)" + two70.get_str() + ","), std::string::npos);
  // A rollup address maps to an empty array, the JSON form of an entry without data.
  EXPECT_NE(text.find(R"(")" + tezos::formatAddress(rollupAt(7)) + R"(":[])"), std::string::npos);
  EXPECT_NE(text.find(R"("implicitAddressAliases":[["alice",")" + tezos::formatAddress(genesisAddress2()) +
                      R"("],["bob",")"),
            std::string::npos);
  // Contract accounts in key order, with no delegate member when there is none.
  std::string c1 = encoded(toEncodingContractState, unitAccount());
  // The contract account has two encoders as well, and here even their compact texts must agree,
  // including the order of members.
  EXPECT_EQ(c1, util::encodeCompact(toJSONContractState(unitAccount())));
  EXPECT_EQ(c1.rfind(R"({"balance":100,"contract":)", 0), 0u);
  EXPECT_EQ(c1.find("delegate"), std::string::npos);
  // The account text appears unchanged inside the state, under the address of the contract that
  // busyState stores without a delegate.
  EXPECT_NE(text.find(R"(")" + tezos::formatAddress(contractAt(1)) + R"(":)" + c1), std::string::npos);
}

TEST(RuntimeGStateEncoding, VotingPowersAndLists) {
  EXPECT_EQ(encoded(toEncodingVotingPowers, VotingPowers{}), "{}");
  // Two empty tables still give two elements; an empty table is written as {} and is not dropped
  // from the list.
  EXPECT_EQ(encoded(toEncodingListVotingPowers, std::vector<VotingPowers>{{}, {}}), "[{},{}]");
  EXPECT_EQ(util::encodeCompact(toJSONListVotingPowers({{}, {}})), "[{},{}]");
  // A tz1 key hash goes before a tz2 one, whatever their bytes.
  KeyHash ed{tezos::crypto::HashKey{tezos::crypto::KeyType::KeyTypeEd25519}, tezos::crypto::Bytes(20, 0xff)};
  // The byte values oppose the curve order: 0xff for the first curve and 0 for the second. Sorting
  // by bytes would put this hash first, and it is also inserted first, so only the tag explains
  // the expected result.
  KeyHash other{tezos::crypto::HashKey{tezos::crypto::KeyType::KeyTypeSecp256k1}, tezos::crypto::Bytes(20, 0)};
  VotingPowers vp = mkVotingPowers({{other, Integer(two70)}, {ed, Integer(50)}});
  EXPECT_EQ(encoded(toEncodingVotingPowers, vp), R"({")" + tezos::crypto::formatHash(ed) + R"(":50,")" +
                                                     tezos::crypto::formatHash(other) + R"(":)" + two70.get_str() + "}");
  EXPECT_EQ(util::parseJson(encoded(toEncodingVotingPowers, vp)).value(), toJSONVotingPowers(vp));

  EXPECT_EQ(encoded(toEncodingGStateList, std::vector<GState>{}), "[]");
  // The list form places the single-state encoding between brackets and adds nothing else.
  EXPECT_EQ(encoded(toEncodingGStateList, std::vector<GState>{emptyState()}),
            "[" + encoded(toEncodingGState, emptyState()) + "]");
  EXPECT_EQ(encoded(toEncodingContractStateList, std::vector<ContractState>{}), "[]");
  std::string one = encoded(toEncodingContractState, unitAccount());
  EXPECT_EQ(encoded(toEncodingContractStateList, std::vector<ContractState>{unitAccount(), unitAccount()}),
            "[" + one + "," + one + "]");
}

TEST(RuntimeGStateEncoding, AliasReaders) {
  // Binds a reader to the text decoder. The result holds either a value or an error, so successful
  // cases below are dereferenced and failing ones tested with hasValue.
  auto read = [](auto f, const std::string& text) { return util::decodeJsonText(text, f); };
  EXPECT_EQ(*read(parseJSONImplicitAlias, "\"Bob\""), tezos::address::ImplicitAlias("Bob"));
  EXPECT_EQ(*read(parseJSONContractAlias, "\"bob\""), tezos::address::ContractAlias("bob"));
  // Letter case counts: "a" and "A" are read as two different aliases, and the list keeps the
  // order of the input.
  EXPECT_EQ(*read(parseJSONListContractAlias, "[\"a\",\"A\"]"),
            (std::vector<tezos::address::Alias>{tezos::address::ContractAlias("a"), tezos::address::ContractAlias("A")}));
  EXPECT_FALSE(read(parseJSONImplicitAlias, "5").hasValue());
  EXPECT_FALSE(read(parseJSONListImplicitAlias, "[5]").hasValue());
  std::string tz = tezos::formatAddress(genesisAddress());
  // The row is well formed, but its address is an implicit account where a contract is required.
  // The path $[0][1] in the message counts from zero: first row, second element.
  auto wrongKind = read(parseJSONContractAliasTable, "[[\"a\",\"" + tz + "\"]]");
  ASSERT_FALSE(wrongKind.hasValue());
  EXPECT_EQ(wrongKind.error(), "Error in $[0][1]: Expected address of kind contract, but got " + tz);
  // Here the address has the right kind and the alias is a number. The test looks for the reason
  // inside the message and leaves the rest of the wording open.
  auto numberAlias = read(parseJSONImplicitAliasTable, "[[5,\"" + tz + "\"]]");
  ASSERT_FALSE(numberAlias.hasValue());
  EXPECT_NE(numberAlias.error().find("expected String, but encountered Number"), std::string::npos) << numberAlias.error();
}

}  // namespace runtime_gstate_show_test
}  // namespace
}  // namespace tarvek::michelson::runtime
