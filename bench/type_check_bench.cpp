// Typechecking the largest fixture contracts (parsed and expanded once, outside the timing).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_fixture.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/type_check/entry.hpp"

namespace {

namespace p = tarvek::michelson::parser;
namespace m = tarvek::michelson;
namespace tc = tarvek::michelson::type_check;

using tarvek::bench::fixture;

// Measures the typechecker on fixture contracts that also serve as parser input elsewhere. The
// text is read and parsed once, and the same parsed contract is then checked with the default
// options in each iteration. A contract that cannot be read or parsed ends the benchmark before
// its loop.
void BM_TypeCheckContract(benchmark::State& state, const char* name) {
  const auto read = fixture(state, std::string("mini_scenarios/") + name);
  if (!read) return;
  const std::string& text = *read;
  auto c = m::parseExpandContract(p::MSFile{name}, text);
  // Must come before the loop, which dereferences the parsed contract.
  if (!c) {
    state.SkipWithError("parse failed");
    return;
  }
  for (auto _ : state) {
    auto r = tc::typeCheckContract(*c, tc::defaultTypeCheckOptions);
    if (!r) state.SkipWithError("typecheck failed");
    benchmark::DoNotOptimize(r);
  }
  // The rate counts bytes of source text although the loop reads none, which lets it be set beside
  // the parser's rate for the same contract.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

TARVEK_BENCHMARK_CAPTURE(BM_TypeCheckContract, large_flat_contract, "large_flat_contract.tz")
    ->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK_CAPTURE(BM_TypeCheckContract, large_str_id, "large_str_id.tz")->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK_CAPTURE(BM_TypeCheckContract, fa12_reference, "fa12_reference.tz")->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK_CAPTURE(BM_TypeCheckContract, lqt_fa12, "lqt_fa12.mligo.tz")->Unit(benchmark::kMillisecond);

}  // namespace
