// PACK and UNPACK, and the origination hash: typed values through their untyped form and the
// Micheline binary encoding.

#include "tarvek/michelson/interpret/ops.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson {

std::vector<std::uint8_t> packTypedValue(const Value&) {
  util::internalError("packTypedValue: the untyping of typed values is not available");
}

ValueP unpackTypedValue(T, const std::vector<std::uint8_t>&) {
  util::internalError("unpackTypedValue: value typechecking is not available");
}

namespace interp {

OperationHash originationOperationHash(tezos::Mutez, const std::optional<tezos::crypto::KeyHash>&,
                                       const typed::Contract&, const Value&) {
  util::internalError("originationOperationHash: the untyping of typed values is not available");
}

}  // namespace interp

}  // namespace tarvek::michelson
