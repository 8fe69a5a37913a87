// SPDX-License-Identifier: MIT
// The phase-coupling-map screen and the PRC/Poincaré screen drawn on the headless device and
// turned into an RGB image, as `chorvox render` does for each of them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/animal_file.h"
#include "platform/headless_device.h"
#include "platform/render.h"
#include "screens/coupling_map_screen.h"
#include "screens/prc_poincare_screen.h"

namespace {

// Records 1 (animal 1, 2520 ms) and 4 (animal 2, 4000 ms) of the shipped animal file.
chorvox::OscillatorPair ShippedPair() {
  chorvox::AnimalTable animals{};
  chorvox::ReadAnimalFile(std::string(CHORVOX_RUN_DIR) + "/TIERE.DAT", animals);
  chorvox::OscillatorPair pair;
  pair[1].animal = animals[1];
  pair[2].animal = animals[4];
  chorvox::BuildResponseTables(pair);
  return pair;
}

template <void (*Draw)(chorvox::Platform&, const chorvox::OscillatorPair&)>
void BM_Screen(benchmark::State& state) {
  const chorvox::OscillatorPair pair = ShippedPair();
  chorvox::HeadlessDevice device;
  chorvox::Platform p(device);
  chorvox::RgbImage image;
  const int scale = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Draw(p, pair);
    chorvox::RenderSurface(p.gfx, scale, true, image);
    benchmark::DoNotOptimize(image.rgb.data());
  }
}

void BM_CouplingMapScreen(benchmark::State& state) {
  BM_Screen<chorvox::DrawCouplingMapScreen>(state);
}
void BM_PrcPoincareScreen(benchmark::State& state) {
  BM_Screen<chorvox::DrawPrcPoincareScreen>(state);
}

}  // namespace

BENCHMARK(BM_CouplingMapScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrcPoincareScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
