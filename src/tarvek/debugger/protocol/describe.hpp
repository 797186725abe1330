#pragma once
// Run-time description of the DAP records: one table per record, generated
// from records.def and library.def. JSON, the text form, the text reader and
// the log formatter walk these tables; nothing is generated per record beyond
// the table itself.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvek::debugger::protocol {

struct RecordDesc;

// The kinds of field values. Optional and List have an inner kind; Record
// points at the record's description.
enum class KindTag : std::uint8_t { Int, Flag, Text, TextMap, Optional, List, Record };

// A field value's kind with the few type-erased operations that the generic
// code needs on the C++ value (a std::optional, a std::vector, ...).
struct Kind {
  KindTag tag;
  const Kind* inner = nullptr;          // Optional, List
  const RecordDesc& (*record)() = nullptr;  // Record (lazily: records nest)
  // Any kind: make a default value, destroy it, copy one over another.
  void* (*make)() = nullptr;
  void (*destroy)(void*) = nullptr;
  void (*assign)(void* dst, const void* src) = nullptr;
  // Optional and List: back to absent / empty.
  void (*reset)(void*) = nullptr;
  // Optional: whether a value is held, the held value, hold a fresh default value.
  bool (*has)(const void*) = nullptr;
  const void* (*get)(const void*) = nullptr;
  void* (*emplace)(void*) = nullptr;
  // List: element count, element i, append a fresh default element.
  std::size_t (*size)(const void*) = nullptr;
  const void* (*at)(const void*, std::size_t) = nullptr;
  void* (*push)(void*) = nullptr;
};

struct FieldDesc {
  const char* name;   // full field name, as the text form and the log show it
  const char* key;    // JSON key
  std::string_view quotedKey;  // the key as the JSON encodings write it: "key":
  const Kind* kind;
  void* (*ref)(void* record);
  bool mayBeAbsent = false;  // a decoded record keeps the default when the key is absent

  const void* cref(const void* record) const { return ref(const_cast<void*>(record)); }
};

struct RecordDesc {
  const char* type;          // C++ type name (the record's name)
  const char* constructor;   // constructor name (text form, log, failure texts)
  const char* typeName;      // qualified type name for failure texts
  const FieldDesc* fields;
  std::size_t count;
  const Kind& (*kind)();     // the Record kind of this record
  const std::size_t* keyOrder;  // the fields' indices by key, as the document form writes them
};

// The indices of the fields ordered by key (code point order).
std::vector<std::size_t> fieldsByKey(const FieldDesc* fields, std::size_t count);

// The description of record R; specialised for every record of the tables.
template <class R>
const RecordDesc& describe();

}  // namespace tarvek::debugger::protocol
