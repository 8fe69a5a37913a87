// SPDX-License-Identifier: MIT
#include "fitting/model_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fitting/response_fit.h"
#include "support/playbacks.h"

namespace chorvox {
namespace {

using testing::KnownAnimal;
using testing::KnownAnimals;

// These tests drive SearchModel, which chooses a discontinuity and the polynomial orders on both
// sides of it, and DistinctPhases, which counts the phases that can support an order. Playback
// points, generated or written by hand, go through RowsOf, which sorts them by phase and turns
// them into the parallel columns of FitRows. The results are then checked through the best model
// and the list of compared ones. The exhaustive test relies on the sorting, since it cuts the rows
// at an index and takes the two parts as the two sides.
FitRows RowsOf(std::vector<PlaybackPoint> points) {
  std::sort(points.begin(), points.end(),
            [](const PlaybackPoint& a, const PlaybackPoint& b) { return a.phase < b.phase; });
  FitRows rows;
  for (const PlaybackPoint& p : points) {
    rows.phase.push_back(p.phase);
    // The free cycle is 1 here, so a cycle of 1.05 becomes a delay of 0.05 and one of 0.97 an
    // advance of -0.03.
    rows.delta.push_back(p.cycle - 1.0);
    rows.weight.push_back(1.0);
  }
  return rows;
}

struct PhasesCase {
  const char* what;
  std::vector<double> phases;  // sorted
  int want;
};

// Half a step is 0.0025 of phase, and a phase exactly that far from the first of its group opens a
// new one. In the dense run 0.100 takes in 0.101 and 0.102, 0.103 takes in 0.104 and 0.105, and
// 0.106 stands alone, which makes 3. Measuring from neighbour to neighbour would merge the whole
// run into 1.
TEST(DistinctPhases, PhasesCloserThanHalfAStepCountAsOne) {
  const PhasesCase cases[] = {
      {"none", {}, 0},
      {"one row", {0.3}, 1},
      {"repeated phases", {0.3, 0.3, 0.3, 0.6}, 2},
      {"a cluster within a few ms", {0.3, 0.3005, 0.301, 0.3015, 0.6}, 2},
      {"half a step apart", {0.3, 0.3025, 0.305}, 3},
      // Grouped from the first phase of each group, so a dense run still counts.
      {"a dense run", {0.100, 0.101, 0.102, 0.103, 0.104, 0.105, 0.106}, 3},
  };
  for (const PhasesCase& c : cases) EXPECT_EQ(DistinctPhases(c.phases), c.want) << c.what;
}

// Exact responses: d lies midway between the measured phases around the true d, each side is
// the true cubic.
TEST(SearchModel, ExactDataGiveTheTrueDiscontinuityGapAndCubics) {
  for (const KnownAnimal& t : KnownAnimals()) {
    const FitRows rows = RowsOf(testing::ExactPlaybacks(t, 80));
    const ModelSearch search = SearchModel(rows, ModelSpec{});
    const FittedModel& m = search.best;
    EXPECT_TRUE(m.discontinuityFitted) << t.what;
    // A row exactly at d belongs to the side before it, so the lower end of the gap may equal d
    // while the upper end must lie beyond it.
    EXPECT_LE(m.gapLow, t.d) << t.what;
    EXPECT_GT(m.gapHigh, t.d) << t.what;
    // The midpoint passes through AnimalFileReal because the search reports d as the animal file
    // can hold it; without that rounding the exact comparison could fail.
    EXPECT_EQ(m.discontinuity, *AnimalFileReal(m.gapLow + (m.gapHigh - m.gapLow) / 2)) << t.what;
    EXPECT_EQ(m.before.order, 3) << t.what;
    EXPECT_EQ(m.after.order, 3) << t.what;
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(m.before.coefficients[k], t.a[k], 1e-9) << t.what << " a" << k;
      EXPECT_NEAR(m.after.coefficients[k], t.b[k], 1e-9) << t.what << " b" << k;
    }
    // Two cubics have 4 coefficients each, and the fitted discontinuity counts as one more.
    EXPECT_EQ(m.parameters, 9) << t.what;
  }
}

// The criterion's trade: rows on a line need no cubic, rows with curvature do.
TEST(SearchModel, OrdersAreTheFewestTheRowsNeed) {
  // Coefficients run from the constant upwards: the first side is 0.02 + 0.3 phi, which reaches
  // 0.17 at d = 0.5, and the second is -0.4 + 0.3 phi, which starts there at -0.25.
  const KnownAnimal lines{"lines", 0.5, {0.02, 0.3, 0, 0}, {-0.4, 0.3, 0, 0}};
  const ModelSearch search =
      SearchModel(RowsOf(testing::NoisyPlaybacks(lines, 3, 120, 0.005)), ModelSpec{});
  EXPECT_EQ(search.best.before.order, 1);
  EXPECT_EQ(search.best.after.order, 1);
  // The first side is 0.02 + 1.2 phi^2 and the second -0.4 + 0.4 phi^3. The noise is a fifth of
  // that above, so the curvature stands out clearly enough to pay for the extra coefficients.
  const KnownAnimal curved{"curved", 0.5, {0.02, 0.0, 1.2, 0}, {-0.4, 0.0, 0.0, 0.4}};
  const ModelSearch bent =
      SearchModel(RowsOf(testing::NoisyPlaybacks(curved, 3, 120, 0.001)), ModelSpec{});
  EXPECT_GE(bent.best.before.order, 2);
  EXPECT_EQ(bent.best.after.order, 3);
}

// Against every split and every pair of orders fitted one by one, for rows few enough that the
// search looks at every gap.
TEST(SearchModel, FindsTheModelOfTheLeastCriterion) {
  for (const KnownAnimal& t : KnownAnimals()) {
    const FitRows rows = RowsOf(testing::NoisyPlaybacks(t, 17, 50, 0.02));
    const size_t n = rows.size();
    double best = std::numeric_limits<double>::infinity();
    double bestD = -1;
    for (size_t k = 1; k < n; ++k) {
      const double lo = rows.phase[k - 1], hi = rows.phase[k];
      // Each candidate is formed as the search forms its own, midpoint first and rounding second,
      // so that bestD can be compared for equality at the end.
      const double d = *AnimalFileReal(lo + (hi - lo) / 2);
      for (int oa = 1; oa <= 3; ++oa) {
        for (int ob = 1; ob <= 3; ++ob) {
          ModelSpec modelSpec;
          modelSpec.discontinuityGiven = true;
          modelSpec.discontinuity = d;
          modelSpec.orderBefore = oa;
          modelSpec.orderAfter = ob;
          FittedModel m;
          try {
            m = SearchModel(rows, modelSpec).best;
          } catch (const FitError&) {
            continue;  // a side without the phases for these orders
          }
          // The criterion with d counted, as the search counts it.
          const double p = m.parameters + 2.0;
          const double size = static_cast<double>(n);
          // A side needs more distinct phases than its order + 1 coefficients to compete here, so
          // a cubic needs 5. SearchModel with a given d already accepts 4, hence the separate
          // check after a fit that succeeded. The test on size - p - 1 keeps the divisor of the
          // criterion below positive.
          if (size - p - 1 <= 0 || DistinctPhases(std::span(rows.phase).first(k)) <= oa + 1 ||
              DistinctPhases(std::span(rows.phase).subspan(k)) <= ob + 1) {
            continue;
          }
          // This is the Akaike criterion with its small-sample correction. With 50 rows and p = 10
          // the correction is 220 / 39, about 5.6, on top of the plain penalty of 20.
          const double aicc =
              size * std::log(m.sse / size) + 2 * p + 2 * p * (p + 1) / (size - p - 1);
          if (aicc < best) best = aicc, bestD = d;
        }
      }
    }
    const ModelSearch search = SearchModel(rows, ModelSpec{});
    const FittedModel* split = nullptr;
    // The loops above try only splits with rows on both sides, so the one-sided models in the list
    // are passed over; one of them may be the overall best.
    for (const FittedModel& m : search.compared) {
      if (m.discontinuityFitted && (!split || m.aicc < split->aicc)) split = &m;
    }
    ASSERT_NE(split, nullptr) << t.what;
    EXPECT_EQ(split->discontinuity, bestD) << t.what;
    EXPECT_NEAR(split->aicc, best, 1e-6) << t.what;
  }
}

TEST(SearchModel, ComparesTheModelsBestFirstWithAndWithoutADiscontinuity) {
  const ModelSearch search =
      SearchModel(RowsOf(testing::NoisyPlaybacks(KnownAnimals()[0], 5, 60, 0.01)), ModelSpec{});
  ASSERT_FALSE(search.compared.empty());
  EXPECT_EQ(search.compared.front().discontinuity, search.best.discontinuity);
  for (size_t k = 1; k < search.compared.size(); ++k) {
    EXPECT_LE(search.compared[k - 1].aicc, search.compared[k].aicc);
  }
  // A negative d accepts whichever discontinuity was fitted, while 0 and 1 must match exactly.
  // Order 0 stands for a side that is not used.
  const auto has = [&](int before, int after, double d) {
    return std::any_of(search.compared.begin(), search.compared.end(), [&](const FittedModel& m) {
      return m.before.order == before && m.after.order == after &&
             (d < 0 ? m.discontinuityFitted : m.discontinuity == d);
    });
  };
  // Three delay-only, three advance-only and nine two-sided models are looked for, 15 combinations
  // in all.
  for (int o = 1; o <= 3; ++o) {
    EXPECT_TRUE(has(o, 0, 1.0)) << "delay only, order " << o;
    EXPECT_TRUE(has(0, o, 0.0)) << "advance only, order " << o;
    for (int p = 1; p <= 3; ++p) EXPECT_TRUE(has(o, p, -1)) << o << ", " << p;
  }
}

TEST(SearchModel, AnAnimalWithoutADiscontinuityIsFittedByOneSide) {
  const KnownAnimal delays{"delays only", 1.0, {0.01, 0.1, 0.3, -0.2}, {0, 0, 0, 0}};
  const KnownAnimal advances{"advances only", 0.0, {0, 0, 0, 0}, {-0.05, -0.3, 0.35, 0}};
  for (const KnownAnimal& t : {delays, advances}) {
    for (const unsigned seed : {1u, 2u, 3u}) {
      const FittedModel m =
          SearchModel(RowsOf(testing::NoisyPlaybacks(t, seed, 40, 0.01)), ModelSpec{}).best;
      EXPECT_EQ(m.discontinuity, t.d) << t.what << ", seed " << seed;
      EXPECT_FALSE(m.discontinuityFitted) << t.what;
      // With d at 1 no phase lies after it, and with d at 0 only phase 0 itself lies before it, so
      // the side on the far end carries no polynomial.
      const SideSolution& unused = t.d == 1.0 ? m.after : m.before;
      EXPECT_EQ(unused.order, 0) << t.what;
      EXPECT_EQ(unused.coefficients, (std::array<double, 4>{})) << t.what;
    }
  }
}

struct RefusedCase {
  const char* what;
  std::vector<double> phases;
  double d;   // < 0: searched
  int order;  // 0: chosen
  const char* message;
};

// With d given, each side is checked for order + 1 distinct phases, or for the 2 of a straight
// line when the order is free. With d searched, the total is checked instead: at least 3 with free
// orders and 4 with a fixed cubic. The messages are compared in full, so a change of wording or
// number format shows up here.
TEST(SearchModel, RefusesSidesWithTooFewDistinctPhases) {
  const RefusedCase cases[] = {
      {"three phases for a cubic",
       {0.1, 0.2, 0.3, 0.6, 0.7, 0.8, 0.9},
       0.5,
       3,
       "the 3 rows at phases up to the discontinuity 0.5 lie at 3 distinct phases; a "
       "polynomial of order 3 needs 4 (phases closer than 0.0025 count as one)"},
      {"no rows after d",
       {0.1, 0.2, 0.3, 0.4},
       0.9,
       0,
       "no rows lie at phases after the discontinuity 0.9; a polynomial of order 1 needs rows "
       "at 2 distinct phases"},
      {"a cluster is one phase",
       {0.2, 0.2004, 0.2008, 0.2012, 0.2016, 0.6, 0.7, 0.8},
       0.5,
       0,
       "the 5 rows at phases up to the discontinuity 0.5 lie at 1 distinct phase; a polynomial "
       "of order 1 needs 2 (phases closer than 0.0025 count as one)"},
      {"two phases in all",
       {0.2, 0.2, 0.7, 0.7},
       -1,
       0,
       "the rows lie at 2 distinct phases; a fit needs at least 3 (phases closer than 0.0025 "
       "count as one)"},
      {"no rows",
       {},
       -1,
       0,
       "the rows lie at 0 distinct phases; a fit needs at least 3 (phases closer than 0.0025 "
       "count as one)"},
      {"three phases for a fixed cubic",
       {0.1, 0.5, 0.9},
       -1,
       3,
       "the rows lie at 3 distinct phases; a fit needs at least 4 (phases closer than 0.0025 "
       "count as one)"},
  };
  for (const RefusedCase& c : cases) {
    std::vector<PlaybackPoint> points;
    // The cycles follow one straight line in every case, so the cases differ only in their phases
    // and in what the spec fixes.
    for (const double phi : c.phases) points.push_back({phi, 1.0 + 0.1 * phi});
    ModelSpec modelSpec;
    modelSpec.orderBefore = modelSpec.orderAfter = c.order;
    if (c.d >= 0) {
      modelSpec.discontinuityGiven = true;
      modelSpec.discontinuity = c.d;
    }
    try {
      SearchModel(RowsOf(points), modelSpec);
      // This is reached only when the search returned without throwing; otherwise a missing
      // refusal would pass unnoticed.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const FitError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
}

// Rows on clusters of a few ms: the orders stay within what their distinct phases support.
TEST(SearchModel, ClusteredPhasesGetOnlyTheOrdersTheySupport) {
  std::vector<PlaybackPoint> points;
  for (const double centre : {0.15, 0.35, 0.65, 0.85}) {
    for (int k = 0; k < 6; ++k) {
      // Six phases 0.0003 apart span 0.0015, less than the 0.0025 that separates phases, so the 24
      // rows count as only 4 distinct phases.
      const double phi = centre + 0.0003 * k;
      points.push_back({phi, 1.0 + KnownAnimals()[0].Stored(phi) + 0.001 * (k % 3)});
    }
  }
  const FitRows rows = RowsOf(points);
  const FittedModel m = SearchModel(rows, ModelSpec{}).best;
  // Four phases in all: no split leaves a side three, and one side takes fewer coefficients
  // than four.
  EXPECT_FALSE(m.discontinuityFitted);
  // Order 2 has 3 coefficients, the most that 4 distinct phases allow when a side must have more
  // phases than coefficients.
  EXPECT_LE(std::max(m.before.order, m.after.order), 2);
  // The added scatter climbs 0.002 over 0.0006 of phase, a slope above 3 inside a cluster. A curve
  // that followed it, or swung freely between clusters, would show in large coefficients.
  for (const double c : m.before.coefficients) EXPECT_LT(std::fabs(c), 10.0);
  for (const double c : m.after.coefficients) EXPECT_LT(std::fabs(c), 10.0);
}

}  // namespace
}  // namespace chorvox
