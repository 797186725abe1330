// Throughput of the Michelson parsers: whole contracts of the fixtures parsed and expanded, and
// the lexer, type and value parsers on large synthetic texts.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_fixture.hpp"
#include "tarvek/michelson/parser.hpp"

namespace {

namespace p = tarvek::michelson::parser;
namespace m = tarvek::michelson;

// Values without code: the op reader never succeeds.
struct NoOp {};
// Stands in as the instruction reader that parseRawValueWith asks for. It reports an empty failure
// at once, so the texts given to BM_Value must hold no lambda code.
struct NoOps {
  bool operator()(p::Ctx& c, NoOp&) const { return c.failEmpty(); }
};

// Element 1 reads Pair 7919 "entry number 1" 0x0123456789abcdef (Some True). The largest int,
// 49999 * 7919, is 395,942,081 and fits in an int.
std::string bigValue() {
  std::string s = "{ ";
  for (int i = 0; i < 50000; ++i)
    s += "Pair " + std::to_string(i * 7919) + " \"entry number " + std::to_string(i) +
         "\" 0x0123456789abcdef (Some True) ;\n";
  return s + "}";
}

// The line break after each comment is needed: without it the comment would swallow the next Elt.
// Keys ascend from 0 to 49999.
std::string bigMap() {
  std::string s = "{ ";
  for (int i = 0; i < 50000; ++i)
    s += "Elt " + std::to_string(i) + " (Left (Pair Unit None)) ; # comment\n";
  return s + "}";
}

// One pair with 800 arguments, so the text is both wide and nested: each argument goes six
// brackets deep, down to the ticket. The brackets must balance within each argument.
std::string bigType() {
  std::string s = "pair";
  for (int i = 0; i < 800; ++i)
    s += " (map :m%" + std::to_string(i) + " nat (or (option (list (pair %a int string))) "
         "(big_map bytes (lambda unit (contract (ticket address))))))";
  return s;
}

using tarvek::bench::fixture;

void BM_Contract(benchmark::State& state, const char* name) {
  const auto read = fixture(state, std::string("mini_scenarios/") + name);
  // Without the fixture's text there is nothing to parse, so the loop is never entered.
  if (!read) return;
  const std::string& text = *read;
  for (auto _ : state) {
    auto r = m::parseExpandContract(p::MSFile{name}, text);
    if (!r) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Value(benchmark::State& state, std::string text) {
  for (auto _ : state) {
    // Nothing but the parse is repeated; the text is built before the loop.
    auto r = m::parseRawValueWith<NoOp>(NoOps{}, p::MSUnspecified{}, text);
    if (!r) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Type(benchmark::State& state) {
  // Built once, outside the timing.
  std::string text = bigType();
  for (auto _ : state) {
    auto r = m::parseRawType(p::MSUnspecified{}, text);
    if (!r) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_SpaceConsumer(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "   # a line comment\n /* block */ ;\t";
  // The context reads decoded characters, so the UTF-8 decoding is done once here and not timed.
  std::u32string in = tarvek::util::decodeUtf8(text);
  for (auto _ : state) {
    // A context moves forward as it reads, so each iteration needs a new one to start at the
    // beginning of the text.
    p::Ctx c(in);
    benchmark::DoNotOptimize(p::skipSpaceAndComments(c));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

TARVEK_BENCHMARK_CAPTURE(BM_Contract, large_flat_contract, "large_flat_contract.tz")
    ->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK_CAPTURE(BM_Contract, large_str_id, "large_str_id.tz")->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK_CAPTURE(BM_Contract, fa12_reference, "fa12_reference.tz")->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK_CAPTURE(BM_Value, sequence_of_pairs, bigValue())->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK_CAPTURE(BM_Value, map, bigMap())->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK(BM_Type)->Unit(benchmark::kMillisecond);
TARVEK_BENCHMARK(BM_SpaceConsumer)->Unit(benchmark::kMillisecond);

}  // namespace
