/*
 * Owns the adapter's log file and turns UTF-8 text into the bytes of its lines. Opening, closing
 * and writing share one mutex, while an atomic flag lets a write return before formatting or
 * locking when the log is off. A failed open, a close and a failed write all leave the flag
 * cleared and the pointer null.
 */
#include "tarvek/debugger/dap/rio.hpp"

#include <cerrno>
#include <system_error>


namespace tarvek::debugger::dap {

LogSink::~LogSink() {
  if (file_ != nullptr) std::fclose(file_);
}

void LogSink::open(const std::string& path) {
  std::lock_guard lock(mutex_);
  closeLocked();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::system_error(errno, std::generic_category(), path);
  std::setvbuf(f, nullptr, _IOLBF, BUFSIZ);
  file_ = f;
  // Set after the old file is closed, so a failure in closing it is reported under its own path.
  path_ = path;
  open_.store(true, std::memory_order_release);
}

void LogSink::close() {
  std::lock_guard lock(mutex_);
  closeLocked();
}

void LogSink::closeLocked() {
  open_.store(false, std::memory_order_release);
  // Detached first, since fclose ends the stream even when it fails.
  std::FILE* old = std::exchange(file_, nullptr);
  if (old != nullptr && std::fclose(old) != 0) reportFailure("closing", errno);
}

void LogSink::reportFailure(const char* action, int error) {
  std::fprintf(stderr, "tarvek-dap: %s the log file %s failed: %s; the log is off\n", action, path_.c_str(),
               std::generic_category().message(error).c_str());
}

void LogSink::write(std::string_view utf8) {
  if (!isOpen()) return;
  std::string line = logLineBytes(utf8);
  std::lock_guard lock(mutex_);
  // A close may have come between the unlocked check above and the lock.
  if (file_ == nullptr) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0) return;
  // The log serves the user, never the answers: a failing file is reported once and dropped.
  int error = errno;
  reportFailure("writing", error);
  open_.store(false, std::memory_order_release);
  std::FILE* failed = std::exchange(file_, nullptr);
  std::fclose(failed);
}

std::string logLineBytes(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 1);
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    bool ok = len != 0 && i + len <= s.size();
    char32_t cp = 0;
    if (ok) {
      cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) { ok = false; break; }
        // For C3 A9 the lead gives 3, then 3 << 6 | 0x29 = 0xE9, which is written as one byte.
        cp = (cp << 6) | (c & 0x3F);
      }
    }
    // Consumes just the one bad byte: in C3 41 the 41 is still read as its own character.
    if (!ok) { out.push_back(static_cast<char>(b)); ++i; continue; }
    out.push_back(static_cast<char>(cp & 0xFF));
    i += len;
  }
  out.push_back('\n');
  return out;
}

}  // namespace tarvek::debugger::dap
