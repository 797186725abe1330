// The debug text, the one-line text and the JSON forms of the macro tree.
#include <gtest/gtest.h>

#include "macro_test_util.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace macro_forms_test {

using namespace macro_test;
using M = Macro;
using m::CadrStruct;
using m::PairLeaf;
using m::PairNode;
using m::UnpairLeaf;
using m::UnpairNode;
namespace util = tarvek::util;

// The parentheses belong to the text, because a position is always shown here as the argument of a
// constructor.
const std::string pos00 = "(SrcPos {srcLine = Pos {unPos = 0}, srcCol = Pos {unPos = 0}})";
const std::string pos04 = "(SrcPos {srcLine = Pos {unPos = 0}, srcCol = Pos {unPos = 4}})";

TEST(MacroForms, DebugText) {
  auto up = UnpairNode(UnpairLeaf(), UnpairNode(UnpairLeaf(), UnpairLeaf()));
  EXPECT_EQ(util::show(up), "UP UF (UP UF UF)");
  // At precedence 11, that of a constructor argument, a value with fields gets parentheses; at 10
  // it does not. A constructor without fields, such as FAIL below, stays bare at 11 too.
  EXPECT_EQ(util::showPrec(11, up), "(UP UF (UP UF UF))");
  EXPECT_EQ(util::show(Macro(M::UNPAPAIR{up})), "UNPAPAIR (UP UF (UP UF UF))");
  ParsedOp fail = m::MacOp(M::FAIL{}, {0, 0});
  EXPECT_EQ(util::show(fail), "Mac FAIL " + pos00);
  EXPECT_EQ(util::show(Macro(M::IF_SOME{{}, {fail}})), "IF_SOME [] [Mac FAIL " + pos00 + "]");
  EXPECT_EQ(util::show(Macro(M::DIIP{2, {}})), "DIIP 2 []");
  EXPECT_EQ(util::showPrec(11, Macro(M::DIIP{2, {}})), "(DIIP 2 [])");
  EXPECT_EQ(util::showPrec(10, Macro(M::DIIP{2, {}})), "DIIP 2 []");
  EXPECT_EQ(util::showPrec(11, Macro(M::FAIL{})), "FAIL");
  EXPECT_EQ(util::show(m::MacOp(M::DIIP{2, {}}, {0, 4})), "Mac (DIIP 2 []) " + pos04);
  EXPECT_EQ(util::show(drop({2, 0})), "Prim DROP (SrcPos {srcLine = Pos {unPos = 2}, srcCol = Pos {unPos = 0}})");
  EXPECT_EQ(util::show(m::SeqOp({m::MacOp(M::FAIL{}, {0, 4})}, {0, 0})), "Seq [Mac FAIL " + pos04 + "] " + pos00);
  // Absent annotations are not left out of the debug form; they show as an annotation with empty
  // text.
  EXPECT_EQ(util::show(Macro(M::CADR{{CadrStruct::A, CadrStruct::D, CadrStruct::D}, {}, fa("f")})),
            "CADR [A,D,D] (UnsafeAnnotation @VarTag \"\") (UnsafeAnnotation @FieldTag \"f\")");
  EXPECT_EQ(util::show(Macro(M::CARN{va("x"), 3})), "CARN (UnsafeAnnotation @VarTag \"x\") 3");
  // The largest 64-bit unsigned number must print in full; a signed conversion on the way would
  // give -1.
  EXPECT_EQ(util::show(Macro(M::DUUP{18446744073709551615ull, {}})),
            "DUUP 18446744073709551615 (UnsafeAnnotation @VarTag \"\")");
  EXPECT_EQ(util::show(Macro(M::CMP{eq(), {}})),
            "CMP (EQ (UnsafeAnnotation @VarTag \"\")) (UnsafeAnnotation @VarTag \"\")");
  EXPECT_EQ(util::show(PairNode(PairLeaf({}), PairLeaf(fa("b")))),
            "P (F (UnsafeAnnotation @FieldTag \"\")) (F (UnsafeAnnotation @FieldTag \"b\"))");
  EXPECT_EQ(util::showPrec(11, CadrStruct::A), "A");
  std::vector<Macro> ms{M::FAIL{}, M::ASSERT{}};
  // Lists are written with a comma and no space, unlike the one-line form of macro arguments.
  EXPECT_EQ(util::show(ms), "[FAIL,ASSERT]");
  // Code in a primitive instruction uses the same form for its ops.
  ParsedOp dip = m::PrimOp(u::DIP<ParsedOp>{{fail}}, {1, 0});
  EXPECT_EQ(util::show(dip), "Prim (DIP [Mac FAIL " + pos00 +
                                 "]) (SrcPos {srcLine = Pos {unPos = 1}, srcCol = Pos {unPos = 0}})");
}

TEST(MacroForms, OneLineText) {
  ParsedOp fail = m::MacOp(M::FAIL{}, {0, 0});
  struct Case {
    Macro mac;
    const char* text;
  };
  // Absent annotations keep their sign here: a bare @, % or : marks the place. CARN and CDRN stand
  // apart from the rest: they are written as CAR and CDR, with the number first and no space after
  // the comma. Macros without fields have no angle brackets.
  std::vector<Case> cs{
      {M::CMP{eq(), {}}, "<CMP: EQ, @>"},
      {M::IFX{eq(), {fail}, {}}, "<IFX: EQ, [<Mac: FAIL>], []>"},
      {M::IFCMP{u::LT<ParsedOp>{va("l")}, va("v"), {}, {}}, "<IFCMP: LT @l, @v, [], []>"},
      {M::FAIL{}, "FAIL"},
      {M::PAPAIR{PairNode(PairLeaf(fa("a")), PairLeaf({})), ta("t"), {}}, "<PAPAIR: <P: <F: %a>, <F: %>>, :t, @>"},
      {M::UNPAPAIR{UnpairNode(UnpairLeaf(), UnpairNode(UnpairLeaf(), UnpairLeaf()))},
       "<UNPAPAIR: <UP: UF, <UP: UF, UF>>>"},
      {M::CADR{{CadrStruct::A, CadrStruct::D}, {}, {}}, "<CADR: [A,D], @, %>"},
      {M::CADR{{}, {}, {}}, "<CADR: [], @, %>"},
      {M::CARN{va("x"), 1}, "<CAR: #1,@x>"},
      {M::CDRN{{}, 0}, "<CDR: #0,@>"},
      {M::SET_CADR{{CadrStruct::D}, va("v"), fa("f")}, "<SET_CADR: [D], @v, %f>"},
      {M::MAP_CADR{{CadrStruct::D}, va("v"), fa("f"), {fail}}, "<MAP_CADR: [D], @v, %f, [<Mac: FAIL>]>"},
      {M::DIIP{0, {}}, "<DIIP: 0, []>"},
      {M::DUUP{3, va("x")}, "<DUUP: 3, @x>"},
      {M::ASSERT{}, "ASSERT"},
      {M::ASSERTX{eq()}, "<ASSERTX: EQ>"},
      {M::ASSERT_CMP{eq()}, "<ASSERT_CMP: EQ>"},
      {M::ASSERT_NONE{}, "ASSERT_NONE"},
      {M::ASSERT_SOME{}, "ASSERT_SOME"},
      {M::ASSERT_LEFT{}, "ASSERT_LEFT"},
      {M::ASSERT_RIGHT{}, "ASSERT_RIGHT"},
      {M::IF_SOME{{}, {fail}}, "<IF_SOME: [], [<Mac: FAIL>]>"},
      {M::IF_RIGHT{{}, {}}, "<IF_RIGHT: [], []>"},
  };
  for (const auto& c : cs) EXPECT_EQ(m::buildMacro(c.mac), c.text);
  EXPECT_EQ(m::buildParsedOp(m::SeqOp({}, {3, 3})), "<Seq: []>");
  // Positions are not part of this form: the two FAIL ops, at 0:0 and 9:9, give the same text.
  EXPECT_EQ(m::buildParsedOp(m::SeqOp({fail, m::MacOp(M::FAIL{}, {9, 9})}, {})), "<Seq: [<Mac: FAIL>,<Mac: FAIL>]>");
  EXPECT_EQ(m::buildParsedOp(m::MacOp(M::IF_SOME{{fail}, {}}, {})), "<Mac: <IF_SOME: [<Mac: FAIL>], []>>");
  // Code inside a primitive instruction is shown as its expansion.
  EXPECT_EQ(m::buildParsedOp(m::PrimOp(u::DIP<ParsedOp>{{fail}}, {})), "<Prim: DIP { { UNIT; FAILWITH } }>");
  EXPECT_EQ(m::buildParsedOp(drop({})), "<Prim: DROP>");
}

// Writes JSON straight to a string, without building a JSON tree first.
std::string direct(const ParsedOp& op) {
  std::string out;
  m::toEncodingParsedOp(out, op);
  return out;
}

TEST(MacroForms, JsonWriting) {
  ParsedOp diip = m::MacOp(M::DIIP{2, {}}, {3, 4});
  // The direct writer puts "tag" before "contents" and "line" before "col".
  EXPECT_EQ(direct(diip),
            R"({"tag":"Mac","contents":[{"tag":"DIIP","contents":[2,[]]},{"line":{"pos":3},"col":{"pos":4}}]})");
  // The same op through the JSON tree comes out with its keys in alphabetical order, so "contents"
  // precedes "tag" and "col" precedes "line". The two texts differ but mean the same.
  EXPECT_EQ(util::encodeCompact(m::toJSONParsedOp(diip)),
            R"({"contents":[{"contents":[2,[]],"tag":"DIIP"},{"col":{"pos":4},"line":{"pos":3}}],"tag":"Mac"})");
  std::string out;
  m::toEncodingMacro(out, M::ASSERT_NONE{});
  EXPECT_EQ(out, R"({"tag":"ASSERT_NONE"})");
  // The string is reused, so it is cleared before each writer to keep the earlier text out of the
  // comparison.
  out.clear();
  m::toEncodingMacro(out, M::UNPAPAIR{UnpairNode(UnpairLeaf(), UnpairLeaf())});
  // A constructor with one field has that value itself as "contents"; only several fields, as in
  // UP, are put in an array. One without fields, such as UF, has no "contents" at all.
  EXPECT_EQ(out, R"({"tag":"UNPAPAIR","contents":{"tag":"UP","contents":[{"tag":"UF"},{"tag":"UF"}]}})");
  out.clear();
  m::toEncodingPairStruct(out, PairLeaf({}));
  EXPECT_EQ(out, R"({"tag":"F","contents":{"annotation":""}})");
  out.clear();
  m::toEncodingMacro(out, M::ASSERTX{eq(va("e"))});
  EXPECT_EQ(out, R"({"tag":"ASSERTX","contents":{"tag":"EQ","contents":{"annotation":"e"}}})");
  out.clear();
  m::toEncodingMacro(out, M::CADR{{CadrStruct::A, CadrStruct::D}, {}, {}});
  EXPECT_EQ(out, R"({"tag":"CADR","contents":[["A","D"],{"annotation":""},{"annotation":""}]})");
  out.clear();
  m::toEncodingMacro(out, M::CARN{{}, 18446744073709551615ull});
  // The number must keep all its digits; passing through a double would round it to
  // 18446744073709551616, which does not fit in 64 bits.
  EXPECT_EQ(out, R"({"tag":"CARN","contents":[{"annotation":""},18446744073709551615]})");
  EXPECT_EQ(direct(m::SeqOp({}, {0, 0})), R"({"tag":"Seq","contents":[[],{"line":{"pos":0},"col":{"pos":0}}]})");
  // Code nested in an instruction is written in the parsed-op form.
  EXPECT_EQ(direct(m::PrimOp(u::DIP<ParsedOp>{{m::MacOp(M::FAIL{}, {1, 1})}}, {0, 0})),
            R"({"tag":"Prim","contents":[{"tag":"DIP","contents":[{"tag":"Mac","contents":[{"tag":"FAIL"},)"
            R"({"line":{"pos":1},"col":{"pos":1}}]}]},{"line":{"pos":0},"col":{"pos":0}}]})");
}

// The read of a text, or "Error in ...".
template <class F>
std::string readWith(F&& f, std::string_view text) {
  // Only success or the error text is kept and the value read is dropped, so one helper serves
  // parsers of every result type.
  auto r = util::decodeJsonText(text, f);
  if (!r) return r.error();
  return "ok";
}

TEST(MacroForms, JsonRoundTrip) {
  ParsedOp fail = m::MacOp(M::FAIL{}, {0, 1});
  // One example of each macro, in the order of the alternatives of the variant; the two checks on
  // size and index below depend on that order. Several entries hold nested code, so ops inside
  // macros and instructions are read back as well.
  std::vector<Macro> all{
      M::CMP{eq(va("e")), va("v")},
      M::IFX{eq(), {fail}, {drop({2, 2})}},
      M::IFCMP{u::GE<ParsedOp>{}, va("v"), {}, {fail}},
      M::FAIL{},
      M::PAPAIR{PairNode(PairLeaf(fa("a")), PairNode(PairLeaf({}), PairLeaf(fa("c")))), ta("t"), va("v")},
      M::UNPAPAIR{UnpairNode(UnpairNode(UnpairLeaf(), UnpairLeaf()), UnpairLeaf())},
      M::CADR{{CadrStruct::A, CadrStruct::D}, va("v"), fa("f")},
      M::CARN{va("x"), 0},
      M::CDRN{{}, 18446744073709551615ull},
      M::SET_CADR{{CadrStruct::D}, {}, fa("f")},
      M::MAP_CADR{{CadrStruct::A}, va("v"), {}, {fail}},
      M::DIIP{3, {m::SeqOp({fail}, {1, 0})}},
      M::DUUP{2, va("d")},
      M::ASSERT{},
      M::ASSERTX{eq()},
      M::ASSERT_CMP{u::NEQ<ParsedOp>{}},
      M::ASSERT_NONE{},
      M::ASSERT_SOME{},
      M::ASSERT_LEFT{},
      M::ASSERT_RIGHT{},
      M::IF_SOME{{fail}, {}},
      M::IF_RIGHT{{}, {m::PrimOp(u::DIP<ParsedOp>{{fail}}, {4, 0})}},
  };
  // Together with the index check in the loop, this makes the list cover every alternative exactly
  // once. A macro added to the variant and counted in macroCount fails here until it has an
  // example.
  ASSERT_EQ(all.size(), m::macroCount);
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(all[i].v.index(), i);
    // Wrapping the macro in an op at 7:8 takes the position through the round trip too.
    ParsedOp op = m::MacOp(all[i], {7, 8});
    // Both writers are tried, so the reader is shown to accept either order of keys.
    for (const std::string& text : {direct(op), util::encodeCompact(m::toJSONParsedOp(op))}) {
      auto back = util::decodeJsonText(text, [](const util::JsonCursor& c) { return m::parseJSONParsedOp(c); });
      // Stops the test here on failure, since back is dereferenced on the next line.
      ASSERT_TRUE(back) << back.error();
      EXPECT_EQ(*back, op) << text;
    }
  }
  std::string list;
  m::toEncodingListCadrStruct(list, {CadrStruct::A, CadrStruct::D});
  EXPECT_EQ(list, R"(["A","D"])");
}

// An assertion that keeps its value carries the annotation it renames the value to; without one
// it has the forms of a constructor without fields.
TEST(MacroForms, AnnotatedAssertions) {
  // One macro with its three expected forms: debug text, one-line text and directly written JSON.
  struct Case {
    Macro mac;
    const char* debug;
    const char* line;
    const char* json;
  };
  // The last row has no annotation and pins the short forms, in contrast to the first one.
  const std::vector<Case> cs{
      {M::ASSERT_SOME{va("x")}, "ASSERT_SOME (UnsafeAnnotation @VarTag \"x\")", "<ASSERT_SOME: @x>",
       R"({"tag":"ASSERT_SOME","contents":{"annotation":"x"}})"},
      {M::ASSERT_LEFT{va("l")}, "ASSERT_LEFT (UnsafeAnnotation @VarTag \"l\")", "<ASSERT_LEFT: @l>",
       R"({"tag":"ASSERT_LEFT","contents":{"annotation":"l"}})"},
      {M::ASSERT_RIGHT{va("r")}, "ASSERT_RIGHT (UnsafeAnnotation @VarTag \"r\")", "<ASSERT_RIGHT: @r>",
       R"({"tag":"ASSERT_RIGHT","contents":{"annotation":"r"}})"},
      {M::ASSERT_SOME{}, "ASSERT_SOME", "ASSERT_SOME", R"({"tag":"ASSERT_SOME"})"},
  };
  for (const auto& c : cs) {
    EXPECT_EQ(util::show(c.mac), c.debug);
    EXPECT_EQ(m::buildMacro(c.mac), c.line);
    std::string out;
    m::toEncodingMacro(out, c.mac);
    EXPECT_EQ(out, c.json);
    // Reads back the text just checked and the one made from the JSON tree; both must give the
    // same macro, with its annotation.
    for (const std::string& text : {out, util::encodeCompact(m::toJSONMacro(c.mac))}) {
      auto back = util::decodeJsonText(text, [](const util::JsonCursor& k) { return m::parseJSONMacro(k); });
      ASSERT_TRUE(back) << back.error();
      EXPECT_EQ(*back, c.mac) << text;
    }
  }
  // With an annotation the macro counts as a constructor with a field and needs parentheses at
  // precedence 11.
  EXPECT_EQ(util::showPrec(11, Macro(M::ASSERT_LEFT{va("l")})), "(ASSERT_LEFT (UnsafeAnnotation @VarTag \"l\"))");
  // Equality takes the annotation into account; otherwise the round trip above could lose it
  // unnoticed.
  EXPECT_FALSE(Macro(M::ASSERT_SOME{va("x")}) == Macro(M::ASSERT_SOME{}));
  // Contents that are no annotation are not read, as for the other constructors without fields.
  auto mac = [](const util::JsonCursor& k) { return m::parseJSONMacro(k); };
  EXPECT_EQ(readWith(mac, R"({"contents":42,"tag":"ASSERT_SOME","x":1})"), "ok");
  // An object, unlike the number above, is read as an annotation, so an empty one fails for want
  // of its key.
  EXPECT_EQ(readWith(mac, R"({"contents":{},"tag":"ASSERT_LEFT"})"), 
            "Error in $: When parsing the record UnsafeAnnotation of type "
            "Tarvek.Michelson.Untyped.Annotation.Annotation the key annotation was not present.");
}

TEST(MacroForms, JsonReadingFailures) {
  // One reader for each type, wrapped so that readWith can take it; the error texts below name the
  // type whose reader refused the input.
  auto op = [](const util::JsonCursor& c) { return m::parseJSONParsedOp(c); };
  auto mac = [](const util::JsonCursor& c) { return m::parseJSONMacro(c); };
  auto ps = [](const util::JsonCursor& c) { return m::parseJSONPairStruct(c); };
  auto ups = [](const util::JsonCursor& c) { return m::parseJSONUnpairStruct(c); };
  auto cadr = [](const util::JsonCursor& c) { return m::parseJSONCadrStruct(c); };
  auto cadrs = [](const util::JsonCursor& c) { return m::parseJSONListCadrStruct(c); };
  auto ops = [](const util::JsonCursor& c) { return m::parseJSONListParsedOp(c); };
  // A constructor without fields ignores "contents" and unknown keys, so these inputs are accepted
  // whatever they hold.
  EXPECT_EQ(readWith(mac, R"({"tag":"FAIL","contents":[1,2]})"), "ok");
  EXPECT_EQ(readWith(mac, R"({"tag":"FAIL"})"), "ok");
  EXPECT_EQ(readWith(ups, R"({"contents":null,"tag":"UF","x":1})"), "ok");
  EXPECT_EQ(readWith(op, "[]"), "Error in $: When parsing Tarvek.Michelson.Macro.ParsedOp expected Object but got Array.");
  // Tags are compared with case: "prim" is not "Prim".
  EXPECT_EQ(readWith(op, R"({"tag":"prim"})"),
            "Error in $: When parsing Tarvek.Michelson.Macro.ParsedOp expected an Object with a tag field where "
            "the value is one of [Prim, Mac, Seq], but got prim.");
  // A missing tag is reported first; the unsuitable contents play no part.
  EXPECT_EQ(readWith(op, R"({"contents":5})"), "Error in $: key \"tag\" not found");
  // Here the path points at the key itself, as the tag is present but has the wrong type.
  EXPECT_EQ(readWith(op, R"({"tag":1})"), "Error in $.tag: parsing Key failed, expected String, but encountered Number");
  EXPECT_EQ(readWith(mac, R"({"tag":"CMP"})"), "Error in $: key \"contents\" not found");
  // An array must have exactly as many elements as the constructor has fields: CMP has two.
  EXPECT_EQ(readWith(mac, R"({"tag":"CMP","contents":[1]})"),
            "Error in $: When parsing the constructor CMP of type Tarvek.Michelson.Macro.Macro expected Array of "
            "length 2 but got Array of length 1.");
  EXPECT_EQ(readWith(mac, R"({"tag":"CMP","contents":{}})"),
            "Error in $: When parsing the constructor CMP of type Tarvek.Michelson.Macro.Macro expected Array but "
            "got Object.");
  // UNPAPAIR has one field, so its contents go whole to the reader of that field. The error
  // therefore concerns UnpairStruct and says nothing about the length of the array.
  EXPECT_EQ(readWith(mac, R"({"tag":"UNPAPAIR","contents":[{"tag":"UF"}]})"),
            "Error in $: When parsing Tarvek.Michelson.Macro.UnpairStruct expected Object but got Array.");
  // The path stays at $ although the fault is in the first field: the fields of a constructor add
  // nothing to it.
  EXPECT_EQ(readWith(mac, R"({"tag":"DIIP","contents":[-1,[]]})"),
            "Error in $: parsing Word failed, value is either floating or will cause over or underflow -1.0");
  // This is 2^64, one more than the largest number that fits, so it must be refused and not wrap
  // round to 0.
  EXPECT_EQ(readWith(mac, R"({"tag":"DIIP","contents":[18446744073709551616,[]]})"),
            "Error in $: parsing Word failed, value is either floating or will cause over or underflow "
            "1.8446744073709551616e19");
  EXPECT_EQ(readWith(mac, R"({"tag":"DIIP","contents":["1",[]]})"),
            "Error in $: parsing Word failed, expected Number, but encountered String");
  // Both children are faulty; the error reported is that of the first, the unknown tag Q, not the
  // missing contents of F.
  EXPECT_EQ(readWith(ps, R"({"tag":"P","contents":[{"tag":"Q"},{"tag":"F"}]})"),
            "Error in $: When parsing Tarvek.Michelson.Macro.PairStruct expected an Object with a tag field where "
            "the value is one of [F, P], but got Q.");
  EXPECT_EQ(readWith(ps, R"({"tag":"F"})"), "Error in $: key \"contents\" not found");
  // A single step is expected, so "AD" is not split into two letters.
  EXPECT_EQ(readWith(cadr, R"("AD")"),
            "Error in $: When parsing Tarvek.Michelson.Macro.CadrStruct expected a String with the tag of a "
            "constructor but got AD.");
  EXPECT_EQ(readWith(cadr, "1"), "Error in $: When parsing Tarvek.Michelson.Macro.CadrStruct expected String but got Number.");
  // List elements do add to the path: the second one fails and is reported at index 1, counted
  // from zero.
  EXPECT_EQ(readWith(cadrs, R"(["A","a"])"),
            "Error in $[1]: When parsing Tarvek.Michelson.Macro.CadrStruct expected a String with the tag of a "
            "constructor but got a.");
  EXPECT_EQ(readWith(cadrs, "{}"), "Error in $: parsing [] failed, expected Array, but encountered Object");
  // A fault inside a Seq's op list is reported at the Seq's path plus the element index.
  EXPECT_EQ(readWith(ops, R"([{"tag":"Seq","contents":[[{"tag":"Mac","contents":[{"tag":"FAIL"},{"line":{"pos":0},"col":{"pos":0}}]},3],{"line":{"pos":0},"col":{"pos":0}}]}])"),
            "Error in $[0][1]: When parsing Tarvek.Michelson.Macro.ParsedOp expected Object but got Number.");
}

TEST(MacroForms, JsonDeepNestingFailsCleanly) {
  std::string text;
  // Each pass opens a pair, writes its left leaf in full and leaves the right side open. After the
  // last leaf, the second loop closes all 3000 pairs, so the text is well formed and depth is the
  // only reason to refuse it.
  for (int i = 0; i < 3000; ++i) text += R"({"tag":"P","contents":[{"tag":"F","contents":{"annotation":""}},)";
  text += R"({"tag":"F","contents":{"annotation":""}})";
  for (int i = 0; i < 3000; ++i) text += "]}";
  auto r = util::decodeJsonText(text, [](const util::JsonCursor& c) { return m::parseJSONPairStruct(c); });
  ASSERT_FALSE(r);
  // Only the key phrase is compared, and at most 200 characters of the error are printed if it is
  // absent.
  EXPECT_NE(r.error().find("nesting too deep"), std::string::npos) << r.error().substr(0, 200);
}

}  // namespace macro_forms_test
}  // namespace
