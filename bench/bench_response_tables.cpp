// SPDX-License-Identifier: MIT
// Rebuilding both response tables of a pair, as a sweep does for each of up to 1000 cycle
// lengths of B; and decoding a full animal file's worth of 6-byte reals.
#include <benchmark/benchmark.h>

#include <array>

#include "model/animal_file.h"
#include "model/oscillator.h"

namespace {

chorvox::AnimalRecord Animal(uint16_t cycleLength, double d, std::array<double, 4> a,
                             std::array<double, 4> b) {
  chorvox::AnimalRecord r;
  // Number and intensity are the same for every record; only the cycle length and the curve values
  // come from the caller.
  r.number.assign(1, '6');
  r.intensity.assign(2, '7');
  r.cycleLength = cycleLength;
  r.discontinuity = d;
  r.prcBefore = a;
  r.prcAfter = b;
  return r;
}

void BM_SweepOfResponseTables(benchmark::State& state) {
  chorvox::OscillatorPair pair;
  pair[1].animal =
      Animal(2330, 0.6091, {0.0062, 0.1601, 0.0775, -0.127}, {-0.5674, 0.5674, -0.0034, -0.0155});
  pair[2].animal =
      Animal(1740, 0.577, {0.0163, 0.1795, 0.4209, -0.0487}, {-0.2713, 0.2713, -0.0063, -0.0234});
  const int columns = 1000;
  for (auto _ : state) {
    for (int c = 0; c < columns; ++c) {
      // Column 0 gives 699, which is 0.3 times the 2330 of the first animal, and column 999 gives
      // 4695, well within uint16_t. The tables depend on the new length, so it must be set before
      // the rebuild.
      pair[2].animal.cycleLength = static_cast<uint16_t>(699 + c * 4);  // 0.3 .. 2.0 of A
      chorvox::BuildResponseTables(pair);
    }
    benchmark::DoNotOptimize(pair);
  }
  // Counts columns, so the item rate is per rebuild of the pair while the reported time covers all
  // 1000.
  state.SetItemsProcessed(state.iterations() * columns);
}
BENCHMARK(BM_SweepOfResponseTables)->Unit(benchmark::kMillisecond);

void BM_DecodeAnimalFile(benchmark::State& state) {
  std::array<uint8_t, chorvox::kAnimalRecordBytes * chorvox::kMaxAnimals> file{};
  for (int n = 0; n < chorvox::kMaxAnimals; ++n) {
    // Encoding stays outside the timed loop. Record n starts at n * kAnimalRecordBytes, the same
    // offset the decoding uses, and its length and discontinuity grow with n: record 2 gets 1120
    // and 0.32.
    chorvox::EncodeAnimalRecord(Animal(static_cast<uint16_t>(1000 + 60 * n), 0.3 + n * 0.01,
                                       {0.01, 0.2, 0.1, -0.05}, {-0.4, 0.4, -0.01, -0.002}),
                                file.data() + n * chorvox::kAnimalRecordBytes);
  }
  for (auto _ : state) {
    for (int n = 0; n < chorvox::kMaxAnimals; ++n) {
      benchmark::DoNotOptimize(
          chorvox::DecodeAnimalRecord(file.data() + n * chorvox::kAnimalRecordBytes));
    }
  }
}
BENCHMARK(BM_DecodeAnimalFile);

}  // namespace

BENCHMARK_MAIN();
