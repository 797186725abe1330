#pragma once
// Locating the shared Michelson test contracts (TARVEK_FIXTURES) from tests.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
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

// Shard `index` of `count` of a sorted corpus: the items whose place in it is `index` modulo
// `count`. The shards 0 to count - 1 take every item once.
struct Shard {
  std::size_t index = 0, count = 1;
  bool has(std::size_t place) const { return place % count == index; }
};

inline std::vector<Shard> shards(std::size_t count) {
  std::vector<Shard> out;
  for (std::size_t k = 0; k < count; ++k) out.push_back({k, count});
  return out;
}

// The items of a corpus a shard takes, in order.
template <class T>
std::vector<T> shardOf(const std::vector<T>& all, const Shard& shard) {
  std::vector<T> out;
  for (std::size_t k = 0; k < all.size(); ++k)
    if (shard.has(k)) out.push_back(all[k]);
  return out;
}

// The places in a corpus of the items (by name) a shard takes: those named in `longest` (the
// slowest to check) are dealt first, one to a shard, then the others in order; each item once.
inline std::vector<std::size_t> shardPlaces(const std::vector<std::string>& names, const std::vector<std::string>& longest, const Shard& shard) {
  std::vector<std::size_t> order;
  std::vector<bool> dealt(names.size(), false);
  auto deal = [&](std::size_t k) {
    if (!dealt[k]) order.push_back(k), dealt[k] = true;
  };
  for (const std::string& l : longest)
    for (std::size_t k = 0; k < names.size(); ++k)
      if (names[k] == l) deal(k);
  for (std::size_t k = 0; k < names.size(); ++k) deal(k);
  std::vector<std::size_t> out;
  for (std::size_t p = 0; p < order.size(); ++p)
    if (shard.has(p)) out.push_back(order[p]);
  std::sort(out.begin(), out.end());
  return out;
}

// "shard 2 of 8", and as a test's name "shard2of8" (counted from 1).
inline std::string shardText(const Shard& s) { return "shard " + std::to_string(s.index + 1) + " of " + std::to_string(s.count); }
inline std::string shardName(const Shard& s) { return "shard" + std::to_string(s.index + 1) + "of" + std::to_string(s.count); }
inline void PrintTo(const Shard& s, std::ostream* os) { *os << shardText(s); }

}  // namespace tarvek::test
