/*
 * Builds the fixed accounts of the starting chain as tables, each a function-local static that is
 * filled once on its first call and then handed out by const reference. Addresses come from the
 * key hashes and the hashes from fixed texts, so only a caller that asks for secret keys pays for
 * deriving them. Position links the tables: entry i of each belongs to the same account.
 */
#include "tarvek/michelson/runtime/genesis.hpp"

#include <limits>
#include <string>
#include <string_view>

namespace tarvek::michelson::runtime {

namespace crypto = tezos::crypto;

namespace {
// Seeds run from "5" to "14".
constexpr std::size_t kSeedOffset = 5;
}  // namespace

// The seed is the characters of the number, not its binary value: position 0 gives the one byte
// '5', position 9 the two bytes '1' and '4'. The fixed hash texts below match only this seeding,
// so a change to it needs new texts.
crypto::SecretKey deriveGenesisSecretKey(std::size_t position) {
  std::string seed = std::to_string(position + kSeedOffset);
  crypto::Bytes bytes(seed.begin(), seed.end());
  return crypto::seededSecretKey(bytes);
}

crypto::KeyHash keyHashOfSecretKey(const crypto::SecretKey& k) {
  return crypto::hashKey(crypto::toPublic(k));
}

const std::array<crypto::SecretKey, kGenesisCount>& genesisSecretKeys() {
  static const auto keys = [] {
    std::array<crypto::SecretKey, kGenesisCount> r;
    for (std::size_t i = 0; i < kGenesisCount; ++i) r[i] = deriveGenesisSecretKey(i);
    return r;
  }();
  return keys;
}

namespace {
// The hashes of the derived keys' public keys (a test derives them again): deriving the keys
// takes a millisecond of curve arithmetic that the hashes alone do not need.
constexpr std::array<std::string_view, kGenesisCount> kGenesisKeyHashTexts = {
    "tz2GTLJgdn4UVRWGs9sYRKah6mRTodDcZN5Q", "tz3azUXrUod9KcVngbDn3gcr8JzXaLS7a5JJ",
    "tz4AtuRUppWSk1SPDQiaw2xEq1XzqfvtrEXZ", "tz1h17UfQP393egpmyw59wZLqMpHMHNhextr",
    "tz2GMm5kFFZyCqnRgwXumDtaf8Y49thgBfPz", "tz1XMCvbQeAcgghuF2iseTSxQobd7KFcE5u2",
    "tz2EEaLWuJiVye7sc5kmzse1jEycrFu1GGjT", "tz3MeurwRxwWEENYRy14pP6fCiPXMjdkpoZQ",
    "tz4DbfHT4mGEpVKwRhw87mbJRdMF9c83zKRt", "tz1huuqeNuEj2xpbMGXsMSJ9CQWJroKLmcCJ",
};
}  // namespace

const std::array<crypto::KeyHash, kGenesisCount>& genesisKeyHashes() {
  static const auto hashes = [] {
    std::array<crypto::KeyHash, kGenesisCount> r;
    for (std::size_t i = 0; i < kGenesisCount; ++i) r[i] = crypto::parseKeyHash(kGenesisKeyHashTexts[i]).value();
    return r;
  }();
  return hashes;
}

const std::array<tezos::KindedAddress, kGenesisCount>& genesisAddresses() {
  static const auto addrs = [] {
    std::array<tezos::KindedAddress, kGenesisCount> r;
    const auto& hashes = genesisKeyHashes();
    for (std::size_t i = 0; i < kGenesisCount; ++i) r[i] = tezos::ImplicitAddress(hashes[i]);
    return r;
  }();
  return addrs;
}

const crypto::SecretKey& firstGenesisSecretKey() { return genesisSecretKeys()[0]; }
const crypto::KeyHash& firstGenesisKeyHash() { return genesisKeyHashes()[0]; }
const tezos::KindedAddress& firstGenesisAddress() { return genesisAddresses()[0]; }
const tezos::KindedAddress& genesisAddress() { return genesisAddresses()[0]; }
const tezos::KindedAddress& genesisAddress1() { return genesisAddresses()[1]; }
const tezos::KindedAddress& genesisAddress2() { return genesisAddresses()[2]; }
const tezos::KindedAddress& genesisAddress3() { return genesisAddresses()[3]; }

// Integer division drops the remainder: 9223372036854775807 / 10 gives 922337203685477580, so the
// ten balances together still fit in a signed 64-bit number.
tezos::Mutez genesisBalance() {
  return tezos::Mutez{static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) /
                      kGenesisCount};
}

VotingPowers mkVotingPowers(const std::vector<std::pair<crypto::KeyHash, Integer>>& pairs) {
  VotingPowers vp;
  for (const auto& [k, p] : pairs) {
    // try_emplace leaves an existing entry alone, so a repeated key is added to here: 50 and then
    // 30 for one key gives 80.
    auto [it, fresh] = vp.try_emplace(k, p);
    if (!fresh) it->second = it->second + p;
  }
  return vp;
}

const VotingPowers& genesisVotingPowers() {
  static const VotingPowers vp = [] {
    const auto& hs = genesisKeyHashes();
    return mkVotingPowers({{hs[0], Integer(50)}, {hs[1], Integer(50)}});
  }();
  return vp;
}

}  // namespace tarvek::michelson::runtime
