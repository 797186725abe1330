// tarvek-dap: the Michelson debug adapter, speaking DAP on standard input and output.

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/output.hpp"

namespace {

#ifdef __GLIBC__
// Grows the heap by the top pad now and asks for it in 2 MiB pages where the system allows
// them: a launch then touches a few large pages instead of faulting in thousands of small ones.
void takeHeapInLargePages() {
#ifdef MADV_HUGEPAGE
  const auto top = [] { return reinterpret_cast<std::uintptr_t>(sbrk(0)); };
  const std::uintptr_t start = top();
  // A block too large for what is left at the top, but below the size served by mmap.
  for (std::size_t size = 16 << 10; size <= (96 << 10) && top() == start; size *= 2) {
    void* volatile block = std::malloc(size);
    std::free(block);
  }
  const std::uintptr_t large = 2u << 20;
  const std::uintptr_t from = (start + large - 1) & ~(large - 1), to = top() & ~(large - 1);
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}
#endif

}  // namespace

int main() {
  // A closed standard output must fail the write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  // A launch builds megabytes of trees on the request thread. A thread's own heap grows page by
  // page, a system call each time; the one shared heap grows by the pad given here. Blocks up to
  // 32 MiB (the long lists of a parse, the run's tables) come from it too: a fresh mapping for
  // each would fault in every page anew.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  takeHeapInLargePages();
#endif
  try {
    tarvek::debugger::dap::MichelsonSpecificMessages language;
    tarvek::debugger::dap::runDapServer(language);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvek-dap: %s\n", e.what());
    return 1;
  }
}
