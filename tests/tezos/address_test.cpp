/*
 * Checks addresses in their base58 text, raw 22-byte and JSON forms, along with their kinds,
 * ordering, error messages and command-line readers, and the wrapping 64-bit operation counter.
 * Addresses are built from a repeated byte, sent through a writer and parsed back, so a mismatch
 * between the two directions shows up as an inequality. Failure tests compare the error value or
 * its exact text, because callers see which check failed first. Kind restrictions are applied
 * after decoding, which lets a wrong-kind error carry the decoded address.
 */
#include "tarvek/tezos/address.hpp"

#include <gtest/gtest.h>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace {
namespace address_test {

using namespace tarvek::tezos;
using namespace tarvek::tezos::address;
using namespace tarvek::tezos::crypto;
using tarvek::util::show;
using tarvek::util::showPrec;

// Twenty bytes is the hash length these addresses use; another length would not form a valid
// address.
Bytes filled(std::uint8_t b) { return Bytes(20, b); }

// The default bytes differ per kind (0x11, 0x22, 0x33), so a mixed-up kind also shows in the hash.
// Tests pass the byte explicitly when they need equal or extreme hashes.
KindedAddress implicit(KeyType t, std::uint8_t b = 0x11) { return ImplicitAddress(Hash{HashKey{t}, filled(b)}); }
KindedAddress contract(std::uint8_t b = 0x22) { return ContractAddress(Hash{HashContract{}, filled(b)}); }
KindedAddress rollup(std::uint8_t b = 0x33) { return SmartRollupAddress(Hash{HashSR{}, filled(b)}); }

// Returns a marker text when nothing is thrown, so a missing exception fails the message
// comparison. Exceptions of other types are not caught and fail the test themselves.
std::string internalMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const tarvek::util::InternalError& e) {
    return e.what();
  }
  return "no error";
}

// Encodes any prefix and body with a correct checksum. Parse failures on such text therefore come
// from the tag or the length, not from the base58check layer.
std::string textOf(const Bytes& prefix, const Bytes& rest) {
  Bytes all = prefix;
  all.insert(all.end(), rest.begin(), rest.end());
  return encodeBase58Check(all);
}

// ---- kinds ----

TEST(AddressKinds, Enumeration) {
  // Tags run from 0 to 2 without gaps; the values on either side, -1 and 3, must throw instead of
  // producing an invalid kind.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fromEnumAddressKind(toEnumAddressKind(i)), i);
  EXPECT_EQ(internalMessage([] { toEnumAddressKind(3); }),
            "toEnum{AddressKind}: tag (3) is outside of enumeration's range (0,2)");
  EXPECT_EQ(internalMessage([] { toEnumAddressKind(-1); }),
            "toEnum{AddressKind}: tag (-1) is outside of enumeration's range (0,2)");
  EXPECT_EQ(succAddressKind(AddressKindImplicit), AddressKindContract);
  EXPECT_EQ(succAddressKind(AddressKindContract), AddressKindSmartRollup);
  EXPECT_EQ(predAddressKind(AddressKindSmartRollup), AddressKindContract);
  // Stepping past either end throws rather than wrapping round.
  EXPECT_EQ(internalMessage([] { succAddressKind(AddressKindSmartRollup); }),
            "succ{AddressKind}: tried to take `succ' of last tag in enumeration");
  EXPECT_EQ(internalMessage([] { predAddressKind(AddressKindImplicit); }),
            "pred{AddressKind}: tried to take `pred' of first tag in enumeration");
  using V = std::vector<AddressKind>;
  EXPECT_EQ(allAddressKinds(), (V{AddressKindImplicit, AddressKindContract, AddressKindSmartRollup}));
  EXPECT_EQ(addressKindsFrom(AddressKindSmartRollup), V{AddressKindSmartRollup});
  // A start beyond the end gives an empty list, not a descending one.
  EXPECT_EQ(addressKindsFromTo(AddressKindContract, AddressKindImplicit), V{});
  EXPECT_EQ(addressKindsFromTo(AddressKindImplicit, AddressKindSmartRollup), allAddressKinds());
  // The step is the difference of the first two kinds. Tags 2 then 1 give step -1, so the list
  // runs 2, 1, 0.
  EXPECT_EQ(addressKindsFromThen(AddressKindSmartRollup, AddressKindContract),
            (V{AddressKindSmartRollup, AddressKindContract, AddressKindImplicit}));
  EXPECT_EQ(addressKindsFromThen(AddressKindImplicit, AddressKindContract), allAddressKinds());
  // Tags 0 then 2 give step 2; the next tag would be 4, which is out of range, so the list stops
  // at two kinds.
  EXPECT_EQ(addressKindsFromThen(AddressKindImplicit, AddressKindSmartRollup),
            (V{AddressKindImplicit, AddressKindSmartRollup}));
  // The upper limit is inclusive: with step 1 and limit 1, the list is 0, 1.
  EXPECT_EQ(addressKindsFromThenTo(AddressKindImplicit, AddressKindContract, AddressKindContract),
            (V{AddressKindImplicit, AddressKindContract}));
  EXPECT_LT(AddressKindImplicit, AddressKindSmartRollup);
}

TEST(AddressKinds, Texts) {
  EXPECT_EQ(buildAddressKind(AddressKindImplicit), "implicit");
  EXPECT_EQ(buildAddressKind(AddressKindContract), "contract");
  EXPECT_EQ(buildAddressKind(AddressKindSmartRollup), "smart rollup");
  // A constructor without arguments takes no parentheses, even at precedence 11.
  EXPECT_EQ(showPrec(11, AddressKindContract), "AddressKindContract");
  EXPECT_EQ(show(std::vector<AddressKind>{AddressKindImplicit, AddressKindContract}),
            "[AddressKindImplicit,AddressKindContract]");
  // Runs through all nine pairs, so both the equal and the unequal outcome are checked for each
  // kind.
  for (AddressKind a : allAddressKinds()) {
    EXPECT_EQ(fromSingAddressKind(someSingAddressKind(a)), a);
    for (AddressKind b : allAddressKinds()) {
      EXPECT_EQ(decideEqAddressKind(a, b), a == b);
      EXPECT_EQ(testEqualityAddressKind(a, b), testCoercionAddressKind(a, b));
    }
  }
}

// ---- text form ----

TEST(AddressText, FormatAndParse) {
  struct Row {
    KindedAddress a;
    std::string start;
  };
  // For implicit addresses the key type selects the visible prefix; contracts and rollups have one
  // prefix each.
  const Row rows[] = {{implicit(KeyTypeEd25519), "tz1"}, {implicit(KeyTypeSecp256k1), "tz2"},
                      {implicit(KeyTypeP256), "tz3"},    {implicit(KeyTypeBLS), "tz4"},
                      {contract(), "KT1"},               {rollup(), "sr1"}};
  for (const Row& r : rows) {
    std::string t = formatAddress(r.a);
    EXPECT_EQ(t.size(), 36u);
    EXPECT_EQ(t.substr(0, 3), r.start);
    // Wrapping the address in Address hides its kind from the type but must not change its text.
    EXPECT_EQ(formatAddress(toAddress(r.a)), t);
    std::string built;
    buildKindedAddress(built, r.a);
    EXPECT_EQ(built, t);
    auto back = parseAddress(t);
    // ASSERT leaves the test here on failure, before the empty result is dereferenced below.
    ASSERT_TRUE(back.hasValue());
    EXPECT_EQ(unwrapAddress(*back), r.a);
  }
}

TEST(AddressText, ParseFailures) {
  // std::get throws if the error is a wrong-kind one, so this helper also checks that the failure
  // arose while decoding.
  auto cryptoError = [](std::string_view t) {
    auto r = parseAddress(t);
    EXPECT_FALSE(r.hasValue()) << t;
    return std::get<ParseAddressCryptoError>(r.error()).error;
  };
  std::string good = formatAddress(contract());
  EXPECT_EQ(cryptoError(""), CryptoParseError(CryptoParseWrongBase58Check{}));
  // Whitespace is not trimmed. Spaces and newlines are outside the base58 alphabet, so even a good
  // address with one stray character at either end is rejected.
  EXPECT_EQ(cryptoError("   "), CryptoParseError(CryptoParseWrongBase58Check{}));
  EXPECT_EQ(cryptoError(" " + good), CryptoParseError(CryptoParseWrongBase58Check{}));
  EXPECT_EQ(cryptoError(good + "\n"), CryptoParseError(CryptoParseWrongBase58Check{}));
  // The body has 21 bytes, one too many. The error is about length, which shows that the prefix
  // itself was recognised.
  EXPECT_TRUE(std::holds_alternative<CryptoParseUnexpectedLength>(
      cryptoError(textOf(Bytes{0x06, 0xa1, 0x9f}, Bytes(21, 1)))));
  // Here the body has the right 20 bytes, so only the prefix can be at fault. It gets its own
  // error, distinct from the wrong tag below.
  EXPECT_TRUE(std::holds_alternative<CryptoParseUnsupportedTag>(
      cryptoError(textOf(Bytes{0x01, 0x80, 0x78, 0x1f}, Bytes(20, 1)))));
  EXPECT_TRUE(std::holds_alternative<CryptoParseWrongTag>(
      cryptoError(textOf(Bytes{0x0d, 0x0f, 0x25, 0xd9}, Bytes(32, 1)))));  // an edpk key
}

// ---- kind checks ----

TEST(AddressKindCheck, Restricted) {
  using V = std::vector<AddressKind>;
  Address i = toAddress(implicit(KeyTypeEd25519)), c = toAddress(contract()), s = toAddress(rollup());
  // An empty list allows no kind at all; it does not mean "no restriction". The error keeps both
  // the requested kinds and the rejected address.
  EXPECT_EQ(checkAddressKind(V{}, i).error(), ParseAddressError(ParseAddressWrongKind{V{}, i}));
  V ic{AddressKindImplicit, AddressKindContract};
  EXPECT_EQ(checkAddressKind(ic, i)->value, i.value);
  EXPECT_EQ(checkAddressKind(ic, c)->value, c.value);
  EXPECT_EQ(checkAddressKind(ic, s).error(), ParseAddressError(ParseAddressWrongKind{ic, s}));
  // A repeated kind does not affect acceptance, and the error returns the list as given, without
  // removing the duplicate.
  V cci{AddressKindContract, AddressKindContract, AddressKindImplicit};
  EXPECT_TRUE(checkAddressKind(cci, c).hasValue());
  EXPECT_TRUE(checkAddressKind(cci, i).hasValue());
  EXPECT_EQ(checkAddressKind(cci, s).error(), ParseAddressError(ParseAddressWrongKind{cci, s}));

  std::string ct = formatAddress(contract()), it = formatAddress(implicit(KeyTypeP256));
  EXPECT_EQ(parseKindedAddress(AddressKindContract, ct).value(), contract());
  EXPECT_EQ(parseKindedAddress(AddressKindContract, it).error(),
            ParseAddressError(ParseAddressWrongKind{V{AddressKindContract}, toAddress(implicit(KeyTypeP256))}));
  // Decoding fails before kinds are compared, so the result is a crypto error even though the kind
  // was restricted.
  auto txr = parseAddressOfKinds(V{AddressKindContract}, textOf(Bytes{0x01, 0x80, 0x78, 0x1f}, Bytes(20, 1)));
  EXPECT_TRUE(std::holds_alternative<ParseAddressCryptoError>(txr.error()));
}

// ---- equality and order ----

TEST(AddressOrder, KindsCurvesBytes) {
  // Order goes by kind, then key type, then hash bytes. The largest hash under the last key type
  // still sorts below a contract of zero bytes.
  EXPECT_LT(implicit(KeyTypeBLS, 0xff), contract(0x00));
  EXPECT_LT(contract(0xff), rollup(0x00));
  // Key type outranks the bytes: all zeros under Secp256k1 sorts above all 0xff under Ed25519.
  EXPECT_GT(implicit(KeyTypeSecp256k1, 0x00), implicit(KeyTypeEd25519, 0xff));
  Bytes a(20, 0xff), b(20, 0);
  // The first byte decides, although every later byte of a is larger. Bytes compare unsigned: as
  // signed values, 0x80 would be -128 and sort below 0x7f.
  a[0] = 0x7f;
  b[0] = 0x80;
  EXPECT_LT(ImplicitAddress(Hash{HashKey{KeyTypeEd25519}, a}), ImplicitAddress(Hash{HashKey{KeyTypeEd25519}, b}));
  // Equal hash bytes do not make equal addresses; the kind must match too.
  EXPECT_NE(implicit(KeyTypeEd25519, 0x22), contract(0x22));
  EXPECT_NE(implicit(KeyTypeEd25519), implicit(KeyTypeSecp256k1));
  EXPECT_FALSE(geqKindedAddress(implicit(KeyTypeEd25519, 0x22), contract(0x22)));
  EXPECT_EQ(gcompareKindedAddress(implicit(KeyTypeP256), contract()), std::strong_ordering::less);
  EXPECT_EQ(compareKindedAddress(contract(), contract()), std::strong_ordering::equal);
  EXPECT_EQ(toAddress(contract()), toAddress(contract()));
  EXPECT_NE(toAddress(contract()), toAddress(rollup()));
}

TEST(AddressText, DebugText) {
  // Debug text shows bytes as a quoted string in which unprintable ones become decimal escapes, so
  // 0xff appears as \255, twenty times here.
  std::string ff = "\"";
  for (int i = 0; i < 20; ++i) ff += "\\255";
  ff += "\"";
  EXPECT_EQ(show(implicit(KeyTypeEd25519, 0xff)),
            "ImplicitAddress (Hash {hTag = HashKey KeyTypeEd25519, hBytes = " + ff + "})");
  // The byte 'A' is printable and so appears as itself, which keeps the expected text readable.
  std::string aa = "\"" + std::string(20, 'A') + "\"";
  EXPECT_EQ(showPrec(11, contract('A')), "(ContractAddress (Hash {hTag = HashContract, hBytes = " + aa + "}))");
  EXPECT_EQ(show(toAddress(rollup('A'))), "Constrained (SmartRollupAddress (Hash {hTag = HashSR, hBytes = " + aa + "}))");
  EXPECT_EQ(show(std::vector<KindedAddress>{}), "[]");
  std::string two = show(std::vector<KindedAddress>{contract('A'), contract('A')});
  EXPECT_EQ(two, "[" + show(contract('A')) + "," + show(contract('A')) + "]");
}

// ---- parse error messages ----

TEST(AddressErrors, Messages) {
  using V = std::vector<AddressKind>;
  Address c = toAddress(contract());
  std::string ct = formatAddress(c);
  EXPECT_EQ(buildParseAddressError(ParseAddressWrongKind{V{AddressKindImplicit}, c}),
            "Expected address of kind implicit, but got " + ct);
  EXPECT_EQ(buildParseAddressError(ParseAddressWrongKind{V{AddressKindImplicit, AddressKindSmartRollup}, c}),
            "Expected address of kind implicit, smart rollup, but got " + ct);
  EXPECT_EQ(buildParseAddressError(ParseAddressWrongKind{allAddressKinds(), c}),
            "Expected address of kind implicit, contract, smart rollup, but got " + ct);
  // With no kinds to list, the fixed words around the list remain, hence the space before the
  // comma.
  EXPECT_EQ(buildParseAddressError(ParseAddressWrongKind{V{}, c}), "Expected address of kind , but got " + ct);
  EXPECT_EQ(buildParseAddressError(ParseAddressCryptoError{CryptoParseWrongBase58Check{}}),
            "Address failed to parse: Wrong base58check encoding of bytes");
  // An empty detail leaves the space after the colon in place. The raw address messages drop it in
  // the same situation.
  EXPECT_EQ(buildParseAddressError(ParseAddressCryptoError{CryptoParseBinaryError{""}}), "Address failed to parse: ");
  // Long messages never break.
  ParseAddressError longOne = ParseAddressWrongKind{allAddressKinds(), c};
  // The pretty-printed document must equal the plain builder's text, and asking for parentheses
  // adds none to a message.
  EXPECT_EQ(tarvek::util::renderPretty(toDoc(tarvek::util::parensNeeded, longOne)), buildParseAddressError(longOne));
}

TEST(AddressErrors, DebugTexts) {
  using V = std::vector<AddressKind>;
  Address c = toAddress(contract('A'));
  EXPECT_EQ(show(ParseAddressError(ParseAddressWrongKind{V{}, c})),
            "ParseAddressWrongKind [] (Constrained (" + show(contract('A')) + "))");
  EXPECT_EQ(showPrec(11, ParseAddressError(ParseAddressWrongKind{V{AddressKindImplicit, AddressKindContract}, c})),
            "(ParseAddressWrongKind [AddressKindImplicit,AddressKindContract] (Constrained (" +
                show(contract('A')) + ")))");
  EXPECT_EQ(show(ParseAddressError(ParseAddressCryptoError{CryptoParseWrongBase58Check{}})),
            "ParseAddressCryptoError CryptoParseWrongBase58Check");
  // The kind list is compared in order, so the same two kinds swapged make a different error.
  EXPECT_NE(ParseAddressError(ParseAddressWrongKind{V{AddressKindImplicit, AddressKindContract}, c}),
            ParseAddressError(ParseAddressWrongKind{V{AddressKindContract, AddressKindImplicit}, c}));
}

TEST(AddressRaw, Decode) {
  // Builds 22 bytes whose second and last positions change meaning with the tag. For an implicit
  // address they are the key type and the final hash byte; for a contract or rollup they are the
  // first hash byte and the closing separator.
  auto raw = [](std::uint8_t tag, std::uint8_t second, std::uint8_t last) {
    Bytes b(22, 0x44);
    b[0] = tag;
    b[1] = second;
    b[21] = last;
    return b;
  };
  EXPECT_EQ(parseAddressRaw(Bytes{}).error(), ParseAddressRawError(ParseAddressRawWrongSize{Bytes{}}));
  // Size is checked before the tag. Both 21 and 23 bytes start with a usable tag (0 and 1) yet are
  // reported as the wrong size.
  EXPECT_EQ(parseAddressRaw(Bytes(21, 0)).error(), ParseAddressRawError(ParseAddressRawWrongSize{Bytes(21, 0)}));
  EXPECT_EQ(parseAddressRaw(Bytes(23, 1)).error(), ParseAddressRawError(ParseAddressRawWrongSize{Bytes(23, 1)}));
  // Tag 2 is known but not supported, so the error names its type. Tags 4 and 0xff are unknown and
  // give only the number.
  EXPECT_EQ(parseAddressRaw(raw(0x02, 9, 9)).error(), ParseAddressRawError(ParseAddressRawUnsupportedPrefix{"txr1", 2}));
  EXPECT_EQ(parseAddressRaw(raw(0x04, 0, 0)).error(), ParseAddressRawError(ParseAddressRawInvalidPrefix{4}));
  EXPECT_EQ(parseAddressRaw(raw(0xff, 0, 0)).error(), ParseAddressRawError(ParseAddressRawInvalidPrefix{0xff}));
  auto bls = parseAddressRaw(raw(0x00, 0x03, 0x99));
  ASSERT_TRUE(bls.hasValue());
  // The key hash is bytes 2 to 21: nineteen of 0x44 followed by the 0x99 set as the last byte.
  Bytes h(20, 0x44);
  h[19] = 0x99;  // byte 21 belongs to the key hash
  EXPECT_EQ(bls->value, ImplicitAddress(Hash{HashKey{KeyTypeBLS}, h}));
  // Key type bytes end at 3, so 4 fails. The error carries that single byte, not the whole input.
  EXPECT_EQ(parseAddressRaw(raw(0x00, 0x04, 0)).error(),
            ParseAddressRawError(ParseAddressRawCryptoError{CryptoParseWrongTag{Bytes{0x04}}}));
  // A contract must end in a zero byte; any other value is returned in the error.
  EXPECT_EQ(parseAddressRaw(raw(0x01, 0x44, 0x01)).error(),
            ParseAddressRawError(ParseAddressRawMalformedSeparator{1}));
  // The hash is bytes 1 to 20 here, so the second byte is set to 0x44 to keep it uniform.
  EXPECT_EQ(parseAddressRaw(raw(0x01, 0x44, 0x00))->value, contract(0x44));
  EXPECT_EQ(parseAddressRaw(raw(0x03, 0x44, 0x00))->value, rollup(0x44));
  for (const KindedAddress& a : {implicit(KeyTypeP256), contract(), rollup()})
    EXPECT_EQ(parseAddressRaw(addressToRaw(a))->value, a);
}

TEST(AddressRaw, Messages) {
  using E = ParseAddressRawError;
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawWrongSize{Bytes{0x00, 0x01, 0xff}})),
            "Given raw address+ 0001ff has invalid length 3");
  // Empty input has no hex part, and its separating space goes with it, leaving a single space.
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawWrongSize{Bytes{}})), "Given raw address+ has invalid length 0");
  // The prefix is printed in hex without padding: 10 gives a, 0 gives 0 and 255 gives ff.
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawInvalidPrefix{10})), "Invalid prefix for raw address \"a\" provided");
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawInvalidPrefix{0})), "Invalid prefix for raw address \"0\" provided");
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawInvalidPrefix{255})), "Invalid prefix for raw address \"ff\" provided");
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawUnsupportedPrefix{"txr1", 2})),
            "Unsupported raw address prefix type txr1 \"2\" found");
  // An empty type name is left out together with its space.
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawUnsupportedPrefix{"", 2})),
            "Unsupported raw address prefix type \"2\" found");
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawMalformedSeparator{1})),
            "Given raw address 1 does not end with \"\\00\"");
  // No trailing space follows the colon when the detail is empty; a line break inside the detail
  // is kept as it is.
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawBinaryError{""})), "Binary error during decoding address:");
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawBinaryError{"not enough bytes\naddress tag"})),
            "Binary error during decoding address: not enough bytes\naddress tag");
  // Bytes inside a crypto error are padded to two digits, so 7 reads 07 here, unlike the invalid
  // prefix messages above.
  EXPECT_EQ(buildParseAddressRawError(E(ParseAddressRawCryptoError{CryptoParseWrongTag{Bytes{7}}})),
            "Key hash decoding error: Prefix is wrong tag: 07");
  // Forty bytes make 80 hex digits, long enough to tempt a line-wrapping renderer; the text must
  // stay on one line.
  Bytes forty(40, 0xab);
  E longOne = ParseAddressRawWrongSize{forty};
  EXPECT_EQ(tarvek::util::renderPretty(toDoc(tarvek::util::parensNotNeeded, longOne)), buildParseAddressRawError(longOne));
}

TEST(AddressRaw, DebugTexts) {
  using E = ParseAddressRawError;
  // Quote and backslash are escaped, byte 1 takes its ASCII control name SOH, and 0xc8 becomes
  // decimal 200.
  EXPECT_EQ(show(E(ParseAddressRawWrongSize{Bytes{'a', '"', '\\', 0x01, 0xc8}})),
            "ParseAddressRawWrongSize \"a\\\"\\\\\\SOH\\200\"");
  // Debug text gives the prefix in decimal, whereas the user message gives it in hex.
  EXPECT_EQ(showPrec(11, E(ParseAddressRawInvalidPrefix{255})), "(ParseAddressRawInvalidPrefix 255)");
  EXPECT_EQ(show(E(ParseAddressRawUnsupportedPrefix{"txr1", 2})), "ParseAddressRawUnsupportedPrefix \"txr1\" 2");
  EXPECT_EQ(show(E(ParseAddressRawMalformedSeparator{7})), "ParseAddressRawMalformedSeparator 7");
  EXPECT_EQ(show(E(ParseAddressRawBinaryError{"x\ny"})), "ParseAddressRawBinaryError \"x\\ny\"");
  EXPECT_EQ(show(E(ParseAddressRawCryptoError{CryptoParseWrongTag{Bytes{7}}})),
            "ParseAddressRawCryptoError (CryptoParseWrongTag \"\\a\")");
  EXPECT_NE(E(ParseAddressRawUnsupportedPrefix{"a", 2}), E(ParseAddressRawUnsupportedPrefix{"b", 2}));
}

// ---- command-line readers ----

TEST(AddressCommandLine, Readers) {
  using V = std::vector<AddressKind>;
  EXPECT_EQ(addressMetavar, "ADDRESS");
  EXPECT_EQ(addressKindMetavar(AddressKindSmartRollup), "SMART ROLLUP ADDRESS");
  EXPECT_EQ(addressKindsMetavar(V{AddressKindImplicit, AddressKindContract}), "IMPLICIT OR CONTRACT ADDRESS");
  EXPECT_EQ(addressKindsMetavar(V{AddressKindContract, AddressKindImplicit}), "CONTRACT OR IMPLICIT ADDRESS");
  EXPECT_EQ(addressKindsMetavar(allAddressKinds()), "IMPLICIT OR CONTRACT OR SMART ROLLUP ADDRESS");
  // With no kinds, the fixed suffix remains, including its leading space.
  EXPECT_EQ(addressKindsMetavar(V{}), " ADDRESS");
  // Kinds are joined in the order given and duplicates stay, so the caller decides how the hint
  // reads.
  EXPECT_EQ(addressKindsMetavar(V{AddressKindImplicit, AddressKindImplicit}), "IMPLICIT OR IMPLICIT ADDRESS");
  std::string ct = formatAddress(contract()), st = formatAddress(rollup());
  // The reader puts its own prefix before the parser's message. A decoding failure therefore
  // mentions parsing twice, as in the "nope" case below.
  EXPECT_EQ(readKindedAddress(AddressKindImplicit, ct).error(),
            "Failed to parse address: Expected address of kind implicit, but got " + ct);
  EXPECT_EQ(readAddressOfKinds(V{AddressKindImplicit, AddressKindContract}, st).error(),
            "Failed to parse address: Expected address of kind implicit, contract, but got " + st);
  EXPECT_EQ(readAddressOfKinds(V{}, ct).error(), "Failed to parse address: Expected address of kind , but got " + ct);
  EXPECT_EQ(readAddress("nope").error(),
            "Failed to parse address: Address failed to parse: Wrong base58check encoding of bytes");
  EXPECT_EQ(readAddress(st)->value, rollup());
  EXPECT_FALSE(readAddress(" " + st).hasValue());
}

// ---- operation counter ----

TEST(GlobalCounterTest, Forms) {
  // The second value is 2^64 - 1, the largest the counter can hold.
  GlobalCounter zero{0}, max{18446744073709551615ULL};
  EXPECT_EQ(show(zero), "GlobalCounter {unGlobalCounter = 0}");
  EXPECT_EQ(showPrec(11, zero), "(GlobalCounter {unGlobalCounter = 0})");
  EXPECT_EQ(show(max), "GlobalCounter {unGlobalCounter = 18446744073709551615}");
  std::string t;
  buildGlobalCounter(t, max);
  EXPECT_EQ(t, "18446744073709551615");
  // Arithmetic wraps modulo 2^64: the maximum plus 1 is 0, and 0 minus 1 is the maximum. Neither
  // case is reported as an error.
  EXPECT_EQ(max + GlobalCounter{1}, zero);
  EXPECT_EQ(zero - GlobalCounter{1}, max);
  EXPECT_EQ(zero.signum(), zero);
  // The counter is unsigned, so signum gives 0 for zero and 1 otherwise, even when the top bit is
  // set.
  EXPECT_EQ(max.signum(), GlobalCounter{1});
  // The hash must match that of the underlying integer.
  EXPECT_EQ(std::hash<GlobalCounter>{}(GlobalCounter{5}), std::hash<std::uint64_t>{}(5));
}

// ---- JSON ----

using tarvek::util::Json;
using tarvek::util::JsonCursor;

// Uses the full text, which includes the JSON path, so the tests also pin where an error is
// placed.
std::string failure(const tarvek::util::JsonDecodeError& e) { return e.text(); }

TEST(AddressJson, Write) {
  KindedAddress c = contract();
  std::string ct = formatAddress(c);
  std::string enc;
  toEncodingKindedAddress(enc, c);
  EXPECT_EQ(enc, "\"" + ct + "\"");
  // The streaming encoder and the Json value must give identical output; the list checks below
  // demand the same.
  EXPECT_EQ(tarvek::util::encodeCompact(toJSONKindedAddress(c)), enc);
  Address r = toAddress(rollup());
  EXPECT_EQ(toJSONAddress(r), toJSONKindedAddress(rollup()));
  std::string list;
  toEncodingListKindedAddress(list, {});
  EXPECT_EQ(list, "[]");
  list.clear();
  toEncodingListKindedAddress(list, {c});
  EXPECT_EQ(list, "[" + enc + "]");
  list.clear();
  toEncodingListAddress(list, {toAddress(c), toAddress(c), toAddress(c)});
  // Three elements need exactly two commas, and the compact form has no spaces.
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), 2);
  EXPECT_EQ(list.find(' '), std::string::npos);
  EXPECT_EQ(tarvek::util::encodeCompact(toJSONListAddress({toAddress(c), toAddress(c), toAddress(c)})), list);
  EXPECT_EQ(addressJsonKey(c), ct);
}

TEST(AddressJson, Read) {
  using V = std::vector<AddressKind>;
  std::string it = formatAddress(implicit(KeyTypeEd25519)), ct = formatAddress(contract()),
              st = formatAddress(rollup());
  Json i(it), c(ct), s(st);
  EXPECT_EQ(parseJSONAddressAnyKind(JsonCursor(s))->value, rollup());
  EXPECT_EQ(failure(parseJSONAddress(AddressKindContract, JsonCursor(i)).error()),
            "Error in $: Expected address of kind contract, but got " + it);
  V ic{AddressKindImplicit, AddressKindContract};
  EXPECT_EQ(parseJSONAddressOfKinds(ic, JsonCursor(c))->value, contract());
  EXPECT_EQ(failure(parseJSONAddressOfKinds(ic, JsonCursor(s)).error()),
            "Error in $: Expected address of kind implicit, contract, but got " + st);
  // A value of the wrong JSON type fails before any address decoding, so the message names types
  // instead of base58check.
  EXPECT_EQ(failure(parseJSONAddressAnyKind(JsonCursor(Json(mpz_class(5)))).error()),
            "Error in $: parsing Address failed, expected String, but encountered Number");
  EXPECT_EQ(failure(parseJSONAddressAnyKind(JsonCursor(Json(" " + ct))).error()),
            "Error in $: Address failed to parse: Wrong base58check encoding of bytes");
  // The first two elements are valid and the last two are not. Only index 2 is reported, as
  // reading stops at the first failure.
  Json arr = Json::array({c, c, Json("x"), Json(mpz_class(1))});
  EXPECT_EQ(failure(parseJSONListAddressAnyKind(JsonCursor(arr)).error()),
            "Error in $[2]: Address failed to parse: Wrong base58check encoding of bytes");
  EXPECT_EQ(failure(parseJSONListAddress(AddressKindContract, JsonCursor(Json::object({}))).error()),
            "Error in $: parsing [] failed, expected Array, but encountered Object");
  EXPECT_TRUE(parseJSONListAddressOfKinds(ic, JsonCursor(Json::array({})))->empty());
  // The key text is a separate argument and supplies the address; the cursor holds null here and
  // serves to place the error.
  EXPECT_EQ(failure(fromJSONKeyAddress(AddressKindImplicit, JsonCursor(Json()), st).error()),
            "Error in $: Expected address of kind implicit, but got " + st);
  EXPECT_EQ(fromJSONKeyAddressAnyKind(JsonCursor(Json()), ct)->value, contract());
  auto parsed = tarvek::util::parseJson("\"\\u004b" + ct.substr(1) + "\"");
  ASSERT_TRUE(parsed.hasValue());
  EXPECT_EQ(parseJSONAddressAnyKind(JsonCursor(*parsed))->value, contract());
}

TEST(GlobalCounterTest, Json) {
  // The maximum is written as a plain number with every digit; passing through a double would lose
  // the low ones.
  EXPECT_EQ(tarvek::util::encodeCompact(toJSONGlobalCounter(GlobalCounter{18446744073709551615ULL})),
            "18446744073709551615");
  EXPECT_EQ(parseJSONGlobalCounter(JsonCursor(Json(mpz_class(7))))->unGlobalCounter, 7u);
  // Reading JSON is strict: a negative number is refused, and so is a string of digits. The direct
  // integer conversion below wraps instead, turning -1 into 2^64 - 1.
  EXPECT_FALSE(parseJSONGlobalCounter(JsonCursor(Json(mpz_class(-1)))).hasValue());
  EXPECT_FALSE(parseJSONGlobalCounter(JsonCursor(Json("7"))).hasValue());
  EXPECT_EQ(globalCounterFromInteger(-1), GlobalCounter{18446744073709551615ULL});
}

TEST(AddressText, PublishedAddresses) {
  // These texts are fixed rather than produced by formatAddress, so an error shared by the encoder
  // and the decoder cannot cancel itself out.
  for (std::string t : {"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx", "tz1gjaF81ZRRvdzjobyfVNsAeSC6PScjfQwN",
                        "KT1TZCh8fmUbuDqFxetPWC2fsQanAHzLx4W9"}) {
    auto a = parseAddress(t);
    ASSERT_TRUE(a.hasValue()) << t;
    // In this list a leading t marks an implicit address, and the remaining entry is a contract.
    EXPECT_EQ(a->value.kind, t[0] == 't' ? AddressKindImplicit : AddressKindContract);
    EXPECT_EQ(formatAddress(*a), t);
    // The raw form must also round-trip for hashes whose bytes are not all the same, which would
    // expose shifted or swapped bytes.
    EXPECT_EQ(parseAddressRaw(addressToRaw(a->value))->value, a->value);
  }
  // One changed character breaks the checksum.
  EXPECT_FALSE(parseAddress("tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSy").hasValue());
}

}  // namespace address_test
}  // namespace
