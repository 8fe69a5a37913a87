// SPDX-License-Identifier: MIT
// Recording the drawing calls of the surface: the pixels stay as they are, every call that
// still shows is kept with what it painted, and calls that show nowhere are dropped.
#include "platform/drawing_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/fonts.h"
#include "platform/surface.h"
#include "support/pixels.h"

namespace chorvox {
namespace {

struct Drawing {
  const char* name;
  std::function<void(Surface&)> draw;
};

// Every kind of call, in the viewports, styles and fonts the screens use, and some they don't.
const Drawing kDrawings[] = {
    {"lines of every style",
     [](Surface& s) {
       for (int style = 0; style <= 3; ++style) {
         s.SetColor(9 + style);
         s.SetLineStyle(style, 0, style % 2 ? 3 : 1);
         s.Line(10, 10 + 20 * style, 300, 40 + 25 * style);
         s.Line(400 + 10 * style, 20, 420 + 30 * style, 400);
       }
     }},
    {"rectangles and relative lines in a clipped viewport",
     [](Surface& s) {
       s.SetViewport(100, 100, 300, 250, true);
       s.SetColor(14);
       s.Rectangle(-20, 10, 150, 300);
       s.MoveTo(5, 5);
       s.LineTo(400, 90);
       s.LineRel(-30, 60);
       s.Line(7, 7, 7, 7);
     }},
    {"circles and arcs",
     [](Surface& s) {
       s.SetColor(11);
       s.Circle(100, 100, 10);
       s.Circle(630, 470, 40);
       s.Ellipse(300, 200, 220, 140, 20, 9);
       s.Ellipse(300, 300, 0, 360, 5, 9);
       s.Ellipse(400, 300, 40, 40, 30, 0);
     }},
    {"flood fills around frames, and one without a border",
     [](Surface& s) {
       s.SetColor(15);
       s.Rectangle(50, 50, 200, 200);
       s.Rectangle(80, 80, 120, 120);
       s.SetFillStyle(1, 1);
       s.FloodFill(1, 1, 15);
       s.SetFillStyle(1, 12);
       s.FloodFill(60, 60, 15);
       s.SetViewport(300, 300, 400, 400, true);
       s.SetFillStyle(0, 5);
       s.FloodFill(3, 3, 15);
     }},
    {"pixels, blinking ones among them",
     [](Surface& s) {
       for (int k = 0; k < 200; ++k) s.PutPixel(k * 3 % 640, k * 7 % 480, k % 16);
       s.PutPixel(-5, 10, 3);
       s.PutPixel(20, 20, 128 + 4);
     }},
    {"texts in three fonts, both directions",
     [](Surface& s) {
       s.SetColor(10);
       for (int font = 0; font <= 2; ++font) {
         for (int dir = 0; dir <= 1; ++dir) {
           s.SetTextStyle(font, dir, font == 2 ? 5 : 1);
           s.SetTextJustify(1, 1);
           s.OutTextXY(100 + 200 * dir, 60 + 120 * font, "Text \xE8\xE7");
         }
       }
     }},
    {"clearing, then drawing on the viewport without clipping",
     [](Surface& s) {
       s.SetColor(15);
       s.Line(0, 0, 639, 479);
       s.SetBackgroundColor(3);
       s.SetViewport(200, 200, 400, 300, true);
       s.ClearViewport();
       s.SetViewport(0, 0, 639, 479, false);
       s.SetColor(4);
       s.Line(-100, 240, 900, 240);
     }},
};

class EveryDrawing : public ::testing::TestWithParam<Drawing> {};

TEST_P(EveryDrawing, RecordingKeepsEveryPixel) {
  Surface plain, recorded;
  DrawingRecord record;
  plain.Open();
  recorded.StartRecording(record);
  recorded.Open();
  GetParam().draw(plain);
  GetParam().draw(recorded);
  EXPECT_TRUE(plain.Pixels() == recorded.Pixels());
}

// How far a pixel centre lies from the segment between two pixel centres.
double DistanceToSegment(double px, double py, const DrawOp& op) {
  const double dx = double(op.x2 - op.x1), dy = double(op.y2 - op.y1);
  const double len2 = dx * dx + dy * dy;
  const double t =
      len2 > 0 ? std::clamp(((px - op.x1) * dx + (py - op.y1) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (op.x1 + t * dx), py - (op.y1 + t * dy));
}

// Every pixel names the call that painted it last, and lies where that call draws.
TEST_P(EveryDrawing, EveryPixelLiesOnTheCallThatPaintedIt) {
  Surface s;
  DrawingRecord record;
  s.StartRecording(record);
  s.Open();
  GetParam().draw(s);
  const std::vector<DrawOp>& ops = record.Visible();
  std::vector<int> owned(ops.size(), 0);
  for (int y = 0; y < Surface::kHeight; ++y) {
    for (int x = 0; x < Surface::kWidth; ++x) {
      const int owner = record.OwnerOf(x, y);
      ASSERT_GE(owner, 0) << x << "," << y;
      const DrawOp& op = ops[static_cast<size_t>(owner)];
      ++owned[static_cast<size_t>(owner)];
      EXPECT_EQ(s.RawPixel(x, y), op.value) << x << "," << y;
      EXPECT_TRUE(x >= op.clip.x1 && x <= op.clip.x2 && y >= op.clip.y1 && y <= op.clip.y2);
      switch (op.kind) {
        case DrawKind::kClear:
          EXPECT_TRUE(x >= op.x1 && x <= op.x2 && y >= op.y1 && y <= op.y2);
          break;
        case DrawKind::kFill:
          EXPECT_TRUE(std::any_of(op.runs.begin(), op.runs.end(), [&](const PixelRun& r) {
            return r.y == y && x >= r.x1 && x <= r.x2;
          }));
          break;
        case DrawKind::kPixel:
          EXPECT_TRUE(x == op.x1 && y == op.y1);
          break;
        case DrawKind::kLine:
          EXPECT_LE(DistanceToSegment(x, y, op), op.thickness == 3 ? 1.5 : 0.75) << x << "," << y;
          break;
        case DrawKind::kArc: {
          const double rx = std::max<double>(double(op.x2), 0.5);
          const double ry = std::max<double>(double(op.y2), 0.5);
          const double r = std::hypot((x - op.x1) / rx, (y - op.y1) / ry);
          EXPECT_NEAR(r, 1.0, 1.0 / std::min(rx, ry) + 0.01) << x << "," << y;
          break;
        }
        case DrawKind::kText: {
          const DrawnText& t = op.text;
          // Descenders of the stroked fonts hang below the box.
          const int below = t.font == 0 ? 0 : t.height;
          if (t.upwards) {
            EXPECT_TRUE(x >= t.originX && x < t.originX + t.height + below &&
                        y >= t.originY - t.width && y < t.originY);
          } else {
            EXPECT_TRUE(x >= t.originX && x < t.originX + t.width && y >= t.originY &&
                        y < t.originY + t.height + below);
          }
          break;
        }
      }
    }
  }
  for (size_t k = 0; k < ops.size(); ++k)
    EXPECT_GT(owned[k], 0) << "call " << k << " shows nowhere";
}

INSTANTIATE_TEST_SUITE_P(Calls, EveryDrawing, ::testing::ValuesIn(kDrawings), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// The box of a text is where its pixels are: the capitals of "HEH" fill it from its top row,
// starting at its first column (after a stroked glyph's bearing), and the text reads from
// the start of the box (upwards: from its bottom).
TEST(DrawingRecord, TextBoxesStandWhereTheirPixelsStart) {
  for (int font = 0; font <= 2; ++font) {
    for (int dir = 0; dir <= 1; ++dir) {
      for (const auto& [h, v] : {std::pair{1, 1}, {1, 0}, {0, 1}, {2, 2}, {0, 0}}) {
        SCOPED_TRACE(::testing::Message()
                     << "font " << font << " direction " << dir << " justify " << h << "," << v);
        Surface s;
        DrawingRecord record;
        s.StartRecording(record);
        s.Open();
        s.SetViewport(50, 40, 600, 450, true);
        s.SetTextStyle(font, dir, font == 2 ? 6 : 1);
        s.SetTextJustify(h, v);
        s.OutTextXY(200, 200, "HEH");
        const DrawnText& t = record.Visible().back().text;
        ASSERT_EQ(record.Visible().back().kind, DrawKind::kText);
        EXPECT_EQ(t.width, s.TextWidth("HEH"));
        int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
        for (const auto& [x, y] : testing::Lit(s)) {
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        // A stroked glyph starts a little after its advance (its side bearing).
        const int bearing = font == 0 ? 0 : 3;
        if (dir == 0) {
          EXPECT_GE(minX, t.originX);
          EXPECT_LE(minX, t.originX + bearing);
          EXPECT_EQ(minY, t.originY);
          EXPECT_LE(maxX, t.originX + t.width - 1);
          EXPECT_LE(maxY, t.originY + t.height - 1);
        } else {
          EXPECT_EQ(minX, t.originX);
          EXPECT_LE(maxY, t.originY - 1);
          EXPECT_GE(maxY, t.originY - 1 - bearing);
          EXPECT_GE(minY, t.originY - t.width);
          EXPECT_LE(maxX, t.originX + t.height - 1);
        }
      }
    }
  }
}

TEST(DrawingRecord, CallsThatShowNowhereAreDropped) {
  Surface s;
  DrawingRecord record;
  s.StartRecording(record);
  s.Open();
  s.SetColor(14);
  for (int k = 0; k < 20000; ++k) s.Line(10, 10, 200, 10);  // the same pixels again and again
  s.Line(0, 100, 639, 100);
  s.SetViewport(0, 90, 300, 110, true);
  s.ClearViewport();  // hides the left part of the long line only
  s.SetViewport(0, 0, 639, 479, true);
  const std::vector<DrawOp>& ops = record.Visible();
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, DrawKind::kClear);  // the opened screen, still black around
  EXPECT_EQ(ops[1].kind, DrawKind::kLine);   // the last of the repeated lines
  EXPECT_EQ(ops[1].y1, 10);
  EXPECT_EQ(ops[2].kind, DrawKind::kLine);
  EXPECT_EQ(ops[2].y1, 100);
  EXPECT_EQ(ops[3].kind, DrawKind::kClear);
  EXPECT_EQ(record.OwnerOf(150, 10), 1);
  EXPECT_EQ(record.OwnerOf(400, 100), 2);
  EXPECT_EQ(record.OwnerOf(100, 100), 3);
  s.ClearDevice();
  EXPECT_EQ(record.Visible().size(), 1u);
}

// The bifurcation screens draw on a surface of their own and hand over a copy.
TEST(DrawingRecord, ACopyDoesNotRecordAndAnAssignedSurfaceKeepsItsRecording) {
  DrawingRecord mine, theirs;
  Surface target, source;
  target.StartRecording(mine);
  source.StartRecording(theirs);
  Surface copy = source;
  EXPECT_EQ(copy.Recording(), nullptr);
  target = source;
  EXPECT_EQ(target.Recording(), &mine);
  EXPECT_EQ(source.Recording(), &theirs);
  target.StopRecording();
  EXPECT_EQ(target.Recording(), nullptr);
}

}  // namespace
}  // namespace chorvox
