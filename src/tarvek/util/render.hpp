#pragma once
// The rendering interface shared by everything that prints Michelson, the layouts all printers
// share (instruction lists, braced blocks, bracketed lists, conditional parentheses) and the two
// ways a document becomes text: laid out at 80 columns, or on one line.
//
// A printable type T provides, visible by argument-dependent lookup:
//   Doc toDoc(RenderContext, const T&);
//   bool isPrintable(const T&);          // optional; printable when absent
// Code that composes renderers at run time uses the record `RenderDoc<T>` instead. The generic
// layouts below take any renderer `r` with `r.toDoc(ctx, x)` and `r.isPrintable(x)`, or use
// the type's own functions when no renderer is passed.
#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarvek/util/doc.hpp"

namespace tarvek::util {

// Whether the document being rendered is a part of an enclosing form and must be parenthesised
// when it has two or more non-empty parts.
struct RenderContext {
  bool rcNeedsParens = false;
  friend constexpr bool operator==(RenderContext, RenderContext) = default;
};

inline constexpr RenderContext parensNeeded{true};
inline constexpr RenderContext parensNotNeeded{false};

constexpr bool rcNeedsParens(RenderContext c) { return c.rcNeedsParens; }

// Plain text renders as one text document whatever the context; the empty text is empty.
Doc toDoc(RenderContext, const std::string& t);
Doc toDoc(RenderContext, std::string_view t);

// The context is not looked at.
template <class T>
constexpr T ignoreRenderContext(RenderContext, T x) {
  return x;
}

template <class T>
bool alwaysPrintable(const T&) {
  return true;
}

// The rendering record of T: its two operations, in this order.
template <class T>
struct RenderDoc {
  std::function<Doc(RenderContext, const T&)> toDoc;
  std::function<bool(const T&)> isPrintable = alwaysPrintable<T>;
};

template <class T>
Doc toDoc(const RenderDoc<T>& r, RenderContext c, const T& x) {
  return r.toDoc(c, x);
}

template <class T>
bool isPrintable(const RenderDoc<T>& r, const T& x) {
  return r.isPrintable(x);
}

// A type with its own ADL `toDoc(RenderContext, const T&)`.
template <class T>
concept Renderable = requires(RenderContext c, const T& x) {
  { toDoc(c, x) } -> std::convertible_to<Doc>;
};

namespace detail {
template <class T>
concept HasIsPrintable = requires(const T& x) {
  { isPrintable(x) } -> std::convertible_to<bool>;
};
}  // namespace detail

// The renderer that uses each type's own functions.
struct AdlRender {
  template <Renderable T>
  Doc toDoc(RenderContext c, const T& x) const {
    return callToDoc(c, x);
  }
  template <class T>
  bool isPrintable(const T& x) const {
    if constexpr (detail::HasIsPrintable<T>)
      return callIsPrintable(x);
    else
      return true;
  }

 private:
  template <class T>
  static Doc callToDoc(RenderContext c, const T& x);
  template <class T>
  static bool callIsPrintable(const T& x);
};

}  // namespace tarvek::util

namespace tarvek::util::detail_adl {
template <class T>
Doc toDocAdl(RenderContext c, const T& x) {
  return toDoc(c, x);
}
template <class T>
bool isPrintableAdl(const T& x) {
  return isPrintable(x);
}
}  // namespace tarvek::util::detail_adl

namespace tarvek::util {

template <class T>
Doc AdlRender::callToDoc(RenderContext c, const T& x) {
  return detail_adl::toDocAdl(c, x);
}
template <class T>
bool AdlRender::callIsPrintable(const T& x) {
  return detail_adl::isPrintableAdl(x);
}

// The record of a Renderable type.
template <Renderable T>
RenderDoc<T> renderDocOf() {
  return RenderDoc<T>{[](RenderContext c, const T& x) { return AdlRender{}.toDoc(c, x); },
                      [](const T& x) { return AdlRender{}.isPrintable(x); }};
}

// Anything with `r.toDoc(ctx, x)` and `r.isPrintable(x)` for T.
template <class R, class T>
concept RendererOf = requires(const R& r, RenderContext c, const T& x) {
  { r.toDoc(c, x) } -> std::convertible_to<Doc>;
  { r.isPrintable(x) } -> std::convertible_to<bool>;
};

// ---- shared constant documents ------------------------------------------------------------------

// ", ": a comma and one space.
const Doc& commaSpace();
// "()".
const Doc& emptyParens();
// The empty block "{  }": an opening brace, two spaces, a closing brace.
const Doc& emptyBlock();

// ---- joins --------------------------------------------------------------------------------------

// Right fold with the space join: empty documents vanish with their space.
Doc spaceJoin(const std::vector<Doc>& ds);
// spaceJoin of d and ds, enclosed in "(" ")" when the context asks for it and at least two of
// the parts are non-empty.
Doc joinWithParens(RenderContext c, Doc d, const std::vector<Doc>& ds);
// The same, with the first element of a non-empty list as d.
Doc joinWithParens(RenderContext c, const std::vector<Doc>& parts);
// The name the type printers use for joinWithParens.
inline Doc renderWords(RenderContext c, Doc head, const std::vector<Doc>& rest) {
  return joinWithParens(c, std::move(head), rest);
}
// "(" d ")" when the context asks for it (the empty document gives "()"), else d.
Doc parensIf(RenderContext c, Doc d);
// "(" d softbreak ")" when the context asks for it, else d.
Doc breakableParensIf(RenderContext c, Doc d);

// ---- lists and blocks ---------------------------------------------------------------------------

// The aligned list of the printable items, ";" after every one but the last: grouped lines
// (flat "P; Q; S", or one item per line), or one line when `oneLine`. No items: empty.
template <class R, class Range>
Doc renderOpsList(const R& r, bool oneLine, const Range& xs) {
  std::vector<Doc> docs;
  for (const auto& x : xs)
    if (r.isPrintable(x)) docs.push_back(r.toDoc(parensNotNeeded, x));
  if (docs.empty()) return Doc();
  docs = punctuate(semi(), std::move(docs));
  return align(oneLine ? hsep(docs) : group(vsep(docs)));
}

template <class Range>
Doc renderOpsList(bool oneLine, const Range& xs) {
  return renderOpsList(AdlRender{}, oneLine, xs);
}

// "{ " list " }", or the empty block when the list is empty.
Doc opsBlockOf(Doc list);

template <class R, class Range>
Doc renderOpsBlock(const R& r, bool oneLine, const Range& xs) {
  return opsBlockOf(renderOpsList(r, oneLine, xs));
}

template <class Range>
Doc renderOpsBlock(bool oneLine, const Range& xs) {
  return renderOpsBlock(AdlRender{}, oneLine, xs);
}

// Same as renderOpsBlock; the caller guarantees at least one item.
template <class R, class Range>
Doc renderNonEmptyOpsBlock(const R& r, bool oneLine, const Range& xs) {
  return renderOpsBlock(r, oneLine, xs);
}

template <class Range>
Doc renderNonEmptyOpsBlock(bool oneLine, const Range& xs) {
  return renderOpsBlock(AdlRender{}, oneLine, xs);
}

// "[" items "]" separated by ", ", each item rendered in the caller's context; broken, one item
// per line at the column of "[".
template <class R, class Range>
Doc renderBracketList(const R& r, RenderContext c, const Range& xs) {
  std::vector<Doc> docs;
  for (const auto& x : xs) docs.push_back(r.toDoc(c, x));
  return encloseSep(lbracket(), rbracket(), commaSpace(), docs);
}

template <class Range>
Doc renderBracketList(RenderContext c, const Range& xs) {
  return renderBracketList(AdlRender{}, c, xs);
}

// ---- printing -----------------------------------------------------------------------------------

// Laid out at width 80 with ribbon 1.0, or on one line.
std::string printDocument(bool oneLine, const Doc& d);
void printDocumentBuilder(std::string& out, bool oneLine, const Doc& d);
std::string printDocumentString(bool oneLine, const Doc& d);

// The value's document without parentheses, on one line / laid out at width 80.
template <class R, class T>
void buildRendered(std::string& out, const R& r, const T& x) {
  printDocumentBuilder(out, true, r.toDoc(parensNotNeeded, x));
}
template <Renderable T>
std::string buildRendered(const T& x) {
  std::string out;
  buildRendered(out, AdlRender{}, x);
  return out;
}
template <class R, class T>
void buildRenderedPretty(std::string& out, const R& r, const T& x) {
  printDocumentBuilder(out, false, r.toDoc(parensNotNeeded, x));
}
template <Renderable T>
std::string buildRenderedPretty(const T& x) {
  std::string out;
  buildRenderedPretty(out, AdlRender{}, x);
  return out;
}

// One text document of everything `build(out)` appends (line feeds stay inside the one text).
template <class F>
  requires std::invocable<F&, std::string&>
Doc buildableToDoc(F&& build) {
  std::string s;
  build(s);
  return text(std::move(s));
}
inline Doc buildableToDoc(std::string s) { return text(std::move(s)); }

// A wrapper of one value.
template <class T>
struct Prettier {
  T unPrettier;

  template <class F>
  auto map(F&& f) const -> Prettier<std::invoke_result_t<F&, const T&>> {
    return {f(unPrettier)};
  }
  template <class U>
  Prettier<U> replace(U v) const {
    return {std::move(v)};
  }
  friend bool operator==(const Prettier&, const Prettier&) = default;
};

template <class T>
const T& unPrettier(const Prettier<T>& p) {
  return p.unPrettier;
}

}  // namespace tarvek::util
