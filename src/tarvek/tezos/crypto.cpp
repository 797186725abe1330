#include "tarvek/tezos/crypto.hpp"

#include <algorithm>
#include <cstring>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::tezos::crypto {

// ---- key types ----

std::string_view keyTypeName(KeyType t) {
  switch (t) {
    case KeyTypeEd25519: return "KeyTypeEd25519";
    case KeyTypeSecp256k1: return "KeyTypeSecp256k1";
    case KeyTypeP256: return "KeyTypeP256";
    case KeyTypeBLS: return "KeyTypeBLS";
  }
  return "KeyTypeEd25519";
}

void showsPrec(std::string& out, int, KeyType t) { out += keyTypeName(t); }

int fromEnum(KeyType t) { return static_cast<int>(t); }

KeyType toEnumKeyType(std::int64_t n) {
  if (n < 0 || n > 3)
    util::internalError("toEnum{KeyType}: tag (" + std::to_string(n) +
                        ") is outside of enumeration's range (0,3)");
  return static_cast<KeyType>(n);
}

KeyType succ(KeyType t) {
  if (t == KeyTypeBLS)
    util::internalError("succ{KeyType}: tried to take `succ' of last tag in enumeration");
  return static_cast<KeyType>(fromEnum(t) + 1);
}

KeyType pred(KeyType t) {
  if (t == KeyTypeEd25519)
    util::internalError("pred{KeyType}: tried to take `pred' of first tag in enumeration");
  return static_cast<KeyType>(fromEnum(t) - 1);
}

std::vector<KeyType> enumFrom(KeyType from) { return enumFromTo(from, maxBoundKeyType); }

std::vector<KeyType> enumFromTo(KeyType from, KeyType to) {
  std::vector<KeyType> out;
  for (int i = fromEnum(from); i <= fromEnum(to); ++i) out.push_back(static_cast<KeyType>(i));
  return out;
}

std::vector<KeyType> enumFromThen(KeyType from, KeyType then, std::size_t limit) {
  int a = fromEnum(from), b = fromEnum(then);
  return enumFromThenTo(from, then, b >= a ? maxBoundKeyType : minBoundKeyType, limit);
}

std::vector<KeyType> enumFromThenTo(KeyType from, KeyType then, KeyType to, std::size_t limit) {
  int a = fromEnum(from), b = fromEnum(then), z = fromEnum(to);
  int step = b - a;
  std::vector<KeyType> out;
  if (step >= 0) {
    if (z < b) {
      if (z >= a) out.push_back(from);
      return out;
    }
    for (int i = a; i <= z && out.size() < limit; i += step) out.push_back(toEnumKeyType(i));
  } else {
    if (z > b) {
      if (z <= a) out.push_back(from);
      return out;
    }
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

HashKind hashKindOf(const HashTag& t) {
  switch (t.index()) {
    case 0: return HashKind::HashKindPublicKey;
    case 1: return HashKind::HashKindContract;
    default: return HashKind::HashKindSmartRollup;
  }
}

std::strong_ordering operator<=>(const Hash& a, const Hash& b) {
  if (auto c = a.hTag <=> b.hTag; c != 0) return c;
  std::size_t n = std::min(a.hBytes.size(), b.hBytes.size());
  int c = n == 0 ? 0 : std::memcmp(a.hBytes.data(), b.hBytes.data(), n);
  if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.hBytes.size() <=> b.hBytes.size();
}

void showsPrec(std::string& out, int prec, const Hash& h) {
  util::showRecord(out, prec, "Hash", util::field("hTag", h.hTag),
                   util::field("hBytes", ShowBytes{h.hBytes}));
}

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
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

CryptoParsed<Hash> parseHash(const std::vector<HashTag>& tags, std::string_view text) {
  // One decoding serves every attempt: its outcome does not depend on the tag.
  auto payload = decodeBase58Check(text);
  if (!payload) return util::makeUnexpected(CryptoParseError(CryptoParseWrongBase58Check{}));
  CryptoParsed<Hash> last = util::makeUnexpected(CryptoParseError(CryptoParseWrongBase58Check{}));
  for (const auto& tag : tags) {
    ByteView prefix = hashTagPrefix(tag);
    if (!startsWith(*payload, prefix)) {
      std::size_t k = std::min(prefix.size(), payload->size());
      last = util::makeUnexpected(
          CryptoParseError(CryptoParseWrongTag{Bytes(payload->begin(), payload->begin() + k)}));
      continue;
    }
    std::size_t n = payload->size() - prefix.size();
    if (n != 20) {
      last = util::makeUnexpected(hashLengthError(n));
      continue;
    }
    return Hash{tag, Bytes(payload->begin() + prefix.size(), payload->end())};
  }
  return last;
}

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
  return util::makeUnexpected(CryptoParseError(CryptoParseWrongTag{*payload}));
}

Expected<CryptoParsed<KeyHash>, std::string> getKeyHash(ByteView input, std::size_t& pos) {
  if (pos >= input.size()) return util::makeUnexpected(std::string("not enough bytes\nkey_hash tag"));
  std::uint8_t tag = input[pos++];
  if (tag > 3) return CryptoParsed<KeyHash>(util::makeUnexpected(CryptoParseError(CryptoParseWrongTag{Bytes{tag}})));
  if (input.size() - pos < 20) return util::makeUnexpected(std::string("not enough bytes"));
  Hash h{HashKey{static_cast<KeyType>(tag)}, Bytes(input.begin() + pos, input.begin() + pos + 20)};
  pos += 20;
  return CryptoParsed<KeyHash>(std::move(h));
}

CryptoParsed<KeyHash> keyHashFromRawBytes(ByteView bytes) {
  if (bytes.size() != 21)
    return util::makeUnexpected(CryptoParseError(CryptoParseUnexpectedLength{
        std::string(keyHashEntityName), static_cast<std::int64_t>(bytes.size())}));
  std::size_t pos = 0;
  auto r = getKeyHash(bytes, pos);
  if (!r) return util::makeUnexpected(CryptoParseError(CryptoParseBinaryError{r.error()}));
  return std::move(r).value();
}

}  // namespace tarvek::tezos::crypto
