/*
 * Gives secp256k1 keys and signatures their own types on top of the shared ECDSA helpers, which
 * take the curve as an argument or from the key. Values move between three layers: the number or
 * point, its bytes, and Base58Check text with a prefix for each kind. The types are distinct from
 * those of other curves, so a key cannot be passed to the wrong signer by mistake.
 */
#include "tarvek/tezos/crypto/secp256k1.hpp"

#include <sodium.h>

#include "tarvek/tezos/crypto/ec_backend.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::tezos::crypto::secp256k1 {

const EcCurve& curve() { return secp256k1Curve(); }

std::strong_ordering operator<=>(const PublicKey& a, const PublicKey& b) {
  return secp256k1PublicKeyToBytes(a) <=> secp256k1PublicKeyToBytes(b);
}

void showsPrec(std::string& out, int prec, const PublicKey& k) {
  util::showRecord(out, prec, "PublicKey", util::field("unPublicKey", k.unPublicKey));
}

void showsPrec(std::string& out, int prec, const SecretKey&) {
  util::showParen(out, prec >= 11, [&] { out += "SecretKey {unSecretKey = <scrubbed-bytes>}"; });
}

void showsPrec(std::string& out, int prec, const Signature& s) {
  util::showRecord(out, prec, "Signature", util::field("unSignature", s.unSignature));
}

Bytes secp256k1PublicKeyToBytes(const PublicKey& k) { return publicKeyToBytes_(curve(), k.unPublicKey); }

CryptoParsed<PublicKey> mkSecp256k1PublicKey(ByteView bytes) {
  auto k = publicKeyFromBytes_(curve(), bytes);
  // A decoding error goes back to the caller unchanged, and value() below is reached only on
  // success.
  if (!k) return util::makeUnexpected(k.error());
  return PublicKey{std::move(k).value()};
}

Bytes secp256k1SignatureToBytes(const Signature& s) { return ecdsaSignatureToBytes(curve(), s.unSignature); }

CryptoParsed<Signature> mkSecp256k1Signature(ByteView bytes) {
  auto s = ecdsaSignatureFromBytes(curve(), bytes);
  if (!s) return util::makeUnexpected(s.error());
  return Signature{std::move(s).value()};
}

Bytes secp256k1SecretKeyToBytes(const SecretKey& k) { return ecdsaSecretToBytes(k.unSecretKey); }

PublicKey toSecp256k1PublicKey(const SecretKey& k) {
  // Copies the point already stored in the key pair instead of multiplying again, so q must match
  // the secret number d.
  return PublicKey{EcdsaPublicKey{k.unSecretKey.curve, k.unSecretKey.q}};
}

SecretKey secp256k1KeyFromGenerator(DeterministicGenerator& g) {
  // Shifts a draw from 0 to n - 2 up by one, which keeps d within 1 to n - 1.
  mpz_class d = g.uniformBelow(curve().n - 1) + 1;
  return SecretKey{EcdsaKeyPair{&curve(), multiplyGenerator(curve(), d), d}};
}

SecretKey detSecp256k1SecretKey(ByteView seed) {
  // The generator is driven by the seed, so the number of draws made per key is part of the
  // result: an extra draw before d would change the key for a given seed.
  return deterministic(seed, [](DeterministicGenerator& g) { return secp256k1KeyFromGenerator(g); });
}

SecretKey randomSecp256k1SecretKey() {
  DeterministicGenerator g(randomGeneratorSeed());
  return secp256k1KeyFromGenerator(g);
}

std::string formatSecp256k1PublicKey(const PublicKey& k) {
  return formatWithPrefix(secp256k1PublicKeyPrefix, secp256k1PublicKeyToBytes(k));
}

std::string formatSecp256k1SecretKey(const SecretKey& k) {
  Bytes payload = concatBytes(secp256k1SecretKeyPrefix, secp256k1SecretKeyToBytes(k));
  std::string text = encodeBase58Check(payload);
  sodium_memzero(payload.data(), payload.size());
  return text;
}

std::string formatSecp256k1Signature(const Signature& s) {
  return formatWithPrefix(secp256k1SignaturePrefix, secp256k1SignatureToBytes(s));
}

CryptoParsed<PublicKey> parseSecp256k1PublicKey(std::string_view text) {
  return parseWithPrefix(secp256k1PublicKeyPrefix, [](const Bytes& b) { return mkSecp256k1PublicKey(b); }, text);
}

CryptoParsed<SecretKey> parseSecp256k1SecretKey(std::string_view text) {
  // Decoded here and not through parseWithPrefix, so that this function holds the secret bytes
  // itself and can clear them after use.
  auto rest = decodeBase58CheckWithPrefix(secp256k1SecretKeyPrefix, text);
  if (!rest) return util::makeUnexpected(cryptoParseErrorOfB58(rest.error()));
  SecretKey k{keyPairFromSecretBytes(curve(), *rest)};
  sodium_memzero(rest->data(), rest->size());
  return k;
}

CryptoParsed<Signature> parseSecp256k1Signature(std::string_view text) {
  return parseWithPrefix(secp256k1SignaturePrefix, [](const Bytes& b) { return mkSecp256k1Signature(b); }, text);
}

Signature signSecp256k1(const SecretKey& k, ByteView message) {
  // The digest is signed, not the message, and checkSecp256k1Signature must hash in the same way
  // or valid signatures would fail.
  return Signature{detail::ecdsaSign(k.unSecretKey, blake2b(message))};
}

bool checkSecp256k1Signature(const PublicKey& k, const Signature& s, ByteView message) {
  return detail::ecdsaVerify(k.unPublicKey, s.unSignature, blake2b(message));
}

}  // namespace tarvek::tezos::crypto::secp256k1
