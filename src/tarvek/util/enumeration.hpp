#pragma once
// The value operations of a plain enumeration counted by position 0..last: the failure texts of
// succ, pred and toEnum, and the positions of ranges and progressions.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvek::util {

// "succ{T}: tried to take `succ' of last tag in enumeration"
[[noreturn]] void enumSuccFailure(std::string_view typeName);
// "pred{T}: tried to take `pred' of first tag in enumeration"
[[noreturn]] void enumPredFailure(std::string_view typeName);
// "toEnum{T}: tag (n) is outside of enumeration's range (0,last)"
[[noreturn]] void enumToEnumFailure(std::string_view typeName, std::int64_t n, int last);

// from, from + step, ... while the position does not pass `to` (upwards for a step of 0 or more,
// downwards otherwise), step = then - from. A step of 0 repeats `from`: at most `limit` positions
// are given.
std::vector<int> enumPositionsFromThenTo(int from, int then, int to, std::size_t limit);
// As above, ending at the last position (0 when `then` comes before `from`).
std::vector<int> enumPositionsFromThen(int from, int then, int last, std::size_t limit);

template <class E>
std::vector<E> enumValuesAt(const std::vector<int>& positions) {
  std::vector<E> out;
  out.reserve(positions.size());
  for (int p : positions) out.push_back(static_cast<E>(p));
  return out;
}

}  // namespace tarvek::util
