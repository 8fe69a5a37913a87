// SPDX-License-Identifier: MIT
#include "model/animal_csv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/animal_file.h"
#include "platform/cp437.h"
#include "platform/outside_text.h"

namespace chorvox {
namespace {

// Turns CSV text into animal records and records back into CSV rows. Reading goes through
// ParseCsv; the header is then checked cell by cell, and each row of twelve cells goes through
// AnimalFromCells, whose callback receives the problems. Header faults throw at once, while row
// faults are collected and thrown together, so a list with a bad row is not returned. Writing a
// record and reading its row with the same checks shows whether it would survive the round trip.
constexpr const char* kColumnNames[] = {"number", "intensity", "cycleLength", "discontinuity",
                                        "a0",     "a1",        "a2",          "a3",
                                        "b0",     "b1",        "b2",          "b3"};
// The names above and kAnimalCsvHeader must list the same columns in the same order: the parser
// compares with the names, while the writer emits the other text.
constexpr int kColumns = 12;

// A cell as a message quotes it, with the size of one that is cut short.
std::string Shown(const std::string& text) {
  const std::string quoted = QuotedCell(text);
  // The size is that of the whole cell, not of the part shown.
  if (EchoesWhole(text)) return quoted;
  return quoted + " (" + std::to_string(text.size()) + " bytes)";
}

// Columns count from 1, so `column` must lie in 1..12; column 3 gives "(cycleLength)".
std::string Where(const std::string& file, int line, int column) {
  return file + ": line " + std::to_string(line) + ", column " + std::to_string(column) + " (" +
         kColumnNames[column - 1] + ")";
}

// A text of at most three code page 437 characters; "" when valid, else the problem.
std::string ParseText(const CsvCell& cell, bool required, std::string& out) {
  // Length is measured after conversion: a letter of two UTF-8 bytes that becomes one code page
  // byte counts as one character.
  if (!TryCp437(cell.text, out)) return "character not in code page 437";
  for (const char c : cell.text) {
    // A quoted cell may hold tabs or line breaks, which end here.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "control character";
  }
  if (out.size() > 3) return "longer than 3 characters";
  if (required && out.empty()) return "empty (an animal needs a number)";
  return {};
}

std::string ParseCycleLength(const std::string& text, uint16_t& out) {
  // Allowing only digits, five at most, rules out signs and blanks and keeps strtol from
  // overflowing: 99999 still fits and fails the range check below, while "00012" reads as 12.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return "not an integer 1..32767: " + Shown(text);
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < 1 || value > 32767) return "not an integer 1..32767: " + Shown(text);
  out = static_cast<uint16_t>(value);
  return {};
}

std::string ParseReal(const std::string& text, double& out) {
  if (text.empty()) return "empty, a number is needed";
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "1.5x" ends before the cell does and is
  // refused.
  if (end != text.c_str() + text.size()) return "not a number: " + Shown(text);
  if (!std::isfinite(value)) return "not a finite number: " + Shown(text);
  uint8_t bytes[6];
  // The encoded bytes are dropped; the call only tests the range. `out` gets the double itself,
  // not its value rounded to six bytes.
  if (!EncodeReal6(value, bytes)) return "too large for the 6-byte real: " + Shown(text);
  out = value;
  return {};
}

// The animal of a row's twelve cells; `report` gets each problem with its column (1..12).
template <typename Report>
AnimalRecord AnimalFromCells(const std::vector<CsvCell>& cells, Report&& report) {
  // Needs twelve cells, as the indexes below are not checked. Every column is tried even after a
  // failure, so one pass reports all of a row's problems.
  AnimalRecord animal;
  const auto check = [&](int column, const std::string& problem) {
    if (!problem.empty()) report(column, problem);
  };
  check(1, ParseText(cells[0], true, animal.number));
  check(2, ParseText(cells[1], false, animal.intensity));
  check(3, ParseCycleLength(cells[2].text, animal.cycleLength));
  check(4, ParseReal(cells[3].text, animal.discontinuity));
  // A cell such as 1.5 is a valid real and fails only here.
  if (std::isfinite(animal.discontinuity) &&
      (animal.discontinuity < 0.0 || animal.discontinuity > 1.0)) {
    check(4, "a discontinuity lies in 0..1: " + Shown(cells[3].text));
  }
  // With k = 2, a2 is column 7 in cells[6] and b2 is column 11 in cells[10]. Problems therefore
  // come in the order a0, b0, a1, b1.
  for (int k = 0; k < 4; ++k) {
    check(5 + k, ParseReal(cells[static_cast<size_t>(4 + k)].text,
                           animal.prcBefore[static_cast<size_t>(k)]));
    check(9 + k, ParseReal(cells[static_cast<size_t>(8 + k)].text,
                           animal.prcAfter[static_cast<size_t>(k)]));
  }
  return animal;
}

}  // namespace

std::vector<AnimalRecord> ParseAnimalCsv(std::string_view text, const std::string& file) {
  const std::vector<CsvRow> rows = ParseCsv(text, file);
  std::vector<std::string> errors;
  if (rows.empty()) throw CsvError(file + ": empty, the header line is missing");
  const CsvRow& header = rows[0];
  for (int column = 1; column <= kColumns; ++column) {
    // The size test comes first, so a short header fails at its first absent column instead of
    // being indexed past its end.
    if (static_cast<size_t>(column) > header.cells.size() ||
        header.cells[static_cast<size_t>(column - 1)].text != kColumnNames[column - 1]) {
      throw CsvError(file + ": line " + std::to_string(header.line) + ", column " +
                     std::to_string(column) + ": the header must be \"" + kAnimalCsvHeader + "\"");
    }
  }
  // At least twelve cells are certain after the loop, so this catches surplus ones and points at
  // column 13.
  if (header.cells.size() != kColumns) {
    throw CsvError(file + ": line " + std::to_string(header.line) + ", column " +
                   std::to_string(kColumns + 1) + ": the header must be \"" + kAnimalCsvHeader +
                   "\"");
  }
  // rows[0] is the header, so rows[51] is the 51st animal. The rows are still checked afterwards,
  // to list their problems too.
  if (rows.size() - 1 > static_cast<size_t>(kMaxAnimals)) {
    errors.push_back(file + ": " + std::to_string(rows.size() - 1) + " animals, at most " +
                     std::to_string(kMaxAnimals) + " fit the animal file (line " +
                     std::to_string(rows[kMaxAnimals + 1].line) + " is the 51st)");
  }
  std::vector<AnimalRecord> animals;
  for (size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    if (row.cells.size() != kColumns) {
      // Names the first absent or surplus column: 10 cells give column 11, 14 cells give column
      // 13.
      errors.push_back(file + ": line " + std::to_string(row.line) + ", column " +
                       std::to_string(std::min(row.cells.size(), size_t{kColumns}) + 1) + ": " +
                       std::to_string(row.cells.size()) + " columns, " + std::to_string(kColumns) +
                       " expected");
      continue;
    }
    const AnimalRecord animal =
        AnimalFromCells(row.cells, [&](int column, const std::string& problem) {
          errors.push_back(Where(file, row.line, column) + ": " + problem);
        });
    animals.push_back(animal);
  }
  // Records with problems were appended as well; this throw keeps them from the caller.
  if (!errors.empty()) throw AnimalCsvErrors(std::move(errors));
  return animals;
}

namespace {

// Enough digits to give back the same double.
std::string Real17(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", value);
  return buf;
}

}  // namespace

std::string ImportProblem(const AnimalRecord& animal) {
  // Only the first problem is returned, with AnimalProblem's findings ahead of the range check.
  if (std::string problem = AnimalProblem(animal); !problem.empty()) return problem;
  if (!(animal.discontinuity >= 0.0 && animal.discontinuity <= 1.0)) {
    return "discontinuity outside 0..1";
  }
  return {};
}

std::string AnimalCsvRow(const AnimalRecord& a) {
  std::string row = CsvCellText(Utf8FromCp437(a.number)) + "," +
                    CsvCellText(Utf8FromCp437(a.intensity)) + "," + std::to_string(a.cycleLength) +
                    "," + Real17(a.discontinuity);
  // The order must match the header: a0..a3 from prcBefore, then b0..b3 from prcAfter.
  for (const auto* coefficients : {&a.prcBefore, &a.prcAfter}) {
    for (const double c : *coefficients) {
      row += ',';
      row += Real17(c);
    }
  }
  return row;
}

std::vector<std::string> AnimalRowProblems(const AnimalRecord& animal) {
  std::vector<std::string> problems;
  // The eleven commas keep the row from being skipped as blank, and CsvCellText quotes commas and
  // line breaks within texts, so front() exists and has twelve cells.
  const std::vector<CsvRow> rows = ParseCsv(AnimalCsvRow(animal), "");
  AnimalFromCells(rows.front().cells, [&](int column, const std::string& problem) {
    problems.push_back("column " + std::to_string(column) + " (" + kColumnNames[column - 1] +
                       "): " + problem);
  });
  return problems;
}

std::string AnimalCsvText(const std::vector<AnimalRecord>& animals) {
  // Without animals the result is the header line alone.
  std::string out = std::string(kAnimalCsvHeader) + "\n";
  for (const AnimalRecord& a : animals) out += AnimalCsvRow(a) + "\n";
  return out;
}

}  // namespace chorvox
