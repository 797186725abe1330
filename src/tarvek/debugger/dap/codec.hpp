#pragma once
// JSON codecs of the DAP records, derived once from the record descriptions
// (tarvek/debugger/protocol): for every record R
//   toJSON(r)            the document form, a JSON object value (members come
//                        out in key order when written)
//   toEncoding(r)        the direct form, JSON text with the present optional
//                        members first, then the required ones, each group in
//                        declaration order
//   parseJSON<R>(value)  the decoder: the first field in declaration order
//                        that fails decides; unknown members are ignored
// and the list forms toJSONList, toEncodingList and parseJSONList<R>.

#include <string>
#include <string_view>
#include <vector>

#include "tarvek/debugger/protocol/dap.hpp"
#include "tarvek/util/json.hpp"
#include "tarvek/util/json_decode.hpp"

namespace tarvek::debugger::dap {

using protocol::DapRecord;

// ---- the generic codec over a description ----

util::Json toJSONRecord(const protocol::RecordDesc& desc, const void* record);
void toEncodingRecord(std::string& out, const protocol::RecordDesc& desc, const void* record);
// The document form as compact text, the bytes util::encodeCompact(toJSONRecord(...)) gives,
// written without building the JSON value. `set`, when given, is an integer member of the
// outer object that takes the place of the record's member of that key, or joins in key order.
struct IntMember {
  std::string_view key;
  protocol::Int value;
};
void toDocumentTextRecord(std::string& out, const protocol::RecordDesc& desc, const void* record,
                          const IntMember* set = nullptr);
// Decodes into a default-constructed record of the description's type.
util::Decoded<void> parseRecordInto(const protocol::RecordDesc& desc, const util::JsonCursor& c, void* out);

// ---- per record ----

template <DapRecord R>
util::Json toJSON(const R& r) {
  return toJSONRecord(protocol::describe<R>(), &r);
}

template <DapRecord R>
void toEncoding(std::string& out, const R& r) {
  toEncodingRecord(out, protocol::describe<R>(), &r);
}

template <DapRecord R>
std::string toEncoding(const R& r) {
  std::string out;
  toEncodingRecord(out, protocol::describe<R>(), &r);
  return out;
}

template <DapRecord R>
util::Decoded<R> parseJSON(const util::JsonCursor& c) {
  R r;
  auto d = parseRecordInto(protocol::describe<R>(), c, &r);
  if (!d) return util::Unexpected(std::move(d).error());
  return r;
}

template <DapRecord R>
util::Decoded<R> parseJSON(const util::Json& value) {
  return parseJSON<R>(util::JsonCursor(value));
}

template <DapRecord R>
util::Json toJSONList(const std::vector<R>& rs) {
  util::JsonArray a;
  a.reserve(rs.size());
  for (const R& r : rs) a.push_back(toJSON(r));
  return util::Json(std::move(a));
}

template <DapRecord R>
std::string toEncodingList(const std::vector<R>& rs) {
  std::string out = "[";
  for (std::size_t i = 0; i < rs.size(); ++i) {
    if (i) out += ',';
    toEncoding(out, rs[i]);
  }
  out += ']';
  return out;
}

template <DapRecord R>
util::Decoded<std::vector<R>> parseJSONList(const util::JsonCursor& c) {
  return util::readList(c, [](const util::JsonCursor& e) { return parseJSON<R>(e); });
}

template <DapRecord R>
util::Decoded<std::vector<R>> parseJSONList(const util::Json& value) {
  return parseJSONList<R>(util::JsonCursor(value));
}

// The names the envelope code uses.
template <DapRecord R>
util::Json recordToJson(const R& r) {
  return toJSON(r);
}
template <DapRecord R>
util::Decoded<R> recordFromJson(const util::Json& value) {
  return parseJSON<R>(value);
}

}  // namespace tarvek::debugger::dap
