// SPDX-License-Identifier: MIT
#include "computations/sweep.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "computations/coupling_iteration.h"
#include "computations/poincare.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chorvox {
namespace {

uint16_t CycleLengthMs(double ms) {
  return static_cast<uint16_t>(std::clamp<long long>(Nearest(ms), 0, 65535));
}

// The steps below l on the equilibrium set, in ascending order; the set is small, so the
// table is scanned eight steps at a time.
template <typename F>
void ForEachEquilibriumStep(const LastReached& lastReached, int16_t iterations, int l, F&& f) {
  int k = 0;
#if defined(__SSE2__)
  static_assert(kMaxPhaseSteps % 8 == 0);
  // Entries are iteration numbers 0..50, so the signed comparison is the unsigned one.
  const __m128i below = _mm_set1_epi16(static_cast<int16_t>(iterations - 1));
  for (; k + 8 <= l; k += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lastReached.data() + k));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi16(v, below)));
    for (; mask != 0; mask &= mask - 1) {
      const int lane = std::countr_zero(mask) / 2;
      f(k + lane);
      mask &= mask - 1;  // the lane's second byte
    }
  }
#endif
  for (; k < l; ++k) {
    if (OnEquilibriumSet(lastReached, iterations, k)) f(k);
  }
}

// The equilibrium steps of one oscillator from its iteration's results.
void CollectEquilibrium(const OscillatorPair& pair, uint8_t oscillator,
                        const LastReached& lastReached, int16_t iterations, ColumnOscillator& out) {
  const Oscillator& osc = pair[oscillator];
  out.oscillator = oscillator;
  out.cycleSteps = osc.cycleSteps;
  out.iterationsToEquilibrium = iterations;
  uint16_t count = 0;
  const int l = UsedSteps(osc.cycleSteps);
  ForEachEquilibriumStep(lastReached, iterations, l, [&](int k) {
    out.steps[count] = static_cast<uint16_t>(k);
    out.deviation[count] = CycleDeviationSteps(osc, static_cast<uint16_t>(k));
    ++count;
  });
  out.count = count;
}

void IterateInto(const OscillatorPair& pair, uint8_t oscillator, ColumnOscillator& out) {
  LastReached lastReached;
  int16_t iterations = 0;
  IterateToEquilibrium(pair, oscillator, lastReached, iterations);
  CollectEquilibrium(pair, oscillator, lastReached, iterations, out);
}

}  // namespace

// A range narrower than half a millisecond per step would give dC = 0; the sweep then moves
// B's cycle length by 1 ms per column. A range of zero width has one column.
SweepPlan PlanSweep(uint16_t cycleLengthA, double minFactor, double maxFactor, uint32_t steps) {
  SweepPlan plan;
  plan.cMin = CycleLengthMs(cycleLengthA * minFactor);
  plan.cMax = CycleLengthMs(cycleLengthA * maxFactor);
  const double range = std::max(0, int{plan.cMax} - int{plan.cMin});
  plan.dC = CycleLengthMs(range / std::max<uint32_t>(steps, 1));
  if (plan.dC == 0) plan.dC = 1;
  plan.columns = CycleLengthMs(range / plan.dC);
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

namespace {

// The table BuildResponseTable would build for the oscillator against `longest`.
void RefreshTable(SweepTableCache& cache, Oscillator& osc, int16_t longest) {
  const double ratio = CycleRatio(osc.animal.cycleLength, longest);
  AnimalRecord curve = osc.animal;
  curve.cycleLength = 0;
  const bool sameCurve = cache.built && cache.curve == curve;
  if (sameCurve && cache.ratio == ratio) return;
  const int steps = CycleStepsForRatio(ratio);
  if (!sameCurve || cache.fractions.steps != steps) {
    ComputeCycleFractions(osc.animal, steps, cache.fractions);
  }
  ScaleResponseTable(cache.fractions, ratio, osc);
  cache.built = true;
  cache.curve = std::move(curve);
  cache.ratio = ratio;
}

}  // namespace

void ComputeSweepColumn(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                        uint32_t j, SweepWork& work, SweepColumn& out) {
  OscillatorPair& pair = work.pair;
  pair[1].animal = animals[0];
  pair[2].animal = animals[1];
  pair[2].animal.cycleLength = ColumnCycleLength(plan, j);
  const int16_t longest = LongestCycle(pair);
  RefreshTable(work.tables[0], pair[1], longest);
  RefreshTable(work.tables[1], pair[2], longest);
  IterateColumn(pair, kind, j, out);
}

}  // namespace chorvox
