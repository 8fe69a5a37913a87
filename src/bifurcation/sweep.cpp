#include "bifurcation/sweep.h"
// Placeholder bodies; replaced by the real implementation.
namespace chorvox {
SweepPlan PlanSweep(uint16_t, double, double, uint32_t) { return {}; }
void ComputeSweepColumn(const AnimalPair&, const SweepPlan&, SweepKind, uint32_t, OscillatorPair&, SweepColumn&) {}
}  // namespace chorvox
