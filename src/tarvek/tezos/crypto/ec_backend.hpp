// ECDSA arithmetic of secp256k1 (libsecp256k1) and P-256 (OpenSSL) on already decoded values.
#pragma once

#include "tarvek/tezos/crypto/util.hpp"

namespace tarvek::tezos::crypto::detail {

// SEC 1 verification of (r, s) over a 32-byte digest; false for anything unusable.
bool ecdsaVerify(const EcdsaPublicKey& key, const EcdsaSignature& sig, ByteView digest);
// Signs a 32-byte digest with a fresh random nonce; secp256k1 signatures come out low-s.
EcdsaSignature ecdsaSign(const EcdsaKeyPair& key, ByteView digest);

}  // namespace tarvek::tezos::crypto::detail
