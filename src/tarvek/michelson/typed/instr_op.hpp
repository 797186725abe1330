#pragma once
// The 121 typed instruction ops (instr.def) and the per-op data the table gives.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvek::michelson::typed {

enum class InstrOp : std::uint8_t {
#define OP(Id, Name, Keyword, Anns, Class) Id,
#include "tarvek/michelson/typed/instr.def"
};

inline constexpr std::size_t instrOpCount = 121;

// "WithLoc" .. "AnnEMIT" (AnnCONCAT_ is "AnnCONCAT'").
std::string_view instrOpName(InstrOp op);
// The untyped keyword the op untypes to; "" for the wrappers.
std::string_view instrOpKeyword(InstrOp op);
// The annotation list shape, head first: 'T' type, 'V' variable, 'F' field, 'N' notes;
// "*" for a plain list of annotations of any tag, "" for no list.
std::string_view instrOpAnnShape(InstrOp op);
// The plain name (the name without its "Ann" prefix) for the 97 annotated ops, else "".
std::string_view instrOpPlainName(InstrOp op);

}  // namespace tarvek::michelson::typed
