#pragma once
// The coupled phase iteration: the phase coupling map of one oscillator iterated from every
// start step at once, with attraction, entropy and the equilibrium it reaches.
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

// A step lies on the equilibrium set when a trajectory landed on it in one of the last two
// iterations.
inline bool OnEquilibriumSet(const LastReached& lastReached, int16_t iterationsToEquilibrium,
                             int step) {
  return lastReached[static_cast<size_t>(step)] >= iterationsToEquilibrium;
}

}  // namespace chorvox
