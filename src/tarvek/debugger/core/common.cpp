/*
 * Gives source positions and spans their text forms, orders sources for use as map keys, and maps
 * a run's parameter and storage to named sources and back. Positions are printed as stored,
 * counting from 0.
 */
#include "tarvek/debugger/core/common.hpp"

#include "tarvek/util/show.hpp"

namespace tarvek::debugger::core {

namespace mp = michelson::parser;

void showsPrec(std::string& out, int prec, const SrcLoc& l) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "SrcLoc {slLine = " + std::to_string(l.slLine) + ", slColumn = " + std::to_string(l.slColumn) + "}";
  });
}

std::string displaySrcLoc(const SrcLoc& l) { return std::to_string(l.slLine) + ":" + std::to_string(l.slColumn); }

std::strong_ordering compareMichelsonSource(const MichelsonSource& a, const MichelsonSource& b) {
  // Unequal kinds are settled here, so in the cases below both sides hold the same alternative and
  // `std::get` cannot throw on `b`.
  if (auto c = a.v.index() <=> b.v.index(); c != 0) return c;
  switch (a.v.index()) {
    case 0: return std::get<mp::MSFile>(a.v).path <=> std::get<mp::MSFile>(b.v).path;
    case 1: return std::get<mp::MSName>(a.v).name <=> std::get<mp::MSName>(b.v).name;
    case 2: {
      const auto& x = std::get<mp::MSCode>(a.v).loc;
      const auto& y = std::get<mp::MSCode>(b.v).loc;
      return std::tie(x.srcLocPackage, x.srcLocModule, x.srcLocFile, x.srcLocStartLine, x.srcLocStartCol,
                      x.srcLocEndLine, x.srcLocEndCol) <=>
             std::tie(y.srcLocPackage, y.srcLocModule, y.srcLocFile, y.srcLocStartLine, y.srcLocStartCol,
                      y.srcLocEndLine, y.srcLocEndCol);
    }
    // The remaining kind has no content compared, so two such sources are equal and share one map
    // key.
    default: return std::strong_ordering::equal;
  }
}

void showsPrec(std::string& out, int prec, const SourceLocation& l) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "SourceLocation {_slPath = ";
    mp::showsPrec(out, 0, l._slPath.get());
    out += ", _slStart = ";
    showsPrec(out, 0, l._slStart);
    out += ", _slEnd = ";
    showsPrec(out, 0, l._slEnd);
    out += '}';
  });
}

std::string displaySourceLocation(const SourceLocation& l) {
  std::string out;
  mp::buildMichelsonSource(out, l._slPath.get());
  out += ':' + displaySrcLoc(l._slStart) + ',' + displaySrcLoc(l._slEnd);
  return out;
}

MichelsonSource draventSource() { return MichelsonSource(mp::MSName{"<dravent>"}); }

namespace {
// The order follows `ValueOrigin`, whose values start at 1: entry 0 is Parameter (1) and entry 1
// is Storage (2). `valueSource` subtracts that 1 and `valueOrigin` adds it back, so a new origin
// needs its name at the matching place.
constexpr const char* kValueSourceNames[] = {"parameter", "storage"};
}  // namespace

MichelsonSource valueSource(ValueOrigin origin) {
  return MichelsonSource(mp::MSName{kValueSourceNames[static_cast<std::size_t>(origin) - 1]});
}

// The inverse of `valueSource`. The match is by name alone, and a source of another kind, such as
// a file, gives none.
std::optional<ValueOrigin> valueOrigin(const MichelsonSource& source) {
  const auto* n = std::get_if<mp::MSName>(&source.v);
  if (n == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < std::size(kValueSourceNames); ++i)
    if (n->name == kValueSourceNames[i]) return static_cast<ValueOrigin>(i + 1);
  return std::nullopt;
}

}  // namespace tarvek::debugger::core
