#include "tarvek/micheline/json.hpp"

#include <utf8proc.h>

#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::micheline {

namespace {

bool isReadSpace(char32_t c) {
  switch (c) {
    case U' ': case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case 0xA0:
      return true;
    default:
      return c > 0x377 && utf8proc_category(static_cast<utf8proc_int32_t>(c)) ==
                              UTF8PROC_CATEGORY_ZS;
  }
}

int digitValue(char32_t c, int base) {
  int v = -1;
  if (c >= U'0' && c <= U'9') v = static_cast<int>(c - U'0');
  else if (c >= U'a' && c <= U'f') v = static_cast<int>(c - U'a') + 10;
  else if (c >= U'A' && c <= U'F') v = static_cast<int>(c - U'A') + 10;
  return v >= 0 && v < base ? v : -1;
}

// The reader of one (possibly parenthesised, possibly negated) integer literal over code points.
class LiteralReader {
public:
  explicit LiteralReader(std::u32string s) : s_(std::move(s)) {}

  std::optional<mpz_class> whole() {
    std::optional<mpz_class> v = value();
    skipSpace();
    if (!v || i_ != s_.size()) return std::nullopt;
    return v;
  }

private:
  void skipSpace() {
    while (i_ < s_.size() && isReadSpace(s_[i_])) ++i_;
  }
  bool at(char32_t c) const { return i_ < s_.size() && s_[i_] == c; }

  // Parentheses are counted, not recursed into: any number of them reads in constant stack.
  std::optional<mpz_class> value() {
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
    if (i_ >= s_.size() || digitValue(s_[i_], 10) < 0) return std::nullopt;
    int base = 10;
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
    return mpz_class(digits, base);
  }

  std::u32string s_;
  std::size_t i_ = 0;
};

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

util::Decoded<mpz_class> readLiteralString(const util::JsonCursor& c, std::string_view context) {
  if (c.kind() != util::JsonKind::String) return util::typeMismatch(c, context, "String");
  std::optional<mpz_class> v = readIntegerLiteral(c.value().asString());
  if (!v) return c.fail("Failed to parse string");
  return *v;
}

}  // namespace

std::optional<mpz_class> readIntegerLiteral(std::string_view text) {
  return LiteralReader(util::decodeUtf8(text)).whole();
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
  if (sgn(*v) < 0) return c.fail("Failed to parse string");
  return StringEncode<mpz_class>{std::move(v).value()};
}

util::Decoded<StringEncode<std::int64_t>> parseJSONStringEncodeInt64(const util::JsonCursor& c) {
  auto v = readLiteralString(c, "Int64");
  if (!v) return util::Unexpected(std::move(v).error());
  return StringEncode<std::int64_t>{static_cast<std::int64_t>(wrapInt64(*v).get_si())};
}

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

}  // namespace tarvek::micheline
