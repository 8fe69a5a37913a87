// SPDX-License-Identifier: MIT
// The playback schedule read from its CSV table.
#include "model/stimulus_schedule.h"

#include <gtest/gtest.h>

#include "model/csv.h"

namespace chorvox {
namespace {

TEST(StimulusSchedule, TheOnsetAndOffsetColumnsAreReadInTimeOrderWhateverElseTheTableHolds) {
  // A table as `calls detect` writes it, with a comment and out of order.
  const auto s = ParseStimulusSchedule(
      "onsetMs,offsetMs,peakDb,channel\n# the loudspeaker\n2000.5,2261,-15.3,1\n"
      "100,361.25,-15.3,1\n",
      "times.csv");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_DOUBLE_EQ(s[0].onsetMs, 100);
  EXPECT_DOUBLE_EQ(s[0].offsetMs, 361.25);
  EXPECT_EQ(s[0].line, 4);
  EXPECT_DOUBLE_EQ(s[1].onsetMs, 2000.5);
  const auto swapped = ParseStimulusSchedule("offsetMs,onsetMs\n20,10\n", "t.csv");
  ASSERT_EQ(swapped.size(), 1u);
  EXPECT_DOUBLE_EQ(swapped[0].onsetMs, 10);
}

TEST(StimulusSchedule, EveryMistakeNamesItsLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "t.csv: empty, the header line with onsetMs and offsetMs is missing"},
      {"onsetMs,lengthMs\n1,2\n",
       "t.csv: line 1: the header must name the columns onsetMs and offsetMs"},
      {"onsetMs,offsetMs\n", "t.csv: no stimuli under the header"},
      {"onsetMs,offsetMs\n10,5\n",
       "t.csv: line 2, column 2 (offsetMs): the stimulus ends (5) before it starts (10)"},
      {"onsetMs,offsetMs\n-1,5\n", "t.csv: line 2, column 1 (onsetMs): negative: \"-1\""},
      {"onsetMs,offsetMs\n1,x\n2,nan\n",
       "t.csv: line 2, column 2 (offsetMs): not a number: \"x\" (and 1 more problem)"},
      {"onsetMs,offsetMs\n7\n", "t.csv: line 2: 1 column, 2 or more expected"},
  };
  for (const auto& c : cases) {
    try {
      ParseStimulusSchedule(c.text, "t.csv");
      ADD_FAILURE() << c.text;
    } catch (const ScheduleError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // An unclosed quote already fails as CSV, so it surfaces as CsvError.
  EXPECT_THROW(ParseStimulusSchedule("onsetMs,offsetMs\n\"1,2\n", "t.csv"), CsvError);
}

}  // namespace
}  // namespace chorvox
