// SPDX-License-Identifier: MIT
#include "computations/poincare.h"

namespace chorvox {

// A step outside X's cycle has no successor; it is answered with step 0 rather than read
// past the table.
uint16_t CouplingMapStep(const OscillatorPair& pair, uint8_t oscillator, uint16_t step) {
  const int xi = oscillator == 2 ? 2 : 1;
  const Oscillator& x = pair[xi];
  const Oscillator& y = pair[OtherOscillator(static_cast<uint8_t>(xi))];
  const int lx = UsedSteps(x.cycleSteps);
  if (step >= lx) return 0;
  return static_cast<uint16_t>(
      CouplingSuccessor(x.response, lx, y.response, UsedSteps(y.cycleSteps), step));
}

// Entries from L_X on are set to 0 so that a map never carries stale values.
void BuildPoincareMap(const OscillatorPair& pair, uint8_t oscillator, PoincareMap& map) {
  map.fill(0);
  ForEachCouplingStep(pair, oscillator, [&](int s, int u) {
    map[static_cast<size_t>(s)] = static_cast<uint16_t>(u);
  });
}

int16_t CycleDeviationSteps(const Oscillator& osc, uint16_t step) {
  const int32_t response = step < kMaxPhaseSteps ? osc.response[step] : 0;
  return static_cast<int16_t>(int32_t{step} + response - int32_t{osc.cycleSteps});
}

}  // namespace chorvox
