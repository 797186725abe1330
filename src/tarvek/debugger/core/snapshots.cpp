#include "tarvek/debugger/core/snapshots.hpp"

#include "tarvek/util/internal_error.hpp"

namespace tarvek::debugger::core {

ConsiderableInstr combineConsiderable(const std::vector<ConsiderableInstr>& marks) {
  if (marks.empty()) util::internalError("combineConsiderable: no marks");
  ConsiderableInstr r = marks.front();
  for (ConsiderableInstr m : marks) r = r + m;
  return r;
}

std::string_view considerableInstrName(ConsiderableInstr c) {
  switch (c) {
    case ConsiderableInstr::NoInstr: return "NoInstr";
    case ConsiderableInstr::RealInstr: return "RealInstr";
    default: return "SnapshotInstr";
  }
}

int fromConsiderableInstr(ConsiderableInstr c) { return static_cast<int>(c); }

ConsiderableInstr toConsiderableInstr(std::int64_t position) {
  if (position < 0 || position > 2)
    util::internalError("toEnum{ConsiderableInstr}: tag (" + std::to_string(position) +
                        ") is outside of enumeration's range (0,2)");
  return static_cast<ConsiderableInstr>(position);
}

ConsiderableInstr succConsiderableInstr(ConsiderableInstr c) {
  if (c == ConsiderableInstr::SnapshotInstr)
    util::internalError("succ{ConsiderableInstr}: tried to take `succ' of last tag in enumeration");
  return static_cast<ConsiderableInstr>(static_cast<int>(c) + 1);
}

ConsiderableInstr predConsiderableInstr(ConsiderableInstr c) {
  if (c == ConsiderableInstr::NoInstr)
    util::internalError("pred{ConsiderableInstr}: tried to take `pred' of first tag in enumeration");
  return static_cast<ConsiderableInstr>(static_cast<int>(c) - 1);
}

std::vector<ConsiderableInstr> enumFrom(ConsiderableInstr from) {
  return enumFromTo(from, ConsiderableInstr::SnapshotInstr);
}

std::vector<ConsiderableInstr> enumFromTo(ConsiderableInstr from, ConsiderableInstr to) {
  std::vector<ConsiderableInstr> r;
  for (int i = static_cast<int>(from); i <= static_cast<int>(to); ++i) r.push_back(static_cast<ConsiderableInstr>(i));
  return r;
}

std::vector<ConsiderableInstr> enumFromThenTo(ConsiderableInstr from, ConsiderableInstr then, ConsiderableInstr to) {
  std::vector<ConsiderableInstr> r;
  int a = static_cast<int>(from), step = static_cast<int>(then) - a, b = static_cast<int>(to);
  if (step == 0) {
    if (a <= b) util::internalError("enumFromThenTo{ConsiderableInstr}: a step of 0 never ends");
    return r;
  }
  for (int i = a; step > 0 ? i <= b : i >= b; i += step) r.push_back(static_cast<ConsiderableInstr>(i));
  return r;
}

}  // namespace tarvek::debugger::core
