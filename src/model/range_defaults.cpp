// SPDX-License-Identifier: MIT
#include "model/range_defaults.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text_page.h"

namespace chorvox {
namespace {

// The steps of an oscillator's cycle that a stimulus can take away: j is the first stimulus
// step that changes the cycle, moved later when the shortest perturbed cycle m is shorter
// still. Returns false when no stimulus before the last step changes the cycle.
bool AdvanceReach(const Oscillator& osc, int& j) {
  const int l = UsedSteps(osc.cycleSteps);
  int m = l;
  for (int s = 0; s < l; ++s) m = std::min(m, s + osc.response[static_cast<size_t>(s)]);
  j = l - 1;
  for (int s = 0; s <= l - 2; ++s) {
    if (s + osc.response[static_cast<size_t>(s)] != l) {
      j = s;
      break;
    }
  }
  if (j == l - 1) return false;
  if (m < l - 1 - j) j = l - 1 - m;
  return true;
}

}  // namespace

RangeDefaults RangeDefaultsFromTables(const OscillatorPair& pair, bool periodicB) {
  RangeDefaults d;
  const int stepsA = UsedSteps(pair[1].cycleSteps);
  int j = 0;
  if (AdvanceReach(pair[1], j)) {
    d.minFactor = std::max(kSmallestFactor, 1.0 - j / static_cast<double>(stepsA - 1));
  }
  // The maximal factor measures B's reach in A's steps (L_A - 1). A reach of L_A - 1 steps or
  // more would give no positive factor; the largest factor is taken then.
  if (!periodicB && AdvanceReach(pair[2], j)) {
    const double divisor = 1.0 - j / static_cast<double>(stepsA - 1);
    d.maxFactor =
        stepsA > 1 && divisor > 0.0 ? std::min(kLargestFactor, 1.0 / divisor) : kLargestFactor;
  }
  d.steps = 200;
  return d;
}

bool MinimalFactorAccepted(uint16_t cycleA, double factor) {
  return factor >= kSmallestFactor && factor <= 1.0 && Nearest(cycleA * (factor + 0.01)) <= 32767;
}

bool MaximalFactorAccepted(uint16_t cycleA, double minimal, double factor) {
  return factor > minimal && factor <= kLargestFactor && Nearest(cycleA * factor) <= 32767;
}

bool SweepStepsAccepted(long long steps) {
  return steps >= kFewestSweepSteps && steps <= kMostSweepSteps;
}

bool RangeAccepted(uint16_t cycleA, double minimal, double maximal, long long steps) {
  return MinimalFactorAccepted(cycleA, minimal) &&
         MaximalFactorAccepted(cycleA, minimal, maximal) && SweepStepsAccepted(steps);
}

std::string FactorFieldText(double factor) {
  return FormatReal(factor, 5, 2);
}

double OfferedFactor(double factor) {
  return std::strtod(FactorFieldText(factor).c_str(), nullptr);
}

AnimalRecord SweptB(const AnimalRecord& a, AnimalRecord b) {
  if (b.number == "C") b.cycleLength = a.cycleLength;
  return b;
}

RangeDefaults ComputeRangeDefaults(const AnimalRecord& a, const AnimalRecord& b) {
  OscillatorPair pair;
  pair[1].animal = a;
  pair[2].animal = SweptB(a, b);
  BuildResponseTables(pair);
  return RangeDefaultsFromTables(pair, b.number == "C");
}

}  // namespace chorvox
