#pragma once
// A storage value as Michelson code: one constant, code that builds it from constants, or code
// that builds it around a heavy value (its big maps and tickets) taken from the stack top.

#include <variant>

#include "tarvek/michelson/typed/instr.hpp"
#include "tarvek/michelson/typed/value.hpp"

namespace tarvek::michelson::typed {

struct ConstantStorage {
  ConstantScope scope;
  ValueP value;
};
// The code pushes the value.
struct PushableValueStorage {
  StorageScope scope;
  InstrP instr;
};
// The code takes the heavy value from the top and leaves the storage value there.
struct PartlyPushableStorage {
  StorageScope heavyScope;
  StorageScope scope;
  ValueP heavy;
  InstrP instr;
};
using PushableStorageSplit = std::variant<ConstantStorage, PushableValueStorage, PartlyPushableStorage>;

// Operations and contracts cannot occur in storage: reaching one is an internal error, as is a
// map key type that is not constant ("impossible: all map keys should be PUSHable").
PushableStorageSplit splitStorage(const StorageScope& s, const ValueP& v);

}  // namespace tarvek::michelson::typed
