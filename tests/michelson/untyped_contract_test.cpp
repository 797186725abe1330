/*
 * Follows an untyped contract from a list of blocks to its printed, debug and JSON forms, and
 * checks the set of views on its own. contractFromBlocks records the position of each block in
 * entriesOrder; the printer follows that record and the JSON stores it, so a contract keeps the
 * layout it was given. Most contracts here are built through contractOf, which needs a complete
 * block list. JSON is produced in two ways, as a Json value and as text written directly, and the
 * tests check that the two agree once parsed.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/util/render.hpp"

namespace {
namespace untyped_contract_test {

using namespace tarvek::michelson;
using namespace tarvek::michelson::untyped;
// The untyped type, not the typed one that interpret.hpp brings into tarvek::michelson.
using tarvek::michelson::untyped::T;
using tarvek::util::printDocument;
using tarvek::util::show;
using Op = ExpandedOp;
using I = InstrAbstract<Op>;

Op prim(I i) { return PrimExOp(std::move(i)); }
// The argument type is fixed to unit and the return type to nat, so views made here differ only in
// name and code.
View<Op> view(std::string name, std::vector<Op> code = {}) {
  return View<Op>{ViewName{std::move(name)}, unitTy(), natTy(), std::move(code)};
}
// Keeps the storage, pushes an empty operation list and pairs the two: a short body that leaves
// the storage unchanged.
std::vector<Op> simpleCode() {
  return {prim(CDR<Op>{}), prim(NIL<Op>{{}, {}, mkTy(T(TKind::TOperation))}), prim(PAIR<Op>{})};
}
// The list must hold one parameter, one storage and one code block and no repeated view name,
// since otherwise there is no contract to return. The check is an EXPECT because ASSERT macros
// work only in functions returning void.
Contract<Op> contractOf(std::vector<ContractBlock<Op>> blocks) {
  auto c = contractFromBlocks(blocks);
  EXPECT_TRUE(c.has_value());
  return *c;
}
std::string printed(const Contract<Op>& c, bool oneLine = false) {
  return printDocument(oneLine, renderContract(ExpandedOpRender{}, c));
}

TEST(ContractBlocks, AssemblyAndOrder) {
  ParameterType p = mkParameterType(unitTy());
  // The order differs on purpose from both defaults: storage comes before parameter, and view b
  // before view a. The positions 0 to 4 must therefore come from the list itself.
  auto c = contractOf({CBStorage<Op>{natTy()}, CBCode<Op>{{}}, CBView<Op>{view("b")},
                       CBParam<Op>{p}, CBView<Op>{view("a")}});
  EXPECT_EQ(entryPosition(c.entriesOrder, EntryStorage{}), 0u);
  EXPECT_EQ(entryPosition(c.entriesOrder, EntryView{ViewName{"b"}}), 2u);
  EXPECT_EQ(entryPosition(c.entriesOrder, EntryParameter{}), 3u);
  // One callback per kind of block turns it into a common result type, and the results come back
  // in the recorded order.
  auto names = blocksInEntriesOrder<Op, std::string>(
      c, [](const ParameterType&) { return std::string("parameter"); },
      [](const Ty&) { return std::string("storage"); },
      [](const std::vector<Op>&) { return std::string("code"); },
      [](const View<Op>& v) { return "view " + v.viewName.unViewName; });
  EXPECT_EQ(names, (std::vector<std::string>{"storage", "code", "view b", "parameter", "view a"}));

  // An empty order: canonical blocks, then views by name.
  c.entriesOrder = {};
  auto names2 = blocksInEntriesOrder<Op, std::string>(
      c, [](const ParameterType&) { return std::string("p"); }, [](const Ty&) { return std::string("s"); },
      [](const std::vector<Op>&) { return std::string("c"); },
      [](const View<Op>& v) { return v.viewName.unViewName; });
  EXPECT_EQ(names2, (std::vector<std::string>{"p", "s", "c", "a", "b"}));

  // Unsigned positions and stable ties.
  c.entriesOrder = EntriesOrder{{{EntryParameter{}, 5}, {EntryStorage{}, 2}, {EntryCode{}, 5},
                                 {EntryView{ViewName{"a"}}, 1ull << 63}}};
  // Storage leads with 2. Parameter and code tie at 5 and keep their canonical order. View a sits
  // at 2^63, which would be negative as a signed number and sort first. View b has no recorded
  // position and goes last.
  auto names3 = blocksInEntriesOrder<Op, std::string>(
      c, [](const ParameterType&) { return std::string("p"); }, [](const Ty&) { return std::string("s"); },
      [](const std::vector<Op>&) { return std::string("c"); },
      [](const View<Op>& v) { return v.viewName.unViewName; });
  EXPECT_EQ(names3, (std::vector<std::string>{"s", "p", "c", "a", "b"}));
}

TEST(ContractBlocks, RefusedBlockLists) {
  ParameterType p = mkParameterType(unitTy());
  using B = ContractBlock<Op>;
  // Four lists give no contract: an empty one, one without code, one with two parameters and one
  // with two views named a.
  EXPECT_FALSE(contractFromBlocks<Op>({}));
  EXPECT_FALSE(contractFromBlocks<Op>({B(CBParam<Op>{p}), B(CBStorage<Op>{unitTy()})}));
  EXPECT_FALSE(contractFromBlocks<Op>(
      {B(CBParam<Op>{p}), B(CBParam<Op>{p}), B(CBStorage<Op>{unitTy()}), B(CBCode<Op>{{}})}));
  EXPECT_FALSE(contractFromBlocks<Op>({B(CBParam<Op>{p}), B(CBStorage<Op>{unitTy()}), B(CBCode<Op>{{}}),
                                       B(CBView<Op>{view("a")}), B(CBView<Op>{view("a")})}));
  // Any order of the three required blocks is accepted; the order is only recorded, so parameter
  // ends up at position 2.
  auto c = contractFromBlocks<Op>({B(CBCode<Op>{{}}), B(CBStorage<Op>{unitTy()}), B(CBParam<Op>{p})});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->entriesOrder.unEntriesOrder.size(), 3u);
  EXPECT_EQ(entryPosition(c->entriesOrder, EntryParameter{}), 2u);
  // A repeated entry keeps its last position: code stands at 0 and again at 2, and 2 wins.
  // Positions may therefore have gaps, as nothing is left at 0.
  EXPECT_EQ(entriesOrderFromList({EntryCode{}, EntryParameter{}, EntryCode{}}),
            (EntriesOrder{{{EntryParameter{}, 1}, {EntryCode{}, 2}}}));
  // The short text of a view carries its quoted name, because there can be several views; code is
  // named by its keyword alone.
  EXPECT_EQ(buildContractBlock<Op>(CBView<Op>{view("foo")}), "view \"foo\"");
  EXPECT_EQ(buildContractBlock<Op>(CBCode<Op>{{}}), "code");
}

TEST(ContractPrint, Layouts) {
  ParameterType p = mkParameterType(unitTy());
  Ty storage = mkTy(unannotatedPair(intTy(), natTy()));
  std::vector<Op> viewCode = {prim(CDR<Op>{}), prim(CAR<Op>{})};
  auto c = contractOf({CBParam<Op>{p}, CBStorage<Op>{storage}, CBCode<Op>{simpleCode()},
                       CBView<Op>{view("get", viewCode)}});
  // Blocks go on separate lines, but code that fits stays on the line of its keyword. The pair
  // type gets parentheses because it is compound.
  EXPECT_EQ(printed(c),
            "parameter unit;\nstorage (pair int nat);\ncode { CDR; NIL operation; PAIR };\n"
            "view \"get\" unit nat { CDR; CAR };");
  // One-line output drops the breaks between blocks and puts no space in their place, so the next
  // keyword follows the semicolon directly.
  EXPECT_EQ(printed(c, true),
            "parameter unit;storage (pair int nat);code { CDR; NIL operation; PAIR };"
            "view \"get\" unit nat { CDR; CAR };");

  // An annotation is enough to make a simple type need parentheses: unit prints bare, while unit
  // %root and unit :s do not. A view without code prints as braces around two spaces.
  auto c2 = contractOf({CBParam<Op>{mkParameterType(unitTy(), FieldAnn{"root"})},
                        CBStorage<Op>{mkTy(T(TKind::TUnit), TypeAnn{"s"})}, CBCode<Op>{simpleCode()},
                        CBView<Op>{view("get")}});
  EXPECT_EQ(printed(c2),
            "parameter (unit %root);\nstorage (unit :s);\ncode { CDR; NIL operation; PAIR };\n"
            "view \"get\" unit nat {  };");

  std::vector<Op> longCode = {prim(UNPAIR<Op>{}), prim(SWAP<Op>{}), prim(DROP<Op>{})};
  // Four rounds of DUP and ADD bring the code to 3 + 8 + 2 = 13 instructions, or 89 characters on
  // one line with keyword and braces.
  for (int k = 0; k < 4; ++k) {
    longCode.push_back(prim(DUP<Op>{}));
    longCode.push_back(prim(ADD<Op>{}));
  }
  longCode.push_back(prim(NIL<Op>{{}, {}, mkTy(T(TKind::TOperation))}));
  longCode.push_back(prim(PAIR<Op>{}));
  auto c3 = contractOf({CBParam<Op>{p}, CBStorage<Op>{unitTy()}, CBCode<Op>{longCode}});
  // Once the code does not fit, each instruction gets its own line, indented by 7 columns, the
  // width of "code { ".
  EXPECT_EQ(printed(c3),
            "parameter unit;\nstorage unit;\ncode { UNPAIR;\n       SWAP;\n       DROP;\n       DUP;\n"
            "       ADD;\n       DUP;\n       ADD;\n       DUP;\n       ADD;\n       DUP;\n       ADD;\n"
            "       NIL operation;\n       PAIR };");

  Ty arg = mkTy(unannotatedOr(mkTy(unannotatedPair(intTy(), natTy())),
                                mkTy(unannotatedPair(mkTy(T(TKind::TString)), mkTy(T(TKind::TBytes))))));
  Ty ret = mkTy(unannotatedPair(mkTy(T(TKind::TAddress)), mkTy(T(TKind::TMutez))));
  std::vector<Op> vcode = {prim(UNPAIR<Op>{}), prim(DROP<Op>{}), prim(DUP<Op>{}), prim(CAR<Op>{}),
                           prim(DUP<Op>{}),    prim(CDR<Op>{}),  prim(ADD<Op>{}), prim(SWAP<Op>{}),
                           prim(DROP<Op>{})};
  // The view is listed first and must print first. Its header is too long for one line, so name,
  // argument, return type and code are put on separate lines, indented by the width of "view ".
  // The code still fits on its own line and is not broken up: the two choices are made apart.
  auto c4 = contractOf({CBView<Op>{View<Op>{ViewName{"a_rather_long_view_name"}, arg, ret, vcode}},
                        CBParam<Op>{p}, CBStorage<Op>{unitTy()}, CBCode<Op>{{}}});
  EXPECT_EQ(printed(c4),
            "view \"a_rather_long_view_name\"\n     (or (pair int nat) (pair string bytes))\n"
            "     (pair address mutez)\n     { UNPAIR; DROP; DUP; CAR; DUP; CDR; ADD; SWAP; DROP };\n"
            "parameter unit;\nstorage unit;\ncode {  };");
}

TEST(ContractShow, DebugTexts) {
  EXPECT_EQ(show(canonicalEntryPositions()),
            "EntriesOrder {unEntriesOrder = fromList [(EntryParameter,0),(EntryStorage,1),(EntryCode,2)]}");
  EXPECT_EQ(show(EntriesOrder{}), "EntriesOrder {unEntriesOrder = fromList []}");
  // The largest unsigned 64-bit position prints in full, where a signed reading would show -1.
  EXPECT_EQ(show(EntriesOrder{{{EntryView{ViewName{"v"}}, 18446744073709551615ull}}}),
            "EntriesOrder {unEntriesOrder = fromList [(EntryView (UnsafeViewName {unViewName = \"v\"}),"
            "18446744073709551615)]}");
  // Precedence 11 is that of a constructor's argument, which is what brings in the outer
  // parentheses.
  EXPECT_EQ(tarvek::util::showPrec(11, ContractBlock<Op>(CBCode<Op>{{}})), "(CBCode [])");
  // Built directly and not from blocks, so the order is empty and nothing has checked the
  // contents.
  Contract<Op> c{mkParameterType(unitTy()), unitTy(), {}, EntriesOrder{}, {}};
  std::string t = show(c);
  // Only the start and the tail are compared, which leaves the texts of the parameter and storage
  // types open.
  EXPECT_EQ(t.substr(0, 30), "Contract {contractParameter = ");
  EXPECT_NE(t.find(", contractCode = [], entriesOrder = EntriesOrder {unEntriesOrder = fromList []}, "
                   "contractViews = UnsafeViewsSet {unViewsSet = fromList []}}"),
            std::string::npos);
  EXPECT_EQ(show(view("v")).substr(0, 12), "View {viewNa");
  EXPECT_EQ(tarvek::util::showPrec(11, view("v")).substr(0, 7), "(View {");
}

TEST(ContractJson, RoundTrip) {
  auto c = contractOf({CBStorage<Op>{natTy()}, CBParam<Op>{mkParameterType(unitTy(), FieldAnn{"r"})},
                       CBCode<Op>{simpleCode()}, CBView<Op>{view("v", {prim(DROP<Op>{})})}});
  // The caller supplies the encoding of the code, once as a Json value here and once as appended
  // text below, and the two callbacks must agree.
  tarvek::util::Json j = toJSONContract(c, [](const std::vector<Op>& ops) { return toJSONExpandedOpList(ops); });
  std::string direct;
  toEncodingContract(direct, c, [](std::string& o, const std::vector<Op>& ops) { toEncodingExpandedOpList(o, ops); });
  auto parsed = tarvek::util::parseJson(direct);
  ASSERT_TRUE(parsed);
  // The comparison is made on parsed values because the texts differ in key order: the direct form
  // writes parameter, storage, code, view, while the compact encoding has code first.
  EXPECT_EQ(parsed.value(), j);
  // Keys follow the kind of entry and not its position: parameter is written first although its
  // position is 1 and that of storage is 0.
  EXPECT_NE(direct.find(R"("order":{"parameter":1,"storage":0,"code":2,"view:v":3})"), std::string::npos);
  EXPECT_EQ(tarvek::util::encodeCompact(toJSONEntriesOrder(c.entriesOrder)),
            R"({"code":2,"parameter":1,"storage":0,"view:v":3})");
  // As an object key an entry is its plain name, or "view:" followed by the view's name. A text of
  // neither form is refused.
  EXPECT_EQ(entryKeyText(EntryView{ViewName{"x"}}), "view:x");
  EXPECT_EQ(fromJSONKeyEntry("bogus").error(), "Unexpected Entry value");
}

TEST(ContractJson, EntryValueForm) {
  using tarvek::util::encodeCompact;
  using tarvek::util::parseJson;
  const std::vector<Entry> all{EntryParameter{}, EntryStorage{}, EntryCode{}, EntryView{ViewName{"balance"}}};
  // Runs parallel to the list above: entry i must be written as text i, so both lists have to grow
  // together.
  const std::vector<std::string> direct{R"({"tag":"EntryParameter"})", R"({"tag":"EntryStorage"})",
                                        R"({"tag":"EntryCode"})",
                                        R"({"tag":"EntryView","contents":{"viewName":"balance"}})"};
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::string out;
    toEncodingEntry(out, all[i]);
    EXPECT_EQ(out, direct[i]);
    auto back = parseJSONEntry(tarvek::util::JsonCursor(toJSONEntry(all[i])));
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, all[i]);
  }
  EXPECT_EQ(direct[3].size(), 53u);
  // The Json value puts contents before tag, the reverse of the directly written text, so reading
  // must not depend on key order.
  EXPECT_EQ(encodeCompact(toJSONEntry(all[3])), R"({"contents":{"viewName":"balance"},"tag":"EntryView"})");

  // Lists keep their order; both forms read back.
  const std::vector<Entry> two{EntryStorage{}, EntryView{ViewName{"a \"b\" with a long name of forty chars"}}};
  std::string listOut;
  // The view name contains quotes, which must be escaped in the written text for the parse below
  // to succeed.
  toEncodingListEntry(listOut, two);
  auto listBack = parseJSONListEntry(tarvek::util::JsonCursor(parseJson(listOut).value()));
  ASSERT_TRUE(listBack);
  EXPECT_EQ(*listBack, two);
  EXPECT_EQ(parseJSONListEntry(tarvek::util::JsonCursor(toJSONListEntry(two))).value(), two);
  std::string empty;
  toEncodingListEntry(empty, {});
  EXPECT_EQ(empty, "[]");
  EXPECT_EQ(encodeCompact(toJSONListEntry({})), "[]");

  // Within this test T is the type name used in the messages and hides the type T declared near
  // the top.
  const std::string T = "Tarvek.Michelson.Untyped.Contract.Entry";
  const std::string tags = "[EntryParameter, EntryStorage, EntryCode, EntryView]";
  struct Case {
    std::string json;
    std::string error;  // empty: reads
  };
  // Contents are ignored for an entry without fields, so EntryCode with 5 reads, but a view cannot
  // do without them. Tags must match exactly: neither the lower-case entrycode nor the short key
  // name code is accepted. Input that is not an object is refused before any tag is looked for,
  // and the message names the JSON kind found.
  for (const Case& c : std::vector<Case>{
           {R"({"tag":"EntryCode","contents":5})", ""},
           {R"({"tag":"EntryView"})", R"(Error in $: key "contents" not found)"},
           {R"({"tag":"entrycode"})", "Error in $: When parsing " + T +
                                          " expected an Object with a tag field where the value is one of " + tags +
                                          ", but got entrycode."},
           {R"({"tag":"code"})", "Error in $: When parsing " + T +
                                     " expected an Object with a tag field where the value is one of " + tags +
                                     ", but got code."},
           {R"({"contents":1})", R"(Error in $: key "tag" not found)"},
           {R"("EntryCode")", "Error in $: When parsing " + T + " expected Object but got String."},
           {"true", "Error in $: When parsing " + T + " expected Object but got Boolean."},
       }) {
    auto r = parseJSONEntry(tarvek::util::JsonCursor(parseJson(c.json).value()));
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.json;
    } else {
      ASSERT_FALSE(r) << c.json;
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
  // The tag is read as text at .tag; a view name failure is reported at the entry itself.
  auto badTag = parseJSONEntry(tarvek::util::JsonCursor(parseJson(R"({"tag":3})").value()));
  ASSERT_FALSE(badTag);
  EXPECT_EQ(tarvek::util::formatJsonPath(badTag.error().path), "$.tag");
  auto badView = parseJSONEntry(tarvek::util::JsonCursor(parseJson(R"({"tag":"EntryView","contents":"v"})").value()));
  ASSERT_FALSE(badView);
  EXPECT_EQ(tarvek::util::formatJsonPath(badView.error().path), "$");
  auto notList = parseJSONListEntry(tarvek::util::JsonCursor(parseJson("{}").value()));
  ASSERT_FALSE(notList);
  // The list reader reports a wrong outer kind with its own wording, unlike the message for a
  // single entry.
  EXPECT_EQ(notList.error().message, "parsing [] failed, expected Array, but encountered Object");
  auto second = parseJSONListEntry(tarvek::util::JsonCursor(parseJson(R"([{"tag":"EntryCode"},{}])").value()));
  ASSERT_FALSE(second);
  // The first element reads and the second lacks its tag, so the path names index 1, counting from
  // zero.
  EXPECT_EQ(tarvek::util::formatJsonPath(second.error().path), "$[1]");
}

TEST(ViewsSets, BuildingAndLookup) {
  auto s = viewsFromList<Op>({view("b"), view("a")});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->size(), 2u);
  // Views come out sorted by name, although b was given first.
  EXPECT_EQ(s->toList()[0].viewName.unViewName, "a");
  EXPECT_NE(viewByName(ViewName{"b"}, *s), nullptr);
  // A lookup that finds nothing returns null, so callers have to test the pointer before using it.
  EXPECT_EQ(viewByName(ViewName{"c"}, *s), nullptr);
  // A repeated name is an error that carries the name; neither of the two views silently wins.
  auto d = viewsFromList<Op>({view("a"), view("a")});
  ASSERT_FALSE(d);
  EXPECT_EQ(buildViewsSetError(d.error()), "Duplicated view name 'a'");
  // The new instruction takes the place of each top-level instruction and not of the whole body:
  // two DROPs become two SWAPs, and the length is kept.
  auto r = replaceViewsSetCode(PrimExOp(SWAP<Op>{}),
                               viewsFromList<Op>({view("a", {PrimExOp(DROP<Op>{}), PrimExOp(DROP<Op>{})})}).value());
  EXPECT_EQ(r.unViewsSet.at(ViewName{"a"}).viewCode, std::vector<Op>(2, PrimExOp(SWAP<Op>{})));
}

}  // namespace untyped_contract_test
}  // namespace
