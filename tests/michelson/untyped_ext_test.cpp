/*
 * Pins the exact texts and JSON of the extension instructions (stack types, prints, comments and
 * test assertions), together with the stack patterns and print comments they carry. Values are
 * built by hand, turned into text or JSON and compared character for character, so a changed space
 * or key order fails here. The JSON test also goes the other way: it reads each sample back and
 * expects an equal value, then feeds in broken input and checks the error message and its path.
 * Code that handles nested ops receives a callback for them, which lets the tests choose how an op
 * is printed, written or read.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/untyped/instr.hpp"

namespace {
namespace untyped_ext_test {

using namespace tarvek::michelson::untyped;
using tarvek::util::show;
using tarvek::util::showPrec;
using Op = ExpandedOp;

// Smallest pattern with both a named element and an open tail, so one value covers nested
// arguments and the "..." ending.
StackTypePattern aRest() { return StkCons(VarID(Var{"a"}), StkRest()); }

TEST(ExtText, StackRefsAndComments) {
  EXPECT_EQ(buildStackRef(StackRef{0}), "%[0]");
  // The index is 2^64, one more than an unsigned 64-bit integer can hold, so a reference must keep
  // its arbitrary-precision number up to the printed text.
  EXPECT_EQ(buildStackRef(StackRef{mpz_class("18446744073709551616")}), "%[18446744073709551616]");
  // Pieces are joined with no separator, so the empty last string adds nothing.
  EXPECT_EQ(buildPrintComment(PrintComment{{std::string("x = "), StackRef{1}, std::string("")}}), "x = %[1]");
  EXPECT_EQ(buildPrintComment(PrintComment{}), "");
  EXPECT_EQ(buildPrintComment(PrintComment{{StackRef{1}, StackRef{2}}}), "%[1]%[2]");
  // Equality compares the list of pieces and not the joined text: both sides would print as "ab",
  // yet two pieces differ from one.
  EXPECT_NE(PrintComment({{std::string("a"), std::string("b")}}), PrintComment({{std::string("ab")}}));
}

TEST(ExtText, PatternsAndVarSets) {
  EXPECT_NE(StkRest(), StkEmpty());
  EXPECT_NE(StkCons(VarID(Var{"a"}), StkEmpty()), aRest());
  // The tail is not counted as an element. It only decides the flag, which is false here because
  // StkRest leaves the rest of the stack open.
  auto [elems, exact] = stackTypePatternToList(aRest());
  EXPECT_EQ(elems.size(), 1u);
  EXPECT_FALSE(exact);
  // The variable b occurs twice and a type constant stands between the names, so the set must
  // merge duplicates and skip TyCon: four elements give two variables.
  auto p = StkCons(VarID(Var{"b"}), StkCons(TyCon(intTy()), StkCons(VarID(Var{"a"}),
                                                                     StkCons(VarID(Var{"b"}), StkEmpty()))));
  EXPECT_EQ(stackTypePatternVarSet(p), (std::set<Var>{Var{"a"}, Var{"b"}}));
  EXPECT_EQ(buildStackTypePattern(StkEmpty()), "[]");
  EXPECT_EQ(buildStackTypePattern(StkRest()), "[...]");
  EXPECT_EQ(buildStackTypePattern(aRest()), "[<VarID: <Var: a>>, ...]");
  EXPECT_EQ(buildStackTypePattern(StkCons(TyCon(intTy()), StkEmpty())), "[<TyCon: int>]");
}

TEST(ExtShow, DebugTexts) {
  EXPECT_EQ(show(aRest()), "StkCons (VarID (Var \"a\")) StkRest");
  // Precedence 11 is the position of a constructor argument, so a pattern with arguments of its
  // own gets parentheses there.
  EXPECT_EQ(showPrec(11, aRest()), "(StkCons (VarID (Var \"a\")) StkRest)");
  EXPECT_EQ(show(StkCons(VarID(Var{"a"}), StkCons(VarID(Var{"b"}), StkEmpty()))),
            "StkCons (VarID (Var \"a\")) (StkCons (VarID (Var \"b\")) StkEmpty)");
  EXPECT_EQ(show(mkSTACKTYPE<Op>(aRest())), "STACKTYPE (StkCons (VarID (Var \"a\")) StkRest)");
  EXPECT_EQ(show(mkUCOMMENT<Op>("hi")), "UCOMMENT \"hi\"");
  // The two bytes are the UTF-8 form of code point 233, shown as a decimal escape. The \& that
  // follows keeps the digit 1 from being read as part of the number. The C++ literal is split for
  // a like reason, since a hex escape takes every hex digit after it.
  EXPECT_EQ(show(mkUCOMMENT<Op>("\xc3\xa9" "1")), "UCOMMENT \"\\233\\&1\"");
  EXPECT_EQ(show(mkUPRINT<Op>(PrintComment{{std::string("x"), StackRef{0}}})),
            "UPRINT (PrintComment {unUPrintComment = [Left \"x\",Right (StackRef 0)]})");
  EXPECT_EQ(show(mkUTEST_ASSERT<Op>(TestAssert<Op>{"t", {}, {}})),
            "UTEST_ASSERT (TestAssert {tassName = \"t\", tassComment = PrintComment {unUPrintComment = []}, "
            "tassInstrs = []})");
  EXPECT_EQ(show(std::vector<StackTypePattern>{StkEmpty(), StkRest()}), "[StkEmpty,StkRest]");
  // A constructor without arguments stays bare even in argument position.
  EXPECT_EQ(showPrec(11, StkRest()), "StkRest");
  EXPECT_EQ(show(Var{""}), "Var \"\"");
}

TEST(ExtText, GenericConstructorForms) {
  auto b = [](const ExtInstrAbstract<Op>& e) {
    // The builder appends to the string it is given, so each call needs a fresh one.
    std::string out;
    buildExtInstr(out, e, [](std::string& o, const Op& op) { buildExpandedOp(o, op); });
    return out;
  };
  EXPECT_EQ(b(mkUCOMMENT<Op>("")), "<UCOMMENT: >");
  EXPECT_EQ(b(mkUPRINT<Op>({})), "<UPRINT: >");
  EXPECT_EQ(b(mkSTACKTYPE<Op>(StkEmpty())), "<STACKTYPE: []>");
  TestAssert<Op> t{"t1", PrintComment{{std::string("x is "), StackRef{0}}},
                   {PrimExOp(DROP<Op>{}), PrimExOp(DUP<Op>{})}};
  std::string out;
  buildTestAssert(out, t, [](std::string& o, const Op& op) {
    // Printing the bare instruction gives "DROP" in the list, where buildExpandedOp would give
    // "<PrimEx: DROP>". The pointer can be dereferenced because both ops are built with PrimExOp.
    o += buildInstr(*expandedInstr(op));
  });
  EXPECT_EQ(out, "TestAssert:\n  tassName: t1\n  tassComment: x is %[0]\n  tassInstrs: [DROP, DUP]\n");
  // With an empty name or comment the line ends right at the colon, without a trailing space.
  EXPECT_EQ(b(mkUTEST_ASSERT<Op>(TestAssert<Op>{"", {}, {}})),
            "<UTEST_ASSERT: TestAssert:\n  tassName:\n  tassComment:\n  tassInstrs: []\n>");
}

TEST(ExtJson, WritingAndReading) {
  auto opList = [](const std::vector<Op>& ops) { return toJSONExpandedOpList(ops); };
  auto opListEnc = [](std::string& o, const std::vector<Op>& ops) { toEncodingExpandedOpList(o, ops); };
  struct Case {
    ExtInstrAbstract<Op> e;
    const char* json;
  };
  std::vector<Case> cases = {
      {mkUCOMMENT<Op>("hello"), R"({"tag":"UCOMMENT","contents":"hello"})"},
      {mkUPRINT<Op>({}), R"({"tag":"UPRINT","contents":{"uPrintComment":[]}})"},
      {mkUPRINT<Op>(PrintComment{{std::string("x is "), StackRef{0}, std::string("!")}}),
       R"({"tag":"UPRINT","contents":{"uPrintComment":[{"Left":"x is "},{"Right":0},{"Left":"!"}]}})"},
      {mkUTEST_ASSERT<Op>(TestAssert<Op>{"t", {}, {}}),
       R"({"tag":"UTEST_ASSERT","contents":{"name":"t","comment":{"uPrintComment":[]},"instrs":[]}})"},
      {mkSTACKTYPE<Op>(StkRest()), R"({"tag":"STACKTYPE","contents":{"tag":"StkRest"}})"},
      {mkSTACKTYPE<Op>(StkCons(VarID(Var{"a"}), StkCons(TyCon(natTy()), StkEmpty()))),
       R"({"tag":"STACKTYPE","contents":{"tag":"StkCons","contents":[{"tag":"VarID","contents":"a"},{"tag":"StkCons","contents":[{"tag":"TyCon","contents":[{"tag":"TNat"},{"annotation":""}]},{"tag":"StkEmpty"}]}]}})"},
  };
  // Stands in for the op reader by turning any list element into DROP. The instrs lists read in
  // this test are empty or absent, so only the handling around them is checked.
  auto reader = [](const tarvek::util::JsonCursor& c) {
    return parseJSONExtInstr<Op>(c, [](const tarvek::util::JsonCursor& k) {
      return tarvek::util::readList(k, [](const tarvek::util::JsonCursor&) -> tarvek::util::Decoded<Op> {
        return PrimExOp(DROP<Op>{});
      });
    });
  };
  for (const Case& c : cases) {
    std::string out;
    // The direct writer must match the sample byte for byte, while the value form below is
    // compared after parsing, where the order of keys does not count.
    toEncodingExtInstr(out, c.e, opListEnc);
    EXPECT_EQ(out, c.json);
    auto parsed = tarvek::util::parseJson(c.json);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(toJSONExtInstr(c.e, opList), parsed.value());
    auto back = tarvek::util::decodeJsonText(c.json, reader);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value(), c.e);
  }
  // Encoding the value form sorts the keys at each level, so "contents" comes before "tag" and
  // "name" moves last.
  EXPECT_EQ(tarvek::util::encodeCompact(toJSONExtInstr(mkUTEST_ASSERT<Op>(TestAssert<Op>{"t", {}, {}}), opList)),
            R"({"contents":{"comment":{"uPrintComment":[]},"instrs":[],"name":"t"},"tag":"UTEST_ASSERT"})");
  // Takes the error without checking for success, so it may only be given text that fails to
  // decode.
  auto err = [&](std::string_view t) { return tarvek::util::decodeJsonText(t, reader).error(); };
  EXPECT_EQ(err(R"("x")"),
            "Error in $: When parsing Tarvek.Michelson.Untyped.Ext.ExtInstrAbstract expected Object but got String.");
  EXPECT_EQ(err(R"({"contents":1})"), "Error in $: key \"tag\" not found");
  // Tags are matched by exact case.
  EXPECT_EQ(err(R"({"tag":"ucomment"})"),
            "Error in $: When parsing Tarvek.Michelson.Untyped.Ext.ExtInstrAbstract expected an Object with a "
            "tag field where the value is one of [STACKTYPE, UTEST_ASSERT, UPRINT, UCOMMENT], but got ucomment.");
  EXPECT_EQ(err(R"({"tag":"UCOMMENT"})"), "Error in $: key \"contents\" not found");
  EXPECT_EQ(err(R"({"tag":"UCOMMENT","contents":1})"),
            "Error in $: parsing Text failed, expected String, but encountered Number");
  // A piece must have exactly one of the two keys; having both is rejected instead of one winning.
  // The path starts at the contents, so no "contents" step appears in it.
  EXPECT_EQ(err(R"({"tag":"UPRINT","contents":{"uPrintComment":[{"Left":"a","Right":1}]}})"),
            "Error in $.uPrintComment[0]: expected an object with a single property where the property key "
            "should be either \"Left\" or \"Right\"");
  EXPECT_EQ(err(R"({"tag":"UPRINT","contents":{"uPrintComment":[{"Right":-1}]}})"),
            "Error in $.uPrintComment[0].Right: parsing Natural failed, unexpected negative number -1");
  EXPECT_EQ(err(R"({"tag":"UTEST_ASSERT","contents":{"name":"t"}})"),
            "Error in $: When parsing the record TestAssert of type Tarvek.Michelson.Untyped.Ext.TestAssert "
            "the key comment was not present.");
  // An explicit null counts as a present key, so the complaint is about its type and not about a
  // key that was not found.
  EXPECT_EQ(err(R"({"tag":"UTEST_ASSERT","contents":null})"),
            "Error in $: When parsing the constructor TestAssert of type Tarvek.Michelson.Untyped.Ext.TestAssert "
            "expected Object but got Null.");
  // The length is checked before the elements: 1 is no valid pattern either, but the message
  // speaks only of the length.
  EXPECT_EQ(err(R"({"tag":"STACKTYPE","contents":{"tag":"StkCons","contents":[1]}})"),
            "Error in $: When parsing the constructor StkCons of type Tarvek.Michelson.Untyped.Ext.StackTypePattern "
            "expected Array of length 2 but got Array of length 1.");
  auto refs = tarvek::util::decodeJsonText("[0,1,\"2\"]", parseJSONListStackRef);
  // Compares just the 12 characters up to the index, which show that 0 and 1 were accepted and
  // that the string at index 2 was not.
  EXPECT_EQ(refs.error().substr(0, 12), "Error in $[2");
}

}  // namespace untyped_ext_test
}  // namespace
