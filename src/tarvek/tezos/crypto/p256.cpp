/*
 * Binds the shared curve and ECDSA helpers to P-256 and gives its keys and signatures their byte,
 * text and debug forms. Parsing text strips the Base58Check prefix and builds the value from the
 * bytes that remain; formatting puts the prefix back in front of the byte form. Seeded and random
 * key generation both end in p256KeyFromGenerator. Signing and checking hash the message with
 * BLAKE2b first, so the two must keep using the same digest.
 */
#include "tarvek/tezos/crypto/p256.hpp"

#include <sodium.h>

#include "tarvek/tezos/crypto/ec_backend.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::tezos::crypto::p256 {

const EcCurve& curve() { return p256Curve(); }

std::strong_ordering operator<=>(const PublicKey& a, const PublicKey& b) {
  return p256PublicKeyToBytes(a) <=> p256PublicKeyToBytes(b);
}

void showsPrec(std::string& out, int prec, const PublicKey& k) {
  util::showRecord(out, prec, "PublicKey", util::field("unPublicKey", k.unPublicKey));
}

// The key parameter is unnamed because the secret is not read here: a fixed mark is written
// instead, in parentheses when prec is 11 or more.
void showsPrec(std::string& out, int prec, const SecretKey&) {
  util::showParen(out, prec >= 11, [&] { out += "SecretKey {unSecretKey = <scrubbed-bytes>}"; });
}

void showsPrec(std::string& out, int prec, const Signature& s) {
  util::showRecord(out, prec, "Signature", util::field("unSignature", s.unSignature));
}

Bytes p256PublicKeyToBytes(const PublicKey& k) { return publicKeyToBytes_(curve(), k.unPublicKey); }

CryptoParsed<PublicKey> mkP256PublicKey(ByteView bytes) {
  auto k = publicKeyFromBytes_(curve(), bytes);
  if (!k) return util::makeUnexpected(k.error());
  return PublicKey{std::move(k).value()};
}

Bytes p256SignatureToBytes(const Signature& s) { return ecdsaSignatureToBytes(curve(), s.unSignature); }

CryptoParsed<Signature> mkP256Signature(ByteView bytes) {
  auto s = ecdsaSignatureFromBytes(curve(), bytes);
  if (!s) return util::makeUnexpected(s.error());
  return Signature{std::move(s).value()};
}

Bytes p256SecretKeyToBytes(const SecretKey& k) { return ecdsaSecretToBytes(k.unSecretKey); }

PublicKey toP256PublicKey(const SecretKey& k) {
  return PublicKey{EcdsaPublicKey{k.unSecretKey.curve, k.unSecretKey.q}};
}

SecretKey p256KeyFromGenerator(DeterministicGenerator& g) {
  // The draw lies in 0 to n - 2, so adding 1 gives 1 to n - 1. Zero, whose public point would be
  // the point at infinity, cannot come up.
  mpz_class d = g.uniformBelow(curve().n - 1) + 1;
  return SecretKey{EcdsaKeyPair{&curve(), multiplyGenerator(curve(), d), d}};
}

SecretKey detP256SecretKey(ByteView seed) {
  return deterministic(seed, [](DeterministicGenerator& g) { return p256KeyFromGenerator(g); });
}

SecretKey randomP256SecretKey() {
  DeterministicGenerator g(randomGeneratorSeed());
  return p256KeyFromGenerator(g);
}

std::string formatP256PublicKey(const PublicKey& k) {
  return formatWithPrefix(p256PublicKeyPrefix, p256PublicKeyToBytes(k));
}

std::string formatP256SecretKey(const SecretKey& k) {
  Bytes payload = concatBytes(p256SecretKeyPrefix, p256SecretKeyToBytes(k));
  std::string text = encodeBase58Check(payload);
  // Clears the raw secret once the text is made. The returned string still encodes the secret, so
  // the caller has to guard it.
  sodium_memzero(payload.data(), payload.size());
  return text;
}

std::string formatP256Signature(const Signature& s) {
  return formatWithPrefix(p256SignaturePrefix, p256SignatureToBytes(s));
}

CryptoParsed<PublicKey> parseP256PublicKey(std::string_view text) {
  return parseWithPrefix(p256PublicKeyPrefix, [](const Bytes& b) { return mkP256PublicKey(b); }, text);
}

CryptoParsed<SecretKey> parseP256SecretKey(std::string_view text) {
  auto rest = decodeBase58CheckWithPrefix(p256SecretKeyPrefix, text);
  if (!rest) return util::makeUnexpected(cryptoParseErrorOfB58(rest.error()));
  // The key pair must be built before the wipe below, because it is read from these bytes.
  SecretKey k{keyPairFromSecretBytes(curve(), *rest)};
  sodium_memzero(rest->data(), rest->size());
  return k;
}

CryptoParsed<Signature> parseP256Signature(std::string_view text) {
  return parseWithPrefix(p256SignaturePrefix, [](const Bytes& b) { return mkP256Signature(b); }, text);
}

Signature signP256(const SecretKey& k, ByteView message) {
  return Signature{detail::ecdsaSign(k.unSecretKey, blake2b(message))};
}

bool checkP256Signature(const PublicKey& k, const Signature& s, ByteView message) {
  return detail::ecdsaVerify(k.unPublicKey, s.unSignature, blake2b(message));
}

}  // namespace tarvek::tezos::crypto::p256
