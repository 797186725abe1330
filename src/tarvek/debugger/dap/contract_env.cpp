#include "tarvek/debugger/dap/contract_env.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "tarvek/michelson/runtime/dummy.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"

namespace tarvek::debugger::dap {

namespace rt = michelson::runtime;

tezos::KindedAddress defaultContractAddress() { return rt::dummySelfAddress(); }

tezos::KindedAddress defaultImplicitAddress() { return rt::genesisAddress(); }

// A delegate other than the default source.
michelson::VotingPowers defaultVotingPowers() {
  return rt::mkVotingPowers({{rt::genesisKeyHashes()[1], michelson::typed::Integer(100)}});
}

michelson::ContractEnv buildContractEnv(const std::optional<TarvekContractEnvArguments>& given,
                                        std::shared_ptr<const michelson::typed::Contract> contract,
                                        michelson::typed::ValueP storage) {
  TarvekContractEnvArguments a = given.value_or(TarvekContractEnvArguments{});
  tezos::Timestamp now = a.nowTarvekContractEnvArguments ? a.nowTarvekContractEnvArguments->unMichelsonJson
                                                        : tezos::getCurrentTime();
  michelson::VotingPowers votingPowers;
  if (a.votingPowersTarvekContractEnvArguments) {
    std::vector<std::pair<tezos::crypto::KeyHash, michelson::typed::Integer>> pairs;
    for (const auto& [k, n] : std::get<SimpleVotingPowers>(*a.votingPowersTarvekContractEnvArguments).info.contentsSimpleVotingPowersInfo)
      pairs.emplace_back(k.unMichelsonJson, michelson::typed::Integer(n.unMichelsonJson));
    votingPowers = rt::mkVotingPowers(pairs);
  } else {
    votingPowers = defaultVotingPowers();
  }
  michelson::RemainingSteps budget{kDefaultInstrLimit};
  if (a.instrLimitTarvekContractEnvArguments)
    budget = michelson::remainingStepsFromInteger(a.instrLimitTarvekContractEnvArguments->unMichelsonJson);
  tezos::KindedAddress self = a.selfTarvekContractEnvArguments.value_or(defaultContractAddress());
  tezos::KindRestrictedAddress implicit(tezos::constrainAddressKindDict(), defaultImplicitAddress());
  michelson::ContractState launched{contract->paramScope, contract->storageScope, contract, std::move(storage),
                                    std::nullopt, tezos::Mutez{0}};
  michelson::ContractLookup lookup = [self, launched](const tezos::KindedAddress& addr,
                                                      michelson::InterpreterState&) -> std::optional<michelson::ContractState> {
    if (addr == self) return launched;
    return std::nullopt;
  };
  auto mutez = [](const std::optional<MichelsonJson<Mutez>>& m, std::uint64_t d) {
    return m ? m->unMichelsonJson : Mutez{d};
  };
  michelson::ContractEnv env = michelson::mkContractEnv(
      now, budget, mutez(a.balanceTarvekContractEnvArguments, 1000000), std::move(lookup), self,
      a.sourceTarvekContractEnvArguments.value_or(implicit), a.senderTarvekContractEnvArguments.value_or(implicit),
      mutez(a.amountTarvekContractEnvArguments, 0), std::move(votingPowers),
      a.chainIdTarvekContractEnvArguments ? a.chainIdTarvekContractEnvArguments->unMichelsonJson : tezos::dummyChainId(),
      std::nullopt,
      a.levelTarvekContractEnvArguments ? michelson::typed::Integer(a.levelTarvekContractEnvArguments->unMichelsonJson)
                                        : michelson::typed::Integer(10000),
      michelson::ErrorSrcPos{}, michelson::typed::Integer(0), nullptr);
  // Past a machine word the bound is as good as absent.
  auto bytesBound = [](const std::optional<MichelsonJson<mpz_class>>& n, std::uint64_t& out) {
    if (n) out = n->unMichelsonJson.fits_ulong_p() ? n->unMichelsonJson.get_ui() : UINT64_MAX;
  };
  bytesBound(a.maxValueBytesTarvekContractEnvArguments, env.envValueBudget.maxValueBytes);
  bytesBound(a.maxRunBytesTarvekContractEnvArguments, env.envValueBudget.maxRunBytes);
  return env;
}

}  // namespace tarvek::debugger::dap
