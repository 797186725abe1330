/*
 * Orders, prints and reports the errors of a failed parse. Two outputs start from the same bundle:
 * the showsPrec functions write a constructor-style dump, while renderErrorBundle writes the
 * report for users. For the report, locate finds and cuts the source line of each error,
 * caretWidth sizes the marker, and errorMessageBlock words the message. ParserException renders
 * its report once, when built from a bundle, and keeps it for what().
 */
#include "tarvek/michelson/parser/error.hpp"

#include <algorithm>
#include <vector>

#include "tarvek/util/show.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::michelson::parser {

namespace {

// The order of the variant's alternatives is the sort order. The code here also tests index values
// directly, so moving an alternative changes both ordering and text.
template <class V>
std::strong_ordering byIndex(const V& a, const V& b) {
  return a.index() <=> b.index();
}

// Works for either alternative because both name their member ch.
char32_t slpChar(const StringLiteralParserException& e) {
  return std::visit([](const auto& x) { return x.ch; }, e);
}

}  // namespace

// The kind outranks the character: an invalid escape of 'z' sorts before an invalid character 'a'.
std::strong_ordering compareStringLiteralParserException(const StringLiteralParserException& a,
                                                         const StringLiteralParserException& b) {
  if (a.index() != b.index()) return byIndex(a, b);
  return static_cast<std::uint32_t>(slpChar(a)) <=> static_cast<std::uint32_t>(slpChar(b));
}

// Parentheses appear from precedence 11 on, when the value stands as an argument of another
// constructor.
void showsPrec(std::string& out, int prec, const StringLiteralParserException& e) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += e.index() == 0 ? "InvalidEscapeSequence " : "InvalidChar ";
    util::showCharLit(out, slpChar(e));
  });
}

std::string stringLiteralParserExceptionText(const StringLiteralParserException& e) {
  std::string s = e.index() == 0 ? "invalid escape sequence '\\" : "invalid character '";
  util::appendUtf8(s, slpChar(e));
  s += "'";
  return s;
}

// Equality follows the ordering, so the two cannot disagree; a new payload has to be added to the
// comparison to count here.
bool operator==(const CustomParserException& a, const CustomParserException& b) {
  return compareCustomParserException(a, b) == 0;
}

std::strong_ordering compareCustomParserException(const CustomParserException& a,
                                                  const CustomParserException& b) {
  if (a.v.index() != b.v.index()) return byIndex(a.v, b.v);
  if (a.v.index() == 0)
    return compareStringLiteralParserException(std::get<0>(a.v).e, std::get<0>(b.v).e);
  if (a.v.index() == 1) {
    const auto& x = std::get<1>(a.v).e;
    const auto& y = std::get<1>(b.v).e;
    if (x.index() != y.index()) return byIndex(x, y);
    // Errors of the first kind are compared by length alone, since that is what they carry.
    if (x.index() == 0) return std::get<0>(x).length <=> std::get<0>(y).length;
    // UTF-8 byte order is code point order.
    const auto& s = std::get<1>(x).text;
    const auto& t = std::get<1>(y).text;
    // std::string compares its characters as unsigned bytes, so non-ASCII text sorts after ASCII
    // even where char is signed.
    int c = s.compare(t);
    return c < 0 ? std::strong_ordering::less
                 : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
  }
  // The last two alternatives have no payload, so an equal index means equal items.
  return std::strong_ordering::equal;
}

void showsPrec(std::string& out, int prec, const CustomParserException& e) {
  switch (e.v.index()) {
    case 0:
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "StringLiteralException ";
        // Passing appPrec1 puts the nested value in its own parentheses, as in
        // StringLiteralException (InvalidChar 'a').
        showsPrec(out, util::appPrec1, std::get<0>(e.v).e);
      });
      return;
    case 1:
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "ViewNameException ";
        internal::showsPrec(out, util::appPrec1, std::get<1>(e.v).e);
      });
      return;
    case 2: out += "OddNumberBytesException"; return;
    default: out += "ExcessFieldAnnotation"; return;
  }
}

std::string customParserExceptionText(const CustomParserException& e) {
  switch (e.v.index()) {
    case 0: return stringLiteralParserExceptionText(std::get<0>(e.v).e);
    case 1: return internal::renderBadViewNameError(std::get<1>(e.v).e);
    case 2: return "odd number bytes";
    default: return "excess field annotation";
  }
}

// ---- the report -------------------------------------------------------------------------------

namespace {

// Returns a null pointer for a character without a name, and callers then print the character
// itself. The table is indexed by code point, so its order must not change. Space is left to
// errorItemText, which names it when it stands alone.
const char* charName(char32_t c) {
  static const char* const low[32] = {
      "null", "start of heading", "start of text", "end of text", "end of transmission",
      "enquiry", "acknowledge", "bell", "backspace", "tab", "newline", "vertical tab",
      "form feed", "carriage return", "shift out", "shift in", "data link escape",
      "device control one", "device control two", "device control three",
      "device control four", "negative acknowledge", "synchronous idle",
      "end of transmission block", "cancel", "end of medium", "substitute", "escape",
      "file separator", "group separator", "record separator", "unit separator"};
  if (c < 32) return low[c];
  if (c == 127) return "delete";
  if (c == 160) return "non-breaking space";
  return nullptr;
}

// Counts characters of the unexpected token. Fancy errors, labels, end of input and a missing item
// get one caret, and the max keeps an empty token from getting none.
std::size_t caretWidth(const ParseError& e) {
  if (e.fancy) return 1;
  if (e.unexpected && e.unexpected->kind == kernel::ItemKind::Tokens)
    return std::max<std::size_t>(1, e.unexpected->text.size());
  return 1;
}

// How much of a long line a report quotes: at most this many characters, the elision marks
// included, from a little before the error's column.
constexpr std::size_t kQuotedLineWidth = 120;
// Must stay below the width left after both elision marks, 120 - 6 = 114, or the window could end
// before the error's column.
constexpr std::size_t kQuotedBeforeColumn = 40;
constexpr std::string_view kElision = "...";

// The line holding `off` (tabs as 8 spaces), its 1-based line number and column. A line longer
// than kQuotedLineWidth is quoted as a window around the column, an elision mark on each cut
// side; only the window's text is built.
struct Located {
  std::size_t line = 1, column = 1;
  std::string text;
  std::size_t caret = 0;  // where the column falls in `text`
  long long rest = 0;     // the quoted characters from the column on (negative past the line's end)
  bool cutAfter = false;  // whether the line goes on past the quote
};

// pos must be the position of offset posOff; the caller keeps both between calls. Errors in rising
// order thus scan the input once, while a smaller offset restarts from the beginning. An offset
// past the input is treated as its end.
Located locate(std::u32string_view in, std::size_t off, kernel::SourcePos& pos,
               std::size_t& posOff) {
  off = std::min(off, in.size());
  if (off < posOff) {
    pos = kernel::SourcePos{};
    posOff = 0;
  }
  for (; posOff < off; ++posOff) kernel::advancePos(pos, in[posOff]);
  Located l;
  l.line = pos.line;
  l.column = pos.column;
  std::size_t b = off;
  while (b > 0 && in[b - 1] != U'\n') --b;
  std::size_t e = off;
  while (e < in.size() && in[e] != U'\n') ++e;
  auto width = [](char32_t ch) { return ch == U'\t' ? kernel::kTabWidth : std::size_t{1}; };
  std::size_t length = 0;
  for (std::size_t i = b; i < e; ++i) length += width(in[i]);
  const std::size_t column = l.column - 1;
  // The quoted part [from, to) of the line's characters, tabs counted as their spaces.
  std::size_t from = 0, to = length;
  if (length > kQuotedLineWidth) {
    const std::size_t room = kQuotedLineWidth - 2 * kElision.size();
    // With length 300 and column 200, from is min(160, 186) = 160 and to is 274, so both sides are
    // cut. At column 290 the second bound wins: from is 186 and to is 300, which keeps the window
    // full and needs no mark at the end.
    from = std::min(column > kQuotedBeforeColumn ? column - kQuotedBeforeColumn : 0, length - room);
    to = from + room;
  }
  if (from > 0) l.text = kElision;
  std::size_t at = 0;
  for (std::size_t i = b; i < e && at < to; ++i) {
    std::size_t w = width(in[i]);
    // Takes characters that overlap the window. A tab across its edge adds just the spaces inside:
    // with from at 160, a tab covering 155 to 163 gives 3.
    if (at + w > from) {
      if (in[i] == U'\t')
        l.text.append(std::min(at + w, to) - std::max(at, from), ' ');
      else
        util::appendUtf8(l.text, in[i]);
    }
    at += w;
  }
  l.cutAfter = to < length;
  if (l.cutAfter) l.text += kElision;
  if (l.text.empty()) l.text = "<empty line>";
  // The leading mark shifts the caret: column 200 in a window from 160 lands at 200 - 160 + 3 =
  // 43.
  l.caret = column - from + (from > 0 ? kElision.size() : 0);
  // An empty line's caret run may cover its placeholder text.
  l.rest = static_cast<long long>(length == 0 ? util::utf8Length(l.text) : to) - static_cast<long long>(column);
  return l;
}

}  // namespace

// A single character is given by name or in single quotes; a longer token goes in double quotes
// with named characters in angle brackets, so "a" followed by a newline reads "a<newline>".
std::string errorItemText(const kernel::OwnedItem& i) {
  switch (i.kind) {
    case kernel::ItemKind::EndOfInput: return "end of input";
    case kernel::ItemKind::Label: return util::encodeUtf8(i.text);
    case kernel::ItemKind::Tokens: break;
  }
  const auto& t = i.text;
  std::string s;
  if (t.size() == 1) {
    if (t[0] == U' ') return "space";
    if (const char* n = charName(t[0])) return n;
    s = "'";
    util::appendUtf8(s, t[0]);
    s += "'";
    return s;
  }
  // Tested before the loop, which would otherwise spell the pair as two bracketed names.
  if (t == U"\r\n") return "crlf newline";
  s = "\"";
  for (char32_t c : t) {
    if (const char* n = charName(c)) {
      s += "<";
      s += n;
      s += ">";
    } else {
      util::appendUtf8(s, c);
    }
  }
  s += "\"";
  return s;
}

// Each branch ends its text with a newline, which renderErrorBundle relies on when it puts the
// next error after it.
std::string errorMessageBlock(const ParseError& e) {
  std::string s;
  if (e.fancy) {
    if (e.messages.empty()) return "unknown fancy parse error\n";
    for (const auto& m : e.messages) {
      if (m.isMessage())
        s += util::encodeUtf8(std::get<0>(m.item));
      else
        s += customParserExceptionText(std::get<1>(m.item));
      s += "\n";
    }
    return s;
  }
  if (!e.unexpected && e.expected.empty()) return "unknown parse error\n";
  if (e.unexpected) s += "unexpected " + errorItemText(*e.unexpected) + "\n";
  if (!e.expected.empty()) {
    std::vector<std::u32string> texts;
    for (const auto& i : e.expected) texts.push_back(util::decodeUtf8(errorItemText(i)));
    std::sort(texts.begin(), texts.end());
    // Different items can have the same text, such as a label "space" and the token for one space,
    // so duplicates are removed after rendering. unique needs the sort before it because it
    // compares neighbours.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    s += "expecting ";
    for (std::size_t k = 0; k < texts.size(); ++k) {
      // Two texts give "a or b"; three give "a, b, or c".
      if (k > 0) s += texts.size() == 2 ? " or " : (k + 1 == texts.size() ? ", or " : ", ");
      s += util::encodeUtf8(texts[k]);
    }
    s += "\n";
  }
  return s;
}

std::string renderErrorBundle(const ParseErrorBundle& b) {
  std::string out;
  // Carried from one error to the next so that locate can go on from where it stopped.
  kernel::SourcePos pos{};
  std::size_t posOff = 0;
  for (const auto& e : b.errors) {
    Located l = locate(b.input, e.offset, pos, posOff);
    out += "\n";
    if (!b.sourceName.empty()) out += b.sourceName + ":";
    out += std::to_string(l.line) + ":" + std::to_string(l.column) + ":\n";
    std::string g = std::to_string(l.line);
    // One wider than the line number, so that the bars of the three rows line up.
    std::string ind(g.size() + 1, ' ');
    // The caret run covers the unexpected token, cut at the line's end (where it may stand one
    // past the last character) or at the end of the quote.
    long long w = static_cast<long long>(caretWidth(e));
    // A token of 5 characters with 3 left on the line gets 4 carets, the last standing for the
    // line's end. If the quote was cut there, it gets 3, since the line goes on. At the very end
    // of a line rest is 0 and one caret remains.
    long long p = w <= l.rest ? w : (l.cutAfter ? std::max(1LL, l.rest) : l.rest + 1);
    out += ind + "|\n";
    out += g + " | " + l.text + "\n";
    out += ind + "| ";
    // A column well past the line's end makes p zero or negative, and the cast below would turn a
    // negative value into a huge count.
    if (p > 0) {
      out.append(l.caret, ' ');
      out.append(static_cast<std::size_t>(p), '^');
    }
    out += "\n";
    out += errorMessageBlock(e);
  }
  // Each error starts with a newline, so dropping the first leaves blank lines between errors but
  // none at the top. An empty bundle gives an empty report.
  if (!out.empty()) out.erase(0, 1);
  return out;
}

// The report is rendered from the member, not from b, which has been moved from by then. This
// depends on bundle being declared before report_. Changing bundle later does not update what(),
// whereas buildParserException renders afresh.
ParserException::ParserException(ParseErrorBundle b)
    : bundle(std::move(b)), report_(renderErrorBundle(bundle)) {}

std::string buildParserException(const ParserException& e) { return renderErrorBundle(e.bundle); }
std::string displayParserException(const ParserException& e) { return buildParserException(e); }

namespace {

void showItem(std::string& out, const kernel::OwnedItem& i) {
  switch (i.kind) {
    case kernel::ItemKind::Tokens:
      out += "Tokens ";
      util::showStringLit(out, i.text);
      return;
    case kernel::ItemKind::Label:
      out += "Label ";
      util::showStringLit(out, i.text);
      return;
    case kernel::ItemKind::EndOfInput: out += "EndOfInput"; return;
  }
}

// Lists messages and expected items in the order the error holds them, without the sorting and
// merging by text that errorMessageBlock does.
void showError(std::string& out, const ParseError& e) {
  if (e.fancy) {
    out += "FancyError " + std::to_string(e.offset) + " (fromList [";
    bool first = true;
    for (const auto& m : e.messages) {
      if (!first) out += ",";
      first = false;
      if (m.isMessage()) {
        out += "ErrorFail ";
        util::showStringLit(out, std::get<0>(m.item));
      } else {
        out += "ErrorCustom ";
        showsPrec(out, util::appPrec1, std::get<1>(m.item));
      }
    }
    out += "])";
    return;
  }
  out += "TrivialError " + std::to_string(e.offset) + " ";
  if (e.unexpected) {
    out += "(Just (";
    showItem(out, *e.unexpected);
    out += "))";
  } else {
    out += "Nothing";
  }
  out += " (fromList [";
  bool first = true;
  for (const auto& i : e.expected) {
    if (!first) out += ",";
    first = false;
    showItem(out, i);
  }
  out += "])";
}

}  // namespace

// Writes the whole input into the dump, so its size grows with the source, unlike the report,
// which quotes a limited part of each line.
void showsPrec(std::string& out, int prec, const ParserException& e) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "ParserException (ParseErrorBundle {bundleErrors = [";
    bool first = true;
    for (const auto& x : e.bundle.errors) {
      if (!first) out += ",";
      first = false;
      showError(out, x);
    }
    out += "], bundleSourceName = ";
    util::showStringLit(out, std::string_view(e.bundle.sourceName));
    out += ", bundleInput = ";
    util::showStringLit(out, std::u32string_view(e.bundle.input));
    out += "})";
  });
}
void showsPrecParserException(std::string& out, int prec, const ParserException& e) {
  showsPrec(out, prec, e);
}

// The pointer holds a copy of e, so it can outlive the original.
std::exception_ptr parserExceptionToException(const ParserException& e) {
  return std::make_exception_ptr(e);
}

// The null check comes first because rethrowing a null pointer is undefined. Rethrowing is how the
// stored type is found: a ParserException is copied out, and anything else is swallowed and gives
// an empty result.
std::optional<ParserException> parserExceptionFromException(const std::exception_ptr& p) {
  if (!p) return std::nullopt;
  try {
    std::rethrow_exception(p);
  } catch (const ParserException& e) {
    return e;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tarvek::michelson::parser
