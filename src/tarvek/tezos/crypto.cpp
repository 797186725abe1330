/*
 * Turns the key hashes, public keys, secret keys and signatures of four curves to and from
 * base58check text, raw bytes and JSON, and signs and checks messages. Each kind of value is a
 * variant with one alternative per curve; functions here visit it and hand the work to that
 * curve's own module. Reading runs the other way: a prefix or a leading tag byte picks the curve,
 * and the curve's result is wrapped back into the variant. The JSON and argument readers at the
 * end add no format of their own, they reuse the text parsers and turn their errors into messages.
 */
#include "tarvek/tezos/crypto.hpp"

#include <algorithm>
#include <cstring>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/overloaded.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::tezos::crypto {

// ---- key types ----

std::string_view keyTypeName(KeyType t) {
  // There is no default case, so a compiler can warn when a new enumerator is not listed here. The
  // return after the switch only serves values outside the enumeration.
  switch (t) {
    case KeyTypeEd25519: return "KeyTypeEd25519";
    case KeyTypeSecp256k1: return "KeyTypeSecp256k1";
    case KeyTypeP256: return "KeyTypeP256";
    case KeyTypeBLS: return "KeyTypeBLS";
  }
  return "KeyTypeEd25519";
}

// The precedence is ignored because a bare constructor name needs no parentheses around it.
void showsPrec(std::string& out, int, KeyType t) { out += keyTypeName(t); }

int fromEnum(KeyType t) { return static_cast<int>(t); }

// Checked counterpart of fromEnum: 0 to 3 map to the four key types, and anything else, such as -1
// or 4, raises an internal error that quotes the number. The test runs on the 64-bit value, before
// the cast can narrow it.
KeyType toEnumKeyType(std::int64_t n) {
  if (n < 0 || n > 3)
    util::internalError("toEnum{KeyType}: tag (" + std::to_string(n) +
                        ") is outside of enumeration's range (0,3)");
  return static_cast<KeyType>(n);
}

// The last key type has no successor, so the bound is tested before the addition; otherwise the
// cast would yield a value that names no key type.
KeyType succ(KeyType t) {
  if (t == KeyTypeBLS)
    util::internalError("succ{KeyType}: tried to take `succ' of last tag in enumeration");
  return static_cast<KeyType>(fromEnum(t) + 1);
}

// Mirror of succ: the first key type is refused before the subtraction, which would otherwise give
// -1.
KeyType pred(KeyType t) {
  if (t == KeyTypeEd25519)
    util::internalError("pred{KeyType}: tried to take `pred' of first tag in enumeration");
  return static_cast<KeyType>(fromEnum(t) - 1);
}

std::vector<KeyType> enumFrom(KeyType from) { return enumFromTo(from, maxBoundKeyType); }

// Both ends are included, and a start above the end gives an empty list. The counter is an int
// because it has to step one past the end to leave the loop, and for the last key type that value
// has no enumerator.
std::vector<KeyType> enumFromTo(KeyType from, KeyType to) {
  std::vector<KeyType> out;
  for (int i = fromEnum(from); i <= fromEnum(to); ++i) out.push_back(static_cast<KeyType>(i));
  return out;
}

// The sign of the first step picks the end: an ascending or equal pair runs to the last key type,
// a descending one to the first. With an equal pair the list would never end by itself, so limit
// is what stops it.
std::vector<KeyType> enumFromThen(KeyType from, KeyType then, std::size_t limit) {
  int a = fromEnum(from), b = fromEnum(then);
  return enumFromThenTo(from, then, b >= a ? maxBoundKeyType : minBoundKeyType, limit);
}

// Arithmetic sequence from, then, ... that stays within to, which need not be hit exactly. From 0
// then 2 to 3 the step is 2 and the result is 0, 2, since 4 lies beyond the end. A negative step
// counts down by the same rules.
std::vector<KeyType> enumFromThenTo(KeyType from, KeyType then, KeyType to, std::size_t limit) {
  int a = fromEnum(from), b = fromEnum(then), z = fromEnum(to);
  int step = b - a;
  std::vector<KeyType> out;
  if (step >= 0) {
    // The end comes before the second element, so at most the first one belongs to the result:
    // from 0 then 2 to 1 gives just 0.
    if (z < b) {
      if (z >= a) out.push_back(from);
      return out;
    }
    // A step of zero keeps i at a forever, so the size test is the condition that ends the loop;
    // the result is then limit copies of the same key type.
    for (int i = a; i <= z && out.size() < limit; i += step) out.push_back(toEnumKeyType(i));
  } else {
    if (z > b) {
      if (z <= a) out.push_back(from);
      return out;
    }
    // Here i falls towards z, so the comparison is reversed; values stay between z and a, which
    // keeps toEnumKeyType within its range.
    for (int i = a; i >= z && out.size() < limit; i += step) out.push_back(toEnumKeyType(i));
  }
  return out;
}

// ---- hashes ----

void showsPrec(std::string& out, int prec, const HashKey& t) {
  util::showCon(out, prec, "HashKey", t.keyType);
}
void showsPrec(std::string& out, int, const HashContract&) { out += "HashContract"; }
void showsPrec(std::string& out, int, const HashSR&) { out += "HashSR"; }
void showsPrec(std::string& out, int prec, const HashTag& t) {
  std::visit([&](const auto& x) { showsPrec(out, prec, x); }, t);
}

// Depends on the order of the alternatives in HashTag: key hashes first, contracts second, smart
// rollups last. Reordering the variant would change the kinds without a compile error.
HashKind hashKindOf(const HashTag& t) {
  switch (t.index()) {
    case 0: return HashKind::HashKindPublicKey;
    case 1: return HashKind::HashKindContract;
    default: return HashKind::HashKindSmartRollup;
  }
}

// The tag decides first, then the bytes compared as unsigned values, and on a shared beginning the
// shorter one comes first: with equal tags, bytes 01 02 sort before 01 02 00.
std::strong_ordering operator<=>(const Hash& a, const Hash& b) {
  if (auto c = a.hTag <=> b.hTag; c != 0) return c;
  std::size_t n = std::min(a.hBytes.size(), b.hBytes.size());
  // An empty vector may return a null data pointer, which memcmp must not be given even for a
  // length of zero, so that case counts as equal here and the sizes decide below.
  int c = n == 0 ? 0 : std::memcmp(a.hBytes.data(), b.hBytes.data(), n);
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.hBytes.size() <=> b.hBytes.size();
}

void showsPrec(std::string& out, int prec, const Hash& h) {
  util::showRecord(out, prec, "Hash", util::field("hTag", h.hTag),
                   util::field("hBytes", ShowBytes{h.hBytes}));
}

// Hands out references to function-local statics, built on the first call and alive until the
// program ends, so callers may keep them. The order of the key tags matters to parseHash, which
// tries them in turn and reports the failure of the last one.
const std::vector<HashTag>& allHashTags(HashKind kind) {
  static const std::vector<HashTag> keys{HashKey{KeyTypeEd25519}, HashKey{KeyTypeSecp256k1},
                                         HashKey{KeyTypeP256}, HashKey{KeyTypeBLS}};
  static const std::vector<HashTag> contracts{HashContract{}};
  static const std::vector<HashTag> rollups{HashSR{}};
  switch (kind) {
    case HashKind::HashKindPublicKey: return keys;
    case HashKind::HashKindContract: return contracts;
    default: return rollups;
  }
}

const std::vector<HashTag>& keyHashTags() { return allHashTags(HashKind::HashKindPublicKey); }

// The text prefix belonging to a tag. Formatting and parsing both go through this function, so a
// hash written by formatHash is recognised under the same tag when it is read back.
ByteView hashTagPrefix(const HashTag& tag) {
  if (auto* k = std::get_if<HashKey>(&tag)) {
    switch (k->keyType) {
      case KeyTypeEd25519: return ed25519PublicKeyHashPrefix;
      case KeyTypeSecp256k1: return secp256k1PublicKeyHashPrefix;
      case KeyTypeP256: return p256PublicKeyHashPrefix;
      case KeyTypeBLS: return blsPublicKeyHashPrefix;
    }
  }
  if (std::holds_alternative<HashContract>(tag)) return contractHashPrefix;
  return smartRollupHashPrefix;
}

std::string formatHash(const Hash& h) { return formatWithPrefix(hashTagPrefix(h.hTag), h.hBytes); }

namespace {

CryptoParseError hashLengthError(std::size_t n) {
  return CryptoParseUnexpectedLength{std::string(hashEntityName), static_cast<std::int64_t>(n)};
}

bool startsWith(ByteView bytes, ByteView prefix) {
  // The size test has to come first: std::equal walks the whole prefix and would read past the end
  // of a shorter payload.
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

// Reads a hash that must carry one of the given tags. The first tag with a matching prefix and
// exactly 20 bytes after it wins; if none fits, the error of the last tag tried is returned. With
// several tags, a wrong length found under an early one is therefore replaced by the mismatch of a
// later one.
CryptoParsed<Hash> parseHash(const std::vector<HashTag>& tags, std::string_view text) {
  // One decoding serves every attempt: its outcome does not depend on the tag.
  auto payload = decodeBase58Check(text);
  if (!payload) return util::makeUnexpected(CryptoParseError(CryptoParseWrongBase58Check{}));
  // This starting value is what an empty list of tags returns, even when the text decoded well.
  CryptoParsed<Hash> last = util::makeUnexpected(CryptoParseError(CryptoParseWrongBase58Check{}));
  for (const auto& tag : tags) {
    ByteView prefix = hashTagPrefix(tag);
    if (!startsWith(*payload, prefix)) {
      // The error shows as many leading bytes as the expected prefix has, or the whole payload if
      // that is shorter; the minimum keeps the copied range inside the payload.
      std::size_t k = std::min(prefix.size(), payload->size());
      last = util::makeUnexpected(
          CryptoParseError(CryptoParseWrongTag{Bytes(payload->begin(), payload->begin() + k)}));
      continue;
    }
    // Cannot wrap below zero, because startsWith has just shown that the payload is at least as
    // long as the prefix.
    std::size_t n = payload->size() - prefix.size();
    if (n != 20) {
      last = util::makeUnexpected(hashLengthError(n));
      continue;
    }
    return Hash{tag, Bytes(payload->begin() + prefix.size(), payload->end())};
  }
  return last;
}

// Accepts any of the six hash tags. Unlike parseHash, the first matching prefix settles the
// matter: a wrong length after it is reported at once and no later tag is tried. When nothing
// matches, the steps after the loop choose the most telling error.
CryptoParsed<Hash> parseAnyHash(std::string_view text) {
  auto payload = decodeBase58Check(text);
  if (!payload) return util::makeUnexpected(CryptoParseError(CryptoParseWrongBase58Check{}));
  static const HashTag order[] = {HashKey{KeyTypeEd25519}, HashKey{KeyTypeSecp256k1},
                                  HashKey{KeyTypeP256},    HashKey{KeyTypeBLS},
                                  HashContract{},          HashSR{}};
  for (const auto& tag : order) {
    ByteView prefix = hashTagPrefix(tag);
    if (!startsWith(*payload, prefix)) continue;
    std::size_t n = payload->size() - prefix.size();
    if (n != 20) return util::makeUnexpected(hashLengthError(n));
    return Hash{tag, Bytes(payload->begin() + prefix.size(), payload->end())};
  }
  if (startsWith(*payload, txRollupPrefix))
    return util::makeUnexpected(CryptoParseError(CryptoParseUnsupportedTag{"txr1", *payload}));
  // A secret key given where a hash is wanted: show its prefix only, never the key itself.
  for (ByteView secret : {ByteView(ed25519SecretKeyPrefix), ByteView(secp256k1SecretKeyPrefix),
                          ByteView(p256SecretKeyPrefix), ByteView(blsSecretKeyPrefix)}) {
    if (startsWith(*payload, secret))
      return util::makeUnexpected(CryptoParseError(CryptoParseWrongTag{Bytes(secret.begin(), secret.end())}));
  }
  // Nothing was recognised, so the error carries the whole decoded payload. This has to stay after
  // the secret key test, which answers with the prefix alone.
  return util::makeUnexpected(CryptoParseError(CryptoParseWrongTag{*payload}));
}

// Reads one tag byte and 20 hash bytes at pos. There are two layers of failure: the outer string
// means the input ran out, while the inner error means the bytes were there but the tag is
// unknown. On success pos moves on by 21; a failure after the tag was read leaves it just behind
// the tag.
Expected<CryptoParsed<KeyHash>, std::string> getKeyHash(ByteView input, std::size_t& pos) {
  if (pos >= input.size()) return util::makeUnexpected(std::string("not enough bytes\nkey_hash tag"));
  std::uint8_t tag = input[pos++];
  // The tag is the number of the key type, so 0 to 3 are valid and the cast below needs this
  // check. The wrong tag goes into the inner layer, so the outer result still counts as a success.
  if (tag > 3) return CryptoParsed<KeyHash>(util::makeUnexpected(CryptoParseError(CryptoParseWrongTag{Bytes{tag}})));
  // The subtraction cannot wrap, since pos was below the size before it moved by one. With 15
  // bytes left the read stops here, before the copy could run past the end.
  if (input.size() - pos < 20) return util::makeUnexpected(std::string("not enough bytes"));
  Hash h{HashKey{static_cast<KeyType>(tag)}, Bytes(input.begin() + pos, input.begin() + pos + 20)};
  pos += 20;
  return CryptoParsed<KeyHash>(std::move(h));
}

CryptoParsed<KeyHash> keyHashFromRawBytes(ByteView bytes) {
  // 21 is one tag byte plus the 20 bytes of the hash. Demanding the exact size also refuses
  // trailing bytes, which getKeyHash on its own would leave unread.
  if (bytes.size() != 21)
    return util::makeUnexpected(CryptoParseError(CryptoParseUnexpectedLength{
        std::string(keyHashEntityName), static_cast<std::int64_t>(bytes.size())}));
  std::size_t pos = 0;
  auto r = getKeyHash(bytes, pos);
  if (!r) return util::makeUnexpected(CryptoParseError(CryptoParseBinaryError{r.error()}));
  // Unwraps the outer layer only; what is returned is the inner result, so an unknown tag still
  // reaches the caller as an error.
  return std::move(r).value();
}

}  // namespace tarvek::tezos::crypto

namespace tarvek::tezos::crypto {

namespace {

// Applies wrap to a parsed value and passes an error through unchanged. The curve modules return
// their own key and signature types; this lifts each result to the shared variant so that all
// branches of a caller have one type.
template <class T, class F>
auto mapParsed(CryptoParsed<T>&& r, F&& wrap) -> CryptoParsed<decltype(wrap(std::move(r).value()))> {
  if (!r) return util::makeUnexpected(std::move(r).error());
  return wrap(std::move(r).value());
}

}  // namespace

// ---- public keys ----

std::strong_ordering operator<=>(const PublicKeyBLS& a, const PublicKeyBLS& b) {
  return bls::publicKeyToBytesBls(a.key) <=> bls::publicKeyToBytesBls(b.key);
}

void showsPrec(std::string& out, int prec, const PublicKey& k) {
  std::visit(util::Overloaded{
                 [&](const PublicKeyEd25519& x) { util::showCon(out, prec, "PublicKeyEd25519", x.key); },
                 [&](const PublicKeySecp256k1& x) { util::showCon(out, prec, "PublicKeySecp256k1", x.key); },
                 [&](const PublicKeyP256& x) { util::showCon(out, prec, "PublicKeyP256", x.key); },
                 [&](const PublicKeyBLS& x) { util::showCon(out, prec, "PublicKeyBLS", x.key); },
             },
             k);
}

// The position in the variant is used as the key type, so the alternatives of PublicKey must stay
// in the order of the KeyType enumerators. hashKey relies on this to give a key the right tag.
KeyType keyTypeOfPublicKey(const PublicKey& k) { return static_cast<KeyType>(k.index()); }

Bytes publicKeyToBytes(const PublicKey& k) {
  return std::visit(util::Overloaded{
                        [](const PublicKeyEd25519& x) { return ed25519::ed25519PublicKeyToBytes(x.key); },
                        [](const PublicKeySecp256k1& x) { return secp256k1::secp256k1PublicKeyToBytes(x.key); },
                        [](const PublicKeyP256& x) { return p256::p256PublicKeyToBytes(x.key); },
                        [](const PublicKeyBLS& x) { return bls::publicKeyToBytesBls(x.key); },
                    },
                    k);
}

// Blake2b with a 160-bit digest gives the 20 bytes that parseHash and getKeyHash expect after a
// tag.
KeyHash hashKey(const PublicKey& k) {
  return Hash{HashKey{keyTypeOfPublicKey(k)}, blake2b160(publicKeyToBytes(k))};
}

std::string formatPublicKey(const PublicKey& k) {
  return std::visit(util::Overloaded{
                        [](const PublicKeyEd25519& x) { return ed25519::formatEd25519PublicKey(x.key); },
                        [](const PublicKeySecp256k1& x) { return secp256k1::formatSecp256k1PublicKey(x.key); },
                        [](const PublicKeyP256& x) { return p256::formatP256PublicKey(x.key); },
                        [](const PublicKeyBLS& x) { return bls::formatPublicKeyBls(x.key); },
                    },
                    k);
}

CryptoParsed<PublicKey> parsePublicKey(std::string_view text) {
  // The con argument is passed for its type alone: decltype picks the variant alternative and the
  // parsed value v fills it. The default-made object itself is never read.
  auto wrap = [](auto&& r, auto con) {
    return mapParsed(std::move(r), [&](auto&& v) { return PublicKey(decltype(con){std::move(v)}); });
  };
  return firstSuccess<PublicKey, CryptoParseError>(
      [&] { return wrap(ed25519::parseEd25519PublicKey(text), PublicKeyEd25519{}); },
      [&] { return wrap(secp256k1::parseSecp256k1PublicKey(text), PublicKeySecp256k1{}); },
      [&] { return wrap(p256::parseP256PublicKey(text), PublicKeyP256{}); },
      [&] { return wrap(bls::parsePublicKeyBls(text), PublicKeyBLS{}); });
}

// Builds a key from bare curve bytes, without a tag or text prefix; the caller must already know
// the type. Checking length and content is left to the curve's own constructor, whose error comes
// back unchanged.
CryptoParsed<PublicKey> publicKeyFromCurveBytes(KeyType t, ByteView bytes) {
  switch (t) {
    case KeyTypeEd25519:
      return mapParsed(ed25519::mkEd25519PublicKey(bytes), [](auto&& k) { return PublicKey(PublicKeyEd25519{k}); });
    case KeyTypeSecp256k1:
      return mapParsed(secp256k1::mkSecp256k1PublicKey(bytes),
                       [](auto&& k) { return PublicKey(PublicKeySecp256k1{std::move(k)}); });
    case KeyTypeP256:
      return mapParsed(p256::mkP256PublicKey(bytes), [](auto&& k) { return PublicKey(PublicKeyP256{std::move(k)}); });
    case KeyTypeBLS:
      return mapParsed(bls::publicKeyFromBytesBls(bytes), [](auto&& k) { return PublicKey(PublicKeyBLS{k}); });
  }
  // Reached only for a value outside the enumeration; the error then has an empty tag.
  return util::makeUnexpected(CryptoParseError(CryptoParseWrongTag{}));
}

std::string_view keyTypeLabel(KeyType t) {
  switch (t) {
    case KeyTypeEd25519: return "key Ed25519";
    case KeyTypeSecp256k1: return "key Secp256k1";
    case KeyTypeP256: return "key P256";
    case KeyTypeBLS: return "key BLS";
  }
  return "key";
}

// Reads a tag byte and then takes everything up to the end of the input as the key, as no length
// is stored. A key must therefore come last in its input, and bytes following it would be handed
// to the curve as part of the key.
Expected<PublicKey, std::string> getPublicKey(ByteView input, std::size_t& pos) {
  if (pos >= input.size()) return util::makeUnexpected(std::string("not enough bytes\nkey tag"));
  std::uint8_t tag = input[pos++];
  if (tag > 3) {
    static constexpr char digits[] = "0123456789abcdef";
    // The number is written without a leading zero: tag 4 gives 0x4, while tag 31 gives 0x1f, from
    // 31 >> 4 = 1 and 31 & 15 = 15.
    std::string hex = tag < 16 ? std::string(1, digits[tag]) : std::string{digits[tag >> 4], digits[tag & 15]};
    return util::makeUnexpected("Unknown key tag: 0x" + hex);
  }
  std::size_t rest = input.size() - pos;
  // The remaining size is capped before any curve code sees the bytes; exactly 640000 still
  // passes.
  if (rest > 640000) return util::makeUnexpected(std::string("Too big length for an entity"));
  KeyType t = static_cast<KeyType>(tag);
  auto key = publicKeyFromCurveBytes(t, input.subspan(pos));
  // The rest counts as consumed even if the curve refuses it, so after a failure here pos is at
  // the end, whereas an unknown tag leaves it right behind the tag.
  pos = input.size();
  if (!key)
    return util::makeUnexpected("Wrong " + std::string(keyTypeLabel(t)) + ": " + cryptoParseErrorText(key.error()));
  return std::move(key).value();
}

// The final position need not be checked: getPublicKey takes all the remaining bytes, so a success
// means the whole input was used.
Expected<PublicKey, std::string> publicKeyFromRawBytes(ByteView bytes) {
  std::size_t pos = 0;
  return getPublicKey(bytes, pos);
}

// ---- secret keys ----

void showsPrec(std::string& out, int prec, const SecretKey& k) {
  std::visit(util::Overloaded{
                 [&](const SecretKeyEd25519& x) { util::showCon(out, prec, "SecretKeyEd25519", x.key); },
                 [&](const SecretKeySecp256k1& x) { util::showCon(out, prec, "SecretKeySecp256k1", x.key); },
                 [&](const SecretKeyP256& x) { util::showCon(out, prec, "SecretKeyP256", x.key); },
                 [&](const SecretKeyBLS& x) { util::showCon(out, prec, "SecretKeyBLS", x.key); },
             },
             k);
}

// Puts the unencrypted marker before the curve's own text. parseSecretKey removes that marker
// again, and also reads the text without it.
std::string formatSecretKey(const SecretKey& k) {
  return std::string(unencryptedPrefix) +
         std::visit(util::Overloaded{
                        [](const SecretKeyEd25519& x) { return ed25519::formatEd25519SecretKey(x.key); },
                        [](const SecretKeySecp256k1& x) { return secp256k1::formatSecp256k1SecretKey(x.key); },
                        [](const SecretKeyP256& x) { return p256::formatP256SecretKey(x.key); },
                        [](const SecretKeyBLS& x) { return bls::formatSecretKeyBls(x.key); },
                    },
                    k);
}

// The marker is optional and is removed once at most. substr shortens its range to the text it
// has, so a short or empty text simply compares unequal and goes on to the curve parsers as it is.
CryptoParsed<SecretKey> parseSecretKey(std::string_view text) {
  // The marker is 12 ASCII characters; a shorter text cannot hold it.
  if (text.substr(0, unencryptedPrefix.size()) == unencryptedPrefix) text.remove_prefix(unencryptedPrefix.size());
  auto wrap = [](auto&& r, auto con) {
    return mapParsed(std::move(r), [&](auto&& v) { return SecretKey(decltype(con){std::move(v)}); });
  };
  return firstSuccess<SecretKey, CryptoParseError>(
      [&] { return wrap(ed25519::parseEd25519SecretKey(text), SecretKeyEd25519{}); },
      [&] { return wrap(secp256k1::parseSecp256k1SecretKey(text), SecretKeySecp256k1{}); },
      [&] { return wrap(p256::parseP256SecretKey(text), SecretKeyP256{}); },
      [&] { return wrap(bls::parseSecretKeyBls(text), SecretKeyBLS{}); });
}

PublicKey toPublic(const SecretKey& k) {
  return std::visit(util::Overloaded{
                        [](const SecretKeyEd25519& x) { return PublicKey(PublicKeyEd25519{ed25519::toEd25519PublicKey(x.key)}); },
                        [](const SecretKeySecp256k1& x) {
                          return PublicKey(PublicKeySecp256k1{secp256k1::toSecp256k1PublicKey(x.key)});
                        },
                        [](const SecretKeyP256& x) { return PublicKey(PublicKeyP256{p256::toP256PublicKey(x.key)}); },
                        [](const SecretKeyBLS& x) { return PublicKey(PublicKeyBLS{bls::toPublicBls(x.key)}); },
                    },
                    k);
}

// The caller chooses the curve and the seed goes to it untouched. BLS leaves the switch and is
// built by the final return, so the function has a result on every path.
SecretKey secretKeyFromSeed(KeyType t, ByteView seed) {
  switch (t) {
    case KeyTypeEd25519: return SecretKeyEd25519{ed25519::detEd25519SecretKey(seed)};
    case KeyTypeSecp256k1: return SecretKeySecp256k1{secp256k1::detSecp256k1SecretKey(seed)};
    case KeyTypeP256: return SecretKeyP256{p256::detP256SecretKey(seed)};
    case KeyTypeBLS: break;
  }
  return SecretKeyBLS{bls::detBlsSecretKey(seed)};
}

SecretKey seededSecretKey(ByteView seed) {
  // The last byte modulo 4 selects the curve, so a seed ending in 7 gives 7 % 4 = 3, a BLS key. An
  // empty seed has no last byte to read and falls back to index 0. The selecting byte remains part
  // of the seed that is passed on.
  int index = seed.empty() ? 0 : seed.back() % 4;
  return secretKeyFromSeed(toEnumKeyType(index), seed);
}

// ---- signatures ----

Bytes signatureToBytes(const Signature& s) {
  // The signature is passed to std::visit as its SignatureVariant base because not every standard
  // library accepts a class derived from std::variant there. The other visits of signatures do the
  // same.
  return std::visit(util::Overloaded{
                        [](const SignatureEd25519& x) { return ed25519::ed25519SignatureToBytes(x.sig); },
                        [](const SignatureSecp256k1& x) { return secp256k1::secp256k1SignatureToBytes(x.sig); },
                        [](const SignatureP256& x) { return p256::p256SignatureToBytes(x.sig); },
                        [](const SignatureBLS& x) { return bls::signatureToBytesBls(x.sig); },
                        [](const SignatureGeneric& x) { return x.bytes; },
                    },
                    static_cast<const SignatureVariant&>(s));
}

// A generic signature does not know its curve, so if either side is generic the raw bytes decide,
// and it can equal a signature of a named curve. Two signatures of named curves must also agree on
// the curve: the same bytes under Ed25519 and P256 are unequal.
bool operator==(const Signature& a, const Signature& b) {
  if (std::holds_alternative<SignatureGeneric>(a) || std::holds_alternative<SignatureGeneric>(b))
    return signatureToBytes(a) == signatureToBytes(b);
  if (a.index() != b.index()) return false;
  // Both sides hold the same alternative from here on, so std::get on b cannot throw. The generic
  // case was answered above and is listed only because the visitor has to cover the whole variant.
  return std::visit(util::Overloaded{
                        [&](const SignatureEd25519& x) { return x.sig == std::get<SignatureEd25519>(b).sig; },
                        [&](const SignatureSecp256k1& x) { return x.sig == std::get<SignatureSecp256k1>(b).sig; },
                        [&](const SignatureP256& x) { return x.sig == std::get<SignatureP256>(b).sig; },
                        [&](const SignatureBLS& x) { return x.sig == std::get<SignatureBLS>(b).sig; },
                        [](const SignatureGeneric&) { return false; },
                    },
                    static_cast<const SignatureVariant&>(a));
}

// Compares the raw bytes alone; the curve takes no part in the order.
std::strong_ordering operator<=>(const Signature& a, const Signature& b) {
  return signatureToBytes(a) <=> signatureToBytes(b);
}

void showsPrec(std::string& out, int prec, const Signature& s) {
  std::visit(util::Overloaded{
                 [&](const SignatureEd25519& x) { util::showCon(out, prec, "SignatureEd25519", x.sig); },
                 [&](const SignatureSecp256k1& x) { util::showCon(out, prec, "SignatureSecp256k1", x.sig); },
                 [&](const SignatureP256& x) { util::showCon(out, prec, "SignatureP256", x.sig); },
                 [&](const SignatureBLS& x) { util::showCon(out, prec, "SignatureBLS", x.sig); },
                 [&](const SignatureGeneric& x) { util::showCon(out, prec, "SignatureGeneric", ShowBytes{x.bytes}); },
             },
             static_cast<const SignatureVariant&>(s));
}

std::string formatSignature(const Signature& s) {
  return std::visit(util::Overloaded{
                        [](const SignatureEd25519& x) { return ed25519::formatEd25519Signature(x.sig); },
                        [](const SignatureSecp256k1& x) { return secp256k1::formatSecp256k1Signature(x.sig); },
                        [](const SignatureP256& x) { return p256::formatP256Signature(x.sig); },
                        [](const SignatureBLS& x) { return bls::formatSignatureBls(x.sig); },
                        [](const SignatureGeneric& x) { return formatWithPrefix(genericSignaturePrefix, x.bytes); },
                    },
                    static_cast<const SignatureVariant&>(s));
}

CryptoParsed<Signature> parseSignature(std::string_view text) {
  auto wrap = [](auto&& r, auto con) {
    return mapParsed(std::move(r), [&](auto&& v) { return Signature(decltype(con){std::move(v)}); });
  };
  // The bytes behind the generic prefix are kept as they are, since that prefix does not say which
  // curve made them. checkSignature interprets them later, once a key is at hand.
  auto generic = [](const Bytes& b) -> CryptoParsed<Signature> { return Signature(SignatureGeneric{b}); };
  return firstSuccess<Signature, CryptoParseError>(
      [&] { return wrap(ed25519::parseEd25519Signature(text), SignatureEd25519{}); },
      [&] { return wrap(secp256k1::parseSecp256k1Signature(text), SignatureSecp256k1{}); },
      [&] { return wrap(p256::parseP256Signature(text), SignatureP256{}); },
      [&] { return wrap(bls::parseSignatureBls(text), SignatureBLS{}); },
      [&] { return parseWithPrefix(genericSignaturePrefix, generic, text); });
}

// The common length of 64 bytes. It is worked out on the first call, which also confirms that the
// Secp256k1 and P256 modules agree with it and raises an internal error if one of them does not;
// later calls return the stored number.
std::size_t signatureLengthBytes() {
  static const std::size_t n = [] {
    if (secp256k1::secp256k1SignatureLengthBytes != 64 || p256::p256SignatureLengthBytes != 64)
      util::internalError("Apparently our understanding of signatures in Tezos is broken");
    return std::size_t{64};
  }();
  return n;
}

void showsPrec(std::string& out, int prec, const ParseSignatureRawWrongSize& e) {
  util::showCon(out, prec, "ParseSignatureRawWrongSize", ShowBytes{e.bytes});
}

std::string buildParseSignatureRawError(const ParseSignatureRawError& e) {
  return "Given raw signature " + hexOf(e.bytes) + " has invalid length " + std::to_string(e.bytes.size());
}

// The length alone decides how raw bytes are read. 64 bytes could come from several curves, so
// they become a generic signature without further checks. Bytes of the BLS length must also decode
// as a BLS signature. Everything else, an empty input included, gives no result.
std::optional<Signature> mkSignature(ByteView bytes) {
  std::size_t n = signatureLengthBytes();
  if (bytes.size() == n) return Signature(SignatureGeneric{Bytes(bytes.begin(), bytes.end())});
  if (bytes.size() == bls::blsSignatureLengthBytes) {
    auto s = bls::signatureFromBytesBls(bytes);
    if (s) return Signature(SignatureBLS{*s});
  }
  return std::nullopt;
}

// The error keeps a copy of the refused bytes, from which buildParseSignatureRawError prints both
// the hexadecimal form and the length.
Expected<Signature, ParseSignatureRawError> parseSignatureRaw(ByteView bytes) {
  auto s = mkSignature(bytes);
  if (!s) return util::makeUnexpected(ParseSignatureRawWrongSize{Bytes(bytes.begin(), bytes.end())});
  return std::move(*s);
}

// ---- checking and signing ----

bool checkSignature(const PublicKey& key, const Signature& sig, ByteView message) {
  const SignatureVariant& s = sig;
  if (auto* k = std::get_if<PublicKeyEd25519>(&key)) {
    if (auto* e = std::get_if<SignatureEd25519>(&s)) return ed25519::checkEd25519Signature(k->key, e->sig, message);
    if (auto* g = std::get_if<SignatureGeneric>(&s)) {
      // Generic bytes can be malformed for this curve. The result is tested before it is
      // dereferenced, so such bytes make the check false instead of raising an error.
      auto e = ed25519::mkEd25519Signature(g->bytes);
      return e && ed25519::checkEd25519Signature(k->key, *e, message);
    }
    return false;
  }
  if (auto* k = std::get_if<PublicKeySecp256k1>(&key)) {
    if (auto* e = std::get_if<SignatureSecp256k1>(&s))
      return secp256k1::checkSecp256k1Signature(k->key, e->sig, message);
    if (auto* g = std::get_if<SignatureGeneric>(&s)) {
      auto e = secp256k1::mkSecp256k1Signature(g->bytes);
      return e && secp256k1::checkSecp256k1Signature(k->key, *e, message);
    }
    return false;
  }
  if (auto* k = std::get_if<PublicKeyP256>(&key)) {
    if (auto* e = std::get_if<SignatureP256>(&s)) return p256::checkP256Signature(k->key, e->sig, message);
    if (auto* g = std::get_if<SignatureGeneric>(&s)) {
      auto e = p256::mkP256Signature(g->bytes);
      return e && p256::checkP256Signature(k->key, *e, message);
    }
    return false;
  }
  // The three other alternatives have returned by now, so the key is a BLS key. There is no
  // generic branch here: only a signature already held as BLS can pass.
  const auto& k = std::get<PublicKeyBLS>(key);
  if (auto* e = std::get_if<SignatureBLS>(&s)) return bls::verifyBls(k.key, e->sig, message);
  return false;
}

// The result names the curve of the key and is never generic, so checkSignature with the key from
// toPublic takes the direct branch for that curve.
Signature sign(const SecretKey& key, ByteView message) {
  return std::visit(util::Overloaded{
                        [&](const SecretKeyEd25519& x) { return Signature(SignatureEd25519{ed25519::signEd25519(x.key, message)}); },
                        [&](const SecretKeySecp256k1& x) {
                          return Signature(SignatureSecp256k1{secp256k1::signSecp256k1(x.key, message)});
                        },
                        [&](const SecretKeyP256& x) { return Signature(SignatureP256{p256::signP256(x.key, message)}); },
                        [&](const SecretKeyBLS& x) { return Signature(SignatureBLS{bls::signBls(x.key, message)}); },
                    },
                    key);
}

}  // namespace tarvek::tezos::crypto

namespace tarvek::tezos::crypto {

namespace {

// Builds a JSON array of strings, one per element and in the same order; text is the formatter
// that the single-value writer uses too.
template <class T, class F>
util::Json jsonList(const std::vector<T>& xs, F&& text) {
  util::JsonArray a;
  a.reserve(xs.size());
  for (const auto& x : xs) a.emplace_back(text(x));
  return util::Json(std::move(a));
}

// Appends the array straight to out without building a Json value first. The comma goes before
// each element except the first, so an empty list gives [] and nothing trails the last element.
template <class T, class F>
void encodeList(std::string& out, const std::vector<T>& xs, F&& text) {
  out += '[';
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i) out += ',';
    util::writeJsonString(out, text(xs[i]));
  }
  out += ']';
}

// A JSON string read by `parse`; its failure is the display text at the cursor's path.
template <class T, class P>
util::Decoded<T> parseJSONText(const util::JsonCursor& c, std::string_view context, P&& parse) {
  // The parse failure is raised on the inner cursor, so the message is tied to the place of the
  // string in the document. The context names the expected type for withText.
  return util::withText(context, c, [&](const util::JsonCursor& at, const std::string& text) -> util::Decoded<T> {
    auto r = parse(text);
    if (!r) return at.fail(cryptoParseErrorText(r.error()));
    return std::move(r).value();
  });
}

// Turns a structured parse error into its display text, for readers that have no JSON cursor to
// attach a failure to.
template <class T>
Expected<T, std::string> withMessage(CryptoParsed<T>&& r) {
  if (!r) return util::makeUnexpected(cryptoParseErrorText(r.error()));
  return std::move(r).value();
}

}  // namespace

// This writer and toEncodingHash below share formatHash, so the Json value and the directly
// written output hold the same string. The public key and signature writers are paired in the same
// way.
util::Json toJSONHash(const Hash& h) { return util::Json(formatHash(h)); }
void toEncodingHash(std::string& out, const Hash& h) { util::writeJsonString(out, formatHash(h)); }
util::Json toJSONHashList(const std::vector<Hash>& hs) { return jsonList(hs, formatHash); }
void toEncodingHashList(std::string& out, const std::vector<Hash>& hs) { encodeList(out, hs, formatHash); }

// The tag list limits which hashes are accepted: with keyHashTags, a contract hash is refused even
// though it is well formed.
util::Decoded<Hash> parseJSONHash(const std::vector<HashTag>& tags, const util::JsonCursor& c) {
  return parseJSONText<Hash>(c, "Hash", [&](std::string_view t) { return parseHash(tags, t); });
}

// The same tag list applies to each element, and every element is read at its own cursor.
util::Decoded<std::vector<Hash>> parseJSONListHash(const std::vector<HashTag>& tags, const util::JsonCursor& c) {
  return util::readList(c, [&](const util::JsonCursor& e) { return parseJSONHash(tags, e); });
}

// Takes plain text instead of a cursor, so a failure is just the message, without a path into a
// document.
Expected<Hash, std::string> fromJSONKeyHash(const std::vector<HashTag>& tags, std::string_view text) {
  return withMessage(parseHash(tags, text));
}

Expected<Hash, std::string> readHashArgument(const std::vector<HashTag>& tags, std::string_view arg) {
  return withMessage(parseHash(tags, arg));
}

util::Json toJSONPublicKey(const PublicKey& k) { return util::Json(formatPublicKey(k)); }
void toEncodingPublicKey(std::string& out, const PublicKey& k) { util::writeJsonString(out, formatPublicKey(k)); }
util::Json toJSONPublicKeyList(const std::vector<PublicKey>& ks) { return jsonList(ks, formatPublicKey); }
void toEncodingPublicKeyList(std::string& out, const std::vector<PublicKey>& ks) {
  encodeList(out, ks, formatPublicKey);
}

util::Decoded<PublicKey> parseJSONPublicKey(const util::JsonCursor& c) {
  return parseJSONText<PublicKey>(c, "PublicKey", parsePublicKey);
}

util::Decoded<std::vector<PublicKey>> parseJSONListPublicKey(const util::JsonCursor& c) {
  return util::readList(c, parseJSONPublicKey);
}

util::Json toJSONSignature(const Signature& s) { return util::Json(formatSignature(s)); }
void toEncodingSignature(std::string& out, const Signature& s) { util::writeJsonString(out, formatSignature(s)); }
util::Json toJSONSignatureList(const std::vector<Signature>& ss) { return jsonList(ss, formatSignature); }
void toEncodingSignatureList(std::string& out, const std::vector<Signature>& ss) {
  encodeList(out, ss, formatSignature);
}

util::Decoded<Signature> parseJSONSignature(const util::JsonCursor& c) {
  return parseJSONText<Signature>(c, "Signature", parseSignature);
}

util::Decoded<std::vector<Signature>> parseJSONListSignature(const util::JsonCursor& c) {
  return util::readList(c, parseJSONSignature);
}

// Accepts the key with or without the unencrypted marker, because parseSecretKey treats the marker
// as optional.
Expected<SecretKey, std::string> readSecretKeyArgument(std::string_view arg) {
  return withMessage(parseSecretKey(arg));
}

}  // namespace tarvek::tezos::crypto
