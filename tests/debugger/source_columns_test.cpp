// Columns in the positions' counting and in UTF-16 code units, and the stops of contracts whose
// lines hold tabs and characters outside the BMP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/stop_walk.hpp"
#include "tarvek/debugger/dap/source_columns.hpp"

namespace tarvek::debugger::dap {
namespace {
namespace source_columns_test {

// U+1F600, four bytes, two code units.
const std::string kSmile = "\xF0\x9F\x98\x80";

TEST(SourceColumns, BothWaysOverTabsAndSurrogatePairs) {
  enum Way { Both, ToUnits, ToColumn };
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t line, column, units;  // 0-based
    Way way = Both;
  };
  const std::string far = std::string(200, 'x') + "\t" + kSmile + std::string(100, 'y') + "\tz";
  const Case cases[] = {
      {"no text", "", 3, 7, 7},
      {"plain", "abc\ndef", 1, 2, 2},
      {"the tab", "\tADD", 0, 0, 0},
      {"after a tab", "\tADD", 0, 8, 1},
      {"inside the tab's span", "\tADD", 0, 3, 0, ToUnits},
      {"a tab after text", "ab\tc", 0, 8, 3},
      {"after a pair", kSmile + "A", 0, 1, 2},
      {"between the halves of a pair", kSmile + "A", 0, 0, 1, ToColumn},
      {"a tab after a pair", "/*" + kSmile + "\t*/ ADD", 0, 11, 8},
      {"past the line's end", "\tA\nB", 0, 12, 5},
      {"past the text's end", "\tA", 4, 9, 9},
      {"the next line", "\t" + kSmile + "\nA\tB", 1, 8, 2},
      {"a bad byte is one", "\xFF\xFE\tA", 0, 8, 3},
      {"a carriage return is one", "\t\r\n\tA\r\n", 1, 8, 1},
      {"far along a long line", far, 0, 312, 304},
      {"inside a tab far along", far, 0, 310, 303, ToUnits},
      {"past the end of a long line", far, 0, 313, 305},
      {"many lines down", std::string(300, '\n') + "x\t" + kSmile + "y", 300, 9, 4},
      {"a pair many lines down", std::string(300, '\n') + "x\t" + kSmile + "y", 300, 8, 3, ToColumn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SourceColumns columns(c.text);
    if (c.way != ToColumn) {
      EXPECT_EQ(columns.unitsOf(c.line, c.column), c.units);
    }
    if (c.way != ToUnits) {
      EXPECT_EQ(columns.columnOf(c.line, c.units), c.column);
    }
  }
  // A copy counts as the text it came from.
  const SourceColumns a("\tA"), b = a;
  EXPECT_EQ(b.unitsOf(0, 8), 1u);
  EXPECT_EQ(SourceColumns::none().unitsOf(2, 9), 9u);
}

// The stops of contracts with tabs and characters outside the BMP on their lines, in the file
// and in the parameter's text, walked as an editor walks them, are the plain run's, with every
// position in code units; so are those of a run the step budget cuts and of a failing run.
TEST(SourceColumns, TheStopsOfLinesWithTabsAreThePlainRunsOnes) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_source_columns_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string tabbed = "parameter int;\nstorage int;\ncode {\n\tUNPAIR;\n\tDIP { PUSH int 1 ; /* " + kSmile +
                             " */ ADD };\n\tLAMBDA int int { PUSH int 2 ;\tMUL };\n\tSWAP; EXEC;\n\tDUP; GT;\n"
                             "\tIF {} { PUSH string \"neg\" ; /* " + kSmile + " */\tFAILWITH };\n\tADD;\n\tNIL operation; PAIR }\n";
  const std::string lambda = "parameter (lambda int int);\nstorage int;\ncode { UNPAIR; SWAP; EXEC; NIL operation; PAIR }\n";
  struct Case {
    const char* name;
    std::string code, parameter, storage;
    std::uint64_t steps;
    const char* ending;  // the last stop's reason
  };
  const Case cases[] = {
      {"to the end", tabbed, "3", "4", 1000, "step"},
      {"to a failure", tabbed, "-3", "4", 1000, "exception"},
      {"cut inside the lambda", tabbed, "3", "4", 23, "exception"},
      {"in the parameter's text", lambda, "{\\t/* " + kSmile + " */ PUSH int 1 ;\\tADD }", "4", 1000, "step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / "columns.tz";
    std::ofstream(file, std::ios::binary) << c.code;
    const std::string launch = R"({"program":")" + file.string() + R"(","parameter":")" + c.parameter + R"(","storage":")" + c.storage +
                               R"(","contractEnv":{"instrLimit":)" + std::to_string(c.steps) + "}}";
    const test::walk::Walked w = test::walk::walkLaunch(launch, 200);
    EXPECT_EQ(w.mismatch.value_or(""), "");
    ASSERT_GE(w.stops.stops.size(), 4u);
    EXPECT_EQ(w.stops.stops.back().reason, c.ending);
  }
  fs::remove_all(dir);
}

}  // namespace source_columns_test
}  // namespace
}  // namespace tarvek::debugger::dap
