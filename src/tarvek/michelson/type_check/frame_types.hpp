#pragma once
// The typed stack the typechecker carries from one instruction to the next, and the result of
// typing an instruction or a sequence.
//
// `HST` is a persistent cons list of annotation-free types, top first: pushing shares the rest,
// so the results of successive instructions share the cells an instruction leaves alone.

#include <atomic>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/t.hpp"
#include "tarvek/michelson/untyped/ext.hpp"
#include "tarvek/michelson/untyped/type.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson::type_check {

using typed::InstrP;
using typed::T;

// ---- the typed stack --------------------------------------------------------------------------

struct HSTCell;

// A stack's cells are counted without atomic operations: a stack and the stacks that share its
// cells stay on the thread that typechecks. What leaves the typechecker (the stack of an error)
// is a `shareable` copy, whose cells any thread may count.
class HST {
public:
  HST() = default;  // SNil
  HST(const HST& o) noexcept : cell_(o.cell_) { retain(cell_); }
  HST(HST&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
  HST& operator=(const HST& o) noexcept {
    HST(o).swap(*this);
    return *this;
  }
  HST& operator=(HST&& o) noexcept {
    HST(std::move(o)).swap(*this);
    return *this;
  }
  ~HST() {
    if (cell_) release(cell_);
  }
  void swap(HST& o) noexcept { std::swap(cell_, o.cell_); }

  bool empty() const { return cell_ == nullptr; }
  // The top cell's type and the stack below it (the stack must not be empty).
  T top() const;
  const HST& rest() const;
  std::size_t depth() const;
  // The type of cell i (0 is the top); the stack must be deeper than i.
  T at(std::size_t i) const;
  // The stack below the top n cells.
  HST drop(std::size_t n) const;
  // The same, read in place (it lives as long as this stack).
  const HST& below(std::size_t n) const;

  // A new cell of type t over this stack (the `::&` constructor).
  HST push(T t) const;
  // The same types in cells of their own that any thread may count.
  HST shareable() const;

  // Same cells (pointer identity of the list).
  bool sameAs(const HST& o) const { return cell_ == o.cell_; }

private:
  static void retain(const HSTCell* c) noexcept;
  static void release(const HSTCell* c) noexcept;
  static HST pushCell(T t, const HST& rest, bool shared);
  const HSTCell* cell_ = nullptr;
};

struct HSTCell {
  T type;
  HST rest;
  std::size_t depth;
  // The stacks on the cell: counted plainly, or atomically for a shareable cell.
  mutable std::atomic<std::uint32_t> refs{1};
  bool shared = false;
};

inline void HST::retain(const HSTCell* c) noexcept {
  if (!c) return;
  if (c->shared) c->refs.fetch_add(1, std::memory_order_relaxed);
  else c->refs.store(c->refs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

inline T HST::top() const { return cell_->type; }
inline const HST& HST::rest() const { return cell_->rest; }
inline std::size_t HST::depth() const { return cell_ ? cell_->depth : 0; }

// The types of a stack, top first, as the rules read them: a view of the typed stack itself, so
// that no list of the types is built for each instruction; reading cell i walks i cells, and the
// rules read the few top ones.
class Stk {
public:
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;
    iterator() = default;
    explicit iterator(const HST* c) : c_(c) {}
    T operator*() const { return c_->top(); }
    iterator& operator++() {
      c_ = &c_->rest();
      return *this;
    }
    iterator operator++(int) {
      iterator i = *this;
      ++*this;
      return i;
    }
    // n cells further down.
    iterator operator+(std::ptrdiff_t n) const {
      iterator i = *this;
      for (; n > 0; --n) ++i;
      return i;
    }
    // The end is the empty stack at the bottom, whichever cell holds it.
    friend bool operator==(const iterator& a, const iterator& b) {
      return a.c_ == b.c_ || (a.c_->empty() && b.c_->empty());
    }

  private:
    const HST* c_ = nullptr;
  };

  explicit Stk(const HST& s) : s_(&s) {}
  std::size_t size() const { return s_->depth(); }
  bool empty() const { return s_->empty(); }
  T operator[](std::size_t i) const { return s_->at(i); }
  iterator begin() const { return iterator(s_); }
  iterator end() const { return iterator(&emptyStack()); }
  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

private:
  static const HST& emptyStack();
  const HST* s_;
};

inline HST SNil() { return HST(); }
// Pushes a cell of type t; t must be well typed (the callers check it first).
inline HST consWellTyped(T t, const HST& rest) { return rest.push(t); }
// The stack of the given types, top first.
HST hstFromTypes(const std::vector<T>& ts);

// Cell by cell; stacks of different depth are outside its contract (InternalError).
bool eqHST(const HST& a, const HST& b);

// "[ int, nat ]", "[]" for the empty stack.
util::Doc renderHST(util::RenderContext ctx, const HST& s);
inline util::Doc toDoc(util::RenderContext ctx, const HST& s) { return renderHST(ctx, s); }
inline bool isPrintable(const HST&) { return true; }
std::string buildHST(const HST& s);

// "(STInt,Dict) ::& ((STNat,Dict) ::& SNil)".
void showsPrec(std::string& out, int prec, const HST& s);

// A stack whose types are known only at run time (typechecking errors keep this form). It holds
// a shareable copy: an error may go to another thread.
struct SomeHST {
  SomeHST() = default;
  SomeHST(const HST& s) : hst(s.shareable()) {}
  HST hst;
};
// Type lists first, then the cells.
bool eqSomeHST(const SomeHST& a, const SomeHST& b);
inline bool operator==(const SomeHST& a, const SomeHST& b) { return eqSomeHST(a, b); }
void showsPrec(std::string& out, int prec, const SomeHST& s);
inline util::Doc toDoc(util::RenderContext ctx, const SomeHST& s) { return renderHST(ctx, s.hst); }
inline bool isPrintable(const SomeHST&) { return true; }

// ---- instruction typing results ---------------------------------------------------------------

// The debug text and the Michelson text of a typed instruction.
void showsPrecTypedInstr(std::string& out, int prec, const typed::Instr& i);
std::string buildTypedInstr(const typed::Instr& i);

// `i ::: out` (output present) or `AnyOutInstr i` (the instruction always fails).
struct SomeTcInstrOut {
  InstrP instr;
  std::optional<HST> output;

  bool isAnyOut() const { return !output.has_value(); }
};
inline SomeTcInstrOut withOutput(InstrP i, HST out) { return SomeTcInstrOut{std::move(i), std::move(out)}; }
inline SomeTcInstrOut AnyOutInstr(InstrP i) { return SomeTcInstrOut{std::move(i), std::nullopt}; }

// `inp :/ out`.
struct SomeTcInstr {
  HST input;
  SomeTcInstrOut out;
};

std::string buildSomeTcInstrOut(const SomeTcInstrOut& o);
std::string buildSomeTcInstr(const SomeTcInstr& r);
void showsPrec(std::string& out, int prec, const SomeTcInstrOut& o);
void showsPrec(std::string& out, int prec, const SomeTcInstr& r);

// A transformation that keeps the instruction's stack types.
template <class F>
SomeTcInstrOut mapTcInstrOut(F&& f, const SomeTcInstrOut& o) {
  return SomeTcInstrOut{f(o.instr), o.output};
}
template <class F>
SomeTcInstr mapTcInstr(F&& f, const SomeTcInstr& r) {
  return SomeTcInstr{r.input, mapTcInstrOut(f, r.out)};
}

// ---- well-typedness gates ----------------------------------------------------------------------

// The text of the refusal when t is not well typed.
std::optional<std::string> notWellTypedText(T t);
// Runs k when t is well typed, else calls fail with the refusal's text.
template <class Fail, class K>
auto withWellTypedOrFail(Fail&& fail, T t, K&& k) -> decltype(k()) {
  if (auto why = notWellTypedText(t)) return fail(*why);
  return k();
}
// Runs k when t is well typed, else raises InternalError with the refusal's text.
void requireWellTypedOrAbort(T t);
template <class K>
auto withWellTypedOrAbort(T t, K&& k) -> decltype(k()) {
  requireWellTypedOrAbort(t);
  return k();
}

// ---- extension-instruction state ---------------------------------------------------------------

struct BoundVars {
  std::map<untyped::Var, untyped::Ty> vars;
  std::optional<SomeHST> stack;
};
inline BoundVars emptyBoundVars() { return BoundVars{}; }

}  // namespace tarvek::michelson::type_check
