// SPDX-License-Identifier: MIT
#pragma once
// The choice of a response model for a set of rows: the discontinuity d and the order of each
// side's polynomial, by the corrected Akaike criterion (AICc) of the stored response's
// squared error. d is looked for among about 200 candidates over the cycle, then among every
// gap between neighbouring measured phases near the best ones, and reported at the middle of
// its gap; d = 0 (advance only) and d = 1 (delay only) are models of one side.
#include <cstddef>
#include <span>
#include <vector>

#include "fitting/side_fit.h"

namespace chorvox {

// Phases closer than half a phase step of the model to the first phase of a group count as
// one phase: they cannot tell a polynomial's turns apart.
constexpr double kPhaseResolution = 0.5 / 200;

// The rows of a fit, sorted by phase; delta = cycle - 1.
struct FitRows {
  std::vector<double> phase, delta, weight;
  size_t size() const { return phase.size(); }
};

// The number of distinct phases of sorted phases, groups closer than kPhaseResolution as one.
int DistinctPhases(std::span<const double> sortedPhases);

struct ModelSpec {
  bool discontinuityGiven = false;
  double discontinuity = 0;  // when given: as the animal file holds it
  // Searched: the candidates for d within [searchLow, searchHigh], and d = 0 and d = 1.
  double searchLow = 0, searchHigh = 1;
  bool withoutDiscontinuity = true;
  // 0: each side's order chosen among those its phases support; 1..3: that order.
  int orderBefore = 0, orderAfter = 0;
  // A chosen order is the highest the side's phases support, not the criterion's.
  bool highestOrders = false;
};

struct FittedModel {
  double discontinuity = 0;
  bool discontinuityFitted = false;  // a split between measured phases, not 0, 1 or given
  size_t split = 0;                  // rows [0, split) lie at phases <= d
  double gapLow = 0, gapHigh = 0;    // the measured phases around d (d itself when not fitted)
  SideSolution before, after;        // order 0: the side holds no polynomial
  double sse = 0;
  int parameters = 0;  // the coefficients, and d when it is fitted
  double aicc = 0;     // infinite when the rows are too few for the parameters
};

struct ModelSearch {
  FittedModel best;
  // The best model of each pair of orders that was tried, the best first.
  std::vector<FittedModel> compared;
};

// Throws FitError when the rows support no model (too few distinct phases on a side of a
// given d, or overall).
ModelSearch SearchModel(const FitRows& rows, const ModelSpec& modelSpec);

// The stored response of a model (unrounded) at phi.
double ModelStoredResponse(const FittedModel& m, double phi);

}  // namespace chorvox
