// Key types, hash tags and hashes: order, debug text, text forms and packed key hashes.
#include <gtest/gtest.h>

#include "crypto_test_support.hpp"
#include "tarvek/tezos/crypto.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace key_hash_test {

using namespace tarvek::tezos::crypto;
using crypto_test::fromHex;
using tarvek::util::show;
using tarvek::util::showPrec;

// Turns a single error alternative into CryptoParseError, so that EXPECT_EQ compares two values of
// the same type.
CryptoParseError err(CryptoParseError e) { return e; }

TEST(KeyType, Enumeration) {
  EXPECT_EQ(enumFrom(KeyTypeEd25519),
            (std::vector<KeyType>{KeyTypeEd25519, KeyTypeSecp256k1, KeyTypeP256, KeyTypeBLS}));
  EXPECT_EQ(toEnumKeyType(3), KeyTypeBLS);
  EXPECT_EQ(toEnumKeyType(0), KeyTypeEd25519);
  EXPECT_EQ(succ(KeyTypeP256), KeyTypeBLS);
  // Runs f and returns the text of the InternalError it throws. A call that doesn't throw gives
  // "no error", so it shows up as a text mismatch; exceptions of other types pass through and fail
  // the test.
  auto message = [](auto f) {
    try {
      f();
    } catch (const tarvek::util::InternalError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { (void)toEnumKeyType(7); }),
            "toEnum{KeyType}: tag (7) is outside of enumeration's range (0,3)");
  EXPECT_EQ(message([] { (void)toEnumKeyType(-1); }),
            "toEnum{KeyType}: tag (-1) is outside of enumeration's range (0,3)");
  EXPECT_EQ(message([] { (void)succ(KeyTypeBLS); }),
            "succ{KeyType}: tried to take `succ' of last tag in enumeration");
  EXPECT_EQ(message([] { (void)pred(KeyTypeEd25519); }),
            "pred{KeyType}: tried to take `pred' of first tag in enumeration");
  EXPECT_EQ(enumFrom(KeyTypeP256), (std::vector<KeyType>{KeyTypeP256, KeyTypeBLS}));
  // A range whose start lies above its end is empty and is not an error.
  EXPECT_TRUE(enumFromTo(KeyTypeBLS, KeyTypeEd25519).empty());
  // The first two values set the step: tags 0 and 2 step by 2, and the next, 4, is past the last
  // tag, 3.
  EXPECT_EQ(enumFromThen(KeyTypeEd25519, KeyTypeP256),
            (std::vector<KeyType>{KeyTypeEd25519, KeyTypeP256}));
  // The step can be negative: tags 3 and 1 step by -2, and -1 is below the first tag.
  EXPECT_EQ(enumFromThen(KeyTypeBLS, KeyTypeSecp256k1),
            (std::vector<KeyType>{KeyTypeBLS, KeyTypeSecp256k1}));
  // Tag 0 is within the limit of 1, but the second value, tag 2, is already past it and is left
  // out.
  EXPECT_EQ(enumFromThenTo(KeyTypeEd25519, KeyTypeP256, KeyTypeSecp256k1),
            (std::vector<KeyType>{KeyTypeEd25519}));
  EXPECT_EQ(show(std::vector<KeyType>{KeyTypeEd25519, KeyTypeP256}), "[KeyTypeEd25519,KeyTypeP256]");
}

TEST(Hash, Ordering) {
  // The smaller tag gets the largest bytes, so these comparisons fail if bytes are looked at
  // before the tag.
  Hash keyFF{HashKey{KeyTypeBLS}, Bytes(20, 0xff)};
  Hash contract0{HashContract{}, Bytes(20, 0)};
  Hash sr0{HashSR{}, Bytes(20, 0)};
  EXPECT_LT(keyFF, contract0);
  EXPECT_LT(contract0, sr0);
  // Within HashKey the key type decides next, again before the bytes: 9s under Ed25519 sort below
  // 0s under Secp256k1.
  EXPECT_LT((Hash{HashKey{KeyTypeEd25519}, Bytes(20, 9)}), (Hash{HashKey{KeyTypeSecp256k1}, Bytes(20, 0)}));
  // Bytes compare lexicographically, and a sequence that is a prefix of another comes first even
  // when the extra byte is zero.
  EXPECT_LT((Hash{HashSR{}, {1, 2}}), (Hash{HashSR{}, {1, 2, 0}}));
  EXPECT_LT((Hash{HashSR{}, {1}}), (Hash{HashSR{}, {1, 0}}));
  EXPECT_NE((Hash{HashKey{KeyTypeP256}, {1}}), (Hash{HashKey{KeyTypeSecp256k1}, {1}}));
  EXPECT_LT(HashTag(HashKey{KeyTypeBLS}), HashTag(HashContract{}));
  EXPECT_LT(KeyTypeEd25519, KeyTypeBLS);
}

TEST(Hash, DebugText) {
  // Each byte takes a different escaping path: 1 is a named control code, 65 prints as A, 34 and
  // 92 need a backslash, and 200 is written in decimal. 53 is the digit 5, so \& must stand before
  // it or the text would read as the escape \2005.
  Hash h{HashContract{}, {1, 65, 34, 92, 200, 53}};
  const char* text = "Hash {hTag = HashContract, hBytes = \"\\SOHA\\\"\\\\\\200\\&5\"}";
  EXPECT_EQ(show(h), text);
  // At precedence 11, that of a function argument, a value with fields is put in parentheses.
  // HashSR below has no fields and stays bare.
  EXPECT_EQ(showPrec(11, h), std::string("(") + text + ")");
  // The \& separator belongs only between a numeric escape and a digit: none stands between \128
  // and \129, but one comes before the 1 (0x31).
  Hash k{HashKey{KeyTypeBLS}, {0x80, 0x81, 0x31}};
  EXPECT_EQ(show(k), "Hash {hTag = HashKey KeyTypeBLS, hBytes = \"\\128\\129\\&1\"}");
  EXPECT_EQ(showPrec(11, HashTag(HashKey{KeyTypeBLS})), "(HashKey KeyTypeBLS)");
  EXPECT_EQ(showPrec(11, HashTag(HashSR{})), "HashSR");
}

TEST(Hash, TextForms) {
  const std::pair<HashTag, const char*> tags[] = {
      {HashKey{KeyTypeEd25519}, "tz1"}, {HashKey{KeyTypeSecp256k1}, "tz2"},
      {HashKey{KeyTypeP256}, "tz3"},    {HashKey{KeyTypeBLS}, "tz4"},
      {HashContract{}, "KT1"},          {HashSR{}, "sr1"}};
  for (const auto& [tag, start] : tags) {
    // These are the smallest and largest payloads. Base58 text of a given length follows the
    // numeric order of the bytes, so if both ends share a length and a three-letter start, the
    // payloads between them do too.
    for (std::uint8_t fill : {0x00, 0xff}) {
      Hash h{tag, Bytes(20, fill)};
      std::string text = formatHash(h);
      EXPECT_EQ(text.size(), 36u);
      EXPECT_EQ(text.substr(0, 3), start);
      EXPECT_EQ(parseAnyHash(text), CryptoParsed<Hash>(h)) << text;
      // Repeats the parse with the accepted tags narrowed to the kind this tag belongs to.
      EXPECT_EQ(parseHash(allHashTags(hashKindOf(tag)), text), CryptoParsed<Hash>(h)) << text;
    }
  }
  EXPECT_EQ(formatHash(Hash{HashKey{KeyTypeEd25519}, Bytes(20, 0)}),
            "tz1Ke2h7sDdakHJQh8WX4Z372du1KChsksyU");
  EXPECT_NE(formatHash(Hash{HashKey{KeyTypeEd25519}, Bytes(20, 0)}),
            formatHash(Hash{HashKey{KeyTypeP256}, Bytes(20, 0)}));
}

// Encodes a chosen prefix and payload size with a valid checksum, so a parser gets past the
// Base58Check step and fails on the prefix or the length instead.
std::string textOf(std::string_view prefixHex, std::size_t n, std::uint8_t fill = 7) {
  return encodeBase58Check(concatBytes(fromHex(prefixHex), Bytes(n, fill)));
}

TEST(Hash, ParseKeyHash) {
  std::string kt1 = formatHash(Hash{HashContract{}, Bytes(20, 3)});
  // A contract's prefix matches none of the key hash prefixes, and the error carries the three
  // bytes read where a prefix was expected.
  EXPECT_EQ(parseKeyHash(kt1).error(), err(CryptoParseWrongTag{fromHex("025a79")}));
  // All attempts fail: the last (BLS) attempt's error is reported.
  EXPECT_EQ(parseKeyHash(textOf("06a19f", 21)).error(), err(CryptoParseWrongTag{fromHex("06a19f")}));
  // With one accepted tag no later attempt can replace the error, so the same text now shows its
  // real fault: the prefix matches but the payload has 21 bytes, not 20.
  EXPECT_EQ(parseHash({HashKey{KeyTypeEd25519}}, textOf("06a19f", 21)).error(),
            err(CryptoParseUnexpectedLength{"KeyHash", 21}));
  std::string tz1 = formatHash(Hash{HashKey{KeyTypeEd25519}, Bytes(20, 3)});
  EXPECT_EQ(parseHash({HashContract{}}, tz1).error(), err(CryptoParseWrongTag{fromHex("06a19f")}));
  // The name in a length error is "KeyHash" for contract hashes as well.
  EXPECT_EQ(parseHash({HashContract{}}, textOf("025a79", 19)).error(),
            err(CryptoParseUnexpectedLength{"KeyHash", 19}));
  std::string broken = tz1;
  // The replacement is another letter of the Base58 alphabet, so the text still decodes and the
  // checksum is what rejects it.
  broken[10] = broken[10] == 'a' ? 'b' : 'a';
  EXPECT_EQ(parseKeyHash(broken).error(), err(CryptoParseWrongBase58Check{}));
  // O is not in the Base58 alphabet. A bad character and a bad checksum give the same error.
  EXPECT_EQ(parseKeyHash("tz1O").error(), err(CryptoParseWrongBase58Check{}));
  auto alice = parseKeyHash("tz1VSUr8wwNhLAzempoch5d6hLRiTh8Cjcjb");
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->hTag, HashTag(HashKey{KeyTypeEd25519}));
}

TEST(Hash, ParseAnyHash) {
  // parseAnyHash recognises the prefix first, so a wrong payload size is reported as a length
  // error, where parseKeyHash would end with a wrong tag from its last attempt.
  EXPECT_EQ(parseAnyHash(textOf("06a1a4", 19)).error(), err(CryptoParseUnexpectedLength{"KeyHash", 19}));
  EXPECT_EQ(parseAnyHash(textOf("06a1a4", 21)).error(), err(CryptoParseUnexpectedLength{"KeyHash", 21}));
  EXPECT_EQ(parseAnyHash(textOf("025a79", 21)).error(), err(CryptoParseUnexpectedLength{"KeyHash", 21}));
  EXPECT_EQ(parseAnyHash(textOf("06a19f", 0)).error(), err(CryptoParseUnexpectedLength{"KeyHash", 0}));
  // This prefix is known but not supported, which is its own error. It carries the full decoded
  // bytes, prefix included, and the next case shows that the payload length is not looked at.
  EXPECT_EQ(parseAnyHash(textOf("0180781f", 20)).error(),
            err(CryptoParseUnsupportedTag{"txr1", concatBytes(fromHex("0180781f"), Bytes(20, 7))}));
  EXPECT_EQ(parseAnyHash(textOf("0180781f", 3)).error(),
            err(CryptoParseUnsupportedTag{"txr1", concatBytes(fromHex("0180781f"), Bytes(3, 7))}));
  // An unknown prefix returns the whole decoded input, since there is no way to tell where the
  // prefix ends.
  EXPECT_EQ(parseAnyHash(textOf("06a100", 20)).error(),
            err(CryptoParseWrongTag{concatBytes(fromHex("06a100"), Bytes(20, 7))}));
  // Input shorter than a three-byte prefix must be handled as a wrong tag, without reading past
  // its end.
  EXPECT_EQ(parseAnyHash(textOf("06a1", 0)).error(), err(CryptoParseWrongTag{fromHex("06a1")}));
  EXPECT_EQ(parseAnyHash("KT1l").error(), err(CryptoParseWrongBase58Check{}));
  // A secret-key text is reported by its prefix alone.
  EXPECT_EQ(parseAnyHash(textOf("0d0f3a07", 32)).error(), err(CryptoParseWrongTag{fromHex("0d0f3a07")}));
  EXPECT_EQ(parseAnyHash(textOf("11a2e0c9", 32)).error(), err(CryptoParseWrongTag{fromHex("11a2e0c9")}));
}

TEST(Hash, PackedKeyHash) {
  // The packed form is one tag byte and 20 hash bytes, 21 in total. The tag is the key type's
  // number, so 0x00 is Ed25519 and 0x03 is BLS.
  Bytes packed = concatBytes(Bytes{0x00}, crypto_test::iota(20, 1));
  auto ed = keyHashFromRawBytes(packed);
  ASSERT_TRUE(ed);
  EXPECT_EQ(*ed, (Hash{HashKey{KeyTypeEd25519}, crypto_test::iota(20, 1)}));
  packed[0] = 0x03;
  EXPECT_EQ(keyHashFromRawBytes(packed)->hTag, HashTag(HashKey{KeyTypeBLS}));
  // 0x04 is the first value after the last key type and 0xff is the largest byte.
  for (std::uint8_t tag : {0x04, 0xff}) {
    packed[0] = tag;
    EXPECT_EQ(keyHashFromRawBytes(packed).error(), err(CryptoParseWrongTag{Bytes{tag}}));
  }
  // The expected size is 21, tag included, and the error reports the size of the whole input, not
  // of the hash alone.
  for (std::size_t n : {0, 20, 22})
    EXPECT_EQ(keyHashFromRawBytes(Bytes(n, 0)).error(), err(CryptoParseUnexpectedLength{"key_hash",
                                                                         static_cast<std::int64_t>(n)}));
  // Inside a larger input.
  Bytes shortInput{0x01, 1, 2, 3};
  std::size_t pos = 0;
  auto r = getKeyHash(shortInput, pos);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "not enough bytes");
  // pos is passed in and updated, so it is set back before each new input.
  pos = 0;
  Bytes unknown{0x09, 1, 2};
  auto u = getKeyHash(unknown, pos);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->error(), err(CryptoParseWrongTag{Bytes{0x09}}));
  // An unknown tag stops the read after the tag byte itself, so the two bytes behind it are
  // neither consumed nor found too short.
  EXPECT_EQ(pos, 1u);
  pos = 0;
  auto empty = getKeyHash(Bytes{}, pos);
  ASSERT_FALSE(empty);
  // When the tag itself is missing, a second line names the item being read; a short payload above
  // gives the first line alone.
  EXPECT_EQ(empty.error(), "not enough bytes\nkey_hash tag");
}

}  // namespace key_hash_test
}  // namespace

namespace {
namespace key_hash_test {

TEST(KeyType, PhrasesAndTags) {
  const char* phrases[] = {"key Ed25519", "key Secp256k1", "key P256", "key BLS"};
  // fromEnum indexes the phrases, so their order must follow the enumerators.
  for (KeyType t : allKeyTypes) EXPECT_EQ(buildKeyType(t), phrases[fromEnum(t)]);
  const auto& tags = keyHashTags();
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_EQ(tags.front(), HashTag(HashKey{KeyTypeEd25519}));
  EXPECT_EQ(tags.back(), HashTag(HashKey{KeyTypeBLS}));
  EXPECT_EQ(signatureLengthBytes(), 64u);
}

}  // namespace key_hash_test
}  // namespace
