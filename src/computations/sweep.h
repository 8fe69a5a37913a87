// SPDX-License-Identifier: MIT
#pragma once
// The bifurcation sweep as a computation: B's cycle length varied column by column, and for
// every column the equilibrium steps of the oscillators iterated, with their cycle deviations.
#include <array>
#include <cstdint>

#include "model/oscillator.h"

namespace chorvox {

enum class SweepKind { kPhase, kCycle, kOscillatorA, kOscillatorB };

struct SweepPlan {
  uint16_t cMin = 0, cMax = 0, dC = 0, columns = 0;
};

// cMin, cMax, dC and columns from A's cycle length and the range; a dC that comes out 0
// becomes 1 ms and columns is computed from it.
SweepPlan PlanSweep(uint16_t cycleLengthA, double minFactor, double maxFactor, uint32_t steps);

struct ColumnOscillator {
  uint8_t oscillator = 1;
  int16_t cycleSteps = 0;
  int16_t iterationsToEquilibrium = 0;
  uint16_t count = 0;  // equilibrium steps in ascending order
  std::array<uint16_t, kMaxPhaseSteps> steps{};
  std::array<int16_t, kMaxPhaseSteps> deviation{};  // CycleDeviationSteps of each step
};

struct SweepColumn {
  uint32_t j = 0;
  uint16_t cycleLengthB = 0;
  uint8_t oscillatorCount = 0;  // 2 for phase and cycle sweeps, 1 for the oscillator sweeps
  std::array<ColumnOscillator, 2> oscillators;
};

// What a point of a column stands for in the diagrams: B's cycle over A's (tauB / tauA), the
// equilibrium step as a phase of the oscillator's cycle, and its perturbed cycle over the free
// one (T / tau).
inline double ColumnRatio(uint16_t cycleLengthB, uint16_t cycleLengthA) {
  return static_cast<double>(cycleLengthB) / cycleLengthA;
}
inline double PointPhase(uint16_t step, int16_t cycleSteps) {
  return step / static_cast<double>(cycleSteps);
}
inline double RelativeCycle(int16_t deviation, int16_t cycleSteps) {
  return (cycleSteps + deviation) / static_cast<double>(cycleSteps);
}

// Column j: B's cycle length cMin + dC * j (16-bit), tables rebuilt in `work`, then the
// iteration of the oscillators the kind names. Allocates nothing.
void ComputeSweepColumn(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                        uint32_t j, OscillatorPair& work, SweepColumn& out);

// What a column's response table was last built from, so that a run of columns rebuilds
// only what changed: the table when the ratio of the oscillator's cycle to the pair's longer
// one changed, and its cycle fractions only when its number of steps changed as well.
struct SweepTableCache {
  bool built = false;
  AnimalRecord curve;  // the animal without its cycle length
  double ratio = 0;
  CycleFractions fractions;
};

// Scratch storage for a run of columns; the same results as above.
struct SweepWork {
  OscillatorPair pair;
  std::array<SweepTableCache, 2> tables;
};
void ComputeSweepColumn(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                        uint32_t j, SweepWork& work, SweepColumn& out);

}  // namespace chorvox
