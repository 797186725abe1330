// BLS12-381 arithmetic, the pairing check and chest opening, as the interpreter calls them.
#include <benchmark/benchmark.h>

#include "bench_fixture.hpp"
#include "tarvek/tezos/crypto/bls12381.hpp"
#include "tarvek/tezos/crypto/timelock.hpp"

using namespace tarvek::tezos::crypto;

namespace {

// The scalar is 12345 below the field's order, so it is already reduced and about as long as a
// scalar gets. It is static so that the timed loops only read it after the first call.
const mpz_class& scalar() {
  static const mpz_class k = scalarFieldOrder() - 12345;
  return k;
}

void BM_G1ScalarMultiply(benchmark::State& st) {
  Bls12381G1 g{G1Point::generator()};
  for (auto _ : st) benchmark::DoNotOptimize(scalarMultiply(scalar(), g));
}
TARVEK_BENCHMARK(BM_G1ScalarMultiply);

void BM_G2ScalarMultiply(benchmark::State& st) {
  Bls12381G2 g{G2Point::generator()};
  for (auto _ : st) benchmark::DoNotOptimize(scalarMultiply(scalar(), g));
}
TARVEK_BENCHMARK(BM_G2ScalarMultiply);

// The point is encoded once before the loop, so only the decoding is timed.
void BM_G1FromBytes(benchmark::State& st) {
  Bytes b = curveToBytes(Bls12381G1{G1Point::generator()});
  for (auto _ : st) benchmark::DoNotOptimize(curveFromBytes<Bls12381G1>(b));
}
TARVEK_BENCHMARK(BM_G1FromBytes);

void BM_PairingCheck(benchmark::State& st) {
  Bls12381G1 p{G1Point::generator()};
  Bls12381G2 q{G2Point::generator()};
  // Copies of one generator pair, 1 or 4 of them: a quarter of nothing is shared by hand here, and
  // (time for 4 - time for 1) / 3 gives the cost of a further pair.
  std::vector<std::pair<Bls12381G1, Bls12381G2>> pairs(static_cast<std::size_t>(st.range(0)), {p, q});
  for (auto _ : st) benchmark::DoNotOptimize(checkPairing(pairs));
}
TARVEK_BENCHMARK(BM_PairingCheck)->Arg(1)->Arg(4);

void BM_OpenChest(benchmark::State& st) {
  // Static because the library may call this function several times to settle its iteration count;
  // the chest is then made once. Opening must use the same time, 1000, as making it.
  static const auto chest = createChestFromSeed(1, Bytes(64, 7), TLTime{1000});
  for (auto _ : st) benchmark::DoNotOptimize(openChest(chest.first, chest.second, TLTime{1000}));
}
TARVEK_BENCHMARK(BM_OpenChest);

}  // namespace
