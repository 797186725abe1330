// Building and laying out a contract-sized document (about 1 MB of printed code).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "tarvek/util/doc.hpp"
#include "tarvek/util/render.hpp"

namespace {

using namespace tarvek::util;

// Nested braced blocks of instructions, the shape the instruction printer makes.
Doc contractLike(int blocks) {
  std::vector<Doc> outer;
  outer.reserve(static_cast<size_t>(blocks));
  for (int i = 0; i < blocks; ++i) {
    std::vector<Doc> inner;
    // The number keeps every line distinct: with j below 12, block 3 pushes 300 to 311 and block 4
    // starts at 400, so no two blocks share a text.
    for (int j = 0; j < 12; ++j) inner.push_back(text("PUSH nat " + std::to_string(i * 100 + j)));
    // A thirteenth element nests one more braced block, so the layout has to align a group inside
    // a group.
    inner.push_back(catSpace(text("DIP"), opsBlockOf(align(group(vsep(punctuate(
                                              semi(), {text("DROP"), text("SWAP"), text("DUP")})))))));
    Doc body = opsBlockOf(align(group(vsep(punctuate(semi(), std::move(inner))))));
    outer.push_back(group(text("IF") + space() + align(vsep({body, text("{ FAILWITH }")}))));
  }
  return opsBlockOf(align(group(vsep(punctuate(semi(), std::move(outer))))));
}

// Times construction alone, including the release of the temporary document on each pass.
void BM_BuildDoc(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(contractLike(static_cast<int>(st.range(0))));
}
TARVEK_BENCHMARK(BM_BuildDoc)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_RenderPretty(benchmark::State& st) {
  // Built once before the loop, so the timing covers the layout and not the building.
  Doc d = contractLike(static_cast<int>(st.range(0)));
  size_t bytes = 0;
  for (auto _ : st) {
    std::string s = printDocument(false, d);
    // The same document is printed on each pass, so the last size stands for all of them in the
    // throughput below.
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  st.counters["bytes"] = static_cast<double>(bytes);
  st.SetBytesProcessed(static_cast<int64_t>(bytes) * st.iterations());
}
TARVEK_BENCHMARK(BM_RenderPretty)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_RenderOneLine(benchmark::State& st) {
  Doc d = contractLike(static_cast<int>(st.range(0)));
  // Same input as BM_RenderPretty; only the flag to printDocument differs.
  for (auto _ : st) benchmark::DoNotOptimize(printDocument(true, d));
}
TARVEK_BENCHMARK(BM_RenderOneLine)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
