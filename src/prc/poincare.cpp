#include "prc/poincare.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
uint16_t CouplingMapStep(const OscillatorPair&, uint8_t, uint16_t) { return 0; }
void BuildPoincareMap(const OscillatorPair&, uint8_t, PoincareMap& m) { m.fill(0); }
int16_t CycleDeviationSteps(const Oscillator&, uint16_t) { return 0; }
}  // namespace chorvox
