// Persistent map updates and integer arithmetic of typed values, as the interpreter uses them.
#include <benchmark/benchmark.h>

#include "bench_fixture.hpp"
#include "tarvek/michelson/typed/arith.hpp"
#include "tarvek/michelson/typed/value.hpp"

using namespace tarvek::michelson::typed;

namespace {

PMap mapOf(std::int64_t n) {
  std::vector<std::pair<ValueP, ValueP>> es;
  es.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) es.emplace_back(VNat(Integer(2 * i)), VUnit());
  return PMap::fromSortedUnique(es);
}

// One UPDATE (insert of a new key) on a map of the given size; the original stays intact.
void BM_MapUpdate(benchmark::State& st) {
  PMap m = mapOf(st.range(0));
  ValueP k = VNat(Integer(st.range(0)));  // an odd position: a new key
  for (auto _ : st) benchmark::DoNotOptimize(m.insert(k, VUnit()));
}
TARVEK_BENCHMARK(BM_MapUpdate)->Arg(1000)->Arg(100000);

void BM_MapLookup(benchmark::State& st) {
  PMap m = mapOf(st.range(0));
  ValueP k = VNat(Integer(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(m.lookup(*k));
}
TARVEK_BENCHMARK(BM_MapLookup)->Arg(1000)->Arg(100000);

void BM_AddIntSmall(benchmark::State& st) {
  const ArithOp* op = lookupArith(ArithMarker::Add, TInt(), TInt());
  ValueP a = VInt(Integer(12345)), b = VInt(Integer(678));
  for (auto _ : st) benchmark::DoNotOptimize(op->evaluateArith(a, b));
}
TARVEK_BENCHMARK(BM_AddIntSmall);

void BM_ListCons(benchmark::State& st) {
  for (auto _ : st) {
    PList l;
    for (int i = 0; i < 1000; ++i) l = PList::cons(VUnit(), l);
    benchmark::DoNotOptimize(l);
  }
}
TARVEK_BENCHMARK(BM_ListCons);

}  // namespace
