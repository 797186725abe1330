// Identifier case conversion of the text module.
#include <utf8proc.h>

#include <algorithm>
#include <array>

#include "tarvek/util/text.hpp"

namespace tarvek::util {

namespace {

bool isLower(char32_t c) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_LL;
}
// Title-case letters (LT) count as capitals too.
bool isUpper(char32_t c) {
  auto k = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return k == UTF8PROC_CATEGORY_LU || k == UTF8PROC_CATEGORY_LT;
}
// Letters and numbers only: `_`, spaces, punctuation and combining marks fall to the default and
// act as separators.
bool isWordChar(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO: case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}
char32_t simpleLower(char32_t c) {
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

// Unconditional special-casing entries that expand to more than one character.
struct Special {
  char32_t from;
  // Unused slots at the end stay zero, and `appendChars` skips them.
  std::array<char32_t, 3> to;
};
constexpr Special specialUpper[] = {
    {0x00DF, {0x53, 0x53}},          {0x0149, {0x2BC, 0x4E}},         {0x01F0, {0x4A, 0x30C}},
    {0x0390, {0x399, 0x308, 0x301}}, {0x03B0, {0x3A5, 0x308, 0x301}}, {0x0587, {0x535, 0x552}},
    {0x1E96, {0x48, 0x331}},         {0x1E97, {0x54, 0x308}},         {0x1E98, {0x57, 0x30A}},
    {0x1E99, {0x59, 0x30A}},         {0x1E9A, {0x41, 0x2BE}},         {0x1F50, {0x3A5, 0x313}},
    {0x1F52, {0x3A5, 0x313, 0x300}}, {0x1F54, {0x3A5, 0x313, 0x301}}, {0x1F56, {0x3A5, 0x313, 0x342}},
    {0x1FB2, {0x1FBA, 0x399}},       {0x1FB3, {0x391, 0x399}},        {0x1FB4, {0x386, 0x399}},
    {0x1FB6, {0x391, 0x342}},        {0x1FB7, {0x391, 0x342, 0x399}}, {0x1FBC, {0x391, 0x399}},
    {0x1FC2, {0x1FCA, 0x399}},       {0x1FC3, {0x397, 0x399}},        {0x1FC4, {0x389, 0x399}},
    {0x1FC6, {0x397, 0x342}},        {0x1FC7, {0x397, 0x342, 0x399}}, {0x1FCC, {0x397, 0x399}},
    {0x1FD2, {0x399, 0x308, 0x300}}, {0x1FD3, {0x399, 0x308, 0x301}}, {0x1FD6, {0x399, 0x342}},
    {0x1FD7, {0x399, 0x308, 0x342}}, {0x1FE2, {0x3A5, 0x308, 0x300}}, {0x1FE3, {0x3A5, 0x308, 0x301}},
    {0x1FE4, {0x3A1, 0x313}},        {0x1FE6, {0x3A5, 0x342}},        {0x1FE7, {0x3A5, 0x308, 0x342}},
    {0x1FF2, {0x1FFA, 0x399}},       {0x1FF3, {0x3A9, 0x399}},        {0x1FF4, {0x38F, 0x399}},
    {0x1FF6, {0x3A9, 0x342}},        {0x1FF7, {0x3A9, 0x342, 0x399}}, {0x1FFC, {0x3A9, 0x399}},
    {0xFB00, {0x46, 0x46}},          {0xFB01, {0x46, 0x49}},          {0xFB02, {0x46, 0x4C}},
    {0xFB03, {0x46, 0x46, 0x49}},    {0xFB04, {0x46, 0x46, 0x4C}},    {0xFB05, {0x53, 0x54}},
    {0xFB06, {0x53, 0x54}},          {0xFB13, {0x544, 0x546}},        {0xFB14, {0x544, 0x535}},
    {0xFB15, {0x544, 0x53B}},        {0xFB16, {0x54E, 0x546}},        {0xFB17, {0x544, 0x53D}},
};

void appendChars(std::u32string& out, const std::array<char32_t, 3>& cs) {
  for (char32_t c : cs)
    if (c != 0) out += c;
}

void fullLower(std::u32string& out, char32_t c) {
  // Lowers to two characters, `i` and the combining dot U+0307, which a one-to-one mapping could
  // not give.
  if (c == 0x0130) {
    out += U'i';
    out += char32_t{0x0307};
    return;
  }
  out += simpleLower(c);
}

void fullUpper(std::u32string& out, char32_t c) {
  // Greek with ypogegrammeni: the capital (title-case forms map the same way) plus iota.
  if ((c >= 0x1F80 && c <= 0x1FAF)) {
    // Each block of sixteen holds eight small forms, then eight capitals, so the low three bits
    // pick the same letter from either half: U+1F95 and U+1F9D both give 0x1F28 + 5 = U+1F2D.
    char32_t base = (c <= 0x1F8F) ? 0x1F08 : (c <= 0x1F9F) ? 0x1F28 : 0x1F68;
    out += base + (c & 0x7);
    out += char32_t{0x0399};
    return;
  }
  for (const auto& s : specialUpper)
    if (s.from == c) {
      appendChars(out, s.to);
      return;
    }
  out += static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

// Lowers a leading abbreviation but keeps the capital that starts the next word: in `HTTPServer`
// the first lowercase letter is at index 5, so indexes 0 to 3 change, giving `httpServer`. A
// lowercase letter in either of the first two places leaves the text as it is, so `Server` keeps
// its capital.
std::u32string lowerLeading(std::u32string t) {
  if (t.size() < 2 || isLower(t[0]) || isLower(t[1])) return t;
  std::size_t head = std::find_if(t.begin(), t.end(), isLower) - t.begin();
  for (std::size_t i = 0; i + 1 < head; ++i) t[i] = simpleLower(t[i]);
  return t;
}

// Turns each run of separators into one `sep`, also at the start or end of the text.
std::u32string wordToSeparated(std::string_view text, char32_t sep) {
  std::u32string t = lowerLeading(decodeUtf8(text));
  std::u32string out;
  bool inSeparators = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char32_t c = t[i];
    if (!isWordChar(c)) {
      if (!inSeparators) out += sep;
      inSeparators = true;
      continue;
    }
    inSeparators = false;
    // A capital gets a separator after any word character that is not a capital, digits included:
    // `v2Beta` gives `v2-beta`. In `foo_Bar` the `_` before it fails the check, so no second one
    // is added.
    if (isUpper(c) && i > 0 && isWordChar(t[i - 1]) && !isUpper(t[i - 1])) out += sep;
    fullLower(out, c);
  }
  return out;
}

// Splitting first lets `lowerLeading` act on each word, not just on the start of the text: with
// `-`, `fooHTTPServer` gives `foo-http-server` here but `foo-httpserver` through
// `wordToSpinalCase`. Separators at the ends vanish, since `splitWords` yields no empty words.
std::string joinConverted(std::string_view text, char32_t sep) {
  std::string out;
  bool first = true;
  for (const auto& w : splitWords(text)) {
    if (!first) appendUtf8(out, sep);
    first = false;
    out += encodeUtf8(wordToSeparated(w, sep));
  }
  return out;
}

}  // namespace

std::string lowerLeadingAbbreviation(std::string_view t) {
  return encodeUtf8(lowerLeading(decodeUtf8(t)));
}

std::string wordToSpinalCase(std::string_view t) { return encodeUtf8(wordToSeparated(t, U'-')); }
std::string wordToSnakeCase(std::string_view t) { return encodeUtf8(wordToSeparated(t, U'_')); }

std::vector<std::string> splitWords(std::string_view text) {
  std::u32string t = decodeUtf8(text);
  std::vector<std::string> words;
  std::u32string cur;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char32_t c = t[i];
    if (!isWordChar(c)) {
      if (!cur.empty()) words.push_back(encodeUtf8(cur)), cur.clear();
      continue;
    }
    // A capital after another capital does not split, so an abbreviation stays joined to what
    // follows: `fooHTTPServer` gives `foo` and `HTTPServer`.
    if (!cur.empty() && isUpper(c) && !isUpper(cur.back())) words.push_back(encodeUtf8(cur)), cur.clear();
    cur += c;
  }
  if (!cur.empty()) words.push_back(encodeUtf8(cur));
  return words;
}

std::string toSpinalCase(std::string_view t) { return joinConverted(t, U'-'); }
std::string toSnakeCase(std::string_view t) { return joinConverted(t, U'_'); }

std::string toCamelCase(std::string_view text) {
  std::u32string t = lowerLeading(decodeUtf8(text));
  std::u32string out;
  bool afterSeparator = false;
  for (char32_t c : t) {
    if (!isWordChar(c)) {
      afterSeparator = true;
      continue;
    }
    // Capitals inside the text stay, and other characters are raised only after a separator:
    // `foo_barBaz` gives `fooBarBaz`.
    if (afterSeparator || isUpper(c)) fullUpper(out, c);
    else fullLower(out, c);
    afterSeparator = false;
  }
  // A leading separator raises the first letter, so it is lowered again here: `_foo` goes through
  // `Foo` to `foo`. The replacement may be longer than one character.
  if (!out.empty()) {
    std::u32string first;
    fullLower(first, out[0]);
    out.replace(0, 1, first);
  }
  return encodeUtf8(out);
}

// Returns a view into `t` from its first capital on, empty if there is none; it is valid only
// while the text behind `t` lives.
std::string_view dropLowerPrefix(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t len = 1;
    auto b = static_cast<unsigned char>(t[i]);
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    len = std::min(len, t.size() - i);
    std::u32string c = decodeUtf8(t.substr(i, len));
    if (c.size() == 1 && isUpper(c[0])) return t.substr(i);
    i += len;
  }
  return {};
}

// `toCamelCase` lowers the capital that ended the prefix: `cfgMaxSize` gives `maxSize`. A name
// without capitals gives an empty string.
std::string stripPrefixToCamelCase(std::string_view t) { return toCamelCase(dropLowerPrefix(t)); }

std::string uncapitalize(std::string_view t) { return lowerFirstChar(t); }

}  // namespace tarvek::util
