// Import of contracts and values from text and files: read errors with their reports, debug
// texts and exception identity, and the contract reader of the adapter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <system_error>

#include "tarvek/michelson/runtime/contract_reader.hpp"
#include "tarvek/michelson/runtime/import.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {
namespace {
namespace runtime_import_test {

// A unit contract that typechecks: CDR keeps the storage, and NIL with PAIR builds the pair of
// operations and storage. Its code has three top-level instructions, which is the 3 the size
// checks below expect.
constexpr std::string_view kGood = "parameter unit; storage unit; code { CDR ; NIL operation ; PAIR }";
// kGood without its closing brace, so reading ends inside the code block and fails in the parser,
// before typechecking could start.
constexpr std::string_view kBad = "parameter unit; storage unit; code { CDR ; NIL operation ; PAIR ";

// The process id in the path keeps test processes that run at the same time apart. Within one
// process the name must be distinct, since a second write under the same name replaces the first.
// The caller removes the file.
std::string writeTemp(std::string_view name, std::string_view text) {
  std::string path = ::testing::TempDir() + "tarvek_import_" + std::to_string(::getpid()) + "_" + std::string(name);
  // The stream is a temporary, so the file is flushed and closed when this statement ends and can
  // be read as soon as the path is returned. Binary mode writes the bytes unchanged.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The text must not parse. EXPECT_FALSE records a failure but goes on to r.error(), and an ASSERT
// can't stand here because it needs a function returning void. The source is fixed, so two results
// differ through their texts alone.
ParserException parseFailure(std::string_view text) {
  auto r = parseExpandContract(MichelsonSource(parser::MSFile{"a.tz"}), text);
  EXPECT_FALSE(r.hasValue());
  return r.error();
}

TEST(RuntimeImport, ContractFromText) {
  auto ok = untypedContractFromText(parser::MSName{"x"}, kGood);
  ASSERT_TRUE(ok.hasValue());
  EXPECT_EQ(ok->contractCode.size(), 3u);

  auto bad = untypedContractFromText(MichelsonSource(parser::MSFile{"a.tz"}), kBad);
  ASSERT_FALSE(bad.hasValue());
  const auto& e = bad.error();
  ASSERT_TRUE(std::holds_alternative<CREParse>(e.value()));
  EXPECT_EQ(e.source(), MichelsonSource(parser::MSFile{"a.tz"}));
  std::string rep = buildContractReadError(e);
  std::string parse = parser::buildParserException(std::get<CREParse>(e.value()).failure);
  // The report has two parts: a line naming the source, then the stage that failed with the
  // parser's own text and a final newline. what() must give the same string.
  EXPECT_EQ(rep, "Error at a.tz\nFailed to parse the contract: " + parse + "\n");
  EXPECT_EQ(std::string(e.what()), rep);

  // Empty text and trailing text do not parse.
  EXPECT_FALSE(untypedContractFromText({}, "").hasValue());
  // A complete contract followed by one more word is an error, so the reader has to reach the end
  // of the input and not stop at the last field.
  EXPECT_FALSE(untypedContractFromText({}, std::string(kGood) + " x").hasValue());
}

TEST(RuntimeImport, ReportsAndDebugTexts) {
  ParserException p = parseFailure(kBad);
  std::string parse = parser::buildParserException(p);
  struct Case {
    std::string report;
    std::string expected;
  };
  // An unspecified source leaves out the "Error at" line altogether, while a file or a name adds
  // it. The first two cases differ just in the word "contract" or "value".
  std::vector<Case> cases = {
      {buildContractReadError(CREParse{{}, p}), "Failed to parse the contract: " + parse + "\n"},
      {buildValueReadError(VREParse{{}, p}), "Failed to parse the value: " + parse + "\n"},
      {buildValueReadError(VREParse{parser::MSName{"storage"}, p}),
       "Error at storage\nFailed to parse the value: " + parse + "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.report, c.expected);

  ValueReadError v(VREParse{{}, p});
  std::string at11, at10;
  // Precedence 11 is that of a constructor argument, where a constructor with fields needs
  // parentheses; at 10 it stands bare. The parser failure inside is itself an argument, so its
  // expected text is taken at 11 in both cases.
  showsPrec(at11, 11, v);
  showsPrec(at10, 10, v);
  std::string inner;
  showsPrec(inner, 11, p);
  EXPECT_EQ(at11, "(VREParse MSUnspecified " + inner + ")");
  EXPECT_EQ(at10, "VREParse MSUnspecified " + inner);
  // List elements are shown without parentheses and joined by a comma with no space, hence at10
  // and not at11.
  EXPECT_EQ(util::show(std::vector<ValueReadError>{v, v}), "[" + at10 + "," + at10 + "]");
}

TEST(RuntimeImport, Equality) {
  ParserException p = parseFailure(kBad);
  // A second failure with a different text behind it, needed to show that equality looks at the
  // failure as well as at the source.
  ParserException q = parseFailure("parameter");
  ContractReadError a(CREParse{parser::MSFile{"a.tz"}, p});
  EXPECT_EQ(a, ContractReadError(CREParse{parser::MSFile{"a.tz"}, p}));
  EXPECT_FALSE(a == ContractReadError(CREParse{{}, p}));
  EXPECT_FALSE(a == ContractReadError(CREParse{parser::MSFile{"a.tz"}, q}));
  // An empty name is still a name and differs from an unspecified source, even though the failure
  // is the same.
  EXPECT_FALSE(ValueReadError(VREParse{{}, p}) == ValueReadError(VREParse{parser::MSName{""}, p}));
}

TEST(RuntimeImport, ExceptionsKeepTheirType) {
  ParserException p = parseFailure(kBad);
  ContractReadError e(CREParse{parser::MSFile{"a.tz"}, p});
  bool caughtOwn = false;
  try {
    // The inner handler must let the contract error pass. If the two error types were caught as
    // one another, FAIL would be reached here instead of the outer handler.
    try {
      throwContractReadError(e);
    } catch (const ValueReadError&) {
      FAIL() << "caught by the value handler";
    }
  } catch (const ContractReadError& got) {
    caughtOwn = true;
    EXPECT_EQ(got, e);
  }
  // Without this flag the test would pass silently if throwContractReadError returned without
  // throwing.
  EXPECT_TRUE(caughtOwn);
  try {
    // The exception pointer must hold the full object and not a copy cut down to its base: caught
    // as std::exception, it still gives the report through what() and can be cast back to its own
    // type.
    std::rethrow_exception(toExceptionContractReadError(e));
  } catch (const std::exception& got) {
    EXPECT_EQ(std::string(got.what()), buildContractReadError(e));
    EXPECT_NE(dynamic_cast<const ContractReadError*>(&got), nullptr);
  }
}

TEST(RuntimeImport, Files) {
  std::string good = writeTemp("good.tz", kGood);
  EXPECT_EQ(untypedContractFromFile(good).contractCode.size(), 3u);

  std::string bad = writeTemp("bad.tz", kBad);
  try {
    untypedContractFromFile(bad);
    FAIL() << "no throw";
  } catch (const ContractReadError& e) {
    EXPECT_EQ(e.source(), MichelsonSource(parser::MSFile{bad}));
    // rfind with position 0 tests for a prefix. The parser's text after it is left open here, as
    // its wording isn't the subject of this test.
    EXPECT_EQ(std::string(e.what()).rfind("Error at " + bad + "\nFailed to parse the contract: ", 0), 0u);
  }

  // Ill-typed code is no failure here, and macros come back expanded.
  std::string illTyped = writeTemp("illtyped.tz", "parameter unit; storage nat; code { CAR ; UNPAIR ; DUUP }");
  // CAR leaves a unit, which UNPAIR can't split, yet the import succeeds. The count stays 3
  // because the expansion of DUUP takes one entry in the list, and its name is gone from the shown
  // text.
  auto u = untypedContractFromFile(illTyped);
  EXPECT_EQ(u.contractCode.size(), 3u);
  EXPECT_EQ(util::show(u).find("DUUP"), std::string::npos);
  ::unlink(illTyped.c_str());

  // A file that can't be read gives a system_error and not a ContractReadError, so callers can
  // tell it from a bad contract.
  EXPECT_THROW(untypedContractFromFile(bad + ".missing"), std::system_error);
  // The lone byte E9 isn't valid UTF-8. It sits inside a comment, so the failure comes from
  // decoding the file and not from the contract's syntax.
  std::string notUtf8 = writeTemp("latin1.tz", "parameter unit; # \xe9\n storage unit; code {}");
  EXPECT_THROW(untypedContractFromFile(notUtf8), std::system_error);

  // A value's lambda comes back with its macros expanded, and nothing is typechecked.
  std::string value = writeTemp("value.tz", "{ DUUP ; CMPEQ ; IF {} {} }");
  auto v = untypedValueFromFile(value);
  // Braces at the top level of a value are read as a lambda, with no type given to say so.
  EXPECT_EQ(v.kind(), untyped::ValueKind::ValueLambda);
  EXPECT_THROW(untypedValueFromFile(writeTemp("badvalue.tz", "(Pair 1")), ValueReadError);

  // The callback returns its error as a value, and runReaderOnFile has to turn that into a throw.
  // It must also pass a source made from the path, checked inside the callback.
  auto run = [&](const MichelsonSource& src, std::string_view text)
      -> util::Expected<untyped::Contract<untyped::ExpandedOp>, ContractReadError> {
    EXPECT_EQ(src, MichelsonSource(parser::MSFile{bad}));
    return untypedContractFromText(src, text);
  };
  EXPECT_THROW(runReaderOnFile(run, bad), ContractReadError);
  for (const auto& f : {good, bad, notUtf8, value}) ::unlink(f.c_str());
}

TEST(RuntimeImport, TypedReaders) {
  auto nat = readTypedValue(typed::TNat(), debuggerInputSource(), "5");
  ASSERT_TRUE(nat.hasValue());
  // The first star opens the Expected and the second the pointer to the value, so values are
  // compared and not addresses.
  EXPECT_TRUE(typed::eqValue(**nat, *typed::VNat(typed::Integer(5))));
  auto lambda = readTypedValue(typed::TLambda(typed::TInt(), typed::TInt()), debuggerInputSource(), "{ DUP ; DROP }");
  EXPECT_TRUE(lambda.hasValue());

  // A string literal parses, so the failure comes from the check against nat and is a
  // VRETypeCheck. The lone parenthesis below never gets that far and is a VREParse.
  auto wrongType = readTypedValue(typed::TNat(), debuggerInputSource(), "\"x\"");
  ASSERT_FALSE(wrongType.hasValue());
  ASSERT_TRUE(std::holds_alternative<VRETypeCheck>(wrongType.error().value()));
  const auto& tc = std::get<VRETypeCheck>(wrongType.error().value());
  EXPECT_EQ(buildValueReadError(wrongType.error()),
            "Error at debugger input\nInvalid value for required type: " + type_check::buildTcError(tc.failure) + "\n");
  auto noParse = readTypedValue(typed::TNat(), debuggerInputSource(), "(");
  ASSERT_FALSE(noParse.hasValue());
  EXPECT_TRUE(std::holds_alternative<VREParse>(noParse.error().value()));
  EXPECT_FALSE(readTypedValue(typed::TNat(), debuggerInputSource(), "").hasValue());

  auto some = someContractFromText({}, kGood);
  ASSERT_TRUE(some.hasValue());
  EXPECT_EQ((*some)->paramScope.sing, typed::TUnit());
  // CAR keeps the nat parameter where the unit storage is due, so the code ends with a pair of
  // operations and nat, which doesn't match.
  auto ill = someContractFromText({}, "parameter nat; storage unit; code { CAR ; NIL operation ; PAIR }");
  ASSERT_FALSE(ill.hasValue());
  ASSERT_TRUE(std::holds_alternative<CRETypeCheck>(ill.error().value()));
  EXPECT_EQ(buildContractReadError(ill.error()).rfind("The contract is ill-typed: ", 0), 0u);

  EXPECT_TRUE(typedContractFromText(typed::TUnit(), typed::TUnit(), {}, kGood).hasValue());
  // Both types wrong: the parameter is reported, and the same error as the typechecker gives.
  auto both = typedContractFromText(typed::TNat(), typed::TNat(), {}, kGood);
  ASSERT_FALSE(both.hasValue());
  const auto& mismatch = std::get<CRETypeCheck>(both.error().value()).failure;
  // The same contract is checked directly with strict options, so the comparison also fixes the
  // options under which the import typechecks.
  auto direct = type_check::typeCheckContractWithTypes(typed::TNat(), typed::TNat(), *untypedContractFromText({}, kGood),
                                                       type_check::strictTypeCheckOptions);
  ASSERT_FALSE(direct.hasValue());
  EXPECT_TRUE(mismatch == direct.error());
  EXPECT_NE(type_check::buildTcError(mismatch).find("parameter"), std::string::npos);
}

TEST(RuntimeImport, TypedFiles) {
  std::string good = writeTemp("typed.tz", kGood);
  EXPECT_EQ(someContractFromFile(good)->storageScope.sing, typed::TUnit());
  EXPECT_EQ(typedContractFromFile(typed::TUnit(), typed::TUnit(), good)->paramScope.sing, typed::TUnit());
  try {
    typedContractFromFile(typed::TNat(), typed::TUnit(), good);
    // kGood declares unit as its parameter, so asking for nat must throw; the error still names
    // the file.
    FAIL() << "no throw";
  } catch (const ContractReadError& e) {
    EXPECT_TRUE(std::holds_alternative<CRETypeCheck>(e.value()));
    EXPECT_EQ(e.source(), MichelsonSource(parser::MSFile{good}));
  }
  std::string value = writeTemp("typed_value.tz", "Pair 1 \"a\"");
  auto pairTy = typed::TPair(typed::TInt(), typed::TString());
  // Reading from a file and reading the same text directly must give equal values.
  EXPECT_TRUE(typed::eqValue(*typedValueFromFile(pairTy, value), **readTypedValue(pairTy, {}, "Pair 1 \"a\"")));
  EXPECT_THROW(typedValueFromFile(typed::TNat(), value), ValueReadError);
  auto parsedTy = parseUntypedType({}, "pair int string");
  ASSERT_TRUE(parsedTy.hasValue());
  // The type comes from text at run time, so the result carries the typed form of it along with
  // the value.
  auto [t, v] = valueOfTypeFromFile(*parsedTy, value);
  EXPECT_EQ(t, pairTy);
  EXPECT_THROW(valueOfTypeFromFile(*parseUntypedType({}, "nat"), value), ValueReadError);
  ::unlink(good.c_str());
  ::unlink(value.c_str());
}

TEST(RuntimeContractReader, ParseAndLoad) {
  auto parsed = parseContractFromSource(parser::MSName{"c"}, kGood);
  ASSERT_TRUE(parsed.hasValue());
  // DUUP needs two stack elements and a contract starts with one, so this succeeds just because
  // contractFromText expands macros without typechecking.
  auto expanded = contractFromText(parser::MSName{"c"}, "parameter unit; storage unit; code { DUUP ; DROP ; CDR ; NIL operation ; PAIR }");
  ASSERT_TRUE(expanded.hasValue());
  auto failed = contractFromText(MichelsonSource(parser::MSFile{"f.tz"}), kBad);
  ASSERT_FALSE(failed.hasValue());
  EXPECT_EQ(parser::buildParserException(failed.error()).rfind("f.tz:", 0), 0u);

  std::string good = writeTemp("load.tz", kGood);
  EXPECT_EQ(loadContract(good).contractCode.size(), 3u);
  EXPECT_EQ(loadParsedContract(good).contractCode.size(), 3u);
  std::string bad = writeTemp("loadbad.tz", kBad);
  // These loaders throw the parser's exception itself, not wrapped in a ContractReadError as the
  // import functions do.
  EXPECT_THROW(loadContract(bad), ParserException);
  EXPECT_THROW(loadContract(bad + ".missing"), std::system_error);
  ::unlink(good.c_str());
  ::unlink(bad.c_str());

  const auto& d = fixedOriginationDelegate();
  EXPECT_EQ(d.hBytes.size(), 20u);
  // A tz1 prefix marks the hash of an Ed25519 public key, which is 20 bytes long.
  EXPECT_EQ(tezos::crypto::formatHash(d).rfind("tz1", 0), 0u);
}

}  // namespace runtime_import_test
}  // namespace
}  // namespace tarvek::michelson::runtime
