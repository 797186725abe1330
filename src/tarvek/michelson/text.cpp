/*
 * Builds, checks, cuts and serialises Michelson strings. mkMText is the shared gate: it returns a
 * refusal as text, which mkMTextOrFail turns into an exception and the JSON reader into a decoding
 * failure. Unescaping applies its own character test, because a literal's body follows a narrower
 * rule than the finished string. Joining and repeating skip the test, since putting accepted
 * characters together yields no refused one.
 */
#include "tarvek/michelson/text.hpp"

#include <utf8proc.h>

#include <algorithm>

#include "tarvek/tezos/core.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::michelson {

using util::makeUnexpected;

std::string invalidMTextCharMessage(char32_t c) {
  std::string out = "Invalid character in string literal: ";
  util::appendUtf8(out, c);
  return out;
}

Expected<MText, std::string> mkMText(std::string_view text) {
  // Pure ASCII is checked byte by byte; anything else is refused at its first character.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // make them pass the ASCII test below.
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (!isMTextChar(b)) return makeUnexpected(invalidMTextCharMessage(b));
      continue;
    }
    // The bytes before i were all ASCII, so i sits on a character boundary, and decoding from here
    // gives the message a whole character instead of a lone byte.
    std::u32string rest = util::decodeUtf8(text.substr(i));
    return makeUnexpected(invalidMTextCharMessage(rest.empty() ? U'\uFFFD' : rest[0]));
  }
  return MText{std::string(text)};
}

MText mkMTextOrFail(std::string_view text) {
  auto r = mkMText(text);
  if (!r) throw util::InternalError(r.error());
  return std::move(r).value();
}

Expected<MText, std::string> unescapeMTextLiteral(std::string_view body) {
  std::u32string chars = util::decodeUtf8(body);
  std::string out;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    if (c == U'\\') {
      // This test must precede the increment below, which would otherwise read past the last
      // character.
      if (i + 1 == chars.size())
        return makeUnexpected(std::string("Unterminated '\\' in string literal"));
      char32_t e = chars[++i];
      if (e == U'\\') {
        out += '\\';
      } else if (e == U'n') {
        out += '\n';
      } else {
        std::string msg = "Unknown escape sequence: '\\";
        util::appendUtf8(msg, e);
        msg += '\'';
        return makeUnexpected(std::move(msg));
      }
    } else if (isAsciiPrintableChar(c)) {
      // A raw line feed fails the printable test and is refused, although an MText may hold one;
      // in a literal it has to be written as backslash and n.
      out += static_cast<char>(c);
    } else {
      return makeUnexpected(invalidMTextCharMessage(c));
    }
  }
  return MText{std::move(out)};
}

MText mkMTextLossy(std::string_view text) {
  std::string out;
  // Kept characters are at most 0x7E, so narrowing them to char loses nothing.
  for (char32_t c : util::decodeUtf8(text))
    if (isMTextChar(c)) out += static_cast<char>(c);
  return MText{std::move(out)};
}

Expected<MText, std::string> mTextArgReader(std::string_view arg) {
  // Decoding turns what a text cannot hold into U+FFFD first.
  return mkMText(util::encodeUtf8(util::decodeUtf8(arg)));
}

std::string escapeMText(const MText& t) {
  std::string out;
  out.reserve(t.unMText.size());
  for (char c : t.unMText) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '"') out += "\\\"";
    else out += c;
  }
  return out;
}

MText concatMText(const std::vector<MText>& ts) {
  std::string out;
  for (const auto& t : ts) out += t.unMText;
  return MText{std::move(out)};
}

MText repeatMText(std::int64_t n, const MText& t) {
  std::string out;
  // A zero or negative n never enters the loop and gives the empty text.
  for (std::int64_t i = 0; i < n; ++i) out += t.unMText;
  return MText{std::move(out)};
}

MText capitalizeMText(const MText& t) {
  std::u32string chars = util::decodeUtf8(t.unMText);
  // The empty case has to be ruled out before chars[0] is read and written.
  if (chars.empty()) throw util::InternalError("Empty text");
  chars[0] = static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(chars[0])));
  return MText{util::encodeUtf8(chars)};
}

MText takeCharsMText(std::int64_t n, const MText& t) {
  std::u32string chars = util::decodeUtf8(t.unMText);
  // Negative counts must leave before the unsigned cast, which would make them huge and return the
  // whole text. Taking 2 of "abc" gives "ab", and taking 5 gives "abc".
  if (n <= 0) return MText{};
  if (static_cast<std::uint64_t>(n) >= chars.size()) return t;
  return MText{util::encodeUtf8(std::u32string_view(chars).substr(0, static_cast<std::size_t>(n)))};
}

// The complement of takeCharsMText: for the same n, the taken and the dropped parts join to the
// original text. Dropping 2 of "abc" leaves "c", dropping 5 leaves nothing.
MText dropCharsMText(std::int64_t n, const MText& t) {
  std::u32string chars = util::decodeUtf8(t.unMText);
  if (n <= 0) return t;
  if (static_cast<std::uint64_t>(n) >= chars.size()) return MText{};
  return MText{util::encodeUtf8(std::u32string_view(chars).substr(static_cast<std::size_t>(n)))};
}

std::u32string mTextChars(const MText& t) { return util::decodeUtf8(t.unMText); }

std::size_t mTextLength(const MText& t) { return util::utf8Length(t.unMText); }

std::optional<char32_t> mTextFirstChar(const MText& t) {
  std::u32string chars = mTextChars(t);
  if (chars.empty()) return std::nullopt;
  return chars.front();
}

std::optional<char32_t> mTextMaxChar(const MText& t) {
  std::u32string chars = mTextChars(t);
  // On an empty range max_element returns the end iterator, which must not be dereferenced.
  if (chars.empty()) return std::nullopt;
  return *std::max_element(chars.begin(), chars.end());
}

std::optional<char32_t> mTextMinChar(const MText& t) {
  std::u32string chars = mTextChars(t);
  if (chars.empty()) return std::nullopt;
  return *std::min_element(chars.begin(), chars.end());
}

util::Json toJSONMText(const MText& t) { return util::Json(t.unMText); }

void toEncodingMText(std::string& out, const MText& t) { util::writeJsonString(out, t.unMText); }

util::Json toJSONListMText(const std::vector<MText>& ts) {
  util::JsonArray out;
  for (const auto& t : ts) out.push_back(toJSONMText(t));
  return util::Json(std::move(out));
}

void toEncodingListMText(std::string& out, const std::vector<MText>& ts) {
  out += '[';
  // The comma goes before each element but the first, so an empty list gives "[]".
  for (std::size_t i = 0; i < ts.size(); ++i) {
    if (i > 0) out += ',';
    toEncodingMText(out, ts[i]);
  }
  out += ']';
}

util::Decoded<MText> parseJSONMText(const util::JsonCursor& c) {
  auto text = util::readTextAs(c, "Text");
  // A value that cannot be read as text keeps the reader's own error; text with a refused
  // character fails at this cursor with mkMText's message.
  if (!text) return util::Unexpected(std::move(text).error());
  auto m = mkMText(*text);
  if (!m) return c.fail(m.error());
  return std::move(m).value();
}

util::Decoded<std::vector<MText>> parseJSONListMText(const util::JsonCursor& c) {
  return util::readList(c, parseJSONMText);
}

MText chainIdMText(const tezos::ChainId& c) { return mkMTextOrFail(tezos::chainIdText(c)); }

void showsPrec(std::string& out, int prec, const MText& t) {
  util::showRecord(out, prec, "UnsafeMText", util::field("unMText", t.unMText));
}

}  // namespace tarvek::michelson
