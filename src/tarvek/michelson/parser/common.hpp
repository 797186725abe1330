#pragma once
// Parsers shared by the front end and the instruction parser.

#include "tarvek/michelson/internal/view_name.hpp"
#include "tarvek/michelson/parser/lexer.hpp"

namespace tarvek::michelson::parser {

// A view name between double quotes, without escapes, checked by the view-name rules; a
// rejected name fails (after the closing quote) with `ViewNameException`.
bool viewNameLiteral(Ctx& c, internal::ViewName& out);

// The token form: the literal, then the token separator.
bool viewNameToken(Ctx& c, internal::ViewName& out);

}  // namespace tarvek::michelson::parser
