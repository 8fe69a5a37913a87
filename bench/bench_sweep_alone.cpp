// SPDX-License-Identifier: MIT
// The 1000-step phase sweep of animals 1 and 4 of an animal file (B from 0.3 to 2.0 times A),
// computed column by column on one core as the screens and the page compute it, timed with
// the steady clock. Built natively and, in the web build, as WebAssembly with SIMD for node,
// so that the page's computation and the native one compare directly:
//   bench_sweep_alone TIERE.DAT [RUNS]          node build-web/bench_sweep_alone.js TIERE.DAT
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "computations/sweep.h"
#include "model/animal_file.h"

int main(int argc, char** argv) {
  using namespace chorvox;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TIERE.DAT [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 51;
  AnimalTable table;
  ReadAnimalFile(argv[1], table);
  const AnimalPair animals{table[1], table[4]};
  const SweepPlan plan = PlanSweep(table[1].cycleLength, 0.3, 2.0, 1000);
  std::vector<SweepColumn> columns(size_t{plan.columns} + 1);
  SweepWork work;
  std::vector<double> ms;
  // The first runs let a compiler that works in tiers (the browser's) finish its work.
  for (int run = -5; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t j = 0; j <= plan.columns; ++j) {
      ComputeSweepColumn(animals, plan, SweepKind::kPhase, j, work, columns[j]);
    }
    const auto end = std::chrono::steady_clock::now();
    if (run >= 0) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%u-column phase sweep, one core: %.3f ms (median of %d), fastest %.3f ms\n",
              plan.columns + 1, ms[ms.size() / 2], runs, ms.front());
  return 0;
}
