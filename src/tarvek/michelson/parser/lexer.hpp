#pragma once
// The lexer: white space and comments between tokens, punctuation, brackets and keywords.
//
// Every token consumes the white space and comments after it, never those before it.

#include <string_view>

#include "tarvek/michelson/parser/error.hpp"
#include "tarvek/michelson/parser/kernel.hpp"

namespace tarvek::michelson::parser {

// The parse state of every Michelson parser.
using Ctx = kernel::Ctx<CustomParserException>;
using kernel::Unit;

// U+0009..U+000D, U+0020, U+00A0, U+1680, U+2000..U+200A, U+202F, U+205F, U+3000.
constexpr bool isWhiteSpace(char32_t c) {
  // Most characters are ASCII: two comparisons decide them.
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0xA0) return false;
  return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Skips white space, "#" line comments and "/*" block comments; after each comment also the
// white space that follows and at most one ";". Fails only on an unclosed block comment.
bool skipSpaceAndComments(Ctx& c);
inline bool spaceConsumer(Ctx& c) { return skipSpaceAndComments(c); }

// The text exactly, then the space consumer. `lit` must outlive the parse.
bool symbol(Ctx& c, std::u32string_view lit);
inline bool symbolWorker(Ctx& c, std::u32string_view lit) { return symbol(c, lit); }
bool semicolon(Ctx& c);

// "(" p ")" and "{" p "}".
template <class P, class T>
bool parens(Ctx& c, P&& p, T& out) {
  kernel::Seq s(c);
  return s([](Ctx& cc) { return symbol(cc, U"("); }) && s(p, out) &&
         s([](Ctx& cc) { return symbol(cc, U")"); });
}
template <class P, class T>
bool braces(Ctx& c, P&& p, T& out) {
  kernel::Seq s(c);
  return s([](Ctx& cc) { return symbol(cc, U"{"); }) && s(p, out) &&
         s([](Ctx& cc) { return symbol(cc, U"}"); });
}

// A decimal count in an unsigned 64-bit word. A count past 2^64 - 1 fails after its digits,
// reported at `start`, instead of wrapping into another count.
bool countDigitsToWord(Ctx& c, std::size_t start, std::u32string_view digits, std::uint64_t& out);

// The end of the ASCII digits at the current offset.
std::size_t digitsEndAt(const Ctx& c);
// Digits here that do not fit a count fail, consumed, with the count's error; anything else
// passes untouched. Forms that take no count use it so that such digits are never left over.
bool noOverflowingCount(Ctx& c);

// The count of CAR n and CDR n, which becomes the GET index 2n or 2n + 1: past 2^63 - 1 it fails,
// reported at `start`.
bool accessCountFits(Ctx& c, std::size_t start, std::uint64_t n);

// What must follow a word: white space or a block comment (then the space consumer), one of
// the delimiters } { ] ) | , ; : . or the start of a string, a parenthesis or an annotation
// (" ( @ %), left in the input, or the end of the input.
bool tokenSeparator(Ctx& c);

// The word exactly, then the token separator, as one unit that consumes nothing on failure.
bool keyword(Ctx& c, std::u32string_view word);
inline bool keywordWorker(Ctx& c, std::u32string_view word) { return keyword(c, word); }

template <class T>
bool keywordValue(Ctx& c, std::u32string_view word, const T& v, T& out) {
  if (!keyword(c, word)) return false;
  out = v;
  return true;
}

// p, then the token separator.
template <class P, class T>
bool withTokenSeparator(Ctx& c, P&& p, T& out) {
  kernel::Seq s(c);
  return s(p, out) && s([](Ctx& cc) { return tokenSeparator(cc); });
}

}  // namespace tarvek::michelson::parser
