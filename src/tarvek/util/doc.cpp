/*
 * Builds reference-counted document trees and lays them out as text, either within a width or on
 * one line. The combinators wrap nodes in new nodes, taking over the children's references through
 * release(), and nothing but the count changes in a node afterwards. Rendering walks the tree with
 * an explicit stack; in the width-bound layout, a group reached in break mode is first measured by
 * fits and then laid out flat or broken. Functions held by column and nesting nodes run during
 * layout, possibly several times for one place, so they should give the same document for the same
 * number.
 */
#include "tarvek/util/doc.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace tarvek::util {

namespace detail {

enum class Kind : uint8_t {
  Text,      // literal text
  Spaces,    // explicit run of spaces
  Line,      // break; flat form is one space or nothing
  Hardline,  // break that cannot be flattened
  FlatAlt,   // a normally, b when flat
  Cat,
  Nest,
  Align,
  Group,
  Column,
  Nesting,
};

struct Node {
  // There is no virtual destructor, so the kind must match the struct that was allocated: destroy
  // and the renderers cast by it.
  explicit Node(Kind k) : kind(k) {}
  // Starts at 1 for the reference that the creator holds.
  std::atomic<uint32_t> rc{1};
  Kind kind;
};

struct TextNode : Node {
  TextNode(std::string s, int w) : Node(Kind::Text), str(std::move(s)), width(w) {}
  std::string str;
  int width;
};

struct IntNode : Node {  // Spaces (count), Line (1: space when flat)
  IntNode(Kind k, int v) : Node(k), value(v) {}
  int value;
};

struct PairNode : Node {  // Cat, FlatAlt
  PairNode(Kind k, Node* x, Node* y) : Node(k), a(x), b(y) {}
  Node* a;
  Node* b;  // may be null for FlatAlt
};

struct UnaryNode : Node {  // Nest, Align, Group
  UnaryNode(Kind k, int v, Node* x) : Node(k), value(v), a(x) {}
  int value;
  Node* a;
};

struct FnNode : Node {  // Column, Nesting
  FnNode(Kind k, DocFn f) : Node(k), fn(std::move(f)) {}
  DocFn fn;
};

namespace {

inline void retain(const Node* n) noexcept {
  // Relaxed order is enough, since the caller's existing reference already keeps the node alive.
  if (n) const_cast<Node*>(n)->rc.fetch_add(1, std::memory_order_relaxed);
}

inline bool dropRef(Node* n) noexcept {
  // Release and acquire order make the other owners' earlier accesses happen before the last owner
  // deletes the node.
  return n->rc.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

// Frees a node whose count reached zero, and every child that reaches zero with it, without
// recursion: long joins and deep nesting must not exhaust the native stack.
void destroy(Node* root) noexcept {
  // Nodes whose count has already reached zero and that still wait to be deleted.
  std::vector<Node*> more;
  Node* n = root;
  for (;;) {
    auto push = [&](Node* c) {
      if (c && dropRef(c)) more.push_back(c);
    };
    // A new kind needs a case here as well as in step, fits and renderOneLineUpTo.
    switch (n->kind) {
      case Kind::Text:
        delete static_cast<TextNode*>(n);
        break;
      case Kind::Spaces:
      case Kind::Line:
      case Kind::Hardline:
        delete static_cast<IntNode*>(n);
        break;
      case Kind::FlatAlt:
      case Kind::Cat: {
        auto* p = static_cast<PairNode*>(n);
        // The children are read and dropped before the node that holds their pointers is deleted.
        push(p->a);
        push(p->b);
        delete p;
        break;
      }
      case Kind::Nest:
      case Kind::Align:
      case Kind::Group: {
        auto* u = static_cast<UnaryNode*>(n);
        push(u->a);
        delete u;
        break;
      }
      case Kind::Column:
      case Kind::Nesting:
        // Documents captured by the function, as in width, give up their references when it is
        // destroyed.
        delete static_cast<FnNode*>(n);
        break;
    }
    if (more.empty()) return;
    n = more.back();
    more.pop_back();
  }
}

inline void releaseNode(Node* n) noexcept {
  if (n && dropRef(n)) destroy(n);
}

}  // namespace
}  // namespace detail

using detail::Kind;
using detail::Node;

Doc::Doc(const Doc& o) noexcept : node_(o.node_) { detail::retain(node_); }

Doc& Doc::operator=(const Doc& o) noexcept {
  // Equal nodes, self-assignment included, leave the count alone.
  if (node_ != o.node_) {
    detail::retain(o.node_);
    detail::releaseNode(node_);
    node_ = o.node_;
  }
  return *this;
}

Doc& Doc::operator=(Doc&& o) noexcept {
  // Compares addresses, not nodes: two Docs sharing a node hold a reference each, so one must
  // still be dropped. A self-move without this test would lose the node.
  if (this != &o) {
    detail::releaseNode(node_);
    node_ = o.node_;
    o.node_ = nullptr;
  }
  return *this;
}

Doc::~Doc() { detail::releaseNode(node_); }

namespace {

Doc makeUnary(Kind k, int v, Doc d) {
  // An empty document stays unwrapped, so a unary node has a child; fits follows that pointer
  // without a null check.
  if (d.isEmpty()) return d;
  return Doc(new detail::UnaryNode(k, v, d.release()));
}

Doc makeText(std::string s) {
  if (s.empty()) return Doc();
  // Measured in a statement of its own, because s is moved from in the next one and the evaluation
  // order of arguments is not fixed.
  int w = codePointWidth(s);
  return Doc(new detail::TextNode(std::move(s), w));
}

}  // namespace

int codePointWidth(std::string_view s) noexcept {
  int w = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" is C3 A9 and counts as
  // 1, so layout columns are code points, not bytes.
  for (unsigned char c : s) w += (c & 0xC0) != 0x80;
  return w;
}

// ---- primitives --------------------------------------------------------------------------------

Doc empty() { return Doc(); }
Doc text(std::string_view s) { return makeText(std::string(s)); }
Doc text(const char* s) { return makeText(std::string(s)); }
Doc text(std::string&& s) { return makeText(std::move(s)); }

// Encodes one code point as UTF-8 in one to four bytes. U+00E9 takes the second branch: 0xC0 | 3 =
// C3, then 0x80 | 0x29 = A9.
Doc character(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return makeText(std::move(s));
}

Doc spaces(int n) {
  // Keeps negative counts out of the nodes, since the renderer casts the count to size_t.
  if (n <= 0) return Doc();
  return Doc(new detail::IntNode(Kind::Spaces, n));
}

Doc line() {
  // One shared node serves all callers; the static Doc keeps a reference, so its count does not
  // reach zero while copies come and go. The other constant breaks work the same way.
  static const Doc d(new detail::IntNode(Kind::Line, 1));
  return d;
}
Doc linebreak() {
  static const Doc d(new detail::IntNode(Kind::Line, 0));
  return d;
}
Doc hardline() {
  static const Doc d(new detail::IntNode(Kind::Hardline, 0));
  return d;
}
Doc softline() {
  // The group holds nothing but the line, so each softline decides by itself whether to break.
  // That is how fillSep puts as many items on a line as fit.
  static const Doc d = group(line());
  return d;
}
Doc softbreak() {
  static const Doc d = group(linebreak());
  return d;
}

Doc flatAlt(Doc broken, Doc flat) {
  // One side alone may be empty, which leaves a null pointer in the node; the renderers skip it
  // when that side is chosen.
  if (broken.isEmpty() && flat.isEmpty()) return Doc();
  return Doc(new detail::PairNode(Kind::FlatAlt, broken.release(), flat.release()));
}

Doc group(Doc d) { return makeUnary(Kind::Group, 0, std::move(d)); }
Doc nest(int i, Doc d) { return makeUnary(Kind::Nest, i, std::move(d)); }
Doc align(Doc d) { return makeUnary(Kind::Align, 0, std::move(d)); }
// align fixes the indentation at the current column and nest then adds i, so the first line stays
// put and later lines move.
Doc hang(int i, Doc d) { return align(nest(i, std::move(d))); }
Doc indent(int i, Doc d) {
  if (d.isEmpty()) return d;
  // At column 2 with i = 4, the spaces bring the first line to column 6, and hang indents later
  // lines to 2 + 4 = 6.
  return hang(i, spaces(i) + std::move(d));
}

Doc column(DocFn f) { return Doc(new detail::FnNode(Kind::Column, std::move(f))); }
Doc nesting(DocFn f) { return Doc(new detail::FnNode(Kind::Nesting, std::move(f))); }

Doc width(Doc d, DocFn f) {
  // Shared because both closures need f, and the outer one may run more than once, when measuring
  // and again when printing.
  auto fp = std::make_shared<const DocFn>(std::move(f));
  return column([d = std::move(d), fp](int k1) {
    // Brackets d between two column readings: starting at 3 and ending at 10 passes 7 to f. If d
    // spans lines, k2 is the column on its last line.
    return d + column([k1, fp](int k2) { return (*fp)(k2 - k1); });
  });
}

Doc fill(int n, Doc d) {
  // With n = 8, a document 3 wide gets 5 spaces; one of 8 or more gets none.
  return width(std::move(d), [n](int w) { return w >= n ? Doc() : spaces(n - w); });
}

Doc fillBreak(int n, Doc d) {
  // Unlike fill, a document wider than n is followed by a line break indented n beyond the current
  // nesting. At exactly n, spaces(0) adds nothing.
  return width(std::move(d), [n](int w) { return w > n ? nest(n, linebreak()) : spaces(n - w); });
}

// ---- joins --------------------------------------------------------------------------------------

Doc operator+(Doc a, Doc b) {
  // Returning the other side keeps null children out of Cat nodes, which fits relies on.
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return Doc(new detail::PairNode(Kind::Cat, a.release(), b.release()));
}

Doc& operator+=(Doc& a, Doc b) {
  a = std::move(a) + std::move(b);
  return a;
}

namespace {
inline Doc joinWith(Doc a, const Doc& mid, Doc b) {
  // An empty side also drops the separator, so empty documents leave no stray blanks or breaks.
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return std::move(a) + (mid + std::move(b));
}
}  // namespace

Doc catSpace(Doc a, Doc b) { return joinWith(std::move(a), space(), std::move(b)); }
Doc catLine(Doc a, Doc b) { return joinWith(std::move(a), line(), std::move(b)); }
Doc catBreak(Doc a, Doc b) { return joinWith(std::move(a), linebreak(), std::move(b)); }
Doc catSoftline(Doc a, Doc b) { return joinWith(std::move(a), softline(), std::move(b)); }
Doc catSoftbreak(Doc a, Doc b) { return joinWith(std::move(a), softbreak(), std::move(b)); }

Doc foldDocs(const std::vector<Doc>& ds, Doc (*join)(Doc, Doc)) {
  if (ds.empty()) return Doc();
  Doc acc = ds.back();
  // Folds from the right: for three documents, acc starts as ds[2], then takes in ds[1] and ds[0].
  // The test before the decrement ends the loop after index 0 without wrapping the unsigned
  // counter.
  for (size_t i = ds.size() - 1; i-- > 0;) acc = join(ds[i], std::move(acc));
  return acc;
}

Doc hsep(const std::vector<Doc>& ds) { return foldDocs(ds, catSpace); }
Doc vsep(const std::vector<Doc>& ds) { return foldDocs(ds, catLine); }
Doc fillSep(const std::vector<Doc>& ds) { return foldDocs(ds, catSoftline); }
Doc sep(const std::vector<Doc>& ds) { return group(vsep(ds)); }
Doc hcat(const std::vector<Doc>& ds) { return foldDocs(ds, operator+); }
Doc vcat(const std::vector<Doc>& ds) { return foldDocs(ds, catBreak); }
Doc fillCat(const std::vector<Doc>& ds) { return foldDocs(ds, catSoftbreak); }
Doc cat(const std::vector<Doc>& ds) { return group(vcat(ds)); }

std::vector<Doc> punctuate(const Doc& p, std::vector<Doc> ds) {
  // The last document gets no p. Writing i + 1 < size instead of i < size - 1 avoids unsigned
  // wraparound for an empty vector.
  for (size_t i = 0; i + 1 < ds.size(); ++i) ds[i] = std::move(ds[i]) + p;
  return ds;
}

Doc encloseSep(Doc l, Doc r, Doc s, const std::vector<Doc>& ds) {
  if (ds.empty()) return std::move(l) + std::move(r);
  if (ds.size() == 1) return std::move(l) + (ds[0] + std::move(r));
  std::vector<Doc> items;
  items.reserve(ds.size());
  // Separators lead the items, giving "[a", ",b", ",c" and a final "]". Flat, this prints
  // "[a,b,c]"; broken, align puts every item under the opening bracket.
  items.push_back(l + ds[0]);
  for (size_t i = 1; i < ds.size(); ++i) items.push_back(s + ds[i]);
  return align(cat(items) + std::move(r));
}

Doc list(const std::vector<Doc>& ds) { return encloseSep(lbracket(), rbracket(), comma(), ds); }
Doc tupled(const std::vector<Doc>& ds) { return encloseSep(lparen(), rparen(), comma(), ds); }
Doc semiBraces(const std::vector<Doc>& ds) { return encloseSep(lbrace(), rbrace(), semi(), ds); }

Doc enclose(Doc l, Doc r, Doc d) { return std::move(l) + (std::move(d) + std::move(r)); }
Doc parens(Doc d) { return enclose(lparen(), rparen(), std::move(d)); }
Doc brackets(Doc d) { return enclose(lbracket(), rbracket(), std::move(d)); }
Doc braces(Doc d) { return enclose(lbrace(), rbrace(), std::move(d)); }
Doc angles(Doc d) { return enclose(langle(), rangle(), std::move(d)); }
Doc squotes(Doc d) { return enclose(squote(), squote(), std::move(d)); }
Doc dquotes(Doc d) { return enclose(dquote(), dquote(), std::move(d)); }

#define TARVEK_DOC_CONST(name, str) \
  const Doc& name() {               \
    static const Doc d = text(str); \
    return d;                       \
  }
TARVEK_DOC_CONST(lparen, "(")
TARVEK_DOC_CONST(rparen, ")")
TARVEK_DOC_CONST(lbracket, "[")
TARVEK_DOC_CONST(rbracket, "]")
TARVEK_DOC_CONST(lbrace, "{")
TARVEK_DOC_CONST(rbrace, "}")
TARVEK_DOC_CONST(langle, "<")
TARVEK_DOC_CONST(rangle, ">")
TARVEK_DOC_CONST(squote, "'")
TARVEK_DOC_CONST(dquote, "\"")
TARVEK_DOC_CONST(semi, ";")
TARVEK_DOC_CONST(colon, ":")
TARVEK_DOC_CONST(comma, ",")
TARVEK_DOC_CONST(space, " ")
TARVEK_DOC_CONST(dot, ".")
TARVEK_DOC_CONST(backslash, "\\")
TARVEK_DOC_CONST(equals, "=")
#undef TARVEK_DOC_CONST

// ---- rendering ----------------------------------------------------------------------------------

namespace {

// Pending work: a node with the indentation for its line breaks and the mode chosen by the
// enclosing group. The node is borrowed, so the root document or one of the made lists must keep
// it alive.
struct Item {
  int indent;
  bool flat;
  const Node* node;
};

// The layout engine: Leijen's `best` with an explicit work stack. A group in break mode is laid
// out flat when its flat form, followed by the pending items up to the first line break they
// print, fits in the remaining width.
class PrettyRenderer {
 public:
  PrettyRenderer(std::string& out, int width, double ribbon, std::size_t limit = std::numeric_limits<std::size_t>::max())
      : out_(out), width_(width), limit_(limit) {
    // The ribbon is the share of the width that text may fill beyond the indentation: width 80
    // with ribbon 0.4 gives 32. The result is clamped to 0..width.
    long r = std::lround(static_cast<double>(width) * ribbon);
    ribbon_ = static_cast<int>(std::max(0L, std::min(static_cast<long>(width), r)));
  }

  void run(const Node* root) {
    if (!root) return;
    stack_.push_back({0, false, root});
    // Tested between steps, so a text node is written whole and the output may end up longer than
    // the limit.
    while (!stack_.empty() && out_.size() <= limit_) {
      Item it = stack_.back();
      stack_.pop_back();
      step(it);
    }
  }

 private:
  void newline(int i) {
    out_ += '\n';
    if (i > 0) out_.append(static_cast<size_t>(i), ' ');
    col_ = i;
    // Remembered because the ribbon is measured from the current line's indentation.
    lineIndent_ = i;
  }

  void push(int indent, bool flat, const Node* n) {
    if (n) stack_.push_back({indent, flat, n});
  }

  // Documents made by column/nesting functions live until the end of the run.
  const Node* keep(Doc d) {
    // Read before d is moved away. The pointer stays valid, as moving a Doc hands over its
    // reference and leaves the node where it is.
    const Node* n = d.node();
    if (n) made_.push_back(std::move(d));
    return n;
  }

  void step(const Item& it) {
    const Node* n = it.node;
    switch (n->kind) {
      case Kind::Text: {
        auto* t = static_cast<const detail::TextNode*>(n);
        out_ += t->str;
        col_ += t->width;
        break;
      }
      case Kind::Spaces: {
        int c = static_cast<const detail::IntNode*>(n)->value;
        out_.append(static_cast<size_t>(c), ' ');
        col_ += c;
        break;
      }
      case Kind::Line:
        if (it.flat) {
          if (static_cast<const detail::IntNode*>(n)->value) {
            out_ += ' ';
            ++col_;
          }
        } else {
          newline(it.indent);
        }
        break;
      case Kind::Hardline:
        newline(it.indent);
        break;
      case Kind::FlatAlt: {
        auto* p = static_cast<const detail::PairNode*>(n);
        push(it.indent, it.flat, it.flat ? p->b : p->a);
        break;
      }
      case Kind::Cat: {
        auto* p = static_cast<const detail::PairNode*>(n);
        // The stack is last in, first out, so b is pushed first to be printed after a.
        push(it.indent, it.flat, p->b);
        push(it.indent, it.flat, p->a);
        break;
      }
      case Kind::Nest: {
        auto* u = static_cast<const detail::UnaryNode*>(n);
        push(it.indent + u->value, it.flat, u->a);
        break;
      }
      case Kind::Align:
        // Replaces the inherited indentation with the current column.
        push(col_, it.flat, static_cast<const detail::UnaryNode*>(n)->a);
        break;
      case Kind::Group: {
        const Node* d = static_cast<const detail::UnaryNode*>(n)->a;
        if (it.flat) {
          // The enclosing group was already measured with this one inside it, so no new test is
          // needed.
          push(it.indent, true, d);
        } else {
          // The tighter of page and ribbon wins: with width 80, ribbon 32, line indentation 10 and
          // column 30, the limits are 50 and 12, so 12 columns remain.
          int avail = std::min(width_ - col_, ribbon_ - col_ + lineIndent_);
          // The group's own item is already off the stack, so fits sees exactly what follows it.
          push(it.indent, fits(avail, Item{it.indent, true, d}), d);
        }
        break;
      }
      case Kind::Column:
        push(it.indent, it.flat, keep(static_cast<const detail::FnNode*>(n)->fn(col_)));
        break;
      case Kind::Nesting:
        push(it.indent, it.flat, keep(static_cast<const detail::FnNode*>(n)->fn(it.indent)));
        break;
    }
  }

  // Whether `first` and then the pending stack, up to the first line break, fit in `w` columns.
  // Pending groups are taken broken: their first line is never longer than their flat form's.
  bool fits(int w, Item first) {
    // The line is already too long, so even a group that prints nothing is laid out broken.
    if (w < 0) return false;
    // Both buffers are reused between calls. Documents made by the previous test can be freed now
    // that no scratch item points to them.
    scratch_.clear();
    scratchMade_.clear();
    scratch_.push_back(first);
    // Walks the real stack from the top down by index, leaving it unchanged for the layout that
    // follows.
    size_t pending = stack_.size();
    // Kept beside w because Align and Column need the absolute column, not the room left.
    int col = col_;
    for (;;) {
      if (scratch_.empty()) {
        if (pending == 0) return true;
        scratch_.push_back(stack_[--pending]);
      }
      Item it = scratch_.back();
      scratch_.pop_back();
      const Node* n = it.node;
      switch (n->kind) {
        case Kind::Text: {
          int tw = static_cast<const detail::TextNode*>(n)->width;
          w -= tw;
          col += tw;
          if (w < 0) return false;
          break;
        }
        case Kind::Spaces: {
          int c = static_cast<const detail::IntNode*>(n)->value;
          w -= c;
          col += c;
          if (w < 0) return false;
          break;
        }
        case Kind::Line:
          // A line in break mode can come only from the pending items here, so the whole flat
          // group and the text after it have fitted.
          if (!it.flat) return true;
          if (static_cast<const detail::IntNode*>(n)->value) {
            --w;
            ++col;
            if (w < 0) return false;
          }
          break;
        case Kind::Hardline:
          // Inside the candidate group a hard line break rules out the flat form; among pending
          // items it ends the line, so the test succeeds.
          return !it.flat;
        case Kind::FlatAlt: {
          auto* p = static_cast<const detail::PairNode*>(n);
          const Node* c = it.flat ? p->b : p->a;
          if (c) scratch_.push_back({it.indent, it.flat, c});
          break;
        }
        case Kind::Cat: {
          auto* p = static_cast<const detail::PairNode*>(n);
          scratch_.push_back({it.indent, it.flat, p->b});
          scratch_.push_back({it.indent, it.flat, p->a});
          break;
        }
        case Kind::Nest: {
          auto* u = static_cast<const detail::UnaryNode*>(n);
          scratch_.push_back({it.indent + u->value, it.flat, u->a});
          break;
        }
        case Kind::Align:
          scratch_.push_back({col, it.flat, static_cast<const detail::UnaryNode*>(n)->a});
          break;
        case Kind::Group:
          scratch_.push_back({it.indent, it.flat, static_cast<const detail::UnaryNode*>(n)->a});
          break;
        case Kind::Column:
        case Kind::Nesting: {
          auto* f = static_cast<const detail::FnNode*>(n);
          Doc d = f->fn(n->kind == Kind::Column ? col : it.indent);
          if (const Node* c = d.node()) {
            // Keeps the new document alive past this block, since the scratch item holds a bare
            // pointer.
            scratchMade_.push_back(std::move(d));
            scratch_.push_back({it.indent, it.flat, c});
          }
          break;
        }
      }
    }
  }

  std::string& out_;
  int width_;
  std::size_t limit_;  // the layout stops once the output holds more
  int ribbon_;
  // Counts from 0 whatever the output string already holds.
  int col_ = 0;
  int lineIndent_ = 0;
  std::vector<Item> stack_;
  std::vector<Item> scratch_;
  // Holds documents that stack_ items point into, so it is not cleared during a run, unlike
  // scratchMade_.
  std::vector<Doc> made_;
  std::vector<Doc> scratchMade_;
};

}  // namespace

void renderPrettyTo(std::string& out, const Doc& d, int width, double ribbon) {
  PrettyRenderer(out, width, ribbon).run(d.node());
}

std::string renderPretty(const Doc& d, int width, double ribbon) {
  std::string out;
  renderPrettyTo(out, d, width, ribbon);
  return out;
}

std::string renderPrettyPrefix(const Doc& d, std::size_t limit, int width, double ribbon) {
  std::string out;
  PrettyRenderer(out, width, ribbon, limit).run(d.node());
  return out;
}

namespace {
// Writes the one-line text of d until `out` holds more than `limit` bytes.
void renderOneLineUpTo(std::string& out, const Doc& d, std::size_t limit) {
  if (d.isEmpty()) return;
  std::vector<const Node*> stack{d.node()};
  std::vector<Doc> made;
  // Tracked for column functions alone, as nothing here depends on a width.
  int col = 0;
  auto push = [&](const Node* n) {
    if (n) stack.push_back(n);
  };
  while (!stack.empty() && out.size() <= limit) {
    const Node* n = stack.back();
    stack.pop_back();
    switch (n->kind) {
      case Kind::Text: {
        auto* t = static_cast<const detail::TextNode*>(n);
        // Takes at most one byte past the limit: with limit 5 and 3 bytes written, up to 3 more
        // are added. The size then exceeds the limit, which ends the loop and lets a caller see
        // that the limit was passed.
        out.append(t->str, 0, std::min(t->str.size(), limit + 1 - out.size()));
        col += t->width;
        break;
      }
      case Kind::Spaces:
      case Kind::Hardline:
        break;
      case Kind::Line:
        if (static_cast<const detail::IntNode*>(n)->value) {
          out += ' ';
          ++col;
        }
        break;
      case Kind::FlatAlt:
        // One-line text is flat throughout, so the broken alternative is not visited.
        push(static_cast<const detail::PairNode*>(n)->b);
        break;
      case Kind::Cat: {
        auto* p = static_cast<const detail::PairNode*>(n);
        push(p->b);
        push(p->a);
        break;
      }
      case Kind::Nest:
      case Kind::Align:
      case Kind::Group:
        push(static_cast<const detail::UnaryNode*>(n)->a);
        break;
      case Kind::Column:
      case Kind::Nesting: {
        auto* f = static_cast<const detail::FnNode*>(n);
        // Indentation plays no part on a single line, so nesting functions receive 0.
        Doc r = f->fn(n->kind == Kind::Column ? col : 0);
        if (const Node* c = r.node()) {
          made.push_back(std::move(r));
          stack.push_back(c);
        }
        break;
      }
    }
  }
}
}  // namespace

void renderOneLineTo(std::string& out, const Doc& d) {
  // One below the maximum, so that limit + 1 in the text case does not wrap to 0.
  renderOneLineUpTo(out, d, std::numeric_limits<std::size_t>::max() - 1);
}

std::string renderOneLine(const Doc& d) {
  std::string out;
  renderOneLineTo(out, d);
  return out;
}

std::string renderOneLinePrefix(const Doc& d, std::size_t limit) {
  std::string out;
  renderOneLineUpTo(out, d, limit);
  return out;
}

}  // namespace tarvek::util
