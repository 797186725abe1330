#pragma once
// Names of on-chain views: at most 31 characters from [a-zA-Z0-9_.%@].

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tarvek/michelson/text.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::michelson::internal {

using util::Expected;

struct ViewName {
  std::string unViewName;  // UTF-8
  friend auto operator<=>(const ViewName&, const ViewName&) = default;
};
inline ViewName UnsafeViewName(std::string s) { return ViewName{std::move(s)}; }

inline constexpr std::int64_t viewNameMaxLength = 31;

struct BadViewTooLong {
  std::int64_t length = 0;
  friend auto operator<=>(const BadViewTooLong&, const BadViewTooLong&) = default;
};
struct BadViewIllegalChars {
  std::string text;
  friend auto operator<=>(const BadViewIllegalChars&, const BadViewIllegalChars&) = default;
};
// Ordered by constructor first, then by the field.
using BadViewNameError = std::variant<BadViewTooLong, BadViewIllegalChars>;

constexpr bool isValidViewNameChar(char32_t c) {
  return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x30 && c <= 0x39) ||
         c == 0x5F || c == 0x2E || c == 0x25 || c == 0x40;
}

Expected<ViewName, BadViewNameError> mkViewName(std::string_view text);

void buildBadViewNameError(std::string& out, const BadViewNameError& e);
std::string renderBadViewNameError(const BadViewNameError& e);

// The name's text, unchanged.
inline void buildViewName(std::string& out, const ViewName& v) { out += v.unViewName; }
// Raises an InternalError when the text breaks the Michelson string rule.
MText viewNameToMText(const ViewName& v);

// Command-line reading.
Expected<ViewName, std::string> viewNameArgReader(std::string_view arg);
inline constexpr std::string_view viewNameMetavar = "VIEW NAME";

void showsPrec(std::string& out, int prec, const ViewName& v);
void showsPrec(std::string& out, int prec, const BadViewTooLong& e);
void showsPrec(std::string& out, int prec, const BadViewIllegalChars& e);
void showsPrec(std::string& out, int prec, const BadViewNameError& e);

}  // namespace tarvek::michelson::internal
