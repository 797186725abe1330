/*
 * Turns text with #{name} splices into a compiled Template and renders it with values, and keeps
 * the naming and enumeration of the optional preparation steps. Template::compile decodes UTF-8 to
 * code points, runs the steps chosen by a TransformationSet in a fixed order (unescape, unindent,
 * trim), then cuts the result into splices and a final literal. render walks the splices and uses
 * appendIndented to line up multi-line values. unescapeText and compile share one rule: an escaped
 * # passes through the first unchanged and is resolved by the second.
 */
#include "tarvek/util/interpolate.hpp"

#include <algorithm>
#include <array>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::util {

// ---- Transformation ----

namespace {
// Indexed by tag, so the order must be that of the enumerators.
constexpr std::array<std::string_view, 4> transformationNames = {"Unescaping", "Unindenting",
                                                                  "Trimming", "Polymorphic"};
constexpr std::int64_t lastTag = 3;

std::int64_t tagOf(Transformation t) { return static_cast<std::int64_t>(t); }

// Lists the tags from, from + step and so on up to and including to, or down to it for a negative
// step: from 3 with step -2 to 0 gives 3 and 1. The tags go through toEnumTransformation, so one
// out of range raises InternalError.
std::vector<Transformation> fromTags(std::int64_t from, std::int64_t step, std::int64_t to) {
  std::vector<Transformation> r;
  // A zero step would loop forever, so it gives at most one element.
  if (step == 0) {
    if ((from <= to)) r.push_back(toEnumTransformation(from));
    return r;
  }
  for (std::int64_t i = from; step > 0 ? i <= to : i >= to; i += step)
    r.push_back(toEnumTransformation(i));
  return r;
}
}  // namespace

void showsPrec(std::string& out, int, Transformation t) {
  out += transformationNames[static_cast<std::size_t>(t)];
}

Transformation succTransformation(Transformation t) {
  if (t == Transformation::Polymorphic)
    throw InternalError("succ{Transformation}: tried to take `succ' of last tag in enumeration");
  return static_cast<Transformation>(tagOf(t) + 1);
}

Transformation predTransformation(Transformation t) {
  if (t == Transformation::Unescaping)
    throw InternalError("pred{Transformation}: tried to take `pred' of first tag in enumeration");
  return static_cast<Transformation>(tagOf(t) - 1);
}

Transformation toEnumTransformation(std::int64_t n) {
  if (n < 0 || n > lastTag)
    throw InternalError("toEnum{Transformation}: tag (" + std::to_string(n) +
                        ") is outside of enumeration's range (0," + std::to_string(lastTag) + ")");
  return static_cast<Transformation>(n);
}

std::vector<Transformation> enumFromTransformation(Transformation from) {
  return fromTags(tagOf(from), 1, lastTag);
}
std::vector<Transformation> enumFromToTransformation(Transformation from, Transformation to) {
  return fromTags(tagOf(from), 1, tagOf(to));
}
std::vector<Transformation> enumFromThenTransformation(Transformation from, Transformation then) {
  std::int64_t step = tagOf(then) - tagOf(from);
  // The end follows the direction: Trimming then Unindenting has step -1, so the list runs down to
  // 0 and gives the tags 2, 1, 0.
  return fromTags(tagOf(from), step, step >= 0 ? lastTag : 0);
}
std::vector<Transformation> enumFromThenToTransformation(Transformation from, Transformation then,
                                                         Transformation to) {
  return fromTags(tagOf(from), tagOf(then) - tagOf(from), tagOf(to));
}

std::vector<Transformation> TransformationSet::members() const {
  std::vector<Transformation> r;
  for (std::int64_t i = 0; i <= lastTag; ++i)
    if (contains(static_cast<Transformation>(i))) r.push_back(static_cast<Transformation>(i));
  return r;
}

// Each of the four flags decides one letter by itself, so different sets get different names and
// facilityByName can look them up. The empty set gives lib.
std::string templateFacilityName(TransformationSet set) {
  std::string name;
  if (!set.contains(Transformation::Unescaping)) name += 'l';
  name += 'i';
  if (set.contains(Transformation::Trimming)) name += 't';
  if (set.contains(Transformation::Unindenting)) name += 'u';
  if (!set.contains(Transformation::Polymorphic)) name += 'b';
  return name;
}

namespace {
// Sets as ascending member lists, in list order: each prefix comes before its extensions.
void powerSet(TransformationSet prefix, std::int64_t next, std::vector<TransformationSet>& out) {
  out.push_back(prefix);
  // Only tags above the last one added are tried, so each set is reached by one path and appears
  // once.
  for (std::int64_t i = next; i <= lastTag; ++i)
    powerSet(prefix.with(static_cast<Transformation>(i)), i + 1, out);
}
}  // namespace

const std::vector<TransformationSet>& allTransformationSets() {
  static const std::vector<TransformationSet> sets = [] {
    std::vector<TransformationSet> out;
    powerSet(TransformationSet{}, 0, out);
    return out;
  }();
  return sets;
}

std::optional<TransformationSet> facilityByName(std::string_view name) {
  for (auto s : allTransformationSets())
    if (templateFacilityName(s) == name) return s;
  return std::nullopt;
}

// ---- escapes ----

namespace {

constexpr std::array<std::string_view, 34> asciiNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF", "VT",
    "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
    "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SP",  "DEL"};

// The first 32 names stand at their own code; SP and DEL follow them in the table, at 32 and 33.
char32_t asciiNameCode(std::size_t i) { return i < 32 ? static_cast<char32_t>(i) : i == 32 ? 0x20 : 0x7F; }

int digitValue(char32_t c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = static_cast<int>(c - '0');
  else if (c >= 'a' && c <= 'f') v = static_cast<int>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F') v = static_cast<int>(c - 'A' + 10);
  return v >= 0 && v < base ? v : -1;
}

// Reads the escape after the backslash at s[i]; gives the character and the index after it.
std::optional<std::pair<char32_t, std::size_t>> readEscape(std::u32string_view s, std::size_t i) {
  // The caller makes sure that a character follows the backslash, so s[j] exists.
  std::size_t j = i + 1;
  char32_t c = s[j];
  switch (c) {
    case 'a': return std::pair{char32_t{7}, j + 1};
    case 'b': return std::pair{char32_t{8}, j + 1};
    case 'f': return std::pair{char32_t{12}, j + 1};
    case 'n': return std::pair{char32_t{10}, j + 1};
    case 'r': return std::pair{char32_t{13}, j + 1};
    case 't': return std::pair{char32_t{9}, j + 1};
    case 'v': return std::pair{char32_t{11}, j + 1};
    case '\\': return std::pair{char32_t{'\\'}, j + 1};
    case '"': return std::pair{char32_t{'"'}, j + 1};
    case '\'': return std::pair{char32_t{'\''}, j + 1};
    default: break;
  }
  auto number = [&](std::size_t start, int base) -> std::optional<std::pair<char32_t, std::size_t>> {
    std::size_t k = start;
    std::uint64_t v = 0;
    bool tooBig = false;
    while (k < s.size() && digitValue(s[k], base) >= 0) {
      v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digitValue(s[k], base));
      // Past the last code point the value is pinned at 0x110000, so a long run of digits cannot
      // overflow v while the loop still consumes it.
      if (v > 0x10FFFF) tooBig = true, v = 0x110000;
      ++k;
    }
    if (k == start || tooBig) return std::nullopt;
    return std::pair{static_cast<char32_t>(v), k};
  };
  if (c >= '0' && c <= '9') return number(j, 10);
  if (c == 'o' || c == 'O') return number(j + 1, 8);
  if (c == 'x' || c == 'X') return number(j + 1, 16);
  if (c == '^') {
    // Subtracting 64 maps @ to 0, A to 1 and _ to 31.
    if (j + 1 < s.size() && s[j + 1] >= 0x40 && s[j + 1] <= 0x5F)
      return std::pair{static_cast<char32_t>(s[j + 1] - 64), j + 2};
    return std::nullopt;
  }
  // Longest name first: SOH before SO.
  std::optional<std::pair<char32_t, std::size_t>> best;
  for (std::size_t n = 0; n < asciiNames.size(); ++n) {
    auto name = asciiNames[n];
    if (j + name.size() > s.size()) continue;
    bool match = true;
    for (std::size_t k = 0; k < name.size(); ++k)
      if (s[j + k] != static_cast<char32_t>(name[k])) match = false;
    if (match && (!best || j + name.size() > best->second))
      best = std::pair{asciiNameCode(n), j + name.size()};
  }
  return best;
}

}  // namespace

// Copies the text and replaces escapes, moving i past what it has handled. Bad escapes do not stop
// it: they add a warning and lose only their backslash.
Unescaped unescapeText(std::u32string_view s) {
  Unescaped r;
  r.text.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = s[i];
    if (c != '\\') {
      r.text += c;
      ++i;
      continue;
    }
    // A backslash at the very end stays as it is, without a warning; this also keeps s[i + 1]
    // below in range.
    if (i + 1 == s.size()) {
      r.text += c;
      ++i;
      continue;
    }
    char32_t next = s[i + 1];
    // Both characters stay, because Template::compile must still be able to tell \# from the start
    // of a splice.
    if (next == '#') {
      r.text += c;
      r.text += next;
      i += 2;
      continue;
    }
    // \& stands for nothing; it can end a number, so \65\&1 gives A1 where \651 would be one
    // character.
    if (next == '&') {
      i += 2;
      continue;
    }
    if (auto e = readEscape(s, i)) {
      r.text += e->first;
      i = e->second;
      continue;
    }
    // The warning shows the text up to the next space, but only two characters are consumed: \qab
    // gives qab, and the rest is scanned as usual.
    std::size_t end = i + 1;
    while (end < s.size() && !isUnicodeSpace(s[end])) ++end;
    r.warnings.push_back("Unrecognized escape sequence near '" +
                         encodeUtf8(s.substr(i, end - i)) + "'");
    r.text += next;
    i += 2;
  }
  return r;
}

// ---- unindenting and trimming ----

namespace {

std::vector<std::u32string_view> splitLines(std::u32string_view s) {
  std::vector<std::u32string_view> lines;
  std::size_t start = 0;
  // i goes one past the last character to close the last line, so an empty text is one empty line
  // and a final newline adds an empty line.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\n') {
      lines.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

std::u32string joinLines(const std::vector<std::u32string_view>& lines, std::size_t from,
                         std::size_t to, std::size_t cut) {
  std::u32string out;
  for (std::size_t k = from; k < to; ++k) {
    if (k > from) out += U'\n';
    std::u32string_view l = lines[k];
    // Lines shorter than cut become empty instead of making substr throw.
    out.append(l.substr(std::min(cut, l.size())));
  }
  return out;
}

std::size_t leadingSpaces(std::u32string_view l) {
  std::size_t n = 0;
  while (n < l.size() && l[n] == ' ') ++n;
  return n;
}

}  // namespace

std::u32string unindentText(std::u32string_view text) {
  if (!text.empty() && text[0] == '\n') text.remove_prefix(1);
  auto lines = splitLines(text);
  std::optional<std::size_t> n;
  // Lines made only of spaces are not empty and count too. With indents 4 and 2 the result is 2,
  // so the first line keeps two spaces.
  for (auto l : lines)
    if (!l.empty()) n = std::min(n.value_or(l.size()), leadingSpaces(l));
  if (!n) return std::u32string(text);
  return joinLines(lines, 0, lines.size(), *n);
}

std::u32string trimBlankLines(std::u32string_view text) {
  auto lines = splitLines(text);
  auto blank = [](std::u32string_view l) { return leadingSpaces(l) == l.size(); };
  // When all lines are blank, from meets to and the result is empty.
  std::size_t from = 0, to = lines.size();
  while (from < to && blank(lines[from])) ++from;
  while (to > from && blank(lines[to - 1])) --to;
  return joinLines(lines, from, to, 0);
}

std::vector<std::u32string> splitTextLazy(const std::function<bool(char32_t)>& cut,
                                          std::u32string_view text) {
  std::vector<std::u32string> pieces;
  std::size_t start = 0;
  // The step at i == text.size() closes the last piece and runs for an empty text too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || cut(text[i])) {
      pieces.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (pieces.empty())
    throw InternalError("Tarvek.Util.Interpolate.splitTextLazy: the impossible happened");
  return pieces;
}

// The first line continues the current output line, so only later lines get the n spaces. Empty
// lines get none, which avoids trailing spaces.
void appendIndented(std::string& out, std::int64_t n, std::string_view value) {
  std::size_t start = 0;
  bool first = true;
  while (true) {
    std::size_t nl = value.find('\n', start);
    std::string_view piece =
        value.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!first) {
      out += '\n';
      if (!piece.empty() && n > 0) out.append(static_cast<std::size_t>(n), ' ');
    }
    out += piece;
    first = false;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

std::string indentF(std::int64_t n, std::string_view value) {
  std::string out;
  appendIndented(out, n, value);
  return out;
}

// ---- templates ----

Template Template::compile(std::string_view raw, TransformationSet set) {
  Template t;
  std::u32string text = decodeUtf8(raw);
  // Unescaping comes first, so a newline written as \n already separates lines for the two steps
  // after it.
  if (set.contains(Transformation::Unescaping)) {
    Unescaped u = unescapeText(text);
    text = std::move(u.text);
    t.warnings_ = std::move(u.warnings);
  }
  if (set.contains(Transformation::Unindenting)) text = unindentText(text);
  if (set.contains(Transformation::Trimming)) text = trimBlankLines(text);

  std::u32string literal;
  auto isPlain = [](char32_t c) { return c != '#' && c != '\\'; };
  // Appends s[i] and the run of plain characters after it; returns the index after the run.
  auto takeRun = [&](std::size_t i) {
    // The first character is taken unchecked: a # or backslash that starts nothing becomes literal
    // text, and the main loop moves on by at least one.
    literal += text[i];
    ++i;
    while (i < text.size() && isPlain(text[i])) literal += text[i++];
    return i;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c = text[i];
    // Tested before the splice, so \#{a} gives the literal text #{a}.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '#') {
      literal += U'#';
      i += 2;
    } else if (c == '#' && i + 1 < text.size() && text[i + 1] == '{' &&
               text.find(U'}', i + 2) != std::u32string::npos) {
      std::size_t close = text.find(U'}', i + 2);
      // The column is counted before encoding, so a character of several bytes counts once: Sum:
      // #{a} has column 5.
      std::u32string_view lastLine = literal;
      if (auto nl = lastLine.rfind(U'\n'); nl != std::u32string_view::npos)
        lastLine = lastLine.substr(nl + 1);
      t.splices_.push_back(Splice{encodeUtf8(literal),
                                  encodeUtf8(std::u32string_view(text).substr(i + 2, close - i - 2)),
                                  static_cast<std::int64_t>(lastLine.size())});
      literal.clear();
      i = close + 1;
    } else {
      i = takeRun(i);
    }
  }
  t.final_ = encodeUtf8(literal);
  return t;
}

// Values are inserted as they are, without a search for splices in them. The first unknown name
// ends the call and the text built so far is dropped.
Expected<std::string, std::string> Template::render(
    const std::function<std::optional<std::string>(std::string_view)>& lookup) const {
  std::string out;
  for (const auto& s : splices_) {
    auto v = lookup(s.name);
    if (!v) return makeUnexpected("Variable '" + s.name + "' is not in scope");
    out += s.literal;
    appendIndented(out, s.column, *v);
  }
  out += final_;
  return out;
}

Expected<std::string, std::string> Template::render(
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) const {
  return render([&](std::string_view name) -> std::optional<std::string> {
    // With a repeated key the first pair wins.
    for (const auto& [k, v] : values)
      if (k == name) return std::string(v);
    return std::nullopt;
  });
}

// The Template is temporary, so its warnings are not returned; compile and render separately to
// read them.
Expected<std::string, std::string> interpolate(
    TransformationSet set, std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  return Template::compile(text, set).render(values);
}

}  // namespace tarvek::util
