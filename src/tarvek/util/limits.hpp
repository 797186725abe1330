#pragma once
// Bounds on what outside input can drive: every size, depth and budget that a contract, a value,
// a file or a client message can make grow is capped by a named constant here. A bound that is
// hit is an answer the user sees (an error response, a parse or type error, a run failure), never
// an internal error, a hang or an exit.

#include <cstddef>
#include <cstdint>

namespace tarvek::util::limits {

// --- Texts built from values and types (messages, output events, variables) ---

// Mark left where a bounded text stops short.
inline constexpr const char* kElision = "\u2026";
// Bytes of any one text built from a value or a type for a message, an output event or a
// variable; the building stops there (a shared value can stand for far more text than memory).
inline constexpr std::size_t kMaxShownText = std::size_t{1} << 20;
// Bytes of a value or an instruction quoted in a type error; a longer one shows its start and
// the elision, so the reason written after it stays in view.
inline constexpr std::size_t kMaxQuotedCodeText = 2048;
// Type-variable names written out in an expected `pair 'a1 ... 'an` text; a longer comb shows its
// first names, the elision and the last name, so a huge count costs nothing to describe.
inline constexpr std::uint64_t kPairTypeTextNames = 16;

// --- Run budgets (defaults; settable in the launch's contractEnv) ---

// The largest step budget a launch may set: the budget is one machine word.
inline constexpr std::uint64_t kMaxInstrLimit = ~std::uint64_t{0};
// Bytes of one string, bytes value or integer an instruction may build ("maxValueBytes").
inline constexpr std::uint64_t kDefaultMaxValueBytes = std::uint64_t{16} << 20;
// Bytes of strings, bytes values and integers a whole run may build ("maxRunBytes"); a recorded
// run keeps every value it built, so this bounds what it holds.
inline constexpr std::uint64_t kDefaultMaxRunBytes = std::uint64_t{1} << 30;

// --- Recording of a debugged run ---

// The memory a recorded run may take by default (settable as contractEnv's recordingLimit, in
// bytes): the run fails at the step that passes it.
inline constexpr std::uint64_t kDefaultRecordingLimit = std::uint64_t{2} << 30;

// --- Adapter input: frames and files ---

// The largest message body a client may announce; a larger frame is refused unread, so a
// careless Content-Length cannot make the reader buffer without end.
inline constexpr std::uint64_t kMaxFrameBytes = std::uint64_t{256} << 20;

// The largest contract file the adapter reads; far above any real contract, well below what
// would strain the machine's memory once parsed.
inline constexpr std::uint64_t kMaxContractFileBytes = std::uint64_t{64} << 20;

// How long a terminate, a disconnect or a closed output waits behind a run in progress before
// the run is stopped: short enough that a long run stops at once for a person, long enough that
// a session written whole to the adapter's input still sees its short runs complete.
inline constexpr std::int64_t kRunInterruptGraceMs = 250;

// --- Nesting depth of recursive readers and walks ---

// Types, values and instructions read from JSON (the chain-state file) nested together; the
// JSON text itself nests at most util::kMaxJsonDepth levels, about three per level here.
inline constexpr std::size_t kMaxJsonReaderNesting = 4000;
// Levels of a typed value turned back into its untyped form (for PACK, an origination hash or
// display), and of lambdas inside lambdas among them (APPLY nests them in a loop), within an
// ordinary 8 MiB thread stack.
inline constexpr std::size_t kMaxUntypeNesting = 10000;
inline constexpr std::size_t kMaxUntypeLambdaNesting = 1000;

}  // namespace tarvek::util::limits
