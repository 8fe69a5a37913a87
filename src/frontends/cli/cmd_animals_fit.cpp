// SPDX-License-Identifier: MIT
// chorvox animals fit: from the measured playbacks of one animal to its row of the animal
// table, with the fit's quality and a picture of it.
#include "frontends/cli/cmd_animals_fit.h"

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fitting/playback_table.h"
#include "fitting/response_fit.h"
#include "frontends/cli/args.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/figure.h"
#include "frontends/cli/files.h"
#include "model/animal_csv.h"
#include "model/animal_file.h"
#include "platform/cp437.h"
#include "screens/fit_plot.h"

namespace chorvox::cli {
namespace {

using Json = nlohmann::ordered_json;

constexpr long long kLongestCycleMs = 32767;

struct FitArgs {
  std::string data;
  std::string number, intensity, cycle, discontinuity = "auto";
  std::string plot, append, format = "csv";
};

// What the command will do, every option checked.
struct FitRequest {
  AnimalRecord animal;  // number and intensity
  std::optional<double> discontinuity;
  long long cycleMs = 0;  // 0: from the table
  bool json = false;
};

std::string AnimalText(const char* option, const std::string& utf8, bool required) {
  std::string cp437;
  if (required && utf8.empty()) throw UsageError(std::string(option) + " is required");
  if (!TryCp437(utf8, cp437)) {
    throw UsageError(std::string(option) + ": " + Quoted(utf8) +
                     " holds a character outside code page 437");
  }
  for (const char c : cp437) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      throw UsageError(std::string(option) + ": a control character is no part of a name");
    }
  }
  if (cp437.size() > 3) {
    throw UsageError(std::string(option) + ": " + Quoted(utf8) + " is longer than 3 characters");
  }
  return cp437;
}

FitRequest CheckOptions(const FitArgs& args) {
  FitRequest r;
  r.animal.number = AnimalText("--number", args.number, true);
  // A bare "C" is how the sweeps tell a periodic stimulus; an animal may not look like one.
  if (r.animal.number == "C") {
    throw UsageError("--number: 'C' is kept for constant periodic stimuli");
  }
  r.animal.intensity = AnimalText("--intensity", args.intensity, false);
  if (args.format != "csv" && args.format != "json") {
    throw UsageError("--format: " + Quoted(args.format) + " is not csv or json");
  }
  r.json = args.format == "json";
  if (args.discontinuity != "auto") {
    double d = 0;
    if (!ParseRealNumber(args.discontinuity, d) || d < 0 || d > 1) {
      throw UsageError("--discontinuity: " + Quoted(args.discontinuity) +
                       " is neither auto nor a number in 0..1");
    }
    r.discontinuity = d;
  }
  if (!args.cycle.empty()) r.cycleMs = WholeOption("--cycle", args.cycle, 1, kLongestCycleMs);
  return r;
}

PlaybackTable ReadTable(const std::string& file) {
  const std::string text = ReadInputFile(file, kPlaybackLimit);
  try {
    return ParsePlaybackTable(text, file);
  } catch (const CsvError& e) {
    throw UsageError(e.what());
  }
}

// The free cycle in whole ms, as the animal file holds it: --cycle, else the median of the
// table's unperturbed cycles.
long long FreeCycleMs(const FitRequest& r, const PlaybackTable& table, const std::string& file) {
  if (r.cycleMs > 0) return r.cycleMs;
  if (table.form == PlaybackForm::kPhase) {
    throw UsageError("--cycle MS is needed: a phase,cycle table does not hold the free cycle");
  }
  const std::optional<double> median = MedianFreeCycleMs(table);
  if (!median) {
    throw UsageError(file +
                     ": no free cycle: give --cycle MS or rows with an empty stimulusMs "
                     "(unperturbed cycles)");
  }
  const long long ms = Nearest(*median);
  if (ms < 1 || ms > kLongestCycleMs) {
    throw UsageError(file + ": the median unperturbed cycle of " + std::to_string(ms) +
                     " ms lies outside 1.." + std::to_string(kLongestCycleMs) + " ms");
  }
  return ms;
}

std::string FirstProblem(const AnimalCsvErrors& e) {
  return WithMoreProblems(e.problems().front(), e.problems().size() - 1);
}

std::string AnimalName(const AnimalRecord& a) {
  return "animal " + Utf8FromCp437(a.number) +
         (a.intensity.empty() ? std::string() : " at " + Utf8FromCp437(a.intensity) + " dB");
}

// The animal table with the new row after its own rows, its text otherwise as it was.
// Animals are told apart by number and intensity, as the shipped table holds some animals
// at several intensities.
std::string AppendedTable(const std::string& file, const AnimalRecord& animal) {
  const std::string original = ReadInputFile(file, kAnimalCsvLimit);
  std::vector<AnimalRecord> animals;
  try {
    animals = ParseAnimalCsv(original, file);
  } catch (const CsvError& e) {
    throw UsageError(e.what());
  } catch (const AnimalCsvErrors& e) {
    throw UsageError(FirstProblem(e));
  }
  if (animals.size() >= static_cast<size_t>(kMaxAnimals)) {
    throw UsageError(file + " already holds " + std::to_string(animals.size()) +
                     " animals, the most an animal file takes");
  }
  for (size_t k = 0; k < animals.size(); ++k) {
    if (animals[k].number == animal.number && animals[k].intensity == animal.intensity) {
      throw UsageError(file + " already holds " + AnimalName(animal) + " (animal row " +
                       std::to_string(k + 1) + ")");
    }
  }
  const std::string newLine = original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string table = original;
  if (!table.empty() && table.back() != '\n') table += newLine;
  table += AnimalCsvRow(animal) + newLine;
  // The table as written must read back with the new animal exactly as fitted.
  const std::vector<AnimalRecord> back = ParseAnimalCsv(table, file);
  if (back.size() != animals.size() + 1 || !(back.back() == animal)) {
    throw UsageError(file + ": the new row would not read back as fitted; nothing written");
  }
  return table;
}

Json Quality(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

std::string FitJson(const AnimalRecord& a, const FitPlotData& data, const PlaybackTable& table,
                    const FitRequest& r) {
  const ResponseFit& fit = data.fit;
  Json doc;
  doc["number"] = Utf8FromCp437(a.number);
  doc["intensity"] = Utf8FromCp437(a.intensity);
  doc["cycleLength"] = a.cycleLength;
  doc["discontinuity"] = a.discontinuity;
  for (size_t k = 0; k < 4; ++k) doc["a" + std::to_string(k)] = a.prcBefore[k];
  for (size_t k = 0; k < 4; ++k) doc["b" + std::to_string(k)] = a.prcAfter[k];
  doc["discontinuitySource"] = r.discontinuity ? "given" : "fitted";
  doc["cycleSource"] = r.cycleMs > 0 ? "option" : "median";
  doc["unperturbedRows"] = UnperturbedRows(table);
  doc["rows"] = data.points.size();
  doc["rowsBefore"] = fit.before.rows;
  doc["rowsAfter"] = fit.after.rows;
  doc["rms"] = fit.rms;
  doc["rmsBefore"] = fit.before.rms;
  doc["rmsAfter"] = fit.after.rms;
  doc["rSquaredBefore"] = Quality(fit.before.rSquared);
  doc["rSquaredAfter"] = Quality(fit.after.rSquared);
  doc["outlierLimit"] = fit.outlierLimit;
  Json outliers = Json::array();
  for (const size_t i : fit.outliers) {
    Json o;
    o["line"] = data.lines[i];
    o["phase"] = data.points[i].phase;
    o["cycle"] = data.points[i].cycle;
    o["residual"] = fit.residuals[i];
    outliers.push_back(std::move(o));
  }
  doc["outliers"] = std::move(outliers);
  return doc.dump() + "\n";
}

// The picture of the fit as the file name asks: PNG, SVG or PDF.
std::string PlotBytes(const FitPlotData& data, const FitArgs& args) {
  Figure figure = FigureFor(args.plot, {});
  const AnimalRecord& a = data.animal;
  figure.title = "Response-curve fit of animal " + Utf8FromCp437(a.number);
  figure.description = "Made by chorvox animals fit from " + args.data + ": cycle " +
                       std::to_string(a.cycleLength) + " ms, discontinuity " +
                       std::to_string(a.discontinuity) + ", " + std::to_string(data.points.size()) +
                       " playbacks.";
  return FigureBytes(
      figure, [&data](Platform& p) { DrawFitPlotScreen(p, data); }, args.plot);
}

int RunFit(const FitArgs& args) {
  RefuseSharedOutputs({{"--append", args.append},
                       {"--plot", args.plot},
                       {"the animal row (standard output)", "-"}});
  const FitRequest r = CheckOptions(args);
  const PlaybackTable table = ReadTable(args.data);
  const long long cycleMs = FreeCycleMs(r, table, args.data);

  FitPlotData data;
  PlaybackData measured = PlaybackPoints(table, static_cast<double>(cycleMs), args.data);
  data.points = std::move(measured.points);
  data.lines = std::move(measured.lines);
  data.discontinuityChosen = !r.discontinuity;
  data.unperturbedCycles = r.cycleMs > 0 ? 0 : UnperturbedRows(table);
  try {
    data.fit = r.discontinuity ? FitResponseCurves(data.points, *r.discontinuity)
                               : FitResponseCurvesAuto(data.points);
  } catch (const FitError& e) {
    throw UsageError(args.data + ": " + e.what());
  }
  AnimalRecord& animal = data.animal;
  animal = r.animal;
  animal.cycleLength = static_cast<uint16_t>(cycleMs);
  animal.discontinuity = data.fit.discontinuity;
  animal.prcBefore = data.fit.before.coefficients;
  animal.prcAfter = data.fit.after.coefficients;

  // Everything is made before anything is written, so that a refusal writes nothing.
  const std::string output = r.json ? FitJson(animal, data, table, r) : AnimalCsvText({animal});
  // The table is held from its reading to its replacing: runs that append at once keep
  // every row.
  std::optional<UpdateLock> tableLock;
  if (!args.append.empty()) tableLock.emplace(args.append);
  const std::string appended = args.append.empty() ? "" : AppendedTable(args.append, animal);
  const std::string plot = args.plot.empty() ? "" : PlotBytes(data, args);

  // Both files are opened (their temporaries created) before either is written, so that a
  // path that cannot be written leaves the other file as it was.
  std::unique_ptr<OutputFile> tableFile, plotFile;
  if (!args.append.empty()) tableFile = std::make_unique<OutputFile>(args.append);
  if (!args.plot.empty()) plotFile = std::make_unique<OutputFile>(args.plot);
  if (tableFile) tableFile->Write(appended);
  if (plotFile) plotFile->Write(plot);
  if (tableFile) tableFile->Finish();
  if (plotFile) plotFile->Finish();
  if (!r.json && !data.fit.outliers.empty()) {
    std::string lines;
    for (const size_t i : data.fit.outliers) {
      lines += (lines.empty() ? "" : ", ") + std::to_string(data.lines[i]);
    }
    std::cerr << "chorvox: " << Printable(args.data)
              << ": residual above 3 RMS (possible outlier, kept) on "
              << (data.fit.outliers.size() == 1 ? "line " : "lines ") << lines << "\n";
  }
  WriteOutputFile("", output);
  return 0;
}

}  // namespace

void RegisterAnimalsFitCommand(CLI::App& animals, int& exitCode) {
  const auto args = std::make_shared<FitArgs>();
  CLI::App* fit = animals.add_subcommand(
      "fit", "Fit an animal's response curves to playback data and give its animal row");
  fit->add_option("data", args->data, "CSV of playbacks: phase,cycle or stimulusMs,nextCallMs")
      ->required();
  fit->add_option("--number", args->number, "The animal's number (1 to 3 characters)");
  fit->add_option("--intensity", args->intensity, "Call intensity in dB (0 to 3 characters)");
  fit->add_option("--cycle", args->cycle,
                  "Free cycle in ms (default: the median of the unperturbed cycles)");
  fit->add_option("--discontinuity", args->discontinuity,
                  "The discontinuity, 0..1, or auto to fit it (default auto)");
  fit->add_option("--plot", args->plot, "Write a picture of the fit (.png, .svg or .pdf)")
      ->check(OutputPath());
  fit->add_option("--append", args->append, "Add the animal's row to this animal CSV table")
      ->check(OutputPath());
  AddForceFlag(fit);
  fit->add_option("--format", args->format,
                  "csv (the animal row) or json (with the fit's quality)");
  fit->callback([&exitCode, args] { exitCode = RunGuarded([&] { return RunFit(*args); }); });
}

}  // namespace chorvox::cli
