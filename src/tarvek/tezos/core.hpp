#pragma once
// Chain values: amounts of the currency (Mutez), points in time (Timestamp) and chain
// identifiers (ChainId), with their checked arithmetic, text forms and readers.

#include <gmpxx.h>

#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/util/cli.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"

namespace tarvek::tezos {

using util::Expected;

// ---------------------------------------------------------------------------------------------
// The unsigned 63-bit word under Mutez: plain arithmetic wraps modulo 2^63.

namespace word63 {

inline constexpr std::uint64_t mask = 0x7FFFFFFFFFFFFFFFULL;

inline constexpr std::uint64_t add(std::uint64_t a, std::uint64_t b) { return (a + b) & mask; }
inline constexpr std::uint64_t sub(std::uint64_t a, std::uint64_t b) { return (a - b) & mask; }
inline constexpr std::uint64_t mul(std::uint64_t a, std::uint64_t b) { return (a * b) & mask; }
inline constexpr std::uint64_t negate(std::uint64_t a) { return (0 - a) & mask; }
inline constexpr std::uint64_t abs(std::uint64_t a) { return a; }
inline constexpr std::uint64_t signum(std::uint64_t a) { return a == 0 ? 0 : 1; }
// n modulo 2^63, the remainder taken non-negative.
std::uint64_t fromInteger(const mpz_class& n);
mpz_class toInteger(std::uint64_t a);
// Unsigned division; a zero divisor raises "divide by zero".
std::uint64_t quot(std::uint64_t a, std::uint64_t b);
std::uint64_t rem(std::uint64_t a, std::uint64_t b);
std::pair<std::uint64_t, std::uint64_t> quotRem(std::uint64_t a, std::uint64_t b);
inline std::uint64_t div(std::uint64_t a, std::uint64_t b) { return quot(a, b); }
inline std::uint64_t mod(std::uint64_t a, std::uint64_t b) { return rem(a, b); }
inline std::pair<std::uint64_t, std::uint64_t> divMod(std::uint64_t a, std::uint64_t b) {
  return quotRem(a, b);
}

// Enumeration.
inline constexpr std::uint64_t succ(std::uint64_t a) { return add(a, 1); }
inline constexpr std::uint64_t pred(std::uint64_t a) { return sub(a, 1); }
// Raises "OddWord: toEnum: Index out of bounds." for n outside 0..2^63-1.
std::uint64_t toEnum(std::int64_t n);
inline constexpr std::int64_t fromEnum(std::uint64_t a) { return static_cast<std::int64_t>(a); }
std::vector<std::uint64_t> enumFromTo(std::uint64_t x, std::uint64_t z);
std::vector<std::uint64_t> enumFromThenTo(std::uint64_t x, std::uint64_t y, std::uint64_t z);

}  // namespace word63

// ---------------------------------------------------------------------------------------------
// Mutez

struct Mutez {
  std::uint64_t unMutez = 0;  // 0 .. 2^63-1, the top bit always clear
  friend constexpr auto operator<=>(const Mutez&, const Mutez&) = default;
};

// Wraps a count without any check.
inline constexpr Mutez UnsafeMutez(std::uint64_t w) { return Mutez{w}; }
inline constexpr Mutez minBoundMutez{0};
inline constexpr Mutez maxBoundMutez{word63::mask};
inline constexpr Mutez zeroMutez{0};
inline constexpr Mutez oneMutez{1};

// An integral value as an amount, or "arithmetic overflow" / "arithmetic underflow".
Expected<Mutez, std::string> mkMutez(const mpz_class& x);
template <std::integral I>
Expected<Mutez, std::string> mkMutez(I x) {
  if constexpr (std::is_signed_v<I>)
    return mkMutez(mpz_class(static_cast<long>(x)));
  else
    return mkMutez(mpz_class(static_cast<unsigned long>(x)));
}

// Conversion from an unsigned type narrow enough to always fit.
template <std::unsigned_integral I>
  requires(sizeof(I) < 8)
constexpr Mutez widenToMutez(I x) {
  return Mutez{static_cast<std::uint64_t>(x)};
}

// Checked arithmetic: an absent result when out of range.
std::optional<Mutez> addMutez(Mutez a, Mutez b);
std::optional<Mutez> safeSubMutez(Mutez a, Mutez b);
// Division with remainder; no result for a zero (or negative) divisor.
std::optional<std::pair<std::uint64_t, Mutez>> divModMutez(Mutez a, Mutez b);
std::optional<std::pair<Mutez, Mutez>> divModMutezBy(Mutez a, const mpz_class& b);
// No result above the range; a negative product raises "arithmetic underflow".
std::optional<Mutez> mulMutez(Mutez a, const mpz_class& b);

// Unchecked arithmetic: leaving the range raises an InternalError with a fixed message.
Mutez unsafeAddMutez(Mutez a, Mutez b);
Mutez unsafeSubMutez(Mutez a, Mutez b);
Mutez unsafeMulMutez(Mutez a, const mpz_class& n);

// "<count> μꜩ".
std::string renderMutez(Mutez m);
void buildMutez(std::string& out, Mutez m);
// "<tez> ꜩ", the exact decimal number of tez.
std::string formatTez(Mutez m);

// Amounts written for people: "1.5k", "3 μ", "1_000" ...
Expected<Mutez, std::string> parseMutezText(std::string_view text);
inline constexpr std::string_view mutezNoParse = "no parse";
inline constexpr std::string_view mutezOutOfBounds =
    "The number is out of mutez bounds. It must be between 0 and 9223372036854.775807 XTZ "
    "(inclusive).";
inline constexpr std::string_view mutezFraction =
    "The number is a mutez fraction. The smallest possible subdivision is 0.000001 XTZ";

// Command-line reading of an amount in mutez.
Expected<Mutez, std::string> mutezArgReader(std::string_view arg);
inline constexpr std::string_view mutezMetavar = "MUTEZ";
inline util::HasCLReader<Mutez> mutezCLReader() {
  return util::HasCLReader<Mutez>{mutezArgReader, mutezMetavar};
}

// JSON: a whole number of mutez.
util::Json toJSONMutez(Mutez m);
void toEncodingMutez(std::string& out, Mutez m);
util::Json toJSONListMutez(const std::vector<Mutez>& ms);
void toEncodingListMutez(std::string& out, const std::vector<Mutez>& ms);
// A signed 64-bit whole number ("parsing Int64 failed, ..."), then "arithmetic underflow" when
// negative.
util::Decoded<Mutez> parseJSONMutez(const util::JsonCursor& c);
inline util::Decoded<Mutez> mutezFromJson(const util::JsonCursor& c) { return parseJSONMutez(c); }

void showsPrec(std::string& out, int prec, const Mutez& m);

// ---------------------------------------------------------------------------------------------
// Timestamp

struct Timestamp {
  mpz_class unTimestamp;  // picoseconds since 1970-01-01T00:00:00Z

  friend bool operator==(const Timestamp& a, const Timestamp& b) {
    return a.unTimestamp == b.unTimestamp;
  }
  friend std::strong_ordering operator<=>(const Timestamp& a, const Timestamp& b) {
    int c = cmp(a.unTimestamp, b.unTimestamp);
    return c < 0 ? std::strong_ordering::less
                 : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }
};

inline const mpz_class& picosPerSecond() {
  static const mpz_class v("1000000000000");
  return v;
}

Timestamp secondsToTimestamp(const mpz_class& n);
// Seconds rounded to the nearest integer, halves to even.
mpz_class timestampToWholeSeconds(const Timestamp& t);
Timestamp addSecondsToTimestamp(const Timestamp& t, const mpz_class& s);
Timestamp epochTimestamp();
Timestamp distantTimestamp();
Timestamp getCurrentTime();

// Whole seconds since the epoch, the fraction dropped (rounded down).
mpz_class timestampFloorSeconds(const Timestamp& t);
// Whether the timestamp lies in 0000-01-01T00:00:00Z .. 9999-12-31T23:59:59Z, the years RFC 3339
// text can hold.
bool timestampHasRfc3339Text(const Timestamp& t);
// "YYYY-MM-DDThh:mm:ssZ" with the year unpadded and the fraction of the second dropped; outside
// the years RFC 3339 text holds, the whole seconds since the epoch in decimal, as the chain
// writes them (both read back as a timestamp literal).
std::string formatTimestamp(const Timestamp& t);
void buildTimestamp(std::string& out, const Timestamp& t);
// RFC 3339 and its looser variants; nothing for a refused text.
std::optional<Timestamp> timestampFromText(std::string_view text);
// A timestamp literal of Michelson: RFC 3339 text as above, or a decimal count of seconds since
// the epoch ("+" or "-", then one or more ASCII digits).
std::optional<Timestamp> timestampFromLiteral(std::string_view text);

// A day number (Modified Julian Day) and the time of day in picoseconds.
struct UTCTime {
  mpz_class day;
  mpz_class dayTime;
  friend bool operator==(const UTCTime& a, const UTCTime& b) {
    return a.day == b.day && a.dayTime == b.dayTime;
  }
};
UTCTime utcTimeOfTimestamp(const Timestamp& t);
Timestamp timestampOfUtcTime(const UTCTime& u);

// Proleptic Gregorian calendar over unbounded day numbers (day 0 = 1970-01-01).
struct CivilDate {
  mpz_class year;
  int month = 1;
  int day = 1;
};
CivilDate civilFromDays(const mpz_class& days);
mpz_class daysFromCivil(const mpz_class& year, int month, int day);

// The seconds of a timestamp as an exact decimal text: "1.5", "-2.25", "0.000000000001".
std::string timestampSecondsText(const Timestamp& t);

// JSON: {"timestamp": seconds}.
util::Json toJSONTimestamp(const Timestamp& t);
void toEncodingTimestamp(std::string& out, const Timestamp& t);
util::Json toJSONListTimestamp(const std::vector<Timestamp>& ts);
void toEncodingListTimestamp(std::string& out, const std::vector<Timestamp>& ts);
util::Decoded<Timestamp> parseJSONTimestamp(const util::JsonCursor& c);
util::Decoded<std::vector<Timestamp>> parseJSONListTimestamp(const util::JsonCursor& c);

void showsPrec(std::string& out, int prec, const Timestamp& t);

// ---------------------------------------------------------------------------------------------
// ChainId

using Bytes = std::vector<std::uint8_t>;

struct ChainId {
  Bytes unChainId;  // 4 bytes when made by a checking operation
  friend auto operator<=>(const ChainId&, const ChainId&) = default;
};
inline ChainId UnsafeChainId(Bytes b) { return ChainId{std::move(b)}; }

struct ParseChainIdWrongBase58Check {
  friend bool operator==(const ParseChainIdWrongBase58Check&,
                         const ParseChainIdWrongBase58Check&) = default;
};
struct ParseChainIdWrongTag {
  Bytes tag;
  friend bool operator==(const ParseChainIdWrongTag&, const ParseChainIdWrongTag&) = default;
};
struct ParseChainIdWrongSize {
  std::int64_t size = 0;
  friend bool operator==(const ParseChainIdWrongSize&, const ParseChainIdWrongSize&) = default;
};
using ParseChainIdError =
    std::variant<ParseChainIdWrongBase58Check, ParseChainIdWrongTag, ParseChainIdWrongSize>;

// The 3-byte base58check prefix 57 52 00.
const Bytes& chainIdPrefix();
// Four zero bytes.
const ChainId& dummyChainId();

Expected<ChainId, ParseChainIdError> mkChainId(const Bytes& bytes);
inline Expected<ChainId, ParseChainIdError> chainIdFromBytes(const Bytes& bytes) {
  return mkChainId(bytes);
}
// The base58check text of prefix + bytes ("NetXH12Aer3be93" for the dummy identifier).
std::string chainIdText(const ChainId& c);
void buildChainId(std::string& out, const ChainId& c);
Expected<ChainId, ParseChainIdError> readChainIdText(std::string_view text);
inline Expected<ChainId, ParseChainIdError> parseChainId(std::string_view text) {
  return readChainIdText(text);
}

// The display text: "Wrong base58check format", "Wrong tag for a chain id: <hex>", ...
void buildParseChainIdError(std::string& out, const ParseChainIdError& e);
std::string displayParseChainIdError(const ParseChainIdError& e);

// JSON: the string of chainIdText; reading failures carry the error's display text.
util::Json chainIdToJson(const ChainId& c);
void toEncodingChainId(std::string& out, const ChainId& c);
util::Decoded<ChainId> chainIdFromJson(const util::JsonCursor& c);
inline util::Decoded<ChainId> parseJSONChainId(const util::JsonCursor& c) {
  return chainIdFromJson(c);
}
// Fails the reading at the cursor with the display text of the error.
util::Unexpected<util::JsonDecodeError> chainIdParseFailure(const util::JsonCursor& c,
                                                            const ParseChainIdError& e);

void showsPrec(std::string& out, int prec, const ChainId& c);
void showsPrec(std::string& out, int prec, const ParseChainIdError& e);

// Lower-case hexadecimal of bytes.
std::string bytesToHex(const Bytes& b);

}  // namespace tarvek::tezos
