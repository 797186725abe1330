#pragma once
// Bounds on what outside input can drive: every size, depth and budget that a contract, a value,
// a file or a client message can make grow is capped by a named constant here. A bound that is
// hit is an answer the user sees (an error response, a parse or type error, a run failure), never
// an internal error, a hang or an exit.

#include <cstddef>
#include <cstdint>

namespace tarvek::util::limits {

// --- Texts built from values and types (messages, output events, variables) ---

// --- Run budgets (defaults; settable in the launch's contractEnv) ---

// --- Recording of a debugged run ---

// --- Adapter input: frames and files ---

// The largest message body a client may announce; a larger frame is refused unread, so a
// careless Content-Length cannot make the reader buffer without end.
inline constexpr std::uint64_t kMaxFrameBytes = std::uint64_t{256} << 20;

// The largest contract file the adapter reads; far above any real contract, well below what
// would strain the machine's memory once parsed.
inline constexpr std::uint64_t kMaxContractFileBytes = std::uint64_t{64} << 20;

// How long a terminate, a disconnect or the end of input waits behind a run in progress before
// the run is stopped: short enough that a long run stops at once for a person, long enough that
// a session written whole to the adapter's input still sees its short runs complete.
inline constexpr std::int64_t kRunInterruptGraceMs = 250;

// --- Nesting depth of recursive readers and walks ---

}  // namespace tarvek::util::limits
