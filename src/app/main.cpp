// tarvek-dap: the Michelson debug adapter, speaking DAP on standard input and output.

#include <link.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tarvek/debugger/dap/michelson_messages.hpp"
#include "tarvek/debugger/dap/output.hpp"

namespace {

#ifdef __GLIBC__
// The part of the heap below its first 2 MiB boundary comes in small pages, each a fault of its
// own when first touched. A block that reaches from the free top of the heap to just below that
// boundary, held and never touched, sends the launch's blocks to the large pages above it. The
// few blocks made before the first request are taken from the small pages left below the
// boundary, so that the first large page can be faulted in on another thread meanwhile (clearing
// it takes a quarter of a millisecond).
void* volatile heldBelowLargePages = nullptr;
const std::uintptr_t smallPagesLeft = 128 << 10;  // more than `freeTop` takes
// The heap's large pages that `prefault` faults in.
std::uintptr_t prefaultFrom = 0, prefaultTo = 0;

// The address of the free top of the heap: a block too large for the small lists comes from there.
std::uintptr_t freeTop() {
  void* volatile probe = std::malloc(64 << 10);
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  return at;
}

void skipToLargePages(std::uintptr_t boundary) {
  // A block's header takes 16 bytes before it; its chunk is its size plus 8, rounded up to 16.
  const std::uintptr_t header = 2 * sizeof(std::size_t);
  const std::uintptr_t chunk = freeTop() - header, end = boundary - smallPagesLeft;
  if (chunk >= end || (end - chunk) % 16 != 0) return;
  void* volatile hole = std::malloc(end - chunk - sizeof(std::size_t));
  if (freeTop() == end + header)
    heldBelowLargePages = hole;
  else
    std::free(hole);
}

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
  if (from >= to) return;
  madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  skipToLargePages(from);
  // The large pages a launch of a large contract needs.
  prefaultFrom = from;
  prefaultTo = std::min(to, from + 3 * large);
#endif
}

// The program's code and constants, mapped from its file: its first run takes a page fault each
// time it reaches a part not mapped yet.
int populateProgram(dl_phdr_info* info, std::size_t, void*) {
  const auto pageMask = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) - 1;
  for (int k = 0; k < info->dlpi_phnum; ++k) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[k];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
    const std::uintptr_t from = (info->dlpi_addr + segment.p_vaddr) & ~pageMask;
    const std::uintptr_t to = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
  }
  return 1;  // the program is listed first; the libraries are left alone
}

// Has the heap's first large pages and the program's code faulted in, each on a thread of
// its own, while the adapter reads its first requests: the launch then neither maps code nor
// waits for the kernel to clear pages. The heap's content is left alone, so it may be in use
// meanwhile; the first large page comes first, as the blocks made meanwhile soon reach it.
void prefault() {
#ifdef MADV_POPULATE_WRITE
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 64 << 10);
  pthread_t thread;
  auto heap = [](void*) -> void* {
    for (std::uintptr_t at = prefaultFrom; at < prefaultTo; at += 2u << 20)
      madvise(reinterpret_cast<void*>(at), 2u << 20, MADV_POPULATE_WRITE);
    return nullptr;
  };
  auto code = [](void*) -> void* {
    dl_iterate_phdr(populateProgram, nullptr);
    return nullptr;
  };
  if (pthread_create(&thread, &attr, heap, nullptr) == 0) pthread_detach(thread);
  if (pthread_create(&thread, &attr, code, nullptr) == 0) pthread_detach(thread);
  pthread_attr_destroy(&attr);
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
    tarvek::debugger::dap::ServerIo io;
#ifdef __GLIBC__
    // Once the server's threads run: a thread faulting in pages would hold up their creation.
    io.running = prefault;
#endif
    // Input that is no frame was answered; the session broke off there.
    return tarvek::debugger::dap::runDapServer(language, io) == tarvek::debugger::dap::ServerEnd::Finished ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvek-dap: %s\n", e.what());
    return 1;
  }
}
