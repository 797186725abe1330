#include "tarvek/michelson/parser.hpp"

namespace tarvek::michelson {

bool endOfInput(parser::Ctx& c) {
  if (c.atEnd()) {
    c.hints.clear();
    return true;
  }
  return c.failTrivial(parser::kernel::Item::token(c.input[c.offset]),
                       {parser::kernel::Item::endOfInput()});
}

SrcPos currentSrcPos(parser::Ctx& c) {
  parser::kernel::SourcePos p = c.currentPos();
  return SrcPos(static_cast<std::uint64_t>(p.line - 1), static_cast<std::uint64_t>(p.column - 1));
}

bool parameterTypeParser(parser::Ctx& c, untyped::ParameterType& out) {
  parser::TypeResult r;
  if (!parser::annotatedType(c, r)) return false;
  out = untyped::ParameterType{std::move(r.second), std::move(r.first)};
  return true;
}

util::Expected<untyped::Ty, ParseErrorBundle> parseRawType(const MichelsonSource& src,
                                                           std::string_view text) {
  return parseFromSource<untyped::Ty>(parser::typeParser, src, text);
}

util::Expected<untyped::Ty, ParserException> parseUntypedType(const MichelsonSource& src,
                                                              std::string_view text) {
  return toParserException(parseRawType(src, text));
}

}  // namespace tarvek::michelson
