// SPDX-License-Identifier: MIT
// chorvox animals import|export|check: the animal file TIERE.DAT made from, and turned back
// into, a readable CSV table, and a check of every record against what the model needs.
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "frontends/cli/cmd_animals_fit.h"
#include "frontends/cli/commands.h"
#include "frontends/cli/files.h"
#include "model/animal_csv.h"
#include "model/animal_file.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/input_file.h"
#include "platform/outside_text.h"
#include "platform/text_page.h"

namespace chorvox::cli {
namespace {

// What an animal file holds beyond the records the program offers.
struct FileShape {
  size_t records = 0;    // in the whole file, when `counted`
  bool counted = true;   // false: more than the offered records, how many is not known
  size_t tailBytes = 0;  // after the last whole record
};

// The records the program offers (the first 50): the file is read only as far as they go,
// and for a larger file its size tells the rest.
std::vector<AnimalRecord> ReadOfferedRecords(const std::string& path, FileShape& shape) {
  InputFile file(path);
  bool more = false;
  const std::string bytes = file.ReadUpTo(size_t{kMaxAnimals} * kAnimalRecordBytes, more);
  std::vector<AnimalRecord> animals;
  for (size_t at = 0; at + kAnimalRecordBytes <= bytes.size(); at += kAnimalRecordBytes) {
    animals.push_back(DecodeAnimalRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
  }
  shape = FileShape{animals.size(), true, bytes.size() % kAnimalRecordBytes};
  if (more) {
    if (S_ISREG(file.Info().st_mode)) {
      const auto size = static_cast<size_t>(file.Info().st_size);
      shape = FileShape{size / kAnimalRecordBytes, true, size % kAnimalRecordBytes};
    } else {
      shape = FileShape{animals.size(), false, 0};
    }
  }
  return animals;
}

std::string Real10(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", value);
  return buf;
}

int Import(const std::string& csvFile, const std::string& outFile) {
  std::vector<AnimalRecord> animals;
  try {
    animals = ParseAnimalCsv(ReadInputFile(csvFile, kAnimalCsvLimit), csvFile);
  } catch (const CsvError& e) {
    throw UsageError(e.what());
  } catch (const AnimalCsvErrors& e) {
    // The first problems, enough to mend the file by; a count of the rest.
    constexpr size_t kShownProblems = 20;
    const std::vector<std::string>& problems = e.problems();
    std::string message;
    for (size_t k = 0; k < problems.size() && k < kShownProblems; ++k) {
      message += (k ? "\nchorvox: " : "") + problems[k];
    }
    if (problems.size() > kShownProblems) {
      message += "\nchorvox: " + csvFile + ": " + std::to_string(problems.size() - kShownProblems) +
                 " more problems";
    }
    message += "\nchorvox: no output written";
    throw UsageError(message);
  }
  WriteOutputFile(outFile, AnimalFileBytes(animals));
  return 0;
}

void ReportShape(const std::string& path, const FileShape& shape) {
  const std::string file = Printable(path);
  if (!shape.counted) {
    std::cerr << "chorvox: " << file << ": more than " << kMaxAnimals
              << " records; the program offers the first " << kMaxAnimals << "\n";
  } else if (shape.records > static_cast<size_t>(kMaxAnimals)) {
    std::cerr << "chorvox: " << file << ": " << shape.records
              << " records; the program offers the first " << kMaxAnimals << "\n";
  }
  if (shape.tailBytes != 0) {
    std::cerr << "chorvox: " << file << ": " << shape.tailBytes
              << " bytes after the last whole record are not read\n";
  }
}

int Export(const std::string& datFile, const std::string& outFile) {
  FileShape shape;
  const std::vector<AnimalRecord> animals = ReadOfferedRecords(datFile, shape);
  ReportShape(datFile, shape);
  const std::string csv = AnimalCsvText(animals);
  WriteOutputFile(outFile, csv);
  return 0;
}

int Check(const std::string& datFile) {
  FileShape shape;
  const std::vector<AnimalRecord> animals = ReadOfferedRecords(datFile, shape);
  // Records the program does not offer make the file not wholly usable.
  bool allUsable = shape.counted && shape.records <= static_cast<size_t>(kMaxAnimals);
  for (size_t n = 0; n < animals.size(); ++n) {
    const AnimalRecord& a = animals[n];
    std::string verdict = ImportProblem(a);
    if (!verdict.empty()) allUsable = false;
    std::cout << FormatInt(static_cast<long long>(n + 1), 3) << "  Nr "
              << PadLeft(Utf8FromCp437(a.number), 3) << "  "
              << PadLeft(Utf8FromCp437(a.intensity), 3) << " dB  " << FormatInt(a.cycleLength, 5)
              << " ms  d " << Real10(a.discontinuity) << "  a";
    for (const double c : a.prcBefore) std::cout << " " << Real10(c);
    std::cout << "  b";
    for (const double c : a.prcAfter) std::cout << " " << Real10(c);
    std::cout << "  " << (verdict.empty() ? "ok" : verdict) << "\n";
  }
  if (animals.empty()) {
    std::cout << datFile << ": no records\n";
    allUsable = false;
  }
  ReportShape(datFile, shape);
  return allUsable ? 0 : 1;
}

}  // namespace

void RegisterAnimalsCommand(CLI::App& app, int& exitCode) {
  CLI::App* animals = app.add_subcommand("animals", "The animal file TIERE.DAT and its CSV form");
  animals->require_subcommand(1);

  struct Args {
    std::string input, output;
  };
  const auto args = std::make_shared<Args>();

  CLI::App* imp = animals->add_subcommand("import", "Make an animal file from a CSV table");
  imp->add_option("csv", args->input, "CSV file (UTF-8)")->required();
  imp->add_option("-o,--output", args->output, "animal file to write")
      ->required()
      ->check(OutputPath());
  AddForceFlag(imp);
  imp->callback([&exitCode, args] {
    exitCode = RunGuarded([&] { return Import(args->input, args->output); });
  });

  CLI::App* exp = animals->add_subcommand("export", "Write an animal file as a CSV table");
  exp->add_option("file", args->input, "animal file")->required();
  exp->add_option("-o,--output", args->output, "CSV file to write (default: standard output)")
      ->check(OutputPath());
  AddForceFlag(exp);
  exp->callback([&exitCode, args] {
    exitCode = RunGuarded([&] { return Export(args->input, args->output); });
  });

  CLI::App* chk =
      animals->add_subcommand("check", "List every record and whether the model can use it");
  chk->add_option("file", args->input, "animal file")->required();
  chk->callback([&exitCode, args] { exitCode = RunGuarded([&] { return Check(args->input); }); });

  RegisterAnimalsFitCommand(*animals, exitCode);
}

}  // namespace chorvox::cli
