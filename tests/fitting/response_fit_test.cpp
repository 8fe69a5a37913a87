// SPDX-License-Identifier: MIT
#include "fitting/response_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/playbacks.h"

namespace chorvox {
namespace {

using testing::ExactPlaybacks;
using testing::KnownAnimal;
using testing::KnownAnimals;
using testing::NoisyPlaybacks;
using testing::ResidualUnder;

FitOptions Given(double d) {
  FitOptions options;
  options.discontinuity = d;
  return options;
}

bool Contains(const std::vector<size_t>& v, size_t i) {
  return std::find(v.begin(), v.end(), i) != v.end();
}

// The RMS of the stored animal's residuals over the rows the fit kept.
double StoredRms(const ResponseFit& fit, const std::vector<PlaybackPoint>& points) {
  const AnimalRecord animal = FittedAnimal(fit, AnimalRecord{});
  double sse = 0;
  int kept = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    if (!fit.Kept(i)) continue;
    sse += std::pow(ResidualUnder(animal, points[i]), 2);
    ++kept;
  }
  return std::sqrt(sse / kept);
}

// Rows that are exactly what the model computes from an animal give the animal back, d given
// or found (then midway between the phases around the true d).
TEST(FitResponse, ExactDataGiveTheAnimalBack) {
  for (const KnownAnimal& t : KnownAnimals()) {
    for (const bool given : {true, false}) {
      const std::vector<PlaybackPoint> points = ExactPlaybacks(t, 60);
      const ResponseFit fit = FitResponse(points, given ? Given(t.d) : FitOptions{});
      for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(fit.before.coefficients[k], t.a[k], 1e-9) << t.what << ": a" << k;
        EXPECT_NEAR(fit.after.coefficients[k], t.b[k], 1e-9) << t.what << ": b" << k;
      }
      if (given) {
        EXPECT_EQ(fit.discontinuity, *AnimalFileReal(t.d)) << t.what;
      } else {
        double below = 0, above = 1;
        for (const PlaybackPoint& p : points) {
          if (p.phase <= t.d) below = std::max(below, p.phase);
          if (p.phase > t.d) above = std::min(above, p.phase);
        }
        EXPECT_EQ(fit.discontinuity, *AnimalFileReal(below + (above - below) / 2)) << t.what;
      }
      EXPECT_EQ(fit.discontinuityGiven, given) << t.what;
      EXPECT_LT(fit.rms, 1e-11) << t.what;
      EXPECT_TRUE(fit.outliers.empty()) << t.what;
      EXPECT_TRUE(fit.impossible.empty()) << t.what;
      EXPECT_EQ(fit.keptRows, 60) << t.what;
    }
  }
}

// Every number is measured against the animal as stored: its 6-byte reals, clamped by the
// model, over the rows the fit kept.
TEST(FitResponse, ReportsTheStoredAnimalsQuality) {
  for (const KnownAnimal& t : KnownAnimals()) {
    std::vector<PlaybackPoint> points = NoisyPlaybacks(t, 21, 90, 0.01);
    points[10] = {0.7, 1.0 + t.Stored(0.7) + 0.3};  // an outlier
    points[20].cycle = points[20].phase - 0.2;      // a next call long before its stimulus
    points[30].cycle = points[30].phase + 1.3;      // long after one free cycle
    const ResponseFit fit = FitResponse(points, FitOptions{});
    const AnimalRecord animal = FittedAnimal(fit, AnimalRecord{});
    ASSERT_EQ(fit.residuals.size(), points.size());
    double sse = 0, before = 0, after = 0;
    int kept = 0, rowsBefore = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_NEAR(fit.residuals[i], ResidualUnder(animal, points[i]), 1e-15) << t.what << " " << i;
      if (!fit.Kept(i)) continue;
      const double r2 = std::pow(fit.residuals[i], 2);
      sse += r2;
      ++kept;
      if (points[i].phase <= fit.discontinuity) {
        before += r2;
        ++rowsBefore;
      } else {
        after += r2;
      }
    }
    EXPECT_TRUE(Contains(fit.impossible, 20)) << t.what;
    EXPECT_TRUE(Contains(fit.impossible, 30)) << t.what;
    EXPECT_TRUE(Contains(fit.outliers, 10)) << t.what;
    EXPECT_EQ(kept, fit.keptRows) << t.what;
    EXPECT_EQ(fit.before.rows, rowsBefore) << t.what;
    EXPECT_EQ(fit.after.rows, kept - rowsBefore) << t.what;
    EXPECT_NEAR(fit.rms, std::sqrt(sse / kept), 1e-15) << t.what;
    EXPECT_NEAR(fit.before.rms, std::sqrt(before / rowsBefore), 1e-15) << t.what;
    EXPECT_NEAR(fit.after.rms, std::sqrt(after / (kept - rowsBefore)), 1e-15) << t.what;
    ASSERT_TRUE(fit.rmsAdjusted.has_value());
    EXPECT_NEAR(*fit.rmsAdjusted, std::sqrt(sse / (kept - fit.parameters)), 1e-15) << t.what;
    EXPECT_EQ(fit.parameters, fit.before.order + 1 + fit.after.order + 1 + 1) << t.what;
    // R^2 of a side: 1 - SSE / SST of its kept rows.
    double mean = 0, sst = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      if (fit.Kept(i) && points[i].phase <= fit.discontinuity) mean += points[i].cycle - 1;
    }
    mean /= rowsBefore;
    for (size_t i = 0; i < points.size(); ++i) {
      if (fit.Kept(i) && points[i].phase <= fit.discontinuity) {
        sst += std::pow(points[i].cycle - 1 - mean, 2);
      }
    }
    ASSERT_TRUE(fit.before.rSquared.has_value());
    EXPECT_NEAR(*fit.before.rSquared, 1 - before / sst, 1e-12) << t.what;
    // The rows left out lie beyond the limit the fit reports.
    for (const size_t i : fit.outliers) {
      EXPECT_GT(std::fabs(fit.residuals[i]), fit.outlierLimit) << t.what;
    }
  }
}

// The stored polynomials delay up to d and advance after it wherever the model evaluates
// them, even when the rows say otherwise.
TEST(FitResponse, StoredPolynomialsKeepToTheirSigns) {
  // A response that crosses zero on both sides of d.
  const KnownAnimal crossing{"crossing", 0.5, {0.06, -0.6, 0.9, 0}, {-0.2, 0.5, -0.2, 0}};
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> noise(0, 0.01);
    std::vector<PlaybackPoint> points;
    for (int k = 0; k < 80; ++k) {
      const double phi = u(random);
      const std::array<double, 4>& c = phi <= crossing.d ? crossing.a : crossing.b;
      // The rows follow the polynomials, not the model.
      points.push_back({phi, 1.0 + ResponsePolynomial(c, phi) + noise(random)});
    }
    const ResponseFit fit = FitResponse(points, Given(0.5));
    for (int steps = 1; steps <= 200; ++steps) {
      for (int s = 0; s < steps; ++s) {
        const double phi = s * (1.0 / steps);
        if (phi <= fit.discontinuity) {
          EXPECT_GE(ResponsePolynomial(fit.before.coefficients, phi), -1e-9) << phi;
        } else {
          EXPECT_LE(ResponsePolynomial(fit.after.coefficients, phi), 1e-9) << phi;
        }
      }
    }
  }
}

ResponseTable TableOf(const AnimalRecord& animal) {
  Oscillator osc;
  osc.animal = animal;
  BuildResponseTable(osc, static_cast<int16_t>(animal.cycleLength));  // a partner as long
  return osc.response;
}

// Near phase 0 the rows cannot tell a delay from one the bound cuts, so a few entries there
// may miss by two steps; nearly all others lie within one.
TEST(FitResponse, NoisyDataGiveTheResponseTableWithinOneStep) {
  int entries = 0, close = 0;
  for (const KnownAnimal& t : KnownAnimals()) {
    for (const unsigned seed : {1u, 2u, 3u, 20240611u}) {
      const std::vector<PlaybackPoint> points = NoisyPlaybacks(t, seed, 100, 0.005);
      const ResponseFit fit = FitResponse(points, FitOptions{});
      EXPECT_NEAR(fit.discontinuity, t.d, 0.02) << t.what << ", seed " << seed;
      const ResponseTable want = TableOf(t.Record());
      const ResponseTable got = TableOf(FittedAnimal(fit, t.Record()));
      int here = 0;
      for (size_t s = 0; s < want.size(); ++s) here += std::abs(want[s] - got[s]) <= 1;
      EXPECT_GE(here, 185) << t.what << ", seed " << seed;
      EXPECT_LT(fit.rms, 1.5 * 0.005) << t.what << ", seed " << seed;
      entries += static_cast<int>(want.size());
      close += here;
    }
  }
  EXPECT_GE(close, 0.975 * entries);
}

// With few rows a side the orders come down to what the rows can carry, and the stored
// response stays as close to them as their noise.
TEST(FitResponse, FewRowsASideGiveAResponseWithinTheirNoise) {
  const KnownAnimal t{"d 0.45", 0.45, {0.02, 0.3, 0.2, 0}, {-0.35, 0.35, 0, 0}};
  int close = 0;
  for (unsigned seed = 0; seed < 40; ++seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> noise(0, 0.01);
    std::vector<PlaybackPoint> points;
    for (int k = 0; k < 10; ++k) {
      const double phi = (k + u(random)) / 10;
      points.push_back({phi, 1.0 + t.Stored(phi) + noise(random)});
    }
    const ResponseFit fit = FitResponse(points, FitOptions{});
    EXPECT_NEAR(fit.rms, StoredRms(fit, points), 1e-12) << seed;
    close += fit.rms <= 1.5 * 0.01;
  }
  EXPECT_GE(close, 38);
}

// A missed call (the next call more than a free cycle after the stimulus) is no response the
// model can give: it is left out and d stays where the clean rows put it.
TEST(FitResponse, AMissedCallIsImpossibleAndMovesNothing) {
  for (const KnownAnimal& t : KnownAnimals()) {
    for (const unsigned seed : {5u, 6u, 7u}) {
      std::vector<PlaybackPoint> points = NoisyPlaybacks(t, seed, 50, 0.01);
      const ResponseFit clean = FitResponse(points, FitOptions{});
      for (const double phi : {0.2, 0.5, 0.75}) {
        std::vector<PlaybackPoint> missed = points;
        missed.insert(missed.begin() + 17, {phi, 2.0 + t.Stored(phi)});
        const ResponseFit fit = FitResponse(missed, FitOptions{});
        EXPECT_EQ(fit.impossible, std::vector<size_t>{17}) << t.what << ", " << phi;
        EXPECT_FALSE(Contains(fit.outliers, 17)) << t.what;
        EXPECT_NEAR(fit.discontinuity, clean.discontinuity, 0.02) << t.what << ", " << phi;
      }
    }
  }
}

// Rows just beyond a bound are noise about it: kept, fitted against the bound.
TEST(FitResponse, RowsJustBeyondABoundAreKept) {
  const KnownAnimal& t = KnownAnimals()[0];
  std::vector<PlaybackPoint> points = NoisyPlaybacks(t, 9, 80, 0.01);
  points.push_back({0.004, 1.0 + 0.004 + 0.006});  // the delay 0.006 above the phase
  const ResponseFit fit = FitResponse(points, FitOptions{});
  EXPECT_TRUE(fit.impossible.empty());
  EXPECT_TRUE(fit.Kept(points.size() - 1));
  EXPECT_NEAR(fit.residuals.back(), 0.006, 1e-12);  // against the bound delta = phi
}

struct GrossCase {
  double fraction;
  int rows;
};

// Gross errors of 15 to 40 times the noise: nearly all are flagged (as outliers, or as rows
// the model cannot produce), nearly no clean row is, and the fit of the rest is as good as
// the noise.
TEST(FitResponse, FlagsGrossErrorsAndHardlyAnyCleanRow) {
  for (const GrossCase c : {GrossCase{0.05, 100}, GrossCase{0.02, 200}, GrossCase{0.2, 100}}) {
    int bad = 0, badFlagged = 0, clean = 0, cleanFlagged = 0;
    for (const KnownAnimal& t : KnownAnimals()) {
      for (unsigned seed = 0; seed < 4; ++seed) {
        std::mt19937 random(seed * 31 + 7);
        std::uniform_real_distribution<double> u(0, 1), size(15, 40);
        std::normal_distribution<double> noise(0, 0.01);
        std::vector<PlaybackPoint> points;
        std::vector<bool> gross;
        for (int k = 0; k < c.rows; ++k) {
          const double phi = u(random);
          double cycle = 1.0 + t.Stored(phi) + noise(random);
          gross.push_back(u(random) < c.fraction);
          if (gross.back()) cycle += (u(random) < 0.5 ? -1 : 1) * size(random) * 0.01;
          points.push_back({phi, cycle});
        }
        const ResponseFit fit = FitResponse(points, FitOptions{});
        for (size_t i = 0; i < points.size(); ++i) {
          const bool flagged = Contains(fit.outliers, i) || Contains(fit.impossible, i);
          (gross[i] ? bad : clean) += 1;
          (gross[i] ? badFlagged : cleanFlagged) += flagged;
        }
        EXPECT_NEAR(fit.rms, StoredRms(fit, points), 1e-12);
        EXPECT_LT(fit.rms, 1.5 * 0.01) << t.what << ", " << c.fraction << ", seed " << seed;
      }
    }
    EXPECT_GE(badFlagged, 0.9 * bad) << c.fraction;
    EXPECT_LE(cleanFlagged, 0.02 * clean) << c.fraction;
  }
}

// Exact rows leave rounding noise as residuals, which is never an outlier.
TEST(FitResponse, ExactDataFlagNothing) {
  for (const KnownAnimal& t : KnownAnimals()) {
    for (int count = 20; count <= 300; count += 56) {
      for (int layout = 1; layout <= 2; ++layout) {
        const ResponseFit fit = FitResponse(ExactPlaybacks(t, count, layout), FitOptions{});
        EXPECT_TRUE(fit.outliers.empty()) << t.what << ", " << count << " rows, " << layout;
        EXPECT_TRUE(fit.impossible.empty()) << t.what << ", " << count << " rows, " << layout;
      }
    }
  }
}

// Too few rows beyond the parameters to tell an outlier from a bent curve: nothing flagged.
TEST(FitResponse, FewRowsFlagNoOutlier) {
  const KnownAnimal& t = KnownAnimals()[0];
  std::vector<PlaybackPoint> points = NoisyPlaybacks(t, 3, 14, 0.005);
  points[4] = {0.7, 1.0 + t.Stored(0.7) - 0.15};
  const ResponseFit fit = FitResponse(points, FitOptions{});
  EXPECT_TRUE(fit.outliers.empty());
  EXPECT_TRUE(fit.Kept(4));
}

TEST(FitResponse, KeptOutliersStayInTheFit) {
  const KnownAnimal& t = KnownAnimals()[1];
  std::vector<PlaybackPoint> points = NoisyPlaybacks(t, 8, 80, 0.01);
  points[40] = {0.3, 1.0 + t.Stored(0.3) - 0.3};
  FitOptions keep;
  keep.keepOutliers = true;
  const ResponseFit kept = FitResponse(points, keep);
  const ResponseFit left = FitResponse(points, FitOptions{});
  EXPECT_EQ(kept.outliers, std::vector<size_t>{40});
  EXPECT_EQ(left.outliers, std::vector<size_t>{40});
  EXPECT_TRUE(kept.outliersKept);
  EXPECT_TRUE(kept.Kept(40));
  EXPECT_FALSE(left.Kept(40));
  EXPECT_EQ(kept.keptRows, 80);
  EXPECT_EQ(left.keptRows, 79);
  EXPECT_GT(kept.rms, left.rms);
  EXPECT_NEAR(kept.rms, StoredRms(kept, points), 1e-12);
}

TEST(FitResponse, AGivenOrderIsTheOrderOfBothSides) {
  const std::vector<PlaybackPoint> points = NoisyPlaybacks(KnownAnimals()[0], 4, 80, 0.01);
  for (const int order : {1, 2, 3}) {
    FitOptions options;
    options.order = order;
    const ResponseFit fit = FitResponse(points, options);
    EXPECT_EQ(fit.before.order, order);
    EXPECT_EQ(fit.after.order, order);
    for (size_t k = static_cast<size_t>(order) + 1; k < 4; ++k) {
      EXPECT_EQ(fit.before.coefficients[k], 0.0) << order;
      EXPECT_EQ(fit.after.coefficients[k], 0.0) << order;
    }
    for (const ModelComparison& m : fit.models) {
      EXPECT_TRUE(m.orderBefore == order || m.orderBefore == 0) << order;
      EXPECT_TRUE(m.orderAfter == order || m.orderAfter == 0) << order;
    }
  }
}

TEST(FitResponse, DOfZeroOrOneLeavesOneSide) {
  const KnownAnimal delays{"delays only", 1.0, {0.01, 0.1, 0.3, -0.2}, {0, 0, 0, 0}};
  const std::vector<PlaybackPoint> points = NoisyPlaybacks(delays, 2, 60, 0.01);
  const ResponseFit automatic = FitResponse(points, FitOptions{});
  EXPECT_EQ(automatic.discontinuity, 1.0);
  EXPECT_EQ(automatic.after.order, 0);
  EXPECT_EQ(automatic.after.rows, 0);
  EXPECT_FALSE(automatic.discontinuityGiven);
  EXPECT_LT(automatic.rms, 1.5 * 0.01);
  const ResponseFit one = FitResponse(points, Given(1.0));
  EXPECT_EQ(one.after.coefficients, (std::array<double, 4>{}));
  EXPECT_EQ(one.parameters, one.before.order + 1);
  // d = 0: the rows at phase 0 lie before d, where the model answers 0.
  std::vector<PlaybackPoint> advances =
      NoisyPlaybacks(KnownAnimal{"advances", 0, {0, 0, 0, 0}, {-0.05, -0.3, 0.35, 0}}, 3, 60, 0.01);
  advances.push_back({0.0, 1.004});
  const ResponseFit zero = FitResponse(advances, Given(0.0));
  EXPECT_EQ(zero.before.order, 0);
  EXPECT_EQ(zero.before.rows, 1);
  EXPECT_NEAR(zero.residuals.back(), 0.004, 1e-15);
}

// The stored values are what the animal file gives back, so a table imported from the fit's
// row holds exactly the fit's numbers.
TEST(FitResponse, ResultsAreValuesTheAnimalFileHolds) {
  const ResponseFit fit = FitResponse(NoisyPlaybacks(KnownAnimals()[0], 1, 40, 0.01), {});
  EXPECT_EQ(*AnimalFileReal(fit.discontinuity), fit.discontinuity);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(*AnimalFileReal(fit.before.coefficients[k]), fit.before.coefficients[k]);
    EXPECT_EQ(*AnimalFileReal(fit.after.coefficients[k]), fit.after.coefficients[k]);
  }
  EXPECT_NE(*AnimalFileReal(0.3), 0.3);
  EXPECT_NEAR(*AnimalFileReal(0.3), 0.3, 1e-12);
  EXPECT_FALSE(AnimalFileReal(1e39).has_value());
}

TEST(FitResponse, RefusesOptionsOutOfRangeAndPointsThatAreNotPhases) {
  const std::vector<PlaybackPoint> points = ExactPlaybacks(KnownAnimals()[0], 20);
  for (const double d : {-0.1, 1.01, std::nan("")}) {
    EXPECT_THROW(FitResponse(points, Given(d)), std::invalid_argument);
  }
  FitOptions order;
  order.order = 4;
  EXPECT_THROW(FitResponse(points, order), std::invalid_argument);
  for (const PlaybackPoint bad :
       {PlaybackPoint{0.3, INFINITY}, PlaybackPoint{std::nan(""), 1.0}, PlaybackPoint{1.2, 1.0}}) {
    std::vector<PlaybackPoint> with = points;
    with[3] = bad;
    EXPECT_THROW(FitResponse(with, FitOptions{}), std::invalid_argument);
  }
  // Rows that all lie beyond the bounds leave nothing to fit.
  EXPECT_THROW(FitResponse(std::vector<PlaybackPoint>{{0.5, 0.2}, {0.6, 0.3}, {0.7, 0.1}}, {}),
               FitError);
}

struct ModelCase {
  const char* what;
  double phi;
  double want;
};

TEST(ModelResponse, ClampsAsTheResponseTableDoes) {
  // Up to d = 0.5 the a-cubic is 0.3 - phi (a delay until 0.3, an advance later); after d the
  // b-cubic is phi - 0.9 (an advance until 0.9, a delay later).
  const KnownAnimal animal{"", 0.5, {0.3, -1.0, 0, 0}, {-0.9, 1.0, 0, 0}};
  const ModelCase cases[] = {
      {"delay above the phase is cut to the phase", 0.1, 0.1},
      {"delay below the phase", 0.2, 0.1},
      {"no advance before d", 0.4, 0.0},
      {"at d the a-cubic, clamped at 0", 0.5, 0.0},
      {"advance after d", 0.6, -0.3},
      {"no delay after d", 0.95, 0.0},
  };
  for (const ModelCase& c : cases) {
    EXPECT_NEAR(ModelResponse(animal.Record(), c.phi), c.want, 1e-15) << c.what;
  }
  // An advance beyond the stimulus is a call at once: delta = phi - 1.
  const KnownAnimal strong{"", 0.2, {0, 0, 0, 0}, {-2.0, 0, 0, 0}};
  EXPECT_DOUBLE_EQ(ModelResponse(strong.Record(), 0.7), 0.7 - 1.0);
  // At d itself the a-cubic holds.
  const KnownAnimal jump{"", 0.5, {0.4, 0, 0, 0}, {-0.2, 0, 0, 0}};
  EXPECT_DOUBLE_EQ(ModelResponse(jump.Record(), 0.5), 0.4);
  EXPECT_DOUBLE_EQ(ModelResponse(jump.Record(), 0.5000001), -0.2);
}

}  // namespace
}  // namespace chorvox
