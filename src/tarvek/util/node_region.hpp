#pragma once
// Memory for the nodes of code trees, taken in build order from pages a region owns and given
// back with the region, all at once. A region counts the handles to its nodes from outside (one
// count for the whole region, none per node); links between nodes of one region count nothing,
// and a node linked to a node of another region makes its region keep that one.
//
// Each thread builds in its current region. A scope (one per tree: the typechecker opens one for
// each contract or value) starts a fresh region and closes it when it ends, so a tree is laid out
// on its own, in the order it was built. A region is current only once: after it stops being
// current it gets no new nodes, so regions only keep older ones and never form a cycle.
//
// Pages are aligned to their size, and each starts with a header naming its region: the region
// of a node is found from its address.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tarvek::util {

namespace node_region_detail {
// One per thread: its address tells the threads apart.
extern thread_local constinit char threadMark;
}  // namespace node_region_detail

class NodeRegion {
public:
  static constexpr std::size_t pageSize = 1024;
  static constexpr std::size_t headerSize = 16;
  // The largest node a page holds.
  static constexpr std::size_t maxNodeSize = pageSize - headerSize;

  NodeRegion(const NodeRegion&) = delete;
  NodeRegion& operator=(const NodeRegion&) = delete;

  // The region of memory taken from a region.
  static NodeRegion* of(const void* p) {
    auto page = reinterpret_cast<std::uintptr_t>(p) & ~static_cast<std::uintptr_t>(pageSize - 1);
    return *reinterpret_cast<NodeRegion* const*>(page);
  }
  // The region of the process's shared nodes: never freed, and counted by nobody.
  static NodeRegion& immortal();
  bool isImmortal() const { return immortal_; }

  // The thread that builds in a region counts on it without atomic operations while the
  // region is its current one; those counts join the shared count when the region stops being
  // current (until then the shared count holds a bias that keeps it above zero).
  void retain() noexcept {
    if (builder_.load(std::memory_order_relaxed) == &node_region_detail::threadMark)
      ++localRefs_;
    else
      refs_.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (builder_.load(std::memory_order_relaxed) == &node_region_detail::threadMark)
      --localRefs_;
    else if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
      destroy(this);
  }

  // Memory for a node of at most maxNodeSize bytes after the last one taken, aligned to `align`
  // (8 or 16). Sizes are rounded up to 8 bytes.
  void* take(std::size_t size, std::size_t align = 16) {
    size = (size + 7) / 8 * 8;
    const auto at = reinterpret_cast<std::uintptr_t>(cur_);
    char* p = cur_ + (((at + align - 1) & ~static_cast<std::uintptr_t>(align - 1)) - at);
    if (static_cast<std::size_t>(end_ - p) < size) [[unlikely]]
      return takeOnNextPage(size);
    cur_ = p + size;
    return p;
  }
  // fn(obj) runs when the region goes, before its pages are freed (last registered first):
  // for the nodes that own something outside the region.
  void atRelease(void (*fn)(void*), void* obj);
  // Keeps the other region (not the immortal one) as long as this one.
  void keep(NodeRegion* other);

  // The region this thread builds in now (a new one when there is none).
  static NodeRegion& current() {
    NodeRegion* r = currentRegion;
    if (r && r->share_ == Share::Open) [[likely]]
      return *r;
    return currentSlow();
  }
  // Whether it is the region this thread builds in now (it may be past its share: the next
  // `current` moves on).
  bool isCurrent() const { return this == currentRegion; }
  // The nodes built after this go to a new region.
  static void rotate();

  // A fresh region for the nodes built while it is open, closed at its end; a scope opened inside
  // another builds in the outer one.
  class Scope {
  public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // While it is open, this thread builds in the immortal region (one thread at a time): for the
  // process's shared nodes.
  class ImmortalScope {
  public:
    ImmortalScope();
    ~ImmortalScope();
    ImmortalScope(const ImmortalScope&) = delete;
    ImmortalScope& operator=(const ImmortalScope&) = delete;

  private:
    NodeRegion* saved_;
    unsigned savedDepth_;
  };

  // Bytes of the pages of all regions alive, and the number of those regions (for tests and
  // measurements).
  static std::size_t liveBytes();
  static std::size_t liveRegions();

private:
  struct Record;
  NodeRegion(std::size_t firstPages, bool immortal);
  ~NodeRegion() = default;
  static NodeRegion* create(std::size_t pages);
  static NodeRegion& currentSlow();
  static thread_local constinit NodeRegion* currentRegion;
  static void destroy(NodeRegion* r);
  void freeAll();
  bool nextPage();
  void* takeOnNextPage(std::size_t size);
  // It stops being the thread's current region: its counts join and the thread's own goes.
  void stopBuilding();

  static constexpr std::uint64_t buildingBias = std::uint64_t{1} << 62;
  std::atomic<const char*> builder_{nullptr};  // the thread it is current for, if any
  std::int64_t localRefs_ = 0;                 // that thread's counts meanwhile
  std::atomic<std::uint64_t> refs_{1};
  bool immortal_ = false;
  // A region built outside any scope, past its share: on the last page of its slab it stays
  // current while a node fits; done, it is current no more.
  enum class Share : std::uint8_t { Open, LastPage, Done };
  Share share_ = Share::Open;
  std::uint32_t slabPages_ = 0;  // pages of the newest slab
  char* cur_ = nullptr;          // free room on the current page
  char* end_ = nullptr;
  char* slabEnd_ = nullptr;      // end of the newest slab
  void* slabs_ = nullptr;        // newest slab first
  Record* records_ = nullptr;    // newest first
  NodeRegion* kept_[4] = {};     // the regions kept last, not kept twice in a row
  std::size_t bytes_ = 0;
  NodeRegion* nextDoomed_ = nullptr;
};

}  // namespace tarvek::util
