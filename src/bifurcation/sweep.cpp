#include "bifurcation/sweep.h"

#include <algorithm>

#include "coupling/coupling_iteration.h"
#include "prc/poincare.h"

namespace chorvox {
namespace {

constexpr double kFrameWidth = 274 - 45;  // x1 - x0 of the diagram frame

uint16_t CycleLengthMs(double ms) {
  return static_cast<uint16_t>(std::clamp<long long>(Nearest(ms), 0, 65535));
}

void IterateInto(const OscillatorPair& pair, uint8_t oscillator, ColumnOscillator& out) {
  LastReached lastReached;
  EntropyTable entropy;
  int16_t iterations = 0;
  IterateCouplingMap(pair, oscillator, lastReached, entropy, iterations);
  const Oscillator& osc = pair[oscillator];
  out.oscillator = oscillator;
  out.cycleSteps = osc.cycleSteps;
  out.iterationsToEquilibrium = iterations;
  uint16_t count = 0;
  const int l = UsedSteps(osc.cycleSteps);
  for (int k = 0; k < l; ++k) {
    if (!OnEquilibriumSet(lastReached, iterations, k)) continue;
    out.steps[count] = static_cast<uint16_t>(k);
    out.deviation[count] = CycleDeviationSteps(osc, static_cast<uint16_t>(k));
    ++count;
  }
  out.count = count;
}

}  // namespace

// A range narrower than half a millisecond per step would give dC = 0; the sweep then moves
// B's cycle length by 1 ms per column. A range of zero width has one column and no xStep.
SweepPlan PlanSweep(uint16_t cycleLengthA, double minFactor, double maxFactor, uint32_t steps) {
  SweepPlan plan;
  plan.cMin = CycleLengthMs(cycleLengthA * minFactor);
  plan.cMax = CycleLengthMs(cycleLengthA * maxFactor);
  const double range = std::max(0, int{plan.cMax} - int{plan.cMin});
  plan.dC = CycleLengthMs(range / std::max<uint32_t>(steps, 1));
  if (plan.dC == 0) plan.dC = 1;
  plan.columns = CycleLengthMs(range / plan.dC);
  plan.xStep = plan.columns > 0 ? kFrameWidth / plan.columns : 0.0;
  return plan;
}

void ComputeSweepColumn(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                        uint32_t j, OscillatorPair& work, SweepColumn& out) {
  work[1].animal = animals[0];
  work[2].animal = animals[1];
  const auto cycleLengthB = static_cast<uint16_t>(plan.cMin + plan.dC * j);  // 16-bit wrap
  work[2].animal.cycleLength = cycleLengthB;
  BuildResponseTables(work);

  out.j = j;
  out.cycleLengthB = cycleLengthB;
  switch (kind) {
    case SweepKind::kPhase:
    case SweepKind::kCycle:
      out.oscillatorCount = 2;
      IterateInto(work, 1, out.oscillators[0]);
      IterateInto(work, 2, out.oscillators[1]);
      break;
    case SweepKind::kOscillatorA:
      out.oscillatorCount = 1;
      IterateInto(work, 1, out.oscillators[0]);
      break;
    case SweepKind::kOscillatorB:
      out.oscillatorCount = 1;
      IterateInto(work, 2, out.oscillators[0]);
      break;
  }
}

}  // namespace chorvox
