/*
 * Seals a payload in a chest whose key comes from x^(2^t) mod n, a value that takes t squarings
 * one after another unless the factors of n are known. Creation picks the factors, takes the short
 * route through phi(n), derives the symmetric key from the result and encrypts. Without the
 * factors, createChestKey does the squarings and adds a proof, and openChest checks that proof
 * cheaply before it decrypts. The byte readers and writers mirror each other field by field, so a
 * change to one needs the same change in the other.
 */
#include "tarvek/tezos/crypto/timelock.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::tezos::crypto {

using util::Expected;
using util::Unexpected;

namespace {

Unexpected<std::string> failure(std::string s) { return Unexpected<std::string>(std::move(s)); }

// The remainder takes the sign of m, so with a positive m it lies in 0 to m - 1: -1 modulo 5 gives
// 4. Zero is caught first because GMP would stop the program on it instead of throwing.
mpz_class floorMod(const mpz_class& n, const mpz_class& m) {
  if (m == 0) throw ArithException(ArithException::Kind::DivideByZero);
  mpz_class r;
  mpz_fdiv_r(r.get_mpz_t(), n.get_mpz_t(), m.get_mpz_t());
  return r;
}

// Rounds towards minus infinity, to match floorMod: -7 divided by 2 gives -4 with remainder 1.
mpz_class floorDiv(const mpz_class& n, const mpz_class& m) {
  if (m == 0) throw ArithException(ArithException::Kind::DivideByZero);
  mpz_class r;
  mpz_fdiv_q(r.get_mpz_t(), n.get_mpz_t(), m.get_mpz_t());
  return r;
}

// The first byte is the least significant: 01 02 reads as 513. Empty input gives zero.
mpz_class fromBytesLE(const std::uint8_t* data, std::size_t size) {
  mpz_class v;
  if (size) mpz_import(v.get_mpz_t(), size, -1, 1, 1, 0, data);
  return v;
}

// Writes the power out in full, which takes about t / 8 bytes, so memory grows with the step
// count.
mpz_class pow2(std::uint64_t t) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 2, t);
  return p;
}

// Writes seven bits per byte, lowest group first, with the high bit set on every byte but the
// last. 300 becomes ac 02: the low seven bits are 44, marked with 80, and then 2 remains. Zero
// still writes one byte, 00.
void putNatural(Bytes& out, const mpz_class& n) {
  if (n < 0) util::internalError("arithmetic underflow");
  mpz_class v = n;
  for (;;) {
    unsigned long low = mpz_get_ui(v.get_mpz_t()) & 0x7f;
    mpz_fdiv_q_2exp(v.get_mpz_t(), v.get_mpz_t(), 7);
    if (v == 0) {
      out.push_back(static_cast<std::uint8_t>(low));
      return;
    }
    out.push_back(static_cast<std::uint8_t>(low | 0x80));
  }
}

void putWord32BE(Bytes& out, std::uint32_t w) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(w >> s));
}

// The cast to unsigned keeps the two's complement bits, so -1 is written as eight ff bytes.
void putInt64BE(Bytes& out, std::int64_t n) {
  auto w = static_cast<std::uint64_t>(n);
  for (int s = 56; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(w >> s));
}

void putDynamicBytes(Bytes& out, const Bytes& b) {
  // The length prefix has only 32 bits; a longer payload would otherwise be written with a cut-off
  // length.
  if (b.size() > 0xffffffffULL) util::internalError("arithmetic overflow");
  putWord32BE(out, static_cast<std::uint32_t>(b.size()));
  out.insert(out.end(), b.begin(), b.end());
}

void sodiumReady() { ensureSodium(); }

// Keyed Blake2b with a 32-byte digest.
std::array<std::uint8_t, 32> blake2bKeyed(const Bytes& msg, std::string_view key) {
  sodiumReady();
  std::array<std::uint8_t, 32> h{};
  if (crypto_generichash_blake2b(h.data(), h.size(), msg.data(), msg.size(),
                                 reinterpret_cast<const unsigned char*>(key.data()), key.size()) != 0)
    util::internalError("blake2b failed");
  return h;
}

void appendText(Bytes& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// Goes before each number in the hashToPrime message. It is part of the hashed input, so changing
// it changes the challenge prime and old proofs stop verifying.
constexpr std::uint8_t separator[8] = {0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00};

// Readers accept only a modulus strictly above 2^2001. The power is computed once, on the first
// call.
const mpz_class& modulusBound() {
  static const mpz_class bound = pow2(2001);
  return bound;
}

// The result is 16 bytes longer than the payload, because the authenticator is stored with the
// ciphertext; openChest subtracts the same amount.
Bytes sealPayload(const Bytes& payload, const Nonce& nonce, const SymmetricKey& key) {
  Bytes sealed(payload.size() + crypto_secretbox_MACBYTES);
  (void)crypto_secretbox_easy(sealed.data(), payload.data(), payload.size(), nonce.unNonce.data(),
                              key.bytes.data());
  return sealed;
}

// Shared end of both creation paths. Reducing the candidate modulo n keeps the locked value below
// the modulus, as readLockedAndModulus demands. The symmetric key comes from the unlocked value
// and is wiped once the payload is sealed; the proof is worked out only in the return statement,
// when proof() is first called.
std::pair<Chest, ChestKey> assembleChest(const mpz_class& p, const mpz_class& q, TLTime time,
                                         const mpz_class& candidate, const Nonce& nonce,
                                         const Bytes& payload) {
  mpz_class n = p * q;
  mpz_class x = floorMod(candidate, n);
  UnlockedWithFactors key = unlockAndProveWithFactors(p, q, time, x);
  SymmetricKey k = deriveSymmetricKey(key.unlocked());
  Chest chest{Locked{x}, PublicModulus{n}, Ciphertext{nonce, sealPayload(payload, nonce, k)}};
  sodium_memzero(k.bytes.data(), k.bytes.size());
  return {chest, ChestKey{Unlocked{key.unlocked()}, Proof{key.proof()}}};
}

}  // namespace

// ---- step count ----

TLTime TLTime::fromInteger(const mpz_class& n) {
  // Keeps the low 62 bits, so 2^62 + 5 becomes 5 and -1 becomes 2^62 - 1. mkTLTime reports an
  // error for a negative number instead of wrapping it.
  mpz_class r;
  mpz_fdiv_r_2exp(r.get_mpz_t(), n.get_mpz_t(), 62);
  return TLTime{mpz_get_ui(r.get_mpz_t())};
}

TLTime TLTime::quot(TLTime b) const {
  if (b.unTLTime == 0) throw ArithException(ArithException::Kind::DivideByZero);
  return TLTime{unTLTime / b.unTLTime};
}

TLTime TLTime::rem(TLTime b) const {
  if (b.unTLTime == 0) throw ArithException(ArithException::Kind::DivideByZero);
  return TLTime{unTLTime % b.unTLTime};
}

Expected<TLTime, std::string> mkTLTime(const mpz_class& n) {
  if (n < 0) return failure("arithmetic underflow");
  if (n > mpz_class(static_cast<unsigned long>(TLTime::mask))) return failure("arithmetic overflow");
  return TLTime{mpz_get_ui(n.get_mpz_t())};
}

Expected<TLTime, std::string> tlTimeCLReader(std::string_view arg) {
  // Only plain digits pass, so an empty text, a sign or a space is refused here; GMP's constructor
  // would throw on malformed text or accept some of these.
  bool digits = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) return failure("cannot parse value `" + std::string(arg) + "'");
  // Checked on the whole number: a text above 2^64 does not wrap around to a small count.
  return mkTLTime(mpz_class(std::string(arg), 10));
}

// ---- debug text ----

namespace {

// Borrows the bytes and owns nothing, so the array behind it must outlive the printing call.
struct ByteLit {
  const std::uint8_t* data;
  std::size_t size;
};
void showsPrec(std::string& out, int, const ByteLit& l) {
  out += '"';
  // Each byte is passed with the one after it, and with -1 after the last, a value no byte can
  // have.
  for (std::size_t i = 0; i < l.size; ++i)
    util::showLitChar(out, l.data[i], i + 1 < l.size ? static_cast<std::int64_t>(l.data[i + 1]) : -1);
  out += '"';
}

template <std::size_t N>
struct SizedByteArray {
  const std::array<std::uint8_t, N>& bytes;
};
template <std::size_t N>
void showsPrec(std::string& out, int prec, const SizedByteArray<N>& a) {
  util::showRecord(out, prec, "SizedByteArray", util::field("unSizedByteArray", ByteLit{a.bytes.data(), N}));
}

}  // namespace

void showsPrec(std::string& out, int prec, const TLTime& x) {
  util::showRecord(out, prec, "UnsafeTLTime", util::field("unTLTime", x.unTLTime));
}
void showsPrec(std::string& out, int prec, const PublicModulus& x) {
  util::showRecord(out, prec, "PublicModulus", util::field("unPublicModulus", x.unPublicModulus));
}
void showsPrec(std::string& out, int prec, const Locked& x) {
  util::showRecord(out, prec, "Locked", util::field("unLocked", x.unLocked));
}
void showsPrec(std::string& out, int prec, const Unlocked& x) {
  util::showRecord(out, prec, "Unlocked", util::field("unUnlocked", x.unUnlocked));
}
void showsPrec(std::string& out, int prec, const Proof& x) {
  util::showRecord(out, prec, "Proof", util::field("unProof", x.unProof));
}
void showsPrec(std::string& out, int prec, const Nonce& x) {
  util::showRecord(out, prec, "Nonce", util::field("unNonce", SizedByteArray<24>{x.unNonce}));
}
void showsPrec(std::string& out, int prec, const SymmetricKey& x) {
  util::showCon(out, prec, "SymmetricKey", SizedByteArray<32>{x.bytes});
}
void showsPrec(std::string& out, int prec, const Ciphertext& x) {
  util::showRecord(out, prec, "Ciphertext", util::field("ctNonce", x.ctNonce),
                   util::field("ctPayload", ByteLit{x.ctPayload.data(), x.ctPayload.size()}));
}
void showsPrec(std::string& out, int prec, const Chest& x) {
  util::showRecord(out, prec, "Chest", util::field("chestLockedVal", x.chestLockedVal),
                   util::field("chestPublicModulus", x.chestPublicModulus),
                   util::field("chestCiphertext", x.chestCiphertext));
}
void showsPrec(std::string& out, int prec, const ChestKey& x) {
  util::showRecord(out, prec, "ChestKey", util::field("ckUnlockedVal", x.ckUnlockedVal),
                   util::field("ckProof", x.ckProof));
}
void showsPrec(std::string& out, int prec, const RSAFactors&) {
  // The factors are secret: both stand as the same mark.
  util::ShowRaw mark{"<hidden>"};
  util::showRecord(out, prec, "RSAFactors", util::field("rsaP", mark), util::field("rsaQ", mark));
}
void showsPrec(std::string& out, int prec, const Correct& x) {
  util::showCon(out, prec, "Correct", ByteLit{x.bytes.data(), x.bytes.size()});
}
void showsPrec(std::string& out, int, BogusCipher) { out += "BogusCipher"; }
void showsPrec(std::string& out, int, BogusOpening) { out += "BogusOpening"; }
// The visitor picks the overload for whichever result is held and passes prec on, so only Correct,
// which has a payload, makes use of it.
void showsPrec(std::string& out, int prec, const OpeningResult& x) {
  std::visit([&](const auto& v) { showsPrec(out, prec, v); }, x);
}

// ---- byte forms ----

void putChest(Bytes& out, const mpz_class& locked, const mpz_class& modulus, const Nonce& nonce,
              const Bytes& payload) {
  // The order is locked value, modulus, nonce, payload. The two numbers end themselves through
  // their high bits and the nonce has a fixed size, so only the payload carries a length.
  putNatural(out, locked);
  putNatural(out, modulus);
  out.insert(out.end(), nonce.unNonce.begin(), nonce.unNonce.end());
  putDynamicBytes(out, payload);
}

void putChest(Bytes& out, const Chest& c) {
  putChest(out, c.chestLockedVal.unLocked, c.chestPublicModulus.unPublicModulus, c.chestCiphertext.ctNonce,
           c.chestCiphertext.ctPayload);
}

void putCiphertext(Bytes& out, const Ciphertext& c) {
  out.insert(out.end(), c.ctNonce.unNonce.begin(), c.ctNonce.unNonce.end());
  putDynamicBytes(out, c.ctPayload);
}

void putChestKey(Bytes& out, const ChestKey& k) {
  putNatural(out, k.ckUnlockedVal.unUnlocked);
  putNatural(out, k.ckProof.unProof);
}

Bytes chestToBytes(const Chest& c) {
  Bytes out;
  putChest(out, c);
  return out;
}

Bytes chestKeyToBytes(const ChestKey& k) {
  Bytes out;
  putChestKey(out, k);
  return out;
}

namespace {
// Puts an 8-byte big-endian count before the items, which follow with no separators.
template <class T, class Put>
void putList(Bytes& out, const std::vector<T>& xs, Put put) {
  putInt64BE(out, static_cast<std::int64_t>(xs.size()));
  for (const T& x : xs) put(out, x);
}
}  // namespace

void putCiphertextList(Bytes& out, const std::vector<Ciphertext>& xs) {
  putList(out, xs, [](Bytes& o, const Ciphertext& c) { putCiphertext(o, c); });
}
void putChestList(Bytes& out, const std::vector<Chest>& xs) {
  putList(out, xs, [](Bytes& o, const Chest& c) { putChest(o, c); });
}
void putChestKeyList(Bytes& out, const std::vector<ChestKey>& xs) {
  putList(out, xs, [](Bytes& o, const ChestKey& k) { putChestKey(o, k); });
}

// Undoes putNatural: ac 02 gives 44 + 2 * 128 = 300. On failure the bytes read so far stay
// consumed, so the reader is not back where it began.
Expected<mpz_class, std::string> ByteReader::natural() {
  mpz_class v;
  std::size_t shift = 0;
  for (bool first = true;; first = false) {
    if (p_ == end_) return failure("not enough bytes");
    std::uint8_t b = *p_++;
    // A zero byte after the first adds nothing to the value. Refusing it leaves one encoding per
    // number: 80 00 is rejected, while a lone 00 is zero.
    if (!first && b == 0) return failure("trailing zero");
    mpz_class group(static_cast<unsigned long>(b & 0x7f));
    mpz_mul_2exp(group.get_mpz_t(), group.get_mpz_t(), shift);
    v += group;
    shift += 7;
    if (!(b & 0x80)) return v;
  }
}

Expected<Bytes, std::string> ByteReader::take(std::size_t n) {
  // Checked before the position moves, so a failed take consumes nothing.
  if (remaining() < n) return failure("not enough bytes");
  Bytes b(p_, p_ + n);
  p_ += n;
  return b;
}

Expected<Bytes, std::string> ByteReader::dynamicBytes() {
  if (remaining() < 4) return failure("not enough bytes");
  std::uint32_t len = 0;
  for (int i = 0; i < 4; ++i) len = (len << 8) | *p_++;
  // Tested here to report the promised and available sizes; take alone would say only that bytes
  // are missing.
  if (remaining() < len)
    return failure("isolate: the decoder consumed " + std::to_string(remaining()) +
                   " bytes which is less than the expected " + std::to_string(len) + " bytes");
  return take(len);
}

Expected<std::pair<mpz_class, mpz_class>, std::string> readLockedAndModulus(ByteReader& in) {
  auto locked = in.natural();
  if (!locked) return failure(locked.error());
  auto modulus = in.natural();
  if (!modulus) return failure(modulus.error());
  // The group check comes first, so a chest that breaks both rules reports the locked value and
  // not the small modulus.
  if (*locked >= *modulus) return failure("locked value is not in the rsa group");
  if (*modulus <= modulusBound()) return failure("public modulus is too small");
  return std::pair{*locked, *modulus};
}

Expected<Ciphertext, std::string> readCiphertext(ByteReader& in) {
  auto nonce = in.take(24);
  if (!nonce) return failure(nonce.error());
  auto payload = in.dynamicBytes();
  if (!payload) return failure(payload.error());
  // Sixteen bytes are the authenticator, so 17 is the shortest payload accepted: one byte of
  // message.
  if (payload->size() <= 16) return failure("Ciphertext size <= 0");
  Ciphertext c;
  std::copy(nonce->begin(), nonce->end(), c.ctNonce.unNonce.begin());
  c.ctPayload = std::move(*payload);
  return c;
}

Expected<Chest, std::string> readChest(ByteReader& in) {
  auto numbers = readLockedAndModulus(in);
  if (!numbers) return failure(numbers.error());
  auto ct = readCiphertext(in);
  if (!ct) return failure(ct.error());
  return Chest{Locked{numbers->first}, PublicModulus{numbers->second}, std::move(*ct)};
}

// Puts no range on either number; openChest decides whether they fit a given chest and time.
Expected<ChestKey, std::string> readChestKey(ByteReader& in) {
  auto unlocked = in.natural();
  if (!unlocked) return failure(unlocked.error());
  auto proof = in.natural();
  if (!proof) return failure(proof.error());
  return ChestKey{Unlocked{*unlocked}, Proof{*proof}};
}

namespace {
template <class T>
Expected<T, std::string> whole(const Bytes& b, Expected<T, std::string> (*read)(ByteReader&)) {
  ByteReader in(b);
  auto r = read(in);
  // Leftover bytes count as an error only when the read succeeded, so a reader's own message is
  // not replaced.
  if (r && in.remaining() != 0) return failure("trailing unconsumed bytes");
  return r;
}
}  // namespace

Expected<Chest, std::string> decodeChestBytes(const Bytes& b) { return whole(b, readChest); }
Expected<ChestKey, std::string> decodeChestKeyBytes(const Bytes& b) { return whole(b, readChestKey); }

// ---- hash derivations ----

Bytes integerToLimbBytes(const mpz_class& x) {
  Bytes out;
  // Zero needs its own case because mpz_export writes no bytes for it. The single byte pushed here
  // is padded to eight.
  if (x == 0) {
    out.push_back(0);
  } else {
    out.resize((mpz_sizeinbase(x.get_mpz_t(), 2) + 7) / 8);
    std::size_t count = 0;
    mpz_export(out.data(), &count, -1, 1, 1, 0, x.get_mpz_t());
    out.resize(count);
  }
  out.resize((out.size() + 7) / 8 * 8, 0);
  return out;
}

// Returns n itself when it is an odd probable prime. An even n first moves up by one and the
// search then steps by 2, so 9 gives 11, and 2 gives 3.
mpz_class nextOddProbablePrime(const mpz_class& n) {
  mpz_class c = n;
  if (mpz_even_p(c.get_mpz_t())) c += 1;
  while (mpz_probab_prime_p(c.get_mpz_t(), 30) == 0) c += 2;
  return c;
}

// Hashes the decimal step count and then modulus, locked and unlocked values in that order. The
// digest, read lowest byte first, is the starting point of the prime search. Any change to order
// or padding gives another prime.
mpz_class hashToPrime(const mpz_class& modulus, TLTime time, const mpz_class& locked,
                      const mpz_class& unlocked) {
  Bytes msg;
  appendText(msg, time.decimal());
  for (const mpz_class* x : {&modulus, &locked, &unlocked}) {
    msg.insert(msg.end(), std::begin(separator), std::end(separator));
    Bytes limbs = integerToLimbBytes(*x);
    msg.insert(msg.end(), limbs.begin(), limbs.end());
  }
  auto h = blake2bKeyed(msg, " ");
  return nextOddProbablePrime(fromBytesLE(h.data(), h.size()));
}

SymmetricKey deriveSymmetricKey(const mpz_class& unlocked) {
  Bytes msg;
  // The decimal digits are hashed, not the limb bytes used in hashToPrime, so the two forms must
  // not be swapped.
  appendText(msg, unlocked.get_str());
  SymmetricKey k;
  k.bytes = blake2bKeyed(msg, "Owqgdiajzwpdsylux9");
  return k;
}

// The sign of m is dropped, and a zero modulus gives 0 where GMP would stop the program.
mpz_class powModOrZero(const mpz_class& b, const mpz_class& e, const mpz_class& m) {
  mpz_class am = abs(m);
  if (am == 0) return 0;
  mpz_class r;
  mpz_powm(r.get_mpz_t(), b.get_mpz_t(), e.get_mpz_t(), am.get_mpz_t());
  return r;
}

// ---- opening ----

OpeningResult openChest(const Chest& chest, const ChestKey& key, TLTime time) {
  const mpz_class& n = chest.chestPublicModulus.unPublicModulus;
  const mpz_class& x = chest.chestLockedVal.unLocked;
  const mpz_class& y = key.ckUnlockedVal.unUnlocked;
  const mpz_class& proof = key.ckProof.unProof;
  // A chest from readChest has a modulus above 2^2001, so zero can come only from a Chest built
  // directly.
  if (n == 0) throw ArithException(ArithException::Kind::DivideByZero);
  mpz_class l = challengePrime(n, time, x, y);
  mpz_class a = powModOrZero(proof, l, n);
  // With 2^t = l * e + r, the proof is x^e, so proof^l * x^r equals x^(2^t) modulo n. For t = 5
  // and l = 3, 32 = 3 * 10 + 2, and x^30 * x^2 gives x^32. This spares the checker the t
  // squarings.
  mpz_class r = powModOrZero(2, time.toInteger(), l);
  mpz_class b = powModOrZero(x, r, n);
  // The right side is below n, so an unlocked value of n or more fails too. BogusOpening means the
  // chest key is wrong; BogusCipher means the key passed but the payload did not decrypt.
  if (y != floorMod(a * b, n)) return BogusOpening{};
  SymmetricKey k = deriveSymmetricKey(y);
  const Bytes& payload = chest.chestCiphertext.ctPayload;
  // A payload shorter than the authenticator cannot open.
  if (payload.size() < crypto_secretbox_MACBYTES) return BogusCipher{};
  Bytes message(payload.size() - crypto_secretbox_MACBYTES);
  int rc = crypto_secretbox_open_easy(message.data(), payload.data(), payload.size(),
                                      chest.chestCiphertext.ctNonce.unNonce.data(), k.bytes.data());
  // Wiped before rc is tested, so a failed decryption clears the key as well.
  sodium_memzero(k.bytes.data(), k.bytes.size());
  if (rc != 0) return BogusCipher{};
  return Correct{std::move(message)};
}

// ---- keys ----

std::pair<mpz_class, mpz_class> unlockAndProve(const mpz_class& g, const mpz_class& n, TLTime t) {
  mpz_class y = g;
  if (t.unTLTime != 0) {
    if (n == 0) throw ArithException(ArithException::Kind::DivideByZero);
    for (std::uint64_t i = 0; i < t.unTLTime; ++i) {
      y *= y;
      // Reducing in every round keeps y below n; otherwise its length would double each time.
      mpz_fdiv_r(y.get_mpz_t(), y.get_mpz_t(), n.get_mpz_t());
    }
  }
  mpz_class l = challengePrime(n, t, g, y);
  // The exponent is the whole quotient of 2^t by l, the e that openChest's equation relies on.
  mpz_class e = floorDiv(pow2(t.unTLTime), l);
  return {y, powModOrZero(g, e, n)};
}

ChestKey createChestKey(const Chest& chest, TLTime time) {
  auto [y, proof] = unlockAndProve(chest.chestLockedVal.unLocked, chest.chestPublicModulus.unPublicModulus, time);
  return ChestKey{Unlocked{y}, Proof{proof}};
}

// Knowing p and q, the exponent 2^t can be reduced modulo phi, which gives the same value when x
// shares no factor with n. For p = 3, q = 11, t = 5 and x = 2, phi is 20, 32 becomes 12, and 2^12
// and 2^32 both leave 4 modulo 33. p and q must be distinct primes.
UnlockedWithFactors::UnlockedWithFactors(mpz_class p, mpz_class q, TLTime t, mpz_class x)
    : n_(p * q), phi_((p - 1) * (q - 1)), x_(std::move(x)), t_(t) {
  y_ = powModOrZero(x_, powModOrZero(2, t_.toInteger(), phi_), n_);
}

const mpz_class& UnlockedWithFactors::proof() const {
  // Computed on the first call and kept, so later calls return the same number. This const method
  // writes proof_, so threads sharing one object need their own locking.
  if (!proof_) {
    // phi is zero when p or q is 1. Stopping here avoids writing out 2^t first.
    if (phi_ == 0) throw ArithException(ArithException::Kind::DivideByZero);
    mpz_class l = challengePrime(n_, t_, x_, y_);
    mpz_class e = floorMod(floorDiv(pow2(t_.unTLTime), l), phi_);
    proof_ = powModOrZero(x_, e, n_);
  }
  return *proof_;
}

UnlockedWithFactors unlockAndProveWithFactors(const mpz_class& p, const mpz_class& q, TLTime t,
                                              const mpz_class& x) {
  return UnlockedWithFactors(p, q, t, x);
}

// ---- creation ----

std::pair<Chest, ChestKey> createChest(const Bytes& payload, TLTime time) {
  sodiumReady();
  // r3 has 2176 bits, 128 more than the product of two 1024-bit numbers, so reducing it modulo n
  // leaves hardly any bias.
  std::uint8_t r1[128], r2[128], r3[272];
  Nonce nonce;
  randombytes_buf(r1, sizeof r1);
  randombytes_buf(r2, sizeof r2);
  randombytes_buf(r3, sizeof r3);
  randombytes_buf(nonce.unNonce.data(), nonce.unNonce.size());
  mpz_class p = nextOddProbablePrime(fromBytesLE(r1, sizeof r1));
  mpz_class q = nextOddProbablePrime(fromBytesLE(r2, sizeof r2));
  mpz_class candidate = fromBytesLE(r3, sizeof r3);
  // These buffers lead straight to the factors through the prime search, and the factors open the
  // chest without the squarings.
  sodium_memzero(r1, sizeof r1);
  sodium_memzero(r2, sizeof r2);
  return assembleChest(p, q, time, candidate, nonce, payload);
}

std::pair<Chest, ChestKey> createChestFromSeed(std::int64_t seed, const Bytes& payload, TLTime time) {
  // The draws must stay in this order, p, q, candidate, nonce, because each one advances the
  // generator and the seed alone fixes them all. A negative seed keeps its bits, so -1 becomes
  // 2^64 - 1.
  SMGen g = SMGen::mkSMGen(static_cast<std::uint64_t>(seed));
  mpz_class lo = pow2(1024), hi = pow2(1025) - 1;
  mpz_class p = nextOddProbablePrime(g.nextInteger(lo, hi));
  mpz_class q = nextOddProbablePrime(g.nextInteger(lo, hi));
  // Far below n, which is at least 2^2048 here, so the reduction in assembleChest leaves it
  // unchanged.
  mpz_class candidate = g.nextInteger(0, pow2(275) - 1);
  Nonce nonce;
  // Three 64-bit words fill the 24 nonce bytes, lowest byte of each word first: i = 1, j = 2 sets
  // byte 10 from bits 16 to 23.
  for (int i = 0; i < 3; ++i) {
    std::uint64_t w = g.nextWord64();
    for (int j = 0; j < 8; ++j) nonce.unNonce[static_cast<std::size_t>(i * 8 + j)] = static_cast<std::uint8_t>(w >> (8 * j));
  }
  return assembleChest(p, q, time, candidate, nonce, payload);
}

}  // namespace tarvek::tezos::crypto
