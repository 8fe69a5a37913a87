// SPDX-License-Identifier: MIT
#pragma once
// Order statistics of measured values.
#include <utility>
#include <vector>

namespace chorvox {

// The q-quantile (0..1) of values, linear between neighbouring order statistics, so that
// q = 0.5 is the median; 0 for no values.
double Quantile(std::vector<double> values, double q);

inline double Median(std::vector<double> values) {
  return Quantile(std::move(values), 0.5);
}

}  // namespace chorvox
