/*
 * Checks, computes, reads and prints three value types: amounts held as 63-bit words, timestamps
 * held as a whole number of picoseconds, and four-byte chain ids. Text and JSON input is
 * range-checked on the way in and a bad one comes back as an error or an empty result, while the
 * unsafe arithmetic throws InternalError. Amount products and quotients go through
 * arbitrary-precision integers and are narrowed at the end. Printing a timestamp splits it by
 * floor division into day and time of day and then into a calendar date; reading one runs the same
 * path backwards. Chain ids go to and from text under one shared prefix.
 */
#include "tarvek/tezos/core.hpp"

#include <algorithm>
#include <chrono>

#include "tarvek/tezos/crypto/util.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::tezos {

using util::InternalError;
using util::makeUnexpected;

namespace {

const mpz_class& maxMutezInteger() {
  static const mpz_class v(static_cast<unsigned long>(word63::mask));
  return v;
}

std::uint64_t mpzToU64(const mpz_class& n) {  // n in 0 .. 2^64-1
  return static_cast<std::uint64_t>(mpz_get_ui(n.get_mpz_t()));
}

enum class ArithError { Overflow, Underflow };

const char* arithErrorText(ArithError e) {
  return e == ArithError::Overflow ? "arithmetic overflow" : "arithmetic underflow";
}

// Narrowing to the 63-bit word: the value kept modulo 2^63, then compared with the input.
std::optional<ArithError> narrowCheck(const mpz_class& x, std::uint64_t& out) {
  // 2^63 is kept as 0, which is below the input, so it is an overflow; -1 is kept as 2^63-1, which
  // is above the input, so it is an underflow. `out` is written even when an error is returned.
  out = word63::fromInteger(x);
  int c = cmp(x, word63::toInteger(out));
  if (c > 0) return ArithError::Overflow;
  if (c < 0) return ArithError::Underflow;
  return std::nullopt;
}

// Narrowing that raises the arithmetic error as a program error.
std::uint64_t narrowOrRaise(const mpz_class& x) {
  std::uint64_t w = 0;
  if (auto e = narrowCheck(x, w)) throw InternalError(arithErrorText(*e));
  return w;
}

void appendDecimal(std::string& out, std::uint64_t n) { out += std::to_string(n); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// word63

namespace word63 {

std::uint64_t fromInteger(const mpz_class& n) {
  mpz_class r;
  // The floor remainder is non-negative for negative input too, so -1 becomes 2^63-1 and the
  // result fits mpzToU64.
  mpz_fdiv_r_2exp(r.get_mpz_t(), n.get_mpz_t(), 63);
  return mpzToU64(r);
}

mpz_class toInteger(std::uint64_t a) { return mpz_class(static_cast<unsigned long>(a)); }

std::uint64_t quot(std::uint64_t a, std::uint64_t b) {
  // Integer division by zero is undefined in C++, so it is turned into an exception first.
  if (b == 0) throw InternalError("divide by zero");
  return a / b;
}

std::uint64_t rem(std::uint64_t a, std::uint64_t b) {
  if (b == 0) throw InternalError("divide by zero");
  return a % b;
}

std::pair<std::uint64_t, std::uint64_t> quotRem(std::uint64_t a, std::uint64_t b) {
  if (b == 0) throw InternalError("divide by zero");
  return {a / b, a % b};
}

std::uint64_t toEnum(std::int64_t n) {
  // Only the sign needs a check: a non-negative 64-bit signed number has at most 63 bits.
  if (n < 0) throw InternalError("OddWord: toEnum: Index out of bounds.");
  return static_cast<std::uint64_t>(n);
}

std::vector<std::uint64_t> enumFromTo(std::uint64_t x, std::uint64_t z) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t v = x; v <= z; ++v) {
    out.push_back(v);
    // Leaving here keeps ++v from wrapping to 0 when z is the largest 64-bit value, which would
    // make v <= z hold for good.
    if (v == z) break;
  }
  return out;
}

std::vector<std::uint64_t> enumFromThenTo(std::uint64_t x, std::uint64_t y, std::uint64_t z) {
  std::vector<std::uint64_t> out;
  if (y >= x) {
    if (x > z) return out;
    std::uint64_t d = y - x;
    out.push_back(x);
    // A zero step would never pass z. The empty case is settled earlier, so 5, 5, 3 gives an empty
    // list while 5, 5, 5 throws.
    if (d == 0) throw InternalError("enumFromThenTo: endless list");
    for (std::uint64_t v = y; v <= z; v += d) {
      out.push_back(v);
      // Compares the room left with the step before adding, so v += d cannot wrap. For 1, 3, 8 the
      // list is 1, 3, 5, 7 and stops because 8 - 7 is less than 2.
      if (z - v < d) break;
    }
  } else {
    if (x < z) return out;
    std::uint64_t d = x - y;
    out.push_back(x);
    for (std::uint64_t v = y; v >= z; v -= d) {
      out.push_back(v);
      // Going down, the subtraction could wrap below zero and look like a huge value. For 5, 3, 0
      // the list is 5, 3, 1 and stops because 1 - 0 is less than 2.
      if (v - z < d) break;
    }
  }
  return out;
}

}  // namespace word63

// ---------------------------------------------------------------------------------------------
// Mutez

Expected<Mutez, std::string> mkMutez(const mpz_class& x) {
  std::uint64_t w = 0;
  if (auto e = narrowCheck(x, w)) return makeUnexpected(std::string(arithErrorText(*e)));
  return Mutez{w};
}

std::optional<Mutez> addMutez(Mutez a, Mutez b) {
  std::uint64_t s = a.unMutez + b.unMutez;  // both below 2^63: never wraps 64 bits
  if (s > word63::mask) return std::nullopt;
  return Mutez{s};
}

std::optional<Mutez> safeSubMutez(Mutez a, Mutez b) {
  if (a.unMutez < b.unMutez) return std::nullopt;
  return Mutez{a.unMutez - b.unMutez};
}

std::optional<std::pair<Mutez, Mutez>> divModMutezBy(Mutez a, const mpz_class& d) {
  // A zero or negative divisor gives no result. Past this point both operands are non-negative, so
  // quotient and remainder are at most `a` and the narrowing below cannot raise.
  if (sgn(d) <= 0) return std::nullopt;
  mpz_class n = word63::toInteger(a.unMutez), q, r;
  mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
  return std::pair{Mutez{narrowOrRaise(q)}, Mutez{narrowOrRaise(r)}};
}

// Divides an amount by an amount, so the quotient is a bare count and only the remainder is an
// amount: 7 by 2 gives 3 and Mutez 1. A zero `b` gives no result through divModMutezBy.
std::optional<std::pair<std::uint64_t, Mutez>> divModMutez(Mutez a, Mutez b) {
  auto r = divModMutezBy(a, word63::toInteger(b.unMutez));
  if (!r) return std::nullopt;
  return std::pair{r->first.unMutez, r->second};
}

std::optional<Mutez> mulMutez(Mutez a, const mpz_class& b) {
  mpz_class p = word63::toInteger(a.unMutez) * b;
  // Only a product that is too large gives an empty result. A negative one, from a negative factor
  // and a non-zero amount, passes this test and makes narrowOrRaise throw.
  if (p > maxMutezInteger()) return std::nullopt;
  return Mutez{narrowOrRaise(p)};
}

Mutez unsafeAddMutez(Mutez a, Mutez b) {
  auto s = addMutez(a, b);
  if (!s) throw InternalError("unsafeAddMutez: overflow");
  return *s;
}

Mutez unsafeSubMutez(Mutez a, Mutez b) {
  if (a.unMutez < b.unMutez) throw InternalError("unsafeSubMutez: underflow");
  return Mutez{(a.unMutez - b.unMutez) & word63::mask};
}

Mutez unsafeMulMutez(Mutez a, const mpz_class& n) {
  auto p = mulMutez(a, n);
  if (!p) throw InternalError("unsafeMulMutez: overflow");
  return *p;
}

void buildMutez(std::string& out, Mutez m) {
  appendDecimal(out, m.unMutez);
  out += " \u03BC\uA729";
}

std::string renderMutez(Mutez m) {
  std::string out;
  buildMutez(out, m);
  return out;
}

std::string formatTez(Mutez m) {
  std::uint64_t q = m.unMutez / 1000000, r = m.unMutez % 1000000;
  std::string out = std::to_string(q);
  if (r != 0) {
    std::string frac = std::to_string(r);
    // Restores the leading zeros lost in the number: 1000050 leaves r = 50, padded to "000050" and
    // trimmed to "00005", giving 1.00005. r is not zero here, so the trimming loop meets a
    // non-zero digit and stops.
    frac.insert(0, 6 - frac.size(), '0');
    while (frac.back() == '0') frac.pop_back();
    out += '.';
    out += frac;
  }
  out += " \uA729";
  return out;
}

namespace {

// White space of the amount notation and the timestamp reader.
bool isSpaceChar(char32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// An exact decimal: coefficient * 10^exponent.
struct Decimal {
  mpz_class coefficient;
  std::int64_t exponent = 0;
};

// Keeps an exponent far from the 64-bit limits; such values are decided by their sign anyway.
std::int64_t clampExponent(const mpz_class& e) {
  static const mpz_class limit(static_cast<long>(1) << 60);
  if (e > limit) return static_cast<std::int64_t>(1) << 60;
  if (e < -limit) return -(static_cast<std::int64_t>(1) << 60);
  return e.get_si();
}

struct UnitWord {
  std::u32string_view word;
  int power;  // mutez per unit = 10^power
};

// Case matters: "M" is 10^12 mutez and "m" is 10^3. Powers count mutez rather than tez, so they
// line up with the default of 6 used when no unit is written.
constexpr UnitWord unitWords[] = {
    {U"M", 12},    {U"Mega", 12}, {U"mega", 12},  {U"k", 9},      {U"kilo", 9},
    {U"m", 3},     {U"milli", 3}, {U"u", 0},      {U"\u03BC", 0}, {U"micro", 0},
};

// Reads sign, digits, fraction, exponent and unit in that order, with white space allowed at both
// ends and before the unit. It settles the form only; parseMutezText judges range and wholeness.
// For "1.5k" the digits are "15" and the exponent -1, and the unit makes the coefficient 15 *
// 10^9.
std::optional<Decimal> readMutezNotation(std::u32string_view s) {
  std::size_t i = 0;
  auto skipSpace = [&](std::size_t& j) {
    while (j < s.size() && isSpaceChar(s[j])) ++j;
  };
  skipSpace(i);
  bool negative = false;
  if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) negative = s[i++] == U'-';
  std::string digits;
  while (i < s.size() && isDigit(s[i])) digits += static_cast<char>(s[i++]);
  if (digits.empty()) return std::nullopt;
  std::int64_t fracDigits = 0;
  // A point counts only with a digit after it. Otherwise it stays unread, fails to match a unit
  // word, and "1." is refused.
  if (i + 1 < s.size() && s[i] == U'.' && isDigit(s[i + 1])) {
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      // Fraction digits join the whole digits, and the count of them is later taken off the
      // exponent, so no rounding takes place.
      digits += static_cast<char>(s[i++]);
      ++fracDigits;
    }
  }
  mpz_class expValue = 0;
  if (i < s.size() && (s[i] == U'e' || s[i] == U'E')) {
    std::size_t j = i + 1;
    bool expNeg = false;
    if (j < s.size() && (s[j] == U'+' || s[j] == U'-')) expNeg = s[j++] == U'-';
    std::string expDigits;
    while (j < s.size() && isDigit(s[j])) expDigits += static_cast<char>(s[j++]);
    // An "e" with no digits after it refuses the whole text; no unit word starts with that letter.
    if (expDigits.empty()) return std::nullopt;
    expValue = mpz_class(expDigits, 10);
    if (expNeg) expValue = -expValue;
    i = j;
  }
  Decimal d;
  d.coefficient = mpz_class(digits, 10);
  if (negative) d.coefficient = -d.coefficient;
  d.exponent = clampExponent(expValue - fracDigits);
  skipSpace(i);
  auto restIsBlank = [&](std::size_t j) {
    skipSpace(j);
    return j == s.size();
  };
  int power = 6;  // no unit word: tez
  if (!restIsBlank(i)) {
    bool found = false;
    for (const auto& u : unitWords) {
      // The word must be followed by nothing but white space. That is why "milli" does not stop at
      // the earlier entry "m": "illi" would be left over.
      if (s.substr(i).starts_with(u.word) && restIsBlank(i + u.word.size())) {
        power = u.power;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  mpz_class factor;
  mpz_ui_pow_ui(factor.get_mpz_t(), 10, static_cast<unsigned long>(power));
  d.coefficient *= factor;
  return d;
}

// Removes the trailing decimal zeros of the coefficient, raising the exponent.
Decimal normalise(Decimal d) {
  // Zero divides by ten without remainder for ever, so the loop below would not end.
  if (d.coefficient == 0) return d;
  mpz_class q, r;
  while (true) {
    mpz_tdiv_qr_ui(q.get_mpz_t(), r.get_mpz_t(), d.coefficient.get_mpz_t(), 10);
    if (r != 0) break;
    d.coefficient = q;
    ++d.exponent;
  }
  return d;
}

}  // namespace

Expected<Mutez, std::string> parseMutezText(std::string_view text) {
  std::u32string chars;
  // Underscores are dropped wherever they stand, so "1_000" reads as 1000.
  for (char32_t c : util::decodeUtf8(text))
    if (c != U'_') chars += c;
  auto read = readMutezNotation(chars);
  if (!read) return makeUnexpected(std::string(mutezNoParse));
  // Zero is accepted whatever its sign or exponent, so "-0" and "0e999" both give 0.
  if (read->coefficient == 0) return Mutez{0};
  Decimal n = normalise(*read);
  // After normalise the coefficient has no trailing zero, so the amount is a whole number of mutez
  // exactly when the exponent is not negative. "1.5k" arrives as 15 with exponent 8, which is
  // 1500000000 mutez.
  if (n.exponent >= 0) {
    // 10^18 is below 2^63 and 10^19 is above it, so a larger exponent cannot fit even with
    // coefficient 1. Testing this first also keeps a huge exponent from being expanded into a huge
    // number.
    if (sgn(n.coefficient) > 0 && n.exponent <= 18) {
      mpz_class scale;
      mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(n.exponent));
      mpz_class v = n.coefficient * scale;
      if (v <= maxMutezInteger()) return Mutez{mpzToU64(v)};
    }
    return makeUnexpected(std::string(mutezOutOfBounds));
  }
  if (read->exponent >= 0) return makeUnexpected(std::string(mutezOutOfBounds));
  return makeUnexpected(std::string(mutezFraction));
}

Expected<Mutez, std::string> mutezArgReader(std::string_view arg) {
  bool ok = !arg.empty();
  // Stricter than parseMutezText: plain digits of mutez only, with no sign, space, point or unit.
  for (char c : arg) ok = ok && c >= '0' && c <= '9';
  if (!ok) return makeUnexpected("cannot parse value `" + std::string(arg) + "'");
  // The explicit base keeps leading zeros decimal, so "010" is 10. Too many digits come back from
  // mkMutez as "arithmetic overflow".
  return mkMutez(mpz_class(std::string(arg), 10));
}

util::Json toJSONMutez(Mutez m) { return util::Json(m.unMutez); }

void toEncodingMutez(std::string& out, Mutez m) { appendDecimal(out, m.unMutez); }

util::Json toJSONListMutez(const std::vector<Mutez>& ms) {
  util::JsonArray a;
  for (Mutez m : ms) a.push_back(toJSONMutez(m));
  return util::Json(std::move(a));
}

void toEncodingListMutez(std::string& out, const std::vector<Mutez>& ms) {
  out += '[';
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (i > 0) out += ',';
    toEncodingMutez(out, ms[i]);
  }
  out += ']';
}

util::Decoded<Mutez> parseJSONMutez(const util::JsonCursor& c) {
  auto n = util::readInt64(c);
  if (!n) return util::Unexpected(std::move(n).error());
  // readInt64 already limits the value to 2^63-1, which is also the largest amount, so only the
  // lower side is left to check.
  if (*n < 0) return c.fail(arithErrorText(ArithError::Underflow));
  return Mutez{static_cast<std::uint64_t>(*n)};
}

void showsPrec(std::string& out, int prec, const Mutez& m) {
  util::showRecord(out, prec, "UnsafeMutez", util::field("unMutez", m.unMutez));
}

// ---------------------------------------------------------------------------------------------
// Timestamp

Timestamp secondsToTimestamp(const mpz_class& n) { return Timestamp{n * picosPerSecond()}; }

mpz_class timestampToWholeSeconds(const Timestamp& t) {
  mpz_class q, r;
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), t.unTimestamp.get_mpz_t(),
              picosPerSecond().get_mpz_t());
  // Rounds to the nearest second, with ties going to the even one: the doubled remainder is
  // compared with a full second. 2.5 s has q = 2 and stays 2, 3.5 s has q = 3 and moves to 4, and
  // -3.5 s moves to -4.
  mpz_class twice = abs(r) * 2;
  int c = cmp(twice, picosPerSecond());
  mpz_class away = sgn(r) < 0 ? mpz_class(q - 1) : mpz_class(q + 1);
  if (c < 0) return q;
  if (c > 0) return away;
  return mpz_even_p(q.get_mpz_t()) ? q : away;
}

// The timestamp is rounded before the addition, so its fraction of a second is lost even when `s`
// is 0.
Timestamp addSecondsToTimestamp(const Timestamp& t, const mpz_class& s) {
  return secondsToTimestamp(timestampToWholeSeconds(t) + s);
}

Timestamp epochTimestamp() { return secondsToTimestamp(0); }

Timestamp distantTimestamp() { return secondsToTimestamp(mpz_class("1000000000000")); }

Timestamp getCurrentTime() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  // The clock is read at 100-nanosecond resolution.
  mpz_class hundreds(static_cast<long>(ns / 100));
  // One unit of 100 nanoseconds is 100000 picoseconds.
  return Timestamp{hundreds * 100000};
}

namespace {

const mpz_class& picosPerDay() {
  static const mpz_class v = picosPerSecond() * 86400;
  return v;
}

// Needs v in 0 to 99; anything else yields characters that are not digits.
void appendTwoDigits(std::string& out, long v) {
  out += static_cast<char>('0' + v / 10);
  out += static_cast<char>('0' + v % 10);
}

}  // namespace

// Turns days since 1970-01-01 into a date by counting years from 1 March, which puts the leap day
// last in the year. Eras of 400 years have 146097 days each. Day 0 gives era 4 and doe 135080,
// then yoe 369, doy 306 and mp 10, which is 1 January; January and February belong to the next
// calendar year, so the year is 1600 + 369 + 1 = 1970.
CivilDate civilFromDays(const mpz_class& days) {
  mpz_class z = days + 719468, era, doeZ;
  mpz_fdiv_qr_ui(era.get_mpz_t(), doeZ.get_mpz_t(), z.get_mpz_t(), 146097);
  long doe = doeZ.get_si();  // [0, 146096]
  // Takes out the leap days passed so far before dividing by 365, so the last day of a leap year
  // does not spill into the following year.
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  CivilDate out;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  out.year = era * 400 + yoe + (out.month <= 2 ? 1 : 0);
  return out;
}

// The inverse of civilFromDays, with the same March-based year. Month and day are not checked
// here; TimestampReader does that before calling.
mpz_class daysFromCivil(const mpz_class& year, int month, int day) {
  mpz_class y = year - (month <= 2 ? 1 : 0), era, yoeZ;
  mpz_fdiv_qr_ui(era.get_mpz_t(), yoeZ.get_mpz_t(), y.get_mpz_t(), 400);
  long yoe = yoeZ.get_si();
  long doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

UTCTime utcTimeOfTimestamp(const Timestamp& t) {
  UTCTime u;
  // Floor division keeps dayTime non-negative before 1970 too: one picosecond before the epoch is
  // the previous day with a dayTime one short of a full day.
  mpz_fdiv_qr(u.day.get_mpz_t(), u.dayTime.get_mpz_t(), t.unTimestamp.get_mpz_t(),
              picosPerDay().get_mpz_t());
  // Moves the day count so that 1970-01-01 is day 40587. timestampOfUtcTime and buildTimestamp
  // subtract the same number, so the three must change together.
  u.day += 40587;
  return u;
}

Timestamp timestampOfUtcTime(const UTCTime& u) {
  return Timestamp{(u.day - 40587) * picosPerDay() + u.dayTime};
}

// Rounds towards the past, so -0.5 s gives -1, unlike timestampToWholeSeconds, which gives 0.
mpz_class timestampFloorSeconds(const Timestamp& t) {
  mpz_class secs;
  mpz_fdiv_q(secs.get_mpz_t(), t.unTimestamp.get_mpz_t(), picosPerSecond().get_mpz_t());
  return secs;
}

bool timestampHasRfc3339Text(const Timestamp& t) {
  static const mpz_class first("-62167219200"), last("253402300799");  // 0000-01-01T00:00:00Z, 9999-12-31T23:59:59Z
  // Comparing whole seconds keeps the entire last second of 9999 inside the range, fraction
  // included.
  const mpz_class secs = timestampFloorSeconds(t);
  return secs >= first && secs <= last;
}

void buildTimestamp(std::string& out, const Timestamp& t) {
  // Outside those years the text is a bare count of seconds, a form that timestampFromLiteral
  // reads back. In both forms the fraction of a second is dropped.
  if (!timestampHasRfc3339Text(t)) {
    out += timestampFloorSeconds(t).get_str();
    return;
  }
  UTCTime u = utcTimeOfTimestamp(t);
  CivilDate date = civilFromDays(u.day - 40587);
  mpz_class secsOfDay = u.dayTime / picosPerSecond();  // floor: dayTime is non-negative
  long s = secsOfDay.get_si();
  out += date.year.get_str();
  out += '-';
  appendTwoDigits(out, date.month);
  out += '-';
  appendTwoDigits(out, date.day);
  out += 'T';
  appendTwoDigits(out, s / 3600);
  out += ':';
  appendTwoDigits(out, s / 60 % 60);
  out += ':';
  appendTwoDigits(out, s % 60);
  out += 'Z';
}

std::string formatTimestamp(const Timestamp& t) {
  std::string out;
  buildTimestamp(out, t);
  return out;
}

namespace {

// A hand-written reader of "%-Y-%m-%d(T|ws)%T%Q(Z|%z)", the only reading of the eight
// patterns that can decide a result.
class TimestampReader {
public:
  explicit TimestampReader(std::u32string_view s) : s_(s) {}

  // Moves the cursor i_ once from left to right, checking the shape first and the calendar ranges
  // after the whole text has matched. The year may have any number of digits but no sign, and a
  // zone is required.
  std::optional<Timestamp> read() {
    std::string yearDigits;
    while (i_ < s_.size() && isDigit(s_[i_])) yearDigits += static_cast<char>(s_[i_++]);
    if (yearDigits.empty()) return std::nullopt;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!lit(U'-') || !twoDigits(month) || !lit(U'-') || !twoDigits(day)) return std::nullopt;
    if (i_ < s_.size() && (s_[i_] == U'T' || s_[i_] == U't')) {
      ++i_;
    } else if (i_ < s_.size() && isSpaceChar(s_[i_])) {
      while (i_ < s_.size() && isSpaceChar(s_[i_])) ++i_;
    } else {
      return std::nullopt;
    }
    if (!twoDigits(hour) || !lit(U':') || !twoDigits(minute) || !lit(U':') ||
        !twoDigits(second))
      return std::nullopt;
    mpz_class fraction = 0;  // picoseconds
    if (i_ < s_.size() && s_[i_] == U'.') {
      ++i_;
      std::string digits;
      while (i_ < s_.size() && isDigit(s_[i_])) {
        // Digits past the twelfth are skipped, which cuts the value to whole picoseconds. Shorter
        // fractions are padded on the right, so ".5" becomes 500000000000.
        if (digits.size() < 12) digits += static_cast<char>(s_[i_]);
        ++i_;
      }
      digits.resize(12, '0');
      fraction = mpz_class(digits, 10);
    }
    long offsetMinutes = 0;
    if (i_ < s_.size() && (s_[i_] == U'Z' || s_[i_] == U'z')) {
      ++i_;
    } else if (i_ < s_.size() && (s_[i_] == U'+' || s_[i_] == U'-')) {
      bool negative = s_[i_++] == U'-';
      int hh = 0, mm = 0;
      if (!twoDigits(hh)) return std::nullopt;
      // The colon is optional, so "+02:00" and "+0200" both give 120 minutes.
      if (i_ < s_.size() && s_[i_] == U':') ++i_;
      if (!twoDigits(mm)) return std::nullopt;
      offsetMinutes = (negative ? -1 : 1) * (60L * hh + mm);
    } else {
      return std::nullopt;
    }
    if (i_ != s_.size()) return std::nullopt;

    mpz_class year(yearDigits, 10);
    // The month is tested first because daysInMonth uses it as an array index.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    // Second 60 is let through at any minute, so that leap seconds can be read.
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
    // Local to UTC: the offset moves the minutes, which carry into the hour and the day.
    long m = minute - offsetMinutes;
    // With 01:30 at +02:00, m is 30 - 120 = -90 and h becomes 1 - 2 = -1, so dayShift is -1 and
    // the result is 23:30 on the day before. The hour must take its carry before m is reduced
    // below.
    long h = hour + floorDiv(m, 60);
    long dayShift = floorDiv(h, 24);
    h -= 24 * dayShift;
    m -= 60 * floorDiv(m, 60);
    mpz_class dayTime = mpz_class(h * 3600 + m * 60 + second) * picosPerSecond() + fraction;
    // Only a leap second at the end of a day gets past a full day. 23:59:60.5 is cut to exactly
    // 24:00:00, which is midnight of the next day.
    if (dayTime > picosPerDay()) dayTime = picosPerDay();
    mpz_class days = daysFromCivil(year, month, day) + dayShift;
    return Timestamp{days * picosPerDay() + dayTime};
  }

private:
  // Plain C++ division rounds towards zero, which would give -1 instead of -2 for -90 by 60. Needs
  // a positive b.
  static long floorDiv(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

  static int daysInMonth(const mpz_class& y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m != 2) return days[m - 1];
    // Every fourth year is a leap year, except centuries not divisible by 400: 2000 has 29 days in
    // February, 1900 has 28.
    bool leap = (mpz_divisible_ui_p(y.get_mpz_t(), 4) && !mpz_divisible_ui_p(y.get_mpz_t(), 100)) ||
                mpz_divisible_ui_p(y.get_mpz_t(), 400);
    return leap ? 29 : 28;
  }

  // Moves the cursor only on a match, as twoDigits does, so the || chains in read() stop at the
  // first part that does not fit.
  bool lit(char32_t c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  bool twoDigits(int& v) {
    if (i_ + 1 < s_.size() && isDigit(s_[i_]) && isDigit(s_[i_ + 1])) {
      v = static_cast<int>((s_[i_] - U'0') * 10 + (s_[i_ + 1] - U'0'));
      i_ += 2;
      return true;
    }
    return false;
  }

  std::u32string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<Timestamp> timestampFromText(std::string_view text) {
  // The reader itself would accept a run of white space between date and time, so two spaces in a
  // row are refused here, before it starts.
  if (text.find("  ") != std::string_view::npos) return std::nullopt;
  std::u32string chars = util::decodeUtf8(text);
  return TimestampReader(chars).read();
}

std::optional<Timestamp> timestampFromLiteral(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  // A sign alone leaves no digits and so is not a number. Text that is all digits after an
  // optional sign counts as seconds since the epoch, so "2024" is 2024 seconds and not a year; the
  // rest goes to timestampFromText.
  const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), isDigit);
  if (!number) return timestampFromText(text);
  mpz_class secs(std::string(digits), 10);
  if (text[0] == '-') secs = -secs;
  return secondsToTimestamp(secs);
}

std::string timestampSecondsText(const Timestamp& t) {
  std::string out;
  mpz_class a = abs(t.unTimestamp), q, r;
  // The sign is written apart from the absolute value, because -0.5 s has a whole part of 0 and
  // would lose it.
  if (sgn(t.unTimestamp) < 0) out += '-';
  mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), picosPerSecond().get_mpz_t());
  out += q.get_str();
  if (r != 0) {
    std::string frac = r.get_str();
    // Pads to twelve places before trimming: a remainder of 50000000000 becomes "050000000000" and
    // then "05".
    frac.insert(0, 12 - frac.size(), '0');
    while (frac.back() == '0') frac.pop_back();
    out += '.';
    out += frac;
  }
  return out;
}

util::Json toJSONTimestamp(const Timestamp& t) {
  // The exact seconds: picoseconds * 10^-12, without trailing zeros.
  mpz_class coefficient = t.unTimestamp, q, r;
  std::int64_t exponent = -12;
  // Stops at exponent 0, so whole seconds keep their own zeros: 10 s ends as 10 with exponent 0,
  // and 1.5 s as 15 with exponent -1. Zero skips the loop and gets its exponent set below.
  while (exponent < 0 && coefficient != 0) {
    mpz_tdiv_qr_ui(q.get_mpz_t(), r.get_mpz_t(), coefficient.get_mpz_t(), 10);
    if (r != 0) break;
    coefficient = q;
    ++exponent;
  }
  if (coefficient == 0) exponent = 0;
  return util::Json::record({{"timestamp", util::Json(util::JsonNumber(coefficient, exponent))}});
}

void toEncodingTimestamp(std::string& out, const Timestamp& t) {
  util::encodeDirect(out, toJSONTimestamp(t));
}

util::Json toJSONListTimestamp(const std::vector<Timestamp>& ts) {
  util::JsonArray a;
  for (const auto& t : ts) a.push_back(toJSONTimestamp(t));
  return util::Json(std::move(a));
}

void toEncodingListTimestamp(std::string& out, const std::vector<Timestamp>& ts) {
  out += '[';
  for (std::size_t i = 0; i < ts.size(); ++i) {
    if (i > 0) out += ',';
    toEncodingTimestamp(out, ts[i]);
  }
  out += ']';
}

util::Decoded<Timestamp> parseJSONTimestamp(const util::JsonCursor& c) {
  const util::RecordName name{"Timestamp", "Tarvek.Tezos.Core.Timestamp"};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  // The key must stay the same as the one toJSONTimestamp writes, or encoded values would no
  // longer read back.
  return util::recordField(c, name, "timestamp", [](const util::JsonCursor& v) -> util::Decoded<Timestamp> {
    auto n = util::readNumber(v, "Pico");
    if (!n) return util::Unexpected(std::move(n).error());
    // Tested before any scaling, so a short input with a giant exponent cannot demand a giant
    // power of ten; the largest scale is 10^1036.
    if (n->exponent() > 1024)
      return v.fail(util::contextMessage(
          "Pico", "found a number with exponent " + std::to_string(n->exponent()) +
                      ", but it must not be greater than 1024"));
    // Seconds to whole picoseconds, rounding down beyond the twelfth fraction digit.
    std::int64_t e = n->exponent() + 12;
    mpz_class p = n->coefficient();
    if (e >= 0) {
      mpz_class scale;
      mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(e));
      p *= scale;
    } else if (e < -4096) {
      p = sgn(p) < 0 ? -1 : 0;
    } else {
      mpz_class scale;
      mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(-e));
      mpz_fdiv_q(p.get_mpz_t(), p.get_mpz_t(), scale.get_mpz_t());
    }
    return Timestamp{std::move(p)};
  });
}

util::Decoded<std::vector<Timestamp>> parseJSONListTimestamp(const util::JsonCursor& c) {
  return util::readList(c, parseJSONTimestamp);
}

void showsPrec(std::string& out, int prec, const Timestamp& t) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "Timestamp {unTimestamp = ";
    out += timestampSecondsText(t);
    out += "s}";
  });
}

// ---------------------------------------------------------------------------------------------
// ChainId

const Bytes& chainIdPrefix() {
  // Used both for writing in chainIdText and for reading in readChainIdText, so a change here
  // makes earlier texts unreadable.
  static const Bytes v{0x57, 0x52, 0x00};
  return v;
}

const ChainId& dummyChainId() {
  static const ChainId v{Bytes{0, 0, 0, 0}};
  return v;
}

Expected<ChainId, ParseChainIdError> mkChainId(const Bytes& bytes) {
  // The length is the only condition on the bytes; the error carries the length that was found.
  if (bytes.size() != 4)
    return makeUnexpected(ParseChainIdError(ParseChainIdWrongSize{
        static_cast<std::int64_t>(bytes.size())}));
  return ChainId{bytes};
}

std::string bytesToHex(const Bytes& b) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(b.size() * 2);
  for (std::uint8_t x : b) {
    // High half first, then low half, so the byte 10 gives "0a" and each byte takes exactly two
    // characters.
    out += digits[x >> 4];
    out += digits[x & 15];
  }
  return out;
}

std::string chainIdText(const ChainId& c) {
  return crypto::formatWithPrefix(chainIdPrefix(), c.unChainId);
}

void buildChainId(std::string& out, const ChainId& c) { out += chainIdText(c); }

Expected<ChainId, ParseChainIdError> readChainIdText(std::string_view text) {
  auto decoded = crypto::decodePrefixedBase58Check(chainIdPrefix(), text);
  if (!decoded) {
    // A wrong prefix is told apart from the other decoding failures, which all become the
    // base58check error. The payload length is judged last, by mkChainId, once the prefix has been
    // accepted.
    if (const auto* wrong = std::get_if<crypto::B58CheckWithPrefixWrongPrefix>(&decoded.error()))
      return makeUnexpected(ParseChainIdError(ParseChainIdWrongTag{wrong->bytes}));
    return makeUnexpected(ParseChainIdError(ParseChainIdWrongBase58Check{}));
  }
  return mkChainId(*decoded);
}

void buildParseChainIdError(std::string& out, const ParseChainIdError& e) {
  if (std::holds_alternative<ParseChainIdWrongBase58Check>(e)) {
    out += "Wrong base58check format";
  } else if (const auto* tag = std::get_if<ParseChainIdWrongTag>(&e)) {
    out += "Wrong tag for a chain id: ";
    out += bytesToHex(tag->tag);
  } else {
    out += "Wrong size for a chain id: ";
    out += std::to_string(std::get<ParseChainIdWrongSize>(e).size);
  }
}

std::string displayParseChainIdError(const ParseChainIdError& e) {
  std::string out;
  buildParseChainIdError(out, e);
  return out;
}

namespace {

void showBytesLit(std::string& out, const Bytes& b) {
  // Each byte becomes one character with the same number, 0 to 255, and is not read as UTF-8, so
  // different bytes stay distinct in the literal.
  std::u32string chars(b.begin(), b.end());
  util::showStringLit(out, std::u32string_view(chars));
}

}  // namespace

util::Json chainIdToJson(const ChainId& c) { return util::Json(chainIdText(c)); }

void toEncodingChainId(std::string& out, const ChainId& c) {
  out += '"';
  // Base58 text has no quotes or backslashes, so it can stand between the quotes without escaping.
  out += chainIdText(c);
  out += '"';
}

util::Unexpected<util::JsonDecodeError> chainIdParseFailure(const util::JsonCursor& c,
                                                            const ParseChainIdError& e) {
  return c.fail(displayParseChainIdError(e));
}

util::Decoded<ChainId> chainIdFromJson(const util::JsonCursor& c) {
  // Tested first, so a value of another JSON kind is reported as a type mismatch and not as a
  // badly formed chain id.
  if (c.kind() != util::JsonKind::String) return util::typeMismatch(c, "chain id", "String");
  auto r = readChainIdText(c.value().asString());
  if (!r) return chainIdParseFailure(c, r.error());
  return std::move(r).value();
}

void showsPrec(std::string& out, int prec, const ChainId& c) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "UnsafeChainId {unChainId = ";
    showBytesLit(out, c.unChainId);
    out += '}';
  });
}

void showsPrec(std::string& out, int prec, const ParseChainIdError& e) {
  if (std::holds_alternative<ParseChainIdWrongBase58Check>(e)) {
    out += "ParseChainIdWrongBase58Check";
  } else if (const auto* tag = std::get_if<ParseChainIdWrongTag>(&e)) {
    // Only the alternatives that carry a value can need parentheses; the bare name above is
    // printed the same at any precedence.
    util::showParen(out, prec >= util::appPrec1, [&] {
      out += "ParseChainIdWrongTag ";
      showBytesLit(out, tag->tag);
    });
  } else {
    util::showCon(out, prec, "ParseChainIdWrongSize", std::get<ParseChainIdWrongSize>(e).size);
  }
}

}  // namespace tarvek::tezos
