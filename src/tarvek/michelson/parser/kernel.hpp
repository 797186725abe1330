#pragma once
// The parser-combinator kernel under the Michelson parsers.
//
// A parser is any callable `bool(Ctx&, T&)`: it returns true on success and writes its result.
// Whether it consumed input is whether `ctx.offset` moved; so every run ends in one of four
// outcomes (consumed or empty, success or failure). On success `ctx.hints` holds exactly the
// parser's hints; on failure `ctx.err` holds the failure and `ctx.offset` where it stopped.
//
// Semantics:
//  - choice tries the next alternative only after an empty failure; failures merge by greatest
//    offset, expected sets unite at equal offsets, fancy failures beat trivial ones;
//  - hints are a list of expected-item sets handed on by empty successes; they join the next
//    trivial failure at the same offset and are dropped once a step consumes input;
//  - `tryP`, `lookAhead`, `notFollowedBy`, `label`, `hidden` behave as in the classic Parsec
//    family; items order as tokens < labels < end of input, texts by code point.
// Items hold views into the input or into static literals while parsing; the bundle returned by
// `runParser` owns its texts.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/michelson/parser/inline_list.hpp"
#include "tarvek/util/stable_sort.hpp"

namespace tarvek::michelson::parser::kernel {

struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

// ---------------------------------------------------------------------------------------------
// Error items

enum class ItemKind : std::uint8_t { Tokens = 0, Label = 1, EndOfInput = 2 };

// An error item as carried while parsing: a view into the input or a static literal, or a
// single character kept in the item itself.
struct Item {
  union {
    const char32_t* ptr;
    char32_t one;
  };
  std::uint32_t len = 0;
  ItemKind kind = ItemKind::EndOfInput;
  bool single = false;  // the text is `one`

  Item() : ptr(nullptr) {}

  static Item tokens(std::u32string_view s) { return Item(s.data(), s.size(), ItemKind::Tokens); }
  static Item token(char32_t c) {
    Item i;
    i.one = c;
    i.len = 1;
    i.kind = ItemKind::Tokens;
    i.single = true;
    return i;
  }
  static Item label(std::u32string_view s) { return Item(s.data(), s.size(), ItemKind::Label); }
  static Item endOfInput() { return Item{}; }

  std::u32string_view text() const {
    if (kind == ItemKind::EndOfInput) return {};
    return single ? std::u32string_view(&one, 1) : std::u32string_view(ptr, len);
  }
  friend std::strong_ordering operator<=>(const Item& a, const Item& b) {
    if (a.kind != b.kind) return a.kind <=> b.kind;
    auto x = a.text(), y = b.text();
    return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
  }
  friend bool operator==(const Item& a, const Item& b) { return (a <=> b) == 0; }

 private:
  Item(const char32_t* p, std::size_t n, ItemKind k)
      : ptr(p), len(static_cast<std::uint32_t>(n)), kind(k) {}
};

// The expected items of a failure, or one set of hints.
using ItemList = InlineList<Item, 6>;

// An error item that owns its text (in a finished error bundle).
struct OwnedItem {
  ItemKind kind = ItemKind::EndOfInput;
  std::u32string text;

  friend std::strong_ordering operator<=>(const OwnedItem& a, const OwnedItem& b) {
    if (a.kind != b.kind) return a.kind <=> b.kind;
    return std::lexicographical_compare_three_way(a.text.begin(), a.text.end(), b.text.begin(),
                                                  b.text.end());
  }
  friend bool operator==(const OwnedItem& a, const OwnedItem& b) = default;
};

inline OwnedItem own(const Item& i) { return OwnedItem{i.kind, std::u32string(i.text())}; }

// A message item of a fancy failure: an explicit failure message, or a custom item.
template <class Custom>
struct MessageItem {
  std::variant<std::u32string, Custom> item;

  bool isMessage() const { return item.index() == 0; }
  friend std::strong_ordering operator<=>(const MessageItem& a, const MessageItem& b) {
    if (a.item.index() != b.item.index()) return a.item.index() <=> b.item.index();
    if (a.isMessage()) {
      const auto& x = std::get<0>(a.item);
      const auto& y = std::get<0>(b.item);
      return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
    }
    return compareCustom(std::get<1>(a.item), std::get<1>(b.item));
  }
  friend bool operator==(const MessageItem& a, const MessageItem& b) { return (a <=> b) == 0; }
};

// ---------------------------------------------------------------------------------------------
// Failures

// A failure while parsing. `expected` may hold duplicates; they are merged in the bundle.
template <class Custom>
struct Failure {
  std::size_t offset = 0;
  bool fancy = false;
  std::optional<Item> unexpected;             // trivial only
  ItemList expected;                          // trivial only
  std::vector<MessageItem<Custom>> messages;  // fancy only

  void setTrivial(std::size_t off, std::optional<Item> unexp) {
    offset = off;
    fancy = false;
    unexpected = unexp;
    expected.clear();
    messages.clear();
  }
  void setFancy(std::size_t off, MessageItem<Custom> m) {
    offset = off;
    fancy = true;
    unexpected.reset();
    expected.clear();
    messages.clear();
    messages.push_back(std::move(m));
  }
  // Merge another failure into this one (the union is commutative).
  void merge(Failure&& o) {
    if (o.offset < offset) return;
    if (o.offset > offset) {
      *this = std::move(o);
      return;
    }
    if (fancy != o.fancy) {
      if (o.fancy) *this = std::move(o);
      return;
    }
    if (fancy) {
      // Alternatives that fail at one place often fail with the same message: each is kept once,
      // or nested alternatives would double the list at every level.
      for (auto& m : o.messages)
        if (std::find(messages.begin(), messages.end(), m) == messages.end()) messages.push_back(std::move(m));
      return;
    }
    if (o.unexpected && (!unexpected || *unexpected < *o.unexpected)) unexpected = o.unexpected;
    expected.append(o.expected.begin(), o.expected.end());
  }
};

// A parse error of a finished run, with its sets made exact.
template <class Custom>
struct ParseError {
  std::size_t offset = 0;
  bool fancy = false;
  std::optional<OwnedItem> unexpected;
  std::set<OwnedItem> expected;
  std::set<MessageItem<Custom>> messages;

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

template <class Custom>
ParseError<Custom> finish(const Failure<Custom>& f) {
  ParseError<Custom> e;
  e.offset = f.offset;
  e.fancy = f.fancy;
  if (f.unexpected) e.unexpected = own(*f.unexpected);
  for (const auto& i : f.expected) e.expected.insert(own(i));
  for (const auto& m : f.messages) e.messages.insert(m);
  return e;
}

// Line and column (both 1-based) of an offset.
struct SourcePos {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

inline constexpr std::size_t kTabWidth = 8;

// Advance a position over one character: a line feed starts a new line, a tab moves to the next
// tab stop, every other character moves one column on.
inline void advancePos(SourcePos& p, char32_t c) {
  if (c == U'\n') {
    ++p.line;
    p.column = 1;
  } else if (c == U'\t') {
    p.column = p.column + kTabWidth - ((p.column - 1) % kTabWidth);
  } else {
    ++p.column;
  }
}

// The errors of a failed run, in ascending order of offset, with the whole input and source.
template <class Custom>
struct ErrorBundle {
  std::vector<ParseError<Custom>> errors;
  std::u32string input;
  std::string sourceName;

  friend bool operator==(const ErrorBundle&, const ErrorBundle&) = default;
};

// ---------------------------------------------------------------------------------------------
// Hints

using HintSet = ItemList;  // may hold duplicates

// A list of hint sets, kept as their items one after another with the end of each set.
class Hints {
 public:
  bool empty() const { return ends_.empty(); }
  std::size_t size() const { return ends_.size(); }
  void clear() {
    items_.clear();
    ends_.clear();
  }
  // A set at the end of the list.
  void push_back(std::initializer_list<Item> set) { pushSet(set.begin(), set.end()); }
  template <class It>
  void pushSet(It first, It last) {
    items_.append(first, last);
    ends_.push_back(static_cast<std::uint32_t>(items_.size()));
  }
  // The sets of `o` after these.
  void append(const Hints& o) {
    if (o.empty()) return;
    if (empty()) {
      *this = o;
      return;
    }
    auto base = static_cast<std::uint32_t>(items_.size());
    items_.append(o.items_.begin(), o.items_.end());
    for (std::uint32_t e : o.ends_) ends_.push_back(base + e);
  }
  void append(Hints&& o) {
    if (empty()) {
      *this = std::move(o);
      return;
    }
    append(static_cast<const Hints&>(o));
  }
  // Removes the first set.
  void dropFront() {
    if (empty()) return;
    std::uint32_t n = ends_[0];
    items_.eraseFront(n);
    ends_.eraseFront(1);
    for (auto& e : ends_) e -= n;
  }
  // Replaces the first set by a set of one item.
  void replaceFront(Item i) {
    Hints r;
    r.push_back({i});
    dropFront();
    r.append(std::move(*this));
    *this = std::move(r);
  }
  // The set of index `k`.
  std::pair<const Item*, const Item*> set(std::size_t k) const {
    std::uint32_t from = k == 0 ? 0 : ends_[k - 1];
    return {items_.begin() + from, items_.begin() + ends_[k]};
  }
  // The items of all sets.
  const InlineList<Item, 12>& items() const { return items_; }

 private:
  InlineList<Item, 12> items_;
  InlineList<std::uint32_t, 4> ends_;
};

// ---------------------------------------------------------------------------------------------
// The parser context

template <class Custom, class Extra = std::monostate>
class Ctx {
 public:
  using CustomType = Custom;
  using ExtraType = Extra;

  explicit Ctx(std::u32string_view input, Extra extra = Extra{})
      : input(input), extra(std::move(extra)) {}

  std::u32string_view input;
  std::size_t offset = 0;
  Extra extra;
  Hints hints;
  Failure<Custom> err;
  std::vector<Failure<Custom>> delayed;  // errors registered without stopping the parse
  std::size_t depth = 0;                 // nesting of the recursive grammar rules
  std::size_t maxDepth = 1000;           // deeper input fails with a message
  std::size_t peakDepth = 0;             // the deepest nesting reached (see `rememberFailure`)
  std::size_t tooDeepFailures = 0;       // failures for nesting so far

  // A failure of a parser run at an offset, to give again when the same run comes back there.
  struct RememberedFailure {
    std::size_t depth;  // of the run
    bool shallower;     // whether it also holds at a smaller depth: the run kept clear of the limit
    std::size_t end;    // the offset where it stopped
    Failure<Custom> err;
    Hints hints;
  };
  std::unordered_map<std::size_t, RememberedFailure> remembered;
  // Whether failures and hints carry their items. The items never steer a parse: a run that
  // only needs its outcome may leave them out (see `runParser`).
  bool exact = true;

  // A point to come back to: the offset and the extra state.
  struct Mark {
    std::size_t offset;
    Extra extra;
  };
  Mark mark() const { return Mark{offset, extra}; }
  void reset(const Mark& m) {
    offset = m.offset;
    extra = m.extra;
  }

  bool atEnd() const { return offset >= input.size(); }
  std::u32string_view rest() const { return input.substr(std::min(offset, input.size())); }

  // Position of an offset: the line from a table of line starts, the column from the tabs
  // between the line start and the offset (both tables built on first use), so that a query
  // costs no walk over a long line.
  SourcePos posAt(std::size_t off) {
    off = std::min(off, input.size());
    if (!linesBuilt_) {
      lineStarts_.push_back(0);
      forEachOf(U'\n', [&](std::size_t i) { lineStarts_.push_back(i + 1); });
      forEachOf(U'\t', [&](std::size_t i) { tabs_.push_back(i); });
      linesBuilt_ = true;
    }
    // Queries mostly stay on the line of the last one, or move to the next.
    if (off < lineFrom_ || off >= lineTo_) findLine(off);
    const std::size_t line = lastLine_;
    std::size_t from = lineFrom_;
    SourcePos p{line, 1};
    if (tabs_.empty()) {
      p.column += off - from;
      return p;
    }
    for (auto t = std::lower_bound(tabs_.begin(), tabs_.end(), from); t != tabs_.end() && *t < off;
         ++t) {
      p.column += *t - from;
      advancePos(p, U'\t');
      from = *t + 1;
    }
    p.column += off - from;
    return p;
  }
  SourcePos currentPos() { return posAt(offset); }
  // The tables of posAt from the offsets of the input's line feeds and tabs, found by whoever
  // read the input (instead of a search through it on the first query).
  void setLineTables(std::vector<std::size_t>&& lineFeeds, std::vector<std::size_t>&& tabs) {
    lineStarts_ = std::move(lineFeeds);
    for (std::size_t& i : lineStarts_) ++i;
    lineStarts_.insert(lineStarts_.begin(), 0);
    tabs_ = std::move(tabs);
    lastLine_ = 1;
    lineFrom_ = 1;
    lineTo_ = 0;
    linesBuilt_ = true;
  }

  // --- failing -------------------------------------------------------------------------------

  // An empty trivial failure at the current offset (no items).
  bool failEmpty() {
    err.setTrivial(offset, std::nullopt);
    return false;
  }
  bool failTrivial(std::optional<Item> unexpected, std::initializer_list<Item> expected) {
    err.setTrivial(offset, unexpected);
    if (exact) err.expected.assign(expected);
    return false;
  }
  // An item the current failure expects.
  void expect(Item i) {
    if (exact) err.expected.push_back(i);
  }
  bool failMessage(std::u32string msg) {
    err.setFancy(offset, MessageItem<Custom>{std::move(msg)});
    return false;
  }
  bool failCustom(Custom c) {
    err.setFancy(offset, MessageItem<Custom>{std::move(c)});
    return false;
  }
  // Sets the current failure aside and goes on parsing.
  void registerFailure(Failure<Custom> f) { delayed.push_back(std::move(f)); }

  // The item a failure reports as unexpected at the current offset: `n` characters of input
  // (fewer when the input ends first), or the end of input.
  Item unexpectedHere(std::size_t n) const {
    if (atEnd()) return Item::endOfInput();
    std::size_t take = std::min(n, input.size() - offset);
    return Item::tokens(input.substr(offset, take));
  }

  // --- hints ---------------------------------------------------------------------------------

  // A hint set after the current ones.
  void hint(std::initializer_list<Item> set) {
    if (exact) hints.push_back(set);
  }
  void hint(const Item* first, const Item* last) {
    if (exact) hints.pushSet(first, last);
  }

  // Hints made of the expected items of a failure, when it is trivial, lies at `off` and
  // expects something (the "toHints" of a failure).
  static void pushHintsOf(Hints& out, const Failure<Custom>& f, std::size_t off) {
    if (!f.fancy && f.offset == off && !f.expected.empty())
      out.pushSet(f.expected.begin(), f.expected.end());
  }
  // Add hints to the current failure if it is trivial.
  void withHints(const Hints& hs) {
    if (err.fancy) return;
    err.expected.append(hs.items().begin(), hs.items().end());
  }

 private:
  // f(offset) for every occurrence of ch in the input, in order (the library's wide-character
  // search: it goes through the text many characters at a time).
  template <class F>
  void forEachOf(char32_t ch, F&& f) const {
    if constexpr (sizeof(wchar_t) == sizeof(char32_t)) {
      const auto* base = reinterpret_cast<const wchar_t*>(input.data());
      const wchar_t* end = base + input.size();
      for (const wchar_t* p = base; p < end; ++p) {
        p = std::wmemchr(p, static_cast<wchar_t>(ch), static_cast<std::size_t>(end - p));
        if (!p) break;
        f(static_cast<std::size_t>(p - base));
      }
    } else {
      for (std::size_t i = 0; i < input.size(); ++i)
        if (input[i] == ch) f(i);
    }
  }

  // Makes the line of `off` the last line (its bounds in lineFrom_ and lineTo_).
  void findLine(std::size_t off) {
    std::size_t line = lastLine_;
    auto onLine = [&](std::size_t l) {
      return lineStarts_[l - 1] <= off && (l == lineStarts_.size() || off < lineStarts_[l]);
    };
    if (line < lineStarts_.size() && onLine(line + 1)) {
      ++line;
    } else if (!onLine(line)) {
      auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), off);
      line = static_cast<std::size_t>(it - lineStarts_.begin());
    }
    lastLine_ = line;
    lineFrom_ = lineStarts_[line - 1];
    lineTo_ = line == lineStarts_.size() ? static_cast<std::size_t>(-1) : lineStarts_[line];
  }

  std::vector<std::size_t> lineStarts_;
  std::vector<std::size_t> tabs_;
  std::size_t lastLine_ = 1;  // 1-based
  std::size_t lineFrom_ = 1;  // the offsets of the last line: [lineFrom_, lineTo_)
  std::size_t lineTo_ = 0;
  bool linesBuilt_ = false;
};

// The failure of input nested deeper than the context allows.
template <class C>
bool failTooDeep(C& c) {
  ++c.tooDeepFailures;
  std::string n = std::to_string(c.maxDepth);
  return c.failMessage(U"nesting too deep: more than " + std::u32string(n.begin(), n.end()) +
                       U" levels");
}

// Guards one level of recursion: `if (!g.ok()) return false;` fails with a message (after
// the input consumed so far) once the nesting passes the context's limit.
template <class C>
class DepthGuard {
 public:
  explicit DepthGuard(C& c) : c_(c) {
    if (++c_.depth > c_.peakDepth) c_.peakDepth = c_.depth;
  }
  ~DepthGuard() { --c_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool ok() {
    if (c_.depth <= c_.maxDepth) return true;
    return failTooDeep(c_);
  }

 private:
  C& c_;
};

// ---------------------------------------------------------------------------------------------
// Running a parser

template <class Custom>
struct RunResult {
  bool ok = false;
  ErrorBundle<Custom> bundle;  // when !ok
};

// Run `p` from the start of `c`'s input; builds the bundle of every failure (registered ones
// included), sorted by offset.
// The run goes first without the items of failures and hints; only a run that fails is repeated
// with them, for its report.
template <class C, class P, class T>
RunResult<typename C::CustomType> runParser(C& c, P&& p, T& out, std::string sourceName) {
  using Custom = typename C::CustomType;
  RunResult<Custom> r;
  c.hints.clear();
  c.remembered.clear();
  const bool exact = c.exact;
  const auto start = c.mark();
  c.exact = false;
  bool ok = p(c, out);
  if (exact && (!ok || !c.delayed.empty())) {
    c.reset(start);
    c.hints.clear();
    c.remembered.clear();
    c.delayed.clear();
    c.err = Failure<Custom>{};
    out = T{};
    c.exact = true;
    ok = p(c, out);
  }
  c.exact = exact;
  // The final failure first, then the registered ones, latest first; a stable sort by offset.
  std::vector<Failure<Custom>> all;
  if (!ok) all.push_back(std::move(c.err));
  for (auto it = c.delayed.rbegin(); it != c.delayed.rend(); ++it) all.push_back(std::move(*it));
  c.delayed.clear();
  if (all.empty()) {
    r.ok = true;
    return r;
  }
  util::stableSort(all, [](const auto& a, const auto& b) { return a.offset < b.offset; });
  for (const auto& f : all) r.bundle.errors.push_back(finish(f));
  r.bundle.input = std::u32string(c.input);
  r.bundle.sourceName = std::move(sourceName);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Primitive parsers (as functions taking the context)

// One character satisfying `pred`; expects nothing.
template <class C, class Pred>
bool satisfy(C& c, Pred&& pred, char32_t& out) {
  if (c.atEnd()) return c.failTrivial(Item::endOfInput(), {});
  char32_t ch = c.input[c.offset];
  if (!pred(ch)) return c.failTrivial(Item::token(ch), {});
  out = ch;
  ++c.offset;
  c.hints.clear();
  return true;
}

// One given character.
template <class C>
bool charP(C& c, char32_t want) {
  if (c.atEnd()) return c.failTrivial(Item::endOfInput(), {Item::token(want)});
  char32_t ch = c.input[c.offset];
  if (ch != want) return c.failTrivial(Item::token(ch), {Item::token(want)});
  ++c.offset;
  c.hints.clear();
  return true;
}

// Whether s begins with p. The texts compared are short keywords and literals: a plain loop
// beats a call to compare them.
inline bool startsWith(std::u32string_view s, std::u32string_view p) {
  if (s.size() < p.size()) return false;
  for (std::size_t k = 0; k < p.size(); ++k)
    if (s[k] != p[k]) return false;
  return true;
}

// An exact run of characters (`lit` must outlive the parse: a literal).
template <class C>
bool chunk(C& c, std::u32string_view lit) {
  if (c.offset <= c.input.size() && startsWith(c.input.substr(c.offset), lit)) {
    c.offset += lit.size();
    c.hints.clear();
    return true;
  }
  auto rest = c.rest();
  if (rest.empty()) return c.failTrivial(Item::endOfInput(), {Item::tokens(lit)});
  return c.failTrivial(c.unexpectedHere(lit.size()), {Item::tokens(lit)});
}

template <class C>
bool eof(C& c) {
  if (c.atEnd()) {
    c.hints.clear();
    return true;
  }
  return c.failTrivial(Item::token(c.input[c.offset]), {Item::endOfInput()});
}

// The longest run of characters satisfying `pred` (possibly none); an optional label becomes a
// hint.
template <class C, class Pred>
bool takeWhileP(C& c, const char32_t* labelOrNull, Pred&& pred, std::u32string_view& out) {
  std::size_t start = c.offset;
  while (c.offset < c.input.size() && pred(c.input[c.offset])) ++c.offset;
  out = c.input.substr(start, c.offset - start);
  c.hints.clear();
  if (labelOrNull && *labelOrNull) c.hint({Item::label(labelOrNull)});
  return true;
}

// At least one character satisfying `pred`.
template <class C, class Pred>
bool takeWhile1P(C& c, const char32_t* labelOrNull, Pred&& pred, std::u32string_view& out) {
  if (c.atEnd() || !pred(c.input[c.offset])) {
    std::optional<Item> unexp =
        c.atEnd() ? Item::endOfInput() : Item::token(c.input[c.offset]);
    c.err.setTrivial(c.offset, unexp);
    if (labelOrNull && *labelOrNull) c.expect(Item::label(labelOrNull));
    return false;
  }
  return takeWhileP(c, labelOrNull, pred, out);
}

// ---------------------------------------------------------------------------------------------
// Combinators

// Run one step of a sequence whose earlier steps left their hints in `c.hints`: an empty
// success joins the earlier hints with its own, an empty failure takes them into its expected
// items, a step that consumes input drops them.
template <class C, class P, class T>
bool step(C& c, P&& p, T& out) {
  std::size_t before = c.offset;
  // No earlier hints: nothing to join or to take into the failure.
  if (c.hints.empty()) return p(c, out);
  Hints pending = std::move(c.hints);
  c.hints.clear();
  bool ok = p(c, out);
  if (c.offset == before) {
    if (ok) {
      if (!pending.empty()) {
        pending.append(std::move(c.hints));
        c.hints = std::move(pending);
      }
    } else {
      c.withHints(pending);
    }
  }
  return ok;
}
template <class C, class P>
bool step(C& c, P&& p) {
  Unit u;
  return step(c, [&](C& cc, Unit&) { return p(cc); }, u);
}

// One optional attempt inside a loop: on success the earlier hints join an empty success; on a
// failure without consumed input the position is restored and the failure's expected items
// join the earlier hints; a failure after consumed input is left as it is.
enum class Attempt { Ok, Empty, Failed };
template <class C, class P, class T>
Attempt attempt(C& c, P&& p, T& out) {
  std::size_t before = c.offset;
  auto m = c.mark();
  if (c.hints.empty()) {
    if (p(c, out)) return Attempt::Ok;
    if (c.offset != before) return Attempt::Failed;
    c.reset(m);
    c.hints.clear();
    C::pushHintsOf(c.hints, c.err, c.offset);
    return Attempt::Empty;
  }
  Hints pending = std::move(c.hints);
  c.hints.clear();
  if (p(c, out)) {
    if (c.offset == before && !pending.empty()) {
      pending.append(std::move(c.hints));
      c.hints = std::move(pending);
    }
    return Attempt::Ok;
  }
  if (c.offset != before) return Attempt::Failed;
  c.reset(m);
  C::pushHintsOf(pending, c.err, c.offset);
  c.hints = std::move(pending);
  return Attempt::Empty;
}

// A sequence: `Seq s(c); if (!s(p1, a)) return false; if (!s(p2)) return false; ...`
template <class C>
class Seq {
 public:
  explicit Seq(C& c) : c_(c) { c_.hints.clear(); }
  template <class P, class T>
  bool operator()(P&& p, T& out) {
    return step(c_, std::forward<P>(p), out);
  }
  template <class P>
  bool operator()(P&& p) {
    return step(c_, std::forward<P>(p));
  }

 private:
  C& c_;
};

namespace detail {
// After an empty failure `e1` of the left side, fold the right side's outcome.
template <class C>
void joinAfterEmptyFailure(C& c, Failure<typename C::CustomType>&& e1, bool ok,
                           std::size_t start) {
  if (ok) {
    if (c.offset == start) {
      Hints hs;
      C::pushHintsOf(hs, e1, c.offset);
      if (!hs.empty()) {
        hs.append(std::move(c.hints));
        c.hints = std::move(hs);
      }
    }
  } else {
    c.err.merge(std::move(e1));
  }
}
}  // namespace detail

// Ordered choice over alternatives sharing one result type: the next one runs only after an
// empty failure of the previous one.
template <class C, class T, class P1>
bool alt(C& c, T& out, P1&& p1) {
  return p1(c, out);
}
template <class C, class T, class P1, class P2, class... Ps>
bool alt(C& c, T& out, P1&& p1, P2&& p2, Ps&&... ps) {
  auto m = c.mark();
  c.hints.clear();
  if (p1(c, out)) return true;
  if (c.offset != m.offset) return false;
  c.reset(m);
  Failure<typename C::CustomType> e1 = std::move(c.err);
  bool ok = alt(c, out, std::forward<P2>(p2), std::forward<Ps>(ps)...);
  detail::joinAfterEmptyFailure(c, std::move(e1), ok, m.offset);
  return ok;
}

// Choice over a run-time list of alternatives (e.g. a keyword table); the same outcome as
// nesting `alt` over them.
template <class C, class T, class It, class Run>
bool altRange(C& c, T& out, It first, It last, Run&& run) {
  if (first == last) return c.failEmpty();
  auto m = c.mark();
  c.hints.clear();
  if (run(c, out, *first)) return true;
  if (c.offset != m.offset) return false;
  c.reset(m);
  Failure<typename C::CustomType> acc = std::move(c.err);
  // The hint set each failed alternative would hand on.
  Hints noted;
  C::pushHintsOf(noted, acc, m.offset);
  for (++first; first != last; ++first) {
    c.hints.clear();
    bool ok = run(c, out, *first);
    if (ok || c.offset != m.offset) {
      if (!ok) {
        c.err.merge(std::move(acc));
      } else if (c.offset == m.offset && !noted.empty()) {
        noted.append(std::move(c.hints));
        c.hints = std::move(noted);
      }
      return ok;
    }
    c.reset(m);
    C::pushHintsOf(noted, c.err, m.offset);
    acc.merge(std::move(c.err));
  }
  c.err = std::move(acc);
  return false;
}

// A shortcut through an ordered choice whose skipped alternatives are known to fail at the start
// without consuming input (e.g. their leading word is not there). The remaining alternatives run
// in order through `shortcutStep`; as soon as one consumes input its outcome is the choice's
// outcome: a success, or a failure lying beyond every failure seen so far (the skipped ones
// included). Any other ending (an empty success, an earlier failure as far) needs the full
// choice: `Undecided`.
enum class Shortcut { Next, Ok, Failed, Undecided };
struct ShortcutState {
  std::size_t start;
  std::size_t latest;     // the greatest offset of a failure seen so far
  std::size_t tried = 0;  // alternatives run
  explicit ShortcutState(std::size_t at) : start(at), latest(at) {}
};
template <class C, class Run>
Shortcut shortcutStep(C& c, ShortcutState& st, Run&& run) {
  auto m = c.mark();
  ++st.tried;
  c.hints.clear();
  bool ok = run(c);
  if (c.offset != st.start) {
    if (ok) return Shortcut::Ok;
    return c.err.offset > st.latest ? Shortcut::Failed : Shortcut::Undecided;
  }
  if (ok) return Shortcut::Undecided;
  c.reset(m);
  if (c.err.offset > st.latest) st.latest = c.err.offset;
  return Shortcut::Next;
}

// Backtracking: any failure counts as one without consumed input, at the start.
template <class C, class P, class T>
bool tryP(C& c, P&& p, T& out) {
  auto m = c.mark();
  if (p(c, out)) return true;
  c.reset(m);
  return false;
}

// Runs `p`, or gives again the failure it had at this offset before. Its outcome depends only
// on the input from here and on the nesting: a remembered failure is given again at the same
// nesting, and at a smaller one when the run kept clear of the nesting limit. Only runs that
// went at least two levels deeper are remembered (shallower ones are cheap to redo). A parser
// that several alternatives try at the same place (a block read as code, then as a value, at
// every level of a nest) so reads it once.
template <class C, class P, class T>
bool rememberFailure(C& c, P&& p, T& out) {
  static_assert(std::is_empty_v<typename C::ExtraType>, "the outcome must depend on the input alone");
  const std::size_t at = c.offset;
  // (Mostly nothing is remembered: the lookup is left out then.)
  if (auto it = c.remembered.empty() ? c.remembered.end() : c.remembered.find(at);
      it != c.remembered.end()) {
    const auto& f = it->second;
    if (c.depth == f.depth || (f.shallower && c.depth < f.depth)) {
      c.offset = f.end;
      c.err = f.err;
      c.hints = f.hints;
      return false;
    }
  }
  const std::size_t peak = c.peakDepth;
  const std::size_t tooDeep = c.tooDeepFailures;
  c.peakDepth = c.depth;
  const bool ok = p(c, out);
  const std::size_t reached = c.peakDepth;
  c.peakDepth = std::max(peak, reached);
  if (!ok && reached >= c.depth + 2) {
    const bool clear = c.tooDeepFailures == tooDeep && reached < c.maxDepth;
    c.remembered.insert_or_assign(at, typename C::RememberedFailure{c.depth, clear, c.offset, c.err, c.hints});
  }
  return ok;
}

// Runs `p` and, on success, goes back: nothing consumed, no hints.
template <class C, class P, class T>
bool lookAhead(C& c, P&& p, T& out) {
  auto m = c.mark();
  if (!p(c, out)) return false;
  c.reset(m);
  c.hints.clear();
  return true;
}

// Succeeds (consuming nothing) exactly when `p` fails; else fails with the next character (or
// the end of input) as unexpected.
template <class C, class P>
bool notFollowedBy(C& c, P&& p) {
  auto m = c.mark();
  Item what = c.atEnd() ? Item::endOfInput() : Item::token(c.input[c.offset]);
  bool ok = p(c);
  c.reset(m);
  if (ok) {
    c.err.setTrivial(m.offset, what);
    return false;
  }
  c.hints.clear();
  return true;
}

namespace detail {
// Drop the latest hint set, or replace it by a single label.
inline void refreshLastHint(Hints& hs, const char32_t* labelOrNull) {
  if (hs.empty()) return;
  if (labelOrNull == nullptr || *labelOrNull == 0) {
    hs.dropFront();
  } else {
    hs.replaceFront(Item::label(labelOrNull));
  }
}
}  // namespace detail

// Names what `p` expects: an empty failure expects the label instead of its own items; an empty
// success's latest hint becomes the label. An empty label hides `p`.
template <class C, class P, class T>
bool label(C& c, const char32_t* name, P&& p, T& out) {
  std::size_t start = c.offset;
  bool hide = name == nullptr || *name == 0;
  if (p(c, out)) {
    if (c.offset == start)
      detail::refreshLastHint(c.hints, name);
    else if (hide)
      detail::refreshLastHint(c.hints, nullptr);
    return true;
  }
  if (c.offset == start && !c.err.fancy) {
    c.err.expected.clear();
    if (!hide) c.expect(Item::label(name));
  }
  return false;
}
template <class C, class P, class T>
bool hidden(C& c, P&& p, T& out) {
  return label(c, nullptr, std::forward<P>(p), out);
}

// `p` or, after an empty failure, nothing: `out` is left as it was.
template <class C, class P, class T>
bool optionalP(C& c, P&& p, std::optional<T>& out) {
  auto m = c.mark();
  c.hints.clear();
  T v{};
  if (p(c, v)) {
    out = std::move(v);
    return true;
  }
  if (c.offset != m.offset) return false;
  c.reset(m);
  Failure<typename C::CustomType> e = std::move(c.err);
  c.hints.clear();
  C::pushHintsOf(c.hints, e, c.offset);
  out.reset();
  return true;
}

// The result of `p`, or `def` when `p` fails in any way (what it consumed is given back).
template <class C, class P, class T>
bool optionalWithDefault(C& c, const T& def, P&& p, T& out) {
  auto m = c.mark();
  c.hints.clear();
  if (p(c, out)) return true;
  c.reset(m);
  Failure<typename C::CustomType> e = std::move(c.err);
  c.hints.clear();
  C::pushHintsOf(c.hints, e, c.offset);
  out = def;
  return true;
}

// Zero or more `p`, collected in order. A failure after consumed input fails the whole.
template <class C, class P, class T>
bool many(C& c, P&& p, std::vector<T>& out) {
  Hints acc;
  c.hints.clear();
  for (;;) {
    std::size_t before = c.offset;
    auto m = c.mark();
    T v{};
    c.hints.clear();
    if (p(c, v)) {
      if (c.offset == before) {
        // An element that consumes nothing would repeat forever; keep its hints and stop.
        acc.append(std::move(c.hints));
        out.push_back(std::move(v));
        c.hints = std::move(acc);
        return true;
      }
      acc = std::move(c.hints);
      out.push_back(std::move(v));
      continue;
    }
    if (c.offset != before) return false;
    c.reset(m);
    Failure<typename C::CustomType> e = std::move(c.err);
    C::pushHintsOf(acc, e, c.offset);
    c.hints = std::move(acc);
    return true;
  }
}

// One or more `p`.
template <class C, class P, class T>
bool some(C& c, P&& p, std::vector<T>& out) {
  T first{};
  c.hints.clear();
  if (!p(c, first)) return false;
  out.push_back(std::move(first));
  Unit u;
  return step(c, [&](C& cc, Unit&) { return many(cc, p, out); }, u);
}

}  // namespace tarvek::michelson::parser::kernel
