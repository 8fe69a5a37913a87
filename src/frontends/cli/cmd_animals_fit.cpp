// SPDX-License-Identifier: MIT
// chorvox animals fit: from the measured playbacks of one animal to its row of the animal
// table, with the fit's quality and uncertainty and a picture of it.
#include "frontends/cli/cmd_animals_fit.h"

#include <cstdint>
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
#include "frontends/cli/fit_request.h"
#include "model/animal_csv.h"
#include "model/animal_file.h"
#include "platform/cp437.h"
#include "screens/fit_plot.h"

namespace chorvox::cli {
namespace {

using Json = nlohmann::ordered_json;

// The options of one fit as typed. plot and append are file names, and empty means not asked for;
// the texts in fit are judged later by CheckFitOptions.
struct FitArgs {
  std::string data;
  FitOptionTexts fit;
  std::string plot, append;
};

// Works on a copy, because the checks must also know whether a picture is wanted, and that follows
// from the file name held outside the option texts. The default number of resamples, for one,
// depends on it.
FitRequest CheckOptions(const FitArgs& args) {
  FitOptionTexts t = args.fit;
  t.plot = !args.plot.empty();
  return CheckFitOptions(t);
}

// Only a fault in the table's text is turned into a usage error here. The file is read outside the
// try block, so a failure to read it passes on unchanged.
PlaybackTable ReadTable(const std::string& file, const PlaybackReading& reading) {
  const std::string text = ReadInputFile(file, kPlaybackLimit);
  try {
    return ParsePlaybackTable(text, file, reading);
  } catch (const CsvError& e) {
    throw UsageError(e.what());
  }
}

// The free cycle in whole ms, as the animal file holds it: --cycle, else the median of the
// table's unperturbed cycles (`free`).
long long FreeCycleMs(const FitRequest& r, const PlaybackTable& table,
                      const std::optional<FreeCycleSpread>& free, const std::string& file) {
  // A cycle given by option wins even when the table has unperturbed rows; 0 means that none was
  // given.
  if (r.cycleMs > 0) return r.cycleMs;
  // Tested before the missing median, since advice to add rows with an empty stimulusMs would not
  // fit a phase,cycle table.
  if (table.form == PlaybackForm::kPhase) {
    throw UsageError("--cycle MS is needed: a phase,cycle table does not hold the free cycle");
  }
  if (!free) {
    throw UsageError(file +
                     ": no free cycle: give --cycle MS or rows with an empty stimulusMs "
                     "(unperturbed cycles)");
  }
  // The range is tested after rounding, on the value that will be stored: a median of 0.4 ms
  // becomes 0 and is refused. RunFit later narrows the result to 16 bits.
  const long long ms = Nearest(free->median);
  if (ms < 1 || ms > kLongestCycleMs) {
    throw UsageError(file + ": the median unperturbed cycle of " + std::to_string(ms) +
                     " ms lies outside 1.." + std::to_string(kLongestCycleMs) + " ms");
  }
  return ms;
}

// Needs at least one problem: front() would be invalid on an empty list, and the size less one
// would wrap round. With three problems the first is shown and 2 are counted as more.
std::string FirstProblem(const AnimalCsvErrors& e) {
  return WithMoreProblems(e.problems().front(), e.problems().size() - 1);
}

// For messages: number 12 with intensity 80 gives "animal 12 at 80 dB", and without an intensity
// just "animal 12".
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
  // A full table is refused before the row is added; one with a single place left is accepted and
  // is then full.
  if (animals.size() >= static_cast<size_t>(kMaxAnimals)) {
    throw UsageError(file + " already holds " + std::to_string(animals.size()) +
                     " animals, the most an animal file takes");
  }
  // Both texts must be equal for a clash, so the same animal at another intensity is accepted. The
  // row number in the message counts animals from 1, not lines of the file.
  for (size_t k = 0; k < animals.size(); ++k) {
    if (animals[k].number == animal.number && animals[k].intensity == animal.intensity) {
      throw UsageError(file + " already holds " + AnimalName(animal) + " (animal row " +
                       std::to_string(k + 1) + ")");
    }
  }
  // A single CRLF anywhere in the table makes the new row end in CRLF too.
  const std::string newLine = original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string table = original;
  // Without this, a table whose last line has no line end would have the new row joined on to its
  // last animal.
  if (!table.empty() && table.back() != '\n') table += newLine;
  table += AnimalCsvRow(animal) + newLine;
  // The table as written must read back with the new animal exactly as fitted.
  const std::vector<AnimalRecord> back = ParseAnimalCsv(table, file);
  // The count is compared first, so back() is never reached on an empty list. It also catches a
  // new row that reads back as no row, or as more than one.
  if (back.size() != animals.size() + 1 || !(back.back() == animal)) {
    throw UsageError(file + ": the new row would not read back as fitted; nothing written");
  }
  return table;
}

Json Optional(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Turns an order of 0 or less into null, so that it cannot be read as a polynomial of order 0.
Json Order(int order) {
  return order > 0 ? Json(order) : Json(nullptr);
}

// The indices in which point into lines, points and residuals alike, so these three must keep the
// same length and order. The line number lets a reader find the playback in the table.
Json Rows(const std::vector<size_t>& which, const FitPlotData& data) {
  Json rows = Json::array();
  for (const size_t i : which) {
    Json o;
    o["line"] = data.lines[i];
    o["phase"] = data.points[i].phase;
    o["cycle"] = data.points[i].cycle;
    o["residual"] = data.fit.residuals[i];
    rows.push_back(std::move(o));
  }
  return rows;
}

// Sets the same top-level keys for every fit; a value that the fit does not have is null or an
// empty list, so a reader need not test whether a key exists.
std::string FitJson(const FitPlotData& data, const PlaybackTable& table, const FitRequest& r,
                    const std::optional<FreeCycleSpread>& free,
                    const std::vector<std::string>& warnings) {
  const AnimalRecord& a = data.animal;
  const ResponseFit& fit = data.fit;
  Json doc;
  doc["number"] = Utf8FromCp437(a.number);
  doc["intensity"] = Utf8FromCp437(a.intensity);
  doc["cycleLength"] = a.cycleLength;
  doc["discontinuity"] = a.discontinuity;
  // Two loops rather than one, because the keys keep the order in which they are added: a0 to a3
  // come first, then b0 to b3.
  for (size_t k = 0; k < 4; ++k) doc["a" + std::to_string(k)] = a.prcBefore[k];
  for (size_t k = 0; k < 4; ++k) doc["b" + std::to_string(k)] = a.prcAfter[k];
  doc["discontinuitySource"] = fit.discontinuityGiven ? "given" : "fitted";
  // Must use the same test as FreeCycleMs, or the source named here would not be the one used.
  doc["cycleSource"] = r.cycleMs > 0 ? "option" : "median";
  doc["unperturbedRows"] = UnperturbedRows(table);
  doc["rows"] = data.points.size();
  doc["rowsBefore"] = fit.before.rows;
  doc["rowsAfter"] = fit.after.rows;
  doc["rms"] = fit.rms;
  doc["rmsBefore"] = fit.before.rms;
  doc["rmsAfter"] = fit.after.rms;
  doc["rSquaredBefore"] = Optional(fit.before.rSquared);
  doc["rSquaredAfter"] = Optional(fit.after.rSquared);
  doc["outlierLimit"] = fit.outlierLimit;
  doc["outliers"] = Rows(fit.outliers, data);
  doc["rmsAdjusted"] = Optional(fit.rmsAdjusted);
  doc["impossible"] = Rows(fit.impossible, data);
  doc["dInterval"] =
      fit.discontinuityInterval
          ? Json::array({fit.discontinuityInterval->first, fit.discontinuityInterval->second})
          : Json(nullptr);
  // Set to null first so that the key keeps its place in the order; a band, if there is one,
  // replaces the value only.
  doc["band"] = nullptr;
  if (fit.band) {
    doc["band"] = {
        {"phase", fit.band->phase}, {"lower", fit.band->lower}, {"upper", fit.band->upper}};
  }
  doc["standardErrors"] = nullptr;
  // Given for both sides or for neither: if one side has no standard errors, the whole entry stays
  // null.
  if (fit.before.standardErrors && fit.after.standardErrors) {
    doc["standardErrors"] = {{"a", *fit.before.standardErrors}, {"b", *fit.after.standardErrors}};
  }
  doc["order"] = {{"before", Order(fit.before.order)}, {"after", Order(fit.after.order)}};
  Json models = Json::array();
  for (const ModelComparison& m : fit.models) {
    // The JSON library reads a list of pairs that each start with a string as an object, so each
    // comparison becomes an object, with another one inside for the orders.
    models.push_back({{"discontinuity", m.discontinuity},
                      {"order", {{"before", Order(m.orderBefore)}, {"after", Order(m.orderAfter)}}},
                      {"aicc", Optional(m.aicc)}});
  }
  doc["models"] = std::move(models);
  // ms is the cycle the fit used, median what the table itself shows. With --cycle 500 and
  // unperturbed rows around 512.5, both numbers appear, so the two can be compared.
  doc["freeCycle"] = {
      {"ms", a.cycleLength},
      {"median", free ? Json(free->median) : Json(nullptr)},
      {"iqr", free ? Json(free->upperQuartile - free->lowerQuartile) : Json(nullptr)},
      {"rows", free ? free->rows : 0}};
  doc["bootstrap"] = {{"resamples", fit.resamples}, {"seed", r.options.seed}};
  doc["version"] = CHORVOX_VERSION;
  doc["warnings"] = warnings;
  return doc.dump() + "\n";
}

// The picture of the fit as the file name asks: PNG, SVG or PDF.
std::string PlotBytes(const FitPlotData& data, const FitArgs& args) {
  Figure figure = FigureFor(args.plot, {});
  const AnimalRecord& a = data.animal;
  figure.title = "Response-curve fit of animal " + Utf8FromCp437(a.number);
  // The description records how the picture was made. std::to_string writes six decimals, so a
  // discontinuity of 0.5 reads 0.500000.
  figure.description = "Made by chorvox animals fit from " + args.data + ": cycle " +
                       std::to_string(a.cycleLength) + " ms, discontinuity " +
                       std::to_string(a.discontinuity) + ", " + std::to_string(data.points.size()) +
                       " playbacks.";
  return FigureBytes(
      figure, [&data](Platform& p) { DrawFitPlotScreen(p, data); }, args.plot);
}

// A name as the picture shows it: code page 437, anything else as '?'.
std::string Cp437Name(const std::string& utf8) {
  // If one character has no place in code page 437, the whole name falls back to ASCII, byte by
  // byte: an ä, two bytes in UTF-8, then shows as two question marks. The cast matters where char
  // is signed, as bytes from 0x80 up would otherwise compare as negative.
  std::string cp437;
  if (TryCp437(utf8, cp437)) return cp437;
  std::string shown;
  for (const char c : utf8) shown += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return shown;
}

int RunFit(const FitArgs& args) {
  // The row or the JSON goes to standard output in every run, so it is entered as "-" beside the
  // two optional files. This comes before any file is read.
  RefuseSharedOutputs({{"--append", args.append},
                       {"--plot", args.plot},
                       {"the animal row (standard output)", "-"}});
  const FitRequest r = CheckOptions(args);
  const PlaybackTable table = ReadTable(args.data, r.reading);
  const std::optional<FreeCycleSpread> free = FreeCycleMeasured(table);
  // The cycle has to be settled before the playbacks become points, because PlaybackPoints takes
  // it as an input.
  const long long cycleMs = FreeCycleMs(r, table, free, args.data);

  FitPlotData data;
  PlaybackData measured = PlaybackPoints(table, static_cast<double>(cycleMs), args.data);
  data.points = std::move(measured.points);
  data.lines = std::move(measured.lines);
  data.file = Cp437Name(args.data);
  // Zero when --cycle was given, since the unperturbed rows then did not set the cycle. The JSON
  // still counts them in unperturbedRows.
  data.unperturbedCycles = r.cycleMs > 0 ? 0 : UnperturbedRows(table);
  try {
    data.fit = FitResponse(data.points, r.options);
  } catch (const FitError& e) {
    throw UsageError(args.data + ": " + e.what());
  }
  AnimalRecord identity = r.animal;
  // Set here and not with the other options, because the cycle may come from the table's median,
  // which the option checks do not see.
  identity.cycleLength = static_cast<uint16_t>(cycleMs);
  data.animal = FittedAnimal(data.fit, identity);
  const std::vector<std::string> warnings =
      FitWarnings(data.fit, r, free, data.lines, "line", Printable(args.data) + ": ");

  // Everything is made before anything is written, so that a refusal writes nothing.
  const std::string output =
      r.json ? FitJson(data, table, r, free, warnings) : AnimalCsvText({data.animal});
  // The table is held from its reading to its replacing: runs that append at once keep
  // every row.
  std::optional<UpdateLock> tableLock;
  // The lock must be taken before AppendedTable reads the file. It is declared ahead of tableFile
  // and so is destroyed after it, at the end of the function.
  if (!args.append.empty()) tableLock.emplace(args.append);
  const std::string appended = args.append.empty() ? "" : AppendedTable(args.append, data.animal);
  const std::string plot = args.plot.empty() ? "" : PlotBytes(data, args);

  // Both files are opened (their temporaries created) before either is written, so that a
  // path that cannot be written leaves the other file as it was.
  std::unique_ptr<OutputFile> tableFile, plotFile;
  if (!args.append.empty()) tableFile = std::make_unique<OutputFile>(args.append);
  if (!args.plot.empty()) plotFile = std::make_unique<OutputFile>(args.plot);
  // Both writes come before either Finish, so if writing the picture throws, the table has not
  // been finished either.
  if (tableFile) tableFile->Write(appended);
  if (plotFile) plotFile->Write(plot);
  if (tableFile) tableFile->Finish();
  if (plotFile) plotFile->Finish();
  // With JSON the warnings are already part of the document, so they are printed only beside the
  // CSV row.
  if (!r.json) {
    for (const std::string& w : warnings) std::cerr << "chorvox: " << w << "\n";
  }
  // Comes last, so the row is printed only once the table and the picture are finished.
  WriteOutputFile("", output);
  return 0;
}

}  // namespace

// Options are stored as text and judged in RunFit, so the defaults named in the help below are
// words only and must be kept in step with CheckFitOptions. The callback shares ownership of args,
// which CLI11 fills after this function has returned.
void RegisterAnimalsFitCommand(CLI::App& animals, int& exitCode) {
  const auto args = std::make_shared<FitArgs>();
  CLI::App* fit = animals.add_subcommand(
      "fit", "Fit an animal's response curves to playback data and give its animal row");
  fit->add_option("data", args->data, "CSV of playbacks: phase,cycle or stimulusMs,nextCallMs")
      ->required();
  fit->add_option("--number", args->fit.number, "The animal's number (1 to 3 characters)");
  fit->add_option("--intensity", args->fit.intensity, "Call intensity in dB (0 to 3 characters)");
  fit->add_option("--cycle", args->fit.cycle,
                  "Free cycle in ms (default: the median of the unperturbed cycles)");
  fit->add_option("--discontinuity", args->fit.discontinuity,
                  "The discontinuity, 0..1, or auto to fit it (default auto)");
  fit->add_option("--order", args->fit.order,
                  "Order of each side's polynomial, 1 to 3, or auto to choose it (default auto)");
  fit->add_option("--bootstrap", args->fit.bootstrap,
                  "Resamples for the uncertainty (default 200 with --format json or --plot, "
                  "else 0)");
  fit->add_option("--seed", args->fit.seed, "Seed of the resamples (default 1)");
  fit->add_option("--exclude", args->fit.exclude,
                  "Lines of the table to leave out, comma-separated (the header is line 1)");
  fit->add_flag("--strict", args->fit.strict,
                "Refuse the table when a next call comes before its stimulus");
  fit->add_flag("--keep-outliers", args->fit.keepOutliers, "Keep possible outliers in the fit");
  fit->add_option("--plot", args->plot, "Write a picture of the fit (.png, .svg or .pdf)")
      ->check(OutputPath());
  fit->add_option("--append", args->append, "Add the animal's row to this animal CSV table")
      ->check(OutputPath());
  AddForceFlag(fit);
  fit->add_option("--format", args->fit.format,
                  "csv (the animal row) or json (with the fit's quality and uncertainty)");
  fit->callback([&exitCode, args] { exitCode = RunGuarded([&] { return RunFit(*args); }); });
}

}  // namespace chorvox::cli
