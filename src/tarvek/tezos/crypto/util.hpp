// Base58check with the chain's type prefixes, and the shared parse error of keys, signatures and
// hashes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <gmpxx.h>

#include "tarvek/tezos/crypto/hash.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::tezos::crypto {

using util::Expected;

// ---- prefixes of the base58check texts ----

template <std::size_t N>
using Prefix = std::array<std::uint8_t, N>;

inline constexpr Prefix<3> ed25519PublicKeyHashPrefix{0x06, 0xa1, 0x9f};    // tz1
inline constexpr Prefix<3> secp256k1PublicKeyHashPrefix{0x06, 0xa1, 0xa1};  // tz2
inline constexpr Prefix<3> p256PublicKeyHashPrefix{0x06, 0xa1, 0xa4};       // tz3
inline constexpr Prefix<3> blsPublicKeyHashPrefix{0x06, 0xa1, 0xa6};        // tz4
inline constexpr Prefix<3> contractHashPrefix{0x02, 0x5a, 0x79};            // KT1
inline constexpr Prefix<3> smartRollupHashPrefix{0x06, 0x7c, 0x75};         // sr1
inline constexpr Prefix<4> txRollupPrefix{0x01, 0x80, 0x78, 0x1f};          // txr1, refused
inline constexpr Prefix<3> genericSignaturePrefix{0x04, 0x82, 0x2b};        // sig
inline constexpr Prefix<5> ed25519SignaturePrefix{0x09, 0xf5, 0xcd, 0x86, 0x12};    // edsig
inline constexpr Prefix<4> ed25519PublicKeyPrefix{0x0d, 0x0f, 0x25, 0xd9};          // edpk
inline constexpr Prefix<4> ed25519SecretKeyPrefix{0x0d, 0x0f, 0x3a, 0x07};          // edsk
inline constexpr Prefix<5> secp256k1SignaturePrefix{0x0d, 0x73, 0x65, 0x13, 0x3f};  // spsig1
inline constexpr Prefix<4> secp256k1PublicKeyPrefix{0x03, 0xfe, 0xe2, 0x56};        // sppk
inline constexpr Prefix<4> secp256k1SecretKeyPrefix{0x11, 0xa2, 0xe0, 0xc9};        // spsk
inline constexpr Prefix<4> p256SignaturePrefix{0x36, 0xf0, 0x2c, 0x34};             // p2sig
inline constexpr Prefix<4> p256PublicKeyPrefix{0x03, 0xb2, 0x8b, 0x7f};             // p2pk
inline constexpr Prefix<4> p256SecretKeyPrefix{0x10, 0x51, 0xee, 0xbd};             // p2sk
inline constexpr Prefix<4> blsSignaturePrefix{0x28, 0xab, 0x40, 0xcf};              // BLsig
inline constexpr Prefix<4> blsPublicKeyPrefix{0x06, 0x95, 0x87, 0xcc};              // BLpk
inline constexpr Prefix<4> blsSecretKeyPrefix{0x03, 0x96, 0xc0, 0x28};              // BLsk

// ---- base58 and base58check ----

// Plain base58 (Bitcoin alphabet, each leading zero byte as "1").
std::string encodeBase58(ByteView bytes);
// Nothing when a character is outside the alphabet.
std::optional<Bytes> decodeBase58(std::string_view text);

// Base58 of the payload followed by the first 4 bytes of sha256(sha256(payload)).
std::string encodeBase58Check(ByteView payload);
// The payload (its prefix still in front) when the text is base58 with a matching checksum.
std::optional<Bytes> decodeBase58Check(std::string_view text);

// The failure of decoding with an expected prefix.
struct B58CheckWithPrefixWrongPrefix {
  Bytes bytes;  // what stood where the prefix was expected
  friend bool operator==(const B58CheckWithPrefixWrongPrefix&,
                         const B58CheckWithPrefixWrongPrefix&) = default;
};
struct B58CheckWithPrefixWrongEncoding {
  friend bool operator==(const B58CheckWithPrefixWrongEncoding&,
                         const B58CheckWithPrefixWrongEncoding&) = default;
};
using B58CheckWithPrefixError =
    std::variant<B58CheckWithPrefixWrongPrefix, B58CheckWithPrefixWrongEncoding>;

void showsPrec(std::string& out, int prec, const B58CheckWithPrefixWrongPrefix& e);
void showsPrec(std::string& out, int prec, const B58CheckWithPrefixWrongEncoding& e);
void showsPrec(std::string& out, int prec, const B58CheckWithPrefixError& e);

// Checks the checksum first, then the prefix; the rest may have any length.
Expected<Bytes, B58CheckWithPrefixError> decodeBase58CheckWithPrefix(ByteView prefix,
                                                                     std::string_view text);
inline Expected<Bytes, B58CheckWithPrefixError> decodePrefixedBase58Check(ByteView prefix,
                                                                          std::string_view text) {
  return decodeBase58CheckWithPrefix(prefix, text);
}

// encodeBase58Check of the prefix followed by the bytes.
std::string formatWithPrefix(ByteView prefix, ByteView bytes);

// ---- parse errors ----

// The error codes of the cryptographic primitives, by their names.
enum class CryptoError {
  KeySizeInvalid,
  IvSizeInvalid,
  SeedSizeInvalid,
  AEADModeNotSupported,
  SecretKeySizeInvalid,
  SecretKeyStructureInvalid,
  PublicKeySizeInvalid,
  SharedSecretSizeInvalid,
  EcScalarOutOfBounds,
  PointSizeInvalid,
  PointFormatInvalid,
  PointFormatUnsupported,
  PointCoordinatesInvalid,
  ScalarMultiplicationInvalid,
  MacKeyInvalid,
  AuthenticationTagSizeInvalid,
  PrimeSizeInvalid,
  SaltTooSmall,
  OutputLengthTooSmall,
  OutputLengthTooBig,
};
std::string_view cryptoErrorName(CryptoError e);  // "CryptoError_KeySizeInvalid", ...

// The result codes of the BLS12-381 library, in its order.
enum class BlstError {
  BlstSuccess,
  BlstBadEncoding,
  BlstPointNotOnCurve,
  BlstPointNotInGroup,
  BlstAggrTypeMismatch,
  BlstVerifyFail,
  BlstPkIsInfinity,
  BlstBadScalar,
};
std::string_view blstErrorName(BlstError e);
// Maps a raw blst result code (BLST_ERROR) in range; others become BlstBadEncoding.
BlstError blstErrorOf(int code);

struct CryptoParseWrongBase58Check {
  friend bool operator==(const CryptoParseWrongBase58Check&,
                         const CryptoParseWrongBase58Check&) = default;
};
struct CryptoParseWrongTag {
  Bytes bytes;
  friend bool operator==(const CryptoParseWrongTag&, const CryptoParseWrongTag&) = default;
};
struct CryptoParseUnsupportedTag {
  std::string name;
  Bytes bytes;
  friend bool operator==(const CryptoParseUnsupportedTag&,
                         const CryptoParseUnsupportedTag&) = default;
};
struct CryptoParseCryptoError {
  CryptoError error;
  friend bool operator==(const CryptoParseCryptoError&, const CryptoParseCryptoError&) = default;
};
struct CryptoParseBLSTError {
  BlstError error;
  friend bool operator==(const CryptoParseBLSTError&, const CryptoParseBLSTError&) = default;
};
struct CryptoParseUnexpectedLength {
  std::string name;
  std::int64_t length;
  friend bool operator==(const CryptoParseUnexpectedLength&,
                         const CryptoParseUnexpectedLength&) = default;
};
struct CryptoParseBinaryError {
  std::string message;
  friend bool operator==(const CryptoParseBinaryError&, const CryptoParseBinaryError&) = default;
};
using CryptoParseError =
    std::variant<CryptoParseWrongBase58Check, CryptoParseWrongTag, CryptoParseUnsupportedTag,
                 CryptoParseCryptoError, CryptoParseBLSTError, CryptoParseUnexpectedLength,
                 CryptoParseBinaryError>;

void showsPrecCryptoParseError(std::string& out, int prec, const CryptoParseError& e);
void showsPrec(std::string& out, int prec, const CryptoParseError& e);
// The document: pieces joined by spaces, without break points.
util::Doc renderCryptoParseError(const CryptoParseError& e);
util::Doc toDoc(util::RenderContext, const CryptoParseError& e);
inline bool isPrintable(const CryptoParseError&) { return true; }
// The display text: the document laid out at width 80, so always one line.
std::string buildCryptoParseError(const CryptoParseError& e);

CryptoParseError cryptoParseErrorOfB58(const B58CheckWithPrefixError& e);

template <class T>
using CryptoParsed = Expected<T, CryptoParseError>;

// Decodes with the expected prefix and hands the rest to the payload reader.
template <class F>
auto parseWithPrefix(ByteView prefix, F&& reader, std::string_view text)
    -> decltype(reader(std::declval<const Bytes&>())) {
  auto rest = decodeBase58CheckWithPrefix(prefix, text);
  if (!rest) return util::makeUnexpected(cryptoParseErrorOfB58(rest.error()));
  return reader(rest.value());
}

// The first success of the alternatives, tried in order; the last failure when all fail.
template <class T, class E, class F, class... Fs>
Expected<T, E> firstSuccess(F&& first, Fs&&... rest) {
  Expected<T, E> r = first();
  if constexpr (sizeof...(Fs) > 0) {
    if (!r) return firstSuccess<T, E>(std::forward<Fs>(rest)...);
  }
  return r;
}

// ---- elliptic-curve byte forms (secp256k1, P-256) ----

// A prime-field Weierstrass curve y^2 = x^3 + a*x + b.
struct EcCurve {
  std::string_view name;
  mpz_class p, a, b, n, gx, gy;
  unsigned sizeBits;
};
const EcCurve& secp256k1Curve();
const EcCurve& p256Curve();
// Bytes of one coordinate or scalar: the size in bits divided by 8.
inline std::size_t curveBytes(const EcCurve& c) { return c.sizeBits / 8; }

struct EcPoint {
  bool infinity = false;
  mpz_class x, y;
  friend bool operator==(const EcPoint& a, const EcPoint& b) {
    return a.infinity == b.infinity && (a.infinity || (a.x == b.x && a.y == b.y));
  }
};
void showsPrec(std::string& out, int prec, const EcPoint& p);

struct EcdsaPublicKey {
  const EcCurve* curve;
  EcPoint q;
  friend bool operator==(const EcdsaPublicKey& a, const EcdsaPublicKey& b) {
    return a.curve == b.curve && a.q == b.q;
  }
};
struct EcdsaSignature {
  mpz_class r, s;
  friend bool operator==(const EcdsaSignature& a, const EcdsaSignature& b) {
    return a.r == b.r && a.s == b.s;
  }
};
struct EcdsaKeyPair {
  const EcCurve* curve;
  EcPoint q;
  mpz_class d;
  friend bool operator==(const EcdsaKeyPair& a, const EcdsaKeyPair& b) {
    return a.curve == b.curve && a.q == b.q && a.d == b.d;
  }
};
void showsPrec(std::string& out, int prec, const EcdsaPublicKey& k);
void showsPrec(std::string& out, int prec, const EcdsaSignature& s);

// Unsigned big-endian integers.
mpz_class integerFromBytes(ByteView bytes);
// Exactly n bytes, zero-padded on the left; InternalError when it does not fit.
Bytes integerToBytes(std::size_t n, const mpz_class& v);

// The compressed point: 0x02/0x03 by the parity of y, then x in n bytes.
Bytes publicKeyToBytes_(const EcCurve& curve, const EcdsaPublicKey& key);
// Reads n + 1 bytes; only the lowest bit of the first byte counts, x is taken unreduced.
CryptoParsed<EcdsaPublicKey> publicKeyFromBytes_(const EcCurve& curve, ByteView bytes);
inline CryptoParsed<EcdsaPublicKey> decodeCompressedPoint(const EcCurve& curve, ByteView bytes) {
  return publicKeyFromBytes_(curve, bytes);
}
inline CryptoParsed<EcdsaPublicKey> decompressPublicKey(const EcCurve& curve, ByteView bytes) {
  return publicKeyFromBytes_(curve, bytes);
}

// r then s, n bytes each.
Bytes ecdsaSignatureToBytes(const EcCurve& curve, const EcdsaSignature& sig);
CryptoParsed<EcdsaSignature> ecdsaSignatureFromBytes(const EcCurve& curve, ByteView bytes);
Bytes ecdsaSecretToBytes(const EcdsaKeyPair& pair);
inline std::size_t publicKeyLengthBytes(const EcCurve& c) { return curveBytes(c) + 1; }
inline std::size_t signatureLengthBytes(const EcCurve& c) { return curveBytes(c) * 2; }

// The base point times d (any size, 0 included).
EcdsaKeyPair keyPairFromSecretBytes(const EcCurve& curve, ByteView secret);
EcPoint multiplyGenerator(const EcCurve& curve, const mpz_class& d);

// ---- secret bytes ----

// 32 secret bytes, zeroed when released and compared in constant time.
class SecretBytes32 {
public:
  SecretBytes32() { bytes_.fill(0); }
  explicit SecretBytes32(ByteView b);
  SecretBytes32(const SecretBytes32& o) : bytes_(o.bytes_) {}
  SecretBytes32& operator=(const SecretBytes32& o) {
    bytes_ = o.bytes_;
    return *this;
  }
  ~SecretBytes32();
  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t* data() { return bytes_.data(); }
  static constexpr std::size_t size() { return 32; }
  ByteView view() const { return ByteView(bytes_.data(), bytes_.size()); }
  friend bool operator==(const SecretBytes32& a, const SecretBytes32& b);

private:
  std::array<std::uint8_t, 32> bytes_;
};

// ---- deterministic generation ----

// A ChaCha20 keystream keyed by 40 seed bytes (32 of key, 8 of nonce).
class DeterministicGenerator {
public:
  explicit DeterministicGenerator(const std::array<std::uint8_t, 40>& seed);
  DeterministicGenerator(const DeterministicGenerator&) = delete;
  DeterministicGenerator& operator=(const DeterministicGenerator&) = delete;
  ~DeterministicGenerator();
  Bytes draw(std::size_t n);
  // Uniform in [0, bound) by rejection of the top bits; bound > 0.
  mpz_class uniformBelow(const mpz_class& bound);

private:
  std::array<std::uint8_t, 40> seed_;
  std::uint64_t block_ = 0;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t used_ = 64;
};

// The seed read as a big-endian number modulo 2^320, written as 40 bytes: its last 40 bytes,
// left-padded with zeros.
std::array<std::uint8_t, 40> generatorSeed(ByteView seed);

// Runs a step on a generator freshly seeded from the seed; the final state is dropped.
template <class F>
auto deterministic(ByteView seed, F&& step) {
  DeterministicGenerator g(generatorSeed(seed));
  return step(g);
}
// A runner that applies steps to the same freshly seeded generator each time.
inline auto seededRandom(ByteView seed) {
  return [s = generatorSeed(seed)](auto&& step) {
    DeterministicGenerator g(s);
    return step(g);
  };
}
// A generator seeded from libsodium's random bytes.
std::array<std::uint8_t, 40> randomGeneratorSeed();

// ---- small byte helpers ----

Bytes concatBytes(ByteView a, ByteView b);
// Two lowercase hexadecimal digits per byte.
std::string hexOf(ByteView bytes);
// A quoted debug-text literal of the bytes, one character per byte.
void showBytesLit(std::string& out, ByteView bytes);
// Bytes shown as a quoted literal inside the debug-text helpers.
struct ShowBytes {
  ByteView bytes;
};
inline void showsPrec(std::string& out, int, const ShowBytes& b) { showBytesLit(out, b.bytes); }

}  // namespace tarvek::tezos::crypto
