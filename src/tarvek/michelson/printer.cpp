/*
 * Prints Michelson values and contracts by bringing every input to one untyped form and one pair
 * of renderer templates. The typed functions untype their argument and pass it on to the untyped
 * ones, which supply ExpandedOpRender.
 */
#include "tarvek/michelson/printer.hpp"

namespace tarvek::michelson {

std::string printTypedValue(bool singleLine, const typed::Value& v) {
  return printUntypedValue(singleLine, typed::readableValueToUntyped(v));
}

std::string printUntypedValue(bool singleLine, const untyped::Value<untyped::ExpandedOp>& v) {
  return printUntypedValueWith(untyped::ExpandedOpRender{}, singleLine, v);
}

std::string printTypedContract(bool singleLine, const typed::Contract& c) {
  return printUntypedContract(singleLine, typed::contractToUntyped(c));
}

// The contract pointer is dereferenced directly, so it must not be null.
std::string printSomeContract(bool singleLine, const typed::SomeContract& c) {
  return printTypedContract(singleLine, *c.contract);
}

std::function<std::string(const typed::Instr&)> printTypedContractCode(typed::T param, typed::T storage,
                                                                       bool singleLine) {
  // The types and the layout flag are captured by value, so the returned function stays usable
  // after this call ends.
  return [param, storage, singleLine](const typed::Instr& code) {
    return printUntypedContract(singleLine, typed::contractCodeToUntyped(param, storage, code));
  };
}

std::string printUntypedContract(bool singleLine, const untyped::Contract<untyped::ExpandedOp>& c) {
  return printUntypedContractWith(untyped::ExpandedOpRender{}, singleLine, c);
}

}  // namespace tarvek::michelson
