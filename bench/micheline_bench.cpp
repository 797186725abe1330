// Binary encoding and decoding of a 10,000-element list of pairs, and its JSON reading.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "tarvek/micheline/binary.hpp"
#include "tarvek/micheline/expression.hpp"

namespace {

using namespace tarvek::micheline;

// Builds one sequence of 10,000 Pair applications, each an int and a string, and measures it being
// encoded to binary, decoded from binary and read from JSON. Each benchmark derives its input from
// this list with the library's own writers before the loop starts.
Exp listOfPairs() {
  std::vector<Exp> elems;
  elems.reserve(10000);
  for (int i = 0; i < 10000; ++i)
    elems.push_back(regularPrimApp("Pair", {ExpInt(i * 7919), ExpString("value " + std::to_string(i))}));
  return ExpSeq(std::move(elems));
}

void BM_MichelineEncode(benchmark::State& state) {
  const Exp e = listOfPairs();
  for (auto _ : state) {
    Bytes b = encodeExpressionBytes(e);
    benchmark::DoNotOptimize(b);
  }
}
TARVEK_BENCHMARK(BM_MichelineEncode)->Unit(benchmark::kMillisecond);

void BM_MichelineDecode(benchmark::State& state) {
  // The bytes come from the encoder, so the decoder is timed on well-formed input only.
  const Bytes b = encodeExpressionBytes(listOfPairs());
  for (auto _ : state) {
    auto e = decodeExpression(b);
    benchmark::DoNotOptimize(e);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.size()));
}
TARVEK_BENCHMARK(BM_MichelineDecode)->Unit(benchmark::kMillisecond);

void BM_MichelineJsonRead(benchmark::State& state) {
  const std::string text = toEncodingExpression(listOfPairs());
  // The text is parsed to a JSON document here, so the loop times only the step from document to
  // expression.
  const auto doc = tarvek::util::parseJson(text).value();
  for (auto _ : state) {
    auto e = parseJSONExpression(tarvek::util::JsonCursor(doc));
    benchmark::DoNotOptimize(e);
  }
}
TARVEK_BENCHMARK(BM_MichelineJsonRead)->Unit(benchmark::kMillisecond);

}  // namespace
