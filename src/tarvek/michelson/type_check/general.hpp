/*
 * Typechecks blocks of untyped instructions against a typed stack and builds the typed
 * instructions, or an error together with the part that was typed. A block enters through
 * withStackTypeCommentSeq, whose loop hands each op and the current stack to the given checker;
 * typeCheckPrimInstr then picks the rule for a single instruction. Rules with nested code call
 * back into the block entry through InstrFrame::block, so the two halves recurse into each other.
 * Rules report refusals by throwing, and InstrFrame turns these into ill-typed results that keep
 * the instruction. The nesting counter and the list of typed instructions are per thread and are
 * given back in stack order.
 */
#pragma once
// The instruction typechecker, written once for any representation of untyped instructions that
// satisfies IsInstrOp: the block typechecker (one op after another, keeping the typed prefix of a
// block that fails), the dispatch over the 114 instructions, and the rules with nested code. The
// rules without nested code are plain functions of the stack's types (instr_rule.hpp).
//
// The program instantiates it for ExpandedOp (instr.cpp); a test instantiates it for an op type
// of its own. An op type also provides InstrOpWalk (the walk the SELF scan of lambda bodies
// needs) and InstrOpServices (value, contract and extension-instruction typechecking).

#include <functional>
#include <optional>
#include <vector>

#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/type_check/frame.hpp"
#include "tarvek/michelson/type_check/frame_op.hpp"
#include "tarvek/michelson/type_check/frame_types.hpp"
#include "tarvek/michelson/type_check/instr.hpp"
#include "tarvek/michelson/type_check/instr_rule.hpp"
#include "tarvek/michelson/typed/extract.hpp"
#include "tarvek/michelson/untyped/instr_unit.hpp"
#include "tarvek/util/internal_error.hpp"

namespace tarvek::michelson::type_check {

// ---- small helpers -------------------------------------------------------------------------------

namespace general_detail {

// The limit bounds the recursion of blocks within blocks, which would otherwise use up the machine
// stack on very deep code. The counter is per thread, so typechecking on one thread does not eat
// into the allowance of another.
inline const std::size_t maxNesting = 10000;
inline thread_local std::size_t nesting = 0;
struct NestingGuard {
  NestingGuard() {
    // Level 10000 is still accepted and level 10001 is refused. The count is taken back by hand
    // before raising, because a constructor that does not finish gets no destructor call and the
    // thread would keep the extra level for good.
    if (++nesting > maxNesting) {
      --nesting;
      util::internalError("typechecking: code nested more than 10000 levels deep");
    }
  }
  ~NestingGuard() { --nesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// context added to RuleContext but not here; at run time such a value reaches the internal error
// at the end.
inline TypeContext toTypeContext(RuleContext c) {
  switch (c) {
    case RuleContext::LambdaArgument: return TypeContext::LambdaArgument;
    case RuleContext::LambdaCodeCtx: return TypeContext::LambdaCodeCtx;
    case RuleContext::DipCode: return TypeContext::DipCode;
    case RuleContext::ConsArgument: return TypeContext::ConsArgument;
    case RuleContext::ComparisonArguments: return TypeContext::ComparisonArguments;
    case RuleContext::ContractParameter: return TypeContext::ContractParameter;
    case RuleContext::ContractStorage: return TypeContext::ContractStorage;
    case RuleContext::ArithmeticOperation: return TypeContext::ArithmeticOperation;
    case RuleContext::Iteration: return TypeContext::Iteration;
    case RuleContext::Cast: return TypeContext::Cast;
    case RuleContext::If: return TypeContext::If;
    case RuleContext::ContainerKeyType: return TypeContext::ContainerKeyType;
    case RuleContext::ContainerValueType: return TypeContext::ContainerValueType;
    case RuleContext::FailwithArgument: return TypeContext::FailwithArgument;
    case RuleContext::TicketsJoin: return TypeContext::TicketsJoin;
    case RuleContext::EmitArgument: return TypeContext::EmitArgument;
  }
  util::internalError("toTypeContext: unknown context");
}

// Turns the plain data of a rule's refusal into the public error type. The instruction is passed
// along only for InvalidInstruction, whose error quotes it; the other kinds are built from the
// fields of e alone.
template <class Op>
TcTypeError toTcTypeError(const RuleError& e, const untyped::InstrAbstract<Op>& i) {
  using K = RuleError::Kind;
  switch (e.kind) {
    case K::NotEnoughItemsOnStack: return {NotEnoughItemsOnStack{}};
    case K::UnexpectedType: return {UnexpectedType{e.alternatives}};
    case K::TypeEqError: return mkTypeEqError(e.expected, e.actual);
    case K::StackEqError: return mkStackEqError(e.expectedStack, e.actualStack);
    case K::UnsupportedTypeForScope: return mkUnsupportedTypeForScope(e.expected, e.reason);
    case K::NotNumericTypes: return {NotNumericTypes{e.expected, e.actual}};
    case K::InvalidInstruction: return mkInvalidInstruction(i, e.text);
    case K::IllegalEntrypoint: return {IllegalEntrypoint{untyped::InEpNameBadAnnotation{e.ann}}};
    case K::EntrypointNotFound: return {EntrypointNotFound{e.epName}};
    case K::CodeAlwaysFails: return {CodeAlwaysFails{}};
    case K::EmptyCode: return {EmptyCode{}};
    // InstrFrame::failure deals with this kind before calling here, since it becomes an error
    // about a value and not about an instruction. Reaching the internal error means that a caller
    // skipped that step.
    case K::SelfInValue: break;
  }
  util::internalError("toTcTypeError: not a type error");
}

// Applies a rule's stack effect: take off r.drop cells, then push the types of r.push, which are
// listed top first. With the stack [x, y, z], drop 2 and push [a, b], it pushes b and then a over
// z and gives [a, b, z]. The cells below the dropped ones are shared with the input.
inline SomeTcInstr ruleResult(const HST& s, RuleOut&& r) {
  if (r.anyOut) return SomeTcInstr{s, AnyOutInstr(std::move(r.instr))};
  const HST& base = s.below(r.drop);
  auto it = r.push.rbegin();
  if (it == r.push.rend()) return SomeTcInstr{s, withOutput(std::move(r.instr), base)};
  // The first push is made straight from the borrowed base, so that no counted copy of base is
  // needed just to start the loop. An empty push list has already returned above with base itself
  // as the output.
  HST out = base.push(*it);
  for (++it; it != r.push.rend(); ++it) out = out.push(*it);
  return SomeTcInstr{s, withOutput(std::move(r.instr), std::move(out))};
}

// The per-op comment before an instruction that does something, listing its input stack.
template <class Op>
void commentBefore(const TypeCheckOptions& o, TypeCheckedSeq<Op>& r) {
  if (!o.tcoStackTypeComments) return;
  updateSeqInstr([&](SomeTcInstr& x) { x = withStackTypeComment(o, x.input, x.out); }, r);
}

// The typed instructions of one block so far, in order: a slice at the end of one list per
// thread that the nested blocks share (each gives its slice back before its parent goes on), so
// a block allocates no list of its own.
class TypedPrefix {
public:
  // The base is the length of the thread's list at this moment, so the indices of this block begin
  // where the enclosing block's entries end. Objects of this class must be destroyed in reverse
  // order of creation, or size and operator[] would count the entries of another block.
  TypedPrefix() : all_(typedPrefixStack()), base_(all_.size()) {}
  ~TypedPrefix() { releaseTypedPrefix(base_); }
  TypedPrefix(const TypedPrefix&) = delete;
  TypedPrefix& operator=(const TypedPrefix&) = delete;
  std::size_t size() const { return all_.size() - base_; }
  // The reference goes stale when the shared vector grows, which a nested block can cause too, so
  // it must not be kept across a push_back or the checking of another op.
  InstrP& operator[](std::size_t i) { return all_[base_ + i]; }
  void push_back(InstrP i) { all_.push_back(std::move(i)); }

private:
  std::vector<InstrP>& all_;
  std::size_t base_;
};

// Wraps the ops from b up to e as not typechecked, for listing after an error. Both iterators must
// belong to the same vector with b not after e, since their distance is used as the size to
// reserve; an empty range gives an empty list.
template <class Op>
std::vector<IllTypedInstr<Op>> nonTypedOps(typename std::vector<Op>::const_iterator b,
                                           typename std::vector<Op>::const_iterator e) {
  std::vector<IllTypedInstr<Op>> out;
  out.reserve(static_cast<std::size_t>(e - b));
  for (auto it = b; it != e; ++it) out.push_back(mkNonTypedInstr<Op>(*it));
  return out;
}

// The same wrapping one level deeper: the untyped op is made into a checked op, the element type
// that a rebuilt instruction needs for its nested blocks. Used for a second branch that was not
// looked at because the first one failed.
template <class Op>
std::vector<TypeCheckedOp<Op>> nonTypedCheckedOps(const std::vector<Op>& ops) {
  std::vector<TypeCheckedOp<Op>> out;
  out.reserve(ops.size());
  for (const Op& op : ops) out.push_back(mkIllTypedOp<Op>(mkNonTypedInstr<Op>(op)));
  return out;
}

// Presents a whole typed block as a block of one checked op, so that a conditional refused because
// of its other branch can still show this one as typed.
template <class Op>
std::vector<TypeCheckedOp<Op>> oneTyped(const SomeTcInstr& r) {
  return {typedResultToOp<Op>(r)};
}

}  // namespace general_detail

// ---- the block typechecker --------------------------------------------------------------------------

// The first chest or chest_key of the stack's types, top first.
inline std::optional<T> checkDeprecatedStack(const HST& s) {
  // Assigning c from its own rest is sound because HST's copy assignment counts the new cell
  // before it lets go of the old one; s keeps the whole list alive besides.
  for (HST c = s; !c.empty(); c = c.rest())
    if (auto d = firstDeprecatedType(c.top())) return d;
  return std::nullopt;
}

// The op loop without the closing comment; iterative, the typed instructions joined to the right.
template <IsInstrOp Op>
TypeCheckedSeq<Op> typeCheckSeqNoLastComment(const OpTypeChecker<Op>& check, const std::vector<Op>& ops,
                                             const HST& s, const TcCtx<Op>& ctx) {
  using namespace general_detail;
  // An empty block is a Nop that leaves its stack as it is. Returning here also gives the loop
  // below at least one op, which its way of ending relies on.
  if (ops.empty()) return WellTypedSeq<Op>{SomeTcInstr{s, withOutput(typed::Nop(), s)}};
  TypedPrefix done;
  HST cur = s;
  // The prefix from s made of `done` followed by `last` (or `done` alone, never empty then); the
  // parts are moved into it.
  auto joined = [&](SomeTcInstrOut* last) {
    // Folds from the right: with done = [a, b] and last = c the result is Seq(a, Seq(b, c)). Since
    // the parts are moved out, this may run only once per block, which holds because the calls
    // stand in return statements.
    std::optional<HST> out;
    std::size_t j = done.size();
    InstrP acc;
    if (last) {
      acc = std::move(last->instr);
      out = std::move(last->output);
    } else {
      // Without a last result the final entry of done starts the fold, and cur, the stack after
      // that entry, is the output. An empty done would make the index wrap around, so callers must
      // have typed at least one op.
      acc = std::move(done[--j]);
      out = cur;
    }
    while (j-- > 0) {
      InstrP& i = done[j];
      // A Nop in front adds nothing and is left out. The instruction that starts the fold is not
      // tested, so a block made of Nops alone still yields an instruction.
      if (i->op != typed::InstrOp::Nop) acc = typed::Seq(std::move(i), std::move(acc));
    }
    return SomeTcInstr{s, SomeTcInstrOut{std::move(acc), std::move(out)}};
  };
  for (std::size_t k = 0; k < ops.size(); ++k) {
    TypeCheckedSeq<Op> r = check(ops[k], cur, ctx);
    commentBefore(ctx.options, r);
    auto restBegin = ops.begin() + static_cast<std::ptrdiff_t>(k + 1);
    if (auto* ill = std::get_if<IllTypedSeq<Op>>(&r.v)) {
      auto rest = std::move(ill->instrs);
      auto more = nonTypedOps<Op>(restBegin, ops.end());
      rest.insert(rest.end(), more.begin(), more.end());
      // When the first op fails there is no typed prefix to report, and joined(nullptr) would have
      // nothing to start from. From k = 1 on, done holds k instructions and the result is mixed.
      if (k == 0) return IllTypedSeq<Op>{std::move(ill->error), std::move(rest)};
      return MixedSeq<Op>{joined(nullptr), std::move(ill->error), std::move(rest)};
    }
    // The op was itself typed in part, so its own typed prefix is joined after the earlier
    // instructions, and its remainder comes before the ops that follow it in this block.
    if (auto* mixed = std::get_if<MixedSeq<Op>>(&r.v)) {
      auto rest = std::move(mixed->rest);
      auto more = nonTypedOps<Op>(restBegin, ops.end());
      rest.insert(rest.end(), more.begin(), more.end());
      return MixedSeq<Op>{joined(&mixed->prefix.out), std::move(mixed->error), std::move(rest)};
    }
    SomeTcInstr& w = std::get<WellTypedSeq<Op>>(r.v).result;
    // An always-failing instruction is accepted only as the last op, where it makes the whole
    // block always failing. In [FAILWITH, DROP] the DROP has no input stack to be checked against,
    // so the block ends here with an error that carries the ops left over.
    if (w.out.isAnyOut() && restBegin != ops.end()) {
      // The ops after an always-failing instruction can never run.
      ErrorSrcPos pos = opSrcPos(*restBegin).value_or(ErrorSrcPos{});
      std::vector<Op> unreachable(restBegin, ops.end());
      return MixedSeq<Op>{joined(&w.out), TcUnreachableCode<Op>{pos, std::move(unreachable)},
                          nonTypedOps<Op>(restBegin + 1, ops.end())};
    }
    if (k + 1 == ops.size()) return WellTypedSeq<Op>{joined(&w.out)};
    done.push_back(std::move(w.out.instr));
    // The output is present here: an always-failing op has returned above, either as unreachable
    // code when ops follow it or as the result of the block when it is the last.
    cur = std::move(*w.out.output);
  }
  // Not reached, because the last op returns from the loop whether it is well typed or not, and
  // the empty block has returned before the loop.
  util::internalError("typeCheckSeqNoLastComment: unreachable");
}

namespace general_detail {
// The block with the closing comment when the options ask for it. (One return of one result, so
// that the result is built in the caller's place.)
template <IsInstrOp Op>
TypeCheckedSeq<Op> commentedSeq(const OpTypeChecker<Op>& check, const std::vector<Op>& ops, const HST& s,
                                const TcCtx<Op>& ctx) {
  TypeCheckedSeq<Op> r = typeCheckSeqNoLastComment(check, ops, s, ctx);
  // Appends the comment after the complete sequence, so it describes the stack the block leaves;
  // an always-failing block has no such stack and gets the comment for std::nullopt. The input and
  // output types stay the same, only the instruction grows.
  if (ctx.options.tcoStackTypeComments) {
    updateSeqInstr(
        [](SomeTcInstr& t) {
          if (t.out.isAnyOut())
            t = SomeTcInstr{t.input, AnyOutInstr(typed::Seq(t.out.instr, stackTypeComment(std::nullopt)))};
          else
            t = SomeTcInstr{t.input, withOutput(typed::Seq(t.out.instr, stackTypeComment(hstToTs(*t.out.output))),
                                                *t.out.output)};
        },
        r);
  }
  return r;
}
}  // namespace general_detail

// The entry for a block at any depth. The guard counts this level until the function returns. In
// strict mode a deprecated type on the starting stack refuses the block before its first op is
// checked, and the ops are then listed as not typechecked.
template <IsInstrOp Op>
TypeCheckedSeq<Op> withStackTypeCommentSeq(const OpTypeChecker<Op>& check, const std::vector<Op>& ops,
                                           const HST& s, const TcCtx<Op>& ctx) {
  using namespace general_detail;
  NestingGuard guard;
  if (ctx.options.tcoStrictChecks) {
    if (auto d = checkDeprecatedStack(s))
      return IllTypedSeq<Op>{mkTcDeprecatedType<Op>(std::string(deprecatedTypeMessage), *d),
                             nonTypedOps<Op>(ops.begin(), ops.end())};
  }
  return commentedSeq(check, ops, s, ctx);
}

// ---- the frame of one instruction -------------------------------------------------------------------

template <IsInstrOp Op>
struct InstrFrame {
  // The frame borrows its arguments and the view ts reads the same stack, so it may live only as
  // long as the call that checks the instruction. That is why it cannot be copied.
  const OpTypeChecker<Op>& check;
  const untyped::InstrAbstract<Op>& instr;
  const HST& s;
  const TcCtx<Op>& ctx;
  Stk ts;  // the input stack's types, top first

  InstrFrame(const OpTypeChecker<Op>& c, const untyped::InstrAbstract<Op>& i, const HST& st,
             const TcCtx<Op>& cx)
      : check(c), instr(i), s(st), ctx(cx), ts(st) {}
  InstrFrame(const InstrFrame&) = delete;
  InstrFrame& operator=(const InstrFrame&) = delete;

  // The reported stack is a parameter because a failure inside DIP concerns the stack its block
  // starts from, not the one the instruction received. SomeHST makes a copy that may cross
  // threads, so the error can outlive this typechecking run.
  TcErrorOf<Op> failure(std::optional<TypeContext> c, std::optional<TcTypeError> e,
                        const HST& reported) const {
    return TcFailedOnInstr<Op>{instr, SomeHST{reported}, ctx.errorPos(), c, std::move(e)};
  }
  TcErrorOf<Op> failure(std::optional<TypeContext> c, std::optional<TcTypeError> e) const {
    return failure(c, std::move(e), s);
  }
  TcErrorOf<Op> failure(const RuleFailure& f) const {
    using general_detail::toTcTypeError;
    using general_detail::toTypeContext;
    // A SELF refused within a value is reported against the value being pushed or checked, not
    // against the instruction. The rule may raise this kind only in value mode, because the value
    // and its type are read from that mode here.
    if (f.error && f.error->kind == RuleError::Kind::SelfInValue) {
      const auto* v = ctx.mode().template get<TypeCheckValue>();
      return TcFailedOnValue<Op>{v->value, v->type, "The SELF instruction cannot appear in a lambda",
                                 ctx.errorPos(), std::nullopt};
    }
    std::optional<TypeContext> c;
    if (f.context) c = toTypeContext(*f.context);
    std::optional<TcTypeError> e;
    if (f.error) e = toTcTypeError(*f.error, instr);
    return failure(c, std::move(e));
  }
  // Leaves by throwing, so the callbacks given to bindTypeCheckedSeqOp can refuse a body whose
  // block is well typed but whose output does not suit the instruction.
  [[noreturn]] void fail(std::optional<TypeContext> c, std::optional<TcTypeError> e) const {
    throwTcError<Op>(failure(c, std::move(e)));
  }
  std::vector<IllTypedInstr<Op>> nonTypedSelf() const { return {mkNonTypedInstr<Op>(liftInstr(instr))}; }
  TypeCheckedSeq<Op> illTyped(TcErrorOf<Op> e) const { return IllTypedSeq<Op>{std::move(e), nonTypedSelf()}; }

  // A rule without nested code: its result, or its failure with the instruction untyped.
  template <class F>
  TypeCheckedSeq<Op> run(F&& rule) const {
    // Two kinds of refusal end here. A RuleFailure is bare data and gets the instruction, stack
    // and position added by failure; a TcFailure already holds a finished error, for instance one
    // thrown while a pushed value is checked, and is passed on unwrapped.
    try {
      return WellTypedSeq<Op>{general_detail::ruleResult(s, rule())};
    } catch (RuleFailure& f) {
      return illTyped(failure(f));
    } catch (TcFailure<Op>& e) {
      return illTyped(std::move(e.error));
    }
  }
  // The stack checks of a rule with nested code; their failure keeps the instruction untyped.
  template <class F>
  auto precheck(F&& f, std::optional<TypeCheckedSeq<Op>>& failed) const -> decltype(f()) {
    try {
      return f();
    } catch (RuleFailure& e) {
      failed = illTyped(failure(e));
      return decltype(f()){};
    }
  }

  // Reduces the context to what the plain rules need. A mode that is neither value nor contract
  // counts as test. The two parameter pointers borrow from the contract mode and stay
  // null-or-default otherwise, so the result is meant for use within one rule call.
  RuleEnv ruleEnv() const {
    RuleEnv e;
    e.notInView = ctx.instrEnv.tieOutsideView;
    e.strict = ctx.options.tcoStrictChecks;
    const TypeCheckMode<Op>& m = ctx.mode();
    if (m.template get<TypeCheckValue>()) {
      e.mode = ModeKind::Value;
    } else if (const auto* c = m.template get<TypeCheckContract>()) {
      e.mode = ModeKind::Contract;
      e.paramScope = &c->param.scope;
      e.paramNotes = &c->param.notes;
    } else {
      e.mode = ModeKind::Test;
    }
    return e;
  }

  // Nested code goes through the block entry again, so it gets the same depth count, deprecation
  // check and stack comments as the outer block. The second form takes another context, which
  // lambda bodies use.
  TypeCheckedSeq<Op> block(const std::vector<Op>& ops, const HST& from) const {
    return withStackTypeCommentSeq<Op>(check, ops, from, ctx);
  }
  TypeCheckedSeq<Op> block(const std::vector<Op>& ops, const HST& from, const TcCtx<Op>& c) const {
    return withStackTypeCommentSeq<Op>(check, ops, from, c);
  }
};

// ---- rules with nested code ---------------------------------------------------------------------------

// The two branches of a conditional, typechecked in order and their outputs unified.
template <IsInstrOp Op, class MkTyped, class Rebuild>
TypeCheckedSeq<Op> typeCheckBranches(const InstrFrame<Op>& f, MkTyped&& mkTyped, Rebuild&& rebuild,
                                     const std::vector<Op>& ops1, const std::vector<Op>& ops2,
                                     const HST& s1, const HST& s2) {
  using namespace general_detail;
  TypeCheckedSeq<Op> r1 = f.block(ops1, s1);
  // The pointer reaches into r1, and t is still read after the second branch has been checked, so
  // r1 must stay in place and unchanged until the end.
  const SomeTcInstr* t = r1.wellTyped();
  if (!t) {
    return IllTypedSeq<Op>{*r1.error(),
                           {mkSemiTypedInstr<Op>(rebuild(typeCheckedSeqToOps(r1), nonTypedCheckedOps(ops2)))}};
  }
  TypeCheckedSeq<Op> r2 = f.block(ops2, s2);
  const SomeTcInstr* u = r2.wellTyped();
  if (!u) {
    return IllTypedSeq<Op>{*r2.error(),
                           {mkSemiTypedInstr<Op>(rebuild(oneTyped<Op>(*t), typeCheckedSeqToOps(r2)))}};
  }
  InstrP a = t->out.instr, b = u->out.instr;
  const auto& po = t->out.output;
  const auto& qo = u->out.output;
  // A branch that always fails puts no demand on the output, so the other branch decides it: if
  // one ends in FAILWITH and the other leaves [int], the conditional leaves [int]. When neither
  // has an output, the conditional always fails too.
  if (!po && !qo) return WellTypedSeq<Op>{SomeTcInstr{f.s, AnyOutInstr(mkTyped(a, b))}};
  if (!po) return WellTypedSeq<Op>{SomeTcInstr{f.s, withOutput(mkTyped(a, b), *qo)}};
  if (!qo) return WellTypedSeq<Op>{SomeTcInstr{f.s, withOutput(mkTyped(a, b), *po)}};
  std::vector<T> pts = hstToTs(*po), qts = hstToTs(*qo);
  // Both branches go on, so their stacks must agree type by type. On a mismatch both are shown as
  // typed, since the fault lies in their combination, and the second branch's stack is given as
  // the expected one.
  if (decideTypeListEq(pts, qts)) return WellTypedSeq<Op>{SomeTcInstr{f.s, withOutput(mkTyped(a, b), *qo)}};
  return IllTypedSeq<Op>{f.failure(TypeContext::If, mkStackEqError(qts, pts)),
                         {mkSemiTypedInstr<Op>(rebuild(oneTyped<Op>(*t), oneTyped<Op>(*u)))}};
}

// The block of DIP and DIP n, refused when it fails on every path.
template <IsInstrOp Op, class Rebuild, class OnFail, class OnOk>
auto typeCheckDipBody(const InstrFrame<Op>& f, Rebuild&& rebuild, const std::vector<Op>& ops,
                      const HST& b, OnFail&& onFail, OnOk&& onOk) {
  TypeCheckedSeq<Op> r = f.block(ops, b);
  const SomeTcInstr* w = r.wellTyped();
  if (!w) {
    return onFail(*r.error(), std::vector<IllTypedInstr<Op>>{mkSemiTypedInstr<Op>(rebuild(typeCheckedSeqToOps(r)))});
  }
  // Unlike a loop body, a DIP block that always fails is refused: it has no output for the hidden
  // cells to be put back on. The error reports b, the stack the block itself saw.
  if (w->out.isAnyOut()) {
    std::vector<TypeCheckedOp<Op>> one{mkWellTypedOp<Op>(hstToTs(b), {}, w->out.instr)};
    return onFail(f.failure(TypeContext::DipCode, TcTypeError{CodeAlwaysFails{}}, b),
                  std::vector<IllTypedInstr<Op>>{mkSemiTypedInstr<Op>(rebuild(std::move(one)))});
  }
  return onOk(w->out.instr, *w->out.output);
}

// The untyped instruction with checked ops in its nested blocks; the rebuild callbacks produce it
// to show how far the typing of a nested block got.
template <class Op>
using CheckedInstr = untyped::InstrAbstract<TypeCheckedOp<Op>>;
template <class Op>
using CheckedOps = std::vector<TypeCheckedOp<Op>>;

template <IsInstrOp Op>
TypeCheckedSeq<Op> ruleDIP(const InstrFrame<Op>& f, const std::vector<Op>& ops) {
  if (f.s.empty()) return f.illTyped(f.failure(std::nullopt, TcTypeError{NotEnoughItemsOnStack{}}));
  T top = f.s.top();
  return typeCheckDipBody(
      f, [](CheckedOps<Op> xs) { return CheckedInstr<Op>(untyped::DIP<TypeCheckedOp<Op>>{std::move(xs)}); },
      ops, f.s.rest(),
      [](TcErrorOf<Op> e, std::vector<IllTypedInstr<Op>> l) -> TypeCheckedSeq<Op> {
        return IllTypedSeq<Op>{std::move(e), std::move(l)};
      },
      [&](InstrP body, const HST& out) -> TypeCheckedSeq<Op> {
        // The hidden top goes back over whatever the block left: from [int, nat], a block that
        // drops the nat leaves [], and the result is [int].
        return WellTypedSeq<Op>{SomeTcInstr{f.s, withOutput(typed::DIP(body), out.push(top))}};
      });
}

template <IsInstrOp Op>
TypeCheckedSeq<Op> ruleDIPN(const InstrFrame<Op>& f, std::uint64_t n, const std::vector<Op>& ops) {
  // The walk takes off n cells before the block is looked at.
  if (n > f.s.depth()) return f.illTyped(f.failure(std::nullopt, TcTypeError{NotEnoughItemsOnStack{}}));
  // The narrowing loses nothing, because n has just been found to be no larger than the depth. An
  // n equal to the depth is allowed and gives the block an empty stack.
  auto k = static_cast<std::size_t>(n);
  return typeCheckDipBody(
      f,
      [n](CheckedOps<Op> xs) {
        return CheckedInstr<Op>(untyped::DIPN<TypeCheckedOp<Op>>{n, std::move(xs)});
      },
      ops, f.s.drop(k),
      [](TcErrorOf<Op> e, std::vector<IllTypedInstr<Op>> l) -> TypeCheckedSeq<Op> {
        return IllTypedSeq<Op>{std::move(e), std::move(l)};
      },
      [&](InstrP body, const HST& out) -> TypeCheckedSeq<Op> {
        HST o = out;
        // Puts the hidden cells back deepest first, so that they end in their old order. For n = 2
        // on [a, b, c] and a block that turns [c] into [d], it pushes b and then a, giving [a, b,
        // d]. With n = 0 nothing is pushed.
        for (std::size_t j = k; j-- > 0;) o = o.push(f.s.at(j));
        return WellTypedSeq<Op>{SomeTcInstr{f.s, withOutput(typed::DIPN(util::peanoNatural(n), body), o)}};
      });
}

template <IsInstrOp Op>
TypeCheckedSeq<Op> ruleLOOP(const InstrFrame<Op>& f, const std::vector<Op>& ops) {
  std::optional<TypeCheckedSeq<Op>> failed;
  // The shape has to be settled first: only then is there known to be a top cell for rest to take
  // off.
  f.precheck([&] { loopShape(f.ts); return 0; }, failed);
  if (failed) return *failed;
  HST rest = f.s.rest();
  return bindTypeCheckedSeqOp<Op>(
      f.block(ops, rest),
      [](CheckedOps<Op> xs) { return CheckedInstr<Op>(untyped::LOOP<TypeCheckedOp<Op>>{std::move(xs)}); },
      [&](const SomeTcInstr& b) {
        // A body that always fails does not make the loop fail, since a false condition skips the
        // body; the stack after the loop is then the input without its condition.
        if (b.out.isAnyOut()) return SomeTcInstr{f.s, withOutput(typed::LOOP(b.out.instr), rest)};
        std::vector<T> o = hstToTs(*b.out.output);
        // The body must leave the loop's full input, condition included, so that it can run again.
        // From [bool, int] the body starts on [int] and has to end on [bool, int], and the loop
        // leaves [int].
        if (std::vector<T> in = f.ts.toVector(); !decideTypeListEq(o, in))
          f.fail(TypeContext::Iteration, mkStackEqError(in, o));
        return SomeTcInstr{f.s, withOutput(typed::LOOP(b.out.instr), rest)};
      });
}

template <IsInstrOp Op>
TypeCheckedSeq<Op> ruleLOOP_LEFT(const InstrFrame<Op>& f, const std::vector<Op>& ops) {
  std::optional<TypeCheckedSeq<Op>> failed;
  auto ab = f.precheck(
      [&] {
        // Both sides are checked before the block: a goes on the body's stack and b on the stack
        // after the loop, and a pushed cell has to be well typed.
        auto x = orShape(f.ts, untyped::InstrTag::LOOP_LEFT);
        requireWellTyped(x.first);
        requireWellTyped(x.second);
        return x;
      },
      failed);
  if (failed) return *failed;
  T a = ab.first, b = ab.second;
  HST rest = f.s.rest();
  return bindTypeCheckedSeqOp<Op>(
      f.block(ops, rest.push(a)),
      [](CheckedOps<Op> xs) { return CheckedInstr<Op>(untyped::LOOP_LEFT<TypeCheckedOp<Op>>{std::move(xs)}); },
      [&](const SomeTcInstr& body) {
        // A right value ends the loop without running the body, so b over the rest is the output
        // even if the body always fails.
        if (body.out.isAnyOut())
          return SomeTcInstr{f.s, withOutput(typed::LOOP_LEFT(body.out.instr), rest.push(b))};
        const HST& o = *body.out.output;
        std::vector<T> ots = hstToTs(o);
        // The body sees the left content and must produce the whole input again. From [or a b,
        // nat] it starts on [a, nat], has to end on [or a b, nat], and the loop leaves [b, nat].
        if (std::vector<T> in = f.ts.toVector(); !decideTypeListEq(ots, in))
          f.fail(TypeContext::Iteration, mkStackEqError(in, ots));
        return SomeTcInstr{f.s, withOutput(typed::LOOP_LEFT(body.out.instr), o.rest().push(b))};
      });
}

template <IsInstrOp Op>
TypeCheckedSeq<Op> ruleMAP(const InstrFrame<Op>& f, const VarAnn& va, const std::vector<Op>& ops) {
  std::optional<TypeCheckedSeq<Op>> failed;
  auto ke = f.precheck(
      [&] {
        auto x = mapShape(f.ts);
        requireWellTyped(x.second);
        return x;
      },
      failed);
  if (failed) return *failed;
  ContainerKind kind = ke.first;
  T elem = ke.second;
  T container = f.s.top();
  HST rest = f.s.rest();
  // Reading from the second cell on needs a non-empty stack, which mapShape has established by
  // now. The list is kept to compare with what the body leaves under its result.
  std::vector<T> restTs(f.ts.begin() + 1, f.ts.end());
  return bindTypeCheckedSeqOp<Op>(
      f.block(ops, rest.push(elem)),
      [&va](CheckedOps<Op> xs) {
        return CheckedInstr<Op>(untyped::MAP<TypeCheckedOp<Op>>{va, std::move(xs)});
      },
      [&](const SomeTcInstr& body) {
        // MAP needs the type the body leaves on top to form its own result, so a body that always
        // fails is refused here, while ITER accepts one.
        if (body.out.isAnyOut()) f.fail(TypeContext::Iteration, TcTypeError{CodeAlwaysFails{}});
        const HST& o = *body.out.output;
        if (o.empty()) f.fail(TypeContext::Iteration, std::nullopt);
        T b = o.top();
        std::vector<T> rs2 = hstToTs(o.rest());
        // Below its result the body must leave the rest as it was. From [list int, nat] it starts
        // on [int, nat]; if it ends on [string, nat], the result is [list string, nat].
        if (!decideTypeListEq(restTs, rs2)) f.fail(TypeContext::Iteration, mkStackEqError(rs2, restTs));
        T result = mapResultType(kind, container, b);
        // The body chooses b freely, so the container built from it is a new type that no earlier
        // check covers; it has to pass before it is pushed as a cell.
        auto w = typed::checkWellTyped(result);
        if (!w) f.fail(std::nullopt, mkUnsupportedTypeForScope(w.error().type, w.error().reason));
        InstrP i = typed::AnnMAP(container, b, varAnns(va), body.out.instr);
        return SomeTcInstr{f.s, withOutput(i, o.rest().push(result))};
      });
}

template <IsInstrOp Op>
TypeCheckedSeq<Op> ruleITER(const InstrFrame<Op>& f, const std::vector<Op>& ops) {
  using namespace general_detail;
  std::optional<TypeCheckedSeq<Op>> failed;
  auto ke = f.precheck(
      [&] {
        auto x = iterShape(f.ts);
        requireWellTyped(x.second);
        return x;
      },
      failed);
  if (failed) return *failed;
  T elem = ke.second;
  T container = f.s.top();
  HST rest = f.s.rest();
  std::vector<T> restTs(f.ts.begin() + 1, f.ts.end());
  // An empty body is refused outright, before any block is checked. The refusal is made into a
  // result so that both cases take the same way through bindTypeCheckedSeqOp.
  TypeCheckedSeq<Op> body = ops.empty()
                                ? TypeCheckedSeq<Op>(f.illTyped(f.failure(TypeContext::Iteration, TcTypeError{EmptyCode{}})))
                                : f.block(ops, rest.push(elem));
  return bindTypeCheckedSeqOp<Op>(
      body, [](CheckedOps<Op> xs) { return CheckedInstr<Op>(untyped::ITER<TypeCheckedOp<Op>>{std::move(xs)}); },
      [&](const SomeTcInstr& b) {
        // An empty container never runs the body, so a body that always fails still leaves a way
        // past the instruction, with the rest as output.
        if (b.out.isAnyOut()) return SomeTcInstr{f.s, withOutput(typed::ITER(container, b.out.instr), rest)};
        std::vector<T> o = hstToTs(*b.out.output);
        // The body consumes the element and must leave just the rest: from [list int, nat] it
        // starts on [int, nat] and has to end on [nat], ready for the next element.
        if (!decideTypeListEq(o, restTs)) f.fail(TypeContext::Iteration, mkStackEqError(restTs, o));
        return SomeTcInstr{f.s, withOutput(typed::ITER(container, b.out.instr), *b.out.output)};
      });
}

// The first SELF of a lambda body, in pre-order.
template <IsInstrOp Op>
std::optional<untyped::InstrAbstract<Op>> firstNestedSelf(const std::vector<Op>& ops) {
  std::optional<untyped::InstrAbstract<Op>> found;
  // The predicate stops the walk by returning true, so the copy stored is the first match. The
  // copy is returned because the error made from it quotes the instruction.
  InstrOpWalk<Op>::anyInstr(ops, [&](const untyped::InstrAbstract<Op>& i) {
    if (i.tag() != untyped::InstrTag::SELF) return false;
    found = i;
    return true;
  });
  return found;
}

template <IsInstrOp Op>
TypeCheckedSeq<Op> ruleLambda(const InstrFrame<Op>& f, bool rec, const VarAnn& va, const untyped::Ty& argTy,
                              const untyped::Ty& resTy, const std::vector<Op>& ops) {
  typed::SomeTypedInfo arg = typed::someTypedInfoOf(argTy);
  typed::SomeTypedInfo res = typed::someTypedInfoOf(resTy);
  std::optional<TypeCheckedSeq<Op>> failed;
  f.precheck(
      [&] {
        requireWellTyped(arg.sing);
        requireWellTyped(res.sing);
        return 0;
      },
      failed);
  if (failed) return *failed;
  // Looked for before the body is typechecked, so a SELF anywhere the walk reaches is reported as
  // such, even if an earlier op of the body has a type error of its own.
  if (auto self = firstNestedSelf<Op>(ops)) {
    return f.illTyped(f.failure(TypeContext::LambdaCodeCtx,
                                mkInvalidInstruction(*self, "SELF instruction cannot be used in a LAMBDA")));
  }
  T lam = typed::TLambda(arg.sing, res.sing);
  // The body starts on a fresh stack and sees nothing of the stack around it. For int to nat it is
  // [int], or for the recursive form [int, lambda int nat]; the lambda is pushed first so that the
  // argument comes out on top.
  HST start = rec ? SNil().push(lam).push(arg.sing) : SNil().push(arg.sing);
  auto rebuild = [&](CheckedOps<Op> xs) {
    if (rec) return CheckedInstr<Op>(untyped::LAMBDA_REC<TypeCheckedOp<Op>>{va, argTy, resTy, std::move(xs)});
    return CheckedInstr<Op>(untyped::LAMBDA<TypeCheckedOp<Op>>{va, argTy, resTy, std::move(xs)});
  };
  return bindTypeCheckedSeqOp<Op>(f.block(ops, start, f.ctx.withOutsideView(true)), rebuild, [&](const SomeTcInstr& b) {
    bool alwaysFails = b.out.isAnyOut();
    // A body that always fails has no output to compare with the result type and is accepted; the
    // flag is handed to the typed instruction instead. Otherwise the output is checked against the
    // declared result type.
    if (!alwaysFails) {
      if (auto err = eqHSTOrError(res.sing, *b.out.output)) f.fail(TypeContext::LambdaCodeCtx, *err);
    }
    typed::Anns a = typed::mkAnns({typed::annElem(va), typed::notesElem(arg.notes), typed::notesElem(res.notes)});
    InstrP i = rec ? typed::AnnLAMBDA_REC(arg.sing, res.sing, std::move(a), alwaysFails, b.out.instr)
                   : typed::AnnLAMBDA(arg.sing, res.sing, std::move(a), alwaysFails, b.out.instr);
    // The lambda goes over the instruction's own input stack, not over anything the body left.
    return SomeTcInstr{f.s, withOutput(i, f.s.push(lam))};
  });
}

template <IsInstrOp Op>
TypeCheckedSeq<Op> rulePUSH(const InstrFrame<Op>& f, const VarAnn& va, const untyped::Ty& tyArg,
                            const untyped::Value<Op>& v) {
  return f.run([&] {
    typed::SomeTypedInfo t = typed::someTypedInfoOf(tyArg);
    // The new mode records the value and its type, which InstrFrame::failure reads if a SELF turns
    // up in a lambda inside the value. The work runs inside run, so a failure thrown on the way
    // becomes an ill-typed PUSH.
    TcCtx<Op> vctx = f.ctx.withMode(TypeCheckMode<Op>{TypeCheckValue<Op>{v, t.sing, {}}});
    typed::ValueP value = InstrOpServices<Op>::value(t.sing, v, f.check, vctx);
    return pushFinish(f.ts, va, t.sing, t.notes, std::move(value));
  });
}

template <IsInstrOp Op>
TypeCheckedSeq<Op> ruleCREATE_CONTRACT(const InstrFrame<Op>& f, const VarAnn& va1, const VarAnn& va2,
                                       const untyped::Contract<Op>& c) {
  return f.run([&] {
    // The stack is checked before the contract, so a wrong stack is reported without typechecking
    // the nested contract. The type g found here is handed on to the finishing step.
    T g = createContractPrecheck(f.ts, f.ruleEnv());
    // The contract is typechecked on its own: the instruction environment does not reach it.
    TcCtx<Op> cctx{TypeCheckInstrEnv{}, f.ctx.env, f.ctx.options};
    std::shared_ptr<const typed::Contract> tc = InstrOpServices<Op>::contract(c, f.check, cctx);
    return createContractFinish(g, va1, va2, std::move(tc));
  });
}

// ---- the dispatch ---------------------------------------------------------------------------------------

template <template <class> class N, class Op>
const N<Op>& node(const untyped::InstrAbstract<Op>& i) {
  // The alternative asked for must match the tag of i; std::get throws std::bad_variant_access
  // otherwise. Each case of the dispatch therefore names the node of its own tag.
  return std::get<N<Op>>(i.v);
}

// Chooses the rule by tag. Instructions without nested code go through run, which catches their
// refusals; those with blocks use precheck and then a helper that types the blocks. Extension
// instructions go directly to the op type's services and get the input stack as it is.
template <IsInstrOp Op>
TypeCheckedSeq<Op> typeCheckPrimInstr(const OpTypeChecker<Op>& check, const untyped::InstrAbstract<Op>& i,
                                      const HST& s, const TcCtx<Op>& ctx) {
  using untyped::InstrTag;
  using U = TypeCheckedOp<Op>;
  InstrFrame<Op> f(check, i, s, ctx);
  const Stk& ts = f.ts;
  auto run = [&](auto&& rule) { return f.run(rule); };
  switch (i.tag()) {
    case InstrTag::EXT:
      return InstrOpServices<Op>::ext(*node<untyped::EXT>(i).ext, s, check, ctx);
    case InstrTag::DROPN: return run([&] { return ruleDROPN(ts, node<untyped::DROPN>(i).n); });
    case InstrTag::DROP: return run([&] { return ruleDROP(ts); });
    case InstrTag::DUP: return run([&] { return ruleDUP(ts, node<untyped::DUP>(i).va); });
    case InstrTag::DUPN: {
      const auto& x = node<untyped::DUPN>(i);
      return run([&] { return ruleDUPN(ts, x.va, x.n); });
    }
    case InstrTag::SWAP: return run([&] { return ruleSWAP(ts); });
    case InstrTag::DIG: return run([&] { return ruleDIG(ts, node<untyped::DIG>(i).n); });
    case InstrTag::DUG: return run([&] { return ruleDUG(ts, node<untyped::DUG>(i).n); });
    case InstrTag::PUSH: {
      const auto& x = node<untyped::PUSH>(i);
      return rulePUSH(f, x.va, x.ty, x.val);
    }
    case InstrTag::SOME: {
      const auto& x = node<untyped::SOME>(i);
      return run([&] { return ruleSOME(ts, x.ta, x.va); });
    }
    case InstrTag::NONE: {
      const auto& x = node<untyped::NONE>(i);
      return run([&] { return ruleNONE(ts, x.ta, x.va, x.ty); });
    }
    case InstrTag::UNIT: {
      const auto& x = node<untyped::UNIT>(i);
      return run([&] { return ruleUNIT(ts, x.ta, x.va); });
    }
    case InstrTag::IF_NONE: {
      const auto& x = node<untyped::IF_NONE>(i);
      std::optional<TypeCheckedSeq<Op>> failed;
      // The option's content goes only to the second block: from [option int, nat] the first
      // starts on [nat] and the second on [int, nat].
      T a = f.precheck([&] { T e = ifNoneShape(ts); requireWellTyped(e); return e; }, failed);
      if (failed) return *failed;
      HST rest = s.rest();
      return typeCheckBranches(
          f, [](InstrP l, InstrP r) { return typed::IF_NONE(l, r); },
          [](CheckedOps<Op> l, CheckedOps<Op> r) { return CheckedInstr<Op>(untyped::IF_NONE<U>{std::move(l), std::move(r)}); },
          x.ops, x.ops2, rest, rest.push(a));
    }
    case InstrTag::PAIR: {
      const auto& x = node<untyped::PAIR>(i);
      return run([&] { return rulePAIR(ts, x.ta, x.va, x.fa, x.fa2); });
    }
    case InstrTag::UNPAIR: {
      const auto& x = node<untyped::UNPAIR>(i);
      return run([&] { return ruleUNPAIR(ts, x.va, x.va2, x.fa, x.fa2); });
    }
    case InstrTag::PAIRN: {
      const auto& x = node<untyped::PAIRN>(i);
      return run([&] { return rulePAIRN(ts, x.va, x.n); });
    }
    case InstrTag::UNPAIRN: return run([&] { return ruleUNPAIRN(ts, node<untyped::UNPAIRN>(i).n); });
    case InstrTag::CAR: {
      const auto& x = node<untyped::CAR>(i);
      return run([&] { return ruleCAR(ts, x.va, x.fa); });
    }
    case InstrTag::CDR: {
      const auto& x = node<untyped::CDR>(i);
      return run([&] { return ruleCDR(ts, x.va, x.fa); });
    }
    case InstrTag::LEFT: {
      const auto& x = node<untyped::LEFT>(i);
      return run([&] { return ruleLEFT(ts, x.ta, x.va, x.fa, x.fa2, x.ty); });
    }
    case InstrTag::RIGHT: {
      const auto& x = node<untyped::RIGHT>(i);
      return run([&] { return ruleRIGHT(ts, x.ta, x.va, x.fa, x.fa2, x.ty); });
    }
    case InstrTag::IF_LEFT: {
      const auto& x = node<untyped::IF_LEFT>(i);
      std::optional<TypeCheckedSeq<Op>> failed;
      // Both sides are checked up front, as each becomes the top cell of one branch: from [or a b,
      // nat] the first block starts on [a, nat] and the second on [b, nat].
      auto ab = f.precheck(
          [&] {
            auto y = orShape(ts, InstrTag::IF_LEFT);
            requireWellTyped(y.first);
            requireWellTyped(y.second);
            return y;
          },
          failed);
      if (failed) return *failed;
      T a = ab.first, b = ab.second;
      HST rest = s.rest();
      return typeCheckBranches(
          f, [](InstrP l, InstrP r) { return typed::IF_LEFT(l, r); },
          [](CheckedOps<Op> l, CheckedOps<Op> r) { return CheckedInstr<Op>(untyped::IF_LEFT<U>{std::move(l), std::move(r)}); },
          x.ops, x.ops2, rest.push(a), rest.push(b));
    }
    case InstrTag::NIL: {
      const auto& x = node<untyped::NIL>(i);
      return run([&] { return ruleNIL(ts, x.ta, x.va, x.ty); });
    }
    case InstrTag::CONS: return run([&] { return ruleCONS(ts, node<untyped::CONS>(i).va); });
    case InstrTag::IF_CONS: {
      const auto& x = node<untyped::IF_CONS>(i);
      std::optional<TypeCheckedSeq<Op>> failed;
      // The first block keeps the list and gets the element over it, so s is pushed on whole: from
      // [list int, nat] it starts on [int, list int, nat], while the second block starts on [nat].
      T e = f.precheck([&] { T el = ifConsShape(ts); requireWellTyped(el); return el; }, failed);
      if (failed) return *failed;
      return typeCheckBranches(
          f, [](InstrP l, InstrP r) { return typed::IF_CONS(l, r); },
          [](CheckedOps<Op> l, CheckedOps<Op> r) { return CheckedInstr<Op>(untyped::IF_CONS<U>{std::move(l), std::move(r)}); },
          x.ops, x.ops2, s.push(e), s.rest());
    }
    case InstrTag::SIZE: return run([&] { return ruleSIZE(ts, node<untyped::SIZE>(i).va); });
    case InstrTag::EMPTY_SET: {
      const auto& x = node<untyped::EMPTY_SET>(i);
      return run([&] { return ruleEMPTY_SET(ts, x.ta, x.va, x.ty); });
    }
    case InstrTag::EMPTY_MAP: {
      const auto& x = node<untyped::EMPTY_MAP>(i);
      return run([&] { return ruleEMPTY_MAP(ts, x.ta, x.va, x.ty, x.ty2); });
    }
    case InstrTag::EMPTY_BIG_MAP: {
      const auto& x = node<untyped::EMPTY_BIG_MAP>(i);
      return run([&] { return ruleEMPTY_BIG_MAP(ts, x.ta, x.va, x.ty, x.ty2); });
    }
    case InstrTag::MAP: {
      const auto& x = node<untyped::MAP>(i);
      return ruleMAP(f, x.va, x.ops);
    }
    case InstrTag::ITER: return ruleITER(f, node<untyped::ITER>(i).ops);
    case InstrTag::MEM: return run([&] { return ruleMEM(ts, node<untyped::MEM>(i).va); });
    case InstrTag::GET: return run([&] { return ruleGET(ts, node<untyped::GET>(i).va); });
    case InstrTag::GETN: {
      const auto& x = node<untyped::GETN>(i);
      return run([&] { return ruleGETN(ts, x.va, x.n); });
    }
    case InstrTag::UPDATE: return run([&] { return ruleUPDATE(ts, node<untyped::UPDATE>(i).va); });
    case InstrTag::UPDATEN: {
      const auto& x = node<untyped::UPDATEN>(i);
      return run([&] { return ruleUPDATEN(ts, x.va, x.n); });
    }
    case InstrTag::GET_AND_UPDATE:
      return run([&] { return ruleGET_AND_UPDATE(ts, node<untyped::GET_AND_UPDATE>(i).va); });
    case InstrTag::IF: {
      const auto& x = node<untyped::IF>(i);
      std::optional<TypeCheckedSeq<Op>> failed;
      // The condition carries nothing into the branches, so there is no type to keep from the
      // check and both blocks start from the same rest.
      f.precheck([&] { ifShape(ts); return 0; }, failed);
      if (failed) return *failed;
      HST rest = s.rest();
      return typeCheckBranches(
          f, [](InstrP l, InstrP r) { return typed::IF(l, r); },
          [](CheckedOps<Op> l, CheckedOps<Op> r) { return CheckedInstr<Op>(untyped::IF<U>{std::move(l), std::move(r)}); },
          x.ops, x.ops2, rest, rest);
    }
    case InstrTag::LOOP: return ruleLOOP(f, node<untyped::LOOP>(i).ops);
    case InstrTag::LOOP_LEFT: return ruleLOOP_LEFT(f, node<untyped::LOOP_LEFT>(i).ops);
    case InstrTag::LAMBDA: {
      const auto& x = node<untyped::LAMBDA>(i);
      return ruleLambda(f, false, x.va, x.ty, x.ty2, x.ops);
    }
    case InstrTag::LAMBDA_REC: {
      const auto& x = node<untyped::LAMBDA_REC>(i);
      return ruleLambda(f, true, x.va, x.ty, x.ty2, x.ops);
    }
    case InstrTag::EXEC: return run([&] { return ruleEXEC(ts, node<untyped::EXEC>(i).va); });
    case InstrTag::APPLY: return run([&] { return ruleAPPLY(ts, node<untyped::APPLY>(i).va); });
    case InstrTag::DIP: return ruleDIP(f, node<untyped::DIP>(i).ops);
    case InstrTag::DIPN: {
      const auto& x = node<untyped::DIPN>(i);
      return ruleDIPN(f, x.n, x.ops);
    }
    case InstrTag::FAILWITH: return run([&] { return ruleFAILWITH(ts); });
    case InstrTag::CAST: {
      const auto& x = node<untyped::CAST>(i);
      return run([&] { return ruleCAST(ts, x.va, x.ty); });
    }
    case InstrTag::RENAME: return run([&] { return ruleRENAME(ts, node<untyped::RENAME>(i).va); });
    case InstrTag::PACK: return run([&] { return rulePACK(ts, node<untyped::PACK>(i).va); });
    case InstrTag::UNPACK: {
      const auto& x = node<untyped::UNPACK>(i);
      return run([&] { return ruleUNPACK(ts, x.ta, x.va, x.ty); });
    }
    case InstrTag::CONCAT: return run([&] { return ruleCONCAT(ts, node<untyped::CONCAT>(i).va); });
    case InstrTag::SLICE: return run([&] { return ruleSLICE(ts, node<untyped::SLICE>(i).va); });
    // The four arithmetic instructions share one rule; the tag passed along must agree with the
    // case, because it tells the rule which operation to type.
    case InstrTag::ADD: return run([&] { return ruleArith(InstrTag::ADD, ts, node<untyped::ADD>(i).va); });
    case InstrTag::SUB: return run([&] { return ruleArith(InstrTag::SUB, ts, node<untyped::SUB>(i).va); });
    case InstrTag::MUL: return run([&] { return ruleArith(InstrTag::MUL, ts, node<untyped::MUL>(i).va); });
    case InstrTag::EDIV: return run([&] { return ruleArith(InstrTag::EDIV, ts, node<untyped::EDIV>(i).va); });
    case InstrTag::COMPARE: return run([&] { return ruleCOMPARE(ts, node<untyped::COMPARE>(i).va); });
    case InstrTag::VIEW: {
      const auto& x = node<untyped::VIEW>(i);
      return run([&] { return ruleVIEW(ts, x.va, x.name, x.ty); });
    }
    case InstrTag::SELF: {
      const auto& x = node<untyped::SELF>(i);
      // The rule environment is built here because this rule depends on the mode and on being
      // inside a view, not on the stack alone. It is made anew for the call, as it borrows from
      // the context.
      return run([&] { return ruleSELF(ts, x.va, x.fa, f.ruleEnv()); });
    }
    case InstrTag::CONTRACT: {
      const auto& x = node<untyped::CONTRACT>(i);
      return run([&] { return ruleCONTRACT(ts, x.va, x.fa, x.ty); });
    }
    case InstrTag::TRANSFER_TOKENS:
      return run([&] { return ruleTRANSFER_TOKENS(ts, node<untyped::TRANSFER_TOKENS>(i).va, f.ruleEnv()); });
    case InstrTag::SET_DELEGATE:
      return run([&] { return ruleSET_DELEGATE(ts, node<untyped::SET_DELEGATE>(i).va, f.ruleEnv()); });
    case InstrTag::CREATE_CONTRACT: {
      const auto& x = node<untyped::CREATE_CONTRACT>(i);
      return ruleCREATE_CONTRACT(f, x.va, x.va2, *x.contract);
    }
    case InstrTag::NEVER: return run([&] { return ruleNEVER(ts); });
    case InstrTag::OPEN_CHEST:
      return run([&] { return ruleOPEN_CHEST(ts, node<untyped::OPEN_CHEST>(i).va, f.ruleEnv()); });
    case InstrTag::SAPLING_EMPTY_STATE: {
      const auto& x = node<untyped::SAPLING_EMPTY_STATE>(i);
      return run([&] { return ruleSAPLING_EMPTY_STATE(ts, x.va, x.memo); });
    }
    case InstrTag::MIN_BLOCK_TIME:
      return run([&] { return ruleMIN_BLOCK_TIME(ts, node<untyped::MIN_BLOCK_TIME>(i).anns); });
    case InstrTag::EMIT: {
      const auto& x = node<untyped::EMIT>(i);
      return run([&] { return ruleEMIT(ts, x.va, x.fa, x.ty); });
    }
    default: {
      // The fixed-shape rules: every remaining instruction has one field, its variable annotation.
      const VarAnn* va = nullptr;
      std::visit(
          [&](const auto& node) {
            // A node without a va field leaves the pointer null and ends in the internal error.
            // One with va and further fields would pass and have those fields ignored, so a new
            // instruction of that kind needs a case of its own above.
            if constexpr (requires { node.va; }) va = &node.va;
          },
          i.v);
      if (!va) util::internalError("typeCheckPrimInstr: instruction without a rule");
      return run([&] { return ruleSimple(i.tag(), ts, *va); });
    }
  }
}

}  // namespace tarvek::michelson::type_check
