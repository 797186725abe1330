#pragma once
// A whole file read into memory.

#include <cstdint>
#include <limits>
#include <string>

namespace tarvek::util {

// What reading a whole file gave: its bytes, or the step that failed with the system's error
// number.
struct FileText {
  enum class Failure { None, Open, Read, TooLarge };
  Failure failure = Failure::None;
  int error = 0;  // errno of a failed open or read
  std::string text;
};

// Reads the file at `path` whole, and fails with TooLarge past `limit` bytes. The buffer is sized
// from the file's own size, so a regular file takes one allocation and no copy; a file that grows
// meanwhile is still read only up to the limit.
FileText readFileText(const std::string& path, std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

}  // namespace tarvek::util
