#pragma once
// Step commands, their direction, the traversal over their granularity and the step command
// dispatcher that turns a command into a move of the navigation core.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "tarvek/debugger/core/navigate.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::debugger::dap {

using core::Direction;

template <class G>
struct CNext {
  Direction direction;
  G granularity;
  friend bool operator==(const CNext&, const CNext&) = default;
};
template <class G>
struct CStepIn {
  G granularity;
  friend bool operator==(const CStepIn&, const CStepIn&) = default;
};
template <class G>
struct CStepOut {
  G granularity;
  friend bool operator==(const CStepOut&, const CStepOut&) = default;
};
struct CContinue {
  Direction direction;
  friend bool operator==(const CContinue&, const CContinue&) = default;
};
struct CRestartFrame {
  std::int64_t frame;  // 0-based index of the frame to restart
  friend bool operator==(const CRestartFrame&, const CRestartFrame&) = default;
};

// StepCommand' over the type of its stepping granularity.
template <class G>
using StepCommand = std::variant<CNext<G>, CStepIn<G>, CStepOut<G>, CContinue, CRestartFrame>;

// The granularity of a step request as received: the optional granularity text.
using RequestStepCommand = StepCommand<std::optional<std::string>>;

inline Direction stepCommandDirection(const auto& command) {
  switch (command.index()) {
    case 0: return std::get<0>(command).direction;
    case 3: return std::get<3>(command).direction;
    case 4: return Direction::Backward;
    default: return Direction::Forward;
  }
}

// Reason text of a stop after the command: "breakpoint", "restart" or "step".
inline const char* stepCommandReasonText(const auto& command) {
  switch (command.index()) {
    case 3: return "breakpoint";
    case 4: return "restart";
    default: return "step";
  }
}

// Replaces the granularity of a command; continue and restartFrame come back unchanged.
template <class B, class A>
StepCommand<B> replaceGranularity(const StepCommand<A>& command, const B& x) {
  switch (command.index()) {
    case 0: return CNext<B>{std::get<0>(command).direction, x};
    case 1: return CStepIn<B>{x};
    case 2: return CStepOut<B>{x};
    case 3: return std::get<3>(command);
    default: return std::get<4>(command);
  }
}

// Maps f over the granularity.
template <class A, class F>
auto mapGranularity(const StepCommand<A>& command, F&& f) -> StepCommand<std::invoke_result_t<F, const A&>> {
  using B = std::invoke_result_t<F, const A&>;
  return std::visit(
      [&](const auto& c) -> StepCommand<B> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, CNext<A>>) return CNext<B>{c.direction, f(c.granularity)};
        else if constexpr (std::is_same_v<C, CStepIn<A>>) return CStepIn<B>{f(c.granularity)};
        else if constexpr (std::is_same_v<C, CStepOut<A>>) return CStepOut<B>{f(c.granularity)};
        else return c;
      },
      command);
}

// The granularity a command holds, if any (the fold over zero or one elements).
template <class A>
const A* granularityOf(const StepCommand<A>& command) {
  switch (command.index()) {
    case 0: return &std::get<0>(command).granularity;
    case 1: return &std::get<1>(command).granularity;
    case 2: return &std::get<2>(command).granularity;
    default: return nullptr;
  }
}

// The effectful traversal with a check that may refuse: f runs once on the granularity of
// next, stepIn and stepOut, never for continue and restartFrame.
template <class B, class A, class E, class F>
util::Expected<StepCommand<B>, E> traverseGranularity(const StepCommand<A>& command, F&& f) {
  const A* g = granularityOf(command);
  if (g == nullptr) {
    if (command.index() == 3) return StepCommand<B>(std::get<3>(command));
    return StepCommand<B>(std::get<4>(command));
  }
  util::Expected<B, E> r = f(*g);
  if (!r) return util::makeUnexpected(std::move(r).error());
  return replaceGranularity<B, A>(command, std::move(r).value());
}

// The step command dispatcher: runs the navigation move that the command stands for.
// Nav provides the moves of the navigation core over the session's debugger state:
//   navigateNext(Direction), navigateStepIn(Direction), navigateStepOut(),
//   navigateRestartFrame(int64), continueToBreakpoint(), reverseContinueToBreakpoint()
// (the last two with the NextBreak selector), all returning Nav::Result, and
//   Nav::withPlainPaused(Result): the result with a successful move's payload replaced by
//   PlainPaused, every other result unchanged.
// The granularity is never read.
template <class Nav, class G>
typename Nav::Result processStepCommand(Nav& nav, const StepCommand<G>& command) {
  switch (command.index()) {
    case 0: return Nav::withPlainPaused(nav.navigateNext(std::get<0>(command).direction));
    case 1: return Nav::withPlainPaused(nav.navigateStepIn(Direction::Forward));
    case 2: return Nav::withPlainPaused(nav.navigateStepOut());
    case 3:
      return std::get<3>(command).direction == Direction::Forward ? nav.continueToBreakpoint()
                                                                   : nav.reverseContinueToBreakpoint();
    default: return Nav::withPlainPaused(nav.navigateRestartFrame(std::get<4>(command).frame));
  }
}

}  // namespace tarvek::debugger::dap
