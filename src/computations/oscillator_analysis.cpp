// SPDX-License-Identifier: MIT
#include "computations/oscillator_analysis.h"

namespace chorvox {

// Fills one oscillator's results in a required order: the coupling iteration and the Poincaré map
// come first, because the cobweb test of each step reads both.
void AnalyzeOscillator(const OscillatorPair& pair, uint8_t i, OscillatorAnalysis& out) {
  const Oscillator& osc = pair[i];
  out.steps = UsedSteps(osc.cycleSteps);
  IterateCouplingMap(pair, i, out.lastReached, out.entropy, out.iterationsToEquilibrium);
  BuildPoincareMap(pair, i, out.poincareMap);
  // Only the count is reset, so a reused result keeps old entries beyond it.
  out.cobwebCount = 0;
  out.cycleDeviation.fill(0);
  for (int s = 0; s < out.steps; ++s) {
    if (IsCobwebStep(out.lastReached, out.iterationsToEquilibrium, out.poincareMap, s)) {
      out.cobwebSteps[static_cast<size_t>(out.cobwebCount++)] = static_cast<uint16_t>(s);
    }
    out.cycleDeviation[static_cast<size_t>(s)] = CycleDeviationSteps(osc, static_cast<uint16_t>(s));
  }
}

}  // namespace chorvox
