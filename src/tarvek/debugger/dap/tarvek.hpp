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
  friend bool operator==(const SimpleVotingPowersInfo&, const SimpleVotingPowersInfo&) = default;
};
struct SimpleVotingPowers {
  SimpleVotingPowersInfo info;
  friend bool operator==(const SimpleVotingPowers&, const SimpleVotingPowers&) = default;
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
  std::optional<MichelsonJson<mpz_class>> recordingLimitTarvekContractEnvArguments;  // natural, bytes
  // Bounds on the values the run builds: one string, bytes value or integer, and all of them.
  std::optional<MichelsonJson<mpz_class>> maxValueBytesTarvekContractEnvArguments;  // natural
  std::optional<MichelsonJson<mpz_class>> maxRunBytesTarvekContractEnvArguments;    // natural
  friend bool operator==(const TarvekContractEnvArguments&, const TarvekContractEnvArguments&) = default;
};

struct TarvekLaunchRequestArguments {
  std::optional<bool> noDebugTarvekLaunchRequestArguments;
  std::optional<std::string> programTarvekLaunchRequestArguments;
  std::optional<std::string> entrypointOrOnChainViewTarvekLaunchRequestArguments;
  std::optional<std::string> storageTarvekLaunchRequestArguments;
  std::optional<std::string> parameterTarvekLaunchRequestArguments;
  std::optional<TarvekContractEnvArguments> contractEnvTarvekLaunchRequestArguments;
  friend bool operator==(const TarvekLaunchRequestArguments&, const TarvekLaunchRequestArguments&) = default;
};

struct TarvekLaunchRequest {
  std::int64_t seqTarvekLaunchRequest = 0;
  std::string typeTarvekLaunchRequest;
  std::string commandTarvekLaunchRequest;
  LazyJson argumentsTarvekLaunchRequest;
  friend bool operator==(const TarvekLaunchRequest&, const TarvekLaunchRequest&) = default;
};

util::Decoded<TarvekLaunchRequest> readTarvekLaunchRequest(const util::JsonCursor& c);
util::Decoded<TarvekLaunchRequestArguments> readTarvekLaunchRequestArguments(const util::JsonCursor& c);
util::Decoded<TarvekContractEnvArguments> readTarvekContractEnvArguments(const util::JsonCursor& c);
util::Decoded<TarvekVotingPowers> readTarvekVotingPowers(const util::JsonCursor& c);

// Text forms (record syntax, alternatives applied to their payload at precedence 11).
void showsPrec(std::string& out, int prec, const SimpleVotingPowersInfo& r);
void showsPrec(std::string& out, int prec, const TarvekVotingPowers& r);
void showsPrec(std::string& out, int prec, const TarvekContractEnvArguments& r);
void showsPrec(std::string& out, int prec, const TarvekLaunchRequestArguments& r);
void showsPrec(std::string& out, int prec, const TarvekLaunchRequest& r);

// The JSON of the launch request from its own fields: "seq", "type", "command" and the kept
// "arguments".
Json toJSONTarvekLaunchRequest(const TarvekLaunchRequest& r);

// Michelson values of the chain types, as a launch configuration gives them: the text read and
// typechecked from the source "debugger input", or the value-read error's text.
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
  friend bool operator==(const TarvekParseValueRequestArguments&, const TarvekParseValueRequestArguments&) = default;
};
struct TarvekParseValueRequest {
  std::int64_t seqTarvekParseValueRequest = 0;
  std::string typeTarvekParseValueRequest;
  std::string commandTarvekParseValueRequest;
  TarvekParseValueRequestArguments argumentsTarvekParseValueRequest;
  friend bool operator==(const TarvekParseValueRequest&, const TarvekParseValueRequest&) = default;
};
struct TarvekGetContractMetadataRequestArguments {
  std::string fileTarvekGetContractMetadataRequestArguments;
  std::optional<std::string> logDirTarvekGetContractMetadataRequestArguments;
  friend bool operator==(const TarvekGetContractMetadataRequestArguments&, const TarvekGetContractMetadataRequestArguments&) = default;
};
struct TarvekGetContractMetadataRequest {
  std::int64_t seqTarvekGetContractMetadataRequest = 0;
  std::string typeTarvekGetContractMetadataRequest;
  std::string commandTarvekGetContractMetadataRequest;
  TarvekGetContractMetadataRequestArguments argumentsTarvekGetContractMetadataRequest;
  friend bool operator==(const TarvekGetContractMetadataRequest&, const TarvekGetContractMetadataRequest&) = default;
};
struct ParseValueRequest {
  TarvekParseValueRequest request;
  friend bool operator==(const ParseValueRequest&, const ParseValueRequest&) = default;
};
struct GetContractMetadataRequest {
  TarvekGetContractMetadataRequest request;
  friend bool operator==(const GetContractMetadataRequest&, const GetContractMetadataRequest&) = default;
};
using TarvekSpecificRequest = std::variant<ParseValueRequest, GetContractMetadataRequest>;

util::Decoded<TarvekSpecificRequest> readTarvekSpecificRequest(const util::JsonCursor& c);
// Untagged: the JSON of the request record carried, absent optional members left out.
Json toJSONTarvekSpecificRequest(const TarvekSpecificRequest& r);

// Entrypoint names as JSON object keys: the default entrypoint is the key "default", every other
// name its own text. Reading takes any key as it stands (no lexical check).
std::string toJSONKeyEpName(const michelson::untyped::EpName& e);
michelson::untyped::EpName fromJSONKeyEpName(std::string_view key);

// The getContractMetadata answer; types are held as their rendered text.
struct ContractMetadata {
  std::string parameterTypeContractMetadata;
  std::string storageTypeContractMetadata;
  std::map<michelson::untyped::EpName, std::string> entrypointsContractMetadata;
  std::map<std::string, std::string> onChainViewsContractMetadata;
  friend bool operator==(const ContractMetadata&, const ContractMetadata&) = default;
};
struct TarvekGetContractMetadataResponse {
  std::int64_t seqTarvekGetContractMetadataResponse = 0;
  std::int64_t request_seqTarvekGetContractMetadataResponse = 0;
  bool successTarvekGetContractMetadataResponse = false;
  ContractMetadata contractMetadataTarvekGetContractMetadataResponse;
  friend bool operator==(const TarvekGetContractMetadataResponse&, const TarvekGetContractMetadataResponse&) = default;
};
Json contractMetadataToJson(const ContractMetadata& m);
Json getContractMetadataResponseToJson(const TarvekGetContractMetadataResponse& r);

// The answers of the adapter's own requests.
struct ParseValueResponse {
  own::Response response;
  friend bool operator==(const ParseValueResponse&, const ParseValueResponse&) = default;
};
struct GetContractMetadataResponse {
  TarvekGetContractMetadataResponse response;
  friend bool operator==(const GetContractMetadataResponse&, const GetContractMetadataResponse&) = default;
};
using TarvekSpecificResponse = std::variant<ParseValueResponse, GetContractMetadataResponse>;
// Untagged: the JSON of the response record carried.
Json toJSONTarvekSpecificResponse(const TarvekSpecificResponse& r);

void showsPrec(std::string& out, int prec, const TarvekParseValueRequestArguments& r);
void showsPrec(std::string& out, int prec, const TarvekParseValueRequest& r);
void showsPrec(std::string& out, int prec, const TarvekGetContractMetadataRequestArguments& r);
void showsPrec(std::string& out, int prec, const TarvekGetContractMetadataRequest& r);
void showsPrec(std::string& out, int prec, const TarvekSpecificRequest& r);
void showsPrec(std::string& out, int prec, const ContractMetadata& r);
void showsPrec(std::string& out, int prec, const TarvekGetContractMetadataResponse& r);
void showsPrec(std::string& out, int prec, const TarvekSpecificResponse& r);

// Display texts for the log: the constructor name, then each field's name with its value's
// display text, one labelled entry per line.
std::string displayText(const TarvekLaunchRequest& r);
std::string displayText(const TarvekParseValueRequestArguments& r);
std::string displayText(const TarvekParseValueRequest& r);
std::string displayText(const TarvekGetContractMetadataRequestArguments& r);
std::string displayText(const TarvekGetContractMetadataRequest& r);
std::string displayText(const TarvekSpecificRequest& r);
std::string displayText(const ContractMetadata& r);
std::string displayText(const TarvekGetContractMetadataResponse& r);
std::string displayText(const TarvekSpecificResponse& r);

}  // namespace tarvek::debugger::dap
