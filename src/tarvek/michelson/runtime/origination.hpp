#pragma once
// The record of one origination: who originates which contract, with what balance, storage,
// delegate, counter and alias.

#include <memory>
#include <optional>
#include <string>

#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/tezos/address/alias.hpp"

namespace tarvek::michelson::runtime {

struct OriginationOperation {
  typed::ParameterScope paramScope;
  typed::StorageScope storageScope;
  tezos::KindRestrictedAddress ooOriginator;
  std::optional<tezos::crypto::KeyHash> ooDelegate;
  tezos::Mutez ooBalance;
  ValueP ooStorage;  // of the contract's storage type
  std::shared_ptr<const typed::Contract> ooContract;
  GlobalCounter ooCounter;
  std::optional<tezos::address::Alias> ooAlias;  // of contract kind
};

// "OriginationOperation {ooOriginator = ..., ..., ooAlias = ...}", parenthesised at 11.
void showsPrec(std::string& out, int prec, const OriginationOperation& o);

}  // namespace tarvek::michelson::runtime
