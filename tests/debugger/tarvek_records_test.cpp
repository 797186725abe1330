// The Michelson extension's records: launch configuration, chain environment members, voting
// powers, the adapter's own requests and the getContractMetadata answer.
#include <gtest/gtest.h>

#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/tarvek.hpp"
#include "tarvek/util/json.hpp"

namespace {
namespace tarvek_records_test {

using namespace tarvek::debugger::dap;
namespace tv = tarvek::debugger::dap;
using tarvek::util::Json;

// The result is unwrapped without a check, so the text passed in must be well-formed JSON; what
// failure() then returns comes from the reader and not from JSON syntax.
Json parse(const std::string& text) { return tarvek::util::parseJson(text).value(); }

// Folds success and failure into one string, so a table or a single EXPECT_EQ can state either
// outcome. R is deduced from the function pointer, which is why callers first store a reader in a
// pointer variable of explicit type.
template <class R>
std::string failure(R (*reader)(const tarvek::util::JsonCursor&), const std::string& json) {
  auto r = decodeJsonValue(reader, parse(json));
  return r ? std::string("<ok>") : r.error();
}

TEST(TarvekRecords, LaunchArgumentsMembers) {
  // Numbers are given both as JSON numbers (level) and as strings (instrLimit, balance), and both
  // must reach typed values. The noDebug member is null and must read like an absent one.
  auto ok = decodeJsonValue(tv::readTarvekLaunchRequestArguments,
                            parse(R"({"program":"a.tz","noDebug":null,"name":"x","contractEnv":{"level":10,"instrLimit":"7",)"
                                  R"("now":"2020-01-01T00:00:00Z","balance":"5","chainId":"NetXH12Aer3be93","votingPowers":)"
                                  R"({"kind":"simple","contents":{}}}})"));
  ASSERT_TRUE(ok) << ok.error();
  // A reference into ok, valid as long as ok lives. The optional is dereferenced directly because
  // the input above carries contractEnv.
  const auto& env = *ok.value().contractEnvTarvekLaunchRequestArguments;
  EXPECT_EQ(ok.value().programTarvekLaunchRequestArguments, std::optional<std::string>("a.tz"));
  EXPECT_FALSE(ok.value().noDebugTarvekLaunchRequestArguments);
  EXPECT_EQ(env.levelTarvekContractEnvArguments->unMichelsonJson, 10);
  EXPECT_EQ(env.instrLimitTarvekContractEnvArguments->unMichelsonJson, 7);
  EXPECT_EQ(env.balanceTarvekContractEnvArguments->unMichelsonJson.unMutez, 5u);
  // 2020-01-01 is 18262 days after 1970-01-01 (50 years of 365 days and 12 leap days), and 18262 *
  // 86400 = 1577836800 seconds.
  EXPECT_EQ(env.nowTarvekContractEnvArguments->unMichelsonJson, tarvek::tezos::secondsToTimestamp(1577836800));
  EXPECT_EQ(env.chainIdTarvekContractEnvArguments->unMichelsonJson, tarvek::tezos::dummyChainId());
  // Kind "simple" selects the first alternative; std::get throws if another one is held. An empty
  // contents object is a valid empty map.
  EXPECT_TRUE(std::get<0>(*env.votingPowersTarvekContractEnvArguments).info.contentsSimpleVotingPowersInfo.empty());
  // No launch argument is required at this stage: an empty object decodes and leaves the members
  // unset. Turning an absent option into an error is left to checkRequiredOption.
  auto empty = decodeJsonValue(tv::readTarvekLaunchRequestArguments, parse("{}"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty.value().contractEnvTarvekLaunchRequestArguments);
}

TEST(TarvekRecords, LaunchArgumentFailuresComeInDeclarationOrder) {
  using R = tarvek::util::Decoded<tv::TarvekLaunchRequestArguments>;
  R (*args)(const tarvek::util::JsonCursor&) = tv::readTarvekLaunchRequestArguments;
  // Two members are wrong here, level and votingPowers, and the level error has to win. Calling
  // rfind with position 0 tests for a prefix, so the wording after the path is left open.
  EXPECT_EQ(failure(args, R"({"contractEnv":{"level":-1,"votingPowers":{"kind":1}}})").rfind("Error in $.contractEnv.level: ", 0), 0u);
  EXPECT_EQ(failure(args, R"({"contractEnv":{"self":"tz1"}})").rfind("Error in $.contractEnv.self: ", 0), 0u);
  // When a key is absent the path stops at the enclosing object: it ends in votingPowers, and
  // contents is named in the message instead.
  EXPECT_EQ(failure(args, R"({"contractEnv":{"votingPowers":{"kind":"simple"}}})"),
            "Error in $.contractEnv.votingPowers: When parsing the record SimpleVotingPowersInfo of type "
            "Tarvek.Debugger.DAP.Types.Tarvek.SimpleVotingPowersInfo the key contents was not present.");
  using Q = tarvek::util::Decoded<tv::TarvekLaunchRequest>;
  Q (*launch)(const tarvek::util::JsonCursor&) = tv::readTarvekLaunchRequest;
  // The launch request holds its arguments as plain JSON, so null is accepted. The key itself must
  // still be there, as the next check shows.
  EXPECT_EQ(failure(launch, R"({"seq":1,"type":"request","command":"launch","arguments":null})"), "<ok>");
  EXPECT_EQ(failure(launch, R"({"seq":1,"type":"request","command":"launch"})"),
            "Error in $: When parsing the record TarvekLaunchRequest of type "
            "Tarvek.Debugger.DAP.Types.Tarvek.TarvekLaunchRequest the key arguments was not present.");
}

// These readers take Michelson source text, not JSON. A Michelson string therefore needs its own
// quotes inside the C++ literal: "\"1\"" is a string and so no natural, while "12" is a number.
TEST(TarvekRecords, MichelsonLiterals) {
  // Reports the error text before unwrapping. EXPECT_TRUE is used because the fatal ASSERT macros
  // return void and cannot stand in a lambda that returns a value.
  auto value = [](const auto& r) {
    EXPECT_TRUE(r) << r.error();
    return r.value();
  };
  EXPECT_EQ(value(tv::readMichelsonNatural("12")), 12);
  EXPECT_FALSE(tv::readMichelsonNatural("-1"));
  EXPECT_FALSE(tv::readMichelsonNatural("\"1\""));
  // 9223372036854775808 is 2^63, one more than the largest signed 64-bit integer, and is already
  // too much for an amount.
  EXPECT_FALSE(tv::readMichelsonMutez("9223372036854775808"));
  // One instant in its two notations: a quoted date one minute after the epoch, then the bare
  // number of seconds, 60.
  EXPECT_EQ(value(tv::readMichelsonTimestamp("\"1970-01-01T00:01:00Z\"")), tarvek::tezos::secondsToTimestamp(60));
  EXPECT_EQ(value(tv::readMichelsonTimestamp("60")), tarvek::tezos::secondsToTimestamp(60));
  EXPECT_FALSE(tv::readMichelsonTimestamp("1970-01-01T00:01:00Z"));  // unquoted: the caller retries quoted
  EXPECT_EQ(value(tv::readMichelsonChainId("\"NetXH12Aer3be93\"")), tarvek::tezos::dummyChainId());
  // A chain id may also be written as raw bytes: after 0x every two digits give one byte, so
  // 7a06a770 becomes the four bytes compared below.
  auto bytes = tv::readMichelsonChainId("0x" + std::string("7a06a770"));
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(bytes.value().unChainId, (tarvek::tezos::Bytes{0x7a, 0x06, 0xa7, 0x70}));
  // The quoting is right, so the refusal comes from the content: tz1 is just the prefix of a key
  // hash, with nothing behind it.
  EXPECT_FALSE(tv::readMichelsonKeyHash("\"tz1\""));
}

TEST(TarvekRecords, RequiredOptionsAndNameTypes) {
  auto missing = tv::checkRequiredOption("storage", std::optional<std::string>());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().formatMessage, "Required configuration option \"storage\" not found in launch.json.");
  EXPECT_EQ(missing.error().idMessage, 0);
  // These flags ask the client to show the message to the user and not to send it as telemetry.
  EXPECT_EQ(missing.error().showUserMessage, std::optional<bool>(true));
  EXPECT_EQ(missing.error().sendTelemetryMessage, std::optional<bool>(false));
  // Only an empty optional counts as not given. An empty string is a given value and comes back
  // unchanged.
  EXPECT_EQ(tv::checkRequiredOption("storage", std::optional<std::string>("")).value(), "");

  // Gives each of the three outcomes its own tag, so that an entrypoint and a view of the same
  // name cannot be confused in the checks below.
  auto ep = [](std::optional<std::string> t) {
    auto r = tv::parseNameType(t);
    if (!r) return "error:" + r.error().formatMessage;
    if (const auto* e = std::get_if<tv::EntrypointName>(&r.value())) return "ep:" + e->name.unEpName;
    return "view:" + std::get<tv::ViewName>(r.value()).name.unViewName;
  };
  // With no text the result is the empty entrypoint name, the one that toJSONKeyEpName writes as
  // "default".
  EXPECT_EQ(ep(std::nullopt), "ep:");
  EXPECT_EQ(ep("add,entrypoint"), "ep:add");
  EXPECT_EQ(ep("get,on-chain view"), "view:get");
  // Text that is not exactly a name, one comma and a known kind falls back to the empty entrypoint
  // name without an error: here no comma, a space after the comma, a second comma and an unknown
  // kind.
  for (const char* t : {"add", "add, entrypoint", "a,b,entrypoint", "add,view"}) EXPECT_EQ(ep(t), "ep:") << t;
  // Once the kind is recognised, a bad name is an error instead of a fallback. The word default is
  // refused as a written name; the default entrypoint is held as the empty name.
  EXPECT_EQ(ep("default,entrypoint").rfind("error:Could not parse entrypoint: ", 0), 0u);
  // Michelson view names have at most 31 characters, so forty letters fail on length alone.
  EXPECT_EQ(ep(std::string(40, 'a') + ",on-chain view").rfind("error:Could not parse on-chain view: ", 0), 0u);
}

TEST(TarvekRecords, OwnRequestsAndMetadataAnswer) {
  using S = tarvek::util::Decoded<tv::TarvekSpecificRequest>;
  S (*req)(const tarvek::util::JsonCursor&) = tv::readTarvekSpecificRequest;
  // With seq alone, type and arguments are absent too, yet the error is about command: that field
  // is looked at first because it decides which record is read.
  EXPECT_EQ(failure(req, R"({"seq":1})"), "Error in $: No 'command' field, expected it to be one of [parseValue, getContractMetadata]");
  // The offending value is echoed in the message, and the JSON number 7 appears there as 7.0.
  EXPECT_EQ(failure(req, R"({"command":7})"),
            "Error in $: Unexpected non-string 'command' field (Number 7.0), expected it to be one of [parseValue, getContractMetadata]");
  // seq, type and command are valid here, so the failure comes from the empty arguments object.
  // The text is searched for because a path and a record name stand before it.
  EXPECT_NE(failure(req, R"({"seq":1,"type":"request","command":"parseValue","arguments":{}})").find("the key value was not present"),
            std::string::npos);
  auto ok = decodeJsonValue(req, parse(R"({"seq":3,"type":"request","command":"getContractMetadata","arguments":{"file":"a.tz"}})"));
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::get<tv::GetContractMetadataRequest>(ok.value()).request.seqTarvekGetContractMetadataRequest, 3);

  // seq is not assigned, and the JSON expected below shows it as 0.
  tv::TarvekGetContractMetadataResponse r;
  r.request_seqTarvekGetContractMetadataResponse = 3;
  r.successTarvekGetContractMetadataResponse = true;
  // The members follow in order: parameter type, storage type, entrypoints, views. The entrypoint
  // keyed by the empty string is the default one.
  r.contractMetadataTarvekGetContractMetadataResponse = {"or (nat %a) (int %b)", "unit", {{{""}, "or nat int"}, {{"a"}, "nat"}}, {}};
  // The raw string needs the delimiter x because the JSON holds a parenthesis followed by a quote
  // after %b, which would end a plain raw literal. Object keys come out sorted, so "a" precedes
  // "default" although the record lists them the other way round.
  const std::string metadata = R"x({"entrypoints":{"a":"nat","default":"or nat int"},"onChainViews":{},)x"
                               R"x("parameterType":"or (nat %a) (int %b)","storageType":"unit"})x";
  // The metadata is written twice, inside body and at the top level, and both copies must stay
  // equal.
  EXPECT_EQ(tarvek::util::encodeCompact(tv::getContractMetadataResponseToJson(r)),
            R"({"body":{"contractMetadata":)" + metadata + R"(},"command":"getContractMetadata","contractMetadata":)" +
                metadata + R"(,"request_seq":3,"seq":0,"success":true,"type":"response"})");
  // Only the last component of the contract's path is kept, and .log is added after the existing
  // extension.
  EXPECT_EQ(contractLogPath("/tmp/logs", "contracts/add.tz"), "/tmp/logs/add.tz.log");
}

// Writing and reading exchange the empty name and the key "default", so a round trip restores the
// name even though JSON shows a word for it.
TEST(TarvekRecords, EntrypointNamesAsObjectKeys) {
  using tarvek::michelson::untyped::EpName;
  EXPECT_EQ(tv::toJSONKeyEpName(EpName{}), "default");
  EXPECT_EQ(tv::toJSONKeyEpName(EpName{"x"}), "x");
  EXPECT_EQ(tv::fromJSONKeyEpName("default"), EpName{});
  EXPECT_EQ(tv::fromJSONKeyEpName("x"), EpName{"x"});
  // No lexical check on reading: any key is a name.
  EXPECT_EQ(tv::fromJSONKeyEpName("not an entrypoint!"), EpName{"not an entrypoint!"});
  // The empty key and "default" give the same name, so reading is not one-to-one: writing this
  // name back gives "default".
  EXPECT_EQ(tv::fromJSONKeyEpName(""), EpName{});
}

TEST(TarvekRecords, MichelsonValuesAreReadAsDebuggerInput) {
  using E = tarvek::util::Decoded<tv::TarvekContractEnvArguments>;
  E (*env)(const tarvek::util::JsonCursor&) = tv::readTarvekContractEnvArguments;
  // Two stages can fail: first the text is parsed as Michelson, then the value is checked against
  // the member's type. "abc" stops at the first stage and -3 at the second.
  const std::string parseFailure = "Error at debugger input\nFailed to parse the value: ";
  const std::string typeFailure = "Error at debugger input\nInvalid value for required type: ";
  // Numbers and strings holding Michelson text; the first attempt's error is the one reported.
  struct Case {
    std::string json;
    std::string prefix;  // "<ok>" or the start of the failure
  };
  // A JSON number must be integral, so 5.0 passes and 5.5 does not. A date without Michelson
  // quotes fails as it stands and is tried again in quotes; a"b fails both ways. For contents an
  // empty array counts as an empty map, while an array with an element is refused.
  for (const Case& c : std::vector<Case>{
           {R"({"level":5})", "<ok>"},
           {R"({"level":5.0})", "<ok>"},
           {R"({"level":"5"})", "<ok>"},
           {R"({"level":5.5})", "Error in $.level: Expected string or integer value"},
           {R"({"level":true})", "Error in $.level: Expected string or integer value"},
           {R"({"level":[5]})", "Error in $.level: Expected string or integer value"},
           {R"({"level":-3})", "Error in $.level: " + typeFailure},
           {R"({"level":"abc"})", "Error in $.level: " + parseFailure},
           {R"({"now":"2020-01-01T00:00:00Z"})", "<ok>"},
           {R"({"now":"\"2020-01-01T00:00:00Z\""})", "<ok>"},
           {R"({"now":"a\"b"})", "Error in $.now: " + parseFailure},
           {R"({"chainId":"NetXH12Aer3be93"})", "<ok>"},
           {R"({"balance":"-1"})", "Error in $.balance: " + typeFailure},
           {R"({"votingPowers":{"kind":"simple","contents":{"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx":"3"}}})", "<ok>"},
           {R"({"votingPowers":{"kind":"simple","contents":[]}})", "<ok>"},
           {R"({"votingPowers":{"kind":"simple","contents":[{}]}})",
            "Error in $.votingPowers.contents: parsing Map failed, expected Object, but encountered Array"},
       }) {
    std::string got = failure(env, c.json);
    // The parser's own report follows the prefix, so only the start is compared. substr clamps the
    // length, so a shorter answer fails the comparison and does not throw.
    EXPECT_EQ(got.substr(0, c.prefix.size()), c.prefix) << c.json << "\n" << got;
  }
  // {} is an empty Michelson sequence, which is no value for level, and the valid now beside it
  // does not save the object.
  auto ok = decodeJsonValue(env, parse(R"({"level":"{}","now":"2020-01-01T00:00:00Z"})"));
  EXPECT_FALSE(ok);
  // Now given as the string "60" is read as seconds since the epoch, not as a date.
  auto n = decodeJsonValue(env, parse(R"({"level":"7","now":"60","balance":5})"));
  ASSERT_TRUE(n) << n.error();
  EXPECT_EQ(n.value().levelTarvekContractEnvArguments->unMichelsonJson, 7);
  EXPECT_EQ(n.value().nowTarvekContractEnvArguments->unMichelsonJson, tarvek::tezos::secondsToTimestamp(60));
  EXPECT_EQ(n.value().balanceTarvekContractEnvArguments->unMichelsonJson.unMutez, 5u);
  // The text of a failing value names the source and the parser's report.
  auto bad = tv::readMichelsonNatural("abc");
  ASSERT_FALSE(bad);
  // Called directly, the reader gives its message without the "Error in $" path seen when it runs
  // inside a JSON record.
  EXPECT_EQ(bad.error().rfind(parseFailure, 0), 0u) << bad.error();
}

TEST(TarvekRecords, TextFormsAndEquality) {
  using tarvek::util::show;
  using tarvek::util::showPrec;
  tv::TarvekGetContractMetadataRequestArguments args{"a.tz", std::nullopt};
  EXPECT_EQ(show(args), "TarvekGetContractMetadataRequestArguments {fileTarvekGetContractMetadataRequestArguments = "
                        "\"a.tz\", logDirTarvekGetContractMetadataRequestArguments = Nothing}");
  // Precedence 11 is that of a function argument in Haskell's showsPrec, where a record has to be
  // put in parentheses; show() leaves them out.
  EXPECT_EQ(showPrec(11, args).front(), '(');
  tv::TarvekGetContractMetadataRequest q{3, "request", "getContractMetadata", {"a.tz", "/tmp"}};
  tv::TarvekSpecificRequest metadata = tv::GetContractMetadataRequest{q};
  EXPECT_EQ(show(metadata),
            "GetContractMetadataRequest (TarvekGetContractMetadataRequest {seqTarvekGetContractMetadataRequest = 3, "
            "typeTarvekGetContractMetadataRequest = \"request\", commandTarvekGetContractMetadataRequest = "
            "\"getContractMetadata\", argumentsTarvekGetContractMetadataRequest = "
            "TarvekGetContractMetadataRequestArguments {fileTarvekGetContractMetadataRequestArguments = \"a.tz\", "
            "logDirTarvekGetContractMetadataRequestArguments = Just \"/tmp\"}})");
  // 28 is the length of the expected text: one parenthesis, 26 letters and a space.
  EXPECT_EQ(showPrec(11, metadata).substr(0, 28), "(GetContractMetadataRequest ");

  // A negative number stands without parentheses in a record field, and JSON null in the arguments
  // is shown as Null.
  tv::TarvekLaunchRequest launch{-1, "request", "launch", LazyJson{Json()}};
  EXPECT_EQ(show(launch), "TarvekLaunchRequest {seqTarvekLaunchRequest = -1, typeTarvekLaunchRequest = \"request\", "
                          "commandTarvekLaunchRequest = \"launch\", argumentsTarvekLaunchRequest = LazyJson "
                          "{unLazyJson = Null}}");
  tv::TarvekVotingPowers powers = tv::SimpleVotingPowers{};
  EXPECT_EQ(show(powers), "SimpleVotingPowers (SimpleVotingPowersInfo {contentsSimpleVotingPowersInfo = fromList []})");
  tv::TarvekContractEnvArguments env;
  env.levelTarvekContractEnvArguments = tv::MichelsonJson<mpz_class>{5};
  const std::string envText = show(env);
  EXPECT_EQ(envText.rfind("TarvekContractEnvArguments {nowTarvekContractEnvArguments = Nothing, ", 0), 0u) << envText;
  // The record inside Just is parenthesised, in contrast to the plain string in Just "a.tz"
  // further down.
  EXPECT_NE(envText.find("levelTarvekContractEnvArguments = Just (MichelsonJson {unMichelsonJson = 5})"),
            std::string::npos)
      << envText;
  tv::TarvekLaunchRequestArguments launchArgs;
  launchArgs.programTarvekLaunchRequestArguments = "a.tz";
  EXPECT_NE(show(launchArgs).find("programTarvekLaunchRequestArguments = Just \"a.tz\""), std::string::npos);

  // Equality by fields; different alternatives never compare equal.
  tv::TarvekSpecificRequest parseRequest = tv::ParseValueRequest{{3, "request", "parseValue", {"1", "storage", {}, {}}}};
  EXPECT_NE(parseRequest, metadata);
  EXPECT_EQ(metadata, tv::TarvekSpecificRequest(tv::GetContractMetadataRequest{q}));
  // Differs from q in one nested optional alone, which must be enough to make the requests
  // unequal.
  auto other = q;
  other.argumentsTarvekGetContractMetadataRequest.logDirTarvekGetContractMetadataRequestArguments.reset();
  EXPECT_NE(metadata, tv::TarvekSpecificRequest(tv::GetContractMetadataRequest{other}));
  // The copy is equal until one optional member, the voting powers, is set in it.
  auto env2 = env;
  EXPECT_EQ(env2, env);
  env2.votingPowersTarvekContractEnvArguments = powers;
  EXPECT_NE(env2, env);

  tv::TarvekGetContractMetadataResponse answer{0, 3, true, {"nat", "unit", {{{""}, "nat"}}, {}}};
  tv::TarvekSpecificResponse response = tv::GetContractMetadataResponse{answer};
  EXPECT_EQ(show(response).rfind("GetContractMetadataResponse (TarvekGetContractMetadataResponse "
                                 "{seqTarvekGetContractMetadataResponse = 0, request_seqTarvekGetContractMetadataResponse = 3, "
                                 "successTarvekGetContractMetadataResponse = True, "
                                 "contractMetadataTarvekGetContractMetadataResponse = ContractMetadata "
                                 "{parameterTypeContractMetadata = \"nat\", ",
                                 0),
            0u)
      << show(response);
  // This alternative wraps the protocol's general Response, while the metadata answer has a record
  // of its own.
  tv::TarvekSpecificResponse parsed = tv::ParseValueResponse{tarvek::debugger::protocol::defaultResponse};
  EXPECT_NE(parsed, response);
  EXPECT_EQ(show(parsed).rfind("ParseValueResponse (Response {", 0), 0u) << show(parsed);
}

TEST(TarvekRecords, RequestWritersWriteTheRecordsFields) {
  // logDir is not set, and it must be left out of the JSON rather than written as null.
  tv::TarvekSpecificRequest metadata =
      tv::GetContractMetadataRequest{{3, "request", "getContractMetadata", {"a.tz", std::nullopt}}};
  EXPECT_EQ(tarvek::util::encodeCompact(tv::toJSONTarvekSpecificRequest(metadata)),
            R"({"arguments":{"file":"a.tz"},"command":"getContractMetadata","seq":3,"type":"request"})");
  tv::TarvekSpecificRequest value = tv::ParseValueRequest{{4, "request", "parseValue", {"1", "storage", {}, "nat"}}};
  EXPECT_EQ(tarvek::util::encodeCompact(tv::toJSONTarvekSpecificRequest(value)),
            R"({"arguments":{"category":"storage","entrypointType":"nat","value":"1"},"command":"parseValue",)"
            R"("seq":4,"type":"request"})");
  // Writing and reading must cancel out. This also shows that an omitted member comes back as an
  // empty optional and that the command leads to the right alternative.
  for (const auto& r : {metadata, value}) {
    auto back = decodeJsonValue(tv::readTarvekSpecificRequest, tv::toJSONTarvekSpecificRequest(r));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value(), r);
  }
  // The arguments are arbitrary JSON to the launch request, and they must pass through writer and
  // reader unchanged.
  tv::TarvekLaunchRequest launch{7, "request", "launch", LazyJson{parse(R"({"program":"a.tz"})")}};
  Json written = tv::toJSONTarvekLaunchRequest(launch);
  EXPECT_EQ(tarvek::util::encodeCompact(written),
            R"({"arguments":{"program":"a.tz"},"command":"launch","seq":7,"type":"request"})");
  EXPECT_EQ(decodeJsonValue(tv::readTarvekLaunchRequest, written).value(), launch);

  tv::TarvekGetContractMetadataResponse answer{0, 3, true, {"nat", "unit", {{{""}, "nat"}}, {}}};
  // The variant's writer must give just what the record's own writer gives, with no wrapper naming
  // the alternative.
  EXPECT_EQ(tv::toJSONTarvekSpecificResponse(tv::GetContractMetadataResponse{answer}),
            tv::getContractMetadataResponseToJson(answer));
}

TEST(TarvekRecords, DisplayTextsForTheLog) {
  // Unlike show(), this form leaves strings unquoted and writes <Nothing> for an empty optional.
  // Nested fields are indented by two more spaces.
  EXPECT_EQ(tv::displayText(tv::TarvekGetContractMetadataRequestArguments{"a.tz", std::nullopt}),
            "TarvekGetContractMetadataRequestArguments:\n"
            "  fileTarvekGetContractMetadataRequestArguments: a.tz\n"
            "  logDirTarvekGetContractMetadataRequestArguments: <Nothing>\n");
  const std::string request = tv::displayText(tv::TarvekSpecificRequest(
      tv::GetContractMetadataRequest{{3, "request", "getContractMetadata", {"a.tz", "/tmp"}}}));
  // The alternative and its record each take a line, so the record's fields start at four spaces
  // and those of the arguments at six.
  EXPECT_EQ(request.rfind("GetContractMetadataRequest:\n  TarvekGetContractMetadataRequest:\n"
                          "    seqTarvekGetContractMetadataRequest: 3\n",
                          0),
            0u)
      << request;
  EXPECT_NE(request.find("      logDirTarvekGetContractMetadataRequestArguments: /tmp\n"), std::string::npos) << request;
  const std::string metadata = tv::displayText(tv::ContractMetadata{"nat", "unit", {{{""}, "nat"}, {{"a"}, "int"}}, {}});
  // The empty name is listed first and written as default. The JSON form sorts by the written key,
  // where "a" comes first.
  EXPECT_NE(metadata.find("  entrypointsContractMetadata: {default: nat, a: int}\n"), std::string::npos) << metadata;
  const std::string launch = tv::displayText(tv::TarvekLaunchRequest{1, "request", "launch", LazyJson{Json()}});
  EXPECT_EQ(launch.rfind("TarvekLaunchRequest:\n  seqTarvekLaunchRequest: 1\n", 0), 0u) << launch;
}

}  // namespace tarvek_records_test
}  // namespace
