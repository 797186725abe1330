#include "tarvek/michelson/parser/lexer.hpp"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvek::michelson::parser {

namespace {

using kernel::Item;

constexpr char32_t kWhiteSpace[] = U"white space";
constexpr char32_t kCharacter[] = U"character";
constexpr char32_t kCommentEnd[] = U"*/";
constexpr char32_t kDelimiters[] = U"}{])|,;:.";
constexpr std::size_t kDelimiterCount = 9;
// The index in kDelimiters of each ASCII character, -1 for the others.
constexpr auto kDelimiterIndex = [] {
  std::array<std::int8_t, 128> t{};
  for (auto& x : t) x = -1;
  for (std::size_t i = 0; i < kDelimiterCount; ++i) t[kDelimiters[i]] = static_cast<std::int8_t>(i);
  return t;
}();

// Skips a block comment body whose "/*" starts at the current offset; false (at the end of the
// input, consumed) when it is never closed.
bool blockCommentBody(Ctx& c) {
  std::size_t i = c.offset + 2;
  const std::size_t n = c.input.size();
  while (i + 1 < n && !(c.input[i] == U'*' && c.input[i + 1] == U'/')) ++i;
  if (i + 1 >= n) {
    c.offset = n;
    c.failTrivial(Item::endOfInput(), {Item::tokens(kCommentEnd)});
    return false;
  }
  c.offset = i + 2;
  return true;
}

bool startsBlockComment(const Ctx& c) {
  return c.offset + 1 < c.input.size() && c.input[c.offset] == U'/' &&
         c.input[c.offset + 1] == U'*';
}

// The delimiters as error items, in order.
const Item* delimiterItems() {
  static const auto items = [] {
    std::array<Item, kDelimiterCount> a;
    for (std::size_t i = 0; i < kDelimiterCount; ++i) a[i] = Item::token(kDelimiters[i]);
    return a;
  }();
  return items.data();
}

// Indentation is long runs of spaces: they go four characters at a time.
inline void skipWhiteSpaceRun(Ctx& c) {
  const std::size_t n = c.input.size();
  const char32_t* d = c.input.data();
  std::size_t i = c.offset;
  for (;;) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi32(U' ');
    while (i + 4 <= n &&
           _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), space)) ==
               0xFFFF)
      i += 4;
#endif
    if (i >= n || !isWhiteSpace(d[i])) break;
    ++i;
  }
  c.offset = i;
}

}  // namespace

// Written as one loop: the ";" taken after a comment runs the space consumer again, which here
// just continues the loop one level deeper. Each level hides the first hint set of the
// alternative that ended it, so the pending items are the raw items of the last alternative
// with one set dropped per level.
bool skipSpaceAndComments(Ctx& c) {
  enum class Raw { None, WhiteSpace, Comment, LineCommentAtEnd };
  Raw last = Raw::None;
  std::size_t lastLevel = 0;
  std::size_t level = 0;
  const std::size_t n = c.input.size();
  for (;;) {
    if (c.offset >= n) break;
    char32_t ch = c.input[c.offset];
    bool line = ch == U'#';
    if (isWhiteSpace(ch)) {
      skipWhiteSpaceRun(c);
      last = Raw::WhiteSpace;
      lastLevel = level;
      continue;
    }
    if (line) {
      ++c.offset;
      while (c.offset < n && c.input[c.offset] != U'\n') ++c.offset;
    } else if (startsBlockComment(c)) {
      if (!blockCommentBody(c)) return false;
    } else {
      break;
    }
    // The comment tail: white space, then at most one ";".
    bool atEnd = c.offset >= n;
    skipWhiteSpaceRun(c);
    if (c.offset < n && c.input[c.offset] == U';') {
      ++c.offset;
      ++level;
      last = Raw::None;
      lastLevel = level;
      continue;
    }
    last = (line && atEnd) ? Raw::LineCommentAtEnd : Raw::Comment;
    lastLevel = level;
  }
  c.hints.clear();
  // Raw sets: white space run [ws]; comment [ws, ;]; line comment at the end [char, ws, ;].
  std::size_t drop = lastLevel + 1;
  switch (last) {
    case Raw::None:
    case Raw::WhiteSpace: break;
    case Raw::Comment:
      if (drop <= 1) c.hint({Item::token(U';')});
      break;
    case Raw::LineCommentAtEnd:
      if (drop <= 1) c.hint({Item::label(kWhiteSpace)});
      if (drop <= 2) c.hint({Item::token(U';')});
      break;
  }
  (void)kCharacter;
  return true;
}

bool symbol(Ctx& c, std::u32string_view lit) {
  // Most symbols are one character: one that is there is taken at once.
  if (lit.size() == 1 && c.offset < c.input.size() && c.input[c.offset] == lit[0]) {
    ++c.offset;
    c.hints.clear();
    return skipSpaceAndComments(c);
  }
  if (!kernel::chunk(c, lit)) return false;
  return skipSpaceAndComments(c);
}

bool semicolon(Ctx& c) { return symbol(c, U";"); }

bool tokenSeparator(Ctx& c) {
  const std::size_t n = c.input.size();
  if (c.offset < n && isWhiteSpace(c.input[c.offset])) {
    skipWhiteSpaceRun(c);
    return skipSpaceAndComments(c);
  }
  if (startsBlockComment(c)) {
    if (!blockCommentBody(c)) return false;
    return skipSpaceAndComments(c);
  }
  if (c.offset >= n) {
    c.hints.clear();
    const Item* all = delimiterItems();
    c.hint(all, all + kDelimiterCount);
    return true;
  }
  char32_t ch = c.input[c.offset];
  if (ch < 128 && kDelimiterIndex[ch] >= 0) {
    const auto i = static_cast<std::size_t>(kDelimiterIndex[ch]);
    c.hints.clear();
    // The delimiters before it were tried and failed: their items are the hints.
    if (i > 0 && c.exact) {
      const Item* before = delimiterItems();
      c.hint(before, before + i);
    }
    return true;
  }
  // A token that cannot continue a word may follow it directly: a string, a parenthesis, an
  // annotation.
  if (ch == U'"' || ch == U'(' || ch == U'@' || ch == U'%') {
    c.hints.clear();
    const Item* all = delimiterItems();
    c.hint(all, all + kDelimiterCount);
    return true;
  }
  // The greatest unexpected item of the alternatives is the two characters of the "/*" try.
  c.err.setTrivial(c.offset, c.unexpectedHere(2));
  if (c.exact) {
    const Item* all = delimiterItems();
    c.err.expected.append(all, all + kDelimiterCount);
    c.err.expected.push_back(Item::endOfInput());
  }
  return false;
}

bool countDigitsToWord(Ctx& c, std::size_t start, std::u32string_view digits, std::uint64_t& out) {
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  std::uint64_t v = 0;
  for (char32_t ch : digits) {
    const auto d = static_cast<std::uint64_t>(ch - U'0');
    if (v > (kMax - d) / 10) {
      c.err.setFancy(start, kernel::MessageItem<CustomParserException>{
                                std::u32string(U"count too large: a count is at most 18446744073709551615")});
      return false;
    }
    v = v * 10 + d;
  }
  out = v;
  return true;
}

std::size_t digitsEndAt(const Ctx& c) {
  std::size_t end = c.offset;
  while (end < c.input.size() && c.input[end] >= U'0' && c.input[end] <= U'9') ++end;
  return end;
}

bool noOverflowingCount(Ctx& c) {
  const std::size_t end = digitsEndAt(c);
  if (end == c.offset) return true;
  std::uint64_t fits = 0;
  if (countDigitsToWord(c, c.offset, c.input.substr(c.offset, end - c.offset), fits)) return true;
  c.offset = end;
  return false;
}

bool accessCountFits(Ctx& c, std::size_t start, std::uint64_t n) {
  if (n <= (~std::uint64_t{0} >> 1)) return true;
  c.err.setFancy(start, kernel::MessageItem<CustomParserException>{
                            std::u32string(U"count too large: CAR and CDR take a count of at most 9223372036854775807")});
  return false;
}

bool keyword(Ctx& c, std::u32string_view word) {
  std::size_t start = c.offset;
  if (!kernel::chunk(c, word)) return false;
  if (!tokenSeparator(c)) {
    c.offset = start;
    return false;
  }
  return true;
}

}  // namespace tarvek::michelson::parser
