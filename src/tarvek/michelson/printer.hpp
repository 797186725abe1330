#pragma once
// Michelson text of values and contracts, typed or untyped. Typed input is printed through its
// Readable untyped form; `singleLine` chooses the one-line layout over the page layout (width 80).
//
//   printTypedValue(false, *v);            // "Pair 1 \"tz1...\""
//   printTypedContract(true, contract);    // "parameter unit; storage unit; code { ... };"

#include <functional>
#include <string>

#include "tarvek/michelson/typed/untype.hpp"
#include "tarvek/util/render.hpp"

namespace tarvek::michelson {

std::string printTypedValue(bool singleLine, const typed::Value& v);
std::string printUntypedValue(bool singleLine, const untyped::Value<untyped::ExpandedOp>& v);
// Over any instruction type with a renderer r (r.toDoc(ctx, op), r.isPrintable(op)).
template <class R, class Op>
std::string printUntypedValueWith(const R& r, bool singleLine, const untyped::Value<Op>& v) {
  return util::printDocument(singleLine, untyped::renderValue(r, false, v));
}

// The blocks in the contract's own order, with its annotations and views.
std::string printTypedContract(bool singleLine, const typed::Contract& c);
std::string printSomeContract(bool singleLine, const typed::SomeContract& c);
// Parameter, storage and code only, without annotations.
std::function<std::string(const typed::Instr&)> printTypedContractCode(typed::T param, typed::T storage,
                                                                       bool singleLine);
std::string printUntypedContract(bool singleLine, const untyped::Contract<untyped::ExpandedOp>& c);
template <class R, class Op>
std::string printUntypedContractWith(const R& r, bool singleLine, const untyped::Contract<Op>& c) {
  return util::printDocument(singleLine, untyped::renderContract(r, c));
}

}  // namespace tarvek::michelson
