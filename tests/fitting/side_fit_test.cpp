// SPDX-License-Identifier: MIT
#include "fitting/side_fit.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <vector>

#include "model/oscillator.h"

namespace chorvox {
namespace {

struct Rows {
  std::vector<double> phase, delta, weight;
  SideRows View() const { return {phase, delta, weight}; }
  void Add(double phi, double delta_, double w = 1.0) {
    phase.push_back(phi);
    delta.push_back(delta_);
    weight.push_back(w);
  }
};

double Poly(const std::array<double, 4>& c, double phi) {
  return ResponsePolynomial(c, phi);
}

// Every phase the model evaluates a polynomial at: s / L for L = 1..200 steps.
template <typename Check>
void ForEveryModelPhase(Check check) {
  for (int steps = 1; steps <= 200; ++steps) {
    for (int s = 0; s < steps; ++s) check(s * (1.0 / steps));
  }
}

TEST(RowFactor, HoldsTheLeastSquaresOfTheRowsAddedAndNotRemoved) {
  std::mt19937 random(4);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Rows rows;
  for (int k = 0; k < 40; ++k) rows.Add(u(random), u(random) - 0.5, 0.5 + u(random));
  RowFactor f = FactorOf(rows.View());
  // Take every third row out again; R'R must be the Gram matrix of the rows left.
  Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(5, 5);
  for (size_t i = 0; i < rows.phase.size(); ++i) {
    const double w = rows.weight[i], x = rows.phase[i];
    if (i % 3 == 0) {
      ASSERT_TRUE(f.Remove(x, rows.delta[i], w));
      continue;
    }
    Eigen::VectorXd v(5);
    v << 1, x, x * x, x * x * x, rows.delta[i];
    gram += w * v * v.transpose();
  }
  Eigen::MatrixXd r = Eigen::MatrixXd::Zero(5, 5);
  for (int i = 0; i < 5; ++i) {
    for (int j = i; j < 5; ++j) r(i, j) = f.At(i, j);
  }
  EXPECT_LT((r.transpose() * r - gram).norm(), 1e-11 * gram.norm());
  // Taking out more than is there leaves no factor.
  RowFactor one;
  one.Add(0.3, 0.1, 1);
  one.Add(0.6, 0.2, 1);
  EXPECT_FALSE(one.Remove(0.9, 0.5, 4));
}

struct StoredCase {
  const char* what;
  std::array<double, 4> c;
  Side side;
  double phi, want;
};

TEST(StoredSideResponse, HoldsTheSignThenTheBounds) {
  const StoredCase cases[] = {
      {"a delay as it is", {0.1, 0, 0, 0}, Side::kBefore, 0.4, 0.1},
      {"no advance before d", {-0.1, 0, 0, 0}, Side::kBefore, 0.4, 0.0},
      {"a delay cut to the phase", {0.3, 0, 0, 0}, Side::kBefore, 0.1, 0.1},
      {"an advance as it is", {-0.2, 0, 0, 0}, Side::kAfter, 0.6, -0.2},
      {"no delay after d", {0.2, 0, 0, 0}, Side::kAfter, 0.6, 0.0},
      {"an advance cut to the stimulus", {-0.5, 0, 0, 0}, Side::kAfter, 0.9, 0.9 - 1.0},
  };
  for (const StoredCase& c : cases) {
    EXPECT_DOUBLE_EQ(StoredSideResponse(c.c, c.side, c.phi), c.want) << c.what;
  }
}

TEST(FitSide, RowsOnAPolynomialGiveItBack) {
  const std::array<double, 4> truth{0.01, 0.2, 0.3, -0.2};
  for (int order = 1; order <= 3; ++order) {
    std::array<double, 4> c{};
    for (int k = 0; k <= order; ++k) c[static_cast<size_t>(k)] = truth[static_cast<size_t>(k)];
    Rows rows;
    for (int k = 0; k < 30; ++k) {
      const double phi = 0.05 + 0.015 * k;
      rows.Add(phi, Poly(c, phi));
    }
    for (const bool exact : {false, true}) {
      const SideSolution s =
          FitSide(rows.View(), Side::kBefore, 0.5, order, FactorOf(rows.View()), exact);
      ASSERT_TRUE(s.ok) << order;
      for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(s.coefficients[k], c[k], 1e-12) << order;
      EXPECT_LT(s.sse, 1e-28) << order;
    }
  }
}

// Near phase 0 the delay lies above the phase: the model cuts it to the phase, and so do the
// measured rows. The rows on the bound are left to it and the polynomial comes back.
TEST(FitSide, RowsOnABoundAreAnsweredByTheBound) {
  const std::array<double, 4> truth{0.06, 0.2, 0.3, -0.2};  // above phi below phi = 0.075
  Rows rows;
  for (int k = 0; k < 40; ++k) {
    const double phi = 0.005 + 0.012 * k;
    rows.Add(phi, StoredSideResponse(truth, Side::kBefore, phi));
  }
  const SideSolution s = FitSide(rows.View(), Side::kBefore, 0.5, 3, FactorOf(rows.View()), true);
  ASSERT_TRUE(s.ok);
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(s.coefficients[k], truth[k], 1e-10) << k;
  EXPECT_LT(s.sse, 1e-24);
  // The rows on the bound were not fitted by the polynomial.
  ASSERT_EQ(s.design.size(), rows.phase.size());
  for (size_t i = 0; i < rows.phase.size(); ++i) {
    EXPECT_EQ(s.design[i], Poly(truth, rows.phase[i]) <= rows.phase[i]) << rows.phase[i];
  }
}

// Rows before d that fall below 0 (a measured advance, which the model cannot store there):
// the polynomial is held to delays over [0, d] (after d to advances over (d, 1]), at every
// phase the model evaluates it at and between them, and no polynomial that keeps to that does
// better.
TEST(FitSide, KeepsToItsSignAndIsTheBestThatDoes) {
  struct Case {
    const char* what;
    Side side;
    double d;
    double (*response)(double);
  };
  const Case cases[] = {
      {"delays turning to advances", Side::kBefore, 0.5,
       [](double phi) { return 0.05 - 0.3 * phi + 0.2 * phi * phi; }},
      {"advances turning to delays", Side::kAfter, 0.4,
       [](double phi) { return -0.3 + 0.6 * phi - 0.2 * phi * phi; }},
      {"a dip below zero in the middle", Side::kBefore, 0.6,
       [](double phi) { return 0.08 - 0.6 * phi + 1.1 * phi * phi; }},
  };
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, 0.005);
  std::uniform_real_distribution<double> step(-1.0, 1.0);
  for (const Case& c : cases) {
    Rows rows;
    const double lo = c.side == Side::kBefore ? 0.0 : c.d;
    const double hi = c.side == Side::kBefore ? c.d : 1.0;
    for (int k = 0; k < 50; ++k) {
      const double phi = lo + (hi - lo) * (k + 0.5) / 50;
      rows.Add(phi, c.response(phi) + noise(random));
    }
    const double sign = c.side == Side::kBefore ? 1.0 : -1.0;
    for (int order = 1; order <= 3; ++order) {
      const SideSolution s = FitSide(rows.View(), c.side, c.d, order, FactorOf(rows.View()), true);
      ASSERT_TRUE(s.ok) << c.what << ", order " << order;
      const auto keeps = [&](const std::array<double, 4>& coefficients, double tolerance) {
        bool all = true;
        const auto check = [&](double phi) {
          all = all && sign * Poly(coefficients, phi) >= -tolerance;
        };
        ForEveryModelPhase([&](double phi) {
          if ((c.side == Side::kBefore) == (phi <= c.d)) check(phi);
        });
        for (const double phi : rows.phase) check(phi);
        for (int k = 0; k <= 10000; ++k) check(lo + (hi - lo) * k / 10000);
        return all;
      };
      EXPECT_TRUE(keeps(s.coefficients, 1e-9)) << c.what << ", order " << order;
      // Small steps that keep to the sign do not lower the error.
      const auto sse = [&](const std::array<double, 4>& coefficients) {
        double sum = 0;
        for (size_t i = 0; i < rows.phase.size(); ++i) {
          const double e = rows.delta[i] - StoredSideResponse(coefficients, c.side, rows.phase[i]);
          sum += e * e;
        }
        return sum;
      };
      EXPECT_NEAR(sse(s.coefficients), s.sse, 1e-12);
      for (int trial = 0; trial < 300; ++trial) {
        std::array<double, 4> moved = s.coefficients;
        for (int k = 0; k <= order; ++k) moved[static_cast<size_t>(k)] += 1e-4 * step(random);
        if (keeps(moved, 0)) {
          EXPECT_GE(sse(moved), s.sse - 1e-9) << c.what << ", order " << order;
        }
      }
    }
  }
}

TEST(FitSide, RowsAtTooFewPhasesFixNoPolynomial) {
  Rows rows;
  for (const double phi : {0.2, 0.2, 0.4, 0.4, 0.4}) rows.Add(phi, 0.1 * phi);
  EXPECT_TRUE(FitSide(rows.View(), Side::kBefore, 0.5, 1, FactorOf(rows.View()), true).ok);
  EXPECT_FALSE(FitSide(rows.View(), Side::kBefore, 0.5, 2, FactorOf(rows.View()), true).ok);
}

TEST(FitSide, DesignVarianceIsTheLeverageOfTheFittedRows) {
  Rows rows;
  for (int k = 0; k < 12; ++k) rows.Add(0.55 + 0.03 * k, -0.2 + 0.1 * k * 0.03, 1.0);
  const SideSolution s = FitSide(rows.View(), Side::kAfter, 0.5, 2, FactorOf(rows.View()), true);
  ASSERT_TRUE(s.ok);
  // The leverages of a least-squares fit sum to its number of coefficients.
  double sum = 0;
  for (const double phi : rows.phase) sum += DesignVariance(s, phi);
  EXPECT_NEAR(sum, 3.0, 1e-10);
}

}  // namespace
}  // namespace chorvox
