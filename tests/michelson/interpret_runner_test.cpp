// The contract with step hooks: for small programs, the exact nodes the runner sees, in order,
// and which of them are charged a step.

#include <gtest/gtest.h>

#include "interpret_test_util.hpp"

namespace tarvek::michelson::testing {
namespace {
namespace interpret_runner_test {

using interp::HookAction;
using interp::Machine;

// Meters like the plain runs and records every node handed to the runner: its op name, the
// position of a WithLoc, and "*" when a step was charged.
struct Recorder {
  using Ext = NoExt;
  std::vector<std::string> seen;
  interp::StepMeter meter;

  template <class M>
  HookAction enter(M& m, const InstrP& i) {
    // The budget is read before the meter runs and compared after it, so the "*" records what the
    // meter really took and needs no table here of which instructions are charged.
    std::uint64_t before = m.state().isRemainingSteps.unRemainingSteps;
    HookAction a = meter.enter(m, i);
    std::string s(instrOpName(i->op));
    if (i->op == InstrOp::WithLoc) {
      const SrcPos& p = i->srcPos().unErrorSrcPos;
      s += "@" + std::to_string(p.srcLine.unPos) + ":" + std::to_string(p.srcCol.unPos);
    }
    if (m.state().isRemainingSteps.unRemainingSteps != before) s += "*";
    seen.push_back(std::move(s));
    return a;
  }
  template <class M>
  void exit(M&, const InstrP&) {}
};

// Stacks are listed with the top first. The later tests run these cases too but compare runs with
// each other, so the cases they add leave seen and output empty.
struct RunnerCase {
  std::string name;
  InstrP code;
  std::vector<ValueP> input;
  std::vector<std::string> seen;
  std::vector<ValueP> output;
};

ValueP I(long long n) { return VInt(Integer(std::int64_t(n))); }

InstrP lambdaAddOne() {
  return AnnLAMBDA(TInt(), TInt(), defaultAnns(InstrOp::AnnLAMBDA, {TInt(), TInt()}), false,
                   Seq(pushInt(1), addIntInt()));
}

// The name and the comment are fixed, because the case that uses this looks at how the block is
// run and not at what is printed.
TestAssert assertTrue(InstrP block) {
  return TestAssert{"t", PrintComment{{std::string("c")}}, std::move(block)};
}

// A loop shows up again in seen for each new turn, together with the locations around it. In the
// ITER case the list 1, 2 over 10 gives 1 + 10 = 11, then 2 + 11 = 13. ITER is charged three
// times: once per element and once more when it finds the list empty. MAP goes over its two
// elements for a single charge.
std::vector<RunnerCase> runnerCases() {
  return {
      {"located sequence",
       seqOf({at(0, 0, pushInt(1)), at(0, 1, pushInt(2)), at(0, 2, addIntInt())}),
       {},
       {"Seq", "WithLoc@0:0", "AnnPUSH*", "Seq", "WithLoc@0:1", "AnnPUSH*", "WithLoc@0:2", "AnnADD*"},
       {I(3)}},
      {"loop re-run through its location",
       at(1, 0, LOOP(at(1, 5, pushBool(false)))),
       {VBool(true)},
       {"WithLoc@1:0", "LOOP*", "WithLoc@1:5", "AnnPUSH*", "WithLoc@1:0", "LOOP*"},
       {}},
      {"loop re-run carries every enclosing location, not the block",
       at(4, 0, Nested(at(4, 1, LOOP(at(4, 2, pushBool(false)))))),
       {VBool(true)},
       {"WithLoc@4:0", "Nested", "WithLoc@4:1", "LOOP*", "WithLoc@4:2", "AnnPUSH*", "WithLoc@4:0",
        "WithLoc@4:1", "LOOP*"},
       {}},
      {"loop with false runs no body", LOOP(pushBool(false)), {VBool(false), I(9)}, {"LOOP*"}, {I(9)}},
      {"DocGroup content is entered directly",
       DocGroup(ItemGrouping{}, pushInt(1)),
       {},
       {"DocGroup"},
       {I(1)}},
      {"DocGroup around a sequence charges its halves",
       DocGroup(ItemGrouping{}, Seq(pushInt(1), pushInt(2))),
       {},
       {"DocGroup", "AnnPUSH*", "AnnPUSH*"},
       {I(2), I(1)}},
      {"Meta and Nop are free", Meta(SomeMeta{}, Nop()), {I(1)}, {"Meta", "Nop"}, {I(1)}},
      {"CAST and RENAME are charged",
       Seq(AnnCAST(TInt(), defaultAnns(InstrOp::AnnCAST, {TInt()})), plain(InstrOp::AnnRENAME)),
       {I(1)},
       {"Seq", "AnnCAST*", "AnnRENAME*"},
       {I(1)}},
      {"DIPN sets cells aside once", DIPN(util::peanoNatural(2), pushInt(5)), {I(1), I(2), I(3)},
       {"DIPN*", "AnnPUSH*"}, {I(1), I(2), I(5), I(3)}},
      {"DIPN 0 runs on the whole stack", DIPN(util::peanoNatural(0), pushInt(5)), {I(1)},
       {"DIPN*", "AnnPUSH*"}, {I(5), I(1)}},
      {"DIP", DIP(pushInt(5)), {I(1)}, {"DIP*", "AnnPUSH*"}, {I(1), I(5)}},
      {"DROPN costs one step", DROPN(util::peanoNatural(3)), {I(1), I(2), I(3), I(4)}, {"DROPN*"},
       {I(4)}},
      {"EXEC runs the code through the runner",
       seqOf({lambdaAddOne(), pushInt(4), plain(InstrOp::AnnEXEC)}),
       {},
       {"Seq", "AnnLAMBDA*", "Seq", "AnnPUSH*", "AnnEXEC*", "Seq", "AnnPUSH*", "AnnADD*"},
       {I(5)}},
      {"ITER re-runs itself per element",
       ITER(TList(TInt()), addIntInt()),
       {VList(TInt(), std::vector<ValueP>{I(1), I(2)}), I(10)},
       {"ITER*", "AnnADD*", "ITER*", "AnnADD*", "ITER*"},
       {I(13)}},
      {"MAP is charged once",
       AnnMAP(TList(TInt()), TInt(), defaultAnns(InstrOp::AnnMAP), Seq(pushInt(10), addIntInt())),
       {VList(TInt(), std::vector<ValueP>{I(1), I(2)})},
       {"AnnMAP*", "Seq", "AnnPUSH*", "AnnADD*", "Seq", "AnnPUSH*", "AnnADD*"},
       {VList(TInt(), std::vector<ValueP>{I(11), I(12)})}},
      {"IF takes one branch", IF(pushInt(1), pushInt(2)), {VBool(false)}, {"IF*", "AnnPUSH*"},
       {I(2)}},
      {"TEST_ASSERT block is entered directly",
       Ext(ExtInstr{ExtInstrKind::TEST_ASSERT, assertTrue(Seq(pushBool(true), Nop()))}),
       {I(1)},
       {"Ext*", "AnnPUSH*", "Nop"},
       {I(1)}},
      {"PRINT is charged",
       Ext(ExtInstr{ExtInstrKind::PRINT, PrintComment{{std::string("x")}}}),
       {},
       {"Ext*"},
       {}},
  };
}

TEST(InterpretRunner, NodesSeenAndStepsCharged) {
  for (const RunnerCase& c : runnerCases()) {
    SCOPED_TRACE(c.name);
    ContractEnv env = testEnv();
    Recorder rec;
    // The budget must stay above what the dearest case costs. A case that ran out of steps would
    // end as Failed, and the subtraction from 100 below relies on charged being smaller.
    InterpreterState st{RemainingSteps{100}, GlobalCounter{0}, BigMapCounter{Integer(0)}};
    Machine<Recorder> m(env, st, rec);
    m.start(c.code, stackFromValues(c.input));
    ASSERT_EQ(m.run(), interp::MachineStatus::Finished);
    EXPECT_EQ(rec.seen, c.seen);
    std::size_t charged = 0;
    // The comparison adds 1 for an entry that ends in "*". This ties the marks to the budget:
    // their number must be exactly what is missing from the 100 steps at the end.
    for (const auto& s : rec.seen) charged += s.back() == '*';
    EXPECT_EQ(m.state().isRemainingSteps.unRemainingSteps, 100 - charged);
    std::vector<ValueP> out = stackToValues(m.stack());
    // The sizes are asserted first, because the loop indexes the expected output by positions of
    // the actual one.
    ASSERT_EQ(out.size(), c.output.size());
    for (std::size_t k = 0; k < out.size(); ++k) EXPECT_TRUE(eqValue(*out[k], *c.output[k])) << k;
  }
}

// A failure stops the machine: nothing after it runs, no pending exit is called.
struct ExitCounter {
  using Ext = NoExt;
  int exits = 0;
  interp::StepMeter meter;
  template <class M>
  HookAction enter(M& m, const InstrP& i) {
    HookAction a = meter.enter(m, i);
    // A Stop is handed on as it is, so a node the meter refuses is not turned into one that runs.
    // The other answers become a request for an exit call, which lets the test count the nodes
    // that were completed.
    return a == HookAction::Stop ? a : HookAction::RunWithExit;
  }
  template <class M>
  void exit(M&, const InstrP&) {
    ++exits;
  }
};

TEST(InterpretRunner, FailureRunsNoPendingExit) {
  ContractEnv env = testEnv();
  ExitCounter h;
  Machine<ExitCounter> m(env, defaultInterpreterState(), h);
  // Exits: PUSH; then DIP's body fails: DIP, its body and the Seqs stay pending.
  m.start(Seq(pushInt(1), DIP(at(3, 4, FAILWITH(TInt(), ConstantScope{TInt()})))),
          stackFromValues({I(7)}));
  EXPECT_EQ(m.run(), interp::MachineStatus::Failed);
  EXPECT_EQ(h.exits, 1);
  ASSERT_TRUE(m.failure());
  // The position comes from the location node directly around FAILWITH. The value is 7 and not the
  // pushed 1, because DIP has set the 1 aside when its body runs.
  EXPECT_EQ(m.failure()->mfwsErrorSrcPos, (ErrorSrcPos{SrcPos(3, 4)}));
  const auto& fw = std::get<MichelsonFailedWith>(m.failure()->mfwsFailed.v);
  EXPECT_TRUE(eqValue(*fw.value, *I(7)));
}

// The hook may pause the run and resume it, node by node.
struct Pauser {
  using Ext = NoExt;
  // There is no meter in this hook, so the run is charged nothing and the count depends on the
  // nodes alone.
  int nodes = 0;
  template <class M>
  HookAction enter(M& m, const InstrP&) {
    ++nodes;
    m.pause();
    return HookAction::Run;
  }
  template <class M>
  void exit(M&, const InstrP&) {}
};

TEST(InterpretRunner, PauseAndResume) {
  ContractEnv env = testEnv();
  Pauser h;
  Machine<Pauser> m(env, defaultInterpreterState(), h);
  m.start(seqOf({pushInt(1), pushInt(2), addIntInt()}), nullptr);
  int pauses = 0;
  while (m.run() == interp::MachineStatus::Paused) ++pauses;
  // The nodes are Seq, PUSH, Seq, PUSH and ADD, as a sequence of three is a Seq within a Seq. The
  // last of them pauses as well, so it takes a sixth call of run to reach the end.
  EXPECT_EQ(pauses, 5);
  EXPECT_EQ(h.nodes, 5);
  EXPECT_TRUE(eqValue(*interp::top(m.stack()), *I(3)));
}

}  // namespace interpret_runner_test
}  // namespace
}  // namespace tarvek::michelson::testing

namespace tarvek::michelson::testing {
namespace {
namespace interpret_runner_test {

// The control stack stays small however many turns a loop takes.
struct DepthWatch {
  using Ext = NoExt;
  std::size_t maxFrames = 0;
  interp::StepMeter meter;
  template <class M>
  HookAction enter(M& m, const InstrP& i) {
    // The depth is sampled on entry to a node, so the frames already waiting there are counted,
    // those of the enclosing nodes and of the loop itself.
    maxFrames = std::max(maxFrames, m.frames().size());
    return meter.enter(m, i);
  }
  template <class M>
  void exit(M&, const InstrP&) {}
};

TEST(InterpretRunner, LoopsRunInConstantControlDepth) {
  ContractEnv env = testEnv();
  InstrP neq = unary(InstrOp::AnnNEQ, ArithMarker::Neq, TInt());
  InstrP dup = AnnDUP(DupableScope{TInt()}, defaultAnns(InstrOp::AnnDUP));
  // One turn lowers the counter by 1 and leaves a copy compared with zero as the next condition.
  // Starting from true and 10 it takes ten turns and ends with 0. The locations and the Nested
  // around the loop are there because they are entered again on each turn, which must not pile up
  // frames.
  InstrP loop = at(1, 0, Nested(at(1, 2, LOOP(seqOf({at(2, 0, pushInt(-1)), at(2, 1, addIntInt()), at(2, 2, dup), at(2, 3, neq)})))));
  InstrP iter = at(3, 0, ITER(TList(TInt()), at(3, 1, addIntInt())));
  for (int turns : {10, 10000}) {
    for (const InstrP& code : {loop, iter}) {
      DepthWatch h;
      Machine<DepthWatch> m(env, defaultInterpreterState(), h);
      std::vector<ValueP> in;
      // The two programs want different stacks: the loop a first condition over its counter, ITER
      // a list with as many ones as there are turns over a sum that starts at 0.
      if (code == loop) {
        in = {VBool(true), VInt(Integer(std::int64_t(turns)))};
      } else {
        std::vector<ValueP> xs(turns, VInt(Integer(1)));
        in = {VList(TInt(), xs), VInt(Integer(0))};
      }
      m.start(code, stackFromValues(in));
      ASSERT_EQ(m.run(), interp::MachineStatus::Finished);
      // The same bound holds for 10 and for 10000 turns, so a single frame left behind per turn
      // would break it. The number 8 leaves room for the fixed nesting of these two programs;
      // deeper ones may need more.
      EXPECT_LE(h.maxFrames, 8u) << turns;
    }
  }
}

}  // namespace interpret_runner_test
}  // namespace
}  // namespace tarvek::michelson::testing

namespace tarvek::michelson::testing {
namespace {
namespace interpret_runner_test {

// Traces what a hook sees at each enter and exit: the node, the error position and the
// wrappers around it. Pausing, or asking for exits, must not change what it sees.
struct Tracer {
  using Ext = NoExt;
  static constexpr bool kHotExits = true;
  // None asks for no exit calls and Pending asks for one on every node that runs. RightAfterLeaves
  // splits them: a node with a c1 gets RunWithExit, and one without gets RunThenExit.
  enum class Exits { None, Pending, RightAfterLeaves } exits = Exits::None;
  bool pauseAtEnter = false, pauseAtExit = false;
  std::vector<std::string> trace;
  interp::StepMeter meter;

  template <class M>
  std::string where(M& m, const InstrP& i) {
    const SrcPos& p = m.errorSrcPos().unErrorSrcPos;
    std::string s(instrOpName(i->op));
    s += " at " + std::to_string(p.srcLine.unPos) + ":" + std::to_string(p.srcCol.unPos) + " in";
    // The wrappers are walked from the innermost cell outwards, so the text lists the nearest
    // enclosing node first. Two entries are equal only if the whole chain is.
    for (const WrapperCell* c = m.instrWrapper().get(); c; c = c->outer.get()) s += " " + std::string(instrOpName(c->node->op));
    return s;
  }
  template <class M>
  HookAction enter(M& m, const InstrP& i) {
    // The meter goes first, so a node it stops leaves no entry in the trace and asks for no pause.
    HookAction a = meter.enter(m, i);
    if (a == HookAction::Stop) return a;
    trace.push_back("enter " + where(m, i));
    // The entry is written before the pause is asked for. If resuming entered the same node again,
    // the trace would hold it twice and differ from the run without pauses.
    if (pauseAtEnter) m.pause();
    switch (exits) {
      case Exits::None: return HookAction::Run;
      case Exits::Pending: return HookAction::RunWithExit;
      case Exits::RightAfterLeaves: return i->c1 ? HookAction::RunWithExit : HookAction::RunThenExit;
    }
    return a;
  }
  template <class M>
  void exit(M& m, const InstrP& i) {
    trace.push_back("exit " + where(m, i));
    if (pauseAtExit) m.pause();
  }
};

TEST(InterpretRunner, PausesAndExitsChangeNothingTheHookSees) {
  std::vector<RunnerCase> cases = runnerCases();
  // With 2 under the true the loop takes two turns and leaves 0. DIP then puts 3 beneath that 0,
  // and FAILWITH fails with the 0 at 7:2. This covers a failure, which the shared cases do not
  // have.
  cases.push_back({"located nodes in a loop, a DIP and a failure",
                   seqOf({at(5, 1, LOOP(seqOf({at(6, 0, pushInt(-1)), at(6, 1, addIntInt()),
                                               at(6, 2, AnnDUP(DupableScope{TInt()}, defaultAnns(InstrOp::AnnDUP))),
                                               at(6, 3, unary(InstrOp::AnnNEQ, ArithMarker::Neq, TInt()))}))),
                          at(7, 0, DIP(at(7, 1, pushInt(3)))), at(7, 2, FAILWITH(TInt(), ConstantScope{TInt()}))}),
                   {VBool(true), I(2)},
                   {},
                   {}});
  for (const RunnerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Traces are compared within one kind of exits and not across kinds, since the kind itself
    // decides which exit entries are written.
    for (Tracer::Exits exits : {Tracer::Exits::None, Tracer::Exits::Pending, Tracer::Exits::RightAfterLeaves}) {
      std::vector<std::string> first;
      std::vector<ValueP> firstOutput;
      std::string firstStatus;
      // The number is read as two bits: 1 pauses at enter, 2 at exit, 3 at both. Round 0 has no
      // pauses and must come first, because it sets what the other three are compared with.
      for (int pauses = 0; pauses < 4; ++pauses) {
        SCOPED_TRACE(pauses);
        ContractEnv env = testEnv();
        Tracer h;
        h.exits = exits;
        h.pauseAtEnter = pauses & 1;
        h.pauseAtExit = pauses & 2;
        Machine<Tracer> m(env, defaultInterpreterState(), h);
        m.start(c.code, stackFromValues(c.input));
        interp::MachineStatus s;
        while ((s = m.run()) == interp::MachineStatus::Paused) {
        }
        std::string status = "finished";
        if (s == interp::MachineStatus::Failed) {
          const SrcPos& p = m.failure()->mfwsErrorSrcPos.unErrorSrcPos;
          status = "failed at " + std::to_string(p.srcLine.unPos) + ":" + std::to_string(p.srcCol.unPos);
        }
        // A failed run counts as having no output; its position is compared through the status
        // instead.
        std::vector<ValueP> output = s == interp::MachineStatus::Finished ? stackToValues(m.stack()) : std::vector<ValueP>{};
        if (pauses == 0) {
          first = h.trace;
          firstOutput = output;
          firstStatus = status;
          EXPECT_FALSE(first.empty());
          continue;
        }
        EXPECT_EQ(h.trace, first);
        EXPECT_EQ(status, firstStatus);
        ASSERT_EQ(output.size(), firstOutput.size());
        for (std::size_t k = 0; k < output.size(); ++k) EXPECT_TRUE(eqValue(*output[k], *firstOutput[k]));
      }
    }
  }
}

}  // namespace interpret_runner_test
}  // namespace
}  // namespace tarvek::michelson::testing

namespace tarvek::michelson::testing {
namespace {
namespace interpret_runner_test {

// The plain meter keeps no wrappers; this one charges the same steps and keeps them.
struct WrappingMeter {
  using Ext = NoExt;
  // The inner meter is called for its charges, but the machine is built on this other type, so
  // what it does specially for StepMeter itself does not apply here.
  interp::StepMeter meter;
  template <class M>
  HookAction enter(M& m, const InstrP& i) {
    return meter.enter(m, i);
  }
  template <class M>
  void exit(M&, const InstrP&) {}
};

// How a run ended: the status, the failure and its position, the steps left and the stack.
template <class M>
std::string runEnd(M& m) {
  // This runs the machine, so it may be called once per machine. The index of the failure tells
  // running out of steps from a FAILWITH, and the steps left and the stack are written for failed
  // runs too, so a difference at the point of failure shows up.
  std::string s;
  switch (m.run()) {
    case interp::MachineStatus::Finished: s = "finished"; break;
    case interp::MachineStatus::Failed: {
      const SrcPos& p = m.failure()->mfwsErrorSrcPos.unErrorSrcPos;
      s = "failed (" + std::to_string(m.failure()->mfwsFailed.v.index()) + ") at " +
          std::to_string(p.srcLine.unPos) + ":" + std::to_string(p.srcCol.unPos);
      break;
    }
    default: s = "other"; break;
  }
  s += ", " + std::to_string(m.state().isRemainingSteps.unRemainingSteps) + " left:";
  for (const ValueP& v : stackToValues(m.stack())) s += " " + util::show(*v);
  return s;
}

// Without wrappers, runs end as they do with them, at every budget: a loop's next turn, run
// as the loop itself, fails where the re-wrapped loop fails.
TEST(InterpretRunner, TheMeterWithoutWrappersEndsRunsAsOneKeepingThem) {
  InstrP dup = AnnDUP(DupableScope{TInt()}, defaultAnns(InstrOp::AnnDUP));
  InstrP neq = unary(InstrOp::AnnNEQ, ArithMarker::Neq, TInt());
  // The location and the Meta outside the loop matter here: they are what has to be put around the
  // loop again for its next turn when wrappers are kept. From 3 it takes three turns and leaves 0.
  InstrP countdown = at(2, 0, Meta(SomeMeta{}, at(2, 1, LOOP(seqOf({at(3, 0, pushInt(-1)), at(3, 1, addIntInt()), at(3, 2, dup), at(3, 3, neq)})))));
  // The lambda makes its own first condition: it copies the argument and compares the copy with
  // zero, so an argument of 0 skips the countdown.
  InstrP inLambda = AnnLAMBDA(TInt(), TInt(), defaultAnns(InstrOp::AnnLAMBDA, {TInt(), TInt()}), false,
                              seqOf({at(5, 0, dup), at(5, 1, neq), countdown}));
  std::vector<RunnerCase> cases = runnerCases();
  cases.push_back({"a located countdown", countdown, {VBool(true), I(3)}, {}, {}});
  // SWAP brings the 3 back above the lambda, as EXEC takes the argument from the top and the
  // lambda from beneath it. The countdown returns 0, and FAILWITH fails with it at 4:4.
  cases.push_back({"a countdown in a lambda, then a failure",
                   at(4, 0, seqOf({at(4, 1, inLambda), at(4, 2, plain(InstrOp::SWAP)), at(4, 3, plain(InstrOp::AnnEXEC)),
                                   at(4, 4, FAILWITH(TInt(), ConstantScope{TInt()}))})),
                   {I(3)}, {}, {}});
  // DIP sets the 0 aside, and the sum below it goes 11, 13, 16.
  cases.push_back({"an ITER of located nodes in a DIP",
                   at(6, 0, DIP(at(6, 1, ITER(TList(TInt()), seqOf({at(6, 2, addIntInt()), at(6, 3, Nop())}))))),
                   {I(0), VList(TInt(), std::vector<ValueP>{I(1), I(2), I(3)}), I(10)}, {}, {}});
  for (const RunnerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at 0 and going up by one makes a run give out at each of its charged steps in turn,
    // until the budget covers the whole program. A case that costs 40 steps or more would not be
    // tried to its end.
    for (std::uint64_t budget = 0; budget < 40; ++budget) {
      SCOPED_TRACE(budget);
      ContractEnv env = testEnv();
      InterpreterState st{RemainingSteps{budget}, GlobalCounter{0}, BigMapCounter{Integer(0)}};
      interp::StepMeter plainMeter;
      // Within this loop the name plain is the machine and hides the helper that builds
      // instructions, which the cases above use. Each machine has its own meter and starts from
      // the same state.
      Machine<interp::StepMeter> plain(env, st, plainMeter);
      plain.start(c.code, stackFromValues(c.input));
      WrappingMeter wrapping;
      Machine<WrappingMeter> kept(env, st, wrapping);
      kept.start(c.code, stackFromValues(c.input));
      EXPECT_EQ(runEnd(plain), runEnd(kept));
    }
  }
}

// A stack of millions of cells is freed one cell at a time; cells still held stay.
TEST(InterpretRunner, AVeryDeepStackIsFreedWithoutRecursion) {
  Stack kept = push(I(1), nullptr);
  Stack s = kept;
  // Moving s into push leaves the new cell as the one owner of the cell below, so nothing but the
  // chain itself keeps these cells alive.
  for (int k = 0; k < 3000000; ++k) s = push(VUnit(), std::move(s));
  Stack top = s;
  s.reset();
  // Giving up s frees nothing while top still holds the same cell: 3000000 units and the 1 at the
  // bottom remain.
  EXPECT_EQ(stackSize(top), 3000001u);
  top.reset();
  // Freeing the chain stops at the bottom cell, which kept still owns. A count of 1 shows that the
  // cell above it has let go. Freeing by nested destructor calls would need a call per cell and
  // could exhaust the call stack at this depth.
  EXPECT_EQ(kept.use_count(), 1u);
  EXPECT_TRUE(eqValue(*kept->seValue, *I(1)));
}

}  // namespace interpret_runner_test
}  // namespace
}  // namespace tarvek::michelson::testing
