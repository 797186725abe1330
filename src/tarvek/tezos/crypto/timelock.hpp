// Timelock chests: the records behind Michelson `chest` and `chest_key`, their byte forms,
// the step count, the hash derivations of the scheme, opening, key computation and creation.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::tezos::crypto {

// ---- the step count ----

// The number of sequential squarings of a chest: an unsigned 62-bit number.
struct TLTime {
  std::uint64_t unTLTime = 0;  // the two top bits are always zero

  static constexpr std::uint64_t mask = (std::uint64_t{1} << 62) - 1;
  static TLTime UnsafeTLTime(std::uint64_t w) { return TLTime{w}; }
  static TLTime minBound() { return TLTime{0}; }
  static TLTime maxBound() { return TLTime{mask}; }
  // n modulo 2^62, as a non-negative residue; never fails.
  static TLTime fromInteger(const mpz_class& n);
  mpz_class toInteger() const { return mpz_class(static_cast<unsigned long>(unTLTime)); }
  std::string decimal() const { return std::to_string(unTLTime); }

  TLTime operator+(TLTime b) const { return TLTime{(unTLTime + b.unTLTime) & mask}; }
  TLTime operator-(TLTime b) const { return TLTime{(unTLTime - b.unTLTime) & mask}; }
  TLTime operator*(TLTime b) const { return TLTime{(unTLTime * b.unTLTime) & mask}; }
  TLTime operator-() const { return TLTime{(0 - unTLTime) & mask}; }
  TLTime abs() const { return *this; }
  TLTime signum() const { return TLTime{unTLTime ? 1u : 0u}; }
  // "divide by zero" for b = 0.
  TLTime quot(TLTime b) const;
  TLTime rem(TLTime b) const;

  friend bool operator==(TLTime, TLTime) = default;
  friend auto operator<=>(TLTime, TLTime) = default;
};

// Checked construction: "arithmetic overflow" above 2^62 - 1, "arithmetic underflow" below 0.
util::Expected<TLTime, std::string> mkTLTime(const mpz_class& n);
// Command-line reader: decimal digits; a number above 2^62 - 1 is "arithmetic overflow".
util::Expected<TLTime, std::string> tlTimeCLReader(std::string_view arg);
inline constexpr std::string_view tlTimeMetavar = "TIME";

// ---- records ----

struct PublicModulus {
  mpz_class unPublicModulus;
  friend bool operator==(const PublicModulus& a, const PublicModulus& b) {
    return a.unPublicModulus == b.unPublicModulus;
  }
};
struct Locked {
  mpz_class unLocked;
  friend bool operator==(const Locked& a, const Locked& b) { return a.unLocked == b.unLocked; }
};
struct Unlocked {
  mpz_class unUnlocked;
  friend bool operator==(const Unlocked& a, const Unlocked& b) { return a.unUnlocked == b.unUnlocked; }
};
struct Proof {
  mpz_class unProof;
  friend bool operator==(const Proof& a, const Proof& b) { return a.unProof == b.unProof; }
};

// The secret-box nonce: exactly 24 bytes.
struct Nonce {
  std::array<std::uint8_t, 24> unNonce{};
  friend bool operator==(const Nonce&, const Nonce&) = default;
};

// The secret-box key: exactly 32 bytes (no equality).
struct SymmetricKey {
  std::array<std::uint8_t, 32> bytes{};
};

// A libsodium secret box: 16-byte authenticator, then the encrypted message.
struct Ciphertext {
  Nonce ctNonce;
  Bytes ctPayload;
  friend bool operator==(const Ciphertext&, const Ciphertext&) = default;
};

struct Chest {
  Locked chestLockedVal;
  PublicModulus chestPublicModulus;
  Ciphertext chestCiphertext;
  friend bool operator==(const Chest&, const Chest&) = default;
};

struct ChestKey {
  Unlocked ckUnlockedVal;
  Proof ckProof;
  friend bool operator==(const ChestKey&, const ChestKey&) = default;
};

// The two prime factors of a public modulus (no equality; hidden in the debug text).
struct RSAFactors {
  mpz_class rsaP;
  mpz_class rsaQ;
};

struct Correct {
  Bytes bytes;
  friend bool operator==(const Correct&, const Correct&) = default;
};
struct BogusCipher {
  friend bool operator==(BogusCipher, BogusCipher) = default;
};
struct BogusOpening {
  friend bool operator==(BogusOpening, BogusOpening) = default;
};
using OpeningResult = std::variant<Correct, BogusCipher, BogusOpening>;

// ---- debug text ----

void showsPrec(std::string& out, int prec, const TLTime& x);
void showsPrec(std::string& out, int prec, const PublicModulus& x);
void showsPrec(std::string& out, int prec, const Locked& x);
void showsPrec(std::string& out, int prec, const Unlocked& x);
void showsPrec(std::string& out, int prec, const Proof& x);
void showsPrec(std::string& out, int prec, const Nonce& x);
void showsPrec(std::string& out, int prec, const SymmetricKey& x);
void showsPrec(std::string& out, int prec, const Ciphertext& x);
void showsPrec(std::string& out, int prec, const Chest& x);
void showsPrec(std::string& out, int prec, const ChestKey& x);
void showsPrec(std::string& out, int prec, const RSAFactors& x);
void showsPrec(std::string& out, int prec, const Correct& x);
void showsPrec(std::string& out, int prec, BogusCipher);
void showsPrec(std::string& out, int prec, BogusOpening);
void showsPrec(std::string& out, int prec, const OpeningResult& x);

// ---- byte forms ----

// The chest's byte form appended to `out`; no checks.
void putChest(Bytes& out, const mpz_class& locked, const mpz_class& modulus, const Nonce& nonce,
              const Bytes& payload);
void putChest(Bytes& out, const Chest& c);
void putCiphertext(Bytes& out, const Ciphertext& c);
void putChestKey(Bytes& out, const ChestKey& k);
Bytes chestToBytes(const Chest& c);
Bytes chestKeyToBytes(const ChestKey& k);

// List form: the count as a signed 64-bit big-endian number, then the elements.
void putCiphertextList(Bytes& out, const std::vector<Ciphertext>& xs);
void putChestList(Bytes& out, const std::vector<Chest>& xs);
void putChestKeyList(Bytes& out, const std::vector<ChestKey>& xs);

// A reader over a byte string: each read consumes from the front or fails with a message.
class ByteReader {
public:
  ByteReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  explicit ByteReader(const Bytes& b) : ByteReader(b.data(), b.size()) {}
  std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }
  const std::uint8_t* position() const { return p_; }

  util::Expected<mpz_class, std::string> natural();
  util::Expected<Bytes, std::string> take(std::size_t n);
  util::Expected<Bytes, std::string> dynamicBytes();

private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Readers of one value, leaving the rest of the input.
util::Expected<std::pair<mpz_class, mpz_class>, std::string> readLockedAndModulus(ByteReader& in);
util::Expected<Ciphertext, std::string> readCiphertext(ByteReader& in);
util::Expected<Chest, std::string> readChest(ByteReader& in);
util::Expected<ChestKey, std::string> readChestKey(ByteReader& in);

// Whole byte strings; bytes left over give "trailing unconsumed bytes".
util::Expected<Chest, std::string> decodeChestBytes(const Bytes& b);
util::Expected<ChestKey, std::string> decodeChestKeyBytes(const Bytes& b);
inline util::Expected<Chest, std::string> chestFromBytes(const Bytes& b) { return decodeChestBytes(b); }
inline util::Expected<ChestKey, std::string> chestKeyFromBytes(const Bytes& b) {
  return decodeChestKeyBytes(b);
}

// ---- hash derivations ----

// Minimal little-endian bytes of x (one zero byte for 0), padded with zeros to a multiple of 8.
Bytes integerToLimbBytes(const mpz_class& x);
// The least odd probable prime not below the Blake2b digest of the challenge.
mpz_class hashToPrime(const mpz_class& modulus, TLTime time, const mpz_class& locked,
                      const mpz_class& unlocked);
inline mpz_class challengePrime(const mpz_class& n, TLTime t, const mpz_class& x, const mpz_class& y) {
  return hashToPrime(n, t, x, y);
}
// The secret-box key of a chest from its unlocked value.
SymmetricKey deriveSymmetricKey(const mpz_class& unlocked);
// The least odd probable prime not below n.
mpz_class nextOddProbablePrime(const mpz_class& n);

// b^e mod |m|; 0 for a zero modulus.
mpz_class powModOrZero(const mpz_class& b, const mpz_class& e, const mpz_class& m);

// ---- opening, keys and creation ----

// Checks the key against the chest for the time, then opens the payload.
// "divide by zero" for a zero modulus.
OpeningResult openChest(const Chest& chest, const ChestKey& key, TLTime time);

// The key by t sequential squarings, with its proof.
std::pair<mpz_class, mpz_class> unlockAndProve(const mpz_class& g, const mpz_class& n, TLTime t);
ChestKey createChestKey(const Chest& chest, TLTime time);

// The unlocked value at once through the factors; the proof is computed on first use.
class UnlockedWithFactors {
public:
  UnlockedWithFactors(mpz_class p, mpz_class q, TLTime t, mpz_class x);
  const mpz_class& unlocked() const { return y_; }
  // "divide by zero" when a factor is 1.
  const mpz_class& proof() const;

private:
  mpz_class n_, phi_, x_, y_;
  TLTime t_;
  mutable std::optional<mpz_class> proof_;
};
UnlockedWithFactors unlockAndProveWithFactors(const mpz_class& p, const mpz_class& q, TLTime t,
                                              const mpz_class& x);

std::pair<Chest, ChestKey> createChest(const Bytes& payload, TLTime time);
std::pair<Chest, ChestKey> createChestFromSeed(std::int64_t seed, const Bytes& payload, TLTime time);

}  // namespace tarvek::tezos::crypto
