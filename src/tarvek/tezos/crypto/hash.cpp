/*
 * Computes the digests through three libraries: libsodium for BLAKE2b and SHA-2, OpenSSL for
 * SHA3-256 and Crypto++ for Keccak-256. Each call is one-shot and returns a new buffer of the
 * digest's size. Also holds the one-time libsodium initialisation used by the key code.
 */
#include "tarvek/tezos/crypto/hash.hpp"

#include <cryptopp/keccak.h>
#include <sodium.h>

#include <memory>
#include <stdexcept>

#include "tarvek/tezos/crypto/libcrypto.hpp"

namespace tarvek::tezos::crypto {

void ensureSodium() {
  // sodium_init returns 0 the first time, 1 if already initialised and -1 on failure. The outcome
  // is remembered, so after a failure every later call throws too.
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw std::runtime_error("libsodium failed to initialise");
}

namespace {

Bytes blake2bOf(ByteView input, std::size_t length) {
  Bytes out(length);
  // The null key with length 0 selects unkeyed hashing.
  crypto_generichash(out.data(), out.size(), input.data(), input.size(), nullptr, 0);
  return out;
}

}  // namespace

Bytes blake2b160(ByteView input) { return blake2bOf(input, 20); }

Bytes blake2b(ByteView input) { return blake2bOf(input, 32); }

Bytes sha256(ByteView input) {
  Bytes out(crypto_hash_sha256_BYTES);
  crypto_hash_sha256(out.data(), input.data(), input.size());
  return out;
}

Bytes sha512(ByteView input) {
  Bytes out(crypto_hash_sha512_BYTES);
  crypto_hash_sha512(out.data(), input.data(), input.size());
  return out;
}

Bytes sha3(ByteView input) {
  const LibCrypto& ssl = libCrypto();
  // The context is freed through the pointer from the loaded table, on the throwing path as well.
  std::unique_ptr<EVP_MD_CTX, decltype(ssl.EVP_MD_CTX_free)> ctx(ssl.EVP_MD_CTX_new(), ssl.EVP_MD_CTX_free);
  Bytes out(32);
  unsigned int len = 0;
  if (!ctx || ssl.EVP_DigestInit_ex(ctx.get(), ssl.EVP_sha3_256(), nullptr) != 1 ||
      ssl.EVP_DigestUpdate(ctx.get(), input.data(), input.size()) != 1 ||
      ssl.EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 || len != out.size())
    throw std::runtime_error("SHA3-256 failed");
  return out;
}

Bytes keccak(ByteView input) {
  CryptoPP::Keccak_256 h;
  Bytes out(h.DigestSize());
  h.CalculateDigest(out.data(), input.data(), input.size());
  return out;
}

}  // namespace tarvek::tezos::crypto
