// SPDX-License-Identifier: MIT
// The real-time simulation loop on the real clock: how many steps it runs against its
// schedule, and how much processor time it takes meanwhile.
//   bench_sim_realtime [--seconds S] [--mode 1|2|3] [--step-ms MS] [--sdl]
// --step-ms replaces the pair by two periodic oscillators with that step length (200 steps a
// cycle); --sdl runs on the desktop window's device (set SDL_VIDEODRIVER=offscreen without a
// display) instead of the bench's own system-clock device.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "model/animal_file.h"
#include "model/oscillator.h"
#include "platform/platform.h"
#include "screens/chorus_simulation.h"
#include "screens/live_panels.h"
#include "screens/plot_kit.h"
#include "screens/simulation_screen.h"
#if __has_include("frontends/sdl/sdl_device.h")
#include "frontends/sdl/sdl_device.h"
#define BENCH_HAS_SDL 1
#endif

namespace chorvox {
namespace {

using Clock = std::chrono::steady_clock;

TimeOfDay ReadTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return TimeOfDay{tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), static_cast<int>(ms / 10)};
}

// The system clock and no keys until the run is over; then Esc. A clock read that repeats the
// previous one with nothing between rests a millisecond, as the window's device does.
class RealClockDevice : public Device {
 public:
  explicit RealClockDevice(Clock::time_point end) : end_(end) {}
  int ReadKey() override { return 27; }
  bool KeyPressed() override {
    fresh_ = true;
    const bool over = Clock::now() >= end_;
    if (!over) ++steps;  // every pass without a key runs one step
    return over;
  }
  long steps = 0;
  void Sound(int) override { fresh_ = true; }
  void NoSound() override { fresh_ = true; }
  void Delay(int ms) override {
    fresh_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  TimeOfDay GetTime() override {
    TimeOfDay t = ReadTimeOfDay();
    if (!fresh_ && t.seconds == last_.seconds && t.hundredths == last_.hundredths) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      t = ReadTimeOfDay();
    }
    fresh_ = false;
    last_ = t;
    return t;
  }

 private:
  Clock::time_point end_;
  TimeOfDay last_;
  bool fresh_ = true;
};

#ifdef BENCH_HAS_SDL
// The window's device, with Esc pressed for it once the run is over.
class TimedSdlDevice : public SdlDevice {
 public:
  explicit TimedSdlDevice(Clock::time_point end) : end_(end) {}
  bool KeyPressed() override {
    const bool key = Clock::now() >= end_ || SdlDevice::KeyPressed();
    if (!key) ++steps;  // every pass without a key runs one step
    return key;
  }
  long steps = 0;
  int ReadKey() override { return Clock::now() >= end_ ? 27 : SdlDevice::ReadKey(); }

 private:
  Clock::time_point end_;
};
#endif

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
  bool sdl = false;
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
    else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--mode 1|2|3] [--step-ms MS] [--sdl]\n",
                   argv[0]);
      return 2;
    }
  }
  const OscillatorPair pair = BenchPair(stepMsArg);
  const auto end = Clock::now() + std::chrono::milliseconds(std::lround(seconds * 1000));
  std::unique_ptr<Device> device;
  const long* stepCount = nullptr;
#ifdef BENCH_HAS_SDL
  if (sdl) {
    auto window = std::make_unique<TimedSdlDevice>(end);
    stepCount = &window->steps;
    device = std::move(window);
  }
#else
  if (sdl) {
    std::fprintf(stderr, "this build has no window device\n");
    return 2;
  }
#endif
  if (!device) {
    auto own = std::make_unique<RealClockDevice>(end);
    stepCount = &own->steps;
    device = std::move(own);
  }
  Platform p(*device);

  // The run's set-up, with coupling on so that every call also draws on the live panel.
  const double stepMs = SimStepMs(pair);
  const auto simulation = static_cast<SimulationMode>(mode);
  SimLayout layout = MakeSimLayout(simulation);
  SimAnimals animals;
  InitSimAnimals(pair, animals, layout);
  SimSwitches switches;
  switches.couplingOn = true;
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
  const long steps = *stepCount;
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = CpuSeconds() - cpu0;

  StepSchedule probe;
  probe.Start(0);
  probe.Advance(stepMs);
  const double periodS = stepMs >= 5 ? probe.scheduled / 100.0 : stepMs / 1000.0;
  const double expected = wall / periodS;
  std::printf("device            %s\n", sdl ? "window (SDL)" : "system clock");
  std::printf("mode              %d, coupling on, sound off\n", mode);
  std::printf("stepMs            %.3f (scheduled %.4f s per step)\n", stepMs, periodS);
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
