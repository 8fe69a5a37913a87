// SPDX-License-Identifier: MIT
// The pop-up menu: tables, layout, drawing and the key loop.
#include <functional>

#include "dialogs/oscillator_menu.h"
#include "program/menu_tables.h"
#include "support/text_fixture.h"
#include "textui/menu.h"

namespace chorvox::testing {
namespace {

using Builder = std::function<void(Platform&, MenuDef&)>;

// Each builder draws its menu as well as filling the MenuDef, so it needs the platform and the
// cases read the screen straight after calling it. The lambdas give plain functions the same type
// as the capturing one from Oscillator, so one table can hold both.
const Builder kMain = [](Platform& p, MenuDef& m) { BuildMainMenu(p, m); };
const Builder kChorusing = [](Platform& p, MenuDef& m) { BuildChorusingMenu(p, m); };
const Builder kBifurcation = [](Platform& p, MenuDef& m) { BuildBifurcationMenu(p, m); };
// The arguments are captured by value because the returned builder runs long after this call has
// ended. In the cases below, which = 1 gives the title "OSCILLATOR A" and 2 gives "OSCILLATOR B";
// each flag that is false drops one entry, and "New animal" stays even when both are false.
Builder Oscillator(bool hasAnimal, bool allowPeriodic, int which = 1) {
  return
      [=](Platform& p, MenuDef& m) { BuildOscillatorMenu(p, m, hasAnimal, allowPeriodic, which); };
}

// Menu strings hold code page 437 bytes while the expected literals are UTF-8, so the menu's side
// is converted before comparing.
std::string Utf8(const std::string& cp437) {
  return Utf8FromCp437(cp437);
}

// The rectangle is in screen cells, counted from 1 and inclusive. Labels carry their padding
// blanks, since the label width determines the window's right edge.
struct LayoutCase {
  const char* name;
  Builder build;
  int left, top, right, bottom;
  const char* hotKeys;
  std::vector<const char*> labels;  // title first
};

class MenuLayouts : public ShellTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MenuLayouts, TablesGiveTheWindowLabelsAndHotKeys) {
  const LayoutCase& c = GetParam();
  MenuDef menu;
  c.build(p, menu);
  EXPECT_EQ(std::vector({menu.left, menu.top, menu.right, menu.bottom}),
            std::vector({c.left, c.top, c.right, c.bottom}));
  EXPECT_EQ(menu.hotKeys, c.hotKeys);
  // The title sits in entry 0 and is not counted: the main menu lists four labels but has a count
  // of 3. Selection and help therefore number the entries from 1.
  EXPECT_EQ(menu.count, static_cast<int>(c.labels.size()) - 1);
  EXPECT_EQ(menu.selected, 1);
  for (size_t i = 0; i < c.labels.size(); ++i)
    EXPECT_EQ(Utf8(menu.entries[i].label), c.labels[i]) << i;
  // Slots after the last entry must stay empty up to index 9. For the main menu those are slots 4
  // to 9.
  for (size_t i = c.labels.size(); i < 10; ++i) EXPECT_TRUE(menu.entries[i].label.empty()) << i;
  // The menu window is the active one after drawing.
  const TextWindow w = p.text.GetWindow();
  EXPECT_EQ(Corners(w), std::vector<int>({c.left, c.top, c.right, c.bottom}));
}

// The right edge is left + label width + 5, so the main menu gives 3 + 18 + 5 = 26 and Chorusing
// 32 + 22 + 5 = 59. The bottom adds the margins, the title gap and the steps between entries:
// Chorusing gives 6 + 1 + 2 + 1 + 5 = 15. The main menu is spaced wider, with entries two rows
// apart: 7 + 2 + 3 + 2 + 4 = 18. Changing a label's length or adding an entry moves these numbers.
INSTANTIATE_TEST_SUITE_P(
    Tables, MenuLayouts,
    ::testing::Values(
        LayoutCase{"Main",
                   kMain,
                   3,
                   7,
                   26,
                   18,
                   "CBQ",
                   {"    MAINMENU      ", "   Chorusing      ", "   Bifurcation    ",
                    "   Quit           "}},
        LayoutCase{"Chorusing",
                   kChorusing,
                   32,
                   6,
                   59,
                   15,
                   "PRSCON",
                   {"      CHORUSING       ", " Phase-Coupling-Map   ", " PRCs + Poincaré Maps ",
                    " Simulation           ", " Simulation + PCM     ", " Sim + PRC + Poincaré ",
                    " New oscillators     "}},
        LayoutCase{"Bifurcation",
                   kBifurcation,
                   32,
                   11,
                   56,
                   19,
                   "PCABN",
                   {"   BIFURCATION     ", "  Coupled Phases   ", "  Cycle Length     ",
                    "  Oscillator A     ", "  Oscillator B     ", "  New oscillators  "}},
        LayoutCase{"OscillatorFull",
                   Oscillator(true, true),
                   28,
                   9,
                   52,
                   15,
                   "NPD",
                   {"    OSCILLATOR A   ", "   New animal      ", "   Periodic        ",
                    "   Don't change     "}},
        LayoutCase{"OscillatorFresh",
                   Oscillator(false, true, 2),
                   28,
                   9,
                   52,
                   14,
                   "NP",
                   {"    OSCILLATOR B   ", "   New animal      ", "   Periodic        "}},
        LayoutCase{"OscillatorNoPeriodic",
                   Oscillator(true, false, 2),
                   28,
                   9,
                   52,
                   14,
                   "ND",
                   {"    OSCILLATOR B   ", "   New animal      ", "   Don't change     "}},
        LayoutCase{"OscillatorOnlyNew",
                   Oscillator(false, false),
                   28,
                   9,
                   52,
                   13,
                   "N",
                   {"    OSCILLATOR A   ", "   New animal      "}}),
    [](const auto& info) { return std::string(info.param.name); });

// The é must be a single byte, because one byte fills one screen cell. In UTF-8 the label of entry
// 5 would take 23 bytes instead of 22 and no longer match the width of the others. The indexes
// count from 0, so 15 and 20 are the last letters of "Poincaré".
TEST_F(ShellTest, PoincareIsWrittenWithCodePage437EAcute) {
  MenuDef menu;
  BuildChorusingMenu(p, menu);
  EXPECT_EQ(menu.entries[2].label[15], '\x82');
  EXPECT_EQ(menu.entries[5].label[20], '\x82');
  EXPECT_EQ(menu.entries[5].label.size(), 22u);
}

struct HelpCase {
  Builder build;
  int entry;
  int32_t topic;
  int x1, y1, x2, y2;
  const char* description;
};

class MenuHelp : public ShellTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(MenuHelp, EachEntryNamesItsTopicWindowAndDescription) {
  const HelpCase& c = GetParam();
  MenuDef menu;
  c.build(p, menu);
  // The same entry number indexes both the help table and the labels, so an entry that moves must
  // take its help reference along.
  const HelpRef& h = menu.help[c.entry];
  EXPECT_EQ(h.topic, c.topic);
  EXPECT_EQ(std::vector({h.window.x1, h.window.y1, h.window.x2, h.window.y2}),
            std::vector({c.x1, c.y1, c.x2, c.y2}));
  EXPECT_EQ(Utf8(menu.entries[c.entry].description), c.description);
}

// In these cases the topic follows the entry number: the same in the main menu, 3 higher in
// Chorusing and 9 higher in Bifurcation. The oscillator entries use topics 91 and 92 instead,
// which belong to the entry's meaning and not to its position.
INSTANTIATE_TEST_SUITE_P(
    Tables, MenuHelp,
    ::testing::Values(
        HelpCase{kMain, 1, 1, 30, 3, 79, 15, "Coupling of two oscillators"},
        HelpCase{kMain, 3, 3, 30, 3, 79, 20, "Quit program"},
        HelpCase{kChorusing, 2, 5, 5, 12, 74, 23,
                 "Phase-Response-Curves and Poincaré Maps of both oscillators"},
        HelpCase{kChorusing, 5, 8, 5, 2, 74, 11,
                 "Simulation, phase response curves, and Poincaré maps"},
        HelpCase{kChorusing, 6, 9, 5, 2, 74, 12, "Select new oscillators"},
        HelpCase{kBifurcation, 1, 10, 5, 2, 74, 12,
                 "Bifurcation of stimulus phases of both oscillators"},
        HelpCase{kBifurcation, 4, 13, 5, 2, 74, 13,
                 "Bifurcation of stimulus phases and cycle length of system B"},
        HelpCase{Oscillator(true, true), 3, 92, 50, 5, 79, 23, "Use the same oscillator again"},
        HelpCase{Oscillator(false, true), 2, 91, 40, 5, 79, 23,
                 "Select a cycle length for constant periodic stimuli"},
        // Without "Periodic" the "Don't change" entry moves up with its help.
        HelpCase{Oscillator(true, false), 2, 92, 50, 5, 79, 23, "Use the same oscillator again"}));

// The result is the upper-case hot key of the chosen entry, or 27 when the menu is left without a
// choice. The selected field is the entry left marked afterwards.
struct KeyCase {
  Builder build;
  const char* keys;
  char result;
  int selected;
};

class MenuKeys : public ShellTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeys, ChooseByHotKeyEnterOrEsc) {
  const KeyCase& c = GetParam();
  MenuDef menu;
  c.build(p, menu);
  Keys(c.keys);
  EXPECT_EQ(SelectFromMenu(p, menu), c.result);
  EXPECT_EQ(menu.selected, c.selected);
  // A key left over would mean that the menu returned too early, even if the result happened to
  // match.
  EXPECT_TRUE(device.ScriptUsedUp());
}

// Digits 1 to 4 stand for Esc, Up, Enter and Down. Where Esc is off, as in the main and oscillator
// menus, 1 is ignored too. A hot key also moves the selection, while leaving by Esc keeps it:
// "Down 1" returns 27 with entry 2 selected. With Oscillator(false, true) there is no D entry, so
// "d" does nothing, Up wraps from 1 to 2 and Enter returns 'P'.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeys,
    ::testing::Values(
        KeyCase{kMain, "Enter", 'C', 1}, KeyCase{kMain, "Down Enter", 'B', 2},
        KeyCase{kMain, "Up Enter", 'Q', 3},              // Up on the first wraps to the last
        KeyCase{kMain, "Down Down Down Enter", 'C', 1},  // Down on the last wraps to the first
        KeyCase{kMain, "b", 'B', 2},                     // hot keys in either case, no Enter
        KeyCase{kMain, "Q", 'Q', 3},
        KeyCase{kMain, "Esc 1 Enter", 'C', 1},  // Esc is off in the main menu
        KeyCase{kMain, "4 3", 'B', 2},          // digits act as Down and Enter
        KeyCase{kMain, "2 Enter", 'Q', 3},      // and as Up
        KeyCase{kMain, "PgDn Enter", 'C', 1},   // PgDn's scan code is not 'Q'
        KeyCase{kMain, "x Space Enter", 'C', 1}, KeyCase{kChorusing, "Esc", 27, 1},
        KeyCase{kChorusing, "Down 1", 27, 2},        // '1' leaves like Esc
        KeyCase{kChorusing, "Up Up Enter", 'O', 5},  // upper case though the label has 'o'
        KeyCase{kChorusing, "o", 'O', 5}, KeyCase{kChorusing, "Down Down Down 3", 'C', 4},
        KeyCase{kChorusing, "End Insert Delete Home Esc", 27, 1},  // scan codes 'O' 'R' 'S' 'G'
        KeyCase{kChorusing, "n", 'N', 6}, KeyCase{kBifurcation, "a", 'A', 3},
        KeyCase{kBifurcation, "Up Enter", 'N', 5}, KeyCase{kBifurcation, "Left Right Esc", 27, 1},
        KeyCase{Oscillator(true, true), "Esc 1 d", 'D', 3},
        KeyCase{Oscillator(false, true), "d Up Enter", 'P', 2},
        KeyCase{Oscillator(true, false), "Down Enter", 'D', 2}));

TEST_F(ShellTest, UmlautHotKeysMatchInEitherCase) {
  MenuDef menu;
  InitMenu(menu);
  // The hot position counts from 1 in code page 437 bytes: 3 is the ä of " Länge " and 2 is the Ö
  // of " Öl    ". Counted in UTF-8 bytes, later positions would shift.
  menu.entries[1] = MenuEntry{Cp437(" Länge "), 3, "a"};
  menu.entries[2] = MenuEntry{Cp437(" Öl    "), 2, "b"};
  menu.left = 10;
  menu.top = 5;
  menu.selected = 1;
  ShowMenu(p, menu);
  EXPECT_EQ(menu.hotKeys, Cp437("ÄÖ"));
  Keys("ö ä");
  // Each call consumes one key of the script. Ö is 153 and Ä is 142 in code page 437; the casts
  // are needed because a signed char holds these values as negative numbers.
  EXPECT_EQ(SelectFromMenu(p, menu), static_cast<char>(153));
  EXPECT_EQ(SelectFromMenu(p, menu), static_cast<char>(142));
}

// Screen cells of the main menu window (3,7)-(26,18): frame from column 4 to 25, labels
// from column 6, title on row 9, entries on rows 12, 14, 16.
TEST_F(ShellTest, MainMenuIsDrawnFocusedWithFrameAndShadow) {
  // A red screen beneath the menu separates the cells it writes from those it leaves alone: the
  // shadow must keep the red background, and so must column 11 of the status line.
  p.text.SetTextBackground(4);
  p.text.ClearScreen();
  MenuDef menu;
  BuildMainMenu(p, menu);
  // The window is 24 cells wide but the frame only 22, so a blank column in the menu's own
  // background remains on either side.
  EXPECT_EQ(ScreenText(3, 7, 24), " ╔" + Repeat("═", 20) + "╗ ");
  EXPECT_EQ(ScreenText(3, 10, 24), " ║" + std::string(20, ' ') + "║ ");
  EXPECT_EQ(ScreenText(3, 18, 24), " ╚" + Repeat("═", 20) + "╝ ");
  EXPECT_EQ(p.text.AttrAt(4, 7), Attr(0, 7));
  EXPECT_EQ(p.text.AttrAt(3, 12) >> 4, 7);
  EXPECT_EQ(p.text.AttrAt(26, 12) >> 4, 7);
  EXPECT_EQ(ScreenText(6, 9, 18), "    MAINMENU      ");
  EXPECT_EQ(p.text.AttrAt(10, 9), Attr(0, 7));
  EXPECT_EQ(ScreenText(6, 12, 18), "   Chorusing      ");
  EXPECT_EQ(ScreenText(6, 14, 18), "   Bifurcation    ");
  EXPECT_EQ(ScreenText(6, 16, 18), "   Quit           ");
  // Labels start in column 6 and the C is the fourth character, which puts it in column 9.
  EXPECT_EQ(p.text.AttrAt(9, 12), Attr(12, 0));  // hot key of the selected entry
  EXPECT_EQ(p.text.AttrAt(6, 12), Attr(11, 0));
  EXPECT_EQ(p.text.AttrAt(23, 12), Attr(11, 0));
  EXPECT_EQ(p.text.AttrAt(9, 14), Attr(4, 7));  // hot key of another entry
  EXPECT_EQ(p.text.AttrAt(10, 14), Attr(0, 7));
  // Shadow one column right, half a row below, from two columns in.
  EXPECT_EQ(ScreenText(27, 7, 1), "▄");
  EXPECT_EQ(ScreenText(27, 8, 1), "█");
  EXPECT_EQ(ScreenText(27, 18, 1), "█");
  EXPECT_EQ(ScreenText(3, 19, 25), "  " + Repeat("▀", 23));
  EXPECT_EQ(p.text.AttrAt(27, 12), Attr(0, 4));
  EXPECT_EQ(ScreenText(28, 12, 1), " ");
  // The description on the status line from column 12.
  EXPECT_EQ(ScreenText(11, 25, 30), "  Coupling of two oscillators ");
  EXPECT_EQ(p.text.AttrAt(12, 25), Attr(0, 3));
  // The status colour reaches column 80, although the text never gets that far.
  EXPECT_EQ(p.text.AttrAt(80, 25), Attr(0, 3));
  EXPECT_EQ(p.text.AttrAt(11, 25) >> 4, 4);
}

// The colours change when the choice returns, so the user sees which entry led to the screen
// opened next. The choice is made by hot key here, so the mark must also jump from entry 1 to
// entry 2.
TEST_F(ShellTest, AChoiceLeavesTheMenuUnfocusedWithTheChosenEntrySelected) {
  MenuDef menu;
  BuildMainMenu(p, menu);
  Keys("b");
  ASSERT_EQ(SelectFromMenu(p, menu), 'B');
  EXPECT_EQ(p.text.AttrAt(10, 9), Attr(8, 7));  // title dimmed
  EXPECT_EQ(p.text.AttrAt(9, 12), Attr(8, 7));  // other entry: hot dimmed, text white
  EXPECT_EQ(p.text.AttrAt(10, 12), Attr(15, 7));
  EXPECT_EQ(p.text.AttrAt(9, 14), Attr(7, 0));  // chosen entry
  EXPECT_EQ(p.text.AttrAt(10, 14), Attr(15, 0));
  EXPECT_EQ(ScreenText(13, 25, 47), "Bifurcation diagrams of two coupled oscillators");

  // Only the focus returns: entry 2 stays selected and its highlighted hot key comes back. The
  // menu's window must be the active one again, because text output is relative to it.
  ReactivateMenu(p, menu);
  EXPECT_EQ(p.text.AttrAt(10, 9), Attr(0, 7));
  EXPECT_EQ(p.text.AttrAt(9, 14), Attr(12, 0));
  EXPECT_EQ(p.text.AttrAt(10, 14), Attr(11, 0));
  EXPECT_EQ(p.text.AttrAt(9, 12), Attr(4, 7));
  EXPECT_EQ(p.text.GetWindow().x1, 3);
  EXPECT_EQ(p.text.GetWindow().y2, 18);
}

TEST_F(ShellTest, DescriptionFollowsTheSelectionWhileMoving) {
  MenuDef menu;
  BuildChorusingMenu(p, menu);
  EXPECT_EQ(ScreenText(13, 25, 60), "Integrated view of the properties of the coupled oscillators");
  // The script holds no key after Down, so the menu's next read throws ScriptEnded. That stops the
  // loop halfway and leaves the screen as it looks while the user is still choosing.
  Keys("Down");
  EXPECT_THROW(SelectFromMenu(p, menu), ScriptEnded);  // still choosing
  EXPECT_EQ(ScreenText(12, 25, 61),
            " Phase-Response-Curves and Poincaré Maps of both oscillators ");
  EXPECT_EQ(p.text.AttrAt(35, 9), Attr(0, 7));  // entry 1 no longer selected, still focused
  EXPECT_EQ(p.text.AttrAt(36, 9), Attr(4, 7));
  EXPECT_EQ(p.text.AttrAt(37, 10), Attr(12, 0));  // entry 2's hot 'R' at position 3
  MoveSelection(p, menu, -2);                     // wraps to the last entry
  EXPECT_EQ(menu.selected, 6);
  // The trailing blanks matter: the previous description was longer, and its remainder must be
  // erased.
  EXPECT_EQ(ScreenText(12, 25, 30), " Select new oscillators       ");
  EXPECT_EQ(p.text.GetWindow().x1, 32);
}

// Fields are first set to values other than the defaults, so a reset can be told from a field left
// alone. Position, selection, hot keys and help survive InitMenu, so code that reuses a MenuDef
// has to set those itself.
TEST_F(ShellTest, InitMenuResetsTheDefinitionButKeepsStateAndHelp) {
  MenuDef menu;
  BuildBifurcationMenu(p, menu);
  menu.selected = 4;
  menu.colors.background = 2;
  menu.switches.escAllowed = false;
  InitMenu(menu);
  for (const MenuEntry& e : menu.entries) {
    EXPECT_TRUE(e.label.empty());
    EXPECT_EQ(e.hotPos, 0);
  }
  EXPECT_EQ(menu.selected, 4);
  EXPECT_EQ(menu.left, 32);
  EXPECT_EQ(menu.right, 56);
  EXPECT_EQ(menu.hotKeys, "PCABN");
  EXPECT_EQ(menu.help[1].topic, 10);
  EXPECT_EQ(menu.colors.background, 7);
  EXPECT_TRUE(menu.switches.escAllowed);
  EXPECT_EQ(std::vector({menu.topMargin, menu.titleGap, menu.lineSpacing, menu.bottomMargin}),
            std::vector({1, 2, 1, 1}));
}

// The count is set by hand to 3 although one label exists, which shows that the height comes from
// the count. Three entries have two steps of 2 rows between them, so the bottom is 4 + 1 + 1 + 4 =
// 10. A title adds its gap of 2 and gives 12.
TEST_F(ShellTest, LayoutWithoutTitleCountsNoTitleGap) {
  MenuDef menu;
  InitMenu(menu);
  menu.entries[1].label = "  abc  ";
  menu.left = 10;
  menu.top = 4;
  menu.count = 3;
  menu.lineSpacing = 2;
  LayoutMenu(menu);
  EXPECT_EQ(menu.right, 10 + 7 + 5);
  EXPECT_EQ(menu.bottom, 4 + 1 + 1 + 2 * 2);
  menu.entries[0].label = "T";
  LayoutMenu(menu);
  EXPECT_EQ(menu.bottom, 4 + 2 + 1 + 1 + 2 * 2);
}

TEST_F(ShellTest, SwitchedOffKeysDoNothing) {
  MenuDef menu;
  BuildChorusingMenu(p, menu);
  menu.switches = KeySwitches{false, false, false, false};
  // Any switched-off key that got through would show: Esc or 1 would return 27, and Enter or 3
  // would return an entry before "s" is read. Hot keys have no switch here, so "s" still selects
  // entry 3.
  Keys("Esc Enter Up Down 1 2 3 4 s");
  EXPECT_EQ(SelectFromMenu(p, menu), 'S');
  EXPECT_EQ(menu.selected, 3);
}

}  // namespace
// The status line from column 12 is one row of 69 cells: the blank and 67 characters fill all
// but its last cell, and a character written there would scroll the row away.
TEST_F(ShellTest, DescriptionFillsTheStatusLineButItsLastCell) {
  // The 70 characters are more than fit, so ShowDescription has to cut them to 67. With the
  // leading blank that fills 68 of the 69 cells.
  const std::string text(70, 'x');
  ShowDescription(p, text);
  EXPECT_EQ(ScreenText(12, 25, 69), " " + std::string(67, 'x') + " ");
  // Writing directly into the same one-row window shows why the cut is needed. A blank and 68
  // characters fill all 69 cells, the cursor moves past the end, and the window scrolls its only
  // row away.
  p.text.SetWindow(12, 25, 80, 25);
  p.text.GotoXY(1, 1);
  p.text.Write(" " + std::string(68, 'y'));  // one more: the row scrolls away
  EXPECT_EQ(ScreenText(12, 25, 69), std::string(69, ' '));
}

}  // namespace chorvox::testing
