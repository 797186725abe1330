// Signing and CHECK_SIGNATURE across the four curves, with signatures made by the libraries.
#include <gtest/gtest.h>
#include <secp256k1.h>
#include <sodium.h>

#include "crypto_test_support.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/tezos/crypto/ec_backend.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace signature_test {

using namespace tarvek::tezos::crypto;
using crypto_test::bytesOf;
using crypto_test::fromHex;

// The text is exactly 32 bytes ("alice" six times, then "al"), the length of an Ed25519 seed. The
// result is dereferenced without a check, so a replacement must keep that length.
SecretKey edKey() {
  return SecretKeyEd25519{*ed25519::mkEd25519SecretKey(bytesOf("alicealicealicealicealicealiceal"))};
}
// The Secp256k1HighSAndLibrarySignatures test repeats this fill byte by hand to sign with the
// library, so the two must change together.
SecretKey secpKey() { return SecretKeySecp256k1{secp256k1::SecretKey{keyPairFromSecretBytes(secp256k1Curve(), Bytes(32, 0x42))}}; }
SecretKey p256Key() { return SecretKeyP256{p256::SecretKey{keyPairFromSecretBytes(p256Curve(), Bytes(32, 0x24))}}; }
SecretKey blsKey() { return SecretKeyBLS{bls::blsKeyFromMaterial(Bytes(32, 7))}; }

// Gives a second key on the same curve as the one passed in, choosing by the variant's index: 0 is
// Ed25519, 1 secp256k1, 2 P-256, and the rest BLS. The fill byte 9 differs from the secrets used
// above, so the key never equals the one it is compared with. Reordering the variant's
// alternatives would break this switch and the index tests further down.
SecretKey otherKeyLike(const SecretKey& sk) {
  switch (sk.index()) {
    case 0: return SecretKeyEd25519{*ed25519::mkEd25519SecretKey(Bytes(32, 9))};
    case 1: return SecretKeySecp256k1{secp256k1::SecretKey{keyPairFromSecretBytes(secp256k1Curve(), Bytes(32, 9))}};
    case 2: return SecretKeyP256{p256::SecretKey{keyPairFromSecretBytes(p256Curve(), Bytes(32, 9))}};
    default: return SecretKeyBLS{bls::blsKeyFromMaterial(Bytes(32, 9))};
  }
}

TEST(Signature, SignedMessagesCheckOnEveryCurve) {
  const Bytes message = bytesOf("a message");
  for (const SecretKey& sk : {edKey(), secpKey(), p256Key(), blsKey()}) {
    SCOPED_TRACE(sk.index());
    PublicKey pk = toPublic(sk);
    Signature sig = sign(sk, message);
    // The signature variant lists its curves in the same order as the key variant, so equal
    // indexes mean equal curves.
    EXPECT_EQ(sig.index(), sk.index());
    EXPECT_TRUE(checkSignature(pk, sig, message));
    // An empty message is valid input on each curve and must sign and check like the rest.
    EXPECT_TRUE(checkSignature(pk, sign(sk, {}), {}));
    Bytes other = message;
    // Flipping one bit turns the leading 'a' (0x61) into 0x60, the smallest change that must
    // invalidate the signature.
    other[0] ^= 1;
    EXPECT_FALSE(checkSignature(pk, sig, other));
    // Another key of the same curve does not accept it.
    EXPECT_FALSE(checkSignature(toPublic(otherKeyLike(sk)), sig, message));
    // Round trip through the text form.
    auto back = parseSignature(formatSignature(sig));
    // A fatal assertion, because the next lines dereference the parsed value.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sig);
    EXPECT_TRUE(checkSignature(pk, *back, message));
  }
}

// Shows that the Ed25519 message is the BLAKE2b digest of the payload, not the payload itself. The
// same seed goes through libsodium by a separate path and both results are compared.
TEST(Signature, Ed25519SignsTheDigest) {
  auto sk = std::get<SecretKeyEd25519>(edKey()).key;
  auto pk = ed25519::toEd25519PublicKey(sk);
  const Bytes message = bytesOf("payload");
  // An independent signature made by libsodium over the digest.
  unsigned char pub[32], full[64], sigBytes[64];
  // libsodium expands the 32-byte seed into its own 64-byte secret key, which is the form the
  // detached signer below takes.
  crypto_sign_seed_keypair(pub, full, sk.unSecretKey.data());
  Bytes digest = blake2b(message);
  crypto_sign_detached(sigBytes, nullptr, digest.data(), digest.size(), full);
  auto good = ed25519::mkEd25519Signature(ByteView(sigBytes, 64));
  EXPECT_TRUE(ed25519::checkEd25519Signature(pk, *good, message));
  // Ed25519 is deterministic, so two correct implementations must agree byte for byte and plain
  // equality is a valid check.
  EXPECT_EQ(ed25519::signEd25519(sk, message), *good);
  // Signed over the raw message: refused.
  crypto_sign_detached(sigBytes, nullptr, message.data(), message.size(), full);
  EXPECT_FALSE(ed25519::checkEd25519Signature(pk, *ed25519::mkEd25519Signature(ByteView(sigBytes, 64)), message));
}

TEST(Signature, Secp256k1HighSAndLibrarySignatures) {
  auto sk = std::get<SecretKeySecp256k1>(secpKey()).key;
  PublicKey pk = PublicKeySecp256k1{secp256k1::toSecp256k1PublicKey(sk)};
  const Bytes message = bytesOf("tz2 message");
  Bytes digest = blake2b(message);
  // Sign with libsecp256k1 directly.
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  // Same secret as secpKey(), written out as raw bytes because the library takes those.
  Bytes seckey(32, 0x42);
  secp256k1_ecdsa_signature raw;
  // With a null nonce function the library uses its default deterministic nonce, so the test gives
  // the same signature on each run.
  ASSERT_TRUE(secp256k1_ecdsa_sign(ctx, &raw, digest.data(), seckey.data(), nullptr, nullptr));
  unsigned char compact[64];
  // The compact form is r then s, 32 bytes each, which is also the layout mkSecp256k1Signature
  // reads.
  secp256k1_ecdsa_signature_serialize_compact(ctx, compact, &raw);
  secp256k1_context_destroy(ctx);
  auto low = secp256k1::mkSecp256k1Signature(ByteView(compact, 64));
  ASSERT_TRUE(low);
  Signature lowSig = SignatureSecp256k1{*low};
  EXPECT_TRUE(checkSignature(pk, lowSig, message));
  const mpz_class& n = secp256k1Curve().n;
  // If (r, s) satisfies the ECDSA equation then so does (r, n - s), since negating s only mirrors
  // the computed point and leaves its x coordinate unchanged. libsecp256k1's own verifier refuses
  // the high form, so checkSignature has to accept it by other means.
  Signature highSig = SignatureSecp256k1{secp256k1::Signature{EcdsaSignature{low->unSignature.r, n - low->unSignature.s}}};
  EXPECT_TRUE(checkSignature(pk, highSig, message));
  // Generic bytes of the same signature verify under this curve only.
  Signature generic = SignatureGeneric{Bytes(compact, compact + 64)};
  EXPECT_TRUE(checkSignature(pk, generic, message));
  // A generic signature carries no curve, so the key decides how its 64 bytes are read.
  EXPECT_FALSE(checkSignature(toPublic(p256Key()), generic, message));
  // Signing gives low-s.
  auto made = secp256k1::signSecp256k1(sk, message);
  // n is odd, so the integer division gives (n - 1) / 2, the largest s that still counts as low.
  EXPECT_LE(made.unSignature.s, n / 2);
  EXPECT_TRUE(secp256k1::checkSecp256k1Signature(secp256k1::toSecp256k1PublicKey(sk), made, message));
}

// Both r and s must lie in 1 to n - 1. The cases start from a genuine signature and change one
// value at a time, so each refusal has a single cause.
TEST(Signature, EcdsaOutOfRangeValuesAreRefused) {
  for (const SecretKey& sk : {secpKey(), p256Key()}) {
    PublicKey pk = toPublic(sk);
    const mpz_class& n = (sk.index() == 1 ? secp256k1Curve() : p256Curve()).n;
    Bytes message = bytesOf("m");
    Signature good = sign(sk, message);
    Bytes raw = signatureToBytes(good);
    // Builds the typed signature for the curve under test straight from integers, which lets
    // values through that may not fit the byte form.
    auto withRS = [&](mpz_class r, mpz_class s) {
      EcdsaSignature e{r, s};
      return sk.index() == 1 ? Signature(SignatureSecp256k1{secp256k1::Signature{e}})
                             : Signature(SignatureP256{p256::Signature{e}});
    };
    mpz_class r = integerFromBytes(ByteView(raw).first(32)), s = integerFromBytes(ByteView(raw).subspan(32));
    EXPECT_TRUE(checkSignature(pk, withRS(r, s), message));
    EXPECT_TRUE(checkSignature(pk, withRS(r, n - s), message));
    EXPECT_FALSE(checkSignature(pk, withRS(0, s), message));
    EXPECT_FALSE(checkSignature(pk, withRS(r, 0), message));
    // r + n is congruent to r, so a verifier that merely reduced modulo n would accept it. The
    // range has to be checked on the value as given.
    EXPECT_FALSE(checkSignature(pk, withRS(r + n, s), message));
    EXPECT_FALSE(checkSignature(pk, withRS(n, s), message));
    EXPECT_FALSE(checkSignature(pk, withRS(r, n), message));
    // This r is still an ordinary number of the right size, so the refusal comes from the equation
    // and not from the range check.
    EXPECT_FALSE(checkSignature(pk, withRS(r + 1, s), message));
  }
}

// Tries all sixteen signer and verifier pairs, first with the typed signature and then with its
// bytes wrapped as generic.
TEST(Signature, VariantMatrix) {
  const Bytes message = bytesOf("matrix");
  const SecretKey keys[] = {edKey(), secpKey(), p256Key(), blsKey()};
  for (const auto& signer : keys) {
    Signature sig = sign(signer, message);
    Bytes raw = signatureToBytes(sig);
    for (const auto& verifier : keys) {
      PublicKey pk = toPublic(verifier);
      bool same = signer.index() == verifier.index();
      EXPECT_EQ(checkSignature(pk, sig, message), same) << signer.index() << verifier.index();
      // A generic signature is taken as one of the key's curve, never as BLS.
      bool genericOk = same && signer.index() != 3;
      EXPECT_EQ(checkSignature(pk, Signature(SignatureGeneric{raw}), message), genericOk)
          << signer.index() << verifier.index();
    }
  }
  // Wrong generic lengths give false.
  Signature ed = sign(edKey(), message);
  Bytes raw = signatureToBytes(ed);
  // The Ed25519 form is 64 bytes, so these are 63 and 65 bytes long.
  Bytes shorter(raw.begin(), raw.end() - 1), longer = raw;
  longer.push_back(0);
  EXPECT_FALSE(checkSignature(toPublic(edKey()), Signature(SignatureGeneric{shorter}), message));
  EXPECT_FALSE(checkSignature(toPublic(edKey()), Signature(SignatureGeneric{longer}), message));
}

TEST(Signature, BlsUsesTheAugmentedCiphersuite) {
  auto sk = std::get<SecretKeyBLS>(blsKey()).key;
  auto pk = bls::toPublicBls(sk);
  Bytes message = bytesOf("bls message");
  // Sign independently with blst: hash (pk || message) to G2 with the ciphersuite's tag.
  Bytes pkBytes = bls::publicKeyToBytesBls(pk);
  blst_p2 hash, sig;
  // The public key goes in as the augmentation argument, which blst hashes in front of the
  // message. The 43 is the length of the tag without its terminating zero and must follow any
  // change to the text.
  blst_hash_to_g2(&hash, message.data(), message.size(),
                  reinterpret_cast<const std::uint8_t*>("BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_"), 43,
                  pkBytes.data(), pkBytes.size());
  blst_scalar sc;
  // The secret is stored least significant byte first, so the little-endian loader is needed.
  blst_scalar_from_lendian(&sc, sk.unSecretKey.data());
  blst_sign_pk_in_g1(&sig, &hash, &sc);
  bls::Signature s;
  // Signing yields projective coordinates while the signature type holds an affine point, hence
  // the conversion.
  blst_p2_to_affine(&s.unSignature, &sig);
  EXPECT_TRUE(bls::verifyBls(pk, s, message));
  EXPECT_EQ(bls::signBls(sk, message), s);
  EXPECT_FALSE(bls::verifyBls(pk, s, bytesOf("other")));
}

TEST(Signature, EqualityAndOrder) {
  Signature ed = sign(edKey(), bytesOf("x"));
  Signature generic = SignatureGeneric{signatureToBytes(ed)};
  // Equality looks through the generic wrapper and holds in both directions.
  EXPECT_EQ(ed, generic);
  EXPECT_EQ(generic, ed);
  EcdsaSignature rs{1, 2};
  Signature a = SignatureSecp256k1{secp256k1::Signature{rs}};
  Signature b = SignatureP256{p256::Signature{rs}};
  EXPECT_NE(a, b);
  // The ordering compares less than equality does: these two are unequal yet neither sorts first.
  // Code that takes an equal ordering for sameness would merge them.
  EXPECT_EQ(a <=> b, std::strong_ordering::equal);
  Bytes expected(64, 0);
  // Each half is 32 bytes, big-endian, so r = 1 lands in byte 31 and s = 2 in byte 63.
  expected[31] = 1;
  expected[63] = 2;
  EXPECT_EQ(signatureToBytes(a), expected);
}

TEST(Signature, RawBytes) {
  // Length picks the kind: 64 bytes become a generic signature and 96 bytes are decoded as a BLS
  // point.
  auto g = mkSignature(Bytes(64, 0));
  ASSERT_TRUE(g);
  EXPECT_TRUE(std::holds_alternative<SignatureGeneric>(*g));
  Bytes inf(96, 0);
  // 0xc0 sets the compression and infinity flags of the BLS12-381 point encoding, so this is the
  // point at infinity. The all-zero input below lacks those flags and is refused.
  inf[0] = 0xc0;
  auto b = mkSignature(inf);
  ASSERT_TRUE(b);
  EXPECT_TRUE(std::holds_alternative<SignatureBLS>(*b));
  EXPECT_EQ(signatureToBytes(*b), inf);
  Bytes bad(96, 0);
  EXPECT_FALSE(mkSignature(bad));
  for (std::size_t n : {0, 63, 65, 97}) {
    auto r = parseSignatureRaw(Bytes(n, 1));
    ASSERT_FALSE(r);
    // The error hands back the rejected input unchanged, which the message builder needs for its
    // hex and length.
    EXPECT_EQ(r.error().bytes, Bytes(n, 1));
  }
  EXPECT_EQ(buildParseSignatureRawError(ParseSignatureRawWrongSize{fromHex("01abff")}),
            "Given raw signature 01abff has invalid length 3");
  EXPECT_EQ(buildParseSignatureRawError(ParseSignatureRawWrongSize{{}}), "Given raw signature  has invalid length 0");
  EXPECT_EQ(tarvek::util::show(ParseSignatureRawWrongSize{{1}}), "ParseSignatureRawWrongSize \"\\SOH\"");
}

}  // namespace signature_test
}  // namespace

namespace {
namespace signature_test {

// The P-256 / SHA-256 "sample" vector of RFC 6979, checked on the digest directly.
TEST(Signature, P256PublishedVector) {
  auto pair = keyPairFromSecretBytes(p256Curve(), fromHex("C9A33FD42F18C48941B41A0696DA0F935378B36705BD3DBEF819BBB771F86744"));
  EXPECT_EQ(pair.q.x, mpz_class("60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6", 16));
  EXPECT_EQ(pair.q.y, mpz_class("7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299", 16));
  EcdsaPublicKey pub{&p256Curve(), pair.q};
  EcdsaSignature sig{mpz_class("EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716", 16),
                     mpz_class("F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8", 16)};
  // The vector hashes with SHA-256 whereas checkSignature works on BLAKE2b, so the test calls
  // ecdsaVerify with a ready digest.
  Bytes digest = sha256(bytesOf("sample"));
  EXPECT_TRUE(tarvek::tezos::crypto::detail::ecdsaVerify(pub, sig, digest));
  // The compressed key read back gives the same point.
  auto back = p256::mkP256PublicKey(publicKeyToBytes_(p256Curve(), pub));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->unPublicKey, pub);
  digest[0] ^= 1;
  EXPECT_FALSE(tarvek::tezos::crypto::detail::ecdsaVerify(pub, sig, digest));
}

}  // namespace signature_test
}  // namespace
