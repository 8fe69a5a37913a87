// SPDX-License-Identifier: MIT
#include "fitting/playback_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "fitting/statistics.h"
#include "model/csv.h"

namespace chorvox {
namespace {

// Turns the CSV text of playback measurements into checked rows, and those rows into points given
// as fractions of the free cycle. The header is matched first, because the form it names decides
// how the cells of each row are read. Problems in rows are gathered while the loops go on, so one
// exception can give the first and count the others. Each row carries its file line along, which
// lets the later conversion to points still name the line at fault. For the millisecond form, the
// unperturbed rows yield a median that can serve as the cycle length of that conversion.
struct Form {
  PlaybackForm form;
  const char* stimulus;
  const char* response;
};
// PlaybackPoints picks a form by position, 0 for phase and 1 for milliseconds, so the order of
// these entries must stay.
constexpr Form kForms[] = {{PlaybackForm::kPhase, "phase", "cycle"},
                           {PlaybackForm::kMilliseconds, "stimulusMs", "nextCallMs"}};
constexpr const char* kHeaders = "\"phase,cycle\" or \"stimulusMs,nextCallMs\"";

std::string At(const std::string& file, int line) {
  return file + ": line " + std::to_string(line);
}

std::string At(const std::string& file, int line, int column, const Form& form) {
  return At(file, line) + ", column " + std::to_string(column) + " (" +
         (column == 1 ? form.stimulus : form.response) + ")";
}

// The first problem, and how many more there are, as one line.
class Problems {
 public:
  // An empty first_ stands for "none yet", so the text of a problem must not be empty.
  void Add(std::string problem) {
    if (first_.empty()) first_ = std::move(problem);
    ++count_;
  }
  void ThrowIfAny() const {
    if (count_ == 0) return;
    throw PlaybackTableError(WithMoreProblems(first_, static_cast<size_t>(count_ - 1)));
  }

 private:
  std::string first_;
  int count_ = 0;
};

const Form& HeaderForm(const CsvRow& header, const std::string& file) {
  for (const Form& form : kForms) {
    if (header.cells.size() == 2 && header.cells[0].text == form.stimulus &&
        header.cells[1].text == form.response) {
      return form;
    }
  }
  // The column to point at: the first that matches no form, or the one too many.
  int column = 1;
  // "foo,cycle" leaves column 1, "phase,foo" gives 2, and "phase,cycle,extra" gives 3.
  for (const Form& f : kForms) {
    if (!header.cells.empty() && header.cells[0].text == f.stimulus) {
      column = header.cells.size() >= 2 && header.cells[1].text == f.response ? 3 : 2;
    }
  }
  throw PlaybackTableError(At(file, header.line) + ", column " + std::to_string(column) +
                           ": the header must be " + kHeaders);
}

// "" when the cell holds a finite number that is not negative, else the problem.
std::string ParseValue(const CsvCell& cell, double& value) {
  const std::string& text = cell.text;
  if (text.empty()) return "empty, a number is needed";
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Text left over after the number, as in "0.5x", makes ptr differ from end. An out-of-range
  // result is let through here so that "1e999" is reported below as not finite.
  if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    std::string problem = "not a number: " + QuotedCell(text);
    if (text.find(',') != std::string::npos) problem += " (the decimal mark is a point)";
    return problem;
  }
  // from_chars also accepts "inf" and "nan", hence the test of the value itself.
  if (ec == std::errc::result_out_of_range || !std::isfinite(value)) {
    return "not a finite number: " + QuotedCell(text);
  }
  if (value < 0) return "negative: " + QuotedCell(text);
  return {};
}

}  // namespace

PlaybackTable ParsePlaybackTable(std::string_view text, const std::string& file,
                                 const PlaybackReading& reading) {
  const std::vector<CsvRow> rows = ParseCsv(text, file, /*commentLines=*/true);
  if (rows.empty()) {
    throw PlaybackTableError(file + ": empty, the header line " + kHeaders + " is missing");
  }
  const Form& form = HeaderForm(rows[0], file);
  if (rows.size() == 1) throw PlaybackTableError(file + ": no playback rows under the header");

  PlaybackTable table;
  table.form = form.form;
  const bool milliseconds = form.form == PlaybackForm::kMilliseconds;
  Problems problems;
  std::set<int> leftOut;
  for (size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    // Comes before any check of the cells, so that a malformed row can be left out too.
    if (reading.leaveOut.count(row.line)) {
      leftOut.insert(row.line);
      continue;
    }
    if (row.cells.size() != 2) {
      // Points at the first missing or surplus column: one cell gives 2, three or more give 3.
      problems.Add(At(file, row.line) + ", column " +
                   std::to_string(std::min<size_t>(row.cells.size(), 2) + 1) + ": " +
                   std::to_string(row.cells.size()) +
                   (row.cells.size() == 1 ? " column" : " columns") + ", 2 expected");
      continue;
    }
    PlaybackRow out;
    out.line = row.line;
    bool good = true;
    // In the phase form an empty stimulus is no unperturbed cycle; ParseValue reports it as empty.
    const bool unperturbed = milliseconds && row.cells[0].text.empty();
    if (!unperturbed) {
      double stimulus = 0;
      if (const std::string problem = ParseValue(row.cells[0], stimulus); !problem.empty()) {
        problems.Add(At(file, row.line, 1, form) + ": " + problem);
        good = false;
      } else if (!milliseconds && stimulus > 1.0) {
        problems.Add(At(file, row.line, 1, form) + ": " + row.cells[0].text + " lies outside 0..1");
        good = false;
      }
      out.stimulus = stimulus;
    }
    // Parsed even when the stimulus was bad, so a row with two bad cells counts as two problems.
    if (const std::string problem = ParseValue(row.cells[1], out.response); !problem.empty()) {
      problems.Add(At(file, row.line, 2, form) + ": " + problem);
      good = false;
    }
    if (!good) continue;
    if (unperturbed && out.response == 0) {
      problems.Add(At(file, row.line, 2, form) + ": an unperturbed cycle of 0 ms");
      continue;
    }
    // Both values share one unit in either form; a next call equal to the stimulus passes.
    if (reading.strict && out.stimulus && out.response < *out.stimulus) {
      problems.Add(At(file, row.line, 2, form) + ": the next call (" + row.cells[1].text +
                   ") comes before the stimulus (" + row.cells[0].text + ")");
      continue;
    }
    table.rows.push_back(out);
  }
  // Catches lines the loop never met as rows, such as the header, a comment or a line past the
  // end.
  for (const int line : reading.leaveOut) {
    if (!leftOut.count(line)) problems.Add(At(file, line) + " holds no playback row to leave out");
  }
  problems.ThrowIfAny();
  return table;
}

int UnperturbedRows(const PlaybackTable& table) {
  return static_cast<int>(std::count_if(table.rows.begin(), table.rows.end(),
                                        [](const PlaybackRow& r) { return !r.stimulus; }));
}

std::optional<FreeCycleSpread> FreeCycleMeasured(const PlaybackTable& table) {
  std::vector<double> cycles;
  for (const PlaybackRow& row : table.rows) {
    if (!row.stimulus) cycles.push_back(row.response);
  }
  // Keeps Median and Quantile from being handed an empty list.
  if (cycles.empty()) return std::nullopt;
  FreeCycleSpread spread;
  spread.rows = static_cast<int>(cycles.size());
  spread.median = Median(cycles);
  spread.lowerQuartile = Quantile(cycles, 0.25);
  spread.upperQuartile = Quantile(cycles, 0.75);
  return spread;
}

std::optional<double> MedianFreeCycleMs(const PlaybackTable& table) {
  const std::optional<FreeCycleSpread> spread = FreeCycleMeasured(table);
  if (!spread) return std::nullopt;
  return spread->median;
}

// In the millisecond form cycleMs is a divisor and must be above 0.
PlaybackData PlaybackPoints(const PlaybackTable& table, double cycleMs, const std::string& file) {
  PlaybackData data;
  const bool milliseconds = table.form == PlaybackForm::kMilliseconds;
  const Form& form = kForms[milliseconds ? 1 : 0];
  Problems problems;
  for (const PlaybackRow& row : table.rows) {
    if (!row.stimulus) continue;
    PlaybackPoint point{*row.stimulus, row.response};
    if (milliseconds) {
      // With a cycle of 400 ms, a stimulus at 300 and a next call at 500 become phase 0.75 and
      // cycle 1.25.
      point = {*row.stimulus / cycleMs, row.response / cycleMs};
      if (point.phase > 1.0) {
        problems.Add(At(file, row.line, 1, form) + ": " + FitNumberText(*row.stimulus) +
                     " ms lies beyond the free cycle of " + FitNumberText(cycleMs) + " ms (phase " +
                     FitNumberText(point.phase) + ", outside 0..1)");
        continue;
      }
    }
    // Both lists grow together, so lines[i] belongs to points[i]; skipped rows mean that i is not
    // the index in table.rows.
    data.points.push_back(point);
    data.lines.push_back(row.line);
  }
  problems.ThrowIfAny();
  return data;
}

}  // namespace chorvox
