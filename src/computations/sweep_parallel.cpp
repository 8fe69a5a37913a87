// SPDX-License-Identifier: MIT
#include "computations/sweep_parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace chorvox {

// Spreads a run of sweep columns over threads that each claim the next index from one shared
// atomic counter, so that every column is computed by exactly one thread and lands in its own
// slot, whatever the order of finishing.
unsigned DefaultSweepJobs(const SweepPlan& plan) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t columns = size_t{plan.columns} + 1;
  return static_cast<unsigned>(std::clamp<size_t>(columns / kColumnsPerDefaultThread, 1, cores));
}

void ComputeSweepColumns(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind,
                         uint32_t first, std::span<SweepColumn> columns, unsigned jobs) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // Each thread needs its own tables, since every column rewrites them.
    SweepWork pair;
    for (size_t i = next.fetch_add(1); i < columns.size(); i = next.fetch_add(1)) {
      ComputeSweepColumn(animals, plan, kind, first + static_cast<uint32_t>(i), pair, columns[i]);
    }
  };
  const size_t threads = std::min<size_t>(jobs, columns.size());
  std::vector<std::thread> pool;
  if (threads > 1) pool.reserve(threads - 1);
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads already started and this one share the columns
    }
  }
  // The calling thread works too, so all columns are done even with jobs at 0 or no thread
  // started.
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace chorvox
