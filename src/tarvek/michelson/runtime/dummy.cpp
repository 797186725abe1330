/*
 * Builds the fixed inputs for running a contract without a chain: an environment, an origination
 * and an account holding a trivial contract. The self address and the contract code are built once
 * and shared by reference, while environments, operations and accounts are made anew for each
 * call. The genesis addresses supply the source and the originator, so that list must not be
 * empty.
 */
#include "tarvek/michelson/runtime/dummy.hpp"

#include <memory>

namespace tarvek::michelson::runtime {

const tezos::KindedAddress& dummySelfAddress() {
  static const tezos::KindedAddress a = tezos::ContractAddress(tezos::crypto::Hash{
      tezos::crypto::HashContract{},
      tezos::crypto::Bytes{0x64, 0x75, 0x6d, 0x6d, 0x79, 0x2d, 0x73, 0x65, 0x6c, 0x66,
                           0x2d, 0x61, 0x64, 0x64, 0x72, 0x65, 0x73, 0x73, 0x00, 0x01}});
  return a;
}

const InstrP& dummyContractCode() {
  static const InstrP code = [] {
    using typed::InstrOp;
    // On the input pair (p, s), CDR leaves s, NIL puts an empty operation list on top and PAIR
    // gives ([], s). The run thus emits nothing and returns its storage unchanged.
    return typed::Seq(typed::AnnCDR(typed::defaultAnns(InstrOp::AnnCDR)),
                      typed::Seq(typed::AnnNIL(typed::TOperation(),
                                               typed::defaultAnns(InstrOp::AnnNIL, {typed::TOperation()})),
                                 typed::AnnPAIR(typed::defaultAnns(InstrOp::AnnPAIR))));
  }();
  return code;
}

ContractEnv dummyEnv() {
  tezos::KindRestrictedAddress source(tezos::constrainAddressKindDict(), genesisAddresses()[0]);
  ContractLookup nothing = [](const tezos::KindedAddress&, InterpreterState&) {
    return std::optional<ContractState>{};
  };
  // The source is passed twice, as source and as sender. The nullopt stands in the operation hash
  // position, so this environment carries no hash.
  return mkContractEnv(tezos::secondsToTimestamp(mpz_class(100)), dummyStepLimit, tezos::Mutez{100},
                       std::move(nothing), dummySelfAddress(), source, source, tezos::Mutez{100},
                       genesisVotingPowers(), tezos::dummyChainId(), std::nullopt, Integer(4000),
                       ErrorSrcPos{SrcPos(0, 0)}, dummyMinimalBlockTime, nullptr);
}

OriginationOperation dummyOriginationOp(typed::ParameterScope param, typed::StorageScope storage, ValueP value,
                                        std::shared_ptr<const typed::Contract> contract, GlobalCounter counter) {
  tezos::KindRestrictedAddress originator(tezos::constrainAddressKindDict(), genesisAddresses()[0]);
  // The counter comes from the caller because the executor refuses a repeated counter and derives
  // the new contract's address from it.
  return OriginationOperation{param,           storage,            std::move(originator), std::nullopt, tezos::Mutez{100},
                              std::move(value), std::move(contract), counter,             std::nullopt};
}

ContractState dummyAccountFor(typed::ParameterScope param, typed::ParamNotes notes) {
  static const typed::Notes unitNotes = typed::notesWithoutAnns(typed::TUnit());
  typed::StorageScope storage{typed::TUnit()};
  // The code drops the parameter unread, so the same code fits whatever parameter type is passed
  // in. The notes come from the caller and must belong to that type.
  auto contract = std::make_shared<const typed::Contract>(
      typed::Contract{param, storage, dummyContractCode(), std::move(notes), unitNotes, {}});
  return ContractState{param, storage, std::move(contract), typed::VUnit(), std::nullopt,
                       tezos::Mutez{100}};
}

}  // namespace tarvek::michelson::runtime
