// The Michelson extension's records: launch configuration, chain environment members, voting
// powers, the adapter's own requests and the getContractMetadata answer.
#include <gtest/gtest.h>

#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/tarvek.hpp"
#include "tarvek/util/json.hpp"

namespace {

using namespace tarvek::debugger::dap;
namespace tv = tarvek::debugger::dap;
using tarvek::util::Json;

Json parse(const std::string& text) { return tarvek::util::parseJson(text).value(); }

template <class R>
std::string failure(R (*reader)(const tarvek::util::JsonCursor&), const std::string& json) {
  auto r = decodeJsonValue(reader, parse(json));
  return r ? std::string("<ok>") : r.error();
}

TEST(TarvekRecords, LaunchArgumentsMembers) {
  auto ok = decodeJsonValue(tv::readTarvekLaunchRequestArguments,
                            parse(R"({"program":"a.tz","noDebug":null,"name":"x","contractEnv":{"level":10,"instrLimit":"7",)"
                                  R"("now":"2020-01-01T00:00:00Z","balance":"5","chainId":"NetXH12Aer3be93","votingPowers":)"
                                  R"({"kind":"simple","contents":{}}}})"));
  ASSERT_TRUE(ok) << ok.error();
  const auto& env = *ok.value().contractEnvTarvekLaunchRequestArguments;
  EXPECT_EQ(ok.value().programTarvekLaunchRequestArguments, std::optional<std::string>("a.tz"));
  EXPECT_FALSE(ok.value().noDebugTarvekLaunchRequestArguments);
  EXPECT_EQ(env.levelTarvekContractEnvArguments->unMichelsonJson, 10);
  EXPECT_EQ(env.instrLimitTarvekContractEnvArguments->unMichelsonJson, 7);
  EXPECT_EQ(env.balanceTarvekContractEnvArguments->unMichelsonJson.unMutez, 5u);
  EXPECT_EQ(env.nowTarvekContractEnvArguments->unMichelsonJson, tarvek::tezos::secondsToTimestamp(1577836800));
  EXPECT_EQ(env.chainIdTarvekContractEnvArguments->unMichelsonJson, tarvek::tezos::dummyChainId());
  EXPECT_TRUE(std::get<0>(*env.votingPowersTarvekContractEnvArguments).info.contentsSimpleVotingPowersInfo.empty());
  auto empty = decodeJsonValue(tv::readTarvekLaunchRequestArguments, parse("{}"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty.value().contractEnvTarvekLaunchRequestArguments);
}

TEST(TarvekRecords, LaunchArgumentFailuresComeInDeclarationOrder) {
  using R = tarvek::util::Decoded<tv::TarvekLaunchRequestArguments>;
  R (*args)(const tarvek::util::JsonCursor&) = tv::readTarvekLaunchRequestArguments;
  EXPECT_EQ(failure(args, R"({"contractEnv":{"level":-1,"votingPowers":{"kind":1}}})").rfind("Error in $.contractEnv.level: ", 0), 0u);
  EXPECT_EQ(failure(args, R"({"contractEnv":{"self":"tz1"}})").rfind("Error in $.contractEnv.self: ", 0), 0u);
  EXPECT_EQ(failure(args, R"({"contractEnv":{"votingPowers":{"kind":"simple"}}})"),
            "Error in $.contractEnv.votingPowers: When parsing the record SimpleVotingPowersInfo of type "
            "Tarvek.Debugger.DAP.Types.Tarvek.SimpleVotingPowersInfo the key contents was not present.");
  using Q = tarvek::util::Decoded<tv::TarvekLaunchRequest>;
  Q (*launch)(const tarvek::util::JsonCursor&) = tv::readTarvekLaunchRequest;
  EXPECT_EQ(failure(launch, R"({"seq":1,"type":"request","command":"launch","arguments":null})"), "<ok>");
  EXPECT_EQ(failure(launch, R"({"seq":1,"type":"request","command":"launch"})"),
            "Error in $: When parsing the record TarvekLaunchRequest of type "
            "Tarvek.Debugger.DAP.Types.Tarvek.TarvekLaunchRequest the key arguments was not present.");
}

TEST(TarvekRecords, MichelsonLiterals) {
  EXPECT_EQ(tv::readMichelsonNatural(" 12 ").value(), 12);
  EXPECT_FALSE(tv::readMichelsonNatural("-1"));
  EXPECT_FALSE(tv::readMichelsonNatural("\"1\""));
  EXPECT_FALSE(tv::readMichelsonMutez("9223372036854775808"));
  EXPECT_EQ(tv::readMichelsonTimestamp("\"1970-01-01T00:01:00Z\"").value(), tarvek::tezos::secondsToTimestamp(60));
  EXPECT_EQ(tv::readMichelsonTimestamp("60").value(), tarvek::tezos::secondsToTimestamp(60));
  EXPECT_FALSE(tv::readMichelsonTimestamp("1970-01-01T00:01:00Z"));  // unquoted: the caller retries quoted
  EXPECT_EQ(tv::readMichelsonChainId("\"NetXH12Aer3be93\"").value(), tarvek::tezos::dummyChainId());
  auto bytes = tv::readMichelsonChainId("0x" + std::string("7a06a770"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes.value().unChainId, (tarvek::tezos::Bytes{0x7a, 0x06, 0xa7, 0x70}));
  EXPECT_FALSE(tv::readMichelsonKeyHash("\"tz1\""));
}

TEST(TarvekRecords, RequiredOptionsAndNameTypes) {
  auto missing = tv::checkRequiredOption("storage", std::optional<std::string>());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().formatMessage, "Required configuration option \"storage\" not found in launch.json.");
  EXPECT_EQ(missing.error().idMessage, 0);
  EXPECT_EQ(missing.error().showUserMessage, std::optional<bool>(true));
  EXPECT_EQ(missing.error().sendTelemetryMessage, std::optional<bool>(false));
  EXPECT_EQ(tv::checkRequiredOption("storage", std::optional<std::string>("")).value(), "");

  auto ep = [](std::optional<std::string> t) {
    auto r = tv::parseNameType(t);
    if (!r) return "error:" + r.error().formatMessage;
    if (const auto* e = std::get_if<tv::EntrypointName>(&r.value())) return "ep:" + e->name.unEpName;
    return "view:" + std::get<tv::ViewName>(r.value()).name.unViewName;
  };
  EXPECT_EQ(ep(std::nullopt), "ep:");
  EXPECT_EQ(ep("add,entrypoint"), "ep:add");
  EXPECT_EQ(ep("get,on-chain view"), "view:get");
  for (const char* t : {"add", "add, entrypoint", "a,b,entrypoint", "add,view"}) EXPECT_EQ(ep(t), "ep:") << t;
  EXPECT_EQ(ep("default,entrypoint").rfind("error:Could not parse entrypoint: ", 0), 0u);
  EXPECT_EQ(ep(std::string(40, 'a') + ",on-chain view").rfind("error:Could not parse on-chain view: ", 0), 0u);
}

TEST(TarvekRecords, OwnRequestsAndMetadataAnswer) {
  using S = tarvek::util::Decoded<tv::TarvekSpecificRequest>;
  S (*req)(const tarvek::util::JsonCursor&) = tv::readTarvekSpecificRequest;
  EXPECT_EQ(failure(req, R"({"seq":1})"), "Error in $: No 'command' field, expected it to be one of [parseValue, getContractMetadata]");
  EXPECT_EQ(failure(req, R"({"command":7})"),
            "Error in $: Unexpected non-string 'command' field (Number 7.0), expected it to be one of [parseValue, getContractMetadata]");
  EXPECT_NE(failure(req, R"({"seq":1,"type":"request","command":"parseValue","arguments":{}})").find("the key value was not present"),
            std::string::npos);
  auto ok = decodeJsonValue(req, parse(R"({"seq":3,"type":"request","command":"getContractMetadata","arguments":{"file":"a.tz"}})"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::get<tv::GetContractMetadataRequest>(ok.value()).request.seqTarvekGetContractMetadataRequest, 3);

  tv::TarvekGetContractMetadataResponse r;
  r.request_seqTarvekGetContractMetadataResponse = 3;
  r.successTarvekGetContractMetadataResponse = true;
  r.contractMetadataTarvekGetContractMetadataResponse = {"or (nat %a) (int %b)", "unit", {{{""}, "or nat int"}, {{"a"}, "nat"}}, {}};
  EXPECT_EQ(tarvek::util::encodeCompact(tv::getContractMetadataResponseToJson(r)),
            R"x({"contractMetadata":{"entrypoints":{"a":"nat","default":"or nat int"},"onChainViews":{},)x"
            R"x("parameterType":"or (nat %a) (int %b)","storageType":"unit"},"request_seq":3,"seq":0,"success":true})x");
  EXPECT_EQ(contractLogPath("/tmp/logs", "contracts/add.tz"), "/tmp/logs/add.tz.log");
}

}  // namespace
