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

namespace {

void IterateColumn(const OscillatorPair& pair, SweepKind kind, uint32_t j, SweepColumn& out) {
  out.j = j;
  out.cycleLengthB = pair[2].animal.cycleLength;
  switch (kind) {
    case SweepKind::kPhase:
    case SweepKind::kCycle:
      out.oscillatorCount = 2;
      IterateInto(pair, 1, out.oscillators[0]);
      IterateInto(pair, 2, out.oscillators[1]);
      break;
    case SweepKind::kOscillatorA:
      out.oscillatorCount = 1;
      IterateInto(pair, 1, out.oscillators[0]);
      break;
    case SweepKind::kOscillatorB:
      out.oscillatorCount = 1;
      IterateInto(pair, 2, out.oscillators[0]);
      break;
  }
}

uint16_t ColumnCycleLength(const SweepPlan& plan, uint32_t j) {
  return static_cast<uint16_t>(plan.cMin + plan.dC * j);  // 16-bit unsigned arithmetic
}

}  // namespace

void ComputeSweepColumn(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                        uint32_t j, OscillatorPair& work, SweepColumn& out) {
  work[1].animal = animals[0];
  work[2].animal = animals[1];
  work[2].animal.cycleLength = ColumnCycleLength(plan, j);
  BuildResponseTables(work);
  IterateColumn(work, kind, j, out);
}

// The tables of BuildResponseTables, built one by one: A's depends only on A and the longer
// cycle of the pair, so it is kept while neither changes.
void ComputeSweepColumn(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                        uint32_t j, SweepWork& work, SweepColumn& out) {
  OscillatorPair& pair = work.pair;
  pair[2].animal = animals[1];
  pair[2].animal.cycleLength = ColumnCycleLength(plan, j);
  int16_t longest = 0;
  for (const uint16_t length : {animals[0].cycleLength, pair[2].animal.cycleLength}) {
    if (length > longest) longest = static_cast<int16_t>(length);
  }
  if (!work.builtA || work.longestA != longest || !(work.animalA == animals[0])) {
    pair[1].animal = animals[0];
    BuildResponseTable(pair[1], longest);
    work.builtA = true;
    work.animalA = animals[0];
    work.longestA = longest;
  }
  BuildResponseTable(pair[2], longest);
  IterateColumn(pair, kind, j, out);
}

}  // namespace chorvox
