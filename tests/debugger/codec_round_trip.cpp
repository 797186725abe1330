// The record-independent part of the DAP record round trips.
#include "codec_round_trip.hpp"

#include <memory>
#include <vector>

namespace tarvek::debugger::dap::codec_round_trip {

void roundTripRecord(const p::RecordDesc& d, bool (*eq)(const void*, const void*), const void* r) {
  const char* name = d.type;
  const p::Kind& kind = d.kind();
  auto fresh = [&] { return std::unique_ptr<void, void (*)(void*)>(kind.make(), kind.destroy); };
  const util::Json value = toJSONRecord(d, r);
  auto viaValue = fresh();
  auto decoded = parseRecordInto(d, util::JsonCursor(value), viaValue.get());
  ASSERT_TRUE(decoded) << name << ": " << decoded.error().text();
  EXPECT_TRUE(eq(viaValue.get(), r)) << name;
  std::string direct;
  toEncodingRecord(direct, d, r);
  auto parsed = util::parseJson(direct);
  ASSERT_TRUE(parsed) << name << ": " << direct;
  // Both encoders write the same members with the same values.
  EXPECT_EQ(parsed.value(), value) << name << ": " << direct;
  // The document form written as text is the JSON value's compact text, byte for byte, also
  // with an outer integer member set in place of one of the record's or beside them.
  std::string document;
  toDocumentTextRecord(document, d, r);
  EXPECT_EQ(document, util::encodeCompact(value)) << name;
  for (const char* key : {"seq", "", "~", d.count ? d.fields[0].key : "id"}) {
    const IntMember set{key, -7};
    std::string withMember;
    toDocumentTextRecord(withMember, d, r, &set);
    std::vector<util::JsonMember> members(value.asObject().begin(), value.asObject().end());
    std::erase_if(members, [&](const util::JsonMember& m) { return m.first == key; });
    members.emplace_back(key, util::Json(std::int64_t{-7}));
    EXPECT_EQ(withMember, util::encodeCompact(util::Json::object(std::move(members)))) << name << " with " << key;
  }
  auto viaText = fresh();
  auto reread = parseRecordInto(d, util::JsonCursor(parsed.value()), viaText.get());
  ASSERT_TRUE(reread) << name << ": " << reread.error().text();
  EXPECT_TRUE(eq(viaText.get(), r)) << name;
}

}  // namespace tarvek::debugger::dap::codec_round_trip
