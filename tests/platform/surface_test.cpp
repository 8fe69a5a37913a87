// SPDX-License-Identifier: MIT
// Drawing primitives of the graphics surface: exact pixel sets on small cases.
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "support/pixels.h"

namespace chorvox {
namespace {

using testing::Lit;
using testing::PixelSet;
using testing::Span;

// Checks the drawing calls of Surface by comparing the pixels they light with an expected set,
// which is written out by hand, built from Span or computed by a second algorithm. Drawing calls
// take coordinates relative to the viewport, while Lit, ScreenPixel and RawPixel work in screen
// coordinates, so expected sets are shifted by the viewport's corner. Tests on Fresh begin with an
// opened surface: whole screen as viewport, colour 15 on background 0, solid thin lines. The other
// tests open their own, some of them once per case.
struct Fresh : ::testing::Test {
  Fresh() { s.Open(); }
  Surface s;
};

// Each call before the second Open moves one piece of state away from its default, so a reset that
// forgets one shows up in the checks after it.
TEST_F(Fresh, OpenResetsTheDrawingState) {
  s.SetViewport(10, 10, 20, 20, false);
  s.SetColor(3);
  s.SetLineStyle(1, 0, 3);
  s.PutPixel(1, 1, 5);
  s.MoveTo(4, 4);
  s.Open();
  const auto vp = s.GetViewport();
  EXPECT_EQ(vp.x1, 0);
  EXPECT_EQ(vp.y1, 0);
  EXPECT_EQ(vp.x2, 639);
  EXPECT_EQ(vp.y2, 479);
  EXPECT_TRUE(vp.clip);
  EXPECT_EQ(s.GetColor(), 15);
  EXPECT_EQ(s.GetBackgroundColor(), 0);
  EXPECT_EQ(s.GetX(), 0);
  EXPECT_EQ(s.GetY(), 0);
  EXPECT_TRUE(Lit(s).empty());
  s.Line(0, 0, 9, 0);  // solid and thin again
  EXPECT_EQ(Lit(s), Span(0, 9, 0));
  EXPECT_TRUE(s.IsOpen());
  s.Close();
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(Lit(s).size(), 10u);  // closing keeps the pixels
}

struct RefusedViewport {
  int x1, y1, x2, y2;
};
class ViewportRefusal : public ::testing::TestWithParam<RefusedViewport> {};

// The refused call asks for clipping off while the earlier viewport has it on, so even a partly
// applied call would be noticed. The pixel drawn at the end shows that the drawing origin stayed
// at (100, 110) too, not just the reported values.
TEST_P(ViewportRefusal, KeepsThePreviousViewportAndPosition) {
  Surface s;
  s.Open();
  s.SetViewport(100, 110, 200, 210, true);
  s.MoveTo(7, 8);
  const auto [x1, y1, x2, y2] = GetParam();
  s.SetViewport(x1, y1, x2, y2, false);
  const auto vp = s.GetViewport();
  EXPECT_EQ(vp.x1, 100);
  EXPECT_EQ(vp.y1, 110);
  EXPECT_EQ(vp.x2, 200);
  EXPECT_EQ(vp.y2, 210);
  EXPECT_TRUE(vp.clip);
  EXPECT_EQ(s.GetX(), 7);
  EXPECT_EQ(s.GetY(), 8);
  s.PutPixel(0, 0, 14);
  EXPECT_EQ(s.ScreenPixel(100, 110), 14);
}

// Each row breaks a single condition and satisfies the others, so dropping any one check from
// SetViewport makes its own row fail.
INSTANTIATE_TEST_SUITE_P(EachCondition, ViewportRefusal,
                         ::testing::Values(RefusedViewport{-1, 0, 10, 10},   // x1 < 0
                                           RefusedViewport{0, -1, 10, 10},   // y1 < 0
                                           RefusedViewport{0, 0, 640, 10},   // x2 > 639
                                           RefusedViewport{0, 0, 10, 480},   // y2 > 479
                                           RefusedViewport{10, 0, 9, 10},    // x2 < x1
                                           RefusedViewport{0, 10, 10, 9}));  // y2 < y1

TEST_F(Fresh, ViewportAcceptedAtTheLimitsResetsPosition) {
  s.MoveTo(5, 5);
  s.SetViewport(639, 479, 639, 479, true);  // a single pixel fits
  EXPECT_EQ(s.GetViewport().x1, 639);
  EXPECT_EQ(s.GetX(), 0);
  s.PutPixel(0, 0, 9);
  // Falls on x = 640, outside both the viewport and the screen, and must leave no trace.
  s.PutPixel(1, 0, 9);
  EXPECT_EQ(Lit(s), (PixelSet{{639, 479}}));
}

TEST_F(Fresh, ClippingOnCutsAtTheViewport) {
  s.SetViewport(100, 100, 199, 199, true);
  // In screen terms the line runs from x = 50 to 400 at y = 150, and the viewport leaves 100 to
  // 199 of it. Both edges are inclusive: the pixel drawn below at x = 100 lands on 200, one too
  // far.
  s.Line(-50, 50, 300, 50);
  s.PutPixel(-1, 0, 15);
  s.PutPixel(100, 0, 15);
  EXPECT_EQ(Lit(s), Span(100, 199, 150));
  EXPECT_EQ(s.GetPixel(0, 50), 15);  // relative to the viewport
  EXPECT_EQ(s.GetPixel(-1, 50), 0);
}

TEST_F(Fresh, ClippingOffCutsOnlyAtTheScreen) {
  s.SetViewport(100, 100, 199, 199, false);
  // The line starts at screen x = 50, left of the viewport, and is drawn from there; its far end
  // at 900 is cut at 639. Relative (-100, -100) is the screen's corner.
  s.Line(-50, 50, 800, 50);
  s.PutPixel(-100, -100, 15);
  s.PutPixel(-101, 0, 15);  // off the screen
  PixelSet expected = Span(50, 639, 150);
  expected.insert({0, 0});
  EXPECT_EQ(Lit(s), expected);
}

TEST_F(Fresh, HugeCoordinatesAreClippedWithoutHarm) {
  // The two ends are 4000000000 apart, more than a 32-bit int can hold, so differences of
  // coordinates need a wider type. The next line spans the whole int range; its lower end is
  // written as a subtraction because 2147483648 itself is no int.
  s.Line(-2000000000, 10, 2000000000, 10);
  s.Line(5, 2147483647, 5, -2147483647 - 1);
  s.Circle(2000000000, 5, 3);
  s.Ellipse(-2000000000, 5, 0, 360, 2000000000, 5);
  PixelSet expected = Span(0, 639, 10);
  for (int y = 0; y < 480; ++y) expected.insert({5, y});
  EXPECT_EQ(Lit(s), expected);
}

// One line and the pixels it must light, both relative to the viewport that the test sets up.
struct LineCase {
  const char* name;
  int style, thickness;
  int x1, y1, x2, y2;
  PixelSet pixels;
};
class LinePixels : public ::testing::TestWithParam<LineCase> {};

TEST_P(LinePixels, ExactSet) {
  const LineCase& c = GetParam();
  Surface s;
  s.Open();
  s.SetViewport(10, 10, 100, 100, true);
  s.SetLineStyle(c.style, 0, c.thickness);
  s.Line(c.x1, c.y1, c.x2, c.y2);
  PixelSet shifted;
  // The viewport's corner is at (10, 10), so the table's pixels move by that much to become screen
  // pixels.
  for (auto [x, y] : c.pixels) shifted.insert({x + 10, y + 10});
  EXPECT_EQ(Lit(s), shifted);
}

// The order of the end points matters. From (0, 0) to (4, 2) the line lights (1, 1) and (3, 2), in
// reverse (3, 1) and (1, 0). Patterns count from the first point: dotted is two on, two off, so a
// line from x = 6 to 0 lights 6, 5, 2 and 1; dashed is five on, three off. A thickness of 3 adds a
// copy on each side, offset in y for the horizontal and 45-degree lines and in x for the vertical
// one, with the copies of a dotted line sharing its gaps.
INSTANTIATE_TEST_SUITE_P(
    Styles, LinePixels,
    ::testing::Values(
        LineCase{"point", 0, 1, 3, 3, 3, 3, {{3, 3}}},
        LineCase{"shallow", 0, 1, 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        LineCase{"shallowReversed", 0, 1, 4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        LineCase{"steepUp", 0, 1, 0, 5, 2, 0, {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
        LineCase{"dotted", 1, 1, 0, 0, 9, 0, {{0, 0}, {1, 0}, {4, 0}, {5, 0}, {8, 0}, {9, 0}}},
        LineCase{"dottedFromTheOtherEnd", 1, 1, 6, 0, 0, 0, {{6, 0}, {5, 0}, {2, 0}, {1, 0}}},
        LineCase{"dottedVertical", 1, 1, 0, 0, 0, 5, {{0, 0}, {0, 1}, {0, 4}, {0, 5}}},
        LineCase{"dashed",
                 3,
                 1,
                 0,
                 0,
                 17,
                 0,
                 {{0, 0},
                  {1, 0},
                  {2, 0},
                  {3, 0},
                  {4, 0},
                  {8, 0},
                  {9, 0},
                  {10, 0},
                  {11, 0},
                  {12, 0},
                  {16, 0},
                  {17, 0}}},
        LineCase{"thickHorizontal",
                 0,
                 3,
                 2,
                 5,
                 4,
                 5,
                 {{2, 4}, {3, 4}, {4, 4}, {2, 5}, {3, 5}, {4, 5}, {2, 6}, {3, 6}, {4, 6}}},
        LineCase{"thickVertical",
                 0,
                 3,
                 5,
                 2,
                 5,
                 4,
                 {{4, 2}, {4, 3}, {4, 4}, {5, 2}, {5, 3}, {5, 4}, {6, 2}, {6, 3}, {6, 4}}},
        LineCase{"thickDiagonalOffsetInY",
                 0,
                 3,
                 0,
                 1,
                 2,
                 3,
                 {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {2, 4}}},
        LineCase{"thickDotted",
                 1,
                 3,
                 0,
                 5,
                 5,
                 5,
                 {{0, 4},
                  {1, 4},
                  {4, 4},
                  {5, 4},
                  {0, 5},
                  {1, 5},
                  {4, 5},
                  {5, 5},
                  {0, 6},
                  {1, 6},
                  {4, 6},
                  {5, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The plain step-by-step integer Bresenham line, all octants, from the first point.
PixelSet StepByStepLine(int x0, int y0, int x1, int y1) {
  PixelSet out;
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // The error starts as the sum of the positive dx and the negative dy. From (0, 0) to (4, 2) it
  // is 4 - 2 = 2, so e2 = 4 passes both tests and the first step is diagonal, to (1, 1). The error
  // is then 4, e2 = 8 passes only the first test, and x alone moves, to (2, 1).
  int err = dx + dy;
  while (true) {
    out.insert({x0, y0});
    if (x0 == x1 && y0 == y1) break;
    // Taken once per step, because both tests must see the error as it was before either of them
    // changes it.
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
  return out;
}

TEST(LineAgainstStepByStep, EveryDirectionAndLengthAndClipped) {
  // Covers 27 by 27 end points around the start, including the start itself, which is a line of
  // one pixel.
  for (int ex = -13; ex <= 13; ++ex) {
    for (int ey = -13; ey <= 13; ++ey) {
      Surface s;
      s.Open();
      s.Line(20, 20, 20 + ex, 20 + ey);
      ASSERT_EQ(Lit(s), StepByStepLine(20, 20, 20 + ex, 20 + ey)) << ex << "," << ey;
      // Cut by a viewport through the middle: the same pixels, less those outside.
      s.Open();
      // With this corner, relative (5, 3) is again screen point (20, 20), so the same reference
      // line applies. Clipping must not shift the steps: the pixels left inside have to be those
      // of the uncut line. Open has emptied the screen in between.
      s.SetViewport(15, 17, 24, 22, true);
      s.Line(5, 3, 5 + ex, 3 + ey);
      PixelSet inside;
      for (auto [x, y] : StepByStepLine(20, 20, 20 + ex, 20 + ey)) {
        if (x >= 15 && x <= 24 && y >= 17 && y <= 22) inside.insert({x, y});
      }
      ASSERT_EQ(Lit(s), inside) << ex << "," << ey;
    }
  }
}

TEST_F(Fresh, RectangleIsItsFourEdges) {
  s.SetColor(4);
  // The first corner has the larger x. The outline is 4 pixels on top, 4 below and 2 at the sides;
  // the size check at the end rules out stray pixels in another colour.
  s.Rectangle(5, 2, 2, 4);  // corners in any order
  PixelSet expected = Span(2, 5, 2);
  for (auto p : Span(2, 5, 4)) expected.insert(p);
  expected.insert({2, 3});
  expected.insert({5, 3});
  EXPECT_EQ(Lit(s, 4), expected);
  EXPECT_EQ(Lit(s).size(), expected.size());
}

TEST_F(Fresh, MoveToLineToLineRelFollowTheCurrentPosition) {
  s.SetViewport(10, 20, 100, 100, true);
  s.MoveTo(1, 1);
  s.LineTo(4, 1);
  EXPECT_EQ(s.GetX(), 4);
  EXPECT_EQ(s.GetY(), 1);
  // LineRel takes an offset from the current position, where LineTo takes a point: (4, 1) plus (0,
  // 2) is (4, 3), which is (14, 23) on the screen.
  s.LineRel(0, 2);
  EXPECT_EQ(s.GetX(), 4);
  EXPECT_EQ(s.GetY(), 3);
  PixelSet expected = Span(11, 14, 21);
  expected.insert({14, 22});
  expected.insert({14, 23});
  EXPECT_EQ(Lit(s), expected);
}

TEST_F(Fresh, CircleIsSymmetricThinAndClosed) {
  s.SetLineStyle(1, 0, 3);  // circles ignore the line style
  s.Circle(100, 100, 10);
  const PixelSet ring = Lit(s);
  for (auto [x, y] : ring) {
    const int dx = x - 100, dy = y - 100;
    // Mirroring in both axes and swapping dx with dy together relate all eight octants of the
    // circle.
    EXPECT_TRUE(ring.count({100 - dx, 100 + dy}) && ring.count({100 + dx, 100 - dy}) &&
                ring.count({100 + dy, 100 + dx}));
    // Keeps each pixel within half a pixel of radius 10, so the squared distance lies between
    // 90.25 and 110.25; an offset of (6, 8) gives exactly 100.
    const double r2 = dx * dx + dy * dy;
    EXPECT_GT(r2, 9.5 * 9.5);
    EXPECT_LT(r2, 10.5 * 10.5);
  }
  for (auto p : {std::pair{110, 100}, {90, 100}, {100, 110}, {100, 90}}) EXPECT_TRUE(ring.count(p));
  // A 4-connected fill from the centre stays inside.
  s.SetFillStyle(1, 2);
  // A gap in the ring would let the fill escape to the points checked below, which lie one pixel
  // outside it. The last check shows that the fill left the ring itself unpainted.
  s.FloodFill(100, 100, 15);
  EXPECT_EQ(s.GetPixel(100, 100), 2);
  EXPECT_EQ(s.GetPixel(100, 89), 0);
  EXPECT_EQ(s.GetPixel(89, 100), 0);
  EXPECT_EQ(Lit(s, 15), ring);
}

TEST_F(Fresh, CircleOfRadiusZeroIsOnePixel) {
  s.Circle(5, 6, 0);
  EXPECT_EQ(Lit(s), (PixelSet{{5, 6}}));
}

// Quadrants of an arc's pixels around its centre, in screen terms.
struct Quadrants {
  // Pixels on either axis through the centre count in no quadrant, so an arc ending exactly at 0,
  // 90 or 180 degrees adds nothing to the next one. Screen y grows downwards, hence a smaller y is
  // the upper half.
  int upperRight = 0, upperLeft = 0, lowerLeft = 0, lowerRight = 0;
};
Quadrants Count(const PixelSet& p, int cx, int cy) {
  Quadrants q;
  for (auto [x, y] : p) {
    if (x > cx && y < cy) ++q.upperRight;
    if (x < cx && y < cy) ++q.upperLeft;
    if (x < cx && y > cy) ++q.lowerLeft;
    if (x > cx && y > cy) ++q.lowerRight;
  }
  return q;
}

TEST_F(Fresh, ArcThroughZeroDrawsRightSideAndTop) {
  // Angles run counter-clockwise from the right. A start greater than the end makes the arc pass
  // through 0, here from 320 to 360 and on to 180.
  s.Ellipse(200, 200, 320, 180, 35, 15);
  const PixelSet arc = Lit(s);
  const Quadrants q = Count(arc, 200, 200);
  EXPECT_GT(q.upperRight, 0);
  EXPECT_GT(q.upperLeft, 0);
  EXPECT_EQ(q.lowerLeft, 0);
  EXPECT_GT(q.lowerRight, 0);           // 320..360 lies below the right end
  EXPECT_TRUE(arc.count({235, 200}));   // 0 degrees
  EXPECT_TRUE(arc.count({200, 185}));   // 90 degrees: up
  EXPECT_TRUE(arc.count({165, 200}));   // 180 degrees
  EXPECT_FALSE(arc.count({200, 215}));  // 270 degrees
  // Every pixel lies within 320..360 or 0..180 on the ellipse.
  for (auto [x, y] : arc) {
    // Dividing by the radii, 35 and 15, turns the ellipse into a circle, so the angle is
    // comparable with the arguments of the call. The minus sign turns y upwards. atan2 gives -180
    // to 180, so a pixel at -30 degrees becomes 330 in the next line.
    double a = std::atan2(-(y - 200) / 15.0, (x - 200) / 35.0) * 180 / M_PI;
    if (a < 0) a += 360;
    EXPECT_TRUE(a <= 180.0 + 1e-9 || a >= 320.0 - 1e-9) << x << "," << y << " at " << a;
  }
}

TEST_F(Fresh, ArcWithoutWrapLeavesItsGap) {
  // Without a wrap the arc runs the long way round through 90, 180 and 270 degrees. The gap from
  // 320 to 40 contains the rightmost point, x = 120, which no pixel may reach.
  s.Ellipse(100, 100, 40, 320, 20, 9);  // open towards the right
  const PixelSet arc = Lit(s);
  EXPECT_FALSE(arc.count({120, 100}));
  EXPECT_TRUE(arc.count({80, 100}));
  EXPECT_TRUE(arc.count({100, 91}));
  EXPECT_TRUE(arc.count({100, 109}));
  for (auto [x, y] : arc) EXPECT_LT(x, 120);
}

TEST_F(Fresh, FullEllipseIsSymmetricAndTouchesItsRadii) {
  s.Ellipse(100, 100, 0, 360, 5, 9);
  const PixelSet full = Lit(s);
  for (auto [x, y] : full) {
    // The centre is at 100, so 200 - x is the mirror image: 105 goes with 95.
    EXPECT_TRUE(full.count({200 - x, y}));
    EXPECT_TRUE(full.count({x, 200 - y}));
  }
  for (auto p : {std::pair{105, 100}, {95, 100}, {100, 109}, {100, 91}}) EXPECT_TRUE(full.count(p));
  s.ClearDevice();
  // A quarter turn later at both ends, this is still 360 degrees and must give the same pixels.
  // The screen was cleared so that leftovers of the first ellipse cannot hide a missing one.
  s.Ellipse(100, 100, 90, 450, 5, 9);  // any full turn
  EXPECT_EQ(Lit(s), full);
}

TEST_F(Fresh, FloodFillStopsAtTheBorderColourOnly) {
  s.SetColor(4);
  s.Rectangle(10, 10, 20, 20);
  s.PutPixel(15, 15, 2);  // inside, another colour: filled over
  s.PutPixel(30, 30, 2);  // outside: untouched
  s.SetFillStyle(1, 3);
  s.FloodFill(12, 12, 4);
  for (int y = 11; y <= 19; ++y) {
    for (int x = 11; x <= 19; ++x) ASSERT_EQ(s.GetPixel(x, y), 3) << x << "," << y;
  }
  // An outline of 11 by 11 has 4 * 11 - 4 = 40 pixels and encloses 9 * 9 = 81. The total further
  // down adds the single pixel outside.
  EXPECT_EQ(Lit(s, 4).size(), 40u);
  EXPECT_EQ(s.GetPixel(30, 30), 2);
  EXPECT_EQ(s.GetPixel(9, 9), 0);
  EXPECT_EQ(Lit(s).size(), 40u + 81u + 1u);
}

TEST_F(Fresh, FloodFillIsFourConnected) {
  s.SetColor(5);
  // The line leaves through the bottom edge at (479, 479) and so parts the screen in two. Its
  // pixels touch only at their corners, where a fill that also stepped diagonally would slip
  // through.
  s.Line(0, 0, 639, 639);  // a diagonal staircase holds a 4-connected fill
  s.SetFillStyle(1, 1);
  s.FloodFill(300, 10, 5);
  EXPECT_EQ(s.GetPixel(300, 10), 1);
  EXPECT_EQ(s.GetPixel(10, 300), 0);
  EXPECT_EQ(s.GetPixel(639, 0), 1);
  EXPECT_EQ(s.GetPixel(0, 479), 0);
}

TEST_F(Fresh, FloodFillIsBoundedByTheViewportWithClipOn) {
  s.SetViewport(100, 100, 150, 140, true);
  s.SetFillStyle(1, 3);
  // The start point is relative, (105, 105) on the screen. Colour 4 appears nowhere, so the
  // viewport alone stops the fill, after 51 * 41 pixels with both edges included.
  s.FloodFill(5, 5, 4);
  PixelSet expected;
  for (int y = 100; y <= 140; ++y) {
    for (auto p : Span(100, 150, y)) expected.insert(p);
  }
  EXPECT_EQ(Lit(s, 3), expected);
  EXPECT_EQ(Lit(s).size(), expected.size());
}

TEST_F(Fresh, FloodFillWithClipOffCoversTheScreen) {
  s.SetViewport(100, 100, 150, 140, false);
  s.SetFillStyle(1, 3);
  // The same start as with clipping on, but now the fill passes the viewport's edges and ends only
  // at those of the screen.
  s.FloodFill(5, 5, 4);
  EXPECT_EQ(Lit(s, 3).size(), 640u * 480u);
}

TEST_F(Fresh, FloodFillDoesNothingOnTheBorderOrOutside) {
  s.PutPixel(5, 5, 4);
  s.SetFillStyle(1, 3);
  // The start pixel already has the border colour, so there is nothing to fill.
  s.FloodFill(5, 5, 4);
  s.SetViewport(100, 100, 150, 140, true);
  s.FloodFill(-1, 0, 4);
  // The viewport has 41 rows, 0 to 40, so this start lies just below it.
  s.FloodFill(0, 41, 4);
  EXPECT_EQ(Lit(s), (PixelSet{{5, 5}}));
}

TEST_F(Fresh, FloodFillInTheColourAlreadyThereEnds) {
  s.SetColor(4);
  s.Rectangle(10, 10, 20, 20);
  s.SetFillStyle(1, 0);
  // Filled pixels look the same as unfilled ones here, so the fill cannot tell by colour where it
  // has been and needs another way to come to an end.
  s.FloodFill(15, 15, 4);  // black over black
  EXPECT_EQ(Lit(s).size(), 40u);
  s.SetFillStyle(1, 4);
  s.FloodFill(15, 15, 4);  // fill in the border colour itself
  // The 40 pixels of the border and the 81 inside now share one colour, 11 * 11 in all.
  EXPECT_EQ(Lit(s, 4).size(), 121u);
  // The mask covers the three bits above the four colour bits. A fill that borrows any of them to
  // mark visited pixels has to clear them again before it returns.
  for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(s.Pixels()[i] & 0x70, 0) << "no marks left";
}

TEST_F(Fresh, FillPatternZeroUsesTheBackgroundColour) {
  s.SetFillStyle(1, 14);
  s.FloodFill(0, 0, 4);
  s.SetBackgroundColor(2);
  // Pattern 0 ignores the fill colour 14 passed with it and paints in the background colour 2. The
  // screen is full of 14 beforehand, so every pixel has to change.
  s.SetFillStyle(0, 14);
  s.FloodFill(0, 0, 4);
  EXPECT_EQ(Lit(s, 2).size(), 640u * 480u);
}

TEST_F(Fresh, PixelColoursKeepLowBitsAndMarkBlinking) {
  s.SetViewport(10, 10, 20, 20, true);
  s.PutPixel(0, 0, 7);
  // 20 is 16 + 4: the low four bits give colour 4, and the rest beyond 15 turns on blinking. 128
  // likewise leaves colour 0 with blinking. GetPixel returns the colour alone, RawPixel both.
  s.PutPixel(1, 0, 20);
  s.PutPixel(2, 0, 128);
  s.PutPixel(11, 0, 7);  // clipped
  EXPECT_EQ(s.RawPixel(10, 10), 7);
  EXPECT_EQ(s.RawPixel(11, 10), 4 | Surface::kBlinkBit);
  EXPECT_EQ(s.RawPixel(12, 10), Surface::kBlinkBit);
  EXPECT_EQ(s.GetPixel(1, 0), 4);
  EXPECT_EQ(s.GetPixel(2, 0), 0);
  EXPECT_EQ(s.RawPixel(21, 10), 0);
  EXPECT_EQ(s.GetPixel(-20, 0), 0);  // outside the screen
}

TEST_F(Fresh, ClearViewportFillsOnlyTheViewport) {
  s.SetFillStyle(1, 9);
  s.FloodFill(0, 0, 4);
  s.SetViewport(10, 20, 29, 39, true);
  s.MoveTo(3, 3);
  s.SetBackgroundColor(0);
  // Paints the 20 by 20 pixels of the viewport in the background colour and puts the position back
  // to its origin. The neighbour at x = 30 keeps its 9.
  s.ClearViewport();
  EXPECT_EQ(s.GetX(), 0);
  EXPECT_EQ(Lit(s, 0).size(), 400u);
  EXPECT_EQ(s.ScreenPixel(10, 20), 0);
  EXPECT_EQ(s.ScreenPixel(29, 39), 0);
  EXPECT_EQ(s.ScreenPixel(30, 39), 9);
  // Unlike ClearViewport, this empties the whole screen and also sets the viewport back to its
  // full size.
  s.ClearDevice();
  EXPECT_TRUE(Lit(s).empty());
  EXPECT_EQ(s.GetViewport().x1, 0);
}

}  // namespace
}  // namespace chorvox
