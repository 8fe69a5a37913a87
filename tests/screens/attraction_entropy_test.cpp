// SPDX-License-Identifier: MIT
// The attraction and entropy plots of both oscillators.
#include "screens/attraction_entropy.h"

#include <cmath>

#include "support/screen_fixture.h"

namespace chorvox::testing {
namespace {

class AttractionEntropyTest : public ScreenTest {};

struct Place {
  int oscillator, x1, y1, x2, y2;
};
constexpr Place kAttraction[] = {{1, 300, 50, 470, 220}, {2, 300, 265, 470, 435}};
constexpr Place kEntropy[] = {{1, 470, 50, 639, 220}, {2, 470, 265, 639, 435}};

int ColourOf(int oscillator) {
  return oscillator == 1 ? 14 : 11;
}

LastReached Filled(uint16_t v) {
  LastReached l{};
  l.fill(v);
  return l;
}

TEST_F(AttractionEntropyTest, AttractionFrameIsFivePixelsWiderThanTheBox) {
  for (const Place& pl : kAttraction) {
    SCOPED_TRACE(pl.oscillator);
    p_.gfx.ClearDevice();
    // Box (28, 57, 142, 142); frame (23, 57, 147, 142).
    PlotAttraction(p_, UnshiftedPair(200, 200), pl.oscillator, 5, LastReached{});
    EXPECT_EQ(Pixel(pl.x1 + 23, pl.y1 + 100), 15);
    EXPECT_EQ(Pixel(pl.x1 + 147, pl.y1 + 100), 15);
    EXPECT_EQ(Pixel(pl.x1 + 100, pl.y1 + 57), 15);
    EXPECT_EQ(Pixel(pl.x1 + 22, pl.y1 + 100), 0);
    EXPECT_EQ(Pixel(pl.x1 + 148, pl.y1 + 100), 0);
    EXPECT_EQ(Pixel(pl.x1 + 100, pl.y1 + 56), 0);
    // Every step unreached: the bars and the polyline lie on the base line.
    EXPECT_EQ(Pixel(pl.x1 + 100, pl.y1 + 142), ColourOf(pl.oscillator));
    EXPECT_EQ(Pixel(pl.x1 + 23, pl.y1 + 142), 15);
    // Ticks below the box ends and left of the frame.
    EXPECT_EQ(Pixel(pl.x1 + 28, pl.y1 + 147), 15);
    EXPECT_EQ(Pixel(pl.x1 + 142, pl.y1 + 147), 15);
    EXPECT_EQ(Pixel(pl.x1 + 18, pl.y1 + 57), 15);
    EXPECT_EQ(Pixel(pl.x1 + 18, pl.y1 + 142), 15);
    EXPECT_EQ(p_.gfx.GetViewport().x1, pl.x1);
    EXPECT_EQ(p_.gfx.GetViewport().y1, pl.y1);
    EXPECT_EQ(InkOutside(pl.x1, pl.y1, pl.x2, pl.y2), 0);
  }
}

TEST_F(AttractionEntropyTest, AttractionBarsReachTheirLevel) {
  const int c = 14;
  const int x0 = 300, y0 = 50;
  // K = 1: the axis runs 0..2. Every step reached in the last iteration: bars to the top.
  PlotAttraction(p_, UnshiftedPair(200, 200), 1, 1, Filled(2));
  EXPECT_EQ(Pixel(x0 + 85, y0 + 60), c);  // bar of step 100 at 28 + 57
  EXPECT_EQ(Pixel(x0 + 85, y0 + 57), c);  // the polyline along the top
  // Level 1 of 2: half way, at 142 - 43 (42.5 taken away from zero).
  p_.gfx.ClearDevice();
  PlotAttraction(p_, UnshiftedPair(200, 200), 1, 1, Filled(1));
  EXPECT_EQ(Pixel(x0 + 85, y0 + 99), c);
  EXPECT_EQ(Pixel(x0 + 85, y0 + 98), 0);
}

TEST_F(AttractionEntropyTest, UnreachedStepPullsThePolylineDown) {
  LastReached l = Filled(2);
  l[100] = 0;
  PlotAttraction(p_, UnshiftedPair(200, 200), 1, 1, l);
  EXPECT_EQ(Pixel(300 + 85, 50 + 142), 14);
  EXPECT_EQ(Pixel(300 + 85, 50 + 60), 0);
  EXPECT_EQ(Pixel(300 + 84, 50 + 60), 14);
}

TEST_F(AttractionEntropyTest, BarAtPhaseOneRepeatsPhaseZero) {
  LastReached l{};
  l[0] = 2;
  PlotAttraction(p_, UnshiftedPair(200, 200), 2, 1, l);
  EXPECT_EQ(Pixel(300 + 28, 265 + 60), 11);
  EXPECT_EQ(Pixel(300 + 142, 265 + 60), 11);
  EXPECT_EQ(Pixel(300 + 85, 265 + 60), 0);
}

TEST_F(AttractionEntropyTest, EntropyFrameAndLevelCurve) {
  for (const Place& pl : kEntropy) {
    SCOPED_TRACE(pl.oscillator);
    p_.gfx.ClearDevice();
    EntropyTable e{};
    e[1] = 1.0;  // 142 - nearest(85 / ln 199) = 126
    PlotEntropy(p_, UnshiftedPair(200, 200), pl.oscillator, 1, e);
    const int c = ColourOf(pl.oscillator);
    // Box (28, 57, 141, 142).
    EXPECT_EQ(Pixel(pl.x1 + 141, pl.y1 + 100), 15);
    EXPECT_EQ(Pixel(pl.x1 + 141, pl.y1 + 57), 15);
    EXPECT_EQ(Pixel(pl.x1 + 100, pl.y1 + 57), 15);
    EXPECT_EQ(Pixel(pl.x1 + 142, pl.y1 + 100), 0);
    EXPECT_EQ(Pixel(pl.x1 + 100, pl.y1 + 56), 0);
    // One bar in the middle (28 + 57), the curve level from it to the right edge.
    EXPECT_EQ(Pixel(pl.x1 + 85, pl.y1 + 130), c);
    EXPECT_EQ(Pixel(pl.x1 + 85, pl.y1 + 126), c);
    EXPECT_EQ(Pixel(pl.x1 + 85, pl.y1 + 125), 0);
    EXPECT_EQ(Pixel(pl.x1 + 120, pl.y1 + 126), c);
    EXPECT_EQ(Pixel(pl.x1 + 140, pl.y1 + 126), c);
    EXPECT_EQ(Pixel(pl.x1 + 120, pl.y1 + 127), 0);
    EXPECT_EQ(Pixel(pl.x1 + 28, pl.y1 + 147), 15);
    EXPECT_EQ(Pixel(pl.x1 + 141, pl.y1 + 147), 15);
    EXPECT_EQ(Pixel(pl.x1 + 23, pl.y1 + 57), 15);
    EXPECT_EQ(InkOutside(pl.x1, pl.y1, pl.x2, pl.y2), 0);
  }
}

TEST_F(AttractionEntropyTest, EntropyOfEveryStepOnItsOwnAgainstTheAxis) {
  struct Case {
    int steps;
    int barTop;  // row of the bar's top inside the place
  };
  // ln 200 on an axis of ln 199 meets the top edge; ln 10 on ln 9 lies 4 pixels above it.
  for (const Case c : {Case{200, 57}, Case{10, 53}}) {
    SCOPED_TRACE(c.steps);
    p_.gfx.ClearDevice();
    EntropyTable e{};
    e[1] = std::log(static_cast<double>(c.steps));
    PlotEntropy(p_, UnshiftedPair(c.steps, 200), 1, 1, e);
    EXPECT_EQ(Pixel(470 + 85, 50 + c.barTop), 14);
    EXPECT_EQ(Pixel(470 + 85, 50 + c.barTop - 1), 0);
    EXPECT_EQ(Pixel(470 + 85, 50 + 100), 14);
  }
}

TEST_F(AttractionEntropyTest, EntropyWithFewerThanThreeStepsStaysOnTheBaseLine) {
  for (int steps : {1, 2}) {
    SCOPED_TRACE(steps);
    p_.gfx.ClearDevice();
    EntropyTable e{};
    for (int n = 1; n <= 50; ++n) e[n] = std::log(2.0);
    PlotEntropy(p_, UnshiftedPair(200, steps), 2, 3, e);
    const int x0 = 470, y0 = 265;
    EXPECT_TRUE(Ink(x0 + 29, y0 + 58, x0 + 140, y0 + 141).Empty());
    EXPECT_EQ(Pixel(x0 + 29, y0 + 142), 11);
    EXPECT_EQ(Pixel(x0 + 140, y0 + 142), 11);
    EXPECT_EQ(Pixel(x0 + 100, y0 + 57), 15);
    EXPECT_EQ(InkOutside(x0, y0, 639, 435), 0);
  }
}

}  // namespace
}  // namespace chorvox::testing
