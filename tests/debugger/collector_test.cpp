// The snapshot collector over small typed programs.
#include <gtest/gtest.h>

#include <thread>

#include "../michelson/interpret_test_util.hpp"
#include "tarvek/debugger/core/collector.hpp"

namespace {
namespace collector_test {

using namespace tarvek::debugger::core;
namespace m = tarvek::michelson;
namespace mt = tarvek::michelson::testing;
namespace t = tarvek::michelson::typed;

const MichelsonSource kSrc = MichelsonSource(m::parser::MSFile{"c.tz"});

std::vector<SnapshotP> record(t::InstrP code, std::vector<t::ValueP> stack, std::uint64_t budget = 1000) {
  auto env = std::make_shared<const m::ContractEnv>(mt::testEnv(budget));
  Tape<SnapshotP> tape = collectCodeSnapshots(kSrc, std::move(code), m::stackFromValues(stack), "code", env);
  std::vector<SnapshotP> all{tape.current()};
  for (auto& s : tape.future()) all.push_back(s);
  return all;
}

std::string values(const SomeStack& s) {
  std::string r;
  for (const auto& v : m::stackToValues(s)) r += (r.empty() ? "" : " ") + t::showValue(*v);
  return "[" + r + "]";
}
std::string loc(const SnapshotP& s) {
  const auto* r = std::get_if<InterpretRunningArg>(&s->issStatus);
  return r ? displaySrcLoc(r->iraLastLocation._slStart) : "-";
}

TEST(Collector, OneLocatedInstruction) {
  auto snaps = record(mt::at(1, 2, t::DROP()), {t::VInt(1), t::VInt(2)});
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(loc(snaps[0]), "0:0");
  EXPECT_EQ(values(snapshotCurrentStack(*snaps[0])), "[VInt 1 VInt 2]");
  EXPECT_EQ(snaps[0]->issLastStackFrames.size(), 1u);
  EXPECT_FALSE(snaps[0]->issLastStackFrames[0]._sfPosition);
  EXPECT_EQ(loc(snaps[1]), "1:2");
  EXPECT_EQ(values(snapshotCurrentStack(*snaps[1])), "[VInt 2]");
  EXPECT_EQ(values(std::get<InterpretRunningArg>(snaps[1]->issStatus).iraPrevStack), "[VInt 1 VInt 2]");
  ASSERT_TRUE(std::holds_alternative<InterpretTerminatedOkArg>(snaps[2]->issStatus));
  EXPECT_EQ(values(snapshotCurrentStack(*snaps[2])), "[VInt 2]");
  EXPECT_EQ(snaps[2]->issState.isRemainingSteps.unRemainingSteps, 998u);  // the wrapper and the instruction
  for (std::size_t i = 0; i < snaps.size(); ++i) EXPECT_EQ(snaps[i]->issSnapNo, i);
}

TEST(Collector, FailuresAndTheBudget) {
  auto failing = record(mt::at(0, 4, t::FAILWITH(t::TInt(), t::ConstantScope{t::TInt()})), {t::VInt(7), t::VInt(8)});
  ASSERT_EQ(failing.size(), 2u);
  const auto& f = std::get<InterpretFailedArg>(failing[1]->issStatus);
  EXPECT_EQ(values(f.ifaPrevStack), "[VInt 7 VInt 8]");
  // the failure shows the stack the failing instruction started with
  EXPECT_EQ(values(snapshotCurrentStack(*failing[1])), "[VInt 7 VInt 8]");
  EXPECT_EQ(displaySrcLoc(failing[1]->issLastStackFrames[0]._sfPosition->_slStart), "0:4");

  auto none = record(mt::at(0, 4, t::DROP()), {t::VInt(1)}, 0);
  ASSERT_EQ(none.size(), 2u);
  const auto& g = std::get<InterpretFailedArg>(none[1]->issStatus);
  EXPECT_EQ(runFailureText(g.ifaError).rfind("Gas limit exceeded on contract execution. This might be due to an infinite loop", 0), 0u);
  EXPECT_EQ(values(snapshotCurrentStack(*none[1])), "[VInt 1]");  // the instruction never ran
  // the wrapper costs a step: one step is not enough for one located instruction
  auto one = record(mt::at(0, 4, t::DROP()), {t::VInt(1)}, 1);
  EXPECT_TRUE(std::holds_alternative<InterpretFailedArg>(one.back()->issStatus));
  // either way the failure is at the instruction the budget ran out at
  for (const auto& run : {none, one})
    EXPECT_EQ(std::get<InterpretFailedArg>(run.back()->issStatus).ifaError.mfwsErrorSrcPos, (m::ErrorSrcPos{{0, 4}}));
  // inside a loop: at the loop when between its body's instructions, else at the instruction
  auto loop = t::Seq(mt::at(0, 0, mt::pushBool(true)),
                     mt::at(1, 0, t::LOOP(t::Seq(mt::at(1, 2, mt::pushBool(true)), mt::at(1, 9, t::Nop())))));
  std::set<m::ErrorSrcPos> seen;
  for (std::uint64_t budget = 3; budget < 40; ++budget) {
    auto snaps = record(loop, {t::VUnit()}, budget);  // held while its failure is read
    const auto& f = std::get<InterpretFailedArg>(snaps.back()->issStatus);
    seen.insert(f.ifaError.mfwsErrorSrcPos);
  }
  EXPECT_EQ(seen, (std::set<m::ErrorSrcPos>{{{1, 0}}, {{1, 2}}, {{1, 9}}}));
}

// An endless loop under a huge step budget ends when its recording passes the memory budget,
// with the budget's failure, at the step that passed it.
TEST(Collector, RecordingLimitEndsTheRun) {
  auto forever = t::Seq(mt::at(0, 0, mt::pushBool(true)), mt::at(1, 0, t::LOOP(mt::at(1, 2, mt::pushBool(true)))));
  auto env = std::make_shared<const m::ContractEnv>(mt::testEnv(~std::uint64_t{0}));
  for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{100000}, std::uint64_t{1} << 20}) {
    Tape<SnapshotP> tape = collectCodeSnapshots(kSrc, forever, m::stackFromValues({t::VUnit()}), "code", env, limit);
    auto rest = tape.future();
    ASSERT_FALSE(rest.empty());
    const auto* f = std::get_if<InterpretFailedArg>(&rest.back()->issStatus);
    ASSERT_TRUE(f) << limit;
    EXPECT_EQ(runFailureText(f->ifaError).rfind("Memory limit exceeded while recording the run: it passed " +
                                                    std::to_string(limit) + " bytes",
                                                0),
              0u)
        << runFailureText(f->ifaError);
    EXPECT_EQ(f->ifaError.mfwsErrorSrcPos.unErrorSrcPos.srcLine.unPos, 1u);
    // the run went as far as the budget allows, and no further: a compact record of at least
    // twelve bytes per snapshot, checkpoints beside them
    EXPECT_GE(rest.size() * 40, limit);
    EXPECT_LE(rest.size() * 12, limit + 2000);
  }
}

// The records go in batches, but the run still stops at the first node after the one whose
// record passed the budget: a budget a record larger lets the run go one record further (or
// none, where a checkpoint takes the bytes), never a batch further.
TEST(Collector, RecordingLimitStopsAtTheRecordThatPassedIt) {
  auto forever = t::Seq(mt::at(0, 0, mt::pushBool(true)), mt::at(1, 0, t::LOOP(mt::at(1, 2, mt::pushBool(true)))));
  auto env = std::make_shared<const m::ContractEnv>(mt::testEnv(~std::uint64_t{0}));
  auto recorded = [&](std::uint64_t limit) {
    Tape<SnapshotP> tape = collectCodeSnapshots(kSrc, forever, m::stackFromValues({t::VUnit()}), "code", env, limit);
    return tape.snapshotsAhead();
  };
  std::size_t grew = 0;
  std::size_t before = recorded(100000);
  for (std::uint64_t limit = 100000 + 12; limit <= 100000 + 12 * 60; limit += 12) {
    const std::size_t n = recorded(limit);
    ASSERT_GE(n, before) << limit;
    ASSERT_LE(n, before + 1) << limit;
    grew += n - before;
    before = n;
  }
  EXPECT_GE(grew, 50u);
}

TEST(Collector, BlocksAreRecordedWhenTheirBodyStarts) {
  // IF_NONE {} { DROP } on Some 5
  auto code = mt::at(0, 0, t::IF_NONE(t::Nop(), mt::at(1, 0, t::DROP())));
  auto snaps = record(code, {t::VOption(t::TInt(), t::VInt(5)), t::VInt(9)});
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_EQ(snaps[1]->issNamedInstr, std::optional<std::string>("Some"));
  EXPECT_EQ(loc(snaps[1]), "0:0");
  EXPECT_EQ(values(snapshotCurrentStack(*snaps[1])), "[VInt 5 VInt 9]");
  EXPECT_EQ(loc(snaps[2]), "1:0");
  EXPECT_EQ(values(std::get<InterpretRunningArg>(snaps[2]->issStatus).iraPrevStack), "[VInt 5 VInt 9]");
  auto [visible, named] = snapshotVisibleStack(*snaps[1]);
  EXPECT_EQ(named, (std::optional<std::pair<std::size_t, std::string>>{{0, "Some"}}));

  // an empty taken branch as the last instruction: the block's snapshot comes at the run's end,
  // showing the output stack
  auto ifEmpty = record(mt::at(0, 0, t::IF(t::Nop(), t::Nop())), {t::VBool(true), t::VInt(3)});
  ASSERT_EQ(ifEmpty.size(), 3u);
  EXPECT_EQ(loc(ifEmpty[1]), "0:0");
  EXPECT_EQ(values(std::get<InterpretRunningArg>(ifEmpty[1]->issStatus).iraPrevStack), "[VBool True VInt 3]");
  EXPECT_EQ(values(snapshotCurrentStack(*ifEmpty[1])), "[VInt 3]");
  EXPECT_TRUE(std::holds_alternative<InterpretTerminatedOkArg>(ifEmpty[2]->issStatus));
  // not when the run fails inside it: the failure's snapshot follows the one before the block
  auto ifFails = record(mt::at(0, 0, t::IF(t::FAILWITH(t::TInt(), t::ConstantScope{t::TInt()}), t::Nop())),
                        {t::VBool(true), t::VInt(3)});
  ASSERT_EQ(ifFails.size(), 2u);
  EXPECT_EQ(values(snapshotCurrentStack(*ifFails[1])), "[VBool True VInt 3]");
}

TEST(Collector, FramesOfDip) {
  auto code = mt::at(0, 0, t::DIP(mt::at(0, 5, t::DROP())));
  auto snaps = record(code, {t::VInt(1), t::VInt(2), t::VInt(3)});
  ASSERT_EQ(snaps.size(), 4u);
  // the DIP's own snapshot: the hidden cell shown above the body's stack, no DIP frame yet
  EXPECT_EQ(values(snapshotCurrentStack(*snaps[1])), "[VInt 1 VInt 2 VInt 3]");
  EXPECT_EQ(snaps[1]->issLastStackFrames.size(), 1u);
  const auto& inside = snaps[2]->issLastStackFrames;
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0]._sfName, "DIP");
  EXPECT_EQ(displaySrcLoc(inside[0]._sfPosition->_slStart), "0:5");
  EXPECT_EQ(values(inside[0]._sfOuterStack), "[VInt 1]");
  EXPECT_EQ(displaySrcLoc(inside[1]._sfPosition->_slStart), "0:0");
  // what the DROP leaves, the hidden cell on top
  EXPECT_EQ(values(snapshotCurrentStack(*snaps[2])), "[VInt 1 VInt 3]");
  EXPECT_EQ(values(snapshotVisibleStack(*snaps[2]).first), "[VInt 1 VInt 3]");
  // the run ends inside the DIP: the final snapshot has the final frames and the output stack
  ASSERT_TRUE(std::holds_alternative<InterpretTerminatedOkArg>(snaps[3]->issStatus));
  EXPECT_EQ(snaps[3]->issLastStackFrames.size(), 1u);
  EXPECT_EQ(values(snapshotVisibleStack(*snaps[3]).first), "[VInt 1 VInt 3]");
}

// Runs recorded on several threads at once, each meeting frame names no run met before (some
// of them on every thread at the same time): every frame has its own name.
TEST(Collector, FrameNamesOfRunsOnManyThreads) {
  constexpr int kThreads = 6, kRuns = 12;
  std::vector<std::string> faults(kThreads);
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([k, &faults] {
      for (int j = 0; j < kRuns; ++j) {
        // DIP n { DIP { DROP } } on n + 2 cells: n the same on every thread, then one of its own
        const std::uint64_t n = j % 2 == 0 ? 300 + j : 400 + k * kRuns + j;
        auto code = mt::at(0, 0, t::DIPN(tarvek::util::peanoNatural(n), mt::at(0, 9, t::DIP(mt::at(0, 14, t::DROP())))));
        std::vector<t::ValueP> cells(n + 2, t::VInt(1));
        std::string names;
        for (const SnapshotP& s : record(code, cells))
          if (s->issLastStackFrames.size() == 3)
            for (const StackFrame& f : s->issLastStackFrames) names += f._sfName + ";";
        if (names != "DIP;DIP " + std::to_string(n) + ";code;") faults[k] += std::to_string(n) + ": " + names + "\n";
      }
    });
  for (auto& th : threads) th.join();
  for (int k = 0; k < kThreads; ++k) EXPECT_EQ(faults[k], "") << k;
}

TEST(Collector, LoopLevelsAndOnDemandProduction) {
  // PUSH bool True ; LOOP { PUSH bool False } : the body runs once at level 1
  auto body = mt::at(1, 2, mt::pushBool(false));
  auto code = t::Seq(mt::at(0, 0, mt::pushBool(true)), mt::at(1, 0, t::LOOP(body)));
  auto snaps = record(code, {t::VUnit()});
  std::vector<std::int64_t> levels;
  for (const auto& s : snaps) levels.push_back(s->issLastMethodBlockLevel);
  // the loop coming round to its end, the last instruction, is a snapshot of its own
  EXPECT_EQ(levels, (std::vector<std::int64_t>{0, 0, 0, 1, 1, 0}));
  // an endless loop runs out of budget only when the tape reaches it
  auto forever = t::Seq(mt::at(0, 0, mt::pushBool(true)), mt::at(1, 0, t::LOOP(mt::at(1, 2, mt::pushBool(true)))));
  auto env = std::make_shared<const m::ContractEnv>(mt::testEnv(100000));
  Tape<SnapshotP> tape = collectCodeSnapshots(kSrc, forever, m::stackFromValues({t::VUnit()}), "code", env);
  EXPECT_EQ(tape.current()->issSnapNo, 0u);
  auto rest = tape.future();
  EXPECT_TRUE(std::holds_alternative<InterpretFailedArg>(rest.back()->issStatus));
}

TEST(SnapshotRecords, TextsOfNumbersNamesAndStacks) {
  using tarvek::util::show;
  std::string out;
  showsPrecSnapshotNo(out, 0, 5);
  EXPECT_EQ(out, "SnapshotNo 5");
  out.clear();
  showsPrecSnapshotNo(out, 11, 5);
  EXPECT_EQ(out, "(SnapshotNo 5)");
  out.clear();
  showsPrecNamedInstr(out, 11, std::string("Some"));
  EXPECT_EQ(out, "(NamedInstr \"Some\")");
  out.clear();
  showsPrecNamedInstr(out, 11, std::nullopt);
  EXPECT_EQ(out, "UnnamedInstr");
  out.clear();
  showsPrecSomeStack(out, 0, nullptr);
  EXPECT_EQ(out, "[]");
  out.clear();
  showsPrecSomeStack(out, 0, m::stackFromValues({t::VInt(1), t::VInt(2)}));
  EXPECT_EQ(out, "StkEl {seValue = VInt 1} :& StkEl {seValue = VInt 2} :& []");
  EXPECT_EQ(displaySomeStack(nullptr), "[  ]");

  StackFrame f{"DIP", std::nullopt, m::stackFromValues({t::VInt(3)})};
  EXPECT_EQ(show(f), "StackFrame {_sfName = \"DIP\", _sfPosition = Nothing, _sfOuterStack = StkEl {seValue = VInt 3} :& []}");
  EXPECT_EQ(displayStackFrame(f), "StackFrame {_sfName = DIP, _sfPosition = Nothing, _sfOuterStack = [ StkEl {seValue = VInt 3} , [  ] ]}");
  InterpretStatus done = InterpretTerminatedOkArg{nullptr};
  EXPECT_EQ(show(done), "InterpretTerminatedOk (InterpretTerminatedOkArg {itoaPrevStack = []})");
  EXPECT_EQ(displayInterpretStatus(done), "InterpretTerminatedOk InterpretTerminatedOkArg {itoaPrevStack = [  ]}");
}

TEST(SnapshotRecords, HistoriesAndTheirDisplay) {
  auto snaps = record(mt::at(1, 2, t::DROP()), {t::VInt(1), t::VInt(2)});
  ASSERT_EQ(snaps.size(), 3u);
  const std::string first = displayInterpretSnapshot(*snaps[0]);
  EXPECT_EQ(first.rfind("InterpretSnapshot {issState = ", 0), 0u) << first;
  EXPECT_NE(first.find("issStatus = InterpretRunning InterpretRunningArg {iraStack = [ StkEl {seValue = VInt 1} , "),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("iraLastLocation = c.tz:0:0,0:0"), std::string::npos) << first;
  EXPECT_NE(first.find("issNamedInstr = UnnamedInstr, issSnapNo = SnapshotNo 0"), std::string::npos) << first;

  InterpretHistory h{snaps};
  auto odd = filterHistory([](const InterpretSnapshot& s) { return s.issSnapNo % 2 == 1; }, h);
  ASSERT_TRUE(odd);
  ASSERT_EQ(odd->unInterpretHistory.size(), 1u);
  EXPECT_EQ(odd->unInterpretHistory[0], snaps[1]);
  EXPECT_FALSE(filterHistory([](const InterpretSnapshot&) { return false; }, h));
  auto last = mapMaybeHistory(
      [](const SnapshotP& s) { return s->issSnapNo >= 1 ? std::optional<SnapshotP>(s) : std::nullopt; }, h);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->unInterpretHistory, (std::vector<SnapshotP>{snaps[1], snaps[2]}));

  const std::string text = tarvek::util::show(InterpretHistory{{snaps[2]}});
  EXPECT_EQ(text.rfind("InterpretHistory {unInterpretHistory = InterpretSnapshot {", 0), 0u) << text;
  EXPECT_NE(text.find("issSnapNo = SnapshotNo 2"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 7), " :| []}") << text;
}

}  // namespace collector_test
}  // namespace
