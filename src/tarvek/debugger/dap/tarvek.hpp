#pragma once
// The Michelson extension's own records: the launch request and its configuration, the
// simulated chain environment and voting powers, and the adapter's own requests parseValue and
// getContractMetadata with the getContractMetadata answer. Readers and writers of their JSON,
// the launch-configuration check and the entrypoint-or-view choice.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "tarvek/debugger/dap/types.hpp"
#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/untyped/entrypoints.hpp"
#include "tarvek/tezos/address.hpp"
#include "tarvek/tezos/core.hpp"
#include "tarvek/tezos/crypto.hpp"

namespace tarvek::debugger::dap {

using tezos::ChainId;
using tezos::Mutez;
using tezos::Timestamp;

// ---- launch ----

struct SimpleVotingPowersInfo {
  std::map<MichelsonJson<tezos::crypto::KeyHash>, MichelsonJson<mpz_class>> contentsSimpleVotingPowersInfo;
};
struct SimpleVotingPowers {
  SimpleVotingPowersInfo info;
};
using TarvekVotingPowers = std::variant<SimpleVotingPowers>;

struct TarvekContractEnvArguments {
  std::optional<MichelsonJson<Timestamp>> nowTarvekContractEnvArguments;
  std::optional<MichelsonJson<Mutez>> balanceTarvekContractEnvArguments;
  std::optional<MichelsonJson<Mutez>> amountTarvekContractEnvArguments;
  std::optional<tezos::KindedAddress> selfTarvekContractEnvArguments;        // a contract address
  std::optional<tezos::KindRestrictedAddress> sourceTarvekContractEnvArguments;  // implicit or contract
  std::optional<tezos::KindRestrictedAddress> senderTarvekContractEnvArguments;
  std::optional<MichelsonJson<ChainId>> chainIdTarvekContractEnvArguments;
  std::optional<MichelsonJson<mpz_class>> levelTarvekContractEnvArguments;  // natural
  std::optional<TarvekVotingPowers> votingPowersTarvekContractEnvArguments;
  std::optional<MichelsonJson<mpz_class>> instrLimitTarvekContractEnvArguments;  // natural
  // Bounds on the values the run builds: one string, bytes value or integer, and all of them.
  std::optional<MichelsonJson<mpz_class>> maxValueBytesTarvekContractEnvArguments;  // natural
  std::optional<MichelsonJson<mpz_class>> maxRunBytesTarvekContractEnvArguments;    // natural
};

struct TarvekLaunchRequestArguments {
  std::optional<bool> noDebugTarvekLaunchRequestArguments;
  std::optional<std::string> programTarvekLaunchRequestArguments;
  std::optional<std::string> entrypointOrOnChainViewTarvekLaunchRequestArguments;
  std::optional<std::string> storageTarvekLaunchRequestArguments;
  std::optional<std::string> parameterTarvekLaunchRequestArguments;
  std::optional<TarvekContractEnvArguments> contractEnvTarvekLaunchRequestArguments;
};

struct TarvekLaunchRequest {
  std::int64_t seqTarvekLaunchRequest = 0;
  std::string typeTarvekLaunchRequest;
  std::string commandTarvekLaunchRequest;
  LazyJson argumentsTarvekLaunchRequest;
};

util::Decoded<TarvekLaunchRequest> readTarvekLaunchRequest(const util::JsonCursor& c);
util::Decoded<TarvekLaunchRequestArguments> readTarvekLaunchRequestArguments(const util::JsonCursor& c);
util::Decoded<TarvekContractEnvArguments> readTarvekContractEnvArguments(const util::JsonCursor& c);
util::Decoded<TarvekVotingPowers> readTarvekVotingPowers(const util::JsonCursor& c);

// Text forms (record syntax).
void showsPrec(std::string& out, int prec, const TarvekLaunchRequest& r);

// Michelson literals of the chain types, as a launch configuration gives them.
util::Expected<mpz_class, std::string> readMichelsonNatural(const std::string& text);
util::Expected<Mutez, std::string> readMichelsonMutez(const std::string& text);
util::Expected<Timestamp, std::string> readMichelsonTimestamp(const std::string& text);
util::Expected<ChainId, std::string> readMichelsonChainId(const std::string& text);
util::Expected<tezos::crypto::KeyHash, std::string> readMichelsonKeyHash(const std::string& text);

// The value, or the message "Required configuration option \"<key>\" not found in launch.json.".
template <class T>
util::Expected<T, own::Message> checkRequiredOption(std::string_view key, const std::optional<T>& value) {
  if (value) return *value;
  own::Message m = own::defaultMessage;
  m.formatMessage = "Required configuration option \"" + std::string(key) + "\" not found in launch.json.";
  return util::makeUnexpected(std::move(m));
}

// What a launch runs.
struct EntrypointName {
  michelson::untyped::EpName name;
};
struct ViewName {
  michelson::internal::ViewName name;
};
using NameType = std::variant<EntrypointName, ViewName>;

// "<name>,entrypoint", "<name>,on-chain view"; any other shape (or none) is the default
// entrypoint.
util::Expected<NameType, own::Message> parseNameType(const std::optional<std::string>& text);

// ---- the adapter's own requests ----

struct TarvekParseValueRequestArguments {
  std::string valueTarvekParseValueRequestArguments;
  std::string categoryTarvekParseValueRequestArguments;
  std::optional<std::string> onChainViewTypeTarvekParseValueRequestArguments;
  std::optional<std::string> entrypointTypeTarvekParseValueRequestArguments;
};
struct TarvekParseValueRequest {
  std::int64_t seqTarvekParseValueRequest = 0;
  std::string typeTarvekParseValueRequest;
  std::string commandTarvekParseValueRequest;
  TarvekParseValueRequestArguments argumentsTarvekParseValueRequest;
};
struct TarvekGetContractMetadataRequestArguments {
  std::string fileTarvekGetContractMetadataRequestArguments;
  std::optional<std::string> logDirTarvekGetContractMetadataRequestArguments;
};
struct TarvekGetContractMetadataRequest {
  std::int64_t seqTarvekGetContractMetadataRequest = 0;
  std::string typeTarvekGetContractMetadataRequest;
  std::string commandTarvekGetContractMetadataRequest;
  TarvekGetContractMetadataRequestArguments argumentsTarvekGetContractMetadataRequest;
};
struct ParseValueRequest {
  TarvekParseValueRequest request;
};
struct GetContractMetadataRequest {
  TarvekGetContractMetadataRequest request;
};
using TarvekSpecificRequest = std::variant<ParseValueRequest, GetContractMetadataRequest>;

util::Decoded<TarvekSpecificRequest> readTarvekSpecificRequest(const util::JsonCursor& c);

// The getContractMetadata answer; types are held as their rendered text.
struct ContractMetadata {
  std::string parameterTypeContractMetadata;
  std::string storageTypeContractMetadata;
  std::map<michelson::untyped::EpName, std::string> entrypointsContractMetadata;
  std::map<std::string, std::string> onChainViewsContractMetadata;
};
struct TarvekGetContractMetadataResponse {
  std::int64_t seqTarvekGetContractMetadataResponse = 0;
  std::int64_t request_seqTarvekGetContractMetadataResponse = 0;
  bool successTarvekGetContractMetadataResponse = false;
  ContractMetadata contractMetadataTarvekGetContractMetadataResponse;
};
Json contractMetadataToJson(const ContractMetadata& m);
Json getContractMetadataResponseToJson(const TarvekGetContractMetadataResponse& r);

void showsPrec(std::string& out, int prec, const TarvekSpecificRequest& r);

}  // namespace tarvek::debugger::dap
