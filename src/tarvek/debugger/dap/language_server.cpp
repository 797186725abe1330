/*
 * Loads a contract file into the state kept for the front end's requests and derives the metadata
 * answer from it. A path passes the file check, a size-capped read and the parser in turn, and the
 * first of these to fail ends the load with its own message. The metadata is built from the parsed
 * contract alone, without going back to the file.
 */
#include "tarvek/debugger/dap/language_server.hpp"

#include <system_error>

#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/michelson/untyped/entrypoints.hpp"
#include "tarvek/util/file_text.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/limits.hpp"

namespace tarvek::debugger::dap {

namespace u = michelson::untyped;

util::Expected<std::string, own::Message> readContractFile(const std::string& path) {
  util::FileText file = util::readFileText(path, util::limits::kMaxContractFileBytes);
  switch (file.failure) {
    case util::FileText::Failure::None: return std::move(file.text);
    case util::FileText::Failure::TooLarge:
      return util::makeUnexpected(own::mkMessage(
          "Contract file too large",
          path + " holds more than the limit of " + std::to_string(util::limits::kMaxContractFileBytes) + " bytes"));
    // Both kinds leave the switch for the shared report below, which turns the saved system error
    // number into text.
    case util::FileText::Failure::Open:
    case util::FileText::Failure::Read: break;
  }
  const std::string reason = std::error_code(file.error, std::generic_category()).message();
  return util::makeUnexpected(own::mkMessage("Could not read contract file", path + ": " + reason));
}

util::Expected<LanguageServerState, own::Message> initLanguageServerState(const std::string& path) {
  // Comes before the read because it judges the path by its status alone: a FIFO or a directory is
  // refused without being opened.
  if (auto refused = checkContractFile(path, "getContractMetadata's file")) return util::makeUnexpected(std::move(*refused));
  auto text = readContractFile(path);
  if (!text) return util::makeUnexpected(std::move(text).error());
  auto parsed = michelson::parseExpandContract(michelson::MichelsonSource(michelson::parser::MSFile{path}), text.value());
  if (!parsed)
    return util::makeUnexpected(own::mkMessage("Could not parse contract", michelson::parser::buildParserException(parsed.error())));
  return LanguageServerState{std::move(parsed).value(), path};
}

std::string firstParseErrorText(const michelson::ParserException& e) {
  if (e.bundle.errors.empty()) return "";
  return michelson::parser::errorMessageBlock(e.bundle.errors.front());
}

ContractMetadata contractMetadata(const u::Contract<u::ExpandedOp>& c) {
  ContractMetadata m;
  m.parameterTypeContractMetadata = u::buildType(c.contractParameter);
  m.storageTypeContractMetadata = u::buildTy(c.contractStorage);
  for (const auto& [name, view] : c.contractViews.unViewsSet)
    m.onChainViewsContractMetadata.emplace(name.unViewName, u::buildTy(view.viewArgument));
  std::map<u::EpName, u::Ty> eps = u::collectEntrypoints(u::WithoutImplicitDefaultEp, c.contractParameter);
  // With no named entrypoint and no view the map stays empty. A contract with one view and no
  // named entrypoint gets a single entry, the default, which carries the whole parameter type.
  bool addDefault = eps.count(u::defaultEpName()) == 0 && eps.count(u::UnsafeEpName("root")) == 0 &&
                    (!eps.empty() || !c.contractViews.unViewsSet.empty());
  for (const auto& [name, ty] : eps) m.entrypointsContractMetadata.emplace(name, u::buildTy(ty));
  if (addDefault) m.entrypointsContractMetadata.emplace(u::defaultEpName(), u::buildTy(c.contractParameter.ty));
  return m;
}

util::JsonDecodeError refuseJsonFromBuildable(const util::JsonCursor& c) {
  // A string is the form the writer gives, so one arriving here means a response was fed back in;
  // that raises, while other kinds only fail to decode.
  if (c.kind() == util::JsonKind::String)
    util::internalError("JsonFromBuildable is not supposed to be parsed from JSON as it's response type");
  return c.error("unexpected JSON type for JsonFromBuildable");
}

}  // namespace tarvek::debugger::dap
