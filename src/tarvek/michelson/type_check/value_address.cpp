/*
 * Parses an address with an optional entrypoint name, from text or from raw bytes, and renders the
 * errors of both. Each parser splits its input, parses the address part first and passes the name
 * on to one shared helper, so both forms accept the same names. Failures come back as values of
 * one error variant, which has a rendering for users and a constructor-style one.
 */
#include "tarvek/michelson/type_check/value_address.hpp"

#include <cstdio>

#include "tarvek/util/show.hpp"

namespace tarvek::michelson::type_check {

namespace {

// Does not pad: 0x0a comes out as "a". A byte needs two digits at most, so the buffer has room to
// spare.
std::string hexLower(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// The first byte that breaks strict UTF-8 (overlong forms, surrogates and code points above
// U+10FFFF included), or nothing.
std::optional<std::uint8_t> firstBadUtf8Byte(const std::vector<std::uint8_t>& b) {
  // A failure returns the lead byte of the bad sequence, not the byte that broke it: C3 28 gives
  // C3. A continuation byte with no lead before it is returned itself.
  std::size_t i = 0;
  while (i < b.size()) {
    std::uint8_t c = b[i];
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return c;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      // The input ends inside the sequence.
      if (i + k >= b.size()) return c;
      std::uint8_t x = b[i + k];
      if ((x & 0xC0) != 0x80) return c;
      cp = (cp << 6) | (x & 0x3F);
    }
    bool overlong = (n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000);
    // The length test catches code points written with too many bytes: C0 80 decodes to 0, below
    // 0x80. ED A0 80 has a proper length but decodes to 0xD800, a surrogate.
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return c;
    i += n + 1;
  }
  return std::nullopt;
}

const char* const kInvalidUtf8 = "decodeUtf8: Invalid UTF-8 stream";

// The name must pass two steps, first as a field annotation and then as an entrypoint name, and
// each step has its own error alternative.
util::Expected<EpAddress, ParseEpAddressError> fromEntrypointText(const tezos::Address& a, std::string_view name) {
  auto ann = untyped::makeAnnotation<untyped::AnnTag::FieldTag>(name);
  if (!ann) return util::makeUnexpected(ParseEpAddressError{ParseEpAddressBadRefAnn{ann.error()}});
  auto ep = untyped::epNameFromRefAnn(*ann);
  if (!ep) return util::makeUnexpected(ParseEpAddressError{ParseEpAddressRefAnnError{ep.error()}});
  return EpAddress{a, *ep};
}

}  // namespace

std::string unicodeDecodeErrorText(const UnicodeDecodeError& e) {
  if (e.byte) return "Cannot decode byte '\\x" + hexLower(*e.byte) + "': " + e.description;
  return "Cannot decode input: " + e.description;
}

util::Doc renderParseEpAddressError(const ParseEpAddressError& e) {
  using util::catSpace;
  using util::text;
  if (const auto* x = std::get_if<ParseEpAddressBadAddress>(&e)) return tezos::renderParseAddressError(x->err);
  if (const auto* x = std::get_if<ParseEpAddressRawBadAddress>(&e)) return tezos::renderParseAddressRawError(x->err);
  if (const auto* x = std::get_if<ParseEpAddressBadEntryopint>(&e)) {
    std::string hex;
    for (std::uint8_t b : x->bytes) {
      static const char* d = "0123456789abcdef";
      // Two digits for each byte, so 0x0a is "0a" here, unlike in hexLower.
      hex += d[b >> 4];
      hex += d[b & 15];
    }
    return catSpace(text("Invalid entrypoint given for raw adddress"),
                    text(hex) + catSpace(text(" and failed with"), text(unicodeDecodeErrorText(x->err))));
  }
  if (const auto* x = std::get_if<ParseEpAddressBadRefAnn>(&e))
    return catSpace(text("Invalid reference annotation:"), text(x->text));
  if (const auto* x = std::get_if<ParseEpAddressRefAnnError>(&e)) return toDoc(util::parensNotNeeded, x->err);
  // Relies on this being the one alternative left; std::get throws if a new alternative is added
  // without a branch above.
  const auto& n = std::get<ParseEpAddressInvalidLength>(e);
  return catSpace(text("Given raw entrypoint address has invalid length:"), text(std::to_string(n.length)));
}

std::string buildParseEpAddressError(const ParseEpAddressError& e) {
  return util::printDocument(true, renderParseEpAddressError(e));
}

void showsPrec(std::string& out, int prec, const ParseEpAddressError& e) {
  if (const auto* x = std::get_if<ParseEpAddressBadAddress>(&e)) {
    util::showCon(out, prec, "ParseEpAddressBadAddress", x->err);
  } else if (const auto* x = std::get_if<ParseEpAddressRawBadAddress>(&e)) {
    util::showCon(out, prec, "ParseEpAddressRawBadAddress", x->err);
  } else if (const auto* x = std::get_if<ParseEpAddressBadEntryopint>(&e)) {
    // The decoding error shows as its message, bare at any precedence.
    auto bytes = util::showsWith([&](std::string& o, int) { util::showBytesLit(o, x->bytes); });
    std::string message = unicodeDecodeErrorText(x->err);
    util::showCon(out, prec, "ParseEpAddressBadEntryopint", bytes, util::ShowRaw{message});
  } else if (const auto* x = std::get_if<ParseEpAddressBadRefAnn>(&e)) {
    util::showCon(out, prec, "ParseEpAddressBadRefAnn", x->text);
  } else if (const auto* x = std::get_if<ParseEpAddressRefAnnError>(&e)) {
    util::showCon(out, prec, "ParseEpAddressRefAnnError", x->err);
  } else {
    util::showCon(out, prec, "ParseEpAddressInvalidLength", std::get<ParseEpAddressInvalidLength>(e).length);
  }
}

util::Expected<EpAddress, ParseEpAddressError> parseEpAddress(std::string_view text) {
  // Splits at the first '%', so a later one stays in the name and is judged there. Without any,
  // cut is npos and substr takes the whole text as the address.
  std::size_t cut = text.find('%');
  std::string_view addr = text.substr(0, cut);
  auto a = tezos::parseAddress(addr);
  if (!a) return util::makeUnexpected(ParseEpAddressError{ParseEpAddressBadAddress{a.error()}});
  // No '%' gives the default entrypoint, whereas a trailing '%' goes on with an empty name.
  if (cut == std::string_view::npos) return EpAddress{*a, untyped::EpName{}};
  return fromEntrypointText(*a, text.substr(cut + 1));
}

util::Expected<EpAddress, ParseEpAddressError> parseEpAddressRaw(const std::vector<std::uint8_t>& bytes) {
  // Input shorter than 22 bytes goes whole to the address parser, which decides on it, and the
  // name part stays empty. With 25 bytes the name gets the last 3.
  std::size_t split = bytes.size() < 22 ? bytes.size() : 22;
  std::vector<std::uint8_t> addrPart(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(split));
  std::vector<std::uint8_t> namePart(bytes.begin() + static_cast<std::ptrdiff_t>(split), bytes.end());
  auto a = tezos::parseAddressRaw(addrPart);
  if (!a) return util::makeUnexpected(ParseEpAddressError{ParseEpAddressRawBadAddress{a.error()}});
  // The bytes are checked before they are viewed as text below. The error keeps the whole input,
  // address part included, not just the name.
  if (auto bad = firstBadUtf8Byte(namePart))
    return util::makeUnexpected(ParseEpAddressError{ParseEpAddressBadEntryopint{bytes, UnicodeDecodeError{kInvalidUtf8, bad}}});
  return fromEntrypointText(*a, std::string_view(reinterpret_cast<const char*>(namePart.data()), namePart.size()));
}

}  // namespace tarvek::michelson::type_check
