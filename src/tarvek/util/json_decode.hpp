#pragma once
// Decoding JSON values into program values: a cursor that knows its path in the document, the
// failure texts of the standard readers ("parsing Int failed, expected Number, but encountered
// String", "key \"tag\" not found", ...) and typed readers, so record decoders stay short.

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/nesting.hpp"

namespace tarvek::util {

// One step of a path: an object key or an array index (from 0).
using JsonPathStep = std::variant<std::string, std::size_t>;
using JsonPath = std::vector<JsonPathStep>;

// "$", then ".key" for a key that is a letter followed by letters and digits, "['key']" (with '
// and \ escaped by a backslash) for any other key, "[i]" for an index: $.arguments.lines[0].
std::string formatJsonPath(const JsonPath& path);

// A decoding failure: the path of the value that failed and the reason.
struct JsonDecodeError {
  JsonPath path;
  std::string message;

  // "Error in " + path + ": " + message
  std::string text() const;

  friend bool operator==(const JsonDecodeError&, const JsonDecodeError&) = default;
};

template <class T>
using Decoded = Expected<T, JsonDecodeError>;

// A value being decoded, with its place in the document. A child cursor refers to its parent:
// cursors live on the stack of the decoding calls and are not kept.
class JsonCursor {
public:
  explicit JsonCursor(const Json& value, JsonPath base = {})
      : value_(&value), base_(std::move(base)) {}

  const Json& value() const { return *value_; }
  JsonKind kind() const { return value_->kind(); }

  // The cursor of a member or element of this value.
  JsonCursor key(std::string_view key, const Json& child) const { return JsonCursor(child, this, key); }
  JsonCursor index(std::size_t i, const Json& child) const { return JsonCursor(child, this, i); }
  // A cursor on another value whose failures are reported at this cursor's position (the path
  // is not copied, so nested readers cost no more than the depth they walk).
  JsonCursor here(const Json& other) const { return JsonCursor(other, this); }

  JsonPath path() const;

  // A failure at this value.
  JsonDecodeError error(std::string message) const { return JsonDecodeError{path(), std::move(message)}; }
  Unexpected<JsonDecodeError> fail(std::string message) const { return Unexpected(error(std::move(message))); }

private:
  JsonCursor(const Json& v, const JsonCursor* parent, std::string_view key)
      : value_(&v), parent_(parent), key_(key), isKey_(true) {}
  JsonCursor(const Json& v, const JsonCursor* parent, std::size_t i)
      : value_(&v), parent_(parent), index_(i) {}
  JsonCursor(const Json& v, const JsonCursor* parent) : value_(&v), parent_(parent), samePos_(true) {}

  const Json* value_;
  const JsonCursor* parent_ = nullptr;
  std::string_view key_;
  std::size_t index_ = 0;
  bool isKey_ = false;
  bool samePos_ = false;  // adds no path element
  JsonPath base_;  // root cursors only
};

// The recursive readers of nested trees (types, values, instructions) count their nesting
// together; past util::limits::kMaxJsonReaderNesting a reader fails with `nestedTooDeeply`.
struct JsonReaderFamily {};
class JsonReaderNesting : public NestingGuard<JsonReaderFamily> {
public:
  JsonReaderNesting();
};
// "nesting deeper than N levels" at this value.
Unexpected<JsonDecodeError> nestedTooDeeply(const JsonCursor& c);

// ---- message templates ----

// "expected " + expected + ", but encountered " + kind name
std::string typeMismatchMessage(std::string_view expected, JsonKind found);
// "parsing " + context + " failed, " + message
std::string contextMessage(std::string_view context, std::string_view message);
// "key \"k\" not found" (the key as a quoted string literal)
std::string keyNotFoundMessage(std::string_view key);
// "When parsing the constructor C of type T expected E but got G."
std::string constructorMismatchMessage(std::string_view constructor, std::string_view typeName,
                                       std::string_view expected, std::string_view got);
// "When parsing the record C of type T the key K was not present."
std::string recordKeyMissingMessage(std::string_view constructor, std::string_view typeName,
                                    std::string_view key);
// "When parsing T expected Object but got G."
std::string sumNotObjectMessage(std::string_view typeName, std::string_view got);
// "When parsing T expected an Object with a tag field where the value is one of [A, B], but got X."
std::string unmatchedTagMessage(std::string_view typeName, const std::vector<std::string_view>& names,
                                std::string_view tag);

// A failure with "parsing " + context + " failed, " put before its message (path unchanged).
JsonDecodeError prependContext(std::string_view context, JsonDecodeError e);
template <class T>
Decoded<T> prependContext(std::string_view context, Decoded<T> d) {
  if (d) return d;
  return Unexpected(prependContext(context, std::move(d).error()));
}

// The type mismatch at the cursor: with a context, "parsing C failed, expected X, but
// encountered K"; with an empty context just "expected X, but encountered K".
Unexpected<JsonDecodeError> typeMismatch(const JsonCursor& c, std::string_view context,
                                         std::string_view expected);

// ---- value readers ----

// true or false; else "expected Bool, but encountered K".
Decoded<bool> readBool(const JsonCursor& c);
// A string; else "expected String, but encountered K".
Decoded<std::string> readText(const JsonCursor& c);
// A string under a context name (e.g. "Key": "parsing Key failed, expected String, ...").
Decoded<std::string> readTextAs(const JsonCursor& c, std::string_view context);
// The reader of text values of the Michelson layers: "parsing Text failed, expected String, but
// encountered K".
Decoded<std::string> readStrictText(const JsonCursor& c);
// Any number, as written; else "parsing <context> failed, expected Number, ...".
Decoded<JsonNumber> readNumber(const JsonCursor& c, std::string_view context);

// Whole numbers within a range, in any written form (3.0, 3e0); the context names the type
// ("Int", "Int64", "Word8", ...). Not a number: "parsing Int failed, expected Number, but
// encountered K"; fractional or out of range: "parsing Int failed, value is either floating or
// will cause over or underflow 1.5".
Decoded<std::int64_t> readBoundedInt(const JsonCursor& c, std::string_view context,
                                     std::int64_t min, std::int64_t max);
Decoded<std::uint64_t> readBoundedWord(const JsonCursor& c, std::string_view context,
                                       std::uint64_t max);

Decoded<std::int64_t> readInt(const JsonCursor& c);    // "Int", 64 bits
Decoded<std::int64_t> readInt64(const JsonCursor& c);  // "Int64"
Decoded<std::int32_t> readInt32(const JsonCursor& c);  // "Int32"
Decoded<std::int16_t> readInt16(const JsonCursor& c);  // "Int16"
Decoded<std::int8_t> readInt8(const JsonCursor& c);    // "Int8"
Decoded<std::uint64_t> readWord(const JsonCursor& c);    // "Word", 64 bits
Decoded<std::uint64_t> readWord64(const JsonCursor& c);  // "Word64"
Decoded<std::uint32_t> readWord32(const JsonCursor& c);  // "Word32"
Decoded<std::uint16_t> readWord16(const JsonCursor& c);  // "Word16"
Decoded<std::uint8_t> readWord8(const JsonCursor& c);    // "Word8"

// Whole numbers of any size (context "Integer", or the given one): the written exponent must be
// at most 1024 ("found a number with exponent 1025, but it must not be greater than 1024"),
// then the value whole ("unexpected floating number 1.5").
Decoded<mpz_class> readInteger(const JsonCursor& c, std::string_view context = "Integer");
// As readInteger under "Natural", then not negative: "parsing Natural failed, unexpected
// negative number -1".
Decoded<mpz_class> readNatural(const JsonCursor& c);

// An optional value on its own: null gives nothing, anything else is read with f.
template <class F>
auto readNullable(const JsonCursor& c, F&& f)
    -> Decoded<std::optional<typename std::invoke_result_t<F&, const JsonCursor&>::value_type>> {
  using T = typename std::invoke_result_t<F&, const JsonCursor&>::value_type;
  if (c.kind() == JsonKind::Null) return std::optional<T>();
  auto r = f(c);
  if (!r) return Unexpected(std::move(r).error());
  return std::optional<T>(std::move(r).value());
}

// ---- containers ----

// An array, each element read with `f(JsonCursor) -> Decoded<T>` at its index; the first
// failing element ends the reading. Not an array: "parsing [] failed, expected Array, but
// encountered K" (the context is "[]" unless given).
template <class F>
auto readList(const JsonCursor& c, F&& f, std::string_view context = "[]")
    -> Decoded<std::vector<typename std::invoke_result_t<F&, const JsonCursor&>::value_type>> {
  using T = typename std::invoke_result_t<F&, const JsonCursor&>::value_type;
  if (c.kind() != JsonKind::Array) return typeMismatch(c, context, "Array");
  const JsonArray& a = c.value().asArray();
  std::vector<T> out;
  out.reserve(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto r = f(c.index(i, a[i]));
    if (!r) return Unexpected(std::move(r).error());
    out.push_back(std::move(r).value());
  }
  return out;
}

// A non-empty array: as readList under the context "NonEmpty", then an empty array fails with
// "parsing NonEmpty failed, unexpected empty list".
template <class F>
auto readNonEmptyList(const JsonCursor& c, F&& f) -> decltype(readList(c, f)) {
  auto r = readList(c, f, "NonEmpty");
  if (r && r->empty()) return c.fail("parsing NonEmpty failed, unexpected empty list");
  return r;
}

// An array of exactly n elements read as a tuple: not an array fails with "parsing (a, b)
// failed, expected Array, but encountered K" (the context names n letters); another length with
// "cannot unpack array of length m into a tuple of length n". Elements are then read by the
// caller at c.index(i, ...).
Decoded<const JsonArray*> expectTuple(const JsonCursor& c, std::size_t n);

// `f(cursor, object)` on an object; anything else fails with "parsing <context> failed,
// expected Object, but encountered K" (withObject). Failures inside keep their own texts.
template <class F>
auto withObject(std::string_view context, const JsonCursor& c, F&& f)
    -> std::invoke_result_t<F&, const JsonCursor&, const JsonObject&> {
  if (c.kind() != JsonKind::Object) return typeMismatch(c, context, "Object");
  return f(c, c.value().asObject());
}
// The same for arrays, strings and numbers.
template <class F>
auto withArray(std::string_view context, const JsonCursor& c, F&& f)
    -> std::invoke_result_t<F&, const JsonCursor&, const JsonArray&> {
  if (c.kind() != JsonKind::Array) return typeMismatch(c, context, "Array");
  return f(c, c.value().asArray());
}
template <class F>
auto withText(std::string_view context, const JsonCursor& c, F&& f)
    -> std::invoke_result_t<F&, const JsonCursor&, const std::string&> {
  if (c.kind() != JsonKind::String) return typeMismatch(c, context, "String");
  return f(c, c.value().asString());
}
template <class F>
auto withNumber(std::string_view context, const JsonCursor& c, F&& f)
    -> std::invoke_result_t<F&, const JsonCursor&, const JsonNumber&> {
  if (c.kind() != JsonKind::Number) return typeMismatch(c, context, "Number");
  return f(c, c.value().asNumber());
}

// Every member of an object, in key order: `f(key, memberCursor) -> Decoded<void>`; the first
// failure ends it. Not an object: "parsing <context> failed, expected Object, ..." (a map
// reader uses the context "Map").
template <class F>
Decoded<void> forEachMember(const JsonCursor& c, std::string_view context, F&& f) {
  if (c.kind() != JsonKind::Object) return typeMismatch(c, context, "Object");
  for (const JsonMember& m : c.value().asObject()) {
    Decoded<void> r = f(m.first, c.key(m.first, m.second));
    if (!r) return r;
  }
  return {};
}

// ---- object members (the cursor must be at an object) ----

// `obj .: key`: a missing key fails at the object with "key \"k\" not found"; a present one
// (null included) is read with f at the key's path.
template <class F>
auto requiredKey(const JsonCursor& obj, std::string_view key, F&& f)
    -> std::invoke_result_t<F&, const JsonCursor&> {
  const Json* v = obj.value().find(key);
  if (v == nullptr) return obj.fail(keyNotFoundMessage(key));
  return f(obj.key(key, *v));
}

// `obj .:? key`: absent or null gives nothing; else f at the key's path.
template <class F>
auto optionalKey(const JsonCursor& obj, std::string_view key, F&& f)
    -> Decoded<std::optional<typename std::invoke_result_t<F&, const JsonCursor&>::value_type>> {
  using T = typename std::invoke_result_t<F&, const JsonCursor&>::value_type;
  const Json* v = obj.value().find(key);
  if (v == nullptr || v->isNull()) return std::optional<T>();
  auto r = f(obj.key(key, *v));
  if (!r) return Unexpected(std::move(r).error());
  return std::optional<T>(std::move(r).value());
}

// `obj .:! key`: absent gives nothing; a present value (null included) is read with f.
template <class F>
auto optionalKeyStrict(const JsonCursor& obj, std::string_view key, F&& f)
    -> Decoded<std::optional<typename std::invoke_result_t<F&, const JsonCursor&>::value_type>> {
  using T = typename std::invoke_result_t<F&, const JsonCursor&>::value_type;
  const Json* v = obj.value().find(key);
  if (v == nullptr) return std::optional<T>();
  auto r = f(obj.key(key, *v));
  if (!r) return Unexpected(std::move(r).error());
  return std::optional<T>(std::move(r).value());
}

// ---- generically derived records and sums ----

// A record's name pair as the failure texts show it: constructor and qualified type name.
struct RecordName {
  std::string_view constructor;
  std::string_view typeName;
};

// The value must be an object: else "When parsing the constructor C of type T expected Object
// but got K." at the cursor.
Decoded<void> expectRecordObject(const JsonCursor& c, RecordName name);

// A required record field: missing fails at the object with "When parsing the record C of type
// T the key K was not present."; present (null included) is read with f at the key's path.
template <class F>
auto recordField(const JsonCursor& obj, RecordName name, std::string_view key, F&& f)
    -> std::invoke_result_t<F&, const JsonCursor&> {
  const Json* v = obj.value().find(key);
  if (v == nullptr) return obj.fail(recordKeyMissingMessage(name.constructor, name.typeName, key));
  return f(obj.key(key, *v));
}
// An optional record field: absent or null gives nothing (same as optionalKey).
template <class F>
auto recordOptionalField(const JsonCursor& obj, std::string_view key, F&& f) {
  return optionalKey(obj, key, std::forward<F>(f));
}

// A tagged sum (an object with "tag" and, for constructors with fields, "contents"): the value
// must be an object ("When parsing T expected Object but got K."), "tag" present ("key \"tag\"
// not found"), a string (at .tag, "parsing Key failed, expected String, but encountered K") and
// one of the names, compared exactly in order (else the unmatched-tag text). Gives the index.
Decoded<std::size_t> readTag(const JsonCursor& c, std::string_view typeName,
                             const std::vector<std::string_view>& names);

// The "contents" member of a tagged object, read with f at the object's own path (no step is
// added); missing: "key \"contents\" not found".
template <class F>
auto readContents(const JsonCursor& obj, F&& f) -> std::invoke_result_t<F&, const JsonCursor&> {
  const Json* v = obj.value().find("contents");
  if (v == nullptr) return obj.fail(keyNotFoundMessage("contents"));
  return f(obj.here(*v));
}

// A constructor's array of exactly n fields: not an array fails with the constructor text
// (expected "Array"); a wrong length with expected "Array of length n" and got "Array of
// length m". Gives the array.
Decoded<const JsonArray*> expectFieldArray(const JsonCursor& c, RecordName name, std::size_t n);

// ---- whole documents ----

// Parses the text and decodes it with f from the root; a syntax failure or a decoding failure
// becomes its "Error in $...: ..." text.
template <class F>
auto decodeJsonText(std::string_view text, F&& f)
    -> Expected<typename std::invoke_result_t<F&, const JsonCursor&>::value_type, std::string> {
  auto parsed = parseJson(text);
  if (!parsed) return Unexpected(parsed.error().message());
  JsonCursor root(parsed.value());
  auto r = f(root);
  if (!r) return Unexpected(r.error().text());
  return std::move(r).value();
}

}  // namespace tarvek::util
