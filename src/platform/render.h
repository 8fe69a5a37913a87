#pragma once
// Turning the screens into RGB images: shared by the window and by PNG export.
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

// Writes an RGB image as PNG; throws IoError on failure.
void WritePng(const std::string& path, const RgbImage& image);

// Renders whichever screen is showing (graphics while open, else text) and writes it.
void WriteScreenPng(const std::string& path, const TextPage& page, const Surface& surface,
                    int scale = 1);
// The text page as 25 lines of UTF-8.
std::string TextPageAsUtf8(const TextPage& page);

}  // namespace chorvox
