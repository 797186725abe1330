// Parsing and writing a JSON document of about 1 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_fixture.hpp"
#include "tarvek/util/json.hpp"

namespace {

// Measures reading and writing JSON on two generated arrays of just over 1 MB, one of nested
// objects and one of plain numbers. The parse benchmarks build their text once and report bytes
// per second; the encode benchmarks parse the same text before the loop, so only the writing is
// timed.
std::string document() {
  std::string doc = "[";
  for (int i = 0; doc.size() < 1'000'000; ++i) {
    // The comma goes before each element but the first, since JSON allows none after the last.
    if (i > 0) doc += ',';
    // The last field has 23 digits, more than a 64-bit integer can hold, so the reader meets big
    // numbers too.
    doc += R"({"prim":"Pair","args":[{"int":")" + std::to_string(i) +
           R"("},{"string":"tz1KqTpEZ7Yob7QbPE4Hy4Wo8fHG8LhKxZSx"},{"bytes":"00abff"}],"annots":["%x"],"n":12345678901234567890123})";
  }
  return doc + "]";
}

void BM_JsonParse(benchmark::State& state) {
  const std::string doc = document();
  for (auto _ : state) {
    auto r = tarvek::util::parseJson(doc);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
TARVEK_BENCHMARK(BM_JsonParse);

void BM_JsonEncodeCompact(benchmark::State& state) {
  const auto v = tarvek::util::parseJson(document()).value();
  for (auto _ : state) benchmark::DoNotOptimize(tarvek::util::encodeCompact(v));
}
TARVEK_BENCHMARK(BM_JsonEncodeCompact);

void BM_JsonEncodePretty(benchmark::State& state) {
  const auto v = tarvek::util::parseJson(document()).value();
  for (auto _ : state) benchmark::DoNotOptimize(tarvek::util::encodePretty(v));
}
TARVEK_BENCHMARK(BM_JsonEncodePretty);

}  // namespace

namespace {

std::string numbers() {
  std::string doc = "[";
  // The size is checked before each turn, so the text passes the limit by less than one turn's
  // output. That takes about 54,000 turns, and i * 7919 stays near 430 million, within a 32-bit
  // int.
  for (int i = 0; doc.size() < 1'000'000; ++i) {
    if (i > 0) doc += ',';
    // Each turn adds an integer and a fraction: i = 2 gives 15838,2.25.
    doc += std::to_string(i * 7919) + "," + std::to_string(i) + ".25";
  }
  return doc + "]";
}

void BM_JsonParseNumbers(benchmark::State& state) {
  const std::string doc = numbers();
  for (auto _ : state) {
    auto r = tarvek::util::parseJson(doc);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
TARVEK_BENCHMARK(BM_JsonParseNumbers);

void BM_JsonEncodeNumbers(benchmark::State& state) {
  const auto v = tarvek::util::parseJson(numbers()).value();
  for (auto _ : state) benchmark::DoNotOptimize(tarvek::util::encodeCompact(v));
}
TARVEK_BENCHMARK(BM_JsonEncodeNumbers);

}  // namespace
