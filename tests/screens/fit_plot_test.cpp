// SPDX-License-Identifier: MIT
#include "screens/fit_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/headless_device.h"
#include "platform/platform.h"

namespace chorvox {
namespace {

constexpr int kPaper = 15, kBand = 7, kPoint = 8, kCurve = 1, kJump = 2, kOutlier = 5,
              kImpossible = 4;

// Before d = 0.5 the rows lie on the delay 0.05 + 0.2 phi, after it on the advance
// -0.3 + 0.3 phi; one row is far off (an outlier), one comes long after a free cycle.
FitPlotData Data(int rows = 40) {
  FitPlotData data;
  for (int k = 0; k < rows; ++k) {
    const double phi = 0.08 + 0.9 * k / (rows - 1);
    const double delta = phi <= 0.5 ? 0.05 + 0.2 * phi : -0.3 + 0.3 * phi;
    data.points.push_back({phi, 1.0 + delta + 0.004 * std::sin(7.0 * k)});
  }
  data.points.push_back({0.65, 1.0 + 0.1});  // the outlier
  data.points.push_back({0.3, 1.9});         // impossible: 0.6 after one free cycle
  for (size_t k = 0; k < data.points.size(); ++k) data.lines.push_back(static_cast<int>(k) + 2);
  FitOptions options;
  options.bootstrap = 40;
  data.fit = FitResponse(data.points, options);
  data.file = "play.csv";
  AnimalRecord identity;
  identity.number = "7";
  identity.intensity = "75";
  identity.cycleLength = 1740;
  data.animal = FittedAnimal(data.fit, identity);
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

TEST_F(FitPlot, TheRangeHoldsTheFittedRowsAndTheBandButNoFarRow) {
  const FitPlotData data = Data();
  ASSERT_EQ(data.fit.outliers, std::vector<size_t>{40});
  ASSERT_EQ(data.fit.impossible, std::vector<size_t>{41});
  const FitPlotScale s = FitPlotScaleFor(data);
  EXPECT_LE(s.low, -0.3 + 0.3 * 0.5);
  EXPECT_GE(s.high, 0.05 + 0.2 * 0.5);
  for (const double v : data.fit.band->upper) EXPECT_LE(v, s.high);
  for (const double v : data.fit.band->lower) EXPECT_GE(v, s.low);
  EXPECT_LT(s.high, 0.9 - 0.1);  // the impossible row's delta does not stretch the range
  EXPECT_NEAR(std::remainder(s.low, s.tick), 0.0, 1e-12);
  EXPECT_NEAR(std::remainder(s.high, s.tick), 0.0, 1e-12);
  EXPECT_EQ(s.X(0), s.left);
  EXPECT_EQ(s.X(1), s.right);
  EXPECT_EQ(s.Y(s.low), s.bottom);
  EXPECT_EQ(s.Y(s.high), s.top);
  // The residual panel: symmetric, holding the limit and the kept rows' residuals.
  const FitPlotScale r = FitResidualScaleFor(data);
  EXPECT_EQ(r.low, -r.high);
  EXPECT_GE(r.high, data.fit.outlierLimit);
  EXPECT_LT(r.high, 0.1);
  EXPECT_GT(r.top, s.bottom);
}

TEST_F(FitPlot, DrawsAFigureForPrint) {
  const FitPlotData data = Data();
  const FitPlotScale s = FitPlotScaleFor(data);
  const FitPlotScale r = FitResidualScaleFor(data);
  DrawFitPlotScreen(p_, data);
  ASSERT_TRUE(p_.gfx.IsOpen());
  EXPECT_EQ(Pixel(2, 2), kPaper);
  EXPECT_EQ(Pixel(639, 479), kPaper);

  // The stored response over the band, the rows as crosses beside it.
  for (const double phi : {0.2, 0.4, 0.7, 0.9}) {
    const int x = s.X(phi), y = s.Y(ModelResponse(data.animal, phi));
    EXPECT_EQ(Pixel(x, y), kCurve) << phi;
  }
  int band = 0;
  for (int x = s.X(0.1); x <= s.X(0.45); ++x) band += InColumn(x, s.top + 1, s.bottom - 1, kBand);
  EXPECT_GT(band, 0);
  for (size_t i = 0; i < 40; ++i) {
    const int x = s.X(data.points[i].phase), y = s.Y(data.points[i].cycle - 1);
    // Where the curve runs over an arm, the others show.
    const int arms = (Pixel(x - 2, y) == kPoint) + (Pixel(x + 2, y) == kPoint) +
                     (Pixel(x, y - 2) == kPoint) + (Pixel(x, y + 2) == kPoint);
    EXPECT_GT(arms, 0) << "row " << i;
  }
  // The outlier as a circle, the impossible row as a cross held to the frame's top.
  int circle = 0;
  for (int y = s.Y(0.1) - 4; y <= s.Y(0.1) + 4; ++y) circle += Pixel(s.X(0.65) + 3, y) == kOutlier;
  EXPECT_GT(circle, 0);
  EXPECT_EQ(Pixel(s.X(0.3) + 3, s.top + 3), kImpossible);
  // The discontinuity through both panels.
  const int xd = s.X(data.animal.discontinuity);
  EXPECT_GT(InColumn(xd, s.top + 1, s.bottom - 1, kJump), (s.bottom - s.top) / 3);
  EXPECT_GT(InColumn(xd, r.top + 1, r.bottom - 1, kJump), (r.bottom - r.top) / 3);
  // The bound delta = phi - 1 (the next call at the stimulus) crosses the main panel's bottom
  // right: dashed, in its own colour.
  int bound = 0;
  for (int x = s.X(0.8); x <= s.X(0.99); ++x) bound += InColumn(x, s.top + 1, s.bottom - 1, 6);
  EXPECT_GT(bound, 5);
  // Nothing of the curve leaves the main panel.
  for (int y = 0; y < s.top; ++y) EXPECT_NE(Pixel(s.X(0.3), y), kCurve) << y;
  for (int y = s.bottom + 1; y < r.top; ++y) EXPECT_NE(Pixel(s.X(0.3), y), kCurve) << y;
}

// Thousands of rows are single pixels, under the curve.
TEST_F(FitPlot, ManyRowsAreDrawnSmallUnderTheCurve) {
  FitPlotData data = Data(1500);
  const FitPlotScale s = FitPlotScaleFor(data);
  DrawFitPlotScreen(p_, data);
  // Between two rows' columns no cross arm reaches over.
  int marks = 0;
  for (int x = s.X(0.1); x <= s.X(0.45); ++x) marks += InColumn(x, s.top + 1, s.bottom - 1, kPoint);
  const int columns = s.X(0.45) - s.X(0.1) + 1;
  EXPECT_LT(marks, 3 * columns);
  for (const double phi : {0.2, 0.4, 0.7}) {
    EXPECT_EQ(Pixel(s.X(phi), s.Y(ModelResponse(data.animal, phi))), kCurve) << phi;
  }
}

TEST_F(FitPlot, ReadoutGivesTheFitsNumbers) {
  const FitPlotData data = Data();
  std::vector<std::string> texts;
  for (const FitReadoutLine& line : FitReadoutLines(data)) texts.push_back(line.text);
  const auto has = [&](const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_TRUE(has("Free cycle  1740 ms (given)"));
  EXPECT_TRUE(has("Playbacks  42, fitted 40"));
  EXPECT_TRUE(has("1 outlier (left out):"));
  EXPECT_TRUE(has("1 impossible row (left out):"));
  char outlier[48];
  std::snprintf(outlier, sizeof outlier, "  line 42   %+.4f", data.fit.residuals[40]);
  EXPECT_TRUE(has(outlier)) << outlier;
  char a0[64];
  std::snprintf(a0, sizeof a0, "  a0  +%.5f  (SE %.5f)", data.animal.prcBefore[0],
                (*data.fit.before.standardErrors)[0]);
  EXPECT_TRUE(has(a0)) << a0;
  ASSERT_EQ(data.fit.before.rows, 19);  // 0.08 .. 0.5, the impossible row left out
  EXPECT_TRUE(has("Up to d: order " + std::to_string(data.fit.before.order) + ", 19 rows"));
  EXPECT_TRUE(has("Band, SE: 40 resamples"));
  // The interval of d in the read-out.
  const auto interval = std::find_if(
      texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("  95 %  ", 0) == 0; });
  EXPECT_NE(interval, texts.end());
}

TEST_F(FitPlot, ListsAtMostSixFlaggedRows) {
  FitPlotData data = Data();
  data.fit.outliers = {0, 1, 2, 3, 4, 5, 6, 40};
  std::vector<std::string> texts;
  for (const FitReadoutLine& line : FitReadoutLines(data)) texts.push_back(line.text);
  const auto at = std::find(texts.begin(), texts.end(), "8 outliers (left out):");
  ASSERT_NE(at, texts.end());
  EXPECT_EQ(at[1].rfind("  line 2   ", 0), 0u) << at[1];
  EXPECT_EQ(at[6].rfind("  line 7   ", 0), 0u) << at[6];
  EXPECT_EQ(at[7], "  and 2 more");
}

TEST(FitPlotTitle, NamesTheAnimalAndItsIntensityWhenThereIsOne) {
  AnimalRecord a;
  a.number = "19";
  a.intensity = "75";
  EXPECT_EQ(FitPlotTitle(a), "Animal 19 (75 dB)");
  a.intensity = "";
  EXPECT_EQ(FitPlotTitle(a), "Animal 19");
}

}  // namespace
}  // namespace chorvox
