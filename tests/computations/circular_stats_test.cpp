// SPDX-License-Identifier: MIT
// Phases of calls in a partner's cycles and their circular statistics.
#include "computations/circular_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace chorvox {
namespace {

TEST(CircularStats, PartnerCallsGetThePhaseOfTheCycleThatHoldsThem) {
  struct Case {
    std::vector<double> own, partner, phases;
  } cases[] = {
      // Cycles of 1000 and 500 ms; the partner before the first and at the last own call has
      // no whole cycle.
      {{0, 1000, 1500}, {-10, 0, 250, 999, 1250, 1500, 1700}, {0, 0.25, 0.999, 0.5}},
      {{100, 300}, {100, 150, 300}, {0, 0.25}},
      {{0}, {5, 10}, {}},
      {{}, {5}, {}},
      // Two partner calls in one cycle both count.
      {{0, 400}, {100, 300}, {0.25, 0.75}},
  };
  for (const Case& c : cases) {
    const std::vector<double> got = PhasesInCycles(c.own, c.partner);
    ASSERT_EQ(got.size(), c.phases.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.phases[k], 1e-12);
  }
}

TEST(CircularStats, MeanPhaseVectorStrengthAndSpreadTakeTheWayRound) {
  struct Case {
    std::vector<double> phases;
    double mean, strength, spread;
  } cases[] = {
      {{0.3, 0.3, 0.3}, 0.3, 1, 0},
      // Either side of the cycle's start: the mean is the start, not 0.5.
      {{0.95, 0.05},
       0,
       std::cos(2 * M_PI * 0.05),
       std::sqrt(-2 * std::log(std::cos(2 * M_PI * 0.05))) / (2 * M_PI)},
      {{0.2, 0.3},
       0.25,
       std::cos(2 * M_PI * 0.05),
       std::sqrt(-2 * std::log(std::cos(2 * M_PI * 0.05))) / (2 * M_PI)},
      {{0, 0.25, 0.5, 0.75}, 0, 0, std::sqrt(-2 * std::log(1e-12)) / (2 * M_PI)},
  };
  for (const Case& c : cases) {
    const PhaseSummary s = SummarisePhases(c.phases, 10);
    EXPECT_EQ(s.count, static_cast<int>(c.phases.size()));
    EXPECT_NEAR(s.vectorStrength, c.strength, 1e-9);
    if (c.strength > 0) {
      EXPECT_NEAR(std::fabs(PhaseDifference(s.meanPhase, c.mean)), 0, 1e-9);
    }
    EXPECT_NEAR(s.spread, c.spread, 1e-6);
    EXPECT_GE(s.meanPhase, 0);
    EXPECT_LT(s.meanPhase, 1);
  }
  const PhaseSummary s = SummarisePhases({0.0, 0.04, 0.05, 0.5, 0.999}, 10);
  EXPECT_EQ(s.histogram, (std::vector<int>{3, 0, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(CircularStats, PhaseDifferencesGoTheShortWay) {
  EXPECT_NEAR(PhaseDifference(0.9, 0.1), 0.2, 1e-12);
  EXPECT_NEAR(PhaseDifference(0.1, 0.9), -0.2, 1e-12);
  EXPECT_NEAR(PhaseDifference(0.25, 0.3), 0.05, 1e-12);
}

TEST(CircularStats, TheVerdictSaysWhetherEachLocksAndWhere) {
  PhaseSummary locked = SummarisePhases({0.42, 0.42, 0.42}, 10);
  PhaseSummary near = SummarisePhases({0.43, 0.45, 0.47}, 10);
  PhaseSummary loose = SummarisePhases({0, 0.25}, 10);  // vector strength 0.71
  EXPECT_EQ(
      LockingVerdict(locked, near),
      "the model predicts locking at \u03A6 0.42; the recording locks at \u03A6 0.45 \u00B1 0.02");
  EXPECT_EQ(LockingVerdict(loose, locked),
            "the model predicts no locking (vector strength 0.71); the recording locks at \u03A6 "
            "0.42 \u00B1 0.00");
  EXPECT_EQ(LockingVerdict(locked, loose),
            "the model predicts locking at \u03A6 0.42; the recording does not lock (vector "
            "strength 0.71)");
  // A mean just under 1 is shown as the cycle's start.
  EXPECT_EQ(
      LockingVerdict(SummarisePhases({0.998}, 10), SummarisePhases({0.001}, 10)),
      "the model predicts locking at \u03A6 0.00; the recording locks at \u03A6 0.00 \u00B1 0.00");
}

}  // namespace
}  // namespace chorvox
