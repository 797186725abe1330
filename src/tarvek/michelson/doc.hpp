#pragma once
// Contract documentation: item kinds behind one interface, sections of items keyed by position,
// the contract documentation record, assembly, finalisation and the Markdown of the whole.
//
// A kind is a plain struct D declared with DocItemKind<D> (below); its items travel kind-erased
// as SomeDocItem. Broken invariants (two kinds under one key, a definition without an
// identifier, a small-style section whose item uses its header level) raise InternalError.

#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "tarvek/michelson/doc_item.hpp"
#include "tarvek/util/markdown.hpp"

namespace tarvek::michelson {

using util::Anchor;
using util::HeaderLevel;
using util::MarkdownBuilder;

// ---- identifiers, positions, references ---------------------------------------------------------

enum class DocItemPlacementKind : std::uint8_t { DocItemInlined, DocItemInDefinitions };
enum class DocSectionNameStyle : std::uint8_t { DocSectionNameBig, DocSectionNameSmall };

// The identifier of a referenced item; ordered by code point (UTF-8 byte order).
struct DocItemId {
  std::string text;
  friend bool operator==(const DocItemId&, const DocItemId&) = default;
  friend std::strong_ordering operator<=>(const DocItemId&, const DocItemId&) = default;
};
inline Anchor anchorOf(const DocItemId& id) { return Anchor{id.text}; }
void showsPrec(std::string& out, int prec, const DocItemId& id);

enum class DocItemRefKind : std::uint8_t { DocItemRef, DocItemRefInlined, DocItemNoRef };
struct DocItemRef {
  DocItemRefKind kind = DocItemRefKind::DocItemNoRef;
  DocItemId id;  // empty for DocItemNoRef
};
inline DocItemRef docItemRef(DocItemId id) { return {DocItemRefKind::DocItemRef, std::move(id)}; }
inline DocItemRef docItemRefInlined(DocItemId id) {
  return {DocItemRefKind::DocItemRefInlined, std::move(id)};
}
inline DocItemRef docItemNoRef() { return {}; }
// The anchor of a DocItemRef or DocItemRefInlined: that of its identifier.
inline Anchor anchorOf(const DocItemRef& r) { return anchorOf(r.id); }

// The key of a kind's section: its position number, then its kind name.
struct DocItemPos {
  mpz_class number;
  std::string name;
  friend bool operator==(const DocItemPos& a, const DocItemPos& b) {
    return a.number == b.number && a.name == b.name;
  }
  friend std::strong_ordering operator<=>(const DocItemPos& a, const DocItemPos& b) {
    int c = cmp(a.number, b.number);
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.name <=> b.name;
  }
};
void showsPrec(std::string& out, int prec, const DocItemPos& p);
// The short text form: the number alone.
std::string buildDocItemPos(const DocItemPos& p);

// The anchor of a section: "section-" followed by its title.
struct SectionAnchor {
  std::string title;
};
inline Anchor anchorOf(const SectionAnchor& s) { return Anchor{"section-" + s.title}; }

// ---- the item interface -------------------------------------------------------------------------

struct SomeDocDefinitionItem;

// The identity of an item kind: equal for one kind only, ordered by name (then by identity),
// printed as the kind's type name.
struct DocItemKindId {
  const DocItem* kind = nullptr;
  friend bool operator==(const DocItemKindId& a, const DocItemKindId& b) { return a.kind == b.kind; }
  friend std::strong_ordering operator<=>(const DocItemKindId& a, const DocItemKindId& b);
};
void showsPrec(std::string& out, int prec, const DocItemKindId& k);

// One constant object per item kind. Items are passed as the kind's erased values.
class DocItem {
public:
  virtual ~DocItem() = default;
  DocItemKindId docItemKindId() const { return {this}; }
  // The kind's type name, as the identity prints it.
  virtual const std::string& kindNameText() const = 0;
  virtual DocItemPlacementKind placement() const = 0;
  // Definitions kinds: the order of two items of the kind. Never consulted for inlined kinds.
  virtual std::strong_ordering docItemCompare(const DocItemValue& a, const DocItemValue& b) const = 0;
  virtual mpz_class docItemOrderNumber() const = 0;
  virtual std::optional<std::string> docItemSectionTitle() const = 0;
  virtual std::optional<MarkdownBuilder> docItemSectionIntro() const { return std::nullopt; }
  virtual DocSectionNameStyle docItemSectionTitleStyle() const {
    return DocSectionNameStyle::DocSectionNameBig;
  }
  virtual DocItemRef docItemReference(const DocItemValue&) const { return docItemNoRef(); }
  virtual MarkdownBuilder docItemToMarkdown(const HeaderLevel& l, const DocItemValue& d) const = 0;
  virtual MarkdownBuilder docItemToContentsEntry(const HeaderLevel&, const DocItemValue&) const {
    return {};
  }
  virtual std::vector<SomeDocDefinitionItem> docItemDefinitionsUsed(const DocItemValue&) const;
  // The display order of the items of one section.
  virtual std::vector<DocItemValue> docItemsArrange(std::vector<DocItemValue> items) const;
};

// An item of a kind placed in definitions; equal and ordered by kind, then by the kind's order.
struct SomeDocDefinitionItem {
  const DocItem* docItem = nullptr;
  DocItemValue item;
  friend bool operator==(const SomeDocDefinitionItem& a, const SomeDocDefinitionItem& b) {
    return (a <=> b) == 0;
  }
  friend std::strong_ordering operator<=>(const SomeDocDefinitionItem& a,
                                          const SomeDocDefinitionItem& b);
};

// Items of a definitions kind sorted by identifier, stably.
std::vector<DocItemValue> orderByIdentifier(const DocItem& kind, std::vector<DocItemValue> items);
// The link to a kind's section: only for a titled kind in the big style.
std::optional<MarkdownBuilder> sectionLinkOf(const DocItem& kind);
// A link to a definition item.
MarkdownBuilder definitionLink(const DocItem& kind, const MarkdownBuilder& text,
                               const DocItemValue& item);
// A contents line linking to a referenced item.
MarkdownBuilder referencedContentsEntry(const DocItem& kind, const HeaderLevel& level,
                                        const MarkdownBuilder& text, const DocItemValue& item);

// ---- declaring a kind ---------------------------------------------------------------------------
//
// D provides:
//   static constexpr const char* kindName;                 the type name
//   static constexpr DocItemPlacementKind placement;
//   static constexpr unsigned long docItemOrderNumber;
//   static std::optional<std::string> docItemSectionTitle();
//   static MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const D&);
// and, as it needs them:
//   static DocItemId docItemRef(const D&)           (definitions kinds: required; their identifier)
//   static DocItemId docItemRefInlined(const D&)    (inlined kinds that can be referred to)
//   static std::optional<MarkdownBuilder> docItemSectionIntro();
//   static constexpr DocSectionNameStyle docItemSectionTitleStyle;
//   static MarkdownBuilder docItemToContentsEntry(const HeaderLevel&, const D&);
//   static std::vector<SomeDocDefinitionItem> docItemDefinitionsUsed(const D&);
//   static std::vector<D> docItemsArrange(std::vector<D>);
//   operator<=> on D                                   (definitions kinds: required)
// The placement decides the reference form, so a definitions kind always answers DocItemRef.
template <class D>
class DocItemKind final : public DocItem {
  static constexpr bool inDefinitions = D::placement == DocItemPlacementKind::DocItemInDefinitions;
  static constexpr bool hasRef = requires(const D& d) { D::docItemRef(d); };
  static constexpr bool hasRefInlined = requires(const D& d) { D::docItemRefInlined(d); };
  static_assert(!inDefinitions || (hasRef && !hasRefInlined),
                "a definitions kind is referred to by docItemRef alone");
  static_assert(inDefinitions || !hasRef, "an inlined kind cannot answer docItemRef");

  static const D& as(const DocItemValue& v) { return *static_cast<const D*>(v.get()); }

public:
  static const DocItemKind& instance() {
    static const DocItemKind k;
    return k;
  }
  const std::string& kindNameText() const override {
    static const std::string name = D::kindName;
    return name;
  }
  DocItemPlacementKind placement() const override { return D::placement; }
  std::strong_ordering docItemCompare(const DocItemValue& a, const DocItemValue& b) const override {
    if constexpr (inDefinitions) return as(a) <=> as(b);
    else return std::strong_ordering::equal;
  }
  mpz_class docItemOrderNumber() const override { return mpz_class(D::docItemOrderNumber); }
  std::optional<std::string> docItemSectionTitle() const override { return D::docItemSectionTitle(); }
  std::optional<MarkdownBuilder> docItemSectionIntro() const override {
    if constexpr (requires { D::docItemSectionIntro(); }) return D::docItemSectionIntro();
    else return std::nullopt;
  }
  DocSectionNameStyle docItemSectionTitleStyle() const override {
    if constexpr (requires { D::docItemSectionTitleStyle; }) return D::docItemSectionTitleStyle;
    else return DocSectionNameStyle::DocSectionNameBig;
  }
  DocItemRef docItemReference(const DocItemValue& v) const override {
    if constexpr (hasRef) return docItemRef(D::docItemRef(as(v)));
    else if constexpr (hasRefInlined) return docItemRefInlined(D::docItemRefInlined(as(v)));
    else return docItemNoRef();
  }
  MarkdownBuilder docItemToMarkdown(const HeaderLevel& l, const DocItemValue& v) const override {
    return D::docItemToMarkdown(l, as(v));
  }
  MarkdownBuilder docItemToContentsEntry(const HeaderLevel& l, const DocItemValue& v) const override {
    if constexpr (requires(const HeaderLevel& hl, const D& d) { D::docItemToContentsEntry(hl, d); })
      return D::docItemToContentsEntry(l, as(v));
    else return {};
  }
  std::vector<SomeDocDefinitionItem> docItemDefinitionsUsed(const DocItemValue& v) const override {
    if constexpr (requires(const D& d) { D::docItemDefinitionsUsed(d); })
      return D::docItemDefinitionsUsed(as(v));
    else return {};
  }
  std::vector<DocItemValue> docItemsArrange(std::vector<DocItemValue> items) const override {
    if constexpr (requires(std::vector<D> ds) { D::docItemsArrange(ds); }) {
      std::vector<D> ds;
      ds.reserve(items.size());
      for (const auto& v : items) ds.push_back(as(v));
      std::vector<DocItemValue> out;
      for (auto& d : D::docItemsArrange(std::move(ds))) out.push_back(std::make_shared<const D>(std::move(d)));
      return out;
    } else {
      return DocItem::docItemsArrange(std::move(items));
    }
  }
};

template <class D>
const DocItem& docItemOf() {
  return DocItemKind<D>::instance();
}
template <class D>
SomeDocItem someDocItem(D d) {
  return SomeDocItem{&docItemOf<D>(), std::make_shared<const D>(std::move(d))};
}
template <class D>
SomeDocDefinitionItem someDocDefinitionItem(D d) {
  static_assert(D::placement == DocItemPlacementKind::DocItemInDefinitions,
                "only items of definitions kinds are definition items");
  return SomeDocDefinitionItem{&docItemOf<D>(), std::make_shared<const D>(std::move(d))};
}
// The item of an erased value known to be of kind D.
template <class D>
const D& docItemValueAs(const DocItemValue& v) {
  return *static_cast<const D*>(v.get());
}

// The helpers above for an item at hand, as a kind's own operations use them.
template <class D>
MarkdownBuilder definitionLink(const MarkdownBuilder& text, const D& d) {
  return definitionLink(docItemOf<D>(), text, DocItemValue(DocItemValue(), &d));
}
template <class D>
MarkdownBuilder referencedContentsEntry(const HeaderLevel& level, const MarkdownBuilder& text,
                                        const D& d) {
  return referencedContentsEntry(docItemOf<D>(), level, text, DocItemValue(DocItemValue(), &d));
}

// ---- sections, blocks and the contract documentation --------------------------------------------

// Nested documentation: a block.
struct SubDoc;

// One item of a section's kind with its optional nested documentation (null: none).
struct DocElem {
  DocItemValue deValue;
  std::shared_ptr<const SubDoc> deSubDoc;
};
// The elements of one kind, in collection order; never empty.
struct DocSection {
  const DocItem* docItem = nullptr;
  std::vector<DocElem> elems;
};
using DocBlock = std::map<DocItemPos, DocSection>;
struct SubDoc {
  DocBlock block;
};

struct ContractDoc {
  DocBlock cdContentBlock;
  DocBlock cdDefinitionBlock;
  std::set<SomeDocDefinitionItem> cdDefinitionItems;
  std::set<DocItemId> cdDefinitionIdSet;
};

// Interfaces of documented values (no type of the system implements them).
template <class A>
struct ContainsDoc {
  std::function<ContractDoc(const A&)> collectDoc;
};
template <class A>
struct ContainsUpdateableDoc {
  using ItemMap = std::function<SomeDocItem(const SomeDocItem&)>;
  ContainsDoc<A> containsDoc;
  std::function<A(const ItemMap&, const A&)> mapAllItems;
};
// A documented value whose placeholders were filled.
template <class A>
struct WithFinalizedDoc {
  A value;
};

using DocElemKeep = std::function<bool(const DocItem& kind, const DocElem& e)>;
DocSection unsafeAppendDocSectionImpl(const DocElemKeep& keep, const DocSection& l,
                                      const DocSection& r);
DocSection unsafeAppendDocSection(const DocSection& l, const DocSection& r);
DocBlock mergeContentBlocks(const DocBlock& l, const DocBlock& r);
DocBlock mergeDefinitionBlocks(const std::set<DocItemId>& ids, const DocBlock& l,
                               const DocBlock& r);
ContractDoc emptyContractDoc();
ContractDoc appendContractDoc(const ContractDoc& a, const ContractDoc& b);
ContractDoc concatContractDocs(const std::vector<ContractDoc>& docs);
// A non-empty list combined, right-nested; n >= 1 copies of one record combined.
ContractDoc sconcatContractDocs(const std::vector<ContractDoc>& docs);
ContractDoc stimesContractDoc(std::uint64_t n, const ContractDoc& doc);

// ---- assembly and lookup ------------------------------------------------------------------------

DocItemPos positionOfItemKind(const DocItem& kind);
DocBlock blockOfItemWithSub(const SomeDocItem& item, std::shared_ptr<const SubDoc> sub);
DocBlock blockOfItem(const SomeDocItem& item);
ContractDoc nestContentsUnder(const ItemGrouping& grouping, const ContractDoc& doc);
// The items of a kind in a block, or nothing; InternalError when its key holds another kind.
std::optional<std::vector<DocItemValue>> findSectionItems(const DocItem& kind, const DocBlock& b);
template <class D>
std::optional<std::vector<D>> findSectionItems(const DocBlock& b) {
  auto vs = findSectionItems(docItemOf<D>(), b);
  if (!vs) return std::nullopt;
  std::vector<D> out;
  for (const auto& v : *vs) out.push_back(docItemValueAs<D>(v));
  return out;
}

// ---- Markdown -----------------------------------------------------------------------------------

std::string renderContractDocMarkdown(const ContractDoc& doc);
template <class A>
std::string renderDocumentedMarkdown(const ContainsDoc<A>& c, const A& a) {
  return renderContractDocMarkdown(c.collectDoc(a));
}
MarkdownBuilder renderDocBlockMarkdown(const HeaderLevel& level, const DocBlock& b);
MarkdownBuilder renderDocSectionMarkdown(const HeaderLevel& level, const DocSection& s);
MarkdownBuilder renderDocBlockContents(const HeaderLevel& level, const DocBlock& b);
MarkdownBuilder renderContractContents(const ContractDoc& doc);
[[noreturn]] void raiseSmallSectionLevelError(const DocItem& kind);
// Trailing, then leading whitespace removed, one "\n" appended.
std::string finishMarkdownText(std::string_view text);

// ---- built-in kinds -----------------------------------------------------------------------------

// The untitled inlined kinds.
#define TARVEK_DOC_UNTITLED_INLINED                                                       \
  static constexpr DocItemPlacementKind placement = DocItemPlacementKind::DocItemInlined; \
  static std::optional<std::string> docItemSectionTitle() { return std::nullopt; }

struct DComment {
  std::string comment;
  TARVEK_DOC_UNTITLED_INLINED
  static constexpr const char* kindName = "DComment";
  static constexpr unsigned long docItemOrderNumber = 0;
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const DComment& d);
};
struct DGeneralInfoSection {
  SubDoc sub;
  TARVEK_DOC_UNTITLED_INLINED
  static constexpr const char* kindName = "DGeneralInfoSection";
  static constexpr unsigned long docItemOrderNumber = 1;
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel& l, const DGeneralInfoSection& d);
  static MarkdownBuilder docItemToContentsEntry(const HeaderLevel& l, const DGeneralInfoSection& d);
};
struct DName {
  std::string name;
  SubDoc sub;
  TARVEK_DOC_UNTITLED_INLINED
  static constexpr const char* kindName = "DName";
  static constexpr unsigned long docItemOrderNumber = 3;
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel& l, const DName& d);
  static MarkdownBuilder docItemToContentsEntry(const HeaderLevel& l, const DName& d);
};
struct DAnchor {
  Anchor anchor;
  TARVEK_DOC_UNTITLED_INLINED
  static constexpr const char* kindName = "DAnchor";
  static constexpr unsigned long docItemOrderNumber = 4;
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const DAnchor& d);
};
struct DDescription {
  MarkdownBuilder description;
  TARVEK_DOC_UNTITLED_INLINED
  static constexpr const char* kindName = "DDescription";
  static constexpr unsigned long docItemOrderNumber = 10;
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const DDescription& d);
};
// An empty table of contents is a placeholder that finalisation fills.
struct DToc {
  MarkdownBuilder toc;
  static constexpr DocItemPlacementKind placement = DocItemPlacementKind::DocItemInlined;
  static constexpr const char* kindName = "DToc";
  static constexpr unsigned long docItemOrderNumber = 11;
  static std::optional<std::string> docItemSectionTitle() { return "Table of contents"; }
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const DToc& d);
};
struct DConversionInfo {
  static constexpr DocItemPlacementKind placement = DocItemPlacementKind::DocItemInlined;
  static constexpr const char* kindName = "DConversionInfo";
  static constexpr unsigned long docItemOrderNumber = 15;
  static std::optional<std::string> docItemSectionTitle() {
    return "Quenda \u21c4 Michelson conversion";
  }
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const DConversionInfo&);
};

// ---- the source revision ------------------------------------------------------------------------

struct GitRepoSettings {
  std::function<std::string(const std::string& commitSha)> grsRevisionLink;
};
// The settings of this library's own repository.
GitRepoSettings libraryRepoSettings();

struct DGitRevisionInfo {
  GitRepoSettings dgrRepoSettings;
  std::string dgrCommitSha;
  std::string dgrCommitDate;
};
// Known, or a placeholder that finalisation fills.
struct DGitRevision {
  std::optional<DGitRevisionInfo> known;
  TARVEK_DOC_UNTITLED_INLINED
  static constexpr const char* kindName = "DGitRevision";
  static constexpr unsigned long docItemOrderNumber = 2;
  static MarkdownBuilder docItemToMarkdown(const HeaderLevel&, const DGitRevision& d);
};
inline DGitRevision DGitRevisionKnown(DGitRevisionInfo info) { return {std::move(info)}; }
inline DGitRevision DGitRevisionUnknown() { return {}; }
// The commit identifier and date fixed when this library was configured; unknown when either
// is absent.
DGitRevision gitRevisionAtBuild(const GitRepoSettings& settings);

#undef TARVEK_DOC_UNTITLED_INLINED

// ---- finalisation -------------------------------------------------------------------------------

// Replaces every item of kind A for which f gives an item by that item (of kind B). The item
// function owns what it uses: a value may keep it (a grouping applies it when it runs).
template <class A, class B, class V>
V updateItemsOfKind(const ContainsUpdateableDoc<V>& c,
                    const std::function<std::optional<B>(const A&)>& f, const V& v) {
  const DocItem* ka = &docItemOf<A>();
  return c.mapAllItems(
      [ka, f](const SomeDocItem& s) -> SomeDocItem {
        if (s.docItem == nullptr || s.docItem->docItemKindId() != ka->docItemKindId()) return s;
        std::optional<B> y = f(docItemValueAs<A>(s.item));
        if (!y) return s;
        return someDocItem<B>(std::move(*y));
      },
      v);
}
template <class V>
V fillRevisionPlaceholder(const ContainsUpdateableDoc<V>& c, const DGitRevision& r, const V& v) {
  return updateItemsOfKind<DGitRevision, DGitRevision, V>(
      c, [r](const DGitRevision& d) { return d.known ? std::nullopt : std::optional(r); }, v);
}
template <class V>
V fillTocPlaceholder(const ContainsUpdateableDoc<V>& c, const DToc& t, const V& v) {
  return updateItemsOfKind<DToc, DToc, V>(
      c, [t](const DToc& d) { return d.toc.empty() ? std::optional(t) : std::nullopt; }, v);
}
template <class V>
WithFinalizedDoc<V> finalizeDocumentation(const ContainsUpdateableDoc<V>& c, const DGitRevision& r,
                                          const V& v) {
  DToc toc{renderContractContents(c.containsDoc.collectDoc(v))};
  return WithFinalizedDoc<V>{fillTocPlaceholder(c, toc, fillRevisionPlaceholder(c, r, v))};
}
template <class V>
WithFinalizedDoc<V> finalizedUnchanged(V v) {
  return WithFinalizedDoc<V>{std::move(v)};
}

}  // namespace tarvek::michelson
