// SPDX-License-Identifier: MIT
// Every kind of bad input the program meets, run exactly as the user meets it, with what
// the user then sees: the whole program on the headless device in a working directory that
// holds the bad file, or the command-line tool.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "help/help_file.h"
#include "model/animal_file.h"
#include "support/program_run.h"
#include "support/run_binary.h"
#include "support/screen_probe.h"

namespace chorvox::testing {
namespace {

namespace fs = std::filesystem;
using probe::Screen;

AnimalRecord Animal(const std::string& number, uint16_t cycleLength) {
  AnimalRecord a;
  a.number = number;
  a.intensity = "70";
  a.cycleLength = cycleLength;
  a.discontinuity = 0.5;
  a.prcBefore = {0.01, 0.2, 0.1, -0.05};
  a.prcAfter = {-0.4, 0.4, -0.01, 0};
  return a;
}

std::string Records(const std::vector<AnimalRecord>& animals) {
  std::string bytes(animals.size() * kAnimalRecordBytes, '\0');
  for (size_t i = 0; i < animals.size(); ++i) {
    EncodeAnimalRecord(animals[i], reinterpret_cast<uint8_t*>(&bytes[i * kAnimalRecordBytes]));
  }
  return bytes;
}

std::string Page(const TextPage& t) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) out += static_cast<char>(t.CharAt(col, row));
    out += '\n';
  }
  return out;
}

// A whole-program run with its standard error.
struct Seen {
  ProgramRun run;
  std::string stderrText;
  bool Shows(const std::string& text) const {
    return probe::FindText(run.platform->text, text).has_value();
  }
  Screen screen() const { return probe::Classify(run.platform->text, run.platform->gfx); }
  int Beeps() const {
    int n = 0;
    for (const SoundEvent& e : run.device->Sounds()) n += e.frequencyHz == 1000;
    return n;
  }
};

Seen RunSeen(const std::string& keys) {
  Seen seen;
  ::testing::internal::CaptureStderr();
  seen.run = RunKeys(keys);
  seen.stderrText = ::testing::internal::GetCapturedStderr();
  return seen;
}

// ---- The animal file --------------------------------------------------------------------

TEST(BadAnimalFile, MissingEndsTheProgramWithItsErrorNumber) {
  ScratchDir dir(false);
  const Seen seen = RunSeen("C P N");
  EXPECT_FALSE(seen.run.scriptEnded);
  EXPECT_EQ(seen.run.exitCode, 2);
  EXPECT_EQ(seen.stderrText, "chorvox: TIERE.DAT: No such file or directory (error 2)\n");
}

TEST(BadAnimalFile, EmptySaysSoAndReturnsToTheMenuWithoutOscillators) {
  ScratchDir dir;
  WriteFile("TIERE.DAT", "");
  const Seen shown = RunSeen("C P N");
  EXPECT_TRUE(shown.Shows("No animals in TIERE.DAT:"));
  EXPECT_TRUE(shown.Shows("the file holds no 64-byte record."));
  EXPECT_TRUE(shown.Shows("Press any key"));
  // Any key: back in the Chorusing menu, no analysis ran; the next one asks again.
  const Seen after = RunSeen("C P N x");
  EXPECT_TRUE(after.run.scriptEnded);
  EXPECT_EQ(after.screen(), Screen::kChorusingMenu);
  EXPECT_FALSE(after.run.platform->gfx.IsOpen());
  EXPECT_EQ(RunSeen("C P N x P").screen(), Screen::kOscillatorMenu);
}

TEST(BadAnimalFile, TruncatedTailIsNotRead) {
  ScratchDir dir;
  WriteFile("TIERE.DAT", Records({Animal("7", 2000), Animal("8", 2100)}).substr(0, 64 + 36));
  const Seen seen = RunSeen("C P N PgDn");
  EXPECT_EQ(seen.screen(), Screen::kAnimalTable);
  EXPECT_EQ(seen.run.platform->text.CharAt(29, 10), '7');  // row 1: record 1, number 7
  EXPECT_EQ(seen.run.platform->text.CharAt(21, 11), ' ');  // no row 2
  EXPECT_EQ(seen.Beeps(), 0);
  EXPECT_EQ(RunSeen("C P N PgDn Enter").screen(), Screen::kOscillatorMenu);  // B's turn
}

TEST(BadAnimalFile, OversizedShowsTheFirstFifty) {
  ScratchDir dir;
  std::vector<AnimalRecord> many;
  for (int n = 1; n <= 60; ++n) many.push_back(Animal(std::to_string(n), 2000));
  WriteFile("TIERE.DAT", Records(many));
  const Seen seen = RunSeen("C P N PgDn PgDn PgDn PgDn PgDn Down");
  // Records 40..50 visible, 50 selected (black on cyan) in the last row; nothing beyond.
  const TextPage& t = seen.run.platform->text;
  EXPECT_EQ(std::string({char(t.CharAt(20, 20)), char(t.CharAt(21, 20))}), "50");
  EXPECT_EQ(t.AttrAt(20, 20), 0x30);
  EXPECT_EQ(std::string({char(t.CharAt(20, 10)), char(t.CharAt(21, 10))}), "40");
  EXPECT_FALSE(seen.Shows(" 51 "));
}

TEST(BadAnimalFile, RecordTheModelCannotUseIsRefusedWithABeep) {
  ScratchDir dir;
  WriteFile("TIERE.DAT", Records({Animal("1", 0), Animal("2", 2000)}));
  const Seen refused = RunSeen("C P N Enter");
  EXPECT_EQ(refused.screen(), Screen::kAnimalTable);
  EXPECT_EQ(refused.Beeps(), 1);
  EXPECT_EQ(RunSeen("C P N Enter Down Enter").screen(), Screen::kOscillatorMenu);
}

TEST(BadAnimalFile, NoUsableRecordSaysSo) {
  ScratchDir dir;
  AnimalRecord noNumber = Animal("", 2000);
  WriteFile("TIERE.DAT", Records({Animal("1", 0), noNumber}));
  const Seen seen = RunSeen("C P N");
  EXPECT_TRUE(seen.Shows("No usable animals in TIERE.DAT:"));
  EXPECT_TRUE(seen.Shows("no record has values the model can use."));
  EXPECT_EQ(RunSeen("C P N x").screen(), Screen::kChorusingMenu);
}

TEST(BadAnimalFile, PairTheModelCannotUseIsRefusedAndBChosenAgain) {
  ScratchDir dir;
  // 60 ms against 30000 ms: the short cycle would get no phase step.
  WriteFile("TIERE.DAT", Records({Animal("1", 30000), Animal("2", 60)}));
  const Seen seen = RunSeen("C P N Enter N Down Enter");
  EXPECT_EQ(seen.Beeps(), 1);
  EXPECT_EQ(seen.screen(), Screen::kOscillatorMenu);
  EXPECT_TRUE(seen.Shows("OSCILLATOR B"));
  // In the Bifurcation dialog as well.
  const Seen bifurcation = RunSeen("B P Enter N Down Enter");
  EXPECT_EQ(bifurcation.Beeps(), 1);
  EXPECT_EQ(bifurcation.screen(), Screen::kOscillatorMenu);
}

// ---- The help file ----------------------------------------------------------------------

TEST(BadHelpFile, MissingEndsTheProgramAtF1) {
  ScratchDir dir;
  fs::remove("CHORVOX.HLP");
  const Seen seen = RunSeen("F1");
  EXPECT_EQ(seen.run.exitCode, 2);
  EXPECT_EQ(seen.stderrText, "chorvox: CHORVOX.HLP: No such file or directory (error 2)\n");
}

TEST(BadHelpFile, TopicBeyondTheEndOfADamagedFileEndsTheProgram) {
  ScratchDir dir;
  WriteFile("CHORVOX.HLP", ReadFile("CHORVOX.HLP").substr(0, 5000));  // topic 0 and a piece
  const Seen seen = RunSeen("F1");                                    // topic 1
  EXPECT_EQ(seen.run.exitCode, 5);
  EXPECT_EQ(seen.stderrText,
            "chorvox: CHORVOX.HLP: help topic 1 lies beyond the end of the file (error 5)\n");
}

std::string HelpBytes(const std::vector<HelpTopic>& topics) {
  std::string bytes(topics.size() * kHelpTopicBytes, '\0');
  for (size_t i = 0; i < topics.size(); ++i) {
    EncodeHelpTopic(topics[i], static_cast<int32_t>(i),
                    reinterpret_cast<uint8_t*>(&bytes[i * kHelpTopicBytes]));
  }
  return bytes;
}

TEST(BadHelpFile, LinkBeyondTheEndEndsTheProgramWhenFollowed) {
  ScratchDir dir;
  HelpTopic topic;
  topic.lineCount = 1;
  topic.lines[0] = "Chorusing";
  topic.lines[1] = "See more@007 here. ";  // stored with its blank, as compiled
  WriteFile("CHORVOX.HLP", HelpBytes({HelpTopic{}, topic}));
  const Seen shown = RunSeen("F1");
  EXPECT_EQ(shown.screen(), Screen::kHelpViewer);
  EXPECT_TRUE(shown.Shows("See more here.")) << Page(shown.run.platform->text);
  const Seen followed = RunSeen("F1 Enter");
  EXPECT_EQ(followed.run.exitCode, 5);
  EXPECT_EQ(followed.stderrText,
            "chorvox: CHORVOX.HLP: help topic 7 lies beyond the end of the file (error 5)\n");
}

TEST(BadHelpFile, DamagedRecordIsShownAsFarAsItGoes) {
  ScratchDir dir;
  HelpTopic topic;
  topic.lineCount = 1;
  topic.lines[0] = "Chorusing";
  topic.lines[1] = "First line.";
  std::string bytes = HelpBytes({HelpTopic{}, topic});
  // Topic 1 with a line count of 65535 and a first text line claiming 255 characters.
  bytes[kHelpTopicBytes + 4] = '\xFF';
  bytes[kHelpTopicBytes + 5] = '\xFF';
  bytes[kHelpTopicBytes + 6 + kHelpLineBytes] = '\xFF';
  WriteFile("CHORVOX.HLP", bytes);
  const Seen seen = RunSeen("F1 PgDn PgDn Tab Enter PgUp");
  EXPECT_TRUE(seen.run.scriptEnded);
  EXPECT_EQ(seen.screen(), Screen::kHelpViewer);
  const Seen top = RunSeen("F1");
  EXPECT_TRUE(top.Shows("Chorusing"));
  // The claimed length brings the record's zero bytes along (shown as blank cells).
  EXPECT_TRUE(top.Shows("First")) << Page(top.run.platform->text);
  EXPECT_TRUE(top.Shows(std::string("line.\0\0", 7)));
  EXPECT_EQ(RunSeen("F1 Esc").screen(), Screen::kMainMenu);
}

// ---- The working directory --------------------------------------------------------------

// A working directory that is gone (removed after the program entered it): nothing can be
// written there, even by root.
TEST(BadWorkingDirectory, SavedScreenThatCannotBeWrittenEndsTheProgram) {
  ScratchDir dir;
  fs::remove_all(dir.path());
  const Seen seen = RunSeen("C P");
  EXPECT_EQ(seen.run.exitCode, 2);
  EXPECT_EQ(seen.stderrText, "chorvox: SCHIRM.TMP: No such file or directory (error 2)\n");
  const Seen help = RunSeen("F1");
  EXPECT_EQ(help.run.exitCode, 2);
  EXPECT_EQ(help.stderrText, "chorvox: HSCHIRM.TMP: No such file or directory (error 2)\n");
}

// ---- Typed entries ----------------------------------------------------------------------

TEST(BadTypedEntry, CycleLengthOutOfRangeBeepsAndOffersTheDefaultAgain) {
  for (const char* typed : {"9 9 9", "4 0 0 1", "x", "- 5", "Backspace"}) {
    SCOPED_TRACE(typed);
    ScratchDir dir;
    const Seen seen = RunSeen(std::string("C P P ") + typed + " Enter");
    EXPECT_EQ(seen.Beeps(), 1);
    EXPECT_EQ(seen.screen(), Screen::kPeriodicField);
    EXPECT_TRUE(seen.Shows("Cycle length of system A (1000-4000 ms): 2000"));
  }
  ScratchDir dir;
  EXPECT_EQ(RunSeen("C P P 1 0 0 0 Enter").screen(), Screen::kOscillatorMenu);  // B's turn
}

TEST(BadTypedEntry, RangeOutOfBoundsBeepsAndEditsTheFieldAgain) {
  struct Case {
    const char* keys;  // after the two animals
    const char* field;
  };
  const Case cases[] = {
      {"0 . 2 9 Enter", "Minimal cycle length:     "},
      {"1 . 0 1 Enter", "Minimal cycle length:     "},
      {"a b c Enter", "Minimal cycle length:     "},
      {"0 . 5 Enter 0 . 5 Enter", "Maximal cycle length:      "},
      {"0 . 5 Enter 2 . 0 1 Enter", "Maximal cycle length:      "},
      {"Enter Enter 4 9 Enter", "Number of Steps (50-1000): "},
      {"Enter Enter 1 0 0 1 Enter", "Number of Steps (50-1000): "},
      {"Enter Enter - 5 Enter", "Number of Steps (50-1000): "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScratchDir dir;
    const Seen seen = RunSeen(std::string("B P Enter N Down Enter ") + c.keys);
    EXPECT_EQ(seen.Beeps(), 1);
    EXPECT_EQ(seen.screen(), Screen::kRangeFields);
    // The refused field is being edited again: its label in white on black, its value in
    // yellow on blue.
    const auto at = probe::FindText(seen.run.platform->text, c.field);
    ASSERT_TRUE(at.has_value());
    const int valueColumn = at->first + static_cast<int>(std::string(c.field).size());
    EXPECT_EQ(seen.run.platform->text.AttrAt(valueColumn, at->second), 0x1E);
  }
  ScratchDir dir;
  const Seen accepted = RunSeen("B P Enter N Down Enter 0 . 5 Enter 2 Enter 5 0 Enter wait:1");
  EXPECT_EQ(accepted.Beeps(), 0);
  EXPECT_TRUE(accepted.run.platform->gfx.IsOpen());
}

// A of 32767 ms leaves no room above a minimal factor of 1.0: the largest cycle of B may not
// pass 32767 ms, so no maximal factor could be accepted and the dialog could not be left.
TEST(BadTypedEntry, MinimalFactorThatLeavesNoMaximumIsRefused) {
  ScratchDir dir;
  WriteFile("TIERE.DAT", Records({Animal("1", 32767), Animal("2", 30000)}));
  const Seen refused = RunSeen("B P Enter N Down Enter 1 . 0 Enter");
  EXPECT_EQ(refused.Beeps(), 1);
  const auto at = probe::FindText(refused.run.platform->text, "Minimal cycle length:     ");
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(refused.run.platform->text.AttrAt(at->first + 26, at->second), 0x1E);
  // 0.99 leaves 1.00 for the maximum.
  const Seen accepted =
      RunSeen("B P Enter N Down Enter 0 . 9 9 Enter 1 . 0 Enter 5 0 Enter wait:1");
  EXPECT_EQ(accepted.Beeps(), 0);
  EXPECT_TRUE(accepted.run.platform->gfx.IsOpen());
}

// A range kept with "Don't change" for B after A became much longer would sweep B past the
// model's 32767 ms: the dialog asks for the range again, and a range it accepts follows.
TEST(BadTypedEntry, KeptRangeThatNoLongerFitsANewAIsAskedForAgain) {
  ScratchDir dir;
  WriteFile("TIERE.DAT", Records({Animal("1", 1000), Animal("2", 30000), Animal("3", 2000)}));
  const std::string chosen = "B N Enter N Down Down Enter 0 . 5 Enter 2 . 0 Enter 5 0 Enter ";
  // A kept range that still fits is not asked for.
  EXPECT_EQ(RunSeen(chosen + "N D D").screen(), Screen::kBifurcationMenu);
  // A from 1000 ms to 30000 ms: 2.0 times A would be 60000 ms.
  const Seen asked = RunSeen(chosen + "N N Down Enter D");
  EXPECT_EQ(asked.screen(), Screen::kRangeFields);
  const Seen swept =
      RunSeen(chosen + "N N Down Enter D 0 . 5 Enter 1 . 0 Enter 5 0 Enter P wait:30");
  EXPECT_EQ(swept.screen(), Screen::kPhaseBifurcation);
}

}  // namespace
}  // namespace chorvox::testing
