// SPDX-License-Identifier: MIT
// Screens to RGB images and PNG files.
#include "platform/render.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/fonts.h"
#include "png/png_file.h"
#include "support/scratch_dir.h"

namespace chorvox {
namespace {

// Checks the way from a screen to pixels and on to a PNG file. A TextPage or Surface is drawn on
// and rendered into an RgbImage, which is then compared pixel by pixel through At and Colour, or
// written out and read back with ReadPng. Colour asks the palette itself, so the rendering tests
// prove the right index and only the palette test pins the actual RGB values. The screenshot tests
// use relative file names and therefore depend on the current directory.
struct Pixel {
  uint8_t r, g, b;
  bool operator==(const Pixel&) const = default;
};
// Lets a failed comparison print its pixels as numbers; without the casts a uint8_t would go out
// as a character.
std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << int(p.r) << "," << int(p.g) << "," << int(p.b);
}

Pixel At(const RgbImage& im, int x, int y) {
  // Rows follow each other without padding, three bytes to a pixel: in an image 1280 wide, pixel
  // (3, 2) starts at byte (2 * 1280 + 3) * 3 = 7689. The caller must keep x and y inside the
  // image.
  const uint8_t* p = &im.rgb[(static_cast<size_t>(y) * im.width + x) * 3];
  return {p[0], p[1], p[2]};
}
Pixel Colour(int c) {
  const Rgb& rgb = PaletteColor(c);
  return {rgb.r, rgb.g, rgb.b};
}

TEST(Palette, TheSixteenStandardColours) {
  const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int c = 0; c < 16; ++c) {
    const Rgb& rgb = PaletteColor(c);
    EXPECT_EQ((rgb.r << 16) | (rgb.g << 8) | rgb.b, expected[c]) << c;
  }
}

TEST(RenderText, CellShowsTheGlyphInItsColoursAtScale) {
  TextPage t;
  t.GotoXY(3, 2);
  t.SetTextColor(14);
  t.SetTextBackground(1);
  t.WriteChar('A');
  RgbImage im;
  RenderTextPage(t, 2, true, im);
  ASSERT_EQ(im.width, 1280);
  ASSERT_EQ(im.height, 800);
  // GotoXY counts from 1, so column 3 and row 2 are cell (2, 1) from zero. With cells of 8 by 16
  // pixels at scale 2, its corner is at (32, 32).
  const int x0 = 2 * 8 * 2, y0 = 1 * 16 * 2;
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 8; ++col) {
      // The highest bit of a glyph row is its leftmost pixel, hence 0x80 shifted right by the
      // column.
      const Pixel want = Colour((kGlyphs8x16['A'][row] & (0x80 >> col)) ? 14 : 1);
      // At scale 2 each glyph pixel is a block of 2 by 2; k % 2 walks across it and k / 2 down.
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(At(im, x0 + col * 2 + k % 2, y0 + row * 2 + k / 2), want) << col << "," << row;
      }
    }
  }
  EXPECT_EQ(At(im, x0 - 1, y0), Colour(0));  // the neighbour cell: blank, light grey on black
  EXPECT_EQ(At(im, x0 + 16, y0 + 31), Colour(0));
}

TEST(RenderText, BlinkingCellsShowTheForegroundOnlyInTheOnPhase) {
  TextPage t;
  // Adding 128 to the colour asks for blinking. The glyph below fills its whole cell, so a single
  // sample tells which of the two colours the phase shows.
  t.SetTextColor(128 + 15);
  t.SetTextBackground(4);
  t.WriteChar(0xDB);  // full block
  RgbImage on, off;
  RenderTextPage(t, 1, true, on);
  RenderTextPage(t, 1, false, off);
  EXPECT_EQ(At(on, 3, 7), Colour(15));
  EXPECT_EQ(At(off, 3, 7), Colour(4));
}

TEST(RenderSurface, FramebufferColoursAtScaleAndBlinkInverts) {
  Surface s;
  s.Open();
  for (int c = 0; c < 16; ++c) s.PutPixel(c, 0, c);
  s.PutPixel(20, 1, 128 + 4);
  RgbImage on, off;
  RenderSurface(s, 2, true, on);
  RenderSurface(s, 1, false, off);
  ASSERT_EQ(on.width, 1280);
  ASSERT_EQ(on.height, 960);
  for (int c = 0; c < 16; ++c) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(At(on, 2 * c + k % 2, k / 2), Colour(c)) << c;
    EXPECT_EQ(At(off, c, 0), Colour(c));
  }
  // Pixel (20, 1) starts at (40, 2) in the image at scale 2. In the off phase a surface pixel
  // shows 15 minus its colour, unlike a text cell, which falls back to its background.
  EXPECT_EQ(At(on, 40, 2), Colour(4));
  EXPECT_EQ(At(off, 20, 1), Colour(11));  // 15 - 4
}

// Reads a PNG back with libpng: RGB 8-bit only.
bool ReadPng(const std::string& path, RgbImage& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // libpng reports an error by jumping back to this point, where setjmp then returns non-zero and
  // the block is skipped. As ok is set only after the last row is read, it is still false in that
  // case, and both paths reach the cleanup below.
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
      out.width = static_cast<int>(png_get_image_width(png, info));
      out.height = static_cast<int>(png_get_image_height(png, info));
      out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
      for (int y = 0; y < out.height; ++y) png_read_row(png, &out.rgb[y * out.width * 3], nullptr);
      ok = true;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

struct TempDir {
  TempDir() {
    // mkdtemp writes the final name over the X characters, so the template must be a writable
    // array.
    char tmpl[] = "/tmp/chorvox-render-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

TEST(Png, WrittenImageReadsBackExactly) {
  TempDir dir;
  Surface s;
  s.Open();
  s.SetColor(12);
  s.Circle(100, 100, 40);
  s.SetFillStyle(1, 9);
  // Filling up to the circle's own colour puts solid areas as well as thin edges into the image.
  s.FloodFill(100, 100, 12);
  RgbImage im;
  RenderSurface(s, 1, true, im);
  const std::string path = dir.path + "/screen.png";
  WritePng(path, im);
  RgbImage back;
  ASSERT_TRUE(ReadPng(path, back));
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, 480);
  EXPECT_EQ(back.rgb, im.rgb);
}

TEST(Png, FailureThrowsIoErrorWithTheSystemsNumber) {
  TempDir dir;
  RgbImage im;
  im.width = im.height = 1;
  im.rgb = {1, 2, 3};
  try {
    // The directory "missing" is never created, so the system refuses to open the file with
    // ENOENT. The exception has to carry that number and the path as it was passed in.
    WritePng(dir.path + "/missing/x.png", im);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.errorNumber(), ENOENT);
    EXPECT_EQ(e.file(), dir.path + "/missing/x.png");
  }
}

TEST(Png, ScreenPngIsTheGraphicsWhileOpenElseTheText) {
  TempDir dir;
  TextPage t;
  Surface s;
  // The surface is not open yet, so this call writes the text page: 25 rows of 16 pixels at scale
  // 1 are 400 high. After Open the same arguments select the 640 by 480 graphics, here doubled.
  WriteScreenPng(dir.path + "/text.png", t, s, 1);
  s.Open();
  WriteScreenPng(dir.path + "/gfx.png", t, s, 2);
  RgbImage text, gfx;
  ASSERT_TRUE(ReadPng(dir.path + "/text.png", text));
  ASSERT_TRUE(ReadPng(dir.path + "/gfx.png", gfx));
  EXPECT_EQ(text.height, 400);
  EXPECT_EQ(gfx.width, 1280);
  EXPECT_EQ(gfx.height, 960);
}

// A screenshot takes a name of its own second: never one that something (a planted link, an
// earlier screenshot) stands under, and none at all when the disk is full.
TEST(Screenshot, TakesTheFirstFreeNameOfItsSecondNeverThroughALink) {
  testing::ScratchDir dir(false);
  TextPage t;
  Surface s;
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so 2 means March. A tm_isdst of -1 leaves it to
  // mktime to find out about summer time, so that the local time in the file name comes out as
  // 09:05:07.
  local.tm_year = 2026 - 1900, local.tm_mon = 2, local.tm_mday = 14;
  local.tm_hour = 9, local.tm_min = 5, local.tm_sec = 7, local.tm_isdst = -1;
  const std::time_t now = std::mktime(&local);
  std::filesystem::create_directory("elsewhere");
  // Both links point at nothing, so a check that follows links would take their names for free.
  // Writing through the first would create a file in "elsewhere", which the emptiness check below
  // would notice. The third name is the first one free, and the screenshot stored there pushes the
  // next call on to the fourth.
  std::filesystem::create_symlink("elsewhere/planted", "chorvox-20260314-090507.png");
  std::filesystem::create_symlink("/nonexistent-chorvox/x", "chorvox-20260314-090507-2.png");
  EXPECT_EQ(SaveScreenshot(t, s, now), "chorvox-20260314-090507-3.png");
  EXPECT_EQ(SaveScreenshot(t, s, now), "chorvox-20260314-090507-4.png");
  EXPECT_TRUE(std::filesystem::is_empty("elsewhere"));
  RgbImage shot, expected;
  ASSERT_TRUE(ReadPng("chorvox-20260314-090507-3.png", shot));
  RenderScreen(t, s, 1, expected);
  EXPECT_EQ(shot.rgb, expected.rgb);
}

TEST(Screenshot, FullDiskLeavesNoFile) {
  testing::ScratchDir dir(false);
  std::filesystem::create_directory("fs");
  // Mounting needs privileges that the test run may lack; then the test is skipped and does not
  // fail.
  if (::mount("tmpfs", "fs", "tmpfs", 0, "size=4k") != 0) {
    GTEST_SKIP() << "no file system can be mounted here";
  }
  std::filesystem::current_path("fs");
  TextPage t;
  Surface s;
  s.Open();
  s.SetColor(12);
  for (int y = 0; y < 480; y += 3) s.Line(0, y, 639, 479 - y);  // more than 4 KiB of PNG
  try {
    SaveScreenshot(t, s, std::time(nullptr));
    ADD_FAILURE() << "a full disk took the screenshot";
  } catch (const IoError& e) {
    EXPECT_EQ(e.errorNumber(), ENOSPC);
  }
  // Even a partly written file must be gone after the error.
  EXPECT_TRUE(std::filesystem::is_empty("."));
  // Steps out first, so that the current directory no longer lies on the file system being
  // detached.
  std::filesystem::current_path("..");
  ::umount2("fs", MNT_DETACH);
}

TEST(TextDump, TwentyFiveLinesOfUtf8) {
  TextPage t;
  t.GotoXY(1, 3);
  t.Write(Cp437("Phase Φ' é"));
  const std::string dump = TextPageAsUtf8(t);
  size_t lines = 0, start = 0;
  for (size_t i = 0; i < dump.size(); ++i) {
    if (dump[i] != '\n') continue;
    const std::string line = dump.substr(start, i - start);
    if (lines == 2) {
      // The text has 10 characters, and 70 blanks fill the 80 columns. The line is longer in
      // bytes, 82, because Φ and é take two each in UTF-8.
      EXPECT_EQ(line, "Phase Φ' é" + std::string(70, ' '));
    } else {
      EXPECT_EQ(line, std::string(80, ' '));
    }
    ++lines, start = i + 1;
  }
  EXPECT_EQ(lines, 25u);
  EXPECT_EQ(start, dump.size());  // ends with a newline
}

}  // namespace
}  // namespace chorvox
