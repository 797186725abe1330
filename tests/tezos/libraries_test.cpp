// The crypto and arithmetic libraries the tezos layer builds on are linked and answer.
#include <blst.h>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <secp256k1.h>
#include <sodium.h>

#include <cryptopp/keccak.h>

#include "tarvek/tezos/crypto/libcrypto.hpp"

TEST(Libraries, AllInitialise) {
  ASSERT_GE(sodium_init(), 0);
  mpz_class a("123456789012345678901234567890");
  EXPECT_EQ(mpz_class(a * 2).get_str(), "246913578024691357802469135780");
  EXPECT_NE(tarvek::tezos::crypto::libCrypto().EVP_sha3_256(), nullptr);
  auto* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  EXPECT_NE(ctx, nullptr);
  secp256k1_context_destroy(ctx);
  EXPECT_TRUE(blst_p1_on_curve(blst_p1_generator()));
  CryptoPP::Keccak_256 k;
  EXPECT_EQ(k.DigestSize(), 32u);
}
