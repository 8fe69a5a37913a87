// SPDX-License-Identifier: MIT
// The analyze, sweep and range commands run as a user runs them, on the tests' animal file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <bit>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "computations/coupling_iteration.h"
#include "computations/poincare.h"
#include "computations/sweep.h"
#include "model/animal_file.h"
#include "model/range_defaults.h"
#include "support/run_binary.h"
#include "support/scratch_dir.h"
#include "support/test_animals.h"

namespace chorvox {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The tests pass this path to --animals and take their expected records from testing::TestAnimals,
// so both must describe the same animals in the same order.
const std::string kAnimals = testing::TestAnimalFile();

using testing::BinaryRun;
using testing::ReadFile;

// Runs the program with the arguments in a scratch directory.
BinaryRun RunChorvox(const std::vector<std::string>& args) {
  // The directory is a named local so that it lives until the run has returned. An unnamed
  // temporary would be gone before the program started.
  testing::ScratchDir dir(false);
  return testing::RunBinaryArgs(args);
}

// Json is nlohmann::ordered_json, which keeps keys in the order they were read, so comparing this
// list checks the order of the output's keys as well as their names. Plain nlohmann::json would
// sort them.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// The pair is indexed by oscillator number, 1 and 2, not from 0. Both animals must be in place
// before BuildResponseTables, which works on the pair as a whole.
OscillatorPair BuiltPair(const AnimalRecord& a, const AnimalRecord& b) {
  OscillatorPair pair;
  pair[1].animal = a;
  pair[2].animal = b;
  BuildResponseTables(pair);
  return pair;
}

// Copies a JSON array into a vector so that one comparison covers length and elements. get<T>
// converts between number types, so this does not show whether a value was written as an integer;
// an element that is not a number throws.
template <typename T>
std::vector<T> Values(const Json& array) {
  std::vector<T> v;
  for (const auto& x : array) v.push_back(x.get<T>());
  return v;
}

// Stricter than ==: 0.0 and -0.0 differ, and a NaN equals itself if its bits match. For values
// parsed from output it demands enough printed digits to restore the double: 0.1 + 0.2 must appear
// as 0.30000000000000004, since 0.3 parses to other bits.
bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Loads the animal records afresh for each test. animals_ is indexed by the record number given on
// the command line, so "--a 2" corresponds to animals_[2].
class ShippedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    animals_ = testing::TestAnimals(&count_);
    // The tests index records 1 to 4. A fatal failure in SetUp keeps the test body from running on
    // records that were not loaded.
    ASSERT_GE(count_, 4);
  }
  AnimalTable animals_;
  int count_ = 0;
};

// Rebuilds each table in this process from the same records and compares it with the JSON, so a
// difference points to the command or its output, not to a stored expectation that has aged.
TEST_F(ShippedFile, AnalyzeGivesEveryTableOfBothOscillators) {
  const BinaryRun run = RunChorvox({"analyze", "--animals", kAnimals, "--a", "2", "--b", "4"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Json doc = Json::parse(run.out);
  EXPECT_EQ(Keys(doc), std::vector<std::string>{"oscillators"});
  ASSERT_EQ(doc["oscillators"].size(), 2u);
  const OscillatorPair pair = BuiltPair(animals_[2], animals_[4]);
  for (uint8_t i = 1; i <= 2; ++i) {
    // Oscillators are numbered from 1 in the pair but sit from 0 in the JSON array.
    const Json& o = doc["oscillators"][i - 1];
    EXPECT_EQ(Keys(o),
              (std::vector<std::string>{
                  "number", "intensity", "cycleLength", "discontinuity", "prcBefore", "prcAfter",
                  "cycleSteps", "jumpStep", "response", "lastReached", "entropy",
                  "iterationsToEquilibrium", "poincareMap", "cobwebSteps", "cycleDeviation"}));
    const Oscillator& osc = pair[i];
    EXPECT_EQ(o["number"], osc.animal.number);
    EXPECT_EQ(o["intensity"], osc.animal.intensity);
    EXPECT_EQ(o["cycleLength"], osc.animal.cycleLength);
    // The equality above would also hold for 4000.0, as the JSON library compares numbers by
    // value, so the integer type needs a check of its own.
    EXPECT_TRUE(o["cycleLength"].is_number_integer());
    EXPECT_TRUE(SameBits(o["discontinuity"].get<double>(), osc.animal.discontinuity));
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_TRUE(SameBits(o["prcBefore"][k].get<double>(), osc.animal.prcBefore[k]));
      EXPECT_TRUE(SameBits(o["prcAfter"][k].get<double>(), osc.animal.prcAfter[k]));
    }
    EXPECT_EQ(o["cycleSteps"], osc.cycleSteps);
    EXPECT_EQ(o["jumpStep"], osc.jumpStep);
    EXPECT_EQ(Values<uint16_t>(o["response"]),
              std::vector<uint16_t>(osc.response.begin(), osc.response.end()));

    LastReached last;
    EntropyTable entropy;
    int16_t iterations = 0;
    // Fills last, entropy and iterations together. The expectations below depend on iterations, so
    // this call has to come first.
    IterateCouplingMap(pair, i, last, entropy, iterations);
    EXPECT_EQ(Values<uint16_t>(o["lastReached"]), std::vector<uint16_t>(last.begin(), last.end()));
    EXPECT_EQ(o["iterationsToEquilibrium"], iterations);
    // The entropy list has one entry more than there are iterations, and the table counts from 1.
    // With 3 iterations the JSON holds 4 values, matching entropy[1] to entropy[4]. The assertion
    // also keeps the loop below inside the array.
    ASSERT_EQ(o["entropy"].size(), static_cast<size_t>(iterations) + 1);
    for (int n = 1; n <= iterations + 1; ++n) {
      EXPECT_TRUE(SameBits(o["entropy"][n - 1].get<double>(), entropy[n])) << n;
    }
    PoincareMap map;
    BuildPoincareMap(pair, i, map);
    std::vector<int> poincare, cobweb, deviation;
    for (int s = 0; s < osc.cycleSteps; ++s) {
      poincare.push_back(map[s]);
      // A cobweb step is one whose last-reached value is at least the final iteration count and
      // which the map moves elsewhere. With 5 iterations and last[12] = 5, step 12 is listed if
      // map[12] is 14 and left out if map[12] is 12, a fixed point.
      if (last[s] >= iterations && map[s] != s) cobweb.push_back(s);
      // Steps already passed plus steps still to come, less the undisturbed cycle. In a cycle of
      // 100, step 30 with response 75 gives 30 + 75 - 100 = 5, a cycle five steps longer; a
      // response of 70 would give 0.
      deviation.push_back(s + osc.response[s] - osc.cycleSteps);
    }
    EXPECT_EQ(Values<int>(o["poincareMap"]), poincare);
    EXPECT_EQ(Values<int>(o["cobwebSteps"]), cobweb);
    EXPECT_EQ(Values<int>(o["cycleDeviation"]), deviation);
  }
}

TEST_F(ShippedFile, AnalyzePeriodicOscillators) {
  // Both oscillators are periodic, so the command must succeed although the named animal file does
  // not exist in the scratch directory.
  const BinaryRun run = RunChorvox(
      {"analyze", "--animals", "missing.dat", "--a", "periodic:2000", "--b", "periodic:4000"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json doc = Json::parse(run.out);
  const Json& a = doc["oscillators"][0];
  EXPECT_EQ(a["number"], "C");
  EXPECT_EQ(a["cycleSteps"], 100);
  EXPECT_EQ(a["discontinuity"], 1.0);
  // A periodic oscillator is not shifted by a stimulus: the response is just the rest of the
  // cycle, from 100 at step 0 down to 1 at step 99.
  for (int s = 0; s < 100; ++s) EXPECT_EQ(a["response"][s], 100 - s) << s;
  EXPECT_EQ(doc["oscillators"][1]["cycleSteps"], 200);
}

// Column j of a sweep as the diagrams compute it.
SweepColumn Column(const AnimalPair& animals, const SweepPlan& plan, SweepKind kind, uint32_t j) {
  // A fresh working pair for each call, so an expected column cannot depend on the columns
  // computed before it.
  OscillatorPair work;
  SweepColumn col;
  ComputeSweepColumn(animals, plan, kind, j, work, col);
  return col;
}

// Ties the word given to --kind to its enum value and to the oscillator numbers each column must
// list, in that order.
struct KindCase {
  std::string kind;
  SweepKind sweepKind;
  std::vector<int> oscillators;
};

TEST_F(ShippedFile, SweepJsonHasPlanAndEveryColumn) {
  // Unlike OscillatorPair, this pair counts from 0: animals[0] is oscillator A and animals[1] is
  // B.
  const AnimalPair animals{animals_[1], animals_[4]};
  const std::vector<KindCase> kinds = {{"phase", SweepKind::kPhase, {1, 2}},
                                       {"cycle", SweepKind::kCycle, {1, 2}},
                                       {"oscillatorA", SweepKind::kOscillatorA, {1}},
                                       {"oscillatorB", SweepKind::kOscillatorB, {2}}};
  for (const KindCase& k : kinds) {
    const BinaryRun run =
        RunChorvox({"sweep", "--animals", kAnimals, "--a", "1", "--b", "4", "--kind", k.kind,
                    "--min", "0.5", "--max", "1.5", "--steps", "300"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json doc = Json::parse(run.out);
    EXPECT_EQ(Keys(doc), (std::vector<std::string>{"kind", "minFactor", "maxFactor", "steps",
                                                   "cMin", "cMax", "dC", "columns", "data"}));
    // The factors scale the cycle length of A, so the plan is made from animals[0]. The number of
    // columns is taken from the plan, not assumed to equal the 300 steps asked for.
    const SweepPlan plan = PlanSweep(animals[0].cycleLength, 0.5, 1.5, 300);
    EXPECT_EQ(doc["kind"], k.kind);
    EXPECT_EQ(doc["minFactor"], 0.5);
    EXPECT_EQ(doc["maxFactor"], 1.5);
    EXPECT_EQ(doc["steps"], 300);
    EXPECT_EQ(doc["cMin"], plan.cMin);
    EXPECT_EQ(doc["cMax"], plan.cMax);
    EXPECT_EQ(doc["dC"], plan.dC);
    EXPECT_EQ(doc["columns"], plan.columns);
    // Columns run from 0 to plan.columns with both ends included, hence one more entry than
    // plan.columns.
    ASSERT_EQ(doc["data"].size(), size_t{plan.columns} + 1);
    for (uint32_t j = 0; j <= plan.columns; ++j) {
      const Json& c = doc["data"][j];
      ASSERT_EQ(Keys(c), (std::vector<std::string>{"j", "cycleLengthB", "oscillators"}));
      EXPECT_EQ(c["j"], j);
      // B's cycle length grows linearly with the column: with cMin 1000 and dC 10, column 3 has
      // 1000 + 10 * 3 = 1030.
      EXPECT_EQ(c["cycleLengthB"], plan.cMin + plan.dC * j);
      ASSERT_EQ(c["oscillators"].size(), k.oscillators.size());
      const SweepColumn expected = Column(animals, plan, k.sweepKind, j);
      for (size_t i = 0; i < k.oscillators.size(); ++i) {
        const Json& o = c["oscillators"][i];
        ASSERT_EQ(Keys(o),
                  (std::vector<std::string>{"oscillator", "cycleSteps", "iterationsToEquilibrium",
                                            "equilibriumSteps", "cycleDeviation"}));
        // Results are packed from index 0 whatever the oscillator's number. For the kind
        // "oscillatorB" the only entry is at index 0 and carries number 2.
        const ColumnOscillator& e = expected.oscillators[i];
        EXPECT_EQ(o["oscillator"], k.oscillators[i]);
        EXPECT_EQ(o["cycleSteps"], e.cycleSteps);
        EXPECT_EQ(o["iterationsToEquilibrium"], e.iterationsToEquilibrium);
        // Only the first count entries of steps and deviation belong to the result, so the
        // comparison stops there.
        EXPECT_EQ(Values<int>(o["equilibriumSteps"]),
                  std::vector<int>(e.steps.begin(), e.steps.begin() + e.count));
        EXPECT_EQ(Values<int>(o["cycleDeviation"]),
                  std::vector<int>(e.deviation.begin(), e.deviation.begin() + e.count));
      }
    }
  }
}

// Splits at every comma and knows no quoting, which is enough for purely numeric rows. A newline
// at the end adds no row, and an empty last cell is dropped: "a,b," gives two cells.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream l(line);
    for (std::string cell; std::getline(l, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(ShippedFile, SweepCsvOneRowPerPoint) {
  const BinaryRun run =
      RunChorvox({"sweep", "--animals", kAnimals, "--a", "3", "--b", "2", "--kind", "cycle",
                  "--min", "0.6", "--max", "1.4", "--steps", "120", "--format", "csv"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = CsvRows(run.out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "j,cycleLengthB,ratio,oscillator,step,phase,deviation,relativeCycle");
  const AnimalPair animals{animals_[3], animals_[2]};
  const SweepPlan plan = PlanSweep(animals[0].cycleLength, 0.6, 1.4, 120);
  // Starts behind the header and runs on through all three loops, so the rows must come ordered by
  // column, then oscillator, then point. A column without points adds no row.
  size_t row = 1;
  for (uint32_t j = 0; j <= plan.columns; ++j) {
    const SweepColumn col = Column(animals, plan, SweepKind::kCycle, j);
    for (size_t i = 0; i < 2; ++i) {
      const ColumnOscillator& o = col.oscillators[i];
      for (size_t k = 0; k < o.count; ++k, ++row) {
        ASSERT_LT(row, rows.size());
        const auto& r = rows[row];
        ASSERT_EQ(r.size(), 8u);
        EXPECT_EQ(std::stoi(r[0]), static_cast<int>(j));
        EXPECT_EQ(std::stoi(r[1]), col.cycleLengthB);
        // The cast comes before the division, which would otherwise be cut to a whole number if
        // both lengths are integers.
        EXPECT_TRUE(SameBits(std::stod(r[2]),
                             static_cast<double>(col.cycleLengthB) / animals[0].cycleLength));
        EXPECT_EQ(std::stoi(r[3]), o.oscillator);
        EXPECT_EQ(std::stoi(r[4]), o.steps[k]);
        EXPECT_TRUE(SameBits(std::stod(r[5]), static_cast<double>(o.steps[k]) / o.cycleSteps));
        EXPECT_EQ(std::stoi(r[6]), o.deviation[k]);
        // The disturbed cycle relative to the undisturbed one: 200 steps with a deviation of -10
        // give 190 / 200 = 0.95.
        EXPECT_TRUE(SameBits(std::stod(r[7]),
                             static_cast<double>(o.cycleSteps + o.deviation[k]) / o.cycleSteps));
      }
    }
  }
  // The assertion in the loop catches missing rows; this one catches surplus rows at the end.
  EXPECT_EQ(row, rows.size());
}

TEST_F(ShippedFile, SweepOutputIndependentOfJobs) {
  for (const std::string format : {"json", "csv"}) {
    // The list ends with --jobs on purpose: each copy below appends its own value for it.
    const std::vector<std::string> base = {
        "sweep", "--animals", kAnimals, "--a",     "2",    "--b",      "periodic", "--min",
        "0.3",   "--max",     "2",      "--steps", "1000", "--format", format,     "--jobs"};
    auto one = base, eight = base;
    one.push_back("1");
    eight.push_back("8");
    const BinaryRun a = RunChorvox(one), b = RunChorvox(eight);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    // Two empty or very short outputs would also be equal, so the comparison below needs output of
    // some size to mean anything.
    EXPECT_GT(a.out.size(), 1000u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long outputs.
    EXPECT_TRUE(a.out == b.out) << format;
  }
}

TEST_F(ShippedFile, SweepWithoutRangeTakesDialogDefaults) {
  const RangeDefaults d = ComputeRangeDefaults(animals_[1], animals_[3]);
  char min[16], max[16];
  // The sweep uses its default factors rounded to two decimals, so the expected value goes through
  // the same text: 0.678 becomes "0.68" and then the double nearest to 0.68. The range command, by
  // contrast, gives the unrounded values.
  std::snprintf(min, sizeof min, "%.2f", d.minFactor);
  std::snprintf(max, sizeof max, "%.2f", d.maxFactor);
  const BinaryRun run = RunChorvox({"sweep", "--animals", kAnimals, "--a", "1", "--b", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json doc = Json::parse(run.out);
  EXPECT_EQ(doc["kind"], "phase");
  EXPECT_EQ(doc["minFactor"], std::stod(min));
  EXPECT_EQ(doc["maxFactor"], std::stod(max));
  EXPECT_EQ(doc["steps"], 200);
}

TEST_F(ShippedFile, RangeGivesDefaults) {
  for (const std::string b : {"3", "periodic", "periodic:1234"}) {
    const BinaryRun run = RunChorvox({"range", "--animals", kAnimals, "--a", "2", "--b", b});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json doc = Json::parse(run.out);
    EXPECT_EQ(Keys(doc), (std::vector<std::string>{"minFactor", "maxFactor", "steps"}));
    const RangeDefaults d =
        ComputeRangeDefaults(animals_[2], b == "3" ? animals_[3] : PeriodicAnimal(0));
    EXPECT_TRUE(SameBits(doc["minFactor"].get<double>(), d.minFactor)) << b;
    EXPECT_TRUE(SameBits(doc["maxFactor"].get<double>(), d.maxFactor)) << b;
    EXPECT_EQ(doc["steps"], 200);
    if (b != "3") {
      EXPECT_EQ(doc["maxFactor"], 2.0);
    }
  }
}

TEST_F(ShippedFile, OutputFileHoldsWhatStandardOutputWould) {
  // RunChorvox makes a scratch directory of its own for each run. The output goes into this one,
  // which lasts until the file has been read.
  testing::ScratchDir dir(false);
  const std::string path = (dir.path() / "range.json").string();
  const BinaryRun toFile =
      RunChorvox({"range", "--animals", kAnimals, "--a", "1", "--b", "2", "-o", path});
  const BinaryRun toOut = RunChorvox({"range", "--animals", kAnimals, "--a", "1", "--b", "2"});
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(ReadFile(path), toOut.out);
  // No partial file may stay beside the finished one.
  EXPECT_FALSE(fs::exists(path + ".part"));
}

struct BadCase {
  std::vector<std::string> args;
  std::string mentions;  // a word the one-line message must hold
};

TEST_F(ShippedFile, BadArgumentsGiveOneLineAndExitTwo) {
  const std::vector<std::string> pair = {"--animals", kAnimals, "--a", "1", "--b", "2"};
  // Puts the extra arguments behind a complete, valid sweep call, so that they alone can be the
  // reason for the refusal.
  const auto sweep = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"sweep"};
    args.insert(args.end(), pair.begin(), pair.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  // Several values lie just outside limits that other tests show to be accepted: steps 1 and
  // 100000, factors 0.3 and 2. Equal factors are refused as well as reversed ones, and "nan" needs
  // its own case because it compares false with any limit. A bare "periodic" is refused for
  // analyze, though sweep and range take it for B.
  const std::vector<BadCase> cases = {
      {sweep({"--steps", "0"}), "--steps"},
      {sweep({"--steps", "100001"}), "--steps"},
      {sweep({"--steps", "12x"}), "--steps"},
      {sweep({"--steps", "-5"}), "--steps"},
      {sweep({"--min", "0.29", "--max", "1"}), "--min"},
      {sweep({"--min", "0.5", "--max", "2.01"}), "--max"},
      {sweep({"--min", "1.2", "--max", "1.2"}), "--min"},
      {sweep({"--min", "1.5", "--max", "1.2"}), "--min"},
      {sweep({"--min", "abc", "--max", "1.2"}), "--min"},
      {sweep({"--min", "nan", "--max", "1.2"}), "--min"},
      {sweep({"--kind", "phases"}), "--kind"},
      {sweep({"--format", "xml"}), "--format"},
      {sweep({"--jobs", "0"}), "--jobs"},
      {{"analyze", "--animals", kAnimals, "--a", "999", "--b", "2"}, "999"},
      {{"analyze", "--animals", kAnimals, "--a", "0", "--b", "2"}, "record"},
      {{"analyze", "--animals", kAnimals, "--a", "one", "--b", "2"}, "--a"},
      {{"analyze", "--animals", kAnimals, "--a", "1", "--b", "periodic"}, "--b"},
      {{"analyze", "--animals", kAnimals, "--a", "1", "--b", "periodic:0"}, "--b"},
      {{"analyze", "--animals", kAnimals, "--a", "1", "--b", "periodic:32768"}, "--b"},
      {{"analyze", "--animals", kAnimals, "--a", "1", "--b", "periodic:1e3"}, "--b"},
      {{"analyze", "--animals", kAnimals, "--b", "2"}, "--a"},
      {{"range", "--animals", kAnimals, "--a", "1"}, "--b"},
  };
  for (const BadCase& c : cases) {
    const BinaryRun run = RunChorvox(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(run.exitCode, 2) << joined;
    EXPECT_EQ(run.out, "") << joined;
    // Needed before the next check: for an empty string find gives npos and size() - 1 wraps round
    // to the same value, so the two would compare equal.
    ASSERT_FALSE(run.err.empty()) << joined;
    // The first newline must be the last character, which means exactly one line, properly ended.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << joined << run.err;
    // Exit code 2 is also what a missing file gives (ENOENT), so the word in the message is what
    // ties the failure to the argument at fault.
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << joined << run.err;
  }
}

TEST(AnalyzeCommands, LimitsOfStepsAreAccepted) {
  for (const std::string steps : {"1", "100000"}) {
    // The smallest and largest step counts allowed; 0 and 100001 are refused in the test above.
    // Both oscillators are periodic, so no animal file is named.
    const BinaryRun run = RunChorvox({"sweep", "--a", "periodic:2000", "--b", "periodic", "--min",
                                      "0.5", "--max", "1.5", "--steps", steps, "--format", "csv"});
    EXPECT_EQ(run.exitCode, 0) << steps << run.err;
  }
}

TEST(AnalyzeCommands, FileErrorsEndWithTheirErrorNumber) {
  const BinaryRun missing =
      RunChorvox({"analyze", "--animals", "/nonexistent/TIERE.DAT", "--a", "1", "--b", "2"});
  // For file errors the exit code is the errno value itself, and the message repeats it in
  // brackets.
  EXPECT_EQ(missing.exitCode, ENOENT);
  EXPECT_EQ(missing.err, "chorvox: /nonexistent/TIERE.DAT: No such file or directory (error 2)\n");
  // /etc/passwd is a regular file, so a path below it fails with ENOTDIR whatever rights the user
  // running the test has.
  const BinaryRun unwritable = RunChorvox(
      {"range", "--a", "periodic:2000", "--b", "periodic", "-o", "/etc/passwd/range.json"});
  EXPECT_EQ(unwritable.exitCode, ENOTDIR);
  EXPECT_EQ(unwritable.err, "chorvox: /etc/passwd/range.json: Not a directory (error 20)\n");
  EXPECT_EQ(unwritable.out, "");
}

// Animals the model cannot compute with are refused before any table is built.
TEST(AnalyzeCommands, RefusesAnimalsTheModelCannotUse) {
  testing::ScratchDir dir(false);
  // Records lie back to back without a header: record n starts at (n - 1) * kAnimalRecordBytes.
  std::vector<uint8_t> bytes(3 * kAnimalRecordBytes);
  AnimalRecord ok{"1", "60", 4000, 0.5, {0.1, 0.0, 0.0, 0.0}, {-0.1, 0.0, 0.0, 0.0}};
  AnimalRecord zero = ok, tiny = ok;
  // Record 2 has no cycle at all, while record 3 has a positive one shorter than a single step,
  // which a check for zero alone would let through.
  zero.cycleLength = 0;
  tiny.cycleLength = 9;  // 0.45 steps of 4000 ms
  EncodeAnimalRecord(ok, bytes.data());
  EncodeAnimalRecord(zero, bytes.data() + kAnimalRecordBytes);
  EncodeAnimalRecord(tiny, bytes.data() + 2 * kAnimalRecordBytes);
  const std::string path = (dir.path() / "odd.dat").string();
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before the program opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  for (const std::string b : {"2", "3"}) {
    const BinaryRun run = RunChorvox({"analyze", "--animals", path, "--a", "1", "--b", b});
    EXPECT_EQ(run.exitCode, 2) << b;
    EXPECT_EQ(run.out, "") << b;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  // The unusable animal now stands as A, whose cycle length the sweep's range is scaled from; it
  // must be refused in that place too.
  const BinaryRun sweep = RunChorvox(
      {"sweep", "--animals", path, "--a", "2", "--b", "periodic", "--min", "0.5", "--max", "1"});
  EXPECT_EQ(sweep.exitCode, 2) << sweep.err;
}

TEST(AnalyzeCommands, TextsComeOutAsUtf8) {
  testing::ScratchDir dir(false);
  std::vector<uint8_t> bytes(2 * kAnimalRecordBytes);
  // The bytes are code page 437, where 0x8E is Ä and 0xE1 is ß. The literal is split because a hex
  // escape takes in every hex digit that follows: "\x8E1" would be read as one escape too large
  // for a char.
  const AnimalRecord a{
      "\x8E"
      "1",
      "\xE1",
      3000,
      0.5,
      {0.1, 0.0, 0.0, 0.0},
      {-0.1, 0.0, 0.0, 0.0}};
  const AnimalRecord b{"7", "60", 2000, 0.4, {0.0, 0.2, 0.0, 0.0}, {-0.2, 0.0, 0.0, 0.0}};
  EncodeAnimalRecord(a, bytes.data());
  EncodeAnimalRecord(b, bytes.data() + kAnimalRecordBytes);
  const std::string path = (dir.path() / "cp437.dat").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const BinaryRun run = RunChorvox({"analyze", "--animals", path, "--a", "1", "--b", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json doc = Json::parse(run.out);
  EXPECT_EQ(doc["oscillators"][0]["number"], "\u00C41");    // Ä1
  EXPECT_EQ(doc["oscillators"][0]["intensity"], "\u00DF");  // ß
  // Plain ASCII text must pass through the conversion unchanged.
  EXPECT_EQ(doc["oscillators"][1]["number"], "7");
}

}  // namespace
}  // namespace chorvox
