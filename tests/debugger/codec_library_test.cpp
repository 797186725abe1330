// JSON codecs of the DAP library records: every record through every codec form.
#include <gtest/gtest.h>

#include "codec_round_trip.hpp"
#include "tarvek/debugger/dap/codec.hpp"

namespace tarvek::debugger::dap {
namespace {
namespace codec_library_test {

namespace p = protocol;

TEST(Codec, EveryLibraryRecordRoundTrips) {
#define DAP_RECORD(R, C) codec_round_trip::roundTripAll<DAP_NS::R>();
#define DAP_FIELD(f, k, T, d)
#define DAP_END(R)
#define DAP_NS p::lib
#include "tarvek/debugger/protocol/library.def"
#undef DAP_NS
#undef DAP_RECORD
#undef DAP_FIELD
#undef DAP_END
}

}  // namespace codec_library_test
}  // namespace
}  // namespace tarvek::debugger::dap
