#include "tarvek/michelson/parser.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <string_view>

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
// The instruction parsers write their result only on success: into an op that holds an
// instruction already, they parse right into its place.
template <class P>
bool primAt(Ctx& c, SrcPos pos, P&& p, ParsedOp& out) {
  if (auto* held = std::get_if<Prim>(&out.v)) {
    if (!p(c, held->instr)) return false;
    held->pos = pos;
    return true;
  }
  Instr i;
  if (!p(c, i)) return false;
  setPrimOp(out, std::move(i), pos);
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

// The leading letters of each shared-prefix form, in the order the forms are tried: a form fails
// without consumed input when the input does not begin with its letters.
constexpr std::u32string_view kSharedLeads[] = {U"IFCMP", U"IF",  U"MAP_C", U"MAP", U"PAIR",
                                                U"PAIR",  U"P",   U"DU",    U"DUP", U"CAR",
                                                U"CDR",   U"C",   U"CAR",   U"CDR"};
constexpr std::size_t kSharedFormCount = sizeof(kSharedLeads) / sizeof(kSharedLeads[0]);

// For each capital letter, the set of the forms of `leads` that begin with it (bit i: form i).
template <std::size_t N>
constexpr std::array<std::uint32_t, 26> leadsByLetter(const std::u32string_view (&leads)[N]) {
  static_assert(N <= 32);
  std::array<std::uint32_t, 26> by{};
  for (std::size_t i = 0; i < N; ++i) by[static_cast<std::size_t>(leads[i][0] - U'A')] |= 1u << i;
  return by;
}
constexpr auto kMacroLeadsByLetter = leadsByLetter(parser::macro_detail::kMacroLeads);
constexpr auto kSharedLeadsByLetter = leadsByLetter(kSharedLeads);

bool mapForm(Ctx& c, Instr& i) { return parser::mapInstrParser(c, opParser, i); }

// The shared-prefix form of index `i` (see `kSharedLeads`).
bool sharedForm(std::size_t i, Ctx& c, SrcPos pos, ParsedOp& out) {
  namespace k = parser::kernel;
  auto prim = [&](bool (*p)(Ctx&, Instr&)) { return primAt(c, pos, p, out); };
  auto tryPrim = [&](bool (*p)(Ctx&, Instr&)) {
    return k::tryP(c, [&](Ctx& cc, ParsedOp& o) { return primAt(cc, pos, p, o); }, out);
  };
  auto tryMac = [&](bool (*p)(Ctx&, SrcPos, ParsedOp&)) {
    return k::tryP(c, [&](Ctx& cc, ParsedOp& o) { return p(cc, pos, o); }, out);
  };
  switch (i) {
    case 0: return ifCmpAlt(c, pos, out);
    case 1: return ifParser(c, pos, out);
    case 2: return mapCadrAlt(c, pos, out);
    case 3: return prim(mapForm);
    case 4: return tryPrim(parser::pairInstrParser);
    case 5: return tryPrim(parser::pairNInstrParser);
    case 6: return papairAlt(c, pos, out);
    case 7:
      // The macro's quick failure, without a macro made for it (tried back: nothing consumed).
      if (parser::duupFailsAfterDu(c)) {
        c.hints.clear();
        c.err.setTrivial(c.offset + 2, std::nullopt);
        return false;
      }
      return tryMac(duupAlt);
    case 8: return prim(parser::dupInstrParser);
    case 9: return tryMac(carnAlt);
    case 10: return tryMac(cdrnAlt);
    case 11: return tryMac(cadrAlt);
    case 12: return prim(parser::carInstrParser);
    default: return prim(parser::cdrInstrParser);
  }
}

bool sharedPrefixAlternatives(Ctx& c, SrcPos pos, ParsedOp& out) {
  static constexpr std::size_t kIndices[kSharedFormCount] = {0, 1, 2, 3, 4, 5, 6,
                                                             7, 8, 9, 10, 11, 12, 13};
  return parser::kernel::altRange(
      c, out, std::begin(kIndices), std::end(kIndices),
      [pos](Ctx& cc, ParsedOp& o, std::size_t i) { return sharedForm(i, cc, pos, o); });
}

// The op choice run only over the forms whose leading word begins the input (see
// `kernel::shortcutStep`), in the order of the full choice: primitive instructions, macros,
// shared-prefix forms.
parser::kernel::Shortcut opByLeadingWord(Ctx& c, SrcPos pos, ParsedOp& out,
                                         parser::kernel::ShortcutState& st) {
  namespace k = parser::kernel;
  const std::u32string_view rest = c.rest();
  {
    // The instruction is parsed right into the op (the forms after it set the whole op).
    if (!std::holds_alternative<Prim>(out.v)) out.v.emplace<Prim>();
    Prim& p = std::get<Prim>(out.v);
    k::Shortcut r = parser::primInstrShortcut(c, contractParserFn, opParser, p.instr, st);
    if (r == k::Shortcut::Ok) p.pos = pos;
    if (r != k::Shortcut::Next) return r;
  }
  // Every leading word begins with a capital letter.
  if (rest.empty() || rest[0] < U'A' || rest[0] > U'Z') return k::Shortcut::Undecided;
  const auto letter = static_cast<std::size_t>(rest[0] - U'A');
  for (std::uint32_t set = kMacroLeadsByLetter[letter]; set != 0; set &= set - 1) {
    const auto f = static_cast<std::size_t>(std::countr_zero(set));
    if (!parser::kernel::startsWith(rest, parser::macro_detail::kMacroLeads[f])) continue;
    Macro m;
    k::Shortcut r = k::shortcutStep(c, st, [&](Ctx& cc) {
      return parser::macro_detail::macroForm(f, cc, parsedOps, comparisonReader, m);
    });
    if (r == k::Shortcut::Ok) out = MacOp(std::move(m), pos);
    if (r != k::Shortcut::Next) return r;
  }
  for (std::uint32_t set = kSharedLeadsByLetter[letter]; set != 0; set &= set - 1) {
    const auto f = static_cast<std::size_t>(std::countr_zero(set));
    if (!parser::kernel::startsWith(rest, kSharedLeads[f])) continue;
    k::Shortcut r =
        k::shortcutStep(c, st, [&](Ctx& cc) { return sharedForm(f, cc, pos, out); });
    // The shared-prefix choice is hidden.
    if (r == k::Shortcut::Ok) k::detail::refreshLastHint(c.hints, nullptr);
    if (r != k::Shortcut::Next) return r;
  }
  return k::Shortcut::Undecided;
}

// The outcome of the op choice where no form's leading word begins the input: every form fails
// at the start, the primitive instructions with the longest piece of input as unexpected, the
// macros under their label, the shared-prefix forms hidden, the sequence expecting "{".
bool noOpStarts(Ctx& c) {
  c.hints.clear();
  parser::noPrimInstrStarts(c);
  c.expect(parser::kernel::Item::label(U"macro"));
  c.expect(parser::kernel::Item::token(U'{'));
  return false;
}

// `atBrace`: the input is known to start with "{", so the look-ahead for it is left out (it
// would only read the brace twice; its one way to fail, an unclosed comment after the brace,
// fails the block's own brace the same way), and so is the choice of a block without braces
// (the brace is always consumed).
bool sequenceOp(Ctx& c, SrcPos pos, ParsedOp& out, bool atBrace = false) {
  ParsedOps ops;
  if (!(atBrace ? parser::bracedOps(c, opParser, ops) : bracedOpSequence(c, ops))) return false;
  out.v.emplace<Seq>(std::move(ops), pos);
  return true;
}

// Every alternative of the op choice, in order.
bool opChoice(Ctx& c, SrcPos pos, ParsedOp& out) {
  namespace k = parser::kernel;
  return k::alt(
      c, out,
      [pos](Ctx& cc, ParsedOp& o) {
        return primAt(cc, pos, [](Ctx& c2, Instr& i) {
          return parser::primInstrParser(c2, contractParserFn, opParser, i);
        }, o);
      },
      [pos](Ctx& cc, ParsedOp& o) { return macroAlt(cc, pos, o); },
      sharedPrefixChoice, [pos](Ctx& cc, ParsedOp& o) { return sequenceOp(cc, pos, o); },
      [](Ctx& cc, ParsedOp&) { return cc.failEmpty(); });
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
  // No instruction or macro starts with "{", and once the sequence has read it, the failures
  // of the other alternatives at the op's start can no longer show: go to the sequence at once.
  if (!c.atEnd() && c.input[c.offset] == U'{') {
    c.hints.clear();
    // A block that failed as code fails so again when a value reading of the enclosing block
    // meets it: it is not read twice.
    return parser::kernel::rememberFailure(
        c, [pos](Ctx& cc, ParsedOp& o) { return sequenceOp(cc, pos, o, true); }, out);
  }
  // Most ops are decided by the few forms whose leading word is there; the full choice runs
  // only when they leave the outcome open. (The pair shape checks the depth before its first
  // letter, so at the depth limit the full choice always runs.)
  if (c.depth < c.maxDepth) {
    auto m = c.mark();
    const std::size_t delayed = c.delayed.size();
    k::ShortcutState st(c.offset);
    k::Shortcut r = opByLeadingWord(c, pos, out, st);
    if (r == k::Shortcut::Ok) return true;
    if (r == k::Shortcut::Failed) return false;
    c.reset(m);
    c.delayed.resize(delayed);
    if (st.tried == 0) return noOpStarts(c);
  }
  return opChoice(c, pos, out);
}

namespace op_detail {
bool opParserFullChoice(Ctx& c, ParsedOp& out) {
  parser::kernel::DepthGuard<Ctx> g(c);
  if (!g.ok()) return false;
  return opChoice(c, currentSrcPos(c), out);
}
}  // namespace op_detail

bool contractParser(Ctx& c, untyped::Contract<ParsedOp>& out) {
  return contractParser<ParsedOp>(c, parsedOps, out);
}

bool valueParser(Ctx& c, untyped::Value<ParsedOp>& out) {
  return parser::valueLiteralParser<ParsedOp>(c, opParser, out);
}

bool valueText(Ctx& c, untyped::Value<ParsedOp>& out) {
  parser::kernel::Seq s(c);
  return s(parser::skipSpaceAndComments) && s(valueParser, out);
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
  return parseFromSource<untyped::Value<ParsedOp>>(valueText, src, text);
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
    return expandContract(std::move(*r));
  } catch (const MacroExpansionTooDeep& e) {
    return util::makeUnexpected(expansionTooDeep(src, text, e));
  }
}

}  // namespace tarvek::michelson
