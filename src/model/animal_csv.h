// SPDX-License-Identifier: MIT
#pragma once
// The animal table as CSV: one animal a row under the header
// "number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3", UTF-8.
#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/csv.h"
#include "model/oscillator.h"

namespace chorvox {

inline constexpr const char* kAnimalCsvHeader =
    "number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3";

// Whether a file name ends in ".csv", in any case: the name of an animal table rather than
// an animal file.
inline bool EndsWithCsv(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".csv";
}

// Every problem of the rows, one line each naming file, line and column.
class AnimalCsvErrors : public std::runtime_error {
 public:
  explicit AnimalCsvErrors(std::vector<std::string> problems)
      : std::runtime_error(problems.empty() ? std::string() : problems.front()),
        problems_(std::move(problems)) {}
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

// The animals of a table, every row checked against what an animal record can hold. Throws
// CsvError when the text is no table with the header (one problem), AnimalCsvErrors listing
// every row's problem otherwise.
std::vector<AnimalRecord> ParseAnimalCsv(std::string_view text, const std::string& file);

// Why a table row with the animal's values would be refused (empty when it would not): what
// AnimalProblem finds, or a discontinuity outside 0..1. `animals check` holds the records of
// an animal file to this.
std::string ImportProblem(const AnimalRecord& animal);

// Why an animal would not read back from its row as `ParseAnimalCsv` reads it, one problem
// a line ("column 3 (cycleLength): not an integer 1..32767: "0""); none when it would.
std::vector<std::string> AnimalRowProblems(const AnimalRecord& animal);

// The table of the animals, with enough digits to read back the same values.
std::string AnimalCsvText(const std::vector<AnimalRecord>& animals);
// One animal's row of that table, without its line end.
std::string AnimalCsvRow(const AnimalRecord& animal);

}  // namespace chorvox
