#include "platform/render.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/fonts.h"

namespace chorvox {
namespace {

constexpr Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

void Resize(RgbImage& out, int width, int height) {
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * height * 3);
}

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
  return kPalette[index & 0x0F];
}

// One pixel row of the text page: per cell, the glyph row's bits in its two colours.
template <int kScale>
void TextRow(const uint8_t* cells, int line, bool blinkOn, const uint8_t (*runs)[48],
             uint8_t* dst) {
  for (int col = 0; col < TextPage::kColumns; ++col) {
    const uint8_t ch = cells[col * 2], attr = cells[col * 2 + 1];
    const int bg = (attr >> 4) & 0x07;
    const int fg = (attr & 0x80) && !blinkOn ? bg : attr & 0x0F;
    const unsigned bits = kGlyphs8x16[ch][line];
    for (int b = 0; b < 8; ++b) {
      std::memcpy(dst, runs[(bits & (0x80u >> b)) ? fg : bg], 3 * kScale);
      dst += 3 * kScale;
    }
  }
}

void RenderTextPage(const TextPage& page, int scale, bool blinkOn, RgbImage& out) {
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

namespace {

struct PngWriter {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (file) std::fclose(file);
  }
};

void OnPngError(png_structp png, png_const_charp) {
  std::longjmp(png_jmpbuf(png), 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// The libpng part, kept free of C++ objects with destructors because of longjmp.
bool EncodePng(PngWriter& w, const RgbImage& image) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_init_io(w.png, w.file);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(w.png, 6);
  png_write_info(w.png, w.info);
  const size_t rowBytes = static_cast<size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y) {
    png_write_row(w.png, const_cast<png_bytep>(image.rgb.data() + y * rowBytes));
  }
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

void WritePng(const std::string& path, const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3) {
    ThrowIoError(path, EINVAL);
  }
  PngWriter w;
  w.file = std::fopen(path.c_str(), "wb");
  if (!w.file) ThrowIoError(path);
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (w.png) w.info = png_create_info_struct(w.png);
  if (!w.png || !w.info) ThrowIoError(path, ENOMEM);
  errno = 0;
  if (!EncodePng(w, image)) ThrowIoError(path, errno != 0 ? errno : EIO);
  FILE* f = w.file;
  w.file = nullptr;
  if (std::ferror(f) != 0) {
    const int e = errno != 0 ? errno : EIO;
    std::fclose(f);
    ThrowIoError(path, e);
  }
  if (std::fclose(f) != 0) ThrowIoError(path);
}

void WriteScreenPng(const std::string& path, const TextPage& page, const Surface& surface,
                    int scale) {
  RgbImage image;
  if (surface.IsOpen()) {
    RenderSurface(surface, scale, true, image);
  } else {
    RenderTextPage(page, scale, true, image);
  }
  WritePng(path, image);
}

std::string TextPageAsUtf8(const TextPage& page) {
  std::string out;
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
