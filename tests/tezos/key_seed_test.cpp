// Keys derived from seeds: the same seed always gives the same key.
#include <gtest/gtest.h>

#include "crypto_test_support.hpp"
#include "tarvek/tezos/crypto.hpp"

namespace {
namespace key_seed_test {

using namespace tarvek::tezos::crypto;
using crypto_test::bytesOf;

// The expectations pin down one rule: a seed is padded with zeros on the left to 40 bytes, and
// from a longer one the last 40 are kept.
TEST(KeySeed, GeneratorSeed) {
  EXPECT_EQ(generatorSeed({}), generatorSeed(Bytes(40, 0)));
  Bytes seed = bytesOf("seed");
  Bytes padded = concatBytes(Bytes(5, 0), seed);
  EXPECT_EQ(generatorSeed(seed), generatorSeed(padded));
  Bytes longSeed = crypto_test::iota(50);
  // Of the 50 bytes 0 to 49, the first 10 make no difference.
  EXPECT_EQ(generatorSeed(longSeed), generatorSeed(ByteView(longSeed).subspan(10)));
  EXPECT_NE(generatorSeed(bytesOf("a")), generatorSeed(bytesOf("b")));
  auto run = seededRandom(seed);
  auto draw = [](DeterministicGenerator& g) { return g.draw(70); };
  // run can be called again and starts from the same state, so a second draw repeats the first
  // instead of continuing it.
  EXPECT_EQ(run(draw), run(draw));
  DeterministicGenerator g(generatorSeed(seed));
  // The draws happen in the order written. 10 and then 60 bytes must equal one draw of 70, so no
  // generated bytes may be thrown away between calls.
  Bytes first = g.draw(10), rest = g.draw(60);
  EXPECT_EQ(concatBytes(first, rest), run(draw));
}

TEST(KeySeed, UniformBelowStaysInRange) {
  DeterministicGenerator g(generatorSeed(bytesOf("range")));
  // A bound of 1 leaves 0 as the sole result, and 255, 256 and 257 lie around the point where one
  // random byte stops being enough.
  for (int bound : {1, 2, 3, 255, 256, 257}) {
    for (int i = 0; i < 50; ++i) {
      mpz_class v = g.uniformBelow(bound);
      EXPECT_GE(v, 0);
      EXPECT_LT(v, bound);
    }
  }
}

TEST(KeySeed, SecretKeysFromSeeds) {
  Bytes seed = bytesOf("tarvek");
  for (KeyType t : allKeyTypes) {
    SCOPED_TRACE(keyTypeName(t));
    SecretKey a = secretKeyFromSeed(t, seed);
    // The position in the SecretKey variant must equal the KeyType number, so both lists have to
    // be kept in the same order.
    EXPECT_EQ(a.index(), static_cast<std::size_t>(t));
    EXPECT_EQ(a, secretKeyFromSeed(t, seed));
    EXPECT_EQ(a, secretKeyFromSeed(t, concatBytes(Bytes(3, 0), seed)));
    EXPECT_FALSE(a == secretKeyFromSeed(t, bytesOf("other")));
    PublicKey pk = derivePublicKey(a);
    EXPECT_EQ(keyTypeOfPublicKey(pk), t);
    EXPECT_EQ(pk, derivePublicKey(a));
    // The key round-trips through its text form and signs.
    auto back = parseSecretKey(formatSecretKey(a));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, a);
    EXPECT_TRUE(checkSignature(pk, sign(a, seed), seed));
  }
  // A secp256k1 secret must lie from 1 to n - 1, because 0 and n would both give the point at
  // infinity.
  auto d = std::get<SecretKeySecp256k1>(secretKeyFromSeed(KeyTypeSecp256k1, seed)).key.unSecretKey.d;
  EXPECT_GE(d, 1);
  EXPECT_LT(d, secp256k1Curve().n);
  // Ed25519 keys are the first 32 generator bytes.
  auto ed = std::get<SecretKeyEd25519>(secretKeyFromSeed(KeyTypeEd25519, seed)).key;
  Bytes expected = seededRandom(seed)([](DeterministicGenerator& g) { return g.draw(32); });
  EXPECT_EQ(Bytes(ed.unSecretKey.view().begin(), ed.unSecretKey.view().end()), expected);
}

TEST(KeySeed, SeededSecretKeyChoosesTheCurve) {
  EXPECT_EQ(seededSecretKey({}), secretKeyFromSeed(KeyTypeEd25519, {}));
  // In these rows the last seed byte modulo 4 gives the key type: 0x05 gives 1, 0x0a gives 2, 0xff
  // gives 3 and 0x04 comes round to 0. An empty seed has no last byte and falls to Ed25519.
  const std::pair<std::uint8_t, KeyType> cases[] = {
      {0x00, KeyTypeEd25519}, {0x05, KeyTypeSecp256k1}, {0x0a, KeyTypeP256}, {0xff, KeyTypeBLS}, {0x04, KeyTypeEd25519}};
  for (auto [last, t] : cases) {
    Bytes seed{9, 9, last};
    // The byte that picks the curve is still part of the seed the key is made from.
    EXPECT_EQ(seededSecretKey(seed), secretKeyFromSeed(t, seed));
  }
  EXPECT_EQ(seededSecretKey(Bytes{3}).index(), 3u);
}

TEST(KeySeed, RandomKeysDiffer) {
  // Two independent random keys are equal with negligible probability, so a failure means the
  // random source repeats itself.
  EXPECT_FALSE(ed25519::randomEd25519SecretKey() == ed25519::randomEd25519SecretKey());
  EXPECT_FALSE(p256::randomP256SecretKey() == p256::randomP256SecretKey());
  EXPECT_FALSE(secp256k1::randomSecp256k1SecretKey() == secp256k1::randomSecp256k1SecretKey());
  EXPECT_FALSE(bls::randomBlsSecretKey() == bls::randomBlsSecretKey());
}

}  // namespace key_seed_test
}  // namespace
