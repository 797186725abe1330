#pragma once
// What a transfer brings to its target: sender, parameter, entrypoint and amount.

#include <string>
#include <variant>

#include "tarvek/michelson/typed/scope.hpp"
#include "tarvek/michelson/typed/value.hpp"
#include "tarvek/michelson/untyped/entrypoints.hpp"
#include "tarvek/michelson/untyped/instr.hpp"
#include "tarvek/michelson/untyped/value.hpp"
#include "tarvek/tezos/address.hpp"
#include "tarvek/tezos/core.hpp"

namespace tarvek::michelson::runtime {

// A parameter already typed (its type is the scope's), or still to be typechecked.
struct TxTypedParam {
  typed::ParameterScope scope;
  typed::ValueP value;
};
struct TxUntypedParam {
  untyped::Value<untyped::ExpandedOp> value;
};
using TxParam = std::variant<TxTypedParam, TxUntypedParam>;

struct TxData {
  tezos::Address tdSenderAddress;
  TxParam tdParameter;
  untyped::EpName tdEntrypoint;
  tezos::Mutez tdAmount;
};

// Replacing one field of a copy; the other fields stay.
TxData setTdSenderAddress(TxData d, tezos::Address a);
TxData setTdParameter(TxData d, TxParam p);
TxData setTdEntrypoint(TxData d, untyped::EpName e);
TxData setTdAmount(TxData d, tezos::Mutez m);

// "TxTypedParam <value>" (the evidence is not shown) or "TxUntypedParam <value>".
void showsPrec(std::string& out, int prec, const TxParam& p);
// "TxData {tdSenderAddress = ..., tdParameter = ..., tdEntrypoint = ..., tdAmount = ...}".
void showsPrec(std::string& out, int prec, const TxData& d);
inline void showsPrecTxParam(std::string& out, int prec, const TxParam& p) { showsPrec(out, prec, p); }
inline void showsPrecTxData(std::string& out, int prec, const TxData& d) { showsPrec(out, prec, d); }

}  // namespace tarvek::michelson::runtime
