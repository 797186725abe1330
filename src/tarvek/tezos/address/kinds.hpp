// The three address kinds, their order, texts, enumeration and singletons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::tezos::address {

// The index is the declaration position (not the tag of the raw address form).
enum class AddressKind : std::uint8_t { AddressKindImplicit, AddressKindContract, AddressKindSmartRollup };
using enum AddressKind;

// "implicit", "contract", "smart rollup".
std::string_view addressKindText(AddressKind k);
inline void buildAddressKind(std::string& out, AddressKind k) { out += addressKindText(k); }
inline std::string buildAddressKind(AddressKind k) { return std::string(addressKindText(k)); }

// The constructor name, never in parentheses.
void showsPrec(std::string& out, int prec, AddressKind k);

int fromEnumAddressKind(AddressKind k);
// These raise InternalError with the enumeration messages.
AddressKind toEnumAddressKind(std::int64_t n);
AddressKind succAddressKind(AddressKind k);
AddressKind predAddressKind(AddressKind k);

inline constexpr AddressKind minBoundAddressKind = AddressKindImplicit;
inline constexpr AddressKind maxBoundAddressKind = AddressKindSmartRollup;

const std::vector<AddressKind>& allAddressKinds();
std::vector<AddressKind> addressKindsFrom(AddressKind from);
std::vector<AddressKind> addressKindsFromTo(AddressKind from, AddressKind to);
// A step of zero repeats the kind; the list is cut at `limit` elements.
std::vector<AddressKind> addressKindsFromThen(AddressKind from, AddressKind then, std::size_t limit = 64);
std::vector<AddressKind> addressKindsFromThenTo(AddressKind from, AddressKind then, AddressKind to,
                                                std::size_t limit = 64);

// The singletons collapse to the kind value itself.
using SingAddressKind = AddressKind;
inline constexpr SingAddressKind SAddressKindImplicit = AddressKindImplicit;
inline constexpr SingAddressKind SAddressKindContract = AddressKindContract;
inline constexpr SingAddressKind SAddressKindSmartRollup = AddressKindSmartRollup;

constexpr AddressKind fromSingAddressKind(SingAddressKind s) { return s; }
constexpr SingAddressKind someSingAddressKind(AddressKind k) { return k; }
// Whether the two singletons name the same kind.
constexpr bool decideEqAddressKind(SingAddressKind a, SingAddressKind b) { return a == b; }
constexpr bool testEqualityAddressKind(SingAddressKind a, SingAddressKind b) { return a == b; }
constexpr bool testCoercionAddressKind(SingAddressKind a, SingAddressKind b) { return a == b; }

}  // namespace tarvek::tezos::address
