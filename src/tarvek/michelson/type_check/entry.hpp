#pragma once
// The typechecker's entries over ExpandedOp: the per-op typechecker, nested blocks, values and
// contracts. Each returns its result or the TcError.

#include <utility>
#include <vector>

#include "tarvek/michelson/type_check/contract.hpp"
#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/type_check/frame.hpp"
#include "tarvek/michelson/type_check/value.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/util/expected.hpp"

namespace tarvek::michelson::type_check {

using untyped::ExpandedOp;

template <class X>
using TcResult = util::Expected<X, TcError>;

// One op: an instruction, a nested block (its typed part in Nested), or an op with its position
// (the innermost position is the error position and wraps the typed part in WithLoc).
TypeCheckedSeq<ExpandedOp> typeCheckExpandedOp(const ExpandedOp& op, const HST& s, const TcCtx<ExpandedOp>& ctx);
TypeCheckedSeq<ExpandedOp> typeCheckNestedSeq(const std::vector<ExpandedOp>& ops, const HST& s,
                                              const TcCtx<ExpandedOp>& ctx);
// The two typecheckers as the function objects the generic operations take.
const OpTypeChecker<ExpandedOp>& expandedOpChecker();
const SeqTypeChecker<ExpandedOp>& expandedSeqChecker();

// A value against a type, in the value mode from the default instruction environment.
TcResult<typed::ValueP> typeCheckValue(T t, const untyped::Value<ExpandedOp>& v, TypeCheckOptions opts);
TcResult<typed::ValueP> typeCheckValueWithBigMapFinder(BigMapFinder bigMapFinder, T t,
                                                       const untyped::Value<ExpandedOp>& v, TypeCheckOptions opts);
// `knownContracts` may be null.
TcResult<typed::ValueP> typeCheckValueWithContracts(const OriginatedContracts* knownContracts, T t,
                                                    const untyped::Value<ExpandedOp>& v, TypeCheckOptions opts);
// A value against an untyped type (its annotations play no part): the type with the value.
TcResult<std::pair<T, typed::ValueP>> typeCheckValueOfType(const OriginatedContracts* knownContracts,
                                                           const untyped::Ty& ty, const untyped::Value<ExpandedOp>& v,
                                                           TypeCheckOptions opts);

TcResult<SomeContract> typeCheckContract(const untyped::Contract<ExpandedOp>& c, TypeCheckOptions opts);
TcResult<SomeContractAndStorage> typeCheckContractWithStorage(const untyped::Contract<ExpandedOp>& c,
                                                              const untyped::Value<ExpandedOp>& storage,
                                                              TypeCheckOptions opts);
// The contract, whose parameter and storage types must be the given ones.
TcResult<SomeContract> typeCheckContractWithTypes(T param, T storage, const untyped::Contract<ExpandedOp>& c,
                                                  TypeCheckOptions opts);

}  // namespace tarvek::michelson::type_check
