#pragma once
// The adapter's log: off until a log file is opened, one line per entry.

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace tarvek::debugger::dap {

// The log sink behind rcLogHandle: an optional open file. One lock covers writing a line and
// replacing or closing the handle, so a line never meets a handle being closed.
class LogSink {
public:
  LogSink() = default;
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;
  ~LogSink();

  bool isOpen() const noexcept { return open_.load(std::memory_order_acquire); }
  // Closes the current file (if any), then opens and empties the file at path. Throws
  // std::system_error with the operating system's error; the log is off afterwards then.
  void open(const std::string& path);
  // Closes the current file, if any; the log is off afterwards.
  void close();
  // Writes text as one line: one byte per character (the low 8 bits of its code point), then
  // a line feed. Does nothing while no file is open. Never raises: a file that fails is
  // reported once on standard error and the log is off until the next open.
  void write(std::string_view utf8);

private:
  void closeLocked();
  void reportFailure(const char* action, int error);

  std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::atomic<bool> open_{false};
};

// The bytes of one log line for a UTF-8 text: the low 8 bits of every code point, then "\n".
// Bytes that are not valid UTF-8 stand for themselves.
std::string logLineBytes(std::string_view utf8);

}  // namespace tarvek::debugger::dap
