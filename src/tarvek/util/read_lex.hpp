#pragma once
// Character classes of the debug-text reader's lexer: white space, identifier letters and
// digits, operator symbols, and digit values.

namespace tarvek::util {

// Space, U+0009..U+000D, U+00A0 and the other space separators.
bool isReadSpace(char32_t c);
// Letters of any case (identifiers start with one or "_").
bool isReadLetter(char32_t c);
// Digits and other number characters (they may follow in identifiers).
bool isReadNumberChar(char32_t c);
// Characters of operator tokens ("=", "-", "=>", ...); never the punctuation ,;()[]{}`.
bool isReadSymbolChar(char32_t c);
// The value of an ASCII digit of the base (up to 16), or -1.
int readDigitValue(char32_t c, int base);

}  // namespace tarvek::util
