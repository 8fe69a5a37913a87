// SPDX-License-Identifier: MIT
// What a batch command costs as a whole, process start included, against the computation it
// runs: `chorvox --help`, and a 1000-step phase sweep of animals 1 and 4 (B from 0.3 to 2.0
// times A) as the whole command (as typed, and on all cores) and as the sweep computation
// alone (on one core, which the command uses for so few columns, and on all).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "computations/sweep_parallel.h"
#include "model/animal_file.h"

extern char** environ;

namespace {

// Runs the program with `args`, standard output to /dev/null; the exit code.
int RunChorvox(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string binary = CHORVOX_BINARY;
  argv.push_back(binary.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, CHORVOX_RUN_DIR);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Command(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    if (RunChorvox(args) != 0) state.SkipWithError("the command failed");
  }
}

// jobs 0: as typed, without --jobs.
std::vector<std::string> SweepCommand(unsigned jobs) {
  std::vector<std::string> args = {"sweep",  "--a",     "1",     "--b", "4",
                                   "--kind", "phase",   "--min", "0.3", "--max",
                                   "2",      "--steps", "1000",  "-o",  "/dev/null"};
  if (jobs > 0) args.insert(args.end(), {"--jobs", std::to_string(jobs)});
  return args;
}

unsigned AllCores() {
  return std::max(1u, std::thread::hardware_concurrency());
}

void BM_Help(benchmark::State& state) {
  Command(state, {"--help"});
}
BENCHMARK(BM_Help)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SweepCommand(benchmark::State& state) {
  Command(state, SweepCommand(state.range(0) == 0 ? 0 : AllCores()));
}
// 0: as typed; 1: with --jobs for all cores.
BENCHMARK(BM_SweepCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sweep in this process: the animals read, the range resolved, the columns computed.
void BM_SweepComputation(benchmark::State& state) {
  using namespace chorvox;
  const unsigned jobs = state.range(0) == 0 ? AllCores() : 1;
  AnimalTable table;
  ReadAnimalFile(std::string(CHORVOX_RUN_DIR) + "/TIERE.DAT", table);
  const AnimalPair animals{table[1], table[4]};
  const SweepPlan plan = PlanSweep(table[1].cycleLength, 0.3, 2.0, 1000);
  std::vector<SweepColumn> columns(size_t{plan.columns} + 1);
  for (auto _ : state) {
    ComputeSweepColumns(animals, plan, SweepKind::kPhase, 0, columns, jobs);
    benchmark::DoNotOptimize(columns.data());
  }
}
// 1: one core; 0: all cores.
BENCHMARK(BM_SweepComputation)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
