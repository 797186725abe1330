/*
 * Builds Markdown as a tree of shared fragments and writes it out in one pass. A null node stands
 * for the empty text, and joining never creates an inner node with an empty side, so an inner node
 * has both children. Each node carries its total length, so appendTo can reserve its output once.
 * The helpers wrap their arguments in constant pieces. Those that read a HeaderLevel raise on a
 * forbidden one, and anchor names go through escapeAnchor in tags and links alike, so the two
 * spellings match.
 */
#include "tarvek/util/markdown.hpp"

#include <vector>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::util {

// A leaf holds a constant piece or an owned text; an inner node joins two fragments.
struct MarkdownBuilder::Node {
  std::string_view piece;  // leaves: the text (into `owned` for owned ones)
  std::string owned;
  std::shared_ptr<const Node> left, right;
  std::size_t size = 0;

  Node() = default;
  // A copy's piece would still point into the original's owned text, so copying is ruled out.
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // Iterative: a fragment built by many appends is a deep chain.
  ~Node() {
    std::vector<std::shared_ptr<const Node>> todo;
    auto take = [&](std::shared_ptr<const Node>& p) {
      // Only a child with no other owner is queued for dismantling; for a shared one, just this
      // reference is dropped.
      if (p && p.use_count() == 1) todo.push_back(std::move(p));
      p.reset();
    };
    take(left);
    take(right);
    while (!todo.empty()) {
      std::shared_ptr<const Node> n = std::move(todo.back());
      todo.pop_back();
      // The cast is valid because nodes are created as non-const objects, and n is the last owner
      // here. Once its children are taken, n's own destructor finds nothing to descend into.
      auto& m = const_cast<Node&>(*n);
      take(m.left);
      take(m.right);
    }
  }
};

MarkdownBuilder::MarkdownBuilder(std::string text) {
  if (text.empty()) return;
  auto n = std::make_shared<Node>();
  n->owned = std::move(text);
  // The view is set only after the move: a short string keeps its characters inside the string
  // object, so a view of the parameter would dangle.
  n->piece = n->owned;
  n->size = n->owned.size();
  node_ = std::move(n);
}

MarkdownBuilder MarkdownBuilder::literal(std::string_view staticText) {
  if (staticText.empty()) return {};
  auto n = std::make_shared<Node>();
  n->piece = staticText;
  n->size = staticText.size();
  return MarkdownBuilder(std::shared_ptr<const Node>(std::move(n)));
}

MarkdownBuilder operator+(const MarkdownBuilder& a, const MarkdownBuilder& b) {
  // Returning the other side keeps empty fragments out of the tree, which appendTo relies on when
  // it tests only the left child.
  if (!a.node_) return b;
  if (!b.node_) return a;
  auto n = std::make_shared<MarkdownBuilder::Node>();
  n->left = a.node_;
  n->right = b.node_;
  n->size = a.node_->size + b.node_->size;
  return MarkdownBuilder(std::shared_ptr<const MarkdownBuilder::Node>(std::move(n)));
}

std::size_t MarkdownBuilder::size() const { return node_ ? node_->size : 0; }

void MarkdownBuilder::appendTo(std::string& out) const {
  out.reserve(out.size() + size());
  // An explicit stack replaces recursion, since a chain of many appends can be deeper than the
  // thread stack allows.
  std::vector<const Node*> todo;
  if (node_) todo.push_back(node_.get());
  while (!todo.empty()) {
    const Node* n = todo.back();
    todo.pop_back();
    if (n->left) {
      // The right side is pushed first so that the left one is popped, and written, first.
      todo.push_back(n->right.get());
      todo.push_back(n->left.get());
    } else {
      out += n->piece;
    }
  }
}

std::string MarkdownBuilder::toText() const {
  std::string out;
  appendTo(out);
  return out;
}

// ---- header levels ----

HeaderLevel HeaderLevel::forbidden(std::string message) {
  HeaderLevel l(0);
  l.forbidden_ = std::make_shared<const std::string>(std::move(message));
  return l;
}

std::int64_t HeaderLevel::value() const {
  if (forbidden_) internalError(*forbidden_);
  return n_;
}

HeaderLevel deeperHeaderLevel(const HeaderLevel& l) {
  HeaderLevel d = l;
  // A forbidden level is passed on with its message, and its number is left alone because value()
  // raises before reading it.
  if (!d.forbidden_) d.n_ = l.n_ + 1;
  return d;
}

// ---- builders ----

namespace {

// For string literals only: the fragment keeps a view, and a literal's static storage outlives it.
MarkdownBuilder lit(std::string_view s) { return MarkdownBuilder::literal(s); }

// n copies of a constant piece; nothing for n <= 0.
MarkdownBuilder repeated(std::int64_t n, std::string_view piece) {
  MarkdownBuilder out;
  for (std::int64_t i = 0; i < n; ++i) out += lit(piece);
  return out;
}

// The word that replaces a punctuation character in an anchor name, or null when the character has
// none.
const char* anchorEscape(char32_t c) {
  switch (c) {
    case U'#': return "hash";
    case U'(': return "lparen";
    case U')': return "rparen";
    case U',': return "comma";
    case U':': return "colon";
    case U';': return "semicolon";
    case U'[': return "lbracket";
    case U']': return "rbracket";
    case U'{': return "lbrace";
    case U'}': return "rbrace";
    default: return nullptr;
  }
}

}  // namespace

Anchor manualAnchor(std::string_view s) { return Anchor{"manual-" + std::string(s)}; }

MarkdownBuilder markdownHeader(const HeaderLevel& level, const MarkdownBuilder& title) {
  // Level 3 gives "### title" and a blank line; a level of 0 or less gives no marks, only the
  // space and the title.
  return repeated(level.value(), "#") + lit(" ") + title + lit("\n\n");
}

MarkdownBuilder markdownBold(const MarkdownBuilder& content) {
  return lit("**") + content + lit("**");
}
MarkdownBuilder markdownItalic(const MarkdownBuilder& content) {
  return lit("*") + content + lit("*");
}
MarkdownBuilder markdownCode(const MarkdownBuilder& content) {
  return lit("`") + content + lit("`");
}
MarkdownBuilder markdownComment(const MarkdownBuilder& content) {
  return lit("<!---\n") + content + lit("\n-->");
}
MarkdownBuilder markdownLabel(const MarkdownBuilder& label) {
  return lit("**") + label + lit(":") + lit("**");
}
MarkdownBuilder markdownLabelledText(const MarkdownBuilder& label, const MarkdownBuilder& text) {
  return markdownLabel(label) + lit(" ") + text;
}

MarkdownBuilder escapeAnchor(const Anchor& a) {
  std::string out;
  // Goes by code point, so a non-ASCII character becomes one "c" plus its decimal number. For
  // example, "f(x) é" becomes "flparenxrparen-c233".
  for (char32_t c : decodeUtf8(a.text)) {
    if (c == U' ') out += '-';
    else if (const char* e = anchorEscape(c)) out += e;
    else if (c < 0x80) out += static_cast<char>(c);
    else out += "c" + std::to_string(static_cast<std::uint32_t>(c));
  }
  return MarkdownBuilder(std::move(out));
}

MarkdownBuilder markdownAnchorTag(const Anchor& a) {
  return lit("<a name=\"") + escapeAnchor(a) + lit("\"></a>\n\n");
}

MarkdownBuilder markdownContentsEntry(const HeaderLevel& level, const MarkdownBuilder& text,
                                      const Anchor& target) {
  std::int64_t n = level.value();
  // Levels up to 2 sit at the left margin and each deeper one adds two spaces, so level 4 is
  // indented by four.
  return repeated(n > 2 ? n - 2 : 0, "  ") + lit("- ") + lit("[") + text + lit("](") + lit("#") +
         escapeAnchor(target) + lit(")") + lit("\n");
}

MarkdownBuilder markdownLink(const MarkdownBuilder& text, const MarkdownBuilder& target) {
  return lit("[") + text + lit("](") + target + lit(")");
}

MarkdownBuilder markdownAnchorLink(const MarkdownBuilder& text, const Anchor& target) {
  return markdownLink(text, lit("#") + escapeAnchor(target));
}

MarkdownBuilder markdownSeparator() { return lit("---\n\n"); }

MarkdownBuilder markdownCollapsible(const MarkdownBuilder& title, const MarkdownBuilder& contents) {
  // No line feed follows the closing tag, unlike after a header or a separator, so the caller adds
  // one if more text comes next.
  return lit("<p>") + lit("\n") + lit("<details>") + lit("\n") + lit("  <summary>") + lit("<b>") +
         title + lit("</b>") + lit("</summary>") + lit("\n") + contents + lit("\n") +
         lit("</details>") + lit("\n") + lit("</p>");
}

}  // namespace tarvek::util
