#pragma once
// Small text operations: UTF-8 coding, first-character lower-casing, enclosing.
// Text is UTF-8 in a std::string; operations count characters (code points), not bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::util {

// Decodes UTF-8; an invalid sequence or an encoded surrogate gives U+FFFD per bad byte run.
std::u32string decodeUtf8(std::string_view s);
// The offsets (in code points) of the line feeds and of the tabs of a decoded text.
struct LineMarks {
  std::vector<std::size_t> lineFeeds;
  std::vector<std::size_t> tabs;
};
// decodeUtf8 into room for s.size() code points at `out` (never more are written), without
// a string to fill first; returns the number written. `marks`, when given, gets the line feeds
// and tabs, found on the way.
std::size_t decodeUtf8Into(std::string_view s, char32_t* out, LineMarks* marks = nullptr);
// The code point that starts at byte `at` (< s.size()) as decodeUtf8 reads it, and its bytes.
struct Utf8Char {
  char32_t cp;
  std::size_t size;
};
Utf8Char decodeUtf8Char(std::string_view s, std::size_t at);
// Encodes code points; a surrogate (U+D800..U+DFFF) or a value above U+10FFFF is written as U+FFFD.
std::string encodeUtf8(std::u32string_view s);
void appendUtf8(std::string& out, char32_t c);
// Number of characters of a UTF-8 text.
std::size_t utf8Length(std::string_view s);
// The Unicode space test: tab to carriage return, the space separators and U+00A0.
bool isUnicodeSpace(char32_t c);

// The first character lower-cased by the simple Unicode mapping, the rest unchanged.
// Raises InternalError "Empty text" on an empty text.
std::string lowerFirstChar(std::string_view t);

// Identifier case conversion (spinal "foo-bar", snake "foo_bar", camel "fooBar").
// Leading abbreviations are lowered first: "TCPServer" -> "tcpServer".
std::string lowerLeadingAbbreviation(std::string_view t);
std::string wordToSpinalCase(std::string_view t);
std::string wordToSnakeCase(std::string_view t);
std::string toSpinalCase(std::string_view t);
std::string toSnakeCase(std::string_view t);
std::string toCamelCase(std::string_view t);
// The text from its first upper-case letter on (empty when there is none).
std::string_view dropLowerPrefix(std::string_view t);
std::string stripPrefixToCamelCase(std::string_view t);
// lowerFirstChar under its other name; "Empty text" on an empty text.
std::string uncapitalize(std::string_view t);

// Words of an identifier: runs of letters and numbers, split before an upper-case letter that
// follows a letter or number that is not upper-case.
std::vector<std::string> splitWords(std::string_view t);

// p <> (v <> s).
template <class A>
A encloseWith(const A& p, const A& s, const A& v) {
  A inner = v;
  inner += s;
  A result = p;
  result += inner;
  return result;
}

// "\"" <> (v <> "\""); nothing inside v is escaped.
template <class A>
A encloseInDoubleQuotes(const A& v) {
  static const A quote = A("\"");
  return encloseWith(quote, quote, v);
}

template <class A>
A surround(const A& p, const A& s, const A& v) {
  return encloseWith(p, s, v);
}
template <class A>
A quoted(const A& v) {
  return encloseInDoubleQuotes(v);
}

}  // namespace tarvek::util
