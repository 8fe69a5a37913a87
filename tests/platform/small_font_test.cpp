// SPDX-License-Identifier: MIT
// The small stroked font at the sizes of the read-outs and axis labels (4 and 5): every letter
// and digit its own picture, neighbours apart, accents clear of their letters, and every
// glyph as wide as before, so that no text moves.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/fonts.h"
#include "platform/surface.h"

namespace chorvox {
namespace {

using Pixels = std::set<std::pair<int, int>>;  // (x, y) from the pen's start on the cap line

constexpr int kX = 100, kY = 100;

Pixels InkOf(int size, int direction, const std::string& cp437) {
  Surface s;
  s.Open();
  s.SetTextStyle(2, direction, size);
  s.SetTextJustify(0, 2);
  s.OutTextXY(kX, kY, cp437);
  Pixels ink;
  for (int y = 0; y < 2 * kY; ++y) {
    for (int x = 0; x < 2 * kX; ++x) {
      if (s.ScreenPixel(x, y) != 0) ink.insert({x - kX, y - kY});
    }
  }
  return ink;
}

int AdvanceOf(int size, char c) {
  Surface s;
  s.Open();
  s.SetTextStyle(2, 0, size);
  return s.TextWidth(std::string(1, c));
}

std::string Name(char c) {
  const auto b = static_cast<uint8_t>(c);
  return b < 128 ? std::string(1, c) : "cp437 " + std::to_string(b);
}

// The letters and digits, with the accented and Greek letters the program's texts use.
std::string Letters() {
  std::string s;
  for (char c = 'a'; c <= 'z'; ++c) s += c;
  for (char c = 'A'; c <= 'Z'; ++c) s += c;
  for (char c = '0'; c <= '9'; ++c) s += c;
  return s + Cp437("éäöüÄÖÜΦτ");
}

class SmallFont : public ::testing::TestWithParam<int> {};

TEST_P(SmallFont, NoTwoLettersOrDigitsLookAlike) {
  const int size = GetParam();
  const std::string letters = Letters();
  std::vector<Pixels> ink;
  for (char c : letters) {
    ink.push_back(InkOf(size, 0, std::string(1, c)));
    EXPECT_FALSE(ink.back().empty()) << Name(c);
  }
  for (size_t i = 0; i < letters.size(); ++i) {
    for (size_t j = i + 1; j < letters.size(); ++j) {
      EXPECT_NE(ink[i], ink[j]) << Name(letters[i]) << " and " << Name(letters[j]);
    }
  }
}

// Text is drawn glyph after glyph at its advance; between any two of these characters a
// pixel stays free, so that no letter runs into the next (a colon into its t, say).
TEST_P(SmallFont, NeighboursNeverTouch) {
  const int size = GetParam();
  const std::string chars = Letters() + ".:;,()=-'/";
  std::vector<Pixels> ink;
  for (char c : chars) ink.push_back(InkOf(size, 0, std::string(1, c)));
  for (size_t i = 0; i < chars.size(); ++i) {
    const int advance = AdvanceOf(size, chars[i]);
    for (size_t j = 0; j < chars.size(); ++j) {
      bool touch = false;
      for (auto [x, y] : ink[j]) {
        for (int dx = -1; dx <= 1 && !touch; ++dx) {
          for (int dy = -1; dy <= 1 && !touch; ++dy) {
            touch = ink[i].count({x + advance + dx, y + dy}) > 0;
          }
        }
      }
      EXPECT_FALSE(touch) << Name(chars[i]) << Name(chars[j]);
    }
  }
}

// Each glyph advances exactly as far as the outline it replaces did at this size, so every
// text keeps its width and with it its place under any justification.
TEST_P(SmallFont, EveryGlyphKeepsTheAdvanceOfItsOutline) {
  const int size = GetParam();
  const StrokeFace face = StrokeFaceFor(2, size);
  ASSERT_NE(face.font, &kStrokeFontSmall);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(StrokeAdvance(face.font->glyphs[c], face.scale),
              StrokeAdvance(kStrokeFontSmall.glyphs[c], StrokeScale(2, size)))
        << c;
  }
}

// The mark of an accented letter is its letter's pixels plus pixels above them, a blank row
// between, so that "é" reads as e with an accent and not as a taller letter.
TEST_P(SmallFont, AccentsSitClearAboveTheirLetters) {
  const int size = GetParam();
  for (auto [accented, base] : {std::pair{"é", "e"},
                                {"ä", "a"},
                                {"ö", "o"},
                                {"ü", "u"},
                                {"Ä", "A"},
                                {"Ö", "O"},
                                {"Ü", "U"},
                                {"ñ", "n"}}) {
    const Pixels with = InkOf(size, 0, Cp437(accented));
    const Pixels plain = InkOf(size, 0, base);
    int top = 1 << 20;
    for (auto [x, y] : plain) top = std::min(top, y);
    Pixels mark;
    for (auto p : with) {
      if (!plain.count(p)) mark.insert(p);
    }
    for (auto p : plain) EXPECT_TRUE(with.count(p)) << accented << " lacks a pixel of " << base;
    EXPECT_FALSE(mark.empty()) << accented;
    for (auto [x, y] : mark) EXPECT_LT(y, top - 1) << accented;
  }
}

// Upward labels ("Cycles" along an axis) are the same pixels turned a quarter.
TEST_P(SmallFont, UpwardTextIsTheSamePixelsTurned) {
  const int size = GetParam();
  const Pixels across = InkOf(size, 0, "Cycles 0.5");
  const Pixels up = InkOf(size, 1, "Cycles 0.5");
  Pixels turned;
  for (auto [x, y] : across) turned.insert({y, -x});
  EXPECT_EQ(up, turned);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallFont, ::testing::Values(4, 5));

}  // namespace
}  // namespace chorvox
