#pragma once
// The views of a contract by unique name: an ordered map from view name to view, built and
// extended with a duplicate check, looked up by name, written to and read from a JSON object.
// Generic over the view type (untyped views, typed views with hidden types).

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::internal {

// A name occurs twice.
struct DuplicatedViewName {
  ViewName name;
  friend bool operator==(const DuplicatedViewName&, const DuplicatedViewName&) = default;
};
using ViewsSetError = DuplicatedViewName;

// "Duplicated view name '<name>'".
std::string renderViewsSetError(const ViewsSetError& e);
void buildViewsSetError(std::string& out, const ViewsSetError& e);
// DuplicatedViewName (UnsafeViewName {unViewName = "..."})
void showsPrec(std::string& out, int prec, const ViewsSetError& e);

// Views visit in ascending name order (plain byte order of the names).
template <class V>
struct ViewsSetF {
  std::map<ViewName, V> unViewsSetF;

  bool empty() const { return unViewsSetF.empty(); }
  std::size_t size() const { return unViewsSetF.size(); }
  auto begin() const { return unViewsSetF.begin(); }
  auto end() const { return unViewsSetF.end(); }

  friend bool operator==(const ViewsSetF&, const ViewsSetF&) = default;
};

template <class V>
ViewsSetF<V> noViews() {
  return {};
}

// Every view under its name; the least repeated name fails.
template <class V, class NameOf>
util::Expected<ViewsSetF<V>, ViewsSetError> viewsSetFromList(NameOf&& nameOf, std::vector<V> views) {
  std::vector<ViewName> names;
  names.reserve(views.size());
  for (const V& v : views) names.push_back(nameOf(v));
  std::vector<ViewName> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i] == sorted[i - 1]) return util::Unexpected(ViewsSetError{sorted[i]});
  ViewsSetF<V> out;
  for (std::size_t i = 0; i < views.size(); ++i) out.unViewsSetF.emplace(std::move(names[i]), std::move(views[i]));
  return out;
}

// The set with the view added; a name already present fails.
template <class V, class NameOf>
util::Expected<ViewsSetF<V>, ViewsSetError> insertUniqueView(NameOf&& nameOf, V view, ViewsSetF<V> set) {
  ViewName n = nameOf(view);
  if (set.unViewsSetF.count(n) != 0) return util::Unexpected(ViewsSetError{std::move(n)});
  set.unViewsSetF.emplace(std::move(n), std::move(view));
  return set;
}

template <class V>
const V* findViewByName(const ViewName& n, const ViewsSetF<V>& set) {
  auto it = set.unViewsSetF.find(n);
  return it == set.unViewsSetF.end() ? nullptr : &it->second;
}

template <class V>
std::set<ViewName> viewNamesOf(const ViewsSetF<V>& set) {
  std::set<ViewName> out;
  for (const auto& [n, v] : set.unViewsSetF) out.insert(out.end(), n);
  return out;
}

template <class V>
std::vector<V> viewsOf(const ViewsSetF<V>& set) {
  std::vector<V> out;
  out.reserve(set.size());
  for (const auto& [n, v] : set.unViewsSetF) out.push_back(v);
  return out;
}

template <class V, class F>
auto mapViews(F&& f, const ViewsSetF<V>& set) -> ViewsSetF<std::invoke_result_t<F&, const V&>> {
  ViewsSetF<std::invoke_result_t<F&, const V&>> out;
  for (const auto& [n, v] : set.unViewsSetF) out.unViewsSetF.emplace_hint(out.unViewsSetF.end(), n, f(v));
  return out;
}

template <class W, class V>
ViewsSetF<W> replaceViews(const W& w, const ViewsSetF<V>& set) {
  return mapViews([&](const V&) { return w; }, set);
}

// ViewsSetF {unViewsSetF = fromList [(name,view),..]}
template <class V>
void showsPrec(std::string& out, int prec, const ViewsSetF<V>& set) {
  util::showRecord(out, prec, "ViewsSetF", util::field("unViewsSetF", set.unViewsSetF));
}

// {"name": view, ...}; `write(const V&) -> Json`.
template <class V, class W>
util::Json toJSONViewsSet(const ViewsSetF<V>& set, W&& write) {
  std::vector<util::JsonMember> members;
  members.reserve(set.size());
  for (const auto& [n, v] : set.unViewsSetF) members.emplace_back(n.unViewName, write(v));
  return util::Json::object(std::move(members));
}

// An object whose keys pass the view-name check; `read(JsonCursor) -> Decoded<V>`.
template <class V, class R>
util::Decoded<ViewsSetF<V>> parseJSONViewsSet(const util::JsonCursor& c, R&& read) {
  if (c.kind() != util::JsonKind::Object) return util::typeMismatch(c, "Map", "Object");
  ViewsSetF<V> out;
  for (const util::JsonMember& m : c.value().asObject()) {
    auto n = fromJSONKeyViewName(c, m.first);
    if (!n) return util::Unexpected(std::move(n).error());
    auto v = read(c.key(m.first, m.second));
    if (!v) return util::Unexpected(std::move(v).error());
    out.unViewsSetF.emplace_hint(out.unViewsSetF.end(), std::move(n).value(), std::move(v).value());
  }
  return out;
}

}  // namespace tarvek::michelson::internal
