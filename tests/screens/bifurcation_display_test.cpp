// SPDX-License-Identifier: MIT
#include "screens/bifurcation_display.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/text_page.h"
#include "screens/plot_kit.h"
#include "screens/prc_poincare_screen.h"
#include "support/bifurcation_fixture.h"

namespace chorvox::testing {
namespace {

constexpr int kX0 = 45, kY0 = 25, kX1 = 274, kY1 = 154;

TEST(BifurcationFrame, BothPanelsGiveTheSameFrameByIntegerDivision) {
  for (int panel : {1, 2}) {
    const PlotBox f = BifurcationFrame(panel);
    EXPECT_EQ(f.left, kX0);
    EXPECT_EQ(f.top, kY0);
    EXPECT_EQ(f.right, kX1);
    EXPECT_EQ(f.bottom, kY1);
  }
  // 6 * 100 / 7 = 85.7 is cut, not rounded.
  const PlotBox small = BifurcationFrame(ScreenRect{0, 0, 100, 100});
  EXPECT_EQ(small.left, 14);
  EXPECT_EQ(small.right, 85);
}

// Columns spread evenly over the frame's 229 pixels; the example of a 400 ms A swept over
// 0.5..1.5 in 200 steps draws column j at 45 + nearest(1.145 j).
TEST(BifurcationFrame, ColumnStepSpreadsTheColumnsOverTheFrame) {
  for (const auto& [cycleA, steps] :
       {std::pair<uint16_t, uint32_t>{400, 200}, {2000, 1}, {3000, 7}, {3000, 400}}) {
    const SweepPlan plan = PlanSweep(cycleA, cycleA == 400 ? 0.5 : 0.75, 1.25, steps);
    ASSERT_GT(plan.columns, 0);
    EXPECT_EQ(DiagramColumnStep(plan), 229.0 / plan.columns) << cycleA << " " << steps;
  }
  EXPECT_DOUBLE_EQ(DiagramColumnStep(PlanSweep(400, 0.5, 1.5, 200)), 1.145);
  EXPECT_EQ(DiagramColumnStep(PlanSweep(1, 0.5, 0.6, 200)), 0.0);  // one column
}

TEST(BifurcationScreen, PanelsFramesAndStripsStandWhereTheyBelong) {
  Screen s;
  OpenBifurcationScreen(s.p(), {1, PanelKind::kPhase}, {2, PanelKind::kPhase}, 0.5, 1.5);
  struct Case {
    int panel, x, y, colour;
  };
  const Case cases[] = {
      // Panel outlines and the black inside.
      {1, 0, 0, 15},
      {1, 320, 180, 15},
      {2, 0, 0, 15},
      {2, 320, 180, 15},
      {1, 10, 100, 0},
      {2, 300, 20, 0},
      // The frame's corners and edges in both panels.
      {1, kX0, kY0, 15},
      {1, kX1, kY0, 15},
      {1, kX0, kY1, 15},
      {1, kX1, kY1, 15},
      {2, kX0, kY0, 15},
      {2, kX1, kY0, 15},
      {2, kX0, kY1, 15},
      {2, kX1, kY1, 15},
      {1, 200, kY0, 15},
      {2, kX0, 100, 15},
      {2, kX1, 60, 15},
      {2, 100, kY1, 15},
      // Inside the frame, just inside its edges.
      {1, kX0 + 1, kY0 + 1, 0},
      {2, kX1 - 1, kY1 - 1, 0},
      // Tick marks, 3 pixels long.
      {1, kX0 - 3, kY0, 15},
      {1, kX0 - 1, kY1, 15},
      {1, kX0, kY1 + 3, 15},
      {1, kX1, kY1 + 3, 15},
      {1, kX0 - 4, kY0, 0},
      {1, kX1, kY1 + 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.At(c.panel, c.x, c.y), c.colour)
        << "panel " << c.panel << " at (" << c.x << ", " << c.y << ")";
  }
  // Blue screen, grey key strip over a red line, cyan status strip under a red line.
  EXPECT_EQ(s.g().ScreenPixel(5, 40), 1);
  EXPECT_EQ(s.g().ScreenPixel(500, 240), 1);
  EXPECT_EQ(s.g().ScreenPixel(620, 30), 1);
  EXPECT_EQ(s.g().ScreenPixel(300, 20), 4);
  EXPECT_EQ(s.g().ScreenPixel(630, 2), 7);
  EXPECT_EQ(s.g().ScreenPixel(300, 460), 4);
  EXPECT_EQ(s.g().ScreenPixel(630, 475), 3);
  // The key strip is the plain quit legend; the status strip says "Please wait".
  Screen ref;
  OpenGraphics(ref.p());
  ref.g().SetFillStyle(1, 1);
  ref.g().FloodFill(1, 1, 15);
  QuitLegend(ref.p());
  StatusLine(ref.p(), "Please wait", 0);
  EXPECT_TRUE(SameArea(s.g(), ref.g(), 0, 0, 639, 20));
  EXPECT_TRUE(SameArea(s.g(), ref.g(), 0, 460, 639, 479));
  // Viewport and colour left for the runs: panel 2, its title colour.
  EXPECT_EQ(s.g().GetViewport().y1, 250);
  EXPECT_EQ(s.g().GetColor(), 11);
}

// Pixels of a colour inside the frame (edges excluded).
std::set<std::pair<int, int>> InsideFrame(const Screen& s, int panel, int colour) {
  std::set<std::pair<int, int>> found;
  for (int y = kY0 + 1; y < kY1; ++y) {
    for (int x = kX0 + 1; x < kX1; ++x) {
      if (s.At(panel, x, y) == colour) found.insert({x, y});
    }
  }
  return found;
}

int WhiteIn(const Screen& s, int panel, int xa, int ya, int xb, int yb) {
  int n = 0;
  for (int y = ya; y <= yb; ++y) {
    for (int x = xa; x <= xb; ++x) n += s.At(panel, x, y) == 15;
  }
  return n;
}

TEST(BifurcationAxes, RatioOneLineOnlyWhenTheRangeContainsOne) {
  struct Case {
    double minFactor, maxFactor;
    int xr;  // -1: no line
  };
  const Case cases[] = {{0.5, 2.0, 121}, {0.8, 1.6, 45 + 57}, {0.3, 1.2, 45 + 178},
                        {1.0, 2.0, -1},  {0.4, 0.8, -1},      {0.6, 1.0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.minFactor << ".." << c.maxFactor);
    Screen s;
    OpenBifurcationScreen(s.p(), {1, PanelKind::kPhase}, {2, PanelKind::kPhase}, c.minFactor,
                          c.maxFactor);
    for (int panel : {1, 2}) {
      const auto grey = InsideFrame(s, panel, 8);
      if (c.xr < 0) {
        EXPECT_TRUE(grey.empty());
        // Nothing white below the bottom edge between the two end ticks' labels.
        EXPECT_EQ(WhiteIn(s, panel, kX0 + 12, kY1 + 1, kX1 - 12, kY1 + 3), 0);
        continue;
      }
      EXPECT_EQ(grey.size(), static_cast<size_t>(kY1 - kY0 - 1));
      for (int y = kY0 + 1; y < kY1; ++y) EXPECT_EQ(s.At(panel, c.xr, y), 8) << y;
      for (int y = kY1 + 1; y <= kY1 + 3; ++y) EXPECT_EQ(s.At(panel, c.xr, y), 15) << y;
      // Its "1" stands centred under the tick.
      EXPECT_GT(WhiteIn(s, panel, c.xr - 5, kY1 + 5, c.xr + 5, kY1 + 15), 0);
    }
  }
}

TEST(BifurcationAxes, CyclePanelsHaveTheGreyLineAtRow89) {
  Screen s;
  OpenBifurcationScreen(s.p(), {1, PanelKind::kCycle}, {2, PanelKind::kCycle}, 1.0, 2.0);
  for (int panel : {1, 2}) {
    const auto grey = InsideFrame(s, panel, 8);
    EXPECT_EQ(grey.size(), static_cast<size_t>(kX1 - kX0 - 1));
    for (int x = kX0 + 1; x < kX1; ++x) EXPECT_EQ(s.At(panel, x, 89), 8) << x;
    EXPECT_EQ(s.At(panel, kX0 - 3, 89), 15);
    EXPECT_EQ(s.At(panel, kX0, 89), 15);
    EXPECT_EQ(s.At(panel, kX0 + 1, 90), 0);
  }
  // Phase panels have no horizontal reference line.
  Screen phase;
  OpenBifurcationScreen(phase.p(), {1, PanelKind::kPhase}, {1, PanelKind::kCycle}, 1.0, 2.0);
  EXPECT_TRUE(InsideFrame(phase, 1, 8).empty());
  EXPECT_EQ(InsideFrame(phase, 2, 8).size(), static_cast<size_t>(kX1 - kX0 - 1));
}

// The white pixels a label alone draws at a point of a panel.
std::set<std::pair<int, int>> LabelPixels(const std::string& text, int x, int y, int size) {
  Screen s;
  OpenGraphics(s.p());
  const ScreenRect r = BifurcationPanel(1);
  s.g().SetViewport(r.x1, r.y1, r.x2, r.y2, true);
  s.g().SetColor(15);
  DrawLabel(s.p(), text, x, y, 0, size);
  std::set<std::pair<int, int>> pixels;
  for (int py = 0; py <= 180; ++py) {
    for (int px = 0; px <= 320; ++px) {
      if (s.At(1, px, py) == 15) pixels.insert({px, py});
    }
  }
  return pixels;
}

bool Shows(const Screen& s, int panel, const std::set<std::pair<int, int>>& pixels, int colour) {
  for (const auto& [x, y] : pixels) {
    if (s.At(panel, x, y) != colour) return false;
  }
  return !pixels.empty();
}

TEST(BifurcationAxes, AxisNumbersAreInvertedInPanelsOfOscillatorB) {
  struct Case {
    uint8_t oscillator;
    const char* left;
    const char* right;
    const char* wrongLeft;
  };
  const Case cases[] = {{1, "0.50", "2.00", "2.00"}, {2, "2.00", "0.50", "0.50"}};
  for (const Case& c : cases) {
    Screen s;
    OpenBifurcationScreen(s.p(), {c.oscillator, PanelKind::kPhase},
                          {c.oscillator, PanelKind::kCycle}, 0.5, 2.0);
    for (int panel : {1, 2}) {
      EXPECT_TRUE(Shows(s, panel, LabelPixels(c.left, kX0, kY1 + 10, 4), 15));
      EXPECT_TRUE(Shows(s, panel, LabelPixels(c.right, kX1, kY1 + 10, 4), 15));
      EXPECT_FALSE(Shows(s, panel, LabelPixels(c.wrongLeft, kX0, kY1 + 10, 4), 15));
    }
  }
  // 1 / 0.3 shows as 3.33.
  Screen b;
  OpenBifurcationScreen(b.p(), {2, PanelKind::kPhase}, {2, PanelKind::kPhase}, 0.3, 1.0);
  EXPECT_TRUE(Shows(b, 1, LabelPixels(FormatReal(1 / 0.3, 4, 2), kX0, kY1 + 10, 4), 15));
}

TEST(BifurcationAxes, TitlesAndNamesInTheOscillatorsColours) {
  // Oscillator B's run titles both panels in light cyan; A's phase/B's phase in their colours.
  struct Case {
    PanelAxes top, bottom;
    int topColour, bottomColour;
  };
  const Case cases[] = {{{1, PanelKind::kPhase}, {2, PanelKind::kPhase}, 14, 11},
                        {{2, PanelKind::kPhase}, {2, PanelKind::kCycle}, 11, 11},
                        {{1, PanelKind::kPhase}, {1, PanelKind::kCycle}, 14, 14}};
  for (const Case& c : cases) {
    Screen s;
    OpenBifurcationScreen(s.p(), c.top, c.bottom, 0.5, 1.5);
    const int colours[2] = {c.topColour, c.bottomColour};
    for (int panel : {1, 2}) {
      const int colour = colours[panel - 1];
      const int other = colour == 14 ? 11 : 14;
      int title = 0, vertical = 0, horizontal = 0, wrong = 0;
      for (int y = 1; y < 180; ++y) {
        for (int x = 1; x < 320; ++x) {
          const int pixel = s.At(panel, x, y);
          if (pixel == other) ++wrong;
          if (pixel != colour) continue;
          if (y < kY0) title += 1;
          if (x < kX0 - 10) vertical += 1;
          if (y > kY1 + 8) horizontal += 1;
        }
      }
      EXPECT_GT(title, 20);
      EXPECT_GT(vertical, 3);
      EXPECT_GT(horizontal, 10);
      EXPECT_EQ(wrong, 0);
    }
    // The title is the same text as a label "Oscillator A"/"Oscillator B" at (159, 15).
    Screen ref;
    OpenGraphics(ref.p());
    const ScreenRect r = BifurcationPanel(1);
    ref.g().SetViewport(r.x1, r.y1, r.x2, r.y2, true);
    ref.g().SetColor(c.topColour);
    DrawLabel(ref.p(), c.top.oscillator == 1 ? "Oscillator A" : "Oscillator B", 159, 15, 0, 5);
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < kY0; ++y) {
      for (int x = 0; x <= 320; ++x) {
        if (ref.At(1, x, y) == c.topColour) pixels.insert({x, y});
      }
    }
    EXPECT_TRUE(Shows(s, 1, pixels, c.topColour));
  }
}

}  // namespace
}  // namespace chorvox::testing
