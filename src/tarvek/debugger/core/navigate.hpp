#pragma once
// The debugger state over a recorded run: the snapshot tape with its position, the sources with
// their breakpoints and instruction positions, single moves along the tape and their results,
// look-ahead queries and predicates, and the stepping commands built on them.
//
// The code is generic over the snapshot type S; it reads a snapshot only through
// SnapshotNav<S>, which a snapshot type specialises with:
//   using Failure = ...;                                   the failure a failed run ends with
//   static SnapshotEdgeStatus<Failure> edgeStatus(const S&);
//   static const SourceLocation* lastLocation(const S&);    none for final snapshots
//   static std::int64_t methodBlockLevel(const S&);
//   static std::int64_t frameCount(const S&);

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/debugger/core/common.hpp"
#include "tarvek/util/flat_set.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/shared_value.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::debugger::core {

template <class S>
struct SnapshotNav;

// ---- breakpoints and sources ----

struct BreakpointId {
  std::int64_t unBreakpointId = 0;
  friend constexpr auto operator<=>(const BreakpointId&, const BreakpointId&) = default;
};
void showsPrec(std::string& out, int prec, const BreakpointId& b);
// "breakpoint ID #<n>".
std::string displayBreakpointId(const BreakpointId& b);

struct DebugSource {
  std::map<SrcLoc, BreakpointId> _dsBreakpoints;
  // Fixed once the source is loaded, and shared by the copies of the session that requests
  // work on.
  util::SharedValue<util::FlatSet<SrcLoc>> _dsInstrLocations;
  BreakpointId _dsBreakpointIdCounter;
  // The positions of _dsBreakpoints that each path set, by the path a client's setBreakpoints
  // named the source with: a request replaces its own path's alone, and a position keeps its
  // breakpoint while any path holds it. Navigation reads _dsBreakpoints only.
  std::map<std::string, std::set<SrcLoc>> _dsBreakpointsByPath = {};
  // By each path of _dsBreakpointsByPath, the client's spelling of it in the last request that
  // set it (made absolute, its links and ".." parts kept, its "." parts and repeated separators
  // dropped): once a link in the spelling moves, it is taken to another path, and its next
  // request, however it spells the same parts, still replaces what it set here.
  std::map<std::string, std::string> _dsPathSpellings = {};
  friend bool operator==(const DebugSource&, const DebugSource&) = default;
  friend auto operator<=>(const DebugSource&, const DebugSource&) = default;
};
void showsPrec(std::string& out, int prec, const DebugSource& s);

using Sources = std::map<MichelsonSource, DebugSource, MichelsonSourceLess>;

// The identifiers of the source's breakpoints whose positions lie in the span (bounds
// included), in position order.
std::vector<BreakpointId> breakpointsWithin(const Sources& sources, const SourceLocation& loc);

// The distinct (start, end) pairs of the spans, by source.
std::map<MichelsonSource, std::set<std::pair<SrcLoc, SrcLoc>>, MichelsonSourceLess> spansBySource(
    const std::vector<SourceLocation>& spans);

// ---- the tape ----

// What navigation reads of a snapshot, kept beside it in one contiguous table so that long
// moves do not visit every snapshot's own memory.
struct NavInfo {
  // 0 the run goes on, 1 it ended normally, 2 it failed
  std::uint8_t end = 0;
  std::int64_t level = 0;
  std::int64_t frames = 0;
  const SourceLocation* location = nullptr;
  // The location's span and its source, numbered in the order the run met them.
  SrcLoc spanStart, spanEnd;
  std::uint32_t source = UINT32_MAX;
  bool output = false;  // the snapshot carries output of its own (log lines)
  // The first snapshot of the code of a frame (a call's, a DIP's) that opened since the one
  // before: that one is the frame's first stop.
  bool start = false;
  bool passed = false;  // no stop: the snapshot before a failure that shows another one
};

// An append-only sequence in large fixed blocks: elements never move, and neighbours share
// cache lines and pages. Elements can also be written in place, up to the end of their block.
template <class T>
class BlockSeq {
public:
  static constexpr std::size_t kBlock = 4096;
  void push_back(T x) {
    *room() = std::move(x);
    ++size_;
  }
  // Where the next element goes; the room up to the end of its block follows it.
  T* room() {
    if (size_ / kBlock == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlock));
    return &blocks_.back()[size_ % kBlock];
  }
  // Keeps the next k elements, written at `room()`.
  void commit(std::size_t k) { size_ += k; }
  const T& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  T& at(std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const T& back() const { return (*this)[size_ - 1]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

// What a block of consecutive records sums up, so that long moves pass it whole.
struct NavBlock {
  static constexpr std::size_t kRecords = 4096;
  std::int64_t minLevel = INT64_MAX, maxLevel = INT64_MIN;
  std::int64_t minFrames = INT64_MAX, maxFrames = INT64_MIN;
  bool output = false;
  bool end = false;
  // Bit (id mod 512) of the location id of each record.
  std::array<std::uint64_t, 8> locations{};
  void add(const NavInfo& n, std::uint32_t locationId) {
    minLevel = std::min(minLevel, n.level);
    maxLevel = std::max(maxLevel, n.level);
    minFrames = std::min(minFrames, n.frames);
    maxFrames = std::max(maxFrames, n.frames);
    output = output || n.output;
    end = end || n.end != 0;
    if (locationId != UINT32_MAX) addLocation(locationId);
  }
  void addLocation(std::uint32_t id) { locations[(id / 64) % 8] |= std::uint64_t{1} << (id % 64); }
};
using LocationMask = std::array<std::uint64_t, 8>;
inline bool masksMeet(const LocationMask& a, const LocationMask& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] & b[i]) return true;
  return false;
}

// A run recorded without its snapshots: the navigation records of every snapshot, produced on
// demand, and the snapshots rebuilt when asked for.
template <class S>
class RunRecord {
public:
  virtual ~RunRecord() = default;
  // Whether the run has a snapshot at index i (recording up to it).
  virtual bool has(std::size_t i) = 0;
  virtual NavInfo info(std::size_t i) const = 0;
  virtual S snapshot(std::size_t i) = 0;
  virtual const MichelsonSource& source(std::uint32_t i) const = 0;
  // The summary of block b of the records, once all its records are known.
  virtual const NavBlock* block(std::size_t b) const = 0;
  // The location bits, as blocks hold them, of the locations met so far that hold breakpoints.
  virtual LocationMask breakpointMask(const Sources& sources) const = 0;
  // How many locations the run has met so far (the recording meets more as it goes).
  virtual std::size_t locationCount() const = 0;
  // A failed run's: the snapshot whose stop its failure shows (see History::shownStop).
  virtual std::size_t shownStop() const = 0;
};

// A recorded run shared by every copy of a tape: the snapshots known so far and, while the
// run is not exhausted, the producer of the next one. Elements never move once produced. A
// history over a run record holds no snapshots: it asks the record.
template <class S>
class History {
public:
  using Producer = std::function<std::optional<S>()>;
  History(std::vector<S> first, Producer more = {}) : more_(std::move(more)) {
    for (auto& s : first) add(std::move(s));
    if (items_.empty() && !pull()) util::internalError("a recorded history is never empty");
  }
  explicit History(std::shared_ptr<RunRecord<S>> record) : record_(std::move(record)) {
    if (!record_->has(0)) util::internalError("a recorded history is never empty");
  }
  // Whether the run has a snapshot at index i (producing up to it).
  bool has(std::size_t i) {
    if (record_) return record_->has(i);
    while (i >= items_.size())
      if (!pull()) return false;
    return true;
  }
  // How many snapshots the run has from index i on (producing all of them): the end is found
  // by doubling the step past it, then halving back, not by asking for every snapshot.
  std::size_t countFrom(std::size_t i) {
    if (!has(i)) return 0;
    std::size_t lo = i, step = 1;  // has(lo), and then not has(lo + step)
    while (has(lo + step)) {
      lo += step;
      step *= 2;
    }
    while (step > 1) {
      step /= 2;
      if (has(lo + step)) lo += step;
    }
    return lo - i + 1;
  }
  S at(std::size_t i) const { return record_ ? record_->snapshot(i) : items_[i]; }
  // Whether the snapshots are held (else a run record rebuilds them when asked).
  bool holdsSnapshots() const { return !record_; }
  // The snapshot itself, for histories that hold their snapshots.
  const S& held(std::size_t i) const {
    if (record_) util::internalError("the snapshots of a run record are rebuilt, not held");
    return items_[i];
  }
  NavInfo info(std::size_t i) const { return record_ ? record_->info(i) : info_[i]; }
  const MichelsonSource& source(std::uint32_t i) const { return record_ ? record_->source(i) : sources_[i]; }
  const NavBlock* block(std::size_t b) const { return record_ ? record_->block(b) : nullptr; }
  std::optional<LocationMask> breakpointMask(const Sources& sources) const {
    if (!record_) return std::nullopt;
    return record_->breakpointMask(sources);
  }
  std::size_t locationCount() const { return record_ ? record_->locationCount() : 0; }
  // Once the run has failed: the snapshot whose stop the failure shows, the one before it or,
  // where the run failed in code with no position, the stop at the located call that runs that code.
  std::size_t shownStop() const { return record_ ? record_->shownStop() : shown_; }

private:
  std::uint32_t intern(const MichelsonSource& s) {
    if (!sources_.empty() && sources_.back() == s) return static_cast<std::uint32_t>(sources_.size() - 1);
    for (std::size_t i = 0; i < sources_.size(); ++i)
      if (sources_[i] == s) return static_cast<std::uint32_t>(i);
    sources_.push_back(s);
    return static_cast<std::uint32_t>(sources_.size() - 1);
  }
  void add(S s) {
    using Nav = SnapshotNav<S>;
    items_.push_back(std::move(s));
    const S& x = items_.back();
    NavInfo n;
    auto status = Nav::edgeStatus(x);
    if (status.index() == 1) n.end = std::get<1>(status).failure ? 2 : 1;
    if (n.end == 2 && !info_.empty()) {
      shown_ = info_.size() - 1;
      if constexpr (requires { Nav::standsFor(x); })
        if (auto s = Nav::standsFor(x)) shown_ = static_cast<std::size_t>(*s);
      if (shown_ != info_.size() - 1) info_.at(info_.size() - 1).passed = true;
    }
    n.level = Nav::methodBlockLevel(x);
    n.frames = Nav::frameCount(x);
    // A frame's start as the snapshots tell it; where they do not, a deeper frame than the one
    // before's starts.
    if constexpr (requires { Nav::startsFrame(x); })
      n.start = Nav::startsFrame(x);
    else
      n.start = !info_.empty() && n.frames > info_.back().frames;
    n.location = Nav::lastLocation(x);
    if (n.location) {
      n.spanStart = n.location->_slStart;
      n.spanEnd = n.location->_slEnd;
      n.source = intern(n.location->_slPath);
    }
    if constexpr (requires { Nav::hasOutput(x); }) n.output = Nav::hasOutput(x);
    info_.push_back(n);
  }
  bool pull() {
    if (!more_) return false;
    std::optional<S> next = more_();
    if (!next) {
      more_ = nullptr;
      return false;
    }
    add(std::move(*next));
    return true;
  }
  std::shared_ptr<RunRecord<S>> record_;
  BlockSeq<S> items_;
  BlockSeq<NavInfo> info_;
  std::vector<MichelsonSource> sources_;
  std::size_t shown_ = 0;
  Producer more_;
};

// The run as past (nearest first), current snapshot and future; held as a position in the
// shared history, so copying a tape costs nothing.
template <class S>
class Tape {
public:
  explicit Tape(std::shared_ptr<History<S>> run) : run_(std::move(run)) { run_->has(1); }
  S current() const { return run_->at(pos_); }
  NavInfo currentInfo() const { return run_->info(pos_); }
  // What navigation reads of the snapshot one step ahead; none at the end of the run.
  std::optional<NavInfo> nextInfo() const {
    if (!run_->has(pos_ + 1)) return std::nullopt;
    return run_->info(pos_ + 1);
  }
  const MichelsonSource& source(std::uint32_t i) const { return run_->source(i); }
  std::size_t position() const { return pos_; }
  const std::shared_ptr<History<S>>& history() const { return run_; }
  // The snapshot one step ahead, produced on demand; none at the end of the run.
  std::optional<S> next() const {
    if (!run_->has(pos_ + 1)) return std::nullopt;
    return run_->at(pos_ + 1);
  }
  bool forward() {
    if (!run_->has(pos_ + 1)) return false;
    ++pos_;
    run_->has(pos_ + 1);
    return true;
  }
  bool backward() {
    if (pos_ == 0) return false;
    --pos_;
    return true;
  }
  // Moves to a position the run has.
  void jump(std::size_t to) {
    if (!run_->has(to)) util::internalError("a tape jumps only to a recorded position");
    pos_ = to;
    run_->has(pos_ + 1);
  }
  std::vector<S> past() const {
    std::vector<S> r;
    for (std::size_t i = pos_; i-- > 0;) r.push_back(run_->at(i));
    return r;
  }
  // Produces the whole remaining run.
  std::vector<S> future() const {
    std::vector<S> r;
    for (std::size_t i = pos_ + 1; run_->has(i); ++i) r.push_back(run_->at(i));
    return r;
  }
  std::size_t snapshotsAhead() const { return run_->countFrom(pos_ + 1); }

private:
  std::shared_ptr<History<S>> run_;
  std::size_t pos_ = 0;
};

// The tape of a recorded history, first snapshot current; `more` produces the rest on demand.
template <class S>
Tape<S> tapeFromHistory(std::vector<S> history, typename History<S>::Producer more = {}) {
  return Tape<S>(std::make_shared<History<S>>(std::move(history), std::move(more)));
}
// The tape of a run record, first snapshot current.
template <class S>
Tape<S> tapeFromRecord(std::shared_ptr<RunRecord<S>> record) {
  return Tape<S>(std::make_shared<History<S>>(std::move(record)));
}

template <class S>
void showsPrec(std::string& out, int prec, const Tape<S>& t) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "Tape ";
    util::showsAt(out, util::appPrec1, t.past());
    out += ' ';
    util::showsAt(out, util::appPrec1, t.current());
    out += ' ';
    util::showsAt(out, util::appPrec1, t.future());
  });
}

template <class S>
struct DebuggerState {
  Tape<S> _dsSnapshots;
  Sources _dsSources;
};

template <class S>
void showsPrec(std::string& out, int prec, const DebuggerState<S>& d) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "DebuggerState {_dsSnapshots = ";
    showsPrec(out, 0, d._dsSnapshots);
    out += ", _dsSources = ";
    util::showsAt(out, 0, d._dsSources);
    out += '}';
  });
}

template <class S>
std::size_t snapshotsAhead(const DebuggerState<S>& d) {
  return d._dsSnapshots.snapshotsAhead();
}

// ---- movement results ----

enum class Direction : std::uint8_t { Backward, Forward };

struct HitBoundary {
  friend bool operator==(const HitBoundary&, const HitBoundary&) = default;
};
struct ReachedTerminatedOk {
  friend bool operator==(const ReachedTerminatedOk&, const ReachedTerminatedOk&) = default;
};
template <class E>
struct MovedToException {
  E failure;
  friend bool operator==(const MovedToException&, const MovedToException&) = default;
};
template <class R>
struct MovedSuccessfully {
  R payload;
  friend bool operator==(const MovedSuccessfully&, const MovedSuccessfully&) = default;
};

template <class R, class E>
using MovementResult = std::variant<HitBoundary, ReachedTerminatedOk, MovedToException<E>, MovedSuccessfully<R>>;

// The result with a successful move's payload mapped; the other results unchanged.
template <class R, class E, class F>
auto mapMovement(const MovementResult<R, E>& r, F&& f) -> MovementResult<std::invoke_result_t<F, const R&>, E> {
  using Q = std::invoke_result_t<F, const R&>;
  switch (r.index()) {
    case 0: return HitBoundary{};
    case 1: return ReachedTerminatedOk{};
    case 2: return std::get<2>(r);
    default: return MovedSuccessfully<Q>{f(std::get<3>(r).payload)};
  }
}

template <class R, class E>
bool movedSuccessfully(const MovementResult<R, E>& r) {
  return r.index() == 3;
}

void showsPrec(std::string& out, int prec, const HitBoundary&);
void showsPrec(std::string& out, int prec, const ReachedTerminatedOk&);
template <class E>
void showsPrec(std::string& out, int prec, const MovedToException<E>& m) {
  util::showCon(out, prec, "MovedToException", m.failure);
}
template <class R>
void showsPrec(std::string& out, int prec, const MovedSuccessfully<R>& m) {
  util::showCon(out, prec, "MovedSuccessfully", m.payload);
}
template <class R, class E>
void showsPrec(std::string& out, int prec, const MovementResult<R, E>& r) {
  std::visit([&](const auto& x) { showsPrec(out, prec, x); }, r);
}

struct BreakpointPaused {
  std::vector<BreakpointId> ids;  // never empty
  friend bool operator==(const BreakpointPaused&, const BreakpointPaused&) = default;
};
struct PlainPaused {
  friend bool operator==(const PlainPaused&, const PlainPaused&) = default;
};
template <class X>
struct OtherPaused {
  X payload;
  friend bool operator==(const OtherPaused&, const OtherPaused&) = default;
};
template <class X = std::monostate>
using PausedReason = std::variant<BreakpointPaused, PlainPaused, OtherPaused<X>>;

void showsPrec(std::string& out, int prec, const BreakpointPaused& p);
void showsPrec(std::string& out, int prec, const PlainPaused&);
template <class X>
void showsPrec(std::string& out, int prec, const OtherPaused<X>& p) {
  util::showCon(out, prec, "OtherPaused", p.payload);
}
template <class X>
void showsPrec(std::string& out, int prec, const PausedReason<X>& r) {
  std::visit([&](const auto& x) { showsPrec(out, prec, x); }, r);
}

struct SnapshotIntermediate {};
// The run ends at the snapshot: with its failure, or normally when there is none.
template <class E>
struct SnapshotAtEnd {
  std::optional<E> failure;
};
template <class E>
using SnapshotEdgeStatus = std::variant<SnapshotIntermediate, SnapshotAtEnd<E>>;

// One step, as the current snapshot before and after it.
template <class V>
struct OldNew {
  V pickOld;
  V pickNew;
  friend bool operator==(const OldNew&, const OldNew&) = default;
};
template <class V>
void showsPrec(std::string& out, int prec, const OldNew<V>& o) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "OldNew {pickOld = ";
    util::showsAt(out, 0, o.pickOld);
    out += ", pickNew = ";
    util::showsAt(out, 0, o.pickNew);
    out += '}';
  });
}

// The steps of a command, in the order taken, as positions in the recorded run, which
// outlives the command; runs of steps in one direction are held as one span.
template <class S>
class TraversedSnapshots {
public:
  TraversedSnapshots() = default;
  // A copy builds its own steps when asked: those of a run record point into the snapshots kept.
  TraversedSnapshots(const TraversedSnapshots& o)
      : given_(o.given_), run_(o.run_), spans_(o.spans_), size_(o.size_), anyOutput_(o.anyOutput_) {}
  TraversedSnapshots& operator=(const TraversedSnapshots& o) {
    if (this != &o) *this = TraversedSnapshots(o);
    return *this;
  }
  TraversedSnapshots(TraversedSnapshots&&) noexcept = default;
  TraversedSnapshots& operator=(TraversedSnapshots&&) noexcept = default;
  // Steps between snapshots held elsewhere.
  TraversedSnapshots(std::initializer_list<OldNew<const S*>> steps) : given_(steps), anyOutput_(true) {}
  // One step of a run, from one position to the next (or to the same, when it hit a bound).
  void push_back(const std::shared_ptr<History<S>>& run, OldNew<std::size_t> step, bool newHasOutput) {
    pushSpan(run, step.pickOld, step.pickNew, 1, newHasOutput);
  }
  // n steps of one position each, from `from` in the direction of `to` (to == from: n steps
  // that stayed).
  void pushSpan(const std::shared_ptr<History<S>>& run, std::size_t from, std::size_t to, std::size_t n, bool anyNewOutput) {
    if (run_ && run_ != run) util::internalError("the steps of a command are on one run");
    run_ = run;
    int dir = to > from ? 1 : to < from ? -1 : 0;
    if (!spans_.empty() && spans_.back().dir == dir && spans_.back().last() == from && dir != 0)
      spans_.back().count += n;
    else
      spans_.push_back(Span{from, n, dir});
    size_ += n;
    anyOutput_ = anyOutput_ || anyNewOutput;
    steps_.reset();
  }
  // Whether a snapshot reached may carry output (always, unless known to carry none).
  bool anyOutput() const { return anyOutput_; }
  std::size_t size() const { return given_.empty() ? size_ : given_.size(); }
  bool empty() const { return size() == 0; }
  const std::shared_ptr<History<S>>& run() const { return run_; }
  // The positions reached, in order.
  template <class F>
  void forEachNew(F&& f) const {
    for (const Span& sp : spans_)
      for (std::size_t k = 0; k < sp.count; ++k) f(sp.at(k + 1));
  }
  // The steps as the snapshots they join. The snapshots of a run record are rebuilt on demand,
  // once each, and kept as long as the steps.
  const std::vector<OldNew<const S*>>& steps() const {
    if (!given_.empty() || spans_.empty()) return given_;
    if (!steps_) {
      auto snapshot = [&](std::size_t at) -> const S* {
        if (run_->holdsSnapshots()) return &run_->held(at);
        auto [it, added] = rebuilt_.try_emplace(at);
        if (added) {
          try {
            it->second = run_->at(at);
          } catch (...) {
            rebuilt_.erase(it);
            throw;
          }
        }
        return &it->second;
      };
      std::vector<OldNew<const S*>> steps;
      for (const Span& sp : spans_)
        for (std::size_t k = 0; k < sp.count; ++k) steps.push_back(OldNew<const S*>{snapshot(sp.at(k)), snapshot(sp.at(k + 1))});
      steps_ = std::move(steps);
    }
    return *steps_;
  }
  const OldNew<const S*>& operator[](std::size_t i) const { return steps()[i]; }
  const OldNew<const S*>& front() const { return steps().front(); }
  auto begin() const { return steps().begin(); }
  auto end() const { return steps().end(); }

private:
  struct Span {
    std::size_t from;
    std::size_t count;
    int dir;
    std::size_t at(std::size_t k) const {
      return dir > 0 ? from + k : dir < 0 ? from - k : from;
    }
    std::size_t last() const { return at(count); }
  };
  std::vector<OldNew<const S*>> given_;
  std::shared_ptr<History<S>> run_;
  std::vector<Span> spans_;
  std::size_t size_ = 0;
  bool anyOutput_ = false;
  mutable std::optional<std::vector<OldNew<const S*>>> steps_;
  mutable std::map<std::size_t, S> rebuilt_;  // by position
};

template <class S>
std::vector<const S*> traversedOlds(const TraversedSnapshots<S>& t) {
  std::vector<const S*> r;
  for (const auto& o : t) r.push_back(o.pickOld);
  return r;
}
template <class S>
std::vector<const S*> traversedNews(const TraversedSnapshots<S>& t) {
  std::vector<const S*> r;
  for (const auto& o : t) r.push_back(o.pickNew);
  return r;
}
template <class S>
std::vector<const S*> traversedChain(const TraversedSnapshots<S>& t) {
  std::vector<const S*> r;
  if (t.empty()) return r;
  r.push_back(t.front().pickOld);
  for (const auto& o : t) r.push_back(o.pickNew);
  return r;
}

// How many frames lie inside the frame to restart (0: the innermost).
using FrameDeleteAmt = std::int64_t;

// Which breakpoint a run to a breakpoint stops at; only NextBreak is ever built.
struct NextBreak {};
template <class X>
struct NextBreakAfter {
  X after;
};

// ---- read-only views and look-ahead ----

// Queries on the state that never move the session's tape.
template <class S>
struct Frozen {
  using Nav = SnapshotNav<S>;
  const DebuggerState<S>& state;

  S currentSnapshot() const { return state._dsSnapshots.current(); }
  // The location of the instruction about to run: of the snapshot one step ahead (a failure's is
  // where it stands); none at the end of the tape and when the next snapshot ends the run well.
  const SourceLocation* nextLocation() const {
    std::optional<NavInfo> n = state._dsSnapshots.nextInfo();
    return n ? n->location : nullptr;
  }
  const SourceLocation* lastExecutedLocation() const { return state._dsSnapshots.currentInfo().location; }
  // Levels and frame counts one step ahead, or of the current snapshot at the end of the tape.
  std::int64_t nextMethodBlockLevel() const {
    std::optional<NavInfo> n = state._dsSnapshots.nextInfo();
    return (n ? *n : state._dsSnapshots.currentInfo()).level;
  }
  std::int64_t nextFrameCount() const {
    std::optional<NavInfo> n = state._dsSnapshots.nextInfo();
    return (n ? *n : state._dsSnapshots.currentInfo()).frames;
  }
  // The breakpoints at the instruction about to run; none when there are none.
  std::optional<std::vector<BreakpointId>> breakpointsAtNextLocation() const {
    bool any = false;
    for (const auto& [source, ds] : state._dsSources) any = any || !ds._dsBreakpoints.empty();
    if (!any) return std::nullopt;
    const SourceLocation* loc = nextLocation();
    if (!loc) return std::nullopt;
    std::vector<BreakpointId> ids = breakpointsWithin(state._dsSources, *loc);
    if (ids.empty()) return std::nullopt;
    return ids;
  }
};

template <class S>
std::optional<SourceLocation> nextLocation(const DebuggerState<S>& d) {
  const SourceLocation* l = Frozen<S>{d}.nextLocation();
  return l ? std::optional<SourceLocation>(*l) : std::nullopt;
}

// ---- moving ----

// The navigation context: the session's state and the sink of the steps taken.
template <class S>
class Navigator {
public:
  using Nav = SnapshotNav<S>;
  using Failure = typename Nav::Failure;
  template <class R>
  using Result = MovementResult<R, Failure>;
  using Unit = std::monostate;

  Navigator(DebuggerState<S>& state, TraversedSnapshots<S>& sink) : state_(state), sink_(sink) {}

  Frozen<S> frozen() const { return Frozen<S>{state_}; }

  // The one operation that changes the tape; records nothing. A snapshot that is no stop (the one
  // before a failure that passes it over) is passed in either direction.
  Result<Unit> move(Direction d) {
    Tape<S>& tape = state_._dsSnapshots;
    if (!(d == Direction::Forward ? tape.forward() : tape.backward())) return HitBoundary{};
    NavInfo at = tape.currentInfo();
    if (at.passed) {
      if (!(d == Direction::Forward ? tape.forward() : tape.backward())) return HitBoundary{};
      at = tape.currentInfo();
    }
    std::uint8_t end = at.end;
    if (end == 0) return MovedSuccessfully<Unit>{};
    if (end == 1) return ReachedTerminatedOk{};
    if (d == Direction::Backward) return MovedSuccessfully<Unit>{};
    auto status = Nav::edgeStatus(tape.current());
    return MovedToException<Failure>{std::move(*std::get<1>(status).failure)};
  }

  // One recorded step.
  Result<Unit> navigateStepIn(Direction d) {
    Tape<S>& tape = state_._dsSnapshots;
    std::size_t old = tape.position();
    Result<Unit> r = move(d);
    sink_.push_back(tape.history(), OldNew<std::size_t>{old, tape.position()}, tape.currentInfo().output);
    return r;
  }

  // Steps, then tests the predicate (a callable on Frozen<S> giving an optional payload).
  // `passes(block)`, when given, says that the predicate holds at no record of the block: the
  // steps over such blocks are taken without testing them.
  template <class P, class Passes = std::nullptr_t>
  auto moveTill(Direction d, P&& pred, Passes passes = nullptr)
      -> Result<typename std::invoke_result_t<P, const Frozen<S>&>::value_type> {
    using T = typename std::invoke_result_t<P, const Frozen<S>&>::value_type;
    for (;;) {
      skipBlocks(d, passes);
      Result<Unit> r = navigateStepIn(d);
      if (!movedSuccessfully(r)) return passOn<T>(r);
      if (auto y = pred(frozen())) return MovedSuccessfully<T>{std::move(*y)};
    }
  }

  // Tests the predicate, then steps.
  template <class P, class Passes = std::nullptr_t>
  auto moveTillFromHere(Direction d, P&& pred, Passes passes = nullptr)
      -> Result<typename std::invoke_result_t<P, const Frozen<S>&>::value_type> {
    using T = typename std::invoke_result_t<P, const Frozen<S>&>::value_type;
    for (;;) {
      if (auto y = pred(frozen())) return MovedSuccessfully<T>{std::move(*y)};
      skipBlocks(d, passes);
      Result<Unit> r = navigateStepIn(d);
      if (!movedSuccessfully(r)) return passOn<T>(r);
    }
  }

  // Step over: passes over deeper method blocks; one step more when the instruction about to
  // run has not changed. Back from an exception stop, the move is the one from the stop it
  // shows.
  Result<Unit> navigateNext(Direction d) {
    if (d == Direction::Backward && state_._dsSnapshots.currentInfo().end == 2 && !state_._dsSnapshots.nextInfo()) {
      Result<Unit> r = backToShownStop();
      if (!movedSuccessfully(r)) return r;
    }
    std::int64_t level = frozen().nextMethodBlockLevel();
    std::optional<SourceLocation> before = nextLocation(state_);
    Result<Unit> r = moveTill(
        d,
        [level](const Frozen<S>& f) -> std::optional<Unit> {
          if (f.nextMethodBlockLevel() <= level) return Unit{};
          return std::nullopt;
        },
        [level](const NavBlock& b) { return b.minLevel > level; });
    std::optional<SourceLocation> after = nextLocation(state_);
    if (before == after && movedSuccessfully(r)) return navigateStepIn(d);
    return r;
  }

  Result<Unit> navigateStepOut() {
    std::int64_t target = frozen().nextMethodBlockLevel() - 1;
    return moveTill(
        Direction::Forward,
        [target](const Frozen<S>& f) -> std::optional<Unit> {
          if (f.nextMethodBlockLevel() <= target) return Unit{};
          return std::nullopt;
        },
        [target](const NavBlock& b) { return b.minLevel > target; });
  }

  // Back to the frame's first stop: the one before the first snapshot of its code, as the
  // recording marks it (a frame k places out from the innermost one, counted among all frames).
  // The root frame has none: back to the run's start.
  Result<Unit> navigateRestartFrame(FrameDeleteAmt k) {
    const std::int64_t depth = frozen().nextFrameCount(), frames = depth - k;
    if (k < 0 || frames < 1) {
      // No such frame: to the last stop with no more frames than that, and a step on.
      moveTillFromHere(
          Direction::Backward,
          [frames](const Frozen<S>& f) -> std::optional<Unit> {
            if (f.nextFrameCount() < frames) return Unit{};
            return std::nullopt;
          },
          [frames](const NavBlock& b) { return b.minFrames >= frames; });
      return navigateStepIn(Direction::Forward);
    }
    return moveTillFromHere(
        Direction::Backward,
        [frames](const Frozen<S>& f) -> std::optional<Unit> {
          std::optional<NavInfo> n = f.state._dsSnapshots.nextInfo();
          if (n && n->start && n->frames == frames) return Unit{};
          return std::nullopt;
        },
        [frames](const NavBlock& b) { return b.minFrames > frames; });
  }

  // Runs to the first position whose next instruction holds breakpoints.
  // The breakpoints at the next location, as breakpointsAtNextLocation gives them; the sources
  // do not change during a move, so each source of the run is looked up once.
  template <class X = std::monostate>
  Result<PausedReason<X>> continueToBreakpoint(Direction d = Direction::Forward) {
    bool any = false;
    for (const auto& [source, ds] : state_._dsSources) any = any || !ds._dsBreakpoints.empty();
    std::vector<const std::map<SrcLoc, BreakpointId>*> bySource;
    std::vector<bool> resolved;
    // The mask is remade when the recording has met new locations: a block is only judged once
    // all its records, and so their locations, are known.
    const auto& run = state_._dsSnapshots.history();
    std::optional<LocationMask> mask;
    std::size_t maskedLocations = SIZE_MAX;
    auto passes = [&](const NavBlock& b) {
      if (!any) return true;
      if (run->locationCount() != maskedLocations) {
        maskedLocations = run->locationCount();
        mask = run->breakpointMask(state_._dsSources);
      }
      return mask && !masksMeet(*mask, b.locations);
    };
    return moveTill(
        d,
        [&](const Frozen<S>& f) -> std::optional<PausedReason<X>> {
          if (!any) return std::nullopt;
          std::optional<NavInfo> n = f.state._dsSnapshots.nextInfo();
          if (!n) return std::nullopt;
          if (n->source == UINT32_MAX) return std::nullopt;
          if (n->source >= resolved.size()) {
            resolved.resize(n->source + 1, false);
            bySource.resize(n->source + 1, nullptr);
          }
          if (!resolved[n->source]) {
            auto it = f.state._dsSources.find(f.state._dsSnapshots.source(n->source));
            bySource[n->source] = it == f.state._dsSources.end() ? nullptr : &it->second._dsBreakpoints;
            resolved[n->source] = true;
          }
          const auto* bps = bySource[n->source];
          if (!bps || bps->empty()) return std::nullopt;
          std::vector<BreakpointId> ids;
          for (auto b = bps->lower_bound(n->spanStart); b != bps->end() && b->first <= n->spanEnd; ++b)
            ids.push_back(b->second);
          if (ids.empty()) return std::nullopt;
          return PausedReason<X>(BreakpointPaused{std::move(ids)});
        },
        passes);
  }
  template <class X = std::monostate>
  Result<PausedReason<X>> reverseContinueToBreakpoint() {
    return continueToBreakpoint<X>(Direction::Backward);
  }

private:
  // From an exception stop to the stop it shows, as the run recorded it.
  Result<Unit> backToShownStop() {
    Tape<S>& tape = state_._dsSnapshots;
    const std::size_t shown = tape.history()->shownStop();
    Result<Unit> r = navigateStepIn(Direction::Backward);
    while (movedSuccessfully(r) && tape.position() > shown) r = navigateStepIn(Direction::Backward);
    return r;
  }

  template <class T>
  static Result<T> passOn(const Result<Unit>& r) {
    return mapMovement(r, [](const Unit&) { return T{}; });
  }

  // Takes the steps over whole blocks of records that `passes` lets by: a step tests the record
  // one ahead of the position it reaches, so forward the steps from p test records p+2...,
  // backward those from p test records p, p-1, ... Blocks that hold the run's end are tested
  // step by step.
  template <class Passes>
  void skipBlocks(Direction d, const Passes& passes) {
    if constexpr (!std::is_same_v<Passes, std::nullptr_t>) {
      constexpr std::size_t B = NavBlock::kRecords;
      Tape<S>& tape = state_._dsSnapshots;
      const auto& run = tape.history();
      for (;;) {
        std::size_t p = tape.position();
        if (d == Direction::Forward) {
          std::size_t q = p + 2;
          if (q % B != 0 || !run->has(q + B)) return;
          const NavBlock* b = run->block(q / B);
          if (!b || b->end || !passes(*b)) return;
          sink_.pushSpan(run, p, p + B, B, b->output || run->info(p + 1).output);
          tape.jump(p + B);
        } else {
          if (p % B != B - 1 || p < B) return;
          const NavBlock* b = run->block(p / B);
          if (!b || !passes(*b)) return;
          sink_.pushSpan(run, p, p - B, B, b->output || run->info(p - B).output);
          tape.jump(p - B);
        }
      }
    }
  }

  DebuggerState<S>& state_;
  TraversedSnapshots<S>& sink_;
};

// ---- breakpoint operations ----

// Drops the breakpoints of a source, whichever path set them; its identifier counter stays.
template <class S>
void clearBreakpoints(DebuggerState<S>& d, const MichelsonSource& source) {
  auto it = d._dsSources.find(source);
  if (it == d._dsSources.end()) return;
  it->second._dsBreakpoints.clear();
  it->second._dsBreakpointsByPath.clear();
  it->second._dsPathSpellings.clear();
}

// Drops the breakpoints that the path set, in every source, and those that the client's
// spelling set under another path it was taken to then, but those of the positions another path
// holds too; the identifier counters stay.
void clearPathBreakpoints(Sources& sources, const std::string& path, const std::string& spelling);

// Toggles the breakpoint at the first instruction position at or after the requested one:
// the position used and the new identifier, or no identifier when one was removed there.
std::optional<std::pair<SrcLoc, std::optional<BreakpointId>>> toggleBreakpoint(Sources& sources,
                                                                              const MichelsonSource& source,
                                                                              const SrcLoc& requested);
// Sets a breakpoint at the first instruction position at or after the requested one: the
// position used and its identifier, the one already there when another request bound to it.
// Nothing when the source is unknown or no instruction stands at or after the position.
std::optional<std::pair<SrcLoc, BreakpointId>> placeBreakpoint(Sources& sources, const MichelsonSource& source,
                                                               const SrcLoc& requested);
// The same, the position then held by the path, set by the client's spelling (see
// DebugSource::_dsBreakpointsByPath and _dsPathSpellings).
std::optional<std::pair<SrcLoc, BreakpointId>> placeBreakpoint(Sources& sources, const MichelsonSource& source,
                                                               const SrcLoc& requested, const std::string& path,
                                                               const std::string& spelling);
template <class S>
std::optional<std::pair<SrcLoc, std::optional<BreakpointId>>> toggleBreakpoint(DebuggerState<S>& d,
                                                                              const MichelsonSource& source,
                                                                              const SrcLoc& requested) {
  return toggleBreakpoint(d._dsSources, source, requested);
}

}  // namespace tarvek::debugger::core
