#pragma once
// The exception for paths that correct input cannot reach (broken invariants, `unsafe` calls).

#include <exception>
#include <string>

namespace tarvek::util {

class InternalError : public std::exception {
public:
  explicit InternalError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }

private:
  std::string message_;
};

// Raises an InternalError with the given fixed message.
[[noreturn]] inline void internalError(std::string message) {
  throw InternalError(std::move(message));
}

}  // namespace tarvek::util
