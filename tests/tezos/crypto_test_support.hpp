// Small helpers shared by the crypto tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace crypto_test {

// Digits are taken in pairs, high half first, so "06a1" gives 0x06, 0xa1. Either case is read;
// another character in a pair throws std::invalid_argument.
inline std::vector<std::uint8_t> fromHex(std::string_view hex) {
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("bad hex");
  };
  std::vector<std::uint8_t> out;
  // Written as i + 1 < size() because size() is unsigned: size() - 1 would wrap on empty text.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(nib(hex[i]) * 16 + nib(hex[i + 1])));
  return out;
}

inline std::vector<std::uint8_t> bytesOf(std::string_view s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Values wrap past 255: iota(3, 254) gives 254, 255, 0.
inline std::vector<std::uint8_t> iota(std::size_t n, std::uint8_t start = 0) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(start + i);
  return out;
}

}  // namespace crypto_test
