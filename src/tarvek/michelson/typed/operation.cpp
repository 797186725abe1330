/*
 * Turns contract operations into run-report text, debug text, equality results and hashes. The
 * first three pick the operation's kind by its variant index and pass the inner record to a
 * function for that kind, so a new alternative needs a case in each switch. Text functions append
 * to the caller's string and do not clear it. The hash functions take separate fields instead of
 * an Operation: pack helpers turn these into bytes, the bytes are joined in a fixed order, and
 * `hashOf` digests them. Such a hash and a counter then give a new contract's address.
 */
#include "tarvek/michelson/typed/operation.hpp"

#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/micheline/binary.hpp"
#include "tarvek/tezos/crypto/hash.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::typed {

bool eqInstrHook(const InstrP& a, const InstrP& b);  // value.cpp

// The case numbers are positions in the variant `Operation::op`, here and in the other switches
// below. Reordering the alternatives without renumbering the cases makes `std::get` throw
// `std::bad_variant_access`. The last alternative, OpEmit, is reached through `default`.
GlobalCounter Operation::counter() const {
  switch (op.index()) {
    case 0: return std::get<OpTransferTokens>(op).record.ttCounter;
    case 1: return std::get<OpSetDelegate>(op).record.sdCounter;
    case 2: return std::get<OpCreateContract>(op).record.ccCounter;
    default: return std::get<OpEmit>(op).record.emCounter;
  }
}

// ---- human-readable texts ---------------------------------------------------------------------

namespace {

// An absent delegate is still written, as a placeholder, so the sentence around it stays complete.
void buildDelegate(std::string& out, const std::optional<KeyHash>& d) {
  if (d) {
    out += tezos::crypto::buildKeyHash(*d);
  } else {
    out += "<nobody>";
  }
}

// Opens one parenthesis per step, writes the multiplication sign as the innermost argument, then
// closes as many parentheses as were opened. The steps right, left give "Right (Left (×))"; an
// empty sequence gives just "×".
void buildLiftSequence(std::string& out, const EpLiftSequence& s) {
  for (const EpLiftStep& st : s.steps) out += st.right ? "Right (" : "Left (";
  out += "\u00D7";
  out.append(s.steps.size(), ')');
}

}  // namespace

// Expects a value that holds a contract, since it reads `contract.contract()` without testing the
// kind. Both branches write a name, a colon and a lift sequence; without an entrypoint the name is
// "<default>" and the sequence is the bare sign.
void buildContractValue(std::string& out, const Value& contract) {
  const ContractRef& c = contract.contract();
  out += "Contract ";
  tezos::buildAddress(out, c.address);
  out += " call ";
  out += "Call ";
  if (c.entrypoint) {
    const EntrypointCallT& call = c.entrypoint->call;
    out += untyped::buildEpName(call.epcName);
    out += ": ";
    buildLiftSequence(out, call.epcLiftSequence);
  } else {
    out += "<default>: \u00D7";
  }
}

// The amount and destination are written here, while the argument goes to the `value` callback, so
// the caller decides how typed values look. Both value pointers are dereferenced and must not be
// null.
void buildTransferTokens(std::string& out, ValueBuilder value, const TransferTokens& t) {
  out += "Transfer ";
  tezos::buildMutez(out, t.ttAmount);
  out += " tokens to ";
  buildContractValue(out, *t.ttContract);
  out += " with parameter ";
  value(out, *t.ttTransferArgument);
}

void buildSetDelegate(std::string& out, const SetDelegate& s) {
  out += "Set delegate to ";
  buildDelegate(out, s.sdMbKeyHash);
}

void buildCreateContract(std::string& out, ValueBuilder value, const CreateContract& c) {
  out += "Create a new contract with";
  out += " delegate ";
  buildDelegate(out, c.ccDelegate);
  out += ", balance = ";
  tezos::buildMutez(out, c.ccBalance);
  // No space follows the equals sign: the storage text from `value` comes directly after it.
  out += " and storage =";
  value(out, *c.ccStorageVal);
}

void buildEmit(std::string& out, ValueBuilder value, const Emit& e) {
  out += "Emit contract event with tag ";
  out += e.emTag;
  out += ", type ";
  out += buildNotes(e.emNotes);
  out += " and payload ";
  value(out, *e.emValue);
}

// The counter appears in none of these texts, so two operations that differ only in their counter
// read the same here; the debug texts below do show it.
void buildOperation(std::string& out, ValueBuilder value, const Operation& op) {
  switch (op.op.index()) {
    case 0: buildTransferTokens(out, value, std::get<OpTransferTokens>(op.op).record); break;
    case 1: buildSetDelegate(out, std::get<OpSetDelegate>(op.op).record); break;
    case 2: buildCreateContract(out, value, std::get<OpCreateContract>(op.op).record); break;
    default: buildEmit(out, value, std::get<OpEmit>(op.op).record); break;
  }
}

// ---- debug texts ------------------------------------------------------------------------------

void showsPrec(std::string& out, int prec, const TransferTokens& t) {
  // The value pointers are dereferenced so that the record shows the values themselves and not
  // addresses; they must be non-null.
  util::showRecord(out, prec, "TransferTokens",
                   util::field("ttTransferArgument", *t.ttTransferArgument),
                   util::field("ttAmount", t.ttAmount), util::field("ttContract", *t.ttContract),
                   util::field("ttCounter", t.ttCounter));
}

void showsPrec(std::string& out, int prec, const SetDelegate& s) {
  util::showRecord(out, prec, "SetDelegate", util::field("sdMbKeyHash", s.sdMbKeyHash),
                   util::field("sdCounter", s.sdCounter));
}

void showsPrec(std::string& out, int prec, const CreateContract& c) {
  // The contract pointer may be null, unlike the storage value, which is dereferenced
  // unconditionally below. This wrapper defers the choice until the field is printed and receives
  // the precedence to print it at. It captures `c` by reference, so it must not outlive this call.
  auto contract = util::showsWith([&](std::string& o, int p) {
    if (c.ccContract) {
      showsPrecTypedContract(o, p, *c.ccContract);
    } else {
      o += "<contract>";
    }
  });
  util::showRecord(out, prec, "CreateContract", util::field("ccOriginator", c.ccOriginator),
                   util::field("ccDelegate", c.ccDelegate), util::field("ccBalance", c.ccBalance),
                   util::field("ccStorageVal", *c.ccStorageVal),
                   util::field("ccContract", contract), util::field("ccCounter", c.ccCounter));
}

void showsPrec(std::string& out, int prec, const Emit& e) {
  util::showRecord(out, prec, "Emit", util::field("emTag", e.emTag),
                   util::field("emNotes", e.emNotes), util::field("emValue", *e.emValue),
                   util::field("emCounter", e.emCounter));
}

// Shows the constructor name around the inner record. The scopes stored beside the record are left
// out of the text.
void showsPrec(std::string& out, int prec, const Operation& op) {
  switch (op.op.index()) {
    case 0: util::showCon(out, prec, "OpTransferTokens", std::get<OpTransferTokens>(op.op).record); break;
    case 1: util::showCon(out, prec, "OpSetDelegate", std::get<OpSetDelegate>(op.op).record); break;
    case 2: util::showCon(out, prec, "OpCreateContract", std::get<OpCreateContract>(op.op).record); break;
    default: util::showCon(out, prec, "OpEmit", std::get<OpEmit>(op.op).record); break;
  }
}

// ---- equality ---------------------------------------------------------------------------------

namespace {

// Compares views position by position, so the result depends on the order in which `viewsOf` lists
// them. The size check comes first because the loop indexes both lists with one counter.
bool eqViews(const ViewsSet& a, const ViewsSet& b) {
  auto xs = viewsOf(a);
  auto ys = viewsOf(b);
  if (xs.size() != ys.size()) return false;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const View& x = *xs[i];
    const View& y = *ys[i];
    if (!(x.vName == y.vName && x.vArgument == y.vArgument && x.vReturn == y.vReturn &&
          eqInstrHook(x.vCode, y.vCode)))
      return false;
  }
  return true;
}

}  // namespace

// The operands short-circuit: code is compared only once the notes and views agree.
bool eqTypedContract(const Contract& a, const Contract& b) {
  return a.cParamNotes == b.cParamNotes && a.cStoreNotes == b.cStoreNotes &&
         eqViews(a.cViews, b.cViews) && eqInstrHook(a.cCode, b.cCode);
}

bool operator==(const TransferTokens& a, const TransferTokens& b) {
  return eqValue(*a.ttTransferArgument, *b.ttTransferArgument) &&
         a.ttAmount.unMutez == b.ttAmount.unMutez && eqValue(*a.ttContract, *b.ttContract) &&
         a.ttCounter == b.ttCounter;
}

bool operator==(const SetDelegate& a, const SetDelegate& b) {
  return a.sdMbKeyHash == b.sdMbKeyHash && a.sdCounter == b.sdCounter;
}

bool operator==(const CreateContract& a, const CreateContract& b) {
  if (!(a.ccOriginator.value == b.ccOriginator.value && a.ccDelegate == b.ccDelegate &&
        a.ccBalance.unMutez == b.ccBalance.unMutez && eqValue(*a.ccStorageVal, *b.ccStorageVal)))
    return false;
  // The same pointer on both sides, including null on both, counts as equal without looking
  // inside. Different pointers need a full comparison, and a null on just one side makes the
  // operations unequal before anything is dereferenced.
  if (a.ccContract != b.ccContract) {
    if (!a.ccContract || !b.ccContract || !eqTypedContract(*a.ccContract, *b.ccContract))
      return false;
  }
  return a.ccCounter == b.ccCounter;
}

bool operator==(const Emit& a, const Emit& b) {
  return a.emTag == b.emTag && a.emNotes == b.emNotes && eqValue(*a.emValue, *b.emValue) &&
         a.emCounter == b.emCounter;
}

bool operator==(const Operation& a, const Operation& b) {
  // Must precede the switch: the cases call `std::get` on `b` with the alternative found in `a`,
  // which would throw if the kinds differed.
  if (a.op.index() != b.op.index()) return false;
  switch (a.op.index()) {
    case 0: {
      const auto& x = std::get<OpTransferTokens>(a.op);
      const auto& y = std::get<OpTransferTokens>(b.op);
      // The scope's `sing` is compared before the record, so values are compared only after their
      // types have been found equal. The other cases with scopes keep the same order; SetDelegate
      // has no scope to compare.
      return x.scope.sing == y.scope.sing && x.record == y.record;
    }
    case 1: return std::get<OpSetDelegate>(a.op).record == std::get<OpSetDelegate>(b.op).record;
    case 2: {
      const auto& x = std::get<OpCreateContract>(a.op);
      const auto& y = std::get<OpCreateContract>(b.op);
      return x.paramScope.sing == y.paramScope.sing &&
             x.storageScope.sing == y.storageScope.sing && x.record == y.record;
    }
    default: {
      const auto& x = std::get<OpEmit>(a.op);
      const auto& y = std::get<OpEmit>(b.op);
      return x.scope.sing == y.scope.sing && x.record == y.record;
    }
  }
}

// ---- executor event record and operation hashes ---------------------------------------------

void showsPrec(std::string& out, int prec, const EmitOperation& e) {
  util::showRecord(out, prec, "EmitOperation", util::field("eoSource", e.eoSource),
                   util::field("eoEmit", e.eoEmit));
}

// Lexicographic order by byte, with length deciding when one hash is a prefix of the other: 01 02
// sorts before 01 03, and 01 before 01 00. The result is equal exactly when the defaulted `==`
// holds.
std::strong_ordering operator<=>(const OperationHash& a, const OperationHash& b) {
  std::size_t n = std::min(a.unOperationHash.size(), b.unOperationHash.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a.unOperationHash[i] != b.unOperationHash[i])
      return a.unOperationHash[i] <=> b.unOperationHash[i];
  return a.unOperationHash.size() <=> b.unOperationHash.size();
}

void showsPrec(std::string& out, int prec, const OperationHash& h) {
  // Parentheses are added only from precedence `appPrec1` upwards.
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "OperationHash {unOperationHash = ";
    util::showBytesLit(out, h.unOperationHash);
    out += '}';
  });
}

namespace {

// Writes the most significant byte first and always eight bytes, so the field has a fixed width in
// a preimage. For 258 it appends six zero bytes, then 01 02. The index is signed so that the loop
// can end below zero.
void putWord64(Bytes& out, std::uint64_t w) {
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
}

void append(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }

OperationHash hashOf(const Bytes& preimage) {
  return OperationHash{tezos::crypto::blake2b(preimage)};
}

}  // namespace

// The entrypoint name follows the raw address with no separator, and the joined bytes are encoded
// as a single Micheline bytes literal. An empty name adds nothing.
Bytes packAddressForHash(const KindedAddress& a, const EpName& ep) {
  Bytes raw = tezos::addressToRaw(a);
  raw.insert(raw.end(), ep.unEpName.begin(), ep.unEpName.end());
  return micheline::encodeExpressionBytes(micheline::ExpBytes(std::move(raw)));
}

Bytes packKeyHashForHash(const KeyHash& h) {
  Bytes raw;
  const auto* k = std::get_if<tezos::crypto::HashKey>(&h.hTag);
  // One tag byte goes before the hash bytes: the key type's tag when `hTag` holds a HashKey, and 0
  // for any other alternative.
  raw.push_back(k ? tezos::crypto::keyTypeTag(k->keyType) : 0);
  append(raw, h.hBytes);
  return micheline::encodeExpressionBytes(micheline::ExpBytes(std::move(raw)));
}

Bytes packOptionalKeyHashForHash(const std::optional<KeyHash>& h) {
  // None still yields a byte, so an absent delegate stays distinct from a present one inside a
  // longer preimage.
  if (!h) return Bytes{0xFF};
  Bytes out{0x00};
  append(out, packKeyHashForHash(*h));
  return out;
}

// The order of the appended parts is part of the result: swapping two of them changes the hash,
// and with it any address derived from it.
OperationHash transactionOperationHash(Mutez amount, const KindedAddress& destination,
                                       const EpName& entrypoint, const Bytes& packedParameter) {
  Bytes pre;
  putWord64(pre, amount.unMutez);
  append(pre, packAddressForHash(destination, entrypoint));
  append(pre, packedParameter);
  return hashOf(pre);
}

OperationHash transferOperationHash(const Bytes& packedContents, const Bytes& packedContentsType,
                                    const Address& ticketer, const mpz_class& amount,
                                    const Address& destination, const EpName& entrypoint) {
  Bytes pre = packedContents;
  append(pre, packedContentsType);
  // The ticketer uses the same packing as a destination, with a default-constructed entrypoint
  // name in place of a real one.
  append(pre, packAddressForHash(ticketer.value, EpName{}));
  // The amount is encoded as an integer literal first, then copied from its second byte on. For
  // amount 5 the literal is 00 05, and only 05 enters the preimage.
  Bytes zarith = micheline::encodeExpressionBytes(micheline::ExpInt(amount));
  pre.insert(pre.end(), zarith.begin() + 1, zarith.end());  // without the literal's tag byte
  append(pre, packAddressForHash(destination.value, entrypoint));
  return hashOf(pre);
}

// The delegate is the whole preimage; no counter is mixed in, so two delegations to the same key
// hash have the same hash.
OperationHash delegationOperationHash(const std::optional<KeyHash>& delegate) {
  return hashOf(packOptionalKeyHashForHash(delegate));
}

// Code and storage arrive already encoded and are appended unchanged, after the fixed-width
// balance and the optional delegate.
OperationHash originationOperationHash(Mutez balance, const std::optional<KeyHash>& delegate,
                                       const Bytes& encodedCode, const Bytes& packedStorage) {
  Bytes pre;
  putWord64(pre, balance.unMutez);
  append(pre, packOptionalKeyHashForHash(delegate));
  append(pre, encodedCode);
  append(pre, packedStorage);
  return hashOf(pre);
}

// The counter separates contracts that share an operation hash: with counters 1 and 2 the
// preimages differ in their last byte. The hash is copied before the counter is appended, so the
// caller's hash is unchanged.
KindedAddress deriveContractAddress(const OperationHash& h, GlobalCounter counter) {
  Bytes pre = h.unOperationHash;
  putWord64(pre, counter.unGlobalCounter);
  return tezos::ContractAddress(
      tezos::crypto::Hash{tezos::crypto::HashContract{}, tezos::crypto::blake2b160(pre)});
}

}  // namespace tarvek::michelson::typed
