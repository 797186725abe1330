#pragma once
// The debugger's source positions (0-based line and column), located spans of a source, and
// the order in which sources are kept in maps.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tarvek/michelson/error_pos.hpp"
#include "tarvek/michelson/parser/types.hpp"

namespace tarvek::debugger::core {

using michelson::parser::MichelsonSource;

struct SrcLoc {
  std::uint64_t slLine = 0;    // 0-based
  std::uint64_t slColumn = 0;  // 0-based
  friend constexpr auto operator<=>(const SrcLoc&, const SrcLoc&) = default;
};

void showsPrec(std::string& out, int prec, const SrcLoc& l);
// "line:column".
std::string displaySrcLoc(const SrcLoc& l);

// Conversions between position types and SrcLoc; the numbers are copied unchanged.
inline SrcLoc toSrcLoc(const michelson::SrcPos& p) { return SrcLoc{p.srcLine.unPos, p.srcCol.unPos}; }
inline SrcLoc toSrcLoc(const SrcLoc& l) { return l; }
template <class L>
L fromSrcLoc(const SrcLoc& l);
template <>
inline michelson::SrcPos fromSrcLoc<michelson::SrcPos>(const SrcLoc& l) {
  return michelson::SrcPos(l.slLine, l.slColumn);
}
template <>
inline SrcLoc fromSrcLoc<SrcLoc>(const SrcLoc& l) { return l; }
// The two directions of a position type's conversion.
template <class L>
struct SrcLocIso {
  SrcLoc (*toSrcLoc)(const L&);
  L (*fromSrcLoc)(const SrcLoc&);
};
template <class L>
SrcLocIso<L> srcLocIso() {
  return {static_cast<SrcLoc (*)(const L&)>(&toSrcLoc), &fromSrcLoc<L>};
}
template <class B, class A>
B convertSrcLoc(const A& a) {
  return fromSrcLoc<B>(toSrcLoc(a));
}

// Sources ordered by kind (file, name, code, unspecified), then by content.
std::strong_ordering compareMichelsonSource(const MichelsonSource& a, const MichelsonSource& b);
struct MichelsonSourceLess {
  bool operator()(const MichelsonSource& a, const MichelsonSource& b) const {
    return compareMichelsonSource(a, b) < 0;
  }
};

// A source as locations hold it: locations made from one handle share one copy of the source,
// so that a recorded run does not copy its path into every location.
class SharedSource {
public:
  SharedSource() : SharedSource(MichelsonSource()) {}
  SharedSource(MichelsonSource s) : p_(std::make_shared<const MichelsonSource>(std::move(s))) {}
  SharedSource(const char* name) : SharedSource(MichelsonSource(name)) {}
  const MichelsonSource& get() const { return *p_; }
  operator const MichelsonSource&() const { return *p_; }
  friend bool operator==(const SharedSource& a, const SharedSource& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }

private:
  std::shared_ptr<const MichelsonSource> p_;
};

// A span of a source. The collector's spans start and end at one position.
struct SourceLocation {
  SharedSource _slPath;
  SrcLoc _slStart;
  SrcLoc _slEnd;
  friend bool operator==(const SourceLocation&, const SourceLocation&) = default;
  friend std::strong_ordering operator<=>(const SourceLocation& a, const SourceLocation& b) {
    if (auto c = compareMichelsonSource(a._slPath, b._slPath); c != 0) return c;
    if (auto c = a._slStart <=> b._slStart; c != 0) return c;
    return a._slEnd <=> b._slEnd;
  }
};

void showsPrec(std::string& out, int prec, const SourceLocation& l);
// "<source>:<line>:<col>,<line>:<col>".
std::string displaySourceLocation(const SourceLocation& l);

// A source name that nothing refers to.
MichelsonSource draventSource();

// Code that came from a value of a run (a lambda of its parameter or of its storage) has the
// positions of that value's own text: it stands in a source of its own, named after the value.
enum class ValueOrigin : std::uint8_t { Parameter = 1, Storage = 2 };
MichelsonSource valueSource(ValueOrigin origin);
// The value whose text a source is; none for other sources.
std::optional<ValueOrigin> valueOrigin(const MichelsonSource& source);

}  // namespace tarvek::debugger::core
