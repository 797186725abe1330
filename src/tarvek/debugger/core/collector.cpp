#include "tarvek/debugger/core/collector.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

#include "tarvek/debugger/core/collector_classes.hpp"
#include "tarvek/debugger/core/snapshots.hpp"
#include "tarvek/michelson/interpret/machine.hpp"
#include "tarvek/michelson/typed/util.hpp"
#include "tarvek/michelson/typed/value_parts.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/limits.hpp"

namespace tarvek::debugger::core {

namespace t = michelson::typed;
using michelson::interp::HookAction;
using michelson::interp::MachineStatus;
using t::InstrOp;

NamedInstr blockName(const t::Instr& i, const SomeStack& input) {
  const t::Instr* p = &i;
  while (p->op == InstrOp::Meta || p->op == InstrOp::Nested) p = p->c1.get();
  const t::Instr& b = *p;
  const t::Value* top = input ? input->seValue.get() : nullptr;
  switch (b.op) {
    case InstrOp::IF_NONE:
      if (top && top->option()) return std::string(someBlockName);
      break;
    case InstrOp::IF_LEFT:
      if (top) return std::string(top->orValue().isRight ? rightBlockName : leftBlockName);
      break;
    case InstrOp::IF_CONS:
      if (top && !top->list().empty()) return std::string(consBlockName);
      break;
    case InstrOp::ITER:
      if (top && michelson::interp::iterTakeFirst(*top)) return std::string(iterBlockName);
      break;
    case InstrOp::LOOP_LEFT:
      if (top && !top->orValue().isRight) return std::string(loopLeftBlockName);
      break;
    case InstrOp::AnnMAP: return std::string(mapBlockName);
    case InstrOp::AnnEXEC: return std::string(execBlockName);
    default: break;
  }
  return std::nullopt;
}

namespace {

// The value a block's name labels, the one its body starts with on top, as the block's input
// holds it; none where the run builds it anew (a map's entry is a pair made for the turn).
t::ValueP namedValue(const std::string& name, const t::Value& input) {
  if (name == someBlockName) return input.option();
  if (name == leftBlockName || name == rightBlockName || name == loopLeftBlockName) return input.orValue().value;
  if (name == consBlockName) return input.list().empty() ? nullptr : input.list().head();
  if (name == iterBlockName || name == mapBlockName) {
    if (input.kind == t::ValueKind::VList) return input.list().empty() ? nullptr : input.list().head();
    if (input.kind == t::ValueKind::VOption && name == mapBlockName) return input.option();
    if (input.kind == t::ValueKind::VSet) {
      const t::PTree::Node* m = input.set().tree().min();
      return m ? m->key : nullptr;
    }
  }
  return nullptr;
}

// ---- locations ----

using LocId = std::uint32_t;
constexpr LocId kNoLoc = UINT32_MAX;

// A position in one of the run's sources.
struct SourcePos {
  SrcLoc at;
  std::uint32_t source;
  friend bool operator==(const SourcePos&, const SourcePos&) = default;
};
struct SourcePosHash {
  std::size_t operator()(const SourcePos& p) const {
    return std::hash<std::uint64_t>()((p.at.slLine * 0x9E3779B97F4A7C15ull ^ p.at.slColumn) + p.source);
  }
};

// The locations a run meets, numbered in the order it meets them; a recording and its rebuilds
// share one table, so a position has one number in both.
struct LocationTable {
  // The run's sources: the code's own first, then one for each value whose code the run may
  // enter.
  std::vector<SharedSource> sources;
  // The located nodes of the values' code, with their source; the code is kept alive here, so
  // that no node of the run takes the memory of one of them.
  std::unordered_map<const t::Instr*, std::uint32_t> valueNodes;
  std::vector<t::InstrP> valueCode;
  std::vector<FrameList::Position> locs;  // shared with the frames; navigation points into them
  std::vector<std::uint32_t> sourceOf;    // by location
  std::unordered_map<SourcePos, LocId, SourcePosHash> byPos;
  struct Hit {
    const t::Instr* node = nullptr;
    SrcLoc at;
    LocId id = kNoLoc;
  };
  std::array<Hit, 512> recent{};  // by node, in front of the map (a node's memory may be reused)

  [[gnu::noinline]] LocId miss(Hit& h, const t::Instr& withLoc, const SrcLoc& at) {
    std::uint32_t source = 0;
    if (!valueNodes.empty())
      if (auto it = valueNodes.find(&withLoc); it != valueNodes.end()) source = it->second;
    h = Hit{&withLoc, at, intern(at, source)};
    return h.id;
  }
  [[gnu::noinline]] LocId intern(const SrcLoc& at, std::uint32_t source = 0) {
    auto [it, added] = byPos.try_emplace(SourcePos{at, source}, static_cast<LocId>(locs.size()));
    if (added) {
      locs.push_back(std::make_shared<const SourceLocation>(SourceLocation{sources[source], at, at}));
      sourceOf.push_back(source);
    }
    return it->second;
  }
  [[gnu::always_inline]] LocId intern(const t::Instr& withLoc) {
    Hit& h = recent[(reinterpret_cast<std::uintptr_t>(&withLoc) >> 4) % recent.size()];
    const michelson::SrcPos& p = std::get_if<michelson::ErrorSrcPos>(&withLoc.extra)->unErrorSrcPos;
    // Both words compared at once: the hit is the common case.
    if (h.node != &withLoc || ((h.at.slLine ^ p.srcLine.unPos) | (h.at.slColumn ^ p.srcCol.unPos)) != 0) [[unlikely]]
      return miss(h, withLoc, toSrcLoc(p));
    return h.id;
  }
  // Places the located nodes of the value's code (its lambdas, at any depth) in a source of
  // their own.
  void addValue(const MichelsonSource& source, const t::Value& value) {
    const auto id = static_cast<std::uint32_t>(sources.size());
    sources.emplace_back(source);
    t::DfsSettings settings = t::defaultDfsSettings();
    settings.dsEnterValues = true;
    t::visitValueParts(value, [&](const t::Value& v) {
      if (v.kind != t::ValueKind::VLam) return true;
      valueCode.push_back(v.lambda().code);
      t::visitInstrDepthFirst(
          settings, [&](const t::Instr& i) { if (i.op == InstrOp::WithLoc) valueNodes.emplace(&i, id); },
          v.lambda().code);
      return false;
    });
  }
  const SourceLocation& operator[](LocId i) const { return *locs[i]; }
  // The number of a position the table holds (frames point into it), or none.
  LocId idOf(const SourceLocation* at) const {
    for (std::size_t k = locs.size(); k-- > 0;)
      if (locs[k].get() == at) return static_cast<LocId>(k);
    return kNoLoc;
  }
  const FrameList::Position& position(LocId i) const { return locs[i]; }
};

// ---- frame names ----

// The frames a run's nodes open, each kind (a frame depends on the node's op and count) with its
// name interned the first time the run meets it; a recording and its rebuilds share one table.
struct FrameOpenings {
  struct Opening {
    FrameList::Name name;
    std::uint64_t outerCells;
    bool keepsRest;  // a call: its frame keeps what the caller leaves below the call's two arguments
  };
  struct Key {
    InstrOp op;
    std::uint64_t n;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<std::uint64_t>()(k.n * 131 + static_cast<std::uint64_t>(k.op)); }
  };
  std::unordered_map<Key, Opening, KeyHash> byKind;

  // The frame a node that opens one opens.
  const Opening& of(const t::Instr& i) {
    const t::Instr& b = withoutMeta(i);
    auto it = byKind.find(Key{b.op, b.n});
    if (it == byKind.end()) {
      std::optional<FrameOpening> o = frameOpening(i);
      if (!o) util::internalError("the collector opens a frame at a node that opens none");
      it = byKind.emplace(Key{b.op, b.n}, Opening{FrameList::Name::intern(o->name), o->outerCells, b.op == InstrOp::AnnEXEC || b.op == InstrOp::AnnVIEW}).first;
    }
    return it->second;
  }
};

// ---- the collector's hook ----

// The stack below its top n cells, shared.
SomeStack cellsBelow(const SomeStack& s, std::uint64_t n) {
  const SomeStack* p = &s;
  for (; *p && n > 0; --n) p = &(*p)->rest;
  return *p;
}

// The top n cells of a stack.
SomeStack topCells(const SomeStack& s, std::uint64_t n) {
  std::vector<t::ValueP> cells;
  for (const michelson::StackNode* p = s.get(); p && cells.size() < n; p = p->rest.get()) cells.push_back(p->seValue);
  return michelson::stackFromValues(cells);
}

// The mark of a macro's scope (tested inline first: most nodes are no Meta).
inline bool isMacroMark(const t::Instr& i) { return i.op == InstrOp::Meta && t::isStepScope(i); }
// A macro's mark around a loop's next turn, which the machine wraps again in the wrappers the
// loop ran in: no instruction of its own (a macro's own code never starts with a location).
bool isTurnWrapper(const t::Instr& i) { return isMacroMark(i) && i.c1->op == InstrOp::WithLoc; }

// What a location holds, past the wrappers that are no instruction: marks other than a macro's,
// and a macro's mark around a loop's next turn.
const t::Instr* locatedContent(const t::Instr& withLoc) {
  const t::Instr* c = withLoc.c1.get();
  while (c->op == InstrOp::Meta && (!t::isStepScope(*c) || isTurnWrapper(*c))) c = c->c1.get();
  return c;
}

}  // namespace

bool isLocatedInstruction(const t::Instr& i) {
  if (i.op != InstrOp::WithLoc) return false;
  const InstrOp c = locatedContent(i)->op;
  return c != InstrOp::Seq && c != InstrOp::Nested && c != InstrOp::WithLoc && c != InstrOp::Nop;
}

namespace {

struct Collector;
using CollectingMachine = michelson::interp::Machine<Collector>;

// What a recorded node restores when its execution ends.
// Its members are laid out so that the many open ones a deep call stack keeps take 32 bytes each.
struct Recording {
  std::size_t logsStart;  // counted from the run's first log line
  std::int64_t level;
  LocId loc;
  std::uint32_t raisedLevels;  // more than one when loop turns are folded into it
  ConsiderableInstr before;
  bool block;
  bool pushedFrame;
  bool nested;
  bool bareCaller = false;  // a frame's: the frame below it runs code with no position (see Collector::bare)
};

// A block's snapshot, taken when its body starts.
struct Deferred {
  michelson::InterpreterState state;
  FrameList frames;
  std::int64_t level;
  NamedInstr name;
  LocId loc;
  bool start = false;  // the first record of a frame's code (see Record::kStart)
  SomeStack input;     // the stack the block started with, hidden cells on top
};
// The same when only its record is wanted: no state, frames or name.
struct DeferredRecord {
  std::int64_t level;
  std::size_t frameCount;
  LocId loc;
  bool start = false;
};

// A snapshot as the hook emits it, before its number. The stack it shows is the one the next
// snapshot's node starts with: the sink sets it when that snapshot comes, or the run ends.
struct Piece {
  michelson::InterpreterState state;
  FrameList frames;
  std::int64_t level = 0;
  NamedInstr name;
  LocId loc = kNoLoc;  // none for the final snapshot
  SomeStack stack;      // the stack it shows, hidden cells on top
  SomeStack input;      // the stack its own node started with, hidden cells on top
  michelson::TarvekLogs logs;
  std::optional<InterpretStatus> end;  // the final snapshot's status
  bool start = false;  // the first record of a frame's code (see Record::kStart)
  std::uint32_t namedPlace = 0;  // see InterpretSnapshot::issNamedPlace
};

// What navigation records of a snapshot, compared between a recording and its rebuilds.
struct Record {
  LocId loc = kNoLoc;
  std::uint32_t level = 0;
  // The frame count, then the start bit, the output bit and the end (2 bits) on top.
  std::uint32_t framesFlags = 0;
  static constexpr std::uint32_t kFrames = (1u << 28) - 1;
  // The first record of the code of a frame that opened since the record before (a call's, a
  // DIP's): the snapshot before it is the frame's first stop.
  static constexpr std::uint32_t kStart = 1u << 28;
  static constexpr std::uint32_t kOutput = 1u << 29;
  std::uint32_t frames() const { return framesFlags & kFrames; }
  std::uint8_t end() const { return static_cast<std::uint8_t>(framesFlags >> 30); }
  bool output() const { return (framesFlags >> 29) & 1u; }
  bool start() const { return (framesFlags & kStart) != 0; }
  friend bool operator==(const Record&, const Record&) = default;
};
[[gnu::always_inline]] inline Record makeRecord(LocId loc, std::int64_t level, std::size_t frames, bool output, std::uint8_t end,
                                                bool start = false) {
  if (frames > Record::kFrames || static_cast<std::uint64_t>(level) > INT32_MAX) [[unlikely]]  // a negative level too
    util::internalError("a recorded run nests too deep to record");
  return Record{loc, static_cast<std::uint32_t>(level),
                static_cast<std::uint32_t>(frames) | (start ? Record::kStart : 0u) | (output ? Record::kOutput : 0u) |
                    (std::uint32_t{end} << 30)};
}

class Sink;

struct Collector {
  using Ext = DebuggerFailure;
  static constexpr bool kTakesImages = true;
  static constexpr bool kHotExits = true;

  std::shared_ptr<LocationTable> locs;
  std::shared_ptr<FrameOpenings> openings;
  Sink* sink = nullptr;  // where the snapshots go, whole or as their records
  std::uint64_t recordingLimit = util::limits::kDefaultRecordingLimit;
  std::uint64_t recorded = 0;  // the estimated bytes of the recording so far
  // A node stops when the steps left are at most this (one more for a located leaf's two
  // nodes): 0, or every count once the recording has passed its budget (see `counted`).
  std::uint64_t stopAt = 0;
  FrameList frames;            // the innermost frame at the position it had when it opened
  LocId front = kNoLoc;        // the innermost frame's position since, when it has moved
  // The innermost frame runs code with no position (a lambda made by UNPACK): it has run a loop
  // or made a call before any located instruction of its own. Its loops' next turns are wrapped
  // in the locations of the instruction that runs it, which are none of its own.
  bool bare = false;
  // The run failed in code with no position after code it called had snapshots (see
  // InterpretFailedArg::ifaStandsFor).
  bool failedAtCall = false;
  // It failed inside a located instruction after code written in it ran (see ending): its
  // exception stop stands for that instruction's stop.
  bool failedInMacro = false;
  std::int64_t level = 0;
  LocId pending = kNoLoc;
  ConsiderableInstr mark = ConsiderableInstr::NoInstr;
  // The block's snapshot waiting for its body, whole or as its record. Or, after an EXEC made by
  // code with no position, which has no snapshot of its own, the name of its argument waiting for
  // the first located instruction of its code: the snapshot before that names it, as an EXEC's
  // own snapshot does.
  enum class Deferral : std::uint8_t { None, Whole, Record, Argument } deferral = Deferral::None;
  // Of the block waiting for its body: a braced block has started inside it; it is a macro that
  // has not ended; the value it names is gone (see nameGone).
  bool deferredBraced : 1 = false;
  bool deferredMacro : 1 = false;
  bool deferredGone : 1 = false;
  std::optional<Deferred> deferredWhole;
  DeferredRecord deferredRecord{};
  std::vector<Recording> recordings;
  michelson::interp::StackBottom<Recording> recordingsBelow;  // those not loaded yet
  std::size_t recordingsLow = 0;  // the lowest count of `recordings` since the last checkpoint
  std::size_t logsBase = 0;       // the number of the machine's first log line
  // The open plain node: it ends right after its dispatch, so what its recording needs waits
  // here (its level is the collector's until then).
  struct Hot {
    std::size_t logs;  // the machine's log lines when it started
    LocId loc;
    ConsiderableInstr before;
  } hot{};
  bool hotOpen = false;
  // The open node is a located leaf entered at once while the batch had room and `now` fitted a
  // record: nothing runs before its exit that could change either, so its exit is its record.
  bool hotInBatch = false;
  // A record of the current level and frame count, kept as they change; `nowOk` false when they
  // do not fit a record (makeRecord tells then).
  Record now{};
  bool nowOk = true;
  bool foldLoops = true;  // folds loop turns (the eager collection keeps one per turn)
  // Where snapshots are built whole (a rebuild, the eager collection): `lastInput` is taken.
  bool capture = false;
  // A frame has opened and no record of its code has come yet: its frame count (0: none). Its
  // first record is marked, and taken apart from `now` until then.
  std::size_t startAt = 0;
  // The run has ended with a block waiting for its body that took a frame's start: that frame's
  // count (0: none).
  std::size_t endStart = 0;
  // The budget ran out inside a located instruction after code written inside it ran (a macro's
  // own code after its argument's): the run ends at that instruction, which stands as its own
  // stop shows it, its input stack too (none otherwise).
  LocId endTwin = kNoLoc;
  // Code with no located instruction (a launched view's `{ }`) stands at its braces, which its
  // run's one stop names (none otherwise).
  LocId codeAt = kNoLoc;
  const t::Instr* codeTop = nullptr;  // that code's top node
  void levelsChanged() {
    const std::size_t n = frames.size();
    nowOk = n <= Record::kFrames && static_cast<std::uint64_t>(level) <= INT32_MAX;
    if (nowOk) now = Record{kNoLoc, static_cast<std::uint32_t>(level), static_cast<std::uint32_t>(n)};
    nowOk = nowOk && startAt == 0;
  }
  // Whether a record of the innermost frame's code is the first one since it opened; the frame
  // has started then.
  bool takeStart() {
    if (startAt == 0 || startAt != frames.size()) [[likely]]
      return false;
    startAt = 0;
    levelsChanged();
    return true;
  }
  // While the recording runs, the room its sink leaves for records taken without a call; when
  // that is full (or there is none), the records go to the sink one by one.
  Record* out = nullptr;
  Record* outEnd = nullptr;

  FrameList currentFrames() const { return front == kNoLoc ? frames : frames.withFrontPosition(locs->position(front)); }
  // The innermost frame has opened, and no located instruction in it has started yet (what runs
  // first has no position: the code APPLY puts in front of a lambda's body, a lambda made by
  // UNPACK): the run still stands at the instruction that opened it.
  bool frameUnentered() const { return front == kNoLoc && frames.size() > 1; }
  // The same for a call's frame, which opens with no position.
  bool callUnentered() const { return frameUnentered() && !frames.frontPosition(); }
  // The frames a failure shows: those of the instruction the run stands at, outside the frames
  // no located instruction of which has started (a call opens its frame with no position).
  FrameList failureFrames() const {
    if (!frameUnentered()) return currentFrames();
    FrameList f = frames.popped();
    while (f.size() > 1 && !f.frontPosition()) f = f.popped();
    return f;
  }
  // The level there: that of the call that opened the outermost of those frames.
  std::int64_t failureLevel() const {
    if (!frameUnentered()) return level;
    std::size_t popped = frames.size() - failureFrames().size();
    std::int64_t l = level;
    auto take = [&](const Recording& r) {
      if (!r.pushedFrame) return;
      l = r.level;
      --popped;
    };
    for (auto r = recordings.rbegin(); r != recordings.rend() && popped > 0; ++r) take(*r);
    for (const auto* b = recordingsBelow.get(); b && popped > 0; b = b->below.get())
      for (std::size_t k = b->count; k-- > 0 && popped > 0;) take((*b->items)[k]);
    return l;
  }

  inline bool wantsWhole() const;
  inline void nameHeld(std::string name);
  // After the bytes recorded or the budget have changed. The records of a batch are counted as
  // they are put, and a batch ends at the latest with the record that passes the budget (see
  // openBatch): `counted` runs when it is committed.
  void counted() { stopAt = recorded > recordingLimit ? UINT64_MAX : 0; }
  // Bytes the recording adds outside the records of a batch.
  void grow(std::uint64_t bytes) {
    recorded += bytes;
    counted();
  }
  // The stack, hidden cells on top, that the last located node entered started with, when the
  // sink wanted its snapshot whole.
  SomeStack lastInput;
  SomeStack failInput;  // where a budget stopped the run
  SomeStack visibleStack(const CollectingMachine& m) const { return stackAppend(hiddenCells(frames).first, m.stack()); }
  inline void takeInput(const CollectingMachine& m);
  // A record of a snapshot.
  [[gnu::always_inline]] void put(CollectingMachine& m, const Record& r) {
    if (out != outEnd) [[likely]] {
      putInBatch(m, r);
      return;
    }
    putOne(m, r);
  }
  // The same where the batch is known to have room.
  [[gnu::always_inline]] void putInBatch(CollectingMachine& m, const Record& r) {
    *out++ = r;
    recorded += sizeof(Record);
    if (out == outEnd) [[unlikely]]
      batchFull(m);
  }
  [[gnu::noinline]] void batchFull(CollectingMachine& m);
  [[gnu::noinline]] void putOne(CollectingMachine& m, const Record& r);
  inline void emit(CollectingMachine& m, Piece&& p);
  inline void emitBlock(CollectingMachine& m, Deferred&& d, std::uint32_t namedPlace);
  // Whether a block's snapshot waits for its body.
  bool deferring() const { return deferral != Deferral::None; }
  bool blockDeferred() const { return deferral == Deferral::Whole || deferral == Deferral::Record; }
  void dropDeferred() {
    if (deferral == Deferral::Whole) deferredWhole.reset();
    deferral = Deferral::None;
  }

  // What a node starts with: the located instruction past sequences and braced blocks (their
  // first node), and past the locations a loop's next turn is wrapped in again, to the loop's
  // own; the first location passed on the way, a braced block's, stands where nothing located
  // follows inside it (`{}`).
  struct Ahead {
    const t::Instr* located = nullptr;
    const t::Instr* block = nullptr;
  };
  static Ahead ahead(const t::Instr* n) {
    Ahead a;
    for (;;) {
      if (n->op == InstrOp::Seq || n->op == InstrOp::Nested) {
        n = n->c1.get();
        continue;
      }
      if (n->op != InstrOp::WithLoc) return a;
      if (isLocatedInstruction(*n)) {
        a.located = n;
        return a;
      }
      if (!a.block) a.block = n;
      n = locatedContent(*n);
    }
  }

  // The budget of steps or of the recording's bytes has run out: where the run ends is decided
  // here. At the located instruction about to start, or the braced block about to start with
  // nothing located in it, with the stack they start with; at the located instruction the
  // machine stands at; at the located instruction that runs the frames no located instruction of
  // which has started.
  [[gnu::noinline]] HookAction stop(CollectingMachine& m, const t::Instr& i) {
    const Ahead next = bare ? Ahead{} : ahead(&i);
    // In code with no located instruction the whole run's one stop, at its braces, comes first,
    // unless nothing but its braces is about to start: then the run stands there.
    if (codeAt != kNoLoc && (&i != codeTop || next.block)) emitCodeAt(m);
    bool started = false;
    if (const t::Instr* at = next.located ? next.located : next.block) {
      // As the location's enter would: a block whose body starts here has its snapshot first.
      if (deferring()) emitDeferred(m, at);
      front = locs->intern(*at);
    } else if (pending != kNoLoc) {
      // A braced block's location, entered: a block whose body starts here has its snapshot first.
      if (deferring()) emitDeferred(m, nullptr);
      front = pending;
    } else if (frameUnentered()) {
      // The failure shows the frames outside those that have not started.
      const FrameList::Position shown = failureFrames().frontPosition();
      const michelson::ErrorSrcPos at = shown ? michelson::ErrorSrcPos{fromSrcLoc<michelson::SrcPos>(shown->_slStart)} : m.errorSrcPos();
      // No stack of the cut is shown: the last snapshot is no stop (see failedAtCall), or the run
      // ends at the record of the block still waiting for its body, which a rebuild reaches.
      return fail(m, at);
    } else {
      // Inside the located instruction the machine stands at (a macro's own code), in the source
      // of the code it runs. Where code written inside it has run since it started, it stands as
      // its own stop shows it; else that stop is the last one, and shows its input.
      const std::uint32_t source = front == kNoLoc ? 0 : locs->sourceOf[front];
      const LocId inside = front == kNoLoc && codeAt != kNoLoc ? codeAt : locs->intern(toSrcLoc(m.errorSrcPos().unErrorSrcPos), source);
      if (blockDeferred() && deferredLoc() == inside && !deferredBraced) {
        // The block the run stands in has run nothing yet: the run stands at its stop, at the
        // level of that stop (outside the loop it may have started), with its input.
        level = deferredLevel();
        if (deferral == Deferral::Whole) lastInput = deferredWhole->input;
      } else {
        if (front != kNoLoc && inside != front) endTwin = inside;
        // A block waiting for its body has had its stop by now: the run has gone past it (into a
        // braced block, or on in a macro's own code after the block, where nothing is left that
        // could fail), or, the one it stands in, into braced blocks of its body, where a smaller
        // budget stood after that stop.
        if (blockDeferred()) emitDeferred(m, nullptr);
      }
      front = inside;
      started = true;
    }
    // The stack the instruction there starts with: inside one that has started, the input it
    // was entered with, where the snapshots are built whole.
    if (!started || !capture) lastInput = visibleStack(m);
    failInput = lastInput;
    return fail(m, michelson::ErrorSrcPos{fromSrcLoc<michelson::SrcPos>((*locs)[front]._slStart)});
  }
  // The one snapshot of code with no located instruction, at its braces.
  void emitCodeAt(CollectingMachine& m) {
    const LocId at = std::exchange(front, codeAt);
    if (capture) lastInput = visibleStack(m);
    if (!wantsWhole()) put(m, makeRecord(codeAt, level, frames.size(), false, 0));
    else emit(m, Piece{m.state(), currentFrames(), level, std::nullopt, codeAt, {}, {}, {}, {}, false});
    front = at;
  }
  // Which budget has run out, at `at`.
  HookAction fail(CollectingMachine& m, const michelson::ErrorSrcPos& at) {
    if (m.state().isRemainingSteps.unRemainingSteps == 0)
      m.fail(michelson::MichelsonExt<DebuggerFailure>{DebuggerInfiniteLoop{}}, at);
    else
      m.fail(michelson::MichelsonExt<DebuggerFailure>{DebuggerRecordingLimit{recordingLimit}}, at);
    return HookAction::Stop;
  }
  // The run has finished: a block still waiting for its body (an empty one, or a macro, last
  // in the code) has its snapshot now.
  void finished(CollectingMachine& m, MachineStatus st) {
    if (st == MachineStatus::Finished && blockDeferred()) emitDeferred(m, nullptr);
    // Code with no located instruction has run: its one snapshot, at its braces.
    if (st == MachineStatus::Finished && codeAt != kNoLoc) {
      emitCodeAt(m);
      front = codeAt;
    }
    // Failed in code with no position: unless the call that runs it still waits for its
    // snapshot (nothing located has run inside it), the snapshots since are inside calls it made.
    failedAtCall = st == MachineStatus::Failed && callUnentered() && !blockDeferred();
    // A block that never got its snapshot gives back the start of the frame it took: the record
    // that ends the run is the frame's first then.
    if (blockDeferred() && deferredStart()) endStart = deferredFrameCount();
    dropDeferred();
  }

  // The run has ended, before its last snapshot is counted. A failure inside the located
  // instruction the machine stands at, after code written inside it ran (a macro's own code after
  // its argument's): the run ends at that instruction, which stands as its own stop shows it; a
  // block still waiting for its body (the macro's, or the last one of the code written in it) has
  // had its stop by now, as in the run that does not fail there.
  void ending(CollectingMachine& m, MachineStatus st) {
    if (st != MachineStatus::Failed || front == kNoLoc || bare || !m.failure()) return;
    const LocId inside = locs->intern(toSrcLoc(m.failure()->mfwsErrorSrcPos.unErrorSrcPos), locs->sourceOf[front]);
    if (inside == front) return;
    if (blockDeferred()) emitDeferred(m, nullptr);
    endTwin = inside;
    front = inside;
    failedInMacro = true;
  }
  // Most nodes are locations, sequences and plain located instructions: those are taken here,
  // the others out of line.
  [[gnu::always_inline]] HookAction enter(CollectingMachine& m, const t::InstrP& ip) {
    const t::Instr& i = *ip;
    auto& steps = m.state().isRemainingSteps.unRemainingSteps;
    if (steps <= stopAt) [[unlikely]] {
      if (!t::isStepScope(i)) return stop(m, i);
      ++steps;  // a macro's mark is the collector's own: it costs nothing
    }
    --steps;
    if (i.op == InstrOp::Seq) return HookAction::Run;  // neither real nor a nested block
    if (isTurnWrapper(i)) [[unlikely]] {
      ++steps;  // a macro's mark costs nothing
      return HookAction::Run;
    }
    if (i.op == InstrOp::WithLoc) {
      if (bare) [[unlikely]]
        return HookAction::Run;  // a loop's next turn in code with no position
      pending = locs->intern(i);
      // A braced block's location is no instruction: the block waiting for its body waits on
      // for the first instruction inside, which may be past the end of the call it runs in.
      if (deferring()) [[unlikely]] {
        if (!isLocatedInstruction(i)) {
          deferredBraced = true;
        } else {
          emitDeferred(m, &i);
        }
      }
      return HookAction::Run;  // a location is neither real nor a nested block
    }
    const NodeClass k = classifyNode(i);
    if (k.real) mark = mark + ConsiderableInstr::RealInstr;
    const LocId l = pending;
    if (l == kNoLoc) {
      if (k.real && blockDeferred()) [[unlikely]]
        nameGone();
      return k.opens || k.loopLike ? enterUnlocated(m, ip) : HookAction::Run;
    }
    if (!k.real && !k.nested) return HookAction::Run;
    // A plain instruction has finished when its dispatch returns.
    if (k.block || k.nested || k.opens || i.op == InstrOp::Meta || i.op == InstrOp::Ext) [[unlikely]] {
      if (isMacroMark(i)) ++steps;  // the macro's mark costs nothing
      if (k.block && !k.opens && out != outEnd) return enterBatchedBlock(m, ip, k, l);
      return enterBlock(m, ip, k, l);
    }
    pending = kNoLoc;
    front = l;
    hot = Hot{m.logs().size(), l, mark};
    hotOpen = true;
    mark = ConsiderableInstr::NoInstr;
    if (capture) [[unlikely]]
      takeInput(m);
    return HookAction::RunThenExit;
  }

  // A located plain instruction: its location and the instruction entered at once, as `enter`
  // enters them one after the other. Left to `enter` where that could stop or emit.
  [[gnu::always_inline]] HookAction enterLocatedLeaf(CollectingMachine& m, const t::InstrP& ip) {
    auto& steps = m.state().isRemainingSteps.unRemainingSteps;
    if (steps <= (stopAt | 1)) [[unlikely]]
      return HookAction::Apart;
    if (deferring()) [[unlikely]] {
      // The block's record goes first, as the location's enter puts it, when that neither ends
      // the batch nor passes the budget before the instruction's enter.
      if (deferral != Deferral::Record || outEnd - out < 2 || recorded + sizeof(Record) > recordingLimit) return HookAction::Apart;
      put(m, takeDeferredRecord());
    }
    steps -= 2;
    const LocId l = locs->intern(*ip);
    if (!detail::kOpClasses[static_cast<std::uint8_t>(ip->c1->op)].k.real) {  // a leaf's class is its op's
      pending = l;
      return HookAction::Run;
    }
    pending = kNoLoc;
    front = l;
    if (out != outEnd && nowOk) [[likely]] {
      hot.logs = m.logs().size();
      hot.loc = l;
      hotInBatch = true;
      return HookAction::RunThenExit;
    }
    hot = Hot{m.logs().size(), l, mark + ConsiderableInstr::RealInstr};
    hotOpen = true;
    mark = ConsiderableInstr::NoInstr;
    if (capture) [[unlikely]]
      takeInput(m);
    return HookAction::RunThenExit;
  }

  // A located block that opens no frame, with its location, both enters at once, as `enter`
  // takes them one after the other; left to `enter` where that could stop or emit.
  [[gnu::always_inline]] HookAction enterLocatedBlock(CollectingMachine& m, const t::InstrP& ip) {
    auto& steps = m.state().isRemainingSteps.unRemainingSteps;
    if (steps <= (stopAt | 1) || deferring() || out == outEnd || bare) [[unlikely]]
      return HookAction::Apart;
    const t::Instr* block = ip->c1.get();
    const NodeClass k = classifyNode(*block);
    if (!k.block || k.opens || (!k.real && !k.nested) || isTurnWrapper(*block)) return HookAction::Apart;
    steps -= t::isStepScope(*block) ? 1 : 2;  // a macro's mark costs nothing
    const LocId l = locs->intern(*ip);
    if (k.real) mark = mark + ConsiderableInstr::RealInstr;
    t::BorrowedInstrP b(block);
    return enterBatchedBlock(m, b.get(), k, l);
  }

  // The next turn of a loop, in its location alone: both enters at once, as `enter` takes them
  // one after the other, when the turn folds into the last one; left to `enter` otherwise.
  [[gnu::always_inline]] HookAction enterLoopTurn(CollectingMachine& m, const t::InstrP& ip) {
    auto& steps = m.state().isRemainingSteps.unRemainingSteps;
    if (steps <= (stopAt | 1) || deferring() || !foldLoops || out == outEnd || bare) [[unlikely]]
      return HookAction::Apart;
    const t::Instr* loop = ip->c1.get();
    const NodeClass k = classifyNode(*loop);
    if (!k.real || !k.block || !k.loopLike || k.opens || !isNextTurn(m, loop)) [[unlikely]]
      return HookAction::Apart;
    steps -= 2;
    deferBatchedBlock(locs->intern(*ip));
    return foldTurn();
  }

  // The record of the block waiting for its body; the waiting ends.
  Record takeDeferredRecord() {
    const DeferredRecord& d = deferredRecord;
    const Record r = makeRecord(d.loc, d.level, d.frameCount, false, 0, d.start);
    dropDeferred();
    return r;
  }

  // The frames around the block waiting for its body, as it started.
  std::size_t deferredFrameCount() const { return deferral == Deferral::Whole ? deferredWhole->frames.size() : deferredRecord.frameCount; }
  LocId deferredLoc() const { return deferral == Deferral::Whole ? deferredWhole->loc : deferredRecord.loc; }
  std::int64_t deferredLevel() const { return deferral == Deferral::Whole ? deferredWhole->level : deferredRecord.level; }
  // Whether that block's record is the first of its frame's code.
  bool deferredStart() const { return deferral == Deferral::Whole ? deferredWhole->start : deferredRecord.start; }

  // The frames up to the innermost call's (the root's when there is none), counted from the root.
  static std::size_t callDepth(const FrameList& f) {
    std::size_t inside = 0;
    for (auto it = f.begin(); it != f.end() && !isCallFrameName(it.name()); ++it) ++inside;
    return f.size() - inside;
  }

  // The snapshot of the block whose body starts now, before `next`, the location about to start
  // (none where the run ends, stands inside the instruction it is in, or a call returns into code
  // with no position); `returned`: the call the block ran in has returned, and the name it gives
  // the top cell is gone with it. Every path that ends the waiting comes here, and so does every
  // rule that takes a name away at that point.
  [[gnu::noinline]] void emitDeferred(CollectingMachine& m, const t::Instr* next, bool returned = false) {
    // A loop entered again: its next turn, or its end.
    if (next && blockDeferred() && isNextTurn(m, locatedContent(*next))) nameGone(true);
    if (deferral == Deferral::Record) {
      put(m, takeDeferredRecord());
    } else if (deferral == Deferral::Argument) {
      dropDeferred();
      nameHeld(std::string(execBlockName));
    } else {
      Deferred b = std::move(*deferredWhole);
      dropDeferred();
      if (deferredGone) b.name.reset();
      if (b.name) {
        if (isExecBlockName(*b.name)) {
          // The call has returned by now (its code ran no instruction, or none with a position):
          // the argument it named is gone. Or the located code starting now is inside a view that
          // code called: its input is unnamed.
          if (returned || frames.size() <= b.frames.size() || (frames.size() > b.frames.size() + 1 && frames.begin().name() != "LAMBDA"))
            b.name.reset();
        } else if (returned || callDepth(frames) < callDepth(b.frames)) {
          // The call it ran in has returned: the stop shows its caller's cells.
          b.name.reset();
        }
      }
      std::uint32_t place = 0;
      if (b.name && !isExecBlockName(*b.name)) place = placeName(m, b);
      emitBlock(m, std::move(b), place);
    }
  }

  // A located node that is not a plain instruction: a block, a nested block, a wrapped or an
  // extension instruction.
  [[gnu::noinline]] HookAction enterBlock(CollectingMachine& m, const t::InstrP& ip, NodeClass k, LocId l) {
    const t::Instr& i = *ip;
    const std::int64_t d = level;
    if (capture) takeInput(m);
    pending = kNoLoc;
    front = l;
    bool block = k.block;
    const FrameOpenings::Opening* opening = k.opens ? &openings->of(i) : nullptr;
    // The cells outside the block, which the frame it opens keeps.
    SomeStack outer;
    if (opening && opening->outerCells > 0) outer = topCells(m.stack(), opening->outerCells);
    if (block) {
      mark = ConsiderableInstr::SnapshotInstr;
      dropDeferred();
      const bool start = takeStart();
      if (out == outEnd && wantsWhole()) {
        deferredWhole.emplace(Deferred{m.state(), currentFrames(), d, blockName(i, m.stack()), l, start, lastInput});
        deferral = Deferral::Whole;
      } else
        deferredRecord = DeferredRecord{d, frames.size(), l, start}, deferral = Deferral::Record;
      deferredAs(isMacroMark(i));
    }
    // The next turn of a loop whose last turn has nothing left but its exit: both exits would
    // run one after the other, so the turn's recording is folded into the last one.
    if (foldLoops && block && !opening && k.loopLike && isNextTurn(m, ip.get())) return foldTurn();
    // A block that neither raises the level nor opens a frame needs no recording (see exit).
    if (block && keepsNoRecording(k)) {
      mark = ConsiderableInstr::NoInstr;
      return HookAction::RunWithExit;
    }
    // Execute: open the frame, raise the level, start a fresh scope mark.
    Recording r{logsBase + m.logs().size(), d, l, 0, mark, block, false, k.nested};
    if (opening) {
      // A call's frame has no position until a located instruction of its code starts; a DIP's
      // stands at the DIP until then.
      frames = opening->keepsRest ? currentFrames().pushed(opening->name, nullptr, cellsBelow(m.stack(), 2))
                                  : currentFrames().pushed(opening->name, locs->position(l), std::move(outer));
      front = kNoLoc;
      startAt = frames.size();
      r.pushedFrame = true;
      r.bareCaller = std::exchange(bare, false);
    }
    if (k.loopLike) {
      ++level;
      r.raisedLevels = 1;
    }
    if (opening || k.loopLike) levelsChanged();
    mark = ConsiderableInstr::NoInstr;
    recordings.push_back(r);
    return HookAction::RunWithExit;
  }

  // A loop or a call with no position. In a call's frame no located instruction of which has
  // started, it shows that the frame's code has none (what APPLY puts in front of a lambda's body
  // is neither). A call opens its frame all the same, with no stop of its own: the callee's
  // code stands in it.
  [[gnu::noinline]] HookAction enterUnlocated(CollectingMachine& m, const t::InstrP& ip) {
    if (callUnentered()) bare = true;
    const t::Instr& b = withoutMeta(*ip);
    if (b.op != InstrOp::AnnEXEC && b.op != InstrOp::AnnVIEW) return HookAction::Run;
    const FrameOpenings::Opening& opening = openings->of(*ip);
    recordings.push_back(Recording{logsBase + m.logs().size(), level, kNoLoc, 1, mark, true, true, false, bare});
    frames = currentFrames().pushed(opening.name, nullptr, cellsBelow(m.stack(), 2));
    front = kNoLoc;
    startAt = frames.size();
    bare = false;
    ++level;
    levelsChanged();
    mark = ConsiderableInstr::NoInstr;
    if (!blockDeferred()) deferral = b.op == InstrOp::AnnEXEC ? Deferral::Argument : Deferral::None;
    return HookAction::RunWithExit;
  }

  // A block that opens no frame while the recording takes records in a batch, when it is a loop's
  // folded turn or keeps no recording: enterBlock's common cases, its snapshot waiting as a record.
  [[gnu::noinline]] HookAction enterBatchedBlock(CollectingMachine& m, const t::InstrP& ip, NodeClass k, LocId l) {
    const bool fold = foldLoops && k.loopLike && isNextTurn(m, ip.get());
    if (!fold && !keepsNoRecording(k)) return enterBlock(m, ip, k, l);
    deferBatchedBlock(l, isMacroMark(*ip));
    if (fold) return foldTurn();
    mark = ConsiderableInstr::NoInstr;
    return HookAction::RunWithExit;
  }
  // A block at `l` (a macro: `macro`) entered while the recording takes records in a batch: its
  // snapshot waits as a record, as enterBlock has it wait then.
  void deferBatchedBlock(LocId l, bool macro = false) {
    pending = kNoLoc;
    front = l;
    if (deferral == Deferral::Whole) deferredWhole.reset();
    deferredRecord = DeferredRecord{level, frames.size(), l, takeStart()};
    deferral = Deferral::Record;
    deferredAs(macro);
    mark = ConsiderableInstr::SnapshotInstr;
  }
  // A block has started to wait for its body.
  void deferredAs(bool macro) {
    deferredBraced = false;
    deferredMacro = macro;
    deferredGone = false;
  }
  // The value a waiting block's name labels and its place from the bottom of the stack (the cells
  // a DIP hides stand on top, so its end moves no cell), from the stack the block started with;
  // none where that cannot be told.
  static std::pair<t::ValueP, std::size_t> namedPlace(const Deferred& b) {
    const std::size_t hidden = hiddenCells(b.frames).second;
    const michelson::StackNode* top = b.input.get();
    for (std::size_t k = 0; top && k < hidden; ++k) top = top->rest.get();
    if (!top || !b.name) return {nullptr, 0};
    // The body starts with the value in place of the cell that held it (IF_CONS's head, over the tail).
    const std::size_t at = michelson::stackSize(b.input) - hidden - 1 + (*b.name == consBlockName ? 1 : 0);
    return {namedValue(*b.name, *top->seValue), at};
  }
  // The name of a block whose snapshot comes now labels its value where that still stands, at its
  // place from the bottom (a loop's next turn may have put cells on top of it, a macro's own code
  // folded cells above it into one): that place, or the name is gone. A name whose value cannot be
  // told stands where the block put it.
  std::uint32_t placeName(const CollectingMachine& m, Deferred& b) const {
    const auto [value, place] = namedPlace(b);
    if (!value) return static_cast<std::uint32_t>(place);
    const std::size_t hidden = hiddenCells(frames).second;
    const std::size_t n = hidden + michelson::stackSize(m.stack());
    const std::size_t at = place < n ? n - 1 - place : 0;
    const michelson::StackNode* c = m.stack().get();
    for (std::size_t k = hidden; c && k < at; ++k) c = c->rest.get();
    if (place >= n || at < hidden || !c || c->seValue != value) {
      b.name.reset();
      return 0;
    }
    return static_cast<std::uint32_t>(place);
  }
  // Code with no position of its own runs, or a loop takes its next turn or ends, while a block
  // waits for its body: the value the block names may be gone. Past code with no position (a
  // macro's own code past the code written in it builds a pair) it stays where it still stands
  // (see placeName), unless the run builds the value anew (a map's entry). A loop (`loop`) takes
  // the top of what its body left: LOOP's condition, LOOP_LEFT's `or`, the value a MAP turn puts
  // in its list, what ITER's next turn puts the rest of its container on; a value that a block in
  // a DIP that has ended named below that top stays. A macro's own code before the code written
  // in it runs while the macro itself waits, and code in a frame the block opened (a call's) is
  // the callee's. Only snapshots taken whole carry a name.
  [[gnu::noinline]] void nameGone(bool loop = false) {
    if (deferral != Deferral::Whole || deferredMacro || deferredFrameCount() < frames.size()) return;
    if (loop ? hiddenCells(deferredWhole->frames).second > hiddenCells(frames).second : namedPlace(*deferredWhole).first != nullptr) return;
    deferredGone = true;
  }
  // A MAP's next turn: the value its body left goes into its list, the next element comes.
  void mapTurn() {
    if (blockDeferred()) [[unlikely]]
      nameGone(true);
  }
  // A loop's next turn folded into the recording of its last one.
  HookAction foldTurn() {
    if (recordings.empty()) loadRecordings();
    Recording& last = recordings.back();
    recordingsLow = std::min(recordingsLow, recordings.size() - 1);  // changed since the last checkpoint
    last.before = last.before + mark;
    ++last.raisedLevels;
    ++level;
    levelsChanged();
    mark = ConsiderableInstr::NoInstr;
    return HookAction::Run;
  }

  // A plain instruction's exit while the recording takes records in a batch, and that of a
  // block that keeps no recording, are taken here.
  [[gnu::always_inline]] void exit(CollectingMachine& m, const t::InstrP& ip) {
    if (hotInBatch) [[likely]] {
      hotInBatch = false;
      mark = ConsiderableInstr::SnapshotInstr;
      putInBatch(m, hotRecord(m));
      return;
    }
    if (!hotOpen && keepsNoRecording(classifyNode(*ip))) {
      if (isMacroMark(*ip) && blockDeferred()) deferredMacro = false;  // the macro has ended
      mark = ConsiderableInstr::SnapshotInstr;
      return;
    }
    if (hotOpen && out != outEnd && nowOk) [[likely]] {
      hotOpen = false;
      put(m, hotRecord(m));
      mark = ConsiderableInstr::SnapshotInstr;
      return;
    }
    exitNode(m, ip);
  }
  [[gnu::noinline]] void exitNode(CollectingMachine& m, const t::InstrP&);
  // The record of the open plain node that ends now, when `now` fits one.
  Record hotRecord(const CollectingMachine& m) const {
    Record r = now;
    r.loc = hot.loc;
    if (m.logs().size() > hot.logs) r.framesFlags |= Record::kOutput;
    return r;
  }
  // A block whose exit only sets the mark: its snapshot came when it was entered, and the
  // exit of a block raises its mark to that.
  static bool keepsNoRecording(NodeClass k) { return k.block && !k.loopLike && !k.opens; }

  // Whether the pending frames, past the environment restores, start with the exit of this node.
  static bool isNextTurn(const CollectingMachine& m, const t::Instr* node) {
    const auto& ks = m.frames();
    for (auto it = ks.rbegin(); it != ks.rend(); ++it) {
      if (it->kind == michelson::interp::FrameKind::RestoreEnv) continue;
      return it->kind == michelson::interp::FrameKind::HookExit && it->instr == node;
    }
    return false;
  }
  [[gnu::noinline]] void loadRecordings() {
    recordingsBelow = michelson::interp::loadSegment(recordingsBelow, recordings, [](const Recording& x) { return x; });
  }
};

// Where the snapshots of a collector go: whole (held or rebuilt; the machine pauses after each),
// or as their records alone (the recording's, or the steps a rebuild passes).
class Sink {
public:
  virtual ~Sink() = default;
  // Whether the next snapshot is wanted whole.
  virtual bool wantsWhole() const = 0;
  virtual void take(Collector& c, CollectingMachine& m, Piece&& p) = 0;
  virtual void record(Collector& c, CollectingMachine& m, const Record& r) = 0;
  // The snapshot taken last, waiting for the next one's input stack, names that stack's top.
  virtual void nameHeld(std::string) {}
  // The room the sink gave the collector is full.
  virtual void full(Collector&, CollectingMachine&) { util::internalError("a sink gave no room for records"); }
};

// ---- building snapshots ----

Record pieceRecord(const Piece& p) {
  std::uint8_t end = 0;
  if (p.end) end = std::holds_alternative<InterpretFailedArg>(*p.end) ? 2 : 1;
  return makeRecord(p.loc, p.level, p.frames.size(), !p.logs.unTarvekLogs.empty(), end, p.start);
}

// `failedAt`: for a failure, the stack the failing instruction started with.
SnapshotP buildSnapshot(Piece p, std::uint64_t n, const LocationTable& locs, const SomeStack& failedAt = nullptr) {
  InterpretStatus status = InterpretTerminatedOkArg{};
  if (p.end) {
    status = std::move(*p.end);
    if (auto* failed = std::get_if<InterpretFailedArg>(&status)) failed->ifaPrevStack = failedAt;
  } else {
    status = InterpretRunningArg{std::move(p.stack), locs[p.loc], std::move(p.input)};
  }
  return std::make_shared<const InterpretSnapshot>(
      InterpretSnapshot{std::move(p.state), std::move(status), std::move(p.frames), p.level, std::move(p.name), n, std::move(p.logs), p.start, p.namedPlace});
}

// The final snapshot's piece: a finished run shows its output stack, since the last snapshot
// may have been taken inside a frame (a trailing DIP or EXEC) that has closed since.
Piece finalPiece(const Collector& c, const CollectingMachine& m, MachineStatus st) {
  Piece p;
  p.state = m.state();
  p.frames = st == MachineStatus::Failed ? c.failureFrames() : c.currentFrames();
  p.level = st == MachineStatus::Failed ? c.failureLevel() : c.level;
  p.end = InterpretTerminatedOkArg{m.stack()};
  if (st == MachineStatus::Failed) {
    p.end = InterpretFailedArg{*m.failure(), {}, {}, {}};
    // A failure stands where its innermost positioned frame does: the instruction it failed at,
    // or the one where the budget ran out.
    FrameList::PositionedPage at = p.frames.positionedPage(0, 1);
    if (!at.frames.empty()) p.loc = c.locs->idOf(at.frames.front().position);
  }
  // A frame whose first instruction ended the run: this is the first record of its code.
  const std::size_t n = p.frames.size();
  p.start = (c.startAt != 0 && c.startAt == n) || (c.endStart != 0 && c.endStart == n);
  return p;
}

// The initial snapshot: the input stack at the start of the source.
Piece initialPiece(const Collector& c, const michelson::InterpreterState& state, const SomeStack& initial) {
  return Piece{state, c.currentFrames(), 0, std::nullopt, c.locs->intern(SrcLoc{0, 0}), initial, nullptr, {}, {}};
}

// A run saved between two nodes: the collector (its open nodes kept below it) and the machine.
struct Checkpoint {
  std::size_t next = 0;  // the number of the next snapshot the run emits
  Collector hook;
  CollectingMachine::Image machine;
};

// A machine and its collector, set up on a run.
struct Resumable {
  std::size_t next = 0;
  // The last snapshot emitted whole, with its number: it waits for the next one's input stack.
  std::optional<std::pair<std::size_t, Piece>> held;
  Collector hook;
  std::unique_ptr<CollectingMachine> machine;

  // The first snapshot this run has not handed over yet.
  std::size_t unbuilt() const { return held ? held->first : next; }

  Resumable() = default;
  Resumable(const Resumable&) = delete;
  static std::unique_ptr<Resumable> from(const Checkpoint& c) {
    auto r = std::make_unique<Resumable>();
    r->next = c.next;
    r->hook = c.hook;
    r->machine = std::make_unique<CollectingMachine>(c.machine, r->hook);
    return r;
  }
};

// Whether code holds an instruction with a position, past braced blocks.
bool hasLocatedInstruction(const t::InstrP& code) {
  bool located = false;
  t::visitInstrDepthFirst(t::defaultDfsSettings(), [&](const t::Instr& i) { located = located || isLocatedInstruction(i); }, code);
  return located;
}

// A value the run starts with, whose code stands in a source of its own.
struct ValueCode {
  ValueOrigin origin;
  t::ValueP value;
};

std::unique_ptr<Resumable> startRun(const MichelsonSource& source, t::InstrP code, SomeStack initial, std::string rootFrame,
                                    const std::shared_ptr<const michelson::ContractEnv>& env, std::uint64_t recordingLimit,
                                    const std::vector<ValueCode>& values = {}, std::optional<michelson::SrcPos> codeAt = std::nullopt) {
  auto r = std::make_unique<Resumable>();
  r->hook.locs = std::make_shared<LocationTable>();
  r->hook.locs->sources.emplace_back(source);
  for (const ValueCode& v : values) r->hook.locs->addValue(valueSource(v.origin), *v.value);
  r->hook.openings = std::make_shared<FrameOpenings>();
  r->hook.recordingLimit = recordingLimit;
  r->hook.frames = FrameList{StackFrame{std::move(rootFrame), std::nullopt, nullptr}};
  r->hook.levelsChanged();
  if (codeAt && !hasLocatedInstruction(code)) {
    r->hook.codeAt = r->hook.locs->intern(toSrcLoc(*codeAt));
    r->hook.codeTop = code.get();
  }
  michelson::InterpreterState state{env->envStepBudget, michelson::GlobalCounter{}, michelson::BigMapCounter{}};
  r->machine = std::make_unique<CollectingMachine>(*env, state, r->hook);
  r->machine->start(std::move(code), initial, true);
  return r;
}

// The snapshot whose stop a failure passing over the one before it shows (see
// InterpretFailedArg::ifaStandsFor): the stop at the located call the run stands at, the last one
// before the snapshots inside the frames opened since; `frames(i)` is the frame count of snapshot i.
template <class Frames>
std::size_t stopAtCall(std::size_t last, std::size_t failureFrames, Frames frames) {
  std::size_t j = last;
  while (j > 0 && frames(j) > failureFrames) --j;
  return j > 0 ? j - 1 : 0;
}

// The stop a run cut inside an instruction after code written in it ran shows again (see
// Collector::endTwin): the one before the record of that instruction's start, its latest in the
// frame the run ends in; `at(i)` is the location and frame count of record i. None when there is
// no such record.
template <class At>
std::size_t twinStop(std::size_t last, LocId loc, std::size_t frames, At at) {
  for (std::size_t r = last; r > 0; --r)
    if (at(r) == std::pair<LocId, std::size_t>{loc, frames}) return r - 1;
  return SIZE_MAX;
}

// The snapshot `s` showing the stack, and naming the cell, that `twin` does.
SnapshotP showingAs(const SnapshotP& s, const SnapshotP& twin) {
  auto* shown = std::get_if<InterpretRunningArg>(&s->issStatus);
  const auto* from = std::get_if<InterpretRunningArg>(&twin->issStatus);
  if (!shown || !from) return s;
  auto copy = std::make_shared<InterpretSnapshot>(*s);
  std::get<InterpretRunningArg>(copy->issStatus).iraStack = from->iraStack;
  copy->issNamedInstr = twin->issNamedInstr;
  copy->issNamedPlace = twin->issNamedPlace;
  return copy;
}

// How a run ends, decided once for the eager collection, the recording and a rebuild.
struct RunEnd {
  Piece final;                        // the final snapshot (a failure's names are the stop's it shows)
  SomeStack lastShows;                // what the snapshot before it shows, unless that one is a twin
  std::size_t shows = SIZE_MAX;       // a failure's: the snapshot whose stop it shows
  std::size_t twin = SIZE_MAX;        // the stop the snapshot before the final one shows again
};
// `last`: the number of the snapshot before the final one; `at(i)`: the location and frame count
// of snapshot i's record; `cutAt`: where a recording stopped on its own budget, the stack the
// next node started with (a rebuild runs past it).
template <class At>
RunEnd endRun(Collector& c, CollectingMachine& m, MachineStatus st, std::size_t last, At at, const SomeStack& cutAt = nullptr) {
  c.finished(m, st);
  RunEnd e{finalPiece(c, m, st), st == MachineStatus::Failed ? c.lastInput : cutAt ? cutAt : m.stack()};
  if (st != MachineStatus::Failed) return e;
  const std::size_t frames = e.final.frames.size();
  // One that passes the stop before it over shows the stop at the call the run stands at.
  e.shows = last > 0 && c.failedAtCall ? stopAtCall(last, frames, [&](std::size_t i) { return at(i).second; }) : last;
  if (c.failedInMacro) {
    const std::size_t t = twinStop(last, c.endTwin, frames, at);
    if (t != SIZE_MAX) e.shows = t;
  } else if (c.endTwin != kNoLoc) {
    e.twin = twinStop(last, c.endTwin, frames, at);
  }
  if (e.shows != last) std::get<InterpretFailedArg>(*e.final.end).ifaStandsFor = e.shows;
  return e;
}

// ---- the eager collection: every snapshot held ----

// What one snapshot keeps alive besides the values on its stacks: the snapshot itself, its places
// in the history and the navigation records, the cells of its stack, with the allocator's overhead.
constexpr std::uint64_t kSnapshotBytes = sizeof(InterpretSnapshot) + 256;

class HoldSink : public Sink {
public:
  std::deque<Piece> out;
  std::optional<Piece> held;  // the last one, waiting for the next one's input stack
  bool heldIsFirst = false;   // the initial one: it shows the run's input stack when nothing follows
  bool wantsWhole() const override { return true; }
  void record(Collector&, CollectingMachine&, const Record&) override {
    util::internalError("the eager collection takes whole snapshots");
  }
  void nameHeld(std::string name) override {
    if (held) held->name = std::move(name);
  }
  void take(Collector& c, CollectingMachine&, Piece&& p) override {
    std::uint64_t logBytes = 0;
    for (const std::string& line : p.logs.unTarvekLogs) logBytes += sizeof(std::string) + line.size();
    c.grow(kSnapshotBytes + logBytes);
      complete(p.input);
    held = std::move(p);
  }
  void complete(SomeStack shown) {
    if (!held) return;
    held->stack = std::move(shown);
    out.push_back(std::move(*held));
    held.reset();
    heldIsFirst = false;
  }
};

// One run being recorded, driven by the tape's requests.
struct EagerRun {
  std::shared_ptr<const michelson::ContractEnv> env;
  std::unique_ptr<Resumable> run;
  HoldSink sink;
  bool finished = false;
  std::vector<SnapshotP> pulled;  // every snapshot handed over (the tape holds them all too)
  SomeStack failedAt;             // a failure's: the stack the stop it shows shows
  std::vector<std::pair<LocId, std::size_t>> keys;  // the location and frame count of each handed over

  std::optional<SnapshotP> pull() {
    while (sink.out.empty()) {
      if (finished) return std::nullopt;
      MachineStatus st = run->machine->run();
      if (st == MachineStatus::Paused) continue;
      if (st == MachineStatus::Interrupted) throw michelson::RunInterrupted();
      finished = true;
      auto piece = [&](std::size_t i) -> const Piece* { return i >= pulled.size() ? &sink.out[i - pulled.size()] : nullptr; };
      run->hook.ending(*run->machine, st);
      const std::size_t heldAt = pulled.size() + sink.out.size();
      RunEnd end = endRun(run->hook, *run->machine, st, heldAt, [&](std::size_t i) {
        const Piece* q = i == heldAt ? &*sink.held : piece(i);
        return q ? std::pair<LocId, std::size_t>{q->loc, q->frames.size()} : keys[i];
      });
      Piece& last = end.final;
      SomeStack shows = sink.heldIsFirst ? sink.held->stack : end.lastShows;
      if (end.twin != SIZE_MAX) {
        const Piece* q = piece(end.twin);
        shows = q ? q->stack : std::get<InterpretRunningArg>(pulled[end.twin]->issStatus).iraStack;
        sink.held->name = q ? q->name : pulled[end.twin]->issNamedInstr;
        sink.held->namedPlace = q ? q->namedPlace : pulled[end.twin]->issNamedPlace;
      }
      sink.complete(shows);
      failedAt = run->hook.lastInput;
      // A failure shows what the stop before it shows, its named cell too.
      if (end.shows != SIZE_MAX) {
        if (const Piece* before = piece(end.shows)) {
          last.name = before->name;
          std::get<InterpretFailedArg>(*last.end).ifaPrevNamed = namedCell(before->name, before->stack, before->namedPlace);
          failedAt = before->stack;
        } else {
          last.name = pulled[end.shows]->issNamedInstr;
          std::get<InterpretFailedArg>(*last.end).ifaPrevNamed = snapshotVisibleStack(*pulled[end.shows]).second;
          failedAt = snapshotCurrentStack(*pulled[end.shows]);
        }
      }
      sink.out.push_back(std::move(last));
    }
    Piece p = std::move(sink.out.front());
    sink.out.pop_front();
    keys.emplace_back(p.loc, p.frames.size());
    pulled.push_back(buildSnapshot(std::move(p), run->next++, *run->hook.locs, failedAt));
    return pulled.back();
  }
};

// ---- the compact recording: records, checkpoints, snapshots rebuilt on demand ----

// Snapshots between checkpoints, at least; a checkpoint is taken only when what it adds (the
// frames pushed since the last one: a deep call stack) is at most kCheckpointShare bytes for each
// budget step run since, else it waits for a later point (the stack unwound, or more steps).
constexpr std::size_t kCheckpointEvery = 1024;
constexpr std::uint64_t kCheckpointShare = 16;
// What a saved frame keeps besides itself: its share of the wrapper cells and stacks it holds.
constexpr std::uint64_t kSavedFrameExtra = 16;
// Rebuilt snapshots kept, and how many neighbours a rebuild builds on each side of the one asked for.
constexpr std::size_t kCacheSize = 128;
constexpr std::size_t kRebuildAround = 16;

class LazyRun;

// Checks each snapshot a rebuild emits against its record, and builds those asked for: the ones
// before them it passes as their records alone.
class RebuildSink : public Sink {
public:
  LazyRun* run = nullptr;
  Resumable* at = nullptr;
  std::size_t lo = 0, hi = 0;  // the snapshots to build
  bool done = false;           // all of them built
  std::vector<std::pair<std::size_t, SnapshotP>> built;
  bool wantsWhole() const override { return at->next >= lo; }
  void take(Collector& c, CollectingMachine& m, Piece&& p) override;
  void record(Collector& c, CollectingMachine& m, const Record& r) override;
  void nameHeld(std::string name) override {
    if (at->held) at->held->second.name = std::move(name);
  }
  // The held snapshot shows `shown`: built when it is one of those asked for.
  void complete(SomeStack shown);
};

class LazyRun final : public RunRecord<SnapshotP>, public Sink {
  // A record's location and the frames it stands in, by its number.
  auto placeOfRecord() const {
    return [this](std::size_t i) { return std::pair<LocId, std::size_t>{records_[i].loc, records_[i].frames()}; };
  }

public:
  LazyRun(std::shared_ptr<const michelson::ContractEnv> env, std::unique_ptr<Resumable> start, SomeStack initial)
      : env_(std::move(env)), run_(std::move(start)) {
    run_->hook.sink = this;
    locs_ = run_->hook.locs;
    Piece first = initialPiece(run_->hook, run_->machine->state(), initial);
    add(pieceRecord(first));
    first_ = buildSnapshot(std::move(first), 0, *locs_);
    run_->next = 1;
    checkpoint();
    run_->hook.recorded = 0;  // the budget counts what the run adds, as the eager collection does
    run_->hook.counted();
  }

  bool has(std::size_t i) override {
    while (i >= records_.size() && run_) advance();
    return i < records_.size();
  }

  NavInfo info(std::size_t i) const override {
    const Record& r = records_[i];
    NavInfo n;
    n.end = r.end();
    n.level = r.level;
    n.frames = r.frames();
    n.output = r.output();
    if (r.loc != kNoLoc) {
      n.location = &(*locs_)[r.loc];
      n.spanStart = n.location->_slStart;
      n.spanEnd = n.location->_slEnd;
      n.source = locs_->sourceOf[r.loc];
    }
    n.start = r.start();
    n.passed = i == passed_;
    return n;
  }

  const MichelsonSource& source(std::uint32_t i) const override { return locs_->sources[i]; }

  const NavBlock* block(std::size_t b) const override {
    return b < blocks_.size() && (b + 1) * NavBlock::kRecords <= records_.size() ? &blocks_[b] : nullptr;
  }

  LocationMask breakpointMask(const Sources& sources) const override {
    LocationMask mask{};
    std::vector<const std::map<SrcLoc, BreakpointId>*> bySource;
    for (const SharedSource& s : locs_->sources) {
      auto it = sources.find(s);
      bySource.push_back(it == sources.end() ? nullptr : &it->second._dsBreakpoints);
    }
    for (LocId id = 0; id < locs_->locs.size(); ++id) {
      const auto* bps = bySource[locs_->sourceOf[id]];
      if (bps == nullptr) continue;
      const SourceLocation& l = (*locs_)[id];
      auto b = bps->lower_bound(l._slStart);
      if (b != bps->end() && b->first <= l._slEnd) mask[(id / 64) % 8] |= std::uint64_t{1} << (id % 64);
    }
    return mask;
  }

  std::size_t locationCount() const override { return locs_->locs.size(); }
  std::size_t shownStop() const override { return shows_; }

  SnapshotP snapshot(std::size_t i) override {
    if (!has(i)) util::internalError("no snapshot " + std::to_string(i) + " in the recorded run");
    if (i == 0) return first();
    if (final_ && i == records_.size() - 1) return final_;
    if (i == twinned_) {
      if (!twinnedShown_) twinnedShown_ = showingAs(rebuilt(i), snapshot(twin_));
      return twinnedShown_;
    }
    return rebuilt(i);
  }
  // A snapshot rebuilt (or kept from a rebuild).
  SnapshotP rebuilt(std::size_t i) {
    for (const auto& [n, s] : cache_)
      if (n == i) return s;
    rebuild(i);
    for (const auto& [n, s] : cache_)
      if (n == i) return s;
    util::internalError("the rebuild of snapshot " + std::to_string(i) + " did not reach it");
  }

  // What the recording takes of a snapshot: its record. The machine pauses only where a
  // checkpoint is due.
  bool wantsWhole() const override { return false; }
  void take(Collector&, CollectingMachine&, Piece&&) override { util::internalError("the recording takes records alone"); }
  void record(Collector& c, CollectingMachine& m, const Record& r) override {
    add(r);
    c.grow(sizeof(Record));
    if (records_.size() >= nextCheckpoint_) m.pause();
  }
  // The batch ends where a record would pause the run or open a block: the same then as one by one.
  void full(Collector&, CollectingMachine& m) override {
    commitBatch();
    if (records_.size() >= nextCheckpoint_) {
      m.pause();
      return;  // the records until the machine stops go one by one
    }
    openBatch();
  }

  const Record& recordAt(std::size_t i) const { return records_[i]; }
  // The snapshots the recording has before its final one (all of them while it runs).
  std::size_t recordedSteps() const { return records_.size() - (final_ ? 1 : 0); }
  // Whether the recording has run to its end; where it stopped on a budget, the stack the next
  // node started with.
  bool ended() const { return ended_; }
  const SomeStack& failInput() const { return failInput_; }
  const LocationTable& locations() const { return *locs_; }
  void keep(std::size_t n, SnapshotP s) {
    if (cache_.size() >= kCacheSize) cache_.pop_front();
    cache_.emplace_back(n, std::move(s));
  }

private:
  // Gives the recording room, in the records' own block, for the records up to the next
  // checkpoint or to the end of the block; the first record of a block comes alone (its summary
  // is added with it).
  void openBatch() {
    Collector& c = run_->hook;
    const std::size_t n = records_.size();
    std::size_t room = n % NavBlock::kRecords == 0 ? 1 : NavBlock::kRecords - n % NavBlock::kRecords;
    room = std::min(room, nextCheckpoint_ > n ? nextCheckpoint_ - n : 1);
    // The record that passes the recording's budget ends the batch (see Collector::counted).
    if (c.recorded <= c.recordingLimit) room = std::min<std::uint64_t>(room, (c.recordingLimit - c.recorded) / sizeof(Record) + 1);
    c.out = records_.room();
    c.outEnd = c.out + room;
  }
  // Adds the records the recording put in its room, and takes the room back.
  void commitBatch() {
    Collector& c = run_->hook;
    const std::size_t n = records_.size();
    const std::size_t k = c.out ? static_cast<std::size_t>(c.out - &records_.room()[0]) : 0;
    c.out = c.outEnd = nullptr;
    if (k == 0) return;
    if (n % NavBlock::kRecords == 0) {  // the first record of a block: alone in its batch
      add(records_.room()[0]);
      return;
    }
    summarize(&records_.room()[0], k);
    records_.commit(k);
    c.counted();  // its records may have passed the budget
  }
  // Records that join the last block.
  void summarize(const Record* p, std::size_t k) {
    NavBlock& b = blocks_.back();
    std::uint32_t minLevel = UINT32_MAX, maxLevel = 0, minFrames = UINT32_MAX, maxFrames = 0, flags = 0;
    // Most records share their level and frames with the one before: both compared as one word.
    std::uint64_t last = UINT64_MAX;
#pragma GCC unroll 4
    for (std::size_t j = 0; j < k; ++j) {
      const Record& r = p[j];
      // One load of both (they lie side by side): cheaper than putting the two words together.
      std::uint64_t levelFlags;
      static_assert(offsetof(Record, framesFlags) == offsetof(Record, level) + sizeof(r.level));
      std::memcpy(&levelFlags, reinterpret_cast<const unsigned char*>(&r) + offsetof(Record, level), sizeof levelFlags);
      if (levelFlags != last) [[unlikely]] {
        last = levelFlags;
        minLevel = std::min(minLevel, r.level);
        maxLevel = std::max(maxLevel, r.level);
        minFrames = std::min(minFrames, r.frames());
        maxFrames = std::max(maxFrames, r.frames());
        flags |= r.framesFlags;
      }
      if (r.loc != kNoLoc) b.addLocation(r.loc);
    }
    Record any;  // the flags of all of them
    any.framesFlags = flags;
    b.minLevel = std::min<std::int64_t>(b.minLevel, minLevel);
    b.maxLevel = std::max<std::int64_t>(b.maxLevel, maxLevel);
    b.minFrames = std::min<std::int64_t>(b.minFrames, minFrames);
    b.maxFrames = std::max<std::int64_t>(b.maxFrames, maxFrames);
    b.output = b.output || any.output();
    b.end = b.end || any.end() != 0;
  }
  // Runs the recording's machine with room for its records, all of them added when it stops.
  MachineStatus runBatched(CollectingMachine& m) {
    openBatch();
    struct Commit {
      LazyRun* run;
      ~Commit() { run->commitBatch(); }
    } commit{this};
    return m.run();
  }

  void add(const Record& r) {
    std::size_t b = records_.size() / NavBlock::kRecords;
    if (b == blocks_.size()) {
      blocks_.emplace_back();
      if (run_) run_->hook.grow(sizeof(NavBlock));
    }
    records_.push_back(r);
    NavInfo n;
    n.level = r.level;
    n.frames = r.frames();
    n.output = r.output();
    n.end = r.end();
    blocks_[b].add(n, r.loc);
  }

  // Runs the recording to its next snapshot, or to its end.
  void advance() {
    CollectingMachine& m = *run_->machine;
    MachineStatus st = runBatched(m);
    if (st == MachineStatus::Paused) {
      run_->next = records_.size();
      checkpoint();
      return;
    }
    // Cut from outside: the recording stands where it was, to go on when asked again.
    if (st == MachineStatus::Interrupted) throw michelson::RunInterrupted();
    ended_ = true;
    run_->hook.ending(m, st);
    failInput_ = run_->hook.failInput;
    std::size_t last = records_.size() - 1;
    RunEnd end = endRun(run_->hook, m, st, last, placeOfRecord());
    Piece& p = end.final;
    // A failure keeps the stack the failing instruction started with: the one the snapshot
    // before it shows, rebuilt, with its named cell.
    SomeStack failedAt = first_ ? snapshotCurrentStack(*first_) : nullptr;
    const std::size_t shown = end.shows;
    twin_ = end.twin;
    if (twin_ != SIZE_MAX) twinned_ = last;
    if (shown != SIZE_MAX && last > 0) {
      SnapshotP before = snapshot(shown);
      failedAt = snapshotCurrentStack(*before);
      p.name = before->issNamedInstr;
      std::get<InterpretFailedArg>(*p.end).ifaPrevNamed = snapshotVisibleStack(*before).second;
    }
    cursor_.reset();  // a machine as deep as the run went, kept for nothing else
    add(pieceRecord(p));
    // The snapshot before a failure that shows another stop would show the failure's own
    // position: it is no stop.
    shows_ = shown;
    if (shown != SIZE_MAX && shown != last) passed_ = last;
    final_ = buildSnapshot(std::move(p), records_.size() - 1, *locs_, failedAt);
    run_.reset();
  }

  // Saves where the recording stands, sharing the open nodes and frames that have not changed
  // with the checkpoint before; the machine first forgets the log lines no open node will read
  // (the deepest open node started reading first).
  void checkpoint() {
    Collector& c = run_->hook;
    CollectingMachine& m = *run_->machine;
    std::size_t keepFrom = c.recordings.empty() ? c.logsBase + m.logs().size() : c.recordings.front().logsStart;
    std::uint64_t bytes = sizeof(Checkpoint) + 256 + m.framesChanged() * (sizeof(michelson::interp::SavedFrame) + kSavedFrameExtra) +
                          (c.recordings.size() - std::min(c.recordingsLow, c.recordings.size())) * sizeof(Recording);
    for (std::size_t l = keepFrom - c.logsBase; l < m.logs().size(); ++l) bytes += sizeof(std::string) + m.logs()[l].size();
    nextCheckpoint_ = run_->next + kCheckpointEvery;
    const std::uint64_t left = m.state().isRemainingSteps.unRemainingSteps;
    if (!checkpoints_.empty() && bytes > kCheckpointShare * (stepsLeft_ - left)) return;
    // The recording holds a block's snapshot waiting for its body as a record only: the
    // checkpoint waits for the next snapshot.
    if (c.deferring()) {
      nextCheckpoint_ = run_->next + 1;
      return;
    }
    m.dropLogs(keepFrom - c.logsBase);
    c.logsBase = keepFrom;
    auto cp = std::make_unique<Checkpoint>();
    cp->next = run_->next;
    std::vector<Recording> open = std::move(c.recordings);
    cp->hook = c;
    c.recordings = std::move(open);
    cp->hook.sink = nullptr;
    cp->hook.out = cp->hook.outEnd = nullptr;
    cp->hook.recordingsBelow = michelson::interp::shareStack(lastRecordings_, c.recordingsLow, c.recordings,
                                                              [](const Recording& x) { return x; });
    c.recordingsLow = c.recordings.size();
    lastRecordings_ = cp->hook.recordingsBelow;
    cp->machine = m.image(lastFrames_);
    lastFrames_ = cp->machine.frames;
    stepsLeft_ = left;
    c.grow(bytes);
    checkpoints_.emplace(run_->next, std::move(cp));
  }

  // Rebuilds snapshot i and its neighbours up to the next checkpoint, from the nearest point
  // before it: the last rebuild's machine when it stands there, or a checkpoint.
  // A snapshot is handed over when the next one comes, whose input stack it shows: the rebuild
  // runs one snapshot past the last it builds, or to the run's end.
  void rebuild(std::size_t i) {
    auto cp = std::prev(checkpoints_.upper_bound(i));
    if (!cursor_ || cursor_->unbuilt() > i || cursor_->unbuilt() < cp->first) cursor_ = Resumable::from(*cp->second);
    std::size_t end = recordedSteps();  // the snapshots a rebuild may emit
    auto nextCp = checkpoints_.upper_bound(i);
    std::size_t limit = nextCp == checkpoints_.end() ? end : std::min(end, nextCp->first);
    RebuildSink sink;
    sink.run = this;
    sink.at = cursor_.get();
    const std::size_t from = cursor_->unbuilt();
    sink.lo = i >= kRebuildAround ? std::max(from, i - kRebuildAround) : from;
    sink.hi = std::min(limit, i + kRebuildAround + 1) - 1;
    Collector& c = cursor_->hook;
    c.sink = &sink;
    c.capture = true;
    c.recordingLimit = UINT64_MAX;
    c.counted();
    bool ended = false;
    try {
      while (!sink.done) {
        MachineStatus st = cursor_->machine->run();
        if (st == MachineStatus::Paused) continue;
        if (st == MachineStatus::Interrupted) throw michelson::RunInterrupted();
        // The run's end: the last snapshot shows the output stack, or the failing instruction's input.
        ended = true;
        // A recording that stopped on its own budget ran no further than where it stopped.
        c.ending(*cursor_->machine, st);
        const std::size_t last = cursor_->next - 1;
        sink.complete(endRun(c, *cursor_->machine, st, last, placeOfRecord(), failInput_).lastShows);
        if (!sink.done) diverged(cursor_->next);
      }
    } catch (...) {
      cursor_.reset();
      throw;
    }
    c.sink = nullptr;
    for (auto& [n, s] : sink.built) keep(n, std::move(s));
    if (ended) cursor_.reset();
  }

public:
  [[noreturn]] static void diverged(std::size_t n) {
    util::internalError("the re-execution of the recorded run differs from the recording at step " + std::to_string(n));
  }

private:
  std::shared_ptr<const michelson::ContractEnv> env_;
  std::shared_ptr<LocationTable> locs_;
  std::unique_ptr<Resumable> run_;  // the recording, until it ends
  bool ended_ = false;
  SomeStack failInput_;             // where the recording stopped on a budget
  // A run cut inside an instruction after code written in it ran: its last snapshot (`twinned_`)
  // shows what the stop at that instruction (`twin_`) shows.
  std::size_t twin_ = SIZE_MAX, twinned_ = SIZE_MAX;
  SnapshotP twinnedShown_;
  std::size_t shows_ = SIZE_MAX;    // a failed run's: the snapshot whose stop its end shows
  std::size_t passed_ = SIZE_MAX;   // the snapshot that is no stop (see NavInfo::passed)
  BlockSeq<Record> records_;  // in blocks of NavBlock::kRecords
  std::vector<NavBlock> blocks_;
  std::map<std::size_t, std::unique_ptr<Checkpoint>> checkpoints_;  // by the snapshot that follows
  michelson::interp::StackBottom<Recording> lastRecordings_;        // as the last checkpoint keeps them
  michelson::interp::StackBottom<michelson::interp::SavedFrame> lastFrames_;
  std::uint64_t stepsLeft_ = 0;  // the budget steps left at the last checkpoint
  std::size_t nextCheckpoint_ = 0;
  // The initial snapshot shows the stack the first recorded node starts with (code may run
  // before it, inside a macro), taken from that snapshot when first asked for.
  SnapshotP first() {
    if (firstShown_) return first_;
    firstShown_ = true;
    if (has(1) && records_[1].end() == 0) {
      SnapshotP next = snapshot(1);
      auto s = std::make_shared<InterpretSnapshot>(*first_);
      std::get<InterpretRunningArg>(s->issStatus).iraStack = std::get<InterpretRunningArg>(next->issStatus).iraPrevStack;
      first_ = std::move(s);
    }
    return first_;
  }
  SnapshotP first_, final_;
  bool firstShown_ = false;
  std::unique_ptr<Resumable> cursor_;  // where the last rebuild stopped
  std::deque<std::pair<std::size_t, SnapshotP>> cache_;
};

void RebuildSink::record(Collector&, CollectingMachine&, const Record& r) {
  std::size_t n = at->next++;
  if (n >= run->recordedSteps() || !(r == run->recordAt(n))) LazyRun::diverged(n);
  if (n >= lo) util::internalError("the rebuild of snapshot " + std::to_string(n) + " took its record alone");
  at->held.reset();  // one before those asked for
}

void RebuildSink::take(Collector&, CollectingMachine&, Piece&& p) {
  std::size_t n = at->next++;
  // Past the recording's last snapshot: the recording has not got so far yet, or it stopped
  // there on its own budget.
  if (n >= run->recordedSteps()) {
    complete(run->ended() ? run->failInput() : p.input);
    if (!done) LazyRun::diverged(n);
    return;
  }
  if (!(pieceRecord(p) == run->recordAt(n))) LazyRun::diverged(n);
  complete(p.input);
  at->held.emplace(n, std::move(p));
}

void RebuildSink::complete(SomeStack shown) {
  if (!at->held) return;
  auto& [n, p] = *at->held;
  if (n >= lo && n <= hi) {
    p.stack = std::move(shown);
    built.emplace_back(n, buildSnapshot(std::move(p), n, run->locations()));
  }
  if (n >= hi) done = true;
  at->held.reset();
}

bool Collector::wantsWhole() const { return sink->wantsWhole(); }

void Collector::nameHeld(std::string name) { sink->nameHeld(std::move(name)); }

void Collector::emitBlock(CollectingMachine& m, Deferred&& d, std::uint32_t namedPlace) {
  // Braced blocks inside it may have started since: the input is the block's own.
  Piece p{std::move(d.state), std::move(d.frames), d.level, std::move(d.name), d.loc, {}, std::move(d.input), {}, {}, d.start, namedPlace};
  sink->take(*this, m, std::move(p));
  m.pause();
}

void Collector::emit(CollectingMachine& m, Piece&& p) {
  p.input = lastInput;
  sink->take(*this, m, std::move(p));
  m.pause();
}

void Collector::takeInput(const CollectingMachine& m) {
  if (sink->wantsWhole()) lastInput = visibleStack(m);
}

void Collector::batchFull(CollectingMachine& m) { sink->full(*this, m); }

void Collector::putOne(CollectingMachine& m, const Record& r) {
  sink->record(*this, m, r);
}

void Collector::exitNode(CollectingMachine& m, const t::InstrP& ip) {
  if (blockDeferred()) {
    // MAP's list, and the stacks LOOP and LOOP_LEFT leave, hold no value a block in them named on
    // top; ITER leaves its body's stack as it was.
    const InstrOp op = withoutMeta(*ip).op;
    if (op == InstrOp::AnnMAP || op == InstrOp::LOOP || op == InstrOp::LOOP_LEFT) nameGone(true);
  }
  Recording r;
  if (hotOpen) {
    r = Recording{logsBase + hot.logs, level, hot.loc, 0, hot.before, false, false, false};
    hotOpen = false;
  } else {
    if (recordings.empty() && recordingsBelow) loadRecordings();
    r = recordings.back();
    recordings.pop_back();
    recordingsLow = std::min(recordingsLow, recordings.size());
  }
  // A braced block has its snapshot after it when real instructions without one of their own ran
  // inside it; those that ran before it (a macro's own code, what APPLY puts in front of a
  // lambda's body) belong to the instruction that ran them.
  const ConsiderableInstr inside = mark;
  ConsiderableInstr x = r.before + mark;
  mark = x;
  level -= r.raisedLevels;
  if (r.pushedFrame) {
    // A call made by code with no position returns into it: a block of the callee still waiting
    // for its body has its snapshot now, as at the end of the run, and its name goes with the call;
    // one of an outer frame (the located call that runs this code) waits on. The name of the
    // argument of a call that ran no located code is dropped.
    if (r.loc == kNoLoc) {
      if (!blockDeferred()) dropDeferred();
      else if (deferredFrameCount() >= frames.size()) emitDeferred(m, nullptr, true);
    }
    // Back at the instruction that opened it; a frame whose code made no record has not started.
    if (startAt == frames.size()) startAt = 0;
    frames = frames.popped();
    front = r.loc;
    bare = r.bareCaller;
  }
  if (r.raisedLevels != 0 || r.pushedFrame) levelsChanged();
  if (r.block) return;
  if (r.nested && inside != ConsiderableInstr::RealInstr) return;
  std::size_t from = r.logsStart - logsBase;
  const bool start = takeStart();
  if (out != outEnd || !wantsWhole()) {
    put(m, makeRecord(r.loc, r.level, frames.size(), m.logs().size() > from, 0, start));
  } else {
    michelson::TarvekLogs logs;
    logs.unTarvekLogs.assign(m.logs().begin() + static_cast<std::ptrdiff_t>(from), m.logs().end());
    emit(m, Piece{m.state(), currentFrames(), r.level, std::nullopt, r.loc, {}, {}, std::move(logs), {}, start});
  }
  mark = ConsiderableInstr::SnapshotInstr;
}

}  // namespace

namespace {
Tape<SnapshotP> collectEagerly(const MichelsonSource& source, t::InstrP code, SomeStack initial, std::string rootFrame,
                               std::shared_ptr<const michelson::ContractEnv> env, std::uint64_t recordingLimit,
                               const std::vector<ValueCode>& values = {}, std::optional<michelson::SrcPos> codeAt = std::nullopt) {
  auto run = std::make_shared<EagerRun>();
  run->env = env;
  run->run = startRun(source, std::move(code), initial, std::move(rootFrame), env, recordingLimit, values, codeAt);
  run->run->hook.sink = &run->sink;
  run->run->hook.foldLoops = false;
  run->run->hook.capture = true;
  run->sink.held = initialPiece(run->run->hook, run->run->machine->state(), initial);
  run->sink.heldIsFirst = true;
  auto first = run->pull();
  return tapeFromHistory<SnapshotP>({*first}, [run] { return run->pull(); });
}
}  // namespace

Tape<SnapshotP> collectCodeSnapshotsEagerly(const MichelsonSource& source, t::InstrP code, SomeStack initial, std::string rootFrame,
                                            std::shared_ptr<const michelson::ContractEnv> env, std::uint64_t recordingLimit) {
  return collectEagerly(source, std::move(code), std::move(initial), std::move(rootFrame), std::move(env), recordingLimit);
}

namespace {
Tape<SnapshotP> recordRun(const MichelsonSource& source, t::InstrP code, SomeStack initial, std::string rootFrame,
                          std::shared_ptr<const michelson::ContractEnv> env, std::uint64_t recordingLimit,
                          const std::vector<ValueCode>& values, std::optional<michelson::SrcPos> codeAt = std::nullopt) {
  auto start = startRun(source, std::move(code), initial, std::move(rootFrame), env, recordingLimit, values, codeAt);
  return tapeFromRecord<SnapshotP>(std::make_shared<LazyRun>(std::move(env), std::move(start), std::move(initial)));
}
}  // namespace

Tape<SnapshotP> collectCodeSnapshots(const MichelsonSource& source, t::InstrP code, SomeStack initial, std::string rootFrame,
                                     std::shared_ptr<const michelson::ContractEnv> env, std::uint64_t recordingLimit) {
  return recordRun(source, std::move(code), std::move(initial), std::move(rootFrame), std::move(env), recordingLimit, {});
}

Tape<SnapshotP> collectContractSnapshots(const MichelsonSource& source, std::shared_ptr<const t::Contract> contract,
                                         const t::EntrypointCallT& epc, t::ValueP argument, t::ValueP storage,
                                         std::shared_ptr<const michelson::ContractEnv> env, std::uint64_t recordingLimit) {
  std::vector<ValueCode> values{{ValueOrigin::Parameter, argument}, {ValueOrigin::Storage, storage}};
  t::ValueP parameter = michelson::liftEntrypointArg(epc, std::move(argument));
  SomeStack initial = michelson::push(t::VPair(std::move(parameter), std::move(storage)), nullptr);
  return recordRun(source, contract->cCode, std::move(initial), "code", std::move(env), recordingLimit, values);
}

Tape<SnapshotP> collectViewSnapshots(const MichelsonSource& source, std::shared_ptr<const t::View> view, t::ValueP argument,
                                     t::ValueP storage, std::shared_ptr<const michelson::ContractEnv> env,
                                     std::uint64_t recordingLimit) {
  std::vector<ValueCode> values{{ValueOrigin::Parameter, argument}, {ValueOrigin::Storage, storage}};
  SomeStack initial = michelson::push(t::VPair(std::move(argument), std::move(storage)), nullptr);
  return recordRun(source, view->vCode, std::move(initial), "view", std::move(env), recordingLimit, values, view->vCodeAt);
}

Tape<SnapshotP> collectContractSnapshotsEagerly(const MichelsonSource& source, std::shared_ptr<const t::Contract> contract,
                                                const t::EntrypointCallT& epc, t::ValueP argument, t::ValueP storage,
                                                std::shared_ptr<const michelson::ContractEnv> env) {
  std::vector<ValueCode> values{{ValueOrigin::Parameter, argument}, {ValueOrigin::Storage, storage}};
  t::ValueP parameter = michelson::liftEntrypointArg(epc, std::move(argument));
  SomeStack initial = michelson::push(t::VPair(std::move(parameter), std::move(storage)), nullptr);
  return collectEagerly(source, contract->cCode, std::move(initial), "code", std::move(env), util::limits::kDefaultRecordingLimit,
                        values);
}

Tape<SnapshotP> collectViewSnapshotsEagerly(const MichelsonSource& source, std::shared_ptr<const t::View> view, t::ValueP argument,
                                            t::ValueP storage, std::shared_ptr<const michelson::ContractEnv> env) {
  std::vector<ValueCode> values{{ValueOrigin::Parameter, argument}, {ValueOrigin::Storage, storage}};
  SomeStack initial = michelson::push(t::VPair(std::move(argument), std::move(storage)), nullptr);
  return collectEagerly(source, view->vCode, std::move(initial), "view", std::move(env), util::limits::kDefaultRecordingLimit, values,
                        view->vCodeAt);
}

}  // namespace tarvek::debugger::core
