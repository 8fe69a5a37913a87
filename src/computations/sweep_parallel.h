// SPDX-License-Identifier: MIT
#pragma once
// A run of sweep columns spread over threads: the batch sweep and its benchmark.
#include <cstdint>
#include <span>

#include "computations/sweep.h"

namespace chorvox {

// Columns first .. first + columns.size() - 1 into `columns`, on up to `jobs` threads (fewer
// when the system cannot start more). The results are those of ComputeSweepColumn.
void ComputeSweepColumns(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                         uint32_t first, std::span<SweepColumn> columns, unsigned jobs);

}  // namespace chorvox
