// SPDX-License-Identifier: MIT
#include "model/csv.h"

#include "platform/outside_text.h"

namespace chorvox {
namespace {

// Splits CSV text into rows of cells in a single pass, and quotes cells for writing and for
// messages. The parser keeps one position and one line counter; each turn of its inner loop takes
// one cell, quoted or plain, then a comma or the row's end. Plain cells are trimmed, quoted ones
// kept exactly, and the writer quotes accordingly.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::vector<CsvRow> ParseCsv(std::string_view text, const std::string& file, bool commentLines) {
  std::vector<CsvRow> rows;
  size_t i = 0;
  // Left in place, the mark would become part of the first cell and spoil a header comparison.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  int line = 1;
  while (i < text.size()) {
    // Tested only where a row starts, so a '#' further on or inside a quoted cell is data.
    if (commentLines && text[i] == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      if (i < text.size()) ++i;
      ++line;
      continue;
    }
    CsvRow row;
    row.line = line;
    bool endOfRow = false;
    while (!endOfRow) {
      CsvCell cell;
      std::string raw;
      // Blanks before an opening quote are allowed.
      size_t j = i;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      if (j < text.size() && text[j] == '"') {
        cell.quoted = true;
        i = j + 1;
        for (;;) {
          if (i >= text.size()) {
            // Names the row's first line, as `line` has by now run to the end of the text.
            throw CsvError(file + ": line " + std::to_string(row.line) +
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
          // Counting breaks inside cells keeps the line numbers of later rows right.
          if (text[i] == '\n') ++line;
          cell.text.push_back(text[i++]);
        }
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          throw CsvError(file + ": line " + std::to_string(line) + ", column " +
                         std::to_string(row.cells.size() + 1) + ": text after the closing quote");
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          raw.push_back(text[i++]);
        }
        cell.text = Trim(raw);
      }
      row.cells.push_back(cell);
      // Another cell always follows a comma, even at the end of the text: "a," gives two cells,
      // the second empty.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      // CR LF is taken as one line end.
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      ++line;
      endOfRow = true;
    }
    // A lone "" is quoted and so stays a row.
    const bool blank = row.cells.size() == 1 && !row.cells[0].quoted && row.cells[0].text.empty();
    if (!blank) rows.push_back(row);
  }
  return rows;
}

std::string CsvCellText(std::string_view utf8) {
  // The empty test must come first, as front() and back() need a character.
  const bool quote = utf8.empty() || utf8.find_first_of(",\"\r\n") != std::string::npos ||
                     utf8.front() == ' ' || utf8.back() == ' ';
  if (!quote) return std::string(utf8);
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string QuotedCell(std::string_view text) {
  std::string quoted(1, '"');
  quoted += EchoToken(text);
  quoted += '"';
  return quoted;
}

// `more` does not count `first` itself.
std::string WithMoreProblems(const std::string& first, size_t more) {
  if (more == 0) return first;
  return first + " (and " + std::to_string(more) +
         (more == 1 ? " more problem)" : " more problems)");
}

}  // namespace chorvox
