// JSON, object-key and command-line forms of hashes, keys and signatures.
#include <gtest/gtest.h>

#include "crypto_test_support.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/util/render.hpp"

namespace {
namespace crypto_json_test {

using namespace tarvek::tezos::crypto;
using tarvek::util::Json;
using tarvek::util::JsonCursor;

// Checks that hashes, keys and signatures keep the same base58check text whether written as a JSON
// value, streamed straight into a string, used as an object key or read from a command-line
// argument. Values are built from fixed bytes, formatted, and then either compared as compact JSON
// or parsed back through a JsonCursor. Failure cases compare the whole message, including the path
// to the bad element. The parsed helper supplies the JSON trees and unwraps the parse result
// directly, so its input has to be valid JSON.
Json parsed(std::string_view text) { return tarvek::util::parseJson(text).value(); }

TEST(CryptoJson, Hashes) {
  Hash a{HashKey{KeyTypeEd25519}, Bytes(20, 0)};
  Hash b{HashContract{}, Bytes(20, 1)};
  std::string ta = formatHash(a), tb = formatHash(b);
  EXPECT_EQ(tarvek::util::encodeCompact(toJSONHash(a)), "\"" + ta + "\"");
  std::string direct;
  // The streaming writer appends to the string and must match the encoded Json tree byte for byte,
  // so there is no space after the comma.
  toEncodingHashList(direct, {a, b});
  EXPECT_EQ(direct, "[\"" + ta + "\",\"" + tb + "\"]");
  EXPECT_EQ(tarvek::util::encodeCompact(toJSONHashList({a, b})), direct);
  std::string empty;
  toEncodingHashList(empty, {});
  EXPECT_EQ(empty, "[]");
  // An object key is the bare text, without the quotes that the encoded value carries.
  EXPECT_EQ(toJSONKeyHash(a), ta);

  Json one = parsed("\"" + ta + "\"");
  EXPECT_EQ(parseJSONHash(keyHashTags(), JsonCursor(one)).value(), a);
  Json number = parsed("5");
  EXPECT_EQ(parseJSONHash(keyHashTags(), JsonCursor(number)).error().text(),
            "Error in $: parsing Hash failed, expected String, but encountered Number");
  std::string broken = ta;
  // Choosing between two letters guarantees a real change even if the character was already 'a'.
  // Both letters belong to the base58 alphabet, so it is the checksum that fails.
  broken[5] = broken[5] == 'a' ? 'b' : 'a';
  Json list = parsed("[\"" + ta + "\", \"" + broken + "\"]");
  // The first element is valid, so the zero-based index in the path has to point at the second.
  EXPECT_EQ(parseJSONListHash(keyHashTags(), JsonCursor(list)).error().text(),
            "Error in $[1]: Wrong base58check encoding of bytes");
  Json text = parsed("\"x\"");
  EXPECT_EQ(parseJSONListHash(keyHashTags(), JsonCursor(text)).error().text(),
            "Error in $: parsing [] failed, expected Array, but encountered String");
  // The contract hash has a good checksum but its tag is not among the key hash tags, so the error
  // shows the tag found, in hex.
  EXPECT_EQ(fromJSONKeyHash(keyHashTags(), tb).error(), "Prefix is wrong tag: 025a79");
  EXPECT_EQ(readHashArgument(keyHashTags(), ta).value(), a);
  EXPECT_EQ(hashMetavar, "KEY_HASH");
}

TEST(CryptoJson, KeysAndSignatures) {
  SecretKey sk = SecretKeyEd25519{*ed25519::mkEd25519SecretKey(Bytes(32, 4))};
  PublicKey pk = toPublic(sk);
  Signature sig = sign(sk, Bytes{1, 2});
  // The same key appears twice because a list keeps duplicates, hence the size of 2.
  Json keys = parsed("[\"" + formatPublicKey(pk) + "\",\"" + formatPublicKey(pk) + "\"]");
  auto both = parseJSONListPublicKey(JsonCursor(keys));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->size(), 2u);
  Json five = parsed("[5]");
  EXPECT_EQ(parseJSONListPublicKey(JsonCursor(five)).error().text(),
            "Error in $[0]: parsing PublicKey failed, expected String, but encountered Number");
  Json obj = parsed("{}");
  EXPECT_EQ(parseJSONListSignature(JsonCursor(obj)).error().text(),
            "Error in $: parsing [] failed, expected Array, but encountered Object");
  Json s = toJSONSignature(sig);
  EXPECT_EQ(parseJSONSignature(JsonCursor(s)).value(), sig);
  std::string direct;
  toEncodingPublicKey(direct, pk);
  EXPECT_EQ(direct, tarvek::util::encodeCompact(toJSONPublicKey(pk)));
  EXPECT_EQ(readSecretKeyArgument(formatSecretKey(sk)).value(), sk);
  EXPECT_EQ(readSecretKeyArgument("nope").error(), "Wrong base58check encoding of bytes");
  EXPECT_EQ(secretKeyMetavar, "SECRET_KEY");
}

TEST(CryptoJson, ErrorDocument) {
  using tarvek::util::parensNeeded;
  using tarvek::util::parensNotNeeded;
  CryptoParseError e = CryptoParseUnexpectedLength{"public key", 65};
  // Neither the flag nor the parenthesis context changes this text.
  EXPECT_EQ(tarvek::util::printDocument(false, toDoc(parensNeeded, e)), "Unexpected length of public key: 65");
  EXPECT_EQ(tarvek::util::printDocument(true, toDoc(parensNotNeeded, e)), "Unexpected length of public key: 65");
  EXPECT_TRUE(isPrintable(e));
}

}  // namespace crypto_json_test
}  // namespace
