/*
 * Turns Michelson text into typed inputs for the executor and runs single actions on a throwaway
 * state. Text passes through the parser into untyped contracts and values, which transfers carry
 * as they are, while an origination also has code and storage type checked together. Text that
 * does not parse or typecheck is recorded as a test failure quoting the text or the checker's
 * message. A caller of failureOf passes just the action and compares the returned string.
 */
#pragma once
// Contracts, values and runs for the executor's tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/runtime/contract_reader.hpp"
#include "tarvek/michelson/runtime/executor.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/type_check/entry.hpp"

namespace tarvek::michelson::runtime::test {

inline parser::MichelsonSource testSource() { return parser::MichelsonSource(parser::MSName{"test"}); }

inline untyped::Contract<untyped::ExpandedOp> untypedContract(std::string_view text) {
  auto c = parseExpandContract(testSource(), text);
  if (!c) ADD_FAILURE() << "contract does not parse: " << text;
  return std::move(c).value();
}

inline UntypedValue untypedValue(std::string_view text) {
  auto v = parseExpandValue(testSource(), text);
  if (!v) ADD_FAILURE() << "value does not parse: " << text;
  return std::move(v).value();
}

// The origination of the contract text with the storage text, counter 0, no delegate or alias.
inline OriginationOperation originationOf(std::string_view code, std::string_view storage, Mutez balance,
                                          const KindedAddress& originator = firstGenesisAddress(),
                                          GlobalCounter counter = GlobalCounter{0}) {
  // One call checks code and storage, so the operation below takes its scopes, typed storage and
  // contract from the same result.
  auto cs = type_check::typeCheckContractWithStorage(untypedContract(code), untypedValue(storage),
                                                     type_check::defaultTypeCheckOptions);
  if (!cs) ADD_FAILURE() << "contract does not typecheck: " << type_check::buildTcError(cs.error());
  const auto& c = cs.value().contract;
  return OriginationOperation{c->paramScope, c->storageScope, toL1Address(originator), std::nullopt, balance,
                              cs.value().storage, c, counter, std::nullopt};
}

// An empty entrypoint name stands for the default entrypoint, so most calls leave it out.
inline TxData txData(const KindedAddress& sender, TxParam param, Mutez amount, std::string entrypoint = "") {
  return TxData{Address(sender), std::move(param), untyped::EpName{std::move(entrypoint)}, amount};
}
inline TxParam untypedParam(std::string_view text) { return TxUntypedParam{untypedValue(text)}; }
inline TxParam unitParam() { return TxUntypedParam{untyped::ValueUnit<untyped::ExpandedOp>()}; }

inline ExecutorEnv testEnv(bool strict = false) {
  return ExecutorEnv{tezos::Timestamp{mpz_class(0)}, Integer(0), Integer(1),
                     strict ? type_check::strictTypeCheckOptions : type_check::defaultTypeCheckOptions};
}

// The message of the action's failure on a fresh state over `gs`, or "" on success.
template <class F>
std::string failureOf(F&& action, const GState& gs = initGState(), bool strict = false) {
  // The environment and state are locals handed to the action by name, so changes it makes to them
  // end with this call and no test sees another's state.
  ExecutorEnv env = testEnv(strict);
  ExecutorState st = initExecutorState(gs, RemainingSteps{100500});
  auto r = action(env, st);
  if (r) return "";
  return buildExecutorError(r.error());
}

}  // namespace tarvek::michelson::runtime::test
