#pragma once
// Operations on the entries of a host big map: its values as a container (always in ascending
// key order, the id ignored), building from and to lists and other containers, combining big
// maps, and read-write access to one entry by key.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "tarvek/michelson/typed/host.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/sized_list.hpp"

namespace tarvek::michelson::typed::host {

// A list with at least one element.
template <class A>
struct NonEmptyList {
  A head;
  std::vector<A> tail;
};

// ---- the values as a container ------------------------------------------------------------------

template <class K, class V>
std::vector<V> bigMapValues(const BigMap<K, V>& m) {
  std::vector<V> out;
  out.reserve(m.bmMap.size());
  for (const auto& e : m.bmMap) out.push_back(e.second);
  return out;
}
template <class K, class V>
bool bigMapIsEmpty(const BigMap<K, V>& m) {
  return m.bmMap.empty();
}
template <class K, class V>
std::size_t bigMapSize(const BigMap<K, V>& m) {
  return m.bmMap.size();
}
template <class K, class V, class Eq = std::equal_to<>>
bool bigMapHasValue(const BigMap<K, V>& m, const V& y, Eq eq = {}) {
  for (const auto& e : m.bmMap)
    if (eq(e.second, y)) return true;
  return false;
}
template <class K, class V, class Eq = std::equal_to<>>
bool bigMapLacksValue(const BigMap<K, V>& m, const V& y, Eq eq = {}) {
  return !bigMapHasValue(m, y, eq);
}

// f(x1, f(x2, ... f(xm, z))).
template <class K, class V, class F, class B>
B foldValuesRight(const BigMap<K, V>& m, F&& f, B z) {
  for (auto it = m.bmMap.rbegin(); it != m.bmMap.rend(); ++it) z = f(it->second, std::move(z));
  return z;
}
template <class K, class V, class F, class B>
B foldValuesRightStrict(const BigMap<K, V>& m, F&& f, B z) {
  return foldValuesRight(m, f, std::move(z));
}
// f(... f(f(z, x1), x2) ..., xm).
template <class K, class V, class F, class B>
B foldValuesLeft(const BigMap<K, V>& m, F&& f, B z) {
  for (const auto& e : m.bmMap) z = f(std::move(z), e.second);
  return z;
}
template <class K, class V, class F, class B>
B foldValuesLeftStrict(const BigMap<K, V>& m, F&& f, B z) {
  return foldValuesLeft(m, f, std::move(z));
}

// x1 <> (x2 <> ... (xm <> neutral)) for an associative `combine` with its neutral element.
template <class K, class V, class C>
V combineValues(const BigMap<K, V>& m, C&& combine, V neutral) {
  return foldValuesRight(m, [&](const V& x, V acc) { return combine(x, std::move(acc)); }, std::move(neutral));
}
template <class K, class V, class C, class M, class G>
M combineMappedValues(const BigMap<K, V>& m, C&& combine, M neutral, G&& g) {
  return foldValuesRight(m, [&](const V& x, M acc) { return combine(g(x), std::move(acc)); }, std::move(neutral));
}
// The same combination, accumulated from the left.
template <class K, class V, class C, class M, class G>
M combineMappedValuesStrict(const BigMap<K, V>& m, C&& combine, M neutral, G&& g) {
  return foldValuesLeft(m, [&](M acc, const V& x) { return combine(std::move(acc), g(x)); }, std::move(neutral));
}

template <class K, class V, class P>
bool allValues(const BigMap<K, V>& m, P&& p) {
  for (const auto& e : m.bmMap)
    if (!p(e.second)) return false;
  return true;
}
template <class K, class V, class P>
bool anyValue(const BigMap<K, V>& m, P&& p) {
  for (const auto& e : m.bmMap)
    if (p(e.second)) return true;
  return false;
}
template <class K>
bool andValues(const BigMap<K, bool>& m) {
  return allValues(m, [](bool b) { return b; });
}
template <class K>
bool orValues(const BigMap<K, bool>& m) {
  return anyValue(m, [](bool b) { return b; });
}
template <class K, class V, class P>
std::optional<V> findValue(const BigMap<K, V>& m, P&& p) {
  for (const auto& e : m.bmMap)
    if (p(e.second)) return e.second;
  return std::nullopt;
}
// The value of the least key.
template <class K, class V>
std::optional<V> firstValue(const BigMap<K, V>& m) {
  if (m.bmMap.empty()) return std::nullopt;
  return m.bmMap.begin()->second;
}

// Of equal greatest values the last one, of equal least values the first one.
template <class K, class V, class Less = std::less<>>
std::optional<V> greatestValue(const BigMap<K, V>& m, Less less = {}) {
  const V* best = nullptr;
  for (const auto& e : m.bmMap)
    if (!best || !less(e.second, *best)) best = &e.second;
  if (!best) return std::nullopt;
  return *best;
}
template <class K, class V, class Less = std::less<>>
std::optional<V> leastValue(const BigMap<K, V>& m, Less less = {}) {
  const V* best = nullptr;
  for (const auto& e : m.bmMap)
    if (!best || less(e.second, *best)) best = &e.second;
  if (!best) return std::nullopt;
  return *best;
}
template <class K, class V, class Less = std::less<>>
V maximumValue(const BigMap<K, V>& m, Less less = {}) {
  std::optional<V> r = greatestValue(m, less);
  if (!r) util::internalError("maximum: empty structure");
  return *std::move(r);
}
template <class K, class V, class Less = std::less<>>
V minimumValue(const BigMap<K, V>& m, Less less = {}) {
  std::optional<V> r = leastValue(m, less);
  if (!r) util::internalError("minimum: empty structure");
  return *std::move(r);
}
template <class K, class V>
V sumValues(const BigMap<K, V>& m) {
  return foldValuesLeft(m, [](V acc, const V& x) { return V(acc + x); }, V(0));
}
template <class K, class V>
V productValues(const BigMap<K, V>& m) {
  return foldValuesLeft(m, [](V acc, const V& x) { return V(acc * x); }, V(1));
}

// f(x1, f(x2, ... f(x(m-1), xm))); a single value is the result without calling f.
template <class K, class V, class F>
std::optional<V> reduceValuesRightOptional(const BigMap<K, V>& m, F&& f) {
  if (m.bmMap.empty()) return std::nullopt;
  auto it = m.bmMap.rbegin();
  V acc = it->second;
  for (++it; it != m.bmMap.rend(); ++it) acc = f(it->second, std::move(acc));
  return acc;
}
// f(... f(f(x1, x2), x3) ..., xm).
template <class K, class V, class F>
std::optional<V> reduceValuesLeftOptional(const BigMap<K, V>& m, F&& f) {
  if (m.bmMap.empty()) return std::nullopt;
  auto it = m.bmMap.begin();
  V acc = it->second;
  for (++it; it != m.bmMap.end(); ++it) acc = f(std::move(acc), it->second);
  return acc;
}
template <class K, class V, class F>
V reduceValuesRight(const BigMap<K, V>& m, F&& f) {
  std::optional<V> r = reduceValuesRightOptional(m, f);
  if (!r) util::internalError("foldr1: empty structure");
  return *std::move(r);
}
template <class K, class V, class F>
V reduceValuesLeft(const BigMap<K, V>& m, F&& f) {
  std::optional<V> r = reduceValuesLeftOptional(m, f);
  if (!r) util::internalError("foldl1: empty structure");
  return *std::move(r);
}

// ---- from and to lists --------------------------------------------------------------------------

// No id; of the pairs of one key the last one stays.
template <class K, class V>
BigMap<K, V> bigMapFromList(const std::vector<std::pair<K, V>>& xs) {
  BigMap<K, V> out;
  for (const auto& [k, v] : xs) out.bmMap.insert_or_assign(k, v);
  return out;
}
// The count is not used.
template <class K, class V>
BigMap<K, V> bigMapFromListN(std::size_t, const std::vector<std::pair<K, V>>& xs) {
  return bigMapFromList(xs);
}
template <class K, class V>
std::vector<std::pair<K, V>> bigMapToList(const BigMap<K, V>& m) {
  return std::vector<std::pair<K, V>>(m.bmMap.begin(), m.bmMap.end());
}
template <class K, class V>
BigMap<K, V> singletonBigMap(const std::pair<K, V>& e) {
  BigMap<K, V> out;
  out.bmMap.emplace(e.first, e.second);
  return out;
}

// ---- combining ----------------------------------------------------------------------------------

// The entries of a, then those of b whose keys a lacks; never an id.
template <class K, class V>
BigMap<K, V> unionBigMaps(const BigMap<K, V>& a, const BigMap<K, V>& b) {
  BigMap<K, V> out{std::nullopt, a.bmMap};
  for (const auto& e : b.bmMap) out.bmMap.insert(e);
  return out;
}
// One big map is itself, id included; several give their union without an id, the earliest
// value of a key staying.
template <class K, class V>
BigMap<K, V> unionBigMapsList(const NonEmptyList<BigMap<K, V>>& xs) {
  if (xs.tail.empty()) return xs.head;
  BigMap<K, V> out{std::nullopt, xs.head.bmMap};
  for (const BigMap<K, V>& m : xs.tail)
    for (const auto& e : m.bmMap) out.bmMap.insert(e);
  return out;
}
// Count 1 is x itself; more are x's entries without an id; below 1 is refused.
template <class K, class V>
BigMap<K, V> repeatBigMap(long long count, const BigMap<K, V>& x) {
  if (count < 1) util::internalError("repeatBigMap: positive multiplier expected");
  if (count == 1) return x;
  return BigMap<K, V>{std::nullopt, x.bmMap};
}

// ---- one entry by key ---------------------------------------------------------------------------

// The entry of a key, present or not: writing a value inserts or replaces it, writing nothing
// removes it. The id stays.
template <class K>
struct BigMapAt {
  K key;
  template <class V>
  std::optional<V> view(const BigMap<K, V>& m) const {
    auto it = m.bmMap.find(key);
    if (it == m.bmMap.end()) return std::nullopt;
    return it->second;
  }
  template <class V>
  BigMap<K, V> set(BigMap<K, V> m, std::optional<V> v) const {
    if (v)
      m.bmMap.insert_or_assign(key, *std::move(v));
    else
      m.bmMap.erase(key);
    return m;
  }
  // f: the optional value to the new optional value.
  template <class V, class F>
  BigMap<K, V> over(BigMap<K, V> m, F&& f) const {
    std::optional<V> v = f(view(m));
    return set(std::move(m), std::move(v));
  }
};
template <class K>
BigMapAt<K> bigMapAt(K key) {
  return BigMapAt<K>{std::move(key)};
}

// The value of a key only when the key has an entry: nothing is read, added or removed
// otherwise. The id stays.
template <class K>
struct BigMapIx {
  K key;
  template <class V>
  std::optional<V> preview(const BigMap<K, V>& m) const {
    auto it = m.bmMap.find(key);
    if (it == m.bmMap.end()) return std::nullopt;
    return it->second;
  }
  template <class V>
  BigMap<K, V> set(BigMap<K, V> m, V v) const {
    auto it = m.bmMap.find(key);
    if (it != m.bmMap.end()) it->second = std::move(v);
    return m;
  }
  // f: the value to the new value.
  template <class V, class F>
  BigMap<K, V> over(BigMap<K, V> m, F&& f) const {
    auto it = m.bmMap.find(key);
    if (it != m.bmMap.end()) it->second = f(std::as_const(it->second));
    return m;
  }
};
template <class K>
BigMapIx<K> bigMapIx(K key) {
  return BigMapIx<K>{std::move(key)};
}

// ---- big maps from other containers ---------------------------------------------------------------
// Each result has no id.

template <class K, class V>
BigMap<K, V> toBigMap(const std::vector<std::pair<K, V>>& xs) {
  return bigMapFromList(xs);
}
template <class K, class V>
BigMap<K, V> toBigMap(const util::SizedList<std::pair<K, V>>& xs) {
  return bigMapFromList(xs.toList());
}
template <class K, class V>
BigMap<K, V> toBigMap(const std::map<K, V>& m) {
  return BigMap<K, V>{std::nullopt, m};
}
// The first pair wins over later pairs of its key; among the later pairs the last one does.
template <class K, class V>
BigMap<K, V> toBigMap(const NonEmptyList<std::pair<K, V>>& xs) {
  BigMap<K, V> out = bigMapFromList(xs.tail);
  out.bmMap.insert_or_assign(xs.head.first, xs.head.second);
  return out;
}

}  // namespace tarvek::michelson::typed::host
