/*
 * Holds the simulated chain state as a value and computes new states from it: an update takes a
 * const state and returns either a changed copy or a typed refusal, so a failed update leaves the
 * caller's state as it was. applyUpdates feeds a list through applyUpdate one by one, and changes
 * to an existing account go through updateAccount, which finds the account, runs a step on it and
 * stores the result. Around this core are the texts for states, updates and refusals, deep
 * equality, ticket tables keyed by ticketer, contents and type, and the two-way alias table.
 * initGState supplies the state to start from.
 */
#include "tarvek/michelson/runtime/gstate.hpp"

#include <utility>

#include "tarvek/michelson/printer.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/typed/operation.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/overloaded.hpp"

namespace tarvek::michelson::runtime {

namespace {

std::string addressText(const KindedAddress& a) { return tezos::formatAddress(a); }

}  // namespace

// ---- texts ----------------------------------------------------------------------------------

std::string buildTicketKey(const TicketKey& k) {
  std::string out = "(";
  out += addressText(k.tkTicketer);
  out += ", ";
  out += untyped::buildValue<untyped::ExpandedOp>(untyped::ExpandedOpRender{}, k.tkContents);
  out += ", ";
  out += untyped::buildTy(k.tkType);
  out += ")";
  return out;
}

namespace {

std::string mutezText(tezos::Mutez m) {
  std::string out;
  tezos::buildMutez(out, m);
  return out;
}

// The value carries its own type, which drives the conversion to the untyped form that the printer
// accepts.
std::string storageText(const typed::Value& v) {
  auto u = typed::valueToUntyped(typed::UntypingOptions::Readable, v.type, v);
  return untyped::buildValue<untyped::ExpandedOp>(untyped::ExpandedOpRender{}, u);
}

}  // namespace

// Both csStorage and csContract are dereferenced without a check, so they must be set. With no
// delegate the label is still written, followed by nothing.
std::string buildContractState(const ContractState& s) {
  std::string out = "Contractstate:\n Balance: ";
  out += mutezText(s.csBalance);
  out += "\n  Storage: ";
  out += storageText(*s.csStorage);
  out += "\n  Contract: ";
  out += printUntypedContract(true, typed::contractToUntyped(*s.csContract));
  out += "\n  Delegate: ";
  if (s.csDelegate) out += tezos::crypto::formatHash(*s.csDelegate);
  return out;
}

namespace {

// "label:" and the content: on the same line when it is one line, else indented below it.
std::string labelledBlock(std::string_view label, std::string_view content) {
  std::vector<std::string_view> lines;
  // Cuts the content at line breaks. A final break adds no empty line, so "a\n" counts as one line
  // and stays beside its label, while empty content gives no lines and leaves just "label:".
  while (!content.empty()) {
    auto nl = content.find('\n');
    lines.push_back(content.substr(0, nl));
    // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the whole
    // rest again and the loop would not end.
    content = nl == std::string_view::npos ? std::string_view() : content.substr(nl + 1);
  }
  std::string out(label);
  out += ':';
  if (lines.size() == 1) {
    out += ' ';
    out += lines[0];
  } else {
    for (auto l : lines) {
      out += "\n  ";
      out += l;
    }
  }
  out += '\n';
  return out;
}

// The texts one after the other, each closed by a line break.
std::string lineList(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) {
    out += t;
    // Blocks from labelledBlock already end in a break, so adding one regardless would put blank
    // lines between them.
    if (t.empty() || t.back() != '\n') out += '\n';
  }
  return out;
}

}  // namespace

// Nests two one-line blocks in an outer one. With balance text "5" and no delegate the result is
// "Implicit state:\n  Balance: 5\n  Delegate:\n"; the outer block is indented because its content
// has two lines.
std::string buildImplicitState(const ImplicitState& s) {
  std::string delegate = s.isDelegate ? tezos::crypto::formatHash(*s.isDelegate) : std::string();
  return labelledBlock("Implicit state", lineList({labelledBlock("Balance", mutezText(s.isBalance)),
                                                   labelledBlock("Delegate", delegate)}));
}

// The visitor has one lambda per kind of update, and each must return std::string, since
// std::visit demands a single result type. A new alternative in GStateUpdate does not compile
// until it gets a lambda here and in applyUpdate.
std::string buildGStateUpdate(const GStateUpdate& u) {
  return std::visit(
      util::Overloaded{
          [](const GSAddImplicitAddress& x) {
            return "Add implicit address " + addressText(x.address) + " with balance " + mutezText(x.balance);
          },
          [](const GSAddContractAddress& x) {
            return "Add contract address " + addressText(x.address) + " with state " + buildContractState(x.state);
          },
          [](const GSAddContractAddressAlias& x) {
            return "Add an alias " + x.alias.name + " for address " + addressText(x.address);
          },
          [](const GSSetStorageValue& x) {
            return "Set storage value of address " + addressText(x.address) + " to " + storageText(*x.value);
          },
          [](const GSSetBalance& x) {
            return "Set balance of address " + addressText(x.address.value) + " to " + mutezText(x.balance);
          },
          [](const GSAddTickets& x) {
            return "Add " + x.amount.toString() + " tickets to " + addressText(x.address) + " type " +
                   buildTicketKey(x.key);
          },
          [](const GSRemoveTickets& x) {
            return "Remove " + x.amount.toString() + " tickets from " + addressText(x.address) + " type " +
                   buildTicketKey(x.key);
          },
          [](const GSIncrementCounter&) { return std::string("Increment internal counter after operation"); },
          [](const GSUpdateCounter& x) {
            return "Set internal counter to " + std::to_string(x.counter.unGlobalCounter) +
                   " after interpreting several 'CREATE_CONTRACT' instructions";
          },
          [](const GSSetBigMapCounter& x) {
            return "Increment internal big_map counter by: " + x.counter._bigMapCounter.toString();
          },
          [](const GSSetDelegate& x) {
            return "Set delegate for " + addressText(x.address.value) + " to " +
                   (x.delegate ? tezos::crypto::formatHash(*x.delegate) : std::string("<nobody>"));
          },
      },
      u);
}

// ---- equality ---------------------------------------------------------------------------------

bool eqContractState(const ContractState& a, const ContractState& b) {
  // Contract and storage sit behind pointers, so they are compared by what they point to; two
  // states built separately can then be equal. The balance and the parameter and storage types are
  // checked first, so a mismatch there skips the deeper walk over code and values.
  return a.csBalance == b.csBalance &&
         typed::parameterScopeSing(a.paramScope) == typed::parameterScopeSing(b.paramScope) &&
         typed::storageScopeSing(a.storageScope) == typed::storageScopeSing(b.storageScope) &&
         typed::eqTypedContract(*a.csContract, *b.csContract) && typed::eqValue(*a.csStorage, *b.csStorage) &&
         a.csDelegate == b.csDelegate;
}

bool eqContractAccounts(const std::map<KindedAddress, ContractState>& a,
                        const std::map<KindedAddress, ContractState>& b) {
  // The sizes must agree before the paired walk, because the loop tests only the end of the first
  // map. Both maps iterate in key order, so equal maps line up entry by entry and the first
  // differing key or state settles the answer.
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (!(i->first == j->first) || !eqContractState(i->second, j->second)) return false;
  return true;
}

// Contract accounts go through eqContractAccounts to get the deep comparison of code and storage;
// the other fields use their own equality. A field added to GState has to be added here too, or
// states differing only in it will compare equal.
bool operator==(const GState& a, const GState& b) {
  return a.gsChainId == b.gsChainId && a.gsImplicitAddresses == b.gsImplicitAddresses &&
         eqContractAccounts(a.gsContractAddresses, b.gsContractAddresses) &&
         a.gsSmartRollupAddresses == b.gsSmartRollupAddresses && a.gsVotingPowers == b.gsVotingPowers &&
         a.gsCounter == b.gsCounter && a.gsBigMapCounter == b.gsBigMapCounter &&
         a.gsImplicitAddressAliases == b.gsImplicitAddressAliases &&
         a.gsContractAddressAliases == b.gsContractAddressAliases;
}

// Gives the type checker the parameter type and notes of each contract, keyed by the bare hash
// without the address kind. The end hint suits hashes that arrive in ascending order; a wrong hint
// costs time but not correctness.
type_check::OriginatedContracts originatedContractTypes(const GState& s) {
  type_check::OriginatedContracts out;
  for (const auto& [a, acc] : s.gsContractAddresses)
    out.emplace_hint(out.end(), a.hash, type_check::SomeParamType{acc.paramScope, acc.csContract->cParamNotes});
  return out;
}

// ---- tickets ----------------------------------------------------------------------------------

std::pair<TicketKey, Integer> ticketKeyAndAmount(const typed::Value& ticket) {
  const typed::Ticket& t = ticket.ticket();
  const typed::Value& contents = *t.contents;
  return {TicketKey{t.ticketer.value, typed::valueToUntyped(typed::UntypingOptions::Readable, contents.type, contents),
                    typed::singToUntypedTy(contents.type)},
          t.amount};
}

util::Json toJSONTicketKey(const TicketKey& k) {
  auto opJson = [](const untyped::ExpandedOp& op) { return untyped::toJSONExpandedOp(op); };
  return util::Json(util::JsonArray{util::Json(addressText(k.tkTicketer)),
                                    untyped::toJSONValue(opJson, k.tkContents),
                                    untyped::toJSONTy(k.tkType)});
}

// Hashes the compact JSON text of the whole key, so ticketer, contents and type all take part.
// Keys that compare equal must also encode to the same text, or a hash lookup can miss an entry
// that is there.
std::size_t TicketKeyHash::operator()(const TicketKey& k) const {
  return std::hash<std::string>{}(util::encodeCompact(toJSONTicketKey(k)));
}

std::optional<Integer> lookupTicketAmount(const TicketKey& k, const TicketTable& t) {
  auto it = t.find(k);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

// Replaces any amount already held under the key rather than adding to it. The table comes by
// value: a caller that passes a copy keeps its own table unchanged, and one that moves its table
// in avoids the copy.
TicketTable insertTicketAmount(const TicketKey& k, Integer n, TicketTable t) {
  t.insert_or_assign(k, std::move(n));
  return t;
}

TicketTable deleteTicketKey(const TicketKey& k, TicketTable t) {
  t.erase(k);
  return t;
}

// Passes f the current amount, or nullopt when the key is absent, and stores what it returns. A
// nullopt result removes the entry, and does nothing if there was none, so one function can
// insert, change or delete.
TicketTable alterTicketAmount(const TicketKey& k,
                              const std::function<std::optional<Integer>(std::optional<Integer>)>& f,
                              TicketTable t) {
  auto next = f(lookupTicketAmount(k, t));
  if (next)
    t.insert_or_assign(k, std::move(*next));
  else
    t.erase(k);
  return t;
}

TicketTable ticketTableFromList(const std::vector<std::pair<TicketKey, Integer>>& pairs) {
  TicketTable t;
  // For a repeated key the last amount wins: 3 and then 4 leaves 4, not 7. This differs from
  // mkVotingPowers, which adds up repeated keys.
  for (const auto& [k, n] : pairs) t.insert_or_assign(k, n);
  return t;
}

// ---- aliases ----------------------------------------------------------------------------------

void AliasTable::insert(const tezos::address::Alias& alias, const KindedAddress& address) {
  // Keeps the two maps exact mirrors, with one address per alias and one alias per address. Both
  // old pairings have to go first: with n1 to A and n2 to B stored, inserting n1 to B drops A
  // along with n1, then n2 along with B, and leaves just n1 to B. Without these removals emplace
  // would keep the old entry and the maps would disagree.
  if (auto it = byAlias.find(alias); it != byAlias.end()) {
    // The partner entry is erased first because its key is read through the iterator, which the
    // next line invalidates.
    byAddress.erase(it->second);
    byAlias.erase(it);
  }
  if (auto it = byAddress.find(address); it != byAddress.end()) {
    byAlias.erase(it->second);
    byAddress.erase(it);
  }
  byAlias.emplace(alias, address);
  byAddress.emplace(address, alias);
}

// ---- refusal texts ----------------------------------------------------------------------------

std::string buildGStateUpdateError(const GStateUpdateError& e) {
  // Follows the same pattern as buildGStateUpdate, one lambda per refusal. Addresses are printed
  // in full so the text can stand alone when shown far from the update that caused it.
  return std::visit(
      util::Overloaded{
          [](const GStateAddressExists& x) { return "Address already exists: " + addressText(x.address); },
          [](const GStateUnknownAddress& x) { return "Unknown address: " + addressText(x.address); },
          [](const GStateStorageNotMatch& x) {
            return "Storage type does not match the contract in run-time state when updating new "
                   "storage value to address: " +
                   addressText(x.address);
          },
          [](const GStateNotDelegate& x) {
            return "Address " + addressText(x.address) + " is not registered as delegate.";
          },
          [](const GStateCantDeleteDelegate& x) {
            return "Delegate deletion is forbidden for " + addressText(x.address);
          },
          [](const GStateNoBLSDelegate& x) {
            return "Can not set delegate for " + addressText(x.address) +
                   ": tz4 addresses can't be delegates: " + tezos::crypto::formatHash(x.delegate) + "\n";
          },
          [](const GStateAlreadySetDelegate& x) {
            return "Already set delegate for " + addressText(x.address) + " to " +
                   (x.delegate ? tezos::crypto::formatHash(*x.delegate) : std::string("<nothing>"));
          },
          [](const GStateInsufficientTickets& x) {
            return "Address " + addressText(x.address) + " does not have enough tickets of type " +
                   buildTicketKey(x.key) + ": has " + x.has.toString() + ", needs " + x.needs.toString();
          },
      },
      e);
}

// ---- accounts ---------------------------------------------------------------------------------

GState putAccount(GState s, const KindedAddress& a, ImplicitState acc) {
  // The two overloads choose the map by the type of the account, not by the kind of the address,
  // so the caller must pair them correctly. An existing account at the address is overwritten;
  // checks for duplicates belong to the caller.
  s.gsImplicitAddresses.insert_or_assign(a, std::move(acc));
  return s;
}
GState putAccount(GState s, const KindedAddress& a, ContractState acc) {
  s.gsContractAddresses.insert_or_assign(a, std::move(acc));
  return s;
}

// The common path for changing an existing account. The address kind decides which map is
// searched, and any other kind, such as a rollup, ends as an unknown address. The step sees a copy
// and returns a new account or a refusal, and the state is copied only once the step has
// succeeded.
util::Expected<GState, GStateUpdateError> updateAccount(const KindedAddress& a,
                                                        const AccountStep& step, const GState& s) {
  std::optional<Account> held;
  if (a.kind == tezos::AddressKind::AddressKindImplicit) {
    if (auto it = s.gsImplicitAddresses.find(a); it != s.gsImplicitAddresses.end()) held = it->second;
  } else if (a.kind == tezos::AddressKind::AddressKindContract) {
    if (auto it = s.gsContractAddresses.find(a); it != s.gsContractAddresses.end()) held = it->second;
  }
  if (!held) return util::makeUnexpected(GStateUpdateError(GStateUnknownAddress{a}));
  auto next = step(*held);
  if (!next) return util::makeUnexpected(std::move(next).error());
  // The variant's alternative selects the putAccount overload, so a step must return the same sort
  // of account it was given. Turning a contract into an implicit account would write it into the
  // other map and leave the old entry in place.
  return std::visit([&](auto&& acc) { return putAccount(s, a, std::move(acc)); }, std::move(*next));
}

// Looks in both account maps instead of checking the address kind. An address in neither gives
// nullopt, which stays distinct from an account with a zero balance.
std::optional<tezos::Mutez> lookupBalance(const KindedAddress& a, const GState& s) {
  if (auto it = s.gsImplicitAddresses.find(a); it != s.gsImplicitAddresses.end())
    return it->second.isBalance;
  if (auto it = s.gsContractAddresses.find(a); it != s.gsContractAddresses.end())
    return it->second.csBalance;
  return std::nullopt;
}

// ---- delegates --------------------------------------------------------------------------------

bool isRegisteredDelegate(const KindedAddress& a,
                          const std::map<KindedAddress, ImplicitState>& implicits) {
  // An implicit account counts as a registered delegate when its delegate is its own key hash.
  // Having some other delegate, or none, does not count.
  auto it = implicits.find(a);
  return it != implicits.end() && it->second.isDelegate && *it->second.isDelegate == a.hash;
}

Integer votingPowerOf(const KeyHash& k, const VotingPowers& vp) {
  auto it = vp.find(k);
  // A key without an entry has power 0, so the table needs to list just the keys that vote.
  return it == vp.end() ? Integer(0) : it->second;
}

namespace {

// Makes a step for updateAccount that works on either sort of account. The closure owns its copy
// of the delegate, since it outlives this call's parameter.
AccountStep setAccountDelegate(std::optional<KeyHash> d) {
  return [d = std::move(d)](const Account& acc) -> util::Expected<Account, GStateUpdateError> {
    Account next = acc;
    std::visit(util::Overloaded{[&](ImplicitState& i) { i.isDelegate = d; },
                        [&](ContractState& c) { c.csDelegate = d; }},
               next);
    return next;
  };
}

bool isBLS(const KeyHash& k) {
  // The tag is a variant, so get_if yields null for a hash that is not a plain key hash, and the
  // answer is then false.
  const auto* t = std::get_if<tezos::crypto::HashKey>(&k.hTag);
  return t && t->keyType == tezos::crypto::KeyType::KeyTypeBLS;
}

}  // namespace

util::Expected<GState, GStateUpdateError> applySetDelegate(const KindedAddress& a,
                                                           const std::optional<KeyHash>& delegate,
                                                           const GState& s) {
  // The order of the checks decides which refusal is reported. An unknown address leaves current
  // empty here and is refused later by updateAccount, provided the delegate itself passes the
  // checks before it.
  std::optional<KeyHash> current;
  if (auto it = s.gsImplicitAddresses.find(a); it != s.gsImplicitAddresses.end())
    current = it->second.isDelegate;
  else if (auto jt = s.gsContractAddresses.find(a); jt != s.gsContractAddresses.end())
    current = jt->second.csDelegate;
  // Testing this first means that a registered delegate naming itself again is told the delegate
  // is already set, not that deletion is forbidden. Clearing a delegate that was never set is no
  // repeat and goes through without changing anything.
  if (current && delegate && *current == *delegate)
    return util::makeUnexpected(GStateUpdateError(GStateAlreadySetDelegate{a, delegate}));
  // A registered delegate cannot clear its delegate, and cannot switch to another one either,
  // since both would end its registration.
  if (a.kind == tezos::AddressKind::AddressKindImplicit && isRegisteredDelegate(a, s.gsImplicitAddresses))
    return util::makeUnexpected(GStateUpdateError(GStateCantDeleteDelegate{a}));
  if (delegate && isBLS(*delegate))
    return util::makeUnexpected(GStateUpdateError(GStateNoBLSDelegate{a, *delegate}));
  if (!delegate) return updateAccount(a, setAccountDelegate(std::nullopt), s);
  KindedAddress delegateAddress = tezos::ImplicitAddress(*delegate);
  // The second condition is how an account becomes a delegate: naming its own hash is accepted
  // although it is not registered yet. Any other target must already be registered.
  if (isRegisteredDelegate(delegateAddress, s.gsImplicitAddresses) || delegateAddress == a)
    return updateAccount(a, setAccountDelegate(delegate), s);
  return util::makeUnexpected(GStateUpdateError(GStateNotDelegate{delegateAddress}));
}

// ---- updates ----------------------------------------------------------------------------------

namespace {

// Adapts a function on implicit states to the step that updateAccount expects. A contract account
// is refused as an unknown address, so ticket updates work on implicit accounts alone. The closure
// keeps its own copies of f and the address.
AccountStep onImplicit(std::function<util::Expected<ImplicitState, GStateUpdateError>(ImplicitState)> f,
                       const KindedAddress& a) {
  return [f = std::move(f), a](const Account& acc) -> util::Expected<Account, GStateUpdateError> {
    const auto* i = std::get_if<ImplicitState>(&acc);
    if (!i) return util::makeUnexpected(GStateUpdateError(GStateUnknownAddress{a}));
    auto r = f(*i);
    if (!r) return util::makeUnexpected(std::move(r).error());
    return Account(std::move(*r));
  };
}

}  // namespace

// Sends each kind of update to its handler. Every branch names R as its return type, because some
// return a state and others a refusal, and std::visit needs one type for all.
util::Expected<GState, GStateUpdateError> applyUpdate(const GStateUpdate& u, const GState& s) {
  using R = util::Expected<GState, GStateUpdateError>;
  auto fail = [](GStateUpdateError e) -> R { return util::makeUnexpected(std::move(e)); };
  return std::visit(
      util::Overloaded{
          [&](const GSAddImplicitAddress& x) -> R {
            // A wrong address kind is reported as an internal error and not as a refusal, since it
            // means the update itself was built wrongly. An address already in use is an ordinary
            // refusal.
            if (x.address.kind != tezos::AddressKind::AddressKindImplicit)
              util::internalError("an implicit account added under a non-implicit address");
            if (s.gsImplicitAddresses.contains(x.address)) return fail(GStateAddressExists{x.address});
            // A new account starts without a delegate, so it has to register through GSSetDelegate
            // before others can delegate to it.
            return putAccount(s, x.address,
                              ImplicitState{x.balance, ticketTableFromList(x.tickets), std::nullopt});
          },
          [&](const GSAddContractAddress& x) -> R {
            if (x.address.kind != tezos::AddressKind::AddressKindContract)
              util::internalError("a contract account added under a non-contract address");
            if (s.gsContractAddresses.contains(x.address)) return fail(GStateAddressExists{x.address});
            return putAccount(s, x.address, x.state);
          },
          [&](const GSAddContractAddressAlias& x) -> R {
            GState n = s;
            n.gsContractAddressAliases.insert(x.alias, x.address);
            return n;
          },
          [&](const GSSetStorageValue& x) -> R {
            // This check also protects the std::get below: updateAccount looks up a contract
            // address in the contract map, so the step is handed a ContractState and the get
            // cannot throw.
            if (x.address.kind != tezos::AddressKind::AddressKindContract)
              return fail(GStateUnknownAddress{x.address});
            return updateAccount(
                x.address,
                [&](const Account& acc) -> util::Expected<Account, GStateUpdateError> {
                  ContractState c = std::get<ContractState>(acc);
                  // The new value must have the storage type the contract was created with;
                  // otherwise the stored value would no longer fit the contract's code.
                  if (!(typed::storageScopeSing(c.storageScope) == typed::storageScopeSing(x.scope)))
                    return util::makeUnexpected(GStateUpdateError(GStateStorageNotMatch{x.address}));
                  c.csStorage = x.value;
                  return Account(std::move(c));
                },
                s);
          },
          [&](const GSSetBalance& x) -> R {
            return updateAccount(
                x.address.value,
                [&](const Account& acc) -> util::Expected<Account, GStateUpdateError> {
                  Account next = acc;
                  std::visit(util::Overloaded{[&](ImplicitState& i) { i.isBalance = x.balance; },
                                      [&](ContractState& c) { c.csBalance = x.balance; }},
                             next);
                  return next;
                },
                s);
          },
          [&](const GSAddTickets& x) -> R {
            return updateAccount(
                x.address,
                onImplicit(
                    [&](ImplicitState i) -> util::Expected<ImplicitState, GStateUpdateError> {
                      auto held = lookupTicketAmount(x.key, i.isTickets);
                      // Tickets with the same key merge: holding 3 and adding 4 stores 7. With
                      // none held the amount becomes a new entry.
                      i.isTickets.insert_or_assign(x.key, held ? *held + x.amount : x.amount);
                      return i;
                    },
                    x.address),
                s);
          },
          [&](const GSRemoveTickets& x) -> R {
            return updateAccount(
                x.address,
                onImplicit(
                    [&](ImplicitState i) -> util::Expected<ImplicitState, GStateUpdateError> {
                      auto held = lookupTicketAmount(x.key, i.isTickets);
                      if (!held || *held < x.amount)
                        return util::makeUnexpected(GStateUpdateError(GStateInsufficientTickets{
                            x.address, x.key, x.amount, held ? *held : Integer(0)}));
                      Integer rest = *held - x.amount;
                      // Removing the full amount deletes the key: 7 minus 7 leaves no entry, while
                      // 7 minus 3 stores 4. A leftover zero entry would make this table differ
                      // from one that never held the ticket. The table is moved through the helper
                      // and back to avoid copying it.
                      i.isTickets = rest.isZero() ? deleteTicketKey(x.key, std::move(i.isTickets))
                                                  : insertTicketAmount(x.key, rest, std::move(i.isTickets));
                      return i;
                    },
                    x.address),
                s);
          },
          [&](const GSIncrementCounter&) -> R {
            GState n = s;
            n.gsCounter.unGlobalCounter += 1;
            return n;
          },
          [&](const GSUpdateCounter& x) -> R {
            // Sets the counter to the given value outright, unlike the update above, which moves
            // it on by one.
            GState n = s;
            n.gsCounter = x.counter;
            return n;
          },
          [&](const GSSetBigMapCounter& x) -> R {
            GState n = s;
            n.gsBigMapCounter = x.counter;
            return n;
          },
          [&](const GSSetDelegate& x) -> R { return applySetDelegate(x.address.value, x.delegate, s); },
      },
      u);
}

// Each update sees the result of those before it, so an account can be added and then funded in
// one list. The first refusal ends the run and drops the partial result, which makes the list all
// or nothing. An empty list returns a copy of the state.
util::Expected<GState, GStateUpdateError> applyUpdates(const std::vector<GStateUpdate>& us,
                                                       const GState& s) {
  GState cur = s;
  for (const auto& u : us) {
    auto r = applyUpdate(u, cur);
    if (!r) return util::makeUnexpected(std::move(r).error());
    cur = std::move(*r);
  }
  return cur;
}

// ---- the initial chain state ------------------------------------------------------------------

ImplicitState genesisAccount() { return ImplicitState{genesisBalance(), {}, std::nullopt}; }

// Built once on first use, which also triggers the genesis tables it needs, so no order of static
// initialization between source files matters. Callers get a const reference and must copy it or
// run updates to obtain a state of their own.
const GState& initGState() {
  static const GState g = [] {
    GState s;
    s.gsChainId = tezos::dummyChainId();
    // Each genesis account gets the same balance, no tickets and no delegate. The two keys with
    // voting power are therefore not registered delegates at the start.
    for (const auto& a : genesisAddresses()) s.gsImplicitAddresses.insert_or_assign(a, genesisAccount());
    s.gsVotingPowers = genesisVotingPowers();
    s.gsCounter = GlobalCounter{0};
    s.gsBigMapCounter = BigMapCounter{Integer(0)};
    return s;
  }();
  return g;
}

}  // namespace tarvek::michelson::runtime
