/*
 * Holds the parts of untyped value handling that do not depend on the instruction type, so the
 * header's templates can call them for any `Op`. The layout functions receive ready documents or
 * callbacks for their components and add keywords, braces and parentheses around them. One name
 * table serves debug text, error messages and JSON tags, in both writing and reading. The rest
 * converts byte strings to and from hex text and checks the shape of JSON arrays before the
 * readers index into them.
 */
#include "tarvek/michelson/untyped/value.hpp"

#include <array>

#include "tarvek/util/byte_string.hpp"

namespace tarvek::michelson::untyped {

namespace {

// Indexed by the numeric value of ValueKind, so the order must match the enum exactly. ValuePair,
// for instance, is 6 and finds its name at index 6.
constexpr std::array<std::string_view, valueKindCount> valueNames = {
    "ValueInt",  "ValueString", "ValueBytes", "ValueUnit", "ValueTrue",  "ValueFalse",
    "ValuePair", "ValueLeft",   "ValueRight", "ValueSome", "ValueNone",  "ValueNil",
    "ValueSeq",  "ValueMap",    "ValueLambda", "ValueLamRec"};

// "(" d softbreak ")".
Doc parenthesised(Doc d) { return util::lparen() + d + util::softbreak() + util::rparen(); }

// The argument is asked for with true, so a compound one encloses itself: Some around Left 1
// prints as Some (Left 1).
Doc keywordArgDoc(bool needsParens, const char* keyword, const ComponentDoc& a) {
  return renderValueArgDoc(needsParens, util::catLine(util::text(keyword), a(true)));
}

}  // namespace

std::string_view valueConstructorName(ValueKind k) {
  return valueNames[static_cast<std::size_t>(k)];
}

// ---- printing ----

Doc renderPairDoc(bool needsParens, const ComponentDoc& p, const ComponentDoc& q) {
  static const Doc pairWord = util::text("Pair");
  Doc d = util::hang(2, util::group(util::vsep({pairWord, p(true), q(true)})));
  return needsParens ? parenthesised(d) : d;
}

Doc renderValueArgDoc(bool needsParens, Doc d) {
  Doc g = util::group(util::hang(2, std::move(d)));
  return needsParens ? parenthesised(g) : g;
}

Doc renderBracedSeqDocs(const std::vector<Doc>& elems) {
  static const Doc open = util::text("{ ");
  static const Doc sep = util::text("; ");
  static const Doc close = util::softline() + util::text("}");
  // A single element needs no separators and skips the grouping of lines below.
  if (elems.size() == 1) return util::align(open + elems[0] + close);
  std::vector<Doc> lines;
  lines.reserve(elems.size());
  // Separators lead their element: 1 and 2 become the pieces "{ 1" and "; 2", which line up when
  // the group breaks. The opening brace comes with element 0, so callers must pass at least one
  // element.
  for (std::size_t i = 0; i < elems.size(); ++i) lines.push_back((i == 0 ? open : sep) + elems[i]);
  return util::align(util::align(util::group(util::vcat(lines)) + close));
}

Doc renderEltDoc(const ComponentDoc& k, const ComponentDoc& v) {
  static const Doc eltWord = util::text("Elt");
  return util::catSpace(util::catSpace(eltWord, k(true)), v(true));
}

Doc renderSomeDoc(bool needsParens, const ComponentDoc& a) {
  return keywordArgDoc(needsParens, "Some", a);
}
Doc renderLeftDoc(bool needsParens, const ComponentDoc& a) {
  return keywordArgDoc(needsParens, "Left", a);
}
Doc renderRightDoc(bool needsParens, const ComponentDoc& a) {
  return keywordArgDoc(needsParens, "Right", a);
}

Doc renderIntegerDoc(const mpz_class& n) { return util::text(n.get_str()); }

Doc renderMTextDoc(const MText& s) {
  return util::text("\"" + escapeMText(s) + "\"");
}

Doc renderBytesDoc(const InternalByteString& b) {
  return util::text("0x" + util::hexText(b.unInternalByteString));
}

Doc renderNullaryValueDoc(ValueKind k) {
  switch (k) {
    case ValueKind::ValueUnit: return util::text("Unit");
    case ValueKind::ValueTrue: return util::text("True");
    case ValueKind::ValueFalse: return util::text("False");
    case ValueKind::ValueNone: return util::text("None");
    case ValueKind::ValueNil: return util::text("{ }");
    // Kinds with fields have no fixed text; reaching this means the caller's switch missed a case.
    default: throw util::InternalError("renderNullaryValueDoc: a value with fields");
  }
}

Doc renderLambdaBlock(Doc opsList) { return util::opsBlockOf(std::move(opsList)); }

Doc renderLamRecDoc(Doc block) {
  return util::catSpace(util::text("Lambda_rec"), util::align(std::move(block)));
}

// ---- debugging text ----

void showsPrec(std::string& out, int prec, const InternalByteString& b) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "InternalByteString ";
    // Each byte widens to one code point, so 0xff becomes character 255 and is not decoded as part
    // of a multi-byte sequence.
    std::u32string chars(b.unInternalByteString.begin(), b.unInternalByteString.end());
    util::showStringLit(out, std::u32string_view(chars));
  });
}

void detail::showValueInteger(std::string& out, const mpz_class& n) {
  // Negative numbers are enclosed at any precedence, giving ValueInt (-5) but ValueInt 5.
  util::showParen(out, sgn(n) < 0, [&] { out += n.get_str(); });
}

// ---- JSON ----

util::Json toJSONInternalByteString(const InternalByteString& b) {
  return util::Json(util::hexText(b.unInternalByteString));
}

void toEncodingInternalByteString(std::string& out, const InternalByteString& b) {
  // Hex digits never need JSON escaping, so the quotes can be written directly around them.
  out += '"';
  out += util::hexText(b.unInternalByteString);
  out += '"';
}

util::Json toJSONInternalByteStringList(const std::vector<InternalByteString>& bs) {
  util::JsonArray a;
  for (const auto& b : bs) a.push_back(toJSONInternalByteString(b));
  return util::Json(std::move(a));
}

void toEncodingInternalByteStringList(std::string& out, const std::vector<InternalByteString>& bs) {
  detail::encodeArray(out, bs, [&](const auto& b) { toEncodingInternalByteString(out, b); });
}

util::Decoded<InternalByteString> parseJSONInternalByteString(const util::JsonCursor& c) {
  auto r = util::parseJSONHexJSONByteString(c);
  if (!r) return util::Unexpected(std::move(r).error());
  return InternalByteString{std::move(r->unHexJSONByteString)};
}

util::Decoded<std::vector<InternalByteString>> parseJSONInternalByteStringList(
    const util::JsonCursor& c) {
  return util::readList(c, parseJSONInternalByteString);
}

const std::vector<std::string_view>& detail::valueConstructorNames() {
  // Built once on first use. The views point at string literals, so they stay valid for the whole
  // run, and their enum order lets the reader turn a tag's index back into a ValueKind.
  static const std::vector<std::string_view> names(valueNames.begin(), valueNames.end());
  return names;
}

util::Decoded<const util::JsonArray*> detail::pairArray(const util::JsonCursor& c,
                                                         std::string_view constructor,
                                                         std::string_view typeName) {
  // The kind is tested before asArray, and the length before the caller indexes 0 and 1. The two
  // failures have different messages.
  if (c.kind() != util::JsonKind::Array)
    return c.fail(util::constructorMismatchMessage(constructor, typeName, "Array",
                                                   util::jsonKindName(c.kind())));
  const util::JsonArray& a = c.value().asArray();
  if (a.size() != 2)
    return c.fail(util::constructorMismatchMessage(constructor, typeName, "Array of length 2",
                                                   "Array of length " + std::to_string(a.size())));
  // Points into the JSON under the cursor without copying, so that JSON must outlive the result.
  return &a;
}

}  // namespace tarvek::michelson::untyped
