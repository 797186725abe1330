#pragma once
// Source positions: 0-based lines and columns, shown 1-based in error messages.

#include <compare>
#include <cstdint>
#include <string>

#include "tarvek/util/doc.hpp"
#include "tarvek/util/expected.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"
#include "tarvek/util/render.hpp"
#include <vector>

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

// "Error occurred on line", line + 1, "char", col + 1, "." as a document.
util::Doc renderErrorSrcPos(std::uint64_t line, std::uint64_t col);
inline util::Doc toDoc(util::RenderContext, const ErrorSrcPos& p) {
  return renderErrorSrcPos(p.unErrorSrcPos.srcLine.unPos, p.unErrorSrcPos.srcCol.unPos);
}
inline bool isPrintable(const ErrorSrcPos&) { return true; }

// JSON: {"pos": n}, {"line": Pos, "col": Pos}, {"errorSrcPos": SrcPos}. The direct encodings
// write "line" before "col".
util::Json toJSONPos(const Pos& p);
util::Json toJSONSrcPos(const SrcPos& p);
util::Json toJSONErrorSrcPos(const ErrorSrcPos& p);
void toEncodingPos(std::string& out, const Pos& p);
void toEncodingSrcPos(std::string& out, const SrcPos& p);
void toEncodingErrorSrcPos(std::string& out, const ErrorSrcPos& p);
util::Json toJSONListPos(const std::vector<Pos>& ps);
void toEncodingListPos(std::string& out, const std::vector<Pos>& ps);
util::Json toJSONListSrcPos(const std::vector<SrcPos>& ps);
void toEncodingListSrcPos(std::string& out, const std::vector<SrcPos>& ps);
util::Json toJSONListErrorSrcPos(const std::vector<ErrorSrcPos>& ps);
void toEncodingListErrorSrcPos(std::string& out, const std::vector<ErrorSrcPos>& ps);
util::Decoded<Pos> parseJSONPos(const util::JsonCursor& c);
util::Decoded<SrcPos> parseJSONSrcPos(const util::JsonCursor& c);
util::Decoded<ErrorSrcPos> parseJSONErrorSrcPos(const util::JsonCursor& c);
util::Decoded<std::vector<Pos>> parseJSONListPos(const util::JsonCursor& c);
util::Decoded<std::vector<SrcPos>> parseJSONListSrcPos(const util::JsonCursor& c);
util::Decoded<std::vector<ErrorSrcPos>> parseJSONListErrorSrcPos(const util::JsonCursor& c);

void showsPrec(std::string& out, int prec, const Pos& p);
void showsPrec(std::string& out, int prec, const SrcPos& p);
void showsPrec(std::string& out, int prec, const ErrorSrcPos& p);

}  // namespace tarvek::michelson
