// SPDX-License-Identifier: MIT
#include "platform/theme.h"

#include <algorithm>

namespace chorvox {
namespace {

// Paper: what clearing and filling paint. Light tints, so that text in ink reads on them.
constexpr Rgb kPrintPaper[16] = {
    {0xFF, 0xFF, 0xFF},  // black: white
    {0xFF, 0xFF, 0xFF},  // blue: white
    {0xD3, 0xED, 0xD3},  // green
    {0xCF, 0xEA, 0xEA},  // cyan: the status strip
    {0xF2, 0xCF, 0xCF},  // red
    {0xED, 0xD0, 0xED},  // magenta
    {0xEE, 0xDC, 0xC8},  // brown
    {0xE3, 0xE3, 0xE3},  // light grey: the key strip
    {0xBF, 0xBF, 0xBF},  // dark grey: an animal at rest
    {0xD5, 0xDD, 0xF7},  // light blue
    {0xD2, 0xF2, 0xD2},  // light green
    {0xFB, 0xE3, 0xB0},  // light cyan (oscillator B): pale orange
    {0xF0, 0x8C, 0x80},  // light red: a calling animal
    {0xF2, 0xC8, 0xE6},  // light magenta
    {0xBF, 0xD9, 0xEE},  // yellow (oscillator A): pale blue
    {0xFF, 0xFF, 0xFF},  // white
};

// Ink: lines, points and text, dark enough to read on white. The oscillators take blue and
// orange, a pair that colour-blind readers tell apart.
constexpr Rgb kPrintInk[16] = {
    {0x00, 0x00, 0x00},  // black
    {0x23, 0x3C, 0x8C},  // blue: navy
    {0x1E, 0x7B, 0x1E},  // green
    {0x00, 0x78, 0x7E},  // cyan
    {0xB4, 0x00, 0x00},  // red
    {0x8B, 0x1A, 0x89},  // magenta
    {0x8A, 0x4B, 0x08},  // brown
    {0x59, 0x59, 0x59},  // light grey: dark grey
    {0x8C, 0x8C, 0x8C},  // dark grey: grey
    {0x3B, 0x6F, 0xD4},  // light blue
    {0x00, 0x9E, 0x73},  // light green: bluish green
    {0xE6, 0x9F, 0x00},  // light cyan (oscillator B): orange
    {0xCC, 0x33, 0x11},  // light red: vermilion
    {0xB8, 0x42, 0x8F},  // light magenta: purple
    {0x00, 0x72, 0xB2},  // yellow (oscillator A): blue
    {0x00, 0x00, 0x00},  // white: black
};

}  // namespace

std::optional<Theme> ThemeNamed(std::string_view name) {
  if (name == "screen") return Theme::kScreen;
  if (name == "print") return Theme::kPrint;
  return std::nullopt;
}

ColourRole RoleOf(const DrawOp& op) {
  switch (op.kind) {
    case DrawKind::kClear:
    case DrawKind::kFill:
      return ColourRole::kPaper;
    case DrawKind::kText:
      return ColourRole::kInk;
    default:
      return (op.value & 0x0F) == 0 ? ColourRole::kPaper : ColourRole::kInk;
  }
}

const Rgb& ThemeColour(Theme theme, int colour, ColourRole role) {
  colour &= 0x0F;
  if (theme == Theme::kScreen) return PaletteColor(colour);
  return role == ColourRole::kPaper ? kPrintPaper[colour] : kPrintInk[colour];
}

void RenderRecordedSurface(const Surface& surface, DrawingRecord& record, Theme theme, int scale,
                           RgbImage& out) {
  if (theme == Theme::kScreen) {
    RenderSurface(surface, scale, true, out);
    return;
  }
  scale = std::clamp(scale, 1, 16);
  const std::vector<DrawOp>& ops = record.Visible();
  out.width = Surface::kWidth * scale;
  out.height = Surface::kHeight * scale;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const int sx = x / scale, sy = y / scale;
      const int owner = record.OwnerOf(sx, sy);
      const ColourRole role = owner < 0 ? ColourRole::kPaper : RoleOf(ops[owner]);
      const Rgb& c = ThemeColour(theme, surface.ScreenPixel(sx, sy), role);
      uint8_t* p = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  }
}

}  // namespace chorvox
