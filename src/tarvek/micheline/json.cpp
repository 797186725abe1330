/*
 * Turns integers and amounts into JSON strings of decimal digits and back, and writes and reads
 * their debug text. Both reading paths end in LiteralReader: the JSON decoders demand that one
 * literal fills the whole string, while the debug-text readers take a literal at the front and
 * report how many code points it used. 64-bit results pass through wrapInt64, so too large a
 * literal wraps instead of failing. The debug-text readers return a list of possible readings, an
 * empty list meaning failure, and each length counts from the start of the text handed in, so a
 * caller adds its own offset before reading on.
 */
#include "tarvek/micheline/json.hpp"

#include <type_traits>

#include "tarvek/micheline/string_encode_ops.hpp"
#include "tarvek/util/read_lex.hpp"
#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::micheline {

namespace {

using util::isReadSpace;

int digitValue(char32_t c, int base) { return util::readDigitValue(c, base); }

// The reader of one (possibly parenthesised, possibly negated) integer literal over code points.
class LiteralReader {
public:
  // Only a view is kept, so the code points must outlive the reader.
  explicit LiteralReader(std::u32string_view s) : s_(s) {}

  // White space after the literal is accepted here, because value() skips it only before and
  // inside the parentheses; anything else left over makes the text fail.
  std::optional<mpz_class> whole() {
    std::optional<mpz_class> v = value();
    skipSpace();
    if (!v || i_ != s_.size()) return std::nullopt;
    return v;
  }
  // A literal at the start; the code points read are pos().
  std::optional<mpz_class> prefix() { return value(); }
  // Meaningful only after a successful read: a failed one leaves the position wherever it stopped.
  std::size_t pos() const { return i_; }

private:
  void skipSpace() {
    while (i_ < s_.size() && isReadSpace(s_[i_])) ++i_;
  }
  bool at(char32_t c) const { return i_ < s_.size() && s_[i_] == c; }

  // Parentheses are counted, not recursed into: any number of them reads in constant stack.
  std::optional<mpz_class> value() {
    // For "( (5) )" the count reaches 2 before the literal and each closing parenthesis takes one
    // off. "((5)" fails because one is still owed at the end of the text.
    std::size_t open = 0;
    skipSpace();
    while (at(U'(')) {
      ++i_;
      ++open;
      skipSpace();
    }
    std::optional<mpz_class> v = signedLiteral();
    for (; v && open > 0; --open) {
      skipSpace();
      if (!at(U')')) return std::nullopt;
      ++i_;
    }
    return v;
  }

  // The sign stands directly before the digits, with white space allowed between: "- 5" and "(-5)"
  // read as -5, but "-(5)" and "--5" fail because literal() wants a digit next.
  std::optional<mpz_class> signedLiteral() {
    bool negative = false;
    if (at(U'-')) {
      negative = true;
      ++i_;
      skipSpace();
    }
    std::optional<mpz_class> v = literal();
    if (v && negative) *v = -*v;
    return v;
  }

  std::optional<mpz_class> literal() {
    // Insisting on a first digit also guarantees that the digit string built below is not empty,
    // which the mpz_class constructor would reject with an exception.
    if (i_ >= s_.size() || digitValue(s_[i_], 10) < 0) return std::nullopt;
    int base = 10;
    // A base prefix counts only when a digit of that base follows, hence the look two places
    // ahead. "0x1F" gives 31, while a bare "0x" reads as the literal 0 and leaves the "x" unread,
    // which whole() then refuses.
    if (s_[i_] == U'0' && i_ + 2 < s_.size()) {
      char32_t p = s_[i_ + 1];
      int b = (p == U'x' || p == U'X') ? 16 : (p == U'o' || p == U'O') ? 8 : 0;
      if (b != 0 && digitValue(s_[i_ + 2], b) >= 0) {
        base = b;
        i_ += 2;
      }
    }
    std::string digits;
    while (i_ < s_.size() && digitValue(s_[i_], base) >= 0) digits += static_cast<char>(s_[i_++]);
    // Without this check "1.5" would read as 1 with ".5" left over. It applies to base 10 only,
    // since "e" is an ordinary digit in base 16.
    if (base == 10 && fractionOrExponent()) return std::nullopt;
    // The base is passed explicitly so that a leading zero does not select octal: "010" is ten.
    return mpz_class(digits, base);
  }

  // A decimal number with a fraction or an exponent is no integer.
  bool fractionOrExponent() const {
    auto digitAt = [&](std::size_t k) { return k < s_.size() && digitValue(s_[k], 10) >= 0; };
    if (at(U'.') && digitAt(i_ + 1)) return true;
    if (at(U'e') || at(U'E')) {
      std::size_t k = i_ + 1;
      // One sign may stand before the exponent's digits: "2e-3" is refused, but "2e-" has no
      // exponent and reads as 2 with "e-" left over.
      if (k < s_.size() && (s_[k] == U'+' || s_[k] == U'-')) ++k;
      return digitAt(k);
    }
    return false;
  }

  std::u32string_view s_;
  std::size_t i_ = 0;
};

// The value modulo 2^64, moved into -2^63 .. 2^63-1. Floor division gives a remainder from 0 to
// 2^64-1 even for negative input, so one subtraction is enough: 2^64+5 becomes 5, 2^63 becomes
// -2^63, and -1 becomes 2^64-1 and then -1 again.
mpz_class wrapInt64(const mpz_class& v) {
  mpz_class two64;
  mpz_ui_pow_ui(two64.get_mpz_t(), 2, 64);
  mpz_class r;
  mpz_fdiv_r(r.get_mpz_t(), v.get_mpz_t(), two64.get_mpz_t());
  mpz_class two63;
  mpz_ui_pow_ui(two63.get_mpz_t(), 2, 63);
  if (r >= two63) r -= two64;
  return r;
}

// The context only names the wanted type in the mismatch for a non-string; a string that is no
// literal gives the same message for each type.
util::Decoded<mpz_class> readLiteralString(const util::JsonCursor& c, std::string_view context) {
  if (c.kind() != util::JsonKind::String) return util::typeMismatch(c, context, "String");
  std::optional<mpz_class> v = readIntegerLiteral(c.value().asString());
  if (!v) return c.fail("Failed to parse string");
  return *v;
}

}  // namespace

std::optional<mpz_class> readIntegerLiteral(std::string_view text) {
  // Kept in a local because the reader only views it.
  std::u32string cps = util::decodeUtf8(text);
  return LiteralReader(cps).whole();
}

std::string decimalText(const mpz_class& n) { return n.get_str(10); }
std::string decimalText(std::int64_t n) { return std::to_string(n); }

util::Json toJSONStringEncode(const StringEncode<mpz_class>& x) {
  return util::Json(decimalText(x.unStringEncode));
}
util::Json toJSONStringEncode(const StringEncode<std::int64_t>& x) {
  return util::Json(decimalText(x.unStringEncode));
}
util::Json toJSONTezosMutez(const TezosMutez& x) {
  return util::Json(std::to_string(x.unTezosMutez.unMutez));
}
// The quotes are added by hand with no escaping, which is enough because the text between them
// holds only digits and perhaps a minus sign.
void toEncodingStringEncode(std::string& out, const StringEncode<mpz_class>& x) {
  out += '"';
  out += decimalText(x.unStringEncode);
  out += '"';
}
void toEncodingStringEncode(std::string& out, const StringEncode<std::int64_t>& x) {
  out += '"';
  out += decimalText(x.unStringEncode);
  out += '"';
}
void toEncodingTezosMutez(std::string& out, const TezosMutez& x) {
  out += '"';
  out += std::to_string(x.unTezosMutez.unMutez);
  out += '"';
}

util::Decoded<StringEncode<mpz_class>> parseJSONStringEncodeInteger(const util::JsonCursor& c) {
  auto v = readLiteralString(c, "Integer");
  if (!v) return util::Unexpected(std::move(v).error());
  return StringEncode<mpz_class>{std::move(v).value()};
}

util::Decoded<StringEncode<mpz_class>> parseJSONStringEncodeNatural(const util::JsonCursor& c) {
  auto v = readLiteralString(c, "Natural");
  if (!v) return util::Unexpected(std::move(v).error());
  // The sign is tested on the value, not the text, so "-0" is accepted as 0 while "-3" fails.
  if (sgn(*v) < 0) return c.fail("Failed to parse string");
  return StringEncode<mpz_class>{std::move(v).value()};
}

util::Decoded<StringEncode<std::int64_t>> parseJSONStringEncodeInt64(const util::JsonCursor& c) {
  auto v = readLiteralString(c, "Int64");
  if (!v) return util::Unexpected(std::move(v).error());
  // No range error is raised: "18446744073709551615", which is 2^64-1, decodes to -1.
  return StringEncode<std::int64_t>{static_cast<std::int64_t>(wrapInt64(*v).get_si())};
}

// The wrap to 64 bits comes before the amount check, so a text holding 2^63 turns negative and is
// refused there.
util::Decoded<TezosMutez> parseJSONTezosMutez(const util::JsonCursor& c) {
  auto v = parseJSONStringEncodeInt64(c);
  if (!v) return util::Unexpected(std::move(v).error());
  auto m = tezos::mkMutez(mpz_class(static_cast<long>(v->unStringEncode)));
  if (!m) return c.fail(m.error());
  return TezosMutez{m.value()};
}

void showsPrec(std::string& out, int prec, const StringEncode<mpz_class>& x) {
  util::showRecord(out, prec, "StringEncode", util::field("unStringEncode", x.unStringEncode));
}
void showsPrec(std::string& out, int prec, const StringEncode<std::int64_t>& x) {
  util::showRecord(out, prec, "StringEncode", util::field("unStringEncode", x.unStringEncode));
}
void showsPrec(std::string& out, int prec, const TezosMutez& x) {
  util::showRecord(out, prec, "TezosMutez", util::field("unTezosMutez", x.unTezosMutez));
}

// ---- debug-text readers ----

namespace {

bool isIdentChar(char32_t c) {
  return util::isReadLetter(c) || util::isReadNumberChar(c) || c == U'_' || c == U'\'';
}

std::size_t skipReadSpace(std::u32string_view t, std::size_t i) {
  while (i < t.size() && isReadSpace(t[i])) ++i;
  return i;
}

// The end of the token `c` (one punctuation character) after white space, or nothing.
std::optional<std::size_t> punc(std::u32string_view t, std::size_t i, char32_t c) {
  i = skipReadSpace(t, i);
  if (i < t.size() && t[i] == c) return i + 1;
  return std::nullopt;
}

// The end of the whole identifier `word` after white space, or nothing.
std::optional<std::size_t> ident(std::u32string_view t, std::size_t i, std::u32string_view word) {
  i = skipReadSpace(t, i);
  // The position must not lie past the end, or substr throws. Callers pass 0 or the end of an
  // earlier token, and skipping space stops at the end at the latest, where the empty view simply
  // fails to match.
  if (t.substr(i, word.size()) != word) return std::nullopt;
  std::size_t j = i + word.size();
  // Rejects a mere beginning of a longer name, such as "StringEncodeX" when "StringEncode" is
  // wanted.
  if (j < t.size() && isIdentChar(t[j])) return std::nullopt;
  return j;
}

// The operator token "=" alone (not part of a longer run such as "=-").
std::optional<std::size_t> equalsSign(std::u32string_view t, std::size_t i) {
  i = skipReadSpace(t, i);
  if (i >= t.size() || t[i] != U'=') return std::nullopt;
  // As a result "unStringEncode =-5" does not read, while "unStringEncode = -5" does.
  if (i + 1 < t.size() && util::isReadSymbolChar(t[i + 1])) return std::nullopt;
  return i + 1;
}

// The alternatives of a value in any number of parentheses: `bare` where the precedence allows,
// and "(" value at 0 ")".
template <class X, class Bare>
ReadResults<X> withParens(int prec, int maxBarePrec, std::u32string_view t, Bare&& bare,
                          ReadResults<X> (*again)(const void*, int, std::u32string_view), const void* self) {
  ReadResults<X> out;
  // Too high a precedence only rules out the bare form; the parenthesised form below is tried
  // regardless and starts again at precedence 0.
  if (prec <= maxBarePrec) out = bare(t);
  if (auto open = punc(t, 0, U'(')) {
    // Lengths from the inner reading count from just after the opening parenthesis, so its offset
    // is added before looking for the closing one.
    for (auto& [x, n] : again(self, 0, t.substr(*open)))
      if (auto close = punc(t, *open + n, U')')) out.emplace_back(std::move(x), *close);
  }
  return out;
}

// Each token's end is the next one's start, all as offsets into t. For "StringEncode
// {unStringEncode = 5}" the ends are 12, 14, 28 and 30; the number reader then takes 2 code
// points, the space and the digit, and the closing brace ends at 33.
template <class N>
ReadResults<StringEncode<N>> readStringEncodeBare(const ReadPrec<N>& readN, std::u32string_view t) {
  ReadResults<StringEncode<N>> out;
  auto a = ident(t, 0, U"StringEncode");
  if (!a) return out;
  auto b = punc(t, *a, U'{');
  if (!b) return out;
  auto c = ident(t, *b, U"unStringEncode");
  if (!c) return out;
  auto d = equalsSign(t, *c);
  if (!d) return out;
  for (auto& [n, k] : readN(0, t.substr(*d)))
    if (auto e = punc(t, *d + k, U'}')) out.emplace_back(StringEncode<N>{std::move(n)}, *e);
  return out;
}

template <class N>
ReadResults<std::vector<StringEncode<N>>> readStringEncodeListBare(const ReadPrec<N>& readN, std::u32string_view t) {
  ReadResults<std::vector<StringEncode<N>>> out;
  auto open = punc(t, 0, U'[');
  if (!open) return out;
  // The empty list is accepted only here. After a comma the loop needs another element, so "["
  // element "," "]" yields nothing.
  if (auto close = punc(t, *open, U']')) out.emplace_back(std::vector<StringEncode<N>>{}, *close);
  // Each partial list with the position after its last element.
  std::vector<std::pair<std::vector<StringEncode<N>>, std::size_t>> partial{{{}, *open}};
  // Each round extends the partial lists by one element. Those followed by "]" become results,
  // those followed by "," go into the next round, and the loop ends once no list is followed by a
  // comma.
  while (!partial.empty()) {
    std::vector<std::pair<std::vector<StringEncode<N>>, std::size_t>> next;
    for (auto& [xs, at] : partial) {
      for (auto& [x, n] : readStringEncode<N>(readN, 0, t.substr(at))) {
        // Copied because several readings of the next element may extend the same partial list.
        auto ys = xs;
        ys.push_back(std::move(x));
        std::size_t end = at + n;
        // This must come before the comma test, which moves ys away; here it is still copied.
        if (auto close = punc(t, end, U']')) out.emplace_back(ys, *close);
        if (auto comma = punc(t, end, U',')) next.emplace_back(std::move(ys), *comma);
      }
    }
    partial = std::move(next);
  }
  return out;
}

// Gives at most one reading, whose length includes leading white space. The callers ignore their
// precedence, so "-5" is accepted without parentheses at any level.
template <class X>
ReadResults<X> readNumberPrec(std::u32string_view t, bool natural) {
  LiteralReader r(t);
  std::optional<mpz_class> v = r.prefix();
  if (!v || (natural && sgn(*v) < 0)) return {};
  if constexpr (std::is_same_v<X, std::int64_t>)
    return {{static_cast<std::int64_t>(wrapInt64(*v).get_si()), r.pos()}};
  else
    return {{std::move(*v), r.pos()}};
}

}  // namespace

ReadResults<mpz_class> readIntegerPrec(int, std::u32string_view text) { return readNumberPrec<mpz_class>(text, false); }
ReadResults<mpz_class> readNaturalPrec(int, std::u32string_view text) { return readNumberPrec<mpz_class>(text, true); }
ReadResults<std::int64_t> readInt64Prec(int, std::u32string_view text) { return readNumberPrec<std::int64_t>(text, false); }

template <class N>
ReadResults<StringEncode<N>> readStringEncode(const ReadPrec<N>& readN, int prec, std::u32string_view text) {
  // Captures nothing, so that it converts to the plain function pointer withParens takes; the
  // number reader travels as the untyped pointer and is cast back here. The pointer stays valid
  // because withParens finishes before this call returns.
  auto again = [](const void* self, int p, std::u32string_view t) {
    return readStringEncode<N>(*static_cast<const ReadPrec<N>*>(self), p, t);
  };
  return withParens<StringEncode<N>>(
      prec, 11, text, [&](std::u32string_view t) { return readStringEncodeBare<N>(readN, t); }, again, &readN);
}

template <class N>
ReadResults<std::vector<StringEncode<N>>> readStringEncodeList(const ReadPrec<N>& readN, std::u32string_view text) {
  auto again = [](const void* self, int, std::u32string_view t) {
    return readStringEncodeList<N>(*static_cast<const ReadPrec<N>*>(self), t);
  };
  // Both precedences are 0, so the bare list form is always tried.
  return withParens<std::vector<StringEncode<N>>>(
      0, 0, text, [&](std::u32string_view t) { return readStringEncodeListBare<N>(readN, t); }, again, &readN);
}

// The template bodies live in this source file, so each number type used elsewhere needs its
// instantiation here, or linking fails.
template ReadResults<StringEncode<mpz_class>> readStringEncode(const ReadPrec<mpz_class>&, int, std::u32string_view);
template ReadResults<StringEncode<std::int64_t>> readStringEncode(const ReadPrec<std::int64_t>&, int,
                                                                  std::u32string_view);
template ReadResults<std::vector<StringEncode<mpz_class>>> readStringEncodeList(const ReadPrec<mpz_class>&,
                                                                                std::u32string_view);
template ReadResults<std::vector<StringEncode<std::int64_t>>> readStringEncodeList(const ReadPrec<std::int64_t>&,
                                                                                   std::u32string_view);

// The sign is not checked, so a natural must be built with fromIntegerStringEncodeNatural instead.
StringEncode<mpz_class> fromIntegerStringEncode(const mpz_class& n) { return {n}; }
StringEncode<std::int64_t> fromIntegerStringEncodeInt64(const mpz_class& n) {
  return {static_cast<std::int64_t>(wrapInt64(n).get_si())};
}
}  // namespace tarvek::micheline
