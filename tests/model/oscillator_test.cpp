// SPDX-License-Identifier: MIT
#include "model/oscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace chorvox {
namespace {

// With the default zero coefficients a stimulus shifts nothing, and the response is simply the
// time left in the cycle.
AnimalRecord Animal(uint16_t cycleLength, double d, std::array<double, 4> a = {},
                    std::array<double, 4> b = {}) {
  AnimalRecord animal;
  animal.number = std::string("7");
  animal.intensity = std::string("70");
  animal.cycleLength = cycleLength;
  animal.discontinuity = d;
  animal.prcBefore = a;
  animal.prcAfter = b;
  return animal;
}

// The oscillators sit at indexes 1 and 2. Both animals must be in place before the tables are
// built, since the longer cycle sets the scale for both.
OscillatorPair Pair(const AnimalRecord& a, const AnimalRecord& b) {
  OscillatorPair pair;
  pair[1].animal = a;
  pair[2].animal = b;
  BuildResponseTables(pair);
  return pair;
}

struct StepsCase {
  uint16_t a, b;
  int stepsA, stepsB;
};

TEST(BuildResponseTables, CycleStepsOnTheLongerCycle) {
  const StepsCase cases[] = {
      {2000, 4000, 100, 200},  // half the longer cycle
      {4000, 2000, 200, 100},  // either oscillator may be the longer one
      {3000, 3000, 200, 200},  // equal lengths both get 200
      {128, 2048, 13, 200},    // 12.5 steps: halves go away from zero
      {1000, 3000, 67, 200},   // 66.67 steps
  };
  for (const StepsCase& c : cases) {
    const OscillatorPair pair = Pair(Animal(c.a, 0.5), Animal(c.b, 0.5));
    EXPECT_EQ(pair[1].cycleSteps, c.stepsA) << c.a << " vs " << c.b;
    EXPECT_EQ(pair[2].cycleSteps, c.stepsB) << c.a << " vs " << c.b;
  }
}

// With both polynomials zero, an entry is (1 - s / 100) x 100 = 100 - s. The partner's non-zero
// coefficients must not show up in this table.
TEST(BuildResponseTables, PeriodicOscillatorKeepsItsRhythm) {
  const OscillatorPair pair =
      Pair(PeriodicAnimal(2000), Animal(4000, 0.5, {0.1, 0, 0, 0}, {-0.1, 0, 0, 0}));
  const Oscillator& periodic = pair[1];
  EXPECT_EQ(periodic.cycleSteps, 100);
  EXPECT_EQ(periodic.jumpStep, 100);
  for (int s = 0; s < 200; ++s) {
    EXPECT_EQ(periodic.response[s], s < 100 ? 100 - s : 0) << "s = " << s;
  }
}

TEST(BuildResponseTables, HalfStepsRoundAwayFromZero) {
  // 128 ms against 2048 ms: ratio 1/16, 12.5 steps; the unperturbed entry at s = 0 is 12.5.
  const OscillatorPair pair = Pair(PeriodicAnimal(128), PeriodicAnimal(2048));
  EXPECT_EQ(pair[1].cycleSteps, 13);
  // Entries are scaled by the exact 12.5 steps, not by the rounded 13: at s = 1 the value is 12/13
  // x 12.5 = 11.54, stored as 12.
  EXPECT_EQ(pair[1].response[0], 13);
  // jumpStep: 200 x 0.3125 = 62.5 -> 63.
  EXPECT_EQ(Pair(Animal(2000, 0.3125), Animal(2000, 0.3125))[1].jumpStep, 63);
}

struct ResponseCase {
  const char* what;
  double d;
  std::array<double, 4> a, b;
  int s;
  int expected;
};

// The a-polynomial applies up to and including d and can only delay; the b-polynomial applies
// after d and can only advance. At s = 100 the first case gives (0.5 + 0.1) x 200 = 120; one step
// later phi is 0.505 and (0.495 - 0.1) x 200 = 79.
TEST(BuildResponseTable, ResponseEntries) {
  // Both oscillators 2000 ms: L = 200, phi = s / 200; entry = (1 - phi + delta) x 200.
  const ResponseCase cases[] = {
      {"stimulus at exactly d uses the a-polynomial",
       0.5,
       {0.1, 0, 0, 0},
       {-0.1, 0, 0, 0},
       100,
       120},
      {"just after d the b-polynomial", 0.5, {0.1, 0, 0, 0}, {-0.1, 0, 0, 0}, 101, 79},
      {"negative a-polynomial gives no advance", 1.0, {-0.3, 0, 0, 0}, {}, 50, 150},
      {"positive b-polynomial gives no delay", 0.0, {}, {0.3, 0, 0, 0}, 50, 150},
      {"strong advance calls at once", 0.0, {}, {-2.0, 0, 0, 0}, 20, 0},
      {"a large delay is cut to L", 1.0, {5.0, 0, 0, 0}, {}, 150, 200},
      {"response[0] is L for d = 0", 0.0, {0.0, 0, 0, 0}, {-0.5, 0, 0, 0}, 0, 200},
      {"response[0] is L under a delay", 0.4, {0.3, 0, 0, 0}, {}, 0, 200},
      // a(phi) = 1/8 + phi/4 + phi^2/2 + phi^3 at phi = 0.25: 0.234375; t = 0.984375 -> 196.875.
      {"cubic a-polynomial", 0.5, {0.125, 0.25, 0.5, 1.0}, {}, 50, 197},
      // b(phi) = -0.05 - 0.1 phi - 0.2 phi^2 - 0.4 phi^3 at phi = 0.75: -0.40625; t < 0.
      {"cubic b-polynomial advancing past the call", 0.5, {}, {-0.05, -0.1, -0.2, -0.4}, 150, 0},
      // Same at phi = 0.6: -0.2684; t = 0.1316 -> 26.32.
      {"cubic b-polynomial", 0.5, {}, {-0.05, -0.1, -0.2, -0.4}, 120, 26},
  };
  for (const ResponseCase& c : cases) {
    // Giving both oscillators the same animal makes the length ratio 1, so the expected values
    // need no further scaling.
    const OscillatorPair pair = Pair(Animal(2000, c.d, c.a, c.b), Animal(2000, c.d, c.a, c.b));
    EXPECT_EQ(pair[1].response[c.s], c.expected) << c.what;
  }
}

// The first animal has a0 = 0.05, so its entry at s = 0 would be 1.05 x 81.08 = 85 without the cut
// to 81 steps.
TEST(BuildResponseTable, InvariantsHoldForEveryEntry) {
  const OscillatorPair pair = Pair(Animal(1500, 0.6, {0.05, 0.9, 1.5, -0.5}, {-1.0, 0.4, 0.1, 0.0}),
                                   Animal(3700, 0.35, {0.2, 0.1, 0.0, 0.0}, {-0.6, 0.2, 0.0, 0.0}));
  for (int i = 1; i <= 2; ++i) {
    const Oscillator& o = pair[i];
    // These are assertions that end the test, because the checks below use cycleSteps as their
    // bound.
    ASSERT_GE(o.cycleSteps, 1);
    ASSERT_LE(o.cycleSteps, 200);
    EXPECT_EQ(o.response[0], o.cycleSteps);
    for (int s = 0; s < 200; ++s) {
      if (s < o.cycleSteps) {
        EXPECT_LE(o.response[s], o.cycleSteps);
      } else {
        EXPECT_EQ(o.response[s], 0);
      }
    }
  }
  EXPECT_EQ(pair[1].cycleSteps, 81);  // 1500 / 3700 x 200 = 81.08
}

// The first build fills all 200 entries. The second has 1000 / 4000 x 200 = 50 steps, and without
// clearing, entry 50 would still hold the old 150.
TEST(BuildResponseTable, RebuildClearsOldEntries) {
  OscillatorPair pair = Pair(Animal(4000, 0.5), Animal(4000, 0.5));
  pair[1].animal.cycleLength = 1000;
  BuildResponseTables(pair);
  EXPECT_EQ(pair[1].cycleSteps, 50);
  for (int s = 50; s < 200; ++s) EXPECT_EQ(pair[1].response[s], 0) << s;
}

// A cycle of 5 ms against 4000 ms is 0.25 steps, which rounds to 0 and is raised to 1. The checks
// cover only the limits, not the exact entries.
TEST(BuildResponseTable, PairsOutsideTheModelStayInBounds) {
  // Zero lengths, a cycle under 1/400 of the other, a negative or non-finite discontinuity:
  // the choosers refuse these, but the tables keep 1..200 steps and entries within bounds.
  const std::pair<AnimalRecord, AnimalRecord> cases[] = {
      {Animal(0, 0.5), Animal(0, 0.5)},
      {Animal(5, 0.5), Animal(4000, 0.5)},
      {Animal(2000, -0.5), Animal(2000, 0.5)},
      {Animal(2000, NAN, {NAN, 0, 0, 0}), Animal(60000, 0.5, {INFINITY, 0, 0, 0})},
  };
  for (const auto& [a, b] : cases) {
    const OscillatorPair pair = Pair(a, b);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_GE(pair[i].cycleSteps, 1);
      EXPECT_LE(pair[i].cycleSteps, 200);
      EXPECT_LE(pair[i].jumpStep, pair[i].cycleSteps);
      for (int s = 0; s < 200; ++s) EXPECT_LE(pair[i].response[s], pair[i].cycleSteps);
    }
  }
}

TEST(Oscillator, OtherOscillator) {
  EXPECT_EQ(OtherOscillator(1), 2);
  EXPECT_EQ(OtherOscillator(2), 1);
  // An index that names neither oscillator still gives a usable one.
  EXPECT_EQ(OtherOscillator(0), 1);
}

// The copy is taken before the animal is cleared, so the comparison shows that the table, the step
// count and the jump step outlive the record they were built from.
TEST(Oscillator, ClearAnimalLeavesTheTable) {
  OscillatorPair pair = Pair(Animal(2000, 0.5, {0.1, 0, 0, 0}), Animal(3000, 0.5));
  const Oscillator before = pair[1];
  ClearAnimal(pair[1].animal);
  EXPECT_TRUE(pair[1].animal.number.empty());
  EXPECT_TRUE(pair[1].animal.intensity.empty());
  EXPECT_EQ(pair[1].animal.cycleLength, 0);
  EXPECT_EQ(pair[1].animal.discontinuity, 0.0);
  EXPECT_EQ(pair[1].animal.prcBefore, (std::array<double, 4>{}));
  EXPECT_EQ(pair[1].response, before.response);
  EXPECT_EQ(pair[1].cycleSteps, before.cycleSteps);
  EXPECT_EQ(pair[1].jumpStep, before.jumpStep);
}

TEST(Oscillator, PeriodicAnimal) {
  const AnimalRecord c = PeriodicAnimal(1500);
  EXPECT_EQ(c.number, "C");
  EXPECT_EQ(c.intensity, "C");
  EXPECT_EQ(c.cycleLength, 1500);
  // A discontinuity of 1 keeps every phase of the cycle on the a-polynomial, since phi stays below
  // 1.
  EXPECT_EQ(c.discontinuity, 1.0);
  EXPECT_EQ(c.prcBefore, (std::array<double, 4>{}));
  EXPECT_EQ(c.prcAfter, (std::array<double, 4>{}));
}

}  // namespace
}  // namespace chorvox

namespace chorvox {
namespace {

TEST(BuildResponseTable, ExtremeValuesOfAnyRecordStayInBounds) {
  // Values as large as the animal file can hold.
  const double huge = 1.7e38;
  const AnimalRecord cases[] = {
      Animal(2000, huge, {huge, huge, huge, huge}, {-huge, -huge, -huge, -huge}),
      Animal(2000, -huge, {-huge, 0, 0, 0}, {huge, -huge, huge, -huge}),
      Animal(65535, 0.5, {0, 0, 0, huge}, {0, 0, 0, -huge}),
  };
  for (const AnimalRecord& a : cases) {
    const OscillatorPair pair = Pair(a, Animal(3000, 0.5));
    for (int i = 1; i <= 2; ++i) {
      EXPECT_GE(pair[i].cycleSteps, 1);
      EXPECT_LE(pair[i].cycleSteps, 200);
      EXPECT_LE(pair[i].jumpStep, pair[i].cycleSteps);
      for (int s = 0; s < 200; ++s) EXPECT_LE(pair[i].response[s], pair[i].cycleSteps);
    }
  }
  // The cycle has 2000 / 3000 x 200 = 133.33 steps, stored as 133, and the jump step may not
  // exceed that.
  EXPECT_EQ(Pair(cases[0], Animal(3000, 0.5))[1].jumpStep, 133);  // d beyond 1: the last step
}

// The table built the plain way, entry by entry with the library's rounding, to hold the
// vectorised scaling and the sweeps' reuse of cycle fractions against.
Oscillator PlainTable(const AnimalRecord& animal, int16_t longest) {
  Oscillator o;
  o.animal = animal;
  // A longest cycle of 0 or less gives ratio 0 instead of a division, which ends as a table of one
  // step.
  const double ratio = longest > 0 ? static_cast<double>(animal.cycleLength) / longest : 0.0;
  int steps = ratio >= 1.0
                  ? 200
                  : static_cast<int>(std::clamp<long long>(std::llround(ratio * 200), 1, 200));
  if (!(ratio > 0.0)) steps = 1;
  o.cycleSteps = static_cast<int16_t>(steps);
  const double jump = steps * animal.discontinuity;
  // The comparison is false for a negative or NaN product, so both give 0. Taking the minimum
  // before rounding keeps a huge product out of llround, whose result is unspecified when it does
  // not fit.
  o.jumpStep = jump >= 0 ? static_cast<uint16_t>(std::llround(std::min<double>(jump, steps))) : 0;
  // The test compares entries exactly, so the grouping of the products matters: another order can
  // differ in the last bit and tip a value near a half the other way.
  const auto poly = [](const std::array<double, 4>& c, double x) {
    return c[0] + c[1] * x + (c[2] * x) * x + ((c[3] * x) * x) * x;
  };
  for (int s = 0; s < steps; ++s) {
    const double phi = s * (1.0 / steps);
    // 0.0 has to be the first argument: std::max and std::min return the first one when the second
    // is NaN, so an undefined polynomial counts as no shift.
    const double delta = phi <= animal.discontinuity ? std::max(0.0, poly(animal.prcBefore, phi))
                                                     : std::min(0.0, poly(animal.prcAfter, phi));
    double t = (1 - phi) + delta;
    // An advance past the call means calling at once. The negated comparison also catches NaN,
    // which t < 0 would let through.
    if (!(t >= 0)) t = 0;
    const double scaled = (t * ratio) * 200;
    // Values from 65536 up, infinity included, skip llround and become steps directly. The result
    // is the same, as steps is at most 200 and larger entries are cut to it anyway.
    const long long r = scaled < 65536.0 ? std::llround(scaled) : steps;
    o.response[static_cast<size_t>(s)] = static_cast<uint16_t>(std::min<long long>(r, steps));
  }
  return o;
}

TEST(BuildResponseTable, EqualsThePlainTableEntryByEntry) {
  // The fixed seed repeats the same sequence on each run of a build, so the trial number printed
  // on failure is enough to find the case again.
  std::mt19937 rng(20261222);
  std::uniform_real_distribution<double> coefficient(-3.0, 3.0);
  // The range goes past both ends on purpose: below 0 even s = 0 uses the b-polynomial, above 1 no
  // entry does.
  std::uniform_real_distribution<double> discontinuity(-0.2, 1.2);
  std::uniform_int_distribution<int> length(1, 32767);
  for (int trial = 0; trial < 3000; ++trial) {
    AnimalRecord a = Animal(static_cast<uint16_t>(length(rng)), discontinuity(rng));
    for (double& c : a.prcBefore) c = coefficient(rng);
    for (double& c : a.prcAfter) c = coefficient(rng);
    if (trial % 7 == 0) a.prcBefore[3] = 1e300;  // values that overflow to infinity
    // For every third trial the product is 0, so the animal's own cycle is the longest and the
    // table gets the full 200 steps.
    const int16_t longest =
        static_cast<int16_t>(std::max<int>(a.cycleLength, length(rng) * (trial % 3)));
    Oscillator built;
    built.animal = a;
    BuildResponseTable(built, longest);
    const Oscillator plain = PlainTable(a, longest);
    ASSERT_EQ(built.cycleSteps, plain.cycleSteps) << trial;
    ASSERT_EQ(built.jumpStep, plain.jumpStep) << trial;
    // The whole array is compared, so entries from cycleSteps up must match those of a new
    // Oscillator, which PlainTable leaves untouched.
    ASSERT_EQ(built.response, plain.response) << trial;
  }
}

}  // namespace
}  // namespace chorvox
