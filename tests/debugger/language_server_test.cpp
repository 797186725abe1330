// The contract kept for the adapter's own requests and its metadata.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tarvek/debugger/dap/language_server.hpp"
#include "tarvek/util/internal_error.hpp"

namespace {
namespace language_server_test {

using namespace tarvek::debugger::dap;
namespace fs = std::filesystem;
namespace m = tarvek::michelson;

// The stream is a temporary that is destroyed at the end of its statement, so the file is flushed
// and closed before the path is returned and a loader sees the whole text. Binary mode keeps
// newlines as written, and a second call with the same name replaces the file.
std::string writeTemp(const std::string& name, const std::string& text) {
  std::string path = (fs::path(::testing::TempDir()) / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Parses and expands macros but does not typecheck. A parse failure is recorded without ending the
// test, since ASSERT cannot be used in a function that returns a value; the caller then compares
// against empty metadata.
ContractMetadata metadataOf(const std::string& text) {
  auto c = m::parseExpandContract(m::MichelsonSource(m::parser::MSFile{"c.tz"}), text);
  EXPECT_TRUE(c) << (c ? "" : m::parser::buildParserException(c.error()));
  return c ? contractMetadata(c.value()) : ContractMetadata{};
}

// The empty name is the key of the default entrypoint. An unannotated root "or" is listed under it
// only when some arm is named, an arm called %default takes its place, and a root "or" with its
// own name is listed under that name alone. A plain parameter named %r appears under both keys,
// and views add nothing.
TEST(LanguageServer, EntrypointsOfTheMetadata) {
  using Eps = std::map<std::string, std::string>;
  struct Case {
    std::string contract;
    Eps entrypoints;
  } cases[] = {
      {"parameter (or nat string); storage unit; code { FAILWITH }", {}},
      {"parameter (or (nat %a) (string %b)); storage unit; code { FAILWITH }",
       {{"", "or (nat %a) (string %b)"}, {"a", "nat"}, {"b", "string"}}},
      {"parameter (or %root (nat %a) (string %b)); storage unit; code { FAILWITH }",
       {{"a", "nat"}, {"b", "string"}, {"root", "or (nat %a) (string %b)"}}},
      {"parameter (or (nat %default) (string %b)); storage unit; code { FAILWITH }", {{"", "nat"}, {"b", "string"}}},
      {"parameter nat; storage unit; code { FAILWITH }; view \"v\" int unit { FAILWITH }", {{"", "nat"}}},
      {"parameter (nat %r); storage unit; code { FAILWITH }; view \"v\" int unit { FAILWITH }", {{"", "nat"}, {"r", "nat"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contract);
    Eps got;
    // The loop's hidden reference binds to a data member of the temporary metadata, which keeps
    // the whole object alive. An accessor returning a reference would not do so before C++23.
    for (const auto& [name, ty] : metadataOf(c.contract).entrypointsContractMetadata) got.emplace(name.unEpName, ty);
    EXPECT_EQ(got, c.entrypoints);
  }
}

// Annotations stay in the printed types while the outer parentheses go. A view maps to its
// argument type, not its return type: view "b" takes string and returns unit, and string is
// expected.
TEST(LanguageServer, TypesAndViews) {
  ContractMetadata md = metadataOf(
      "parameter (pair %r nat int); storage (option :s nat); code { FAILWITH };"
      "view \"b\" string unit { FAILWITH }; view \"a\" (pair int nat) unit { FAILWITH }");
  EXPECT_EQ(md.parameterTypeContractMetadata, "pair %r nat int");
  EXPECT_EQ(md.storageTypeContractMetadata, "option :s nat");
  EXPECT_EQ(md.onChainViewsContractMetadata, (std::map<std::string, std::string>{{"a", "pair int nat"}, {"b", "string"}}));
}

TEST(LanguageServer, Loading) {
  std::string dir = ::testing::TempDir();
  auto missing = initLanguageServerState("no/such/file.tz");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().formatMessage, "Contract file not found: no/such/file.tz");
  auto directory = initLanguageServerState(dir);
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().formatMessage, "Contract file is not a regular file: " + dir + " is a directory");

  // The code block is never closed, so the parser fails at the end of the text.
  std::string bad = writeTemp("ls_bad.tz", "parameter nat;\nstorage nat;\ncode { ADD ;\n");
  auto unparsed = initLanguageServerState(bad);
  ASSERT_FALSE(unparsed);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; the position after the last colon is left open.
  EXPECT_EQ(unparsed.error().formatMessage.rfind("Could not parse contract: " + bad + ":", 0), 0u)
      << unparsed.error().formatMessage;

  // Not typechecked: a stack error loads.
  std::string ill = writeTemp("ls_ill.tz", "parameter nat; storage nat; code { ADD; ADD; ADD }");
  auto loaded = initLanguageServerState(ill);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded.value().lsContractFile, ill);
  // The contract starts with a single pair on the stack, so the first ADD could not typecheck, yet
  // all three instructions are kept.
  EXPECT_EQ(loaded.value().lsContract.contractCode.size(), 3u);
}

TEST(LanguageServer, FirstParseErrorHasNoPosition) {
  auto v = m::parseExpandValue(m::MichelsonSource(m::parser::MSUnspecified{}), "Pair 1");
  ASSERT_FALSE(v);
  std::string text = firstParseErrorText(v.error());
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find(":1:"), std::string::npos) << text;
  // The short text must occur word for word in the full message.
  EXPECT_NE(m::parser::buildParserException(v.error()).find(text), std::string::npos);
}

TEST(LanguageServer, JsonFromBuildableWritesTextAndRefusesReading) {
  namespace u = tarvek::michelson::untyped;
  JsonFromBuildable<u::Ty> nat{u::natTy()};
  EXPECT_EQ(toJSONJsonFromBuildable(nat), tarvek::util::Json("nat"));
  // The four empty arguments leave no trace in the printed text.
  JsonFromBuildable<u::Ty> pair{u::mkTy(u::TPair({}, {}, {}, {}, u::natTy(), u::intTy()))};
  EXPECT_EQ(toJSONJsonFromBuildable(pair), tarvek::util::Json("pair nat int"));
  EXPECT_EQ(buildJsonFromBuildable(nat), "JsonFromBuildable: nat");
  EXPECT_EQ(tarvek::util::show(nat), tarvek::util::show(u::natTy()));
  EXPECT_EQ(nat, JsonFromBuildable<u::Ty>{u::natTy()});
  EXPECT_NE(nat, pair);

  // A string is the very form that writing produces, and reading it raises; a value of another
  // JSON type comes back as an ordinary error result instead.
  tarvek::util::Json text("nat"), number(5);
  try {
    (void)parseJSONJsonFromBuildable<u::Ty>(tarvek::util::JsonCursor(text));
    ADD_FAILURE() << "a string must raise";
  } catch (const tarvek::util::InternalError& e) {
    EXPECT_STREQ(e.what(), "JsonFromBuildable is not supposed to be parsed from JSON as it's response type");
  }
  auto r = parseJSONJsonFromBuildable<u::Ty>(tarvek::util::JsonCursor(number));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Error in $: unexpected JSON type for JsonFromBuildable");
}

}  // namespace language_server_test
}  // namespace
