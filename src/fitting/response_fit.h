// SPDX-License-Identifier: MIT
#pragma once
// An animal's response curves fitted to playback experiments. Each playback gives the phase
// of a stimulus and the perturbed cycle that followed it; the response delta = cycle - 1 is
// fitted by one cubic in the phase up to the discontinuity d and another after it, by least
// squares. The results are the values an animal record holds (exactly as the animal file
// stores them) and the fit's quality.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/oscillator.h"

namespace chorvox {

struct PlaybackPoint {
  double phase = 0;  // stimulus after the own call, fraction of the free cycle, 0..1
  double cycle = 0;  // own call to the next own call, fraction of the free cycle
};

// Rows at four different phases fix a cubic; every side of a fit needs them.
constexpr int kFewestPhasesPerSide = 4;
// Rows whose residual exceeds this many times the fit's overall RMS are listed as possible
// outliers (and kept in the fit).
constexpr double kOutlierFactor = 3.0;
// Residuals below this (a fraction of the cycle) are never outliers: an exact fit's rounding
// noise is no measurement.
constexpr double kSmallestOutlier = 1e-9;

// One side of the fit: the cubic before (a) or after (b) the discontinuity.
struct CurveFit {
  std::array<double, 4> coefficients{};  // c0..c3, as the animal file stores them
  int rows = 0;
  double rms = 0;                  // sqrt(mean squared residual) of the side's rows
  std::optional<double> rSquared;  // 1 - SSE / SST; none when the measured deltas are all equal
};

struct ResponseFit {
  double discontinuity = 0;  // as the animal file stores it; rows with phase <= d are before
  CurveFit before, after;
  double rms = 0;  // over all rows
  // Per point, in the order given: measured delta less the fitted cubic of its side.
  std::vector<double> residuals;
  // Points whose |residual| is above outlierLimit, kOutlierFactor x rms (at least
  // kSmallestOutlier), ascending.
  double outlierLimit = 0;
  std::vector<size_t> outliers;
};

// What the fit cannot do with the points it was given; the message is one complete line.
struct FitError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The fit for a given discontinuity 0..1. Throws FitError when a side holds rows at fewer
// than four phases (or at phases too close together to fix a cubic), std::invalid_argument
// for a discontinuity outside 0..1 or a point that is not finite.
ResponseFit FitResponseCurves(std::span<const PlaybackPoint> points, double discontinuity);

// The fit with the discontinuity that gives the least total squared error, among the splits
// midway between two neighbouring measured phases that leave rows at four different phases on
// each side. Throws FitError when there is no such split.
ResponseFit FitResponseCurvesAuto(std::span<const PlaybackPoint> points);

// A number as the fit's messages show it: six significant digits.
std::string FitNumberText(double value);

// A value as the animal file's 6-byte real holds it (the nearest one); nullopt when it lies
// beyond that format's range.
std::optional<double> AnimalFileReal(double value);

// The response delta at a phase as the model uses it: the side's cubic summed in the model's
// order, no advance up to d and no delay after it, and the next call neither before the
// stimulus nor more than one free cycle after it (phi - 1 <= delta <= phi).
double ModelResponse(const AnimalRecord& animal, double phi);
// The same for one side's cubic, whatever the phase: `before` clamps it as a delay, otherwise
// as an advance.
double SideResponse(const std::array<double, 4>& coefficients, bool before, double phi);
// The cubic itself, summed in the model's order.
double CubicResponse(const std::array<double, 4>& coefficients, double phi);

}  // namespace chorvox
