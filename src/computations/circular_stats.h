// SPDX-License-Identifier: MIT
#pragma once
// Where one animal's calls fall in the other's cycles, and the circular statistics of those
// phases: the mean phase, the vector strength and the spread.
#include <string>
#include <vector>

namespace chorvox {

// The phase of every call of `partner` in the cycle of `own` that holds it:
// (t - own[i]) / (own[i + 1] - own[i]) for own[i] <= t < own[i + 1]. Calls before the first
// own call or from the last one on lie in no whole cycle and are left out. Both lists hold
// call times in ascending order (any unit).
std::vector<double> PhasesInCycles(const std::vector<double>& own,
                                   const std::vector<double>& partner);

struct PhaseSummary {
  int count = 0;
  double meanPhase = 0;        // 0 <= phase < 1: the direction of the mean vector
  double vectorStrength = 0;   // the mean vector's length: 1 when every phase is the same
  double spread = 0;           // circular standard deviation sqrt(-2 ln R), in cycles
  std::vector<int> histogram;  // counts of `bins` equal bins over 0..1
};
PhaseSummary SummarisePhases(const std::vector<double>& phases, int bins);

// Phases that lock: a vector strength of at least this.
inline constexpr double kLockingStrength = 0.8;

// The signed difference b - a of two phases taken the short way round, in -0.5..0.5.
double PhaseDifference(double a, double b);

// "the model predicts locking at Φ 0.42; the recording locks at Φ 0.45 ± 0.03", or that
// either does not lock, with its vector strength (UTF-8).
std::string LockingVerdict(const PhaseSummary& model, const PhaseSummary& recording);

}  // namespace chorvox
