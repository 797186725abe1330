// The chain-state file: a text that reads as a chain state writes back to a text that reads
// to a state writing the same text again; any other text is refused with a parse failure.

#include "fuzz.hpp"

#include "tarvek/michelson/runtime/gstate_json.hpp"

namespace {

namespace f = tarvek::fuzz;
namespace rt = tarvek::michelson::runtime;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = f::textOf(data, size);
  std::string written;
  try {
    written = rt::encodeGStateFile(rt::decodeGStateFile(text));
  } catch (const rt::GStateParseError& e) {
    if (e.message().empty()) f::fail("a refused file has a reason");
    return 0;
  }
  std::string again;
  try {
    again = rt::encodeGStateFile(rt::decodeGStateFile(written));
  } catch (const rt::GStateParseError& e) {
    f::fail("a written chain state reads back", written + "\n" + e.message());
  }
  if (again != written) f::fail("a written chain state writes the same text again", written + "\n--\n" + again);
  return 0;
}
