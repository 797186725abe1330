// A value's text at a type (input: the type text on the first line, the value text after it).
// The launch's storage and parameter readers agree with the parseValue request's readers of the
// same category, and a value that checks prints, in both layouts, to a text that reads back to
// an equal value.

#include "fuzz.hpp"

#include "tarvek/debugger/core/typecheck.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/printer.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/extract.hpp"
#include "tarvek/michelson/typed/untype.hpp"

namespace {

namespace f = tarvek::fuzz;
namespace m = tarvek::michelson;
namespace p = tarvek::michelson::parser;
namespace tc = tarvek::michelson::type_check;
namespace ty = tarvek::michelson::typed;
using tarvek::debugger::core::typeCheckForDebugger;

using Checked = tarvek::util::Expected<ty::ValueP, std::string>;

// Two readers of one text agree: both fail with the same text, or both give equal values.
void requireAgree(const char* what, const Checked& a, const Checked& b) {
  if (a.hasValue() != b.hasValue())
    f::fail(what, a ? "only the first reads it: " + b.error() : "only the second reads it: " + a.error());
  if (!a) {
    if (a.error() != b.error()) f::fail(what, a.error() + "\n" + b.error());
    return;
  }
  if (!ty::eqValue(**a, **b)) f::fail(what, ty::buildTypedValue(**a) + "\n" + ty::buildTypedValue(**b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [typeText, valueText] = f::firstLine(f::textOf(data, size));
  auto type = m::parseUntypedType(p::MSName{"fuzz"}, std::string(typeText));
  if (!type) return 0;
  const ty::T t = ty::untypedTyToT(*type);
  // As the launch and parseValue read it: parsed and expanded without a file name.
  auto value = m::parseExpandValue(p::MSUnspecified{}, std::string(valueText));
  if (!value) {
    if (p::buildParserException(value.error()).empty()) f::fail("a parse failure has a text");
    return 0;
  }
  auto ofType = [&](const tc::OriginatedContracts* known) -> Checked {
    auto r = typeCheckForDebugger([&](tc::TypeCheckOptions o) { return tc::typeCheckValueOfType(known, *type, *value, o); });
    if (!r) return tarvek::util::makeUnexpected(std::move(r).error());
    if (r->first != t) f::fail("a value is checked at the type given");
    return std::move(r)->second;
  };
  const Checked storage = typeCheckForDebugger([&](tc::TypeCheckOptions o) { return tc::typeCheckValue(t, *value, o); });
  requireAgree("the launch's storage and parseValue's storage agree", storage, ofType(nullptr));
  const tc::OriginatedContracts none;
  const Checked parameter =
      typeCheckForDebugger([&](tc::TypeCheckOptions o) { return tc::typeCheckValueWithContracts(&none, t, *value, o); });
  requireAgree("the launch's parameter and parseValue's parameter agree", parameter, ofType(&none));
  if (!storage) return 0;
  for (bool singleLine : {false, true}) {
    const std::string printed = m::printTypedValue(singleLine, **storage);
    auto again = m::parseExpandValue(p::MSUnspecified{}, printed);
    if (!again) f::fail("a printed value parses", printed + "\n" + p::buildParserException(again.error()));
    auto reread = tc::typeCheckValue(t, *again, tc::defaultTypeCheckOptions);
    if (!reread) f::fail("a printed value checks", printed + "\n" + tc::buildTcError(reread.error()));
    if (!ty::eqValue(**reread, **storage)) f::fail("a printed value reads back equal", printed);
  }
  return 0;
}
