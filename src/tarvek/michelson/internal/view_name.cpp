/*
 * Checks, prints and converts view names. mkViewName applies the length and character rules:
 * object keys and command-line arguments go through it, and its error becomes text through
 * renderBadViewNameError. The JSON record form instead builds a ViewName directly, so a parsed
 * name may break the rules. The toEncoding functions append JSON text to the caller's string,
 * while the toJSON ones build a Json value of the same shape.
 */
#include "tarvek/michelson/internal/view_name.hpp"

#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::michelson::internal {

using util::makeUnexpected;

Expected<ViewName, BadViewNameError> mkViewName(std::string_view text) {
  // A text of at most 31 bytes has at most 31 characters; only longer ones are counted.
  if (text.size() > static_cast<std::size_t>(viewNameMaxLength)) {
    // Length counts characters, not bytes: 20 two-byte characters take 40 bytes, pass this test
    // and are refused by the character test below. A text that breaks both rules is reported as
    // too long.
    auto n = static_cast<std::int64_t>(util::utf8Length(text));
    if (n > viewNameMaxLength) return makeUnexpected(BadViewNameError(BadViewTooLong{n}));
  }
  // Every byte of a multi-byte UTF-8 character is 0x80 or above, so testing bytes is enough. The
  // error carries the whole text, not the offending byte. An empty text passes.
  for (unsigned char b : text)
    if (b >= 0x80 || !isValidViewNameChar(b))
      return makeUnexpected(BadViewNameError(BadViewIllegalChars{std::string(text)}));
  return ViewName{std::string(text)};
}

void buildBadViewNameError(std::string& out, const BadViewNameError& e) {
  if (const auto* tooLong = std::get_if<BadViewTooLong>(&e)) {
    out += "Bad view name length of ";
    out += std::to_string(tooLong->length);
    out += " characters, must not exceed ";
    out += std::to_string(viewNameMaxLength);
    out += " characters length";
  } else {
    out += "Invalid characters in the view \"";
    out += std::get<BadViewIllegalChars>(e).text;
    out += "\", allowed characters set is [a-zA-Z0-9_.%@]";
  }
}

std::string renderBadViewNameError(const BadViewNameError& e) {
  std::string out;
  buildBadViewNameError(out, e);
  return out;
}

MText viewNameToMText(const ViewName& v) { return mkMTextOrFail(v.unViewName); }

util::Doc renderViewName(const ViewName& v) {
  return util::dquote() + util::text(v.unViewName) + util::dquote();
}

util::Json toJSONViewName(const ViewName& v) {
  return util::Json::record({{"viewName", util::Json(v.unViewName)}});
}

void toEncodingViewName(std::string& out, const ViewName& v) {
  out += "{\"viewName\":";
  // The name may hold quotes or control characters when it was built without the check, so it must
  // go through the JSON string writer.
  util::writeJsonString(out, v.unViewName);
  out += '}';
}

util::Json toJSONListViewName(const std::vector<ViewName>& vs) {
  util::JsonArray a;
  for (const auto& v : vs) a.push_back(toJSONViewName(v));
  return util::Json(std::move(a));
}

void toEncodingListViewName(std::string& out, const std::vector<ViewName>& vs) {
  out += '[';
  for (std::size_t i = 0; i < vs.size(); ++i) {
    if (i > 0) out += ',';
    toEncodingViewName(out, vs[i]);
  }
  out += ']';
}

util::Decoded<ViewName> parseJSONViewName(const util::JsonCursor& c) {
  const util::RecordName name{"UnsafeViewName", "Tarvek.Michelson.Internal.ViewName.ViewName"};
  if (auto r = util::expectRecordObject(c, name); !r) return util::Unexpected(std::move(r).error());
  return util::recordField(c, name, "viewName", [](const util::JsonCursor& v) {
    // A 40-character name is accepted here, though fromJSONKeyViewName would refuse it.
    return util::readTextAs(v, "Text").map([](std::string t) { return ViewName{std::move(t)}; });
  });
}

util::Decoded<std::vector<ViewName>> parseJSONListViewName(const util::JsonCursor& c) {
  return util::readList(c, parseJSONViewName);
}

util::Decoded<ViewName> fromJSONKeyViewName(const util::JsonCursor& c, std::string_view key) {
  auto r = mkViewName(key);
  if (!r) return c.fail(renderBadViewNameError(r.error()));
  return std::move(r).value();
}

Expected<ViewName, std::string> viewNameArgReader(std::string_view arg) {
  // The check and any error text see the re-encoded bytes, not the raw argument. The temporary
  // string lasts until the call returns, and mkViewName copies what it keeps.
  auto r = mkViewName(util::encodeUtf8(util::decodeUtf8(arg)));
  if (!r) return makeUnexpected(renderBadViewNameError(r.error()));
  return std::move(r).value();
}

void showsPrec(std::string& out, int prec, const ViewName& v) {
  util::showRecord(out, prec, "UnsafeViewName", util::field("unViewName", v.unViewName));
}

void showsPrec(std::string& out, int prec, const BadViewTooLong& e) {
  util::showCon(out, prec, "BadViewTooLong", e.length);
}

void showsPrec(std::string& out, int prec, const BadViewIllegalChars& e) {
  util::showCon(out, prec, "BadViewIllegalChars", e.text);
}

void showsPrec(std::string& out, int prec, const BadViewNameError& e) {
  // The variant adds no text of its own; the held alternative is shown at the same precedence.
  std::visit([&](const auto& x) { showsPrec(out, prec, x); }, e);
}

}  // namespace tarvek::michelson::internal
