// SPDX-License-Identifier: MIT
// A whole bifurcation screen of 1000 columns rendered on the headless device: the sweep with
// its tables and iterations, the drawing, and the cursor at its start column.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "platform/headless_device.h"
#include "screens/bifurcation_runs.h"

namespace {

// The response curves of two shipped animals (data/animals.csv), written out here so the
// benchmark needs no file.
chorvox::AnimalRecord Animal(char number, char intensity, uint16_t cycleLength,
                             double discontinuity, std::array<double, 4> a,
                             std::array<double, 4> b) {
  chorvox::AnimalRecord r;
  r.number.assign(1, number);
  r.intensity.assign(1, intensity);
  r.intensity.push_back('0');
  r.cycleLength = cycleLength;
  r.discontinuity = discontinuity;
  r.prcBefore = a;
  r.prcAfter = b;
  return r;
}

void BM_BifurcationScreen(benchmark::State& state) {
  const chorvox::AnimalPair animals = {
      Animal('1', '7', 2540, 0.3448, {0.021, 0.1234, 0.195, -0.1261},
             {-0.1493, 0.1493, -0.0161, -0.0022}),
      Animal('2', '6', 4000, 0.7432, {0.0178, 0.1621, 0.0796, -0.0074},
             {-0.5322, 0.5322, -0.0007, -0.0115})};
  chorvox::BifurcationRenderOptions options;
  options.kind = static_cast<chorvox::SweepKind>(state.range(0));
  options.minFactor = 0.3;
  options.maxFactor = 2.0;
  options.steps = 1000;
  chorvox::HeadlessDevice device;
  auto platform = std::make_unique<chorvox::Platform>(device);
  for (auto _ : state) {
    chorvox::RenderBifurcationScreen(*platform, animals, options);
    benchmark::DoNotOptimize(platform->gfx.Pixels().data());
  }
}
BENCHMARK(BM_BifurcationScreen)->ArgName("kind")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
