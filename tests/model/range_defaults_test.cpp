// SPDX-License-Identifier: MIT
#include "model/range_defaults.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/oscillators.h"

namespace chorvox {
namespace {

// An oscillator of l steps whose perturbed cycle s + R[s] is cycle(s).
Oscillator WithCycles(int l, const std::function<int(int)>& cycle) {
  // The difference is stored in 16 unsigned bits, so a cycle shorter than s wraps: cycle 150 at s
  // = 199 gives -49, kept as 65487, and adding 199 modulo 65536 brings back 150. Indices from l on
  // get 0.
  return testing::MakeOscillator(
      l, 0, [&](int s) { return static_cast<uint16_t>(s < l ? cycle(s) - s : 0); });
}

// R[s] = l - s makes s + R[s] equal l at each step, so a stimulus leaves the cycle at its full
// length.
Oscillator Unperturbed(int l) {
  return WithCycles(l, [l](int) { return l; });
}

struct MinCase {
  const char* name;
  Oscillator a;
  double expected;
};

// The expected values fit 1 - j / (L - 1), raised to at least 0.3, where j is the larger of the
// first changed step and L - 1 - m, and m is the shortest perturbed cycle. In the early-delay case
// the first change is at 20 and m is 150, so j = 199 - 150 = 49. With one step L - 1 is 0 and the
// lower bound must come out.
TEST(RangeDefaults, MinimalFactorFromA) {
  const std::vector<MinCase> cases = {
      {"no stimulus changes A", Unperturbed(200), 0.3},
      {"only the last step changes A", WithCycles(200, [](int s) { return s == 199 ? 150 : 200; }),
       0.3},
      {"advance by 20 from step 100", WithCycles(200, [](int s) { return s < 100 ? 200 : 180; }),
       1.0 - 100.0 / 199.0},
      {"early delay, late strong advance: j from m",
       WithCycles(200, [](int s) { return s == 20    ? 220
                                          : s >= 150 ? s
                                                     : 200; }),
       1.0 - 49.0 / 199.0},
      {"m exactly L - 1 - j keeps j",
       WithCycles(200, [](int s) { return s < 60    ? 200
                                          : s == 60 ? 139
                                                    : 199; }),
       1.0 - 60.0 / 199.0},
      {"below 0.3 is raised", WithCycles(200, [](int s) { return s < 150 ? 200 : 195; }), 0.3},
      {"changed at step 0", WithCycles(100, [](int) { return 99; }), 1.0},
      {"one-step cycle", Unperturbed(1), 0.3},
  };
  // A goes into slot 1 and B into slot 2. B is unperturbed, which holds maxFactor at 2.
  for (const auto& c : cases) {
    OscillatorPair pair;
    pair[1] = c.a;
    pair[2] = Unperturbed(200);
    const RangeDefaults d = RangeDefaultsFromTables(pair, false);
    EXPECT_EQ(d.minFactor, c.expected) << c.name;
    EXPECT_EQ(d.maxFactor, 2.0) << c.name;
    EXPECT_EQ(d.steps, 200) << c.name;
  }
}

struct MaxCase {
  const char* name;
  int stepsA;
  Oscillator b;
  bool periodicB;
  double expected;
};

// B's reach is measured in A's steps less one.
TEST(RangeDefaults, MaximalFactorFromB) {
  // Cycles of 190 give a reach of 199 - 190 = 9 from m, so j decides unless it is smaller, as with
  // j = 0.
  const auto changedFrom = [](int j) {
    return WithCycles(200, [j](int s) { return s < j ? 200 : 190; });
  };
  // A reach of 40 in 99 gives 99 / 59, about 1.68; 60 in 99 would give about 2.54 and is cut to 2.
  // From a reach of 99 on, the denominator is zero or negative, and the cap has to apply as well.
  const std::vector<MaxCase> cases = {
      {"B unchanged by stimuli", 100, Unperturbed(200), false, 2.0},
      {"reach 40 of A's 99", 100, changedFrom(40), false, 1.0 / (1.0 - 40.0 / 99.0)},
      {"reach 10 of A's 199", 200, changedFrom(10), false, 1.0 / (1.0 - 10.0 / 199.0)},
      {"above 2 is capped", 100, changedFrom(60), false, 2.0},
      {"reach equal to L_A - 1", 100, changedFrom(99), false, 2.0},
      {"reach beyond L_A - 1", 100, changedFrom(150), false, 2.0},
      {"periodic B", 100, changedFrom(10), true, 2.0},
      {"changed at step 0, reach from m", 200, changedFrom(0), false, 1.0 / (1.0 - 9.0 / 199.0)},
      {"one-step A", 1, changedFrom(10), false, 2.0},
  };
  for (const auto& c : cases) {
    OscillatorPair pair;
    pair[1] = Unperturbed(c.stepsA);
    pair[2] = c.b;
    EXPECT_EQ(RangeDefaultsFromTables(pair, c.periodicB).maxFactor, c.expected) << c.name;
  }
}

TEST(RangeDefaults, PeriodicBTakesCycleOfA) {
  const AnimalRecord a{"7", "80", 1500, 0.6, {0.1, 0.2, 0.0, 0.0}, {-0.2, 0.0, 0.0, 0.0}};
  const AnimalRecord b = PeriodicAnimal(0);
  OscillatorPair pair;
  pair[1].animal = a;
  // B enters ComputeRangeDefaults with cycle 0, while the pair built by hand gives it A's 1500;
  // equal factors show that the two routes agree.
  pair[2].animal = PeriodicAnimal(1500);
  BuildResponseTables(pair);
  const RangeDefaults expected = RangeDefaultsFromTables(pair, true);
  const RangeDefaults d = ComputeRangeDefaults(a, b);
  EXPECT_EQ(d.minFactor, expected.minFactor);
  EXPECT_EQ(d.maxFactor, 2.0);
}

}  // namespace
}  // namespace chorvox
