/*
 * Turns block names, block positions and the non-generic parts of a contract into debug text, JSON
 * and Michelson text, and reads the JSON forms back. An entry has two JSON shapes: a tagged object
 * when it stands as a value, and a plain string key when it names a position in an order. For the
 * same data there is a tree-building writer and a direct string writer, which have to agree on
 * tags and keys. The Michelson functions build documents for single blocks, and the header's
 * templates supply the rendered op lists and put the blocks in order.
 */
#include "tarvek/michelson/untyped/contract.hpp"

namespace tarvek::michelson::untyped {

using util::Doc;
using util::Json;
using util::JsonCursor;

// ---- block order ------------------------------------------------------------------------------

const EntriesOrder& canonicalEntryPositions() {
  // Built on the first call and shared afterwards. Views have no place here, so entryPosition
  // gives them missingEntryPosition and they sort after the code block.
  static const EntriesOrder o{{{EntryParameter{}, 0}, {EntryStorage{}, 1}, {EntryCode{}, 2}}};
  return o;
}

EntriesOrder entriesOrderFromList(const std::vector<Entry>& es) {
  EntriesOrder o;
  // Plain assignment lets a later index overwrite an earlier one: for code, parameter, code the
  // result is code 2, parameter 1, and position 0 belongs to nobody. Gaps do no harm, since
  // positions are only compared with each other.
  for (std::size_t i = 0; i < es.size(); ++i) o.unEntriesOrder[es[i]] = i;
  return o;
}

EntryPosition entryPosition(const EntriesOrder& o, const Entry& e) {
  auto it = o.unEntriesOrder.find(e);
  // An absent entry is not an error; it gets the largest position and so sorts behind the placed
  // ones.
  return it == o.unEntriesOrder.end() ? missingEntryPosition : it->second;
}

void showsPrec(std::string& out, int prec, const Entry& e) {
  // The case numbers are the places of the alternatives in the Entry variant. Reordering that
  // variant would silently break this switch, entryKeyText, the tag list and the JSON code below.
  switch (e.index()) {
    case 0: out += "EntryParameter"; break;
    case 1: out += "EntryStorage"; break;
    case 2: out += "EntryCode"; break;
    default: util::showCon(out, prec, "EntryView", std::get<3>(e).name); break;
  }
}

void showsPrec(std::string& out, int prec, const EntriesOrder& o) {
  util::showRecord(out, prec, "EntriesOrder", util::field("unEntriesOrder", o.unEntriesOrder));
}

std::string entryKeyText(const Entry& e) {
  switch (e.index()) {
    case 0: return "parameter";
    case 1: return "storage";
    case 2: return "code";
    // The prefix keeps a view that is itself named "code" apart from the code block: its key is
    // "view:code".
    default: return "view:" + std::get<3>(e).name.unViewName;
  }
}

util::Expected<Entry, std::string> fromJSONKeyEntry(std::string_view t) {
  if (t == "parameter") return Entry(EntryParameter{});
  if (t == "storage") return Entry(EntryStorage{});
  if (t == "code") return Entry(EntryCode{});
  // On text shorter than five characters substr just returns what there is, so "view" fails the
  // comparison and ends in the general error. The bare key "view:" does match and hands an empty
  // name to mkViewName.
  if (t.substr(0, 5) == "view:") {
    auto n = internal::mkViewName(t.substr(5));
    if (!n) return util::makeUnexpected(internal::renderBadViewNameError(n.error()));
    return Entry(EntryView{std::move(n).value()});
  }
  return util::makeUnexpected(std::string("Unexpected Entry value"));
}

namespace {
constexpr std::string_view entryTypeName = "Tarvek.Michelson.Untyped.Contract.Entry";
const std::vector<std::string_view>& entryTags() {
  // The order must follow the Entry variant: toEncodingEntry picks a tag by the variant index, and
  // parseJSONEntry switches on the tag's place in this list.
  static const std::vector<std::string_view> tags{"EntryParameter", "EntryStorage", "EntryCode", "EntryView"};
  return tags;
}
}  // namespace

Json toJSONEntry(const Entry& e) {
  // The three nameless entries have fixed JSON, so it is built once and picked by variant index;
  // the bound of 3 below keeps views out of this array.
  static const Json plain[] = {Json::object({{"tag", Json("EntryParameter")}}),
                               Json::object({{"tag", Json("EntryStorage")}}),
                               Json::object({{"tag", Json("EntryCode")}})};
  if (e.index() < 3) return plain[e.index()];
  return Json::object({{"tag", Json("EntryView")}, {"contents", internal::toJSONViewName(std::get<3>(e).name)}});
}

void toEncodingEntry(std::string& out, const Entry& e) {
  out += "{\"tag\":";
  util::writeJsonString(out, entryTags()[e.index()]);
  // Only views carry "contents"; the other three entries close the object right after the tag.
  if (const auto* v = std::get_if<EntryView>(&e)) {
    out += ",\"contents\":";
    internal::toEncodingViewName(out, v->name);
  }
  out += '}';
}

Json toJSONListEntry(const std::vector<Entry>& es) {
  util::JsonArray a;
  a.reserve(es.size());
  for (const auto& e : es) a.push_back(toJSONEntry(e));
  return Json(std::move(a));
}

void toEncodingListEntry(std::string& out, const std::vector<Entry>& es) {
  out += '[';
  for (std::size_t i = 0; i < es.size(); ++i) {
    if (i > 0) out += ',';
    toEncodingEntry(out, es[i]);
  }
  out += ']';
}

util::Decoded<Entry> parseJSONEntry(const JsonCursor& c) {
  auto tag = util::readTag(c, entryTypeName, entryTags());
  if (!tag) return util::Unexpected(std::move(tag).error());
  switch (tag.value()) {
    case 0: return Entry(EntryParameter{});
    case 1: return Entry(EntryStorage{});
    case 2: return Entry(EntryCode{});
    // What remains is the view tag, whose name has to be read from "contents" below.
    default: break;
  }
  return util::readContents(c, [](const JsonCursor& k) -> util::Decoded<Entry> {
    auto n = internal::parseJSONViewName(k);
    if (!n) return util::Unexpected(std::move(n).error());
    return Entry(EntryView{std::move(n).value()});
  });
}

util::Decoded<std::vector<Entry>> parseJSONListEntry(const JsonCursor& c) { return util::readList(c, parseJSONEntry); }

Json toJSONEntriesOrder(const EntriesOrder& o) {
  std::vector<util::JsonMember> ms;
  // Members come in the map's key order (parameter, storage, code, then views by name), not by
  // position. The canonical order becomes {"parameter":0,"storage":1,"code":2}.
  for (const auto& [e, pos] : o.unEntriesOrder) ms.emplace_back(entryKeyText(e), Json(pos));
  return Json::object(std::move(ms));
}

void toEncodingEntriesOrder(std::string& out, const EntriesOrder& o) {
  out += '{';
  bool first = true;
  for (const auto& [e, pos] : o.unEntriesOrder) {
    // The comma goes before each member but the first, so an empty order gives "{}".
    if (!first) out += ',';
    first = false;
    util::writeJsonString(out, entryKeyText(e));
    out += ':';
    out += std::to_string(pos);
  }
  out += '}';
}

util::Decoded<EntriesOrder> parseJSONEntriesOrder(const JsonCursor& c) {
  EntriesOrder o;
  auto r = util::forEachMember(c, "Map", [&](const std::string& key, const JsonCursor& m)
                                             -> util::Decoded<void> {
    auto e = fromJSONKeyEntry(key);
    // A bad key is reported through the member's own cursor, as the key text has no cursor of its
    // own.
    if (!e) return m.fail(e.error());
    auto pos = util::readWord64(m);
    if (!pos) return util::Unexpected(std::move(pos).error());
    // Positions are taken as they come, with no demand that they be distinct or without gaps;
    // blocksInEntriesOrder settles ties by its stable sort.
    o.unEntriesOrder[std::move(e).value()] = pos.value();
    return {};
  });
  if (!r) return util::Unexpected(std::move(r).error());
  return o;
}

// ---- Michelson text ---------------------------------------------------------------------------

Doc renderParameterBlock(const ParameterType& p) {
  AnnotationSet anns;
  // The type's own annotation and the root annotation are held outside p.ty.t, so they must be
  // handed to renderType separately: the first as a type annotation, the second as a field
  // annotation.
  anns.asTypes = {p.ty.ann};
  anns.asFields = {p.rootAnn};
  return util::catSpace(util::text("parameter"), renderType(p.ty.t, true, anns) + util::semi());
}

Doc renderStorageBlock(const Ty& t) {
  // Storage has no root annotation, so the set holds just the type's own one.
  return util::catSpace(util::text("storage"),
                        renderType(t.t, true, annotationSetOfOne(t.ann)) + util::semi());
}

Doc codeBraces(Doc list) {
  if (list.isEmpty()) return util::text("{  };");
  return util::text("{ ") + std::move(list) + util::text(" };");
}

Doc renderViewBlockWith(const ViewName& name, const Ty& arg, const Ty& ret, Doc list) {
  // Name, argument type and return type form a group of their own, apart from the outer group that
  // joins the header to the code.
  Doc header = util::group(util::vsep({util::text("\"" + name.unViewName + "\""),
                                       renderType(arg.t, true, annotationSetOfOne(arg.ann)),
                                       renderType(ret.t, true, annotationSetOfOne(ret.ann))}));
  Doc body = util::align(util::catLine(std::move(header), codeBraces(std::move(list))));
  return util::group(util::catSpace(util::text("view"), std::move(body)));
}

// ---- views ------------------------------------------------------------------------------------

std::string buildViewsSetError(const ViewsSetError& e) {
  // Also serves as the message of the internal error thrown by contractFromBlocks.
  return "Duplicated view name '" + e.name.unViewName + "'";
}

void showsPrec(std::string& out, int prec, const ViewsSetError& e) {
  util::showCon(out, prec, "DuplicatedViewName", e.name);
}

Json toJSONViewNameObject(const ViewName& n) {
  return Json::object({{"viewName", Json(n.unViewName)}});
}

void toEncodingViewNameObject(std::string& out, const ViewName& n) {
  out += "{\"viewName\":";
  util::writeJsonString(out, n.unViewName);
  out += '}';
}

util::Decoded<ViewName> parseJSONViewNameObject(const JsonCursor& c) {
  const util::RecordName name{"UnsafeViewName", "Tarvek.Michelson.Internal.ViewName.ViewName"};
  // The object check comes first, so the field lookup below works on a value already accepted as a
  // record.
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  auto t = util::recordField(c, name, "viewName", util::readStrictText);
  if (!t) return util::Unexpected(std::move(t).error());
  return ViewName{std::move(t).value()};
}

}  // namespace tarvek::michelson::untyped
