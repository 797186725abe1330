#pragma once
// Fixed values for running a contract outside any simulated chain: a complete environment, a
// placeholder account and the starting counters.

#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/runtime/origination.hpp"
#include "tarvek/michelson/typed/contract.hpp"

namespace tarvek::michelson::runtime {

// A contract address over a fixed 20-byte digest.
const tezos::KindedAddress& dummySelfAddress();
// CDR; NIL operation; PAIR, nested to the right, without annotations.
const InstrP& dummyContractCode();

inline constexpr RemainingSteps dummyStepLimit{100500};
inline const Integer dummyMinimalBlockTime{1};
inline const GlobalCounter zeroGlobalCounter{0};
inline const BigMapCounter zeroBigMapCounter{Integer(0)};

// Time 100 s after the epoch, 100500 steps, balance and amount 100, the first genesis address
// as source and sender, the genesis voting powers, level 4000; the lookup finds nothing.
ContractEnv dummyEnv();

// An origination of the contract with the storage by the first genesis address: balance 100, no
// delegate, no alias.
OriginationOperation dummyOriginationOp(typed::ParameterScope param, typed::StorageScope storage, ValueP value,
                                        std::shared_ptr<const typed::Contract> contract, GlobalCounter counter);

// The dummy contract at the given parameter type, with unit storage and balance 100.
ContractState dummyAccountFor(typed::ParameterScope param, typed::ParamNotes notes);

}  // namespace tarvek::michelson::runtime
