#pragma once
// What the snapshot collector records and how it labels it: the mark of what has happened in
// an execution scope, and the names of the values that block instructions bind.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek::debugger::core {

// Ordered: a later mark says more than an earlier one.
enum class ConsiderableInstr : std::uint8_t { NoInstr, RealInstr, SnapshotInstr };

// Combining keeps the later mark.
constexpr ConsiderableInstr operator+(ConsiderableInstr a, ConsiderableInstr b) { return a < b ? b : a; }
ConsiderableInstr combineConsiderable(const std::vector<ConsiderableInstr>& marks);  // non-empty

std::string_view considerableInstrName(ConsiderableInstr c);
// The enumeration: positions 0..2; out-of-range positions, the successor of the last and the
// predecessor of the first fail with the enumeration's messages.
int fromConsiderableInstr(ConsiderableInstr c);
ConsiderableInstr toConsiderableInstr(std::int64_t position);
ConsiderableInstr succConsiderableInstr(ConsiderableInstr c);
ConsiderableInstr predConsiderableInstr(ConsiderableInstr c);
// From `from` upwards (to `to` when given, by the step `then - from` when given).
std::vector<ConsiderableInstr> enumFrom(ConsiderableInstr from);
std::vector<ConsiderableInstr> enumFromTo(ConsiderableInstr from, ConsiderableInstr to);
std::vector<ConsiderableInstr> enumFromThenTo(ConsiderableInstr from, ConsiderableInstr then, ConsiderableInstr to);

// The names of the values that blocks bind when their body starts.
inline constexpr std::string_view someBlockName = "Some";
inline constexpr std::string_view leftBlockName = "Left";
inline constexpr std::string_view rightBlockName = "Right";
inline constexpr std::string_view consBlockName = "Cons";
inline constexpr std::string_view iterBlockName = "Iter";
inline constexpr std::string_view loopLeftBlockName = "LoopLeft";
inline constexpr std::string_view mapBlockName = "Map";
inline constexpr std::string_view execBlockName = "Exec";
inline bool isSomeBlockName(std::string_view t) { return t == someBlockName; }
inline bool isLeftBlockName(std::string_view t) { return t == leftBlockName; }
inline bool isRightBlockName(std::string_view t) { return t == rightBlockName; }
inline bool isConsBlockName(std::string_view t) { return t == consBlockName; }
inline bool isIterBlockName(std::string_view t) { return t == iterBlockName; }
inline bool isLoopLeftBlockName(std::string_view t) { return t == loopLeftBlockName; }
inline bool isMapBlockName(std::string_view t) { return t == mapBlockName; }
inline bool isExecBlockName(std::string_view t) { return t == execBlockName; }

}  // namespace tarvek::debugger::core
