#include "tarvek/michelson/error_pos.hpp"

#include "tarvek/util/show.hpp"

namespace tarvek::michelson {

Expected<Pos, std::string> mkPos(std::int64_t n) {
  if (n < 0) return util::makeUnexpected("negative pos: " + std::to_string(n));
  return Pos{static_cast<std::uint64_t>(n)};
}

std::string buildSrcPos(const SrcPos& p) {
  return std::to_string(p.srcLine.unPos) + ":" + std::to_string(p.srcCol.unPos);
}

std::string buildErrorSrcPos(const ErrorSrcPos& p) {
  // The sentence is one line at any page width.
  return "Error occurred on line " + std::to_string(p.unErrorSrcPos.srcLine.unPos + 1) +
         " char " + std::to_string(p.unErrorSrcPos.srcCol.unPos + 1) + ".";
}

void showsPrec(std::string& out, int prec, const Pos& p) {
  util::showRecord(out, prec, "Pos", util::field("unPos", p.unPos));
}

void showsPrec(std::string& out, int prec, const SrcPos& p) {
  util::showRecord(out, prec, "SrcPos", util::field("srcLine", p.srcLine),
                   util::field("srcCol", p.srcCol));
}

void showsPrec(std::string& out, int prec, const ErrorSrcPos& p) {
  util::showRecord(out, prec, "ErrorSrcPos", util::field("unErrorSrcPos", p.unErrorSrcPos));
}

}  // namespace tarvek::michelson
