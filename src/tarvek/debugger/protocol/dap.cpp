/*
 * Defines describe<R>() for the records by expanding library.def and records.def once more, this
 * time into tables of fields instead of struct members. Each function keeps its tables in local
 * statics that are filled on its first call, with the key order worked out by fieldsByKey. A small
 * helper for error messages stands beside them.
 */
#include "tarvek/debugger/protocol/dap.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string_view>

#include "tarvek/debugger/protocol/kinds.hpp"

namespace tarvek::debugger::protocol {

Message mkMessage(std::string_view title, std::string_view detail) {
  Message m = defaultMessage;
  // The 2 is the room for ": ".
  m.formatMessage.reserve(title.size() + 2 + detail.size());
  m.formatMessage.append(title).append(": ").append(detail);
  return m;
}

// Sorts indices and leaves the table in declaration order: keys "seq", "body", "type" give {1, 0,
// 2}.
std::vector<std::size_t> fieldsByKey(const FieldDesc* fields, std::size_t count) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // UTF-8 bytes compared as unsigned: code point order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return std::string_view(fields[a].key) < std::string_view(fields[b].key); });
  return order;
}

// One description per record, from the tables.
#define DAP_RECORD(R, C)                                           \
  template <>                                                      \
  const RecordDesc& describe<DAP_NS::R>() {                        \
    using Rec = DAP_NS::R;                                         \
    static constexpr const char* constructor = C;                  \
    static const FieldDesc fields[] = {
// The quoted key is joined from literals at compile time. The lambda captures nothing, so it
// converts to the plain function pointer in FieldDesc; it casts unchecked, so it must be given a
// record of type Rec.
#define DAP_FIELD_AS(f, k, absent)                                   \
  {#f, k, "\"" k "\":", &kinds::KindOf<decltype(Rec::f)>::kind,    \
   [](void* r) -> void* { return &static_cast<Rec*>(r)->f; }, absent},
#define DAP_FIELD(f, k, T, d) DAP_FIELD_AS(f, k, false)
#define DAP_FIELD_OR(f, k, T, d) DAP_FIELD_AS(f, k, true)
// byKey has to come before desc, which keeps a pointer into it; the vector is constant and static,
// so that pointer stays good.
#define DAP_END(R)                                                          \
  }                                                                         \
  ;                                                                         \
  static const std::vector<std::size_t> byKey = fieldsByKey(fields, std::size(fields)); \
  static const RecordDesc desc{#R,     constructor, DAP_MODULE #R, fields, \
                               std::size(fields), &kinds::KindOf<Rec>::get, byKey.data()}; \
  return desc;                                                              \
  }

// DAP_MODULE is put straight in front of the record's name to form typeName, hence the final dot.
#define DAP_NS lib
#define DAP_MODULE "Quenda.DAP."
#include "tarvek/debugger/protocol/library.def"
#undef DAP_NS
#undef DAP_MODULE

#define DAP_NS protocol
#define DAP_MODULE "Tarvek.Debugger.Protocol.DAP."
#include "tarvek/debugger/protocol/records.def"
#undef DAP_NS
#undef DAP_MODULE

#undef DAP_RECORD
#undef DAP_FIELD
#undef DAP_FIELD_OR
#undef DAP_FIELD_AS
#undef DAP_END

}  // namespace tarvek::debugger::protocol
