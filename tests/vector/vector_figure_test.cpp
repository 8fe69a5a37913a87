// SPDX-License-Identifier: MIT
// Each kind of drawing call as a vector figure: rasterised again (rsvg-convert, pdftoppm) it
// lies where its pixels lie; texts stand on the pixels' boxes; the fonts are found or named.
#include "vector/vector_figure.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/errors.h"
#include "platform/surface.h"
#include "support/figure_check.h"
#include "support/scratch_dir.h"
#include "vector/figure_fonts.h"

namespace chorvox {
namespace {

using testing::Coverage;
using testing::FigureText;

// Checks that recorded drawing calls become SVG and PDF figures that match the pixels the same
// calls set. FigureOf draws once on a Surface while recording, so the surface holds the pixels and
// the returned string holds the figure; the raster tests write that string to a file, rasterise it
// and compare it with PngOf of the same surface. The surface must therefore be drawn by FigureOf
// before PngOf reads it. Further tests read the figure's texts and document fields directly, and
// the last one covers finding and loading the fonts.
struct Primitive {
  const char* name;
  std::function<void(Surface&)> draw;
};
// GoogleTest finds this function by its name and argument type and uses it to print the parameter;
// without it a failure would show the struct's raw bytes.
void PrintTo(const Primitive& p, std::ostream* os) {
  *os << p.name;
}

// One call of a kind per case, in white on black unless the case says otherwise.
const Primitive kPrimitives[] = {
    {"solid lines",
     [](Surface& s) {
       // The lines fan out through the slopes: k = 0 goes straight down, k = 10 runs level at row
       // 320, and k = 11 rises slightly.
       for (int k = 0; k < 12; ++k) s.Line(20, 20 + 30 * k, 20 + 50 * k, 420 - 10 * k);
     }},
    {"dotted, centre and dashed lines",
     [](Surface& s) {
       for (int style = 1; style <= 3; ++style) {
         s.SetLineStyle(style, 0, 1);
         s.Line(10, 100 * style, 630, 100 * style);
         s.Line(100 * style, 10, 100 * style + 37, 470);
         s.Line(300, 40, 620, 40 + 100 * style);
       }
     }},
    {"thick lines",
     [](Surface& s) {
       s.SetLineStyle(0, 0, 3);
       s.Rectangle(50, 50, 590, 430);
       s.Line(60, 400, 580, 80);
       // The thickness is kept at 3 while the style changes, so a patterned line is drawn thick as
       // well.
       s.SetLineStyle(3, 0, 3);
       s.Line(100, 200, 500, 240);
     }},
    {"a point-long line and a clipped one",
     [](Surface& s) {
       s.Line(100, 100, 100, 100);
       s.SetViewport(200, 200, 400, 300, true);
       // Coordinates count from the viewport's corner. This line passes through that corner with a
       // slope of 0.3, so only the piece from (0, 0) to about (200, 60) can show, although its
       // ends lie far outside.
       s.Line(-1000000, -300000, 1000000, 300000);
       s.Line(-5, 50, 205, 60);
     }},
    {"circles and arcs",
     [](Surface& s) {
       s.Circle(100, 100, 10);
       s.Circle(320, 240, 150);
       // Angles are in degrees, and an arc whose start exceeds its end runs on through 0: from 220
       // to 140 it covers 280 degrees. The last circle crosses the right and lower edges of the
       // screen.
       s.Ellipse(500, 100, 220, 140, 20, 9);
       s.Ellipse(500, 300, 40, 320, 60, 30);
       s.Ellipse(200, 400, 0, 360, 5, 9);
       s.Circle(630, 470, 40);
     }},
    {"flat ellipses and points of arcs",
     [](Surface& s) {
       // Shapes without extent: no height, no width, equal start and end angles, and no radius.
       // Each must still lie where its pixels do.
       s.Ellipse(100, 100, 0, 360, 30, 0);
       s.Ellipse(200, 100, 90, 270, 0, 20);
       s.Ellipse(300, 300, 45, 45, 20, 20);
       s.Circle(400, 400, 0);
     }},
    {"flood fills with holes",
     [](Surface& s) {
       s.Rectangle(100, 100, 500, 400);
       s.Circle(300, 250, 60);
       s.Rectangle(150, 150, 200, 200);
       s.SetFillStyle(1, 1);
       // The fill stops at colour 15, in which the three shapes are drawn. This one floods the
       // outside of the large rectangle; the one from (110, 110) floods its inside and leaves the
       // circle and the small rectangle as holes.
       s.FloodFill(1, 1, 15);
       s.SetFillStyle(1, 12);
       s.FloodFill(110, 110, 15);
     }},
    {"points",
     [](Surface& s) {
       // The positions repeat after 1920 points, so later points repaint earlier ones in another
       // colour: k = 1920 falls on (0, 0) again with colour 11, where k = 0 had put 9. The last
       // colour set must win in the figure too.
       for (int k = 0; k < 3000; ++k) s.PutPixel((k * 37) % 640, (k * 91) % 480, 9 + k % 7);
       for (int x = 100; x < 300; ++x) s.PutPixel(x, 240, 14);
       for (int y = 50; y < 70; ++y)
         for (int x = 400; x < 420; ++x) s.PutPixel(x, y, 11);
     }},
};

// Draws on the caller's surface and returns the figure of the same calls. The surface stays with
// the caller, who can then read its pixels.
std::string FigureOf(const std::function<void(Surface&)>& draw, VectorFormat format, Surface& s,
                     Theme theme = Theme::kScreen) {
  DrawingRecord record;
  // Recording starts before Open, so that the opening of the screen and the first colour belong to
  // the record.
  s.StartRecording(record);
  s.Open();
  s.SetColor(15);
  draw(s);
  s.StopRecording();
  VectorFigureOptions o;
  o.format = format;
  o.theme = theme;
  o.title = "a test";
  return VectorFigure(record, o);
}

RgbImage PngOf(const Surface& s) {
  RgbImage image;
  RenderSurface(s, 1, true, image);
  return image;
}

class EveryPrimitive : public ::testing::TestWithParam<Primitive> {};

TEST_P(EveryPrimitive, LiesWhereItsPixelsLie) {
  testing::ScratchDir dir(false);
  for (const VectorFormat format : {VectorFormat::kSvg, VectorFormat::kPdf}) {
    const std::string file = format == VectorFormat::kSvg ? "figure.svg" : "figure.pdf";
    SCOPED_TRACE(file);
    // A new surface for each format, so that no pixels or settings carry over from the figure
    // before.
    Surface s;
    testing::WriteFile(file, FigureOf(GetParam().draw, format, s));
    const RgbImage raster = testing::RasterOfFigure(file);
    ASSERT_EQ(raster.width, 640);
    // Alone on black, a thin sloping line shows at half its colour where it runs between rows.
    const Coverage c = testing::CompareCoverage(PngOf(s), raster, {}, PaletteColor(0), 0.5);
    // Some pixels must have been drawn, otherwise the shares below would say nothing.
    EXPECT_GT(c.pngDrawn, 0);
    EXPECT_LE(c.MissingShare(), 0.03);
    EXPECT_LE(c.WorstColourShare(), 0.03);
    EXPECT_LE(c.StrayShare(), 0.03);
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, EveryPrimitive, ::testing::ValuesIn(kPrimitives),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores here, and the
                           // names must stay distinct after the change: "thick lines" becomes
                           // thick_lines. The cast is needed because isalnum is undefined for
                           // negative values.
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// What runs along the pixel grid (lines across and down of every style and thickness,
// rectangles, clears, fills, points) comes out of both rasterisers as the very pixels, but
// for the faint eighth of a pixel that pdftoppm lets small shapes spill.
TEST(VectorFigure, WhatRunsAlongThePixelGridIsExact) {
  testing::ScratchDir dir(false);
  const auto draw = [](Surface& s) {
    for (int style = 0; style <= 3; ++style) {
      for (int thick = 0; thick <= 1; ++thick) {
        // Numbers the eight pairs of style and thickness from 0 to 7, which gives each pair a row
        // and a column of its own.
        const int k = style * 2 + thick;
        s.SetColor(9 + k % 7);
        s.SetLineStyle(style, 0, thick ? 3 : 1);
        s.Line(13 + k, 20 + 30 * k, 611 - 2 * k, 20 + 30 * k);
        s.Line(400 + 25 * k, 17 + 3 * k, 400 + 25 * k, 460 - k);
      }
    }
    // The loop ends with a thick line of style 3. The rectangle has to be solid and in colour 15,
    // or the fill from (300, 350) would run out through its border.
    s.SetLineStyle(0, 0, 1);
    s.SetColor(15);
    s.Rectangle(250, 300, 380, 420);
    s.SetFillStyle(1, 4);
    s.FloodFill(300, 350, 15);
    s.SetViewport(260, 310, 300, 330, true);
    s.SetBackgroundColor(2);
    s.ClearViewport();
    for (int x = 0; x < 30; x += 2) s.PutPixel(x, x / 3, 14);
  };
  for (const VectorFormat format : {VectorFormat::kSvg, VectorFormat::kPdf}) {
    const std::string file = format == VectorFormat::kSvg ? "grid.svg" : "grid.pdf";
    SCOPED_TRACE(file);
    Surface s;
    testing::WriteFile(file, FigureOf(draw, format, s));
    const RgbImage raster = testing::RasterOfFigure(file);
    ASSERT_EQ(raster.width, 640);
    const RgbImage png = PngOf(s);
    int off = 0;
    // Counts colour channels, not pixels. An eighth of the full 255 is about 32, so the spill
    // passes below the limit of 40, while a pixel wrongly set or missing in a bright colour does
    // not.
    for (size_t k = 0; k < png.rgb.size(); ++k) off += std::abs(png.rgb[k] - raster.rgb[k]) > 40;
    EXPECT_EQ(off, 0);
  }
}

// A text element spans the box its pixels fill, in both directions and all three fonts,
// with the characters as text; what XML cannot hold is escaped.
TEST(VectorFigure, TextsStandOnTheirPixels) {
  // The text as the screen's code page 437 bytes, beside the UTF-8 expected in the figure: byte 82
  // hex is é, E7 is τ and E8 is Φ.
  struct Case {
    int font, direction, size;
    const char* text;
    const char* utf8;
  };
  const Case cases[] = {
      {0, 0, 1, "Select <Enter> & go", "Select <Enter> & go"},
      {1, 0, 1, "Esc", "Esc"},
      {2, 0, 6, "Poincar\x82 Map", "Poincaré Map"},
      {2, 1, 5, "T/\xE7-\xE8", "T/τ-Φ"},
      {0, 1, 1, "up", "up"},
      {2, 0, 4, "\"quoted\"", "\"quoted\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    Surface s;
    const std::string svg = FigureOf(
        [&c](Surface& g) {
          g.SetTextStyle(c.font, c.direction, c.size);
          g.SetTextJustify(1, 1);
          g.OutTextXY(300, 200, c.text);
        },
        VectorFormat::kSvg, s);
    const std::vector<FigureText> texts = testing::SvgTexts(svg);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].utf8, c.utf8);
    // The limits start inside out, so the first inked pixel sets all four. The text is the only
    // thing drawn, so any pixel other than colour 0 belongs to it.
    int x1 = 640, y1 = 480, x2 = -1, y2 = -1;  // the text's ink
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (!s.ScreenPixel(x, y)) continue;
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      }
    }
    // The element's box (capitals over the baseline) and the pixels' ink agree within the
    // glyphs' bearings and descenders.
    const double along = c.direction == 0 ? texts[0].x2 - texts[0].x1 : texts[0].y2 - texts[0].y1;
    const int inkAlong = c.direction == 0 ? x2 - x1 + 1 : y2 - y1 + 1;
    // The element's length follows the width the surface computes for the text, not its ink, which
    // may be shorter.
    EXPECT_NEAR(along, s.TextWidth(c.text), 0.5);
    EXPECT_GE(along, inkAlong - 1.0);
    EXPECT_LE(texts[0].x1, x1 + 3.0);
    EXPECT_LE(texts[0].y1, y1 + 3.0);
    EXPECT_GE(texts[0].x2, x2 - 3.0);
    // The box ends at the baseline, so letters such as p and q may reach further below it in the
    // stroked fonts written across; the other cases get only 3 pixels.
    EXPECT_GE(texts[0].y2, y2 - (c.font == 0 || c.direction == 1 ? 3.0 : 8.0));
  }
  EXPECT_EQ(XmlText("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
  // The valid two-byte Φ passes unchanged. FF, the lead byte C3 without its second byte, and the
  // control character 01 each turn into one question mark, and the blanks around them stay.
  EXPECT_EQ(XmlText("ok \xCE\xA6 \xFF\xC3 \x01 end"), "ok \xCE\xA6 ?? ? end");
}

TEST(VectorFigure, SvgAndPdfCarryTitleDescriptionSizeAndNoDate) {
  Surface s;
  DrawingRecord record;
  s.StartRecording(record);
  s.Open();
  s.Line(0, 0, 10, 10);
  VectorFigureOptions o;
  o.title = "Map <1>";
  o.description = "made & kept";
  o.svgScale = 3;
  const std::string svg = VectorFigure(record, o);
  // The scale changes only the outer size, 3 x 640 by 3 x 480; the drawing's own coordinates stay
  // 640 x 480.
  EXPECT_NE(svg.find("width=\"1920px\" height=\"1440px\" viewBox=\"0 0 640 480\""),
            std::string::npos);
  EXPECT_NE(svg.find("<title>Map &lt;1&gt;</title>"), std::string::npos);
  EXPECT_NE(svg.find("<desc>made &amp; kept</desc>"), std::string::npos);
  EXPECT_EQ(svg.find("<svg"), svg.rfind("<svg"));  // one document
  o.format = VectorFormat::kPdf;
  // 254 mm are 10 inches or 720 points, and the height follows from the screen's shape: 720 x 480
  // / 640 = 540.
  o.widthMm = 254;
  const std::string pdf = VectorFigure(record, o);
  // A backward search from position 0 can match only at the very start.
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 720 540 ]"), std::string::npos);
  EXPECT_EQ(pdf.find("CreationDate"), std::string::npos);
  // The same record and options give the same bytes again, which a creation date would prevent.
  EXPECT_EQ(VectorFigure(record, o), pdf);
}

TEST(FigureFonts, MissingFontsAreNamedAndOthersRefused) {
  testing::ScratchDir dir(false);
  try {
    FindFigureFonts(dir.path().string());
    // ADD_FAILURE, unlike FAIL, does not leave the test, so the search below is still tried.
    ADD_FAILURE() << "no fonts, but no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.errorNumber(), ENOENT);
    EXPECT_NE(e.file().find("DejaVuSans.ttf"), std::string::npos);
    EXPECT_NE(DescribeIoError(e).find("fonts-dejavu-core"), std::string::npos);
  }
  // Found below the directory wherever they lie.
  std::filesystem::create_directories("deep/er");
  // The two files lie at different depths and hold no font data. The search accepts them all the
  // same, and their contents are refused only on loading.
  testing::WriteFile("deep/er/DejaVuSans.ttf", "not a font");
  testing::WriteFile("deep/DejaVuSansMono-Bold.ttf", "not a font");
  const FontFiles files = FindFigureFonts(dir.path().string());
  EXPECT_EQ(files.sans, (dir.path() / "deep/er/DejaVuSans.ttf").string());
  try {
    FigureFonts::Load(files);
    ADD_FAILURE() << "a text file taken for a font";
  } catch (const IoError& e) {
    EXPECT_EQ(e.errorNumber(), EINVAL);
  }
}

}  // namespace
}  // namespace chorvox
