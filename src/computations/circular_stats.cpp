// SPDX-License-Identifier: MIT
#include "computations/circular_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace chorvox {
namespace {

// Measures how one animal's calls sit in the other's cycles. PhasesInCycles turns two call lists
// into phases, SummarisePhases averages them as unit vectors on a circle, and LockingVerdict puts
// two such summaries into words. Averaging vectors respects the wrap: phases 0.95 and 0.05 have
// their mean at 0, not at 0.5.
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kWeakest = 1e-12;  // a vector strength counted as no direction at all

std::string Fixed2(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A phase that would show as 1.00 is the cycle's start.
std::string PhaseText(double phase) {
  // Compares the rounded text, not the number: 0.996 prints as 1.00 and so becomes 0.00.
  const std::string text = Fixed2(phase);
  return text == "1.00" ? "0.00" : text;
}

}  // namespace

std::vector<double> PhasesInCycles(const std::vector<double>& own,
                                   const std::vector<double>& partner) {
  std::vector<double> phases;
  // Never moves back, so one pass serves all partner calls; this relies on both lists ascending.
  size_t i = 0;
  for (const double t : partner) {
    while (i + 1 < own.size() && own[i + 1] <= t) ++i;
    if (i + 1 >= own.size() || t < own[i]) continue;
    const double cycle = own[i + 1] - own[i];
    if (cycle > 0) phases.push_back((t - own[i]) / cycle);
  }
  return phases;
}

PhaseSummary SummarisePhases(const std::vector<double>& phases, int bins) {
  PhaseSummary s;
  s.count = static_cast<int>(phases.size());
  s.histogram.assign(static_cast<size_t>(std::max(bins, 1)), 0);
  double c = 0, sn = 0;
  for (const double phi : phases) {
    c += std::cos(kTwoPi * phi);
    sn += std::sin(kTwoPi * phi);
    const double wrapped = phi - std::floor(phi);
    // A tiny negative phase can wrap to exactly 1.0, which the min keeps in the last bin.
    const auto bin =
        std::min(s.histogram.size() - 1,
                 static_cast<size_t>(wrapped * static_cast<double>(s.histogram.size())));
    ++s.histogram[bin];
  }
  if (phases.empty()) {
    // No phases get the spread of zero vector strength, about 1.18 cycles, because the floor keeps
    // the logarithm finite.
    s.spread = std::sqrt(-2 * std::log(kWeakest)) / kTwoPi;
    return s;
  }
  c /= static_cast<double>(phases.size());
  sn /= static_cast<double>(phases.size());
  s.vectorStrength = std::min(1.0, std::hypot(c, sn));
  double mean = std::atan2(sn, c) / kTwoPi;
  // Adding 1 to a tiny negative mean can round to exactly 1, which the next line returns to 0.
  if (mean < 0) mean += 1;
  if (mean >= 1) mean -= 1;
  s.meanPhase = mean;
  s.spread = std::sqrt(std::max(0.0, -2 * std::log(std::max(s.vectorStrength, kWeakest)))) / kTwoPi;
  return s;
}

double PhaseDifference(double a, double b) {
  // fmod keeps the sign of b - a: from 0.9 to 0.1 it gives -0.8, which becomes 0.2 below. Exactly
  // 0.5 becomes -0.5.
  double d = std::fmod(b - a, 1.0);
  if (d >= 0.5) d -= 1;
  if (d < -0.5) d += 1;
  return d;
}

std::string LockingVerdict(const PhaseSummary& model, const PhaseSummary& recording) {
  const auto locks = [](const PhaseSummary& s) { return s.vectorStrength >= kLockingStrength; };
  std::string text =
      locks(model)
          ? "the model predicts locking at \u03A6 " + PhaseText(model.meanPhase)
          : "the model predicts no locking (vector strength " + Fixed2(model.vectorStrength) + ")";
  text += locks(recording) ? "; the recording locks at \u03A6 " + PhaseText(recording.meanPhase) +
                                 " \u00B1 " + Fixed2(recording.spread)
                           : "; the recording does not lock (vector strength " +
                                 Fixed2(recording.vectorStrength) + ")";
  return text;
}

}  // namespace chorvox
