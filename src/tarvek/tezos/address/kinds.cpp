/*
 * Turns address kinds into text and numbers and builds ranges of them, all resting on the enum's
 * declaration positions 0 to 2. The range functions count in int and cast back, and the shorter
 * forms pick an end bound and hand over to the fuller ones. A number outside the enum, or a step
 * past either end, goes to util::internalError.
 */
#include "tarvek/tezos/address/kinds.hpp"

#include "tarvek/util/internal_error.hpp"

namespace tarvek::tezos::address {

std::string_view addressKindText(AddressKind k) {
  switch (k) {
    case AddressKindImplicit: return "implicit";
    case AddressKindContract: return "contract";
    case AddressKindSmartRollup: break;
  }
  return "smart rollup";
}

void showsPrec(std::string& out, int, AddressKind k) {
  switch (k) {
    case AddressKindImplicit: out += "AddressKindImplicit"; return;
    case AddressKindContract: out += "AddressKindContract"; return;
    case AddressKindSmartRollup: out += "AddressKindSmartRollup"; return;
  }
}

int fromEnumAddressKind(AddressKind k) { return static_cast<int>(k); }

AddressKind toEnumAddressKind(std::int64_t n) {
  // Checked before the cast, since a larger number would make an AddressKind with no enumerator.
  if (n < 0 || n > 2)
    util::internalError("toEnum{AddressKind}: tag (" + std::to_string(n) +
                        ") is outside of enumeration's range (0,2)");
  return static_cast<AddressKind>(n);
}

AddressKind succAddressKind(AddressKind k) {
  if (k == maxBoundAddressKind)
    util::internalError("succ{AddressKind}: tried to take `succ' of last tag in enumeration");
  return static_cast<AddressKind>(fromEnumAddressKind(k) + 1);
}

AddressKind predAddressKind(AddressKind k) {
  if (k == minBoundAddressKind)
    util::internalError("pred{AddressKind}: tried to take `pred' of first tag in enumeration");
  return static_cast<AddressKind>(fromEnumAddressKind(k) - 1);
}

const std::vector<AddressKind>& allAddressKinds() {
  static const std::vector<AddressKind> all{AddressKindImplicit, AddressKindContract, AddressKindSmartRollup};
  return all;
}

std::vector<AddressKind> addressKindsFrom(AddressKind from) { return addressKindsFromTo(from, maxBoundAddressKind); }

// Both ends are included; a `from` above `to` gives an empty list.
std::vector<AddressKind> addressKindsFromTo(AddressKind from, AddressKind to) {
  std::vector<AddressKind> out;
  for (int i = fromEnumAddressKind(from); i <= fromEnumAddressKind(to); ++i) out.push_back(static_cast<AddressKind>(i));
  return out;
}

std::vector<AddressKind> addressKindsFromThenTo(AddressKind from, AddressKind then, AddressKind to,
                                                std::size_t limit) {
  // The step is signed: 2 then 1 gives -1 and walks down, while 0 then 2 gives 2 and lists 0, 2.
  int a = fromEnumAddressKind(from), step = fromEnumAddressKind(then) - a, last = fromEnumAddressKind(to);
  std::vector<AddressKind> out;
  // With a zero step i never moves, so `limit` alone ends the loop.
  for (int i = a; out.size() < limit; i += step) {
    if (step >= 0 ? i > last : i < last) break;
    out.push_back(static_cast<AddressKind>(i));
  }
  return out;
}

std::vector<AddressKind> addressKindsFromThen(AddressKind from, AddressKind then, std::size_t limit) {
  // The bound follows the direction. Equal kinds count as upward, so they never pass it and fill
  // the list to `limit`.
  AddressKind bound = fromEnumAddressKind(then) >= fromEnumAddressKind(from) ? maxBoundAddressKind : minBoundAddressKind;
  return addressKindsFromThenTo(from, then, bound, limit);
}

}  // namespace tarvek::tezos::address
