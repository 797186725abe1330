// The chain's keys, signatures and hashes, independent of the curve.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvek/tezos/crypto/util.hpp"

namespace tarvek::tezos::crypto {

// ---- key types ----

enum class KeyType : std::uint8_t { KeyTypeEd25519, KeyTypeSecp256k1, KeyTypeP256, KeyTypeBLS };
using enum KeyType;

inline constexpr KeyType allKeyTypes[] = {KeyTypeEd25519, KeyTypeSecp256k1, KeyTypeP256, KeyTypeBLS};

std::string_view keyTypeName(KeyType t);
void showsPrec(std::string& out, int prec, KeyType t);

// Enumeration; the failures raise InternalError with the fixed messages.
int fromEnum(KeyType t);
KeyType toEnumKeyType(std::int64_t n);
KeyType succ(KeyType t);
KeyType pred(KeyType t);
inline constexpr KeyType minBoundKeyType = KeyTypeEd25519;
inline constexpr KeyType maxBoundKeyType = KeyTypeBLS;
std::vector<KeyType> enumFrom(KeyType from);
std::vector<KeyType> enumFromTo(KeyType from, KeyType to);
// A step of 0 repeats without end; here the list is cut at `limit` elements.
std::vector<KeyType> enumFromThen(KeyType from, KeyType then, std::size_t limit = 64);
std::vector<KeyType> enumFromThenTo(KeyType from, KeyType then, KeyType to,
                                    std::size_t limit = 64);

// The tag byte of a curve in packed forms: its index.
inline std::uint8_t keyTypeTag(KeyType t) { return static_cast<std::uint8_t>(t); }

// ---- hashes ----

struct HashKey {
  KeyType keyType;
  friend auto operator<=>(const HashKey&, const HashKey&) = default;
};
struct HashContract {
  friend auto operator<=>(const HashContract&, const HashContract&) = default;
};
struct HashSR {
  friend auto operator<=>(const HashSR&, const HashSR&) = default;
};
using HashTag = std::variant<HashKey, HashContract, HashSR>;

void showsPrec(std::string& out, int prec, const HashKey& t);
void showsPrec(std::string& out, int prec, const HashContract& t);
void showsPrec(std::string& out, int prec, const HashSR& t);
void showsPrec(std::string& out, int prec, const HashTag& t);

enum class HashKind { HashKindPublicKey, HashKindContract, HashKindSmartRollup };
HashKind hashKindOf(const HashTag& t);

// A tagged digest; 20 bytes wherever the system makes or reads one.
struct Hash {
  HashTag hTag;
  Bytes hBytes;
  friend bool operator==(const Hash&, const Hash&) = default;
  friend std::strong_ordering operator<=>(const Hash& a, const Hash& b);
};
// The kind is carried by the tag at run time.
using KeyHash = Hash;
using ContractHash = Hash;
using SmartRollupHash = Hash;

void showsPrec(std::string& out, int prec, const Hash& h);

// The tags a hash of each kind may carry, in trial order.
const std::vector<HashTag>& allHashTags(HashKind kind);
const std::vector<HashTag>& keyHashTags();

ByteView hashTagPrefix(const HashTag& tag);
// Base58check of the tag's prefix and the bytes; no length test.
std::string formatHash(const Hash& h);
inline std::string buildHash(const Hash& h) { return formatHash(h); }

// Entity names used in length errors and binary labels.
inline constexpr std::string_view hashEntityName = "KeyHash";
inline constexpr std::string_view keyHashEntityName = "key_hash";

// Reads a hash whose tag is one of `tags`, tried in order; the last failure wins.
CryptoParsed<Hash> parseHash(const std::vector<HashTag>& tags, std::string_view text);
inline CryptoParsed<KeyHash> parseKeyHash(std::string_view text) {
  return parseHash(keyHashTags(), text);
}
// Reads a hash of whichever kind its prefix names; txr1 is refused.
CryptoParsed<Hash> parseAnyHash(std::string_view text);

// The packed key hash: the curve's tag byte, then 20 bytes. The outer failure is the binary
// reader's message (input ran out); an unknown tag is a CryptoParseWrongTag value.
Expected<CryptoParsed<KeyHash>, std::string> getKeyHash(ByteView input, std::size_t& pos);
CryptoParsed<KeyHash> keyHashFromRawBytes(ByteView bytes);

}  // namespace tarvek::tezos::crypto
