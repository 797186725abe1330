#pragma once
// Test helpers for bounded work: code run on a thread with a normal 8 MiB stack, and code run
// in a child process whose address space is capped.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

namespace tarvek::test {

// Whether AddressSanitizer is built in. Its frames are several times larger than plain ones, so
// a depth that fits an ordinary stack needs kStackFactor times the stack under it.
// GCC says so with a macro, Clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define TARVEK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVEK_TEST_ASAN 1
#endif
#endif
#if defined(TARVEK_TEST_ASAN)
inline constexpr bool kUnderAddressSanitizer = true;
inline constexpr std::size_t kStackFactor = 4;
#else
inline constexpr bool kUnderAddressSanitizer = false;
inline constexpr std::size_t kStackFactor = 1;
#endif

// Runs f on a fresh thread with an 8 MiB stack (what an ordinary thread gets; times
// kStackFactor) and rethrows what it throws.
inline void onNormalStack(const std::function<void()>& f) {
  struct Job {
    const std::function<void()>* f;
    std::exception_ptr error;
  } job{&f, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, (std::size_t{8} << 20) * kStackFactor);
  pthread_t t;
  auto run = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    try {
      (*j->f)();
    } catch (...) {
      j->error = std::current_exception();
    }
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&t, &attr, run, &job), 0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  if (job.error) std::rethrow_exception(job.error);
}

// Caps this process's address space at what it uses now and `extra` bytes more; meant for the
// child of a death test.
inline void capAddressSpace(std::size_t extra) {
  std::size_t pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%zu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
  rlimit r{cap, cap};
  setrlimit(RLIMIT_AS, &r);
}

// Runs f in a child process that may map only `mib` MiB beyond what the test holds, and exits
// with 0 when f returns true (an allocation past the cap aborts the child).
inline void runCapped(std::size_t mib, const std::function<bool()>& f) {
  capAddressSpace(mib << 20);
  std::exit(f() ? 0 : 1);
}

}  // namespace tarvek::test

// Expects f (a named callable returning whether its checks held) to get through within the cap.
#define TARVEK_EXPECT_WITHIN_MIB(mib, f) \
  EXPECT_EXIT(::tarvek::test::runCapped((mib), (f)), ::testing::ExitedWithCode(0), "")
