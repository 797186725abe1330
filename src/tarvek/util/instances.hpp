#pragma once
// Text rendering of natural numbers: decimal digits only.

#include <gmpxx.h>

#include <cstdint>
#include <string>

namespace tarvek::util {

inline std::string buildNatural(const mpz_class& n) { return n.get_str(10); }
inline std::string buildNatural(std::uint64_t n) { return std::to_string(n); }

}  // namespace tarvek::util
