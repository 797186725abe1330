/*
 * Converts byte strings to and from hexadecimal text in JSON and renders them for debugging. Both
 * writers take their digits from hexText, so the value form and the streamed form agree; the
 * reader goes through hexValue and reports bad text through the cursor. The list functions apply
 * the single-value ones to the elements in order.
 */
#include "tarvek/util/byte_string.hpp"

#include "tarvek/util/show.hpp"

namespace tarvek::util {

std::string hexText(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // The high half goes first: byte 0x2F gives '2', then 'f'.
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

Json toJSONHexJSONByteString(const HexJSONByteString& b) { return Json(hexText(b.unHexJSONByteString)); }

void toEncodingHexJSONByteString(std::string& out, const HexJSONByteString& b) {
  // The quotes can be added by hand because hex digits need no JSON escaping.
  out.push_back('"');
  out += hexText(b.unHexJSONByteString);
  out.push_back('"');
}

Json toJSONHexJSONByteStringList(const std::vector<HexJSONByteString>& bs) {
  JsonArray a;
  a.reserve(bs.size());
  for (const auto& b : bs) a.push_back(toJSONHexJSONByteString(b));
  return Json(std::move(a));
}

void toEncodingHexJSONByteStringList(std::string& out, const std::vector<HexJSONByteString>& bs) {
  out.push_back('[');
  for (std::size_t i = 0; i < bs.size(); ++i) {
    if (i > 0) out.push_back(',');
    toEncodingHexJSONByteString(out, bs[i]);
  }
  out.push_back(']');
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Decoded<HexJSONByteString> parseJSONHexJSONByteString(const JsonCursor& c) {
  if (c.kind() != JsonKind::String) return typeMismatch(c, "Hex-encoded bytestring", "String");
  const std::string& s = c.value().asString();
  // Checked before the loop, which reads s[i + 1]. An empty string passes and gives no bytes.
  if (s.size() % 2 != 0) return c.fail("Invalid hex encoding");
  HexJSONByteString out;
  out.unHexJSONByteString.reserve(s.size() / 2);
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const int hi = hexValue(s[i]);
    const int lo = hexValue(s[i + 1]);
    if (hi < 0 || lo < 0) return c.fail("Invalid hex encoding");
    // "7f" gives 7 * 16 + 15 = 127; the largest pair gives 255, so the cast loses nothing.
    out.unHexJSONByteString.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

Decoded<std::vector<HexJSONByteString>> parseJSONHexJSONByteStringList(const JsonCursor& c) {
  return readList(c, [](const JsonCursor& e) { return parseJSONHexJSONByteString(e); });
}

void showsPrec(std::string& out, int prec, const HexJSONByteString& b) {
  // Widens each byte to the code point of the same value, so the bytes are not read as UTF-8.
  std::u32string chars(b.unHexJSONByteString.begin(), b.unHexJSONByteString.end());
  showParen(out, prec >= appPrec1, [&] {
    out += "HexJSONByteString {unHexJSONByteString = ";
    showStringLit(out, std::u32string_view(chars));
    out += '}';
  });
}

}  // namespace tarvek::util
