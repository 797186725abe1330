#pragma once
// The simulated chain environment of a launch: the launch configuration's "contractEnv" with
// fixed defaults for every member it leaves out.

#include <memory>
#include <optional>

#include "tarvek/debugger/dap/tarvek.hpp"
#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/typed/contract.hpp"

namespace tarvek::debugger::dap {

inline constexpr std::uint64_t kDefaultInstrLimit = 10000;

// The defaults: the runtime's placeholder contract address for self, the first genesis account
// for source and sender, the second genesis key with 100 voting power.
tezos::KindedAddress defaultContractAddress();
tezos::KindedAddress defaultImplicitAddress();
michelson::VotingPowers defaultVotingPowers();

// Reads the clock only when "now" is absent. The contract lookup knows the launched contract
// (at the self address) with its initial storage and a balance of 0.
michelson::ContractEnv buildContractEnv(const std::optional<TarvekContractEnvArguments>& args,
                                        std::shared_ptr<const michelson::typed::Contract> contract,
                                        michelson::typed::ValueP storage);

}  // namespace tarvek::debugger::dap
