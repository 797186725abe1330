/*
 * Converts between UTF-8 bytes and code points, tests for Unicode spaces and lower-cases the first
 * character of a text. The decoding functions share decodeSequence for non-ASCII input, so they
 * agree on what is malformed, while whole-text decoding adds fast paths for runs of ASCII.
 * Malformed input never throws: it becomes U+FFFD, and encoding puts the same character in place
 * of values that UTF-8 cannot carry. Offsets in LineMarks count code points written, not bytes
 * read.
 */
#include "tarvek/util/text.hpp"

#include <utf8proc.h>

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tarvek/util/internal_error.hpp"

namespace tarvek::util {

namespace {
constexpr char32_t replacement = 0xFFFD;
}

namespace {

// Notes the line feeds and tabs among the 16 ASCII bytes `b`, written from offset `at` on.
#if defined(__SSE2__)
void noteBlockMarks(__m128i b, std::size_t at, LineMarks& marks) {
  // Equal bytes compare to 0xFF and movemask gathers the top bits, so bit k stands for byte k.
  const auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('\n'))));
  const auto tab = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('\t'))));
  // m &= m - 1 clears the lowest set bit, so offsets come out in ascending order. Line feeds at
  // bytes 2 and 5 give mask 36, and with at = 16 the offsets 18 and 21.
  for (unsigned m = lf; m != 0; m &= m - 1)
    marks.lineFeeds.push_back(at + static_cast<std::size_t>(std::countr_zero(m)));
  for (unsigned m = tab; m != 0; m &= m - 1)
    marks.tabs.push_back(at + static_cast<std::size_t>(std::countr_zero(m)));
}
#endif

// The code point of a sequence that starts with a byte at or above 0x80 at p[i], and its bytes;
// U+FFFD and one byte when the sequence is bad.
inline Utf8Char decodeSequence(const unsigned char* p, std::size_t i, std::size_t n) {
  const unsigned char b0 = p[i];
  int len = 0;
  char32_t cp = 0, min = 0;
  // min is the smallest code point that needs this length, used below to refuse overlong forms. A
  // stray continuation byte, or a lead byte of 0xF8 or more, matches no pattern and leaves len at
  // 0.
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
  // Checked before the loop so that a sequence cut off by the end of the text is never read past
  // n.
  bool ok = len > 0 && i + static_cast<std::size_t>(len) <= n;
  for (int k = 1; ok && k < len; ++k) {
    const unsigned char b = p[i + static_cast<std::size_t>(k)];
    if ((b & 0xC0) != 0x80) ok = false;
    else cp = (cp << 6) | (b & 0x3F);
  }
  // C0 80 decodes to 0, below its min of 0x80, and is refused. E2 82 AC gives 2, then 0x82, then
  // 0x20AC, and passes.
  if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
  if (ok) return {cp, static_cast<std::size_t>(len)};
  // Taking one byte lets decoding resume at the very next one: E2 82 41 gives U+FFFD, U+FFFD and
  // then A.
  return {replacement, 1};
}

void noteMark(char32_t c, std::size_t at, LineMarks& marks) {
  if (c == U'\n')
    marks.lineFeeds.push_back(at);
  else if (c == U'\t')
    marks.tabs.push_back(at);
}

// One pass into room for the longest result (one code point per byte); ASCII goes sixteen (or
// eight) bytes at a time. With `Mark`, the line feeds and tabs are noted on the way.
template <bool Mark>
std::size_t decode(std::string_view s, char32_t* out, LineMarks* marks) {
  // Each step writes at most as many code points as it reads bytes, so w - out never exceeds i.
  // That is why a block of 16 writes fits whenever 16 input bytes remain.
  const std::size_t n = s.size();
  char32_t* w = out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    if (i + 16 <= n) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      // No top bit set means all sixteen bytes are ASCII.
      if (_mm_movemask_epi8(b) == 0) {
        const __m128i z = _mm_setzero_si128();
        // Interleaving with zeros twice widens each byte to 16 and then 32 bits, giving four
        // stores of four code points in input order.
        const __m128i lo = _mm_unpacklo_epi8(b, z), hi = _mm_unpackhi_epi8(b, z);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi16(lo, z));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 4), _mm_unpackhi_epi16(lo, z));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpacklo_epi16(hi, z));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 12), _mm_unpackhi_epi16(hi, z));
        // The offset is taken from w, not i: in "é" followed by a line feed, the line feed is byte
        // 2 but code point 1.
        if constexpr (Mark) noteBlockMarks(b, static_cast<std::size_t>(w - out), *marks);
        w += 16;
        i += 16;
        continue;
      }
    }
#endif
    // Serves tails of 8 to 15 bytes, blocks of sixteen that are not all ASCII, and builds without
    // SSE2.
    if (i + 8 <= n) {
      std::uint64_t word;
      // memcpy reads the word without needing p + i to be aligned.
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        for (std::size_t k = 0; k < 8; ++k) {
          w[k] = p[i + k];
          if constexpr (Mark) noteMark(w[k], static_cast<std::size_t>(w + k - out), *marks);
        }
        w += 8;
        i += 8;
        continue;
      }
    }
    const unsigned char b0 = p[i];
    if (b0 < 0x80) {
      if constexpr (Mark) noteMark(b0, static_cast<std::size_t>(w - out), *marks);
      *w++ = b0;
      ++i;
      continue;
    }
    // After one character the loop goes back to trying the wide paths.
    const Utf8Char c = decodeSequence(p, i, n);
    *w++ = c.cp;
    i += c.size;
  }
  return static_cast<std::size_t>(w - out);
}

}  // namespace

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out(s.size(), U'\0');
  // The string starts at the longest possible length, so this only ever shrinks it.
  out.resize(decode<false>(s, out.data(), nullptr));
  return out;
}

Utf8Char decodeUtf8Char(std::string_view s, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  // at must be below s.size(), since this byte is read unchecked.
  if (p[at] < 0x80) return {p[at], 1};
  return decodeSequence(p, at, s.size());
}

std::size_t decodeUtf8Into(std::string_view s, char32_t* out, LineMarks* marks) {
  // Marks are appended, so entries already in *marks stay in front of the new ones.
  return marks ? decode<true>(s, out, marks) : decode<false>(s, out, nullptr);
}

void appendUtf8(std::string& out, char32_t c) {
  // Replaced before the length is chosen, so the substitute is written as an ordinary three-byte
  // character.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = replacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // The lead byte takes the top 4 bits and the two others 6 each: 0x20AC gives E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string encodeUtf8(std::u32string_view s) {
  std::string out;
  // One byte per code point is exact for ASCII; other text makes the string grow.
  out.reserve(s.size());
  for (char32_t c : s) appendUtf8(out, c);
  return out;
}

// Each malformed byte counts as one character, as in decodeUtf8.
std::size_t utf8Length(std::string_view s) { return decodeUtf8(s).size(); }

bool isUnicodeSpace(char32_t c) {
  // U+0085 and the zero-width U+200B are not counted as spaces.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string lowerFirstChar(std::string_view t) {
  if (t.empty()) throw InternalError("Empty text");
  // Length of the first character's encoding (a bad lead byte counts as one).
  auto b0 = static_cast<unsigned char>(t[0]);
  std::size_t len = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3
                                : (b0 & 0xF8) == 0xF0 ? 4 : 1;
  // A first character cut off by the end of the text is handled as a single bad byte.
  if (len > t.size()) len = 1;
  std::u32string first = decodeUtf8(t.substr(0, len));
  // A malformed sequence decodes to several characters. C3 41 gives U+FFFD and A, so only C3 is
  // replaced and A is kept as part of the rest.
  if (first.size() != 1) len = 1, first = decodeUtf8(t.substr(0, 1));
  auto lower = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(first[0])));
  std::string out;
  // The lower-case form can be longer than the original (U+023A takes two bytes, its lower case
  // U+2C65 three), but never more than four bytes.
  out.reserve(t.size() + 4);
  appendUtf8(out, lower);
  out.append(t.substr(len));
  return out;
}

}  // namespace tarvek::util
