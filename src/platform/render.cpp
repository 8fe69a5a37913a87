// SPDX-License-Identifier: MIT
#include "platform/render.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/fonts.h"

namespace chorvox {
namespace {

// Turns a text page or a graphics surface into an RGB image, or a text page into UTF-8. Both
// renderers work alike: they size the caller's image, prepare for each value a run of bytes
// holding its colour `scale` times over, expand one source row at a time through those runs, and
// copy the finished image row down for the vertical scaling. Both resolve blinking to plain
// colours here, so the image itself carries no blink information.
constexpr Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

void Resize(RgbImage& out, int width, int height) {
  out.width = width;
  out.height = height;
  // Resizing keeps old pixels and reuses the storage when it is large enough; nothing is cleared,
  // so the renderers must write every pixel.
  out.rgb.resize(static_cast<size_t>(width) * height * 3);
}

// Returns the position just past the last pixel written, so that calls can be chained along a row.
inline uint8_t* PutRgb(uint8_t* p, const Rgb& c, int times) {
  for (int i = 0; i < times; ++i) {
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
    p += 3;
  }
  return p;
}

// Repeats the image row just written `scale` - 1 more times below itself.
void RepeatRow(uint8_t* row, size_t rowBytes, int scale) {
  for (int k = 1; k < scale; ++k) std::memcpy(row + k * rowBytes, row, rowBytes);
}

}  // namespace

const Rgb& PaletteColor(int index) {
  // The mask wraps any index into the table: 17 gives colour 1.
  return kPalette[index & 0x0F];
}

// One pixel row of the text page: per cell, the glyph row's bits in its two colours.
template <int kScale>
void TextRow(const uint8_t* cells, int line, bool blinkOn, const uint8_t (*runs)[48],
             uint8_t* dst) {
  for (int col = 0; col < TextPage::kColumns; ++col) {
    const uint8_t ch = cells[col * 2], attr = cells[col * 2 + 1];
    const int bg = (attr >> 4) & 0x07;
    // Bit 7 is the blink flag, so the background has only three bits. Attribute 0x9E is colour 14
    // on colour 1; in the off phase the foreground becomes 1 as well and the glyph vanishes into
    // its background.
    const int fg = (attr & 0x80) && !blinkOn ? bg : attr & 0x0F;
    const unsigned bits = kGlyphs8x16[ch][line];
    for (int b = 0; b < 8; ++b) {
      // The length is a compile-time constant, which is why the scale is a template parameter: the
      // copy can become a few plain moves.
      std::memcpy(dst, runs[(bits & (0x80u >> b)) ? fg : bg], 3 * kScale);
      dst += 3 * kScale;
    }
  }
}

void RenderTextPage(const TextPage& page, int scale, bool blinkOn, RgbImage& out) {
  // The upper limit matches the 48-byte runs, 16 pixels of 3 bytes; a larger scale would write
  // past them.
  scale = std::clamp(scale, 1, 16);
  constexpr int kCellH = 16;
  Resize(out, TextPage::kColumns * 8 * scale, TextPage::kRows * kCellH * scale);
  const size_t rowBytes = static_cast<size_t>(out.width) * 3;
  uint8_t runs[16][48] = {};
  for (int c = 0; c < 16; ++c) PutRgb(runs[c], kPalette[c], scale);
  uint8_t* dst = out.rgb.data();
  for (int row = 0; row < TextPage::kRows; ++row) {
    const uint8_t* cells = page.Page().data() + row * TextPage::kColumns * 2;
    for (int line = 0; line < kCellH; ++line) {
      // Maps the run-time scale to a template instance for 1 to 4; larger scales take the generic
      // loop, which must choose colours just as TextRow does.
      switch (scale) {
        case 1:
          TextRow<1>(cells, line, blinkOn, runs, dst);
          break;
        case 2:
          TextRow<2>(cells, line, blinkOn, runs, dst);
          break;
        case 3:
          TextRow<3>(cells, line, blinkOn, runs, dst);
          break;
        case 4:
          TextRow<4>(cells, line, blinkOn, runs, dst);
          break;
        default: {
          uint8_t* p = dst;
          for (int col = 0; col < TextPage::kColumns; ++col) {
            const uint8_t ch = cells[col * 2], attr = cells[col * 2 + 1];
            const int bg = (attr >> 4) & 0x07;
            const int fg = (attr & 0x80) && !blinkOn ? bg : attr & 0x0F;
            for (int b = 0; b < 8; ++b) {
              p = PutRgb(p, kPalette[(kGlyphs8x16[ch][line] & (0x80 >> b)) ? fg : bg], scale);
            }
          }
        }
      }
      // `dst` still points at the start of the row just drawn. At scale 3 the row is copied twice
      // below itself, then `dst` moves on by three rows.
      RepeatRow(dst, rowBytes, scale);
      dst += rowBytes * scale;
    }
  }
}

// One row of indices into RGB at `scale` pixels each; runs[v] holds the scaled pixel.
template <int kScale>
void ExpandRow(const uint8_t* src, int count, const uint8_t (*runs)[48], uint8_t* dst) {
  for (int x = 0; x < count; ++x) {
    std::memcpy(dst, runs[src[x]], 3 * kScale);
    dst += 3 * kScale;
  }
}

// A pixel drawn in a colour above 15 blinks: its colour in the on phase, the inverse colour
// (15 - c) in the other.
void RenderSurface(const Surface& surface, int scale, bool blinkOn, RgbImage& out) {
  scale = std::clamp(scale, 1, 16);
  Resize(out, Surface::kWidth * scale, Surface::kHeight * scale);
  const size_t rowBytes = static_cast<size_t>(out.width) * 3;
  uint8_t runs[256][48] = {};
  // One run per possible byte lets ExpandRow index with the raw pixel. Blink is settled here once:
  // a blinking 4 becomes 11 in the off phase.
  for (int v = 0; v < 256; ++v) {
    const int c = v & 0x0F;
    PutRgb(runs[v], kPalette[(v & Surface::kBlinkBit) && !blinkOn ? 15 - c : c], scale);
  }
  const uint8_t* src = surface.Pixels().data();
  uint8_t* dst = out.rgb.data();
  for (int y = 0; y < Surface::kHeight; ++y) {
    switch (scale) {
      case 1:
        ExpandRow<1>(src, Surface::kWidth, runs, dst);
        break;
      case 2:
        ExpandRow<2>(src, Surface::kWidth, runs, dst);
        break;
      case 3:
        ExpandRow<3>(src, Surface::kWidth, runs, dst);
        break;
      case 4:
        ExpandRow<4>(src, Surface::kWidth, runs, dst);
        break;
      default: {
        uint8_t* p = dst;
        for (int x = 0; x < Surface::kWidth; ++x) {
          const int c = src[x] & 0x0F;
          p = PutRgb(p, kPalette[(src[x] & Surface::kBlinkBit) && !blinkOn ? 15 - c : c], scale);
        }
      }
    }
    RepeatRow(dst, rowBytes, scale);
    src += Surface::kWidth;
    dst += rowBytes * scale;
  }
}

void RenderScreen(const TextPage& page, const Surface& surface, int scale, RgbImage& out) {
  if (surface.IsOpen()) {
    // A still image has no clock, so blinking parts are drawn in their on phase.
    RenderSurface(surface, scale, true, out);
  } else {
    RenderTextPage(page, scale, true, out);
  }
}

std::string TextPageAsUtf8(const TextPage& page) {
  std::string out;
  // Room for three UTF-8 bytes per cell, enough for any CP437 character, plus a line feed per row.
  out.reserve(TextPage::kColumns * TextPage::kRows * 3 + TextPage::kRows);
  for (int row = 1; row <= TextPage::kRows; ++row) {
    std::string line;
    for (int col = 1; col <= TextPage::kColumns; ++col) {
      const uint8_t c = page.CharAt(col, row);
      line.push_back(static_cast<char>(c == 0 ? ' ' : c));  // an empty cell shows blank
    }
    out += Utf8FromCp437(line);
    out.push_back('\n');
  }
  return out;
}

}  // namespace chorvox
