/*
 * Builds, prints, encodes and uses Ed25519 keys and signatures on top of libsodium. Text goes
 * through Base58Check with a prefix for each kind, and the decoded bytes then pass a length check
 * before they become a typed value. A secret key is kept as its 32-byte seed and expanded afresh
 * for each public key derivation or signature. Signing and checking both hash the message with
 * blake2b first, so the two must stay in step. Temporary buffers that hold seeds or secret keys
 * are wiped after use.
 */
#include "tarvek/tezos/crypto/ed25519.hpp"

#include <sodium.h>

#include <algorithm>

#include "tarvek/util/show.hpp"

namespace tarvek::tezos::crypto::ed25519 {

namespace {

// Prints the record with its constructor name repeated inside the field, as in PublicKey
// {unPublicKey = PublicKey ...}. Parentheses are added from precedence 11 up, where the value
// stands as an argument.
template <std::size_t N>
void showWrapped(std::string& out, int prec, std::string_view record, std::string_view field,
                 std::string_view inner, const std::array<std::uint8_t, N>& bytes) {
  util::showParen(out, prec >= 11, [&] {
    out += record;
    out += " {";
    out += field;
    out += " = ";
    out += inner;
    out += ' ';
    showBytesLit(out, ByteView(bytes.data(), bytes.size()));
    out += '}';
  });
}

}  // namespace

void showsPrec(std::string& out, int prec, const PublicKey& k) {
  showWrapped(out, prec, "PublicKey", "unPublicKey", "PublicKey", k.unPublicKey);
}

// The key parameter has no name because the output is a fixed placeholder; no key bytes reach the
// string.
void showsPrec(std::string& out, int prec, const SecretKey&) {
  util::showParen(out, prec >= 11,
                  [&] { out += "SecretKey {unSecretKey = SecretKey <scrubbed-bytes>}"; });
}

void showsPrec(std::string& out, int prec, const Signature& s) {
  showWrapped(out, prec, "Signature", "unSignature", "Signature", s.unSignature);
}

Bytes ed25519PublicKeyToBytes(const PublicKey& k) { return Bytes(k.unPublicKey.begin(), k.unPublicKey.end()); }

Bytes ed25519SignatureToBytes(const Signature& s) { return Bytes(s.unSignature.begin(), s.unSignature.end()); }

// Checks the length only. Bytes that are no valid curve point are still accepted here and show up
// as a failed signature check.
CryptoParsed<PublicKey> mkEd25519PublicKey(ByteView bytes) {
  if (bytes.size() != 32)
    return util::makeUnexpected(CryptoParseError(CryptoParseCryptoError{CryptoError::PublicKeySizeInvalid}));
  PublicKey k;
  std::copy(bytes.begin(), bytes.end(), k.unPublicKey.begin());
  return k;
}

CryptoParsed<Signature> mkEd25519Signature(ByteView bytes) {
  if (bytes.size() != 64)
    return util::makeUnexpected(
        CryptoParseError(CryptoParseCryptoError{CryptoError::SecretKeyStructureInvalid}));
  Signature s;
  std::copy(bytes.begin(), bytes.end(), s.unSignature.begin());
  return s;
}

CryptoParsed<SecretKey> mkEd25519SecretKey(ByteView bytes) {
  if (bytes.size() != 32)
    return util::makeUnexpected(
        CryptoParseError(CryptoParseCryptoError{CryptoError::SecretKeyStructureInvalid}));
  return SecretKey{SecretBytes32(bytes)};
}

std::string formatEd25519PublicKey(const PublicKey& k) {
  return formatWithPrefix(ed25519PublicKeyPrefix, ByteView(k.unPublicKey.data(), 32));
}

// Assembles the payload here so that the buffer holding prefix and key can be wiped once encoded.
// The returned text still contains the secret, and wiping it is left to the caller.
std::string formatEd25519SecretKey(const SecretKey& k) {
  Bytes payload = concatBytes(ed25519SecretKeyPrefix, k.unSecretKey.view());
  std::string text = encodeBase58Check(payload);
  sodium_memzero(payload.data(), payload.size());
  return text;
}

std::string formatEd25519Signature(const Signature& s) {
  return formatWithPrefix(ed25519SignaturePrefix, ByteView(s.unSignature.data(), 64));
}

CryptoParsed<PublicKey> parseEd25519PublicKey(std::string_view text) {
  return parseWithPrefix(ed25519PublicKeyPrefix, [](const Bytes& b) { return mkEd25519PublicKey(b); }, text);
}

// Does the decoding steps itself so that it can wipe the decoded bytes.
CryptoParsed<SecretKey> parseEd25519SecretKey(std::string_view text) {
  auto rest = decodeBase58CheckWithPrefix(ed25519SecretKeyPrefix, text);
  if (!rest) return util::makeUnexpected(cryptoParseErrorOfB58(rest.error()));
  auto key = mkEd25519SecretKey(*rest);
  // Runs after the key has been built from these bytes, and also when the length check failed,
  // since that error is returned only afterwards.
  sodium_memzero(rest->data(), rest->size());
  return key;
}

CryptoParsed<Signature> parseEd25519Signature(std::string_view text) {
  return parseWithPrefix(ed25519SignaturePrefix, [](const Bytes& b) { return mkEd25519Signature(b); }, text);
}

namespace {

// libsodium's 64-byte signing key: the seed followed by the public key.
struct ExpandedKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  // The pair is derived from the seed each time, so the public half always matches the secret.
  explicit ExpandedKey(const SecretKey& k) {
    ensureSodium();
    crypto_sign_seed_keypair(pk, sk, k.unSecretKey.data());
  }
  // Wipes sk on every way out of the scope; pk is public and needs no wiping.
  ~ExpandedKey() { sodium_memzero(sk, sizeof sk); }
};

}  // namespace

PublicKey toEd25519PublicKey(const SecretKey& k) {
  ExpandedKey e(k);
  PublicKey p;
  std::copy(std::begin(e.pk), std::end(e.pk), p.unPublicKey.begin());
  return p;
}

// Advances the generator by 32 bytes, so a second call on the same generator draws the bytes that
// follow.
SecretKey ed25519KeyFromGenerator(DeterministicGenerator& g) {
  Bytes b = g.draw(32);
  SecretKey k{SecretBytes32(b)};
  sodium_memzero(b.data(), b.size());
  return k;
}

// The same seed leads to the same key, but the key is what the generator draws, not the seed
// itself.
SecretKey detEd25519SecretKey(ByteView seed) { return deterministic(seed, ed25519KeyFromGenerator); }

SecretKey randomEd25519SecretKey() {
  ensureSodium();
  std::uint8_t seed[32];
  randombytes_buf(seed, sizeof seed);
  SecretKey k = detEd25519SecretKey(ByteView(seed, 32));
  sodium_memzero(seed, sizeof seed);
  return k;
}

// Ed25519 needs no random nonce, so the same key and message give the same signature.
Signature signEd25519(const SecretKey& k, ByteView message) {
  Bytes digest = blake2b(message);
  ExpandedKey e(k);
  Signature s;
  // The length output is null because a detached signature has a fixed size of 64 bytes.
  crypto_sign_detached(s.unSignature.data(), nullptr, digest.data(), digest.size(), e.sk);
  return s;
}

bool checkEd25519Signature(const PublicKey& k, const Signature& s, ByteView message) {
  ensureSodium();
  Bytes digest = blake2b(message);
  // libsodium returns 0 for a valid signature and -1 otherwise, hence the comparison with 0.
  return crypto_sign_verify_detached(s.unSignature.data(), digest.data(), digest.size(),
                                     k.unPublicKey.data()) == 0;
}

}  // namespace tarvek::tezos::crypto::ed25519
