// tarvek-dap: the Michelson debug adapter, speaking DAP on standard input and output.
//
// Until the Michelson half of the adapter is linked in, the adapter serves the generic
// requests only; launch and the language's own requests are refused.

#include <csignal>
#include <cstdio>
#include <exception>

#include "tarvek/debugger/dap/output.hpp"
#include "tarvek/util/internal_error.hpp"

namespace {

using namespace tarvek::debugger::dap;

class NoLanguage final : public HasSpecificMessages {
public:
  bool supportsSteppingGranularityFlag() const override { return false; }
  bool supportsRestartFrameFlag() const override { return true; }
  void handleLaunch(HandlerContext&, const LanguageMessage&) const override { unavailable(); }
  void reportStepOutput(HandlerContext&, const std::any&) const override { unavailable(); }
  void reportStop(HandlerContext&, const StoppedReason&) const override { unavailable(); }
  void handleStackTraceRequest(HandlerContext&, const lib::StackTraceRequest&) const override { unavailable(); }
  void handleScopesRequest(HandlerContext&, const lib::ScopesRequest&) const override { unavailable(); }
  void handleVariablesRequest(HandlerContext&, const lib::VariablesRequest&) const override { unavailable(); }
  void beforeStep(HandlerContext&) const override { unavailable(); }
  void handleExtraRequest(const RioContext&, const LanguageMessage&) const override { unavailable(); }
  StepOutcome processStep(HandlerContext&, const StepCommand<StepParameter>&) const override { unavailable(); }

  ExtensionRequestReaders requestReaders() const override {
    auto refuse = [](const Json& v) -> tarvek::util::Decoded<LanguagePayload> {
      tarvek::util::JsonCursor c(v);
      return c.fail("Unknown command " + tarvek::util::jsonString(v.find("command")->asString()));
    };
    return {refuse, [](const Json& v) -> tarvek::util::Decoded<LanguagePayload> {
              return tarvek::util::JsonCursor(v).fail("Launching a contract is not available in this build");
            }};
  }

private:
  [[noreturn]] static void unavailable() {
    tarvek::util::internalError("The Michelson debugger is not available in this build");
  }
};

}  // namespace

int main() {
  // A closed standard output must fail the write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    NoLanguage language;
    runDapServer(language);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvek-dap: %s\n", e.what());
    return 1;
  }
}
