#pragma once
// Names of on-chain views: at most 31 characters from [a-zA-Z0-9_.%@].

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tarvek/michelson/text.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/render.hpp"
#include <vector>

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

// The name between double quotes, never parenthesised.
util::Doc renderViewName(const ViewName& v);
inline util::Doc toDoc(util::RenderContext, const ViewName& v) { return renderViewName(v); }
inline bool isPrintable(const ViewName&) { return true; }

// JSON: {"viewName": text}, read without the rule; as an object key, the text, read with it.
util::Json toJSONViewName(const ViewName& v);
void toEncodingViewName(std::string& out, const ViewName& v);
util::Json toJSONListViewName(const std::vector<ViewName>& vs);
void toEncodingListViewName(std::string& out, const std::vector<ViewName>& vs);
util::Decoded<ViewName> parseJSONViewName(const util::JsonCursor& c);
util::Decoded<std::vector<ViewName>> parseJSONListViewName(const util::JsonCursor& c);
inline std::string toJSONKeyViewName(const ViewName& v) { return v.unViewName; }
// `c` is the cursor at which the key's failure is reported.
util::Decoded<ViewName> fromJSONKeyViewName(const util::JsonCursor& c, std::string_view key);

// Command-line reading.
Expected<ViewName, std::string> viewNameArgReader(std::string_view arg);
inline constexpr std::string_view viewNameMetavar = "VIEW NAME";
inline util::HasCLReader<ViewName> viewNameCLReader() {
  return util::HasCLReader<ViewName>{viewNameArgReader, viewNameMetavar};
}

void showsPrec(std::string& out, int prec, const ViewName& v);
void showsPrec(std::string& out, int prec, const BadViewTooLong& e);
void showsPrec(std::string& out, int prec, const BadViewIllegalChars& e);
void showsPrec(std::string& out, int prec, const BadViewNameError& e);

}  // namespace tarvek::michelson::internal
