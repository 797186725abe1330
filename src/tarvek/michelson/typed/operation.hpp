#pragma once
// Operations a contract emits: transfers, delegations, originations and events, each with the
// interpreter's global counter at its creation. Their human-readable texts are the executor's
// run report and the Michelson text of operation values.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "tarvek/michelson/typed/annotation.hpp"
#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/typed/value.hpp"

namespace tarvek::michelson::typed {

struct Contract;
using tezos::GlobalCounter;

struct TransferTokens {
  ValueP ttTransferArgument;
  Mutez ttAmount;
  ValueP ttContract;  // a contract value
  GlobalCounter ttCounter;
};
struct SetDelegate {
  std::optional<KeyHash> sdMbKeyHash;
  GlobalCounter sdCounter;
};
struct CreateContract {
  Address ccOriginator;
  std::optional<KeyHash> ccDelegate;
  Mutez ccBalance;
  ValueP ccStorageVal;
  std::shared_ptr<const Contract> ccContract;
  GlobalCounter ccCounter;
};
struct Emit {
  std::string emTag;
  Notes emNotes;
  ValueP emValue;
  GlobalCounter emCounter;
};

struct OpTransferTokens {
  ParameterScope scope;
  TransferTokens record;
};
struct OpSetDelegate {
  SetDelegate record;
};
struct OpCreateContract {
  ParameterScope paramScope;
  StorageScope storageScope;
  CreateContract record;
};
struct OpEmit {
  PackedValScope scope;
  Emit record;
};

struct Operation {
  std::variant<OpTransferTokens, OpSetDelegate, OpCreateContract, OpEmit> op;
  std::size_t index() const { return op.index(); }
  GlobalCounter counter() const;
};

// ---- texts ------------------------------------------------------------------------------------

// "Transfer N μꜩ tokens to Contract ADDR call EPC with parameter V", "Set delegate to KH",
// "Create a new contract with delegate KH, balance = N μꜩ and storage =V",
// "Emit contract event with tag T, type TY and payload V"; values written by `value`.
void buildOperation(std::string& out, ValueBuilder value, const Operation& op);
void buildTransferTokens(std::string& out, ValueBuilder value, const TransferTokens& t);
void buildSetDelegate(std::string& out, const SetDelegate& s);
void buildCreateContract(std::string& out, ValueBuilder value, const CreateContract& c);
void buildEmit(std::string& out, ValueBuilder value, const Emit& e);
// "Contract ADDR call EPC".
void buildContractValue(std::string& out, const Value& contract);

// Debug texts.
void showsPrec(std::string& out, int prec, const Operation& op);
void showsPrec(std::string& out, int prec, const TransferTokens& t);
void showsPrec(std::string& out, int prec, const SetDelegate& s);
void showsPrec(std::string& out, int prec, const CreateContract& c);
void showsPrec(std::string& out, int prec, const Emit& e);

// Parameter and storage notes, views and code.
bool eqTypedContract(const Contract& a, const Contract& b);
// Equality: counters and fields; hidden types decided first.
bool operator==(const Operation& a, const Operation& b);
bool operator==(const TransferTokens& a, const TransferTokens& b);
bool operator==(const SetDelegate& a, const SetDelegate& b);
bool operator==(const CreateContract& a, const CreateContract& b);
bool operator==(const Emit& a, const Emit& b);

// ---- executor event record and operation hashes ---------------------------------------------

// An event as the executor applies it: the emitting address and the event.
struct EmitOperation {
  KindedAddress eoSource;
  Emit eoEmit;
};
void showsPrec(std::string& out, int prec, const EmitOperation& e);

// The 32-byte Blake2b hash that identifies an operation.
struct OperationHash {
  Bytes unOperationHash;
  friend bool operator==(const OperationHash&, const OperationHash&) = default;
  friend std::strong_ordering operator<=>(const OperationHash&, const OperationHash&);
};
void showsPrec(std::string& out, int prec, const OperationHash& h);

// The hashed forms below take the packed values (Micheline binary, no 0x05 prefix) from the
// caller: packing a typed value needs its untyped form.
// The packed address value of an address and an entrypoint.
Bytes packAddressForHash(const KindedAddress& a, const EpName& ep);
// The packed key_hash value.
Bytes packKeyHashForHash(const KeyHash& h);
// 0xFF for none, else 0x00 and the packed key hash.
Bytes packOptionalKeyHashForHash(const std::optional<KeyHash>& h);

// amount (8 bytes, big-endian) ‖ packed (destination, entrypoint) ‖ packed parameter.
OperationHash transactionOperationHash(Mutez amount, const KindedAddress& destination,
                                       const EpName& entrypoint, const Bytes& packedParameter);
// packed contents ‖ packed contents type ‖ packed ticketer ‖ amount (zarith) ‖ packed
// (destination, entrypoint).
OperationHash transferOperationHash(const Bytes& packedContents, const Bytes& packedContentsType,
                                    const Address& ticketer, const mpz_class& amount,
                                    const Address& destination, const EpName& entrypoint);
OperationHash delegationOperationHash(const std::optional<KeyHash>& delegate);
// balance (8 bytes) ‖ optional delegate ‖ encoded code sequence ‖ packed storage.
OperationHash originationOperationHash(Mutez balance, const std::optional<KeyHash>& delegate,
                                       const Bytes& encodedCode, const Bytes& packedStorage);
// A contract address: Blake2b-160 of the hash bytes and the counter (8 bytes, big-endian).
KindedAddress deriveContractAddress(const OperationHash& h, GlobalCounter counter);

}  // namespace tarvek::michelson::typed
