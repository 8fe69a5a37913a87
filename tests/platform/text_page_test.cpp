// SPDX-License-Identifier: MIT
// The text page: writing within the window, wrapping, scrolling, colours and the page bytes.
#include "platform/text_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace chorvox {
namespace {

// Both end columns are included, and the coordinates are 1-based on the whole page, not relative
// to the window.
std::string Row(const TextPage& t, int row, int x1, int x2) {
  std::string s;
  for (int x = x1; x <= x2; ++x) s.push_back(static_cast<char>(t.CharAt(x, row)));
  return s;
}

TEST(TextPage, WritingWrapsAtTheWindowsRightEdge) {
  TextPage t;
  t.SetWindow(10, 5, 14, 7);  // 5 columns, 3 rows
  t.Write("abcdefg");
  // Reading columns 9 to 15 takes in one cell on each side of the window, so a write that spills
  // over its edge shows up.
  EXPECT_EQ(Row(t, 5, 9, 15), " abcde ");
  EXPECT_EQ(Row(t, 6, 9, 15), " fg    ");
  // The cursor is relative to the window: after "fg" it is in window column 3, row 2, which is
  // page cell (12, 6).
  EXPECT_EQ(t.WhereX(), 3);
  EXPECT_EQ(t.WhereY(), 2);
}

TEST(TextPage, WritingPastTheLastRowScrollsOnlyTheWindow) {
  TextPage t;
  t.GotoXY(1, 4);
  t.Write("outside");
  t.SetWindow(1, 1, 3, 2);
  t.SetTextBackground(1);
  // The text needs three rows, "abc", "def" and "g", so one scroll drops "abc".
  t.Write("abcdefg");  // 7 characters in a 3 x 2 window
  EXPECT_EQ(Row(t, 1, 1, 4), "def ");
  EXPECT_EQ(Row(t, 2, 1, 4), "g   ");
  EXPECT_EQ(t.AttrAt(3, 2), 0x17);  // the new row in the current attribute
  EXPECT_EQ(t.AttrAt(4, 2), 0x07);
  EXPECT_EQ(Row(t, 4, 1, 7), "outside");
  EXPECT_EQ(t.WhereX(), 2);
  EXPECT_EQ(t.WhereY(), 2);
}

TEST(TextPage, WriteLineAtTheBottomScrolls) {
  TextPage t;
  t.SetWindow(1, 1, 4, 2);
  t.Write("ab");
  t.WriteLine();
  t.Write("cd");
  t.WriteLine();
  // The first WriteLine only moves down to row 2; the second finds no row left, so "ab" scrolls
  // off.
  EXPECT_EQ(Row(t, 1, 1, 4), "cd  ");
  EXPECT_EQ(Row(t, 2, 1, 4), "    ");
  EXPECT_EQ(t.WhereX(), 1);
  EXPECT_EQ(t.WhereY(), 2);
}

TEST(TextPage, BackgroundKeepsOnlyTheLowThreeBits) {
  struct Case {
    int background;
    uint8_t attribute;
  };
  // The background goes in bits 4 to 6: 11 & 7 = 3 gives 0x3E with foreground 14, and 8 & 7 = 0
  // gives 0x0E.
  for (const Case c : {Case{11, 0x3E}, Case{7, 0x7E}, Case{8, 0x0E}, Case{4, 0x4E}}) {
    TextPage t;
    t.SetTextColor(14);
    t.SetTextBackground(c.background);
    EXPECT_EQ(t.TextAttribute(), c.attribute) << c.background;
  }
}

TEST(TextPage, ForegroundAbove15Blinks) {
  TextPage t;
  t.SetTextBackground(1);
  // Blink is bit 7: 0x80 | 0x10 | 0x0E = 0x9E. A later colour below 16 clears it and keeps the
  // background.
  t.SetTextColor(128 + 14);
  EXPECT_EQ(t.TextAttribute(), 0x9E);
  t.SetTextColor(4);
  EXPECT_EQ(t.TextAttribute(), 0x14);
}

TEST(TextPage, PageBytesRoundTrip) {
  TextPage t;
  t.SetTextColor(15);
  t.SetTextBackground(4);
  t.GotoXY(79, 25);
  t.WriteChar(0xE8);
  uint8_t page[TextPage::kPageBytes];
  // The factor 7 is odd, so the pattern repeats only after 256 bytes and a small shift cannot go
  // unnoticed.
  for (int i = 0; i < TextPage::kPageBytes; ++i) page[i] = static_cast<uint8_t>(i * 7 + 3);
  TextPage u;
  u.WriteScreenBuffer(page);
  uint8_t back[TextPage::kPageBytes];
  u.ReadScreenBuffer(back);
  EXPECT_EQ(0, std::memcmp(page, back, sizeof page));  // all 4096 bytes, spare ones too
  t.ReadScreenBuffer(back);
  EXPECT_EQ(back[(24 * 80 + 78) * 2], 0xE8);  // cell (79, 25): row by row from the top-left
  EXPECT_EQ(back[(24 * 80 + 78) * 2 + 1], 0x4F);
  EXPECT_EQ(back[0], ' ');
  EXPECT_EQ(back[1], 0x07);
}

TEST(TextPage, ClearScreenFillsTheWindowInTheCurrentAttribute) {
  TextPage t;
  t.SetWindow(2, 2, 3, 3);
  t.SetTextBackground(2);
  t.ClearScreen();
  EXPECT_EQ(t.AttrAt(2, 2), 0x27);
  EXPECT_EQ(t.AttrAt(3, 3), 0x27);
  EXPECT_EQ(t.AttrAt(4, 3), 0x07);
  EXPECT_EQ(t.AttrAt(1, 1), 0x07);
}

TEST(TextPage, InvalidWindowsAndPositionsAreIgnored) {
  TextPage t;
  t.SetWindow(5, 5, 10, 10);
  t.SetWindow(0, 1, 10, 10);
  t.SetWindow(1, 1, 81, 10);
  t.SetWindow(10, 1, 9, 10);
  EXPECT_EQ(t.GetWindow().x1, 5);
  EXPECT_EQ(t.GetWindow().x2, 10);
  t.GotoXY(3, 4);
  // Column 7 is refused outright, not clamped: row 1 alone would be valid, yet the cursor keeps
  // both old coordinates.
  t.GotoXY(7, 1);  // beyond the window's 6 columns
  EXPECT_EQ(t.WhereX(), 3);
  EXPECT_EQ(t.WhereY(), 4);
}

}  // namespace
}  // namespace chorvox
