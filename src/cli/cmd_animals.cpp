// chorvox animals import|export|check: the animal file TIERE.DAT made from, and turned back
// into, a readable CSV table, and a check of every record against what the model needs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "model/animal_file.h"
#include "platform/cp437.h"
#include "platform/errors.h"

namespace chorvox::cli {
namespace {

// Converts between the fixed-length records of a binary animal file and a CSV table, and lists the
// records with a verdict on each. An import runs from ReadWholeFile through ParseCsv and
// ParseAnimals to encoded records, and writes nothing unless the whole table is valid. Export and
// check both start from ReadAllRecords, which decodes whole records without judging them;
// ExportCsv then formats them, while Check asks AnimalProblem about each. RegisterAnimalsCommand
// ties the three paths to subcommands that share one set of arguments.
constexpr const char* kHeader =
    "number,intensity,cycleLength,discontinuity,a0,a1,a2,a3,b0,b1,b2,b3";
// In cell order: ParseAnimals compares the header with these names and Where puts them into
// messages. A change here must also be made in kHeader, kColumns and ExportCsv, or exported tables
// no longer pass the import.
constexpr const char* kColumnNames[] = {"number", "intensity", "cycleLength", "discontinuity",
                                        "a0",     "a1",        "a2",          "a3",
                                        "b0",     "b1",        "b2",          "b3"};
constexpr int kColumns = 12;

struct Cell {
  std::string text;
  // Lets ParseCsv tell a line holding only "" from a blank line, since the text is empty in both
  // cases.
  bool quoted = false;
};

struct Row {
  int line = 0;  // line of the file on which the row starts, 1 = the header
  std::vector<Cell> cells;
};

// Reads in binary because the same function serves CSV text and animal records, which must arrive
// byte for byte. An empty file gives an empty string, which ParseAnimals reports as a missing
// header and Check as no records.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowIoError(path);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) ThrowIoError(path, EIO);
  return text.str();
}

// Strips spaces and tabs only; a text of nothing but blanks becomes empty.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// RFC 4180 style: commas separate cells, double quotes enclose cells that hold commas,
// quotes or line breaks ("" is a quote inside them); lines end in LF or CR LF. Blank lines
// are skipped. Unquoted cells lose surrounding blanks.
std::vector<Row> ParseCsv(const std::string& text, const std::string& file) {
  std::vector<Row> rows;
  size_t i = 0;
  // Skips a UTF-8 byte order mark, which would otherwise stick to the first header cell and make
  // it differ from "number".
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  int line = 1;
  while (i < text.size()) {
    Row row;
    // Taken before the cells are read, because a line break inside quotes moves the counter on
    // while the row still belongs to its first line.
    row.line = line;
    bool endOfRow = false;
    while (!endOfRow) {
      Cell cell;
      std::string raw;
      // Blanks before an opening quote are allowed.
      size_t j = i;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j < text.size() && text[j] == '"') {
        cell.quoted = true;
        // The blanks up to the quote are dropped here. In the unquoted branch i stays in front of
        // them and Trim removes them later.
        i = j + 1;
        for (;;) {
          if (i >= text.size()) {
            throw UsageError(file + ": line " + std::to_string(row.line) +
                             ": a quoted cell is not closed");
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              cell.text.push_back('"');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          cell.text.push_back(text[i++]);
        }
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        // After a closing quote only a comma, a line end or the end of the text may follow, so
        // "ab"c is refused rather than joined.
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          throw UsageError(file + ": line " + std::to_string(line) + ", column " +
                           std::to_string(row.cells.size() + 1) + ": text after the closing quote");
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          raw.push_back(text[i++]);
        }
        cell.text = Trim(raw);
      }
      row.cells.push_back(cell);
      // A comma always opens another cell, even at the end of the text, so "1,2," gives three
      // cells, the last one empty.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      // Two separate steps accept LF, CR LF and also a CR alone as one line end.
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      ++line;
      endOfRow = true;
    }
    // A blank line shows up as one unquoted empty cell. It is dropped from the rows but has
    // already been counted, so line numbers still match the file.
    const bool blank = row.cells.size() == 1 && !row.cells[0].quoted && row.cells[0].text.empty();
    if (!blank) rows.push_back(row);
  }
  return rows;
}

std::string Where(const std::string& file, int line, int column) {
  return file + ": line " + std::to_string(line) + ", column " + std::to_string(column) + " (" +
         kColumnNames[column - 1] + ")";
}

// A text of at most three code page 437 characters; "" when valid, else the problem.
std::string ParseText(const Cell& cell, bool required, std::string& out) {
  size_t bad = 0;
  if (!TryCp437(cell.text, out, &bad)) return "character not in code page 437";
  for (const char c : cell.text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "control character";
  }
  // Measured after conversion, because the limit is in code page 437 bytes: "ä12" takes four bytes
  // in UTF-8 but three here, and passes.
  if (out.size() > 3) return "longer than 3 characters";
  if (required && out.empty()) return "empty (an animal needs a number)";
  return {};
}

std::string ParseCycleLength(const std::string& text, uint16_t& out) {
  // Digits alone exclude signs, blanks and fractions, and at most five of them keep strtol from
  // overflowing. "99999" gets through this test and is caught by the range check below.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return "not an integer 1..32767: \"" + text + "\"";
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < 1 || value > 32767) return "not an integer 1..32767: \"" + text + "\"";
  out = static_cast<uint16_t>(value);
  return {};
}

std::string ParseReal(const std::string& text, double& out) {
  if (text.empty()) return "empty, a number is needed";
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The end must be that of the whole text, so "0.5x" fails. Comparing pointers rather than
  // looking for a terminating zero also catches a zero byte in the middle of the cell.
  if (end != text.c_str() + text.size()) return "not a number: \"" + text + "\"";
  if (!std::isfinite(value)) return "not a finite number: \"" + text + "\"";
  uint8_t bytes[6];
  // A trial run whose bytes are thrown away: it finds values the file format can't hold while the
  // row and column are still known for the message. The double itself is stored, and encoded again
  // by Import.
  if (!EncodeReal6(value, bytes)) return "too large for the 6-byte real: \"" + text + "\"";
  out = value;
  return {};
}

// Validates every row; returns the animals or throws UsageError listing every problem.
std::vector<AnimalRecord> ParseAnimals(const std::string& text, const std::string& file) {
  const std::vector<Row> rows = ParseCsv(text, file);
  std::vector<std::string> errors;
  // Header faults throw at once, since without the right columns the cell checks below would mean
  // nothing. Faults in the animals are collected instead, so that one run shows them all.
  if (rows.empty()) throw UsageError(file + ": empty, the header line is missing");
  const Row& header = rows[0];
  for (int column = 1; column <= kColumns; ++column) {
    if (static_cast<size_t>(column) > header.cells.size() ||
        header.cells[static_cast<size_t>(column - 1)].text != kColumnNames[column - 1]) {
      throw UsageError(file + ": line " + std::to_string(header.line) + ", column " +
                       std::to_string(column) + ": the header must be \"" + kHeader + "\"");
    }
  }
  if (header.cells.size() != kColumns) {
    throw UsageError(file + ": line " + std::to_string(header.line) + ", column " +
                     std::to_string(kColumns + 1) + ": the header must be \"" + kHeader + "\"");
  }
  // Row 0 is the header, so animal n is rows[n] and the first one too many is rows[kMaxAnimals +
  // 1]. The rows are still checked afterwards.
  if (rows.size() - 1 > static_cast<size_t>(kMaxAnimals)) {
    errors.push_back(file + ": " + std::to_string(rows.size() - 1) + " animals, at most " +
                     std::to_string(kMaxAnimals) + " fit the animal file (line " +
                     std::to_string(rows[kMaxAnimals + 1].line) + " is the 51st)");
  }
  std::vector<AnimalRecord> animals;
  for (size_t r = 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (row.cells.size() != kColumns) {
      // Points at the first missing or first surplus column: a row of 10 cells is reported at
      // column 11, one of 14 cells at column 13.
      errors.push_back(file + ": line " + std::to_string(row.line) + ", column " +
                       std::to_string(std::min(row.cells.size(), size_t{kColumns}) + 1) + ": " +
                       std::to_string(row.cells.size()) + " columns, " + std::to_string(kColumns) +
                       " expected");
      continue;
    }
    AnimalRecord animal;
    // Files a problem under its column and ignores the empty string, with which the Parse
    // functions report success. The record is kept even after a problem; that does no harm, as a
    // single error makes the function throw at the end.
    const auto check = [&](int column, const std::string& problem) {
      if (!problem.empty()) errors.push_back(Where(file, row.line, column) + ": " + problem);
    };
    check(1, ParseText(row.cells[0], true, animal.number));
    check(2, ParseText(row.cells[1], false, animal.intensity));
    check(3, ParseCycleLength(row.cells[2].text, animal.cycleLength));
    check(4, ParseReal(row.cells[3].text, animal.discontinuity));
    if (std::isfinite(animal.discontinuity) &&
        (animal.discontinuity < 0.0 || animal.discontinuity > 1.0)) {
      check(4, "a discontinuity lies in 0..1: \"" + row.cells[3].text + "\"");
    }
    // The b cells lie four places after the a cells: k = 2 reads a2 from column 7 and b2 from
    // column 11.
    for (int k = 0; k < 4; ++k) {
      check(5 + k, ParseReal(row.cells[static_cast<size_t>(4 + k)].text,
                             animal.prcBefore[static_cast<size_t>(k)]));
      check(9 + k, ParseReal(row.cells[static_cast<size_t>(8 + k)].text,
                             animal.prcAfter[static_cast<size_t>(k)]));
    }
    animals.push_back(animal);
  }
  if (!errors.empty()) {
    std::string message;
    // Each message after the first begins a new line with its own program prefix; the first is
    // left without one.
    for (size_t k = 0; k < errors.size(); ++k) message += (k ? "\nchorvox: " : "") + errors[k];
    message += "\nchorvox: no output written";
    throw UsageError(message);
  }
  return animals;
}

// Writes beside the target and renames, so a failure never leaves a half-written file.
void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  // The temporary lies in the target's directory because rename can't cross file systems. mkstemp
  // replaces the six X in place, so temp then holds the real name.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) ThrowIoError(path);
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the data, so the loop goes on from what is done; a call
    // interrupted by a signal is simply repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close and unlink may overwrite errno.
      const int error = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      ThrowIoError(path, error);
    }
    done += static_cast<size_t>(n);
  }
  ::fchmod(fd, 0644);
  // close can still report a failed write. In that case rename isn't tried and the old target
  // stays as it was.
  if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    ThrowIoError(path, error);
  }
}

// Every record of an animal file (not only the 50 the program offers).
std::vector<AnimalRecord> ReadAllRecords(const std::string& path, size_t& tailBytes) {
  const std::string bytes = ReadWholeFile(path);
  std::vector<AnimalRecord> animals;
  // The condition asks for a whole record, so a cut-off tail is never decoded; its length goes
  // back through tailBytes for ReportShape.
  for (size_t at = 0; at + kAnimalRecordBytes <= bytes.size(); at += kAnimalRecordBytes) {
    animals.push_back(DecodeAnimalRecord(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
  }
  tailBytes = bytes.size() % kAnimalRecordBytes;
  return animals;
}

std::string CsvText(const std::string& cp437) {
  const std::string utf8 = Utf8FromCp437(cp437);
  // Blanks at either end need quotes because ParseCsv trims unquoted cells: the number " 7" would
  // come back as "7".
  const bool quote = utf8.empty() || utf8.find_first_of(",\"\r\n") != std::string::npos ||
                     utf8.front() == ' ' || utf8.back() == ' ';
  if (!quote) return utf8;
  std::string out = "\"";
  for (const char c : utf8) {
    // A quote inside the cell is doubled, so 1" is written as "1""" and ParseCsv turns it back.
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Enough digits to give back the same double.
std::string Real17(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", value);
  return buf;
}

// Shorter form for the listing of Check, where nothing is read back: 0.1 prints as 0.1, while
// Real17 gives 0.10000000000000001.
std::string Real10(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", value);
  return buf;
}

std::string ExportCsv(const std::vector<AnimalRecord>& animals) {
  std::string out = std::string(kHeader) + "\n";
  for (const AnimalRecord& a : animals) {
    out += CsvText(a.number) + "," + CsvText(a.intensity) + "," + std::to_string(a.cycleLength) +
           "," + Real17(a.discontinuity);
    // Pointers let one loop run over both arrays without copying them; a before b is the order of
    // the header.
    for (const auto* coefficients : {&a.prcBefore, &a.prcAfter}) {
      for (const double c : *coefficients) {
        out += ',';
        out += Real17(c);
      }
    }
    out += "\n";
  }
  return out;
}

int Import(const std::string& csvFile, const std::string& outFile) {
  const std::vector<AnimalRecord> animals = ParseAnimals(ReadWholeFile(csvFile), csvFile);
  // Records follow each other with no header or separator, so the position alone gives the record
  // number. A table with only a header line gives an empty file.
  std::string bytes(animals.size() * kAnimalRecordBytes, '\0');
  for (size_t n = 0; n < animals.size(); ++n) {
    EncodeAnimalRecord(animals[n],
                       reinterpret_cast<uint8_t*>(bytes.data() + n * kAnimalRecordBytes));
  }
  WriteFileAtomically(outFile, bytes);
  return 0;
}

// Writes to standard error, so that a CSV table sent to standard output stays free of messages.
void ReportShape(const std::string& file, size_t records, size_t tailBytes) {
  if (records > static_cast<size_t>(kMaxAnimals)) {
    std::cerr << "chorvox: " << file << ": " << records << " records; the program offers the first "
              << kMaxAnimals << "\n";
  }
  if (tailBytes != 0) {
    std::cerr << "chorvox: " << file << ": " << tailBytes
              << " bytes after the last whole record are not read\n";
  }
}

// Exports records past kMaxAnimals as well, though Import refuses a table with that many rows.
int Export(const std::string& datFile, const std::string& outFile) {
  size_t tail = 0;
  const std::vector<AnimalRecord> animals = ReadAllRecords(datFile, tail);
  ReportShape(datFile, animals.size(), tail);
  const std::string csv = ExportCsv(animals);
  if (outFile.empty()) {
    std::cout << csv << std::flush;
  } else {
    WriteFileAtomically(outFile, csv);
  }
  return 0;
}

// Returns 0 only if there is at least one record and every record gets the verdict "ok". Bytes
// after the last whole record are reported but don't change the result.
int Check(const std::string& datFile) {
  size_t tail = 0;
  const std::vector<AnimalRecord> animals = ReadAllRecords(datFile, tail);
  bool allUsable = true;
  for (size_t n = 0; n < animals.size(); ++n) {
    const AnimalRecord& a = animals[n];
    std::string verdict = AnimalProblem(a);
    // Replaces whatever AnimalProblem found, so even a sound record past the limit counts as
    // unusable.
    if (n >= static_cast<size_t>(kMaxAnimals)) verdict = "not offered (beyond record 50)";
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
  ReportShape(datFile, animals.size(), tail);
  return allUsable ? 0 : 1;
}

}  // namespace

void RegisterAnimalsCommand(CLI::App& app, int& exitCode) {
  CLI::App* animals = app.add_subcommand("animals", "The animal file TIERE.DAT and its CSV form");
  animals->require_subcommand(1);

  struct Args {
    std::string input, output;
  };
  // Shared ownership keeps the arguments alive after this function returns, as the callbacks run
  // later, during parsing. One Args serves all three subcommands because exactly one of them is
  // accepted per run. exitCode is captured by reference and must outlive the parsing.
  const auto args = std::make_shared<Args>();

  CLI::App* imp = animals->add_subcommand("import", "Make an animal file from a CSV table");
  imp->add_option("csv", args->input, "CSV file (UTF-8)")->required();
  imp->add_option("-o,--output", args->output, "animal file to write")->required();
  imp->callback([&exitCode, args] {
    exitCode = RunGuarded([&] { return Import(args->input, args->output); });
  });

  CLI::App* exp = animals->add_subcommand("export", "Write an animal file as a CSV table");
  exp->add_option("file", args->input, "animal file")->required();
  exp->add_option("-o,--output", args->output, "CSV file to write (default: standard output)");
  exp->callback([&exitCode, args] {
    exitCode = RunGuarded([&] { return Export(args->input, args->output); });
  });

  CLI::App* chk =
      animals->add_subcommand("check", "List every record and whether the model can use it");
  chk->add_option("file", args->input, "animal file")->required();
  chk->callback([&exitCode, args] { exitCode = RunGuarded([&] { return Check(args->input); }); });
}

}  // namespace chorvox::cli
