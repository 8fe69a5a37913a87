// SPDX-License-Identifier: MIT
#include "fitting/playback_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/csv.h"

namespace chorvox {
namespace {

// These tests cover reading playback tables from CSV text and turning them into points for the
// fit. ParsePlaybackTable recognises the form by its header and yields rows that remember their
// line; PlaybackPoints then makes phases and cycles of the rows with a stimulus, dividing by the
// free cycle in the millisecond form. Rows without a stimulus serve instead to measure that free
// cycle. Refused tables raise PlaybackTableError, whose whole text is compared, and
// PlaybackReading sets how strictly to read and which lines to leave out.
TEST(PlaybackTable, ReadsThePhaseFormAsWrittenByHandOrSpreadsheet) {
  // One text gathers the quirks of hand-made and exported files: a UTF-8 byte order mark before a
  // comment, CRLF line ends, a blank line, quoted cells, blanks around cells and a last row
  // without a line end.
  const std::string text =
      "\xEF\xBB\xBF# playbacks of animal 7, June\r\n"
      "phase,cycle\r\n"
      "0.1,1.05\r\n"
      "\r\n"
      "# a comment between rows\r\n"
      "\"0.25\" , \"1.125\"\r\n"
      " 0.9,0.97";
  const PlaybackTable table = ParsePlaybackTable(text, "p.csv");
  EXPECT_EQ(table.form, PlaybackForm::kPhase);
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[1].line, 6);
  EXPECT_EQ(*table.rows[1].stimulus, 0.25);
  EXPECT_EQ(table.rows[1].response, 1.125);
  // The phase form is already in fractions of the cycle, so the free cycle passed here is 0 and
  // the values still come through unchanged.
  const PlaybackData data = PlaybackPoints(table, 0, "p.csv");
  ASSERT_EQ(data.points.size(), 3u);
  EXPECT_EQ(data.points[2].phase, 0.9);
  EXPECT_EQ(data.points[2].cycle, 0.97);
  // This list runs parallel to the points, which lets a result for a point be traced back to its
  // line in the file.
  EXPECT_EQ(data.lines, (std::vector<int>{3, 6, 7}));
  EXPECT_FALSE(MedianFreeCycleMs(table).has_value());
}

TEST(PlaybackTable, MillisecondFormGivesFractionsOfTheFreeCycle) {
  // An empty first cell marks a cycle without a stimulus, whose nextCallMs is then a measurement
  // of the free cycle itself.
  const std::string text =
      "stimulusMs,nextCallMs\n"
      ",2010\n"
      "500,2600\n"
      ",1990\n"
      "1800,2100\n"
      ",2030\n"
      ",1980\n";
  const PlaybackTable table = ParsePlaybackTable(text, "ms.csv");
  EXPECT_EQ(table.form, PlaybackForm::kMilliseconds);
  EXPECT_EQ(UnperturbedRows(table), 4);
  EXPECT_EQ(*MedianFreeCycleMs(table), 2000.0);  // 1990 and 2010 in the middle
  const PlaybackData data = PlaybackPoints(table, 2000, "ms.csv");
  ASSERT_EQ(data.points.size(), 2u);
  // Both columns are divided by the free cycle of 2000: 500 and 2600 give 0.25 and 1.3, and 1800
  // and 2100 give 0.9 and 1.05.
  EXPECT_EQ(data.points[0].phase, 0.25);
  EXPECT_EQ(data.points[0].cycle, 1.3);
  EXPECT_EQ(data.points[1].phase, 0.9);
  EXPECT_EQ(data.points[1].cycle, 1.05);
  // The four unperturbed rows yield no points, so the index of a point is not the index of its row
  // and only the line tells which row it came from.
  EXPECT_EQ(data.lines, (std::vector<int>{3, 5}));

  // With an odd number of unperturbed rows the middle value is taken as it is, with no averaging.
  const PlaybackTable odd = ParsePlaybackTable("stimulusMs,nextCallMs\n,1700\n,1750\n,1900\n", "");
  EXPECT_EQ(*MedianFreeCycleMs(odd), 1750.0);
}

TEST(PlaybackTable, AStimulusBeyondTheFreeCycleIsAPhaseAboveOne) {
  // The table alone does not say how long the free cycle is, so parsing accepts both rows. The
  // limit can be checked only in PlaybackPoints, which still names the line and column: 1040 /
  // 1000 gives the phase 1.04.
  const PlaybackTable table =
      ParsePlaybackTable("stimulusMs,nextCallMs\n100,1100\n1040,1300\n", "ms.csv");
  EXPECT_NO_THROW(PlaybackPoints(table, 1040, "ms.csv"));  // phase 1 is the cycle's end
  try {
    PlaybackPoints(table, 1000, "ms.csv");
    ADD_FAILURE() << "no error";
  } catch (const PlaybackTableError& e) {
    EXPECT_EQ(std::string(e.what()),
              "ms.csv: line 3, column 1 (stimulusMs): 1040 ms lies beyond the free cycle of 1000 "
              "ms (phase 1.04, outside 0..1)");
  }
}

struct BadTable {
  const char* what;
  std::string text;
  const char* message;
};

TEST(PlaybackTable, RefusesBadTablesWithLineAndColumn) {
  const BadTable cases[] = {
      {"empty file", "",
       "t.csv: empty, the header line \"phase,cycle\" or \"stimulusMs,nextCallMs\" is missing"},
      {"only comments", "# nothing measured\n",
       "t.csv: empty, the header line \"phase,cycle\" or \"stimulusMs,nextCallMs\" is missing"},
      {"header missing", "0.1,1.05\n0.2,1.1\n",
       "t.csv: line 1, column 1: the header must be \"phase,cycle\" or \"stimulusMs,nextCallMs\""},
      {"unknown second column", "phase,period\n0.1,1.05\n",
       "t.csv: line 1, column 2: the header must be \"phase,cycle\" or \"stimulusMs,nextCallMs\""},
      {"forms mixed", "stimulusMs,cycle\n0.1,1.05\n",
       "t.csv: line 1, column 2: the header must be \"phase,cycle\" or \"stimulusMs,nextCallMs\""},
      {"a column too many", "phase,cycle,note\n0.1,1.05,x\n",
       "t.csv: line 1, column 3: the header must be \"phase,cycle\" or \"stimulusMs,nextCallMs\""},
      {"no rows", "phase,cycle\n", "t.csv: no playback rows under the header"},
      {"phase above 1", "phase,cycle\n0.1,1.05\n1.2,1.3\n",
       "t.csv: line 3, column 1 (phase): 1.2 lies outside 0..1"},
      {"negative phase", "phase,cycle\n-0.1,1.05\n",
       "t.csv: line 2, column 1 (phase): negative: \"-0.1\""},
      {"negative ms", "stimulusMs,nextCallMs\n100,-5\n",
       "t.csv: line 2, column 2 (nextCallMs): negative: \"-5\""},
      {"not finite", "phase,cycle\n0.1,inf\n",
       "t.csv: line 2, column 2 (cycle): not a finite number: \"inf\""},
      {"not a number", "phase,cycle\nnan,1\n",
       "t.csv: line 2, column 1 (phase): not a finite number: \"nan\""},
      {"text", "phase,cycle\n0.1,long\n",
       "t.csv: line 2, column 2 (cycle): not a number: \"long\""},
      {"decimal comma", "phase,cycle\n\"0,1\",1.05\n",
       "t.csv: line 2, column 1 (phase): not a number: \"0,1\" (the decimal mark is a point)"},
      {"huge", "phase,cycle\n0.1,1e999\n",
       "t.csv: line 2, column 2 (cycle): not a finite number: \"1e999\""},
      {"empty phase", "phase,cycle\n,1.05\n",
       "t.csv: line 2, column 1 (phase): empty, a number is needed"},
      {"empty next call", "stimulusMs,nextCallMs\n100,\n",
       "t.csv: line 2, column 2 (nextCallMs): empty, a number is needed"},
      {"one cell", "phase,cycle\n0.1\n", "t.csv: line 2, column 2: 1 column, 2 expected"},
      {"three cells", "phase,cycle\n0.1,1,2\n", "t.csv: line 2, column 3: 3 columns, 2 expected"},
      {"next call before the stimulus", "stimulusMs,nextCallMs\n900,850\n",
       "t.csv: line 2, column 2 (nextCallMs): the next call (850) comes before the stimulus (900)"},
      {"cycle shorter than the phase", "phase,cycle\n0.5,0.4\n",
       "t.csv: line 2, column 2 (cycle): the next call (0.4) comes before the stimulus (0.5)"},
      {"unperturbed cycle of 0", "stimulusMs,nextCallMs\n,0\n",
       "t.csv: line 2, column 2 (nextCallMs): an unperturbed cycle of 0 ms"},
      {"several problems", "phase,cycle\n0.1,x\n0.2,1.1\n2,1\n0.3,-1\n",
       "t.csv: line 2, column 2 (cycle): not a number: \"x\" (and 2 more problems)"},
  };
  // The two cases with a next call before its stimulus are refused only in strict reading; the
  // test after this one reads the same two texts without it.
  PlaybackReading strict;
  strict.strict = true;
  for (const BadTable& c : cases) {
    try {
      ParsePlaybackTable(c.text, "t.csv", strict);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const PlaybackTableError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
  // A quote that is never closed breaks the CSV itself rather than the table's contents, so it
  // surfaces as a different exception type, which callers must handle separately.
  EXPECT_THROW(ParsePlaybackTable("phase,cycle\n\"0.1,1\n", "t.csv"), CsvError);
}

// Without --strict a next call before its stimulus is a row like any other: the fit judges
// whether it is noise about the bound or a call the model cannot produce.
TEST(PlaybackTable, ANextCallBeforeItsStimulusIsReadUnlessStrict) {
  const PlaybackTable table = ParsePlaybackTable("stimulusMs,nextCallMs\n900,850\n", "t.csv");
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0].response, 850);
  EXPECT_EQ(ParsePlaybackTable("phase,cycle\n0.5,0.4\n", "t.csv").rows.size(), 1u);
}

struct LeaveOutCase {
  const char* what;
  std::set<int> lines;
  std::vector<int> kept;  // the lines of the rows read
  const char* message;    // "" when the table is read
};

TEST(PlaybackTable, LeavesOutRowsByTheirLines) {
  // Lines: 1 comment, 2 header, 3 row, 4 blank, 5 a row with a bad value, 6 row, 7 a row whose
  // quoted cell runs on to line 8 (and is no number either).
  const std::string text = "# note\nphase,cycle\n0.1,1.05\n\n0.2,x\n0.3,1.1\n0.4,\"1.2\n\"\n";
  const LeaveOutCase cases[] = {
      {"nothing",
       {},
       {},
       "t.csv: line 5, column 2 (cycle): not a number: \"x\" (and 1 more problem)"},
      {"the bad rows", {5, 7}, {3, 6}, ""},
      {"three rows", {3, 5, 7}, {6}, ""},
      {"the header", {1, 5, 7}, {}, "t.csv: line 1 holds no playback row to leave out"},
      {"a comment", {2, 5, 7}, {}, "t.csv: line 2 holds no playback row to leave out"},
      {"a blank line", {4, 5, 7}, {}, "t.csv: line 4 holds no playback row to leave out"},
      {"the second line of a row",
       {5, 7, 8},
       {},
       "t.csv: line 8 holds no playback row to leave out"},
      {"beyond the end", {5, 7, 40}, {}, "t.csv: line 40 holds no playback row to leave out"},
      {"a bad value and a line that is no row",
       {2, 7},
       {},
       "t.csv: line 5, column 2 (cycle): not a number: \"x\" (and 1 more problem)"},
  };
  for (const LeaveOutCase& c : cases) {
    PlaybackReading reading;
    reading.leaveOut = c.lines;
    try {
      const PlaybackTable table = ParsePlaybackTable(text, "t.csv", reading);
      std::vector<int> lines;
      for (const PlaybackRow& row : table.rows) lines.push_back(row.line);
      EXPECT_EQ(lines, c.kept) << c.what;
      // A case that expects a refusal but is read without one fails here, and the failure shows
      // the message that was wanted.
      EXPECT_STREQ("", c.message) << c.what;
    } catch (const PlaybackTableError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
}

TEST(PlaybackTable, TheFreeCycleIsMeasuredByItsMedianAndQuartiles) {
  const PlaybackTable table = ParsePlaybackTable(
      "stimulusMs,nextCallMs\n,2010\n500,2600\n,1990\n,2100\n,2030\n,1980\n", "ms.csv");
  const std::optional<FreeCycleSpread> spread = FreeCycleMeasured(table);
  ASSERT_TRUE(spread.has_value());
  // The row with a stimulus at 500 does not count, so five of the six rows measure the free cycle.
  EXPECT_EQ(spread->rows, 5);
  EXPECT_EQ(spread->median, 2010);
  // 1980 1990 2010 2030 2100: the quartiles at a quarter and three quarters of the way.
  EXPECT_EQ(spread->lowerQuartile, 1990);
  EXPECT_EQ(spread->upperQuartile, 2030);
  // Quartiles are interpolated between neighbouring sorted values: a quarter of the way from 1000
  // to 1100 is 1025 and three quarters is 1075.
  const PlaybackTable two = ParsePlaybackTable("stimulusMs,nextCallMs\n,1000\n,1100\n", "");
  EXPECT_EQ(FreeCycleMeasured(two)->lowerQuartile, 1025);
  EXPECT_EQ(FreeCycleMeasured(two)->upperQuartile, 1075);
  // The phase form holds no times in milliseconds, so there is no spread to report and the result
  // is empty rather than zero.
  EXPECT_FALSE(FreeCycleMeasured(ParsePlaybackTable("phase,cycle\n0.5,1\n", "")).has_value());
}

}  // namespace
}  // namespace chorvox
