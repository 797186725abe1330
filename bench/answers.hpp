#pragma once
// Reading the adapter's answers in a benchmark: a refused response, or a member that is missing
// or of another kind, throws with the answer's text, which the benchmark reports as its error.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tarvek/util/json.hpp"

namespace tarvek::bench {

using util::Json;

// The answer as text for an error, cut short past 2,000 bytes (a whole stack trace is megabytes).
inline std::string answerText(const Json& answer) {
  std::string text = util::encodeCompact(answer);
  if (text.size() > 2000) text = text.substr(0, 2000) + "...";
  return text;
}

// The response itself, when it succeeded.
inline const Json& succeeded(const Json& response) {
  const Json* ok = response.find("success");
  if (!ok || !ok->isBool() || !ok->asBool()) throw std::runtime_error("refused: " + answerText(response));
  return response;
}

// The member at the path of keys.
inline const Json& member(const Json& answer, std::initializer_list<std::string_view> path) {
  const Json* at = &answer;
  std::string where;
  for (std::string_view key : path) {
    where += (where.empty() ? "" : ".") + std::string(key);
    at = at->find(key);
    if (!at) throw std::runtime_error("no " + where + " in " + answerText(answer));
  }
  return *at;
}

// The body of a successful response.
inline const Json& successBody(const Json& response) { return member(succeeded(response), {"body"}); }

// The whole number at the path.
inline std::int64_t integer(const Json& answer, std::initializer_list<std::string_view> path) {
  const Json& n = member(answer, path);
  if (n.isNumber())
    if (auto v = n.asNumber().toInt64()) return *v;
  throw std::runtime_error("not a whole number: " + answerText(n) + " in " + answerText(answer));
}

// The element `index` of the array at the path.
inline const Json& element(const Json& answer, std::initializer_list<std::string_view> path, std::size_t index) {
  const Json& list = member(answer, path);
  if (!list.isArray() || list.asArray().size() <= index)
    throw std::runtime_error("no element " + std::to_string(index) + " of " + answerText(list) + " in " + answerText(answer));
  return list.asArray()[index];
}

}  // namespace tarvek::bench
