#pragma once
// The simulated chain state: accounts of the three address kinds, voting powers, counters and
// alias tables; the updates that change it and why an update is refused.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/type_check/value.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/michelson/untyped/value.hpp"
#include "tarvek/tezos/address.hpp"
#include "tarvek/tezos/address/alias.hpp"
#include "tarvek/tezos/core.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"

namespace tarvek::michelson::runtime {

using UntypedValue = untyped::Value<untyped::ExpandedOp>;
using tezos::KindedAddress;
using tezos::crypto::KeyHash;

// A kind of ticket: who issued it, its contents and the contents' type (annotations count).
struct TicketKey {
  KindedAddress tkTicketer;
  UntypedValue tkContents;
  untyped::Ty tkType;
  friend bool operator==(const TicketKey&, const TicketKey&) = default;
};
// The key of a ticket value (contents readable, type without annotations) and its amount.
std::pair<TicketKey, Integer> ticketKeyAndAmount(const typed::Value& ticket);
// [ticketer text, contents, type].
util::Json toJSONTicketKey(const TicketKey& k);
struct TicketKeyHash {
  std::size_t operator()(const TicketKey& k) const;
};
using TicketTable = std::unordered_map<TicketKey, Integer, TicketKeyHash>;
std::optional<Integer> lookupTicketAmount(const TicketKey& k, const TicketTable& t);
// The table with the amount stored under the key (replacing any earlier one).
TicketTable insertTicketAmount(const TicketKey& k, Integer n, TicketTable t);
// The table without the key; unchanged when it is absent.
TicketTable deleteTicketKey(const TicketKey& k, TicketTable t);
// f decides from the amount held (or nothing) the amount stored, or nothing to drop the key.
TicketTable alterTicketAmount(const TicketKey& k,
                              const std::function<std::optional<Integer>(std::optional<Integer>)>& f,
                              TicketTable t);
// The last pair for a key decides its amount.
TicketTable ticketTableFromList(const std::vector<std::pair<TicketKey, Integer>>& pairs);

struct ImplicitState {
  tezos::Mutez isBalance;
  TicketTable isTickets;
  std::optional<KeyHash> isDelegate;
  friend bool operator==(const ImplicitState&, const ImplicitState&) = default;
};

// Two ordered maps kept in agreement: each alias names one address, each address has at most
// one alias.
struct AliasTable {
  std::map<tezos::address::Alias, KindedAddress> byAlias;
  std::map<KindedAddress, tezos::address::Alias> byAddress;
  // Drops any pair holding the same alias or the same address first.
  void insert(const tezos::address::Alias& alias, const KindedAddress& address);
  friend bool operator==(const AliasTable& a, const AliasTable& b) { return a.byAlias == b.byAlias; }
};

struct SmartRollupEntry {
  friend bool operator==(SmartRollupEntry, SmartRollupEntry) { return true; }
};

// Balance, parameter and storage types, contract, storage, then delegate.
bool eqContractState(const ContractState& a, const ContractState& b);
inline bool neContractState(const ContractState& a, const ContractState& b) { return !eqContractState(a, b); }
bool eqContractAccounts(const std::map<KindedAddress, ContractState>& a,
                        const std::map<KindedAddress, ContractState>& b);

struct GState {
  tezos::ChainId gsChainId;
  std::map<KindedAddress, ImplicitState> gsImplicitAddresses;
  std::map<KindedAddress, ContractState> gsContractAddresses;
  std::map<KindedAddress, SmartRollupEntry> gsSmartRollupAddresses;
  VotingPowers gsVotingPowers;
  GlobalCounter gsCounter;
  BigMapCounter gsBigMapCounter;
  AliasTable gsImplicitAddressAliases;
  AliasTable gsContractAddressAliases;
  // Field by field, in declaration order.
  friend bool operator==(const GState& a, const GState& b);
};

// The state with `step` applied to the account table of the address's kind (implicit, contract or
// smart rollup); `step` takes the table by reference, whichever its value type.
template <class F>
GState addressKindFocus(const KindedAddress& a, F&& step, GState s) {
  switch (a.kind) {
    case tezos::AddressKind::AddressKindImplicit: step(s.gsImplicitAddresses); break;
    case tezos::AddressKind::AddressKindContract: step(s.gsContractAddresses); break;
    case tezos::AddressKind::AddressKindSmartRollup: step(s.gsSmartRollupAddresses); break;
  }
  return s;
}

// The account table of an address kind: `read` sees it (returning what it returns); `step`
// changes it in a copy of the state whose other fields stay.
template <class F>
decltype(auto) addressesOfKind(tezos::AddressKind k, const GState& s, F&& read) {
  switch (k) {
    case tezos::AddressKind::AddressKindImplicit: return read(s.gsImplicitAddresses);
    case tezos::AddressKind::AddressKindContract: return read(s.gsContractAddresses);
    case tezos::AddressKind::AddressKindSmartRollup: break;
  }
  return read(s.gsSmartRollupAddresses);
}
template <class F>
GState overAddressesOfKind(tezos::AddressKind k, F&& step, GState s) {
  switch (k) {
    case tezos::AddressKind::AddressKindImplicit: step(s.gsImplicitAddresses); break;
    case tezos::AddressKind::AddressKindContract: step(s.gsContractAddresses); break;
    case tezos::AddressKind::AddressKindSmartRollup: step(s.gsSmartRollupAddresses); break;
  }
  return s;
}

template <class V>
std::optional<V> lookupByAddress(const KindedAddress& a, const std::map<KindedAddress, V>& m) {
  auto it = m.find(a);
  if (it == m.end()) return std::nullopt;
  return it->second;
}
template <class V>
bool memberByAddress(const KindedAddress& a, const std::map<KindedAddress, V>& m) {
  return m.contains(a);
}

// The equalities under their own names; tables compare in ascending key order, field by field.
inline bool eqTicketKey(const TicketKey& a, const TicketKey& b) { return a == b; }
inline bool eqTicketTable(const TicketTable& a, const TicketTable& b) { return a == b; }
inline bool eqImplicitState(const ImplicitState& a, const ImplicitState& b) { return a == b; }
inline bool eqImplicitAccounts(const std::map<KindedAddress, ImplicitState>& a,
                               const std::map<KindedAddress, ImplicitState>& b) {
  return a == b;
}
inline bool eqAddressUnitMap(const std::map<KindedAddress, SmartRollupEntry>& a,
                             const std::map<KindedAddress, SmartRollupEntry>& b) {
  return a == b;
}
inline bool eqVotingPowers(const VotingPowers& a, const VotingPowers& b) { return a == b; }
inline bool neVotingPowers(const VotingPowers& a, const VotingPowers& b) { return !(a == b); }
inline bool eqGState(const GState& a, const GState& b) { return a == b; }
inline bool neGState(const GState& a, const GState& b) { return !(a == b); }

// Contract hash to the contract's parameter type, one entry per contract account.
type_check::OriginatedContracts originatedContractTypes(const GState& s);

// ---- updates ----------------------------------------------------------------------------------

struct GSAddImplicitAddress {
  KindedAddress address;
  tezos::Mutez balance;
  std::vector<std::pair<TicketKey, Integer>> tickets;
};
struct GSAddContractAddress {
  KindedAddress address;
  ContractState state;
};
struct GSAddContractAddressAlias {
  tezos::address::Alias alias;
  KindedAddress address;
};
struct GSSetStorageValue {
  KindedAddress address;
  ValueP value;
  typed::StorageScope scope;
};
struct GSSetBalance {
  tezos::KindRestrictedAddress address;  // implicit or contract
  tezos::Mutez balance;
};
struct GSAddTickets {
  KindedAddress address;
  TicketKey key;
  Integer amount;
};
struct GSRemoveTickets {
  KindedAddress address;
  TicketKey key;
  Integer amount;
};
struct GSIncrementCounter {};
struct GSUpdateCounter {
  GlobalCounter counter;
};
struct GSSetBigMapCounter {
  BigMapCounter counter;
};
struct GSSetDelegate {
  tezos::KindRestrictedAddress address;  // implicit or contract
  std::optional<KeyHash> delegate;
};
using GStateUpdate =
    std::variant<GSAddImplicitAddress, GSAddContractAddress, GSAddContractAddressAlias,
                 GSSetStorageValue, GSSetBalance, GSAddTickets, GSRemoveTickets, GSIncrementCounter,
                 GSUpdateCounter, GSSetBigMapCounter, GSSetDelegate>;

// ---- refusals ---------------------------------------------------------------------------------

struct GStateAddressExists {
  KindedAddress address;
  friend bool operator==(const GStateAddressExists&, const GStateAddressExists&) = default;
};
struct GStateUnknownAddress {
  KindedAddress address;
  friend bool operator==(const GStateUnknownAddress&, const GStateUnknownAddress&) = default;
};
struct GStateStorageNotMatch {
  KindedAddress address;
  friend bool operator==(const GStateStorageNotMatch&, const GStateStorageNotMatch&) = default;
};
struct GStateNotDelegate {
  KindedAddress address;
  friend bool operator==(const GStateNotDelegate&, const GStateNotDelegate&) = default;
};
struct GStateCantDeleteDelegate {
  KindedAddress address;
  friend bool operator==(const GStateCantDeleteDelegate&, const GStateCantDeleteDelegate&) = default;
};
struct GStateNoBLSDelegate {
  KindedAddress address;
  KeyHash delegate;
  friend bool operator==(const GStateNoBLSDelegate&, const GStateNoBLSDelegate&) = default;
};
struct GStateAlreadySetDelegate {
  KindedAddress address;
  std::optional<KeyHash> delegate;
  friend bool operator==(const GStateAlreadySetDelegate&, const GStateAlreadySetDelegate&) = default;
};
struct GStateInsufficientTickets {
  KindedAddress address;
  TicketKey key;
  Integer needs;
  Integer has;
  friend bool operator==(const GStateInsufficientTickets&, const GStateInsufficientTickets&) = default;
};
using GStateUpdateError =
    std::variant<GStateAddressExists, GStateUnknownAddress, GStateStorageNotMatch, GStateNotDelegate,
                 GStateCantDeleteDelegate, GStateNoBLSDelegate, GStateAlreadySetDelegate,
                 GStateInsufficientTickets>;

// The readable message of a refusal.
std::string buildGStateUpdateError(const GStateUpdateError& e);

// ---- texts ------------------------------------------------------------------------------------

// "(ticketer, contents, type)" on one line.
std::string buildTicketKey(const TicketKey& k);
// Five lines: the heading, then balance, storage, contract and delegate.
std::string buildContractState(const ContractState& s);
// "Implicit state:" and the indented balance and delegate lines, each ending in a line break.
std::string buildImplicitState(const ImplicitState& s);
// One line per update (the contract account of an added contract spans several).
std::string buildGStateUpdate(const GStateUpdate& u);

// ---- operations -------------------------------------------------------------------------------

// The state with the account under the address, in the map of the address's kind.
GState putAccount(GState s, const KindedAddress& a, ImplicitState acc);
GState putAccount(GState s, const KindedAddress& a, ContractState acc);

using Account = std::variant<ImplicitState, ContractState>;
using AccountStep = std::function<util::Expected<Account, GStateUpdateError>(const Account&)>;
// Looks the account up in the map of the address's kind; an unknown address fails.
util::Expected<GState, GStateUpdateError> updateAccount(const KindedAddress& a,
                                                        const AccountStep& step, const GState& s);

std::optional<tezos::Mutez> lookupBalance(const KindedAddress& a, const GState& s);

util::Expected<GState, GStateUpdateError> applyUpdate(const GStateUpdate& u, const GState& s);
// The first refusal ends the walk.
util::Expected<GState, GStateUpdateError> applyUpdates(const std::vector<GStateUpdate>& us,
                                                       const GState& s);

// An implicit account whose delegate is its own key hash.
bool isRegisteredDelegate(const KindedAddress& a,
                          const std::map<KindedAddress, ImplicitState>& implicits);
util::Expected<GState, GStateUpdateError> applySetDelegate(const KindedAddress& a,
                                                           const std::optional<KeyHash>& delegate,
                                                           const GState& s);
Integer votingPowerOf(const KeyHash& k, const VotingPowers& vp);

// ---- the initial chain state ------------------------------------------------------------------

// The same account for every genesis address: the genesis balance, no tickets, no delegate.
ImplicitState genesisAccount();
// Ten funded genesis accounts, the genesis voting powers, no contract, counters 0.
const GState& initGState();

}  // namespace tarvek::michelson::runtime
