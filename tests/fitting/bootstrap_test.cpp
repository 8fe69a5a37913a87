// SPDX-License-Identifier: MIT
// The uncertainty of a fit from resampled rows, through the fit that uses it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fitting/response_fit.h"
#include "support/playbacks.h"

namespace chorvox {
namespace {

using testing::KnownAnimal;
using testing::KnownAnimals;
using testing::NoisyPlaybacks;

// Sets just the three fields these tests vary; every other option keeps the value a default
// FitOptions gives it.
FitOptions Resampled(int count, uint64_t seed, unsigned jobs) {
  FitOptions options;
  options.bootstrap = count;
  options.seed = seed;
  options.jobs = jobs;
  return options;
}

// One seed per resample: the same results on one thread as on several.
TEST(Bootstrap, GivesTheSameResultsOnAnyNumberOfThreads) {
  const std::vector<PlaybackPoint> points = NoisyPlaybacks(KnownAnimals()[0], 3, 60, 0.01);
  const ResponseFit one = FitResponse(points, Resampled(40, 7, 1));
  for (const unsigned jobs : {2u, 5u, 0u}) {
    const ResponseFit many = FitResponse(points, Resampled(40, 7, jobs));
    // The comparisons are exact, so a resample's result may depend neither on which thread ran it
    // nor on the order in which resamples finish.
    EXPECT_EQ(many.resamples, one.resamples) << jobs;
    EXPECT_EQ(many.discontinuityInterval, one.discontinuityInterval) << jobs;
    EXPECT_EQ(many.before.standardErrors, one.before.standardErrors) << jobs;
    EXPECT_EQ(many.after.standardErrors, one.after.standardErrors) << jobs;
    // Stops the test here if a band is absent, because the next lines dereference both.
    ASSERT_TRUE(many.band && one.band);
    EXPECT_EQ(many.band->lower, one.band->lower) << jobs;
    EXPECT_EQ(many.band->upper, one.band->upper) << jobs;
  }
  // Another seed draws other rows.
  const ResponseFit other = FitResponse(points, Resampled(40, 8, 1));
  // A single differing phase is enough. This catches a seed that is ignored, which the equalities
  // above would let through.
  EXPECT_NE(other.band->lower, one.band->lower);
}

TEST(Bootstrap, TheBandHoldsTheStoredResponseWithinTheBounds) {
  for (const KnownAnimal& t : KnownAnimals()) {
    const ResponseFit fit = FitResponse(NoisyPlaybacks(t, 4, 80, 0.01), Resampled(60, 1, 0));
    ASSERT_TRUE(fit.band.has_value()) << t.what;
    const ResponseBand& band = *fit.band;
    // The sizes are asserted, not just expected, since the loop below uses one index for all three
    // vectors.
    ASSERT_EQ(band.phase.size(), static_cast<size_t>(kBandPhases));
    ASSERT_EQ(band.lower.size(), band.phase.size());
    ASSERT_EQ(band.upper.size(), band.phase.size());
    // The band is compared with the response of the animal record built from the fit, so the check
    // covers what a stored record gives back.
    const AnimalRecord animal = FittedAnimal(fit, AnimalRecord{});
    double width = 0;
    for (size_t s = 0; s < band.phase.size(); ++s) {
      const double phi = band.phase[s];
      // Exact equality fixes the form of the arithmetic: multiplying by the reciprocal can differ
      // from dividing in the last bit, as 3 * (1.0 / 10) is not 3 / 10.0.
      EXPECT_EQ(phi, static_cast<double>(s) * (1.0 / kBandPhases));
      const double stored = ModelResponse(animal, phi);
      EXPECT_LE(band.lower[s], stored + 1e-12) << t.what << " at " << phi;
      EXPECT_GE(band.upper[s], stored - 1e-12) << t.what << " at " << phi;
      // The limits move with the phase and have no tolerance: at phi = 0.25 the band must lie
      // within -0.75 to 0.25.
      EXPECT_GE(band.lower[s], phi - 1.0) << t.what;
      EXPECT_LE(band.upper[s], phi) << t.what;
      width += band.upper[s] - band.lower[s];
    }
    // A band collapsed onto the stored response would pass every check in the loop. Only the sum
    // is tested, so single phases may have zero width.
    EXPECT_GT(width, 0) << t.what;
    ASSERT_TRUE(fit.discontinuityInterval.has_value()) << t.what;
    EXPECT_LE(fit.discontinuityInterval->first, fit.discontinuity) << t.what;
    EXPECT_GE(fit.discontinuityInterval->second, fit.discontinuity) << t.what;
    ASSERT_TRUE(fit.before.standardErrors.has_value());
    // The bound is inclusive: order 2 checks entries 0, 1 and 2.
    for (int k = 0; k <= fit.before.order; ++k) {
      EXPECT_GT((*fit.before.standardErrors)[static_cast<size_t>(k)], 0) << t.what;
    }
  }
}

TEST(Bootstrap, AGivenDiscontinuityHasNoInterval) {
  FitOptions options = Resampled(30, 1, 0);
  options.discontinuity = 0.5;
  const ResponseFit fit = FitResponse(NoisyPlaybacks(KnownAnimals()[1], 2, 60, 0.01), options);
  // With d fixed the interval is still present but has zero width, unlike the fit without
  // resamples below, where it is absent.
  ASSERT_TRUE(fit.discontinuityInterval.has_value());
  EXPECT_EQ(fit.discontinuityInterval->first, fit.discontinuity);
  EXPECT_EQ(fit.discontinuityInterval->second, fit.discontinuity);
  EXPECT_EQ(fit.resamples, 30);
  // Without resamples there is no band and no error.
  const ResponseFit plain = FitResponse(NoisyPlaybacks(KnownAnimals()[1], 2, 60, 0.01), {});
  EXPECT_EQ(plain.resamples, 0);
  EXPECT_FALSE(plain.band || plain.discontinuityInterval || plain.before.standardErrors);
}

// 60 rows at a noise of 0.01 from known animals, 20 data sets each: the 95 % band holds the
// true stored response at 88 % of the phases or more on average, and the interval of d holds
// the true d in 16 data sets or more.
TEST(Bootstrap, TheBandAndTheIntervalReachTheirCoverage) {
  for (const KnownAnimal& t : KnownAnimals()) {
    double covered = 0;
    int holdsD = 0;
    // Data seeds 1000 to 1019 and resample seeds 1 to 20 are fixed, so each run judges the same 20
    // data sets.
    for (unsigned set = 0; set < 20; ++set) {
      const ResponseFit fit =
          FitResponse(NoisyPlaybacks(t, 1000 + set, 60, 0.01), Resampled(200, set + 1, 0));
      ASSERT_TRUE(fit.band && fit.discontinuityInterval);
      int inside = 0;
      for (size_t s = 0; s < fit.band->phase.size(); ++s) {
        // The truth comes from the known animal, not from the fit, so a biased fit lowers the
        // coverage.
        const double truth = t.Stored(fit.band->phase[s]);
        inside += truth >= fit.band->lower[s] && truth <= fit.band->upper[s];
      }
      covered += inside / static_cast<double>(fit.band->phase.size());
      holdsD += t.d >= fit.discontinuityInterval->first && t.d <= fit.discontinuityInterval->second;
    }
    // The mean is taken per animal, so one poor set can be outweighed: 0.5 once and 0.95 nineteen
    // times gives 0.9275, which passes.
    EXPECT_GE(covered / 20, 0.88) << t.what;
    EXPECT_GE(holdsD, 16) << t.what;
  }
}

}  // namespace
}  // namespace chorvox
