// SPDX-License-Identifier: MIT
// Text on the graphics surface: justification, direction, sizes and the glyphs the program
// needs, measured on the pixels drawn.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "platform/fonts.h"
#include "platform/surface.h"

namespace chorvox {
namespace {

struct Ink {
  int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1, count = 0;
  int Width() const { return x2 - x1 + 1; }
  int Height() const { return y2 - y1 + 1; }
};

Ink InkOf(const Surface& s) {
  Ink k;
  for (int y = 0; y < Surface::kHeight; ++y) {
    for (int x = 0; x < Surface::kWidth; ++x) {
      if (s.ScreenPixel(x, y) == 0) continue;
      k.x1 = std::min(k.x1, x), k.x2 = std::max(k.x2, x);
      k.y1 = std::min(k.y1, y), k.y2 = std::max(k.y2, y);
      ++k.count;
    }
  }
  return k;
}

Ink Draw(int font, int direction, int size, int h, int v, int x, int y, const std::string& text) {
  Surface s;
  s.Open();
  s.SetTextStyle(font, direction, size);
  s.SetTextJustify(h, v);
  s.OutTextXY(x, y, text);
  return InkOf(s);
}

TEST(BitmapText, GlyphsAreTheEightByEightFontAtTheBoxCorner) {
  Surface s;
  s.Open();
  s.SetColor(14);
  s.OutTextXY(100, 50, "A");  // left / top after opening
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const bool on = kGlyphs8x8['A'][row] & (0x80 >> col);
      ASSERT_EQ(s.ScreenPixel(100 + col, 50 + row), on ? 14 : 0) << col << "," << row;
    }
  }
  EXPECT_EQ(s.TextWidth("AB"), 16);
  EXPECT_EQ(s.TextHeight("AB"), 8);
}

TEST(BitmapText, SizeScalesEachDot) {
  Surface s;
  s.Open();
  s.SetTextStyle(0, 0, 3);
  s.OutTextXY(0, 0, "\xDB");  // full block
  const Ink k = InkOf(s);
  EXPECT_EQ(k.count, 24 * 24);
  EXPECT_EQ(s.TextWidth("ab"), 48);
  EXPECT_EQ(s.TextHeight("ab"), 24);
}

TEST(BitmapText, DirectionOneTurnsTheGlyphCounterClockwise) {
  Surface s;
  s.Open();
  s.SetTextStyle(0, 1, 1);
  s.OutTextXY(200, 100, "F");
  // Glyph column c, row r lands at (x + r, y - c): the top of the letter faces left and
  // the text reads upwards from the point.
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const bool on = kGlyphs8x8['F'][row] & (0x80 >> col);
      ASSERT_EQ(s.ScreenPixel(200 + row, 100 - col) != 0, on) << col << "," << row;
    }
  }
}

// Full blocks fill their box exactly, so the drawn pixels are the text's box.
struct JustifyCase {
  int direction, h, v;
  int x1, y1, x2, y2;  // the box of two full blocks drawn at (100, 100)
};
class BitmapJustify : public ::testing::TestWithParam<JustifyCase> {};

TEST_P(BitmapJustify, BoxStandsAtThePoint) {
  const JustifyCase& c = GetParam();
  const Ink k = Draw(0, c.direction, 1, c.h, c.v, 100, 100, "\xDB\xDB");
  EXPECT_EQ(k.x1, c.x1);
  EXPECT_EQ(k.y1, c.y1);
  EXPECT_EQ(k.x2, c.x2);
  EXPECT_EQ(k.y2, c.y2);
  EXPECT_EQ(k.count, 128);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapJustify,
    ::testing::Values(JustifyCase{0, 0, 2, 100, 100, 115, 107},   // left, top
                      JustifyCase{0, 1, 1, 92, 96, 107, 103},     // centre, centre
                      JustifyCase{0, 2, 0, 85, 93, 100, 100},     // right, bottom
                      JustifyCase{0, 0, 1, 100, 96, 115, 103},    // left, centre
                      JustifyCase{0, 1, 0, 92, 93, 107, 100},     // centre, bottom
                      JustifyCase{1, 0, 2, 100, 85, 107, 100},    // upwards from the point
                      JustifyCase{1, 1, 1, 96, 92, 103, 107},     // centred both ways
                      JustifyCase{1, 2, 0, 93, 100, 100, 115}));  // ends at the point

struct StrokedSize {
  int font, size, minRows, maxRows;
};
class StrokedSizes : public ::testing::TestWithParam<StrokedSize> {};

// A capital spans exactly TextHeight rows, and the sizes suit the layouts: small font 4 in
// lines 13 pixels apart, 8 for a title, font 1 for a key in a 20-pixel strip.
TEST_P(StrokedSizes, CapitalsFillTheBoxHeight) {
  const StrokedSize& c = GetParam();
  Surface s;
  s.Open();
  s.SetTextStyle(c.font, 0, c.size);
  s.OutTextXY(50, 50, "HEMI");
  const Ink k = InkOf(s);
  EXPECT_EQ(k.y1, 50);
  EXPECT_EQ(k.Height(), s.TextHeight("HEMI"));
  EXPECT_GE(k.Height(), c.minRows);
  EXPECT_LE(k.Height(), c.maxRows);
  EXPECT_GE(k.x1, 50);
  EXPECT_LE(k.x2, 50 + s.TextWidth("HEMI") - 1);
  EXPECT_GT(k.Width(), s.TextWidth("HEMI") * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Program, StrokedSizes,
                         ::testing::Values(StrokedSize{2, 4, 6, 7}, StrokedSize{2, 5, 8, 8},
                                           StrokedSize{2, 6, 9, 10}, StrokedSize{2, 8, 13, 14},
                                           StrokedSize{1, 1, 10, 12}));

TEST(StrokedText, LargerSizesDrawLarger) {
  int lastWidth = 0, lastHeight = 0;
  for (int size : {4, 5, 6, 8}) {
    Surface s;
    s.Open();
    s.SetTextStyle(2, 0, size);
    EXPECT_GT(s.TextWidth("Phase"), lastWidth);
    EXPECT_GT(s.TextHeight("Phase"), lastHeight);
    lastWidth = s.TextWidth("Phase"), lastHeight = s.TextHeight("Phase");
  }
}

TEST(StrokedText, WidthIsTheSumOfTheGlyphAdvances) {
  Surface s;
  s.Open();
  for (int font : {1, 2}) {
    s.SetTextStyle(font, 0, font == 1 ? 1 : 5);
    EXPECT_EQ(s.TextWidth("Tier 12"), s.TextWidth("Tier") + s.TextWidth(" ") + s.TextWidth("12"));
    EXPECT_EQ(s.TextWidth(""), 0);
  }
}

TEST(StrokedText, CentredTextIsCentredOnThePoint) {
  for (int direction : {0, 1}) {
    const Ink k = Draw(2, direction, 5, 1, 1, 320, 240, "HUNT");
    EXPECT_NEAR((k.x1 + k.x2) / 2.0, 320.0, 1.5) << direction;
    EXPECT_NEAR((k.y1 + k.y2) / 2.0, 240.0, 1.5) << direction;
  }
}

TEST(StrokedText, LeftCentredStartsAtThePoint) {
  const Ink k = Draw(1, 0, 1, 0, 1, 5, 7, "Esc");
  EXPECT_GE(k.x1, 5);
  EXPECT_LE(k.x1, 7);
  EXPECT_NEAR((k.y1 + k.y2) / 2.0, 7.0, 1.0);  // "Esc": capital E spans the box
  EXPECT_GE(k.y1, 1);
  EXPECT_LE(k.y2, 19);  // inside the key strip above its red line
}

TEST(StrokedText, BottomJustifiedSitsOnThePoint) {
  const Ink k = Draw(2, 0, 5, 1, 0, 200, 100, "TIER");
  EXPECT_EQ(k.y2, 100);
}

TEST(StrokedText, IgnoresTheLineStyle) {
  Surface a, b;
  a.Open();
  b.Open();
  b.SetLineStyle(1, 0, 3);
  for (Surface* s : {&a, &b}) {
    s->SetTextStyle(2, 0, 8);
    s->OutTextXY(10, 10, "Map");
  }
  EXPECT_EQ(a.Pixels(), b.Pixels());
}

TEST(StrokedText, DrawsInTheColourAndClipsAtTheViewport) {
  Surface s;
  s.Open();
  s.SetViewport(0, 0, 20, 479, true);
  s.SetColor(12);
  s.SetTextStyle(2, 0, 8);
  s.OutTextXY(0, 10, "WWWWWW");
  const Ink k = InkOf(s);
  EXPECT_LE(k.x2, 20);
  EXPECT_GT(k.count, 0);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int p = s.ScreenPixel(x, y);
      ASSERT_TRUE(p == 0 || p == 12);
    }
  }
}

// Every character the program's texts use has a glyph in every font; the composed ones
// differ from their base letters by strokes above them.
TEST(Glyphs, ProgramCharactersExistInEveryFont) {
  const std::string needed = Cp437("Φτé'äöüÄÖÜ°");
  for (int font : {0, 1, 2}) {
    for (char c : needed) {
      const Ink k = Draw(font, 0, font == 2 ? 6 : 1, 0, 2, 100, 100, std::string(1, c));
      EXPECT_GT(k.count, 0) << "font " << font << " char " << int(uint8_t(c));
    }
  }
}

TEST(Glyphs, AccentedLettersAreTheBaseLetterWithAnAccentAbove) {
  for (int font : {1, 2}) {
    const int size = font == 2 ? 8 : 1;
    for (auto [accented, base] : {std::pair{"é", "e"}, {"ä", "a"}, {"Ü", "U"}, {"ñ", "n"}}) {
      const Ink withAccent = Draw(font, 0, size, 0, 2, 100, 100, Cp437(accented));
      const Ink plain = Draw(font, 0, size, 0, 2, 100, 100, base);
      EXPECT_LT(withAccent.y1, plain.y1 - 1) << accented;
      EXPECT_EQ(withAccent.y2, plain.y2) << accented;
      EXPECT_GT(withAccent.count, plain.count) << accented;
    }
  }
}

TEST(Glyphs, GreekLettersAreNotLatinOnes) {
  const Ink phi = Draw(2, 0, 8, 0, 2, 100, 100, Cp437("Φ"));
  const Ink o = Draw(2, 0, 8, 0, 2, 100, 100, "O");
  EXPECT_NE(phi.count, o.count);
  EXPECT_EQ(phi.y2, o.y2);  // a capital on the baseline
  EXPECT_EQ(phi.y1, o.y1);
  const Ink tau = Draw(2, 0, 8, 0, 2, 100, 100, Cp437("τ"));
  EXPECT_GT(tau.count, 0);
  EXPECT_LT(tau.Height(), phi.Height());  // a lowercase letter
}

TEST(Glyphs, TextScreenBlocksComeFromGeometryOrTheFont) {
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(kGlyphs8x16[219][row], 0xFF);
    EXPECT_EQ(kGlyphs8x16[220][row], row >= 8 ? 0xFF : 0x00);
    EXPECT_EQ(kGlyphs8x16[223][row], row < 8 ? 0xFF : 0x00);
    EXPECT_EQ(kGlyphs8x16[' '][row], 0);
  }
  int lit176 = 0, lit178 = 0;
  for (int row = 0; row < 16; ++row) {
    lit176 += __builtin_popcount(kGlyphs8x16[176][row]);
    lit178 += __builtin_popcount(kGlyphs8x16[178][row]);
  }
  EXPECT_GT(lit176, 0);
  EXPECT_GT(lit178, 2 * lit176);  // light shade lighter than dark shade
}

}  // namespace
}  // namespace chorvox
