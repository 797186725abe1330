// The chain's keys, signatures and hashes, independent of the curve.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvek/tezos/crypto/bls.hpp"
#include "tarvek/tezos/crypto/ed25519.hpp"
#include "tarvek/tezos/crypto/p256.hpp"
#include "tarvek/tezos/crypto/secp256k1.hpp"
#include "tarvek/tezos/crypto/util.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"

namespace tarvek::tezos::crypto {

// ---- key types ----

enum class KeyType : std::uint8_t { KeyTypeEd25519, KeyTypeSecp256k1, KeyTypeP256, KeyTypeBLS };
using enum KeyType;

inline constexpr KeyType allKeyTypes[] = {KeyTypeEd25519, KeyTypeSecp256k1, KeyTypeP256, KeyTypeBLS};

std::string_view keyTypeName(KeyType t);
void showsPrec(std::string& out, int prec, KeyType t);

// Enumeration; the failures raise InternalError with the fixed messages.
int fromEnum(KeyType t);
KeyType toEnumKeyType(std::int64_t n);
KeyType succ(KeyType t);
KeyType pred(KeyType t);
inline constexpr KeyType minBoundKeyType = KeyTypeEd25519;
inline constexpr KeyType maxBoundKeyType = KeyTypeBLS;
std::vector<KeyType> enumFrom(KeyType from);
std::vector<KeyType> enumFromTo(KeyType from, KeyType to);
// A step of 0 repeats without end; here the list is cut at `limit` elements.
std::vector<KeyType> enumFromThen(KeyType from, KeyType then, std::size_t limit = 64);
std::vector<KeyType> enumFromThenTo(KeyType from, KeyType then, KeyType to,
                                    std::size_t limit = 64);

// The tag byte of a curve in packed forms: its index.
inline std::uint8_t keyTypeTag(KeyType t) { return static_cast<std::uint8_t>(t); }

// ---- hashes ----

struct HashKey {
  KeyType keyType;
  friend auto operator<=>(const HashKey&, const HashKey&) = default;
};
struct HashContract {
  friend auto operator<=>(const HashContract&, const HashContract&) = default;
};
struct HashSR {
  friend auto operator<=>(const HashSR&, const HashSR&) = default;
};
using HashTag = std::variant<HashKey, HashContract, HashSR>;

void showsPrec(std::string& out, int prec, const HashKey& t);
void showsPrec(std::string& out, int prec, const HashContract& t);
void showsPrec(std::string& out, int prec, const HashSR& t);
void showsPrec(std::string& out, int prec, const HashTag& t);

enum class HashKind { HashKindPublicKey, HashKindContract, HashKindSmartRollup };
HashKind hashKindOf(const HashTag& t);

// A tagged digest; 20 bytes wherever the system makes or reads one.
struct Hash {
  HashTag hTag;
  Bytes hBytes;
  friend bool operator==(const Hash&, const Hash&) = default;
  friend std::strong_ordering operator<=>(const Hash& a, const Hash& b);
};
// The kind is carried by the tag at run time.
using KeyHash = Hash;
using ContractHash = Hash;
using SmartRollupHash = Hash;

void showsPrec(std::string& out, int prec, const Hash& h);

// The tags a hash of each kind may carry, in trial order.
const std::vector<HashTag>& allHashTags(HashKind kind);
const std::vector<HashTag>& keyHashTags();

ByteView hashTagPrefix(const HashTag& tag);
// Base58check of the tag's prefix and the bytes; no length test.
std::string formatHash(const Hash& h);
inline std::string buildHash(const Hash& h) { return formatHash(h); }

// Entity names used in length errors and binary labels.
inline constexpr std::string_view hashEntityName = "KeyHash";
inline constexpr std::string_view keyHashEntityName = "key_hash";

// Reads a hash whose tag is one of `tags`, tried in order; the last failure wins.
CryptoParsed<Hash> parseHash(const std::vector<HashTag>& tags, std::string_view text);
inline CryptoParsed<KeyHash> parseKeyHash(std::string_view text) {
  return parseHash(keyHashTags(), text);
}
// Reads a hash of whichever kind its prefix names; txr1 is refused.
CryptoParsed<Hash> parseAnyHash(std::string_view text);

// The packed key hash: the curve's tag byte, then 20 bytes. The outer failure is the binary
// reader's message (input ran out); an unknown tag is a CryptoParseWrongTag value.
Expected<CryptoParsed<KeyHash>, std::string> getKeyHash(ByteView input, std::size_t& pos);
CryptoParsed<KeyHash> keyHashFromRawBytes(ByteView bytes);

// ---- public keys ----

struct PublicKeyEd25519 {
  ed25519::PublicKey key;
  friend bool operator==(const PublicKeyEd25519&, const PublicKeyEd25519&) = default;
  friend auto operator<=>(const PublicKeyEd25519&, const PublicKeyEd25519&) = default;
};
struct PublicKeySecp256k1 {
  secp256k1::PublicKey key;
  friend bool operator==(const PublicKeySecp256k1&, const PublicKeySecp256k1&) = default;
  friend auto operator<=>(const PublicKeySecp256k1&, const PublicKeySecp256k1&) = default;
};
struct PublicKeyP256 {
  p256::PublicKey key;
  friend bool operator==(const PublicKeyP256&, const PublicKeyP256&) = default;
  friend auto operator<=>(const PublicKeyP256&, const PublicKeyP256&) = default;
};
struct PublicKeyBLS {
  bls::PublicKey key;
  friend bool operator==(const PublicKeyBLS&, const PublicKeyBLS&) = default;
  // By the 48-byte compressed form.
  friend std::strong_ordering operator<=>(const PublicKeyBLS& a, const PublicKeyBLS& b);
};
// Ordered by curve first, then by the key's byte form.
using PublicKey = std::variant<PublicKeyEd25519, PublicKeySecp256k1, PublicKeyP256, PublicKeyBLS>;

void showsPrec(std::string& out, int prec, const PublicKey& k);

KeyType keyTypeOfPublicKey(const PublicKey& k);
// The curve's own encoding: 32, 33, 33 or 48 bytes.
Bytes publicKeyToBytes(const PublicKey& k);
KeyHash hashKey(const PublicKey& k);
std::string formatPublicKey(const PublicKey& k);
inline std::string buildPublicKey(const PublicKey& k) { return formatPublicKey(k); }
// Tries edpk, sppk, p2pk, BLpk; the last failure wins.
CryptoParsed<PublicKey> parsePublicKey(std::string_view text);

// The raw form of a key of the given curve.
CryptoParsed<PublicKey> publicKeyFromCurveBytes(KeyType t, ByteView bytes);
// The packed form: the curve's tag byte, then the raw form. The failure is the reader's message.
Expected<PublicKey, std::string> getPublicKey(ByteView input, std::size_t& pos);
Expected<PublicKey, std::string> publicKeyFromRawBytes(ByteView bytes);
// "key Ed25519", "key Secp256k1", "key P256", "key BLS".
std::string_view keyTypeLabel(KeyType t);
inline std::string buildKeyType(KeyType t) { return std::string(keyTypeLabel(t)); }

// ---- secret keys ----

struct SecretKeyEd25519 {
  ed25519::SecretKey key;
  friend bool operator==(const SecretKeyEd25519&, const SecretKeyEd25519&) = default;
};
struct SecretKeySecp256k1 {
  secp256k1::SecretKey key;
  friend bool operator==(const SecretKeySecp256k1&, const SecretKeySecp256k1&) = default;
};
struct SecretKeyP256 {
  p256::SecretKey key;
  friend bool operator==(const SecretKeyP256&, const SecretKeyP256&) = default;
};
struct SecretKeyBLS {
  bls::SecretKey key;
  friend bool operator==(const SecretKeyBLS&, const SecretKeyBLS&) = default;
};
using SecretKey = std::variant<SecretKeyEd25519, SecretKeySecp256k1, SecretKeyP256, SecretKeyBLS>;

// Never shows key material.
void showsPrec(std::string& out, int prec, const SecretKey& k);

inline constexpr std::string_view unencryptedPrefix = "unencrypted:";
// "unencrypted:" and the curve's secret-key text.
std::string formatSecretKey(const SecretKey& k);
inline std::string buildSecretKey(const SecretKey& k) { return formatSecretKey(k); }
// An optional "unencrypted:" marker, then edsk, spsk, p2sk or BLsk.
CryptoParsed<SecretKey> parseSecretKey(std::string_view text);
PublicKey toPublic(const SecretKey& k);
inline PublicKey derivePublicKey(const SecretKey& k) { return toPublic(k); }
// The key of the curve that the seed determines, the same in every run.
SecretKey secretKeyFromSeed(KeyType t, ByteView seed);
// The curve is the seed's last byte modulo 4 (Ed25519 for the empty seed).
SecretKey seededSecretKey(ByteView seed);

// ---- signatures ----

struct SignatureEd25519 {
  ed25519::Signature sig;
};
struct SignatureSecp256k1 {
  secp256k1::Signature sig;
};
struct SignatureP256 {
  p256::Signature sig;
};
struct SignatureBLS {
  bls::Signature sig;
};
// Raw bytes of a signature whose curve is not stated.
struct SignatureGeneric {
  Bytes bytes;
};
using SignatureVariant =
    std::variant<SignatureEd25519, SignatureSecp256k1, SignatureP256, SignatureBLS, SignatureGeneric>;

// A generic signature equals a typed one with the same raw bytes; the order is by raw bytes alone.
struct Signature : SignatureVariant {
  using SignatureVariant::SignatureVariant;
  friend bool operator==(const Signature& a, const Signature& b);
  friend std::strong_ordering operator<=>(const Signature& a, const Signature& b);
};

void showsPrec(std::string& out, int prec, const Signature& s);

// 64 bytes for Ed25519, secp256k1 and P-256, 96 for BLS, the held bytes for generic ones.
Bytes signatureToBytes(const Signature& s);
std::string formatSignature(const Signature& s);
inline std::string buildSignature(const Signature& s) { return formatSignature(s); }
// Tries edsig, spsig1, p2sig, BLsig and the generic sig; the last failure wins.
CryptoParsed<Signature> parseSignature(std::string_view text);

// The common length of Ed25519, secp256k1 and P-256 signatures.
std::size_t signatureLengthBytes();

struct ParseSignatureRawWrongSize {
  Bytes bytes;
  friend bool operator==(const ParseSignatureRawWrongSize&, const ParseSignatureRawWrongSize&) = default;
};
using ParseSignatureRawError = ParseSignatureRawWrongSize;
void showsPrec(std::string& out, int prec, const ParseSignatureRawWrongSize& e);
// "Given raw signature <hex> has invalid length <n>".
std::string buildParseSignatureRawError(const ParseSignatureRawError& e);

// 64 bytes give a generic signature, 96 a decodable BLS signature; anything else nothing.
std::optional<Signature> mkSignature(ByteView bytes);
Expected<Signature, ParseSignatureRawError> parseSignatureRaw(ByteView bytes);

// ---- checking and signing ----

// CHECK_SIGNATURE: a key accepts only signatures of its own curve; a generic signature is
// taken as one of the key's curve (never BLS).
bool checkSignature(const PublicKey& key, const Signature& sig, ByteView message);
// The secp256k1 and P-256 nonces are drawn from libsodium's generator.
Signature sign(const SecretKey& key, ByteView message);

// The display text of a parse error, as JSON and command-line readers report it.
inline std::string cryptoParseErrorText(const CryptoParseError& e) { return buildCryptoParseError(e); }

// ---- JSON and command-line forms ----

// A JSON string holding the text form; lists are arrays; hashes key objects by their text.
util::Json toJSONHash(const Hash& h);
void toEncodingHash(std::string& out, const Hash& h);
util::Json toJSONHashList(const std::vector<Hash>& hs);
void toEncodingHashList(std::string& out, const std::vector<Hash>& hs);
inline std::string toJSONKeyHash(const Hash& h) { return formatHash(h); }

// A JSON string read by parseHash; a parse failure carries the error's display text.
util::Decoded<Hash> parseJSONHash(const std::vector<HashTag>& tags, const util::JsonCursor& c);
util::Decoded<std::vector<Hash>> parseJSONListHash(const std::vector<HashTag>& tags, const util::JsonCursor& c);
// An object key; the failure is the message alone.
Expected<Hash, std::string> fromJSONKeyHash(const std::vector<HashTag>& tags, std::string_view text);
Expected<Hash, std::string> readHashArgument(const std::vector<HashTag>& tags, std::string_view arg);
inline constexpr std::string_view hashMetavar = "KEY_HASH";

util::Json toJSONPublicKey(const PublicKey& k);
void toEncodingPublicKey(std::string& out, const PublicKey& k);
util::Json toJSONPublicKeyList(const std::vector<PublicKey>& ks);
void toEncodingPublicKeyList(std::string& out, const std::vector<PublicKey>& ks);
util::Decoded<PublicKey> parseJSONPublicKey(const util::JsonCursor& c);
util::Decoded<std::vector<PublicKey>> parseJSONListPublicKey(const util::JsonCursor& c);

util::Json toJSONSignature(const Signature& s);
void toEncodingSignature(std::string& out, const Signature& s);
util::Json toJSONSignatureList(const std::vector<Signature>& ss);
void toEncodingSignatureList(std::string& out, const std::vector<Signature>& ss);
util::Decoded<Signature> parseJSONSignature(const util::JsonCursor& c);
util::Decoded<std::vector<Signature>> parseJSONListSignature(const util::JsonCursor& c);

Expected<SecretKey, std::string> readSecretKeyArgument(std::string_view arg);
inline constexpr std::string_view secretKeyMetavar = "SECRET_KEY";

// ---- the names other modules use for the curve operations ----

inline auto parsePublicKeyEd25519(std::string_view t) { return ed25519::parseEd25519PublicKey(t); }
inline auto parseSecretKeyEd25519(std::string_view t) { return ed25519::parseEd25519SecretKey(t); }
inline auto parseSignatureEd25519(std::string_view t) { return ed25519::parseEd25519Signature(t); }
inline auto parsePublicKeySecp256k1(std::string_view t) { return secp256k1::parseSecp256k1PublicKey(t); }
inline auto parseSecretKeySecp256k1(std::string_view t) { return secp256k1::parseSecp256k1SecretKey(t); }
inline auto parseSignatureSecp256k1(std::string_view t) { return secp256k1::parseSecp256k1Signature(t); }
inline auto parsePublicKeyP256(std::string_view t) { return p256::parseP256PublicKey(t); }
inline auto parseSecretKeyP256(std::string_view t) { return p256::parseP256SecretKey(t); }
inline auto parseSignatureP256(std::string_view t) { return p256::parseP256Signature(t); }
inline Bytes publicKeyToBytesEd25519(const ed25519::PublicKey& k) { return ed25519::ed25519PublicKeyToBytes(k); }
inline std::string formatBlsPublicKey(const bls::PublicKey& k) { return bls::formatPublicKeyBls(k); }
inline std::string formatBlsSecretKey(const bls::SecretKey& k) { return bls::formatSecretKeyBls(k); }
inline std::string formatBlsSignature(const bls::Signature& s) { return bls::formatSignatureBls(s); }
inline Bytes blsSignatureToBytes(const bls::Signature& s) { return bls::signatureToBytesBls(s); }
inline bls::PublicKey blsPublicKey(const bls::SecretKey& k) { return bls::toPublicBls(k); }
inline auto generateEd25519SecretKey(DeterministicGenerator& g) { return ed25519::ed25519KeyFromGenerator(g); }
inline auto generateSecp256k1SecretKey(DeterministicGenerator& g) { return secp256k1::secp256k1KeyFromGenerator(g); }
inline auto generateP256SecretKey(DeterministicGenerator& g) { return p256::p256KeyFromGenerator(g); }
inline auto generateBlsSecretKey(DeterministicGenerator& g) { return bls::blsKeyFromGenerator(g); }
inline auto withSeededGenerator(ByteView seed) { return seededRandom(seed); }
inline std::optional<Signature> signatureFromRawBytes(ByteView b) { return mkSignature(b); }
inline std::optional<Signature> signatureFromBytes(ByteView b) { return mkSignature(b); }
inline CryptoParsed<Signature> parseSignatureText(std::string_view t) { return parseSignature(t); }
inline CryptoParsed<Hash> parseAddressHash(std::string_view t) { return parseAnyHash(t); }
inline CryptoParsed<KeyHash> keyHashFromBytes(ByteView b) { return keyHashFromRawBytes(b); }
inline CryptoParsed<KeyHash> parseKeyHashRaw(ByteView b) { return keyHashFromRawBytes(b); }
inline Expected<CryptoParsed<KeyHash>, std::string> decodeKeyHashRaw(ByteView in, std::size_t& pos) {
  return getKeyHash(in, pos);
}
inline Expected<PublicKey, std::string> publicKeyFromBytes(ByteView b) { return publicKeyFromRawBytes(b); }
inline Expected<PublicKey, std::string> parsePublicKeyRaw(ByteView b) { return publicKeyFromRawBytes(b); }
inline Bytes curvePublicKeyBytes(const PublicKey& k) { return publicKeyToBytes(k); }
inline PublicKey publicKeyOf(const SecretKey& k) { return toPublic(k); }
inline PublicKey publicKeyFromSecret(const SecretKey& k) { return toPublic(k); }
inline SecretKey deriveSecretKey(ByteView seed) { return seededSecretKey(seed); }
inline bool verifySignature(const PublicKey& k, const Signature& s, ByteView m) { return checkSignature(k, s, m); }
inline std::string buildKeyHash(const KeyHash& h) { return formatHash(h); }
inline bool eqHash(const Hash& a, const Hash& b) { return a == b; }
inline void showsPrecHash(std::string& out, int prec, const Hash& h) { showsPrec(out, prec, h); }
inline constexpr std::string_view blsCiphersuite = bls::blsDst;

}  // namespace tarvek::tezos::crypto
