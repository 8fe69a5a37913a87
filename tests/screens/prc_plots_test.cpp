// SPDX-License-Identifier: MIT
// The PRC plot and the Poincaré map plot in their 200 x 200 panels.
#include "screens/prc_plots.h"

#include "support/screen_fixture.h"

namespace chorvox::testing {
namespace {

class PrcPlotsTest : public ScreenTest {};

constexpr ScreenRect kPrcPanel{80, 40, 280, 240};
constexpr ScreenRect kPoincarePanel{80, 240, 280, 440};

struct FrameCase {
  ScreenRect rect;
  PlotBox frame;  // left, top, right, bottom
};

TEST(PlotFrameTest, SixthsOfThePanel) {
  const FrameCase cases[] = {
      {{80, 40, 280, 240}, {33, 33, 167, 167}},   {{400, 250, 600, 450}, {33, 33, 167, 167}},
      {{370, 100, 620, 350}, {42, 42, 208, 208}}, {{0, 0, 100, 60}, {17, 10, 83, 50}},
      {{10, 10, 10, 10}, {0, 0, 0, 0}},
  };
  for (const FrameCase& c : cases) {
    const PlotBox f = PlotFrame(c.rect);
    EXPECT_EQ(f.left, c.frame.left);
    EXPECT_EQ(f.right, c.frame.right);
    EXPECT_EQ(f.bottom, c.frame.bottom);
    EXPECT_EQ(f.top, c.frame.top);
  }
}

TEST(PrcTitleTest, NamesTheAnimal) {
  EXPECT_EQ(PrcTitleText(UnshiftedOscillator(10, "12", "75").animal), "PRC (Tier 12 (75 dB))");
  EXPECT_EQ(PrcTitleText(UnshiftedOscillator(10, "7", "80").animal), "PRC (Tier 7 (80 dB))");
}

// Frame 33..167, reference line at 33 + 134 div 2 = 100, in panel coordinates.
void ExpectPrcFrame(const ScreenTest& t, int x0, int y0) {
  auto px = [&](int x, int y) { return t.Pixel(x0 + x, y0 + y); };
  for (int i = 33; i <= 167; i += 6) {
    EXPECT_EQ(px(i, 33), 15) << i;
    EXPECT_EQ(px(33, i), 15) << i;
    EXPECT_EQ(px(167, i), 15) << i;
  }
  for (int i = 39; i <= 161; i += 6) {
    EXPECT_EQ(px(i, 32), 0) << i;
    EXPECT_EQ(px(i, 168), 0) << i;
    EXPECT_EQ(px(168, i), 0) << i;
  }
  for (int x = 34; x <= 166; x += 4) EXPECT_NE(px(x, 100), 0) << x;
  EXPECT_EQ(px(100, 99), 0);
  EXPECT_EQ(px(100, 101), 0);
  // Ticks: left at bottom, top and middle; below at left and right.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(px(33 - i, 167), 15);
    EXPECT_EQ(px(33 - i, 33), 15);
    EXPECT_EQ(px(33 - i, 100), 15);
    EXPECT_EQ(px(33, 167 + i), 15);
    EXPECT_EQ(px(167, 167 + i), 15);
  }
}

TEST_F(PrcPlotsTest, PrcWithOneCycleStepDrawsNoCurve) {
  const Oscillator o = UnshiftedOscillator(1, "3", "70");
  DrawPrcPlot(p_, o, 1, kPrcPanel);
  ExpectPrcFrame(*this, 80, 40);
  // Inside the frame only the white reference line.
  for (int y = 41 + 33; y < 40 + 167; ++y)
    for (int x = 81 + 33; x < 80 + 167; ++x)
      EXPECT_EQ(Pixel(x, y), y == 140 ? 15 : 0) << x << "," << y;
  EXPECT_EQ(InkOutside(80, 40, 280, 240), 0);
  EXPECT_GT(CountColour(80, 40, 280, 240, 14), 0);  // the yellow labels
}

TEST_F(PrcPlotsTest, UnshiftedEntriesLieOnTheReferenceLine) {
  DrawPrcPlot(p_, UnshiftedOscillator(200, "7", "80"), 2, kPrcPanel);
  // Step s at 33 + nearest(s * 134 / 199); step 0 is not drawn.
  for (auto [s, x] : {std::pair{1, 34}, {100, 100}, {150, 134}, {199, 167}})
    EXPECT_EQ(Pixel(80 + x, 140), 11) << s;
  EXPECT_EQ(Pixel(80 + 33, 140), 15);
  // 198 points on the 133 columns inside the frame.
  EXPECT_EQ(CountColour(80 + 34, 40 + 34, 80 + 166, 40 + 166, 11), 133);
  EXPECT_EQ(InkOutside(80, 40, 280, 240), 0);
}

TEST_F(PrcPlotsTest, DeviationsMoveAwayFromTheReferenceLine) {
  Oscillator o = UnshiftedOscillator(200, "7", "80");
  o.response[10] = 200;  // 10 steps longer:  y = 100 - nearest(10 * 134 / 199) = 93
  o.response[50] = 100;  // 50 steps shorter: y = 100 + nearest(50 * 134 / 199) = 134
  o.response[0] = 160;   // step 0 is never drawn
  DrawPrcPlot(p_, o, 1, kPrcPanel);
  EXPECT_EQ(Pixel(80 + 40, 40 + 93), 14);
  EXPECT_EQ(Pixel(80 + 67, 40 + 134), 14);
  EXPECT_EQ(Pixel(80 + 33, 40 + 127), 15);
}

TEST_F(PrcPlotsTest, PoincareFrameDiagonalAndLastStep) {
  PoincareMap map{};
  for (int s = 0; s < 200; ++s) map[s] = 100;
  DrawPoincarePlot(p_, map, 11, 200, kPoincarePanel);
  const int x0 = 80, y0 = 240;
  for (int i = 33; i <= 167; i += 6) {
    EXPECT_EQ(Pixel(x0 + i, y0 + 33), 15) << i;
    EXPECT_EQ(Pixel(x0 + 33, y0 + i), 15) << i;
    EXPECT_EQ(Pixel(x0 + i, y0 + 167), 15) << i;
    EXPECT_EQ(Pixel(x0 + i, y0 + 200 - i), i == 100 ? 11 : 15) << i;  // the diagonal
  }
  // Step s at 33 + nearest(s * 134 / 201): the last one, 199, one pixel left of the edge.
  EXPECT_EQ(Pixel(x0 + 166, y0 + 100), 11);
  EXPECT_EQ(Pixel(x0 + 167, y0 + 100), 15);
  EXPECT_EQ(Pixel(x0 + 33, y0 + 100), 11);
  EXPECT_EQ(CountColour(x0, y0, x0 + 200, y0 + 200, 11) >= 134, true);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(Pixel(x0 + 33 - i, y0 + 167), 15);
    EXPECT_EQ(Pixel(x0 + 33 - i, y0 + 33), 15);
    EXPECT_EQ(Pixel(x0 + 33, y0 + 167 + i), 15);
    EXPECT_EQ(Pixel(x0 + 167, y0 + 167 + i), 15);
  }
  EXPECT_EQ(InkOutside(80, 240, 280, 440), 0);
}

TEST_F(PrcPlotsTest, CobwebStairGoesUpThenAcross) {
  p_.gfx.SetViewport(80, 240, 280, 440, true);
  // 30 -> 120 with L = 200: x and y scales 134 / 201.
  DrawCobwebStair(p_, 30, 120, 200, PlotFrame(kPoincarePanel));
  const int x0 = 80, y0 = 240;
  for (int y = 87; y <= 147; ++y) EXPECT_EQ(Pixel(x0 + 53, y0 + y), 10) << y;
  for (int x = 53; x <= 113; ++x) EXPECT_EQ(Pixel(x0 + x, y0 + 87), 10) << x;
  EXPECT_EQ(Pixel(x0 + 53, y0 + 148), 0);
  EXPECT_EQ(Pixel(x0 + 114, y0 + 87), 0);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 10), 61 + 60);
}

// A's calls answered so that every start phase lands on step 50 or 150 and the two swap:
// R_A[s] = s, R_B[t] = 150 below 100 and 50 from there.
OscillatorPair TwoCyclePair() {
  OscillatorPair pair = UnshiftedPair(200, 200);
  for (int s = 0; s < 200; ++s) {
    pair[1].response[s] = static_cast<uint16_t>(s);
    pair[2].response[s] = s < 100 ? 150 : 50;
  }
  return pair;
}

TEST_F(PrcPlotsTest, TwoCycleGivesAClosedRectangleAcrossTheDiagonal) {
  DrawPoincarePanel(p_, TwoCyclePair(), 1, kPoincarePanel);
  // Steps 50 and 150 at 33 + nearest(s * 134 / 201) = 66 and 133; rows 134 and 67.
  const int x0 = 80, y0 = 240;
  for (int i = 67; i <= 134; ++i) {
    EXPECT_EQ(Pixel(x0 + 66, y0 + i), 10) << i;
    EXPECT_EQ(Pixel(x0 + 133, y0 + i), 10) << i;
  }
  for (int i = 66; i <= 133; ++i) {
    EXPECT_EQ(Pixel(x0 + i, y0 + 67), 10) << i;
    EXPECT_EQ(Pixel(x0 + i, y0 + 134), 10) << i;
  }
  EXPECT_EQ(CountColour(x0, y0, x0 + 200, y0 + 200, 10), 2 * 68 + 2 * 66);
  EXPECT_EQ(InkOutside(80, 240, 280, 440), 0);
}

TEST_F(PrcPlotsTest, FixedPointGetsNoStair) {
  OscillatorPair pair = UnshiftedPair(200, 200);
  for (int s = 0; s < 200; ++s) {
    pair[1].response[s] = 20;
    pair[2].response[s] = 90;  // every phase goes to 90, and 90 stays there
  }
  DrawPoincarePanel(p_, pair, 1, kPoincarePanel);
  EXPECT_EQ(CountColour(0, 0, 639, 479, 10), 0);
  // The map: a level row at 167 - nearest(90 * 134 / 201) = 107, drawn in yellow.
  EXPECT_EQ(Pixel(80 + 100, 240 + 107), 14);
  EXPECT_EQ(Pixel(80 + 166, 240 + 107), 14);
}

}  // namespace
}  // namespace chorvox::testing
