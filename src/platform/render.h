// SPDX-License-Identifier: MIT
#pragma once
// Turning the screens into RGB images: shared by every front end and by PNG export.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/text_page.h"

namespace chorvox {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, row by row
};

// The 16 standard colours as RGB.
struct Rgb {
  uint8_t r, g, b;
};
const Rgb& PaletteColor(int index);

// The text page with 8x16 glyphs: 640 x 400 pixels times `scale`. `blinkOn` chooses the
// phase of blinking cells.
void RenderTextPage(const TextPage& page, int scale, bool blinkOn, RgbImage& out);
// The graphics framebuffer: 640 x 480 pixels times `scale`.
void RenderSurface(const Surface& surface, int scale, bool blinkOn, RgbImage& out);

// Whichever screen is showing: the graphics screen while it is open, else the text page.
void RenderScreen(const TextPage& page, const Surface& surface, int scale, RgbImage& out);
// The text page as 25 lines of UTF-8.
std::string TextPageAsUtf8(const TextPage& page);

}  // namespace chorvox
