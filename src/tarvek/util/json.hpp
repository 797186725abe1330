#pragma once
// The exact JSON document model: an immutable value with exact numbers, objects ordered by key
// (code point order), the compact and 4-space pretty writers and the parser.

#include <gmpxx.h>

#include <cstddef>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarvek/util/expected.hpp"

namespace tarvek::util {

// The kinds, in the words failure messages use.
enum class JsonKind : std::uint8_t { Object, Array, String, Number, Boolean, Null };

// "Object", "Array", "String", "Number", "Boolean" or "Null".
std::string_view jsonKindName(JsonKind kind);

// An exact decimal number: coefficient * 10^exponent, kept as written (1.50 is 150e-2). The
// writers keep the value, not the form: 1.50 is written 1.5 and 1.0e3 as 1000.
class JsonNumber {
public:
  JsonNumber() = default;
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  JsonNumber(I v) {
    if constexpr (std::is_signed_v<I>) {
      small_ = static_cast<std::int64_t>(v);
    } else if (static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(INT64_MAX)) {
      small_ = static_cast<std::int64_t>(v);
    } else {
      setCoefficient(fromUint64(static_cast<std::uint64_t>(v)));
    }
  }
  explicit JsonNumber(const mpz_class& coefficient, std::int64_t exponent = 0) : exponent_(exponent) {
    setCoefficient(coefficient);
  }

  // Reads a number in the JSON grammar (-?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?);
  // nothing when the text is not one, or when the exponent of its exponent form (3 for 1.5e3 and
  // for 15e2, the one the writers print) is beyond +-10^15.
  static std::optional<JsonNumber> fromText(std::string_view text);
  // Whether the text is in the grammar, whatever its exponent.
  static bool isNumberText(std::string_view text);

  mpz_class coefficient() const;
  // The power of ten applied to the coefficient, as written.
  std::int64_t exponent() const { return exponent_; }

  bool isZero() const { return isBig_ ? sgn(big_) == 0 : small_ == 0; }
  bool isNegative() const { return isBig_ ? sgn(big_) < 0 : small_ < 0; }
  // The value is a whole number (1.0 and 1e2 are).
  bool isWhole() const;

  // The whole value when it is whole and fits; never expands an exponent beyond the type.
  std::optional<std::int64_t> toInt64() const;
  std::optional<std::uint64_t> toUint64() const;
  // Whole value of any size; nothing when not whole. Expands the exponent: callers bound it.
  std::optional<mpz_class> toInteger() const;

  // Value form of the number: the fewest digits, value = 0.digits * 10^pointPosition.
  // Zero gives "0" and 0.
  std::pair<std::string, std::int64_t> decimalDigits() const;

  // The library's display text of the number (1.5, 0.25, 5.0e-2, 9.223372036854775808e18, 100.0):
  // fixed notation for 0.1 <= |x| < 10^7, exponent notation otherwise.
  std::string show() const;
  // The number as the writers print it: plain digits when the written exponent is 0..1024,
  // otherwise the display text.
  std::string encode() const;
  // Always exponent notation: 1.0e20, -1.8446744073709551615e19, 0.0e0.
  std::string exponentForm() const;

  // Equal values are equal numbers, however written (1.0 == 1).
  friend bool operator==(const JsonNumber& a, const JsonNumber& b);

private:
  enum class TextRead : std::uint8_t { NotANumber, OutOfRange, Ok };
  static TextRead read(std::string_view text, JsonNumber& out);
  static mpz_class fromUint64(std::uint64_t v);
  // Keeps a coefficient that fits 64 bits inline.
  void setCoefficient(const mpz_class& c);
  // |coefficient| in decimal.
  std::string absDigits() const;

  std::int64_t small_ = 0;  // the coefficient, unless isBig_
  bool isBig_ = false;      // only when the coefficient does not fit 64 bits
  mpz_class big_;
  std::int64_t exponent_ = 0;
};

class Json;
class JsonObject;

using JsonArray = std::vector<Json>;
using JsonMember = std::pair<std::string, Json>;

// An immutable JSON value. Copies share the node; null and booleans need no allocation.
class Json {
public:
  Json() = default;  // null
  Json(std::nullptr_t) {}
  Json(bool b);
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  Json(I v) : Json(JsonNumber(v)) {}
  Json(const mpz_class& v);
  Json(JsonNumber n);
  Json(std::string s);
  Json(std::string_view s) : Json(std::string(s)) {}
  Json(const char* s) : Json(std::string(s)) {}
  Json(JsonArray elements);
  Json(JsonObject object);

  static Json null() { return Json(); }
  // An array of the given elements.
  static Json array(std::initializer_list<Json> elements);
  // A document object: members ordered by key; a repeated key keeps its last value.
  static Json object(std::initializer_list<JsonMember> members);
  static Json object(std::vector<JsonMember> members);
  // A record object: the same document object, which also remembers the members in the given
  // order for the direct encoding (encodeDirect). Keys must be distinct.
  static Json record(std::initializer_list<JsonMember> members);
  static Json record(std::vector<JsonMember> members);

  JsonKind kind() const;
  bool isNull() const { return kind() == JsonKind::Null; }
  bool isBool() const { return kind() == JsonKind::Boolean; }
  bool isNumber() const { return kind() == JsonKind::Number; }
  bool isString() const { return kind() == JsonKind::String; }
  bool isArray() const { return kind() == JsonKind::Array; }
  bool isObject() const { return kind() == JsonKind::Object; }

  // Accessors; each throws InternalError on a value of another kind.
  bool asBool() const;
  const JsonNumber& asNumber() const;
  const std::string& asString() const;
  const JsonArray& asArray() const;
  const JsonObject& asObject() const;

  // The member of an object under the key; null pointer when absent or not an object.
  const Json* find(std::string_view key) const;

  friend bool operator==(const Json& a, const Json& b);

  struct Node;

private:
  explicit Json(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;  // empty for null
};

// The members of an object, held in ascending key order (by code point, a proper prefix
// first); a record object also remembers its members' declared order.
class JsonObject {
public:
  JsonObject() = default;
  // Document object; a repeated key keeps its last value.
  explicit JsonObject(std::vector<JsonMember> members);
  // Record object: declared order kept for the direct encoding.
  static JsonObject record(std::vector<JsonMember> members);

  std::size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  // Members in ascending key order.
  const std::vector<JsonMember>& members() const { return members_; }
  auto begin() const { return members_.begin(); }
  auto end() const { return members_.end(); }
  const Json* find(std::string_view key) const;

  // Whether the object was built as a record, with a declared member order.
  bool hasDeclaredOrder() const { return !declared_.empty(); }
  // Members in declared order (record objects), else in key order.
  std::vector<const JsonMember*> declaredMembers() const;

  // Same members with equal values; the declared order plays no part.
  friend bool operator==(const JsonObject& a, const JsonObject& b);

private:
  std::vector<JsonMember> members_;
  std::vector<std::uint32_t> declared_;  // indices into members_, in declared order
};

// Builds an object member by member: add() for every member, addOptional() leaves an absent value
// out. build() gives a document object, buildRecord() a record object (declared order kept).
class JsonObjectBuilder {
public:
  JsonObjectBuilder& add(std::string key, Json value);
  template <class T>
  JsonObjectBuilder& addOptional(std::string key, const std::optional<T>& value) {
    if (value) add(std::move(key), Json(*value));
    return *this;
  }
  Json build() &&;
  Json buildRecord() &&;

private:
  std::vector<JsonMember> members_;
};

// ---- writing ----

// A JSON string literal: quotes, \" \\ \n \r \t, other characters below U+0020 as \u00xx
// (lower-case hex, so U+0008 is \u0008), everything else as it stands in UTF-8.
void writeJsonString(std::string& out, std::string_view text);
std::string jsonString(std::string_view text);
// The text before a member's value in a direct encoding: the quoted key and a colon, "\"seq\":".
std::string jsonKeyText(std::string_view key);
// A number as the compact writers print it.
void writeJsonNumber(std::string& out, const JsonNumber& n);

// Compact text of a document value, no whitespace, object members in key order.
void encodeCompact(std::string& out, const Json& value);
std::string encodeCompact(const Json& value);

// Compact text where record objects write their members in declared order (the direct
// encoding); document objects still write in key order.
void encodeDirect(std::string& out, const Json& value);
std::string encodeDirect(const Json& value);

// Indented text: 4 spaces (or `indent`) per level, "key": value, one member or element per
// line, empty containers as {} and []; numbers of magnitude above 10^19 in exponent form.
// No final line break.
std::string encodePretty(const Json& value, int indent = 4);

// ---- reading ----

// Deepest nesting of arrays and objects the parser accepts.
inline constexpr std::size_t kMaxJsonDepth = 10000;

// A syntax failure: where (byte offset, line and column from 1) and why.
struct JsonParseError {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 1;
  std::string reason;   // "syntax error while parsing value - invalid literal; last read: 'tru'"
  std::string excerpt;  // the unconsumed input at the failure, at most 100 bytes, up to a line feed

  // "line 1, column 4: " + reason
  std::string describe() const;
  // The failure text for a user: "Error in $: " + describe() + " at '" + excerpt + "'"
  // (the excerpt part only when there is one).
  std::string message() const;

  friend bool operator==(const JsonParseError&, const JsonParseError&) = default;
};

// Parses one JSON text (white space around it allowed, nothing else); strings must be valid
// UTF-8; nesting deeper than kMaxJsonDepth is a failure.
Expected<Json, JsonParseError> parseJson(std::string_view text);

}  // namespace tarvek::util
