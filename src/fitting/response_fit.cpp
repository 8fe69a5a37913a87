// SPDX-License-Identifier: MIT
#include "fitting/response_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <string>

#include "model/animal_file.h"

namespace chorvox {
namespace {

using Coefficients = std::array<double, 4>;

enum class Side { kBefore, kAfter };

// A side whose distinct phases lie too close together for the QR solve to fix a cubic.
struct RankError : FitError {
  using FitError::FitError;
};

// The automatic split tries the next best splits only while sides are rank-deficient, and
// only so many, so that no input makes the scan quadratic in the rows.
constexpr size_t kMostSplitsTried = 16;

std::string SideText(Side side, double d) {
  return (side == Side::kBefore ? "at phases up to the discontinuity "
                                : "at phases after the discontinuity ") +
         FitNumberText(d);
}

void CheckPoints(std::span<const PlaybackPoint> points) {
  for (const PlaybackPoint& p : points) {
    if (!std::isfinite(p.phase) || !std::isfinite(p.cycle)) {
      throw std::invalid_argument("a playback point is not a finite number");
    }
  }
}

int DistinctPhases(std::span<const PlaybackPoint> points, const std::vector<size_t>& rows) {
  std::vector<double> phases;
  phases.reserve(rows.size());
  for (const size_t i : rows) phases.push_back(points[i].phase);
  std::sort(phases.begin(), phases.end());
  return static_cast<int>(std::unique(phases.begin(), phases.end()) - phases.begin());
}

// Least squares of the cubic through one side's rows: a QR solve of the Vandermonde matrix.
Coefficients FitCubic(std::span<const PlaybackPoint> points, const std::vector<size_t>& rows,
                      Side side, double d) {
  const int phases = DistinctPhases(points, rows);
  if (phases < kFewestPhasesPerSide) {
    const std::string where = SideText(side, d);
    if (rows.size() < static_cast<size_t>(kFewestPhasesPerSide)) {
      throw FitError(std::to_string(rows.size()) +
                     (rows.size() == 1 ? " row lies " : " rows lie ") + where +
                     "; a cubic needs rows at four different phases");
    }
    throw FitError("the " + std::to_string(rows.size()) + " rows " + where + " lie at only " +
                   std::to_string(phases) + (phases == 1 ? " phase" : " different phases") +
                   "; a cubic needs four");
  }
  const Eigen::Index n = static_cast<Eigen::Index>(rows.size());
  Eigen::MatrixX4d vandermonde(n, 4);
  Eigen::VectorXd delta(n);
  for (Eigen::Index r = 0; r < n; ++r) {
    const PlaybackPoint& p = points[rows[static_cast<size_t>(r)]];
    vandermonde.row(r) << 1.0, p.phase, p.phase * p.phase, p.phase * p.phase * p.phase;
    delta(r) = p.cycle - 1.0;
  }
  const Eigen::ColPivHouseholderQR<Eigen::MatrixX4d> qr(vandermonde);
  if (qr.rank() < 4) {
    throw RankError("the rows " + SideText(side, d) + " lie too close together to fix a cubic");
  }
  const Eigen::Vector4d c = qr.solve(delta);
  return {c(0), c(1), c(2), c(3)};
}

Coefficients StoredCoefficients(const Coefficients& fitted, Side side) {
  Coefficients stored{};
  for (size_t k = 0; k < 4; ++k) {
    const std::optional<double> value = AnimalFileReal(fitted[k]);
    if (!value) {
      throw FitError(std::string("the fitted coefficient ") + (side == Side::kBefore ? "a" : "b") +
                     std::to_string(k) + " = " + FitNumberText(fitted[k]) +
                     " does not fit the animal file's 6-byte real");
    }
    stored[k] = *value;
  }
  return stored;
}

// Quality of one side from the residuals of its rows.
void RateSide(std::span<const PlaybackPoint> points, const std::vector<size_t>& rows,
              const std::vector<double>& residuals, CurveFit& fit) {
  fit.rows = static_cast<int>(rows.size());
  double sse = 0, mean = 0, lowest = INFINITY, highest = -INFINITY;
  for (const size_t i : rows) {
    sse += residuals[i] * residuals[i];
    const double delta = points[i].cycle - 1.0;
    mean += delta;
    lowest = std::min(lowest, delta);
    highest = std::max(highest, delta);
  }
  mean /= static_cast<double>(rows.size());
  double sst = 0;
  for (const size_t i : rows) {
    const double deviation = points[i].cycle - 1.0 - mean;
    sst += deviation * deviation;
  }
  fit.rms = std::sqrt(sse / static_cast<double>(rows.size()));
  fit.rSquared.reset();
  if (lowest < highest && sst > 0) fit.rSquared = 1.0 - sse / sst;
}

// The whole fit at a discontinuity the animal file can hold.
ResponseFit FitAt(std::span<const PlaybackPoint> points, double d) {
  std::vector<size_t> before, after;
  for (size_t i = 0; i < points.size(); ++i) (points[i].phase <= d ? before : after).push_back(i);
  ResponseFit fit;
  fit.discontinuity = d;
  fit.before.coefficients =
      StoredCoefficients(FitCubic(points, before, Side::kBefore, d), Side::kBefore);
  fit.after.coefficients =
      StoredCoefficients(FitCubic(points, after, Side::kAfter, d), Side::kAfter);

  // The quality of the values the animal file will hold, not of the unrounded ones.
  fit.residuals.resize(points.size());
  double sse = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const PlaybackPoint& p = points[i];
    const Coefficients& c = p.phase <= d ? fit.before.coefficients : fit.after.coefficients;
    fit.residuals[i] = (p.cycle - 1.0) - ResponsePolynomial(c, p.phase);
    sse += fit.residuals[i] * fit.residuals[i];
  }
  RateSide(points, before, fit.residuals, fit.before);
  RateSide(points, after, fit.residuals, fit.after);
  fit.rms = std::sqrt(sse / static_cast<double>(points.size()));
  fit.outlierLimit = std::max(kOutlierFactor * fit.rms, kSmallestOutlier);
  for (size_t i = 0; i < points.size(); ++i) {
    if (std::fabs(fit.residuals[i]) > fit.outlierLimit) fit.outliers.push_back(i);
  }
  return fit;
}

// The residual sum of squares of the least-squares cubic through the first k rows of
// `order`, for every k (entry k; meaningful once the rows lie at four phases). The rows are
// taken one at a time into the triangular factor R of the matrix [1 phi phi^2 phi^3 delta]:
// R stacked on the new row is factored again, and R's last diagonal element is the length
// of the residual. Each step costs the same, so a scan of every split is linear in the rows.
std::vector<double> RunningSquaredErrors(std::span<const PlaybackPoint> points,
                                         const std::vector<size_t>& order) {
  using Stack = Eigen::Matrix<double, 6, 5>;
  Stack stack = Stack::Zero();
  Eigen::HouseholderQR<Stack> qr;  // fixed size: nothing is allocated per row
  std::vector<double> sse(order.size() + 1, 0.0);
  for (size_t k = 0; k < order.size(); ++k) {
    const PlaybackPoint& p = points[order[k]];
    stack.row(5) << 1.0, p.phase, p.phase * p.phase, p.phase * p.phase * p.phase, p.cycle - 1.0;
    qr.compute(stack);
    stack.topRows<5>() = qr.matrixQR().topRows<5>().triangularView<Eigen::Upper>();
    stack.row(5).setZero();
    sse[k + 1] = stack(4, 4) * stack(4, 4);
  }
  return sse;
}

struct Split {
  double d = 0;
  double sse = 0;
};

}  // namespace

ResponseFit FitResponseCurves(std::span<const PlaybackPoint> points, double discontinuity) {
  CheckPoints(points);
  if (!(discontinuity >= 0.0 && discontinuity <= 1.0)) {
    throw std::invalid_argument("the discontinuity must lie in 0..1");
  }
  return FitAt(points, *AnimalFileReal(discontinuity));
}

ResponseFit FitResponseCurvesAuto(std::span<const PlaybackPoint> points) {
  CheckPoints(points);
  std::vector<size_t> order(points.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return points[a].phase < points[b].phase; });
  // groupEnd[g]: the number of rows at the first g + 1 distinct phases.
  std::vector<size_t> groupEnd;
  for (size_t k = 0; k < order.size(); ++k) {
    if (k + 1 == order.size() || points[order[k + 1]].phase != points[order[k]].phase) {
      groupEnd.push_back(k + 1);
    }
  }
  const size_t groups = groupEnd.size();
  const size_t fewest = static_cast<size_t>(kFewestPhasesPerSide);
  const std::string noSplit = "no split leaves rows at four different phases on each side";
  if (groups < 2 * fewest) {
    throw FitError(noSplit + " (the rows lie at " + std::to_string(groups) +
                   (groups == 1 ? " phase" : " different phases") + ", eight are needed)");
  }
  const std::vector<double> prefix = RunningSquaredErrors(points, order);
  const std::vector<size_t> reversed(order.rbegin(), order.rend());
  const std::vector<double> suffix = RunningSquaredErrors(points, reversed);

  std::vector<Split> splits;
  for (size_t g = fewest - 1; g + fewest < groups; ++g) {
    const double lo = points[order[groupEnd[g] - 1]].phase;
    const double hi = points[order[groupEnd[g]]].phase;
    const double d = *AnimalFileReal(lo + (hi - lo) / 2);
    // Two phases so close that no stored value lies between them give no split.
    if (!(lo <= d && d < hi)) continue;
    const size_t k = groupEnd[g];
    splits.push_back({d, prefix[k] + suffix[order.size() - k]});
  }
  std::stable_sort(splits.begin(), splits.end(),
                   [](const Split& a, const Split& b) { return a.sse < b.sse; });
  std::optional<RankError> first;
  for (size_t k = 0; k < splits.size() && k < kMostSplitsTried; ++k) {
    try {
      return FitAt(points, splits[k].d);
    } catch (const RankError& e) {
      if (!first) first = e;  // a side too close together: the next best split
    }
  }
  if (first) throw FitError(first->what());
  throw FitError(noSplit);
}

std::string FitNumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::optional<double> AnimalFileReal(double value) {
  uint8_t bytes[6];
  if (!EncodeReal6(value, bytes)) return std::nullopt;
  return DecodeReal6(bytes);
}

double SideResponse(const std::array<double, 4>& coefficients, bool before, double phi) {
  double delta = ResponsePolynomial(coefficients, phi);
  if (before && delta < 0) delta = 0;
  if (!before && delta > 0) delta = 0;
  return std::clamp(delta, phi - 1.0, phi);
}

double ModelResponse(const AnimalRecord& animal, double phi) {
  const bool before = phi <= animal.discontinuity;
  return SideResponse(before ? animal.prcBefore : animal.prcAfter, before, phi);
}

double CubicResponse(const std::array<double, 4>& coefficients, double phi) {
  return ResponsePolynomial(coefficients, phi);
}

}  // namespace chorvox
