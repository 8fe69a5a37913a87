// SPDX-License-Identifier: MIT
// Fitting an animal's response curves to playback data: with the discontinuity found by the
// fit (every split between neighbouring phases tried) and with it given, for a small
// experiment of 50 playbacks and a large pooled one of 5000; and reading a playback table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fitting/playback_table.h"
#include "fitting/response_fit.h"

namespace {

using chorvox::PlaybackPoint;

// Animal 7 at 75 dB of the shipped table with normal noise of 0.005 cycles.
std::vector<PlaybackPoint> Playbacks(int count) {
  std::mt19937 random(1740);
  std::uniform_real_distribution<double> phase(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 0.005);
  std::vector<PlaybackPoint> points;
  for (int k = 0; k < count; ++k) {
    const double phi = phase(random);
    const double delta =
        phi <= 0.577 ? 0.0163 + 0.1795 * phi + 0.4209 * phi * phi - 0.0487 * phi * phi * phi
                     : -0.2713 + 0.2713 * phi - 0.0063 * phi * phi - 0.0234 * phi * phi * phi;
    // A next call never comes before its stimulus.
    points.push_back({phi, std::max(phi, 1.0 + delta + noise(random))});
  }
  return points;
}

void BM_FitWithDiscontinuityFound(benchmark::State& state) {
  const std::vector<PlaybackPoint> points = Playbacks(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(chorvox::FitResponseCurvesAuto(points));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FitWithDiscontinuityFound)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_FitWithDiscontinuityGiven(benchmark::State& state) {
  const std::vector<PlaybackPoint> points = Playbacks(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(chorvox::FitResponseCurves(points, 0.577));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FitWithDiscontinuityGiven)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ReadPlaybackTable(benchmark::State& state) {
  std::string text = "phase,cycle\n";
  char row[64];
  for (const PlaybackPoint& p : Playbacks(static_cast<int>(state.range(0)))) {
    std::snprintf(row, sizeof row, "%.17g,%.17g\n", p.phase, p.cycle);
    text += row;
  }
  for (auto _ : state) {
    const chorvox::PlaybackTable table = chorvox::ParsePlaybackTable(text, "bench.csv");
    benchmark::DoNotOptimize(chorvox::PlaybackPoints(table, 1740, "bench.csv"));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPlaybackTable)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
