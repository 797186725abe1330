#pragma once
// Markdown fragments for contract documentation. A fragment is a rope: concatenation shares
// both sides, fixed pieces are constants, and the text is written out once at the end.
// Arguments are inserted verbatim; only anchor names are escaped, the same way everywhere.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarvek::util {

class MarkdownBuilder {
public:
  MarkdownBuilder() = default;
  MarkdownBuilder(std::string text);                                    // NOLINT: text is Markdown
  MarkdownBuilder(const char* text) : MarkdownBuilder(std::string(text)) {}  // NOLINT
  // A constant piece: the text is not copied and must outlive every use.
  static MarkdownBuilder literal(std::string_view staticText);

  friend MarkdownBuilder operator+(const MarkdownBuilder& a, const MarkdownBuilder& b);
  MarkdownBuilder& operator+=(const MarkdownBuilder& b) { return *this = *this + b; }

  // Length in bytes of the text; 0 for a fragment that renders to the empty text.
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  std::string toText() const;
  void appendTo(std::string& out) const;

  struct Node;

private:
  explicit MarkdownBuilder(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  std::shared_ptr<const Node> node_;
};

// The depth of a header. A forbidden level raises its message as an InternalError when read;
// handing it on, or taking a deeper level of it, does not.
class HeaderLevel {
public:
  explicit HeaderLevel(std::int64_t n) : n_(n) {}
  static HeaderLevel forbidden(std::string message);
  std::int64_t value() const;
  bool isForbidden() const { return forbidden_ != nullptr; }

private:
  std::int64_t n_ = 0;
  std::shared_ptr<const std::string> forbidden_;
  friend HeaderLevel deeperHeaderLevel(const HeaderLevel& l);
};
HeaderLevel deeperHeaderLevel(const HeaderLevel& l);

// The unescaped name of a place in a document.
struct Anchor {
  std::string text;
  friend bool operator==(const Anchor&, const Anchor&) = default;
};
inline Anchor anchorOf(const Anchor& a) { return a; }
inline Anchor anchorOf(std::string_view text) { return Anchor{std::string(text)}; }
// "manual-" followed by the string.
Anchor manualAnchor(std::string_view s);

template <class A>
concept ToAnchor = requires(const A& a) {
  { anchorOf(a) } -> std::same_as<Anchor>;
};

MarkdownBuilder markdownHeader(const HeaderLevel& level, const MarkdownBuilder& title);
MarkdownBuilder markdownBold(const MarkdownBuilder& content);
MarkdownBuilder markdownItalic(const MarkdownBuilder& content);
MarkdownBuilder markdownCode(const MarkdownBuilder& content);
MarkdownBuilder markdownComment(const MarkdownBuilder& content);
MarkdownBuilder markdownLabel(const MarkdownBuilder& label);
MarkdownBuilder markdownLabelledText(const MarkdownBuilder& label, const MarkdownBuilder& text);

MarkdownBuilder escapeAnchor(const Anchor& a);
MarkdownBuilder markdownAnchorTag(const Anchor& a);
MarkdownBuilder markdownContentsEntry(const HeaderLevel& level, const MarkdownBuilder& text,
                                      const Anchor& target);
MarkdownBuilder markdownLink(const MarkdownBuilder& text, const MarkdownBuilder& target);
MarkdownBuilder markdownAnchorLink(const MarkdownBuilder& text, const Anchor& target);
// "---\n\n"
MarkdownBuilder markdownSeparator();
MarkdownBuilder markdownCollapsible(const MarkdownBuilder& title, const MarkdownBuilder& contents);

template <ToAnchor A>
MarkdownBuilder escapeAnchor(const A& a) {
  return escapeAnchor(anchorOf(a));
}
template <ToAnchor A>
MarkdownBuilder markdownAnchorTag(const A& a) {
  return markdownAnchorTag(anchorOf(a));
}
template <ToAnchor A>
MarkdownBuilder markdownContentsEntry(const HeaderLevel& level, const MarkdownBuilder& text,
                                      const A& target) {
  return markdownContentsEntry(level, text, anchorOf(target));
}
template <ToAnchor A>
MarkdownBuilder markdownAnchorLink(const MarkdownBuilder& text, const A& target) {
  return markdownAnchorLink(text, anchorOf(target));
}

}  // namespace tarvek::util
