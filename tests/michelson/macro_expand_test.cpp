// Macro expansion: every family, annotations and positions.
#include <gtest/gtest.h>

#include "macro_test_util.hpp"

namespace {
namespace macro_expand_test {

using namespace macro_test;
using M = Macro;
using m::CadrStruct;
using m::PairLeaf;
using m::PairNode;
using m::UnpairLeaf;
using m::UnpairNode;

// The position given to each macro under test by default; it is the "@2:3" at the start of the
// expected texts.
const SrcPos P{2, 3};

// Goes through expandParsedOp, not expandMacro, so the text also shows the position wrapped around
// the whole expansion.
std::string expand(Macro mac, SrcPos at = P) { return showEx(m::expandParsedOp(m::MacOp(std::move(mac), at))); }

struct Case {
  const char* name;
  Macro mac;
  const char* expanded;
};

// Every letter other than 'A' counts as D, so path("DDA") gives D, D, A and a typing slip is not
// reported.
std::vector<CadrStruct> path(std::string_view letters) {
  std::vector<CadrStruct> p;
  for (char ch : letters) p.push_back(ch == 'A' ? CadrStruct::A : CadrStruct::D);
  return p;
}

// Code passed into a macro sits at q or 6:0, while the macro itself sits at 2:3, so the expected
// text tells apart instructions that came from the caller and those that were generated. Spacing
// matters too: "{ X }" and "{  }" are blocks of an instruction, "{X}" and "{}" are sequences
// written by showEx.
std::vector<Case> cases() {
  const SrcPos q{5, 1};
  std::vector<Case> cs;
  auto add = [&](const char* n, Macro mac, const char* e) { cs.push_back({n, std::move(mac), e}); };
  // Comparisons, branches, failures.
  add("CMP", M::CMP{eq(va("e")), va("v")}, "@2:3 {COMPARE @v; EQ @e}");
  add("IFX", M::IFX{eq(), {drop(q)}, {}}, "@2:3 {EQ; IF { @5:1 DROP } {  }}");
  add("IFCMP", M::IFCMP{u::LT<ParsedOp>{}, va("v"), {}, {swap(q)}},
      "@2:3 {COMPARE @v; LT; IF {  } { @5:1 SWAP }}");
  add("FAIL", M::FAIL{}, "@2:3 {UNIT; FAILWITH}");
  add("ASSERT", M::ASSERT{}, "@2:3 {IF {  } { UNIT; FAILWITH }}");
  add("ASSERT_NONE", M::ASSERT_NONE{}, "@2:3 {IF_NONE {  } { UNIT; FAILWITH }}");
  // IF_NONE runs its first block when there is no value, so the failure moves to the first block
  // here and to the second one for ASSERT_NONE.
  add("ASSERT_SOME", M::ASSERT_SOME{}, "@2:3 {IF_NONE { UNIT; FAILWITH } {  }}");
  add("ASSERT_LEFT", M::ASSERT_LEFT{}, "@2:3 {IF_LEFT {  } { UNIT; FAILWITH }}");
  add("ASSERT_RIGHT", M::ASSERT_RIGHT{}, "@2:3 {IF_LEFT { UNIT; FAILWITH } {  }}");
  add("ASSERT_SOME renames", M::ASSERT_SOME{va("x")}, "@2:3 {IF_NONE { UNIT; FAILWITH } { RENAME @x }}");
  add("ASSERT_LEFT renames", M::ASSERT_LEFT{va("l")}, "@2:3 {IF_LEFT { RENAME @l } { UNIT; FAILWITH }}");
  add("ASSERT_RIGHT renames", M::ASSERT_RIGHT{va("r")}, "@2:3 {IF_LEFT { UNIT; FAILWITH } { RENAME @r }}");
  // The inner parts are macros themselves and are expanded as located ops, which is why 2:3
  // appears three times: for ASSERTX, for the branch inside it and for the failure.
  add("ASSERTX", M::ASSERTX{u::GE<ParsedOp>{va("g")}},
      "@2:3 {@2:3 {GE @g; IF {  } { @2:3 {UNIT; FAILWITH} }}}");
  add("ASSERT_CMP keeps COMPARE bare", M::ASSERT_CMP{eq(va("e"))},
      "@2:3 {@2:3 {COMPARE; EQ @e; IF {  } { @2:3 {UNIT; FAILWITH} }}}");
  add("IF_SOME swaps its blocks", M::IF_SOME{{drop(q)}, {swap({6, 0})}},
      "@2:3 {IF_NONE { @6:0 SWAP } { @5:1 DROP }}");
  add("IF_RIGHT swaps its blocks", M::IF_RIGHT{{drop(q)}, {swap({6, 0})}},
      "@2:3 {IF_LEFT { @6:0 SWAP } { @5:1 DROP }}");
  // Depth and numbered access.
  add("DIIP", M::DIIP{2, {drop(q)}}, "@2:3 DIP 2 { @5:1 DROP }");
  add("DIIP 0 empty", M::DIIP{0, {}}, "@2:3 DIP 0 {  }");
  add("DUUP", M::DUUP{3, va("d")}, "@2:3 DUP @d 3");
  // In a right comb, element n is reached with GET 2n+1: 0 gives GET 1 and 2 gives GET 5.
  add("CARN 0", M::CARN{{}, 0}, "@2:3 {GET 1}");
  add("CARN 2", M::CARN{va("x"), 2}, "@2:3 {GET @x 5}");
  // The rest of the comb after n steps is GET 2n, so 2 gives GET 4 and 0 gives GET 0, the whole
  // value.
  add("CDRN 0", M::CDRN{{}, 0}, "@2:3 {GET 0}");
  add("CDRN 2", M::CDRN{{}, 2}, "@2:3 {GET 4}");
  // The doubling is done in 64 bits: twice 0x8000000000000001 is 2^64 + 2, which leaves 2.
  add("CDRN wraps", M::CDRN{{}, 0x8000000000000001ull}, "@2:3 {GET 2}");
  // Pairs.
  add("PAIR two leaves", M::PAPAIR{PairNode(PairLeaf(fa("a")), PairLeaf(fa("b"))), ta("t"), va("v")},
      "@2:3 PAIR :t %a %b @v");
  // The right pair is built first, under DIP, because its parts lie below the left leaf on the
  // stack. The type and variable annotations go to the outer PAIR, which completes the value.
  add("PAPAIR",
      M::PAPAIR{PairNode(PairLeaf(fa("a")), PairNode(PairLeaf(fa("b")), PairLeaf(fa("x")))), ta("t"), va("v")},
      "@2:3 {DIP { PAIR %b %x }; PAIR :t %a @v}");
  // The left side is a pair and has no field name of its own, so a bare % holds its place; without
  // it %x would name the left field.
  add("PPAIIR", M::PAPAIR{PairNode(PairNode(PairLeaf(fa("a")), PairLeaf(fa("b"))), PairLeaf(fa("x"))), ta("t"), va("v")},
      "@2:3 {PAIR %a %b; PAIR :t % %x @v}");
  add("PPAIPAIR",
      M::PAPAIR{PairNode(PairNode(PairLeaf(fa("a")), PairLeaf(fa("b"))), PairNode(PairLeaf(fa("x")), PairLeaf(fa("y")))),
                ta("t"), va("v")},
      "@2:3 {PAIR %a %b; DIP { PAIR %x %y }; PAIR :t @v}");
  // A leaf has nothing to pair, so the annotations vanish with it and an empty sequence remains.
  add("PAPAIR of a leaf", M::PAPAIR{PairLeaf(fa("a")), ta("t"), va("v")}, "@2:3 {}");
  add("PAPAPAIR keeps t v on the last PAIR only",
      M::PAPAIR{PairNode(PairLeaf({}), PairNode(PairLeaf({}), PairNode(PairLeaf({}), PairLeaf({})))), ta("t"), va("v")},
      "@2:3 {DIP { DIP { PAIR }; PAIR }; PAIR :t @v}");
  add("UNPAIR", M::UNPAPAIR{UnpairNode(UnpairLeaf(), UnpairLeaf())}, "@2:3 {UNPAIR}");
  // Taking apart runs in the opposite order to building: the outer pair is opened first, then the
  // inner one under DIP.
  add("UNPAPAIR", M::UNPAPAIR{UnpairNode(UnpairLeaf(), UnpairNode(UnpairLeaf(), UnpairLeaf()))},
      "@2:3 {UNPAIR; DIP { UNPAIR }}");
  add("UNPPAIIR", M::UNPAPAIR{UnpairNode(UnpairNode(UnpairLeaf(), UnpairLeaf()), UnpairLeaf())},
      "@2:3 {UNPAIR; UNPAIR}");
  // The right half is opened while it is still exactly one element down. Opening the left half
  // first would put two elements on top, and DIP would no longer reach the right pair.
  add("UNPPAIPAIR",
      M::UNPAPAIR{UnpairNode(UnpairNode(UnpairLeaf(), UnpairLeaf()), UnpairNode(UnpairLeaf(), UnpairLeaf()))},
      "@2:3 {UNPAIR; DIP { UNPAIR }; UNPAIR}");
  add("UNPAPAIR of a leaf", M::UNPAPAIR{UnpairLeaf()}, "@2:3 {}");
  // Paths.
  add("CADR", M::CADR{path("AD"), va("v"), fa("f")}, "@2:3 {CAR; CDR %f @v}");
  // The variable and field annotations go to the last step only; the steps before it are bare.
  add("CDDAR", M::CADR{path("DDA"), va("v"), fa("f")}, "@2:3 {CDR; CDR; CAR %f @v}");
  add("CADR one step", M::CADR{path("D"), {}, {}}, "@2:3 {CDR}");
  add("CADR empty path", M::CADR{{}, va("v"), fa("f")}, "@2:3 {}");
  // DUP, CAR %f, DROP leaves the stack as it was and serves only to check the field name. Then CDR
  // replaces the pair with its right part, and SWAP puts the new value on top so that PAIR takes
  // it as the left part.
  add("SET_CAR", M::SET_CADR{path("A"), va("v"), fa("f")},
      "@2:3 {DUP; CAR %f; DROP; CDR @%%; SWAP; PAIR %f %@ @v}");
  // No SWAP is needed here: after CAR the left part is on top of the new value, already in the
  // order PAIR expects.
  add("SET_CDR", M::SET_CADR{path("D"), va("v"), fa("f")},
      "@2:3 {DUP; CDR %f; DROP; CAR @%%; PAIR %@ %f @v}");
  add("SET_CAR without annotations", M::SET_CADR{path("A"), {}, {}},
      "@2:3 {DUP; CAR; DROP; CDR @%%; SWAP; PAIR % %@}");
  // One copy of the pair stays on top while DIP updates the left part of the other copy, using the
  // SET_CDR expansion. Afterwards CDR, SWAP and PAIR rebuild the outer pair around the new left
  // part.
  add("SET_CADR", M::SET_CADR{path("AD"), va("v"), fa("f")},
      "@2:3 {DUP; DIP { CAR @%%; DUP; CDR %f; DROP; CAR @%%; PAIR %@ %f }; CDR @%%; SWAP; PAIR %@ %@ @v}");
  add("SET_CDAR", M::SET_CADR{path("DA"), va("v"), {}},
      "@2:3 {DUP; DIP { CDR @%%; DUP; CAR; DROP; CDR @%%; SWAP; PAIR % %@ }; CAR @%%; PAIR %@ %@ @v}");
  add("SET_CADR empty path", M::SET_CADR{{}, va("v"), fa("f")}, "@2:3 {}");
  // The code runs under DIP on the left part, with the right part set aside above it, so the code
  // sees the field on top of the caller's own stack.
  add("MAP_CAR", M::MAP_CADR{path("A"), va("v"), fa("f"), {drop(q)}},
      "@2:3 {DUP; CDR @%%; DIP { CAR %f; {@5:1 DROP} }; SWAP; PAIR %f %@ @v}");
  // Here the code runs without DIP, so a copy of the whole pair lies directly below the field
  // while it runs.
  add("MAP_CDR", M::MAP_CADR{path("D"), va("v"), fa("f"), {drop(q)}},
      "@2:3 {DUP; CDR %f; {@5:1 DROP}; SWAP; CAR @%%; PAIR %@ %f @v}");
  // Empty code still leaves an empty sequence in its place, and an unnamed second field leaves no
  // trailing % on PAIR.
  add("MAP_CDR empty code", M::MAP_CADR{path("D"), {}, {}, {}},
      "@2:3 {DUP; CDR; {}; SWAP; CAR @%%; PAIR %@}");
  add("MAP_CADR", M::MAP_CADR{path("AD"), va("v"), fa("f"), {drop(q)}},
      "@2:3 {DUP; DIP { CAR @%%; DUP; CDR %f; {@5:1 DROP}; SWAP; CAR @%%; PAIR %@ %f }; CDR @%%; SWAP; "
      "PAIR %@ %@ @v}");
  // With no step to take, the given code is dropped as well, not run on the whole value.
  add("MAP_CADR empty path", M::MAP_CADR{{}, va("v"), fa("f"), {drop(q)}}, "@2:3 {}");
  return cs;
}

TEST(MacroExpand, Table) {
  for (const auto& c : cases()) EXPECT_EQ(expand(c.mac), c.expanded) << c.name;
}

TEST(MacroExpand, FailSequenceIsShared) {
  const auto& f = m::failSequence();
  // Equal addresses show that each call returns the same object, not an equal copy.
  EXPECT_EQ(&f, &m::failSequence());
  EXPECT_EQ(showOps(f), "UNIT; FAILWITH");
  EXPECT_EQ(m::expandMacroToOps(P, M::FAIL{}), f);
}

// expandMacro returns either one instruction or a list, and the choice depends on the macro, not
// on the length: CARN gives a list although it holds a single GET. expansionToOps turns both forms
// into a list.
TEST(MacroExpand, ResultForms) {
  // One instruction only for DIIP, DUUP and the two-leaf pair macro.
  EXPECT_TRUE(std::holds_alternative<m::ExpandedInstr>(m::expandMacro(P, M::DUUP{2, {}})));
  EXPECT_TRUE(std::holds_alternative<m::ExpandedInstr>(m::expandMacro(P, M::DIIP{2, {}})));
  EXPECT_TRUE(std::holds_alternative<m::ExpandedInstr>(
      m::expandMacro(P, M::PAPAIR{PairNode(PairLeaf({}), PairLeaf({})), {}, {}})));
  EXPECT_TRUE(std::holds_alternative<std::vector<ExpandedOp>>(m::expandMacro(P, M::CARN{{}, 1})));
  EXPECT_TRUE(std::holds_alternative<std::vector<ExpandedOp>>(m::expandMacro(P, M::UNPAPAIR{UnpairLeaf()})));
  auto one = m::expansionToOps(m::ExpandedInstr(u::DROP<ExpandedOp>{}));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], u::PrimExOp(u::DROP<ExpandedOp>{}));
  EXPECT_TRUE(m::expansionToOps(std::vector<ExpandedOp>{}).empty());
}

TEST(MacroExpand, ParsedOps) {
  // A Seq at p0 holding IF at p1 whose first branch holds CMPEQ @v at p2.
  ParsedOp cmp = m::MacOp(M::CMP{eq(), va("v")}, {1, 2});
  // The second branch is left empty to show that it survives as an empty block.
  ParsedOp iff = m::PrimOp(u::IF<ParsedOp>{{cmp}, {}}, {1, 0});
  ParsedOp seq = m::SeqOp({iff}, {0, 0});
  EXPECT_EQ(showEx(m::expandParsedOp(seq)), "@0:0 {@1:0 IF { @1:2 {COMPARE @v; EQ} } {  }}");
  EXPECT_EQ(showEx(m::expandParsedOp(m::SeqOp({}, {4, 4}))), "@4:4 {}");
  EXPECT_EQ(showEx(m::expandParsedOp(drop({0, 7}))), "@0:7 DROP");
  // Macros inside macro blocks keep their own positions.
  ParsedOp inner = m::MacOp(M::DUUP{2, {}}, {3, 0});
  EXPECT_EQ(expand(M::IF_SOME{{inner}, {m::MacOp(M::FAIL{}, {3, 9})}}),
            "@2:3 {IF_NONE { @3:9 {UNIT; FAILWITH} } { @3:0 DUP 2 }}");
  // Each parsed op yields one expanded op, so the sizes agree even when an op is a macro with
  // several instructions, as these are held in one sequence.
  EXPECT_EQ(m::expandParsedOps({drop({0, 0}), swap({0, 6})}).size(), 2u);
}

TEST(MacroExpand, PrintsAsItsExpansion) {
  ParsedOp seq = m::SeqOp({drop({0, 1}), m::MacOp(M::CMP{eq(), {}}, {0, 7})}, {0, 0});
  // A macro with a list as its result prints in braces of its own; DUUP below gives one
  // instruction and prints without them.
  EXPECT_EQ(tarvek::util::printDocument(false, m::renderParsedOp({}, seq)), "{ DROP; { COMPARE; EQ } }");
  EXPECT_TRUE(m::isPrintable(seq));
  EXPECT_EQ(tarvek::util::printDocument(false, m::renderParsedOp({}, m::MacOp(M::DUUP{2, {}}, {}))), "DUP 2");
}

TEST(MacroExpand, ValuesAndContracts) {
  using V = u::Value<ParsedOp>;
  // Expansion must reach code held in values: the FAIL in the lambda becomes the shared failure
  // sequence, wrapped in its own position 0:3.
  V lam = u::ValueLambda<ParsedOp>({m::MacOp(M::FAIL{}, {0, 3})});
  auto e = m::expandValue(lam);
  auto expected = u::ValueLambda<ExpandedOp>(
      {u::WithSrcExOp(tarvek::michelson::ErrorSrcPos{{0, 3}}, u::SeqExOp(m::failSequence()))});
  EXPECT_EQ(e, expected);
  EXPECT_EQ(m::expandValue(u::ValueInt<ParsedOp>(5)), u::ValueInt<ExpandedOp>(5));

  // Only the code is expanded; the parameter, the storage and the order of entries must come
  // through unchanged.
  u::Contract<ParsedOp> c;
  c.contractParameter = u::mkParameterType(u::unitTy());
  c.contractStorage = u::unitTy();
  c.contractCode = {drop({1, 0})};
  c.entriesOrder = u::canonicalEntryPositions();
  auto k = m::expandContract(c);
  EXPECT_EQ(k.contractParameter, c.contractParameter);
  EXPECT_EQ(k.contractStorage, c.contractStorage);
  EXPECT_EQ(k.entriesOrder, c.entriesOrder);
  ASSERT_EQ(k.contractCode.size(), 1u);
  EXPECT_EQ(showEx(k.contractCode[0]), "@1:0 DROP");
}

TEST(MacroExpand, DeepNestingIsRefused) {
  // Nesting far beyond the limit fails with a clear error instead of a crash.
  ParsedOp op = drop({0, 0});
  // Each pass wraps the op in one more sequence, which goes five levels past the limit.
  for (std::size_t i = 0; i < m::maxExpansionDepth + 5; ++i) op = m::SeqOp({std::move(op)}, {0, 0});
  try {
    (void)m::expandParsedOp(op);
    ADD_FAILURE() << "no error";
  } catch (const m::MacroExpansionTooDeep& e) {
    EXPECT_EQ(std::string(e.what()), "macro expansion: nesting too deep: more than 2000 levels");
  }
  // The counter is back at zero after the refusal.
  EXPECT_EQ(expand(M::FAIL{}), "@2:3 {UNIT; FAILWITH}");
  // A long path nests one DIP per step.
  std::vector<CadrStruct> longPath(m::maxExpansionDepth + 1, CadrStruct::D);
  // The limit also holds when expandMacro is called directly, without expandParsedOp around it.
  EXPECT_THROW((void)m::expandMacro(P, M::SET_CADR{longPath, {}, {}}), m::MacroExpansionTooDeep);
  // An access path is flat, so any length expands.
  auto flat = m::expandMacroToOps(P, M::CADR{std::vector<CadrStruct>(50000, CadrStruct::A), {}, {}});
  EXPECT_EQ(flat.size(), 50000u);
}

TEST(MacroExpand, AnnotatePairLeaves) {
  auto three = PairNode(PairLeaf(fa("old")), PairNode(PairLeaf({}), PairLeaf({})));
  // Annotations are handed out from left to right and replace what a leaf had, so "old" becomes
  // "a1". With three leaves and five annotations, the last two come back as the rest.
  auto [s, rest] = m::annotatePairLeaves(three, {fa("a1"), fa("a2"), fa("a3"), fa("a4"), fa("a5")});
  EXPECT_EQ(s, PairNode(PairLeaf(fa("a1")), PairNode(PairLeaf(fa("a2")), PairLeaf(fa("a3")))));
  EXPECT_EQ(rest, (std::vector<u::FieldAnn>{fa("a4"), fa("a5")}));
  // With too few annotations, the leaves that get none stay as they were.
  auto [s2, rest2] = m::annotatePairLeaves(three, {fa("a1")});
  EXPECT_EQ(s2, PairNode(PairLeaf(fa("a1")), PairNode(PairLeaf({}), PairLeaf({}))));
  EXPECT_TRUE(rest2.empty());
  EXPECT_EQ(m::fillPairLeaves({fa("x")}, PairLeaf(fa("y"))), PairLeaf(fa("x")));
}

}  // namespace macro_expand_test
}  // namespace

// The one-line text of macro_test_util.hpp, compiled here once for all the macro tests.
namespace macro_test {

namespace {
namespace macro_expand_test {

// Renders nested code with positions.
struct PosRender {
  // Called for ops nested in an instruction. Going back to showEx is what makes positions appear
  // inside blocks too; the render context is not used.
  tarvek::util::Doc toDoc(tarvek::util::RenderContext, const ExpandedOp& op) const {
    return tarvek::util::text(showEx(op));
  }
  bool isPrintable(const ExpandedOp&) const { return true; }
};

}  // namespace macro_expand_test
}  // namespace

// Handles a located op, a sequence and a plain instruction in turn. The last case relies on
// std::get, which throws if the op is none of the three. Nested blocks return here through
// PosRender.
std::string showEx(const ExpandedOp& op) {
  if (const auto* w = std::get_if<u::WithSrcEx>(&op.v)) {
    const SrcPos& p = w->pos.unErrorSrcPos;
    return "@" + std::to_string(p.srcLine.unPos) + ":" + std::to_string(p.srcCol.unPos) + " " +
           showEx(*w->op);
  }
  if (const auto* s = std::get_if<u::SeqEx>(&op.v)) {
    std::string out = "{";
    for (std::size_t i = 0; i < s->ops.size(); ++i) out += (i ? "; " : "") + showEx(s->ops[i]);
    return out + "}";
  }
  return tarvek::util::renderOneLine(
      u::renderInstrAbstract(macro_expand_test::PosRender{}, std::get<u::PrimEx>(op.v).instr));
}

// Joins the ops as a sequence would, but without braces, so an empty list gives empty text.
std::string showOps(const std::vector<ExpandedOp>& ops) {
  std::string out;
  for (std::size_t i = 0; i < ops.size(); ++i) out += (i ? "; " : "") + showEx(ops[i]);
  return out;
}

}  // namespace macro_test
