#pragma once
// Handles to typed instruction nodes. The nodes of a tree live in node regions
// (util/node_region.hpp): an `InstrP` keeps the region of its node alive with one count on the
// region; an `InstrRef`, the link from a node to its children, counts nothing (the parent's
// region keeps the child's). Taking a child as an `InstrP` counts it again.

#include <cstddef>
#include <utility>

#include "tarvek/util/node_region.hpp"

namespace tarvek::michelson::typed {

struct Instr;
class InstrP;
class BorrowedInstrP;

// A link inside a tree: the node alone.
class InstrRef {
public:
  InstrRef() = default;
  InstrRef(std::nullptr_t) {}
  // From a handle that lives on while the link is made (the node's builder keeps its region).
  InstrRef(const InstrP& p);
  InstrRef(InstrP&&) = delete;

  const Instr* get() const { return p_; }
  const Instr& operator*() const { return *p_; }
  const Instr* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(InstrRef a, InstrRef b) { return a.p_ == b.p_; }
  friend bool operator==(InstrRef a, std::nullptr_t) { return a.p_ == nullptr; }

private:
  const Instr* p_ = nullptr;
};

// A counted handle: the node's region lives as long as the handle. It is the node's address
// alone (the region is found from it), so that handles move as one word.
class InstrP {
public:
  InstrP() = default;
  InstrP(std::nullptr_t) {}
  // Counts the node's region (none for the process's shared nodes).
  explicit InstrP(const Instr* p) : p_(p) { retain(); }
  InstrP(InstrRef r) : InstrP(r.get()) {}
  // A node of the region r.
  static InstrP inRegion(const Instr* p, util::NodeRegion& r) {
    InstrP h;
    h.p_ = p;
    if (!r.isImmortal()) r.retain();
    return h;
  }
  InstrP(const InstrP& o) : p_(o.p_) { retain(); }
  InstrP(InstrP&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  InstrP& operator=(const InstrP& o) {
    InstrP(o).swap(*this);
    return *this;
  }
  InstrP& operator=(InstrP&& o) noexcept {
    InstrP(std::move(o)).swap(*this);
    return *this;
  }
  ~InstrP() {
    if (util::NodeRegion* r = region()) r->release();
  }
  void swap(InstrP& o) noexcept { std::swap(p_, o.p_); }
  void reset() { InstrP().swap(*this); }

  const Instr* get() const { return p_; }
  const Instr& operator*() const { return *p_; }
  const Instr* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // The region it counts on (none for no node and for shared nodes).
  util::NodeRegion* region() const {
    if (!p_) return nullptr;
    util::NodeRegion* r = util::NodeRegion::of(p_);
    return r->isImmortal() ? nullptr : r;
  }
  friend bool operator==(const InstrP& a, const InstrP& b) { return a.p_ == b.p_; }
  friend bool operator==(const InstrP& a, std::nullptr_t) { return a.p_ == nullptr; }
  friend bool operator==(const InstrP& a, InstrRef b) { return a.p_ == b.get(); }

private:
  friend class BorrowedInstrP;
  struct Uncounted {};
  InstrP(Uncounted, const Instr* p) : p_(p) {}
  void retain() const {
    if (util::NodeRegion* r = region()) r->retain();
  }
  const Instr* p_ = nullptr;
};

inline InstrRef::InstrRef(const InstrP& p) : p_(p.get()) {}

// A handle to a node that something else keeps alive, counting nothing: for code that takes
// `const InstrP&` and must not outlive the keeper. Copies taken from it count as usual.
class BorrowedInstrP {
public:
  explicit BorrowedInstrP(const Instr* p) : h_(InstrP::Uncounted{}, p) {}
  BorrowedInstrP(const BorrowedInstrP&) = delete;
  BorrowedInstrP& operator=(const BorrowedInstrP&) = delete;
  ~BorrowedInstrP() {}  // the handle is never destroyed: it holds no count
  const InstrP& get() const { return h_; }

private:
  union {
    InstrP h_;
  };
};

}  // namespace tarvek::michelson::typed
