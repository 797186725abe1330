/*
 * Parses Michelson values by recursive descent. valueLiteralParser takes a nesting level and
 * accepts either a parenthesised value or one of the forms in valueChoice; the composite forms
 * call it again for their parts and use `op` for instructions. Literals come from value.cpp and
 * are wrapped here with the skipping of space. Several forms begin with the same brace, so their
 * order in valueChoice and their use of tryP decide how a block is read.
 */
#pragma once
// The value grammar. Values may hold code (lambdas), so every parser here takes the parser of
// one nested instruction, `op` (a callable `bool(Ctx&, Op&)`), and yields `untyped::Value<Op>`.

#include <string>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "tarvek/michelson/parser/helpers.hpp"
#include "tarvek/michelson/parser/lexer.hpp"
#include "tarvek/michelson/parser/type.hpp"
#include "tarvek/michelson/text.hpp"
#include "tarvek/michelson/untyped/value.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::parser {

// ---- literals without code (defined in value.cpp) --------------------------------------------

// The characters of a string literal between its quotes (escapes resolved), with the string
// errors as custom items. No trailing skip.
bool quotedStringText(Ctx& c, std::string& out);
// "0x" and an even number of hexadecimal digits. No trailing skip.
bool bytesLiteralBytes(Ctx& c, untyped::InternalByteString& out);
// An optional sign directly followed by digits, as one backtracking unit. No trailing skip.
bool signedIntegerLiteral(Ctx& c, mpz_class& out);

// Single characters of string literals.
bool plainStringChar(Ctx& c, char32_t& out);
bool escapeBackslash(Ctx& c, char32_t& out);
bool escapeQuote(Ctx& c, char32_t& out);
bool escapeNewline(Ctx& c, char32_t& out);

// ---- the value grammar ---------------------------------------------------------------------

template <class Op, class OpP>
bool valueLiteralParser(Ctx& c, const OpP& op, untyped::Value<Op>& out);

// x1 .. xn nested to the right: ValuePair x1 (ValuePair x2 (... xn)).
template <class Op>
untyped::Value<Op> nestPairValues(std::vector<untyped::Value<Op>> vs) {
  // vs must not be empty, since its last element seeds the result. A single value comes back
  // unchanged.
  untyped::Value<Op> acc = std::move(vs.back());
  // For three values i takes 1 and then 0, giving x1 paired with the pair of x2 and x3.
  for (std::size_t i = vs.size() - 1; i-- > 0;)
    acc = untyped::ValuePair<Op>(std::move(vs[i]), std::move(acc));
  return acc;
}
template <class Op>
untyped::Value<Op> valuePairComb(std::vector<untyped::Value<Op>> vs) {
  return nestPairValues<Op>(std::move(vs));
}

namespace value_detail {

template <class Op>
using V = untyped::Value<Op>;

template <class Op>
bool stringLiteralToken(Ctx& c, V<Op>& out) {
  kernel::Seq s(c);
  std::string text;
  // The closing quote ends the token by itself, so skipping space is enough; bytes and integers
  // have no closing mark and go through tokenSeparator instead.
  if (!s(quotedStringText, text) || !s(skipSpaceAndComments)) return false;
  auto m = mkMText(text);
  // quotedStringText lets through only printable characters and newlines, so a refusal by mkMText
  // is treated as an internal error and not as a fault in the input.
  if (!m) throw util::InternalError(m.error());
  out = untyped::ValueString<Op>(std::move(*m));
  return true;
}

template <class Op>
bool bytesLiteralToken(Ctx& c, V<Op>& out) {
  kernel::Seq s(c);
  untyped::InternalByteString b;
  if (!s(bytesLiteralBytes, b) || !s(tokenSeparator)) return false;
  out = untyped::ValueBytes<Op>(std::move(b));
  return true;
}

template <class Op>
bool integerLiteralToken(Ctx& c, V<Op>& out) {
  kernel::Seq s(c);
  mpz_class n;
  // tryP gives back a sign that no digit follows. It covers the number alone, so a failing
  // separator does not undo the digits.
  if (!s([](Ctx& cc, mpz_class& o) { return kernel::tryP(cc, signedIntegerLiteral, o); }, n) ||
      !s(tokenSeparator))
    return false;
  out = untyped::ValueInt<Op>(std::move(n));
  return true;
}

// The finished value is passed in and moved to out only when the keyword matches.
template <class Op>
bool constantValue(Ctx& c, std::u32string_view word, V<Op> v, V<Op>& out) {
  if (!keyword(c, word)) return false;
  out = std::move(v);
  return true;
}

// Needs at least two values: one in first and one or more in rest. `Pair a b c` yields a pair of a
// and the pair of b and c.
template <class Op, class OpP>
bool pairValueParser(Ctx& c, const OpP& op, V<Op>& out) {
  auto value = [&op](Ctx& cc, V<Op>& o) { return valueLiteralParser<Op>(cc, op, o); };
  kernel::Seq s(c);
  V<Op> first;
  std::vector<V<Op>> rest;
  if (!s([](Ctx& cc) { return keyword(cc, U"Pair"); }) || !s(value, first) ||
      !s([&](Ctx& cc, std::vector<V<Op>>& o) { return someNonEmpty(cc, value, o); }, rest))
    return false;
  // The comb nests once per further value: count it against the depth limit.
  if (c.depth + rest.size() > c.maxDepth) return kernel::failTooDeep(c);
  // rest is not empty here, as nestPairValues requires, because someNonEmpty has succeeded.
  out = untyped::ValuePair<Op>(std::move(first), nestPairValues<Op>(std::move(rest)));
  return true;
}

// Shared by Left, Right and Some, which differ in the keyword and in the function `make` that
// wraps the parsed value.
template <class Op, class OpP, class Make>
bool oneValueForm(Ctx& c, const OpP& op, std::u32string_view word, Make make, V<Op>& out) {
  auto value = [&op](Ctx& cc, V<Op>& o) { return valueLiteralParser<Op>(cc, op, o); };
  kernel::Seq s(c);
  V<Op> v;
  if (!s([word](Ctx& cc) { return keyword(cc, word); }) || !s(value, v)) return false;
  out = make(std::move(v));
  return true;
}

// Both braces are read as one unit under tryP. For `{ 1 }` the missing closing brace gives back
// the opening one, so that the later block forms can start from it.
template <class Op>
bool emptyBlockValueParser(Ctx& c, V<Op>& out) {
  Unit u;
  if (!kernel::tryP(
          c,
          [](Ctx& cc, Unit&) {
            kernel::Seq s(cc);
            return s([](Ctx& c2) { return symbol(c2, U"{"); }) &&
                   s([](Ctx& c2) { return symbol(c2, U"}"); });
          },
          u))
    return false;
  // An empty block has its own value because the other braced forms ask for at least one element;
  // it does not tell an empty list, map or lambda apart.
  out = untyped::ValueNil<Op>();
  return true;
}

// Reads a block with at least one element, first as instructions and then as values. A block that
// parses as instructions therefore becomes a lambda, even if values were possible too.
template <class Op, class OpP>
bool bracedBlockValueParser(Ctx& c, const OpP& op, V<Op>& out) {
  auto value = [&op](Ctx& cc, V<Op>& o) { return valueLiteralParser<Op>(cc, op, o); };
  auto semi = [](Ctx& cc) { return semicolon(cc); };
  auto instructions = [&](Ctx& cc, V<Op>& o) {
    // This inner tryP returns to the opening brace when the content is not instructions; without
    // it `values` could not start.
    return kernel::tryP(
        cc,
        [&](Ctx& c2, V<Op>& o2) {
          std::vector<Op> ops;
          if (!braces(
                  c2,
                  [&](Ctx& c3, std::vector<Op>& x) { return sepEndByNonEmpty(c3, op, semi, x); },
                  ops))
            return false;
          o2 = untyped::ValueLambda<Op>(std::move(ops));
          return true;
        },
        o);
  };
  auto values = [&](Ctx& cc, V<Op>& o) {
    std::vector<V<Op>> vs;
    if (!braces(
            cc, [&](Ctx& c3, std::vector<V<Op>>& x) { return sepEndByNonEmpty(c3, value, semi, x); },
            vs))
      return false;
    o = untyped::ValueSeq<Op>(std::move(vs));
    return true;
  };
  // The outer tryP does the same for the whole form, so that a block of Elt entries, which fits
  // neither reading, is left for mapValueParser.
  return kernel::tryP(
      c, [&](Ctx& cc, V<Op>& o) { return kernel::alt(cc, o, instructions, values); }, out);
}

// Reads `Elt key value`. Both parts are full values, so keys and values may themselves be nested.
template <class Op, class OpP>
bool mapElementParser(Ctx& c, const OpP& op, untyped::Elt<Op>& out) {
  auto value = [&op](Ctx& cc, V<Op>& o) { return valueLiteralParser<Op>(cc, op, o); };
  kernel::Seq s(c);
  V<Op> k, v;
  if (!s([](Ctx& cc) { return keyword(cc, U"Elt"); }) || !s(value, k) || !s(value, v))
    return false;
  out = untyped::mkElt<Op>(std::move(k), std::move(v));
  return true;
}

// Keeps the entries in the order read and makes no check for sorted or repeated keys. A failure
// gives back the opening brace.
template <class Op, class OpP>
bool mapValueParser(Ctx& c, const OpP& op, V<Op>& out) {
  auto semi = [](Ctx& cc) { return semicolon(cc); };
  auto elt = [&op](Ctx& cc, untyped::Elt<Op>& e) { return mapElementParser<Op>(cc, op, e); };
  return kernel::tryP(
      c,
      [&](Ctx& cc, V<Op>& o) {
        std::vector<untyped::Elt<Op>> es;
        if (!braces(
                cc,
                [&](Ctx& c3, std::vector<untyped::Elt<Op>>& x) {
                  return sepEndByNonEmpty(c3, elt, semi, x);
                },
                es))
          return false;
        o = untyped::ValueMap<Op>(std::move(es));
        return true;
      },
      out);
}

// The keyword already identifies this form, so there is no tryP: an error inside the body is
// reported where it occurs, without rewinding.
template <class Op, class OpP>
bool lambdaRecValueParser(Ctx& c, const OpP& op, V<Op>& out) {
  auto semi = [](Ctx& cc) { return semicolon(cc); };
  kernel::Seq s(c);
  std::vector<Op> ops;
  // The body needs at least one instruction; `Lambda_rec {}` fails.
  if (!s([](Ctx& cc) { return keyword(cc, U"Lambda_rec"); }) ||
      !s([](Ctx& cc) { return symbol(cc, U"{"); }) ||
      !s([&](Ctx& cc, std::vector<Op>& x) { return sepEndByNonEmpty(cc, op, semi, x); }, ops) ||
      !s([](Ctx& cc) { return symbol(cc, U"}"); }))
    return false;
  out = untyped::ValueLamRec<Op>(std::move(ops));
  return true;
}

template <class Op, class OpP>
bool valueChoice(Ctx& c, const OpP& op, V<Op>& out) {
  // The order matters in two places. Bytes come before integers, since the integer form could take
  // the leading 0 of `0x`. Among the braced forms the empty block comes first, then instructions
  // or values, then maps, each giving the brace back on failure.
  return kernel::alt(
      c, out, [](Ctx& cc, V<Op>& o) { return stringLiteralToken<Op>(cc, o); },
      [](Ctx& cc, V<Op>& o) { return bytesLiteralToken<Op>(cc, o); },
      [](Ctx& cc, V<Op>& o) { return integerLiteralToken<Op>(cc, o); },
      [](Ctx& cc, V<Op>& o) { return constantValue<Op>(cc, U"Unit", untyped::ValueUnit<Op>(), o); },
      [](Ctx& cc, V<Op>& o) { return constantValue<Op>(cc, U"True", untyped::ValueTrue<Op>(), o); },
      [](Ctx& cc, V<Op>& o) {
        return constantValue<Op>(cc, U"False", untyped::ValueFalse<Op>(), o);
      },
      [&op](Ctx& cc, V<Op>& o) { return pairValueParser<Op>(cc, op, o); },
      [&op](Ctx& cc, V<Op>& o) {
        return oneValueForm<Op>(cc, op, U"Left", untyped::ValueLeft<Op>, o);
      },
      [&op](Ctx& cc, V<Op>& o) {
        return oneValueForm<Op>(cc, op, U"Right", untyped::ValueRight<Op>, o);
      },
      [&op](Ctx& cc, V<Op>& o) {
        return oneValueForm<Op>(cc, op, U"Some", untyped::ValueSome<Op>, o);
      },
      [](Ctx& cc, V<Op>& o) { return constantValue<Op>(cc, U"None", untyped::ValueNone<Op>(), o); },
      [](Ctx& cc, V<Op>& o) { return emptyBlockValueParser<Op>(cc, o); },
      [&op](Ctx& cc, V<Op>& o) { return bracedBlockValueParser<Op>(cc, op, o); },
      [&op](Ctx& cc, V<Op>& o) { return mapValueParser<Op>(cc, op, o); },
      [&op](Ctx& cc, V<Op>& o) { return lambdaRecValueParser<Op>(cc, op, o); });
}

}  // namespace value_detail

// A parenthesised value, or the labelled ("value") choice of the value forms.
template <class Op, class OpP>
bool valueLiteralParser(Ctx& c, const OpP& op, untyped::Value<Op>& out) {
  using value_detail::V;
  // Each nested value passes through here, parenthesised ones included, so the guard bounds the
  // recursion; it must stay alive until the inner parsers return.
  kernel::DepthGuard<Ctx> g(c);
  if (!g.ok()) return false;
  return kernel::alt(
      c, out,
      [&op](Ctx& cc, V<Op>& o) {
        // Stands outside the "value" label, so the opening parenthesis is an expectation of its
        // own next to "value" in an error.
        kernel::Seq s(cc);
        return s([](Ctx& c2) { return symbol(c2, U"("); }) &&
               s([&op](Ctx& c2, V<Op>& x) { return valueLiteralParser<Op>(c2, op, x); }, o) &&
               s([](Ctx& c2) { return symbol(c2, U")"); });
      },
      [&op](Ctx& cc, V<Op>& o) {
        return kernel::label(
            cc, U"value",
            [&op](Ctx& c2, V<Op>& x) { return value_detail::valueChoice<Op>(c2, op, x); }, o);
      });
}

}  // namespace tarvek::michelson::parser
