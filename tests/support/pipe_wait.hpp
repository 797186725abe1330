#pragma once
// Waits, reads and writes on a pipe that a signal does not end: a poll, read or write interrupted
// by a signal (a fuzzer's timeout alarm, a profiler's timer) is taken up again, the wait keeping
// its first deadline. No GoogleTest here.

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>

namespace tarvek::test {

// Waits until the descriptor can be read (data, its end or an error: the read tells which) or
// the deadline passes; false when the deadline passed first, or poll failed for another reason.
inline bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    pollfd p{fd, POLLIN, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    if (rc > 0) return true;
    if (rc == 0 || errno != EINTR) return false;
  }
}

inline bool waitReadable(int fd, std::chrono::milliseconds timeout) {
  return waitReadable(fd, std::chrono::steady_clock::now() + timeout);
}

// read(2), taken up again when a signal interrupts it before any byte came.
inline ssize_t readRetrying(int fd, void* buf, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buf, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Writes all the bytes, taken up again when a signal interrupts a write; false when a write fails
// otherwise (the reader has gone).
inline bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t w = ::write(fd, data, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    size -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace tarvek::test
