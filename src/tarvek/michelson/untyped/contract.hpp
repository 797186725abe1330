/*
 * Holds a contract as typed parts plus a separate map that remembers where each block stood.
 * contractFromBlocks takes blocks in written order, rejects repeats and gaps, and records their
 * positions; blocksInEntriesOrder goes the other way, running a callback per block and sorting the
 * results by those positions, which is how renderContract restores the written order. The
 * templates leave the op type open, so callers pass in the op renderer or the JSON list reader and
 * writer. Mapping functions change the ops and leave types and order alone.
 */
#pragma once
// Untyped contracts: block names and the order in which blocks were written, top-level blocks
// and their assembly, the contract record, its Michelson text, debug texts and JSON.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/michelson/untyped/view.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/show.hpp"
#include "tarvek/util/stable_sort.hpp"

namespace tarvek::michelson::untyped {

// ---- block names and order --------------------------------------------------------------------

struct EntryParameter {
  // With no fields, two values are always equal, so for the first three alternatives the variant
  // index alone decides how entries compare.
  friend auto operator<=>(const EntryParameter&, const EntryParameter&) = default;
};
struct EntryStorage {
  friend auto operator<=>(const EntryStorage&, const EntryStorage&) = default;
};
struct EntryCode {
  friend auto operator<=>(const EntryCode&, const EntryCode&) = default;
};
struct EntryView {
  // Part of the comparison, so views with different names are separate keys in an order.
  ViewName name;
  friend auto operator<=>(const EntryView&, const EntryView&) = default;
};
// Ordered by alternative, then views by name.
using Entry = std::variant<EntryParameter, EntryStorage, EntryCode, EntryView>;

using EntryPosition = std::uint64_t;
// All 64 bits set, the largest unsigned value. An ascending sort thus puts blocks without a
// position last with no special case.
inline constexpr EntryPosition missingEntryPosition = ~EntryPosition{0};

struct EntriesOrder {
  // Iterating this map follows the order of Entry, not the positions; for blocks in position order
  // use blocksInEntriesOrder.
  std::map<Entry, EntryPosition> unEntriesOrder;
  friend bool operator==(const EntriesOrder&, const EntriesOrder&) = default;
  friend auto operator<=>(const EntriesOrder&, const EntriesOrder&) = default;
};

const EntriesOrder& canonicalEntryPositions();
// Position i for the i-th entry; a repeated entry keeps its last position.
EntriesOrder entriesOrderFromList(const std::vector<Entry>& es);
// Gives missingEntryPosition when the order does not hold the entry.
EntryPosition entryPosition(const EntriesOrder& o, const Entry& e);

void showsPrec(std::string& out, int prec, const Entry& e);
void showsPrec(std::string& out, int prec, const EntriesOrder& o);

// "parameter", "storage", "code" or "view:<name>".
std::string entryKeyText(const Entry& e);
// The reader of member names: "Unexpected Entry value", or the view-name error text.
util::Expected<Entry, std::string> fromJSONKeyEntry(std::string_view t);
// The value form of an entry: {"tag": "EntryParameter"}, ..., {"tag": "EntryView", "contents":
// {"viewName": n}}; the direct encoding writes "tag" first.
util::Json toJSONEntry(const Entry& e);
void toEncodingEntry(std::string& out, const Entry& e);
util::Json toJSONListEntry(const std::vector<Entry>& es);
void toEncodingListEntry(std::string& out, const std::vector<Entry>& es);
util::Decoded<Entry> parseJSONEntry(const util::JsonCursor& c);
util::Decoded<std::vector<Entry>> parseJSONListEntry(const util::JsonCursor& c);

util::Json toJSONEntriesOrder(const EntriesOrder& o);
void toEncodingEntriesOrder(std::string& out, const EntriesOrder& o);
util::Decoded<EntriesOrder> parseJSONEntriesOrder(const util::JsonCursor& c);

// ---- the contract -----------------------------------------------------------------------------

template <class Op>
struct Contract {
  ParameterType contractParameter;
  Ty contractStorage;
  std::vector<Op> contractCode;
  // Takes part in equality: two contracts with the same blocks written in a different order are
  // not equal.
  EntriesOrder entriesOrder;
  ViewsSet<Op> contractViews;
  friend bool operator==(const Contract&, const Contract&) = default;
};

// Takes Op without using it in a field, as CBStorage does, so that all four block kinds fit into
// one ContractBlock for the same op type.
template <class Op>
struct CBParam {
  ParameterType param;
  friend bool operator==(const CBParam&, const CBParam&) = default;
};
template <class Op>
struct CBStorage {
  Ty storage;
  friend bool operator==(const CBStorage&, const CBStorage&) = default;
};
template <class Op>
struct CBCode {
  std::vector<Op> code;
  friend bool operator==(const CBCode&, const CBCode&) = default;
};
template <class Op>
struct CBView {
  View<Op> view;
  friend bool operator==(const CBView&, const CBView&) = default;
};
template <class Op>
using ContractBlock = std::variant<CBParam<Op>, CBStorage<Op>, CBCode<Op>, CBView<Op>>;

// A view is reduced to its name, so two views with one name yield equal entries even if their
// types or code differ. The alternatives of ContractBlock and Entry run in parallel, which the
// case numbers rely on.
template <class Op>
Entry blockEntry(const ContractBlock<Op>& b) {
  switch (b.index()) {
    case 0: return EntryParameter{};
    case 1: return EntryStorage{};
    case 2: return EntryCode{};
    default: return EntryView{std::get<3>(b).view.viewName};
  }
}

// The contract of the blocks, or nothing for a repeated block or a missing parameter, storage
// or code block.
template <class Op>
std::optional<Contract<Op>> contractFromBlocks(const std::vector<ContractBlock<Op>>& blocks) {
  // Kept in written order, because the positions are derived from it at the end; the duplicate
  // check therefore sorts a copy.
  std::vector<Entry> entries;
  entries.reserve(blocks.size());
  for (const auto& b : blocks) entries.push_back(blockEntry(b));
  std::vector<Entry> sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  // adjacent_find compares neighbours only, hence the sort. Parameter, code, storage, code sorts
  // to parameter, storage, code, code, and the equal pair at the end gives nothing back.
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return std::nullopt;
  // These point into `blocks`, which outlives them, so nothing is copied until the contract is
  // built. With repeats already ruled out, each is set at most once; null afterwards means the
  // block was missing.
  const ParameterType* p = nullptr;
  const Ty* s = nullptr;
  const std::vector<Op>* c = nullptr;
  std::vector<View<Op>> views;
  for (const auto& b : blocks) {
    if (const auto* x = std::get_if<CBParam<Op>>(&b)) p = &x->param;
    else if (const auto* y = std::get_if<CBStorage<Op>>(&b)) s = &y->storage;
    else if (const auto* z = std::get_if<CBCode<Op>>(&b)) c = &z->code;
    else views.push_back(std::get<CBView<Op>>(b).view);
  }
  if (p == nullptr || s == nullptr || c == nullptr) return std::nullopt;
  auto vs = viewsFromList(std::move(views));
  // Repeated view names have already returned above, so an error here means a broken invariant and
  // is thrown, not reported as an empty result.
  if (!vs) throw util::InternalError(buildViewsSetError(vs.error()));
  // Uses the unsorted entries: blocks written as storage, parameter, code get positions 0, 1 and 2
  // in that sequence. Every block has a position, as each one contributed an entry.
  return Contract<Op>{*p, *s, *c, entriesOrderFromList(entries), std::move(vs).value()};
}

// The results sorted by position, stably (equal positions keep their order).
template <class R>
std::vector<R> resultsInPositionOrder(std::vector<std::pair<EntryPosition, R>> items) {
  // Compares positions only, so R needs no ordering of its own. Stability matters because several
  // views may share missingEntryPosition and must keep the sequence they were added in.
  util::stableSort(items, [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<R> out;
  out.reserve(items.size());
  for (auto& it : items) out.push_back(std::move(it.second));
  return out;
}

// One result per block, in the order's positions (unsigned, stable: parameter, storage, code,
// then views by name on ties; blocks without a position last).
template <class Op, class R, class FP, class FS, class FC, class FV>
std::vector<R> blocksInEntriesOrder(const Contract<Op>& c, FP&& onParameter, FS&& onStorage,
                                    FC&& onCode, FV&& onView) {
  // The callbacks run in the fixed sequence parameter, storage, code, views, whatever the
  // positions say; only their results are sorted. A callback that writes straight to an output
  // would therefore ignore the order, so it should return its piece instead.
  std::vector<std::pair<EntryPosition, R>> items;
  const EntriesOrder& o = c.entriesOrder;
  items.emplace_back(entryPosition(o, EntryParameter{}), onParameter(c.contractParameter));
  items.emplace_back(entryPosition(o, EntryStorage{}), onStorage(c.contractStorage));
  items.emplace_back(entryPosition(o, EntryCode{}), onCode(c.contractCode));
  for (const auto& [name, v] : c.contractViews.unViewsSet)
    items.emplace_back(entryPosition(o, EntryView{name}), onView(v));
  // With code at 0, parameter at 1 and storage absent from the order, the results come out as
  // code, parameter, storage.
  return resultsInPositionOrder(std::move(items));
}

// ---- mapping ----------------------------------------------------------------------------------

template <class Op2, class Op, class F>
Contract<Op2> fmapContract(F&& f, const Contract<Op>& c) {
  // The views are mapped here, before the loop below reaches the contract's own code, so an f with
  // state meets the view ops first. It is passed on without forwarding because it is still needed
  // afterwards. The order is copied unchanged, since mapping ops neither adds nor renames a block.
  Contract<Op2> r{c.contractParameter, c.contractStorage, {}, c.entriesOrder,
                  fmapViewsSet<Op2>(f, c.contractViews)};
  r.contractCode.reserve(c.contractCode.size());
  for (const Op& op : c.contractCode) r.contractCode.push_back(f(op));
  return r;
}
template <class Op2, class Op>
Contract<Op2> replaceContractOps(const Op2& x, const Contract<Op>& c) {
  // Keeps the length of the code: three ops become three copies of x, and empty code stays empty.
  return Contract<Op2>{c.contractParameter, c.contractStorage,
                       std::vector<Op2>(c.contractCode.size(), x), c.entriesOrder,
                       replaceViewsSetCode(x, c.contractViews)};
}
template <class Op2, class Op, class F>
ContractBlock<Op2> fmapContractBlock(F&& f, const ContractBlock<Op>& b) {
  switch (b.index()) {
    // Parameter and storage blocks hold no ops but must still be rebuilt, because CBParam<Op> and
    // CBParam<Op2> are different types.
    case 0: return CBParam<Op2>{std::get<0>(b).param};
    case 1: return CBStorage<Op2>{std::get<1>(b).storage};
    case 2: {
      std::vector<Op2> code;
      for (const Op& op : std::get<2>(b).code) code.push_back(f(op));
      return CBCode<Op2>{std::move(code)};
    }
    default: return CBView<Op2>{fmapView<Op2>(f, std::get<3>(b).view)};
  }
}
template <class Op2, class Op>
ContractBlock<Op2> replaceContractBlockOps(const Op2& x, const ContractBlock<Op>& b) {
  // Holding x by reference is enough, as the lambda is used only during this call.
  return fmapContractBlock<Op2>([&x](const Op&) { return x; }, b);
}

// ---- Michelson text ---------------------------------------------------------------------------

util::Doc renderParameterBlock(const ParameterType& p);
// Renders the type with its own annotation and ends the block with a semicolon.
util::Doc renderStorageBlock(const Ty& t);
// "{  };" for an empty list document, else "{ " list " };".
util::Doc codeBraces(util::Doc list);
// Takes the code as a finished document, which lets the layout of a view stay independent of the
// op type.
util::Doc renderViewBlockWith(const ViewName& name, const Ty& arg, const Ty& ret, util::Doc list);

template <class R, class Op>
util::Doc renderCodeBlock(const R& r, const std::vector<Op>& code) {
  // `r` is handed through untouched to renderOpsList; the braces and closing semicolon come from
  // codeBraces.
  return util::catSpace(util::text("code"), codeBraces(util::renderOpsList(r, false, code)));
}
template <class R, class Op>
util::Doc renderViewBlock(const R& r, const View<Op>& v) {
  return renderViewBlockWith(v.viewName, v.viewArgument, v.viewReturn,
                             util::renderOpsList(r, false, v.viewCode));
}

// The blocks in their order, one per line (not grouped).
template <class R, class Op>
util::Doc renderContract(const R& r, const Contract<Op>& c) {
  // The op renderer is held by reference in the last two lambdas, which is sound because all
  // callbacks finish before blocksInEntriesOrder returns. The result type has to be named, as it
  // cannot be deduced from the callbacks.
  auto docs = blocksInEntriesOrder<Op, util::Doc>(
      c, [](const ParameterType& p) { return renderParameterBlock(p); },
      [](const Ty& t) { return renderStorageBlock(t); },
      [&r](const std::vector<Op>& code) { return renderCodeBlock(r, code); },
      [&r](const View<Op>& v) { return renderViewBlock(r, v); });
  return util::vcat(docs);
}

// "parameter", "storage", "code" or `view "<name>"`.
template <class Op>
std::string buildContractBlock(const ContractBlock<Op>& b) {
  switch (b.index()) {
    case 0: return "parameter";
    case 1: return "storage";
    case 2: return "code";
    // Quotes the name as the Michelson text does, unlike entryKeyText, which writes view:<name>
    // for use as a JSON key.
    default: return "view \"" + std::get<3>(b).view.viewName.unViewName + "\"";
  }
}

// ---- debug texts ------------------------------------------------------------------------------

template <class Op>
void showsPrec(std::string& out, int prec, const Contract<Op>& c) {
  // Each label repeats the name of the field it shows, so renaming a field means changing its
  // label here too.
  util::showRecord(out, prec, "Contract", util::field("contractParameter", c.contractParameter),
                   util::field("contractStorage", c.contractStorage),
                   util::field("contractCode", c.contractCode),
                   util::field("entriesOrder", c.entriesOrder),
                   util::field("contractViews", c.contractViews));
}
template <class Op>
void showsPrec(std::string& out, int prec, const CBParam<Op>& b) {
  util::showCon(out, prec, "CBParam", b.param);
}
template <class Op>
void showsPrec(std::string& out, int prec, const CBStorage<Op>& b) {
  util::showCon(out, prec, "CBStorage", b.storage);
}
template <class Op>
void showsPrec(std::string& out, int prec, const CBCode<Op>& b) {
  util::showCon(out, prec, "CBCode", b.code);
}
template <class Op>
void showsPrec(std::string& out, int prec, const CBView<Op>& b) {
  util::showCon(out, prec, "CBView", b.view);
}
template <class Op>
void showsPrec(std::string& out, int prec, const ContractBlock<Op>& b) {
  // Shows the held block directly, with no constructor for the variant around it, and passes the
  // precedence on unchanged.
  std::visit([&](const auto& x) { showsPrec(out, prec, x); }, b);
}

// ---- JSON -------------------------------------------------------------------------------------

inline constexpr std::string_view contractTypeName = "Tarvek.Michelson.Untyped.Contract.Contract'";

// `opList` writes a list of ops (Json(const std::vector<Op>&), or void(std::string&, ...)).
template <class Op, class L>
util::Json toJSONContract(const Contract<Op>& c, L&& opList) {
  // The key names are shared by hand with toEncodingContract and parseJSONContract; a change in
  // one must be made in all three. `opList` is used for the contract's code and again for the
  // views, so it must bear repeated calls.
  return util::Json::record({{"parameter", toJSONParameterType(c.contractParameter)},
                             {"storage", toJSONTy(c.contractStorage)},
                             {"code", opList(c.contractCode)},
                             {"order", toJSONEntriesOrder(c.entriesOrder)},
                             {"views", toJSONViewsSet(c.contractViews, opList)}});
}
template <class Op, class L>
void toEncodingContract(std::string& out, const Contract<Op>& c, L&& opList) {
  // Commas and keys are written as fixed text between the parts, so each nested writer must append
  // exactly one complete JSON value. The members come in the sequence parameter, storage, code,
  // order, views.
  out += "{\"parameter\":";
  toEncodingParameterType(out, c.contractParameter);
  out += ",\"storage\":";
  toEncodingTy(out, c.contractStorage);
  out += ",\"code\":";
  // This form of `opList` appends to `out`, whereas the one for toJSONContract returns a value.
  opList(out, c.contractCode);
  out += ",\"order\":";
  toEncodingEntriesOrder(out, c.entriesOrder);
  out += ",\"views\":";
  toEncodingViewsSet(out, c.contractViews, opList);
  out += '}';
}
// `opList(cursor)` reads a list of ops.
template <class Op, class L>
util::Decoded<Contract<Op>> parseJSONContract(const util::JsonCursor& c, L&& opList) {
  const util::RecordName name{"Contract", contractTypeName};
  // Each step returns its error at once, so a contract with several bad fields reports the first
  // in this reading sequence.
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  auto p = util::recordField(c, name, "parameter", parseJSONParameterType);
  if (!p) return util::Unexpected(std::move(p).error());
  auto s = util::recordField(c, name, "storage", parseJSONTy);
  if (!s) return util::Unexpected(std::move(s).error());
  auto code = util::recordField(c, name, "code", opList);
  if (!code) return util::Unexpected(std::move(code).error());
  // Read independently of the views and not compared with them. A view the order lacks is placed
  // last by blocksInEntriesOrder, and a position for a view the contract does not have is never
  // looked up.
  auto o = util::recordField(c, name, "order", parseJSONEntriesOrder);
  if (!o) return util::Unexpected(std::move(o).error());
  // The wrapper gives parseJSONViewsSet the one-argument shape recordField calls, adding the same
  // op reader already used for "code".
  auto v = util::recordField(c, name, "views", [&](const util::JsonCursor& k) {
    return parseJSONViewsSet<Op>(k, opList);
  });
  if (!v) return util::Unexpected(std::move(v).error());
  // The values are moved out only here, after all five reads have succeeded, so no partly filled
  // contract is ever returned.
  return Contract<Op>{std::move(p).value(), std::move(s).value(), std::move(code).value(),
                      std::move(o).value(), std::move(v).value()};
}

}  // namespace tarvek::michelson::untyped
