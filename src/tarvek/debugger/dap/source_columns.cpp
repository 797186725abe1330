#include "tarvek/debugger/dap/source_columns.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "tarvek/michelson/parser/kernel.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/text.hpp"

namespace tarvek::debugger::dap {

namespace {

using michelson::parser::kernel::kTabWidth;

// A mark every this many bytes: a column is found by decoding from the mark before it, at most
// this far, and the marks take a quarter of the text.
constexpr std::uint32_t kMarkEvery = 64;

// The columns a character other than a line feed takes at a column (a tab up to the next tab
// stop), and its UTF-16 code units.
std::uint32_t charColumns(char32_t c, std::uint64_t column) {
  return c == U'\t' ? static_cast<std::uint32_t>(kTabWidth - column % kTabWidth) : 1;
}
std::uint32_t charUnits(char32_t c) { return c >= 0x10000 ? 2 : 1; }

}  // namespace

struct SourceColumns::Index {
  // Where the text stands in both countings at a character's first byte.
  struct ColumnMark {
    std::uint32_t offset, line, column, units;
  };
  std::string text;
  std::once_flag once;
  // None when the countings agree all through the text (no tab, nothing outside the BMP).
  std::vector<ColumnMark> marks;

  void build() {
    // The texts a session holds are far below this: a column of tabs stays within 32 bits.
    if (text.size() > (std::size_t{1} << 28)) util::internalError("SourceColumns: text too large");
    bool same = true;
    ColumnMark at{0, 0, 0, 0};
    std::uint32_t next = 0;
    while (at.offset < text.size()) {
      if (at.offset >= next) {
        marks.push_back(at);
        next = at.offset + kMarkEvery;
      }
      const util::Utf8Char c = util::decodeUtf8Char(text, at.offset);
      at.offset += static_cast<std::uint32_t>(c.size);
      if (c.cp == U'\n') {
        ++at.line;
        at.column = at.units = 0;
        continue;
      }
      same = same && c.cp != U'\t' && c.cp < 0x10000;
      at.column += charColumns(c.cp, at.column);
      at.units += charUnits(c.cp);
    }
    if (same) marks = {};
    marks.shrink_to_fit();
  }

  // From the mark before (line, x), where x counts columns (`byUnits` false) or code units, to
  // the character at x: the other counting there.
  std::uint64_t convert(std::uint64_t line, std::uint64_t x, bool byUnits) const {
    auto before = [&](const ColumnMark& m) {
      return std::pair<std::uint64_t, std::uint64_t>(m.line, byUnits ? m.units : m.column);
    };
    auto after = std::upper_bound(marks.begin(), marks.end(), std::pair(line, x),
                                  [&](const auto& key, const ColumnMark& m) { return key < before(m); });
    const ColumnMark& from = *std::prev(after);
    std::size_t offset = from.offset;
    std::uint64_t l = from.line, column = from.column, units = from.units;
    for (;;) {
      const bool lineEnds = offset >= text.size() || text[offset] == '\n';
      if (l == line && lineEnds) return byUnits ? column + (x - units) : units + (x - column);
      if (offset >= text.size()) return x;  // no such line
      const util::Utf8Char c = util::decodeUtf8Char(text, offset);
      offset += c.size;
      if (c.cp == U'\n') {
        ++l;
        column = units = 0;
        continue;
      }
      const std::uint64_t wide = charColumns(c.cp, column), unitsWide = charUnits(c.cp);
      if (l == line && (byUnits ? x < units + unitsWide : x < column + wide)) return byUnits ? column : units;
      column += wide;
      units += unitsWide;
    }
  }
};

SourceColumns::SourceColumns(std::string text) : index_(std::make_shared<Index>()) { index_->text = std::move(text); }

const SourceColumns::Index* SourceColumns::built() const {
  if (!index_) return nullptr;
  std::call_once(index_->once, [this] { index_->build(); });
  return index_->marks.empty() ? nullptr : index_.get();
}

std::uint64_t SourceColumns::unitsOf(std::uint64_t line, std::uint64_t column) const {
  const Index* i = built();
  return i ? i->convert(line, column, false) : column;
}

std::uint64_t SourceColumns::columnOf(std::uint64_t line, std::uint64_t units) const {
  const Index* i = built();
  return i ? i->convert(line, units, true) : units;
}

const SourceColumns& SourceColumns::none() {
  static const SourceColumns same;
  return same;
}

}  // namespace tarvek::debugger::dap
