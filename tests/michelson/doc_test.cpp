/*
 * Checks how documentation items carried by typed Michelson code are collected, merged, ordered,
 * rendered as Markdown and finalised. Sample item kinds come first, then a small adapter:
 * collectDoc walks the instruction tree into a ContractDoc, mapAllItems rebuilds the tree with its
 * items changed, and kInstrDoc hands both to the library. One test runs a counter contract through
 * that whole path and compares the full text. The others mostly build blocks directly with
 * contents() and definitions(), so that a single rule of merging, lookup or rendering can be
 * checked without any code around it. Expected strings are exact, so a change in blank lines or
 * anchors shows up here.
 */
#include "tarvek/michelson/doc.hpp"

#include <gtest/gtest.h>

#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace doc_test {

using namespace tarvek::michelson;
using tarvek::util::InternalError;
namespace util = tarvek::util;
namespace typed = tarvek::michelson::typed;

// ---- kinds of a documenting library, as a user of the documentation would declare them ------

// A type, written once among the definitions.
struct DTypeDef {
  std::string name;
  // Orders by name, the sole field. DefinitionItemEquality relies on this when it compares two
  // definition items of this same kind.
  friend auto operator<=>(const DTypeDef&, const DTypeDef&) = default;
  // This value sends the item through addDefinition in itemDoc, so it lands in the definitions
  // block and not where it was written.
  static constexpr DocItemPlacementKind placement = DocItemPlacementKind::DocItemInDefinitions;
  static constexpr const char* kindName = "DTypeDef";
  // Sections sort by this number first and by kindName on a tie, so types come just before
  // DOtherDef with 5001.
  static constexpr unsigned long docItemOrderNumber = 5000;
  static std::optional<std::string> docItemSectionTitle() { return "Types"; }
  static std::optional<MarkdownBuilder> docItemSectionIntro() {
    return MarkdownBuilder("Types used in the contract.");
  }
  // The id serves both as the anchor that links point to and as the key that detects a repeated
  // definition. DTypeDef{"nat"} gives "types-nat", however often it is mentioned.
  static DocItemId docItemRef(const DTypeDef& d) { return {"types-" + d.name}; }
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel& l, const DTypeDef& d) {
    return util::markdownHeader(l, util::markdownCode(d.name)) +
           util::markdownLabelledText("Michelson", util::markdownCode(d.name));
  }
  static MarkdownBuilder docItemToContentsEntry(const HeaderLevel& l, const DTypeDef& d) {
    return referencedContentsEntry(l, util::markdownCode(d.name), d);
  }
};

// An entrypoint, written in place with an anchor, linking to its parameter type.
struct DEntrypoint {
  // The name feeds the header and the anchor id; param is used to build the DTypeDef that the item
  // links to and depends on.
  std::string name;
  std::string param;
  static constexpr DocItemPlacementKind placement = DocItemPlacementKind::DocItemInlined;
  static constexpr const char* kindName = "DEntrypoint";
  static constexpr unsigned long docItemOrderNumber = 1000;
  static std::optional<std::string> docItemSectionTitle() { return "Entrypoints"; }
  // An inlined reference gives the item an anchor and a contents line but keeps it in place. For
  // "add" the id is "entrypoints-add".
  static DocItemId docItemRefInlined(const DEntrypoint& d) { return {"entrypoints-" + d.name}; }
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel& l, const DEntrypoint& d) {
    // The link target comes from a temporary DTypeDef built from param, so it follows the same id
    // rule as the definition itself and the two cannot drift apart.
    return util::markdownHeader(l, util::markdownCode(d.name)) +
           util::markdownLabelledText(
               "Parameter", definitionLink(util::markdownCode(d.param), DTypeDef{d.param}));
  }
  static MarkdownBuilder docItemToContentsEntry(const HeaderLevel& l, const DEntrypoint& d) {
    return referencedContentsEntry(l, util::markdownCode(d.name), d);
  }
  // Naming the parameter type here brings its definition into the document. In the counter
  // contract "unit" is defined solely because the reset entrypoint reports it.
  static std::vector<SomeDocDefinitionItem> docItemDefinitionsUsed(const DEntrypoint& d) {
    return {someDocDefinitionItem(DTypeDef{d.param})};
  }
};

// ---- documentation carried by typed code ------------------------------------------------------

ContractDoc collectDoc(const typed::InstrP& i);

// Turns one item into a ContractDoc: the item goes to the contents or the definitions by its
// placement, then the definitions it uses are added. Only direct uses are followed; addDefinition
// does not ask a definition for the definitions it uses in turn.
ContractDoc itemDoc(const SomeDocItem& item) {
  ContractDoc d;
  // Adds a definition in three places that must agree: the block that is rendered, the list of
  // definition items and the set of ids.
  auto addDefinition = [&](const SomeDocDefinitionItem& def) {
    DocItemRef ref = def.docItem->docItemReference(def.item);
    // Skips an id already taken within this item, for example when an item lists the same type
    // twice or a definition lists itself.
    if (d.cdDefinitionIdSet.contains(ref.id)) return;
    d = appendContractDoc(d, ContractDoc{{}, blockOfItem(SomeDocItem{def.docItem, def.item}),
                                         {def}, {ref.id}});
  };
  if (item.docItem->placement() == DocItemPlacementKind::DocItemInDefinitions)
    addDefinition(SomeDocDefinitionItem{item.docItem, item.item});
  else
    d.cdContentBlock = blockOfItem(item);
  // Runs for both placements, so a definition may pull in others too. It comes last, so the item
  // itself claims its id first.
  for (const auto& def : item.docItem->docItemDefinitionsUsed(item.item)) addDefinition(def);
  return d;
}

// Gathers documentation in code order, the left side of a Seq before the right. This order decides
// how items that the library does not sort, such as descriptions, follow each other. mapAllItems
// must visit the same instructions, or an item could be collected and yet never updated.
ContractDoc collectDoc(const typed::InstrP& i) {
  switch (i->op) {
    case typed::InstrOp::Seq: return appendContractDoc(collectDoc(i->c1), collectDoc(i->c2));
    case typed::InstrOp::DocGroup:
      // The body is collected first, then its contents become the sub-document of the group's
      // item. Definitions are not nested; they stay at the top of the result.
      return nestContentsUnder(i->get<ItemGrouping>(), collectDoc(i->c1));
    // These wrappers add no documentation of their own, so the walk passes straight through to
    // their single child.
    case typed::InstrOp::WithLoc:
    case typed::InstrOp::Meta:
    case typed::InstrOp::Nested: return collectDoc(i->c1);
    case typed::InstrOp::Ext:
      // The payload is read as SomeDocItem only after the kind is checked; std::get would throw if
      // the payload held something else.
      if (i->ext().kind == typed::ExtInstrKind::DOC_ITEM)
        return itemDoc(std::get<SomeDocItem>(i->ext().payload));
      return {};
    // Any other instruction gives an empty document, and its children are not searched.
    default: return {};
  }
}

using ItemMap = ContainsUpdateableDoc<typed::InstrP>::ItemMap;

// Rebuilds the tree with f applied to the items that collectDoc would find. Nodes are not changed
// in place: the input tree stays usable, as the first test shows by rendering both the finalised
// and the original code.
typed::InstrP mapAllItems(const ItemMap& f, const typed::InstrP& i) {
  switch (i->op) {
    case typed::InstrOp::Seq:
      return typed::withChildren(*i, mapAllItems(f, i->c1), mapAllItems(f, i->c2));
    case typed::InstrOp::DocGroup: {
      ItemGrouping g = i->get<ItemGrouping>();
      // A group has no finished item yet, since its grouping makes one only when given a
      // sub-document. So f is composed after the old grouping and runs when the document is
      // collected. f and g are captured by value because the lambda outlives this call.
      return typed::DocGroup(ItemGrouping([f, g](const SubDoc& s) { return f(g(s)); }),
                             mapAllItems(f, i->c1));
    }
    case typed::InstrOp::WithLoc:
    case typed::InstrOp::Meta:
    // These nodes have one child, hence nullptr in the place of the second.
    case typed::InstrOp::Nested: return typed::withChildren(*i, mapAllItems(f, i->c1), nullptr);
    case typed::InstrOp::Ext:
      if (i->ext().kind == typed::ExtInstrKind::DOC_ITEM)
        return typed::Ext(typed::ExtInstr{typed::ExtInstrKind::DOC_ITEM,
                                          f(std::get<SomeDocItem>(i->ext().payload))});
      // Nodes without a documentation item are returned as they are, so the new tree shares them
      // with the old one.
      return i;
    default: return i;
  }
}

// The first part collects and can be passed alone as containsDoc to the renderers; the second part
// is what updates such as finalisation need as well.
const ContainsUpdateableDoc<typed::InstrP> kInstrDoc{{collectDoc}, mapAllItems};

template <class D>
typed::InstrP docItem(D d) {
  // Wraps an item as an extension instruction, the one form in which collectDoc finds a standalone
  // item.
  return typed::Ext(typed::ExtInstr{typed::ExtInstrKind::DOC_ITEM, someDocItem(std::move(d))});
}

// Chains instructions to the right: {a, b, c} becomes Seq(a, Seq(b, c)), and a single instruction
// is returned unwrapped. The list must not be empty, because back() needs an element.
typed::InstrP seq(std::vector<typed::InstrP> is) {
  typed::InstrP out = is.back();
  // The test reads k before the decrement, so for three elements the body sees k = 1, then 0, and
  // the unsigned index never goes below zero inside it.
  for (std::size_t k = is.size() - 1; k-- > 0;) out = typed::Seq(is[k], out);
  return out;
}

// Builds a filled-in revision whose link is a fixed prefix followed by the whole sha, so tests can
// tell the full hash in the link from the shortened one in the text.
DGitRevision knownRevision(std::string sha, std::string date) {
  return DGitRevisionKnown(DGitRevisionInfo{
      GitRepoSettings{[](const std::string& s) { return "https://example.org/rev/" + s; }},
      std::move(sha), std::move(date)});
}

// A counter contract: its code carries its documentation.
typed::InstrP counterCode() {
  // The order here differs from the output on purpose-relevant points: the description precedes
  // the revision, yet prints after it because its number is 10 against 2. "address" comes before
  // "nat" here but is collected after the "nat" that the add entrypoint pulls in, and the explicit
  // "nat" is a repeat that must print once. DROP and Nop add nothing.
  return seq({docItem(DComment{"Generated by tarvek"}),
              typed::DocGroup(
                  "Counter",
                  seq({docItem(DDescription{"Adds its parameter to its storage."}),
                       docItem(DGitRevisionUnknown()), docItem(DToc{}),
                       docItem(DEntrypoint{"add", "nat"}), docItem(DEntrypoint{"reset", "unit"}),
                       docItem(DTypeDef{"address"}), docItem(DTypeDef{"nat"}), typed::DROP(),
                       typed::Nop()}))});
}

// Sections without a title, such as the description, get no line, and neither does the Counter
// group. Definition sections follow a separate bold heading, with their entries sorted by id.
const char* const kCounterToc =
    "- [Entrypoints](#section-Entrypoints)\n"
    "  - [`add`](#entrypoints-add)\n"
    "  - [`reset`](#entrypoints-reset)\n"
    "\n"
    "**[Definitions](#definitions)**\n"
    "\n"
    "- [Types](#section-Types)\n"
    "  - [`address`](#types-address)\n"
    "  - [`nat`](#types-nat)\n"
    "  - [`unit`](#types-unit)\n"
    "\n";

TEST(ContractDocMarkdown, FinalisedContractDocument) {
  typed::InstrP code = counterCode();
  // Checked on unfinalised code, and with ASSERT because the expected document below embeds the
  // same text.
  ASSERT_EQ(renderContractContents(collectDoc(code)).toText(), kCounterToc);

  // Fills the two placeholders in the code: the unknown revision takes the value given here, and
  // the empty DToc takes the rendered contents.
  auto done = finalizeDocumentation(kInstrDoc, knownRevision("0123456789abcdef", "Mon Dec 1 2025"),
                                     code);
  // The leading std::string makes each + a string concatenation. Without it, a literal plus
  // kCounterToc would add two pointers, which does not compile.
  const std::string want = std::string() +
      "<!---\nGenerated by tarvek\n-->\n"
      "\n"
      "# Counter\n"
      "\n"
      "**Code revision:** [0123456](https://example.org/rev/0123456789abcdef) *(Mon Dec 1 2025)*\n"
      "\n"
      "Adds its parameter to its storage.\n"
      "\n"
      "<a name=\"section-Table-of-contents\"></a>\n"
      "\n"
      "## Table of contents\n"
      "\n" + kCounterToc + "\n\n"
      "<a name=\"section-Entrypoints\"></a>\n"
      "\n"
      "## Entrypoints\n"
      "\n"
      "<a name=\"entrypoints-add\"></a>\n"
      "\n"
      "### `add`\n"
      "\n"
      "**Parameter:** [`nat`](#types-nat)\n"
      "\n"
      "<a name=\"entrypoints-reset\"></a>\n"
      "\n"
      "### `reset`\n"
      "\n"
      "**Parameter:** [`unit`](#types-unit)\n"
      "\n"  // the entrypoint item ends
      "\n\n"  // the Counter item ends
      "\n\n"  // the contents end
      "# Definitions\n"
      "\n"
      "<a name=\"section-Types\"></a>\n"
      "\n"
      "## Types\n"
      "\n"
      "Types used in the contract.\n"
      "\n"
      "<a name=\"types-address\"></a>\n"
      "\n"
      "### `address`\n"
      "\n"
      "**Michelson:** `address`\n"
      "\n"
      "<a name=\"types-nat\"></a>\n"
      "\n"
      "### `nat`\n"
      "\n"
      "**Michelson:** `nat`\n"
      "\n"
      "<a name=\"types-unit\"></a>\n"
      "\n"
      "### `unit`\n"
      "\n"
      "**Michelson:** `unit`\n";
  // Rendering starts again from the finalised code, so this also proves that the filled items were
  // stored in the tree and not just in a document.
  EXPECT_EQ(renderDocumentedMarkdown(kInstrDoc.containsDoc, done.value), want);

  // Before finalisation the placeholders render as nothing.
  std::string unfinalised = renderDocumentedMarkdown(kInstrDoc.containsDoc, code);
  // An unknown revision leaves no trace because its kind has no section title.
  EXPECT_EQ(unfinalised.find("Code revision"), std::string::npos);
  // An empty DToc has an empty body, but its section title is still written, which is why the
  // header is followed directly by blank lines and the next section.
  EXPECT_NE(unfinalised.find("## Table of contents\n\n\n\n<a name=\"section-Entrypoints\">"),
            std::string::npos);
  // Finalising again changes nothing: no placeholder is left.
  auto again = finalizeDocumentation(kInstrDoc, DGitRevisionUnknown(), done.value);
  EXPECT_EQ(renderDocumentedMarkdown(kInstrDoc.containsDoc, again.value), want);
}

// ---- small kinds for the edge cases ----------------------------------------------------------

// A titled section of plain texts; Style and Arrange vary per use.
template <DocSectionNameStyle Style, bool UsesLevel = false, bool DropAll = false>
struct DNoteOf {
  std::string text;
  static constexpr DocItemPlacementKind placement = DocItemPlacementKind::DocItemInlined;
  // The name is part of the section key. DNote and DSmallNote both yield "DNote" with number 20,
  // so they share a key and must not be mixed in one block; the other two variants get names of
  // their own.
  static constexpr const char* kindName = UsesLevel ? "DLevelNote" : DropAll ? "DDropped" : "DNote";
  static constexpr unsigned long docItemOrderNumber = 20;
  static constexpr DocSectionNameStyle docItemSectionTitleStyle = Style;
  static std::optional<std::string> docItemSectionTitle() { return "Storage"; }
  static std::optional<MarkdownBuilder> docItemSectionIntro() {
    // An intro exists only for the variant that drops its items, so a test can see that the intro
    // disappears together with them.
    if constexpr (DropAll) return MarkdownBuilder("intro");
    else return std::nullopt;
  }
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel& l, const DNoteOf& d) {
    // Writing a header uses the level, which is what a small-style section forbids its items to
    // do.
    if constexpr (UsesLevel) return util::markdownHeader(l, d.text);
    else return MarkdownBuilder(d.text);
  }
  static std::vector<DNoteOf> docItemsArrange(std::vector<DNoteOf> ds) {
    // Returning an empty list makes the section lose every element at rendering time, though the
    // block still holds them.
    if constexpr (DropAll) return {};
    else return ds;
  }
};
using DNote = DNoteOf<DocSectionNameStyle::DocSectionNameBig>;
using DSmallNote = DNoteOf<DocSectionNameStyle::DocSectionNameSmall>;
using DSmallLevelNote = DNoteOf<DocSectionNameStyle::DocSectionNameSmall, true>;
using DDropped = DNoteOf<DocSectionNameStyle::DocSectionNameBig, false, true>;

// Another definitions kind, to compare definition items across kinds.
struct DOtherDef {
  std::string name;
  friend auto operator<=>(const DOtherDef&, const DOtherDef&) = default;
  static constexpr DocItemPlacementKind placement = DocItemPlacementKind::DocItemInDefinitions;
  static constexpr const char* kindName = "DOtherDef";
  static constexpr unsigned long docItemOrderNumber = 5001;
  static std::optional<std::string> docItemSectionTitle() { return std::nullopt; }
  // The bare name is the id, with no prefix, so a test can pick "types-nat" and collide with a
  // DTypeDef on purpose.
  static DocItemId docItemRef(const DOtherDef& d) { return {d.name}; }
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const DOtherDef& d) { return d.name; }
};

// Same number and name as DName, declared elsewhere: the two meet under one key.
struct DNameTwin {
  static constexpr DocItemPlacementKind placement = DocItemPlacementKind::DocItemInlined;
  static constexpr const char* kindName = "DName";
  // Number 3 with the name "DName" is exactly the key of the built-in DName, while the C++ type
  // differs.
  static constexpr unsigned long docItemOrderNumber = 3;
  static std::optional<std::string> docItemSectionTitle() { return std::nullopt; }
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const DNameTwin&) { return "twin"; }
};

// Two referenced kinds of one name and number.
template <int N>
struct DRefTwin {
  static constexpr DocItemPlacementKind placement = DocItemPlacementKind::DocItemInlined;
  static constexpr const char* kindName = "DRef";
  static constexpr unsigned long docItemOrderNumber = 7;
  static std::optional<std::string> docItemSectionTitle() { return std::nullopt; }
  // Both instantiations answer the same id, so either one can be dropped as a repeat of the other
  // when definitions are merged.
  static DocItemId docItemRefInlined(const DRefTwin&) { return {"r"}; }
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const DRefTwin&) { return "r"; }
};

// A hand-written interface that breaks the reference rule: placed in definitions, answering
// DocItemNoRef.
class BrokenDefinitionKind final : public DocItem {
public:
  const std::string& kindNameText() const override {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string n = "Broken";
    return n;
  }
  DocItemPlacementKind placement() const override { return DocItemPlacementKind::DocItemInDefinitions; }
  // Items of this kind all compare equal and their values are never read, so tests may pass it any
  // value, such as an int.
  std::strong_ordering docItemCompare(const DocItemValue&, const DocItemValue&) const override {
    return std::strong_ordering::equal;
  }
  mpz_class docItemOrderNumber() const override { return 1; }
  std::optional<std::string> docItemSectionTitle() const override { return std::nullopt; }
  MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const DocItemValue&) const override { return "b"; }
};

std::string md(const MarkdownBuilder& m) { return m.toText(); }

template <class D>
DocItemValue value(D d) {
  return std::make_shared<const D>(std::move(d));
}

// Runs f and returns the message of an InternalError, or "(no error)" if f returns normally, so a
// missing throw fails the comparison visibly. Other exceptions pass through and fail the test.
std::string internalErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const InternalError& e) {
    return e.what();
  }
  return "(no error)";
}

// Builds a document with contents alone, without following placement or the definitions an item
// uses. Items of one kind gather in one section in the order given.
ContractDoc contents(std::vector<SomeDocItem> items) {
  ContractDoc d;
  for (const auto& i : items) d.cdContentBlock = mergeContentBlocks(d.cdContentBlock, blockOfItem(i));
  return d;
}

// Puts items straight into the definitions, inlined kinds included. Repeats are not filtered out,
// and cdDefinitionItems stays empty, so tests that need it fill it by hand.
ContractDoc definitions(std::vector<SomeDocItem> items) {
  ContractDoc d;
  for (const auto& i : items) {
    d.cdDefinitionBlock = mergeContentBlocks(d.cdDefinitionBlock, blockOfItem(i));
    DocItemRef r = i.docItem->docItemReference(i.item);
    // Items without a reference have no id to record, so later merges cannot recognise them as
    // repeats.
    if (r.kind != DocItemRefKind::DocItemNoRef) d.cdDefinitionIdSet.insert(r.id);
  }
  return d;
}

// Each section of a block as "name:item,item" in key order (items by their Markdown at level 1).
std::string blockText(const DocBlock& b) {
  // Two comments and a description come out as "DComment:..,.. DDescription:d": commas between
  // items, one space between sections. Elements are shown as stored, before any arranging or
  // sorting.
  std::string out;
  for (const auto& [k, s] : b) {
    out += (out.empty() ? "" : " ") + k.name + ":";
    for (std::size_t i = 0; i < s.elems.size(); ++i)
      out += (i ? "," : "") + md(s.docItem->docItemToMarkdown(HeaderLevel(1), s.elems[i].deValue));
  }
  return out;
}

// ---- rendering ----------------------------------------------------------------------------------

TEST(ContractDocMarkdown, Documents) {
  struct Case {
    // Each document is paired with its full text and with its table of contents, since a section
    // may appear in one and not in the other.
    ContractDoc doc;
    std::string markdown, contents;
  };
  const std::string storage = "<a name=\"section-Storage\"></a>\n\n# Storage\n\nHello\n";
  const Case cases[] = {
      {emptyContractDoc(), "\n", "\n"},
      // A big-style section: anchor, header, items one level deeper.
      {contents({someDocItem(DNote{"Hello"})}), storage, "- [Storage](#section-Storage)\n\n"},
      // The same in the definitions: level-2 header, an unindented contents line.
      {definitions({someDocItem(DNote{"Hello"})}),
       "# Definitions\n\n<a name=\"section-Storage\"></a>\n\n## Storage\n\nHello\n",
       "\n**[Definitions](#definitions)**\n\n- [Storage](#section-Storage)\n\n"},
      // A small-style title: a bold label, no anchor, no contents line.
      {contents({someDocItem(DSmallNote{"a"}), someDocItem(DSmallNote{"b"})}),
       "**Storage:**\na\n\nb\n", "\n"},
      // A section whose arrangement drops every item leaves nothing, title and intro included.
      {contents({someDocItem(DDropped{"x"}), someDocItem(DComment{"c"})}), "<!---\nc\n-->\n", "\n"},
      // The table of contents gets its anchor and header but no contents line.
      {contents({someDocItem(DToc{"T"})}),
       "<a name=\"section-Table-of-contents\"></a>\n\n# Table of contents\n\nT\n", "\n"},
      // Leading and trailing white space of the whole text goes.
      {contents({someDocItem(DDescription{" \n\u3000x\u00a0\n"})}), "x\n", "\n"},
      // Descriptions keep the order in which they were added.
      {contents({someDocItem(DDescription{"2"}), someDocItem(DDescription{"1"})}), "2\n\n1\n", "\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderContractDocMarkdown(c.doc), c.markdown);
    // The Markdown is added to the failure message because the short contents strings repeat and
    // would not tell which case failed.
    EXPECT_EQ(md(renderContractContents(c.doc)), c.contents) << c.markdown;
  }
}

TEST(ContractDocMarkdown, SmallSectionItemMustNotUseHeaders) {
  ContractDoc d = contents({someDocItem(DSmallLevelNote{"x"})});
  EXPECT_EQ(internalErrorOf([&] { (void)renderContractDocMarkdown(d); }),
            "Using headers is not allowed when section name is set small\n"
            "Make sure docItemToMarkdown @DLevelNotedoes not use its 'header level' argument");
  // The same document still gives its contents, because a small-style section has no line there
  // and the error arises only when the item writes its header.
  EXPECT_EQ(md(renderContractContents(d)), "\n");
  // Called directly, the function raises for a big-style kind too: it reports the kind it is given
  // and leaves the check of the style to the caller.
  EXPECT_EQ(internalErrorOf([&] { raiseSmallSectionLevelError(docItemOf<DNote>()); }),
            "Using headers is not allowed when section name is set small\n"
            "Make sure docItemToMarkdown @DNotedoes not use its 'header level' argument");
}

TEST(ContractDocMarkdown, InlinedReferenceGetsAnAnchor) {
  // Built by hand with no sub-document. At level 2 the section header takes "##" and the item one
  // more, "###".
  DocSection s{&docItemOf<DEntrypoint>(), {DocElem{value(DEntrypoint{"go", "unit"}), nullptr}}};
  EXPECT_EQ(md(renderDocSectionMarkdown(HeaderLevel(2), s)),
            "<a name=\"section-Entrypoints\"></a>\n\n## Entrypoints\n\n"
            "<a name=\"entrypoints-go\"></a>\n\n### `go`\n\n**Parameter:** [`unit`](#types-unit)\n\n");
}

TEST(ContractDocMarkdown, FinishText) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", "\n"},
      {" \t\n\r\v\f", "\n"},
      {"\u1680\u2000\u200a\u202f\u205fa b\u3000\u00a0", "a b\n"},
      // Not white space here: U+0085, U+2028, U+2029, U+200B.
      {"\u0085a\u2028", "\u0085a\u2028\n"},
      {"\u2029\u200b", "\u2029\u200b\n"},
      {"a\n\n\n\n", "a\n"},
  };
  // White space is stripped at both ends and one newline is added, so empty and blank texts both
  // become a single newline. Spaces inside the text stay.
  for (const auto& c : cases) EXPECT_EQ(finishMarkdownText(c.in), c.out);
}

// ---- built-in kinds -----------------------------------------------------------------------------

TEST(DocBuiltinItems, Markdown) {
  // A ready block used as the nested content of the two kinds below that carry a sub-document.
  SubDoc sub{contents({someDocItem(DNote{"n"})}).cdContentBlock};
  struct Case {
    SomeDocItem item;
    std::int64_t level;
    std::string markdown, contents;
  };
  // DName writes its own header and puts the sub-document one level deeper: at level 2, Storage
  // gets "###" and an indented contents line. DGeneralInfoSection writes no header and passes its
  // level on, so the same Storage gets "##" and no indent.
  const Case cases[] = {
      {someDocItem(DComment{"a"}), 1, "<!---\na\n-->", ""},
      {someDocItem(DComment{"a\n*b*"}), 1, "<!---\na\n*b*\n-->", ""},
      {someDocItem(DName{"Counter", sub}), 2,
       "## Counter\n\n<a name=\"section-Storage\"></a>\n\n### Storage\n\nn\n\n",
       "  - [Storage](#section-Storage)\n"},
      {someDocItem(DGeneralInfoSection{sub}), 2,
       "<a name=\"section-Storage\"></a>\n\n## Storage\n\nn\n\n", "- [Storage](#section-Storage)\n"},
      {someDocItem(DAnchor{Anchor{"my place"}}), 1, "<a name=\"my-place\"></a>\n\n", ""},
      {someDocItem(DDescription{"*d*"}), 1, "*d*", ""},
      {someDocItem(DToc{}), 1, "", ""},
      {someDocItem(DToc{"t"}), 1, "t", ""},
      {someDocItem(DGitRevisionUnknown()), 1, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(md(c.item.docItem->docItemToMarkdown(HeaderLevel(c.level), c.item.item)), c.markdown);
    EXPECT_EQ(md(c.item.docItem->docItemToContentsEntry(HeaderLevel(c.level), c.item.item)),
              c.contents);
    // No kind in this table can be the target of a definition link; even DAnchor writes its anchor
    // as plain content.
    EXPECT_EQ(c.item.docItem->docItemReference(c.item.item).kind, DocItemRefKind::DocItemNoRef);
  }
  // Kinds that ignore the level write the same at any level.
  for (const SomeDocItem& i :
       {someDocItem(DComment{"a"}), someDocItem(DAnchor{Anchor{"x"}}), someDocItem(DDescription{"d"}),
        someDocItem(DToc{"t"}), someDocItem(DConversionInfo{}),
        someDocItem(knownRevision("abc", "d"))})
    EXPECT_EQ(md(i.docItem->docItemToMarkdown(HeaderLevel(1), i.item)),
              md(i.docItem->docItemToMarkdown(HeaderLevel::forbidden("read"), i.item)));
}

TEST(DocBuiltinItems, PositionsAndTitles) {
  struct Case {
    // Held by reference because DocItem is abstract; docItemOf gives a lasting object for each
    // kind.
    const DocItem& kind;
    std::string pos;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {docItemOf<DComment>(), "DocItemPos (0,\"DComment\")", std::nullopt},
      {docItemOf<DGeneralInfoSection>(), "DocItemPos (1,\"DGeneralInfoSection\")", std::nullopt},
      {docItemOf<DGitRevision>(), "DocItemPos (2,\"DGitRevision\")", std::nullopt},
      {docItemOf<DName>(), "DocItemPos (3,\"DName\")", std::nullopt},
      {docItemOf<DAnchor>(), "DocItemPos (4,\"DAnchor\")", std::nullopt},
      {docItemOf<DDescription>(), "DocItemPos (10,\"DDescription\")", std::nullopt},
      {docItemOf<DToc>(), "DocItemPos (11,\"DToc\")", "Table of contents"},
      {docItemOf<DConversionInfo>(), "DocItemPos (15,\"DConversionInfo\")",
       "Quenda \u21c4 Michelson conversion"},
  };
  for (const auto& c : cases) {
    // The numbers fix the order of built-in sections in a document, so changing one moves its
    // section.
    EXPECT_EQ(util::show(positionOfItemKind(c.kind)), c.pos);
    EXPECT_EQ(c.kind.docItemSectionTitle(), c.title);
    EXPECT_EQ(c.kind.docItemSectionTitleStyle(), DocSectionNameStyle::DocSectionNameBig);
    EXPECT_FALSE(c.kind.docItemSectionIntro());
    EXPECT_EQ(c.kind.placement(), DocItemPlacementKind::DocItemInlined);
  }
  std::string info = md(docItemOf<DConversionInfo>().docItemToMarkdown(HeaderLevel(1), value(DConversionInfo{})));
  // Only landmarks of the long text are checked, a bullet list and the name of the client tool, so
  // its wording can change freely.
  EXPECT_NE(info.find("\n* "), std::string::npos);
  EXPECT_NE(info.find("octez-client"), std::string::npos);
}

TEST(DocBuiltinItems, NameAsGrouping) {
  // A plain string converts to a grouping that wraps a sub-document in a DName, which is why
  // DocGroup can be given just a title.
  ItemGrouping g = "Storage";
  SomeDocItem i = g(SubDoc{});
  // Comparing addresses identifies the kind, and ASSERT stops the test before the next line would
  // read the value as the wrong type.
  ASSERT_EQ(i.docItem, &docItemOf<DName>());
  EXPECT_EQ(docItemValueAs<DName>(i.item).name, "Storage");
  EXPECT_EQ(util::show(g), "<doc grouping>");
  EXPECT_EQ(util::show(i), "<doc item>");
  std::string text;
  // The grouping is a function, so it prints as a fixed text. The nested instruction is an
  // argument and therefore gets parentheses, while the outer one at precedence 0 does not.
  typed::showsPrecInstr(text, 0, *typed::DocGroup(g, docItem(DComment{"c"})));
  EXPECT_EQ(text, "DocGroup <doc grouping> (Ext (DOC_ITEM <doc item>))");
}

TEST(DocGitRevision, Markdown) {
  struct Case {
    std::string sha, date, markdown;
  };
  const std::string r = "**Code revision:** [";
  // The link text is cut to seven characters and the link keeps the whole sha; shorter values stay
  // whole. The emoji counts as one character, so it is followed by six digits. Markdown signs in
  // the sha or date are not escaped.
  const Case cases[] = {
      {"abcdefg", "d", r + "abcdefg](https://example.org/rev/abcdefg) *(d)*"},
      {"abc", "d", r + "abc](https://example.org/rev/abc) *(d)*"},
      {"0123456789abcdef", "d", r + "0123456](https://example.org/rev/0123456789abcdef) *(d)*"},
      {"\U0001F600123456789", "d",
       r + "\U0001F600123456](https://example.org/rev/\U0001F600123456789) *(d)*"},
      {"abc", "", r + "abc](https://example.org/rev/abc) *()*"},
      {"", "d", r + "](https://example.org/rev/) *(d)*"},
      {"*[a]", "_(x)_", r + "*[a]](https://example.org/rev/*[a]) *(_(x)_)*"},
  };
  for (const auto& c : cases) {
    DGitRevision d = knownRevision(c.sha, c.date);
    EXPECT_EQ(md(DGitRevision::docItemToMarkdown(HeaderLevel(1), d)), c.markdown);
    EXPECT_EQ(md(docItemOf<DGitRevision>().docItemToContentsEntry(HeaderLevel(1), value(d))), "");
  }
  EXPECT_EQ(libraryRepoSettings().grsRevisionLink("abc").substr(0, 8), "https://");
  // The link for an empty sha is the fixed part alone; cutting off that length must leave exactly
  // the sha.
  EXPECT_EQ(libraryRepoSettings().grsRevisionLink("abc").substr(libraryRepoSettings().grsRevisionLink("").size()), "abc");
  // Whatever this build found, a revision is known with both values or not at all.
  DGitRevision atBuild = gitRevisionAtBuild(libraryRepoSettings());
  if (atBuild.known) {
    // The settings are compared through a link they produce, here for "x", since the functions
    // inside cannot be compared directly.
    EXPECT_EQ(atBuild.known->dgrRepoSettings.grsRevisionLink("x"),
              libraryRepoSettings().grsRevisionLink("x"));
  }
}

// ---- the item model -----------------------------------------------------------------------------

TEST(DocItemModel, OrdersAndTexts) {
  // The number decides before the name: 3 sorts before 10 although "Zeta" follows "Alpha".
  EXPECT_LT((DocItemPos{3, "Zeta"}), (DocItemPos{10, "Alpha"}));
  EXPECT_LT((DocItemPos{3, "Alpha"}), (DocItemPos{3, "Beta"}));
  EXPECT_EQ((DocItemPos{3, "Alpha"}), (DocItemPos{3, "Alpha"}));
  EXPECT_LT(DocItemId{"a"}, DocItemId{"ab"});
  EXPECT_LT(DocItemId{"ab"}, DocItemId{"b"});
  // Ids follow code point order. UTF-8 bytes give the same result, while UTF-16 units would put
  // the second one first, because its surrogates are below U+FFFF.
  EXPECT_LT(DocItemId{"\uffff"}, DocItemId{"\U00010000"});
  EXPECT_EQ(util::show(DocItemId{"a\"b"}), "DocItemId \"a\\\"b\"");
  EXPECT_EQ(util::showPrec(11, DocItemId{"a"}), "(DocItemId \"a\")");
  EXPECT_EQ(util::showPrec(11, DocItemPos{3, "DName"}), "(DocItemPos (3,\"DName\"))");
  // The built form keeps just the number, unlike show, which also prints the name.
  EXPECT_EQ(buildDocItemPos(DocItemPos{3, "DName"}), "3");
  EXPECT_EQ(util::show(docItemOf<DName>().docItemKindId()), "DName");
  EXPECT_EQ(anchorOf(SectionAnchor{"Storage"}).text, "section-Storage");
  EXPECT_EQ(md(util::markdownAnchorLink("x", docItemRefInlined({"a b"}))), "[x](#a-b)");
  // Characters that do not suit an anchor are rewritten: a space becomes a dash in the line above,
  // and the parentheses here become the words "lparen" and "rparen".
  EXPECT_EQ(md(util::markdownAnchorTag(docItemRef({"a(b)"}))), "<a name=\"alparenbrparen\"></a>\n\n");
}

TEST(DocItemModel, DefaultArrangement) {
  const DocItem& defs = docItemOf<DOtherDef>();
  auto names = [](const std::vector<DocItemValue>& vs) {
    std::string out;
    for (const auto& v : vs) out += docItemValueAs<DOtherDef>(v).name;
    return out;
  };
  EXPECT_TRUE(defs.docItemsArrange({}).empty());
  // b1 and b2 have equal names but are separate objects, which lets the checks below tell them
  // apart.
  DocItemValue b1 = value(DOtherDef{"b"}), a = value(DOtherDef{"a"}), b2 = value(DOtherDef{"b"});
  std::vector<DocItemValue> arranged = defs.docItemsArrange({b1, a, b2});
  EXPECT_EQ(names(arranged), "abb");
  // The values compare by pointer, so this shows that the sort is stable and that arranging does
  // not remove repeats.
  EXPECT_EQ(arranged[1], b1);
  EXPECT_EQ(arranged[2], b2);
  // Unreferenced items keep their order.
  const DocItem& notes = docItemOf<DComment>();
  DocItemValue z = value(DComment{"z"}), y = value(DComment{"y"});
  EXPECT_EQ(notes.docItemsArrange({z, y}), (std::vector<DocItemValue>{z, y}));
}

TEST(DocItemModel, LinksAndReferences) {
  EXPECT_FALSE(sectionLinkOf(docItemOf<DComment>()));
  // A small-style title has no anchor in the document, so a link to it would lead nowhere and none
  // is offered.
  EXPECT_FALSE(sectionLinkOf(docItemOf<DSmallNote>()));
  EXPECT_EQ(md(*sectionLinkOf(docItemOf<DNote>())), "[Storage](#section-Storage)");
  EXPECT_EQ(md(definitionLink(docItemOf<DTypeDef>(), "t", value(DTypeDef{"a b"}))),
            "[t](#types-a-b)");
  // Indentation starts below level 2, so level 3 gives two spaces.
  EXPECT_EQ(md(referencedContentsEntry(docItemOf<DEntrypoint>(), HeaderLevel(3), "e",
                                       value(DEntrypoint{"x", "unit"}))),
            "  - [e](#entrypoints-x)\n");
  BrokenDefinitionKind broken;
  // Sorting by identifier needs an id, so a kind that answers DocItemNoRef ends in an internal
  // error, even for a single item.
  EXPECT_EQ(internalErrorOf([&] { (void)orderByIdentifier(broken, {value(1)}); }),
            "src/Tarvek/Michelson/Doc:220:24-67|case");
  EXPECT_EQ(internalErrorOf([&] { (void)definitionLink(broken, "t", value(1)); }),
            "src/Tarvek/Michelson/Doc:(227,30)-(228,54)|case");
  // An inlined reference is not enough for definitionLink either: the entrypoint has an id, but it
  // does not live among the definitions.
  EXPECT_EQ(internalErrorOf([&] { (void)definitionLink(docItemOf<DEntrypoint>(), "t", value(DEntrypoint{"x", "y"})); }),
            "src/Tarvek/Michelson/Doc:(227,30)-(228,54)|case");
}

TEST(DocItemModel, DefinitionItemEquality) {
  EXPECT_EQ(someDocDefinitionItem(DTypeDef{"x"}), someDocDefinitionItem(DTypeDef{"x"}));
  EXPECT_NE(someDocDefinitionItem(DTypeDef{"x"}), someDocDefinitionItem(DOtherDef{"x"}));
  EXPECT_LT(someDocDefinitionItem(DTypeDef{"a"}), someDocDefinitionItem(DTypeDef{"b"}));
  // Different kinds order by kind, whatever the items.
  auto ab = someDocDefinitionItem(DOtherDef{"a"}) <=> someDocDefinitionItem(DTypeDef{"b"});
  // The names are reversed compared with the line above, "z" against "a" and not "a" against "b".
  // An equal result shows that the names had no say.
  auto ba = someDocDefinitionItem(DOtherDef{"z"}) <=> someDocDefinitionItem(DTypeDef{"a"});
  EXPECT_EQ(ab, ba);
  EXPECT_NE(ab, std::strong_ordering::equal);
}

// ---- combining ----------------------------------------------------------------------------------

TEST(ContractDocAppend, Contents) {
  ContractDoc a = contents({someDocItem(DComment{"a1"}), someDocItem(DDescription{"d"})});
  ContractDoc b = contents({someDocItem(DComment{"b1"}), someDocItem(DComment{"b2"}), someDocItem(DNote{"n"})});
  ContractDoc c = contents({someDocItem(DComment{"c1"})});
  // Within a shared section the left items come first, then the right ones; sections themselves
  // follow their numbers 0, 10 and 20.
  EXPECT_EQ(blockText(appendContractDoc(a, b).cdContentBlock),
            "DComment:<!---\na1\n-->,<!---\nb1\n-->,<!---\nb2\n--> DDescription:d DNote:n");
  for (const ContractDoc& x : {a, b, definitions({someDocItem(DTypeDef{"t"})})}) {
    // The empty document must change nothing on either side, in contents and definitions alike,
    // since collectDoc returns it for each undocumented instruction.
    for (const ContractDoc& y : {appendContractDoc(emptyContractDoc(), x), appendContractDoc(x, emptyContractDoc())}) {
      EXPECT_EQ(blockText(y.cdContentBlock), blockText(x.cdContentBlock));
      EXPECT_EQ(blockText(y.cdDefinitionBlock), blockText(x.cdDefinitionBlock));
      EXPECT_EQ(y.cdDefinitionIdSet, x.cdDefinitionIdSet);
      EXPECT_EQ(y.cdDefinitionItems, x.cdDefinitionItems);
    }
  }
  std::string left = blockText(appendContractDoc(appendContractDoc(a, b), c).cdContentBlock);
  // Grouping must not matter, because the same code can be nested as Seq(Seq(a, b), c) or Seq(a,
  // Seq(b, c)).
  EXPECT_EQ(left, blockText(appendContractDoc(a, appendContractDoc(b, c)).cdContentBlock));
  EXPECT_EQ(left, blockText(concatContractDocs({a, b, c}).cdContentBlock));
  EXPECT_EQ(blockText(concatContractDocs({}).cdContentBlock), "");
  EXPECT_EQ(blockText(stimesContractDoc(2, c).cdContentBlock), "DComment:<!---\nc1\n-->,<!---\nc1\n-->");
}

TEST(ContractDocAppend, Definitions) {
  ContractDoc a = definitions({someDocItem(DTypeDef{"nat"})});
  // DOtherDef{"types-nat"} has the id that the left document already holds for a type. It still
  // survives, because the left has no DOtherDef section to merge it with.
  ContractDoc b = definitions({someDocItem(DTypeDef{"nat"}), someDocItem(DTypeDef{"unit"}),
                               someDocItem(DNote{"kept"}), someDocItem(DOtherDef{"types-nat"})});
  b.cdDefinitionItems = {someDocDefinitionItem(DTypeDef{"unit"})};
  a.cdDefinitionItems = {someDocDefinitionItem(DTypeDef{"nat"})};
  ContractDoc r = appendContractDoc(a, b);
  // The right "nat" is dropped; the unreferenced note and a section the left lacks stay whole.
  EXPECT_EQ(blockText(r.cdDefinitionBlock),
            "DNote:kept DTypeDef:# `nat`\n\n**Michelson:** `nat`,# `unit`\n\n**Michelson:** `unit` "
            "DOtherDef:types-nat");
  // The id sets are united, so the repeated "types-nat" appears once; the note has no id and is
  // absent.
  EXPECT_EQ(r.cdDefinitionIdSet, (std::set<DocItemId>{{"types-nat"}, {"types-unit"}}));
  EXPECT_EQ(r.cdDefinitionItems.size(), 2u);
  // Inlined references are filtered like definitions.
  ContractDoc l = definitions({someDocItem(DEntrypoint{"go", "unit"})});
  // "go" repeats the left id with a different parameter. The id alone decides, so the left version
  // stays and just "stop" is added, which gives two elements.
  ContractDoc rr = definitions({someDocItem(DEntrypoint{"go", "nat"}), someDocItem(DEntrypoint{"stop", "nat"})});
  EXPECT_EQ(appendContractDoc(l, rr).cdDefinitionBlock.begin()->second.elems.size(), 2u);
}

TEST(ContractDocAppend, KindsThatShareAKey) {
  ContractDoc a = contents({someDocItem(DName{"n", {}})});
  ContractDoc b = contents({someDocItem(DNameTwin{})});
  // The types are compared, not just the keys. The message names both kinds by kindName, hence the
  // same word twice.
  EXPECT_EQ(internalErrorOf([&] { (void)appendContractDoc(a, b); }),
            "appending doc sections for doc items of different types:DocElem DName and DocElem DName");
  // In the definitions the clash is never seen when every right element is dropped.
  DocBlock lb = blockOfItem(someDocItem(DRefTwin<0>{}));
  DocBlock rb = blockOfItem(someDocItem(DRefTwin<1>{}));
  // The left id set holds "r", so the right element is dropped before the types are compared and
  // the left one remains alone.
  EXPECT_EQ(mergeDefinitionBlocks(std::set<DocItemId>{DocItemId{"r"}}, lb, rb).begin()->second.elems.size(), 1u);
  // With an empty id set nothing is dropped, the two types meet in one section and the clash is
  // raised.
  EXPECT_EQ(internalErrorOf([&] { (void)mergeDefinitionBlocks({}, lb, rb); }),
            "appending doc sections for doc items of different types:DocElem DRef and DocElem DRef");
}

// ---- assembly, lookup and finalisation ----------------------------------------------------------

TEST(DocAssembly, FindSectionItems) {
  // A missing section gives an empty result, not an error, so callers must test it before use.
  EXPECT_FALSE(findSectionItems<DComment>(DocBlock{}));
  DocBlock b = blockOfItem(someDocItem(DComment{"c"}));
  auto found = findSectionItems<DComment>(b);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].comment, "c");
  EXPECT_FALSE(findSectionItems<DName>(b));
  DocBlock twin = blockOfItem(someDocItem(DNameTwin{}));
  // A section under the right key but holding another type is reported as an invalid block; its
  // values are not read as DName.
  EXPECT_EQ(internalErrorOf([&] { (void)findSectionItems<DName>(twin); }),
            "Invalid DocBlock: item of type DName under position 3");
}

TEST(DocAssembly, NestContentsUnder) {
  // The document has definitions but no contents, to show that a group appears even when there is
  // nothing to put in it.
  ContractDoc d = definitions({someDocItem(DTypeDef{"t"})});
  d.cdDefinitionItems = {someDocDefinitionItem(DTypeDef{"t"})};
  ContractDoc n = nestContentsUnder("Top", d);
  ASSERT_EQ(n.cdContentBlock.size(), 1u);
  const DocSection& s = n.cdContentBlock.begin()->second;
  ASSERT_EQ(s.elems.size(), 1u);
  EXPECT_EQ(s.docItem, &docItemOf<DName>());
  ASSERT_TRUE(s.elems[0].deSubDoc);
  // The sub-document is present but empty, which differs from the null one of an item that is not
  // a group.
  EXPECT_TRUE(s.elems[0].deSubDoc->block.empty());
  EXPECT_EQ(blockText(n.cdDefinitionBlock), blockText(d.cdDefinitionBlock));
  EXPECT_EQ(n.cdDefinitionIdSet, d.cdDefinitionIdSet);
  EXPECT_EQ(n.cdDefinitionItems, d.cdDefinitionItems);
}

TEST(DocAssembly, FillPlaceholders) {
  // A DToc holding a single space counts as filled in and must not be overwritten, unlike an empty
  // one. The revisions sit both outside and inside a group, so the update has to reach through the
  // grouping as well.
  typed::InstrP code = seq({docItem(DGitRevisionUnknown()), docItem(DToc{" "}),
                            typed::DocGroup("G", seq({docItem(DGitRevisionUnknown()),
                                                      docItem(knownRevision("kept", "k"))}))});
  auto done = finalizeDocumentation(kInstrDoc, knownRevision("new", "n"), code);
  ContractDoc d = collectDoc(done.value);
  auto top = findSectionItems<DGitRevision>(d.cdContentBlock);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->at(0).known->dgrCommitSha, "new");
  EXPECT_EQ(findSectionItems<DToc>(d.cdContentBlock)->at(0).toc.toText(), " ");
  // Taken as a copy, so g stays valid after the result of the lookup is gone.
  DName g = findSectionItems<DName>(d.cdContentBlock)->at(0);
  auto inner = findSectionItems<DGitRevision>(g.sub.block);
  // Both revisions of the group share one section in code order: the former placeholder first,
  // then the one that was already known and keeps its value.
  ASSERT_EQ(inner->size(), 2u);
  EXPECT_EQ(inner->at(0).known->dgrCommitSha, "new");
  EXPECT_EQ(inner->at(1).known->dgrCommitSha, "kept");
  // An update that gives nothing leaves every item as it was.
  typed::InstrP same = updateItemsOfKind<DGitRevision, DGitRevision, typed::InstrP>(
      kInstrDoc, [](const DGitRevision&) { return std::optional<DGitRevision>(); }, code);
  // mapAllItems builds new nodes even when no item changes, so the check compares rendered text
  // and not the trees.
  EXPECT_EQ(renderDocumentedMarkdown(kInstrDoc.containsDoc, same),
            renderDocumentedMarkdown(kInstrDoc.containsDoc, code));
  // This variant skips the update and hands back the code it was given.
  EXPECT_EQ(finalizedUnchanged(code).value, code);
}

}  // namespace doc_test
}  // namespace
