#pragma once
// Value typechecking: an untyped value against a type, to a typed value. Code inside lambda
// values is typechecked through the block and per-op typecheckers the caller hands in.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tarvek/michelson/type_check/error.hpp"
#include "tarvek/michelson/type_check/frame.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/tezos/crypto.hpp"

namespace tarvek::michelson::type_check {

// The parameter types of the originated contracts that contract literals may name.
using OriginatedContracts = std::map<tezos::crypto::ContractHash, SomeParamType>;

// A block of ops against a stack with a given per-op typechecker.
template <class Op>
using SeqTypeChecker = std::function<TypeCheckedSeq<Op>(const OpTypeChecker<Op>&, const std::vector<Op>&,
                                                        const HST&, const TcCtx<Op>&)>;

// The checked value of type t, or a throw of TcFailure<Op>. `known` may be null.
template <IsInstrOp Op>
typed::ValueP typeCheckValueImpl(const TcCtx<Op>& ctx, T t, const OriginatedContracts* known,
                                 const OpTypeChecker<Op>& check, const SeqTypeChecker<Op>& seq,
                                 const untyped::Value<Op>& v);

// The Michelson text of typed values in the ordering messages ("Entries are unordered (...)"):
// `buildTypedValue` unless another builder is set.
void setValueTextBuilder(typed::ValueBuilder b);
std::string valueText(const typed::Value& v);

// The order r of the BLS12-381 scalar field.
const mpz_class& blsScalarFieldOrder();

extern template typed::ValueP typeCheckValueImpl<untyped::ExpandedOp>(
    const TcCtx<untyped::ExpandedOp>&, T, const OriginatedContracts*, const OpTypeChecker<untyped::ExpandedOp>&,
    const SeqTypeChecker<untyped::ExpandedOp>&, const untyped::Value<untyped::ExpandedOp>&);

}  // namespace tarvek::michelson::type_check
