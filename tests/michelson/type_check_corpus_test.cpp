// Real contracts: every well-typed fixture typechecks; every ill-typed one is refused with a
// typechecker error or a parse report, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"

namespace {
namespace type_check_corpus_test {

namespace fs = std::filesystem;
namespace m = tarvek::michelson;
namespace p = tarvek::michelson::parser;
namespace tc = tarvek::michelson::type_check;

const char* fixtures() { return std::getenv("TARVEK_FIXTURES"); }
std::vector<fs::path> contractsIn(const std::string& folder) { return tarvek::test::fixtureFiles({folder}); }
using tarvek::test::readFile;

// Well-typed fixtures the parser refuses on purpose (see the parser's corpus test).
bool refusedByParser(const fs::path& f) {
  static const char* names[] = {"tx_rollup_deposit_013_014.tz",
                                "tx_rollup_deposit_015_015.tz"};
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return f.filename() == n; });
}

// Fixtures written for an older TICKET, which pushed a ticket where this instruction set pushes an
// option of one (the old form is TICKET_DEPRECATED), with a piece of the report they get.
const char* expectedTcRefusal(const fs::path& f) {
  static const std::pair<const char*, const char*> refusals[] = {
      {"add_clear_tickets.tz", "Error in argument to CONS: Types not equal"},
      {"send_tickets_in_big_map.tz", "Error in container value type: Types not equal"},
  };
  for (const auto& [name, text] : refusals)
    if (f.filename() == name) return text;
  return nullptr;
}

// Ill-typed fixtures that are well typed here: one refused by the reference client for its
// indentation only, and one refused there because its chain no longer has OPEN_CHEST.
bool wellTypedHere(const fs::path& f) { return f.filename() == "badly_indented.tz" || f.filename() == "timelock.tz"; }

class TypeCheckCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(TypeCheckCorpus, EveryContractTypechecks) {
  if (!fixtures()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  auto files = contractsIn(GetParam());
  ASSERT_FALSE(files.empty()) << GetParam();
  for (const auto& f : files) {
    if (refusedByParser(f)) continue;
    auto c = m::parseExpandContract(p::MSFile{f.string()}, readFile(f));
    ASSERT_TRUE(c.hasValue()) << f;
    auto r = tc::typeCheckContract(*c, tc::defaultTypeCheckOptions);
    if (const char* refusal = expectedTcRefusal(f)) {
      ASSERT_FALSE(r) << f;
      EXPECT_NE(tc::buildTcError(r.error()).find(refusal), std::string::npos) << f;
      continue;
    }
    EXPECT_TRUE(r.hasValue()) << f << "\n" << (r ? "" : tc::buildTcError(r.error()));
  }
}

INSTANTIATE_TEST_SUITE_P(WellTyped, TypeCheckCorpus,
                         ::testing::Values("opcodes", "macros", "mini_scenarios", "entrypoints", "big_maps", "attic",
                                           "non_regression"));

TEST(TypeCheckCorpusIllTyped, EveryContractIsRefused) {
  if (!fixtures()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  auto files = contractsIn("ill_typed");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    auto c = m::parseExpandContract(p::MSFile{f.string()}, readFile(f));
    if (!c) continue;  // refused with a parse report
    auto r = tc::typeCheckContract(*c, tc::defaultTypeCheckOptions);
    if (wellTypedHere(f)) {
      EXPECT_TRUE(r.hasValue()) << f;
      continue;
    }
    EXPECT_FALSE(r.hasValue()) << f << " typechecks";
    if (!r) {
      EXPECT_FALSE(tc::buildTcError(r.error()).empty()) << f;
    }
  }
}

TEST(TypeCheckCorpusUnsupported, EveryContractIsRefused) {
  if (!fixtures()) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  for (const auto& f : contractsIn("unsupported")) {
    auto c = m::parseExpandContract(p::MSFile{f.string()}, readFile(f));
    if (!c) continue;
    EXPECT_FALSE(tc::typeCheckContract(*c, tc::defaultTypeCheckOptions).hasValue()) << f;
  }
}

}  // namespace type_check_corpus_test
}  // namespace
