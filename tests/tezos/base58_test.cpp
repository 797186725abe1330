// Base58, base58check and decoding with an expected prefix.
#include <gtest/gtest.h>

#include "crypto_test_support.hpp"
#include "tarvek/tezos/crypto/util.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace base58_test {

using namespace tarvek::tezos::crypto;
using crypto_test::fromHex;

// Runs each vector in both directions. Leading zero bytes become one '1' apiece, so ten zero bytes
// give ten '1' characters; the rest is read as one big-endian number. For example 0x61 is 97 = 1 *
// 58 + 39, and digits 1 and 39 of the alphabet are '2' and 'g'.
TEST(Base58, PublishedVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"61", "2g"},
      {"626262", "a3gV"},
      {"636363", "aPEr"},
      {"73696d706c792061206c6f6e6720737472696e67", "2cFupjhnEsSn59qHXstmK2ffpLv2"},
      {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
      {"516b6fcd0f", "ABnLTmg"},
      {"bf4f89001e670274dd", "3SEo3LWLoPntC"},
      {"572e4794", "3EFU7m"},
      {"ecac89cad93923c02321", "EJDM8drfXA6uyA"},
      {"10c8511e", "Rt5zm"},
      {"00000000000000000000", "1111111111"},
  };
  for (auto [hex, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(encodeBase58(fromHex(hex)), text);
    auto back = decodeBase58(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, fromHex(hex));
  }
  EXPECT_FALSE(decodeBase58("0OIl"));
  // The bytes of a non-ASCII letter are negative where char is signed, so an alphabet lookup has
  // to treat them as unsigned before it can refuse them.
  EXPECT_FALSE(decodeBase58("ab\xc3\xa9"));
}

TEST(Base58Check, KnownChainTexts) {
  EXPECT_EQ(formatWithPrefix(ed25519PublicKeyHashPrefix, Bytes(20, 0)),
            "tz1Ke2h7sDdakHJQh8WX4Z372du1KChsksyU");
  EXPECT_EQ(encodeBase58Check(fromHex("5752007a06a770")), "NetXdQprcVkpaWU");
  auto alice = decodeBase58CheckWithPrefix(ed25519PublicKeyHashPrefix,
                                           "tz1VSUr8wwNhLAzempoch5d6hLRiTh8Cjcjb");
  ASSERT_TRUE(alice);
  EXPECT_EQ(hexOf(*alice), "6b82198cb179e8306c1bedd08f12dc863f328886");
}

TEST(Base58Check, EmptyAndShort) {
  // The empty text decodes to zero bytes, too few to hold the four checksum bytes.
  EXPECT_FALSE(decodeBase58Check(""));
  auto e = decodeBase58CheckWithPrefix(ed25519PublicKeyHashPrefix, "");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), B58CheckWithPrefixError(B58CheckWithPrefixWrongEncoding{}));

  // An empty payload still gets its checksum, so four decoded bytes are the shortest input that is
  // accepted, and they yield an empty value, not an error.
  std::string emptyText = encodeBase58Check({});
  auto back = decodeBase58Check(emptyText);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->empty());

  // Texts of 1 to 3 decoded bytes are never accepted.
  for (const char* hex : {"00", "0102", "ffffff", "000000"})
    EXPECT_FALSE(decodeBase58Check(encodeBase58(fromHex(hex)))) << hex;
}

// With m zero bytes before the 7, the text must start with exactly m '1' characters: 00 00 07
// gives two of them and then another digit. The 7 ends the run, so zero bytes in the checksum
// can't lengthen it.
TEST(Base58Check, LeadingZeros) {
  for (std::size_t m = 0; m < 4; ++m) {
    Bytes payload(m, 0);
    payload.push_back(7);
    std::string text = encodeBase58Check(payload);
    EXPECT_EQ(text.substr(0, m), std::string(m, '1'));
    EXPECT_NE(text[m], '1');
    EXPECT_EQ(decodeBase58Check(text), payload);
  }
}

// One kind of encoded value: the characters its text must start with, the prefix bytes, the
// payload size in bytes and the text size in characters. The Net row has 3 prefix, 4 payload and 4
// checksum bytes, and these 11 bytes take 15 characters.
struct PrefixRow {
  const char* start;
  std::vector<std::uint8_t> prefix;
  std::size_t payload;
  std::size_t length;
};

TEST(Base58Check, PrefixTable) {
  auto v = [](auto p) { return std::vector<std::uint8_t>(p.begin(), p.end()); };
  const PrefixRow rows[] = {
      {"tz1", v(ed25519PublicKeyHashPrefix), 20, 36},
      {"tz2", v(secp256k1PublicKeyHashPrefix), 20, 36},
      {"tz3", v(p256PublicKeyHashPrefix), 20, 36},
      {"tz4", v(blsPublicKeyHashPrefix), 20, 36},
      {"KT1", v(contractHashPrefix), 20, 36},
      {"sr1", v(smartRollupHashPrefix), 20, 36},
      {"txr1", v(txRollupPrefix), 20, 37},
      {"sig", v(genericSignaturePrefix), 64, 96},
      {"edsig", v(ed25519SignaturePrefix), 64, 99},
      {"edpk", v(ed25519PublicKeyPrefix), 32, 54},
      {"edsk", v(ed25519SecretKeyPrefix), 32, 54},
      {"spsig1", v(secp256k1SignaturePrefix), 64, 99},
      {"sppk", v(secp256k1PublicKeyPrefix), 33, 55},
      {"spsk", v(secp256k1SecretKeyPrefix), 32, 54},
      {"p2sig", v(p256SignaturePrefix), 64, 98},
      {"p2pk", v(p256PublicKeyPrefix), 33, 55},
      {"p2sk", v(p256SecretKeyPrefix), 32, 54},
      {"BLsig", v(blsSignaturePrefix), 96, 142},
      {"BLpk", v(blsPublicKeyPrefix), 48, 76},
      {"BLsk", v(blsSecretKeyPrefix), 32, 54},
      {"Net", fromHex("575200"), 4, 15},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.start);
    // 0x00 and 0xff give the two ends of the payload range, where the text is most likely to
    // change its length or first characters; 0x5a lies between them.
    for (std::uint8_t fill : {0x00, 0x5a, 0xff}) {
      Bytes payload(row.payload, fill);
      std::string text = formatWithPrefix(row.prefix, payload);
      EXPECT_EQ(text.size(), row.length);
      EXPECT_EQ(text.rfind(row.start, 0), 0u) << text;
      auto back = decodeBase58CheckWithPrefix(row.prefix, text);
      ASSERT_TRUE(back);
      EXPECT_EQ(*back, payload);
    }
  }
}

TEST(Base58Check, WrongPrefixAndEncoding) {
  Bytes key(32, 0x11);
  std::string edpk = formatWithPrefix(ed25519PublicKeyPrefix, key);
  auto e = decodeBase58CheckWithPrefix(ed25519SignaturePrefix, edpk);
  ASSERT_FALSE(e);
  // The error holds as many decoded bytes as the expected prefix has, five for this signature
  // prefix, whatever the length of the prefix that the text really carries.
  Bytes first5 = concatBytes(ed25519PublicKeyPrefix, key);
  first5.resize(5);
  EXPECT_EQ(e.error(), B58CheckWithPrefixError(B58CheckWithPrefixWrongPrefix{first5}));

  // A payload shorter than the prefix is reported whole.
  std::string tiny = encodeBase58Check(fromHex("0d0f"));
  auto t = decodeBase58CheckWithPrefix(ed25519PublicKeyPrefix, tiny);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), B58CheckWithPrefixError(B58CheckWithPrefixWrongPrefix{fromHex("0d0f")}));

  // The checksum is tested before the prefix.
  std::string broken = edpk;
  // Swaps the last character for a different base58 digit, so the alphabet check still passes and
  // the checksum is what fails.
  broken.back() = broken.back() == 'a' ? 'b' : 'a';
  auto b = decodeBase58CheckWithPrefix(ed25519SignaturePrefix, broken);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), B58CheckWithPrefixError(B58CheckWithPrefixWrongEncoding{}));

  // An empty prefix takes the whole payload; any rest length is accepted here.
  auto whole = decodeBase58CheckWithPrefix({}, edpk);
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, concatBytes(ed25519PublicKeyPrefix, key));
  // Three bytes pass under a key prefix: the reader compares the prefix and leaves the payload
  // size for its caller to check.
  auto odd = decodeBase58CheckWithPrefix(ed25519PublicKeyPrefix,
                                         formatWithPrefix(ed25519PublicKeyPrefix, Bytes(3, 1)));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->size(), 3u);
}

// Precedence 11 stands for an argument position, where a constructor with a field gets parentheses
// and one without fields doesn't. Bytes print as an escaped string, by name or in decimal: 06 a1
// 9f becomes \ACK, \161 and \159.
TEST(Base58Check, DebugText) {
  using tarvek::util::show;
  using tarvek::util::showPrec;
  B58CheckWithPrefixError empty = B58CheckWithPrefixWrongPrefix{{}};
  EXPECT_EQ(show(empty), "B58CheckWithPrefixWrongPrefix \"\"");
  EXPECT_EQ(showPrec(11, empty), "(B58CheckWithPrefixWrongPrefix \"\")");
  B58CheckWithPrefixError tz1 = B58CheckWithPrefixWrongPrefix{fromHex("06a19f")};
  EXPECT_EQ(show(tz1), "B58CheckWithPrefixWrongPrefix \"\\ACK\\161\\159\"");
  B58CheckWithPrefixError enc = B58CheckWithPrefixWrongEncoding{};
  EXPECT_EQ(showPrec(11, enc), "B58CheckWithPrefixWrongEncoding");
  std::vector<B58CheckWithPrefixError> list{enc, empty};
  EXPECT_EQ(show(list), "[B58CheckWithPrefixWrongEncoding,B58CheckWithPrefixWrongPrefix \"\"]");
}

TEST(Base58Check, FirstSuccess) {
  using R = Expected<int, int>;
  int calls = 0;
  auto fail = [&](int e) { return [&calls, e] { ++calls; return R(tarvek::util::makeUnexpected(e)); }; };
  auto ok = [&](int v) { return [&calls, v] { ++calls; return R(v); }; };
  R all = firstSuccess<int, int>(fail(1), fail(2), fail(3));
  ASSERT_FALSE(all);
  // When nothing succeeds, the error of the last alternative is returned.
  EXPECT_EQ(all.error(), 3);
  calls = 0;
  R mid = firstSuccess<int, int>(fail(1), ok(7), fail(3));
  ASSERT_TRUE(mid);
  EXPECT_EQ(*mid, 7);
  // Two calls, not three: the alternatives run in order, and the one after the first success is
  // left alone.
  EXPECT_EQ(calls, 2);
}

}  // namespace base58_test
}  // namespace

namespace {
namespace base58_test {

TEST(Base58, LongInputsRoundTrip) {
  Bytes big = crypto_test::iota(200000, 3);
  big[0] = 0;
  std::string text = encodeBase58Check(big);
  EXPECT_EQ(text[0], '1');
  auto back = decodeBase58Check(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, big);
  // The bad character comes after 300,000 good ones, so the refusal has to cover the whole text
  // and not just its start.
  EXPECT_FALSE(decodeBase58(std::string(300000, 'z') + "0"));
}

}  // namespace base58_test
}  // namespace
