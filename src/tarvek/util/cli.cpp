/*
 * Turns command-line words into checked integers or into the text given for an option or
 * positional argument. The search helpers know nothing of value kinds: runCLParser calls them
 * first and passes the text they find to a reader. They report absence through their results,
 * which leaves the wording of failures to the templates.
 */
#include "tarvek/util/cli.hpp"

namespace tarvek::util {

Expected<mpz_class, std::string> readIntegerArgument(std::string_view arg) {
  // Skips one leading minus; at least one digit must follow, so "-12" passes while "", "-" and
  // "+5" fail.
  std::size_t i = (!arg.empty() && arg[0] == '-') ? 1 : 0;
  bool ok = i < arg.size();
  for (std::size_t k = i; ok && k < arg.size(); ++k) ok = arg[k] >= '0' && arg[k] <= '9';
  if (!ok) return makeUnexpected("cannot parse value `" + std::string(arg) + "'");
  // The digits are checked first because this constructor throws on malformed text.
  return mpz_class(std::string(arg), 10);
}

Expected<mpz_class, std::string> naturalArgumentReader(std::string_view arg) {
  auto n = readIntegerArgument(arg);
  if (!n) return n;
  // Tests the parsed value, not the text, so "-0" is accepted as 0.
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

namespace cli_detail {

// The first known option decides the result; later repeats are not looked at.
Found findOption(const std::vector<std::string>& longNames, const std::vector<char>& shortNames,
                 const std::vector<std::string>& words) {
  Found f;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    std::string_view name;
    std::optional<std::string> inlineValue;
    if (w.rfind("--", 0) == 0) {
      std::string_view rest = std::string_view(w).substr(2);
      std::size_t eq = rest.find('=');
      // Splits at the first '=': "--output=a=b" gives the key "output" and the value "a=b".
      // Without '=', eq is npos and the key is the whole rest.
      std::string_view key = rest.substr(0, eq);
      bool known = false;
      for (const auto& l : longNames) known = known || l == key;
      if (!known) continue;
      name = std::string_view(w).substr(0, 2 + key.size());
      if (eq != std::string_view::npos) inlineValue = std::string(rest.substr(eq + 1));
    } else if (w.size() == 2 && w[0] == '-') {
      bool known = false;
      for (char c : shortNames) known = known || c == w[1];
      if (!known) continue;
      name = w;
    } else {
      continue;
    }
    f.name = std::string(name);
    // "--output=" counts as present with an empty value and does not take the next word.
    if (inlineValue) {
      f.present = true;
      f.value = *inlineValue;
    } else if (i + 1 < words.size()) {
      f.present = true;
      f.value = words[i + 1];
    } else {
      f.missingValue = true;
    }
    return f;
  }
  return f;
}

std::optional<std::string> findArgument(const std::vector<std::string>& words) {
  for (const auto& w : words)
    if (w.empty() || w[0] != '-') return w;
  return std::nullopt;
}

std::string optionDisplayName(const std::vector<std::string>& longNames, const std::vector<char>& shortNames) {
  if (!longNames.empty()) return "--" + longNames.front();
  if (!shortNames.empty()) return std::string("-") + shortNames.front();
  return {};
}

bool wantsHelp(const std::vector<std::string>& words) {
  for (const auto& w : words)
    if (w == "--help" || w == "-h") return true;
  return false;
}

}  // namespace cli_detail

const CLParser<std::optional<std::string>>& outputFileOption() {
  using O = std::optional<std::string>;
  // Built on the first call and shared afterwards. The clValue modifier stores a default that is
  // itself an empty optional, so runCLParser returns "nothing" when the option is left out instead
  // of failing with "Missing".
  static const CLParser<O> p = [] {
    CLParser<O> o;
    o.reader = [](std::string_view a) -> Expected<O, std::string> { return O(std::string(a)); };
    (clLong<O>("output") + clShort<O>('o') + clMetavarMod<O>("FILEPATH") +
     clHelp<O>("Write output to the given file. If not specified, stdout is used.") + clValue<O>(std::nullopt))
        .apply(o.settings);
    return o;
  }();
  return p;
}

}  // namespace tarvek::util
