/*
 * Converts bytes to checksummed base 58 text and back, describes parse failures, and supplies byte
 * tools for secrets and seeded random draws. Encoding puts the type prefix in front, hashes both,
 * and converts the whole as one big number. Decoding undoes this in reverse: digits, then
 * checksum, then prefix, with each layer passing its failure up until it becomes a
 * CryptoParseError, which has a debug form and a display form. The generator is separate and
 * stateful: its seed, block counter and half-read buffer persist between draws, so results depend
 * on the order and size of the calls.
 */
#include "tarvek/tezos/crypto/util.hpp"

#include <algorithm>
#include <cstring>

#include <sodium.h>

#include "tarvek/util/show.hpp"

namespace tarvek::tezos::crypto {

namespace {

constexpr std::string_view alphabet =
    "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Builds the inverse of the alphabet at compile time. It has an entry for each possible byte
// value, and -1 marks a character that is not a digit, so lookups need no range check.
constexpr std::array<std::int8_t, 256> makeDigitTable() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto digitOf = makeDigitTable();

// The first four bytes of the double SHA-256. Encoding and decoding both go through here, so the
// two directions agree on the checksum.
std::array<std::uint8_t, 4> checksumOf(ByteView payload) {
  Bytes d = sha256(sha256(payload));
  return {d[0], d[1], d[2], d[3]};
}

}  // namespace

// GMP writes base 58 with the digits 0-9, A-Z, a-v; these tables translate to our alphabet.
constexpr std::string_view gmpDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv";

// Leading zero bytes have no effect on a number's value, so they are counted apart and written as
// '1'. For example, 00 00 3a gives "11" for the zeros, then 0x3a = 58, which GMP writes as "10"
// and the alphabet turns into "21", for "1121" in all.
std::string encodeBase58(ByteView bytes) {
  std::size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
  std::string out(zeros, '1');
  // Empty or all-zero input must stop here, because GMP prints the number zero as "0", which would
  // add one '1' too many.
  if (zeros == bytes.size()) return out;
  // GMP's conversion is subquadratic, so long inputs stay fast.
  mpz_class v;
  // Imports single bytes, most significant first, starting after the counted zeros.
  mpz_import(v.get_mpz_t(), bytes.size() - zeros, 1, 1, 1, 0, bytes.data() + zeros);
  std::string digits = v.get_str(58);
  for (char& c : digits) c = alphabet[gmpDigits.find(c)];
  return out + digits;
}

// Mirrors encodeBase58: leading '1's become zero bytes and the rest is read as one number, so
// "1121" gives 00 00 3a. Empty text gives an empty result, not a failure.
std::optional<Bytes> decodeBase58(std::string_view text) {
  std::size_t ones = 0;
  while (ones < text.size() && text[ones] == '1') ++ones;
  Bytes out(ones, 0);
  if (ones == text.size()) return out;
  std::string digits;
  digits.reserve(text.size() - ones);
  for (std::size_t i = ones; i < text.size(); ++i) {
    // The cast keeps characters above 127 from becoming a negative index where char is signed.
    int v = digitOf[static_cast<unsigned char>(text[i])];
    if (v < 0) return std::nullopt;
    digits += gmpDigits[static_cast<std::size_t>(v)];
  }
  mpz_class n;
  if (mpz_set_str(n.get_mpz_t(), digits.c_str(), 58) != 0) return std::nullopt;
  // The bit length rounded up to whole bytes; 58 needs 6 bits, so (6 + 7) / 8 = 1. The number is
  // above zero here because its first digit is not '1'.
  std::size_t len = (mpz_sizeinbase(n.get_mpz_t(), 2) + 7) / 8;
  std::size_t start = out.size();
  out.resize(start + len);
  std::size_t count = 0;
  mpz_export(out.data() + start, &count, 1, 1, 1, 0, n.get_mpz_t());
  out.resize(start + count);
  return out;
}

std::string encodeBase58Check(ByteView payload) {
  auto sum = checksumOf(payload);
  Bytes all(payload.begin(), payload.end());
  all.insert(all.end(), sum.begin(), sum.end());
  return encodeBase58(all);
}

std::optional<Bytes> decodeBase58Check(std::string_view text) {
  auto decoded = decodeBase58(text);
  if (!decoded) return std::nullopt;
  Bytes& all = *decoded;
  // With fewer than four bytes n is 0 and the candidate comes out too short, so the size test
  // below rejects it. Exactly four bytes are read as the checksum of an empty payload.
  std::size_t n = all.size() > 4 ? all.size() - 4 : 0;
  ByteView payload(all.data(), n);
  ByteView candidate(all.data() + n, all.size() - n);
  if (candidate.size() != 4) return std::nullopt;
  auto sum = checksumOf(payload);
  if (!std::equal(sum.begin(), sum.end(), candidate.begin())) return std::nullopt;
  // Both views point into this buffer, so it is cut down only after the comparison has used them.
  all.resize(n);
  return std::move(all);
}

Expected<Bytes, B58CheckWithPrefixError> decodeBase58CheckWithPrefix(ByteView prefix,
                                                                     std::string_view text) {
  auto payload = decodeBase58Check(text);
  if (!payload) return util::makeUnexpected(B58CheckWithPrefixError(B58CheckWithPrefixWrongEncoding{}));
  // A payload shorter than the prefix is reported as a wrong prefix holding what was there: two
  // bytes against a three-byte prefix give a two-byte value in the error.
  std::size_t k = std::min(prefix.size(), payload->size());
  Bytes found(payload->begin(), payload->begin() + static_cast<std::ptrdiff_t>(k));
  if (found.size() != prefix.size() || !std::equal(found.begin(), found.end(), prefix.begin()))
    return util::makeUnexpected(B58CheckWithPrefixError(B58CheckWithPrefixWrongPrefix{std::move(found)}));
  return Bytes(payload->begin() + static_cast<std::ptrdiff_t>(k), payload->end());
}

// The checksum covers the prefix as well as the bytes, which is why decoding can verify it before
// looking at the prefix.
std::string formatWithPrefix(ByteView prefix, ByteView bytes) {
  return encodeBase58Check(concatBytes(prefix, bytes));
}

void showsPrec(std::string& out, int prec, const B58CheckWithPrefixWrongPrefix& e) {
  util::showCon(out, prec, "B58CheckWithPrefixWrongPrefix", ShowBytes{e.bytes});
}

void showsPrec(std::string& out, int, const B58CheckWithPrefixWrongEncoding&) {
  out += "B58CheckWithPrefixWrongEncoding";
}

void showsPrec(std::string& out, int prec, const B58CheckWithPrefixError& e) {
  std::visit([&](const auto& x) { showsPrec(out, prec, x); }, e);
}

// ---- parse errors ----

std::string_view cryptoErrorName(CryptoError e) {
  // Indexed by the enum's numeric value, so the entries must keep the order of CryptoError, and a
  // new enumerator needs its name at the same position.
  static constexpr std::string_view names[] = {
      "CryptoError_KeySizeInvalid",
      "CryptoError_IvSizeInvalid",
      "CryptoError_SeedSizeInvalid",
      "CryptoError_AEADModeNotSupported",
      "CryptoError_SecretKeySizeInvalid",
      "CryptoError_SecretKeyStructureInvalid",
      "CryptoError_PublicKeySizeInvalid",
      "CryptoError_SharedSecretSizeInvalid",
      "CryptoError_EcScalarOutOfBounds",
      "CryptoError_PointSizeInvalid",
      "CryptoError_PointFormatInvalid",
      "CryptoError_PointFormatUnsupported",
      "CryptoError_PointCoordinatesInvalid",
      "CryptoError_ScalarMultiplicationInvalid",
      "CryptoError_MacKeyInvalid",
      "CryptoError_AuthenticationTagSizeInvalid",
      "CryptoError_PrimeSizeInvalid",
      "CryptoError_SaltTooSmall",
      "CryptoError_OutputLengthTooSmall",
      "CryptoError_OutputLengthTooBig",
  };
  return names[static_cast<int>(e)];
}

std::string_view blstErrorName(BlstError e) {
  // Same order as BlstError, whose value is the index.
  static constexpr std::string_view names[] = {
      "BlstSuccess",          "BlstBadEncoding", "BlstPointNotOnCurve", "BlstPointNotInGroup",
      "BlstAggrTypeMismatch", "BlstVerifyFail",  "BlstPkIsInfinity",    "BlstBadScalar",
  };
  return names[static_cast<int>(e)];
}

// The range check comes before the cast, so the result is one of the named enumerators and can
// index the name table. BlstBadScalar must stay the last enumerator for the upper limit to hold.
BlstError blstErrorOf(int code) {
  if (code < 0 || code > static_cast<int>(BlstError::BlstBadScalar)) return BlstError::BlstBadEncoding;
  return static_cast<BlstError>(code);
}

void showsPrecCryptoParseError(std::string& out, int prec, const CryptoParseError& e) {
  using util::ShowRaw;
  using util::showCon;
  std::visit(
      [&](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        // The last branch takes whatever the tests above did not match, which is
        // CryptoParseBinaryError. A new alternative needs its own branch here and in
        // renderCryptoParseError.
        if constexpr (std::is_same_v<X, CryptoParseWrongBase58Check>)
          out += "CryptoParseWrongBase58Check";
        else if constexpr (std::is_same_v<X, CryptoParseWrongTag>)
          showCon(out, prec, "CryptoParseWrongTag", ShowBytes{x.bytes});
        else if constexpr (std::is_same_v<X, CryptoParseUnsupportedTag>)
          showCon(out, prec, "CryptoParseUnsupportedTag", x.name, ShowBytes{x.bytes});
        else if constexpr (std::is_same_v<X, CryptoParseCryptoError>)
          showCon(out, prec, "CryptoParseCryptoError", ShowRaw{cryptoErrorName(x.error)});
        else if constexpr (std::is_same_v<X, CryptoParseBLSTError>)
          showCon(out, prec, "CryptoParseBLSTError", ShowRaw{blstErrorName(x.error)});
        else if constexpr (std::is_same_v<X, CryptoParseUnexpectedLength>)
          showCon(out, prec, "CryptoParseUnexpectedLength", x.name, x.length);
        else
          showCon(out, prec, "CryptoParseBinaryError", x.message);
      },
      e);
}

void showsPrec(std::string& out, int prec, const CryptoParseError& e) {
  showsPrecCryptoParseError(out, prec, e);
}

util::Doc renderCryptoParseError(const CryptoParseError& e) {
  using util::catSpace;
  auto piece = [](std::string_view t) { return util::toDoc(util::parensNotNeeded, t); };
  return std::visit(
      [&](const auto& x) -> util::Doc {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, CryptoParseWrongBase58Check>)
          return piece("Wrong base58check encoding of bytes");
        else if constexpr (std::is_same_v<X, CryptoParseWrongTag>)
          return catSpace(piece("Prefix is wrong tag:"), piece(hexOf(x.bytes)));
        else if constexpr (std::is_same_v<X, CryptoParseUnsupportedTag>)
          return catSpace(piece("Unsupported hash"), piece(x.name) + catSpace(piece(":"), piece(hexOf(x.bytes))));
        else if constexpr (std::is_same_v<X, CryptoParseCryptoError>)
          return catSpace(piece("Cryptographic library reported an error:"), piece(cryptoErrorName(x.error)));
        else if constexpr (std::is_same_v<X, CryptoParseBLSTError>)
          return catSpace(piece("Cryptographic library reported an error:"), piece(blstErrorName(x.error)));
        else if constexpr (std::is_same_v<X, CryptoParseUnexpectedLength>)
          return catSpace(piece("Unexpected length of"),
                          piece(x.name) + catSpace(piece(":"), piece(std::to_string(x.length))));
        else
          return piece(x.message);
      },
      e);
}

util::Doc toDoc(util::RenderContext, const CryptoParseError& e) { return renderCryptoParseError(e); }

std::string buildCryptoParseError(const CryptoParseError& e) {
  return util::printDocument(false, renderCryptoParseError(e));
}

// A wrong prefix keeps the bytes that were found, while bad characters and a bad checksum both
// collapse into the one encoding error.
CryptoParseError cryptoParseErrorOfB58(const B58CheckWithPrefixError& e) {
  if (auto* p = std::get_if<B58CheckWithPrefixWrongPrefix>(&e)) return CryptoParseWrongTag{p->bytes};
  return CryptoParseWrongBase58Check{};
}

// ---- secret bytes ----

SecretBytes32::SecretBytes32(ByteView b) {
  // The array has no initial value of its own, so it is cleared first. Shorter input is then
  // padded with zeros on the right, and input beyond 32 bytes is dropped.
  bytes_.fill(0);
  std::copy_n(b.begin(), std::min(b.size(), bytes_.size()), bytes_.begin());
}

// sodium_memzero is used because a plain fill just before destruction may be optimised away.
SecretBytes32::~SecretBytes32() { sodium_memzero(bytes_.data(), bytes_.size()); }

bool operator==(const SecretBytes32& a, const SecretBytes32& b) {
  return sodium_memcmp(a.bytes_.data(), b.bytes_.data(), a.bytes_.size()) == 0;
}

// ---- deterministic generation ----

DeterministicGenerator::DeterministicGenerator(const std::array<std::uint8_t, 40>& seed) : seed_(seed) {
  ensureSodium();
}

DeterministicGenerator::~DeterministicGenerator() {
  // The unread keystream is wiped along with the seed, since it is secret output too.
  sodium_memzero(seed_.data(), seed_.size());
  sodium_memzero(buffer_.data(), buffer_.size());
}

// Hands out the keystream in sequence without skipping bytes. A first draw(100) takes 64 bytes of
// block 0 and 36 of block 1, and the next draw continues at offset 36. The initial used_ of 64
// forces a refill on first use.
Bytes DeterministicGenerator::draw(std::size_t n) {
  Bytes out;
  out.reserve(n);
  while (out.size() < n) {
    if (used_ == buffer_.size()) {
      buffer_.fill(0);
      // XOR over a zeroed buffer leaves the bare keystream. The key is seed bytes 0 to 31 and the
      // nonce bytes 32 to 39; advancing the counter keeps a block from being repeated.
      crypto_stream_chacha20_xor_ic(buffer_.data(), buffer_.data(), buffer_.size(), seed_.data() + 32, block_++,
                                    seed_.data());
      used_ = 0;
    }
    std::size_t take = std::min(n - out.size(), buffer_.size() - used_);
    out.insert(out.end(), buffer_.begin() + used_, buffer_.begin() + used_ + take);
    used_ += take;
  }
  return out;
}

// Draws as many bits as the bound has and retries until the value is below it. For bound 1000,
// that is 10 bits in 2 bytes with 2 top bits, so the mask is 0x03, candidates run from 0 to 1023,
// and 1000 to 1023 are redrawn. At least half of the candidates fit. A zero bound would loop
// forever, and each retry consumes more of the stream.
mpz_class DeterministicGenerator::uniformBelow(const mpz_class& bound) {
  std::size_t bits = mpz_sizeinbase(bound.get_mpz_t(), 2);
  std::size_t bytes = (bits + 7) / 8;
  unsigned topBits = static_cast<unsigned>(bits - (bytes - 1) * 8);
  std::uint8_t mask = static_cast<std::uint8_t>(topBits == 8 ? 0xff : (1u << topBits) - 1);
  for (;;) {
    Bytes b = draw(bytes);
    b[0] &= mask;
    mpz_class v;
    mpz_import(v.get_mpz_t(), b.size(), 1, 1, 1, 0, b.data());
    sodium_memzero(b.data(), b.size());
    // Reducing modulo the bound instead would favour small values.
    if (v < bound) return v;
  }
}

std::array<std::uint8_t, 40> generatorSeed(ByteView seed) {
  std::array<std::uint8_t, 40> out{};
  std::size_t n = std::min<std::size_t>(seed.size(), 40);
  // Aligned to the end: a two-byte seed fills positions 38 and 39, and a 41-byte seed loses its
  // first byte.
  std::copy(seed.end() - static_cast<std::ptrdiff_t>(n), seed.end(), out.end() - static_cast<std::ptrdiff_t>(n));
  return out;
}

std::array<std::uint8_t, 40> randomGeneratorSeed() {
  // libsodium must be initialised before its random source is used.
  ensureSodium();
  std::array<std::uint8_t, 40> out;
  randombytes_buf(out.data(), out.size());
  return out;
}

// ---- small byte helpers ----

Bytes concatBytes(ByteView a, ByteView b) {
  Bytes out;
  out.reserve(a.size() + b.size());
  out.insert(out.end(), a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

std::string hexOf(ByteView bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

void showBytesLit(std::string& out, ByteView bytes) {
  out += '"';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The following byte goes along with each character, with -1 at the end; the wide signed type
    // keeps that marker distinct from the byte values 0 to 255.
    std::int64_t next = i + 1 < bytes.size() ? bytes[i + 1] : -1;
    // The quote delimits the literal, so it is escaped here before the general character routine
    // is reached.
    if (bytes[i] == '"')
      out += "\\\"";
    else
      util::showLitChar(out, bytes[i], next);
  }
  out += '"';
}

}  // namespace tarvek::tezos::crypto
