#pragma once
// How the debugger typechecks contracts and values: both typechecker options off, a failure
// turned into its display text.

#include <string>
#include <utility>

#include "tarvek/michelson/type_check/frame.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::debugger::core {

inline constexpr michelson::type_check::TypeCheckOptions debuggerTypeCheckOptions{false, false};

// The display text of a typechecker failure.
std::string tcErrorText(const michelson::type_check::TcError& e);

// Runs `run(options)`, a typechecking computation giving Expected<X, TcError>, with the
// debugger's options; a failure comes back as its text.
template <class Run>
auto typeCheckForDebugger(Run&& run)
    -> util::Expected<typename std::decay_t<decltype(run(debuggerTypeCheckOptions))>::value_type, std::string> {
  auto r = std::forward<Run>(run)(debuggerTypeCheckOptions);
  if (!r) return util::makeUnexpected(tcErrorText(r.error()));
  return std::move(r).value();
}

}  // namespace tarvek::debugger::core
