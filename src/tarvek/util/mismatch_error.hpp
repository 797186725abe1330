#pragma once
// Expected-versus-actual reports. Two values that each print on one line show as
//   Expected: <e>
//   Actual:   <a>
// and when either spans several lines a line difference of the two renderings follows
// ("Mismatch:", "  --- expected +++ actual", then "- ", "+ " and "  " lines).
#include <array>
#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarvek/util/doc.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::util {

template <class E>
struct MismatchError {
  E meExpected;
  E meActual;

  // Expected compared first; actual only when the expected values are equal.
  friend bool operator==(const MismatchError&, const MismatchError&) = default;

  // The two values, expected first.
  std::array<E, 2> elems() const { return {meExpected, meActual}; }
};

template <class E>
MismatchError<E> MkMismatchError(E expected, E actual) {
  return MismatchError<E>{std::move(expected), std::move(actual)};
}

// The mismatch of the two images, the expected one computed first.
template <class F, class E>
auto fmap(F&& f, const MismatchError<E>& m) -> MismatchError<std::invoke_result_t<F&, const E&>> {
  auto e = f(m.meExpected);
  auto a = f(m.meActual);
  return {std::move(e), std::move(a)};
}

// ---- documents, from the element documents ------------------------------------------------------

// "Expected:" and "Actual:" padded to 9, then the aligned value documents, on two lines.
Doc renderExpectedActualDocs(Doc expected, Doc actual);
// The two labelled lines, then the difference block when either prints on several lines.
Doc renderMismatchDiffDocs(Doc expected, Doc actual);
// The line difference of the two printed documents (laid out at width 80 on their own).
Doc renderLineDiff(const Doc& expected, const Doc& actual);
// The labelled inline lists, then the difference of the vertical forms when needed.
Doc buildListMismatchDocs(const std::vector<Doc>& expected, const std::vector<Doc>& actual);
// "[a, b]" as one group, broken one element per line.
Doc renderListInline(const std::vector<Doc>& ds);
// "[ a" / ", b" / "]", one element per line.
Doc renderListVertical(const std::vector<Doc>& ds);
// Equal after trimming whitespace (space, U+0009..U+000D, U+00A0 and the space separators).
bool linesMatch(std::string_view x, std::string_view y);

// One step of a line difference.
struct DiffItem {
  enum Kind { First, Second, Both } kind;
  std::string_view first;   // the expected line (First, Both)
  std::string_view second;  // the actual line (Second, Both)
};
// Shortest edit script of xs against ys under linesMatch, in the greedy O(ND) order.
std::vector<DiffItem> diffLines(const std::vector<std::string_view>& xs,
                                const std::vector<std::string_view>& ys);

// ---- generic entry points -----------------------------------------------------------------------

namespace detail {
template <class F, class E>
concept ElemToDoc = requires(const F& f, RenderContext c, const E& x) {
  { f(c, x) } -> std::convertible_to<Doc>;
};
template <class E>
auto adlToDoc() {
  return [](RenderContext c, const E& x) { return AdlRender{}.toDoc(c, x); };
}
}  // namespace detail

template <class E, detail::ElemToDoc<E> F>
Doc renderExpectedActual(const F& toDocE, const E& expected, const E& actual) {
  Doc e = toDocE(parensNotNeeded, expected);
  Doc a = toDocE(parensNotNeeded, actual);
  return renderExpectedActualDocs(std::move(e), std::move(a));
}

template <class E, detail::ElemToDoc<E> F>
Doc renderMismatchDiff(const F& toDocE, const MismatchError<E>& m) {
  Doc e = toDocE(parensNotNeeded, m.meExpected);
  Doc a = toDocE(parensNotNeeded, m.meActual);
  return renderMismatchDiffDocs(std::move(e), std::move(a));
}

// The names the error printers use: renderMismatchDiff of the two values.
template <class E, detail::ElemToDoc<E> F>
Doc renderMismatchError(const F& toDocE, const E& expected, const E& actual) {
  return renderMismatchDiffDocs(toDocE(parensNotNeeded, expected), toDocE(parensNotNeeded, actual));
}
template <class E, detail::ElemToDoc<E> F>
Doc renderMismatch(const F& toDocE, const E& expected, const E& actual) {
  return renderMismatchError(toDocE, expected, actual);
}

template <Renderable E>
Doc renderMismatchDiff(const MismatchError<E>& m) {
  return renderMismatchDiff(detail::adlToDoc<E>(), m);
}

// The renderer form; the context is ignored.
template <class E, RendererOf<E> R>
Doc renderMismatchDiff(const R& r, RenderContext, const MismatchError<E>& m) {
  return renderMismatchDiff([&r](RenderContext c, const E& x) { return r.toDoc(c, x); }, m);
}

template <class E, detail::ElemToDoc<E> F>
Doc buildListMismatch(const F& toDocE, const std::vector<E>& expected,
                      const std::vector<E>& actual) {
  std::vector<Doc> e, a;
  e.reserve(expected.size());
  a.reserve(actual.size());
  for (const auto& x : expected) e.push_back(toDocE(parensNotNeeded, x));
  for (const auto& x : actual) a.push_back(toDocE(parensNotNeeded, x));
  return buildListMismatchDocs(e, a);
}

template <Renderable E>
Doc buildListMismatch(const std::vector<E>& expected, const std::vector<E>& actual) {
  return buildListMismatch(detail::adlToDoc<E>(), expected, actual);
}

template <Renderable E>
Doc buildListMismatch(const MismatchError<std::vector<E>>& m) {
  return buildListMismatch(detail::adlToDoc<E>(), m.meExpected, m.meActual);
}

// The renderer form; the context is ignored.
template <class E, RendererOf<E> R>
Doc buildListMismatch(const R& r, RenderContext, const MismatchError<std::vector<E>>& m) {
  return buildListMismatch([&r](RenderContext c, const E& x) { return r.toDoc(c, x); },
                           m.meExpected, m.meActual);
}

// The rendering of a mismatch: the two labelled lines, whatever the context.
template <Renderable E>
Doc toDoc(RenderContext, const MismatchError<E>& m) {
  return renderExpectedActual(detail::adlToDoc<E>(), m.meExpected, m.meActual);
}

// ---- texts --------------------------------------------------------------------------------------

// "MkMismatchError {meExpected = e, meActual = a}", enclosed at precedence 11 and above.
template <class E>
void showsPrecMismatchError(std::string& out, int prec, const E& expected, const E& actual) {
  showRecord(out, prec, "MkMismatchError", field("meExpected", expected),
             field("meActual", actual));
}

template <class E>
void showsPrec(std::string& out, int prec, const MismatchError<E>& m) {
  showsPrecMismatchError(out, prec, m.meExpected, m.meActual);
}

// "L: v\n" for a one-line text, "L:\n" for none, "L:\n" and "  line\n" per line for more.
void buildLabelledBlock(std::string& out, std::string_view label, std::string_view value);

// The labelled blocks of "Expected" and "Actual"; `build(out, x)` appends the text of x.
template <class E, class B>
  requires std::invocable<const B&, std::string&, const E&>
std::string buildMismatchError(const B& build, const MismatchError<E>& m) {
  std::string e, a;
  build(e, m.meExpected);
  build(a, m.meActual);
  std::string out;
  buildLabelledBlock(out, "Expected", e);
  buildLabelledBlock(out, "Actual", a);
  return out;
}

}  // namespace tarvek::util
