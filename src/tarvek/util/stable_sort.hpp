#pragma once
// A stable sort of a vector: equal elements keep their order. Merges runs of doubling width
// through a second vector (the standard stable sort of some libraries asks for a temporary
// buffer through a deprecated call).

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace tarvek::util {

template <class T, class Less>
void stableSort(std::vector<T>& v, Less less) {
  const std::size_t n = v.size();
  // Nothing to move: most inputs (one-member objects, members written in order) are so.
  if (n < 2 || std::is_sorted(v.begin(), v.end(), less)) return;
  std::vector<T> next;
  next.reserve(n);
  for (std::size_t width = 1; width < n; width *= 2) {
    next.clear();
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      auto at = [&](std::size_t i) { return std::make_move_iterator(v.begin() + static_cast<std::ptrdiff_t>(i)); };
      // Merging takes from the first run on ties.
      std::merge(at(lo), at(mid), at(mid), at(hi), std::back_inserter(next), less);
    }
    v.swap(next);
  }
}

}  // namespace tarvek::util
