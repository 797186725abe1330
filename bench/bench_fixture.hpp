#pragma once
// What several benchmarks run: a contract of the fixtures' mini_scenarios folder, a countdown.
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

// Counts its parameter down to 0: ten instructions per round.
inline const char* const kCountdown =
    "parameter nat;\n"
    "storage nat;\n"
    "code { UNPAIR;\n"
    "       LEFT nat;\n"
    "       LOOP_LEFT { DUP; INT; EQ;\n"
    "                   IF { RIGHT nat } { PUSH nat 1; SWAP; SUB; ABS; LEFT nat } };\n"
    "       ADD;\n"
    "       NIL operation;\n"
    "       PAIR }\n";

}  // namespace tarvek::bench
