// SPDX-License-Identifier: MIT
// The phase coupling map plot: its box, guide lines, curves and axis ends.
#include "screens/coupling_map_plot.h"

#include "support/screen_fixture.h"

namespace chorvox::testing {
namespace {

class CouplingMapPlotTest : public ScreenTest {};

struct BoxCase {
  ScreenRect rect;
  int left, top, right, bottom;  // relative to the rectangle
};

TEST_F(CouplingMapPlotTest, BoxFollowsTheRectangle) {
  const BoxCase cases[] = {
      {{0, 50, 300, 350}, 50, 50, 250, 250},
      {{370, 100, 620, 350}, 42, 42, 208, 208},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.rect.x1);
    p_.gfx.ClearDevice();
    PlotCouplingMap(p_, UnshiftedPair(200, 200), c.rect);
    const int l = c.rect.x1 + c.left, t = c.rect.y1 + c.top;
    const int r = c.rect.x1 + c.right, b = c.rect.y1 + c.bottom;
    const int mx = (l + r) / 2, my = (t + b) / 2;
    // The edges, in white; the curves of unshifted oscillators run along the diagonal.
    EXPECT_EQ(Pixel(l, my), 15);
    EXPECT_EQ(Pixel(r, my), 15);
    EXPECT_EQ(Pixel(mx, t), 15);
    EXPECT_EQ(Pixel(mx, b), 15);
    EXPECT_EQ(Pixel(r, t), 15);
    // Nothing just inside or just outside the edges' middles.
    EXPECT_EQ(Pixel(l + 1, my), 0);
    EXPECT_EQ(Pixel(l - 1, my), 0);
    EXPECT_EQ(Pixel(r - 1, my), 0);
    EXPECT_EQ(Pixel(r + 1, my), 0);
    EXPECT_EQ(Pixel(mx, t + 1), 0);
    EXPECT_EQ(Pixel(mx, t - 1), 0);
    EXPECT_EQ(Pixel(mx, b - 1), 0);
    EXPECT_EQ(Pixel(mx, b + 1), 0);
    // The viewport stays on the rectangle, the colour white.
    EXPECT_EQ(p_.gfx.GetViewport().x1, c.rect.x1);
    EXPECT_EQ(p_.gfx.GetViewport().y2, c.rect.y2);
    EXPECT_EQ(p_.gfx.GetColor(), 15);
    // Nothing outside the rectangle.
    EXPECT_EQ(InkOutside(c.rect.x1, c.rect.y1, c.rect.x2, c.rect.y2), 0);
  }
}

// On the 200-pixel box of (0, 50, 300, 350): left 50, top 100, right 250, bottom 300 on screen.
constexpr int kL = 50, kT = 100, kR = 250, kB = 300;

struct GuideCase {
  int la, lb;
  bool verticalSolid;
  int x, y;  // screen column of the vertical guide line, row of the horizontal one
};

TEST_F(CouplingMapPlotTest, GuideLinesMarkTheShorterCycle) {
  const GuideCase cases[] = {
      {120, 200, true, kL + 120, kB - 120},
      {199, 200, false, kL + 199, kB - 199},
      {200, 120, false, kL + 120, kB - 120},
  };
  for (const GuideCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.la << " " << c.lb);
    p_.gfx.ClearDevice();
    PlotCouplingMap(p_, UnshiftedPair(c.la, c.lb), ScreenRect{0, 50, 300, 350});
    int verticalGaps = 0, horizontalGaps = 0;
    for (int y = kT + 1; y < kB; ++y) verticalGaps += Pixel(c.x, y) == 0;
    for (int x = kL + 1; x < kR; ++x) horizontalGaps += Pixel(x, c.y) == 0;
    if (c.verticalSolid) {
      EXPECT_EQ(verticalGaps, 0);
      EXPECT_GT(horizontalGaps, 20);
    } else {
      EXPECT_GT(verticalGaps, 20);
      EXPECT_EQ(horizontalGaps, 0);
    }
    // The solid line from the vertical guide's top to the horizontal guide's right end.
    EXPECT_EQ(Pixel(c.x, kT), 15);
    EXPECT_EQ(Pixel(kR, c.y), 15);
    const int len = kR - c.x;
    for (int i = 1; i < len; ++i) EXPECT_NE(Pixel(c.x + i, kT + i), 0) << i;
  }
}

TEST_F(CouplingMapPlotTest, EqualCyclesHaveNoGuideLines) {
  PlotCouplingMap(p_, UnshiftedPair(200, 200), ScreenRect{0, 50, 300, 350});
  // Inside the box only the diagonal of the two unshifted curves.
  int ink = 0;
  for (int y = kT + 1; y < kB; ++y)
    for (int x = kL + 1; x < kR; ++x)
      if (Pixel(x, y) != 0) {
        ++ink;
        EXPECT_EQ(x - kL, y - kT) << x << "," << y;
      }
  EXPECT_EQ(ink, 199);
}

struct AxisEndCase {
  int la, lb;
  int bottomEndX, rightEndY, leftEndY, topEndX;  // screen positions of the "1" ends
};

TEST_F(CouplingMapPlotTest, TicksSitAtTheAxisEnds) {
  const AxisEndCase cases[] = {
      {200, 200, kR, kT, kT, kR},
      {120, 200, kL + 120, kB - 120, kT, kR},
      {199, 200, kL + 199, kB - 199, kT, kR},
      {200, 120, kR, kT, kB - 120, kL + 120},
  };
  for (const AxisEndCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.la << " " << c.lb);
    p_.gfx.ClearDevice();
    PlotCouplingMap(p_, UnshiftedPair(c.la, c.lb), ScreenRect{0, 50, 300, 350});
    // Origin ticks, below and left.
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(Pixel(kL, kB + i), 15);
      EXPECT_EQ(Pixel(kL - i, kB), 15);
      EXPECT_EQ(Pixel(kR + i, kB), 15);
      EXPECT_EQ(Pixel(kL, kT - i), 15);
      EXPECT_EQ(Pixel(c.bottomEndX, kB + i), 15);
      EXPECT_EQ(Pixel(kR + i, c.rightEndY), 15);
      EXPECT_EQ(Pixel(kL - i, c.leftEndY), 15);
      EXPECT_EQ(Pixel(c.topEndX, kT - i), 15);
    }
    // Ticks are 5 pixels long.
    EXPECT_EQ(Pixel(c.bottomEndX, kB + 6), 0);
    EXPECT_EQ(Pixel(kR + 6, c.rightEndY), 0);
  }
}

TEST_F(CouplingMapPlotTest, CurvePointsOnASmallerBox) {
  // (370, 100, 620, 350): box (42, 42, 208, 208), 0.83 pixels per step.
  OscillatorPair pair = UnshiftedPair(200, 200);
  pair[1].response.fill(0);
  pair[1].response[100] = 40;
  pair[1].response[20] = 120;  // j = 60 keeps 0
  pair[2].response.fill(200);  // B's whole curve lies on the box's right edge
  PlotCouplingMap(p_, pair, ScreenRect{370, 100, 620, 350});
  EXPECT_EQ(Pixel(412 + 83, 308 - 33), 14);
  EXPECT_EQ(Pixel(412 + 17, 308 - 100), 14);
  EXPECT_EQ(Pixel(412 + 50, 308), 14);  // a zero response sits on the base line
  const int bRows[][2] = {{10, 8}, {60, 50}, {120, 100}, {199, 165}};
  for (const auto& r : bRows) EXPECT_EQ(Pixel(578, 308 - r[1]), 11) << r[0];
}

TEST_F(CouplingMapPlotTest, AxisNamesMoveToTheShortenedAxisMiddle) {
  // A's phase name sits 15 below the middle of A's bottom axis: x 110 when LA = 120, else 150.
  auto yellowNear = [&](int x, int y) { return CountColour(x - 4, y - 4, x + 4, y + 4, 14); };
  PlotCouplingMap(p_, UnshiftedPair(120, 200), ScreenRect{0, 50, 300, 350});
  EXPECT_GT(yellowNear(kL + 60, kB + 15), 0);
  EXPECT_EQ(yellowNear(kL + 100, kB + 15), 0);
  p_.gfx.ClearDevice();
  PlotCouplingMap(p_, UnshiftedPair(200, 200), ScreenRect{0, 50, 300, 350});
  EXPECT_EQ(yellowNear(kL + 60, kB + 15), 0);
  EXPECT_GT(yellowNear(kL + 100, kB + 15), 0);
}

}  // namespace
}  // namespace chorvox::testing
