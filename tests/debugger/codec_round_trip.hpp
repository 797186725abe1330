#pragma once
// Round trips of DAP records through every codec form, shared by the record round-trip tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek/debugger/dap/codec.hpp"

namespace tarvek::debugger::dap::codec_round_trip {

namespace p = protocol;

// ---- every record: encode -> decode -> equal ---------------------------------

// Fills every field of a value with something other than its default, the same
// way for every record, walking the description.
inline void fill(const p::Kind& kind, void* v, int& seed) {
  ++seed;
  switch (kind.tag) {
    case p::KindTag::Int:
      *static_cast<p::Int*>(v) = seed % 3 == 0 ? -seed : seed * 1000003;
      return;
    case p::KindTag::Flag:
      *static_cast<bool*>(v) = seed % 2 == 0;
      return;
    case p::KindTag::Text:
      *static_cast<p::Text*>(v) = seed % 2 ? "t\"\\\n\u00e9" + std::to_string(seed) : "";
      return;
    case p::KindTag::TextMap:
      *static_cast<p::TextMap*>(v) = {{"b", "2"}, {"a", std::to_string(seed)}};
      return;
    case p::KindTag::Optional:
      fill(*kind.inner, kind.emplace(v), seed);
      return;
    case p::KindTag::List:
      kind.reset(v);
      for (int i = 0; i < 2; ++i) fill(*kind.inner, kind.push(v), seed);
      return;
    case p::KindTag::Record: {
      const p::RecordDesc& d = kind.record();
      for (std::size_t i = 0; i < d.count; ++i) fill(*d.fields[i].kind, d.fields[i].ref(v), seed);
      return;
    }
  }
}

// The same record with every optional field absent (lists stay filled).
inline void clearOptionals(const p::RecordDesc& d, void* v) {
  for (std::size_t i = 0; i < d.count; ++i) {
    const p::FieldDesc& f = d.fields[i];
    void* fv = f.ref(v);
    if (f.kind->tag == p::KindTag::Optional) f.kind->reset(fv);
    if (f.kind->tag == p::KindTag::Record) clearOptionals(f.kind->record(), fv);
  }
}

// The record at r through the value form and the direct encoding and back; eq compares two
// records of the description's type. Compiled once for every record.
void roundTripRecord(const p::RecordDesc& d, bool (*eq)(const void*, const void*), const void* r);

template <class R>
bool recordsEqual(const void* a, const void* b) {
  return *static_cast<const R*>(a) == *static_cast<const R*>(b);
}

template <class R>
void roundTrip(const R& r) {
  const char* name = p::describe<R>().type;
  roundTripRecord(p::describe<R>(), &recordsEqual<R>, &r);
  // List forms.
  std::vector<R> two{r, R{}};
  auto list = parseJSONList<R>(toJSONList(two));
  ASSERT_TRUE(list) << name;
  EXPECT_TRUE(list.value() == two) << name;
  auto listText = util::parseJson(toEncodingList(two));
  ASSERT_TRUE(listText) << name;
  EXPECT_EQ(listText.value(), toJSONList(two)) << name;
}

template <class R>
void roundTripAll() {
  roundTrip(R{});
  R full{};
  int seed = 0;
  fill(p::describe<R>().kind(), &full, seed);
  roundTrip(full);
  clearOptionals(p::describe<R>(), &full);
  roundTrip(full);
}

}  // namespace tarvek::debugger::dap::codec_round_trip
