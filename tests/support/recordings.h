// SPDX-License-Identifier: MIT
#pragma once
// Recordings made in a test: sounds put together sample by sample, written and read through
// the audio layer, so that no test needs an audio file of its own.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/audio_file.h"
#include "support/run_binary.h"

namespace chorvox::testing {

// Interleaved samples of `channels` channels at `rateHz`.
struct Sound {
  int rateHz = 48000;
  int channels = 1;
  std::vector<float> samples;
  size_t Frames() const { return samples.size() / static_cast<size_t>(channels); }
  float& At(size_t frame, int channel) {
    return samples[frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
  }
};

inline Sound Silence(double seconds, int rateHz = 48000, int channels = 1) {
  Sound s;
  s.rateHz = rateHz;
  s.channels = channels;
  s.samples.assign(static_cast<size_t>(std::llround(seconds * rateHz)) * channels, 0.0f);
  return s;
}

inline size_t FrameOf(double ms, int rateHz) {
  return static_cast<size_t>(std::llround(ms * rateHz / 1000));
}

// A square wave of `hz` and `amplitude` added from `fromMs` to `toMs` in one channel.
inline void AddSquare(Sound& s, int channel, double fromMs, double toMs, double hz,
                      double amplitude) {
  const size_t from = FrameOf(fromMs, s.rateHz), to = std::min(FrameOf(toMs, s.rateHz), s.Frames());
  for (size_t f = from; f < to; ++f) {
    const double phase = std::fmod((f - from) * hz / s.rateHz, 1.0);
    s.At(f, channel) += static_cast<float>(phase < 0.5 ? amplitude : -amplitude);
  }
}

inline void AddSine(Sound& s, int channel, double fromMs, double toMs, double hz,
                    double amplitude) {
  const size_t from = FrameOf(fromMs, s.rateHz), to = std::min(FrameOf(toMs, s.rateHz), s.Frames());
  for (size_t f = from; f < to; ++f) {
    s.At(f, channel) +=
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * (f - from) / s.rateHz));
  }
}

// A sine that swells in and out over `rampMs` at either end, as natural sounds do (an
// abrupt start or end would be a click heard in every band).
inline void AddSwellingSine(Sound& s, int channel, double fromMs, double toMs, double hz,
                            double amplitude, double rampMs) {
  const size_t from = FrameOf(fromMs, s.rateHz), to = std::min(FrameOf(toMs, s.rateHz), s.Frames());
  const double ramp = rampMs * s.rateHz / 1000;
  for (size_t f = from; f < to; ++f) {
    const double edge = std::min(static_cast<double>(f - from), static_cast<double>(to - f));
    const double gain = edge >= ramp ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp);
    s.At(f, channel) += static_cast<float>(
        gain * amplitude * std::sin(2 * std::numbers::pi * hz * (f - from) / s.rateHz));
  }
}

// A call as the simulation sounds it: ten pulses of one step rising from 3000 Hz, the last
// two steps long.
inline void AddCall(Sound& s, int channel, double onsetMs, double stepMs, double amplitude) {
  for (int p = 0; p < 10; ++p) {
    const double from = onsetMs + 2 * p * stepMs;
    AddSquare(s, channel, from, from + (p == 9 ? 2 : 1) * stepMs, 3000 + 2 * p, amplitude);
  }
}

// White Gaussian noise of standard deviation `sigma` in every channel.
inline void AddNoise(Sound& s, double sigma, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  for (float& v : s.samples) v += static_cast<float>(noise(random));
}

// The standard deviation of white noise whose power in a band of `bandHz` is `snrDb` below
// the power of a square wave of `amplitude` in that band (`bandShare`: the share of the
// square wave's power the band holds, 8/pi^2 for the fundamental alone).
inline double NoiseSigmaFor(double amplitude, double bandShare, double snrDb, double bandHz,
                            int rateHz) {
  const double signal = amplitude * amplitude * bandShare;
  return std::sqrt(signal / std::pow(10.0, snrDb / 10) * (rateHz / 2.0) / bandHz);
}

inline std::string EncodeSound(const Sound& s, AudioContainer container, AudioSamples samples) {
  MemoryBytes bytes;
  AudioWriter writer(bytes, AudioFormat{container, samples, s.rateHz, s.channels}, "test");
  writer.Write(s.samples.data(), s.Frames());
  writer.Close();
  return bytes.bytes();
}

inline void WriteSound(const std::filesystem::path& path, const Sound& s,
                       AudioContainer container = AudioContainer::kWav,
                       AudioSamples samples = AudioSamples::kPcm16) {
  WriteFile(path, EncodeSound(s, container, samples));
}

inline Sound ReadSound(const std::filesystem::path& path) {
  AudioReader reader(path.string());
  Sound s;
  s.rateHz = reader.Info().rateHz;
  s.channels = reader.Info().channels;
  s.samples.resize(static_cast<size_t>(reader.Info().frames) * s.channels);
  size_t at = 0;
  while (at < s.Frames()) {
    const size_t n = reader.Read(s.samples.data() + at * s.channels, s.Frames() - at);
    if (n == 0) break;
    at += n;
  }
  return s;
}

}  // namespace chorvox::testing
