/*
 * Checks untyped instructions and expanded ops in each of their outer forms: printed source,
 * one-line constructor text, debug text and JSON. A table of samples drives one parameterized test
 * that prints, writes and reads back each instruction, and separate tests cover line breaking, ops
 * with empty text, reader errors and very deep nesting. Other tests cover equality, replacing
 * nested ops, walking through nested code and building or assigning instructions in place. Small
 * helpers build the annotations, types and ops, and the expected texts are exact, so a change of
 * layout or key order shows up here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/util/render.hpp"
#include "support/bounds.hpp"

namespace {
namespace untyped_instr_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::untyped;
// The untyped type, not the typed one that interpret.hpp brings into tarvek::michelson.
using tarvek::michelson::untyped::T;
using tarvek::util::encodeCompact;
using tarvek::util::encodeDirect;
using tarvek::util::printDocument;
using Op = ExpandedOp;
using I = InstrAbstract<Op>;

VarAnn va(std::string s) { return VarAnn{std::move(s)}; }
FieldAnn fa(std::string s) { return FieldAnn{std::move(s)}; }
TypeAnn ta(std::string s) { return TypeAnn{std::move(s)}; }
Ty nat() { return natTy(); }
Ty intT() { return intTy(); }
Op prim(I i) { return PrimExOp(std::move(i)); }
Op drop() { return prim(DROP<Op>{}); }
Op swap() { return prim(SWAP<Op>{}); }
// Prints at top level, where no parentheses are asked for. The overload below does the same for an
// op, so both kinds can be compared with plain strings.
std::string pretty(const I& i) { return printDocument(false, toDoc(tarvek::util::parensNotNeeded, i)); }
std::string pretty(const Op& op) { return printDocument(false, renderExpandedOp(op)); }

// One sample with its two expected texts. The strings are kept as bare pointers, so they have to
// be literals or otherwise outlive the test run.
struct InstrCase {
  const char* name;
  I instr;
  const char* printed;
  const char* json;  // direct form, "tag" first
};

// A minimal contract that does nothing: CDR keeps the storage, NIL adds an empty operation list
// and PAIR joins them into the result. The block order has to be set as well, because it is part
// of the JSON.
Contract<Op> smallContract() {
  Contract<Op> c;
  c.contractParameter = mkParameterType(unitTy());
  c.contractStorage = unitTy();
  c.contractCode = {prim(CDR<Op>{}), prim(NIL<Op>{{}, {}, mkTy(T(TKind::TOperation))}), prim(PAIR<Op>{})};
  c.entriesOrder = canonicalEntryPositions();
  return c;
}

std::vector<InstrCase> instrCases() {
  std::vector<InstrCase> cs;
  // Takes the instruction by value and moves it into the table, so a sample can be written as a
  // temporary node that converts to the instruction type.
  auto add = [&](const char* n, I i, const char* p, const char* j) { cs.push_back({n, std::move(i), p, j}); };
  add("DROP", DROP<Op>{}, "DROP", R"({"tag":"DROP"})");
  add("DROPN", DROPN<Op>{3}, "DROP 3", R"({"tag":"DROPN","contents":3})");
  add("DUP", DUP<Op>{}, "DUP", R"({"tag":"DUP","contents":{"annotation":""}})");
  add("DUPN", DUPN<Op>{va("x"), 2}, "DUP @x 2", R"({"tag":"DUPN","contents":[{"annotation":"x"},2]})");
  // This is 2^64 - 1, the largest unsigned 64-bit count. Its digits must survive both printing and
  // JSON, which a detour through a double would not allow.
  add("DIG max", DIG<Op>{18446744073709551615ull}, "DIG 18446744073709551615",
      R"({"tag":"DIG","contents":18446744073709551615})");
  add("DUG", DUG<Op>{0}, "DUG 0", R"({"tag":"DUG","contents":0})");
  add("PUSH", PUSH<Op>{{}, intT(), ValueInt<Op>(5)}, "PUSH int 5",
      R"({"tag":"PUSH","contents":[{"annotation":""},[{"tag":"TInt"},{"annotation":""}],{"tag":"ValueInt","contents":5}]})");
  // Empty annotations are left out of the printed text, but the JSON has a slot for each of them,
  // as the UNIT sample below shows.
  add("SOME", SOME<Op>{ta("t"), va("v")}, "SOME :t @v",
      R"({"tag":"SOME","contents":[{"annotation":"t"},{"annotation":"v"}]})");
  add("NONE", NONE<Op>{ta("t"), {}, nat()}, "NONE :t nat",
      R"({"tag":"NONE","contents":[{"annotation":"t"},{"annotation":""},[{"tag":"TNat"},{"annotation":""}]]})");
  add("UNIT", UNIT<Op>{}, "UNIT", R"({"tag":"UNIT","contents":[{"annotation":""},{"annotation":""}]})");
  // An empty block prints with two spaces between its braces.
  add("IF_NONE empty", IF_NONE<Op>{}, "IF_NONE {  } {  }", R"({"tag":"IF_NONE","contents":[[],[]]})");
  // Field annotations are printed before variable annotations although the node stores them after,
  // and the empty last one is dropped. The JSON keeps the order of the node.
  add("PAIR", PAIR<Op>{ta("t"), va("p"), fa("l"), fa("")}, "PAIR :t %l @p",
      R"({"tag":"PAIR","contents":[{"annotation":"t"},{"annotation":"p"},{"annotation":"l"},{"annotation":""}]})");
  // Here the first field annotation is empty and the second is not, so a bare % has to hold its
  // place; without it, %r would be taken for the first one.
  add("UNPAIR", UNPAIR<Op>{va("a"), va("b"), fa(""), fa("r")}, "UNPAIR % %r @a @b",
      R"({"tag":"UNPAIR","contents":[{"annotation":"a"},{"annotation":"b"},{"annotation":""},{"annotation":"r"}]})");
  add("PAIRN", PAIRN<Op>{{}, 3}, "PAIR 3", R"({"tag":"PAIRN","contents":[{"annotation":""},3]})");
  add("UNPAIRN", UNPAIRN<Op>{4}, "UNPAIR 4", R"({"tag":"UNPAIRN","contents":4})");
  add("CAR", CAR<Op>{va("x"), fa("f")}, "CAR %f @x", R"({"tag":"CAR","contents":[{"annotation":"x"},{"annotation":"f"}]})");
  add("LEFT", LEFT<Op>{{}, {}, {}, {}, nat()}, "LEFT nat",
      R"({"tag":"LEFT","contents":[{"annotation":""},{"annotation":""},{"annotation":""},{"annotation":""},[{"tag":"TNat"},{"annotation":""}]]})");
  add("NIL", NIL<Op>{{}, {}, nat()}, "NIL nat",
      R"({"tag":"NIL","contents":[{"annotation":""},{"annotation":""},[{"tag":"TNat"},{"annotation":""}]]})");
  add("EMPTY_MAP", EMPTY_MAP<Op>{{}, {}, intT(), nat()}, "EMPTY_MAP int nat",
      R"({"tag":"EMPTY_MAP","contents":[{"annotation":""},{"annotation":""},[{"tag":"TInt"},{"annotation":""}],[{"tag":"TNat"},{"annotation":""}]]})");
  add("MAP", MAP<Op>{{}, {drop()}}, "MAP { DROP }", R"({"tag":"MAP","contents":[{"annotation":""},[{"tag":"PrimEx","contents":{"tag":"DROP"}}]]})");
  add("ITER empty", ITER<Op>{}, "ITER {  }", R"({"tag":"ITER","contents":[]})");
  add("GETN", GETN<Op>{{}, 5}, "GET 5", R"({"tag":"GETN","contents":[{"annotation":""},5]})");
  add("UPDATEN", UPDATEN<Op>{va("u"), 1}, "UPDATE @u 1", R"({"tag":"UPDATEN","contents":[{"annotation":"u"},1]})");
  add("IF", IF<Op>{{drop()}, {swap(), drop()}}, "IF { DROP } { SWAP; DROP }",
      R"({"tag":"IF","contents":[[{"tag":"PrimEx","contents":{"tag":"DROP"}}],[{"tag":"PrimEx","contents":{"tag":"SWAP"}},{"tag":"PrimEx","contents":{"tag":"DROP"}}]]})");
  // The pair type stores the field annotations of its two sides, but the printed form attaches
  // them to the components, so "a" ends up inside (int %a).
  add("LAMBDA", LAMBDA<Op>{{}, intT(), mkTy(TPair(fa("a"), {}, {}, {}, intT(), nat())), {}},
      "LAMBDA int (pair (int %a) nat) {  }",
      R"({"tag":"LAMBDA","contents":[{"annotation":""},[{"tag":"TInt"},{"annotation":""}],[{"tag":"TPair","contents":[{"annotation":"a"},{"annotation":""},{"annotation":""},{"annotation":""},[{"tag":"TInt"},{"annotation":""}],[{"tag":"TNat"},{"annotation":""}]]},{"annotation":""}],[]]})");
  add("DIPN", DIPN<Op>{2, {}}, "DIP 2 {  }", R"({"tag":"DIPN","contents":[2,[]]})");
  add("FAILWITH", FAILWITH<Op>{}, "FAILWITH", R"({"tag":"FAILWITH"})");
  // A type with an annotation needs parentheses as an argument, or :i would read as belonging to
  // CAST.
  add("CAST", CAST<Op>{{}, mkTy(T(TKind::TInt), ta("i"))}, "CAST (int :i)",
      R"({"tag":"CAST","contents":[{"annotation":""},[{"tag":"TInt"},{"annotation":"i"}]]})");
  add("VIEW", VIEW<Op>{{}, ViewName{"v"}, nat()}, "VIEW \"v\" nat",
      R"({"tag":"VIEW","contents":[{"annotation":""},{"viewName":"v"},[{"tag":"TNat"},{"annotation":""}]]})");
  // An empty view name still prints its quotes, so the argument does not vanish.
  add("VIEW empty name", VIEW<Op>{{}, ViewName{""}, nat()}, "VIEW \"\" nat",
      R"({"tag":"VIEW","contents":[{"annotation":""},{"viewName":""},[{"tag":"TNat"},{"annotation":""}]]})");
  add("SELF", SELF<Op>{{}, fa("ep")}, "SELF %ep", R"({"tag":"SELF","contents":[{"annotation":""},{"annotation":"ep"}]})");
  add("CONTRACT", CONTRACT<Op>{{}, fa("e"), unitTy()}, "CONTRACT %e unit",
      R"({"tag":"CONTRACT","contents":[{"annotation":""},{"annotation":"e"},[{"tag":"TUnit"},{"annotation":""}]]})");
  add("NEVER", NEVER<Op>{}, "NEVER", R"({"tag":"NEVER"})");
  // The number is far above 64 bits and must come out in full, as a plain JSON number.
  add("SAPLING_EMPTY_STATE", SAPLING_EMPTY_STATE<Op>{{}, mpz_class("123456789012345678901234567890")},
      "SAPLING_EMPTY_STATE 123456789012345678901234567890",
      R"({"tag":"SAPLING_EMPTY_STATE","contents":[{"annotation":""},123456789012345678901234567890]})");
  add("MIN_BLOCK_TIME empty", MIN_BLOCK_TIME<Op>{}, "MIN_BLOCK_TIME", R"({"tag":"MIN_BLOCK_TIME","contents":[]})");
  // Annotations in this free list are printed even when empty, so the variable one gives a lone @,
  // unlike the empty annotations of DUP or PAIR.
  add("MIN_BLOCK_TIME anns", MIN_BLOCK_TIME<Op>{{AnyAnnVar({}), AnyAnnType(ta("t"))}}, "MIN_BLOCK_TIME @ :t",
      R"({"tag":"MIN_BLOCK_TIME","contents":[{"tag":"AnyAnnVar","contents":{"annotation":""}},{"tag":"AnyAnnType","contents":{"annotation":"t"}}]})");
  // A missing type prints nothing but is written as null, so the JSON array keeps its three
  // elements.
  add("EMIT no type", EMIT<Op>{}, "EMIT", R"({"tag":"EMIT","contents":[{"annotation":""},{"annotation":""},null]})");
  add("EMIT type", EMIT<Op>{{}, fa("tag"), nat()}, "EMIT %tag nat",
      R"({"tag":"EMIT","contents":[{"annotation":""},{"annotation":"tag"},[{"tag":"TNat"},{"annotation":""}]]})");
  add("NAT", NAT<Op>{}, "NAT", R"({"tag":"NAT","contents":{"annotation":""}})");
  add("TICKET_DEPRECATED", TICKET_DEPRECATED<Op>{va("t")}, "TICKET_DEPRECATED @t",
      R"({"tag":"TICKET_DEPRECATED","contents":{"annotation":"t"}})");
  add("EXT comment", EXT<Op>{mkUCOMMENT<Op>("hi")}, "/* hi */",
      R"({"tag":"EXT","contents":{"tag":"UCOMMENT","contents":"hi"}})");
  // A stack type has no source text, so it prints as an empty string, yet the JSON carries it and
  // it can be read back.
  add("EXT stacktype", EXT<Op>{mkSTACKTYPE<Op>(StkRest())}, "",
      R"({"tag":"EXT","contents":{"tag":"STACKTYPE","contents":{"tag":"StkRest"}}})");
  // The contract starts on its own line and has one block per line even though it would be short
  // enough for one.
  add("CREATE_CONTRACT", CREATE_CONTRACT<Op>{{}, {}, smallContract()},
      "CREATE_CONTRACT\n  { parameter unit;\n    storage unit;\n    code { CDR; NIL operation; PAIR }; }",
      R"({"tag":"CREATE_CONTRACT","contents":[{"annotation":""},{"annotation":""},{"parameter":[[{"tag":"TUnit"},{"annotation":""}],{"annotation":""}],"storage":[{"tag":"TUnit"},{"annotation":""}],"code":[{"tag":"PrimEx","contents":{"tag":"CDR","contents":[{"annotation":""},{"annotation":""}]}},{"tag":"PrimEx","contents":{"tag":"NIL","contents":[{"annotation":""},{"annotation":""},[{"tag":"TOperation"},{"annotation":""}]]}},{"tag":"PrimEx","contents":{"tag":"PAIR","contents":[{"annotation":""},{"annotation":""},{"annotation":""},{"annotation":""}]}}],"order":{"parameter":0,"storage":1,"code":2},"views":{}}]})");
  return cs;
}

class InstrFormTest : public ::testing::TestWithParam<InstrCase> {};

TEST_P(InstrFormTest, PrintsAndWrites) {
  const InstrCase& c = GetParam();
  EXPECT_EQ(pretty(c.instr), c.printed);
  // Instructions do not wrap themselves in parentheses, even when the context asks for them.
  EXPECT_EQ(printDocument(false, toDoc(tarvek::util::parensNeeded, c.instr)), c.printed);
  std::string direct;
  toEncodingExpandedInstr(direct, c.instr);
  EXPECT_EQ(direct, c.json);
  // The value form is the same JSON (members in key order).
  auto parsed = tarvek::util::parseJson(c.json);
  ASSERT_TRUE(parsed);
  tarvek::util::Json v = toJSONExpandedInstr(c.instr);
  EXPECT_EQ(v, parsed.value());
  // The block order of a document is written in key order; everything else keeps its order.
  if (std::string(c.name) != "CREATE_CONTRACT") {
    // In the sample the blocks stand as parameter, storage, code, while key order would put code
    // first, so the text cannot match for this one case.
    EXPECT_EQ(encodeDirect(v), c.json);
  }
  // And reads back equal.
  auto back = tarvek::util::decodeJsonText(c.json, parseJSONExpandedInstr);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back.value(), c.instr);
}

INSTANTIATE_TEST_SUITE_P(Forms, InstrFormTest, ::testing::ValuesIn(instrCases()),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so "DIG
                           // max" becomes DIG_max. Two samples whose names differ only in other
                           // characters would clash, since names within a suite must be unique.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(InstrTable, KeywordsInTagOrder) {
  EXPECT_EQ(instrConNames[0], "EXT");
  EXPECT_EQ(instrConNames[113], "NAT");
  EXPECT_EQ(instrConName(InstrTag::SAPLING_VERIFY_UPDATE).size(), 21u);
  // The constructor index counts from one, while the name table and the variant index count from
  // zero. So NAT is 114 here but entry 113 in the table, and IF with variant index 37 is not the
  // same instruction as GET_AND_UPDATE with constructor index 37.
  EXPECT_EQ(instrConstrIndex(InstrTag::GET_AND_UPDATE), 37);
  EXPECT_EQ(instrConstrIndex(InstrTag::NAT), 114);
  EXPECT_EQ(I(NAT<Op>{}).tag(), InstrTag::NAT);
  EXPECT_EQ(I(IF<Op>{}).v.index(), 37u);
  int nullary = 0;
  // Counts the instructions without any field. DROP, SWAP, FAILWITH and NEVER are written in these
  // samples with a tag and no contents; UNIT is not among them, as it has two annotations.
  for (auto n : instrFieldCount) nullary += n == 0;
  EXPECT_EQ(nullary, 4);
  EXPECT_EQ(instrTagValue(InstrTag::EXT), tarvek::util::Json("EXT"));
  // Compares addresses: both calls must hand out the same stored value and not a fresh one.
  EXPECT_EQ(&instrTagValue(InstrTag::EXT), &instrTagValue(InstrTag::EXT));
}

TEST(InstrPrint, KeywordLayouts) {
  // The sizes used below are picked around the line width. Each push takes 10 columns and each
  // separator 2, so six pushes in braces take 74 columns and seven take 86.
  std::vector<Op> many;
  for (int k = 0; k < 12; ++k) many.push_back(prim(PUSH<Op>{{}, nat(), ValueInt<Op>(k)}));
  // Compact layout: the block stays after "DIP ".
  EXPECT_EQ(pretty(I(DIP<Op>{many})),
            "DIP { PUSH nat 0;\n      PUSH nat 1;\n      PUSH nat 2;\n      PUSH nat 3;\n      PUSH nat 4;\n"
            "      PUSH nat 5;\n      PUSH nat 6;\n      PUSH nat 7;\n      PUSH nat 8;\n      PUSH nat 9;\n"
            "      PUSH nat 10;\n      PUSH nat 11 }");
  // IF: the second block under the first.
  std::vector<Op> half(many.begin(), many.begin() + 6);
  // Each block fits on a line by itself (77 columns with the indent), but the two together do not,
  // so only the break between them is taken.
  EXPECT_EQ(pretty(I(IF<Op>{half, half})),
            "IF { PUSH nat 0; PUSH nat 1; PUSH nat 2; PUSH nat 3; PUSH nat 4; PUSH nat 5 }\n"
            "   { PUSH nat 0; PUSH nat 1; PUSH nat 2; PUSH nat 3; PUSH nat 4; PUSH nat 5 }");
  // Hanging layout: each argument two columns in.
  std::vector<Op> seven(many.begin(), many.begin() + 7);
  EXPECT_EQ(pretty(I(ITER<Op>{seven})),
            "ITER\n  { PUSH nat 0;\n    PUSH nat 1;\n    PUSH nat 2;\n    PUSH nat 3;\n    PUSH nat 4;\n"
            "    PUSH nat 5;\n    PUSH nat 6 }");
  // An annotation on MAP switches it to the hanging layout. Without one, as further down, the
  // block stays on the keyword's line and its items align six columns in, after "MAP { ".
  EXPECT_EQ(pretty(I(MAP<Op>{va("m"), seven})),
            "MAP @m\n  { PUSH nat 0;\n    PUSH nat 1;\n    PUSH nat 2;\n    PUSH nat 3;\n    PUSH nat 4;\n"
            "    PUSH nat 5;\n    PUSH nat 6 }");
  std::vector<Op> six(many.begin(), many.begin() + 6);
  // Six pushes after "LOOP " make 79 columns and still stay on one line, whereas the seven after
  // ITER above, 91 columns, do not.
  EXPECT_EQ(pretty(I(LOOP<Op>{six})),
            "LOOP { PUSH nat 0; PUSH nat 1; PUSH nat 2; PUSH nat 3; PUSH nat 4; PUSH nat 5 }");
  EXPECT_EQ(pretty(I(MAP<Op>{{}, seven})),
            "MAP { PUSH nat 0;\n      PUSH nat 1;\n      PUSH nat 2;\n      PUSH nat 3;\n      PUSH nat 4;\n"
            "      PUSH nat 5;\n      PUSH nat 6 }");
  EXPECT_EQ(renderKeywordArgs("PUSH", {}, {}).isEmpty(), false);
  // An empty argument list must not leave a space behind the annotation.
  EXPECT_EQ(tarvek::util::renderPretty(renderKeywordArgs("NIL", tarvek::util::text("@v"), {})), "NIL @v");
}

TEST(InstrPrint, SequencesAndPrintability) {
  // Three extension ops with different printing: the stack type and the empty print comment yield
  // no text, while the note yields a comment.
  Op st = prim(EXT<Op>{mkSTACKTYPE<Op>(StkEmpty())});
  Op pr = prim(EXT<Op>{mkUPRINT<Op>(PrintComment{})});
  Op com = prim(EXT<Op>{mkUCOMMENT<Op>("note")});
  EXPECT_EQ(pretty(SeqExOp({})), "{  }");
  EXPECT_EQ(pretty(SeqExOp({pr})), "{  }");
  EXPECT_EQ(pretty(SeqExOp({drop(), swap()})), "{ DROP; SWAP }");
  EXPECT_EQ(pretty(SeqExOp({SeqExOp({drop()}), swap()})), "{ { DROP }; SWAP }");
  // An op without text takes its separator with it, so there is no "; ;" between DROP and SWAP.
  EXPECT_EQ(pretty(SeqExOp({drop(), st, swap()})), "{ DROP; SWAP }");
  EXPECT_EQ(pretty(SeqExOp({com})), "{ /* note */ }");
  // Source positions leave no trace in the printed text, however deeply they are stacked.
  EXPECT_EQ(pretty(WithSrcExOp({}, WithSrcExOp({}, drop()))), "DROP");
  EXPECT_EQ(pretty(I(IF<Op>{{st}, {pr}})), "IF {  } {  }");
  EXPECT_FALSE(isPrintableExpandedOp(WithSrcExOp({}, WithSrcExOp({}, st))));
  EXPECT_TRUE(isPrintableExpandedOp(WithSrcExOp({}, com)));
  // A sequence counts as printable whatever it holds, because its braces are printed in any case.
  // The same goes for LAMBDA with only a stack type in its body.
  EXPECT_TRUE(isPrintableExpandedOp(SeqExOp({pr})));
  EXPECT_TRUE(isPrintableExpandedOp(prim(LAMBDA<Op>{{}, intT(), intT(), {st}})));
  EXPECT_EQ(tarvek::util::printDocument(true, renderExpandedOp(SeqExOp({drop(), swap()}))), "{ DROP; SWAP }");
}

TEST(InstrText, OneLineAndConstructorForms) {
  EXPECT_EQ(buildExpandedOp(drop()), "<PrimEx: DROP>");
  EXPECT_EQ(buildExpandedOp(SeqExOp({})), "<SeqEx: []>");
  EXPECT_EQ(buildExpandedOp(SeqExOp({drop(), swap()})), "<SeqEx: [<PrimEx: DROP>,<PrimEx: SWAP>]>");
  // The position wrapper is dropped here too, so this text cannot tell a positioned op from a
  // plain one; the debug text can.
  EXPECT_EQ(buildExpandedOp(WithSrcExOp({}, drop())), "<PrimEx: DROP>");
  // Comment text is inserted as it is, with no escaping of >, so the closing brackets cannot be
  // relied on to find where it ends.
  EXPECT_EQ(buildExpandedOp(prim(EXT<Op>{mkUCOMMENT<Op>("a>b")})), "<PrimEx: <UCOMMENT: a>b>>");
  EXPECT_EQ(buildExpandedOp(SeqExOp({prim(EXT<Op>{mkSTACKTYPE<Op>(StkCons(VarID(Var{"a"}), StkRest()))})})),
            "<SeqEx: [<PrimEx: <STACKTYPE: [<VarID: <Var: a>>, ...]>>]>");
  // Thirty DROPs need 178 columns without the braces, far more than a line holds in the pretty
  // layout, so a missing newline shows that this form ignores the width.
  std::vector<Op> many(30, drop());
  std::string t = buildInstr(I(DIP<Op>{many}));
  EXPECT_EQ(t.find('\n'), std::string::npos);
  EXPECT_EQ(t.substr(0, 16), "DIP { DROP; DROP");
  // Within an instruction the nested ops use source syntax with braces, not the <SeqEx: ...> form.
  EXPECT_EQ(buildInstr(I(DIP<Op>{{SeqExOp({drop()})}})), "DIP { { DROP } }");
}

TEST(InstrShow, DebugTexts) {
  using tarvek::util::show;
  using tarvek::util::showPrec;
  EXPECT_EQ(show(I(DROP<Op>{})), "DROP");
  EXPECT_EQ(showPrec(11, I(NEVER<Op>{})), "NEVER");
  EXPECT_EQ(show(I(DUP<Op>{})), "DUP (UnsafeAnnotation @VarTag \"\")");
  // Parentheses start at precedence 11 and not at 10, and only for constructors with arguments,
  // which is why NEVER above stays bare.
  EXPECT_EQ(showPrec(11, I(DUP<Op>{})), "(DUP (UnsafeAnnotation @VarTag \"\"))");
  EXPECT_EQ(showPrec(10, I(DUP<Op>{})), "DUP (UnsafeAnnotation @VarTag \"\")");
  EXPECT_EQ(show(I(DUPN<Op>{va("a"), 3})), "DUPN (UnsafeAnnotation @VarTag \"a\") 3");
  EXPECT_EQ(show(I(DROPN<Op>{0})), "DROPN 0");
  EXPECT_EQ(show(I(DIPN<Op>{2, {}})), "DIPN 2 []");
  EXPECT_EQ(show(I(EMIT<Op>{})),
            "EMIT (UnsafeAnnotation @VarTag \"\") (UnsafeAnnotation @FieldTag \"\") Nothing");
  EXPECT_EQ(show(I(EXT<Op>{mkUCOMMENT<Op>("hi")})), "EXT (UCOMMENT \"hi\")");
  EXPECT_EQ(show(std::vector<I>{DROP<Op>{}, SWAP<Op>{}}), "[DROP,SWAP]");
  EXPECT_EQ(show(drop()), "PrimEx DROP");
  EXPECT_EQ(showPrec(11, drop()), "(PrimEx DROP)");
  EXPECT_EQ(show(prim(DIP<Op>{{drop()}})), "PrimEx (DIP [PrimEx DROP])");
  EXPECT_EQ(show(SeqExOp({SeqExOp({}), swap()})), "SeqEx [SeqEx [],PrimEx SWAP]");
  // Unlike the printed forms, the debug text shows the position, with each number inside its own
  // record.
  EXPECT_EQ(show(WithSrcExOp(ErrorSrcPos{SrcPos(3, 7)}, drop())),
            "WithSrcEx (ErrorSrcPos {unErrorSrcPos = SrcPos {srcLine = Pos {unPos = 3}, srcCol = Pos "
            "{unPos = 7}}}) (PrimEx DROP)");
}

TEST(InstrOps, EqualityAndMapping) {
  // Both values are built separately, so they can only be equal if the comparison goes into the
  // lambda's body and does not stop at the identity of the nodes.
  I a = PUSH<Op>{{}, intT(), ValueLambda<Op>({drop()})};
  I b = PUSH<Op>{{}, intT(), ValueLambda<Op>({drop()})};
  EXPECT_EQ(a, b);
  // Same body, but a recursive lambda is a different kind of value.
  EXPECT_NE(a, I(PUSH<Op>{{}, intT(), ValueLamRec<Op>({drop()})}));
  EXPECT_NE(I(EMIT<Op>{}), I(EMIT<Op>{{}, {}, nat()}));
  // Positions take part in equality, down to the column. Ops that print the same can therefore
  // still be unequal.
  EXPECT_NE(WithSrcExOp(ErrorSrcPos{SrcPos(1, 0)}, drop()), WithSrcExOp(ErrorSrcPos{SrcPos(1, 1)}, drop()));
  EXPECT_EQ(fmapInstr([](const Op& x) { return x; }, a), a);
  // Replace every nested op, inside values, contracts and assertions too.
  I c = CREATE_CONTRACT<Op>{{}, {}, smallContract()};
  // The given op takes the place of each nested op, while the outer instruction stays. The three
  // ops of the contract's code thus become three SWAPs.
  I r = replaceInstrOps(swap(), c);
  ASSERT_NE(r.get<CREATE_CONTRACT<Op>>(), nullptr);
  EXPECT_EQ(r.get<CREATE_CONTRACT<Op>>()->contract->contractCode, std::vector<Op>(3, swap()));
  I l = replaceInstrOps(swap(), a);
  EXPECT_EQ(l.get<PUSH<Op>>()->val.ops(), std::vector<Op>{swap()});
  I t = EXT<Op>{mkUTEST_ASSERT<Op>(TestAssert<Op>{"t", {}, {drop(), drop()}})};
  I rt = replaceInstrOps(swap(), t);
  // Alternative 1 is the assertion: the variant follows the order STACKTYPE, UTEST_ASSERT, UPRINT,
  // UCOMMENT, and std::get throws if another one is held.
  EXPECT_EQ(std::get<1>(rt.get<EXT<Op>>()->ext->v).assertion.tassInstrs, std::vector<Op>(2, swap()));
  // With nothing nested, the instruction comes back unchanged.
  EXPECT_EQ(replaceInstrOps(swap(), I(DROP<Op>{})), I(DROP<Op>{}));
}

TEST(InstrOps, WalkFindsSelfInNestedCode) {
  auto isSelf = [](const I& i) { return i.tag() == InstrTag::SELF; };
  Op self = prim(SELF<Op>{});
  EXPECT_FALSE(anyInstr(std::vector<Op>{drop(), prim(DIP<Op>{{swap()}})}, isSelf));
  EXPECT_TRUE(anyInstr(std::vector<Op>{prim(DIP<Op>{{WithSrcExOp({}, self)}})}, isSelf));
  // The only SELF sits in a lambda, within a pair, within a pushed value, so the walk must descend
  // into values as well as code blocks.
  EXPECT_TRUE(anyInstr(prim(PUSH<Op>{{}, intT(), ValuePair<Op>(ValueUnit<Op>(), ValueLambda<Op>({self}))}), isSelf));
  Contract<Op> c = smallContract();
  // The contract's own code has no SELF, so the next check can only succeed if views are searched
  // too.
  c.contractViews = viewsFromList<Op>({View<Op>{ViewName{"v"}, unitTy(), unitTy(), {self}}}).value();
  EXPECT_TRUE(anyInstr(prim(CREATE_CONTRACT<Op>{{}, {}, c}), isSelf));
  EXPECT_TRUE(anyInstr(prim(EXT<Op>{mkUTEST_ASSERT<Op>(TestAssert<Op>{"t", {}, {self}})}), isSelf));
  // Pre-order: the outer instruction is seen before its code.
  std::vector<std::string> seen;
  anyInstr(prim(IF<Op>{{drop()}, {swap()}}), [&](const I& i) {
    seen.emplace_back(instrConName(i.tag()));
    // Returning false tells the walk to go on. Returning true would count as a match, and later
    // instructions might not be seen.
    return false;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"IF", "DROP", "SWAP"}));
}

TEST(InstrJson, ExpandedNodes) {
  EXPECT_EQ(tarvek::util::encodeDirect(toJSONExpandedOp(SeqExOp({}))), R"({"tag":"SeqEx","contents":[]})");
  std::string out;
  toEncodingExpandedOp(out, WithSrcExOp(ErrorSrcPos{SrcPos(2, 5)}, drop()));
  EXPECT_EQ(out,
            R"({"tag":"WithSrcEx","contents":[{"errorSrcPos":{"line":{"pos":2},"col":{"pos":5}}},{"tag":"PrimEx","contents":{"tag":"DROP"}}]})");
  // The same op as above in the value form: sorted keys put "col" before "line" and "contents"
  // before "tag".
  EXPECT_EQ(encodeCompact(toJSONExpandedOp(WithSrcExOp(ErrorSrcPos{SrcPos(2, 5)}, drop()))),
            R"({"contents":[{"errorSrcPos":{"col":{"pos":5},"line":{"pos":2}}},{"contents":{"tag":"DROP"},"tag":"PrimEx"}],"tag":"WithSrcEx"})");
  std::string list;
  toEncodingExpandedOpList(list, {});
  EXPECT_EQ(list, "[]");
}

// Folds the result into one string, "ok" or the message, so that accepted and rejected input can
// be checked the same way.
std::string readError(std::string_view text) {
  auto r = tarvek::util::decodeJsonText(text, parseJSONExpandedInstr);
  return r ? std::string("ok") : r.error();
}
std::string readOpError(std::string_view text) {
  auto r = tarvek::util::decodeJsonText(text, parseJSONExpandedOp);
  return r ? std::string("ok") : r.error();
}

TEST(InstrJson, ReaderChecks) {
  // For an instruction without fields, contents of any kind are ignored, and as the next check
  // shows, they may also stand before the tag.
  EXPECT_EQ(readError(R"({"tag":"DROP","contents":7})"), "ok");
  EXPECT_EQ(readError(R"({"contents":null,"tag":"FAILWITH"})"), "ok");
  EXPECT_EQ(readError(R"({"tag":"DUP"})"), "Error in $: key \"contents\" not found");
  EXPECT_EQ(readError("[]"),
            "Error in $: When parsing Tarvek.Michelson.Untyped.Instr.InstrAbstract expected Object but got Array.");
  EXPECT_EQ(readError("{}"), "Error in $: key \"tag\" not found");
  EXPECT_EQ(readError(R"({"tag":5})"), "Error in $.tag: parsing Key failed, expected String, but encountered Number");
  // The tag is neither trimmed nor matched without regard to case. The trailing space is kept in
  // the message, which therefore ends in "dup ." with a gap.
  std::string unknown = readError(R"({"tag":"dup "})");
  const std::string head =
      "Error in $: When parsing Tarvek.Michelson.Untyped.Instr.InstrAbstract expected an Object with a tag "
      "field where the value is one of [EXT, DROPN, DROP,";
  const std::string tail = "EMIT, BYTES, NAT], but got dup .";
  EXPECT_EQ(unknown.substr(0, head.size()), head);
  EXPECT_EQ(unknown.substr(unknown.size() - tail.size()), tail);
  // A constructor with a single field takes its contents bare, so wrapping the number in an array
  // is an error. Only the start of the message is compared.
  EXPECT_EQ(readError(R"({"tag":"DROPN","contents":[2]})").substr(0, 26), "Error in $: parsing Word f");
  // This is 2^64, one past the largest count. It must be refused and not wrap around to 0; the
  // next line accepts the largest one.
  EXPECT_EQ(readError(R"({"tag":"DROPN","contents":18446744073709551616})").substr(0, 26), "Error in $: parsing Word f");
  EXPECT_EQ(readError(R"({"tag":"DROPN","contents":18446744073709551615})"), "ok");
  EXPECT_EQ(readError(R"({"tag":"PAIR","contents":[{"annotation":""},{"annotation":""},{"annotation":""}]})"),
            "Error in $: When parsing the constructor PAIR of type Tarvek.Michelson.Untyped.Instr.InstrAbstract "
            "expected Array of length 4 but got Array of length 3.");
  EXPECT_EQ(readError(R"({"tag":"PAIR","contents":null})"),
            "Error in $: When parsing the constructor PAIR of type Tarvek.Michelson.Untyped.Instr.InstrAbstract "
            "expected Array but got Null.");
  // The path gives only the position within the block, here the second op of the first block. It
  // says neither which of the two blocks was meant nor that it lies under "contents".
  EXPECT_EQ(readError(R"({"tag":"IF","contents":[[{"tag":"PrimEx","contents":{"tag":"DROP"}},1],[]]})"),
            "Error in $[1]: When parsing Tarvek.Michelson.Untyped.Instr.ExpandedOp expected Object but got Number.");
  EXPECT_EQ(readOpError(R"({"tag":"SeqEx","contents":[]})"), "ok");
  EXPECT_EQ(readOpError(R"({"tag":"primEx"})"),
            "Error in $: When parsing Tarvek.Michelson.Untyped.Instr.ExpandedOp expected an Object with a tag "
            "field where the value is one of [PrimEx, SeqEx, WithSrcEx], but got primEx.");
  EXPECT_EQ(readOpError(R"({"tag":"SeqEx"})"), "Error in $: key \"contents\" not found");
  EXPECT_EQ(readOpError(R"({"tag":"WithSrcEx","contents":[]})"),
            "Error in $: When parsing the constructor WithSrcEx of type Tarvek.Michelson.Untyped.Instr.ExpandedOp "
            "expected Array of length 2 but got Array of length 0.");
  // Positions stand both outside the sequence and around one of its elements, and since equality
  // includes them, losing either in the round trip would fail.
  Op positioned = WithSrcExOp(ErrorSrcPos{SrcPos(4, 2)}, SeqExOp({drop(), WithSrcExOp({}, swap())}));
  std::string text;
  toEncodingExpandedOp(text, positioned);
  EXPECT_EQ(tarvek::util::decodeJsonText(text, parseJSONExpandedOp).value(), positioned);
}

}  // namespace untyped_instr_test
}  // namespace

namespace {
namespace untyped_instr_test {

// n levels of `open`, the innermost text, then n levels of `close`.
std::string nested(std::size_t n, const std::string& open, const std::string& inner, const std::string& close) {
  std::string out;
  // The final length is known beforehand, so the string is allocated once instead of growing
  // through thousands of appends.
  out.reserve(n * (open.size() + close.size()) + inner.size());
  for (std::size_t i = 0; i < n; ++i) out += open;
  out += inner;
  for (std::size_t i = 0; i < n; ++i) out += close;
  return out;
}

// An op whose instruction is made in its place equals the one built from the instruction; a
// maker that throws leaves nothing behind.
TEST(UntypedInstr, PositionedPrimBuiltInPlace) {
  ErrorSrcPos at{SrcPos(Pos{3}, Pos{4})};
  InstrAbstract<ExpandedOp> push{PUSH<ExpandedOp>{VarAnn{"v"}, intT(), ValueInt<ExpandedOp>(7)}};
  ExpandedOp made = WithSrcPrimExOpMade(at, [&] { return push; });
  // Builds from a copy, so push is still intact for the comparison on the next line.
  EXPECT_EQ(made, WithSrcPrimExOp(at, InstrAbstract<ExpandedOp>(push)));
  EXPECT_EQ(*expandedInstr(made), push);
  // The return type is spelled out because a body that only throws would be deduced as returning
  // void.
  EXPECT_THROW(WithSrcPrimExOpMade(at, []() -> InstrAbstract<ExpandedOp> { throw std::runtime_error("no"); }),
               std::runtime_error);
}

// A node assigned to an instruction replaces whatever alternative it held.
TEST(UntypedInstr, NodeAssignedDirectly) {
  InstrAbstract<ExpandedOp> i{PUSH<ExpandedOp>{VarAnn{"v"}, intT(), ValueInt<ExpandedOp>(7)}};
  // Goes from a node with a type and a value to one with a list of ops, then to one with no
  // fields, so nothing of the earlier alternative may remain.
  i = DIP<ExpandedOp>{{PrimExOp(DROP<ExpandedOp>{}), PrimExOp(UNIT<ExpandedOp>{})}};
  ASSERT_EQ(i.tag(), InstrTag::DIP);
  EXPECT_EQ(i.get<DIP<ExpandedOp>>()->ops.size(), 2u);
  i = DROP<ExpandedOp>{};
  EXPECT_EQ(i, InstrAbstract<ExpandedOp>(DROP<ExpandedOp>{}));
}

TEST(UntypedJsonReaders, DeepNestingReadsOrFailsOnANormalStack) {
  using tarvek::util::decodeJsonText;
  using tarvek::util::JsonCursor;
  // Deeper than the readers' bound, but within the JSON parser's, and well within it.
  struct Case {
    const char* name;
    std::function<std::string(std::size_t)> text;
    std::function<std::optional<std::string>(const std::string&)> read;  // the error, if any
    // Nesting depths on either side of the readers' limit of 4000: the first must be read, the
    // second must be refused.
    std::size_t within, beyond;
  };
  // Turns success into an empty optional, whatever type was decoded, so the three readers fit one
  // signature. The return type is needed because the two returns differ in type.
  auto result = [](const auto& r) -> std::optional<std::string> {
    if (r) return std::nullopt;
    return r.error();
  };
  // The upper depth depends on how much JSON one level costs. Types and sequences open an array
  // and an object per level, so 4900 levels make about 9800 nested brackets; a value opens just
  // one object, so 9900 levels come to about the same.
  const Case cases[] = {
      {"types",
       [](std::size_t n) {
         return nested(n, R"([{"tag":"TOption","contents":)", R"([{"tag":"TNat"},{"annotation":""}])",
                       R"(},{"annotation":""}])");
       },
       [&](const std::string& t) { return result(decodeJsonText(t, parseJSONTy)); }, 3900, 4900},
      {"values",
       [](std::size_t n) { return nested(n, R"({"tag":"ValueSome","contents":)", R"({"tag":"ValueUnit"})", "}"); },
       [&](const std::string& t) {
         return result(decodeJsonText(t, [](const JsonCursor& c) {
           return parseJSONValue<Op>(parseJSONExpandedOp, c);
         }));
       },
       3900, 9900},
      {"instructions",
       [](std::size_t n) {
         return nested(n, R"({"tag":"SeqEx","contents":[)", R"({"tag":"PrimEx","contents":{"tag":"DROP"}})", "]}");
       },
       [&](const std::string& t) { return result(decodeJsonText(t, parseJSONExpandedOp)); }, 3900, 4900},
  };
  for (const auto& c : cases) {
    tarvek::test::onNormalStack([&] {
      EXPECT_EQ(c.read(c.text(c.within)), std::nullopt) << c.name;
      auto e = c.read(c.text(c.beyond));
      // The check on the message dereferences the optional, so it must not run without an error. A
      // failing ASSERT returns only from this lambda, and the loop goes on to the next case.
      ASSERT_TRUE(e.has_value()) << c.name;
      EXPECT_NE(e->find("nesting deeper than 4000 levels"), std::string::npos) << c.name << ": " << *e;
    });
  }
}

}  // namespace untyped_instr_test
}  // namespace
