// SPDX-License-Identifier: MIT
#include "fitting/response_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace chorvox {
namespace {

struct TrueAnimal {
  const char* what;
  double d;
  std::array<double, 4> a, b;
};

// Animals whose cubics are a delay up to d and an advance after it at every measured phase.
const TrueAnimal kAnimals[] = {
    {"animal 7 at 75 dB",
     0.577,
     {0.0163, 0.1795, 0.4209, -0.0487},
     {-0.2713, 0.2713, -0.0063, -0.0234}},
    {"animal 12 at 85 dB",
     0.4995,
     {0.0597, 0.4911, 0.4566, -0.2268},
     {-0.3054, 0.3054, -0.055, -0.0219}},
    {"early discontinuity", 0.21, {0.02, 0.3, -0.4, 0.9}, {-0.5, 0.45, 0.1, -0.04}},
    {"late discontinuity", 0.86, {0.0, 0.05, 0.2, -0.1}, {-0.9, 0.8, 0.05, 0.02}},
};

double Cubic(const std::array<double, 4>& c, double phi) {
  return c[0] + c[1] * phi + c[2] * phi * phi + c[3] * phi * phi * phi;
}

double TrueDelta(const TrueAnimal& t, double phi) {
  return Cubic(phi <= t.d ? t.a : t.b, phi);
}

// Phases spread unevenly over the cycle (a layout of its own for each `layout`), none at d.
std::vector<PlaybackPoint> ExactPoints(const TrueAnimal& t, int count, int layout = 1) {
  std::vector<PlaybackPoint> points;
  for (int k = 0; k < count; ++k) {
    const double phi = (k + 0.5 + 0.3 * std::sin(k * layout)) / count;
    points.push_back({phi, 1.0 + TrueDelta(t, phi)});
  }
  return points;
}

// The two measured phases around d.
std::pair<double, double> PhasesAround(const std::vector<PlaybackPoint>& points, double d) {
  double below = -1, above = 2;
  for (const PlaybackPoint& p : points) {
    if (p.phase <= d) below = std::max(below, p.phase);
    if (p.phase > d) above = std::min(above, p.phase);
  }
  return {below, above};
}

void ExpectCoefficients(const ResponseFit& fit, const TrueAnimal& t) {
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(fit.before.coefficients[k], t.a[k], 1e-9) << t.what << ": a" << k;
    EXPECT_NEAR(fit.after.coefficients[k], t.b[k], 1e-9) << t.what << ": b" << k;
  }
}

TEST(FitResponseCurves, ExactPointsGiveTheCoefficientsBackWithDGiven) {
  for (const TrueAnimal& t : kAnimals) {
    const std::vector<PlaybackPoint> points = ExactPoints(t, 60);
    const ResponseFit fit = FitResponseCurves(points, t.d);
    ExpectCoefficients(fit, t);
    EXPECT_EQ(fit.discontinuity, *AnimalFileReal(t.d)) << t.what;
    EXPECT_LT(fit.rms, 1e-11) << t.what;
    EXPECT_TRUE(fit.outliers.empty()) << t.what;
    ASSERT_TRUE(fit.before.rSquared && fit.after.rSquared) << t.what;
    EXPECT_NEAR(*fit.before.rSquared, 1.0, 1e-12) << t.what;
    EXPECT_NEAR(*fit.after.rSquared, 1.0, 1e-12) << t.what;
    EXPECT_EQ(fit.before.rows + fit.after.rows, 60) << t.what;
  }
}

TEST(FitResponseCurves, AutoSplitsMidwayBetweenThePhasesAroundTheTrueD) {
  for (const TrueAnimal& t : kAnimals) {
    const std::vector<PlaybackPoint> points = ExactPoints(t, 60);
    const ResponseFit fit = FitResponseCurvesAuto(points);
    ExpectCoefficients(fit, t);
    const auto [below, above] = PhasesAround(points, t.d);
    EXPECT_EQ(fit.discontinuity, *AnimalFileReal((below + above) / 2)) << t.what;
    EXPECT_LE(below, fit.discontinuity) << t.what;
    EXPECT_LT(fit.discontinuity, above) << t.what;
  }
}

// The stored values are what the animal file gives back, so a table imported from the fit's
// row holds exactly the fit's numbers.
TEST(FitResponseCurves, ResultsAreValuesTheAnimalFileHolds) {
  const std::vector<PlaybackPoint> points = ExactPoints(kAnimals[0], 40);
  const ResponseFit fit = FitResponseCurvesAuto(points);
  EXPECT_EQ(*AnimalFileReal(fit.discontinuity), fit.discontinuity);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(*AnimalFileReal(fit.before.coefficients[k]), fit.before.coefficients[k]);
    EXPECT_EQ(*AnimalFileReal(fit.after.coefficients[k]), fit.after.coefficients[k]);
  }
  EXPECT_NE(*AnimalFileReal(0.3), 0.3);
  EXPECT_NEAR(*AnimalFileReal(0.3), 0.3, 1e-12);
  EXPECT_FALSE(AnimalFileReal(1e39).has_value());
}

ResponseTable TableOf(const AnimalRecord& animal) {
  Oscillator osc;
  osc.animal = animal;
  BuildResponseTable(osc, static_cast<int16_t>(animal.cycleLength));  // a partner as long
  return osc.response;
}

AnimalRecord Record(double d, const std::array<double, 4>& a, const std::array<double, 4>& b) {
  AnimalRecord animal;
  animal.number = "7";
  animal.intensity = "75";
  animal.cycleLength = 1740;
  animal.discontinuity = d;
  animal.prcBefore = a;
  animal.prcAfter = b;
  return animal;
}

// One playback at a random phase in each of `count` equal parts of the cycle, the perturbed
// cycle with normal noise.
std::vector<PlaybackPoint> NoisyPoints(const TrueAnimal& t, unsigned seed, int count,
                                       double noise) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  std::normal_distribution<double> error(0.0, noise);
  std::vector<PlaybackPoint> points;
  for (int k = 0; k < count; ++k) {
    const double phi = (k + within(random)) / count;
    points.push_back({phi, 1.0 + TrueDelta(t, phi) + error(random)});
  }
  return points;
}

TEST(FitResponseCurves, NoisyPointsGiveTheResponseTableWithinOneStep) {
  for (const TrueAnimal& t : kAnimals) {
    for (const unsigned seed : {1u, 2u, 3u, 20240611u}) {
      const std::vector<PlaybackPoint> points = NoisyPoints(t, seed, 100, 0.005);
      const ResponseFit fit = FitResponseCurvesAuto(points);
      EXPECT_NEAR(fit.discontinuity, t.d, 0.02) << t.what << ", seed " << seed;
      const ResponseTable want = TableOf(Record(t.d, t.a, t.b));
      const ResponseTable got =
          TableOf(Record(fit.discontinuity, fit.before.coefficients, fit.after.coefficients));
      int close = 0;
      for (size_t s = 0; s < want.size(); ++s) close += std::abs(want[s] - got[s]) <= 1;
      EXPECT_GE(close, 190) << t.what << ", seed " << seed;  // 95 % of 200 entries
      EXPECT_NEAR(fit.rms, 0.005, 0.0015) << t.what << ", seed " << seed;
    }
  }
}

// The linear scan of the automatic split against fitting every split anew.
TEST(FitResponseCurves, AutoChoosesTheSplitWithTheLeastSquaredError) {
  for (const TrueAnimal& t : kAnimals) {
    // Strong noise, so that neighbouring splits differ little.
    const std::vector<PlaybackPoint> points = NoisyPoints(t, 7, 60, 0.05);
    std::vector<double> phases;
    for (const PlaybackPoint& p : points) phases.push_back(p.phase);
    std::sort(phases.begin(), phases.end());
    double bestD = -1, bestSse = INFINITY;
    for (size_t k = 3; k + 4 < phases.size(); ++k) {
      const double d = *AnimalFileReal((phases[k] + phases[k + 1]) / 2);
      const ResponseFit fit = FitResponseCurves(points, d);
      const double sse = fit.rms * fit.rms * static_cast<double>(points.size());
      if (sse < bestSse) bestSse = sse, bestD = d;
    }
    const ResponseFit fit = FitResponseCurvesAuto(points);
    EXPECT_EQ(fit.discontinuity, bestD) << t.what;
    EXPECT_NEAR(fit.rms * fit.rms * static_cast<double>(points.size()), bestSse, 1e-12) << t.what;
  }
}

// Least squares leaves residuals orthogonal to every column of each side's Vandermonde matrix.
TEST(FitResponseCurves, ResidualsAreOrthogonalToTheCubicsAndRateTheFit) {
  const std::vector<PlaybackPoint> points = NoisyPoints(kAnimals[1], 11, 80, 0.02);
  const ResponseFit fit = FitResponseCurves(points, 0.4995);
  ASSERT_EQ(fit.residuals.size(), points.size());
  for (const bool before : {true, false}) {
    std::array<double, 4> dot{};
    double sse = 0, sum = 0;
    int rows = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      if ((points[i].phase <= fit.discontinuity) != before) continue;
      const double r = fit.residuals[i];
      for (int k = 0; k < 4; ++k) dot[static_cast<size_t>(k)] += r * std::pow(points[i].phase, k);
      sse += r * r;
      sum += points[i].cycle - 1;
      ++rows;
    }
    double sst = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      if ((points[i].phase <= fit.discontinuity) != before) continue;
      sst += std::pow(points[i].cycle - 1 - sum / rows, 2);
    }
    const CurveFit& side = before ? fit.before : fit.after;
    for (const double v : dot) EXPECT_NEAR(v, 0.0, 1e-9) << (before ? "before" : "after");
    EXPECT_EQ(side.rows, rows);
    EXPECT_NEAR(side.rms, std::sqrt(sse / rows), 1e-15);
    ASSERT_TRUE(side.rSquared.has_value());
    EXPECT_NEAR(*side.rSquared, 1 - sse / sst, 1e-12);
  }
  double all = 0;
  for (const double r : fit.residuals) all += r * r;
  EXPECT_NEAR(fit.rms, std::sqrt(all / static_cast<double>(points.size())), 1e-15);
}

TEST(FitResponseCurves, ListsRowsFarOffTheCurveAsOutliersAndKeepsThem) {
  std::vector<PlaybackPoint> points = NoisyPoints(kAnimals[0], 5, 100, 0.005);
  points[17].cycle += 0.2;
  points[63].cycle -= 0.15;
  const ResponseFit fit = FitResponseCurvesAuto(points);
  EXPECT_EQ(fit.outliers, (std::vector<size_t>{17, 63}));
  for (const size_t i : fit.outliers) {
    EXPECT_GT(std::fabs(fit.residuals[i]), kOutlierFactor * fit.rms);
  }
  EXPECT_EQ(fit.before.rows + fit.after.rows, 100);  // nothing removed
}

// Residuals of an exact fit are rounding noise, of which some lie beyond three times their
// own RMS in a few of these layouts.
TEST(FitResponseCurves, ExactFitFlagsNoRoundingNoise) {
  for (const TrueAnimal& t : kAnimals) {
    for (int count = 20; count <= 400; count += 7) {
      for (int layout = 1; layout <= 5; ++layout) {
        EXPECT_TRUE(FitResponseCurvesAuto(ExactPoints(t, count, layout)).outliers.empty())
            << t.what << ", " << count << " rows, layout " << layout;
      }
    }
  }
}

TEST(FitResponseCurves, ARowAtTheDiscontinuityBelongsBeforeIt) {
  std::vector<PlaybackPoint> points = ExactPoints(kAnimals[2], 30);
  points.push_back({0.25, 1.0 + TrueDelta(kAnimals[2], 0.25)});
  const ResponseFit below = FitResponseCurves(points, 0.25);
  const ResponseFit above = FitResponseCurves(points, 0.2499);
  EXPECT_EQ(below.before.rows, above.before.rows + 1);
}

TEST(FitResponseCurves, MeasuredDeltasThatDoNotVaryHaveNoRSquared) {
  std::vector<PlaybackPoint> points;
  for (int k = 0; k < 6; ++k) points.push_back({0.05 + 0.05 * k, 1.1});
  for (int k = 0; k < 6; ++k) points.push_back({0.6 + 0.05 * k, 0.8 + 0.1 * k * k});
  const ResponseFit fit = FitResponseCurves(points, 0.5);
  EXPECT_FALSE(fit.before.rSquared.has_value());
  EXPECT_TRUE(fit.after.rSquared.has_value());
  EXPECT_NEAR(fit.before.coefficients[0], 0.1, 1e-12);
}

struct RefusedCase {
  const char* what;
  std::vector<double> phases;
  double d;  // < 0: auto
  const char* message;
};

TEST(FitResponseCurves, RefusesSidesThatDoNotFixACubic) {
  const RefusedCase cases[] = {
      {"three rows before d",
       {0.1, 0.2, 0.3, 0.6, 0.7, 0.8, 0.9},
       0.5,
       "3 rows lie at phases up to the discontinuity 0.5; a cubic needs rows at four different "
       "phases"},
      {"no rows after d",
       {0.1, 0.2, 0.3, 0.4},
       1.0,
       "0 rows lie at phases after the discontinuity 1; a cubic needs rows at four different "
       "phases"},
      {"all rows before d at one phase",
       {0.2, 0.2, 0.2, 0.2, 0.2, 0.6, 0.7, 0.8, 0.9},
       0.5,
       "the 5 rows at phases up to the discontinuity 0.5 lie at only 1 phase; a cubic needs four"},
      {"rows after d at three phases",
       {0.1, 0.2, 0.3, 0.4, 0.6, 0.6, 0.7, 0.7, 0.8},
       0.5,
       "the 5 rows at phases after the discontinuity 0.5 lie at only 3 different phases; a cubic "
       "needs four"},
      {"seven phases for auto",
       {0.1, 0.2, 0.3, 0.4, 0.6, 0.7, 0.8, 0.8, 0.8},
       -1,
       "no split leaves rows at four different phases on each side (the rows lie at 7 different "
       "phases, eight are needed)"},
      {"no rows for auto",
       {},
       -1,
       "no split leaves rows at four different phases on each side (the rows lie at 0 different "
       "phases, eight are needed)"},
  };
  for (const RefusedCase& c : cases) {
    std::vector<PlaybackPoint> points;
    for (const double phi : c.phases) points.push_back({phi, 1.0 + 0.1 * phi});
    try {
      if (c.d < 0) {
        FitResponseCurvesAuto(points);
      } else {
        FitResponseCurves(points, c.d);
      }
      ADD_FAILURE() << c.what << ": no error";
    } catch (const FitError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
}

TEST(FitResponseCurves, AutoNeedsFourPhasesOnEachSideNotJustFourRows) {
  // Eight phases: the one split leaves four on each side, however many rows there are.
  std::vector<PlaybackPoint> points;
  for (const double phi : {0.1, 0.1, 0.2, 0.3, 0.4, 0.4, 0.6, 0.7, 0.8, 0.9, 0.9}) {
    points.push_back({phi, 1.0 + TrueDelta(kAnimals[0], phi)});
  }
  const ResponseFit fit = FitResponseCurvesAuto(points);
  EXPECT_EQ(fit.discontinuity, *AnimalFileReal(0.5));
  EXPECT_EQ(fit.before.rows, 6);
  EXPECT_EQ(fit.after.rows, 5);
}

// Four different phases that differ only in their last bits fix no cubic in floating point.
TEST(FitResponseCurves, RefusesPhasesTooCloseTogetherToFixACubic) {
  std::vector<PlaybackPoint> points;
  for (const double phi : {0.1, 0.2, 0.3, 0.4}) points.push_back({phi, 1.1});
  double phi = 0.7;
  for (int k = 0; k < 4; ++k, phi = std::nextafter(phi, 1.0)) points.push_back({phi, 0.9});
  const std::string message =
      "the rows at phases after the discontinuity 0.5 lie too close together to fix a cubic";
  try {
    FitResponseCurves(points, 0.5);
    ADD_FAILURE() << "no error";
  } catch (const FitError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
  // The one split of these eight phases is the same, and so is the reason.
  try {
    FitResponseCurvesAuto(points);
    ADD_FAILURE() << "no error";
  } catch (const FitError& e) {
    EXPECT_NE(std::string(e.what()).find("lie too close together to fix a cubic"),
              std::string::npos)
        << e.what();
  }
}

// Cycles far beyond any animal's give coefficients the animal file cannot hold; the
// automatic split says so at once instead of trying every other split.
TEST(FitResponseCurves, RefusesCoefficientsBeyondTheAnimalFilesReals) {
  std::vector<PlaybackPoint> points = ExactPoints(kAnimals[0], 2000);
  points[5].cycle = 1e300;
  for (const bool automatic : {false, true}) {
    try {
      automatic ? FitResponseCurvesAuto(points) : FitResponseCurves(points, 0.577);
      ADD_FAILURE() << "no error";
    } catch (const FitError& e) {
      EXPECT_NE(std::string(e.what()).find("does not fit the animal file's 6-byte real"),
                std::string::npos)
          << e.what();
    }
  }
}

TEST(FitResponseCurves, RefusesADiscontinuityOutsideTheCycleAndPointsThatAreNotNumbers) {
  const std::vector<PlaybackPoint> points = ExactPoints(kAnimals[0], 20);
  EXPECT_THROW(FitResponseCurves(points, -0.1), std::invalid_argument);
  EXPECT_THROW(FitResponseCurves(points, 1.01), std::invalid_argument);
  EXPECT_THROW(FitResponseCurves(points, NAN), std::invalid_argument);
  std::vector<PlaybackPoint> bad = points;
  bad[3].cycle = INFINITY;
  EXPECT_THROW(FitResponseCurvesAuto(bad), std::invalid_argument);
}

struct ModelCase {
  const char* what;
  double phi;
  double want;
};

TEST(ModelResponse, ClampsAsTheResponseTableDoes) {
  // Up to d = 0.5 the a-cubic is 0.3 - phi (a delay until 0.3, an advance later); after d the
  // b-cubic is phi - 0.9 (an advance until 0.9, a delay later).
  const AnimalRecord animal = Record(0.5, {0.3, -1.0, 0, 0}, {-0.9, 1.0, 0, 0});
  const ModelCase cases[] = {
      {"delay above the phase is cut to the phase", 0.1, 0.1},
      {"delay below the phase", 0.2, 0.1},
      {"no advance before d", 0.4, 0.0},
      {"at d the a-cubic, clamped at 0", 0.5, 0.0},
      {"advance after d", 0.6, -0.3},
      {"no delay after d", 0.95, 0.0},
  };
  for (const ModelCase& c : cases) {
    EXPECT_NEAR(ModelResponse(animal, c.phi), c.want, 1e-15) << c.what;
  }
  // An advance beyond the stimulus is a call at once: delta = phi - 1.
  const AnimalRecord strong = Record(0.2, {0, 0, 0, 0}, {-2.0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(ModelResponse(strong, 0.7), 0.7 - 1.0);
  // At d itself the a-cubic holds.
  const AnimalRecord jump = Record(0.5, {0.4, 0, 0, 0}, {-0.2, 0, 0, 0});
  EXPECT_DOUBLE_EQ(ModelResponse(jump, 0.5), 0.4);
  EXPECT_DOUBLE_EQ(ModelResponse(jump, 0.5000001), -0.2);
}

}  // namespace
}  // namespace chorvox
