// SPDX-License-Identifier: MIT
// Beep, fields, boxes, centring, shadows and saved screens.
#include "textui/text_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/errors.h"
#include "support/program_run.h"
#include "support/text_fixture.h"

namespace chorvox::testing {
namespace {

// Exercises the text screen's helpers on a headless device and reads back what they leave there:
// characters, attributes, tones and files. Positions given to the helpers count within the current
// window, while ScreenText, CharAt and AttrAt count on the whole screen, so a window from (10, 3)
// puts its column 12, row 7 at screen (21, 9). Keys are queued before a field is edited, and an
// edit that runs out of them throws ScriptEnded. The saved-screen tests work with relative file
// names inside a scratch directory.
TEST_F(ShellTest, BeepIsA1000HzToneOf250Ms) {
  const int64_t start = device.NowUs();
  Beep(p);
  ASSERT_EQ(device.Sounds().size(), 2u);
  EXPECT_EQ(device.Sounds()[0], (SoundEvent{start, 0, 1000}));
  // The tone ends with a second event of frequency 0, which Beeps() leaves out because it counts
  // only the 1000 Hz ones.
  EXPECT_EQ(device.Sounds()[1], (SoundEvent{start + 250'000, 0, 0}));
  EXPECT_EQ(device.CurrentFrequency(), 0);
}

TEST_F(ShellTest, ShowFieldRightAlignsTheValueAndKeepsItsColours) {
  p.text.SetWindow(10, 3, 70, 22);
  ShowField(p, 12, 7, "Steps: ", 15, 0, "200", 5, 0, 7);
  // The prompt's 7 characters take screen columns 21 to 27 and the value's 5 cells columns 28 to
  // 32, so 200 stands after two blanks.
  EXPECT_EQ(ScreenText(21, 9, 12), "Steps:   200");
  EXPECT_EQ(p.text.AttrAt(21, 9), Attr(15, 0));
  EXPECT_EQ(p.text.AttrAt(28, 9), Attr(0, 7));  // the blanks of the value too
  EXPECT_EQ(p.text.AttrAt(32, 9), Attr(0, 7));
  // The call ends with the value's colours set and does not put back the earlier ones.
  EXPECT_EQ(p.text.TextAttribute(), Attr(0, 7));
}

// Key tokens separated by blanks, the field's content after the edit, and the number of 1000 Hz
// tones heard. The field starts as "2000" with room for 4 characters.
struct EditCase {
  const char* keys;
  const char* expected;
  int beeps;
};

class EditFieldCases : public ShellTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditFieldCases, StoresTheBufferOnlyWhenTouchedAndEndedByEnter) {
  const EditCase& c = GetParam();
  Keys(c.keys);
  std::string field = "2000";
  EditField(p, 9, 16, "Length: ", 15, 0, field, 4, 14, 1);
  EXPECT_EQ(field, c.expected);
  EXPECT_EQ(Beeps(), c.beeps);
  // The edit must read up to the last key; one that ended early would leave keys in the script.
  EXPECT_TRUE(device.ScriptUsedUp());
}

// Typing starts from an empty buffer, not from the old value. In the first case 1500 fills the 4
// places, the 7 is refused with a beep, and Backspace takes the last 0 away, which leaves 150.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditFieldCases,
    ::testing::Values(EditCase{"1 5 0 0 7 Backspace Enter", "150", 1},  // fifth digit beeps
                      EditCase{"1 5 0 0 7 Backspace Esc", "2000", 1},
                      EditCase{"Enter", "2000", 0},  // Enter at once keeps the value
                      EditCase{"Esc", "2000", 0},
                      EditCase{"3 Esc", "2000", 0},        // Esc always keeps it
                      EditCase{"Left Enter", "", 1},       // an arrow beeps but touches
                      EditCase{"Up 1 2 Enter", "12", 1},   // its scan code is not typed
                      EditCase{"Backspace Enter", "", 0},  // Backspace on empty touches too
                      EditCase{"a - Enter", "a-", 0}));    // any character is taken

TEST_F(ShellTest, EditFieldShowsTheOldValueThenTypedCharactersFromTheRight) {
  p.text.SetWindow(10, 3, 70, 22);
  Keys("1 5");
  std::string field = "2000";
  // With neither Enter nor Esc in the script, the edit is cut off while it waits for a third key,
  // so the screen can be read as it stands in the middle of typing.
  EXPECT_THROW(EditField(p, 9, 16, "Len: ", 15, 0, field, 4, 14, 1), ScriptEnded);
  // Prompt at window column 9 (screen 18), field from fx = 9 + 5 = 14 (screen 23).
  EXPECT_EQ(ScreenText(18, 18, 9), "Len:   15");
  EXPECT_EQ(p.text.AttrAt(18, 18), Attr(15, 0));
  EXPECT_EQ(p.text.AttrAt(23, 18), Attr(14, 1));
  EXPECT_EQ(p.text.AttrAt(26, 18), Attr(14, 1));
  // The typed 15 lives only in the edit's own buffer until Enter, so the caller's string is still
  // the old one.
  EXPECT_EQ(field, "2000");
}

TEST_F(ShellTest, EditFieldShowsTheCurrentValueUntilTheFirstKey) {
  std::string field = "42";
  // No key is queued, so the very first read ends the script and the screen shows what was drawn
  // before it.
  EXPECT_THROW(EditField(p, 1, 1, "", 15, 0, field, 4, 14, 1), ScriptEnded);
  EXPECT_EQ(ScreenText(1, 1, 4), "  42");
}

TEST_F(ShellTest, DoubleBoxIn61By20WindowHasItsCornersInsideTheLastColumn) {
  p.text.SetTextBackground(1);
  p.text.SetWindow(10, 3, 70, 22);  // 61 x 20
  p.text.ClearScreen();
  DrawDoubleBox(p, 14);
  // Turns window positions into screen positions: the window's (1, 1) is the screen's (10, 3).
  auto at = [&](int x, int y) { return ScreenText(9 + x, 2 + y, 1); };
  EXPECT_EQ(at(2, 1), "╔");
  EXPECT_EQ(at(60, 1), "╗");
  EXPECT_EQ(at(60, 20), "╝");
  EXPECT_EQ(at(2, 20), "╚");
  EXPECT_EQ(at(3, 1), "═");
  EXPECT_EQ(at(59, 20), "═");
  EXPECT_EQ(at(2, 2), "║");
  EXPECT_EQ(at(60, 19), "║");
  // The box spans columns 2 to 60, so the window's outer columns stay blank in each of its 20
  // rows.
  for (int y = 1; y <= 20; ++y) {
    EXPECT_EQ(at(1, y), " ") << y;
    EXPECT_EQ(at(61, y), " ") << y;
  }
  // The box takes its foreground from the call and keeps the background 1 that was set before.
  EXPECT_EQ(p.text.AttrAt(9 + 2, 3), Attr(14, 1));
  // Nothing scrolled: the top line is still in place.
  EXPECT_EQ(ScreenText(11, 3, 1), "╔");
}

struct CenterCase {
  int width;
  int length;
  int column;
};

class CenterCases : public ShellTest, public ::testing::WithParamInterface<CenterCase> {};

// Both halves are rounded down: width 45 and length 7 give 22 + 1 - 3 = 20, width 80 and length 1
// give 40 + 1 - 0 = 41.
TEST_P(CenterCases, StartsAtHalfTheWidthPlusOneLessHalfTheLength) {
  const CenterCase& c = GetParam();
  p.text.SetWindow(1, 1, c.width, 5);
  const std::string text(static_cast<size_t>(c.length), 'x');
  WriteCentered(p, text, 2);
  EXPECT_EQ(ScreenText(c.column, 2, c.length), text);
  // A blank on the left shows that nothing is written before the expected start. Column 1 has no
  // left neighbour to look at.
  if (c.column > 1) {
    EXPECT_EQ(ScreenText(c.column - 1, 2, 1), " ");
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, CenterCases,
                         ::testing::Values(CenterCase{80, 38, 22}, CenterCase{46, 15, 17},
                                           CenterCase{46, 2, 23}, CenterCase{45, 7, 20},
                                           CenterCase{80, 1, 41}));

TEST_F(ShellTest, ShadowWindowFalseClearsThePanelAndItsShadowArea) {
  std::array<uint8_t, TextPage::kPageBytes> filled{};
  // The 80 x 25 cells are pairs of a character byte and an attribute byte; the bytes of the page
  // after these 4000 stay zero.
  for (int i = 0; i < 2000; ++i) {
    filled[i * 2] = 'x';
    filled[i * 2 + 1] = Attr(7, 2);
  }
  p.text.WriteScreenBuffer(filled.data());
  p.text.SetWindow(30, 3, 75, 23);
  ShadowWindow(p, 4, false);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The cleared area is the window 30 to 75 by 3 to 23, plus two columns on the right and one
      // row below for the shadow.
      const bool inside = col >= 30 && col <= 77 && row >= 3 && row <= 24;
      if (inside) {
        ASSERT_EQ(p.text.CharAt(col, row), ' ') << col << "," << row;
        ASSERT_EQ(p.text.AttrAt(col, row) >> 4, 4) << col << "," << row;
      } else {
        ASSERT_EQ(p.text.CharAt(col, row), 'x') << col << "," << row;
      }
    }
  }
  const TextWindow w = p.text.GetWindow();
  EXPECT_EQ(Corners(w), std::vector<int>({30, 3, 75, 23}));
}

TEST_F(ShellTest, ShadowWindowTrueDrawsHalfBlocksBesideAndBelow) {
  p.text.SetTextBackground(5);
  p.text.ClearScreen();
  p.text.SetWindow(3, 7, 26, 18);  // 24 x 12
  ShadowWindow(p, 4, true);
  // Right: half a row down, then full blocks; below: from two columns in.
  EXPECT_EQ(ScreenText(27, 7, 1), "▄");
  for (int row = 8; row <= 18; ++row) EXPECT_EQ(ScreenText(27, row, 1), "█") << row;
  EXPECT_EQ(ScreenText(3, 19, 2), "  ");
  // The lower edge starts two columns in, at 5, and runs to column 27 under the right edge, which
  // makes 23 cells.
  EXPECT_EQ(ScreenText(5, 19, 23), Repeat("▀", 23));
  EXPECT_EQ(p.text.AttrAt(5, 19), Attr(0, 4));
  EXPECT_EQ(p.text.AttrAt(27, 10), Attr(0, 4));
  // Column W + 2 and everything else stays.
  for (int row = 7; row <= 19; ++row) EXPECT_EQ(p.text.AttrAt(28, row), Attr(7, 5)) << row;
  // The shadow leaves the two cells before its lower edge and the panel itself in their old
  // colours.
  EXPECT_EQ(p.text.AttrAt(3, 19), Attr(7, 5));
  EXPECT_EQ(p.text.AttrAt(26, 18), Attr(7, 5));
  const TextWindow w = p.text.GetWindow();
  EXPECT_EQ(Corners(w), std::vector<int>({3, 7, 26, 18}));
  // The window is put back as it was, but the shadow's colours stay set.
  EXPECT_EQ(p.text.TextAttribute(), Attr(0, 4));
}

TEST_F(ShellTest, ShadowWindowAtTheScreenEdgeStaysOnTheScreen) {
  p.text.SetWindow(60, 15, 80, 25);
  // Its shadow would need column 81 and row 26.
  ShadowWindow(p, 4, true);  // no room for a shadow: nothing is written, nothing scrolls
  EXPECT_EQ(p.text.CharAt(60, 15), ' ');
  EXPECT_EQ(p.text.AttrAt(60, 15), Attr(7, 0));
  p.text.SetWindow(50, 10, 79, 24);
  ShadowWindow(p, 4, true);  // the shadow fits but for the screen's last cell
  EXPECT_EQ(ScreenText(80, 10, 1), "▄");
  for (int row = 11; row <= 24; ++row) EXPECT_EQ(ScreenText(80, row, 1), "█") << row;
  // The lower edge would run from column 52 to 80; its last cell (80, 25) is left out, so 28 half
  // blocks remain.
  EXPECT_EQ(ScreenText(52, 25, 28), Repeat("▀", 28));
  EXPECT_EQ(ScreenText(80, 25, 1), " ");
  EXPECT_EQ(ScreenText(50, 10, 1), " ");  // nothing scrolled
}

// Each test gets a scratch directory of its own, so the files it names without a path never meet
// those of another test.
class SavedScreenTest : public ShellTest {
 protected:
  ScratchDir dir{false};

  // Every one of the 4096 bytes of the page different from its neighbours.
  std::array<uint8_t, TextPage::kPageBytes> Pattern() const {
    std::array<uint8_t, TextPage::kPageBytes> page{};
    // The step of 7 separates neighbouring bytes, and i / 256 keeps the 256-byte blocks from being
    // alike: byte 0 is 0, byte 256 is 1. A page restored out of place would therefore show.
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return page;
  }
};

TEST_F(SavedScreenTest, SaveThenRestoreGivesTheIdenticalPage) {
  const auto page = Pattern();
  p.text.WriteScreenBuffer(page.data());
  SaveTextScreen(p, "SCHIRM.TMP");
  // The file holds the whole page, not just the 4000 bytes of the visible cells.
  EXPECT_EQ(std::filesystem::file_size("SCHIRM.TMP"), 4096u);
  // The mode, window and colour are changed between saving and restoring, so that the checks can
  // tell what the file brings back from what it leaves alone.
  p.text.SetTextMode(3);
  p.text.SetWindow(5, 5, 10, 10);
  p.text.SetTextColor(14);
  RestoreTextScreen(p, "SCHIRM.TMP");
  EXPECT_EQ(p.text.Page(), page);
  // Only the page travels: window and colours stay as they were.
  EXPECT_EQ(p.text.GetWindow().x1, 5);
  EXPECT_EQ(p.text.TextAttribute() & 0x0F, 14);
}

TEST_F(SavedScreenTest, GraphicsScreenBetweenSaveAndRestoreLeavesTheTextScreenIntact) {
  p.text.SetTextBackground(4);
  p.text.ClearScreen();
  p.text.SetWindow(1, 25, 80, 25);
  p.text.SetTextBackground(3);
  p.text.ClearScreen();
  p.text.Write(Cp437("         ▓ Coupling of two oscillators"));
  const auto before = p.text.Page();
  SaveTextScreen(p, "SCHIRM.TMP");
  p.gfx.Open();
  p.gfx.Line(0, 0, 639, 479);
  p.text.SetTextMode(3);  // whatever the screen went through meanwhile
  p.gfx.Close();
  RestoreTextScreen(p, "SCHIRM.TMP");
  EXPECT_EQ(p.text.Page(), before);
  EXPECT_EQ(ScreenText(10, 25, 17), "▓ Coupling of two");
}

TEST_F(SavedScreenTest, FileNamesAreCutTo12Characters) {
  SaveTextScreen(p, "LONGERNAME.TMPXYZ");
  EXPECT_TRUE(std::filesystem::exists("LONGERNAME.T"));
  EXPECT_FALSE(std::filesystem::exists("LONGERNAME.TMPXYZ"));
  // The name is cut here as well: both names shorten to LONGERNAME.T, so the restore finds the
  // file and does not throw.
  RestoreTextScreen(p, "LONGERNAME.TMP");
}

TEST_F(SavedScreenTest, SaveOverwritesAnEarlierFile) {
  // The old file is longer than a page, so the size shows whether its tail is dropped.
  std::ofstream("SCHIRM.TMP") << std::string(10000, 'z');
  SaveTextScreen(p, "SCHIRM.TMP");
  EXPECT_EQ(std::filesystem::file_size("SCHIRM.TMP"), 4096u);
}

// The error number of the IoError that f throws, or 0 when f returns normally. Other exceptions
// pass through and fail the test.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const IoError& e) {
    return e.errorNumber();
  }
  return 0;
}

TEST_F(SavedScreenTest, MissingFileIsAnIoErrorNamingIt) {
  try {
    RestoreTextScreen(p, "HSCHIRM.TMP");
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.errorNumber(), ENOENT);
    EXPECT_EQ(e.file(), "HSCHIRM.TMP");
  }
}

TEST_F(SavedScreenTest, ShortFileIsAnIoErrorAndLeavesThePageAlone) {
  // One byte short of a page. The unchanged page below shows that a partial read never reaches the
  // screen.
  std::ofstream("SCHIRM.TMP") << std::string(4095, 'z');
  const auto before = p.text.Page();
  EXPECT_EQ(ErrorOf([&] { RestoreTextScreen(p, "SCHIRM.TMP"); }), EIO);
  EXPECT_EQ(p.text.Page(), before);
}

TEST_F(SavedScreenTest, UnwritableDirectoryIsAnIoError) {
  // A path through a regular file cannot be written by anyone.
  std::ofstream("f") << "x";
  // The path is exactly 12 characters long, so the cut of file names leaves it whole. The same
  // holds for ro/SCHIRM.TM below, which is why that name lacks its last letter.
  EXPECT_EQ(ErrorOf([&] { SaveTextScreen(p, "f/SCHIRM.TMP"); }), ENOTDIR);
  // A directory in the way of the file.
  std::filesystem::create_directory("SCHIRM.TMP");
  EXPECT_EQ(ErrorOf([&] { SaveTextScreen(p, "SCHIRM.TMP"); }), EISDIR);
  // A write-protected directory gives the system's "permission denied" (13); the superuser
  // writes there regardless.
  if (geteuid() != 0) {
    std::filesystem::create_directory("ro");
    // Reading and passing through stay allowed; only creating files in the directory is denied.
    chmod("ro", 0555);
    EXPECT_EQ(ErrorOf([&] { SaveTextScreen(p, "ro/SCHIRM.TM"); }), 13);
    chmod("ro", 0755);
  }
}

}  // namespace
}  // namespace chorvox::testing
