# System libraries (installed by scripts/setup) and blst built from its C sources.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

# A program resolves the symbols of its shared libraries again at every start: Crypto++ alone
# has tens of thousands, milliseconds for each start of the adapter. From static archives
# (where installed) they are resolved once, when the program is linked.
option(TARVEK_STATIC_DEPS "Link the system libraries from their static archives where installed" ON)
# The libraries found are cached: a changed choice looks for them again.
if(NOT "${TARVEK_STATIC_DEPS}" STREQUAL "${TARVEK_STATIC_DEPS_FOUND_WITH}")
  get_cmake_property(tarvek_cached CACHE_VARIABLES)
  foreach(v IN LISTS tarvek_cached)
    if(v MATCHES "^pkgcfg_lib_(GMPXX|SODIUM|SECP256K1|CRYPTOPP|UTF8PROC)_" OR v MATCHES "^OPENSSL_(CRYPTO|SSL)_LIBRARY$")
      unset(${v} CACHE)
    endif()
  endforeach()
  set(TARVEK_STATIC_DEPS_FOUND_WITH "${TARVEK_STATIC_DEPS}" CACHE INTERNAL "")
endif()
set(tarvek_library_suffixes ${CMAKE_FIND_LIBRARY_SUFFIXES})
if(TARVEK_STATIC_DEPS)
  set(CMAKE_FIND_LIBRARY_SUFFIXES ${CMAKE_STATIC_LIBRARY_SUFFIX} ${CMAKE_FIND_LIBRARY_SUFFIXES})
endif()
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
pkg_check_modules(GMPXX REQUIRED IMPORTED_TARGET gmpxx)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(SECP256K1 REQUIRED IMPORTED_TARGET libsecp256k1)
pkg_check_modules(CRYPTOPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
set(CMAKE_FIND_LIBRARY_SUFFIXES ${tarvek_library_suffixes})

# When no C++ library comes from a shared one, the adapter takes its C++ runtime in as well (one
# copy of it in the process): fewer libraries to load and bind at start. Not under the
# sanitizers, whose runtime takes over functions of the shared C++ runtime.
set(TARVEK_STATIC_CXX_RUNTIME OFF)
if(TARVEK_STATIC_DEPS AND NOT TARVEK_SANITIZE AND NOT TARVEK_LIBCXX
   AND "${pkgcfg_lib_CRYPTOPP_crypto++}" MATCHES "\\${CMAKE_STATIC_LIBRARY_SUFFIX}$"
   AND "${pkgcfg_lib_GMPXX_gmpxx}" MATCHES "\\${CMAKE_STATIC_LIBRARY_SUFFIX}$")
  set(TARVEK_STATIC_CXX_RUNTIME ON)
endif()

# OpenSSL's libcrypto is opened the first time it is needed (tezos/crypto/libcrypto.cpp): the
# build takes its headers only.
add_library(tarvek_openssl_headers INTERFACE)
target_include_directories(tarvek_openssl_headers SYSTEM INTERFACE "${OPENSSL_INCLUDE_DIR}")
target_link_libraries(tarvek_openssl_headers INTERFACE ${CMAKE_DL_LIBS})

if(NOT EXISTS "${TARVEK_BLST_DIR}/src/server.c")
  message(FATAL_ERROR "blst sources not found in ${TARVEK_BLST_DIR}: run scripts/setup")
endif()
add_library(blst STATIC "${TARVEK_BLST_DIR}/src/server.c" "${TARVEK_BLST_DIR}/build/assembly.S")
target_include_directories(blst SYSTEM PUBLIC "${TARVEK_BLST_DIR}/bindings")
target_compile_options(blst PRIVATE -O2 -fno-builtin -fPIC -w)
set_target_properties(blst PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(TARVEK_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(TARVEK_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
