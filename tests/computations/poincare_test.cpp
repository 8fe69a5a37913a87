// SPDX-License-Identifier: MIT
#include "computations/poincare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "model/animal_file.h"
#include "support/hand_tables.h"
#include "support/test_animals.h"

namespace chorvox {
namespace {

// X (oscillator 1) with 100 steps, Y with 200: a table row per branch of the rule. Each case
// sets R_X[s], the Y entries it needs, and the successor expected.
struct BranchCase {
  const char* name;
  int s, rx;
  std::vector<std::pair<int, int>> ry;  // (t, R_Y[t])
  int expected;
};

TEST(CouplingMapStep, EveryBranchOfTheRule) {
  const std::vector<BranchCase> cases = {
      {"answer within X's cycle", 10, 50, {{50, 42}}, 42},
      {"answer of exactly L_X: X calls first, that answer overruns too",
       10,
       50,
       {{50, 100}, {150, 100}},
       0},
      {"X calls first, Y answers that call", 10, 50, {{50, 130}, {150, 17}}, 17},
      {"X calls first, answer to it overruns", 10, 50, {{50, 130}, {150, 120}}, 0},
      {"X calls first beyond Y's cycle: R_Y[0]", 10, 120, {{120, 140}, {0, 33}}, 33},
      {"X calls first beyond Y's cycle, R_Y[0] overruns", 10, 120, {{120, 140}, {0, 100}}, 0},
      {"t + L_X equal to L_Y takes R_Y[0]", 10, 100, {{100, 150}, {0, 8}}, 8},
  };
  for (const auto& c : cases) {
    OscillatorPair pair;
    pair[1].cycleSteps = 100;
    pair[2].cycleSteps = 200;
    pair[1].response[c.s] = static_cast<uint16_t>(c.rx);
    for (auto [t, r] : c.ry) pair[2].response[t] = static_cast<uint16_t>(r);
    EXPECT_EQ(CouplingMapStep(pair, 1, static_cast<uint16_t>(c.s)), c.expected) << c.name;
  }
}

TEST(CouplingMapStep, PartnerCycleRunningOutIgnoresPartnerTable) {
  OscillatorPair pair;
  pair[1].cycleSteps = 60;  // X is B here: oscillator 2 iterated against A of 60 steps
  pair[2].cycleSteps = 90;
  for (int t = 0; t < 60; ++t) pair[1].response[t] = 5;
  for (int s = 0; s < 90; ++s) pair[2].response[s] = 60;  // R_X[s] = L_Y: Y's cycle ends
  for (int s = 0; s < 90; ++s) {
    EXPECT_EQ(CouplingMapStep(pair, 2, static_cast<uint16_t>(s)), s + 60 < 90 ? s + 60 : 0) << s;
  }
}

// The single step and the Poincaré map agree with the first iteration of every trajectory.
TEST(CouplingMapStep, EqualsFirstIterationOfEveryTrajectory) {
  std::mt19937 rng(4);
  for (int trial = 0; trial < 200; ++trial) {
    const OscillatorPair pair = testing::RandomPair(rng, trial % 2 == 0);
    for (uint8_t x = 1; x <= 2; ++x) {
      const auto plain = testing::IteratePlainly(pair, x);
      PoincareMap map;
      map.fill(777);
      BuildPoincareMap(pair, x, map);
      for (int s = 0; s < pair[x].cycleSteps; ++s) {
        ASSERT_EQ(CouplingMapStep(pair, x, static_cast<uint16_t>(s)), plain.afterFirst[s]);
        ASSERT_EQ(map[s], plain.afterFirst[s]);
        ASSERT_LT(map[s], pair[x].cycleSteps);
      }
    }
  }
}

TEST(CouplingMapStep, EqualsFirstIterationOnTheTestAnimals) {
  const std::string path = testing::TestAnimalFile();
  AnimalTable animals;
  const int count = std::min(ReadAnimalFile(path, animals), kMaxAnimals);
  ASSERT_GT(count, 1);
  for (int a = 1; a <= count; ++a) {
    for (int b = 1; b <= count; ++b) {
      OscillatorPair pair;
      pair[1].animal = animals[a];
      pair[2].animal = animals[b];
      BuildResponseTables(pair);
      for (uint8_t x = 1; x <= 2; ++x) {
        const auto plain = testing::IteratePlainly(pair, x);
        for (int s = 0; s < pair[x].cycleSteps; ++s) {
          ASSERT_EQ(CouplingMapStep(pair, x, static_cast<uint16_t>(s)), plain.afterFirst[s])
              << a << " " << b << " " << s;
        }
      }
    }
  }
}

TEST(CouplingMapStep, StepOutsideCycleGivesZero) {
  const OscillatorPair pair = testing::PairWithMap(50, [](int s) { return 49 - s; });
  EXPECT_EQ(CouplingMapStep(pair, 1, 50), 0);
  EXPECT_EQ(CouplingMapStep(pair, 1, 65535), 0);
}

TEST(CycleDeviationSteps, SignFollowsThePerturbedCycle) {
  Oscillator osc;
  osc.cycleSteps = 200;
  osc.response[0] = 200;    // unperturbed at the own call
  osc.response[50] = 100;   // advanced: 150 < 200
  osc.response[120] = 130;  // delayed: 250 > 200
  osc.response[199] = 0;    // calls at once
  EXPECT_EQ(CycleDeviationSteps(osc, 0), 0);
  EXPECT_EQ(CycleDeviationSteps(osc, 50), -50);
  EXPECT_EQ(CycleDeviationSteps(osc, 120), 50);
  EXPECT_EQ(CycleDeviationSteps(osc, 199), -1);
  EXPECT_EQ(CycleDeviationSteps(osc, 10), -190);
}

// 0 is fixed, 1 and 2 swap, everything else falls onto 1: the equilibrium set is {0, 1, 2}
// and only the two steps of the swap are cobweb steps.
TEST(CobwebSteps, ExcludeFixedPointsAndStepsBeyondTheCycle) {
  const int l = 12;
  const OscillatorPair pair = testing::PairWithMap(l, [](int s) {
    return s == 0 ? 0 : s == 1 ? 2 : 1;
  });
  LastReached last;
  EntropyTable entropy{};
  int16_t iterations = 0;
  IterateCouplingMap(pair, 1, last, entropy, iterations);
  PoincareMap map;
  BuildPoincareMap(pair, 1, map);
  std::vector<int> onSet, cobweb;
  for (int s = 0; s < 200; ++s) {
    if (OnEquilibriumSet(last, iterations, s)) onSet.push_back(s);
    if (IsCobwebStep(last, iterations, map, s)) cobweb.push_back(s);
  }
  EXPECT_EQ(onSet, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(cobweb, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace chorvox
