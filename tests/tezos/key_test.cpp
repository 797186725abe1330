// Public and secret keys: byte forms, compressed points, text forms, parse errors and debug text.
#include <gtest/gtest.h>

#include "crypto_test_support.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace key_test {

using namespace tarvek::tezos::crypto;
using crypto_test::bytesOf;
using crypto_test::fromHex;
using tarvek::util::show;
using tarvek::util::showPrec;

// Gives a single error alternative the type CryptoParseError, as EXPECT_EQ needs on both sides.
CryptoParseError err(CryptoParseError e) { return e; }

Bytes x32(const mpz_class& v) { return integerToBytes(32, v); }
// Builds the 33-byte form without checking that x belongs to a point on the curve, so tests can
// also make inputs that must be rejected.
Bytes compressed(std::uint8_t first, const mpz_class& x) { return concatBytes(Bytes{first}, x32(x)); }

TEST(Key, AliceVectors) {
  auto sk = parseSecretKey("unencrypted:edha2PlpRmdihojstSfxe0bcTocLBcb6yF2WLWjdSXeryMxEtWkCxp");
  ASSERT_TRUE(sk);
  PublicKey pk = toPublic(*sk);
  EXPECT_EQ(formatPublicKey(pk), "edpkvGfYw3LyB1UcCahKQk4rF2tvbMUk8GFiTuMjL75uGXrpvKXhjn");
  EXPECT_EQ(formatHash(hashKey(pk)), "tz1VSUr8wwNhLAzempoch5d6hLRiTh8Cjcjb");
  // The "unencrypted:" marker is optional when reading but is written out again by
  // formatSecretKey, so a bare key does not come back as the same text.
  EXPECT_EQ(formatSecretKey(*sk), "unencrypted:edha2PlpRmdihojstSfxe0bcTocLBcb6yF2WLWjdSXeryMxEtWkCxp");
  auto bare = parseSecretKey("edha2PlpRmdihojstSfxe0bcTocLBcb6yF2WLWjdSXeryMxEtWkCxp");
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, *sk);
  // The marker is matched with its exact case. Otherwise it stays part of the text, and the colon
  // is not a Base58 character.
  EXPECT_EQ(parseSecretKey("Unencrypted:edha2PlpRmdihojstSfxe0bcTocLBcb6yF2WLWjdSXeryMxEtWkCxp").error(),
            err(CryptoParseWrongBase58Check{}));
  EXPECT_FALSE(parseSecretKey("unencrypted:"));
}

TEST(Key, CompressedPoints) {
  for (const EcCurve* c : {&secp256k1Curve(), &p256Curve()}) {
    SCOPED_TRACE(c->name);
    // The generator: even y on secp256k1, odd y on P-256.
    bool gOdd = mpz_odd_p(c->gy.get_mpz_t());
    Bytes g = compressed(gOdd ? 0x03 : 0x02, c->gx);
    auto key = publicKeyFromBytes_(*c, g);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->q.y, c->gy);
    EXPECT_EQ(publicKeyToBytes_(*c, *key), g);
    // The other parity gives p - y.
    Bytes flipped = g;
    // Flipping the lowest bit swaps 0x02 and 0x03 and leaves x alone.
    flipped[0] ^= 1;
    auto other = publicKeyFromBytes_(*c, flipped);
    ASSERT_TRUE(other);
    // p is odd, so y and p - y have opposite parity and one bit is enough to choose between them.
    EXPECT_EQ(other->q.y, c->p - c->gy);
    EXPECT_EQ(publicKeyToBytes_(*c, *other), flipped);
    // Only the lowest bit of the first byte counts.
    for (std::uint8_t first : {0x00, 0x04, 0xfe, 0x01, 0x05, 0xff}) {
      Bytes b = g;
      b[0] = first;
      auto k = publicKeyFromBytes_(*c, b);
      ASSERT_TRUE(k);
      // Writing always gives 0x02 or 0x03, so a key read from another first byte does not return
      // its input: 0xfe comes back as 0x02 and 0xff as 0x03.
      EXPECT_EQ(publicKeyToBytes_(*c, *k)[0], (first & 1) ? 0x03 : 0x02);
    }
    // 32 lacks the parity byte, 34 is one too many, and 65 is the length of an uncompressed point,
    // which is not accepted either.
    for (std::size_t n : {0, 32, 34, 65})
      EXPECT_EQ(publicKeyFromBytes_(*c, Bytes(n, 2)).error(),
                err(CryptoParseUnexpectedLength{"public key", static_cast<std::int64_t>(n)}));
  }
  const auto& k1 = secp256k1Curve();
  // On secp256k1 y² = x³ + 7, so x = 0 needs a root of 7, which does not exist modulo p, while x =
  // 1 needs a root of 8, which does.
  EXPECT_EQ(publicKeyFromBytes_(k1, compressed(0x02, 0)).error(), err(CryptoParseBinaryError{"Could not find square root."}));
  EXPECT_TRUE(publicKeyFromBytes_(k1, compressed(0x02, 1)));
  // x = p + 1 is taken unreduced and written back as read.
  auto big = publicKeyFromBytes_(k1, compressed(0x02, k1.p + 1));
  ASSERT_TRUE(big);
  EXPECT_EQ(publicKeyToBytes_(k1, *big), compressed(0x02, k1.p + 1));
  const auto& r1 = p256Curve();
  // P-256 has other coefficients, and the outcome is the reverse of secp256k1: x = 0 gives a point
  // and x = 1 does not.
  EXPECT_TRUE(publicKeyFromBytes_(r1, compressed(0x02, 0)));
  EXPECT_EQ(publicKeyFromBytes_(r1, compressed(0x02, 1)).error(), err(CryptoParseBinaryError{"Could not find square root."}));
}

TEST(Key, EcdsaSignatureAndSecretBytes) {
  for (const EcCurve* c : {&secp256k1Curve(), &p256Curve()}) {
    // Decoding splits the 64 bytes into r and s and does not judge their values, so zeros come
    // through; a successful decode says nothing about whether a signature verifies.
    auto zero = ecdsaSignatureFromBytes(*c, Bytes(64, 0));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->r, 0);
    EXPECT_EQ(ecdsaSignatureToBytes(*c, *zero), Bytes(64, 0));
    for (std::size_t n : {0, 33, 63, 65})
      EXPECT_EQ(ecdsaSignatureFromBytes(*c, Bytes(n, 0)).error(),
                err(CryptoParseUnexpectedLength{"signature", static_cast<std::int64_t>(n)}));
    EXPECT_EQ(publicKeyLengthBytes(*c), 33u);
    EXPECT_EQ(signatureLengthBytes(*c), 64u);
    // With the secret number 1 the public point is the generator itself, which gives a known
    // answer without a test vector.
    auto one = keyPairFromSecretBytes(*c, Bytes{1});
    EXPECT_EQ(one.q.x, c->gx);
    EXPECT_EQ(one.q.y, c->gy);
    // The secret is written back at full width: 31 zero bytes and then 1, though it was read from
    // a single byte.
    Bytes expected(32, 0);
    expected[31] = 1;
    EXPECT_EQ(ecdsaSecretToBytes(one), expected);
    // Secret bytes are read as a big-endian number, so leading zeros change nothing.
    EXPECT_EQ(keyPairFromSecretBytes(*c, Bytes{0, 0, 1}), one);
  }
  // 2^256 is the smallest number that needs a 33rd byte. integerToBytes must throw here, as
  // cutting the value would yield 32 zero bytes.
  EXPECT_THROW(integerToBytes(32, mpz_class(1) << 256), tarvek::util::InternalError);
  // The point at infinity has no x or parity to write, so the writer throws instead of giving
  // bytes that would read back as something else.
  EcdsaPublicKey inf{&secp256k1Curve(), EcPoint{true, 0, 0}};
  try {
    publicKeyToBytes_(secp256k1Curve(), inf);
    FAIL();
  } catch (const tarvek::util::InternalError& e) {
    EXPECT_STREQ(e.what(), "PublicKey somehow contains infinity point");
  }
}

// The secret texts have one common length, so only the public key's length is part of a case.
struct TextCase {
  SecretKey key;
  const char* pkStart;
  std::size_t pkLength;
  const char* skStart;
};

TEST(Key, TextFormsRoundTrip) {
  const TextCase cases[] = {
      {SecretKeyEd25519{*ed25519::mkEd25519SecretKey(Bytes(32, 3))}, "edpk", 54, "edsk"},
      {SecretKeySecp256k1{secp256k1::SecretKey{keyPairFromSecretBytes(secp256k1Curve(), Bytes(32, 3))}}, "sppk", 55, "spsk"},
      {SecretKeyP256{p256::SecretKey{keyPairFromSecretBytes(p256Curve(), Bytes(32, 3))}}, "p2pk", 55, "p2sk"},
      {SecretKeyBLS{bls::blsKeyFromMaterial(Bytes(32, 3))}, "BLpk", 76, "BLsk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pkStart);
    PublicKey pk = toPublic(c.key);
    std::string text = formatPublicKey(pk);
    // Public keys of 32, 33 and 48 bytes give 54, 55 and 76 characters.
    EXPECT_EQ(text.size(), c.pkLength);
    // Searching backwards from position 0 can match only at position 0, so this is a starts-with
    // test.
    EXPECT_EQ(text.rfind(c.pkStart, 0), 0u);
    auto back = parsePublicKey(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, pk);
    std::string skText = formatSecretKey(c.key);
    // 12 is the length of the "unencrypted:" marker, and the 54 characters after it are the key.
    EXPECT_EQ(skText.size(), 12u + 54u);
    EXPECT_EQ(skText.substr(12, 4), c.skStart);
    auto skBack = parseSecretKey(skText);
    ASSERT_TRUE(skBack);
    EXPECT_EQ(*skBack, c.key);
    Hash h = hashKey(pk);
    EXPECT_EQ(h.hTag, HashTag(HashKey{keyTypeOfPublicKey(pk)}));
    // The digest covers the raw key without a curve byte, so the curve is recorded in hTag alone.
    EXPECT_EQ(h.hBytes, blake2b160(publicKeyToBytes(pk)));
    // The packed form: tag byte then raw form.
    auto packed = publicKeyFromRawBytes(concatBytes(Bytes{keyTypeTag(keyTypeOfPublicKey(pk))}, publicKeyToBytes(pk)));
    ASSERT_TRUE(packed);
    EXPECT_EQ(*packed, pk);
  }
}

TEST(Key, ParseErrorsTakeTheLastForm) {
  std::string tz1 = formatHash(Hash{HashKey{KeyTypeEd25519}, Bytes(20, 0xaa)});
  // The forms are tried in turn and the last error wins. The last attempt reads a four-byte
  // prefix, so it reports the three bytes of the tz1 prefix plus the first payload byte, 0xaa.
  EXPECT_EQ(parsePublicKey(tz1).error(), err(CryptoParseWrongTag{fromHex("06a19faa")}));
  std::string shortEd = formatWithPrefix(ed25519PublicKeyPrefix, Bytes(31, 1));
  // The Ed25519 attempt does find the wrong size, but the attempts after it replace that error
  // with a wrong tag. Calling the curve's own parser, as below, keeps the size error.
  EXPECT_EQ(parsePublicKey(shortEd).error(), err(CryptoParseWrongTag{fromHex("0d0f25d9")}));
  EXPECT_EQ(ed25519::parseEd25519PublicKey(shortEd).error(),
            err(CryptoParseCryptoError{CryptoError::PublicKeySizeInvalid}));
  // BLS is the last form tried, so its length error survives. It states the expected 48 bytes, not
  // the 47 received.
  EXPECT_EQ(parsePublicKey(formatWithPrefix(blsPublicKeyPrefix, Bytes(47, 1))).error(),
            err(CryptoParseUnexpectedLength{"public key", 48}));
  // For signatures BLS is not last: the attempt after it looks for a three-byte prefix, so three
  // bytes are reported and the length error is lost.
  EXPECT_EQ(parseSignature(formatWithPrefix(blsSignaturePrefix, Bytes(95, 1))).error(),
            err(CryptoParseWrongTag{fromHex("28ab40")}));
  // A generic signature does not name its curve, and its payload length is not checked at this
  // stage.
  auto generic = parseSignature(formatWithPrefix(genericSignaturePrefix, Bytes(10, 5)));
  ASSERT_TRUE(generic);
  EXPECT_EQ(std::get<SignatureGeneric>(*generic).bytes, Bytes(10, 5));
  // Spaces are not trimmed, and a space is not a Base58 character.
  EXPECT_EQ(parsePublicKey(" " + shortEd).error(), err(CryptoParseWrongBase58Check{}));
  // Curve readers report their own errors.
  EXPECT_EQ(ed25519::parseEd25519Signature(formatWithPrefix(ed25519SignaturePrefix, Bytes(32, 1))).error(),
            err(CryptoParseCryptoError{CryptoError::SecretKeyStructureInvalid}));
  EXPECT_EQ(p256::parseP256PublicKey(formatWithPrefix(p256SignaturePrefix, Bytes(64, 1))).error(),
            err(CryptoParseWrongTag{fromHex("36f02c34")}));
  // The secp256k1 and P-256 readers report the length they received, here 32 where 33 is needed.
  EXPECT_EQ(p256::parseP256PublicKey(formatWithPrefix(p256PublicKeyPrefix, Bytes(32, 1))).error(),
            err(CryptoParseUnexpectedLength{"public key", 32}));
  EXPECT_EQ(secp256k1::parseSecp256k1Signature(formatWithPrefix(secp256k1SignaturePrefix, Bytes(63, 1))).error(),
            err(CryptoParseUnexpectedLength{"signature", 63}));
  // The BLS readers report the length they expect: 33 bytes were given and the error says 32.
  EXPECT_EQ(bls::parseSecretKeyBls(formatWithPrefix(blsSecretKeyPrefix, Bytes(33, 1))).error(),
            err(CryptoParseUnexpectedLength{"secret key", 32}));
  // A short spsk payload is a smaller secret number.
  auto small = secp256k1::parseSecp256k1SecretKey(formatWithPrefix(secp256k1SecretKeyPrefix, Bytes{5}));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->unSecretKey.d, 5);
}

TEST(Key, PackedPublicKeyMessages) {
  EXPECT_EQ(publicKeyFromRawBytes({}).error(), "not enough bytes\nkey tag");
  // The tag is printed in hex without a leading zero, so 0x04 appears as 0x4.
  EXPECT_EQ(publicKeyFromRawBytes(Bytes{0x04, 1}).error(), "Unknown key tag: 0x4");
  EXPECT_EQ(publicKeyFromRawBytes(Bytes{0x00}).error(),
            "Wrong key Ed25519: Cryptographic library reported an error: CryptoError_PublicKeySizeInvalid");
  EXPECT_EQ(publicKeyFromRawBytes(concatBytes(Bytes{0x02}, Bytes(32, 1))).error(),
            "Wrong key P256: Unexpected length of public key: 32");
  // The count in this message is again the expected BLS length, since 47 bytes were supplied.
  EXPECT_EQ(publicKeyFromRawBytes(concatBytes(Bytes{0x03}, Bytes(47, 1))).error(),
            "Wrong key BLS: Unexpected length of public key: 48");
  // The bytes after the tag are taken as the key in full, so one extra byte makes the key too long
  // instead of being left unread.
  EXPECT_EQ(publicKeyFromRawBytes(concatBytes(Bytes{0x00}, Bytes(33, 1))).error(),
            "Wrong key Ed25519: Cryptographic library reported an error: CryptoError_PublicKeySizeInvalid");
  EXPECT_EQ(publicKeyFromRawBytes(concatBytes(Bytes{0x01}, compressed(0x02, 0))).error(),
            "Wrong key Secp256k1: Could not find square root.");
  // publicKeyFromCurveBytes returns the structured error; the "Wrong key" wording is added by
  // publicKeyFromRawBytes.
  auto ed = publicKeyFromCurveBytes(KeyTypeEd25519, Bytes(31, 0));
  EXPECT_EQ(ed.error(), err(CryptoParseCryptoError{CryptoError::PublicKeySizeInvalid}));
}

TEST(Key, BlsDecoding) {
  Bytes inf(48, 0);
  // In the standard compressed encoding the two top bits mark a compressed point and the point at
  // infinity, hence 0xc0, and the remaining bits must be zero.
  inf[0] = 0xc0;
  auto k = bls::publicKeyFromBytesBls(inf);
  ASSERT_TRUE(k);
  EXPECT_EQ(bls::publicKeyToBytesBls(*k), inf);
  Bytes badInf = inf;
  // One stray bit after the infinity mark makes the encoding invalid.
  badInf[47] = 1;
  EXPECT_EQ(bls::publicKeyFromBytesBls(badInf).error(), err(CryptoParseBLSTError{BlstError::BlstBadEncoding}));
  // Without the compression bit, 48 zero bytes are not a compressed point, so they are rejected
  // and not read as infinity.
  EXPECT_EQ(bls::publicKeyFromBytesBls(Bytes(48, 0)).error(), err(CryptoParseBLSTError{BlstError::BlstBadEncoding}));
  // Whatever the input size, the error names the 48 bytes expected. 96 is the size of an
  // uncompressed G1 point.
  for (std::size_t n : {0, 47, 49, 96})
    EXPECT_EQ(bls::publicKeyFromBytesBls(Bytes(n, 0)).error(), err(CryptoParseUnexpectedLength{"public key", 48}));
  EXPECT_EQ(bls::signatureFromBytesBls(Bytes(95, 0)).error(), err(CryptoParseUnexpectedLength{"signature", 96}));
  // Scalar one: the generator of G1.
  Bytes oneLe(32, 0);
  // BLS secret texts hold the scalar in little-endian order, so 1 goes in the first byte, opposite
  // to the ECDSA secrets above.
  oneLe[0] = 1;
  auto sk = bls::parseSecretKeyBls(formatWithPrefix(blsSecretKeyPrefix, oneLe));
  ASSERT_TRUE(sk);
  // blst writes 48 bytes through the pointer, so the buffer needs its full size beforehand.
  Bytes g(48);
  blst_p1_affine_compress(g.data(), blst_p1_affine_generator());
  EXPECT_EQ(bls::publicKeyToBytesBls(bls::toPublicBls(*sk)), g);
  // Zero is accepted as a secret here, and zero times the generator is the point at infinity, so
  // the public key has the encoding built at the top.
  auto zero = bls::parseSecretKeyBls(formatWithPrefix(blsSecretKeyPrefix, Bytes(32, 0)));
  ASSERT_TRUE(zero);
  EXPECT_EQ(bls::publicKeyToBytesBls(bls::toPublicBls(*zero)), inf);
  EXPECT_EQ(bls::parsePublicKeyBls(formatPublicKey(PublicKey(PublicKeyEd25519{}))).error(),
            err(CryptoParseWrongTag{fromHex("0d0f25d9")}));
}

TEST(Key, Ordering) {
  PublicKey ed0 = PublicKeyEd25519{};
  ed25519::PublicKey ffKey;
  // The highest Ed25519 key must still sort below the keys of the other curves, which shows that
  // the curve is compared before the key.
  ffKey.unPublicKey.fill(0xff);
  PublicKey edFF = PublicKeyEd25519{ffKey};
  PublicKey secp = toPublic(SecretKeySecp256k1{secp256k1::SecretKey{keyPairFromSecretBytes(secp256k1Curve(), Bytes{1})}});
  PublicKey p256k = toPublic(SecretKeyP256{p256::SecretKey{keyPairFromSecretBytes(p256Curve(), Bytes{1})}});
  PublicKey blsk = toPublic(SecretKeyBLS{bls::blsKeyFromMaterial(Bytes(32, 1))});
  EXPECT_LT(ed0, edFF);
  EXPECT_LT(edFF, secp);
  EXPECT_LT(secp, p256k);
  EXPECT_LT(p256k, blsk);
  // Even y before odd y, whatever x.
  const auto& c = secp256k1Curve();
  auto even = *secp256k1::mkSecp256k1PublicKey(compressed(0x02, c.gx));
  // x = 1 is far below c.gx, so this pair would come out the other way round if x were compared
  // before parity. The point exists, as CompressedPoints shows.
  auto odd = *secp256k1::mkSecp256k1PublicKey(compressed(0x03, 1));
  EXPECT_LT(even, odd);
}

TEST(Key, DebugTexts) {
  ed25519::PublicKey k;
  k.unPublicKey.fill(0);
  // These bytes cover the escapes: a quote, a backslash, the named code DEL, two decimal escapes,
  // and the digit 1 (0x31), which needs \& after \200.
  k.unPublicKey[0] = 0x22;
  k.unPublicKey[1] = 0x5c;
  k.unPublicKey[2] = 0x7f;
  k.unPublicKey[3] = 0x80;
  k.unPublicKey[4] = 0xc8;
  k.unPublicKey[5] = 0x31;
  std::string nuls;
  // The 26 bytes left of the 32 are zero, and each is written as \NUL.
  for (int i = 6; i < 32; ++i) nuls += "\\NUL";
  std::string inner = "PublicKey {unPublicKey = PublicKey \"\\\"\\\\\\DEL\\128\\200\\&1" + nuls + "\"}";
  EXPECT_EQ(show(k), inner);
  EXPECT_EQ(showPrec(11, k), "(" + inner + ")");
  EXPECT_EQ(show(PublicKey(PublicKeyEd25519{k})), "PublicKeyEd25519 (" + inner + ")");
  // Secret keys must never show their bytes. For Ed25519 an inner SecretKey stands before the
  // placeholder, while the ECDSA keys below have the placeholder alone.
  EXPECT_EQ(show(SecretKey(SecretKeyEd25519{*ed25519::mkEd25519SecretKey(Bytes(32, 1))})),
            "SecretKeyEd25519 (SecretKey {unSecretKey = SecretKey <scrubbed-bytes>})");
  auto pair = keyPairFromSecretBytes(p256Curve(), Bytes{1});
  EXPECT_EQ(show(SecretKey(SecretKeyP256{p256::SecretKey{pair}})),
            "SecretKeyP256 (SecretKey {unSecretKey = <scrubbed-bytes>})");
  EXPECT_EQ(show(secp256k1::SecretKey{keyPairFromSecretBytes(secp256k1Curve(), Bytes{7})}),
            "SecretKey {unSecretKey = <scrubbed-bytes>}");
  std::string blsSk = show(SecretKey(SecretKeyBLS{bls::blsKeyFromMaterial(Bytes(32, 2))}));
  // Two different keys must print the same text, which proves that nothing in it depends on the
  // secret.
  EXPECT_EQ(blsSk, show(SecretKey(SecretKeyBLS{bls::blsKeyFromMaterial(Bytes(32, 3))})));
  EXPECT_NE(blsSk.find("<scrubbed-bytes>"), std::string::npos);
  // r and s are public and are shown as decimal numbers.
  EXPECT_EQ(show(Signature(SignatureSecp256k1{secp256k1::Signature{EcdsaSignature{1, 2}}})),
            "SignatureSecp256k1 (Signature {unSignature = Signature {sign_r = 1, sign_s = 2}})");
  EXPECT_EQ(show(Signature(SignatureGeneric{{0x41}})), "SignatureGeneric \"A\"");
  EXPECT_EQ(show(std::vector<PublicKey>{}), "[]");
}

}  // namespace key_test
}  // namespace

namespace {
namespace key_test {

TEST(Key, SmallXAndParityChangeTheHash) {
  // A point with x below 2^248 keeps its leading zero bytes.
  const auto& c = secp256k1Curve();
  // With x = 1 the form must be 0x03, 31 zero bytes and 0x01. Dropping the zeros would shorten the
  // key and change its hash.
  auto k = secp256k1::mkSecp256k1PublicKey(compressed(0x03, 1));
  ASSERT_TRUE(k);
  Bytes bytes = secp256k1::secp256k1PublicKeyToBytes(*k);
  ASSERT_EQ(bytes.size(), 33u);
  EXPECT_EQ(bytes[0], 0x03);
  // The range leaves out the parity byte in front and the final byte, which holds the 1.
  EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.end() - 1), Bytes(31, 0));
  auto even = secp256k1::mkSecp256k1PublicKey(compressed(0x02, 1));
  PublicKey a = PublicKeySecp256k1{*k}, b = PublicKeySecp256k1{*even};
  // Both keys have the same x, so the hashes differ through the parity byte alone.
  EXPECT_NE(hashKey(a), hashKey(b));
  EXPECT_EQ(hashKey(a).hBytes.size(), 20u);
  // The same bytes read as P-256 give another curve's key, tagged as such.
  auto onP256 = publicKeyFromRawBytes(concatBytes(Bytes{0x02}, compressed(0x02, c.gx)));
  // The generator's x from secp256k1 need not belong to a point on P-256, so a failed read is
  // allowed and the tag is checked just when a key comes back.
  if (onP256) {
    EXPECT_EQ(hashKey(*onP256).hTag, HashTag(HashKey{KeyTypeP256}));
  }
}

TEST(Key, EcdsaSignaturesUseFreshNonces) {
  SecretKey k1 = SecretKeySecp256k1{secp256k1::detSecp256k1SecretKey(bytesOf("a"))};
  SecretKey k2 = SecretKeyP256{p256::detP256SecretKey(bytesOf("b"))};
  for (const SecretKey& k : {k1, k2}) {
    Signature s1 = sign(k, bytesOf("same")), s2 = sign(k, bytesOf("same"));
    // A new random nonce goes into each ECDSA signature, so equal key and message still give
    // different bytes. Tests must therefore verify such signatures and not compare them with
    // stored ones.
    EXPECT_NE(signatureToBytes(s1), signatureToBytes(s2));
    EXPECT_TRUE(checkSignature(toPublic(k), s1, bytesOf("same")));
    EXPECT_TRUE(checkSignature(toPublic(k), s2, bytesOf("same")));
    // A message that is a digest is digested again.
    Bytes digest = blake2b(bytesOf("same"));
    EXPECT_FALSE(checkSignature(toPublic(k), s1, digest));
  }
  SecretKey ed = SecretKeyEd25519{ed25519::detEd25519SecretKey(bytesOf("c"))};
  // Ed25519 derives its nonce from the key and the message, so signing again gives the same
  // signature.
  EXPECT_EQ(sign(ed, bytesOf("same")), sign(ed, bytesOf("same")));
  SecretKey bl = SecretKeyBLS{bls::detBlsSecretKey(bytesOf("d"))};
  // BLS signing uses no nonce at all: the signature is the hashed message point multiplied by the
  // secret.
  EXPECT_EQ(sign(bl, bytesOf("same")), sign(bl, bytesOf("same")));
}

}  // namespace key_test
}  // namespace
