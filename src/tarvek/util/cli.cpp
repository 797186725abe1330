#include "tarvek/util/cli.hpp"

namespace tarvek::util {

Expected<mpz_class, std::string> readIntegerArgument(std::string_view arg) {
  std::size_t i = (!arg.empty() && arg[0] == '-') ? 1 : 0;
  bool ok = i < arg.size();
  for (std::size_t k = i; ok && k < arg.size(); ++k) ok = arg[k] >= '0' && arg[k] <= '9';
  if (!ok) return makeUnexpected("cannot parse value `" + std::string(arg) + "'");
  return mpz_class(std::string(arg), 10);
}

Expected<mpz_class, std::string> naturalArgumentReader(std::string_view arg) {
  auto n = readIntegerArgument(arg);
  if (!n) return n;
  if (sgn(*n) < 0) return makeUnexpected(std::string(numericArgumentOutOfRange));
  return n;
}

std::string toHyphenatedName(std::string_view label) {
  std::string out;
  for (const auto& w : splitWords(label)) {
    if (!out.empty()) out += '-';
    out += wordToSpinalCase(w);
  }
  return out;
}

}  // namespace tarvek::util
