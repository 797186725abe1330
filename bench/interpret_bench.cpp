// Interpreter speed: a long LOOP of charged steps, UPDATE on large maps, lambda recursion,
// PACK and UNPACK of a long list.
#include <benchmark/benchmark.h>

#include "bench_fixture.hpp"
#include "tarvek/michelson/interpret.hpp"
#include "tarvek/michelson/interpret/machine.hpp"
#include "tarvek/michelson/typed/arith.hpp"

namespace {

using namespace tarvek::michelson;
using namespace tarvek::michelson::typed;
namespace tz = tarvek::tezos;

// Times the interpreter on typed instructions built by hand, without parsing or typechecking. The
// benchmarks share one fixed environment, and prepare it, their code and their large input values
// before the timed loop, so that the loop holds little but the run itself. The loop benchmark
// drives a Machine directly because it reads the step count left in its state; the others hand
// code and a starting stack to runInstrDefault. PACK and UNPACK work on the same list, so their
// times can be compared.
ContractEnv benchEnv() {
  // Both hashes are 20 bytes long, filled with 1 here and with 2 below, so the contract's own
  // address differs from the account's.
  tz::KindedAddress self = tz::ContractAddress(tz::crypto::Hash{tz::crypto::HashContract{}, tz::crypto::Bytes(20, 1)});
  tz::KindRestrictedAddress src(
      tz::constrainAddressKindDict(),
      tz::ImplicitAddress(tz::crypto::Hash{tz::crypto::HashKey{tz::crypto::KeyTypeEd25519}, tz::crypto::Bytes(20, 2)}));
  return mkContractEnv(tz::Timestamp{mpz_class(0)}, RemainingSteps{~0ull}, tz::Mutez{0}, {}, self, src, src,
                       tz::Mutez{0}, {}, tz::ChainId{{0, 0, 0, 0}}, std::nullopt, Integer(0), ErrorSrcPos{},
                       Integer(0), nullptr);
}

// Gives an instruction a source position. Only the loop benchmark wraps its code this way; the
// others run bare instructions.
InstrP at(std::uint64_t l, std::uint64_t c, InstrP i) { return WithLoc(ErrorSrcPos{SrcPos(l, c)}, std::move(i)); }

// The int type in the scope and in the annotations must agree with the VInt constant.
InstrP pushInt(std::int64_t n) {
  return AnnPUSH(ConstantScope{TInt()}, defaultAnns(InstrOp::AnnPUSH, {TInt()}), VInt(Integer(n)));
}

// LOOP { PUSH int -1 ; ADD ; DUP ; NEQ }: five charged steps per turn.
void BM_Loop1MSteps(benchmark::State& state) {
  ContractEnv env = benchEnv();
  // The operation for these operand types is looked up once here, so the lookup stays out of the
  // timing.
  InstrP add = AnnArith(InstrOp::AnnADD, lookupArith(ArithMarker::Add, TInt(), TInt()),
                        defaultAnns(InstrOp::AnnADD));
  InstrP neq = AnnArith(InstrOp::AnnNEQ, lookupUnaryArith(ArithMarker::Neq, TInt()),
                        defaultAnns(InstrOp::AnnNEQ));
  // NEQ consumes its operand, so the counter is copied first and the original stays for the next
  // turn.
  InstrP dup = AnnDUP(DupableScope{TInt()}, defaultAnns(InstrOp::AnnDUP));
  InstrP body = concatInstrsNonEmpty(at(0, 1, pushInt(-1)), {at(0, 2, add), at(0, 3, dup), at(0, 4, neq)});
  InstrP code = at(0, 0, LOOP(body));
  const std::int64_t turns = 200000;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    // A new meter, machine and state for each iteration, so that steps spent by one run do not
    // reduce the budget of the next.
    interp::StepMeter meter;
    interp::Machine<interp::StepMeter> m(env, defaultInterpreterState(), meter);
    // The top of the stack is the flag LOOP takes, and the counter lies below it. From 200000 the
    // first turn leaves 199999 and true; the 200000th leaves 0 and false, which ends the loop. At
    // five steps a turn that is about 1,000,000 steps.
    m.start(code, stackFromValues({VBool(true), VInt(Integer(turns))}));
    m.run();
    // Steps used are the starting budget less what is left. The constant must equal the budget in
    // defaultInterpreterState(), or the counter is wrong.
    steps = 9999999999ull - m.state().isRemainingSteps.unRemainingSteps;
    benchmark::DoNotOptimize(m.stack());
  }
  state.counters["steps"] = static_cast<double>(steps);
}
TARVEK_BENCHMARK(BM_Loop1MSteps)->Unit(benchmark::kMillisecond);

// UPDATE of one key in a map of n entries.
void BM_MapUpdate(benchmark::State& state) {
  ContractEnv env = benchEnv();
  std::int64_t n = state.range(0);
  std::vector<std::pair<ValueP, ValueP>> es;
  // Keys are the even numbers 0, 2, 4 and so on, already ascending and distinct as
  // fromSortedUnique needs.
  for (std::int64_t k = 0; k < n; ++k) es.emplace_back(VNat(Integer(2 * k)), VInt(Integer(k)));
  ValueP map = VMap(TNat(), TInt(), PMap::fromSortedUnique(es));
  InstrP upd = AnnUPDATE(TMap(TNat(), TInt()), defaultAnns(InstrOp::AnnUPDATE));
  std::int64_t key = 0;
  for (auto _ : state) {
    // Odd keys are never in the map, so each update inserts. With n = 1000 they run 1, 3, up to
    // 1999 and then start again at 1; the starting map is the same each time, so a repeated key is
    // still new.
    ValueP k = VNat(Integer(2 * (key++ % n) + 1));
    Outcome<Stack> r =
        runInstrDefault(env, upd, {k, VOption(TInt(), VInt(Integer(1))), map});
    benchmark::DoNotOptimize(r);
  }
}
TARVEK_BENCHMARK(BM_MapUpdate)->Arg(1000)->Arg(100000);

// A recursive lambda calling itself n times.
void BM_LambdaRec(benchmark::State& state) {
  ContractEnv env = benchEnv();
  InstrP add = AnnArith(InstrOp::AnnADD, lookupArith(ArithMarker::Add, TInt(), TInt()),
                        defaultAnns(InstrOp::AnnADD));
  InstrP eq = AnnArith(InstrOp::AnnEQ, lookupUnaryArith(ArithMarker::Eq, TInt()),
                       defaultAnns(InstrOp::AnnEQ));
  InstrP dup = AnnDUP(DupableScope{TInt()}, defaultAnns(InstrOp::AnnDUP));
  InstrP exec = AnnEXEC(defaultAnns(InstrOp::AnnEXEC));
  // The body starts with the argument on top and the lambda itself below. At zero, DIP DROP
  // removes the lambda and leaves 0 as the result; otherwise the argument goes down by one and
  // EXEC calls the lambda again. An argument of 2 gives calls with 2, 1 and 0. A negative argument
  // would never reach zero.
  InstrP body = concatInstrsNonEmpty(
      dup, {eq, IF(DIP(DROP()), concatInstrsNonEmpty(pushInt(-1), {add, exec}))});
  InstrP lam = AnnLAMBDA_REC(TInt(), TInt(), defaultAnns(InstrOp::AnnLAMBDA_REC, {TInt(), TInt()}),
                             false, body);
  // LAMBDA_REC pushes the lambda above the argument, but EXEC wants the argument on top, hence the
  // SWAP.
  InstrP code = concatInstrsNonEmpty(lam, {SWAP(), exec});
  for (auto _ : state) {
    Outcome<Stack> r = runInstrDefault(env, code, {VInt(Integer(state.range(0)))});
    benchmark::DoNotOptimize(r);
  }
}
TARVEK_BENCHMARK(BM_LambdaRec)->Arg(100000)->Unit(benchmark::kMillisecond);

// A list of 10,000 pairs (int, string).
ValueP pairList() {
  // The ints start at -20000, -12081, -4162 and 3757, so both signs occur, and the strings grow
  // from "item0" to "item9999".
  std::vector<ValueP> xs;
  for (std::int64_t k = 0; k < 10000; ++k)
    xs.push_back(VPair(VInt(Integer(k * 7919 - 20000)), VString(MText{"item" + std::to_string(k)})));
  return VList(TPair(TInt(), TString()), xs);
}

void BM_PackList10k(benchmark::State& state) {
  ContractEnv env = benchEnv();
  ValueP v = pairList();
  InstrP pack = AnnPACK(PackedValScope{v->type}, defaultAnns(InstrOp::AnnPACK));
  std::size_t size = 0;
  for (auto _ : state) {
    Outcome<Stack> r = runInstrDefault(env, pack, {v});
    if (!r) {
      // SkipWithError does not leave a range-based loop by itself, so the break is needed before
      // the result is read.
      state.SkipWithError("PACK failed");
      break;
    }
    size = r.value()->seValue->bytes().size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
TARVEK_BENCHMARK(BM_PackList10k)->Unit(benchmark::kMillisecond);

void BM_UnpackList10k(benchmark::State& state) {
  ContractEnv env = benchEnv();
  ValueP v = pairList();
  // Packed once before the loop, so only the unpacking is timed.
  ValueP packed = VBytes(packTypedValue(*v));
  InstrP unpack = AnnUNPACK(UnpackedValScope{v->type}, v->type, defaultAnns(InstrOp::AnnUNPACK, {v->type}));
  for (auto _ : state) {
    Outcome<Stack> r = runInstrDefault(env, unpack, {packed});
    // UNPACK can run without failing and still push None when the bytes do not fit the type. Both
    // cases must stop the benchmark, or a refusal would be timed as a full read.
    if (!r || !r.value()->seValue->option()) {
      state.SkipWithError(r ? "UNPACK gave None" : "UNPACK failed");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}
TARVEK_BENCHMARK(BM_UnpackList10k)->Unit(benchmark::kMillisecond);

}  // namespace
