// SPDX-License-Identifier: MIT
// calls detect on ten minutes of 48 kHz stereo WAV (the simulated chorus of the shipped
// animals 9 and 14), on one core: with the automatic threshold (two readings of the file)
// and with a given one; and the peak memory of one detection, run in a child process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "audio/audio_file.h"
#include "computations/chorus_sound.h"
#include "computations/sim_engine.h"
#include "frontends/cli/recording_calls.h"
#include "model/animal_file.h"

namespace {

constexpr double kSeconds = 600;

// The recording, made once in a temporary folder that goes when the program ends.
const std::string& TenMinutes() {
  static const std::string path = [] {
    char folder[] = "/tmp/chorvox-bench-XXXXXX";
    static const std::filesystem::path dir = ::mkdtemp(folder);
    std::atexit([] { std::filesystem::remove_all(dir); });
    chorvox::AnimalTable animals;
    chorvox::ReadAnimalFile(std::string(CHORVOX_RUN_DIR) + "/TIERE.DAT", animals);
    chorvox::OscillatorPair pair;
    pair[1].animal = animals[9];
    pair[2].animal = animals[14];
    chorvox::BuildResponseTables(pair);
    const double stepMs = chorvox::SimStepMs(pair);
    chorvox::SimRunPlan plan;
    plan.steps = static_cast<long>(kSeconds * 1000 / stepMs);
    plan.switches = {{0, true}};
    plan.sound = true;
    const std::string file = (dir / "ten-minutes.wav").string();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    chorvox::DescriptorBytes bytes(fd, file);
    chorvox::AudioWriter writer(bytes,
                                chorvox::AudioFormat{chorvox::AudioContainer::kWav,
                                                     chorvox::AudioSamples::kPcm16, 48000, 2},
                                file);
    chorvox::ChorusSound sound(stepMs, 48000, 2,
                               [&](const int16_t* s, size_t frames) { writer.Write(s, frames); });
    chorvox::RunSimulation(pair, plan, sound);
    sound.Flush();
    writer.Close();
    ::close(fd);
    return file;
  }();
  return path;
}

chorvox::cli::DetectPlan Plan(bool automatic) {
  chorvox::cli::DetectPlan plan;
  plan.lowHz = 2000;
  plan.highHz = 10000;
  if (!automatic) plan.thresholdDb = -40;
  return plan;
}

size_t Calls(const chorvox::cli::RecordingCalls& found) {
  size_t n = 0;
  for (const auto& c : found.channels) n += c.calls.size();
  return n;
}

// The largest resident memory of a child that runs one detection, in MB.
double PeakMemoryMb(const chorvox::cli::DetectPlan& plan) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const auto found = chorvox::cli::DetectCalls(TenMinutes(), {}, plan);
    ::_exit(Calls(found) > 0 ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_DetectCallsTenMinutesStereo(benchmark::State& state) {
  const chorvox::cli::DetectPlan plan = Plan(state.range(0) == 1);
  const std::string& file = TenMinutes();
  size_t calls = 0;
  for (auto _ : state) calls = Calls(chorvox::cli::DetectCalls(file, {}, plan));
  state.counters["calls"] = static_cast<double>(calls);
  state.counters["peakMB"] = PeakMemoryMb(plan);
  state.counters["audioSeconds"] = kSeconds;
}
BENCHMARK(BM_DetectCallsTenMinutesStereo)
    ->ArgName("auto")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
