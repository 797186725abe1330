/*
 * Opens OpenSSL's libcrypto at run time and fills a table of function pointers that the rest of
 * the code calls through. Loading happens on the first libCrypto() call, and a library or symbol
 * that cannot be found is an internal error.
 */
#include "tarvek/tezos/crypto/libcrypto.hpp"

#include <dlfcn.h>

#include <string>

#include "tarvek/util/internal_error.hpp"

// The name OpenSSL 3 gives its library (the same in every 3.x release).
#define TARVEK_LIBCRYPTO_SONAME "libcrypto.so.3"

namespace tarvek::tezos::crypto {

namespace {

LibCrypto open() {
  void* lib = dlopen(TARVEK_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!lib) util::internalError(std::string("cannot open OpenSSL's libcrypto: ") + dlerror());
  LibCrypto c;
// The type of each pointer comes from OpenSSL's own declaration, so calls are still checked by the
// compiler.
#define TARVEK_LIBCRYPTO_LOAD(f)                                                                        \
  c.f = reinterpret_cast<decltype(&::f)>(dlsym(lib, #f));                                              \
  if (!c.f) util::internalError("OpenSSL's libcrypto (" TARVEK_LIBCRYPTO_SONAME ") has no " #f);
  TARVEK_LIBCRYPTO_FUNCTIONS(TARVEK_LIBCRYPTO_LOAD)
#undef TARVEK_LIBCRYPTO_LOAD
  return c;
}

}  // namespace

const LibCrypto& libCrypto() {
  // The library handle is never closed, which keeps these pointers valid.
  static const LibCrypto c = open();
  return c;
}

}  // namespace tarvek::tezos::crypto
