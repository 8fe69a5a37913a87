// SPDX-License-Identifier: MIT
// The whole program on the headless device: desktop, menu loops and the ways out.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/cp437.h"
#include "platform/realtime_device.h"
#include "program/desktop.h"
#include "support/fake_host.h"
#include "support/program_run.h"
#include "support/text_fixture.h"

namespace chorvox::testing {
namespace {

std::string Text(const ProgramRun& run, int column, int row, int count) {
  return ScreenTextOf(*run.platform, column, row, count);
}

const TextPage& Screen(const ProgramRun& run) {
  return run.platform->text;
}

// Characters and background colours of every cell (the foreground of a blank is invisible).
std::string Visible(const ProgramRun& run) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const uint8_t c = Screen(run).CharAt(col, row);
      const uint8_t a = Screen(run).AttrAt(col, row);
      out.push_back(static_cast<char>(c));
      out.push_back(static_cast<char>(c == ' ' ? a & 0xF0 : a));
    }
  }
  return out;
}

// The first few cells in which two screens differ, for failure messages ("" when equal).
std::string Differences(const ProgramRun& a, const ProgramRun& b) {
  std::string out;
  int shown = 0;
  for (int row = 1; row <= 25 && shown < 8; ++row) {
    for (int col = 1; col <= 80 && shown < 8; ++col) {
      const TextPage& x = Screen(a);
      const TextPage& y = Screen(b);
      if (x.CharAt(col, row) != y.CharAt(col, row) || x.AttrAt(col, row) != y.AttrAt(col, row)) {
        char cell[80];
        std::snprintf(cell, sizeof cell, "(%d,%d): %d/%02X vs %d/%02X  ", col, row,
                      x.CharAt(col, row), x.AttrAt(col, row), y.CharAt(col, row),
                      y.AttrAt(col, row));
        out += cell;
        ++shown;
      }
    }
  }
  return out;
}

TEST(Program, StartsWithDesktopCreditsAndMainMenu) {
  ScratchDir dir;
  const ProgramRun run = RunKeys("");
  ASSERT_TRUE(run.scriptEnded);
  const std::string title = TitleText;
  EXPECT_EQ(Text(run, 41 - static_cast<int>(title.size()) / 2, 1, static_cast<int>(title.size())),
            title);
  EXPECT_EQ(Screen(run).AttrAt(1, 1), Attr(0, 7));
  EXPECT_EQ(Text(run, 1, 25, 40), "         ▓  Coupling of two oscillators ");
  EXPECT_EQ(Screen(run).AttrAt(10, 25), Attr(0, 3));
  EXPECT_EQ(Screen(run).AttrAt(1, 25) >> 4, 3);
  // Main menu window (3,7)-(26,18).
  EXPECT_EQ(Text(run, 4, 7, 1), "╔");
  EXPECT_EQ(Text(run, 25, 18, 1), "╝");
  EXPECT_EQ(Text(run, 6, 9, 18), "    MAINMENU      ");
  EXPECT_EQ(Text(run, 6, 12, 18), "   Chorusing      ");
  EXPECT_EQ(Text(run, 6, 14, 18), "   Bifurcation    ");
  EXPECT_EQ(Text(run, 6, 16, 18), "   Quit           ");
  EXPECT_EQ(Screen(run).AttrAt(9, 12), Attr(12, 0));
  EXPECT_EQ(Text(run, 27, 8, 1), "█");
  // Credits panel beside it, and red desktop between them.
  EXPECT_EQ(Text(run, 46, 6, 15), "∙C∙H∙O∙R∙V∙O∙X∙");
  EXPECT_EQ(Screen(run).AttrAt(28, 12), Attr(7, 4));
  EXPECT_EQ(Screen(run).AttrAt(50, 12) >> 4, 1);
}

TEST(Program, EscInTheMainMenuChangesNothing) {
  ScratchDir dir;
  const ProgramRun fresh = RunKeys("");
  const ProgramRun esc = RunKeys("Esc 1 Esc");
  ASSERT_TRUE(esc.scriptEnded);
  EXPECT_EQ(Differences(esc, fresh), "");
}

TEST(Program, SubMenusOpenOverTheUnfocusedMainMenuAndLeaveWithEsc) {
  ScratchDir dir;
  const ProgramRun fresh = RunKeys("");
  const ProgramRun chorusing = RunKeys("C");
  EXPECT_EQ(Text(chorusing, 35, 7, 22), "      CHORUSING       ");
  EXPECT_EQ(Text(chorusing, 35, 9, 22), " Phase-Coupling-Map   ");
  EXPECT_EQ(Text(chorusing, 35, 14, 21), " New oscillators     ");
  EXPECT_EQ(Text(chorusing, 33, 6, 1), "╔");
  EXPECT_EQ(Text(chorusing, 13, 25, 60),
            "Integrated view of the properties of the coupled oscillators");
  EXPECT_EQ(Screen(chorusing).AttrAt(9, 12), Attr(7, 0));  // main menu unfocused
  for (int row = 3; row <= 24; ++row) {                    // credits panel gone beside the sub-menu
    EXPECT_EQ(Text(chorusing, 62, row, 16), std::string(16, ' ')) << row;
    EXPECT_EQ(Screen(chorusing).AttrAt(70, row) >> 4, 4) << row;
  }

  const ProgramRun bifurcation = RunKeys("b");
  EXPECT_EQ(Text(bifurcation, 35, 12, 19), "   BIFURCATION     ");
  EXPECT_EQ(Text(bifurcation, 35, 14, 19), "  Coupled Phases   ");
  EXPECT_EQ(Screen(bifurcation).AttrAt(9, 14), Attr(7, 0));

  // Back in the main menu everything looks as at the start.
  for (const char* keys : {"C Esc", "C Down Down 1 B Up Esc C Esc"}) {
    const ProgramRun back = RunKeys(keys);
    ASSERT_TRUE(back.scriptEnded);
    EXPECT_TRUE(Visible(back) == Visible(fresh)) << keys;
  }
}

TEST(Program, DigitTwoMovesUpLikeUp) {
  ScratchDir dir;
  const ProgramRun up = RunKeys("C Up");
  const ProgramRun two = RunKeys("C 2");
  EXPECT_EQ(Differences(two, up), "");
  EXPECT_EQ(Text(two, 13, 25, 22), "Select new oscillators");
  EXPECT_EQ(Screen(two).AttrAt(36, 14), Attr(12, 0));  // 'N' of the sixth entry highlighted
}

TEST(Program, ExtendedKeysDoNotPassForHotKeys) {
  ScratchDir dir;
  const ProgramRun fresh = RunKeys("");
  const ProgramRun pgDn = RunKeys("PgDn");  // scan code 81 is 'Q'
  EXPECT_TRUE(pgDn.scriptEnded);
  EXPECT_EQ(Differences(pgDn, fresh), "");
  const ProgramRun chorusing = RunKeys("C");
  const ProgramRun end = RunKeys("C End Insert Delete");  // 'O', 'R', 'S'
  EXPECT_TRUE(end.scriptEnded);
  EXPECT_EQ(Differences(end, chorusing), "");
}

TEST(Program, QuitLeavesABlackScreen) {
  ScratchDir dir;
  for (const char* keys : {"Q", "C Esc B Esc Q", "Up Enter", "Down Down 3"}) {
    const ProgramRun run = RunKeys(keys);
    EXPECT_FALSE(run.scriptEnded) << keys;
    EXPECT_EQ(run.exitCode, 0) << keys;
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        ASSERT_EQ(Screen(run).CharAt(col, row), ' ') << keys;
        ASSERT_EQ(Screen(run).AttrAt(col, row), 0x07) << keys;
      }
    }
    const TextWindow w = Screen(run).GetWindow();
    EXPECT_EQ(Corners(w), std::vector<int>({1, 1, 80, 25}));
  }
}

TEST(Program, UnwritableSavedScreenEndsWithTheSystemErrorNumber) {
  ScratchDir dir;
  std::filesystem::create_directory("SCHIRM.TMP");  // in the way of the file
  ::testing::internal::CaptureStderr();
  const ProgramRun run = RunKeys("C P");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(run.scriptEnded);
  EXPECT_EQ(run.exitCode, EISDIR);
  EXPECT_NE(err.find("SCHIRM.TMP"), std::string::npos) << err;
  EXPECT_NE(err.find("(error 21)"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(Program, MissingHelpFileEndsTheProgramAtF1) {
  ScratchDir dir(false);
  ::testing::internal::CaptureStderr();
  const ProgramRun run = RunKeys("F1 Q");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(run.exitCode, ENOENT);
  EXPECT_NE(err.find("CHORVOX.HLP"), std::string::npos) << err;
}

// On the real-time device, the line that ends the program reaches the host too: the window
// shows it in a message box, for a program started from the desktop's menu.
TEST(Program, TheLineThatEndsTheProgramIsShownByTheRealTimeHost) {
  ScratchDir dir(false);
  FakeHost host;
  host.keys = {{0, {0, 59}}};  // F1: the help file is read
  RealTimeDevice device(host);
  Platform p(device);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunProgram(p), ENOENT);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(host.fatalErrors.size(), 1u);
  EXPECT_EQ(host.fatalErrors[0] + "\n", err);
  EXPECT_NE(err.find("CHORVOX.HLP"), std::string::npos) << err;
}

TEST(Program, F1OpensTheSelectedEntrysHelpInItsWindowAndEscReturns) {
  ScratchDir dir;
  const ProgramRun fresh = RunKeys("");
  // Chorusing's help window is (30,3)-(79,15), Bifurcation's and Quit's (30,3)-(79,20).
  const ProgramRun first = RunKeys("F1");
  ASSERT_TRUE(first.scriptEnded);
  EXPECT_EQ(Text(first, 31, 3, 1), "╔");
  EXPECT_EQ(Text(first, 31, 15, 1), "╚");
  const ProgramRun second = RunKeys("Down F1");
  EXPECT_EQ(Text(second, 31, 20, 1), "╚");
  EXPECT_NE(Text(second, 31, 15, 1), "╚");

  const ProgramRun back = RunKeys("F1 Esc");
  ASSERT_TRUE(back.scriptEnded);
  EXPECT_EQ(Differences(back, fresh), "");
  // F1 chooses nothing: the menu goes on with the same selection.
  const ProgramRun quit = RunKeys("Up F1 Esc Enter");
  EXPECT_EQ(quit.exitCode, 0);
}

TEST(Program, AnalysisRunsAfterTheDialogAndReturnsToTheSameScreen) {
  ScratchDir dir;
  const ProgramRun chorusing = RunKeys("C");
  // Phase-Coupling-Map: the dialog picks the first animal for A and for B, then the screen.
  const ProgramRun open = RunKeys("C P N Enter N Enter");
  ASSERT_TRUE(open.scriptEnded);
  EXPECT_TRUE(open.platform->gfx.IsOpen());
  EXPECT_EQ(std::filesystem::file_size("SCHIRM.TMP"), 4096u);

  const ProgramRun back = RunKeys("C P N Enter N Enter Esc");
  ASSERT_TRUE(back.scriptEnded);
  EXPECT_FALSE(back.platform->gfx.IsOpen());
  EXPECT_EQ(Differences(back, chorusing), "");

  // A second analysis goes straight to its screen with the same oscillators.
  const ProgramRun again = RunKeys("C P N Enter N Enter Esc P");
  EXPECT_TRUE(again.platform->gfx.IsOpen());
  const ProgramRun quit = RunKeys("C P N Enter N Enter Esc P Esc Esc Q");
  EXPECT_EQ(quit.exitCode, 0);
}

TEST(Program, BifurcationAsksForAnimalsAndRangeThenSweeps) {
  ScratchDir dir;
  const ProgramRun bifurcation = RunKeys("B");
  // A straight from the animal table, B by its menu, then the three range fields.
  const std::string dialog = "B P Enter N Enter Enter Enter Enter";
  const ProgramRun sweep = RunKeys(dialog);
  EXPECT_TRUE(sweep.platform->gfx.IsOpen());
  const ProgramRun back = RunKeys(dialog + " Esc");  // Esc stops the sweep
  ASSERT_TRUE(back.scriptEnded);
  EXPECT_FALSE(back.platform->gfx.IsOpen());
  EXPECT_EQ(Differences(back, bifurcation), "");
}

TEST(Program, F1OnDontChangeOpensItsHelpWindow) {
  ScratchDir dir;
  // New oscillators in Bifurcation: A's menu has "New animal" and "Don't change" only; the
  // second entry's help window is (50,5)-(79,23), not that of "Periodic" at column 40.
  const ProgramRun run = RunKeys("B P Enter N Enter Enter Enter Enter Esc N Down F1");
  ASSERT_TRUE(run.scriptEnded);
  EXPECT_EQ(Text(run, 51, 5, 1), "╔");
  EXPECT_EQ(Text(run, 51, 23, 1), "╚");
  EXPECT_EQ(Text(run, 61, 5, 6), " HELP ");
  EXPECT_NE(Text(run, 41, 5, 1), "╔");
}

TEST(Program, NoAnalysisRunsWithoutAnimals) {
  ScratchDir dir(false);
  std::ofstream("TIERE.DAT").close();  // an animal file without a single animal
  const ProgramRun chorusing = RunKeys("C");
  // A's menu: New animal; the table reports no animals and waits for a key.
  const ProgramRun run = RunKeys("C P N x");
  ASSERT_TRUE(run.scriptEnded);
  EXPECT_FALSE(run.platform->gfx.IsOpen());
  EXPECT_EQ(Differences(run, chorusing), "");
  EXPECT_EQ(RunKeys("C P N x Esc Q").exitCode, 0);
}

}  // namespace
}  // namespace chorvox::testing
