// SPDX-License-Identifier: MIT
#pragma once
// The coupled phase iteration: the phase coupling map of one oscillator iterated from every
// start step at once, with attraction, entropy and the equilibrium it reaches.
#include <algorithm>
#include <array>
#include <cstdint>

#include "model/oscillator.h"

namespace chorvox {

constexpr int kMaxIterations = 50;
using LastReached = std::array<uint16_t, kMaxPhaseSteps>;
using EntropyTable = std::array<double, kMaxIterations + 1>;  // entries 1..50 used

// Results in the caller's storage; entropy entries after the last iteration are untouched.
void IterateCouplingMap(const OscillatorPair& pair, uint8_t iterated, LastReached& lastReached,
                        EntropyTable& entropy, int16_t& iterationsToEquilibrium);
// The same last-reached steps and iterations, without the entropy table.
void IterateToEquilibrium(const OscillatorPair& pair, uint8_t iterated, LastReached& lastReached,
                          int16_t& iterationsToEquilibrium);

// The iteration has settled when the entropy changed by less than this between two iterations.
constexpr double kEquilibriumChange = 0.001;
inline bool EntropySettled(double change) {
  return change < kEquilibriumChange;
}

// The coupling-map rule for one step s (0 <= s < lx) of oscillator X with partner Y; lx and ly
// are their cycle steps (0..200). The result is always below lx (0 when lx is 0).
inline int CouplingSuccessor(const ResponseTable& rx, int lx, const ResponseTable& ry, int ly,
                             int s) {
  int t = rx[static_cast<size_t>(s)];  // X's next call, counted from Y's call
  int u;
  if (t >= ly) {
    u = s + ly;  // Y's own cycle runs out first: Y calls unprompted
  } else {
    u = ry[static_cast<size_t>(t)];  // Y's answer: X's phase at Y's next call
    if (u >= lx) {                   // X calls unprompted before Y answers
      t = t + lx < ly ? t + lx : 0;
      u = ry[static_cast<size_t>(t)];
    }
  }
  return u >= lx ? 0 : u;
}

// The coupling map of oscillator `iterated` (2, or else 1) against the other: f(s, successor)
// for every step s of its cycle in ascending order. Returns the number of steps.
template <typename F>
int ForEachCouplingStep(const OscillatorPair& pair, uint8_t iterated, F&& f) {
  const int xi = iterated == 2 ? 2 : 1;
  const Oscillator& x = pair[xi];
  const Oscillator& y = pair[OtherOscillator(static_cast<uint8_t>(xi))];
  const int lx = UsedSteps(x.cycleSteps);
  const int ly = UsedSteps(y.cycleSteps);
  for (int s = 0; s < lx; ++s) f(s, CouplingSuccessor(x.response, lx, y.response, ly, s));
  return lx;
}

// A step lies on the equilibrium set when a trajectory landed on it in one of the last two
// iterations.
inline bool OnEquilibriumSet(const LastReached& lastReached, int16_t iterationsToEquilibrium,
                             int step) {
  return lastReached[static_cast<size_t>(step)] >= iterationsToEquilibrium;
}

}  // namespace chorvox
