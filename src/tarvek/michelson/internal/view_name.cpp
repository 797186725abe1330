#include "tarvek/michelson/internal/view_name.hpp"

#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::michelson::internal {

using util::makeUnexpected;

Expected<ViewName, BadViewNameError> mkViewName(std::string_view text) {
  // A text of at most 31 bytes has at most 31 characters; only longer ones are counted.
  if (text.size() > static_cast<std::size_t>(viewNameMaxLength)) {
    auto n = static_cast<std::int64_t>(util::utf8Length(text));
    if (n > viewNameMaxLength) return makeUnexpected(BadViewNameError(BadViewTooLong{n}));
  }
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

Expected<ViewName, std::string> viewNameArgReader(std::string_view arg) {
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
  std::visit([&](const auto& x) { showsPrec(out, prec, x); }, e);
}

}  // namespace tarvek::michelson::internal
