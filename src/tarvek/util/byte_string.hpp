#pragma once
// Byte strings whose JSON form is a string of hexadecimal digits.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"

namespace tarvek::util {

// A byte string written to JSON as lower-case hex ("00abff"), read back in any case.
struct HexJSONByteString {
  std::vector<std::uint8_t> unHexJSONByteString;

  // Lexicographic on unsigned bytes, a proper prefix first.
  friend bool operator==(const HexJSONByteString&, const HexJSONByteString&) = default;
  friend std::strong_ordering operator<=>(const HexJSONByteString&, const HexJSONByteString&) = default;
};

// Two lower-case hex digits per byte, no prefix or separator.
std::string hexText(const std::vector<std::uint8_t>& bytes);

// Value form: the JSON string of the hex text.
Json toJSONHexJSONByteString(const HexJSONByteString& b);
// Streamed form: the quoted hex text appended to `out`.
void toEncodingHexJSONByteString(std::string& out, const HexJSONByteString& b);
// List forms: an array of the value forms; "[" + streamed forms joined by "," + "]".
Json toJSONHexJSONByteStringList(const std::vector<HexJSONByteString>& bs);
void toEncodingHexJSONByteStringList(std::string& out, const std::vector<HexJSONByteString>& bs);

// A JSON string of an even number of hex digits (any case). Not a string: "parsing
// Hex-encoded bytestring failed, expected String, but encountered K"; bad digits or odd length:
// "Invalid hex encoding".
Decoded<HexJSONByteString> parseJSONHexJSONByteString(const JsonCursor& c);
// An array of those: "parsing [] failed, expected Array, ..." otherwise; elements at their index.
Decoded<std::vector<HexJSONByteString>> parseJSONHexJSONByteStringList(const JsonCursor& c);

// Debug text: HexJSONByteString {unHexJSONByteString = "A\n"}, in parentheses at prec >= 11.
void showsPrec(std::string& out, int prec, const HexJSONByteString& b);

}  // namespace tarvek::util

template <>
struct std::hash<tarvek::util::HexJSONByteString> {
  std::size_t operator()(const tarvek::util::HexJSONByteString& b) const noexcept {
    const auto& v = b.unHexJSONByteString;
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
  }
};
