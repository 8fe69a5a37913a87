// SPDX-License-Identifier: MIT
#include "screens/diagram_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "screens/bifurcation_display.h"
#include "screens/plot_kit.h"
#include "support/bifurcation_fixture.h"

namespace chorvox::testing {
namespace {

constexpr int kX0 = 45, kY0 = 25, kY1 = 154;
constexpr int kStart = 114;

// A finished-looking diagram: cycle panels (grey lines at row 89 and, for 0.5..2, at x = 121)
// with a few points of both oscillators in the start column.
void PrepareDiagram(Screen& s) {
  OpenBifurcationScreen(s.p(), {1, PanelKind::kCycle}, {2, PanelKind::kCycle}, 0.5, 2.0);
  s.Set(1, kX0 + kStart, 100, 14);
  s.Set(2, kX0 + kStart, 60, 11);
  s.Set(2, kX0 + kStart, 61, 14);
}

// Expected colour of a cursor column pixel for a mode's two colours.
int Expected(const Screen& before, int panel, int x, int y, int plain, int overReference) {
  const int p = before.At(panel, x, y);
  if (p == 11 || p == 14 || p == 15) return p;
  if (p == 4 || p == 5 || p == 8) return overReference;
  return plain;
}

TEST(DiagramCursor, ModesPaintTheInnerRowsAndSparePoints) {
  struct Case {
    CursorMode mode;
    int plain, overReference;
  };
  const Case cases[] = {{CursorMode::kCursor, 12, 4}, {CursorMode::kMark, 13, 5}};
  for (const Case& c : cases) {
    for (int column : {kStart, 76 /* on the ratio-1 line */}) {
      Screen s;
      PrepareDiagram(s);
      Screen before;
      PrepareDiagram(before);
      DrawDiagramCursor(s.p(), static_cast<uint16_t>(column), c.mode);
      const int x = kX0 + column;
      for (int panel : {1, 2}) {
        for (int y = kY0 + 1; y < kY1; ++y) {
          EXPECT_EQ(s.At(panel, x, y), Expected(before, panel, x, y, c.plain, c.overReference))
              << "panel " << panel << " column " << column << " row " << y;
        }
        EXPECT_EQ(s.At(panel, x, kY0), 15);
        EXPECT_EQ(s.At(panel, x, kY1), 15);
        EXPECT_EQ(s.At(panel, x + 1, 50), 0);
      }
      // Erasing restores black and the grey reference lines, points stay.
      DrawDiagramCursor(s.p(), static_cast<uint16_t>(column), CursorMode::kErase);
      for (int panel : {1, 2}) {
        for (int y = kY0 + 1; y < kY1; ++y) {
          EXPECT_EQ(s.At(panel, x, y), before.At(panel, x, y)) << panel << " " << y;
        }
      }
    }
  }
  // Spot values of the start column.
  Screen s;
  PrepareDiagram(s);
  DrawDiagramCursor(s.p(), kStart, CursorMode::kCursor);
  EXPECT_EQ(s.At(1, 159, 50), 12);
  EXPECT_EQ(s.At(1, 159, 89), 4);
  EXPECT_EQ(s.At(1, 159, 100), 14);
  EXPECT_EQ(s.At(2, 159, 60), 11);
  EXPECT_EQ(s.At(2, 159, 89), 4);
  EXPECT_EQ(s.At(2, 159, 153), 12);
}

TEST(DiagramCursor, KeysTypedWhileAColumnIsDrawnAreDropped) {
  Screen s("A wait:0.1 Left");
  PrepareDiagram(s);
  DrawDiagramCursor(s.p(), kStart, CursorMode::kCursor);
  // Both keys arrived during the 256 polls and were taken, the extended one code by code.
  EXPECT_TRUE(s.device->ScriptUsedUp());
}

// Each key one virtual second after the previous one, so that it arrives at the selection's
// key wait and not while a cursor column is drawn (which would drop it).
std::string Slow(const std::string& keys) {
  std::string out;
  size_t i = 0;
  while (i < keys.size()) {
    const size_t j = std::min(keys.find(' ', i), keys.size());
    if (j > i) out += "wait:1 " + keys.substr(i, j - i) + " ";
    i = j + 1;
  }
  return out;
}

// The selection on a prepared diagram with the given keys (slow ones, then `fastTail` as
// written); returns when the keys are used up.
void Select(Screen& s, const std::string& keys, const std::string& fastTail = "") {
  s.device->AddKeys(Slow(keys) + fastTail);
  try {
    SelectWithCursor(s.p(), TestAnimals(), 0.5, 2.0);
    FAIL() << "the selection returned before its keys were used up";
  } catch (const ScriptEnded&) {
  }
}

std::string Repeat(const std::string& key, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += key + " ";
  return out;
}

// Keys that move the cursor from the start column to a column, one step at a time.
std::string MoveTo(int column) {
  return column >= kStart ? Repeat("Right", column - kStart) : Repeat("Left", kStart - column);
}

// The cursor column found in panel 1: the one column of light red at row 50. Holes punched
// into the frame edges at row 50 make columns 0 and 229 visible.
int CursorColumn(const Screen& s) {
  int found = -1;
  for (int c = 0; c <= 229; ++c) {
    if (s.At(1, kX0 + c, 50) == 12) {
      if (found >= 0) return -2;
      found = c;
    }
  }
  return found;
}

void PunchEdges(Screen& s) {
  s.Set(1, kX0, 50, 0);
  s.Set(1, kX0 + 229, 50, 0);
}

TEST(SelectWithCursor, StartsAtTheMiddleColumnWithLegendAndStatus) {
  Screen s;
  PrepareDiagram(s);
  Select(s, "");
  EXPECT_EQ(CursorColumn(s), kStart);
  EXPECT_EQ(s.At(2, 159, 50), 12);
  Screen ref;
  PrepareDiagram(ref);
  ChangeDiagramLegend(ref.p());
  StatusLine(ref.p(), "Select with cursor keys and <Enter>", 0);
  EXPECT_TRUE(SameArea(s.g(), ref.g(), 0, 0, 639, 20));
  EXPECT_TRUE(SameArea(s.g(), ref.g(), 0, 460, 639, 479));
  Screen plain;
  PrepareDiagram(plain);
  EXPECT_FALSE(SameArea(s.g(), plain.g(), 0, 0, 639, 20));
}

TEST(SelectWithCursor, CursorKeysMoveWithinTheFrame) {
  struct Case {
    int from;
    const char* key;
    int to;
  };
  const Case cases[] = {
      {kStart, "Left", 113},    {kStart, "Right", 115},    {0, "Left", 0},
      {229, "Right", 229},      {209, "Ctrl+Right", 229},  {208, "Ctrl+Right", 228},
      {215, "Ctrl+Right", 229}, {19, "Ctrl+Left", 0},      {20, "Ctrl+Left", 0},
      {21, "Ctrl+Left", 1},     {kStart, "Ctrl+Left", 94}, {kStart, "Ctrl+Right", 134},
      {kStart, "Up", kStart},   {kStart, "x", kStart},     {kStart, "Space", kStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " " << c.key);
    Screen s;
    PrepareDiagram(s);
    PunchEdges(s);
    Select(s, MoveTo(c.from) + c.key);
    EXPECT_EQ(CursorColumn(s), c.to);
    // The old cursor position is erased (unless it is where the cursor stands).
    if (c.from != c.to) {
      EXPECT_EQ(s.At(1, kX0 + c.from, 50), 0);
    }
  }
}

TEST(SelectWithCursor, AMoveAtTheEdgeStillRedrawsTheCursor) {
  // The redraw at the edge takes the key typed meanwhile, so the move back is lost; after a
  // key that is no cursor key (Up) nothing is redrawn and the move back arrives.
  struct Case {
    int edge;
    const char* outward;
    const char* back;
    int afterBack;
  };
  const Case cases[] = {{0, "Left", "Right", 1}, {229, "Right", "Left", 228}};
  for (const Case& c : cases) {
    Screen s;
    PrepareDiagram(s);
    PunchEdges(s);
    Select(s, MoveTo(c.edge) + c.outward, std::string("wait:0.1 ") + c.back);
    EXPECT_EQ(CursorColumn(s), c.edge);
    Screen t;
    PrepareDiagram(t);
    PunchEdges(t);
    Select(t, MoveTo(c.edge) + "Up", std::string("wait:0.1 ") + c.back);
    EXPECT_EQ(CursorColumn(t), c.afterBack);
  }
}

bool AllBlue(const Screen& s, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (s.g().ScreenPixel(x, y) != 1) return false;
    }
  }
  return true;
}

TEST(SelectWithCursor, CBeforeEnterDoesNothing) {
  Screen s;
  PrepareDiagram(s);
  Select(s, "C c F9");
  EXPECT_TRUE(AllBlue(s, 360, 25, 639, 455));
  EXPECT_EQ(CursorColumn(s), kStart);
}

TEST(SelectWithCursor, EnterMarksAndCAlternatesTheViews) {
  Screen s;
  PrepareDiagram(s);
  Select(s, "Right Right Enter");
  // The mark at 116 in magenta, no cursor left, the coupling map view framed in white.
  EXPECT_EQ(s.At(1, kX0 + 116, 50), 13);
  EXPECT_EQ(s.At(2, kX0 + 116, 89), 5);
  EXPECT_EQ(CursorColumn(s), -1);
  EXPECT_EQ(s.g().ScreenPixel(370, 100), 15);
  EXPECT_EQ(s.g().ScreenPixel(620, 350), 15);
  EXPECT_TRUE(AllBlue(s, 400, 30, 600, 95));
  EXPECT_TRUE(AllBlue(s, 400, 355, 600, 450));

  // C: the coupling map area turns blue, the two Poincaré panels appear.
  Screen c1;
  PrepareDiagram(c1);
  Select(c1, "Right Right Enter C");
  EXPECT_TRUE(AllBlue(c1, 370, 100, 399, 350));
  EXPECT_TRUE(AllBlue(c1, 601, 100, 620, 350));
  for (auto [x, y] : {std::pair{400, 30}, {600, 230}, {400, 250}, {600, 450}}) {
    EXPECT_EQ(c1.g().ScreenPixel(x, y), 15) << x << " " << y;
  }
  EXPECT_EQ(c1.g().ScreenPixel(400, 240), 1);

  // C again (F9 arrives as scan code 67 and acts as C): the Poincaré area turns blue and
  // the coupling map is back.
  Screen c2;
  PrepareDiagram(c2);
  Select(c2, "Right Right Enter C F9");
  EXPECT_TRUE(AllBlue(c2, 400, 30, 600, 95));
  EXPECT_TRUE(AllBlue(c2, 400, 355, 600, 450));
  EXPECT_EQ(c2.g().ScreenPixel(370, 100), 15);
  EXPECT_EQ(c2.g().ScreenPixel(620, 350), 15);
}

TEST(SelectWithCursor, AnotherEnterMovesTheMark) {
  Screen s;
  PrepareDiagram(s);
  PunchEdges(s);
  Select(s, "Enter Left Left Enter Enter");
  EXPECT_EQ(s.At(1, kX0 + kStart, 50), 0);  // old mark erased
  EXPECT_EQ(s.At(1, kX0 + 112, 50), 13);    // one mark at the new column
  EXPECT_EQ(s.At(1, kX0 + 112, 89), 5);
  EXPECT_EQ(CursorColumn(s), -1);
  // Moving across the mark paints it in cursor colours; erasing leaves black and grey.
  Screen t;
  PrepareDiagram(t);
  Select(t, "Enter Left Right Right");
  EXPECT_EQ(t.At(1, kX0 + kStart, 50), 0);
  EXPECT_EQ(t.At(1, kX0 + kStart, 89), 8);
  EXPECT_EQ(t.At(1, kX0 + kStart, 100), 14);
  EXPECT_EQ(t.At(1, kX0 + 115, 50), 12);
}

TEST(SelectWithCursor, EscReturns) {
  Screen s;
  PrepareDiagram(s);
  s.device->AddKeys(Slow("Right Esc"));
  SelectWithCursor(s.p(), TestAnimals(), 0.5, 2.0);
  EXPECT_TRUE(s.device->ScriptUsedUp());
  EXPECT_EQ(CursorColumn(s), kStart + 1);
}

TEST(SelectionPair, NamesTheSystemsAAndBAndScalesBsCycle) {
  struct Case {
    uint16_t cycleA;
    double factor;
    uint16_t cycleB;
  };
  const Case cases[] = {{400, 0.5 + 114 * 1.5 / 229, 499}, {401, 0.5, 201}, {1000, 1.3, 1300}};
  for (const Case& c : cases) {
    AnimalPair animals = TestAnimals();
    animals[0].cycleLength = c.cycleA;
    const OscillatorPair pair = SelectionPair(animals, c.factor);
    EXPECT_EQ(pair[1].animal.number, "A");
    EXPECT_EQ(pair[2].animal.number, "B");
    EXPECT_EQ(pair[1].animal.cycleLength, c.cycleA);
    EXPECT_EQ(pair[2].animal.cycleLength, c.cycleB);
    EXPECT_EQ(pair[2].animal.prcAfter, animals[1].prcAfter);
  }
}

}  // namespace
}  // namespace chorvox::testing
