#pragma once
// The parser front end: running a parser over a named text to its end, source positions of ops
// and the entries for types (and, with the op parser, values and contracts).

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/macro.hpp"
#include "tarvek/michelson/parser/common.hpp"
#include "tarvek/michelson/parser/error.hpp"
#include "tarvek/michelson/parser/lexer.hpp"
#include "tarvek/michelson/parser/type.hpp"
#include "tarvek/michelson/parser/types.hpp"
#include "tarvek/michelson/parser/value.hpp"
#include "tarvek/michelson/untyped/contract.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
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
  // The text decoded into room that is not filled first, its lines noted on the way.
  auto room = std::make_unique_for_overwrite<char32_t[]>(text.size());
  util::LineMarks marks;
  const std::size_t length = util::decodeUtf8Into(text, room.get(), &marks);
  parser::Ctx c(std::u32string_view(room.get(), length));
  c.setLineTables(std::move(marks.lineFeeds), std::move(marks.tabs));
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

// ---- contracts ---------------------------------------------------------------------------------
//
// The contract grammar is given the reader of a braced op sequence, `ops` (a callable
// `bool(Ctx&, std::vector<Op>&)`): the code block and the views read their code with it.

// The parameter type with its root annotation.
bool parameterTypeParser(parser::Ctx& c, untyped::ParameterType& out);

namespace contract_detail {

inline bool braceAhead(parser::Ctx& c) {
  parser::Unit u;
  return parser::kernel::lookAhead(
      c, [](parser::Ctx& cc, parser::Unit&) { return parser::symbol(cc, U"{"); }, u);
}

// After "code": a braced block, or (once white space or a comment ended the word) whatever else
// `ops` reads, such as one instruction without braces.
inline bool codeBodyAhead(parser::Ctx& c, std::size_t wordEnd) { return c.offset > wordEnd || braceAhead(c); }

template <class Op, class OpsP>
bool codeBlock(parser::Ctx& c, const OpsP& ops, untyped::ContractBlock<Op>& out) {
  parser::kernel::Seq s(c);
  std::vector<Op> code;
  const std::size_t wordEnd = c.offset + 4;
  if (!s([](parser::Ctx& cc) { return parser::symbol(cc, U"code"); }) ||
      !s([wordEnd](parser::Ctx& cc) { return codeBodyAhead(cc, wordEnd); }) || !s(ops, code))
    return false;
  out = untyped::CBCode<Op>{std::move(code)};
  return true;
}

template <class Op>
bool parameterBlock(parser::Ctx& c, untyped::ContractBlock<Op>& out) {
  parser::kernel::Seq s(c);
  untyped::ParameterType p;
  if (!s([](parser::Ctx& cc) { return parser::keyword(cc, U"parameter"); }) ||
      !s(parameterTypeParser, p))
    return false;
  out = untyped::CBParam<Op>{std::move(p)};
  return true;
}

template <class Op>
bool storageBlock(parser::Ctx& c, untyped::ContractBlock<Op>& out) {
  parser::kernel::Seq s(c);
  untyped::Ty t;
  if (!s([](parser::Ctx& cc) { return parser::keyword(cc, U"storage"); }) ||
      !s(parser::typeParser, t))
    return false;
  out = untyped::CBStorage<Op>{std::move(t)};
  return true;
}

template <class Op, class OpsP>
bool viewBlock(parser::Ctx& c, const OpsP& ops, untyped::ContractBlock<Op>& out) {
  parser::kernel::Seq s(c);
  untyped::View<Op> v;
  if (!s([](parser::Ctx& cc) { return parser::symbol(cc, U"view"); }) ||
      !s(parser::viewNameLiteral, v.viewName) || !s(parser::skipSpaceAndComments) ||
      !s(parser::typeParser, v.viewArgument) || !s(parser::typeParser, v.viewReturn))
    return false;
  v.viewCodeAt = currentSrcPos(c);
  if (!s(ops, v.viewCode)) return false;
  out = untyped::CBView<Op>{std::move(v)};
  return true;
}

template <class Op, class OpsP>
bool blockChoice(parser::Ctx& c, const OpsP& ops, untyped::ContractBlock<Op>& out) {
  using B = untyped::ContractBlock<Op>;
  return parser::kernel::alt(
      c, out, [](parser::Ctx& cc, B& o) { return parameterBlock<Op>(cc, o); },
      [](parser::Ctx& cc, B& o) { return storageBlock<Op>(cc, o); },
      [&ops](parser::Ctx& cc, B& o) { return codeBlock<Op>(cc, ops, o); },
      [&ops](parser::Ctx& cc, B& o) { return viewBlock<Op>(cc, ops, o); });
}

template <class Op>
bool sameBlock(const untyped::ContractBlock<Op>& a, const untyped::ContractBlock<Op>& b) {
  if (a.index() != b.index()) return false;
  if (a.index() != 3) return true;
  return std::get<3>(a).view.viewName == std::get<3>(b).view.viewName;
}

// The first of "parameter", "storage" and "code" that no block is; none when every one is there.
template <class Op>
const char32_t* firstMissingKind(const std::vector<untyped::ContractBlock<Op>>& blocks) {
  static constexpr const char32_t* kKinds[] = {U"parameter", U"storage", U"code"};
  bool seen[3] = {false, false, false};
  for (const auto& b : blocks)
    if (b.index() < 3) seen[b.index()] = true;
  for (std::size_t kind = 0; kind < 3; ++kind)
    if (!seen[kind]) return kKinds[kind];
  return nullptr;
}

template <class Op>
bool anyRepeated(const std::vector<untyped::ContractBlock<Op>>& blocks) {
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (sameBlock(blocks[j], blocks[i])) return true;
  return false;
}

}  // namespace contract_detail

// Refuses a block whose kind (for a view: whose name) was read before.
template <class Op>
bool ensureNewBlock(parser::Ctx& c, const std::vector<untyped::ContractBlock<Op>>& seen,
                    const untyped::ContractBlock<Op>& block) {
  for (const auto& b : seen)
    if (contract_detail::sameBlock(b, block))
      return c.failMessage(U"Duplicate contract field: " +
                           util::decodeUtf8(untyped::buildContractBlock(block)));
  return true;
}

// The contract of the blocks. A block kind that is there twice gives "Duplicate contract field:
// [..]" (the whole list); otherwise the first of parameter, storage and code that is missing
// gives "Missing contract field: <block>". The code moves into the contract: the blocks are
// assembled while the code block is set aside.
template <class Op>
bool contractFromBlocksOrFail(parser::Ctx& c, std::vector<untyped::ContractBlock<Op>>& blocks,
                              untyped::Contract<Op>& out) {
  std::vector<Op>* code = nullptr;
  for (auto& b : blocks)
    if (auto* x = std::get_if<untyped::CBCode<Op>>(&b)) code = &x->code;
  std::vector<Op> aside;
  if (code) aside.swap(*code);
  auto k = untyped::contractFromBlocks(blocks);
  if (code) code->swap(aside);
  if (k && code) k->contractCode = std::move(*code);
  if (!k) {
    const char32_t* missing = contract_detail::anyRepeated(blocks) ? nullptr : contract_detail::firstMissingKind(blocks);
    if (missing) return c.failMessage(std::u32string(U"Missing contract field: ") + missing);
    std::string list = "[";
    for (std::size_t i = 0; i < blocks.size(); ++i)
      list += (i ? "," : "") + untyped::buildContractBlock(blocks[i]);
    list += "]";
    return c.failMessage(U"Duplicate contract field: " + util::decodeUtf8(list));
  }
  out = std::move(*k);
  c.hints.clear();
  return true;
}

// Blocks separated by ";" (a final ";" allowed), in source order; possibly none. Not in braces
// (`bare`), blocks that make no contract yet and stop where the text goes on (neither at its end
// nor at a "}") fail there as the reading failed, saying what stands there: no block is missing
// from such a text, it holds something that is no block.
template <class Op, class OpsP>
bool contractBlockList(parser::Ctx& c, const OpsP& ops, std::vector<untyped::ContractBlock<Op>>& out,
                       bool bare = false) {
  namespace k = parser::kernel;
  auto stop = [&] {
    if (!bare || c.atEnd() || c.input[c.offset] == U'}' || !contract_detail::firstMissingKind(out)) return true;
    c.withHints(c.hints);
    c.hints.clear();
    return false;
  };
  c.hints.clear();
  for (;;) {
    untyped::ContractBlock<Op> b;
    auto r = k::attempt(
        c,
        [&ops](parser::Ctx& cc, untyped::ContractBlock<Op>& o) {
          return contract_detail::blockChoice<Op>(cc, ops, o);
        },
        b);
    if (r == k::Attempt::Failed) return false;
    if (r == k::Attempt::Empty) return stop();
    if (!ensureNewBlock(c, out, b)) return false;
    out.push_back(std::move(b));
    parser::Unit u;
    auto s = k::attempt(c, [](parser::Ctx& cc, parser::Unit&) { return parser::semicolon(cc); }, u);
    if (s == k::Attempt::Failed) return false;
    if (s == k::Attempt::Empty) return stop();
  }
}

// "{" blocks "}", or the blocks bare.
template <class Op, class OpsP>
bool contractBody(parser::Ctx& c, const OpsP& ops, std::vector<untyped::ContractBlock<Op>>& out) {
  using L = std::vector<untyped::ContractBlock<Op>>;
  return parser::kernel::alt(
      c, out,
      [&ops](parser::Ctx& cc, L& o) {
        return parser::braces(cc, [&ops](parser::Ctx& c2, L& x) { return contractBlockList<Op>(c2, ops, x); }, o);
      },
      [&ops](parser::Ctx& cc, L& o) { return contractBlockList<Op>(cc, ops, o, true); });
}

// White space and comments, the blocks, then the assembly.
template <class Op, class OpsP>
bool contractParser(parser::Ctx& c, const OpsP& ops, untyped::Contract<Op>& out) {
  parser::kernel::DepthGuard<parser::Ctx> g(c);
  if (!g.ok()) return false;
  parser::kernel::Seq s(c);
  std::vector<untyped::ContractBlock<Op>> blocks;
  return s(parser::skipSpaceAndComments) &&
         s([&ops](parser::Ctx& cc, std::vector<untyped::ContractBlock<Op>>& o) {
           return contractBody<Op>(cc, ops, o);
         }, blocks) &&
         s([&blocks](parser::Ctx& cc, untyped::Contract<Op>& o) {
           return contractFromBlocksOrFail<Op>(cc, blocks, o);
         }, out);
}

// A whole contract text, to its end.
template <class Op, class OpsP>
util::Expected<untyped::Contract<Op>, ParseErrorBundle> parseContractWith(
    const OpsP& ops, const MichelsonSource& src, std::string_view text) {
  return parseFromSource<untyped::Contract<Op>>(
      [&ops](parser::Ctx& c, untyped::Contract<Op>& o) {
        parser::kernel::Seq s(c);
        return s(parser::skipSpaceAndComments) &&
               s([&ops](parser::Ctx& cc, untyped::Contract<Op>& x) {
                 return contractParser<Op>(cc, ops, x);
               }, o);
      },
      src, text);
}

// ---- the op grammar ----------------------------------------------------------------------------
//
// The one op parser of the front end and the parsers that tie the recursive grammar together:
// ops hold blocks, CREATE_CONTRACT holds a contract, values hold lambdas.

// One op with the position of its first character: a primitive instruction, a macro, one of the
// instructions and macros sharing a keyword prefix, or a braced sequence.
bool opParser(parser::Ctx& c, ParsedOp& out);
// "{" ops "}" (or one op without braces), read with `opParser`.
bool parsedOps(parser::Ctx& c, std::vector<ParsedOp>& out);
// A look-ahead for "{", then `parsedOps`.
bool bracedOpSequence(parser::Ctx& c, std::vector<ParsedOp>& out);
// IFCMP, IF, MAP_CADR, MAP, PAIR, PAIR n, PAPAIR, DUUP, DUP, CAR k, CDR k, CADR, CAR, CDR, in
// this order; hidden from error reports.
bool sharedPrefixChoice(parser::Ctx& c, ParsedOp& out);
// A whole contract with its code read by `parsedOps`.
bool contractParser(parser::Ctx& c, untyped::Contract<ParsedOp>& out);

namespace op_detail {
// `opParser` trying every alternative of its choice in turn, without its shortcuts by the
// leading word (the same outcome, slower); for tests.
bool opParserFullChoice(parser::Ctx& c, ParsedOp& out);
}  // namespace op_detail

// One value literal whose lambdas are read with `opParser`.
bool valueParser(parser::Ctx& c, untyped::Value<ParsedOp>& out);
// The space consumer, then `valueParser`: a value's whole text, as a person writes it.
bool valueText(parser::Ctx& c, untyped::Value<ParsedOp>& out);
// The space consumer, then `contractParser`.
bool contractText(parser::Ctx& c, untyped::Contract<ParsedOp>& out);

// ---- entry points --------------------------------------------------------------------------

// A value text to its end (`valueText`, then the end of input).
util::Expected<untyped::Value<ParsedOp>, ParseErrorBundle> parseRawValue(const MichelsonSource& src,
                                                                         std::string_view text);
util::Expected<untyped::Value<ParsedOp>, ParserException> parseUntypedValue(
    const MichelsonSource& src, std::string_view text);
// The value with the macros of its lambdas expanded; a failure passes unchanged.
util::Expected<untyped::Value<untyped::ExpandedOp>, ParserException> expandValueOps(
    util::Expected<untyped::Value<ParsedOp>, ParserException> v);
// Parsed, then expanded. Expansion nested too deeply fails with a message at the text's start.
util::Expected<untyped::Value<untyped::ExpandedOp>, ParserException> parseExpandValue(
    const MichelsonSource& src, std::string_view text);

// A contract text to its end (`contractText`, then the end of input).
util::Expected<untyped::Contract<ParsedOp>, ParseErrorBundle> parseRawContract(
    const MichelsonSource& src, std::string_view text);
util::Expected<untyped::Contract<ParsedOp>, ParserException> parseUntypedContract(
    const MichelsonSource& src, std::string_view text);
// Parsed, then expanded, as parseExpandValue.
util::Expected<untyped::Contract<untyped::ExpandedOp>, ParserException> parseExpandContract(
    const MichelsonSource& src, std::string_view text);

}  // namespace tarvek::michelson
