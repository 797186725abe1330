#include "tarvek/debugger/dap/michelson_messages.hpp"

#include <filesystem>
#include <memory>

#include "tarvek/debugger/dap/codec.hpp"
#include "tarvek/debugger/dap/handlers.hpp"
#include "tarvek/debugger/dap/michelson_session.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::debugger::dap {

namespace tv = tarvek::debugger::dap;

namespace {

// A language payload around one of the extension's records.
template <class R>
class Payload final : public LanguageMessage {
public:
  explicit Payload(R value, Json json) : value_(std::move(value)), json_(std::move(json)) {}
  const R& value() const { return value_; }
  Json toJson() const override { return json_; }
  std::string logText() const override {
    std::string out;
    showsAt(out, 0);
    return out + "\n";
  }
  void showsPrec(std::string& out, int prec) const override { showsAt(out, prec); }
  bool equals(const LanguageMessage& other) const override {
    const auto* o = dynamic_cast<const Payload*>(&other);
    return o != nullptr && o->json_ == json_;
  }

private:
  void showsAt(std::string& out, int prec) const {
    if constexpr (requires { tv::showsPrec(out, prec, value_); })
      tv::showsPrec(out, prec, value_);
    else
      out += util::encodeCompact(json_);
  }
  R value_;
  Json json_;
};

// The JSON of an extra response, its record kept for the log.
class ResponsePayload final : public LanguageMessage {
public:
  explicit ResponsePayload(Json json) : json_(std::move(json)) {}
  Json toJson() const override { return json_; }
  std::string logText() const override { return util::encodeCompact(json_) + "\n"; }
  void showsPrec(std::string& out, int) const override { out += util::encodeCompact(json_); }
  bool equals(const LanguageMessage& other) const override {
    const auto* o = dynamic_cast<const ResponsePayload*>(&other);
    return o != nullptr && o->json_ == json_;
  }

private:
  Json json_;
};

// What a launch still needs from the layers below: the contract reader, the typechecker and
// the interpreter's snapshot collector.
[[noreturn]] void cannotRunYet() {
  util::internalError("running contracts is not available in this build: the contract reader, "
                      "typechecker and interpreter are not linked in yet");
}

void putExtraResponse(const RioContext& rio, Json json) {
  rio.rcOutputChan->put(
      DAPResponse{DAPSpecificResponse(ExtraResponse{std::make_shared<ResponsePayload>(std::move(json))})});
}

void handleParseValue(const RioContext& rio, const tv::TarvekParseValueRequest& q) {
  std::optional<std::string> failure;
  if (!rio.rcLanguageServerState->read().has_value()) failure = "Internal error: no LanguageServer instance";
  else cannotRunYet();  // a loaded contract needs the contract reader
  own::Response r = own::defaultResponse;
  r.request_seqResponse = q.seqTarvekParseValueRequest;
  r.successResponse = true;
  std::string message = *failure;
  if (auto cut = message.find("Error occurred on"); cut != std::string::npos) message.resize(cut);
  while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
  r.messageResponse = message;
  putExtraResponse(rio, recordToJson(r));
  logMessage(rio, "Parsing value " + q.argumentsTarvekParseValueRequest.valueTarvekParseValueRequestArguments +
                      " finished: <Left: " + *failure + ">");
}

void handleGetContractMetadata(const RioContext& rio, const tv::TarvekGetContractMetadataRequest& q) {
  const auto& a = q.argumentsTarvekGetContractMetadataRequest;
  const std::string& file = a.fileTarvekGetContractMetadataRequestArguments;
  if (a.logDirTarvekGetContractMetadataRequestArguments)
    openLogFile(rio, contractLogPath(*a.logDirTarvekGetContractMetadataRequestArguments, file));
  if (std::optional<own::Message> m = checkContractFile(file)) {
    own::ErrorResponse e = own::defaultErrorResponse;
    e.request_seqErrorResponse = q.seqTarvekGetContractMetadataRequest;
    e.commandErrorResponse = q.commandTarvekGetContractMetadataRequest;
    e.messageErrorResponse = m->formatMessage;
    e.bodyErrorResponse.errorErrorResponseBody = *m;
    rio.rcOutputChan->put(DAPResponse{DAPSpecificResponse(std::move(e))});
    logMessage(rio, "Getting metadata for a contract " + file + " finished: <Left: " + own::show(*m) + ">");
    return;
  }
  cannotRunYet();
}

}  // namespace

std::string contractLogPath(const std::string& dir, const std::string& contractFile) {
  std::filesystem::path name = std::filesystem::path(contractFile).filename();
  return (std::filesystem::path(dir) / (name.string() + ".log")).string();
}

std::optional<own::Message> checkContractFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec) && !ec) return std::nullopt;
  return own::mkMessage("Contract file not found", path);
}

util::Expected<tv::TarvekLaunchRequestArguments, own::Message> prepareLaunch(const LazyJson& arguments) {
  auto decoded = decodeJsonValue(tv::readTarvekLaunchRequestArguments, arguments.unLazyJson);
  if (!decoded) return util::makeUnexpected(own::mkMessage("Error in launch.json configuration", decoded.error()));
  const auto& args = decoded.value();
  for (auto [key, value] : {std::pair{"program", &args.programTarvekLaunchRequestArguments},
                            std::pair{"storage", &args.storageTarvekLaunchRequestArguments},
                            std::pair{"parameter", &args.parameterTarvekLaunchRequestArguments}}) {
    auto checked = tv::checkRequiredOption(key, *value);
    if (!checked) return util::makeUnexpected(std::move(checked).error());
  }
  if (auto missing = checkContractFile(*args.programTarvekLaunchRequestArguments))
    return util::makeUnexpected(std::move(*missing));
  return std::move(decoded).value();
}

void MichelsonSpecificMessages::handleLaunch(HandlerContext& hc, const LanguageMessage& request) const {
  const auto& q = static_cast<const Payload<tv::TarvekLaunchRequest>&>(request).value();
  auto prepared = prepareLaunch(q.argumentsTarvekLaunchRequest);
  if (!prepared) {
    sendErrorResponse(hc, RequestBase{q.seqTarvekLaunchRequest, q.commandTarvekLaunchRequest}, prepared.error());
    return;
  }
  cannotRunYet();
}

void MichelsonSpecificMessages::reportStepOutput(HandlerContext& hc, const std::any& passedSteps) const {
  reportMichelsonStepOutput(hc, passedSteps);
}
void MichelsonSpecificMessages::reportStop(HandlerContext& hc, const StoppedReason& reason) const {
  reportMichelsonStop(*this, hc, reason);
}
void MichelsonSpecificMessages::handleStackTraceRequest(HandlerContext& hc, const lib::StackTraceRequest& q) const {
  handleMichelsonStackTrace(hc, q);
}
void MichelsonSpecificMessages::handleScopesRequest(HandlerContext& hc, const lib::ScopesRequest& q) const {
  handleMichelsonScopes(hc, q);
}
void MichelsonSpecificMessages::handleVariablesRequest(HandlerContext& hc, const lib::VariablesRequest& q) const {
  handleMichelsonVariables(hc, q);
}
void MichelsonSpecificMessages::beforeStep(HandlerContext& hc) const { rememberStackBeforeStep(hc); }
StepOutcome MichelsonSpecificMessages::processStep(HandlerContext& hc, const StepCommand<StepParameter>& command) const {
  return processMichelsonStep(hc, command);
}
core::Sources* MichelsonSpecificMessages::sessionSources(DAPSessionState& session) const {
  return &michelsonState(session)._dsSources;
}

void MichelsonSpecificMessages::handleExtraRequest(const RioContext& rio, const LanguageMessage& request) const {
  const auto& r = static_cast<const Payload<tv::TarvekSpecificRequest>&>(request).value();
  if (const auto* p = std::get_if<tv::ParseValueRequest>(&r))
    handleParseValue(rio, p->request);
  else
    handleGetContractMetadata(rio, std::get<tv::GetContractMetadataRequest>(r).request);
}

ExtensionRequestReaders MichelsonSpecificMessages::requestReaders() const {
  return {[](const Json& v) -> util::Decoded<LanguagePayload> {
            auto r = tv::readTarvekSpecificRequest(util::JsonCursor(v));
            if (!r) return util::makeUnexpected(std::move(r).error());
            return LanguagePayload(std::make_shared<Payload<tv::TarvekSpecificRequest>>(std::move(r).value(), v));
          },
          [](const Json& v) -> util::Decoded<LanguagePayload> {
            auto r = tv::readTarvekLaunchRequest(util::JsonCursor(v));
            if (!r) return util::makeUnexpected(std::move(r).error());
            return LanguagePayload(std::make_shared<Payload<tv::TarvekLaunchRequest>>(std::move(r).value(), v));
          }};
}

}  // namespace tarvek::debugger::dap
