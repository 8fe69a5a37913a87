// SPDX-License-Identifier: MIT
#include "screens/fit_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/headless_device.h"
#include "platform/platform.h"

namespace chorvox {
namespace {

constexpr int kCurve = 14, kPoint = 11, kOutlier = 12, kJump = 10, kCubic = 7;

// Before d = 0.5 the points lie on 0.12 - 0.6 phi, whose fit is negative from 0.2 to 0.5 (the
// model holds it at 0 there); after d on the advance -0.3 + 0.3 phi, with one far off.
FitPlotData Data() {
  FitPlotData data;
  std::vector<PlaybackPoint> points;
  for (int k = 0; k < 8; ++k) {
    const double phi = 0.03 + 0.025 * k;
    points.push_back({phi, 1.0 + 0.12 - 0.6 * phi});
  }
  for (int k = 0; k < 10; ++k) {
    const double phi = 0.55 + 0.045 * k;
    points.push_back({phi, 1.0 - 0.3 + 0.3 * phi});
  }
  points.push_back({0.65, 1.0 + 0.1});  // the outlier
  data.points = points;
  for (int k = 0; k < 19; ++k) data.lines.push_back(k + 2);
  data.lines.back() = 40;
  data.fit = FitResponseCurves(points, 0.5);
  data.animal.number = std::string("7");
  data.animal.intensity = std::string("75");
  data.animal.cycleLength = 1740;
  data.animal.discontinuity = data.fit.discontinuity;
  data.animal.prcBefore = data.fit.before.coefficients;
  data.animal.prcAfter = data.fit.after.coefficients;
  return data;
}

class FitPlot : public ::testing::Test {
 protected:
  FitPlot() : device_(std::make_unique<HeadlessDevice>()), p_(*device_) {}
  int Pixel(int x, int y) const { return p_.gfx.ScreenPixel(x, y); }
  // How many pixels of a colour lie in column x between the rows.
  int InColumn(int x, int y1, int y2, int colour) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y) n += Pixel(x, y) == colour;
    return n;
  }
  std::unique_ptr<HeadlessDevice> device_;
  Platform p_;
};

TEST_F(FitPlot, ScaleHoldsZeroEveryPointAndWholeTicks) {
  const FitPlotData data = Data();
  const FitPlotScale s = FitPlotScaleFor(data);
  EXPECT_LE(s.low, -0.135);  // the lowest point's delta, -0.3 + 0.3 x 0.55
  EXPECT_GE(s.high, 0.102);  // the highest, 0.12 - 0.6 x 0.03
  EXPECT_NEAR(std::remainder(s.low, s.tick), 0.0, 1e-12);
  EXPECT_NEAR(std::remainder(s.high, s.tick), 0.0, 1e-12);
  EXPECT_EQ(s.X(0), s.left);
  EXPECT_EQ(s.X(1), s.right);
  EXPECT_EQ(s.Y(s.low), s.bottom);
  EXPECT_EQ(s.Y(s.high), s.top);
  EXPECT_GT(s.Y(0), s.top);
  EXPECT_LT(s.Y(0), s.bottom);
}

TEST_F(FitPlot, DrawsPointsCurvesDiscontinuityAndZeroLine) {
  const FitPlotData data = Data();
  const FitPlotScale s = FitPlotScaleFor(data);
  DrawFitPlotScreen(p_, data);
  ASSERT_TRUE(p_.gfx.IsOpen());

  // Measured points as crosses centred on their values; the outlier in its own colour.
  for (size_t i = 0; i < 18; ++i) {
    const int x = s.X(data.points[i].phase), y = s.Y(data.points[i].cycle - 1);
    EXPECT_EQ(Pixel(x, y), kPoint) << "point " << i;
    EXPECT_EQ(Pixel(x - 2, y), kPoint) << "point " << i;
    EXPECT_EQ(Pixel(x, y + 2), kPoint) << "point " << i;
  }
  EXPECT_EQ(Pixel(s.X(0.65), s.Y(0.1)), kOutlier);
  EXPECT_EQ(Pixel(s.X(0.65) + 3, s.Y(0.1) + 3), kOutlier);
  EXPECT_EQ(Pixel(s.X(0.65) + 6, s.Y(0.1)), kOutlier);  // its circle

  // The discontinuity: a dashed line over the frame's height.
  const int jump = InColumn(s.X(0.5), s.top + 1, s.bottom - 1, kJump);
  EXPECT_GT(jump, (s.bottom - s.top) / 3);
  EXPECT_LT(jump, s.bottom - s.top - 1);

  // delta = 0 runs across the frame; after d nothing else lies on it.
  for (int x = s.X(0.5) + 1; x <= s.X(0.9); ++x) EXPECT_EQ(Pixel(x, s.Y(0)), 15) << x;

  // Where the a-cubic is negative the model holds the response at 0: the curve runs on the
  // zero line and the bare cubic's dots lie below it.
  const double phi = 0.4;
  ASSERT_LT(CubicResponse(data.animal.prcBefore, phi), -0.02);
  EXPECT_EQ(Pixel(s.X(phi), s.Y(0)), kCurve);
  int dots = 0;
  for (int x = s.X(0.35); x <= s.X(0.45); ++x) {
    dots += InColumn(x, s.Y(0) + 2, s.bottom - 1, kCubic);
  }
  EXPECT_GT(dots, 3);
  // After d the curve follows the fitted advance.
  EXPECT_EQ(Pixel(s.X(0.75), s.Y(ModelResponse(data.animal, 0.75))), kCurve);
  // Nothing of the curve leaves the frame.
  for (int y = 0; y < s.top; ++y) EXPECT_NE(Pixel(s.X(0.3), y), kCurve) << y;
}

TEST_F(FitPlot, ReadoutGivesTheFitsNumbers) {
  const FitPlotData data = Data();
  std::vector<std::string> texts;
  for (const FitReadoutLine& line : FitReadoutLines(data)) texts.push_back(line.text);
  const auto has = [&](const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_TRUE(has("Free cycle  1740 ms (given)"));
  EXPECT_TRUE(has("Discontinuity  0.5000 (given)"));
  EXPECT_TRUE(has("Playbacks  19"));
  EXPECT_TRUE(has("Up to d: 8 rows"));
  EXPECT_TRUE(has("After d: 11 rows"));
  ASSERT_EQ(data.fit.outliers, std::vector<size_t>{18});
  EXPECT_TRUE(has("1 residual above 3 RMS:"));
  char outlier[48];
  std::snprintf(outlier, sizeof outlier, "  line 40   %+.4f", data.fit.residuals[18]);
  EXPECT_TRUE(has(outlier)) << outlier;
  char a0[32];
  std::snprintf(a0, sizeof a0, "  a0  +%.5f", data.animal.prcBefore[0]);
  EXPECT_TRUE(has(a0)) << a0;
  // The rows before d lie on a line: no residual, and R2 1.
  EXPECT_TRUE(has("  RMS 0.00000   R\xFD 1.0000"));
}

TEST_F(FitPlot, ListsAtMostSixOutliers) {
  FitPlotData data = Data();
  data.fit.outliers = {0, 1, 2, 3, 4, 5, 6, 18};
  std::vector<std::string> texts;
  for (const FitReadoutLine& line : FitReadoutLines(data)) texts.push_back(line.text);
  const auto at = std::find(texts.begin(), texts.end(), "8 residuals above 3 RMS:");
  ASSERT_NE(at, texts.end());
  ASSERT_EQ(texts.end() - at, 8);
  EXPECT_EQ(at[1].rfind("  line 2   ", 0), 0u) << at[1];
  EXPECT_EQ(at[6].rfind("  line 7   ", 0), 0u) << at[6];
  EXPECT_EQ(at[7], "  and 2 more");
}

}  // namespace
}  // namespace chorvox
