// SPDX-License-Identifier: MIT
#include "model/stimulus_schedule.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/csv.h"

namespace chorvox {
namespace {

// Turns a playback table into a list of stimuli sorted by onset. The text is split into rows
// first, the header then fixes which two columns hold the times, and each later row is checked
// against those positions. A bad row does not stop the loop, so one error can carry the first
// problem and the number of others. No partial list is returned: a single bad row makes the whole
// call throw.
constexpr const char* kOnset = "onsetMs";
constexpr const char* kOffset = "offsetMs";

std::string At(const std::string& file, int line, size_t column, const char* name) {
  return file + ": line " + std::to_string(line) + ", column " + std::to_string(column + 1) + " (" +
         name + ")";
}

// "" when the text is a finite number that is not negative, else the problem.
std::string ParseTime(const std::string& text, double& value) {
  if (text.empty()) return "empty, a time in ms is needed";
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Requiring ptr to reach the end rejects trailing characters, so "12ms" is not a number. Out of
  // range passes here because "1e999" is well formed; the next test reports it as not finite,
  // together with "inf" and "nan", which from_chars accepts.
  if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    return "not a number: \"" + text + "\"";
  }
  if (ec == std::errc::result_out_of_range || !std::isfinite(value)) {
    return "not a finite number: \"" + text + "\"";
  }
  if (value < 0) return "negative: \"" + text + "\"";
  return {};
}

}  // namespace

std::vector<ScheduledStimulus> ParseStimulusSchedule(std::string_view text,
                                                     const std::string& file) {
  const std::vector<CsvRow> rows = ParseCsv(text, file, /*commentLines=*/true);
  if (rows.empty()) {
    throw ScheduleError(file + ": empty, the header line with onsetMs and offsetMs is missing");
  }
  const CsvRow& header = rows[0];
  // The cell count stands for "not found", as no valid index can equal it. It also makes the first
  // of two equally named columns win.
  size_t onsetColumn = header.cells.size(), offsetColumn = header.cells.size();
  for (size_t c = 0; c < header.cells.size(); ++c) {
    if (header.cells[c].text == kOnset && onsetColumn == header.cells.size()) onsetColumn = c;
    if (header.cells[c].text == kOffset && offsetColumn == header.cells.size()) offsetColumn = c;
  }
  if (onsetColumn == header.cells.size() || offsetColumn == header.cells.size()) {
    throw ScheduleError(file + ": line " + std::to_string(header.line) +
                        ": the header must name the columns onsetMs and offsetMs");
  }
  if (rows.size() == 1) throw ScheduleError(file + ": no stimuli under the header");

  std::vector<ScheduledStimulus> stimuli;
  std::string first;
  size_t problems = 0;
  const auto problem = [&](std::string text) {
    if (problems++ == 0) first = std::move(text);
  };
  // With onsetMs at index 1 and offsetMs at index 3, a row needs 4 cells. Shorter rows must be
  // skipped before the indexing below.
  const size_t needed = std::max(onsetColumn, offsetColumn) + 1;
  for (size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    if (row.cells.size() < needed) {
      problem(file + ": line " + std::to_string(row.line) + ": " +
              std::to_string(row.cells.size()) +
              (row.cells.size() == 1 ? " column, " : " columns, ") + std::to_string(needed) +
              " or more expected");
      continue;
    }
    ScheduledStimulus s;
    s.line = row.line;
    const std::string onsetProblem = ParseTime(row.cells[onsetColumn].text, s.onsetMs);
    const std::string offsetProblem = ParseTime(row.cells[offsetColumn].text, s.offsetMs);
    // The chain reports at most one problem per row and compares the times only once both have
    // parsed. Equal times pass, giving a stimulus of zero length.
    if (!onsetProblem.empty()) {
      problem(At(file, row.line, onsetColumn, kOnset) + ": " + onsetProblem);
    } else if (!offsetProblem.empty()) {
      problem(At(file, row.line, offsetColumn, kOffset) + ": " + offsetProblem);
    } else if (s.offsetMs < s.onsetMs) {
      problem(At(file, row.line, offsetColumn, kOffset) + ": the stimulus ends (" +
              row.cells[offsetColumn].text + ") before it starts (" + row.cells[onsetColumn].text +
              ")");
    } else {
      stimuli.push_back(s);
    }
  }
  if (problems > 0) throw ScheduleError(WithMoreProblems(first, problems - 1));
  // Stable, so stimuli with the same onset keep their file order.
  std::stable_sort(
      stimuli.begin(), stimuli.end(),
      [](const ScheduledStimulus& a, const ScheduledStimulus& b) { return a.onsetMs < b.onsetMs; });
  return stimuli;
}

}  // namespace chorvox
