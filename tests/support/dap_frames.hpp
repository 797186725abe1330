#pragma once
// DAP frames for the programs that drive the adapter as an editor does (the adapter tests and
// the launch bench): requests framed as an editor sends them, and the adapter's output cut into
// frames, each checked byte-exact. No GoogleTest here: failures throw.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarvek/util/json.hpp"

namespace tarvek::test::dap {

using util::Json;

inline std::string frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One request body: {"seq":seq,"type":"request","command":command,"arguments":arguments}.
inline std::string request(std::int64_t seq, const std::string& command, const std::string& arguments = "{}") {
  return frame("{\"seq\":" + std::to_string(seq) + ",\"type\":\"request\",\"command\":\"" + command +
               "\",\"arguments\":" + arguments + "}");
}

struct Frame {
  std::string body;
  Json json;
};

// The frame that starts at `pos` in the output, with `pos` moved past it; nothing while the
// output read so far ends inside it. Throws when the frame is not byte-exact: a header other
// than "Content-Length: " digits (no leading zero) "\r\n\r\n", or a body that is not compact JSON.
inline std::optional<Frame> takeFrame(const std::string& out, std::size_t& pos) {
  const std::string header = "Content-Length: ";
  const std::string separator = "\r\n\r\n";
  auto matches = [&](std::size_t at, const std::string& literal) {
    return out.compare(at, literal.size(), literal, 0, std::min(literal.size(), out.size() - at)) == 0;
  };
  if (!matches(pos, header)) throw std::runtime_error("bad header at " + std::to_string(pos));
  if (out.size() - pos < header.size()) return std::nullopt;
  const std::size_t from = pos + header.size();
  std::size_t digits = from;
  while (digits < out.size() && out[digits] >= '0' && out[digits] <= '9') ++digits;
  if (digits == out.size()) return std::nullopt;
  if (digits == from || (out[from] == '0' && digits - from > 1)) throw std::runtime_error("bad length");
  if (!matches(digits, separator)) throw std::runtime_error("bad separator");
  if (out.size() - digits < separator.size()) return std::nullopt;
  const std::size_t n = std::stoull(out.substr(from, digits - from));
  const std::size_t start = digits + separator.size();
  if (out.size() - start < n) return std::nullopt;
  std::string body = out.substr(start, n);
  auto json = util::parseJson(body);
  if (!json) throw std::runtime_error("body is not JSON: " + body);
  if (util::encodeCompact(json.value()) != body) throw std::runtime_error("body is not compact JSON: " + body);
  pos = start + n;
  return Frame{std::move(body), std::move(json).value()};
}

// The first whole frame of `pending`, taken off it; nothing while it is incomplete.
inline std::optional<Frame> takeFrame(std::string& pending) {
  std::size_t pos = 0;
  auto f = takeFrame(static_cast<const std::string&>(pending), pos);
  if (f) pending.erase(0, pos);
  return f;
}

// The adapter's whole output cut into frames; throws when a frame is not byte-exact or cut short.
inline std::vector<Frame> splitFrames(const std::string& out) {
  std::vector<Frame> frames;
  std::size_t pos = 0;
  while (pos < out.size()) {
    auto f = takeFrame(out, pos);
    if (!f) throw std::runtime_error("short frame at " + std::to_string(pos));
    frames.push_back(std::move(*f));
  }
  return frames;
}

}  // namespace tarvek::test::dap
