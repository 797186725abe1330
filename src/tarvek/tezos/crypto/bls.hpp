// BLS12-381 keys and signatures, min-pk: G1 public keys (BLpk), G2 signatures (BLsig), BLsk.
#pragma once

#include <blst.h>

#include <compare>
#include <string>

#include "tarvek/tezos/crypto/util.hpp"

namespace tarvek::tezos::crypto::bls {

inline constexpr std::size_t blsPublicKeyLengthBytes = 48;
inline constexpr std::size_t blsSignatureLengthBytes = 96;
// The ciphersuite with message augmentation: the signer's public key goes before the message.
inline constexpr std::string_view blsDst = "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_";

struct PublicKey {
  blst_p1_affine unPublicKey;  // decoded G1 point
  friend bool operator==(const PublicKey& a, const PublicKey& b);
};
struct SecretKey {
  SecretBytes32 unSecretKey;  // the scalar, little-endian
  friend bool operator==(const SecretKey&, const SecretKey&) = default;
};
struct Signature {
  blst_p2_affine unSignature;  // decoded G2 point
  friend bool operator==(const Signature& a, const Signature& b);
};

void showsPrec(std::string& out, int prec, const PublicKey& k);
void showsPrec(std::string& out, int prec, const SecretKey& k);
void showsPrec(std::string& out, int prec, const Signature& s);

// Fails with the expected length, not the one found.
CryptoParsed<Bytes> checkBlsLength(std::size_t expected, std::string_view what, ByteView bytes);

Bytes publicKeyToBytesBls(const PublicKey& k);
Bytes signatureToBytesBls(const Signature& s);
CryptoParsed<PublicKey> publicKeyFromBytesBls(ByteView bytes);
CryptoParsed<Signature> signatureFromBytesBls(ByteView bytes);
inline CryptoParsed<PublicKey> mkBlsPublicKey(ByteView bytes) { return publicKeyFromBytesBls(bytes); }
inline CryptoParsed<Signature> mkBlsSignature(ByteView bytes) { return signatureFromBytesBls(bytes); }

CryptoParsed<PublicKey> parsePublicKeyBls(std::string_view text);
CryptoParsed<Signature> parseSignatureBls(std::string_view text);
CryptoParsed<SecretKey> parseSecretKeyBls(std::string_view text);
std::string formatPublicKeyBls(const PublicKey& k);
std::string formatSignatureBls(const Signature& s);
std::string formatSecretKeyBls(const SecretKey& k);

PublicKey toPublicBls(const SecretKey& k);
// The secret key of 32 bytes of key material (IETF KeyGen, empty key info).
SecretKey blsKeyFromMaterial(ByteView ikm);
// 32 generator bytes are the key material.
SecretKey blsKeyFromGenerator(DeterministicGenerator& g);
SecretKey detBlsSecretKey(ByteView seed);
SecretKey randomBlsSecretKey();

// Signs and verifies the message itself, augmented with the signer's compressed public key.
Signature signBls(const SecretKey& k, ByteView message);
bool verifyBls(const PublicKey& k, const Signature& s, ByteView message);

}  // namespace tarvek::tezos::crypto::bls
