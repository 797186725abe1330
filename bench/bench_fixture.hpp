#pragma once
// A contract of the fixtures' mini_scenarios folder, read once by a benchmark.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvek::bench {

// The file's text; empty when $TARVEK_FIXTURES is unset.
inline std::string fixture(const char* name) {
  const char* dir = std::getenv("TARVEK_FIXTURES");
  if (!dir) return {};
  std::ifstream in(std::string(dir) + "/mini_scenarios/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace tarvek::bench
