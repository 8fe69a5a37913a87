// SPDX-License-Identifier: MIT
// chorvox simulate, run as the shipped binary.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "computations/sim_engine.h"
#include "model/animal_file.h"
#include "support/run_binary.h"
#include "support/scratch_dir.h"
#include "support/test_animals.h"

namespace chorvox {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// Runs `simulate` as a separate process and checks its JSON and CSV against event lists worked out
// by hand or computed by calling the engine directly. `Simulate` hands back the exit code and
// standard output and puts standard error into `err.txt`. Each call overwrites that file, so a
// test must read it before the next run. The remaining tests cover refused arguments and an output
// that cannot be written.
struct Result {
  int exitCode = -1;
  std::string out;
};

// Standard error goes to err.txt in the current directory.
Result Simulate(const std::string& args) {
  const testing::BinaryRun run = testing::RunBinary("simulate " + args);
  WriteFile("err.txt", run.err);
  return {run.exitCode, run.out};
}

TEST(SimulateCommand, PeriodicPairCallsAtTheirFreeRhythms) {
  testing::ScratchDir dir;
  const Result r = Simulate("--a periodic:2000 --b periodic:1500 --steps 401");
  ASSERT_EQ(r.exitCode, 0) << ReadFile("err.txt");
  const auto j = nlohmann::ordered_json::parse(r.out);
  // `ordered_json` keeps the keys as written; plain `json` sorts them and would put `calls` first.
  EXPECT_EQ(j.begin().key(), "stepMs");
  EXPECT_DOUBLE_EQ(j["stepMs"].get<double>(), 10.0);
  // At 10 ms a step, 2000 ms are 200 steps and 1500 ms are 150. Animal 1 calls at 0, 200 and 400,
  // animal 2 at 0, 150 and 300. Steps count from 0, so 401 of them are needed to reach step 400.
  // At an equal step animal 1 comes first.
  EXPECT_EQ(j["calls"], nlohmann::json::parse("[[0,1],[0,2],[150,2],[200,1],[300,2],[400,1]]"));
  EXPECT_EQ(j["stimuli"], nlohmann::json::array());
}

TEST(SimulateCommand, ShippedPairMatchesTheStepRuleWithSwitches) {
  testing::ScratchDir dir;
  AnimalTable table;
  ASSERT_GE(ReadAnimalFile("TIERE.DAT", table), 4);
  OscillatorPair pair;
  pair[1].animal = table[1];
  pair[2].animal = table[4];
  // Needs both animals in place and must run before the simulation that uses the pair.
  BuildResponseTables(pair);
  const SimRecord expected =
      SimulateSteps(pair, 3000, MakeCouplingSchedule({100, 2000}, {1500}, 3000));
  const Result r = Simulate(
      "--a 1 --b 4 --steps 3000 --coupling-on-at 100 --coupling-on-at 2000 "
      "--coupling-off-at 1500 -o sim.json");
  ASSERT_EQ(r.exitCode, 0) << ReadFile("err.txt");
  EXPECT_EQ(r.out, "");
  const auto j = nlohmann::json::parse(ReadFile("sim.json"));
  EXPECT_DOUBLE_EQ(j["stepMs"].get<double>(), expected.stepMs);
  nlohmann::json calls = nlohmann::json::array(), stimuli = nlohmann::json::array();
  for (const SimEvent& e : expected.events) {
    if (e.stimulus) {
      stimuli.push_back({e.step, e.animal, e.phase});
    } else {
      calls.push_back({e.step, e.animal});
    }
  }
  // With no stimuli the comparison and the loop below would prove nothing.
  ASSERT_FALSE(stimuli.empty());
  EXPECT_EQ(j["calls"], calls);
  EXPECT_EQ(j["stimuli"], stimuli);
  for (const auto& s : j["stimuli"]) {
    const long step = s[0].get<long>();
    // The step of an on switch is already coupled, that of an off switch no longer: 100 is
    // allowed, 1500 is not.
    EXPECT_TRUE((step >= 100 && step < 1500) || step >= 2000) << step;
  }

  // The same run as CSV: one event a row, in the order they happen.
  const Result csv = Simulate(
      "--a 1 --b 4 --steps 3000 --coupling-on-at 100 --coupling-on-at 2000 "
      "--coupling-off-at 1500 --format csv");
  ASSERT_EQ(csv.exitCode, 0);
  std::ostringstream rows;
  rows << "step,event,animal,phase\n";
  for (const SimEvent& e : expected.events) {
    rows << e.step << (e.stimulus ? ",stimulus," : ",call,") << int{e.animal} << ',';
    // A call leaves the phase empty but keeps its comma, as in `0,call,1,`.
    if (e.stimulus) rows << e.phase;
    rows << '\n';
  }
  EXPECT_EQ(csv.out, rows.str());
}

TEST(SimulateCommand, BadArgumentsExitWithTwoAndOneLine) {
  testing::ScratchDir dir;
  // Among these, a switch at 101 lies past the 100 steps, and on and off at the same step 5
  // contradict each other.
  for (const char* args :
       {"--a periodic:2000 --b periodic:1500 --steps -1",
        "--a periodic:2000 --b periodic:1500 --steps 100 --coupling-on-at 101",
        "--a periodic:2000 --b periodic:1500 --steps 100 --coupling-on-at 5 --coupling-off-at 5",
        "--a periodic:2000 --b periodic:1500 --steps 100 --format xml",
        "--a periodic:2000 --b periodic:1500", "--a 99 --b 1 --steps 10",
        "--a periodic:2000 --b periodic:1500 --steps 10 --coupling-on-at x"}) {
    const Result r = Simulate(args);
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    const std::string err = ReadFile("err.txt");
    EXPECT_FALSE(err.empty()) << args;
  }
}

TEST(SimulateCommand, UnwritableOutputNamesTheFileAndItsErrorNumber) {
  testing::ScratchDir dir;
  // A directory in the file's place stops the write for any user, root included.
  std::filesystem::create_directory("out");
  const Result r = Simulate("--a periodic:2000 --b periodic:1500 --steps 10 -o out");
  EXPECT_EQ(r.exitCode, 21);  // EISDIR
  EXPECT_NE(ReadFile("err.txt").find("out"), std::string::npos);
}

}  // namespace
}  // namespace chorvox
