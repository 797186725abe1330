/*
 * Builds the small shared layouts out of document primitives and turns finished documents into
 * text. The parenthesising helpers act only when the context asks for it, and differ in how they
 * treat empty content. The print functions all end in printDocumentBuilder, which picks the
 * one-line or the width-limited renderer.
 */
#include "tarvek/util/render.hpp"

namespace tarvek::util {

Doc toDoc(RenderContext, const std::string& t) { return text(std::string_view(t)); }
Doc toDoc(RenderContext, std::string_view t) { return text(t); }

const Doc& commaSpace() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const Doc d = text(", ");
  return d;
}

const Doc& emptyParens() {
  static const Doc d = text("()");
  return d;
}

const Doc& emptyBlock() {
  static const Doc d = text("{  }");
  return d;
}

Doc spaceJoin(const std::vector<Doc>& ds) { return hsep(ds); }

Doc joinWithParens(RenderContext c, Doc d, const std::vector<Doc>& ds) {
  std::vector<Doc> parts;
  parts.reserve(ds.size() + 1);
  parts.push_back(std::move(d));
  parts.insert(parts.end(), ds.begin(), ds.end());
  Doc joined = spaceJoin(parts);
  if (!c.rcNeedsParens) return joined;
  // Empty parts leave no trace in the joined text, so they must not count: a head with two empty
  // arguments counts 1 and stays bare.
  int nonEmpty = 0;
  for (const Doc& p : parts) nonEmpty += !p.isEmpty();
  if (nonEmpty < 2) return joined;
  return lparen() + std::move(joined) + rparen();
}

Doc joinWithParens(RenderContext c, const std::vector<Doc>& parts) {
  // Guards front() and begin() + 1, which are undefined on an empty vector.
  if (parts.empty()) return Doc();
  return joinWithParens(c, parts.front(), std::vector<Doc>(parts.begin() + 1, parts.end()));
}

Doc parensIf(RenderContext c, Doc d) {
  if (!c.rcNeedsParens) return d;
  if (d.isEmpty()) return emptyParens();
  return parens(std::move(d));
}

Doc breakableParensIf(RenderContext c, Doc d) {
  if (!c.rcNeedsParens) return d;
  // Unlike parensIf, there is no special case for an empty document; the soft break lets the
  // closing parenthesis move to the next line.
  return lparen() + std::move(d) + softbreak() + rparen();
}

Doc opsBlockOf(Doc list) {
  if (list.isEmpty()) return emptyBlock();
  static const Doc open = text("{ ");
  static const Doc close = text(" }");
  return open + std::move(list) + close;
}

std::string printDocument(bool oneLine, const Doc& d) {
  std::string out;
  printDocumentBuilder(out, oneLine, d);
  return out;
}

void printDocumentBuilder(std::string& out, bool oneLine, const Doc& d) {
  if (oneLine)
    renderOneLineTo(out, d);
  else
    renderPrettyTo(out, d, 80, 1.0);
}

std::string printDocumentString(bool oneLine, const Doc& d) { return printDocument(oneLine, d); }

}  // namespace tarvek::util
