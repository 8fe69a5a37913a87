// SPDX-License-Identifier: MIT
#include "platform/fonts.h"

#include <algorithm>
#include <cmath>

namespace chorvox {

// Works out the pixel sizes of text in the graphics fonts. For the stroked fonts, a size gives the
// rows of a capital, and the rows give the scale that turns font units into pixels. Font 2 at
// sizes 4 and 5 takes its own glyphs at scale 1 instead, while its height still comes from the row
// table.
int StrokeCapRows(int font, int size) {
  size = std::clamp(size, 1, 40);
  if (font == 1) return 1 + 10 * size;  // size 1: 11 rows, a key in a 20-pixel strip
  // Small font: size 4 fits lines 13 pixels apart, size 8 a title in a 50-pixel strip.
  static constexpr int kSmallRows[] = {0, 3, 4, 5, 7, 8, 10, 12, 14, 15, 17};
  if (size <= 10) return kSmallRows[size];
  return static_cast<int>(std::lround(1.75 * size));
}

double StrokeScale(int font, int size) {
  // Rows less one, because 11 rows lie 10 steps apart: font 1 at size 1 scales by 10/21.
  return (StrokeCapRows(font, size) - 1) / double(kStrokeBaseline - kStrokeCapTop);
}

const StrokeFont& StrokeFontFor(int font) {
  return font == 1 ? kStrokeFontRegular : kStrokeFontSmall;
}

StrokeFace StrokeFaceFor(int font, int size) {
  if (font == 2 && size == 4) return {&kStrokeFontSmall4, 1.0};
  if (font == 2 && size == 5) return {&kStrokeFontSmall5, 1.0};
  return {&StrokeFontFor(font), StrokeScale(font, size)};
}

TextMetrics MeasureText(int font, int size, std::string_view cp437) {
  if (font != 1 && font != 2) {
    const int n = std::clamp(size, 1, 40);
    return {static_cast<int>(cp437.size()) * 8 * n, 8 * n};
  }
  const StrokeFace face = StrokeFaceFor(font, size);
  int width = 0;
  // Each advance is rounded before it is added, so the sum stays in whole pixels.
  for (char c : cp437)
    width += StrokeAdvance(face.font->glyphs[static_cast<uint8_t>(c)], face.scale);
  return {width, StrokeCapRows(font, size)};
}

int StrokeAdvance(const StrokeGlyph& g, double scale) {
  return static_cast<int>(std::lround((g.right - g.left) * scale));
}

}  // namespace chorvox
