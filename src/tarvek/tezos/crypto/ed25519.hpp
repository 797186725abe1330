// Ed25519 keys and signatures (edpk, edsk, edsig; tz1 key hashes).
#pragma once

#include <array>
#include <compare>
#include <string>

#include "tarvek/tezos/crypto/util.hpp"

namespace tarvek::tezos::crypto::ed25519 {

inline constexpr std::size_t ed25519PublicKeyLengthBytes = 32;
inline constexpr std::size_t ed25519SignatureLengthBytes = 64;
// The three tags are references, so they name the same prefix objects that the format and parse
// functions use, with no second copy to keep in step.
inline constexpr const auto& ed25519PublicKeyTag = ed25519PublicKeyPrefix;
inline constexpr const auto& ed25519SecretKeyTag = ed25519SecretKeyPrefix;
inline constexpr const auto& ed25519SignatureTag = ed25519SignaturePrefix;

// Comparison goes byte by byte from the front, which gives a total order and lets keys serve in
// sorted containers. The order has no cryptographic meaning.
struct PublicKey {
  std::array<std::uint8_t, 32> unPublicKey;
  friend bool operator==(const PublicKey&, const PublicKey&) = default;
  friend auto operator<=>(const PublicKey&, const PublicKey&) = default;
};
// Holds the 32-byte seed, not libsodium's 64-byte form. It can be tested for equality but has no
// ordering.
struct SecretKey {
  SecretBytes32 unSecretKey;
  friend bool operator==(const SecretKey&, const SecretKey&) = default;
};
// Equality compares the 64 bytes and says nothing about whether either signature is valid.
struct Signature {
  std::array<std::uint8_t, 64> unSignature;
  friend bool operator==(const Signature&, const Signature&) = default;
};

void showsPrec(std::string& out, int prec, const PublicKey& k);
void showsPrec(std::string& out, int prec, const SecretKey& k);
void showsPrec(std::string& out, int prec, const Signature& s);

// Gives the raw 32 bytes with neither prefix nor checksum; mkEd25519PublicKey turns them back into
// a key.
Bytes ed25519PublicKeyToBytes(const PublicKey& k);
Bytes ed25519SignatureToBytes(const Signature& s);
CryptoParsed<PublicKey> mkEd25519PublicKey(ByteView bytes);
CryptoParsed<Signature> mkEd25519Signature(ByteView bytes);
// Takes exactly 32 bytes, the seed alone; a 64-byte libsodium key is refused with an error value.
CryptoParsed<SecretKey> mkEd25519SecretKey(ByteView bytes);

std::string formatEd25519PublicKey(const PublicKey& k);
std::string formatEd25519SecretKey(const SecretKey& k);
std::string formatEd25519Signature(const Signature& s);
// Each parser undoes the format function of the same kind and expects that kind's prefix, so a
// signature's text does not parse as a key.
CryptoParsed<PublicKey> parseEd25519PublicKey(std::string_view text);
CryptoParsed<SecretKey> parseEd25519SecretKey(std::string_view text);
CryptoParsed<Signature> parseEd25519Signature(std::string_view text);

// Text-builder forms: the text form itself.
inline std::string buildEd25519PublicKey(const PublicKey& k) { return formatEd25519PublicKey(k); }
inline std::string buildEd25519SecretKey(const SecretKey& k) { return formatEd25519SecretKey(k); }
inline std::string buildEd25519Signature(const Signature& s) { return formatEd25519Signature(s); }

PublicKey toEd25519PublicKey(const SecretKey& k);
// 32 generator bytes, unchanged, are the key.
SecretKey ed25519KeyFromGenerator(DeterministicGenerator& g);
SecretKey detEd25519SecretKey(ByteView seed);
// 32 random bytes seed the deterministic derivation.
SecretKey randomEd25519SecretKey();
// Signs and checks the 32-byte BLAKE2b digest of the message.
Signature signEd25519(const SecretKey& k, ByteView message);
// Takes the original message, not its digest, since the hashing happens inside.
bool checkEd25519Signature(const PublicKey& k, const Signature& s, ByteView message);

}  // namespace tarvek::tezos::crypto::ed25519
