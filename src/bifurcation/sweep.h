#pragma once
// The bifurcation sweep as a computation: B's cycle length varied column by column, and for
// every column the equilibrium steps of the oscillators iterated, with their cycle deviations.
#include <array>
#include <cstdint>

#include "model/oscillator.h"
#include "model/selection_dialogs.h"

namespace chorvox {

enum class SweepKind { kPhase, kCycle, kOscillatorA, kOscillatorB };

struct SweepPlan {
  uint16_t cMin = 0, cMax = 0, dC = 0, columns = 0;
  double xStep = 0;  // pixels per column of the 229-pixel-wide diagram frame
};

// cMin, cMax, dC, columns and xStep from A's cycle length and the range; a dC that comes out
// 0 becomes 1 ms and columns is computed from it.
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

// Column j: B's cycle length cMin + dC * j (16-bit), tables rebuilt in `work`, then the
// iteration of the oscillators the kind names. Allocates nothing.
void ComputeSweepColumn(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                        uint32_t j, OscillatorPair& work, SweepColumn& out);

// Scratch storage for a run of columns: remembers what A's table was built for, so that A's
// table is rebuilt only when the pair's longer cycle changes. Same results as above.
struct SweepWork {
  OscillatorPair pair;
  bool builtA = false;
  AnimalRecord animalA;
  int16_t longestA = 0;
};
void ComputeSweepColumn(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                        uint32_t j, SweepWork& work, SweepColumn& out);

}  // namespace chorvox
