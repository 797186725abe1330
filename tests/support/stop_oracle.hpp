#pragma once
// What the debugger must show at its stops, found without the debugger: the launch's contract
// run by the plain interpreter machine with a hook that keeps, for each located instruction the
// run enters, its position and its input stack (with the cells the enclosing DIPs hide put back
// on top, as far out as the innermost lambda or view call), the frames open around it and what
// each call's caller keeps below it, and the names its cells get where that can be told; plus the
// final stack or the failure. Steps are charged as the plain runs charge them; a second run counts
// the debugger's step budget (every node of the tree one step) to find where that budget cuts the
// run. Every call opens a frame, and a located DIP does; a frame shows once a located instruction
// of its own code has started, so code without a position (a lambda made by UNPACK, what APPLY
// puts in front of a body) shows nowhere: while it runs, the run stands at the located instruction
// that runs it. Each located instruction stands in a source: the contract file, or the text of the
// parameter or of the storage (found from the lambdas of the typed values).

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarvek/debugger/core/debug_print.hpp"
#include "tarvek/debugger/core/typecheck.hpp"
#include "tarvek/debugger/dap/contract_env.hpp"
#include "tarvek/debugger/dap/language_server.hpp"
#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/interpret/machine.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/t.hpp"
#include "tarvek/michelson/typed/util.hpp"
#include "tarvek/michelson/typed/value_parts.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/path_text.hpp"

namespace tarvek::test::oracle {

namespace mi = tarvek::michelson;
namespace ti = tarvek::michelson::typed;

// A stack, top first.
using Cells = std::vector<ti::ValueP>;

// Unlinks a chain of shared links one by one, from `next` out: a deep recursion's chain would
// overflow the native stack if each link's destructor freed the next.
template <class Link>
void unlinkChain(std::shared_ptr<const Link> next) {
  while (next && next.use_count() == 1) next = std::move(next->out);
}

// The source an instruction stands in.
enum class Origin : std::uint8_t { File, Parameter, Storage };
inline const char* originName(Origin o) {
  return o == Origin::File ? "the file" : o == Origin::Parameter ? "parameter" : "storage";
}

// A located instruction the run stands at: its place, and the number of its stop (from 0).
struct Place {
  std::uint64_t line = 0, column = 0;  // 0-based
  Origin origin = Origin::File;
  std::size_t stop = 0;
};

// A frame of a stack trace as the run has it: its name ("code" or "view" at the root, "DIP",
// "DIP n", "LAMBDA", "VIEW"), where it stands, and what its stack scope shows: the cells a call's
// caller keeps below it, or (none) the stop's own stack.
struct Frame {
  std::string name;
  std::uint64_t line = 0, column = 0;  // 0-based
  Origin origin = Origin::File;
  const Cells* shows = nullptr;
};
using Frames = std::vector<Frame>;  // innermost first, the root last

// A frame opened by a located DIP or by a call (located or not), innermost first, shared by every
// entry inside it.
struct Opened {
  std::string name;
  bool call = false;
  bool byHidden = false;  // a call made by code without a position
  // Where the frame around it stands while it is open: the place of the located instruction that
  // opened it; none when code without a position made the call.
  std::optional<Place> around;
  // A call's: what the frame around keeps below the call, the cells its DIPs hide on top.
  Cells shows;
  // Whether a located instruction of its own code has started (code of the calls made from it
  // does not count), and in which source that code stands. A frame that has not started shows in
  // no stack trace. (A frame starts before any call it makes runs located code.)
  mutable bool started = false;
  mutable Origin origin = Origin::File;
  mutable std::shared_ptr<const Opened> out;
  Opened(std::string n, bool c, bool h, std::optional<Place> a, Cells s, std::shared_ptr<const Opened> x)
      : name(std::move(n)), call(c), byHidden(h), around(a), shows(std::move(s)), out(std::move(x)) {}
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  ~Opened() { unlinkChain(std::move(out)); }
};

// What a stop shows where the run stands: the frames that have started, each at the located
// instruction in it that runs (directly or through frames that never show) the frame inside it,
// and that place of the innermost one.
struct Around {
  Frames frames;
  Place at;
  std::shared_ptr<const Opened> opened;  // what the frames' stacks point into
};
// The frames at a located place inside the frames opened around it; without a place, where code
// that has no stop of its own runs (the innermost frames have not started): the run stands where
// the innermost frame that has started stands.
inline Around aroundOf(const std::string& root, std::optional<Place> at, const std::shared_ptr<const Opened>& opened) {
  Around a;
  a.opened = opened;
  bool placed = false;
  const Cells* shows = nullptr;
  auto add = [&](const std::string& name) {
    // No place: a frame opened by code without a position that has started (the oracle cannot
    // tell where it stands); shown as no position at all.
    const Place p = at.value_or(Place{UINT64_MAX - 1, UINT64_MAX - 1, Origin::File, 0});
    a.frames.push_back({name, p.line, p.column, p.origin, shows});
    if (!placed) a.at = p, placed = true;
  };
  for (const Opened* o = opened.get(); o; o = o->out.get()) {
    if (o->started) add(o->name);
    // The innermost frame that shows, shows the stop's own stack; each outside a call, what its
    // caller keeps below the call.
    if (o->call && placed) shows = &o->shows;
    at = o->around;
  }
  add(root);
  return a;
}
// The frames of an entry; their stacks point into its frames.
inline Frames framesAt(const std::string& root, std::uint64_t line, std::uint64_t column, Origin origin,
                       const std::shared_ptr<const Opened>& opened) {
  return aroundOf(root, Place{line, column, origin, 0}, opened).frames;
}

// The names a stop gives its cells, where the oracle can tell them: every cell "Cell n" counting
// from the bottom; at a lambda's first stop, its argument on top "Exec" and the others so; or
// at least none named "Exec" (a call has returned since the stop before, and a block that names
// a cell has run after it). A name a block gives never passes into a call's frame or past a
// return, nor does the name of a call's argument.
enum class Names : std::uint8_t { Unknown, Cells, Exec, NotExec };

// What happened between a stop and the stop before it that its names depend on.
struct Since {
  std::string firstOf;     // the call ("LAMBDA", "VIEW") whose first stop it is, or none
  bool byHidden = false;   // and that call was made by code without a position
  bool returned = false;   // a call has returned
  bool quiet = false;      // a call whose frame never started (no located code of its own ran) has returned
  bool namedThenReturned = false;  // a block that names a cell has run, then a call returned
  bool hiddenCall = false;         // a call has been made by code without a position
};

// A call the run made (an EXEC or a VIEW), in the order they are made.
struct Call {
  std::string name;       // "LAMBDA" or "VIEW"
  std::size_t depth = 0;  // the calls open around it and it, a lambda's calls of itself (LAMBDA_REC) not counted
  bool byHidden = false;  // made by code without a position
  std::string input;      // the type of the argument
  bool ran = false;       // a node of its code ran
  std::shared_ptr<const Opened> frame;  // whether a located instruction of its own code started, and in which source
};

// What a run's failure was: FAILWITH (with a value of this type), an arithmetic overflow or
// another; the depth of the calls open at it (as Call counts them), and whether the code that
// failed has no position.
enum class FailKind : std::uint8_t { FailWith, Overflow, Other };
struct Failed {
  FailKind kind = FailKind::Other;
  std::string type;
  std::size_t depth = 0;
  bool hidden = false;
};

// The name a stop gives one of its cells, exactly, where the oracle can tell it: the cell (from
// the top of the stack it shows) and its name, or none named at all.
struct ExactName {
  bool known = false;
  std::optional<std::pair<std::size_t, std::string>> named;
};

struct Entry {
  std::uint64_t line = 0, column = 0;  // 0-based, as the source positions count
  Cells stack;
  bool turn = false;  // a loop coming round to its own position again
  std::string what;   // the located node's content: its wrappers' ops and its op
  Origin origin = Origin::File;
  std::shared_ptr<const Opened> opened;  // the frames open around it
  Names names = Names::Unknown;
  Since since;
  ExactName exact;
};

// Where the debugger's step budget cuts the run.
struct Cut {
  std::size_t stopsBefore = 0;  // the stops before the failure's: the entries, with the one about to start
  std::uint64_t line = 0, column = 0;
  // The last stop before the failure's is none of the whole run's: it stands at the cut. Cut
  // inside an instruction after code of the source in it ran (a macro's own code after the code
  // written in it), it shows what the stop at that instruction (`twin`, its latest in the frame)
  // shows; at a braced block with nothing located in it that the whole run passes without a stop
  // (`{}`), the block's input (`shows`).
  bool inside = false;
  std::optional<std::size_t> twin;
  std::optional<Cells> shows;
  Around around;  // at the cut: the stop there (inside) and the failure's
  // The budget runs out after the located instruction the cut stands at has started: in its own
  // nodes, or in code without a stop of its own that it runs; the node it runs out at.
  bool started = false;
  std::string node;
  // The block levels (see Tracker::blockLevel) of the stop at the cut and of each stop before it.
  std::int64_t level = 0;
  std::vector<std::int64_t> stopLevels;
};

// The whole run's record of where each located node starts and ends: every node it enters, in
// order, with the steps spent before it, and each location's end.
struct Event {
  bool enter = true;   // or a location's end
  bool located = false;
  bool free = false;   // a mark that costs no step
  ti::InstrOp op = ti::InstrOp::Seq;
  std::uint64_t step = 0;
  Place at;            // a location's
};

struct Run {
  std::string setupError;  // the launch would be refused (parse, typecheck, unknown entrypoint)
  std::vector<Entry> entries;
  std::optional<Cells> final;                  // the run finished with this stack
  std::optional<std::string> failure;          // or failed with this text
  std::optional<Failed> failed;                // and so
  std::vector<Call> calls;                     // the calls it made
  std::uint64_t failLine = 0, failColumn = 0;  // where the failure's stop stands
  std::optional<Cut> cut;                      // the debugger's budget ends the run first
  Around failAround;                           // at the failure
  std::uint64_t rootLine = 0;                  // the line the root frame stands at when the run finishes
  std::uint64_t debuggerSteps = 0;             // the debugger's steps the run takes, when it is not cut
  std::string root = "code";                   // the root frame's name
  std::string program;                         // the contract file's absolute path
  std::string programText;                     // and its text
  std::string parameterText, storageText;
  std::vector<Event> record;  // the run's nodes; a launched view's braces first, as a location
  bool bracesFirst = false;   // the record starts with them
  // The stop that the exception stop shows (the stack, the names and the frames of): the
  // failing instruction's, or, where code without a position fails or spends the budget, that of
  // the located instruction that runs it.
  std::optional<std::size_t> mirrored() const {
    if (cut) return cut->around.at.stop;
    if (failure) return failAround.at.stop;
    return std::nullopt;
  }
};

// A macro's mark around a loop's next turn, which a machine that keeps wrappers wraps again in
// those the loop ran in (a macro's own code never starts with a location).
inline bool isTurnWrapper(const ti::Instr& i) {
  return i.op == ti::InstrOp::Meta && i.c1->op == ti::InstrOp::WithLoc && ti::isStepScope(i);
}
// A located node's content, past the wrappers that are no instruction of the source.
inline const ti::Instr* locatedContent(const ti::Instr& located) {
  const ti::Instr* c = located.c1.get();
  while (c->op == ti::InstrOp::Meta && (!ti::isStepScope(*c) || isTurnWrapper(*c))) c = c->c1.get();
  return c;
}
// Whether a located node is an instruction a stop stands at: not a sequence or a braced block,
// whose instructions have stops of their own, nor a location around another (a loop's turn
// wrapped again in the locations it ran in).
inline bool stopsAt(const ti::Instr& located) {
  const ti::InstrOp op = locatedContent(located)->op;
  return op != ti::InstrOp::Seq && op != ti::InstrOp::Nested && op != ti::InstrOp::WithLoc;
}

// The type of a value found from its parts where they tell it (pairs, options holding a value,
// the side of an or that is there), its own type elsewhere: a part's new type shows even where
// the value kept an older one.
inline ti::T typeOfParts(const ti::Value& v) {
  using ti::ValueKind;
  switch (v.kind) {
    case ValueKind::VPair: return ti::TPair(typeOfParts(*v.left()), typeOfParts(*v.right()));
    case ValueKind::VOption: return v.option() ? ti::TOption(typeOfParts(*v.option())) : v.type;
    case ValueKind::VOr: {
      const ti::OrValue& o = v.orValue();
      const ti::T x = typeOfParts(*o.value);
      return o.isRight ? ti::TOr(v.type.ty1(), x) : ti::TOr(x, v.type.ty2());
    }
    default: return v.type;
  }
}

// A cell as the adapter's stack scope shows it: its value text and its type.
inline std::string cellValue(const ti::ValueP& v) {
  return debugger::core::debugValueText(debugger::core::DebugPrintMode::DpmNormal, *v);
}
inline std::string cellType(const ti::ValueP& v) { return ti::buildT(typeOfParts(*v)); }

// The located nodes of the values' code (their lambdas, at any depth), with the source they stand in.
using Origins = std::unordered_map<const ti::Instr*, Origin>;
inline void addOrigins(Origins& out, const ti::Value& value, Origin origin) {
  ti::DfsSettings settings = ti::defaultDfsSettings();
  settings.dsEnterValues = true;
  ti::visitValueParts(value, [&](const ti::Value& v) {
    if (v.kind != ti::ValueKind::VLam) return true;
    ti::visitInstrDepthFirst(
        settings, [&](const ti::Instr& i) { if (i.op == ti::InstrOp::WithLoc) out.emplace(&i, origin); }, v.lambda().code);
    return false;
  });
}

// Whether a node is a block that names a cell when its body starts (the option's value, a side
// of an or, a list's head, an element).
inline bool namesACell(ti::InstrOp op) {
  using ti::InstrOp;
  return op == InstrOp::IF_NONE || op == InstrOp::IF_LEFT || op == InstrOp::IF_CONS || op == InstrOp::ITER ||
         op == InstrOp::LOOP_LEFT || op == InstrOp::AnnMAP;
}

// What both hooks keep of where the run stands: the cells each enclosing DIP hides, the frames
// the located DIPs and the calls open, the sources, and what happened since the last stop.
struct Tracker {
  const Origins* origins = nullptr;
  std::string root = "code";
  // The cells each enclosing DIP hides (top first), innermost last; a call starts a new level.
  struct Level {
    bool call = false;
    Cells hidden;
    std::shared_ptr<const Opened> opens;  // the frame a located DIP or a call opens
    const ti::Instr* code = nullptr;      // a lambda's call: the lambda's code
    std::size_t depth = 0;                // a call's, as Call counts it
    std::size_t kept = SIZE_MAX;          // a call's place in `calls`, where it is kept
    bool raises = false;                  // a loop's turn or a call: one block level deeper
    const ti::Instr* mapBody = nullptr;   // a MAP's: its body
  };
  std::vector<Level> levels;
  // The places in `levels` of the calls and of the levels that hide cells or open a frame: a
  // loop's turns stack a level each, which the walks below pass over.
  std::vector<std::size_t> marked;
  // The block level `next` and `stepOut` compare: the located loops' turns and the calls open
  // (a located VIEW's call is none).
  std::int64_t blockLevel = 0;
  std::set<const ti::Instr*> locatedLoops;
  std::vector<Call>* calls = nullptr;  // where the calls made are kept, if anywhere
  std::size_t callCap = 200000;        // the calls kept at most
  std::shared_ptr<const Opened> opened;  // the frames open now, innermost first
  std::size_t stops = 0;                 // the stops so far
  // The node the last location that stops entered, and that location's place.
  const ti::Instr* enteredByLocation = nullptr;
  std::uint64_t locLine = 0, locColumn = 0;
  Origin locOrigin = Origin::File;
  std::uint64_t rootLine = 0;  // the last located instruction's line (a loop's turn too) while no frame was open
  // Since the last stop (see Since): the call whose code has started, a block that names a cell
  // has run (since the last return).
  const Opened* callStarted = nullptr;
  bool returned = false, quiet = false, named = false, namedThenReturned = false, hiddenCall = false;
  // The name a block gave a value since the last stop, kept while the value stays where it was
  // given: its place from the bottom of the machine's stack (a DIP's cells are set aside above
  // it), the value, and the call it was given in. Unknown where the oracle cannot tell it.
  struct Pending {
    enum State : std::uint8_t { None, Named, Unknown } state = None;
    std::string name;
    std::size_t fromBottom = 0;
    const ti::Value* value = nullptr;
  } pending;
  // The branch or body a naming block is about to run, and the name its first node gets for the
  // value on top; the bodies of the MAPs open, whose turns after the first name nothing (a MAP
  // names the element of its first turn only, as it starts).
  const ti::Instr* namingBody = nullptr;
  std::string namingName;
  std::multiset<const ti::Instr*> mapBodies;
  static std::size_t depthOf(const mi::StackNode* s) {
    std::size_t n = 0;
    for (; s; s = s->rest.get()) ++n;
    return n;
  }
  // A node entered: a naming block's body starting names the value on top; the value a block
  // named is followed to the stop (see exactNames).
  void nameNode(const mi::StackNode* s, const ti::Instr& node) {
    using ti::InstrOp;
    if (namingBody == &node && s) {
      pending = Pending{Pending::Named, namingName, depthOf(s) - 1, s->seValue.get()};
    } else if (mapBodies.count(&node) > 0) {
      // A MAP's next turn: what its body left on top went into the list (the next element may be
      // the same value); a value named below it stays.
      if (pending.state != Pending::Named || !s || pending.fromBottom + 1 >= depthOf(s)) pending = Pending{};
    } else if (namingBody) {
      pending.state = Pending::Unknown;  // the body expected does not start
    }
    namingBody = nullptr;
    if (!s) return;
    const ti::Value& top = *s->seValue;
    switch (node.op) {
      case InstrOp::IF_NONE:
        if (top.option()) namingBody = node.c2.get(), namingName = "Some";
        break;
      case InstrOp::IF_LEFT:
        namingBody = top.orValue().isRight ? node.c2.get() : node.c1.get();
        namingName = top.orValue().isRight ? "Right" : "Left";
        break;
      case InstrOp::IF_CONS:
        if (!top.list().empty()) namingBody = node.c1.get(), namingName = "Cons";
        break;
      case InstrOp::ITER:
        if (top.kind != ti::ValueKind::VList) pending.state = Pending::Unknown;
        else if (!top.list().empty()) namingBody = node.c1.get(), namingName = "Iter";
        break;
      case InstrOp::LOOP_LEFT:
        if (!top.orValue().isRight) namingBody = node.c1.get(), namingName = "LoopLeft";
        break;
      default: break;
    }
  }
  // The name the stop made now gives (at the top of `s`, with `shown` cells in all), and the
  // pending one forgotten: a call's argument at its first stop, or the value a block named where
  // it still stands. At a loop's turn (`turn`) the loop takes the top of what its body left, which
  // ITER's next turn puts the rest of its container on (`pushed`): a value named there is unnamed.
  ExactName exactNames(const mi::StackNode* s, std::size_t shown, bool turn, bool pushed) {
    ExactName e;
    e.known = true;
    if (callStarted) {
      if (callStarted->name == "LAMBDA" && shown > 0) e.named = std::pair<std::size_t, std::string>{0, "Exec"};
    } else if (pending.state == Pending::Unknown) {
      e.known = false;
    } else if (pending.state == Pending::Named) {
      const std::size_t n = depthOf(s);
      const mi::StackNode* c = s;
      for (std::size_t k = 0; c && k + 1 + pending.fromBottom < n; ++k) c = c->rest.get();
      const bool taken = turn && pending.fromBottom + 1 + (pushed ? 1 : 0) == n;
      if (c && pending.fromBottom < n && c->seValue.get() == pending.value && !taken)
        e.named = std::pair<std::size_t, std::string>{shown - 1 - pending.fromBottom, pending.name};
    }
    pending = Pending{};
    return e;
  }

  Origin originOf(const ti::Instr& withLoc) const {
    if (!origins) return Origin::File;
    auto it = origins->find(&withLoc);
    return it == origins->end() ? Origin::File : it->second;
  }
  // The cells the DIPs since the innermost call hide, outermost first, then the stack.
  Cells visible(const mi::StackNode* s) const {
    Cells cells;
    std::size_t from = marked.size();
    while (from > 0 && !levels[marked[from - 1]].call) --from;
    for (std::size_t k = from; k < marked.size(); ++k) {
      const Cells& h = levels[marked[k]].hidden;
      cells.insert(cells.end(), h.begin(), h.end());
    }
    for (const mi::StackNode* n = s; n; n = n->rest.get()) cells.push_back(n->seValue);
    return cells;
  }
  // The innermost frame has not started: code without a position runs (a lambda made by UNPACK,
  // what APPLY puts in front of a body), or a located DIP or call before its first instruction.
  bool hidden() const { return opened && !opened->started; }
  // The source the innermost frame's code stands in.
  Origin frameOrigin() const { return opened ? opened->origin : Origin::File; }
  Place place() const { return Place{locLine, locColumn, locOrigin, stops > 0 ? stops - 1 : 0}; }

  // A location entered: the frames open inside the innermost call, and that call's, have started.
  Origin located(const ti::Instr& withLoc) {
    const Origin o = originOf(withLoc);
    for (auto k = marked.rbegin(); k != marked.rend(); ++k) {
      Level* l = &levels[*k];
      if (l->opens && !l->opens->started) {
        l->opens->started = true;
        l->opens->origin = o;
        if (l->call) callStarted = l->opens.get();
      }
      if (l->call) break;
    }
    const ti::InstrOp op = locatedContent(withLoc)->op;
    if (!opened && op != ti::InstrOp::Seq && op != ti::InstrOp::WithLoc) rootLine = withLoc.srcPos().unErrorSrcPos.srcLine.unPos;
    if (stopsAt(withLoc)) {
      const mi::SrcPos& p = withLoc.srcPos().unErrorSrcPos;
      enteredByLocation = withLoc.c1.get();
      locLine = p.srcLine.unPos, locColumn = p.srcCol.unPos, locOrigin = o;
    }
    return o;
  }
  // A stop is made: the names its cells get and what they depend on; what happened since is
  // forgotten.
  std::pair<Names, Since> stopped() {
    ++stops;
    Since since;
    if (callStarted) since.firstOf = callStarted->name, since.byHidden = callStarted->byHidden;
    since.returned = returned, since.quiet = quiet, since.namedThenReturned = namedThenReturned, since.hiddenCall = hiddenCall;
    Names n = Names::Cells;
    if (callStarted) n = callStarted->name == "LAMBDA" ? Names::Exec : Names::Cells;
    else if (named) n = returned ? Names::NotExec : Names::Unknown;
    callStarted = nullptr;
    returned = quiet = named = namedThenReturned = hiddenCall = false;
    return {n, since};
  }
  // The innermost call open, or none.
  const Level* innermostCall() const {
    for (auto k = marked.rbegin(); k != marked.rend(); ++k)
      if (levels[*k].call) return &levels[*k];
    return nullptr;
  }
  // A node is entered: the code of the innermost call has run.
  void entered() {
    if (!calls) return;
    const Level* l = innermostCall();
    if (l && l->kept != SIZE_MAX) (*calls)[l->kept].ran = true;
  }

  // A DIP or a call starts its level; `located` when it is the content of a location.
  template <class M>
  bool open(M& m, const ti::Instr& node, bool located) {
    using ti::InstrOp;
    if (namesACell(node.op)) named = true;
    nameNode(m.stack().get(), node);
    if (node.op == InstrOp::AnnEXEC || node.op == InstrOp::AnnVIEW) pending = Pending{};
    Level l;
    std::string name;
    std::optional<Place> around;
    Cells shows;
    switch (node.op) {
      case InstrOp::LOOP:
      case InstrOp::LOOP_LEFT:
      case InstrOp::ITER:
      case InstrOp::AnnMAP:
        // Each turn of a MAP's body names its element; a MAP's run, located or not, is a level.
        if (node.op == InstrOp::AnnMAP) {
          l.mapBody = node.c1.get();
          mapBodies.insert(l.mapBody);
          const ti::Value& over = *m.stack()->seValue;
          if (over.kind != ti::ValueKind::VList) pending.state = Pending::Unknown;
          else if (!over.list().empty()) namingBody = node.c1.get(), namingName = "Map";
        }
        // A located loop, at each turn (the turns after the first enter it without its location).
        if (located) locatedLoops.insert(&node);
        else if (!locatedLoops.count(&node) && node.op != InstrOp::AnnMAP) return false;
        l.raises = located || locatedLoops.count(&node);
        break;
      case InstrOp::DIP:
      case InstrOp::DIPN: {
        // A DIP the source writes hides its cells and opens a frame; one a macro expands to, neither.
        if (!located) break;
        const std::uint64_t n = node.op == InstrOp::DIP ? 1 : node.n;
        const mi::StackNode* c = m.stack().get();
        for (std::uint64_t k = 0; k < n && c; ++k, c = c->rest.get()) l.hidden.push_back(c->seValue);
        name = node.op == InstrOp::DIP ? "DIP" : "DIP " + std::to_string(node.n);
        around = place();
        break;
      }
      case InstrOp::AnnEXEC:
      case InstrOp::AnnVIEW: {
        // The call keeps what lies below its two arguments.
        const mi::StackNode* below = m.stack().get();
        const ti::ValueP argument = below->seValue;
        if (node.op == InstrOp::AnnEXEC) l.code = below->rest->seValue->lambda().code.get();
        for (int k = 0; k < 2 && below; ++k) below = below->rest.get();
        l.call = true;
        l.raises = node.op == InstrOp::AnnEXEC || !located;
        shows = visible(below);
        name = node.op == InstrOp::AnnEXEC ? "LAMBDA" : "VIEW";
        // Made by code without a position: where the frame around stands, if it shows.
        if (located || !hidden()) around = place();
        if (!located) hiddenCall = true;
        const Level* outer = innermostCall();
        l.depth = !outer ? 1 : outer->depth + (l.code && l.code == outer->code ? 0 : 1);
        if (calls && calls->size() < callCap) {
          l.kept = calls->size();
          calls->push_back(Call{name, l.depth, !located, cellType(argument), false, nullptr});
        }
        break;
      }
      default: return false;
    }
    if (!name.empty()) {
      l.opens = std::make_shared<const Opened>(std::move(name), l.call, l.call && !located, around, std::move(shows), opened);
      opened = l.opens;
      if (l.kept != SIZE_MAX) (*calls)[l.kept].frame = l.opens;
    }
    blockLevel += l.raises;
    if (l.call || l.opens || !l.hidden.empty()) marked.push_back(levels.size());
    levels.push_back(std::move(l));
    return true;
  }
  void close() {
    if (levels.empty()) return;
    const Level& l = levels.back();
    blockLevel -= l.raises;
    if (l.opens) opened = l.opens->out;
    // The list a MAP builds takes the place of its last turn's value, and a name given below
    // that stays: the check at the stop that the named value still stands tells both.
    if (l.mapBody) mapBodies.erase(mapBodies.find(l.mapBody));
    if (l.call) {
      // A call's result is unnamed.
      pending = Pending{};
      // No name waiting for a stop passes a return.
      returned = true;
      quiet = quiet || !l.opens->started;
      namedThenReturned = namedThenReturned || named;
      named = false;
      callStarted = nullptr;
    }
    if (!marked.empty() && marked.back() + 1 == levels.size()) marked.pop_back();
    levels.pop_back();
  }
  // Where the run stands when it ends inside what has started, at `line:column` of the innermost
  // frame's source, the stop there being `stop`; inside code that has no stop of its own, where
  // the located instruction that runs it stands.
  Around endsAt(std::uint64_t line, std::uint64_t column, std::size_t stop) const {
    if (hidden()) return aroundOf(root, std::nullopt, opened);
    return aroundOf(root, Place{line, column, frameOrigin(), stop}, opened);
  }
};

// The plain machine's hook: the step meter's charges, and the record of the located nodes.
struct StopHook {
  using Ext = mi::NoExt;
  static constexpr bool kNoWrappers = true;
  using InstrP = ti::InstrP;

  mi::interp::StepMeter meter;
  std::vector<Entry>* out = nullptr;
  Tracker track;
  // The place of each located loop met so far.
  struct Spot {
    std::uint64_t line, column;
    Origin origin;
  };
  std::map<const ti::Instr*, Spot> loops;
  std::uint64_t charged = 0;  // the nodes that took a step since the last record
  std::uint64_t lastLine = UINT64_MAX, lastColumn = UINT64_MAX;
  std::size_t cap = 200000;

  static bool isLoop(ti::InstrOp op) {
    return op == ti::InstrOp::LOOP || op == ti::InstrOp::LOOP_LEFT || op == ti::InstrOp::ITER;
  }

  static std::string contentOf(const ti::Instr* x) {
    std::string w;
    for (; x->op == ti::InstrOp::Nested || x->op == ti::InstrOp::Meta || x->op == ti::InstrOp::WithLoc; x = x->c1.get())
      w += std::string(ti::instrOpName(x->op)) + "/";
    return w + std::string(ti::instrOpName(x->op));
  }

  void record(std::uint64_t line, std::uint64_t column, Origin origin, const mi::Stack& s, bool turn, const ti::Instr* content) {
    // A location right inside another at the same place (a macro made of one macro) starts
    // nothing new.
    if (track.stops > 0 && charged == 0 && lastLine == line && lastColumn == column) return;
    charged = 0;
    lastLine = line, lastColumn = column;
    Cells shown = track.visible(s.get());
    ExactName exact = track.exactNames(s.get(), shown.size(), turn, turn && content->op == ti::InstrOp::ITER);
    auto [names, since] = track.stopped();
    if (out->size() >= cap) return;
    out->push_back(Entry{line, column, std::move(shown), turn, contentOf(content), origin, track.opened, names, std::move(since), std::move(exact)});
  }

  template <class M>
  mi::interp::HookAction enter(M& m, const InstrP& i) {
    using ti::InstrOp;
    const ti::Instr* node = i.get();
    track.entered();
    if (node->op == InstrOp::WithLoc) {
      const ti::Instr* inner = node->c1.get();
      track.nameNode(m.stack().get(), *node);
      const Origin o = track.located(*node);
      if (stopsAt(*node)) {
        record(track.locLine, track.locColumn, o, m.stack(), false, inner);
        if (isLoop(inner->op)) loops[inner] = {track.locLine, track.locColumn, o};
      }
      return meter.enter(m, i);
    }
    // A loop entered again without its location: its next turn.
    if (isLoop(node->op) && node != track.enteredByLocation) {
      auto it = loops.find(node);
      if (it != loops.end()) {
        record(it->second.line, it->second.column, it->second.origin, m.stack(), true, node);
        // The root frame stands at the loop again.
        if (!track.opened) track.rootLine = it->second.line;
      }
    }
    const bool located = node == track.enteredByLocation;
    track.enteredByLocation = nullptr;
    mi::interp::HookAction a = meter.enter(m, i);
    if (a != mi::interp::HookAction::Run) return a;
    if (!mi::interp::StepMeter::kFree[static_cast<std::size_t>(node->op)]) ++charged;
    return track.open(m, *node, located) ? mi::interp::HookAction::RunWithExit : a;
  }
  template <class M>
  void exit(M&, const InstrP&) {
    track.close();
  }
};

// The debugger's step budget counted on the plain machine: every node of the tree costs one step
// (locations, sequences and blocks too, a loop's location at each turn), but the mark of a
// macro's scope, which is the debugger's own, and the first node of a view's code, which the
// machine lends it a step for; at none left, the run is cut at the located instruction about to
// start, or at the one it runs inside. The steps are the machine's `isRemainingSteps`. The
// located instructions entered are counted as StopHook counts them.
struct BudgetHook {
  using Ext = mi::NoExt;
  using InstrP = ti::InstrP;

  std::uint64_t charged = 0;  // as StopHook counts them
  std::uint64_t lastLine = UINT64_MAX, lastColumn = UINT64_MAX;
  std::optional<Cut> cut;
  Tracker track;
  // Each stop's place and the frames open around it.
  struct StopPlace {
    std::uint64_t line, column;
    const Opened* opened;
    std::int64_t level;
  };
  std::vector<StopPlace> places;
  // The place of the last braced block entered (a location that is no stop), and whether one
  // has been entered since the last stop.
  std::uint64_t blockLine = UINT64_MAX, blockColumn = UINT64_MAX;
  bool bracedSinceStop = false;
  // The loops first entered without a location (in code without a position): the machine wraps
  // their next turns in the locations it runs in, which are no instructions of theirs.
  std::set<const ti::Instr*> hiddenLoops;
  bool wrapsHiddenLoop(const ti::Instr& withLoc) const {
    const ti::Instr* c = &withLoc;
    while (c->op == ti::InstrOp::WithLoc || (c->op == ti::InstrOp::Meta && !ti::isStepScope(*c))) c = c->c1.get();
    return hiddenLoops.count(c) > 0;
  }

  template <class M>
  mi::interp::HookAction enter(M& m, const InstrP& ip) {
    using ti::InstrOp;
    const ti::Instr& i = *ip;
    if (ti::isStepScope(i)) return mi::interp::HookAction::Run;
    std::uint64_t& left = m.state().isRemainingSteps.unRemainingSteps;
    if (left == 0) {
      // The located instruction about to start: a sequence's or a block's first, a loop's own
      // inside the locations its turn is wrapped in; or the first braced block on the way, where
      // nothing located follows inside it.
      const ti::Instr* n = &i;
      const ti::Instr* block = nullptr;
      while (n->op == InstrOp::Seq || n->op == InstrOp::Nested || (n->op == InstrOp::WithLoc && !stopsAt(*n))) {
        if (n->op == InstrOp::WithLoc && !block && !wrapsHiddenLoop(*n)) block = n;
        n = n->op == InstrOp::WithLoc ? locatedContent(*n) : n->c1.get();
      }
      const std::size_t entries = track.stops;
      if (n->op != InstrOp::WithLoc && block) {
        // A stop of its own at the block, with the block's input.
        const mi::SrcPos& p = block->srcPos().unErrorSrcPos;
        const Origin o = track.located(*block);
        cut = Cut{entries + 1, p.srcLine.unPos, p.srcCol.unPos, true,
                  std::nullopt, track.visible(m.stack().get()),
                  aroundOf(track.root, Place{p.srcLine.unPos, p.srcCol.unPos, o, entries}, track.opened), false, {}, 0, {}};
      } else if (n->op == InstrOp::WithLoc && !wrapsHiddenLoop(*n)) {
        // Its stop comes before the failure's, in its frame, which starts with it.
        const mi::SrcPos& p = n->srcPos().unErrorSrcPos;
        const Origin o = track.located(*n);
        cut = Cut{entries + 1, p.srcLine.unPos, p.srcCol.unPos, false, std::nullopt, {},
                  aroundOf(track.root, Place{p.srcLine.unPos, p.srcCol.unPos, o, entries}, track.opened), false, {}, 0, {}};
      } else if (track.hidden()) {
        // Inside code without a stop of its own: at the located instruction that runs it.
        cut = Cut{entries, 0, 0, false, std::nullopt, {}, track.endsAt(0, 0, 0), true, {}, 0, {}};
        cut->line = cut->around.at.line, cut->column = cut->around.at.column;
      } else {
        // Inside the located instruction the machine stands at: the stop after the last
        // instruction entered stands there, as the stop at that instruction shows it, unless that
        // is the one the machine stands at and nothing but its own code has run since (braced
        // blocks of code written in it have: a smaller budget stood in them after its stop).
        const mi::SrcPos& p = m.errorSrcPos().unErrorSrcPos;
        const bool atLast = lastLine == p.srcLine.unPos && lastColumn == p.srcCol.unPos && !bracedSinceStop;
        const std::size_t before = entries + (atLast ? 0 : 1);
        std::optional<std::size_t> twin;
        for (std::size_t k = places.size(); !atLast && k-- > 0;)
          if (places[k].line == p.srcLine.unPos && places[k].column == p.srcCol.unPos && places[k].opened == track.opened.get()) {
            twin = k;
            break;
          }
        // Inside a braced block with nothing located in it: its stop shows its input.
        std::optional<Cells> shows;
        if (!atLast && !twin && blockLine == p.srcLine.unPos && blockColumn == p.srcCol.unPos) shows = track.visible(m.stack().get());
        cut = Cut{before, p.srcLine.unPos, p.srcCol.unPos, !atLast, twin, std::move(shows),
                  track.endsAt(p.srcLine.unPos, p.srcCol.unPos, before - 1), true, {}, 0, {}};
      }
      cut->node = std::string(ti::instrOpName(i.op));
      cut->level = track.blockLevel;
      for (const StopPlace& s : places) cut->stopLevels.push_back(s.level);
      m.fail(mi::MichelsonGasExhaustion{});
      return mi::interp::HookAction::Stop;
    }
    --left;
    if (i.op == InstrOp::WithLoc) {
      if (wrapsHiddenLoop(i)) return mi::interp::HookAction::Run;
      track.located(i);
      if (!stopsAt(i)) {
        blockLine = i.srcPos().unErrorSrcPos.srcLine.unPos;
        blockColumn = i.srcPos().unErrorSrcPos.srcCol.unPos;
        bracedSinceStop = true;
      }
      if (stopsAt(i)) {
        bracedSinceStop = false;
        const mi::SrcPos& p = i.srcPos().unErrorSrcPos;
        if (!(track.stops > 0 && charged == 0 && lastLine == p.srcLine.unPos && lastColumn == p.srcCol.unPos)) {
          track.stopped();
          charged = 0;
          places.push_back({p.srcLine.unPos, p.srcCol.unPos, track.opened.get(), track.blockLevel});
        }
        lastLine = p.srcLine.unPos;
        lastColumn = p.srcCol.unPos;
      }
      return mi::interp::HookAction::Run;
    }
    const bool located = &i == track.enteredByLocation;
    track.enteredByLocation = nullptr;
    if (!located && StopHook::isLoop(i.op)) hiddenLoops.insert(&i);
    if (!mi::interp::StepMeter::kFree[static_cast<std::size_t>(i.op)]) ++charged;
    return track.open(m, i, located) ? mi::interp::HookAction::RunWithExit : mi::interp::HookAction::Run;
  }
  template <class M>
  void exit(M&, const InstrP&) {
    track.close();
  }
};

// Records the nodes a run enters and the ends of its locations (see Event), charging the
// debugger's steps as BudgetHook does.
struct RecordHook {
  using Ext = mi::NoExt;
  using InstrP = ti::InstrP;

  const Origins* origins = nullptr;
  std::vector<Event>* out = nullptr;
  std::uint64_t budget = 0;

  Place placeOf(const ti::Instr& withLoc) const {
    const mi::SrcPos& p = withLoc.srcPos().unErrorSrcPos;
    auto it = origins->find(&withLoc);
    return Place{p.srcLine.unPos, p.srcCol.unPos, it == origins->end() ? Origin::File : it->second, 0};
  }
  template <class M>
  mi::interp::HookAction enter(M& m, const InstrP& ip) {
    const ti::Instr& i = *ip;
    std::uint64_t& left = m.state().isRemainingSteps.unRemainingSteps;
    const bool located = i.op == ti::InstrOp::WithLoc;
    out->push_back(Event{true, located, ti::isStepScope(i), i.op, budget - left, located ? placeOf(i) : Place{}});
    if (ti::isStepScope(i)) return mi::interp::HookAction::Run;
    if (left == 0) {
      m.fail(mi::MichelsonGasExhaustion{});
      return mi::interp::HookAction::Stop;
    }
    --left;
    return located ? mi::interp::HookAction::RunWithExit : mi::interp::HookAction::Run;
  }
  template <class M>
  void exit(M& m, const InstrP& ip) {
    out->push_back(Event{false, true, false, ip->op, budget - m.state().isRemainingSteps.unRemainingSteps, placeOf(*ip)});
  }
};

// Runs what a launch with these arguments (the launch request's "arguments") would run.
inline Run runOracle(const util::Json& arguments) {
  namespace dap = tarvek::debugger::dap;
  namespace tc = tarvek::michelson::type_check;
  namespace core = tarvek::debugger::core;
  Run r;
  auto prepared = dap::prepareLaunch(dap::LazyJson{arguments});
  if (!prepared) {
    r.setupError = "launch arguments refused";
    return r;
  }
  const auto& args = prepared.value();
  const std::string& path = *args.programTarvekLaunchRequestArguments;
  const mi::MichelsonSource source{mi::parser::MSFile{path}};
  auto text = dap::readContractFile(path);
  if (!text) return r.setupError = "contract file unread", r;
  auto contract = mi::parseExpandContract(source, text.value());
  if (!contract) return r.setupError = "contract does not parse", r;
  auto parameter = mi::parseExpandValue(source, *args.parameterTarvekLaunchRequestArguments);
  if (!parameter) return r.setupError = "parameter does not parse", r;
  auto storage = mi::parseExpandValue(source, *args.storageTarvekLaunchRequestArguments);
  if (!storage) return r.setupError = "storage does not parse", r;
  auto nameType = dap::parseNameType(args.entrypointOrOnChainViewTarvekLaunchRequestArguments);
  if (!nameType) return r.setupError = "bad entrypoint", r;
  auto checked = tc::typeCheckContract(contract.value(), core::debuggerTypeCheckOptions);
  if (!checked) return r.setupError = "contract does not typecheck", r;
  std::shared_ptr<const ti::Contract> typed = checked.value();
  auto typedStorage = tc::typeCheckValue(typed->storageScope.sing, storage.value(), core::debuggerTypeCheckOptions);
  if (!typedStorage) return r.setupError = "storage does not typecheck", r;
  mi::ContractEnv env = dap::buildContractEnv(args.contractEnvTarvekLaunchRequestArguments, typed, typedStorage.value());
  const tc::OriginatedContracts none;

  r.program = util::absolutePathText(path);
  r.programText = text.value();
  r.parameterText = *args.parameterTarvekLaunchRequestArguments;
  r.storageText = *args.storageTarvekLaunchRequestArguments;
  ti::InstrP code;
  ti::ValueP input;
  std::optional<mi::SrcPos> codeAt;  // a launched view's braces
  Origins origins;
  addOrigins(origins, *typedStorage.value(), Origin::Storage);
  if (const auto* e = std::get_if<dap::EntrypointName>(&nameType.value())) {
    auto call = ti::entrypointCallByName(typed->paramScope, e->name, typed->cParamNotes);
    if (!call) return r.setupError = "entrypoint not found", r;
    auto argument = tc::typeCheckValueWithContracts(&none, call->argScope.sing, parameter.value(), core::debuggerTypeCheckOptions);
    if (!argument) return r.setupError = "parameter does not typecheck", r;
    addOrigins(origins, *argument.value(), Origin::Parameter);
    input = ti::VPair(mi::liftEntrypointArg(call->call, argument.value()), typedStorage.value());
    code = typed->cCode;
  } else {
    const auto& name = std::get<dap::ViewName>(nameType.value()).name;
    const ti::SomeView* view = mi::internal::findViewByName(name, typed->cViews);
    if (view == nullptr) return r.setupError = "view not found", r;
    auto argument = tc::typeCheckValueWithContracts(&none, ti::notesToT((*view)->vArgument), parameter.value(),
                                                    core::debuggerTypeCheckOptions);
    if (!argument) return r.setupError = "view argument does not typecheck", r;
    addOrigins(origins, *argument.value(), Origin::Parameter);
    input = ti::VPair(argument.value(), typedStorage.value());
    code = (*view)->vCode;
    codeAt = (*view)->vCodeAt;
    r.root = "view";
  }

  // The outermost node goes through the hook, as the debugger runs it.
  {
    BudgetHook budget;
    budget.track.origins = &origins;
    budget.track.root = r.root;
    mi::InterpreterState st{env.envStepBudget, mi::GlobalCounter{}, mi::BigMapCounter{}};
    mi::interp::Machine<BudgetHook> m(env, std::move(st), budget);
    m.start(code, mi::push(input, nullptr), true);
    m.run();
    r.cut = budget.cut;
    if (!r.cut) r.debuggerSteps = env.envStepBudget.unRemainingSteps - m.state().isRemainingSteps.unRemainingSteps;
  }
  {
    RecordHook record{&origins, &r.record, env.envStepBudget.unRemainingSteps};
    if (codeAt) r.record.push_back(Event{true, true, false, ti::InstrOp::WithLoc, 0, Place{codeAt->srcLine.unPos, codeAt->srcCol.unPos, Origin::File, 0}});
    r.bracesFirst = codeAt.has_value();
    mi::InterpreterState st{env.envStepBudget, mi::GlobalCounter{}, mi::BigMapCounter{}};
    mi::interp::Machine<RecordHook> m(env, std::move(st), record);
    m.start(code, mi::push(input, nullptr), true);
    m.run();
  }
  StopHook hook;
  hook.out = &r.entries;
  hook.track.origins = &origins;
  hook.track.calls = &r.calls;
  hook.track.root = r.root;
  mi::InterpreterState st{env.envStepBudget, mi::GlobalCounter{}, mi::BigMapCounter{}};
  mi::interp::Machine<StopHook> m(env, std::move(st), hook);
  m.start(code, mi::push(input, nullptr), true);
  m.run();
  r.rootLine = hook.track.rootLine;
  // A launched view whose code runs no instruction of its own stops once, at its braces, with its
  // input. A cut run shows that stop first, then its own where the budget ends; where nothing but
  // the braces is about to start, it stands there.
  if (codeAt && r.entries.empty() && !m.failure()) {
    const std::uint64_t line = codeAt->srcLine.unPos, column = codeAt->srcCol.unPos;
    r.entries.push_back(Entry{line, column, Cells{input}, false, "the view's braces", Origin::File, nullptr, Names::Cells, {}, ExactName{true, std::nullopt}});
    r.rootLine = line;
    if (r.cut && r.cut->inside && !r.cut->twin && !r.cut->shows)
      r.cut = Cut{1, line, column, false, std::nullopt, std::nullopt, aroundOf(r.root, Place{line, column, Origin::File, 0}, nullptr), true,
                  r.cut->node, 0, {}};
    else if (r.cut) {
      ++r.cut->stopsBefore;
      r.cut->stopLevels.insert(r.cut->stopLevels.begin(), 0);
    }
  }
  if (const auto& f = m.failure()) {
    r.failure = mi::buildMichelsonFailed([](std::string&, const mi::NoExt&) {}, f->mfwsFailed);
    const mi::SrcPos& p = f->mfwsErrorSrcPos.unErrorSrcPos;
    // Failed inside a located instruction after code written in it ran (a macro's own code after
    // its argument's): the exception stop shows that instruction's stop, its latest in the frame.
    std::size_t shown = hook.track.place().stop;
    if (!hook.track.hidden() && !r.entries.empty()) {
      const Entry& last = r.entries[shown < r.entries.size() ? shown : r.entries.size() - 1];
      if (last.line != p.srcLine.unPos || last.column != p.srcCol.unPos)
        for (std::size_t k = r.entries.size(); k-- > 0;)
          if (r.entries[k].line == p.srcLine.unPos && r.entries[k].column == p.srcCol.unPos && r.entries[k].opened == hook.track.opened) {
            shown = k;
            break;
          }
    }
    r.failAround = hook.track.endsAt(p.srcLine.unPos, p.srcCol.unPos, shown);
    r.failLine = r.failAround.at.line;
    r.failColumn = r.failAround.at.column;
    Failed failed;
    if (const auto* w = std::get_if<mi::MichelsonFailedWith>(&f->mfwsFailed.v)) {
      failed.kind = FailKind::FailWith;
      failed.type = cellType(w->value);
    } else if (const auto* a = std::get_if<mi::MichelsonArithError>(&f->mfwsFailed.v)) {
      const bool overflow = a->error.alt == ti::ArithError::Alt::MutezArithError || a->error.shiftKind() == ti::ShiftArithErrorType::LslOverflow;
      if (overflow) failed.kind = FailKind::Overflow;
    }
    const Tracker::Level* call = hook.track.innermostCall();
    failed.depth = call ? call->depth : 0;
    failed.hidden = hook.track.hidden();
    r.failed = std::move(failed);
    return r;
  }
  Cells final;
  for (const mi::StackNode* n = m.stack().get(); n; n = n->rest.get()) final.push_back(n->seValue);
  r.final = std::move(final);
  return r;
}

// ---- where a cut run's last stop stands, from the whole run's record ----

// The text of a source of the run; the character a place of it starts with (a column counts a
// code point one, a tab to the next multiple of 8).
inline const std::string& sourceText(const Run& r, Origin origin) {
  return origin == Origin::File ? r.programText : origin == Origin::Parameter ? r.parameterText : r.storageText;
}
inline char charAt(const Run& r, const Place& at) {
  const std::string& text = sourceText(r, at.origin);
  std::size_t k = 0;
  for (std::uint64_t line = 0; line < at.line && k != std::string::npos; ++line) {
    k = text.find('\n', k);
    if (k != std::string::npos) ++k;
  }
  for (std::uint64_t col = 0; k < text.size() && text[k] != '\n'; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if ((c & 0xC0) == 0x80) continue;
    if (col == at.column) return text[k];
    col += c == '\t' ? 8 - col % 8 : 1;
  }
  return '\0';
}
// Whether a location is a braced block, by its text.
inline bool isBlockAt(const Run& r, const Place& at) { return charAt(r, at) == '{'; }

// Where the run of `whole`'s launch cut at `budget` steps stands when the budget ends (its
// exception stop, and its last stop of its own where it has one), or nothing when the budget lets
// the whole run end. The node the budget does not
// let start is the first one after `budget` steps. From there, the nodes about to run: the
// locations they enter through sequences and blocks, up to the first other node. The run stands
//  - at the first instruction among them (the innermost of locations right inside each other);
//  - else at the outermost block among them (it opens with blocks and no instruction);
//  - else inside what has started: at the innermost open block that has run no instruction, or
//    at the innermost open instruction (a macro whose own code runs, an EXEC running code without
//    a position).
// A launched view's braces are none of those blocks: the run stands there where nothing else is
// about to start or open.
inline std::optional<Place> cutPlace(const Run& whole, std::uint64_t budget) {
  const std::vector<Event>& ev = whole.record;
  std::size_t star = 0;
  while (star < ev.size() && !(ev[star].enter && !ev[star].free && ev[star].step >= budget)) ++star;
  if (star == ev.size()) return std::nullopt;
  // The locations open when the budget ends, and whether an instruction has started in each.
  struct Open {
    std::size_t event;
    bool ranInstruction;
  };
  std::vector<Open> open;
  for (std::size_t k = 0; k < star; ++k) {
    if (!ev[k].located) continue;
    if (!ev[k].enter) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (!isBlockAt(whole, ev[k].at))
      for (Open& o : open) o.ranInstruction = true;
    open.push_back({k, false});
  }
  std::optional<std::size_t> location, instruction, firstBlock;
  for (std::size_t k = star; k < ev.size() && !instruction; ++k) {
    const Event& e = ev[k];
    if (!e.enter) continue;
    if (e.located) {
      location = k;
      continue;
    }
    if (e.free) continue;
    if (location && whole.bracesFirst && *location == 0) location.reset();
    if (location) {
      if (!isBlockAt(whole, ev[*location].at)) instruction = location;
      else if (!firstBlock) firstBlock = location;
      location.reset();
    }
    if (e.op != ti::InstrOp::Seq && e.op != ti::InstrOp::Nested) break;
  }
  if (instruction) return ev[*instruction].at;
  if (firstBlock) return ev[*firstBlock].at;
  for (auto o = open.rbegin(); o != open.rend(); ++o)
    if (!o->ranInstruction || !isBlockAt(whole, ev[o->event].at)) return ev[o->event].at;
  if (whole.bracesFirst) return ev[0].at;
  return std::nullopt;
}

// ---- launch values for a contract ----

// A small value of a type, where one can be written.
inline std::optional<std::string> smallValue(ti::T t, int depth = 0) {
  using K = ti::TKind;
  if (depth > 12) return std::nullopt;
  switch (t.kind()) {
    case K::TUnit: return "Unit";
    case K::TInt: case K::TNat: case K::TMutez: return "0";
    case K::TString: return "\"\"";
    case K::TBytes: return "0x";
    case K::TBool: return "False";
    case K::TOption: return "None";
    case K::TList: case K::TSet: case K::TMap: case K::TBigMap: return "{}";
    case K::TTimestamp: return "0";
    case K::TAddress: case K::TKeyHash: return "\"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx\"";
    case K::TKey: return "\"edpkuK9zjcc3erU4FBynNahs26L28szykrzxdAaNpcjUT4UjBki5X8\"";
    case K::TChainId: return "\"NetXdQprcVkpaWU\"";
    case K::TBls12381Fr: return "0";
    case K::TContract:
      if (t.ty1().kind() == K::TUnit) return "\"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx\"";
      return std::nullopt;
    case K::TPair: {
      auto a = smallValue(t.ty1(), depth + 1), b = smallValue(t.ty2(), depth + 1);
      if (!a || !b) return std::nullopt;
      return "(Pair " + *a + " " + *b + ")";
    }
    case K::TOr: {
      if (auto a = smallValue(t.ty1(), depth + 1)) return "(Left " + *a + ")";
      if (auto b = smallValue(t.ty2(), depth + 1)) return "(Right " + *b + ")";
      return std::nullopt;
    }
    case K::TLambda: {
      if (auto r = smallValue(t.ty2(), depth + 1)) return "{ DROP ; PUSH " + ti::buildT(t.ty2()) + " " + *r + " }";
      return "{ FAILWITH }";
    }
    default: return std::nullopt;
  }
}

// The parameter and storage types of a contract file, or nothing when it does not typecheck.
inline std::optional<std::pair<ti::T, ti::T>> contractTypes(const std::string& file) {
  namespace tc = tarvek::michelson::type_check;
  const mi::MichelsonSource source{mi::parser::MSFile{file}};
  auto text = debugger::dap::readContractFile(file);
  if (!text) return std::nullopt;
  auto contract = mi::parseExpandContract(source, text.value());
  if (!contract) return std::nullopt;
  auto checked = tc::typeCheckContract(contract.value(), debugger::core::debuggerTypeCheckOptions);
  if (!checked) return std::nullopt;
  std::shared_ptr<const ti::Contract> typed = checked.value();
  return std::pair{typed->paramScope.sing, typed->storageScope.sing};
}

}  // namespace tarvek::test::oracle
