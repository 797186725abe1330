// Micheline binary and UNPACK (input: a type text on the first line, the bytes after it). What
// decodes encodes to bytes that decode to the same expression; what unpacks at the type packs to
// bytes that unpack to an equal value and pack the same again.

#include "fuzz.hpp"

#include <span>
#include <vector>

#include "tarvek/micheline/binary.hpp"
#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/typed/extract.hpp"
#include "tarvek/michelson/typed/untype.hpp"

namespace {

namespace f = tarvek::fuzz;
namespace m = tarvek::michelson;
namespace mi = tarvek::micheline;
namespace p = tarvek::michelson::parser;
namespace ty = tarvek::michelson::typed;

void checkExpression(std::span<const std::uint8_t> bytes) {
  auto e = mi::decodeExpression(bytes);
  if (!e) {
    if (e.error().unUnpackError.empty()) f::fail("a decoding failure has a text");
    return;
  }
  const mi::Bytes again = mi::encodeExpressionBytes(*e);
  auto back = mi::decodeExpression(again);
  if (!back) f::fail("an encoded expression decodes", back.error().unUnpackError);
  if (!(*back == *e)) f::fail("an encoded expression decodes to the same", mi::buildExp(*e));
  if (mi::encodeExpressionBytes(*back) != again) f::fail("an expression encodes the same again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [typeText, rest] = f::firstLine(f::textOf(data, size));
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
  // The expression after the tag byte of a packed value, or all of it.
  checkExpression(!bytes.empty() && bytes[0] == 0x05 ? bytes.subspan(1) : bytes);
  auto type = m::parseUntypedType(p::MSName{"fuzz"}, std::string(typeText));
  if (!type) return 0;
  const ty::T t = ty::untypedTyToT(*type);
  auto v = m::unpackTypedValue(t, bytes);
  if (!v) {
    if (v.error().unUnpackError.empty()) f::fail("an unpacking failure has a text");
    return 0;
  }
  const std::vector<std::uint8_t> packed = m::packTypedValue(**v);
  auto back = m::unpackTypedValue(t, packed);
  if (!back) f::fail("a packed value unpacks", back.error().unUnpackError + "\n" + ty::buildTypedValue(**v));
  if (!ty::eqValue(**back, **v)) f::fail("a packed value unpacks equal", ty::buildTypedValue(**v));
  if (m::packTypedValue(**back) != packed) f::fail("a value packs the same again", ty::buildTypedValue(**v));
  return 0;
}
