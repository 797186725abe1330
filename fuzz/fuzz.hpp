#pragma once
// What every fuzz target shares: the property check that stops the program, and the input as
// text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tarvek/util/json.hpp"

namespace tarvek::fuzz {

// Stops the program on a broken property: a finding for the fuzzer, a failed run for the replay.
[[noreturn]] inline void fail(std::string_view property, std::string_view detail = {}) {
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(property.size()), property.data());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits "first line\nrest" (no line break: all of it is the first line, the rest empty).
inline std::pair<std::string_view, std::string_view> firstLine(std::string_view text) {
  const auto nl = text.find('\n');
  if (nl == std::string_view::npos) return {text, {}};
  return {text.substr(0, nl), text.substr(nl + 1)};
}

// Whether a text starts with a prefix.
inline bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Whether launch arguments keep their run short: no step budget above 100000 (the default is
// 10000). The fuzzer looks for faults, not for long runs.
inline bool shortRun(const util::Json& arguments) {
  const util::Json* env = arguments.isObject() ? arguments.find("contractEnv") : nullptr;
  const util::Json* limit = env && env->isObject() ? env->find("instrLimit") : nullptr;
  if (!limit) return true;
  if (limit->isString()) return limit->asString().size() <= 5;
  if (!limit->isNumber()) return true;
  const auto n = limit->asNumber().toUint64();
  return !n || *n <= 100000;
}

}  // namespace tarvek::fuzz
