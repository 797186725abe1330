/*
 * Builds, prints, encodes and reads aliases, which are names tagged as implicit or contract, along
 * with values that hold either a resolved address or an alias. Command-line text is first
 * classified by readSomeAddressOrAlias, which may leave the kind open; readAddressOrAlias then
 * settles or checks it against the kind the caller wants. A kind travels as a helper that pairs
 * the evidence with the kind value, and smart rollups have no helper. JSON holds the bare name
 * only, so its readers must be told the kind.
 */
#include "tarvek/tezos/address/alias.hpp"

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::tezos::address {

Alias ImplicitAlias(std::string name) { return Alias{AddressKindImplicit, std::move(name)}; }
Alias ContractAlias(std::string name) { return Alias{AddressKindContract, std::move(name)}; }

// The helper is built on the first call and lives until the program ends, so callers may keep the
// reference.
const AliasKindSanityHelper& implicitAliasKind() {
  static const AliasKindSanityHelper h{constrainAddressKindDict(), SAddressKindImplicit};
  return h;
}

const AliasKindSanityHelper& contractAliasKind() {
  static const AliasKindSanityHelper h{constrainAddressKindDict(), SAddressKindContract};
  return h;
}

// Callers must rule out smart rollups first, because that kind leaves the switch and ends in the
// internal error.
const AliasKindSanityHelper& aliasKindHelper(AddressKind k) {
  switch (k) {
    case AddressKindImplicit: return implicitAliasKind();
    case AddressKindContract: return contractAliasKind();
    case AddressKindSmartRollup: break;
  }
  util::internalError("smart rollup addresses have no aliases");
}

// Every kind but implicit yields a contract alias, which relies on the helper never carrying the
// smart rollup kind.
Alias aliasOfKind(const AliasKindSanityHelper& k, std::string name) {
  return k.sing == SAddressKindImplicit ? ImplicitAlias(std::move(name)) : ContractAlias(std::move(name));
}

AddressKind addressOrAliasKind(const AddressOrAlias& x) {
  if (const auto* r = std::get_if<AddressResolved>(&x)) return r->address.kind;
  return std::get<AddressAlias>(x).alias.kind;
}

AliasKindSanityHelper aliasKindEvidence(const Alias& a) { return aliasKindHelper(a.kind); }

AliasKindSanityHelper addressOrAliasKindEvidence(const AddressOrAlias& x) {
  // A resolved address reuses the evidence stored with it; only an alias has to look its helper up
  // by kind.
  if (const auto* r = std::get_if<AddressResolved>(&x)) return AliasKindSanityHelper{r->evidence, r->address.kind};
  return aliasKindEvidence(std::get<AddressAlias>(x).alias);
}

// ---- debug text ----

void showsPrec(std::string& out, int prec, const Alias& a) {
  util::showCon(out, prec, a.kind == AddressKindImplicit ? "ImplicitAlias" : "ContractAlias", a.name);
}
void showsPrec(std::string& out, int prec, const AddressResolved& x) {
  util::showCon(out, prec, "AddressResolved", x.address);
}
void showsPrec(std::string& out, int prec, const AddressAlias& x) { util::showCon(out, prec, "AddressAlias", x.alias); }
void showsPrec(std::string& out, int prec, const AddressOrAlias& x) {
  // The variant adds no constructor name of its own: the text starts with that of the alternative
  // held.
  std::visit([&](const auto& v) { showsPrec(out, prec, v); }, x);
}
void showsPrec(std::string& out, int prec, const SAOAKindSpecified& x) {
  util::showCon(out, prec, "SAOAKindSpecified", x.value);
}
void showsPrec(std::string& out, int prec, const SAOAKindUnspecified& x) {
  util::showCon(out, prec, "SAOAKindUnspecified", x.name);
}
void showsPrec(std::string& out, int prec, const SomeAddressOrAlias& x) {
  std::visit([&](const auto& v) { showsPrec(out, prec, v); }, x);
}

// ---- text forms ----

void buildAlias(std::string& out, const Alias& a) { out += a.name; }

// An address goes out bare, since its text already shows its kind (KT1 for a contract). An alias
// name does not, so its kind and the separator come first.
void buildAddressOrAlias(std::string& out, const AddressOrAlias& x) {
  if (const auto* r = std::get_if<AddressResolved>(&x)) {
    buildKindedAddress(out, r->address);
    return;
  }
  const Alias& a = std::get<AddressAlias>(x).alias;
  buildAliasKind(out, aliasKindEvidence(a));
  out += aliasKindSeparator;
  buildAlias(out, a);
}

void buildSomeAddressOrAlias(std::string& out, const SomeAddressOrAlias& x) {
  if (const auto* s = std::get_if<SAOAKindSpecified>(&x))
    buildAddressOrAlias(out, s->value);
  else
    out += std::get<SAOAKindUnspecified>(x).name;
}

void buildAliasKind(std::string& out, const AliasKindSanityHelper& k) { buildAddressKind(out, fromSingAddressKind(k.sing)); }

// ---- JSON ----

util::Json toJSONAlias(const Alias& a) { return util::Json(a.name); }
void toEncodingAlias(std::string& out, const Alias& a) { util::writeJsonString(out, a.name); }

util::Json toJSONListAlias(const std::vector<Alias>& as) {
  util::JsonArray xs;
  for (const Alias& a : as) xs.push_back(toJSONAlias(a));
  return util::Json(std::move(xs));
}

void toEncodingListAlias(std::string& out, const std::vector<Alias>& as) {
  out += '[';
  for (std::size_t i = 0; i < as.size(); ++i) {
    // The comma precedes each element but the first, so an empty list gives [] and names a and b
    // give ["a","b"].
    if (i) out += ',';
    toEncodingAlias(out, as[i]);
  }
  out += ']';
}

// The string is not examined: even one that reads as an address or starts with a kind prefix
// becomes the alias name whole.
util::Decoded<Alias> parseJSONAlias(const AliasKindSanityHelper& k, const util::JsonCursor& c) {
  if (c.kind() != util::JsonKind::String) return util::typeMismatch(c, "Text", "String");
  return aliasOfKind(k, c.value().asString());
}

util::Decoded<std::vector<Alias>> parseJSONListAlias(const AliasKindSanityHelper& k, const util::JsonCursor& c) {
  return util::readList(c, [&k](const util::JsonCursor& e) { return parseJSONAlias(k, e); });
}

// ---- command-line readers ----

std::string addressOrAliasMetavar(const AliasKindSanityHelper& k) {
  return upperKindName(fromSingAddressKind(k.sing)) + " ADDRESS OR ALIAS";
}

// An address takes precedence over an alias. When parsing fails the error is dropped, and the text
// is tried as a prefixed alias, then kept as a name of unspecified kind.
util::Expected<SomeAddressOrAlias, std::string> readSomeAddressOrAlias(std::string_view arg) {
  auto a = parseAddress(arg);
  if (a) {
    const KindedAddress& k = a->value;
    // This must come before aliasKindHelper below, which would raise an internal error on a smart
    // rollup.
    if (k.kind == AddressKindSmartRollup)
      return util::makeUnexpected("Unexpected smart rollup address: " + formatAddress(k));
    return SomeAddressOrAlias(SAOAKindSpecified{AddressResolved{aliasKindHelper(k.kind).evidence, k}});
  }
  // Only the prefix is cut off; an argument that is just the prefix gives an empty name.
  if (arg.starts_with(implicitAliasPrefix))
    return SomeAddressOrAlias(
        SAOAKindSpecified{AddressAlias{ImplicitAlias(std::string(arg.substr(implicitAliasPrefix.size())))}});
  if (arg.starts_with(contractAliasPrefix))
    return SomeAddressOrAlias(
        SAOAKindSpecified{AddressAlias{ContractAlias(std::string(arg.substr(contractAliasPrefix.size())))}});
  return SomeAddressOrAlias(SAOAKindUnspecified{std::string(arg)});
}

util::Expected<AddressOrAlias, std::string> readAddressOrAlias(const AliasKindSanityHelper& k, std::string_view arg) {
  auto r = readSomeAddressOrAlias(arg);
  if (!r) return util::makeUnexpected(r.error());
  // A bare name takes the kind asked for, so it cannot mismatch. With a contract helper, "bob"
  // becomes the contract alias bob, a KT1 address is returned as it is, and a tz1 address fails
  // below.
  if (const auto* u = std::get_if<SAOAKindUnspecified>(&*r))
    return AddressOrAlias(AddressAlias{aliasOfKind(k, u->name)});
  const AddressOrAlias& x = std::get<SAOAKindSpecified>(*r).value;
  AddressKind want = fromSingAddressKind(k.sing);
  if (addressOrAliasKind(x) == want) return x;
  std::string msg = "Unexpected address kind: expected ";
  buildAddressKind(msg, want);
  msg += " address or alias, but got: '";
  // A mismatched alias is quoted with its kind in front, so the message shows what clashed.
  buildAddressOrAlias(msg, x);
  msg += "'";
  return util::makeUnexpected(std::move(msg));
}

}  // namespace tarvek::tezos::address
