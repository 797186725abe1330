#pragma once
// The columns of a source's text in two countings: the one of its positions (a tab to the next
// multiple of 8, every other character one) and the protocol's (UTF-16 code units of the line).

#include <cstdint>
#include <memory>
#include <string>

namespace tarvek::debugger::dap {

class SourceColumns {
public:
  // No text: the two countings agree.
  SourceColumns() = default;
  explicit SourceColumns(std::string text);

  // Both take and give 0-based columns of a 0-based line. Past the end of the line, or of the
  // text, a column is one code unit.
  // The code units before the character at the column (a column inside a tab's span is the tab's).
  std::uint64_t unitsOf(std::uint64_t line, std::uint64_t column) const;
  // The column of the character the code unit falls in (between the halves of a surrogate pair,
  // the pair's).
  std::uint64_t columnOf(std::uint64_t line, std::uint64_t units) const;

  // The columns of no text, shared.
  static const SourceColumns& none();

private:
  struct Index;
  // Found on first use, shared by the copies.
  std::shared_ptr<Index> index_;
  const Index* built() const;
};

}  // namespace tarvek::debugger::dap
