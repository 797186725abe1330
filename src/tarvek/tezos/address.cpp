/*
 * Converts addresses between their kinded value and text, the 22-byte raw form and JSON, and reads
 * them from the command line. parseAddress is the base of the text readers: it decodes the hash
 * and derives the kind from the hash's tag. parseAddressOfKinds and parseKindedAddress then narrow
 * the result through checkAddressKind, and the JSON and command-line readers wrap these three. The
 * raw form has its own reader, writer and error type. A value's kind and its hash tag have to
 * agree, because addressToRaw picks the layout by kind and then reads the tag.
 */
#include "tarvek/tezos/address.hpp"

#include <cstdio>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::tezos {

using namespace address;
using crypto::CryptoParseError;
using util::Doc;
using util::Expected;

namespace {

// Digits are not padded: 5 gives "5" and 255 gives "ff". At most two digits and the terminator are
// written, which fit the buffer.
std::string hexByte(std::uint8_t b) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(b));
  return buf;
}

Doc quoted(const std::string& s) { return util::text("\"" + s + "\""); }

// Space join of the pieces; an empty piece drops out with its blank.
Doc spaced(std::initializer_list<Doc> pieces) {
  Doc d = util::empty();
  for (const Doc& p : pieces) d = util::catSpace(d, p);
  return d;
}

// Goes by the position of the alternative in the HashTag variant, so reordering that variant would
// change the kinds without a compile error. An alternative added at the end would count as a smart
// rollup.
AddressKind kindOfTag(const crypto::HashTag& t) {
  switch (t.index()) {
    case 0: return AddressKindImplicit;
    case 1: return AddressKindContract;
    default: return AddressKindSmartRollup;
  }
}

std::string_view kindConstructor(AddressKind k) {
  switch (k) {
    case AddressKindImplicit: return "ImplicitAddress";
    case AddressKindContract: return "ContractAddress";
    // Leaves the switch for the final return, so that every path returns a name, even for a value
    // outside the enumerators.
    case AddressKindSmartRollup: break;
  }
  return "SmartRollupAddress";
}

}  // namespace

// ---- addresses ----

KindedAddress ImplicitAddress(crypto::KeyHash h) { return KindedAddress{AddressKindImplicit, std::move(h)}; }
KindedAddress ContractAddress(crypto::ContractHash h) { return KindedAddress{AddressKindContract, std::move(h)}; }
KindedAddress SmartRollupAddress(crypto::SmartRollupHash h) {
  return KindedAddress{AddressKindSmartRollup, std::move(h)};
}

void showsPrec(std::string& out, int prec, const KindedAddress& a) {
  util::showCon(out, prec, kindConstructor(a.kind), a.hash);
}

ConstrainAddressKind constrainAddressKindDict() { return ConstrainAddressKind(); }

std::string formatAddress(const KindedAddress& a) { return crypto::formatHash(a.hash); }
void buildKindedAddress(std::string& out, const KindedAddress& a) { out += formatAddress(a); }

// ---- text parse errors ----

Doc renderParseAddressError(const ParseAddressError& e) {
  if (const auto* c = std::get_if<ParseAddressCryptoError>(&e))
    return util::text("Address failed to parse: ") + util::text(crypto::buildCryptoParseError(c->error));
  // What is not a crypto error is taken to be a wrong kind. If the variant gained a third
  // alternative without a branch here, std::get would throw std::bad_variant_access.
  const auto& w = std::get<ParseAddressWrongKind>(e);
  Doc kinds = util::empty();
  for (std::size_t i = 0; i < w.expected.size(); ++i) {
    // The separator goes before each kind but the first, so a single expected kind is printed with
    // no comma of its own.
    if (i) kinds = kinds + util::text(", ");
    kinds = kinds + util::text(addressKindText(w.expected[i]));
  }
  return util::text("Expected address of kind ") + kinds + util::text(", but got ") +
         util::text(formatAddress(w.address));
}

std::string buildParseAddressError(const ParseAddressError& e) {
  return util::renderOneLine(renderParseAddressError(e));
}

void showsPrec(std::string& out, int prec, const ParseAddressCryptoError& e) {
  util::showCon(out, prec, "ParseAddressCryptoError", e.error);
}
void showsPrec(std::string& out, int prec, const ParseAddressWrongKind& e) {
  util::showCon(out, prec, "ParseAddressWrongKind", e.expected, e.address);
}
void showsPrec(std::string& out, int prec, const ParseAddressError& e) {
  // Picks the overload for the alternative held. A new alternative needs an overload of its own:
  // without one it could convert back to the variant and call this function again without end.
  std::visit([&](const auto& x) { showsPrec(out, prec, x); }, e);
}

// ---- raw form errors ----

Doc renderParseAddressRawError(const ParseAddressRawError& e) {
  // One call operator for each alternative; std::visit does not compile if an added alternative
  // has none that accepts it.
  struct R {
    Doc operator()(const ParseAddressRawWrongSize& x) const {
      // The number printed counts bytes, not hex digits: an input one byte short reports 21.
      return spaced({util::text("Given raw address+"), util::text(crypto::hexOf(x.bytes)),
                     util::text("has invalid length"), util::text(std::to_string(x.bytes.size()))});
    }
    Doc operator()(const ParseAddressRawInvalidPrefix& x) const {
      return spaced({util::text("Invalid prefix for raw address"), quoted(hexByte(x.prefix)), util::text("provided")});
    }
    Doc operator()(const ParseAddressRawUnsupportedPrefix& x) const {
      return spaced({util::text("Unsupported raw address prefix type"), util::text(x.name),
                     quoted(hexByte(x.prefix)), util::text("found")});
    }
    Doc operator()(const ParseAddressRawMalformedSeparator& x) const {
      // The expected separator is printed as a backslash and two zeros in quotes, not as a zero
      // byte. The byte found comes from hexByte, so 0x05 appears as 5.
      return spaced({util::text("Given raw address"), util::text(hexByte(x.separator)), util::text("does not end with"),
                     util::text("\"\\00\"")});
    }
    Doc operator()(const ParseAddressRawBinaryError& x) const {
      return spaced({util::text("Binary error during decoding address:"), util::text(x.message)});
    }
    Doc operator()(const ParseAddressRawCryptoError& x) const {
      // The nested message is laid out on its own at 80 columns.
      return spaced({util::text("Key hash decoding error:"), util::text(crypto::buildCryptoParseError(x.error))});
    }
  };
  return std::visit(R{}, e);
}

std::string buildParseAddressRawError(const ParseAddressRawError& e) {
  return util::renderOneLine(renderParseAddressRawError(e));
}

void showsPrec(std::string& out, int prec, const ParseAddressRawError& e) {
  struct S {
    std::string& out;
    int prec;
    void operator()(const ParseAddressRawWrongSize& x) const {
      util::showCon(out, prec, "ParseAddressRawWrongSize", crypto::ShowBytes{x.bytes});
    }
    void operator()(const ParseAddressRawInvalidPrefix& x) const {
      // The byte is widened to unsigned so that it is passed on as a number rather than as a
      // character type; the other single-byte cases do the same.
      util::showCon(out, prec, "ParseAddressRawInvalidPrefix", static_cast<unsigned>(x.prefix));
    }
    void operator()(const ParseAddressRawUnsupportedPrefix& x) const {
      util::showCon(out, prec, "ParseAddressRawUnsupportedPrefix", x.name, static_cast<unsigned>(x.prefix));
    }
    void operator()(const ParseAddressRawMalformedSeparator& x) const {
      util::showCon(out, prec, "ParseAddressRawMalformedSeparator", static_cast<unsigned>(x.separator));
    }
    void operator()(const ParseAddressRawBinaryError& x) const {
      util::showCon(out, prec, "ParseAddressRawBinaryError", x.message);
    }
    void operator()(const ParseAddressRawCryptoError& x) const {
      util::showCon(out, prec, "ParseAddressRawCryptoError", x.error);
    }
  };
  std::visit(S{out, prec}, e);
}

// ---- readers ----

Expected<Address, ParseAddressError> parseAddress(std::string_view text) {
  auto h = crypto::parseAnyHash(text);
  if (!h) return util::makeUnexpected(ParseAddressError(ParseAddressCryptoError{h.error()}));
  // The tag has to be read before the hash is moved out on the next line.
  AddressKind k = kindOfTag(h->hTag);
  return toAddress(KindedAddress{k, std::move(h).value()});
}

// allowed decides, while expected serves only the error, so a caller can report a different list
// from the one tested. An empty allowed list refuses every address. The error keeps the address so
// that the message can print it.
Expected<KindRestrictedAddress, ParseAddressError> checkAddressKind(const std::vector<AddressKind>& expected,
                                                                    const std::vector<AddressKind>& allowed,
                                                                    const Address& a) {
  for (AddressKind k : allowed)
    if (k == a.value.kind) return KindRestrictedAddress(constrainAddressKindDict(), a.value);
  return util::makeUnexpected(ParseAddressError(ParseAddressWrongKind{expected, a}));
}

Expected<KindRestrictedAddress, ParseAddressError> parseAddressOfKinds(const std::vector<AddressKind>& allowed,
                                                                       std::string_view text) {
  auto a = parseAddress(text);
  // Text that does not decode is reported as a crypto error whatever kinds are allowed; the
  // wrong-kind error arises only for a well-formed address.
  if (!a) return util::makeUnexpected(a.error());
  return checkAddressKind(allowed, *a);
}

Expected<KindedAddress, ParseAddressError> parseKindedAddress(AddressKind k, std::string_view text) {
  // With a single kind in the list, a success can only be of kind k, so the restricted wrapper is
  // dropped and the plain value returned.
  auto r = parseAddressOfKinds({k}, text);
  if (!r) return util::makeUnexpected(r.error());
  return r->value;
}

Expected<Address, ParseAddressRawError> parseAddressRaw(const Bytes& b) {
  using R = Expected<Address, ParseAddressRawError>;
  auto fail = [](ParseAddressRawError e) { return R(util::makeUnexpected(std::move(e))); };
  // Both layouts fill 22 bytes: tag, key type and 20 hash bytes for an implicit address, or tag,
  // 20 hash bytes and a zero byte for the others. This check comes first because the code below
  // indexes up to b[21] freely.
  if (b.size() != 22) return fail(ParseAddressRawWrongSize{b});
  // The kind tag table: 2 is refused, then the kinds in their declared order.
  std::uint8_t tag = b[0];
  switch (tag) {
    case 0x02: return fail(ParseAddressRawUnsupportedPrefix{"txr1", 2});
    case 0x00: {
      // Reading starts after the kind tag, at the key type byte.
      std::size_t pos = 1;
      auto kh = crypto::getKeyHash(b, pos);
      // The result has two layers. The outer one fails when the bytes cannot be read, the inner
      // one when what was read is refused as a key hash; the outer has to be tested before the
      // inner is touched.
      if (!kh) return fail(ParseAddressRawBinaryError{kh.error()});
      if (!kh->hasValue()) return fail(ParseAddressRawCryptoError{kh->error()});
      return toAddress(ImplicitAddress(kh->value()));
    }
    case 0x01:
    case 0x03: {
      Hash h{tag == 0x01 ? crypto::HashTag(crypto::HashContract{}) : crypto::HashTag(crypto::HashSR{}),
             Bytes(b.begin() + 1, b.begin() + 21)};
      // The hash ends at index 20, so the last byte carries no data and has to be zero. Tag 0x01,
      // twenty bytes and a final 5 is refused with separator 5.
      if (b[21] != 0) return fail(ParseAddressRawMalformedSeparator{b[21]});
      return toAddress(KindedAddress{tag == 0x01 ? AddressKindContract : AddressKindSmartRollup, std::move(h)});
    }
    default: return fail(ParseAddressRawInvalidPrefix{tag});
  }
}

// The inverse of parseAddressRaw. The length is not checked: the result has 22 bytes when the hash
// has 20.
Bytes addressToRaw(const KindedAddress& a) {
  Bytes out;
  switch (a.kind) {
    case AddressKindImplicit:
      out.push_back(0x00);
      // Needs a key hash tag. An implicit kind paired with another tag makes std::get throw
      // std::bad_variant_access.
      out.push_back(crypto::keyTypeTag(std::get<crypto::HashKey>(a.hash.hTag).keyType));
      out.insert(out.end(), a.hash.hBytes.begin(), a.hash.hBytes.end());
      break;
    case AddressKindContract:
    // Contracts and smart rollups share one layout and differ only in the leading tag.
    case AddressKindSmartRollup:
      out.push_back(a.kind == AddressKindContract ? 0x01 : 0x03);
      out.insert(out.end(), a.hash.hBytes.begin(), a.hash.hBytes.end());
      out.push_back(0x00);
      break;
  }
  return out;
}

// ---- JSON ----

util::Json toJSONKindedAddress(const KindedAddress& a) { return util::Json(formatAddress(a)); }

void toEncodingKindedAddress(std::string& out, const KindedAddress& a) { util::writeJsonString(out, formatAddress(a)); }

util::Json toJSONListKindedAddress(const std::vector<KindedAddress>& as) {
  util::JsonArray xs;
  for (const auto& a : as) xs.push_back(toJSONKindedAddress(a));
  return util::Json(std::move(xs));
}

util::Json toJSONListAddress(const std::vector<Address>& as) {
  util::JsonArray xs;
  for (const auto& a : as) xs.push_back(toJSONAddress(a));
  return util::Json(std::move(xs));
}

namespace {
// Writes a JSON array straight to the text, with one appending each element; an empty list gives
// [].
template <class T, class F>
void encodeList(std::string& out, const std::vector<T>& as, F one) {
  out += '[';
  for (std::size_t i = 0; i < as.size(); ++i) {
    if (i) out += ',';
    one(out, as[i]);
  }
  out += ']';
}

// A string read with the text parser; its failure at the cursor with the error's text.
template <class P>
auto readAddressString(const util::JsonCursor& c, P&& parser)
    -> util::Decoded<typename std::invoke_result_t<P&, std::string_view>::value_type> {
  // A value of another JSON kind is refused before asString is called on it.
  if (c.kind() != util::JsonKind::String) return util::typeMismatch(c, "Address", "String");
  auto r = parser(std::string_view(c.value().asString()));
  // The typed error ends here as one line of text tied to the cursor, so a parser passed in has to
  // fail with a ParseAddressError. The decoded type follows from the parser's own result, which
  // lets one template serve all three address types.
  if (!r) return c.fail(buildParseAddressError(r.error()));
  return std::move(r).value();
}
}  // namespace

void toEncodingListKindedAddress(std::string& out, const std::vector<KindedAddress>& as) {
  encodeList(out, as, toEncodingKindedAddress);
}
void toEncodingListAddress(std::string& out, const std::vector<Address>& as) {
  encodeList(out, as, toEncodingAddress);
}

util::Decoded<Address> parseJSONAddressAnyKind(const util::JsonCursor& c) {
  return readAddressString(c, [](std::string_view t) { return parseAddress(t); });
}
util::Decoded<std::vector<Address>> parseJSONListAddressAnyKind(const util::JsonCursor& c) {
  return util::readList(c, parseJSONAddressAnyKind);
}
// An object key arrives as plain text without a cursor of its own, so its failure is reported at
// the position passed in as at.
util::Decoded<Address> fromJSONKeyAddressAnyKind(const util::JsonCursor& at, std::string_view key) {
  auto r = parseAddress(key);
  if (!r) return at.fail(buildParseAddressError(r.error()));
  return std::move(r).value();
}

util::Decoded<KindedAddress> parseJSONAddress(AddressKind k, const util::JsonCursor& c) {
  return readAddressString(c, [k](std::string_view t) { return parseKindedAddress(k, t); });
}
util::Decoded<std::vector<KindedAddress>> parseJSONListAddress(AddressKind k, const util::JsonCursor& c) {
  return util::readList(c, [k](const util::JsonCursor& e) { return parseJSONAddress(k, e); });
}
util::Decoded<KindedAddress> fromJSONKeyAddress(AddressKind k, const util::JsonCursor& at, std::string_view key) {
  auto r = parseKindedAddress(k, key);
  if (!r) return at.fail(buildParseAddressError(r.error()));
  return std::move(r).value();
}

util::Decoded<KindRestrictedAddress> parseJSONAddressOfKinds(const std::vector<AddressKind>& ks,
                                                             const util::JsonCursor& c) {
  // The kinds can be captured by reference because the parser is run before readAddressString
  // returns.
  return readAddressString(c, [&ks](std::string_view t) { return parseAddressOfKinds(ks, t); });
}
util::Decoded<std::vector<KindRestrictedAddress>> parseJSONListAddressOfKinds(const std::vector<AddressKind>& ks,
                                                                              const util::JsonCursor& c) {
  return util::readList(c, [&ks](const util::JsonCursor& e) { return parseJSONAddressOfKinds(ks, e); });
}

// ---- command-line readers ----

std::string upperKindName(AddressKind k) {
  std::string s(addressKindText(k));
  // Only the letters a to z change, independently of the locale; other characters stay as they
  // are.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The word ADDRESS comes once, after the last kind: kinds with the texts x and y give "X OR Y
// ADDRESS".
std::string addressKindsMetavar(const std::vector<AddressKind>& ks) {
  std::string out;
  for (std::size_t i = 0; i < ks.size(); ++i) {
    if (i) out += " OR ";
    out += upperKindName(ks[i]);
  }
  return out + " ADDRESS";
}

std::string addressKindMetavar(AddressKind k) { return upperKindName(k) + " ADDRESS"; }

Expected<Address, std::string> readAddress(std::string_view arg) {
  // The command-line readers differ only in the parser they hand over, so they accept the same
  // address texts and kinds as the JSON ones.
  return readAddressWith<Address>([](std::string_view t) { return parseAddress(t); }, arg);
}

Expected<KindRestrictedAddress, std::string> readAddressOfKinds(const std::vector<AddressKind>& allowed,
                                                                std::string_view arg) {
  return readAddressWith<KindRestrictedAddress>([&](std::string_view t) { return parseAddressOfKinds(allowed, t); },
                                                arg);
}

Expected<KindedAddress, std::string> readKindedAddress(AddressKind k, std::string_view arg) {
  return readAddressWith<KindedAddress>([&](std::string_view t) { return parseKindedAddress(k, t); }, arg);
}

// ---- operation counter ----

void showsPrec(std::string& out, int prec, GlobalCounter c) {
  util::showRecord(out, prec, "GlobalCounter", util::field("unGlobalCounter", c.unGlobalCounter));
}

GlobalCounter globalCounterFromInteger(const mpz_class& n) {
  mpz_class r;
  // Keeps the value modulo 2^64. The remainder is rounded towards minus infinity and so is never
  // negative: 2^64 + 5 gives 5 and -1 gives 2^64 - 1.
  mpz_fdiv_r_2exp(r.get_mpz_t(), n.get_mpz_t(), 64);
  return GlobalCounter{mpz_get_ui(r.get_mpz_t())};
}

util::Json toJSONGlobalCounter(GlobalCounter c) {
  // Goes through mpz_class, which holds the full unsigned range, so a counter above 2^63 - 1 does
  // not turn negative.
  return util::Json(mpz_class(static_cast<unsigned long>(c.unGlobalCounter)));
}

util::Decoded<GlobalCounter> parseJSONGlobalCounter(const util::JsonCursor& c) {
  // No wrapping is done here, unlike in globalCounterFromInteger: readWord64 decides which numbers
  // are accepted, and its error is passed on.
  auto w = util::readWord64(c);
  if (!w) return util::Unexpected(std::move(w).error());
  return GlobalCounter{*w};
}

}  // namespace tarvek::tezos
