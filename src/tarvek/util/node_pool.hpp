#pragma once
// Blocks of one size for the many small nodes of code trees (instruction nodes, their shared
// boxes): a free list per thread and block size, so that taking or giving back a node costs a
// few instructions instead of a trip through malloc. A freed block goes to the list of the
// thread that frees it; the memory stays with the process for the next tree.
//
//   auto p = std::allocate_shared<const Node>(util::PoolAllocator<Node>{}, ...);

#include <cstddef>
#include <new>

namespace tarvek::util {

namespace node_pool_detail {

struct FreeBlock {
  FreeBlock* next;
};

void* refill(FreeBlock*& head, std::size_t size);

template <std::size_t Size>
struct Pool {
  // Trivially destructible: blocks freed while the process exits still find their list.
  static inline thread_local FreeBlock* head = nullptr;
  static void* take() {
    if (FreeBlock* b = head) {
      head = b->next;
      return b;
    }
    return refill(head, Size);
  }
  static void give(void* p) {
    auto* b = static_cast<FreeBlock*>(p);
    b->next = head;
    head = b;
  }
};

constexpr std::size_t blockSize(std::size_t n) { return (n + 15) / 16 * 16; }

}  // namespace node_pool_detail

template <class T>
struct PoolAllocator {
  using value_type = T;
  static_assert(alignof(T) <= 16, "pool blocks are 16-byte aligned");

  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(node_pool_detail::Pool<node_pool_detail::blockSize(sizeof(T))>::take());
  }
  void deallocate(T* p, std::size_t n) {
    if (n != 1) {
      ::operator delete(p);
      return;
    }
    node_pool_detail::Pool<node_pool_detail::blockSize(sizeof(T))>::give(p);
  }
  template <class U>
  friend bool operator==(const PoolAllocator&, const PoolAllocator<U>&) {
    return true;
  }
};

}  // namespace tarvek::util
