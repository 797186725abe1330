#pragma once
// The instruction typechecker's entries. The typechecker is one template over the op type
// (general.hpp); the program's instance is the one over ExpandedOp, compiled once in instr.cpp.
// Nested code (lambda bodies, contract code, views) goes through withStackTypeCommentSeq with the
// per-op typechecker, which hands each PrimEx instruction to typeCheckPrimInstr.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/type_check/frame.hpp"
#include "tarvek/michelson/type_check/frame_op.hpp"
#include "tarvek/michelson/type_check/frame_types.hpp"
#include "tarvek/michelson/typed/contract.hpp"
#include "tarvek/michelson/untyped/instr.hpp"

namespace tarvek::michelson::type_check {

// The first instruction, in pre-order over the ops and everything nested in them (code blocks,
// lambdas in values, created contracts), for which pred holds; specialised per op type.
template <class Op>
struct InstrOpWalk;

// What the rules ask of the rest of the typechecker; specialised per op type.
//   typed::ValueP value(T t, const untyped::Value<Op>&, const OpTypeChecker<Op>&, const TcCtx<Op>&)
//     typechecks a PUSH literal (mode TypeCheckValue already set); throws TcFailure<Op>.
//   std::shared_ptr<const typed::Contract> contract(const untyped::Contract<Op>&,
//     const OpTypeChecker<Op>&, const TcCtx<Op>&) typechecks a CREATE_CONTRACT literal.
//   TypeCheckedSeq<Op> ext(const untyped::ExtInstrAbstract<Op>&, const HST&, const OpTypeChecker<Op>&,
//     const TcCtx<Op>&) typechecks an extension instruction.
template <class Op>
struct InstrOpServices;

// The block typechecker: the ops typed one after another from the stack, keeping the typed prefix
// when an op fails, with stack-type comments when the options ask for them and, in strict mode,
// the deprecated-type check of the input stack. Never throws a typechecking failure.
template <IsInstrOp Op>
TypeCheckedSeq<Op> withStackTypeCommentSeq(const OpTypeChecker<Op>& check, const std::vector<Op>& ops,
                                           const HST& s, const TcCtx<Op>& ctx);
// One primitive instruction against the stack (the per-op typechecker hands it each PrimEx).
template <IsInstrOp Op>
TypeCheckedSeq<Op> typeCheckPrimInstr(const OpTypeChecker<Op>& check, const untyped::InstrAbstract<Op>& i,
                                      const HST& s, const TcCtx<Op>& ctx);

// ---- the ExpandedOp instance --------------------------------------------------------------------

template <>
struct InstrOpWalk<untyped::ExpandedOp> {
  template <class P>
  static bool anyInstr(const std::vector<untyped::ExpandedOp>& ops, P&& pred) {
    return untyped::anyInstr(ops, pred);
  }
};

template <>
struct InstrOpServices<untyped::ExpandedOp> {
  using Op = untyped::ExpandedOp;
  static typed::ValueP value(T t, const untyped::Value<Op>& v, const OpTypeChecker<Op>& check,
                             const TcCtx<Op>& ctx);
  static std::shared_ptr<const typed::Contract> contract(const untyped::Contract<Op>& c,
                                                         const OpTypeChecker<Op>& check,
                                                         const TcCtx<Op>& ctx);
  static TypeCheckedSeq<Op> ext(const untyped::ExtInstrAbstract<Op>& e, const HST& s,
                                const OpTypeChecker<Op>& check, const TcCtx<Op>& ctx);
};

extern template TypeCheckedSeq<untyped::ExpandedOp> withStackTypeCommentSeq<untyped::ExpandedOp>(
    const OpTypeChecker<untyped::ExpandedOp>&, const std::vector<untyped::ExpandedOp>&, const HST&,
    const TcCtx<untyped::ExpandedOp>&);
extern template TypeCheckedSeq<untyped::ExpandedOp> typeCheckPrimInstr<untyped::ExpandedOp>(
    const OpTypeChecker<untyped::ExpandedOp>&, const untyped::InstrAbstract<untyped::ExpandedOp>&,
    const HST&, const TcCtx<untyped::ExpandedOp>&);

}  // namespace tarvek::michelson::type_check
