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

// Equality: counters and fields; hidden types decided first.
bool operator==(const Operation& a, const Operation& b);
bool operator==(const TransferTokens& a, const TransferTokens& b);
bool operator==(const SetDelegate& a, const SetDelegate& b);
bool operator==(const CreateContract& a, const CreateContract& b);
bool operator==(const Emit& a, const Emit& b);

}  // namespace tarvek::michelson::typed
