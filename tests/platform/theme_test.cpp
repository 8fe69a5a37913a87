// SPDX-License-Identifier: MIT
// The colours of a figure: the screen theme is the program's palette, the print theme puts
// the drawing on white paper by what each colour was drawn for.
#include "platform/theme.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/surface.h"

namespace chorvox {
namespace {

bool Same(const Rgb& a, const Rgb& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Relative luminance (sRGB), for contrast against white paper.
double Luminance(const Rgb& c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

TEST(Theme, NamesAndRoles) {
  EXPECT_EQ(ThemeNamed("screen"), Theme::kScreen);
  EXPECT_EQ(ThemeNamed("print"), Theme::kPrint);
  EXPECT_FALSE(ThemeNamed("Print").has_value());
  EXPECT_FALSE(ThemeNamed("").has_value());
  struct Case {
    DrawKind kind;
    int colour;
    ColourRole role;
  };
  const Case cases[] = {
      {DrawKind::kClear, 0, ColourRole::kPaper},     {DrawKind::kFill, 7, ColourRole::kPaper},
      {DrawKind::kText, 0, ColourRole::kInk},        {DrawKind::kText, 15, ColourRole::kInk},
      {DrawKind::kLine, 15, ColourRole::kInk},       {DrawKind::kLine, 0, ColourRole::kPaper},
      {DrawKind::kPixel, 0, ColourRole::kPaper},     {DrawKind::kPixel, 14, ColourRole::kInk},
      {DrawKind::kArc, 0x80 | 11, ColourRole::kInk},
  };
  for (const Case& c : cases) {
    DrawOp op;
    op.kind = c.kind;
    op.value = static_cast<uint8_t>(c.colour);
    EXPECT_EQ(RoleOf(op), c.role) << int(c.kind) << " " << c.colour;
  }
}

TEST(Theme, TheScreenThemeIsThePaletteInEveryRole) {
  for (int c = 0; c < 16; ++c) {
    EXPECT_TRUE(Same(ThemeColour(Theme::kScreen, c, ColourRole::kPaper), PaletteColor(c)));
    EXPECT_TRUE(Same(ThemeColour(Theme::kScreen, c, ColourRole::kInk), PaletteColor(c)));
  }
}

// Black and blue paper is white; white and light grey ink is black and dark grey; every
// other ink reads on white (contrast 2:1 at least) and is no colour of the screen's; the two
// oscillators stay apart in hue. The blink bit does not change a colour.
TEST(Theme, ThePrintThemeIsInkOnWhitePaper) {
  const Rgb white{255, 255, 255}, black{0, 0, 0};
  EXPECT_TRUE(Same(ThemeColour(Theme::kPrint, 0, ColourRole::kPaper), white));
  EXPECT_TRUE(Same(ThemeColour(Theme::kPrint, 1, ColourRole::kPaper), white));
  EXPECT_TRUE(Same(ThemeColour(Theme::kPrint, 15, ColourRole::kInk), black));
  EXPECT_TRUE(Same(ThemeColour(Theme::kPrint, 0, ColourRole::kInk), black));
  EXPECT_LT(Luminance(ThemeColour(Theme::kPrint, 7, ColourRole::kInk)), 0.15);
  for (int c = 1; c < 16; ++c) {
    const Rgb& ink = ThemeColour(Theme::kPrint, c, ColourRole::kInk);
    EXPECT_GE(1.05 / (Luminance(ink) + 0.05), 2.0) << c;
    for (int s = 1; s < 16; ++s) {
      EXPECT_FALSE(Same(ink, PaletteColor(s))) << c << " is screen colour " << s;
    }
    EXPECT_TRUE(Same(ThemeColour(Theme::kPrint, c | 0x80, ColourRole::kInk), ink));
  }
  const Rgb& a = ThemeColour(Theme::kPrint, 14, ColourRole::kInk);
  const Rgb& b = ThemeColour(Theme::kPrint, 11, ColourRole::kInk);
  EXPECT_GT(a.b, a.r);  // blue
  EXPECT_GT(b.r, b.b);  // orange
}

TEST(Theme, RecordedScreensInBothThemes) {
  Surface s;
  DrawingRecord record;
  s.StartRecording(record);
  s.Open();
  s.SetFillStyle(1, 1);
  s.FloodFill(5, 5, 15);  // the screen blue
  s.SetViewport(0, 0, 639, 20, true);
  s.SetFillStyle(1, 7);
  s.FloodFill(1, 1, 15);  // a light grey strip ...
  s.SetColor(0);
  s.SetTextStyle(0, 0, 1);
  s.OutTextXY(4, 4, "Q");  // ... with black text on it
  s.SetViewport(100, 100, 300, 300, true);
  s.ClearViewport();
  s.SetColor(14);
  s.Line(10, 10, 150, 10);
  s.PutPixel(20, 20, 11);
  s.PutPixel(21, 20, 0);  // erased
  RgbImage screen, plain, print;
  RenderRecordedSurface(s, record, Theme::kScreen, 2, screen);
  RenderSurface(s, 2, true, plain);
  EXPECT_TRUE(screen.rgb == plain.rgb);
  RenderRecordedSurface(s, record, Theme::kPrint, 1, print);
  ASSERT_EQ(print.width, 640);
  auto at = [&](int x, int y) {
    const uint8_t* p = &print.rgb[(size_t(y) * 640 + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  EXPECT_TRUE(Same(at(600, 400), Rgb{255, 255, 255}));  // blue fill
  EXPECT_TRUE(Same(at(150, 150), Rgb{255, 255, 255}));  // cleared to black
  EXPECT_TRUE(Same(at(121, 120), Rgb{255, 255, 255}));  // a black point
  EXPECT_TRUE(Same(at(120, 120), ThemeColour(Theme::kPrint, 11, ColourRole::kInk)));
  EXPECT_TRUE(Same(at(150, 110), ThemeColour(Theme::kPrint, 14, ColourRole::kInk)));
  EXPECT_TRUE(Same(at(600, 10), ThemeColour(Theme::kPrint, 7, ColourRole::kPaper)));
  int blackInk = 0;  // the Q
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) blackInk += Same(at(x, y), Rgb{0, 0, 0});
  EXPECT_GT(blackInk, 10);
}

}  // namespace
}  // namespace chorvox
