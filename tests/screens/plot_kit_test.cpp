// SPDX-License-Identifier: MIT
// The program's helpers on top of the graphics surface: the status line and labels.
#include "screens/plot_kit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/headless_device.h"
#include "platform/platform.h"
#include "support/pixels.h"

namespace chorvox {
namespace {

using testing::Lit;
using testing::Span;

struct Helpers : ::testing::Test {
  Helpers() : platform(device) { OpenGraphics(platform); }
  HeadlessDevice device;
  Platform platform;
  Surface& s = platform.gfx;
};

TEST_F(Helpers, AfterStatusLineTheViewportIsTheStrip) {
  StatusLine(platform, "Please wait", 0);
  s.SetColor(14);
  s.Line(0, 0, 10, 0);
  EXPECT_EQ(Lit(s, 14), Span(0, 10, 460));
}

TEST_F(Helpers, StatusLineWithEmptyTextStillDrawsTheStrip) {
  s.SetColor(15);
  s.Line(0, 470, 639, 470);  // something to clear
  StatusLine(platform, "", 0);
  EXPECT_EQ(Lit(s, 4), Span(0, 639, 460));
  EXPECT_EQ(Lit(s, 3).size(), 640u * 19u);
  for (int x = 0; x < 640; ++x) EXPECT_EQ(s.ScreenPixel(x, 479), 3);
  EXPECT_EQ(Lit(s).size(), 640u * 20u);
}

TEST_F(Helpers, StatusLineTextIsCentredOnRowTenAndBlinksAbove15) {
  StatusLine(platform, "PAUSE - press <P> to continue", 128);
  int top = 480, bottom = -1, left = 640;
  for (int y = 460; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (s.RawPixel(x, y) & Surface::kBlinkBit) {
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x);
        EXPECT_EQ(s.ScreenPixel(x, y), 0);
      }
    }
  }
  EXPECT_GE(left, 20);
  EXPECT_LE(left, 21);
  EXPECT_GE(top, 466);  // the 8-pixel box spans rows 6..13 of the strip
  EXPECT_LE(bottom, 473);
}

TEST_F(Helpers, DrawLabelWithDirectionOneReadsUpwardsCentredOnThePoint) {
  s.SetColor(11);
  DrawLabel(platform, "Phase of B", 300, 240, 1, 5);
  int x1 = 640, x2 = -1, y1 = 480, y2 = -1;
  for (auto [x, y] : Lit(s, 11)) {
    x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
  }
  EXPECT_GT(y2 - y1, 3 * (x2 - x1));  // runs along the screen's height
  EXPECT_NEAR((y1 + y2) / 2.0, 240.0, 2.0);
  EXPECT_NEAR((x1 + x2) / 2.0, 300.0, 2.0);
  // Reading upwards: the first letter, P, is at the bottom; its upright stem turns into a
  // horizontal run of pixels across the bottom rows.
  const int width = s.TextWidth("Phase of B");
  EXPECT_NEAR(y2 - y1 + 1, width, 3);
  int stemRow = 0;
  for (int x = x1; x <= x2; ++x) stemRow += s.ScreenPixel(x, y2) == 11;
  EXPECT_GT(stemRow, 3);  // the P's stem lies across the bottom rows
}

}  // namespace
}  // namespace chorvox
