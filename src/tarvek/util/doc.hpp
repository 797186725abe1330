#pragma once
// Wadler/Leijen layout documents: immutable, cheap to copy, laid out at a page width or on one
// line. The empty document is absorbed by every join, so optional parts need no special casing.
//
//   Doc d = group(text("PAIR") + nest(2, catLine(text("a"), text("b"))));
//   renderPretty(d);   // "PAIR a b" when it fits on the line, else broken at `line`
//   renderOneLine(d);  // always one line; explicit `spaces` are dropped
//
// Widths count code points of the UTF-8 text. Line feeds inside a `text` are not layout breaks.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::util {

namespace detail {
struct Node;
}

// An immutable document; the default-constructed one is the empty document.
class Doc {
 public:
  Doc() noexcept = default;
  Doc(const Doc& o) noexcept;
  Doc(Doc&& o) noexcept : node_(o.node_) { o.node_ = nullptr; }
  Doc& operator=(const Doc& o) noexcept;
  Doc& operator=(Doc&& o) noexcept;
  ~Doc();

  // Structurally empty: prints nothing and is skipped by every join.
  bool isEmpty() const noexcept { return node_ == nullptr; }

  // Takes ownership of one reference to `n` (internal use).
  explicit Doc(detail::Node* n) noexcept : node_(n) {}
  const detail::Node* node() const noexcept { return node_; }
  detail::Node* release() noexcept {
    detail::Node* n = node_;
    node_ = nullptr;
    return n;
  }

 private:
  detail::Node* node_ = nullptr;
};

using DocFn = std::function<Doc(int)>;

// ---- primitives --------------------------------------------------------------------------------

Doc empty();
// Text printed as is; the empty string gives the empty document.
Doc text(std::string_view s);
Doc text(const char* s);
Doc text(std::string&& s);
// One code point, UTF-8 encoded.
Doc character(char32_t c);
// A run of n spaces (nothing for n <= 0); dropped by one-line rendering.
Doc spaces(int n);

// A line break that is one space when flat.
Doc line();
// A line break that is nothing when flat.
Doc linebreak();
// A line break that never flattens (a group containing it breaks); nothing in one-line mode.
Doc hardline();
// group(line): a space, or a line break when the rest of the line does not fit.
Doc softline();
// group(linebreak): nothing, or a line break when the rest of the line does not fit.
Doc softbreak();
// `broken` normally, `flat` when laid out flat (and in one-line mode).
Doc flatAlt(Doc broken, Doc flat);

// Flat when the flat form and the rest of the line up to the next break fit; else broken.
Doc group(Doc d);
// Line breaks inside d indent i more.
Doc nest(int i, Doc d);
// Line breaks inside d continue at the column where d starts.
Doc align(Doc d);
// align(nest(i, d)).
Doc hang(int i, Doc d);
// i spaces, then d hung at i.
Doc indent(int i, Doc d);
// A document computed from the current column / the current nesting.
Doc column(DocFn f);
Doc nesting(DocFn f);
// d, then f applied to the width d took.
Doc width(Doc d, DocFn f);
// d padded with spaces to n columns (nothing added when d is n wide or wider).
Doc fill(int n, Doc d);
// Like fill, but a d wider than n is followed by a line break nested at n.
Doc fillBreak(int n, Doc d);

// ---- joins (each returns the other side when one side is empty) ---------------------------------

Doc operator+(Doc a, Doc b);  // side by side
Doc& operator+=(Doc& a, Doc b);
Doc catSpace(Doc a, Doc b);      // a, one space, b
Doc catLine(Doc a, Doc b);       // a, line, b
Doc catBreak(Doc a, Doc b);      // a, linebreak, b
Doc catSoftline(Doc a, Doc b);   // a, softline, b
Doc catSoftbreak(Doc a, Doc b);  // a, softbreak, b

// Right fold of the list with a join; the empty list gives the empty document.
Doc foldDocs(const std::vector<Doc>& ds, Doc (*join)(Doc, Doc));
Doc hsep(const std::vector<Doc>& ds);     // catSpace
Doc vsep(const std::vector<Doc>& ds);     // catLine
Doc fillSep(const std::vector<Doc>& ds);  // catSoftline
Doc sep(const std::vector<Doc>& ds);      // group(vsep)
Doc hcat(const std::vector<Doc>& ds);     // +
Doc vcat(const std::vector<Doc>& ds);     // catBreak
Doc fillCat(const std::vector<Doc>& ds);  // catSoftbreak
Doc cat(const std::vector<Doc>& ds);      // group(vcat)

// p appended to every element but the last.
std::vector<Doc> punctuate(const Doc& p, std::vector<Doc> ds);
// l r for no elements, l d r for one, else align(group(vcat(l d1, s d2, ...)) r).
Doc encloseSep(Doc l, Doc r, Doc s, const std::vector<Doc>& ds);
Doc list(const std::vector<Doc>& ds);        // [a,b]
Doc tupled(const std::vector<Doc>& ds);      // (a,b)
Doc semiBraces(const std::vector<Doc>& ds);  // {a;b}

Doc enclose(Doc l, Doc r, Doc d);
Doc parens(Doc d);
Doc brackets(Doc d);
Doc braces(Doc d);
Doc angles(Doc d);
Doc squotes(Doc d);
Doc dquotes(Doc d);

// Shared one-character documents.
const Doc& lparen();
const Doc& rparen();
const Doc& lbracket();
const Doc& rbracket();
const Doc& lbrace();
const Doc& rbrace();
const Doc& langle();
const Doc& rangle();
const Doc& squote();
const Doc& dquote();
const Doc& semi();
const Doc& colon();
const Doc& comma();
const Doc& space();
const Doc& dot();
const Doc& backslash();
const Doc& equals();

// ---- rendering ----------------------------------------------------------------------------------

// Laid out at `width` columns; the ribbon (text after the indentation) is ribbon * width.
// Line breaks print as "\n" plus the indentation; nothing is added at the end.
std::string renderPretty(const Doc& d, int width = 80, double ribbon = 1.0);
void renderPrettyTo(std::string& out, const Doc& d, int width = 80, double ribbon = 1.0);
// The start of renderPretty(d): the layout stops once it holds more than `limit` bytes (a text
// past the limit is written whole).
std::string renderPrettyPrefix(const Doc& d, std::size_t limit, int width = 80, double ribbon = 1.0);
// Everything on one line: line is " ", linebreak and hardline are nothing, spaces are dropped,
// nesting is 0 and columns are the true output columns.
std::string renderOneLine(const Doc& d);
void renderOneLineTo(std::string& out, const Doc& d);
// The first bytes of renderOneLine(d), `limit` of them and one more when it is longer, so that
// a cut text tells itself apart; nothing past them is written.
std::string renderOneLinePrefix(const Doc& d, std::size_t limit);

// Number of code points of UTF-8 text (continuation bytes are not counted).
int codePointWidth(std::string_view s) noexcept;

}  // namespace tarvek::util
