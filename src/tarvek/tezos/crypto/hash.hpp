// The six digest functions: every digest outside BLS12-381 and timelock code goes through these.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarvek::tezos::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// BLAKE2b with a 20-byte digest (a parameter of the hash, not a truncation).
Bytes blake2b160(ByteView input);
// BLAKE2b with a 32-byte digest.
Bytes blake2b(ByteView input);
Bytes sha256(ByteView input);
Bytes sha512(ByteView input);
// SHA3-256 (FIPS 202).
Bytes sha3(ByteView input);
// Keccak-256 with the original Keccak padding.
Bytes keccak(ByteView input);

// Makes sure libsodium is initialised; cheap after the first call.
void ensureSodium();

}  // namespace tarvek::tezos::crypto
