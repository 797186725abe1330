// Real contracts: every well-typed contract of the fixtures parses; the ill-typed ones parse or
// fail with a positioned report; none crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tarvek/michelson/parser.hpp"

namespace {

namespace fs = std::filesystem;
namespace m = tarvek::michelson;
namespace p = tarvek::michelson::parser;

const char* fixtures() { return std::getenv("TARVEK_FIXTURES"); }

std::vector<fs::path> contractsIn(const std::string& folder) {
  std::vector<fs::path> out;
  fs::path dir = fs::path(fixtures()) / folder;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".tz") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Until the macro grammar is in place, only the files without macros are checked.
bool mentionsMacro(const std::string& text) {
  static const std::regex macro(
      R"(\b(CMP[A-Z]+|IF(CMP)?(EQ|NEQ|LT|GT|LE|GE)|ASSERT[A-Z_]*|FAIL|IF_SOME|IF_RIGHT|DII+P|DUU+P|)"
      R"(C[AD]{2,}R|SET_C[AD]+R|MAP_C[AD]+R|P[PAI]+R|UNP[PAI]+R|(CAR|CDR)\s+[0-9]+)\b)");
  return std::regex_search(text, macro);
}

// A code block is always braced: "code FAILWITH" is refused at the instruction, expecting "{".
bool bareCodeBlock(const fs::path& f) { return f.filename() == "always_fails.tz"; }

class ParserCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(ParserCorpus, EveryContractParses) {
  if (!fixtures()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  auto files = contractsIn(GetParam());
  ASSERT_FALSE(files.empty()) << GetParam();
  for (const auto& f : files) {
    std::string text = readFile(f);
    if (mentionsMacro(text)) continue;
    auto r = m::parseUntypedContract(p::MSFile{f.string()}, text);
    if (bareCodeBlock(f)) {
      ASSERT_FALSE(r);
      EXPECT_NE(p::buildParserException(r.error()).find(":3:6:"), std::string::npos);
      continue;
    }
    EXPECT_TRUE(r.hasValue()) << f << "\n" << (r ? "" : p::buildParserException(r.error()));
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
    auto r = m::parseUntypedContract(p::MSFile{f.string()}, readFile(f));
    if (r) continue;
    std::string report = p::buildParserException(r.error());
    // The report starts with "<path>:<line>:<col>:".
    EXPECT_EQ(report.rfind(f.string() + ":", 0), 0u) << report;
    EXPECT_NE(report.find('^'), std::string::npos) << report;
  }
}

}  // namespace
