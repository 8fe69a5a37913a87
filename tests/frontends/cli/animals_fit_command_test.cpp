// SPDX-License-Identifier: MIT
// chorvox animals fit run as a user runs it: from a playback table to an animal row that
// imports and analyses as it says, with its quality, its picture and its refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/animal_csv.h"
#include "model/oscillator.h"
#include "support/figure_check.h"
#include "support/golden.h"
#include "support/run_binary.h"
#include "support/scratch_dir.h"

namespace chorvox {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using testing::BinaryRun;
using testing::Coverage;
using testing::FigureText;
using testing::ReadFile;
using testing::RunBinaryArgs;
using testing::WriteFile;

// Ends in its newline, so its size is the exact offset at which the animal row starts in the
// program's output.
const std::string kAnimalHeader =
    "number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3\n";

// The true animal of the generated tables: a delay up to 0.5, an advance after it that
// never brings the next call before the stimulus (b = -(1 - phi)(0.4 - 0.05 phi)).
constexpr double kD = 0.5;
constexpr std::array<double, 4> kA{0.01, 0.2, 0.1, -0.05};
// The cubic term is 0, so a fit that chooses its own order should settle on 2 on this side and on
// 3 before the discontinuity.
constexpr std::array<double, 4> kB{-0.4, 0.45, -0.05, 0.0};

// The response as the model stores it: near phase 0 the delay is cut to the phase.
double TrueDelta(double phi) {
  // A phase equal to the discontinuity belongs to the part before it. StoredDelta splits in the
  // same way, and the two must agree.
  const std::array<double, 4>& c = phi <= kD ? kA : kB;
  const double cubic = c[0] + c[1] * phi + c[2] * phi * phi + c[3] * phi * phi * phi;
  // The next call comes at 1 + delta. The lower bound keeps it from preceding the stimulus at phi,
  // and the upper one keeps it within one free cycle after the stimulus. The first of 40 phases is
  // 0.0125, where the cubic gives 0.012516 and is cut to 0.0125.
  return std::clamp(cubic, phi - 1.0, phi);
}

// 17 significant digits bring a double back unchanged, so tests may compare a phase read from the
// program's output with Phase() for exact equality.
std::string Real(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Spreads the phases unevenly but in order. The wobble is at most 0.3 of a step, so neighbours
// stay at least 0.4 / count apart and both ends stay inside 0..1. Even with 80 rows that is 0.005,
// above the 0.0025 under which the fit counts phases as one. Phase(0, 40) is 0.0125.
double Phase(int k, int count) {
  return (k + 0.5 + 0.3 * std::sin(k)) / count;
}

// A phase,cycle table of exact points; `shift` moves chosen rows' cycles off the curve.
std::string PhaseTable(int count, const std::vector<std::pair<int, double>>& shift = {}) {
  // Two lines precede the data and lines count from 1, so row k stands on file line k + 3. The
  // tests below rely on this whenever they name a line.
  std::string text = "# generated\nphase,cycle\n";
  for (int k = 0; k < count; ++k) {
    double cycle = 1.0 + TrueDelta(Phase(k, count));
    // Rows not listed in the shift stay exactly on the curve, so a left-out or outlying row in the
    // result can only be one that was moved.
    for (const auto& [row, by] : shift) cycle += row == k ? by : 0.0;
    text += Real(Phase(k, count)) + "," + Real(cycle) + "\n";
  }
  return text;
}

// A phase,cycle table of 60 playbacks with normal noise of 0.01 cycles.
std::string NoisyPhaseTable(unsigned seed) {
  // The standard fixes the engine's numbers but not how the normal distribution uses them, so the
  // table can differ between standard libraries. Tests built on it compare runs with each other,
  // not with fixed values.
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::string table = "phase,cycle\n";
  for (int k = 0; k < 60; ++k) {
    table += Real(Phase(k, 60)) + "," + Real(1.0 + TrueDelta(Phase(k, 60)) + noise(random)) + "\n";
  }
  return table;
}

// A stimulusMs,nextCallMs table: the unperturbed cycles given, then 40 exact playbacks of an
// animal of `cycleMs`; `end` ends every line.
std::string MsTable(double cycleMs, const std::vector<int>& unperturbed,
                    const std::string& end = "\n") {
  std::string table = "stimulusMs,nextCallMs";
  table += end;
  for (const int ms : unperturbed) {
    // An empty stimulus cell marks an unperturbed cycle: 2000 gives the line ",2000". With n such
    // rows, playback k stands on file line n + k + 2.
    table += ',';
    table += std::to_string(ms);
    table += end;
  }
  for (int k = 0; k < 40; ++k) {
    const double phi = Phase(k, 40);
    // Both columns are scaled by the same cycle, so dividing by it restores the phase and cycle of
    // the exact curve. For 2000 ms the first stimulus comes at 0.0125 * 2000 = 25 ms.
    table += Real(phi * cycleMs) + "," + Real((1 + TrueDelta(phi)) * cycleMs) + end;
  }
  return table;
}

// Reads rows with the program's own table parser, so a row that import would refuse fails the test
// here too.
std::vector<AnimalRecord> Animals(const std::string& csv) {
  return ParseAnimalCsv(csv, "out");
}

// Builds the response table straight from a row with the model's own function, as the reference
// for what analyze prints. The cast holds because a cycle length is at most 32767.
ResponseTable TableOf(const AnimalRecord& animal) {
  Oscillator osc;
  osc.animal = animal;
  BuildResponseTable(osc, static_cast<int16_t>(animal.cycleLength));
  return osc.response;
}

TEST(AnimalsFit, ExactPointsGiveTheAnimalRowInTheImportFormat) {
  testing::ScratchDir dir(false);
  WriteFile("play.csv", PhaseTable(40));
  // Both ways must find the same curve: with the split point given, and with it searched for among
  // the rows.
  for (const char* d : {"0.5", "auto"}) {
    const BinaryRun run =
        RunBinaryArgs({"animals", "fit", "play.csv", "--number", "9", "--intensity", "70",
                       "--cycle", "2000", "--discontinuity", d});
    ASSERT_EQ(run.exitCode, 0) << d << ": " << run.err;
    EXPECT_EQ(run.err, "") << d;
    // Searching backwards from position 0 can match only there, so this asks whether the output
    // starts with the header.
    ASSERT_EQ(run.out.rfind(kAnimalHeader, 0), 0u) << run.out;
    EXPECT_EQ(testing::CountLines(run.out), 2) << run.out;
    const std::vector<AnimalRecord> animals = Animals(run.out);
    ASSERT_EQ(animals.size(), 1u);
    const AnimalRecord& a = animals[0];
    EXPECT_EQ(a.number, "9");
    EXPECT_EQ(a.intensity, "70");
    EXPECT_EQ(a.cycleLength, 2000);
    for (size_t k = 0; k < 4; ++k) {
      // The coefficients come out of a least-squares calculation, so they are compared within a
      // tolerance. The given discontinuity passes through untouched and is compared exactly.
      EXPECT_NEAR(a.prcBefore[k], kA[k], 1e-9) << d << " a" << k;
      EXPECT_NEAR(a.prcAfter[k], kB[k], 1e-9) << d << " b" << k;
    }
    // Given, d is 0.5; fitted, it lies midway between the phases around 0.5.
    if (std::string(d) == "auto") {
      // Rows 19 and 20 lie at about 0.4886 and 0.5193, so the fitted value comes out near 0.5040.
      // Any split between these two rows separates the points in the same way, so the data cannot
      // bring it closer to 0.5.
      EXPECT_NEAR(a.discontinuity, (Phase(19, 40) + Phase(20, 40)) / 2, 1e-11);
    } else {
      EXPECT_EQ(a.discontinuity, 0.5);
    }
  }
}

// The row imports, exports back to the same text, and the imported animal analyses with
// exactly the row's values and the response table they give.
TEST(AnimalsFit, TheRowImportsAndAnalysesLikeItSays) {
  testing::ScratchDir dir(false);
  // Noise gives coefficients with no short decimal form, which makes the round trip through text
  // and binary a real test of the digits.
  WriteFile("play.csv", NoisyPhaseTable(3));
  const BinaryRun fit = RunBinaryArgs(
      {"animals", "fit", "play.csv", "--number", "12", "--intensity", "85", "--cycle", "1530"});
  ASSERT_EQ(fit.exitCode, 0) << fit.err;
  WriteFile("fitted.csv", fit.out);
  ASSERT_EQ(RunBinaryArgs({"animals", "import", "fitted.csv", "-o", "F.DAT"}).exitCode, 0);
  // Equal text means that the fit already prints values the animal file can hold. If import had to
  // round them, the export would show other digits.
  EXPECT_EQ(RunBinaryArgs({"animals", "export", "F.DAT"}).out, fit.out);

  const AnimalRecord row = Animals(fit.out).at(0);
  // The animal is chosen by its place in the file: --a 1 finds the record whose number is 12. The
  // periodic partner fills the second place, and only the first oscillator is examined.
  const BinaryRun analyze =
      RunBinaryArgs({"analyze", "--animals", "F.DAT", "--a", "1", "--b", "periodic:1530"});
  ASSERT_EQ(analyze.exitCode, 0) << analyze.err;
  const Json a = Json::parse(analyze.out)["oscillators"][0];
  EXPECT_EQ(a["number"], "12");
  EXPECT_EQ(a["intensity"], "85");
  EXPECT_EQ(a["cycleLength"], 1530);
  // Exact equality is meant here: the table's text, the binary file and the JSON must all lead to
  // the same double.
  EXPECT_EQ(a["discontinuity"].get<double>(), row.discontinuity);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(a["prcBefore"][k].get<double>(), row.prcBefore[k]) << "a" << k;
    EXPECT_EQ(a["prcAfter"][k].get<double>(), row.prcAfter[k]) << "b" << k;
  }
  const ResponseTable want = TableOf(row);
  // The sizes must agree before the loop, which indexes both tables by the length of the expected
  // one.
  ASSERT_EQ(a["response"].size(), want.size());
  for (size_t s = 0; s < want.size(); ++s) EXPECT_EQ(a["response"][s], want[s]) << "step " << s;
}

// The stored animal's response, as a reader of the JSON would compute it from the row.
double StoredDelta(const Json& doc, double phi) {
  // Picks the side by the document's own discontinuity, then evaluates the cubic from the highest
  // coefficient down, as ((a3 * phi + a2) * phi + a1) * phi + a0.
  const bool before = phi <= doc["discontinuity"].get<double>();
  static const char* const kNames[2][4] = {{"a0", "a1", "a2", "a3"}, {"b0", "b1", "b2", "b3"}};
  double delta = 0;
  for (int k = 3; k >= 0; --k) delta = delta * phi + doc[kNames[before ? 0 : 1][k]].get<double>();
  // The stored response never advances before the discontinuity and never delays after it, so a
  // value of the wrong sign becomes 0. The true curve has the right sign on both sides, which is
  // why TrueDelta can do without this step.
  delta = before ? std::max(delta, 0.0) : std::min(delta, 0.0);
  return std::clamp(delta, phi - 1.0, phi);
}

// The values are file lines, counted with header and comment lines, not row indexes.
std::vector<int> Lines(const Json& rows) {
  std::vector<int> lines;
  for (const Json& r : rows) lines.push_back(r["line"]);
  return lines;
}

TEST(AnimalsFit, JsonHoldsTheRowTheFitsQualityAndItsUncertainty) {
  testing::ScratchDir dir(false);
  // Row 7 of the table (file line 10) comes long after one free cycle; row 12 (line 15) is far
  // below the curve.
  WriteFile("play.csv", PhaseTable(40, {{7, 0.3}, {12, -0.2}}));
  const BinaryRun run = RunBinaryArgs({"animals", "fit", "play.csv", "--number", "9", "--cycle",
                                       "2000", "--discontinuity", "0.5", "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");  // the warnings are in the document
  const Json doc = Json::parse(run.out);
  // The ordered JSON type keeps the keys as the program wrote them, so this pins their order as
  // well as their names. Adding or moving a key in the program means changing this list.
  std::vector<std::string> keys;
  for (const auto& item : doc.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"number",
                                            "intensity",
                                            "cycleLength",
                                            "discontinuity",
                                            "a0",
                                            "a1",
                                            "a2",
                                            "a3",
                                            "b0",
                                            "b1",
                                            "b2",
                                            "b3",
                                            "discontinuitySource",
                                            "cycleSource",
                                            "unperturbedRows",
                                            "rows",
                                            "rowsBefore",
                                            "rowsAfter",
                                            "rms",
                                            "rmsBefore",
                                            "rmsAfter",
                                            "rSquaredBefore",
                                            "rSquaredAfter",
                                            "outlierLimit",
                                            "outliers",
                                            "rmsAdjusted",
                                            "impossible",
                                            "dInterval",
                                            "band",
                                            "standardErrors",
                                            "order",
                                            "models",
                                            "freeCycle",
                                            "bootstrap",
                                            "version",
                                            "warnings"}));
  EXPECT_EQ(doc["intensity"], "");
  EXPECT_EQ(doc["discontinuitySource"], "given");
  EXPECT_EQ(doc["cycleSource"], "option");
  EXPECT_EQ(doc["rows"], 40);
  EXPECT_EQ(Lines(doc["impossible"]), std::vector<int>{10});
  EXPECT_EQ(Lines(doc["outliers"]), std::vector<int>{15});
  EXPECT_EQ(doc["outliers"][0]["phase"].get<double>(), Phase(12, 40));
  // The residual is signed, measured minus fitted, so a call that came early gives a negative one.
  EXPECT_LT(doc["outliers"][0]["residual"].get<double>(), -doc["outlierLimit"].get<double>());
  // Of the 40 rows read, one is impossible and one is an outlier. "rows" still counts them, while
  // the two sides hold only the 38 that were fitted.
  EXPECT_EQ(doc["rowsBefore"].get<int>() + doc["rowsAfter"].get<int>(), 38);
  // The RMS of the stored response over the kept rows, from the row's own numbers.
  double sse = 0;
  // Repeats the program's sum from the printed coefficients alone, so the reported RMS must
  // describe the stored response and not some inner, more precise fit.
  for (int k = 0; k < 40; ++k) {
    if (k == 7 || k == 12) continue;
    const double phi = Phase(k, 40);
    sse += std::pow(TrueDelta(phi) - StoredDelta(doc, phi), 2);
  }
  EXPECT_NEAR(doc["rms"].get<double>(), std::sqrt(sse / 38), 1e-9);
  EXPECT_LT(doc["rms"].get<double>(), 1e-9);  // the rest is exact
  // Five resample-free keys of the model and its uncertainty.
  EXPECT_EQ(doc["dInterval"], Json::array({0.5, 0.5}));
  ASSERT_EQ(doc["band"]["phase"].size(), 200u);
  ASSERT_EQ(doc["band"]["lower"].size(), 200u);
  ASSERT_EQ(doc["band"]["upper"].size(), 200u);
  // Point 100 of 200 is exactly 0.5, so the band's phases step by 1/200. A grid that included both
  // 0 and 1 would have 100/199 here.
  EXPECT_EQ(doc["band"]["phase"][100].get<double>(), 0.5);
  ASSERT_EQ(doc["standardErrors"]["a"].size(), 4u);
  ASSERT_EQ(doc["standardErrors"]["b"].size(), 4u);
  // No --order was given, so the fit chose these itself: the curve has a cubic term before 0.5 and
  // only a quadratic one after it.
  EXPECT_EQ(doc["order"]["before"], 3);
  EXPECT_EQ(doc["order"]["after"], 2);
  ASSERT_FALSE(doc["models"].empty());
  // The first model in the list is the chosen one, so its order and discontinuity must match those
  // of the row.
  EXPECT_EQ(doc["models"][0]["order"], doc["order"]);
  EXPECT_EQ(doc["models"][0]["discontinuity"], doc["discontinuity"]);
  // A phase,cycle table holds no unperturbed cycles, so there is nothing to take a median or a
  // spread from, and those two are null, not 0.
  EXPECT_EQ(doc["freeCycle"], Json::parse(R"({"ms":2000,"median":null,"iqr":null,"rows":0})"));
  // The run passed neither --bootstrap nor --seed, so these are the defaults.
  EXPECT_EQ(doc["bootstrap"], Json::parse(R"({"resamples":200,"seed":1})"));
  const BinaryRun version = RunBinaryArgs({"--version"});
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')),
            "chorvox " + doc["version"].get<std::string>());
  // Impossible rows are warned of before outliers, and the exact comparisons below depend on that
  // order.
  ASSERT_EQ(doc["warnings"].size(), 2u);
  EXPECT_EQ(doc["warnings"][0],
            "play.csv: the model cannot produce line 10 (a next call before its stimulus or "
            "more than one free cycle after it): left out");
  EXPECT_EQ(doc["warnings"][1],
            "play.csv: residual above 3 robust standard deviations (possible outlier, left "
            "out) on line 15");
  // The CSV form names them on standard error, and holds no resamples.
  const BinaryRun csv = RunBinaryArgs(
      {"animals", "fit", "play.csv", "--number", "9", "--cycle", "2000", "--discontinuity", "0.5"});
  EXPECT_EQ(csv.exitCode, 0);
  // Both formats give the same warnings in the same order. Only the program's name is put in front
  // of each on standard error.
  EXPECT_EQ(csv.err, "chorvox: " + doc["warnings"][0].get<std::string>() +
                         "\nchorvox: " + doc["warnings"][1].get<std::string>() + "\n");
  EXPECT_EQ(Animals(csv.out).at(0).prcBefore[0], doc["a0"].get<double>());
}

// The same seed gives the same document on any machine; another seed draws other resamples.
TEST(AnimalsFit, ResamplesFollowTheirSeed) {
  testing::ScratchDir dir(false);
  WriteFile("play.csv", NoisyPhaseTable(5));
  // Only the seed and the number of resamples vary. Table, cycle and format stay fixed, so a
  // difference between two documents comes from the draws.
  const auto run = [](const char* seed, const char* resamples) {
    return RunBinaryArgs({"animals", "fit", "play.csv", "--number", "9", "--cycle", "2000",
                          "--format", "json", "--seed", seed, "--bootstrap", resamples});
  };
  const BinaryRun first = run("7", "50"), again = run("7", "50"), other = run("8", "50");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The whole text is compared, so even the last printed digit of the band has to repeat.
  EXPECT_EQ(first.out, again.out);
  const Json a = Json::parse(first.out), b = Json::parse(other.out);
  EXPECT_EQ(a["bootstrap"]["resamples"], 50);
  EXPECT_EQ(a["bootstrap"]["seed"], 7);
  EXPECT_NE(a["band"], b["band"]);
  EXPECT_EQ(a["a0"], b["a0"]);  // the fit itself draws nothing
  // No resamples: no band, no interval, no errors.
  const Json none = Json::parse(run("7", "0").out);
  // The keys remain with null values, so a reader of the document finds the same set of keys
  // whether or not resamples were drawn.
  EXPECT_TRUE(none["band"].is_null());
  EXPECT_TRUE(none["dInterval"].is_null());
  EXPECT_TRUE(none["standardErrors"].is_null());
  EXPECT_EQ(none["bootstrap"]["resamples"], 0);
}

// A next call before its stimulus: beyond noise it is listed as impossible and left out, and
// --strict refuses the table as a recording mistake.
TEST(AnimalsFit, EarlyCallsAreLeftOutOrRefusedWhenStrict) {
  testing::ScratchDir dir(false);
  std::string table = MsTable(2000, {2000});
  // The phase is 900 / 2000 = 0.45 and the next call comes at 0.425, before the stimulus. Its
  // delta of -0.575 lies below the lowest possible, 0.45 - 1 = -0.55.
  table += "900,850\n";  // line 43
  WriteFile("ms.csv", table);
  const BinaryRun run = RunBinaryArgs({"animals", "fit", "ms.csv", "--number", "4"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err,
            "chorvox: ms.csv: the model cannot produce line 43 (a next call before its stimulus "
            "or more than one free cycle after it): left out\n");
  // Under --strict the message names the cell at fault instead of listing the row as left out, and
  // nothing is fitted or printed.
  const BinaryRun strict = RunBinaryArgs({"animals", "fit", "ms.csv", "--number", "4", "--strict"});
  EXPECT_EQ(strict.exitCode, 2);
  EXPECT_EQ(strict.err,
            "chorvox: ms.csv: line 43, column 2 (nextCallMs): the next call (850) comes before "
            "the stimulus (900)\n");
  EXPECT_EQ(strict.out, "");
  // Left out by line, the row is no longer there to refuse.
  const BinaryRun excluded =
      RunBinaryArgs({"animals", "fit", "ms.csv", "--number", "4", "--strict", "--exclude", "43"});
  // The exclusion has to be applied before the strict check, or the row would still be refused.
  EXPECT_EQ(excluded.exitCode, 0) << excluded.err;
  EXPECT_EQ(excluded.err, "");
}

TEST(AnimalsFit, ExcludedLinesAreLeftOutAsIfCommentedOut) {
  testing::ScratchDir dir(false);
  WriteFile("play.csv", PhaseTable(40, {{12, -0.2}, {20, 0.15}}));
  const std::vector<std::string> base = {"animals", "fit",         "play.csv", "--number",
                                         "9",       "--cycle",     "2000",     "--format",
                                         "json",    "--bootstrap", "0"};
  std::vector<std::string> args = base;
  args.insert(args.end(), {"--exclude", "15,23"});
  const BinaryRun run = RunBinaryArgs(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::istringstream table(PhaseTable(40, {{12, -0.2}, {20, 0.15}}));
  std::string commented, text;
  for (int line = 1; std::getline(table, text); ++line) {
    // Putting a # in front keeps the line in place, so the lines after it have the same numbers in
    // both tables and the documents can be compared as a whole.
    commented += (line == 15 || line == 23 ? "#" : "") + text + "\n";
  }
  WriteFile("commented.csv", commented);
  std::vector<std::string> plain = base;
  // Element 2 of the arguments is the table's name. Everything else stays the same in both runs.
  plain[2] = "commented.csv";
  const BinaryRun same = RunBinaryArgs(plain);
  ASSERT_EQ(same.exitCode, 0) << same.err;
  Json a = Json::parse(run.out), b = Json::parse(same.out);
  // Excluded rows are not counted at all, unlike impossible rows and outliers, which still belong
  // to "rows".
  EXPECT_EQ(a["rows"], 38);
  EXPECT_TRUE(a["outliers"].empty());
  // Warnings carry the name of the table, which differs between the two runs, so they are taken
  // out before the comparison.
  a.erase("warnings");
  b.erase("warnings");
  EXPECT_EQ(a, b);
}

TEST(AnimalsFit, KeptOutliersStayInTheFitAndAreStillNamed) {
  testing::ScratchDir dir(false);
  WriteFile("play.csv", PhaseTable(40, {{12, -0.2}}));
  const BinaryRun run = RunBinaryArgs({"animals", "fit", "play.csv", "--number", "9", "--cycle",
                                       "2000", "--keep-outliers", "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json doc = Json::parse(run.out);
  EXPECT_EQ(Lines(doc["outliers"]), std::vector<int>{15});
  // Both sides together hold all 40 rows: the outlier is listed but still takes part in the fit.
  EXPECT_EQ(doc["rowsBefore"].get<int>() + doc["rowsAfter"].get<int>(), 40);
  // A single miss of 0.2 among 40 exact rows gives 0.2 / sqrt(40) = 0.032 if the curve stays put.
  // The curve bends a little towards the point, so the limit is set lower.
  EXPECT_GT(doc["rms"].get<double>(), 0.02);
  EXPECT_EQ(doc["warnings"][0],
            "play.csv: residual above 3 robust standard deviations (possible outlier, kept) on "
            "line 15");
}

// More than 20 lines are named with how many more there are.
TEST(AnimalsFit, LongListsOfLinesAreCut) {
  testing::ScratchDir dir(false);
  std::vector<std::pair<int, double>> late;
  // Shifts the odd rows 1 to 49 by a whole cycle, which puts each delta above its phase and so out
  // of the model's reach. The even rows stay exact and are enough for the fit.
  for (int k = 0; k < 25; ++k) late.push_back({2 * k + 1, 1.0});  // a missed call each
  WriteFile("play.csv", PhaseTable(80, late));
  const BinaryRun run =
      RunBinaryArgs({"animals", "fit", "play.csv", "--number", "9", "--cycle", "2000"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string lines;
  // Row 2k + 1 stands three lines further down in the file, so the names run 4, 6, 8 up to 42. The
  // other 5 of the 25 are only counted.
  for (int k = 0; k < 20; ++k) lines += (k ? ", " : "") + std::to_string(2 * k + 1 + 3);
  EXPECT_EQ(run.err, "chorvox: play.csv: the model cannot produce lines " + lines +
                         " and 5 more (a next call before its stimulus or more than one free "
                         "cycle after it): left out\n");
}

TEST(AnimalsFit, AGivenCycleFarFromTheMeasuredOneIsWarnedOf) {
  testing::ScratchDir dir(false);
  // Playbacks of an animal of 2010 ms; its unperturbed cycles measured around `median`.
  const auto table = [](int median) { return MsTable(2010, {median - 20, median, median + 15}); };
  // Rewrites the table for each median and returns standard error alone, so an empty string means
  // that the run had nothing to warn of.
  const auto err = [&](int median) {
    WriteFile("ms.csv", table(median));
    return RunBinaryArgs({"animals", "fit", "ms.csv", "--number", "4", "--cycle", "2010"}).err;
  };
  EXPECT_EQ(err(2010), "");
  // The difference is taken relative to the measured median: 39 / 1971 is 1.98 %, just under the
  // limit, and 40 / 1970 is 2.03 %, just over it. For 2200 it is 190 / 2200 = 8.6 %, where
  // dividing by the option's 2010 would give 9.5 %.
  EXPECT_EQ(err(1971), "");  // 1.98 %
  EXPECT_EQ(err(1970),
            "chorvox: ms.csv: --cycle 2010 ms differs by 2.0 % from the median of the 3 "
            "unperturbed cycles (1970 ms)\n");
  EXPECT_EQ(err(2200),
            "chorvox: ms.csv: --cycle 2010 ms differs by 8.6 % from the median of the 3 "
            "unperturbed cycles (2200 ms)\n");
  WriteFile("ms.csv", table(2010));
  const Json doc = Json::parse(
      RunBinaryArgs({"animals", "fit", "ms.csv", "--number", "4", "--format", "json"}).out);
  // 1990 2010 2025: quartiles halfway between neighbours.
  EXPECT_EQ(doc["freeCycle"], Json::parse(R"({"ms":2010,"median":2010.0,"iqr":17.5,"rows":3})"));
}

TEST(AnimalsFit, MillisecondTableTakesTheMedianUnperturbedCycle) {
  testing::ScratchDir dir(false);
  // The cycles are not in order: the middle one of the file is 2030, and only sorting gives 2010.
  // The CR LF endings must not end up in the last cell of a row.
  WriteFile("ms.csv", MsTable(2010, {1990, 2030, 2010}, "\r\n"));
  const BinaryRun run =
      RunBinaryArgs({"animals", "fit", "ms.csv", "--number", "4", "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json doc = Json::parse(run.out);
  EXPECT_EQ(doc["cycleLength"], 2010);
  EXPECT_EQ(doc["cycleSource"], "median");
  EXPECT_EQ(doc["unperturbedRows"], 3);
  EXPECT_EQ(doc["rows"], 40);
  EXPECT_NEAR(doc["a1"].get<double>(), kA[1], 1e-9);
  EXPECT_NEAR(doc["b0"].get<double>(), kB[0], 1e-9);
  // --cycle wins over the table's own cycles.
  const BinaryRun given = RunBinaryArgs(
      {"animals", "fit", "ms.csv", "--number", "4", "--cycle", "2000", "--format", "json"});
  ASSERT_EQ(given.exitCode, 0) << given.err;
  EXPECT_EQ(Json::parse(given.out)["cycleLength"], 2000);
  EXPECT_EQ(Json::parse(given.out)["cycleSource"], "option");
}

TEST(AnimalsFit, AppendAddsOneRowAndKeepsTheTableAsItWas) {
  // newLine is the ending the appended row must get, which is the one the table already uses.
  struct Case {
    const char* what;
    std::string table;
    std::string newLine;
  };
  // This animal has number 1 at 60, and the fit below adds number 1 at 70. Number and intensity
  // together identify a row, so this is no duplicate.
  const std::string row1 = "1,60,2520,0.3217,0.0066,0.0411,0.065,-0.017,-0.0481,0.0481,-0.0124,0";
  const Case cases[] = {
      {"LF", kAnimalHeader + row1 + "\n", "\n"},
      {"no newline at the end", kAnimalHeader + row1, "\n"},
      {"CR LF and a byte-order mark",
       "\xEF\xBB\xBFnumber,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3\r\n" + row1 +
           "\r\n",
       "\r\n"},
  };
  for (const Case& c : cases) {
    testing::ScratchDir dir(false);
    WriteFile("play.csv", PhaseTable(40));
    WriteFile("animals.csv", c.table);
    const BinaryRun run =
        RunBinaryArgs({"animals", "fit", "play.csv", "--number", "1", "--intensity", "70",
                       "--cycle", "2000", "--append", "animals.csv"});
    ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
    const std::string after = ReadFile("animals.csv");
    // Standard output still holds the header and the new row when --append is given. Without the
    // header and the final newline, what remains is the bare row.
    std::string row = run.out.substr(kAnimalHeader.size());
    row.pop_back();
    // A table without a final newline must get one first, or the new row would run on from the
    // last cell of the old one.
    const std::string before = c.table.back() == '\n' ? c.table : c.table + c.newLine;
    // The whole file is compared, so the byte-order mark, the line endings and the old row's
    // digits must all be unchanged.
    EXPECT_EQ(after, before + row + c.newLine) << c.what;
    const std::vector<AnimalRecord> animals = ParseAnimalCsv(after, "animals.csv");
    ASSERT_EQ(animals.size(), 2u) << c.what;
    EXPECT_EQ(animals[1], Animals(run.out).at(0)) << c.what;
    ASSERT_EQ(RunBinaryArgs({"animals", "import", "animals.csv", "-o", "T.DAT"}).exitCode, 0);
  }
}

// Starts `chorvox animals fit ...` in the background, standard output and error to
// /dev/null; returns its process.
pid_t StartFit(const std::vector<std::string>& args) {
  // Returns as soon as the child exists, so several runs can overlap. The caller must pass the
  // process to ExitCodeOf, which waits for it and collects its status.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // execv takes pointers to non-const characters for historical reasons but does not change the
    // strings. The first entry is the name the program sees as its own.
    std::vector<char*> argv = {const_cast<char*>("chorvox"), const_cast<char*>("animals"),
                               const_cast<char*>("fit")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The list must end in a null pointer. execv returns only when it fails. The child then leaves
    // through _exit, so it does not run the test program's exit handlers, and its code 127 reads
    // as a failure in the parent.
    argv.push_back(nullptr);
    ::execv(CHORVOX_BINARY, argv.data());
    ::_exit(127);
  }
  return pid;
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A process ended by a signal has no exit code and gives -1, which no regular exit can produce.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AnimalsFit, ConcurrentAppendsKeepEveryRow) {
  testing::ScratchDir dir(false);
  WriteFile("play.csv", PhaseTable(40));
  const std::string table = kAnimalHeader + "1,60,2520,0.3,0,0.1,0,0,-0.1,0.1,0,0\n";
  // A lost row depends on how the processes happen to overlap, so a single trial could pass by
  // luck.
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    // The table starts afresh in each trial. Otherwise the second trial would be refused, because
    // its animals would already be in the table.
    WriteFile("animals.csv", table);
    std::vector<pid_t> runs;
    for (const char* number : {"11", "12", "13", "14"}) {
      // All four are started before the first is waited for, so that they compete for the table.
      runs.push_back(
          StartFit({"play.csv", "--number", number, "--cycle", "2000", "--append", "animals.csv"}));
    }
    for (const pid_t pid : runs) EXPECT_EQ(ExitCodeOf(pid), 0);
    // Which run appends first is not fixed, so the numbers are compared as a set. Had two runs
    // read the same old table, one number would be missing.
    std::set<std::string> numbers;
    for (const AnimalRecord& a : ParseAnimalCsv(ReadFile("animals.csv"), "animals.csv")) {
      numbers.insert(a.number);
    }
    EXPECT_EQ(numbers, (std::set<std::string>{"1", "11", "12", "13", "14"}));
  }
}

TEST(AnimalsFit, AppendWaitsForAnotherRunAWhileThenRefuses) {
  testing::ScratchDir dir(false);
  WriteFile("play.csv", PhaseTable(40));
  const std::string table = kAnimalHeader + "1,60,2520,0.3,0,0.1,0,0,-0.1,0.1,0,0\n";
  WriteFile("animals.csv", table);
  // What another run that appends holds meanwhile.
  const int held = ::open(".animals.csv.lock", O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  // The lock must be held before the program starts. LOCK_NB makes this call fail at once instead
  // of hanging if something else holds it.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const BinaryRun run = RunBinaryArgs({"animals", "fit", "play.csv", "--number", "11", "--cycle",
                                       "2000", "--append", "animals.csv"});
  // The run waits its full 10 seconds, then exits with the system's error number, which on Linux
  // is the 11 in the message.
  EXPECT_EQ(run.exitCode, EWOULDBLOCK);
  EXPECT_EQ(run.err,
            "chorvox: animals.csv: being changed by another run of the program (waited 10 s) "
            "(error 11)\n");
  // The row is not printed even though the fit itself worked, so a caller cannot take the run for
  // a success.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile("animals.csv"), table);
  ::close(held);
}

TEST(AnimalsFit, PlotIsAScreenSizedPng) {
  testing::ScratchDir dir(false);
  // Row 5 has phase 0.130 and, once shifted, a delta of 0.238. That is more than its phase, so the
  // picture is drawn for a table with a left-out row.
  WriteFile("play.csv", PhaseTable(40, {{5, 0.2}}));
  const BinaryRun run = RunBinaryArgs(
      {"animals", "fit", "play.csv", "--number", "9", "--cycle", "2000", "--plot", "fit.png"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string png = ReadFile("fit.png");
  // The signature takes 8 bytes and the first chunk 25, so beyond 33 there is more than a header
  // and the substrings below are in range.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // Width and height take four bytes each, highest byte first: 0x0280 is 640 and 0x01E0 is 480.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xE0", 8));  // 640 x 480
}

// The same picture as SVG and PDF: the drawing of the PNG, its texts as text.
TEST(AnimalsFit, PlotAsSvgAndPdf) {
  testing::ScratchDir dir(false);
  WriteFile("play.csv", PhaseTable(40, {{5, 0.2}}));
  // Only the file's ending changes between the runs, and it alone selects the format.
  for (const char* plot : {"fit.png", "fit.svg", "fit.pdf"}) {
    const BinaryRun run = RunBinaryArgs(
        {"animals", "fit", "play.csv", "--number", "9", "--cycle", "2000", "--plot", plot});
    ASSERT_EQ(run.exitCode, 0) << plot << ": " << run.err;
  }
  RgbImage png;
  ASSERT_TRUE(testing::ReadPng("fit.png", png));
  const std::vector<FigureText> texts = testing::SvgTexts(ReadFile("fit.svg"));
  EXPECT_GT(texts.size(), 5u);
  EXPECT_NE(ReadFile("fit.svg").find("<title>Response-curve fit of animal 9</title>"),
            std::string::npos);
  for (const char* figure : {"fit.svg", "fit.pdf"}) {
    const RgbImage raster = testing::RasterOfFigure(figure);
    // The widths must agree before the pictures are compared.
    ASSERT_EQ(raster.width, 640) << figure;
    const Coverage c = testing::CompareCoverage(png, raster, texts, testing::MostCommonColour(png));
    // Different renderers smooth edges and letters in their own way, so equal pixels cannot be
    // asked for. Up to 3 % is allowed in each direction.
    EXPECT_LE(c.MissingShare(), 0.03) << figure;
    EXPECT_LE(c.StrayShare(), 0.03) << figure;
  }
  // Blanks are removed because text extracted from a PDF may have gaps inside a word. The trailing
  // dash sends the text to standard output.
  const std::string pdfText = testing::WithoutBlanks(testing::CommandOutput("pdftotext fit.pdf -"));
  // Word by word: the superscript of R² comes out of the PDF between other words.
  for (const FigureText& t : texts) {
    std::istringstream words(t.utf8);
    for (std::string w; words >> w;) EXPECT_NE(pdfText.find(w), std::string::npos) << w;
  }
}

// The shipped example stays what the README shows: its two spoilt rows are found, the missed
// call as a row the model cannot produce, the other animal's call as an outlier.
TEST(AnimalsFit, ShippedExampleFindsItsTwoSpoiltRows) {
  testing::ScratchDir dir(false);
  const std::string example = std::string(CHORVOX_SOURCE_DIR) + "/data/playback-example.csv";
  const BinaryRun run = RunBinaryArgs(
      {"animals", "fit", example, "--number", "19", "--intensity", "75", "--format", "json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json doc = Json::parse(run.out);
  EXPECT_EQ(doc["cycleSource"], "median");
  // No --cycle is given, so 1740 has to come from the table's own unperturbed rows.
  EXPECT_EQ(doc["cycleLength"], 1740);
  EXPECT_NEAR(doc["discontinuity"].get<double>(), 0.577, 0.02);
  EXPECT_EQ(Lines(doc["impossible"]), std::vector<int>{31});
  EXPECT_EQ(Lines(doc["outliers"]), std::vector<int>{75});
  // The limit is 0.012, half as much again as the noise, which leaves room for chance.
  EXPECT_LT(doc["rms"].get<double>(), 1.5 * 0.008);  // the noise it was made with
  // The interval has to contain the discontinuity that the fitted value is compared with above.
  EXPECT_LE(doc["dInterval"][0].get<double>(), 0.577);
  EXPECT_GE(doc["dInterval"][1].get<double>(), 0.577);
}

// The guide's picture of the example is the command's own, run as the guide runs it; after a
// change of the fit or the figure, write it again with
//   chorvox animals fit data/playback-example.csv --number 19 --intensity 75 --plot
//   docs/images/fit.png
TEST(AnimalsFit, TheGuidesPictureIsTheExamplesFigure) {
  testing::ScratchDir dir(false);
  fs::create_directory("data");
  // The copy lets the command receive the same relative path as in the guide, so nothing that
  // depends on the path can differ.
  fs::copy_file(fs::path(CHORVOX_SOURCE_DIR) / "data/playback-example.csv",
                "data/playback-example.csv");
  const BinaryRun run = RunBinaryArgs({"animals", "fit", "data/playback-example.csv", "--number",
                                       "19", "--intensity", "75", "--plot", "fit.png"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  RgbImage made, shown;
  ASSERT_TRUE(testing::ReadPng("fit.png", made));
  ASSERT_TRUE(testing::ReadPng(fs::path(CHORVOX_SOURCE_DIR) / "docs/images/fit.png", shown));
  // Pixels are compared, not file bytes, so another compression of the same picture passes. Equal
  // widths with equally long pixel data also mean equal heights.
  EXPECT_TRUE(made.width == shown.width && made.rgb == shown.rgb)
      << "docs/images/fit.png is out of date";
}

struct BadRun {
  const char* what;
  std::string table;  // play.csv
  std::vector<std::string> options;
  int exitCode;
  const char* message;  // the one line on standard error, after "chorvox: "
};

TEST(AnimalsFit, BadInputGetsOneLineAndWritesNothing) {
  const std::string good = PhaseTable(40);
  // 50 different animals fill the table to its limit, so the refusal is about the count and not
  // about a duplicate.
  std::string fifty = kAnimalHeader;
  for (int k = 1; k <= 50; ++k) fifty += std::to_string(k) + ",60,2000,0.5,0,0,0,0,0,0,0,0\n";
  const std::vector<std::string> phase = {"--number", "9", "--cycle", "2000"};
  // Works on a copy of the basic options, so a case cannot change those of the next.
  const auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> all = phase;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  // The row counts in the messages follow from Phase(k, 40), which starts 0.0125, 0.0438, 0.0693,
  // 0.0886. One row lies up to 0.02 and three up to 0.08, too few for a line and a cubic. In the
  // clustered table, 0.3 to 0.3012 spans less than 0.0025 and counts as one phase, as do 0.7 and
  // 0.7004, which leaves 2.
  const BadRun cases[] = {
      {"no header", "0.1,1.05\n0.2,1.1\n", phase, 2,
       "play.csv: line 1, column 1: the header must be \"phase,cycle\" or "
       "\"stimulusMs,nextCallMs\""},
      {"unknown header", "phase,period\n0.1,1.05\n", phase, 2,
       "play.csv: line 1, column 2: the header must be \"phase,cycle\" or "
       "\"stimulusMs,nextCallMs\""},
      {"phase outside 0..1", "# c\nphase,cycle\n0.1,1.05\n1.5,1.2\n", phase, 2,
       "play.csv: line 4, column 1 (phase): 1.5 lies outside 0..1"},
      {"value not finite", "phase,cycle\n0.1,nan\n", phase, 2,
       "play.csv: line 2, column 2 (cycle): not a finite number: \"nan\""},
      {"negative value", "stimulusMs,nextCallMs\n-20,1900\n", phase, 2,
       "play.csv: line 2, column 1 (stimulusMs): negative: \"-20\""},
      {"next call before the stimulus", "stimulusMs,nextCallMs\n900,850\n", with({"--strict"}), 2,
       "play.csv: line 2, column 2 (nextCallMs): the next call (850) comes before the stimulus "
       "(900)"},
      {"stimulus beyond the free cycle", "stimulusMs,nextCallMs\n100,2100\n2100,2300\n", phase, 2,
       "play.csv: line 3, column 1 (stimulusMs): 2100 ms lies beyond the free cycle of 2000 ms "
       "(phase 1.05, outside 0..1)"},
      {"quote not closed", "phase,cycle\n\"0.1,1.05\n", phase, 2,
       "play.csv: line 2: a quoted cell is not closed"},
      {"one row before d", good, with({"--discontinuity", "0.02"}), 2,
       "play.csv: the 1 row at phases up to the discontinuity 0.02 lies at 1 distinct phase; a "
       "polynomial of order 1 needs 2 (phases closer than 0.0025 count as one)"},
      {"too few phases before d for the order", good,
       with({"--discontinuity", "0.08", "--order", "3"}), 2,
       "play.csv: the 3 rows at phases up to the discontinuity 0.08 lie at 3 distinct phases; a "
       "polynomial of order 3 needs 4 (phases closer than 0.0025 count as one)"},
      {"rows after d at one phase",
       "phase,cycle\n0.1,1.1\n0.2,1.2\n0.3,1.3\n0.4,1.4\n0.8,0.9\n0.8,0.91\n0.8,0.92\n0.8,0.9\n",
       with({"--discontinuity", "0.5"}), 2,
       "play.csv: the 4 rows at phases after the discontinuity 0.5 lie at 1 distinct phase; a "
       "polynomial of order 1 needs 2 (phases closer than 0.0025 count as one)"},
      {"rows clustered within a few ms",
       "phase,cycle\n0.3,1.1\n0.3004,1.11\n0.3008,1.1\n0.3012,1.12\n0.7,0.9\n0.7004,0.91\n", phase,
       2,
       "play.csv: the rows lie at 2 distinct phases; a fit needs at least 3 (phases closer than "
       "0.0025 count as one)"},
      {"no free cycle in the table",
       "stimulusMs,nextCallMs\n100,2100\n",
       {"--number", "9"},
       2,
       "play.csv: no free cycle: give --cycle MS or rows with an empty stimulusMs (unperturbed "
       "cycles)"},
      {"phase table without --cycle",
       good,
       {"--number", "9"},
       2,
       "--cycle MS is needed: a phase,cycle table does not hold the free cycle"},
      {"discontinuity above 1", good, with({"--discontinuity", "1.5"}), 2,
       "--discontinuity: '1.5' is neither auto nor a number in 0..1"},
      {"discontinuity below 0", good, with({"--discontinuity", "-0.1"}), 2,
       "--discontinuity: '-0.1' is neither auto nor a number in 0..1"},
      {"discontinuity not a number", good, with({"--discontinuity", "half"}), 2,
       "--discontinuity: 'half' is neither auto nor a number in 0..1"},
      {"no number", good, {"--cycle", "2000"}, 2, "--number is required"},
      {"number too long",
       good,
       {"--number", "1234", "--cycle", "2000"},
       2,
       "--number: '1234' is longer than 3 characters"},
      {"number of a periodic stimulus",
       good,
       {"--number", "C", "--cycle", "2000"},
       2,
       "--number: 'C' is kept for constant periodic stimuli"},
      {"intensity outside code page 437", good, with({"--intensity", "\xE2\x82\xAC"}), 2,
       "--intensity: '\xE2\x82\xAC' holds a character outside code page 437"},
      {"cycle 0",
       good,
       {"--number", "9", "--cycle", "0"},
       2,
       "--cycle: '0' is not a whole number of 1..32767"},
      {"unknown format", good, with({"--format", "xml"}), 2, "--format: 'xml' is not csv or json"},
      {"unknown order", good, with({"--order", "4"}), 2, "--order: '4' is not auto, 1, 2 or 3"},
      {"negative resamples", good, with({"--bootstrap", "-1"}), 2,
       "--bootstrap: '-1' is not a whole number of 0..10000"},
      {"seed not a number", good, with({"--seed", "x"}), 2,
       "--seed: 'x' is not a whole number of 0..9223372036854775807"},
      {"lines not numbers", good, with({"--exclude", "3,x"}), 2,
       "--exclude: '3,x' is not a list of line numbers (such as 7,12)"},
      {"excluding the header", good, with({"--exclude", "2"}), 2,
       "play.csv: line 2 holds no playback row to leave out"},
      {"excluding a line past the end", good, with({"--exclude", "5,99"}), 2,
       "play.csv: line 99 holds no playback row to leave out"},
      {"data file missing",
       "",
       {"--number", "9", "--cycle", "2000", "--plot", "fit.png"},
       ENOENT,
       "none.csv: No such file or directory (error 2)"},
      {"animal table missing", good, with({"--append", "missing.csv"}), ENOENT,
       "missing.csv: No such file or directory (error 2)"},
      {"animal already in the table",
       good,
       {"--number", "1", "--intensity", "60", "--cycle", "2000", "--append", "animals.csv",
        "--plot", "fit.png"},
       2,
       "animals.csv already holds animal 1 at 60 dB (animal row 1)"},
      {"animal table full", good, with({"--append", "fifty.csv"}), 2,
       "fifty.csv already holds 50 animals, the most an animal file takes"},
      {"appending to a playback table", good, with({"--append", "play.csv"}), 2,
       "play.csv: line 1, column 1: the header must be "
       "\"number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3\""},
      {"plot in a missing folder", good, with({"--append", "animals.csv", "--plot", "no/fit.png"}),
       ENOENT, "no/fit.png: No such file or directory (error 2)"},
  };
  for (const BadRun& c : cases) {
    testing::ScratchDir dir(false);
    const std::string animals = kAnimalHeader + "1,60,2520,0.3,0,0.1,0,0,-0.1,0.1,0,0\n";
    WriteFile("animals.csv", animals);
    WriteFile("fifty.csv", fifty);
    WriteFile("play.csv", c.table);
    // Only the case with an empty table and ENOENT is pointed at a file that does not exist. The
    // other ENOENT cases have a good table, and the missing file is one named in their options.
    std::vector<std::string> args = {
        "animals", "fit", c.exitCode == ENOENT && c.table.empty() ? "none.csv" : "play.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const BinaryRun run = RunBinaryArgs(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
    // The whole of standard error is compared, so a warning printed before the refusal would fail
    // the case.
    EXPECT_EQ(run.err, "chorvox: " + std::string(c.message) + "\n") << c.what;
    EXPECT_EQ(run.out, "") << c.what;
    // This matters most when the plot's folder is missing: the fit and the table are both good
    // there, yet the row must not have been appended when the plot fails.
    EXPECT_EQ(ReadFile("animals.csv"), animals) << c.what;
    EXPECT_EQ(ReadFile("play.csv"), c.table) << c.what;
    // Nothing is written but the lock beside an appended table, which stays there empty.
    const auto append = std::find(c.options.begin(), c.options.end(), "--append");
    // The value after --append is the table's name. Without that option the name is empty, which
    // matches no directory entry, so a lock file would then count as unexpected.
    const std::string lock = append == c.options.end() ? "" : "." + *(append + 1) + ".lock";
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) {
      const std::string name = e.path().filename().string();
      if (name == lock) {
        // The lock need not exist, since a run can be refused before it takes one, but if it does
        // it must hold nothing.
        EXPECT_EQ(fs::file_size(name), 0u) << c.what;
        continue;
      }
      names.insert(name);
    }
    // Comparing the full set of names also shows that no picture and no temporary file was left
    // behind, even where --plot was given.
    EXPECT_EQ(names, (std::set<std::string>{"animals.csv", "fifty.csv", "play.csv"})) << c.what;
  }
}

}  // namespace
}  // namespace chorvox
