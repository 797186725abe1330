/*
 * Exercises time-lock chests from their byte form to their opening: the 62-bit step count, the
 * decoders and encoders, the hash derivations, key creation and the debug text. Byte inputs are
 * pieced together from small helpers that borrow the library's own number writer, while expected
 * hashes are rebuilt independently with libsodium. One seeded chest is built on first use and
 * shared by constant reference, so a test that wants a damaged chest copies it first. Unlocking is
 * computed both by repeated squaring and through the factors of the modulus, and the two routes
 * are held against each other.
 */
#include "tarvek/tezos/crypto/timelock.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>

#include "tarvek/util/show.hpp"

namespace {
namespace timelock_test {

using namespace tarvek::tezos::crypto;
using tarvek::util::show;
using tarvek::util::showPrec;

mpz_class pow2(unsigned long n) {
  mpz_class x;
  mpz_ui_pow_ui(x.get_mpz_t(), 2, n);
  return x;
}

// Turns the outcome into text so that one comparison covers both the throw and its message.
// Another exception type passes through and fails the test.
std::string arithText(const std::function<void()>& f) {
  try {
    f();
  } catch (const ArithException& e) {
    return e.what();
  }
  return "no exception";
}

// Encodes a single number by writing a whole chest key with a zero proof. Zero takes one byte, so
// dropping the last byte leaves just n: for 300 that is ac 02.
Bytes natural(const mpz_class& n) {
  Bytes out;
  putChestKey(out, ChestKey{Unlocked{n}, Proof{0}});
  out.pop_back();
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Big-endian, so 256 becomes 00 00 01 00.
Bytes lengthPrefix(std::uint32_t n) {
  return Bytes{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
}

const std::pair<Chest, ChestKey>& seededChest() {
  // The static is initialised once, which spares each test the cost of making a chest with a
  // modulus of over 2048 bits.
  static const auto c = createChestFromSeed(42, Bytes{'h', 'e', 'l', 'l', 'o'}, TLTime{10});
  return c;
}

// ---- step count ----

TEST(TLTime, Arithmetic) {
  // The step count is an unsigned number modulo 2^62, and its operators wrap silently at that
  // bound, not at 2^64.
  TLTime max = TLTime::maxBound();
  EXPECT_EQ(max.unTLTime, 4611686018427387903ULL);
  EXPECT_EQ(max + TLTime{1}, TLTime{0});
  EXPECT_EQ(TLTime{0} - TLTime{1}, max);
  EXPECT_EQ(-TLTime{1}, max);
  EXPECT_EQ(-TLTime{0}, TLTime{0});
  // 2^31 times 2^31 is exactly 2^62, which wraps to zero.
  EXPECT_EQ(TLTime{1u << 31} * TLTime{1u << 31}, TLTime{0});
  EXPECT_EQ(TLTime::fromInteger(pow2(62) + 5), TLTime{5});
  // Negative integers wrap upwards, so -1 becomes 2^62 - 1.
  EXPECT_EQ(TLTime::fromInteger(-1), max);
  EXPECT_EQ(TLTime::fromInteger(pow2(62)), TLTime{0});
  EXPECT_EQ(TLTime::fromInteger(max.toInteger()), max);
  EXPECT_EQ(TLTime{7}.quot(TLTime{2}), TLTime{3});
  EXPECT_EQ(TLTime{7}.rem(TLTime{2}), TLTime{1});
  EXPECT_EQ(arithText([] { (void)TLTime{7}.quot(TLTime{0}); }), "divide by zero");
  EXPECT_EQ(arithText([] { (void)TLTime{7}.rem(TLTime{0}); }), "divide by zero");
  EXPECT_EQ(TLTime{0}.signum(), TLTime{0});
  EXPECT_EQ(TLTime{9}.signum(), TLTime{1});
  EXPECT_EQ(max.abs(), max);
  EXPECT_LT(TLTime{0}, TLTime{1});
  EXPECT_EQ(max.decimal(), "4611686018427387903");
  EXPECT_EQ(TLTime{0}.decimal(), "0");
}

TEST(TLTime, CheckedConstruction) {
  EXPECT_EQ(mkTLTime(0).value(), TLTime{0});
  EXPECT_EQ(mkTLTime(TLTime::maxBound().toInteger()).value(), TLTime::maxBound());
  // Unlike fromInteger, this constructor refuses what does not fit; 2^62 is the first value too
  // large.
  EXPECT_EQ(mkTLTime(pow2(62)).error(), "arithmetic overflow");
  // Cut to 64 bits this would look like a harmless 5, so the range check has to come before any
  // narrowing.
  EXPECT_EQ(mkTLTime(pow2(64) + 5).error(), "arithmetic overflow");
  EXPECT_EQ(mkTLTime(-1).error(), "arithmetic underflow");
}

TEST(TLTime, CommandLineReader) {
  EXPECT_EQ(tlTimeMetavar, "TIME");
  EXPECT_EQ(tlTimeCLReader("4611686018427387903").value(), TLTime::maxBound());
  // One more than the maximum.
  EXPECT_EQ(tlTimeCLReader("4611686018427387904").error(), "arithmetic overflow");
  // Numbers past 2^64 are refused too, never wrapped to a small count.
  EXPECT_EQ(tlTimeCLReader("18446744073709551616").error(), "arithmetic overflow");
  // This is 2^64 + 5, the text counterpart of the narrowing case above.
  EXPECT_EQ(tlTimeCLReader("18446744073709551621").error(), "arithmetic overflow");
  // The whole text must be a number; leading digits are not enough.
  EXPECT_EQ(tlTimeCLReader("12a").error(), "cannot parse value `12a'");
  EXPECT_EQ(tlTimeCLReader("abc").error(), "cannot parse value `abc'");
  EXPECT_EQ(tlTimeCLReader("").error(), "cannot parse value `'");
}

// ---- chest key bytes ----

TEST(ChestKeyBytes, Decode) {
  // An empty error string marks a case that must decode, and the two numbers are compared only
  // then.
  struct Case {
    Bytes in;
    std::string error;
    long unlocked, proof;
  };
  // Numbers are stored in groups of seven bits, lowest first, with the high bit meaning that more
  // follows. 300 is 2 * 128 + 44, giving ac 02, and 16384 is 2^14, giving 80 80 01. A final zero
  // group after other groups is refused, so 80 00 is not a second spelling of zero, while a lone
  // 00 is valid.
  const Case cases[] = {
      {{}, "not enough bytes", 0, 0},
      {{0x00}, "not enough bytes", 0, 0},
      {{0x00, 0x00}, "", 0, 0},
      {{0x7f, 0xac, 0x02}, "", 127, 300},
      {{0x80, 0x80, 0x01, 0x00}, "", 16384, 0},
      {{0x80, 0x00, 0x00}, "trailing zero", 0, 0},
      {{0x00, 0x80, 0x00}, "trailing zero", 0, 0},
      {{0x00, 0x80}, "not enough bytes", 0, 0},
      {{0xff}, "not enough bytes", 0, 0},
      {{0x00, 0x00, 0x00}, "trailing unconsumed bytes", 0, 0},
      {{0x01, 0x02, 0x03}, "trailing unconsumed bytes", 0, 0},
  };
  for (const Case& c : cases) {
    auto r = decodeChestKeyBytes(c.in);
    if (c.error.empty()) {
      ASSERT_TRUE(r.hasValue()) << r.error();
      EXPECT_EQ(*r, (ChestKey{Unlocked{c.unlocked}, Proof{c.proof}}));
    } else {
      ASSERT_FALSE(r.hasValue());
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(ChestKeyBytes, WriteAndBigNumbers) {
  EXPECT_EQ(chestKeyToBytes(ChestKey{Unlocked{0}, Proof{300}}), (Bytes{0x00, 0xac, 0x02}));
  ChestKey big{Unlocked{pow2(2048) - 1}, Proof{pow2(2047) + 12345}};
  Bytes b = chestKeyToBytes(big);
  // Both numbers are 2048 bits long and need 293 groups of seven bits each, so together they take
  // 586 bytes.
  EXPECT_EQ(b.size(), 586u);
  EXPECT_EQ(chestKeyFromBytes(b).value(), big);
}

// ---- chest bytes ----

TEST(ChestBytes, ReaderFailures) {
  // The smallest accepted modulus is 2^2001 + 1, since 2^2001 itself is refused below. Zero serves
  // as a locked value because it is less than the modulus.
  Bytes okNumbers = cat({natural(0), natural(pow2(2001) + 1)});
  Bytes nonce(24, 7);
  struct Case {
    Bytes in;
    std::string error;
  };
  // The cases follow the layout: locked value, modulus, 24-byte nonce, 4-byte length, payload. The
  // pair 5 and 5 breaks two rules, and the group error wins because it is checked before the
  // modulus size. A 16-byte payload is refused since it holds the authentication tag and no
  // message. When the stated length exceeds what is left, the error names both counts, here 10 and
  // 256.
  const Case cases[] = {
      {{}, "not enough bytes"},
      {{0x80, 0x00}, "trailing zero"},
      {{0x05}, "not enough bytes"},
      {cat({natural(5), natural(5)}), "locked value is not in the rsa group"},
      {cat({natural(3), natural(0)}), "locked value is not in the rsa group"},
      {cat({natural(0), natural(pow2(2001))}), "public modulus is too small"},
      {cat({okNumbers, Bytes(23, 1)}), "not enough bytes"},
      {cat({okNumbers, nonce, Bytes{0, 0, 1}}), "not enough bytes"},
      {cat({okNumbers, nonce, lengthPrefix(16), Bytes(16, 9)}), "Ciphertext size <= 0"},
      {cat({okNumbers, nonce, lengthPrefix(256), Bytes(10, 9)}),
       "isolate: the decoder consumed 10 bytes which is less than the expected 256 bytes"},
      // A failure part-way wins over the length of the rest.
      {cat({natural(5), natural(5), Bytes(500, 1)}), "locked value is not in the rsa group"},
      {cat({okNumbers, nonce, lengthPrefix(17), Bytes(17, 9), Bytes{0}}), "trailing unconsumed bytes"},
  };
  for (const Case& c : cases) {
    auto r = decodeChestBytes(c.in);
    ASSERT_FALSE(r.hasValue()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  // Seventeen bytes, a 16-byte tag and one byte of message, is the shortest payload the decoder
  // takes.
  auto ok = decodeChestBytes(cat({okNumbers, nonce, lengthPrefix(17), Bytes(17, 9)}));
  ASSERT_TRUE(ok.hasValue()) << ok.error();
  EXPECT_EQ(ok->chestLockedVal.unLocked, 0);
  EXPECT_EQ(ok->chestPublicModulus.unPublicModulus, pow2(2001) + 1);
  EXPECT_EQ(ok->chestCiphertext.ctPayload, Bytes(17, 9));
  // Encoding what was decoded must give the input back byte for byte.
  EXPECT_EQ(chestToBytes(*ok), cat({okNumbers, nonce, lengthPrefix(17), Bytes(17, 9)}));
}

TEST(ChestBytes, RoundTrip) {
  const Chest& chest = seededChest().first;
  Bytes b = chestToBytes(chest);
  EXPECT_EQ(decodeChestBytes(b).value(), chest);
  Bytes more = b;
  more.push_back(0x42);
  EXPECT_EQ(chestFromBytes(more).error(), "trailing unconsumed bytes");
  ByteReader in(b);
  auto ct = chest.chestCiphertext;
  Bytes ctBytes;
  putCiphertext(ctBytes, ct);
  ByteReader ctIn(ctBytes);
  EXPECT_EQ(readCiphertext(ctIn).value(), ct);
  // The reader must stop right at the end of the ciphertext, since its bytes may be followed by
  // other data.
  EXPECT_EQ(ctIn.remaining(), 0u);
}

TEST(ChestBytes, Equality) {
  Chest a = seededChest().first, b = a;
  EXPECT_EQ(a, b);
  // Each difference is made on a fresh copy, so that payload content, payload length and nonce are
  // tested separately.
  b.chestCiphertext.ctPayload.back() ^= 1;
  EXPECT_NE(a, b);
  b = a;
  b.chestCiphertext.ctPayload.pop_back();
  EXPECT_NE(a, b);
  b = a;
  b.chestCiphertext.ctNonce.unNonce[3] ^= 1;
  EXPECT_NE(a, b);
  EXPECT_NE((ChestKey{Unlocked{1}, Proof{2}}), (ChestKey{Unlocked{1}, Proof{3}}));
  EXPECT_NE(OpeningResult{BogusCipher{}}, OpeningResult{BogusOpening{}});
  EXPECT_EQ(OpeningResult{Correct{}}, OpeningResult{Correct{}});
}

TEST(ChestBytes, ListForms) {
  Bytes out;
  putChestList(out, {});
  // A list starts with an 8-byte big-endian count, so the empty list is eight zero bytes.
  EXPECT_EQ(out, Bytes(8, 0));
  out.clear();
  putChestKeyList(out, {ChestKey{Unlocked{5}, Proof{7}}});
  EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 0, 0, 0, 1, 5, 7}));
  out.clear();
  Ciphertext c{Nonce{}, Bytes{1, 2, 3}};
  putCiphertextList(out, {c, c});
  // Each ciphertext takes 24 bytes of nonce, 4 of length and 3 of payload, which makes 31, and 8 +
  // 62 = 70 in all.
  EXPECT_EQ(out.size(), 8u + 2 * (24 + 4 + 3));
  EXPECT_EQ(out[7], 2);
}

// ---- hash derivations ----

TEST(TimelockHash, LimbBytes) {
  // Numbers are hashed as whole 8-byte limbs, least significant byte first. Zero still takes one
  // limb, and 2^64 needs a second, whose first byte is at index 8.
  EXPECT_EQ(integerToLimbBytes(0), Bytes(8, 0));
  EXPECT_EQ(integerToLimbBytes(1), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(integerToLimbBytes(256), (Bytes{0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(integerToLimbBytes(pow2(64) - 1), Bytes(8, 0xff));
  Bytes b16(16, 0);
  b16[8] = 1;
  EXPECT_EQ(integerToLimbBytes(pow2(64)), b16);
}

TEST(TimelockHash, ChallengePrime) {
  // N = 1, t = 5, a = 0, b = 1: a 49-byte message.
  Bytes sep{0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0};
  // One digit, three 8-byte separators and three 8-byte limbs: 1 + 24 + 24 = 49.
  Bytes msg = cat({Bytes{'5'}, sep, integerToLimbBytes(1), sep, integerToLimbBytes(0), sep, integerToLimbBytes(1)});
  ASSERT_EQ(msg.size(), 49u);
  ASSERT_GE(sodium_init(), 0);
  unsigned char h[32];
  // The hash is keyed with a single space character, so leaving the key out would change every
  // challenge.
  const unsigned char key = ' ';
  ASSERT_EQ(crypto_generichash_blake2b(h, 32, msg.data(), msg.size(), &key, 1), 0);
  mpz_class n;
  // The order argument -1 reads the digest least significant byte first.
  mpz_import(n.get_mpz_t(), 32, -1, 1, 1, 0, h);
  mpz_class p = hashToPrime(1, TLTime{5}, 0, 1);
  EXPECT_GE(p, n);
  EXPECT_TRUE(mpz_odd_p(p.get_mpz_t()));
  EXPECT_GT(mpz_probab_prime_p(p.get_mpz_t(), 30), 0);
  // Walks every number from the digest up to the result and shows that no odd prime was passed
  // over. A prover and a verifier must land on the same prime, so being a prime is not enough.
  for (mpz_class c = n; c < p; ++c)
    EXPECT_FALSE(mpz_odd_p(c.get_mpz_t()) && mpz_probab_prime_p(c.get_mpz_t(), 30) > 0) << c.get_str();
  EXPECT_EQ(challengePrime(1, TLTime{5}, 0, 1), p);
  // The step count is part of the hashed message, so a proof for one time does not serve another.
  EXPECT_NE(challengePrime(1, TLTime{10}, 0, 1), p);
}

TEST(TimelockHash, ChallengeMessageLayout) {
  // The step count is written in decimal ASCII, then each number in limb bytes after the separator.
  ASSERT_GE(sodium_init(), 0);
  Bytes sep{0xff, 0, 0xff, 0, 0xff, 0, 0xff, 0};
  struct Case {
    mpz_class n;
    std::uint64_t t;
    mpz_class x, y;
    Bytes timeText;
  };
  // An empty timeText stands for the 19 digits filled in below. The cases mix numbers of one limb
  // and of several, so a fixed width would be caught.
  const Case cases[] = {{pow2(64), 0, 7, pow2(70) + 1, Bytes{'0'}},
                        {12345, 10, 0, 99, Bytes{'1', '0'}},
                        {pow2(2048) + 1, 4611686018427387903ULL, pow2(100), 3, Bytes{}}};
  for (const Case& c : cases) {
    Bytes t = c.timeText.empty() ? Bytes{'4', '6', '1', '1', '6', '8', '6', '0', '1', '8', '4', '2', '7', '3', '8', '7', '9', '0', '3'}
                                 : c.timeText;
    Bytes msg = cat({t, sep, integerToLimbBytes(c.n), sep, integerToLimbBytes(c.x), sep, integerToLimbBytes(c.y)});
    unsigned char h[32];
    const unsigned char key = ' ';
    ASSERT_EQ(crypto_generichash_blake2b(h, 32, msg.data(), msg.size(), &key, 1), 0);
    mpz_class d;
    mpz_import(d.get_mpz_t(), 32, -1, 1, 1, 0, h);
    EXPECT_EQ(hashToPrime(c.n, TLTime{c.t}, c.x, c.y), nextOddProbablePrime(d));
  }
}

TEST(TimelockHash, PrimeSearch) {
  EXPECT_EQ(nextOddProbablePrime(0), 3);  // odd primes only
  EXPECT_EQ(nextOddProbablePrime(1), 3);
  // The search includes its starting point.
  EXPECT_EQ(nextOddProbablePrime(7), 7);
  EXPECT_EQ(nextOddProbablePrime(8), 11);
  // 25 and 27 are odd but composite and are stepped over.
  EXPECT_EQ(nextOddProbablePrime(24), 29);
}

TEST(TimelockHash, SymmetricKey) {
  ASSERT_GE(sodium_init(), 0);
  const char key[] = "Owqgdiajzwpdsylux9";
  unsigned char h[32];
  // The number is hashed as decimal text, and the key is 18 characters without the terminating
  // zero.
  ASSERT_EQ(crypto_generichash_blake2b(h, 32, reinterpret_cast<const unsigned char*>("12345"), 5,
                                       reinterpret_cast<const unsigned char*>(key), 18),
            0);
  SymmetricKey k = deriveSymmetricKey(12345);
  EXPECT_EQ(0, std::memcmp(k.bytes.data(), h, 32));
}

// ---- opening ----

TEST(OpenChest, Outcomes) {
  // BogusOpening means that the key fails its proof for this chest and time. BogusCipher means
  // that the proof holds but the payload cannot be decrypted with the derived key.
  const auto& [chest, key] = seededChest();
  EXPECT_EQ(openChest(chest, key, TLTime{10}), OpeningResult{(Correct{Bytes{'h', 'e', 'l', 'l', 'o'}})});
  EXPECT_EQ(openChest(chest, key, TLTime{11}), OpeningResult{BogusOpening{}});
  ChestKey badProof = key;
  badProof.ckProof.unProof += 1;
  EXPECT_EQ(openChest(chest, badProof, TLTime{10}), OpeningResult{BogusOpening{}});
  ChestKey unreduced = key;
  // Adding the modulus keeps the residue, but the symmetric key is derived from the decimal text
  // of the number and would differ. The unreduced value is therefore refused as an opening before
  // it can look like a bad cipher.
  unreduced.ckUnlockedVal.unUnlocked += chest.chestPublicModulus.unPublicModulus;
  EXPECT_EQ(openChest(chest, unreduced, TLTime{10}), OpeningResult{BogusOpening{}});
  Chest badPayload = chest;
  // Index 20 is the last byte of this payload, which is 5 bytes of message plus 16 of tag.
  badPayload.chestCiphertext.ctPayload[20] ^= 1;
  EXPECT_EQ(openChest(badPayload, key, TLTime{10}), OpeningResult{BogusCipher{}});
  Chest badNonce = chest;
  badNonce.chestCiphertext.ctNonce.unNonce[0] ^= 1;
  EXPECT_EQ(openChest(badNonce, key, TLTime{10}), OpeningResult{BogusCipher{}});
  Chest shortPayload = chest;
  // Shorter than the tag alone, which must give a result and not a read past the end.
  shortPayload.chestCiphertext.ctPayload.resize(5);
  EXPECT_EQ(openChest(shortPayload, key, TLTime{10}), OpeningResult{BogusCipher{}});
  Chest zero = chest;
  zero.chestPublicModulus.unPublicModulus = 0;
  EXPECT_EQ(arithText([&] { (void)openChest(zero, key, TLTime{10}); }), "divide by zero");
}

TEST(OpenChest, TimeZeroAndEmptyPayload) {
  auto [chest, key] = createChestFromSeed(-7, Bytes{}, TLTime{0});
  EXPECT_EQ(chest.chestCiphertext.ctPayload.size(), 16u);
  // With zero steps nothing is squared, so the unlocked value is the locked one.
  EXPECT_EQ(key.ckUnlockedVal.unUnlocked, chest.chestLockedVal.unLocked);
  // The proof's exponent is 2^0 divided by the challenge prime, rounded down. That is 0, and any
  // base to the power 0 is 1.
  EXPECT_EQ(key.ckProof.unProof, 1);
  EXPECT_EQ(openChest(chest, key, TLTime{0}), OpeningResult{Correct{}});
  // Such a payload does not come back from bytes.
  EXPECT_EQ(decodeChestBytes(chestToBytes(chest)).error(), "Ciphertext size <= 0");
}

// ---- keys and creation ----

TEST(ChestCreation, SeededIsDeterministic) {
  const auto& [chest, key] = seededChest();
  auto again = createChestFromSeed(42, Bytes{'h', 'e', 'l', 'l', 'o'}, TLTime{10});
  EXPECT_EQ(again.first, chest);
  EXPECT_EQ(again.second, key);
  EXPECT_GE(chest.chestPublicModulus.unPublicModulus, pow2(2048));
  EXPECT_LT(chest.chestLockedVal.unLocked, pow2(275));
  EXPECT_EQ(chest.chestCiphertext.ctPayload.size(), 5u + 16);
  // The key by squaring agrees with the key through the factors.
  EXPECT_EQ(createChestKey(chest, TLTime{10}), key);
}

TEST(ChestCreation, Random) {
  auto [chest, key] = createChest(Bytes{1, 2, 3}, TLTime{3});
  // The values differ on each run, so the test checks relations between them and no fixed numbers.
  EXPECT_EQ(openChest(chest, key, TLTime{3}), OpeningResult{(Correct{Bytes{1, 2, 3}})});
  EXPECT_EQ(createChestKey(chest, TLTime{3}), key);
}

TEST(ChestKeys, Squaring) {
  // t = 0: y = g unreduced; pi by the modulus.
  EXPECT_EQ(unlockAndProve(7, 5, TLTime{0}), (std::pair<mpz_class, mpz_class>(7, 1)));
  // The unlocked value stays 7, but the proof 1 is reduced modulo 1 and becomes 0.
  EXPECT_EQ(unlockAndProve(7, 1, TLTime{0}), (std::pair<mpz_class, mpz_class>(7, 0)));
  EXPECT_EQ(unlockAndProve(7, 0, TLTime{0}), (std::pair<mpz_class, mpz_class>(7, 0)));
  EXPECT_EQ(unlockAndProve(7, 1, TLTime{3}), (std::pair<mpz_class, mpz_class>(0, 0)));
  EXPECT_EQ(unlockAndProve(1, 15, TLTime{4}), (std::pair<mpz_class, mpz_class>(1, 1)));
  // A zero modulus matters once there is a step to take, because each squaring is followed by a
  // reduction.
  EXPECT_EQ(arithText([] { (void)unlockAndProve(7, 0, TLTime{1}); }), "divide by zero");
  // Negative modulus: y in (n, 0], pi in [0, |n|).
  auto [y, proof] = unlockAndProve(3, -7, TLTime{2});
  // Two squarings of 3 give 81, and the one number between -6 and 0 congruent to it modulo 7 is
  // -3.
  EXPECT_LE(y, 0);
  EXPECT_GT(y, -7);
  EXPECT_GE(proof, 0);
}

TEST(ChestKeys, Factors) {
  UnlockedWithFactors a = unlockAndProveWithFactors(3, 5, TLTime{3}, 0);
  // Here phi is 2 * 4 = 8 and the exponent 2^3 reduces to 0, so even a locked value of 0 yields 1,
  // where plain squaring would give 0. The two routes agree only when the locked value is coprime
  // to the modulus.
  EXPECT_EQ(a.unlocked(), 1);  // the exponent is reduced modulo phi first
  UnlockedWithFactors b = unlockAndProveWithFactors(1, 7, TLTime{5}, 3);
  EXPECT_EQ(b.unlocked(), 1);
  // A factor of 1 makes phi zero. The unlocked value is still available and the error appears when
  // the proof is asked for, so callers must expect proof() to throw.
  EXPECT_EQ(arithText([&] { (void)b.proof(); }), "divide by zero");
  UnlockedWithFactors c = unlockAndProveWithFactors(11, 13, TLTime{0}, 150);
  // One squaring step fewer than one means the exponent is 1, so the value is just reduced: 150 -
  // 143 = 7.
  EXPECT_EQ(c.unlocked(), 150 % 143);
  EXPECT_EQ(c.proof(), 1);
  UnlockedWithFactors d = unlockAndProveWithFactors(11, 13, TLTime{20}, 1);
  EXPECT_EQ(d.unlocked(), 1);
  EXPECT_EQ(d.proof(), 1);
  // Agrees with squaring for distinct primes and a coprime locked value.
  for (std::uint64_t t : {1u, 7u, 40u}) {
    UnlockedWithFactors f = unlockAndProveWithFactors(1000003, 999983, TLTime{t}, 123456789);
    auto [y, proof] = unlockAndProve(123456789, mpz_class(1000003) * 999983, TLTime{t});
    EXPECT_EQ(f.unlocked(), y) << t;
    EXPECT_EQ(f.proof(), proof) << t;
  }
}

// ---- debug text ----

TEST(TimelockText, Forms) {
  EXPECT_EQ(showPrec(10, Locked{-5}), "Locked {unLocked = -5}");
  // Precedence 11 is that of a function argument, where a constructor with fields needs
  // parentheses; at 10 it does not.
  EXPECT_EQ(showPrec(11, Locked{5}), "(Locked {unLocked = 5})");
  EXPECT_EQ(show(TLTime::maxBound()), "UnsafeTLTime {unTLTime = 4611686018427387903}");
  Chest c{Locked{1}, PublicModulus{2}, Ciphertext{Nonce{}, Bytes{0, 10, 34, 92, 127}}};
  std::string zeros;
  for (int i = 0; i < 24; ++i) zeros += "\\NUL";
  EXPECT_EQ(showPrec(11, c),
            "(Chest {chestLockedVal = Locked {unLocked = 1}, chestPublicModulus = PublicModulus "
            "{unPublicModulus = 2}, chestCiphertext = Ciphertext {ctNonce = Nonce {unNonce = "
            "SizedByteArray {unSizedByteArray = \"" +
                zeros + "\"}}, ctPayload = \"\\NUL\\n\\\"\\\\\\DEL\"}})");
  EXPECT_EQ(show(ChestKey{Unlocked{3}, Proof{4}}), "ChestKey {ckUnlockedVal = Unlocked {unUnlocked = 3}, ckProof = Proof {unProof = 4}}");
  // The empty escape \& keeps text unambiguous: without it byte 14 followed by H would read as
  // \SOH, and 200 followed by the digit 5 as one longer number. The second 14 needs none, since a
  // backslash follows it.
  EXPECT_EQ(show(Correct{Bytes{14, 72, 200, 53, 14, 1, 255}}), "Correct \"\\SO\\&H\\200\\&5\\SO\\SOH\\255\"");
  EXPECT_EQ(showPrec(11, Correct{}), "(Correct \"\")");
  // Without fields there is nothing to group, so no parentheses appear even at 11.
  EXPECT_EQ(showPrec(11, OpeningResult{BogusCipher{}}), "BogusCipher");
  EXPECT_EQ(showPrec(11, OpeningResult{BogusOpening{}}), "BogusOpening");
  // Different factors print alike, because whoever knows them can open a chest without the
  // squarings and they must not reach a log.
  EXPECT_EQ(show(RSAFactors{3, 5}), show(RSAFactors{7, 11}));
  EXPECT_EQ(show(RSAFactors{3, 5}).find('3'), std::string::npos);
  std::string keyZeros;
  for (int i = 0; i < 32; ++i) keyZeros += "\\NUL";
  EXPECT_EQ(show(SymmetricKey{}), "SymmetricKey (SizedByteArray {unSizedByteArray = \"" + keyZeros + "\"})");
  EXPECT_EQ(showPrec(11, SymmetricKey{}), "(SymmetricKey (SizedByteArray {unSizedByteArray = \"" + keyZeros + "\"}))");
  std::vector<ChestKey> none;
  EXPECT_EQ(show(none), "[]");
}

}  // namespace timelock_test
}  // namespace
