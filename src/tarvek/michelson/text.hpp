#pragma once
// Michelson strings (MText): text restricted to printable ASCII and the line feed.

#include <compare>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek/util/cli.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/label.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"

namespace tarvek::tezos {
struct ChainId;
}

namespace tarvek::michelson {

using util::Expected;

// The text is UTF-8; an MText made by a checking operation holds only ASCII.
struct MText {
  std::string unMText;
  friend auto operator<=>(const MText&, const MText&) = default;
};

inline MText UnsafeMText(std::string s) { return MText{std::move(s)}; }

// 0x20..0x7E and the line feed.
constexpr bool isMTextChar(char32_t c) { return (c >= 0x20 && c <= 0x7E) || c == 0x0A; }
constexpr bool isAsciiPrintableChar(char32_t c) { return c >= 0x20 && c <= 0x7E; }

// "Invalid character in string literal: " followed by the character.
std::string invalidMTextCharMessage(char32_t c);

Expected<MText, std::string> mkMText(std::string_view text);
// For texts the system made itself: a refused character raises an InternalError.
MText mkMTextOrFail(std::string_view text);
inline MText mkMTextOrFailFromString(std::string_view s) { return mkMTextOrFail(s); }
template <util::FixedString Name>
MText mkMTextOrFailFromLabel(util::Label<Name> l) {
  return mkMTextOrFail(util::labelText(l));
}
// Reads the body of a text constant written with the escapes \\ and \n.
Expected<MText, std::string> unescapeMTextLiteral(std::string_view body);
// Drops every refused character.
MText mkMTextLossy(std::string_view text);

// Command-line reading.
Expected<MText, std::string> mTextArgReader(std::string_view arg);
inline constexpr std::string_view mTextMetavar = "MICHELSON STRING";
inline util::HasCLReader<MText> mTextCLReader() {
  return util::HasCLReader<MText>{mTextArgReader, mTextMetavar};
}

// The body of a Michelson string literal: \ -> \\, newline -> \n, " -> \".
std::string escapeMText(const MText& t);
// Appends the characters unchanged.
inline void buildMText(std::string& out, const MText& t) { out += t.unMText; }

// Monoid.
inline MText emptyMText() { return MText{}; }
inline MText appendMText(const MText& a, const MText& b) { return MText{a.unMText + b.unMText}; }
MText concatMText(const std::vector<MText>& ts);
MText repeatMText(std::int64_t n, const MText& t);

// Upper-cases the first character; raises "Empty text" on the empty text.
MText capitalizeMText(const MText& t);
MText takeCharsMText(std::int64_t n, const MText& t);
MText dropCharsMText(std::int64_t n, const MText& t);

// Character sequence operations.
std::u32string mTextChars(const MText& t);
std::size_t mTextLength(const MText& t);
inline bool mTextNull(const MText& t) { return t.unMText.empty(); }
std::optional<char32_t> mTextFirstChar(const MText& t);
std::optional<char32_t> mTextMaxChar(const MText& t);
std::optional<char32_t> mTextMinChar(const MText& t);

void showsPrec(std::string& out, int prec, const MText& t);

// JSON: a string holding the characters.
util::Json toJSONMText(const MText& t);
void toEncodingMText(std::string& out, const MText& t);
util::Json toJSONListMText(const std::vector<MText>& ts);
void toEncodingListMText(std::string& out, const std::vector<MText>& ts);
// A JSON string passing the character rule; its refusal text is the failure.
util::Decoded<MText> parseJSONMText(const util::JsonCursor& c);
util::Decoded<std::vector<MText>> parseJSONListMText(const util::JsonCursor& c);

// The base58check text of a chain identifier as a Michelson string.
MText chainIdMText(const tezos::ChainId& c);

}  // namespace tarvek::michelson

// An MText hashes as its text.
template <>
struct std::hash<tarvek::michelson::MText> {
  std::size_t operator()(const tarvek::michelson::MText& t) const noexcept {
    return std::hash<std::string>()(t.unMText);
  }
};
