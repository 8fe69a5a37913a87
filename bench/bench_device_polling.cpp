// SPDX-License-Identifier: MIT
// What polling the keyboard and the clock costs: sweeps poll once per column, the diagram
// cursor once per pixel, the simulation's clock loop as fast as it can.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "frontends/sdl/sdl_device.h"
#include "platform/headless_device.h"
#include "platform/platform.h"

namespace {

void BM_HeadlessKeyPressed(benchmark::State& state) {
  chorvox::HeadlessDevice device(chorvox::ParseKeyScript("wait:86000 x"));
  for (auto _ : state) benchmark::DoNotOptimize(device.KeyPressed());
}
BENCHMARK(BM_HeadlessKeyPressed);

chorvox::SdlDevice& Window() {
  static std::unique_ptr<chorvox::SdlDevice> device;
  static std::unique_ptr<chorvox::Platform> platform;
  if (!device) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    device = std::make_unique<chorvox::SdlDevice>();
    platform = std::make_unique<chorvox::Platform>(*device);
    platform->text.SetTextMode(3);
  }
  return *device;
}

// Polls in runs of 1000, as the cursor drawing does; Delay(0) ends each run.
void BM_WindowKeyPressedRun(benchmark::State& state) {
  chorvox::SdlDevice& device = Window();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(device.KeyPressed());
    device.Delay(0);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_WindowKeyPressedRun);

void BM_WindowGetTimeAfterKeyPoll(benchmark::State& state) {
  chorvox::SdlDevice& device = Window();
  for (auto _ : state) {
    benchmark::DoNotOptimize(device.KeyPressed());
    benchmark::DoNotOptimize(device.GetTime());
  }
}
BENCHMARK(BM_WindowGetTimeAfterKeyPoll);

}  // namespace

BENCHMARK_MAIN();
