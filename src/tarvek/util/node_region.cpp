#include "tarvek/util/node_region.hpp"

#include <cstdlib>
#include <mutex>
#include <new>

namespace tarvek::util {

namespace node_region_detail {
thread_local constinit char threadMark = 0;
}  // namespace node_region_detail

namespace {

constexpr std::uint32_t maxSlabPages = 64;
// A region built outside any scope fills the slab that takes it past this, then the next one
// starts: one node kept alive does not keep much else.
constexpr std::size_t looseBytes = 8 * NodeRegion::pageSize;
// On the last page of that slab it stays current while this much is free: room for one more
// node with the records it may add.
constexpr std::size_t looseRoom = 256;

struct PageHeader {
  NodeRegion* region;
  // On the first page of a slab: the slab made before it (aligned to a page), and in the low
  // bits the slab's number of pages.
  std::uintptr_t nextSlab;
};
static_assert(sizeof(PageHeader) == NodeRegion::headerSize);

std::atomic<std::size_t> liveBytesCount{0};
std::atomic<std::size_t> liveRegionCount{0};

struct ThreadState {
  unsigned depth;
  unsigned char state;  // 0: not seen yet; 1: its end releases the current region; 2: ended
  NodeRegion* doomed;   // regions to free, while one is being freed
  bool freeing;
};
thread_local constinit ThreadState ts{};

struct ThreadEnd {
  ~ThreadEnd() {
    ts.state = 2;
    NodeRegion::rotate();
  }
};

static_assert(maxSlabPages < NodeRegion::pageSize);

// Freed slabs of the largest size wait here for the next tree, up to a bound: a tree built after
// another was freed takes the same memory, without the allocator giving it to the system and
// taking it back page by page.
constexpr std::size_t maxSpareSlabs = 64;
struct SpareSlabs {
  std::mutex lock;
  void* slabs[maxSpareSlabs];
  std::size_t count = 0;
};
SpareSlabs& spareSlabs() {
  static auto* s = new SpareSlabs();
  return *s;
}

void* allocSlab(std::size_t pages) {
  if (pages == maxSlabPages) {
    SpareSlabs& s = spareSlabs();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.count > 0) return s.slabs[--s.count];
  }
  void* mem = std::aligned_alloc(NodeRegion::pageSize, pages * NodeRegion::pageSize);
  if (!mem) throw std::bad_alloc();
  return mem;
}

void freeSlab(void* slab, std::size_t pages) {
  if (pages == maxSlabPages) {
    SpareSlabs& s = spareSlabs();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.count < maxSpareSlabs) {
      s.slabs[s.count++] = slab;
      return;
    }
  }
  std::free(slab);
}

void* newSlab(std::size_t pages, NodeRegion* region, void* older, bool counted = true) {
  void* mem = allocSlab(pages);
  auto* base = static_cast<char*>(mem);
  for (std::size_t k = 0; k < pages; ++k) {
    auto* h = reinterpret_cast<PageHeader*>(base + k * NodeRegion::pageSize);
    h->region = region;
    h->nextSlab = 0;
  }
  reinterpret_cast<PageHeader*>(base)->nextSlab = reinterpret_cast<std::uintptr_t>(older) | pages;
  if (counted) liveBytesCount.fetch_add(pages * NodeRegion::pageSize, std::memory_order_relaxed);
  return mem;
}

constexpr std::size_t roundUp(std::size_t n) { return (n + 15) / 16 * 16; }

}  // namespace

struct NodeRegion::Record {
  void (*fn)(void*);
  void* obj;
  Record* next;
};

NodeRegion::NodeRegion(std::size_t firstPages, bool immortal) : immortal_(immortal) {
  slabPages_ = static_cast<std::uint32_t>(firstPages);
}

// The region lives at the start of its first slab, after the page header.
NodeRegion* NodeRegion::create(std::size_t pages) {
  void* mem = newSlab(pages, nullptr, nullptr);
  auto* base = static_cast<char*>(mem);
  auto* r = new (base + headerSize) NodeRegion(pages, false);
  for (std::size_t k = 0; k < pages; ++k) reinterpret_cast<PageHeader*>(base + k * pageSize)->region = r;
  r->slabs_ = mem;
  r->cur_ = base + headerSize + roundUp(sizeof(NodeRegion));
  r->end_ = base + pageSize;
  r->slabEnd_ = base + pages * pageSize;
  r->bytes_ = pages * pageSize;
  liveRegionCount.fetch_add(1, std::memory_order_relaxed);
  return r;
}

NodeRegion& NodeRegion::immortal() {
  static NodeRegion* r = [] {
    NodeRegion* n = create(4);
    n->immortal_ = true;
    liveRegionCount.fetch_sub(1, std::memory_order_relaxed);  // counted with no other
    liveBytesCount.fetch_sub(n->bytes_, std::memory_order_relaxed);
    return n;
  }();
  return *r;
}

bool NodeRegion::nextPage() {
  if (end_ != slabEnd_) {
    cur_ = end_ + headerSize;
    end_ += pageSize;
    return true;
  }
  return false;
}

void* NodeRegion::takeOnNextPage(std::size_t size) {
  if (nextPage()) {
    // A region built outside any scope gives the last page of the slab past its share, then stops.
    if (end_ == slabEnd_ && this == currentRegion && ts.depth == 0 && bytes_ >= looseBytes)
      share_ = Share::LastPage;
  } else {
    // A node that does not fit on that page is finished on one page more, and the region stops.
    if (share_ != Share::Open) share_ = Share::Done;
    std::uint32_t pages =
        share_ == Share::Done ? 1 : slabPages_ * 2 > maxSlabPages ? maxSlabPages : slabPages_ * 2;
    void* mem = newSlab(pages, this, slabs_, !immortal_);
    slabs_ = mem;
    slabPages_ = pages;
    auto* base = static_cast<char*>(mem);
    cur_ = base + headerSize;
    end_ = base + pageSize;
    slabEnd_ = base + pages * pageSize;
    bytes_ += pages * pageSize;
  }
  void* p = cur_;
  cur_ += size;
  return p;
}

void NodeRegion::atRelease(void (*fn)(void*), void* obj) {
  auto* rec = static_cast<Record*>(take(sizeof(Record), alignof(Record)));
  rec->fn = fn;
  rec->obj = obj;
  rec->next = records_;
  records_ = rec;
}

void NodeRegion::keep(NodeRegion* other) {
  if (other == this || other->immortal_) return;
  for (NodeRegion* k : kept_)
    if (k == other) return;
  other->retain();
  atRelease([](void* o) { static_cast<NodeRegion*>(o)->release(); }, other);
  for (std::size_t k = std::size(kept_) - 1; k > 0; --k) kept_[k] = kept_[k - 1];
  kept_[0] = other;
}

// Regions freed while one is freed (those it kept) wait in a list: a long chain of regions
// does not recurse.
void NodeRegion::destroy(NodeRegion* r) {
  if (r->immortal_) return;
  r->nextDoomed_ = ts.doomed;
  ts.doomed = r;
  if (ts.freeing) return;
  ts.freeing = true;
  while (NodeRegion* d = ts.doomed) {
    ts.doomed = d->nextDoomed_;
    d->freeAll();
  }
  ts.freeing = false;
}

void NodeRegion::freeAll() {
  for (Record* rec = records_; rec; rec = rec->next) rec->fn(rec->obj);
  liveBytesCount.fetch_sub(bytes_, std::memory_order_relaxed);
  liveRegionCount.fetch_sub(1, std::memory_order_relaxed);
  void* slab = slabs_;
  this->~NodeRegion();
  while (slab) {
    const std::uintptr_t link = static_cast<PageHeader*>(slab)->nextSlab;
    freeSlab(slab, link & (NodeRegion::pageSize - 1));
    slab = reinterpret_cast<void*>(link & ~static_cast<std::uintptr_t>(NodeRegion::pageSize - 1));
  }
}

thread_local constinit NodeRegion* NodeRegion::currentRegion = nullptr;

NodeRegion& NodeRegion::currentSlow() {
  if (!NodeRegion::currentRegion) {
    if (ts.state == 0) {
      ts.state = 1;
      static thread_local ThreadEnd end;
      (void)end;
    }
    NodeRegion* r = create(1);
    r->refs_.store(buildingBias, std::memory_order_relaxed);
    r->builder_.store(&node_region_detail::threadMark, std::memory_order_relaxed);
    NodeRegion::currentRegion = r;
  } else if (NodeRegion* r = currentRegion; r->share_ != Share::Open) {
    if (r->share_ == Share::LastPage && static_cast<std::size_t>(r->end_ - r->cur_) >= looseRoom) return *r;
    rotate();
    return current();
  }
  return *NodeRegion::currentRegion;
}

void NodeRegion::rotate() {
  if (NodeRegion* r = NodeRegion::currentRegion) {
    NodeRegion::currentRegion = nullptr;
    r->stopBuilding();
  }
}

void NodeRegion::stopBuilding() {
  if (builder_.load(std::memory_order_relaxed) != &node_region_detail::threadMark) {
    release();  // the immortal region, which nobody counts
    return;
  }
  builder_.store(nullptr, std::memory_order_relaxed);
  // The thread's own count is the bias; the local counts join the shared ones.
  const std::uint64_t delta = static_cast<std::uint64_t>(localRefs_) - buildingBias;
  localRefs_ = 0;
  if (refs_.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) destroy(this);
}

NodeRegion::Scope::Scope() {
  if (ts.depth++ == 0) rotate();
}
NodeRegion::Scope::~Scope() {
  if (--ts.depth == 0) rotate();
}

namespace {
std::recursive_mutex& immortalLock() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
}  // namespace

NodeRegion::ImmortalScope::ImmortalScope() {
  immortalLock().lock();
  NodeRegion& r = immortal();  // before the thread's region is set aside: it may build nodes
  saved_ = NodeRegion::currentRegion;
  savedDepth_ = ts.depth;
  NodeRegion::currentRegion = &r;
  ts.depth = 1;
}
NodeRegion::ImmortalScope::~ImmortalScope() {
  NodeRegion::currentRegion = saved_;
  ts.depth = savedDepth_;
  immortalLock().unlock();
}

std::size_t NodeRegion::liveBytes() { return liveBytesCount.load(std::memory_order_relaxed); }
std::size_t NodeRegion::liveRegions() { return liveRegionCount.load(std::memory_order_relaxed); }

}  // namespace tarvek::util
