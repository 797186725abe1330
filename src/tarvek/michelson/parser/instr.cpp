#include "tarvek/michelson/parser/instr.hpp"

#include <array>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "tarvek/michelson/parser/annotations.hpp"
#include "tarvek/michelson/parser/common.hpp"
#include "tarvek/michelson/parser/type.hpp"
#include "tarvek/michelson/parser/value.hpp"

namespace tarvek::michelson::parser {

namespace {

using kernel::Item;
namespace u = untyped;
using Ops = std::vector<ParsedOp>;

constexpr char32_t kInteger[] = U"integer";
constexpr char32_t kDigit[] = U"digit";
constexpr char32_t kPrimLabel[] = U"primitive instruction";

constexpr bool isAsciiDigit(char32_t ch) { return ch >= U'0' && ch <= U'9'; }

// The digits at the current offset, or an empty failure expecting "integer".
template <class Acc>
bool digitRun(Ctx& c, Acc&& acc) {
  const std::size_t n = c.input.size();
  std::size_t i = c.offset;
  if (i >= n || !isAsciiDigit(c.input[i]))
    return c.failTrivial(i >= n ? Item::endOfInput() : Item::token(c.input[i]),
                         {Item::label(kInteger)});
  for (; i < n && isAsciiDigit(c.input[i]); ++i) acc(static_cast<unsigned>(c.input[i] - U'0'));
  c.offset = i;
  c.hints.clear();
  c.hint({Item::label(kDigit)});
  return true;
}

// ---- small pieces ------------------------------------------------------------------------------

auto kw(std::u32string_view word) {
  return [word](Ctx& c) { return keyword(c, word); };
}

bool typeArg(Ctx& c, u::Ty& out) { return typeParser(c, out); }

// A count, or none (any failure of the count gives none, at the position where it was tried).
bool optionalCount(Ctx& c, std::optional<std::uint64_t>& out) {
  // A count starts with a digit; a run without items has no hints to gather from the failure.
  if (!c.exact && (c.atEnd() || !isAsciiDigit(c.input[c.offset]))) {
    out.reset();
    return true;
  }
  // Digits that do not fit a word fail here, whatever follows them.
  if (!noOverflowingCount(c)) return false;
  return kernel::optionalWithDefault(
      c, std::optional<std::uint64_t>{},
      [](Ctx& cc, std::optional<std::uint64_t>& o) {
        std::uint64_t n = 0;
        if (!countToken(cc, n)) return false;
        o = n;
        return true;
      },
      out);
}

// A count, or none when no digit stands here; a count that fails after its digits fails.
bool countOrNone(Ctx& c, std::optional<std::uint64_t>& out) {
  using O = std::optional<std::uint64_t>;
  if (!c.exact && (c.atEnd() || !isAsciiDigit(c.input[c.offset]))) {
    out.reset();
    c.hints.clear();
    return true;
  }
  return kernel::alt(
      c, out,
      [](Ctx& cc, O& o) {
        std::uint64_t n = 0;
        if (!countToken(cc, n)) return false;
        o = n;
        return true;
      },
      [](Ctx& cc, O& o) {
        o.reset();
        cc.hints.clear();
        return true;
      });
}

// Succeeds, consuming nothing and adding no hints, unless a count stands here; then fails at
// its first digit with that digit unexpected and nothing expected.
bool noCountFollows(Ctx& c) {
  if (!noOverflowingCount(c)) return false;
  std::size_t at = c.offset;
  // A count starts with a digit.
  if (at >= c.input.size() || !isAsciiDigit(c.input[at])) {
    c.hints.clear();
    return true;
  }
  std::uint64_t n = 0;
  bool count = countToken(c, n);
  c.offset = at;
  if (count) {
    c.err.setTrivial(at, Item::token(c.input[at]));
    return false;
  }
  c.hints.clear();
  return true;
}

// ---- instruction families ------------------------------------------------------------------

struct Env {
  ContractParserFn contract;
  OpParserFn op;
};

using AltFn = bool (*)(Ctx&, const Env&, std::u32string_view, Instr&);

// The keyword alone.
template <template <class> class I>
bool keywordOnly(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  if (!keyword(c, word)) return false;
  out = I<ParsedOp>{};
  return true;
}

// The keyword and an optional variable annotation.
template <template <class> class I>
bool varAnnOnly(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  if (!s(kw(word)) || !s(optionalVarAnn, va)) return false;
  out = I<ParsedOp>{std::move(va)};
  return true;
}

// The keyword and a type and a variable annotation.
template <template <class> class I>
bool typeVarOnly(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::pair<u::TypeAnn, u::VarAnn> a;
  if (!s(kw(word)) || !s(typeVarAnns, a)) return false;
  out = I<ParsedOp>{std::move(a.first), std::move(a.second)};
  return true;
}

// The keyword, a type and a variable annotation, a type.
template <template <class> class I>
bool typeVarAndType(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::pair<u::TypeAnn, u::VarAnn> a;
  u::Ty t;
  if (!s(kw(word)) || !s(typeVarAnns, a) || !s(typeArg, t)) return false;
  out = I<ParsedOp>{std::move(a.first), std::move(a.second), std::move(t)};
  return true;
}

// EMPTY_MAP, EMPTY_BIG_MAP: the annotations, the key type, the value type.
template <template <class> class I>
bool mapCreation(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::pair<u::TypeAnn, u::VarAnn> a;
  u::Ty k, v;
  if (!s(kw(word)) || !s(typeVarAnns, a) || !s(typeArg, k) || !s(typeArg, v)) return false;
  out = I<ParsedOp>{std::move(a.first), std::move(a.second), std::move(k), std::move(v)};
  return true;
}

// LEFT, RIGHT: type, variable and two field annotations, a type.
template <template <class> class I>
bool unionInjection(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::tuple<u::TypeAnn, u::VarAnn, std::pair<u::FieldAnn, u::FieldAnn>> a;
  u::Ty t;
  if (!s(kw(word)) || !s(typeVarFieldPairAnns, a) || !s(typeArg, t)) return false;
  auto& [ta, va, fs] = a;
  out = I<ParsedOp>{std::move(ta), std::move(va), std::move(fs.first), std::move(fs.second),
                    std::move(t)};
  return true;
}

// The keyword and two blocks.
template <template <class> class I>
bool twoBlocks(Ctx& c, const Env& e, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  Ops a, b;
  auto block = [op = e.op](Ctx& cc, Ops& o) { return opsBlock(cc, op, o); };
  if (!s(kw(word)) || !s(block, a) || !s(block, b)) return false;
  out = I<ParsedOp>{std::move(a), std::move(b)};
  return true;
}

// The keyword and one block.
template <template <class> class I>
bool oneBlock(Ctx& c, const Env& e, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  Ops a;
  auto block = [op = e.op](Ctx& cc, Ops& o) { return opsBlock(cc, op, o); };
  if (!s(kw(word)) || !s(block, a)) return false;
  out = I<ParsedOp>{std::move(a)};
  return true;
}

// LAMBDA, LAMBDA_REC: an optional variable annotation, two types, a block.
template <template <class> class I>
bool lambdaForm(Ctx& c, const Env& e, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  u::Ty a, r;
  Ops code;
  auto block = [op = e.op](Ctx& cc, Ops& o) { return opsBlock(cc, op, o); };
  if (!s(kw(word)) || !s(optionalVarAnn, va) || !s(typeArg, a) || !s(typeArg, r) ||
      !s(block, code))
    return false;
  out = I<ParsedOp>{std::move(va), std::move(a), std::move(r), std::move(code)};
  return true;
}

// ---- single instructions -----------------------------------------------------------------------

bool dropP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::optional<std::uint64_t> n;
  if (!s(kw(word)) || !s(optionalCount, n)) return false;
  if (n)
    out = u::DROPN<ParsedOp>{*n};
  else
    out = u::DROP<ParsedOp>{};
  return true;
}

template <template <class> class I>
bool countedP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::uint64_t n = 0;
  if (!s(kw(word)) || !s(countToken, n)) return false;
  out = I<ParsedOp>{n};
  return true;
}

bool pushP(Ctx& c, const Env& e, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  u::Ty t;
  u::Value<ParsedOp> v;
  auto value = [op = e.op](Ctx& cc, u::Value<ParsedOp>& o) {
    return valueLiteralParser<ParsedOp>(cc, op, o);
  };
  if (!s(kw(word)) || !s(optionalVarAnn, va) || !s(typeArg, t) || !s(value, v)) return false;
  out = u::PUSH<ParsedOp>{std::move(va), std::move(t), std::move(v)};
  return true;
}

template <template <class> class Plain, template <class> class Indexed>
bool indexedP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  std::optional<std::uint64_t> n;
  if (!s(kw(word)) || !s(optionalVarAnn, va) || !s(countOrNone, n)) return false;
  if (n)
    out = Indexed<ParsedOp>{std::move(va), *n};
  else
    out = Plain<ParsedOp>{std::move(va)};
  return true;
}

bool dipP(Ctx& c, const Env& e, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::optional<std::uint64_t> n;
  Ops code;
  auto block = [op = e.op](Ctx& cc, Ops& o) { return opsBlock(cc, op, o); };
  if (!s(kw(word)) || !s(optionalCount, n) || !s(block, code)) return false;
  if (n)
    out = u::DIPN<ParsedOp>{*n, std::move(code)};
  else
    out = u::DIP<ParsedOp>{std::move(code)};
  return true;
}

bool castP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  u::Ty t;
  if (!s(kw(word)) || !s(optionalVarAnn, va) || !s(typeArg, t)) return false;
  out = u::CAST<ParsedOp>{std::move(va), std::move(t)};
  return true;
}

bool viewP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  internal::ViewName name;
  u::Ty t;
  if (!s(kw(word)) || !s(optionalVarAnn, va) || !s(viewNameToken, name) || !s(typeArg, t))
    return false;
  out = u::VIEW<ParsedOp>{std::move(va), std::move(name), std::move(t)};
  return true;
}

bool selfP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  u::FieldAnn fa;
  if (!s(kw(word)) || !s(optionalVarAnn, va) || !s(optionalFieldAnn, fa)) return false;
  out = u::SELF<ParsedOp>{std::move(va), std::move(fa)};
  return true;
}

bool contractP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  u::FieldAnn fa;
  u::Ty t;
  if (!s(kw(word)) || !s(optionalVarAnn, va) || !s(optionalFieldAnn, fa) || !s(typeArg, t))
    return false;
  out = u::CONTRACT<ParsedOp>{std::move(va), std::move(fa), std::move(t)};
  return true;
}

bool createContractP(Ctx& c, const Env& e, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va, va2;
  ParsedContract k;
  if (!s(kw(word)) || !s(optionalVarAnn, va) || !s(optionalVarAnn, va2) ||
      !s([](Ctx& cc) { return symbol(cc, U"{"); }) || !s(e.contract, k) ||
      !s([](Ctx& cc) { return symbol(cc, U"}"); }))
    return false;
  out = u::CREATE_CONTRACT<ParsedOp>{std::move(va), std::move(va2), std::move(k)};
  return true;
}

// "UNPAIR" and a count, as one unit that gives everything back on failure.
bool unpairNP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  std::uint64_t n = 0;
  if (!kernel::tryP(
          c,
          [word](Ctx& cc, std::uint64_t& o) {
            kernel::Seq s(cc);
            return s(kw(word)) && s(countToken, o);
          },
          n))
    return false;
  out = u::UNPAIRN<ParsedOp>{n};
  return true;
}

bool unpairP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::pair<std::pair<u::VarAnn, u::VarAnn>, std::pair<u::FieldAnn, u::FieldAnn>> a;
  if (!s(kw(word)) || !s(varPairFieldPairAnns, a) || !s(noCountFollows)) return false;
  out = u::UNPAIR<ParsedOp>{std::move(a.first.first), std::move(a.first.second),
                            std::move(a.second.first), std::move(a.second.second)};
  return true;
}

bool saplingEmptyStateP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  mpz_class n;
  if (!s(kw(word)) || !s(optionalVarAnn, va) || !s(naturalDecimal, n) || !s(tokenSeparator))
    return false;
  out = u::SAPLING_EMPTY_STATE<ParsedOp>{std::move(va), std::move(n)};
  return true;
}

bool minBlockTimeP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::vector<u::AnyAnn> anns;
  if (!s(kw(word)) || !s([](Ctx& cc, std::vector<u::AnyAnn>& o) {
        return kernel::many(cc, anyAnnParser, o);
      }, anns))
    return false;
  out = u::MIN_BLOCK_TIME<ParsedOp>{std::move(anns)};
  return true;
}

bool emitP(Ctx& c, const Env&, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::pair<u::VarAnn, u::FieldAnn> a;
  std::optional<u::Ty> t;
  if (!s(kw(word)) || !s(varFieldAnns, a) ||
      !s([](Ctx& cc, std::optional<u::Ty>& o) { return kernel::optionalP(cc, typeArg, o); }, t))
    return false;
  out = u::EMIT<ParsedOp>{std::move(a.first), std::move(a.second), std::move(t)};
  return true;
}

// ---- the table of primitive instructions ----------------------------------------------------

struct PrimAlt {
  std::u32string_view word;
  AltFn fn;
};

// The alternatives in the order they are tried.
constexpr PrimAlt kPrimAlts[] = {
    {U"DROP", dropP},
    {U"SWAP", keywordOnly<u::SWAP>},
    {U"DIG", countedP<u::DIG>},
    {U"DUG", countedP<u::DUG>},
    {U"PUSH", pushP},
    {U"SOME", typeVarOnly<u::SOME>},
    {U"NONE", typeVarAndType<u::NONE>},
    {U"UNIT", typeVarOnly<u::UNIT>},
    {U"IF_NONE", twoBlocks<u::IF_NONE>},
    {U"LEFT", unionInjection<u::LEFT>},
    {U"RIGHT", unionInjection<u::RIGHT>},
    {U"IF_LEFT", twoBlocks<u::IF_LEFT>},
    {U"NIL", typeVarAndType<u::NIL>},
    {U"CONS", varAnnOnly<u::CONS>},
    {U"IF_CONS", twoBlocks<u::IF_CONS>},
    {U"SIZE", varAnnOnly<u::SIZE>},
    {U"EMPTY_SET", typeVarAndType<u::EMPTY_SET>},
    {U"EMPTY_MAP", mapCreation<u::EMPTY_MAP>},
    {U"EMPTY_BIG_MAP", mapCreation<u::EMPTY_BIG_MAP>},
    {U"ITER", oneBlock<u::ITER>},
    {U"MEM", varAnnOnly<u::MEM>},
    {U"GET_AND_UPDATE", varAnnOnly<u::GET_AND_UPDATE>},
    {U"GET", indexedP<u::GET, u::GETN>},
    {U"UPDATE", indexedP<u::UPDATE, u::UPDATEN>},
    {U"LOOP_LEFT", oneBlock<u::LOOP_LEFT>},
    {U"LOOP", oneBlock<u::LOOP>},
    {U"LAMBDA", lambdaForm<u::LAMBDA>},
    {U"EXEC", varAnnOnly<u::EXEC>},
    {U"APPLY", varAnnOnly<u::APPLY>},
    {U"DIP", dipP},
    {U"FAILWITH", keywordOnly<u::FAILWITH>},
    {U"CAST", castP},
    {U"RENAME", varAnnOnly<u::RENAME>},
    {U"LEVEL", varAnnOnly<u::LEVEL>},
    {U"CONCAT", varAnnOnly<u::CONCAT>},
    {U"PACK", varAnnOnly<u::PACK>},
    {U"UNPACK", typeVarAndType<u::UNPACK>},
    {U"SLICE", varAnnOnly<u::SLICE>},
    {U"ISNAT", varAnnOnly<u::ISNAT>},
    {U"ADDRESS", varAnnOnly<u::ADDRESS>},
    {U"SELF_ADDRESS", varAnnOnly<u::SELF_ADDRESS>},
    {U"ADD", varAnnOnly<u::ADD>},
    {U"SUB", varAnnOnly<u::SUB>},
    {U"SUB_MUTEZ", varAnnOnly<u::SUB_MUTEZ>},
    {U"MUL", varAnnOnly<u::MUL>},
    {U"EDIV", varAnnOnly<u::EDIV>},
    {U"ABS", varAnnOnly<u::ABS>},
    {U"NEG", varAnnOnly<u::NEG>},
    {U"LSL", varAnnOnly<u::LSL>},
    {U"LSR", varAnnOnly<u::LSR>},
    {U"OR", varAnnOnly<u::OR>},
    {U"AND", varAnnOnly<u::AND>},
    {U"XOR", varAnnOnly<u::XOR>},
    {U"NOT", varAnnOnly<u::NOT>},
    {U"COMPARE", varAnnOnly<u::COMPARE>},
    {U"EQ", varAnnOnly<u::EQ>},
    {U"NEQ", varAnnOnly<u::NEQ>},
    {U"LT", varAnnOnly<u::LT>},
    {U"LE", varAnnOnly<u::LE>},
    {U"GT", varAnnOnly<u::GT>},
    {U"GE", varAnnOnly<u::GE>},
    {U"INT", varAnnOnly<u::INT>},
    {U"VIEW", viewP},
    {U"SELF", selfP},
    {U"CONTRACT", contractP},
    {U"TRANSFER_TOKENS", varAnnOnly<u::TRANSFER_TOKENS>},
    {U"SET_DELEGATE", varAnnOnly<u::SET_DELEGATE>},
    {U"CREATE_CONTRACT", createContractP},
    {U"IMPLICIT_ACCOUNT", varAnnOnly<u::IMPLICIT_ACCOUNT>},
    {U"NOW", varAnnOnly<u::NOW>},
    {U"AMOUNT", varAnnOnly<u::AMOUNT>},
    {U"BALANCE", varAnnOnly<u::BALANCE>},
    {U"CHECK_SIGNATURE", varAnnOnly<u::CHECK_SIGNATURE>},
    {U"SHA256", varAnnOnly<u::SHA256>},
    {U"SHA512", varAnnOnly<u::SHA512>},
    {U"BLAKE2B", varAnnOnly<u::BLAKE2B>},
    {U"HASH_KEY", varAnnOnly<u::HASH_KEY>},
    {U"PAIRING_CHECK", varAnnOnly<u::PAIRING_CHECK>},
    {U"SOURCE", varAnnOnly<u::SOURCE>},
    {U"SENDER", varAnnOnly<u::SENDER>},
    {U"CHAIN_ID", varAnnOnly<u::CHAIN_ID>},
    {U"SHA3", varAnnOnly<u::SHA3>},
    {U"KECCAK", varAnnOnly<u::KECCAK>},
    {U"NEVER", keywordOnly<u::NEVER>},
    {U"VOTING_POWER", varAnnOnly<u::VOTING_POWER>},
    {U"TOTAL_VOTING_POWER", varAnnOnly<u::TOTAL_VOTING_POWER>},
    {U"UNPAIR", unpairNP},
    {U"UNPAIR", unpairP},
    {U"TICKET", varAnnOnly<u::TICKET>},
    {U"TICKET_DEPRECATED", varAnnOnly<u::TICKET_DEPRECATED>},
    {U"READ_TICKET", varAnnOnly<u::READ_TICKET>},
    {U"SPLIT_TICKET", varAnnOnly<u::SPLIT_TICKET>},
    {U"JOIN_TICKETS", varAnnOnly<u::JOIN_TICKETS>},
    {U"OPEN_CHEST", varAnnOnly<u::OPEN_CHEST>},
    {U"SAPLING_EMPTY_STATE", saplingEmptyStateP},
    {U"SAPLING_VERIFY_UPDATE", varAnnOnly<u::SAPLING_VERIFY_UPDATE>},
    {U"MIN_BLOCK_TIME", minBlockTimeP},
    {U"EMIT", emitP},
    {U"LAMBDA_REC", lambdaForm<u::LAMBDA_REC>},
    {U"NAT", varAnnOnly<u::NAT>},
    {U"BYTES", varAnnOnly<u::BYTES>},
};
constexpr std::size_t kPrimAltCount = sizeof(kPrimAlts) / sizeof(kPrimAlts[0]);
static_assert(kPrimAltCount == 101);

constexpr std::size_t longestPrimKeyword() {
  std::size_t m = 0;
  for (const auto& a : kPrimAlts) m = a.word.size() > m ? a.word.size() : m;
  return m;
}
constexpr std::size_t kLongestPrimKeyword = longestPrimKeyword();

// For each pair of leading letters, the alternatives whose keyword starts with it, in table
// order: those of pair P (26 * first + second, letters from 0) are order[start[P]] to
// order[start[P + 1]] (exclusive). Every keyword starts with two capital letters.
constexpr std::size_t kLetterPairs = 26 * 26;
constexpr std::size_t letterPair(char32_t a, char32_t b) {
  return static_cast<std::size_t>(a - U'A') * 26 + static_cast<std::size_t>(b - U'A');
}
constexpr bool isCapital(char32_t c) { return c >= U'A' && c <= U'Z'; }
struct PrimIndex {
  std::array<std::uint8_t, kPrimAltCount> order{};
  std::array<std::uint8_t, kLetterPairs + 1> start{};
};
// A counting sort by letter pair, keeping keyword order within a pair (one pass per keyword:
// a pass per letter pair costs more steps than a constant evaluation may take).
constexpr PrimIndex makePrimIndex() {
  PrimIndex x;
  for (const PrimAlt& a : kPrimAlts) ++x.start[letterPair(a.word[0], a.word[1]) + 1];
  for (std::size_t l = 0; l < kLetterPairs; ++l) x.start[l + 1] = static_cast<std::uint8_t>(x.start[l + 1] + x.start[l]);
  std::array<std::uint8_t, kLetterPairs + 1> next = x.start;
  for (std::size_t i = 0; i < kPrimAltCount; ++i)
    x.order[next[letterPair(kPrimAlts[i].word[0], kPrimAlts[i].word[1])]++] = static_cast<std::uint8_t>(i);
  return x;
}
constexpr bool keywordsStartWithTwoCapitals() {
  for (const PrimAlt& a : kPrimAlts)
    if (a.word.size() < 2 || !isCapital(a.word[0]) || !isCapital(a.word[1])) return false;
  return true;
}
static_assert(keywordsStartWithTwoCapitals());
constexpr PrimIndex kPrimIndex = makePrimIndex();
static_assert(kPrimIndex.start[kLetterPairs] == kPrimAltCount);

}  // namespace

// ---- numbers ---------------------------------------------------------------------------------

bool wordDecimal(Ctx& c, std::uint64_t& out) {
  const std::size_t start = c.offset;
  if (!digitRun(c, [](unsigned) {})) return false;
  return countDigitsToWord(c, start, c.input.substr(start, c.offset - start), out);
}

bool naturalDecimal(Ctx& c, mpz_class& out) { return naturalLiteral(c, out); }

bool countToken(Ctx& c, std::uint64_t& out) {
  kernel::Seq s(c);
  return s(wordDecimal, out) && s(tokenSeparator);
}

// ---- blocks ----------------------------------------------------------------------------------

namespace {

// A fresh op (a DROP at no position) built in place: `ParsedOp()` would first fill the whole
// node with zeros, a large share of the cost of a short op.
ParsedOp freshOp() {
  return ParsedOp{std::variant<Prim, Mac, Seq>(
      std::in_place_index<0>, untyped::Made{[] { return untyped::InstrAbstract<ParsedOp>(); }},
      SrcPos())};
}

// The first ops of a list wait here, so that a short list takes one allocation of its size. Each
// op is parsed right into the slot it stays in (an op is large: no move per op).
class HeldOps {
 public:
  explicit HeldOps(Ops& out) : out_(out) {}
  HeldOps(const HeldOps&) = delete;
  HeldOps& operator=(const HeldOps&) = delete;
  ~HeldOps() {
    if (open_) std::destroy_at(held(n_));
    flush(0);
  }
  // A fresh slot for the next op, kept by `keep` or given back by `drop`.
  ParsedOp& slot() {
    if (out_.empty() && n_ < kHeld) {
      inHeld_ = open_ = true;
      return *::new (static_cast<void*>(held(n_))) ParsedOp(freshOp());
    }
    flush(kHeld);
    inHeld_ = false;
    return out_.emplace_back(untyped::Made{freshOp});
  }
  void keep() {
    if (inHeld_) ++n_;
    open_ = false;
  }
  void drop() {
    if (inHeld_) std::destroy_at(held(n_));
    else out_.pop_back();
    open_ = false;
  }

 private:
  static constexpr std::size_t kHeld = 4;
  ParsedOp* held(std::size_t i) {
    return std::launder(reinterpret_cast<ParsedOp*>(held_ + i * sizeof(ParsedOp)));
  }
  // Moves the waiting ops out, with room for `more` after them.
  void flush(std::size_t more) {
    if (n_ == 0) return;
    out_.reserve(out_.size() + n_ + more);
    for (std::size_t i = 0; i < n_; ++i) {
      out_.push_back(std::move(*held(i)));
      std::destroy_at(held(i));
    }
    n_ = 0;
  }
  Ops& out_;
  // Raw room for the waiting ops: a slot costs nothing until an op is parsed into it.
  alignas(ParsedOp) unsigned char held_[kHeld * sizeof(ParsedOp)];
  std::size_t n_ = 0;
  bool inHeld_ = false;
  bool open_ = false;  // a slot in the room is built and neither kept nor dropped
};

// The ops between the braces: an op ends the list unless ";" follows it or it is a nested block.
bool opList(Ctx& c, OpParserFn op, Ops& out) {
  c.hints.clear();
  HeldOps list(out);
  for (;;) {
    ParsedOp& x = list.slot();
    auto r = kernel::attempt(c, op, x);
    if (r != kernel::Attempt::Ok) {
      list.drop();
      if (r == kernel::Attempt::Failed) return false;
      return true;
    }
    list.keep();
    bool nested = std::holds_alternative<Seq>(x.v);
    // In a run without items, no ";" here is an empty failure that leaves nothing behind (no
    // hints, nothing consumed): the attempt at it can be left out.
    if (!c.exact && (c.atEnd() || c.input[c.offset] != U';')) {
      if (!nested) return true;
      continue;
    }
    Unit u;
    auto s = kernel::attempt(c, [](Ctx& cc, Unit&) { return semicolon(cc); }, u);
    if (s == kernel::Attempt::Failed) return false;
    if (s == kernel::Attempt::Empty && !nested) return true;
  }
}

}  // namespace

bool bracedOps(Ctx& c, OpParserFn op, Ops& out) {
  kernel::Seq s(c);
  if (!s([](Ctx& cc) { return symbol(cc, U"{"); })) return false;
  // Deeper nesting fails here, after the "{", so that the failure is final.
  if (c.depth >= c.maxDepth) return kernel::failTooDeep(c);
  return s([op](Ctx& cc, Ops& x) { return opList(cc, op, x); }, out) &&
         s([](Ctx& cc) { return symbol(cc, U"}"); });
}

bool opsBlock(Ctx& c, OpParserFn op, Ops& out) {
  return kernel::alt(
      c, out, [op](Ctx& cc, Ops& o) { return bracedOps(cc, op, o); },
      [op](Ctx& cc, Ops& o) {
        ParsedOp x;
        if (!op(cc, x)) return false;
        o.clear();
        o.push_back(std::move(x));
        return true;
      });
}

// ---- the primitive instruction choice ------------------------------------------------------

namespace {

// The alternatives whose keyword begins `rest`, in table order.
template <class F>
bool forEachPrimCandidate(std::u32string_view rest, F&& f) {
  if (rest.size() < 2 || !isCapital(rest[0]) || !isCapital(rest[1])) return false;
  const std::size_t l = letterPair(rest[0], rest[1]);
  for (std::size_t k = kPrimIndex.start[l]; k < kPrimIndex.start[l + 1]; ++k) {
    const PrimAlt& a = kPrimAlts[kPrimIndex.order[k]];
    if (kernel::startsWith(rest, a.word) && f(a)) return true;
  }
  return false;
}

// The alternatives whose keyword differs from the input fail at the start with the input of
// their keyword's length as unexpected; merged, the longest such piece is the one reported.
Item unexpectedPrimWord(const Ctx& c) {
  const std::u32string_view rest = c.rest();
  if (rest.empty()) return Item::endOfInput();
  return Item::tokens(rest.substr(0, std::min(kLongestPrimKeyword, rest.size())));
}

}  // namespace

bool primInstrParser(Ctx& c, ContractParserFn contract, OpParserFn op, Instr& out) {
  const std::size_t start = c.offset;
  const Env env{contract, op};
  kernel::Failure<CustomParserException> acc;
  acc.setTrivial(start, unexpectedPrimWord(c));
  bool decided = false;
  bool ok = false;
  forEachPrimCandidate(c.rest(), [&](const PrimAlt& a) {
    c.hints.clear();
    if (a.fn(c, env, a.word, out)) return decided = ok = true;
    if (c.offset != start) return decided = true;
    acc.merge(std::move(c.err));
    return false;
  });
  if (decided) return ok;
  c.offset = start;
  c.err = std::move(acc);
  if (!c.err.fancy) {
    c.err.expected.clear();
    c.expect(Item::label(kPrimLabel));
  }
  return false;
}

kernel::Shortcut primInstrShortcut(Ctx& c, ContractParserFn contract, OpParserFn op, Instr& out,
                                   kernel::ShortcutState& st) {
  const Env env{contract, op};
  kernel::Shortcut r = kernel::Shortcut::Next;
  forEachPrimCandidate(c.rest(), [&](const PrimAlt& a) {
    r = kernel::shortcutStep(c, st, [&](Ctx& cc) { return a.fn(cc, env, a.word, out); });
    return r != kernel::Shortcut::Next;
  });
  return r;
}

void noPrimInstrStarts(Ctx& c) {
  c.err.setTrivial(c.offset, unexpectedPrimWord(c));
  c.expect(Item::label(kPrimLabel));
}

// ---- forms tried by the op parser ----------------------------------------------------------

bool comparisonParser(Ctx& c, Instr& out) {
  static const Env none{nullptr, nullptr};
  return kernel::alt(
      c, out, [](Ctx& cc, Instr& o) { return varAnnOnly<u::EQ>(cc, none, U"EQ", o); },
      [](Ctx& cc, Instr& o) { return varAnnOnly<u::NEQ>(cc, none, U"NEQ", o); },
      [](Ctx& cc, Instr& o) { return varAnnOnly<u::LT>(cc, none, U"LT", o); },
      [](Ctx& cc, Instr& o) { return varAnnOnly<u::GT>(cc, none, U"GT", o); },
      [](Ctx& cc, Instr& o) { return varAnnOnly<u::LE>(cc, none, U"LE", o); },
      [](Ctx& cc, Instr& o) { return varAnnOnly<u::GE>(cc, none, U"GE", o); });
}

bool mapInstrParser(Ctx& c, OpParserFn op, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  Ops code;
  auto block = [op](Ctx& cc, Ops& o) { return opsBlock(cc, op, o); };
  if (!s(kw(U"MAP")) || !s(optionalVarAnn, va) || !s(block, code)) return false;
  out = u::MAP<ParsedOp>{std::move(va), std::move(code)};
  return true;
}

bool pairInstrParser(Ctx& c, Instr& out) {
  kernel::Seq s(c);
  std::tuple<u::TypeAnn, u::VarAnn, std::pair<u::FieldAnn, u::FieldAnn>> a;
  if (!s(kw(U"PAIR")) || !s(typeVarFieldPairAnns, a) || !s(noCountFollows)) return false;
  auto& [ta, va, fs] = a;
  out = u::PAIR<ParsedOp>{std::move(ta), std::move(va), std::move(fs.first), std::move(fs.second)};
  return true;
}

bool pairNInstrParser(Ctx& c, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  std::uint64_t n = 0;
  if (!s(kw(U"PAIR")) || !s(optionalVarAnn, va) || !s(countToken, n)) return false;
  out = u::PAIRN<ParsedOp>{std::move(va), n};
  return true;
}

bool dupInstrParser(Ctx& c, Instr& out) {
  kernel::Seq s(c);
  u::VarAnn va;
  std::optional<std::uint64_t> n;
  if (!s(kw(U"DUP")) || !s(optionalVarAnn, va) || !s(countOrNone, n)) return false;
  if (n)
    out = u::DUPN<ParsedOp>{std::move(va), *n};
  else
    out = u::DUP<ParsedOp>{std::move(va)};
  return true;
}

namespace {
// Digits after CAR or CDR that their counted form refused (past the word or the GET index) fail
// here too, instead of being left over.
bool noOverflowingAccessCount(Ctx& c) {
  if (!noOverflowingCount(c)) return false;
  const std::size_t end = digitsEndAt(c);
  if (end == c.offset) return true;
  std::uint64_t n = 0;
  countDigitsToWord(c, c.offset, c.input.substr(c.offset, end - c.offset), n);
  if (accessCountFits(c, c.offset, n)) return true;
  c.offset = end;
  return false;
}

template <template <class> class I>
bool pairAccess(Ctx& c, std::u32string_view word, Instr& out) {
  kernel::Seq s(c);
  std::pair<u::VarAnn, u::FieldAnn> a;
  if (!s(kw(word)) || !s(varFieldAnns, a) || !s(noOverflowingAccessCount)) return false;
  out = I<ParsedOp>{std::move(a.first), std::move(a.second)};
  return true;
}
}  // namespace

bool carInstrParser(Ctx& c, Instr& out) { return pairAccess<u::CAR>(c, U"CAR", out); }
bool cdrInstrParser(Ctx& c, Instr& out) { return pairAccess<u::CDR>(c, U"CDR", out); }

}  // namespace tarvek::michelson::parser
