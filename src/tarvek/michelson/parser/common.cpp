/*
 * Reads a quoted view name and checks it against the view-name rules, either bare or followed by
 * the token separator.
 */
#include "tarvek/michelson/parser/common.hpp"

#include "tarvek/util/text.hpp"

namespace tarvek::michelson::parser {

// The first quote ends the name, even after a backslash. The offset passes that quote before
// mkViewName runs, so a rejected name is reported behind the literal.
bool viewNameLiteral(Ctx& c, internal::ViewName& out) {
  if (!kernel::charP(c, U'"')) return false;
  std::size_t start = c.offset;
  const std::size_t n = c.input.size();
  while (c.offset < n && c.input[c.offset] != U'"') ++c.offset;
  if (c.offset >= n) return c.failTrivial(kernel::Item::endOfInput(), {kernel::Item::token(U'"')});
  std::string text = util::encodeUtf8(c.input.substr(start, c.offset - start));
  ++c.offset;
  c.hints.clear();
  auto r = internal::mkViewName(text);
  if (!r) return c.failCustom(CustomParserException{ViewNameException{r.error()}});
  out = std::move(*r);
  return true;
}

bool viewNameToken(Ctx& c, internal::ViewName& out) {
  return withTokenSeparator(c, viewNameLiteral, out);
}

}  // namespace tarvek::michelson::parser
