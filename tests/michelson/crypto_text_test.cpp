/*
 * Checks that keys, signatures and hashes turned into Michelson strings carry the same text as the
 * crypto formatters, with the expected prefixes.
 */
#include <gtest/gtest.h>

#include "tarvek/michelson/crypto_text.hpp"

namespace {
namespace crypto_text_test {

using namespace tarvek::michelson;
namespace crypto = tarvek::tezos::crypto;

TEST(CryptoMText, EveryCurveAndHashKindGivesItsBase58Text) {
  // A fixed seed gives the same keys in each run.
  const crypto::Bytes seed(32, 7);
  const crypto::Bytes message{1, 2, 3};
  for (crypto::KeyType t : crypto::allKeyTypes) {
    crypto::SecretKey sk = crypto::secretKeyFromSeed(t, seed);
    crypto::PublicKey pk = crypto::toPublic(sk);
    EXPECT_EQ(publicKeyToMText(pk).unMText, crypto::formatPublicKey(pk));
    crypto::Signature sig = crypto::sign(sk, message);
    EXPECT_EQ(signatureToMText(sig).unMText, crypto::formatSignature(sig));
    crypto::KeyHash kh = crypto::hashKey(pk);
    EXPECT_EQ(hashToMText(kh).unMText, crypto::formatHash(kh));
    // Only two characters are compared, because the third one differs between the curves.
    EXPECT_EQ(hashToMText(kh).unMText.substr(0, 2), "tz");
  }
  // A generic signature names no curve, so no key can produce it here and it is built from raw
  // bytes.
  crypto::Signature generic{crypto::SignatureGeneric{crypto::Bytes(64, 9)}};
  EXPECT_EQ(signatureToMText(generic).unMText.substr(0, 3), "sig");
  const std::pair<crypto::HashTag, const char*> others[] = {{crypto::HashContract{}, "KT1"}, {crypto::HashSR{}, "sr1"}};
  for (const auto& [tag, prefix] : others) {
    crypto::Hash h{tag, crypto::Bytes(20, 3)};
    EXPECT_EQ(hashToMText(h).unMText, crypto::formatHash(h));
    EXPECT_EQ(hashToMText(h).unMText.substr(0, 3), prefix);
  }
}

}  // namespace crypto_text_test
}  // namespace
