// Addresses of the three kinds: text, raw and command-line forms, kind checks, parse errors and
// the chain's operation counter.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvek/tezos/address/kinds.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/util/constrained.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::tezos {

using address::AddressKind;
using crypto::Bytes;
using crypto::Hash;

// ---- addresses ----

// An address whose kind is known at run time. The hash's tag always agrees with the kind:
// HashKey for implicit, HashContract for contract, HashSR for smart rollup. The member order
// gives the order: kind first, then the hash.
struct KindedAddress {
  AddressKind kind;
  Hash hash;

  friend bool operator==(const KindedAddress&, const KindedAddress&) = default;
  friend std::strong_ordering operator<=>(const KindedAddress&, const KindedAddress&) = default;
};

KindedAddress ImplicitAddress(crypto::KeyHash h);
KindedAddress ContractAddress(crypto::ContractHash h);
KindedAddress SmartRollupAddress(crypto::SmartRollupHash h);

inline bool eqKindedAddress(const KindedAddress& a, const KindedAddress& b) { return a == b; }
inline std::strong_ordering compareKindedAddress(const KindedAddress& a, const KindedAddress& b) {
  return a <=> b;
}
// Kinds that may differ: "equal" also says the kinds are the same.
inline bool geqKindedAddress(const KindedAddress& a, const KindedAddress& b) { return a == b; }
inline std::strong_ordering gcompareKindedAddress(const KindedAddress& a, const KindedAddress& b) {
  return a <=> b;
}

// "ImplicitAddress (Hash {...})" and so on.
void showsPrec(std::string& out, int prec, const KindedAddress& a);

// An address of any kind.
using Address = util::Constrained<KindedAddress>;
inline Address toAddress(KindedAddress a) { return Address(std::move(a)); }
inline const KindedAddress& unwrapAddress(const Address& a) { return a.value; }

// The proof that an address's kind is one of the allowed kinds; no data at run time. Only
// checkAddressKind and the constant records make one.
struct ConstrainAddressKind {
  friend constexpr bool operator==(ConstrainAddressKind, ConstrainAddressKind) { return true; }

private:
  ConstrainAddressKind() = default;
  friend ConstrainAddressKind constrainAddressKindDict();
};
ConstrainAddressKind constrainAddressKindDict();

// An address together with the proof that its kind is allowed.
using KindRestrictedAddress = util::Constrained<KindedAddress, ConstrainAddressKind>;

// The base58check text: tz1..tz4, KT1 or sr1, 36 characters.
std::string formatAddress(const KindedAddress& a);
inline std::string formatAddress(const Address& a) { return formatAddress(a.value); }
void buildKindedAddress(std::string& out, const KindedAddress& a);
inline void buildAddress(std::string& out, const Address& a) { buildKindedAddress(out, a.value); }

// ---- text parse errors ----

struct ParseAddressCryptoError {
  crypto::CryptoParseError error;
  friend bool operator==(const ParseAddressCryptoError&, const ParseAddressCryptoError&) = default;
};
struct ParseAddressWrongKind {
  std::vector<AddressKind> expected;
  Address address;
  friend bool operator==(const ParseAddressWrongKind&, const ParseAddressWrongKind&) = default;
};
using ParseAddressError = std::variant<ParseAddressCryptoError, ParseAddressWrongKind>;

util::Doc renderParseAddressError(const ParseAddressError& e);
inline util::Doc toDoc(util::RenderContext, const ParseAddressError& e) { return renderParseAddressError(e); }
inline bool isPrintable(const ParseAddressError&) { return true; }
// The one-line text of the document.
std::string buildParseAddressError(const ParseAddressError& e);
void showsPrec(std::string& out, int prec, const ParseAddressCryptoError& e);
void showsPrec(std::string& out, int prec, const ParseAddressWrongKind& e);
void showsPrec(std::string& out, int prec, const ParseAddressError& e);

// ---- raw form errors ----

struct ParseAddressRawWrongSize {
  Bytes bytes;
  friend bool operator==(const ParseAddressRawWrongSize&, const ParseAddressRawWrongSize&) = default;
};
struct ParseAddressRawInvalidPrefix {
  std::uint8_t prefix;
  friend bool operator==(const ParseAddressRawInvalidPrefix&, const ParseAddressRawInvalidPrefix&) = default;
};
struct ParseAddressRawUnsupportedPrefix {
  std::string name;
  std::uint8_t prefix;
  friend bool operator==(const ParseAddressRawUnsupportedPrefix&,
                         const ParseAddressRawUnsupportedPrefix&) = default;
};
struct ParseAddressRawMalformedSeparator {
  std::uint8_t separator;
  friend bool operator==(const ParseAddressRawMalformedSeparator&,
                         const ParseAddressRawMalformedSeparator&) = default;
};
struct ParseAddressRawBinaryError {
  std::string message;
  friend bool operator==(const ParseAddressRawBinaryError&, const ParseAddressRawBinaryError&) = default;
};
struct ParseAddressRawCryptoError {
  crypto::CryptoParseError error;
  friend bool operator==(const ParseAddressRawCryptoError&, const ParseAddressRawCryptoError&) = default;
};
using ParseAddressRawError =
    std::variant<ParseAddressRawWrongSize, ParseAddressRawInvalidPrefix, ParseAddressRawUnsupportedPrefix,
                 ParseAddressRawMalformedSeparator, ParseAddressRawBinaryError, ParseAddressRawCryptoError>;

util::Doc renderParseAddressRawError(const ParseAddressRawError& e);
inline util::Doc toDoc(util::RenderContext, const ParseAddressRawError& e) { return renderParseAddressRawError(e); }
inline bool isPrintable(const ParseAddressRawError&) { return true; }
std::string buildParseAddressRawError(const ParseAddressRawError& e);
void showsPrec(std::string& out, int prec, const ParseAddressRawError& e);

// ---- readers ----

// The base58check text of an address of any kind.
util::Expected<Address, ParseAddressError> parseAddress(std::string_view text);

// Accepts the address when its kind is one of `allowed` (walked in order); otherwise
// ParseAddressWrongKind with `expected` and the address.
util::Expected<KindRestrictedAddress, ParseAddressError> checkAddressKind(
    const std::vector<AddressKind>& expected, const std::vector<AddressKind>& allowed, const Address& a);
inline util::Expected<KindRestrictedAddress, ParseAddressError> checkAddressKind(
    const std::vector<AddressKind>& allowed, const Address& a) {
  return checkAddressKind(allowed, allowed, a);
}
// parseAddress, then checkAddressKind.
util::Expected<KindRestrictedAddress, ParseAddressError> parseAddressOfKinds(
    const std::vector<AddressKind>& allowed, std::string_view text);
// parseAddress, then the check against the one kind.
util::Expected<KindedAddress, ParseAddressError> parseKindedAddress(AddressKind k, std::string_view text);

// The 22-byte raw form: kind tag, hash, and a zero padding byte for contract and smart rollup.
util::Expected<Address, ParseAddressRawError> parseAddressRaw(const Bytes& bytes);
// Writes the raw form.
Bytes addressToRaw(const KindedAddress& a);

// ---- JSON ----

// A JSON string of the address text; lists are arrays; as an object key, the text.
util::Json toJSONKindedAddress(const KindedAddress& a);
inline util::Json toJSONAddress(const Address& a) { return toJSONKindedAddress(a.value); }
void toEncodingKindedAddress(std::string& out, const KindedAddress& a);
inline void toEncodingAddress(std::string& out, const Address& a) { toEncodingKindedAddress(out, a.value); }
util::Json toJSONListKindedAddress(const std::vector<KindedAddress>& as);
util::Json toJSONListAddress(const std::vector<Address>& as);
void toEncodingListKindedAddress(std::string& out, const std::vector<KindedAddress>& as);
void toEncodingListAddress(std::string& out, const std::vector<Address>& as);
inline std::string addressJsonKey(const KindedAddress& a) { return formatAddress(a); }
inline std::string addressJsonKey(const Address& a) { return formatAddress(a.value); }

// Readers. A non-string fails as "parsing Address failed, expected String, ..."; a list that is
// not an array as "parsing [] failed, expected Array, ..."; an unreadable or refused address
// with the text of its ParseAddressError. Key readers fail at the cursor of the member.
util::Decoded<Address> parseJSONAddressAnyKind(const util::JsonCursor& c);
util::Decoded<std::vector<Address>> parseJSONListAddressAnyKind(const util::JsonCursor& c);
util::Decoded<Address> fromJSONKeyAddressAnyKind(const util::JsonCursor& at, std::string_view key);

util::Decoded<KindedAddress> parseJSONAddress(AddressKind k, const util::JsonCursor& c);
util::Decoded<std::vector<KindedAddress>> parseJSONListAddress(AddressKind k, const util::JsonCursor& c);
util::Decoded<KindedAddress> fromJSONKeyAddress(AddressKind k, const util::JsonCursor& at, std::string_view key);

util::Decoded<KindRestrictedAddress> parseJSONAddressOfKinds(const std::vector<AddressKind>& ks,
                                                             const util::JsonCursor& c);
util::Decoded<std::vector<KindRestrictedAddress>> parseJSONListAddressOfKinds(const std::vector<AddressKind>& ks,
                                                                              const util::JsonCursor& c);

// ---- command-line readers ----

inline constexpr std::string_view addressMetavar = "ADDRESS";
std::string upperKindName(AddressKind k);
std::string addressKindsMetavar(const std::vector<AddressKind>& ks);
std::string addressKindMetavar(AddressKind k);

// Runs the parser; a failure reads "Failed to parse address: " and the error's text.
template <class T, class P>
util::Expected<T, std::string> readAddressWith(P&& parser, std::string_view arg) {
  auto r = parser(arg);
  if (!r) return util::makeUnexpected("Failed to parse address: " + buildParseAddressError(r.error()));
  return std::move(r).value();
}
util::Expected<Address, std::string> readAddress(std::string_view arg);
util::Expected<KindRestrictedAddress, std::string> readAddressOfKinds(const std::vector<AddressKind>& allowed,
                                                                      std::string_view arg);
util::Expected<KindedAddress, std::string> readKindedAddress(AddressKind k, std::string_view arg);

// ---- operation counter ----

// The chain's operation counter; arithmetic wraps modulo 2^64.
struct GlobalCounter {
  std::uint64_t unGlobalCounter = 0;

  GlobalCounter operator+(GlobalCounter b) const { return {unGlobalCounter + b.unGlobalCounter}; }
  GlobalCounter operator-(GlobalCounter b) const { return {unGlobalCounter - b.unGlobalCounter}; }
  GlobalCounter operator*(GlobalCounter b) const { return {unGlobalCounter * b.unGlobalCounter}; }
  GlobalCounter operator-() const { return {0 - unGlobalCounter}; }
  GlobalCounter abs() const { return *this; }
  GlobalCounter signum() const { return {unGlobalCounter ? 1u : 0u}; }

  friend bool operator==(GlobalCounter, GlobalCounter) = default;
  friend auto operator<=>(GlobalCounter, GlobalCounter) = default;
};
void showsPrec(std::string& out, int prec, GlobalCounter c);
// n modulo 2^64.
GlobalCounter globalCounterFromInteger(const mpz_class& n);
util::Json toJSONGlobalCounter(GlobalCounter c);
// A whole JSON number from 0 to 2^64 - 1.
util::Decoded<GlobalCounter> parseJSONGlobalCounter(const util::JsonCursor& c);
inline void buildGlobalCounter(std::string& out, GlobalCounter c) { out += std::to_string(c.unGlobalCounter); }

}  // namespace tarvek::tezos

template <>
struct std::hash<tarvek::tezos::GlobalCounter> {
  std::size_t operator()(tarvek::tezos::GlobalCounter c) const noexcept {
    return std::hash<std::uint64_t>{}(c.unGlobalCounter);
  }
};
