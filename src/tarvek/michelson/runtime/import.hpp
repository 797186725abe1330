#pragma once
// Reading contracts and values from Michelson text and from files: parse, expand the macros,
// typecheck. Text readers return their failure; file readers throw it.

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/contract.hpp"
#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/typed/t.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/untyped/contract.hpp"
#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/michelson/untyped/value.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::michelson::runtime {

using parser::MichelsonSource;
using parser::ParserException;
using type_check::TcError;

// ---- read errors ------------------------------------------------------------------------------

struct CREParse {
  MichelsonSource source;
  ParserException failure;
};
struct CRETypeCheck {
  MichelsonSource source;
  TcError failure;
};
struct VREParse {
  MichelsonSource source;
  ParserException failure;
};
struct VRETypeCheck {
  MichelsonSource source;
  TcError failure;
};

// A failed contract import. Also the exception a file reader throws: what() is the report.
class ContractReadError : public std::exception {
public:
  using Variant = std::variant<CREParse, CRETypeCheck>;
  ContractReadError(CREParse e);
  ContractReadError(CRETypeCheck e);
  const Variant& value() const { return v_; }
  const MichelsonSource& source() const;
  const char* what() const noexcept override { return report_.c_str(); }
  friend bool operator==(const ContractReadError& a, const ContractReadError& b);

private:
  Variant v_;
  std::string report_;
};

// A failed value import; the same shape as ContractReadError.
class ValueReadError : public std::exception {
public:
  using Variant = std::variant<VREParse, VRETypeCheck>;
  ValueReadError(VREParse e);
  ValueReadError(VRETypeCheck e);
  const Variant& value() const { return v_; }
  const MichelsonSource& source() const;
  const char* what() const noexcept override { return report_.c_str(); }
  friend bool operator==(const ValueReadError& a, const ValueReadError& b);

private:
  Variant v_;
  std::string report_;
};

// "Error at <source>\n" (nothing for an unspecified source), the headline, the parser's report
// or the typechecker's document laid out at width 80, then "\n".
std::string buildContractReadError(const ContractReadError& e);
std::string buildValueReadError(const ValueReadError& e);
inline std::string displayContractReadError(const ContractReadError& e) { return buildContractReadError(e); }
inline std::string displayValueReadError(const ValueReadError& e) { return buildValueReadError(e); }

void showsPrec(std::string& out, int prec, const ContractReadError& e);
void showsPrec(std::string& out, int prec, const ValueReadError& e);
inline void showsPrecContractReadError(std::string& out, int prec, const ContractReadError& e) {
  showsPrec(out, prec, e);
}
inline void showsPrecValueReadError(std::string& out, int prec, const ValueReadError& e) {
  showsPrec(out, prec, e);
}

[[noreturn]] void throwContractReadError(const ContractReadError& e);
std::exception_ptr toExceptionContractReadError(const ContractReadError& e);
// The parse failure of the contract file at `path`, thrown as CREParse.
[[noreturn]] void raiseContractParseFailure(const std::string& path, const ParserException& e);

// ---- files ------------------------------------------------------------------------------------

// The whole file, checked to be UTF-8 (a byte-order mark is kept). A file that cannot be opened
// or read throws std::system_error with the system's error; bytes that are not UTF-8 throw
// std::system_error with EILSEQ.
std::string readUtf8File(const std::string& path);

// Reads the file and runs the reader on (MSFile path, text); a failure is thrown as it is.
template <class R>
auto runReaderOnFile(R&& reader, const std::string& path) {
  std::string text = readUtf8File(path);
  auto r = reader(MichelsonSource(parser::MSFile{path}), std::string_view(text));
  if (!r) throw std::move(r).error();
  return std::move(r).value();
}

// ---- contracts --------------------------------------------------------------------------------

// Parsed and macro-expanded; not typechecked.
util::Expected<untyped::Contract<untyped::ExpandedOp>, ContractReadError> untypedContractFromText(
    const MichelsonSource& src, std::string_view text);
// Throws CREParse with MSFile of the path as given.
untyped::Contract<untyped::ExpandedOp> untypedContractFromFile(const std::string& path);

// ---- values -----------------------------------------------------------------------------------

// Parsed and macro-expanded; throws VREParse.
untyped::Value<untyped::ExpandedOp> untypedValueFromFile(const std::string& path);

// ---- typechecked readers ----------------------------------------------------------------------

// The source the adapter gives the values of its requests.
inline MichelsonSource debuggerInputSource() { return MichelsonSource(parser::MSName{"debugger input"}); }

// Parsed, expanded and typechecked under the strict options.
util::Expected<type_check::SomeContract, ContractReadError> someContractFromText(const MichelsonSource& src,
                                                                            std::string_view text);
// As someContractFromText, then the parameter and then the storage type must be the given ones.
util::Expected<type_check::SomeContract, ContractReadError> typedContractFromText(typed::T param, typed::T storage,
                                                                             const MichelsonSource& src,
                                                                             std::string_view text);
// A value of type t.
util::Expected<typed::ValueP, ValueReadError> readTypedValue(typed::T t, const MichelsonSource& src,
                                                             std::string_view text);

// The same from files; the read error is thrown.
type_check::SomeContract someContractFromFile(const std::string& path);
type_check::SomeContract typedContractFromFile(typed::T param, typed::T storage, const std::string& path);
typed::ValueP typedValueFromFile(typed::T t, const std::string& path);
// A value of the type written as `ty` (annotations kept in the type), with that type.
std::pair<typed::T, typed::ValueP> valueOfTypeFromFile(const untyped::Ty& ty, const std::string& path);

}  // namespace tarvek::michelson::runtime
