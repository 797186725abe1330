#pragma once
// The interpreter machine: one semantics for every run, templated on a step hook.
//
// The machine keeps an explicit control stack of continuation frames on the heap, so loops,
// iterations and deep lambda calls never grow the native stack. A node handed to the runner
// ("through the runner") first goes to the hook's `enter`, which may charge a step, record a
// snapshot or stop the run; then the machine dispatches on the op. Nodes that the semantics
// re-enters directly (the content of DocGroup, the block of TEST_ASSERT) skip the hook. The
// outermost node of a view's code goes to the hook as a node the budget does not pay for: the
// hook sees it (it may record it or stop there), with a step lent to `isRemainingSteps` for it.
//
// A hook provides:
//   using Ext = ...;                                     // extension failure type
//   static constexpr bool kTakesImages = true;           // optional: the machine may be saved
//   static constexpr bool kHotExits = true;              // optional: most nodes run with an exit
//   HookAction enter(Machine& m, const InstrP& i);       // m.stack() is i's input stack
//   HookAction enterLocatedLeaf(Machine& m, const InstrP& l);  // optional: both enters of a
//                                                        // located leaf l at once, or Apart;
//                                                        // the leaf's exit then reads neither
//                                                        // the position nor the wrappers
//   HookAction enterLocatedBlock(Machine& m, const InstrP& l);  // optional: both enters of a
//                                                        // located node l other than a leaf,
//                                                        // or Apart
//   HookAction enterLoopTurn(Machine& m, const InstrP& l);  // optional: both enters of the
//                                                        // located loop l coming round again
//                                                        // in its own wrapper alone: Run, or
//                                                        // Apart
//   void exit(Machine& m, const InstrP& i);              // after RunWithExit; m.stack() = output
// A hook charges its steps on m.state().isRemainingSteps. A failure stops the machine at once:
// no pending exit runs.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/typed/polymorphic.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::interp {

// ---- what the plain (non-control) instructions see ----------------------------------------

struct OpContext {
  const ContractEnv& env;
  InterpreterState& state;
  const ErrorSrcPos& pos;
  std::vector<std::string>& logs;
  // The bounds on built values, and the bytes of strings, bytes and integers built so far.
  const ValueBudget& valueBudget;
  std::uint64_t& bytesBuilt;
  std::optional<BaseFailed>& failure;  // set when an instruction fails
};

// Runs an instruction that hands no code to the runner, on `s` (replaced by the output stack).
// False: it failed, with `ctx.failure`.
bool evalPlain(const Instr& i, Stack& s, OpContext& ctx);

// The internal error of a stack shape the typechecker excludes.
[[noreturn]] void impossibleStackShape(std::string_view where);

// The top cell; the stack must not be empty.
inline const ValueP& top(const Stack& s) {
  if (!s) impossibleStackShape("runInstrImpl");
  return s->seValue;
}
inline const Stack& below(const Stack& s) {
  if (!s) impossibleStackShape("runInstrImpl");
  return s->rest;
}

// The text of PRINT pieces against a stack.
std::string renderPrintComment(const typed::PrintComment& c, const Stack& s);

// ITER's first element and the rest of the container (nothing when it is empty).
inline std::optional<std::pair<ValueP, ValueP>> iterTakeFirst(const Value& c) {
  typed::Detached d = typed::iterDetachFirst(c);
  if (!d.elem) return std::nullopt;
  return std::make_pair(std::move(d.elem), std::move(d.rest));
}
// APPLY: the lambda with its first argument bound.
ValueP applyLambda(const Instr& apply, const ValueP& arg, const Value& lam);

// VIEW: the callee environment and the code to run, or nothing (the empty option is pushed).
// `shared`: the caller's environment when it is a view's own, given again to a callee that
// would get an equal one.
struct ViewCall {
  std::shared_ptr<const ContractEnv> env;
  InstrP code;
  ValueP input;  // pair (argument, storage)
};
std::optional<ViewCall> prepareView(const Instr& view, const ValueP& arg, const Value& address,
                                    const ContractEnv& env, InterpreterState& st,
                                    const std::shared_ptr<const ContractEnv>& shared = nullptr);

// ---- the machine --------------------------------------------------------------------------

// The keeper of a node that the tree keeps: none.
inline constinit const InstrP noKeeper{};

enum class HookAction : std::uint8_t {
  Run,          // dispatch the node
  RunWithExit,  // dispatch it and call `exit` when it has finished
  RunThenExit,  // the same for a node that hands no code to the runner: `exit` runs right after it
                // (for a hook with `kHotExits`)
  Stop,         // the hook failed the machine
  Apart,        // from the hook's calls that take two enters at once: nothing done, enter the
                // two nodes one by one
};

enum class FrameKind : std::uint8_t {
  Run,          // hand `instr` to the runner
  RunDirect,    // dispatch `instr` without the runner
  RunFree,      // hand `instr` to the runner, charged nothing (a view's code)
  RestoreEnv,   // put back the error position and wrapper `pos`, `wrap`
  DipRestore,   // put the cells `saved` (deepest first) back on top
  Again,        // run `instr` (a loop) again, re-wrapped, with `value` pushed first when set
  MapCollect,   // take the body's result and go on with the next element
  ExecReturn,   // put the one result cell on `saved`
  ViewReturn,   // as ExecReturn, and restore the caller's environment
  AssertCheck,  // TEST_ASSERT: judge the block's bool; `saved` is the input stack
  HookExit,     // the hook's exit for `instr`
};

struct MapState {
  std::vector<ValueP> elems;
  std::size_t next = 0;
  std::vector<ValueP> results;
  ValueP container;
  T newElem;
};

// A frame points at its node without counting: the run's code, a lambda's code (its value is
// held by the ExecReturn frame below) or `own` keeps the node.
struct Frame {
  FrameKind kind;
  const Instr* instr = nullptr;
  InstrP own;  // the node's keeper when nothing else keeps it (code built during the run, a view's
              // code; ViewReturn: the view's code, for the whole call)
  ValueP value;
  Stack saved;
  ErrorSrcPos pos;
  InstrWrapper wrap;
  // MapCollect: the MapState; ViewReturn: the caller's own view environment, when it has one.
  std::shared_ptr<void> hold;
  const ContractEnv* envRaw = nullptr;  // ViewReturn: the caller's environment

  Frame(FrameKind k, const Instr* i) : kind(k), instr(i) {}
  Frame(FrameKind k, const Instr* i, InstrP o) : kind(k), instr(i), own(std::move(o)) {}
  Frame(FrameKind k, ErrorSrcPos p, InstrWrapper w) : kind(k), pos(p), wrap(std::move(w)) {}
  MapState& map() const { return *static_cast<MapState*>(hold.get()); }
};

// Interrupted: given up from outside between two nodes; run() goes on from there.
enum class MachineStatus : std::uint8_t { Running, Finished, Failed, Paused, Interrupted };

// ---- stacks kept in shared segments -------------------------------------------------------

// The bottom of a stack kept as segments of items, the top segment first; a segment may be
// shared by several stacks, each using a prefix of it.
template <class T>
struct StackSegment {
  std::shared_ptr<const std::vector<T>> items;  // deepest first
  std::size_t count;                            // the items of this stack
  std::shared_ptr<const StackSegment> below;
  std::size_t depth;                            // the items of this segment and those below
};
template <class T>
using StackBottom = std::shared_ptr<const StackSegment<T>>;

// The stack `live` (deepest first) as segments, sharing with `prev` (an earlier form of the same
// stack) the items below `low`, none of which has changed since; `copy` turns the others into
// the segments' items.
template <class T, class L, class Copy>
StackBottom<T> shareStack(StackBottom<T> prev, std::size_t low, const std::vector<L>& live, Copy copy) {
  low = std::min(low, prev ? prev->depth : 0);
  while (prev && prev->depth - prev->count >= low) prev = prev->below;
  if (prev && prev->depth > low)
    prev = std::make_shared<const StackSegment<T>>(StackSegment<T>{prev->items, prev->count - (prev->depth - low), prev->below, low});
  if (live.size() == low) return prev;
  auto items = std::make_shared<std::vector<T>>();
  items->reserve(live.size() - low);
  for (std::size_t i = low; i < live.size(); ++i) items->push_back(copy(live[i]));
  std::size_t n = items->size();
  return std::make_shared<const StackSegment<T>>(StackSegment<T>{std::move(items), n, std::move(prev), live.size()});
}

// Copies the top segment into the empty `into`; gives the rest.
template <class T, class L, class Copy>
StackBottom<T> loadSegment(const StackBottom<T>& b, std::vector<L>& into, Copy copy) {
  into.reserve(b->count);
  for (std::size_t i = 0; i < b->count; ++i) into.push_back(copy((*b->items)[i]));
  return b->below;
}

// A frame as a saved run keeps it, in four words: a saved run may keep every frame of a deep
// call stack. A frame holds its node and at most one of its stack, wrapper and value; a lambda's
// return keeps its stack and, for the lambda, the lambda's code (the value only keeps the code
// alive). A frame with more (a view's return, a MAP in progress, a position past 32 bits) is
// kept whole.
class SavedFrame {
public:
  explicit SavedFrame(const Frame& f) : instr_(f.own ? f.own : InstrP(f.instr)) {
    const SrcPos& p = f.pos.unErrorSrcPos;
    const bool lambdaReturn = f.kind == FrameKind::ExecReturn && !f.instr && f.value && f.value->kind == typed::ValueKind::VLam;
    const int held = (f.saved ? 1 : 0) + (f.wrap ? 1 : 0) + (f.value && !lambdaReturn ? 1 : 0);
    std::uint32_t flags = 0;
    if (held > 1 || f.hold || f.envRaw || f.kind == FrameKind::MapCollect || p.srcLine.unPos > UINT32_MAX ||
        p.srcCol.unPos >= kColumns) {
      ::new (&a_) std::shared_ptr<const void>(std::make_shared<const Frame>(cloneFrame(f)));
      instr_ = nullptr;
      colKind_ = kWhole;
      return;
    }
    if (lambdaReturn) instr_ = f.value->lambda().code;
    if (f.own) flags |= kOwn;
    if (f.wrap) {
      ::new (&a_) std::shared_ptr<const void>(f.wrap);
      flags |= kWrap;
    } else if (f.value && !lambdaReturn) {
      ::new (&a_) std::shared_ptr<const void>(f.value);
      flags |= kValue;
    } else {
      ::new (&stack_) Stack(f.saved);
    }
    line_ = static_cast<std::uint32_t>(p.srcLine.unPos);
    colKind_ = static_cast<std::uint32_t>(p.srcCol.unPos) | flags | (static_cast<std::uint32_t>(f.kind) << kKindShift);
  }

  Frame load() const {
    if (colKind_ & kWhole) return cloneFrame(*static_cast<const Frame*>(a_.get()));
    // A lambda's return keeps the code in place of the lambda: the frames above point into it.
    const auto kind = static_cast<FrameKind>(colKind_ >> kKindShift);
    Frame f = kind == FrameKind::ExecReturn ? Frame(kind, nullptr, instr_)
                                            : Frame(kind, instr_.get(), colKind_ & kOwn ? instr_ : InstrP());
    f.pos = ErrorSrcPos{SrcPos{std::uint64_t{line_}, std::uint64_t{colKind_ & (kColumns - 1)}}};
    if (colKind_ & kWrap)
      f.wrap = std::static_pointer_cast<const WrapperCell>(a_);
    else if (colKind_ & kValue)
      f.value = std::static_pointer_cast<const Value>(a_);
    else
      f.saved = stack_;
    return f;
  }

  SavedFrame(const SavedFrame& o) : instr_(o.instr_), line_(o.line_), colKind_(o.colKind_) {
    if (o.holdsStack())
      ::new (&stack_) Stack(o.stack_);
    else
      ::new (&a_) std::shared_ptr<const void>(o.a_);
  }
  SavedFrame(SavedFrame&& o) noexcept : instr_(std::move(o.instr_)), line_(o.line_), colKind_(o.colKind_) {
    if (o.holdsStack())
      ::new (&stack_) Stack(std::move(o.stack_));
    else
      ::new (&a_) std::shared_ptr<const void>(std::move(o.a_));
  }
  SavedFrame& operator=(const SavedFrame& o) {
    if (this != &o) {
      this->~SavedFrame();
      ::new (this) SavedFrame(o);
    }
    return *this;
  }
  SavedFrame& operator=(SavedFrame&& o) noexcept {
    if (this != &o) {
      this->~SavedFrame();
      ::new (this) SavedFrame(std::move(o));
    }
    return *this;
  }
  ~SavedFrame() {
    if (holdsStack())
      stack_.~Stack();
    else
      a_.~shared_ptr();
  }

  // A frame for another machine: a MAP in progress collects into its own state.
  static Frame cloneFrame(const Frame& f) {
    Frame c = f;
    if (c.kind == FrameKind::MapCollect) c.hold = std::make_shared<MapState>(f.map());
    return c;
  }

private:
  static constexpr std::uint32_t kKindShift = 28;
  static constexpr std::uint32_t kWhole = 1u << 27, kWrap = 1u << 26, kValue = 1u << 25, kOwn = 1u << 24;
  static constexpr std::uint64_t kColumns = 1u << 24;
  bool holdsStack() const { return !(colKind_ & (kWhole | kWrap | kValue)); }
  union {
    std::shared_ptr<const void> a_;  // the wrapper or the value; the whole frame
    Stack stack_;                    // otherwise
  };
  InstrP instr_;
  std::uint32_t line_ = 0;
  std::uint32_t colKind_ = 0;  // the column, four flags and the kind in the top 4 bits
};

template <class Hook>
class Machine {
public:
  using Ext = typename Hook::Ext;
  using Failure = MichelsonFailureWithStack<Ext>;

  Machine(const ContractEnv& env, InterpreterState state, Hook& hook)
      : env_(&env), pos_(env.envErrorSrcPos), wrap_(env.envInstrWrapper), state_(std::move(state)),
        hook_(hook), valueBudget_(env.envValueBudget) {
    setEnv(&env);
  }
  // The plain instructions' context points into the machine.
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // How `start` enters the code: through the runner, directly, or through the runner charged
  // nothing (as VIEW enters a view's code).
  enum class Entry : std::uint8_t { Runner, Direct, Free };
  // Starts `code` on `stack`.
  void start(InstrP code, Stack stack, Entry entry) {
    cur_ = std::move(stack);
    pushFrame(entry == Entry::Runner ? FrameKind::Run : entry == Entry::Direct ? FrameKind::RunDirect : FrameKind::RunFree, code.get());
    code_ = std::move(code);
    status_ = MachineStatus::Running;
  }
  void start(InstrP code, Stack stack, bool throughRunner = true) {
    start(std::move(code), std::move(stack), throughRunner ? Entry::Runner : Entry::Direct);
  }

  // Runs until the code has finished, failed, the hook asked for a pause, or the environment's
  // interrupt was raised.
  MachineStatus run() {
    if (status_ == MachineStatus::Paused || status_ == MachineStatus::Interrupted) status_ = MachineStatus::Running;
    while (status_ == MachineStatus::Running) {
      if (ks_.empty()) {
        if (bottom_) {
          bottom_ = loadSegment(bottom_, ks_, [](const SavedFrame& f) { return f.load(); });
          continue;
        }
        status_ = MachineStatus::Finished;
        break;
      }
      Frame& back = ks_.back();
      // The hot frames are taken apart in place; the others are moved out whole.
      if (back.kind == FrameKind::Run) {
        const Instr* i = back.instr;
        InstrP own = std::move(back.own);
        popFrame();
        runChain(i, std::move(own));
      } else if (back.kind == FrameKind::RestoreEnv) {
        pos_ = back.pos;
        wrap_ = std::move(back.wrap);
        popFrame();
      } else if (back.kind == FrameKind::Again) {
        const Instr* i = back.instr;
        ValueP v = std::move(back.value);
        popFrame();
        again(i, std::move(v));
        if (!kFusesLoopTurns || next_) handOn();  // a turn again() dispatched may hand on nothing
      } else if (kHotExits && back.kind == FrameKind::HookExit) {
        const Instr* i = back.instr;
        InstrP own = std::move(back.own);
        popFrame();
        exitHook(i, own);
      } else {
        Frame f = std::move(back);
        popFrame();
        step(f);
        if (next_) handOn();
      }
    }
    return status_;
  }

  // ---- for hooks --------------------------------------------------------------------------
  const Stack& stack() const { return cur_; }
  InterpreterState& state() { return state_; }
  const InterpreterState& state() const { return state_; }
  const ContractEnv& env() const { return *env_; }
  const ErrorSrcPos& errorSrcPos() const { return pos_; }
  const InstrWrapper& instrWrapper() const
    requires(!requires { Hook::kNoWrappers; })
  {
    settleWrap();
    return wrap_;
  }
  const std::vector<std::string>& logs() const { return logs_; }
  std::vector<std::string> takeLogs() { return std::move(logs_); }
  // Forgets the first n log lines (a recorder that has kept what it needs of them).
  void dropLogs(std::size_t n) {
    logs_.erase(logs_.begin(), logs_.begin() + static_cast<std::ptrdiff_t>(std::min(n, logs_.size())));
  }

  // ---- saving and resuming a run ----------------------------------------------------------
  // What a machine needs to go on with a run from where it stands between two nodes. The
  // control stack is kept as segments that share, with the image taken before, the frames the
  // run has not popped since.
  struct Image {
    const ContractEnv* env;
    std::shared_ptr<const ContractEnv> viewEnv;
    ErrorSrcPos pos;
    InstrWrapper wrap;
    InterpreterState state;
    ValueBudget valueBudget;
    std::uint64_t bytesBuilt;
    Stack cur;
    StackBottom<SavedFrame> frames;
    std::vector<std::string> logs;
    std::optional<Failure> failure;
    MachineStatus status;
    InstrP code;  // keeps the run's code
  };
  // The frames pushed or changed since the last image.
  std::size_t framesChanged() const { return (frameMark() - std::min(lowMark_, frameMark())) / sizeof(Frame); }
  // An image sharing the unchanged frames with `prev`, the image this machine gave last.
  Image image(const StackBottom<SavedFrame>& prev)
    requires requires { Hook::kTakesImages; }
  {
    settleWrap();
    Image im{env_, viewEnv_, pos_, wrap_, state_, valueBudget_, bytesBuilt_, cur_,
             shareStack(prev, std::min(lowMark_, frameMark()) / sizeof(Frame), ks_, [](const Frame& f) { return SavedFrame(f); }), logs_,
             failure_, status_, code_};
    lowMark_ = frameMark();
    return im;
  }
  // A machine going on with the run of an image; its frames are loaded as the run pops down
  // to them.
  Machine(const Image& im, Hook& hook)
      : env_(im.env), viewEnv_(im.viewEnv), pos_(im.pos), wrap_(im.wrap), state_(im.state), hook_(hook),
        valueBudget_(im.valueBudget), bytesBuilt_(im.bytesBuilt), cur_(im.cur), bottom_(im.frames), logs_(im.logs),
        failure_(im.failure), status_(im.status), code_(im.code) {
    setEnv(im.env);
  }

  // The pending continuation frames, innermost last.
  const std::vector<Frame>& frames() const { return ks_; }
  MachineStatus status() const { return status_; }
  // Stops after the current node has been dispatched.
  void pause() {
    if (status_ == MachineStatus::Running) status_ = MachineStatus::Paused;
  }
  // Fails the run: nothing more runs, no pending exit.
  void fail(MichelsonFailed<Ext> f, ErrorSrcPos pos) {
    failure_ = Failure{std::move(f), pos};
    status_ = MachineStatus::Failed;
  }
  void fail(MichelsonFailed<Ext> f) { fail(std::move(f), pos_); }
  const std::optional<Failure>& failure() const { return failure_; }

private:
  // A hook that asks for an exit at most nodes has them taken apart in place too.
  static constexpr bool kHotExits = requires { Hook::kHotExits; };
  // A hook that never asks for the wrappers (`kNoWrappers`) has the machine keep none: the
  // wrapper nodes only move the error position, and a loop's next turn runs the loop itself.
  static constexpr bool kKeepsWrappers = !requires { Hook::kNoWrappers; };
  // A hook that takes both enters of a located leaf in one call.
  static constexpr bool kFusesLocatedLeaves = requires(Hook& h, Machine& m, const InstrP& ip) { h.enterLocatedLeaf(m, ip); };
  // A hook that takes both enters of a located node other than a leaf in one call (the wrappers
  // are kept then).
  static constexpr bool kFusesLocatedBlocks = kKeepsWrappers && requires(Hook& h, Machine& m, const InstrP& ip) { h.enterLocatedBlock(m, ip); };
  // A hook that takes both enters of a loop's next turn in one call.
  static constexpr bool kFusesLoopTurns = requires(Hook& h, Machine& m, const InstrP& ip) { h.enterLoopTurn(m, ip); };
  // A hook told of a MAP's next turn, which runs its body again without entering the MAP.
  static constexpr bool kSeesMapTurns = requires(Hook& h) { h.mapTurn(); };
  // The depth of the control stack in bytes: compared without a division.
  std::size_t frameMark() const {
    return static_cast<std::size_t>(reinterpret_cast<const char*>(std::to_address(ks_.end())) - reinterpret_cast<const char*>(ks_.data()));
  }
  // Every pop goes through here: frames below the lowest depth since the last image are the
  // image's. Only a hook that takes images (`kTakesImages`) pays for keeping that depth.
  void popFrame() {
    ks_.pop_back();
    if constexpr (requires { Hook::kTakesImages; })
      if (frameMark() < lowMark_) lowMark_ = frameMark();
  }
  void pushFrame(FrameKind k, const Instr* i) { ks_.emplace_back(k, i); }
  Frame& pushFrameRef(FrameKind k, const Instr* i = nullptr) { return ks_.emplace_back(k, i); }
  // The node to run through the runner right after the current one, in place of a Run frame
  // pushed and popped at once (at most one per dispatch, the last it would push).
  void runNext(typed::InstrRef i) { next_ = i.get(); }
  void runNext(const Instr* i, InstrP own) {
    next_ = i;
    nextOwn_ = std::move(own);
  }
  // Saves the environment to restore; one saved environment on top suffices (the older one
  // wins, and nothing runs between two restores).
  // The first part of a sequence run in place has the sequence's second part between it and the
  // frames below (see Seq), so it saves its own.
  bool envSavedOnTop() const { return !firstOfSeq_ && !ks_.empty() && ks_.back().kind == FrameKind::RestoreEnv; }
  void saveEnv() {
    if (!envSavedOnTop()) ks_.emplace_back(FrameKind::RestoreEnv, pos_, wrap_);
  }
  // The same, then the wrappers replaced by `ip` around them (by none when `ip` is null); the
  // saved frame takes the current wrappers over instead of sharing them.
  void saveEnvAndWrap(const InstrP* ip) {
    if (envSavedOnTop()) {
      wrap_ = ip ? wrapped(*ip, wrap_) : nullptr;
      return;
    }
    Frame& f = ks_.emplace_back(FrameKind::RestoreEnv, pos_, std::move(wrap_));
    if (ip) wrap_ = wrapped(*ip, f.wrap);
  }
  // A location around a node that is not run in place: its position and wrapper, the
  // environment outside saved.
  void enterLocation(const InstrP& ip) {
    if constexpr (kKeepsWrappers)
      saveEnvAndWrap(&ip);
    else
      saveEnv();
    pos_ = ip->srcPos();
  }
  void setEnv(const ContractEnv* e) {
    env_ = e;
    interrupt_ = e->envInterrupt ? e->envInterrupt : &kNeverInterrupted;
    ctx_.emplace(OpContext{*e, state_, pos_, logs_, valueBudget_, bytesBuilt_, plainFailure_});
  }
  void failBase(BaseFailed b) { fail(MichelsonFailed<Ext>::fromBase(std::move(b))); }

  // The wrappers with `ip` put around the current ones. A node meets the same outer wrappers
  // each time a loop comes round, so the cells are kept by node and outer cell.
  struct WrapHit {
    const Instr* node = nullptr;
    const WrapperCell* outer = nullptr;
    InstrWrapper cell;
  };
  InstrWrapper wrapped(const InstrP& ip, const InstrWrapper& outer) const {
    WrapHit& h = wrapHits_[(reinterpret_cast<std::uintptr_t>(ip.get()) >> 4) % wrapHits_.size()];
    if (h.node != ip.get() || h.outer != outer.get() || !h.cell) {
      h.cell = std::allocate_shared<const WrapperCell>(util::PoolAllocator<WrapperCell>{}, WrapperCell{ip, outer});
      h.node = ip.get();
      h.outer = outer.get();
    }
    return h.cell;
  }

  // A node whose dispatch hands no code to the runner and pushes no frame.
  static constexpr std::array<bool, typed::instrOpCount> kLeaves = [] {
    using typed::InstrOp;
    std::array<bool, typed::instrOpCount> t{};
    t.fill(true);
    for (InstrOp op : {InstrOp::WithLoc, InstrOp::Meta, InstrOp::Seq, InstrOp::Nested, InstrOp::DocGroup,
                       InstrOp::Ext, InstrOp::IF_NONE, InstrOp::IF_LEFT, InstrOp::IF_CONS, InstrOp::IF,
                       InstrOp::LOOP, InstrOp::LOOP_LEFT, InstrOp::ITER, InstrOp::AnnMAP, InstrOp::DIP,
                       InstrOp::DIPN, InstrOp::AnnEXEC, InstrOp::AnnVIEW})
      t[static_cast<std::size_t>(op)] = false;
    return t;
  }();
  static bool isLeaf(typed::InstrOp op) { return kLeaves[static_cast<std::size_t>(op)]; }
  // A leaf, or a located one: run inside the dispatch of its parent, with no frame of its own.
  static bool runsInPlace(const Instr& c) {
    return isLeaf(c.op) || (c.op == typed::InstrOp::WithLoc && isLeaf(c.c1->op));
  }
  // A frame that goes below those pushed since the depth was `depth`.
  void insertFrame(std::size_t depth, Frame&& f) {
    ks_.insert(ks_.begin() + static_cast<std::ptrdiff_t>(depth), std::move(f));
    if constexpr (requires { Hook::kTakesImages; })
      if (depth * sizeof(Frame) < lowMark_) lowMark_ = depth * sizeof(Frame);
  }
  // A located leaf: the environment is put back as soon as the leaf has run, unless something
  // waits after it (a pause, a failure, an exit of the hook), when it gets its frame below that.
  // Its wrapper cell is made only when something asks for the wrappers (see settleWrap).
  void runLocatedLeaf(const InstrP& ip) {
    const std::size_t depth = frameMark();
    ErrorSrcPos oldPos = pos_;
    pos_ = ip->srcPos();
    if constexpr (kKeepsWrappers) wrapTop_ = ip.get();
    runLeaf(ip->c1.get());
    if (status_ == MachineStatus::Running && frameMark() == depth && !next_) [[likely]] {
      pos_ = oldPos;
      if constexpr (kKeepsWrappers) {
        if (wrapTop_) {
          wrapTop_ = nullptr;
        } else {
          InstrWrapper outer = wrap_->outer;
          wrap_ = std::move(outer);
        }
      }
      return;
    }
    stopInLocatedLeaf(depth, oldPos);
  }
  // The run stops inside a located leaf (`wrapTop_`, at its position): the environment outside
  // it goes below what waits after it.
  void stopInLocatedLeaf(std::size_t depth, const ErrorSrcPos& oldPos) {
    if constexpr (kKeepsWrappers) {
      settleWrap();
      insertFrame(depth / sizeof(Frame), Frame(FrameKind::RestoreEnv, oldPos, wrap_->outer));
    } else {
      insertFrame(depth / sizeof(Frame), Frame(FrameKind::RestoreEnv, oldPos, wrap_));
    }
  }
  // A located leaf whose two enters the hook took at once (see enterLocatedLeaf). The hook's
  // exit of such a leaf reads neither the position nor the wrappers and pushes nothing, so they
  // are set only when the run stops at the leaf, as runLocatedLeaf leaves them.
  void runEnteredLocatedLeaf(const InstrP& ip, HookAction both) {
    const Instr* leaf = ip->c1.get();
    if (evalPlain(*leaf, cur_, *ctx_)) [[likely]] {
      if (both == HookAction::RunThenExit) {
        typed::BorrowedInstrP l(leaf);
        hook_.exit(*this, l.get());
      }
      if (status_ == MachineStatus::Running) [[likely]]
        return;
    }
    stopInEnteredLeaf(ip);
  }
  // Neither the leaf nor that exit has moved the control stack.
  [[gnu::noinline]] void stopInEnteredLeaf(const InstrP& ip) {
    const std::size_t depth = frameMark();
    const ErrorSrcPos oldPos = pos_;
    pos_ = ip->srcPos();
    if constexpr (kKeepsWrappers) wrapTop_ = ip.get();
    if (status_ == MachineStatus::Running) plainFailed();  // the leaf failed
    stopInLocatedLeaf(depth, oldPos);
  }
  // Puts the located leaf running in place into its wrapper cell.
  void settleWrap() const {
    if (!wrapTop_) return;
    wrap_ = wrapped(InstrP(wrapTop_), wrap_);
    wrapTop_ = nullptr;
  }

  // Runs `i` through the runner, then the nodes each dispatch hands on, while the run goes on;
  // a node left when it stops is pushed as its Run frame.
  void runChain(const Instr* i, InstrP own) {
    for (;;) {
      // A run given up from outside stops before the node, which stays pending.
      if (interrupted()) {
        status_ = MachineStatus::Interrupted;
        ks_.emplace_back(FrameKind::Run, i, std::move(own));
        return;
      }
      runThroughRunner(i, own);
      if (!next_) return;
      i = std::exchange(next_, nullptr);
      own = std::move(nextOwn_);
      if (status_ != MachineStatus::Running) {
        ks_.emplace_back(FrameKind::Run, i, std::move(own));
        return;
      }
    }
  }

  // The node a frame's step handed on.
  void handOn() {
    const Instr* i = std::exchange(next_, nullptr);
    InstrP own = std::move(nextOwn_);
    if (status_ != MachineStatus::Running)
      ks_.emplace_back(FrameKind::Run, i, std::move(own));
    else
      runChain(i, std::move(own));
  }

  void exitHook(const Instr* i, const InstrP& own) {
    if (own) {
      hook_.exit(*this, own);
    } else {
      typed::BorrowedInstrP b(i);
      hook_.exit(*this, b.get());
    }
  }

  bool interrupted() const { return interrupt_->load(std::memory_order_relaxed); }

  // `own`: the node's keeper, or none when the tree keeps it. `kFree`: the budget pays nothing
  // for the node (see enterFree).
  template <bool kFree = false>
  [[gnu::always_inline]] void runThroughRunner(const Instr* i, const InstrP& own) {
    typed::BorrowedInstrP borrowed(i);
    const InstrP& ip = own ? own : borrowed.get();
    if constexpr (kFusesLocatedBlocks) {
      // The location's dispatch, then the node inside it, as the runner would run them.
      if (i->op == typed::InstrOp::WithLoc && !isLeaf(i->c1->op)) {
        const HookAction a = enterFree<kFree>([&] { return hook_.enterLocatedBlock(*this, ip); });
        if (a != HookAction::Apart) {
          enterLocation(ip);
          const Instr* c = i->c1.get();
          typed::BorrowedInstrP child(c);
          afterEnter(c, noKeeper, child.get(), a);
          return;
        }
      }
    }
    afterEnter(i, own, ip, enterFree<kFree>([&] { return hook_.enter(*this, ip); }));
  }

  // The hook's enter of a node the budget does not pay for (`kFree`): the hook is lent a step for
  // it, so it cannot run out there, and the run pays only what the hook spent past that step (a
  // second node it entered at once).
  template <bool kFree, class Enter>
  [[gnu::always_inline]] HookAction enterFree(Enter enter) {
    if constexpr (!kFree) {
      return enter();
    } else {
      std::uint64_t& left = state_.isRemainingSteps.unRemainingSteps;
      const std::uint64_t before = left;
      const std::uint64_t lent = before + (before < UINT64_MAX ? 1 : 0);
      left = lent;
      const HookAction a = enter();
      const std::uint64_t spent = lent > left ? lent - left : 0;
      left = before - (spent > 1 ? spent - 1 : 0);
      return a;
    }
  }

  // A leaf of the tree through the runner.
  void runLeaf(const Instr* i) {
    typed::BorrowedInstrP borrowed(i);
    const InstrP& ip = borrowed.get();
    HookAction a = hook_.enter(*this, ip);
    if (a == HookAction::Run) [[likely]] {
      runPlain(*i);
      return;
    }
    if constexpr (kHotExits) {
      if (a == HookAction::RunThenExit) {
        runPlain(*i);
        if (status_ != MachineStatus::Failed) hook_.exit(*this, ip);
        return;
      }
    }
    afterEnter(i, noKeeper, ip, a);
  }

  // A leaf or a located leaf of the tree, through the runner, in place (see Seq). A hook that
  // takes both enters of a located leaf at once has that path here, the others out of line.
  void runInPlace(const Instr* c) {
    if constexpr (kFusesLocatedLeaves) {
      if (c->op == typed::InstrOp::WithLoc) {
        typed::BorrowedInstrP borrowed(c);
        const HookAction both = hook_.enterLocatedLeaf(*this, borrowed.get());
        if (both != HookAction::Apart) [[likely]] {
          runEnteredLocatedLeaf(borrowed.get(), both);
          return;
        }
      }
      runInPlaceApartCold(c);
    } else {
      runInPlaceApart(c);
    }
  }
  [[gnu::noinline]] void runInPlaceApartCold(const Instr* c) { runInPlaceApart(c); }
  void runInPlaceApart(const Instr* c) {
    if (c->op != typed::InstrOp::WithLoc) {
      runLeaf(c);
      return;
    }
    typed::BorrowedInstrP borrowed(c);
    const InstrP& ip = borrowed.get();
    HookAction a = hook_.enter(*this, ip);
    if (a == HookAction::Run && status_ == MachineStatus::Running)
      runLocatedLeaf(ip);
    else
      afterEnter(c, noKeeper, ip, a);
  }

  // What follows the hook's `enter` of `ip` (`i`, kept by `own` or the tree).
  [[gnu::always_inline]] void afterEnter(const Instr* i, const InstrP& own, const InstrP& ip, HookAction a) {
    if (a == HookAction::Stop) {
      if (status_ != MachineStatus::Failed) internalErrorStop();
      return;
    }
    if constexpr (kHotExits) {
      if (a == HookAction::RunThenExit) {
        dispatch(ip);
        if (status_ != MachineStatus::Failed) hook_.exit(*this, ip);
        return;
      }
    }
    if (a == HookAction::RunWithExit) ks_.emplace_back(FrameKind::HookExit, i, own);
    dispatch(ip);
  }

  void step(Frame& f) {
    switch (f.kind) {
      case FrameKind::Run:
        runThroughRunner(f.instr, f.own);
        return;
      case FrameKind::RunDirect: {
        typed::BorrowedInstrP borrowed(f.instr);
        dispatch(f.own ? f.own : borrowed.get());
        return;
      }
      case FrameKind::RunFree:
        runThroughRunner<true>(f.instr, f.own);
        return;
      case FrameKind::RestoreEnv:
        pos_ = f.pos;
        wrap_ = std::move(f.wrap);
        return;
      case FrameKind::DipRestore:
        for (const StackNode* n = f.saved.get(); n; n = n->rest.get())
          cur_ = push(n->seValue, std::move(cur_));
        return;
      case FrameKind::Again:
        again(f.instr, std::move(f.value));
        return;
      case FrameKind::MapCollect: {
        MapState& m = f.map();
        m.results.push_back(top(cur_));
        cur_ = below(cur_);
        if (m.next < m.elems.size()) {
          if constexpr (kSeesMapTurns) hook_.mapTurn();
          ValueP x = m.elems[m.next++];
          typed::InstrRef body = f.instr->c1;
          ks_.push_back(std::move(f));
          cur_ = push(std::move(x), std::move(cur_));
          runNext(body);
        } else {
          cur_ = push(typed::mapRebuild(m.newElem, *m.container, m.results), std::move(cur_));
        }
        return;
      }
      case FrameKind::ExecReturn:
        cur_ = push(top(cur_), std::move(f.saved));
        return;
      case FrameKind::ViewReturn:
        cur_ = push(typed::VOption(f.instr->ty2, top(cur_)), std::move(f.saved));
        setEnv(f.envRaw);
        viewEnv_ = std::static_pointer_cast<const ContractEnv>(f.hold);
        return;
      case FrameKind::AssertCheck: {
        const typed::TestAssert& ta = std::get<typed::TestAssert>(f.instr->ext().payload);
        if (top(cur_)->kind != typed::ValueKind::VBool)
          util::internalError("TEST_ASSERT: the check left no bool on top");
        bool ok = top(cur_)->boolean();
        cur_ = std::move(f.saved);
        if (!ok) {
          logs_.push_back(renderPrintComment(ta.comment, cur_));
          fail(MichelsonFailedTestAssert{"TEST_ASSERT " + ta.name + " failed"});
        }
        return;
      }
      case FrameKind::HookExit:
        exitHook(f.instr, f.own);
        return;
    }
  }

  // A loop's next turn: the loop again, inside the wrappers it ran in, with `v` pushed first
  // when set.
  void again(const Instr* loop, ValueP v) {
    if constexpr (!kKeepsWrappers) {
      if (v) cur_ = push(std::move(v), std::move(cur_));
      runNext(loop, nullptr);
      return;
    }
    // Most often every wrapper's node already wraps the one inside it: the outermost is the node.
    const WrapperCell* c = wrap_.get();
    const WrapperCell* reused = reusedWrappers(c, loop);
    if (v) cur_ = push(std::move(v), std::move(cur_));
    if (!c) {
      const Instr* a = reused ? reused->node.get() : loop;
      if constexpr (kFusesLoopTurns) {
        // The loop inside its location alone, the wrapper it ran in: with the hook's two enters
        // taken at once, the wrapper stays, the position is the location's, and the loop is
        // dispatched here, as the runner would after entering both.
        if (reused && reused == wrap_.get() && a->op == typed::InstrOp::WithLoc) {
          typed::BorrowedInstrP located(a);
          if (hook_.enterLoopTurn(*this, located.get()) != HookAction::Apart) {
            saveEnv();
            pos_ = a->srcPos();
            typed::BorrowedInstrP l(loop);
            dispatch(l.get());
            return;
          }
        }
      }
      // A node of the code's own tree is kept by the code: it is run without counting.
      InstrP node = keptByCode(a) ? nullptr : reused ? reused->node : InstrP(loop);
      saveEnvAndWrap(nullptr);
      runNext(a, std::move(node));
      return;
    }
    InstrP node = applyInstrWrapper(wrap_, InstrP(loop));
    saveEnvAndWrap(nullptr);
    const Instr* a = node.get();
    runNext(a, std::move(node));
  }
  bool keptByCode(const Instr* i) const { return code_ && util::NodeRegion::of(i) == util::NodeRegion::of(code_.get()); }

  [[noreturn]] static void internalErrorStop() {
    util::internalError("step hook stopped the run without a failure");
  }

  // Kept out of `dispatch`, whose other cases are the hot ones.
  [[gnu::noinline]] void callView(const InstrP& ip) {
    const Instr& i = *ip;
    ValueP arg = top(cur_);
    const Stack& r1 = below(cur_);
    const ValueP& addr = top(r1);
    std::optional<ViewCall> call = prepareView(i, arg, *addr, *env_, state_, viewEnv_);
    Stack rest = below(r1);
    if (!call) {
      cur_ = push(typed::VOption(i.ty2, nullptr), std::move(rest));
      return;
    }
    Frame& f = pushFrameRef(FrameKind::ViewReturn, ip.get());
    f.own = call->code;  // the view's code, for the whole call
    f.saved = std::move(rest);
    f.envRaw = env_;
    f.hold = std::const_pointer_cast<ContractEnv>(std::move(viewEnv_));
    viewEnv_ = call->env;
    setEnv(viewEnv_.get());
    cur_ = push(std::move(call->input), nullptr);
    // The hook enters its first node (a located instruction's location too), which the budget
    // does not pay for; the nodes inside it are charged.
    const Instr* code = call->code.get();
    ks_.emplace_back(FrameKind::RunFree, code, std::move(call->code));
  }

  void dispatch(const InstrP& ip) {
    if (isLeaf(ip->op))
      runPlain(*ip);
    else if (ip->op == typed::InstrOp::WithLoc && status_ == MachineStatus::Running && isLeaf(ip->c1->op))
      runLocatedLeaf(ip);
    else if (ip->op == typed::InstrOp::Seq)
      runSeq(*ip);
    else
      dispatchControl(ip);
  }

  void runPlain(const Instr& i) {
    if (!evalPlain(i, cur_, *ctx_)) [[unlikely]] plainFailed();
  }
  [[gnu::noinline, gnu::cold]] void plainFailed() {
    BaseFailed b = std::move(*plainFailure_);
    plainFailure_.reset();
    failBase(std::move(b));
  }

  [[gnu::noinline]] void runSeq(const Instr& first) {
    const Instr* i = &first;
    for (;;) {
      if (status_ != MachineStatus::Running || !runsInPlace(*i->c1)) {
        pushFrame(FrameKind::Run, i->c2.get());
        runNext(i->c1);
        return;
      }
      // The first part runs now; the second follows it at once unless something waits.
      const std::size_t depth = frameMark();
      firstOfSeq_ = true;
      runInPlace(i->c1.get());
      firstOfSeq_ = false;
      if (status_ != MachineStatus::Running || frameMark() != depth || next_) {
        insertFrame(depth / sizeof(Frame), Frame(FrameKind::Run, i->c2.get()));
        return;
      }
      // A run given up from outside stops before the second part, through the runner.
      if (interrupted()) {
        runNext(i->c2);
        return;
      }
      const Instr* n = i->c2.get();
      if (n->op != typed::InstrOp::Seq) {
        // A last part that runs in place runs now, as the runner would run it.
        if (runsInPlace(*n))
          runInPlace(n);
        else
          runNext(i->c2);
        return;
      }
      // A second part that is a sequence too is entered here, as the runner would.
      typed::BorrowedInstrP borrowed(n);
      const InstrP& np = borrowed.get();
      HookAction a = hook_.enter(*this, np);
      if (a != HookAction::Run) {
        afterEnter(n, noKeeper, np, a);
        return;
      }
      i = n;
    }
  }

  // The nodes that hand code to the runner (sequences and located leaves are taken in dispatch),
  // and the extension instructions.
  void dispatchControl(const InstrP& ip) {
    const Instr& i = *ip;
    using typed::InstrOp;
    switch (i.op) {
      case InstrOp::WithLoc:  // around a node that is not run in place (see dispatch)
        enterLocation(ip);
        runNext(i.c1);
        return;
      case InstrOp::Meta:
        if constexpr (kKeepsWrappers) saveEnvAndWrap(&ip);
        runNext(i.c1);
        return;
      case InstrOp::Nested:
        runNext(i.c1);
        return;
      case InstrOp::DocGroup:
        pushFrame(FrameKind::RunDirect, i.c1.get());
        return;
      case InstrOp::Ext:
        if (i.ext().kind == typed::ExtInstrKind::TEST_ASSERT) {
          const auto& ta = std::get<typed::TestAssert>(i.ext().payload);
          pushFrameRef(FrameKind::AssertCheck, &i).saved = cur_;
          pushFrame(FrameKind::RunDirect, ta.instr.get());
          return;
        }
        break;
      case InstrOp::IF_NONE: {
        ValueP o = top(cur_)->option();
        cur_ = below(cur_);
        if (!o) {
          runNext(i.c1);
        } else {
          cur_ = push(std::move(o), std::move(cur_));
          runNext(i.c2);
        }
        return;
      }
      case InstrOp::IF_LEFT: {
        const typed::OrValue& ov = top(cur_)->orValue();
        ValueP x = ov.value;
        bool right = ov.isRight;
        cur_ = push(std::move(x), below(cur_));
        runNext(right ? i.c2 : i.c1);
        return;
      }
      case InstrOp::IF_CONS: {
        const ValueP& l = top(cur_);
        const typed::PList& xs = l->list();
        if (xs.empty()) {
          cur_ = below(cur_);
          runNext(i.c2);
        } else {
          ValueP tail = typed::mkList(l->type, xs.tail());
          ValueP head = xs.head();
          cur_ = push(std::move(head), push(std::move(tail), below(cur_)));
          runNext(i.c1);
        }
        return;
      }
      case InstrOp::IF: {
        bool b = top(cur_)->boolean();
        cur_ = below(cur_);
        runNext(b ? i.c1 : i.c2);
        return;
      }
      case InstrOp::LOOP: {
        bool b = top(cur_)->boolean();
        cur_ = below(cur_);
        if (b) {
          pushFrame(FrameKind::Again, &i);
          runNext(i.c1);
        }
        return;
      }
      case InstrOp::LOOP_LEFT: {
        const typed::OrValue& ov = top(cur_)->orValue();
        ValueP x = ov.value;
        bool right = ov.isRight;
        cur_ = push(std::move(x), below(cur_));
        if (!right) {
          pushFrame(FrameKind::Again, &i);
          runNext(i.c1);
        }
        return;
      }
      case InstrOp::ITER: {
        typed::Detached first = typed::iterDetachFirst(*top(cur_));
        cur_ = below(cur_);
        if (first.elem) {
          pushFrameRef(FrameKind::Again, &i).value = std::move(first.rest);
          cur_ = push(std::move(first.elem), std::move(cur_));
          runNext(i.c1);
        }
        return;
      }
      case InstrOp::AnnMAP: {
        auto m = std::make_shared<MapState>();
        m->container = top(cur_);
        m->elems = typed::mapFlatten(*m->container);
        m->newElem = i.ty2;
        cur_ = below(cur_);
        if (m->elems.empty()) {
          cur_ = push(typed::mapRebuild(m->newElem, *m->container, {}), std::move(cur_));
          return;
        }
        ValueP x = m->elems[m->next++];
        pushFrameRef(FrameKind::MapCollect, &i).hold = std::move(m);
        cur_ = push(std::move(x), std::move(cur_));
        runNext(i.c1);
        return;
      }
      case InstrOp::DIP: {
        pushFrameRef(FrameKind::DipRestore).saved = push(top(cur_), nullptr);
        cur_ = below(cur_);
        runNext(i.c1);
        return;
      }
      case InstrOp::DIPN: {
        if (i.n > 0) {
          // The cells set aside, the deepest first.
          Stack saved;
          for (std::uint64_t k = 0; k < i.n; ++k) {
            if (!cur_) impossibleStackShape("DIPN");
            saved = push(cur_->seValue, std::move(saved));
            cur_ = cur_->rest;
          }
          pushFrameRef(FrameKind::DipRestore).saved = std::move(saved);
        }
        runNext(i.c1);
        return;
      }
      case InstrOp::AnnEXEC: {
        ValueP arg = top(cur_);
        const Stack& r1 = below(cur_);
        ValueP lam = top(r1);
        const typed::LambdaCode& code = lam->lambda();
        Frame& f = pushFrameRef(FrameKind::ExecReturn);
        f.saved = below(r1);
        f.value = lam;  // keeps the code alive
        cur_ = code.isRec() ? push(std::move(arg), push(lam, nullptr)) : push(std::move(arg), nullptr);
        runNext(code.code);
        return;
      }
      case InstrOp::AnnVIEW:
        callView(ip);
        return;
      default:
        break;
    }
    runPlain(i);
  }

  const ContractEnv* env_;
  std::shared_ptr<const ContractEnv> viewEnv_;
  ErrorSrcPos pos_;
  mutable InstrWrapper wrap_;
  mutable const Instr* wrapTop_ = nullptr;  // a located leaf around wrap_, not in a cell yet
  InterpreterState state_;
  Hook& hook_;
  ValueBudget valueBudget_;  // the run's, views included
  std::uint64_t bytesBuilt_ = 0;
  Stack cur_;
  std::vector<Frame> ks_;
  std::size_t lowMark_ = 0;     // the lowest frameMark() since the last image
  StackBottom<SavedFrame> bottom_;  // frames below ks_ not loaded yet
  std::vector<std::string> logs_;
  std::optional<Failure> failure_;
  std::optional<BaseFailed> plainFailure_;  // a plain instruction's failure, on its way to failure_
  MachineStatus status_ = MachineStatus::Finished;
  InstrP code_;                  // the code given to `start`: the frames point into it
  const Instr* next_ = nullptr;  // the node a dispatch hands on (see runNext)
  InstrP nextOwn_;
  bool firstOfSeq_ = false;  // the node being entered is the first part of a sequence run in place
  std::optional<OpContext> ctx_;  // made anew with each environment
  static constexpr std::atomic<bool> kNeverInterrupted{false};
  const std::atomic<bool>* interrupt_ = &kNeverInterrupted;  // the environment's, or one never raised
  mutable std::array<WrapHit, 64> wrapHits_{};  // the cells kept keep their node and outer cells alive
};

// ---- the step meter -----------------------------------------------------------------------

// The plain runs' hook: one step for every node but the structural wrappers; at 0 the run
// fails with gas exhaustion at the current position, before the node runs.
struct StepMeter {
  using Ext = NoExt;
  static constexpr bool kNoWrappers = true;
  // The structural wrappers, charged nothing.
  static constexpr std::array<bool, typed::instrOpCount> kFree = [] {
    using typed::InstrOp;
    std::array<bool, typed::instrOpCount> t{};
    for (InstrOp op : {InstrOp::WithLoc, InstrOp::Meta, InstrOp::Seq, InstrOp::Nop, InstrOp::Nested, InstrOp::DocGroup})
      t[static_cast<std::size_t>(op)] = true;
    return t;
  }();
  template <class M>
  HookAction enter(M& m, const InstrP& i) {
    if (kFree[static_cast<std::size_t>(i->op)]) return HookAction::Run;
    RemainingSteps& r = m.state().isRemainingSteps;
    if (r.unRemainingSteps == 0) {
      m.fail(MichelsonGasExhaustion{});
      return HookAction::Stop;
    }
    --r.unRemainingSteps;
    return HookAction::Run;
  }
  template <class M>
  void exit(M&, const InstrP&) {}
};

}  // namespace tarvek::michelson::interp
