// SPDX-License-Identifier: MIT
#pragma once
// An animal's response curves fitted to playback experiments. Each playback gives the phase
// of a stimulus and the perturbed cycle that followed it; the response delta = cycle - 1 is
// fitted by one polynomial (of order 1 to 3) in the phase up to the discontinuity d and
// another after it, so that the response the model computes from the stored animal (the
// polynomial held to a delay before d and an advance after it, and the next call neither
// before the stimulus nor more than one free cycle after it) comes as close to the rows as it
// can. Rows the model cannot produce are left out, outliers are found against a robust scale,
// and resampled fits give the uncertainty of d and of the response.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/oscillator.h"

namespace chorvox {

struct PlaybackPoint {
  double phase = 0;  // stimulus after the own call, fraction of the free cycle, 0..1
  double cycle = 0;  // own call to the next own call, fraction of the free cycle
};

// Rows whose standardized residual exceeds this many robust standard deviations are
// outliers; so are the rows the model cannot produce by more than that.
constexpr double kOutlierFactor = 3.0;
// A limit is never below this (a fraction of the cycle): an exact fit's rounding noise is no
// measurement.
constexpr double kSmallestOutlier = 1e-9;
// Outliers are looked for only when at least this many rows remain beyond the parameters.
constexpr int kFewestRowsForOutliers = 10;
// The model's phases at which the band of the response is given: s / 200.
constexpr int kBandPhases = 200;

struct FitOptions {
  std::optional<double> discontinuity;  // 0..1; none: found by the fit
  int order = 0;                        // 1..3 for both sides; 0: chosen by AICc
  bool keepOutliers = false;            // outliers stay in the fit (they are still listed)
  int bootstrap = 0;                    // resamples; 0: no interval, band or errors
  uint64_t seed = 1;                    // of the resamples, one seed each
  unsigned jobs = 0;                    // threads for the resamples; 0: every core
};

// One side of the fit: the polynomial before (a) or after (b) the discontinuity.
struct CurveFit {
  std::array<double, 4> coefficients{};  // c0..c3 as the animal file stores them
  int order = 0;                         // 1..3; 0: no polynomial (d = 0 or d = 1)
  int rows = 0;                          // kept rows of the side
  double rms = 0;                        // of the stored response over those rows
  std::optional<double> rSquared;        // 1 - SSE / SST; none when their deltas are all equal
  std::optional<std::array<double, 4>> standardErrors;  // from the resamples
};

struct ModelComparison {
  double discontinuity = 0;
  int orderBefore = 0, orderAfter = 0;  // 0: no polynomial on that side
  std::optional<double> aicc;           // none: too few rows for the parameters
};

struct ResponseBand {
  std::vector<double> phase, lower, upper;  // kBandPhases each
};

struct ResponseFit {
  double discontinuity = 0;  // as the animal file stores it; rows with phase <= d are before
  bool discontinuityGiven = false;
  CurveFit before, after;
  int keptRows = 0;    // the rows of the fit: neither impossible nor (unless kept) outliers
  int parameters = 0;  // coefficients, and d when it was fitted
  double rms = 0;      // over the kept rows
  std::optional<double> rmsAdjusted;  // sqrt(SSE / (kept rows - parameters))
  // Per point, in the order given: measured delta less the stored response.
  std::vector<double> residuals;
  // Points the model cannot produce: a next call before its stimulus or more than one free
  // cycle after it, by more than kOutlierFactor robust standard deviations. Ascending.
  std::vector<size_t> impossible;
  // Points whose standardized residual exceeds outlierLimit. Ascending.
  std::vector<size_t> outliers;
  double outlierLimit = 0;    // kOutlierFactor robust standard deviations, >= kSmallestOutlier
  bool outliersKept = false;  // the outliers stayed in the fit
  std::vector<ModelComparison> models;  // the best first
  // From the resamples (when options.bootstrap > 0).
  int resamples = 0;        // that gave a fit
  int failedResamples = 0;  // whose rows supported no fit of the model's orders
  std::optional<std::pair<double, double>> discontinuityInterval;
  std::optional<ResponseBand> band;

  bool Kept(size_t i) const;
};

// What the fit cannot do with the points it was given; the message is one complete line.
struct FitError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Throws FitError when the points support no fit, std::invalid_argument for options out of
// range or a point that is not finite or whose phase lies outside 0..1.
ResponseFit FitResponse(std::span<const PlaybackPoint> points, const FitOptions& options);

// The animal record of a fit, with the number, intensity and cycle length given.
AnimalRecord FittedAnimal(const ResponseFit& fit, const AnimalRecord& identity);

// A number as the fit's messages show it: six significant digits.
std::string FitNumberText(double value);

// A value as the animal file's 6-byte real holds it (the nearest one); nullopt when it lies
// beyond that format's range.
std::optional<double> AnimalFileReal(double value);

// The response delta at a phase as the model uses it: the side's polynomial summed in the
// model's order, no advance up to d and no delay after it, and the next call neither before
// the stimulus nor more than one free cycle after it (phi - 1 <= delta <= phi).
double ModelResponse(const AnimalRecord& animal, double phi);

}  // namespace chorvox
