// SPDX-License-Identifier: MIT
#include "fitting/side_fit.h"

#include <nlopt.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "model/oscillator.h"

namespace chorvox {
namespace {

using Vector = Eigen::VectorXd;
using Matrix = Eigen::MatrixXd;

// A sign broken by less than this (a fraction of the cycle) is rounding, not a response.
constexpr double kSignTolerance = 1e-9;
// Rounds of taking rows out to their bounds.
constexpr int kMostCensorRounds = 30;

// Every phase at which the model evaluates a response polynomial: s x (1 / L) for every
// cycle of L = 1..200 steps and s < L, sorted, each once.
const std::vector<double>& ModelPhases() {
  static const std::vector<double> phases = [] {
    std::vector<double> all;
    for (int steps = 1; steps <= kMaxPhaseSteps; ++steps) {
      const double step = 1.0 / steps;
      for (int s = 0; s < steps; ++s) all.push_back(s * step);
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }();
  return phases;
}

Eigen::Vector4d Powers(double phi) {
  return {1.0, phi, phi * phi, phi * phi * phi};
}

// +1 where the polynomial must not fall below 0 (a delay), -1 where it must not rise above.
double SignOf(Side side) {
  return side == Side::kBefore ? 1.0 : -1.0;
}

// The real roots of P' = c1 + 2 c2 x + 3 c3 x^2, the polynomial's turning points.
std::vector<double> TurningPoints(const std::array<double, 4>& c) {
  const double qa = 3 * c[3], qb = 2 * c[2], qc = c[1];
  if (qa == 0) return qb != 0 ? std::vector<double>{-qc / qb} : std::vector<double>{};
  const double disc = qb * qb - 4 * qa * qc;
  if (disc < 0) return {};
  // The stable pair of roots.
  const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
  std::vector<double> roots{q / qa};
  if (q != 0) roots.push_back(qc / q);
  return roots;
}

// The ends and turning points of P in [lo, hi], ascending: P is monotone between neighbours.
std::vector<double> MonotonePieces(const std::array<double, 4>& c, double lo, double hi) {
  std::vector<double> cuts{lo, hi};
  for (const double x : TurningPoints(c)) {
    if (x > lo && x < hi) cuts.push_back(x);
  }
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

// Where the model or a row meets one side's polynomial: the model's phases on the side of d
// and the side's rows.
struct CheckedPhases {
  std::span<const double> model, rows;
};

CheckedPhases PhasesOf(const SideRows& rows, Side side, double d) {
  const std::vector<double>& model = ModelPhases();
  const auto cut = std::upper_bound(model.begin(), model.end(), d);
  const auto from = side == Side::kBefore ? model.begin() : cut;
  const auto to = side == Side::kBefore ? cut : model.end();
  return {std::span<const double>(&*from, static_cast<size_t>(to - from)), rows.phase};
}

// In sorted phases, the one nearest to `x` within [lo, hi] on the side of `x` away from the
// other end (from below when fromBelow); none when there is none in the range.
std::optional<double> Nearest(std::span<const double> phases, double x, double lo, double hi,
                              bool fromBelow) {
  if (fromBelow) {
    const auto it = std::lower_bound(phases.begin(), phases.end(), x);
    if (it != phases.end() && *it <= hi) return *it;
  } else {
    const auto it = std::upper_bound(phases.begin(), phases.end(), x);
    if (it != phases.begin() && *(it - 1) >= lo) return *(it - 1);
  }
  return std::nullopt;
}

// Whether the sign breaks at a checked phase. On each monotone piece of the polynomial the
// worst value lies at one end, so the checked phases nearest to that end decide the piece.
bool SignBroken(const std::array<double, 4>& c, double sign, double lo, double hi,
                const CheckedPhases& checked) {
  const auto value = [&](double x) { return sign * ResponsePolynomial(c, x); };
  const std::vector<double> cuts = MonotonePieces(c, lo, hi);
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    const double u = cuts[k], v = cuts[k + 1];
    const bool lowAtU = value(u) <= value(v);
    const double end = lowAtU ? u : v;
    if (value(end) >= -kSignTolerance) continue;
    for (const std::span<const double> phases : {checked.model, checked.rows}) {
      const std::optional<double> x = Nearest(phases, end, u, v, lowAtU);
      if (x && value(*x) < -kSignTolerance) return true;
    }
  }
  return false;
}

// Where sign x P has its turning point with the least value (its local minimum), held to
// [lo, hi]; the lower end when it has none.
double InnerLeast(const std::array<double, 4>& c, double sign, double lo, double hi) {
  std::optional<double> at;
  for (const double x : TurningPoints(c)) {
    if (sign * (2 * c[2] + 6 * c[3] * x) > 0) at = x;  // P'' of the right sign
  }
  if (!at) return sign * ResponsePolynomial(c, lo) <= sign * ResponsePolynomial(c, hi) ? lo : hi;
  return std::clamp(*at, lo, hi);
}

// The fit in the coordinates z = R c, where its squared error is |z - g|^2 plus a constant,
// held to sign x P >= 0 over the whole side: linear constraints at its two ends and one at the
// polynomial's inner minimum, found in closed form, whose gradient is that of P there.
struct SignProblem {
  Vector g;
  Matrix rInverse;
  double sign = 1, lo = 0, hi = 1;

  std::array<double, 4> CoefficientsAt(const double* z) const {
    std::array<double, 4> c{};
    for (Eigen::Index i = 0; i < g.size(); ++i) {
      for (Eigen::Index k = i; k < g.size(); ++k)
        c[static_cast<size_t>(i)] += rInverse(i, k) * z[k];
    }
    return c;
  }
  // -sign x P(x) and its gradient in z: NLopt's constraints hold when <= 0.
  double Bound(const std::array<double, 4>& c, double x, unsigned n, double* gradient) const {
    if (gradient) {
      const Eigen::Vector4d powers = Powers(x);
      for (unsigned k = 0; k < n; ++k) {
        double v = 0;
        for (unsigned i = 0; i <= k; ++i) v += rInverse(i, k) * powers(i);
        gradient[k] = -sign * v;
      }
    }
    return -sign * ResponsePolynomial(c, x);
  }
};

double SignObjective(unsigned n, const double* z, double* gradient, void* data) {
  const SignProblem& problem = *static_cast<const SignProblem*>(data);
  double f = 0;
  for (unsigned k = 0; k < n; ++k) {
    const double e = z[k] - problem.g(k);
    f += e * e;
    if (gradient) gradient[k] = 2 * e;
  }
  return f;
}

void EndConstraints(unsigned, double* result, unsigned n, const double* z, double* gradient,
                    void* data) {
  const SignProblem& problem = *static_cast<const SignProblem*>(data);
  const std::array<double, 4> c = problem.CoefficientsAt(z);
  result[0] = problem.Bound(c, problem.lo, n, gradient);
  result[1] = problem.Bound(c, problem.hi, n, gradient ? gradient + n : nullptr);
}

double InnerConstraint(unsigned n, const double* z, double* gradient, void* data) {
  const SignProblem& problem = *static_cast<const SignProblem*>(data);
  const std::array<double, 4> c = problem.CoefficientsAt(z);
  return problem.Bound(c, InnerLeast(c, problem.sign, problem.lo, problem.hi), n, gradient);
}

// The sign-constrained least squares by SLSQP; false when the solver fails.
bool SolveSigned(const SignProblem& problem, Vector& z) {
  const unsigned n = static_cast<unsigned>(z.size());
  nlopt_opt opt = nlopt_create(NLOPT_LD_SLSQP, n);
  if (!opt) return false;
  void* data = const_cast<SignProblem*>(&problem);
  const double tolerances[2] = {1e-15, 1e-15};
  nlopt_set_min_objective(opt, SignObjective, data);
  nlopt_add_inequality_mconstraint(opt, 2, EndConstraints, data, tolerances);
  if (n > 2) nlopt_add_inequality_constraint(opt, InnerConstraint, data, 1e-15);
  nlopt_set_xtol_abs1(opt, 1e-15);
  nlopt_set_ftol_abs(opt, 1e-30);
  nlopt_set_maxeval(opt, 500);
  std::vector<double> x(z.data(), z.data() + n);
  double least = 0;
  const nlopt_result result = nlopt_optimize(opt, x.data(), &least);
  nlopt_destroy(opt);
  if (result < 0 && result != NLOPT_ROUNDOFF_LIMITED) return false;
  for (unsigned k = 0; k < n; ++k) z(k) = x[k];
  return true;
}

// A least-squares problem of order p read from a factor: R (p x p) and g, with the squared
// error of coefficients c being |R c - g|^2 plus a constant.
struct Factor {
  Matrix r;
  Vector g;
};

// false when R is (numerically) singular: the rows do not fix the polynomial.
bool Leading(const RowFactor& f, int p, Factor& out) {
  out.r = Matrix::Zero(p, p);
  out.g = Vector(p);
  double largest = 0;
  for (int i = 0; i < p; ++i) largest = std::max(largest, std::fabs(f.At(i, i)));
  for (int i = 0; i < p; ++i) {
    if (!(std::fabs(f.At(i, i)) > 1e-11 * largest)) return false;
    for (int j = i; j < p; ++j) out.r(i, j) = f.At(i, j);
    out.g(i) = f.At(i, 4);
  }
  return true;
}

std::array<double, 4> Coefficients(const Vector& c) {
  std::array<double, 4> out{};
  for (Eigen::Index k = 0; k < c.size(); ++k) out[static_cast<size_t>(k)] = c(k);
  return out;
}

// The coefficients as they are when they keep the side's sign wherever the model or a row
// meets the polynomial; otherwise the constrained least squares, which keeps it over the whole
// side. False when the solver fails.
bool ImposeSign(const SideRows& rows, Side side, double d, const Factor& f, Vector& c) {
  const double sign = SignOf(side);
  const double lo = side == Side::kBefore ? 0.0 : d;
  const double hi = side == Side::kBefore ? d : 1.0;
  const CheckedPhases checked = PhasesOf(rows, side, d);
  if (!SignBroken(Coefficients(c), sign, lo, hi, checked)) return true;
  const Eigen::Index p = c.size();
  SignProblem problem;
  problem.g = f.g;
  problem.rInverse = f.r.triangularView<Eigen::Upper>().solve(Matrix::Identity(p, p));
  problem.sign = sign;
  problem.lo = lo;
  problem.hi = hi;
  Vector z = f.g;
  if (!SolveSigned(problem, z)) return false;
  c = f.r.triangularView<Eigen::Upper>().solve(z);
  return !SignBroken(Coefficients(c), sign, lo, hi, checked);
}

void StoreInverse(const Factor& f, SideSolution& s) {
  const Eigen::Index p = f.r.rows();
  const Matrix inverse = f.r.triangularView<Eigen::Upper>().solve(Matrix::Identity(p, p));
  s.rInverse.fill(0);
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index j = 0; j < p; ++j) s.rInverse[static_cast<size_t>(i * p + j)] = inverse(i, j);
  }
}

// The factor of the rows not taken out to their bounds, from the factor of the rows that were
// free before: rows that changed are taken out or put back, unless that is more work than
// factoring the free rows anew (or, when `exact`, always anew).
void Refactor(const SideRows& rows, const std::vector<char>& before, const std::vector<char>& free,
              bool exact, RowFactor& factor) {
  size_t changed = 0, kept = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    changed += before[i] != free[i];
    kept += free[i];
  }
  if (!exact && changed < kept) {
    RowFactor updated = factor;
    bool usable = true;
    for (size_t i = 0; i < rows.size() && usable; ++i) {
      if (before[i] == free[i]) continue;
      if (free[i]) {
        updated.Add(rows.phase[i], rows.delta[i], rows.weight[i]);
      } else {
        usable = updated.Remove(rows.phase[i], rows.delta[i], rows.weight[i]);
      }
    }
    if (usable) {
      factor = updated;
      return;
    }
  }
  factor = RowFactor();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (free[i]) factor.Add(rows.phase[i], rows.delta[i], rows.weight[i]);
  }
}

}  // namespace

double StoredSideResponse(const std::array<double, 4>& c, Side side, double phi) {
  double delta = ResponsePolynomial(c, phi);
  if (side == Side::kBefore && delta < 0) delta = 0;
  if (side == Side::kAfter && delta > 0) delta = 0;
  return std::clamp(delta, phi - 1.0, phi);
}

void RowFactor::Add(double phi, double delta, double weight) {
  const double w = std::sqrt(weight);
  double v[5] = {w, w * phi, w * phi * phi, w * phi * phi * phi, w * delta};
  for (int j = 0; j < 5; ++j) {
    if (v[j] == 0) continue;
    // Rows are phases of 0..1 and responses within the bounds: no square overflows.
    const double h = std::sqrt(r_[j][j] * r_[j][j] + v[j] * v[j]);
    const double c = r_[j][j] / h, s = v[j] / h;
    r_[j][j] = h;
    for (int k = j + 1; k < 5; ++k) {
      const double t = r_[j][k];
      r_[j][k] = c * t + s * v[k];
      v[k] = c * v[k] - s * t;
    }
  }
}

// The downdate of a Cholesky factor (R'R - v v'), by the rotations that carry R^-T v into
// the last place.
bool RowFactor::Remove(double phi, double delta, double weight) {
  const double w = std::sqrt(weight);
  const double v[5] = {w, w * phi, w * phi * phi, w * phi * phi * phi, w * delta};
  double a[5], c[5], s[5];
  double norm = 0;
  for (int j = 0; j < 5; ++j) {
    double t = v[j];
    for (int i = 0; i < j; ++i) t -= r_[i][j] * a[i];
    if (r_[j][j] == 0) return false;
    a[j] = t / r_[j][j];
    norm += a[j] * a[j];
  }
  if (!(norm < 1 - 1e-12)) return false;
  double alpha = std::sqrt(1 - norm);
  for (int i = 4; i >= 0; --i) {
    const double scale = alpha + std::fabs(a[i]);
    const double x = alpha / scale, y = a[i] / scale;
    const double h = std::sqrt(x * x + y * y);
    c[i] = x / h;
    s[i] = y / h;
    alpha = scale * h;
  }
  for (int j = 0; j < 5; ++j) {
    double carry = 0;
    for (int i = j; i >= 0; --i) {
      const double t = c[i] * carry + s[i] * r_[i][j];
      r_[i][j] = c[i] * r_[i][j] - s[i] * carry;
      carry = t;
    }
  }
  return true;
}

RowFactor FactorOf(const SideRows& rows) {
  RowFactor f;
  for (size_t i = 0; i < rows.size(); ++i) f.Add(rows.phase[i], rows.delta[i], rows.weight[i]);
  return f;
}

SideSolution FitSide(const SideRows& rows, Side side, double d, int order, const RowFactor& all,
                     bool exact) {
  const int p = order + 1;
  SideSolution best;
  best.order = order;
  std::vector<char> free(rows.size(), 1), previous = free;
  RowFactor current = all;
  for (int round = 0; round < kMostCensorRounds; ++round) {
    if (round > 0) Refactor(rows, previous, free, exact, current);
    previous = free;
    Factor f;
    if (!Leading(current, p, f)) break;
    Vector c = f.r.triangularView<Eigen::Upper>().solve(f.g);
    if (!ImposeSign(rows, side, d, f, c)) break;
    const std::array<double, 4> coefficients = Coefficients(c);
    // The error of the stored response, and the rows the bounds answer.
    double sse = 0;
    bool changed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      const double phi = rows.phase[i];
      const double value = ResponsePolynomial(coefficients, phi);
      const double e = rows.delta[i] - StoredSideResponse(coefficients, side, phi);
      sse += rows.weight[i] * e * e;
      const char inside = value >= phi - 1.0 && value <= phi;
      changed |= inside != free[i];
      free[i] = inside;
    }
    // Taking rows out to their bounds goes on only while the error falls.
    if (best.ok && !(sse < best.sse)) break;
    best.ok = true;
    best.coefficients = coefficients;
    best.sse = sse;
    StoreInverse(f, best);
    if (exact) best.design = previous;
    if (!changed) break;
  }
  return best;
}

SideSolution EmptySide(const SideRows& rows, Side side) {
  SideSolution s;
  s.ok = true;
  for (size_t i = 0; i < rows.size(); ++i) {
    const double e = rows.delta[i] - StoredSideResponse(s.coefficients, side, rows.phase[i]);
    s.sse += rows.weight[i] * e * e;
  }
  return s;
}

double DesignVariance(const SideSolution& s, double phi) {
  if (s.order == 0) return 0;
  const int p = s.order + 1;
  // x' (X'WX)^-1 x = |R^-T x|^2, with rInverse holding R^-1.
  const Eigen::Vector4d powers = Powers(phi);
  double h = 0;
  for (int j = 0; j < p; ++j) {
    double v = 0;
    for (int i = 0; i < p; ++i) v += s.rInverse[static_cast<size_t>(i * p + j)] * powers(i);
    h += v * v;
  }
  return h;
}

}  // namespace chorvox
