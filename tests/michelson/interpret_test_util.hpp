/*
 * Builds the inputs that interpreter tests need: a contract environment with fixed contents, and
 * typed instructions put together directly from constructors. The push and arithmetic helpers give
 * their instructions the default annotations of the opcode. Their results are all InstrP, so they
 * can be joined by seqOf or given a source position by at. Only the step budget of the environment
 * is a parameter.
 */
#pragma once
// Small builders for interpreter tests: an environment, values, and located instructions.

#include <string>
#include <vector>

#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/interpret/machine.hpp"
#include "tarvek/michelson/typed/arith.hpp"
#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/value.hpp"

namespace tarvek::michelson::testing {

using namespace typed;
// The typed instruction, not the macro of the same name (for tests that also see macro.hpp).
using typed::Seq;

inline tezos::KindedAddress testContractAddress(std::uint8_t fill = 1) {
  return tezos::ContractAddress(tezos::crypto::Hash{tezos::crypto::HashContract{},
                                                    tezos::crypto::Bytes(20, fill)});
}
inline tezos::KindedAddress testImplicitAddress(std::uint8_t fill = 2) {
  return tezos::ImplicitAddress(tezos::crypto::Hash{
      tezos::crypto::HashKey{tezos::crypto::KeyTypeEd25519}, tezos::crypto::Bytes(20, fill)});
}

inline ContractEnv testEnv(std::uint64_t budget = 1000) {
  tezos::KindRestrictedAddress src(tezos::constrainAddressKindDict(), testImplicitAddress());
  return mkContractEnv(tezos::Timestamp{mpz_class(0)}, RemainingSteps{budget}, tezos::Mutez{100}, {},
                       testContractAddress(), src, src, tezos::Mutez{5}, {},
                       tezos::ChainId{{0, 0, 0, 0}}, std::nullopt, Integer(7), ErrorSrcPos{},
                       Integer(1), nullptr);
}

inline InstrP at(std::uint64_t line, std::uint64_t col, InstrP i) {
  return WithLoc(ErrorSrcPos{SrcPos(line, col)}, std::move(i));
}
inline InstrP pushInt(long long n) {
  return AnnPUSH(ConstantScope{TInt()}, defaultAnns(InstrOp::AnnPUSH, {TInt()}), VInt(Integer(std::int64_t(n))));
}
inline InstrP pushNat(long long n) {
  return AnnPUSH(ConstantScope{TNat()}, defaultAnns(InstrOp::AnnPUSH, {TNat()}), VNat(Integer(std::int64_t(n))));
}
inline InstrP pushBool(bool b) {
  return AnnPUSH(ConstantScope{TBool()}, defaultAnns(InstrOp::AnnPUSH, {TBool()}), VBool(b));
}
inline InstrP pushValue(ValueP v) {
  // The type is read before v is moved, because the arguments of one call may be evaluated in
  // either order.
  T t = v->type;
  return AnnPUSH(ConstantScope{t}, defaultAnns(InstrOp::AnnPUSH, {t}), std::move(v));
}
// The operand types serve only to look up the operation record; op and m must name the same
// operation, as AnnADD and ArithMarker::Add do in addIntInt.
inline InstrP arith(InstrOp op, ArithMarker m, T l, T r) {
  const ArithOp* rec = lookupArith(m, l, r);
  return AnnArith(op, rec, defaultAnns(op));
}
inline InstrP unary(InstrOp op, ArithMarker m, T t) {
  const UnaryArithOp* rec = lookupUnaryArith(m, t);
  return AnnArith(op, rec, defaultAnns(op));
}
inline InstrP addIntInt() { return arith(InstrOp::AnnADD, ArithMarker::Add, TInt(), TInt()); }
// Needs at least one instruction, since front() and begin() are used without a check. A single
// instruction is passed on with an empty rest.
inline InstrP seqOf(std::vector<InstrP> xs) {
  InstrP first = xs.front();
  xs.erase(xs.begin());
  return concatInstrsNonEmpty(first, xs);
}
inline InstrP plain(InstrOp op) { return AnnOnly(op, defaultAnns(op)); }

}  // namespace tarvek::michelson::testing
