// SPDX-License-Identifier: MIT
// The real-time simulation loop on the real clock: how many steps it runs against its
// schedule, and how much processor time it takes meanwhile.
//   bench_sim_realtime [--seconds S] [--mode 1|2|3] [--step-ms MS] [--sound] [--sdl]
// --step-ms replaces the pair by two periodic oscillators with that step length (200 steps a
// cycle); --sound switches the call sound on; --sdl runs the real-time device on the desktop
// window's host (set SDL_VIDEODRIVER=offscreen without a display) instead of a host that
// only keeps time.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "frontends/sdl/sdl_host.h"
#include "model/animal_file.h"
#include "model/oscillator.h"
#include "platform/platform.h"
#include "platform/realtime_device.h"
#include "screens/chorus_simulation.h"
#include "screens/live_panels.h"
#include "screens/plot_kit.h"
#include "screens/simulation_screen.h"

namespace chorvox {
namespace {

using Clock = std::chrono::steady_clock;

// The system's monotonic clock and nothing else: no window, no sound.
class ClockHost : public RealTimeHost {
 public:
  int64_t NowUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
        .count();
  }
  void Pump(std::vector<uint8_t>&) override {}
  void Wait(int64_t us, bool) override {
    if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
  }
  void Present(const RgbImage&, bool) override {}
  void Tone(int, int) override {}
  bool Closed() override { return false; }
};

// The real-time device with Esc pressed for it once the run is over. Without keys every
// step waits for its time once.
class TimedDevice : public RealTimeDevice {
 public:
  TimedDevice(RealTimeHost& host, Clock::time_point end) : RealTimeDevice(host), end_(end) {}
  bool KeyPressed() override { return Clock::now() >= end_ || RealTimeDevice::KeyPressed(); }
  int ReadKey() override { return Clock::now() >= end_ ? 27 : RealTimeDevice::ReadKey(); }
  int64_t WaitUntil(int64_t clockUs) override {
    ++steps;
    return RealTimeDevice::WaitUntil(clockUs);
  }
  long steps = 0;

 private:
  Clock::time_point end_;
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

OscillatorPair BenchPair(double stepMs) {
  OscillatorPair pair;
  if (stepMs > 0) {
    pair[1].animal = PeriodicAnimal(static_cast<uint16_t>(std::lround(stepMs * 200)));
    pair[2].animal = PeriodicAnimal(static_cast<uint16_t>(std::lround(stepMs * 190)));
  } else {
    AnimalTable table;
    ReadAnimalFile(std::string(CHORVOX_RUN_DIR) + "/TIERE.DAT", table);
    pair[1].animal = table[1];
    pair[2].animal = table[2];
  }
  BuildResponseTables(pair);
  return pair;
}

int Run(int argc, char** argv) {
  double seconds = 30;
  int mode = 2;
  double stepMsArg = 0;
  bool sdl = false, sound = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (a == "--mode" && i + 1 < argc)
      mode = std::atoi(argv[++i]);
    else if (a == "--step-ms" && i + 1 < argc)
      stepMsArg = std::atof(argv[++i]);
    else if (a == "--sdl")
      sdl = true;
    else if (a == "--sound")
      sound = true;
    else {
      std::fprintf(stderr,
                   "usage: %s [--seconds S] [--mode 1|2|3] [--step-ms MS] [--sound] [--sdl]\n",
                   argv[0]);
      return 2;
    }
  }
  const OscillatorPair pair = BenchPair(stepMsArg);
  std::unique_ptr<RealTimeHost> host;
  if (sdl) {
    host = std::make_unique<SdlHost>();
  } else {
    host = std::make_unique<ClockHost>();
  }
  const auto end = Clock::now() + std::chrono::milliseconds(std::lround(seconds * 1000));
  TimedDevice device(*host, end);
  Platform p(device);

  // The run's set-up, with coupling on so that every call also draws on the live panel.
  const double stepMs = SimStepMs(pair);
  const auto simulation = static_cast<SimulationMode>(mode);
  SimLayout layout = MakeSimLayout(simulation);
  SimAnimals animals;
  InitSimAnimals(pair, animals, layout);
  SimSwitches switches;
  switches.couplingOn = true;
  switches.soundOn = sound;
  BuildSimulationScreen(p, layout, animals);
  if (simulation == SimulationMode::kCouplingMap) DrawLivePcmPanel(p, pair);
  if (simulation == SimulationMode::kPrcPoincare) DrawLivePrcPanels(p, pair);
  DrawCouplingWall(p, layout, true);
  StatusLine(p, "Coupling on", 0);
  LiveTrace trace;

  const double cpu0 = CpuSeconds();
  const auto t0 = Clock::now();
  while (RunSteps(p, animals, switches, simulation, stepMs, layout, trace) != key::kEsc) {
  }
  const long steps = device.steps;
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = CpuSeconds() - cpu0;

  const double expected = wall / (stepMs / 1000.0);
  std::printf("device            real time on %s\n", sdl ? "the window (SDL)" : "the clock alone");
  std::printf("mode              %d, coupling on, sound %s\n", mode, sound ? "on" : "off");
  std::printf("stepMs            %.3f\n", stepMs);
  std::printf("wall time         %.3f s\n", wall);
  std::printf("steps run         %ld\n", steps);
  std::printf("steps scheduled   %.1f\n", expected);
  std::printf("deviation         %+.3f %%\n", 100.0 * (steps - expected) / expected);
  std::printf("cpu time          %.3f s = %.2f %% of one core\n", cpu, 100.0 * cpu / wall);
  return 0;
}

}  // namespace
}  // namespace chorvox

int main(int argc, char** argv) {
  return chorvox::Run(argc, argv);
}
