// SPDX-License-Identifier: MIT
#include "computations/coupling_iteration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "model/animal_file.h"
#include "support/hand_tables.h"
#include "support/test_animals.h"

namespace chorvox {
namespace {

using testing::IteratePlainly;
using testing::PairWithMap;

// Checks the iterated coupling map first on hand-made maps whose outcome can be worked out on
// paper, then against a plain trajectory-by-trajectory iteration on random pairs and on the test
// animals. A test builds an OscillatorPair, runs it through one of the two helpers below, and
// compares last-reached iterations, entropies and the iteration count. The count is one less than
// the number of the last iteration run: a run that stops after iteration 2 reports 1, and one that
// reaches the limit of 50 reports 49.
struct Result {
  LastReached lastReached{};
  EntropyTable entropy{};
  int16_t iterations = -1;
};

// The outputs are prefilled with values a run cannot produce: no entropy is negative, so a
// remaining -7.0 marks an entry that was not written, and 999 lies above the 50 iterations, so a
// step that is never occupied must be set to 0 explicitly.
Result Iterate(const OscillatorPair& pair, uint8_t which, double fill = -7.0) {
  Result r;
  r.entropy.fill(fill);
  r.lastReached.fill(999);
  IterateCouplingMap(pair, which, r.lastReached, r.entropy, r.iterations);
  return r;
}

// The iteration without entropies, whose stop rule counts occupied steps instead.
Result IterateWithoutEntropy(const OscillatorPair& pair, uint8_t which) {
  Result r;
  r.lastReached.fill(999);
  IterateToEquilibrium(pair, which, r.lastReached, r.iterations);
  return r;
}

TEST(IterateCouplingMap, MapOntoOneStepSettlesAfterTwoIterations) {
  // Iteration 1 puts all 120 trajectories on step 37, so the entropy is 0. Iteration 2 repeats it,
  // the change of 0 is below the threshold, and the run ends before entry 3 is written.
  const auto r = Iterate(PairWithMap(120, [](int) { return 37; }), 1);
  EXPECT_EQ(r.iterations, 1);
  EXPECT_EQ(r.entropy[1], 0.0);
  EXPECT_EQ(r.entropy[2], 0.0);
  // -0.0 compares equal to 0.0, so the equality check above cannot see a negated zero; the sign
  // bit can.
  EXPECT_FALSE(std::signbit(r.entropy[1]));  // zero stays zero when negated
  EXPECT_EQ(r.entropy[3], -7.0);
  for (int s = 0; s < 200; ++s) EXPECT_EQ(r.lastReached[s], s == 37 ? 2 : 0) << s;
}

TEST(IterateCouplingMap, PermutationKeepsFullEntropy) {
  const int l = 150;
  const auto r = Iterate(PairWithMap(l, [](int s) { return l - 1 - s; }), 1);
  EXPECT_EQ(r.iterations, 1);
  // 150 trajectories on 150 different steps have probability 1/150 each, which sums to ln 150. The
  // occupation is the same after iteration 2, so the next line can ask for exact equality.
  EXPECT_NEAR(r.entropy[1], std::log(150.0), 1e-12);
  EXPECT_EQ(r.entropy[2], r.entropy[1]);
  for (int s = 0; s < 200; ++s) EXPECT_EQ(r.lastReached[s], s < l ? 2 : 0) << s;
}

// s -> s - 1 with 0 fixed: one trajectory joins step 0 per iteration, so after iteration n
// the steps 0 .. l - 1 - n are occupied.
TEST(IterateCouplingMap, SlowMergingShowsInAttraction) {
  const auto r = Iterate(PairWithMap(10, [](int s) { return s == 0 ? 0 : s - 1; }), 1);
  EXPECT_EQ(r.iterations, 9);  // all on step 0 after 9 iterations, unchanged in the 10th
  EXPECT_EQ(r.entropy[9], 0.0);
  EXPECT_EQ(r.entropy[10], 0.0);
  EXPECT_EQ(r.entropy[11], -7.0);
  EXPECT_EQ(r.lastReached[0], 10);
  // Step s empties after iteration 9 - s. Step 9 has no predecessor, so it is already empty after
  // the first iteration and keeps 0.
  for (int s = 1; s < 10; ++s) EXPECT_EQ(r.lastReached[s], 9 - s) << s;
  EXPECT_EQ(r.lastReached[7], 2);  // occupied in iterations 1 and 2 only
}

TEST(IterateCouplingMap, NeverSettlingMapStopsAtFiftyIterations) {
  // Merging all 200 trajectories would take 199 iterations, so the limit of 50 ends the run first.
  const auto r = Iterate(PairWithMap(200, [](int s) { return s == 0 ? 0 : s - 1; }), 1);
  EXPECT_EQ(r.iterations, 49);
  EXPECT_EQ(r.entropy[0], -7.0);
  // Each change stays at or above the threshold, which shows that the limit and not the stop rule
  // ended the run.
  for (int n = 2; n <= 50; ++n) EXPECT_GE(std::fabs(r.entropy[n] - r.entropy[n - 1]), 0.001) << n;
  for (int s = 0; s < 200; ++s) EXPECT_EQ(r.lastReached[s], std::min(50, 199 - s)) << s;
}

// The hand-made maps above, from a single step to the iteration limit, without entropies:
// the same last-reached steps and iterations.
TEST(IterateToEquilibrium, GivesTheIterationsResultsOnHandMadeMaps) {
  const std::vector<OscillatorPair> pairs{
      PairWithMap(120, [](int) { return 37; }),
      PairWithMap(150, [](int s) { return 149 - s; }),
      PairWithMap(10, [](int s) { return s == 0 ? 0 : s - 1; }),
      PairWithMap(200, [](int s) { return s == 0 ? 0 : s - 1; }),
      PairWithMap(1, [](int) { return 0; }),
      PairWithMap(0, [](int) { return 0; }),
  };
  for (size_t i = 0; i < pairs.size(); ++i) {
    const auto full = Iterate(pairs[i], 1);
    const auto quick = IterateWithoutEntropy(pairs[i], 1);
    EXPECT_EQ(quick.iterations, full.iterations) << i;
    EXPECT_EQ(quick.lastReached, full.lastReached) << i;
  }
  // Agreement alone would also hold if both variants ran to a wrong limit, so the 200-step map is
  // pinned to its number too.
  EXPECT_EQ(IterateWithoutEntropy(pairs[3], 1).iterations, 49);
}

TEST(IterateCouplingMap, StopsOnlyOnChangeStrictlyBelowThreshold) {
  EXPECT_FALSE(EntropySettled(0.001));
  EXPECT_FALSE(EntropySettled(1.0));
  // This is the largest double below 0.001; together with the first check it fixes the comparison
  // as strict.
  EXPECT_TRUE(EntropySettled(std::nextafter(0.001, 0.0)));
  EXPECT_TRUE(EntropySettled(0.0));
}

TEST(IterateCouplingMap, PartnerCyclesRunningOutShiftByPartnerCycle) {
  // B has 30 steps and A always answers after 40 or more, whatever B's table holds: the
  // successor is s + 30, or 0 from step 170 on.
  OscillatorPair pair;
  pair[1].cycleSteps = 200;
  pair[2].cycleSteps = 30;
  for (int s = 0; s < 200; ++s) pair[1].response[s] = static_cast<uint16_t>(40 + s % 7);
  // If B's table were read, this 3 would show up as a successor.
  for (int t = 0; t < 30; ++t) pair[2].response[t] = 3;
  const auto plain = IteratePlainly(pair, 1);
  for (int s = 0; s < 200; ++s) EXPECT_EQ(plain.afterFirst[s], s + 30 < 200 ? s + 30 : 0) << s;
  const auto r = Iterate(pair, 1);
  // No step leads to 1 .. 29, because s + 30 is at least 30 and an overrun lands on 0. They are
  // therefore empty from the first iteration on.
  EXPECT_EQ(r.lastReached[0], r.iterations + 1);  // step 0 collects every overrun
  for (int s = 1; s < 30; ++s) EXPECT_EQ(r.lastReached[s], 0) << s;
}

TEST(IterateCouplingMap, LeavesCallerPairAndIsRepeatable) {
  std::mt19937 rng(7);
  const OscillatorPair pair = testing::RandomPair(rng, true);
  const OscillatorPair copy = pair;
  const auto a = Iterate(pair, 2);
  const auto b = Iterate(pair, 2);
  EXPECT_EQ(a.lastReached, b.lastReached);
  EXPECT_EQ(a.entropy, b.entropy);
  EXPECT_EQ(a.iterations, b.iterations);
  EXPECT_EQ(pair[1].response, copy[1].response);
  EXPECT_EQ(pair[2].response, copy[2].response);
}

// The counting iteration against the trajectory-by-trajectory one: bit-identical entropies.
TEST(IterateCouplingMap, EqualsPlainIterationExactly) {
  std::mt19937 rng(20261222);
  int longRuns = 0;
  for (int trial = 0; trial < 600; ++trial) {
    // The flag is true in two trials of three, so both kinds of random pair are compared.
    const OscillatorPair pair = testing::RandomPair(rng, trial % 3 != 0);
    for (uint8_t which = 1; which <= 2; ++which) {
      const auto plain = IteratePlainly(pair, which, -7.0);
      const auto r = Iterate(pair, which, -7.0);
      ASSERT_EQ(r.iterations, plain.iterationsToEquilibrium) << trial;
      ASSERT_EQ(r.lastReached, plain.lastReached) << trial;
      const auto quick = IterateWithoutEntropy(pair, which);
      ASSERT_EQ(quick.iterations, plain.iterationsToEquilibrium) << trial;
      ASSERT_EQ(quick.lastReached, plain.lastReached) << trial;
      for (int n = 0; n <= 50; ++n) {
        // Comparing bits tells 0.0 from -0.0 and allows no rounding difference. The loop also
        // covers entry 0 and those past the stop, where both sides must still hold the prefilled
        // -7.0.
        ASSERT_EQ(std::bit_cast<uint64_t>(r.entropy[n]), std::bit_cast<uint64_t>(plain.entropy[n]))
            << trial << " n=" << n;
      }
      if (r.iterations > 3) ++longRuns;
    }
  }
  EXPECT_GT(longRuns, 20);  // the comparison covered longer transients, not just quick ones
}

// Every ordered pair of the test animals, and each against periodic stimuli.
TEST(IterateCouplingMap, EqualsPlainIterationOnTheTestAnimals) {
  const std::string path = testing::TestAnimalFile();
  AnimalTable animals;
  // The count is capped because it bounds the iterator range taken from the table below, whose
  // animals start at index 1.
  const int count = std::min(ReadAnimalFile(path, animals), kMaxAnimals);
  ASSERT_GT(count, 1);
  std::vector<AnimalRecord> all(animals.begin() + 1, animals.begin() + 1 + count);
  for (const uint16_t ms : {700, 2000, 5000}) all.push_back(PeriodicAnimal(ms));
  for (const AnimalRecord& a : all) {
    for (const AnimalRecord& b : all) {
      OscillatorPair pair;
      pair[1].animal = a;
      pair[2].animal = b;
      // The tables are derived from the animals, so they have to be built after both are set and
      // before either iteration reads them.
      BuildResponseTables(pair);
      for (uint8_t which = 1; which <= 2; ++which) {
        const auto plain = IteratePlainly(pair, which, -7.0);
        const auto r = Iterate(pair, which, -7.0);
        ASSERT_EQ(r.iterations, plain.iterationsToEquilibrium);
        ASSERT_EQ(r.lastReached, plain.lastReached);
        const auto quick = IterateWithoutEntropy(pair, which);
        ASSERT_EQ(quick.iterations, plain.iterationsToEquilibrium);
        ASSERT_EQ(quick.lastReached, plain.lastReached);
        for (int n = 0; n <= 50; ++n) {
          ASSERT_EQ(std::bit_cast<uint64_t>(r.entropy[n]),
                    std::bit_cast<uint64_t>(plain.entropy[n]));
        }
      }
    }
  }
}

TEST(IterateCouplingMap, CycleStepsOutsideTheirRangeStayInsideTables) {
  OscillatorPair pair = PairWithMap(200, [](int s) { return s / 2; });
  pair[1].cycleSteps = 321;
  pair[2].cycleSteps = -4;
  const auto r = Iterate(pair, 1);
  // The resulting map is not pinned here, only that the run ends with a count in the normal range
  // of 1 to 49.
  EXPECT_GE(r.iterations, 1);
  EXPECT_LE(r.iterations, 49);
}

}  // namespace
}  // namespace chorvox
