/*
 * Builds, walks, compares and prints the counted cons list of stack types, and prints the results
 * of typing instructions. New cells come from pushCell, which takes one cell from the pool and
 * gives it a counted link to the rest; release hands dead cells back to the same pool. The walks
 * follow references to rest in place, so they change no counts and rely on the starting stack
 * staying alive. A cell is counted plainly or atomically from its creation on, and shareable
 * rebuilds a stack whose cells are of the plain kind.
 */
#include "tarvek/michelson/type_check/frame_types.hpp"

#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/typed/sing.hpp"
#include "tarvek/util/internal_error.hpp"
#include "tarvek/util/node_pool.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::type_check {

// A cell whose last stack goes gives up its rest too: long stacks are released cell by cell, not
// by recursion.
void HST::release(const HSTCell* c) noexcept {
  using Pool = util::PoolAllocator<HSTCell>;
  while (c) {
    if (c->shared) {
      if (c->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    } else {
      // A plain load and store, not one atomic step: two threads counting the same unshared cell
      // could lose an update, so such cells must stay on one thread.
      const std::uint32_t left = c->refs.load(std::memory_order_relaxed) - 1;
      c->refs.store(left, std::memory_order_relaxed);
      if (left != 0) return;
    }
    auto* dead = const_cast<HSTCell*>(c);
    // The link is taken out before the destructor runs, so the destructor finds an empty rest and
    // does not enter release again; the loop then drops the count this cell held on the next one.
    c = std::exchange(dead->rest.cell_, nullptr);
    dead->~HSTCell();
    Pool().deallocate(dead, 1);
  }
}

HST HST::pushCell(T t, const HST& rest, bool shared) {
  HSTCell* c = util::PoolAllocator<HSTCell>().allocate(1);
  new (c) HSTCell{t, rest, rest.depth() + 1};
  c->shared = shared;
  HST s;
  s.cell_ = c;
  return s;
}

HST HST::push(T t) const { return pushCell(t, *this, false); }

HST HST::shareable() const {
  if (!cell_ || cell_->shared) return *this;  // the cells below a shareable one are shareable
  std::vector<T> ts;
  ts.reserve(depth());
  for (const HST* c = this; !c->empty(); c = &c->rest()) ts.push_back(c->top());
  HST s;
  // Built from the bottom up, so a shared cell lies only over shared cells: for [int, nat] the nat
  // cell is made first and int goes over it.
  for (auto it = ts.rbegin(); it != ts.rend(); ++it) s = pushCell(*it, s, true);
  return s;
}

T HST::at(std::size_t i) const {
  const HST* s = this;
  for (; i > 0; --i) s = &s->rest();
  return s->top();
}

HST HST::drop(std::size_t n) const { return below(n); }

const HST& HST::below(std::size_t n) const {
  const HST* s = this;
  // Stops at the bottom, so an n beyond the depth gives the empty stack, unlike at, which needs a
  // cell there.
  for (; n > 0 && !s->empty(); --n) s = &s->rest();
  return *s;
}

const HST& Stk::emptyStack() {
  static const HST nil;
  return nil;
}

HST hstFromTypes(const std::vector<T>& ts) {
  HST s;
  for (auto it = ts.rbegin(); it != ts.rend(); ++it) s = s.push(*it);
  return s;
}

bool eqHST(const HST& a, const HST& b) {
  const HST* x = &a;
  const HST* y = &b;
  while (!x->empty()) {
    if (y->empty()) throw util::InternalError("eqHST: stacks of different depth");
    if (!typed::eqSingT(x->top(), y->top())) return false;
    x = &x->rest();
    y = &y->rest();
  }
  if (!y->empty()) throw util::InternalError("eqHST: stacks of different depth");
  return true;
}

bool eqSomeHST(const SomeHST& a, const SomeHST& b) {
  // Ruling out different depths first keeps eqHST from throwing and lets the loop read y without
  // testing it for empty.
  if (a.hst.depth() != b.hst.depth()) return false;
  const HST* x = &a.hst;
  const HST* y = &b.hst;
  while (!x->empty()) {
    if (x->top() != y->top()) return false;
    x = &x->rest();
    y = &y->rest();
  }
  return eqHST(a.hst, b.hst);
}

util::Doc renderHST(util::RenderContext ctx, const HST& s) {
  if (s.empty()) return util::text("[]");
  util::Doc cells;
  bool first = true;
  for (const HST* c = &s; !c->empty(); c = &c->rest()) {
    util::Doc d = typed::renderSingType(ctx, c->top());
    cells = first ? d : cells + util::text(", ") + d;
    first = false;
  }
  return util::text("[ ") + cells + util::text(" ]");
}

std::string buildHST(const HST& s) { return util::renderPretty(renderHST(util::parensNotNeeded, s)); }

void showsPrec(std::string& out, int prec, const HST& s) {
  // Each cell opens a parenthesis for the rest (shown at precedence 8 > 7).
  std::size_t opened = 0;
  const HST* c = &s;
  int p = prec;
  while (!c->empty()) {
    // The first cell opens a parenthesis only when prec > 7, the later ones do so because p is
    // then 8. Two cells at prec 0 open one, which is closed after SNil.
    if (p > 7) {
      out += '(';
      ++opened;
    }
    out += '(';
    typed::showsPrecSingT(out, 0, c->top());
    out += ",Dict) ::& ";
    c = &c->rest();
    p = 8;
  }
  out += "SNil";
  out.append(opened, ')');
}

void showsPrec(std::string& out, int prec, const SomeHST& s) {
  util::showParen(out, prec > 10, [&] {
    out += "SomeHST ";
    showsPrec(out, 11, s.hst);
  });
}

std::string buildSomeTcInstrOut(const SomeTcInstrOut& o) {
  std::string out = buildTypedInstr(*o.instr);
  if (o.output) {
    out += " :: ";
    out += buildHST(*o.output);
  } else {
    out += " :: *";
  }
  return out;
}

std::string buildSomeTcInstr(const SomeTcInstr& r) {
  return buildHST(r.input) + " -> " + buildSomeTcInstrOut(r.out);
}

void showsPrec(std::string& out, int prec, const SomeTcInstrOut& o) {
  if (o.output) {
    util::showParen(out, prec > 9, [&] {
      showsPrecTypedInstr(out, 10, *o.instr);
      out += " ::: ";
      showsPrec(out, 10, *o.output);
    });
  } else {
    util::showParen(out, prec > 10, [&] {
      out += "AnyOutInstr ";
      showsPrecTypedInstr(out, 11, *o.instr);
    });
  }
}

void showsPrec(std::string& out, int prec, const SomeTcInstr& r) {
  util::showParen(out, prec > 8, [&] {
    showsPrec(out, 9, r.input);
    out += " :/ ";
    showsPrec(out, 9, r.out);
  });
}

std::optional<std::string> notWellTypedText(T t) {
  // The property flag settles the question without the full check; a type that lacks it may still
  // be accepted by checkWellTyped.
  if (t.has(typed::PropWellTyped)) return std::nullopt;
  auto r = typed::checkWellTyped(t);
  if (r) return std::nullopt;
  return typed::buildNotWellTyped(r.error());
}

void requireWellTypedOrAbort(T t) {
  if (auto why = notWellTypedText(t)) throw util::InternalError(*why);
}

}  // namespace tarvek::michelson::type_check
