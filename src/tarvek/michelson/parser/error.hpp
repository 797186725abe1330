#pragma once
// The parser's own error items, the exception of a failed parse and its report.

#include <compare>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/parser/kernel.hpp"

namespace tarvek::michelson::parser {

// ---- string-literal errors ----------------------------------------------------------------------

struct InvalidEscapeSequence {
  char32_t ch = 0;
  friend auto operator<=>(const InvalidEscapeSequence&, const InvalidEscapeSequence&) = default;
};
struct InvalidChar {
  char32_t ch = 0;
  friend auto operator<=>(const InvalidChar&, const InvalidChar&) = default;
};
// Ordered by constructor, then by code point.
using StringLiteralParserException = std::variant<InvalidEscapeSequence, InvalidChar>;

std::strong_ordering compareStringLiteralParserException(const StringLiteralParserException& a,
                                                         const StringLiteralParserException& b);
inline bool eqStringLiteralParserException(const StringLiteralParserException& a,
                                           const StringLiteralParserException& b) {
  return compareStringLiteralParserException(a, b) == 0;
}
void showsPrec(std::string& out, int prec, const StringLiteralParserException& e);
std::string stringLiteralParserExceptionText(const StringLiteralParserException& e);

// ---- custom error items -------------------------------------------------------------------------

struct StringLiteralException {
  StringLiteralParserException e;
};
struct ViewNameException {
  internal::BadViewNameError e;
};
struct OddNumberBytesException {};
struct ExcessFieldAnnotation {};

struct CustomParserException {
  std::variant<StringLiteralException, ViewNameException, OddNumberBytesException,
               ExcessFieldAnnotation>
      v;
  friend bool operator==(const CustomParserException& a, const CustomParserException& b);
};

std::strong_ordering compareCustomParserException(const CustomParserException& a,
                                                  const CustomParserException& b);
inline bool eqCustomParserException(const CustomParserException& a,
                                    const CustomParserException& b) {
  return compareCustomParserException(a, b) == 0;
}
// The kernel's hook for ordering custom items.
inline std::strong_ordering compareCustom(const CustomParserException& a,
                                          const CustomParserException& b) {
  return compareCustomParserException(a, b);
}
void showsPrec(std::string& out, int prec, const CustomParserException& e);
// The item's text in error reports.
std::string customParserExceptionText(const CustomParserException& e);
inline std::string customErrorText(const CustomParserException& e) {
  return customParserExceptionText(e);
}

// ---- failed parses ------------------------------------------------------------------------------

using ParseErrorBundle = kernel::ErrorBundle<CustomParserException>;
using ParseError = kernel::ParseError<CustomParserException>;

// A failed parse: the bundle of its errors. Raised as an exception where a caller wants one.
struct ParserException : std::exception {
  ParseErrorBundle bundle;

  ParserException() = default;
  explicit ParserException(ParseErrorBundle b);
  const char* what() const noexcept override { return report_.c_str(); }

  friend bool operator==(const ParserException& a, const ParserException& b) {
    return a.bundle == b.bundle;
  }

 private:
  std::string report_;
};

inline bool eqParserException(const ParserException& a, const ParserException& b) {
  return a == b;
}

// The error report: per error a header "name:line:col:", the source line with carets, and the
// message block.
std::string buildParserException(const ParserException& e);
std::string displayParserException(const ParserException& e);
std::string renderErrorBundle(const ParseErrorBundle& b);
// The message block of one error ("unexpected ...\nexpecting ...\n").
std::string errorMessageBlock(const ParseError& e);
// Text of an error item ("end of input", a label, "'x'", "\"abc\"", a character name).
std::string errorItemText(const kernel::OwnedItem& i);
// "ParserException (...)", parenthesised at precedence >= 11.
void showsPrec(std::string& out, int prec, const ParserException& e);
void showsPrecParserException(std::string& out, int prec, const ParserException& e);

// The exception wrapper and its recovery from a generic exception.
std::exception_ptr parserExceptionToException(const ParserException& e);
std::optional<ParserException> parserExceptionFromException(const std::exception_ptr& p);

}  // namespace tarvek::michelson::parser
