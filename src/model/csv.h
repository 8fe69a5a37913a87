// SPDX-License-Identifier: MIT
#pragma once
// Comma-separated tables as people write them: RFC 4180 quoting, LF or CR LF line ends, an
// optional byte-order mark.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace chorvox {

struct CsvCell {
  std::string text;
  bool quoted = false;
};

struct CsvRow {
  int line = 0;  // line of the file on which the row starts, 1 = the first
  std::vector<CsvCell> cells;
};

// A text that cannot be read as a table at all (a quoted cell not closed, text after a
// closing quote); the message names the file and the line.
struct CsvError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Commas separate cells, double quotes enclose cells that hold commas, quotes or line breaks
// ("" is a quote inside them). Blank lines are skipped, and with `commentLines` also the
// lines whose first character is '#'. Unquoted cells lose surrounding blanks.
std::vector<CsvRow> ParseCsv(std::string_view text, const std::string& file,
                             bool commentLines = false);

// The first problem of a table and how many more there are, as one line:
// "FIRST (and N more problems)", or FIRST alone when there are no more.
std::string WithMoreProblems(const std::string& first, size_t more);

// A cell as a message quotes it: in double quotes, printable, cut after 32 characters with
// "..." (so that a huge cell makes no huge message and no cell acts on the terminal).
std::string QuotedCell(std::string_view text);

// A UTF-8 cell as written back: quoted when it is empty, holds a comma, quote or line break,
// or starts or ends with a blank.
std::string CsvCellText(std::string_view utf8);

}  // namespace chorvox
