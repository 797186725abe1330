// Contracts a seeded generator writes (support/contract_gen.hpp), each launched whole and cut by
// the step budget at every budget that cuts it: every run's stops against the plain interpreter's
// (support/stop_oracle.hpp) and the whole run's; with no oracle, a cut run's stops against the
// whole run's and the run at the next budget, and every breakpoint continued to from the entry;
// the moves from every stop a cut run shares with its whole run, continue and reverseContinue to a
// breakpoint at each line from every stop, every frame restarted at every stop (the adapter driven
// in this process, support/stop_walk.hpp and support/breakpoint_walk.hpp), and the recording's
// snapshots against the eager collection's. TARVEK_GENERATED_SEEDS=FIRST:COUNT picks the
// programs (made, walked and checked a batch at a time), TARVEK_GENERATED_SHARE the budgets the
// moves' walks take.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <variant>

#include "support/breakpoint_walk.hpp"
#include "support/contract_gen.hpp"
#include "support/fixtures.hpp"
#include "support/stop_oracle.hpp"
#include "support/stop_walk.hpp"
#include "tarvek/debugger/core/collector.hpp"
#include "tarvek/debugger/core/records.hpp"
#include "tarvek/debugger/dap/contract_env.hpp"
#include "tarvek/michelson/internal/views_set.hpp"
#include "tarvek/michelson/parser/macro.hpp"

namespace tarvek::test::dap {
namespace {
namespace generated_runs_test {

namespace fs = std::filesystem;
using util::Json;

constexpr std::size_t kMaxStops = 3000;
// The programs: their number, the first seed, and the steps a whole run may take at most (a
// longer one is made again from the next seed).
constexpr std::size_t kPrograms = 48;
constexpr std::uint64_t kFirstSeed = 7001;
// The seeds of the programs: kPrograms from kFirstSeed, or TARVEK_GENERATED_SEEDS=FIRST:COUNT.
struct Seeds {
  std::uint64_t first = kFirstSeed;
  std::size_t count = kPrograms;
};
const Seeds& seeds() {
  static const Seeds s = [] {
    Seeds out;
    const char* asked = std::getenv("TARVEK_GENERATED_SEEDS");
    if (!asked) return out;
    const std::string text = asked;
    const std::size_t colon = text.find(':');
    try {
      if (colon == std::string::npos) throw std::invalid_argument(text);
      out.first = std::stoull(text.substr(0, colon));
      out.count = std::stoull(text.substr(colon + 1));
    } catch (const std::exception&) {
      throw std::runtime_error("TARVEK_GENERATED_SEEDS is FIRST:COUNT, not " + text);
    }
    return out;
  }();
  return s;
}
constexpr std::uint64_t kMostSteps = 200;
// The walks that make many moves from each stop (moves, breakpoints, restarts) take one budget in
// this many, from a place the seed picks: TARVEK_GENERATED_SHARE=1 takes every budget.
std::uint64_t share() {
  static const std::uint64_t n = [] {
    const char* asked = std::getenv("TARVEK_GENERATED_SHARE");
    return asked ? std::max<std::uint64_t>(1, std::stoull(asked)) : std::uint64_t{2};
  }();
  return n;
}

// A run is cut at every budget that cuts it, 0 (before its first step) too.
std::vector<std::uint64_t> budgets(std::uint64_t steps) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t b = 0; b < steps; ++b) out.push_back(b);
  return out;
}

// What program i must hold: three statements turned through the kinds, its ending, and a view
// launched alone every eighth.
gen::Plan planOf(std::size_t i) {
  const std::vector<std::string>& kinds = gen::statementKinds();
  static const std::vector<std::string> endings = {"normal", "failwith", "normal", "fail_assert", "failwith_tail", "normal", "overflow"};
  // Frames holding frames, one such pair in every other program.
  static const std::vector<std::string> nests = {"lambda_rec>lambda", "view>apply",     "lambda>view", "dip>lambda_rec",   "apply>dip",
                                                 "view>lambda_rec",   "lambda_rec>dip", "apply>lambda", "lambda>apply>dip", "dip>view"};
  gen::Plan p;
  for (std::size_t j = 0; j < 3; ++j) p.required.push_back(kinds[(i * 3 + j) % kinds.size()]);
  if (i % 2 == 1) p.required.push_back(nests[(i / 2) % nests.size()]);
  // A macro whose code ends with code of its own, in every other program.
  else p.required.push_back("macro_tail");
  // A LAMBDA_REC called again from a MAP_CDR's code, every third program, first in its code.
  if (i % 3 == 1) p.required.push_back("rec_macro");
  // A MAP body, an IF macro's branch, a DIP's code, a loop's body or a MAP_C[AD]+R's code that
  // names a cell last, or a MAP over an empty list, twice in every third program, their forms in
  // turn (each form in two programs of the suite's 48).
  // They stand first in the plan, where a program too long to run drops its required statements
  // from the last.
  if (i % 3 == 2) {
    p.required.insert(p.required.begin(), 2, "named_end");
    p.namedEndForm = static_cast<int>(i / 3);
  }
  p.ending = endings[i % endings.size()];
  p.launchView = i % 8 == 5;
  p.launchEmptyView = i % 16 == 11;
  p.statements = 4 + static_cast<int>(i % 5);
  // A MAP_C[AD]+R that a bound on the value bytes fails in, first in the code of every other
  // program, its code's endings in turn.
  if (i % 2 == 0) p.valueLimitShape = static_cast<int>((i / 2) % gen::valueLimitShapes().size());
  return p;
}

struct Generated {
  gen::Program program;
  std::uint64_t first = 0;  // the seed of its place, which TARVEK_GENERATED_SEEDS names to make it again
  std::string file;
  std::uint64_t steps = 0;  // the debugger's steps of the whole run
  std::size_t lines = 0;
  std::string problem;  // why it cannot run
  bool tooLong = false;  // no seed tried gives a run of at most kMostSteps
  oracle::Run whole;
  // Launched with a bound on the bytes of one value an instruction builds, which may end the run.
  std::optional<std::uint64_t> maxValueBytes;
  // The bound under which the run fails in the own code of the MAP_C[AD]+R that opens the code.
  std::optional<std::uint64_t> macroLimit;
};

// The launch of a program: whole, or with a step budget, a bound on the recording's bytes, a
// bound on the bytes of one value.
std::string launchWith(const Generated& g, std::optional<std::uint64_t> steps, std::optional<std::uint64_t> recordingLimit,
                       std::optional<std::uint64_t> valueBytes) {
  auto quoted = [](const std::string& s) { return util::encodeCompact(Json(s)); };
  std::string env = R"({"now":"2020-01-01T00:00:00Z")";
  if (steps) env += ",\"instrLimit\":" + std::to_string(*steps);
  if (recordingLimit) env += ",\"recordingLimit\":" + std::to_string(*recordingLimit);
  if (valueBytes) env += ",\"maxValueBytes\":" + std::to_string(*valueBytes);
  std::string r = "{\"program\":" + quoted(g.file) + ",\"parameter\":" + quoted(g.program.parameter) + ",\"storage\":" +
                  quoted(g.program.storage) + ",\"contractEnv\":" + env + "}";
  if (!g.program.view.empty()) r += ",\"entrypointOrOnChainView\":" + quoted(g.program.view + ",on-chain view");
  return r + "}";
}
// As the program is launched (with its own bound on the value bytes, if any).
std::string launchOf(const Generated& g, std::optional<std::uint64_t> steps, std::optional<std::uint64_t> recordingLimit = std::nullopt) {
  return launchWith(g, steps, recordingLimit, g.maxValueBytes);
}
// Whole, with this bound on the value bytes or none.
std::string launchBounded(const Generated& g, std::optional<std::uint64_t> valueBytes) {
  return launchWith(g, std::nullopt, std::nullopt, valueBytes);
}

// The seed of a program's place, which TARVEK_GENERATED_SEEDS=FIRST:1 names to make it again, and
// the later seed it was made from (with a smaller plan) where the first one's run was too long.
std::string seedText(const Generated& g) {
  return "seed " + std::to_string(g.first) + (g.program.seed == g.first ? "" : " (made at seed " + std::to_string(g.program.seed) + ")");
}

std::string nameOf(const Generated& g, std::optional<std::uint64_t> steps) {
  return seedText(g) + (steps ? " budget " + std::to_string(*steps) : std::string(" whole")) + " of " +
         std::to_string(g.steps) + " steps (" + g.program.shape + ")";
}

// Launches a program with the largest maxValueBytes under which its run fails building a value
// (a value's parts count too), if one does.
void boundValues(Generated& g) {
  for (std::uint64_t bytes = 1; bytes <= 64; ++bytes) {
    g.maxValueBytes = bytes;
    const oracle::Run run = oracle::runOracle(util::parseJson(launchOf(g, std::nullopt)).value());
    if (run.failure && run.failure->find("Value size limit") != std::string::npos) continue;
    if (bytes == 1) break;
    g.maxValueBytes = bytes - 1;
    g.whole = oracle::runOracle(util::parseJson(launchOf(g, std::nullopt)).value());
    g.steps = g.whole.debuggerSteps;
    return;
  }
  g.maxValueBytes.reset();
}

// The seeds a program is tried with, each a thousand past the one before, with a plan smaller
// each time: a statement fewer, and past half the attempts one required statement fewer too; in
// the last quarter, none required and no MAP_C[AD]+R for the value bound either (a LAMBDA_REC
// called again from a MAP_CDR takes most of the steps a run may by itself).
constexpr std::uint64_t kAttempts = 24;
void shrink(gen::Plan& plan, std::uint64_t attempt) {
  plan.statements = std::max(2, plan.statements - 1);
  const bool last = attempt + 1 >= kAttempts * 3 / 4;
  if (attempt >= kAttempts / 2 && plan.required.size() > (last ? 0u : 1u)) plan.required.pop_back();
  if (last) plan.valueLimitShape = -1;
}

// Program i: from its seed, or the next ones while a run takes too many steps.
Generated generate(std::size_t i, const fs::path& dir) {
  Generated g;
  const std::uint64_t first = seeds().first + i;
  g.first = first;
  gen::Plan plan = planOf(static_cast<std::size_t>(first - kFirstSeed));
  // One program in six is launched with the largest maxValueBytes that its biggest value passes.
  const bool bounded = (first - kFirstSeed) % 6 == 4;
  g.file = (dir / ("g" + std::to_string(i) + ".tz")).string();
  for (std::uint64_t attempt = 0; attempt < kAttempts; ++attempt) {
    const std::uint64_t seed = first + 1000 * attempt;
    try {
      g.program = gen::Generator(seed, plan).build();
    } catch (const std::exception& e) {
      g.problem = "seed " + std::to_string(first) + ": the generator failed at seed " + std::to_string(seed) + ": " + e.what();
      return g;
    }
    std::ofstream(g.file, std::ios::binary | std::ios::trunc) << g.program.text;
    g.lines = static_cast<std::size_t>(std::count(g.program.text.begin(), g.program.text.end(), '\n')) + 1;
    g.whole = oracle::runOracle(util::parseJson(launchOf(g, std::nullopt)).value());
    if (!g.whole.setupError.empty()) {
      g.problem = seedText(g) + ": " + g.whole.setupError + "\n" + g.program.text;
      return g;
    }
    g.steps = g.whole.debuggerSteps;
    if (!g.whole.cut && g.steps <= kMostSteps) {
      g.macroLimit = g.program.macroValueBytes;
      if (bounded) boundValues(g);
      return g;
    }
    shrink(plan, attempt);
  }
  g.problem = "seed " + std::to_string(first) + ": no seed of " + std::to_string(first) + " to " +
              std::to_string(first + 1000 * (kAttempts - 1)) + ", a thousand apart, gives a run of at most " + std::to_string(kMostSteps) +
              " steps";
  g.tooLong = true;
  return g;
}

// The programs are made, walked and checked a batch at a time, so that the memory the tests take
// does not grow with the count; the suite's own programs are one batch.
constexpr std::size_t kBatch = 48;

// The programs a test split over shards takes: those whose place among the seeds the shard
// has (every program, where the test is not split).
Shard& programShard() {
  static Shard s;
  return s;
}
struct ShardScope {
  explicit ShardScope(Shard s) { programShard() = s; }
  ~ShardScope() { programShard() = Shard{}; }
};
bool inShare(const Generated& g, std::uint64_t steps);

// The whole runs walked once for the tests that compare cut runs with them.
struct Whole {
  walk::Walked walked;
  bool usable = false;
};

// A run cut by the budget, walked once for the tests: where the oracle's run is cut, and the
// adapter's stops, checked against the whole run's.
struct CutRun {
  std::size_t program = 0;  // in its batch
  std::uint64_t steps = 0;
  std::optional<oracle::Cut> cut;
  walk::Stops stops;
  std::optional<std::string> mismatch;
  std::string error;  // the walk failed
};

// The programs of batch `index`, written to files in `dir`; their whole runs and their cut runs
// are walked once, on first use, for every test that needs them.
class Batch {
public:
  Batch(std::size_t index, const fs::path& dir) : index_(index) {
    const std::size_t first = index * kBatch, count = std::min(kBatch, seeds().count - first);
    programs_.resize(count);
    std::atomic<std::size_t> next{0};
    walk::onWalkThreads([&] {
      for (std::size_t i; (i = next++) < count;) programs_[i] = generate(first + i, dir);
    });
    static std::set<std::size_t> told;
    if (!told.insert(index).second) return;
    std::size_t ran = 0;
    for (const Generated& g : programs_) ran += g.problem.empty();
    std::cout << "generated: seeds " << seeds().first + first << " to " << seeds().first + first + count - 1 << ", " << ran << " of " << count
              << " programs run; the walks of moves take one budget in " << share() << "\n";
  }
  ~Batch() {
    std::error_code ec;
    for (const Generated& g : programs_) fs::remove(g.file, ec);
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  std::size_t index() const { return index_; }
  const std::vector<Generated>& programs() const { return programs_; }
  const std::vector<Whole>& wholes() const {
    std::call_once(wholesOnce_, [this] {
      wholes_.resize(programs_.size());
      std::atomic<std::size_t> next{0};
      walk::onWalkThreads([&] {
        for (std::size_t i; (i = next++) < programs_.size();) {
          if (!programs_[i].problem.empty()) continue;
          wholes_[i].walked = walk::walkLaunch(launchOf(programs_[i], std::nullopt), kMaxStops);
          wholes_[i].usable = !wholes_[i].walked.mismatch && !wholes_[i].walked.stops.capped;
        }
      });
    });
    return wholes_;
  }
  bool inShard(std::size_t i) const { return programShard().has(index_ * kBatch + i); }
  // By program, then by budget.
  const std::vector<CutRun>& cutRuns() const {
    std::call_once(cutsOnce_, [this] {
      cuts_ = walkCuts([](std::size_t, std::uint64_t) { return true; });
      allCuts_ = true;
    });
    return cuts_;
  }
  // The cut runs the walks of moves take (see onCuts): every one where they are walked already or
  // the test is not split, else those of the shard's programs in the share of budgets alone.
  const std::vector<CutRun>& sharedCuts() const {
    const Shard shard = programShard();
    if (shard.count == 1 || allCuts_) return cutRuns();
    std::lock_guard<std::mutex> lock(shardCutsLock_);
    auto [at, fresh] = shardCuts_.try_emplace(std::pair{shard.index, shard.count});
    if (fresh) at->second = walkCuts([&](std::size_t i, std::uint64_t b) { return shard.has(index_ * kBatch + i) && inShare(programs_[i], b); });
    return at->second;
  }

  // Every cut run of the shard's programs that `wanted` picks, by program, then by budget.
  template <class Wanted>
  std::vector<CutRun> cutRunsOf(Wanted wanted) const {
    if (!allCuts_) return walkCuts([&](std::size_t i, std::uint64_t) { return inShard(i) && wanted(i); });
    std::vector<CutRun> out;
    for (const CutRun& c : cuts_)
      if (inShard(c.program) && wanted(c.program)) out.push_back(c);
    return out;
  }

private:
  template <class Wanted>
  std::vector<CutRun> walkCuts(Wanted wanted) const {
    const std::vector<Whole>& whole = wholes();
    std::vector<CutRun> cuts;
    for (std::size_t i = 0; i < programs_.size(); ++i)
      if (whole[i].usable)
        for (std::uint64_t b : budgets(programs_[i].steps))
          if (wanted(i, b)) cuts.push_back(CutRun{i, b, {}, {}, {}, {}});
    std::atomic<std::size_t> next{0};
    walk::onWalkThreads([&] {
      for (std::size_t j; (j = next++) < cuts.size();) {
        CutRun& c = cuts[j];
        try {
          walk::Walked w = walk::walkLaunch(launchOf(programs_[c.program], c.steps), kMaxStops, &whole[c.program].walked.stops);
          c.cut = w.oracle.cut;
          c.stops = std::move(w.stops);
          c.mismatch = std::move(w.mismatch);
        } catch (const std::exception& e) {
          c.error = e.what();
        }
      }
    });
    return cuts;
  }

  std::size_t index_;
  std::vector<Generated> programs_;
  mutable std::once_flag wholesOnce_, cutsOnce_;
  mutable std::vector<Whole> wholes_;
  mutable std::vector<CutRun> cuts_;
  mutable std::atomic<bool> allCuts_{false};
  mutable std::mutex shardCutsLock_;
  mutable std::map<std::pair<std::size_t, std::size_t>, std::vector<CutRun>> shardCuts_;
};

// Runs `each` on every batch in turn, one batch in memory at a time. The last batch made is kept
// for the next test, which starts with it (and so goes through the batches the other way): the
// suite's own programs are made and walked once for all the tests; past one batch, each test
// makes and walks all the batches but one again.
void forBatches(const std::function<void(const Batch&)>& each) {
  struct Kept {
    fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_generated_runs_" + std::to_string(::getpid()));
    std::unique_ptr<Batch> batch;
    Kept() { fs::create_directories(dir); }
    ~Kept() {
      batch.reset();
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  };
  static Kept kept;
  const std::size_t n = (seeds().count + kBatch - 1) / kBatch;
  const bool down = n > 1 && kept.batch && kept.batch->index() + 1 == n;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t index = down ? n - 1 - k : k;
    if (!kept.batch || kept.batch->index() != index) {
      kept.batch.reset();
      // What the batch took goes back to the system, not to the free lists of the threads.
      ::malloc_trim(0);
      kept.batch = std::make_unique<Batch>(index, kept.dir);
    }
    each(*kept.batch);
  }
}

// The failures of a test, each naming its run; each failing program's text printed once, with
// the launch of its run that failed with the smallest budget (the whole run first). What it
// prints of a program is kept, so that the program's batch may go.
class Report {
public:
  void operator()(const Generated& g, std::optional<std::uint64_t> steps, const std::string& check, const std::string& what) {
    failed_(nameOf(g, steps) + ": " + check + ": " + what);
    std::lock_guard<std::mutex> lock(lock_);
    const std::uint64_t order = steps ? *steps + 1 : 0;
    auto [at, fresh] = shown_.try_emplace(g.program.seed);
    if (fresh) at->second.text = g.program.text, at->second.seed = seedText(g);
    if (fresh || order < at->second.order) {
      at->second.order = order;
      at->second.launch = launchOf(g, steps);
    }
  }
  std::size_t size() const { return failed_.size(); }
  std::string text(std::size_t listed, std::size_t programs) {
    std::string out = failed_.report(listed);
    std::size_t k = 0;
    for (const auto& [seed, shown] : shown_) {
      if (k++ == programs) break;
      out += shown.seed + ", launched as\n" + shown.launch + "\n" + shown.text + "\n";
    }
    return out;
  }

private:
  struct Shown {
    std::uint64_t order = 0;  // 0 for the whole run, else the budget and 1
    std::string seed, launch, text;
  };
  walk::Failures failed_;
  std::mutex lock_;
  std::map<std::uint64_t, Shown> shown_;
};

// Runs `check` on every program of the batch whose whole run is usable, on the walks' threads.
void onPrograms(const Batch& batch, const std::function<void(std::size_t)>& check) {
  const std::vector<Whole>& all = batch.wholes();
  std::atomic<std::size_t> next{0};
  walk::onWalkThreads([&] {
    for (std::size_t i; (i = next++) < all.size();)
      if (all[i].usable && batch.inShard(i)) check(i);
  });
}

bool inShare(const Generated& g, std::uint64_t steps) { return (steps + g.program.seed) % share() == 0; }

// Runs `check` on every cut run of the batch whose oracle's run the budget cuts, on the walks'
// threads; a cut run whose walk failed, or that the budget does not cut, fails `check`'s test as
// `what`.
void onCuts(const Batch& batch, Report& failed, const std::string& what, const std::function<void(const CutRun&)>& check) {
  const std::vector<CutRun>& all = batch.sharedCuts();
  const std::vector<Generated>& table = batch.programs();
  std::atomic<std::size_t> next{0};
  walk::onWalkThreads([&] {
    for (std::size_t j; (j = next++) < all.size();) {
      const CutRun& c = all[j];
      if (!inShare(table[c.program], c.steps) || !batch.inShard(c.program)) continue;
      if (!c.error.empty()) failed(table[c.program], c.steps, what, "the walk failed: " + c.error);
      else if (!c.cut) failed(table[c.program], c.steps, what, "the budget does not cut the run");
      else check(c);
    }
  });
}

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The number of the whole run's stops a cut run shows before its last stop.
std::size_t sharedBefore(const oracle::Cut& cut) { return cut.stopsBefore - 1; }
// Where the budget ends, as the protocol shows it.
walk::Position cutPosition(const Generated& g, const oracle::Cut& cut) {
  return {static_cast<std::int64_t>(cut.line) + 1, walk::shownColumn(g.program.text, cut.line, cut.column)};
}

// Whether a cut run has a stop of its own where the budget ended (at `at`): its stop before the
// exception stop stands there. Where code without a position spends the budget after the stops
// of a call it made, that stop is the call's last and the exception stop stands at the EXEC.
bool ownStop(const walk::Stops& cut, walk::Position at) {
  const std::vector<walk::Stop>& s = cut.stops;
  return s.size() < 2 || (s[s.size() - 2].line == at.first && s[s.size() - 2].column == at.second);
}

// Both sides of a run: the oracle's entries and cut, and the adapter's stops.
std::string traceOf(const walk::Walked& w) {
  const oracle::Run& o = w.oracle;
  std::ostringstream out;
  out << "oracle:\n";
  for (std::size_t k = 0; k < o.entries.size(); ++k) {
    const oracle::Entry& e = o.entries[k];
    out << "  " << k << " " << e.line + 1 << ":" << e.column + 1 << (e.turn ? " turn " : " ") << e.what << " "
        << walk::listText(walk::shownOf(e.stack)) << " " << walk::framesText(oracle::framesAt(o.root, e.line, e.column, e.origin, e.opened))
        << (!e.exact.known ? " names ?" : e.exact.named ? " names " + std::to_string(e.exact.named->first) + " " + e.exact.named->second : " names none")
        << "\n";
  }
  if (o.failure) out << "  fails at " << o.failLine + 1 << ":" << o.failColumn + 1 << " standing for stop " << o.failAround.at.stop << "\n";
  if (o.cut)
    out << "  cut at " << o.cut->line + 1 << ":" << o.cut->column + 1 << " after " << o.cut->stopsBefore << " stops, standing for stop "
        << o.cut->around.at.stop << (o.cut->inside ? ", inside" : "") << (o.cut->started ? ", started" : "") << " (" << o.cut->node << ")\n";
  out << "adapter:\n";
  for (std::size_t k = 0; k < w.stops.stops.size(); ++k) {
    const walk::Stop& s = w.stops.stops[k];
    out << "  " << k << " " << s.line << ":" << s.column << " " << s.reason << " " << walk::listText(s.stack) << " " << walk::namesText(s.names)
        << " " << walk::framesText(s.frames) << (s.reason == "exception" ? " " + s.text : "") << "\n";
  }
  out << "mismatch: " << w.mismatch.value_or("none") << "\n";
  return out.str();
}

// With TARVEK_GENERATED_SHOW=seed (all of them: "all"), prints a program, and with seed:budget (or
// seed:whole, or seed:limit for the bound its opening MAP_C[AD]+R fails) both sides of that run.
void show(const std::string& asked, const Batch& batch) {
  const std::size_t colon = asked.find(':');
  const std::string seed = asked.substr(0, colon);
  for (const Generated& g : batch.programs()) {
    if (std::to_string(g.first) != seed && std::to_string(g.program.seed) != seed && seed != "all") continue;
    std::optional<std::uint64_t> steps;
    const std::string run = colon == std::string::npos ? "" : asked.substr(colon + 1);
    if (run == "limit" && g.macroLimit && g.problem.empty()) {
      std::cout << seedText(g) << " under the bound its MAP_C[AD]+R fails\n" << launchBounded(g, g.macroLimit) << "\n" << g.program.text << "\n";
      std::cout << traceOf(walk::walkLaunch(launchBounded(g, g.macroLimit), kMaxStops));
      continue;
    }
    if (!run.empty() && run != "whole" && run != "limit") steps = std::stoull(run);
    std::cout << nameOf(g, steps) << "\n" << launchOf(g, steps) << "\n" << g.program.text << "\n";
    if (colon == std::string::npos || !g.problem.empty()) continue;
    const walk::Walked& whole = batch.wholes()[static_cast<std::size_t>(&g - batch.programs().data())].walked;
    std::cout << traceOf(steps ? walk::walkLaunch(launchOf(g, steps), kMaxStops, &whole.stops) : whole);
  }
}

// The heaviest walks take the programs in shards, each a test of its own, so that they run side
// by side.
class GeneratedRuns : public ::testing::TestWithParam<Shard> {};
constexpr std::size_t kShards = 6;
INSTANTIATE_TEST_SUITE_P(, GeneratedRuns, ::testing::ValuesIn(shards(kShards)),
                         [](const ::testing::TestParamInfo<Shard>& i) { return shardName(i.param); });

// The generator builds a program at every attempt of the programs far from the suite's too (at
// program 995071's, a block whose one statement wrote nothing made it crash).
TEST_F(GeneratedRuns, TheGeneratorBuildsAProgramAtEveryAttempt) {
  constexpr std::size_t kFrom = 995000, kCount = 200;
  std::size_t built = 0;
  for (std::size_t i = kFrom; i < kFrom + kCount; ++i) {
    gen::Plan plan = planOf(i);
    for (std::uint64_t attempt = 0; attempt < kAttempts; ++attempt) {
      built += !gen::Generator(kFirstSeed + i + 1000 * attempt, plan).build().text.empty();
      shrink(plan, attempt);
    }
  }
  EXPECT_EQ(built, kCount * kAttempts);
}

// The forms of the parser's macro table the words of a program's text begin with: the first form
// whose letters begin the word, as the parser tries them (words of instructions that begin so left
// out), and the forms the parser reads elsewhere.
void macroForms(const std::string& t, std::set<std::string>& forms) {
  for (std::size_t at = 0; at < t.size();) {
    if (!(t[at] >= 'A' && t[at] <= 'Z') || (at > 0 && (std::isalnum(static_cast<unsigned char>(t[at - 1])) || t[at - 1] == '_'))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < t.size() && ((t[end] >= 'A' && t[end] <= 'Z') || t[end] == '_')) ++end;
    const std::string w = t.substr(at, end - at);
    at = end;
    static const std::set<std::string> instructions = {"DIP", "DIG", "UNIT", "UNPAIR", "UNPACK", "FAILWITH"};
    if (instructions.count(w)) continue;
    for (std::u32string_view lead : tarvek::michelson::parser::macro_detail::kMacroLeads) {
      const std::string l(lead.begin(), lead.end());
      if (w.rfind(l, 0) == 0) {
        forms.insert(l);
        break;
      }
    }
    for (const char* other : {"MAP_C", "IFCMP", "DUU", "PAP", "PPA", "CAAR", "CDDR", "CADR", "IFEQ", "IFGT"})
      if (w.rfind(other, 0) == 0) forms.insert(other);
  }
}

// The programs that may have no seed whose run fits in kMostSteps: one in 1,000, and two at least.
// Measured, none of 50,000 programs over five ranges of seeds (one in 85 before the last attempts
// dropped the required statements: a LAMBDA_REC called from a MAP_CDR and the value bound's
// MAP_C[AD]+R passed the steps together): past the bound, the generator makes longer runs than it did.
std::size_t tooLongAllowed(std::size_t programs) { return std::max<std::size_t>(2, programs / 1000); }

// Every program typechecks, and its whole run ends within the steps allowed but for a few
// programs (named; see tooLongAllowed), and the programs hold every statement, every ending, every
// macro form of the parser's table and the shapes of empty blocks and frames the generator makes
// (TARVEK_GENERATED_SHOW prints programs and runs, see show).
TEST_F(GeneratedRuns, TheProgramsTypecheckAndHoldEveryShape) {
  const char* asked = std::getenv("TARVEK_GENERATED_SHOW");
  std::set<std::string> met, forms;
  std::map<std::string, int> held;
  std::size_t count = 0, fails = 0, ends = 0, asserts = 0, overflows = 0, bounded = 0;
  std::uint64_t steps = 0;
  std::vector<std::uint64_t> tooLong;
  forBatches([&](const Batch& batch) {
    if (asked) show(asked, batch);
    for (const Generated& g : batch.programs()) {
      ++count;
      for (const std::string& f : g.program.features) ++held[f];
      if (g.tooLong) {
        tooLong.push_back(seeds().first + static_cast<std::uint64_t>(&g - batch.programs().data()) + batch.index() * kBatch);
        continue;
      }
      EXPECT_EQ(g.problem, "");
      if (!g.problem.empty()) continue;
      met.insert(g.program.features.begin(), g.program.features.end());
      steps += g.steps;
      if (g.whole.final) ++ends;
      if (g.whole.failed && g.whole.failed->kind == oracle::FailKind::FailWith) (g.whole.failed->type == "unit" ? asserts : fails) += 1;
      if (g.whole.failed && g.whole.failed->kind == oracle::FailKind::Overflow) ++overflows;
      if (g.whole.failure && g.whole.failure->find("Value size limit") != std::string::npos) ++bounded;
      macroForms(g.program.text, forms);
    }
  });
  std::sort(tooLong.begin(), tooLong.end());
  std::string named;
  for (std::uint64_t seed : tooLong) named += " " + std::to_string(seed);
  std::cout << "generated: " << count << " programs, " << steps << " steps in all, " << ends << " end, " << fails << " fail with FAILWITH, "
            << asserts << " at an assert, " << overflows << " overflow, " << bounded << " past maxValueBytes, " << tooLong.size()
            << " with no seed whose run fits in " << kMostSteps << " steps" << (named.empty() ? "" : ":" + named) << "\n";
  EXPECT_LE(tooLong.size(), tooLongAllowed(count))
      << tooLong.size() << " of " << count << " programs have no seed whose run fits in " << kMostSteps << " steps (at most "
      << tooLongAllowed(count) << " may): the programs of seeds" << named;
  // The shapes are the suite's own programs' to hold; seeds of the environment's need not.
  if (std::getenv("TARVEK_GENERATED_SEEDS")) return;
  std::vector<std::string> wanted = gen::statementKinds();
  for (const std::string& e : gen::endingKinds()) wanted.push_back("ending_" + e);
  for (const char* w : {"code", "branch", "lambda", "dip", "view"})
    for (const char* at : {"first", "middle", "last"}) wanted.push_back(std::string("empty_") + at + "_" + w);
  for (const char* f : {"empty_alone_branch", "empty_after_instruction_code", "empty_after_instruction_lambda", "empty_after_instruction_dip",
                        "empty_after_instruction_branch", "empty_before_assert_some", "empty_first_applied", "empty_first_block",
                        "block_first_code", "block_last_lambda", "first_macro", "macro_alone_on_line", "map_push_add", "nested_3",
                        "launched_view"})
    wanted.push_back(f);
  for (const char* frame : {"lambda", "rec", "apply", "view", "dip"}) {
    wanted.push_back(std::string("framed_") + frame);
    wanted.push_back(std::string("framing_") + frame);
  }
  for (const char* t : {"assert_some", "if_none", "assert_cmp", "if_right", "if_some", "caar", "ifcmp", "assert_left", "iter", "lambda_last_macro",
                        "exec_assert_some", "view_assert_some"})
    wanted.push_back(std::string("tail_") + t);
  for (const std::string& shape : gen::valueLimitShapes()) wanted.push_back("value_limit_" + shape);
  for (const char* form : {"ifcmp", "ifxx", "if_some", "if_right", "map", "map_empty", "dip", "diip", "iter", "iter_dip", "loop", "loop_dip", "loop_left",
                           "loop_left_dip", "map_dip", "map_c_dip"})
    wanted.push_back(std::string("named_end_") + form);
  // The DIPs a loop's body or a MAP_C[AD]+R's code names a cell with: each depth and way of writing.
  for (const char* f : {"depth_1", "depth_2", "depth_3", "DIP", "DIP_1", "DIP_n", "DIIP", "nested"}) wanted.push_back(std::string("naming_dip_") + f);
  wanted.push_back("naming_map_c_deep");
  wanted.push_back("map_over_empty");
  for (const char* f : {"macro_code_braced", "block_alone_on_line", "block_first_in_block", "launched_empty_view", "lambda_parameter", "fail_macro",
                        "launched_view_waiting_end", "fails_after_unlocated_call", "cut_after_unlocated_call", "macro_code_braced_only", "empty_body_loop"})
    wanted.push_back(f);
  for (const std::string& w : wanted) EXPECT_TRUE(met.count(w)) << "no program holds " << w;
  // Every form of the parser's macro table, a word of some program: the first form whose letters
  // begin the word is its own, as the parser tries them (words of instructions that begin so left
  // out), and the forms the parser reads elsewhere.
  for (std::u32string_view lead : tarvek::michelson::parser::macro_detail::kMacroLeads)
    EXPECT_TRUE(forms.count(std::string(lead.begin(), lead.end()))) << "no program holds a macro " << std::string(lead.begin(), lead.end()) << "…";
  for (const char* other : {"MAP_C", "IFCMP", "DUU", "PAP", "PPA", "CAAR", "CDDR", "CADR", "IFEQ", "IFGT"})
    EXPECT_TRUE(forms.count(other)) << "no program holds a macro " << other << "…";
  std::string rare;
  for (const std::string& w : wanted)
    if (held[w] <= 2) rare += " " + w + " (" + std::to_string(held[w]) + ")";
  if (!rare.empty()) std::cout << "held by two programs at most:" << rare << "\n";
  EXPECT_GE(ends, 5u);
  EXPECT_GE(fails, 3u);
  EXPECT_GE(asserts, 3u);
  EXPECT_GE(overflows, 1u);
  EXPECT_GE(bounded, 1u);
}

// A cut run's last stop against what it stands for: an instruction or a block of the program
// (the character there starts one); at a block that holds instructions, the stack it starts with
// (its first instruction's, the whole run's next stop), and so at a `{}` (or blocks of them) an
// instruction follows;
// inside a macro whose own code the budget ended in, what the whole run's last stop at that macro
// (before the cut) shows. A `{}` that ends its block is counted in `unchecked`.
std::optional<std::string> lastStopMismatch(const Generated& g, const std::vector<walk::Stop>& whole, const CutRun& c, std::size_t& unchecked) {
  const std::size_t shared = sharedBefore(*c.cut);
  if (shared >= c.stops.stops.size()) return std::nullopt;
  const walk::Stop& last = c.stops.stops[shared];
  const std::string where = "the last stop " + std::to_string(shared) + " at " + walk::placeText(last.line, last.column);
  // The text it stands in: the file's, or a value's the source request answers.
  const std::int64_t reference = last.frames.empty() ? 0 : last.frames.front().sourceReference;
  const auto source = c.stops.sourceTexts.find(reference);
  if (reference != 0 && source == c.stops.sourceTexts.end()) return where + ": no text for its source " + std::to_string(reference);
  const std::string& program = reference != 0 ? source->second : g.program.text;
  const std::size_t start = walk::lineStart(program, static_cast<std::uint64_t>(std::max<std::int64_t>(last.line, 1) - 1));
  const std::size_t at = start == std::string::npos ? start : start + static_cast<std::size_t>(std::max<std::int64_t>(last.column, 1) - 1);
  const char first = at < program.size() ? program[at] : '\0';
  if (first != '{' && !(first >= 'A' && first <= 'Z')) return where + ": no instruction or block of the program starts there";
  if (first == '{') {
    // A block with instructions: the whole run's next stop is its first, in the same frames.
    if (shared >= whole.size()) return where + ": a block the whole run has no stop after";
    std::size_t text = at + 1;
    bool holds = false;
    for (int depth = 1; text < program.size() && depth > 0; ++text) {
      depth += program[text] == '{' ? 1 : program[text] == '}' ? -1 : 0;
      holds = holds || (program[text] >= 'A' && program[text] <= 'Z');
    }
    if (!holds) {
      // `{}`, or blocks of them: the stack it starts with is the next instruction's, where one
      // follows it.
      text = program.find_first_not_of(" \n;", text);
      if (text == std::string::npos || !(program[text] >= 'A' && program[text] <= 'Z')) {
        ++unchecked;
        return std::nullopt;
      }
    }
    const walk::Stop& next = whole[shared];
    bool frames = next.frames.size() == last.frames.size();
    for (std::size_t j = 0; frames && j < next.frames.size(); ++j)
      frames = next.frames[j].name == last.frames[j].name &&
               (j == 0 || (next.frames[j].line == last.frames[j].line && next.frames[j].column == last.frames[j].column));
    if (frames && last.stack != next.stack)
      return where + ", a block, shows " + walk::listText(last.stack) + ", not the stack it starts with, " + walk::listText(next.stack) +
             " (the whole run's stop " + std::to_string(shared) + ", its first)";
    return std::nullopt;
  }
  if (!c.cut->inside) return std::nullopt;
  for (std::size_t k = std::min(shared, whole.size()); k-- > 0;)
    if (walk::sameTrace(whole[k], last)) {
      if (auto d = walk::stopDifference(last, whole[k]))
        return where + ", inside the instruction the budget ended in, is not what the whole run's stop " + std::to_string(k) + " there shows: " + *d;
      return std::nullopt;
    }
  return where + " " + walk::framesText(last.frames) + ", inside the instruction the budget ended in, stands where no stop of the whole run before it does";
}

// Every stop of every whole run is the plain run's (the oracle's); every run cut by the budget
// shows the whole run's stops, then its last stop where the budget ended, then its exception stop
// (see walk::firstMismatch), its last stop at an instruction or a block (see lastStopMismatch). The stepIns of the walk are the moves from every stop of the cut run,
// landing where the whole run's do.
TEST_F(GeneratedRuns, EveryStopIsThePlainRunsAndACutRunsTheWholeRunsUpToTheCut) {
  const auto started = std::chrono::steady_clock::now();
  Report failed;
  std::atomic<std::size_t> runs{0}, stops{0};
  std::size_t programs = 0, usable = 0, unchecked = 0;
  std::map<std::uint64_t, std::size_t> uncheckedOf;  // by seed
  forBatches([&](const Batch& batch) {
    const std::vector<Generated>& table = batch.programs();
    const std::vector<Whole>& wholes = batch.wholes();
    programs += table.size();
    for (std::size_t i = 0; i < table.size(); ++i) {
      usable += wholes[i].usable;
      if (table[i].problem.empty() && wholes[i].walked.mismatch) failed(table[i], std::nullopt, "stops", *wholes[i].walked.mismatch);
    }
    for (const CutRun& c : batch.cutRuns()) {
      const Generated& g = table[c.program];
      ++runs;
      stops += c.stops.stops.size();
      if (!c.error.empty()) failed(g, c.steps, "stops", "the walk failed: " + c.error);
      else if (!c.cut) failed(g, c.steps, "stops", "the budget does not cut the run");
      else if (c.mismatch) failed(g, c.steps, "stops", *c.mismatch);
      else {
        const std::size_t before = unchecked;
        if (auto bad = lastStopMismatch(g, wholes[c.program].walked.stops.stops, c, unchecked)) failed(g, c.steps, "stops", *bad);
        if (unchecked > before) ++uncheckedOf[g.first];
      }
      // Where the budget ended (the exception stop's place), told from the whole run's record alone.
      if (c.error.empty())
        if (auto place = walk::cutPlaceMismatch(g.whole, c.steps, c.stops)) failed(g, c.steps, "cut place", *place);
    }
  });
  std::cout << "stops: " << programs << " programs, " << usable << " whole runs as the plain run (their budgets walked), " << runs << " cut runs, " << stops << " stops, " << unchecked << " last stops at a {} ending its block, " << failed.size() << " failed, "
            << secondsSince(started) << " s\n";
  EXPECT_EQ(failed.size(), 0u) << failed.text(60, 8);
  // The last stops at a `{}` whose stack only the oracle checks: a few of the cut runs, and a few
  // dozen more (one program's runs may stand at such a `{}` at 27 budgets).
  std::vector<std::pair<std::size_t, std::uint64_t>> most;
  for (const auto& [seed, n] : uncheckedOf) most.emplace_back(n, seed);
  std::sort(most.rbegin(), most.rend());
  std::string named;
  for (std::size_t k = 0; k < most.size() && k < 5; ++k) named += " " + std::to_string(most[k].second) + " (" + std::to_string(most[k].first) + ")";
  EXPECT_LE(unchecked, runs.load() / 20 + 32) << unchecked << " of " << runs << " cut runs end at a {} ending its block; most at seeds" << named;
}

// A run cut by the budget, told from its stops alone: the number of the whole run's stops it shows
// (those before its own stop where the budget ended and its exception stop), whether it has that
// stop of its own, or why it is no cut. It has none where the exception stop stands elsewhere than
// the stop before it: code with no position spent the budget after a call it made, and the run
// stands at the EXEC again.
struct Kept {
  std::size_t whole = 0;
  bool own = true;
};
std::variant<Kept, std::string> keptStops(const walk::Stops& run) {
  const std::vector<walk::Stop>& s = run.stops;
  if (s.size() < 2) return "a cut run of " + std::to_string(s.size()) + " stops";
  if (s.back().reason != "exception" || !walk::stepBudgetFailure(s.back().text))
    return "the run ends with " + s.back().reason + " \"" + s.back().text + "\", not the step budget's exception stop";
  const walk::Stop& last = s[s.size() - 2];
  const bool own = last.line == s.back().line && last.column == s.back().column && last.frames.size() == s.back().frames.size();
  return Kept{s.size() - (own ? 2 : 1), own};
}

// Rules of cut runs checked on their stops alone, with no oracle, at every budget that cuts a
// program: a cut run's stops before its last are the whole run's first stops; its last, where it
// stands as the whole run's next stop does, is that stop; and a stop once shown stays: where the run at budget b ends on the whole run's own next stop, the run at b + 1
// shows all of b's stops (those before its last, or its last too when it stands there again),
// otherwise all but b's last.
TEST_F(GeneratedRuns, ACutRunsStopsAreTheWholeRunsAndStayAtALargerBudget) {
  const auto started = std::chrono::steady_clock::now();
  Report failed;
  std::size_t runs = 0, pairs = 0, onNext = 0, atNext = 0;
  forBatches([&](const Batch& batch) {
    const std::vector<Generated>& table = batch.programs();
    const std::vector<CutRun>& cuts = batch.cutRuns();
    for (std::size_t j = 0; j < cuts.size(); ++j) {
      const CutRun& c = cuts[j];
      const Generated& g = table[c.program];
      const std::vector<walk::Stop>& whole = batch.wholes()[c.program].walked.stops.stops;
      if (!c.error.empty()) {
        failed(g, c.steps, "kept stops", "the walk failed: " + c.error);
        continue;
      }
      const auto kept = keptStops(c.stops);
      if (const auto* why = std::get_if<std::string>(&kept)) {
        failed(g, c.steps, "kept stops", *why);
        continue;
      }
      ++runs;
      const std::size_t n = std::get<Kept>(kept).whole;
      const std::vector<walk::Stop>& stops = c.stops.stops;
      if (n >= whole.size()) {
        failed(g, c.steps, "kept stops", std::to_string(n) + " stops before its last, the whole run has " + std::to_string(whole.size()));
        continue;
      }
      bool same = true;
      for (std::size_t k = 0; k < n && same; ++k)
        if (auto d = walk::stopDifference(stops[k], whole[k])) {
          failed(g, c.steps, "kept stops", walk::where(k, stops[k]) + ": not the whole run's stop " + std::to_string(k) + ": " + *d);
          same = false;
        }
      // Its own last stop, where it stands as the whole run's next one does (a loop's turn, say),
      // shows that stop's cells and names, and so does its exception stop.
      if (same && std::get<Kept>(kept).own && walk::sameTrace(stops[n], whole[n])) {
        ++atNext;
        if (auto d = walk::stopDifference(stops[n], whole[n]))
          failed(g, c.steps, "kept stops", walk::where(n, stops[n]) + ", where the whole run's stop " + std::to_string(n) + " stands, is not that stop: " + *d);
        else if (stops.back().stack != whole[n].stack || stops.back().names != whole[n].names)
          failed(g, c.steps, "kept stops",
                 "the exception stop shows " + walk::listText(stops.back().stack) + " " + walk::namesText(stops.back().names) + ", the whole run's stop " +
                     std::to_string(n) + " there " + walk::listText(whole[n].stack) + " " + walk::namesText(whole[n].names));
      }
      if (!same || j + 1 == cuts.size()) continue;
      const CutRun& up = cuts[j + 1];
      if (up.program != c.program || up.steps != c.steps + 1 || !up.error.empty()) continue;
      const auto upKept = keptStops(up.stops);
      if (!std::holds_alternative<Kept>(upKept)) continue;
      ++pairs;
      const std::size_t m = std::get<Kept>(upKept).whole;
      // Where b's last stop is the whole run's next one, b + 1 shows it: among the stops before its
      // last, or as its last.
      const bool next = std::get<Kept>(kept).own && !walk::stopDifference(stops[n], whole[n]);
      onNext += next;
      const bool shown = m > n || (m == n && (!next || !walk::stopDifference(up.stops.stops[n], stops[n])));
      if (!shown)
        failed(g, up.steps, "kept stops",
               "shows " + std::to_string(m) + " of the whole run's stops before its last (then " +
                   walk::where(m, up.stops.stops[m]) + "); at a budget one smaller " + std::to_string(n) + " before its last, " +
                   walk::where(n, stops[n]) + (next ? ", the whole run's next stop" : ", a stop of its own"));
    }
  });
  std::cout << "kept stops: " << runs << " cut runs, " << atNext << " standing where the whole run's next stop does, " << pairs
            << " pairs of budgets b and b + 1, " << onNext << " ending on the whole run's next stop, " << failed.size() << " failed, "
            << secondsSince(started) << " s\n";
  EXPECT_EQ(failed.size(), 0u) << failed.text(60, 8);
}

// From every stop a cut run shares with its whole run, stepOut, stepBack and next land where they
// land in the whole run, or past the cut where the whole run's landing is past it (see
// walk::walkMoves).
TEST_F(GeneratedRuns, EveryMoveFromAStopACutRunSharesLandsAsInTheWholeRun) {
  const auto started = std::chrono::steady_clock::now();
  Report failed;
  std::atomic<std::size_t> runs{0}, made{0};
  forBatches([&](const Batch& batch) {
    const std::vector<Generated>& table = batch.programs();
    std::vector<std::optional<walk::MoveTable>> moves(table.size());
    onPrograms(batch, [&](std::size_t i) {
      try {
        walk::Moved m = walk::wholeMoves(launchOf(table[i], std::nullopt), batch.wholes()[i].walked);
        ++runs;
        made += m.moves;
        if (m.bad) failed(table[i], std::nullopt, "moves", *m.bad);
        else moves[i] = std::move(m.from);
      } catch (const std::exception& e) {
        failed(table[i], std::nullopt, "moves", std::string("the walk failed: ") + e.what());
      }
    });
    std::vector<std::pair<std::size_t, std::uint64_t>> jobs;
    for (std::size_t i = 0; i < table.size(); ++i)
      if (moves[i])
        for (std::uint64_t b : budgets(table[i].steps))
          if (inShare(table[i], b)) jobs.emplace_back(i, b);
    std::atomic<std::size_t> next{0};
    walk::onWalkThreads([&] {
      for (std::size_t j; (j = next++) < jobs.size();) {
        const auto [i, steps] = jobs[j];
        const Generated& g = table[i];
        try {
          const std::string launch = launchOf(g, steps);
          const oracle::Run o = oracle::runOracle(util::parseJson(launch).value());
          if (!o.cut) continue;
          const walk::Moved m = walk::cutMoves(launch, o, batch.wholes()[i].walked, *moves[i]);
          ++runs;
          made += m.moves;
          if (m.bad) failed(g, steps, "moves", *m.bad);
        } catch (const std::exception& e) {
          failed(g, steps, "moves", std::string("the walk failed: ") + e.what());
        }
      }
    });
  });
  std::cout << "moves: " << runs << " runs, " << made << " moves, " << failed.size() << " failed, " << secondsSince(started) << " s\n";
  EXPECT_EQ(failed.size(), 0u) << failed.text(60, 8);
}

// The whole run's stops as the breakpoint walk takes them.
walk::RunModel wholeModel(const Batch& batch, std::size_t i) {
  const walk::Walked& w = batch.wholes()[i].walked;
  return walk::RunModel{w.stops.stops, w.stops.ended, w.oracle.program};
}

// With a breakpoint at each line in turn, continue and reverseContinue from every stop of every
// run land where its stops say (see walk::continueFromEveryStop): in a cut run, from each stop it
// shares with the whole run, where the whole run's do, or (past what they share) at its last stop
// when the breakpoint stands where the budget ended, else at its exception stop; from its
// exception stop, reverseContinue to a breakpoint where the budget ended stops at its last stop.
// A cut run is walked with a breakpoint where the budget ended too; from the stops it shares with
// the whole run it makes the moves that land past them (those that land among them are the whole
// run's).
TEST_P(GeneratedRuns, ContinuingToABreakpointAtEachLineLandsAsTheRunsStopsSay) {
  const ShardScope scope(GetParam());
  const auto started = std::chrono::steady_clock::now();
  Report failed;
  std::atomic<std::size_t> runs{0}, checks{0}, moves{0};
  auto count = [&](const walk::Continued& c) {
    ++runs;
    checks += c.checks;
    moves += c.moves;
  };
  forBatches([&](const Batch& batch) {
    const std::vector<Generated>& table = batch.programs();
    onPrograms(batch, [&](std::size_t i) {
      try {
        const walk::RunModel run = wholeModel(batch, i);
        std::vector<std::size_t> from;
        for (std::size_t k = 0; k + 1 < run.stops.size(); ++k) from.push_back(k);
        const walk::Continued c = walk::continueFromEveryStop(launchOf(table[i], std::nullopt), run, table[i].lines, from);
        count(c);
        if (c.bad) failed(table[i], std::nullopt, "breakpoints", *c.bad);
      } catch (const std::exception& e) {
        failed(table[i], std::nullopt, "breakpoints", std::string("the walk failed: ") + e.what());
      }
    });
    onCuts(batch, failed, "breakpoints", [&](const CutRun& cut) {
      const Generated& g = table[cut.program];
      try {
        const walk::Position at = cutPosition(g, *cut.cut);
        const bool own = ownStop(cut.stops, at);
        const std::size_t shared = sharedBefore(*cut.cut) + (own ? 0 : 1);
        const walk::RunModel run = walk::cutModel(wholeModel(batch, cut.program), cut.stops.stops, shared, at, own);
        std::vector<std::size_t> from;
        for (std::size_t k = 0; k < shared + (own ? 1 : 0); ++k) from.push_back(k);
        const walk::Continued c = walk::continueFromEveryStop(launchOf(g, cut.steps), run, g.lines, from, {at}, shared);
        count(c);
        if (c.bad) failed(g, cut.steps, "breakpoints", *c.bad);
      } catch (const std::exception& e) {
        failed(g, cut.steps, "breakpoints", std::string("the walk failed: ") + e.what());
      }
    });
  });
  std::cout << "breakpoints, " << shardText(GetParam()) << ": " << runs << " runs, " << checks << " moves compared, " << moves << " moves in all, " << failed.size()
            << " failed, " << secondsSince(started) << " s\n";
  EXPECT_EQ(failed.size(), 0u) << failed.text(60, 8);
}

// Every whole run with a breakpoint at every line and at every stop's position: each binds where
// a stop can stand, and continue from the entry stops at each stop of the run at a bound
// position (see walk::hitEveryBreakpoint). No oracle: the positions are the adapter's answers
// and the run's own stops.
TEST_F(GeneratedRuns, EveryBreakpointAWholeRunPassesIsHitByContinue) {
  const auto started = std::chrono::steady_clock::now();
  Report failed;
  std::atomic<std::size_t> runs{0}, breakpoints{0}, hits{0};
  forBatches([&](const Batch& batch) {
    const std::vector<Generated>& table = batch.programs();
    onPrograms(batch, [&](std::size_t i) {
      try {
        const walk::Hit h = walk::hitEveryBreakpoint(launchOf(table[i], std::nullopt), wholeModel(batch, i), table[i].lines, table[i].program.text);
        ++runs;
        breakpoints += h.verified;
        hits += h.hits;
        if (h.bad) failed(table[i], std::nullopt, "hits", *h.bad);
      } catch (const std::exception& e) {
        failed(table[i], std::nullopt, "hits", std::string("the walk failed: ") + e.what());
      }
    });
  });
  std::cout << "hits: " << runs << " runs, " << breakpoints << " breakpoints verified, " << hits << " hits, " << failed.size() << " failed, "
            << secondsSince(started) << " s\n";
  EXPECT_EQ(failed.size(), 0u) << failed.text(60, 8);
}

// The whole run's entry whose frames a cut run's last stop shows: of the whole run's stop at the
// macro the budget ended in, the stop before the last, the one at the last's number and those
// before the last, the first whose frames are the last stop's (their names, and where each frame
// around the innermost stands); else none (a `{}` alone in a DIP: no stop of the whole run stands
// in that frame).
std::optional<oracle::Entry> lastEntry(const Generated& g, const oracle::Run& whole, const oracle::Cut& cut, const walk::Stop& last) {
  const std::size_t shared = sharedBefore(cut);
  std::vector<std::size_t> candidates;
  if (cut.inside)
    for (std::size_t k = shared; k-- > 0;)
      if (whole.entries[k].line == cut.line && whole.entries[k].column == cut.column) {
        candidates.push_back(k);
        break;
      }
  if (shared > 0) candidates.push_back(shared - 1);
  candidates.push_back(shared);
  // Else the last before it in the same frames (at a `{}` ending a call's code after a DIP).
  for (std::size_t k = shared > 1 ? shared - 1 : 0; k-- > 0;) candidates.push_back(k);
  for (std::size_t k : candidates) {
    if (k >= whole.entries.size()) continue;
    const oracle::Entry& e = whole.entries[k];
    const oracle::Frames frames = oracle::framesAt(whole.root, e.line, e.column, e.origin, e.opened);
    bool same = frames.size() == last.frames.size();
    for (std::size_t j = 0; same && j < frames.size(); ++j) {
      same = frames[j].name == last.frames[j].name;
      if (same && j > 0)
        same = last.frames[j].line == static_cast<std::int64_t>(frames[j].line) + 1 &&
               last.frames[j].column == walk::shownColumn(g.program.text, frames[j].line, frames[j].column);
    }
    if (same) return e;
  }
  return std::nullopt;
}

// Restarting every frame at every stop of every run (the exception stop too) lands at the first
// stop of the call or DIP it shows, and the stepIns from there come back (see
// walk::restartEveryFrame): a cut run's stops before its last are the whole run's, its last
// stands in the frames of a whole run's stop about it (see lastEntry).
TEST_P(GeneratedRuns, RestartingEveryFrameLandsAtItsFirstStop) {
  const ShardScope scope(GetParam());
  const auto started = std::chrono::steady_clock::now();
  Report failed;
  std::atomic<std::size_t> runs{0}, restarts{0}, leftOut{0};
  forBatches([&](const Batch& batch) {
    const std::vector<Generated>& table = batch.programs();
    onPrograms(batch, [&](std::size_t i) {
      const walk::Walked& w = batch.wholes()[i].walked;
      try {
        const walk::Restarted r = walk::restartEveryFrame(launchOf(table[i], std::nullopt), w.oracle.entries, w.stops.stops, w.oracle.mirrored(), true);
        ++runs;
        restarts += r.restarts + r.rootRestarts;
        if (r.bad) failed(table[i], std::nullopt, "restarts", *r.bad);
      } catch (const std::exception& e) {
        failed(table[i], std::nullopt, "restarts", std::string("the walk failed: ") + e.what());
      }
    });
    onCuts(batch, failed, "restarts", [&](const CutRun& cut) {
      const Generated& g = table[cut.program];
      const walk::Walked& whole = batch.wholes()[cut.program].walked;
      try {
        const std::size_t shared = sharedBefore(*cut.cut);
        if (shared >= cut.stops.stops.size() || shared > whole.oracle.entries.size() || shared > whole.stops.stops.size())
          return failed(g, cut.steps, "restarts",
                        "the run shows " + std::to_string(cut.stops.stops.size()) + " stops, the whole run " +
                            std::to_string(whole.stops.stops.size()) + ", the oracle's cut comes after " + std::to_string(shared));
        std::vector<oracle::Entry> entries(whole.oracle.entries.begin(), whole.oracle.entries.begin() + static_cast<std::ptrdiff_t>(shared));
        std::vector<walk::Stop> stops(whole.stops.stops.begin(), whole.stops.stops.begin() + static_cast<std::ptrdiff_t>(shared));
        // With a stop of its own, the exception stop shows that one, the last; with none (code
        // without a position spent the budget after the stops of a call it made), the stops before
        // the exception stop are all the whole run's, and the exception stop shows the EXEC's.
        const bool own = ownStop(cut.stops, cutPosition(g, *cut.cut));
        std::optional<oracle::Entry> at;
        if (own) at = lastEntry(g, whole.oracle, *cut.cut, cut.stops.stops[shared]);
        else if (shared < whole.oracle.entries.size() && shared < whole.stops.stops.size()) at = whole.oracle.entries[shared];
        if (!at) {
          ++leftOut;
          return;
        }
        entries.push_back(*at);
        stops.push_back(own ? cut.stops.stops[shared] : whole.stops.stops[shared]);
        const walk::Restarted r = walk::restartEveryFrame(launchOf(g, cut.steps), entries, stops, own ? shared : cut.cut->around.at.stop, false,
                                                          own ? std::nullopt : std::optional(shared + 1));
        ++runs;
        restarts += r.restarts + r.rootRestarts;
        if (r.bad) failed(g, cut.steps, "restarts", *r.bad);
      } catch (const std::exception& e) {
        failed(g, cut.steps, "restarts", std::string("the walk failed: ") + e.what());
      }
    });
  });
  std::cout << "restarts, " << shardText(GetParam()) << ": " << runs << " runs, " << restarts << " restarts, " << leftOut << " cut runs left out (no stop in their last stop's frames), "
            << failed.size() << " failed, " << secondsSince(started) << " s\n";
  EXPECT_EQ(failed.size(), 0u) << failed.text(60, 8);
  // One in a hundred, and ten at least over the shards: a few programs' runs may all be so.
  const std::size_t atLeast = (10 + GetParam().count - 1) / GetParam().count;
  EXPECT_LE(leftOut.load(), std::max<std::size_t>(runs.load() / 100, atLeast)) << leftOut << " cut runs left out of " << runs;
}

// ---- the recording against the eager collection ----

namespace core = tarvek::debugger::core;
namespace mi = tarvek::michelson;
namespace ti = tarvek::michelson::typed;
namespace tc = tarvek::michelson::type_check;
namespace adapter = tarvek::debugger::dap;

// A snapshot's texts, and the cell its stack names.
std::string snapshotText(const core::SnapshotP& s) {
  const core::NamedCell named = core::snapshotVisibleStack(*s).second;
  return util::show(*s) + "\n" + core::displayInterpretSnapshot(*s) + "\nnamed " +
         (named ? std::to_string(named->first) + " " + named->second : std::string("none"));
}
// A snapshot's navigation info: the run's end, the level, the frames, the location, the start of a
// frame's code, a passed snapshot.
std::string infoText(const core::NavInfo& n) {
  return std::to_string(n.end) + "/" + std::to_string(n.level) + "/" + std::to_string(n.frames) + "/" +
         (n.location ? core::displaySourceLocation(*n.location) : "-") + "/" + std::to_string(n.output) + (n.start ? "/start" : "") +
         (n.passed ? "/passed" : "");
}

// The launch's run recorded as the adapter records it, and collected eagerly: the first snapshot
// where their navigation info or their texts differ (the final one included), or nothing.
std::optional<std::string> recordingMismatch(const std::string& launch) {
  auto prepared = adapter::prepareLaunch(adapter::LazyJson{util::parseJson(launch).value()});
  if (!prepared) return "the launch is refused";
  const auto& args = prepared.value();
  const std::string path = util::absolutePathText(*args.programTarvekLaunchRequestArguments);
  const mi::MichelsonSource source{mi::parser::MSFile{path}};
  auto text = adapter::readContractFile(path);
  if (!text) return "the file is not read";
  auto contract = mi::parseExpandContract(source, text.value());
  auto parameter = mi::parseExpandValue(core::valueSource(core::ValueOrigin::Parameter), *args.parameterTarvekLaunchRequestArguments);
  auto storage = mi::parseExpandValue(core::valueSource(core::ValueOrigin::Storage), *args.storageTarvekLaunchRequestArguments);
  auto nameType = adapter::parseNameType(args.entrypointOrOnChainViewTarvekLaunchRequestArguments);
  if (!contract || !parameter || !storage || !nameType) return "the launch does not parse";
  auto checked = tc::typeCheckContract(contract.value(), core::debuggerTypeCheckOptions);
  if (!checked) return "the contract does not typecheck";
  std::shared_ptr<const ti::Contract> typed = checked.value();
  auto typedStorage = tc::typeCheckValue(typed->storageScope.sing, storage.value(), core::debuggerTypeCheckOptions);
  if (!typedStorage) return "the storage does not typecheck";
  auto env = std::make_shared<const mi::ContractEnv>(
      adapter::buildContractEnv(args.contractEnvTarvekLaunchRequestArguments, typed, typedStorage.value()));
  const tc::OriginatedContracts none;
  std::optional<core::Tape<core::SnapshotP>> recorded, eager;
  if (const auto* e = std::get_if<adapter::EntrypointName>(&nameType.value())) {
    auto call = ti::entrypointCallByName(typed->paramScope, e->name, typed->cParamNotes);
    if (!call) return "no such entrypoint";
    auto argument = tc::typeCheckValueWithContracts(&none, call->argScope.sing, parameter.value(), core::debuggerTypeCheckOptions);
    if (!argument) return "the parameter does not typecheck";
    recorded = core::collectContractSnapshots(source, typed, call->call, argument.value(), typedStorage.value(), env);
    eager = core::collectContractSnapshotsEagerly(source, typed, call->call, argument.value(), typedStorage.value(), env);
  } else {
    const ti::SomeView* view = mi::internal::findViewByName(std::get<adapter::ViewName>(nameType.value()).name, typed->cViews);
    if (!view) return "no such view";
    auto argument = tc::typeCheckValueWithContracts(&none, ti::notesToT((*view)->vArgument), parameter.value(), core::debuggerTypeCheckOptions);
    if (!argument) return "the view's argument does not typecheck";
    recorded = core::collectViewSnapshots(source, view->view, argument.value(), typedStorage.value(), env);
    eager = core::collectViewSnapshotsEagerly(source, view->view, argument.value(), typedStorage.value(), env);
  }
  const std::size_t count = eager->snapshotsAhead() + 1, got = recorded->snapshotsAhead() + 1;
  for (std::size_t k = 0;; ++k) {
    const std::string wantInfo = infoText(eager->currentInfo()), gotInfo = infoText(recorded->currentInfo());
    if (wantInfo != gotInfo)
      return "snapshot " + std::to_string(k) + " of " + std::to_string(count) + ": the recording's navigation info is " + gotInfo +
             ", the eager collection's " + wantInfo;
    const std::string want = snapshotText(eager->current()), shown = snapshotText(recorded->current());
    if (want != shown)
      return "snapshot " + std::to_string(k) + " of " + std::to_string(count) + ": the recording's is\n" + shown + "\nthe eager collection's\n" + want;
    const bool more = eager->forward();
    if (more != recorded->forward())
      return "the recording holds " + std::to_string(got) + " snapshots, the eager collection " + std::to_string(count);
    if (!more) return std::nullopt;
  }
}

// Every run, whole and at every budget, recorded as the adapter records it: each snapshot rebuilt
// from the recording, its navigation info and its texts, is the eager collection's, the final
// one included (where a frame's first macro or block ends the run too).
TEST_F(GeneratedRuns, TheRecordingOfEveryRunIsTheEagerCollection) {
  const auto started = std::chrono::steady_clock::now();
  Report failed;
  std::size_t runs = 0;
  forBatches([&](const Batch& batch) {
    const std::vector<Generated>& table = batch.programs();
    std::vector<std::pair<std::size_t, std::optional<std::uint64_t>>> jobs;
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (!table[i].problem.empty()) continue;
      jobs.emplace_back(i, std::nullopt);
      for (std::uint64_t b : budgets(table[i].steps)) jobs.emplace_back(i, b);
    }
    runs += jobs.size();
    std::atomic<std::size_t> next{0};
    walk::onWalkThreads([&] {
      for (std::size_t j; (j = next++) < jobs.size();) {
        const auto& [i, steps] = jobs[j];
        try {
          if (auto bad = recordingMismatch(launchOf(table[i], steps))) failed(table[i], steps, "recording", *bad);
        } catch (const std::exception& e) {
          failed(table[i], steps, "recording", std::string("the collection failed: ") + e.what());
        }
      }
    });
  });
  std::cout << "recordings: " << runs << " runs, " << failed.size() << " failed, " << secondsSince(started) << " s\n";
  EXPECT_EQ(failed.size(), 0u) << failed.text(60, 8);
}

// The text an instruction stands in from a stop's position: from its first character up to the
// `;` or the `}` that ends it (its blocks inside), as byte offsets; none where no text is there.
std::optional<std::pair<std::size_t, std::size_t>> instructionText(const std::string& text, std::int64_t line, std::int64_t column) {
  if (line < 1 || column < 1) return std::nullopt;
  const std::size_t start = walk::lineStart(text, static_cast<std::uint64_t>(line - 1));
  if (start == std::string::npos || start + static_cast<std::size_t>(column - 1) >= text.size()) return std::nullopt;
  const std::size_t from = start + static_cast<std::size_t>(column - 1);
  std::size_t at = from;
  for (int depth = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      at = text.find('"', at + 1);
      if (at == std::string::npos) return std::pair{from, text.size()};
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth-- == 0) break;
    } else if (c == ';' && depth == 0) {
      break;
    }
  }
  return std::pair{from, at};
}
// Whether a stop stands inside that text.
bool standsIn(const std::string& text, const walk::Stop& s, std::pair<std::size_t, std::size_t> span) {
  if (s.line < 1 || s.column < 1) return false;
  const std::size_t start = walk::lineStart(text, static_cast<std::uint64_t>(s.line - 1));
  if (start == std::string::npos) return false;
  const std::size_t at = start + static_cast<std::size_t>(s.column - 1);
  return at >= span.first && at < span.second;
}

// A run that a bound on the value bytes fails, against the same run with no bound, on their stops
// alone: it shows every stop of the run with no bound up to the end of the instruction that fails
// (before the first stop that stands after it: outside its text, in no frame it opened), then its
// exception stop, which shows the stop at that instruction.
std::optional<std::string> valueLimitMismatch(const std::string& program, const walk::Stops& limited, const walk::Stops& unlimited) {
  if (!limited.launchError.empty() || !unlimited.launchError.empty()) return "the launch failed: " + limited.launchError + unlimited.launchError;
  const std::vector<walk::Stop>& a = limited.stops;
  const std::vector<walk::Stop>& b = unlimited.stops;
  if (a.empty() || a.back().reason != "exception" || a.back().text.find("Value size limit") == std::string::npos)
    return "the bound does not end the run at an exception stop of the value limit" + (a.empty() ? std::string() : ": \"" + a.back().text + "\"");
  const std::size_t n = a.size() - 1;
  const walk::Stop& failure = a.back();
  std::optional<std::size_t> shown;
  for (std::size_t k = n; k-- > 0 && !shown;)
    if (walk::sameTrace(a[k], failure)) shown = k;
  if (!shown) return walk::where(n, failure) + ": the exception stop stands where no stop before it does";
  if (a[*shown].stack != failure.stack || a[*shown].names != failure.names)
    return walk::where(n, failure) + ": shows " + walk::listText(failure.stack) + " " + walk::namesText(failure.names) + ", the stop it stands for (" +
           walk::where(*shown, a[*shown]) + ") " + walk::listText(a[*shown].stack) + " " + walk::namesText(a[*shown].names);
  const std::int64_t reference = failure.frames.empty() ? 0 : failure.frames.front().sourceReference;
  const auto source = limited.sourceTexts.find(reference);
  const std::string& text = reference == 0 ? program : source == limited.sourceTexts.end() ? program : source->second;
  const auto span = instructionText(text, failure.line, failure.column);
  if (!span) return walk::where(n, failure) + ": no instruction there";
  // The first stop of the run with no bound after the instruction that fails.
  std::size_t after = b.size();
  for (std::size_t k = *shown + 1; k < b.size() && after == b.size(); ++k)
    if (b[k].reason != "step" || b[k].totalFrames < failure.totalFrames ||
        (b[k].totalFrames == failure.totalFrames && !standsIn(text, b[k], *span)))
      after = k;
  for (std::size_t k = 0; k < std::min(n, after); ++k) {
    if (k >= b.size()) break;
    if (!walk::sameTrace(a[k], b[k]))
      return walk::where(k, a[k]) + " " + walk::framesText(a[k].frames) + ": the run with no bound shows " + walk::where(k, b[k]) + " " +
             walk::framesText(b[k].frames);
    if (auto d = walk::stopDifference(a[k], b[k])) return walk::where(k, a[k]) + ": not the run with no bound's stop " + std::to_string(k) + ": " + *d;
  }
  if (n != after)
    return "shows " + std::to_string(n) + " stops before its exception stop " + walk::where(n, failure) + ", the run with no bound " +
           std::to_string(after) + " up to the end of the instruction that fails" +
           (after < b.size() ? " (then " + walk::where(after, b[after]) + ")" : std::string()) +
           (n < after && n < b.size() ? "; its stop " + std::to_string(n) + " is " + walk::where(n, b[n]) : std::string());
  return std::nullopt;
}

// A run's stops against the names the plain run gives their cells where it can tell them (see
// oracle::Tracker::exactNames): a block's name on the value it gave it, where that value still
// stands; a call's argument at its first stop; none else. The first stop that names otherwise, or
// nothing; `checked` counts the stops compared, `named` those naming a cell, by the name.
std::optional<std::string> exactNamesMismatch(const walk::Walked& w, std::size_t& checked, std::map<std::string, std::size_t>& named) {
  const std::vector<oracle::Entry>& entries = w.oracle.entries;
  const std::vector<walk::Stop>& stops = w.stops.stops;
  for (std::size_t k = 0; k < stops.size() && k < entries.size(); ++k) {
    const walk::Stop& s = stops[k];
    const oracle::Entry& e = entries[k];
    if (s.reason == "exception" || (w.stops.ended && k + 1 == stops.size()) || !e.exact.known) continue;
    if (walk::shownOf(e.stack) != s.stack) continue;  // the stops' own check tells of it
    ++checked;
    std::vector<std::string> want = walk::cellNames(s.names.size());
    if (e.exact.named && e.exact.named->first < want.size()) {
      want[e.exact.named->first] = e.exact.named->second;
      ++named[e.exact.named->second];
    }
    if (s.names != want)
      return walk::where(k, s) + " (" + e.what + "): the cells are named " + walk::namesText(s.names) + ", the run names them " + walk::namesText(want);
  }
  return std::nullopt;
}

// Every stop of every whole run names its cells as the plain run does where it can tell (see
// exactNamesMismatch): a name passes through braced blocks, the exits of branches and DIPs and the
// ends of macros that run nothing after the code written in them, and goes with the value it
// names (a call's return, the pair a MAP_C[AD]+R builds, a loop's next turn, the list a MAP builds).
TEST_F(GeneratedRuns, EveryStopNamesItsCellsAsThePlainRunBindsThem) {
  const auto started = std::chrono::steady_clock::now();
  Report failed;
  std::atomic<std::size_t> runs{0}, checked{0};
  std::map<std::string, std::size_t> named;
  std::mutex lock;
  forBatches([&](const Batch& batch) {
    const std::vector<Generated>& table = batch.programs();
    onPrograms(batch, [&](std::size_t i) {
      std::size_t c = 0;
      std::map<std::string, std::size_t> n;
      if (auto bad = exactNamesMismatch(batch.wholes()[i].walked, c, n)) failed(table[i], std::nullopt, "names", *bad);
      ++runs;
      checked += c;
      std::lock_guard<std::mutex> hold(lock);
      for (const auto& [name, count] : n) named[name] += count;
    });
  });
  std::string names;
  for (const auto& [name, count] : named) names += " " + name + " " + std::to_string(count);
  std::cout << "names: " << runs << " runs, " << checked << " stops compared, naming a cell:" << names << "; " << failed.size() << " failed, "
            << secondsSince(started) << " s\n";
  EXPECT_EQ(failed.size(), 0u) << failed.text(60, 8);
  // Every name a block gives, at some stop of the suite's own programs.
  if (std::getenv("TARVEK_GENERATED_SEEDS")) return;
  for (const char* name : {"Some", "Left", "Right", "Cons", "Iter", "LoopLeft", "Map", "Exec"})
    EXPECT_GT(named[name], 0u) << "no stop names a cell " << name;
}

// The names check on contracts written by hand: each names a cell at the stops `named` counts,
// and the plain run binds the names as the adapter shows them. A loop's turn takes the top of what
// its body left, a value named below it stays (one cell further down under ITER's rest); the pair
// a MAP_C[AD]+R builds is unnamed, a cell below it keeps its name.
TEST_F(GeneratedRuns, TheNamesCheckBindsTheHandContractsAsTheAdapterShowsThem) {
  struct Row {
    const char* name;
    std::string code;  // on line 4, the parameter 3 on top
    std::size_t named;  // the stops compared that name a cell
  };
  const std::vector<Row> rows = {
      {"MAP ending in a DIP", "DUP ; PUSH (list int) { 1 ; 2 } ; MAP { DIP { SOME ; IF_NONE { PUSH int 0 } {} } } ; DROP ; DROP", 2},
      {"LOOP_LEFT ending in a DIP", "DUP ; PUSH int 0 ; LEFT int ; LOOP_LEFT { RIGHT int ; DIP { SOME ; ASSERT_SOME } } ; DROP ; DROP", 1},
      {"LOOP ending in a DIP", "DUP ; PUSH bool True ; LOOP { PUSH bool False ; DIP { SOME ; ASSERT_SOME } } ; DROP", 1},
      {"ITER ending in a DIP", "DUP ; PUSH (list int) { 1 ; 2 } ; ITER { ADD ; DIP { SOME ; ASSERT_SOME } } ; DROP", 2},
      {"ITER ending in an empty branch", "PUSH (list int) { 1 ; 2 } ; ITER { ADD ; SOME ; IF_NONE { PUSH int 0 } {} }", 0},
      {"LOOP ending in ASSERT_SOME", "PUSH bool True ; LOOP { PUSH (option bool) (Some False) ; ASSERT_SOME }", 0},
      {"MAP_CAR ending in a DIP", "DUP ; PUSH (pair int int) (Pair 4 5) ; MAP_CAR { DIP { SOME ; ASSERT_SOME } } ; DROP ; DROP", 1},
      {"MAP_CDR ending in a DIP", "DUP ; PUSH (pair int int) (Pair 4 5) ; MAP_CDR { DIP { SOME ; IF_NONE { PUSH (pair int int) (Pair 0 0) } {} } } ; DROP ; DROP", 0},
      {"MAP_CDR ending in a DIP 2", "DUP ; PUSH (pair int int) (Pair 4 5) ; MAP_CDR { DIP 2 { SOME ; ASSERT_SOME } } ; DROP ; DROP", 1},
      {"MAP_CDR ending in nested DIPs", "DUP ; PUSH (pair int int) (Pair 4 5) ; MAP_CDR { DIP { DIP { SOME ; IF_NONE { PUSH int 0 } {} } } } ; DROP ; DROP", 1},
      {"MAP_CDDR ending in a DIIP", "DUP ; PUSH (pair int (pair int int)) (Pair 4 (Pair 5 6)) ; MAP_CDDR { DIIP { SOME ; ASSERT_SOME } } ; DROP ; DROP", 1},
  };
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_names_hand_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "names.tz").string();
  for (const Row& row : rows) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "parameter int;\nstorage int;\ncode { CAR ;\n       " << row.code
                                                            << " ;\n       NIL operation ; PAIR }";
    const std::string launch = R"({"program":)" + util::encodeCompact(Json(file)) +
                               R"(,"parameter":"3","storage":"0","contractEnv":{"now":"2020-01-01T00:00:00Z"}})";
    const walk::Walked w = walk::walkLaunch(launch, kMaxStops);
    ASSERT_FALSE(w.mismatch) << row.name << ": " << *w.mismatch;
    std::size_t checked = 0;
    std::map<std::string, std::size_t> named;
    EXPECT_EQ(exactNamesMismatch(w, checked, named), std::nullopt) << row.name;
    std::size_t n = 0;
    for (const auto& [name, count] : named)
      if (name != "Iter" && name != "Map" && name != "LoopLeft") n += count;
    EXPECT_EQ(n, row.named) << row.name << ": the stops naming a cell a block past the loop's own gave";
    EXPECT_EQ(checked + 1, w.stops.stops.size()) << row.name << ": every stop but the last compared";
  }
  fs::remove_all(dir);
}

// Every program launched with a bound on the value bytes that fails it (a program's own bound,
// one in six, and the bound under which the MAP_C[AD]+R opening the code fails in its own code,
// every other program): its stops against the run with no bound (see valueLimitMismatch); the
// latter runs against the plain run's too.
TEST_F(GeneratedRuns, ARunPastTheValueLimitShowsTheUnboundRunsStopsUpToWhereItFails) {
  const auto started = std::chrono::steady_clock::now();
  Report failed;
  std::atomic<std::size_t> runs{0}, inMacros{0};
  forBatches([&](const Batch& batch) {
    const std::vector<Generated>& table = batch.programs();
    onPrograms(batch, [&](std::size_t i) {
      const Generated& g = table[i];
      if (!g.maxValueBytes && !g.macroLimit) return;
      try {
        const walk::Stops& whole = batch.wholes()[i].walked.stops;
        std::optional<walk::Stops> unbound;
        auto unlimited = [&]() -> const walk::Stops& {
          if (!g.maxValueBytes) return whole;
          if (!unbound) unbound = walk::driveAdapter(launchBounded(g, std::nullopt), kMaxStops);
          return *unbound;
        };
        if (g.maxValueBytes && g.whole.failure && g.whole.failure->find("Value size limit") != std::string::npos) {
          ++runs;
          if (auto bad = valueLimitMismatch(g.program.text, whole, unlimited())) failed(g, std::nullopt, "value limit", *bad);
        }
        if (!g.macroLimit) return;
        const std::string launch = launchBounded(g, g.macroLimit);
        const walk::Walked w = walk::walkLaunch(launch, kMaxStops);
        ++runs;
        const oracle::Run& o = w.oracle;
        std::string word;
        for (std::uint64_t c = 0; c < 5; ++c) word += oracle::charAt(o, oracle::Place{o.failLine, o.failColumn + c, o.failAround.at.origin, 0});
        if (!o.failure || o.failure->find("Value size limit") == std::string::npos || word != "MAP_C")
          return failed(g, std::nullopt, "value limit " + std::to_string(*g.macroLimit),
                        "the bound fails no MAP_C[AD]+R's own code: " + o.failure.value_or("the run ends"));
        ++inMacros;
        if (w.mismatch) failed(g, std::nullopt, "value limit " + std::to_string(*g.macroLimit) + " stops", *w.mismatch);
        std::size_t c = 0;
        std::map<std::string, std::size_t> n;
        if (auto bad = exactNamesMismatch(w, c, n)) failed(g, std::nullopt, "value limit " + std::to_string(*g.macroLimit) + " names", *bad);
        if (auto bad = valueLimitMismatch(g.program.text, w.stops, unlimited()))
          failed(g, std::nullopt, "value limit " + std::to_string(*g.macroLimit), *bad);
      } catch (const std::exception& e) {
        failed(g, std::nullopt, "value limit", std::string("the walk failed: ") + e.what());
      }
    });
  });
  std::cout << "value limits: " << runs << " runs, " << inMacros << " failing in a MAP_C[AD]+R's own code, " << failed.size() << " failed, "
            << secondsSince(started) << " s\n";
  EXPECT_EQ(failed.size(), 0u) << failed.text(60, 8);
  if (!std::getenv("TARVEK_GENERATED_SEEDS")) {
    EXPECT_GT(inMacros.load(), 0u);
  }
}

// Whether two runs stop alike: the same stops (the exception stop's text aside, but for the place
// it names).
bool sameStops(const walk::Stops& a, const walk::Stops& b) {
  if (a.stops.size() != b.stops.size()) return false;
  for (std::size_t k = 0; k < a.stops.size(); ++k)
    if (a.stops[k].reason != b.stops[k].reason || walk::stopDifference(a.stops[k], b.stops[k])) return false;
  return a.stops.empty() || walk::textPosition(a.stops.back().text) == walk::textPosition(b.stops.back().text);
}

// A run that passes its recordingLimit ends as a run the step budget cuts: every recordingLimit
// from 0 up, in steps of kRecordingStep bytes, until the run ends, stops as the program's run cut
// at some budget does, its exception stop's text aside; and a larger limit never cuts at a
// smaller budget. With no oracle: the budgets' runs are the adapter's own.
constexpr std::uint64_t kRecordingStep = 24;
TEST_P(GeneratedRuns, ARunPastItsRecordingLimitStopsAsARunTheBudgetCuts) {
  const ShardScope scope(GetParam());
  const auto started = std::chrono::steady_clock::now();
  Report failed;
  std::atomic<std::size_t> runs{0};
  forBatches([&](const Batch& batch) {
    const std::vector<Generated>& table = batch.programs();
    // One program in share() of each shard's.
    auto taken = [&](std::size_t i) { return (batch.index() * kBatch + i) / kShards % share() == 0; };
    const std::vector<CutRun> cuts = batch.cutRunsOf(taken);
    onPrograms(batch, [&](std::size_t i) {
      const Generated& g = table[i];
      if (!taken(i)) return;
      // The program's runs cut by the budget, by budget (the cut runs stand in the programs' order).
      std::vector<const CutRun*> byBudget;
      const auto [from, to] = std::equal_range(cuts.begin(), cuts.end(), CutRun{i, 0, {}, {}, {}, {}},
                                               [](const CutRun& a, const CutRun& b) { return a.program < b.program; });
      for (auto c = from; c != to; ++c)
        if (c->error.empty()) byBudget.push_back(&*c);
      std::uint64_t budget = 0;
      for (std::uint64_t limit = 0;; limit += kRecordingStep) {
        const walk::Stops r = walk::driveAdapter(launchOf(g, std::nullopt, limit), kMaxStops);
        ++runs;
        if (!r.launchError.empty()) {
          failed(g, std::nullopt, "recording limit " + std::to_string(limit), "the launch failed: " + r.launchError);
          return;
        }
        if (r.stops.empty() || r.stops.back().reason != "exception" || !walk::recordingBudgetFailure(r.stops.back().text)) {
          if (!sameStops(r, batch.wholes()[i].walked.stops))
            failed(g, std::nullopt, "recording limit " + std::to_string(limit), "the run the limit lets end is not the whole run");
          return;
        }
        auto same = std::find_if(byBudget.begin(), byBudget.end(), [&](const CutRun* c) { return c->steps >= budget && sameStops(r, c->stops); });
        if (same == byBudget.end()) {
          const bool earlier = std::any_of(byBudget.begin(), byBudget.end(), [&](const CutRun* c) { return sameStops(r, c->stops); });
          const std::size_t last = r.stops.size() >= 2 ? r.stops.size() - 2 : 0;
          failed(g, std::nullopt, "recording limit " + std::to_string(limit),
                 earlier ? "stops as a budget smaller than " + std::to_string(budget) + ", where a smaller limit cut it, does"
                         : "stops as no budget does; its last stop " + walk::where(last, r.stops[last]));
          return;
        }
        budget = (*same)->steps;
      }
    });
  });
  std::cout << "recording limits, " << shardText(GetParam()) << ": " << runs << " runs, " << failed.size() << " failed, " << secondsSince(started) << " s\n";
  EXPECT_EQ(failed.size(), 0u) << failed.text(60, 8);
}

}  // namespace generated_runs_test
}  // namespace
}  // namespace tarvek::test::dap
