#pragma once
// The plain instruction families of the interpreter, split by file.

#include "tarvek/michelson/interpret/machine.hpp"

namespace tarvek::michelson::interp {

// Environment, crypto, operations, tickets, chests and the unsupported instructions.
bool evalChain(const Instr& i, Stack& s, OpContext& ctx);

// Fails the step for a value too deeply nested to convert (PACK, an origination hash).
bool failNestedTooDeeply(const Instr& i, OpContext& ctx);

// UNPACK: the value, or nothing for any failure (no failure text is built).
ValueP unpackOrNone(T t, std::span<const std::uint8_t> bytes);

// The hash of an origination (balance, delegate, code, storage).
OperationHash originationOperationHash(tezos::Mutez balance,
                                       const std::optional<tezos::crypto::KeyHash>& delegate,
                                       const typed::Contract& contract, const Value& storage);

}  // namespace tarvek::michelson::interp
