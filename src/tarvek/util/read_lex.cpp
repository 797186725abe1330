/*
 * Sorts single code points into lexer classes without keeping any state. Letters, numbers and
 * symbols go by the Unicode general category that utf8proc reports, with a few characters taken
 * out by hand; spaces and digit values are fixed code points.
 */
#include "tarvek/util/read_lex.hpp"

#include <utf8proc.h>

#include <string_view>

namespace tarvek::util {

namespace {

utf8proc_category_t category(char32_t c) {
  return static_cast<utf8proc_category_t>(utf8proc_category(static_cast<utf8proc_int32_t>(c)));
}

// Comma, semicolon and backquote have categories that isReadSymbolChar accepts, so they must be
// refused before its switch. The brackets would fall to its default anyway.
constexpr std::u32string_view kPunctuation = U",;()[]{}`";

}  // namespace

bool isReadSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isReadLetter(char32_t c) {
  switch (category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool isReadNumberChar(char32_t c) {
  auto k = category(c);
  return k == UTF8PROC_CATEGORY_ND || k == UTF8PROC_CATEGORY_NL || k == UTF8PROC_CATEGORY_NO;
}

bool isReadSymbolChar(char32_t c) {
  if (kPunctuation.find(c) != std::u32string_view::npos) return false;
  switch (category(c)) {
    case UTF8PROC_CATEGORY_PC:
      // The underscore belongs to identifiers, though its category is the one of connectors.
      return c != U'_';
    case UTF8PROC_CATEGORY_PO:
      return c != U'\'' && c != U'"';
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

int readDigitValue(char32_t c, int base) {
  int v = -1;
  if (c >= U'0' && c <= U'9') v = static_cast<int>(c - U'0');
  else if (c >= U'a' && c <= U'f') v = static_cast<int>(c - U'a') + 10;
  else if (c >= U'A' && c <= U'F') v = static_cast<int>(c - U'A') + 10;
  // The base is applied last: 'a' gives 10, which is kept for base 16 but becomes -1 for base 10.
  return v >= 0 && v < base ? v : -1;
}

}  // namespace tarvek::util
