#pragma once
// Locating the shared Michelson test contracts (TARVEK_FIXTURES) from tests.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvek::test {

// The fixtures folder, or nothing when TARVEK_FIXTURES is unset or missing.
inline std::optional<std::filesystem::path> fixturesDir() {
  const char* dir = std::getenv("TARVEK_FIXTURES");
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  std::filesystem::path p(dir);
  if (!std::filesystem::is_directory(p)) return std::nullopt;
  return p;
}

// Every .tz file below the given sub-folders of the fixtures, sorted.
inline std::vector<std::filesystem::path> fixtureFiles(const std::vector<std::string>& subdirs) {
  std::vector<std::filesystem::path> out;
  auto root = fixturesDir();
  if (!root) return out;
  for (const auto& sub : subdirs) {
    auto dir = *root / sub;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.is_regular_file() && e.path().extension() == ".tz") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The whole file as bytes.
inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace tarvek::test
