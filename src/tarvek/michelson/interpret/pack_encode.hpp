#pragma once
// The packed form written straight from typed values, and read straight back for the common
// data types. Both give exactly what the general path gives (typed value, hashable untyped form,
// Micheline expression, bytes, and back through the value typechecker), without the two
// intermediate trees.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tarvek/michelson/typed/value.hpp"

namespace tarvek::michelson::interp {

// Appends the Micheline bytes of the value's hashable untyped form (no 0x05 in front).
// The same internal errors as untyping: operations, types holding operations, too deep nesting.
void encodePackedValue(std::vector<std::uint8_t>& out, const typed::Value& v);
// The same, stopping once `out` holds more than `limit` bytes: false then (and `out` is left
// partly written), so the work stays proportional to the limit whatever the value shares.
bool encodePackedValueWithin(std::vector<std::uint8_t>& out, const typed::Value& v, std::size_t limit);

// Reads packed bytes (0x05 first) as a value of `t` when `t` is built from int, nat, mutez,
// string, bytes, bool and unit with pair, or, option and list (no list directly in a list), and
// the bytes are in the form PACK writes. Null when the type or the bytes are outside that: the
// general reader then decides, so a value found here is the one it would find.
typed::ValueP decodePackedSimple(typed::T t, std::span<const std::uint8_t> bytes);

}  // namespace tarvek::michelson::interp
