/*
 * Models a contract view as a name, two types and a list of instructions of some type Op, and
 * keeps views in an ordered map keyed by name. insertView and viewsFromList take each key from the
 * view itself and refuse a repeated one, while UnsafeViewsSet and parseJSONViewsSet store the keys
 * they are given. The mapping functions change the instruction type and keep everything else. The
 * JSON functions get the reader or writer for the instruction list from the caller, so nothing
 * here depends on how Op is encoded.
 */
#pragma once
// Untyped on-chain views and the view set of a contract (keyed by view name).

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::untyped {

using internal::ViewName;

template <class Op>
struct View {
  ViewName viewName;
  Ty viewArgument;
  Ty viewReturn;
  std::vector<Op> viewCode;
  // Where the code's braces open, when it was parsed: where code with no instruction stands. No
  // part of the view's value (equality, printing).
  std::optional<SrcPos> viewCodeAt = std::nullopt;
  // Written by hand so that viewCodeAt stays out: equal views parsed at different places compare
  // equal. A new field that belongs to the value has to be added here as well.
  friend bool operator==(const View& a, const View& b) {
    return a.viewName == b.viewName && a.viewArgument == b.viewArgument && a.viewReturn == b.viewReturn && a.viewCode == b.viewCode;
  }
};

template <class Op>
struct ViewsSet {
  // The name is stored twice, as the key and inside the view. Lookup, ordering and the JSON member
  // names go by the key.
  std::map<ViewName, View<Op>> unViewsSet;
  // Written out: a defaulted one is checked where the class is made, before Op is complete.
  friend bool operator==(const ViewsSet& a, const ViewsSet& b) { return a.unViewsSet == b.unViewsSet; }

  bool empty() const { return unViewsSet.empty(); }
  std::size_t size() const { return unViewsSet.size(); }
  // The views in ascending name order.
  std::vector<View<Op>> toList() const {
    std::vector<View<Op>> out;
    out.reserve(unViewsSet.size());
    for (const auto& [k, v] : unViewsSet) out.push_back(v);
    return out;
  }
};

// The caller answers for the map: whether each key equals its view's viewName is not looked at
// here.
template <class Op>
ViewsSet<Op> UnsafeViewsSet(std::map<ViewName, View<Op>> m) {
  return ViewsSet<Op>{std::move(m)};
}

struct DuplicatedViewName {
  ViewName name;
  friend bool operator==(const DuplicatedViewName&, const DuplicatedViewName&) = default;
};
using ViewsSetError = DuplicatedViewName;

// "Duplicated view name '<name>'".
std::string buildViewsSetError(const ViewsSetError& e);
void showsPrec(std::string& out, int prec, const ViewsSetError& e);

// The set is taken by value, so the caller's own set is unchanged unless it was moved in. On a
// duplicate the stored view is not replaced, and the error carries the name alone, so a set that
// was moved in is gone.
template <class Op>
util::Expected<ViewsSet<Op>, ViewsSetError> insertView(View<Op> v, ViewsSet<Op> s) {
  if (s.unViewsSet.count(v.viewName)) return util::makeUnexpected(DuplicatedViewName{v.viewName});
  // The name is needed both as key and inside the view, so it is copied before v is moved from.
  ViewName k = v.viewName;
  s.unViewsSet.emplace(std::move(k), std::move(v));
  return s;
}

// The views added one by one; a repeated name is refused.
template <class Op>
util::Expected<ViewsSet<Op>, ViewsSetError> viewsFromList(std::vector<View<Op>> vs) {
  ViewsSet<Op> s;
  for (View<Op>& v : vs) {
    // Stops at the first repeat: for the names a, b, a the third view yields the error for a, and
    // the views gathered so far are dropped.
    if (s.unViewsSet.count(v.viewName)) return util::makeUnexpected(DuplicatedViewName{v.viewName});
    ViewName k = v.viewName;
    s.unViewsSet.emplace(std::move(k), std::move(v));
  }
  return s;
}
template <class Op>
util::Expected<ViewsSet<Op>, ViewsSetError> mkViewsSet(std::vector<View<Op>> vs) {
  return viewsFromList(std::move(vs));
}

// Returns null when the name is absent. Otherwise the pointer leads into the set's map: it stays
// good while other views are added, but not after the set is destroyed or that entry is erased.
template <class Op>
const View<Op>* viewByName(const ViewName& n, const ViewsSet<Op>& s) {
  auto it = s.unViewsSet.find(n);
  return it == s.unViewsSet.end() ? nullptr : &it->second;
}
template <class Op>
const View<Op>* findViewByName(const ViewName& n, const ViewsSet<Op>& s) {
  return viewByName(n, s);
}

template <class Op>
std::set<ViewName> viewNamesOf(const ViewsSet<Op>& s) {
  std::set<ViewName> out;
  for (const auto& [k, v] : s.unViewsSet) out.insert(k);
  return out;
}

// ---- mapping ----------------------------------------------------------------------------------

template <class Op2, class Op, class F>
View<Op2> fmapView(F&& f, const View<Op>& v) {
  // The code starts empty and is filled in order by f. The position is carried over because a view
  // with no instructions still needs it after mapping.
  View<Op2> r{v.viewName, v.viewArgument, v.viewReturn, {}, v.viewCodeAt};
  r.viewCode.reserve(v.viewCode.size());
  for (const Op& op : v.viewCode) r.viewCode.push_back(f(op));
  return r;
}
// Keeps the number of instructions: three become three copies of x, and empty code stays empty.
template <class Op2, class Op>
View<Op2> replaceViewCode(const Op2& x, const View<Op>& v) {
  return View<Op2>{v.viewName, v.viewArgument, v.viewReturn, std::vector<Op2>(v.viewCode.size(), x), v.viewCodeAt};
}
template <class Op2, class Op, class F>
ViewsSet<Op2> fmapViewsSet(F&& f, const ViewsSet<Op>& s) {
  ViewsSet<Op2> r;
  // f is passed on without forwarding because it is used again for the next view; moving it would
  // leave later views with a spent function.
  for (const auto& [k, v] : s.unViewsSet) r.unViewsSet.emplace(k, fmapView<Op2>(f, v));
  return r;
}
template <class Op2, class Op>
ViewsSet<Op2> replaceViewsSetCode(const Op2& x, const ViewsSet<Op>& s) {
  ViewsSet<Op2> r;
  for (const auto& [k, v] : s.unViewsSet) r.unViewsSet.emplace(k, replaceViewCode(x, v));
  return r;
}

// ---- debug texts ------------------------------------------------------------------------------

template <class Op>
void showsPrec(std::string& out, int prec, const View<Op>& v) {
  util::showRecord(out, prec, "View", util::field("viewName", v.viewName),
                   util::field("viewArgument", v.viewArgument),
                   util::field("viewReturn", v.viewReturn), util::field("viewCode", v.viewCode));
}
template <class Op>
void showsPrec(std::string& out, int prec, const ViewsSet<Op>& s) {
  util::showRecord(out, prec, "UnsafeViewsSet", util::field("unViewsSet", s.unViewsSet));
}

// ---- JSON -------------------------------------------------------------------------------------

// {"viewName": text}, read without the name check.
util::Json toJSONViewNameObject(const ViewName& n);
void toEncodingViewNameObject(std::string& out, const ViewName& n);
util::Decoded<ViewName> parseJSONViewNameObject(const util::JsonCursor& c);

inline constexpr std::string_view viewTypeName = "Tarvek.Michelson.Untyped.View.View'";

// `opList` writes a list of ops: Json(const std::vector<Op>&) for the document form,
// void(std::string&, const std::vector<Op>&) for the direct form.
template <class Op, class L>
util::Json toJSONView(const View<Op>& v, L&& opList) {
  return util::Json::record({{"name", toJSONViewNameObject(v.viewName)},
                             {"argument", toJSONTy(v.viewArgument)},
                             {"return", toJSONTy(v.viewReturn)},
                             {"code", opList(v.viewCode)}});
}
// Field names and their order repeat those listed in toJSONView, and parseJSONView looks the same
// names up, so the three have to change together.
template <class Op, class L>
void toEncodingView(std::string& out, const View<Op>& v, L&& opList) {
  out += "{\"name\":";
  toEncodingViewNameObject(out, v.viewName);
  out += ",\"argument\":";
  toEncodingTy(out, v.viewArgument);
  out += ",\"return\":";
  toEncodingTy(out, v.viewReturn);
  out += ",\"code\":";
  opList(out, v.viewCode);
  out += '}';
}
// Members keyed by view name, in name order.
template <class Op, class L>
util::Json toJSONViewsSet(const ViewsSet<Op>& s, L&& opList) {
  std::vector<util::JsonMember> ms;
  for (const auto& [k, v] : s.unViewsSet) ms.emplace_back(k.unViewName, toJSONView(v, opList));
  return util::Json::object(std::move(ms));
}
template <class Op, class L>
void toEncodingViewsSet(std::string& out, const ViewsSet<Op>& s, L&& opList) {
  out += '{';
  bool first = true;
  for (const auto& [k, v] : s.unViewsSet) {
    // The comma goes before each member but the first, so an empty set gives {}.
    if (!first) out += ',';
    first = false;
    // View names are data and go through the string writer, unlike the fixed field names in
    // toEncodingView, which are appended as they are.
    util::writeJsonString(out, k.unViewName);
    out += ':';
    toEncodingView(out, v, opList);
  }
  out += '}';
}

// `opList(cursor)` reads a list of ops.
template <class Op, class L>
util::Decoded<View<Op>> parseJSONView(const util::JsonCursor& c, L&& opList) {
  const util::RecordName name{"View", viewTypeName};
  // The value is checked to be an object before its fields are read; then the first field that
  // fails decides the error.
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  auto n = util::recordField(c, name, "name", parseJSONViewNameObject);
  if (!n) return util::Unexpected(std::move(n).error());
  auto a = util::recordField(c, name, "argument", parseJSONTy);
  if (!a) return util::Unexpected(std::move(a).error());
  auto r = util::recordField(c, name, "return", parseJSONTy);
  if (!r) return util::Unexpected(std::move(r).error());
  auto code = util::recordField(c, name, "code", opList);
  if (!code) return util::Unexpected(std::move(code).error());
  // viewCodeAt keeps its default of nullopt, as the JSON form has no source position.
  return View<Op>{std::move(n).value(), std::move(a).value(), std::move(r).value(),
                  std::move(code).value()};
}
template <class Op, class L>
util::Decoded<std::vector<View<Op>>> parseJSONListView(const util::JsonCursor& c, L&& opList) {
  // A repeated name is not refused here; viewsFromList does that when the list becomes a set.
  return util::readList(c, [&](const util::JsonCursor& e) { return parseJSONView<Op>(e, opList); });
}
// An object of views keyed by name, taken as it is (keys are not checked against the names).
template <class Op, class L>
util::Decoded<ViewsSet<Op>> parseJSONViewsSet(const util::JsonCursor& c, L&& opList) {
  ViewsSet<Op> s;
  auto r = util::forEachMember(c, "Map", [&](const std::string& key, const util::JsonCursor& m)
                                             -> util::Decoded<void> {
    auto v = parseJSONView<Op>(m, opList);
    if (!v) return util::Unexpected(std::move(v).error());
    // A member keyed "a" whose view calls itself "b" is stored, and later found, under "a".
    // emplace does not overwrite, so if a key came twice the first view would stay.
    s.unViewsSet.emplace(ViewName{key}, std::move(v).value());
    return {};
  });
  if (!r) return util::Unexpected(std::move(r).error());
  return s;
}

}  // namespace tarvek::michelson::untyped
