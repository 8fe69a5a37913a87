// SPDX-License-Identifier: MIT
#pragma once
// The uncertainty of a fit from refits of resampled rows (drawn with replacement, as many as
// the fit had): the interval of d, the standard errors of the coefficients and a band of the
// stored response. Every resample draws its rows from a seed of its own, so the results do
// not depend on how many threads share the work.
#include <array>
#include <cstdint>
#include <vector>

#include "fitting/model_search.h"

namespace chorvox {

struct BootstrapResult {
  int resamples = 0;  // that gave a fit
  int failed = 0;     // whose rows supported no fit of the model's orders
  double discontinuityLow = 0, discontinuityHigh = 0;   // the 95 % interval of d
  std::array<double, 4> errorsBefore{}, errorsAfter{};  // standard errors of the coefficients
  // The 95 % band of the stored response at phases s / 200.
  std::vector<double> phase, lower, upper;
};

// `model` is the fit of `rows` under `modelSpec`. The resamples look for d near its d (a given d,
// or d = 0 or 1, stays); the band comes from their fits of the highest orders their phases
// support, the errors of the coefficients from their fits of the model's own orders.
BootstrapResult Bootstrap(const FitRows& rows, const FittedModel& model, const ModelSpec& modelSpec,
                          int count, uint64_t seed, unsigned jobs);

}  // namespace chorvox
