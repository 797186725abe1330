// JSON text and Micheline JSON. Every accepted text writes, compact and indented, to texts that
// read back to an equal document (a number's text may change: 2222222111.0 is written
// 2.222222111e9, which once read is written 2222222111). A document that reads as a Micheline
// expression writes, as a document and in the direct encoding, to JSON that reads back to the
// same expression.

#include "fuzz.hpp"

#include "tarvek/micheline/expression.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"

namespace {

namespace f = tarvek::fuzz;
namespace mi = tarvek::micheline;
namespace u = tarvek::util;

u::Json reread(const char* what, const std::string& text) {
  auto j = u::parseJson(text);
  if (!j) f::fail(what, text + "\n" + j.error().message());
  return *j;
}

void checkExpression(const u::Json& document) {
  auto e = mi::parseJSONExpression(u::JsonCursor(document));
  if (!e) return;
  const u::Json written = mi::toJSONExpression(*e);
  const std::string direct = mi::toEncodingExpression(*e);
  if (!(reread("a written expression is JSON", direct) == written))
    f::fail("an expression's document and direct encoding agree", direct + "\n" + u::encodeCompact(written));
  auto back = mi::parseJSONExpression(u::JsonCursor(written));
  if (!back) f::fail("a written expression reads back", direct);
  if (!(*back == *e)) f::fail("a written expression reads back the same", direct);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto document = u::parseJson(f::textOf(data, size));
  if (!document) {
    if (document.error().reason.empty()) f::fail("a syntax failure has a reason");
    return 0;
  }
  const std::string compact = u::encodeCompact(*document);
  if (!(reread("compact text is JSON", compact) == *document)) f::fail("compact text reads back equal", compact);
  const std::string pretty = u::encodePretty(*document);
  if (!(reread("indented text is JSON", pretty) == *document)) f::fail("indented text reads back equal", pretty);
  checkExpression(*document);
  return 0;
}
