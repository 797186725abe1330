#pragma once
// Blocks of one size for the many small nodes of code trees (parsed instruction boxes, stack
// cells): a free list per thread and size class, so that taking or giving back a node costs a
// few instructions instead of a trip through malloc. A freed block goes to the list of the
// thread that frees it. When a thread ends, its lists go to a process-wide depot, from which
// the next thread that runs short takes them: the memory serves the process, not one thread.
//
//   auto p = std::allocate_shared<const Node>(util::PoolAllocator<Node>{}, ...);

#include <cstddef>
#include <new>

namespace tarvek::util {

namespace node_pool_detail {

constexpr std::size_t granule = 16;
constexpr std::size_t classCount = 16;  // blocks of 16 to 256 bytes

struct FreeBlock {
  FreeBlock* next;
  FreeBlock* nextBundle;  // in the depot: the next list of the same class
};

// Trivially destructible, so that it stays readable while the thread's other objects go.
struct ThreadLists {
  FreeBlock* head[classCount];
  // 0: not seen yet; 1: the thread's end hands the lists over; 2: handed over, blocks go to
  // the depot directly.
  unsigned char state;
};
constexpr unsigned char activeState = 1;
extern thread_local constinit ThreadLists lists;

void* refill(std::size_t cls);
void giveSlow(std::size_t cls, void* p);

constexpr std::size_t classOf(std::size_t n) { return (n + granule - 1) / granule - 1; }

template <std::size_t Cls>
struct Pool {
  static void* take() {
    if (FreeBlock* b = lists.head[Cls]) {
      lists.head[Cls] = b->next;
      return b;
    }
    return refill(Cls);
  }
  static void give(void* p) {
    if (lists.state != activeState) [[unlikely]] {
      giveSlow(Cls, p);
      return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = lists.head[Cls];
    lists.head[Cls] = b;
  }
};

}  // namespace node_pool_detail

// What the pools hold, for tests and measurements: the bytes of every chunk taken from the
// allocator (they are never given back), and the bytes of the free lists in the depot.
struct NodePoolStats {
  std::size_t chunkBytes = 0;
  std::size_t depotBytes = 0;
};
NodePoolStats nodePoolStats();

template <class T>
struct PoolAllocator {
  using value_type = T;
  static_assert(alignof(T) <= node_pool_detail::granule, "pool blocks are 16-byte aligned");
  static constexpr std::size_t cls = node_pool_detail::classOf(sizeof(T));
  static constexpr bool pooled = cls < node_pool_detail::classCount;
  using Pool = node_pool_detail::Pool<pooled ? cls : 0>;

  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (!pooled || n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(Pool::take());
  }
  void deallocate(T* p, std::size_t n) {
    if (!pooled || n != 1) {
      ::operator delete(p);
      return;
    }
    Pool::give(p);
  }
  template <class U>
  friend bool operator==(const PoolAllocator&, const PoolAllocator<U>&) {
    return true;
  }
};

}  // namespace tarvek::util
