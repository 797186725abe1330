// Real contracts: every well-typed contract of the fixtures parses and expands; the ill-typed ones parse or
// fail with a positioned report; none crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.hpp"
#include "tarvek/michelson/macro.hpp"
#include "tarvek/michelson/parser.hpp"

namespace {
namespace parser_corpus_test {

namespace fs = std::filesystem;
namespace m = tarvek::michelson;
namespace p = tarvek::michelson::parser;

const char* fixtures() { return std::getenv("TARVEK_FIXTURES"); }
std::vector<fs::path> contractsIn(const std::string& folder) { return tarvek::test::fixtureFiles({folder}); }
using tarvek::test::readFile;

// Files the grammar refuses on purpose, with a piece of the expected report: the
// transaction-rollup address type.
const char* expectedRefusal(const fs::path& f) {
  static const std::pair<const char*, const char*> refusals[] = {
      {"tx_rollup_deposit_013_014.tz", "Transaction rollups are not supported"},
      {"tx_rollup_deposit_015_015.tz", "Transaction rollups are not supported"},
  };
  for (const auto& [name, text] : refusals)
    if (f.filename() == name) return text;
  return nullptr;
}

class ParserCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(ParserCorpus, EveryContractParses) {
  if (!fixtures()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  auto files = contractsIn(GetParam());
  ASSERT_FALSE(files.empty()) << GetParam();
  for (const auto& f : files) {
    std::string text = readFile(f);
    auto r = m::parseExpandContract(p::MSFile{f.string()}, text);
    if (const char* refusal = expectedRefusal(f)) {
      ASSERT_FALSE(r) << f;
      EXPECT_NE(p::buildParserException(r.error()).find(refusal), std::string::npos) << f;
      continue;
    }
    EXPECT_TRUE(r.hasValue()) << f << "\n" << (r ? "" : p::buildParserException(r.error()));
    if (!r) continue;
    // Expanding a copy gives what expanding while taking the parsed tree apart gave.
    auto parsed = m::parseUntypedContract(p::MSFile{f.string()}, text);
    ASSERT_TRUE(parsed.hasValue()) << f;
    EXPECT_TRUE(m::expandContract(*parsed) == *r) << f;
  }
}

INSTANTIATE_TEST_SUITE_P(WellTyped, ParserCorpus,
                         ::testing::Values("opcodes", "macros", "mini_scenarios", "entrypoints",
                                           "big_maps", "attic", "non_regression"));

TEST(ParserCorpusIllTyped, ParseOrReportWithPosition) {
  if (!fixtures()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  auto files = contractsIn("ill_typed");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    auto r = m::parseExpandContract(p::MSFile{f.string()}, readFile(f));
    if (r) continue;
    std::string report = p::buildParserException(r.error());
    // The report starts with "<path>:<line>:<col>:".
    EXPECT_EQ(report.rfind(f.string() + ":", 0), 0u) << report;
    EXPECT_NE(report.find('^'), std::string::npos) << report;
  }
}

}  // namespace parser_corpus_test
}  // namespace
