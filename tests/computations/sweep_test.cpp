// SPDX-License-Identifier: MIT
#include "computations/sweep.h"

#include <gtest/gtest.h>

#include "computations/coupling_iteration.h"
#include "computations/poincare.h"

namespace chorvox {
namespace {

// Checks how a sweep over B's cycle length is laid out in columns and what each column holds.
// PlanSweep turns A's length and two factors into a range, a step and a column count;
// ComputeSweepColumn then sets B's length for column j and stores the equilibrium steps and cycle
// deviations of the oscillators its kind asks for. The expected columns are rebuilt here from the
// response tables and the coupling iteration, or computed with fresh storage. The scratch storage
// passed in is reused from column to column, so its earlier contents must not affect a result.
struct PlanCase {
  uint16_t cycleA;
  double minFactor, maxFactor;
  uint32_t steps;
  uint16_t cMin, cMax, dC, columns;
};

TEST(PlanSweep, DerivedValues) {
  const std::vector<PlanCase> cases = {
      {400, 0.5, 1.5, 200, 200, 600, 2, 200},
      {500, 0.5, 1.5, 300, 250, 750, 2, 250},      // dC rounded, columns recomputed
      {1001, 0.5, 1.5, 1000, 501, 1502, 1, 1001},  // 500.5 and 1501.5 round away from zero
      {400, 0.5, 0.6, 1000, 200, 240, 1, 40},      // 0.04 ms per step: 1 ms
      {2000, 0.3, 2.0, 50, 600, 4000, 68, 50},
      {2000, 0.3, 2.0, 1, 600, 4000, 3400, 1},
      {3000, 0.75, 1.25, 7, 2250, 3750, 214, 7},    // 214.29 ms; 1500 / 214 = 7.009
      {3000, 0.75, 1.25, 400, 2250, 3750, 4, 375},  // 3.75 ms -> 4; 375 columns
  };
  for (const auto& c : cases) {
    // The step is the range over the requested count, rounded and at least 1 ms, and the columns
    // are then counted from that step. For 500 ms and 300 steps the range is 250 to 750, 500 / 300
    // rounds to 2, and 500 / 2 leaves 250 columns.
    const SweepPlan p = PlanSweep(c.cycleA, c.minFactor, c.maxFactor, c.steps);
    EXPECT_EQ(p.cMin, c.cMin) << c.cycleA << " " << c.steps;
    EXPECT_EQ(p.cMax, c.cMax) << c.cycleA << " " << c.steps;
    EXPECT_EQ(p.dC, c.dC) << c.cycleA << " " << c.steps;
    EXPECT_EQ(p.columns, c.columns) << c.cycleA << " " << c.steps;
  }
}

TEST(PlanSweep, EmptyRangeHasOneColumn) {
  const SweepPlan p = PlanSweep(1, 0.5, 0.6, 200);  // both ends round to 1 ms
  EXPECT_EQ(p.cMin, 1);
  EXPECT_EQ(p.cMax, 1);
  EXPECT_EQ(p.dC, 1);
  // Columns are numbered from 0 to this value inclusive, so 0 still means one column.
  EXPECT_EQ(p.columns, 0);
}

const AnimalRecord kAnimalA{"12", "85", 900, 0.55, {0.02, 0.3, -0.1, 0.0}, {-0.05, -0.4, 0.2, 0.0}};
const AnimalRecord kAnimalB{"3", "70", 1200, 0.4, {0.0, 0.5, 0.0, 0.0}, {-0.1, -0.3, 0.0, 0.0}};

// The column as the diagram would build it: B's length set, tables rebuilt, the iterated
// oscillators' equilibrium steps picked in ascending order.
void ExpectColumnMatches(const SweepColumn& col, const AnimalPair& animals, uint16_t lengthB,
                         const std::vector<uint8_t>& iterated) {
  OscillatorPair pair;
  pair[1].animal = animals[0];
  pair[2].animal = animals[1];
  // The length has to be set before the tables are built, because they depend on it.
  pair[2].animal.cycleLength = lengthB;
  BuildResponseTables(pair);
  EXPECT_EQ(col.cycleLengthB, lengthB);
  // The loop below indexes the column's oscillators by this count, so a mismatch must end the
  // check here.
  ASSERT_EQ(col.oscillatorCount, iterated.size());
  for (size_t i = 0; i < iterated.size(); ++i) {
    const uint8_t o = iterated[i];
    const ColumnOscillator& c = col.oscillators[i];
    LastReached last;
    EntropyTable entropy;
    int16_t iterations = 0;
    IterateCouplingMap(pair, o, last, entropy, iterations);
    EXPECT_EQ(c.oscillator, o);
    EXPECT_EQ(c.cycleSteps, pair[o].cycleSteps);
    EXPECT_EQ(c.iterationsToEquilibrium, iterations);
    std::vector<int> steps, deviation, expectedSteps, expectedDeviation;
    // Only the first count entries belong to the column.
    for (int k = 0; k < c.count; ++k) {
      steps.push_back(c.steps[k]);
      deviation.push_back(c.deviation[k]);
    }
    for (int k = 0; k < 200; ++k) {
      // A step belongs to the equilibrium if it was still occupied in iteration number iterations
      // or later.
      if (last[k] < iterations) continue;
      expectedSteps.push_back(k);
      // The deviation is the perturbed cycle less the free one: a response of 100 at step 50 of
      // 200 gives 50 + 100 - 200 = -50.
      expectedDeviation.push_back(k + pair[o].response[k] - pair[o].cycleSteps);
    }
    EXPECT_EQ(steps, expectedSteps) << "oscillator " << int{o};
    EXPECT_EQ(deviation, expectedDeviation) << "oscillator " << int{o};
  }
}

TEST(ComputeSweepColumn, KindsIterateTheirOscillators) {
  const AnimalPair animals{kAnimalA, kAnimalB};
  const SweepPlan plan = PlanSweep(900, 0.5, 1.5, 200);
  ASSERT_EQ(plan.dC, 5);  // 900 ms / 200 = 4.5, rounded away from zero
  // One scratch pair serves all kinds and columns, so tables left from the column before must be
  // replaced.
  OscillatorPair work;
  struct KindCase {
    SweepKind kind;
    std::vector<uint8_t> iterated;
  };
  for (const auto& k : std::vector<KindCase>{{SweepKind::kPhase, {1, 2}},
                                             {SweepKind::kCycle, {1, 2}},
                                             {SweepKind::kOscillatorA, {1}},
                                             {SweepKind::kOscillatorB, {2}}}) {
    // 900 ms / 5 ms gives 180 columns, so 0 and 180 are the two ends of the range, 450 and 1350
    // ms.
    for (uint32_t j : {0u, 17u, 100u, 180u}) {
      SweepColumn col;
      ComputeSweepColumn(animals, plan, k.kind, j, work, col);
      EXPECT_EQ(col.j, j);
      ExpectColumnMatches(col, animals, static_cast<uint16_t>(450 + 5 * j), k.iterated);
    }
  }
}

TEST(ComputeSweepColumn, PeriodicBTakesTheSweptLength) {
  const AnimalPair animals{kAnimalA, PeriodicAnimal(0)};
  const SweepPlan plan = PlanSweep(900, 0.5, 1.5, 200);
  OscillatorPair work;
  SweepColumn col;
  ComputeSweepColumn(animals, plan, SweepKind::kPhase, 50, work, col);
  // The record is made with length 0, and column 50 gives it 450 + 5 * 50 = 700 ms.
  ExpectColumnMatches(col, animals, 700, {1, 2});
  EXPECT_EQ(work[2].animal.cycleLength, 700);
}

// cMin + dC * j is taken in 16-bit unsigned arithmetic, as the diagram does.
TEST(ComputeSweepColumn, CycleLengthWrapsAtSixteenBits) {
  SweepPlan plan;
  plan.cMin = 65000;
  plan.dC = 100;
  plan.columns = 10;
  OscillatorPair work;
  SweepColumn col;
  ComputeSweepColumn(AnimalPair{kAnimalA, kAnimalB}, plan, SweepKind::kOscillatorA, 6, work, col);
  // 65000 + 6 * 100 = 65600, less 65536 leaves 64.
  EXPECT_EQ(col.cycleLengthB, 64);
}

bool SameColumn(const SweepColumn& a, const SweepColumn& b) {
  if (a.j != b.j || a.cycleLengthB != b.cycleLengthB || a.oscillatorCount != b.oscillatorCount) {
    return false;
  }
  for (size_t i = 0; i < a.oscillatorCount; ++i) {
    const ColumnOscillator& x = a.oscillators[i];
    const ColumnOscillator& y = b.oscillators[i];
    // The counts are compared before the arrays, so both ranges have the same length. Entries past
    // the count are left out, as they are not part of the column.
    if (x.oscillator != y.oscillator || x.cycleSteps != y.cycleSteps ||
        x.iterationsToEquilibrium != y.iterationsToEquilibrium || x.count != y.count ||
        !std::equal(x.steps.begin(), x.steps.begin() + x.count, y.steps.begin()) ||
        !std::equal(x.deviation.begin(), x.deviation.begin() + x.count, y.deviation.begin())) {
      return false;
    }
  }
  return true;
}

// Keeping A's table across columns gives the columns of a full rebuild, also where B's cycle
// passes A's and when the same scratch storage moves on to other animals.
TEST(ComputeSweepColumn, KeptTableOfAGivesSameColumns) {
  // This lives through all three pairs of animals, so a table kept for one A must be given up when
  // the next pair brings another.
  SweepWork kept;
  for (const AnimalPair& animals : {AnimalPair{kAnimalA, kAnimalB}, AnimalPair{kAnimalB, kAnimalA},
                                    AnimalPair{kAnimalA, PeriodicAnimal(0)}}) {
    const SweepPlan plan = PlanSweep(animals[0].cycleLength, 0.3, 2.0, 300);
    // The bound is inclusive, so both ends of the range are computed.
    for (uint32_t j = 0; j <= plan.columns; ++j) {
      // A new pair for every column has no earlier table to keep, which makes its result the
      // reference.
      OscillatorPair fresh;
      SweepColumn full, fast;
      ComputeSweepColumn(animals, plan, SweepKind::kCycle, j, fresh, full);
      ComputeSweepColumn(animals, plan, SweepKind::kCycle, j, kept, fast);
      ASSERT_TRUE(SameColumn(full, fast)) << j;
      // Equal columns could hide a table that differs at steps outside the equilibrium, so A's
      // whole table is compared too.
      ASSERT_EQ(kept.pair[1].response, fresh[1].response) << j;
    }
  }
}

}  // namespace
}  // namespace chorvox
