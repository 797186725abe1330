// The navigation core over synthetic tapes: a snapshot is an id with a location, a method
// block level, a frame count and an end status.
#include <gtest/gtest.h>

#include "tarvek/debugger/core/navigate.hpp"

namespace {
namespace core_navigate_test {

using namespace tarvek::debugger::core;
namespace mp = tarvek::michelson::parser;

// Drives the navigation core over small made-up recordings and checks where each command stops and
// which snapshots it passes. Rows become Snaps through tape, state wraps them in a debugger state
// with one source, and a Navigator moves over that state while writing its steps to a sink. The
// SnapshotNav specialization lets the core read a Snap. The later tests cover breakpoints, source
// order and texts, and the projections of a recorded path. All of them use kFile as the source of
// their locations.
const MichelsonSource kFile = MichelsonSource(mp::MSFile{"c.tz"});

// The defaults describe a running snapshot at the top level in a single frame, so a test names
// just what differs.
struct Snap {
  int id = 0;
  std::optional<SourceLocation> loc = std::nullopt;  // absent for final snapshots
  std::int64_t level = 0;
  std::int64_t frames = 1;
  int end = 0;  // 0 running, 1 terminated, 2 failed
};
// Lets the library's show print a Snap. The precedence is ignored because a text such as S1 never
// needs parentheses.
void showsPrec(std::string& out, int, const Snap& s) { out += "S" + std::to_string(s.id); }

}  // namespace core_navigate_test
}  // namespace

// A specialization has to stand in a namespace that encloses the template, and before the first
// use that would instantiate it for Snap. That is why the test namespace is closed above, reopened
// below, and this sits ahead of every Navigator.
template <>
struct tarvek::debugger::core::SnapshotNav<core_navigate_test::Snap> {
  using Failure = std::string;
  // Both kinds of end are SnapshotAtEnd; the failure inside tells them apart. End 1 carries none
  // and is reported as ReachedTerminatedOk, end 2 carries boom and is reported as
  // MovedToException.
  static SnapshotEdgeStatus<Failure> edgeStatus(const core_navigate_test::Snap& s) {
    if (s.end == 0) return SnapshotIntermediate{};
    if (s.end == 1) return SnapshotAtEnd<Failure>{};
    return SnapshotAtEnd<Failure>{"boom"};
  }
  // The pointer leads into the snapshot's own optional, so it is good only while that snapshot
  // stays in place. Null means there is no location.
  static const SourceLocation* lastLocation(const core_navigate_test::Snap& s) { return s.loc ? &*s.loc : nullptr; }
  static std::int64_t methodBlockLevel(const core_navigate_test::Snap& s) { return s.level; }
  static std::int64_t frameCount(const core_navigate_test::Snap& s) { return s.frames; }
};

namespace {
namespace core_navigate_test {

// Start and end are the same point, so a breakpoint matches such a location only at exactly that
// line and column.
SourceLocation at(std::uint64_t line, std::uint64_t col = 0) { return SourceLocation{kFile, {line, col}, {line, col}}; }

// A snapshot in outline: location line (or -1 for none), level, frames.
struct Row {
  int line;
  std::int64_t level = 0;
  std::int64_t frames = 1;
};

// Snapshots 0..n-1 from rows, then a final one (terminated or failed).
std::vector<Snap> tape(const std::vector<Row>& rows, int end = 1) {
  std::vector<Snap> r;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Snap s{static_cast<int>(i)};
    // A negative line leaves the location absent; it must not reach the cast, which would turn it
    // into a huge line number.
    if (rows[i].line >= 0) s.loc = at(static_cast<std::uint64_t>(rows[i].line));
    s.level = rows[i].level;
    s.frames = rows[i].frames;
    r.push_back(s);
  }
  // The final snapshot takes the next id, so ids equal positions on the tape and the expected
  // paths can be written as ids. With end 0 no final snapshot is added.
  if (end) r.push_back(Snap{static_cast<int>(rows.size()), std::nullopt, 0, 1, end});
  return r;
}

DebuggerState<Snap> state(std::vector<Snap> snaps, std::set<SrcLoc> locs = {}) {
  DebuggerState<Snap> d{tapeFromHistory(std::move(snaps)), {}};
  // Breakpoints land only on the instruction locations listed here, so a state built without any
  // accepts none. Ids start from 0.
  d._dsSources[kFile] = DebugSource{{}, tarvek::util::FlatSet<SrcLoc>(std::move(locs)), BreakpointId{0}};
  return d;
}

using Result = MovementResult<std::monostate, std::string>;
std::string showR(const auto& r) { return tarvek::util::show(r); }

// The first id is the snapshot the command started from, followed by one id for each recorded
// step.
std::vector<int> ids(const TraversedSnapshots<Snap>& t) {
  std::vector<int> r;
  for (const auto* s : traversedChain(t)) r.push_back(s->id);
  return r;
}

TEST(CoreTape, OneSnapshotNeverMoves) {
  auto d = state({Snap{0, at(0)}});
  TraversedSnapshots<Snap> sink;
  Navigator<Snap> nav(d, sink);
  EXPECT_EQ(showR(nav.move(Direction::Forward)), "HitBoundary");
  EXPECT_EQ(showR(nav.move(Direction::Backward)), "HitBoundary");
  // A refused move leaves the position alone, and with a single snapshot there is nothing on
  // either side of it.
  EXPECT_EQ(d._dsSnapshots.current().id, 0);
  EXPECT_TRUE(d._dsSnapshots.past().empty());
  EXPECT_TRUE(d._dsSnapshots.future().empty());
}

TEST(CoreTape, EndsOfRuns) {
  for (int end : {1, 2}) {
    auto d = state(tape({{0}, {1}}, end));
    TraversedSnapshots<Snap> sink;
    Navigator<Snap> nav(d, sink);
    EXPECT_EQ(showR(nav.move(Direction::Forward)), "MovedSuccessfully ()");
    EXPECT_EQ(showR(nav.move(Direction::Forward)), end == 1 ? "ReachedTerminatedOk" : "MovedToException \"boom\"");
    EXPECT_EQ(d._dsSnapshots.current().id, 2);
    // The end is reported once, on arrival; another step forward finds only the boundary.
    EXPECT_EQ(showR(nav.move(Direction::Forward)), "HitBoundary");
    EXPECT_EQ(showR(nav.move(Direction::Backward)), "MovedSuccessfully ()");
    if (end == 2) {
      // Leaving the failing end does not use it up: it can be entered again and left again.
      nav.move(Direction::Forward);
      EXPECT_EQ(showR(nav.move(Direction::Backward)), "MovedSuccessfully ()");
    }
  }
}

TEST(CoreTape, LookAheadAtEnds) {
  auto d = state(tape({{0}, {1, 2, 3}}));
  // The view follows d and is not a copy of it: the moves made below through nav change what f
  // answers.
  Frozen<Snap> f{d};
  EXPECT_EQ(f.nextLocation()->_slStart.slLine, 1u);
  EXPECT_EQ(f.nextMethodBlockLevel(), 2);
  EXPECT_EQ(f.nextFrameCount(), 3);
  TraversedSnapshots<Snap> sink;
  Navigator<Snap> nav(d, sink);
  nav.move(Direction::Forward);
  EXPECT_EQ(f.nextLocation(), nullptr);  // next is the final snapshot
  nav.move(Direction::Forward);
  // With nothing ahead the look-ahead still answers: no location, level 0 and one frame.
  EXPECT_EQ(f.nextLocation(), nullptr);  // end of the tape
  EXPECT_EQ(f.nextMethodBlockLevel(), 0);
  EXPECT_EQ(f.nextFrameCount(), 1);
}

TEST(CoreTape, ProducedOnDemandOneAhead) {
  int produced = 0;
  // Hands out snapshots 1 to 5 and then nothing, counting as it goes, so the test can see how far
  // the tape has read.
  auto more = [&produced]() -> std::optional<Snap> {
    if (produced == 5) return std::nullopt;
    ++produced;
    return Snap{produced, at(static_cast<std::uint64_t>(produced))};
  };
  DebuggerState<Snap> d{tapeFromHistory<Snap>({Snap{0, at(0)}}, more), {}};
  // The tape stays one snapshot ahead of the position: one is produced while it stands at 0, two
  // once it has moved to 1.
  EXPECT_EQ(produced, 1);
  TraversedSnapshots<Snap> sink;
  Navigator<Snap> nav(d, sink);
  nav.move(Direction::Forward);
  EXPECT_EQ(produced, 2);
  auto copy = d;  // a copy shares the recording but moves on its own
  Navigator<Snap>(copy, sink).move(Direction::Forward);
  EXPECT_EQ(d._dsSnapshots.current().id, 1);
  EXPECT_EQ(copy._dsSnapshots.current().id, 2);
  // From snapshot 1 the ones ahead are 2 to 5. Counting them runs the producer to its end, which
  // is why all five have been produced afterwards.
  EXPECT_EQ(snapshotsAhead(d), 4u);
  EXPECT_EQ(produced, 5);
}

// Commands over one tape: start position, command, expected result, end position, path.
struct Case {
  const char* name;
  std::vector<Row> rows;
  int end;
  // The number of forward moves made before the command, which is also the id it starts from.
  int start;
  std::function<std::string(Navigator<Snap>&)> command;
  std::string result;
  // The start comes first. A move that hits the boundary is recorded as a step from a snapshot to
  // itself, so {1, 1} means the command stayed at 1. An empty path means it did not even try to
  // move.
  std::vector<int> path;  // traversed chain
  std::set<SrcLoc> breakpoints = {};
};

TEST(CoreCommands, Table) {
  using N = Navigator<Snap>;
  auto stepIn = [](N& n) { return showR(n.navigateStepIn(Direction::Forward)); };
  auto next = [](N& n) { return showR(n.navigateNext(Direction::Forward)); };
  auto back = [](N& n) { return showR(n.navigateNext(Direction::Backward)); };
  auto out = [](N& n) { return showR(n.navigateStepOut()); };
  // The index counts frames from the innermost, which is 0, outwards.
  auto restart = [](FrameDeleteAmt k) { return [k](N& n) { return showR(n.navigateRestartFrame(k)); }; };
  auto cont = [](N& n) { return showR(n.continueToBreakpoint()); };
  auto rcont = [](N& n) { return showR(n.reverseContinueToBreakpoint()); };
  // A loop body at level 1 between lines 1 and 5.
  std::vector<Row> loop = {{0}, {1}, {2, 1}, {3, 1}, {2, 1}, {3, 1}, {4}, {5}};
  // Stepping judges the level of the next snapshot, not the current one. Stepping over from 0 runs
  // on at 1, since snapshot 2 is at level 1, and stops at 5, since snapshot 6 is back at level 0.
  // Started from 1, the next level is already 1, so one step is enough.
  std::vector<Case> cases = {
      {"step in at the last snapshot", {{0}}, 1, 1, stepIn, "HitBoundary", {1, 1}},
      {"step in one snapshot", loop, 1, 0, stepIn, "MovedSuccessfully ()", {0, 1}},
      {"step over at the last snapshot", {{0}}, 1, 1, next, "HitBoundary", {1, 1}},
      {"step over passes the loop body", loop, 1, 0, next, "MovedSuccessfully ()", {0, 1, 2, 3, 4, 5}},
      {"step over inside the body", loop, 1, 1, next, "MovedSuccessfully ()", {1, 2}},
      {"step over before the final snapshot", loop, 1, 6, next, "MovedSuccessfully ()", {6, 7}},
      {"step over onto the end", loop, 1, 7, next, "ReachedTerminatedOk", {7, 8}},
      {"step over failing run", loop, 2, 7, next, "MovedToException \"boom\"", {7, 8}},
      {"step back passes the loop body", loop, 1, 5, back, "MovedSuccessfully ()", {5, 4, 3, 2, 1, 0}},
      {"step back one step", loop, 1, 6, back, "MovedSuccessfully ()", {6, 5}},
      {"step back at the start", loop, 1, 0, back, "HitBoundary", {0, 0}},
      // same next location before and after: one more step
      {"step over extra step", {{0}, {1}, {1}, {1}, {2}}, 1, 0, next, "MovedSuccessfully ()", {0, 1, 2}},
      {"step out of the loop", loop, 1, 2, out, "MovedSuccessfully ()", {2, 3, 4, 5}},
      {"step out at top level runs to the end", loop, 1, 6, out, "ReachedTerminatedOk", {6, 7, 8}},
      {"step out at top level failing", loop, 2, 0, out, "MovedToException \"boom\"", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      // frames: 0,1 root; 2,3 inside one frame; 4 inside two; 5 back. A restart goes back to the
      // frame's first stop, the one before its first snapshot.
      {"restart innermost frame", {{0}, {1}, {2, 0, 2}, {3, 0, 2}, {4, 0, 3}, {5}}, 1, 2, restart(0),
       "MovedSuccessfully ()", {2, 1}},
      {"restart just before a frame", {{0}, {1}, {2, 0, 2}, {3, 0, 2}, {4, 0, 3}, {5}}, 1, 3, restart(0),
       "MovedSuccessfully ()", {}},
      {"restart outer frame", {{0}, {1}, {2, 0, 2}, {3, 0, 2}, {4, 0, 3}, {5}}, 1, 3, restart(1),
       "MovedSuccessfully ()", {3, 2, 1}},
      // A second frame of the same depth: its own first stop, not the first frame's.
      {"restart the second of two frames", {{0}, {1}, {2, 0, 2}, {3}, {4, 0, 2}, {5, 0, 2}, {6}}, 1, 4, restart(0),
       "MovedSuccessfully ()", {4, 3}},
      {"restart the root frame hits the start", {{0}, {1}, {2}}, 1, 2, restart(0), "HitBoundary", {2, 1, 0, 0}},
      {"restart beyond the frames steps forward once", {{0}, {1}, {2, 0, 2}}, 1, 2, restart(5),
       "MovedSuccessfully ()", {2, 1, 0, 0, 1}},
      {"continue without breakpoints", loop, 1, 0, cont, "ReachedTerminatedOk", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"continue from the last snapshot", loop, 1, 8, cont, "HitBoundary", {8, 8}},
      {"continue to a breakpoint", loop, 1, 0, cont, "MovedSuccessfully (BreakpointPaused [0])", {0, 1, 2},
       {{3, 0}}},
      {"continue never tests the start", loop, 1, 2, cont, "MovedSuccessfully (BreakpointPaused [0])", {2, 3, 4},
       {{3, 0}}},
      {"reverse continue to the start", loop, 1, 6, rcont, "HitBoundary", {6, 5, 4, 3, 2, 1, 0, 0}},
      {"reverse continue to a breakpoint", loop, 1, 6, rcont, "MovedSuccessfully (BreakpointPaused [0])",
       {6, 5, 4, 3}, {{2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every line of the tape becomes a place for a breakpoint, so those in the table land exactly
    // where they are written. The set drops the lines that the loop repeats.
    std::set<SrcLoc> locs;
    for (const auto& r : c.rows)
      if (r.line >= 0) locs.insert(SrcLoc{static_cast<std::uint64_t>(r.line), 0});
    auto d = state(tape(c.rows, c.end), locs);
    for (const auto& b : c.breakpoints) toggleBreakpoint(d, kFile, b);
    // The walk to the start position writes to a sink of its own; otherwise its steps would show
    // up in the command's path.
    TraversedSnapshots<Snap> skip;
    Navigator<Snap> mover(d, skip);
    for (int i = 0; i < c.start; ++i) mover.move(Direction::Forward);
    TraversedSnapshots<Snap> sink;
    Navigator<Snap> nav(d, sink);
    EXPECT_EQ(c.command(nav), c.result);
    EXPECT_EQ(ids(sink), c.path);
    // The last id of the path has to be where the tape really stands, so the record and the
    // position cannot drift apart.
    EXPECT_EQ(d._dsSnapshots.current().id, c.path.empty() ? c.start : c.path.back());
  }
}

TEST(CoreCommands, PredicateHereVersusAfterStep) {
  auto d = state(tape({{0}, {1}, {2}}));
  TraversedSnapshots<Snap> sink;
  Navigator<Snap> nav(d, sink);
  // The value a predicate returns to stop the move is carried out in the result, here as the 7.
  auto always = [](const Frozen<Snap>&) -> std::optional<int> { return 7; };
  EXPECT_EQ(showR(nav.moveTillFromHere(Direction::Forward, always)), "MovedSuccessfully 7");
  // moveTillFromHere asks before it moves and so records nothing; moveTill takes one step before
  // it first asks.
  EXPECT_TRUE(sink.empty());
  EXPECT_EQ(showR(nav.moveTill(Direction::Forward, always)), "MovedSuccessfully 7");
  EXPECT_EQ(sink.size(), 1u);
}

TEST(CoreBreakpoints, ToggleSnapsToInstructionsAndIdsNeverReset) {
  auto d = state({Snap{0, at(0)}}, {{1, 4}, {2, 0}, {2, 8}});
  // A toggle slides forward to the first instruction at or after the asked position: {0, 0} lands
  // on {1, 4} and {2, 1} on {2, 8}. Nothing follows {3, 0}, so that one gives no breakpoint.
  EXPECT_EQ(toggleBreakpoint(d, kFile, {0, 0}), (std::pair{SrcLoc{1, 4}, std::optional<BreakpointId>(BreakpointId{0})}));
  EXPECT_EQ(toggleBreakpoint(d, kFile, {2, 1}), (std::pair{SrcLoc{2, 8}, std::optional<BreakpointId>(BreakpointId{1})}));
  EXPECT_EQ(toggleBreakpoint(d, kFile, {3, 0}), std::nullopt);
  EXPECT_EQ(toggleBreakpoint(d, MichelsonSource(mp::MSFile{"other.tz"}), {0, 0}), std::nullopt);
  // toggling again removes, counter unchanged
  EXPECT_EQ(toggleBreakpoint(d, kFile, {1, 4}), (std::pair{SrcLoc{1, 4}, std::optional<BreakpointId>()}));
  clearBreakpoints(d, kFile);
  // Clearing a source that the state does not know is accepted and changes nothing that the lines
  // below look at.
  clearBreakpoints(d, MichelsonSource(mp::MSName{"x"}));
  EXPECT_TRUE(d._dsSources.at(kFile)._dsBreakpoints.empty());
  // Ids 0 and 1 stay spent although both breakpoints are gone, so this one gets 2 and the counter
  // printed below stands at 3.
  EXPECT_EQ(toggleBreakpoint(d, kFile, {2, 0}), (std::pair{SrcLoc{2, 0}, std::optional<BreakpointId>(BreakpointId{2})}));
  EXPECT_EQ(tarvek::util::show(d._dsSources.at(kFile)),
            "DebugSource {_dsBreakpoints = fromList [(SrcLoc {slLine = 2, slColumn = 0},2)], _dsInstrLocations = "
            "fromList [SrcLoc {slLine = 1, slColumn = 4},SrcLoc {slLine = 2, slColumn = 0},SrcLoc {slLine = 2, "
            "slColumn = 8}], _dsBreakpointIdCounter = 3}");
  EXPECT_EQ(displayBreakpointId(BreakpointId{3}), "breakpoint ID #3");
}

TEST(CoreBreakpoints, WithinSpanBoundsInclusiveInPositionOrder) {
  Sources sources;
  sources[kFile] = DebugSource{{{{1, 5}, {2}}, {{1, 2}, {1}}, {{1, 9}, {0}}, {{1, 10}, {3}}, {{1, 1}, {4}}}, {}, {5}};
  SourceLocation span{kFile, {1, 2}, {1, 9}};
  // The ids come in order of position, hence 1, 2, 0. Those at {1, 2} and {1, 9} lie on the ends
  // of the span and count; {1, 1} and {1, 10} fall just outside.
  EXPECT_EQ(breakpointsWithin(sources, span), (std::vector<BreakpointId>{{1}, {2}, {0}}));
  EXPECT_TRUE(breakpointsWithin(sources, SourceLocation{MichelsonSource(mp::MSFile{"b"}), {1, 2}, {1, 9}}).empty());
}

TEST(CoreSources, OrderAndTexts) {
  MichelsonSource file(mp::MSFile{"z"}), name(mp::MSName{"a"}), unspec;
  // The kind of source is compared before its text: files come first, then names, then the
  // unspecified source, so file z precedes name a.
  EXPECT_TRUE(compareMichelsonSource(file, name) < 0);
  EXPECT_TRUE(compareMichelsonSource(MichelsonSource(mp::MSFile{"a"}), file) < 0);
  EXPECT_TRUE(compareMichelsonSource(name, unspec) < 0);
  EXPECT_TRUE(compareMichelsonSource(unspec, unspec) == 0);
  EXPECT_LT((SrcLoc{2, 9}), (SrcLoc{3, 0}));
  EXPECT_LT((SrcLoc{3, 0}), (SrcLoc{3, 1}));
  EXPECT_EQ(displaySrcLoc(toSrcLoc(tarvek::michelson::SrcPos(3, 7))), "3:7");
  EXPECT_EQ(fromSrcLoc<tarvek::michelson::SrcPos>(SrcLoc{0, 0}), tarvek::michelson::SrcPos(0, 0));
  auto iso = srcLocIso<tarvek::michelson::SrcPos>();
  EXPECT_EQ(iso.toSrcLoc(tarvek::michelson::SrcPos(4, 2)), (SrcLoc{4, 2}));
  EXPECT_EQ(iso.fromSrcLoc(SrcLoc{4, 2}), tarvek::michelson::SrcPos(4, 2));
  EXPECT_EQ(srcLocIso<SrcLoc>().fromSrcLoc(SrcLoc{1, 1}), (SrcLoc{1, 1}));
  EXPECT_EQ((convertSrcLoc<SrcLoc>(tarvek::michelson::SrcPos(0, 0))), (SrcLoc{0, 0}));
  EXPECT_EQ(displaySourceLocation(SourceLocation{file, {1, 2}, {1, 2}}), "z:1:2,1:2");
  EXPECT_EQ(tarvek::util::showPrec(11, SourceLocation{file, {0, 0}, {0, 1}}),
            "(SourceLocation {_slPath = MSFile \"z\", _slStart = SrcLoc {slLine = 0, slColumn = 0}, _slEnd = SrcLoc "
            "{slLine = 0, slColumn = 1}})");
  auto spans = spansBySource({SourceLocation{file, {1, 0}, {1, 0}}, SourceLocation{name, {0, 0}, {0, 0}},
                              SourceLocation{file, {1, 0}, {1, 0}}});
  EXPECT_EQ(spans.size(), 2u);
  // The same span given twice for one file is kept once.
  EXPECT_EQ(spans.at(file).size(), 1u);
  EXPECT_TRUE(spansBySource({}).empty());
}

TEST(CoreTraversal, Projections) {
  Snap a{1}, b{2}, c{3};
  // The steps hold pointers, so a, b and c must outlive t. The chain is the first old snapshot
  // followed by the new ones, which is why b, shared by both steps, appears once in it.
  TraversedSnapshots<Snap> t{{&a, &b}, {&b, &c}};
  auto shown = [](const std::vector<const Snap*>& v) {
    std::string r;
    for (const auto* s : v) r += "S" + std::to_string(s->id);
    return r;
  };
  EXPECT_EQ(shown(traversedChain(t)), "S1S2S3");
  EXPECT_EQ(shown(traversedNews(t)), "S2S3");
  EXPECT_EQ(shown(traversedOlds(t)), "S1S2");
  EXPECT_TRUE(traversedChain(TraversedSnapshots<Snap>{}).empty());
  EXPECT_EQ(tarvek::util::show(OldNew<Snap>{a, b}), "OldNew {pickOld = S1, pickNew = S2}");
}

}  // namespace core_navigate_test
}  // namespace
