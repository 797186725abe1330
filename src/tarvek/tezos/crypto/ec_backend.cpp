/*
 * Multiplies the curve generator, verifies ECDSA signatures and signs digests, sending secp256k1
 * work to libsecp256k1 and the rest to OpenSSL as P-256. The choice is made by comparing the
 * curve's address with secp256k1Curve(), so callers must pass the shared curve object and not a
 * copy. Numbers travel as GMP integers and become 32-byte big-endian strings or BIGNUMs just
 * before a library call, then are turned back afterwards. Scalars are reduced modulo the group
 * order before they reach the multiply helpers. Signing on P-256 also goes through
 * multiplyGenerator, because the key import takes the public point along with the secret.
 */
#include "tarvek/tezos/crypto/ec_backend.hpp"

#include <openssl/core_names.h>
#include <openssl/obj_mac.h>
#include <secp256k1.h>
#include <sodium.h>

#include <memory>

#include "tarvek/tezos/crypto/libcrypto.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::tezos::crypto {

namespace {

// The context is built once, on first use, and kept for the life of the process. Randomizing it
// blinds the secret-dependent multiplications against side channels.
const secp256k1_context* secpContext() {
  static secp256k1_context* ctx = [] {
    secp256k1_context* c = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    // Must come before randombytes_buf, which relies on an initialised libsodium.
    ensureSodium();
    unsigned char seed[32];
    randombytes_buf(seed, sizeof seed);
    [[maybe_unused]] int randomized = secp256k1_context_randomize(c, seed);
    sodium_memzero(seed, sizeof seed);
    return c;
  }();
  return ctx;
}

// Frees with the library's function F (a member of LibCrypto).
template <class T, auto F>
struct Deleter {
  void operator()(T* p) const { (libCrypto().*F)(p); }
};
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, &LibCrypto::BN_free>>;
using BnCtxPtr = std::unique_ptr<BN_CTX, Deleter<BN_CTX, &LibCrypto::BN_CTX_free>>;
using PointPtr = std::unique_ptr<EC_POINT, Deleter<EC_POINT, &LibCrypto::EC_POINT_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, &LibCrypto::EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, &LibCrypto::EVP_PKEY_CTX_free>>;
using SigPtr = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, &LibCrypto::ECDSA_SIG_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, &LibCrypto::OSSL_PARAM_BLD_free>>;
using ParamPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, &LibCrypto::OSSL_PARAM_free>>;

const EC_GROUP* p256Group() {
  static EC_GROUP* g = libCrypto().EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  return g;
}

// The value must be non-negative and fit in n bytes, otherwise integerToBytes reports an internal
// error.
BnPtr bnOf(const mpz_class& v, std::size_t n = 32) {
  Bytes b = integerToBytes(n, v);
  return BnPtr(libCrypto().BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr));
}

// Rounds the bit count up to whole bytes: 9 bits give (9 + 7) / 8 = 2 bytes. Zero has 0 bits, so
// the buffer is empty and integerFromBytes returns 0.
mpz_class mpzOf(const BIGNUM* bn) {
  const LibCrypto& ssl = libCrypto();
  Bytes b(static_cast<std::size_t>((ssl.BN_num_bits(bn) + 7) / 8));
  ssl.BN_bn2bin(bn, b.data());
  return integerFromBytes(b);
}

// Guards integerToBytes(32, v), which treats a negative or oversized value as an internal error.
// 2^256 - 1 has 256 bits and passes; 2^256 has 257 and does not.
bool fits32(const mpz_class& v) { return sgn(v) >= 0 && mpz_sizeinbase(v.get_mpz_t(), 2) <= 256; }

// 0x04 || x || y with both coordinates reduced.
Bytes uncompressed(const EcdsaPublicKey& key) {
  const EcCurve& c = *key.curve;
  mpz_class x = key.q.x % c.p, y = key.q.y % c.p;
  return concatBytes(concatBytes(Bytes{0x04}, integerToBytes(32, x)), integerToBytes(32, y));
}

void fail(const char* what) { util::internalError(std::string("ECDSA backend failed: ") + what); }

// Needs d in 1..n-1, since libsecp256k1 refuses a zero or unreduced secret; multiplyGenerator sees
// to that.
EcPoint secpMultiply(const mpz_class& d) {
  Bytes sk = integerToBytes(32, d);
  secp256k1_pubkey pk;
  if (!secp256k1_ec_pubkey_create(secpContext(), &pk, sk.data())) fail("pubkey_create");
  sodium_memzero(sk.data(), sk.size());
  unsigned char out[65];
  size_t len = sizeof out;
  secp256k1_ec_pubkey_serialize(secpContext(), out, &len, &pk, SECP256K1_EC_UNCOMPRESSED);
  // The serialized point is 0x04, then x in bytes 1 to 32 and y in bytes 33 to 64.
  return EcPoint{false, integerFromBytes(ByteView(out + 1, 32)), integerFromBytes(ByteView(out + 33, 32))};
}

// The scalar goes in the generator position of EC_POINT_mul and the other point and factor are
// null, so the result is k times G. With d in 1..n-1 it cannot be infinity, hence the fixed false
// in the returned point.
EcPoint p256Multiply(const mpz_class& d) {
  const LibCrypto& ssl = libCrypto();
  BnCtxPtr ctx(ssl.BN_CTX_new());
  BnPtr k = bnOf(d);
  PointPtr pt(ssl.EC_POINT_new(p256Group()));
  BnPtr x(ssl.BN_new()), y(ssl.BN_new());
  if (!ctx || !k || !pt || !x || !y || !ssl.EC_POINT_mul(p256Group(), pt.get(), k.get(), nullptr, nullptr, ctx.get()) ||
      !ssl.EC_POINT_get_affine_coordinates(p256Group(), pt.get(), x.get(), y.get(), ctx.get()))
    fail("EC_POINT_mul");
  // BN_free does not wipe the number, so the secret scalar is zeroed before its owner releases it.
  ssl.BN_clear(k.get());
  return EcPoint{false, mpzOf(x.get()), mpzOf(y.get())};
}

// Imports a P-256 key from its uncompressed point; a null priv gives a public key for verifying,
// otherwise a key pair for signing. Returns an empty pointer when the import fails.
PkeyPtr p256Key(const Bytes& pub, const mpz_class* priv) {
  const LibCrypto& ssl = libCrypto();
  ParamBldPtr bld(ssl.OSSL_PARAM_BLD_new());
  // Declared outside the if because the builder keeps only a reference to the BIGNUM, which must
  // stay alive until OSSL_PARAM_BLD_to_param has run.
  BnPtr d;
  if (!bld) return nullptr;
  ssl.OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
  ssl.OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size());
  if (priv) {
    d = bnOf(*priv);
    ssl.OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get());
  }
  ParamPtr params(ssl.OSSL_PARAM_BLD_to_param(bld.get()));
  PkeyCtxPtr ctx(ssl.EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || ssl.EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      ssl.EVP_PKEY_fromdata(ctx.get(), &key, priv ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    key = nullptr;
  if (d) ssl.BN_clear(d.get());
  return PkeyPtr(key);
}

}  // namespace

EcPoint multiplyGenerator(const EcCurve& curve, const mpz_class& d) {
  mpz_class k = d % curve.n;
  // GMP's % takes the sign of the dividend, so d = -1 leaves -1 here and becomes n - 1.
  if (k < 0) k += curve.n;
  // A multiple of the order gives the point at infinity, which neither backend helper can return.
  if (k == 0) return EcPoint{true, 0, 0};
  return &curve == &secp256k1Curve() ? secpMultiply(k) : p256Multiply(k);
}

namespace detail {

bool ecdsaVerify(const EcdsaPublicKey& key, const EcdsaSignature& sig, ByteView digest) {
  // These checks come first because the conversions below treat values outside 32 bytes as
  // internal errors, while bad input here should just yield false.
  if (key.q.infinity || !fits32(sig.r) || !fits32(sig.s) || digest.size() != 32) return false;
  Bytes pub = uncompressed(key);
  if (key.curve == &secp256k1Curve()) {
    secp256k1_pubkey pk;
    if (!secp256k1_ec_pubkey_parse(secpContext(), &pk, pub.data(), pub.size())) return false;
    Bytes compact = concatBytes(integerToBytes(32, sig.r), integerToBytes(32, sig.s));
    secp256k1_ecdsa_signature s;
    // Fails when r or s is not below the group order; a zero passes here and is turned down by
    // secp256k1_ecdsa_verify.
    if (!secp256k1_ecdsa_signature_parse_compact(secpContext(), &s, compact.data())) return false;
    // The chain accepts high-s signatures.
    secp256k1_ecdsa_signature_normalize(secpContext(), &s, &s);
    return secp256k1_ecdsa_verify(secpContext(), &s, digest.data(), &pk) == 1;
  }
  if (sgn(sig.r) == 0 || sgn(sig.s) == 0 || sig.r >= key.curve->n || sig.s >= key.curve->n) return false;
  const LibCrypto& ssl = libCrypto();
  PkeyPtr pkey = p256Key(pub, nullptr);
  if (!pkey) return false;
  SigPtr s(ssl.ECDSA_SIG_new());
  BnPtr r = bnOf(sig.r), ss = bnOf(sig.s);
  if (!s || !ssl.ECDSA_SIG_set0(s.get(), r.get(), ss.get())) return false;
  // ECDSA_SIG_set0 took over both numbers on success, so they are released here to avoid a double
  // free. On failure the return above leaves them with their owners.
  r.release();
  ss.release();
  // A null output pointer makes i2d_ECDSA_SIG allocate the buffer itself, which is why it is freed
  // by hand below.
  unsigned char* der = nullptr;
  int derLen = ssl.i2d_ECDSA_SIG(s.get(), &der);
  if (derLen <= 0) return false;
  PkeyCtxPtr ctx(ssl.EVP_PKEY_CTX_new(pkey.get(), nullptr));
  bool ok = ctx && ssl.EVP_PKEY_verify_init(ctx.get()) > 0 &&
            ssl.EVP_PKEY_verify(ctx.get(), der, static_cast<size_t>(derLen), digest.data(), digest.size()) == 1;
  ssl.CRYPTO_free(der, __FILE__, __LINE__);
  return ok;
}

// The digest is signed as it stands, with no further hashing, and must be 32 bytes long. The
// secret is reduced modulo n first; one that reduces to zero is an internal error.
EcdsaSignature ecdsaSign(const EcdsaKeyPair& key, ByteView digest) {
  const EcCurve& c = *key.curve;
  mpz_class d = key.d % c.n;
  if (d < 0) d += c.n;
  if (d == 0) util::internalError("ECDSA signing with a zero secret number");
  if (&c == &secp256k1Curve()) {
    Bytes sk = integerToBytes(32, d);
    unsigned char extra[32];
    randombytes_buf(extra, sizeof extra);
    secp256k1_ecdsa_signature s;
    // The null nonce function selects the library's default deterministic one, and extra is mixed
    // into it, so signing the same digest twice gives different signatures.
    int ok = secp256k1_ecdsa_sign(secpContext(), &s, digest.data(), sk.data(), nullptr, extra);
    sodium_memzero(sk.data(), sk.size());
    if (!ok) fail("secp256k1_ecdsa_sign");
    unsigned char out[64];
    secp256k1_ecdsa_signature_serialize_compact(secpContext(), out, &s);
    return EcdsaSignature{integerFromBytes(ByteView(out, 32)), integerFromBytes(ByteView(out + 32, 32))};
  }
  const LibCrypto& ssl = libCrypto();
  // The public point is derived from the reduced d, so both halves of the imported pair agree.
  EcdsaPublicKey pub{&c, multiplyGenerator(c, d)};
  PkeyPtr pkey = p256Key(uncompressed(pub), &d);
  if (!pkey) fail("P-256 key import");
  PkeyCtxPtr ctx(ssl.EVP_PKEY_CTX_new(pkey.get(), nullptr));
  size_t len = 0;
  // With a null output this call only reports the largest size the DER signature may take.
  if (!ctx || ssl.EVP_PKEY_sign_init(ctx.get()) <= 0 ||
      ssl.EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()) <= 0)
    fail("EVP_PKEY_sign");
  Bytes der(len);
  // The second call sets len to the real DER length, which can be shorter than the buffer; the
  // parse below therefore uses len and not der.size().
  if (ssl.EVP_PKEY_sign(ctx.get(), der.data(), &len, digest.data(), digest.size()) <= 0) fail("EVP_PKEY_sign");
  const unsigned char* p = der.data();
  SigPtr s(ssl.d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(len)));
  if (!s) fail("d2i_ECDSA_SIG");
  // The two getters return pointers still owned by s, so the values are copied out while s is
  // alive.
  return EcdsaSignature{mpzOf(ssl.ECDSA_SIG_get0_r(s.get())), mpzOf(ssl.ECDSA_SIG_get0_s(s.get()))};
}

}  // namespace detail

}  // namespace tarvek::tezos::crypto
