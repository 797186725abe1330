#pragma once
// Numbers carried in JSON as strings of decimal digits: StringEncode over integers, naturals and
// 64-bit integers, and TezosMutez over amounts. Read back with the integer-literal syntax
// (white space, parentheses, a minus sign, decimal, 0x and 0o literals).

#include <gmpxx.h>

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvek/tezos/core.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"

namespace tarvek::micheline {

// N is mpz_class (an Integer or a Natural) or std::int64_t.
template <class N>
struct StringEncode {
  N unStringEncode;
  friend bool operator==(const StringEncode&, const StringEncode&) = default;
  friend std::strong_ordering operator<=>(const StringEncode&, const StringEncode&) = default;
};

struct TezosMutez {
  tezos::Mutez unTezosMutez;
  friend bool operator==(const TezosMutez&, const TezosMutez&) = default;
  friend std::strong_ordering operator<=>(const TezosMutez&, const TezosMutez&) = default;
};

// The value of a text holding exactly one integer literal (see above), or nothing.
std::optional<mpz_class> readIntegerLiteral(std::string_view text);

// The decimal text: "-" before a negative number, no leading zeros.
std::string decimalText(const mpz_class& n);
std::string decimalText(std::int64_t n);

util::Json toJSONStringEncode(const StringEncode<mpz_class>& x);
util::Json toJSONStringEncode(const StringEncode<std::int64_t>& x);
util::Json toJSONTezosMutez(const TezosMutez& x);
void toEncodingStringEncode(std::string& out, const StringEncode<mpz_class>& x);
void toEncodingStringEncode(std::string& out, const StringEncode<std::int64_t>& x);
void toEncodingTezosMutez(std::string& out, const TezosMutez& x);

// Not a string: the mismatch under "Integer" / "Natural" / "Int64" expecting "String"; a text that
// is not one literal (or negative, for a natural): "Failed to parse string". Int64 readings wrap
// modulo 2^64.
util::Decoded<StringEncode<mpz_class>> parseJSONStringEncodeInteger(const util::JsonCursor& c);
util::Decoded<StringEncode<mpz_class>> parseJSONStringEncodeNatural(const util::JsonCursor& c);
util::Decoded<StringEncode<std::int64_t>> parseJSONStringEncodeInt64(const util::JsonCursor& c);
// As Int64, then a negative value fails with the amount check's text ("arithmetic underflow").
util::Decoded<TezosMutez> parseJSONTezosMutez(const util::JsonCursor& c);

// The list forms: arrays of the single forms; a non-array is the mismatch under "[]".
template <class T, class F>
util::Json toJSONListWith(const std::vector<T>& xs, F&& f) {
  util::JsonArray out;
  out.reserve(xs.size());
  for (const T& x : xs) out.push_back(f(x));
  return util::Json(std::move(out));
}
template <class T, class F>
void toEncodingListWith(std::string& out, const std::vector<T>& xs, F&& f) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) out += ',';
    f(out, xs[i]);
  }
  out += ']';
}

// Debug text: StringEncode {unStringEncode = 5}, TezosMutez {unTezosMutez = ...}.
void showsPrec(std::string& out, int prec, const StringEncode<mpz_class>& x);
void showsPrec(std::string& out, int prec, const StringEncode<std::int64_t>& x);
void showsPrec(std::string& out, int prec, const TezosMutez& x);

// ---- debug-text readers ----

// Every value the text can begin with, each with the number of code points it took.
template <class X>
using ReadResults = std::vector<std::pair<X, std::size_t>>;
template <class X>
using ReadPrec = std::function<ReadResults<X>(int prec, std::u32string_view text)>;

// The carried numbers: an integer literal (parentheses, "-", 0x and 0o forms); a natural refuses
// a negative value; the 64-bit integer keeps the value modulo 2^64.
ReadResults<mpz_class> readIntegerPrec(int prec, std::u32string_view text);
ReadResults<mpz_class> readNaturalPrec(int prec, std::u32string_view text);
ReadResults<std::int64_t> readInt64Prec(int prec, std::u32string_view text);

// "StringEncode {unStringEncode = <n>}" (bare only up to precedence 11), in any number of
// parentheses; the carried number is read at precedence 0. For mpz_class and std::int64_t.
template <class N>
ReadResults<StringEncode<N>> readStringEncode(const ReadPrec<N>& readN, int prec, std::u32string_view text);
// "[" elements at precedence 0 separated by "," "]", in any number of parentheses.
template <class N>
ReadResults<std::vector<StringEncode<N>>> readStringEncodeList(const ReadPrec<N>& readN, std::u32string_view text);

}  // namespace tarvek::micheline
