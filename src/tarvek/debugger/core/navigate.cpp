/*
 * Keeps the breakpoints of each source and answers which of them a span covers. A requested
 * position is first bound to an instruction location by `boundLocation`, then toggled or placed
 * there. Placing on behalf of a path also records that path's claim on the location, and
 * `clearPathBreakpoints` uses these claims to remove a path's breakpoints while leaving those that
 * another path still claims.
 */
#include "tarvek/debugger/core/navigate.hpp"

namespace tarvek::debugger::core {

void showsPrec(std::string& out, int, const BreakpointId& b) { out += std::to_string(b.unBreakpointId); }

std::string displayBreakpointId(const BreakpointId& b) { return "breakpoint ID #" + std::to_string(b.unBreakpointId); }

void showsPrec(std::string& out, int prec, const DebugSource& s) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "DebugSource {_dsBreakpoints = ";
    util::showsAt(out, 0, s._dsBreakpoints);
    out += ", _dsInstrLocations = ";
    util::showsAt(out, 0, s._dsInstrLocations);
    out += ", _dsBreakpointIdCounter = ";
    showsPrec(out, 0, s._dsBreakpointIdCounter);
    out += '}';
  });
}

std::vector<BreakpointId> breakpointsWithin(const Sources& sources, const SourceLocation& loc) {
  std::vector<BreakpointId> ids;
  auto it = sources.find(loc._slPath);
  if (it == sources.end()) return ids;
  const auto& bps = it->second._dsBreakpoints;
  // Both ends are included, and ids come in position order. With breakpoints at 2:0, 2:4 and 3:1,
  // a span from 2:4 to 3:1 gives the last two; a span of one position gives the breakpoint exactly
  // there, if any.
  for (auto b = bps.lower_bound(loc._slStart); b != bps.end() && b->first <= loc._slEnd; ++b) ids.push_back(b->second);
  return ids;
}

std::map<MichelsonSource, std::set<std::pair<SrcLoc, SrcLoc>>, MichelsonSourceLess> spansBySource(
    const std::vector<SourceLocation>& spans) {
  std::map<MichelsonSource, std::set<std::pair<SrcLoc, SrcLoc>>, MichelsonSourceLess> r;
  // Repeated spans collapse in the set, so a location visited many times in a run appears once.
  for (const auto& s : spans) r[s._slPath].insert({s._slStart, s._slEnd});
  return r;
}

void showsPrec(std::string& out, int, const HitBoundary&) { out += "HitBoundary"; }
void showsPrec(std::string& out, int, const ReachedTerminatedOk&) { out += "ReachedTerminatedOk"; }
void showsPrec(std::string& out, int prec, const BreakpointPaused& p) {
  util::showCon(out, prec, "BreakpointPaused", p.ids);
}
void showsPrec(std::string& out, int, const PlainPaused&) { out += "PlainPaused"; }

namespace {
// The source and the first instruction location at or after `requested`, if any.
std::optional<std::pair<DebugSource*, SrcLoc>> boundLocation(Sources& sources, const MichelsonSource& source,
                                                             const SrcLoc& requested) {
  auto it = sources.find(source);
  if (it == sources.end()) return std::nullopt;
  DebugSource& ds = it->second;
  // A request slides forward to the next instruction, even onto a later line: with instructions at
  // 3:4 and 5:2, a request for 3:0 binds to 3:4 and one for 3:5 binds to 5:2. Past the last
  // instruction nothing binds.
  auto at = ds._dsInstrLocations->lower_bound(requested);
  if (at == ds._dsInstrLocations->end()) return std::nullopt;
  return std::pair{&ds, *at};
}
}  // namespace

// The result tells three outcomes apart: none when nothing binds, a location without an id when a
// breakpoint was removed, and a location with an id when one was placed. A breakpoint placed here
// gets no path claim, so clearing a path does not remove it unless a path has claimed its location
// too.
std::optional<std::pair<SrcLoc, std::optional<BreakpointId>>> toggleBreakpoint(Sources& sources,
                                                                              const MichelsonSource& source,
                                                                              const SrcLoc& requested) {
  auto bound = boundLocation(sources, source, requested);
  if (!bound) return std::nullopt;
  DebugSource& ds = *bound->first;
  SrcLoc loc = bound->second;
  auto existing = ds._dsBreakpoints.find(loc);
  if (existing != ds._dsBreakpoints.end()) {
    ds._dsBreakpoints.erase(existing);
    // The claims must go with the breakpoint. A stale one would let a later clearing of that path
    // remove a breakpoint toggled on here afterwards, or keep one that its last real holder gives
    // up.
    for (auto& [path, held] : ds._dsBreakpointsByPath) held.erase(loc);
    return std::pair{loc, std::optional<BreakpointId>()};
  }
  BreakpointId id = ds._dsBreakpointIdCounter;
  ds._dsBreakpoints.emplace(loc, id);
  // The counter is not lowered on removal, so a breakpoint toggled off and on again gets a new id.
  ds._dsBreakpointIdCounter = BreakpointId{id.unBreakpointId + 1};
  return std::pair{loc, std::optional<BreakpointId>(id)};
}

std::optional<std::pair<SrcLoc, BreakpointId>> placeBreakpoint(Sources& sources, const MichelsonSource& source,
                                                               const SrcLoc& requested) {
  auto bound = boundLocation(sources, source, requested);
  if (!bound) return std::nullopt;
  DebugSource& ds = *bound->first;
  // An occupied location keeps its breakpoint and id. With the counter at 4, the first placing
  // gives id 4 and moves the counter to 5; placing there again gives 4 and leaves it at 5.
  auto [placed, fresh] = ds._dsBreakpoints.try_emplace(bound->second, ds._dsBreakpointIdCounter);
  if (fresh) ds._dsBreakpointIdCounter = BreakpointId{placed->second.unBreakpointId + 1};
  return std::pair{bound->second, placed->second};
}

std::optional<std::pair<SrcLoc, BreakpointId>> placeBreakpoint(Sources& sources, const MichelsonSource& source,
                                                               const SrcLoc& requested, const std::string& path,
                                                               const std::string& spelling) {
  auto placed = placeBreakpoint(sources, source, requested);
  if (!placed) return placed;
  // `at` cannot throw here, since the placing above has just found this source.
  DebugSource& ds = sources.at(source);
  // The claim is on the bound location, not the requested one, so two requests that slide to the
  // same instruction make one claim.
  ds._dsBreakpointsByPath[path].insert(placed->first);
  ds._dsPathSpellings[path] = spelling;
  return placed;
}

// Works in two passes per source: first the claims of all matching paths are gathered and dropped,
// then their breakpoints are removed where no claim remains. Checking while claims were still
// being dropped would let two matching paths keep each other's breakpoint alive.
void clearPathBreakpoints(Sources& sources, const std::string& path, const std::string& spelling) {
  for (auto& [source, ds] : sources) {
    // The path's own, and those of the paths that the spelling set last.
    std::set<SrcLoc> held;
    for (auto mine = ds._dsBreakpointsByPath.begin(); mine != ds._dsBreakpointsByPath.end();) {
      auto spelt = ds._dsPathSpellings.find(mine->first);
      const bool own = spelt != ds._dsPathSpellings.end() && spelt->second == spelling;
      if (mine->first != path && !own) {
        ++mine;
        continue;
      }
      held.insert(mine->second.begin(), mine->second.end());
      if (spelt != ds._dsPathSpellings.end()) ds._dsPathSpellings.erase(spelt);
      mine = ds._dsBreakpointsByPath.erase(mine);
    }
    for (const SrcLoc& loc : held) {
      bool kept = false;
      // If paths A and B both claim 5:2, clearing A leaves the breakpoint for B, and clearing B
      // afterwards removes it.
      for (const auto& [other, theirs] : ds._dsBreakpointsByPath) kept = kept || theirs.contains(loc);
      if (!kept) ds._dsBreakpoints.erase(loc);
    }
  }
}

}  // namespace tarvek::debugger::core
