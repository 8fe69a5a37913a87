// SPDX-License-Identifier: MIT
// The desktop with its title and status lines, and the credits panel.
#include "program/desktop.h"

#include <cstring>

#include "support/text_fixture.h"

namespace chorvox::testing {
namespace {

TEST_F(ShellTest, DesktopIsRedBetweenTitleAndStatusLine) {
  ShowDesktop(p);
  const std::string title = Cp437(TitleText);
  const int first = 41 - static_cast<int>(title.size()) / 2;
  const int last = first + static_cast<int>(title.size()) - 1;
  EXPECT_EQ(ScreenText(first, 1, static_cast<int>(title.size())), TitleText);
  for (int col = 1; col <= 80; ++col) {
    const bool inTitle = col >= first && col <= last;
    ASSERT_EQ(p.text.AttrAt(col, 1), Attr(0, 7)) << col;
    if (!inTitle) {
      ASSERT_EQ(p.text.CharAt(col, 1), ' ') << col;
    }
    ASSERT_EQ(p.text.AttrAt(col, 25) >> 4, 3) << col;
    ASSERT_EQ(p.text.CharAt(col, 25), col == 10 ? 178 : ' ') << col;
    for (int row = 2; row <= 24; ++row) {
      ASSERT_EQ(p.text.CharAt(col, row), ' ');
      ASSERT_EQ(p.text.AttrAt(col, row), Attr(7, 4)) << col << "," << row;
    }
  }
  EXPECT_EQ(p.text.AttrAt(10, 25), Attr(0, 3));  // the shade block is black
  const TextWindow w = p.text.GetWindow();
  EXPECT_EQ(Corners(w), std::vector<int>({1, 1, 80, 1}));
}

TEST_F(ShellTest, TitleNamesTheProgramAndFitsTheLine) {
  const std::string title = Cp437(TitleText);
  EXPECT_EQ(title.rfind("CHORVOX by ", 0), 0u);
  EXPECT_GT(title.size(), std::strlen("CHORVOX by "));
  EXPECT_LE(title.size(), 78u);
}

TEST_F(ShellTest, CreditLinesFitInsideTheBox) {
  for (const char* line : CreditLines) {
    const std::string text = Cp437(line);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('?'), std::string::npos) << line;  // everything has a code page 437 form
    const int column = 46 / 2 + 1 - static_cast<int>(text.size()) / 2;
    EXPECT_GE(column, 4) << line;  // a blank on either side inside the box
    EXPECT_LE(column + static_cast<int>(text.size()) - 1, 43) << line;
  }
}

// Panel (30,3)-(75,23): panel column c is screen column 29 + c, panel row r screen row 2 + r.
TEST_F(ShellTest, CreditsPanelHasBoxBannerAndShadow) {
  ShowDesktop(p);
  ShowCredits(p, true);
  EXPECT_EQ(ScreenText(46, 5, 15), Repeat("▄", 15));  // centred from panel column 17
  EXPECT_EQ(ScreenText(46, 6, 15), "∙C∙H∙O∙R∙V∙O∙X∙");
  EXPECT_EQ(ScreenText(46, 7, 15), Repeat("▀", 15));
  EXPECT_EQ(ScreenText(45, 6, 1), " ");
  EXPECT_EQ(ScreenText(61, 6, 1), " ");
  EXPECT_EQ(ScreenText(52, 8, 2), "by");
  EXPECT_EQ(p.text.AttrAt(46, 6), Attr(14, 1));
  // Yellow double box on the panel's border, its last column left blue.
  EXPECT_EQ(ScreenText(30, 3, 46), " ╔" + Repeat("═", 42) + "╗ ");
  EXPECT_EQ(ScreenText(30, 23, 46), " ╚" + Repeat("═", 42) + "╝ ");
  EXPECT_EQ(ScreenText(31, 12, 1), "║");
  EXPECT_EQ(p.text.AttrAt(31, 3), Attr(14, 1));
  EXPECT_EQ(p.text.AttrAt(75, 23) >> 4, 1);
  // Every credit line centred on its row.
  const int rows[10] = {7, 8, 10, 11, 13, 14, 15, 17, 18, 19};
  for (int i = 0; i < 10; ++i) {
    const std::string line = Cp437(CreditLines[i]);
    const int column = 24 - static_cast<int>(line.size()) / 2;
    EXPECT_EQ(ScreenText(29 + column, 2 + rows[i], static_cast<int>(line.size())), CreditLines[i]);
  }
  // Shadow on the red desktop.
  EXPECT_EQ(ScreenText(76, 3, 1), "▄");
  EXPECT_EQ(ScreenText(76, 23, 1), "█");
  EXPECT_EQ(ScreenText(30, 24, 47), "  " + Repeat("▀", 45));
  EXPECT_EQ(p.text.AttrAt(76, 10), Attr(0, 4));
  EXPECT_EQ(p.text.AttrAt(77, 10), Attr(7, 4));
  EXPECT_EQ(p.text.TextAttribute() & 0x0F, 7);
  EXPECT_EQ(p.text.GetWindow().x1, 30);
}

TEST_F(ShellTest, CreditsRemovedLeaveNoTrace) {
  ShowDesktop(p);
  const auto desktop = p.text.Page();
  ShowCredits(p, true);
  ShowCredits(p, false);
  EXPECT_EQ(p.text.Page(), desktop);
  EXPECT_EQ(p.text.TextAttribute(), Attr(7, 4));
  const TextWindow w = p.text.GetWindow();
  EXPECT_EQ(Corners(w), std::vector<int>({30, 3, 75, 23}));
}

}  // namespace
}  // namespace chorvox::testing
