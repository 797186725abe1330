/*
 * Checks the depth-first walks over instructions and values: rebuilding traversals, folds and
 * read-only visits. A walk takes a DfsSettings, whose flag decides whether lambdas, pushed values
 * and created contracts are entered, and whose hooks may replace a node once its children are
 * done. A hook's result goes into the rebuilt parent, and an unchanged tree comes back as the same
 * handle. The tests make the order visible by logging opcode names, or by putting distinct line
 * numbers on WithLoc nodes and reading them back.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tarvek/michelson/typed/util.hpp"
#include "tarvek/michelson/typed/value.hpp"

namespace {
namespace typed_instr_walk_test {

using namespace tarvek::michelson::typed;
using tarvek::michelson::ErrorSrcPos;
using tarvek::michelson::SrcPos;

InstrP failwith() { return FAILWITH(TInt(), ConstantScope{TInt()}); }
InstrP unit() { return plainShared(InstrOp::AnnUNIT); }
// The flag is passed as false, so the body should not be one that always fails.
InstrP lambda(InstrP body) {
  return AnnLAMBDA(TInt(), TInt(), defaultAnns(InstrOp::AnnLAMBDA, {TInt(), TInt()}), false,
                   std::move(body));
}
// The line number works as a tag that tests use to tell nodes apart; the column stays 0.
InstrP loc(std::uint64_t line, InstrP i) { return WithLoc(ErrorSrcPos{SrcPos(line, 0)}, i); }

// Joins the opcode names with commas in the order the fold reaches the nodes, so children stand
// before their parent.
std::string visitOrder(const DfsSettings& s, const InstrP& i) {
  std::string out;
  foldInstrDepthFirst(
      s,
      [&](const InstrP& n) {
        if (!out.empty()) out += ",";
        out += instrOpName(n->op);
      },
      i);
  return out;
}

TEST(TypedInstrWalk, DefaultSettingsGiveTheSameTree) {
  InstrP t = Seq(loc(1, DROP()), IF(Nop(), lambda(Seq(DROP(), unit()))));
  // The comparison is on handles: a walk that changes nothing must give back the original tree,
  // even when it enters the lambda or runs a hook that returns its argument.
  EXPECT_EQ(traverseInstrDepthFirst(defaultDfsSettings(), t), t);
  DfsSettings enter;
  enter.dsEnterValues = true;
  EXPECT_EQ(traverseInstrDepthFirst(enter, t), t);
  EXPECT_EQ(modifyInstrDepthFirst(enter, [](const InstrP& n) { return n; }, t), t);
  EXPECT_EQ(doNothingCtorEffects().ceaLabel, "Do nothing");
}

TEST(TypedInstrWalk, PostOrderInFieldOrder) {
  InstrP t = Seq(Seq(DROP(), SWAP()), IF_LEFT(loc(3, Nop()), DIP(unit())));
  EXPECT_EQ(visitOrder(defaultDfsSettings(), t),
            "DROP,SWAP,Seq,Nop,WithLoc,AnnUNIT,DIP,IF_LEFT,Seq");
}

TEST(TypedInstrWalk, ValuesAndLambdasOnlyWhenAsked) {
  InstrP t = Seq(lambda(loc(7, DROP())), Nop());
  // Without the flag the lambda node itself is still visited; it is just its body that is skipped.
  EXPECT_EQ(visitOrder(defaultDfsSettings(), t), "AnnLAMBDA,Nop,Seq");
  DfsSettings enter;
  enter.dsEnterValues = true;
  EXPECT_EQ(visitOrder(enter, t), "DROP,WithLoc,AnnLAMBDA,Nop,Seq");
  // Positions: the debugger's location fold.
  std::vector<std::uint64_t> lines = foldInstrDepthFirst(
      enter, std::vector<std::uint64_t>{},
      [](const InstrP& n) {
        return n->op == InstrOp::WithLoc
                   ? std::vector<std::uint64_t>{n->srcPos().unErrorSrcPos.srcLine.unPos}
                   : std::vector<std::uint64_t>{};
      },
      [](std::vector<std::uint64_t> a, std::vector<std::uint64_t> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
      },
      t);
  EXPECT_EQ(lines, std::vector<std::uint64_t>{7});
}

TEST(TypedInstrWalk, TestAssertIsEnteredAlways) {
  ExtInstr e{ExtInstrKind::TEST_ASSERT, TestAssert{"t", PrintComment{}, unit()}};
  ExtInstr c{ExtInstrKind::COMMENT_ITEM, CommentType{CommentTypeKind::JustComment, "hi", {}}};
  // The assertion's UNIT appears before its Ext although values are not entered. The comment item
  // holds no code and adds just its own Ext.
  EXPECT_EQ(visitOrder(defaultDfsSettings(), Seq(Ext(e), Ext(c))), "AnnUNIT,Ext,Ext,Seq");
}

TEST(TypedInstrWalk, RewritingLambdaBodiesRecomputesFailure) {
  DfsSettings enter;
  enter.dsEnterValues = true;
  // Replaces DROP, the last instruction of the body, so that UNIT; DROP turns into UNIT; FAILWITH,
  // which always fails.
  auto toFail = [](const InstrP& n) { return n->op == InstrOp::DROP ? failwith() : n; };
  InstrP l = traverseInstrDepthFirst(enter, lambda(Seq(unit(), DROP())));
  EXPECT_FALSE(l->alwaysFails);
  InstrP f = modifyInstrDepthFirst(enter, toFail, lambda(Seq(unit(), DROP())));
  // The lambda stores whether its body always fails, so a rebuilt one must work this out again
  // instead of copying the old flag.
  EXPECT_TRUE(f->alwaysFails);
  auto toNop = [](const InstrP& n) { return n->op == InstrOp::FAILWITH ? Nop() : n; };
  // The same must hold in the other direction: once FAILWITH has become Nop, the flag goes back to
  // false.
  EXPECT_FALSE(modifyInstrDepthFirst(enter, toNop, f)->alwaysFails);
  // Not entered: the body stays.
  EXPECT_EQ(modifyInstrDepthFirst(defaultDfsSettings(), toFail, l), l);
}

TEST(TypedInstrWalk, HookResultIsNotWalkedAgain) {
  int calls = 0;
  DfsSettings s;
  s.dsInstrHook = [&](const InstrP& n) {
    // Counts the calls: walking the replacement as well would add one for each SWAP and one for
    // their Seq.
    ++calls;
    return n->op == InstrOp::DROP ? Seq(SWAP(), SWAP()) : n;
  };
  InstrP r = traverseInstrDepthFirst(s, DROP());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r->op, InstrOp::Seq);
}

TEST(TypedInstrWalk, CreatedContractCodeThenViewsByName) {
  auto view = [](std::string name, InstrP code) {
    return SomeView{std::make_shared<const View>(
        View{ViewName{name}, notesWithoutAnns(TUnit()), notesWithoutAnns(TUnit()), code})};
  };
  Contract c{ParameterScope{TUnit()}, StorageScope{TUnit()}, loc(1, Nop()),
             ParamNotes{notesWithoutAnns(TUnit()), FieldAnn{}}, notesWithoutAnns(TUnit()), {}, {}};
  // Inserted as b, then a, to show that views are walked by name and not in insertion order.
  c.cViews.unViewsSetF.emplace(ViewName{"b"}, view("b", loc(3, SWAP())));
  c.cViews.unViewsSetF.emplace(ViewName{"a"}, view("a", loc(2, DROP())));
  InstrP cc = AnnCREATE_CONTRACT(ParameterScope{TUnit()}, StorageScope{TUnit()},
                                 defaultAnns(InstrOp::AnnCREATE_CONTRACT),
                                 std::make_shared<const Contract>(c));
  DfsSettings enter;
  enter.dsEnterValues = true;
  // The contract's code comes first, then the views in name order, and the creating instruction
  // itself last.
  EXPECT_EQ(visitOrder(enter, cc), "Nop,WithLoc,DROP,WithLoc,SWAP,WithLoc,AnnCREATE_CONTRACT");
  EXPECT_EQ(visitOrder(defaultDfsSettings(), cc), "AnnCREATE_CONTRACT");
  InstrP r = modifyInstrDepthFirst(
      enter, [](const InstrP& n) { return n->op == InstrOp::SWAP ? DROP() : n; }, cc);
  // View b's code is a WithLoc, so c1 reaches the instruction inside it, where SWAP has become
  // DROP.
  EXPECT_EQ(r->contract().cViews.unViewsSetF.at(ViewName{"b"})->vCode->c1, DROP());
  // View a holds no SWAP, so the new contract must go on sharing the original view object instead
  // of a copy.
  EXPECT_EQ(r->contract().cViews.unViewsSetF.at(ViewName{"a"}).view,
            cc->contract().cViews.unViewsSetF.at(ViewName{"a"}).view);
}

TEST(TypedInstrWalk, WrapStepSeesEveryNodeAndMaySkip) {
  std::string log;
  DfsSettings s;
  // The wrapper gets the node as found and a step that does the rest of the work on it. What the
  // wrapper returns is taken as the result for that node.
  s.dsCtorEffects = CtorEffectsApp{"log", [&](const InstrP& found, const auto& step) {
                                     log += "<" + std::string(instrOpName(found->op));
                                     InstrP r = step();
                                     log += ">";
                                     return r;
                                   }};
  s.dsInstrHook = [&](const InstrP& n) {
    log += "h";
    return n;
  };
  traverseInstrDepthFirst(s, Seq(DROP(), SWAP()));
  // The wrapper of Seq opens before its children are walked, and its hook runs after both, still
  // inside the step. That puts the last h between the end of SWAP's part and the closing mark.
  EXPECT_EQ(log, "<Seq<DROPh><SWAPh>h>");
  int hooks = 0;
  DfsSettings skip;
  // This wrapper returns the node without calling the step, so neither the children nor the hook
  // are reached.
  skip.dsCtorEffects = CtorEffectsApp{"skip", [](const InstrP& found, const auto&) { return found; }};
  skip.dsInstrHook = [&](const InstrP& n) {
    ++hooks;
    return n;
  };
  InstrP t = Seq(DROP(), SWAP());
  EXPECT_EQ(traverseInstrDepthFirst(skip, t), t);
  EXPECT_EQ(hooks, 0);
}

TEST(TypedInstrWalk, FailingHookStopsTheWalk) {
  std::string seen;
  DfsSettings s;
  s.dsInstrHook = [&](const InstrP& n) {
    seen += instrOpName(n->op);
    if (n->op == InstrOp::DROP) throw std::runtime_error("stop");
    return n;
  };
  EXPECT_THROW(traverseInstrDepthFirst(s, Seq(Seq(Nop(), DROP()), SWAP())), std::runtime_error);
  // The walk stops at the second leaf: the inner Seq, SWAP and the outer Seq never reach the hook,
  // and the exception passes through to the caller.
  EXPECT_EQ(seen, "NopDROP");
}

TEST(TypedInstrWalk, ValueTraversalOrderAndRebuilding) {
  std::vector<std::string> seen;
  DfsSettings s;
  // Logs the text of each value as the hook receives it, which is after its parts.
  s.dsValueHook = [&](const ValueP& v) {
    seen.push_back(showValue(*v));
    return v;
  };
  ValueP pair = VPair(VInt(1), VInt(2));
  EXPECT_EQ(traverseValueDepthFirst(s, pair), pair);
  EXPECT_EQ(seen, (std::vector<std::string>{"VInt 1", "VInt 2", showValue(*pair)}));
  seen.clear();
  // Given with key 2 first; the map holds its entries in key order, so 1 with 10 is visited before
  // 2 with 20.
  ValueP map = VMap(TInt(), TNat(), PMap::fromUnsorted({{VInt(2), VNat(20)}, {VInt(1), VNat(10)}}));
  traverseValueDepthFirst(s, map);
  EXPECT_EQ(seen, (std::vector<std::string>{"VInt 1", "VNat 10", "VInt 2", "VNat 20", showValue(*map)}));
  // equal results collapse; of two keys made equal the greater one's entry stays
  DfsSettings zero;
  // Turns integers into 0 but leaves naturals alone, so the map's keys collide while its values 10
  // and 20 stay apart.
  zero.dsValueHook = [](const ValueP& v) { return v->kind == ValueKind::VInt ? VInt(0) : v; };
  EXPECT_EQ(traverseValueDepthFirst(zero, VSet(TInt(), PSet::fromUnsorted({VInt(1), VInt(2)})))->set().size(), 1u);
  ValueP m = traverseValueDepthFirst(zero, map);
  ASSERT_EQ(m->map().size(), 1u);
  // Keys 1 and 2 both become 0, and the entry of key 2 is the one that survives, giving 20.
  EXPECT_EQ(showValue(*m->map().lookup(*VInt(0))), "VNat 20");
}

// Lambdas held in pushed values (alone, in lists and maps, recursive) are entered with the flag.
TEST(TypedInstrWalk, PushedLambdasAreEnteredWithTheFlag) {
  auto lam = [](std::uint64_t line) { return makeLambda(TInt(), TInt(), RemFailKind::RfNormal, loc(line, DROP())); };
  T lt = TLambda(TInt(), TInt());
  auto push = [](ValueP v) { return AnnPUSH(ConstantScope{v->type}, defaultAnns(InstrOp::AnnPUSH, {v->type}), v); };
  // Line numbers follow the expected visiting order. The map is written with key 5 before key 4,
  // yet 4 must be seen first, because entries are walked by key.
  InstrP t = Seq(push(lam(1)),
                 Seq(push(VList(lt, std::vector<ValueP>{lam(2), lam(3)})),
                     Seq(push(VMap(TInt(), lt, PMap::fromUnsorted({{VInt(5), lam(5)}, {VInt(4), lam(4)}}))),
                         Seq(push(makeRecLambda(TInt(), TInt(), RemFailKind::RfNormal, loc(6, DROP()))),
                             push(VPair(VInt(0), VOption(lt, lam(7))))))));
  auto lines = [&](const DfsSettings& s) {
    std::vector<std::uint64_t> out;
    // The callback returns nothing and works through its captured vector, unlike the fold that
    // combines results.
    foldInstrDepthFirst(
        s, [&](const InstrP& n) { if (n->op == InstrOp::WithLoc) out.push_back(n->srcPos().unErrorSrcPos.srcLine.unPos); },
        t);
    return out;
  };
  EXPECT_TRUE(lines(defaultDfsSettings()).empty());
  DfsSettings enter;
  enter.dsEnterValues = true;
  EXPECT_EQ(lines(enter), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7}));
  // Entering the pushed values without changing them must still return the original handle.
  EXPECT_EQ(traverseInstrDepthFirst(enter, t), t);
  // a rewritten body reaches the pushed value, with its failure recomputed
  InstrP r = modifyInstrDepthFirst(enter, [](const InstrP& n) { return n->op == InstrOp::DROP ? failwith() : n; }, push(lam(1)));
  // The new body is FAILWITH inside a location wrapper. The failure shows through the wrapper,
  // although the lambda was first made as RfNormal.
  EXPECT_TRUE(r->pushValue()->lambda().alwaysFails());
  EXPECT_EQ(r->pushValue()->lambda().code->op, InstrOp::WithLoc);
}

// A fold passes the nodes the rebuilding walk hands its hook, in the same order: lambdas, pushed
// lambdas, created contracts, test assertions, with or without a value hook.
TEST(TypedInstrWalk, FoldSeesTheNodesTheWalkHooks) {
  auto lam = [](std::uint64_t line) { return makeLambda(TInt(), TInt(), RemFailKind::RfNormal, loc(line, DROP())); };
  T lt = TLambda(TInt(), TInt());
  auto push = [](ValueP v) { return AnnPUSH(ConstantScope{v->type}, defaultAnns(InstrOp::AnnPUSH, {v->type}), v); };
  // The contract's code pushes a lambda too, so code is reached through a value inside a contract
  // inside an instruction.
  Contract c{ParameterScope{TUnit()}, StorageScope{TUnit()}, Seq(push(lam(9)), Nop()),
             ParamNotes{notesWithoutAnns(TUnit()), FieldAnn{}}, notesWithoutAnns(TUnit()), {}, {}};
  c.cViews.unViewsSetF.emplace(
      ViewName{"v"}, SomeView{std::make_shared<const View>(View{ViewName{"v"}, notesWithoutAnns(TUnit()),
                                                                notesWithoutAnns(TUnit()), loc(10, SWAP())})});
  InstrP cc = AnnCREATE_CONTRACT(ParameterScope{TUnit()}, StorageScope{TUnit()},
                                 defaultAnns(InstrOp::AnnCREATE_CONTRACT), std::make_shared<const Contract>(c));
  ExtInstr assert_{ExtInstrKind::TEST_ASSERT, TestAssert{"t", PrintComment{}, loc(11, unit())}};
  // Mixes the places where code can sit: a lambda body, lists, options and maps of lambdas, a
  // created contract with a view, and an assertion in an IF branch.
  InstrP t = Seq(lambda(Seq(loc(1, DROP()), unit())),
                 Seq(push(VPair(VList(lt, std::vector<ValueP>{lam(2), lam(3)}), VOption(lt, lam(4)))),
                     Seq(push(VMap(TInt(), lt, PMap::fromUnsorted({{VInt(6), lam(6)}, {VInt(5), lam(5)}}))),
                         Seq(cc, IF(Ext(assert_), loc(12, Nop()))))));
  for (bool enter : {false, true}) {
    DfsSettings s;
    s.dsEnterValues = enter;
    // Stores node addresses, not opcodes, so equal-looking instructions in different places still
    // count as different. The tree outlives the vectors, which keeps the addresses valid.
    std::vector<const Instr*> hooked, folded, visited, foldedWithValueHook, visitedWithValueHook;
    modifyInstrDepthFirst(
        s,
        [&](const InstrP& n) {
          hooked.push_back(n.get());
          // Returning the node unchanged means the parents are not rebuilt, so the addresses seen
          // here are those of the original tree.
          return n;
        },
        t);
    foldInstrDepthFirst(s, [&](const InstrP& n) { folded.push_back(n.get()); }, t);
    visitInstrDepthFirst(s, [&](const Instr& n) { visited.push_back(&n); }, t);
    // Adds a value hook that changes nothing; the instructions seen and their order must stay the
    // same as without it.
    s.dsValueHook = [](const ValueP& v) { return v; };
    foldInstrDepthFirst(s, [&](const InstrP& n) { foldedWithValueHook.push_back(n.get()); }, t);
    visitInstrDepthFirst(s, [&](const Instr& n) { visitedWithValueHook.push_back(&n); }, t);
    EXPECT_EQ(folded, hooked) << "entering values: " << enter;
    EXPECT_EQ(visited, hooked) << "entering values: " << enter;
    EXPECT_EQ(foldedWithValueHook, hooked) << "entering values: " << enter;
    EXPECT_EQ(visitedWithValueHook, hooked) << "entering values: " << enter;
    // The root comes last in a walk that visits children first. This also rules out that the lists
    // above agree just because they are all empty.
    EXPECT_EQ(folded.back(), t.get());
  }
}

TEST(TypedInstrWalk, LongSequencesDoNotRecurse) {
  InstrP t = Nop();
  for (int k = 0; k < 100000; ++k) t = Seq(loc(k, DROP()), t);
  std::size_t n = 0;
  foldInstrDepthFirst(defaultDfsSettings(), [&](const InstrP&) { ++n; }, t);
  // Each of the 100000 rounds adds a Seq, a WithLoc and a DROP, and the final Nop makes 3 * 100000
  // + 1.
  EXPECT_EQ(n, 300001u);
  // The Nop lies at the far end of the chain, so replacing it forces all the Seq nodes above it to
  // be rebuilt, which also has to work without deep recursion.
  InstrP r = modifyInstrDepthFirst(
      defaultDfsSettings(), [](const InstrP& i) { return i->op == InstrOp::Nop ? SWAP() : i; }, t);
  EXPECT_NE(r, t);
}

}  // namespace typed_instr_walk_test
}  // namespace
