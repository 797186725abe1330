#pragma once
// Micheline read as typed values: the untyped reading, then the value typechecker against the
// expected type, with its failure as a FromExpError.
//
//   FromExp<typed::ValueP> v = fromExpTypedValue(fromExpValue, typed::TNat(), e);

#include <functional>

#include "tarvek/micheline/class_instr.hpp"
#include "tarvek/michelson/typed/t.hpp"
#include "tarvek/michelson/typed/value.hpp"

namespace tarvek::micheline {

using UValueReader = std::function<FromExp<UValue>(const Exp&)>;

// A failure of `readValue` passes unchanged; a typechecking failure carries the whole expression
// and the message "Failed to typecheck expression as a value of type:" ... "Typechecker error:".
FromExp<michelson::typed::ValueP> fromExpTypedValue(const UValueReader& readValue, michelson::typed::T t,
                                                    const Exp& e);

// A type read as the untyped Ty (failures unchanged), then its typed type without annotations.
FromExp<michelson::typed::T> fromExpTypedT(const Exp& e);

}  // namespace tarvek::micheline
