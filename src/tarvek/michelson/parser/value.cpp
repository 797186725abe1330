/*
 * Reads the literals that hold no code: string text, bytes and signed integers. Each works
 * directly on c.input and c.offset and stops right after the literal, leaving the skipping of
 * space to the token parsers that call it.
 */
#include "tarvek/michelson/parser/value.hpp"

namespace tarvek::michelson::parser {

namespace {

using kernel::Item;

constexpr char32_t kHexPrefix[] = U"0x";

// The backslash passes this test, so quotedStringText has to handle escapes before it.
bool isPrintableStringChar(char32_t ch) { return ch >= 0x20 && ch <= 0x7E && ch != U'"'; }

// Returns -1 for a character that is no hexadecimal digit, which bytesLiteralBytes uses to end its
// scan.
int hexValue(char32_t ch) {
  if (ch >= U'0' && ch <= U'9') return static_cast<int>(ch - U'0');
  if (ch >= U'a' && ch <= U'f') return static_cast<int>(ch - U'a') + 10;
  if (ch >= U'A' && ch <= U'F') return static_cast<int>(ch - U'A') + 10;
  return -1;
}

bool oneChar(Ctx& c, char32_t want, char32_t result, char32_t& out) {
  if (!kernel::charP(c, want)) return false;
  out = result;
  return true;
}

}  // namespace

bool plainStringChar(Ctx& c, char32_t& out) {
  return kernel::satisfy(c, isPrintableStringChar, out);
}
bool escapeBackslash(Ctx& c, char32_t& out) { return oneChar(c, U'\\', U'\\', out); }
bool escapeQuote(Ctx& c, char32_t& out) { return oneChar(c, U'"', U'"', out); }
bool escapeNewline(Ctx& c, char32_t& out) { return oneChar(c, U'n', U'\n', out); }

bool quotedStringText(Ctx& c, std::string& out) {
  if (!kernel::charP(c, U'"')) return false;
  const std::size_t n = c.input.size();
  for (;;) {
    if (c.offset >= n)
      return c.failTrivial(Item::endOfInput(), {Item::token(U'"'), Item::token(U'\\')});
    char32_t ch = c.input[c.offset];
    if (ch == U'"') {
      ++c.offset;
      break;
    }
    if (ch == U'\\') {
      ++c.offset;
      if (c.offset >= n)
        return c.failTrivial(Item::endOfInput(),
                             {Item::token(U'"'), Item::token(U'\\'), Item::token(U'n')});
      char32_t e = c.input[c.offset++];
      if (e == U'\\' || e == U'"')
        out.push_back(static_cast<char>(e));
      else if (e == U'n')
        out.push_back('\n');
      else
        return c.failCustom(CustomParserException{StringLiteralException{InvalidEscapeSequence{e}}});
      continue;
    }
    // Advances before the check, so a refused character already counts as consumed when the error
    // is raised.
    ++c.offset;
    if (!isPrintableStringChar(ch))
      return c.failCustom(CustomParserException{StringLiteralException{InvalidChar{ch}}});
    out.push_back(static_cast<char>(ch));
  }
  c.hints.clear();
  return true;
}

bool bytesLiteralBytes(Ctx& c, untyped::InternalByteString& out) {
  if (!kernel::chunk(c, kHexPrefix)) return false;
  const std::size_t start = c.offset;
  const std::size_t n = c.input.size();
  std::size_t i = start;
  while (i < n && hexValue(c.input[i]) >= 0) ++i;
  c.offset = i;
  c.hints.clear();
  // The offset is already past all the digits here, so `0x123` fails behind the 3.
  if ((i - start) % 2 != 0) return c.failCustom(CustomParserException{OddNumberBytesException{}});
  auto& bytes = out.unInternalByteString;
  bytes.clear();
  bytes.reserve((i - start) / 2);
  // The even length makes k + 1 valid. For `0x1F` the pair gives 1 * 16 + 15 = 31.
  for (std::size_t k = start; k < i; k += 2)
    bytes.push_back(static_cast<std::uint8_t>(hexValue(c.input[k]) * 16 + hexValue(c.input[k + 1])));
  return true;
}

// A sign stays consumed when no digit follows, so a caller that wants to try something else must
// wrap this in tryP.
bool signedIntegerLiteral(Ctx& c, mpz_class& out) {
  bool negative = false;
  kernel::Seq s(c);
  if (!c.atEnd() && (c.input[c.offset] == U'+' || c.input[c.offset] == U'-')) {
    negative = c.input[c.offset] == U'-';
    ++c.offset;
  } else {
    // Without a sign, both signs are noted as possible here, next to the digits.
    c.hint({Item::token(U'+')});
    c.hint({Item::token(U'-')});
  }
  if (!s(naturalLiteral, out)) return false;
  if (negative) out = -out;
  return true;
}

}  // namespace tarvek::michelson::parser
