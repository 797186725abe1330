// The record-independent part of the DAP record round trips.
#include "codec_round_trip.hpp"

#include <memory>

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
  auto viaText = fresh();
  auto reread = parseRecordInto(d, util::JsonCursor(parsed.value()), viaText.get());
  ASSERT_TRUE(reread) << name << ": " << reread.error().text();
  EXPECT_TRUE(eq(viaText.get(), r)) << name;
}

}  // namespace tarvek::debugger::dap::codec_round_trip
