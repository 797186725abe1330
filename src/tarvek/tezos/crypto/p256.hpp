// P-256 keys and signatures (p2pk, p2sk, p2sig; tz3 key hashes).
#pragma once

#include <compare>
#include <string>

#include "tarvek/tezos/crypto/util.hpp"

namespace tarvek::tezos::crypto::p256 {

inline constexpr std::size_t p256PublicKeyLengthBytes = 33;
inline constexpr std::size_t p256SignatureLengthBytes = 64;
inline constexpr const auto& p256PublicKeyTag = p256PublicKeyPrefix;
inline constexpr const auto& p256SecretKeyTag = p256SecretKeyPrefix;
inline constexpr const auto& p256SignatureTag = p256SignaturePrefix;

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

Bytes p256PublicKeyToBytes(const PublicKey& k);
CryptoParsed<PublicKey> mkP256PublicKey(ByteView bytes);
Bytes p256SignatureToBytes(const Signature& s);
CryptoParsed<Signature> mkP256Signature(ByteView bytes);
Bytes p256SecretKeyToBytes(const SecretKey& k);
PublicKey toP256PublicKey(const SecretKey& k);
// d = 1 + a uniform draw below n - 1.
SecretKey p256KeyFromGenerator(DeterministicGenerator& g);
SecretKey detP256SecretKey(ByteView seed);
SecretKey randomP256SecretKey();

std::string formatP256PublicKey(const PublicKey& k);
std::string formatP256SecretKey(const SecretKey& k);
std::string formatP256Signature(const Signature& s);
CryptoParsed<PublicKey> parseP256PublicKey(std::string_view text);
// Any payload length; the secret number is used as read.
CryptoParsed<SecretKey> parseP256SecretKey(std::string_view text);
CryptoParsed<Signature> parseP256Signature(std::string_view text);

// Text-builder forms: the text form itself.
inline std::string buildP256PublicKey(const PublicKey& k) { return formatP256PublicKey(k); }
inline std::string buildP256SecretKey(const SecretKey& k) { return formatP256SecretKey(k); }
inline std::string buildP256Signature(const Signature& s) { return formatP256Signature(s); }

// Signs and checks the 32-byte BLAKE2b digest of the message; the nonce is random.
Signature signP256(const SecretKey& k, ByteView message);
bool checkP256Signature(const PublicKey& k, const Signature& s, ByteView message);

}  // namespace tarvek::tezos::crypto::p256
