#pragma once
// The ten genesis accounts every simulated chain starts from, their keys derived on first use
// from seeds computed from their positions (their key hashes are fixed), and the voting powers
// they hold.

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "tarvek/michelson/interpret.hpp"
#include "tarvek/tezos/address.hpp"
#include "tarvek/tezos/core.hpp"
#include "tarvek/tezos/crypto.hpp"

namespace tarvek::michelson::runtime {

inline constexpr std::size_t kGenesisCount = 10;

const std::array<tezos::crypto::SecretKey, kGenesisCount>& genesisSecretKeys();
const std::array<tezos::crypto::KeyHash, kGenesisCount>& genesisKeyHashes();
const std::array<tezos::KindedAddress, kGenesisCount>& genesisAddresses();

const tezos::crypto::SecretKey& firstGenesisSecretKey();
const tezos::crypto::KeyHash& firstGenesisKeyHash();
const tezos::KindedAddress& firstGenesisAddress();

// The address at a position checked when the program is built.
template <std::size_t N>
  requires(N < kGenesisCount)
const tezos::KindedAddress& genesisAddressAt() {
  return genesisAddresses()[N];
}
const tezos::KindedAddress& genesisAddress();   // position 0
const tezos::KindedAddress& genesisAddress1();  // position 1
const tezos::KindedAddress& genesisAddress2();
const tezos::KindedAddress& genesisAddress3();

// The key of the account at a position: the seed is the decimal text of the position plus a
// fixed offset.
tezos::crypto::SecretKey deriveGenesisSecretKey(std::size_t position);
tezos::crypto::KeyHash keyHashOfSecretKey(const tezos::crypto::SecretKey& k);

// The balance of each genesis account: the largest amount divided among the ten.
tezos::Mutez genesisBalance();

// The table from (key hash, power) pairs in list order; powers of a repeated key add up.
VotingPowers mkVotingPowers(const std::vector<std::pair<tezos::crypto::KeyHash, Integer>>& pairs);

// The first two genesis key hashes with 50 each.
const VotingPowers& genesisVotingPowers();
inline const VotingPowers& dummyVotingPowers() { return genesisVotingPowers(); }

}  // namespace tarvek::michelson::runtime
