#pragma once
// Names fixed at compile time, carried as values: Label<"x"> prints as Label @"x".

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::util {

// A string literal usable as a template argument.
template <std::size_t N>
struct FixedString {
  char chars[N]{};
  constexpr FixedString(const char (&s)[N]) { std::copy_n(s, N, chars); }
  constexpr std::string_view view() const { return std::string_view(chars, N - 1); }
};

template <FixedString Name>
struct Label {
  static constexpr std::string_view text() { return Name.view(); }
  // All labels of one name are the same.
  friend constexpr bool operator==(const Label&, const Label&) { return true; }
};

template <FixedString Name>
std::string labelText(Label<Name>) {
  return std::string(Name.view());
}

// A character string as text: surrogates become U+FFFD.
inline std::string stringToText(std::u32string_view s) { return encodeUtf8(s); }

// Appends the name's characters.
template <FixedString Name>
void buildLabel(std::string& out, Label<Name>) {
  out += Name.view();
}

template <FixedString Name>
void showsPrec(std::string& out, int prec, Label<Name>) {
  showParen(out, prec >= 11, [&] {
    out += "Label @";
    showStringLit(out, Name.view());
  });
}

}  // namespace tarvek::util
