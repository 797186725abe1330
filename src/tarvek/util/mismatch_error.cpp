/*
 * Lays out an expected and an actual value under two labels and, where either takes several lines,
 * adds a line difference. For that, both documents are printed to strings, split into views,
 * compared by diffLines and turned back into documents, one per step. The strings must stay alive
 * while the views and diff items are in use. Lists are shown inline under the labels but compared
 * in their vertical form, where each element starts a row. buildLabelledBlock stands apart and
 * works on plain text.
 */
#include "tarvek/util/mismatch_error.hpp"

#include "tarvek/util/text.hpp"

namespace tarvek::util {

namespace {

// Nine is the length of "Expected:"; "Actual:" is padded by two, so both values start in the same
// column.
const Doc& expectedLabel() {
  static const Doc d = fill(9, text("Expected:"));
  return d;
}
const Doc& actualLabel() {
  static const Doc d = fill(9, text("Actual:"));
  return d;
}
const Doc& mismatchHeader() {
  static const Doc d = vsep({text("Mismatch:"), indent(2, text("--- expected +++ actual"))});
  return d;
}

// The lines of a document laid out on its own at width 80; a final line feed starts no line.
std::vector<std::string_view> printedLines(const std::string& s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // A blank line in the middle is kept as an empty view, while empty text gives no lines at all.
  while (start < s.size()) {
    size_t nl = s.find('\n', start);
    if (nl == std::string::npos) {
      out.emplace_back(s.data() + start, s.size() - start);
      break;
    }
    out.emplace_back(s.data() + start, nl - start);
    start = nl + 1;
  }
  return out;
}

bool printsOnOneLine(const Doc& d) {
  std::string s = printDocument(false, d);
  // A document that prints as nothing has zero lines and counts as one-line too.
  return printedLines(s).size() <= 1;
}

// The result is a view into s, which must outlive it; text that is all whitespace gives an empty
// view.
std::u32string_view trimmed(const std::u32string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isUnicodeSpace(s[b])) ++b;
  while (e > b && isUnicodeSpace(s[e - 1])) --e;
  return std::u32string_view(s).substr(b, e - b);
}

Doc renderDiffLine(const DiffItem& it) {
  switch (it.kind) {
    case DiffItem::First:
      return catSpace(text("-"), text(it.first));
    case DiffItem::Second:
      return catSpace(text("+"), text(it.second));
    case DiffItem::Both:
      break;
  }
  // Matching lines may still differ in outer whitespace, and the actual one is shown. The indent
  // lines it up with the text after "- " and "+ ".
  return indent(2, text(it.second));
}

}  // namespace

bool linesMatch(std::string_view x, std::string_view y) {
  // Identical bytes skip the decoding, which helps as diffLines compares many pairs.
  if (x == y) return true;
  std::u32string a = decodeUtf8(x), b = decodeUtf8(y);
  return trimmed(a) == trimmed(b);
}

std::vector<DiffItem> diffLines(const std::vector<std::string_view>& xs,
                                const std::vector<std::string_view>& ys) {
  const long n = static_cast<long>(xs.size()), m = static_cast<long>(ys.size());
  // Items are shared between paths: each path points at its last item, items at their parent.
  struct Node {
    DiffItem item;
    long parent;
  };
  std::vector<Node> items;
  struct Path {
    long i, j;
    long last;  // -1: no items yet
  };
  // Follows matching lines as far as they go. Matches cost no edit, so the paths in a stage have
  // all taken the same number of edits.
  auto slide = [&](Path p) {
    while (p.i < n && p.j < m && linesMatch(xs[p.i], ys[p.j])) {
      items.push_back({{DiffItem::Both, xs[p.i], ys[p.j]}, p.last});
      p.last = static_cast<long>(items.size()) - 1;
      ++p.i;
      ++p.j;
    }
    return p;
  };
  // A step past the end keeps the path alive (it can never finish) without an item.
  auto stepFirst = [&](Path p) {
    if (p.i < n && p.j <= m) {
      items.push_back({{DiffItem::First, xs[p.i], {}}, p.last});
      p.last = static_cast<long>(items.size()) - 1;
    }
    ++p.i;
    return slide(p);
  };
  auto stepSecond = [&](Path p) {
    if (p.j < m && p.i <= n) {
      items.push_back({{DiffItem::Second, {}, ys[p.j]}, p.last});
      p.last = static_cast<long>(items.size()) - 1;
    }
    ++p.j;
    return slide(p);
  };

  // After D edits the stage holds D + 1 paths. Entry k has taken k Second steps and D - k First
  // steps, so it lies where i - j = D - 2k.
  std::vector<Path> stage{slide(Path{0, 0, -1})};
  std::vector<Path> next;
  for (;;) {
    for (const Path& p : stage) {
      if (p.i == n && p.j == m) {
        std::vector<DiffItem> out;
        // Parents lead from the last item back to the first, so the list is collected backwards
        // and then reversed.
        for (long k = p.last; k >= 0; k = items[static_cast<size_t>(k)].parent)
          out.push_back(items[static_cast<size_t>(k)].item);
        return {out.rbegin(), out.rend()};
      }
    }
    next.clear();
    next.push_back(stepFirst(stage[0]));
    for (size_t k = 1; k < stage.size(); ++k) {
      Path second = stepSecond(stage[k - 1]);
      Path first = stepFirst(stage[k]);
      // Both candidates have the same i - j, so the larger i is further along. A tie goes to the
      // path ending in Second, which puts removals before additions: [a, b] against [a, c] gives
      // Both a, First b, Second c.
      next.push_back(first.i > second.i ? first : second);
    }
    next.push_back(stepSecond(stage.back()));
    stage.swap(next);
  }
}

Doc renderExpectedActualDocs(Doc expected, Doc actual) {
  return catLine(catSpace(expectedLabel(), align(std::move(expected))),
                 catSpace(actualLabel(), align(std::move(actual))));
}

Doc renderLineDiff(const Doc& expected, const Doc& actual) {
  std::string e = printDocument(false, expected), a = printDocument(false, actual);
  std::vector<DiffItem> items = diffLines(printedLines(e), printedLines(a));
  std::vector<Doc> lines;
  lines.reserve(items.size());
  for (const auto& it : items) lines.push_back(renderDiffLine(it));
  return vcat(lines);
}

Doc renderMismatchDiffDocs(Doc expected, Doc actual) {
  if (printsOnOneLine(expected) && printsOnOneLine(actual))
    return renderExpectedActualDocs(std::move(expected), std::move(actual));
  // Computed before the return statement, which moves expected and actual away.
  Doc diff = align(renderLineDiff(expected, actual));
  return vsep({renderExpectedActualDocs(std::move(expected), std::move(actual)), mismatchHeader(),
               std::move(diff)});
}

Doc renderListInline(const std::vector<Doc>& ds) {
  if (ds.empty()) return text("[]");
  return align(encloseSep(lbracket(), rbracket(), commaSpace(), ds));
}

Doc renderListVertical(const std::vector<Doc>& ds) {
  static const Doc open = text("[ ");
  static const Doc close = text(" ]");
  if (ds.empty()) return text("[]");
  // A single element keeps both brackets on its own row, so a short one still counts as one line.
  if (ds.size() == 1) return align(open + align(ds[0]) + close);
  std::vector<Doc> rows;
  rows.reserve(ds.size());
  rows.push_back(open + align(ds[0]));
  for (size_t i = 1; i < ds.size(); ++i) rows.push_back(commaSpace() + align(ds[i]));
  return align(catLine(vcat(rows), rbracket()));
}

Doc buildListMismatchDocs(const std::vector<Doc>& expected, const std::vector<Doc>& actual) {
  Doc block;
  if (!expected.empty() && !actual.empty()) {
    Doc ve = renderListVertical(expected), va = renderListVertical(actual);
    // Two or more elements always take several rows here, so the difference appears even when both
    // inline lists fit on one line. Two short single-element lists get none.
    if (!(printsOnOneLine(ve) && printsOnOneLine(va)))
      block = vsep({mismatchHeader(), align(renderLineDiff(ve, va))});
  }
  return vsep({catSpace(expectedLabel(), renderListInline(expected)),
               catSpace(actualLabel(), renderListInline(actual)), std::move(block)});
}

void buildLabelledBlock(std::string& out, std::string_view label, std::string_view value) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < value.size()) {
    size_t nl = value.find('\n', start);
    // Without a final line feed the rest is the last line, and start then moves past the end.
    // "a\n" is one line and prints as "L: a", while "a\nb" puts each line on its own indented row.
    if (nl == std::string_view::npos) nl = value.size();
    lines.push_back(value.substr(start, nl - start));
    start = nl + 1;
  }
  out += label;
  if (lines.size() == 1) {
    out += ": ";
    out += lines[0];
    out += '\n';
    return;
  }
  out += ":\n";
  for (auto l : lines) {
    out += "  ";
    out += l;
    out += '\n';
  }
}

}  // namespace tarvek::util
