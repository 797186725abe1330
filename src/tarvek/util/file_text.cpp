/*
 * Loads a file through the POSIX open, fstat and read calls into one string. The size from fstat
 * only picks the first buffer; the end reported by read decides the length.
 */
#include "tarvek/util/file_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tarvek::util {

namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

FileText failed(FileText::Failure f, int error) {
  FileText r;
  r.failure = f;
  r.error = error;
  return r;
}

}  // namespace

FileText readFileText(const std::string& path, std::uint64_t limit) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  // The errno argument is copied before the destructor of Fd runs close, which could change it.
  if (file.fd < 0) return failed(FileText::Failure::Open, errno);
  FileText r;
  // Reading one byte past the limit tells a file that is too large.
  const std::uint64_t most = limit == std::numeric_limits<std::uint64_t>::max() ? limit : limit + 1;
  // One byte past the size, for the read that finds the end.
  std::uint64_t room = 64 << 10;
  struct stat st {};
  if (::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
    room = static_cast<std::uint64_t>(st.st_size) + 1;
  std::size_t used = 0;
  r.text.resize(static_cast<std::size_t>(std::min(room, most)));
  for (;;) {
    // A full buffer doubles, to at least 64 KiB but not past most.
    if (used == r.text.size()) {
      if (used > limit) return failed(FileText::Failure::TooLarge, 0);
      r.text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(used * 2, 64 << 10), most)));
    }
    ssize_t n = ::read(file.fd, r.text.data() + used, r.text.size() - used);
    if (n < 0) {
      // A signal arrived before any byte was read; the same read is tried again.
      if (errno == EINTR) continue;
      return failed(FileText::Failure::Read, errno);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > limit) return failed(FileText::Failure::TooLarge, 0);
  r.text.resize(used);
  return r;
}

}  // namespace tarvek::util
