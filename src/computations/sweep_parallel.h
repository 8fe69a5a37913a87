// SPDX-License-Identifier: MIT
#pragma once
// A run of sweep columns spread over threads: the batch sweep and its benchmark.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "computations/sweep.h"

namespace chorvox {

// Columns first .. first + columns.size() - 1 into `columns`, on up to `jobs` threads (fewer
// when the system cannot start more). The results are those of ComputeSweepColumn.
void ComputeSweepColumns(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                         uint32_t first, std::span<SweepColumn> columns, unsigned jobs);

// Columns 0..plan.columns computed in runs of at most kColumnsPerRun in `scratch`, each run
// handed to `take` in order as soon as it is done, so that a very long sweep needs bounded
// memory. A scratch kept between sweeps spares each sweep the allocation.
constexpr size_t kColumnsPerRun = 4096;
template <typename Take>
void ForEachSweepRun(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                     unsigned jobs, std::vector<SweepColumn>& scratch, Take&& take) {
  const size_t total = size_t{plan.columns} + 1;
  for (size_t first = 0; first < total; first += kColumnsPerRun) {
    scratch.resize(std::min(kColumnsPerRun, total - first));
    ComputeSweepColumns(animals, plan, kind, static_cast<uint32_t>(first), scratch, jobs);
    take(std::span<const SweepColumn>(scratch));
  }
}

}  // namespace chorvox
