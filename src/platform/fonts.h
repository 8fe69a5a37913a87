// SPDX-License-Identifier: MIT
#pragma once
// Glyph tables of the two screens, generated at build time from the console fonts and the
// stroked vector fonts (tools/fontgen.cpp), plus the pixel metrics of the graphics fonts.
#include <cstdint>
#include <string_view>

namespace chorvox {

// Bitmap glyphs by code page 437 byte, one byte per row from the top, bit 7 leftmost.
extern const uint8_t kGlyphs8x16[256][16];  // text screen
extern const uint8_t kGlyphs8x8[256][8];    // graphics font 0

// Stroked glyphs in font units: x to the right, y downwards; capital letters reach from
// kStrokeCapTop down to kStrokeBaseline. A glyph is a polyline broken by pen-up marks.
inline constexpr int kStrokeCapTop = -12;
inline constexpr int kStrokeBaseline = 9;
inline constexpr int8_t kPenUp = -128;  // as x of a vertex: lift the pen

struct StrokeVertex {
  int8_t x = 0, y = 0;
};
struct StrokeGlyph {
  int8_t left = 0, right = 0;  // the advance is right - left
  uint16_t first = 0;          // index of the first vertex
  uint16_t count = 0;          // number of vertices (pen-up marks included)
};
struct StrokeFont {
  const StrokeGlyph* glyphs = nullptr;  // 256, by code page 437 byte
  const StrokeVertex* vertices = nullptr;
};
extern const StrokeFont kStrokeFontRegular;  // graphics font 1
extern const StrokeFont kStrokeFontSmall;    // graphics font 2
// Font 2 at sizes 4 and 5, drawn by hand on the pixel grid (data/small_glyphs.txt): its font
// units are pixels. Each glyph advances as far as its outline does at that size.
extern const StrokeFont kStrokeFontSmall4;
extern const StrokeFont kStrokeFontSmall5;

// Pixel metrics of a graphics font at a size: the text's box for direction 0. Stroked
// glyphs are scaled so that a capital spans `capRows` pixel rows, cap line to baseline;
// descenders hang below the box.
struct TextMetrics {
  int width = 0;   // TextWidth
  int height = 0;  // TextHeight: rows of the box
};
// Font units to pixels for the outlines of a stroked font (1 or 2) at a size.
double StrokeScale(int font, int size);
// Rows a capital letter covers in a stroked font at a size.
int StrokeCapRows(int font, int size);
// The outlines of a stroked font.
const StrokeFont& StrokeFontFor(int font);
// The glyphs a stroked font draws at a size, and their font units to pixels.
struct StrokeFace {
  const StrokeFont* font = nullptr;
  double scale = 1;
};
StrokeFace StrokeFaceFor(int font, int size);
// A glyph's advance in whole pixels: every glyph starts on a pixel, so it looks the same
// wherever it stands.
int StrokeAdvance(const StrokeGlyph& g, double scale);
TextMetrics MeasureText(int font, int size, std::string_view cp437);

}  // namespace chorvox
