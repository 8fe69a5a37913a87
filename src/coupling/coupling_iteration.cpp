#include "coupling/coupling_iteration.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
void IterateCouplingMap(const OscillatorPair&, uint8_t, LastReached& l, EntropyTable&, int16_t& k) { l.fill(0); k = 1; }
}  // namespace chorvox
