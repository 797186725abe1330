#pragma once
// The parser front end: running a parser over a named text to its end, source positions of ops
// and the entries for types (and, with the op parser, values and contracts).

#include <string>
#include <string_view>
#include <utility>

#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/parser/error.hpp"
#include "tarvek/michelson/parser/lexer.hpp"
#include "tarvek/michelson/parser/type.hpp"
#include "tarvek/michelson/parser/types.hpp"
#include "tarvek/michelson/parser/value.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::michelson {

using parser::MichelsonSource;
using parser::ParseErrorBundle;
using parser::ParserException;

// Succeeds only at the end of the input; else fails on the next character (one code point),
// expecting the end of input.
bool endOfInput(parser::Ctx& c);

// The 0-based line and column of the current offset (tabs stop every 8 columns).
SrcPos currentSrcPos(parser::Ctx& c);

// Runs `p` (a callable `bool(Ctx&, T&)`) from the start of `text`, then `endOfInput`. Nothing is
// skipped before `p`. A failure, or errors registered along the way, give the bundle, named by
// the source's rendering.
template <class T, class P>
util::Expected<T, ParseErrorBundle> parseFromSource(P&& p, const MichelsonSource& src,
                                                    std::string_view text) {
  std::u32string input = util::decodeUtf8(text);
  parser::Ctx c(input);
  T out{};
  auto whole = [&](parser::Ctx& cc, T& o) {
    parser::kernel::Seq s(cc);
    return s(p, o) && s(endOfInput);
  };
  auto r = parser::kernel::runParser(c, whole, out, std::string());
  if (r.ok) return out;
  r.bundle.sourceName = parser::renderMichelsonSource(src);
  return util::makeUnexpected(std::move(r.bundle));
}

template <class T>
util::Expected<T, ParserException> toParserException(util::Expected<T, ParseErrorBundle> r) {
  if (r) return std::move(*r);
  return util::makeUnexpected(ParserException(std::move(r).error()));
}

// Types.
util::Expected<untyped::Ty, ParseErrorBundle> parseRawType(const MichelsonSource& src,
                                                           std::string_view text);
util::Expected<untyped::Ty, ParserException> parseUntypedType(const MichelsonSource& src,
                                                              std::string_view text);

// Values, for a given op parser (the front end's own op parser once the instruction grammar
// exists): `op` is a callable `bool(Ctx&, Op&)`.
template <class Op, class OpP>
util::Expected<untyped::Value<Op>, ParseErrorBundle> parseRawValueWith(const OpP& op,
                                                                       const MichelsonSource& src,
                                                                       std::string_view text) {
  return parseFromSource<untyped::Value<Op>>(
      [&op](parser::Ctx& c, untyped::Value<Op>& o) {
        return parser::valueLiteralParser<Op>(c, op, o);
      },
      src, text);
}

}  // namespace tarvek::michelson
