// Aliases: names of implicit and contract accounts, and values that are an address or an alias.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvek/tezos/address.hpp"
#include "tarvek/tezos/address/kinds.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"

namespace tarvek::tezos::address {

// A name given to an implicit or a contract account (never a smart rollup). The kind orders
// first: every implicit alias before every contract alias; then names by code point.
struct Alias {
  AddressKind kind;  // AddressKindImplicit or AddressKindContract
  std::string name;

  friend bool operator==(const Alias&, const Alias&) = default;
  friend std::strong_ordering operator<=>(const Alias&, const Alias&) = default;
};
Alias ImplicitAlias(std::string name);
Alias ContractAlias(std::string name);
inline const std::string& aliasName(const Alias& a) { return a.name; }

// The two entries known of an alias kind.
struct AliasKindSanityHelper {
  ConstrainAddressKind evidence;
  SingAddressKind sing;
};
const AliasKindSanityHelper& implicitAliasKind();
const AliasKindSanityHelper& contractAliasKind();
// The helper of an alias kind; InternalError for the smart-rollup kind.
const AliasKindSanityHelper& aliasKindHelper(AddressKind k);

// The alias of the kind with the name.
Alias aliasOfKind(const AliasKindSanityHelper& k, std::string name);

struct AddressResolved {
  ConstrainAddressKind evidence;
  KindedAddress address;
  // The evidence takes no part.
  friend bool operator==(const AddressResolved& a, const AddressResolved& b) { return a.address == b.address; }
  friend std::strong_ordering operator<=>(const AddressResolved& a, const AddressResolved& b) {
    return a.address <=> b.address;
  }
};
struct AddressAlias {
  Alias alias;
  friend bool operator==(const AddressAlias&, const AddressAlias&) = default;
  friend std::strong_ordering operator<=>(const AddressAlias&, const AddressAlias&) = default;
};
// Resolved addresses order before aliases.
using AddressOrAlias = std::variant<AddressResolved, AddressAlias>;

struct SAOAKindSpecified {
  AddressOrAlias value;
};
struct SAOAKindUnspecified {
  std::string name;
};
using SomeAddressOrAlias = std::variant<SAOAKindSpecified, SAOAKindUnspecified>;

AddressKind addressOrAliasKind(const AddressOrAlias& x);
AliasKindSanityHelper aliasKindEvidence(const Alias& a);
AliasKindSanityHelper addressOrAliasKindEvidence(const AddressOrAlias& x);

void showsPrec(std::string& out, int prec, const Alias& a);
void showsPrec(std::string& out, int prec, const AddressResolved& x);
void showsPrec(std::string& out, int prec, const AddressAlias& x);
void showsPrec(std::string& out, int prec, const AddressOrAlias& x);
void showsPrec(std::string& out, int prec, const SAOAKindSpecified& x);
void showsPrec(std::string& out, int prec, const SAOAKindUnspecified& x);
void showsPrec(std::string& out, int prec, const SomeAddressOrAlias& x);

// ---- text forms ----

inline constexpr std::string_view aliasKindSeparator = ":";
inline constexpr std::string_view implicitAliasPrefix = "implicit:";
inline constexpr std::string_view contractAliasPrefix = "contract:";

// The bare name.
void buildAlias(std::string& out, const Alias& a);
// An address as its text, an alias as "kind:name".
void buildAddressOrAlias(std::string& out, const AddressOrAlias& x);
void buildSomeAddressOrAlias(std::string& out, const SomeAddressOrAlias& x);
// "implicit" or "contract".
void buildAliasKind(std::string& out, const AliasKindSanityHelper& k);

// ---- JSON ----

util::Json toJSONAlias(const Alias& a);
void toEncodingAlias(std::string& out, const Alias& a);
util::Json toJSONListAlias(const std::vector<Alias>& as);
void toEncodingListAlias(std::string& out, const std::vector<Alias>& as);
// A JSON string as the alias of the kind; else "parsing Text failed, expected String, ...".
util::Decoded<Alias> parseJSONAlias(const AliasKindSanityHelper& k, const util::JsonCursor& c);
util::Decoded<std::vector<Alias>> parseJSONListAlias(const AliasKindSanityHelper& k, const util::JsonCursor& c);

// ---- command-line readers ----

inline constexpr std::string_view someAddressOrAliasMetavar = "CONTRACT OR IMPLICIT ADDRESS OR ALIAS";
// "IMPLICIT ADDRESS OR ALIAS", "CONTRACT ADDRESS OR ALIAS".
std::string addressOrAliasMetavar(const AliasKindSanityHelper& k);
util::Expected<SomeAddressOrAlias, std::string> readSomeAddressOrAlias(std::string_view arg);
util::Expected<AddressOrAlias, std::string> readAddressOrAlias(const AliasKindSanityHelper& k, std::string_view arg);

}  // namespace tarvek::tezos::address
