/*
 * Parses Michelson type expressions into untyped types. typeDispatcher takes a nesting level and
 * runs typeChoice under the label "type"; that tries a parenthesised type, then walks kRules until
 * a keyword matches, and ruleBody reads the annotations and arguments, coming back through
 * annotatedType or plainType for nested types. The FieldAnnSource handed down decides how the
 * field annotation after a keyword is read. All steps share the context: the offset shows whether
 * input was consumed, c.err holds the failure so far and c.hints the items that could still have
 * followed.
 */
#include "tarvek/michelson/parser/type.hpp"

#include <array>
#include <string>

#include "tarvek/michelson/parser/helpers.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::michelson::parser {

namespace {

using kernel::Item;
using untyped::T;
using untyped::TKind;

constexpr char32_t kType[] = U"type";
constexpr char32_t kInteger[] = U"integer";
constexpr char32_t kDigit[] = U"digit";

}  // namespace

// Succeeds at the current offset, so it can stand wherever a FieldAnnSource is wanted; with the
// hints cleared it leaves no expectation for a later error.
bool noFieldAnn(Ctx& c, FieldAnn& out) {
  out = FieldAnn{};
  c.hints.clear();
  return true;
}

// Scans ahead with a local index and moves c.offset only on success, so a failure leaves the input
// where it was.
bool naturalLiteral(Ctx& c, mpz_class& out) {
  std::size_t start = c.offset;
  const std::size_t n = c.input.size();
  std::size_t i = start;
  while (i < n && c.input[i] >= U'0' && c.input[i] <= U'9') ++i;
  if (i == start) {
    // At the end of input there is no character to show, so c.input[start] is read only in the
    // other case.
    c.failTrivial(c.atEnd() ? Item::endOfInput() : Item::token(c.input[start]),
                  {Item::label(kInteger)});
    return false;
  }
  std::string digits;
  digits.reserve(i - start);
  // The narrowing cast loses nothing, since the scan admitted only '0' to '9'.
  for (std::size_t k = start; k < i; ++k) digits.push_back(static_cast<char>(c.input[k]));
  out.set_str(digits, 10);
  c.offset = i;
  c.hints.clear();
  // One more digit could have extended the number, so an error directly after it may still list a
  // digit as expected.
  c.hint({Item::label(kDigit)});
  return true;
}

// Folds a flat argument list into nested pairs: `pair a b c` becomes a pair of a and an inner pair
// of b and c. The innermost node takes the field annotations of the last two arguments; each outer
// node has one for its left side alone, as its right side is a built pair.
bool foldPairArguments(Ctx& c, const std::vector<TypeResult>& args, T& out) {
  if (args.empty())
    return c.failMessage(U"The 'pair' type expects at least 2 type arguments, but 0 were given.");
  if (args.size() == 1) {
    const Ty& t = args[0].second;
    std::string shown = util::printDocument(
        true, untyped::renderType(t.t, false, untyped::annotationSetOfOne(t.ann)));
    return c.failMessage(
        U"The 'pair' type expects at least 2 type arguments, but only 1 was given: '" +
        util::decodeUtf8(shown) + U"'.");
  }
  // The nesting comes from a loop and not from recursion, so no DepthGuard counts it; the argument
  // count is checked against the limit here, before anything is built.
  if (c.depth + args.size() > c.maxDepth) return kernel::failTooDeep(c);
  // Right comb, built from the end.
  std::size_t k = args.size();
  T acc = untyped::TPair(args[k - 2].first, args[k - 1].first, {}, {}, args[k - 2].second,
                         args[k - 1].second);
  // With four arguments i starts at 2 and the body runs for 1 and then 0. With two, the test fails
  // at once and the single pair stands. Testing before the decrement keeps the unsigned index from
  // wrapping inside the body.
  for (std::size_t i = k - 2; i-- > 0;)
    acc = untyped::TPair(args[i].first, {}, {}, {}, args[i].second, untyped::mkTy(std::move(acc)));
  out = std::move(acc);
  c.hints.clear();
  return true;
}

namespace {

// Groups the keywords by what may follow them; ruleBody switches on it, and the kind then selects
// the node to build. Deprecated and TxRollup fail in ruleBody before the kind is read.
enum class Shape : std::uint8_t {
  Nullary, Never, OneArg, Pair, Or, TwoPlain, Sapling, Deprecated, TxRollup
};

// One row of kRules. For the shape Never the word is not compared, because neverKeyword spells out
// both accepted forms itself.
struct Rule {
  std::u32string_view word;
  Shape shape;
  TKind kind;
};

// The rules in the order they are tried.
constexpr std::array<Rule, 34> kRules{{
    {U"int", Shape::Nullary, TKind::TInt},
    {U"nat", Shape::Nullary, TKind::TNat},
    {U"string", Shape::Nullary, TKind::TString},
    {U"bytes", Shape::Nullary, TKind::TBytes},
    {U"mutez", Shape::Nullary, TKind::TMutez},
    {U"bool", Shape::Nullary, TKind::TBool},
    {U"key_hash", Shape::Nullary, TKind::TKeyHash},
    {U"timestamp", Shape::Nullary, TKind::TTimestamp},
    {U"address", Shape::Nullary, TKind::TAddress},
    {U"key", Shape::Nullary, TKind::TKey},
    {U"unit", Shape::Nullary, TKind::TUnit},
    {U"never", Shape::Never, TKind::TNever},
    {U"signature", Shape::Nullary, TKind::TSignature},
    {U"chain_id", Shape::Nullary, TKind::TChainId},
    {U"bls12_381_fr", Shape::Nullary, TKind::TBls12381Fr},
    {U"bls12_381_g1", Shape::Nullary, TKind::TBls12381G1},
    {U"bls12_381_g2", Shape::Nullary, TKind::TBls12381G2},
    {U"option", Shape::OneArg, TKind::TOption},
    {U"list", Shape::OneArg, TKind::TList},
    {U"set", Shape::OneArg, TKind::TSet},
    {U"operation", Shape::Nullary, TKind::TOperation},
    {U"contract", Shape::OneArg, TKind::TContract},
    {U"ticket", Shape::OneArg, TKind::TTicket},
    {U"pair", Shape::Pair, TKind::TPair},
    {U"or", Shape::Or, TKind::TOr},
    {U"lambda", Shape::TwoPlain, TKind::TLambda},
    {U"map", Shape::TwoPlain, TKind::TMap},
    {U"big_map", Shape::TwoPlain, TKind::TBigMap},
    {U"chest_key", Shape::Nullary, TKind::TChestKey},
    {U"chest", Shape::Nullary, TKind::TChest},
    {U"sapling_state", Shape::Sapling, TKind::TSaplingState},
    {U"sapling_transaction", Shape::Sapling, TKind::TSaplingTransaction},
    {U"sapling_transaction_deprecated", Shape::Deprecated, TKind::TUnit},
    {U"tx_rollup_l2_address", Shape::TxRollup, TKind::TUnit},
}};

// Accepts the word or the sign U+22A5. The sign does not start with the word's first letter, which
// is why typeChoice exempts this rule from its first-character test.
bool neverKeyword(Ctx& c) {
  Unit u;
  return kernel::alt(
      c, u, [](Ctx& cc, Unit&) { return keyword(cc, U"never"); },
      [](Ctx& cc, Unit&) { return keyword(cc, U"\u22A5"); });
}

bool ruleKeyword(Ctx& c, const Rule& r) {
  return r.shape == Shape::Never ? neverKeyword(c) : keyword(c, r.word);
}

// The OneArg rows of kRules are option, list, set, contract and ticket, so the default is reached
// for ticket alone. A new OneArg kind needs its own case, or it would silently become a ticket.
T oneArg(TKind k, Ty a) {
  switch (k) {
    case TKind::TOption: return untyped::TOption(std::move(a));
    case TKind::TList: return untyped::TList(std::move(a));
    case TKind::TSet: return untyped::TSet(std::move(a));
    case TKind::TContract: return untyped::TContract(std::move(a));
    default: return untyped::TTicket(std::move(a));
  }
}

// As in oneArg, the default stands for the one remaining TwoPlain row, big_map.
T twoArgs(TKind k, Ty a, Ty b) {
  switch (k) {
    case TKind::TLambda: return untyped::TLambda(std::move(a), std::move(b));
    case TKind::TMap: return untyped::TMap(std::move(a), std::move(b));
    default: return untyped::TBigMap(std::move(a), std::move(b));
  }
}

// Everything of a rule after its keyword; `s` carries the keyword's hints.
bool ruleBody(Ctx& c, kernel::Seq<Ctx>& s, const Rule& r, FieldAnnSource fp, TypeResult& out) {
  std::pair<FieldAnn, TypeAnn> anns;
  auto readAnns = [&](Ctx& cc, std::pair<FieldAnn, TypeAnn>& o) {
    return fieldAndTypeAnns(cc, FieldAnn{}, fp, o);
  };
  switch (r.shape) {
    case Shape::Deprecated:
      return c.failMessage(U"Use of deprecated type: sapling_transaction_deprecated");
    case Shape::TxRollup:
      // The annotations are read before the refusal, so a malformed annotation is reported in
      // place of the message below.
      if (!s(readAnns, anns)) return false;
      return c.failMessage(U"Transaction rollups are not supported");
    default: break;
  }
  if (!s(readAnns, anns)) return false;
  T t;
  switch (r.shape) {
    case Shape::Nullary:
    case Shape::Never: t = T(r.kind); break;
    case Shape::OneArg: {
      TypeResult a;
      if (!s(plainType, a)) return false;
      // Only the type is kept. A field annotation can reach a.first through parentheses, as in
      // `list (int %x)`, and is dropped here.
      t = oneArg(r.kind, std::move(a.second));
      break;
    }
    case Shape::TwoPlain: {
      TypeResult a, b;
      if (!s(plainType, a) || !s(plainType, b)) return false;
      t = twoArgs(r.kind, std::move(a.second), std::move(b.second));
      break;
    }
    case Shape::Or: {
      TypeResult a, b;
      if (!s(annotatedType, a) || !s(annotatedType, b)) return false;
      // Unlike the one-argument and map-like forms, `or` stores the field annotation of both
      // branches in its own node.
      t = untyped::TOr(a.first, b.first, std::move(a.second), std::move(b.second));
      break;
    }
    case Shape::Pair: {
      std::vector<TypeResult> args;
      // many also accepts no argument or a single one; foldPairArguments then fails with a message
      // that tells how many were given.
      if (!s([](Ctx& cc, std::vector<TypeResult>& o) { return kernel::many(cc, annotatedType, o); },
             args))
        return false;
      if (!s([&](Ctx& cc, T& o) { return foldPairArguments(cc, args, o); }, t)) return false;
      break;
    }
    case Shape::Sapling: {
      mpz_class n;
      // Taken before the digits are read, so that a number that is too large is reported at its
      // first digit and not behind its last.
      const std::size_t at = c.offset;
      if (!s(naturalLiteral, n)) return false;
      // Typed sapling types hold their memo size in a machine word.
      if (!n.fits_ulong_p()) {
        c.err.setFancy(at, kernel::MessageItem<CustomParserException>{
                               std::u32string(U"memo size too large: a memo size is at most 18446744073709551615")});
        return false;
      }
      // naturalLiteral stops right after the digits, so the space behind them has to be skipped
      // here.
      if (!s(skipSpaceAndComments)) return false;
      t = r.kind == TKind::TSaplingState ? untyped::TSaplingState(n)
                                         : untyped::TSaplingTransaction(n);
      break;
    }
    default: break;
  }
  // The field annotation goes back to the caller, which may store it in the enclosing node, while
  // the type annotation belongs to this type.
  out = TypeResult{std::move(anns.first), untyped::mkTy(std::move(t), std::move(anns.second))};
  return true;
}

// The choice of the parenthesised type and the rules; the first that consumes input decides.
bool typeChoice(Ctx& c, FieldAnnSource fp, TypeResult& out) {
  const std::size_t start = c.offset;
  c.hints.clear();
  if (parenthesizedType(c, out)) return true;
  // Input was consumed, so an opening parenthesis was read and its error stands; no keyword is
  // tried.
  if (c.offset != start) return false;
  kernel::Failure<CustomParserException> acc = std::move(c.err);
  // In a run without items, a keyword that cannot begin here would only fail at the start, which
  // changes nothing the outcome depends on once the failure so far lies there: it is not tried.
  const bool skipOthers = !c.exact && !c.atEnd();
  const char32_t first = skipOthers ? c.input[start] : U'\0';
  for (const Rule& r : kRules) {
    // For `map int nat` the rules tried are mutez and never, which fail, and then map. The test on
    // acc.offset keeps the shortcut off while the collected failure lies before the start.
    if (skipOthers && acc.offset >= start && r.shape != Shape::Never && r.word[0] != first) continue;
    c.hints.clear();
    // The next rule starts from the current offset, so this loop depends on a failed keyword
    // leaving the offset unchanged.
    if (!ruleKeyword(c, r)) {
      acc.merge(std::move(c.err));
      continue;
    }
    // The keyword's own hints stay pending for the next step.
    kernel::Hints keywordHints = std::move(c.hints);
    kernel::Seq<Ctx> s(c);
    // Put back after s is constructed, so that the first step of ruleBody finds them whatever the
    // construction did to c.hints.
    c.hints = std::move(keywordHints);
    bool ok = ruleBody(c, s, r, fp, out);
    if (!ok) c.err.merge(std::move(acc));
    // A matched keyword settles the choice: if its body fails, no later rule is tried, but the
    // failures of the earlier ones are merged into the error.
    return ok;
  }
  c.err = std::move(acc);
  return false;
}

}  // namespace

// Nested types come back through here, so the guard has to live for the whole call to count each
// level.
bool typeDispatcher(Ctx& c, FieldAnnSource fp, TypeResult& out) {
  kernel::DepthGuard<Ctx> g(c);
  if (!g.ok()) return false;
  return kernel::label(
      c, kType, [fp](Ctx& cc, TypeResult& o) { return typeChoice(cc, fp, o); }, out);
}

bool annotatedType(Ctx& c, TypeResult& out) { return typeDispatcher(c, fieldAnnParser, out); }
bool plainType(Ctx& c, TypeResult& out) { return typeDispatcher(c, noFieldAnn, out); }
// Reads the inner type with annotatedType whatever the caller's annotation source, so a field
// annotation is accepted inside parentheses even where plainType is asked for.
bool parenthesizedType(Ctx& c, TypeResult& out) { return parens(c, annotatedType, out); }

bool typeParser(Ctx& c, Ty& out) {
  TypeResult r;
  if (!plainType(c, r)) return false;
  out = std::move(r.second);
  return true;
}

}  // namespace tarvek::michelson::parser
