#pragma once
// Reading value kinds from one command-line argument: a reader and a metavariable per kind.
// (The adapter itself reads no command line; library kinds provide readers for tools.)

#include <gmpxx.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvek/prelude/from_integral.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/named.hpp"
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

// ---- options, arguments and sub-commands ------------------------------------------------------

// What modifiers set on one option or positional argument.
template <class T>
struct CLSettings {
  std::vector<std::string> longNames;
  std::vector<char> shortNames;
  std::string metavar;
  std::string help;  // a paragraph
  std::optional<T> defaultValue;
  std::function<std::string(const T&)> showDefault;
  bool hidden = false;
  bool global = true;  // listed among the global options of a sub-command
};

// Modifiers apply in order: names accumulate, a later one overrides every other setting.
template <class T>
struct CLMod {
  std::vector<std::function<void(CLSettings<T>&)>> steps;
  void apply(CLSettings<T>& s) const {
    for (const auto& f : steps) f(s);
  }
};
template <class T>
CLMod<T> operator+(CLMod<T> a, const CLMod<T>& b) {
  a.steps.insert(a.steps.end(), b.steps.begin(), b.steps.end());
  return a;
}
template <class T>
CLMod<T> clModifier(std::function<void(CLSettings<T>&)> f) {
  return CLMod<T>{{std::move(f)}};
}
template <class T>
CLMod<T> clLong(std::string name) {
  return clModifier<T>([name = std::move(name)](CLSettings<T>& s) { s.longNames.push_back(name); });
}
template <class T>
CLMod<T> clShort(char name) {
  return clModifier<T>([name](CLSettings<T>& s) { s.shortNames.push_back(name); });
}
template <class T>
CLMod<T> clMetavarMod(std::string m) {
  return clModifier<T>([m = std::move(m)](CLSettings<T>& s) { s.metavar = m; });
}
template <class T>
CLMod<T> clHelp(std::string h) {
  return clModifier<T>([h = std::move(h)](CLSettings<T>& s) { s.help = h; });
}
template <class T>
CLMod<T> clValue(T v) {
  return clModifier<T>([v = std::move(v)](CLSettings<T>& s) { s.defaultValue = v; });
}

// One option (taking one argument) or one positional argument of kind T.
template <class T>
struct CLParser {
  bool positional = false;
  CLSettings<T> settings;
  std::function<Expected<T, std::string>(std::string_view)> reader;
};

// Runs one parser over the words of a command line. An option is "--long v", "--long=v" or
// "-s v"; an argument is the first word not starting with "-". Left out, it yields its default,
// or fails with "Missing: <name> METAVAR"; a reader's failure is "option <name>: <message>" or
// "argument METAVAR: <message>".
template <class T>
Expected<T, std::string> runCLParser(const CLParser<T>& p, const std::vector<std::string>& words);

// Absent: changes nothing. Present: the default value, shown with `display`.
template <class T>
CLMod<T> addDefaultValue(std::function<std::string(const T&)> display, const std::optional<T>& def) {
  if (!def) return CLMod<T>{};
  return clModifier<T>([display = std::move(display), v = *def](CLSettings<T>& s) {
    s.defaultValue = v;
    s.showDefault = display;
  });
}

// A positional argument: the kind's metavariable, the help, the default shown by the kind's
// rendering, then the caller's modifiers (which override the others).
template <class T>
CLParser<T> clArgumentWith(const HasCLReader<T>& kind, std::function<std::string(const T&)> render,
                           const std::optional<T>& def, std::string help, const CLMod<T>& extra) {
  CLParser<T> p{true, {}, kind.clReader};
  (clMetavarMod<T>(std::string(kind.clMetavar)) + clHelp<T>(std::move(help)) + addDefaultValue<T>(render, def) + extra)
      .apply(p.settings);
  p.settings.global = false;
  return p;
}
template <class T>
CLParser<T> clArgument(const HasCLReader<T>& kind, std::function<std::string(const T&)> render,
                       const std::optional<T>& def, std::string help) {
  return clArgumentWith(kind, std::move(render), def, std::move(help), CLMod<T>{});
}

// An option: metavariable, long name, help, default, then the caller's modifiers.
template <class T>
CLParser<T> clOptionWith(const HasCLReader<T>& kind, std::function<std::string(const T&)> render,
                         const std::optional<T>& def, std::string longName, std::string help, const CLMod<T>& extra) {
  CLParser<T> p{false, {}, kind.clReader};
  (clMetavarMod<T>(std::string(kind.clMetavar)) + clLong<T>(std::move(longName)) + clHelp<T>(std::move(help)) +
   addDefaultValue<T>(render, def) + extra)
      .apply(p.settings);
  return p;
}
template <class T>
CLParser<T> clOption(const HasCLReader<T>& kind, std::function<std::string(const T&)> render,
                     const std::optional<T>& def, std::string longName, std::string help) {
  return clOptionWith(kind, std::move(render), def, std::move(longName), std::move(help), CLMod<T>{});
}

// An option of labelled values: the long name is the hyphenated label; a default shows as
// "label: <rendering>".
template <FixedString Name, class T>
CLParser<NamedF<Name, T>> clNamedOption(const HasCLReader<T>& kind, std::function<std::string(const T&)> render,
                                        const std::optional<NamedF<Name, T>>& def, std::string help) {
  using N = NamedF<Name, T>;
  CLParser<N> p;
  p.reader = [read = kind.clReader](std::string_view a) -> Expected<N, std::string> {
    auto v = read(a);
    if (!v) return makeUnexpected(std::move(v).error());
    return N{std::move(v).value()};
  };
  std::function<std::string(const N&)> display = [render](const N& n) {
    std::string out;
    buildNamed(out, n, [&](std::string& o, const T& x) { o += render(x); });
    return out;
  };
  (clLong<N>(toHyphenatedName(Name.view())) + clMetavarMod<N>(std::string(kind.clMetavar)) +
   clHelp<N>(std::move(help)) + addDefaultValue<N>(display, def))
      .apply(p.settings);
  return p;
}

// A sub-command: its parser behind the standard help switch ("--help", "-h", hidden, "Show this
// help text"), its description as a paragraph, shown in full; a failure exits with code 1.
template <class T>
struct CLCommandInfo {
  CLParser<T> parser;
  std::string progDesc;
  bool fullDesc = true;
  int failureCode = 1;
};
template <class T>
struct CLCommandEntry {
  std::string name;
  CLCommandInfo<T> info;
};
template <class T>
CLCommandEntry<T> makeCommandEntry(std::string name, CLParser<T> parser, std::string description) {
  return CLCommandEntry<T>{std::move(name), CLCommandInfo<T>{std::move(parser), std::move(description)}};
}

// The help text of a command: its description, then one line per visible option or argument
// with its help and "(default: ...)" when it shows a default.
template <class T>
std::string clCommandHelp(const CLCommandEntry<T>& e);

// Runs the command that the first word names over the words after it; "--help" or "-h" among
// them gives the command's help text as the failure. An unknown command fails with
// "Invalid argument `word'".
template <class T>
Expected<T, std::string> runCLCommands(const std::vector<CLCommandEntry<T>>& entries,
                                       const std::vector<std::string>& words);

// "--output FILEPATH" / "-o FILEPATH": the path as given; nothing when left out.
const CLParser<std::optional<std::string>>& outputFileOption();

// ---- templates ----

namespace cli_detail {
struct Found {
  bool present = false;
  std::string value;
  std::string name;  // as written on the command line
  bool missingValue = false;
};
Found findOption(const std::vector<std::string>& longNames, const std::vector<char>& shortNames,
                 const std::vector<std::string>& words);
std::optional<std::string> findArgument(const std::vector<std::string>& words);
std::string optionDisplayName(const std::vector<std::string>& longNames, const std::vector<char>& shortNames);
bool wantsHelp(const std::vector<std::string>& words);
}  // namespace cli_detail

template <class T>
Expected<T, std::string> runCLParser(const CLParser<T>& p, const std::vector<std::string>& words) {
  const CLSettings<T>& s = p.settings;
  std::string name = p.positional ? s.metavar : cli_detail::optionDisplayName(s.longNames, s.shortNames);
  std::optional<std::string> given;
  if (p.positional) {
    given = cli_detail::findArgument(words);
  } else {
    auto f = cli_detail::findOption(s.longNames, s.shortNames, words);
    if (f.missingValue) return makeUnexpected("The option `" + f.name + "` expects an argument.");
    if (f.present) given = f.value;
  }
  if (!given) {
    if (s.defaultValue) return *s.defaultValue;
    return makeUnexpected("Missing: " + (p.positional ? s.metavar : name + " " + s.metavar));
  }
  auto r = p.reader(*given);
  if (!r) return makeUnexpected((p.positional ? "argument " : "option ") + name + ": " + r.error());
  return r;
}

template <class T>
std::string clCommandHelp(const CLCommandEntry<T>& e) {
  const CLSettings<T>& s = e.info.parser.settings;
  std::string out = e.name + "\n\n" + e.info.progDesc + "\n\n";
  std::string name = e.info.parser.positional ? s.metavar
                                              : cli_detail::optionDisplayName(s.longNames, s.shortNames) + " " + s.metavar;
  if (!s.hidden) {
    out += "  " + name + "  " + s.help;
    if (s.defaultValue && s.showDefault) out += " (default: " + s.showDefault(*s.defaultValue) + ")";
    out += "\n";
  }
  return out + "  -h,--help  Show this help text\n";
}

template <class T>
Expected<T, std::string> runCLCommands(const std::vector<CLCommandEntry<T>>& entries,
                                       const std::vector<std::string>& words) {
  if (words.empty()) return makeUnexpected(std::string("Missing: COMMAND"));
  for (const auto& e : entries) {
    if (e.name != words.front()) continue;
    std::vector<std::string> rest(words.begin() + 1, words.end());
    if (cli_detail::wantsHelp(rest)) return makeUnexpected(clCommandHelp(e));
    return runCLParser(e.info.parser, rest);
  }
  return makeUnexpected("Invalid argument `" + words.front() + "'");
}

}  // namespace tarvek::util
