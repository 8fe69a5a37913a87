// SPDX-License-Identifier: MIT
#pragma once
// Playback experiments on animals of known response curves, for the fitting tests: the
// perturbed cycle of each playback is what the model computes from the animal's record (the
// stored response), with or without normal noise.
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "fitting/response_fit.h"
#include "model/oscillator.h"

namespace chorvox::testing {

struct KnownAnimal {
  const char* what;
  double d;
  std::array<double, 4> a, b;

  AnimalRecord Record() const {
    AnimalRecord r;
    r.number = "7";
    r.intensity = "75";
    r.cycleLength = 1740;
    r.discontinuity = d;
    r.prcBefore = a;
    r.prcAfter = b;
    return r;
  }
  double Stored(double phi) const { return ModelResponse(Record(), phi); }
};

// Animals of the shipped table and two of a discontinuity near the cycle's ends: cubics that
// delay up to d and advance after it, each fixed by the rows its bounds leave to it (near
// phase 0 the delay of most is cut to the phase, near 1 some advances to the stimulus).
inline const std::vector<KnownAnimal>& KnownAnimals() {
  static const std::vector<KnownAnimal> animals = {
      {"animal 7 at 75 dB",
       0.577,
       {0.0163, 0.1795, 0.4209, -0.0487},
       {-0.2713, 0.2713, -0.0063, -0.0234}},
      {"animal 12 at 85 dB",
       0.4995,
       {0.0597, 0.4911, 0.4566, -0.2268},
       {-0.3054, 0.3054, -0.055, -0.0219}},
      {"animal 2 at 65 dB",
       0.7432,
       {0.0178, 0.1621, 0.0796, -0.0074},
       {-0.5322, 0.5322, -0.0007, -0.0115}},
      {"early discontinuity", 0.21, {0.02, 0.3, -0.4, 0.9}, {-0.5, 0.45, 0.1, -0.06}},
      {"late discontinuity", 0.8, {0.0, 0.05, 0.2, -0.1}, {-0.5, 0.4, 0.05, 0.02}},
  };
  return animals;
}

// An animal whose advance after d brings the next call to the stimulus at every phase: the
// bound answers every row after d.
inline KnownAnimal StrongAdvance() {
  return {"animal 6 at 80 dB",
          0.6175,
          {0.0391, 0.2669, 0.1291, -0.225},
          {-0.9664, 0.9664, -0.0427, -0.0172}};
}

// Phases spread unevenly over the cycle (a layout of its own for each `layout`).
inline double SpreadPhase(int k, int count, int layout = 1) {
  return (k + 0.5 + 0.3 * std::sin(k * layout)) / count;
}

// Playbacks at spread phases whose cycles are exactly the stored response.
inline std::vector<PlaybackPoint> ExactPlaybacks(const KnownAnimal& t, int count, int layout = 1) {
  std::vector<PlaybackPoint> points;
  for (int k = 0; k < count; ++k) {
    const double phi = SpreadPhase(k, count, layout);
    points.push_back({phi, 1.0 + t.Stored(phi)});
  }
  return points;
}

// Playbacks at uniformly random phases, the cycle with normal noise (of `noise` cycles).
inline std::vector<PlaybackPoint> NoisyPlaybacks(const KnownAnimal& t, unsigned seed, int count,
                                                 double noise) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  std::normal_distribution<double> error(0.0, noise);
  std::vector<PlaybackPoint> points;
  for (int k = 0; k < count; ++k) {
    const double phi = within(random);
    points.push_back({phi, 1.0 + t.Stored(phi) + error(random)});
  }
  return points;
}

// The residual of each point under an animal record as the model uses it.
inline double ResidualUnder(const AnimalRecord& animal, const PlaybackPoint& p) {
  return (p.cycle - 1.0) - ModelResponse(animal, p.phase);
}

}  // namespace chorvox::testing
