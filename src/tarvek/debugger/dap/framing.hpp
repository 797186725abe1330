#pragma once
// Cutting standard input into DAP messages: "Content-Length: " digits "\r\n\r\n" body.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvek::debugger::dap {

// The resumable framing parser: fed the input piece by piece, it yields one body at a time.
class RequestParser {
public:
  struct NeedMore {};
  struct Body { std::string bytes; };
  struct Failed { std::string message; };
  // A message announcing more than the frame limit: its body is skipped as it arrives,
  // never kept, and reading goes on after it.
  struct TooLarge { std::uint64_t length; };
  using Step = std::variant<NeedMore, Body, Failed, TooLarge>;

  // Appends the next piece of input (less what belongs to a refused body).
  void feed(std::string_view bytes);
  // The next complete body (the rest of the input is kept for the next call), a request for
  // more input, a refused message, or the framing failure. After a failure the parser stays
  // failed.
  Step next();
  // Bytes received but not yet handed out as a body.
  std::size_t pending() const noexcept { return buffer_.size(); }

private:
  std::string buffer_;
  std::optional<std::int64_t> length_;  // set once the header of the current message is read
  std::size_t headerSize_ = 0;
  std::uint64_t skip_ = 0;  // bytes of a refused body still to come
  std::optional<std::string> failure_;
};

}  // namespace tarvek::debugger::dap
