// Executor speed: transfers between implicit accounts and calls of a small contract against an
// in-memory chain state, and the load and save of a chain-state file of 10,000 accounts.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "bench_fixture.hpp"
#include "tarvek/michelson/parser.hpp"
#include "tarvek/michelson/runtime/executor.hpp"
#include "tarvek/michelson/runtime/genesis.hpp"
#include "tarvek/michelson/runtime/gstate_json.hpp"
#include "tarvek/michelson/type_check/entry.hpp"

namespace {

using namespace tarvek::michelson;
using namespace tarvek::michelson::runtime;
namespace tz = tarvek::tezos;


// The timestamp is fixed at zero, so the runs don't depend on the clock.
ExecutorEnv benchEnv() {
  return ExecutorEnv{tz::Timestamp{mpz_class(0)}, Integer(0), Integer(1), type_check::defaultTypeCheckOptions};
}

// 10,000 transfers of one mutez, each a global operation of its own run step.
void BM_ImplicitTransfers10k(benchmark::State& state) {
  ExecutorEnv env = benchEnv();
  const auto& from = genesisAddresses()[0];
  const auto& to = genesisAddresses()[1];
  TxData tx{tz::Address(from), TxUntypedParam{untyped::ValueUnit<untyped::ExpandedOp>()}, untyped::EpName{}, tz::Mutez{1}};
  for (auto _ : state) {
    // A new state on each pass keeps balances from draining across iterations; building it is part
    // of the measured time.
    ExecutorState st = initExecutorState(initGState(), RemainingSteps{100500});
    for (std::uint64_t i = 0; i < 10000; ++i) {
      // The transaction is shared by all transfers and only the global counter changes, from 0 to
      // 9999.
      auto r = executeTransfer(true, TransferOperation{tz::Address(to), tx, GlobalCounter{i}}, env, st);
      if (!r) state.SkipWithError("transfer failed");
    }
    benchmark::DoNotOptimize(st);
  }
  // A rate divides the count by the measured time and kInvert turns it over, giving seconds per
  // transfer: 10 iterations are 100,000 transfers, and over 0.5 s that yields 5e-6.
  state.counters["per_transfer_us"] =
      benchmark::Counter(10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
TARVEK_BENCHMARK(BM_ImplicitTransfers10k)->Unit(benchmark::kMillisecond);

// 1,000 calls of a counter contract with a typed parameter.
void BM_ContractCalls1k(benchmark::State& state) {
  ExecutorEnv env = benchEnv();
  parser::MichelsonSource src(parser::MSName{"bench"});
  auto code = parseExpandContract(src, "parameter int; storage int; code { UNPAIR; ADD; NIL operation; PAIR }");
  auto storage = parseExpandValue(src, "0");
  auto cs = type_check::typeCheckContractWithStorage(code.value(), storage.value(), type_check::defaultTypeCheckOptions);
  const auto& c = cs.value().contract;
  // The counter 2^30 lies far above the 0 to 999 used by the calls below, so the origination
  // shares its number with none of them.
  OriginationOperation o{c->paramScope, c->storageScope, toL1Address(genesisAddresses()[0]), std::nullopt, tz::Mutez{0},
                         cs.value().storage, c, GlobalCounter{1u << 30}, std::nullopt};
  // ~0ull is the largest 64-bit budget, so the step limit doesn't end the run early.
  ExecutorState base = initExecutorState(initGState(), RemainingSteps{~0ull});
  // Origination changes base once, outside the timed loop; the address it returns is the target of
  // every call.
  auto addr = executeOrigination(true, o, env, base);
  if (!addr) {
    state.SkipWithError("origination failed");
    return;
  }
  TxData tx{tz::Address(genesisAddresses()[0]), TxTypedParam{typed::ParameterScope{typed::TInt()}, typed::VInt(Integer(1))},
            untyped::EpName{}, tz::Mutez{0}};
  for (auto _ : state) {
    // Each pass works on its own copy, so the stored sum starts at 0 again and reaches 1000 after
    // the calls, each adding 1. The copy is timed too.
    ExecutorState st = base;
    for (std::uint64_t i = 0; i < 1000; ++i) {
      auto r = executeTransfer(true, TransferOperation{tz::Address(addr.value()), tx, GlobalCounter{i}}, env, st);
      if (!r) state.SkipWithError("call failed");
    }
    benchmark::DoNotOptimize(st);
  }
  state.counters["per_call_us"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
TARVEK_BENCHMARK(BM_ContractCalls1k)->Unit(benchmark::kMillisecond);

GState tenThousandAccounts() {
  GState gs = initGState();
  tz::crypto::Bytes b(20, 0);
  for (int i = 0; i < 10000; ++i) {
    // The low and high bytes of i make each hash unique: 9999 is 0x270F, giving 0x0F and 0x27. Two
    // bytes tell apart up to 65,536 accounts; beyond that, insert_or_assign would overwrite
    // earlier ones.
    b[0] = static_cast<std::uint8_t>(i);
    b[1] = static_cast<std::uint8_t>(i >> 8);
    b[2] = 0x77;
    gs.gsImplicitAddresses.insert_or_assign(
        tz::ImplicitAddress(tz::crypto::Hash{tz::crypto::HashKey{tz::crypto::KeyTypeEd25519}, b}),
        ImplicitState{tz::Mutez{static_cast<std::uint64_t>(i) * 1000}, {}, std::nullopt});
  }
  return gs;
}

// The process id keeps benchmark processes running at once from sharing a file. Within one process
// the save and load benchmarks use the same path, so each removes it when done.
std::string benchFile() {
  return (std::filesystem::temp_directory_path() / ("tarvek-executor-bench-" + std::to_string(::getpid()) + ".json"))
      .string();
}

void BM_SaveStateFile10kAccounts(benchmark::State& state) {
  GState gs = tenThousandAccounts();
  std::string path = benchFile();
  // From the second pass on, the save meets the file left by the pass before.
  for (auto _ : state) saveGStateFile(path, gs);
  std::filesystem::remove(path);
}
TARVEK_BENCHMARK(BM_SaveStateFile10kAccounts)->Unit(benchmark::kMillisecond);

void BM_LoadStateFile10kAccounts(benchmark::State& state) {
  std::string path = benchFile();
  // Written before the loop, so only the loading is timed.
  saveGStateFile(path, tenThousandAccounts());
  for (auto _ : state) benchmark::DoNotOptimize(loadGStateFile(path));
  std::filesystem::remove(path);
}
TARVEK_BENCHMARK(BM_LoadStateFile10kAccounts)->Unit(benchmark::kMillisecond);

}  // namespace
