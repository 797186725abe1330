/*
 * Converts blocks of ops to untyped values and back, checks a contract's parameter type, compares
 * stacks and types, and adds comments and locations to typed code. The comparisons return nothing
 * on a match and an error value on a mismatch; they do not throw the error themselves. hstToTs
 * flattens a stack, top first, for both the comparisons and the stack comments. The per-thread
 * prefix list is the one piece of mutable state, and its slices must be given back innermost
 * first.
 */
#include "tarvek/michelson/type_check/frame.hpp"

#include "tarvek/michelson/typed/contract_ops.hpp"
#include "tarvek/michelson/typed/entrypoints.hpp"
#include "tarvek/michelson/typed/extract.hpp"
#include "tarvek/michelson/typed/sing.hpp"
#include "tarvek/util/show.hpp"

namespace tarvek::michelson::type_check {

using untyped::ExpandedOp;
using untyped::PrimEx;
using untyped::SeqEx;
using untyped::WithSrcEx;

// ---- ExpandedOp as an instruction representation ------------------------------------------------

std::optional<ErrorSrcPos> InstrOpTraits<ExpandedOp>::opSrcPos(const ExpandedOp& op) {
  if (const auto* w = std::get_if<WithSrcEx>(&op.v)) return w->pos;
  return std::nullopt;
}

namespace {
// The op inside its source positions.
const ExpandedOp& unwrapSrc(const ExpandedOp& op) {
  const ExpandedOp* o = &op;
  while (const auto* w = std::get_if<WithSrcEx>(&o->v)) o = &*w->op;
  return *o;
}
bool isBlock(const ExpandedOp& op) { return std::holds_alternative<SeqEx>(unwrapSrc(op).v); }
}  // namespace

std::optional<untyped::Value<ExpandedOp>> InstrOpTraits<ExpandedOp>::opsToValue(const ExpandedOp& op) {
  const auto* s = std::get_if<SeqEx>(&unwrapSrc(op).v);
  if (!s) return std::nullopt;
  // An empty block has no ops to tell code from data, so it gets its own kind instead of an empty
  // lambda or sequence.
  if (s->ops.empty()) return untyped::ValueNil<ExpandedOp>();
  // A block holding an instruction is code; it is looked through once, so that nested blocks
  // are converted in time linear in their size.
  for (const ExpandedOp& x : s->ops)
    if (!isBlock(x)) return untyped::ValueLambda<ExpandedOp>(s->ops);
  std::vector<untyped::Value<ExpandedOp>> vs;
  vs.reserve(s->ops.size());
  // The dereference relies on the loop above: every x is a block by now, and a block always
  // converts.
  for (const ExpandedOp& x : s->ops) vs.push_back(*opsToValue(x));
  return untyped::ValueSeq<ExpandedOp>(std::move(vs));
}

std::optional<ExpandedOp> InstrOpTraits<ExpandedOp>::valueToOps(const untyped::Value<ExpandedOp>& v) {
  using K = untyped::ValueKind;
  if (v.kind() == K::ValueNil) return untyped::SeqExOp({});
  if (v.kind() == K::ValueLambda) return untyped::SeqExOp(v.ops());
  if (v.kind() != K::ValueSeq) return std::nullopt;
  std::vector<ExpandedOp> ops;
  ops.reserve(v.values().size());
  for (const auto& x : v.values()) {
    auto o = valueToOps(x);
    // One element with no block form, at whatever depth, makes the whole conversion give nothing;
    // no partial block is returned.
    if (!o) return std::nullopt;
    ops.push_back(std::move(*o));
  }
  return untyped::SeqExOp(std::move(ops));
}

// ---- the contract parameter type -----------------------------------------------------------------

util::Expected<SomeParamType, TcTypeError> someParamTypeFromUntyped(const untyped::ParameterType& p) {
  typed::SomeTypedInfo info = typed::someTypedInfoOf(p.ty);
  // The successful check yields the scope evidence that is stored in the result, so a
  // SomeParamType built here has passed it.
  auto scope = typed::checkParameterScope(info.sing);
  if (!scope) return util::makeUnexpected(mkUnsupportedTypeForScope(info.sing, scope.error()));
  auto notes = typed::mkParamNotes(info.notes, p.rootAnn);
  if (!notes) return util::makeUnexpected(mkIllegalParamDecl(notes.error()));
  return SomeParamType{*scope, *notes};
}

untyped::ParameterType someParamTypeToUntyped(const SomeParamType& p) {
  return untyped::ParameterType{typed::notesToUntypedTy(p.notes.pnNotes), p.notes.pnRootAnn};
}

// Compares the untyped type rebuilt from the notes and the root annotation; the scope evidence
// takes no part.
bool operator==(const SomeParamType& a, const SomeParamType& b) {
  return someParamTypeToUntyped(a) == someParamTypeToUntyped(b);
}

// Prints the notes only, so the scope evidence does not appear in the text.
void showsPrec(std::string& out, int prec, const SomeParamType& p) {
  util::showParen(out, prec >= util::appPrec1, [&] {
    out += "SomeParamType ";
    util::showRecord(out, util::appPrec1, "UnsafeParamNotes",
                     util::field("pnNotes", util::showsWith([&](std::string& o, int d) {
                                   typed::showsPrecNotes(o, d, p.notes.pnNotes);
                                 })),
                     util::field("pnRootAnn", p.notes.pnRootAnn));
  });
}

std::string buildSomeParamType(const SomeParamType& p) { return untyped::buildType(someParamTypeToUntyped(p)); }

// ---- comparisons ----------------------------------------------------------------------------------

std::vector<T> hstToTs(const HST& s) {
  std::vector<T> out;
  out.reserve(s.depth());
  for (const HST* c = &s; !c->empty(); c = &c->rest()) out.push_back(c->top());
  return out;
}

std::size_t hstDepth(const HST& s) { return s.depth(); }

bool decideTypeListEq(const std::vector<T>& a, const std::vector<T>& b) { return a == b; }

std::optional<TcTypeError> eqStackTypes(const HST& actual, const HST& expected) {
  // The cheap test comes first, so that stacks it already finds the same are not copied into
  // lists.
  if (actual.sameAs(expected)) return std::nullopt;
  std::vector<T> a = hstToTs(actual);
  std::vector<T> e = hstToTs(expected);
  if (decideTypeListEq(a, e)) return std::nullopt;
  // The error takes the expected stack first, the reverse of this function's own parameters;
  // swapping them would mislabel both in the message.
  return mkStackEqError(std::move(e), std::move(a));
}

std::optional<TcTypeError> eqHSTOrError(T t, const HST& s) {
  // The depth is tested before top() is called, so an empty stack is reported as a mismatch and
  // its top is never read.
  if (s.depth() == 1 && s.top() == t) return std::nullopt;
  return mkStackEqError({t}, hstToTs(s));
}

std::optional<TcTypeError> eqType(T actual, T expected) {
  if (actual == expected) return std::nullopt;
  return mkTypeEqError(expected, actual);
}

// ---- comments and locations -----------------------------------------------------------------------

bool isNopOrExtOnly(const typed::Instr& i) {
  using O = typed::InstrOp;
  // Only the first half of a Seq is visited by recursion; the second half and wrappers continue in
  // the loop, so a long right-nested sequence does not deepen the call stack. Seq(Nop, Seq(Ext,
  // Nop)) gives true, and the first other instruction ends the walk with false.
  const typed::Instr* x = &i;
  for (;;) {
    switch (x->op) {
      case O::Nop:
      case O::Ext:
        return true;
      case O::WithLoc:
      case O::Nested:
        x = x->c1.get();
        continue;
      case O::Seq:
        if (!isNopOrExtOnly(*x->c1)) return false;
        x = x->c2.get();
        continue;
      default:
        return false;
    }
  }
}

SomeTcInstr withStackTypeComment(const TypeCheckOptions& o, const HST& inp, const SomeTcInstrOut& out) {
  if (!o.tcoStackTypeComments || isNopOrExtOnly(*out.instr)) return SomeTcInstr{inp, out};
  // The comment goes in front within a new Seq, and the output stack is passed on unchanged
  // because the comment is not meant to affect it.
  return SomeTcInstr{inp, SomeTcInstrOut{typed::Seq(stackTypeComment(hstToTs(inp)), out.instr), out.output}};
}

InstrP stackTypeComment(std::optional<std::vector<T>> types) {
  typed::CommentType ct{typed::CommentTypeKind::StackTypeComment, {}, std::move(types)};
  return typed::Ext(typed::ExtInstr{typed::ExtInstrKind::COMMENT_ITEM, ct});
}

SomeTcInstr wrapWithLoc(ErrorSrcPos loc, const SomeTcInstr& r) {
  // Works on a copy, so r keeps its unwrapped instruction; wrapWithLocIn is the variant that
  // changes its argument.
  SomeTcInstr w = r;
  wrapWithLocIn(loc, w);
  return w;
}

void wrapWithLocIn(ErrorSrcPos loc, SomeTcInstr& r) {
  // Both conditions are needed to skip: a result without an output stack is wrapped even when its
  // instruction is already a WithLoc.
  if (r.out.output && r.out.instr->op == typed::InstrOp::WithLoc) return;
  r.out.instr = typed::WithLoc(loc, std::move(r.out.instr));
}

namespace {
thread_local std::vector<InstrP> typedPrefixes;
}  // namespace

std::vector<InstrP>& typedPrefixStack() { return typedPrefixes; }

// Keeps the first base entries and drops the rest: with 7 entries and base 3, the last 4 go. base
// must not exceed the current size, and an outer slice released early would take the inner ones
// with it.
void releaseTypedPrefix(std::size_t base) {
  typedPrefixes.erase(typedPrefixes.begin() + static_cast<std::ptrdiff_t>(base), typedPrefixes.end());
  // The room of a very long block goes back to the allocator once the outermost block is done.
  if (base == 0 && typedPrefixes.capacity() > 65536) std::vector<InstrP>().swap(typedPrefixes);
}

typed::Contract mapSomeContractInstrs(const std::function<InstrP(const InstrP&)>& f, const typed::Contract& c) {
  return typed::transformAllCode(f, c);
}

}  // namespace tarvek::michelson::type_check
