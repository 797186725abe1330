/*
 * Writes the origin of a parsed text in two forms: buildMichelsonSource gives the short one for
 * readers, and showsPrec gives constructor notation with quoted strings. Both append to the
 * caller's string and leave its earlier content alone. Both also switch on the variant's index, so
 * their cases must follow the order of the alternatives in MichelsonSource.
 */
#include "tarvek/michelson/parser/types.hpp"

#include "tarvek/util/show.hpp"

namespace tarvek::michelson::parser {

void buildMichelsonSource(std::string& out, const MichelsonSource& s) {
  switch (s.v.index()) {
    case 0: out += std::get<MSFile>(s.v).path; return;
    case 1: {
      const auto& n = std::get<MSName>(s.v).name;
      if (n == "<stdin>")
        out += "<user input>";
      else if (n == "<cli>")
        out += "<user input via CLI>";
      else
        out += n;
      return;
    }
    case 2: {
      const auto& l = std::get<MSCode>(s.v).loc;
      out += l.srcLocFile + ":" + std::to_string(l.srcLocStartLine) + ":" +
             std::to_string(l.srcLocStartCol);
      return;
    }
    // Index 3, MSUnspecified, adds nothing.
    default: return;
  }
}

std::string renderMichelsonSource(const MichelsonSource& s) {
  std::string out;
  buildMichelsonSource(out, s);
  return out;
}

// Parentheses appear when prec is at least appPrec1, that is, when the record is the argument of a
// constructor.
void showsPrec(std::string& out, int prec, const SrcLoc& l) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "SrcLoc {srcLocPackage = ";
    util::showStringLit(out, std::string_view(l.srcLocPackage));
    out += ", srcLocModule = ";
    util::showStringLit(out, std::string_view(l.srcLocModule));
    out += ", srcLocFile = ";
    util::showStringLit(out, std::string_view(l.srcLocFile));
    out += ", srcLocStartLine = " + std::to_string(l.srcLocStartLine);
    out += ", srcLocStartCol = " + std::to_string(l.srcLocStartCol);
    out += ", srcLocEndLine = " + std::to_string(l.srcLocEndLine);
    out += ", srcLocEndCol = " + std::to_string(l.srcLocEndCol) + "}";
  });
}

void showsPrec(std::string& out, int prec, const MichelsonSource& s) {
  switch (s.v.index()) {
    case 0:
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "MSFile ";
        util::showStringLit(out, std::string_view(std::get<MSFile>(s.v).path));
      });
      return;
    case 1:
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "MSName ";
        util::showStringLit(out, std::string_view(std::get<MSName>(s.v).name));
      });
      return;
    case 2:
      util::showParen(out, prec >= util::appPrec1, [&] {
        out += "MSCode ";
        // Passing appPrec1 makes the inner record parenthesise itself, giving `MSCode (SrcLoc
        // {...})`.
        showsPrec(out, util::appPrec1, std::get<MSCode>(s.v).loc);
      });
      return;
    // A constructor without arguments needs no parentheses at any precedence.
    default: out += "MSUnspecified"; return;
  }
}

}  // namespace tarvek::michelson::parser
