// Contract text: parsed, expanded and typechecked. A contract that typechecks prints, in both
// layouts, to a text that reads back to the same Micheline, typechecks again and prints the same.

#include "fuzz.hpp"

#include "tarvek/micheline/class_instr.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/printer.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/untype.hpp"

namespace {

namespace f = tarvek::fuzz;
namespace m = tarvek::michelson;
namespace mi = tarvek::micheline;
namespace p = tarvek::michelson::parser;
namespace tc = tarvek::michelson::type_check;
namespace ty = tarvek::michelson::typed;

}  // namespace

// Takes the input through parser, typechecker and printer and stops the program when a property
// breaks. Input refused by the parser or typechecker is a normal end, provided the error has a
// usable text. A contract that passes is turned into Micheline once, and each printed layout is
// parsed, compared with that, typechecked and printed again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(f::textOf(data, size));
  auto parsed = m::parseExpandContract(p::MSName{"fuzz"}, text);
  if (!parsed) {
    // The prefix is the source name passed to the parser above, so the two must change together.
    if (!f::startsWith(p::buildParserException(parsed.error()), "fuzz:"))
      f::fail("a parse failure names its place", p::buildParserException(parsed.error()));
    return 0;
  }
  auto typed = tc::typeCheckContract(*parsed, tc::defaultTypeCheckOptions);
  if (!typed) {
    if (tc::buildTcError(typed.error()).empty()) f::fail("a typecheck failure has a text");
    return 0;
  }
  const auto untyped = ty::contractToUntyped(**typed);
  // The reference for both layouts, since the layout must not change what the text means.
  const mi::Exp want = mi::toExpression(untyped);
  for (bool singleLine : {false, true}) {
    const std::string printed = m::printTypedContract(singleLine, **typed);
    if (printed != m::printUntypedContract(singleLine, untyped))
      f::fail("the typed and the untyped contract print the same", printed);
    auto again = m::parseExpandContract(p::MSName{"fuzz"}, printed);
    // f::fail does not return, so the result can be dereferenced below without another check.
    if (!again) f::fail("a printed contract parses", printed + "\n" + p::buildParserException(again.error()));
    if (!(mi::toExpression(*again) == want))
      f::fail("a printed contract reads back to the same Micheline",
              printed + "\n" + mi::buildExp(mi::toExpression(*again)) + "\n" + mi::buildExp(want));
    auto retyped = tc::typeCheckContract(*again, tc::defaultTypeCheckOptions);
    if (!retyped) f::fail("a printed contract typechecks", printed + "\n" + tc::buildTcError(retyped.error()));
    // Compared within one layout: the text from the second pass must equal the text it was parsed
    // from.
    if (m::printTypedContract(singleLine, **retyped) != printed)
      f::fail("a printed contract prints the same again", printed);
  }
  return 0;
}
