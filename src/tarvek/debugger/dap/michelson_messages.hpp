#pragma once
// The Michelson instance of the language interface: its flags, the launch, the adapter's own
// requests parseValue and getContractMetadata, and the JSON readers of its requests.

#include <memory>

#include "tarvek/debugger/dap/tarvek.hpp"
#include "tarvek/debugger/dap/types.hpp"

namespace tarvek::debugger::dap {

class MichelsonSpecificMessages final : public HasSpecificMessages {
public:
  // Installs, once, the Michelson text of values in the interpreter's failure texts and the
  // typechecker's messages.
  MichelsonSpecificMessages();
  // A core::SnapshotP in its display form.
  std::string snapshotDisplay(const std::any& snapshot) const override;
  bool supportsSteppingGranularityFlag() const override { return false; }
  bool supportsRestartFrameFlag() const override { return true; }
  void handleLaunch(HandlerContext& hc, const LanguageMessage& request) const override;
  void reportStepOutput(HandlerContext& hc, const std::any& passedSteps) const override;
  void reportStop(HandlerContext& hc, const StoppedReason& reason) const override;
  void handleStackTraceRequest(HandlerContext& hc, const lib::StackTraceRequest& request) const override;
  void handleScopesRequest(HandlerContext& hc, const lib::ScopesRequest& request) const override;
  void handleVariablesRequest(HandlerContext& hc, const lib::VariablesRequest& request) const override;
  void beforeStep(HandlerContext& hc) const override;
  bool stopHasFrame(HandlerContext& hc, std::int64_t frameId) const override;
  void handleExtraRequest(const RioContext& rio, const LanguageMessage& request) const override;
  StepOutcome processStep(HandlerContext& hc, const StepCommand<StepParameter>& command) const override;
  core::Sources* sessionSources(DAPSessionState& session) const override;
  const SourceColumns& sourceColumns(DAPSessionState& session, const core::MichelsonSource& source) const override;
  bool supportsExceptionInfoFlag() const override { return true; }
  void handleExceptionInfoRequest(HandlerContext& hc, const own::ExceptionInfoRequest& request) const override;
  void handleSourceRequest(HandlerContext& hc, const own::SourceRequest& request) const override;
  ExtensionRequestReaders requestReaders() const override;
};

// The steps of a launch that can fail, in order; the first failure is the launch's answer.
// Yields the launch configuration when the configuration checks passed.
util::Expected<TarvekLaunchRequestArguments, own::Message> prepareLaunch(const LazyJson& arguments);

// What a launch built and needs no more once the session is made: the expanded contract, whose
// tree takes a good part of a millisecond to free. The launch frees it after its response.
struct LaunchLeftovers {
  std::shared_ptr<const void> contract;
};

// Every step of a launch after it: the contract read, parsed and typechecked, the parameter
// and the storage parsed and typechecked, the run recorded. The first failure is the answer;
// a failing run is not a failure. Writes the contract's code to the log. With `leftovers`, what
// the session does not keep is moved there for the caller to free.
util::Expected<DAPSessionState, own::Message> prepareSession(const RioContext& rio, const LazyJson& arguments,
                                                             LaunchLeftovers* leftovers = nullptr);

// The log file for a contract file inside a directory: "<dir>/<file name>.log".
std::string contractLogPath(const std::string& dir, const std::string& contractFile);

// The refusal of a path text holding a NUL character, which the system would cut short.
std::optional<own::Message> checkPathText(const std::string& path);

// Why the contract file at the path cannot be read, before it is opened: an empty path (the
// request member `member` names it), a refused path, "Contract file not found" when nothing
// stands there, what does when it is no regular file, the system's reason when the path cannot
// be looked up, or a file above the size limit.
std::optional<own::Message> checkContractFile(const std::string& path, std::string_view member);

}  // namespace tarvek::debugger::dap
