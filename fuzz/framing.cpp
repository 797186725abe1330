// DAP framing: the request reader fed the input whole, byte by byte and in random pieces yields
// the same bodies, refusals and failure; every body becomes a request channel entry without
// raising.

#include "fuzz.hpp"

#include <string>
#include <variant>
#include <vector>

#include "tarvek/debugger/dap/framing.hpp"
#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/server.hpp"

namespace {

namespace f = tarvek::fuzz;
namespace dap = tarvek::debugger::dap;
using Parser = dap::RequestParser;

// What the parser hands out, one text per step, until it needs more or has failed.
bool drain(Parser& parser, std::vector<std::string>& out) {
  for (;;) {
    auto step = parser.next();
    if (std::holds_alternative<Parser::NeedMore>(step)) return true;
    if (auto* body = std::get_if<Parser::Body>(&step)) out.push_back("body " + body->bytes);
    if (auto* large = std::get_if<Parser::TooLarge>(&step)) out.push_back("too large " + std::to_string(large->length));
    if (auto* failed = std::get_if<Parser::Failed>(&step)) {
      out.push_back("failed " + failed->message);
      return false;
    }
  }
}

// The steps of the input cut into pieces of the sizes `next` gives.
template <class Sizes>
std::vector<std::string> steps(std::string_view input, Sizes&& next) {
  Parser parser;
  std::vector<std::string> out;
  while (!input.empty()) {
    const std::size_t n = std::min(input.size(), next());
    parser.feed(input.substr(0, n));
    input.remove_prefix(n);
    if (!drain(parser, out)) break;
  }
  return out;
}

std::string listed(const std::vector<std::string>& steps) {
  std::string out;
  for (const auto& s : steps) out += s.substr(0, 200) + "\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = f::textOf(data, size);
  const auto whole = steps(input, [&] { return input.size(); });
  const auto bytes = steps(input, [] { return std::size_t{1}; });
  if (bytes != whole) f::fail("byte by byte as whole", listed(whole) + "--\n" + listed(bytes));
  // Piece sizes from a generator seeded by the input, so that a run repeats.
  std::uint64_t state = 1469598103934665603ull;
  for (char c : input) state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  const auto pieces = steps(input, [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>(state >> 33) % 64 + 1;
  });
  if (pieces != whole) f::fail("in pieces as whole", listed(whole) + "--\n" + listed(pieces));
  static const dap::MichelsonSpecificMessages language;
  static const dap::ExtensionRequestReaders readers = language.requestReaders();
  for (const auto& s : whole)
    if (f::startsWith(s, "body ")) (void)dap::requestEntry(readers, std::string_view(s).substr(5));
  return 0;
}
