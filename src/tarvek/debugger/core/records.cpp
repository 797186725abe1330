/*
 * Renders the parts of a recorded contract run as text and works out the frames and stack that a
 * debugger stop shows. Text comes in two families: the showsPrec functions append to `out` and add
 * parentheses according to a precedence, while the display functions return strings built on
 * displaySomeStack and displayRecord. FrameList operations never alter an existing list. They
 * return a new one that shares nodes with the old, and they rely on interned names, so that equal
 * names have equal addresses. snapshotVisibleStack sits on top of snapshotCurrentStack and
 * namedCell, and the history functions pass on shared snapshot handles.
 */
#include "tarvek/debugger/core/records.hpp"

#include <algorithm>
#include <mutex>
#include <set>

#include "tarvek/debugger/core/snapshots.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/overloaded.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::debugger::core {

namespace {

void displayCell(std::string& out, const michelson::typed::ValueP& v) {
  out += "StkEl {seValue = ";
  michelson::typed::showsPrec(out, 0, *v);
  out += "}";
}

}  // namespace

// Each cell opens a bracket that can only close after all the cells below it, so the loop counts
// the depth and the closing brackets follow at the end. An empty stack gives just "[  ]".
std::string displaySomeStack(const SomeStack& s) {
  std::string out;
  std::size_t depth = 0;
  for (const michelson::StackNode* n = s.get(); n; n = n->rest.get(), ++depth) {
    out += "[ ";
    displayCell(out, n->seValue);
    out += " , ";
  }
  out += "[  ]";
  for (std::size_t i = 0; i < depth; ++i) out += " ]";
  return out;
}

SomeStack stackAppend(const SomeStack& top, const SomeStack& rest) {
  if (!top) return rest;
  std::vector<michelson::typed::ValueP> cells = michelson::stackToValues(top);
  SomeStack r = rest;
  // Pushing from the last cell to the first keeps the order: [a, b] on [c] pushes b, then a, and
  // gives [a, b, c].
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) r = michelson::push(*it, std::move(r));
  return r;
}

std::vector<SomeStackElem> stackElems(const SomeStack& s) {
  std::vector<SomeStackElem> r;
  for (const michelson::StackNode* n = s.get(); n; n = n->rest.get()) r.push_back(SomeStackElem{n->seValue});
  return r;
}

void showsPrec(std::string& out, int prec, const DebuggerFailure& f) {
  if (std::holds_alternative<DebuggerInfiniteLoop>(f)) {
    out += "DebuggerInfiniteLoop";
    return;
  }
  // Only this alternative carries an argument, so only it needs parentheses when it is itself an
  // argument: a limit of 100 then reads "(DebuggerRecordingLimit 100)".
  util::showParen(out, prec >= util::appPrec1,
                  [&] { out += "DebuggerRecordingLimit " + std::to_string(std::get<DebuggerRecordingLimit>(f).limit); });
}

void renderDebuggerFailure(std::string& out, const DebuggerFailure& f) {
  if (std::holds_alternative<DebuggerInfiniteLoop>(f)) {
    out += "Gas limit exceeded on contract execution. This might be due to an infinite loop";
    return;
  }
  out += "Memory limit exceeded while recording the run: it passed " +
         std::to_string(std::get<DebuggerRecordingLimit>(f).limit) + " bytes (contractEnv's recordingLimit)";
}

// Passes the user-facing wording as the renderer for the debugger's own failures, not the
// constructor text that showsPrec writes.
std::string runFailureText(const RunFailure& f) {
  return michelson::failureWithStackText(
      [](std::string& out, const DebuggerFailure& e) { renderDebuggerFailure(out, e); }, f);
}

// Frame names are few (the root's, "DIP", "DIP n", "LAMBDA", "VIEW"): each is kept once, for good.
FrameList::Name FrameList::Name::intern(std::string_view text) {
  static std::mutex lock;
  // A std::set never moves its elements, so the addresses handed out stay valid as it grows. An
  // unordered or vector-based table that relocated its strings would break every Name. The
  // transparent comparison lets find take a string_view without building a string.
  static std::set<std::string, std::less<>> names;
  std::lock_guard<std::mutex> g(lock);
  auto it = names.find(text);
  if (it == names.end()) it = names.emplace(text).first;
  return Name(&*it);
}

FrameList::FrameList(std::initializer_list<StackFrame> frames) {
  std::vector<StackFrame> v(frames);
  // Frames arrive innermost first, but each push adds a new innermost frame, so they go in from
  // the back. The copy in `v` is needed because an initializer_list's elements are const and can't
  // be moved from.
  for (auto it = v.rbegin(); it != v.rend(); ++it) *this = pushed(std::move(*it));
}

// The walk stops at the first node that another list or node also holds: its links are still
// needed there, and dropping `n` merely lowers its count.
FrameList::~FrameList() {
  std::shared_ptr<const Node> n = std::move(head_);
  // Unlink the nodes only this list holds one at a time.
  while (n && n.use_count() == 1) {
    // Once its link is taken out, the node is destroyed by the next assignment with a null `next`,
    // so its destructor has no chain to descend.
    std::shared_ptr<const Node> next = std::move(const_cast<Node&>(*n).next);
    n = std::move(next);
  }
}

StackFrame FrameList::frameAt(const Node* n, const Position& at) {
  // front() on an empty list ends up here, because it passes the null head straight on.
  if (!n) util::internalError("FrameList: no frame at that depth");
  return StackFrame{*n->name, at ? std::optional<SourceLocation>(*at) : std::nullopt, n->outer};
}

StackFrame FrameList::operator[](std::size_t i) const {
  iterator it = begin();
  // Steps frame by frame, even inside a node that stands for many. Running into the end means i
  // was at least size(), so index 3 of a three-frame list is an error.
  for (; it != end() && i > 0; --i) ++it;
  if (it == end()) util::internalError("FrameList: no frame at that depth");
  return *it;
}

// `total` counts the positioned frames above the current node, and `index` counts all frames above
// it. For a node of 3 frames with both positions set, start 1 and count 2 read its frames 1 and 2
// and leave `total` at 3; the next node then finds the page full. With a count of 0 no frame is
// read, but the total is still complete. A start past the end gives an empty page with the right
// total.
FrameList::PositionedPage FrameList::positionedPage(std::size_t start, std::size_t count) const {
  PositionedPage page;
  const Position* at = &front_;
  std::size_t index = 0;  // the place of the node's first frame
  for (const Node* n = head_.get(); n; at = &n->below, index += n->count, n = n->next.get()) {
    // The node's first frame stands at `at`, the others at its `below`.
    const std::size_t first = *at ? 1 : 0, here = first + (n->below ? n->count - 1 : 0);
    // Both tests matter: with a count of 0 the size test holds from the start, and a page counts
    // as full only once `start` is reached.
    if (page.total >= start && page.frames.size() >= count) {
      // The page is full: the frames from here down are counted, not read.
      page.total += first + n->positioned;
      break;
    }
    // p numbers the positioned frames from the innermost one out. It starts no lower than `start`,
    // so `p - start` can't wrap below zero.
    for (std::size_t p = std::max(start, page.total); p < page.total + here && p - start < count; ++p) {
      // If the node's first frame has no position, numbering begins at its second: with `first` 0,
      // the first p gives k = 1, and with `first` 1 it gives k = 0.
      const std::size_t k = p - page.total + 1 - first;  // the frame within the node
      page.frames.push_back(FrameRef{index + k, n->name, (k == 0 ? *at : n->below).get(), &n->outer});
    }
    page.total += here;
  }
  return page;
}

FrameList FrameList::pushed(StackFrame f) const {
  Position at = f._sfPosition ? std::make_shared<const SourceLocation>(std::move(*f._sfPosition)) : nullptr;
  return pushed(f._sfName, std::move(at), std::move(f._sfOuterStack));
}

FrameList FrameList::pushed(std::string_view name, Position at, SomeStack outer) const {
  return pushed(Name::intern(name), std::move(at), std::move(outer));
}

// Positions are compared as pointers, so two equal locations in separate allocations do not merge.
// Take a root that calls f at P, after which f calls itself three times at a shared Q, with the
// same outer stack each time. The first call gets a node with `below` P, the second a new one with
// `below` Q, and the last two raise that node's count to 3.
FrameList FrameList::pushed(Name name, Position at, SomeStack outer) const {
  const std::string* n = name.text_;
  // On frames equal to it, with the frame below at the same position as those: one more of them.
  if (head_ && head_->name == n && head_->outer == outer && head_->below == front_)
    return FrameList(node(n, std::move(outer), front_, head_->next, head_->count + 1), std::move(at));
  return FrameList(node(n, std::move(outer), front_, head_, 1), std::move(at));
}

std::shared_ptr<const FrameList::Node> FrameList::node(const std::string* name, SomeStack outer, Position below,
                                                       std::shared_ptr<const Node> next, std::size_t count) {
  // The frames of the node after its first stand at `below`, and so does the first one of `next`.
  std::size_t size = count + (next ? next->size : 0);
  // With `below` set, a count of 3 and a lone root as `next`, this gives 2 + 1 = 3 of the 4
  // frames; the node's own first frame is the one left out.
  std::size_t positioned = below ? count - 1 + (next ? 1 : 0) : 0;
  if (next) positioned += next->positioned;
  return std::make_shared<const Node>(Node{name, std::move(outer), std::move(below), std::move(next), size, count, positioned});
}

// The frame that becomes innermost gets back the position it had when the popped one opened, which
// is the node's `below`. Within a run of equal frames a new node with a smaller count is made,
// since other lists may hold the present one.
FrameList FrameList::popped() const {
  if (!head_) util::internalError("FrameList: popping the empty list");
  if (head_->count == 1) return FrameList(head_->next, head_->below);
  const Node& h = *head_;
  return FrameList(node(h.name, h.outer, h.below, h.next, h.count - 1), h.below);
}

FrameList FrameList::withFrontPosition(SourceLocation at) const {
  return withFrontPosition(std::make_shared<const SourceLocation>(std::move(at)));
}

// Reuses the head node and changes only the position beside it, so moving within a frame allocates
// no node. A null `at` leaves the innermost frame without a position.
FrameList FrameList::withFrontPosition(Position at) const {
  if (!head_) util::internalError("FrameList: no innermost frame");
  return FrameList(head_, std::move(at));
}

// ---- debug texts ----

void showsPrecSomeStack(std::string& out, int prec, const SomeStack& s) {
  if (!s) {
    out += "[]";
    return;
  }
  // The cells are shown at 6, one above the operator's own level, so a cell that is itself an
  // operator expression is parenthesised. The empty stack is a plain "[]" and returns earlier.
  util::showParen(out, prec > 5, [&] {
    for (const michelson::StackNode* n = s.get(); n; n = n->rest.get()) {
      util::showsAt(out, 6, michelson::StkEl{n->seValue});
      out += " :& ";
    }
    out += "[]";
  });
}

void showsPrecSnapshotNo(std::string& out, int prec, std::uint64_t n) { util::showCon(out, prec, "SnapshotNo", n); }

void showsPrecNamedInstr(std::string& out, int prec, const NamedInstr& n) {
  if (n)
    util::showCon(out, prec, "NamedInstr", *n);
  else
    out += "UnnamedInstr";
}

namespace {

// The result refers to `s` and doesn't copy it, so it must be used while `s` is alive; the callers
// here use it up within one showRecord call.
auto someStackText(const SomeStack& s) {
  return util::showsWith([&s](std::string& out, int prec) { showsPrecSomeStack(out, prec, s); });
}

auto failureText(const RunFailure& f) {
  return util::showsWith([&f](std::string& out, int prec) { michelson::showsPrec(out, prec, f); });
}

}  // namespace

void showsPrec(std::string& out, int prec, const StackFrame& f) {
  util::showRecord(out, prec, "StackFrame", util::field("_sfName", f._sfName), util::field("_sfPosition", f._sfPosition),
                   util::field("_sfOuterStack", someStackText(f._sfOuterStack)));
}

// The brackets delimit the list, so the precedence is ignored. Iteration goes frame by frame, so a
// node for 3 equal frames is written three times.
void showsPrec(std::string& out, int, const FrameList& fs) { util::showList(out, fs); }

void showsPrec(std::string& out, int prec, const InterpretRunningArg& a) {
  util::showRecord(out, prec, "InterpretRunningArg", util::field("iraStack", someStackText(a.iraStack)),
                   util::field("iraLastLocation", a.iraLastLocation),
                   util::field("iraPrevStack", someStackText(a.iraPrevStack)));
}

void showsPrec(std::string& out, int prec, const InterpretTerminatedOkArg& a) {
  util::showRecord(out, prec, "InterpretTerminatedOkArg", util::field("itoaPrevStack", someStackText(a.itoaPrevStack)));
}

// ifaPrevNamed and ifaStandsFor are left out, so failures that differ only there read the same.
void showsPrec(std::string& out, int prec, const InterpretFailedArg& a) {
  util::showRecord(out, prec, "InterpretFailedArg", util::field("ifaError", failureText(a.ifaError)),
                   util::field("ifaPrevStack", someStackText(a.ifaPrevStack)));
}

void showsPrec(std::string& out, int prec, const InterpretStatus& s) {
  std::visit(util::Overloaded{
                 [&](const InterpretRunningArg& a) { util::showCon(out, prec, "InterpretRunning", a); },
                 [&](const InterpretTerminatedOkArg& a) { util::showCon(out, prec, "InterpretTerminatedOk", a); },
                 [&](const InterpretFailedArg& a) { util::showCon(out, prec, "InterpretFailed", a); }},
             s);
}

// issStartsFrame and issNamedPlace do not appear in this text, nor in the display form below.
void showsPrec(std::string& out, int prec, const InterpretSnapshot& s) {
  util::showRecord(
      out, prec, "InterpretSnapshot", util::field("issState", s.issState), util::field("issStatus", s.issStatus),
      util::field("issLastStackFrames", s.issLastStackFrames),
      util::field("issLastMethodBlockLevel", s.issLastMethodBlockLevel),
      util::field("issNamedInstr",
                  util::showsWith([&](std::string& o, int p) { showsPrecNamedInstr(o, p, s.issNamedInstr); })),
      util::field("issSnapNo", util::showsWith([&](std::string& o, int p) { showsPrecSnapshotNo(o, p, s.issSnapNo); })),
      util::field("issLogs", s.issLogs));
}

void showsPrec(std::string& out, int prec, const InterpretHistory& h) {
  const auto& xs = h.unInterpretHistory;
  auto nonEmpty = util::showsWith([&](std::string& o, int p) {
    util::showParen(o, p > 5, [&] {
      // Needs a history with at least one snapshot: front() is undefined on an empty vector. A
      // single snapshot gives "s0 :| []".
      util::showsAt(o, 6, *xs.front());
      o += " :| [";
      for (std::size_t i = 1; i < xs.size(); ++i) {
        if (i > 1) o += ',';
        util::showsAt(o, 0, *xs[i]);
      }
      o += ']';
    });
  });
  util::showRecord(out, prec, "InterpretHistory", util::field("unInterpretHistory", nonEmpty));
}

// ---- display forms ----

namespace {

// Takes no precedence, so a nested record stands in its field without parentheses.
std::string displayRecord(std::string_view con, std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  std::string out(con);
  out += " {";
  bool first = true;
  for (const auto& [name, text] : fields) {
    if (!first) out += ", ";
    first = false;
    out.append(name).append(" = ").append(text);
  }
  return out + "}";
}

std::string displayOptionalLocation(const std::optional<SourceLocation>& l) {
  return l ? displaySourceLocation(*l) : std::string("Nothing");
}

}  // namespace

std::string displayStackFrame(const StackFrame& f) {
  return displayRecord("StackFrame", {{"_sfName", f._sfName},
                                      {"_sfPosition", displayOptionalLocation(f._sfPosition)},
                                      {"_sfOuterStack", displaySomeStack(f._sfOuterStack)}});
}

// The cases follow the order of the alternatives in InterpretStatus. A fourth alternative would
// fall into the default, where std::get<2> throws.
std::string displayInterpretStatus(const InterpretStatus& s) {
  switch (s.index()) {
    case 0: {
      const auto& a = std::get<0>(s);
      return "InterpretRunning " + displayRecord("InterpretRunningArg",
                                                 {{"iraStack", displaySomeStack(a.iraStack)},
                                                  {"iraLastLocation", displaySourceLocation(a.iraLastLocation)},
                                                  {"iraPrevStack", displaySomeStack(a.iraPrevStack)}});
    }
    case 1:
      return "InterpretTerminatedOk " +
             displayRecord("InterpretTerminatedOkArg", {{"itoaPrevStack", displaySomeStack(std::get<1>(s).itoaPrevStack)}});
    default: {
      const auto& a = std::get<2>(s);
      return "InterpretFailed " + displayRecord("InterpretFailedArg", {{"ifaError", runFailureText(a.ifaError)},
                                                                      {"ifaPrevStack", displaySomeStack(a.ifaPrevStack)}});
    }
  }
}

std::string displayInterpretSnapshot(const InterpretSnapshot& s) {
  std::string frames = "[";
  bool first = true;
  // The iterator builds each StackFrame by value, and the const reference keeps that temporary
  // alive for the loop body.
  for (const StackFrame& f : s.issLastStackFrames) {
    if (!first) frames += ", ";
    first = false;
    frames += displayStackFrame(f);
  }
  frames += "]";
  std::string named, number;
  showsPrecNamedInstr(named, 0, s.issNamedInstr);
  showsPrecSnapshotNo(number, 0, s.issSnapNo);
  return displayRecord("InterpretSnapshot", {{"issState", util::show(s.issState)},
                                             {"issStatus", displayInterpretStatus(s.issStatus)},
                                             {"issLastStackFrames", frames},
                                             {"issLastMethodBlockLevel", std::to_string(s.issLastMethodBlockLevel)},
                                             {"issNamedInstr", named},
                                             {"issSnapNo", number},
                                             {"issLogs", util::show(s.issLogs)}});
}

// ---- histories ----

std::optional<InterpretHistory> mapMaybeHistory(const std::function<std::optional<SnapshotP>(const SnapshotP&)>& f,
                                                const InterpretHistory& h) {
  InterpretHistory r;
  for (const SnapshotP& s : h.unInterpretHistory)
    if (auto x = f(s)) r.unInterpretHistory.push_back(std::move(*x));
  // An empty result becomes nullopt, never an empty history, which keeps the rule that showsPrec
  // relies on when it reads the first snapshot.
  if (r.unInterpretHistory.empty()) return std::nullopt;
  return r;
}

std::optional<InterpretHistory> filterHistory(const std::function<bool(const InterpretSnapshot&)>& p,
                                              const InterpretHistory& h) {
  // Returns the same handle for a kept snapshot, so filtering copies no snapshot.
  return mapMaybeHistory([&](const SnapshotP& s) { return p(*s) ? std::optional<SnapshotP>(s) : std::nullopt; }, h);
}

bool isCallFrameName(std::string_view name) { return name == "LAMBDA" || name == "VIEW"; }

// Walks outwards from the innermost frame and stops before adding the call frame's own outer
// stack, because those cells belong to the caller. With an inner DIP hiding [c], an outer one
// hiding [a, b] and then a LAMBDA, the result is [a, b, c] and 3.
std::pair<SomeStack, std::size_t> hiddenCells(const FrameList& frames) {
  // An outer DIP's cells stand above those of the DIPs inside it.
  SomeStack v;
  for (auto f = frames.begin(); f != frames.end(); ++f) {
    if (isCallFrameName(f.name())) break;
    if (f.outer()) v = stackAppend(f.outer(), v);
  }
  // The size is taken first because the return statement moves `v` away.
  const std::size_t n = michelson::stackSize(v);
  return {std::move(v), n};
}

SomeStack snapshotCurrentStack(const InterpretSnapshot& s) {
  switch (s.issStatus.index()) {
    case 0: return std::get<0>(s.issStatus).iraStack;
    case 1: return std::get<1>(s.issStatus).itoaPrevStack;
    default: return std::get<2>(s.issStatus).ifaPrevStack;  // the failing instruction's input stack
  }
}

NamedCell namedCell(const NamedInstr& name, const SomeStack& shown, std::uint32_t place) {
  if (!name) return std::nullopt;
  // An exec block labels the top cell whatever `place` says, and its label is the fixed text
  // "Exec", not the block's name.
  if (isExecBlockName(*name)) return std::pair<std::size_t, std::string>{0, "Exec"};
  const std::size_t n = michelson::stackSize(shown);
  // Also covers the empty stack, where the subtraction below would wrap around.
  if (place >= n) return std::nullopt;
  // Turns a place counted from the bottom into an index from the top: in a stack of 5, place 1
  // becomes index 3.
  return std::pair<std::size_t, std::string>{n - 1 - place, *name};
}

std::pair<SomeStack, NamedCell> snapshotVisibleStack(const InterpretSnapshot& s) {
  // A failure shows the stack the stop before it shows, with the cell that stop names.
  if (const auto* f = std::get_if<InterpretFailedArg>(&s.issStatus)) return {f->ifaPrevStack, f->ifaPrevNamed};
  SomeStack shown = snapshotCurrentStack(s);
  // Must come before the return, which moves `shown` out while namedCell still needs its size.
  NamedCell named = namedCell(s.issNamedInstr, shown, s.issNamedPlace);
  return {std::move(shown), std::move(named)};
}

}  // namespace tarvek::debugger::core
