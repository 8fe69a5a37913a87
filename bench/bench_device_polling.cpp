// SPDX-License-Identifier: MIT
// What polling the keyboard and the clock costs: sweeps poll once per column, the diagram
// cursor once per pixel, the simulation's step waits read the clock.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "frontends/sdl/sdl_host.h"
#include "platform/headless_device.h"
#include "platform/platform.h"
#include "platform/realtime_device.h"

namespace {

void BM_HeadlessKeyPressed(benchmark::State& state) {
  chorvox::HeadlessDevice device(chorvox::ParseKeyScript("wait:86000 x"));
  for (auto _ : state) benchmark::DoNotOptimize(device.KeyPressed());
}
BENCHMARK(BM_HeadlessKeyPressed);

// The window's device on its host.
chorvox::RealTimeDevice& Window() {
  static std::unique_ptr<chorvox::SdlHost> host;
  static std::unique_ptr<chorvox::RealTimeDevice> device;
  static std::unique_ptr<chorvox::Platform> platform;
  if (!device) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    host = std::make_unique<chorvox::SdlHost>();
    device = std::make_unique<chorvox::RealTimeDevice>(*host);
    platform = std::make_unique<chorvox::Platform>(*device);
    platform->text.SetTextMode(3);
  }
  return *device;
}

// Polls in runs of 1000, as the cursor drawing does; Delay(0) ends each run.
void BM_WindowKeyPressedRun(benchmark::State& state) {
  chorvox::RealTimeDevice& device = Window();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(device.KeyPressed());
    device.Delay(0);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_WindowKeyPressedRun);

// A step of the simulation that is already due: a key poll and a wait that ends at once.
void BM_WindowKeyPollAndDueWait(benchmark::State& state) {
  chorvox::RealTimeDevice& device = Window();
  for (auto _ : state) {
    benchmark::DoNotOptimize(device.KeyPressed());
    benchmark::DoNotOptimize(device.WaitUntil(0));
  }
}
BENCHMARK(BM_WindowKeyPollAndDueWait);

}  // namespace

BENCHMARK_MAIN();
