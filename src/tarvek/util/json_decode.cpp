/*
 * Reads bools, strings, numbers, arrays and tagged objects out of a JSON cursor, and builds the
 * error when a value does not fit. Readers check the value's kind before they call the matching
 * accessor, then check length or range, and return either the result or a failure made by the
 * cursor's fail. That call runs JsonCursor::path, which walks the parent pointers up to the root,
 * so the parent cursors must still be alive when a reader fails. The error then owns its path as
 * plain steps, and formatJsonPath turns them into text only when JsonDecodeError::text is asked
 * for. The message builders hold the wording apart from the readers, so several readers share one
 * template.
 */
#include "tarvek/util/json_decode.hpp"

#include <utf8proc.h>

#include <limits>

#include "tarvek/util/limits.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::util {

// ---- paths ----

namespace {

// Combining marks are not in these categories, so a key with an accent stored as a separate code
// point counts as no identifier and is shown in brackets.
bool isLetter(utf8proc_int32_t cp) {
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO: return true;
    default: return false;
  }
}

// Wider than 0 to 9: letter-like and other numbers count too, so a key such as x² still gets the
// dot form.
bool isNumberChar(utf8proc_int32_t cp) {
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: return true;
    default: return false;
  }
}

// A letter, then letters and digits only.
bool isIdentifierKey(std::string_view key) {
  // Without this test the loop would be skipped and an empty key accepted, which would print as a
  // bare dot; it is shown as [''] instead.
  if (key.empty()) return false;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(key.data());
  auto left = static_cast<utf8proc_ssize_t>(key.size());
  bool first = true;
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    // Gives the number of bytes the code point took, or a negative error code for invalid UTF-8.
    // Such a key falls back to the bracket form, and stopping at n <= 0 also keeps the loop from
    // standing still.
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) return false;
    if (!(isLetter(cp) || (!first && isNumberChar(cp)))) return false;
    first = false;
    p += n;
    left -= n;
  }
  return true;
}

}  // namespace

// The steps "a", 0, "x-y" give $.a[0]['x-y'], since the hyphen is neither letter nor digit. An
// empty path gives just "$".
std::string formatJsonPath(const JsonPath& path) {
  std::string out = "$";
  for (const JsonPathStep& step : path) {
    if (const auto* i = std::get_if<std::size_t>(&step)) {
      out += '[';
      out += std::to_string(*i);
      out += ']';
      continue;
    }
    const std::string& key = std::get<std::string>(step);
    if (isIdentifierKey(key)) {
      out += '.';
      out += key;
    } else {
      out += "['";
      // Going byte by byte is enough, because in UTF-8 the quote and the backslash never occur
      // inside a longer sequence. The key it's comes out as ['it\'s'].
      for (char c : key) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
      }
      out += "']";
    }
  }
  return out;
}

std::string JsonDecodeError::text() const { return "Error in " + formatJsonPath(path) + ": " + message; }

// The path is put together only when asked for, so moving through a document that decodes well
// costs no path copies. The walk goes from this cursor upwards and therefore collects the steps in
// reverse.
JsonPath JsonCursor::path() const {
  std::vector<const JsonCursor*> chain;
  const JsonCursor* c = this;
  // Cursors made by here() are left out, as they stand at their parent's position. The loop stops
  // at the root without adding it, leaving c there so that its base_ can start the result.
  for (; c->parent_ != nullptr; c = c->parent_)
    if (!c->samePos_) chain.push_back(c);
  JsonPath out = c->base_;
  out.reserve(out.size() + chain.size());
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // The cursor holds only a view of the key; the copy lets the error outlive the cursor and the
    // document.
    if ((*it)->isKey_) out.emplace_back(std::string((*it)->key_));
    else out.emplace_back((*it)->index_);
  }
  return out;
}

// ---- messages ----

std::string typeMismatchMessage(std::string_view expected, JsonKind found) {
  std::string out = "expected ";
  out += expected;
  out += ", but encountered ";
  out += jsonKindName(found);
  return out;
}

std::string contextMessage(std::string_view context, std::string_view message) {
  std::string out = "parsing ";
  out += context;
  out += " failed, ";
  out += message;
  return out;
}

// Defined here so that the header does not need limits.hpp.
JsonReaderNesting::JsonReaderNesting() : NestingGuard(limits::kMaxJsonReaderNesting) {}

// Takes the number from the same constant as the guard, so the text and the real limit cannot
// drift apart.
Unexpected<JsonDecodeError> nestedTooDeeply(const JsonCursor& c) {
  return c.fail("nesting deeper than " + std::to_string(limits::kMaxJsonReaderNesting) + " levels");
}

std::string keyNotFoundMessage(std::string_view key) {
  std::string out = "key ";
  showStringLit(out, key);
  out += " not found";
  return out;
}

std::string constructorMismatchMessage(std::string_view constructor, std::string_view typeName,
                                       std::string_view expected, std::string_view got) {
  std::string out = "When parsing the constructor ";
  out += constructor;
  out += " of type ";
  out += typeName;
  out += " expected ";
  out += expected;
  out += " but got ";
  out += got;
  out += '.';
  return out;
}

std::string recordKeyMissingMessage(std::string_view constructor, std::string_view typeName,
                                    std::string_view key) {
  std::string out = "When parsing the record ";
  out += constructor;
  out += " of type ";
  out += typeName;
  out += " the key ";
  out += key;
  out += " was not present.";
  return out;
}

std::string sumNotObjectMessage(std::string_view typeName, std::string_view got) {
  std::string out = "When parsing ";
  out += typeName;
  out += " expected Object but got ";
  out += got;
  out += '.';
  return out;
}

std::string unmatchedTagMessage(std::string_view typeName, const std::vector<std::string_view>& names,
                                std::string_view tag) {
  std::string out = "When parsing ";
  out += typeName;
  out += " expected an Object with a tag field where the value is one of [";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator goes before every name but the first; an empty list prints as [].
    if (i > 0) out += ", ";
    out += names[i];
  }
  out += "], but got ";
  out += tag;
  out += '.';
  return out;
}

// The new context goes in front, so when errors pass outwards through several calls the outermost
// context is read first.
JsonDecodeError prependContext(std::string_view context, JsonDecodeError e) {
  e.message = contextMessage(context, e.message);
  return e;
}

Unexpected<JsonDecodeError> typeMismatch(const JsonCursor& c, std::string_view context,
                                         std::string_view expected) {
  std::string m = typeMismatchMessage(expected, c.kind());
  return c.fail(context.empty() ? std::move(m) : contextMessage(context, m));
}

// ---- value readers ----

Decoded<bool> readBool(const JsonCursor& c) {
  if (c.kind() != JsonKind::Boolean) return typeMismatch(c, "", "Bool");
  return c.value().asBool();
}

Decoded<std::string> readText(const JsonCursor& c) {
  if (c.kind() != JsonKind::String) return typeMismatch(c, "", "String");
  return c.value().asString();
}

Decoded<std::string> readTextAs(const JsonCursor& c, std::string_view context) {
  if (c.kind() != JsonKind::String) return typeMismatch(c, context, "String");
  return c.value().asString();
}

Decoded<std::string> readStrictText(const JsonCursor& c) { return readTextAs(c, "Text"); }

// Returns a pointer into the cursor's own value instead of a copy, so the document must outlive
// its use.
Decoded<const JsonArray*> expectTuple(const JsonCursor& c, std::size_t n) {
  if (c.kind() != JsonKind::Array) {
    std::string context = "(";
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) context += ", ";
      // Letters start again after z: n = 3 gives "(a, b, c)", and a 27th element would be named a
      // again.
      context += static_cast<char>('a' + (i % 26));
    }
    context += ')';
    return typeMismatch(c, context, "Array");
  }
  const JsonArray& a = c.value().asArray();
  if (a.size() != n)
    return c.fail("cannot unpack array of length " + std::to_string(a.size()) + " into a tuple of length " +
                  std::to_string(n));
  return &a;
}

Decoded<JsonNumber> readNumber(const JsonCursor& c, std::string_view context) {
  if (c.kind() != JsonKind::Number) return typeMismatch(c, context, "Number");
  return c.value().asNumber();
}

namespace {

std::string floatingOrOverflow(const JsonNumber& n) {
  return "value is either floating or will cause over or underflow " + n.show();
}

}  // namespace

// Two filters in a row: toInt64 yields nothing when the number has no 64-bit form, then the
// caller's inclusive bounds apply. For readInt8 the number 200 passes the first and fails the
// second, being above 127.
Decoded<std::int64_t> readBoundedInt(const JsonCursor& c, std::string_view context,
                                     std::int64_t min, std::int64_t max) {
  if (c.kind() != JsonKind::Number) return typeMismatch(c, context, "Number");
  const JsonNumber& n = c.value().asNumber();
  auto v = n.toInt64();
  // The test for an empty v must come first, since the comparisons dereference it. Both causes
  // give the same text, which is why it names floating and overflow together.
  if (!v || *v < min || *v > max) return c.fail(contextMessage(context, floatingOrOverflow(n)));
  return *v;
}

// Takes no lower bound, as an unsigned result cannot be below 0.
Decoded<std::uint64_t> readBoundedWord(const JsonCursor& c, std::string_view context,
                                       std::uint64_t max) {
  if (c.kind() != JsonKind::Number) return typeMismatch(c, context, "Number");
  const JsonNumber& n = c.value().asNumber();
  auto v = n.toUint64();
  if (!v || *v > max) return c.fail(contextMessage(context, floatingOrOverflow(n)));
  return *v;
}

namespace {

template <class I>
Decoded<I> readSigned(const JsonCursor& c, std::string_view context) {
  auto r = readBoundedInt(c, context, std::numeric_limits<I>::min(), std::numeric_limits<I>::max());
  if (!r) return Unexpected(std::move(r).error());
  return static_cast<I>(*r);
}

// With W of 8 bits the bound is 255: 255 is returned and 256 fails before the cast could wrap it
// to 0.
template <class W>
Decoded<W> readUnsigned(const JsonCursor& c, std::string_view context) {
  auto r = readBoundedWord(c, context, std::numeric_limits<W>::max());
  if (!r) return Unexpected(std::move(r).error());
  return static_cast<W>(*r);
}

}  // namespace

// Differs from readInt64 only in the type name shown in failures; readWord and readWord64 are
// paired in the same way.
Decoded<std::int64_t> readInt(const JsonCursor& c) { return readSigned<std::int64_t>(c, "Int"); }
Decoded<std::int64_t> readInt64(const JsonCursor& c) { return readSigned<std::int64_t>(c, "Int64"); }
Decoded<std::int32_t> readInt32(const JsonCursor& c) { return readSigned<std::int32_t>(c, "Int32"); }
Decoded<std::int16_t> readInt16(const JsonCursor& c) { return readSigned<std::int16_t>(c, "Int16"); }
Decoded<std::int8_t> readInt8(const JsonCursor& c) { return readSigned<std::int8_t>(c, "Int8"); }
Decoded<std::uint64_t> readWord(const JsonCursor& c) { return readUnsigned<std::uint64_t>(c, "Word"); }
Decoded<std::uint64_t> readWord64(const JsonCursor& c) { return readUnsigned<std::uint64_t>(c, "Word64"); }
Decoded<std::uint32_t> readWord32(const JsonCursor& c) { return readUnsigned<std::uint32_t>(c, "Word32"); }
Decoded<std::uint16_t> readWord16(const JsonCursor& c) { return readUnsigned<std::uint16_t>(c, "Word16"); }
Decoded<std::uint8_t> readWord8(const JsonCursor& c) { return readUnsigned<std::uint8_t>(c, "Word8"); }

Decoded<mpz_class> readInteger(const JsonCursor& c, std::string_view context) {
  if (c.kind() != JsonKind::Number) return typeMismatch(c, context, "Number");
  const JsonNumber& n = c.value().asNumber();
  // Must come before toInteger: a few characters with a huge exponent would otherwise expand into
  // an integer with that many digits. 1024 itself is still accepted.
  if (n.exponent() > 1024)
    return c.fail(contextMessage(context, "found a number with exponent " + std::to_string(n.exponent()) +
                                              ", but it must not be greater than 1024"));
  auto v = n.toInteger();
  if (!v) return c.fail(contextMessage(context, "unexpected floating number " + n.show()));
  return std::move(*v);
}

// Failures of readInteger already carry the "Natural" context and pass through unchanged. Zero is
// accepted.
Decoded<mpz_class> readNatural(const JsonCursor& c) {
  auto v = readInteger(c, "Natural");
  if (!v) return v;
  if (sgn(*v) < 0) return c.fail("parsing Natural failed, unexpected negative number " + v->get_str(10));
  return v;
}

// ---- records and sums ----

Decoded<void> expectRecordObject(const JsonCursor& c, RecordName name) {
  if (c.kind() == JsonKind::Object) return {};
  return c.fail(constructorMismatchMessage(name.constructor, name.typeName, "Object",
                                           jsonKindName(c.kind())));
}

// The position of a failure depends on its cause: a tag that is not a string is reported at .tag,
// while a missing or unknown tag is reported at the object itself.
Decoded<std::size_t> readTag(const JsonCursor& c, std::string_view typeName,
                             const std::vector<std::string_view>& names) {
  // Has to precede requiredKey, which looks up a member and expects the cursor to be at an object.
  if (c.kind() != JsonKind::Object) return c.fail(sumNotObjectMessage(typeName, jsonKindName(c.kind())));
  auto tag = requiredKey(c, "tag", [](const JsonCursor& t) { return readTextAs(t, "Key"); });
  if (!tag) return Unexpected(std::move(tag).error());
  // The result is a position in names, so callers depend on the order of their list; if a name
  // occurs twice, the first one wins.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == *tag) return i;
  return c.fail(unmatchedTagMessage(typeName, names, *tag));
}

// Both failures use the constructor template. With n = 2 and three elements it says "expected
// Array of length 2 but got Array of length 3". As in expectTuple, the pointer refers into the
// document.
Decoded<const JsonArray*> expectFieldArray(const JsonCursor& c, RecordName name, std::size_t n) {
  if (c.kind() != JsonKind::Array)
    return c.fail(constructorMismatchMessage(name.constructor, name.typeName, "Array",
                                             jsonKindName(c.kind())));
  const JsonArray& a = c.value().asArray();
  if (a.size() != n)
    return c.fail(constructorMismatchMessage(name.constructor, name.typeName,
                                             "Array of length " + std::to_string(n),
                                             "Array of length " + std::to_string(a.size())));
  return &a;
}

}  // namespace tarvek::util
