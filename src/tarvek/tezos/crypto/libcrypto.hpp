// OpenSSL's libcrypto, opened the first time P-256 or SHA3-256 needs it: linked in, its tables
// would be relocated at every start of every program, which most runs never use.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace tarvek::tezos::crypto {

#define TARVEK_LIBCRYPTO_FUNCTIONS(X)                                                                      \
  X(BN_new) X(BN_free) X(BN_clear) X(BN_bin2bn) X(BN_bn2bin) X(BN_num_bits) X(BN_CTX_new) X(BN_CTX_free)    \
  X(EC_GROUP_new_by_curve_name) X(EC_POINT_new) X(EC_POINT_free) X(EC_POINT_mul)                            \
  X(EC_POINT_get_affine_coordinates) X(ECDSA_SIG_new) X(ECDSA_SIG_free) X(ECDSA_SIG_set0)                   \
  X(ECDSA_SIG_get0_r) X(ECDSA_SIG_get0_s) X(i2d_ECDSA_SIG) X(d2i_ECDSA_SIG) X(CRYPTO_free)                  \
  X(OSSL_PARAM_BLD_new) X(OSSL_PARAM_BLD_free) X(OSSL_PARAM_BLD_push_utf8_string)                           \
  X(OSSL_PARAM_BLD_push_octet_string) X(OSSL_PARAM_BLD_push_BN) X(OSSL_PARAM_BLD_to_param)                  \
  X(OSSL_PARAM_free) X(EVP_PKEY_CTX_new_from_name) X(EVP_PKEY_CTX_new) X(EVP_PKEY_CTX_free)                 \
  X(EVP_PKEY_fromdata_init) X(EVP_PKEY_fromdata) X(EVP_PKEY_free) X(EVP_PKEY_verify_init)                   \
  X(EVP_PKEY_verify) X(EVP_PKEY_sign_init) X(EVP_PKEY_sign) X(EVP_MD_CTX_new) X(EVP_MD_CTX_free)            \
  X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_DigestFinal_ex) X(EVP_sha3_256)

// The library's functions this program calls.
struct LibCrypto {
#define TARVEK_LIBCRYPTO_MEMBER(f) decltype(&::f) f = nullptr;
  TARVEK_LIBCRYPTO_FUNCTIONS(TARVEK_LIBCRYPTO_MEMBER)
#undef TARVEK_LIBCRYPTO_MEMBER
};

// Opened once, on the first call, and kept until the program ends; a library that cannot be
// opened, or lacks one of the functions, is an internal error that names it.
const LibCrypto& libCrypto();

}  // namespace tarvek::tezos::crypto
