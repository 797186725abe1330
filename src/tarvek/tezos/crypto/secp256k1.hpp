// Secp256k1 keys and signatures (sppk, spsk, spsig1; tz2 key hashes).
#pragma once

#include <compare>
#include <string>

#include "tarvek/tezos/crypto/util.hpp"

namespace tarvek::tezos::crypto::secp256k1 {

inline constexpr std::size_t secp256k1PublicKeyLengthBytes = 33;
inline constexpr std::size_t secp256k1SignatureLengthBytes = 64;
inline constexpr const auto& secp256k1PublicKeyTag = secp256k1PublicKeyPrefix;
inline constexpr const auto& secp256k1SecretKeyTag = secp256k1SecretKeyPrefix;
inline constexpr const auto& secp256k1SignatureTag = secp256k1SignaturePrefix;

const EcCurve& curve();

struct PublicKey {
  EcdsaPublicKey unPublicKey;
  friend bool operator==(const PublicKey&, const PublicKey&) = default;
  // By the compressed form.
  friend std::strong_ordering operator<=>(const PublicKey& a, const PublicKey& b);
};
struct SecretKey {
  EcdsaKeyPair unSecretKey;
  friend bool operator==(const SecretKey&, const SecretKey&) = default;
};
struct Signature {
  EcdsaSignature unSignature;
  friend bool operator==(const Signature&, const Signature&) = default;
};

void showsPrec(std::string& out, int prec, const PublicKey& k);
void showsPrec(std::string& out, int prec, const SecretKey& k);
void showsPrec(std::string& out, int prec, const Signature& s);

Bytes secp256k1PublicKeyToBytes(const PublicKey& k);
CryptoParsed<PublicKey> mkSecp256k1PublicKey(ByteView bytes);
Bytes secp256k1SignatureToBytes(const Signature& s);
CryptoParsed<Signature> mkSecp256k1Signature(ByteView bytes);
Bytes secp256k1SecretKeyToBytes(const SecretKey& k);
PublicKey toSecp256k1PublicKey(const SecretKey& k);
// d = 1 + a uniform draw below n - 1.
SecretKey secp256k1KeyFromGenerator(DeterministicGenerator& g);
SecretKey detSecp256k1SecretKey(ByteView seed);
SecretKey randomSecp256k1SecretKey();

std::string formatSecp256k1PublicKey(const PublicKey& k);
std::string formatSecp256k1SecretKey(const SecretKey& k);
std::string formatSecp256k1Signature(const Signature& s);
CryptoParsed<PublicKey> parseSecp256k1PublicKey(std::string_view text);
// Any payload length; the secret number is used as read.
CryptoParsed<SecretKey> parseSecp256k1SecretKey(std::string_view text);
CryptoParsed<Signature> parseSecp256k1Signature(std::string_view text);

// Text-builder forms: the text form itself.
inline std::string buildSecp256k1PublicKey(const PublicKey& k) { return formatSecp256k1PublicKey(k); }
inline std::string buildSecp256k1SecretKey(const SecretKey& k) { return formatSecp256k1SecretKey(k); }
inline std::string buildSecp256k1Signature(const Signature& s) { return formatSecp256k1Signature(s); }

// Signs and checks the 32-byte BLAKE2b digest of the message; the nonce is random.
Signature signSecp256k1(const SecretKey& k, ByteView message);
bool checkSecp256k1Signature(const PublicKey& k, const Signature& s, ByteView message);

}  // namespace tarvek::tezos::crypto::secp256k1
