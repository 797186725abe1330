#pragma once
// A set held as one sorted vector: built in one allocation from a list of elements, searched by
// halving. It compares, orders and shows as a set. For sets built once and read often.

#include <algorithm>
#include <compare>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tarvek/util/show.hpp"

namespace tarvek::util {

template <class T>
class FlatSet {
public:
  using const_iterator = typename std::vector<T>::const_iterator;

  FlatSet() = default;
  // The distinct elements of the list; a list already in order is not sorted again.
  explicit FlatSet(std::vector<T> items) : items_(std::move(items)) {
    if (!std::is_sorted(items_.begin(), items_.end())) std::sort(items_.begin(), items_.end());
    items_.erase(std::unique(items_.begin(), items_.end()), items_.end());
  }
  FlatSet(std::initializer_list<T> items) : FlatSet(std::vector<T>(items)) {}
  explicit FlatSet(const std::set<T>& items) : items_(items.begin(), items.end()) {}

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // The first element not below x.
  const_iterator lower_bound(const T& x) const { return std::lower_bound(items_.begin(), items_.end(), x); }
  bool contains(const T& x) const {
    auto at = lower_bound(x);
    return at != end() && !(x < *at);
  }
  void insert(const T& x) {
    auto at = std::lower_bound(items_.begin(), items_.end(), x);
    if (at == items_.end() || x < *at) items_.insert(at, x);
  }

  friend bool operator==(const FlatSet&, const FlatSet&) = default;
  friend auto operator<=>(const FlatSet& a, const FlatSet& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  }

private:
  std::vector<T> items_;
};

template <class T>
void showsPrec(std::string& out, int prec, const FlatSet<T>& s) {
  showParen(out, prec >= appPrec1, [&] {
    out += "fromList ";
    showList(out, s);
  });
}

}  // namespace tarvek::util
