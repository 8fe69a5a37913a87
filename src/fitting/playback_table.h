// SPDX-License-Identifier: MIT
#pragma once
// The measured playbacks as a CSV table (UTF-8, a header, one playback a row, comment lines
// starting with '#'), in one of two forms:
//   phase,cycle             the stimulus phase (0..1) and the perturbed cycle, both as
//                           fractions of the free-running cycle;
//   stimulusMs,nextCallMs   the stimulus and the next own call, in ms after the own call; a
//                           row with an empty stimulusMs is an unperturbed cycle.
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fitting/response_fit.h"

namespace chorvox {

enum class PlaybackForm { kPhase, kMilliseconds };

struct PlaybackRow {
  int line = 0;                    // of the file, for messages
  std::optional<double> stimulus;  // phase, or ms; none: an unperturbed cycle (ms form)
  double response = 0;             // perturbed cycle as a fraction, or the next call in ms
};

struct PlaybackTable {
  PlaybackForm form = PlaybackForm::kPhase;
  std::vector<PlaybackRow> rows;
};

// The points of the fit with the file line of each.
struct PlaybackData {
  std::vector<PlaybackPoint> points;
  std::vector<int> lines;
};

// A table the fit cannot take: the message is one line naming the file and, where it
// applies, the line and column ("FILE: line 7, column 1 (phase): ...").
struct PlaybackTableError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

struct PlaybackReading {
  // A next call before its stimulus refuses the table (else the fit judges the row).
  bool strict = false;
  // Physical lines of rows to leave out, unread; each must hold a row.
  std::set<int> leaveOut;
};

// The rows under a known header, every value checked: numbers that are finite and not
// negative, phases within 0..1 (and, when strict, no next call before its stimulus). The
// first problem is reported, followed by the number of further ones. A text that is no CSV
// table at all throws CsvError.
PlaybackTable ParsePlaybackTable(std::string_view text, const std::string& file,
                                 const PlaybackReading& reading = {});

// The unperturbed cycles (ms form) as a measurement: their number, median and quartiles
// (linear between order statistics); none when there are none.
struct FreeCycleSpread {
  int rows = 0;
  double median = 0, lowerQuartile = 0, upperQuartile = 0;
};
std::optional<FreeCycleSpread> FreeCycleMeasured(const PlaybackTable& table);
std::optional<double> MedianFreeCycleMs(const PlaybackTable& table);
int UnperturbedRows(const PlaybackTable& table);

// The playbacks as fractions of the free cycle of `cycleMs` (used by the ms form only).
// Throws PlaybackTableError for a stimulus beyond the free cycle (a phase above 1).
PlaybackData PlaybackPoints(const PlaybackTable& table, double cycleMs, const std::string& file);

}  // namespace chorvox
