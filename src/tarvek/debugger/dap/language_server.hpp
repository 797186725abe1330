#pragma once
// What the adapter's own requests keep between them: the contract the front end last asked
// about, loaded from its file and not typechecked, and the short texts of parser failures.

#include <optional>
#include <string>

#include "tarvek/debugger/dap/tarvek.hpp"
#include "tarvek/michelson/parser.hpp"

namespace tarvek::debugger::dap {

struct LanguageServerState {
  michelson::untyped::Contract<michelson::untyped::ExpandedOp> lsContract;
  std::string lsContractFile;
};

// The whole file as text. A file that cannot be read raises an exception (it is not one of the
// launch's or the metadata request's own failures).
std::string readContractFile(const std::string& path);

// "Contract file not found: <path>" or "Could not parse contract: <report>".
util::Expected<LanguageServerState, own::Message> initLanguageServerState(const std::string& path);

// The first error of the report, without its position: what was unexpected and expected.
std::string firstParseErrorText(const michelson::ParserException& e);

// The parameter, storage, entrypoint and view types of a contract as the metadata answer gives
// them. The default entrypoint is added for a contract that has named entrypoints or views,
// unless it already has it or a "root" entrypoint.
ContractMetadata contractMetadata(const michelson::untyped::Contract<michelson::untyped::ExpandedOp>& c);

}  // namespace tarvek::debugger::dap
