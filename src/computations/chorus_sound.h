// SPDX-License-Identifier: MIT
#pragma once
// The chorus as sound, as the window plays it: each animal its own voice, a square wave that
// the call sound switches per step (CallToneHz), at the simulation's true tempo. Step k
// starts at frame nearest(k x stepMs x rate / 1000), so the calls in the sound fall on the
// frames of the simulation's events.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "computations/sim_engine.h"

namespace chorvox {

// The window's tone amplitude (of 32767).
inline constexpr int16_t kCallAmplitude = 6000;

int64_t StepStartFrame(long step, double stepMs, int rateHz);

class ChorusSound : public SimRunObserver {
 public:
  // channels 1: both voices mixed; 2: A left, B right. `sink` receives interleaved frames.
  using Sink = std::function<void(const int16_t* samples, size_t frames)>;
  ChorusSound(double stepMs, int rateHz, int channels, Sink sink);

  void Sound(int animal, int phase) override;
  void StepDone(long step) override;
  // Hands on the frames still held.
  void Flush();

 private:
  double stepMs_;
  int rateHz_;
  int channels_;
  Sink sink_;
  std::array<int, 2> frequencyHz_{};  // 0: silent
  std::array<double, 2> wavePhase_{};
  std::vector<int16_t> block_;
  int64_t nextFrame_ = 0;
};

}  // namespace chorvox
