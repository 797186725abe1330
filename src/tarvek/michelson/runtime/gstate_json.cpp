/*
 * Turns the simulated chain state into JSON and back, and keeps it in a file. There are two
 * writers: the toJSON functions build a Json tree, while the toEncoding functions append compact
 * text to a string and fall back on the tree for contract states, ticket keys and alias tables.
 * The readers walk a JsonCursor and pass the first failure up as a Decoded error, which
 * decodeGStateFile turns into a GStateParseError. Saving encodes the whole state first, then swaps
 * it in through a temporary file; loading gives the initial state when the file is missing or
 * empty. Member names are spelled out separately in both writers and in the readers, so a renamed
 * member has to change in all three.
 */
#include "tarvek/michelson/runtime/gstate_json.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/runtime/gstate_show.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/util/file_text.hpp"
#include "tarvek/util/path_text.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {

using util::Decoded;
using util::Json;
using util::JsonCursor;
using util::Unexpected;

namespace {

constexpr util::RecordName gstateName{"GState", "Tarvek.Michelson.Runtime.GState.GState"};
constexpr util::RecordName implicitStateName{"ImplicitState", "Tarvek.Michelson.Runtime.GState.ImplicitState"};

// One HashKey tag per entry of allKeyTypes, built on the first call. Delegates and voting power
// keys both read through this list, so a new key type is picked up by both at once.
const std::vector<tezos::crypto::HashTag>& keyHashTags() {
  static const std::vector<tezos::crypto::HashTag> tags = [] {
    std::vector<tezos::crypto::HashTag> v;
    for (auto k : tezos::crypto::allKeyTypes) v.push_back(tezos::crypto::HashKey{k});
    return v;
  }();
  return tags;
}

Json addressJson(const KindedAddress& a) { return Json(tezos::formatAddress(a)); }

Decoded<KeyHash> readKeyHash(const JsonCursor& c) { return tezos::crypto::parseJSONHash(keyHashTags(), c); }

}  // namespace

// ---- reading failures of the file -------------------------------------------------------------

GStateParseError::GStateParseError(std::string message)
    : message_(std::move(message)), display_("Failed to parse GState: " + message_) {}

std::string displayGStateParseError(const GStateParseError& e) { return e.what(); }

void showsPrec(std::string& out, int prec, const GStateParseError& e) {
  util::showCon(out, prec, "GStateParseError", e.message());
}

// ---- documents --------------------------------------------------------------------------------

Json toJSONTicketTable(const TicketTable& t) {
  // The table is an unordered map, so two equal tables may list their entries in different orders.
  // The key is a structure rather than a text, hence an array of [key, amount] pairs instead of an
  // object.
  util::JsonArray a;
  a.reserve(t.size());
  for (const auto& [k, n] : t) a.push_back(Json::array({toJSONTicketKey(k), Json(n.toMpz())}));
  return Json(std::move(a));
}

Json toJSONImplicitState(const ImplicitState& s) {
  // A missing delegate is written as null here, whereas a contract state leaves the member out.
  return Json::object({{"balance", tezos::toJSONMutez(s.isBalance)},
                       {"delegate", s.isDelegate ? tezos::crypto::toJSONHash(*s.isDelegate) : Json::null()},
                       {"tickets", toJSONTicketTable(s.isTickets)}});
}

// The parameter and storage scopes of the state are not written: parseJSONContractState takes them
// again from the type-checked contract.
Json toJSONContractState(const ContractState& s) {
  std::vector<util::JsonMember> m;
  m.emplace_back("balance", tezos::toJSONMutez(s.csBalance));
  m.emplace_back("contract", untyped::toJSONContract(typed::contractToUntyped(*s.csContract),
                                                     [](const std::vector<untyped::ExpandedOp>& ops) {
                                                       return untyped::toJSONExpandedOpList(ops);
                                                     }));
  if (s.csDelegate) m.emplace_back("delegate", tezos::crypto::toJSONHash(*s.csDelegate));
  // The storage value carries its own type, and that type guides its conversion to the untyped
  // form.
  auto storage = typed::valueToUntyped(typed::UntypingOptions::Readable, s.csStorage->type, *s.csStorage);
  m.emplace_back("storage", untyped::toJSONValue(
                                [](const untyped::ExpandedOp& op) { return untyped::toJSONExpandedOp(op); },
                                storage));
  return Json::object(std::move(m));
}

Json toJSONListImplicitState(const std::vector<ImplicitState>& ss) {
  util::JsonArray a;
  for (const auto& s : ss) a.push_back(toJSONImplicitState(s));
  return Json(std::move(a));
}

Json toJSONListTicketKey(const std::vector<TicketKey>& ks) {
  util::JsonArray a;
  for (const auto& k : ks) a.push_back(toJSONTicketKey(k));
  return Json(std::move(a));
}

Json toJSONContractStateList(const std::vector<ContractState>& ss) {
  util::JsonArray a;
  for (const auto& s : ss) a.push_back(toJSONContractState(s));
  return Json(std::move(a));
}

Json toJSONVotingPowers(const VotingPowers& vp) {
  std::vector<util::JsonMember> m;
  // The formatted key hash becomes the member name, and the power is written as a number.
  for (const auto& [k, p] : vp) m.emplace_back(tezos::crypto::formatHash(k), Json(p.toMpz()));
  return Json::object(std::move(m));
}

Json toJSONListVotingPowers(const std::vector<VotingPowers>& vps) {
  util::JsonArray a;
  for (const auto& vp : vps) a.push_back(toJSONVotingPowers(vp));
  return Json(std::move(a));
}

// Walking byAlias is enough, because byAddress holds the same pairs the other way round and
// AliasTable::insert rebuilds both on reading. The pairs come out in ascending alias order.
Json toJSONAliasTable(const AliasTable& t) {
  util::JsonArray a;
  for (const auto& [alias, address] : t.byAlias)
    a.push_back(Json::array({tezos::address::toJSONAlias(alias), addressJson(address)}));
  return Json(std::move(a));
}

Json toJSONGState(const GState& s) {
  std::vector<util::JsonMember> implicits, contracts, rollups;
  for (const auto& [a, acc] : s.gsImplicitAddresses) implicits.emplace_back(tezos::formatAddress(a), toJSONImplicitState(acc));
  for (const auto& [a, acc] : s.gsContractAddresses) contracts.emplace_back(tezos::formatAddress(a), toJSONContractState(acc));
  // A smart rollup entry has no content, so an empty array stands as the value and the address key
  // carries all the information.
  for (const auto& [a, _] : s.gsSmartRollupAddresses) rollups.emplace_back(tezos::formatAddress(a), Json(util::JsonArray{}));
  // These members are listed alphabetically, while toEncodingGState follows the declaration order
  // of GState. parseJSONGState looks fields up by name, so it does not depend on either order.
  return Json::object({{"bigMapCounter", Json(s.gsBigMapCounter._bigMapCounter.toMpz())},
                       {"chainId", tezos::chainIdToJson(s.gsChainId)},
                       {"contractAddressAliases", toJSONAliasTable(s.gsContractAddressAliases)},
                       {"contractAddresses", Json::object(std::move(contracts))},
                       {"counter", Json(s.gsCounter.unGlobalCounter)},
                       {"implicitAddressAliases", toJSONAliasTable(s.gsImplicitAddressAliases)},
                       {"implicitAddresses", Json::object(std::move(implicits))},
                       {"smartRollupAddresses", Json::object(std::move(rollups))},
                       {"votingPowers", toJSONVotingPowers(s.gsVotingPowers)}});
}

// ---- direct encodings ---------------------------------------------------------------------------

namespace {

// Member names as written: the quoted name and a colon, made once.
struct EncodedKey {
  explicit EncodedKey(std::string_view name) : bytes(util::jsonKeyText(name)) {}
  std::string bytes;
};
// Each key is a function-local static, made on first use, so encoding does not depend on the order
// in which static objects of different source files are initialised.
const EncodedKey& balanceKeyBytes() { static const EncodedKey k("balance"); return k; }
const EncodedKey& ticketsKeyBytes() { static const EncodedKey k("tickets"); return k; }
const EncodedKey& delegateKeyBytes() { static const EncodedKey k("delegate"); return k; }
const EncodedKey& chainIdKeyBytes() { static const EncodedKey k("chainId"); return k; }
const EncodedKey& implicitAddressesKeyBytes() { static const EncodedKey k("implicitAddresses"); return k; }
const EncodedKey& contractAddressesKeyBytes() { static const EncodedKey k("contractAddresses"); return k; }
const EncodedKey& smartRollupAddressesKeyBytes() { static const EncodedKey k("smartRollupAddresses"); return k; }
const EncodedKey& votingPowersKeyBytes() { static const EncodedKey k("votingPowers"); return k; }
const EncodedKey& counterKeyBytes() { static const EncodedKey k("counter"); return k; }
const EncodedKey& bigMapCounterKeyBytes() { static const EncodedKey k("bigMapCounter"); return k; }
const EncodedKey& implicitAddressAliasesKeyBytes() { static const EncodedKey k("implicitAddressAliases"); return k; }
const EncodedKey& contractAddressAliasesKeyBytes() { static const EncodedKey k("contractAddressAliases"); return k; }

// Opens or continues an object: "{" before the first member, "," before the others.
void member(std::string& out, bool first, const EncodedKey& key) {
  // Nothing here closes the object: the caller appends the brace after its last value. Calls with
  // first set to true and then false, for balance and tickets, leave {"balance": and later
  // ,"tickets": in the output.
  out += first ? '{' : ',';
  out += key.bytes;
}

// {"<key text>":<value>,...} over a map in its key order.
template <class M, class KeyText, class Write>
void writeKeyedObject(std::string& out, const M& m, KeyText&& keyText, Write&& write) {
  // The braces are written outside the loop, so an empty map gives {}. Entries a to 1 and b to 2
  // give {"a":1,"b":2}.
  out += '{';
  bool first = true;
  for (const auto& [k, v] : m) {
    if (!first) out += ',';
    first = false;
    // Key texts vary at run time, so they are quoted and escaped here, unlike the fixed member
    // names prepared in EncodedKey.
    util::writeJsonString(out, keyText(k));
    out += ':';
    write(out, v);
  }
  out += '}';
}

// `write` appends one element to the output and must not add separators itself. An empty vector
// gives [].
template <class X, class Write>
void writeArray(std::string& out, const std::vector<X>& xs, Write&& write) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) out += ',';
    write(out, xs[i]);
  }
  out += ']';
}

// The digits go out without quotes, as a JSON number of whatever length the Integer has;
// util::readNatural reads such numbers back.
void writeNatural(std::string& out, const Integer& n) { out += n.toString(); }

}  // namespace

// Writes balance, tickets and delegate in declaration order, which differs from the order in
// toJSONImplicitState but carries the same members.
void toEncodingImplicitState(std::string& out, const ImplicitState& s) {
  member(out, true, balanceKeyBytes());
  tezos::toEncodingMutez(out, s.isBalance);
  member(out, false, ticketsKeyBytes());
  out += '[';
  bool first = true;
  // Two tickets with amounts 5 and 7 give [[key,5],[key,7]], the same nesting as
  // toJSONTicketTable. The key alone passes through a Json tree.
  for (const auto& [k, n] : s.isTickets) {
    if (!first) out += ',';
    first = false;
    out += '[';
    util::encodeCompact(out, toJSONTicketKey(k));
    out += ',';
    writeNatural(out, n);
    out += ']';
  }
  out += ']';
  member(out, false, delegateKeyBytes());
  if (s.isDelegate)
    tezos::crypto::toEncodingHash(out, *s.isDelegate);
  else
    out += "null";
  out += '}';
}

void toEncodingListImplicitState(std::string& out, const std::vector<ImplicitState>& ss) {
  writeArray(out, ss, toEncodingImplicitState);
}

// Prints the tree of toJSONContractState, so both writers share one definition of a contract's
// members, including the delegate that is left out when absent.
void toEncodingContractState(std::string& out, const ContractState& s) {
  util::encodeCompact(out, toJSONContractState(s));
}

void toEncodingContractStateList(std::string& out, const std::vector<ContractState>& ss) {
  writeArray(out, ss, toEncodingContractState);
}

void toEncodingVotingPowers(std::string& out, const VotingPowers& vp) {
  writeKeyedObject(out, vp, [](const KeyHash& k) { return tezos::crypto::formatHash(k); }, writeNatural);
}

void toEncodingListVotingPowers(std::string& out, const std::vector<VotingPowers>& vps) {
  writeArray(out, vps, toEncodingVotingPowers);
}

// Each member call must be followed by exactly one value before the next, since commas are written
// with the key and not after the value.
void toEncodingGState(std::string& out, const GState& s) {
  auto addressText = [](const KindedAddress& a) { return tezos::formatAddress(a); };
  member(out, true, chainIdKeyBytes());
  tezos::toEncodingChainId(out, s.gsChainId);
  member(out, false, implicitAddressesKeyBytes());
  writeKeyedObject(out, s.gsImplicitAddresses, addressText, toEncodingImplicitState);
  member(out, false, contractAddressesKeyBytes());
  writeKeyedObject(out, s.gsContractAddresses, addressText, toEncodingContractState);
  member(out, false, smartRollupAddressesKeyBytes());
  // Matches the empty array that toJSONGState writes for a rollup.
  writeKeyedObject(out, s.gsSmartRollupAddresses, addressText, [](std::string& o, SmartRollupEntry) { o += "[]"; });
  member(out, false, votingPowersKeyBytes());
  toEncodingVotingPowers(out, s.gsVotingPowers);
  member(out, false, counterKeyBytes());
  out += std::to_string(s.gsCounter.unGlobalCounter);
  member(out, false, bigMapCounterKeyBytes());
  writeNatural(out, s.gsBigMapCounter._bigMapCounter);
  member(out, false, implicitAddressAliasesKeyBytes());
  util::encodeCompact(out, toJSONAliasTable(s.gsImplicitAddressAliases));
  member(out, false, contractAddressAliasesKeyBytes());
  util::encodeCompact(out, toJSONAliasTable(s.gsContractAddressAliases));
  out += '}';
}

void toEncodingGStateList(std::string& out, const std::vector<GState>& ss) { writeArray(out, ss, toEncodingGState); }

// ---- readers ----------------------------------------------------------------------------------

Decoded<KindedAddress> parseJSONImplicitAddress(const JsonCursor& c) {
  return tezos::parseJSONAddress(tezos::AddressKind::AddressKindImplicit, c);
}
Decoded<KindedAddress> parseJSONContractAddress(const JsonCursor& c) {
  return tezos::parseJSONAddress(tezos::AddressKind::AddressKindContract, c);
}
Decoded<std::vector<KindedAddress>> parseJSONListImplicitAddress(const JsonCursor& c) {
  return tezos::parseJSONListAddress(tezos::AddressKind::AddressKindImplicit, c);
}
Decoded<std::vector<KindedAddress>> parseJSONListContractAddress(const JsonCursor& c) {
  return tezos::parseJSONListAddress(tezos::AddressKind::AddressKindContract, c);
}

// Elements are taken by position, in the order ticketer, contents, type. The ticketer may be an
// address of any kind. c.index passes the position along with the element, so a failure can be
// tied to its place in the array.
Decoded<TicketKey> parseJSONTicketKey(const JsonCursor& c) {
  auto arr = util::expectTuple(c, 3);
  if (!arr) return Unexpected(std::move(arr).error());
  const util::JsonArray& a = **arr;
  auto ticketer = tezos::parseJSONAddressAnyKind(c.index(0, a[0]));
  if (!ticketer) return Unexpected(std::move(ticketer).error());
  auto contents = untyped::parseJSONValue<untyped::ExpandedOp>(
      [](const JsonCursor& x) { return untyped::parseJSONExpandedOp(x); }, c.index(1, a[1]));
  if (!contents) return Unexpected(std::move(contents).error());
  auto ty = untyped::parseJSONTy(c.index(2, a[2]));
  if (!ty) return Unexpected(std::move(ty).error());
  return TicketKey{std::move(ticketer)->value, std::move(contents).value(), std::move(ty).value()};
}

Decoded<std::vector<TicketKey>> parseJSONListTicketKey(const JsonCursor& c) {
  return util::readList(c, parseJSONTicketKey);
}

// Reads the [key, amount] pairs into a list first and builds the table only once all of them have
// been read, so a bad entry yields an error and no partial table.
Decoded<TicketTable> parseJSONTickets(const JsonCursor& c) {
  auto entries = util::readList(c, [](const JsonCursor& e) -> Decoded<std::pair<TicketKey, Integer>> {
    auto arr = util::expectTuple(e, 2);
    if (!arr) return Unexpected(std::move(arr).error());
    auto k = parseJSONTicketKey(e.index(0, (**arr)[0]));
    if (!k) return Unexpected(std::move(k).error());
    auto n = util::readNatural(e.index(1, (**arr)[1]));
    if (!n) return Unexpected(std::move(n).error());
    return std::pair<TicketKey, Integer>(std::move(k).value(), Integer(std::move(n).value()));
  });
  if (!entries) return Unexpected(std::move(entries).error());
  // A repeated key is not summed: [[K,3],[K,5]] gives K the amount 5.
  return ticketTableFromList(*entries);
}

// Fields are read in the order balance, tickets, delegate, and the first failure is the one
// reported. Balance and tickets are required, the delegate is optional.
Decoded<ImplicitState> parseJSONImplicitState(const JsonCursor& c) {
  if (auto r = util::expectRecordObject(c, implicitStateName); !r) return Unexpected(std::move(r).error());
  auto balance = util::recordField(c, implicitStateName, "balance", tezos::parseJSONMutez);
  if (!balance) return Unexpected(std::move(balance).error());
  auto tickets = util::recordField(c, implicitStateName, "tickets", parseJSONTickets);
  if (!tickets) return Unexpected(std::move(tickets).error());
  auto delegate = util::recordOptionalField(c, "delegate", readKeyHash);
  if (!delegate) return Unexpected(std::move(delegate).error());
  return ImplicitState{*balance, std::move(tickets).value(), std::move(delegate).value()};
}

namespace {

// An object keyed by addresses of one kind, each value read with f.
template <class V, class F>
Decoded<std::map<KindedAddress, V>> readAddressMap(const JsonCursor& c, tezos::AddressKind kind, F&& f) {
  // The kind is passed to the key reader, so one helper serves the implicit, contract and rollup
  // tables. Both key and value failures are reported through the member's cursor m.
  std::map<KindedAddress, V> out;
  auto r = util::forEachMember(c, "Map", [&](const std::string& key, const JsonCursor& m) -> Decoded<void> {
    auto a = tezos::fromJSONKeyAddress(kind, m, key);
    if (!a) return Unexpected(std::move(a).error());
    auto v = f(m);
    if (!v) return Unexpected(std::move(v).error());
    // Should two keys read as the same address, the one visited later replaces the earlier.
    out.insert_or_assign(std::move(a).value(), std::move(v).value());
    return {};
  });
  if (!r) return Unexpected(std::move(r).error());
  return out;
}

// The alias kind and the address kind must be chosen to match, as the two table readers below do;
// nothing in here compares them.
Decoded<AliasTable> readAliasTable(const JsonCursor& c, const tezos::address::AliasKindSanityHelper& kind,
                                   tezos::AddressKind addressKind) {
  auto pairs = util::readList(c, [&](const JsonCursor& e) -> Decoded<std::pair<tezos::address::Alias, KindedAddress>> {
    auto arr = util::expectTuple(e, 2);
    if (!arr) return Unexpected(std::move(arr).error());
    auto alias = tezos::address::parseJSONAlias(kind, e.index(0, (**arr)[0]));
    if (!alias) return Unexpected(std::move(alias).error());
    auto address = tezos::parseJSONAddress(addressKind, e.index(1, (**arr)[1]));
    if (!address) return Unexpected(std::move(address).error());
    return std::pair(std::move(alias).value(), std::move(address).value());
  });
  if (!pairs) return Unexpected(std::move(pairs).error());
  AliasTable t;
  // Going through insert keeps the two maps in agreement. It drops an earlier pair sharing either
  // side, so [["a",X],["b",X]] leaves only b naming X.
  for (const auto& [alias, address] : *pairs) t.insert(alias, address);
  return t;
}

}  // namespace

Decoded<std::map<KindedAddress, ImplicitState>> parseJSONImplicitAccounts(const JsonCursor& c) {
  return readAddressMap<ImplicitState>(c, tezos::AddressKind::AddressKindImplicit, parseJSONImplicitState);
}

// Storage and contract are first read as untyped syntax, and neither is accepted until the type
// checker has seen them together.
Decoded<ContractState> parseJSONContractState(const JsonCursor& c) {
  return util::withObject(contractStateReaderName, c, [](const JsonCursor& obj, const util::JsonObject&) -> Decoded<ContractState> {
    auto balance = util::requiredKey(obj, "balance", tezos::parseJSONMutez);
    if (!balance) return Unexpected(std::move(balance).error());
    auto storage = util::requiredKey(obj, "storage", [](const JsonCursor& x) {
      return untyped::parseJSONValue<untyped::ExpandedOp>(
          [](const JsonCursor& y) { return untyped::parseJSONExpandedOp(y); }, x);
    });
    if (!storage) return Unexpected(std::move(storage).error());
    auto contract = util::requiredKey(obj, "contract", [](const JsonCursor& x) {
      return untyped::parseJSONContract<untyped::ExpandedOp>(x, untyped::parseJSONListExpandedOp);
    });
    if (!contract) return Unexpected(std::move(contract).error());
    auto delegate = util::optionalKey(obj, "delegate", readKeyHash);
    if (!delegate) return Unexpected(std::move(delegate).error());
    // The storage can only be typed against the contract's storage type, so both must be read
    // before this step, whatever their order in the text.
    auto checked = type_check::typeCheckContractWithStorage(*contract, *storage, type_check::defaultTypeCheckOptions);
    // The failure is placed on the whole object, since the mismatch may lie in the contract or in
    // the storage.
    if (!checked) return obj.fail("Unable to parse `ContractState`: " + type_check::buildTcError(checked.error()));
    const type_check::SomeContractAndStorage& cs = *checked;
    // Scopes, contract and storage all come from the same check, which keeps them consistent with
    // one another. The values follow the member order of ContractState, with the balance last.
    return ContractState{cs.contract->paramScope, cs.contract->storageScope, cs.contract, cs.storage,
                         std::move(delegate).value(), *balance};
  });
}

Decoded<std::vector<ContractState>> parseJSONContractStateList(const JsonCursor& c) {
  return util::readList(c, parseJSONContractState);
}

Decoded<std::map<KindedAddress, ContractState>> parseJSONContractAccounts(const JsonCursor& c) {
  return readAddressMap<ContractState>(c, tezos::AddressKind::AddressKindContract, parseJSONContractState);
}

Decoded<std::map<KindedAddress, SmartRollupEntry>> parseJSONSmartRollupAddresses(const JsonCursor& c) {
  // The member's value is ignored, so anything may stand there; the address key is what counts.
  return readAddressMap<SmartRollupEntry>(c, tezos::AddressKind::AddressKindSmartRollup,
                                          [](const JsonCursor&) -> Decoded<SmartRollupEntry> { return SmartRollupEntry{}; });
}

Decoded<VotingPowers> parseJSONVotingPowers(const JsonCursor& c) {
  std::vector<std::pair<KeyHash, Integer>> pairs;
  auto r = util::forEachMember(c, "Map", [&](const std::string& key, const JsonCursor& m) -> Decoded<void> {
    auto k = tezos::crypto::fromJSONKeyHash(keyHashTags(), key);
    // fromJSONKeyHash receives no cursor and so cannot say where the key stood; m.fail attaches
    // its message to the member.
    if (!k) return m.fail(std::move(k).error());
    auto n = util::readNatural(m);
    if (!n) return Unexpected(std::move(n).error());
    pairs.emplace_back(std::move(k).value(), Integer(std::move(n).value()));
    return {};
  });
  if (!r) return Unexpected(std::move(r).error());
  // The pairs are gathered in a list because mkVotingPowers builds the final value from all of
  // them at once.
  return mkVotingPowers(pairs);
}

Decoded<tezos::address::Alias> parseJSONImplicitAlias(const JsonCursor& c) {
  return tezos::address::parseJSONAlias(tezos::address::implicitAliasKind(), c);
}
Decoded<tezos::address::Alias> parseJSONContractAlias(const JsonCursor& c) {
  return tezos::address::parseJSONAlias(tezos::address::contractAliasKind(), c);
}
Decoded<std::vector<tezos::address::Alias>> parseJSONListImplicitAlias(const JsonCursor& c) {
  return tezos::address::parseJSONListAlias(tezos::address::implicitAliasKind(), c);
}
Decoded<std::vector<tezos::address::Alias>> parseJSONListContractAlias(const JsonCursor& c) {
  return tezos::address::parseJSONListAlias(tezos::address::contractAliasKind(), c);
}

Decoded<AliasTable> parseJSONImplicitAliasTable(const JsonCursor& c) {
  return readAliasTable(c, tezos::address::implicitAliasKind(), tezos::AddressKind::AddressKindImplicit);
}
Decoded<AliasTable> parseJSONContractAliasTable(const JsonCursor& c) {
  return readAliasTable(c, tezos::address::contractAliasKind(), tezos::AddressKind::AddressKindContract);
}

Decoded<GState> parseJSONGState(const JsonCursor& c) {
  if (auto r = util::expectRecordObject(c, gstateName); !r) return Unexpected(std::move(r).error());
  GState s;
  // Reads one required field and moves it into its place in s; on failure the target keeps its old
  // value and the error is returned.
  auto field = [&](std::string_view key, auto&& reader, auto& into) -> Decoded<void> {
    auto v = util::recordField(c, gstateName, key, reader);
    if (!v) return Unexpected(std::move(v).error());
    into = std::move(v).value();
    return {};
  };
  auto readCounter = [](const JsonCursor& x) -> Decoded<GlobalCounter> { return tezos::parseJSONGlobalCounter(x); };
  auto readBigMapCounter = [](const JsonCursor& x) -> Decoded<BigMapCounter> {
    auto n = util::readNatural(x);
    if (!n) return Unexpected(std::move(n).error());
    return BigMapCounter{Integer(std::move(n).value())};
  };
  Decoded<void> r;
  // The chain of || stops at the first failing field, with r holding its error. When several
  // fields are bad, this order decides which one is reported, and the half-filled s is dropped.
  if (!(r = field("chainId", tezos::parseJSONChainId, s.gsChainId)) ||
      !(r = field("implicitAddresses", parseJSONImplicitAccounts, s.gsImplicitAddresses)) ||
      !(r = field("contractAddresses", parseJSONContractAccounts, s.gsContractAddresses)) ||
      !(r = field("smartRollupAddresses", parseJSONSmartRollupAddresses, s.gsSmartRollupAddresses)) ||
      !(r = field("votingPowers", parseJSONVotingPowers, s.gsVotingPowers)) ||
      !(r = field("counter", readCounter, s.gsCounter)) ||
      !(r = field("bigMapCounter", readBigMapCounter, s.gsBigMapCounter)) ||
      !(r = field("implicitAddressAliases", parseJSONImplicitAliasTable, s.gsImplicitAddressAliases)) ||
      !(r = field("contractAddressAliases", parseJSONContractAliasTable, s.gsContractAddressAliases)))
    return Unexpected(std::move(r).error());
  return s;
}

// ---- the file ---------------------------------------------------------------------------------

std::string encodeGStateFile(const GState& s) {
  std::string out = util::encodePretty(toJSONGState(s), 4);
  // The closing line break ends the text file in the usual way.
  out += '\n';
  return out;
}

// Bad JSON syntax and well-formed JSON of the wrong shape both surface as GStateParseError, so
// callers need to catch one type for either.
GState decodeGStateFile(std::string_view text) {
  auto parsed = util::parseJson(text);
  if (!parsed) throw GStateParseError(parsed.error().message());
  auto r = parseJSONGState(JsonCursor(parsed.value()));
  if (!r) throw GStateParseError(r.error().text());
  return std::move(r).value();
}

namespace {

// Reads errno at the moment of the call, so it must follow the failed system call directly, or
// errno must be set by hand first, as for ELOOP and EIO below.
[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

void writeAll(int fd, const std::string& data, const std::string& path) {
  std::size_t done = 0;
  // write may accept fewer bytes than asked. With 10000 bytes of which the first call takes 4096,
  // the next starts at offset 4096 with 5904 left.
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      // A signal arrived before anything was written, so the same range is tried again with done
      // unchanged.
      if (errno == EINTR) continue;
      fail(path);
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

namespace {

// The file a path names once symbolic links are followed; a dangling link names its target.
std::string linkTarget(const std::string& path) {
  std::string at = path;
  // The bound ends a cycle such as a pointing to b and b back to a, which would otherwise loop
  // forever.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    // A path that cannot be examined is returned as it stands, not reported here. That covers a
    // file that does not exist yet, and a dangling link, whose target save then creates.
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string link(static_cast<std::size_t>(st.st_size) + 1, '\0');
    ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) fail(at);
    // readlink adds no terminating zero, so the count it returns sets the real length.
    link.resize(static_cast<std::size_t>(n));
    // A relative target counts from the directory of the link, not from the working directory:
    // /a/b/link holding data.json becomes /a/b/data.json. If the link's own path has no slash, the
    // target is already right as it is.
    if (!link.empty() && link.front() != '/') {
      auto slash = at.find_last_of('/');
      if (slash != std::string::npos) link = at.substr(0, slash + 1) + link;
    }
    at = std::move(link);
  }
  // No system call failed here, so errno is set by hand for fail to pick up.
  errno = ELOOP;
  fail(path);
}

// A fresh file beside target, created with the mode the umask leaves of 0666.
int createTemporary(const std::string& target, std::string& name) {
  // For target s.json and process 42 the names tried are s.json.tmp42.0, then s.json.tmp42.1 and
  // so on. Staying in the target's directory keeps the later rename within one directory.
  for (unsigned attempt = 0;; ++attempt) {
    name = target + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(attempt);
    // O_EXCL makes open fail when the name is already taken, so an existing file is not opened or
    // overwritten.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a taken name leads to another try, up to attempt 1000. On any other failure the result
    // is negative, errno is still that of open, and name holds the last name tried for the
    // caller's message.
    if (fd >= 0 || errno != EEXIST || attempt == 1000) return fd;
  }
}

}  // namespace

void saveGStateFile(const std::string& path, const GState& s) {
  util::requireWholePath(path);
  // Encoding comes before any file is created, so an exception thrown by it leaves the disk
  // untouched.
  std::string text = encodeGStateFile(s);
  // The new contents replace the file a link points at, keeping the link and the file's mode.
  std::string target = linkTarget(path);
  std::string tmp;
  int fd = createTemporary(target, tmp);
  // This stands outside the try block because no temporary file exists yet that would need
  // removing.
  if (fd < 0) fail(tmp);
  try {
    struct stat old;
    // The mode is copied only if the target exists; a new file keeps what the umask left. It is
    // done before the contents are written, so they do not sit under a different mode in the
    // meantime.
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) fail(tmp);
    writeAll(fd, text, tmp);
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (::fsync(fd) != 0) fail(tmp);
    if (::close(fd) != 0) {
      // After a failed close the descriptor must not be closed again, as its number may already
      // belong to another file; -1 tells the handler to skip it.
      fd = -1;
      fail(tmp);
    }
    fd = -1;
    // rename replaces the target in one step, so another process opening it finds either the old
    // contents or the new ones in full.
    if (std::rename(tmp.c_str(), target.c_str()) != 0) fail(path);
  } catch (...) {
    // close and unlink can overwrite errno, so it is kept and restored for a caller that looks at
    // it. The exception itself already carries its own code.
    int saved = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    throw;
  }
}

GState loadGStateFile(const std::string& path) {
  util::requireWholePath(path);
  util::FileText file = util::readFileText(path);
  // Only a file that does not exist counts as a fresh start. Other open failures, such as a denied
  // permission, go on to throw, so an existing state is not mistaken for an absent one.
  if (file.failure == util::FileText::Failure::Open && file.error == ENOENT) return initGState();
  if (file.failure != util::FileText::Failure::None) {
    // When the reader reports no code, EIO takes its place, since an exception carrying 0 would
    // read as success.
    errno = file.error ? file.error : EIO;
    fail(path);
  }
  // This applies to a file of zero bytes; one holding just blanks goes to the parser instead.
  if (file.text.empty()) return initGState();
  return decodeGStateFile(file.text);
}

}  // namespace tarvek::michelson::runtime
