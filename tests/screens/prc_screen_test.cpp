// SPDX-License-Identifier: MIT
// The PRC and Poincaré screen as a whole: panels, fill, legend and status strip.
#include "screens/prc_poincare_screen.h"
#include "support/screen_fixture.h"

namespace chorvox::testing {
namespace {

class PrcScreenTest : public ScreenTest {};

struct Panel {
  int x1, y1, x2, y2;
};
constexpr Panel kPanels[] = {
    {80, 40, 280, 240}, {80, 240, 280, 440}, {360, 40, 560, 240}, {360, 240, 560, 440}};

TEST_F(PrcScreenTest, BlueFillStaysOutsideThePanels) {
  DrawPrcPoincareScreen(p_, UnshiftedPair(150, 200));
  for (const Panel& pn : kPanels) {
    SCOPED_TRACE(pn.x1 * 1000 + pn.y1);
    EXPECT_EQ(CountColour(pn.x1 + 1, pn.y1 + 1, pn.x2 - 1, pn.y2 - 1, 1), 0);
    // White frames, blue just outside them (the shared row 240 is frame on both sides).
    for (int x = pn.x1; x <= pn.x2; x += 10) {
      EXPECT_EQ(Pixel(x, pn.y1), 15) << x;
      EXPECT_EQ(Pixel(x, pn.y2), 15) << x;
    }
    for (int y = pn.y1; y <= pn.y2; y += 10) {
      EXPECT_EQ(Pixel(pn.x1, y), 15) << y;
      EXPECT_EQ(Pixel(pn.x2, y), 15) << y;
      EXPECT_EQ(Pixel(pn.x1 - 1, y), 1) << y;
      EXPECT_EQ(Pixel(pn.x2 + 1, y), 1) << y;
    }
  }
  for (auto [x, y] :
       {std::pair{40, 250}, {320, 250}, {600, 300}, {320, 30}, {320, 450}, {1, 21}, {638, 459}})
    EXPECT_EQ(Pixel(x, y), 1) << x << "," << y;
}

TEST_F(PrcScreenTest, LegendAndStatusStrips) {
  DrawPrcPoincareScreen(p_, UnshiftedPair(200, 200));
  for (int x = 0; x < 640; x += 7) {
    EXPECT_EQ(Pixel(x, 20), 4) << x;   // red line under the key strip
    EXPECT_EQ(Pixel(x, 460), 4) << x;  // red line over the status strip
  }
  for (auto [x, y] : {std::pair{0, 0}, {200, 2}, {639, 19}, {600, 10}}) EXPECT_EQ(Pixel(x, y), 7);
  for (auto [x, y] : {std::pair{0, 461}, {600, 470}, {639, 479}}) EXPECT_EQ(Pixel(x, y), 3);
  // "Esc" in red at the left of the key strip, "Quit" in black after it.
  EXPECT_GT(CountColour(0, 0, 36, 19, 4), 0);
  EXPECT_GT(CountColour(40, 8, 72, 16, 0), 0);
  EXPECT_EQ(CountColour(80, 0, 639, 19, 0), 0);
  // The status text in black on cyan.
  EXPECT_GT(CountColour(20, 461, 400, 479, 0), 0);
  EXPECT_EQ(CountColour(0, 461, 19, 479, 0), 0);
}

TEST_F(PrcScreenTest, PanelsHoldTheirPlots) {
  DrawPrcPoincareScreen(p_, UnshiftedPair(200, 150));
  // Plot frames 33..167 inside each panel.
  for (const Panel& pn : kPanels) {
    EXPECT_EQ(Pixel(pn.x1 + 33, pn.y1 + 60), 15);
    EXPECT_EQ(Pixel(pn.x1 + 167, pn.y1 + 60), 15);
    EXPECT_EQ(Pixel(pn.x1 + 60, pn.y1 + 33), 15);
  }
  // A's plots in yellow on the left, B's in light cyan on the right.
  EXPECT_GT(CountColour(81, 41, 279, 439, 14), 0);
  EXPECT_EQ(CountColour(81, 41, 279, 439, 11), 0);
  EXPECT_GT(CountColour(361, 41, 559, 439, 11), 0);
  EXPECT_EQ(CountColour(361, 41, 559, 439, 14), 0);
  // Unshifted oscillators: every PRC point on its reference line.
  EXPECT_EQ(Pixel(80 + 100, 40 + 100), 14);
  EXPECT_EQ(Pixel(360 + 100, 40 + 100), 11);
  // The viewport ends on the last PRC panel.
  EXPECT_EQ(p_.gfx.GetViewport().x1, 360);
  EXPECT_EQ(p_.gfx.GetViewport().y1, 40);
}

}  // namespace
}  // namespace chorvox::testing
