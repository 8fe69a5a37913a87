// SPDX-License-Identifier: MIT
#include "computations/chorus_sound.h"

#include <cmath>

namespace chorvox {
namespace {

// Turns per-step call events into 16-bit square-wave samples. Sound sets a voice's frequency, and
// StepDone then renders every frame up to the start of the next step with the frequencies in
// force, so a step's Sound calls must come before its StepDone. Full blocks go to the sink on the
// way; the remainder waits in block_ until Flush is called after the last step.
constexpr size_t kBlockFrames = 8192;

}  // namespace

int64_t StepStartFrame(long step, double stepMs, int rateHz) {
  return static_cast<int64_t>(Nearest(static_cast<double>(step) * stepMs * rateHz / 1000));
}

ChorusSound::ChorusSound(double stepMs, int rateHz, int channels, Sink sink)
    : stepMs_(stepMs), rateHz_(rateHz), channels_(channels == 2 ? 2 : 1), sink_(std::move(sink)) {
  block_.reserve(kBlockFrames * static_cast<size_t>(channels_));
}

void ChorusSound::Sound(int animal, int phase) {
  // A negative tone leaves the voice as it was, while 0 silences it.
  if (const int hz = CallToneHz(phase); hz >= 0) frequencyHz_[animal == 1 ? 0 : 1] = hz;
}

void ChorusSound::StepDone(long step) {
  const int64_t end = StepStartFrame(step + 1, stepMs_, rateHz_);
  for (; nextFrame_ < end; ++nextFrame_) {
    std::array<int, 2> value{};
    for (size_t v = 0; v < 2; ++v) {
      if (frequencyHz_[v] == 0) continue;
      // The window's generator: the wave's phase runs on from tone to tone.
      wavePhase_[v] += static_cast<double>(frequencyHz_[v]) / rateHz_;
      wavePhase_[v] -= std::floor(wavePhase_[v]);
      value[v] = wavePhase_[v] < 0.5 ? kCallAmplitude : -kCallAmplitude;
    }
    if (channels_ == 2) {
      block_.push_back(static_cast<int16_t>(value[0]));
      block_.push_back(static_cast<int16_t>(value[1]));
    } else {
      // Two voices at full amplitude sum to 12000 at most, well inside int16_t.
      block_.push_back(static_cast<int16_t>(value[0] + value[1]));
    }
    if (block_.size() >= kBlockFrames * static_cast<size_t>(channels_)) Flush();
  }
}

void ChorusSound::Flush() {
  if (block_.empty()) return;
  sink_(block_.data(), block_.size() / static_cast<size_t>(channels_));
  block_.clear();
}

}  // namespace chorvox
