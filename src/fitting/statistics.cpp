// SPDX-License-Identifier: MIT
#include "fitting/statistics.h"

#include <algorithm>
#include <cmath>

namespace chorvox {

// Sorts its own copy of the values and interpolates at position q * (n - 1): for 1, 2, 4, 10 and q
// = 0.5 that is 1.5, giving 3.
double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const size_t k = static_cast<size_t>(std::floor(at));
  if (k + 1 >= values.size()) return values.back();
  return values[k] + (at - static_cast<double>(k)) * (values[k + 1] - values[k]);
}

}  // namespace chorvox
