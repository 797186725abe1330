#pragma once
// Reading value kinds from one command-line argument: a reader and a metavariable per kind.
// (The adapter itself reads no command line; library kinds provide readers for tools.)

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tarvek/prelude/from_integral.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::util {

template <class T>
struct HasCLReader {
  std::function<Expected<T, std::string>(std::string_view)> clReader;
  std::string_view clMetavar;
};

inline constexpr std::string_view metavarString = "STRING";
inline constexpr std::string_view metavarInteger = "INTEGER";
inline constexpr std::string_view metavarNatural = "NATURAL NUMBER";

// A whole argument as one decimal integer with an optional leading minus sign.
Expected<mpz_class, std::string> readIntegerArgument(std::string_view arg);

inline constexpr std::string_view numericArgumentOutOfRange =
    "failed to parse command-line numeric argument due to overflow/underflow";

// The integer in B's range, else the overflow/underflow message.
template <prelude::Integral B>
Expected<B, std::string> integralArgumentReader(std::string_view arg) {
  auto n = readIntegerArgument(arg);
  if (!n) return makeUnexpected(std::move(n).error());
  auto v = prelude::fromIntegralEither<B>(*n);
  if (!v) return makeUnexpected(std::string(numericArgumentOutOfRange));
  return std::move(v).value();
}
// Natural numbers: every value of 0 or more.
Expected<mpz_class, std::string> naturalArgumentReader(std::string_view arg);

template <prelude::FixedIntegral B>
HasCLReader<B> integralCLReader() {
  return HasCLReader<B>{integralArgumentReader<B>,
                        std::is_signed_v<B> ? metavarInteger : metavarNatural};
}
inline HasCLReader<mpz_class> integerCLReader() {
  return HasCLReader<mpz_class>{integralArgumentReader<mpz_class>, metavarInteger};
}
inline HasCLReader<mpz_class> naturalCLReader() {
  return HasCLReader<mpz_class>{naturalArgumentReader, metavarNatural};
}
// Text: surrogates become U+FFFD; never fails.
inline HasCLReader<std::string> textCLReader() {
  return HasCLReader<std::string>{
      [](std::string_view a) -> Expected<std::string, std::string> {
        return encodeUtf8(decodeUtf8(a));
      },
      metavarString};
}

// A label turned into a long option name: its words in spinal case joined by "-".
std::string toHyphenatedName(std::string_view label);

}  // namespace tarvek::util
