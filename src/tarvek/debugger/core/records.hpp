#pragma once
// The records of a recorded run: snapshots with their status, call frames, stacks and logs,
// the debugger's own failure, and how the navigation reads a snapshot.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tarvek/debugger/core/getters.hpp"
#include "tarvek/debugger/core/navigate.hpp"
#include "tarvek/michelson/interpret.hpp"

namespace tarvek::debugger::core {

// A typed stack of any shape, top first.
using SomeStack = michelson::Stack;
// "[ c1 , [ c2 , [  ] ] ]"-style nesting of the display form.
std::string displaySomeStack(const SomeStack& s);
// The cells above the rest: `top` (top first) put on `rest`.
SomeStack stackAppend(const SomeStack& top, const SomeStack& rest);
std::vector<SomeStackElem> stackElems(const SomeStack& s);

// The debugger's own failures: the step budget ran out, or the recording passed its memory
// budget (in bytes).
struct DebuggerInfiniteLoop {
  friend bool operator==(const DebuggerInfiniteLoop&, const DebuggerInfiniteLoop&) = default;
};
struct DebuggerRecordingLimit {
  std::uint64_t limit = 0;
  friend bool operator==(const DebuggerRecordingLimit&, const DebuggerRecordingLimit&) = default;
};
using DebuggerFailure = std::variant<DebuggerInfiniteLoop, DebuggerRecordingLimit>;
void showsPrec(std::string& out, int prec, const DebuggerFailure&);
// "Gas limit exceeded on contract execution. This might be due to an infinite loop", or
// "Memory limit exceeded while recording the run: it passed N bytes (contractEnv's recordingLimit)".
void renderDebuggerFailure(std::string& out, const DebuggerFailure&);
using RunFailure = michelson::MichelsonFailureWithStack<DebuggerFailure>;
// The failure with its position, as an exception stop shows it.
std::string runFailureText(const RunFailure& f);

struct StackFrame {
  std::string _sfName;
  std::optional<SourceLocation> _sfPosition;
  SomeStack _sfOuterStack;  // the cells the frame's code cannot see, top first
};

// The call frames of a snapshot, innermost first: a persistent list, so that the snapshots of a
// run share their frames and opening or closing a frame costs one node. A frame's position
// moves while it is the innermost one: the list holds that one beside its nodes, and each node
// holds the position the frames below it stood at when they opened. Names are interned and
// positions shared, so that a node stands for a run of equal frames (a recursion) at once.
class FrameList {
public:
  using Position = std::shared_ptr<const SourceLocation>;  // none when null
  // A frame name kept once for the process. Interning takes a process-wide lock: a run interns
  // each name it meets once, and its pushes take the name and neither text nor lock.
  class Name {
  public:
    static Name intern(std::string_view text);
    const std::string& text() const { return *text_; }

  private:
    explicit Name(const std::string* text) : text_(text) {}
    const std::string* text_;
    friend class FrameList;
  };
  struct Node {
    const std::string* name;
    SomeStack outer;
    Position below;  // the position of the frame below each of these while it is above it
    std::shared_ptr<const Node> next;
    std::size_t size;   // the frames from these down
    std::size_t count;  // the equal frames the node stands for
    std::size_t positioned = 0;  // the frames with a position from these down, the first one left out
  };

  // Frames are read by value: each is put together from its node and its position.
  class iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = StackFrame;
    using difference_type = std::ptrdiff_t;
    using reference = StackFrame;
    iterator() = default;
    iterator(const Node* n, const Position* at) : n_(n), at_(at) {}
    StackFrame operator*() const { return frameAt(n_, *at_); }
    // The frame's parts read in place.
    const std::string& name() const { return *n_->name; }
    const SourceLocation* position() const { return at_->get(); }
    const SomeStack& outer() const { return n_->outer; }
    iterator& operator++() {
      at_ = &n_->below;
      if (++k_ == n_->count) {
        n_ = n_->next.get();
        k_ = 0;
      }
      return *this;
    }
    iterator operator++(int) {
      iterator t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.n_ == b.n_ && a.k_ == b.k_; }

  private:
    const Node* n_ = nullptr;
    std::size_t k_ = 0;  // the frame within the node
    const Position* at_ = nullptr;
  };

  FrameList() = default;
  FrameList(std::initializer_list<StackFrame> frames);  // innermost first
  FrameList(const FrameList&) = default;
  FrameList(FrameList&&) noexcept = default;
  FrameList& operator=(const FrameList&) = default;
  FrameList& operator=(FrameList&&) noexcept = default;
  // Iterative: a deep list does not recurse.
  ~FrameList();

  bool empty() const { return !head_; }
  std::size_t size() const { return head_ ? head_->size : 0; }
  StackFrame front() const { return frameAt(head_.get(), front_); }
  // The innermost frame's position; none while it has none (its code has not reached one yet).
  const Position& frontPosition() const { return front_; }
  // The frame i places below the innermost one (linear in i).
  StackFrame operator[](std::size_t i) const;
  iterator begin() const { return iterator(head_.get(), &front_); }
  iterator end() const { return iterator(nullptr, nullptr); }

  // A frame read in place, while the list is held: its place among all frames (0: the innermost).
  struct FrameRef {
    std::size_t index;
    const std::string* name;
    const SourceLocation* position;
    const SomeStack* outer;
  };
  // The frames that have a position: at most `count` of them from the `start`-th on, innermost
  // first, and how many there are. A node (a run of equal frames) is skipped at once and the
  // walk ends with the page: only the frames of the page and the nodes before it are read.
  struct PositionedPage {
    std::vector<FrameRef> frames;
    std::size_t total = 0;
  };
  PositionedPage positionedPage(std::size_t start, std::size_t count) const;

  FrameList pushed(StackFrame f) const;
  FrameList pushed(std::string_view name, Position at, SomeStack outer) const;
  FrameList pushed(Name name, Position at, SomeStack outer) const;
  FrameList popped() const;
  // The same frames, the innermost one at another position.
  FrameList withFrontPosition(SourceLocation at) const;
  FrameList withFrontPosition(Position at) const;

private:
  FrameList(std::shared_ptr<const Node> n, Position at) : head_(std::move(n)), front_(std::move(at)) {}
  // A node on `next` whose first frame stands at the position of the frame above it.
  static std::shared_ptr<const Node> node(const std::string* name, SomeStack outer, Position below, std::shared_ptr<const Node> next,
                                          std::size_t count);
  static StackFrame frameAt(const Node* n, const Position& at);
  std::shared_ptr<const Node> head_;
  Position front_;  // the innermost frame's position
};

struct InterpretRunningArg {
  SomeStack iraStack;
  SourceLocation iraLastLocation;
  SomeStack iraPrevStack;
};
struct InterpretTerminatedOkArg {
  SomeStack itoaPrevStack;  // the run's output stack
};
// The cell a stop names in the stack it shows (a block's bound value): its index from the top
// and its name.
using NamedCell = std::optional<std::pair<std::size_t, std::string>>;

struct InterpretFailedArg {
  RunFailure ifaError;
  SomeStack ifaPrevStack;
  NamedCell ifaPrevNamed;  // the cell the stop before names in that stack
  // The snapshot whose stop this one stands for, when it is not the one before it: the run failed
  // in code with no position after code it called had stops, and stands at the located call that
  // runs that code; the snapshot before this one is no stop of its own.
  std::optional<std::uint64_t> ifaStandsFor;
};
using InterpretStatus = std::variant<InterpretRunningArg, InterpretTerminatedOkArg, InterpretFailedArg>;

// The name of the value a block binds, when it binds one.
using NamedInstr = std::optional<std::string>;

struct InterpretSnapshot {
  michelson::InterpreterState issState;
  InterpretStatus issStatus;
  FrameList issLastStackFrames;  // innermost first, the root frame last
  std::int64_t issLastMethodBlockLevel = 0;
  NamedInstr issNamedInstr;
  std::uint64_t issSnapNo = 0;
  michelson::TarvekLogs issLogs;
  // The first snapshot of the code of a frame that opened since the one before (a call's, a
  // DIP's), the final one too: the snapshot before it is the frame's first stop.
  bool issStartsFrame = false;
  // The place of the cell its name labels, counted from the bottom of the stack it shows (the
  // code before the stop may have put cells on top of it, or folded cells above it into one).
  std::uint32_t issNamedPlace = 0;
};
// Snapshots are shared, never changed.
using SnapshotP = std::shared_ptr<const InterpretSnapshot>;

// Debug texts. A stack shows as "c1 :& c2 :& []", a snapshot number as "SnapshotNo 5", a block
// name as "NamedInstr \"x\"" or "UnnamedInstr".
void showsPrecSomeStack(std::string& out, int prec, const SomeStack& s);
void showsPrecSnapshotNo(std::string& out, int prec, std::uint64_t n);
void showsPrecNamedInstr(std::string& out, int prec, const NamedInstr& n);
void showsPrec(std::string& out, int prec, const StackFrame& f);
void showsPrec(std::string& out, int prec, const FrameList& fs);  // as a list, innermost first
void showsPrec(std::string& out, int prec, const InterpretRunningArg& a);
void showsPrec(std::string& out, int prec, const InterpretTerminatedOkArg& a);
void showsPrec(std::string& out, int prec, const InterpretFailedArg& a);
void showsPrec(std::string& out, int prec, const InterpretStatus& s);
void showsPrec(std::string& out, int prec, const InterpretSnapshot& s);

// Display forms: the record's name and each field's display form, "C {f = v, g = w}"; stacks in
// their display form, locations as "<source>:<line>:<col>,<line>:<col>".
std::string displayStackFrame(const StackFrame& f);
std::string displayInterpretStatus(const InterpretStatus& s);
std::string displayInterpretSnapshot(const InterpretSnapshot& s);

// The snapshots of a run in recording order; never empty.
struct InterpretHistory {
  std::vector<SnapshotP> unInterpretHistory;
};
// "InterpretHistory {unInterpretHistory = s0 :| [s1,...]}".
void showsPrec(std::string& out, int prec, const InterpretHistory& h);
// The present results in order; none when there are none.
std::optional<InterpretHistory> mapMaybeHistory(const std::function<std::optional<SnapshotP>(const SnapshotP&)>& f,
                                                const InterpretHistory& h);
// The snapshots for which p holds; none when no snapshot does.
std::optional<InterpretHistory> filterHistory(const std::function<bool(const InterpretSnapshot&)>& p,
                                              const InterpretHistory& h);

// Whether a frame of this name is a call ("LAMBDA", "VIEW"): inside one only its own stack shows.
bool isCallFrameName(std::string_view name);
// The cells the frames' DIPs hide, as far out as the innermost call, top first, and their count.
std::pair<SomeStack, std::size_t> hiddenCells(const FrameList& frames);

// The stack the snapshot shows: the one the next snapshot's instruction starts with, the hidden
// cells on top; at a failure, the one the failing instruction started with.
SomeStack snapshotCurrentStack(const InterpretSnapshot& s);
// The stack as the user sees it and, for a named block, the position of the named cell with its
// name.
// The cell of the stack `shown` that a block name labels: a lambda's argument on top, another
// name the cell at `place` from the bottom.
NamedCell namedCell(const NamedInstr& name, const SomeStack& shown, std::uint32_t place);
std::pair<SomeStack, NamedCell> snapshotVisibleStack(
    const InterpretSnapshot& s);

}  // namespace tarvek::debugger::core

template <>
struct tarvek::debugger::core::SnapshotNav<tarvek::debugger::core::SnapshotP> {
  using Failure = RunFailure;
  static SnapshotEdgeStatus<Failure> edgeStatus(const SnapshotP& s) {
    switch (s->issStatus.index()) {
      case 0: return SnapshotIntermediate{};
      case 1: return SnapshotAtEnd<Failure>{};
      default: return SnapshotAtEnd<Failure>{std::get<2>(s->issStatus).ifaError};
    }
  }
  // A failure's: where its innermost positioned frame stands (the instruction it failed at, or
  // the one where the budget ran out).
  static const SourceLocation* lastLocation(const SnapshotP& s) {
    if (const auto* r = std::get_if<InterpretRunningArg>(&s->issStatus)) return &r->iraLastLocation;
    if (!std::holds_alternative<InterpretFailedArg>(s->issStatus)) return nullptr;
    FrameList::PositionedPage at = s->issLastStackFrames.positionedPage(0, 1);
    return at.frames.empty() ? nullptr : at.frames.front().position;
  }
  static std::int64_t methodBlockLevel(const SnapshotP& s) { return s->issLastMethodBlockLevel; }
  static bool hasOutput(const SnapshotP& s) { return !s->issLogs.unTarvekLogs.empty(); }
  static std::int64_t frameCount(const SnapshotP& s) { return static_cast<std::int64_t>(s->issLastStackFrames.size()); }
  static bool startsFrame(const SnapshotP& s) { return s->issStartsFrame; }
  static std::optional<std::uint64_t> standsFor(const SnapshotP& s) {
    const auto* f = std::get_if<InterpretFailedArg>(&s->issStatus);
    return f ? f->ifaStandsFor : std::nullopt;
  }
};

namespace tarvek::debugger::core {
using MichelsonDebuggerState = DebuggerState<SnapshotP>;

// The current snapshot; a rebuilt one lives as long as a handle to it.
inline SnapshotP currentSnapshot(const MichelsonDebuggerState& d) { return d._dsSnapshots.current(); }
// The cells of the visible stack, top first.
inline std::vector<SomeStackElem> snapshotStackElems(const InterpretSnapshot& s) {
  return stackElems(snapshotVisibleStack(s).first);
}
inline std::vector<SomeStackElem> currentStackElems(const MichelsonDebuggerState& d) {
  return snapshotStackElems(*currentSnapshot(d));
}
}  // namespace tarvek::debugger::core
