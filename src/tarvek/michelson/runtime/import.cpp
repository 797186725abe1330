/*
 * Turns Michelson text into untyped or typechecked contracts and values. The work runs in fixed
 * stages: a file is read and checked as UTF-8, the text is parsed and its macros expanded, and the
 * result is typechecked with the strict options. Readers that take text return an Expected holding
 * either the result or a read error, while untyped file readers throw. A read error records which
 * stage failed, the source and the underlying failure, and composes its report once, when it is
 * constructed. The typed file readers reuse the text readers by handing them to runReaderOnFile.
 */
#include "tarvek/michelson/runtime/import.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "tarvek/micheline/binary/internal.hpp"
#include "tarvek/michelson/runtime/gstate_json.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/util/file_text.hpp"
#include "tarvek/util/overloaded.hpp"
#include "tarvek/util/path_text.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::runtime {

namespace {

// Appends nothing for an unspecified source, so such a report starts straight at its headline;
// otherwise the location gets a line of its own.
void buildErrorSourceLine(std::string& out, const MichelsonSource& src) {
  if (std::holds_alternative<parser::MSUnspecified>(src.v)) return;
  out += "Error at ";
  parser::buildMichelsonSource(out, src);
  out += "\n";
}

// The overloads differ in the builder that renders the failure. Both end with a line break, so a
// parse report reads "Error at <source>", then on the next line "Failed to parse the contract: "
// and the parser's text.
std::string report(const MichelsonSource& src, std::string_view headline, const ParserException& e) {
  std::string out;
  buildErrorSourceLine(out, src);
  out += headline;
  out += parser::buildParserException(e);
  out += "\n";
  return out;
}

std::string report(const MichelsonSource& src, std::string_view headline, const TcError& e) {
  std::string out;
  buildErrorSourceLine(out, src);
  out += headline;
  out += type_check::buildTcError(e);
  out += "\n";
  return out;
}

// Shared by the four error forms: the source is the first constructor argument and the failure the
// second, whatever the failure's type.
template <class F>
void showForm(std::string& out, int prec, std::string_view name, const MichelsonSource& src, const F& failure) {
  util::showCon(out, prec, name, src, failure);
}

}  // namespace

// ---- read errors ------------------------------------------------------------------------------

ContractReadError::ContractReadError(CREParse e)
    : v_(std::move(e)) {
  // Reads back from v_ because e has already been moved from at this point.
  const auto& x = std::get<CREParse>(v_);
  report_ = report(x.source, "Failed to parse the contract: ", x.failure);
}
ContractReadError::ContractReadError(CRETypeCheck e) : v_(std::move(e)) {
  const auto& x = std::get<CRETypeCheck>(v_);
  report_ = report(x.source, "The contract is ill-typed: ", x.failure);
}
const MichelsonSource& ContractReadError::source() const {
  // The spelled-out return type matters: with a deduced one the lambda would return a copy, and
  // the reference handed to the caller would dangle. The result lives as long as the error object.
  return std::visit([](const auto& x) -> const MichelsonSource& { return x.source; }, v_);
}

bool operator==(const ContractReadError& a, const ContractReadError& b) {
  // Comparing the alternatives first is what allows the std::get calls on b below, which would
  // throw on a different alternative. The report is not compared, since it is derived from v_.
  if (a.v_.index() != b.v_.index()) return false;
  if (!(a.source() == b.source())) return false;
  if (const auto* p = std::get_if<CREParse>(&a.v_)) return p->failure == std::get<CREParse>(b.v_).failure;
  return std::get<CRETypeCheck>(a.v_).failure == std::get<CRETypeCheck>(b.v_).failure;
}

ValueReadError::ValueReadError(VREParse e) : v_(std::move(e)) {
  const auto& x = std::get<VREParse>(v_);
  report_ = report(x.source, "Failed to parse the value: ", x.failure);
}
ValueReadError::ValueReadError(VRETypeCheck e) : v_(std::move(e)) {
  const auto& x = std::get<VRETypeCheck>(v_);
  report_ = report(x.source, "Invalid value for required type: ", x.failure);
}
// Every alternative must have a source member for this visit to compile. The reference points into
// this error and is valid only while it exists.
const MichelsonSource& ValueReadError::source() const {
  return std::visit([](const auto& x) -> const MichelsonSource& { return x.source; }, v_);
}

bool operator==(const ValueReadError& a, const ValueReadError& b) {
  // Same order as for contract errors: a parse failure never equals a typecheck failure, and the
  // index test must come before std::get on b.
  if (a.v_.index() != b.v_.index()) return false;
  if (!(a.source() == b.source())) return false;
  if (const auto* p = std::get_if<VREParse>(&a.v_)) return p->failure == std::get<VREParse>(b.v_).failure;
  return std::get<VRETypeCheck>(a.v_).failure == std::get<VRETypeCheck>(b.v_).failure;
}

std::string buildContractReadError(const ContractReadError& e) { return e.what(); }
std::string buildValueReadError(const ValueReadError& e) { return e.what(); }

void showsPrec(std::string& out, int prec, const ContractReadError& e) {
  std::visit(util::Overloaded{[&](const CREParse& x) { showForm(out, prec, "CREParse", x.source, x.failure); },
                      [&](const CRETypeCheck& x) { showForm(out, prec, "CRETypeCheck", x.source, x.failure); }},
             e.value());
}
void showsPrec(std::string& out, int prec, const ValueReadError& e) {
  std::visit(util::Overloaded{[&](const VREParse& x) { showForm(out, prec, "VREParse", x.source, x.failure); },
                      [&](const VRETypeCheck& x) { showForm(out, prec, "VRETypeCheck", x.source, x.failure); }},
             e.value());
}

void throwContractReadError(const ContractReadError& e) { throw e; }
// Wraps a copy of the error for later rethrowing, without unwinding the caller as
// throwContractReadError does.
std::exception_ptr toExceptionContractReadError(const ContractReadError& e) { return std::make_exception_ptr(e); }

// Never returns normally. untypedContractFromFile relies on this, since it takes the parsed value
// right after the call.
void raiseContractParseFailure(const std::string& path, const ParserException& e) {
  throwContractReadError(CREParse{MichelsonSource(parser::MSFile{path}), e});
}

// ---- files ------------------------------------------------------------------------------------

std::string readUtf8File(const std::string& path) {
  util::requireWholePath(path);
  util::FileText file = util::readFileText(path);
  // When the failure carries no error number, EIO stands in, because a system_error with code 0
  // would describe itself as success.
  if (file.failure != util::FileText::Failure::None)
    throw std::system_error(file.error ? file.error : EIO, std::generic_category(), path);
  std::string& out = file.text;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
  // The position of the first bad byte equals the size only when there is none. A 5-byte text
  // broken at index 3 gives 3 and is refused; an empty file gives 0 == 0 and passes.
  if (micheline::binary::firstInvalidUtf8(bytes, out.size()) != out.size())
    throw std::system_error(EILSEQ, std::generic_category(), path + ": invalid UTF-8");
  return out;
}

// ---- contracts --------------------------------------------------------------------------------

util::Expected<untyped::Contract<untyped::ExpandedOp>, ContractReadError> untypedContractFromText(
    const MichelsonSource& src, std::string_view text) {
  auto r = parseExpandContract(src, text);
  // The source is stored with the failure so that the report can name where the text came from.
  if (!r) return util::makeUnexpected(ContractReadError(CREParse{src, std::move(r).error()}));
  return std::move(r).value();
}

untyped::Contract<untyped::ExpandedOp> untypedContractFromFile(const std::string& path) {
  // Reading comes before parsing and outside the read-error type, so an unreadable file or invalid
  // UTF-8 surfaces as std::system_error, not as a ContractReadError.
  std::string text = readUtf8File(path);
  auto r = parseExpandContract(MichelsonSource(parser::MSFile{path}), text);
  if (!r) raiseContractParseFailure(path, r.error());
  return std::move(r).value();
}

// ---- values -----------------------------------------------------------------------------------

untyped::Value<untyped::ExpandedOp> untypedValueFromFile(const std::string& path) {
  std::string text = readUtf8File(path);
  MichelsonSource src(parser::MSFile{path});
  auto r = parseExpandValue(src, text);
  if (!r) throw ValueReadError(VREParse{src, std::move(r).error()});
  return std::move(r).value();
}


// ---- typechecked readers ----------------------------------------------------------------------

util::Expected<type_check::SomeContract, ContractReadError> someContractFromText(const MichelsonSource& src,
                                                                            std::string_view text) {
  auto u = untypedContractFromText(src, text);
  // The error is passed on as it is, since untypedContractFromText has already wrapped it as
  // CREParse; only a typechecking failure is wrapped here.
  if (!u) return util::makeUnexpected(std::move(u).error());
  auto c = type_check::typeCheckContract(*u, type_check::strictTypeCheckOptions);
  if (!c) return util::makeUnexpected(ContractReadError(CRETypeCheck{src, std::move(c).error()}));
  return std::move(c).value();
}

util::Expected<type_check::SomeContract, ContractReadError> typedContractFromText(typed::T param, typed::T storage,
                                                                             const MichelsonSource& src,
                                                                             std::string_view text) {
  auto u = untypedContractFromText(src, text);
  if (!u) return util::makeUnexpected(std::move(u).error());
  // Differs from someContractFromText in checking against the caller's parameter and storage
  // types, so a contract the checker rejects for them ends as CRETypeCheck.
  auto c = type_check::typeCheckContractWithTypes(param, storage, *u, type_check::strictTypeCheckOptions);
  if (!c) return util::makeUnexpected(ContractReadError(CRETypeCheck{src, std::move(c).error()}));
  return std::move(c).value();
}

// Parsing does not depend on t; the type comes in only at the typecheck. Malformed text therefore
// gives VREParse and well-formed text of the wrong type gives VRETypeCheck.
util::Expected<typed::ValueP, ValueReadError> readTypedValue(typed::T t, const MichelsonSource& src,
                                                             std::string_view text) {
  auto u = parseExpandValue(src, text);
  if (!u) return util::makeUnexpected(ValueReadError(VREParse{src, std::move(u).error()}));
  auto v = type_check::typeCheckValue(t, *u, type_check::strictTypeCheckOptions);
  if (!v) return util::makeUnexpected(ValueReadError(VRETypeCheck{src, std::move(v).error()}));
  return std::move(v).value();
}

type_check::SomeContract someContractFromFile(const std::string& path) {
  return runReaderOnFile(someContractFromText, path);
}

type_check::SomeContract typedContractFromFile(typed::T param, typed::T storage, const std::string& path) {
  // The lambda fits the four-argument reader to the source-and-text shape that runReaderOnFile
  // expects, carrying the two types along by reference for the length of the call.
  return runReaderOnFile(
      [&](const MichelsonSource& src, std::string_view text) { return typedContractFromText(param, storage, src, text); },
      path);
}

typed::ValueP typedValueFromFile(typed::T t, const std::string& path) {
  return runReaderOnFile([&](const MichelsonSource& src, std::string_view text) { return readTypedValue(t, src, text); },
                         path);
}

// Takes an untyped type, so the typechecker's typed form of it is returned beside the value. Parse
// failures are thrown by untypedValueFromFile before any typechecking starts.
std::pair<typed::T, typed::ValueP> valueOfTypeFromFile(const untyped::Ty& ty, const std::string& path) {
  untyped::Value<untyped::ExpandedOp> u = untypedValueFromFile(path);
  auto v = type_check::typeCheckValueOfType(nullptr, ty, u, type_check::strictTypeCheckOptions);
  // The source is built again from the path, so a typecheck report names the same file as a parse
  // report would.
  if (!v) throw ValueReadError(VRETypeCheck{MichelsonSource(parser::MSFile{path}), std::move(v).error()});
  return std::move(v).value();
}

}  // namespace tarvek::michelson::runtime
