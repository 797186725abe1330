// The compact recording of a run against the eager collection: every snapshot rebuilt from a
// checkpoint, walked forward and back, equals the one the eager collector held, and a rebuild
// that does not repeat the recorded run is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

#include "../michelson/interpret_test_util.hpp"
#include "tarvek/debugger/core/collector.hpp"
#include "tarvek/debugger/dap/contract_env.hpp"
#include "tarvek/michelson/internal/views_set.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/util/internal_error.hpp"

namespace {
namespace collector_rebuild_test {

using namespace tarvek::debugger::core;
namespace m = tarvek::michelson;
namespace mt = tarvek::michelson::testing;
namespace t = tarvek::michelson::typed;
namespace tc = tarvek::michelson::type_check;

const MichelsonSource kSrc = MichelsonSource(m::parser::MSFile{"c.tz"});

const char* kCountdown =
    "parameter nat; storage nat;\n"
    "code { UNPAIR; LEFT nat;\n"
    "       LOOP_LEFT { DUP; INT; EQ; IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } };\n"
    "       ADD; NIL operation; PAIR }\n";
const char* kEndlessLoop =
    "parameter unit; storage unit;\n"
    "code { DROP; PUSH bool True; LOOP { PUSH bool True }; UNIT; NIL operation; PAIR }\n";
const char* kRecursion =
    "parameter nat; storage nat;\n"
    "code { UNPAIR;\n"
    "       LAMBDA_REC nat nat { DUP; INT; EQ;\n"
    "                            IF { DROP 2; PUSH nat 0 } { PUSH nat 1; SWAP; SUB; ABS; EXEC; PUSH nat 1; ADD } };\n"
    "       SWAP; EXEC; ADD; NIL operation; PAIR }\n";
// A loop run at the bottom of a recursion: checkpoints taken over a deep control stack, and
// rebuilds that unwind it.
const char* kLoopAtTheBottom =
    "parameter nat; storage nat;\n"
    "code { UNPAIR;\n"
    "       LAMBDA_REC nat nat { DUP; INT; EQ;\n"
    "                            IF { DROP 2; PUSH nat 800; LEFT nat;\n"
    "                                 LOOP_LEFT { DUP; INT; EQ; IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } } }\n"
    "                               { PUSH nat 1; SWAP; SUB; ABS; EXEC; PUSH nat 1; ADD } };\n"
    "       SWAP; EXEC; ADD; NIL operation; PAIR }\n";
// Each call keeps cells below it: a DIP frame with its hidden cell, and a lambda call with cells
// under its argument.
const char* kRecursionKeepingCells =
    "parameter nat; storage nat;\n"
    "code { UNPAIR;\n"
    "       LAMBDA_REC nat nat { DUP; INT; EQ;\n"
    "                            IF { DROP 2; PUSH nat 0 }\n"
    "                               { DUP; DIP { DUP; PUSH nat 1; SWAP; SUB; ABS; DIG 2; SWAP; EXEC; ADD }; ADD } };\n"
    "       SWAP; EXEC; ADD; NIL operation; PAIR }\n";
// A MAP over a list and a loop at the bottom of a recursion deep enough for checkpoints on the way down.
const char* kMapAndLoopAtTheBottom =
    "parameter nat; storage nat;\n"
    "code { UNPAIR;\n"
    "       LAMBDA_REC nat nat { DUP; INT; EQ;\n"
    "                            IF { DROP 2; NIL nat; PUSH nat 2; CONS; PUSH nat 3; CONS; MAP { PUSH nat 1; ADD };\n"
    "                                 DROP; PUSH nat 150; LEFT nat;\n"
    "                                 LOOP_LEFT { DUP; INT; EQ; IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } } }\n"
    "                               { PUSH nat 1; SWAP; SUB; ABS; EXEC; PUSH nat 1; ADD } };\n"
    "       SWAP; EXEC; ADD; NIL operation; PAIR }\n";
const char* kFailsAfterALoop =
    "parameter nat; storage nat;\n"
    "code { UNPAIR; LEFT nat;\n"
    "       LOOP_LEFT { DUP; INT; EQ; IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } };\n"
    "       DIP { PUSH int 3 }; PAIR; FAILWITH }\n";
// The failing instruction's stop names a cell a DIP's assertion gave: so does the failure.
const char* kFailsNamingACell =
    "parameter nat; storage nat;\n"
    "code { UNPAIR; LEFT nat;\n"
    "       LOOP_LEFT { DUP; INT; EQ; IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } };\n"
    "       DIP { SOME; ASSERT_SOME }; FAILWITH }\n";
// The list of the `count` whole numbers from `first` on, as a value's text.
std::string intList(int first, int count) {
  std::string list = "{";
  for (int i = first; i < first + count; ++i) list += (i > first ? "; " : "") + std::to_string(i);
  return list + "}";
}
// A macro whose input ASSERT_SOME named, in every turn of a loop over 0 to 599, a cell below it:
// a budget of 12011 runs out in the macro's own code after the code written in it.
const char* kNamedMacroInput =
    "parameter (list int); storage int;\n"
    "code { CAR; DUP; PUSH (pair int int) (Pair 4 5); SWAP;\n"
    "       ITER { DROP; SOME; ASSERT_SOME; MAP_CAR { PUSH int 1; ADD } };\n"
    "       CAR; SWAP; DROP; NIL operation; PAIR }\n";
const char* kFrames =
    "parameter (list int); storage int;\n"
    "code { UNPAIR;\n"
    "       LAMBDA int int { DUP; DIP { PUSH int 3; MUL }; ADD };\n"
    "       SWAP;\n"
    "       MAP { DIP { DUP }; EXEC };\n"
    "       DIP { DROP };\n"
    "       ITER { DIP 1 { PUSH int 1; ADD }; ADD };\n"
    "       NIL operation; PAIR }\n";
// A lambda and a view whose first instruction fails, after a loop: the failure is the first
// record of their code.
const char* kLambdaFailsAtOnceAfterALoop =
    "parameter nat; storage nat;\n"
    "code { UNPAIR; LEFT nat;\n"
    "       LOOP_LEFT { DUP; INT; EQ; IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } };\n"
    "       LAMBDA nat nat { FAILWITH }; SWAP; EXEC; ADD; NIL operation; PAIR }\n";
const char* kViewFailsAtOnceAfterALoop =
    "parameter nat; storage unit;\n"
    "view \"v\" nat nat { FAILWITH };\n"
    "code { CAR; LEFT nat;\n"
    "       LOOP_LEFT { DUP; INT; EQ; IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } };\n"
    "       SELF_ADDRESS; SWAP; VIEW \"v\" nat; ASSERT_SOME; DROP; UNIT; NIL operation; PAIR }\n";
const char* kViews =
    "parameter nat; storage unit;\n"
    "view \"down\" nat nat { CAR; DUP; INT; EQ;\n"
    "                       IF { } { PUSH nat 1; SWAP; SUB; ABS; SELF_ADDRESS; SWAP; VIEW \"down\" nat; ASSERT_SOME;\n"
    "                                PUSH nat 1; ADD } };\n"
    "code { CAR; SELF_ADDRESS; SWAP; VIEW \"down\" nat; ASSERT_SOME; DROP; UNIT; NIL operation; PAIR }\n";
const char* kGrowing =
    "parameter nat; storage string;\n"
    "code { UNPAIR; LEFT nat;\n"
    "       LOOP_LEFT { DUP; INT; EQ; IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; DIP { PUSH string \"ab\"; CONCAT }; LEFT nat } };\n"
    "       DROP; NIL operation; PAIR }\n";

// A lambda made by UNPACK calls a lambda written in the file n times, then fails: the failure
// stands at the EXEC that runs it.
const char* kUnpackedCallsThenFails =
    "parameter nat; storage int;\n"
    "code { CAR;\n"
    "  PUSH (lambda (pair nat (lambda int int)) int) { UNPAIR ; PUSH bool True ;\n"
    "    LOOP { DIP { DUP } ; SWAP ; PUSH int 1 ; EXEC ; DROP ; PUSH nat 1 ; SWAP ; SUB ; ISNAT ;\n"
    "           IF_NONE { PUSH nat 0 ; PUSH bool False } { PUSH bool True } } ; FAILWITH };\n"
    "  PACK ; UNPACK (lambda (pair nat (lambda int int)) int) ; ASSERT_SOME ;\n"
    "  SWAP ; LAMBDA int int { PUSH int 2 ; MUL } ; SWAP ; PAIR ; EXEC ; NIL operation ; PAIR }";

struct Program {
  t::InstrP code;
  SomeStack initial;
  std::string root;
  std::shared_ptr<const m::ContractEnv> env;
};

// The contract's code on (parameter, storage), or its view's code on (argument, storage), in
// the environment a launch builds, with the budgets set.
Program contractRun(const char* text, const char* parameter, const char* storage, std::uint64_t steps,
                std::uint64_t runBytes = tarvek::util::limits::kDefaultMaxRunBytes, const char* view = nullptr) {
  auto parsed = m::parseExpandContract(kSrc, text);
  EXPECT_TRUE(parsed) << text;
  auto st = m::parseExpandValue(kSrc, storage);
  auto checked = tc::typeCheckContractWithStorage(parsed.value(), st.value(), tc::defaultTypeCheckOptions);
  EXPECT_TRUE(checked) << text;
  const auto& c = checked.value().contract;
  m::ContractEnv env = tarvek::debugger::dap::buildContractEnv(std::nullopt, c, checked.value().storage);
  env.envStepBudget = m::RemainingSteps{steps};
  env.envValueBudget.maxRunBytes = runBytes;
  auto p = m::parseExpandValue(kSrc, parameter);
  t::InstrP code = c->cCode;
  t::T argType = c->paramScope.sing;
  std::string root = "code";
  if (view) {
    const t::SomeView* v = m::internal::findViewByName(m::internal::ViewName{view}, c->cViews);
    EXPECT_TRUE(v);
    code = (*v)->vCode;
    argType = t::notesToT((*v)->vArgument);
    root = "view";
  }
  auto arg = tc::typeCheckValue(argType, p.value(), tc::defaultTypeCheckOptions);
  EXPECT_TRUE(arg) << parameter;
  return Program{code, m::push(t::VPair(arg.value(), checked.value().storage), nullptr), root,
             std::make_shared<const m::ContractEnv>(std::move(env))};
}

// PUSH bool True; LOOP { PRINT "n = {top}"; PUSH int -1; ADD; DUP; NEQ } on n: a log line per turn.
Program printingRun(long long n) {
  t::InstrP print = t::Ext(t::ExtInstr{t::ExtInstrKind::PRINT, t::PrintComment{{std::string("n = "), t::StackRef{tarvek::util::peanoNatural(0)}}}});
  t::InstrP dup = t::AnnDUP(t::DupableScope{t::TInt()}, t::defaultAnns(t::InstrOp::AnnDUP));
  t::InstrP body = mt::seqOf({mt::at(1, 2, print), mt::at(1, 4, mt::pushInt(-1)), mt::at(1, 6, mt::addIntInt()),
                              mt::at(1, 8, dup), mt::at(1, 10, mt::unary(t::InstrOp::AnnNEQ, t::ArithMarker::Neq, t::TInt()))});
  t::InstrP code = t::Seq(mt::at(0, 0, mt::pushBool(true)), mt::at(1, 0, t::LOOP(body)));
  return Program{code, m::stackFromValues({t::VInt(t::Integer(static_cast<long>(n)))}), "code", std::make_shared<const m::ContractEnv>(mt::testEnv(1000000))};
}

// A snapshot's texts, and the cell its stack names (a failure's, the one the stop before names).
std::string text(const SnapshotP& s) {
  const NamedCell named = snapshotVisibleStack(*s).second;
  return tarvek::util::show(*s) + "\n" + displayInterpretSnapshot(*s) + "\nnamed " +
         (named ? std::to_string(named->first) + " " + named->second : std::string("none"));
}
std::string text(const NavInfo& n) {
  return std::to_string(n.end) + "/" + std::to_string(n.level) + "/" + std::to_string(n.frames) + "/" +
         (n.location ? displaySourceLocation(*n.location) : "-") + "/" + std::to_string(n.output) + (n.start ? "/start" : "") +
         (n.passed ? "/passed" : "");
}
// What a history derives of a failed run: the stop its failure shows, and the snapshot the final
// one stands for.
std::string failureText(const Tape<SnapshotP>& t) {
  Tape<SnapshotP> end = t;
  while (end.forward()) {
  }
  const auto* failed = std::get_if<InterpretFailedArg>(&end.current()->issStatus);
  if (!failed) return "no failure";
  return "shows " + std::to_string(end.history()->shownStop()) + ", stands for " +
         (failed->ifaStandsFor ? std::to_string(*failed->ifaStandsFor) : std::string("none"));
}

struct Case {
  const char* name;
  std::function<Program()> run;
  std::uint64_t recordingLimit = tarvek::util::limits::kDefaultRecordingLimit;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One test a run, so that the runs are checked side by side.
const std::vector<Case> kRebuildCases = {
  {"a countdown loop", [] { return contractRun(kCountdown, "400", "0", 100000); }},
  {"a countdown cut by the step budget", [] { return contractRun(kCountdown, "400", "0", 9000); }},
  {"an endless loop of one instruction cut by the step budget", [] { return contractRun(kEndlessLoop, "Unit", "Unit", 10000); }},
  {"recursive lambda calls", [] { return contractRun(kRecursion, "250", "0", 100000); }},
  {"a failure after a loop", [] { return contractRun(kFailsAfterALoop, "200", "0", 100000); }},
  {"a lambda whose first instruction fails", [] { return contractRun(kLambdaFailsAtOnceAfterALoop, "300", "0", 100000); }},
  {"a view whose first instruction fails", [] { return contractRun(kViewFailsAtOnceAfterALoop, "300", "Unit", 100000); }},
  {"a failure naming the cell its stop names", [] { return contractRun(kFailsNamingACell, "200", "7", 100000); }},
  {"a macro's own code cut by the step budget, its input named",
   [] { return contractRun(kNamedMacroInput, intList(0, 600).c_str(), "0", 12011); }},
  {"nested frames of DIP, MAP, ITER and a lambda", [] { return contractRun(kFrames, intList(-100, 200).c_str(), "5", 100000); }},
  {"views calling themselves", [] { return contractRun(kViews, "150", "Unit", 100000); }},
  {"views calling themselves cut deep by the step budget", [] { return contractRun(kViews, "100000", "Unit", 6000); }},
  {"a loop at the bottom of a recursion", [] { return contractRun(kLoopAtTheBottom, "12", "0", 100000); }},
  {"a loop at the bottom of a recursion cut by the step budget", [] { return contractRun(kLoopAtTheBottom, "12", "0", 20000); }},
  {"a recursion whose calls keep cells below them", [] { return contractRun(kRecursionKeepingCells, "240", "0", 100000); }},
  {"a recursion keeping cells cut deep by the step budget", [] { return contractRun(kRecursionKeepingCells, "100000", "0", 7000); }},
  {"a map and a loop at the bottom of a deep recursion", [] { return contractRun(kMapAndLoopAtTheBottom, "150", "0", 100000); }},
  {"a map and a loop at the bottom of a deep recursion cut by the step budget",
   [] { return contractRun(kMapAndLoopAtTheBottom, "150", "0", 30000); }},
  {"a view's own code", [] { return contractRun(kViews, "150", "Unit", 100000, tarvek::util::limits::kDefaultMaxRunBytes, "down"); }},
  {"a growing value cut by the value budget", [] { return contractRun(kGrowing, "100000", "\"ab\"", 100000, 400000); }},
  {"log lines every turn", [] { return printingRun(500); }},
  {"calls made by unpacked code, then its failure", [] { return contractRun(kUnpackedCallsThenFails, "1200", "0", 1000000); }},
  {"calls made by unpacked code cut by the step budget", [] { return contractRun(kUnpackedCallsThenFails, "1200", "0", 30000); }},
};

class CollectorRebuildRuns : public ::testing::TestWithParam<Case> {};

TEST_P(CollectorRebuildRuns, EveryRebuiltSnapshotIsTheEagerOne) {
  const Case& c = GetParam();
  Program r = c.run();
  Tape<SnapshotP> eager = collectCodeSnapshotsEagerly(kSrc, r.code, r.initial, r.root, r.env, c.recordingLimit);
  Tape<SnapshotP> lazy = collectCodeSnapshots(kSrc, r.code, r.initial, r.root, r.env, c.recordingLimit);
  std::vector<std::string> expected{text(eager.current())};
  std::vector<std::string> infos{text(eager.currentInfo())};
  while (eager.forward()) {
    expected.push_back(text(eager.current()));
    infos.push_back(text(eager.currentInfo()));
  }
  ASSERT_GT(expected.size(), 2000u);
  ASSERT_EQ(lazy.snapshotsAhead() + 1, expected.size());
  ASSERT_EQ(failureText(lazy), failureText(eager));
  // forward, back, and forward again from the middle
  for (std::size_t i = 0;; ++i) {
    ASSERT_EQ(text(lazy.currentInfo()), infos[i]) << i;
    ASSERT_EQ(text(lazy.current()), expected[i]) << i;
    if (!lazy.forward()) break;
  }
  for (std::size_t i = expected.size() - 1;; --i) {
    ASSERT_EQ(text(lazy.current()), expected[i]) << i;
    if (!lazy.backward()) break;
  }
  // forward as a session walks, the next snapshot asked for before the current one (each rebuild
  // then starts ahead of the recording, which has not got past it yet)
  Tape<SnapshotP> ahead = collectCodeSnapshots(kSrc, r.code, r.initial, r.root, r.env, c.recordingLimit);
  for (std::size_t i = 0;; ++i) {
    if (std::optional<SnapshotP> next = ahead.next()) {
      ASSERT_EQ(text(*next), expected[i + 1]) << i + 1;
    }
    ASSERT_EQ(text(ahead.current()), expected[i]) << i;
    if (!ahead.forward()) break;
  }
  // long jumps, each landing on a snapshot no rebuild has built yet
  Tape<SnapshotP> fresh = collectCodeSnapshots(kSrc, r.code, r.initial, r.root, r.env, c.recordingLimit);
  for (std::size_t i : {expected.size() - 2, std::size_t{1}, expected.size() / 2, expected.size() / 3, expected.size() - 1}) {
    fresh.jump(i);
    ASSERT_EQ(text(fresh.current()), expected[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(CollectorRebuild, CollectorRebuildRuns, ::testing::ValuesIn(kRebuildCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Each block of a recorded run sums up its records: the levels, frame counts, output and end
// flags, and the locations a breakpoint meets, over runs of many blocks (records taken in
// batches that end at checkpoints and at the blocks' first records).
TEST(CollectorRebuild, EachBlockSumsUpItsRecords) {
  const std::vector<Case> cases = {
      {"a countdown loop", [] { return contractRun(kCountdown, "4000", "0", 1000000); }},
      {"recursive lambda calls", [] { return contractRun(kRecursion, "3000", "0", 1000000); }},
      {"a map and a loop at the bottom of a deep recursion", [] { return contractRun(kMapAndLoopAtTheBottom, "2500", "0", 1000000); }},
      {"a recursion whose calls keep cells below them", [] { return contractRun(kRecursionKeepingCells, "2500", "0", 1000000); }},
      {"log lines every turn", [] { return printingRun(5000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program r = c.run();
    Tape<SnapshotP> lazy = collectCodeSnapshots(kSrc, r.code, r.initial, r.root, r.env, c.recordingLimit);
    const std::size_t n = lazy.snapshotsAhead() + 1;
    const auto& run = lazy.history();
    const std::size_t blocks = n / NavBlock::kRecords;
    ASSERT_GE(blocks, 3u);
    std::vector<SrcLoc> starts;  // a breakpoint at the start of each location met
    for (std::size_t i = 0; i < n; ++i)
      if (run->info(i).location) starts.push_back(run->info(i).spanStart);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    for (std::size_t b = 0; b < blocks; ++b) {
      SCOPED_TRACE("block " + std::to_string(b));
      const NavBlock* got = run->block(b);
      ASSERT_TRUE(got);
      NavBlock want;
      for (std::size_t i = b * NavBlock::kRecords; i < (b + 1) * NavBlock::kRecords; ++i) want.add(run->info(i), UINT32_MAX);
      EXPECT_EQ(got->minLevel, want.minLevel);
      EXPECT_EQ(got->maxLevel, want.maxLevel);
      EXPECT_EQ(got->minFrames, want.minFrames);
      EXPECT_EQ(got->maxFrames, want.maxFrames);
      EXPECT_EQ(got->output, want.output);
      EXPECT_EQ(got->end, want.end);
      for (const SrcLoc& at : starts) {
        Sources sources;
        sources[kSrc]._dsBreakpoints[at] = BreakpointId{1};
        bool meets = false;
        for (std::size_t i = b * NavBlock::kRecords; i < (b + 1) * NavBlock::kRecords && !meets; ++i) {
          NavInfo k = run->info(i);
          meets = k.location && k.spanStart <= at && at <= k.spanEnd;
        }
        ASSERT_EQ(masksMeet(got->locations, *run->breakpointMask(sources)), meets) << at.slLine << ":" << at.slColumn;
      }
    }
  }
}

// A launched view whose code runs no instruction stands at its braces, in the recording and in
// the eager collection alike, whole and cut before or inside its blocks.
TEST(CollectorRebuild, AViewOfNoInstructionStandsAtItsBracesInBothCollections) {
  for (const char* code : {"{ }", "{ {} ; {} }"}) {
    const std::string program = std::string("parameter nat; storage nat;\ncode { CAR; NIL operation; PAIR };\nview \"e\" nat (pair nat nat) ") + code;
    for (std::uint64_t steps : {std::uint64_t{100}, std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{3}}) {
      SCOPED_TRACE(program + " at " + std::to_string(steps) + " steps");
      Program r = contractRun(program.c_str(), "3", "5", steps, tarvek::util::limits::kDefaultMaxRunBytes, "e");
      auto parsed = m::parseExpandContract(kSrc, program);
      auto checked = tc::typeCheckContract(parsed.value(), tc::defaultTypeCheckOptions);
      ASSERT_TRUE(checked);
      const t::SomeView* v = m::internal::findViewByName(m::internal::ViewName{"e"}, checked.value()->cViews);
      ASSERT_TRUE(v);
      const auto& pair = r.initial->seValue;
      Tape<SnapshotP> lazy = collectViewSnapshots(kSrc, v->view, pair->left(), pair->right(), r.env);
      Tape<SnapshotP> eager = collectViewSnapshotsEagerly(kSrc, v->view, pair->left(), pair->right(), r.env);
      ASSERT_EQ(lazy.snapshotsAhead(), eager.snapshotsAhead());
      do {
        ASSERT_EQ(text(lazy.current()), text(eager.current()));
        ASSERT_EQ(text(lazy.currentInfo()), text(eager.currentInfo()));
        eager.forward();
      } while (lazy.forward());
    }
  }
}

// The recording ends the run where its own memory budget runs out; every snapshot before that
// is the eager collection's, and the last one carries the budget's failure.
TEST(CollectorRebuild, ARunCutByTheRecordingBudget) {
  Program r = contractRun(kCountdown, "1000000", "0", ~std::uint64_t{0});
  Tape<SnapshotP> lazy = collectCodeSnapshots(kSrc, r.code, r.initial, r.root, r.env, 60000);
  std::size_t n = lazy.snapshotsAhead() + 1;
  ASSERT_GT(n, 3000u);
  Tape<SnapshotP> eager = collectCodeSnapshotsEagerly(kSrc, r.code, r.initial, r.root, r.env);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    ASSERT_EQ(text(lazy.current()), text(eager.current())) << i;
    lazy.forward();
    eager.forward();
  }
  const auto* failed = std::get_if<InterpretFailedArg>(&lazy.current()->issStatus);
  ASSERT_TRUE(failed);
  EXPECT_EQ(runFailureText(failed->ifaError).rfind("Memory limit exceeded while recording the run: it passed 60000 bytes", 0), 0u);
  lazy.backward();
  eager.backward();
  EXPECT_EQ(text(lazy.current()), text(eager.current()));
}

// A contract lookup that answers differently the second time: the rebuild takes the other branch,
// whether at a snapshot it builds or at a step it only passes on the way to those.
TEST(CollectorRebuild, ARebuildThatLeavesTheRecordedRunIsAnInternalError) {
  Program r = contractRun(kCountdown, "0", "0", 100000);
  auto callee = r.env->envContractLookup(r.env->envSelf, *std::make_unique<m::InterpreterState>(m::defaultInterpreterState()));
  ASSERT_TRUE(callee);
  // SELF_ADDRESS; CONTRACT nat; IF_NONE { PUSH int 1 } { DROP; PUSH int 2 }, then a countdown
  const char* text =
      "parameter nat; storage nat;\n"
      "code { SELF_ADDRESS; CONTRACT nat; IF_NONE { PUSH int 1 } { DROP; PUSH int 2 }; DROP;\n"
      "       UNPAIR; LEFT nat;\n"
      "       LOOP_LEFT { DUP; INT; EQ; IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } };\n"
      "       ADD; NIL operation; PAIR }\n";
  Program probe = contractRun(text, "300", "0", 100000);
  // Both before the first checkpoint past the lookup: the lookup's step is among the snapshots
  // built, then among the steps passed.
  for (std::size_t target : {std::size_t{10}, std::size_t{1000}}) {
    SCOPED_TRACE(target);
    auto calls = std::make_shared<int>(0);
    m::ContractEnv env = *r.env;
    env.envContractLookup = [calls, callee](const tarvek::tezos::KindedAddress&, m::InterpreterState&) -> std::optional<m::ContractState> {
      if ((*calls)++ == 0) return callee;
      return std::nullopt;
    };
    auto shared = std::make_shared<const m::ContractEnv>(env);
    Tape<SnapshotP> lazy = collectCodeSnapshots(kSrc, probe.code, probe.initial, probe.root, shared);
    std::size_t n = lazy.snapshotsAhead() + 1;
    ASSERT_GT(n, 2000u);
    lazy.jump(target);
    try {
      (void)lazy.current();
      FAIL() << "the rebuild went on";
    } catch (const tarvek::util::InternalError& e) {
      // the step the branches part at, however far the rebuild is asked to go
      EXPECT_EQ(std::string(e.what()), "the re-execution of the recorded run differs from the recording at step 4");
    }
  }
}

// A recording or a rebuild cut by the environment's interrupt has no outcome of its own: it
// stops with RunInterrupted and goes on from where it stood when asked again, to the run's own
// end, every snapshot the eager collection's.
TEST(CollectorRebuild, AnInterruptCutsARunWithoutAnOutcome) {
  for (auto [code, parameter] : {std::pair{kCountdown, "1000"}, std::pair{kFailsAfterALoop, "1000"}, std::pair{kRecursion, "250"}}) {
    SCOPED_TRACE(code);
    Program r = contractRun(code, parameter, "0", 1000000);
    std::vector<std::string> expected;
    Tape<SnapshotP> eager = collectCodeSnapshotsEagerly(kSrc, r.code, r.initial, r.root, r.env);
    do expected.push_back(text(eager.current()));
    while (eager.forward());
    ASSERT_GT(expected.size(), 2500u);

    std::atomic<bool> stop{false};
    m::ContractEnv cut = *r.env;
    cut.envInterrupt = &stop;
    auto env = std::make_shared<const m::ContractEnv>(cut);
    Tape<SnapshotP> lazy = collectCodeSnapshots(kSrc, r.code, r.initial, r.root, env);
    // Between two segments of the recording, twice.
    stop = true;
    EXPECT_THROW(lazy.snapshotsAhead(), m::RunInterrupted);
    EXPECT_THROW(lazy.snapshotsAhead(), m::RunInterrupted);
    // Somewhere inside one, from another thread.
    stop = false;
    std::thread raiser([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      stop = true;
    });
    try {
      (void)lazy.snapshotsAhead();
    } catch (const m::RunInterrupted&) {
    }
    raiser.join();
    stop = false;
    ASSERT_EQ(lazy.snapshotsAhead() + 1, expected.size());
    // A rebuild cut, then asked again.
    lazy.jump(expected.size() / 2);
    stop = true;
    EXPECT_THROW((void)lazy.current(), m::RunInterrupted);
    stop = false;
    EXPECT_EQ(text(lazy.current()), expected[expected.size() / 2]);
    lazy.jump(0);
    for (std::size_t i = 0;; ++i) {
      ASSERT_EQ(text(lazy.current()), expected[i]) << i;
      if (!lazy.forward()) break;
    }
  }
}

// The steps of a command over a recorded run read as the snapshots they join, rebuilt on demand,
// in a copy too.
TEST(CollectorRebuild, TheStepsOverARecordedRunReadAsSnapshots) {
  Program r = contractRun(kCountdown, "400", "0", 100000);
  Tape<SnapshotP> eager = collectCodeSnapshotsEagerly(kSrc, r.code, r.initial, r.root, r.env);
  Tape<SnapshotP> lazy = collectCodeSnapshots(kSrc, r.code, r.initial, r.root, r.env);
  ASSERT_GT(lazy.snapshotsAhead(), 2100u);
  ASSERT_EQ(eager.snapshotsAhead(), lazy.snapshotsAhead());
  const auto& run = lazy.history();
  TraversedSnapshots<SnapshotP> steps;
  steps.push_back(run, OldNew<std::size_t>{0, 1}, false);
  steps.pushSpan(run, 1, 2001, 2000, false);  // across a checkpoint
  steps.push_back(run, OldNew<std::size_t>{2001, 2000}, false);
  std::vector<std::size_t> chain{0};
  for (std::size_t i = 1; i <= 2001; ++i) chain.push_back(i);
  chain.push_back(2000);
  auto at = [&](std::size_t i) { return text(eager.history()->at(i)); };
  auto texts = [](const std::vector<const SnapshotP*>& ss) {
    std::vector<std::string> out;
    for (const SnapshotP* s : ss) out.push_back(text(*s));
    return out;
  };
  std::vector<std::string> all, olds, news;
  for (std::size_t k = 0; k < chain.size(); ++k) {
    all.push_back(at(chain[k]));
    if (k + 1 < chain.size()) olds.push_back(at(chain[k]));
    if (k > 0) news.push_back(at(chain[k]));
  }
  EXPECT_EQ(texts(traversedChain(steps)), all);
  EXPECT_EQ(texts(traversedOlds(steps)), olds);
  EXPECT_EQ(texts(traversedNews(steps)), news);
  TraversedSnapshots<SnapshotP> copy = steps;
  std::size_t k = 0;
  for (const OldNew<const SnapshotP*>& step : copy) {
    ASSERT_EQ(text(*step.pickOld), olds[k]) << k;
    ASSERT_EQ(text(*step.pickNew), news[k]) << k;
    ++k;
  }
  EXPECT_EQ(k, olds.size());
}

}  // namespace collector_rebuild_test
}  // namespace
