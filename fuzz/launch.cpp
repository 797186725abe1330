// Launch arguments (input: the JSON of a launch request's arguments): every step of the launch
// answers, the configuration checks and the run included, with a message that is no internal
// error; a configuration that does not decode is refused as an error in the configuration.

#include "fuzz.hpp"

#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/types.hpp"

namespace {

namespace f = tarvek::fuzz;
namespace dap = tarvek::debugger::dap;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto json = tarvek::util::parseJson(f::textOf(data, size));
  if (!json || !f::shortRun(*json)) return 0;
  static const dap::MichelsonSpecificMessages language;  // installs the texts of values in messages
  const dap::LazyJson arguments{*json};
  const bool decodes = dap::decodeJsonValue(dap::readTarvekLaunchRequestArguments, *json).hasValue();
  auto launch = dap::prepareLaunch(arguments);
  if (!launch) {
    const std::string& text = launch.error().formatMessage;
    if (f::startsWith(text, "Internal error")) f::fail("a launch answers no internal error", text);
    if (!decodes && !f::startsWith(text, "Error in launch.json configuration"))
      f::fail("a configuration that does not decode is an error in it", text);
    return 0;
  }
  if (!decodes) f::fail("a configuration that does not decode is refused");
  auto session = dap::prepareSession(dap::newRioContext(), arguments);
  if (!session && f::startsWith(session.error().formatMessage, "Internal error"))
    f::fail("a launch answers no internal error", session.error().formatMessage);
  return 0;
}
