#include "tarvek/util/node_pool.hpp"

#include <mutex>

namespace tarvek::util {

namespace node_pool_detail {

thread_local constinit ThreadLists lists{};

namespace {

// The process-wide lists: whole free lists of ended threads, by class, and the count of bytes
// taken from the allocator. Never destroyed: blocks may come back while the process exits.
struct Depot {
  std::mutex lock;
  FreeBlock* bundles[classCount] = {};
  std::size_t freeBytes = 0;
  std::size_t chunkBytes = 0;
};
Depot& depot() {
  static Depot* d = new Depot();
  return *d;
}

// Blocks per chunk, and at most per list in the depot: a thread takes what it needs in steps of
// this many, so no thread sits on a large share while others run short.
constexpr std::size_t perBundle = 64;

constexpr unsigned char retiredState = 2;

void push(std::size_t cls, void* p) {
  auto* b = static_cast<FreeBlock*>(p);
  b->next = lists.head[cls];
  lists.head[cls] = b;
}

// Hands the thread's lists to the depot when the thread ends.
struct ThreadEnd {
  ~ThreadEnd() {
    Depot& d = depot();
    std::lock_guard<std::mutex> g(d.lock);
    for (std::size_t c = 0; c < classCount; ++c) {
      FreeBlock* b = lists.head[c];
      while (b) {
        FreeBlock* first = b;
        std::size_t n = 1;
        for (; n < perBundle && b->next; ++n) b = b->next;
        FreeBlock* rest = b->next;
        b->next = nullptr;
        first->nextBundle = d.bundles[c];
        d.bundles[c] = first;
        d.freeBytes += n * (c + 1) * granule;
        b = rest;
      }
      lists.head[c] = nullptr;
    }
    lists.state = retiredState;
  }
};

// Registers the thread's end, the first time the thread uses its lists.
void activate() {
  lists.state = activeState;
  static thread_local ThreadEnd end;
  (void)end;
}

// One block from the depot, for a thread whose lists are gone.
void* takeRetired(std::size_t cls);

}  // namespace

// A list from the depot if there is one, else a chunk of blocks: all but the first join the
// thread's list.
void* refill(std::size_t cls) {
  if (lists.state == retiredState) return takeRetired(cls);
  if (lists.state != activeState) activate();
  const std::size_t size = (cls + 1) * granule;
  Depot& d = depot();
  {
    std::lock_guard<std::mutex> g(d.lock);
    if (FreeBlock* b = d.bundles[cls]) {
      d.bundles[cls] = b->nextBundle;
      std::size_t n = 0;
      for (const FreeBlock* k = b; k; k = k->next) ++n;
      d.freeBytes -= n * size;
      lists.head[cls] = b->next;
      return b;
    }
    d.chunkBytes += size * perBundle;
  }
  char* chunk = static_cast<char*>(::operator new(size * perBundle));
  for (std::size_t i = perBundle - 1; i > 0; --i) push(cls, chunk + i * size);
  return chunk;
}

void giveSlow(std::size_t cls, void* p) {
  if (lists.state != retiredState) {
    activate();
    push(cls, p);
    return;
  }
  Depot& d = depot();
  auto* b = static_cast<FreeBlock*>(p);
  std::lock_guard<std::mutex> g(d.lock);
  b->next = nullptr;
  b->nextBundle = d.bundles[cls];
  d.bundles[cls] = b;
  d.freeBytes += (cls + 1) * granule;
}

namespace {
void* takeRetired(std::size_t cls) {
  const std::size_t size = (cls + 1) * granule;
  Depot& d = depot();
  {
    std::lock_guard<std::mutex> g(d.lock);
    if (FreeBlock* b = d.bundles[cls]) {
      if (FreeBlock* rest = b->next) {
        rest->nextBundle = b->nextBundle;
        d.bundles[cls] = rest;
      } else {
        d.bundles[cls] = b->nextBundle;
      }
      d.freeBytes -= size;
      return b;
    }
    d.chunkBytes += size;
  }
  return ::operator new(size);
}
}  // namespace

}  // namespace node_pool_detail

NodePoolStats nodePoolStats() {
  auto& d = node_pool_detail::depot();
  std::lock_guard<std::mutex> g(d.lock);
  return NodePoolStats{d.chunkBytes, d.freeBytes};
}

}  // namespace tarvek::util
