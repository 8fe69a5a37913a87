// SPDX-License-Identifier: MIT
#include "fitting/response_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "fitting/bootstrap.h"
#include "fitting/model_search.h"
#include "fitting/statistics.h"
#include "model/animal_file.h"

namespace chorvox {
namespace {

// Huber's tuning constant: 95 % efficiency at normal errors.
constexpr double kHuberTuning = 1.345;
constexpr int kMostHuberRounds = 50;
// The median absolute deviation of normal errors, in standard deviations.
constexpr double kMadToSigma = 1.4826;
// The standard deviation of a normal error cut at three of them, in standard deviations.
constexpr double kCutSigma = 0.98658;
// Rounds of flagging outliers against the fit of the rows left.
constexpr int kMostFlagRounds = 10;

using Rows = std::vector<size_t>;  // point numbers, ascending by phase

struct Problem {
  std::span<const PlaybackPoint> points;
  ModelSpec modelSpec;
};

double Delta(const PlaybackPoint& p) {
  return p.cycle - 1.0;
}

// How far the measured response lies beyond what the model can answer: phi - 1 <= delta <= phi.
double Beyond(const PlaybackPoint& p) {
  return std::max({0.0, Delta(p) - p.phase, (p.phase - 1.0) - Delta(p)});
}

FitRows RowsOf(const Problem& problem, const Rows& rows, const std::vector<double>* weights) {
  FitRows out;
  for (const size_t i : rows) {
    out.phase.push_back(problem.points[i].phase);
    out.delta.push_back(Delta(problem.points[i]));
    out.weight.push_back(weights ? (*weights)[i] : 1.0);
  }
  return out;
}

// The residuals of every point of `all` under a model fitted to `fitted` (sorted by phase,
// with weights), each divided by its standard deviation: sqrt(1 - h) for a row the
// polynomial was fitted to, sqrt(1 + h) for one it was not (h from the design of the fit); a
// row a bound answers has none of the polynomial's variance. By point number.
std::vector<double> Standardized(const Problem& problem, const FittedModel& m, const Rows& fitted,
                                 const std::vector<double>* weights, const Rows& all) {
  const size_t n = problem.points.size();
  // Where each fitted point lies in its side's rows, and whether the fit used it.
  std::vector<char> designed(n, 0);
  for (size_t j = 0; j < fitted.size(); ++j) {
    const SideSolution& side = j < m.split ? m.before : m.after;
    const size_t local = j < m.split ? j : j - m.split;
    if (local < side.design.size()) designed[fitted[j]] = side.design[local];
  }
  std::vector<double> out(n, 0.0);
  for (const size_t i : all) {
    const PlaybackPoint& p = problem.points[i];
    const double residual = Delta(p) - ModelStoredResponse(m, p.phase);
    const SideSolution& side = p.phase <= m.discontinuity ? m.before : m.after;
    const double value = ResponsePolynomial(side.coefficients, p.phase);
    if (side.order == 0 || value < p.phase - 1.0 || value > p.phase) {
      out[i] = residual;
      continue;
    }
    const double v = DesignVariance(side, p.phase);
    const double h = (weights ? (*weights)[i] : 1.0) * v;
    out[i] =
        designed[i] ? residual / std::sqrt(std::max(1.0 - h, 1e-6)) : residual / std::sqrt(1.0 + v);
  }
  return out;
}

ModelSpec FixedSpec(const FittedModel& m) {
  ModelSpec modelSpec;
  modelSpec.discontinuityGiven = true;
  modelSpec.discontinuity = m.discontinuity;
  modelSpec.orderBefore = m.before.order;
  modelSpec.orderAfter = m.after.order;
  return modelSpec;
}

struct RobustFit {
  FittedModel model;
  std::vector<double> weights;       // by point number
  std::vector<double> standardized;  // by point number, for the rows of the fit
  double scale = 0;                  // robust standard deviation
};

// The robust scale of standardized residuals: the median absolute deviation, as a standard
// deviation of normal errors.
double MadScale(const std::vector<double>& z, const Rows& rows) {
  std::vector<double> values;
  for (const size_t i : rows) values.push_back(z[i]);
  const double centre = Median(values);
  for (double& v : values) v = std::fabs(v - centre);
  return kMadToSigma * Median(values);
}

// Huber's M-estimate of the model's d and orders by iteratively reweighted least squares. The
// weights are set against the scale of the least-squares start and that scale is held (one
// that followed the reweighted fits would shrink with them); the robust scale is the median
// absolute deviation of the final fit's standardized residuals.
RobustFit Huber(const Problem& problem, const Rows& rows, const FittedModel& start) {
  RobustFit fit;
  fit.weights.assign(problem.points.size(), 1.0);
  const ModelSpec modelSpec = FixedSpec(start);
  fit.model = start;
  fit.standardized = Standardized(problem, fit.model, rows, &fit.weights, rows);
  const double held = MadScale(fit.standardized, rows);
  // (Nearly) exact data: rounding noise, nothing to weigh down.
  if (!(held > kSmallestOutlier / kOutlierFactor)) {
    fit.scale = held;
    return fit;
  }
  for (int round = 0; round < kMostHuberRounds; ++round) {
    double change = 0;
    for (const size_t i : rows) {
      const double u = std::fabs(fit.standardized[i]) / (kHuberTuning * held);
      const double w = u <= 1 ? 1.0 : 1.0 / u;
      change = std::max(change, std::fabs(w - fit.weights[i]));
      fit.weights[i] = w;
    }
    if (change < 1e-4) break;
    fit.model = SearchModel(RowsOf(problem, rows, &fit.weights), modelSpec).best;
    fit.standardized = Standardized(problem, fit.model, rows, &fit.weights, rows);
  }
  fit.scale = MadScale(fit.standardized, rows);
  return fit;
}

Rows SortedByPhase(std::span<const PlaybackPoint> points) {
  Rows order(points.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return points[a].phase < points[b].phase; });
  return order;
}

Rows Without(const Rows& rows, const std::vector<char>& drop) {
  Rows out;
  for (const size_t i : rows) {
    if (!drop[i]) out.push_back(i);
  }
  return out;
}

std::array<double, 4> StoredCoefficients(const std::array<double, 4>& fitted, Side side) {
  std::array<double, 4> stored{};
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

// Quality of one side from the residuals of its kept rows.
void RateSide(std::span<const PlaybackPoint> points, const Rows& rows,
              const std::vector<double>& residuals, CurveFit& fit) {
  fit.rows = static_cast<int>(rows.size());
  fit.rms = 0;
  fit.rSquared.reset();
  if (rows.empty()) return;
  double sse = 0, mean = 0, lowest = INFINITY, highest = -INFINITY;
  for (const size_t i : rows) {
    sse += residuals[i] * residuals[i];
    mean += Delta(points[i]);
    lowest = std::min(lowest, Delta(points[i]));
    highest = std::max(highest, Delta(points[i]));
  }
  mean /= static_cast<double>(rows.size());
  double sst = 0;
  for (const size_t i : rows) sst += (Delta(points[i]) - mean) * (Delta(points[i]) - mean);
  fit.rms = std::sqrt(sse / static_cast<double>(rows.size()));
  if (lowest < highest && sst > 0) fit.rSquared = 1.0 - sse / sst;
}

void CheckInput(std::span<const PlaybackPoint> points, const FitOptions& options) {
  for (const PlaybackPoint& p : points) {
    if (!std::isfinite(p.phase) || !std::isfinite(p.cycle)) {
      throw std::invalid_argument("a playback point is not a finite number");
    }
    if (p.phase < 0 || p.phase > 1) {
      throw std::invalid_argument("a playback point's phase lies outside 0..1");
    }
  }
  if (options.discontinuity && !(*options.discontinuity >= 0 && *options.discontinuity <= 1)) {
    throw std::invalid_argument("the discontinuity must lie in 0..1");
  }
  if (options.order < 0 || options.order > 3) {
    throw std::invalid_argument("the order must be 1, 2 or 3, or 0 to choose it");
  }
  if (options.bootstrap < 0) throw std::invalid_argument("the resamples cannot be negative");
}

// The final fit's numbers, measured against the stored animal.
void Report(const Problem& problem, const FittedModel& m, const Rows& kept, ResponseFit& fit) {
  std::span<const PlaybackPoint> points = problem.points;
  fit.discontinuity = m.discontinuity;
  fit.before.coefficients = StoredCoefficients(m.before.coefficients, Side::kBefore);
  fit.after.coefficients = StoredCoefficients(m.after.coefficients, Side::kAfter);
  fit.before.order = m.before.order;
  fit.after.order = m.after.order;
  fit.parameters = m.parameters;
  const AnimalRecord animal = FittedAnimal(fit, AnimalRecord{});
  fit.residuals.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    fit.residuals[i] = Delta(points[i]) - ModelResponse(animal, points[i].phase);
  }
  Rows before, after;
  double sse = 0;
  for (const size_t i : kept) {
    (points[i].phase <= fit.discontinuity ? before : after).push_back(i);
    sse += fit.residuals[i] * fit.residuals[i];
  }
  RateSide(points, before, fit.residuals, fit.before);
  RateSide(points, after, fit.residuals, fit.after);
  fit.keptRows = static_cast<int>(kept.size());
  const double n = static_cast<double>(kept.size());
  fit.rms = kept.empty() ? 0 : std::sqrt(sse / n);
  if (n > m.parameters) fit.rmsAdjusted = std::sqrt(sse / (n - m.parameters));
}

}  // namespace

bool ResponseFit::Kept(size_t i) const {
  if (std::binary_search(impossible.begin(), impossible.end(), i)) return false;
  return outliersKept || !std::binary_search(outliers.begin(), outliers.end(), i);
}

ResponseFit FitResponse(std::span<const PlaybackPoint> points, const FitOptions& options) {
  CheckInput(points, options);
  Problem problem{points, {}};
  if (options.discontinuity) {
    problem.modelSpec.discontinuityGiven = true;
    problem.modelSpec.discontinuity = *AnimalFileReal(*options.discontinuity);
  }
  problem.modelSpec.orderBefore = problem.modelSpec.orderAfter = options.order;
  const size_t n = points.size();
  const Rows all = SortedByPhase(points);

  // A robust fit of the rows the model can produce gives the scale by which rows beyond the
  // bounds are told apart: those within it are noise about a bound and fitted against it,
  // those beyond it (a missed call, a foreign one) are left out.
  std::vector<char> outside(n, 0);
  for (const size_t i : all) outside[i] = Beyond(points[i]) > 0;
  const Rows inside = Without(all, outside);
  if (inside.empty()) {
    throw FitError(
        "no row lies within what the model can answer (every next call comes "
        "before its stimulus or more than one free cycle after it)");
  }
  const ModelSearch firstSearch = SearchModel(RowsOf(problem, inside, nullptr), problem.modelSpec);
  const FittedModel& first = firstSearch.best;
  // The search of unweighted rows; that of the rows inside the bounds is the first one.
  const auto searchOf = [&](const Rows& rows) {
    return rows == inside ? firstSearch
                          : SearchModel(RowsOf(problem, rows, nullptr), problem.modelSpec);
  };
  const RobustFit robust = Huber(problem, inside, first);
  const double scale = std::max(robust.scale, kSmallestOutlier / kOutlierFactor);
  std::vector<char> impossible(n, 0);
  for (const size_t i : all) impossible[i] = Beyond(points[i]) > kOutlierFactor * scale;
  const Rows candidates = Without(all, impossible);

  ResponseFit fit;
  fit.discontinuityGiven = options.discontinuity.has_value();
  fit.outliersKept = options.keepOutliers;
  for (size_t i = 0; i < n; ++i) {
    if (impossible[i]) fit.impossible.push_back(i);
  }

  // Outliers: the rows within three robust standard deviations of the robust fit are fitted by
  // least squares, and the scale is refined from their standardized residuals (as those of
  // normal errors cut at three standard deviations); the rows beyond three of it are flagged,
  // until the fit of the rows left flags the same rows.
  fit.outlierLimit = std::max(kOutlierFactor * scale, kSmallestOutlier);
  Rows fitted = candidates;
  std::optional<ModelSearch> search;
  const long spare = static_cast<long>(candidates.size()) - first.parameters;
  if (spare >= kFewestRowsForOutliers) {
    std::vector<double> z =
        Standardized(problem, robust.model, inside, &robust.weights, candidates);
    std::vector<char> flagged(n, 0);
    for (const size_t i : candidates) flagged[i] = std::fabs(z[i]) > kOutlierFactor * scale;
    for (int round = 0; round < kMostFlagRounds; ++round) {
      fitted = Without(candidates, flagged);
      search = searchOf(fitted);
      z = Standardized(problem, search->best, fitted, nullptr, candidates);
      double sum = 0;
      for (const size_t i : fitted) sum += z[i] * z[i];
      const double refined = std::sqrt(sum / static_cast<double>(fitted.size())) / kCutSigma;
      fit.outlierLimit = std::max(kOutlierFactor * refined, kSmallestOutlier);
      bool changed = false;
      for (const size_t i : candidates) {
        const char now = std::fabs(z[i]) > fit.outlierLimit;
        changed |= now != flagged[i];
        flagged[i] = now;
      }
      if (!changed) break;
    }
    for (size_t i = 0; i < n; ++i) {
      if (flagged[i]) fit.outliers.push_back(i);
    }
    // The fit of the rows left, when the last round changed them.
    Rows left = Without(candidates, flagged);
    if (left != fitted) search.reset();
    fitted = std::move(left);
    if (options.keepOutliers && !fit.outliers.empty()) {
      fitted = candidates;
      search.reset();
    }
  }
  if (!search) search = searchOf(fitted);
  const FittedModel& model = search->best;
  for (const FittedModel& m : search->compared) {
    ModelComparison c;
    c.discontinuity = m.discontinuity;
    c.orderBefore = m.before.order;
    c.orderAfter = m.after.order;
    if (std::isfinite(m.aicc)) c.aicc = m.aicc;
    fit.models.push_back(c);
  }
  Report(problem, model, fitted, fit);

  if (options.bootstrap > 0) {
    const FitRows rows = RowsOf(problem, fitted, nullptr);
    const BootstrapResult b =
        Bootstrap(rows, model, problem.modelSpec, options.bootstrap, options.seed, options.jobs);
    fit.resamples = b.resamples;
    fit.failedResamples = b.failed;
    if (b.resamples > 0) {
      fit.discontinuityInterval = {b.discontinuityLow, b.discontinuityHigh};
      fit.before.standardErrors = b.errorsBefore;
      fit.after.standardErrors = b.errorsAfter;
      fit.band = ResponseBand{b.phase, b.lower, b.upper};
    }
  }
  return fit;
}

AnimalRecord FittedAnimal(const ResponseFit& fit, const AnimalRecord& identity) {
  AnimalRecord animal = identity;
  animal.discontinuity = fit.discontinuity;
  animal.prcBefore = fit.before.coefficients;
  animal.prcAfter = fit.after.coefficients;
  return animal;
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

double ModelResponse(const AnimalRecord& animal, double phi) {
  return phi <= animal.discontinuity ? StoredSideResponse(animal.prcBefore, Side::kBefore, phi)
                                     : StoredSideResponse(animal.prcAfter, Side::kAfter, phi);
}

}  // namespace chorvox
