#pragma once
// How deep one family of recursive readers or walks is on this thread. Each family (a tag type)
// has its own count; a guard past the family's limit reports it through `ok()`, so the reader
// answers with its own error instead of exhausting the native stack.

#include <cstddef>

namespace tarvek::util {

template <class Family>
class NestingGuard {
public:
  explicit NestingGuard(std::size_t limit) : ok_(++depth_ <= limit) {}
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool ok() const { return ok_; }

private:
  static inline thread_local std::size_t depth_ = 0;
  bool ok_;
};

}  // namespace tarvek::util
