// SPDX-License-Identifier: MIT
// The analysis core: the coupled iteration of one oscillator and whole bifurcation sweeps.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "computations/coupling_iteration.h"
#include "computations/sweep.h"
#include "computations/sweep_parallel.h"
#include "model/oscillator.h"

namespace chorvox {
namespace {

// Two response-curve animals of the kind the shipped file holds.
const AnimalRecord kA{
    "1", "70", 2540, 0.3448, {0.021, 0.1234, 0.195, -0.1261}, {-0.1493, 0.1493, -0.0161, -0.0022}};
const AnimalRecord kB{"2",
                      "65",
                      4000,
                      0.7432,
                      {0.0178, 0.1621, 0.0796, -0.0074},
                      {-0.5322, 0.5322, -0.0007, -0.0115}};

void BM_IterateCouplingMap(benchmark::State& state) {
  OscillatorPair pair;
  pair[1].animal = kA;
  pair[2].animal = kB;
  pair[2].animal.cycleLength = 2540;  // both oscillators 200 steps
  BuildResponseTables(pair);
  LastReached last;
  EntropyTable entropy;
  int16_t iterations = 0;
  const auto which = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    IterateCouplingMap(pair, which, last, entropy, iterations);
    benchmark::DoNotOptimize(last.data());
  }
  state.counters["iterations"] = iterations;
}
BENCHMARK(BM_IterateCouplingMap)->Arg(1)->Arg(2);

// The table rebuild every column pays before its iteration.
void BM_BuildResponseTables(benchmark::State& state) {
  OscillatorPair pair;
  pair[1].animal = kA;
  pair[2].animal = kB;
  for (auto _ : state) {
    BuildResponseTables(pair);
    benchmark::DoNotOptimize(pair[2].response.data());
  }
}
BENCHMARK(BM_BuildResponseTables);

// 1000 columns through the batch sweep's own loop: A of 2000 ms, B swept over 0.5..1.5 of it in
// 1000 steps of 2 ms.
void RunSweep(benchmark::State& state, SweepKind kind, unsigned threads) {
  AnimalRecord a = kA;
  a.cycleLength = 2000;
  const AnimalPair animals{a, kB};
  const SweepPlan plan = PlanSweep(a.cycleLength, 0.5, 1.5, 1000);
  std::vector<SweepColumn> columns(size_t{plan.columns} + 1);
  for (auto _ : state) {
    ComputeSweepColumns(animals, plan, kind, 0, columns, threads);
    benchmark::DoNotOptimize(columns.data());
  }
  state.counters["columns"] = static_cast<double>(columns.size());
}

void BM_SweepOneCore(benchmark::State& state) {
  RunSweep(state, static_cast<SweepKind>(state.range(0)), 1);
}
void BM_SweepAllCores(benchmark::State& state) {
  RunSweep(state, static_cast<SweepKind>(state.range(0)),
           std::max(1u, std::thread::hardware_concurrency()));
}
BENCHMARK(BM_SweepOneCore)
    ->Arg(static_cast<int>(SweepKind::kPhase))
    ->Arg(static_cast<int>(SweepKind::kCycle))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepAllCores)
    ->Arg(static_cast<int>(SweepKind::kPhase))
    ->Arg(static_cast<int>(SweepKind::kCycle))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace chorvox

BENCHMARK_MAIN();
