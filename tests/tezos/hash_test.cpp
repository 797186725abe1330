// The six digest functions against the standards' digests.
#include "tarvek/tezos/crypto/hash.hpp"

#include <gtest/gtest.h>

#include "tarvek/tezos/crypto/util.hpp"
#include "crypto_test_support.hpp"

namespace {
namespace hash_test {

using namespace tarvek::tezos::crypto;
using crypto_test::iota;

// Expected digests are lowercase hex, compared as text with what hexOf returns, so new entries
// must use the same case.
struct HashCase {
  std::size_t length;  // input is the bytes 0, 1, ... of this length
  const char* blake2b160;
  const char* blake2b;
  const char* sha256;
  const char* sha512;
  const char* sha3;
};

// The lengths sit at the edges of the hash functions' blocks, where padding changes shape. 64
// bytes fill one SHA-256 block and 128 fill one SHA-512 or BLAKE2b block, with 129 just past it.
// SHA3-256 absorbs 136 bytes at a time: at 135 its padding must fit in the single byte left, and
// at 136 it needs a further block.
const HashCase hashCases[] = {
    {0, "3345524abf6bbe1809449224b5972c41790b6cf2",
     "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877e"
     "ec2f63b931bd47417a81a538327af927da3e",
     "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
    {64, "11cc6661e922b0e407e0a57249c38d4ff76d8ec8",
     "10d8e6d534b00939843fe9dcc4dae48cdf008f6b8b2b82b156f5404d874887f5",
     "fdeab9acf3710362bd2658cdc9a29e8f9c757fcf9811603a8c447cd1d9151108",
     "ee4320ebaf3fdb4f2c832b137200c08e235e0fa7bbd0eb1740c7063ba8a0d151da77e003398e1714a955d475b05e"
     "3e950b639503b452ec185de4229bc4873949",
     "c8ad478f4e1dd9d47dfc3b985708d92db1f8db48fe9cddd459e63c321f490402"},
    {128, "e6992372ab022447b34f6d6032fbab707a11adef",
     "c3582f71ebb2be66fa5dd750f80baae97554f3b015663c8be377cfcb2488c1d1",
     "471fb943aa23c511f6f72f8d1652d9c880cfa392ad80503120547703e56a2be5",
     "1dffd5e3adb71d45d2245939665521ae001a317a03720a45732ba1900ca3b8351fc5c9b4ca513eba6f80bc7b1d1f"
     "dad4abd13491cb824d61b08d8c0e1561b3f7",
     "bec3ebfba06834f224543cca2a427cb9329147be93e19aeb0e33a7119c7f63ef"},
    {129, "a7bf25f1599102ab631e3052e8303a2c097d1a7e",
     "f7f3c46ba2564ff4c4c162da1f5b605f9f1c4aa6a20652a9f9a337c1a2f5b9c9",
     "5099c6a56203f9687f7d33f4bfdf576d31dc91f6b695ecea38b2770c87631135",
     "1d9da57fbbdab09afb3506ab2d223d06109d65c1c8ad197f50138f714bc4c3f2fe5787922639c680acad1c651f95"
     "5990425954ce2cba0c5cc83f2667d878eb0f",
     "0f41a20921bcbc39ee382dfb54daf2db373ce6b178833111e22f45266124f3cc"},
    {135, "f036fc6b3a9d6da82b52ecf4de3d82bc8e38d075",
     "f7c4efacc0a4cb5836f170ea0bf5dc5ce36fe2d88e76a9f259eaab71aef0ff13",
     "6a053848cfe83c0fc8c8a81dd84f6b946c63193cd25cdd5dad45f08be8019e89",
     "9f0ddab7986da54e65ef6b536bb4f7bff468e0f310803de28d3908492343e4caa855b8cac7409e3a8928e63b9c5d"
     "1caea7a408ed061809dbae1ab1a67ba1b926",
     "fded8fd9d6551c601eeb3b7c6bc5e5cfd8aad1d015b7e9aaa9c9b9475231d5e2"},
    {136, "be941de2a77dae6763e6143dd3689dbf18831e9e",
     "6a35d3dadc62dfe7819519f92181b2f8d38f5e0ed3d51a22cf8a133ab628d6f4",
     "ffc555203945df4e81d75f316e4c25fdc0bc4e96412f4f469349eb716f001a7d",
     "c58867d309ca48af74b4d7e49eced514c89fd433f9dd842f9b50ffaa6c7810bef35348d00d26dcbe28122ba1ce33"
     "d4cd00d09ba76f982a598b8f65790368ae59",
     "cf3ccff92480a29160c2d38317c430e14749bfee1788106957dfe73f8c4930e5"},
};

TEST(Hash, DigestsOfStandards) {
  for (const auto& c : hashCases) {
    // The same expectations run for each row, so the length is added to failure messages to tell
    // which row broke.
    SCOPED_TRACE(c.length);
    auto in = iota(c.length);
    EXPECT_EQ(hexOf(blake2b160(in)), c.blake2b160);
    EXPECT_EQ(hexOf(blake2b(in)), c.blake2b);
    EXPECT_EQ(hexOf(sha256(in)), c.sha256);
    EXPECT_EQ(hexOf(sha512(in)), c.sha512);
    EXPECT_EQ(hexOf(sha3(in)), c.sha3);
  }
}

TEST(Hash, KeccakIsNotSha3) {
  // Keccak-256 and SHA3-256 share the permutation and block size and differ in the padding bits
  // added after the message, so even the empty input tells them apart.
  EXPECT_EQ(hexOf(keccak({})), "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
  auto abc = crypto_test::bytesOf("abc");
  EXPECT_EQ(hexOf(keccak(abc)), "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
  EXPECT_NE(keccak({}), sha3({}));
}

// BLAKE2b mixes the requested output length into its starting state, so a 20-byte digest is a
// separate function and not the front of the 32-byte one. Key hashes use the 20-byte form, and
// cutting the longer digest would change them.
TEST(Hash, Blake2b160IsNotATruncation) {
  auto full = blake2b({});
  auto short20 = blake2b160({});
  // The length must hold before the next comparison means anything: vectors of different sizes are
  // unequal whatever bytes they hold.
  ASSERT_EQ(short20.size(), 20u);
  EXPECT_NE(Bytes(full.begin(), full.begin() + 20), short20);
}

// The digest size belongs to the function, not to the input; here 7 bytes go in. blake2b and sha3
// give 32 bytes although their families also have longer variants.
TEST(Hash, DigestLengths) {
  auto in = iota(7);
  EXPECT_EQ(blake2b160(in).size(), 20u);
  EXPECT_EQ(blake2b(in).size(), 32u);
  EXPECT_EQ(sha256(in).size(), 32u);
  EXPECT_EQ(sha512(in).size(), 64u);
  EXPECT_EQ(sha3(in).size(), 32u);
  EXPECT_EQ(keccak(in).size(), 32u);
}

}  // namespace hash_test
}  // namespace
