/*
 * Builds and walks the tree of partially typechecked ops. A typing result enters through
 * typedResultToOp as a well-typed leaf; a failed instruction is made by mkSemiTypedInstr or
 * mkNonTypedInstr and becomes an op through mkIllTypedOp. Mapping, equality, debug text and
 * rendering then descend the same way: a semi-typed instruction leads on to its nested ops, while
 * well-typed and non-typed ones end the branch.
 */
#pragma once
// Partially typechecked programs: an ill-typed program is a tree in which typed and untyped parts
// alternate. Generic over the op type (the program uses ExpandedOp).

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "tarvek/michelson/type_check/frame_types.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/michelson/untyped/view.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/render.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::type_check {

template <class Op>
struct IllTypedInstr;

// A typed instruction with its stack types, top first.
template <class Op>
struct WellTypedOp {
  std::vector<T> input;
  // Empty both for code that leaves an empty stack and for code that always fails; the two cannot
  // be told apart from this field.
  std::vector<T> output;
  InstrP instr;
};
template <class Op>
struct IllTypedOp {
  // The pointer breaks the type cycle, since an ill-typed instruction can itself hold ops of this
  // kind. The node is const, so copies of an op can share it. It must not be null, as get()
  // dereferences it unchecked; mkIllTypedOp always fills it.
  std::shared_ptr<const IllTypedInstr<Op>> instr;
  const IllTypedInstr<Op>& get() const { return *instr; }
};

template <class Op>
struct TypeCheckedOp {
  // The order of the alternatives matters: isWellTyped tests for index 0.
  std::variant<WellTypedOp<Op>, IllTypedOp<Op>> v;

  bool isWellTyped() const { return v.index() == 0; }
  const WellTypedOp<Op>* wellTyped() const { return std::get_if<WellTypedOp<Op>>(&v); }
  // Null for a well-typed op. Otherwise the pointer is borrowed from the shared node and stays
  // valid only while some op still holds that node.
  const IllTypedInstr<Op>* illTyped() const {
    const auto* i = std::get_if<IllTypedOp<Op>>(&v);
    return i ? i->instr.get() : nullptr;
  }
};

// An instruction that failed, its nested code typechecked on its own.
template <class Op>
struct SemiTypedInstr {
  // Nested code is stored as checked ops, each with its own verdict, which is how typed parts can
  // sit below a failed parent.
  untyped::InstrAbstract<TypeCheckedOp<Op>> instr;
};
// An instruction that was not typechecked at all.
template <class Op>
struct NonTypedInstr {
  Op op;
};

template <class Op>
struct IllTypedInstr {
  std::variant<SemiTypedInstr<Op>, NonTypedInstr<Op>> v;
};

template <class Op>
TypeCheckedOp<Op> mkWellTypedOp(std::vector<T> in, std::vector<T> out, InstrP i) {
  return TypeCheckedOp<Op>{WellTypedOp<Op>{std::move(in), std::move(out), std::move(i)}};
}
template <class Op>
TypeCheckedOp<Op> mkIllTypedOp(IllTypedInstr<Op> i) {
  return TypeCheckedOp<Op>{IllTypedOp<Op>{std::make_shared<const IllTypedInstr<Op>>(std::move(i))}};
}
template <class Op>
IllTypedInstr<Op> mkSemiTypedInstr(untyped::InstrAbstract<TypeCheckedOp<Op>> i) {
  return IllTypedInstr<Op>{SemiTypedInstr<Op>{std::move(i)}};
}
template <class Op>
IllTypedInstr<Op> mkNonTypedInstr(Op op) {
  return IllTypedInstr<Op>{NonTypedInstr<Op>{std::move(op)}};
}

// ---- conversions -------------------------------------------------------------------------------

std::vector<T> hstToTs(const HST& s);

// Always a WellTypedOp; an always-failing result has an empty output stack type.
template <class Op>
TypeCheckedOp<Op> typedResultToOp(const SomeTcInstr& r) {
  return mkWellTypedOp<Op>(hstToTs(r.input), r.out.output ? hstToTs(*r.out.output) : std::vector<T>{},
                           r.out.instr);
}

// The view with its code as one well-typed op from [pair arg storage] to [ret].
template <class Op>
untyped::View<TypeCheckedOp<Op>> typedViewToOpView(const typed::SomeView& v, T storage);

// ---- mapping over the op type ------------------------------------------------------------------

template <class Op2, class Op, class F>
TypeCheckedOp<Op2> mapTypeCheckedOp(const F& f, const TypeCheckedOp<Op>& o);

// Recurses together with mapTypeCheckedOp and applies f only to the ops kept as written. A
// semi-typed parent holding a well-typed op and a non-typed x becomes the same parent holding that
// well-typed op and f(x).
template <class Op2, class Op, class F>
IllTypedInstr<Op2> mapIllTypedInstr(const F& f, const IllTypedInstr<Op>& i) {
  if (const auto* s = std::get_if<SemiTypedInstr<Op>>(&i.v)) {
    return mkSemiTypedInstr<Op2>(untyped::fmapInstr(
        [&](const TypeCheckedOp<Op>& o) { return mapTypeCheckedOp<Op2>(f, o); }, s->instr));
  }
  return mkNonTypedInstr<Op2>(f(std::get<NonTypedInstr<Op>>(i.v).op));
}
template <class Op2, class Op, class F>
TypeCheckedOp<Op2> mapTypeCheckedOp(const F& f, const TypeCheckedOp<Op>& o) {
  // Typed code does not depend on the op type, so stacks and instruction are carried over and f
  // never sees them.
  if (const auto* w = o.wellTyped()) return mkWellTypedOp<Op2>(w->input, w->output, w->instr);
  return mkIllTypedOp<Op2>(mapIllTypedInstr<Op2>(f, *o.illTyped()));
}
// Puts a copy of x in place of every op that was not typechecked; the tree's shape and its typed
// parts stay the same.
template <class Op2, class Op>
TypeCheckedOp<Op2> replaceOpsTypeCheckedOp(const Op2& x, const TypeCheckedOp<Op>& o) {
  return mapTypeCheckedOp<Op2>([&x](const Op&) { return x; }, o);
}
template <class Op2, class Op>
IllTypedInstr<Op2> replaceOpsIllTypedInstr(const Op2& x, const IllTypedInstr<Op>& i) {
  return mapIllTypedInstr<Op2>([&x](const Op&) { return x; }, i);
}

// ---- equality, debug text, rendering -----------------------------------------------------------

// The untyped form of a typed instruction (readable untyping), used by equality and rendering.
std::vector<untyped::ExpandedOp> typedInstrToOps(const typed::Instr& i);

template <class Op>
bool operator==(const TypeCheckedOp<Op>& a, const TypeCheckedOp<Op>& b);
template <class Op>
bool operator==(const IllTypedInstr<Op>& a, const IllTypedInstr<Op>& b) {
  // The kinds must match before the std::get calls on b below, which would throw on the other
  // alternative.
  if (a.v.index() != b.v.index()) return false;
  if (const auto* s = std::get_if<SemiTypedInstr<Op>>(&a.v))
    return s->instr == std::get<SemiTypedInstr<Op>>(b.v).instr;
  return std::get<NonTypedInstr<Op>>(a.v).op == std::get<NonTypedInstr<Op>>(b.v).op;
}
template <class Op>
bool operator==(const TypeCheckedOp<Op>& a, const TypeCheckedOp<Op>& b) {
  const auto* wa = a.wellTyped();
  const auto* wb = b.wellTyped();
  if (wa && wb) {
    if (wa->input != wb->input || wa->output != wb->output) return false;
    return wa->instr == wb->instr || typedInstrToOps(*wa->instr) == typedInstrToOps(*wb->instr);
  }
  // Exactly one side being well-typed means they differ. Past this line both are ill-typed, so
  // neither pointer below is null.
  if (wa || wb) return false;
  return *a.illTyped() == *b.illTyped();
}

// "WellTypedOp <instr>" / "IllTypedOp (<ill-typed>)".
template <class Op>
void showsPrec(std::string& out, int prec, const IllTypedInstr<Op>& i);
template <class Op>
void showsPrec(std::string& out, int prec, const TypeCheckedOp<Op>& o) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    if (const auto* w = o.wellTyped()) {
      out += "WellTypedOp ";
      showsPrecTypedInstr(out, util::appPrec1, *w->instr);
    } else {
      out += "IllTypedOp ";
      // Passing appPrec1 makes the inner text put itself in parentheses, as in "IllTypedOp
      // (NonTypedInstr ...)".
      showsPrec(out, util::appPrec1, *o.illTyped());
    }
  });
}
template <class Op>
void showsPrec(std::string& out, int prec, const IllTypedInstr<Op>& i) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    if (const auto* s = std::get_if<SemiTypedInstr<Op>>(&i.v)) {
      out += "SemiTypedInstr ";
      util::showsAt(out, util::appPrec1, s->instr);
    } else {
      out += "NonTypedInstr ";
      util::showsAt(out, util::appPrec1, std::get<NonTypedInstr<Op>>(i.v).op);
    }
  });
}

// A well-typed op as its untyped ops joined by ";" (no braces); an ill-typed one as written.
util::Doc renderWellTypedOp(const typed::Instr& i);
// This declaration has to precede TypeCheckedOpRender: its qualified call finds only what is
// declared before it.
template <class Op>
util::Doc toDoc(util::RenderContext ctx, const TypeCheckedOp<Op>& o);
template <class Op>
bool isPrintable(const TypeCheckedOp<Op>&) {
  return true;
}

namespace detail {
template <class Op>
struct TypeCheckedOpRender {
  util::Doc toDoc(util::RenderContext c, const TypeCheckedOp<Op>& o) const {
    return type_check::toDoc(c, o);
  }
  bool isPrintable(const TypeCheckedOp<Op>&) const { return true; }
};
}  // namespace detail

template <class Op>
util::Doc toDoc(util::RenderContext ctx, const TypeCheckedOp<Op>& o) {
  if (const auto* w = o.wellTyped()) return renderWellTypedOp(*w->instr);
  const IllTypedInstr<Op>& i = *o.illTyped();
  // ctx is not used for a semi-typed instruction or a well-typed op; only an op kept as written is
  // rendered with it.
  if (const auto* s = std::get_if<SemiTypedInstr<Op>>(&i.v))
    return untyped::renderInstrAbstract(detail::TypeCheckedOpRender<Op>{}, s->instr);
  return util::AdlRender{}.toDoc(ctx, std::get<NonTypedInstr<Op>>(i.v).op);
}

}  // namespace tarvek::michelson::type_check

namespace tarvek::michelson::untyped {
// Compiled once in instr_checked.cpp.
extern template struct InstrAbstract<type_check::TypeCheckedOp<ExpandedOp>>;
}  // namespace tarvek::michelson::untyped
