#pragma once
// Source positions: 0-based lines and columns, shown 1-based in error messages.

#include <compare>
#include <cstdint>
#include <string>

#include "tarvek/util/expected.hpp"

namespace tarvek::michelson {

using util::Expected;

struct Pos {
  std::uint64_t unPos = 0;
  friend constexpr auto operator<=>(const Pos&, const Pos&) = default;
};

// Line first, then column.
struct SrcPos {
  Pos srcLine;
  Pos srcCol;
  constexpr SrcPos() = default;
  constexpr SrcPos(Pos line, Pos col) : srcLine(line), srcCol(col) {}
  constexpr SrcPos(std::uint64_t line, std::uint64_t col) : srcLine{line}, srcCol{col} {}
  friend constexpr auto operator<=>(const SrcPos&, const SrcPos&) = default;
};

struct ErrorSrcPos {
  SrcPos unErrorSrcPos;
  friend constexpr auto operator<=>(const ErrorSrcPos&, const ErrorSrcPos&) = default;
};

inline constexpr SrcPos defaultSrcPos{};

// "negative pos: <n>" for a negative n.
Expected<Pos, std::string> mkPos(std::int64_t n);

// "<line>:<col>" as stored (0-based).
std::string buildSrcPos(const SrcPos& p);
// "Error occurred on line <line+1> char <col+1>."
std::string buildErrorSrcPos(const ErrorSrcPos& p);

void showsPrec(std::string& out, int prec, const Pos& p);
void showsPrec(std::string& out, int prec, const SrcPos& p);
void showsPrec(std::string& out, int prec, const ErrorSrcPos& p);

}  // namespace tarvek::michelson
