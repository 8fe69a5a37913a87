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

// The threads of a sweep without a number given: one for every kColumnsPerDefaultThread
// columns, up to all cores, since starting threads (on cores that were idle) costs more than a
// short sweep's whole computation.
constexpr size_t kColumnsPerDefaultThread = 1024;
unsigned DefaultSweepJobs(const SweepPlan& plan);

// Columns 0..plan.columns computed in `scratch`, in runs of kColumnsPerThread a thread (at
// most kColumnsPerRun), each run handed to `take` in order as soon as it is done: a sweep's
// memory stays small and is used again (first touches of fresh memory cost as much as a short
// sweep's computation), while each thread still gets plenty of columns. A scratch kept
// between sweeps spares each sweep the allocation.
constexpr size_t kColumnsPerThread = 128;
constexpr size_t kColumnsPerRun = 4096;
template <typename Take>
void ForEachSweepRun(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                     unsigned jobs, std::vector<SweepColumn>& scratch, Take&& take) {
  const size_t total = size_t{plan.columns} + 1;
  const size_t run = std::min(kColumnsPerRun, kColumnsPerThread * std::max(jobs, 1u));
  for (size_t first = 0; first < total; first += run) {
    scratch.resize(std::min(run, total - first));
    ComputeSweepColumns(animals, plan, kind, static_cast<uint32_t>(first), scratch, jobs);
    take(std::span<const SweepColumn>(scratch));
  }
}

}  // namespace chorvox
