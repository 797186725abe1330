/*
 * Implements BLS keys and signatures on top of blst, with public keys in G1 and signatures in G2.
 * Text is decoded to prefix-free bytes, length-checked, then expanded to affine points; formatting
 * runs the other way through the compressed form. Secret keys are held as 32 little-endian bytes
 * and turned into a blst scalar only while in use, with the working copies wiped afterwards.
 * Signing and verifying share one domain tag and mix the signer's compressed public key into the
 * hash, so both sides must change together.
 */
#include "tarvek/tezos/crypto/bls.hpp"

#include <sodium.h>

#include <cstring>

#include "tarvek/util/show.hpp"

namespace tarvek::tezos::crypto::bls {

namespace {

// The view aliases the object's own memory, so it must not outlive `v`.
template <class T>
ByteView rawOf(const T& v) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(&v), sizeof v);
}

template <class T>
void showPoint(std::string& out, int prec, std::string_view record, std::string_view field,
               std::string_view inner, std::string_view label, const T& point) {
  // Precedence 11 is that of a constructor argument, so the record gets parentheses there and none
  // at 0 to 10.
  util::showParen(out, prec >= 11, [&] {
    out += record;
    out += " {";
    out += field;
    out += " = ";
    out += inner;
    out += " (";
    out += label;
    out += ' ';
    showBytesLit(out, rawOf(point));
    out += ")}";
  });
}

CryptoParseError blstFailure(BLST_ERROR e) { return CryptoParseBLSTError{blstErrorOf(static_cast<int>(e))}; }

const std::uint8_t* dstData() { return reinterpret_cast<const std::uint8_t*>(blsDst.data()); }

}  // namespace

// Comparing memory works because blst keeps affine coordinates as fully reduced limbs with no
// padding, so equal points have equal bytes.
bool operator==(const PublicKey& a, const PublicKey& b) {
  return std::memcmp(&a.unPublicKey, &b.unPublicKey, sizeof a.unPublicKey) == 0;
}

bool operator==(const Signature& a, const Signature& b) {
  return std::memcmp(&a.unSignature, &b.unSignature, sizeof a.unSignature) == 0;
}

void showsPrec(std::string& out, int prec, const PublicKey& k) {
  showPoint(out, prec, "PublicKey", "unPublicKey", "PublicKey", "P1Affine", k.unPublicKey);
}

void showsPrec(std::string& out, int prec, const SecretKey&) {
  util::showParen(out, prec >= 11,
                  [&] { out += "SecretKey {unSecretKey = SecretKey (Scalar <scrubbed-bytes>)}"; });
}

void showsPrec(std::string& out, int prec, const Signature& s) {
  showPoint(out, prec, "Signature", "unSignature", "Signature", "P2Affine", s.unSignature);
}

// The blst decompressors take a bare pointer and read a fixed number of bytes, so this test must
// come first. The error reports the expected length, not the one received.
CryptoParsed<Bytes> checkBlsLength(std::size_t expected, std::string_view what, ByteView bytes) {
  if (bytes.size() != expected)
    return util::makeUnexpected(CryptoParseError(
        CryptoParseUnexpectedLength{std::string(what), static_cast<std::int64_t>(expected)}));
  return Bytes(bytes.begin(), bytes.end());
}

// An x coordinate has 381 bits, so 48 bytes (384 bits) leave three spare bits for flags, including
// the sign of y.
Bytes publicKeyToBytesBls(const PublicKey& k) {
  Bytes out(48);
  blst_p1_affine_compress(out.data(), &k.unPublicKey);
  return out;
}

// The x coordinate in G2 is a pair of 48-byte field elements, hence 96 bytes.
Bytes signatureToBytesBls(const Signature& s) {
  Bytes out(96);
  blst_p2_affine_compress(out.data(), &s.unSignature);
  return out;
}

CryptoParsed<PublicKey> publicKeyFromBytesBls(ByteView bytes) {
  auto checked = checkBlsLength(48, "public key", bytes);
  if (!checked) return util::makeUnexpected(checked.error());
  PublicKey k;
  BLST_ERROR e = blst_p1_uncompress(&k.unPublicKey, checked->data());
  if (e != BLST_SUCCESS) return util::makeUnexpected(blstFailure(e));
  return k;
}

CryptoParsed<Signature> signatureFromBytesBls(ByteView bytes) {
  auto checked = checkBlsLength(96, "signature", bytes);
  if (!checked) return util::makeUnexpected(checked.error());
  Signature s;
  BLST_ERROR e = blst_p2_uncompress(&s.unSignature, checked->data());
  if (e != BLST_SUCCESS) return util::makeUnexpected(blstFailure(e));
  return s;
}

CryptoParsed<PublicKey> parsePublicKeyBls(std::string_view text) {
  return parseWithPrefix(blsPublicKeyPrefix, [](const Bytes& b) { return publicKeyFromBytesBls(b); }, text);
}

CryptoParsed<Signature> parseSignatureBls(std::string_view text) {
  return parseWithPrefix(blsSignaturePrefix, [](const Bytes& b) { return signatureFromBytesBls(b); }, text);
}

// Decodes by hand instead of through parseWithPrefix so that the decoded buffer can be wiped on
// both the good and the wrong-length path.
CryptoParsed<SecretKey> parseSecretKeyBls(std::string_view text) {
  auto rest = decodeBase58CheckWithPrefix(blsSecretKeyPrefix, text);
  if (!rest) return util::makeUnexpected(cryptoParseErrorOfB58(rest.error()));
  // Starts as the length error and is replaced only when exactly 32 bytes follow the prefix.
  CryptoParsed<SecretKey> result = util::makeUnexpected(CryptoParseError(CryptoParseUnexpectedLength{"secret key", 32}));
  if (rest->size() == 32) {
    blst_scalar scalar;
    blst_scalar_from_lendian(&scalar, rest->data());
    result = SecretKey{SecretBytes32(rawOf(scalar))};
    sodium_memzero(&scalar, sizeof scalar);
  }
  sodium_memzero(rest->data(), rest->size());
  return result;
}

std::string formatPublicKeyBls(const PublicKey& k) {
  return formatWithPrefix(blsPublicKeyPrefix, publicKeyToBytesBls(k));
}

std::string formatSignatureBls(const Signature& s) {
  return formatWithPrefix(blsSignaturePrefix, signatureToBytesBls(s));
}

// Only the intermediate payload is wiped; the returned text still contains the secret and is the
// caller's to protect.
std::string formatSecretKeyBls(const SecretKey& k) {
  Bytes payload = concatBytes(blsSecretKeyPrefix, k.unSecretKey.view());
  std::string text = encodeBase58Check(payload);
  sodium_memzero(payload.data(), payload.size());
  return text;
}

namespace {

// Ties the scalar's lifetime to a scope, so the destructor wipes it on every way out, exceptions
// included.
struct Scalar {
  blst_scalar s;
  explicit Scalar(const SecretKey& k) { blst_scalar_from_lendian(&s, k.unSecretKey.data()); }
  ~Scalar() { sodium_memzero(&s, sizeof s); }
};

}  // namespace

PublicKey toPublicBls(const SecretKey& k) {
  Scalar sc(k);
  blst_p1 p;
  blst_sk_to_pk_in_g1(&p, &sc.s);
  PublicKey out;
  blst_p1_to_affine(&out.unPublicKey, &p);
  return out;
}

// blst's key derivation needs at least 32 bytes of input material; the generator path below draws
// exactly that.
SecretKey blsKeyFromMaterial(ByteView ikm) {
  blst_scalar sc;
  blst_keygen(&sc, ikm.data(), ikm.size(), nullptr, 0);
  std::uint8_t le[32];
  blst_lendian_from_scalar(le, &sc);
  SecretKey k{SecretBytes32(ByteView(le, 32))};
  sodium_memzero(le, sizeof le);
  sodium_memzero(&sc, sizeof sc);
  return k;
}

SecretKey blsKeyFromGenerator(DeterministicGenerator& g) {
  Bytes ikm = g.draw(32);
  SecretKey k = blsKeyFromMaterial(ikm);
  sodium_memzero(ikm.data(), ikm.size());
  return k;
}

SecretKey detBlsSecretKey(ByteView seed) { return deterministic(seed, blsKeyFromGenerator); }

// libsodium must be initialised before its random source is used. The random seed then takes the
// same path as a fixed one.
SecretKey randomBlsSecretKey() {
  ensureSodium();
  std::uint8_t seed[32];
  randombytes_buf(seed, sizeof seed);
  SecretKey k = detBlsSecretKey(ByteView(seed, 32));
  sodium_memzero(seed, sizeof seed);
  return k;
}

Signature signBls(const SecretKey& k, ByteView message) {
  Bytes pk = publicKeyToBytesBls(toPublicBls(k));
  blst_p2 hash;
  // The public key goes in as the augmentation, hashed ahead of the message, so equal messages
  // under different keys hash to different points.
  blst_hash_to_g2(&hash, message.data(), message.size(), dstData(), blsDst.size(), pk.data(), pk.size());
  Scalar sc(k);
  blst_p2 sig;
  blst_sign_pk_in_g1(&sig, &hash, &sc.s);
  Signature out;
  blst_p2_to_affine(&out.unSignature, &sig);
  return out;
}

bool verifyBls(const PublicKey& k, const Signature& s, ByteView message) {
  Bytes pk = publicKeyToBytesBls(k);
  // `true` selects hash-to-curve rather than the encode variant, matching blst_hash_to_g2 in
  // signBls. Any result other than BLST_SUCCESS, malformed points included, counts as a failed
  // check.
  return blst_core_verify_pk_in_g1(&k.unPublicKey, &s.unSignature, true, message.data(), message.size(),
                                   dstData(), blsDst.size(), pk.data(), pk.size()) == BLST_SUCCESS;
}

}  // namespace tarvek::tezos::crypto::bls
