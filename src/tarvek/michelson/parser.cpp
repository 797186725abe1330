#include "tarvek/michelson/parser.hpp"

#include "tarvek/michelson/parser/instr.hpp"
#include "tarvek/michelson/parser/macro.hpp"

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

// ---- the op grammar --------------------------------------------------------------------------

namespace {

using parser::Ctx;
using parser::Instr;
using ParsedOps = std::vector<ParsedOp>;

bool contractParserFn(Ctx& c, untyped::Contract<ParsedOp>& out) { return contractParser(c, out); }

// An instruction parser whose result becomes `Prim` at the given position.
template <class P>
bool primAt(Ctx& c, SrcPos pos, P&& p, ParsedOp& out) {
  Instr i;
  if (!p(c, i)) return false;
  out = PrimOp(std::move(i), pos);
  return true;
}

// Any failure of `p` counts as one without consumed input.
template <class P>
auto backtracking(P p) {
  return [p](Ctx& c, ParsedOp& o) { return parser::kernel::tryP(c, p, o); };
}

// ---- macros: their blocks are read with `parsedOps`, their comparisons with the comparison
// instruction parser ----

bool comparisonReader(Ctx& c, Instr& out) { return parser::comparisonParser(c, out); }

// A macro parser whose result becomes `Mac` at the given position.
template <class P>
bool macAt(Ctx& c, SrcPos pos, P&& p, ParsedOp& out) {
  Macro m;
  if (!p(c, m)) return false;
  out = MacOp(std::move(m), pos);
  return true;
}

bool macroAlt(Ctx& c, SrcPos pos, ParsedOp& out) {
  return macAt(c, pos, [](Ctx& cc, Macro& m) {
    return parser::macroParser(cc, parsedOps, comparisonReader, m);
  }, out);
}
bool ifCmpAlt(Ctx& c, SrcPos pos, ParsedOp& out) {
  return macAt(c, pos, [](Ctx& cc, Macro& m) {
    return parser::ifCmpMacroParser(cc, parsedOps, comparisonReader, m);
  }, out);
}
bool mapCadrAlt(Ctx& c, SrcPos pos, ParsedOp& out) {
  return macAt(c, pos, [](Ctx& cc, Macro& m) {
    return parser::mapCadrMacroParser(cc, parsedOps, m);
  }, out);
}
bool papairAlt(Ctx& c, SrcPos pos, ParsedOp& out) {
  return macAt(c, pos, parser::papairMacroParser, out);
}
bool duupAlt(Ctx& c, SrcPos pos, ParsedOp& out) { return macAt(c, pos, parser::duupMacroParser, out); }
bool carnAlt(Ctx& c, SrcPos pos, ParsedOp& out) { return macAt(c, pos, parser::carnMacroParser, out); }
bool cdrnAlt(Ctx& c, SrcPos pos, ParsedOp& out) { return macAt(c, pos, parser::cdrnMacroParser, out); }
bool cadrAlt(Ctx& c, SrcPos pos, ParsedOp& out) { return macAt(c, pos, parser::cadrMacroParser, out); }
bool ifxOp(Ctx&, SrcPos pos, Instr cmp, ParsedOps a, ParsedOps b, ParsedOp& out) {
  out = MacOp(Macro::IFX{std::move(cmp), std::move(a), std::move(b)}, pos);
  return true;
}

// "IF", then a comparison and two blocks (the IFX macro) or two blocks (the IF instruction).
bool ifParser(Ctx& c, SrcPos pos, ParsedOp& out) {
  struct CmpOrBlock {
    bool isCmp = false;
    Instr cmp;
    ParsedOps block;
  };
  auto comparisonOrBlock = [](Ctx& cc, CmpOrBlock& o) {
    return parser::kernel::alt(
        cc, o,
        [](Ctx& c2, CmpOrBlock& x) {
          x.isCmp = true;
          return parser::comparisonParser(c2, x.cmp);
        },
        [](Ctx& c2, CmpOrBlock& x) {
          x.isCmp = false;
          return parsedOps(c2, x.block);
        });
  };
  parser::kernel::Seq s(c);
  CmpOrBlock first;
  if (!s([](Ctx& cc) { return parser::symbol(cc, U"IF"); }) || !s(comparisonOrBlock, first))
    return false;
  if (first.isCmp) {
    ParsedOps a, b;
    if (!s(parsedOps, a) || !s(parsedOps, b)) return false;
    return ifxOp(c, pos, std::move(first.cmp), std::move(a), std::move(b), out);
  }
  ParsedOps b;
  if (!s(parsedOps, b)) return false;
  out = PrimOp(untyped::IF<ParsedOp>{std::move(first.block), std::move(b)}, pos);
  return true;
}

bool sharedPrefixAlternatives(Ctx& c, SrcPos pos, ParsedOp& out) {
  namespace k = parser::kernel;
  auto prim = [pos](bool (*p)(Ctx&, Instr&)) {
    return [pos, p](Ctx& cc, ParsedOp& o) { return primAt(cc, pos, p, o); };
  };
  auto mac = [pos](bool (*p)(Ctx&, SrcPos, ParsedOp&)) {
    return [pos, p](Ctx& cc, ParsedOp& o) { return p(cc, pos, o); };
  };
  return k::alt(
      c, out, mac(ifCmpAlt), mac(ifParser), mac(mapCadrAlt),
      [pos](Ctx& cc, ParsedOp& o) {
        return primAt(cc, pos, [](Ctx& c2, Instr& i) {
          return parser::mapInstrParser(c2, opParser, i);
        }, o);
      },
      backtracking(prim(parser::pairInstrParser)), backtracking(prim(parser::pairNInstrParser)),
      mac(papairAlt), backtracking(mac(duupAlt)), prim(parser::dupInstrParser),
      backtracking(mac(carnAlt)), backtracking(mac(cdrnAlt)), backtracking(mac(cadrAlt)),
      prim(parser::carInstrParser), prim(parser::cdrInstrParser));
}

}  // namespace

bool sharedPrefixChoice(Ctx& c, ParsedOp& out) {
  SrcPos pos = currentSrcPos(c);
  return parser::kernel::hidden(
      c, [pos](Ctx& cc, ParsedOp& o) { return sharedPrefixAlternatives(cc, pos, o); }, out);
}

bool parsedOps(Ctx& c, ParsedOps& out) { return parser::opsBlock(c, opParser, out); }

bool bracedOpSequence(Ctx& c, ParsedOps& out) {
  parser::kernel::Seq s(c);
  return s(contract_detail::braceAhead) && s(parsedOps, out);
}

bool opParser(Ctx& c, ParsedOp& out) {
  namespace k = parser::kernel;
  k::DepthGuard<Ctx> g(c);
  if (!g.ok()) return false;
  SrcPos pos = currentSrcPos(c);
  auto sequence = [pos](Ctx& cc, ParsedOp& o) {
    ParsedOps ops;
    if (!bracedOpSequence(cc, ops)) return false;
    o = SeqOp(std::move(ops), pos);
    return true;
  };
  // No instruction or macro starts with "{", and once the sequence has read it, the failures
  // of the other alternatives at the op's start can no longer show: go to the sequence at once.
  if (!c.atEnd() && c.input[c.offset] == U'{') {
    c.hints.clear();
    return sequence(c, out);
  }
  return k::alt(
      c, out,
      [pos](Ctx& cc, ParsedOp& o) {
        return primAt(cc, pos, [](Ctx& c2, Instr& i) {
          return parser::primInstrParser(c2, contractParserFn, opParser, i);
        }, o);
      },
      [pos](Ctx& cc, ParsedOp& o) { return macroAlt(cc, pos, o); },
      sharedPrefixChoice, sequence, [](Ctx& cc, ParsedOp&) { return cc.failEmpty(); });
}

bool contractParser(Ctx& c, untyped::Contract<ParsedOp>& out) {
  return contractParser<ParsedOp>(c, parsedOps, out);
}

bool valueParser(Ctx& c, untyped::Value<ParsedOp>& out) {
  return parser::valueLiteralParser<ParsedOp>(c, opParser, out);
}

bool contractText(Ctx& c, untyped::Contract<ParsedOp>& out) {
  parser::kernel::Seq s(c);
  return s(parser::skipSpaceAndComments) &&
         s([](Ctx& cc, untyped::Contract<ParsedOp>& o) { return contractParser(cc, o); }, out);
}

// ---- entry points ----------------------------------------------------------------------------

namespace {

// Expansion refused for its depth: a message error at the start of the text.
ParserException expansionTooDeep(const MichelsonSource& src, std::string_view text,
                                 const MacroExpansionTooDeep& e) {
  ParseErrorBundle b;
  parser::ParseError err;
  err.fancy = true;
  err.messages.insert(parser::kernel::MessageItem<parser::CustomParserException>{
      util::decodeUtf8(e.what())});
  b.errors.push_back(std::move(err));
  b.input = util::decodeUtf8(text);
  b.sourceName = parser::renderMichelsonSource(src);
  return ParserException(std::move(b));
}

}  // namespace

util::Expected<untyped::Value<ParsedOp>, ParseErrorBundle> parseRawValue(const MichelsonSource& src,
                                                                         std::string_view text) {
  return parseFromSource<untyped::Value<ParsedOp>>(valueParser, src, text);
}

util::Expected<untyped::Value<ParsedOp>, ParserException> parseUntypedValue(
    const MichelsonSource& src, std::string_view text) {
  return toParserException(parseRawValue(src, text));
}

util::Expected<untyped::Value<untyped::ExpandedOp>, ParserException> expandValueOps(
    util::Expected<untyped::Value<ParsedOp>, ParserException> v) {
  if (!v) return util::makeUnexpected(std::move(v).error());
  return expandValue(*v);
}

util::Expected<untyped::Value<untyped::ExpandedOp>, ParserException> parseExpandValue(
    const MichelsonSource& src, std::string_view text) {
  try {
    return expandValueOps(parseUntypedValue(src, text));
  } catch (const MacroExpansionTooDeep& e) {
    return util::makeUnexpected(expansionTooDeep(src, text, e));
  }
}

util::Expected<untyped::Contract<ParsedOp>, ParseErrorBundle> parseRawContract(
    const MichelsonSource& src, std::string_view text) {
  return parseFromSource<untyped::Contract<ParsedOp>>(contractText, src, text);
}

util::Expected<untyped::Contract<ParsedOp>, ParserException> parseUntypedContract(
    const MichelsonSource& src, std::string_view text) {
  return toParserException(parseRawContract(src, text));
}

util::Expected<untyped::Contract<untyped::ExpandedOp>, ParserException> parseExpandContract(
    const MichelsonSource& src, std::string_view text) {
  auto r = parseUntypedContract(src, text);
  if (!r) return util::makeUnexpected(std::move(r).error());
  try {
    return expandContract(*r);
  } catch (const MacroExpansionTooDeep& e) {
    return util::makeUnexpected(expansionTooDeep(src, text, e));
  }
}

}  // namespace tarvek::michelson
