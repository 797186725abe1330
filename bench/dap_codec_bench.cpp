// Encoding and decoding of a large DAP reply: a stack trace of 200 frames.
#include <benchmark/benchmark.h>

#include "bench_fixture.hpp"
#include "tarvek/debugger/dap/codec.hpp"

namespace {

using namespace tarvek::debugger;

protocol::StackTraceResponse sample() {
  protocol::StackTraceResponse r = protocol::defaultStackTraceResponse;
  for (int i = 0; i < 200; ++i) {
    protocol::StackFrame f = protocol::defaultStackFrame;
    f.idStackFrame = i;
    // The quotes in the name must be escaped in JSON, so each frame also exercises the escaping of
    // strings.
    f.nameStackFrame = "frame \"" + std::to_string(i) + "\"";
    f.sourceStackFrame.pathSource = "/home/user/contracts/contract.tz";
    f.lineStackFrame = i * 3;
    r.bodyStackTraceResponse.stackFramesStackTraceResponseBody.push_back(f);
  }
  // Set by hand: it has to stay equal to the loop's count of frames.
  r.bodyStackTraceResponse.totalFramesStackTraceResponseBody = 200;
  return r;
}

// Times two steps together, building the Json value and writing it as compact text. BM_ToEncoding
// starts from the same response, so the two times can be compared.
void BM_ToJSONAndWrite(benchmark::State& state) {
  auto r = sample();
  for (auto _ : state) benchmark::DoNotOptimize(tarvek::util::encodeCompact(dap::toJSON(r)));
}
TARVEK_BENCHMARK(BM_ToJSONAndWrite);

void BM_ToEncoding(benchmark::State& state) {
  auto r = sample();
  for (auto _ : state) benchmark::DoNotOptimize(dap::toEncoding(r));
}
TARVEK_BENCHMARK(BM_ToEncoding);

// Decoding starts from a Json value made before the loop, so the time leaves out reading JSON
// text.
void BM_ParseJSON(benchmark::State& state) {
  auto json = dap::toJSON(sample());
  for (auto _ : state) benchmark::DoNotOptimize(dap::parseJSON<protocol::StackTraceResponse>(json));
}
TARVEK_BENCHMARK(BM_ParseJSON);

// The same 200 frames rendered by logText, with the response built outside the timing.
void BM_LogText(benchmark::State& state) {
  auto r = sample();
  for (auto _ : state) benchmark::DoNotOptimize(protocol::logText(r));
}
TARVEK_BENCHMARK(BM_LogText);

}  // namespace
