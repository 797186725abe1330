/*
 * Binds the generic typechecking templates to ExpandedOp and hands their outcomes to callers as
 * values. An op enters at typeCheckExpandedOp, which sends an instruction to its rule, a block to
 * typeCheckNestedSeq and a positioned op to typeCheckPositioned. Code inside blocks, values and
 * contracts is reached through two shared function objects, expandedOpChecker and
 * expandedSeqChecker, which are passed into the templates and lead back to the same dispatch. The
 * value and contract entries do their checking inside run, while the per-op functions return a
 * TypeCheckedSeq directly.
 */
#include "tarvek/michelson/type_check/entry.hpp"

#include "tarvek/michelson/type_check/ext.hpp"
#include "tarvek/michelson/type_check/instr.hpp"
#include "tarvek/michelson/type_check/value_impl.hpp"
#include "tarvek/michelson/typed/util.hpp"

namespace tarvek::michelson::type_check {

namespace {
template <class F>
auto run(F&& f) -> TcResult<decltype(f())> {
  // The op type is named here because it cannot be deduced from the callable. The success type
  // follows the callable: a lambda returning typed::ValueP gives TcResult<typed::ValueP>.
  return runTc<ExpandedOp>(std::forward<F>(f));
}
}  // namespace

namespace {
// A located block none of whose own ops is located elsewhere: a macro's expansion (a macro made
// of macros places them at its own position). Nothing in it can be stepped to, so it is typed as
// one step (typed::StepScope).
bool isOneStepBlock(const ExpandedOp& op, const ErrorSrcPos& at) {
  const auto* q = std::get_if<untyped::SeqEx>(&op.v);
  // An empty block is not a step, so it keeps the plain location wrapping.
  if (q == nullptr || q->ops.empty()) return false;
  // Only the block's direct ops are looked at, and an op without a position does not count against
  // it. With the block at P, ops at P and P give true, while ops at P and Q give false.
  for (const ExpandedOp& x : q->ops)
    if (const auto* w = std::get_if<untyped::WithSrcEx>(&x.v); w && w->pos != at) return false;
  return true;
}

// A macro's typed block without the locations and step scopes that repeat the macro's own
// position: the macros it is made of are no steps of their own.
typed::InstrP withoutRepeatedPosition(const typed::InstrP& block, const ErrorSrcPos& at) {
  typed::DfsSettings settings = typed::defaultDfsSettings();
  return typed::modifyInstrDepthFirst(
      settings,
      [&](const typed::InstrP& i) -> typed::InstrP {
        // Nodes at other positions stay as they are, so steps that are really elsewhere are not
        // lost.
        if (i->op != typed::InstrOp::WithLoc || i->srcPos() != at) return i;
        // A location directly over a step scope loses both layers, and any other location loses
        // one. Removing only the location would leave a scope inside the macro's own scope.
        return typed::isStepScope(*i->c1) ? i->c1->c1 : i->c1;
      },
      block);
}

// The op under its positions, wrapped in the innermost one. (One return of one result, so that the
// result is built in the caller's place.)
TypeCheckedSeq<ExpandedOp> typeCheckPositioned(const untyped::WithSrcEx& outer, const HST& s,
                                               const TcCtx<ExpandedOp>& ctx) {
  // Stacked positions are peeled in a loop. With P1 around P2 around an op, w ends at P2, and P1
  // reaches neither the error position nor the typed code.
  const untyped::WithSrcEx* w = &outer;
  while (const auto* inner = std::get_if<untyped::WithSrcEx>(&w->op->v)) w = inner;
  // Nearly every op is one positioned instruction: it goes to its rule at once.
  const auto* p = std::get_if<untyped::PrimEx>(&w->op->v);
  // The error position is set before the op is checked, so that a failure inside it is reported
  // there. After the loop the op is no longer a WithSrcEx, so typeCheckExpandedOp cannot come
  // straight back here with the same op.
  TypeCheckedSeq<ExpandedOp> r =
      p ? typeCheckPrimInstr<ExpandedOp>(expandedOpChecker(), p->instr, s, ctx.withErrorPos(w->pos))
        : typeCheckExpandedOp(*w->op, s, ctx.withErrorPos(w->pos));
  // (A typed prefix of a failure keeps the plain form: it never runs.)
  auto* whole = std::get_if<WellTypedSeq<ExpandedOp>>(&r.v);
  // A step scope needs a block that typed to its end and is one step; everything else gets the
  // ordinary location. The scope carries w->pos itself, which is why the same position is first
  // stripped from the code within.
  if (!p && whole && isOneStepBlock(*w->op, w->pos))
    whole->result.out.instr = typed::StepScope(w->pos, withoutRepeatedPosition(whole->result.out.instr, w->pos));
  else
    updateSeqInstr([&](SomeTcInstr& t) { wrapWithLocIn(w->pos, t); }, r);
  return r;
}
}  // namespace

TypeCheckedSeq<ExpandedOp> typeCheckExpandedOp(const ExpandedOp& op, const HST& s, const TcCtx<ExpandedOp>& ctx) {
  // An instruction without its own position is checked under the error position that ctx already
  // has.
  if (const auto* p = std::get_if<untyped::PrimEx>(&op.v)) return typeCheckPrimInstr<ExpandedOp>(expandedOpChecker(), p->instr, s, ctx);
  if (const auto* q = std::get_if<untyped::SeqEx>(&op.v)) return typeCheckNestedSeq(q->ops, s, ctx);
  // The op must be one of three forms. A further alternative would make std::get throw
  // std::bad_variant_access unless it gets a branch above.
  return typeCheckPositioned(std::get<untyped::WithSrcEx>(op.v), s, ctx);
}

TypeCheckedSeq<ExpandedOp> typeCheckNestedSeq(const std::vector<ExpandedOp>& ops, const HST& s,
                                              const TcCtx<ExpandedOp>& ctx) {
  TypeCheckedSeq<ExpandedOp> r = withStackTypeCommentSeq<ExpandedOp>(expandedOpChecker(), ops, s, ctx);
  // Wrapping comes after the whole block has been checked, so that Nested stands once around the
  // block and not around each op.
  updateSeqInstr([](SomeTcInstr& t) { t.out.instr = typed::Nested(std::move(t.out.instr)); }, r);
  return r;
}

const OpTypeChecker<ExpandedOp>& expandedOpChecker() {
  // Built on the first call and kept for the life of the program, so the reference may be held.
  // The lambda's body asks for this same object again, but only when it is called, not while it is
  // being built.
  static const OpTypeChecker<ExpandedOp> f = [](const ExpandedOp& op, const HST& s, const TcCtx<ExpandedOp>& c) {
    return typeCheckExpandedOp(op, s, c);
  };
  return f;
}

const SeqTypeChecker<ExpandedOp>& expandedSeqChecker() {
  // The op checker comes from the caller, so a caller's own checker stays in force for the ops.
  // Unlike typeCheckNestedSeq, this adds no Nested around the result.
  static const SeqTypeChecker<ExpandedOp> f = [](const OpTypeChecker<ExpandedOp>& check,
                                                 const std::vector<ExpandedOp>& ops, const HST& s,
                                                 const TcCtx<ExpandedOp>& c) {
    return withStackTypeCommentSeq<ExpandedOp>(check, ops, s, c);
  };
  return f;
}

// ---- what the instruction rules ask of values, contracts and extensions ------------------------

typed::ValueP InstrOpServices<ExpandedOp>::value(T t, const untyped::Value<ExpandedOp>& v,
                                                 const OpTypeChecker<ExpandedOp>& check, const TcCtx<ExpandedOp>& ctx) {
  // The null argument means that a value inside code is checked without a table of known
  // contracts. The context of the surrounding code is passed on unchanged.
  return typeCheckValueImpl<ExpandedOp>(ctx, t, nullptr, check, expandedSeqChecker(), v);
}

std::shared_ptr<const typed::Contract> InstrOpServices<ExpandedOp>::contract(const untyped::Contract<ExpandedOp>& c,
                                                                             const OpTypeChecker<ExpandedOp>& check,
                                                                             const TcCtx<ExpandedOp>& ctx) {
  return typeCheckContractImpl<ExpandedOp>(ctx, check, expandedSeqChecker(), c);
}

TypeCheckedSeq<ExpandedOp> InstrOpServices<ExpandedOp>::ext(const untyped::ExtInstrAbstract<ExpandedOp>& e,
                                                            const HST& s, const OpTypeChecker<ExpandedOp>& check,
                                                            const TcCtx<ExpandedOp>& ctx) {
  return typeCheckExtension<ExpandedOp>(ctx, check, expandedSeqChecker(), e, s);
}

// ---- values ----------------------------------------------------------------------------------------

namespace {
// The common path of the value entries. The mode already holds the value and its type, and both
// are passed again for the check itself, so callers must give the same pair in both places.
TcResult<typed::ValueP> valueIn(TypeCheckValue<ExpandedOp> mode, const OriginatedContracts* known, T t,
                                const untyped::Value<ExpandedOp>& v, TypeCheckOptions opts) {
  TcCtx<ExpandedOp> ctx = mkTcCtx<ExpandedOp>(TypeCheckMode<ExpandedOp>{std::move(mode)}, opts);
  return run([&] { return typeCheckValueImpl<ExpandedOp>(ctx, t, known, expandedOpChecker(), expandedSeqChecker(), v); });
}
}  // namespace

TcResult<typed::ValueP> typeCheckValue(T t, const untyped::Value<ExpandedOp>& v, TypeCheckOptions opts) {
  return valueIn(TypeCheckValue<ExpandedOp>{v, t, {}}, nullptr, t, v, opts);
}

// The finder is moved into the mode, the one way it reaches the check. The other value entries
// leave it empty.
TcResult<typed::ValueP> typeCheckValueWithBigMapFinder(BigMapFinder bigMapFinder, T t,
                                                       const untyped::Value<ExpandedOp>& v, TypeCheckOptions opts) {
  return valueIn(TypeCheckValue<ExpandedOp>{v, t, std::move(bigMapFinder)}, nullptr, t, v, opts);
}

TcResult<typed::ValueP> typeCheckValueWithContracts(const OriginatedContracts* knownContracts, T t,
                                                    const untyped::Value<ExpandedOp>& v, TypeCheckOptions opts) {
  return valueIn(TypeCheckValue<ExpandedOp>{v, t, {}}, knownContracts, t, v, opts);
}

TcResult<std::pair<T, typed::ValueP>> typeCheckValueOfType(const OriginatedContracts* knownContracts,
                                                           const untyped::Ty& ty, const untyped::Value<ExpandedOp>& v,
                                                           TypeCheckOptions opts) {
  // The untyped type is converted before valueIn is called, so this conversion is not covered by
  // run.
  T t = typed::someTypedInfoOf(ty).sing;
  auto r = valueIn(TypeCheckValue<ExpandedOp>{v, t, {}}, knownContracts, t, v, opts);
  // The success types differ, so the error has to be moved into a new result.
  if (!r) return util::makeUnexpected(std::move(r).error());
  return std::pair<T, typed::ValueP>{t, std::move(r).value()};
}

// ---- contracts -------------------------------------------------------------------------------------

TcResult<SomeContract> typeCheckContract(const untyped::Contract<ExpandedOp>& c, TypeCheckOptions opts) {
  return run([&] { return typeCheckContractGeneric<ExpandedOp>(expandedOpChecker(), expandedSeqChecker(), c, opts); });
}

TcResult<SomeContractAndStorage> typeCheckContractWithStorage(const untyped::Contract<ExpandedOp>& c,
                                                              const untyped::Value<ExpandedOp>& storage,
                                                              TypeCheckOptions opts) {
  return run([&] {
    // The contract and its storage value are checked in one run, so the caller gets a single
    // result or a single error for both.
    return typeCheckContractWithStorageGeneric<ExpandedOp>(expandedOpChecker(), expandedSeqChecker(), c, storage, opts);
  });
}

TcResult<SomeContract> typeCheckContractWithTypes(T param, T storage, const untyped::Contract<ExpandedOp>& c,
                                                  TypeCheckOptions opts) {
  return run([&] {
    // Both types are of type T, so swapping param and storage would still compile. Keep the order.
    return checkContractTypesGeneric<ExpandedOp>(param, storage, expandedOpChecker(), expandedSeqChecker(), c, opts);
  });
}

}  // namespace tarvek::michelson::type_check
