// Debug and display texts of the crypto parse error.
#include <gtest/gtest.h>

#include "crypto_test_support.hpp"
#include "tarvek/tezos/crypto/util.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace crypto_parse_error_test {

using namespace tarvek::tezos::crypto;
using crypto_test::fromHex;
using tarvek::util::show;
using tarvek::util::showPrec;

// Pins down the debug and display texts of CryptoParseError, along with its equality, its mapping
// from base58check errors and its use by parseWithPrefix. Each ErrorCase row pairs one error with
// both expected texts, and a single loop runs every row through show, showPrec and
// buildCryptoParseError. The remaining tests build their errors directly or provoke one by parsing
// text under a different prefix.
struct ErrorCase {
  CryptoParseError error;
  const char* debug;
  const char* display;
};

TEST(CryptoParseError, Texts) {
  // Debug texts escape bytes as Haskell's show does: 06 a1 9f becomes \ACK\161\159, while 22 and
  // 5c become an escaped quote and backslash. Display texts use lowercase hex instead. An empty
  // tag also drops the space after the colon, but an empty name keeps its surrounding spaces, as
  // in "Unsupported hash : 01". A negative length is parenthesised only in the debug text.
  const ErrorCase cases[] = {
      {CryptoParseWrongBase58Check{}, "CryptoParseWrongBase58Check",
       "Wrong base58check encoding of bytes"},
      {CryptoParseWrongTag{fromHex("06a19f")}, "CryptoParseWrongTag \"\\ACK\\161\\159\"",
       "Prefix is wrong tag: 06a19f"},
      {CryptoParseWrongTag{{}}, "CryptoParseWrongTag \"\"", "Prefix is wrong tag:"},
      {CryptoParseWrongTag{fromHex("80225c7f")}, "CryptoParseWrongTag \"\\128\\\"\\\\\\DEL\"",
       "Prefix is wrong tag: 80225c7f"},
      {CryptoParseUnsupportedTag{"txr1", fromHex("0180781f")},
       "CryptoParseUnsupportedTag \"txr1\" \"\\SOH\\128x\\US\"", "Unsupported hash txr1: 0180781f"},
      {CryptoParseUnsupportedTag{"", fromHex("01")}, "CryptoParseUnsupportedTag \"\" \"\\SOH\"",
       "Unsupported hash : 01"},
      {CryptoParseUnsupportedTag{"txr1", {}}, "CryptoParseUnsupportedTag \"txr1\" \"\"",
       "Unsupported hash txr1:"},
      {CryptoParseCryptoError{CryptoError::PublicKeySizeInvalid},
       "CryptoParseCryptoError CryptoError_PublicKeySizeInvalid",
       "Cryptographic library reported an error: CryptoError_PublicKeySizeInvalid"},
      {CryptoParseBLSTError{BlstError::BlstBadEncoding}, "CryptoParseBLSTError BlstBadEncoding",
       "Cryptographic library reported an error: BlstBadEncoding"},
      {CryptoParseUnexpectedLength{"public key", 65}, "CryptoParseUnexpectedLength \"public key\" 65",
       "Unexpected length of public key: 65"},
      {CryptoParseUnexpectedLength{"x", -3}, "CryptoParseUnexpectedLength \"x\" (-3)",
       "Unexpected length of x: -3"},
      {CryptoParseUnexpectedLength{"", 4}, "CryptoParseUnexpectedLength \"\" 4",
       "Unexpected length of : 4"},
      {CryptoParseBinaryError{"Could not find square root."},
       "CryptoParseBinaryError \"Could not find square root.\"", "Could not find square root."},
      {CryptoParseBinaryError{""}, "CryptoParseBinaryError \"\"", ""},
  };
  for (const auto& c : cases) {
    // Names the failing row, since all rows share the same expectations.
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(show(c.error), c.debug);
    EXPECT_EQ(buildCryptoParseError(c.error), c.display);
    // This alternative has no arguments, so it needs no parentheses at any precedence.
    bool bare = std::holds_alternative<CryptoParseWrongBase58Check>(c.error);
    // Precedence 11 is that of a constructor argument, where an error with fields must be wrapped;
    // at 10 it still stands unwrapped.
    EXPECT_EQ(showPrec(11, c.error), bare ? std::string(c.debug) : "(" + std::string(c.debug) + ")");
    EXPECT_EQ(showPrec(10, c.error), c.debug);
  }
}

TEST(CryptoParseError, EqualityAndMapping) {
  // One label is assembled at run time, so equality has to depend on the characters and not on
  // where they are stored.
  EXPECT_EQ(CryptoParseError(CryptoParseUnexpectedLength{std::string("public ") + "key", 3}),
            CryptoParseError(CryptoParseUnexpectedLength{"public key", 3}));
  EXPECT_NE(CryptoParseError(CryptoParseUnsupportedTag{"txr1", fromHex("01")}),
            CryptoParseError(CryptoParseUnsupportedTag{"txr1", fromHex("02")}));
  // An empty tag is still a different alternative from one that has no tag.
  EXPECT_NE(CryptoParseError(CryptoParseWrongTag{{}}), CryptoParseError(CryptoParseWrongBase58Check{}));
  EXPECT_EQ(cryptoParseErrorOfB58(B58CheckWithPrefixWrongPrefix{fromHex("0102")}),
            CryptoParseError(CryptoParseWrongTag{fromHex("0102")}));
  EXPECT_EQ(cryptoParseErrorOfB58(B58CheckWithPrefixWrongEncoding{}),
            CryptoParseError(CryptoParseWrongBase58Check{}));
}

TEST(CryptoParseError, LongDisplayStaysOnOneLine) {
  // Sixty bytes give 120 hex digits, which with the 21-character lead-in make 141, well past a
  // usual 80-column line where a layout might break.
  CryptoParseError e = CryptoParseWrongTag{Bytes(60, 0xab)};
  std::string text = buildCryptoParseError(e);
  EXPECT_GT(text.size(), 80u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(CryptoParseError, ParseWithPrefix) {
  // Returning the size of what it receives shows that the reader gets only the 32 payload bytes,
  // with the prefix already removed.
  auto reader = [](const Bytes& rest) -> CryptoParsed<std::size_t> { return rest.size(); };
  std::string text = formatWithPrefix(ed25519PublicKeyPrefix, Bytes(32, 1));
  auto ok = parseWithPrefix(ed25519PublicKeyPrefix, reader, text);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 32u);
  // The text and its checksum are intact, so only the prefix comparison can fail. The error
  // carries the prefix found in the text, that of the public key, not the one asked for.
  auto wrong = parseWithPrefix(ed25519SecretKeyPrefix, reader, text);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), CryptoParseError(CryptoParseWrongTag{fromHex("0d0f25d9")}));
}

}  // namespace crypto_parse_error_test
}  // namespace
