#include "tarvek/debugger/core/records.hpp"

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::debugger::core {

namespace {

void displayCell(std::string& out, const michelson::typed::ValueP& v) {
  out += "StkEl {seValue = ";
  michelson::typed::showsPrec(out, 0, *v);
  out += "}";
}

}  // namespace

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

std::string runFailureText(const RunFailure& f) {
  return michelson::failureWithStackText(
      [](std::string& out, const DebuggerFailure& e) { renderDebuggerFailure(out, e); }, f);
}

FrameList::FrameList(std::initializer_list<StackFrame> frames) {
  std::vector<StackFrame> v(frames);
  for (auto it = v.rbegin(); it != v.rend(); ++it) *this = pushed(std::move(*it));
}

FrameList::~FrameList() {
  std::shared_ptr<const Node> n = std::move(head_);
  // Unlink the nodes only this list holds one at a time.
  while (n && n.use_count() == 1) {
    std::shared_ptr<const Node> next = std::move(const_cast<Node&>(*n).next);
    n = std::move(next);
  }
}

StackFrame FrameList::frameAt(const Node* n) const {
  if (!n) util::internalError("FrameList: no frame at that depth");
  StackFrame f = n->frame;
  if (n == head_.get() && frontPosition_) f._sfPosition = frontPosition_;
  return f;
}

StackFrame FrameList::operator[](std::size_t i) const {
  const Node* n = head_.get();
  for (; n && i > 0; --i) n = n->next.get();
  return frameAt(n);
}

FrameList FrameList::pushed(StackFrame f) const {
  std::shared_ptr<const Node> below = head_;
  // The frame below keeps the position it has now.
  if (head_ && frontPosition_)
    below = std::shared_ptr<const Node>(std::make_shared<Node>(Node{front(), head_->next, head_->size}));
  std::size_t n = size() + 1;
  return FrameList(std::shared_ptr<const Node>(std::make_shared<Node>(Node{std::move(f), std::move(below), n})), std::nullopt);
}

FrameList FrameList::popped() const {
  if (!head_) util::internalError("FrameList: popping the empty list");
  return FrameList(head_->next, std::nullopt);
}

FrameList FrameList::withFrontPosition(SourceLocation at) const {
  if (!head_) util::internalError("FrameList: no innermost frame");
  return FrameList(head_, std::move(at));
}

SomeStack snapshotCurrentStack(const InterpretSnapshot& s) {
  switch (s.issStatus.index()) {
    case 0: return std::get<0>(s.issStatus).iraStack;
    case 1: return std::get<1>(s.issStatus).itoaPrevStack;
    default: {
      const SomeStack& prev = std::get<2>(s.issStatus).ifaPrevStack;
      return prev ? prev->rest : prev;
    }
  }
}

std::pair<SomeStack, std::optional<std::pair<std::size_t, std::string>>> snapshotVisibleStack(
    const InterpretSnapshot& s) {
  SomeStack k = snapshotCurrentStack(s);
  if (s.issNamedInstr && *s.issNamedInstr == "Exec") return {k, std::pair<std::size_t, std::string>{0, "Exec"}};
  SomeStack v = k;
  std::size_t n = 0;
  for (const StackFrame& f : s.issLastStackFrames) {
    if (f._sfName == "LAMBDA") break;
    v = stackAppend(f._sfOuterStack, v);
    n += michelson::stackSize(f._sfOuterStack);
  }
  if (s.issNamedInstr) return {v, std::pair<std::size_t, std::string>{n, *s.issNamedInstr}};
  return {v, std::nullopt};
}

}  // namespace tarvek::debugger::core
