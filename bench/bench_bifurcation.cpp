// A whole bifurcation screen of 1000 columns rendered on the headless device: the sweep with
// its tables and iterations, the drawing, and the cursor at its start column.
#include <benchmark/benchmark.h>

#include <memory>

#include "bifurcation/bifurcation_runs.h"
#include "platform/headless_device.h"

namespace {

chorvox::AnimalRecord Animal(char number, uint16_t cycleLength) {
  chorvox::AnimalRecord a;
  a.number.assign(1, number);
  a.intensity.assign(2, '7');
  a.cycleLength = cycleLength;
  a.discontinuity = 0.55;
  a.prcBefore = {0.0, 0.35, -0.1, 0.0};
  a.prcAfter = {-0.6, 0.5, 0.0, 0.0};
  return a;
}

void BM_BifurcationScreen(benchmark::State& state) {
  const chorvox::AnimalPair animals = {Animal('1', 1000), Animal('2', 1100)};
  chorvox::BifurcationRenderOptions options;
  options.kind = static_cast<chorvox::SweepKind>(state.range(0));
  options.minFactor = 0.5;
  options.maxFactor = 1.5;
  options.steps = 1000;
  chorvox::HeadlessDevice device;
  auto platform = std::make_unique<chorvox::Platform>(device);
  for (auto _ : state) {
    chorvox::RenderBifurcationScreen(*platform, animals, options);
    benchmark::DoNotOptimize(platform->gfx.Pixels().data());
  }
}
BENCHMARK(BM_BifurcationScreen)
    ->ArgName("kind")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
