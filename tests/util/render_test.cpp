// The shared rendering layouts: conditional parentheses, instruction lists and blocks, bracketed
// lists, the two print modes, and type/instruction-shaped layouts at width 80.
#include "tarvek/util/render.hpp"
#include "tarvek/util/mismatch_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace tarvek::util {
namespace {
namespace render_test {

// A toy instruction: a keyword, or a nested block; `hidden` ones are not printable.
struct Op {
  // Not read for a block, whose text comes from its items alone.
  std::string word;
  // Op is still incomplete here; std::vector allows that as an element type, so a block can hold
  // further blocks.
  std::vector<Op> block;
  bool isBlock = false;
  bool hidden = false;
};

Op w(std::string s) { return Op{std::move(s), {}, false, false}; }
Op hidden() { return Op{"HIDDEN", {}, false, true}; }
Op blk(std::vector<Op> ops) { return Op{"", std::move(ops), true, false}; }

Doc toDoc(RenderContext, const Op& op) {
  if (op.isBlock) return renderOpsBlock(false, op.block);
  return text(op.word);
}
bool isPrintable(const Op& op) { return !op.hidden; }

// A plain value type without isPrintable of its own.
struct Word {
  std::string s;
};
// Only "pair" gets a second part and can therefore be wrapped in parentheses; other words pass an
// empty part, which the join drops.
Doc toDoc(RenderContext c, const Word& x) {
  return joinWithParens(c, text(x.s), {text(x.s == "pair" ? "a b" : "")});
}

// The flag asks for one line: false lets groups break at 80 columns, true keeps them flat whatever
// their width.
std::string pretty(const Doc& d) { return printDocument(false, d); }
std::string oneLine(const Doc& d) { return printDocument(true, d); }
// n must not be negative, because the cast would turn it into a huge length.
std::string rep(char c, int n) { return std::string(static_cast<size_t>(n), c); }

TEST(Render, ContextConstants) {
  EXPECT_TRUE(rcNeedsParens(parensNeeded));
  EXPECT_FALSE(rcNeedsParens(parensNotNeeded));
  EXPECT_EQ(ignoreRenderContext(parensNeeded, 5), 5);
}

TEST(Render, JoinWithParens) {
  struct Case {
    RenderContext c;
    std::vector<Doc> parts;
    std::string out;
  };
  // Parentheses need both a context that asks for them and at least two parts that are not empty:
  // "int" with two empty parts stays "int", while empty, x, empty, y gives "(x y)".
  std::vector<Case> cases{
      {parensNeeded, {text("int")}, "int"},
      {parensNeeded, {text("int"), empty(), empty()}, "int"},
      {parensNeeded, {text("int"), text(":a")}, "(int :a)"},
      {parensNeeded, {empty(), text("x"), empty(), text("y")}, "(x y)"},
      {parensNeeded, {text("pair"), text("int"), text("nat")}, "(pair int nat)"},
      {parensNotNeeded, {text("pair"), text("int"), text("nat")}, "pair int nat"},
      {parensNotNeeded, {text("a"), empty(), text("b")}, "a b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pretty(joinWithParens(c.c, c.parts)), c.out);
    // Each case has at least one part, so begin() + 1 and parts[0] are valid. The form taking a
    // first part and a rest must print the same as the form taking the whole list.
    std::vector<Doc> rest(c.parts.begin() + 1, c.parts.end());
    EXPECT_EQ(pretty(joinWithParens(c.c, c.parts[0], rest)), c.out);
  }
  EXPECT_EQ(pretty(renderWords(parensNeeded, text("int"), {text(":a")})), "(int :a)");
  // With nothing to join the result is an empty document and not "()", so an outer join can drop
  // it in turn.
  EXPECT_TRUE(joinWithParens(parensNeeded, empty(), {empty()}).isEmpty());
  EXPECT_TRUE(spaceJoin({empty(), empty()}).isEmpty());
  EXPECT_TRUE(spaceJoin({}).isEmpty());
  EXPECT_EQ(pretty(spaceJoin({empty(), text("a"), empty(), text("b"), empty()})), "a b");
}

TEST(Render, ParensIf) {
  // Unlike the join above, this wraps whatever it is given, even an empty document.
  EXPECT_EQ(pretty(parensIf(parensNeeded, empty())), "()");
  EXPECT_EQ(pretty(parensIf(parensNeeded, text("x"))), "(x)");
  EXPECT_EQ(pretty(parensIf(parensNotNeeded, text("x"))), "x");
  EXPECT_TRUE(parensIf(parensNotNeeded, empty()).isEmpty());
}

TEST(Render, BreakableParensIf) {
  EXPECT_TRUE(breakableParensIf(parensNotNeeded, empty()).isEmpty());
  EXPECT_EQ(pretty(breakableParensIf(parensNotNeeded, text("x"))), "x");
  EXPECT_EQ(pretty(breakableParensIf(parensNeeded, empty())), "()");
  EXPECT_EQ(pretty(breakableParensIf(parensNeeded, text("Pair 1 2"))), "(Pair 1 2)");
  // The ")" would end at column 81: it starts a new line at the indentation in force.
  Doc wide = nest(2, catSpace(text("Some"), breakableParensIf(parensNeeded, text(rep('x', 74)))));
  // "Some (" takes 6 columns and the x's 74, so the line is full at 80. The new line starts at
  // column 2, from the nest around the whole document.
  EXPECT_EQ(pretty(wide), "Some (" + rep('x', 74) + "\n  )");
  EXPECT_EQ(oneLine(wide), "Some (" + rep('x', 74) + ")");
  // One x fewer gives 6 + 73 + 1 = 80 columns, which still fits.
  Doc fitting = catSpace(text("Some"), breakableParensIf(parensNeeded, text(rep('x', 73))));
  EXPECT_EQ(pretty(fitting), "Some (" + rep('x', 73) + ")");
}

TEST(Render, OpsListAndBlock) {
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::string list;
    std::string block;
  };
  // Hidden items vanish together with their separator, while an item with empty text keeps its
  // place: P, "", S gives "P; ; S". When the empty item comes last, the space after its ";" is
  // dropped, so the block reads "{ P; }" with a single space. A block with nothing to show keeps
  // two spaces between its braces.
  std::vector<Case> cases{
      {"None", {}, "", "{  }"},
      {"OnlyHidden", {hidden(), hidden()}, "", "{  }"},
      {"One", {w("DROP")}, "DROP", "{ DROP }"},
      {"Two", {w("DROP"), w("SWAP")}, "DROP; SWAP", "{ DROP; SWAP }"},
      {"HiddenInMiddle", {w("DROP"), hidden(), w("SWAP")}, "DROP; SWAP", "{ DROP; SWAP }"},
      {"HiddenLast", {w("DROP"), hidden()}, "DROP", "{ DROP }"},
      {"EmptyItemInMiddle", {w("P"), w(""), w("S")}, "P; ; S", "{ P; ; S }"},
      {"EmptyItemLast", {w("P"), w("")}, "P;", "{ P; }"},
      {"Nested", {blk({w("DROP")}), w("SWAP")}, "{ DROP }; SWAP", "{ { DROP }; SWAP }"},
      {"NestedEmpty", {blk({}), blk({hidden()})}, "{  }; {  }", "{ {  }; {  } }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All these lists are far shorter than 80 columns, so the one-line flag and the print mode
    // must make no difference.
    EXPECT_EQ(pretty(renderOpsList(false, c.ops)), c.list);
    EXPECT_EQ(pretty(renderOpsList(true, c.ops)), c.list);
    EXPECT_EQ(pretty(renderOpsBlock(false, c.ops)), c.block);
    EXPECT_EQ(oneLine(renderOpsBlock(false, c.ops)), c.block);
    EXPECT_EQ(pretty(renderNonEmptyOpsBlock(false, c.ops)), c.block);
  }
  // The document itself has to be empty, not merely print as nothing, because joins decide by
  // isEmpty what to leave out.
  EXPECT_TRUE(renderOpsList(false, std::vector<Op>{hidden()}).isEmpty());
}

TEST(Render, BlockBreaksAndInnerBlocksDecideAlone) {
  // On one line this would take 125 columns with the leading "code ", so the outer block breaks
  // after each ";". The inner block needs 13 columns and stays flat on its own line.
  std::vector<Op> ops{w("PUSH nat " + rep('1', 30)), blk({w("DUP"), w("DROP")}),
                      w("PUSH string \"" + rep('s', 40) + "\""), w("SWAP")};
  Doc d = text("code ") + renderOpsBlock(false, ops);
  // "code { " is 7 columns wide, and the later items line up under the first at that column.
  EXPECT_EQ(pretty(d), "code { PUSH nat " + rep('1', 30) +
                           ";\n"
                           "       { DUP; DROP };\n"
                           "       PUSH string \"" +
                           rep('s', 40) +
                           "\";\n"
                           "       SWAP }");
  EXPECT_EQ(oneLine(d), "code { PUSH nat " + rep('1', 30) + "; { DUP; DROP }; PUSH string \"" +
                            rep('s', 40) + "\"; SWAP }");
  // The one-line flag keeps a long list of plain items on one line; nested groups still break.
  std::vector<Op> plain{ops[0], ops[2], ops[3]};
  // The line is 101 columns long and still does not break, since the flag takes the line breaks
  // out of the list itself.
  EXPECT_EQ(pretty(renderOpsList(true, plain)),
            "PUSH nat " + rep('1', 30) + "; PUSH string \"" + rep('s', 40) + "\"; SWAP");
  // The inner block would end at column 54, but the text after it offers no break and counts
  // towards the same line, so the block breaks. Its items line up at column 43: 39 for the first
  // item, 2 for "; " and 2 for "{ ".
  EXPECT_EQ(pretty(renderOpsList(true, ops)), "PUSH nat " + rep('1', 30) + "; { DUP;\n" +
                                                  rep(' ', 43) + "DROP }; PUSH string \"" +
                                                  rep('s', 40) + "\"; SWAP");
}

TEST(Render, BlockOfExactlyEightyColumnsIsFlat) {
  // "{ " + 36 + "; " + 38 + " }" = 80 columns.
  std::vector<Op> ops{w(rep('a', 36)), w(rep('b', 38))};
  EXPECT_EQ(pretty(renderOpsBlock(false, ops)), "{ " + rep('a', 36) + "; " + rep('b', 38) + " }");
  // One more character makes 81 columns, and the second item moves under the first, 2 columns in.
  ops[1] = w(rep('b', 39));
  EXPECT_EQ(pretty(renderOpsBlock(false, ops)),
            "{ " + rep('a', 36) + ";\n  " + rep('b', 39) + " }");
}

TEST(Render, BracketList) {
  EXPECT_EQ(pretty(renderBracketList(parensNeeded, std::vector<Word>{})), "[]");
  // The context is handed on to the items: the pair gets its parentheses inside the brackets, and
  // in the next case, where none are needed, it stays bare.
  EXPECT_EQ(pretty(renderBracketList(parensNeeded, std::vector<Word>{{"pair"}})), "[(pair a b)]");
  EXPECT_EQ(pretty(renderBracketList(parensNotNeeded, std::vector<Word>{{"pair"}, {"int"}})),
            "[pair a b, int]");
  // Flat, this takes 98 columns with "x " in front. The breaks come before the commas, which then
  // stand under the opening bracket at column 2.
  std::vector<std::string> long3{rep('a', 30), rep('b', 30), rep('c', 30)};
  EXPECT_EQ(pretty(text("x ") + renderBracketList(parensNotNeeded, long3)),
            "x [" + rep('a', 30) + "\n  , " + rep('b', 30) + "\n  , " + rep('c', 30) + "]");
  EXPECT_EQ(oneLine(renderBracketList(parensNotNeeded, long3)),
            "[" + rep('a', 30) + ", " + rep('b', 30) + ", " + rep('c', 30) + "]");
}

TEST(Render, RecordsAndRenderers) {
  RenderDoc<Op> rec = renderDocOf<Op>();
  EXPECT_FALSE(isPrintable(rec, hidden()));
  EXPECT_TRUE(isPrintable(rec, w("X")));
  EXPECT_EQ(pretty(toDoc(rec, parensNotNeeded, w("X"))), "X");
  // A hand-made record: upper-case everything, print all items.
  RenderDoc<Op> loud{[](RenderContext, const Op& o) { return text(o.word + "!"); }};
  EXPECT_TRUE(isPrintable(loud, hidden()));
  // The record's function adds "!" to the word, and no printable test was given, so the hidden
  // item is kept although isPrintable for Op would refuse it.
  EXPECT_EQ(pretty(renderOpsBlock(loud, false, std::vector<Op>{w("A"), hidden()})),
            "{ A!; HIDDEN! }");
  // The default isPrintable of a type without one.
  EXPECT_TRUE(renderDocOf<Word>().isPrintable(Word{"x"}));
  // A string is put out as it stands: a space in it does not bring parentheses, even where the
  // context asks for them.
  EXPECT_EQ(pretty(toDoc(parensNeeded, std::string("a b"))), "a b");
  EXPECT_TRUE(toDoc(parensNeeded, std::string()).isEmpty());
}

TEST(Render, BuildersAndPrinting) {
  // Flat, the group needs 50 + 1 + 50 = 101 columns, so the line turns into a break in one mode
  // and a space in the other.
  Doc d = group(catLine(text(rep('a', 50)), text(rep('b', 50))));
  EXPECT_EQ(printDocument(false, d), rep('a', 50) + "\n" + rep('b', 50));
  EXPECT_EQ(printDocumentString(true, d), rep('a', 50) + " " + rep('b', 50));
  // The builder appends, so text already in the string has to survive.
  std::string out = "x=";
  printDocumentBuilder(out, true, d);
  EXPECT_EQ(out, "x=" + rep('a', 50) + " " + rep('b', 50));
  // Twenty words of 16 letters with separators and braces come to 362 columns, enough to force a
  // break in the pretty form and to show that the other form ignores the width.
  std::vector<Op> ops(20, w("NOOP_INSTRUCTION"));
  Op b = blk(ops);
  EXPECT_EQ(buildRendered(b).find('\n'), std::string::npos);
  EXPECT_NE(buildRenderedPretty(b).find('\n'), std::string::npos);
  EXPECT_EQ(buildRendered(Word{"pair"}), "pair a b");
  // A line break inside built text is kept, and what follows continues on the last line.
  Doc built = buildableToDoc([](std::string& s) { s += "line1\nline2"; });
  EXPECT_EQ(pretty(catSpace(built, text("x"))), "line1\nline2 x");
  EXPECT_TRUE(buildableToDoc(std::string()).isEmpty());
  EXPECT_EQ(pretty(catSpace(emptyBlock(), emptyParens()) + commaSpace()), "{  } (), ");
}

TEST(Render, Prettier) {
  Prettier<int> p{3};
  EXPECT_EQ(unPrettier(p), 3);
  // Both map and replace may change the type held: the int 3 becomes the string "6", then "z".
  EXPECT_EQ(p.map([](int x) { return std::to_string(x * 2); }).unPrettier, "6");
  EXPECT_EQ(p.replace(std::string("z")).unPrettier, "z");
}

// ---- type-shaped layouts at width 80 -----------------------------------------------------------

// A toy type: keyword, annotations, arguments; printed with the compound layout of types.
struct Ty {
  std::string kw;
  std::string ann;
  std::vector<Ty> args;
};

// A type without arguments is its keyword and annotation joined as words. With arguments, each is
// rendered as needing parentheses, and the group puts everything on one line if it fits. If not,
// the arguments are stacked, in one of two ways depending on the keyword.
Doc tyDoc(RenderContext c, const Ty& t) {
  Doc a = text(t.ann);
  if (t.args.empty()) return joinWithParens(c, text(t.kw), {a});
  std::vector<Doc> ds;
  for (const auto& x : t.args) ds.push_back(tyDoc(parensNeeded, x));
  // A keyword under 3 columns without an annotation, such as "or", keeps its first argument beside
  // it, and the others line up below that one.
  if (a.isEmpty() && codePointWidth(t.kw) < 3)
    return group(parensIf(c, text(t.kw) + space() + align(vsep(ds))));
  // Keyword and annotation form the first entry of the stack, so a break never parts them.
  ds.insert(ds.begin(), catSpace(text(t.kw), a));
  // The align makes the indent of 2 count from the column where this type starts, even when that
  // is in the middle of a line.
  return group(align(nest(2, parensIf(c, vsep(ds)))));
}

TEST(RenderLayout, TypesBreakAtEighty) {
  // Flat, this is 95 columns, so each argument gets a line of its own, 2 columns in.
  Ty comb{"pair",
          "",
          {{"int", "%first_component_field", {}},
           {"nat", "%second_component_field", {}},
           {"string", "%third_component_field", {}}}};
  EXPECT_EQ(pretty(tyDoc(parensNotNeeded, comb)),
            "pair\n  (int %first_component_field)\n  (nat %second_component_field)\n"
            "  (string %third_component_field)");
  EXPECT_EQ(oneLine(tyDoc(parensNotNeeded, comb)),
            "pair (int %first_component_field) (nat %second_component_field) "
            "(string %third_component_field)");

  // Flat, this is 87 columns. "or " is 3 wide, which puts the second argument at column 3.
  Ty orT{"or",
         "",
         {{"int", "%left_branch_with_a_long_field_name", {}},
          {"nat", "%right_branch_with_a_long_field_name", {}}}};
  EXPECT_EQ(pretty(tyDoc(parensNotNeeded, orT)),
            "or (int %left_branch_with_a_long_field_name)\n"
            "   (nat %right_branch_with_a_long_field_name)");
  Ty pairOr{"pair", "", {orT, {"nat", "", {}}}};
  // Inside the pair the "or" starts at column 2 and gains a parenthesis, so its arguments line up
  // at column 6.
  EXPECT_EQ(pretty(tyDoc(parensNotNeeded, pairOr)),
            "pair\n"
            "  (or (int %left_branch_with_a_long_field_name)\n"
            "      (nat %right_branch_with_a_long_field_name))\n"
            "  nat");

  // Groups decide one by one: the inner pair would need 108 columns and breaks, while the option
  // with 51 and the map with 49 stay flat inside it.
  Ty listT{"list",
           "",
           {{"pair",
             "",
             {{"option", "%a_long_field_annotation_number_one", {{"string", "", {}}}},
              {"map", "%a_long_field_annotation_number_two", {{"int", "", {}}, {"nat", "", {}}}}}}}};
  EXPECT_EQ(pretty(tyDoc(parensNotNeeded, listT)),
            "list\n"
            "  (pair\n"
            "    (option %a_long_field_annotation_number_one string)\n"
            "    (map %a_long_field_annotation_number_two int nat))");

  EXPECT_EQ(pretty(tyDoc(parensNeeded, {"int", ":a", {}})), "(int :a)");
  EXPECT_EQ(pretty(tyDoc(parensNeeded, {"int", "", {}})), "int");
  // The outermost type has no parentheses, but the big_map inside it does, because arguments are
  // rendered as needing them.
  EXPECT_EQ(pretty(tyDoc(parensNotNeeded, {"map", "", {{"string", "", {}}, {"big_map", "", {{"int", "", {}}, {"nat", "", {}}}}}})),
            "map string (big_map int nat)");
}

TEST(RenderLayout, ShortKeywordInstructionAlignsArguments) {
  // IF with two blocks: the second block starts under the first when the whole does not fit.
  std::vector<Op> thenOps{w("PUSH string \"" + rep('t', 30) + "\""), w("FAILWITH")};
  std::vector<Op> elseOps{w("DROP"), w("UNIT"), w("NIL operation"), w("PAIR")};
  Doc ifDoc = group(text("IF") + space() +
                    align(vsep({renderOpsBlock(false, thenOps), renderOpsBlock(false, elseOps)})));
  EXPECT_EQ(pretty(ifDoc), "IF { PUSH string \"" + rep('t', 30) +
                               "\"; FAILWITH }\n"
                               "   { DROP; UNIT; NIL operation; PAIR }");
  EXPECT_EQ(oneLine(ifDoc), "IF { PUSH string \"" + rep('t', 30) +
                                "\"; FAILWITH } { DROP; UNIT; NIL operation; PAIR }");
}

}  // namespace render_test
}  // namespace
}  // namespace tarvek::util

namespace {
namespace render_test {

// A printable type of another layer, found through its own namespace.
namespace other_layer {
struct Instr {
  std::string kw;
  bool ext = false;
};
// The names are qualified because this namespace does not open the library's. The library finds
// the function through the namespace of its argument.
tarvek::util::Doc toDoc(tarvek::util::RenderContext, const Instr& i) {
  return tarvek::util::text(i.kw);
}
bool isPrintable(const Instr& i) { return !i.ext; }
}  // namespace other_layer

TEST(RenderAdl, TypesOfOtherNamespaces) {
  using namespace tarvek::util;
  // STACKTYPE has ext set, so it drops out of the block together with its separator.
  std::vector<other_layer::Instr> is{{"DROP"}, {"STACKTYPE", true}, {"SWAP"}};
  EXPECT_EQ(printDocument(false, renderOpsBlock(false, is)), "{ DROP; SWAP }");
  static_assert(Renderable<other_layer::Instr>);
  EXPECT_FALSE(renderDocOf<other_layer::Instr>().isPrintable(is[1]));
  EXPECT_EQ(buildRendered(is[0]), "DROP");
  // The first argument is the expected side. Both labels are padded to 10 columns, so the two
  // values stand one above the other.
  EXPECT_EQ(printDocument(false, renderMismatchDiff(MkMismatchError(is[0], is[2]))),
            "Expected: DROP\nActual:   SWAP");
}

}  // namespace render_test
}  // namespace
