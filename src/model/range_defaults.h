// SPDX-License-Identifier: MIT
#pragma once
// The default sweep range offered for a pair of animals before the user edits it.
#include <cstdint>
#include <string>

#include "model/oscillator.h"

namespace chorvox {

struct RangeDefaults {
  double minFactor = 0.3;
  double maxFactor = 2.0;
  uint16_t steps = 200;
};

// B as the defaults and the sweeps see it before a sweep sets its cycle length: a periodic B
// ("C") at A's cycle length, any other B as it is.
AnimalRecord SweptB(const AnimalRecord& a, AnimalRecord b);

// animals[0] = A, animals[1] = B; a periodic B ("C") takes A's cycle length here.
RangeDefaults ComputeRangeDefaults(const AnimalRecord& a, const AnimalRecord& b);
// The same from a pair whose tables are built (B's cycle length already A's when periodic).
RangeDefaults RangeDefaultsFromTables(const OscillatorPair& pair, bool periodicB);

// The bounds of the range fields: factors of A's cycle length for B, and the steps.
inline constexpr double kSmallestFactor = 0.3;
inline constexpr double kLargestFactor = 2.0;
inline constexpr int kFewestSweepSteps = 50;
inline constexpr int kMostSweepSteps = 1000;

// What the range fields accept for an A of `cycleA` ms: a minimal factor 0.3..1 that leaves a
// maximal one within B's 32767 ms, a maximal factor above it up to 2 with B's longest cycle
// within 32767 ms, and 50..1000 steps. A range kept from before must pass them all.
bool MinimalFactorAccepted(uint16_t cycleA, double factor);
bool MaximalFactorAccepted(uint16_t cycleA, double minimal, double factor);
bool SweepStepsAccepted(long long steps);
bool RangeAccepted(uint16_t cycleA, double minimal, double maximal, long long steps);

// A default factor as the range dialog offers it in its field (two decimals, "0.63" for
// 0.625), and the value that text stands for: what a sweep with the defaults uses.
std::string FactorFieldText(double factor);
double OfferedFactor(double factor);

}  // namespace chorvox
