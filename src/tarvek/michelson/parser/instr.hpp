#pragma once
// The instruction parser: one primitive instruction (an ordered choice of keyword parsers under
// the label "primitive instruction"), the braced op block, the count and number readers, and the
// instruction forms that the op parser tries itself (PAIR, DUP, CAR, CDR, MAP, comparisons).
//
// Nested code is read with the op parser the caller passes in, so blocks hold the complete op
// grammar (macros and braced sequences included).

#include <cstdint>
#include <vector>

#include <gmpxx.h>

#include "tarvek/michelson/macro.hpp"
#include "tarvek/michelson/parser/lexer.hpp"
#include "tarvek/michelson/untyped/contract.hpp"
#include "tarvek/michelson/untyped/instr.hpp"

namespace tarvek::michelson::parser {

using Instr = untyped::InstrAbstract<ParsedOp>;
using ParsedContract = untyped::Contract<ParsedOp>;

// The parser of one op, and of a whole contract (for CREATE_CONTRACT).
using OpParserFn = bool (*)(Ctx&, ParsedOp&);
using ContractParserFn = bool (*)(Ctx&, ParsedContract&);

// ---- numbers ----------------------------------------------------------------------------------

// One or more ASCII digits as an unsigned 64-bit word (modulo 2^64). No digit: an empty failure
// expecting "integer". A success leaves the hint "digit". Nothing is skipped after the digits.
bool wordDecimal(Ctx& c, std::uint64_t& out);
// The same without bound.
bool naturalDecimal(Ctx& c, mpz_class& out);
// wordDecimal followed by a word end (the token separator).
bool countToken(Ctx& c, std::uint64_t& out);

// ---- blocks -----------------------------------------------------------------------------------

// "{" ops "}" (";" between ops, optional after a nested block, accepted before "}"), or one op
// without braces when no "{" stands here.
bool opsBlock(Ctx& c, OpParserFn op, std::vector<ParsedOp>& out);
// The braced form alone: "{" ops "}".
bool bracedOps(Ctx& c, OpParserFn op, std::vector<ParsedOp>& out);

// ---- instructions -----------------------------------------------------------------------------

// One primitive instruction, labelled "primitive instruction".
bool primInstrParser(Ctx& c, ContractParserFn contract, OpParserFn op, Instr& out);

// The primitive instructions whose keyword begins the input, through `kernel::shortcutStep`:
// `Next` when none of them decided the choice.
kernel::Shortcut primInstrShortcut(Ctx& c, ContractParserFn contract, OpParserFn op, Instr& out,
                                   kernel::ShortcutState& st);
// The failure of `primInstrParser` where no keyword begins the input.
void noPrimInstrStarts(Ctx& c);

// EQ, NEQ, LT, GT, LE or GE with its optional variable annotation; never fails after consuming.
bool comparisonParser(Ctx& c, Instr& out);
inline bool comparisonInstrParser(Ctx& c, Instr& out) { return comparisonParser(c, out); }

// "MAP", an optional variable annotation, a block.
bool mapInstrParser(Ctx& c, OpParserFn op, Instr& out);
// "PAIR" with its annotations; refuses a count that follows them.
bool pairInstrParser(Ctx& c, Instr& out);
// "PAIR", an optional variable annotation, a count.
bool pairNInstrParser(Ctx& c, Instr& out);
// "DUP", an optional variable annotation, an optional count.
bool dupInstrParser(Ctx& c, Instr& out);
// "CAR" / "CDR" and their variable and field annotations.
bool carInstrParser(Ctx& c, Instr& out);
bool cdrInstrParser(Ctx& c, Instr& out);

}  // namespace tarvek::michelson::parser
