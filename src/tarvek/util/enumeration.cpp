/*
 * Builds the messages for stepping or converting outside a plain enumeration and hands them to
 * internalError, and lists the positions of its progressions.
 */
#include "tarvek/util/enumeration.hpp"

#include <string>

#include "tarvek/util/internal_error.hpp"

namespace tarvek::util {

void enumSuccFailure(std::string_view typeName) {
  internalError("succ{" + std::string(typeName) + "}: tried to take `succ' of last tag in enumeration");
}

void enumPredFailure(std::string_view typeName) {
  internalError("pred{" + std::string(typeName) + "}: tried to take `pred' of first tag in enumeration");
}

void enumToEnumFailure(std::string_view typeName, std::int64_t n, int last) {
  internalError("toEnum{" + std::string(typeName) + "}: tag (" + std::to_string(n) +
                ") is outside of enumeration's range (0," + std::to_string(last) + ")");
}

std::vector<int> enumPositionsFromThenTo(int from, int then, int to, std::size_t limit) {
  const int step = then - from;
  std::vector<int> out;
  for (int i = from; out.size() < limit; i += step) {
    // Tested before the push, so a start already past `to` gives an empty list; 0, 2 up to 5 gives
    // 0, 2, 4 and stops at 6.
    if (step >= 0 ? i > to : i < to) break;
    out.push_back(i);
  }
  return out;
}

std::vector<int> enumPositionsFromThen(int from, int then, int last, std::size_t limit) {
  // Equal `from` and `then` count as upward, matching the step >= 0 test.
  return enumPositionsFromThenTo(from, then, then >= from ? last : 0, limit);
}

}  // namespace tarvek::util
