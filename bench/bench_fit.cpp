// SPDX-License-Identifier: MIT
// Fitting an animal's response curves to playback data, for a small experiment of 50
// playbacks and a large pooled one of 5000: the discontinuity and the orders found by the fit,
// without resamples (what the plain CSV form does) on one core, and with the 200 resamples
// of --format json and --plot on every core; the discontinuity given; and reading a table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fitting/playback_table.h"
#include "fitting/response_fit.h"

namespace {

using chorvox::PlaybackPoint;

// Animal 7 at 75 dB of the shipped table, its response as the model stores it, with normal
// noise of 0.005 cycles.
std::vector<PlaybackPoint> Playbacks(int count) {
  chorvox::AnimalRecord animal;
  animal.discontinuity = 0.577;
  animal.prcBefore = {0.0163, 0.1795, 0.4209, -0.0487};
  animal.prcAfter = {-0.2713, 0.2713, -0.0063, -0.0234};
  std::mt19937 random(1740);
  std::uniform_real_distribution<double> phase(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 0.005);
  std::vector<PlaybackPoint> points;
  for (int k = 0; k < count; ++k) {
    const double phi = phase(random);
    points.push_back({phi, 1.0 + chorvox::ModelResponse(animal, phi) + noise(random)});
  }
  return points;
}

void Fit(benchmark::State& state, const chorvox::FitOptions& options) {
  const std::vector<PlaybackPoint> points = Playbacks(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(chorvox::FitResponse(points, options));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FitFound(benchmark::State& state) {
  chorvox::FitOptions options;
  options.jobs = 1;
  Fit(state, options);
}
BENCHMARK(BM_FitFound)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FitFoundWith200ResamplesOnEveryCore(benchmark::State& state) {
  chorvox::FitOptions options;
  options.bootstrap = 200;
  Fit(state, options);
}
BENCHMARK(BM_FitFoundWith200ResamplesOnEveryCore)
    ->Arg(50)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FitWithDiscontinuityGiven(benchmark::State& state) {
  chorvox::FitOptions options;
  options.discontinuity = 0.577;
  options.jobs = 1;
  Fit(state, options);
}
BENCHMARK(BM_FitWithDiscontinuityGiven)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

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
