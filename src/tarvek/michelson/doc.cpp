/*
 * Collects documentation items into blocks of sections keyed by kind position, merges such blocks,
 * and renders them as Markdown. An item starts as a one-section block; blocks are joined on their
 * own or through appendContractDoc, and nestContentsUnder can put a whole content block beneath a
 * grouping item. Rendering walks a block in key order, lets the kind arrange its items, then calls
 * the kind for each item's text, and kinds that hold a SubDoc send its block through the same
 * walk. The contents renderers repeat that walk, so their entries point at the anchors the body
 * writes.
 */
#include "tarvek/michelson/doc.hpp"

#include <algorithm>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"
#include "tarvek/util/stable_sort.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::michelson {

using util::internalError;

namespace {
MarkdownBuilder lit(std::string_view s) { return MarkdownBuilder::literal(s); }
}  // namespace

// ---- identifiers, positions, kinds --------------------------------------------------------------

void showsPrec(std::string& out, int prec, const DocItemId& id) {
  util::showCon(out, prec, "DocItemId", id.text);
}

void showsPrec(std::string& out, int prec, const DocItemPos& p) {
  // The pair is wrapped in parentheses from precedence 11 up, that is when it stands as an
  // argument of another constructor.
  util::showParen(out, prec >= 11, [&] {
    out += "DocItemPos (";
    out += p.number.get_str(10);
    out += ',';
    util::showStringLit(out, p.name);
    out += ')';
  });
}

std::string buildDocItemPos(const DocItemPos& p) { return p.number.get_str(10); }

// Two ids are equal here only when they point at the same kind object. Otherwise the name decides
// first, which keeps the order independent of memory layout, and the address separates distinct
// kinds that share a name.
std::strong_ordering operator<=>(const DocItemKindId& a, const DocItemKindId& b) {
  if (a.kind == b.kind) return std::strong_ordering::equal;
  if (auto c = a.kind->kindNameText() <=> b.kind->kindNameText(); c != 0) return c;
  // std::less gives a total order even for pointers to unrelated objects, which the built-in
  // comparison does not promise.
  return std::less<const DocItem*>()(a.kind, b.kind) ? std::strong_ordering::less
                                                     : std::strong_ordering::greater;
}

void showsPrec(std::string& out, int, const DocItemKindId& k) { out += k.kind->kindNameText(); }

void showsPrec(std::string& out, int, const SomeDocItem&) { out += "<doc item>"; }
void showsPrec(std::string& out, int, const ItemGrouping&) { out += "<doc grouping>"; }

// Items of one kind are ordered by the kind's own docItemCompare. The kinds are compared first
// because that function is to be given two values of its own kind.
std::strong_ordering operator<=>(const SomeDocDefinitionItem& a, const SomeDocDefinitionItem& b) {
  DocItemKindId ka = a.docItem->docItemKindId(), kb = b.docItem->docItemKindId();
  if (ka == kb) return a.docItem->docItemCompare(a.item, b.item);
  return ka <=> kb;
}

// ---- groupings ----------------------------------------------------------------------------------

ItemGrouping::ItemGrouping(Fn f) : fn(std::make_shared<const Fn>(std::move(f))) {}

ItemGrouping::ItemGrouping(std::string name)
    : ItemGrouping(Fn([name = std::move(name)](const SubDoc& sub) {
        // A new DName is built on each call, pairing the captured name with the contents passed
        // in.
        return someDocItem(DName{name, sub});
      })) {}

SomeDocItem ItemGrouping::operator()(const SubDoc& sub) const { return (*fn)(sub); }

// ---- interface defaults and helpers -------------------------------------------------------------

std::vector<SomeDocDefinitionItem> DocItem::docItemDefinitionsUsed(const DocItemValue&) const {
  return {};
}

// The first item's reference speaks for the whole list: with DocItemRef the items are sorted by
// identifier, otherwise they keep their order. The empty check has to come first because front()
// needs an element.
std::vector<DocItemValue> DocItem::docItemsArrange(std::vector<DocItemValue> items) const {
  if (items.empty()) return items;
  if (docItemReference(items.front()).kind == DocItemRefKind::DocItemRef)
    return orderByIdentifier(*this, std::move(items));
  return items;
}

// Identifiers are fetched once per item and sorted together with the values. The sort is stable,
// so items with equal identifiers keep their incoming order. One item without a plain DocItemRef
// fails the whole call.
std::vector<DocItemValue> orderByIdentifier(const DocItem& kind, std::vector<DocItemValue> items) {
  std::vector<std::pair<DocItemId, DocItemValue>> keyed;
  keyed.reserve(items.size());
  for (auto& v : items) {
    DocItemRef r = kind.docItemReference(v);
    if (r.kind != DocItemRefKind::DocItemRef)
      internalError("src/Tarvek/Michelson/Doc:220:24-67|case");
    // The reference was taken from v above, before v is moved away here.
    keyed.emplace_back(std::move(r.id), std::move(v));
  }
  util::stableSort(keyed, [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<DocItemValue> out;
  out.reserve(keyed.size());
  for (auto& [id, v] : keyed) out.push_back(std::move(v));
  return out;
}

// A link is given only for a big title, since renderDocSectionMarkdown writes a section anchor in
// that case alone. The title serves as both link text and anchor, as it does there.
std::optional<MarkdownBuilder> sectionLinkOf(const DocItem& kind) {
  std::optional<std::string> title = kind.docItemSectionTitle();
  if (!title || kind.docItemSectionTitleStyle() != DocSectionNameStyle::DocSectionNameBig)
    return std::nullopt;
  return util::markdownAnchorLink(*title, SectionAnchor{*title});
}

// Only a plain DocItemRef is accepted; an inlined reference raises the internal error just as a
// missing one does.
MarkdownBuilder definitionLink(const DocItem& kind, const MarkdownBuilder& text,
                               const DocItemValue& item) {
  DocItemRef r = kind.docItemReference(item);
  if (r.kind != DocItemRefKind::DocItemRef)
    internalError("src/Tarvek/Michelson/Doc:(227,30)-(228,54)|case");
  return util::markdownAnchorLink(text, r.id);
}

MarkdownBuilder referencedContentsEntry(const DocItem& kind, const HeaderLevel& level,
                                        const MarkdownBuilder& text, const DocItemValue& item) {
  // A referenced kind answers DocItemRef or DocItemRefInlined; both carry the identifier.
  return util::markdownContentsEntry(level, text, kind.docItemReference(item).id);
}

// ---- sections, blocks, contract documentation ---------------------------------------------------

DocSection unsafeAppendDocSectionImpl(const DocElemKeep& keep, const DocSection& l,
                                      const DocSection& r) {
  // The result starts as a copy of l, so it keeps l's kind, and r's surviving elements follow l's
  // in order.
  DocSection out = l;
  for (const DocElem& e : r.elems) {
    // The filter runs before the kind check, so sections of different kinds raise the error only
    // if some element of r is kept. An r that is empty or filtered out entirely leaves l
    // unchanged.
    if (!keep(*r.docItem, e)) continue;
    if (l.docItem->docItemKindId() != r.docItem->docItemKindId())
      internalError("appending doc sections for doc items of different types:DocElem " +
                    l.docItem->kindNameText() + " and DocElem " + r.docItem->kindNameText());
    out.elems.push_back(e);
  }
  return out;
}

DocSection unsafeAppendDocSection(const DocSection& l, const DocSection& r) {
  return unsafeAppendDocSectionImpl([](const DocItem&, const DocElem&) { return true; }, l, r);
}

namespace {

// Joins two blocks key by key. For a key in both, append receives l's section first; a section
// found only in r is copied whole, without passing through append or its filter.
template <class Append>
DocBlock mergeBlocks(const DocBlock& l, const DocBlock& r, const Append& append) {
  DocBlock out = l;
  for (const auto& [k, s] : r) {
    auto it = out.find(k);
    if (it == out.end()) out.emplace(k, s);
    else it->second = append(it->second, s);
  }
  return out;
}

}  // namespace

// Content is joined without a filter, so an item present on both sides appears twice.
DocBlock mergeContentBlocks(const DocBlock& l, const DocBlock& r) {
  return mergeBlocks(l, r, unsafeAppendDocSection);
}

// Drops from r the definitions whose identifier is already in ids, and keeps those that have no
// reference. With ids {x} and a section of r holding x and y, only y is added to the matching
// section of l.
DocBlock mergeDefinitionBlocks(const std::set<DocItemId>& ids, const DocBlock& l,
                               const DocBlock& r) {
  DocElemKeep keep = [&ids](const DocItem& kind, const DocElem& e) {
    DocItemRef ref = kind.docItemReference(e.deValue);
    return ref.kind == DocItemRefKind::DocItemNoRef || !ids.contains(ref.id);
  };
  return mergeBlocks(l, r, [&](const DocSection& a, const DocSection& b) {
    return unsafeAppendDocSectionImpl(keep, a, b);
  });
}

ContractDoc emptyContractDoc() { return {}; }

ContractDoc appendContractDoc(const ContractDoc& a, const ContractDoc& b) {
  ContractDoc out;
  out.cdContentBlock = mergeContentBlocks(a.cdContentBlock, b.cdContentBlock);
  // The filter takes a's identifiers alone. The union with b's, built further down, would also
  // name b's own new definitions and drop them here.
  out.cdDefinitionBlock =
      mergeDefinitionBlocks(a.cdDefinitionIdSet, a.cdDefinitionBlock, b.cdDefinitionBlock);
  out.cdDefinitionItems = a.cdDefinitionItems;  // equal elements: a's stays
  out.cdDefinitionItems.insert(b.cdDefinitionItems.begin(), b.cdDefinitionItems.end());
  out.cdDefinitionIdSet = a.cdDefinitionIdSet;
  out.cdDefinitionIdSet.insert(b.cdDefinitionIdSet.begin(), b.cdDefinitionIdSet.end());
  return out;
}

ContractDoc concatContractDocs(const std::vector<ContractDoc>& docs) {
  // sconcatContractDocs refuses an empty list, so the empty case has to be answered before calling
  // it.
  if (docs.empty()) return emptyContractDoc();
  return sconcatContractDocs(docs);
}

// Folds from the right: for a, b, c it starts with c, then forms b+c, then a+(b+c). A single
// document comes back as it is.
ContractDoc sconcatContractDocs(const std::vector<ContractDoc>& docs) {
  if (docs.empty()) internalError("sconcatContractDocs: empty list");
  ContractDoc acc = docs.back();
  // The test looks at i before decrementing it, so the body sees size - 2 down to 0 and the
  // unsigned index is not used after it wraps.
  for (std::size_t i = docs.size() - 1; i-- > 0;) acc = appendContractDoc(docs[i], acc);
  return acc;
}

// Makes n - 1 appends: for n = 3 the result is doc+(doc+doc), and n = 1 returns doc itself.
// Content repeats n times, while definitions whose identifiers are in doc's set are not added
// again.
ContractDoc stimesContractDoc(std::uint64_t n, const ContractDoc& doc) {
  if (n == 0) internalError("stimesContractDoc: positive multiplier expected");
  ContractDoc acc = doc;
  for (std::uint64_t i = 1; i < n; ++i) acc = appendContractDoc(doc, acc);
  return acc;
}

// ---- assembly and lookup ------------------------------------------------------------------------

DocItemPos positionOfItemKind(const DocItem& kind) {
  // Storing in blockOfItemWithSub and lookup in findSectionItems both take their key from here, so
  // a kind's order number and name must not change between the two.
  return DocItemPos{kind.docItemOrderNumber(), kind.kindNameText()};
}

// Builds a block of one section with one element. sub is null for an item that groups nothing, as
// blockOfItem passes it.
DocBlock blockOfItemWithSub(const SomeDocItem& item, std::shared_ptr<const SubDoc> sub) {
  DocBlock b;
  b.emplace(positionOfItemKind(*item.docItem),
            DocSection{item.docItem, {DocElem{item.item, std::move(sub)}}});
  return b;
}

DocBlock blockOfItem(const SomeDocItem& item) { return blockOfItemWithSub(item, nullptr); }

// Only the content block moves under the grouping; the definition block, items and identifiers
// stay at the top level. Content sections A and B become a single section whose one element is the
// grouping item, with A and B in its SubDoc.
ContractDoc nestContentsUnder(const ItemGrouping& grouping, const ContractDoc& doc) {
  auto sub = std::make_shared<const SubDoc>(SubDoc{doc.cdContentBlock});
  ContractDoc out = doc;
  out.cdContentBlock = blockOfItemWithSub(grouping(*sub), sub);
  return out;
}

// No section under the kind's position gives nullopt. Otherwise the values come back in stored
// order, without the kind's arrangement.
std::optional<std::vector<DocItemValue>> findSectionItems(const DocItem& kind, const DocBlock& b) {
  DocItemPos key = positionOfItemKind(kind);
  auto it = b.find(key);
  if (it == b.end()) return std::nullopt;
  // A matching position does not prove a matching kind, since two kinds may share number and name.
  // Without this check the caller would receive values belonging to another kind.
  if (it->second.docItem->docItemKindId() != kind.docItemKindId())
    internalError("Invalid DocBlock: item of type " + key.name + " under position " +
                  buildDocItemPos(key));
  std::vector<DocItemValue> out;
  for (const auto& e : it->second.elems) out.push_back(e.deValue);
  return out;
}

// ---- Markdown -----------------------------------------------------------------------------------

namespace {

// The body and the contents both take their items from here, so they list them in the same order.
std::vector<DocItemValue> arrangedItems(const DocSection& s) {
  std::vector<DocItemValue> items;
  items.reserve(s.elems.size());
  for (const auto& e : s.elems) items.push_back(e.deValue);
  return s.docItem->docItemsArrange(std::move(items));
}

std::string smallSectionLevelMessage(const DocItem& kind) {
  return "Using headers is not allowed when section name is set small\n"
         "Make sure docItemToMarkdown @" +
         kind.kindNameText() + "does not use its 'header level' argument";
}

}  // namespace

void raiseSmallSectionLevelError(const DocItem& kind) { internalError(smallSectionLevelMessage(kind)); }

MarkdownBuilder renderDocSectionMarkdown(const HeaderLevel& level, const DocSection& s) {
  std::vector<DocItemValue> items = arrangedItems(s);
  // Checked after arranging and before any title is written, so a section left with no items
  // prints nothing at all.
  if (items.empty()) return {};
  const DocItem& kind = *s.docItem;
  std::optional<std::string> title = kind.docItemSectionTitle();
  bool big = kind.docItemSectionTitleStyle() == DocSectionNameStyle::DocSectionNameBig;
  MarkdownBuilder out;
  // Without a title the items are rendered at the section's own level.
  HeaderLevel itemLevel = level;
  if (title && big) {
    // The anchor precedes the header so that links from sectionLinkOf and the table of contents
    // land on the title.
    out += util::markdownAnchorTag(SectionAnchor{*title});
    out += util::markdownHeader(level, *title);
    itemLevel = deeperHeaderLevel(level);
  } else if (title) {
    // A small title is a bold line rather than a header: the title Storage gives **Storage:**.
    out += lit("**") + MarkdownBuilder(*title) + lit(":") + lit("**") + lit("\n");
    // Since no header was written, items get a forbidden level carrying the error message instead
    // of a depth to nest under.
    itemLevel = HeaderLevel::forbidden(smallSectionLevelMessage(kind));
  }
  if (auto intro = kind.docItemSectionIntro()) out += *intro + lit("\n\n");
  for (const auto& item : items) {
    DocItemRef ref = kind.docItemReference(item);
    // Both plain and inlined references get an anchor, which is the target of links made from the
    // item's identifier.
    if (ref.kind != DocItemRefKind::DocItemNoRef) out += util::markdownAnchorTag(ref.id);
    out += kind.docItemToMarkdown(itemLevel, item) + lit("\n\n");
  }
  return out;
}

MarkdownBuilder renderDocBlockMarkdown(const HeaderLevel& level, const DocBlock& b) {
  MarkdownBuilder out;
  // The map's key order decides the order of sections in the document.
  for (const auto& [k, s] : b) out += renderDocSectionMarkdown(level, s);
  return out;
}

// Follows renderDocSectionMarkdown in levels and item order but writes contents entries. Untitled
// and small-titled sections get no entry of their own, and their items stay at the section's
// level.
MarkdownBuilder renderDocBlockContents(const HeaderLevel& level, const DocBlock& b) {
  MarkdownBuilder out;
  for (const auto& [k, s] : b) {
    std::vector<DocItemValue> items = arrangedItems(s);
    if (items.empty()) continue;
    const DocItem& kind = *s.docItem;
    std::optional<std::string> title = kind.docItemSectionTitle();
    HeaderLevel itemLevel = level;
    // The section holding the table itself is left out, so the table does not list its own title.
    if (title && kind.docItemSectionTitleStyle() == DocSectionNameStyle::DocSectionNameBig &&
        *title != "Table of contents") {
      out += util::markdownContentsEntry(level, *title, SectionAnchor{*title});
      itemLevel = deeperHeaderLevel(level);
    }
    for (const auto& item : items) out += kind.docItemToContentsEntry(itemLevel, item);
  }
  return out;
}

MarkdownBuilder renderContractContents(const ContractDoc& doc) {
  MarkdownBuilder out = renderDocBlockContents(HeaderLevel(1), doc.cdContentBlock);
  // Entries start at level 2 because the Definitions heading takes level 1. That heading is
  // written without an anchor tag, so the link relies on the Markdown viewer deriving the id from
  // the heading text.
  if (!doc.cdDefinitionBlock.empty())
    out += lit("\n**[Definitions](#definitions)**\n\n") +
           renderDocBlockContents(HeaderLevel(2), doc.cdDefinitionBlock);
  return out + lit("\n");
}

// Trims Unicode white space at both ends and adds exactly one newline, so text of white space
// alone becomes a single newline. Decoding first lets a space of several bytes be tested and
// removed as one character.
std::string finishMarkdownText(std::string_view text) {
  std::u32string s = util::decodeUtf8(text);
  std::size_t b = 0, e = s.size();
  while (e > b && util::isUnicodeSpace(s[e - 1])) --e;
  while (b < e && util::isUnicodeSpace(s[b])) ++b;
  return util::encodeUtf8(std::u32string_view(s).substr(b, e - b)) + "\n";
}

std::string renderContractDocMarkdown(const ContractDoc& doc) {
  // The table of contents is not added here; it appears only where the blocks contain an item that
  // carries it, such as DToc.
  MarkdownBuilder out = renderDocBlockMarkdown(HeaderLevel(1), doc.cdContentBlock) + lit("\n\n");
  // With no definitions the heading is left out too. Definitions render at level 2 to sit beneath
  // it.
  if (!doc.cdDefinitionBlock.empty())
    out += lit("# Definitions\n\n") + renderDocBlockMarkdown(HeaderLevel(2), doc.cdDefinitionBlock);
  return finishMarkdownText(out.toText());
}

// ---- built-in kinds -----------------------------------------------------------------------------

MarkdownBuilder DComment::docItemToMarkdown(const HeaderLevel&, const DComment& d) {
  return util::markdownComment(d.comment);
}
MarkdownBuilder DGeneralInfoSection::docItemToMarkdown(const HeaderLevel& l,
                                                       const DGeneralInfoSection& d) {
  // This item writes no header of its own, so the inner block keeps the level it was given, unlike
  // in DName.
  return renderDocBlockMarkdown(l, d.sub.block);
}
MarkdownBuilder DGeneralInfoSection::docItemToContentsEntry(const HeaderLevel& l,
                                                            const DGeneralInfoSection& d) {
  return renderDocBlockContents(l, d.sub.block);
}
MarkdownBuilder DName::docItemToMarkdown(const HeaderLevel& l, const DName& d) {
  // The name takes the given level as a header, and the inner block goes deeper so that its
  // headers nest below it.
  return util::markdownHeader(l, d.name) + renderDocBlockMarkdown(deeperHeaderLevel(l), d.sub.block);
}
MarkdownBuilder DName::docItemToContentsEntry(const HeaderLevel& l, const DName& d) {
  // The name itself gets no entry, but its contents are still listed at the deeper level that the
  // body uses.
  return renderDocBlockContents(deeperHeaderLevel(l), d.sub.block);
}
MarkdownBuilder DAnchor::docItemToMarkdown(const HeaderLevel&, const DAnchor& d) {
  return util::markdownAnchorTag(d.anchor);
}
MarkdownBuilder DDescription::docItemToMarkdown(const HeaderLevel&, const DDescription& d) {
  return d.description;
}
// The table arrives already rendered and is inserted as it stands, so items added after it was
// built are not in it.
MarkdownBuilder DToc::docItemToMarkdown(const HeaderLevel&, const DToc& d) { return d.toc; }

MarkdownBuilder DConversionInfo::docItemToMarkdown(const HeaderLevel&, const DConversionInfo&) {
  static constexpr std::string_view text =
      "This contract was developed in Quenda with the "
      "[Tarvek framework](https://tarvek.dev/).\n"
      "\n"
      "The documentation names the Quenda type of every value the contract takes or keeps, "
      "and gives the Michelson representation of each.\n"
      "\n"
      "There are two ways to interact with the contract:\n"
      "\n"
      "* From a Quenda application.\n"
      "\n"
      "  Operations are submitted with the `octez-client` tool, which talks to `octez-node`.\n"
      "\n"
      "  To turn a Quenda value into Michelson, pack it with the `packValue'` function of "
      "Dravent, hex-encode the bytes and decode them with `octez-client unpack michelson data`. "
      "The other way round, get the packed bytes of a Michelson value with "
      "`octez-client hash data` and read them back with the `unpackValue'` function of the "
      "[Dravent packing module](https://tarvek.dev/dravent/pack).\n"
      "\n"
      "* By building Michelson values directly from the types given in this documentation.";
  // The text is already Markdown, so it goes in as a literal to keep its links, bullets and code
  // marks.
  return lit(text);
}

// ---- the source revision ------------------------------------------------------------------------

GitRepoSettings libraryRepoSettings() {
  return GitRepoSettings{[](const std::string& sha) { return "https://tarvek.dev/source/tree/" + sha; }};
}

MarkdownBuilder DGitRevision::docItemToMarkdown(const HeaderLevel&, const DGitRevision& d) {
  // An unknown revision renders as empty text, without the label.
  if (!d.known) return {};
  const DGitRevisionInfo& i = *d.known;
  std::u32string sha = util::decodeUtf8(i.dgrCommitSha);
  // The link text shows at most seven characters, so 0123456789 is shown as 0123456, while the
  // link is built from the full value. Counting decoded characters keeps the cut from splitting a
  // multi-byte one.
  std::string shortSha = sha.size() <= 7 ? i.dgrCommitSha : util::encodeUtf8(sha.substr(0, 7));
  return util::markdownLabelledText(
      "Code revision",
      util::markdownLink(shortSha, i.dgrRepoSettings.grsRevisionLink(i.dgrCommitSha)) + lit(" ") +
          util::markdownItalic(lit("(") + MarkdownBuilder(i.dgrCommitDate) + lit(")")));
}

}  // namespace tarvek::michelson

// ---- the revision fixed at configure time -------------------------------------------------------

namespace tarvek::michelson::doc_build {
// The extern is needed because a const at namespace scope otherwise has internal linkage and could
// not refer to a definition in another source file.
extern const bool shaPresent;
// The array's length is not known from this declaration, so sizeof cannot be applied and shaSize
// has to supply it.
extern const unsigned char shaBytes[];
extern const std::size_t shaSize;
extern const bool datePresent;
extern const unsigned char dateBytes[];
extern const std::size_t dateSize;
}  // namespace tarvek::michelson::doc_build

namespace tarvek::michelson {

DGitRevision gitRevisionAtBuild(const GitRepoSettings& settings) {
  using namespace doc_build;
  // Both values are required: if either the hash or the date is absent, the whole revision counts
  // as unknown.
  if (!shaPresent || !datePresent) return DGitRevisionUnknown();
  return DGitRevisionKnown(
      DGitRevisionInfo{settings, std::string(reinterpret_cast<const char*>(shaBytes), shaSize),
                       std::string(reinterpret_cast<const char*>(dateBytes), dateSize)});
}

}  // namespace tarvek::michelson
