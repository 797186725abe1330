#pragma once
// Addresses with an entrypoint read from their text and raw forms, with the reading errors that
// address literals report.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/michelson/untyped/entrypoints.hpp"
#include "tarvek/tezos/address.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson::type_check {

using typed::EpAddress;

// A failed strict UTF-8 decoding: the description and the byte at which it failed.
struct UnicodeDecodeError {
  std::string description;
  std::optional<std::uint8_t> byte;
  friend bool operator==(const UnicodeDecodeError&, const UnicodeDecodeError&) = default;
};
// "Cannot decode byte '\xff': ..." / "Cannot decode input: ...".
std::string unicodeDecodeErrorText(const UnicodeDecodeError& e);

struct ParseEpAddressBadAddress {
  tezos::ParseAddressError err;
  friend bool operator==(const ParseEpAddressBadAddress&, const ParseEpAddressBadAddress&) = default;
};
struct ParseEpAddressRawBadAddress {
  tezos::ParseAddressRawError err;
  friend bool operator==(const ParseEpAddressRawBadAddress&, const ParseEpAddressRawBadAddress&) = default;
};
struct ParseEpAddressBadEntryopint {
  std::vector<std::uint8_t> bytes;
  UnicodeDecodeError err;
  friend bool operator==(const ParseEpAddressBadEntryopint&, const ParseEpAddressBadEntryopint&) = default;
};
struct ParseEpAddressBadRefAnn {
  std::string text;
  friend bool operator==(const ParseEpAddressBadRefAnn&, const ParseEpAddressBadRefAnn&) = default;
};
struct ParseEpAddressRefAnnError {
  untyped::EpNameFromRefAnnError err;
  friend bool operator==(const ParseEpAddressRefAnnError&, const ParseEpAddressRefAnnError&) = default;
};
struct ParseEpAddressInvalidLength {
  std::int64_t length;
  friend bool operator==(const ParseEpAddressInvalidLength&, const ParseEpAddressInvalidLength&) = default;
};
using ParseEpAddressError =
    std::variant<ParseEpAddressBadAddress, ParseEpAddressRawBadAddress, ParseEpAddressBadEntryopint,
                 ParseEpAddressBadRefAnn, ParseEpAddressRefAnnError, ParseEpAddressInvalidLength>;

util::Doc renderParseEpAddressError(const ParseEpAddressError& e);
inline util::Doc toDoc(util::RenderContext, const ParseEpAddressError& e) { return renderParseEpAddressError(e); }
inline bool isPrintable(const ParseEpAddressError&) { return true; }
std::string buildParseEpAddressError(const ParseEpAddressError& e);
void showsPrec(std::string& out, int prec, const ParseEpAddressError& e);

// "KT1...%name": the address before the first "%", the entrypoint after it.
util::Expected<EpAddress, ParseEpAddressError> parseEpAddress(std::string_view text);
// 22 raw address bytes, then the entrypoint name in UTF-8.
util::Expected<EpAddress, ParseEpAddressError> parseEpAddressRaw(const std::vector<std::uint8_t>& bytes);

}  // namespace tarvek::michelson::type_check
