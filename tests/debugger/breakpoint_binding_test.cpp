// Where a breakpoint binds, and that the run stops there, driven through the adapter's server
// loop as an editor drives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/stop_walk.hpp"

namespace tarvek::test::dap {
namespace {
namespace breakpoint_binding_test {

namespace fs = std::filesystem;
using util::Json;
using walk::number;
using walk::text;

using Position = std::pair<std::int64_t, std::int64_t>;  // line, column

// The reproducer: with the parameter -1 the IF takes its second branch, on a line of its own.
const char* const kBlocks =
    "parameter int;\n"
    "storage int;\n"
    "code { CAR ; DUP ; GT ;\n"
    "       IF { PUSH int 1 }\n"
    "          { PUSH int 2 } ;\n"
    "       ADD ;\n"
    "       { PUSH int 3 ; ADD } ;\n"
    "       NIL operation ; PAIR }\n";

std::string contract(const std::string& code, const std::string& views = "") {
  return "parameter int;\nstorage int;\n" + code + "\n" + views;
}

// The code that calls the view "v" of the contract with the parameter.
const char* const kCallsV = "code { CAR ; SELF_ADDRESS ; SWAP ; VIEW \"v\" int ; ASSERT_SOME ; NIL operation ; PAIR } ;";
const char* const kPlain = "code { CAR ; NIL operation ; PAIR } ;";

struct Row {
  const char* name;
  std::string text;
  Position requested;  // a column of 0 is left out of the request
  std::optional<Position> bound;  // none: refused with "No instruction at or after this position"
  std::string view = "";          // the launched view, when not the default entrypoint
  bool atEntry = false;           // the bound position is the run's one stop, the entry
};

// A breakpoint binds to the first position at or after the one asked for where the run can stop:
// past the braces of a block and past a `{}`, to the instruction inside or after them; at the
// braces of a launched view whose code runs no instruction (its one stop); and nowhere when no
// such position follows. Continuing from the entry stops at the position bound to, with the
// breakpoint's identifier; the run of a refused one ends.
TEST(BreakpointBinding, ABreakpointBindsWhereTheRunCanStopAndStopsThere) {
  const std::vector<Row> rows = {
      {"a block on a line of its own", kBlocks, {7, 0}, Position{7, 10}},
      {"an IF's branch on a line of its own", kBlocks, {5, 0}, Position{5, 13}},
      {"a {} first on its line", contract("code { CAR ;\n       {} ; PUSH int 2 ; ADD ;\n       NIL operation ; PAIR }"), {4, 0},
       Position{4, 13}},
      {"a block first in a block", contract("code { CAR ;\n       { { PUSH int 2 } ; ADD } ;\n       NIL operation ; PAIR }"), {4, 0},
       Position{4, 12}},
      {"a column before a block", contract("code { CAR ; { PUSH int 2 ; ADD } ; NIL operation ; PAIR }"), {3, 13},
       Position{3, 16}},
      {"a called view whose code starts with a block", contract(kCallsV, "view \"v\" int int { { CAR } }\n"), {4, 0},
       Position{4, 22}},
      {"a launched view whose code starts with a block", contract(kCallsV, "view \"v\" int int { { CAR } }\n"), {4, 0},
       Position{4, 22}, "v", true},
      {"a launched view { }, then a view with a {}",
       contract(kCallsV, "view \"e\" int (pair int int) { } ;\nview \"v\" int int { {} ; CAR }\n"), {4, 0}, Position{4, 29}, "e",
       true},
      {"a view { } before a view with a {}, not launched",
       contract(kCallsV, "view \"e\" int (pair int int) { } ;\nview \"v\" int int { {} ; CAR }\n"), {4, 0}, Position{5, 25}},
      {"a launched view { }, last", contract(kPlain, "view \"e\" int (pair int int) { }\n"), {4, 0}, Position{4, 29}, "e", true},
      {"a view { }, last, not launched", contract(kPlain, "view \"e\" int (pair int int) { }\n"), {4, 0}, std::nullopt},
      {"a lambda's code on a line of its own",
       contract("code { CAR ;\n       LAMBDA int int\n         { PUSH int 2 ; MUL } ;\n       SWAP ; EXEC ;\n       NIL operation ; PAIR }"),
       {5, 0}, Position{5, 12}},
      {"a DIP's code on a line of its own",
       contract("code { CAR ; PUSH int 1 ;\n       DIP\n         { PUSH int 2 ; ADD } ;\n       ADD ; NIL operation ; PAIR }"), {5, 0},
       Position{5, 12}},
      {"an ITER's code on a line of its own",
       contract("code { CAR ; NIL int ; SWAP ; CONS ; PUSH int 0 ; SWAP ;\n       ITER\n         { ADD } ;\n       NIL operation ; PAIR }"),
       {5, 0}, Position{5, 12}},
      {"a view's code on a line of its own", contract(kCallsV, "view \"v\" int int\n  { CAR }\n"), {5, 0}, Position{5, 5}},
  };
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_breakpoint_binding_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A row's checks; a failed assertion ends the row alone.
  auto check = [&](const Row& row) {
    const std::string path = (dir / "c.tz").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << row.text;
    std::string launch = R"({"program":)" + util::encodeCompact(Json(path)) + R"(,"parameter":"-1","storage":"0")";
    if (!row.view.empty()) launch += R"(,"entrypointOrOnChainView":")" + row.view + R"(,on-chain view")";
    launch += R"(,"contractEnv":{"now":"2020-01-01T00:00:00Z"}})";

    walk::Session s;
    if (auto refused = walk::launch(s, launch)) {
      ADD_FAILURE() << "the launch is refused: " << *refused;
      return;
    }
    std::string at = R"({"line":)" + std::to_string(row.requested.first);
    if (row.requested.second > 0) at += R"(,"column":)" + std::to_string(row.requested.second);
    const Json set = s.ask("setBreakpoints", R"({"source":{"path":)" + util::encodeCompact(Json(path)) + R"(},"breakpoints":[)" + at + "}]}");
    const Json* placed = walk::path(set, {"body", "breakpoints"});
    ASSERT_TRUE(placed && placed->isArray() && placed->asArray().size() == 1) << util::encodeCompact(set);
    const Json& b = placed->asArray().front();
    if (!row.bound) {
      EXPECT_EQ(text(b, {"verified"}), "false");
      EXPECT_EQ(text(b, {"message"}), "No instruction at or after this position");
    } else {
      EXPECT_EQ(text(b, {"verified"}), "true");
      EXPECT_EQ((Position{number(b, {"line"}), number(b, {"column"})}), *row.bound);
    }

    // Where the entry and the continue from it stand, and the breakpoints the continue hit.
    auto topPosition = [&] {
      const Json trace = s.ask("stackTrace", R"({"threadId":1})");
      const Json* frames = walk::path(trace, {"body", "stackFrames"});
      if (!frames || !frames->isArray() || frames->asArray().empty()) return Position{-1, -1};
      return Position{number(frames->asArray().front(), {"line"}), number(frames->asArray().front(), {"column"})};
    };
    const Json entry = s.exchange("configurationDone", "{}", walk::stoppedOrEnded).back();
    ASSERT_TRUE(walk::isEvent(entry, "stopped"));
    const Position first = topPosition();
    const Json moved = s.exchange("continue", R"({"threadId":1})", walk::stoppedOrEnded).back();
    if (!row.bound || row.atEntry) {
      if (row.atEntry) {
        EXPECT_EQ(first, *row.bound);
      }
      EXPECT_TRUE(walk::isEvent(moved, "terminated")) << util::encodeCompact(moved);
    } else {
      ASSERT_TRUE(walk::isEvent(moved, "stopped")) << "no stop at the breakpoint";
      EXPECT_NE(first, *row.bound);
      EXPECT_EQ(text(moved, {"body", "reason"}), "breakpoint");
      EXPECT_EQ(text(moved, {"body", "hitBreakpointIds"}), "[" + std::to_string(number(b, {"id"})) + "]");
      EXPECT_EQ(topPosition(), *row.bound);
    }
    s.ask("disconnect", "{}");
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    check(row);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace breakpoint_binding_test
}  // namespace
}  // namespace tarvek::test::dap
