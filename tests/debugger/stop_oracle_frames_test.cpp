// Restarts and moves over the fixtures' contracts the stop oracle launches (each with small values
// of its types, and a few with values of their own): each whole run, and its runs cut by the step
// budget, walked with the adapter driven in this process (support/stop_walk.hpp) and checked
// against the plain interpreter's run and against the whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "support/fixtures.hpp"
#include "support/stop_oracle.hpp"
#include "support/stop_walk.hpp"

namespace tarvek::test::dap {
namespace {
namespace stop_oracle_frames_test {

namespace fs = std::filesystem;
using util::Json;

constexpr std::size_t kMaxStops = 3000;
// The fixtures' launches left out (refused by the oracle, cut by the default budget, too long to
// walk): at most this many.
constexpr std::size_t kMostLeftOut = 16;
// A run of at most this many steps is cut at every budget; a longer one at this many budgets,
// spread over it.
constexpr std::uint64_t kEveryBudget = 60;
constexpr std::uint64_t kBudgets = 24;

struct Launch {
  std::string name, program, parameter, storage, entrypoint;
};

std::string launchOf(const Launch& l, std::optional<std::uint64_t> steps) {
  auto quoted = [](const std::string& s) { return util::encodeCompact(Json(s)); };
  std::string env = R"({"now":"2020-01-01T00:00:00Z")";
  if (steps) env += ",\"instrLimit\":" + std::to_string(*steps);
  std::string r = "{\"program\":" + quoted(l.program) + ",\"parameter\":" + quoted(l.parameter) + ",\"storage\":" + quoted(l.storage) +
                  ",\"contractEnv\":" + env + "}";
  if (!l.entrypoint.empty()) r += ",\"entrypointOrOnChainView\":" + quoted(l.entrypoint + ",entrypoint");
  return r + "}";
}

// The contracts of the stop oracle's corpus with small values of their types, and those the tests
// launch with values of their own.
std::vector<Launch> launches(const fs::path& root) {
  std::vector<Launch> out = {
      {"opcodes/fact.tz (3)", (root / "opcodes" / "fact.tz").string(), "3", "0", ""},
      {"opcodes/comb-set-2.tz (hand)", (root / "opcodes" / "comb-set-2.tz").string(), "(Pair 1 4 2 Unit)", "None", ""},
      // Fails at once in DIP { ASSERT_LEFT ; UNPAIR }.
      {"mini_scenarios/big_map_magic.tz (add)", (root / "mini_scenarios" / "big_map_magic.tz").string(), "{ Pair \"k\" \"v\" }", "Right Unit",
       "add"},
  };
  for (const fs::path& f : fixtureFiles({"opcodes", "macros", "mini_scenarios", "entrypoints", "big_maps", "attic", "non_regression"})) {
    const auto types = oracle::contractTypes(f.string());
    const std::optional<std::string> p = types ? oracle::smallValue(types->first) : std::nullopt;
    const std::optional<std::string> s = types ? oracle::smallValue(types->second) : std::nullopt;
    if (p && s) out.push_back({f.parent_path().filename().string() + "/" + f.filename().string(), f.string(), *p, *s, ""});
  }
  return out;
}

// The budgets a run of `steps` steps is cut at.
std::vector<std::uint64_t> budgets(std::uint64_t steps) {
  std::vector<std::uint64_t> out;
  if (steps <= kEveryBudget) {
    for (std::uint64_t b = 1; b < steps; ++b) out.push_back(b);
  } else {
    for (std::uint64_t k = 0; k < kBudgets; ++k) out.push_back(1 + (steps - 2) * k / (kBudgets - 1));
  }
  return out;
}

// The walk goes over a shard of the launches in each test, so that the shards run side by side.
class StopOracleFrames : public ::testing::TestWithParam<Shard> {};
constexpr std::size_t kShards = 4;
INSTANTIATE_TEST_SUITE_P(, StopOracleFrames, ::testing::ValuesIn(shards(kShards)),
                         [](const ::testing::TestParamInfo<Shard>& i) { return shardName(i.param); });

// Whether the oracle's whole run of a launch leaves it out of the walk: refused (a value out of a
// contract's domain), cut by the default budget, or too long to walk.
bool leftOutByTheOracle(const oracle::Run& o) { return !o.setupError.empty() || o.cut || o.entries.size() >= kMaxStops; }

// Each whole run: every frame restarted at every stop (the root at the exception stop), and each
// move from each stop. Each cut run: every frame restarted at its exception stop, and each move
// from each stop it shares with the whole run landing where the whole run's does (or past the cut
// where that is past it): see walk::restartEveryFrame and walk::walkMoves.
TEST_P(StopOracleFrames, TheFixturesRestartAndMoveInEveryCutRunAsInTheWholeRun) {
  const std::optional<fs::path> root = fixturesDir();
  if (!root) GTEST_SKIP() << "TARVEK_FIXTURES is not set";
  const Shard shard = GetParam();
  const std::vector<Launch> all = launches(*root);
  const std::vector<Launch> table = shardOf(all, shard);  // this shard's
  const auto started = std::chrono::steady_clock::now();
  walk::Failures failed;
  struct Whole {
    walk::Walked walked;
    walk::MoveTable moves;
    bool usable = false;
  };
  std::vector<Whole> wholes(table.size());
  std::atomic<std::size_t> next{0}, runs{0}, restarts{0}, moves{0}, leftOut{0};
  auto check = [&](std::size_t c, std::optional<std::uint64_t> steps) {
    Whole& w = wholes[c];
    const std::string launch = launchOf(table[c], steps);
    const std::string name = table[c].name + (steps ? " (" + std::to_string(*steps) + " steps)" : std::string(" (whole run)"));
    try {
      const oracle::Run o = steps ? oracle::runOracle(util::parseJson(launch).value()) : w.walked.oracle;
      const std::optional<std::size_t> exceptionAfter = o.cut ? std::optional(o.cut->stopsBefore) : std::nullopt;
      const walk::Restarted r = walk::restartEveryFrame(launch, w.walked.oracle.entries, w.walked.stops.stops, o.mirrored(), false, exceptionAfter);
      restarts += r.restarts + r.rootRestarts;
      if (r.bad) failed(name + ": " + *r.bad);
      walk::Moved m = steps ? walk::cutMoves(launch, o, w.walked, w.moves) : walk::wholeMoves(launch, w.walked);
      moves += m.moves;
      ++runs;
      if (m.bad) failed(name + ": " + *m.bad);
      if (!steps) {
        w.moves = std::move(m.from);
        w.usable = !m.bad;
      }
    } catch (const std::exception& e) {
      failed(name + ": the walk failed: " + e.what());
    }
  };
  walk::onWalkThreads([&] {
    for (std::size_t c; (c = next++) < table.size();) {
      Whole& w = wholes[c];
      // Runs the oracle refuses (a value out of a contract's domain), those the default budget
      // cuts and those too long to walk are left out, and counted; a walk that disagrees with the
      // oracle fails.
      const std::string launch = launchOf(table[c], std::nullopt);
      const oracle::Run o = oracle::runOracle(util::parseJson(launch).value());
      if (leftOutByTheOracle(o)) {
        ++leftOut;
        continue;
      }
      w.walked = walk::walkLaunch(launch, kMaxStops);
      if (w.walked.mismatch) {
        failed(table[c].name + " (whole run): " + *w.walked.mismatch);
        continue;
      }
      if (w.walked.stops.capped) {
        ++leftOut;
        continue;
      }
      check(c, std::nullopt);
    }
  });
  struct Job {
    std::size_t contract;
    std::uint64_t steps;
  };
  std::vector<Job> jobs;
  std::size_t usable = 0;
  for (std::size_t c = 0; c < table.size(); ++c)
    if (wholes[c].usable) {
      ++usable;
      for (std::uint64_t steps : budgets(wholes[c].walked.oracle.debuggerSteps)) jobs.push_back({c, steps});
    }
  next = 0;
  walk::onWalkThreads([&] {
    for (std::size_t j; (j = next++) < jobs.size();) check(jobs[j].contract, jobs[j].steps);
  });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The launches the other shards leave out by their whole runs alone (the walks they cap at their
  // stops are theirs to count).
  std::size_t elsewhere = 0;
  for (std::size_t c = 0; c < all.size(); ++c)
    if (!shard.has(c)) elsewhere += leftOutByTheOracle(oracle::runOracle(util::parseJson(launchOf(all[c], std::nullopt)).value()));
  std::cout << "fixtures, " << shardText(shard) << ": " << table.size() << " of " << all.size() << " launches, " << usable << " usable, "
            << leftOut << " left out, " << elsewhere << " more by the other shards' whole runs, " << runs << " runs, " << restarts << " restarts, "
            << moves << " moves, " << failed.size() << " failed, " << seconds << " s\n";
  const std::string report = failed.report(40);
  EXPECT_TRUE(failed.size() == 0) << failed.size() << " runs failed (" << leftOut << " launches left out), the first:\n" << report;
  EXPECT_LE(leftOut.load() + elsewhere, kMostLeftOut) << "launches left out of the walk (" << elsewhere << " by the other shards)";
  // The launches with values of their own run (the first three of all; all[c] is table[c / count]).
  for (std::size_t c = 0; c < 3; ++c)
    if (shard.has(c)) {
      EXPECT_TRUE(wholes[c / shard.count].usable) << all[c].name;
    }
}

}  // namespace stop_oracle_frames_test
}  // namespace
}  // namespace tarvek::test::dap
