#include "tarvek/util/node_pool.hpp"

namespace tarvek::util::node_pool_detail {

// A chunk of blocks at a time: all but the first join the free list.
void* refill(FreeBlock*& head, std::size_t size) {
  constexpr std::size_t perChunk = 64;
  char* chunk = static_cast<char*>(::operator new(size * perChunk));
  for (std::size_t i = perChunk - 1; i > 0; --i) {
    auto* b = reinterpret_cast<FreeBlock*>(chunk + i * size);
    b->next = head;
    head = b;
  }
  return chunk;
}

}  // namespace tarvek::util::node_pool_detail
