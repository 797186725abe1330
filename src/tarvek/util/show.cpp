/*
 * Writes literals and built-in values as debug text, appending to the caller's string. String,
 * byte and character literals share escapeChar, while each caller escapes its own kind of quote.
 * The string forms pass the following character along, because some escapes would otherwise run
 * into it when read back.
 */
#include "tarvek/util/show.hpp"

#include "tarvek/util/text.hpp"

namespace tarvek::util {

namespace {

// Indexed by character code, so the order matters: entry 7 is "a" and entry 10 is "n", giving \a
// and \n.
constexpr std::array<std::string_view, 32> controlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",  "b",   "t",   "n",
    "v",   "f",   "r",   "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

bool isDigit(std::int64_t c) { return c >= '0' && c <= '9'; }

// Escape shared by string and character literals; quote handling is the caller's.
void escapeChar(std::string& out, char32_t c, std::int64_t next) {
  if (c == '\\') {
    out += "\\\\";
  } else if (c >= 32 && c <= 126) {
    out += static_cast<char>(c);
  } else if (c == 127) {
    out += "\\DEL";
  } else if (c > 127) {
    out += '\\';
    out += std::to_string(static_cast<std::uint32_t>(c));
    // A decimal escape has no fixed length, so a digit after it would be read as part of it:
    // U+00E9 before '1' gives \233\&1, not \2331.
    if (isDigit(next)) out += "\\&";
  } else {
    out += '\\';
    // Only codes below 32 get here, which keeps the index inside the table.
    out += controlNames[c];
    // Code 14 followed by H would spell \SOH, the escape of code 1; the separator keeps them
    // apart.
    if (c == 14 && next == 'H') out += "\\&";
  }
}

}  // namespace

void showLitChar(std::string& out, char32_t c, std::int64_t next) {
  if (c == '"')
    out += "\\\"";
  else
    escapeChar(out, c, next);
}

void showStringLit(std::string& out, std::u32string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i)
    showLitChar(out, s[i], i + 1 < s.size() ? static_cast<std::int64_t>(s[i + 1]) : -1);
  out += '"';
}

void showStringLit(std::string& out, std::string_view utf8) {
  showStringLit(out, std::u32string_view(decodeUtf8(utf8)));
}

// Bytes are not decoded as UTF-8: C3 A9 gives \195\169, where the text overload gives \233.
void showBytesLit(std::string& out, const std::uint8_t* data, std::size_t size) {
  out += '"';
  for (std::size_t i = 0; i < size; ++i)
    showLitChar(out, data[i], i + 1 < size ? static_cast<std::int64_t>(data[i + 1]) : -1);
  out += '"';
}

// Here the single quote is escaped and the double quote stays plain, the reverse of showLitChar.
// Nothing follows the character, so -1 is passed and no separator is added.
void showCharLit(std::string& out, char32_t c) {
  out += '\'';
  if (c == '\'')
    out += "\\'";
  else
    escapeChar(out, c, -1);
  out += '\'';
}

std::string escapeString(std::string_view utf8) {
  std::string out;
  showStringLit(out, utf8);
  return out;
}

void showsPrec(std::string& out, int prec, long long n) {
  // A minus sign needs parentheses as an operand or argument: -5 gives (-5) at precedence 11 but
  // -5 at 6.
  bool paren = prec > 6 && n < 0;
  if (paren) out += '(';
  out += std::to_string(n);
  if (paren) out += ')';
}

void showsPrec(std::string& out, int, unsigned long long n) { out += std::to_string(n); }

void showsPrec(std::string& out, int prec, const mpz_class& n) {
  bool paren = prec > 6 && sgn(n) < 0;
  if (paren) out += '(';
  out += n.get_str();
  if (paren) out += ')';
}

void showsPrec(std::string& out, int, bool b) { out += b ? "True" : "False"; }
void showsPrec(std::string& out, int, char32_t c) { showCharLit(out, c); }
void showsPrec(std::string& out, int, const std::string& s) { showStringLit(out, std::string_view(s)); }
void showsPrec(std::string& out, int, std::string_view s) { showStringLit(out, s); }
// The length is found by looking for the terminating NUL, so the pointer must not be null and text
// after an inner NUL is not shown.
void showsPrec(std::string& out, int, const char* s) { showStringLit(out, std::string_view(s)); }
void showsPrec(std::string& out, int, const std::u32string& s) {
  showStringLit(out, std::u32string_view(s));
}
void showsPrec(std::string& out, int, std::monostate) { out += "()"; }

}  // namespace tarvek::util
