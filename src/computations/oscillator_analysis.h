// SPDX-License-Identifier: MIT
#pragma once
// Everything the analyses compute for one oscillator of a pair: the coupled iteration with its
// entropy, the Poincaré map with the steps its cobweb climbs, and the cycle deviation of every
// step. The batch export and the Python module hand these on as they are.
#include <algorithm>
#include <array>
#include <cstdint>

#include "computations/coupling_iteration.h"
#include "computations/poincare.h"
#include "model/oscillator.h"

namespace chorvox {

struct OscillatorAnalysis {
  int steps = 0;  // the oscillator's cycle steps as a table length, 0..200
  LastReached lastReached{};
  EntropyTable entropy{};  // entries 1..EntropyEnd() - 1 hold the iterations' entropies
  int16_t iterationsToEquilibrium = 0;
  PoincareMap poincareMap{};                           // entries 0..steps - 1
  std::array<uint16_t, kMaxPhaseSteps> cobwebSteps{};  // ascending, cobwebCount of them
  int cobwebCount = 0;
  std::array<int16_t, kMaxPhaseSteps> cycleDeviation{};  // entries 0..steps - 1

  // One past the last entropy entry written: iterations 1..N, N = iterationsToEquilibrium + 1.
  size_t EntropyEnd() const {
    return static_cast<size_t>(std::clamp(iterationsToEquilibrium + 2, 1, kMaxIterations + 1));
  }
};

// The analysis of oscillator i (1 = A, 2 = B) of a pair whose tables are built.
void AnalyzeOscillator(const OscillatorPair& pair, uint8_t i, OscillatorAnalysis& out);

}  // namespace chorvox
