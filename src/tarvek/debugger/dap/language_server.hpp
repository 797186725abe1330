#pragma once
// What the adapter's own requests keep between them: the contract the front end last asked
// about, loaded from its file and not typechecked, and the short texts of parser failures.

#include <optional>
#include <string>

#include "tarvek/debugger/dap/tarvek.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::debugger::dap {

struct LanguageServerState {
  michelson::untyped::Contract<michelson::untyped::ExpandedOp> lsContract;
  std::string lsContractFile;
};

// The whole file as text, or "Could not read contract file: <path>: <the system's reason>" (and
// "Contract file too large" for a file that grew past the limit since it was checked).
util::Expected<std::string, own::Message> readContractFile(const std::string& path);

// A refusal of checkContractFile or readContractFile, or "Could not parse contract: <report>".
util::Expected<LanguageServerState, own::Message> initLanguageServerState(const std::string& path);

// A value written to JSON as the string of its text; responses are never read back, so reading
// one refuses.
template <util::Renderable T>
struct JsonFromBuildable {
  T unJsonFromBuildable;
  friend bool operator==(const JsonFromBuildable&, const JsonFromBuildable&) = default;
};
template <util::Renderable T>
Json toJSONJsonFromBuildable(const JsonFromBuildable<T>& v) {
  return Json(util::buildRendered(v.unJsonFromBuildable));
}
// A JSON string raises InternalError "JsonFromBuildable is not supposed to be parsed from JSON as
// it's response type"; anything else fails with "unexpected JSON type for JsonFromBuildable".
util::JsonDecodeError refuseJsonFromBuildable(const util::JsonCursor& c);
template <util::Renderable T>
util::Decoded<JsonFromBuildable<T>> parseJSONJsonFromBuildable(const util::JsonCursor& c) {
  return util::makeUnexpected(refuseJsonFromBuildable(c));
}
// "JsonFromBuildable: " and the value's text.
template <util::Renderable T>
std::string buildJsonFromBuildable(const JsonFromBuildable<T>& v) {
  return "JsonFromBuildable: " + util::buildRendered(v.unJsonFromBuildable);
}
// The wrapped value's debug text.
template <util::Renderable T>
void showsPrec(std::string& out, int prec, const JsonFromBuildable<T>& v) {
  util::showsAt(out, prec, v.unJsonFromBuildable);
}

// The first error of the report, without its position: what was unexpected and expected.
std::string firstParseErrorText(const michelson::ParserException& e);

// The parameter, storage, entrypoint and view types of a contract as the metadata answer gives
// them. The default entrypoint is added for a contract that has named entrypoints or views,
// unless it already has it or a "root" entrypoint.
ContractMetadata contractMetadata(const michelson::untyped::Contract<michelson::untyped::ExpandedOp>& c);

}  // namespace tarvek::debugger::dap
