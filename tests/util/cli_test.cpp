/*
 * Checks the command-line helpers along the path from argument text to value. A reader turns one
 * string into a value or an error text, the option and argument builders wrap a reader together
 * with its settings, and runCLParser or runCLCommands applies the result to a list of words.
 * Failures come back as error values, so the tests compare exact messages instead of catching
 * exceptions. The helpers renderInt and words supply the default renderer and the word lists that
 * the parser tests share.
 */
#include "tarvek/util/cli.hpp"

#include <gtest/gtest.h>

namespace {
namespace cli_test {

using namespace tarvek::util;

TEST(Cli, IntegralReaders) {
  // -128 is the lowest 8-bit signed value and 128 is one past the highest, 127, so the second is
  // well-formed text that fails on range rather than on parsing.
  EXPECT_EQ(integralArgumentReader<std::int8_t>("-128").value(), -128);
  EXPECT_EQ(integralArgumentReader<std::int8_t>("128").error(), numericArgumentOutOfRange);
  EXPECT_EQ(integralArgumentReader<std::uint8_t>("-1").error(), numericArgumentOutOfRange);
  EXPECT_EQ(integralArgumentReader<std::uint64_t>("18446744073709551615").value(),
            18446744073709551615ULL);
  // The whole string must be a number: trailing characters, an empty string and a lone minus all
  // give the parse message, which quotes the input between a backtick and an apostrophe.
  EXPECT_EQ(integralArgumentReader<int>("12x").error(), "cannot parse value `12x'");
  EXPECT_EQ(integralArgumentReader<int>("").error(), "cannot parse value `'");
  EXPECT_EQ(integralArgumentReader<int>("-").error(), "cannot parse value `-'");
  // A natural number has a lower bound but no fixed width, so the negative input fails on range
  // while thirty digits are read exactly.
  EXPECT_EQ(naturalArgumentReader("-5").error(), numericArgumentOutOfRange);
  EXPECT_EQ(naturalArgumentReader("123456789012345678901234567890").value(),
            mpz_class("123456789012345678901234567890"));
  // The metavariable follows the signedness of the target type.
  EXPECT_EQ(integralCLReader<std::int16_t>().clMetavar, "INTEGER");
  EXPECT_EQ(integralCLReader<std::uint16_t>().clMetavar, "NATURAL NUMBER");
  EXPECT_EQ(textCLReader().clReader("x").value(), "x");
}

TEST(Cli, HyphenatedNames) {
  EXPECT_EQ(toHyphenatedName("contractFile"), "contract-file");
  // A run of capitals counts as one word, and its last capital starts the next word when a small
  // letter follows, which gives my, url, parser instead of one hyphen per capital.
  EXPECT_EQ(toHyphenatedName("myURLParser"), "my-url-parser");
  EXPECT_EQ(toHyphenatedName("x"), "x");
}

std::string renderInt(const int& n) { return std::to_string(n); }
std::vector<std::string> words(std::initializer_list<const char*> ws) { return {ws.begin(), ws.end()}; }

TEST(Cli, OptionsAndArguments) {
  const HasCLReader<int> ints = integralCLReader<int>();
  auto required = clOption<int>(ints, renderInt, std::nullopt, "count", "How many.");
  EXPECT_EQ(required.settings.metavar, "INTEGER");
  EXPECT_EQ(required.settings.longNames, std::vector<std::string>{"count"});
  EXPECT_EQ(required.settings.help, "How many.");
  EXPECT_FALSE(required.settings.defaultValue);
  EXPECT_EQ(runCLParser(required, words({"--count", "7"})).value(), 7);
  // The unmatched word before the option does not keep it from being found, and the form with an
  // equals sign carries a value that itself starts with a hyphen.
  EXPECT_EQ(runCLParser(required, words({"x", "--count=-2"})).value(), -2);
  EXPECT_EQ(runCLParser(required, words({})).error(), "Missing: --count INTEGER");
  // The reader's own message is kept and prefixed with the option's name, so the user sees which
  // option held the bad value.
  EXPECT_EQ(runCLParser(required, words({"--count", "7x"})).error(), "option --count: cannot parse value `7x'");

  // Passing a default turns absence from an error into success; the default is stored as a value
  // and turned into text through the renderer.
  auto withDefault = clOption<int>(ints, renderInt, 3, "count", "How many.");
  EXPECT_EQ(runCLParser(withDefault, words({})).value(), 3);
  EXPECT_EQ(withDefault.settings.showDefault(*withDefault.settings.defaultValue), "3");

  // Extra modifiers come last and override the metavariable, help and default.
  auto overridden = clOptionWith<int>(ints, renderInt, 3, "count", "How many.",
                                      clMetavarMod<int>("N") + clHelp<int>("Other.") + clValue<int>(9) + clShort<int>('c'));
  EXPECT_EQ(overridden.settings.metavar, "N");
  EXPECT_EQ(overridden.settings.help, "Other.");
  // The 9 from clValue wins over the 3 passed as the ordinary default, and clShort adds -c as a
  // further spelling.
  EXPECT_EQ(runCLParser(overridden, words({})).value(), 9);
  EXPECT_EQ(runCLParser(overridden, words({"-c", "4"})).value(), 4);

  auto arg = clArgument<int>(ints, renderInt, std::nullopt, "The number.");
  EXPECT_FALSE(arg.settings.global);
  EXPECT_EQ(runCLParser(arg, words({"12"})).value(), 12);
  // A positional argument has no name to report, so the message shows the metavariable alone.
  EXPECT_EQ(runCLParser(arg, words({})).error(), "Missing: INTEGER");
  EXPECT_EQ(runCLParser(clArgument<int>(ints, renderInt, 5, "The number."), words({})).value(), 5);
  auto argWith = clArgumentWith<int>(ints, renderInt, 5, "The number.", clMetavarMod<int>("NUM"));
  EXPECT_EQ(argWith.settings.metavar, "NUM");

  // With no default the modifier has no steps at all, rather than a step that stores an empty
  // default.
  CLMod<int> none = addDefaultValue<int>(renderInt, std::nullopt);
  EXPECT_TRUE(none.steps.empty());
}

TEST(Cli, NamedOptionsCommandsAndTheOutputFile) {
  using N = NamedF<"maxSteps", int>;
  // The field name in the type is the source of the option name. It is hyphenated for the command
  // line (max-steps) but keeps its own spelling when the default is shown, while renderInt handles
  // only the inner int.
  auto named = clNamedOption<"maxSteps", int>(integralCLReader<int>(), renderInt, N{10}, "Step limit.");
  EXPECT_EQ(named.settings.longNames, std::vector<std::string>{"max-steps"});
  EXPECT_EQ(named.settings.showDefault(*named.settings.defaultValue), "maxSteps: 10");
  EXPECT_EQ(runCLParser(named, words({"--max-steps", "4"})).value().content, 4);
  EXPECT_EQ(runCLParser(named, words({})).value().content, 10);

  auto entry = makeCommandEntry<int>("run", clOption<int>(integralCLReader<int>(), renderInt, 1, "count", "How many."),
                                     "Runs it.");
  EXPECT_EQ(entry.info.failureCode, 1);
  EXPECT_TRUE(entry.info.fullDesc);
  std::vector<CLCommandEntry<int>> commands{entry};
  EXPECT_EQ(runCLCommands(commands, words({"run", "--count", "2"})).value(), 2);
  EXPECT_EQ(runCLCommands(commands, words({"walk"})).error(), "Invalid argument `walk'");
  // A help request ends parsing without a value, so its text arrives on the error side. The checks
  // below search for fragments, which leaves the surrounding layout free to change.
  const std::string help = runCLCommands(commands, words({"run", "-h"})).error();
  EXPECT_NE(help.find("Runs it."), std::string::npos) << help;
  EXPECT_NE(help.find("--count INTEGER  How many. (default: 1)"), std::string::npos) << help;
  EXPECT_NE(help.find("Show this help text"), std::string::npos) << help;

  const auto& out = outputFileOption();
  EXPECT_EQ(out.settings.metavar, "FILEPATH");
  EXPECT_EQ(out.settings.help, "Write output to the given file. If not specified, stdout is used.");
  EXPECT_TRUE(out.settings.global);
  EXPECT_FALSE(out.settings.hidden);
  // The outer value() shows that parsing succeeded; the inner optional is empty because no file
  // was named. Absence is thus an ordinary result here.
  EXPECT_FALSE(runCLParser(out, words({})).value().has_value());
  // The path is one word taken as it stands: the space is kept, and the relative path below is not
  // resolved.
  EXPECT_EQ(runCLParser(out, words({"-o", "a b.txt"})).value(), std::optional<std::string>("a b.txt"));
  EXPECT_EQ(runCLParser(out, words({"--output", "../x"})).value(), std::optional<std::string>("../x"));
}

}  // namespace cli_test
}  // namespace
