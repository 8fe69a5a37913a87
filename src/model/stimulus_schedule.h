// SPDX-License-Identifier: MIT
#pragma once
// The schedule of a playback experiment: when the loudspeaker sounded, as a CSV table (UTF-8,
// comment lines starting with '#') whose header holds the columns onsetMs and offsetMs, in
// ms from the start of the playback; other columns are passed over, so that the calls a
// detection found in the loudspeaker's own signal serve as they are.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace chorvox {

struct ScheduledStimulus {
  int line = 0;  // of the file, for messages
  double onsetMs = 0;
  double offsetMs = 0;
};

// One line naming the file and, where it applies, the line and column.
struct ScheduleError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The stimuli in time order. Every onset and offset is a finite number, not negative, and no
// offset comes before its onset; the first problem is reported with the count of the others.
// Throws ScheduleError (CsvError for a text that is no table).
std::vector<ScheduledStimulus> ParseStimulusSchedule(std::string_view text,
                                                     const std::string& file);

}  // namespace chorvox
